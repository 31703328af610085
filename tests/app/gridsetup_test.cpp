// The grid tab and the ruler origin pane as the user meets them: typed
// steps and origins (linked or not, held to their bounds; the grid's
// origin apart from the rulers' and on top of it), the switches
// and the check mark of "SwapGrid", the grid dots on the page, a step of 0
// that the page view lives with, and stored values the panes only show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/graobject.h"
#include "app/grarect.h"
#include "app/ruler.h"
#include "app/rulersetup.h"
#include "app/treenode.h"
#include "app/toolpalette.h"
#include "si/classfactory.h"
#include "tests/support/scratchdir.h"
#include "tests/support/typing.h"
#include "tests/app/pageshelltest.h"
#include "tests/app/setuptest.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class GridSetupTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        Open();
        ClickTab(1);
        ASSERT_EQ(dlg->RetCardStack()->RetActiveView(), 1u);
    }
    double StepX() const { return Settings()->values[4]; }
    double StepY() const { return Settings()->values[5]; }
    // The check mark of "SwapGrid": its menu row's icon and its tool-bar
    // button, which must agree.
    bool GridChecked()
    {
        ZuAtomRef icon;
        EXPECT_TRUE(FindCommandFactory("SwapGrid")->GetIcon(icon));
        const bool menu = std::string(static_cast<const char*>(icon)) == "lumbra_Icon132";
        ZuViewRef button;
        EXPECT_TRUE(Main()->RetWindow()->FindUserName(ZuAtomRef("ToolbarSwapGrid"), button));
        EXPECT_EQ(menu, On(button));
        return menu;
    }
    // Whether a dot of the grid's colour (red here) lies at a page point.
    bool DotNear(double x, double y) { return PageColourNear(x, y, 0xFF0000, 1); }
    CRulerRef Ruler() const { return CRulerRef(ZuObjectRef(Main()->RetRulerH())); }
    CTreeNodeRef Rect(double x1, double y1, double x2, double y2)
    {
        CGraRectRef r = ZuNew<CGraRect>(Zuvi_app_zone);
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        CTreeNodeRef layer;
        View()->RetSelectObject()->GetEditParent(layer);
        CTreeNodeRef n = ZuNew<CTreeNode>(Zuvi_app_zone);
        n->SetObject(r);
        n->InsertLastChild(layer);
        CGraPortRef port = View()->RetMainPort();
        r->UpdateBoundingBox(port);
        return n;
    }
};

} // namespace

TEST_F(GridSetupTest, LinkedStepsMoveTogetherAndTheLinkCopiesOnlyTheHorizontalStep)
{
    EXPECT_TRUE(Grid()->IsLinked());
    EXPECT_TRUE(On(Grid()->RetLinkSwitch()));
    struct Case {
        const char* what;
        int entry; // 0 step x, 1 step y, 2 link switch click
        const char* typed;
        double x, y;
        bool linked;
    } cases[] = {
        {"x linked", 0, "5", 5.0, 5.0, true},
        {"y linked", 1, "7.5", 7.5, 7.5, true},
        {"above the bound", 0, "500", 100.0, 100.0, true},
        {"below the bound", 1, "-5", 0.0, 0.0, true},
        {"x again", 0, "12", 12.0, 12.0, true},
        {"link off changes nothing", 2, "", 12.0, 12.0, false},
        {"x alone", 0, "3", 3.0, 12.0, false},
        {"y alone", 1, "8", 3.0, 8.0, false},
        {"link on: y takes x", 2, "", 3.0, 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entry == 2)
            ClickView(Grid()->RetLinkSwitch(), 6);
        else
            TypeInto(c.entry == 0 ? Grid()->RetStepX() : Grid()->RetStepY(), c.typed);
        EXPECT_NEAR(StepX(), c.x, 1e-9);
        EXPECT_NEAR(StepY(), c.y, 1e-9);
        EXPECT_NEAR(Grid()->RetStepX()->GetValue(), c.x, 1e-9);
        EXPECT_NEAR(Grid()->RetStepY()->GetValue(), c.y, 1e-9);
        EXPECT_EQ(Grid()->IsLinked(), c.linked);
    }
    // Origins are the grid's own, held to -100 mm from the rulers' zero
    // and kept from it; the user origin stays.
    TypeInto(Grid()->RetOriginX(), "-500");
    TypeInto(Grid()->RetOriginY(), "42");
    EXPECT_EQ(Settings()->values[CView::GRID_ORIGIN_X], -100.0);
    EXPECT_NEAR(Settings()->values[CView::GRID_ORIGIN_Y], 42.0, 1e-9);
    EXPECT_EQ(Settings()->origin_x, 0.0);
    EXPECT_EQ(Settings()->origin_y, 0.0);
}

TEST_F(GridSetupTest, ChangesRedrawTheGridAndMoveTheSwapGridMarkAtOnce)
{
    Doc()->GetColor(15)->SetRGB(1.0, 0.0, 0.0); // "Grille magnétique"
    Settings()->switches[CView::SHOW_GUIDES] = false;
    EXPECT_FALSE(GridChecked());
    EXPECT_FALSE(DotNear(0.0, 0.0));
    // Each change redraws without rendering again.
    View()->SetRenderNeeded(true);
    ClickView(Grid()->RetShowSwitch(), 6);
    EXPECT_TRUE(Settings()->switches[CView::SHOW_GRID]);
    EXPECT_FALSE(Settings()->switches[CView::GRID_MAGNETISM]);
    EXPECT_TRUE(GridChecked());
    EXPECT_TRUE(DotNear(0.0, 0.0));
    EXPECT_TRUE(DotNear(10.0, -20.0));
    EXPECT_FALSE(DotNear(5.0, 0.0));

    // Typed steps and origins move the dots: an origin of 0 is the page's
    // corner, 105 mm left of its centre.
    View()->SetRenderNeeded(true);
    TypeInto(Grid()->RetOriginX(), "0");
    EXPECT_FALSE(View()->IsRenderNeeded());
    EXPECT_TRUE(DotNear(5.0, 0.0));
    EXPECT_FALSE(DotNear(0.0, 0.0));
    TypeInto(Grid()->RetStepX(), "20");
    EXPECT_TRUE(DotNear(15.0, 20.0));
    EXPECT_FALSE(DotNear(5.0, 0.0));

    // The magnetism switch is stored; the mark follows only the display.
    ClickView(Grid()->RetActiveSwitch(), 6);
    EXPECT_TRUE(Settings()->switches[CView::GRID_MAGNETISM]);
    EXPECT_TRUE(GridChecked());
    ClickView(Grid()->RetShowSwitch(), 6);
    EXPECT_FALSE(GridChecked());
    EXPECT_FALSE(DotNear(15.0, 0.0));
    EXPECT_TRUE(Settings()->switches[CView::GRID_MAGNETISM]);
}

TEST_F(GridSetupTest, TheSwitchesTakeTheirStateOnlyFromUpdate)
{
    Settings()->switches[CView::SHOW_GRID] = true;
    Settings()->switches[CView::GRID_MAGNETISM] = true;
    EXPECT_FALSE(On(Grid()->RetShowSwitch()));
    dlg->Update(0, 0);
    EXPECT_TRUE(On(Grid()->RetShowSwitch()));
    EXPECT_TRUE(On(Grid()->RetActiveSwitch()));
    // The command "SwapGrid" turns the tab to the front and shows its
    // change.
    ClickTab(0);
    EXPECT_TRUE(Send(ZuObjectRef(View()), "SwapGrid"));
    EXPECT_EQ(dlg->RetCardStack()->RetActiveView(), 1u);
    EXPECT_FALSE(On(Grid()->RetShowSwitch()));
    EXPECT_FALSE(On(Grid()->RetActiveSwitch()));
    EXPECT_FALSE(GridChecked());
}

TEST_F(GridSetupTest, AStepOfZeroLeavesThePageDrawingSnappingAndAligning)
{
    Settings()->switches[CView::SHOW_GUIDES] = false;
    ClickView(Grid()->RetShowSwitch(), 6);
    ClickView(Grid()->RetActiveSwitch(), 6);
    ClickView(Grid()->RetLinkSwitch(), 6); // unlinked
    TypeInto(Grid()->RetStepX(), "0");
    EXPECT_EQ(StepX(), 0.0);
    EXPECT_EQ(StepY(), 10.0);
    // Drawn (no dots), snapped (the point kept), aligned (x kept, y on the
    // grid), and nothing stops.
    Doc()->GetColor(15)->SetRGB(1.0, 0.0, 0.0);
    View()->Redraw(true);
    EXPECT_FALSE(DotNear(0.0, 0.0));
    const DPoint p = View()->Magnetize(DPoint{3.3, 4.4});
    EXPECT_EQ(p.x, 3.3);
    EXPECT_EQ(p.y, 4.4);
    CTreeNodeRef a = Rect(1.3, 2.2, 6.3, 7.2), b = Rect(21.7, 13.9, 31.7, 23.9);
    CSelectObjectRef sel = View()->RetSelectObject();
    sel->EndSelection();
    sel->AddToSelection(a);
    sel->AddToSelection(b);
    EXPECT_TRUE(View()->ModifySelection(0x200));
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    std::vector<DRect> boxes;
    for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext())
        boxes.push_back(CGraObjectRef(n->RetObject())->GetHandlesBox());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[0].x1, 1.3, 1e-9);
    EXPECT_NEAR(boxes[1].x1, 21.7, 1e-9);
    EXPECT_NEAR(boxes[0].y1, 0.0, 1e-9);
    EXPECT_NEAR(boxes[1].y1, 10.0, 1e-9);
    // Both steps 0: the same.
    TypeInto(Grid()->RetStepY(), "0");
    Pump();
    EXPECT_EQ(View()->Magnetize(DPoint{3.3, 4.4}).y, 4.4);
    EXPECT_TRUE(View()->ModifySelection(0x200));
}

TEST_F(GridSetupTest, StoredValuesOutOfRangeAreShownClampedAndNotWrittenBack)
{
    struct Case {
        double step_x, step_y, origin_x, origin_y;
        double shown[4];
    } cases[] = {
        {kNaN, 1e9, -1e9, kNaN, {0.0, 100.0, -100.0, -100.0}},
        // The origins are kept and shown from the page's lower-left
        // corner, and reach 100 beyond the page's centre (105, 148.5).
        {-3.0, std::numeric_limits<double>::infinity(), 250.0, -0.5, {0.0, 100.0, 205.0, -0.5}},
    };
    for (const Case& c : cases) {
        const CViewRef v = Settings();
        v->values[4] = c.step_x;
        v->values[5] = c.step_y;
        v->values[CView::GRID_ORIGIN_X] = c.origin_x;
        v->values[CView::GRID_ORIGIN_Y] = c.origin_y;
        v->switches[CView::SHOW_GRID] = true;
        dlg->Update(0, 0);
        Pump(); // the page drawn with them
        const CTextLineArrowRef entries[4] = {Grid()->RetStepX(), Grid()->RetStepY(),
                                              Grid()->RetOriginX(), Grid()->RetOriginY()};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(entries[i]->GetValue(), c.shown[i], 1e-9) << i;
        const double stored[4] = {c.step_x, c.step_y, c.origin_x, c.origin_y};
        const double now[4] = {v->values[4], v->values[5], v->values[CView::GRID_ORIGIN_X],
                               v->values[CView::GRID_ORIGIN_Y]};
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(stored[i]))
                EXPECT_TRUE(std::isnan(now[i])) << i;
            else
                EXPECT_EQ(now[i], stored[i]) << i;
        }
    }
    // A pane without view settings keeps its controls as they are.
    CGridSetupRef bare = ZuNew<CGridSetup>(Zuvi_app_zone);
    bare->Build();
    bare->Update(0, 0);
    EXPECT_EQ(bare->RetStepX()->RetText()->CharacterCount(), 0u);
    EXPECT_TRUE(Send(ZuObjectRef(bare), "OnSwitchShow"));
    bare->Delete();
}

TEST_F(GridSetupTest, TheRulerPaneIsMadeByNameAndEditsTheSharedOrigin)
{
    CRulerSetupRef pane(
        ZuObjectRef(ZuClassFactory::New("CRulerSetup", Zuvi_app_zone, __LINE__, "gridtest")));
    ASSERT_TRUE(pane.IsValid());
    ASSERT_TRUE(pane->Build());
    // A window of its own, beside the settings window.
    ZuWindowRef w = ZuNew<ZuWindow>(Zuvi_app_zone);
    w->InitGeom(700, 100, 260, 170);
    pane->SetParent(w);
    w->ShowNormal();
    Pump();
    pane->SetPageView(View());
    Settings()->origin_x = 4.0;
    Settings()->origin_y = -6.0;
    pane->Update(7, 3);
    EXPECT_NEAR(pane->RetOriginX()->GetValue(), 4.0, 1e-9);
    EXPECT_NEAR(pane->RetOriginY()->GetValue(), -6.0, 1e-9);
    EXPECT_FALSE(pane->IsLinked());
    EXPECT_FALSE(On(pane->RetLinkSwitch()));

    const double before = Ruler()->RetOrigin();
    struct Case {
        const char* what;
        int entry; // 0 x, 1 y, 2 link click
        const char* typed;
        double x, y;
    } cases[] = {
        {"x alone", 0, "12", 12.0, -6.0},
        {"beyond the bound", 1, "-250", 12.0, -100.0},
        {"link on: y takes x", 2, "", 12.0, 12.0},
        {"y linked", 1, "30", 30.0, 30.0},
        {"link off changes nothing", 2, "", 30.0, 30.0},
        {"x alone again", 0, "1", 1.0, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View()->SetRenderNeeded(true);
        if (c.entry == 2) {
            const ZuRect& b = pane->RetLinkSwitch()->RetBox();
            Click(w, b.X1() + 6, b.Y1() + b.DY() / 2);
        } else {
            TypeInto(c.entry == 0 ? pane->RetOriginX() : pane->RetOriginY(), c.typed);
        }
        EXPECT_NEAR(Settings()->origin_x, c.x, 1e-9);
        EXPECT_NEAR(Settings()->origin_y, c.y, 1e-9);
        EXPECT_NEAR(pane->RetOriginY()->GetValue(), c.y, 1e-9);
        // Typed values redraw without rendering: Redraw clears the flag.
        if (c.entry != 2) {
            EXPECT_FALSE(View()->IsRenderNeeded());
        }
    }
    // The rulers count from the new origin, and so does the grid, whose own
    // origin (the page's centre on a new page) the grid tab keeps showing.
    EXPECT_NE(Ruler()->RetOrigin(), before);
    dlg->Update(0, 0);
    EXPECT_EQ(Settings()->values[CView::GRID_ORIGIN_X], 105.0);
    EXPECT_EQ(Settings()->values[CView::GRID_ORIGIN_Y], 148.5);
    EXPECT_EQ(Grid()->RetOriginX()->RetText()->AccessLatin(), std::string("105.00"));
    EXPECT_EQ(Grid()->RetOriginY()->RetText()->AccessLatin(), std::string("148.50"));
    Doc()->GetColor(15)->SetRGB(1.0, 0.0, 0.0);
    Settings()->switches[CView::SHOW_GUIDES] = false;
    ClickView(Grid()->RetShowSwitch(), 6);
    EXPECT_TRUE(DotNear(1.0 + 10.0, 30.0 - 20.0));
    EXPECT_FALSE(DotNear(10.0, -20.0));
    pane->SetParent(ZuViewRef());
    pane->Delete();
    w->Delete();
}

namespace {

// The grid tab over the page with the pointer: the status line's fields,
// the rulers' pixels and the palette's tools at hand.
class GridOriginTest : public PageShellOn<GridSetupTest> {
protected:
    std::string Field(int i) const
    {
        const ZuTextTagRef tag = Main()->RetInfoTag(i);
        return tag.IsValid() && tag->RetText().IsValid() ? tag->RetText()->AccessLatin() : "?";
    }
    // Both rulers as they count and as the screen shows them.
    std::vector<double> RulerPixelsAndOrigins()
    {
        std::vector<double> out;
        for (const ZuViewRef& r : {Main()->RetRulerH(), Main()->RetRulerV()}) {
            out.push_back(CRulerRef(ZuObjectRef(r))->RetOrigin());
            for (std::uint32_t p : BoxPixels(Main()->RetWindow(), r->RetBox()))
                out.push_back(p);
        }
        return out;
    }
    // Typed into a field as a user types: a click in it, the line
    // selected, the digits, Tab.
    void TypeOrigin(const CTextLineArrowRef& entry, const std::string& text)
    {
        ClickView(entry, 10, 10);
        Typing typing([this] { Pump(); });
        typing.SelectLine();
        typing.Type(text.c_str());
        typing.Tap(VK_TAB, 0x0F);
    }
    // A page point read on the rulers' graduation: a ruler's value at a
    // pixel, in millimetres from its zero (the vertical ruler's labels
    // count upwards).
    DPoint OnTheRulers(const DPoint& page)
    {
        const CRulerRef h(ZuObjectRef(Main()->RetRulerH())), vr(ZuObjectRef(Main()->RetRulerV()));
        DPoint local = page;
        View()->PageToViewLocal(local);
        return DPoint{(local.x / h->RetScale() + h->RetStart() - h->RetOrigin()) * h->RetScale() /
                          View()->RetZoom(),
                      -(local.y / vr->RetScale() + vr->RetStart() - vr->RetOrigin()) *
                          vr->RetScale() / View()->RetZoom()};
    }
    // Whether a length counts a whole number of 10 mm steps from the
    // origin, within `slack` mm.
    static bool OnGrid(double mm, double origin, double slack)
    {
        const double steps = (mm - origin) / 10.0;
        return std::fabs(steps - std::round(steps)) * 10.0 <= slack;
    }
    // Whether the page shows a red grid dot at each point of the grid
    // through `o` with steps of 10 mm that lies in the box, and none
    // half-way between them.
    void ExpectGridThrough(const DPoint& o, const DRect& box)
    {
        for (double x = o.x + std::ceil((box.x1 - o.x) / 10.0) * 10.0; x <= box.x2; x += 10.0)
            for (double y = o.y + std::ceil((box.y1 - o.y) / 10.0) * 10.0; y <= box.y2; y += 10.0) {
                EXPECT_TRUE(DotNear(x, y)) << x << ", " << y;
                EXPECT_FALSE(PageColourNear(x + 5.0, y + 5.0, 0xFF0000, 1)) << x << ", " << y;
            }
    }
};

} // namespace

// "Origine horiz." and "Origine vert." of the grid tab, typed in
// centimetres over a user origin of (20, -10) mm: the rulers and the
// coordinates shown stay, the grid's dots and the magnet move to the user
// origin plus the grid's origin plus whole steps, also with guides at the
// edges of the view, and the document saved and opened again keeps them
// (the view's settings, which the program keeps across its documents).
TEST_F(GridOriginTest, TheGridsOriginMovesTheGridAndTheMagnetAndNotTheRulers)
{
    Doc()->SetUnit(0, 24); // centimetres, as the units tab sets them
    Doc()->NotifyChangeUnit(24);
    Doc()->GetColor(15)->SetRGB(1.0, 0.0, 0.0);
    const CViewRef v = Settings();
    v->origin_x = 20.0;
    v->origin_y = -10.0;
    v->switches[CView::SHOW_GUIDES] = false;
    v->switches[CView::GUIDE_MAGNETISM] = true;
    // A guide each way 50 mm from the page's corner: page point (-55, -98.5),
    // user point (3 cm, 6 cm).
    Doc()->AddGuide(true, 50.0);
    Doc()->AddGuide(false, 50.0);
    dlg->Update(0, 0);
    view->UpdateRulers();
    ClickView(Grid()->RetShowSwitch(), 6);
    ClickView(Grid()->RetActiveSwitch(), 6);
    ClickView(Grid()->RetLinkSwitch(), 6); // the origins apart
    const CToolPaletteRef palette(app->RetToolPalette());
    ASSERT_TRUE(ClickPaletteEntry(palette, 0));
    const DPoint guides{-54.6, -98.2};
    Mouse(guides, 0);
    ASSERT_EQ(Field(0), "  X=3.000 Y=6.000");
    const std::vector<double> rulers = RulerPixelsAndOrigins();

    // Typed and kept from the rulers' zero.
    TypeInto(Grid()->RetOriginX(), "0.25");
    TypeInto(Grid()->RetOriginY(), "1");
    EXPECT_NEAR(v->values[CView::GRID_ORIGIN_X], 2.5, 1e-9);
    EXPECT_NEAR(v->values[CView::GRID_ORIGIN_Y], 10.0, 1e-9);
    EXPECT_EQ(v->origin_x, 20.0);
    EXPECT_EQ(v->origin_y, -10.0);
    Mouse(DPoint{-60.0, -90.0}, 0);
    Mouse(guides, 0);
    EXPECT_EQ(Field(0), "  X=3.000 Y=6.000");
    EXPECT_TRUE(RulerPixelsAndOrigins() == rulers) << "the rulers moved";

    // The grid through (27.5, -8.5): the pointer snaps there and a
    // rectangle drawn from there takes grid corners.
    const DPoint grid{27.5, -8.5};
    Mouse(DPoint{-31.2, 23.4}, 0);
    EXPECT_EQ(Field(0), "  X=5.250 Y=18.000"); // page (-32.5, 21.5)
    ASSERT_TRUE(ClickPaletteEntry(palette, 11));
    Mouse(DPoint{-31.2, 23.4}, 0);
    Mouse(DPoint{-31.2, 23.4}, MK_LBUTTON);
    Mouse(DPoint{-20.0, 10.0}, MK_LBUTTON);
    Mouse(DPoint{-8.9, -2.2}, MK_LBUTTON);
    Mouse(DPoint{-8.9, -2.2}, 0);
    sel->EndSelection();
    Pump();
    const CTreeNodeRef drawn = Layer()->RetLastChild();
    ASSERT_TRUE(drawn.IsValid());
    const DRect b = CGraObjectRef(drawn->RetObject())->GetHandlesBox();
    EXPECT_NEAR(std::min(b.x1, b.x2), -32.5, 1e-9);
    EXPECT_NEAR(std::max(b.x1, b.x2), -12.5, 1e-9);
    EXPECT_NEAR(std::min(b.y1, b.y2), 1.5, 1e-9);
    EXPECT_NEAR(std::max(b.y1, b.y2), 21.5, 1e-9);
    ExpectGridThrough(grid, DRect{-60.0, -40.0, 60.0, 40.0});

    // Guides within the magnet's reach of the view's lower left corner
    // leave the dots on the grid.
    DRect visible;
    view->RetVisibleRect(visible);
    const double reach = 3.0 / view->RetZoom();
    Doc()->AddGuide(false, visible.x1 + reach + Doc()->GetPageWidth() / 2.0);
    Doc()->AddGuide(true, visible.y1 + reach + Doc()->GetPageHeight() / 2.0);
    View()->Redraw(false);
    ExpectGridThrough(grid, DRect{-60.0, -40.0, 60.0, 40.0});

    // Saved and opened again: the same grid, the tab shows its origin.
    ASSERT_TRUE(view->SaveDocument(ZuStringRef("grille.lumbra")));
    ASSERT_TRUE(view->OpenDocument(ZuStringRef("grille.lumbra")));
    Pump();
    EXPECT_NEAR(Grid()->RetOriginX()->GetValue(), 2.5, 1e-9);
    EXPECT_NEAR(Grid()->RetOriginY()->GetValue(), 10.0, 1e-9);
    EXPECT_EQ(v->origin_x, 20.0);
    ExpectGridThrough(grid, DRect{-60.0, -40.0, 60.0, 40.0});
    Mouse(DPoint{-31.2, 23.4}, 0);
    EXPECT_EQ(Field(0), "  X=5.250 Y=18.000");
}

// The grid's origin counts, in the tab, from the rulers' zero as the
// status line does: typed in each unit the tab offers, with and without a
// user origin, the magnet's points fall on the typed value plus whole
// steps as the rulers' graduation reads them, and the tab shows back what
// was typed.
TEST_F(GridOriginTest, TheTypedOriginCountsFromTheRulersZero)
{
    const CViewRef v = Settings();
    v->switches[CView::GUIDE_MAGNETISM] = false;
    v->values[CView::GRID_STEP_X] = v->values[CView::GRID_STEP_Y] = 10.0;
    ClickView(Grid()->RetActiveSwitch(), 6);
    ASSERT_TRUE(v->switches[CView::GRID_MAGNETISM]);
    const struct {
        int unit;
        double userX, userY;
        const char *typedX, *typedY;
    } cases[] = {
        {23, 0.0, 0.0, "0", "0"},          // millimetres
        {24, 20.0, -10.0, "0.3", "-0.25"}, // centimetres, a user origin
        {30, 0.0, 0.0, "0.1", "0.2"},      // inches
        {50, 5.0, 7.0, "9", "-4"},         // points
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GetUnitName(c.unit));
        Doc()->SetUnit(0, c.unit);
        Doc()->NotifyChangeUnit(c.unit);
        v->origin_x = c.userX;
        v->origin_y = c.userY;
        view->UpdateRulers();
        dlg->Update(0, 0);
        TypeOrigin(Grid()->RetOriginX(), c.typedX);
        TypeOrigin(Grid()->RetOriginY(), c.typedY);
        const DPoint typed{UnitToMm(std::atof(c.typedX), c.unit),
                           UnitToMm(std::atof(c.typedY), c.unit)};
        // The tab shows what was typed, also when shown afresh.
        for (int again = 0; again < 2; again++) {
            EXPECT_NEAR(Grid()->RetOriginX()->GetValue(), typed.x, 1e-9);
            EXPECT_NEAR(Grid()->RetOriginY()->GetValue(), typed.y, 1e-9);
            dlg->Update(0, 0);
        }
        for (const DPoint pointer : {DPoint{-31.2, 23.4}, DPoint{12.7, -44.1}, DPoint{61.9, 5.3}}) {
            // The magnet's point read on the rulers' graduation.
            const DPoint mm = OnTheRulers(View()->Magnetize(pointer));
            EXPECT_TRUE(OnGrid(mm.x, typed.x, 1e-6)) << "x " << mm.x << " from " << typed.x;
            EXPECT_TRUE(OnGrid(mm.y, typed.y, 1e-6)) << "y " << mm.y << " from " << typed.y;
        }
    }
}

// What the grid tab shows of the origin, typed back into its field as it
// reads, leaves the grid where it was: on a new A4 page (the page's centre,
// 105 and 148.5 from the rulers' zero), on a wide page and with the origin
// at the rulers' zero.
TEST_F(GridOriginTest, TheShownOriginTypedBackLeavesTheGridWhereItWas)
{
    const CViewRef v = Settings();
    const struct {
        double width, height, originX, originY;
    } cases[] = {
        {210.0, 297.0, 105.0, 148.5},
        {840.0, 594.0, 420.0, 297.0},
        {210.0, 297.0, 0.0, 0.0},
    };
    Doc()->SetUnit(0, 23);
    Doc()->NotifyChangeUnit(23);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Doc()->SetPageSize(c.width, c.height);
        v->values[CView::GRID_ORIGIN_X] = c.originX;
        v->values[CView::GRID_ORIGIN_Y] = c.originY;
        dlg->Update(0, 0);
        for (const CTextLineArrowRef& entry : {Grid()->RetOriginX(), Grid()->RetOriginY()}) {
            const std::string shown = entry->RetText()->AccessLatin();
            TypeOrigin(entry, shown);
            EXPECT_EQ(std::string(entry->RetText()->AccessLatin()), shown);
        }
        EXPECT_NEAR(v->values[CView::GRID_ORIGIN_X], c.originX, 1e-9);
        EXPECT_NEAR(v->values[CView::GRID_ORIGIN_Y], c.originY, 1e-9);
    }
}

// The grid's origin typed onto the rulers' zero stays on the rulers' round
// numbers when the page becomes A3 on the "Format" tab, through "Nouveau"
// (which keeps the origin, as it keeps the rulers' own) and through a save
// and an opening: the tab shows 0 and 0, the dots and the magnet's points
// lie on the rulers' tens.
TEST_F(GridOriginTest, AGridOnTheRulersRoundNumbersStaysThereThroughAPageChangeAndNouveau)
{
    ScratchDir dir;
    Doc()->SetUnit(0, 23);
    Doc()->NotifyChangeUnit(23);
    const CViewRef v = Settings();
    v->switches[CView::GUIDE_MAGNETISM] = false;
    v->switches[CView::SHOW_GUIDES] = false;
    dlg->Update(0, 0);
    TypeOrigin(Grid()->RetOriginX(), "0");
    TypeOrigin(Grid()->RetOriginY(), "0");
    // On the rulers' tens, as the tab, the magnet and the dots tell.
    const auto expectOnTheRulersTens = [&](const char* when) {
        SCOPED_TRACE(when);
        dlg->Update(0, 0);
        EXPECT_EQ(std::string(Grid()->RetOriginX()->RetText()->AccessLatin()), "0.00");
        EXPECT_EQ(std::string(Grid()->RetOriginY()->RetText()->AccessLatin()), "0.00");
        if (!v->switches[CView::GRID_MAGNETISM])
            ClickView(Grid()->RetActiveSwitch(), 6);
        if (!v->switches[CView::SHOW_GRID])
            ClickView(Grid()->RetShowSwitch(), 6);
        ASSERT_TRUE(v->switches[CView::GRID_MAGNETISM]);
        for (const DPoint pointer : {DPoint{-31.2, 23.4}, DPoint{12.7, -44.1}}) {
            const DPoint mm = OnTheRulers(View()->Magnetize(pointer));
            EXPECT_TRUE(OnGrid(mm.x, 0.0, 1e-6)) << "x " << mm.x;
            EXPECT_TRUE(OnGrid(mm.y, 0.0, 1e-6)) << "y " << mm.y;
        }
        Doc()->GetColor(15)->SetRGB(1.0, 0.0, 0.0);
        View()->Redraw(false);
        ExpectGridThrough(DPoint{-Doc()->GetPageWidth() / 2.0, -Doc()->GetPageHeight() / 2.0},
                          DRect{-40.0, -30.0, 40.0, 30.0});
    };
    expectOnTheRulersTens("A4");

    ClickTab(0);
    ClickRow(Format()->RetFormatList(), 3); // "A3"
    ASSERT_EQ(Doc()->GetPageWidth(), 297.0);
    ASSERT_EQ(Doc()->GetPageHeight(), 420.0);
    ClickTab(1);
    expectOnTheRulersTens("A3");

    const std::string name = dir.Path() + "/a3.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
    ASSERT_TRUE(view->NewDocument());
    Pump();
    ASSERT_EQ(Doc()->GetPageWidth(), 210.0);
    expectOnTheRulersTens("Nouveau");

    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    Pump();
    ASSERT_EQ(Doc()->GetPageWidth(), 297.0);
    expectOnTheRulersTens("opened");
}
