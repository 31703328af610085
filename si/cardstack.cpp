/*
 * Runs a tabbed stack of cards on top of a multi-view. Initialise builds two providers over one
 * container, one for tab labels and one for cards, plus a selection controller that ties clicks on
 * tabs to the shown card. Changes of box, source, active card or tab size lower a flag, and the
 * next DrawBack or Detect has UpdateTabGeometry make, label and place the tabs again. Labels are
 * on loan from the tab provider, so a tab lets go of its label before the tab or that provider is
 * deleted.
 */
#include "si/cardstack.h"

#include <cmath>

#include "si/adorner.h"
#include "si/array.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/grail.h"
#include "si/icontainer.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/typeinfo.h"

ZU_IMPLEMENT_CLASS(ZuCardStack, "si/cardstack", ZU_CLASS_PLAIN)

ZuAtomRef ZuCardStack::look_tab_box;
ZuAtomRef ZuCardStack::notify_activation;
ZuAtomRef ZuCardStack::on_click;

ZU_EXPORT_NOTIFY(ZuCardStack, tab_box, "Zuvi_TabBox", &ZuCardStack::look_tab_box)
ZU_EXPORT_NOTIFY(ZuCardStack, activation, "NotifyActivation", &ZuCardStack::notify_activation)
ZU_EXPORT_NOTIFY(ZuCardStack, on_click, "OnClick", &ZuCardStack::on_click)

namespace {

// The text names the stored fields in the order in which StoreInstance writes them; a change to
// one needs the same change to the other and to RestoreInstance.
ZuStorageSync& CardStackRecord()
{
    static ZuStorageSync record("<ZuCardStack tab_provider tabs tab_layout tab_size>");
    return record;
}

ZuCardTabArray NewTabArray()
{
    return ZuArrayRef(ZuNew<ZuArray>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE));
}

// An invalid handle and an object without the container interface both count as 0, so callers
// treat them like an empty container.
unsigned CountOf(const ZuObjectRef& container)
{
    if (container.IsInvalid())
        return 0;
    const auto* items = static_cast<const ZuiContainer*>(
        container.CheckAndResolve()->CastToInterface(&ZuiContainer::interface));
    return items ? items->TotalCount() : 0;
}

double Trunc(double v)
{
    return std::trunc(v);
}

} // namespace

ZuCardStack::ZuCardStack() : tabs(NewTabArray()) {}

ZuCardStack::~ZuCardStack()
{
    tab_provider = ZuViewProviderRef();
}

// A restored array may hold objects of another class, and new slots are empty, so the element's
// class is checked here and callers test the handle they get.
ZuCardTabRef ZuCardStack::TabAt(unsigned index) const
{
    ZuObjectRef element;
    if (tabs.IsInvalid() || !tabs->Get(index, element) || element.IsInvalid() ||
        !element->IsKindOf(ZuCardTabRef::RetRuntime()))
        return ZuCardTabRef();
    return ZuCardTabRef(element);
}

void ZuCardStack::Delete()
{
    // Both handles are taken before the base part is deleted, so that the card provider and the
    // controller can still be reached and deleted at the end.
    ZuViewProviderRef cards = RetProvider();
    ZuSelectConRef controller = RetSelectCon();
    ZuMultiView::Delete();
    if (tabs.IsValid()) {
        // The tabs are no children: nobody else deletes them. Their labels
        // go back to the tab provider first.
        for (unsigned i = 0; i < tabs->TotalCount(); ++i) {
            ZuCardTabRef tab = TabAt(i);
            if (tab.IsValid()) {
                tab->Initialise(tab_layout);
                tab->Delete();
            }
        }
        tabs->SetSize(0);
    }
    if (tab_provider.IsValid()) {
        tab_provider->Delete();
        tab_provider = ZuViewProviderRef();
    }
    if (cards.IsValid())
        cards->Delete();
    if (controller.IsValid())
        controller->Delete();
}

// RestoreInstance reads these fields in exactly this order. The tab count and the geometry flag
// are not written, because the next update works them out again.
void ZuCardStack::StoreInstance(const ZuStorageRef& s)
{
    ZuMultiView::StoreInstance(s);
    s << CardStackRecord() << ZuStorageSync::begin;
    s->StoreObject(tab_provider);
    s->StoreObject(tabs);
    s << tab_layout;
    s->StoreReal(tab_size);
    s << ZuStorageSync::end;
}

void ZuCardStack::RestoreInstance(const ZuStorageRef& s)
{
    ZuMultiView::RestoreInstance(s);
    s >> ZuStorageSync::type >> ZuStorageSync::begin;
    ZuObjectRef provider;
    s->RestoreObject(provider, ZuViewProviderRef::RetRuntime());
    // An object of another class is dropped. With no tab provider, UpdateTabGeometry returns at
    // once and the tabs stay as they are.
    tab_provider = provider.IsValid() && provider->IsKindOf(ZuViewProviderRef::RetRuntime())
                       ? ZuViewProviderRef(provider)
                       : ZuViewProviderRef();
    ZuObjectRef array;
    s->RestoreObject(array, ZuArrayRef::RetRuntime());
    // Elements that are no tabs are replaced by new tabs at the next update.
    tabs = array.IsValid() && array->IsKindOf(ZuArrayRef::RetRuntime()) ? ZuArrayRef(array)
                                                                        : NewTabArray();
    ZuTabLayout layout = ZU_TAB_LAYOUT_TOP;
    s >> layout;
    tab_layout = IsValid(layout) ? layout : ZU_TAB_LAYOUT_TOP;
    tab_size = s->RestoreReal(tab_size);
    // A NaN or infinite size would spread through the sums into the tab boxes and the frame, so
    // the default takes its place.
    if (!std::isfinite(tab_size))
        tab_size = 24.0;
    s >> ZuStorageSync::end;
    DiscardTabGeometry();
}

bool ZuCardStack::Initialise(const ZuBaseContainerRef& container,
                             const ZuViewArchitectRef& tab_architect,
                             const ZuViewArchitectRef& card_architect, ZuTabLayout layout,
                             double size)
{
    if (container.IsInvalid() || tab_architect.IsInvalid() || card_architect.IsInvalid())
        return false;
    const unsigned count = CountOf(container);
    // The new providers and controller are complete before the old ones are touched, so the base
    // class can change over in one step.
    ZuViewProviderRef tab_maker = ZuNew<ZuViewProvider>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    ZuViewProviderRef card_maker = ZuNew<ZuViewProvider>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    tab_maker->Initialise(container, tab_architect, count, 1);
    card_maker->Initialise(container, card_architect, count, 1);
    ZuSelectConRef controller = ZuNew<ZuSelectCon>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    controller->Initialise(ZU_SELECT_ONE, ZuObjectRef());
    // Built again: what the stack made before goes, the tabs' labels first.
    ZuViewProviderRef old_cards = RetProvider();
    ZuSelectConRef old_controller = RetSelectCon();
    if (tabs.IsValid())
        for (unsigned i = 0; i < tabs->TotalCount(); ++i) {
            ZuCardTabRef tab = TabAt(i);
            if (tab.IsValid()) {
                tab->Initialise(tab_layout);
                // The old controller is deleted further down; the tabs are kept and get the new
                // controller as observer at the next update.
                if (old_controller.IsValid())
                    tab->DetachObserver(old_controller);
            }
        }
    // The base class takes the new card provider and controller first; only then are the old ones
    // deleted, so it is not left holding deleted parts.
    ZuMultiView::Initialise(container, card_maker, controller);
    if (old_cards.IsValid())
        old_cards->Delete();
    if (old_controller.IsValid())
        old_controller->Delete();
    const ZuRect& b = RetBox();
    // The viewport starts at 0,0 and not at the origin of the box. With layout top and a tab size
    // of 24, the margin puts y1 at 5 and the tab row moves it on to 29.
    ZuRect viewport(0, 0, b.DX() - 1, b.DY() - 1);
    if (b.IsEmpty())
        viewport.MakeEmpty();
    viewport.ApplyMargin(5);
    // The margin alone can use up a small box; an empty viewport is passed on as it is, without
    // the tab row taken off.
    if (!viewport.IsEmpty()) {
        double x1 = viewport.X1(), y1 = viewport.Y1(), x2 = viewport.X2(), y2 = viewport.Y2();
        switch (static_cast<unsigned>(layout)) {
        case ZU_TAB_LAYOUT_TOP:
            y1 += size;
            break;
        case ZU_TAB_LAYOUT_BOTTOM:
            y2 -= size;
            break;
        case ZU_TAB_LAYOUT_LEFT:
            x1 += size;
            break;
        case ZU_TAB_LAYOUT_RIGHT:
            x2 -= size;
            break;
        default:
            break;
        }
        viewport = ZuRect(x1, y1, x2, y2);
    }
    DiscardTabGeometry();
    SetViewportBox(viewport);
    if (tab_provider.IsValid() && tab_provider != tab_maker)
        tab_provider->Delete();
    tab_provider = tab_maker;
    tab_size = size;
    tab_layout = layout;
    tab_count = count;
    // This comes after the new count and layout are set, because a change of the active view leads
    // to AlignController, which compares the active rank with tab_count.
    RefreshActiveView();
    return true;
}

bool ZuCardStack::SetTabSize(double size)
{
    tab_size = size;
    DiscardTabGeometry();
    return true;
}

double ZuCardStack::RetTabSize() const
{
    return tab_size;
}

// Lowering the flag costs nothing, so several changes in a row lead to one rebuild at the next
// drawing or detection.
void ZuCardStack::DiscardTabGeometry()
{
    is_tab_geometry_ok = false;
}

void ZuCardStack::NotifyGeometryChange(const ZuRect& old_box)
{
    ZuMultiView::NotifyGeometryChange(old_box);
    DiscardTabGeometry();
}

// The controller is corrected before the base class handles the change. The flag is lowered too,
// since the on state and the label offset of the tabs depend on the active rank.
void ZuCardStack::NotifyActiveChange(unsigned old_rank)
{
    DiscardTabGeometry();
    AlignController();
    ZuMultiView::NotifyActiveChange(old_rank);
}

void ZuCardStack::OnActiveChange(const ZuObjectRef& sender, unsigned flags)
{
    if (!is_aligning_controller)
        ZuMultiView::OnActiveChange(sender, flags);
}

void ZuCardStack::AlignController()
{
    // A card shown otherwise than by a click (ActivateView from the
    // program, the items changing) would leave the controller on the tab
    // clicked last; a click on that tab would then be taken for a click
    // on the active one and do nothing.
    const ZuSelectConRef& controller = RetSelectCon();
    if (controller.IsInvalid())
        return;
    const unsigned active = RetActiveView();
    // tab_count dates from the last update, so a newly active rank may have no tab yet. The
    // controller then gets the rank without a member, and the call in UpdateTabGeometry supplies
    // the member later.
    const ZuCardTabRef tab = active < tab_count ? TabAt(active) : ZuCardTabRef();
    const ZuObjectRef member = tab.IsValid() ? ZuObjectRef(tab) : ZuObjectRef();
    // Rank and member must both match. The rank alone is not enough once a tab exists, because the
    // controller may still hold the rank with no member or with another one.
    if (controller->TestActive(active) && (member.IsInvalid() || controller->RetActive() == member))
        return;
    // While this flag is set, OnActiveChange ignores the controller's report of the SetActive
    // below; otherwise the stack would handle its own correction like a click.
    const ZuFlagScope aligning(is_aligning_controller, true);
    controller->SetActive(member, active, false);
}

void ZuCardStack::OnSourceChange(const ZuObjectRef& sender, unsigned flags)
{
    ZuMultiView::OnSourceChange(sender, flags);
    // The base class knows the card provider only; the provider of the tab labels has to be told
    // separately.
    if (tab_provider.IsValid())
        tab_provider->NotifyDataSourceChange();
    DiscardTabGeometry();
}

void ZuCardStack::UpdateTabGeometry()
{
    if (is_tab_geometry_ok || RetSource().IsInvalid() || tab_provider.IsInvalid())
        return;
    // Raised before the work starts, so that a nested call returns at once and a discard made
    // during the update still counts for the next one.
    is_tab_geometry_ok = true;
    tab_count = CountOf(RetSource());
    if (tabs.IsInvalid())
        tabs = NewTabArray();
    // Tabs beyond the new count go with their handles; their labels go
    // back to the provider first.
    for (unsigned i = tab_count; i < tabs->TotalCount(); ++i) {
        ZuCardTabRef gone = TabAt(i);
        if (gone.IsValid()) {
            gone->Initialise(tab_layout);
            gone->Delete();
        }
    }
    tabs->SetSize(tab_count);
    // Gives up the label locks of the previous update. It stands before the return for an empty
    // container, so that no lock stays behind there; the second loop locks the labels needed now.
    tab_provider->UnlockAllViews();
    if (tab_count == 0)
        return;
    const ZuSelectConRef& controller = RetSelectCon();
    for (unsigned i = 0; i < tab_count; ++i) {
        ZuCardTabRef tab = TabAt(i);
        if (tab.IsInvalid()) {
            tab = ZuNew<ZuCardTab>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
            tabs[i] = tab;
        }
        // Besides taking the layout, this drops the label. SetContents returns early for a view it
        // already holds, so without the drop a label would keep its old place.
        tab->Initialise(tab_layout);
        tab->SetWindow(RetWindow());
        if (controller.IsValid())
            tab->AttachObserver(controller, ZuControl::notify_clicked, notify_activation, i);
    }
    // From here on every slot holds a tab, so the controller can be given the tab of the active
    // card as its member.
    AlignController();
    const unsigned active = RetActiveView();
    double total = 0;
    for (unsigned i = 0; i < tab_count; ++i) {
        ZuCardTabRef tab = TabAt(i);
        ZuViewRef label;
        tab_provider->LockView(i);
        tab_provider->GetView(i, label);
        // The on state is set before the contents, because SetContents reads it to place the
        // label.
        tab->ChangeState(ZU_VIEW_IS_ON, i == active, false);
        tab->SetContents(label);
        // The last tab stays a middle piece for now; it becomes the end piece after the layout,
        // and only if the row had to be squeezed.
        tab->SetPosition(i == 0 ? -1 : 0);
        total += tab->RetDesiredWidth();
        // Neighbouring tabs overlap by 5, so each tab after the first adds 5 less than its width.
        if (i > 0)
            total -= 5;
    }
    const ZuRect& b = RetBox();
    const double t = tab_size;
    const bool along_x = tab_layout == ZU_TAB_LAYOUT_TOP || tab_layout == ZU_TAB_LAYOUT_BOTTOM;
    double available = 0, x = b.X1(), y = b.Y1();
    if (along_x) {
        available = b.DX();
        if (tab_layout == ZU_TAB_LAYOUT_BOTTOM)
            y = b.Y2() - t;
    } else {
        available = b.DY();
        if (tab_layout == ZU_TAB_LAYOUT_RIGHT)
            x = b.X2() - t;
    }
    // Spreads the excess over the gaps between tabs. Three tabs of 60 make a total of 170; with
    // 150 available the squeeze is 20 / 2 = 10, the tabs start 45 apart at 0, 45 and 90, and the
    // last one ends at 150. A single tab has no gap and is not squeezed.
    const double squeeze =
        (total > available && tab_count >= 2) ? (total - available) / (tab_count - 1) : 0;
    x = Trunc(x);
    y = Trunc(y);
    for (unsigned i = 0; i < tab_count; ++i) {
        ZuCardTabRef tab = TabAt(i);
        const double w = tab->RetDesiredWidth();
        if (along_x) {
            // The origin is rounded to a whole pixel while x keeps its fraction, so rounding
            // errors do not add up along the row.
            tab->SetOrigin(Trunc(x + 0.5), y);
            tab->SetSize(w, t);
            x += w - squeeze - 5;
        } else {
            tab->SetOrigin(x, Trunc(y + 0.5));
            tab->SetSize(t, w);
            y += w - squeeze - 5;
        }
    }
    // A squeeze other than 0 implies at least two tabs, so the last tab is not also the first.
    if (squeeze != 0)
        TabAt(tab_count - 1)->SetPosition(1);
}

ZuRect ZuCardStack::FrameBox() const
{
    const ZuRect& b = RetBox();
    if (b.IsEmpty())
        return ZuRect();
    const double t = tab_size;
    switch (static_cast<unsigned>(tab_layout)) {
    case ZU_TAB_LAYOUT_TOP:
        // The frame reaches 6 pixels under the tab row: with a tab size of 24 it starts 18 below
        // the top of the box, and the tabs drawn later cover the shared strip.
        return ZuRect(b.X1(), b.Y1() + t - 6, b.X2(), b.Y2());
    case ZU_TAB_LAYOUT_BOTTOM:
        return ZuRect(b.X1(), b.Y1(), b.X2(), b.Y2() - t + 6);
    case ZU_TAB_LAYOUT_LEFT:
        return ZuRect(b.X1() + t - 6, b.Y1(), b.X2(), b.Y2());
    case ZU_TAB_LAYOUT_RIGHT:
        return ZuRect(b.X1(), b.Y1(), b.X2() - t + 6, b.Y2());
    default:
        return ZuRect();
    }
}

void ZuCardStack::DrawBack(const ZuGrailPortRef& port, const ZuRect& rect)
{
    UpdateTabGeometry();
    ZuMultiView::DrawBack(port, rect);
    if (port.IsInvalid())
        return;
    port->SetForeColor(ZuColorPixel(ZU_COLOR_BLACK));
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsValid()) {
        ZuFrameEdges edges;
        for (ZuFrameEdgeBit bit :
             {ZU_FRAME_TOP, ZU_FRAME_BOTTOM, ZU_FRAME_LEFT, ZU_FRAME_RIGHT, ZU_FRAME_CORNERS})
            edges.SetBit(bit);
        adorner->DrawFrame(look_tab_box, FrameBox(), edges, ZU_CTRL_STATE_NORMAL, 0.0);
    }
    // The array's own size is used here, because UpdateTabGeometry may have returned early and
    // left tab_count out of step with it.
    const unsigned n = tabs.IsValid() ? tabs->TotalCount() : 0;
    if (n == 0)
        return;
    // The active tab lies over both neighbours; every other tab over the
    // neighbour farther from the active one.
    const unsigned active = RetActiveView() < n ? RetActiveView() : n - 1;
    // With five tabs and tab 2 active, this loop draws 4 and 3, and the next one draws 0, 1 and 2.
    for (unsigned i = n; i-- > active + 1;) {
        ZuCardTabRef tab = TabAt(i);
        if (tab.IsValid())
            tab->Draw(port, rect, ZU_DRAW_ALL);
    }
    for (unsigned i = 0; i <= active; ++i) {
        ZuCardTabRef tab = TabAt(i);
        if (tab.IsValid())
            tab->Draw(port, rect, ZU_DRAW_ALL);
    }
}

void ZuCardStack::DrawFront(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuMultiView::DrawFront(port, rect);
}

bool ZuCardStack::Detect(double x, double y, ZuViewRef& out, bool any)
{
    if (state.TestBit(ZU_VIEW_NO_DETECT))
        return false;
    // The caller's any flag lifts the tests for disabled and hidden views, but not the one for
    // ZU_VIEW_NO_DETECT above.
    if (!any && (!state.TestBit(ZU_VIEW_IS_ENABLED) || state.TestBit(ZU_VIEW_NO_DISPLAY)))
        return false;
    // Tabs get their boxes in the update alone, so a hit test without it would use outdated
    // places.
    UpdateTabGeometry();
    if (tab_count == 0)
        return false;
    const unsigned n = tabs.IsValid() ? tabs->TotalCount() : 0;
    if (n > 0) {
        const unsigned active = RetActiveView() < n ? RetActiveView() : n - 1;
        // Asks the active tab, then those after it, then those before it from near to far. On
        // either side the tab drawn on top is asked first, so the overlap goes to the tab the user
        // sees.
        for (unsigned i = active; i < n; ++i) {
            ZuCardTabRef tab = TabAt(i);
            if (tab.IsValid() && tab->Detect(x, y, out, any))
                return true;
        }
        for (unsigned i = active; i-- > 0;) {
            ZuCardTabRef tab = TabAt(i);
            if (tab.IsValid() && tab->Detect(x, y, out, any))
                return true;
        }
    }
    return ZuMultiView::Detect(x, y, out, any);
}
