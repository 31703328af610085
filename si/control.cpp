/*
 * Turns pointer, keyboard and timer events into clicks, a hot state with its tool tip, and
 * automatic scrolling, and draws, stores and publishes the control that shows them. A completed
 * click by button, activation key or shortcut runs ActionOn, ActionOff and then Action, which
 * reports it; leaving with the button held stops after ActionOff. The view's state bits are
 * condensed into i_state, which the adorners draw from, so it has to be recomputed after those
 * bits change. Ticks and the shortcut are entered with the application and the window, and are
 * withdrawn there before the control is deleted.
 */
#include "si/control.h"

#include "si/adorner.h"
#include "si/app.h"
#include "si/bitsetinfo.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/grail.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/types.h"
#include "si/typeinfo.h"
#include "si/values.h"
#include "si/window.h"

#include <exception>

ZU_IMPLEMENT_CLASS(ZuControl, "si/control", ZU_CLASS_PLAIN)
ZU_ENUM_REGISTER(ZuCtrlActionType)
ZU_ENUM_REGISTER(ZuCtrlStyleBit)
ZU_BITSET_REGISTER(ZuCtrlStyle)

ZuCtrlStyle Zuvi_ValueToZuCtrlStyle(const ZuValueRef& value)
{
    ZuCtrlStyle set;
    set.SetBits(Zuvi_ValueToCard64(value));
    return set;
}

// Tool tips are reached only through this table of functions and a class name, so nothing here
// depends on the tool tip's own type. Each entry is tested for null before it is called.
Zuvi_ToolTipCalls ZuControl::tool_tip_calls;
const char* ZuControl::tool_tip_class = "ZuToolTip";
const char* ZuControl::text_tag_class = "ZuTextTag";

// The exports below receive the addresses of these four atoms. The button notifications pass
// nullptr instead and are reported by their literal names in ButtonPress and ButtonRelease.
ZuAtomRef ZuControl::notify_clicked;
ZuAtomRef ZuControl::notify_still_clicked;
ZuAtomRef ZuControl::notify_entered;
ZuAtomRef ZuControl::notify_left;

ZU_EXPORT_NOTIFY(ZuControl, clicked, "notify_clicked", &ZuControl::notify_clicked)
ZU_EXPORT_NOTIFY(ZuControl, still_clicked, "notify_still_clicked", &ZuControl::notify_still_clicked)
ZU_EXPORT_NOTIFY(ZuControl, left_pressed, "notify_left_button_pressed", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, right_pressed, "notify_right_button_pressed", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, middle_pressed, "notify_middle_button_pressed", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, extra_pressed, "notify_extra_button_pressed", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, left_released, "notify_left_button_released", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, right_released, "notify_right_button_released", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, middle_released, "notify_middle_button_released", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, extra_released, "notify_extra_button_released", nullptr)
ZU_EXPORT_NOTIFY(ZuControl, entered, "notify_entered", &ZuControl::notify_entered)
ZU_EXPORT_NOTIFY(ZuControl, left, "notify_left", &ZuControl::notify_left)
ZU_EXPORT_OBSERVER(ZuControl, HandleKeyAlt)

namespace {

// Tick ids of a control.
const unsigned kTickContReport = 1;
// Ticks are entered and removed by id, so the two ids must differ from each other; Tick hands an
// id it does not know to ZuView.
const unsigned kTickAutoScroll = 5;

// The cast is unchecked: the accessors below may only be published for objects that are a
// ZuControl.
ZuControl* AsControl(ZuObject* o)
{
    return static_cast<ZuControl*>(o);
}

void GetStyle(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(static_cast<const ZuBitset&>(AsControl(o)->RetStyle()));
}
// An invalid value is refused. A valid one goes through the method, not straight into the field,
// so that NotifyStyleChange runs for the bits that differ.
bool SetStyle(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsControl(o)->SetStyle(Zuvi_ValueToZuCtrlStyle(value));
}
void GetSensitiveButtons(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(static_cast<const ZuBitset&>(AsControl(o)->RetSensitiveButtons()));
}
bool SetSensitiveButtons(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsControl(o)->SetSensitiveButtons(Zuvi_ValueToZuEventButtons(value));
}
void GetReliefColor(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsControl(o)->RetReliefColor());
}
bool SetReliefColor(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsControl(o)->SetReliefColor(ZuColorPixel(value));
}
void GetToolTip(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsControl(o)->RetToolTip()));
}
// Here an invalid value is not refused, unlike for the style or the relief colour: it takes the
// caption away.
bool SetToolTip(const ZuValueRef& value, ZuObject* o)
{
    return AsControl(o)->SetToolTip(value.IsValid() ? ZuStringRef(value) : ZuStringRef());
}
void GetBackAdornerName(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsControl(o)->RetBackAdornerName()));
}
bool SetBackAdornerName(const ZuValueRef& value, ZuObject* o)
{
    return AsControl(o)->SetBackAdornerName(Zuvi_ValueToZuAtom(value));
}
void GetForeAdornerName(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsControl(o)->RetForeAdornerName()));
}
bool SetForeAdornerName(const ZuValueRef& value, ZuObject* o)
{
    return AsControl(o)->SetForeAdornerName(Zuvi_ValueToZuAtom(value));
}

// The bit numbers agree with the order of the name tables in ButtonPress and ButtonRelease: 0
// left, 1 right, 2 middle, 3 to 6 the extra buttons.
const Zuvi_BitsetDataDef kMouseButtons[] = {
    {0, "left button", ZU_BITSET_DATA_BIT},     {1, "right button", ZU_BITSET_DATA_BIT},
    {2, "middle button", ZU_BITSET_DATA_BIT},   {3, "extra button #1", ZU_BITSET_DATA_BIT},
    {4, "extra button #2", ZU_BITSET_DATA_BIT}, {5, "extra button #3", ZU_BITSET_DATA_BIT},
    {6, "extra button #4", ZU_BITSET_DATA_BIT},
};

// The descriptions are static, so they stay in place after the function returns.
void DeclareControlData(ZuRuntime* runtime)
{
    static Zuvi_PubDataDef items[] = {
        {&ZuControlRef::RetRuntime(), "style", "Style", &ZuCtrlStyle_type, true, true, &GetStyle,
         &SetStyle},
        {&ZuControlRef::RetRuntime(), "relief_color", "Color for 3D border", &ZuColorPixel_type,
         true, true, &GetReliefColor, &SetReliefColor},
        {&ZuControlRef::RetRuntime(), "tool_tip", "Tool tip caption", &ZuString_type, true, true,
         &GetToolTip, &SetToolTip},
        {&ZuControlRef::RetRuntime(), "back_adorner_name", "Background adorner name", &ZuAtom_type,
         true, true, &GetBackAdornerName, &SetBackAdornerName},
        {&ZuControlRef::RetRuntime(), "fore_adorner_name", "Foreground adorner name", &ZuAtom_type,
         true, true, &GetForeAdornerName, &SetForeAdornerName},
    };
    static Zuvi_PubDataDef buttons = {&ZuControlRef::RetRuntime(),
                                      "sensitive_buttons",
                                      "Sensitive buttons",
                                      &ZuEventButtons_type,
                                      true,
                                      true,
                                      &GetSensitiveButtons,
                                      &SetSensitiveButtons};
    // The publishing order is style, sensitive_buttons, then the remaining items from index 1. The
    // buttons have a description of their own because they are also published with the names of
    // their bits.
    runtime->PublishData(items[0]);
    runtime->PublishData(buttons);
    // The size is passed in bytes, not as a count of entries.
    runtime->PublishDataEx(buttons, kMouseButtons, sizeof kMouseButtons);
    for (unsigned i = 1; i < sizeof items / sizeof items[0]; ++i)
        runtime->PublishData(items[i]);
}

Zuvi_PubDataExport control_data(&DeclareControlData, ZuControlRef::RetRuntime());

// The text lists the fields in the order StoreInstance writes them, with the inner brackets for
// the nested shortcut part. A change of the stored fields has to be made here, in StoreInstance
// and in RestoreInstance alike.
ZuStorageSync& ControlRecord()
{
    static ZuStorageSync record("<ZuControl <key_alt type value code modifiers> tool_tip_caption "
                                "min_dx min_dy inbox style relief_color i_state back_adorner_name "
                                "back_adorner_frame fore_adorner_name fore_adorner_frame>");
    return record;
}

// Steps through the edge bits from ZU_FRAME_TOP until IsValid rejects the next one, so no edge is
// named singly.
ZuFrameEdges AllEdges()
{
    ZuFrameEdges edges;
    for (ZuFrameEdgeBit bit = ZU_FRAME_TOP; IsValid(bit); bit++)
        edges.SetBit(bit);
    return edges;
}

// "No modifier" is a set holding ZU_MOD_NONE, not an empty set. Comparisons therefore drop that
// bit first, through StripModifiers with keep_none false.
ZuKeyModifiers NoModifier()
{
    ZuKeyModifiers m;
    m.SetBit(ZU_MOD_NONE);
    return m;
}

// Whether a held button (of the event's set) is among the sensitive ones.
bool HoldsSensitive(const ZuEventButtons& held, const ZuEventButtons& sensitive)
{
    ZuEventButtons both = held;
    both *= sensitive;
    // ZU_EV_BUTTON_NONE is a member of the set like the buttons; if both sets held it, the
    // intersection would pass for a held button.
    both.ClearBit(ZU_EV_BUTTON_NONE);
    return !both.TestNone();
}

bool NoButtonHeld(const ZuEventButtons& held)
{
    ZuEventButtons rest = held;
    rest.ClearBit(ZU_EV_BUTTON_NONE);
    return rest.TestNone();
}

// Return, Enter, or the alphanumeric key whose value is 32, work the control like a button.
bool IsActivationKey(const ZuKey& key)
{
    return key.type == ZU_KEY_RETURN || key.type == ZU_KEY_ENTER ||
           (key.type == ZU_KEY_ALPHANUM && key.value == 32);
}

// May be an invalid handle, so each user tests it and goes without relief, frame or timer when
// there is no look.
const ZuLookManRef& Look()
{
    return ZuLookMan::Current();
}

} // namespace

ZuControl::ZuControl()
{
    // A new control clicks on the left button only, and other buttons are merely reported until
    // SetSensitiveButtons adds them.
    sensitive_buttons.SetBit(ZU_EV_BUTTON_LEFT);
    relief_color = ZuColorPixel(ZU_COLOR_LGRAY);
    back_adorner_frame = AllEdges();
    fore_adorner_frame = AllEdges();
    key_alt.modifiers = NoModifier();
    // Without this bit Action would never make the control the window's main responder.
    state.SetBit(ZU_VIEW_OK_ACTIVE);
}

ZuControl::~ZuControl()
{
    DisableTick();
    tool_tip_window = ZuObjectNull;
    tool_tip_caption = ZuStringRef();
    back_adorner_name = ZuAtomRef();
    fore_adorner_name = ZuAtomRef();
}

void ZuControl::Delete()
{
    // The tip, the ticks and the shortcut go before the base class deletes the view, since
    // ClearKeyAlt needs the window that was told of the shortcut.
    CloseToolTip(true);
    DisableTick();
    StopAutoScroll();
    if (key_alt_registered)
        ClearKeyAlt();
    ZuView::Delete();
}

ZuObjectRef ZuControl::Copy(const ZuObjectRef& source)
{
    if (source.IsValid() && source->IsKindOf(ZuControlRef::RetRuntime())) {
        ZuControl* other = static_cast<ZuControl*>(source.Resolve());
        style = other->style;
        sensitive_buttons = other->sensitive_buttons;
        relief_color = other->relief_color;
        SetKeyAlt(other->key_alt);
        SetToolTip(other->tool_tip_caption);
        min_dx = other->min_dx;
        min_dy = other->min_dy;
        // The box comes before the inbox: GetInbox and SetInbox work relative to the top-left
        // corner of the box, so SetInbox has to find the new corner in place.
        SetBox(other->RetBox());
        ZuRect r;
        other->GetInbox(r);
        SetInbox(r);
    }
    return ZuView::Copy(source);
}

// ---- Storage ----

void ZuControl::StoreInstance(const ZuStorageRef& s)
{
    ZuView::StoreInstance(s);
    s << ControlRecord() << ZuStorageSync::begin;
    s << ZuStorageSync::begin;
    s->StoreCard(static_cast<unsigned>(key_alt.type));
    s->StoreCard(key_alt.value);
    s->StoreCard(key_alt.code);
    s << static_cast<const ZuBitset&>(key_alt.modifiers);
    s << ZuStorageSync::end;
    s->StoreObject(tool_tip_caption);
    s->StoreReal(min_dx);
    s->StoreReal(min_dy);
    s << inbox << static_cast<const ZuBitset&>(style) << relief_color;
    s->StoreCard(static_cast<unsigned>(i_state));
    s->StoreAtom(back_adorner_name);
    s << static_cast<const ZuBitset&>(back_adorner_frame);
    s->StoreAtom(fore_adorner_name);
    s << static_cast<const ZuBitset&>(fore_adorner_frame);
    s << ZuStorageSync::end;
}

void ZuControl::RestoreInstance(const ZuStorageRef& s)
{
    // The old shortcut is withdrawn from the window before the stored one overwrites key_alt.
    // Without a window there is nobody to tell, and only the flag is reset.
    if (key_alt_registered && window.IsValid())
        ClearKeyAlt();
    key_alt_registered = false;
    ZuView::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    s >> ZuStorageSync::begin;
    ZuKey key;
    key.type = static_cast<ZuKeyType>(s->RestoreCard(ZU_KEY_NONE));
    key.value = static_cast<uint16_t>(s->RestoreCard(0));
    key.code = static_cast<uint8_t>(s->RestoreCard(0));
    s >> static_cast<ZuBitset&>(key.modifiers);
    s >> ZuStorageSync::end;
    // Outside data: a key type the library does not know is no shortcut.
    if (!IsValid(key.type)) {
        key = ZuKey();
        key.modifiers = NoModifier();
    }
    // The key is only remembered here, not entered with a window; SetWindow does that when the
    // control moves into one.
    key_alt = key;
    ZuObjectRef caption;
    s->RestoreObject(caption, ZuStringRef::RetRuntime());
    // The restored object is checked again for its class, and anything but a string leaves the
    // control without a caption.
    tool_tip_caption = caption.IsValid() && caption->IsKindOf(ZuStringRef::RetRuntime())
                           ? ZuStringRef(caption)
                           : ZuStringRef();
    min_dx = s->RestoreReal(min_dx);
    min_dy = s->RestoreReal(min_dy);
    s >> inbox >> static_cast<ZuBitset&>(style) >> relief_color;
    unsigned st = static_cast<unsigned>(s->RestoreCard(ZU_CTRL_STATE_NORMAL));
    // A number that is no known state falls back to normal, so that drawing never hands an adorner
    // an invalid one.
    i_state =
        IsValid(static_cast<ZuCtrlState>(st)) ? static_cast<ZuCtrlState>(st) : ZU_CTRL_STATE_NORMAL;
    s->RestoreAtom(back_adorner_name);
    s >> static_cast<ZuBitset&>(back_adorner_frame);
    s->RestoreAtom(fore_adorner_name);
    s >> static_cast<ZuBitset&>(fore_adorner_frame);
    s >> ZuStorageSync::end;
}

// ---- Style and accessors ----

void ZuControl::NotifyStyleChange(const ZuCtrlStyle&) {}

bool ZuControl::SetStyle(const ZuCtrlStyle& new_style)
{
    // The exclusive or leaves just the bits that differ: from {A, B} to {B, C} the change is {A,
    // C}. The new style is stored before the notification, so an override sees it in place, and an
    // equal style notifies nobody.
    ZuCtrlStyle changed = style;
    changed ^= new_style;
    style = new_style;
    if (!changed.TestNone())
        NotifyStyleChange(changed);
    return true;
}

bool ZuControl::ChangeStyle(ZuCtrlStyleBit bit, bool value)
{
    if (style.TestBit(bit) == value)
        return true;
    ZuCtrlStyle changed;
    changed.SetBit(bit);
    if (value)
        style.SetBit(bit);
    else
        style.ClearBit(bit);
    NotifyStyleChange(changed);
    return true;
}

// The difference is taken against the old style, not from the argument: switching on {A, B} when A
// is already on reports only B.
bool ZuControl::ChangeStyle(const ZuCtrlStyle& bits, bool value)
{
    ZuCtrlStyle old = style;
    if (value)
        style += bits;
    else
        style -= bits;
    ZuCtrlStyle changed = old;
    changed ^= style;
    if (!changed.TestNone())
        NotifyStyleChange(changed);
    return true;
}

bool ZuControl::SetSensitiveButtons(const ZuEventButtons& buttons)
{
    sensitive_buttons = buttons;
    return true;
}
bool ZuControl::SetReliefColor(const ZuColorPixel& color)
{
    relief_color = color;
    return true;
}
bool ZuControl::SetToolTip(const ZuStringRef& caption)
{
    // The control keeps a clone of its own instead of sharing the caller's string object. An
    // invalid caption removes the tip text.
    tool_tip_caption = caption.IsValid() ? ZuStringRef(caption->Clone()) : ZuStringRef();
    return true;
}
bool ZuControl::SetBackAdornerName(const ZuAtomRef& name)
{
    back_adorner_name = name;
    return true;
}
bool ZuControl::SetForeAdornerName(const ZuAtomRef& name)
{
    fore_adorner_name = name;
    return true;
}
const ZuCtrlStyle& ZuControl::RetStyle() const
{
    return style;
}
ZuEventButtons ZuControl::RetSensitiveButtons() const
{
    return sensitive_buttons;
}
ZuColorPixel ZuControl::RetReliefColor() const
{
    return relief_color;
}
const ZuStringRef& ZuControl::RetToolTip() const
{
    return tool_tip_caption;
}
const ZuAtomRef& ZuControl::RetBackAdornerName() const
{
    return back_adorner_name;
}
const ZuAtomRef& ZuControl::RetForeAdornerName() const
{
    return fore_adorner_name;
}
ZuCtrlState ZuControl::RetInteractiveState() const
{
    return i_state;
}
// The width that the relief takes from each side, or 0 when the style draws none or there is no
// look.
double ZuControl::RetEffectSize() const
{
    if (!style.TestBit(ZU_CTRL_DRAW_RELIEF) || Look().IsInvalid())
        return 0;
    return Look()->Ret3DEffectWidth();
}
bool ZuControl::SetDesiredMinSize(double dx, double dy)
{
    min_dx = dx;
    min_dy = dy;
    return true;
}
bool ZuControl::GetDesiredMinSize(double& dx, double& dy) const
{
    dx = min_dx;
    dy = min_dy;
    return true;
}

// The desired size can only raise what the view asks for: with 40 from the view and min_dx 60 the
// result is 60, with min_dx 30 it stays 40.
void ZuControl::GetMinSize(double& dx, double& dy) const
{
    ZuView::GetMinSize(dx, dy);
    if (min_dx > dx)
        dx = min_dx;
    if (min_dy > dy)
        dy = min_dy;
}

void ZuControl::GetMaxSize(double& dx, double& dy) const
{
    ZuView::GetMaxSize(dx, dy);
}

void ZuControl::Broadcast(const ZuAtomRef& name, const ZuObjectRef& argument)
{
    ZuView::Broadcast(name, argument);
}

// ---- Interactive state and colours ----

void ZuControl::NotifyStateChange(const ZuViewState& changed)
{
    ZuView::NotifyStateChange(changed);
    UpdateInteractiveState();
}

void ZuControl::SetEnableState(bool enable, bool recursive)
{
    ZuView::SetEnableState(enable, recursive);
    UpdateInteractiveState();
}

// Disabled outranks clicked, and clicked outranks hot. ZU_VIEW_IS_ON only picks the ACTIVE variant
// of the result, so an enabled control that is on, hot and clicked becomes
// ZU_CTRL_STATE_ACTIVE_CLICKED. ZU_VIEW_IS_ACTIVE, the keyboard side, plays no part.
void ZuControl::UpdateInteractiveState()
{
    bool on = state.TestBit(ZU_VIEW_IS_ON);
    if (!state.TestBit(ZU_VIEW_IS_ENABLED))
        i_state = on ? ZU_CTRL_STATE_ACTIVE_DIMMED : ZU_CTRL_STATE_NORMAL_DIMMED;
    else if (state.TestBit(ZU_VIEW_IS_CLICKED))
        i_state = on ? ZU_CTRL_STATE_ACTIVE_CLICKED : ZU_CTRL_STATE_NORMAL_CLICKED;
    else if (state.TestBit(ZU_VIEW_IS_HOT))
        i_state = on ? ZU_CTRL_STATE_ACTIVE_HOT : ZU_CTRL_STATE_NORMAL_HOT;
    else
        i_state = on ? ZU_CTRL_STATE_ACTIVE : ZU_CTRL_STATE_NORMAL;
}

// The first match wins: selection for any of the three states, then on, hot, clicked. A control
// that is on and hot, with both highlight styles set, gets ZU_COLOR_HILITE_ON. When it returns
// false, color is left untouched and the caller fills nothing.
bool ZuControl::MapStateToBackColor(ZuLookColor& color)
{
    bool on = state.TestBit(ZU_VIEW_IS_ON);
    bool hot = state.TestBit(ZU_VIEW_IS_HOT);
    bool clicked = state.TestBit(ZU_VIEW_IS_CLICKED);
    if ((on && style.TestBit(ZU_CTRL_SELECT_WHEN_ON)) ||
        (hot && style.TestBit(ZU_CTRL_SELECT_WHEN_HOT)) ||
        (clicked && style.TestBit(ZU_CTRL_SELECT_WHEN_CLICKED))) {
        color = ZU_COLOR_HILITE_SELECT;
        return true;
    }
    if (on && style.TestBit(ZU_CTRL_HILITE_WHEN_ON)) {
        color = ZU_COLOR_HILITE_ON;
        return true;
    }
    if (hot && style.TestBit(ZU_CTRL_HILITE_WHEN_HOT)) {
        color = ZU_COLOR_HILITE_HOT;
        return true;
    }
    if (clicked && style.TestBit(ZU_CTRL_HILITE_WHEN_CLICKED)) {
        color = ZU_COLOR_HILITE_CLICKED;
        return true;
    }
    return false;
}

// ---- The click ----

void ZuControl::ActionOn()
{
    if (!state.TestBit(ZU_VIEW_IS_ENABLED))
        return;
    // Neither ActionOn nor ActionOff redraws; the caller calls Display after them.
    ChangeState(ZU_VIEW_IS_CLICKED, true, style.TestBit(ZU_CTRL_CLICK_BROADCAST));
    // A control not yet placed in a window (or taken out of it) still
    // clicks; there is just no keyboard target to hold back.
    if (!state.TestBit(ZU_VIEW_IS_ACTIVE) && window.IsValid())
        window->DisableMainResponder();
    if (style.TestBit(ZU_CTRL_CLICK_CONT_REPORT))
        EnableTick();
}

void ZuControl::ActionOff()
{
    if (!state.TestBit(ZU_VIEW_IS_ENABLED))
        return;
    if (window.IsValid())
        window->EnableMainResponder();
    // The clicked state ends here without a report. Only Action reports the click, which lets
    // LeaveNotify abandon one by calling ActionOff alone.
    ChangeState(ZU_VIEW_IS_CLICKED, false, style.TestBit(ZU_CTRL_CLICK_BROADCAST));
    if (style.TestBit(ZU_CTRL_CLICK_CONT_REPORT))
        DisableTick();
}

// The flag tells a button click (true) from one by key or shortcut (false). Only a button click
// moves the keyboard target to this control; both kinds report notify_clicked, with 1 or 0 as the
// argument.
void ZuControl::Action(bool flag)
{
    if (state.TestBit(ZU_VIEW_IS_ENABLED) && state.TestBit(ZU_VIEW_OK_ACTIVE) && flag &&
        window.IsValid())
        window->SetMainResponder(ZuResponderRef(this), flag);
    QuickReport(notify_clicked, flag ? 1 : 0);
}

void ZuControl::EnableTick()
{
    if (!style.TestBit(ZU_CTRL_CLICK_CONT_REPORT))
        return;
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsInvalid() || Look().IsInvalid())
        return;
    app->InsertTickResponder(ZuObjectRef(this), static_cast<int>(Look()->RetAutoRepeatTime()),
                             kTickContReport, true);
}

void ZuControl::DisableTick()
{
    // Also reached from the destructor, when the application may already be gone.
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsInvalid())
        return;
    app->RemoveTickResponder(ZuObjectRef(this), kTickContReport, false);
}

void ZuControl::Tick(unsigned id)
{
    if (id == kTickContReport) {
        // The next tick is entered before the report, so an observer that ends the click during
        // the report removes it again through DisableTick.
        const ZuAppRef& app = ZuApp::Current();
        if (app.IsValid() && Look().IsValid())
            app->InsertTickResponder(ZuObjectRef(this),
                                     static_cast<int>(Look()->RetAutoRepeatTime()), kTickContReport,
                                     false);
        QuickReport(notify_still_clicked, 1);
    } else if (id == kTickAutoScroll) {
        // The fields are zeroed so that StartAutoScroll sees a change. With an amount of 3 still
        // in place it would find 3 equal to 3, enter no further tick, and scrolling would stop
        // after one step.
        double direction = auto_scroll_direction;
        double amount = auto_scroll_amount;
        auto_scroll_direction = 0;
        auto_scroll_amount = 0;
        StartAutoScroll(direction, amount, false);
        HandleAutoScroll(direction, amount);
    } else {
        ZuView::Tick(id);
    }
}

// ---- Pointer ----

void ZuControl::ButtonPress(const ZuEventRef& event)
{
    ZU_ASSERT_TEXT(event.IsValid(), "event.IsValid ()");
    // While the control is clicked, a second button is neither acted on nor reported.
    if (!state.TestBit(ZU_VIEW_IS_ENABLED) || state.TestBit(ZU_VIEW_IS_CLICKED))
        return;
    ZuEventButton change = event->RetChange();
    if (sensitive_buttons.TestBit(change)) {
        ActionOn();
        Display(true);
    }
    // An event of another type that arrives here can still click the control, but no button is
    // reported for it.
    if (event->RetType() == ZU_EVENT_PRESS) {
        static const char* const names[] = {
            "notify_left_button_pressed",   "notify_right_button_pressed",
            "notify_middle_button_pressed", "notify_extra_button_pressed",
            "notify_extra_button_pressed",  "notify_extra_button_pressed",
            "notify_extra_button_pressed"};
        // The table has seven entries, the last four sharing one name; the test keeps any other
        // button number from indexing past its end.
        if (static_cast<unsigned>(change) < 7)
            QuickReport(names[change], 0);
    }
}

void ZuControl::ButtonRelease(const ZuEventRef& event)
{
    ZU_ASSERT_TEXT(event.IsValid(), "event.IsValid ()");
    bool enabled = state.TestBit(ZU_VIEW_IS_ENABLED);
    ZuEventButton change = event->RetChange();
    // An observer that throws at the release's report or at the click ends
    // the event, not the click: the control is let go and redrawn and the
    // window's keys are given back, then the fault goes on. Left clicked,
    // the control would hold the keys from the window for good.
    std::exception_ptr fault;
    if (enabled && event->RetType() == ZU_EVENT_RELEASE && !event->IsCancelled()) {
        static const char* const names[] = {
            "notify_left_button_released",   "notify_right_button_released",
            "notify_middle_button_released", "notify_extra_button_released",
            "notify_extra_button_released",  "notify_extra_button_released",
            "notify_extra_button_released"};
        if (static_cast<unsigned>(change) < 7) {
            try {
                QuickReport(names[change], 0);
            } catch (...) {
                fault = std::current_exception();
            }
        }
    }
    // A release over a control that is not clicked, for instance after LeaveNotify ended the
    // click, goes no further than its report.
    if (!enabled || !state.TestBit(ZU_VIEW_IS_CLICKED)) {
        if (fault)
            std::rethrow_exception(fault);
        return;
    }
    // A cancelled event lets the control go whatever the button, but without a click. The release
    // of a button that is not sensitive leaves it clicked and passes on to ZuResponder.
    if (event->IsCancelled() || sensitive_buttons.TestBit(change)) {
        StopAutoScroll();
        // ActionOff comes before Action, so that observers of the click find the control already
        // released and the window's main responder enabled again.
        ActionOff();
        if (!event->IsCancelled()) {
            // The event that failed at its report does not go on to click.
            if (!fault) {
                try {
                    Action(true);
                } catch (...) {
                    fault = std::current_exception();
                }
            }
            // Marks the release as used up, even when an observer failed, before it reaches
            // ZuResponder below.
            event->Cancel();
        }
        Display(true);
    }
    if (fault)
        std::rethrow_exception(fault);
    ZuResponder::ButtonRelease(event);
}

void ZuControl::DragNotify(const ZuEventRef&)
{
    if (state.TestBit(ZU_VIEW_IS_CLICKED))
        HandleSelectMotion();
}

void ZuControl::EnterNotify(const ZuEventRef& event)
{
    ZuView::EnterNotify(event);
    QuickReport(notify_entered, 0);
    bool enabled = state.TestBit(ZU_VIEW_IS_ENABLED);
    ZuEventButtons held = event.IsValid() ? event->RetButtons() : ZuEventButtons();
    bool acted = false;
    // Only a pointer that arrives with no button down makes the control hot; during a drag no tool
    // tip opens.
    if (enabled && !style.TestBit(ZU_CTRL_IGNORE_HOT) && NoButtonHeld(held)) {
        HotOn();
        acted = true;
    }
    // Entering with a sensitive button held clicks the control, so that moving out and back in
    // resumes the click that LeaveNotify ended. ZU_CTRL_CLICK_EXCLUSIVE turns this off.
    if (enabled && !style.TestBit(ZU_CTRL_CLICK_EXCLUSIVE) && !state.TestBit(ZU_VIEW_IS_CLICKED) &&
        HoldsSensitive(held, sensitive_buttons)) {
        ActionOn();
        acted = true;
    }
    if (acted)
        Display(true);
}

void ZuControl::LeaveNotify(const ZuEventRef& event)
{
    QuickReport(notify_left, 0);
    bool redisplay = false;
    if (state.TestBit(ZU_VIEW_IS_HOT)) {
        // HotOff closes only the tip; clearing the state bit is left to the caller, here and in
        // SetParent.
        HotOff();
        ChangeState(ZU_VIEW_IS_HOT, false, false);
        UpdateInteractiveState();
        redisplay = true;
    }
    // When the window names this control as the view being dragged, scrolling goes on while the
    // pointer is outside; otherwise leaving stops it.
    ZuViewRef dragging;
    if (window.IsInvalid() || !window->GetDraggingView(dragging) || dragging != this)
        StopAutoScroll();
    ZuEventButtons held = event.IsValid() ? event->RetButtons() : ZuEventButtons();
    // Ends the click without Action, so a button released outside does not count. An automatically
    // clicked control is exempt.
    if (state.TestBit(ZU_VIEW_IS_ENABLED) && state.TestBit(ZU_VIEW_IS_CLICKED) &&
        !state.TestBit(ZU_VIEW_IS_AUTO_CLICKED) && HoldsSensitive(held, sensitive_buttons)) {
        ActionOff();
        redisplay = true;
    }
    ZuView::LeaveNotify(event);
    if (redisplay)
        Display(true);
}

// ---- Keyboard ----

ZuKeyModifiers ZuControl::StripModifiers(const ZuKeyModifiers& modifiers, bool keep_none)
{
    ZuKeyModifiers m = modifiers;
    static const ZuKeyModifier strip[] = {
        ZU_MOD_CAPS_LOCK,    ZU_MOD_EXTRA_LOCK_1, ZU_MOD_EXTRA_LOCK_2,
        ZU_MOD_EXTRA_LOCK_3, ZU_MOD_EXTRA_LOCK_4, ZU_MOD_LEFT_SHIFT,
        ZU_MOD_RIGHT_SHIFT,  ZU_MOD_LEFT_CONTROL, ZU_MOD_RIGHT_CONTROL};
    for (ZuKeyModifier bit : strip)
        m.ClearBit(bit);
    if (!keep_none)
        m.ClearBit(ZU_MOD_NONE);
    return m;
}

// The test for a clicked control makes the repeated key-down events of a held key harmless: the
// first one clicks, the others return here until KeyUp.
void ZuControl::KeyDown(const ZuEventRef& event)
{
    if (event.IsInvalid() || event->RetType() != ZU_EVENT_KEY_DOWN ||
        state.TestBit(ZU_VIEW_IS_CLICKED))
        return;
    const ZuKey& key = event->RetKey();
    ZuKeyModifiers m = StripModifiers(key.modifiers, false);
    if (key.type == ZU_KEY_TAB) {
        // Tab alone moves to the next active view, with shift to the previous one, and with other
        // modifiers but no shift nowhere. The key is used up in each case and never clicks.
        ZuViewRef found;
        if (m.TestNone()) {
            if (FindNextActive(found) && window.IsValid())
                window->SetMainResponder(found, false);
        } else if (m.TestBit(ZU_MOD_SHIFT)) {
            if (FindPrevActive(found) && window.IsValid())
                window->SetMainResponder(found, false);
        }
        return;
    }
    if (IsActivationKey(key) && state.TestBit(ZU_VIEW_IS_ENABLED)) {
        ActionOn();
        Display(true);
    }
}

void ZuControl::KeyUp(const ZuEventRef& event)
{
    if (event.IsInvalid() || !IsActivationKey(event->RetKey()) ||
        !state.TestBit(ZU_VIEW_IS_CLICKED))
        return;
    // The click by key is completed on release, like that of a button, but Action(false) leaves
    // the keyboard target where it is.
    ActionOff();
    Action(false);
    Display(true);
}

bool ZuControl::SetKeyAlt(const ZuKey& key)
{
    // The old key is withdrawn first, because ClearKeyAlt wipes key_alt and would otherwise erase
    // the new one.
    if (key_alt_registered)
        ClearKeyAlt();
    key_alt = key;
    key_alt.modifiers = StripModifiers(key.modifiers, true);
    // A control that is itself a window does not register with itself. Without a window the key is
    // just kept, and SetWindow registers it later.
    if (window.IsValid() && !IsWindow()) {
        window->NotifyInsertKeyAlt(ZuViewRef(this));
        key_alt_registered = true;
    }
    return true;
}

bool ZuControl::ClearKeyAlt()
{
    if (key_alt_registered) {
        ZU_ASSERT_TEXT(window.IsValid(), "this->window.IsValid ()");
        // The window is told before key_alt is wiped, so it can still ask this control which key
        // is going.
        window->NotifyRemoveKeyAlt(ZuViewRef(this));
    }
    key_alt = ZuKey();
    key_alt.modifiers = NoModifier();
    key_alt_registered = false;
    return true;
}

bool ZuControl::GetKeyAlt(ZuKey& key) const
{
    key = key_alt;
    return key_alt.type != ZU_KEY_NONE;
}

bool ZuControl::HasKeyAlt() const
{
    return key_alt.type != ZU_KEY_NONE;
}

ZuKey ZuControl::RetKeyAlt() const
{
    return key_alt;
}

bool ZuControl::HandleKeyAlt(const ZuEventRef& event)
{
    if (event.IsInvalid() || !state.TestBit(ZU_VIEW_IS_ENABLED))
        return false;
    const ZuKey& key = event->RetKey();
    if (key.type != key_alt.type)
        return false;
    // The most specific field set in the shortcut decides: the code if not 0, else the value, else
    // the type alone. A shortcut with code 0 and value 65 matches any event of its type with value
    // 65, whatever code the event carries.
    bool match = false;
    if (key_alt.code != 0)
        match = key_alt.code == key.code;
    else if (key_alt.value != 0)
        match = key_alt.value == key.value;
    else
        match = true;
    if (!match)
        return false;
    // Both sides are stripped alike, so caps lock or the choice between left and right shift does
    // not spoil a match.
    if (StripModifiers(key.modifiers, false) != StripModifiers(key_alt.modifiers, false))
        return false;
    return ActionOnKeyAlt();
}

// The form called through the exported observer: it unwraps the event from the source object and
// answers false when the source is something else.
bool ZuControl::HandleKeyAlt(const ZuObjectRef& source, unsigned)
{
    if (source.IsInvalid() || !source->IsKindOf(ZuEventRef::RetRuntime()))
        return false;
    return HandleKeyAlt(ZuEventRef(source));
}

// Plays a whole click at once. The first Display shows the clicked state, the second the released
// one; there is no key release to wait for.
bool ZuControl::ActionOnKeyAlt()
{
    ActionOn();
    Display(true);
    ActionOff();
    Action(false);
    Display(true);
    return true;
}

// ---- Tree ----

bool ZuControl::SetWindow(const ZuWindowRef& new_window)
{
    // With the window unchanged the shortcut stays registered as it is.
    if (new_window == window)
        return ZuView::SetWindow(new_window);
    ZuKey saved = key_alt;
    if (key_alt_registered) {
        // The old window is told directly and not through ClearKeyAlt, which would wipe key_alt. A
        // control taken out of its window thus keeps its shortcut and registers it again in the
        // next one.
        if (window.IsValid())
            window->NotifyRemoveKeyAlt(ZuViewRef(this));
        key_alt_registered = false;
    }
    bool moved = ZuView::SetWindow(new_window);
    if (saved.type != ZU_KEY_NONE && moved && window.IsValid())
        SetKeyAlt(saved);
    return moved;
}

bool ZuControl::SetParent(const ZuViewRef& new_parent)
{
    // A hot control moved to another parent drops the hot state and its tip at once instead of
    // waiting for a LeaveNotify.
    if (new_parent != parent && state.TestBit(ZU_VIEW_IS_HOT)) {
        HotOff();
        ChangeState(ZU_VIEW_IS_HOT, false, false);
        UpdateInteractiveState();
    }
    return ZuView::SetParent(new_parent);
}

// ---- Hot state and tool tip ----

void ZuControl::CloseToolTip(bool dismiss)
{
    if (tool_tip_window.IsInvalid())
        return;
    // The field is emptied before the tip is called, so a nested call finds no tip and does not
    // close it twice.
    ZuObjectRef tip = tool_tip_window;
    tool_tip_window = ZuObjectNull;
    if (dismiss && tool_tip_calls.dismiss != nullptr)
        tool_tip_calls.dismiss(tip);
    else
        tip->Delete();
}

void ZuControl::HotOn()
{
    ChangeState(ZU_VIEW_IS_HOT, true, false);
    // An earlier tip is deleted outright rather than dismissed, so at most one is held at a time.
    CloseToolTip(false);
    if (tool_tip_caption.IsInvalid() || tool_tip_caption->CharacterCount() == 0 ||
        tool_tip_calls.set_title == nullptr)
        return;
    ZuRuntimeRef rt;
    // An application without the tool tip class simply shows no tips; the control is hot all the
    // same.
    if (!ZuClassFactory::GetClass(tool_tip_class, rt))
        return;
    // The event's position is added to the window's origin, and the tip opens 20 below the
    // pointer: origin (200, 100) and pointer (30, 40) give (230, 160).
    double x = 0, y = 0;
    if (window.IsValid())
        window->GetWindowOrigin(x, y);
    const ZuEventRef& current = ZuEvent::Current();
    if (current.IsValid()) {
        x += current->RetX();
        y += current->RetY();
    }
    y += 20;
    tool_tip_window = ZuObjectRef(ZuClassFactory::New(rt, Zuvi_app_zone, __LINE__, ZU_SRC_FILE));
    if (tool_tip_calls.set_owner != nullptr)
        tool_tip_calls.set_owner(tool_tip_window, window);
    tool_tip_calls.set_title(tool_tip_window, tool_tip_caption, x, y, true, true);
}

void ZuControl::HotOff()
{
    CloseToolTip(true);
}

// ---- Automatic scrolling ----

bool ZuControl::DetectAutoScroll(double, double, double& direction, double& amount)
{
    direction = 0;
    amount = 0;
    return false;
}

// Asks again at each motion where the pointer is, so scrolling starts, goes on or stops by the
// amount DetectAutoScroll gives. Without a current event the position counts as (0, 0).
void ZuControl::HandleSelectMotion()
{
    double direction = 0, amount = 0;
    const ZuEventRef& current = ZuEvent::Current();
    double x = current.IsValid() ? current->RetX() : 0;
    double y = current.IsValid() ? current->RetY() : 0;
    DetectAutoScroll(x, y, direction, amount);
    StartAutoScroll(direction, amount, true);
    Display(true);
}

void ZuControl::HandleDropMotion()
{
    double direction = 0, amount = 0;
    DetectAutoScroll(drop_x, drop_y, direction, amount);
    StartAutoScroll(direction, amount, true);
    Display(true);
}

void ZuControl::StartAutoScroll(double direction, double amount, bool starting)
{
    // An unchanged amount leaves the pending tick alone; otherwise each small motion would put the
    // next step off again.
    if (amount == auto_scroll_amount)
        return;
    if (amount == 0) {
        StopAutoScroll();
    } else {
        const ZuAppRef& app = ZuApp::Current();
        if (app.IsValid() && Look().IsValid()) {
            // The first step waits for the start time, the following ones, entered from Tick, for
            // the repeat time.
            unsigned delay = starting ? Look()->RetAutoStartTime() : Look()->RetAutoRepeatTime();
            app->InsertTickResponder(ZuObjectRef(this), static_cast<int>(delay), kTickAutoScroll,
                                     false);
        }
    }
    auto_scroll_direction = direction;
    auto_scroll_amount = amount;
}

void ZuControl::StopAutoScroll()
{
    if (auto_scroll_amount == 0)
        return;
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid())
        app->RemoveTickResponder(ZuObjectRef(this), kTickAutoScroll, false);
    auto_scroll_direction = 0;
    auto_scroll_amount = 0;
}

// One step of scrolling: the motion handlers run again although the pointer may not have moved,
// and an amount of 0 from DetectAutoScroll then ends the series. The arguments are for derived
// classes.
void ZuControl::HandleAutoScroll(double, double)
{
    if (state.TestBit(ZU_VIEW_IS_CLICKED))
        HandleSelectMotion();
    if (state.TestBit(ZU_VIEW_IS_DROP_DST))
        HandleDropMotion();
    Display(true);
}

bool ZuControl::DragAndDrop(const ZuRect& rect, const ZuObjectRef& object, ZuDragDropProtocol step)
{
    switch (step) {
    case ZU_DDP_DRAGnDROP_ENTER:
        ChangeState(ZU_VIEW_IS_DROP_DST, true, false);
        Display(true);
        return true;
    case ZU_DDP_DRAGnDROP_MOTION:
        // The drop point is the left edge of the dragged rectangle at half its height: with Y from
        // 10 to 30, drop_y is 20. HandleDropMotion reads it from the fields, since Tick calls it
        // again later without a rectangle.
        drop_x = rect.X1();
        drop_y = (rect.Y1() + rect.Y2()) / 2;
        HandleDropMotion();
        return true;
    case ZU_DDP_DRAGnDROP_LEAVE:
    case ZU_DDP_DRAGnDROP_CANCEL:
    // A commit only ends the drop state here, like a leave or a cancel; the dropped object is not
    // looked at.
    case ZU_DDP_DRAGnDROP_COMMIT:
        ChangeState(ZU_VIEW_IS_DROP_DST, false, false);
        Display(true);
        StopAutoScroll();
        return true;
    default:
        return ZuView::DragAndDrop(rect, object, step);
    }
}

// ---- Geometry ----

bool ZuControl::SetInbox(const ZuRect& rect)
{
    // The caller's rectangle is relative to the top-left corner of the box, while the field uses
    // the coordinates of the box itself: (5, 5) in a box at (100, 50) is kept as (105, 55).
    // GetInbox goes the other way.
    inbox = rect;
    inbox.MoveOrigin(box.X1(), box.Y1());
    return true;
}

bool ZuControl::GetInbox(ZuRect& rect) const
{
    rect = inbox;
    rect.MoveOrigin(-box.X1(), -box.Y1());
    return true;
}

void ZuControl::NotifyGeometryChange(const ZuRect& old_box)
{
    ZuView::NotifyGeometryChange(old_box);
    // The inbox keeps its place from the top-left corner and grows or
    // shrinks with the box.
    double w = inbox.DX() + box.DX() - old_box.DX();
    double h = inbox.DY() + box.DY() - old_box.DY();
    double x1 = inbox.X1() - old_box.X1() + box.X1();
    double y1 = inbox.Y1() - old_box.Y1() + box.Y1();
    // A box shrinking from 100 to 5 wide with an inbox of 90 gives 90 + 5 - 100 = -5. The inbox
    // becomes empty but keeps its corner.
    if (w <= 0 || h <= 0) {
        inbox.MakeEmpty();
        inbox.SetOrigin(x1, y1);
        return;
    }
    // Both corners belong to the rectangle, hence the minus 1: a width of 10 from x 5 ends at 14.
    inbox = ZuRect(x1, y1, x1 + w - 1, y1 + h - 1);
}

// ---- Drawing ----

void ZuControl::DrawBack(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuView::DrawBack(port, rect);
    if (port.IsInvalid())
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsInvalid())
        return;
    double frame = 0, relief = 0;
    if (Look().IsValid()) {
        if (style.TestBit(ZU_CTRL_EFFECT_WHEN_ACTIVE))
            frame = Look()->RetWidgetFrameSize();
        if (style.TestBit(ZU_CTRL_DRAW_RELIEF))
            relief = Look()->Ret3DEffectWidth();
    }
    ZuLookColor color = ZU_COLOR_NONE;
    // The fill stays clear of the relief and of the frame for the active state: with widths 2 and
    // 1 it is drawn with an inset of 3.
    if (MapStateToBackColor(color))
        adorner->FillRect(box, color, relief + frame);
    // The adorner style replaces the relief altogether, even when no background adorner is named.
    if (style.TestBit(ZU_CTRL_DRAW_ADORNER)) {
        if (back_adorner_name.IsValid())
            adorner->DrawFrame(back_adorner_name, box, back_adorner_frame, i_state, 0);
    } else if (style.TestBit(ZU_CTRL_DRAW_RELIEF)) {
        bool sunken = style.TestBit(ZU_CTRL_DRAW_SUNKEN);
        bool invert = style.TestBit(ZU_CTRL_DRAW_INVERT);
        // With neither or both of the two styles the relief is high; sunken alone draws it sunken,
        // invert alone low.
        if (sunken == invert)
            adorner->DrawRectHigh(relief_color, box, frame);
        else if (sunken)
            adorner->DrawRectSunken(relief_color, box, frame);
        else
            adorner->DrawRectLow(relief_color, box, frame);
    }
}

void ZuControl::DrawFront(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuView::DrawFront(port, rect);
    if (port.IsInvalid())
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsInvalid())
        return;
    if (state.TestBit(ZU_VIEW_IS_ACTIVE) && style.TestBit(ZU_CTRL_EFFECT_WHEN_ACTIVE)) {
        double frame = Look().IsValid() ? Look()->RetWidgetFrameSize() : 0;
        port->SetLineStyle(ZU_LINE_DOT);
        // The dotted frame lies one unit inside relief and widget frame: widths 2 and 1 give 4.
        DrawActiveFrame(port, adorner, RetEffectSize() + frame + 1);
        // The port is used for the drawing that follows, so the solid line style is put back.
        port->SetLineStyle(ZU_LINE_SOLID);
    }
    if (style.TestBit(ZU_CTRL_DRAW_ADORNER) && fore_adorner_name.IsValid())
        adorner->DrawFrame(fore_adorner_name, box, fore_adorner_frame, i_state, 0);
}

void ZuControl::DrawActiveFrame(const ZuGrailPortRef&, const ZuAdornerRef& adorner, double size)
{
    if (adorner.IsValid())
        adorner->DrawRect(box, ZU_COLOR_BLACK, size);
}
