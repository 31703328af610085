// The search under the pointer answers from the index of the edited
// level's boxes: the same object, segment, line of text, handle and
// pointer shape as the walk over every object, for every kind of object,
// tilted and grouped, after edits, undo, redo, a paste and an opening, and
// over seeded random sequences of edits and probes; the search's own port
// answers as a port on the page's image; the pointer's motions do not
// build the index again while nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/closedef.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/gragroup.h"
#include "app/graline.h"
#include "app/gralinetext.h"
#include "app/grapolyc.h"
#include "app/grapolyl.h"
#include "app/grapolyr.h"
#include "app/hitindex.h"
#include "app/motifdef.h"
#include "ghost/gscontext.h"
#include "tests/app/pageshelltest.h"
#include "w32/headless.h"

namespace {

const double kDegree = 3.141592653589793 / 180.0;

// Everything the searches answer at a point.
struct Finding {
    CTreeNodeRef object;
    CTreeNodeRef segmentNode;
    int segment = -1;
    CTreeNodeRef text;
    bool handle = false;
    CTreeNodeRef handleNode;
    int handleIndex = -1;
    struct Search {
        int shape = -1;
        bool overHandle = false;
        DPoint handlePoint{0, 0};
        int handleKind = 0;
        CTreeNodeRef hover;
    };
    std::vector<Search> searches;
};

class SearchShellTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        filled = fill;
    }
    void TearDown() override
    {
        CHitIndex::SetSearchMode(CHitIndex::SEARCH_INDEX);
        filled = CMotifDefRef();
        imagePort = CGraPortRef();
        PageShellTest::TearDown();
    }

    static DPoint Turned(const DPoint& centre, double x, double y, double tilt)
    {
        return RotatePoint(DPoint{centre.x + x, centre.y + y}, centre, tilt);
    }
    CTreeNodeRef Add(const CGraObjectRef& o, const CTreeNodeRef& parent)
    {
        if (parent.IsInvalid())
            return Attach(o);
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(parent);
        CGraPortRef port = view->RetMainPort();
        o->UpdateBoundingBox(port);
        return n;
    }
    CTreeNodeRef FilledRect(const DPoint& c, double tilt, const CTreeNodeRef& parent)
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{c.x - 18, c.y - 12}, {c.x + 18, c.y + 12}};
        r->SetPoints(corners, 2);
        r->SetPropertyValue(8, tilt);
        r->SetDefinition(20, filled);
        return Add(r, parent);
    }
    CTreeNodeRef Arc(const DPoint& c, double tilt, int shape, const CTreeNodeRef& parent)
    {
        CGraArcRef a = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(221);
        def->SetMode(shape);
        a->SetDefinition(51, def);
        const double values[] = {c.x, c.y, 20, 14, 0.3, 2.0, tilt};
        for (int i = 0; i < 7; ++i)
            a->SetPropertyValue(i, values[i]);
        return Add(a, parent);
    }
    CTreeNodeRef Text(const DPoint& c, double tilt, const CTreeNodeRef& parent)
    {
        CGraLineTextRef x = Make<CGraLineTextRef>();
        // Spaces at the end: the text's frame reaches past its glyphs.
        x->SetText(ZuStringRef("Cherche Wg   "));
        const DPoint ends[2] = {Turned(c, -20, 0, tilt), Turned(c, 10, 0, tilt)};
        x->SetPoints(ends, 2);
        return Add(x, parent);
    }
    // One object of every kind, each about its own point of a grid over
    // the page's middle, neighbours overlapping; the tilted ones turned by
    // 30 degrees, and a group of a rectangle, an arc and a text.
    void MakeEveryKind()
    {
        std::vector<std::function<void(const DPoint&, double)>> kinds = {
            [&](const DPoint& c, double a) { FilledRect(c, a, CTreeNodeRef()); },
            [&](const DPoint& c, double a) { Arc(c, a, 222, CTreeNodeRef()); },
            [&](const DPoint& c, double a) { Arc(c, a, 223, CTreeNodeRef()); },
            [&](const DPoint& c, double a) { Arc(c, a, 225, CTreeNodeRef()); },
            [&](const DPoint& c, double a) {
                CGraLineRef l = Make<CGraLineRef>();
                l->SetHandlePosition(0, Turned(c, -20, 5, a));
                l->SetHandlePosition(1, Turned(c, 25, 5, a));
                Add(l, CTreeNodeRef());
            },
            [&](const DPoint& c, double a) {
                CGraArrowRef r = Make<CGraArrowRef>();
                r->SetHandlePosition(0, Turned(c, -22, 0, a));
                r->SetHandlePosition(1, Turned(c, 22, 0, a));
                for (int which : {40, 41}) {
                    CArrowDefRef h = Make<CArrowDefRef>();
                    h->SetValue(69);
                    h->SetParam1(8);
                    h->SetParam5(0.6);
                    r->SetDefinition(which, h);
                }
                Add(r, CTreeNodeRef());
            },
            [&](const DPoint& c, double a) {
                for (bool closed : {false, true}) {
                    CGraPolyLineRef l = Make<CGraPolyLineRef>();
                    bool first = true;
                    const double dy = closed ? 8 : -8;
                    for (DPoint p : {Turned(c, -20, -8 + dy, a), Turned(c, 15, -12 + dy, a),
                                     Turned(c, 22, 14 + dy, a), Turned(c, -4, 10 + dy, a)}) {
                        l->SetPoints(&p, 1);
                        if (first)
                            l->DragPoint(p, 0);
                        first = false;
                    }
                    CCloseDefRef close = Make<CCloseDefRef>();
                    close->SetClosed(closed);
                    l->SetDefinition(18, close);
                    if (closed)
                        l->SetDefinition(20, filled);
                    Add(l, CTreeNodeRef());
                }
            },
            [&](const DPoint& c, double a) {
                CGraPolyCurveRef k = Make<CGraPolyCurveRef>();
                const DPoint v[3][3] = {{{-24, 0}, {-28, -8}, {-16, 12}},
                                        {{0, 4}, {-8, 16}, {12, -8}},
                                        {{24, -4}, {20, 8}, {32, -12}}};
                for (int i = 0; i < 3; ++i) {
                    const DPoint p = Turned(c, v[i][0].x, v[i][0].y, a);
                    k->SetPoints(&p, 1);
                    k->SetHandlePosition(3 * i, Turned(c, v[i][1].x, v[i][1].y, a));
                    k->SetHandlePosition(3 * i + 2, Turned(c, v[i][2].x, v[i][2].y, a));
                }
                Add(k, CTreeNodeRef());
            },
            [&](const DPoint& c, double a) {
                CGraPolyRegRef r = Make<CGraPolyRegRef>();
                const DPoint points[2] = {c, Turned(c, 18, 0, a)};
                r->SetPoints(points, 2);
                r->SetDefinition(20, filled);
                Add(r, CTreeNodeRef());
            },
            [&](const DPoint& c, double a) { Text(c, a, CTreeNodeRef()); },
            [&](const DPoint& c, double a) {
                CGraGroupRef g = Make<CGraGroupRef>();
                const CTreeNodeRef node = Add(g, CTreeNodeRef());
                FilledRect(DPoint{c.x - 8, c.y - 4}, a, node);
                Arc(DPoint{c.x + 10, c.y + 6}, a, 223, node);
                Text(DPoint{c.x, c.y + 14}, a, node);
                CGraPortRef port = view->RetMainPort();
                g->UpdateBoundingBox(port);
            },
        };
        int i = 0;
        for (double tilt : {0.0, 30.0 * kDegree})
            for (const auto& make : kinds) {
                const DPoint c{-60.0 + 40.0 * (i % 4), 100.0 - 36.0 * (i / 4)};
                make(c, tilt);
                ++i;
            }
    }

    Finding Ask(const DPoint& p, double z)
    {
        Finding f;
        f.object = view->FindObjectAt(p, z);
        f.segmentNode = view->FindSegmentAt(p, z, f.segment);
        f.text = view->FindTextAt(p, z);
        f.handle = view->FindHandleAt(p);
        f.handleNode = view->RetInput().handleNode;
        f.handleIndex = view->RetInput().handleIndex;
        // The selection tool with no key, Shift and Control held; the text
        // tool; a drawing tool.
        const int cases[][2] = {{6, 0}, {6, 1}, {6, 2}, {7, 0}, {10, 0}};
        for (const auto& c : cases) {
            Finding::Search s;
            view->Search(p, z, c[1], c[0], s.shape, s.overHandle, s.handlePoint, s.handleKind,
                         s.hover);
            f.searches.push_back(s);
        }
        return f;
    }
    static std::string Where(const DPoint& p, double z, const std::string& when)
    {
        std::ostringstream out;
        out << when << ": at (" << p.x << ", " << p.y << ") zoom " << z;
        return out.str();
    }
    // The index's answers against the walk's at the point.
    void Compare(const DPoint& p, double z, const std::string& when)
    {
        CHitIndex::SetSearchMode(CHitIndex::SEARCH_FULL);
        const Finding walked = Ask(p, z);
        CHitIndex::SetSearchMode(CHitIndex::SEARCH_INDEX);
        const Finding indexed = Ask(p, z);
        const std::string at = Where(p, z, when);
        ++compared;
        EXPECT_TRUE(walked.object == indexed.object) << at;
        EXPECT_TRUE(walked.segmentNode == indexed.segmentNode) << at;
        EXPECT_EQ(walked.segment, indexed.segment) << at;
        EXPECT_TRUE(walked.text == indexed.text) << at;
        EXPECT_EQ(walked.handle, indexed.handle) << at;
        EXPECT_TRUE(walked.handleNode == indexed.handleNode) << at;
        if (walked.handle) {
            EXPECT_EQ(walked.handleIndex, indexed.handleIndex) << at;
        }
        for (size_t i = 0; i < walked.searches.size(); ++i) {
            const Finding::Search& a = walked.searches[i];
            const Finding::Search& b = indexed.searches[i];
            EXPECT_EQ(a.shape, b.shape) << at << " search " << i;
            EXPECT_EQ(a.overHandle, b.overHandle) << at << " search " << i;
            EXPECT_EQ(a.handlePoint.x, b.handlePoint.x) << at << " search " << i;
            EXPECT_EQ(a.handlePoint.y, b.handlePoint.y) << at << " search " << i;
            EXPECT_EQ(a.handleKind, b.handleKind) << at << " search " << i;
            EXPECT_TRUE(a.hover == b.hover) << at << " search " << i;
        }
        if (walked.object.IsValid())
            ++hits;
    }
    // Every child of the level and its handles probed: points over its
    // reach and just around it at the view's zoom, points around its box
    // within a group's band at a small zoom, and each handle with the
    // points just inside and outside its square.
    void CompareAll(const std::string& when)
    {
        CTreeNodeRef level = Layer();
        const double z = view->RetZoom();
        for (CTreeNodeRef n = level->RetFirstChild(); n.IsValid(); n = n->RetNext()) {
            CGraObjectRef o(n->RetObject());
            const DRect r = CHitIndex::Reach(*o.Resolve());
            const int across = 3;
            for (int i = 0; i <= across; ++i)
                for (int j = 0; j <= across; ++j)
                    Compare(DPoint{r.x1 - 1 + (r.x2 - r.x1 + 2) * i / across,
                                   r.y1 - 1 + (r.y2 - r.y1 + 2) * j / across},
                            z, when);
            const DRect b = o->GetBoundingBox();
            for (const DPoint& p : {DPoint{b.x1 - 10, b.y1}, DPoint{b.x2 + 10, b.y2},
                                    DPoint{(b.x1 + b.x2) / 2, b.y2 + 14}})
                Compare(p, 0.2, when);
            if (o->GetEditMode() == 0)
                continue;
            const double d = 4.0 / z;
            for (int h = 0; h < o->GetHandleCount(); ++h) {
                const DPoint at = o->GetHandlePosition(h);
                for (double k : {0.0, 0.9, 1.1})
                    Compare(DPoint{at.x + k * d, at.y - k * d}, z, when);
            }
        }
        if (sel->HasSelection())
            for (int h = 0; h < sel->GetHandleCount(); ++h)
                Compare(sel->GetHandlePoint(h), z, when + " box handle");
    }
    // The shared index, brought up to date from its log of changes, holds
    // what an index built afresh holds, and gives the same objects near
    // probes.
    void HeldToAFreshBuild(const std::string& when, const std::vector<DPoint>& probes)
    {
        CHitIndex fresh;
        const std::vector<CHitIndex::Entry> kept = CHitIndex::Shared().RetEntries(Layer());
        const std::vector<CHitIndex::Entry>& built = fresh.RetEntries(Layer());
        ASSERT_EQ(kept.size(), built.size()) << when;
        for (size_t i = 0; i < kept.size(); ++i) {
            const CHitIndex::Entry &a = kept[i], &b = built[i];
            EXPECT_TRUE(a.node == b.node && a.object == b.object) << when << ": entry " << i;
            EXPECT_TRUE(a.reach.x1 == b.reach.x1 && a.reach.y1 == b.reach.y1 &&
                        a.reach.x2 == b.reach.x2 && a.reach.y2 == b.reach.y2)
                << when << ": reach of entry " << i;
        }
        for (const DPoint& p : probes) {
            std::vector<const CTreeNode*> near, expected;
            for (const CHitIndex::Entry* e : CHitIndex::Shared().Near(Layer(), p, 0.5))
                near.push_back(e->node);
            for (const CHitIndex::Entry* e : fresh.Near(Layer(), p, 0.5))
                expected.push_back(e->node);
            EXPECT_TRUE(near == expected) << Where(p, 1, when);
        }
    }
    // The search port's answers for the object at the point against those
    // of a port on the view's image, the device's pixels held before the
    // search asks by the page's context (holder 0), the feedback's (1) or
    // none (2): the search's context goes over whichever holds them, or
    // is installed on its own. Whether the object was hit.
    bool SearchAsImage(const CGraObjectRef& o, const DPoint& p, double z, int holder,
                       const std::string& when)
    {
        if (imagePort.IsInvalid()) {
            // A port of its own: the main port keeps the measures of the
            // characters it took while drawing, under the drawing's matrix.
            imagePort = Make<CGraPortRef>();
            imagePort->SetTarget(view->RetContext());
        }
        CGraPortRef& main = imagePort;
        main->InitGraphics();
        view->SetPortTransform(main);
        const bool object = o->HitTest(main, p, z, 7);
        const int segment = o->HitTestSegment(main, p, z, 7);
        const bool text = o->TextHitTest(main, p);
        // The box answers only while something is selected (an undo may
        // leave it without the objects).
        const bool box = sel->HasSelection() && sel->HitBox(p, main);
        if (holder == 1 && view->RetInteractionContext().IsValid())
            view->RetInteractionContext()->MakeCurrent();
        else if (holder == 2)
            GSContext::Uninstall();
        CGraPortRef search = view->PrepareSearchPort();
        EXPECT_TRUE(search.IsValid() && search != main);
        if (search.IsInvalid() || search == main)
            return object;
        const std::string at = Where(p, z, when) + " holder " + std::to_string(holder);
        EXPECT_EQ(object, o->HitTest(search, p, z, 7)) << at;
        EXPECT_EQ(segment, o->HitTestSegment(search, p, z, 7)) << at;
        EXPECT_EQ(text, o->TextHitTest(search, p)) << at;
        EXPECT_EQ(box, view->HitSelectionBox(p)) << at;
        boxHits += box ? 1 : 0;
        return object;
    }
    std::vector<CTreeNodeRef> Children()
    {
        std::vector<CTreeNodeRef> out;
        for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext())
            out.push_back(n);
        return out;
    }

    CMotifDefRef filled;
    CGraPortRef imagePort;
    int compared = 0;
    int hits = 0;
    int boxHits = 0;
};

} // namespace

// Every kind of object, upright and tilted, one group among them; after
// each step of an editing session the index answers as the walk does.
TEST_F(SearchShellTest, TheIndexAnswersAsTheWalkOverEveryKindAfterEachEdit)
{
    MakeEveryKind();
    ASSERT_GE(Children().size(), 20u);
    const std::string scratch = "search.lumbra";
    struct Step {
        const char* name;
        std::function<bool()> apply;
    };
    auto child = [&](size_t i) { return Children()[i % Children().size()]; };
    const Step steps[] = {
        {"made", [] { return true; }},
        // As typing does: the line's characters and box changed in place,
        // in the same node.
        {"typed into a line of text",
         [&] {
             for (const CTreeNodeRef& n : Children())
                 if (CGraObjectRef(n->RetObject())->IsKindOf(CGraLineTextRef::RetRuntime())) {
                     CGraLineTextRef x(n->RetObject());
                     x->SetText(ZuStringRef("Cherche Wg et bien plus loin encore"));
                     CGraPortRef port = view->RetMainPort();
                     return x->UpdateBoundingBox(port);
                 }
             return false;
         }},
        {"one selected",
         [&] {
             sel->SelectOnly(child(0));
             return true;
         }},
        {"three selected",
         [&] {
             sel->SelectOnly(child(1));
             sel->AddToSelection(child(9));
             sel->AddToSelection(child(12));
             return sel->GetSelectedCount() == 3;
         }},
        {"duplicated",
         [&] {
             return sel->Duplicate(DPoint{7, -5});
         }},
        {"turned", [&] { return sel->Rotate(25.0, 36); }},
        {"mirrored", [&] { return sel->MirrorX(); }},
        {"undone", [&] { return sel->Undo() && sel->Undo(); }},
        {"redone", [&] { return sel->Redo(); }},
        {"grouped", [&] { return sel->Group(); }},
        {"copied and pasted", [&] { return sel->Copy() && sel->Paste(); }},
        {"sent to the back", [&] { return sel->SendToBack(); }},
        {"deleted",
         [&] {
             sel->SelectOnly(child(4));
             return sel->DeleteSelected();
         }},
        {"ungrouped",
         [&] {
             for (const CTreeNodeRef& n : Children())
                 if (CGraObjectRef(n->RetObject())->IsKindOf(CGraGroupRef::RetRuntime())) {
                     sel->SelectOnly(n);
                     return sel->Ungroup();
                 }
             return false;
         }},
        {"entered a group",
         [&] {
             sel->EndSelection();
             for (const CTreeNodeRef& n : Children())
                 if (CGraObjectRef(n->RetObject())->IsKindOf(CGraGroupRef::RetRuntime())) {
                     sel->SelectOnly(n);
                     return sel->GroupGoIn();
                 }
             return false;
         }},
        {"left the group", [&] { return sel->GroupGoOut(); }},
        {"opened",
         [&] {
             sel->EndSelection();
             return view->SaveDocument(ZuStringRef(scratch.c_str())) &&
                    view->OpenDocument(ZuStringRef(scratch.c_str()));
         }},
        {"selected after the opening",
         [&] {
             sel = view->RetSelectObject();
             sel->SelectOnly(child(2));
             return Children().size() >= 20;
         }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.apply()) << step.name;
        CompareAll(step.name);
    }
    // The probes found objects: the comparison is not of two empty answers.
    EXPECT_GT(hits, compared / 10);
}

// The searches ask on a port of their own, in a context of their own: it
// answers every hit test as a port on the view's image does, for every
// kind of object, upright and tilted, grouped, and for the selection's
// box, at points over and around each at 100 and 400 %, whichever context
// held the device's pixels before.
TEST_F(SearchShellTest, TheSearchPortAnswersAsAPortOnTheImage)
{
    MakeEveryKind();
    sel->SelectOnly(Children()[1]);
    sel->AddToSelection(Children()[9]);
    ASSERT_TRUE(sel->IsBoxShown());
    int asked = 0, hit = 0;
    for (double zoom : {1.0, 4.0}) {
        view->SetZoomFactor(zoom, true);
        Pump();
        const double z = view->RetZoom();
        for (const CTreeNodeRef& n : Children()) {
            CGraObjectRef o(n->RetObject());
            const DRect r = CHitIndex::Reach(*o.Resolve());
            const int across = 6;
            for (int i = 0; i <= across; ++i)
                for (int j = 0; j <= across; ++j) {
                    const DPoint p{r.x1 - 1 + (r.x2 - r.x1 + 2) * i / across,
                                   r.y1 - 1 + (r.y2 - r.y1 + 2) * j / across};
                    hit += SearchAsImage(o, p, z, asked % 3, "asked") ? 1 : 0;
                    ++asked;
                    if (HasFailure())
                        return;
                }
        }
    }
    // Not a comparison of empty answers.
    EXPECT_GT(hit, asked / 10);
    EXPECT_GT(boxHits, 0);
}

// The pointer moved across many objects moves no pixels in or out of the
// interpreter's device: the searches ask in their own context between the
// drawings of the feedback. With nothing selected, one object and two
// (the selection's box), at 100 and 3,200 %; the view's pixels then show
// what a whole redraw shows.
TEST_F(SearchShellTest, MotionsAcrossObjectsMoveNoPixels)
{
    struct Case {
        double zoom;
        int selected;
    };
    const Case cases[] = {{1.0, 0}, {1.0, 1}, {1.0, 2}, {32.0, 0}, {32.0, 2}};
    // The selection tool: it frames every object the pointer meets.
    view->RetDocument()->SetToolChoice(1, 6);
    view->UpdateTool(1);
    ASSERT_EQ(view->RetPaletteTool(2), 6);
    for (const Case& c : cases) {
        sel->EndSelection();
        Layer()->RemoveAllChildren();
        view->SetZoomFactor(c.zoom, true);
        Pump();
        // A grid of filled rectangles, 0.7 of a cell across, over the
        // visible part of the page.
        DRect v;
        view->RetVisibleRect(v);
        const int across = 12;
        const double cw = (v.x2 - v.x1) / across, ch = (v.y2 - v.y1) / across;
        for (int i = 0; i < across * across; ++i) {
            const double x = v.x1 + cw * (i % across), y = v.y1 + ch * (i / across);
            CGraRectRef r = Make<CGraRectRef>();
            const DPoint corners[2] = {{x + 0.15 * cw, y + 0.15 * ch},
                                       {x + 0.85 * cw, y + 0.85 * ch}};
            r->SetPoints(corners, 2);
            r->SetDefinition(20, filled);
            Attach(r);
        }
        if (c.selected >= 1)
            sel->SelectOnly(Children()[40]);
        if (c.selected >= 2)
            sel->AddToSelection(Children()[41]);
        view->ClearOverlay();
        view->SetRenderNeeded(true);
        view->RefreshDisplay(true);
        Pump();
        const std::string name =
            std::to_string(int(c.zoom * 100)) + " %, " + std::to_string(c.selected) + " selected";
        const auto at = [&](int step) {
            const double t = (step + 0.5) / 40.0;
            return DPoint{v.x1 + (v.x2 - v.x1) * t, v.y1 + (v.y2 - v.y1) * (0.2 + 0.6 * t)};
        };
        Mouse(at(0), 0);
        const unsigned copies = GSContext::RetPixelCopyCount();
        const unsigned long long searches = view->RetPointerSearchCount();
        int over = 0, framed = 0;
        CTreeNodeRef hover = view->RetInput().hoverNode;
        for (int step = 1; step < 40; ++step) {
            Mouse(at(step), 0);
            over += view->FindObjectAt(at(step), view->RetZoom()).IsValid() ? 1 : 0;
            framed += view->RetInput().hoverNode != hover ? 1 : 0;
            hover = view->RetInput().hoverNode;
        }
        EXPECT_EQ(copies, GSContext::RetPixelCopyCount()) << name;
        EXPECT_GE(view->RetPointerSearchCount(), searches + 39) << name;
        // The path crossed objects and the gaps between them.
        EXPECT_GT(over, 10) << name;
        EXPECT_LT(over, 39) << name;
        // Each object met was framed in the feedback image between searches.
        EXPECT_GT(framed, 10) << name;
        double left = 0, top = 0;
        Main()->RetWindow()->GetFrameOffset(left, top);
        const HWND hwnd = Hwnd(Main()->RetWindow());
        const CPageView::ScreenReader read = [&](int x, int y, int n, std::uint32_t* out) {
            return W32_HeadlessWindowRow(hwnd, int(left) + x, int(top) + y, n, out);
        };
        EXPECT_EQ(view->CheckWholeRedraw(read), 0) << name;
    }
    view->CheckWholeRedraw(CPageView::ScreenReader());
}

// Seeded random sessions of edits, selections, undos and redos, each step
// followed by probes at random points near the objects and anywhere on the
// page; the program's own motions run with the check that runs the walk
// beside the index and counts where they differ. At each probe near an
// object the search's port answers for it as a port on the view's image.
TEST_F(SearchShellTest, RandomSessionsKeepTheIndexToTheWalk)
{
    CHitIndex::SetSearchMode(CHitIndex::SEARCH_CHECK);
    const unsigned long long mismatches = CHitIndex::RetMismatchCount();
    const unsigned long long updates = CHitIndex::Shared().RetUpdates();
    MakeEveryKind();
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return size_t(random() % n); };
        auto any = [&] {
            const std::vector<CTreeNodeRef> c = Children();
            return c.empty() ? CTreeNodeRef() : c[pick(c.size())];
        };
        for (int step = 0; step < 30; ++step) {
            const int op = int(pick(17));
            std::ostringstream name;
            name << "seed " << seed << " step " << step << " op " << op;
            CTreeNodeRef n = any();
            switch (op) {
            case 0:
                if (n.IsValid())
                    sel->SelectOnly(n);
                break;
            case 1:
                if (n.IsValid())
                    sel->AddToSelection(n);
                break;
            case 2:
                sel->Duplicate(DPoint{double(pick(21)) - 10, double(pick(21)) - 10});
                break;
            case 3:
                sel->Rotate(double(pick(90)), 36);
                break;
            case 4:
                sel->MirrorY();
                break;
            case 5:
                sel->DeleteSelected();
                break;
            case 6:
                sel->Group();
                break;
            case 7:
                sel->Ungroup();
                break;
            case 8:
            case 9:
                sel->Undo();
                break;
            case 10:
                sel->Redo();
                break;
            case 11:
                if (sel->Copy())
                    sel->Paste();
                break;
            case 12:
                sel->SendToFront();
                break;
            case 13:
                // Dragged by the pointer, as the user moves an object.
                if (n.IsValid()) {
                    const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
                    const DPoint from{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
                    const DPoint to{from.x + double(pick(41)) - 20, from.y + double(pick(41)) - 20};
                    Mouse(from, 0);
                    Mouse(from, MK_LBUTTON);
                    Mouse(DPoint{(from.x + to.x) / 2, (from.y + to.y) / 2}, MK_LBUTTON);
                    Mouse(to, MK_LBUTTON);
                    Mouse(to, 0);
                }
                break;
            case 14:
                // A new object on top.
                FilledRect(DPoint{double(pick(160)) - 80, double(pick(240)) - 120},
                           double(pick(2)) * 30.0 * kDegree, CTreeNodeRef());
                break;
            case 15:
                // Typed into a line of text in place.
                if (n.IsValid() &&
                    CGraObjectRef(n->RetObject())->IsKindOf(CGraLineTextRef::RetRuntime())) {
                    CGraLineTextRef x(n->RetObject());
                    x->SetText(ZuStringRef(pick(2) ? "Wg" : "Cherche Wg et plus loin"));
                    CGraPortRef port = view->RetMainPort();
                    x->UpdateBoundingBox(port);
                }
                break;
            default:
                sel->EndSelection();
                break;
            }
            // A motion of the pointer over an object, as the user makes it.
            if (n.IsValid() && n->RetParent().IsValid()) {
                const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
                Mouse(DPoint{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2}, 0);
            }
            const std::vector<CTreeNodeRef> c = Children();
            for (int k = 0; k < 12 && !c.empty(); ++k) {
                const CTreeNodeRef o = c[pick(c.size())];
                const DRect r = CHitIndex::Reach(*CGraObjectRef(o->RetObject()).Resolve());
                const double u = double(pick(1001)) / 1000.0, v = double(pick(1001)) / 1000.0;
                const DPoint p{r.x1 - 1 + (r.x2 - r.x1 + 2) * u, r.y1 - 1 + (r.y2 - r.y1 + 2) * v};
                Compare(p, view->RetZoom(), name.str());
                SearchAsImage(CGraObjectRef(o->RetObject()), p, view->RetZoom(), k % 3, name.str());
            }
            Compare(DPoint{double(pick(200)) - 100, double(pick(280)) - 140}, view->RetZoom(),
                    name.str());
            std::vector<DPoint> probes;
            for (const CTreeNodeRef& child : Children()) {
                const DRect r = CHitIndex::Reach(*CGraObjectRef(child->RetObject()).Resolve());
                probes.push_back(DPoint{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2});
            }
            HeldToAFreshBuild(name.str(), probes);
            if (HasFailure())
                return;
        }
    }
    CHitIndex::SetSearchMode(CHitIndex::SEARCH_CHECK);
    EXPECT_EQ(mismatches, CHitIndex::RetMismatchCount());
    // Edits of the sessions were taken from the log, not only by builds.
    EXPECT_GT(CHitIndex::Shared().RetUpdates(), updates + 10);
}

// The pointer moved over a page of many objects builds the index once;
// an edit that the log of changes tells (a copy on top) brings it up to
// date at the next motion, and one it does not (a deletion) builds it
// again; then no more.
TEST_F(SearchShellTest, MotionsBuildTheIndexOnlyAfterAChange)
{
    for (int i = 0; i < 400; ++i)
        Rect(-90 + (i % 20) * 9, -130 + (i / 20) * 13, -85 + (i % 20) * 9, -122 + (i / 20) * 13);
    const CHitIndex& index = CHitIndex::Shared();
    Mouse(DPoint{-50, 20}, 0);
    const unsigned long long built = index.RetBuilds();
    const unsigned long long updated = index.RetUpdates();
    for (int i = 0; i < 10; ++i)
        Mouse(DPoint{-50.0 + i, 20.0 + i}, 0);
    EXPECT_EQ(built, index.RetBuilds());
    sel->SelectOnly(Children()[7]);
    ASSERT_TRUE(sel->Duplicate(DPoint{2, 2}));
    for (int i = 0; i < 10; ++i)
        Mouse(DPoint{-40.0 + i, 10.0 + i}, 0);
    EXPECT_EQ(built, index.RetBuilds());
    EXPECT_EQ(updated + 1, index.RetUpdates());
    ASSERT_TRUE(sel->DeleteSelected());
    for (int i = 0; i < 10; ++i)
        Mouse(DPoint{-30.0 + i, 10.0 + i}, 0);
    EXPECT_EQ(built + 1, index.RetBuilds());
    EXPECT_EQ(updated + 1, index.RetUpdates());
}
