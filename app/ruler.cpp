/*
 * Paints a graduated scale with the document's guides across it, and turns presses, drags and
 * releases on it into changes to those guides. DrawFront sets the clip and hands over to
 * DrawGraduation, which settles the orientation, draws background and ticks, and ends with
 * DrawGuides. The orientation flags it sets choose the guide list and page axis for the pointer
 * methods too. A press stores the guide's index and the positions before the gesture; drags move
 * that guide; the release removes or places it and compares positions to decide whether the
 * document has changed. Guide changes reach the page view and the settings window through
 * NotifyGuideChange.
 */
#include "app/ruler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/pageview.h"
#include "app/setupdlg.h"
#include "si/adorner.h"
#include "si/event.h"
#include "si/fontman.h"
#include "si/rtclass.h"
#include "si/textstyle.h"
#include "si/window.h"

ZU_IMPLEMENT_CLASS(CRuler, "app/ruler", ZU_CLASS_PLAIN)

namespace {

// One row of the tick table: a scale up to upTo pixels per sub-unit gets a tick every step
// sub-units.
struct StepRow {
    double upTo;
    int step;
};
// The rows must stay in rising order of upTo, since StepForScale takes the first that fits. At its
// upper limit a row puts ticks 20 or 25 pixels apart (0.2 * 100 = 20, 0.5 * 50 = 25); just above a
// limit the next row brings them down to 5 or 10, so labels and ticks neither crowd nor thin out
// as the zoom changes.
const StepRow kSteps[] = {
    {0.0002, 100000}, {0.0005, 50000}, {0.002, 10000}, {0.005, 5000}, {0.02, 1000},
    {0.05, 500},      {0.2, 100},      {0.5, 50},      {2.0, 10},     {5.0, 5},
};

double ClampedZoom(const CViewRef& view)
{
    const double z = view->zoom;
    // Written as a negated comparison so that a zoom that is not a number also gives 0.01;
    // HitGuide divides by the result, which therefore stays between 0.01 and 100.
    if (!(z >= 0.01))
        return 0.01;
    return z > 100.0 ? 100.0 : z;
}

} // namespace

CRuler::~CRuler() {}

void CRuler::Delete()
{
    // The font was obtained from the font manager in DrawGraduation and is given back while the
    // reference still names it. At shutdown the manager may already be gone, hence the second
    // test.
    if (font.IsValid() && ZuFontMan::Current().IsValid())
        ZuFontMan::Current()->ReleaseFont(font);
    font = ZuGrailFontRef();
    document = CDocumentRef();
    viewSettings = CViewRef();
    pageView = CPageViewRef();
    ZuView::Delete();
}

void CRuler::SetPageView(const CPageViewRef& v)
{
    pageView = v;
}

void CRuler::SetMark(double position)
{
    if (markShown && markPosition == position)
        return;
    markShown = true;
    markPosition = position;
}

int CRuler::StepForScale(double s)
{
    // A scale of 0.3 passes the rows up to 0.2 and stops at 0.5, giving step 50 and ticks 15
    // pixels apart. Beyond 5 pixels per sub-unit each sub-unit has its tick.
    for (const StepRow& row : kSteps)
        if (s <= row.upTo)
            return row.step;
    return 1;
}

void CRuler::FormatLabel(char* out, std::size_t room, double value, bool unit)
{
    // With no room not even the terminating zero could be written, and the search for the point
    // below would read text that was never set.
    if (room == 0)
        return;
    if (unit)
        FormatInUnit(out, room, value, 0);
    else
        std::snprintf(out, room, "%.5f", value);
    // A text without a point is left whole, so the zeros of a whole number such as 100 are kept.
    char* point = std::strchr(out, '.');
    if (point == nullptr)
        return;
    std::size_t n = std::strlen(out);
    // Drops zeros from the end but never goes past the point: "12.50000" becomes "12.5", while
    // "3.00000" becomes "3." and loses its point in the next step.
    for (int i = 0; i < 5 && n > std::size_t(point - out) + 1 && out[n - 1] == '0'; i++)
        out[--n] = '\0';
    if (out + n - 1 == point)
        *point = '\0';
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void CRuler::DrawFront(const ZuGrailPortRef& port, const ZuRect& rect)
{
    if (port.IsInvalid())
        return;
    // The graduation runs past both ends of the ruler (the first tick may
    // lie before its first pixel, the zero is doubled on its outer side, a
    // label rises above its tick): the ruler marks only its own box,
    // whoever draws it and whatever clip the port had.
    ZuRect saved;
    // The port's clip is kept and put back after the drawing, so that whatever is drawn next on
    // the same port is not confined to the ruler's box.
    port->GetClipRect(saved);
    ZuRect clip = box;
    clip *= saved;
    port->SetClipRect(clip, 0);
    DrawGraduation(port, rect);
    port->SetClipRect(saved, 0);
}

void CRuler::DrawGraduation(const ZuGrailPortRef& port, const ZuRect& rect)
{
    (void)rect;
    const double x0 = box.X1(), y0 = box.Y1();
    double w = 0.0, h = 0.0;
    GetSize(w, h);
    // Only a drawing sets these flags. The pointer methods read vertical to choose between the two
    // guide lists, so until the first drawing they work on the list of the horizontal ruler.
    if (w > h)
        horizontal = true;
    else
        vertical = true;

    // Made at the first drawing that finds a font manager and then kept until Delete. Without one
    // the drawing goes on, and the label methods count widths and heights as 0.
    if (font.IsInvalid() && ZuFontMan::Current().IsValid())
        ZuFontMan::Current()->CreateFont(ZuStringRef("Arial"), ZuStringRef(""), 9.0, false, font);
    if (font.IsValid())
        port->SetFont(font);

    const ZuAdornerRef adorner = RetAdorner();
    if (adorner.IsValid()) {
        // The rectangle is given by its first and last pixels: a width of 200 from x0 = 10 ends at
        // 209. Below one pixel the corners would change places, so an empty rectangle is used.
        const ZuRect back = w < 1 || h < 1 ? ZuRect() : ZuRect(x0, y0, x0 + w - 1, y0 + h - 1);
        adorner->DrawFrame(ZuAtomRef("Zuvi_ScrollerHBack"), back, ZU_CTRL_STATE_NORMAL, 0);
    }

    // A scale that is not a number (a broken document) draws no ticks.
    if (!std::isfinite(scale) || !std::isfinite(start) || !std::isfinite(origin) || scale <= 0.0)
        return;
    const long long step = StepForScale(scale);
    // Both intervals are counted in ticks and become sub-units here: with step 50 and the default
    // intervals 5 and 10, labels fall every 250 and long ticks every 500. The product is made in
    // long long because a step can be as large as 100000.
    const long long every = (long long)labelInterval * step;
    const long long major = (long long)majorInterval * step;
    const double d = start - origin;
    // Values past the range of whole numbers draw nothing either.
    if (!(std::fabs(d / double(step)) < 1e15))
        return;
    // The cast cuts towards zero. With step 50 and scale 0.3, d = 120 gives v = 100 and p = -5, a
    // tick just before the first pixel whose label may still reach into the box; d = -120 gives v
    // = -100 and p = 6, the first tick inside.
    long long v = (long long)(d / double(step)) * step;
    double p = std::trunc((double(v) - d) * scale + 0.5);
    const double length = horizontal ? w : h;
    port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
    // Only the first position was rounded; the following ones add step * scale, so a fractional
    // spacing does not pile up rounding errors along the ruler.
    for (; p < length; v += step, p += double(step) * scale) {
        // The tests below use the size of v, so that long, half and labelled ticks fall alike on
        // both sides of the zero.
        const long long a = v < 0 ? -v : v;
        const bool isMajor = major != 0 && a % major == 0;
        const bool isHalf = !isMajor && major != 0 && a % major == major / 2;
        if (horizontal) {
            const double X = x0 + p;
            if (isMajor) {
                // The three tick lengths share their inner end: 2 + (h - 4), 7 + (h - 9) and 12 +
                // (h - 14) all give h - 2, and only the outer end moves.
                port->DrawLineDY(X, y0 + 2, h - 4);
                if (v == 0)
                    port->DrawLineDY(X - 1, y0 + 2, h - 4);
            } else if (isHalf) {
                port->DrawLineDY(X, y0 + 7, h - 9);
            } else {
                port->DrawLineDY(X, y0 + 12, h - 14);
            }
            if (every != 0 && a % every == 0) {
                DrawLabel(port, X + 2, y0 + 2, double(v) * labelFactor, false, false, false);
                port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
            }
        } else {
            const double Y = y0 + p;
            if (isMajor) {
                port->DrawLineDX(x0 + 2, Y, w - 4);
                if (v == 0)
                    port->DrawLineDX(x0 + 2, Y + 1, w - 4);
            } else if (isHalf) {
                port->DrawLineDX(x0 + 7, Y, w - 9);
            } else {
                port->DrawLineDX(x0 + 12, Y, w - 14);
            }
            if (every != 0 && a % every == 0) {
                // Values on the vertical ruler fall as the position grows: with a label factor of
                // 1 the tick for v = 250 reads -250.
                DrawRotatedLabel(port, x0 + 2, Y - 2, -double(v) * labelFactor, false, false,
                                 false);
                port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
            }
        }
    }
    DrawGuides(port, x0, y0, w, h);
}

void CRuler::DrawGuides(const ZuGrailPortRef& port, double x0, double y0, double w, double h)
{
    if (document.IsInvalid() || pageView.IsInvalid())
        return;
    // The guide the pointer drags shows its mark lit and its position;
    // once let go it is drawn as the others are (it stays the document's
    // current guide, which the alignment on a guide reads).
    const int dragged = IsDraggingGuide() ? draggedGuide : -1;
    const ZuAdornerRef adorner = RetAdorner();
    const bool list = vertical;
    const int n = document->GetGuideCount(list);
    for (int i = 0; i < n; i++) {
        const double stored = document->GetGuide(list, i);
        const bool isCurrent = i == dragged;
        const ZuAtomRef icon(isCurrent ? "lumbra_HandleNormPV" : "lumbra_HandleNormPR");
        if (horizontal) {
            // Guides are stored from the page's edge while page points count from its centre: on a
            // page 210 wide a guide stored at 50 lies at 50 - 105 = -55. PointerPoint's callers
            // add the same half back before storing.
            DPoint q{stored - document->GetPageWidth() / 2.0, 0.0};
            pageView->PageToViewLocal(q);
            const double gx = q.x + x0;
            if (adorner.IsValid())
                adorner->DrawIcon(gx - 8, y0 + h - 3 - 8, icon, ZU_CTRL_STATE_NORMAL, 0, 0);
            if (isCurrent)
                DrawLabel(port, gx, y0 + 1, stored, true, true, true);
        } else {
            DPoint q{0.0, stored - document->GetPageHeight() / 2.0};
            pageView->PageToViewLocal(q);
            const double gy = q.y + y0;
            if (adorner.IsValid())
                adorner->DrawIcon(x0 + w - 3 - 8, gy - 8, icon, ZU_CTRL_STATE_NORMAL, 0, 0);
            if (isCurrent)
                DrawRotatedLabel(port, x0 + 1, gy, stored, true, true, true);
        }
    }
}

void CRuler::DrawLabel(const ZuGrailPortRef& port, double x, double y, double value, bool unit,
                       bool centred, bool boxed)
{
    char text[64];
    FormatLabel(text, sizeof text, value, unit);
    const ZuStringRef s(text);
    const double W = font.IsValid() ? font->ComputeTextWidth(text) : 0.0;
    const double H = font.IsValid() ? font->RetAscent() - font->RetDescent() : 0.0;
    // Done before the box is drawn, so that box and text move together.
    if (centred)
        x -= W / 2;
    if (boxed) {
        port->SetForeColor(ZuColorPixel(ZU_COLOR_TOOLTIP_BACK));
        port->FillRect(x - 2, y, x + W + 1, y + H);
        port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
        port->DrawRect(x - 3, y - 1, x + W + 2, y + H + 1);
    }
    port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
    port->ShowText(x, y, s, 0, 0, ZuTextStyle(), 0);
}

void CRuler::DrawRotatedLabel(const ZuGrailPortRef& port, double x, double y, double value,
                              bool unit, bool centred, bool boxed)
{
    char text[64];
    FormatLabel(text, sizeof text, value, unit);
    const ZuStringRef s(text);
    const double W = font.IsValid() ? font->ComputeTextWidth(text) : 0.0;
    const double H = font.IsValid() ? font->RetAscent() - font->RetDescent() : 0.0;
    ZuTextStyle style(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP);
    style.SetAngle(90.0);
    // The turned text runs upwards from y, so centring moves y down instead of back: with W = 30
    // and y = 100, y becomes 115 and the filled box spans 84 to 117.
    if (centred)
        y += W / 2;
    if (boxed) {
        port->SetForeColor(ZuColorPixel(ZU_COLOR_TOOLTIP_BACK));
        port->FillRect(x, y - W - 1, x + H, y + 2);
        port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
        port->DrawRect(x - 1, y - W - 2, x + H + 1, y + 3);
    }
    port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
    port->ShowText(x, y, s, 0, 0, style, 0);
}

// ---------------------------------------------------------------------------
// Guides
// ---------------------------------------------------------------------------

DPoint CRuler::PointerPoint(const ZuEventRef& event)
{
    // Neither the page view nor the event is tested here; ButtonPress and DragNotify do so before
    // calling.
    DPoint p{event->RetX(), event->RetY()};
    pageView->ViewToPage(p);
    const bool shift = event->RetKey().modifiers.TestBit(ZU_MOD_SHIFT);
    if (!shift && viewSettings.IsValid()) {
        // A guide snaps to the grid, never to the other guides.
        bool& guides = viewSettings->switches[CView::GUIDE_MAGNETISM];
        // guides refers to the switch in the view settings themselves, not to a copy. It is off
        // only during Magnetize and must be put back, or a click on the ruler would change the
        // user's setting.
        const bool kept = guides;
        guides = false;
        p = pageView->Magnetize(p);
        guides = kept;
    }
    return p;
}

int CRuler::HitGuide(const DPoint& p) const
{
    if (document.IsInvalid() || viewSettings.IsInvalid())
        return -1;
    // The 4 pixels become page units: 2 at zoom 2, 8 at zoom 0.5, so a guide is as easy to catch
    // at each zoom.
    const double tolerance = 4.0 / ClampedZoom(viewSettings);
    const bool list = vertical;
    const double half = list ? document->GetPageHeight() / 2.0 : document->GetPageWidth() / 2.0;
    const double at = list ? p.y : p.x;
    const int n = document->GetGuideCount(list);
    for (int i = 0; i < n; i++) {
        const double g = document->GetGuide(list, i) - half;
        if (g - tolerance <= at && at <= g + tolerance)
            return i;
    }
    return -1;
}

void CRuler::ButtonPress(const ZuEventRef& event)
{
    if (pageView.IsInvalid() || event.IsInvalid())
        return;
    const DPoint p = PointerPoint(event);
    pressed = true;
    // Taken before a guide can be added below, so that the release sees a new guide as a change.
    pressGuides = ShownGuides();
    draggedGuide = HitGuide(p);
    if (draggedGuide == -1 && document.IsValid()) {
        draggedGuide = vertical ? document->AddGuide(true, p.y + document->GetPageHeight() / 2.0)
                                : document->AddGuide(false, p.x + document->GetPageWidth() / 2.0);
        NotifyGuideChange();
    }
    // The index is stored even when it is -1, so a press that neither hit nor made a guide leaves
    // the document without a current one.
    if (document.IsValid())
        document->SetCurrentGuide(vertical, draggedGuide);
    if (window.IsValid())
        window->SetDraggingView(ZuViewRef(this));
}

void CRuler::DragNotify(const ZuEventRef& event)
{
    if (pageView.IsInvalid() || draggedGuide == -1 || event.IsInvalid() || document.IsInvalid())
        return;
    // A guide that a stored document or another edit took away is let go,
    // and its position no longer shown.
    if (draggedGuide >= document->GetGuideCount(vertical)) {
        draggedGuide = -1;
        Display(true);
        return;
    }
    const DPoint p = PointerPoint(event);
    // The index SetGuide answers replaces the old one, and the current guide and the settings
    // window are then told that index.
    draggedGuide =
        vertical ? document->SetGuide(true, draggedGuide, p.y + document->GetPageHeight() / 2.0)
                 : document->SetGuide(false, draggedGuide, p.x + document->GetPageWidth() / 2.0);
    document->SetCurrentGuide(vertical, draggedGuide);
    NotifyGuideChange();
}

void CRuler::ButtonRelease(const ZuEventRef& event)
{
    // Done first, so that IsDraggingGuide is already false and the redraws below show the guide
    // unlit and without its position.
    if (window.IsValid())
        window->SetDraggingView(ZuViewRef());
    if (pageView.IsValid() && draggedGuide != -1 && event.IsValid()) {
        const bool beyond = horizontal ? event->RetY() < box.Y1() : event->RetX() < box.X1();
        if (beyond && document.IsValid()) {
            document->RemoveGuide(vertical, draggedGuide);
            document->SetCurrentGuide(vertical, -1);
            NotifyGuideChange();
        } else {
            // A last move places the guide at the point of release, which may differ from that of
            // the last drag event.
            DragNotify(event);
        }
    }
    // The one place where the ruler marks the document modified; the press and the drags leave
    // that to this comparison.
    if (pressed && document.IsValid() && ShownGuides() != pressGuides)
        document->SetModified(true);
    pressed = false;
    pressGuides.clear();
    // The position shown during the drag goes with it, however it ended.
    Display(true);
}

bool CRuler::IsDraggingGuide() const
{
    // A drag the window ended without a release to this ruler (the view
    // taken from it, the grab lost) is over too.
    ZuViewRef dragging;
    return pressed && draggedGuide >= 0 && window.IsValid() && window->GetDraggingView(dragging) &&
           dragging.Resolve() == this;
}

std::vector<double> CRuler::ShownGuides() const
{
    std::vector<double> guides;
    if (document.IsInvalid())
        return guides;
    const int n = document->GetGuideCount(vertical);
    for (int i = 0; i < n; i++)
        guides.push_back(document->GetGuide(vertical, i));
    return guides;
}

void CRuler::NotifyGuideChange()
{
    if (pageView.IsValid())
        pageView->Redraw(false);
    // The settings window's guides tab turns to the guide: its number, plus
    // 50 for the horizontal guides of the vertical ruler. A press that made
    // no guide (a full list) names none.
    const ZuAppRef& current = ZuApp::Current();
    if (draggedGuide < 0 || current.IsInvalid() || !current->IsKindOf(AppRef::RetRuntime()))
        return;
    // The kind test above must come before this conversion. Guide 3 of the vertical ruler is
    // passed on as 53, that of the horizontal ruler as 3.
    const CSetupDlgRef dlg = AppRef(ZuObjectRef(current))->RetSetupDlg();
    if (dlg.IsValid())
        dlg->Update(4, vertical ? draggedGuide + 50 : draggedGuide);
}
