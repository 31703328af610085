// The page view's searches under the pointer: the topmost object, segment
// or line of text of the level being edited, the handle of an object or of
// the selection's box, and the drawing of the edited objects and the page
// frame.
//
// The searches walk the edit parent's children from last to first, so the
// object drawn on top is found first, skip whatever lies outside the
// visible rectangle (an object scrolled away is never hit), and ask each
// object its own hit test on the search port. The index of the level's boxes
// (CHitIndex) hands them only the children whose reach holds the pointer,
// in the same order; the plain walk stays beside it, to check it against.
#include "app/graobject.h"
#include "app/hitindex.h"
#include "app/pageview.h"
#include "app/treeit.h"
#include "si/classfactory.h"

#include <cmath>
#include <vector>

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

CTreeItRef NewWalk(const CTreeNodeRef& parent, int direction)
{
    CTreeItRef it(ZuObjectRef(
        ZuClassFactory::New(CTreeItRef::RetRuntime(), nullptr, __LINE__, "app/pageviewfind")));
    if (it.IsValid())
        it->Init(parent, direction);
    return it;
}

// The document's colours of the page frame.
const int kPageFrameColour = 0;
const int kPageShadowColour = 1;

} // namespace

int CPageView::RetHitMode() const
{
    return viewSettings.IsValid() && viewSettings->switches[CView::OUTLINE] ? 0 : 7;
}

namespace {

// The port set up as a search asks objects on it, the visible rectangle and
// the edit parent; false when there is nothing to search.
bool BeginSearch(CPageView* view, CGraPortRef& port, DRect& visible, CTreeNodeRef& parent)
{
    CSelectObjectRef selection = view->RetSelectObject();
    if (selection.IsInvalid())
        return false;
    port = view->PrepareSearchPort();
    if (port.IsInvalid())
        return false;
    view->RetVisibleRect(visible);
    selection->GetEditParent(parent);
    return parent.IsValid();
}

// The first child of the edit parent, last to first, that lies in view and
// answers the test.
template <class Test>
CTreeNodeRef WalkVisible(CPageView* view, Test test)
{
    CGraPortRef port;
    DRect visible;
    CTreeNodeRef parent;
    if (!BeginSearch(view, port, visible, parent))
        return CTreeNodeRef();
    CTreeItRef it = NewWalk(parent, -1);
    if (it.IsInvalid())
        return CTreeNodeRef();
    for (CTreeNodeRef node;;) {
        it->Next(node);
        if (node.IsInvalid())
            return CTreeNodeRef();
        CGraObjectRef o = GraObjectOf(node);
        if (o.IsInvalid() || !DoRectsIntersect(o->GetBoundingBox(), visible))
            continue;
        if (test(o, port))
            return node;
    }
}

// The same answer from the index: only the children whose reach, widened
// by margin, holds p can answer, and they come topmost first.
template <class Test>
CTreeNodeRef IndexVisible(CPageView* view, CHitIndex& index, const DPoint& p, double margin,
                          Test test)
{
    CGraPortRef port;
    DRect visible;
    CTreeNodeRef parent;
    if (!BeginSearch(view, port, visible, parent))
        return CTreeNodeRef();
    for (const CHitIndex::Entry* e : index.Near(parent, p, margin)) {
        if (!DoRectsIntersect(e->object->GetBoundingBox(), visible))
            continue;
        CGraObjectRef o{ZuObjectRef(e->object)};
        if (test(o, port))
            return CTreeNodeRef(ZuObjectRef(e->node));
    }
    return CTreeNodeRef();
}

// The search the mode asks for; checking, both, the walk's answer kept
// (what `state` reads of it too) and a difference counted.
template <class Test, class State>
CTreeNodeRef FindUnder(CPageView* view, CHitIndex& index, const DPoint& p, double margin, Test test,
                       State state)
{
    if (CHitIndex::RetSearchMode() == CHitIndex::SEARCH_FULL)
        return WalkVisible(view, test);
    if (CHitIndex::RetSearchMode() == CHitIndex::SEARCH_INDEX)
        return IndexVisible(view, index, p, margin, test);
    const CTreeNodeRef indexed = IndexVisible(view, index, p, margin, test);
    const auto indexedState = state();
    const CTreeNodeRef walked = WalkVisible(view, test);
    if (indexed != walked || indexedState != state())
        CHitIndex::NoteMismatch();
    return walked;
}

// The band a group answers around its box (CGraGroup::HitTest), a little
// wider for the rounding; everywhere at a zoom that is no number.
double GroupBand(double zoom)
{
    const double d = 3.0 / zoom;
    return std::isfinite(d) && d >= 0.0 ? d + d * 1e-9 : HUGE_VAL;
}

} // namespace

CTreeNodeRef CPageView::FindObjectAt(const DPoint& p, double scale)
{
    const int mode = RetHitMode();
    return FindUnder(
        this, CHitIndex::Shared(), p, GroupBand(scale),
        [&](CGraObjectRef& o, CGraPortRef& port) { return o->HitTest(port, p, scale, mode); },
        [] { return 0; });
}

CTreeNodeRef CPageView::FindSegmentAt(const DPoint& p, double scale, int& segment)
{
    const int mode = RetHitMode();
    segment = -1;
    return FindUnder(
        this, CHitIndex::Shared(), p, GroupBand(scale),
        [&](CGraObjectRef& o, CGraPortRef& port) {
            segment = -1;
            if (!o->HasProperties())
                return false;
            segment = o->HitTestSegment(port, p, scale, mode);
            return segment != -1;
        },
        [&] { return segment; });
}

CTreeNodeRef CPageView::FindTextAt(const DPoint& p, double scale)
{
    (void)scale; // the text hit test measures in page units
    return FindUnder(
        this, CHitIndex::Shared(), p, 0.0,
        [&](CGraObjectRef& o, CGraPortRef& port) {
            return o->HasText() && o->TextHitTest(port, p);
        },
        [] { return 0; });
}

int CPageView::FindHandleOf(const CTreeNodeRef& node, const DPoint& p, DPoint& handle)
{
    CGraObjectRef o = GraObjectOf(node);
    if (o.IsInvalid() || o->GetEditMode() == 0)
        return -1;
    const double d = 4.0 / RetZoom();
    const int n = o->GetHandleCount();
    for (int i = 0; i < n; ++i) {
        if (!o->GetHandle(i, handle))
            continue;
        const DRect square{handle.x - d, handle.y - d, handle.x + d, handle.y + d};
        if (IsPointInRect(p, square))
            return i;
    }
    return -1;
}

// FindHandleAt through the index's objects in an edit mode, or by the walk.
static bool FindHandleIn(CPageView* view, const DPoint& p, bool indexed)
{
    CToolInput& input = view->RetInput();
    const CSelectObjectRef selection = view->RetSelectObject();
    input.handleNode = CTreeNodeRef();
    if (selection.IsInvalid() || !selection->HasSelection())
        return false;
    CTreeNodeRef parent;
    selection->GetEditParent(parent);
    if (parent.IsInvalid())
        return false;
    // Only the objects in an edit mode have handles: the index keeps them,
    // topmost first, as the walk meets them.
    const std::vector<const CHitIndex::Entry*>* edited =
        indexed ? &CHitIndex::Shared().Edited(parent, selection->RetEditStamp()) : nullptr;
    if (selection->IsSingleWithoutBox()) {
        if (edited != nullptr) {
            for (const CHitIndex::Entry* e : *edited) {
                const CTreeNodeRef node{ZuObjectRef(e->node)};
                DPoint handle;
                const int i = view->FindHandleOf(node, p, handle);
                if (i != -1) {
                    input.handleNode = node;
                    input.handleIndex = i;
                    return true;
                }
            }
        } else {
            CTreeItRef it = NewWalk(parent, -1);
            for (CTreeNodeRef node; it.IsValid();) {
                it->Next(node);
                if (node.IsInvalid())
                    break;
                DPoint handle;
                const int i = view->FindHandleOf(node, p, handle);
                if (i != -1) {
                    input.handleNode = node;
                    input.handleIndex = i;
                    return true;
                }
            }
        }
    }
    if (selection->IsBoxSelection()) {
        const double d = 4.0 / view->RetZoom();
        const int n = selection->GetHandleCount();
        for (int i = 0; i < n; ++i) {
            const DPoint h = selection->GetHandlePoint(i);
            const DRect square{h.x - d, h.y - d, h.x + d, h.y + d};
            if (!IsPointInRect(p, square))
                continue;
            if (edited != nullptr) {
                if (!edited->empty()) {
                    input.handleNode = CTreeNodeRef(ZuObjectRef(edited->front()->node));
                    input.handleIndex = i;
                    return true;
                }
                continue;
            }
            CTreeItRef it = NewWalk(parent, -1);
            for (CTreeNodeRef node; it.IsValid();) {
                it->Next(node);
                if (node.IsInvalid())
                    break;
                CGraObjectRef o = GraObjectOf(node);
                if (o.IsValid() && o->GetEditMode() != 0) {
                    input.handleNode = node;
                    input.handleIndex = i;
                    return true;
                }
            }
        }
    }
    return false;
}

bool CPageView::HitSelectionBox(const DPoint& p)
{
    if (selection.IsInvalid() || !selection->HasSelection() || !selection->IsBoxShown())
        return false;
    CGraPortRef port = PrepareSearchPort();
    return port.IsValid() && selection->HitBox(p, port);
}

bool CPageView::FindHandleAt(const DPoint& p)
{
    if (CHitIndex::RetSearchMode() != CHitIndex::SEARCH_CHECK)
        return FindHandleIn(this, p, CHitIndex::RetSearchMode() == CHitIndex::SEARCH_INDEX);
    const bool indexed = FindHandleIn(this, p, true);
    const CTreeNodeRef indexedNode = input.handleNode;
    const int indexedIndex = input.handleIndex;
    const bool walked = FindHandleIn(this, p, false);
    if (indexed != walked ||
        (walked && (indexedNode != input.handleNode || indexedIndex != input.handleIndex)))
        CHitIndex::NoteMismatch();
    return walked;
}

void CPageView::DrawEditedObjects()
{
    if (selection.IsInvalid() || overlayPort.IsInvalid())
        return;
    DRect visible;
    RetVisibleRect(visible);
    CTreeNodeRef parent;
    selection->GetEditParent(parent);
    if (parent.IsInvalid())
        return;
    CTreeItRef it = NewWalk(parent, 1);
    for (CTreeNodeRef node; it.IsValid();) {
        it->Next(node);
        if (node.IsInvalid())
            break;
        CGraObjectRef o = GraObjectOf(node);
        if (o.IsValid() && o->GetEditMode() != 0 && DoRectsIntersect(o->GetBoundingBox(), visible))
            o->Draw(overlayPort, 0);
    }
}

void CPageView::DrawPageFrame(const CGraPortRef& into)
{
    if (document.IsInvalid() || into.IsInvalid())
        return;
    Geometry g;
    GetGeometry(g);
    const double w = g.pageW, h = g.pageH, s = 6.0 / g.zoom;
    into->SetMotif(pageFill);
    into->SetFillColor(NamedColor(kPageShadowColour));
    into->DrawRect(DPoint{w / 2, h / 2 - s}, DPoint{w / 2 + s, -h / 2 - s}, 0.0, true, false);
    into->DrawRect(DPoint{-w / 2 + s, -h / 2}, DPoint{w / 2 + s, -h / 2 - s}, 0.0, true, false);
    into->SetPen(document->GetPen(0));
    into->SetPenColor(NamedColor(kPageFrameColour));
    into->DrawRect(DPoint{-w / 2, -h / 2}, DPoint{w / 2, h / 2}, 0.0, false, true);
}
