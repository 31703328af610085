// The control base as a user meets it: clicks, keys, shortcuts, the inbox
// and the relief, through a shown window on the headless screen.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "si/control.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/typeinfo.h"
#include "si/values.h"
#include "tests/support/controls.h"
#include "tests/support/storagetest.h"
#include "tests/support/views.h"

// A control that counts its style hooks and logs its clicks.
ZU_HANDLE(TStyleProbe, ZuControl)
class TStyleProbe : public ZuControl {
    ZU_CLASS(TStyleProbe, ZuControl)
public:
    TStyleProbe() {}
    // Keeps the mask the base class passes in, which names the bits that changed and not the new
    // style.
    void NotifyStyleChange(const ZuCtrlStyle& changed) override
    {
        ++hooks;
        last_changed = changed;
    }
    unsigned hooks = 0;
    ZuCtrlStyle last_changed;
};
ZU_CLASS_END(TStyleProbe)
ZU_IMPLEMENT_CLASS(TStyleProbe, "tests/control", ZU_CLASS_PLAIN)

// An observer that throws what the raster engine throws for a line too
// long, as a handler whose drawing fails does.
ZU_HANDLE(TFaultyObserver, ZuObject)
class TFaultyObserver : public ZuObject {
    ZU_CLASS(TFaultyObserver, ZuObject)
public:
    TFaultyObserver() {}
    // Counts before throwing, so a test can tell that the handler was reached even though the call
    // never returns normally.
    bool Fail(const ZuObjectRef&, unsigned)
    {
        ++calls;
        throw "dx < MAX_LINE_LENGTH";
    }
    int calls = 0;
};
ZU_CLASS_END(TFaultyObserver)
ZU_IMPLEMENT_CLASS(TFaultyObserver, "tests/control", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TFaultyObserver, Fail)

namespace {

// Builds a style from a list of bits; an empty list gives the style with no bit set.
ZuCtrlStyle Style(std::initializer_list<ZuCtrlStyleBit> bits)
{
    ZuCtrlStyle s;
    for (ZuCtrlStyleBit b : bits)
        s.SetBit(b);
    return s;
}

// Puts two controls side by side in the window, a from x = 10 to 59 and b from 70 to 119. A point
// such as (150, 80) is outside both, and (20, 20) is inside a.
class ControlClickTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        a = AddControl(10, 10, 59, 29);
        b = AddControl(70, 10, 119, 29);
        // The log writes each report as its name with the id in brackets. For a, presses and
        // releases are watched too, so a test sees their order relative to the click.
        reports->Watch(a, {"notify_clicked", "notify_still_clicked", "notify_left_button_pressed",
                           "notify_right_button_pressed", "notify_left_button_released",
                           "notify_right_button_released"});
        reports->Watch(b, {"notify_clicked"});
    }
    ZuControlRef AddControl(double x1, double y1, double x2, double y2)
    {
        ZuControlRef c = ZuNew<ZuControl>(Zuvi_app_zone);
        c->SetBox(ZuRect(x1, y1, x2, y2));
        c->SetParent(w);
        return c;
    }
    bool Clicked(const ZuControlRef& c) { return c->RetState().TestBit(ZU_VIEW_IS_CLICKED); }
    // The window's main responder, which is the control that receives the keys.
    ZuViewRef Focus()
    {
        ZuViewRef m;
        w->GetMainResponder(m);
        return m;
    }
    ZuControlRef a, b;
};

} // namespace

TEST(ControlEnums, NamesOrderAndRegistration)
{
    // 3 is the value of no style bit, so it has no name.
    EXPECT_STREQ(ZuCtrlStyleBitRetName(static_cast<ZuCtrlStyleBit>(3)), "?");
    EXPECT_STREQ(ZuCtrlStyleBitRetName(ZU_CTRL_IGNORE_HOT), "ZU_CTRL_IGNORE_HOT");
    // Stepping walks the bits in order: ZU_CTRL_IGNORE_HOT is the last one, and the next step
    // gives 21, which IsValid refuses.
    ZuCtrlStyleBit bit = ZU_CTRL_TOGGLE_BROADCAST;
    bit++;
    EXPECT_EQ(bit, ZU_CTRL_IGNORE_HOT);
    bit++;
    EXPECT_EQ(static_cast<unsigned>(bit), 21u);
    EXPECT_FALSE(IsValid(bit));
    ZuCtrlActionType action = ZU_CTRL_ACTION_HOT_OFF;
    EXPECT_STREQ(ZuCtrlActionTypeRetName(action), "ZU_CTRL_ACTION_HOT_OFF");
    EXPECT_FALSE(IsValid(static_cast<ZuCtrlActionType>(6)));
}

TEST_F(ControlClickTest, ANewControlHasItsDefaults)
{
    ZuControlRef c = ZuNew<ZuControl>(Zuvi_app_zone);
    EXPECT_TRUE(c->RetStyle().TestNone());
    // One bit only, the left button: the tests below click with it and get no click from the right
    // one.
    EXPECT_EQ(c->RetSensitiveButtons().RetBits(), 1u);
    EXPECT_EQ(static_cast<ZuLookColor>(c->RetReliefColor()), ZU_COLOR_LGRAY);
    EXPECT_EQ(c->RetInteractiveState(), ZU_CTRL_STATE_NORMAL);
    EXPECT_TRUE(c->RetState().TestBit(ZU_VIEW_OK_ACTIVE));
    EXPECT_FALSE(c->HasKeyAlt());
    // ZU_MOD_NONE set in the modifiers marks that there is no shortcut, and HasKeyAlt answers
    // false for it.
    EXPECT_TRUE(c->RetKeyAlt().modifiers.TestBit(ZU_MOD_NONE));
    // Published by name.
    ZuValueRef value;
    ASSERT_TRUE(c->QueryData(ZuAtomRef("sensitive_buttons"), value));
    EXPECT_EQ(value->RetCard64(), 1u);
    EXPECT_TRUE(
        c->DefineData(ZuAtomRef("style"), ZuValueRef(ZuBitset(Style({ZU_CTRL_DRAW_RELIEF})))));
    EXPECT_TRUE(c->RetStyle().TestBit(ZU_CTRL_DRAW_RELIEF));
    c->Delete();
}

// A control outside any window is still clicked by the program: no
// keyboard target to hold back or hand over, and the click is reported.
TEST_F(ControlClickTest, AControlWithoutAWindowStillClicks)
{
    ZuControlRef c = ZuNew<ZuControl>(Zuvi_app_zone);
    TReportLogRef log = TReportLog::Make();
    log->Watch(c, {"notify_clicked"});
    c->ActionOn();
    EXPECT_TRUE(c->RetState().TestBit(ZU_VIEW_IS_CLICKED));
    c->ActionOff();
    // The three calls together bring a single notify_clicked, and the control ends up released.
    c->Action(true);
    EXPECT_FALSE(c->RetState().TestBit(ZU_VIEW_IS_CLICKED));
    EXPECT_EQ(log->log, "notify_clicked(1) ");
    c->Delete();
    log->Delete();
}

TEST_F(ControlClickTest, ARightPressOnALeftOnlyControlReportsButDoesNotClick)
{
    // The pointer moves in without a button before it presses, as a user's would, so the control
    // is already entered when the press arrives.
    Mouse(20, 20, 0);
    Mouse(20, 20, MK_RBUTTON);
    // The press is reported for either button, but only a button among the sensitive ones sets the
    // clicked state.
    EXPECT_FALSE(Clicked(a));
    Mouse(20, 20, 0);
    EXPECT_EQ(reports->log, "notify_right_button_pressed(0) notify_right_button_released(0) ");
}

TEST_F(ControlClickTest, ALeftClickCompletesWithReportIdOne)
{
    Mouse(20, 20, 0);
    Mouse(20, 20, MK_LBUTTON);
    EXPECT_TRUE(Clicked(a));
    EXPECT_EQ(a->RetInteractiveState(), ZU_CTRL_STATE_NORMAL_CLICKED);
    Mouse(20, 20, 0);
    EXPECT_FALSE(Clicked(a));
    // The release is reported before the click it completes. Id 1 stands for the mouse here;
    // clicks from the keyboard carry 0.
    EXPECT_EQ(reports->log, "notify_left_button_pressed(0) notify_left_button_released(0) "
                            "notify_clicked(1) ");
    // The click made it the focus.
    EXPECT_EQ(Focus(), a);
}

// A release whose report or click an observer fails ends that event, not
// the click: the control is let go, and the keys reach the window's main
// responder again (held back while a control is clicked, they would be
// lost for good).
TEST_F(ControlClickTest, AClickWhoseObserverThrowsLetsTheControlGo)
{
    // The two reports sent at the release are tried in turn, since the fault can hit before the
    // click is reported or during it.
    for (const char* report : {"notify_left_button_released", "notify_clicked"}) {
        SCOPED_TRACE(report);
        TFaultyObserverRef faulty = ZuNew<TFaultyObserver>(Zuvi_app_zone);
        a->AttachObserver(ZuObjectRef(faulty), ZuAtomRef(report), ZuAtomRef("Fail"), 0);
        // A second log just for b, so the reports of a do not mix into the check of the keys.
        TReportLogRef keys = TReportLog::Make();
        keys->Watch(b, {"notify_clicked"});
        w->SetMainResponder(ZuResponderRef(b), false);
        Mouse(20, 20, 0);
        Mouse(20, 20, MK_LBUTTON);
        ASSERT_TRUE(Clicked(a));
        // The exception passes through the control and the event dispatch up to the test, so the
        // control has to be let go on the way out.
        EXPECT_ANY_THROW(Mouse(20, 20, 0));
        Pump(); // what the fault left in the queue
        EXPECT_EQ(faulty->calls, 1);
        EXPECT_FALSE(Clicked(a));
        // Return clicks the window's main responder: the keys reach it.
        w->SetMainResponder(ZuResponderRef(b), false);
        // The press has made a the focus, so b is made main responder again before the key is
        // sent.
        keys->Clear();
        Tap(VK_RETURN, 0x1C);
        EXPECT_EQ(keys->log, "notify_clicked(0) ");
        // Detached before the next round, which attaches a new observer to the same control a.
        a->DetachObserver(ZuObjectRef(faulty));
        keys->Delete();
        faulty->Delete();
    }
}

TEST_F(ControlClickTest, LeavingWithTheButtonHeldTakesTheClickBackUnlessExclusive)
{
    // Both styles run through the same pointer path; exclusive only changes what happens when the
    // pointer comes back.
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive);
        a->ChangeStyle(ZU_CTRL_CLICK_EXCLUSIVE, exclusive);
        reports->Clear();
        Mouse(20, 20, 0);
        Mouse(20, 20, MK_LBUTTON);
        EXPECT_TRUE(Clicked(a));
        // Leaving takes the click back in either mode, although the button is still held.
        Mouse(150, 80, MK_LBUTTON);
        EXPECT_FALSE(Clicked(a));
        // Back in with the button still down.
        Mouse(25, 20, MK_LBUTTON);
        // Without the exclusive style, coming back with the button still down resumes the click.
        // With it, the control stays released.
        EXPECT_EQ(Clicked(a), !exclusive);
        Mouse(150, 80, MK_LBUTTON);
        Mouse(150, 80, 0);
        EXPECT_FALSE(Clicked(a));
        // The button was let go outside, so no click is complete in either mode.
        EXPECT_EQ(reports->log.find("notify_clicked"), std::string::npos) << reports->log;
        // Released inside after coming back: a complete click, unless
        // exclusive.
        reports->Clear();
        Mouse(20, 20, 0);
        Mouse(20, 20, MK_LBUTTON);
        Mouse(150, 80, MK_LBUTTON);
        Mouse(20, 20, MK_LBUTTON);
        Mouse(20, 20, 0);
        // Only the last release counts here: out, in again and released inside gives a click,
        // unless the way out ended it for good.
        EXPECT_EQ(reports->log.find("notify_clicked(1)") != std::string::npos, !exclusive)
            << reports->log;
    }
}

TEST_F(ControlClickTest, ContinuousReportsComeOncePerRepeatTimeUntilTheRelease)
{
    a->ChangeStyle(ZU_CTRL_CLICK_CONT_REPORT, true);
    // The interval is read from the look manager, so the test holds whatever repeat time is set
    // there.
    const int repeat = int(ZuLookMan::Current()->RetAutoRepeatTime());
    Mouse(20, 20, 0);
    Mouse(20, 20, MK_LBUTTON);
    // Drops the press report, so the log holds nothing but the repeats.
    reports->Clear();
    // One unit short of the interval nothing has come; the next unit brings the first report.
    Advance(repeat - 1);
    EXPECT_EQ(reports->log, "");
    Advance(1);
    EXPECT_EQ(reports->log, "notify_still_clicked(1) ");
    Advance(repeat);
    Advance(repeat);
    EXPECT_EQ(reports->log,
              "notify_still_clicked(1) notify_still_clicked(1) notify_still_clicked(1) ");
    reports->Clear();
    Mouse(20, 20, 0);
    EXPECT_EQ(reports->log, "notify_left_button_released(0) notify_clicked(1) ");
    // The release ends the repeats: three more intervals add nothing to the log.
    Advance(repeat * 3);
    EXPECT_EQ(reports->log, "notify_left_button_released(0) notify_clicked(1) ");
}

TEST_F(ControlClickTest, ReturnAndSpaceClickTheFocusWithIdZeroAndLettersDoNot)
{
    // Makes a the focus without a mouse click, so the log starts empty.
    ASSERT_TRUE(w->SetMainResponder(a, false));
    Tap(VK_RETURN, 0x1C);
    Tap(VK_SPACE, 0x39);
    Tap('A', 0x1E);
    // Return and space each give one click, and the letter adds nothing. The id is 0, which tells
    // a click by key from one by mouse.
    EXPECT_EQ(reports->log, "notify_clicked(0) notify_clicked(0) ");
    EXPECT_EQ(Focus(), a);
    // ENTER (of the keypad) the same; the key is dispatched as the window
    // receives it.
    reports->Clear();
    // Both events are needed, because the control is held while the key is down and the click is
    // reported at the release.
    for (ZuEventType type : {ZU_EVENT_KEY_DOWN, ZU_EVENT_KEY_UP}) {
        TProbeEventRef e = TProbeEvent::Make(type);
        e->Key(ZU_KEY_ENTER, 0, 0);
        w->DispatchEvent(e);
        e->Delete();
    }
    EXPECT_EQ(reports->log, "notify_clicked(0) ");
    // Held down, the key clicks the control until it is released.
    reports->Clear();
    Key(VK_SPACE, 0x39, true);
    EXPECT_TRUE(Clicked(a));
    Key(VK_SPACE, 0x39, false);
    EXPECT_FALSE(Clicked(a));
    EXPECT_EQ(reports->log, "notify_clicked(0) ");
}

TEST_F(ControlClickTest, TabAndShiftTabMoveTheFocusControlTabDoesNot)
{
    // The ranks set the order in which Tab visits the controls: a with 0, then b with 1.
    a->SetActiveRank(0);
    b->SetActiveRank(1);
    ASSERT_TRUE(w->SetMainResponder(a, false));
    Tap(VK_TAB, 0x0F);
    EXPECT_EQ(Focus(), b);
    Key(VK_SHIFT, 0x2A, true);
    // Shift is held around the Tab, so the focus goes backwards from b to a.
    Tap(VK_TAB, 0x0F);
    Key(VK_SHIFT, 0x2A, false);
    EXPECT_EQ(Focus(), a);
    Key(VK_CONTROL, 0x1D, true);
    Tap(VK_TAB, 0x0F);
    Key(VK_CONTROL, 0x1D, false);
    // Tab with Control leaves the focus where it is, and the empty log below shows that no Tab
    // clicked a control.
    EXPECT_EQ(Focus(), a);
    EXPECT_EQ(reports->log, "");
}

TEST_F(ControlClickTest, AKeyAlternativeMatchesByTypeCodeValueAndPlainModifiers)
{
    // alt is the shortcut given to the control; the other fields describe the key pressed, and
    // fires tells whether the two must match.
    struct Case {
        ZuKey alt;
        ZuKeyType type;
        unsigned code, value;
        std::initializer_list<ZuKeyModifier> mods;
        bool fires;
    };
    // Fills a ZuKey from plain numbers; the casts narrow them to the field widths, 8 bits for the
    // code and 16 for the value.
    auto key = [](ZuKeyType t, unsigned code, unsigned value,
                  std::initializer_list<ZuKeyModifier> mods) {
        ZuKey k;
        k.type = t;
        k.code = static_cast<uint8_t>(code);
        k.value = static_cast<uint16_t>(value);
        for (ZuKeyModifier m : mods)
            k.modifiers.SetBit(m);
        return k;
    };
    // The pressed key may carry caps lock or a left or right shift without spoiling a match, but a
    // missing plain modifier does: Shift with function key 7 fires, function key 7 alone does not.
    // No modifiers and ZU_MOD_NONE count as the same.
    const Case cases[] = {
        // Code and value 0: any key of the type with the same modifiers.
        {key(ZU_KEY_FUNCTION, 0, 0, {ZU_MOD_SHIFT}), ZU_KEY_FUNCTION, 7, 0, {ZU_MOD_SHIFT}, true},
        {key(ZU_KEY_FUNCTION, 0, 0, {ZU_MOD_SHIFT}),
         ZU_KEY_FUNCTION,
         7,
         0,
         {ZU_MOD_SHIFT, ZU_MOD_RIGHT_SHIFT, ZU_MOD_CAPS_LOCK},
         true},
        {key(ZU_KEY_FUNCTION, 0, 0, {ZU_MOD_SHIFT, ZU_MOD_LEFT_SHIFT}),
         ZU_KEY_FUNCTION,
         2,
         0,
         {ZU_MOD_SHIFT, ZU_MOD_RIGHT_SHIFT},
         true},
        {key(ZU_KEY_FUNCTION, 0, 0, {ZU_MOD_SHIFT}), ZU_KEY_FUNCTION, 7, 0, {}, false},
        {key(ZU_KEY_FUNCTION, 0, 0, {ZU_MOD_SHIFT}), ZU_KEY_ALPHANUM, 7, 0, {ZU_MOD_SHIFT}, false},
        // A code matches the code, else a value the value.
        {key(ZU_KEY_ALPHANUM, 'S', 0, {ZU_MOD_CONTROL}),
         ZU_KEY_ALPHANUM,
         'S',
         's',
         {ZU_MOD_CONTROL, ZU_MOD_CAPS_LOCK},
         true},
        {key(ZU_KEY_ALPHANUM, 'S', 0, {ZU_MOD_CONTROL}),
         ZU_KEY_ALPHANUM,
         'T',
         's',
         {ZU_MOD_CONTROL},
         false},
        {key(ZU_KEY_ALPHANUM, 0, '+', {}), ZU_KEY_ALPHANUM, 0, '+', {ZU_MOD_NONE}, true},
        {key(ZU_KEY_ALPHANUM, 0, '+', {}), ZU_KEY_ALPHANUM, 0, '-', {}, false},
    };
    for (const Case& c : cases) {
        // The trace gives the index of the case in the table, since the cases have no names.
        SCOPED_TRACE(&c - cases);
        a->SetKeyAlt(c.alt);
        // SetKeyAlt drops the side of the modifier. That is why the shortcut given with the left
        // shift also fires for the right one.
        EXPECT_FALSE(a->RetKeyAlt().modifiers.TestBit(ZU_MOD_LEFT_SHIFT));
        reports->Clear();
        TProbeEventRef e = TProbeEvent::Make(ZU_EVENT_KEY_DOWN);
        e->Key(c.type, c.code, c.value);
        for (ZuKeyModifier m : c.mods)
            e->Modifier(m);
        // Only the key-down event is sent, and the click is reported already: a shortcut does not
        // wait for the release.
        w->DispatchEvent(e);
        e->Delete();
        EXPECT_EQ(reports->log, c.fires ? "notify_clicked(0) " : "");
    }
    // A disabled control takes no key.
    a->SetDisable();
    // The event handle is empty, so a disabled control has to answer before it looks at the event.
    EXPECT_FALSE(a->HandleKeyAlt(ZuEventRef()));
}

TEST_F(ControlClickTest, TheShortcutFiresThroughTheWindowAndMovesWithTheControl)
{
    ZuKey alt;
    alt.type = ZU_KEY_ALPHANUM;
    alt.code = 'K';
    alt.modifiers.SetBit(ZU_MOD_CONTROL);
    a->SetKeyAlt(alt);
    // Here the keys go in as keyboard input, with Control held around the letter, and not as
    // ready-made events.
    Key(VK_CONTROL, 0x1D, true);
    Tap('K', 0x25);
    Key(VK_CONTROL, 0x1D, false);
    EXPECT_EQ(reports->log, "notify_clicked(0) ");

    // Moved into another window, the control answers there only.
    ZuWindowRef other = NewShownWindow(400, 100, 100, 60);
    // Changing the parent takes the shortcut out of the old window and registers it with the new
    // one.
    a->SetParent(other);
    EXPECT_EQ(a->RetWindow(), other);
    EXPECT_TRUE(a->HasKeyAlt());
    reports->Clear();
    // Sends the shortcut straight to the window it is given, so each window can be asked in turn
    // whichever one has the keyboard. The shortcut has a code, so the value 11 plays no part in
    // the match.
    auto control_k = [](const ZuWindowRef& to) {
        TProbeEventRef e = TProbeEvent::Make(ZU_EVENT_KEY_DOWN);
        e->Key(ZU_KEY_ALPHANUM, 'K', 11).Modifier(ZU_MOD_CONTROL);
        to->DispatchEvent(e);
        e->Delete();
    };
    control_k(w);
    // A registration left behind in the old window would still click the control from there.
    EXPECT_EQ(reports->log, "");
    control_k(other);
    EXPECT_EQ(reports->log, "notify_clicked(0) ");
    // Cleared, it is gone from that window too.
    a->ClearKeyAlt();
    EXPECT_FALSE(a->HasKeyAlt());
    reports->Clear();
    control_k(other);
    EXPECT_EQ(reports->log, "");
}

TEST_F(ControlClickTest, StyleChangesCallTheHookOnlyForBitsThatChange)
{
    TStyleProbeRef p = ZuNew<TStyleProbe>(Zuvi_app_zone);
    p->ChangeStyle(ZU_CTRL_DRAW_RELIEF, false);
    // Clearing a bit that is not set changes nothing, so the hook is not called.
    EXPECT_EQ(p->hooks, 0u);
    p->ChangeStyle(ZU_CTRL_DRAW_RELIEF, true);
    p->ChangeStyle(ZU_CTRL_DRAW_RELIEF, true);
    EXPECT_EQ(p->hooks, 1u);
    p->ChangeStyle(Style({ZU_CTRL_DRAW_RELIEF, ZU_CTRL_DRAW_SUNKEN}), true);
    EXPECT_EQ(p->hooks, 2u);
    // The relief bit was set already, so the mask holds only the sunken bit although both were
    // asked for.
    EXPECT_EQ(p->last_changed, Style({ZU_CTRL_DRAW_SUNKEN}));
    p->SetStyle(Style({ZU_CTRL_DRAW_RELIEF, ZU_CTRL_DRAW_SUNKEN}));
    p->ChangeStyle(Style({ZU_CTRL_HILITE_WHEN_ON}), false);
    // Neither setting the same style again nor clearing an absent bit reaches the hook.
    EXPECT_EQ(p->hooks, 2u);
    p->SetStyle(Style({ZU_CTRL_DRAW_RELIEF}));
    EXPECT_EQ(p->hooks, 3u);
    // SetStyle replaces the whole style, and the mask names the bit it removed.
    EXPECT_EQ(p->last_changed, Style({ZU_CTRL_DRAW_SUNKEN}));
    p->Delete();
}

TEST_F(ControlClickTest, TheInboxFollowsTheBoxAndKeepsItsMargins)
{
    ZuControlRef c = ZuNew<ZuControl>(Zuvi_app_zone);
    ZuRect r;
    c->GetInbox(r);
    // A control without a box has an empty inbox.
    EXPECT_TRUE(r.IsEmpty());
    c->SetBox(ZuRect(10, 20, 109, 49));
    c->GetInbox(r);
    EXPECT_FALSE(r.IsEmpty());
    // The inbox is measured from the control's own corner, so it starts at 0, 0 although the box
    // starts at 10, 20. Until one is set, it covers the whole box.
    EXPECT_EQ(r.X1(), 0);
    EXPECT_EQ(r.Y1(), 0);
    EXPECT_EQ(r.DX(), 100);
    EXPECT_EQ(r.DY(), 30);
    // Margins of 3, 2, 5 and 4 around the inbox stay through resizes and
    // moves.
    c->SetInbox(ZuRect(3, 2, 94, 25));
    c->SetBox(ZuRect(50, 60, 199, 99));
    c->GetInbox(r);
    EXPECT_EQ(r.X1(), 3);
    EXPECT_EQ(r.Y1(), 2);
    // The new box is 150 by 40, so its last column is 149 and its last row 39; less the margins of
    // 5 and 4 this gives 144 and 35.
    EXPECT_EQ(r.X2(), 150 - 1 - 5);
    EXPECT_EQ(r.Y2(), 40 - 1 - 4);
    // Width 0: empty.
    c->SetSize(0, 40);
    c->GetInbox(r);
    EXPECT_TRUE(r.IsEmpty());
    c->Delete();
}

TEST_F(ControlClickTest, StoredControlsComeBackWithTheirFields)
{
    ZuKey alt;
    alt.type = ZU_KEY_FUNCTION;
    alt.code = 4;
    alt.modifiers.SetBit(ZU_MOD_SHIFT);
    a->SetKeyAlt(alt);
    a->SetToolTip(ZuStringRef("Aide"));
    // Every field set here has a value other than that of a new control, so a field skipped in
    // storage would show up below.
    a->SetStyle(Style({ZU_CTRL_DRAW_RELIEF, ZU_CTRL_CLICK_EXCLUSIVE}));
    a->SetDesiredMinSize(30, 12);
    a->SetInbox(ZuRect(1, 1, 47, 17));
    a->SetBackAdornerName(ZuAtomRef("Zuvi_Box"));
    ZuObjectRef back = StoreAndRestore(a);
    ASSERT_TRUE(back.IsValid() && back->IsKindOf(ZuControlRef::RetRuntime()));
    ZuControlRef c(back);
    EXPECT_EQ(c->RetKeyAlt().type, ZU_KEY_FUNCTION);
    EXPECT_EQ(c->RetKeyAlt().code, 4);
    EXPECT_TRUE(c->RetKeyAlt().modifiers.TestBit(ZU_MOD_SHIFT));
    EXPECT_EQ(c->RetToolTip()->CompareWith("Aide", true), 0);
    EXPECT_EQ(c->RetStyle(), a->RetStyle());
    EXPECT_EQ(c->RetBackAdornerName(), ZuAtomRef("Zuvi_Box"));
    double dx = 0, dy = 0;
    c->GetDesiredMinSize(dx, dy);
    EXPECT_EQ(dx, 30);
    EXPECT_EQ(dy, 12);
    ZuRect r;
    c->GetInbox(r);
    // The box of a did not change, so the inbox comes back with the right edge it was given, 47.
    EXPECT_EQ(r.X2(), 47);
    // The copy of a control is registered with no window until it has one.
    ZuControlRef copy = ZuControlRef(a->Clone());
    EXPECT_TRUE(copy->HasKeyAlt());
    EXPECT_EQ(copy->RetToolTip()->CompareWith("Aide", true), 0);
    // The clone's tip has the same text but is an object of its own, so changing one leaves the
    // other alone.
    EXPECT_NE(copy->RetToolTip(), a->RetToolTip());
    c->Delete();
    copy->Delete();
}

namespace {
// Adds the three colour bytes, from 0 for black to 765 for white; enough to tell a light edge from
// a dark one.
unsigned Brightness(unsigned rgb)
{
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
}
} // namespace

TEST_F(ControlClickTest, TheReliefIsRaisedUnlessExactlyOneOfSunkenAndInvertIsSet)
{
    // The two bits cancel out: raised is true exactly when sunken and invert are equal.
    struct Case {
        bool sunken, invert, raised;
    } const cases[] = {
        {false, false, true},
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ZuCtrlStyle style = Style({ZU_CTRL_DRAW_RELIEF});
        if (c.sunken)
            style.SetBit(ZU_CTRL_DRAW_SUNKEN);
        if (c.invert)
            style.SetBit(ZU_CTRL_DRAW_INVERT);
        a->SetStyle(style);
        // Draws the control again with the new style before the window's pixels are read.
        a->Display(false);
        // The outer line: light at the top left and dark at the bottom
        // right when raised, the other way round when low or sunken.
        unsigned top_left = Brightness(WindowPixel(10, 10));
        // The opposite corner of the box of a; comparing the two corners avoids tying the test to
        // exact relief colours.
        unsigned bottom_right = Brightness(WindowPixel(59, 29));
        EXPECT_EQ(top_left > bottom_right, c.raised) << top_left << " " << bottom_right;
    }
}

// A stand-in tip window: logs what the control asks of it.
ZU_HANDLE(TTipProbe, ZuObject)
class TTipProbe : public ZuObject {
    ZU_CLASS(TTipProbe, ZuObject)
public:
    TTipProbe() {}
    // Logs before handing on to the base, so the log shows whether and when the tip was deleted.
    void Delete() override
    {
        log += "Delete ";
        ZuObject::Delete();
    }
    // Static because the control makes the tip from a class name, and because the log has to be
    // readable after the tip is gone.
    static std::string log;
};
ZU_CLASS_END(TTipProbe)
ZU_IMPLEMENT_CLASS(TTipProbe, "tests/control", ZU_CLASS_PLAIN)
std::string TTipProbe::log;

TEST_F(ControlClickTest, EnteringWithoutAButtonMakesItHotAndOpensTheTipBelowThePointer)
{
    // The tip class and its calls belong to the control class and so to every control. They are
    // saved here and put back at the end, or later tests would open this probe.
    const Zuvi_ToolTipCalls saved_calls = ZuControl::tool_tip_calls;
    const char* saved_class = ZuControl::tool_tip_class;
    ZuControl::tool_tip_class = "TTipProbe";
    // Logs the class of the tip, its caption, the position and the two flags, so a single string
    // covers all that the control passes on.
    ZuControl::tool_tip_calls.set_title = [](const ZuObjectRef& tip, const ZuStringRef& caption,
                                             double x, double y, bool delayed, bool tracking) {
        char text[64], buffer[200];
        caption->GetStringCopy(text, sizeof text);
        std::snprintf(buffer, sizeof buffer, "SetTitle(%s,%s,%g,%g,%d,%d) ",
                      tip->RetRuntime()->RetClassName(), text, x, y, delayed, tracking);
        TTipProbe::log += buffer;
        return true;
    };
    // Dismissing also deletes the tip, which is why the log shows "Dismiss Delete " as a pair.
    ZuControl::tool_tip_calls.dismiss = [](const ZuObjectRef& tip) {
        TTipProbe::log += "Dismiss ";
        tip->Delete();
    };
    TTipProbe::log.clear();
    a->SetToolTip(ZuStringRef("Ouvrir"));
    Mouse(20, 15, 0);
    EXPECT_TRUE(a->RetState().TestBit(ZU_VIEW_IS_HOT));
    EXPECT_EQ(a->RetInteractiveState(), ZU_CTRL_STATE_NORMAL_HOT);
    // The pointer is at 20, 15 in the window, but the tip is placed at 120, 135: 100 further right
    // and 120 further down.
    EXPECT_EQ(TTipProbe::log, "SetTitle(TTipProbe,Ouvrir,120,135,1,1) ");
    EXPECT_TRUE(a->RetToolTipWindow().IsValid());
    Mouse(150, 80, 0);
    EXPECT_FALSE(a->RetState().TestBit(ZU_VIEW_IS_HOT));
    // The control forgets its tip when the pointer leaves, so the next entry has to open a new
    // one.
    EXPECT_TRUE(a->RetToolTipWindow().IsInvalid());
    EXPECT_EQ(TTipProbe::log, "SetTitle(TTipProbe,Ouvrir,120,135,1,1) Dismiss Delete ");
    // Entering with a button held makes it no hot; an empty caption opens
    // no tip.
    TTipProbe::log.clear();
    // The button goes down outside the controls first, so the pointer enters a with it already
    // held.
    Mouse(150, 80, MK_LBUTTON);
    Mouse(20, 15, MK_LBUTTON);
    EXPECT_FALSE(a->RetState().TestBit(ZU_VIEW_IS_HOT));
    // The button is released outside, so the next entry is an ordinary one.
    Mouse(150, 80, 0);
    a->SetToolTip(ZuStringRef(""));
    Mouse(20, 15, 0);
    // An empty caption suppresses the tip but not the hot state.
    EXPECT_TRUE(a->RetState().TestBit(ZU_VIEW_IS_HOT));
    EXPECT_EQ(TTipProbe::log, "");
    ZuControl::tool_tip_calls = saved_calls;
    ZuControl::tool_tip_class = saved_class;
}

TEST_F(ControlClickTest, AStoredShortcutOfAnUnknownKeyTypeIsNoShortcut)
{
    ZuKey alt;
    // No key type has the value 77, so the stored record holds a type that reading cannot accept.
    alt.type = static_cast<ZuKeyType>(77);
    alt.code = 'Q';
    a->SetKeyAlt(alt);
    ZuControlRef back(StoreAndRestore(a));
    ASSERT_TRUE(back.IsValid());
    EXPECT_FALSE(back->HasKeyAlt());
    // The whole shortcut falls back to its state in a new control, with ZU_MOD_NONE set, instead
    // of keeping the code 'Q' under a false type.
    EXPECT_TRUE(back->RetKeyAlt().modifiers.TestBit(ZU_MOD_NONE));
    back->Delete();
}

TEST_F(ControlClickTest, AControlStoredUnderThePointerIsEnteredAgainOnlyByThePointer)
{
    // Not watched: observers are stored with their source.
    ZuControlRef c = AddControl(10, 40, 59, 59);
    Mouse(20, 50, 0);
    // Without the entered state in the stored control, the check on the copy would prove nothing.
    ASSERT_TRUE(c->RetState().TestBit(ZU_VIEW_IS_ENTERED));
    ZuControlRef back(StoreAndRestore(c));
    ASSERT_TRUE(back.IsValid());
    // The entered bit is dropped on reading. Were it kept, the copy would count as entered while
    // the pointer had not reached it yet.
    EXPECT_FALSE(back->RetState().TestBit(ZU_VIEW_IS_ENTERED));
    // Put where the pointer goes next, it is entered and clicked as any.
    c->SetParent(ZuViewNull);
    c->Delete();
    // The pointer goes over to a first, so the later move to (20, 50) is a real entry into the
    // copy, which has taken the place of the original.
    Mouse(20, 20, 0);
    back->SetParent(w);
    reports->Watch(back, {"notify_clicked"});
    Mouse(20, 50, 0);
    EXPECT_TRUE(back->RetState().TestBit(ZU_VIEW_IS_ENTERED));
    Mouse(20, 50, MK_LBUTTON);
    Mouse(20, 50, 0);
    Mouse(20, 20, 0);
    // The pointer also passed over a, which is watched, but without a press there, so the single
    // click is that of the copy.
    EXPECT_EQ(reports->log, "notify_clicked(1) ");
}
