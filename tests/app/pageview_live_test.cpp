// What the page shows follows what the user does, with no further input:
// an attribute changed in the attributes palette shows on the selected
// rectangle at once, the magnifier and hand buttons of the main window
// switch the page view's modes and show them, the tool palette follows
// the main window, "Reticule visible" shows or hides the reticle, and a
// number typed in the colour card shows as typed, also once the document
// is saved and opened again. And what it does not do: copy objects again
// for a change already applied, draw a drag's feedback for motions already
// overtaken or an outline for each of thousands of objects, keep a hover
// going under a window, or keep the view's tick going once nothing is left
// for it to move.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/colorcompopane.h"
#include "app/colordef.h"
#include "app/colorsetup.h"
#include "app/colorslider.h"
#include "app/defdlg.h"
#include "app/defview.h"
#include "app/fontpane.h"
#include "app/graobject.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/list.h"
#include "app/listnode.h"
#include "app/motifdef.h"
#include "app/penbasepane.h"
#include "app/questiondlg.h"
#include "app/selectobject.h"
#include "app/textlinearrow.h"
#include "app/toolbar.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "ghost/gslibmain.h"
#include "si/classfactory.h"
#include "si/lookman.h"
#include "si/time.h"
#include "tests/app/setuptest.h"
#include "tests/support/scratchdir.h"
#include "tests/support/text.h"
#include "tests/support/typing.h"
#include "w32/backend.h"
#include "w32/headless.h"
#include "w32/winuser.h"

namespace {

class LiveShellTest : public SetupTest {
protected:
    const ZuWindowRef& Window() const { return Main()->RetWindow(); }
    // What the screen shows at a point of the main window (its pixels
    // count its frame too).
    std::uint32_t At(int x, int y)
    {
        ZuRect frame;
        Window()->GetFrameGeometry(frame);
        return WindowPixel(Window(), x - int(frame.X1()), y - int(frame.Y1()));
    }
    void Mouse(int x, int y, unsigned buttons)
    {
        double ox = 0, oy = 0;
        Window()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox) + x, int(oy) + y, buttons);
        Pump();
    }
    // A rectangle dragged out with the rectangle tool, then chosen with
    // the selection tool by a click inside it.
    void DrawAndSelectRectangle(int x1, int y1, int x2, int y2)
    {
        View()->RetDocument()->SetToolChoice(0, 11);
        View()->UpdateTool(0);
        Mouse(x1, y1, 0);
        Mouse(x1, y1, MK_LBUTTON);
        Mouse((x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
        Mouse(x2, y2, MK_LBUTTON);
        Mouse(x2, y2, 0);
        View()->ClickTool(8, ZuEventRef());
        Click(Window(), (x1 + x2) / 2, (y1 + y2) / 2);
        ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
    }
    // The main loop's turn for the asynchronous reports, then the screen
    // brought up to date: nothing the user does.
    void MainLoopTurn()
    {
        Pump();
        app->FireAsyncEvents();
        Pump();
    }
    static bool Dark(std::uint32_t p) { return SameColour(p, 0x000000, 0x40); }
};

} // namespace

// The attributes palette's fill colour and pen width, changed while a
// rectangle is selected: the window shows the new colour and the wider
// outline before any other input.
TEST_F(LiveShellTest, AnAttributeChangedInThePaletteShowsOnThePageAtOnce)
{
    const int x1 = 300, y1 = 300, x2 = 500, y2 = 450;
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    const CDefDlgRef defs = app->RetDefDlg();
    View()->ClickTool(30, ZuEventRef());
    Pump();
    ASSERT_TRUE(defs->RetWindow()->IsVisible());
    auto clickIn = [&](const ZuViewRef& v, double dx, double dy) {
        const ZuRect& b = v->RetBox();
        Click(defs->RetWindow(), b.X1() + dx, b.Y1() + dy);
    };
    auto clickCard = [&](int page, int card) {
        const ZuCardStackRef stack = defs->RetCardStack(page);
        stack->UpdateTabGeometry();
        const ZuViewRef tab(ZuObjectRef(stack->RetTabs()[unsigned(card)]));
        clickIn(tab, tab->RetBox().DX() / 2, tab->RetBox().DY() / 2);
    };

    // The fill colour: the fill page's "Couleur" card takes a new colour
    // and reports it, as its colour field does under the pointer.
    const std::uint32_t before = At(cx, cy);
    clickCard(1, 1);
    CColorDefRef(ZuObjectRef(defs->RetDefinition(25)))->SetRGB(1.0, 0.0, 0.5);
    defs->AddModifiedKind(25);
    defs->NotifyChange(false, false);
    MainLoopTurn();
    const std::uint32_t chosen = 0xFF0080;
    ASSERT_FALSE(SameColour(chosen, before, 16)) << std::hex << before;
    EXPECT_TRUE(SameColour(At(cx, cy), chosen, 8))
        << std::hex << At(cx, cy) << " " << chosen << " " << before;

    // The pen width: 5 mm typed into the pen card's width entry makes the
    // outline 14 pixels wide across the left edge.
    clickCard(0, 0);
    const CDefViewRef penView = defs->RetPane(10);
    ASSERT_TRUE(penView.IsValid());
    const CPenBasePaneRef pen(ZuObjectRef(penView->RetShownPane()));
    ASSERT_TRUE(pen.IsValid());
    EXPECT_FALSE(Dark(At(x1 - 5, cy))) << std::hex << At(x1 - 5, cy);
    const CTextLineArrowRef width = pen->RetWidthEntry();
    clickIn(width, width->RetBox().DX() / 2, width->RetBox().DY() / 2);
    W32_HeadlessKey(VK_HOME, 0x47, false, true);
    W32_HeadlessKey(VK_HOME, 0x47, false, false);
    W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
    W32_HeadlessKey(VK_END, 0x4F, false, true);
    W32_HeadlessKey(VK_END, 0x4F, false, false);
    W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
    W32_HeadlessKey('5', 0x06, false, true);
    W32_HeadlessKey('5', 0x06, false, false);
    MainLoopTurn();
    ASSERT_NEAR(CPenDefRef(ZuObjectRef(defs->RetDefinition(10)))->GetWidth(), 5.0, 1e-9);
    EXPECT_TRUE(Dark(At(x1 - 5, cy))) << std::hex << At(x1 - 5, cy);
    EXPECT_TRUE(Dark(At(x1 + 5, cy))) << std::hex << At(x1 + 5, cy);
    EXPECT_TRUE(SameColour(At(cx, cy), chosen, 8));
}

// The magnifier and hand buttons of the bottom band switch the page view's
// modes, which exclude each other, and each button shows its mode.
TEST_F(LiveShellTest, TheMagnifierAndHandButtonsSwitchAndShowTheViewsModes)
{
    const CMainWindowRef m = Main();
    const CButtonRef glass = m->RetButton(154), hand = m->RetButton(152);
    auto press = [&](const CButtonRef& button) {
        const ZuRect& b = button->RetBox();
        Click(Window(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    };
    struct Step {
        const char* name;
        bool onGlass;
        bool glassMode, handMode;
    } const steps[] = {
        {"magnifier on", true, true, false},
        {"hand on, magnifier off", false, false, true},
        {"magnifier on, hand off", true, true, false},
        {"magnifier off", true, false, false},
        {"hand on", false, false, true},
        {"hand off", false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        press(s.onGlass ? glass : hand);
        EXPECT_EQ(View()->IsGlassMode(), s.glassMode);
        EXPECT_EQ(View()->IsHandMode(), s.handMode);
        EXPECT_EQ(glass->RetState().TestBit(ZU_VIEW_IS_ON), s.glassMode);
        EXPECT_EQ(hand->RetState().TestBit(ZU_VIEW_IS_ON), s.handMode);
    }
    // A tool chosen in the palette switches both modes off again.
    press(hand);
    ASSERT_TRUE(View()->IsHandMode());
    View()->ClickTool(8, ZuEventRef());
    EXPECT_FALSE(View()->IsHandMode());
    EXPECT_FALSE(hand->RetState().TestBit(ZU_VIEW_IS_ON));
}

// Moving the main window by its bar moves the tool palette by the same
// offset.
TEST_F(LiveShellTest, TheToolPaletteFollowsTheMainWindow)
{
    const CToolPaletteRef palette(app->RetToolPalette());
    ASSERT_TRUE(palette.IsValid());
    const ZuWindowBarRef bar = Window()->RetWindowBar();
    ASSERT_TRUE(bar.IsValid());
    for (const auto& by : {std::pair{40, 30}, std::pair{-25, 10}}) {
        SCOPED_TRACE(std::to_string(by.first) + "," + std::to_string(by.second));
        double px = 0, py = 0, wx = 0, wy = 0;
        palette->GetOrigin(px, py);
        Window()->GetWindowOrigin(wx, wy);
        const ZuRect& b = bar->RetBox();
        const int x = int(b.X1() + b.DX() / 3), y = int(b.Y1() + b.DY() / 2);
        W32_HeadlessMouse(int(wx) + x, int(wy) + y, 0);
        Pump();
        W32_HeadlessMouse(int(wx) + x, int(wy) + y, MK_LBUTTON);
        Pump();
        W32_HeadlessMouse(int(wx) + x + by.first, int(wy) + y + by.second, MK_LBUTTON);
        Pump();
        W32_HeadlessMouse(int(wx) + x + by.first, int(wy) + y + by.second, 0);
        Pump();
        double nx = 0, ny = 0, nwx = 0, nwy = 0;
        palette->GetOrigin(nx, ny);
        Window()->GetWindowOrigin(nwx, nwy);
        ASSERT_EQ(nwx - wx, by.first);
        ASSERT_EQ(nwy - wy, by.second);
        EXPECT_EQ(nx - px, by.first);
        EXPECT_EQ(ny - py, by.second);
    }
}

// With a drawing tool over the page the reticle follows the pointer only
// while "Reticule visible" of the settings' "Divers" tab is checked; a new
// document starts with it unchecked. It is drawn in the colour of
// "Réticule" among the settings' colours, light grey at first.
TEST_F(LiveShellTest, TheReticleShowsOnlyWithItsSwitchInItsColour)
{
    View()->RetDocument()->SetToolChoice(0, 11);
    View()->UpdateTool(0);
    // A point of the page clear of the settings window.
    const int x = 650, y = 700;
    // Pixels of the reticle's two lines, away from the pointer, that have
    // the colour.
    auto reticle = [&](std::uint32_t colour) {
        Mouse(x, y, 0);
        int n = 0;
        for (int d = -1; d <= 1; ++d)
            n += SameColour(At(x - 150, y + d), colour, 0x18) +
                 SameColour(At(x + d, y - 150), colour, 0x18);
        return n;
    };
    const std::uint32_t grey = 0xBFBFBF, red = 0xFF0000;
    EXPECT_FALSE(Settings()->switches[CView::RETICULE_VISIBLE]);
    Open();
    ClickTab(3);
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(Settings()->switches[CView::RETICULE_VISIBLE], on);
        const int shown = reticle(grey);
        ASSERT_TRUE(View()->RetInput().reticleShown);
        if (on) {
            EXPECT_GE(shown, 2);
        } else {
            EXPECT_EQ(shown, 0);
        }
        EXPECT_EQ(reticle(red), 0);
        ClickView(Dupl()->RetReticuleSwitch());
        Mouse(x - 30, y + 30, 0);
    }
    // "Réticule" made red: the next move draws it red.
    View()->RetDocument()->GetColor(CColorSetup::ColorDefOfElement(6))->SetRGB(1.0, 0.0, 0.0);
    EXPECT_GE(reticle(red), 2);
    EXPECT_EQ(reticle(grey), 0);
}

// A fill colour chosen with a click in the colour field of "Attributs"
// (the field reports its press and its release) is one change: the
// rectangle is replaced by one changed copy, in one undo step. The same
// colour reported again, and "Fermer", change nothing: no copy, no step,
// and the page is not rendered again for them.
TEST_F(LiveShellTest, ClosingTheAttributesAfterAFillChangeCopiesNothingAndRecordsNoStep)
{
    const int x1 = 300, y1 = 300, x2 = 500, y2 = 450;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    const CSelectObjectRef sel = View()->RetSelectObject();
    const CDefDlgRef defs = app->RetDefDlg();
    View()->ClickTool(30, ZuEventRef());
    Pump();
    ASSERT_TRUE(defs->RetWindow()->IsVisible());
    const ZuCardStackRef stack = defs->RetCardStack(1);
    stack->UpdateTabGeometry();
    const ZuViewRef tab(ZuObjectRef(stack->RetTabs()[1u]));
    Click(defs->RetWindow(), tab->RetBox().X1() + tab->RetBox().DX() / 2,
          tab->RetBox().Y1() + tab->RetBox().DY() / 2);
    const CColorCompoPaneRef pane(ZuObjectRef(defs->RetPane(25)->RetShownPane()));
    ASSERT_TRUE(pane.IsValid());

    CTreeNodeRef drawn;
    sel->GetFirstSelectedNode(drawn);
    const int steps = sel->RetUndoList()->GetCount();
    // A click in the field's dark corner.
    const ZuRect& field = pane->RetField()->RetBox();
    Click(defs->RetWindow(), field.X2() - 8, field.Y1() + 8);
    MainLoopTurn();
    CTreeNodeRef changed;
    sel->GetFirstSelectedNode(changed);
    ASSERT_TRUE(changed.IsValid());
    EXPECT_NE(changed, drawn) << "the fill colour was not applied";
    ASSERT_EQ(sel->RetUndoList()->GetCount(), steps + 1);
    const ZuObjectRef step = sel->RetUndoList()->GetLast()->GetObject();
    const std::uint32_t shown = At((x1 + x2) / 2, (y1 + y2) / 2);

    // The same colour reported again, as the field does when it is
    // pressed again where it stands, then "Fermer".
    const unsigned renders = View()->RetRenderCount();
    defs->AddModifiedKind(25);
    defs->NotifyChange(false, false);
    MainLoopTurn();
    // "Fermer", 60 x 24 at the colour pane's (306, 148).
    const ZuRect& box = pane->RetBox();
    Click(defs->RetWindow(), box.X1() + 306 + 30, box.Y1() + 148 + 12);
    MainLoopTurn();
    EXPECT_FALSE(defs->RetWindow()->IsVisible());
    CTreeNodeRef after;
    sel->GetFirstSelectedNode(after);
    EXPECT_EQ(after, changed) << "the rectangle was copied again";
    EXPECT_EQ(sel->RetUndoList()->GetCount(), steps + 1);
    EXPECT_EQ(sel->RetUndoList()->GetLast()->GetObject(), step);
    EXPECT_EQ(View()->RetRenderCount(), renders);
    EXPECT_EQ(At((x1 + x2) / 2, (y1 + y2) / 2), shown);
}

// "Saturation" typed in the fill's colour card shows as typed after
// Return, on the rectangle it was typed for, and again once the document
// is saved, opened and the rectangle picked.
TEST_F(LiveShellTest, ASaturationTypedShowsAsTypedAgainAfterASaveAndAnOpening)
{
    // Clear of the attributes window.
    const int x1 = 600, y1 = 400, x2 = 800, y2 = 550;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    const CDefDlgRef defs = app->RetDefDlg();
    View()->ClickTool(30, ZuEventRef());
    Pump();
    ASSERT_TRUE(defs->RetWindow()->IsVisible());
    auto clickIn = [&](const ZuViewRef& v) {
        const ZuRect& b = v->RetBox();
        Click(defs->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    };
    // The page "Surface", then its card "Couleur".
    auto showColours = [&] {
        clickIn(ZuViewRef(defs->RetTabButton(1)));
        ASSERT_EQ(defs->RetCurrentPage(), 1);
        const ZuCardStackRef stack = defs->RetCardStack(1);
        stack->UpdateTabGeometry();
        clickIn(ZuViewRef(ZuObjectRef(stack->RetTabs()[1u])));
    };
    auto saturation = [&] {
        const CColorCompoPaneRef pane(ZuObjectRef(defs->RetPane(25)->RetShownPane()));
        return pane.IsValid() ? pane->RetEntry(1) : ZuTextLineRef();
    };
    showColours();
    // The model "TSL": the colour view's style button of key 52.
    const CDefViewRef colours = defs->RetPane(25);
    ZuViewRef hsb;
    for (int slot = 0; slot < CDefView::SLOTS && hsb.IsInvalid(); ++slot)
        if (colours->RetStyleKey(slot) == CColorDef::MODEL_HSB)
            hsb = colours->RetTagged(CDefView::STYLE_TAG + slot);
    ASSERT_TRUE(hsb.IsValid());
    clickIn(hsb);
    MainLoopTurn();
    ASSERT_TRUE(saturation().IsValid());
    ASSERT_EQ(
        Text(CColorCompoPaneRef(ZuObjectRef(colours->RetShownPane()))->RetLabel(1)->RetText()),
        "Saturation");
    // A folder of this run's own: the same test may run meanwhile in
    // another process (its suite's, the whole program's).
    const ScratchDir scratch;
    const std::string path = scratch.Path() + "/saturation.lumbra";
    auto type = [&](const char* typed) {
        clickIn(ZuViewRef(saturation()));
        Typing typing([&] { Pump(); });
        typing.SelectLine();
        typing.Type(typed);
        typing.Tap(VK_RETURN, 0x1C);
        MainLoopTurn();
    };
    for (const char* typed : {"29", "57"}) {
        SCOPED_TRACE(typed);
        type(typed);
        EXPECT_EQ(Text(saturation()->RetText()), typed);

        ASSERT_TRUE(View()->SaveDocument(ZuStringRef(path.c_str())));
        // Another saturation meanwhile, which the file does not hold.
        type("80");
        ASSERT_TRUE(View()->OpenDocument(ZuStringRef(path.c_str())));
        MainLoopTurn();
        // The rectangle picked again, beside the attributes.
        View()->ClickTool(8, ZuEventRef());
        Click(Window(), (x1 + x2) / 2, (y1 + y2) / 2);
        ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
        View()->ClickTool(30, ZuEventRef());
        MainLoopTurn();
        showColours();
        ASSERT_TRUE(saturation().IsValid());
        EXPECT_EQ(Text(saturation()->RetText()), typed) << "opened again";
    }
    std::remove(path.c_str());
}

// Looking at the fill colour another way, in every combination: each
// model, each palette picture, the card shown away and back, on colours
// held in each model with every component away from 0 and 1. The colour
// held, the rectangle's colour, the document's modified state and the undo
// list stay as they were; the rows show the colour held in the model shown
// and the swatch shows it.
TEST_F(LiveShellTest, LookingAtAColourAnotherWayChangesNothing)
{
    const int x1 = 600, y1 = 400, x2 = 800, y2 = 550;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    const CSelectObjectRef sel = View()->RetSelectObject();
    const CDefDlgRef defs = app->RetDefDlg();
    View()->ClickTool(30, ZuEventRef());
    Pump();
    ASSERT_TRUE(defs->RetWindow()->IsVisible());
    const ZuWindowRef& dialog = defs->RetWindow();
    auto clickIn = [&](const ZuViewRef& v) {
        const ZuRect& b = v->RetBox();
        Click(dialog, b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        MainLoopTurn();
    };
    const ZuCardStackRef stack = defs->RetCardStack(1);
    auto card = [&](unsigned i) {
        stack->UpdateTabGeometry();
        clickIn(ZuViewRef(ZuObjectRef(stack->RetTabs()[i])));
    };
    clickIn(ZuViewRef(defs->RetTabButton(1)));
    ASSERT_EQ(defs->RetCurrentPage(), 1);
    card(1);
    const CDefViewRef colours = defs->RetPane(25);
    auto pane = [&] { return CColorCompoPaneRef(ZuObjectRef(colours->RetShownPane())); };
    ASSERT_TRUE(pane().IsValid());
    auto modelButton = [&](int model) {
        for (int slot = 0; slot < CDefView::SLOTS; ++slot)
            if (colours->RetStyleKey(slot) == model)
                return colours->RetTagged(CDefView::STYLE_TAG + slot);
        return ZuViewRef();
    };
    auto objectColour = [&] {
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        ZuObjectRef d;
        if (node.IsValid())
            CGraObjectRef(node->RetObject())->GetDefinition(25, d);
        return CColorDefRef(d);
    };
    // The model and the five components as held, bit for bit.
    auto held = [](const CColorDefRef& c) {
        std::vector<double> v{double(c->GetValue())};
        for (int n = 0; n < 5; ++n) {
            double x = -1;
            c->GetComponent(n, x);
            v.push_back(x);
        }
        return v;
    };
    const struct {
        int model;
        std::vector<const char*> typed;
    } colourCases[] = {
        {CColorDef::MODEL_RGB, {"97", "41", "150"}},
        {CColorDef::MODEL_CMYK, {"30", "60", "20", "25"}},
        {CColorDef::MODEL_HSB, {"300", "59", "39"}},
        {CColorDef::MODEL_GRAY, {"37"}},
    };
    const int models[] = {CColorDef::MODEL_RGB, CColorDef::MODEL_CMYK, CColorDef::MODEL_HSB,
                          CColorDef::MODEL_GRAY};
    for (const auto& c : colourCases) {
        SCOPED_TRACE(c.model);
        // The colour typed in its model, as a user gives it.
        clickIn(modelButton(c.model));
        for (size_t n = 0; n < c.typed.size(); ++n) {
            clickIn(ZuViewRef(pane()->RetEntry(int(n))));
            Typing typing([&] { Pump(); });
            typing.SelectLine();
            typing.Type(c.typed[n]);
            typing.Tap(VK_RETURN, 0x1C);
            MainLoopTurn();
        }
        const CColorDefRef object = objectColour();
        ASSERT_TRUE(object.IsValid());
        const std::vector<double> before = held(object);
        ASSERT_EQ(before[0], c.model);
        for (size_t n = 0; n < c.typed.size(); ++n)
            ASSERT_TRUE(before[n + 1] > 0.0 && before[n + 1] < 1.0) << n;
        // The document as if saved (a save would end the selection): from
        // here on nothing may change it.
        View()->RetDocument()->SetModified(false);
        const int steps = sel->RetUndoList()->GetCount();
        for (int model : models) {
            clickIn(modelButton(model));
            for (int picture = 0; picture < CColorCompoPane::kStyles; ++picture) {
                SCOPED_TRACE(std::to_string(model) + " picture " + std::to_string(picture));
                clickIn(ZuViewRef(pane()->RetStyleButton(picture)));
                // Right after a row was typed in, the first click may only
                // end the typing.
                if (pane()->RetPaletteStyle() != picture)
                    clickIn(ZuViewRef(pane()->RetStyleButton(picture)));
                ASSERT_EQ(pane()->RetPaletteStyle(), picture);
                for (bool away : {false, true}) {
                    SCOPED_TRACE(away ? "card shown again" : "");
                    if (away) {
                        card(0);
                        card(1);
                    }
                    const CColorCompoPaneRef p = pane();
                    ASSERT_TRUE(p.IsValid());
                    EXPECT_EQ(held(p->RetDef()), before) << "the colour held moved";
                    EXPECT_EQ(held(objectColour()), before) << "the object's colour moved";
                    EXPECT_EQ(sel->RetUndoList()->GetCount(), steps);
                    EXPECT_FALSE(View()->RetDocument()->IsModified());
                    // The rows: the colour held in the model shown.
                    CColorDefRef seen(ZuObjectRef(ZuClassFactory::New(
                        CColorDefRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
                    seen->CopyFrom(CDefRef(ZuObjectRef(object)));
                    seen->SetValue(model);
                    for (int n = 0; n < 4; ++n) {
                        if (!p->IsRowUsed(n))
                            continue;
                        double v = 0;
                        seen->GetComponent(n, v);
                        EXPECT_EQ(Text(p->RetEntry(n)->RetText()),
                                  std::to_string(std::lround(v * p->RetScale(n))))
                            << "row " << n;
                    }
                }
            }
        }
        // Back to the colour's own model: the rows show what was typed.
        clickIn(modelButton(c.model));
        for (size_t n = 0; n < c.typed.size(); ++n)
            EXPECT_EQ(Text(pane()->RetEntry(int(n))->RetText()), c.typed[n]);
        EXPECT_EQ(held(objectColour()), before);
        EXPECT_EQ(sel->RetUndoList()->GetCount(), steps);
        // Then a press in the field and a drag on it, the main loop turning
        // between them: the colour held and the rectangle's take the
        // colour under the point, in one undo step (successive changes of
        // the rectangle's fill merge into the step before), and the swatch
        // shows it as the page shows the rectangle.
        const ZuRect f = pane()->RetField()->RetBox();
        double ox = 0, oy = 0, left = 0, top = 0;
        dialog->GetWindowOrigin(ox, oy);
        dialog->GetFrameOffset(left, top);
        const int fx = int(ox + f.X1()), fy = int(oy + f.Y1());
        const ZuRect sample = pane()->RetSample()->RetBox();
        const int sx = int(left + sample.X1() + sample.DX() / 2);
        const int sy = int(top + sample.Y1() + sample.DY() / 2);
        std::vector<std::array<int, 2>> path;
        for (int i = 0; i < 26; ++i)
            path.push_back({5 + 5 * i, 130 - 5 * i});
        W32_HeadlessMouse(fx + path[0][0], fy + path[0][1], 0);
        MainLoopTurn();
        for (const auto& at : path) {
            W32_HeadlessMouse(fx + at[0], fy + at[1], MK_LBUTTON);
            MainLoopTurn();
            // The page renders a colour held in CMYK through the
            // interpreter's own conversion, which the swatch does not follow.
            if (c.model != CColorDef::MODEL_CMYK) {
                EXPECT_EQ(WindowPixel(dialog, sx, sy), At((x1 + x2) / 2, (y1 + y2) / 2))
                    << "the swatch does not show the rectangle's colour at " << at[0] << ","
                    << at[1];
            }
        }
        W32_HeadlessMouse(fx + path.back()[0], fy + path.back()[1], 0);
        MainLoopTurn();
        EXPECT_NE(held(objectColour()), before) << "the press did not reach the rectangle";
        EXPECT_EQ(held(pane()->RetDef()), held(objectColour()));
        const int added = sel->RetUndoList()->GetCount() - steps;
        EXPECT_TRUE(added == 0 || added == 1) << added;
        EXPECT_TRUE(View()->RetDocument()->IsModified());
        const std::vector<double> pressed = held(objectColour());
        ASSERT_TRUE(sel->Undo());
        EXPECT_NE(held(objectColour()), pressed) << "an undo does not take the press back";
        ASSERT_TRUE(sel->Redo());
        EXPECT_EQ(held(objectColour()), pressed);
        MainLoopTurn();
    }
}

// A drag of the selected rectangle while the pointer moves faster than the
// feedback is drawn: of the motions waiting together, only the latest
// draws the outline, where that motion took the rectangle; the release
// puts the rectangle there.
TEST_F(LiveShellTest, ADragDrawsItsFeedbackForTheLatestOfTheWaitingMotionsOnly)
{
    const int x1 = 300, y1 = 300, x2 = 500, y2 = 450;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // Whether anything but the page's white shows near a point.
    auto marked = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!SameColour(At(x + dx, y + dy), 0xFFFFFF, 8))
                    return true;
        return false;
    };
    ASSERT_FALSE(marked(x2 + 100, cy + 50));
    Mouse(cx, cy, 0);
    Mouse(cx, cy, MK_LBUTTON);
    const unsigned clears = View()->RetFeedbackClearCount();
    double ox = 0, oy = 0;
    Window()->GetWindowOrigin(ox, oy);
    for (int i = 1; i <= 5; ++i)
        W32_HeadlessMouse(int(ox) + cx + 20 * i, int(oy) + cy + 10 * i, MK_LBUTTON);
    Pump();
    EXPECT_EQ(View()->RetFeedbackClearCount(), clears + 1);
    // The right side of the outline where the last motion took it; none
    // where the first one did.
    EXPECT_TRUE(marked(x2 + 100, cy + 50));
    EXPECT_FALSE(marked(x2 + 20, cy + 10));
    Mouse(cx + 100, cy + 50, 0);
    MainLoopTurn();
    CTreeNodeRef node;
    View()->RetSelectObject()->GetFirstSelectedNode(node);
    ASSERT_TRUE(node.IsValid());
    const CGraObjectRef moved(node->RetObject());
    const DRect box = moved->GetBoundingBox();
    DPoint a{box.x1, box.y1}, b{box.x2, box.y2};
    View()->PageToView(a);
    View()->PageToView(b);
    EXPECT_NEAR(std::min(a.x, b.x), x1 + 100, 3);
    EXPECT_NEAR(std::max(a.x, b.x), x2 + 100, 3);
}

// A drag of more objects than the page view outlines one by one: the
// feedback is the selection's frame where the motion took it, and nothing
// inside it (no outline of any rectangle, no block of ink); the release
// moves every rectangle.
TEST_F(LiveShellTest, ADragOfManyObjectsShowsTheSelectionsFrameNotEveryOutline)
{
    View()->ClickTool(8, ZuEventRef());
    const CSelectObjectRef sel = View()->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    ASSERT_TRUE(layer.IsValid());
    // A grid of small rectangles, a few more than are outlined.
    CGraPortRef port = View()->RetMainPort();
    const int columns = 34, rows = (CSelectObject::LIVE_OUTLINES + columns) / columns;
    for (int i = 0; i < columns * rows; ++i) {
        const double x = -60.0 + 2.0 * (i % columns), y = -40.0 + 2.0 * (i / columns);
        const DPoint corners[2] = {{x, y}, {x + 1.2, y + 1.2}};
        CGraRectRef r(ZuObjectRef(
            ZuClassFactory::New(CGraRectRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        r->SetPoints(corners, 2);
        CTreeNodeRef n(ZuObjectRef(
            ZuClassFactory::New(CTreeNodeRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        n->SetObject(r);
        n->InsertLastChild(layer);
        r->UpdateBoundingBox(port);
    }
    View()->Redraw(true);
    MainLoopTurn();
    // The window's pixels of the grid's corners.
    DPoint low{-60.0, -40.0}, high{-60.0 + 2.0 * columns, -40.0 + 2.0 * rows};
    View()->PageToView(low);
    View()->PageToView(high);
    const int left = int(std::min(low.x, high.x)), right = int(std::max(low.x, high.x));
    const int top = int(std::min(low.y, high.y)), bottom = int(std::max(low.y, high.y));
    ASSERT_GT(right - left, 60);
    Mouse(left - 20, top - 20, 0);
    Mouse(left - 20, top - 20, MK_LBUTTON);
    Mouse(right + 20, bottom + 20, MK_LBUTTON);
    Mouse(right + 20, bottom + 20, 0);
    ASSERT_GT(sel->GetSelectedCount(), CSelectObject::LIVE_OUTLINES);
    MainLoopTurn();

    // Pressed on a rectangle's corner inside the grid, moved 50 pixels right.
    DPoint on{-60.0 + 2.0 * 10, -40.0 + 2.0 * 10};
    View()->PageToView(on);
    const int px = int(std::lround(on.x)), py = int(std::lround(on.y)), dx = 50;
    Mouse(px, py, 0);
    Mouse(px, py, MK_LBUTTON);
    Mouse(px + dx / 2, py, MK_LBUTTON);
    Mouse(px + dx, py, MK_LBUTTON);
    Pump();
    // The frame where the motion took it, and where it stood at the press.
    DPoint from{0, 0}, to{0, 0};
    for (int i : {0, 1}) {
        DPoint c = sel->GetBoxCorner(i);
        View()->PageToView(c);
        (i == 0 ? from : to) = c;
    }
    const int fx2 = int(std::max(from.x, to.x));
    const int fy1 = int(std::ceil(std::min(from.y, to.y))), fy2 = int(std::max(from.y, to.y));
    ASSERT_GT(fx2 - right, dx / 2) << "the frame did not follow the pointer";
    // Right of the grid, where the moved rectangles stand but the frame
    // and the handles at its corners do not pass: nothing drawn.
    int inked = 0;
    for (int y = fy1 + 6; y < fy2 - 6; ++y)
        for (int x = right + 3; x < fx2 - 6; ++x)
            inked += !SameColour(At(x, y), 0xFFFFFF, 8);
    EXPECT_EQ(inked, 0) << "outlines drawn inside the frame";
    // The frame's right side (dashed as the outlines are).
    int frame = 0;
    for (int y = fy1 + 3; y < fy2 - 3; ++y)
        for (int x = fx2 - 2; x <= fx2 + 2; ++x)
            if (!SameColour(At(x, y), 0xFFFFFF, 8)) {
                ++frame;
                break;
            }
    EXPECT_GT(frame, (fy2 - fy1 - 6) / 3) << "the frame's right side is not drawn";
    Mouse(px + dx, py, 0);
    MainLoopTurn();
    const CGraObjectRef first(layer->RetFirstChild()->RetObject());
    DPoint moved{first->GetBoundingBox().x1, first->GetBoundingBox().y1};
    View()->PageToView(moved);
    EXPECT_NEAR(moved.x, left + dx, 3);
}

// The hover frame of an object under the resting pointer marches with the
// view's tick; a window shown between the pointer and the object (with no
// pointer motion) ends the hover as leaving the view does: the frame goes,
// the tick stops, and nothing is drawn again while the program waits.
TEST_F(LiveShellTest, TheHoverEndsWhenAWindowComesBetweenThePointerAndTheObject)
{
    const CDefDlgRef defs = app->RetDefDlg();
    // Where the attributes palette opens, in the main window's pixels.
    double ox = 0, oy = 0, dx = 0, dy = 0;
    Window()->GetWindowOrigin(ox, oy);
    defs->RetWindow()->GetWindowOrigin(dx, dy);
    const int x1 = int(dx - ox) + 40, y1 = int(dy - oy) + 60;
    const int x2 = x1 + 150, y2 = y1 + 120;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    // Nothing selected: a click on the page away from it.
    Click(Window(), x1 - 100, y2 + 80);
    ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 0);
    auto tick = [&] {
        W32_AdvanceTestClock(200);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    };

    const unsigned before = View()->RetFeedbackClearCount();
    // The first frame is drawn over nothing: nothing is erased for it.
    Mouse((x1 + x2) / 2, (y1 + y2) / 2, 0);
    EXPECT_EQ(View()->RetFeedbackClearCount(), before);
    ASSERT_TRUE(View()->IsAutoScrolling());
    tick();
    EXPECT_GT(View()->RetFeedbackClearCount(), before) << "the dashes do not march";

    View()->ClickTool(30, ZuEventRef());
    Pump();
    ASSERT_TRUE(defs->RetWindow()->IsVisible());
    tick();
    EXPECT_FALSE(View()->IsAutoScrolling());
    const unsigned ended = View()->RetFeedbackClearCount();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(View()->RetFeedbackClearCount(), ended);
}

// Each step of the hover frame's marching dashes copies to the screen the
// frame's own pixels, not the window's, and shows there what a redraw of
// the whole view shows.
TEST_F(LiveShellTest, AHoverStepCopiesOnlyTheFramesPixelsToTheScreen)
{
    const int x1 = 300, y1 = 300, x2 = 420, y2 = 390;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    Click(Window(), x1 - 100, y2 + 80);
    ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 0);
    Mouse((x1 + x2) / 2, (y1 + y2) / 2, 0);
    ASSERT_TRUE(View()->RetInput().hoverNode.IsValid());
    const ZuRect area = View()->HoverFrameArea(View()->RetInput().hoverNode);
    ASSERT_FALSE(area.IsEmpty());
    EXPECT_NEAR(area.X1(), x1, 8);
    EXPECT_NEAR(area.Y2(), y2, 8);
    auto tick = [&] {
        W32_AdvanceTestClock(200);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    };
    auto shown = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = int(area.Y1()); y <= int(area.Y2()); ++y)
            for (int x = int(area.X1()); x <= int(area.X2()); ++x)
                pixels.push_back(At(x, y));
        return pixels;
    };

    tick();
    const std::vector<std::uint32_t> before = shown();
    const unsigned long long put = W32_HeadlessPutPixels();
    tick();
    const unsigned long long copied = W32_HeadlessPutPixels() - put;
    EXPECT_GT(copied, 0u);
    EXPECT_LE(copied, (unsigned long long)(area.DX() * area.DY()));
    const std::vector<std::uint32_t> after = shown();
    EXPECT_NE(after, before) << "the dashes do not march";
    View()->RefreshInteraction();
    EXPECT_EQ(shown(), after);
}

// A rectangle selected and the pointer resting on another: each step of
// the hover frame shows the selected one's handles again without walking
// the page's objects for them, and the handles stay on the screen.
TEST_F(LiveShellTest, AHoverStepBesideASelectionFindsTheHandlesItKnows)
{
    DrawAndSelectRectangle(150, 300, 250, 390);
    DrawAndSelectRectangle(300, 300, 420, 390);
    Mouse(200, 345, 0);
    ASSERT_TRUE(View()->RetInput().hoverNode.IsValid());
    ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
    auto tick = [&] {
        W32_AdvanceTestClock(200);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    };
    tick();
    const std::uint32_t handle = At(300, 300);
    const unsigned long long walks = View()->RetHandleWalkCount();
    const unsigned clears = View()->RetFeedbackClearCount();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(View()->RetFeedbackClearCount(), clears + 5) << "the dashes do not march";
    EXPECT_EQ(View()->RetHandleWalkCount(), walks);
    // The red of the handle's picture.
    EXPECT_TRUE((handle >> 16 & 0xFF) >= 0xC0 && (handle >> 8 & 0xFF) <= 0x48 &&
                (handle & 0xFF) <= 0x48)
        << "no handle on the selected corner: " << std::hex << handle;
    EXPECT_EQ(At(300, 300), handle);

    // Its side's handle dragged: the motions change the object in place
    // and find its node where it was.
    Mouse(360, 390, 0);
    Mouse(360, 390, MK_LBUTTON);
    Mouse(360, 395, MK_LBUTTON);
    ASSERT_TRUE(View()->RetInput().handleDrag);
    const unsigned long long pressed = View()->RetHandleWalkCount();
    for (int i = 1; i <= 5; ++i)
        Mouse(360, 395 + 4 * i, MK_LBUTTON);
    EXPECT_EQ(View()->RetHandleWalkCount(), pressed);
    Mouse(360, 415, 0);
}

// The dashes come back to the same places every round: after one round
// drawn by the interpreter, the steps of the next rounds run nothing
// through it, each shows the pixels the interpreter drew for its offset,
// and only the bands along the frame's edges go to the screen.
TEST_F(LiveShellTest, AHoverStepAfterTheFirstRoundRunsNoPostScript)
{
    const int x1 = 300, y1 = 300, x2 = 420, y2 = 390;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    Click(Window(), x1 - 100, y2 + 80);
    ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 0);
    Mouse((x1 + x2) / 2, (y1 + y2) / 2, 0);
    ASSERT_TRUE(View()->RetInput().hoverNode.IsValid());
    const ZuRect area = View()->HoverFrameArea(View()->RetInput().hoverNode);
    auto tick = [&] {
        W32_AdvanceTestClock(200);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    };
    auto shown = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = int(area.Y1()); y <= int(area.Y2()); ++y)
            for (int x = int(area.X1()); x <= int(area.X2()); ++x)
                pixels.push_back(At(x, y));
        return pixels;
    };
    std::vector<std::pair<double, std::vector<std::uint32_t>>> drawn;
    for (int i = 0; i < 10; ++i) {
        tick();
        drawn.emplace_back(View()->RetInput().hoverDashOffset, shown());
    }
    const unsigned long runs = GSRetLib()->RetRunCount();
    const unsigned clears = View()->RetFeedbackClearCount();
    for (int i = 0; i < 10; ++i) {
        const unsigned long long put = W32_HeadlessPutPixels();
        tick();
        EXPECT_LT(W32_HeadlessPutPixels() - put, (unsigned long long)(area.DX() * area.DY() / 2));
        const double offset = View()->RetInput().hoverDashOffset;
        auto same = std::find_if(drawn.begin(), drawn.end(),
                                 [&](const auto& d) { return d.first == offset; });
        ASSERT_NE(same, drawn.end());
        EXPECT_EQ(shown(), same->second) << "step " << i;
    }
    EXPECT_EQ(GSRetLib()->RetRunCount(), runs);
    EXPECT_EQ(View()->RetFeedbackClearCount(), clears + 10) << "the dashes do not march";
}

// A pointer motion over the page sends the screen what it changes and no
// more: with the reticle hidden the status line's coordinates, with it
// shown also the reticle's lines where they were and where they go, for
// every tool, past a selected rectangle's handles and across guides; the
// window then shows what a whole redraw of the view shows.
TEST_F(LiveShellTest, AMotionSendsTheCoordinatesAndTheReticlesLinesOnly)
{
    DrawAndSelectRectangle(300, 300, 420, 390);
    // Guides across the walk, shown.
    const int gx = 372, gy = 497;
    DPoint guide{double(gx), double(gy)};
    View()->ViewToPage(guide);
    Doc()->AddGuide(true, guide.y + Doc()->GetPageHeight() / 2.0);
    Doc()->AddGuide(false, guide.x + Doc()->GetPageWidth() / 2.0);
    Settings()->switches[CView::SHOW_GUIDES] = true;
    View()->RefreshDisplay(true);
    Pump();
    ZuRect frame;
    Window()->GetFrameGeometry(frame);
    const ZuRect view = View()->RetBox();
    const ZuRect field = Main()->RetInfoTag(0)->RetBox();
    // The window points of the reticle's lines, a few pixels either side.
    auto lines = [&](ZuRect out[2]) {
        if (!View()->RetInput().reticleShown || !Settings()->switches[CView::RETICULE_VISIBLE])
            return 0;
        DPoint at = View()->RetInput().reticle;
        View()->PageToView(at);
        const double x = std::floor(at.x), y = std::floor(at.y);
        out[0] = ZuRect(view.X1(), y - 3, view.X2(), y + 3);
        out[1] = ZuRect(x - 3, view.Y1(), x + 3, view.Y2());
        return 2;
    };
    auto inside = [](const ZuRect& outer, const ZuRect& r) {
        return r.X1() >= outer.X1() && r.Y1() >= outer.Y1() && r.X2() <= outer.X2() &&
               r.Y2() <= outer.Y2();
    };
    // Whether every pixel of r lies in one of the areas.
    auto covered = [](const ZuRect& r, const std::vector<ZuRect>& areas) {
        for (double y = r.Y1(); y <= r.Y2(); ++y)
            for (double x = r.X1(); x <= r.X2(); ++x)
                if (std::none_of(areas.begin(), areas.end(),
                                 [&](const ZuRect& a) { return a.IsInside(x, y); }))
                    return false;
        return true;
    };
    auto text = [&] {
        const ZuStringRef& t = Main()->RetInfoTag(0)->RetText();
        return std::string(t.IsValid() && t->AccessLatin() ? t->AccessLatin() : "");
    };
    std::vector<W32_HeadlessPut> puts;
    struct Tool {
        const char* name;
        int page, code;
    } const tools[] = {
        {"selection", 1, 6}, {"text", 1, 7},      {"rectangle", 0, 11},
        {"line", 0, 10},     {"magnifier", 2, 3}, {"hand", 2, 5},
    };
    // From the pointer's resting point below the rectangle: a pixel each
    // way, a few, onto both guides, and far.
    const int steps[][2] = {{1, 0}, {0, 1}, {3, 2}, {gx - 364, gy - 493}, {-60, 40}};
    for (const Tool& tool : tools)
        for (bool reticle : {false, true}) {
            SCOPED_TRACE(std::string(tool.name) + (reticle ? ", reticle" : ""));
            View()->RetDocument()->SetToolChoice(tool.page, tool.code);
            View()->UpdateTool(tool.page);
            Settings()->switches[CView::RETICULE_VISIBLE] = reticle;
            int x = 360, y = 490;
            // Two motions to the resting point, so that what the tool's
            // change left for the status line is shown before the count.
            Mouse(x - 1, y, 0);
            Mouse(x, y, 0);
            ASSERT_TRUE(View()->RetInput().hoverNode.IsInvalid());
            ASSERT_FALSE(View()->RetInput().overHandle);
            for (const auto& step : steps) {
                SCOPED_TRACE(std::to_string(step[0]) + "," + std::to_string(step[1]));
                ZuRect was[2], now[2];
                const int before = lines(was);
                const std::string wasText = text();
                x += step[0];
                y += step[1];
                puts.clear();
                W32_HeadlessRecordPuts(&puts);
                Mouse(x, y, 0);
                W32_HeadlessRecordPuts(nullptr);
                const int after = lines(now);
                EXPECT_EQ(after > 0, reticle && tool.page != 2);
                // The field and the reticle's lines where they were and
                // where they go: each put within them, and the field among
                // them when its coordinates changed (the magnet may keep
                // them).
                std::vector<ZuRect> shown{field};
                for (int i = 0; i < before; ++i)
                    shown.push_back(was[i]);
                for (int i = 0; i < after; ++i)
                    shown.push_back(now[i]);
                bool coordinates = false;
                for (const W32_HeadlessPut& put : puts) {
                    const ZuRect r(put.rect.left + frame.X1(), put.rect.top + frame.Y1(),
                                   put.rect.right - 1 + frame.X1(),
                                   put.rect.bottom - 1 + frame.Y1());
                    coordinates = coordinates || inside(field, r);
                    EXPECT_TRUE(put.hwnd == Hwnd(Window()) && covered(r, shown))
                        << "put " << r.X1() << "," << r.Y1() << " " << r.DX() << "x" << r.DY();
                }
                EXPECT_EQ(coordinates, text() != wasText) << text();
                std::vector<std::vector<std::uint32_t>> partial;
                for (const ZuRect& r : shown)
                    partial.push_back(BoxPixels(Window(), r));
                View()->RefreshInteraction();
                Pump();
                for (size_t i = 0; i < shown.size(); ++i)
                    EXPECT_TRUE(BoxPixels(Window(), shown[i]) == partial[i])
                        << "not as a whole redraw shows it: area " << i;
            }
        }
    // Out of the view onto the status line: the reticle goes with the
    // pointer.
    View()->RetDocument()->SetToolChoice(0, 11);
    View()->UpdateTool(0);
    Mouse(360, 490, 0);
    ZuRect was[2];
    ASSERT_EQ(lines(was), 2);
    Mouse(int(field.X1() + field.DX() / 2), int(field.Y1() + field.DY() / 2), 0);
    ASSERT_FALSE(View()->RetInput().reticleShown);
    const std::vector<std::uint32_t> left[2] = {BoxPixels(Window(), was[0]),
                                                BoxPixels(Window(), was[1])};
    View()->RefreshInteraction();
    Pump();
    EXPECT_TRUE(BoxPixels(Window(), was[0]) == left[0]);
    EXPECT_TRUE(BoxPixels(Window(), was[1]) == left[1]);

    // Seeded walks with no whole redraw between their steps: motions near
    // and far, out of the view and back, the reticle switched and the tool
    // changed on the way. Each put stays within the field and the lines,
    // and at the end every line the walk showed is as a whole redraw shows
    // it (no line left behind).
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<ZuRect> visited{field};
        int x = 360, y = 490;
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE(step);
            // The lines the window shows before the step changes anything.
            ZuRect was[2], now[2];
            std::vector<ZuRect> shown{field};
            for (int i = 0, n = lines(was); i < n; ++i)
                shown.push_back(was[i]);
            const Tool& tool = tools[pick(int(sizeof tools / sizeof tools[0]))];
            if (pick(8) == 0) {
                View()->RetDocument()->SetToolChoice(tool.page, tool.code);
                View()->UpdateTool(tool.page);
                Pump();
            }
            if (pick(6) == 0)
                Settings()->switches[CView::RETICULE_VISIBLE] =
                    !Settings()->switches[CView::RETICULE_VISIBLE];
            const bool out = pick(10) == 0;
            x = std::clamp(x + (pick(3) == 0 ? pick(161) - 80 : pick(7) - 3), 200, 650);
            y = std::clamp(y + (pick(3) == 0 ? pick(161) - 80 : pick(7) - 3), 420, 800);
            puts.clear();
            W32_HeadlessRecordPuts(&puts);
            if (out)
                Mouse(int(field.X1() + field.DX() / 2), int(field.Y1() + field.DY() / 2), 0);
            else
                Mouse(x, y, 0);
            W32_HeadlessRecordPuts(nullptr);
            for (int i = 0, n = lines(now); i < n; ++i) {
                shown.push_back(now[i]);
                visited.push_back(now[i]);
            }
            for (const W32_HeadlessPut& put : puts) {
                const ZuRect r(put.rect.left + frame.X1(), put.rect.top + frame.Y1(),
                               put.rect.right - 1 + frame.X1(), put.rect.bottom - 1 + frame.Y1());
                EXPECT_TRUE(covered(r, shown))
                    << "put " << r.X1() << "," << r.Y1() << " " << r.DX() << "x" << r.DY();
            }
        }
        std::vector<std::vector<std::uint32_t>> partial;
        for (const ZuRect& r : visited)
            partial.push_back(BoxPixels(Window(), r));
        View()->RefreshInteraction();
        Pump();
        for (size_t i = 0; i < visited.size(); ++i)
            EXPECT_TRUE(BoxPixels(Window(), visited[i]) == partial[i]) << "line " << i;
    }
}

// ---------------------------------------------------------------------------
// Keys and the text caret
// ---------------------------------------------------------------------------

namespace {

class KeysShellTest : public LiveShellTest {
protected:
    void Key(UINT vk, UINT scan, bool down)
    {
        W32_HeadlessKey(vk, scan, false, down);
        Pump();
    }
    void Tap(UINT vk, UINT scan)
    {
        Key(vk, scan, true);
        Key(vk, scan, false);
    }
    // A line of text made as a user makes one: the text tool, a click on
    // the page, the letters typed; the node of the line in editing.
    CTreeNodeRef TypeNewText(int x, int y, const char* letters)
    {
        View()->RetDocument()->SetToolChoice(1, 7);
        View()->UpdateTool(1);
        Click(Window(), x, y);
        Typing typing([this] { Pump(); });
        typing.Type(letters);
        return View()->RetEditedTextNode();
    }
    // The window's pixels of a rectangle of window points.
    std::vector<std::uint32_t> Shown(const ZuRect& r)
    {
        std::vector<std::uint32_t> pixels;
        for (int y = int(r.Y1()); y <= int(r.Y2()); ++y)
            for (int x = int(r.X1()); x <= int(r.X2()); ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }
    // The page rendered whole again and shown, as any other change does.
    void RenderWhole()
    {
        View()->SetRenderNeeded(true);
        View()->RefreshDisplay(true);
        Pump();
    }
    CTreeNodeRef Filled(double x1, double y1, double x2, double y2, double r, double g, double b)
    {
        CGraRectRef rect(ZuObjectRef(
            ZuClassFactory::New(CGraRectRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        rect->SetPoints(corners, 2);
        CMotifDefRef plain(ZuObjectRef(
            ZuClassFactory::New(CMotifDefRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        plain->SetValue(60);
        CColorDefRef colour(ZuObjectRef(
            ZuClassFactory::New(CColorDefRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        colour->SetRGB(r, g, b);
        rect->SetDefinition(20, plain);
        rect->SetDefinition(25, colour);
        CTreeNodeRef layer;
        View()->RetSelectObject()->GetEditParent(layer);
        CTreeNodeRef n(ZuObjectRef(
            ZuClassFactory::New(CTreeNodeRef::RetRuntime(), nullptr, __LINE__, __FILE__)));
        n->SetObject(rect);
        n->InsertLastChild(layer);
        CGraPortRef port = View()->RetMainPort();
        rect->UpdateBoundingBox(port);
        return n;
    }
};

} // namespace

// With the pointer resting on the page, a key that changes nothing (a
// letter, nothing to type into) neither searches the page's objects nor
// draws anything; the modifiers still change what the pointer finds and
// its shape, and a key that changes the page (Delete) is followed.
TEST_F(KeysShellTest, AKeyDoesWhatItChangesAndNothingElse)
{
    const int x1 = 300, y1 = 300, x2 = 420, y2 = 390;
    DrawAndSelectRectangle(x1, y1, x2, y2);
    Click(Window(), x1 - 100, y2 + 80);
    // The first key after the click looks under the pointer once.
    Tap('Q', 0x10);
    const unsigned long long searches = View()->RetPointerSearchCount();
    const unsigned long long put = W32_HeadlessPutPixels();
    const unsigned renders = View()->RetRenderCount();
    const int shape = View()->RetPointerShape();
    for (int i = 0; i < 5; ++i)
        Tap('Q', 0x10);
    EXPECT_EQ(View()->RetPointerSearchCount(), searches);
    EXPECT_EQ(W32_HeadlessPutPixels(), put);
    EXPECT_EQ(View()->RetRenderCount(), renders);
    EXPECT_EQ(View()->RetPointerShape(), shape);

    // Over the rectangle, Shift ends its hover while it is held (a letter
    // before it finds the hover again).
    Mouse((x1 + x2) / 2, (y1 + y2) / 2, 0);
    const CTreeNodeRef hovered = View()->RetInput().hoverNode;
    ASSERT_TRUE(hovered.IsValid());
    Tap('Q', 0x10);
    EXPECT_EQ(View()->RetInput().hoverNode, hovered);
    Key(VK_SHIFT, 0x2A, true);
    EXPECT_TRUE(View()->RetInput().hoverNode.IsInvalid());
    Key(VK_SHIFT, 0x2A, false);
    EXPECT_EQ(View()->RetInput().hoverNode, hovered);

    // Selected, then deleted with the key: the hover goes with it.
    Click(Window(), (x1 + x2) / 2, (y1 + y2) / 2);
    ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
    Tap(VK_DELETE, 0x53);
    EXPECT_EQ(View()->RetSelectObject()->GetSelectedCount(), 0);
    EXPECT_TRUE(View()->RetInput().hoverNode.IsInvalid());

    // The magnifier's pointer shows with Shift whether it zooms out.
    const ZuRect& glass = Main()->RetButton(154)->RetBox();
    Click(Window(), glass.X1() + glass.DX() / 2, glass.Y1() + glass.DY() / 2);
    ASSERT_TRUE(View()->IsGlassMode());
    Mouse(x1, y1, 0);
    EXPECT_EQ(View()->RetPointerShape(), 6);
    Key(VK_SHIFT, 0x2A, true);
    EXPECT_EQ(View()->RetPointerShape(), 7);
    Key(VK_SHIFT, 0x2A, false);
    EXPECT_EQ(View()->RetPointerShape(), 6);
}

// While a line of text is edited, the pointer resting on the page, a blink
// of the caret sends the screen the caret's few pixels, the ticks between
// blinks nothing; the caret shows and hides as a whole redraw shows it.
TEST_F(KeysShellTest, ABlinkOfTheCaretRedrawsTheCaretsPixelsOnly)
{
    ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
    Mouse(400, 600, 0);
    ASSERT_TRUE(View()->RetInput().caretShown);
    const ZuRect caret = View()->CaretArea();
    ASSERT_FALSE(caret.IsEmpty());
    ASSERT_LT(caret.DX(), 12.0) << "not a caret's area";
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    const std::vector<std::uint32_t> shownCaret = Shown(caret);
    int blinks = 0;
    for (int i = 0; i < 24; ++i) {
        const bool wasShown = View()->RetOverlay().editStep < 8;
        const unsigned long long put = W32_HeadlessPutPixels();
        W32_AdvanceTestClock(step);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
        const unsigned long long sent = W32_HeadlessPutPixels() - put;
        const bool nowShown = View()->RetOverlay().editStep < 8;
        SCOPED_TRACE(i);
        if (nowShown == wasShown) {
            EXPECT_EQ(sent, 0u);
            continue;
        }
        ++blinks;
        EXPECT_GT(sent, 0u);
        EXPECT_LE(sent, (unsigned long long)(caret.DX() * caret.DY()));
        const std::vector<std::uint32_t> now = Shown(caret);
        EXPECT_EQ(now == shownCaret, nowShown);
        View()->RefreshDisplay(true);
        Pump();
        EXPECT_EQ(Shown(caret), now);
    }
    EXPECT_EQ(blinks, 4);
}

// Letters typed into a line of text between filled rectangles, one under
// it and one over it: each key renders and sends the screen the line's
// pixels, not the page's, and the page then shows what a render of the
// whole page shows; so after an erased letter.
TEST_F(KeysShellTest, TypingRendersTheLinesPixelsOnlyAndShowsWhatTheWholePageShows)
{
    const int x = 200, y = 300;
    DPoint at{double(x), double(y)};
    View()->ViewToPage(at);
    Filled(at.x - 10.0, at.y - 12.0, at.x + 25.0, at.y + 3.0, 0.2, 0.6, 1.0);
    const CTreeNodeRef text = TypeNewText(x, y, "ab");
    ASSERT_TRUE(text.IsValid());
    Filled(at.x + 8.0, at.y - 2.0, at.x + 14.0, at.y + 30.0, 1.0, 0.5, 0.0);
    RenderWhole();
    const ZuRect& view = View()->RetBox();
    const double viewPixels = view.DX() * view.DY();
    // Around the line and the rectangles, as far as the letters go.
    DPoint low{at.x - 20.0, at.y - 20.0}, high{at.x + 60.0, at.y + 40.0};
    View()->PageToView(low);
    View()->PageToView(high);
    const ZuRect around(std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x),
                        std::max(low.y, high.y));
    for (const auto& key : {std::pair<UINT, UINT>{'M', 0x32},
                            {'W', 0x11},
                            {VK_SPACE, 0x39},
                            {'M', 0x32},
                            {VK_BACK, 0x0E},
                            {VK_BACK, 0x0E}}) {
        SCOPED_TRACE(key.first);
        const unsigned renders = View()->RetRenderCount();
        const unsigned long long put = W32_HeadlessPutPixels();
        Tap(key.first, key.second);
        EXPECT_GT(View()->RetRenderCount(), renders);
        EXPECT_LT(double(W32_HeadlessPutPixels() - put), viewPixels / 20);
        const std::vector<std::uint32_t> typed = Shown(around);
        RenderWhole();
        const std::vector<std::uint32_t> whole = Shown(around);
        int differ = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            if (whole[i] != typed[i]) {
                if (differ++ < 10)
                    ADD_FAILURE() << "at " << around.X1() + double(i % size_t(around.DX())) << ","
                                  << around.Y1() + double(i / size_t(around.DX())) << " typed "
                                  << std::hex << typed[i] << " whole " << whole[i];
            }
        EXPECT_EQ(differ, 0) << "the typing shows other pixels than the page";
    }
    const ZuStringRef& letters = CGraLineTextRef(text->RetObject())->RetText();
    EXPECT_STREQ(letters->AccessLatin(), "abmw");
}

// A line of text typed and left in editing, the pointer resting on the
// page away from it: the tick blinks the caret. Every way the edit ends
// stops the tick (a new document or a palette entry at once: the caret and
// the hover go with the edit), and the loop has nothing left to wake for.
TEST_F(KeysShellTest, EveryWayOutOfATextEditStopsTheTick)
{
    ScratchDir scratch;
    ASSERT_TRUE(View()->SaveDocument(ZuStringRef((scratch.Path() + "/vide.lumbra").c_str())));
    const CToolPaletteRef palette(View()->RetToolPalette(0));
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    auto dropChanges = [&] {
        ASSERT_TRUE(app->RetQuestionFileSave()->RetWindow()->IsVisible());
        app->RetQuestionFileSave()->OnClickButton2(); // "Non"
        MainLoopTurn();
    };
    const struct {
        const char* what;
        bool atOnce;
        std::function<void()> end;
    } cases[] = {
        {"Nouveau", true,
         [&] {
             ChooseMenuRow(0, 0);
             dropChanges();
         }},
        {"Ouvrir", true,
         [&] {
             ChooseMenuRow(0, 1);
             dropChanges();
             Typing typing([this] { Pump(); });
             typing.Type("vide");
             Tap(VK_RETURN, 0x1C);
             MainLoopTurn();
             ASSERT_TRUE(View()->RetFileName().IsValid());
         }},
        {"Control-Z", false,
         [&] {
             Key(VK_CONTROL, 0x1D, true);
             Tap('Z', 0x2C);
             Key(VK_CONTROL, 0x1D, false);
         }},
        {"Terminer", true, [&] { ASSERT_TRUE(ClickPaletteEntry(palette, 70)); }},
        {"the selection tool", true, [&] { ASSERT_TRUE(ClickPaletteEntry(palette, 6)); }},
        {"Dessiner", true, [&] { ASSERT_TRUE(ClickPaletteEntry(palette, 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
        Mouse(400, 600, 0);
        ASSERT_TRUE(View()->IsAutoScrolling());
        c.end();
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(View()->RetEditedTextNode().IsInvalid());
        if (c.atOnce) {
            EXPECT_FALSE(View()->IsAutoScrolling());
            EXPECT_FALSE(View()->RetInput().caretShown);
            EXPECT_TRUE(View()->RetInput().hoverNode.IsInvalid());
        }
        for (int i = 0; i < 3; ++i) {
            W32_AdvanceTestClock(step);
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            Pump();
        }
        EXPECT_FALSE(View()->IsAutoScrolling());
        EXPECT_EQ(app->HandleTick(ZuTime::NowGMTAbsTime(), false), -1) << "a tick still waits";
    }
}

// With the text tool and no line in editing, the pointer resting on an
// empty part of the page wakes nothing; over a line of text the line's
// frame marches with the tick, which stops once the pointer is off it.
TEST_F(KeysShellTest, TheTextToolTicksOnlyForALineUnderThePointer)
{
    ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
    ASSERT_TRUE(ClickPaletteEntry(CToolPaletteRef(View()->RetToolPalette(0)), 70)); // "Terminer"
    ASSERT_EQ(View()->RetPaletteTool(2), 7);
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    const struct {
        const char* where;
        int x, y;
        bool ticks;
    } rests[] = {
        {"an empty part of the page", 400, 600, false},
        {"the line", 205, 296, true},
        {"the empty part again", 400, 600, false},
    };
    for (const auto& r : rests) {
        SCOPED_TRACE(r.where);
        Mouse(r.x, r.y, 0);
        Mouse(r.x + 1, r.y, 0);
        EXPECT_EQ(View()->RetInput().hoverNode.IsValid(), r.ticks);
        EXPECT_EQ(View()->IsAutoScrolling(), r.ticks);
        EXPECT_EQ(app->HandleTick(ZuTime::NowGMTAbsTime(), false) != -1, r.ticks);
        const unsigned clears = View()->RetFeedbackClearCount();
        for (int i = 0; i < 4; ++i) {
            W32_AdvanceTestClock(step);
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            Pump();
        }
        // Each tick marches the frame's dashes: it erases them first.
        if (r.ticks)
            EXPECT_GE(View()->RetFeedbackClearCount() - clears, 4u);
        else
            EXPECT_EQ(View()->RetFeedbackClearCount(), clears);
        EXPECT_EQ(View()->IsAutoScrolling(), r.ticks);
    }
}

// The text tool resting on a line, then the pointer off the window: its
// leave ends the line's marching frame and empties the coordinates. A key
// then (pressed, released, or a modifier) comes with a point the view may
// not be under: it finds no line, marks nothing, wakes no tick and leaves
// the status line as the leave left it.
TEST_F(KeysShellTest, AKeyWithThePointerOffTheWindowWakesNothing)
{
    ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
    ASSERT_TRUE(ClickPaletteEntry(CToolPaletteRef(View()->RetToolPalette(0)), 70)); // "Terminer"
    ASSERT_EQ(View()->RetPaletteTool(2), 7);
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    const auto coordinates = [this] {
        const ZuTextTagRef tag = Main()->RetInfoTag(0);
        return std::string(tag.IsValid() && tag->RetText().IsValid() ? tag->RetText()->AccessLatin()
                                                                     : "?");
    };
    const struct {
        const char* key;
        std::function<void()> press;
    } keys[] = {
        {"Escape", [&] { Tap(VK_ESCAPE, 0x01); }},
        {"a letter", [&] { Tap('Q', 0x10); }},
        {"Shift", [&] { Tap(VK_SHIFT, 0x2A); }},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Mouse(205, 296, 0);
        Mouse(206, 296, 0);
        ASSERT_TRUE(View()->RetInput().hoverNode.IsValid());
        ASSERT_TRUE(View()->IsAutoScrolling());
        W32_HeadlessMouse(1270, 1010, 0);
        Pump();
        ASSERT_TRUE(View()->RetInput().hoverNode.IsInvalid());
        ASSERT_FALSE(View()->IsAutoScrolling());
        const std::string shown = coordinates();
        k.press();
        EXPECT_TRUE(View()->RetInput().hoverNode.IsInvalid());
        EXPECT_FALSE(View()->IsAutoScrolling());
        EXPECT_EQ(coordinates(), shown);
        const unsigned clears = View()->RetFeedbackClearCount();
        const unsigned long long put = W32_HeadlessPutPixels();
        int ticks = 0;
        for (int i = 0; i < 4; ++i) {
            W32_AdvanceTestClock(step);
            ticks += app->HandleTick(ZuTime::NowGMTAbsTime(), false) == 0;
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            Pump();
        }
        EXPECT_EQ(ticks, 0);
        EXPECT_EQ(View()->RetFeedbackClearCount(), clears);
        EXPECT_EQ(W32_HeadlessPutPixels(), put);
    }
}

// While a line of text is edited, a font chosen in the list of "Attributs",
// a step of its "Taille" arrows or a quarter turn moves the caret with the
// letters: it stands, and shows on the page, where End puts it after Home.
TEST_F(KeysShellTest, TheCaretMovesWithTheLettersToANewFontSizeOrTurn)
{
    const CDefDlgRef defs = app->RetDefDlg();
    const CToolPaletteRef palette(View()->RetToolPalette(0));
    enum Change { FONT, PLUS, MINUS, TURN };
    const struct {
        const char* what;
        Change change;
    } cases[] = {{"a font from the list", FONT},
                 {"Taille +", PLUS},
                 {"Taille -", MINUS},
                 {"1/4 de tour", TURN}};
    int y = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TypeNewText(200, y, "wwmm").IsValid());
        y += 120;
        Mouse(600, 700, 0);
        const DPoint was = View()->RetOverlay().cursorEnds[0];
        if (c.change == TURN) {
            ASSERT_TRUE(ClickPaletteEntry(palette, 107));
        } else {
            ASSERT_TRUE(ClickPaletteEntry(palette, 30));
            MainLoopTurn();
            // "Mise en page", its card "Police".
            const ZuRect& tab = defs->RetTabButton(4)->RetBox();
            Click(defs->RetWindow(), tab.X1() + tab.DX() / 2, tab.Y1() + tab.DY() / 2);
            const CFontPaneRef pane(defs->RetPane(CGraLineText::FONT)->RetShownPane());
            ASSERT_TRUE(pane.IsValid());
            if (c.change == FONT) {
                const ZuRect& list = pane->RetFontList()->RetBox();
                Click(defs->RetWindow(), list.X1() + 60, list.Y1() + 2 + 16 * 2 + 8);
            } else {
                const ZuViewRef arrow(c.change == PLUS ? pane->RetSizeEntry()->RetPlusArrow()
                                                       : pane->RetSizeEntry()->RetMinusArrow());
                const ZuRect& b = arrow->RetBox();
                Click(defs->RetWindow(), b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
            }
            MainLoopTurn();
            defs->Hide(true);
        }
        MainLoopTurn();
        // (A change of the attributes edits a copy of the line.)
        ASSERT_TRUE(View()->RetEditedTextNode().IsValid()) << "the edit ended";
        const DPoint changed[2] = {View()->RetOverlay().cursorEnds[0],
                                   View()->RetOverlay().cursorEnds[1]};
        // The line with its frame, which holds its caret.
        const DRect extent =
            View()->TextExtent(CGraObjectRef(View()->RetEditedTextNode()->RetObject()));
        const ZuRect around = View()->PixelsOf(extent, extent);
        const std::vector<std::uint32_t> shownAtChange = Shown(around);
        ASSERT_LT(View()->RetOverlay().editStep, 8);
        Tap(VK_HOME, 0x47);
        const DPoint home = View()->RetOverlay().cursorEnds[0];
        ASSERT_FALSE(home.x == changed[0].x && home.y == changed[0].y) << "Home did not arrive";
        Tap(VK_END, 0x4F);
        const DPoint fresh[2] = {View()->RetOverlay().cursorEnds[0],
                                 View()->RetOverlay().cursorEnds[1]};
        if (c.change == FONT) {
            // The list's neighbours of the first font are faces of the same
            // widths: the caret may stand where it stood, in another font.
            ZuObjectRef font;
            CGraObjectRef(View()->RetEditedTextNode()->RetObject())
                ->GetDefinition(CGraLineText::FONT, font);
            ASSERT_TRUE(font.IsValid());
            EXPECT_STRNE(CFontDefRef(font)->RetNameText(), "Helvetica")
                << "the change changed nothing";
        } else {
            EXPECT_FALSE(fresh[0].x == was.x && fresh[0].y == was.y) << "the change moved nothing";
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(changed[k].x, fresh[k].x, 1e-9) << k;
            EXPECT_NEAR(changed[k].y, fresh[k].y, 1e-9) << k;
        }
        // What the window showed at the change is what it shows now.
        ASSERT_LT(View()->RetOverlay().editStep, 8);
        EXPECT_TRUE(Shown(around) == shownAtChange) << "the caret showed elsewhere";
    }
}

// In the middle of typing a line of text, each button of the tool bar and
// each entry of the "Outils" palette clicked, then a letter typed: the
// keyboard and the caret agree. Either the edit goes on and the letter
// shows in the line, or the edit has ended and no caret blinks through the
// ticks that follow. A window that takes the keys (the file buttons'
// question, file and print boxes) hides the caret while it has them; sent
// away with Escape, it gives them back to the line, whose edit goes on.
TEST_F(KeysShellTest, AfterAToolBarClickTheKeysAndTheCaretAgree)
{
    std::vector<ZuViewRef> buttons;
    ZuViewRef child;
    for (Main()->RetTopBand()->GetFirstChild(child); child.IsValid();) {
        if (child->IsKindOf(CToolBarRef::RetRuntime())) {
            ZuViewRef b;
            for (child->GetFirstChild(b); b.IsValid();) {
                buttons.push_back(b);
                ZuViewRef next;
                b->GetNextSibling(next);
                b = next;
            }
        }
        ZuViewRef next;
        child->GetNextSibling(next);
        child = next;
    }
    ASSERT_EQ(buttons.size(), 20u);
    const CToolPaletteRef palette(View()->RetToolPalette(0));
    struct Case {
        std::string what;
        std::function<void()> click;
    };
    std::vector<Case> cases;
    for (const ZuViewRef& button : buttons)
        cases.push_back({"tool bar " + std::to_string(button->RetUserTag()), [this, button] {
                             const ZuRect& box = button->RetBox();
                             Click(Window(), box.X1() + box.DX() / 2, box.Y1() + box.DY() / 2);
                         }});
    // The palette's entries while a line is in editing.
    ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
    for (int n = 0; n < CToolPalette::kMaxItems; ++n)
        if (const int code = palette->RetItem(n).code; code >= 0) {
            cases.push_back({"palette " + std::to_string(code), [this, palette, code] {
                                 ASSERT_TRUE(ClickPaletteEntry(palette, code));
                             }});
            // A window manager that activates the window clicked activates
            // the palette too (X11 under openbox).
            cases.push_back({"palette " + std::to_string(code) + " activated by the manager",
                             [this, palette, code] {
                                 W32_SystemActivate(Hwnd(palette->RetWindow()), true);
                                 ASSERT_TRUE(ClickPaletteEntry(palette, code));
                             }});
        }
    ASSERT_GT(cases.size(), buttons.size());
    const int step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    // Around where the line is typed.
    const ZuRect around(170, 270, 300, 330);
    // No caret: the ticks that follow change nothing on the screen.
    auto noCaretBlinks = [&](const char* why) {
        const std::vector<std::uint32_t> before = Shown(around);
        for (int i = 0; i < 10; ++i) {
            W32_AdvanceTestClock(step);
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            Pump();
        }
        EXPECT_FALSE(View()->RetInput().caretShown) << why;
        EXPECT_TRUE(Shown(around) == before) << "a caret blinks " << why;
    };
    // What the command left in the line ("Coller" adds to it).
    auto lineText = [&] {
        const CTreeNodeRef n = View()->RetEditedTextNode();
        return n.IsValid() ? std::string(CGraLineTextRef(n->RetObject())->RetText()->AccessLatin())
                           : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each on a new document, its changes dropped.
        ChooseMenuRow(0, 0);
        if (app->RetQuestionFileSave()->RetWindow()->IsVisible())
            app->RetQuestionFileSave()->OnClickButton2(); // "Non"
        MainLoopTurn();
        ASSERT_TRUE(TypeNewText(200, 300, "abc").IsValid());
        Mouse(400, 600, 0);
        c.click();
        MainLoopTurn();
        if (app->RetActiveWindow() != Window()) {
            const ZuWindowRef taker = app->RetActiveWindow();
            ASSERT_TRUE(taker.IsValid()) << "no window holds the keys";
            noCaretBlinks("while another window holds the keys");
            // Escape, or the close box of a window that stays ("Attributs").
            Tap(VK_ESCAPE, 0x01);
            MainLoopTurn();
            if (taker->IsVisible())
                W32_HeadlessCloseBySystem(Hwnd(taker));
            MainLoopTurn();
            ASSERT_FALSE(taker->IsVisible());
            ASSERT_TRUE(app->RetActiveWindow() == Window()) << "the keys did not come back";
        }
        const std::string afterClick = lineText();
        Tap('E', 0x12);
        MainLoopTurn();
        if (View()->RetEditedTextNode().IsValid()) {
            EXPECT_EQ(lineText(), afterClick + "e") << "the edit goes on, the letter did not show";
            EXPECT_TRUE(View()->RetInput().caretShown);
        } else {
            noCaretBlinks("with no edit");
        }
    }
}
