/*
 * Shows a window of visible rows over count entries, where first is the entry in the top row and
 * selected is an entry's index or -1. CreateScroller comes first, then UpdateScroller takes the
 * entries and resets that state. Select moves the window and sets the bar to match, while OnScroll
 * moves the window to match the bar. Mouse serves press, drag and release alike, giving the bar
 * its own column and turning the rest into a reported selection. These three ask for a redisplay
 * when they change the state; UpdateScroller itself asks for none.
 */
#include "app/scrolllist.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/clippedline.h"
#include "si/adorner.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/grail.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/textstyle.h"
#include "si/window.h"

ZU_IMPLEMENT_CLASS(CScrollList, "app/scrolllist", ZU_CLASS_PLAIN)
ZU_EXPORT_NOTIFY(CScrollList, modify, "notify_Modify", &CScrollList::notify_Modify)
ZU_EXPORT_OBSERVER(CScrollList, OnScroll)

ZuAtomRef CScrollList::notify_Modify;

namespace {

const double kRow = 16;
const double kBar = 17;

// A whole number of a double, kept within int (what is not a number: 0).
int ToInt(double v)
{
    if (!(v == v))
        return 0;
    const double lo = std::numeric_limits<int>::min();
    const double hi = std::numeric_limits<int>::max();
    // Clamped while still a double, because converting a value outside int's range is undefined.
    return int(std::trunc(std::min(hi, std::max(lo, v))));
}

// Narrows the port's clip to a rectangle for its lifetime and puts back the
// clip it found on every way out.
class ClipWithin {
public:
    ClipWithin(const ZuGrailPortRef& p, const ZuRect& r) : port(p)
    {
        port->GetClipRect(saved);
        ZuRect clip = r;
        // Intersected with the clip found, so that rows are not drawn where the port did not allow
        // it before.
        clip *= saved;
        port->SetClipRect(clip, 0);
    }
    ~ClipWithin() { port->SetClipRect(saved, 0); }
    ClipWithin(const ClipWithin&) = delete;
    ClipWithin& operator=(const ClipWithin&) = delete;

private:
    const ZuGrailPortRef& port;
    ZuRect saved;
};

} // namespace

void CScrollList::Delete()
{
    scroller = ZuScrollerRef();
    items = ZuListRef();
    ZuControl::Delete();
}

int CScrollList::RowsFor(double height) const
{
    // 0.0625 is 1 / kRow and must change with it. A height of 100 leaves 92 inside the margins,
    // 5.75 rows, so 5: a partial row is not counted.
    return std::max(0, ToInt((height - 2 * margin) * 0.0625));
}

bool CScrollList::CreateScroller(double x, double y, double dx, double dy)
{
    SetOrigin(x, y);
    SetSize(dx, dy);
    scroller = ZuNew<ZuScroller>(Zuvi_app_zone, __LINE__, "app/scrolllist");
    scroller->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
    scroller->Initialise(x + dx - kBar - 2, y + margin, dy - 2 * margin, false, 0);
    scroller->SetParent(ZuViewRef(this));
    // The name must match the observer exported above, which is how the bar's reports reach
    // OnScroll.
    scroller->AttachObserver(ZuObjectRef(this), ZuScroller::notify_scrolled, ZuAtomRef("OnScroll"),
                             0);
    // UpdateScroller sizes the knob from this number, so the list must be placed before it gets
    // its entries.
    visible = RowsFor(dy);
    return true;
}

bool CScrollList::UpdateScroller(const ZuListRef& new_items)
{
    items = new_items;
    count = items.IsValid() ? ToInt(double(items->TotalCount())) : 0;
    selected = -1;
    first = 0;
    const double n = double(count) - visible;
    // n is how many rows the window can move down. Ten entries in 4 rows give n = 6, a ratio of 1
    // / 7 and a step of 1 / 6; when everything fits, the ratio is 1 and nothing is divided by n.
    const double ratio = n + 1 > 0 ? 1 / (n + 1) : 1.0;
    if (scroller.IsValid()) {
        scroller->SetVisibleRatio(ratio);
        // An arrow moves the list one row a step: the bar's value runs
        // over the n rows the window can start at after the first.
        scroller->SetIncrement(n > 0 ? 1 / n : 2 * ratio);
    }
    return true;
}

bool CScrollList::Select(int index)
{
    if (index >= count)
        index = count - 1;
    if (index < -1)
        index = -1;
    if (index == selected)
        return true;
    selected = index;
    const int shown = std::max(index, 0);
    if (shown < first || shown >= first + visible) {
        // t is the last entry to show, half a window below the selected one. With 20 entries, 5
        // rows and index 12, t is 14 and first 10, so 12 stands in the middle; index 19 gives t 19
        // and first 15.
        const int t = std::min(shown + visible / 2, count - 1);
        first = std::max(0, t + 1 - visible);
    }
    if (scroller.IsValid())
        scroller->SetVisibleValue(count - visible > 0 ? double(first) / (count - visible) : 0.0);
    Display(true);
    return true;
}

bool CScrollList::OnScroll(const ZuObjectRef&, unsigned)
{
    if (scroller.IsInvalid())
        return true;
    // The nearest row: a value of k steps of 1 / n, summed, may fall a
    // hair short of k.
    const double v = scroller->RetVisibleValue();
    const int top = std::max(0, ToInt(std::round(v * (count - visible))));
    if (top != first) {
        first = top;
        Display(true);
    }
    return true;
}

void CScrollList::Mouse(const ZuEventRef& event, Step step)
{
    if (event.IsInvalid())
        return;
    const double ex = event->RetX(), ey = event->RetY();
    if (ex - box.X1() >= box.DX() - kBar) {
        // The scroll bar's column: the bar's, never a selection.
        if (scroller.IsValid()) {
            if (step == PRESS)
                scroller->ButtonPress(event);
            else if (step == DRAG)
                scroller->DragNotify(event);
            else
                scroller->ButtonRelease(event);
        }
    } else {
        // Above the first row (a drag leaving the list upwards) stays on
        // the first visible row; below the last entry, the last entry.
        int r = ToInt(std::trunc(ey - box.Y1() - margin) / kRow) + first;
        // A point 50 pixels below the box's top gives (50 - 4) / 16, cut to row 2. The limit by
        // count comes last, so an empty list gives -1, which equals selected and reports nothing.
        r = std::max(r, first);
        r = std::min(r, count - 1);
        if (r != selected) {
            // Stored before the report, so that an observer asking for the selection gets the new
            // row.
            selected = r;
            Display(true);
            QuickReport(notify_Modify, 1);
        }
    }
    if (step == PRESS)
        ZuControl::ButtonPress(event);
    else if (step == DRAG)
        ZuControl::DragNotify(event);
    else
        ZuControl::ButtonRelease(event);
    if (window.IsInvalid())
        return;
    if (step == RELEASE) {
        // Press and drag make this list the window's dragging view; without this it would stay so
        // after the button is up.
        window->SetDraggingView(ZuViewNull);
        return;
    }
    window->SetDraggingView(ZuViewRef(this));
    if (step == DRAG) {
        ZuAdornerRef adorner = RetAdorner();
        if (adorner.IsValid())
            adorner->Flush(ZU_FLUSH_SYNC);
    }
}

void CScrollList::ButtonPress(const ZuEventRef& event)
{
    Mouse(event, PRESS);
}

void CScrollList::DragNotify(const ZuEventRef& event)
{
    Mouse(event, DRAG);
}

void CScrollList::ButtonRelease(const ZuEventRef& event)
{
    Mouse(event, RELEASE);
}

void CScrollList::NotifyGeometryChange(const ZuRect& old_box)
{
    if (scroller.IsValid())
        visible = RowsFor(box.DY());
    ZuControl::NotifyGeometryChange(old_box);
}

void CScrollList::DrawFront(const ZuGrailPortRef& port, const ZuRect& area)
{
    if (port.IsInvalid()) {
        ZuControl::DrawFront(port, area);
        return;
    }
    const double x1 = box.X1(), y1 = box.Y1();
    const double w = box.DX(), h = box.DY();
    const ZuLookManRef& look = ZuLookMan::Current();
    if (look.IsValid() && look->RetSysFont().IsValid())
        port->SetFont(look->RetSysFont());
    const ZuColorPixel white(1.0, 1.0, 1.0, 0.0);
    const ZuColorPixel grey(0.5, 0.5, 0.5, 0.0);
    const ZuColorPixel black(0.0, 0.0, 0.0, 0.0);
    // The last pixel column of the rows: 178 for a box 200 wide at 0, with 179 to 199 left to the
    // margin and the bar.
    const double right = x1 + w - kBar - margin - 1;
    port->SetForeColor(white);
    port->FillRect(x1 + margin, y1 + margin, right, y1 + h - margin - 1);
    // Only the rows that meet the area to draw are visited.
    const ZuRect shown = Zuvi_VisibleArea(port, area, window);
    int from = 0, to = -1;
    if (!shown.IsEmpty()) {
        from = std::max(0, ToInt(std::floor((shown.Y1() - y1 - margin) / kRow)));
        // floor, not a cut toward zero: an area ending 3 pixels above the rows gives -1 and so no
        // row, where cutting would give row 0.
        to = std::min(visible - 1, ToInt(std::floor((shown.Y2() - y1 - margin) / kRow)));
    }
    const ZuTextStyle style(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE);
    // A name wider than the rows is cut at their right edge: the scroll
    // bar and the frame beside them keep their pixels.
    {
        // The enclosing block ends this clip before the frame is drawn, which lies outside the
        // rows.
        const ClipWithin rows(port, ZuRect(x1 + margin, y1 + margin, right, y1 + h - margin - 1));
        for (int r = from; r <= to; ++r) {
            const double top = y1 + margin + kRow * r;
            const long long e = (long long)first + r;
            if (e == selected) {
                port->SetForeColor(grey);
                port->FillRect(x1 + margin, top, right, top + 15);
                port->SetForeColor(white);
            } else {
                port->SetForeColor(black);
            }
            if (items.IsInvalid() || e < 0 || e >= count)
                continue;
            ZuObjectRef entry;
            if (items->Get(unsigned(e), entry) && entry.IsValid() &&
                entry->IsKindOf(ZuStringRef::RetRuntime()))
                port->ShowText(x1 + margin + 2, top + 12, ZuStringRef(entry), 0, 0, style, 0.0);
        }
    }
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsValid()) {
        ZuFrameEdges edges;
        for (ZuFrameEdgeBit bit :
             {ZU_FRAME_TOP, ZU_FRAME_BOTTOM, ZU_FRAME_LEFT, ZU_FRAME_RIGHT, ZU_FRAME_CORNERS})
            edges.SetBit(bit);
        ZuRect frame(x1, y1, x1 + w - 1, y1 + h - 1);
        // Without this a box of no size would give a rectangle with its corners crossed.
        if (w <= 0 || h <= 0)
            frame = ZuRect();
        adorner->DrawFrame(ZuAtomRef("lumbra_Box"), frame, edges, ZU_CTRL_STATE_NORMAL, 0.0);
    }
    ZuControl::DrawFront(port, area);
}

bool CScrollList::SetEnable(bool enable)
{
    if (scroller.IsValid())
        scroller->ChangeState(ZU_VIEW_IS_ENABLED, enable, true);
    return ZuControl::SetEnable(enable);
}

bool CScrollList::SetVisible(bool shown)
{
    if (scroller.IsValid())
        scroller->ChangeState(ZU_VIEW_NO_DISPLAY, !shown, true);
    return ChangeState(ZU_VIEW_NO_DISPLAY, !shown, true);
}
