// The pane base as a host and the page view meet it: the plain pane with
// its caption and close button, the three reports under "def", the bounded
// code list, the companion colour kinds and the enabling of the dialog's
// dependent panes. Also the shared pane fixture.
#include <gtest/gtest.h>

#include <string>

#include "app/colordef.h"
#include "app/defpane.h"
#include "app/positiondef.h"
#include "si/string.h"
#include "si/texttag.h"
#include "tests/app/panetest.h"
#include "tests/support/typing.h"
#include "si/button.h"
#include "si/except.h"
#include "si/grailwdo.h"
#include "sd/win32/sd_grailwdo.h"
#include "w32/headless.h"
#include "w32/winuser.h"

// A pane of one entry whose showing of the held values throws while armed.
ZU_HANDLE(TThrowingPane, CDefPane)
class TThrowingPane : public CDefPane {
    ZU_CLASS(TThrowingPane, CDefPane)
public:
    TThrowingPane() {}
    void BuildControls(int x, int y) override
    {
        entry = NewEntry(ZuViewRef(this), x + 20, y + 20, 57, 20, 11, false, 0, "OnEdit");
        // The typed 7 and 8 of the last test both lie within 0 to 10.
        entry->SetMin(0);
        entry->SetMax(10);
    }
    // The call is counted before the throw, so a showing cut short still counts. Clearing armed
    // first makes the throw happen once: the next call gets through to SetValue.
    void ShowHeldValues() override
    {
        ++shown;
        if (armed) {
            armed = false;
            throw ZuExcAccess(ZuExcAccess::ZU_ACCESS_OUT_OF_RANGE);
        }
        entry->SetValue(held);
    }
    CTextLineArrowRef entry;
    // Differs from the 7 and 8 typed in the test, so the entry's text tells whether the held value
    // was shown again.
    double held = 4;
    bool armed = false;
    int shown = 0;
};
ZU_CLASS_END(TThrowingPane)

ZU_IMPLEMENT_CLASS(TThrowingPane, "tests/app/defpane_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_CLASS(TDefListener, "tests/app/defpane_test", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TDefListener, Modify)
ZU_EXPORT_OBSERVER(TDefListener, Full)
ZU_EXPORT_OBSERVER(TDefListener, Quick)
ZU_IMPLEMENT_CLASS(TDefDlg, "tests/app/defpane_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(TDefDlg, IDefDlg)

void PaneTest::PaneMouse(double x, double y, unsigned buttons)
{
    // The headless mouse takes screen coordinates, so the window's origin is added to the point
    // given in the window. Pumping before the return lets a test check the outcome on its next
    // line.
    double ox = 0, oy = 0;
    pw->GetWindowOrigin(ox, oy);
    W32_HeadlessMouse(int(ox + x), int(oy + y), buttons);
    Pump();
}

void PaneTest::TypeInto(double x, double y, const char* text)
{
    Click(x, y);
    Typing typing([this] { Pump(); });
    // Selecting the line first makes the typed text replace what the entry held instead of adding
    // to it.
    typing.SelectLine();
    typing.Type(text);
}

unsigned PaneTest::PanePixel(int x, int y)
{
    // Pending drawing must reach the screen window before the pixel is read, or an older picture
    // would be sampled.
    app->SyncWindows(true);
    Pump();
    const ZuGrailWindowRef& screen = pw->RetScreenWindow();
    // A value to recognise when nothing was read: without a screen window the function returns
    // 0xADBEEF, the low 24 bits of this.
    uint32_t p = 0xDEADBEEF;
    if (screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr)
        W32_HeadlessWindowPixel(screen->RetPrivateWindowInfo()->hwnd, x, y, p);
    return p & 0xFFFFFF;
}

namespace {

// The child views of a view of one class, back to front.
std::vector<ZuViewRef> ChildrenOf(const ZuViewRef& view, const ZuRuntimeRef& runtime)
{
    std::vector<ZuViewRef> out;
    ZuViewRef child;
    bool more = view->GetFirstChild(child);
    while (more && child.IsValid()) {
        if (child->IsKindOf(runtime))
            out.push_back(child);
        // A fresh handle for each step; the walk ends when GetNextSibling answers false or leaves
        // the handle empty.
        ZuViewRef next;
        more = child->GetNextSibling(next);
        child = next;
    }
    return out;
}

class DefPaneTest : public PaneTest {};

} // namespace

TEST_F(DefPaneTest, ThePlainPaneSaysItHasNoDefinitionAndItsButtonClosesTheWindow)
{
    CDefPaneRef pane = MakePane<CDefPane>(100);
    EXPECT_EQ(pane->RetKind(), 100);
    EXPECT_EQ(std::string(pane->RetUserName()->RetText()), "def");
    std::vector<ZuViewRef> tags = ChildrenOf(pane, ZuTextTagRef::RetRuntime());
    // An ASSERT, not an EXPECT, as the next line indexes the vector and must not run on an empty
    // one.
    ASSERT_EQ(tags.size(), 1u);
    ZuTextTagRef tag(tags[0]);
    // The literal is split because a hex escape takes every hex digit that follows: the "f" of
    // "finition" would otherwise be read as part of \xe9.
    EXPECT_EQ(Latin(tag->RetText()), "(aucune d\xe9"
                                     "finition)");
    EXPECT_EQ(tag->RetBox(), ZuRect(0, 0, 369, 195));
    EXPECT_TRUE(tag->RetTextStyle() == ZuTextStyle(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER));
    std::vector<ZuViewRef> buttons = ChildrenOf(pane, ZuButtonRef::RetRuntime());
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->RetBox(), ZuRect(306, 168, 365, 191));
    EXPECT_TRUE(pw->IsVisible());
    // The point lies inside the button's box, 306 to 365 across and 168 to 191 down.
    Click(330, 180);
    EXPECT_FALSE(pw->IsVisible());
    EXPECT_EQ(Reports(), "");
}

// Every pane is named "def", also in a program started again in one
// process (the library's services stop, and start again).
TEST_F(DefPaneTest, APaneOfAProgramStartedAgainIsNamedDef)
{
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            // The fixture is taken down and set up by hand within the test; the framework's own
            // final TearDown then pairs with this second SetUp.
            TearDown();
            SetUp();
        }
        const CDefPaneRef pane = MakePane<CDefPane>(100);
        const ZuAtomRef name = pane->RetUserName();
        ASSERT_TRUE(name.IsValid()) << run;
        EXPECT_EQ(std::string(name->RetText()), "def") << run;
    }
}

TEST_F(DefPaneTest, NotifyChangeReportsModifyThenTheAskedPropertyUpdate)
{
    CDefPaneRef pane = MakePane<CDefPane>(50);
    // The full flag counts only together with property: without it both rows expect a lone
    // "Modify". Each row's string stands alone, so Reports must hand over the log and empty it.
    const struct {
        bool property, full;
        const char* expected;
    } cases[] = {
        {false, false, "Modify "},
        {false, true, "Modify "},
        {true, false, "Modify Quick "},
        {true, true, "Modify Full "},
    };
    for (const auto& c : cases) {
        pane->NotifyChange(c.property, c.full);
        EXPECT_EQ(Reports(), c.expected) << c.property << c.full;
    }
    // The base itself lists nothing: the panes add their own kind.
    int* list = nullptr;
    // Starts at -1 so that a count of 0 proves GetCodes wrote it.
    int count = -1;
    pane->GetCodes(&list, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(DefPaneTest, TheCodeListKeepsEachKindOnceInOrderAndAtMostTen)
{
    CDefPaneRef pane = MakePane<CDefPane>(10);
    // In these three calls the answer is the number of codes listed before the call: 0, then 1,
    // then 2 for the repeated 10.
    EXPECT_EQ(pane->AddCode(10), 0);
    EXPECT_EQ(pane->AddCode(15), 1);
    EXPECT_EQ(pane->AddCode(10), 2); // listed: nothing changes
    // Two places are taken, so eight of these ten kinds fit: 100 lands at index 2 and 107 at index
    // 9.
    for (int k = 100; k < 110; ++k)
        pane->AddCode(k);
    int* list = nullptr;
    int count = 0;
    pane->GetCodes(&list, &count);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(list[0], 10);
    EXPECT_EQ(list[1], 15);
    EXPECT_EQ(list[2], 100);
    EXPECT_EQ(list[9], 107); // 108 and 109 found the list full
    pane->ClearCodes();
    pane->GetCodes(&list, &count);
    EXPECT_EQ(count, 0);
    // 109 was turned away by the full list; after the clearing it takes index 0.
    pane->AddCode(109);
    pane->GetCodes(&list, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0], 109);
}

TEST_F(DefPaneTest, RegisterCodesListsTheCompanionColourAndMakesItOneColour)
{
    const struct {
        // Kinds 10, 20 and 101 list a companion (15, 25, 105) in place of themselves; 25, 100 and
        // 50 list their own number.
        int kind, listed;
    } cases[] = {{10, 15}, {20, 25}, {101, 105}, {25, 25}, {100, 100}, {50, 50}};
    for (const auto& c : cases) {
        CColorDefRef colour = ZuNew<CColorDef>(Zuvi_app_zone);
        // Three colours to begin with, so that a count of 1 afterwards can only come from
        // RegisterCodes.
        colour->SetCount(3);
        // Filed under the listed kind, not the pane's: for a pane of kind 10 the colour is found
        // under 15.
        dialog->defs[c.listed] = CDefRef(ZuObjectRef(colour));
        CDefPaneRef pane = MakePane<CDefPane>(c.kind);
        pane->RegisterCodes();
        int* list = nullptr;
        int count = 0;
        pane->GetCodes(&list, &count);
        ASSERT_EQ(count, 1) << c.kind;
        EXPECT_EQ(list[0], c.listed) << c.kind;
        // Only a companion is cut to one colour. Kind 10 leaves 1, while kind 25, which lists
        // itself, keeps its 3.
        EXPECT_EQ(colour->GetCount(), c.kind != c.listed ? 1 : 3) << c.kind;
        pane->Delete();
    }
    // Without a dialog the companion kind is still listed.
    CDefPane::SetFallbackDefDlg(ZuObjectRef());
    CDefPaneRef pane = MakePane<CDefPane>(20);
    pane->RegisterCodes();
    int* list = nullptr;
    int count = 0;
    pane->GetCodes(&list, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 25);
}

TEST_F(DefPaneTest, UpdateDlgEnableFollowsTheValueOfThePanesOwnDefinition)
{
    // The log reads "kind:enabled" in the order asked. Under kind 100, value 120 also turns off
    // 102 and 103, which hang on 101; value 116 turns on only 105 and 101, since 102 and 103
    // depend on the value of 101's own definition.
    const struct {
        int kind, value;
        const char* expected;
    } cases[] = {
        {10, 41, "11:1 12:1 "},
        {10, 40, "11:0 12:0 "},
        {20, 64, "21:1 22:1 "},
        {20, 60, "21:0 22:0 "},
        {101, 64, "102:1 103:1 "},
        {101, 61, "102:0 103:0 "},
        {100, 116, "105:1 101:1 "},
        {100, 120, "105:0 101:0 102:0 103:0 "},
        {50, 58, ""},
        {25, 64, ""},
    };
    for (const auto& c : cases) {
        CPositionDefRef def = ZuNew<CPositionDef>(Zuvi_app_zone);
        def->SetValue(c.value);
        dialog->defs[c.kind] = CDefRef(ZuObjectRef(def));
        dialog->log.clear();
        CDefPaneRef pane = MakePane<CDefPane>(c.kind);
        pane->UpdateDlgEnable();
        EXPECT_EQ(dialog->log, c.expected) << c.kind << " " << c.value;
        pane->Delete();
    }
    // No definition for the kind: nothing is asked.
    dialog->defs.clear();
    dialog->log.clear();
    CDefPaneRef pane = MakePane<CDefPane>(100);
    pane->UpdateDlgEnable();
    EXPECT_EQ(dialog->log, "");
}

// The showing of the held values after a typing ends, cut short by a
// throw: the next end of a typing shows them again.
TEST_F(DefPaneTest, AShowingOfTheHeldValuesThatThrewIsMadeAgainAtTheNextEnd)
{
    TThrowingPaneRef pane = MakePane<TThrowingPane>(50);
    const ZuRect& box = pane->entry->RetBox();
    const double x = box.X1() + box.DX() / 2, y = box.Y1() + box.DY() / 2;
    // Armed only once the pane stands, so the throw falls in the showing that ends the first
    // typing.
    pane->armed = true;
    TypeInto(x, y, "7");
    // Return ends the typing, and the exception travels through the message handling out to the
    // test.
    EXPECT_THROW(Tap(VK_RETURN, 0x1C), ZuExcAccess);
    EXPECT_EQ(pane->shown, 1);
    TypeInto(x, y, "8");
    Tap(VK_RETURN, 0x1C);
    // A pane that still believed itself in the middle of the failed showing would skip this one
    // and leave the count at 1.
    EXPECT_EQ(pane->shown, 2);
    // The held 4 replaces the typed 8, which shows the second call ran through to SetValue.
    EXPECT_EQ(Latin(pane->entry->RetText()), "4.00");
}
