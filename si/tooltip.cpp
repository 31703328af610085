/*
 * Shows a short text in a small frameless window, at once or after a delay, and takes it down
 * again. Controls and windows reach it through call tables that a static object here fills in.
 * SetTitle builds the text view, places the window, starts watching for presses and, if delayed,
 * asks the application for a tick; Tick then shows the window. Each way of dismissing a tip ends
 * in Delete, which undoes those registrations, guided by the flags that SetTitle set.
 */
#include "si/tooltip.h"

#include <vector>

#include "si/adorner.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/grail.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"

ZU_IMPLEMENT_CLASS(ZuToolTip, "si/tooltip", ZU_CLASS_PLAIN)

ZU_EXPORT_NOTIFY(ZuToolTip, Dismiss, "Dismiss", nullptr)
ZU_EXPORT_ACTOR(ZuToolTip, Dismiss)

namespace {

ZuStorageSync& ToolTipRecord()
{
    static ZuStorageSync record("<ZuToolTip tip is_tracking>");
    return record;
}

// Gives an empty handle for an empty object or one of another class, so callers need only test
// IsValid.
ZuToolTipRef AsToolTip(const ZuObjectRef& object)
{
    return object.IsValid() && object->IsKindOf(ZuToolTipRef::RetRuntime()) ? ZuToolTipRef(object)
                                                                            : ZuToolTipRef();
}

// A window moved: the tips that belong to it are left where it was, so
// they go.
void DismissTipsOf(const ZuWindowRef& moved)
{
    const ZuAppRef& app_now = ZuApp::Current();
    if (app_now.IsInvalid())
        return;
    // The tips are collected first and dismissed afterwards, because dismissing closes windows and
    // could change the list that the loop walks by index.
    std::vector<ZuToolTipRef> tips;
    const unsigned n = app_now->RetWindowNum();
    for (unsigned i = 0; i < n; ++i) {
        ZuToolTipRef tip = AsToolTip(app_now->RetWindow(i));
        if (tip.IsValid() && tip->RetOwner().IsValid() && tip->RetOwner() == moved)
            tips.push_back(tip);
    }
    for (const ZuToolTipRef& tip : tips)
        tip->Dismiss();
}

// How a control opens and closes its tip (si/control.h), and how a window
// tells its tips that it moved (si/window.h).
struct ControlCalls {
    // Runs during static initialisation, through the control_calls object below, so the tables are
    // filled without anyone calling into this code.
    ControlCalls()
    {
        ZuWindow::move_calls.moved = &DismissTipsOf;
        ZuControl::tool_tip_calls.set_owner = [](const ZuObjectRef& object,
                                                 const ZuWindowRef& window) {
            ZuToolTipRef tip = AsToolTip(object);
            if (tip.IsValid())
                tip->SetOwner(window);
        };
        ZuControl::tool_tip_calls.set_title = [](const ZuObjectRef& object,
                                                 const ZuStringRef& caption, double x, double y,
                                                 bool delayed, bool tracking) -> bool {
            ZuToolTipRef tip = AsToolTip(object);
            return tip.IsValid() && tip->SetTitle(caption, x, y, delayed, tracking);
        };
        ZuControl::tool_tip_calls.dismiss = [](const ZuObjectRef& object) {
            ZuToolTipRef tip = AsToolTip(object);
            if (tip.IsValid())
                tip->Dismiss();
            else if (object.IsValid())
                object->Delete();
        };
    }
} control_calls;

} // namespace

ZuToolTip::ZuToolTip()
{
    ZuWinStyle tip_style;
    tip_style.SetBit(ZU_WINSTYLE_TOOL);
    tip_style.SetBit(ZU_WINSTYLE_TOPMOST);
    tip_style.SetBit(ZU_WINSTYLE_FRAMELESS);
    // A tip shows over the window the user works in and leaves it the keys.
    tip_style.SetBit(ZU_WINSTYLE_NO_ACTIVATION);
    style = tip_style;
}

// Insertion and removal of the event spy both take their mask from here, so that the two match.
ZuEventMask ZuToolTip::PressMask()
{
    ZuEventMask mask;
    mask.SetBit(ZU_EVENT_PRESS);
    return mask;
}

void ZuToolTip::Delete()
{
    if (deleted)
        return;
    // Set before any teardown step, so a Delete that arrives while this one is running returns at
    // once.
    deleted = true;
    // Holds a handle to the tip while the registrations are being removed.
    ZuToolTipRef self(this);
    if (watching_presses) {
        watching_presses = false;
        ZuEvent::RemoveEventSpy(self, ZuAtomRef("Dismiss"), PressMask());
    }
    owner = ZuWindowNull;
    if (ticking) {
        const ZuAppRef& app_now = ZuApp::Current();
        // The arguments repeat the id and the flag given to InsertTickResponder in SetTitle.
        if (app_now.IsValid())
            app_now->RemoveTickResponder(ZuToolTipRef(this), kShowTick, false);
        ticking = false;
    }
    Close();
    if (tip.IsValid()) {
        ZuTextTagRef old = tip;
        // The member is emptied before the view is deleted, so code reached from that Delete finds
        // no tip instead of a dying one.
        tip = ZuTextTagNull;
        old->Delete();
    }
    ZuWindow::Delete();
}

bool ZuToolTip::Dismiss()
{
    ZuToolTipRef self(this);
    self->Delete();
    return true;
}

void ZuToolTip::KeepInside(double& x, double& y, double w, double h)
{
    unsigned display = 0;
    ZuRect screen;
    if (!ZuGrailWindow::GetDisplayFromPoint(x, y, display) ||
        !ZuGrailWindow::GetDisplayBox(screen, display))
        return;
    // Only the right and bottom edges are enforced. With X2 at 1920, a tip 50 wide at x = 1900
    // would end at 1950, so x becomes 1920 - 50 - 1 = 1869. If the display cannot be found, the
    // point stays as it was.
    if (x + w >= screen.X2())
        x = screen.X2() - w - 1;
    if (y + h >= screen.Y2())
        y = screen.Y2() - h - 1;
}

bool ZuToolTip::SetTitle(const ZuStringRef& text, double x, double y, bool delayed, bool tracking)
{
    // The qualified call matters: the one-argument SetTitle is overridden below to call this
    // method, so a virtual call would recurse without end.
    ZuWindow::SetTitle(text);
    // A tip may be given a new title while it exists; the old text view is detached and deleted
    // before its successor is made.
    if (tip.IsValid()) {
        ZuTextTagRef old = tip;
        tip = ZuTextTagNull;
        old->SetParent(ZuViewNull);
        old->Delete();
    }
    is_tracking = tracking;

    tip = ZuNew<ZuTextTag>(Zuvi_app_zone);
    tip->InitGeom(0, 0, box.DX(), box.DY(), text, ZuViewRef(this));
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsValid())
        tip->SetFont(look->RetSmallFont());
    tip->SetColor(ZuColorPixel(ZU_COLOR_TOOLTIP_TEXT));

    // The view was created with the window's old size, so it is measured only now that it has its
    // text and font. A minimum of 100 x 14 gives 108 x 18 for both view and window, and KeepInside
    // needs that final size before the window is placed.
    double w = 0, h = 0;
    tip->GetMinSize(w, h);
    w += 8;
    h += 4;
    KeepInside(x, y, w, h);
    tip->SetSize(w, h);
    SetWindowOrigin(x, y);
    SetSize(w, h);

    // A press anywhere in the program takes the tip down, before the press
    // does anything else.
    if (!watching_presses) {
        watching_presses = true;
        ZuEvent::InsertEventSpy(ZuToolTipRef(this), ZuAtomRef("Dismiss"), PressMask());
    }

    // A new title during a pending show leaves the running delay alone. Without an application no
    // tick is requested, and ticking stays false.
    if (delayed && !ticking) {
        const ZuAppRef& app_now = ZuApp::Current();
        if (app_now.IsValid()) {
            const unsigned delay = look.IsValid() ? look->RetToolTipDelay() : 200;
            app_now->InsertTickResponder(ZuToolTipRef(this), static_cast<int>(delay), kShowTick,
                                         false);
            ticking = true;
        }
    }
    return true;
}

bool ZuToolTip::SetTitle(const ZuStringRef& title)
{
    return SetTitle(title, 0, 0, false, false);
}

bool ZuToolTip::SetTracking(bool tracking)
{
    is_tracking = tracking;
    return true;
}

bool ZuToolTip::RetTracking() const
{
    return is_tracking;
}

void ZuToolTip::Tick(unsigned id)
{
    if (id == kShowTick) {
        // The pending show is over, so a later Delete has no tick responder to remove.
        ticking = false;
        const ZuEventRef& event = ZuEvent::Current();
        if (is_tracking && event.IsValid()) {
            ZuWindowRef over = event->RetWindow().IsValid() &&
                                       event->RetWindow()->IsKindOf(ZuWindowRef::RetRuntime())
                                   ? ZuWindowRef(event->RetWindow())
                                   : ZuWindowRef();
            if (over.IsValid()) {
                double ox = 0, oy = 0;
                over->GetWindowOrigin(ox, oy);
                // Event coordinates are relative to the window under the pointer, so its origin is
                // added to get screen coordinates, and 20 more puts the tip below the pointer.
                // With the origin at (300, 200) and the pointer at (40, 10), the tip goes to (340,
                // 230). Without an event or such a window it stays where SetTitle put it.
                double x = event->RetX() + ox;
                double y = event->RetY() + oy + 20;
                double w = 0, h = 0;
                GetSize(w, h);
                KeepInside(x, y, w, h);
                SetWindowOrigin(x, y);
            }
        }
        ShowNormal();
    }
    // The base class receives every tick, the show tick included.
    ZuWindow::Tick(id);
}

void ZuToolTip::DrawBack(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuWindow::DrawBack(port, rect);
    if (port.IsValid())
        port->RetAdorner()->FillRect(box, ZU_COLOR_TOOLTIP_BACK, 0);
}

void ZuToolTip::DrawFront(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuWindow::DrawFront(port, rect);
    if (port.IsValid())
        port->RetAdorner()->DrawRect(box, ZU_COLOR_TOOLTIP_FRAME, 0);
    if (tip.IsValid())
        tip->SetColor(ZuColorPixel(ZU_COLOR_TOOLTIP_TEXT));
}

void ZuToolTip::StoreInstance(const ZuStorageRef& s)
{
    // The base part comes first, then the record with the text view and the tracking flag;
    // RestoreInstance reads in the same order.
    ZuWindow::StoreInstance(s);
    s << ToolTipRecord() << ZuStorageSync::begin;
    s->StoreObject(tip);
    s->StoreBool(is_tracking);
    s << ZuStorageSync::end;
}

void ZuToolTip::RestoreInstance(const ZuStorageRef& s)
{
    ZuWindow::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    ZuObjectRef restored;
    s->RestoreObject(restored, ZuTextTagRef::RetRuntime());
    is_tracking = s->RestoreBool(is_tracking);
    s >> ZuStorageSync::end;
    // An object of another class is dropped and tip left empty, which the methods using it allow
    // for by testing IsValid.
    tip = restored.IsValid() && restored->IsKindOf(ZuTextTagRef::RetRuntime())
              ? ZuTextTagRef(restored)
              : ZuTextTagRef();
}
