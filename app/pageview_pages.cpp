// The page view's page and layer operations, called by the pages and
// layers palettes: every running edit is ended, the page or layer is made
// current, the selection object changes the tree as one undo step, the
// resulting page or layer becomes current and the view redraws.
#include "app/pageview.h"
#include "app/tree.h"

namespace {

// Counts the children of the node at index page. With -1 the operations below get the number of
// pages, and with a page index the number of layers on that page. A missing document, tree or node
// counts as 0.
int ChildCount(const CDocumentRef& document, int page)
{
    if (document.IsInvalid() || document->GetTree().IsInvalid())
        return 0;
    CTreeNodeRef node;
    document->GetTree()->GetNode(node, page, -1);
    return node.IsValid() ? node->CountChildren() : 0;
}

} // namespace

// Each operation below that changes or switches a page or layer calls this first, so that no group
// or selection is still open when the tree or the current index changes.
void CPageView::LeaveEditing()
{
    if (selection.IsValid()) {
        // The work is in the condition: GroupGoOut is repeated until it returns false, which
        // leaves nested groups before the selection itself is ended.
        while (selection->GroupGoOut()) {}
        selection->EndSelection();
    }
    RefreshTool();
    if (overlayPort.IsValid()) {
        overlayPort->ErasePage();
        SetPortTransform(overlayPort);
        // The record of what was drawn is emptied along with the image, or later code would take
        // the erased feedback as still showing.
        feedbackDrawn.MakeEmpty();
    }
}

namespace {

// What the page operations share after the tree changed: the layer
// brought within the new page and shown, the view redrawn.
void AfterPageChange(CPageView& view, const CSelectObjectRef& selection)
{
    if (selection.IsValid())
        selection->UpdateLayerDialog();
    view.SetRenderNeeded(true);
    view.Display(true);
    view.UpdateStatus();
}

// The clamp comes first, so that the redraw and the status already use a current_layer brought
// into range.
void AfterLayerChange(CPageView& view, const CSelectObjectRef& selection)
{
    if (selection.IsValid())
        selection->ClampCurrentLayer();
    view.SetRenderNeeded(true);
    view.Display(true);
    view.UpdateStatus();
}

} // namespace

// The result is true whether or not anything changed, so callers cannot read success from it; the
// other operations do the same.
bool CPageView::GoToPage(int page, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid())
        viewSettings->current_page = page;
    // The clamp takes no argument and works on the stored index, so current_page has to be set
    // before it.
    if (selection.IsValid())
        selection->ClampCurrentPage();
    AfterPageChange(*this, selection);
    return true;
}

bool CPageView::NewPage(int page, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_page = page;
        // The count shows whether a page was really added. With page 2 current, a count going from
        // 5 to 6 makes page 3 current; an unchanged count leaves page 2.
        const int before = ChildCount(document, -1);
        selection->NewPage();
        if (ChildCount(document, -1) > before)
            viewSettings->current_page += 1;
    }
    AfterPageChange(*this, selection);
    return true;
}

bool CPageView::DeletePage(int page, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_page = page;
        selection->DeletePage();
        const int p = viewSettings->current_page;
        // After deleting page 4 of 0 to 4, the count is 4 and the index falls back to 3. After
        // deleting page 1 it stays 1, now the following page.
        viewSettings->current_page = p < ChildCount(document, -1) ? p : p - 1;
        selection->ClampCurrentPage();
    }
    AfterPageChange(*this, selection);
    return true;
}

bool CPageView::MovePage(int page, const ZuEventRef&, int delta)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_page = page;
        selection->ClampCurrentPage();
        // Read after the clamp, so the range test starts from the corrected index and not from the
        // argument.
        const int p = viewSettings->current_page;
        // A target outside the tree moves nothing: the page stays current.
        if (p + delta >= 0 && p + delta < ChildCount(document, -1)) {
            selection->MovePage(delta);
            viewSettings->current_page = p + delta;
        }
    }
    AfterPageChange(*this, selection);
    return true;
}

bool CPageView::GoToLayer(int layer, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_layer = layer;
        selection->ClampCurrentLayer();
        // The swap toggles, so it is called for a hidden layer only; without the test, going to a
        // visible layer would hide it.
        if (!selection->IsLayerVisible(viewSettings->current_layer))
            selection->SwapLayerVisibility(viewSettings->current_layer);
    }
    AfterLayerChange(*this, selection);
    return true;
}

bool CPageView::NewLayer(int layer, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_layer = layer;
        selection->ClampCurrentLayer();
        const int page = viewSettings->current_page;
        // Layers are counted on the current page, before and after, and current_layer advances
        // only when the count grew.
        const int before = ChildCount(document, page);
        selection->NewLayer();
        if (ChildCount(document, page) > before)
            viewSettings->current_layer += 1;
    }
    AfterLayerChange(*this, selection);
    return true;
}

bool CPageView::DeleteLayer(int layer, const ZuEventRef&)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_layer = layer;
        selection->DeleteLayer();
        const int l = viewSettings->current_layer;
        // The last layer's index falls back by one, as for pages; the clamp follows in
        // AfterLayerChange.
        viewSettings->current_layer =
            l < ChildCount(document, viewSettings->current_page) ? l : l - 1;
    }
    AfterLayerChange(*this, selection);
    return true;
}

bool CPageView::MoveLayer(int layer, const ZuEventRef&, int delta)
{
    LeaveEditing();
    if (viewSettings.IsValid() && selection.IsValid()) {
        viewSettings->current_layer = layer;
        selection->ClampCurrentLayer();
        const int l = viewSettings->current_layer;
        // With three layers, moving layer 2 by 1 gives 3, which is out of range, so nothing moves;
        // by -1 it becomes layer 1 and stays current.
        if (l + delta >= 0 && l + delta < ChildCount(document, viewSettings->current_page)) {
            selection->MoveLayer(delta);
            viewSettings->current_layer = l + delta;
        }
    }
    AfterLayerChange(*this, selection);
    return true;
}

// The layer is passed straight on and current_layer is left alone, so a layer can be shown or
// hidden without becoming current.
bool CPageView::SwapLayerVisibility(int layer, const ZuEventRef&)
{
    LeaveEditing();
    if (selection.IsValid())
        selection->SwapLayerVisibility(layer);
    SetRenderNeeded(true);
    Display(true);
    UpdateStatus();
    return true;
}

bool CPageView::RefreshPagesDlg()
{
    if (mainWindow.IsValid())
        mainWindow->UpdatePagesButton();
    return true;
}

bool CPageView::RefreshLayersDlg()
{
    if (mainWindow.IsValid())
        mainWindow->UpdateLayersButton();
    return true;
}
