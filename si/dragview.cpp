/*
 * Carries a view across the screen in a window of its own and settles the drop with the view under
 * the pointer. SetDragView places the window, DragBegin lifts the view into it, and DragNotify
 * moves it and has FindDropView choose a target by check, enter, motion and leave steps.
 * ButtonRelease checks again, and DragDrop sends the commit, for which CommitDrop is the drag
 * view's side of the work. The flags lifted, started, checking and committing mark the phase,
 * while drop_view, drop_box and the drop point are shared by the search and the commit.
 */
#include "si/dragview.h"

#include <cmath>

#include "si/classfactory.h"
#include "si/event.h"
#include "si/flagscope.h"
#include "si/grailwdo.h"
#include "si/message.h"
#include "si/pubdata.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/values.h"

ZU_IMPLEMENT_CLASS(ZuDragView, "si/dragview", ZU_CLASS_PLAIN)

Zuvi_DragGridCalls ZuDragView::grid_calls;

ZuAtomRef ZuDragView::notify_drag_began;
ZuAtomRef ZuDragView::notify_drag_ended;
ZuAtomRef ZuDragView::notify_drop_committed;
ZuAtomRef ZuDragView::notify_drop_cancelled;
ZuAtomRef ZuDragView::do_check_drop;
ZuAtomRef ZuDragView::do_commit_smart_drop;

ZU_EXPORT_NOTIFY(ZuDragView, began, "notify_drag_began", &ZuDragView::notify_drag_began)
ZU_EXPORT_NOTIFY(ZuDragView, ended, "notify_drag_ended", &ZuDragView::notify_drag_ended)
ZU_EXPORT_NOTIFY(ZuDragView, committed, "notify_drop_committed", &ZuDragView::notify_drop_committed)
ZU_EXPORT_NOTIFY(ZuDragView, cancelled, "notify_drop_cancelled", &ZuDragView::notify_drop_cancelled)
ZU_EXPORT_NOTIFY(ZuDragView, check, "do_check_drop", &ZuDragView::do_check_drop)
ZU_EXPORT_NOTIFY(ZuDragView, smart, "do_commit_smart_drop", &ZuDragView::do_commit_smart_drop)
static Zuvi_NotifyExport zuvi_notify_commit_drop(&ZuDragViewRef::RetRuntime(), "CommitDrop",
                                                 "drag_object", nullptr);
static Zuvi_NotifyExport zuvi_notify_cancel_drop(&ZuDragViewRef::RetRuntime(), "CancelDrop",
                                                 "drag_object", nullptr);
ZU_EXPORT_ACTOR(ZuDragView, ValidateDropView)
ZU_EXPORT_ACTOR(ZuDragView, InvalidateDropView)

namespace {

ZuStorageSync& DragViewRecord()
{
    static ZuStorageSync record(
        "<ZuDragView drag_view drag_object auto_stop auto_oops auto_embed>");
    return record;
}

ZuDragView* AsDragView(ZuObject* o)
{
    return static_cast<ZuDragView*>(o);
}

// The three calls by name with the target object as their one argument.
#define T_TARGET_METHOD(NAME)                                                        \
    bool NAME##Thunk(const ZuMessageRef& msg, ZuObject* obj, Zuvi_TargetExport* exp) \
    {                                                                                \
        if (obj == nullptr) {                                                        \
            exp->SetCall(#NAME " (target)");                                         \
            exp->SetArg("ZuObjectRef", "target", "target object");                   \
            return false;                                                            \
        }                                                                            \
        ZuObjectRef target;                                                          \
        msg >> target;                                                               \
        AsDragView(obj)->NAME(target);                                               \
        return true;                                                                 \
    }                                                                                \
    Zuvi_TargetExport NAME##_export(&NAME##Thunk, ZuDragViewRef::RetRuntime());
// Each expansion serves two uses. Without an object it only describes the call's name and argument
// and answers false; with one it reads the target from the message, calls the method and answers
// true.
T_TARGET_METHOD(CommitDrop)
T_TARGET_METHOD(CommitConnect)
T_TARGET_METHOD(SubstituteTarget)
#undef T_TARGET_METHOD

void GetDragObject(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsDragView(o)->RetDragObject());
}
bool SetDragObjectDatum(const ZuValueRef& value, ZuObject* o)
{
    // An invalid value clears the drag object, whereas the flag setters below refuse it.
    return AsDragView(o)->SetDragObject(value.IsValid() ? value->RetObject() : ZuObjectNull);
}
void GetAutoStop(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsDragView(o)->RetAutoStop());
}
bool SetAutoStopDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsDragView(o)->SetAutoStop(value->RetBool());
}
void GetAutoOops(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsDragView(o)->RetAutoOops());
}
bool SetAutoOopsDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsDragView(o)->SetAutoOops(value->RetBool());
}
void GetAutoEmbed(ZuValueRef& value, ZuObject* o)
{
    value = ZuValueRef(AsDragView(o)->RetAutoEmbed());
}
bool SetAutoEmbedDatum(const ZuValueRef& value, ZuObject* o)
{
    return value.IsValid() && AsDragView(o)->SetAutoEmbed(value->RetBool());
}
void GetDropValid(ZuValueRef& value, ZuObject* o)
{
    // True only while a check is being reported. The item has no setter: ValidateDropView and
    // InvalidateDropView change the answer.
    value = ZuValueRef(AsDragView(o)->IsDropViewValid());
}

void DeclareDragViewData(ZuRuntime* runtime)
{
    static Zuvi_PubDataDef items[] = {
        {&ZuDragViewRef::RetRuntime(), "drag_object", "Drag object", &ZuObject_type, true, true,
         &GetDragObject, &SetDragObjectDatum},
        {&ZuDragViewRef::RetRuntime(), "auto_stop", "Automatic stop", &Bool_type, true, true,
         &GetAutoStop, &SetAutoStopDatum},
        {&ZuDragViewRef::RetRuntime(), "auto_oops", "Automatic oops animation", &Bool_type, true,
         true, &GetAutoOops, &SetAutoOopsDatum},
        {&ZuDragViewRef::RetRuntime(), "auto_embed", "Automatic embedding on drop", &Bool_type,
         true, true, &GetAutoEmbed, &SetAutoEmbedDatum},
        {&ZuDragViewRef::RetRuntime(), "is_drop_view_valid", "Is drop view valid ?", &Bool_type,
         true, false, &GetDropValid, nullptr},
    };
    for (Zuvi_PubDataDef& item : items)
        runtime->PublishData(item);
}
Zuvi_PubDataExport drag_view_data(&DeclareDragViewData, ZuDragViewRef::RetRuntime());

double Trunc(double v)
{
    // Cuts towards zero: 3.7 gives 3 and -3.7 gives -3.
    return std::trunc(v);
}

// Width and height of a box counted inclusively, 0 for an empty box.
bool InsideBox(const ZuRect& box, double x, double y)
{
    // The point is relative to the box's own corner, so the box's position plays no part. Both
    // ends count: with a DX of 10, 0 and 10 are inside.
    return x >= 0 && x <= box.DX() && y >= 0 && y <= box.DY();
}

bool InsideInclusive(const ZuRect& box, double x, double y)
{
    return !box.IsEmpty() && x >= box.X1() && x <= box.X2() && y >= box.Y1() && y <= box.Y2();
}

// The window's "BuilderGrid" when it holds a grid view; anything else
// stored under that name is no grid and is ignored.
ZuObjectRef BuilderGrid(const ZuWindowRef& window)
{
    ZuObjectRef grid;
    ZuRuntimeRef grid_class;
    // Each test guards the next one. The grid class is looked up by name, and where no such class
    // is known there is no grid.
    if (window.IsInvalid() || !window->GetAttribute("BuilderGrid", grid, 0) || grid.IsInvalid() ||
        !ZuClassFactory::GetClass("ZuGridView", grid_class) || !grid->IsKindOf(grid_class))
        return ZuObjectNull;
    return grid;
}

} // namespace

ZuDragView::ZuDragView()
{
    style.SetBit(ZU_WINSTYLE_TOPMOST);
    style.SetBit(ZU_WINSTYLE_FRAMELESS);
}

void ZuDragView::Delete()
{
    ZuDragViewRef self(this);
    // A view still held here is deleted with the window. After DragForget the handle is empty, and
    // so a dropped view outlives its drag. The handle is cleared before the deletion so that a
    // nested call finds nothing left to delete.
    if (drag_view.IsValid()) {
        ZuViewRef v = drag_view;
        drag_view = ZuViewNull;
        v->Delete();
    }
    drag_object = ZuObjectNull;
    drop_view = ZuViewNull;
    restrict_window = ZuWindowNull;
    ZuWindow::Delete();
}

void ZuDragView::Report(const ZuAtomRef& event)
{
    QuickReport(event, 1);
}

bool ZuDragView::Step(const ZuViewRef& view, ZuDragDropProtocol step)
{
    // An empty view answers false, so callers may send a step to a previous target that does not
    // exist.
    return view.IsValid() && view->DragAndDrop(drop_box, ZuObjectRef(this), step);
}

// ---------------------------------------------------------------------------
// Configuration
// ---------------------------------------------------------------------------

void ZuDragView::SetDragBox(const ZuRect& box)
{
    Close();
    SetWindowBox(box);
    ShowNormal();
}

void ZuDragView::SetDragView(const ZuViewRef& view)
{
    // The earlier view is let go first; if it was lifted, it leaves this window and gets its saved
    // state back.
    if (drag_view.IsValid())
        DragForget();
    ZuWindowRef view_window;
    // A view is kept only if it has a window, since its box must become a screen position: a box
    // at (20, 10) in a window at (100, 50) opens the drag window at (120, 60). Otherwise drag_view
    // stays empty and DragBegin does nothing.
    if (view.IsValid() && view->GetWindow(view_window) && view_window.IsValid()) {
        double ox = 0, oy = 0;
        view_window->GetWindowOrigin(ox, oy);
        ZuRect box = view->RetBox();
        box.MoveOrigin(ox, oy);
        SetDragBox(box);
        drag_view = view;
    } else {
        Close();
    }
}

bool ZuDragView::SetDragObject(const ZuObjectRef& object)
{
    drag_object = object;
    return true;
}

const ZuViewRef& ZuDragView::RetDragView() const
{
    return drag_view;
}

const ZuObjectRef& ZuDragView::RetDragObject() const
{
    return drag_object;
}

void ZuDragView::DropOnlyInView(const ZuViewRef& view)
{
    // An invalid view lifts the restriction. A valid one without a window leaves it on with an
    // empty restrict_window, which no target matches, so FindDropView then finds nowhere to drop.
    restricted = view.IsValid();
    ZuWindowRef view_window;
    if (restricted && view->GetWindow(view_window)) {
        restrict_window = view_window;
        view->GetBox(restrict_box);
    } else {
        restrict_window = ZuWindowNull;
        restrict_box = ZuRect();
    }
}

void ZuDragView::SetHotSpot(double x, double y)
{
    // Holds for one drag, as ButtonRelease clears both spots. If none is set, the first DragNotify
    // takes the pointer's position.
    hot_x = Trunc(x);
    hot_y = Trunc(y);
    hot_spot_set = true;
}

void ZuDragView::SetDetectSpot(double x, double y)
{
    // An offset from the pointer, not a point of the drag window: FindDropView adds it to the drop
    // point and uses the sum as a drop box of a single point.
    detect_x = Trunc(x);
    detect_y = Trunc(y);
    detect_spot_set = true;
}

bool ZuDragView::GetHotSpot(double& x, double& y) const
{
    if (!hot_spot_set)
        return false;
    x = hot_x;
    y = hot_y;
    return true;
}

bool ZuDragView::GetDetectSpot(double& x, double& y) const
{
    if (!detect_spot_set)
        return false;
    x = detect_x;
    y = detect_y;
    return true;
}

bool ZuDragView::SetAutoStop(bool flag)
{
    auto_stop = flag;
    return true;
}

bool ZuDragView::SetAutoOops(bool flag)
{
    auto_oops = flag;
    return true;
}

bool ZuDragView::SetAutoEmbed(bool flag)
{
    auto_embed = flag;
    return true;
}

bool ZuDragView::RetAutoStop() const
{
    return auto_stop;
}

bool ZuDragView::RetAutoOops() const
{
    return auto_oops;
}

bool ZuDragView::RetAutoEmbed() const
{
    return auto_embed;
}

// ---------------------------------------------------------------------------
// Lifting and letting go
// ---------------------------------------------------------------------------

void ZuDragView::DragBegin()
{
    if (drag_view.IsInvalid())
        return;
    ZuViewRef old_parent;
    drag_view->GetParent(old_parent);
    drag_view->SetParent(ZuViewNull);
    if (old_parent.IsValid())
        old_parent->Display(true);
    // Saved after the view has left its old parent and before UndoDragEnd changes its flags,
    // because DragEnd puts exactly this state back.
    saved_state = drag_view->RetState();
    UndoDragEnd();
    Report(notify_drag_began);
}

void ZuDragView::DragEnd()
{
    if (!lifted)
        return;
    // The handle in drag_view is kept, so that a commit can still place the view and UndoDragEnd
    // can lift it again.
    if (drag_view.IsValid()) {
        drag_view->SetParent(ZuViewNull);
        drag_view->SetState(saved_state, false);
    }
    lifted = false;
}

void ZuDragView::UndoDragEnd()
{
    // This is the lift itself, used by DragBegin and again by DragDrop after a failed commit. The
    // lifted flag keeps it from being done twice.
    if (lifted || drag_view.IsInvalid())
        return;
    drag_view->SetParent(ZuViewRef(this));
    drag_view->SetOrigin(0, 0);
    lifted = true;
    // These three changes last only while the view is carried; DragEnd undoes them with the saved
    // state.
    drag_view->ChangeState(ZU_VIEW_NO_DETECT, true, false);
    drag_view->ChangeState(ZU_VIEW_NO_UI_INSPECT, true, false);
    drag_view->ChangeState(ZU_VIEW_OK_ACTIVE, false, false);
    Display(true);
}

void ZuDragView::DragForget()
{
    // DragEnd still needs drag_view, so the handle is emptied after it. From then on Delete leaves
    // the view alone.
    DragEnd();
    drag_view = ZuViewNull;
    Report(notify_drag_ended);
}

void ZuDragView::DragOops()
{
    double cx = 0, cy = 0;
    GetWindowOrigin(cx, cy);
    // Ten equal steps lead back to the start. From 200 to 100, dx is -100 and the window stands at
    // 190, 180 and so on down to 100. Each place is reckoned from the slide's beginning, so cut
    // fractions do not add up.
    const double dx = start_x - cx, dy = start_y - cy;
    for (int i = 1; i <= 10; ++i) {
        SetWindowOrigin(Trunc(cx + dx * i / 10), Trunc(cy + dy * i / 10));
        // The loop handles no events between steps, so each position is redrawn at once.
        if (screen_window.IsValid())
            screen_window->Redraw();
    }
}

// ---------------------------------------------------------------------------
// Following the pointer
// ---------------------------------------------------------------------------

void ZuDragView::DragNotify(const ZuEventRef& event)
{
    ZuDragViewRef self(this);
    // The first call only sets the drag up: it grabs the events, settles the hot spot and notes
    // the place that DragOops slides back to. The window first moves at the second call.
    if (!started) {
        ZuEvent::GrabWindowEvents(ZuObjectRef(this), true);
        started = true;
        if (!hot_spot_set)
            SetHotSpot(event->RetX(), event->RetY());
        double ox = 0, oy = 0;
        GetWindowOrigin(ox, oy);
        start_x = Trunc(ox);
        start_y = Trunc(oy);
        return;
    }
    double gx = 0, gy = 0;
    if (screen_window.IsValid())
        screen_window->GetOrigin(gx, gy);
    else
        GetWindowOrigin(gx, gy);
    // Event positions are relative to the window, and gx, gy make them screen positions. With the
    // window at (120, 60), the event at (7, 4) and the hot spot at (5, 4), the drop point is (127,
    // 64) and the window goes to (122, 60), which keeps the hot spot under the pointer.
    drop_x = event->RetX() + gx;
    drop_y = event->RetY() + gy;
    SetWindowOrigin(event->RetX() - hot_x + gx, event->RetY() - hot_y + gy);
    if (screen_window.IsValid())
        screen_window->Redraw();
    FindDropView();
}

bool ZuDragView::FindDropView()
{
    const ZuViewRef prev = drop_view;
    ZuRect own;
    GetWindowBox(own);
    // With the hot spot inside the drag window, that window itself lies under the pointer and has
    // to be passed over to reach the one below. With the spot outside, nothing is skipped.
    const unsigned skip = InsideBox(own, hot_x, hot_y) ? 1 : 0;
    ZuGrailWindowRef found;
    ZuWindowRef target;
    if (ZuGrailWindow::FindOwnWindow(drop_x, drop_y, found, skip) && found.IsValid()) {
        const ZuObjectRef& owner = found->RetWindow();
        if (owner.IsValid() && owner->IsKindOf(ZuWindowRef::RetRuntime()))
            target = ZuWindowRef(owner);
    }
    bool usable = target.IsValid();
    double lx = 0, ly = 0;
    if (usable) {
        double ox = 0, oy = 0;
        target->GetWindowOrigin(ox, oy);
        // The drop box is in the target window's coordinates. Without a detect spot it is the drag
        // window's own box: at (120, 60) over a target at (100, 50) it starts at (20, 10).
        if (detect_spot_set) {
            const double x = detect_x + drop_x - ox, y = detect_y + drop_y - oy;
            drop_box = ZuRect(x, y, x, y);
        } else {
            drop_box = own;
            drop_box.MoveOrigin(-ox, -oy);
        }
        lx = drop_x - ox;
        ly = drop_y - oy;
        // DropOnlyInView took its box in the coordinates of the view's window, so the local point
        // is compared, not the screen point.
        if (restricted && (target != restrict_window || !InsideInclusive(restrict_box, lx, ly)))
            usable = false;
    }
    if (!usable) {
        // The flag still holds the previous motion's result here, so only a target that had been
        // accepted is told of the leave.
        if (drop_valid)
            Step(drop_view, ZU_DDP_DRAGnDROP_LEAVE);
        drop_view = ZuViewNull;
        drop_valid = false;
        return false;
    }
    ZuViewRef under;
    // Where no view is detected, the window itself is the target.
    if (!target->Detect(lx, ly, under, auto_embed) || under.IsInvalid())
        under = target;
    drop_view = under;
    // Runs with drop_view already set, so that a SubstituteTarget call made during this step
    // replaces it before the check.
    Step(drop_view, ZU_DDP_DRAGnDROP_SUBST);
    drop_valid = drop_view.IsValid();
    // Only a change of target brings a full check; over the same one the earlier acceptance
    // stands. A refused target is emptied below, so it differs from the view found at the next
    // motion and is asked again.
    if (drop_view.IsValid() && drop_view != prev) {
        drop_valid = Step(drop_view, ZU_DDP_DRAGnDROP_CHECK);
        {
            // While this scope lasts, observers can read the drop point, view and box, and
            // ValidateDropView or InvalidateDropView can overrule the target's own answer.
            const ZuFlagScope check(checking, true);
            Report(do_check_drop);
        }
        if (!drop_valid)
            drop_view = ZuViewNull;
    }
    if (drop_view != prev) {
        // The old target hears its leave before the new one hears its enter.
        Step(prev, ZU_DDP_DRAGnDROP_LEAVE);
        if (drop_valid)
            Step(drop_view, ZU_DDP_DRAGnDROP_ENTER);
    } else if (drop_valid) {
        Step(drop_view, ZU_DDP_DRAGnDROP_MOTION);
    }
    return drop_valid;
}

void ZuDragView::ButtonRelease(const ZuEventRef& event)
{
    ZuDragViewRef self(this);
    // Brings the target up to date with the place of the release. It must come before the resets:
    // on a release without an earlier motion, this call sets started and takes the grab that is
    // given back below.
    DragNotify(event);
    started = false;
    hot_spot_set = false;
    detect_spot_set = false;
    ZuEvent::GrabWindowEvents(ZuObjectRef(this), false);
    // Here the release ends only the grab: the view stays lifted, no drop is tried and no outcome
    // is reported.
    if (!auto_stop)
        return;
    // Asked again because the last check may date from the moment the pointer entered this target.
    if (drop_view.IsValid() && Step(drop_view, ZU_DDP_DRAGnDROP_CHECK) && DragDrop()) {
        // Letting go first empties drag_view, so that Delete spares the dropped view. The report
        // must come before Delete, while this object can still be asked.
        DragForget();
        Report(notify_drop_committed);
        Close();
        Delete();
    } else if (auto_oops) {
        DragOops();
        // In this branch the window and the view it carries live on after the report; the branch
        // below lets the view go and deletes the window.
        Report(notify_drop_cancelled);
    } else {
        DragOops();
        DragForget();
        Report(notify_drop_cancelled);
        Close();
        Delete();
    }
}

// ---------------------------------------------------------------------------
// Dropping
// ---------------------------------------------------------------------------

bool ZuDragView::DragDrop()
{
    if (drag_view.IsInvalid())
        return false;
    ZuWindowRef drop_window;
    if (drop_view.IsValid() && drop_view->GetWindow(drop_window) && drop_window.IsValid()) {
        double ox = 0, oy = 0;
        drop_window->GetWindowOrigin(ox, oy);
        // From here the drop point is relative to the drop view's window: 127 on the screen over a
        // window at 100 becomes 27. GetDropOrigin therefore answers in screen coordinates during a
        // check and in window coordinates during a commit.
        drop_x -= ox;
        drop_y -= oy;
    } else {
        drop_x = drop_y = 0;
    }
    // The view must be free and have its own state back before the commit, since CommitDrop may
    // give it a new parent.
    DragEnd();
    // CommitDrop returns nothing, so it signals a refusal through this flag, which outweighs a
    // true answer from the target. It is cleared to keep an earlier refusal out.
    refused = false;
    if (drop_view.IsValid() && Step(drop_view, ZU_DDP_DRAGnDROP_COMMIT) && !refused)
        return true;
    // Lifted again, so that the window still has its view to show on the way back.
    UndoDragEnd();
    return false;
}

void ZuDragView::CommitDrop(const ZuObjectRef& given)
{
    // Without automatic embedding, observers place the object themselves; the committing flag
    // opens the drop getters to them during the report.
    if (!auto_embed) {
        const ZuFlagScope commit(committing, true);
        Report(do_commit_smart_drop);
        return;
    }
    // A view without an object of its own for drops sends an empty target:
    // it means the view itself.
    const ZuObjectRef target = given.IsValid() ? given : ZuObjectRef(drop_view);
    // Returns without setting refused, so the target's own answer to the commit step decides.
    if (target.IsInvalid() || !target->IsKindOf(ZuViewRef::RetRuntime()))
        return;
    const ZuViewRef into(target);
    const ZuViewState& into_state = into->RetState();
    // Embedding is refused where the target bars changes or inspection, where no view is carried,
    // and where the drag object is something other than the carried view.
    if (into_state.TestBit(ZU_VIEW_NO_UI_MODIF) || into_state.TestBit(ZU_VIEW_NO_UI_INSPECT) ||
        drag_view.IsInvalid() || drag_object.Resolve() != drag_view.Resolve()) {
        refused = true;
        return;
    }
    double x = drop_box.X1(), y = drop_box.Y1();
    double dx = 0, dy = 0;
    drag_view->GetSize(dx, dy);
    ZuWindowRef into_window;
    into->GetWindow(into_window);
    const ZuObjectRef grid = BuilderGrid(into_window);
    // Both corners are aligned, so the size follows the grid as well. If (13, 13) and (43, 33)
    // become (16, 16) and (40, 32), a size of 30 x 20 turns into 24 x 16, which is then raised to
    // the view's minimum where it falls below.
    if (grid.IsValid() && grid_calls.align != nullptr) {
        double x2 = x + dx, y2 = y + dy;
        grid_calls.align(grid, x, y);
        grid_calls.align(grid, x2, y2);
        double min_dx = 0, min_dy = 0;
        drag_view->GetMinSize(min_dx, min_dy);
        dx = std::max(x2 - x, min_dx);
        dy = std::max(y2 - y, min_dy);
    }
    drag_view->SetParent(into);
    drag_view->SetOrigin(x, y);
    drag_view->SetSize(dx, dy);
    drag_view->Display(true);
}

void ZuDragView::CommitConnect(const ZuObjectRef&) {}

void ZuDragView::SubstituteTarget(const ZuObjectRef& target)
{
    // Anything but a view is ignored, and the target found before stands.
    if (target.IsValid() && target->IsKindOf(ZuViewRef::RetRuntime()))
        drop_view = ZuViewRef(target);
}

bool ZuDragView::GetDropOrigin(double& x, double& y) const
{
    // This getter and the two below answer only during a check or commit report; at other times
    // the caller's variables stay untouched.
    if (!checking && !committing)
        return false;
    x = drop_x;
    y = drop_y;
    return true;
}

bool ZuDragView::GetDropView(ZuViewRef& view) const
{
    if (!checking && !committing)
        return false;
    view = drop_view;
    return true;
}

bool ZuDragView::GetDropBox(ZuRect& box) const
{
    if (!checking && !committing)
        return false;
    box = drop_box;
    return true;
}

bool ZuDragView::IsDropViewValid() const
{
    return checking && drop_valid;
}

bool ZuDragView::ValidateDropView()
{
    if (!checking)
        return false;
    // An observer can overrule a refusal, but cannot make an absent target valid.
    drop_valid = drop_view.IsValid();
    return true;
}

bool ZuDragView::InvalidateDropView()
{
    if (!checking)
        return false;
    drop_valid = false;
    return true;
}

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------

void ZuDragView::StoreInstance(const ZuStorageRef& s)
{
    ZuWindow::StoreInstance(s);
    s << DragViewRecord() << ZuStorageSync::begin;
    // Only the carried objects and the three flags are stored. The spots, the restriction and the
    // phase of a running drag are not.
    s->StoreObject(drag_view);
    s->StoreObject(drag_object);
    s->StoreBool(auto_stop);
    s->StoreBool(auto_oops);
    s->StoreBool(auto_embed);
    s << ZuStorageSync::end;
}

void ZuDragView::RestoreInstance(const ZuStorageRef& s)
{
    ZuWindow::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    ZuObjectRef v;
    s->RestoreObject(v, ZuViewRef::RetRuntime());
    // Read into a plain object handle first, because an object that is no view must leave
    // drag_view empty.
    drag_view = v.IsValid() && v->IsKindOf(ZuViewRef::RetRuntime()) ? ZuViewRef(v) : ZuViewNull;
    s->RestoreObject(drag_object, ZuObjectRef::RetRuntime());
    auto_stop = s->RestoreBool(auto_stop);
    auto_oops = s->RestoreBool(auto_oops);
    auto_embed = s->RestoreBool(auto_embed);
    s >> ZuStorageSync::end;
}
