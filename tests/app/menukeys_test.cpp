// Keys after a menu command, in the program's main window as a user meets
// them: objects picked on the page with the pointer, a row of a menu of
// the bar chosen with the pointer, then Delete and control-Z pressed with
// no click on the page; the page's pixels show what the keys did. And the
// page's keys from the start and after a zoom typed in the zoom field.
#include <gtest/gtest.h>

#include "app/view.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/typing.h"

#include <cmath>
#include <vector>

namespace {

class MenuKeysTest : public PageShellSelectingTest {
protected:
    // The pointer at a point of a window with the MK_ buttons held.
    void PointerAt(const ZuWindowRef& w, double x, double y, unsigned buttons)
    {
        double ox = 0, oy = 0;
        w->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox + x), int(oy + y), buttons);
        Pump();
    }
    // A row of a menu of the bar chosen in one gesture: pressed on the
    // bar's item, dragged down into the menu that opens, released on the
    // row.
    void DragToMenuRow(unsigned menu, unsigned row)
    {
        const ZuMenuRef& bar = Main()->RetMenuBar();
        double x = 0, y = 0;
        ASSERT_TRUE(MenuRowCentre(bar, menu, x, y));
        PointerAt(Main()->RetWindow(), x, y, 0);
        PointerAt(Main()->RetWindow(), x, y, MK_LBUTTON);
        const ZuMenuRef submenu = bar->RetOpenSubmenu();
        ASSERT_TRUE(submenu.IsValid());
        ASSERT_TRUE(MenuRowCentre(submenu, row, x, y));
        PointerAt(submenu->RetMenuWindow(), x, y, MK_LBUTTON);
        PointerAt(submenu->RetMenuWindow(), x, y, 0);
        LetDelayedCommandsRun();
    }
    DPoint ViewPoint(const DPoint& page)
    {
        DPoint p = page;
        view->PageToView(p);
        return DPoint{std::round(p.x), std::round(p.y)};
    }
    void ClickPage(const DPoint& page)
    {
        const DPoint p = ViewPoint(page);
        Click(Main()->RetWindow(), p.x, p.y);
    }
    // How many pixels of the page, across a page point, the screen window
    // shows other than white: the outline of an object standing on that
    // point, or nothing.
    int InkAcross(const DPoint& page)
    {
        view->Redraw(true);
        Pump();
        const DPoint p = ViewPoint(page);
        int ink = 0;
        for (int x = int(p.x) - 8; x <= int(p.x) + 8; ++x)
            if (WindowPixel(Main()->RetWindow(), x, int(p.y)) != 0xFFFFFFu)
                ++ink;
        return ink;
    }
    std::vector<CTreeNode*> Order()
    {
        std::vector<CTreeNode*> out;
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext())
            out.push_back(c.Resolve());
        return out;
    }
};

} // namespace

// A row of "Objets" or "Edition" chosen with the pointer leaves the keys
// with the page, where they went before the menu opened: Delete deletes
// the selected object and control-Z brings back what was deleted, on the
// screen too.
TEST_F(MenuKeysTest, KeysReachThePageAfterAMenuCommand)
{
    struct Step {
        std::vector<UINT> keys;
        // The objects of the layer after the keys, and whether the picked
        // one shows on the page.
        size_t count;
        bool picked_shown;
    };
    struct Case {
        const char* what;
        unsigned menu, row;
        // Whether both objects are deleted before the menu, the picked one
        // first, so that "Annuler" has something to bring back.
        bool delete_both;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Objets > Avant plan",
         2,
         0,
         false,
         {{{VK_DELETE}, 1, false}, {{VK_CONTROL, 'Z'}, 2, true}}},
        {"Edition > Annuler", 1, 0, true, {{{VK_CONTROL, 'Z'}, 2, true}}},
    };
    for (const Case& c : cases)
        for (bool drag : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(drag ? "pressed on the bar, released on the row" : "two clicks");
            view->NewDocument();
            Pump();
            // Two overlapping rectangles, the back one picked with the pointer
            // on its left edge.
            const CTreeNodeRef picked = Rect(-40, -30, 0, 10), other = Rect(-20, -10, 20, 30);
            const DPoint edge{-40, -20};
            ClickPage(edge);
            ASSERT_EQ(sel->GetSelectedCount(), 1);
            ASSERT_GT(InkAcross(edge), 0);
            if (c.delete_both) {
                view->RunCommand("DeleteSelected");
                sel->SelectOnly(other);
                view->RunCommand("DeleteSelected");
                Pump();
                ASSERT_EQ(Order().size(), 0u);
            }
            if (drag)
                DragToMenuRow(c.menu, c.row);
            else
                ChooseMenuRow(c.menu, c.row);
            if (c.delete_both) {
                // "Annuler" brought the other one back.
                EXPECT_EQ(Order(), std::vector<CTreeNode*>{other.Resolve()});
            } else {
                // "Avant plan" put the picked one in front, still picked.
                EXPECT_EQ(Order(), (std::vector<CTreeNode*>{other.Resolve(), picked.Resolve()}));
                EXPECT_EQ(sel->GetSelectedCount(), 1);
            }
            for (const Step& step : c.steps) {
                SCOPED_TRACE(step.keys.front() == VK_DELETE ? "Delete" : "control-Z");
                for (UINT key : step.keys)
                    W32_HeadlessKey(key, 0, false, true);
                for (auto k = step.keys.rbegin(); k != step.keys.rend(); ++k)
                    W32_HeadlessKey(*k, 0, false, false);
                LetDelayedCommandsRun();
                EXPECT_EQ(Order().size(), step.count);
                EXPECT_EQ(InkAcross(edge) > 0, step.picked_shown);
            }
        }
}

namespace {

// The program as it starts, nothing clicked.
class PageKeysTest : public PageShellTest {
protected:
    // The keys pressed in their order and let go in the other.
    void Keys(const std::vector<UINT>& keys)
    {
        for (UINT key : keys)
            W32_HeadlessKey(key, 0, false, true);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            W32_HeadlessKey(*k, 0, false, false);
        LetDelayedCommandsRun();
    }
    int Objects()
    {
        int n = 0;
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext())
            ++n;
        return n;
    }
    int Percent() const { return int(view->RetZoom() / CPageView::ZOOM_100 * 100.0 + 1e-6); }
    // A click in the middle of a view of the main window.
    void ClickOn(const ZuViewRef& v)
    {
        const ZuRect& b = v->RetBox();
        W32_AdvanceTestClock(1000);
        Click(Main()->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    }
};

} // namespace

// The page has the keys from the start, before any click on it: control-G
// shows the grid. A zoom typed in the zoom field and entered with Return
// gives them back to the page: control-Z takes back the deletion made
// before it, the zoom staying as typed, also after a click on a palette.
TEST_F(PageKeysTest, ThePageHasTheKeysAtStartAndAfterAZoomEntered)
{
    const ZuWindowRef main = Main()->RetWindow();
    const ZuRect box = view->RetBox();
    const std::vector<std::uint32_t> plain = BoxPixels(main, box);
    Keys({VK_CONTROL, 'G'});
    EXPECT_TRUE(view->RetView()->switches[CView::SHOW_GRID]);
    EXPECT_FALSE(BoxPixels(main, box) == plain);
    Keys({VK_CONTROL, 'G'});
    EXPECT_FALSE(view->RetView()->switches[CView::SHOW_GRID]);

    const ZuTextLineRef field = Main()->RetZoomLine();
    const ZuWindowRef palette = CToolPaletteRef(app->RetToolPalette())->RetWindow();
    ASSERT_TRUE(palette->IsVisible());
    for (const bool palette_clicked : {false, true}) {
        SCOPED_TRACE(palette_clicked ? "a click on a palette after Return" : "Return");
        const int before = Objects();
        sel->SelectOnly(Rect(-20, -10, 20, 30));
        view->RunCommand("DeleteSelected");
        Pump();
        ASSERT_EQ(Objects(), before);
        const int zoom = palette_clicked ? 50 : 200;
        ClickOn(field);
        Typing typing([&] { Pump(); });
        typing.EraseLine();
        typing.Type(std::to_string(zoom).c_str());
        typing.Tap(VK_RETURN, 0x1C);
        ASSERT_EQ(Percent(), zoom);
        if (palette_clicked) {
            double w = 0, h = 0;
            palette->GetSize(w, h);
            Click(palette, w / 2, h - 2);
        }
        Keys({VK_CONTROL, 'Z'});
        EXPECT_EQ(Objects(), before + 1);
        EXPECT_EQ(Percent(), zoom);
        const char* shown = field->RetText().IsValid() ? field->RetText()->AccessLatin() : "";
        EXPECT_EQ(std::string(shown), std::to_string(zoom));
    }
}
