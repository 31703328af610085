// A document whose file holds a box that is not where its rectangle draws
// (another writer's, an older file's, a damaged one's), opened in the
// program's main window at 800 % with the frames shown: a click on the
// rectangle with the selection tool puts its frame onto its ink, and the
// document stays as the user left it: not marked changed, no undo step.
// And rectangles edited at one zoom and looked at closely at another:
// whatever the zoom of the move, the scale, the turn or the paste, each box
// stands on its rectangle's ink at 3,200 %, and the file keeps it so.
#include <gtest/gtest.h>

#include "app/colordef.h"
#include "app/document.h"
#include "app/fontdef.h"
#include "app/gragroup.h"
#include "app/graline.h"
#include "app/gralinetext.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/pulsardef.h"
#include "app/view.h"
#include "si/list.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/scratchdir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class StaleBoxTest : public PageShellSelectingTest {
protected:
    // A rectangle as the dense pages hold them: a fill and its colour.
    CTreeNodeRef FilledRect(const DRect& r)
    {
        CGraRectRef rect = Make<CGraRectRef>();
        const DPoint corners[2] = {{r.x1, r.y1}, {r.x2, r.y2}};
        rect->SetPoints(corners, 2);
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        CColorDefRef colour = Make<CColorDefRef>();
        colour->SetRGB(0.2, 0.4, 0.8);
        EXPECT_TRUE(rect->SetDefinition(20, fill));
        EXPECT_TRUE(rect->SetDefinition(25, colour));
        return Attach(rect);
    }
    // Whether a pixel of the main window within a pixel of that page point
    // is the frames' red.
    bool RedNear(const DPoint& page)
    {
        const DPoint w = WindowPoint(page);
        for (std::uint32_t p : BoxPixels(Main()->RetWindow(), ZuRect(int(w.x) - 1, int(w.y) - 1,
                                                                     int(w.x) + 1, int(w.y) + 1))) {
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 160 && g < 110 && b < 110)
                return true;
        }
        return false;
    }
    // The middles of a box's four sides.
    static std::vector<DPoint> SideMiddles(const DRect& b)
    {
        const double mx = (b.x1 + b.x2) / 2, my = (b.y1 + b.y2) / 2;
        return {{b.x1, my}, {b.x2, my}, {mx, b.y1}, {mx, b.y2}};
    }
    // The box holds the ink and reaches past it by a pixel of the zoom it
    // was measured at at most (the measures snap to the device's pixels).
    void ExpectBox(const DRect& got, const DRect& want, const char* what)
    {
        const double pixel = 1.0 / view->RetZoom() + 1e-6;
        EXPECT_LE(got.x1, want.x1 + 1e-6) << what;
        EXPECT_LE(got.y1, want.y1 + 1e-6) << what;
        EXPECT_GE(got.x2, want.x2 - 1e-6) << what;
        EXPECT_GE(got.y2, want.y2 - 1e-6) << what;
        EXPECT_NEAR(got.x1, want.x1, pixel) << what;
        EXPECT_NEAR(got.y1, want.y1, pixel) << what;
        EXPECT_NEAR(got.x2, want.x2, pixel) << what;
        EXPECT_NEAR(got.y2, want.y2, pixel) << what;
    }
};

class BoxZoomTest : public StaleBoxTest {
protected:
    // A grid of rectangles as the dense pages hold them, each 0.7 of its
    // cell across.
    void FillGrid()
    {
        for (int i = 0; i < kSide * kSide; ++i) {
            const double x = kCorner + (i % kSide) * kCell, y = kCorner + (i / kSide) * kCell;
            FilledRect(DRect{x, y, x + 0.7 * kCell, y + 0.7 * kCell});
        }
    }
    void Show(double zoom)
    {
        if (zoom == 0.0) {
            ASSERT_TRUE(view->GlassPage());
        } else {
            view->SetZoom(zoom * CPageView::ZOOM_100, true);
            view->CentreOn(DPoint{0.0, 0.0});
        }
        view->Redraw(true);
        Pump();
    }
    std::vector<CGraObjectRef> Objects()
    {
        std::vector<CGraObjectRef> out;
        for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = CTreeNodeRef(n->RetNext()))
            out.push_back(CGraObjectRef(n->RetObject()));
        return out;
    }
    // The edges of the object's ink at 3,200 % against its box's, in
    // pixels: the worst gap, negative when ink stands outside the box.
    double WorstGap(const CGraObjectRef& o)
    {
        const DRect b = o->GetBoundingBox();
        view->SetZoom(3200.0 * CPageView::ZOOM_100, true);
        view->CentreOn(DPoint{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2});
        view->Redraw(true);
        Pump();
        DPoint lo{b.x1, b.y2}, hi{b.x2, b.y1};
        view->PageToView(lo);
        view->PageToView(hi);
        const int m = 24;
        const ZuRect around(int(std::floor(lo.x)) - m, int(std::floor(lo.y)) - m,
                            int(std::ceil(hi.x)) + m, int(std::ceil(hi.y)) + m);
        const std::vector<std::uint32_t> pixels = BoxPixels(Main()->RetWindow(), around);
        const int w = around.X2() - around.X1() + 1;
        int x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] == 0xFFFFFF)
                continue;
            const int x = around.X1() + int(i % size_t(w)), y = around.Y1() + int(i / size_t(w));
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x + 1);
            y2 = std::max(y2, y + 1);
        }
        EXPECT_LT(x1, x2) << "no ink";
        // Each side: how far the box's edge stands out from the ink's.
        const double gaps[4] = {x1 - lo.x, y1 - lo.y, hi.x - x2, hi.y - y2};
        double worst = 0.0;
        for (double g : gaps)
            if (std::fabs(g) > std::fabs(worst))
                worst = g;
        return worst;
    }
    // The first, a middle and the last of the objects edited, within two
    // pixels of their ink all round at 3,200 %.
    void ExpectOnInk(const std::vector<CGraObjectRef>& edited, const std::string& what)
    {
        ASSERT_EQ(edited.size(), size_t(kSide * kSide));
        for (size_t k : {size_t(0), edited.size() / 2 + 1, edited.size() - 1})
            EXPECT_LE(std::fabs(WorstGap(edited[k])), 2.0) << what << ", object " << k;
    }

    static constexpr int kSide = 4;
    static constexpr double kCell = 1.6;
    static constexpr double kCorner = -3.0;
};

} // namespace

TEST_F(StaleBoxTest, AClickOnARectangleWithAWrongStoredBoxPutsItsFrameOnItsInkAndChangesNothing)
{
    ScratchDir dir;
    const DRect drawn{-2.0, -1.5, 2.0, 1.5};
    CTreeNodeRef node = FilledRect(drawn);
    const DRect right = CGraObjectRef(node->RetObject())->GetBoundingBox();
    ExpectBox(right, drawn, "measured");
    // Moved by about two thirds of its size without being measured: the
    // file holds the box where it was.
    const DPoint moved[2] = {{drawn.x1 + 2.6, drawn.y1 + 1.9}, {drawn.x2 + 2.6, drawn.y2 + 1.9}};
    CGraObjectRef(node->RetObject())->SetPoints(moved, 2);
    const std::string name = dir.Path() + "/stale.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));

    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    view->RetView()->switches[CView::SHOW_BOUNDING_BOXES] = true;
    view->SetZoom(800.0, true);
    view->CentreOn(DPoint{1.3, 1.0});
    view->Redraw(true);
    Pump();
    node = Layer()->RetFirstChild();
    ASSERT_TRUE(node.IsValid());
    const CGraObjectRef o(node->RetObject());
    const DRect ink{moved[0].x, moved[0].y, moved[1].x, moved[1].y};
    ASSERT_FALSE(std::fabs(o->GetBoundingBox().x1 - ink.x1) < 0.5) << "the file's box is kept";
    ASSERT_FALSE(view->RetDocument()->IsModified());

    // Pressed and let go where the ink and the stored box meet.
    const DPoint at{(ink.x1 + right.x2) / 2, (ink.y1 + right.y2) / 2};
    Mouse(at, 0);
    Mouse(at, MK_LBUTTON);
    Mouse(at, 0);
    LetDelayedCommandsRun();
    app->FireAsyncEvents();
    Pump();
    ASSERT_EQ(sel->GetSelectedCount(), 1);

    ExpectBox(o->GetBoundingBox(), ink, "after the click");
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_EQ(sel->RetUndoList()->GetCount(), 0u);
    // The frame drawn on the ink's sides, none left on the old box's.
    sel->EndSelection();
    Mouse(DPoint{-8.0, 8.0}, 0);
    view->Redraw(true);
    Pump();
    for (const DPoint& p : SideMiddles(ink))
        EXPECT_TRUE(RedNear(p)) << "frame at " << p.x << ", " << p.y;
    for (const DPoint& p : SideMiddles(right))
        EXPECT_FALSE(RedNear(p)) << "old frame at " << p.x << ", " << p.y;
    EXPECT_FALSE(view->RetDocument()->IsModified());
}

// A document whose file holds its texts' older boxes, as programs before
// the boxes held the glyphs' outlines wrote them: one tight on a smaller
// font's glyphs (its frame over the accents of the font it has now), one
// of a text stretched by -100 % left at the page's centre. Opened, each
// text has the box a fresh measure gives it, holding every pixel of its
// ink, and the document stays as the user left it.
TEST_F(StaleBoxTest, TextsWithTheirOlderBoxesAreMeasuredAgainWhenOpened)
{
    ScratchDir dir;
    const auto text = [&](const char* s, const DPoint& from, double size, double stretch) {
        CGraLineTextRef t = Make<CGraLineTextRef>();
        t->SetHandlePosition(0, from);
        t->SetHandlePosition(1, DPoint{from.x + 40, from.y});
        t->SetText(ZuStringRef(s));
        ZuObjectRef d;
        t->GetDefinition(CGraLineText::FONT, d);
        CFontDefRef f(d);
        f->SetScale(size);
        f->SetStretch(stretch);
        t->SetDefinition(CGraLineText::FONT, ZuObjectRef(f));
        Attach(t);
        return t;
    };
    const auto setSize = [](const CGraLineTextRef& t, double size) {
        ZuObjectRef d;
        t->GetDefinition(CGraLineText::FONT, d);
        CFontDefRef f(d);
        f->SetScale(size);
        t->SetDefinition(CGraLineText::FONT, ZuObjectRef(f));
    };
    // Measured at 8, written at 14.
    const CGraLineTextRef accents = text("Cr\350me Qt\351 !", DPoint{-20, 10}, 8, 0);
    setSize(accents, 14);
    // Measured at the page's centre, written 30 mm off it.
    const CGraLineTextRef none = text("Merci", DPoint{0, 0}, 14, -1);
    none->SetHandlePosition(0, DPoint{30, -30});
    none->SetHandlePosition(1, DPoint{70, -30});
    // Texts of more sizes than the port keeps measures for, each moved
    // since it was measured: measured again on opening, font by font, each
    // has the box a measure of its own gives it.
    for (int i = 0; i < 30; i++) {
        const CGraLineTextRef t = text("Taille", DPoint{-90.0 + 6 * i, -60.0}, 3 + 0.5 * i, 0);
        t->SetHandlePosition(0, DPoint{-90.0 + 6 * i, -60.0 - 10 * (i % 3)});
        t->SetHandlePosition(1, DPoint{-50.0 + 6 * i, -60.0 - 10 * (i % 3)});
    }
    const std::string name = dir.Path() + "/texts.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));

    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    ASSERT_FALSE(view->RetDocument()->IsModified());
    std::vector<CGraLineTextRef> opened;
    for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext())
        opened.push_back(CGraLineTextRef(n->RetObject()));
    ASSERT_EQ(opened.size(), 32u);
    // Measured at the zoom it was opened at (the advances follow it).
    CGraPortRef port = view->RetMainPort();
    for (const CGraLineTextRef& t : opened) {
        const DRect box = t->GetBoundingBox();
        t->UpdateBoundingBox(port);
        const DRect fresh = t->GetBoundingBox();
        EXPECT_NEAR(box.x1, fresh.x1, 1e-9);
        EXPECT_NEAR(box.y1, fresh.y1, 1e-9);
        EXPECT_NEAR(box.x2, fresh.x2, 1e-9);
        EXPECT_NEAR(box.y2, fresh.y2, 1e-9);
    }
    // The -100 % text's box at its start.
    EXPECT_TRUE(IsPointInRect(DPoint{30, -30}, opened[1]->GetBoundingBox()));
    view->SetZoom(400.0, true);
    view->CentreOn(DPoint{0, 10});
    view->Redraw(true);
    Pump();
    // Every black pixel around the accented text lies in its box.
    const DRect box = opened[0]->GetBoundingBox();
    const DPoint a = WindowPoint(DPoint{box.x1 - 8, box.y2 + 8});
    const DPoint b = WindowPoint(DPoint{box.x2 + 8, box.y1 - 8});
    const std::vector<std::uint32_t> pixels =
        BoxPixels(Main()->RetWindow(), ZuRect(int(a.x), int(a.y), int(b.x), int(b.y)));
    const double pixel = 1.0 / view->RetZoom();
    int ink = 0, outside = 0;
    size_t i = 0;
    for (int y = int(a.y); y <= int(b.y); ++y)
        for (int x = int(a.x); x <= int(b.x); ++x, ++i) {
            const std::uint32_t p = pixels[i];
            if (((p >> 16) & 0xFF) > 100 || ((p >> 8) & 0xFF) > 100 || (p & 0xFF) > 100)
                continue;
            ink++;
            DPoint page{x + 0.5, y + 0.5};
            view->ViewToPage(page);
            if (page.x < box.x1 - pixel || page.x > box.x2 + pixel || page.y < box.y1 - pixel ||
                page.y > box.y2 + pixel)
                outside++;
        }
    EXPECT_GT(ink, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_FALSE(view->RetDocument()->IsModified());
}

// A document whose file holds the boxes of its brush lines ("Pinceau") as
// older programs measured them, round the line's own stroke without the
// brush's marks: one on the layer, one in a group. Opened, each has the
// box a fresh measure gives it, which holds its marks, the group's box
// holds its member's, and the document stays as the user left it.
TEST_F(StaleBoxTest, BrushLinesWithTheirOlderBoxesAreMeasuredAgainWhenOpened)
{
    ScratchDir dir;
    const auto line = [&](const DPoint& a, const DPoint& b) {
        CGraLineRef l = Make<CGraLineRef>();
        l->SetHandlePosition(0, a);
        l->SetHandlePosition(1, b);
        return l;
    };
    // The brush pen set after the measure: the box is the line's stroke's.
    const auto brush = [&](const CGraLineRef& l) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(4.0);
        pen->SetMotifPair(1, 2.0);
        CPatternDefRef b = Make<CPatternDefRef>();
        b->LoadPrefab(3);
        l->SetDefinition(10, pen);
        l->SetDefinition(11, b);
        l->SetDefinition(12, Make<CPulsarDefRef>());
    };
    const CGraLineRef alone = line(DPoint{-20, 10}, DPoint{10, 10});
    Attach(alone);
    brush(alone);
    CGraGroupRef g = Make<CGraGroupRef>();
    const CTreeNodeRef groupNode = Attach(g);
    const CGraLineRef member = line(DPoint{-20, -20}, DPoint{10, -30});
    CTreeNodeRef n = Make<CTreeNodeRef>();
    n->SetObject(member);
    n->InsertLastChild(groupNode);
    CGraPortRef port = view->RetMainPort();
    member->UpdateBoundingBox(port);
    g->UpdateBoundingBox(port);
    brush(member);
    const DRect older = alone->GetBoundingBox();
    const std::string name = dir.Path() + "/brushes.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));

    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    ASSERT_FALSE(view->RetDocument()->IsModified());
    port = view->RetMainPort();
    const CTreeNodeRef first = Layer()->RetFirstChild();
    ASSERT_TRUE(first.IsValid() && first->RetNext().IsValid());
    const CTreeNodeRef group = first->RetNext();
    const CGraObjectRef opened[] = {CGraObjectRef(first->RetObject()),
                                    CGraObjectRef(group->RetFirstChild()->RetObject()),
                                    CGraObjectRef(group->RetObject())};
    for (const CGraObjectRef& o : opened) {
        const DRect box = o->GetBoundingBox();
        o->UpdateBoundingBox(port);
        const DRect fresh = o->GetBoundingBox();
        EXPECT_TRUE(box.x1 == fresh.x1 && box.y1 == fresh.y1 && box.x2 == fresh.x2 &&
                    box.y2 == fresh.y2);
    }
    // The marks reach about 4 mm each side of the line.
    const DRect box = opened[0]->GetBoundingBox();
    EXPECT_LT(box.y1, older.y1 - 2.0);
    EXPECT_GT(box.y2, older.y2 + 2.0);
    EXPECT_FALSE(view->RetDocument()->IsModified());
}

// Each edit of the whole grid at each zoom, then looked at at 3,200 %,
// then saved, opened again and looked at again.
TEST_F(BoxZoomTest, AFrameStaysOnItsInkWhateverZoomTheEditWasMadeAt)
{
    enum Edit { MOVE, SCALE, TURN, PASTE };
    const char* names[] = {"move", "scale", "turn", "paste"};
    ScratchDir dir;
    for (double zoom : {0.0, 800.0})
        for (Edit edit : {MOVE, SCALE, TURN, PASTE}) {
            const std::string what =
                std::string(names[edit]) + " at " + (zoom == 0.0 ? "the whole page" : "800 %");
            SCOPED_TRACE(what);
            sel->EndSelection();
            Layer()->RemoveAllChildren();
            sel->ClearUndo();
            FillGrid();
            Show(zoom);
            // Everything in a band from outside the grid's corners.
            const double far = kCorner + kSide * kCell + 1.0;
            Drag(DPoint{kCorner - 1.0, kCorner - 1.0}, DPoint{far, far});
            ASSERT_EQ(sel->GetSelectedCount(), kSide * kSide);
            const DPoint inFirst{kCorner + 0.35 * kCell, kCorner + 0.35 * kCell};
            switch (edit) {
            case MOVE:
                Drag(inFirst, DPoint{inFirst.x + 1.37, inFirst.y - 0.83});
                break;
            case SCALE: {
                int corner = -1;
                for (int n = 0; n < sel->GetHandleCount() && corner < 0; ++n)
                    if (sel->GetHandleStyle(n) == 2 && sel->GetHandlePoint(n).x > 0 &&
                        sel->GetHandlePoint(n).y > 0)
                        corner = n;
                ASSERT_GE(corner, 0);
                const DPoint h = sel->GetHandlePoint(corner);
                Drag(h, DPoint{h.x + 2.9, h.y + 1.7});
                break;
            }
            case TURN:
                ASSERT_TRUE(view->RunCommand("SelectRotate90"));
                Pump();
                break;
            case PASTE:
                ASSERT_TRUE(view->RunCommand("ClipboardCopy"));
                Pump();
                ASSERT_TRUE(view->RunCommand("ClipboardPaste"));
                Pump();
                break;
            }
            ASSERT_EQ(sel->RetUndoList()->GetCount(), 1u);
            std::vector<CGraObjectRef> all = Objects();
            std::vector<CGraObjectRef> edited(all.end() - kSide * kSide, all.end());
            const DRect first = edited[0]->GetBoundingBox();
            EXPECT_EQ(edit == SCALE, first.x2 - first.x1 > 0.8 * kCell);
            sel->EndSelection();
            ExpectOnInk(edited, what);

            const std::string name = dir.Path() + "/grid.lumbra";
            ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
            ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
            all = Objects();
            ASSERT_EQ(all.size() % size_t(kSide * kSide), 0u);
            ExpectOnInk(std::vector<CGraObjectRef>(all.end() - kSide * kSide, all.end()),
                        what + ", opened again");
        }
}
