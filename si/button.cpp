/*
 * Lays out and manages a button made of up to three child views: an icon at the left, contents in
 * the middle and a shortcut at the right. The setters attach a child through SetSubView and then
 * run UpdateButton, which works out every position from the button's inner box, its style bits and
 * its state. Changes of geometry, child size, state and look lead back to UpdateButton as well.
 * The look's measures are static and shared by all buttons, loaded by UpdateInternal. The child
 * order matters for drawing, so SetContents attaches the icon and shortcut again after the
 * contents.
 */
#include "si/button.h"

#include "si/classfactory.h"
#include "si/error.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/types.h"
#include "si/typeinfo.h"
#include "si/values.h"

ZU_IMPLEMENT_CLASS(ZuButton, "si/button", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(ZuButton, ZuiTitleWidget)

double ZuButton::flat_3D_effect = 0;
// The three measures stay zero until UpdateInternal runs with a look manager present; layout then
// simply adds no edge and no press offset.
double ZuButton::press_3D_offset = 0;
double ZuButton::widget_frame_size = 0;
ZuAtomRef ZuButton::look_button;
ZuAtomRef ZuButton::look_button_cap;

ZU_EXPORT_NOTIFY(ZuButton, look_button, "Zuvi_Button", &ZuButton::look_button)
ZU_EXPORT_NOTIFY(ZuButton, look_button_cap, "Zuvi_ButtonCap", &ZuButton::look_button_cap)

namespace {

// Room kept around the icon and the shortcut.
const double kSubViewGap = 4;

ZuButton* AsButton(ZuObject* o)
{
    return static_cast<ZuButton*>(o);
}
ZuViewRef ToView(const ZuValueRef& value)
{
    return Zuvi_ValueToZuView(value);
}
void GetIcon(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsButton(o)->RetIcon()));
}
bool SetIcon(const ZuValueRef& value, ZuObject* o)
{
    return AsButton(o)->SetIcon(ToView(value));
}
void GetContents(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsButton(o)->RetContents()));
}
bool SetContents(const ZuValueRef& value, ZuObject* o)
{
    return AsButton(o)->SetContents(ToView(value));
}
void GetShortcut(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(ZuObjectRef(AsButton(o)->RetShortcut()));
}
bool SetShortcut(const ZuValueRef& value, ZuObject* o)
{
    return AsButton(o)->SetShortcut(ToView(value));
}
void GetBackColor(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsButton(o)->RetBackColor());
}
bool SetBackColor(const ZuValueRef& value, ZuObject* o)
{
    // The value is tested before it is converted to a colour, so an invalid one leaves the colour
    // as it was.
    return value.IsValid() && AsButton(o)->SetBackColor(ZuColorPixel(value));
}

void DeclareButtonData(ZuRuntime* runtime)
{
    static Zuvi_PubDataDef items[] = {
        {&ZuButtonRef::RetRuntime(), "icon", "Button icon", &ZuView_type, true, true, &GetIcon,
         &SetIcon},
        {&ZuButtonRef::RetRuntime(), "contents", "Button contents", &ZuView_type, true, true,
         &GetContents, &SetContents},
        {&ZuButtonRef::RetRuntime(), "shortcut", "Button shortcut", &ZuView_type, true, true,
         &GetShortcut, &SetShortcut},
        {&ZuButtonRef::RetRuntime(), "back_color", "Background color", &ZuColorPixel_type, true,
         true, &GetBackColor, &SetBackColor},
    };
    for (Zuvi_PubDataDef& item : items)
        runtime->PublishData(item);
}

// Being a file-scope object, it passes DeclareButtonData on during static initialisation.
Zuvi_PubDataExport button_data(&DeclareButtonData, ZuButtonRef::RetRuntime());

ZuStorageSync& ButtonRecord()
{
    static ZuStorageSync record("<ZuButton icon contents shortcut back_color overlay_icon "
                                "overlay_shortcut m_left m_right>");
    return record;
}

ZuCtrlStyle EffectBits()
{
    // These are the bits that can make UpdateButton treat the button as pressed. A new effect has
    // to be added both here and in the test there.
    ZuCtrlStyle bits;
    bits.SetBit(ZU_CTRL_EFFECT_WHEN_ON);
    bits.SetBit(ZU_CTRL_EFFECT_WHEN_HOT);
    bits.SetBit(ZU_CTRL_EFFECT_WHEN_CLICKED);
    return bits;
}

// A stored sub-view must be one of the button's own children.
ZuViewRef OwnChild(const ZuObjectRef& o, ZuView* button)
{
    if (o.IsInvalid() || !o->IsKindOf(ZuViewRef::RetRuntime()))
        return ZuViewRef();
    ZuViewRef v(o);
    // The parent test works only after the base class has restored the children, so
    // RestoreInstance calls the base first. A view that belongs elsewhere is dropped, which keeps
    // the button from moving or deleting it.
    return v->RetParent() == button ? v : ZuViewRef();
}

} // namespace

void ZuButton::UpdateInternal()
{
    const ZuLookManRef& look = ZuLookMan::Current();
    // Without a look manager the last known measures are kept.
    if (look.IsInvalid())
        return;
    flat_3D_effect = look->Ret3DEffectWidth();
    press_3D_offset = look->Ret3DPressOffset();
    widget_frame_size = look->RetWidgetFrameSize();
}

ZuButton::ZuButton()
{
    // Loaded for each new button, so one made after the look manager appears has its measures
    // without waiting for a broadcast.
    UpdateInternal();
    back_color = ZuColorPixel(ZU_COLOR_BACKGROUND);
    style.SetBit(ZU_CTRL_HILITE_WHEN_ON);
    style.SetBit(ZU_CTRL_EFFECT_WHEN_CLICKED);
    style.SetBit(ZU_CTRL_DRAW_RELIEF);
    // The shared atoms may still be empty when a button is made; the literal name then takes their
    // place.
    back_adorner_name = look_button.IsValid() ? look_button : ZuAtomRef("Zuvi_Button");
    fore_adorner_name = look_button_cap.IsValid() ? look_button_cap : ZuAtomRef("Zuvi_ButtonCap");
}

ZuButton::~ZuButton()
{
    icon = ZuViewRef();
    contents = ZuViewRef();
    shortcut = ZuViewRef();
}

void ZuButton::Delete()
{
    ZuViewRef views[] = {icon, contents, shortcut};
    // The fields are emptied before the children are touched, so a layout that runs during the
    // teardown finds no sub-views. The local array keeps them alive until each has been detached
    // and deleted.
    icon = contents = shortcut = ZuViewRef();
    for (ZuViewRef& v : views)
        if (v.IsValid()) {
            v->SetParent(ZuViewNull);
            v->Delete();
        }
    ZuToggleControl::Delete();
}

// ---- Storage ----

void ZuButton::StoreInstance(const ZuStorageRef& s)
{
    ZuToggleControl::StoreInstance(s);
    s << ButtonRecord() << ZuStorageSync::begin;
    // The three views, the colour, the two overlay flags and the two margins: RestoreInstance
    // depends on this order.
    s->StoreObject(icon);
    s->StoreObject(contents);
    s->StoreObject(shortcut);
    s << back_color;
    s->StoreBool(icon_overlay);
    s->StoreBool(shortcut_overlay);
    s->StoreReal(left_margin);
    s->StoreReal(right_margin);
    s << ZuStorageSync::end;
}

void ZuButton::RestoreInstance(const ZuStorageRef& s)
{
    ZuToggleControl::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    // Read into plain object handles, because what is stored may not be a child of this button;
    // OwnChild decides what is kept.
    ZuObjectRef i, c, k;
    s->RestoreObject(i, ZuViewRef::RetRuntime());
    s->RestoreObject(c, ZuViewRef::RetRuntime());
    s->RestoreObject(k, ZuViewRef::RetRuntime());
    icon = OwnChild(i, this);
    contents = OwnChild(c, this);
    shortcut = OwnChild(k, this);
    s >> back_color;
    icon_overlay = s->RestoreBool(icon_overlay);
    shortcut_overlay = s->RestoreBool(shortcut_overlay);
    left_margin = s->RestoreReal(left_margin);
    right_margin = s->RestoreReal(right_margin);
    s >> ZuStorageSync::end;
}

ZuObjectRef ZuButton::Copy(const ZuObjectRef& source)
{
    // Nothing is copied from an empty source, another class or the button itself. The last case
    // matters because the code below takes the source apart for a while.
    if (source.IsInvalid() || !source->IsKindOf(ZuButtonRef::RetRuntime()) || source == this)
        return ZuObjectRef(this);
    ZuButton* other = static_cast<ZuButton*>(source.Resolve());
    // Detached so that the base copy does not see them among the source's children; they are
    // cloned one by one below.
    ZuViewRef views[] = {other->icon, other->contents, other->shortcut};
    for (ZuViewRef& v : views)
        if (v.IsValid())
            v->SetParent(ZuViewNull);
    ZuControl::Copy(source);
    // The sub-views go back in the order that keeps the icon and the
    // shortcut in front of the contents.
    ZuViewRef back[] = {other->contents, other->icon, other->shortcut};
    for (ZuViewRef& v : back)
        if (v.IsValid())
            other->SetSubView(v);
    // Each clone goes in through its setter, which attaches it and lays out the button. A part
    // that the source lacks is left as it is here.
    if (other->contents.IsValid())
        SetContents(ZuViewRef(other->contents->Clone()));
    if (other->icon.IsValid())
        SetIcon(ZuViewRef(other->icon->Clone()));
    if (other->shortcut.IsValid())
        SetShortcut(ZuViewRef(other->shortcut->Clone()));
    back_color = other->back_color;
    icon_overlay = other->icon_overlay;
    shortcut_overlay = other->shortcut_overlay;
    left_margin = other->left_margin;
    right_margin = other->right_margin;
    return ZuObjectRef(this);
}

// ---- Sub-views ----

void ZuButton::SetSubView(const ZuViewRef& view)
{
    // An empty view is allowed: the setters then end up just removing the old part.
    if (view.IsInvalid())
        return;
    view->SetParent(ZuViewRef(this));
    view->ChangeState(ZU_VIEW_NO_DETECT, true, false);
    view->ChangeState(ZU_VIEW_NO_UI_INSPECT, false, false);
    // A newly attached view takes on the button's enabled state at once, as FollowEnabled runs
    // only when that state is set or changes later.
    const bool enabled = state.TestBit(ZU_VIEW_IS_ENABLED);
    if (view->RetState().TestBit(ZU_VIEW_IS_ENABLED) != enabled)
        view->ChangeState(ZU_VIEW_IS_ENABLED, enabled, true);
}

bool ZuButton::SetIcon(const ZuViewRef& view)
{
    // The old icon is detached, not deleted. The view passed in may be the icon field itself, as
    // in the call from SetContents, so the field must not be cleared before view has been used.
    if (icon.IsValid())
        icon->SetParent(ZuViewNull);
    SetSubView(view);
    icon = view;
    UpdateButton();
    return true;
}

bool ZuButton::SetShortcut(const ZuViewRef& view)
{
    // As with the icon, view may refer to the shortcut field itself, and attaching it again moves
    // it behind the others in the child list.
    if (shortcut.IsValid())
        shortcut->SetParent(ZuViewNull);
    SetSubView(view);
    shortcut = view;
    UpdateButton();
    return true;
}

bool ZuButton::SetContents(const ZuViewRef& view)
{
    // Only the link to the old contents is cut; a caller with its own handle can go on using them.
    if (contents.IsValid())
        contents->SetParent(ZuViewNull);
    SetSubView(view);
    contents = view;
    // Again after the contents among the children, so that they are
    // drawn over it.
    if (icon.IsValid())
        SetIcon(icon);
    if (shortcut.IsValid())
        SetShortcut(shortcut);
    UpdateButton();
    return true;
}

bool ZuButton::SetText(const ZuStringRef& text, const ZuTextStyle& text_style, bool relief)
{
    ZuTextStyle used = text_style;
    // The default is recognised by its address, not its value: only the object ZuTextStyle::none
    // itself becomes centred text, while a copy of it is used as given.
    if (&text_style == &ZuTextStyle::none)
        used = ZuTextStyle(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER);
    ZuRuntimeRef rt;
    // The tag's class is looked up by name, so its type is not fixed here. Its text and style are
    // therefore set as named data, and a class that does not make a view is refused. Each failure
    // returns before the present contents are touched.
    if (!ZuClassFactory::GetClass(text_tag_class, rt))
        return false;
    ZuObjectRef made(ZuClassFactory::New(rt, Zuvi_app_zone, __LINE__, ZU_SRC_FILE));
    if (made.IsInvalid() || !made->IsKindOf(ZuViewRef::RetRuntime())) {
        if (made.IsValid())
            made->Delete();
        return false;
    }
    made->DefineData(ZuAtomRef("text"),
                     ZuValueRef(ZuObjectRef(text.IsValid() ? text : ZuStringRef(""))));
    made->DefineData(ZuAtomRef("text_style"), ZuValueRef(used));
    // With an adorner the style bits stay as they are. Otherwise a relief button shows a click by
    // its effect and a flat one by highlighting, so the two bits are set opposite to each other.
    if (!style.TestBit(ZU_CTRL_DRAW_ADORNER)) {
        ChangeStyle(ZU_CTRL_DRAW_RELIEF, relief);
        ChangeStyle(ZU_CTRL_EFFECT_WHEN_CLICKED, relief);
        ChangeStyle(ZU_CTRL_HILITE_WHEN_CLICKED, !relief);
    }
    return SetContents(ZuViewRef(made));
}

bool ZuButton::SetTitle(const ZuStringRef& title)
{
    // Passes the none object itself, which SetText turns into centred text.
    return SetText(title, ZuTextStyle::none, true);
}

bool ZuButton::SetIconOverlayMode(bool overlay)
{
    // Only stored; UpdateButton reads the overlay flags and margins the next time it runs.
    icon_overlay = overlay;
    return true;
}
bool ZuButton::SetShortcutOverlayMode(bool overlay)
{
    shortcut_overlay = overlay;
    return true;
}
bool ZuButton::SetLeftMargin(double margin)
{
    if (margin != left_margin)
        left_margin = margin;
    return true;
}
bool ZuButton::SetRightMargin(double margin)
{
    if (margin != right_margin)
        right_margin = margin;
    return true;
}
bool ZuButton::SetBackColor(const ZuColorPixel& color)
{
    back_color = color;
    return true;
}
bool ZuButton::GetIcon(ZuViewRef& view) const
{
    // The output is written in both cases, so on false the caller holds an empty handle.
    view = icon;
    return icon.IsValid();
}
bool ZuButton::GetContents(ZuViewRef& view) const
{
    view = contents;
    return contents.IsValid();
}
bool ZuButton::GetShortcut(ZuViewRef& view) const
{
    view = shortcut;
    return shortcut.IsValid();
}
bool ZuButton::GetBackColor(ZuColorPixel& color) const
{
    color = back_color;
    return true;
}
const ZuViewRef& ZuButton::RetIcon() const
{
    return icon;
}
const ZuViewRef& ZuButton::RetContents() const
{
    return contents;
}
const ZuViewRef& ZuButton::RetShortcut() const
{
    return shortcut;
}
const ZuColorPixel& ZuButton::RetBackColor() const
{
    return back_color;
}
bool ZuButton::RetIconOverlayMode() const
{
    return icon_overlay;
}
bool ZuButton::RetShortcutOverlayMode() const
{
    return shortcut_overlay;
}
double ZuButton::RetLeftMargin() const
{
    return left_margin;
}
double ZuButton::RetRightMargin() const
{
    return right_margin;
}

// ---- Layout ----

void ZuButton::UpdateButton()
{
    // A state counts as pressed only when the style asks for an effect in that state. A button
    // that is on but lacks ZU_CTRL_EFFECT_WHEN_ON stays flat.
    bool pressed =
        (state.TestBit(ZU_VIEW_IS_ON) && style.TestBit(ZU_CTRL_EFFECT_WHEN_ON)) ||
        (state.TestBit(ZU_VIEW_IS_HOT) && style.TestBit(ZU_CTRL_EFFECT_WHEN_HOT)) ||
        (state.TestBit(ZU_VIEW_IS_CLICKED) && style.TestBit(ZU_CTRL_EFFECT_WHEN_CLICKED));
    // Without any effect bit the invert style is left as someone else set it.
    if (style.TestOverlap(EffectBits()))
        ChangeStyle(ZU_CTRL_DRAW_INVERT, pressed);
    double f = style.TestBit(ZU_CTRL_EFFECT_WHEN_ACTIVE) ? widget_frame_size : 0;
    double e = f + flat_3D_effect;
    double p = pressed ? press_3D_offset : 0;
    double w = inbox.DX(), h = inbox.DY();
    // The press offset is taken off whether pressed or not, so pressing moves the parts by p
    // without changing their size. With an inner box of 100 by 30, e 2 and an offset of 1, this
    // leaves 95 by 25.
    double aw = w - 2 * e - press_3D_offset;
    double ah = h - 2 * e - press_3D_offset;
    double cx = e + p + inbox.X1() + left_margin;
    double sw = 0, sh = 0, iw = 0, ih = 0;
    if (shortcut.IsValid()) {
        shortcut->GetSize(sw, sh);
        // The gap is part of the width from here on. In overlay mode the contents do not make room
        // and run on under the shortcut.
        sw += kSubViewGap;
        if (!shortcut_overlay)
            aw -= sw;
    }
    if (icon.IsValid()) {
        icon->GetSize(iw, ih);
        iw += kSubViewGap;
        if (!icon_overlay) {
            // The icon takes space from the left, so the contents also start further right.
            // Continuing the example with X1 at 0 and no margins, an icon 16 wide counts as 20 and
            // a shortcut 10 wide as 14: aw is 95 - 14 - 20 = 61 and cx is 2 + 20 = 22.
            aw -= iw;
            cx += iw;
        }
    }
    // Placed from the right edge, with its gap to the right of it: with X2 at 99 the example gives
    // 99 - 14 - 2 = 83, just where the contents end. Both small views are centred in the height
    // ah.
    if (shortcut.IsValid())
        shortcut->SetOrigin(inbox.X2() - sw - e + p, (ah - sh) / 2 + e + p + inbox.Y1());
    if (icon.IsValid())
        icon->SetOrigin(e + p + inbox.X1(), (ah - ih) / 2 + e + p + inbox.Y1());
    if (contents.IsValid()) {
        contents->SetOrigin(cx, e + p + inbox.Y1());
        // cx already includes the left margin, so both margins come off the width here. In a
        // button too small for its parts the size stops at 0 instead of going negative.
        double cw = aw - left_margin - right_margin;
        contents->SetSize(cw < 0 ? 0 : cw, ah < 0 ? 0 : ah);
    }
}

void ZuButton::NotifyGeometryChange(const ZuRect& old_box)
{
    // The base goes first; the layout reads the inner box, not old_box.
    ZuToggleControl::NotifyGeometryChange(old_box);
    UpdateButton();
}

bool ZuButton::NotifyChildResize(const ZuViewRef& child, double old_dx, double old_dy)
{
    // When the base returns false the layout is not run, and the caller gets the same answer.
    if (!ZuToggleControl::NotifyChildResize(child, old_dx, old_dy))
        return false;
    UpdateButton();
    return true;
}

void ZuButton::NotifyStateChange(const ZuViewState& changed)
{
    ZuToggleControl::NotifyStateChange(changed);
    // Enabling is passed to the sub-views, while the on, hot and clicked bits can change whether
    // the button is pressed and so need a layout. Other changes need neither.
    if (changed.TestBit(ZU_VIEW_IS_ENABLED))
        FollowEnabled();
    if (changed.TestBit(ZU_VIEW_IS_ON) || changed.TestBit(ZU_VIEW_IS_HOT) ||
        changed.TestBit(ZU_VIEW_IS_CLICKED))
        UpdateButton();
}

void ZuButton::SetEnableState(bool enable, bool recursive)
{
    ZuToggleControl::SetEnableState(enable, recursive);
    // Runs after the base, since it reads the state the base has just set.
    FollowEnabled();
}

void ZuButton::FollowEnabled()
{
    const bool enabled = state.TestBit(ZU_VIEW_IS_ENABLED);
    // Only views whose state differs are changed, so calling this again for the same change does
    // nothing more.
    for (const ZuViewRef& v : {icon, contents, shortcut})
        if (v.IsValid() && v->RetState().TestBit(ZU_VIEW_IS_ENABLED) != enabled)
            v->ChangeState(ZU_VIEW_IS_ENABLED, enabled, true);
}

void ZuButton::Broadcast(const ZuAtomRef& name, const ZuObjectRef& argument)
{
    const ZuAtomRef look_changed("LookManChanged");
    if (name == look_changed) {
        // The measures are loaded before the layout that uses them. The message then goes on to
        // the base class whatever its name.
        UpdateInternal();
        UpdateButton();
    }
    ZuToggleControl::Broadcast(name, argument);
}

void ZuButton::GetMinSize(double& dx, double& dy) const
{
    // Uses the same edge e as UpdateButton, so the minimum matches the layout; a change to one
    // belongs in the other.
    double f = style.TestBit(ZU_CTRL_EFFECT_WHEN_ACTIVE) ? widget_frame_size : 0;
    double e = f + flat_3D_effect;
    double cw = 0, ch = 0, iw = 0, ih = 0, sw = 0, sh = 0;
    if (contents.IsValid())
        contents->GetMinSize(cw, ch);
    if (icon.IsValid()) {
        icon->GetMinSize(iw, ih);
        iw += kSubViewGap;
    }
    if (shortcut.IsValid()) {
        shortcut->GetMinSize(sw, sh);
        sw += kSubViewGap;
    }
    double tallest = ch;
    if (ih > tallest)
        tallest = ih;
    if (sh > tallest)
        tallest = sh;
    // Widths add up and the tallest part sets the height. With e 2, an offset of 1, contents of 40
    // by 14 and an icon of 16 by 16, the result is 4 + 40 + 20 + 1 = 65 by 4 + 16 + 1 = 21.
    dx = 2 * e + cw + iw + sw + press_3D_offset;
    dy = 2 * e + tallest + press_3D_offset;
}

void ZuButton::GetMaxSize(double& dx, double& dy) const
{
    ZuControl::GetMaxSize(dx, dy);
}

bool ZuButton::MapStateToBackColor(ZuLookColor& color)
{
    ZuLookColor mine = back_color;
    // The button's own colour wins in every state; only when it comes out as ZU_COLOR_NONE does
    // the base choose by state.
    if (mine != ZU_COLOR_NONE) {
        color = mine;
        return true;
    }
    return ZuControl::MapStateToBackColor(color);
}
