// The page view's gestures: what a press, the drags and the release mean
// for each tool family (selection, drawing, text, magnifier, hand, right
// button), and their repeats on the auto-scroll tick (marching dashes, the
// caret's blinking). The edits themselves are the selection's.
#include "app/graobject.h"
#include "app/pageview.h"
#include "app/pendef.h"
#include "app/toolpalette.h"
#include "si/app.h"
#include "si/error.h"
#include "si/time.h"
#include "si/grailwdo.h"
#include "si/window.h"
#include "sd/win32/sd_grailwdo.h"
#include "w32/winuser.h"

#include <algorithm>
#include <cmath>

namespace {

CGraObjectRef GraObjectOf(const CTreeNodeRef& node)
{
    if (node.IsInvalid())
        return CGraObjectRef();
    const ZuObjectRef& o = node->RetObject();
    if (o.IsInvalid() || !o->IsKindOf(CGraObjectRef::RetRuntime()))
        return CGraObjectRef();
    return CGraObjectRef(o);
}

// The node whose text is in editing; empty when none.
CTreeNodeRef TextNodeInEdit(const CSelectObjectRef& selection)
{
    if (selection.IsInvalid() || !selection->IsEditingObject())
        return CTreeNodeRef();
    CTreeNodeRef node;
    selection->GetFirstSelectedNode(node);
    CGraObjectRef o = GraObjectOf(node);
    return o.IsValid() && o->HasText() && o->GetEditMode() == 2 ? node : CTreeNodeRef();
}

// Whether the pointer has already moved on: a later pointer message waits
// in the queue. The motion being handled then updates the gesture, but its
// feedback, which the next motion replaces at once, is not drawn: with a
// large selection, drawing every motion would leave the feedback seconds
// behind the pointer.
bool PointerMovedOn()
{
    MSG later;
    return PeekMessageA(&later, nullptr, WM_MOUSEMOVE, WM_MBUTTONUP, PM_NOREMOVE) != 0;
}

// Whether the pointer is over the window (no other window in front of it
// there). A window shown under a pointer that does not move gives no
// pointer message, so the hover of the window below would never end.
bool PointerOverWindow(const ZuWindowRef& window)
{
    if (window.IsInvalid())
        return false;
    const ZuGrailWindowRef& screen = window->RetScreenWindow();
    if (screen.IsInvalid() || screen->RetPrivateWindowInfo() == nullptr)
        return false;
    POINT p{0, 0};
    return GetCursorPos(&p) && WindowFromPoint(p) == screen->RetPrivateWindowInfo()->hwnd;
}

// A dash offset that marches: back to two dashes when spent.
double StepDash(double offset, double zoom)
{
    if (offset <= 0.0)
        offset = 12.0 / zoom;
    return offset - 1.5 / zoom;
}

// A line of text takes its points only as a pair: both ends go to the
// press point, so that a click leaves a line starting there.
void PlaceTextStart(const CSelectObjectRef& selection, const DPoint& p)
{
    CGraObjectRef o = selection->GetCreatedObject();
    if (o.IsValid() && o->HasText()) {
        const DPoint both[2] = {p, p};
        o->SetPoints(both, 2);
    }
}

// The object that a release leaves picked (the one selected object, or
// the text in editing) gives the attributes palette all its definitions:
// what the palette shows is what its edits will change.
void ShowPickedDefinitions(const CSelectObjectRef& selection)
{
    if (selection->GetSelectedCount() != 1 && !selection->IsEditingObject())
        return;
    CTreeNodeRef node;
    selection->GetFirstSelectedNode(node);
    const CGraObjectRef o = GraObjectOf(node);
    if (o.IsValid())
        selection->SetCurrentAll(o);
}

} // namespace

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

void CPageView::DrawBand()
{
    if (document.IsInvalid())
        return;
    const double z = RetZoom();
    CPenDefRef pen = document->GetPen(2);
    if (pen.IsValid()) {
        pen->SetDash(0, 6.0 / z);
        pen->SetGap(0, 6.0 / z);
        pen->SetDashOffset(input.bandDashOffset);
        pen->SetWidth(0.0);
        overlayPort->SetPen(pen);
    }
    overlayPort->DrawRect(input.bandCorners[0], input.bandCorners[1], 0.0, false, true);
    bandShown = BandArea();
}

ZuRect CPageView::BandArea()
{
    // The band's hairline lies on its corners' pixels, within a pixel for
    // the rounding: three around it hold it.
    const DPoint* c = input.bandCorners;
    return AreaOf(DRect{c[0].x, c[0].y, c[1].x, c[1].y}, 3.0);
}

void CPageView::SelectPress(const DPoint& p, int mask)
{
    const double z = RetZoom();
    if (selection->HasSelection() && FindHandleAt(p)) {
        input.pressHandle = input.handleIndex;
        if (selection->IsSingleWithoutBox()) {
            input.handleDrag = true;
            selection->BeginHandleEdit(input.handleIndex, input.magnet);
        } else {
            input.boxTransform = true;
            input.movePress = MagnetizePoint(p, input.pressPage);
            selection->SelectPress(input.movePress, mask, input.pressHandle);
        }
        return;
    }
    if (!(mask & 3) && HitSelectionBox(p)) {
        input.moving = true;
        input.pressHandle = -1;
        input.movePress = p;
        selection->SelectPress(p, mask, -1);
        return;
    }
    CTreeNodeRef node = (mask & 2) ? CTreeNodeRef() : FindObjectAt(p, z);
    CGraObjectRef o = GraObjectOf(node);
    // The page shows the selected objects' dashes: a press that changes
    // the selection renders the page again (the button's display).
    if (o.IsValid()) {
        if (o->GetEditMode() == 0) {
            if (!(mask & 1))
                selection->EndSelection();
            selection->AddToSelection(node);
            renderNeeded = true;
        } else if (mask & 1) {
            selection->RemoveFromSelection(node);
            renderNeeded = true;
        }
        input.moving = true;
        input.pressHandle = -1;
        input.movePress = p;
        selection->SelectPress(p, mask, -1);
        RefreshInteraction();
        return;
    }
    input.rubberBand = true;
    if (!(mask & 1) && selection->HasSelection()) {
        selection->EndSelection();
        renderNeeded = true;
    }
    input.bandCorners[0] = input.bandCorners[1] = p;
    input.bandDashOffset = 0.0;
    ClearFeedback();
    DrawBand();
    StartAutoScroll();
}

void CPageView::SelectDrag(const DPoint& p, int mask)
{
    // A handle stays where it is while the pointer stays within a click's
    // reach of the press: it would otherwise jump onto the magnetised
    // pointer, a little off its middle.
    if ((input.handleDrag || input.boxTransform) && !input.leftPress)
        return;
    if (input.handleDrag) {
        input.reticleShown = true;
        input.reticle = input.magnet;
        selection->HandleEditDrag(input.magnet, mask);
        if (PointerMovedOn())
            return;
        CTreeNodeRef node;
        selection->GetFirstSelectedNode(node);
        CGraObjectRef o = GraObjectOf(node);
        if (o.IsValid()) {
            ClearFeedback();
            o->Draw(overlayPort, 8);
        }
    } else if (input.boxTransform || input.moving) {
        const DPoint q = input.boxTransform ? MagnetizePoint(p, input.pressPage) : p;
        selection->SelectDrag(q, mask, input.boxTransform ? input.pressHandle : -1);
        if (PointerMovedOn())
            return;
        ClearFeedback();
        DrawSelectionOutlines();
    } else if (input.rubberBand) {
        input.bandCorners[1] = p;
        if (PointerMovedOn())
            return;
        ClearFeedback();
        DrawBand();
    }
    RefreshInteraction();
}

void CPageView::SelectRelease(const DPoint& p, int mask)
{
    Zuvi_Trace("\nCPageView::SelectRelease :\n");
    StopAutoScroll();
    ClearFeedback();
    const int64_t t0 = ZuTime::NowLocalAbsTime();
    int64_t t1 = t0;
    // A pick that changes nothing leaves the document as it found it.
    const bool wasModified = document.IsValid() && document->IsModified();
    const unsigned marks = document.IsValid() ? document->RetMarks() : 0;
    bool pickOnly = false;
    // A click on a handle leaves the object, picked already, and the
    // document as they were: its definitions are the current ones.
    const bool handleClick = (input.handleDrag || input.boxTransform) && !input.leftPress;
    if (input.handleDrag) {
        input.handleDrag = false;
        // A click on a handle changes nothing and records nothing.
        if (input.leftPress)
            selection->HandleEditRelease(input.magnet, mask);
        else
            selection->CancelHandleEdit();
    } else if (input.boxTransform) {
        input.boxTransform = false;
        // A click gives back the press's own point: the selection takes
        // its step back.
        selection->SelectRelease(input.leftPress ? MagnetizePoint(p, input.pressPage)
                                                 : input.movePress,
                                 mask, input.pressHandle);
    } else if (input.moving) {
        input.moving = false;
        // A click within the threshold takes the move back: the object
        // stays where it was. Under a drawing tool the move goes by
        // magnetised points, and the click is still the pointer's.
        const bool click = IsClick(input.releasePage, input.pressPage);
        const bool changed = selection->SelectRelease(click ? input.movePress : p, mask, -1);
        pickOnly = click && !changed;
        // The object picked is measured again: a box its file held wrong
        // (another writer's, an older one's, a damaged one's) is put where
        // the object draws. That changes nothing the user made: no step, no
        // mark of its own.
        if (selection->GetSelectedCount() == 1) {
            CTreeNodeRef node;
            selection->GetFirstSelectedNode(node);
            CGraObjectRef o = GraObjectOf(node);
            if (o.IsValid())
                o->UpdateBoundingBox(mainPort);
        }
        t1 = ZuTime::NowLocalAbsTime();
    } else if (input.rubberBand) {
        input.rubberBand = false;
        selection->StartBox(input.bandCorners[0]);
        selection->EndBox(p);
        selection->RubberBandSelect((selection->GetSelectOption() & 1) != 0);
        // A band only picks, as a click does.
        pickOnly = true;
    }
    if (!handleClick)
        ShowPickedDefinitions(selection);
    // The picked object's definitions made current are not kept in the
    // file: a pick alone leaves an unchanged document unmarked.
    if (pickOnly && !wasModified && document.IsValid() && document->RetMarks() == marks)
        document->SetModified(false);
    renderNeeded = true;
    RefreshDisplay(false);
    // The display above does not reach the screen by itself: without this
    // the dashes of a band let go over empty page stay on it until
    // something else sends their area.
    RefreshInteraction();
    const int64_t t2 = ZuTime::NowLocalAbsTime();
    RefreshTool();
    const int64_t t3 = ZuTime::NowLocalAbsTime();
    UpdateStatus();
    const int64_t t4 = ZuTime::NowLocalAbsTime();
    (void)t2;
    Zuvi_Trace("CPageView::SelectRelease t=%d %d %d\n", int(t1 - t0), int(t3 - t2), int(t4 - t3));
}

void CPageView::SelectRepeat()
{
    const double z = RetZoom();
    if (input.rubberBand) {
        input.bandDashOffset = StepDash(input.bandDashOffset, z);
        // Only the dashes move, along the band's four sides: the bands of
        // pixels there are erased, drawn and shown again, not the whole
        // view. A band that stands elsewhere on the view than it was drawn
        // (the view scrolled under a pointer held past its edge) is drawn
        // afresh, over the image rendered anew.
        const ZuRect area = BandArea();
        ZuRect sides[4];
        if (area == bandShown && !renderNeeded && HoverEdges(area, 6, sides)) {
            for (const ZuRect& side : sides)
                ClearFeedback(side);
            DrawBand();
            RefreshInteraction(sides, 4);
            return;
        }
        ClearFeedback();
        DrawBand();
        RefreshInteraction();
        return;
    }
    if (GraObjectIn(input.hoverNode) != nullptr) {
        if (!buttonDown && !PointerOverWindow(window)) {
            // Another window came between the pointer and the object: the
            // hover ends as when the pointer leaves: its frame goes from
            // where it showed.
            ZuRect area = HoverFrameArea(input.hoverNode);
            area += FeedbackDrawn();
            if (!AtRest())
                area = box;
            ClearFeedback();
            EndPointerFeedback();
            RefreshInteraction(area);
            return;
        }
        MarchHoverFrame(0);
    }
}

void CPageView::MarchHoverFrame(int drawFlags)
{
    // Only the dashes move: the frame's own pixels are erased, drawn and
    // shown again, not the whole window. The frame's pixels as it is now
    // and as it was drawn last (the object may have changed its size
    // since).
    ZuRect area = HoverFrameArea(input.hoverNode);
    area += FeedbackDrawn();
    input.hoverDashOffset = StepDash(input.hoverDashOffset, RetZoom());
    // Steps kept of a frame drawn otherwise (under another tool) are not
    // this one's.
    if (hoverFlagsDrawn != drawFlags)
        ForgetHoverSteps();
    const std::vector<ZuRect>* parts = nullptr;
    if (!RestoreHoverStep(input.hoverNode, area, input.hoverDashOffset, parts)) {
        // A frame larger than the view steps over the whole view: its
        // steps are kept there too.
        if (area.IsEmpty())
            ClearFeedback();
        else
            EraseFeedback(area);
        DrawHoverFrame(input.hoverNode, input.hoverDashOffset, drawFlags);
        StoreHoverStep(area, input.hoverDashOffset);
    }
    // Once the steps of a round are known, only the pixels where they
    // differ go to the screen (the dashes, along the frame and the
    // object's outline); the rest shows the same at every step.
    // Once they have been composed, a step's pixels in those parts are
    // copied back as the window showed them.
    // All the steps alike in the view: nothing of the frame marches there.
    hoverMarched = parts == nullptr || !parts->empty();
    if (parts != nullptr) {
        if (!parts->empty() && !ShowKeptStep(input.hoverDashOffset) &&
            RefreshParts(parts->data(), int(parts->size())))
            KeepShownStep(input.hoverDashOffset);
        return;
    }
    RefreshInteraction(area.IsEmpty() ? box : area);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

bool CPageView::IsDrawingOnSelection()
{
    return RetPaletteTool(1) == 0 && selection.IsValid() && selection->HasSelection();
}

void CPageView::DrawPress(const DPoint& p, int mask)
{
    StartAutoScroll();
    if (selection->HasSelection()) {
        bool onSelection = FindHandleAt(p);
        if (!onSelection) {
            CGraObjectRef o = GraObjectOf(FindObjectAt(p, RetZoom()));
            onSelection = o.IsValid() && o->GetEditMode() != 0;
        }
        if (onSelection) {
            SelectPress(p, mask);
            return;
        }
        selection->EndSelection();
        UpdateStatus();
        renderNeeded = true;
    }
    selection->CreatePress(p, mask, RetPaletteTool(2));
    PlaceTextStart(selection, p);
    RefreshInteraction();
    if (renderNeeded) {
        Redraw(true);
        const ZuAppRef& app = ZuApp::Current();
        if (app.IsValid())
            app->SetIdleSyncMode(true);
    }
}

// A line of text starts on the magnetised press and goes the way the
// pointer went from it: the grid would turn a short drag into the
// direction between the two grid points the press and the pointer snap to.
static DPoint TextLineEnd(const CToolInput& input, const DPoint& page)
{
    return DPoint{input.magnetPress.x + page.x - input.pressPage.x,
                  input.magnetPress.y + page.y - input.pressPage.y};
}

void CPageView::DrawDrag(const DPoint& p, int mask)
{
    if (input.handleDrag || input.moving || input.boxTransform || input.rubberBand) {
        SelectDrag(p, mask);
        return;
    }
    input.reticleShown = true;
    input.reticle = p;
    if (selection->IsCreatingText()) {
        DPoint page = pointerPos;
        ViewToPage(page);
        selection->CreateDrag(TextLineEnd(input, page), mask);
    } else {
        selection->CreateDrag(p, mask);
    }
    ClearFeedback();
    CGraObjectRef created = selection->GetCreatedObject();
    if (created.IsValid())
        created->Draw(overlayPort, 16);
    RefreshInteraction();
}

void CPageView::DrawRelease(const DPoint& p, int mask)
{
    StopAutoScroll();
    // A click as the pointer gave it; a release magnetised onto the press
    // point is one too, as it would make an object of no size.
    const bool click = IsClick(input.releasePage, input.pressPage) || IsClick(p, input.magnetPress);
    if (input.handleDrag || input.moving || input.boxTransform || input.rubberBand) {
        SelectRelease(p, mask);
        RefreshTool();
        return;
    }
    CGraObjectRef created = selection->GetCreatedObject();
    if (created.IsValid() && created->HasText()) {
        // A click as the pointer gave it makes a level line on the press;
        // a drag goes the way the pointer went, whatever the grid.
        const bool textClick = IsClick(input.releasePage, input.pressPage);
        selection->CreateDrag(textClick ? input.magnetPress : TextLineEnd(input, input.releasePage),
                              mask);
        selection->CreateFinish(true);
        ClearFeedback();
        UpdateTool(1);
        ClickTool(7, ZuEventRef());
    } else if (created.IsValid()) {
        selection->CreateAddPoint(p, mask, click);
        if (selection->GetCreatedObject().IsValid() && !selection->IsCreating() && !click)
            selection->CreateFinish(false);
    }
    if (selection->GetCreatedObject().IsValid()) {
        RefreshInteraction();
    } else {
        ShowPickedDefinitions(selection);
        ClearFeedback();
        Redraw(true);
    }
    RefreshTool();
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void CPageView::EditPress(const DPoint& p, int mask)
{
    CTreeNodeRef hit = FindTextAt(p, RetZoom());
    CTreeNodeRef inEdit = TextNodeInEdit(selection);
    if (hit != inEdit || inEdit.IsInvalid()) {
        selection->EndSelection();
        if (hit.IsValid()) {
            selection->SelectForOwnEditing(hit);
            GraObjectOf(hit)->SetEditing(1);
            RefreshTool();
        }
    }
    inEdit = TextNodeInEdit(selection);
    if (inEdit.IsInvalid()) {
        input.creatingText = true;
        selection->CreatePress(input.magnet, mask, 16);
        PlaceTextStart(selection, input.magnet);
    } else {
        input.creatingText = false;
        GraObjectOf(inEdit)->TextSetCursor(mainPort, p);
        UpdateCaret(false);
    }
    UpdateStatus();
    renderNeeded = true;
    RefreshDisplay(true);
}

void CPageView::EditDrag(const DPoint& p, int mask)
{
    if (input.creatingText) {
        // A level drag makes a level line.
        selection->CreateDrag(TextLineEnd(input, p), mask);
        ClearFeedback();
        CGraObjectRef created = selection->GetCreatedObject();
        if (created.IsValid())
            created->Draw(overlayPort, 16);
        RefreshDisplay(true);
        return;
    }
    CTreeNodeRef inEdit = TextNodeInEdit(selection);
    if (inEdit.IsValid() && GraObjectOf(inEdit)->TextExtendSelection(mainPort, p))
        Redraw(true);
}

void CPageView::EditRelease(const DPoint& p, int mask)
{
    if (input.creatingText) {
        input.creatingText = false;
        // The line's end where the pointer is let go; a click puts it
        // back on the press, level.
        selection->CreateDrag(
            IsClick(p, input.pressPage) ? input.magnetPress : TextLineEnd(input, p), mask);
        selection->CreateFinish(true);
        ClearFeedback();
        UpdateTool(1);
        ClickTool(7, ZuEventRef());
        ShowPickedDefinitions(selection);
        return;
    }
    CTreeNodeRef inEdit = TextNodeInEdit(selection);
    if (inEdit.IsValid())
        GraObjectOf(inEdit)->TextEndSelection(mainPort, p);
    ShowPickedDefinitions(selection);
    ClearFeedback();
    UpdateCaret(false);
    renderNeeded = true;
    RefreshDisplay(true);
}

void CPageView::UpdateCaret(bool force)
{
    (void)force;
    input.caretShown = false;
    overlay.editCursor = false;
    CTreeNodeRef inEdit = TextNodeInEdit(selection);
    DPoint a, b;
    // Measured from the line as it is: a line made by a drag has placed no
    // caret of its own yet.
    if (!input.keysHeld || inEdit.IsInvalid() ||
        !GraObjectOf(inEdit)->GetCaret(mainPort, a, b, true)) {
        CaretTick(false);
        return;
    }
    input.caretShown = true;
    CaretTick(true);
    if (a.x != input.caret[0].x || a.y != input.caret[0].y || b.x != input.caret[1].x ||
        b.y != input.caret[1].y)
        input.blink = 0;
    input.caret[0] = a;
    input.caret[1] = b;
    overlay.editCursor = true;
    overlay.cursorEnds[0] = a;
    overlay.cursorEnds[1] = b;
    overlay.editStep = input.blink;
    // Keep the caret in view, 50 pixels from the sides.
    DPoint va = a, vb = b;
    PageToView(va);
    PageToView(vb);
    // Both ends are brought into view, the first one first.
    const bool scrolled_to_a = AutoScroll(va, 50.0);
    const bool scrolled_to_b = AutoScroll(vb, 50.0);
    if (scrolled_to_a || scrolled_to_b) {
        renderNeeded = true;
        RefreshDisplay(true);
    }
}

void CPageView::SetKeysHeld(bool held)
{
    if (input.keysHeld == held)
        return;
    input.keysHeld = held;
    if (held) {
        // The edit goes on where it was: the caret shows at once.
        UpdateCaret(false);
        input.blink = 0;
        overlay.editStep = 0;
    } else if (overlay.editCursor) {
        // The caret's pixels are drawn again without it.
        const ZuRect area = CaretArea();
        UpdateCaret(false);
        if (!area.IsEmpty())
            Display(area, true, false);
        return;
    }
    if (overlay.editCursor) {
        const ZuRect area = CaretArea();
        if (!area.IsEmpty())
            Display(area, true, false);
    }
}

ZuRect CPageView::CaretArea()
{
    // Two smoothed lines a pixel apart: a few pixels around their ends.
    const DPoint* ends = overlay.cursorEnds;
    return AreaOf(DRect{ends[0].x, ends[0].y, ends[1].x, ends[1].y}, 3.0);
}

void CPageView::EditRepeat()
{
    // The caret blinks while it is drawn (asking the selection for the
    // line of text in editing would walk the page's objects at each tick).
    if (input.caretShown && overlay.editCursor && selection.IsValid() &&
        selection->IsEditingObject()) {
        input.blink = input.blink >= 11 ? 0 : input.blink + 1;
        overlay.editStep = input.blink;
        // A blink shows or hides the caret's own pixels, not the window.
        if (input.blink == 0 || input.blink == 8) {
            const ZuRect area = CaretArea();
            if (!area.IsEmpty())
                Display(area, true, false);
        }
    }
    if (input.hoverNode.IsValid() && GraObjectOf(input.hoverNode).IsValid())
        MarchHoverFrame(HoverFlags());
}

// ---------------------------------------------------------------------------
// Magnifier and hand
// ---------------------------------------------------------------------------

void CPageView::GlassPress(const DPoint& p, int mask)
{
    (void)mask;
    input.glassFrame = true;
    input.glassCorners[0] = input.glassCorners[1] = p;
    overlay.zoomRect = true;
    overlay.zoomCorners[0] = overlay.zoomCorners[1] = p;
    StartAutoScroll();
}

void CPageView::GlassDrag(const DPoint& p, int mask)
{
    (void)mask;
    input.glassCorners[1] = p;
    overlay.zoomCorners[1] = p;
    RefreshDisplay(true);
}

void CPageView::GlassRelease(const DPoint& p, int mask)
{
    StopAutoScroll();
    input.glassFrame = false;
    overlay.zoomRect = false;
    double factor = 2.0;
    DPoint centre = p;
    if (!IsClick(p, input.glassCorners[0]))
        FitFactor(input.glassCorners[0], p, factor, centre);
    if (mask & 2)
        factor = 1.0 / factor;
    if (RetPaletteTool(2) == 4 && !glassMode)
        factor = 1.0 / factor;
    SetZoomFactor(RetZoom() * factor, false);
    CentreOn(centre);
    renderNeeded = true;
    RefreshDisplay(true);
    UpdateScrollers();
    UpdateRulers();
    // The zoom field follows the zoom, as after the zoom commands.
    UpdateZoomText();
}

void CPageView::HandDrag(const DPoint& p, int mask)
{
    (void)p;
    (void)mask;
    if (viewSettings.IsInvalid() || document.IsInvalid())
        return;
    Geometry g;
    GetGeometry(g);
    // The page follows the pointer: the offset since the press, taken in
    // window pixels (the page points under the pointer move with the view),
    // is laid off from the fractions of the press over the span that the
    // fractions scroll across. Every axis along which the work area is
    // larger than the view moves, whether or not the page itself fits: a
    // page scrolled partly out of view comes back under the hand.
    const double dx = (pointerPos.x - input.pressView.x) / g.zoom;
    const double dy = (pointerPos.y - input.pressView.y) / g.zoom;
    if (g.spanX > 0.0 && std::isfinite(dx))
        viewSettings->x = Clamp01(input.pressScroll.x - dx / g.spanX);
    if (g.spanY > 0.0 && std::isfinite(dy))
        viewSettings->y = Clamp01(input.pressScroll.y - dy / g.spanY);
    renderNeeded = true;
    RefreshDisplay(true);
    UpdateScrollers();
    UpdateRulers();
}

// ---------------------------------------------------------------------------
// Right button
// ---------------------------------------------------------------------------

void CPageView::ContextPress(const DPoint& p, int mask)
{
    if (selection->IsSingleWithoutBox()) {
        selection->GetFirstSelectedNode(input.contextNode);
    } else {
        input.contextNode = CTreeNodeRef();
        if (selection->HasSelection()) {
            selection->EndSelection();
            UpdateStatus();
            renderNeeded = true;
        }
    }
    if (input.reticleShown) {
        input.reticleShown = false;
        RefreshDisplay(true);
    }
    ContextDrag(p, mask, true);
}

void CPageView::ContextDrag(const DPoint& p, int mask, bool first)
{
    (void)mask;
    const double z = RetZoom();
    CGraObjectRef current = GraObjectOf(input.contextNode);
    if (current.IsValid()) {
        DPoint h;
        const int vertex = FindHandleOf(input.contextNode, p, h);
        if (vertex != -1) {
            input.contextVertex = vertex;
            input.contextSegment = -1;
            input.contextPoint = h;
            input.contextShape = 8;
            return;
        }
    }
    CTreeNodeRef node = FindObjectAt(p, z);
    if (node != input.contextNode || first) {
        ClearFeedback();
        if (node.IsInvalid()) {
            selection->EndSelection();
            StopAutoScroll();
        } else {
            selection->EndSelection();
            selection->SelectForOwnEditing(node);
            DrawHoverFrame(node, 0.0, 0);
            StartAutoScroll();
        }
        input.contextNode = node;
        RefreshDisplay(true);
    }
    if (input.contextNode.IsInvalid())
        return;
    input.contextVertex = -1;
    input.contextSegment = -1;
    input.contextPoint = p;
    input.contextShape = 7;
    DPoint h;
    const int vertex = FindHandleOf(input.contextNode, p, h);
    if (vertex != -1) {
        input.contextVertex = vertex;
        input.contextPoint = h;
        input.contextShape = 8;
        return;
    }
    int segment = -1;
    if (FindSegmentAt(p, z, segment) == input.contextNode && segment != -1)
        input.contextSegment = segment;
}

void CPageView::ContextRelease(const DPoint& p, int mask)
{
    (void)mask;
    ClearFeedback();
    UpdateStatus();
    RefreshTool();
    ShowContextPalette(p);
    renderNeeded = true;
    RefreshDisplay(true);
}

void CPageView::ContextRepeat()
{
    CGraObjectRef o = GraObjectOf(input.contextNode);
    if (o.IsInvalid())
        return;
    // Only the frame's dashes move: its own pixels, as the object is now
    // and where the frame was drawn last, are erased, drawn and shown
    // again, not the whole view.
    ZuRect area = HoverFrameArea(input.contextNode);
    area += FeedbackDrawn();
    ClearFeedback(area.IsEmpty() ? box : area);
    input.hoverDashOffset = StepDash(input.hoverDashOffset, RetZoom());
    DrawHoverFrame(input.contextNode, input.hoverDashOffset, 0);
    RefreshInteraction(area.IsEmpty() ? box : area);
}

void CPageView::ShowContextPalette(const DPoint& p)
{
    CGraObjectRef o = GraObjectOf(input.contextNode);
    // Room for whatever the object writes; the palette keeps what fits.
    int entries[4 * CToolPalette::kMaxValues];
    std::fill(entries, entries + 4 * CToolPalette::kMaxValues, -1);
    if (o.IsValid())
        o->GetPropertyLayout(input.contextVertex, input.contextSegment, int(input.contextPoint.x),
                             int(input.contextPoint.y), entries);
    entries[4 * CToolPalette::kMaxValues - 1] = -1;
    if (entries[0] == -1) {
        input.handleFeedback = false;
        return;
    }
    ZuObjectRef popup = RetToolPalette(1);
    if (popup.IsInvalid() || !popup->IsKindOf(CToolPaletteRef::RetRuntime()))
        return;
    CToolPaletteRef palette(popup);
    int32_t table[4 * CToolPalette::kMaxValues];
    for (int i = 0; i < 4 * CToolPalette::kMaxValues; ++i)
        table[i] = entries[i];
    palette->SetTools(table, 4 * CToolPalette::kMaxValues);
    DPoint at = p;
    PageToView(at);
    double wx = 0.0, wy = 0.0;
    if (window.IsValid())
        window->GetWindowOrigin(wx, wy);
    palette->SetPlace(DPoint{at.x + wx + 10.0, at.y + wy - 10.0}, DPoint{0.0, 0.0});
    palette->Show(false);
    palette->SetPageView(CPageViewRef(this));
    input.contextPaletteShown = true;
}
