// A long chain of mixed edits made in the program's main window as a user
// makes them (the pointer on the page and on the tool palette, rows of the
// menus, control-Z and control-A on the keyboard), then undone and redone
// to the end: every state the page showed on the way forward comes back,
// one a key, in both directions.
#include <gtest/gtest.h>

#include "app/colordef.h"
#include "app/gragroup.h"
#include "app/motifdef.h"
#include "app/sampleview.h"
#include "app/toolpalette.h"
#include "tests/app/pageshelltest.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Rows of the bar's menus ("Edition" 1, "Objets" 2), separators counted.
const unsigned kEdition = 1, kObjets = 2;
const unsigned kDupliquer = 10, kSupprimer = 11;
const unsigned kArrierePlan = 3, kMiroirH = 5, kQuartDeTour = 8, kGrouper = 12, kSeparer = 13;

class UndoChainTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        if (HasFatalFailure())
            return;
        palette = CToolPaletteRef(app->RetToolPalette());
        ASSERT_TRUE(palette.IsValid());
        ChooseSelectionTool();
    }
    void ClickAt(const DPoint& page) { Drag(page, page); }
    static DRect Box(const CTreeNodeRef& node)
    {
        return CGraObjectRef(node->RetObject())->GetBoundingBox();
    }
    // A point on the left side of an object's outline: the first leaf
    // object of a group.
    static DPoint OnOutline(CTreeNodeRef node)
    {
        while (node->RetFirstChild().IsValid())
            node = node->RetFirstChild();
        const DRect b = Box(node);
        return DPoint{std::min(b.x1, b.x2) + 0.5, (b.y1 + b.y2) / 2};
    }
    // Where a press takes the selection along: inside the box shown, or on
    // the outline of the one object shown without it.
    DPoint OnSelection()
    {
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        if (sel->GetSelectedCount() == 1 && sel->IsSingleWithoutBox())
            return OnOutline(node);
        DRect b{0, 0, 0, 0};
        EXPECT_TRUE(sel->GetSelectionBox(b));
        return DPoint{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
    }
    void MoveSelectionBy(double dx, double dy)
    {
        const DPoint from = OnSelection();
        Drag(from, DPoint{from.x + dx, from.y + dy});
    }
    void Keys(UINT letter)
    {
        W32_HeadlessKey(VK_CONTROL, 0, false, true);
        W32_HeadlessKey(letter, 0, false, true);
        W32_HeadlessKey(letter, 0, false, false);
        W32_HeadlessKey(VK_CONTROL, 0, false, false);
        LetDelayedCommandsRun();
        app->FireAsyncEvents();
        Pump();
    }
    std::vector<CTreeNodeRef> Children()
    {
        std::vector<CTreeNodeRef> out;
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext())
            out.push_back(c);
        return out;
    }
    static bool IsGroup(const CTreeNodeRef& n)
    {
        return n->RetObject().IsValid() && n->RetObject()->IsKindOf(CGraGroupRef::RetRuntime());
    }
    // The objects of the page as the page view draws them, rendered by the
    // interpreter in a box of a window of their own, centred on the page's
    // middle at zoom 1: the selection's marks, which the view draws over
    // them and which an undo rightly gives back as they were before the
    // step rather than after it, stay out.
    std::vector<std::uint32_t> Picture()
    {
        if (canvas.IsInvalid()) {
            canvasWindow = ZuNew<ZuWindow>(Zuvi_app_zone);
            canvasWindow->InitGeom(kCanvasX, kCanvasY, kCanvasW, kCanvasH);
            canvasWindow->ShowNormal();
            canvas = ZuNew<CSampleView>(Zuvi_app_zone);
            canvas->Build(0, 0, kCanvasW, kCanvasH, true);
            canvas->SetParent(canvasWindow);
            Pump();
        }
        EXPECT_TRUE(canvas->Render());
        canvas->SetZoom(1.0);
        CGraPortRef port = canvas->RetPort();
        // Drawn as unselected: a group frames itself otherwise when picked.
        for (const CTreeNodeRef& n : Children()) {
            CGraObjectRef o(n->RetObject());
            const int mode = o->GetEditMode();
            o->SetEditMode(0);
            o->DrawShadow(port, 7);
            o->Draw(port, 7);
            o->SetEditMode(mode);
        }
        canvas->Display();
        Pump();
        app->SyncWindows(true);
        const HWND hwnd = Hwnd(canvasWindow);
        std::vector<std::uint32_t> pixels;
        for (int y = 2; y < kCanvasH - 2; ++y)
            for (int x = 2; x < kCanvasW - 2; ++x) {
                std::uint32_t p = 0;
                W32_HeadlessWindowPixel(hwnd, x, y, p);
                pixels.push_back(p & 0xFFFFFF);
            }
        return pixels;
    }
    void TearDown() override
    {
        canvas = CSampleViewRef();
        if (canvasWindow.IsValid())
            canvasWindow->Delete();
        canvasWindow = ZuWindowRef();
        palette = CToolPaletteRef();
        PageShellTest::TearDown();
    }

    // How many pixels differ between two pictures.
    static int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        if (a.size() != b.size())
            return -1;
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    static constexpr int kCanvasX = 900, kCanvasY = 700, kCanvasW = 340, kCanvasH = 280;
    ZuWindowRef canvasWindow;
    CSampleViewRef canvas;
    CToolPaletteRef palette;
};

} // namespace

// Three rectangles, then sixteen edits of every kind the selection makes,
// each picture of the page kept; twenty control-Z give the pictures back
// newest first and stop at the first one, control-A gives them again in
// their order.
TEST_F(UndoChainTest, UndoAndRedoPassThroughEveryStateOfTheChain)
{
    const CTreeNodeRef a = Rect(-80, -60, -50, -30);
    Rect(-30, -60, 0, -15);
    // C filled grey: what it covers shows the order of the objects.
    const CTreeNodeRef c = Rect(30, 20, 60, 50);
    {
        CGraObjectRef o(c->RetObject());
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        CColorDefRef grey = Make<CColorDefRef>();
        grey->SetRGB(0.5, 0.5, 0.5);
        ASSERT_TRUE(o->SetDefinition(20, ZuObjectRef(fill)));
        ASSERT_TRUE(o->SetDefinition(25, ZuObjectRef(grey)));
    }
    // The window the pictures are taken in stays clear of the main one.
    Main()->RetWindow()->SetWindowBox(ZuRect(20, 20, 20 + 799, 20 + 649));
    Picture();
    view->Redraw(true);
    Pump();
    std::vector<std::string> names{"start"};
    std::vector<std::vector<std::uint32_t>> states{Picture()};
    auto done = [&](const char* what) {
        names.push_back(what);
        states.push_back(Picture());
        EXPECT_GT(Differing(states.back(), states[states.size() - 2]), 0)
            << what << " changed nothing";
    };

    // 1. A moved by dragging its outline.
    Drag(OnOutline(a), DPoint{OnOutline(a).x + 10, OnOutline(a).y});
    done("move");
    // 2. A and B framed by a band, grouped.
    Drag(DPoint{-95, -75}, DPoint{15, -15});
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    ChooseMenuRow(kObjets, kGrouper);
    done("Grouper");
    // 3. The group moved.
    MoveSelectionBy(0, 15);
    done("move the group");
    // 4, 5. Ungrouped, and grouped again with the parts still selected.
    ChooseMenuRow(kObjets, kSeparer);
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    done("Separer");
    ChooseMenuRow(kObjets, kGrouper);
    done("Grouper again");
    // 6, 7. Mirrored and turned a quarter.
    ChooseMenuRow(kObjets, kMiroirH);
    done("mirror");
    ChooseMenuRow(kObjets, kQuartDeTour);
    done("quarter turn");
    // 8, 9. Duplicated, and the copy moved away.
    ChooseMenuRow(kEdition, kDupliquer);
    done("Dupliquer");
    MoveSelectionBy(20, 60);
    done("move the copy");
    // 10. A new rectangle drawn with the rectangle tool.
    ASSERT_TRUE(ClickPaletteEntry(palette, 0));
    ASSERT_TRUE(ClickPaletteEntry(palette, 11));
    const size_t before = Children().size();
    Drag(DPoint{45, 5}, DPoint{75, 35});
    ASSERT_EQ(Children().size(), before + 1);
    const CTreeNodeRef drawn = Children().back();
    done("new rectangle");
    // 11. Sent to the back.
    ChooseSelectionTool();
    ClickAt(OnOutline(drawn));
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    ChooseMenuRow(kObjets, kArrierePlan);
    done("Arriere plan");
    // 12. C deleted.
    ClickAt(OnOutline(c));
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    ChooseMenuRow(kEdition, kSupprimer);
    done("Supprimer");
    // 13. The first group picked and ungrouped; 14. its parts dragged.
    CTreeNodeRef group;
    for (const CTreeNodeRef& n : Children())
        if (group.IsInvalid() && IsGroup(n))
            group = n;
    ASSERT_TRUE(group.IsValid());
    ClickAt(OnOutline(group));
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    ChooseMenuRow(kObjets, kSeparer);
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    done("Separer, parts selected");
    MoveSelectionBy(-15, -10);
    done("drag of the parts");
    // 15. The parts framed by a band from an empty place (no edit).
    DRect parts{0, 0, 0, 0};
    ASSERT_TRUE(sel->GetSelectionBox(parts));
    Drag(DPoint{std::min(parts.x1, parts.x2) - 6, std::min(parts.y1, parts.y2) - 6},
         DPoint{std::max(parts.x1, parts.x2) + 6, std::max(parts.y1, parts.y2) + 6});
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    EXPECT_EQ(Differing(Picture(), states.back()), 0) << "a band selection changed the page";
    // 16, 17. Grouped and mirrored.
    ChooseMenuRow(kObjets, kGrouper);
    done("Grouper the parts");
    ChooseMenuRow(kObjets, kMiroirH);
    done("mirror the group");
    ASSERT_EQ(states.size(), 17u);

    const size_t last = states.size() - 1;
    for (size_t k = 1; k <= 20; ++k) {
        Keys('Z');
        const size_t want = k <= last ? last - k : 0;
        EXPECT_EQ(Differing(Picture(), states[want]), 0)
            << "undo " << k << " should show the page after \"" << names[want] << "\"";
    }
    for (size_t k = 1; k <= last; ++k) {
        Keys('A');
        EXPECT_EQ(Differing(Picture(), states[k]), 0)
            << "redo " << k << " should show the page after \"" << names[k] << "\"";
    }
}
