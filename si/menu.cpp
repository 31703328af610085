/*
 * Builds menus from containers of items, shows them in a floating window or inside another view,
 * and opens submenus for command factories that have children. Initialise wires the row, layout
 * and window observers, so it or a restore must come before showing. Entering or pressing a row
 * leads to CreateSubmenu and PopupSubmenu; a click hides the menus and then calls the row's
 * factory. The menus share one record of who is shown, who is tracking and which one spies on
 * events. Through that record a press outside, Escape or the loss of the activation closes the
 * whole chain.
 */
#include "si/menu.h"

#include "si/adorner.h"
#include "si/app.h"
#include "si/basecontainer.h"
#include "si/classfactory.h"
#include "si/command.h"
#include "si/commandfactory.h"
#include "si/control.h"
#include "si/event.h"
#include "si/grail.h"
#include "si/gridlayout.h"
#include "si/hashtab.h"
#include "si/icontainer.h"
#include "si/lookman.h"
#include "si/memzone.h"
#include "si/menuarchitect.h"
#include "si/providerview.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/storagesync.h"
#include "si/textversion.h"
#include "si/viewarchitect.h"
#include "si/viewpane.h"
#include "si/viewprovider.h"
#include "si/winbar.h"
#include "si/window.h"

#include <vector>

ZU_IMPLEMENT_CLASS(ZuMenu, "si/menu", ZU_CLASS_PLAIN)
ZU_ENUM_REGISTER(ZuMenuLayoutStyle)
ZU_ENUM_REGISTER(ZuMenuPopupStyle)
ZU_ENUM_REGISTER(ZuMenuAlignStyle)
ZU_ENUM_REGISTER(ZuMenuBorderStyle)

ZuAtomRef ZuMenu::notify_hilited;
// Both notifications go out after selected_item is set, so an observer reads the row from
// RetSelectedItem. The clicked one comes last, after the menus were hidden and the row's factory
// was called.
ZuAtomRef ZuMenu::notify_clicked;
ZU_EXPORT_NOTIFY(ZuMenu, hilited, "notify_hilited", &ZuMenu::notify_hilited)
ZU_EXPORT_NOTIFY(ZuMenu, clicked, "notify_clicked", &ZuMenu::notify_clicked)

namespace {

// The cast is unchecked, so the object must be a ZuMenu; the exports below name that runtime class
// next to each use.
ZuMenu* MenuOf(ZuObject* object)
{
    return static_cast<ZuMenu*>(object);
}

// The registered text is the method's own name, and the attachments further down spell the same
// text in their atoms, such as "HandleShowNotification". Renaming a handler means changing both
// places, which the compiler does not check.
#define ZU_MENU_ACTOR(METHOD)         \
    Zuvi_TargetExport actor_##METHOD( \
        [](ZuObject* o) -> bool {     \
            MenuOf(o)->METHOD();      \
            return true;              \
        },                            \
        #METHOD, ZuMenuRef::RetRuntime());
// The form for row handlers: these also receive the cell that reported and its index in the item
// container.
#define ZU_MENU_OBSERVER(METHOD)                                           \
    Zuvi_TargetExport observer_##METHOD(                                   \
        [](ZuObject* o, const ZuObjectRef& cell, unsigned index) -> bool { \
            MenuOf(o)->METHOD(cell, index);                                \
            return true;                                                   \
        },                                                                 \
        #METHOD, ZuMenuRef::RetRuntime());
ZU_MENU_ACTOR(HandleEventSpying)
ZU_MENU_ACTOR(HandleShowNotification)
ZU_MENU_ACTOR(HandleHideNotification)
ZU_MENU_ACTOR(HandleDragNotification)
ZU_MENU_ACTOR(HandleAppDeactivated)
ZU_MENU_OBSERVER(HandleEnterNotification)
ZU_MENU_OBSERVER(HandleLeaveNotification)
ZU_MENU_OBSERVER(HandleClickNotification)
ZU_MENU_OBSERVER(HandlePressNotification)
#undef ZU_MENU_ACTOR
#undef ZU_MENU_OBSERVER

template <class R>
R AsKind(const ZuObjectRef& o)
{
    // A null reference and an object of another kind both give an invalid reference, so callers
    // need a single IsValid test before use.
    return (o.IsValid() && o->IsKindOf(R::RetRuntime())) ? R(o) : R();
}

// The tracking state that all menus share: the menus shown, the menus in
// tracking mode, the menu registered as event spy, whether input is
// swallowed until the next release after a press outside every menu, and
// the menu under the pointer during a press. The two sets live as long as
// some menu does.
struct MenuClassData {
    // Entered by HandleShowNotification, not by ShowMenu itself, and left on hiding, tearing off
    // and deletion. Once it is empty the spy may go, unless a release is still to be swallowed.
    ZuHashTableRef menus;
    ZuHashTableRef tracking_menus;
    // The first menu shown while there is no spy takes the role for the whole chain. It may be
    // hidden before the others and still be the spy, which is why DeleteHiddenSubmenus passes it
    // over.
    ZuMenuRef spy;
    // The application the spy hears the loss of the activation from.
    ZuObjectRef spy_app;
    // Set by a press outside every menu, cleared by the next release or when the program loses the
    // activation. While it is set, HandleEventSpying drops each event it hears.
    bool swallow_events = false;
    ZuMenuRef active_menu;
    ZuWindowRef active_window;
    // Submenus hidden since a menu was last shown, deleted then (not at
    // once: a hidden submenu may still report its click, or be the spy
    // that swallows the release after a press outside).
    ZuHashTableRef hidden;
    // Menus constructed and not yet destroyed. The step from 0 to 1 makes the sets, the step from
    // 1 to 0 releases them.
    unsigned live = 0;
};

MenuClassData& Shared()
{
    // A local static is built on the first call, so the record is ready whatever order the static
    // objects of the program are initialised in.
    static MenuClassData data;
    return data;
}

ZuHashTableRef NewSet()
{
    return ZuHashTableRef(ZuNew<ZuHashTable>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE));
}

void Enter(const ZuHashTableRef& set, const ZuMenuRef& menu)
{
    // The search before the insertion keeps one entry for a menu that reports itself shown twice.
    unsigned index = 0;
    if (set.IsValid() && !set->Find(ZuObjectRef(menu), index))
        set->Insert(ZuObjectRef(menu));
}

void Leave(const ZuHashTableRef& set, const ZuMenuRef& menu)
{
    // Removes until nothing more is found, so the menu is gone afterwards even if it was entered
    // more than once.
    if (set.IsValid())
        while (set->Remove(ZuObjectRef(menu), 0)) {}
}

bool IsEmpty(const ZuHashTableRef& set)
{
    return set.IsInvalid() || set->TotalCount() == 0;
}

// Invalid for an empty set, but also when the first entry is not a menu; HideAllMenus tells the
// two apart by testing IsEmpty first, and removes such an entry by position.
ZuMenuRef First(const ZuHashTableRef& set)
{
    ZuObjectRef first;
    if (set.IsValid())
        set->Get(0, first);
    return AsKind<ZuMenuRef>(first);
}

// Inserting and removing the spy both take the mask from here, so the two calls name the same
// events. An event added here also needs a case in HandleEventSpying.
ZuEventMask SpyMask()
{
    ZuEventMask mask;
    mask.SetBit(ZU_EVENT_PRESS);
    mask.SetBit(ZU_EVENT_RELEASE);
    mask.SetBit(ZU_EVENT_MOTION);
    // The Escape key closes the menus, whichever window has the keys.
    mask.SetBit(ZU_EVENT_KEY_DOWN);
    return mask;
}

ZuAtomRef SpyAction()
{
    return ZuAtomRef("HandleEventSpying");
}

ZuAtomRef AppDeactivatedAction()
{
    return ZuAtomRef("HandleAppDeactivated");
}

// The pointer left a menu's window with the button held for another
// menu's window. A cell there still held by the press is never told (its
// window lost track of it when the pane laid its cells out again on the
// press), so it would keep the click and ignore its next press: the click
// ends here, without acting, as on leaving the cell.
void EndClicksLeftBehind(const ZuViewRef& pane)
{
    ZuViewRef cell;
    if (pane.IsInvalid() || !pane->GetFirstChild(cell))
        return;
    while (cell.IsValid()) {
        ZuControlRef control = AsKind<ZuControlRef>(cell);
        if (control.IsValid() && control->RetState().TestBit(ZU_VIEW_IS_CLICKED)) {
            control->ActionOff();
            control->Display(true);
        }
        ZuViewRef next;
        if (!cell->GetNextSibling(next))
            break;
        cell = next;
    }
}

// A hidden menu is no longer under the pointer, but its window is not
// told: the row the pointer was on would keep its hover and show lit when
// the menu opens again elsewhere.
void EndHover(const ZuViewRef& pane)
{
    ZuViewRef cell;
    if (pane.IsInvalid() || !pane->GetFirstChild(cell))
        return;
    while (cell.IsValid()) {
        ZuControlRef control = AsKind<ZuControlRef>(cell);
        if (control.IsValid() && control->RetState().TestBit(ZU_VIEW_IS_HOT)) {
            control->HotOff();
            control->ChangeState(ZU_VIEW_IS_HOT, false, false);
            control->UpdateInteractiveState();
        }
        ZuViewRef next;
        if (!cell->GetNextSibling(next))
            break;
        cell = next;
    }
}

// Undoes what HandleShowNotification set up, with the same action and mask. A second call finds no
// spy and only clears the references again, so the several places that may notice the last menu
// closing can each call it.
void RemoveSpy()
{
    MenuClassData& data = Shared();
    if (data.spy.IsValid()) {
        ZuEvent::RemoveEventSpy(ZuObjectRef(data.spy), SpyAction(), SpyMask());
        if (data.spy_app.IsValid())
            data.spy_app->DetachObserver(ZuObjectRef(data.spy), ZuApp::notify_app_deactivated,
                                         AppDeactivatedAction(), 0);
    }
    data.spy = ZuMenuRef();
    data.spy_app = ZuObjectRef();
}

// Width or height of a box, its ends included; 0 when empty.
double Dx(const ZuRect& r)
{
    return r.DX();
}

double Dy(const ZuRect& r)
{
    return r.DY();
}

// The field names stand in the order in which StoreInstance writes and RestoreInstance reads. A
// field added or moved has to change in all three places.
const ZuStorageSync& MenuRecord()
{
    static ZuStorageSync record("<ZuMenu pane m_left m_right m_top m_bottom layout popup align "
                                "border popup_child is_vertical is_floatmenu is_def_tracking>");
    return record;
}

} // namespace

ZuMenu::ZuMenu()
{
    MenuClassData& data = Shared();
    // The old count is tested, so the first menu sees 0 and makes the sets. The second test makes
    // them again if they are missing while other menus live.
    if (data.live++ == 0 || data.menus.IsInvalid()) {
        data.menus = NewSet();
        data.tracking_menus = NewSet();
        data.hidden = NewSet();
    }
}

ZuMenu::~ZuMenu()
{
    MenuClassData& data = Shared();
    // The test for more than 0 keeps the unsigned count from wrapping round. With the last menu
    // gone the shared state returns to its start, so the next menu begins without a leftover spy
    // or a pending swallow.
    if (data.live > 0 && --data.live == 0) {
        RemoveSpy();
        data.menus = ZuHashTableRef();
        data.tracking_menus = ZuHashTableRef();
        data.hidden = ZuHashTableRef();
        data.active_menu = ZuMenuRef();
        data.active_window = ZuWindowRef();
        data.swallow_events = false;
    }
}

// ---------------------------------------------------------------------------
// Construction, geometry, drawing, storage
// ---------------------------------------------------------------------------

bool ZuMenu::Initialise(const ZuBaseContainerRef& items, ZuMenuLayoutStyle new_layout,
                        ZuMenuPopupStyle new_popup, ZuMenuAlignStyle new_align,
                        ZuMenuBorderStyle new_border, const ZuViewRef& parent,
                        const ZuStringRef& new_title, const ZuViewArchitectRef& given)
{
    const ZuMenuRef self(this);
    layout = new_layout;
    popup = new_popup;
    align = new_align;
    border = new_border;
    // A copy, so that later changes to the caller's string do not reach the title, which ShowMenu
    // reads anew at each opening.
    title = new_title.IsValid() ? ZuStringRef(new_title->Clone()) : ZuStringRef();
    popup_child = ZU_MENU_POPUP_AUTO;

    // The parent decides the form. A view that is not a menu takes this one in as a child without
    // a window, as for a menu bar; no parent, or a menu as parent, gives it a floating window.
    // CreateSubmenu passes its own menu, so submenus float and know their parent_menu.
    if (parent.IsValid() && !parent->IsKindOf(ZuMenuRef::RetRuntime())) {
        SetParent(parent);
        window = ZuWindowRef();
        is_floatmenu = false;
    } else {
        parent_menu = AsKind<ZuMenuRef>(parent);
        window = ZuNew<ZuWindow>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        is_floatmenu = true;
        SetParent(window);
    }
    is_vertical = layout == ZU_MENU_LAYOUT_ALONG || layout == ZU_MENU_LAYOUT_VERTICAL;

    // Stays 0 without items, or when the object behind them does not offer the container
    // interface.
    unsigned count = 0;
    if (items.IsValid()) {
        ZuiContainer* container = static_cast<ZuiContainer*>(
            items.CheckAndResolve()->CastToInterface(&ZuiContainer::interface));
        if (container != nullptr)
            count = container->TotalCount();
    }

    ZuViewProviderRef provider = ZuNew<ZuViewProvider>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    ZuGridLayoutRef grid = ZuNew<ZuGridLayout>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    ZuViewPaneRef new_pane = ZuNew<ZuViewPane>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    ZuViewArchitectRef architect = given;
    if (architect.IsInvalid()) {
        ZuMenuArchitectRef made = ZuNew<ZuMenuArchitect>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        made->Initialise(0.0, 0.0, is_vertical);
        architect = made;
    }
    // The pair of counts follows the direction: five items give 1 and 5 when vertical, 5 and 1
    // otherwise.
    grid->Initialise(items, architect, is_vertical ? 1 : count, is_vertical ? count : 1, 0.0, 0.0,
                     true, true);
    provider->Initialise(items, architect, 30, 1);

    // The styles set on this model are those of a menu not in tracking mode: hovering highlights a
    // row but does not select it. ChangeTrackingMode swaps exactly these two, so a change here
    // must agree with its branch for off.
    ZuProviderViewRef model = ZuNew<ZuProviderView>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    model->ChangeStyle(ZU_CTRL_SELECT_WHEN_HOT, false);
    model->ChangeStyle(ZU_CTRL_SELECT_WHEN_ON, true);
    model->ChangeStyle(ZU_CTRL_HILITE_WHEN_HOT, true);
    model->ChangeStyle(ZU_CTRL_HILITE_WHEN_CLICKED, true);
    model->ChangeStyle(ZU_CTRL_IGNORE_HOT, false);
    // A row only passes its command on: clicked, it must not become its
    // window's main responder, or the keys that went to the window's
    // working view before the menu opened would stay with the menu bar.
    model->ChangeState(ZU_VIEW_OK_ACTIVE, false, false);
    provider->SetProviderViewModel(model);

    provider->AddViewObserver(self, ZuControl::notify_clicked,
                              ZuAtomRef("HandleClickNotification"));
    provider->AddViewObserver(self, ZuAtomRef("notify_left_button_pressed"),
                              ZuAtomRef("HandlePressNotification"));
    provider->AddViewObserver(self, ZuControl::notify_entered,
                              ZuAtomRef("HandleEnterNotification"));
    provider->AddViewObserver(self, ZuControl::notify_left, ZuAtomRef("HandleLeaveNotification"));

    // The size of 100 by 100 is only a start; UpdateMenu below replaces it with the size the rows
    // need.
    new_pane->InitGeom(0.0, 0.0, 100.0, 100.0, ZuViewRef(self));
    new_pane->Initialise(provider, grid);
    new_pane->SetBackColor(ZuColorPixel(ZU_COLOR_NONE));
    pane = new_pane;

    m_left = m_right = m_top = m_bottom = 0;
    // Must come after pane is assigned, because the menu's size is measured through it.
    UpdateMenu();

    // Only a window of its own brings a menu into the shown set and lets it become the spy. A menu
    // inside another view gets neither this way and is reached through the tracking set instead.
    if (is_floatmenu) {
        window->AttachObserver(self, ZuWindow::notify_window_shown,
                               ZuAtomRef("HandleShowNotification"), 0);
        window->AttachObserver(self, ZuWindow::notify_window_hidden,
                               ZuAtomRef("HandleHideNotification"), 0);
        window->AttachObserver(self, ZuWindow::notify_window_dragged,
                               ZuAtomRef("HandleDragNotification"), 0);
    }
    return true;
}

// Stores the value only. The arrangement of the rows rests on is_vertical and the grid, which
// Initialise derives from the style passed to it.
bool ZuMenu::SetLayoutStyle(ZuMenuLayoutStyle style)
{
    layout = style;
    return true;
}

// Used by Popup when its caller passes ZU_MENU_POPUP_AUTO; if this is AUTO as well, the direction
// of the menu decides.
bool ZuMenu::SetPopupStyle(ZuMenuPopupStyle style)
{
    popup = style;
    return true;
}

// Takes effect at the next Popup, for the placements before, after, above and below; the centred
// placement does not consult it.
bool ZuMenu::SetAlignStyle(ZuMenuAlignStyle style)
{
    align = style;
    return true;
}

// Applies to submenus opened from now on; one already open keeps its place.
bool ZuMenu::SetChildPopupStyle(ZuMenuPopupStyle style)
{
    popup_child = style;
    return true;
}

// The width reserved for the border follows at the next UpdateMenu, which recomputes it before
// sizing the menu.
bool ZuMenu::SetBorderStyle(ZuMenuBorderStyle style)
{
    border = style;
    return true;
}

ZuMenuLayoutStyle ZuMenu::RetLayoutStyle() const
{
    return layout;
}

ZuMenuPopupStyle ZuMenu::RetPopupStyle() const
{
    return popup;
}

ZuMenuAlignStyle ZuMenu::RetAlignStyle() const
{
    return align;
}

ZuMenuPopupStyle ZuMenu::RetChildPopupStyle() const
{
    return popup_child;
}

ZuMenuBorderStyle ZuMenu::RetBorderStyle() const
{
    return border;
}

const ZuViewPaneRef& ZuMenu::RetViewPane() const
{
    return pane;
}

double ZuMenu::RetMarginLeft() const
{
    return m_left;
}

double ZuMenu::RetMarginRight() const
{
    return m_right;
}

double ZuMenu::RetMarginTop() const
{
    return m_top;
}

double ZuMenu::RetMarginBottom() const
{
    return m_bottom;
}

bool ZuMenu::IsStandAlone() const
{
    return stand_alone;
}

// The row entered, pressed or clicked last. Leaving a row does not reset it, so it does not tell
// whether the pointer is still there.
unsigned ZuMenu::RetSelectedItem() const
{
    return selected_item;
}

void ZuMenu::UpdateMargin()
{
    // Without a look manager both widths are 0 and the menu has no border space. With a frame of 1
    // and an effect of 2, flat and thin borders take 1, the 3D border 3, and no border 0.
    const ZuLookManRef& look = ZuLookMan::Current();
    const double frame = look.IsValid() ? look->RetWidgetFrameSize() : 0.0;
    const double effect = look.IsValid() ? look->Ret3DEffectWidth() : 0.0;
    switch (border) {
    case ZU_MENU_BORDER_FLAT:
    case ZU_MENU_BORDER_THIN:
        border_width = frame;
        break;
    case ZU_MENU_BORDER_3D:
        border_width = effect + frame;
        break;
    default:
        border_width = 0;
        break;
    }
}

void ZuMenu::UpdateMenu()
{
    double w = 0, h = 0;
    if (pane.IsValid()) {
        // The rows are brought up to date before measuring, so that the surface size counts the
        // present ones. A pane that cannot tell its size counts as 0 by 0.
        pane->UpdateContents(true);
        if (!pane->GetSurfaceSize(w, h))
            w = h = 0;
    }
    UpdateMargin();
    // Example: margins 0, a border of 3 and rows of 80 by 120 put the pane 3 right of and 3 below
    // the menu's origin and make the menu 86 by 126.
    const double l = m_left + border_width, r = m_right + border_width;
    const double t = m_top + border_width, b = m_bottom + border_width;
    if (pane.IsValid()) {
        double x = 0, y = 0;
        GetOrigin(x, y);
        pane->SetSize(w, h);
        pane->SetOrigin(x + l, y + t);
        // A second pass, since the first one ran with the old size and place of the pane.
        pane->UpdateContents(true);
    }
    SetSize(l + r + w, t + b + h);
}

void ZuMenu::DrawBack(const ZuGrailPortRef& port, const ZuRect& rect)
{
    ZuView::DrawBack(port, rect);
    if (port.IsInvalid())
        return;
    ZuAdornerRef adorner = port->RetAdorner();
    if (adorner.IsInvalid())
        return;
    // A flat border keeps the same space as a thin one but gets no line here, and no border gets
    // neither.
    if (border == ZU_MENU_BORDER_3D)
        adorner->DrawRectHigh(ZuColorPixel(ZU_COLOR_LGRAY), box, 0.0);
    else if (border == ZU_MENU_BORDER_THIN)
        adorner->DrawRect(box, ZU_COLOR_BLACK, 0.0);
}

void ZuMenu::Delete()
{
    const ZuMenuRef self(this);
    MenuClassData& data = Shared();
    parent_menu = ZuMenuRef();
    // An open submenu goes with its parent, whose row it hangs from. One that was torn off is no
    // longer in this member and stays.
    if (submenu.IsValid()) {
        submenu->Delete();
        submenu = ZuMenuRef();
    }
    submenu_cell = ZuProviderViewRef();
    // A menu deleted while shown or tracking leaves the shared sets, and
    // the spy with the last shown menu, so that no later HideAllMenus
    // works on a deleted menu.
    Leave(data.menus, self);
    Leave(data.tracking_menus, self);
    Leave(data.hidden, self);
    if (data.active_menu == self)
        data.active_menu = ZuMenuRef();
    if (data.spy == self && IsEmpty(data.menus))
        RemoveSpy();
    if (window.IsValid()) {
        // The member is cleared and the observer detached before the window is deleted, so that
        // nothing the window reports on its way out calls back into this menu.
        ZuWindowRef w = window;
        window = ZuWindowRef();
        w->DetachObserver(ZuObjectRef(self));
        if (data.active_window == w)
            data.active_window = ZuWindowRef();
        w->Delete();
    }
    if (pane.IsValid()) {
        pane->Delete();
        pane = ZuViewPaneRef();
    }
    ZuView::Delete();
}

void ZuMenu::Awake()
{
    ZuView::Awake();
    // The tracking state is not stored, only its default. This brings the shared set and the
    // styles of the rows in line with the restored value.
    ChangeTrackingMode(is_def_tracking);
}

void ZuMenu::StoreInstance(const ZuStorageRef& storage)
{
    ZuView::StoreInstance(storage);
    storage << MenuRecord() << ZuStorageSync::begin;
    // The menu's own record leaves out the window, the title and the open submenu. The order of
    // the writes is the file format and has to match MenuRecord and RestoreInstance.
    storage->StoreObject(pane);
    storage->StoreReal(m_left);
    storage->StoreReal(m_right);
    storage->StoreReal(m_top);
    storage->StoreReal(m_bottom);
    storage << layout << popup << align << border << popup_child;
    storage->StoreBool(is_vertical);
    storage->StoreBool(is_floatmenu);
    storage->StoreBool(is_def_tracking);
    storage << ZuStorageSync::end;
}

void ZuMenu::RestoreInstance(const ZuStorageRef& storage)
{
    ZuView::RestoreInstance(storage);
    storage >> ZuStorageSync::type >> ZuStorageSync::begin;
    ZuObjectRef stored_pane;
    storage >> stored_pane;
    // Anything but a pane leaves the member invalid, and ShowMenu then returns without showing.
    pane = AsKind<ZuViewPaneRef>(stored_pane);
    m_left = storage->RestoreReal(m_left);
    m_right = storage->RestoreReal(m_right);
    m_top = storage->RestoreReal(m_top);
    m_bottom = storage->RestoreReal(m_bottom);
    storage >> layout >> popup >> align >> border >> popup_child;
    // Values outside the tables (a damaged file) count as the defaults.
    if (!IsValid(layout))
        layout = ZU_MENU_LAYOUT_ALONG;
    if (!IsValid(popup))
        popup = ZU_MENU_POPUP_AUTO;
    if (!IsValid(align))
        align = ZU_MENU_ALIGN_BEGIN;
    if (!IsValid(border))
        border = ZU_MENU_BORDER_3D;
    if (!IsValid(popup_child))
        popup_child = ZU_MENU_POPUP_AUTO;
    is_vertical = storage->RestoreBool(is_vertical);
    is_floatmenu = storage->RestoreBool(is_floatmenu);
    is_def_tracking = storage->RestoreBool(is_def_tracking);
    storage >> ZuStorageSync::end;
    // The border width is not stored but derived, so it is computed here, after the border style
    // was checked.
    UpdateMargin();
}

// ---------------------------------------------------------------------------
// Showing, hiding, placement
// ---------------------------------------------------------------------------

void ZuMenu::ShowMenu(double x, double y, const ZuWindowRef& owner)
{
    // A menu restored without its pane has nothing to show.
    if (pane.IsInvalid())
        return;
    // A second call does not move an open menu; it has to be hidden first to appear elsewhere.
    if (shown)
        return;
    const ZuMenuRef self(this);
    double w = 0, h = 0;
    GetSize(w, h);
    if (window.IsValid()) {
        ZuWinStyle style;
        style.SetBit(ZU_WINSTYLE_TOOL);
        style.SetBit(ZU_WINSTYLE_TOPMOST);
        style.SetBit(ZU_WINSTYLE_NO_ACTIVATION);
        if (title.IsInvalid() || title->IsEmpty())
            style.SetBit(ZU_WINSTYLE_FRAMELESS);
        else
            style.SetBit(0u);
        window->SetStyle(style);
        window->SetWindowOrigin(x, y);
        window->SetSize(w, h);
        window->SetTitle(title);
        // Ties the window back to its menu: FindRealMenu reads this attribute to recognise a press
        // anywhere in the window, the parts outside the rows included.
        window->SetAttribute("Menu", ZuObjectRef(self));
        window->SetWindowParent(owner);
        window->Open();
        if (window->RetWindowBar().IsValid())
            window->RetWindowBar()->ChangeButtonAndMode(ZU_WINBAR_MODE_APP_ACTIVE, true);
        window->Display(true);
    }
    // Starts each showing from the default mode. A caller that wants the menu to track from the
    // start must use SetTrackingMode before showing it, as PopupSubmenu does.
    ChangeTrackingMode(is_def_tracking);
    ShowMenuAsFrontWindow();
}

void ZuMenu::ShowMenuAsFrontWindow()
{
    // Also used alone by PopupSubmenu, to raise a submenu that is already open without placing it
    // again.
    if (window.IsValid()) {
        window->ShowNormal();
        window->ActivateAsFrontWindow(true);
    }
    shown = true;
}

void ZuMenu::HandleShowNotification()
{
    // A torn-off menu stays out of the shown set, so HideAllMenus does not close it.
    if (stand_alone)
        return;
    MenuClassData& data = Shared();
    const ZuMenuRef self(this);
    if (data.spy.IsInvalid()) {
        data.spy = self;
        ZuEvent::InsertEventSpy(ZuObjectRef(self), SpyAction(), SpyMask());
        // A press outside the program never reaches the spy; it takes the
        // activation away (a window manager focuses what was pressed),
        // which closes the menus instead. Left open, they would take the
        // user's next press in the program for the press that closes them.
        data.spy_app = ZuApp::Current();
        if (data.spy_app.IsValid())
            data.spy_app->AttachObserver(ZuObjectRef(self), ZuApp::notify_app_deactivated,
                                         AppDeactivatedAction(), 0);
    }
    Enter(data.menus, self);
    // Must precede DeleteHiddenSubmenus. When the window reports during ShowMenu, shown is still
    // false, and a menu left in the hidden set would be deleted while it opens, unless it is the
    // spy.
    Leave(data.hidden, self);
    DeleteHiddenSubmenus();
}

void ZuMenu::HandleAppDeactivated()
{
    MenuClassData& data = Shared();
    // A release still awaited after a swallowed press is another
    // program's now.
    data.swallow_events = false;
    data.active_menu = ZuMenuRef();
    data.active_window = ZuWindowRef();
    // With swallow_events already false, the hide notifications may remove the spy as the last
    // window closes. The test below does it if none of them did.
    HideAllMenus();
    if (IsEmpty(data.menus))
        RemoveSpy();
}

void ZuMenu::HideMenu()
{
    const ZuMenuRef self(this);
    if (shown) {
        // The parent forgets this submenu and unlights its row first, so a later entry of that row
        // creates a new one.
        if (parent_menu.IsValid())
            parent_menu->NotifySubmenuHidden(self);
        if (submenu.IsValid()) {
            // The member is cleared first: the submenu's HideMenu calls NotifySubmenuHidden on
            // this menu, which then finds no match and returns.
            ZuMenuRef open = submenu;
            submenu = ZuMenuRef();
            open->HideMenu();
        }
        if (window.IsValid()) {
            window->Hide();
            window->Close();
        }
        EndHover(ZuViewRef(pane));
        // Ends the tracking that a press turned on for the time the menu was open, unless tracking
        // is the menu's default.
        ChangeTrackingMode(is_def_tracking);
        shown = false;
    }
    // Done even for a menu that is not marked shown, so the set cannot keep an entry that HideMenu
    // skipped.
    Leave(Shared().menus, self);
    // Nothing shows a hidden submenu again, but its window, kept in the
    // application's list, would keep it (and its rows, pictures and texts)
    // for the rest of the session.
    if (made_for_parent && !stand_alone)
        Enter(Shared().hidden, self);
}

// The hidden submenus that are no longer the spy go; called when a menu is
// shown, when none of them is at work.
void ZuMenu::DeleteHiddenSubmenus()
{
    MenuClassData& data = Shared();
    // The menus are collected before any is deleted, because Delete takes its menu out of the
    // hidden set and would shift the entries under the index.
    std::vector<ZuMenuRef> going;
    for (unsigned i = 0; data.hidden.IsValid() && i < data.hidden->TotalCount(); ++i) {
        ZuObjectRef o;
        data.hidden->Get(i, o);
        ZuMenuRef menu = AsKind<ZuMenuRef>(o);
        if (menu.IsValid() && menu != data.spy && !menu->shown && !menu->stand_alone)
            going.push_back(menu);
    }
    for (const ZuMenuRef& menu : going)
        menu->Delete();
}

void ZuMenu::HandleHideNotification()
{
    if (stand_alone)
        return;
    MenuClassData& data = Shared();
    Leave(data.menus, ZuMenuRef(this));
    // While a press outside waits for its release, the spy has to stay to drop that release;
    // HandleEventSpying removes it afterwards.
    if (!data.swallow_events && IsEmpty(data.menus))
        RemoveSpy();
}

void ZuMenu::Popup(const ZuViewRef& anchor, ZuMenuPopupStyle style)
{
    const ZuEventRef& event = ZuEvent::Current();
    double x = 0, y = 0, aw = 0, ah = 0;
    ZuWindowRef win;
    if (event.IsValid()) {
        x = event->RetX();
        y = event->RetY();
        win = AsKind<ZuWindowRef>(event->RetWindow());
    }
    if (anchor.IsValid()) {
        anchor->GetOrigin(x, y);
        aw = Dx(anchor->RetBox());
        ah = Dy(anchor->RetBox());
        win = anchor->RetWindow();
    }
    // Turns a place in the window into one on the screen: a row at 10, 20 in a window at 300, 200
    // gives 310, 220. When the anchor is the window itself, its origin is not added a second time.
    if (win.IsValid() && ZuViewRef(win) != anchor) {
        double wx = 0, wy = 0;
        win->GetWindowOrigin(wx, wy);
        x += wx;
        y += wy;
    }
    // The box of the first row inside this menu. Centred and smart placement line up that row with
    // the anchor rather than the menu's edge, which lies further out by border and margin. It
    // stays empty, and counts as 0, when there is no layout.
    ZuRect r;
    if (pane.IsValid() && pane->RetLayout().IsValid())
        pane->RetLayout()->GetViewBox(0, r);
    const double rw = Dx(r), rh = Dy(r);
    const double mw = Dx(box), mh = Dy(box);
    const double rx = r.IsEmpty() ? 0 : r.X1(), ry = r.IsEmpty() ? 0 : r.Y1();

    // The caller's style wins, then the menu's own, then its direction. For submenus PopupSubmenu
    // has already settled AUTO by the parent's direction, so a menu with vertical rows still opens
    // below a horizontal bar.
    if (style == ZU_MENU_POPUP_AUTO)
        style = popup;
    if (style == ZU_MENU_POPUP_AUTO)
        style = is_vertical ? ZU_MENU_POPUP_AFTER : ZU_MENU_POPUP_BELOW;
    double px = x, py = y;
    bool align_x = false, align_y = false;
    switch (style) {
    case ZU_MENU_POPUP_BEFORE:
        px = x - mw;
        align_y = true;
        break;
    case ZU_MENU_POPUP_AFTER:
        px = x + aw;
        align_y = true;
        break;
    case ZU_MENU_POPUP_ABOVE:
        py = y - mh;
        align_x = true;
        break;
    case ZU_MENU_POPUP_BELOW:
        py = y + ah;
        align_x = true;
        break;
    // Puts the middle of the first row on the middle of the anchor in both directions. Both align
    // flags stay false, so the align style has no say.
    case ZU_MENU_POPUP_CENTER:
        px = x + aw / 2 - (rx + rw / 2);
        py = y + ah / 2 - (ry + rh / 2);
        break;
    default:
        break;
    }
    // Example: anchor at x 310, 60 wide; menu 150 wide; first row 144 wide, starting 3 in. Begin
    // gives 310, end 310 + 60 - 150 = 220, smart 307 so that the row itself starts at 310, and
    // centre 310 + 30 - 75 = 265.
    if (align_x) {
        switch (align) {
        case ZU_MENU_ALIGN_CENTER:
            px = x + aw / 2 - (rx + rw / 2);
            break;
        case ZU_MENU_ALIGN_END:
            px = x + aw - mw;
            break;
        case ZU_MENU_ALIGN_SMART:
            px = x - rx;
            break;
        default:
            px = x;
            break;
        }
    }
    // The same choice for the height when the menu stands beside its anchor: with the first row 3
    // down, smart placement puts the menu 3 above the anchor, so the row is level with it.
    if (align_y) {
        switch (align) {
        case ZU_MENU_ALIGN_CENTER:
            py = y + ah / 2 - (ry + rh / 2);
            break;
        case ZU_MENU_ALIGN_END:
            py = y + ah - mh;
            break;
        case ZU_MENU_ALIGN_SMART:
            py = y - ry;
            break;
        default:
            py = y;
            break;
        }
    }
    ShowMenu(px, py, win);
}

// ---------------------------------------------------------------------------
// Tracking and submenus
// ---------------------------------------------------------------------------

void ZuMenu::SetTrackingMode(bool on)
{
    // Sets the lasting default as well as the present mode. ChangeTrackingMode alone changes only
    // the present one, which showing or hiding the menu sets back to the default.
    is_def_tracking = on;
    ChangeTrackingMode(on);
}

bool ZuMenu::RetTrackingMode() const
{
    return is_def_tracking;
}

void ZuMenu::ChangeTrackingMode(bool on)
{
    // An unchanged mode costs no new layout or drawing, so showing and hiding can call this each
    // time.
    if (on == tracking)
        return;
    const ZuMenuRef self(this);
    if (on)
        Enter(Shared().tracking_menus, self);
    else
        Leave(Shared().tracking_menus, self);
    // The set and the flag are updated before the pane is tested, so they agree even for a menu
    // without a pane.
    tracking = on;
    if (pane.IsInvalid() || pane->RetProvider().IsInvalid())
        return;
    ZuProviderViewRef model;
    if (pane->RetProvider()->GetProviderViewModel(model)) {
        model->ChangeStyle(ZU_CTRL_SELECT_WHEN_HOT, on);
        model->ChangeStyle(ZU_CTRL_HILITE_WHEN_HOT, !on);
        model->ChangeStyle(ZU_CTRL_IGNORE_HOT, false);
        pane->RetProvider()->SetProviderViewModel(model);
    }
    // The rows are restyled silently and laid out again, which ends the
    // hover of the row under the pointer: drawn as they were, a bar would
    // keep the title of the menu that just closed lit.
    pane->UpdateContents(true);
    pane->Display(true);
}

bool ZuMenu::CreateSubmenu(unsigned index, ZuMenuRef& out)
{
    // The submenu open for this row is handed back as it is; PopupSubmenu recognises it and only
    // raises it. Without this, entering the row again would build and place a new one.
    if (submenu.IsValid() && submenu_item == index) {
        out = submenu;
        return true;
    }
    if (pane.IsInvalid() || pane->RetProvider().IsInvalid())
        return false;
    ZuiContainer* source = pane->RetProvider()->RetSourceInterface();
    ZuObjectRef item;
    if (source == nullptr || !source->Get(index, item))
        return false;
    // An item that is no command factory, or one without children, is a plain row. The false tells
    // the handlers that there is nothing to open.
    ZuCommandFactoryRef factory = AsKind<ZuCommandFactoryRef>(item);
    ZuBaseContainerRef children;
    if (factory.IsInvalid() || !factory->GetChildFactories(children))
        return false;
    ZuStringRef sub_title;
    // Only a submenu of a floating menu gets its item's text as title, and ShowMenu then leaves
    // out the frameless style. A submenu of a menu bar stays without a title.
    if (is_floatmenu && !factory->GetText(ZU_TEXTVER_NORMAL, sub_title))
        sub_title = ZuStringRef();
    out = ZuNew<ZuMenu>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    // Marks the menu as one to delete after hiding; HideMenu leaves menus made by other callers
    // alone.
    out->made_for_parent = true;
    out->Initialise(children, ZU_MENU_LAYOUT_ALONG, ZU_MENU_POPUP_AUTO, ZU_MENU_ALIGN_SMART,
                    is_vertical ? ZU_MENU_BORDER_NONE : ZU_MENU_BORDER_3D, ZuViewRef(this),
                    sub_title, ZuViewArchitectRef());
    return true;
}

void ZuMenu::PopupSubmenu(const ZuViewRef& cell, const ZuMenuRef& menu, unsigned index)
{
    if (menu != submenu) {
        if (submenu.IsValid()) {
            ZuMenuRef old = submenu;
            // Hiding calls back NotifySubmenuHidden, which clears the submenu, its item and the
            // lit row. It therefore has to run before the new values are stored below.
            old->HideMenu();
        }
        ZuMenuPopupStyle style = popup_child;
        if (style == ZU_MENU_POPUP_AUTO)
            style = is_vertical ? ZU_MENU_POPUP_AFTER : ZU_MENU_POPUP_BELOW;
        submenu = menu;
        submenu_item = index;
        // Tracking lets the rows of the submenu open their own submenus on entry, without a press.
        // It is set as the default because ShowMenu goes back to the default and would turn off a
        // mode that was only changed.
        menu->SetTrackingMode(true);
        menu->Popup(cell, style);
    } else {
        menu->ShowMenuAsFrontWindow();
    }
    SetSubmenuCell(AsKind<ZuProviderViewRef>(cell));
}

void ZuMenu::SetSubmenuCell(const ZuProviderViewRef& cell)
{
    // At most one row is kept on, the one whose submenu is open. The old row is switched off
    // before the new one is switched on, and an invalid cell just switches off.
    if (cell == submenu_cell)
        return;
    if (submenu_cell.IsValid()) {
        submenu_cell->ChangeState(ZU_VIEW_IS_ON, false, false);
        submenu_cell->Display(false);
    }
    submenu_cell = cell;
    if (submenu_cell.IsValid()) {
        submenu_cell->ChangeState(ZU_VIEW_IS_ON, true, false);
        submenu_cell->Display(false);
    }
}

void ZuMenu::CloseSubmenu()
{
    if (submenu.IsInvalid())
        return;
    SetSubmenuCell(ZuProviderViewRef());
    // A handle of its own is needed, since HideMenu calls NotifySubmenuHidden, which clears the
    // member before this method is done with the menu.
    ZuMenuRef open = submenu;
    // PopupSubmenu made tracking the submenu's default. Unless it is turned off here, HideMenu
    // would go back to it and the hidden menu would remain in the tracking set.
    open->SetTrackingMode(false);
    open->HideMenu();
    submenu = ZuMenuRef();
    submenu_item = 0;
}

void ZuMenu::NotifySubmenuHidden(const ZuMenuRef& menu)
{
    // Only the current submenu counts: a notice from one already replaced must not clear its
    // successor.
    if (menu.IsValid() && menu == submenu) {
        submenu = ZuMenuRef();
        submenu_item = 0;
        SetSubmenuCell(ZuProviderViewRef());
    }
}

void ZuMenu::NotifySubmenuDetached(const ZuMenuRef& menu)
{
    // For the parent, a torn-off submenu is the same as a hidden one: its row goes dark and can
    // open a new submenu while the torn-off one lives on.
    NotifySubmenuHidden(menu);
}

void ZuMenu::HideAllMenus()
{
    MenuClassData& data = Shared();
    // Takes the first entry again each time instead of counting through, because hiding a menu
    // changes the set. The Leave at the end makes sure every round removes something.
    while (!IsEmpty(data.menus)) {
        ZuMenuRef menu = First(data.menus);
        if (menu.IsInvalid()) {
            data.menus->Remove(0u);
            continue;
        }
        // The link is cut so that HideMenu does not descend; a submenu that is shown is in the set
        // itself and gets its own turn.
        menu->submenu = ZuMenuRef();
        menu->HideMenu();
        Leave(data.menus, menu);
    }
    // The second pass reaches menus that are not in the shown set, such as a bar inside a view.
    // Only the present mode is switched off; the default stays.
    while (!IsEmpty(data.tracking_menus)) {
        ZuMenuRef menu = First(data.tracking_menus);
        if (menu.IsInvalid()) {
            data.tracking_menus->Remove(0u);
            continue;
        }
        menu->submenu = ZuMenuRef();
        menu->ChangeTrackingMode(false);
        // Needed besides ChangeTrackingMode, which returns early when the flag is already off and
        // would leave the entry, and this loop, in place.
        Leave(data.tracking_menus, menu);
    }
}

// ---------------------------------------------------------------------------
// Item handlers
// ---------------------------------------------------------------------------

void ZuMenu::HandleEnterNotification(const ZuObjectRef& cell, unsigned index)
{
    const ZuMenuRef self(this);
    selected_item = index;
    // In tracking mode the pointer alone moves the open submenu from row to row, and a row without
    // children closes it. Otherwise entering a row only reports it.
    if (tracking) {
        ZuMenuRef sub;
        if (CreateSubmenu(index, sub))
            PopupSubmenu(AsKind<ZuViewRef>(cell), sub, index);
        else if (submenu.IsValid())
            CloseSubmenu();
    }
    Report(notify_hilited, 0);
}

// Leaving closes nothing, so the pointer can travel from a row into its submenu; the submenu
// closes when another row is entered.
void ZuMenu::HandleLeaveNotification(const ZuObjectRef&, unsigned) {}

void ZuMenu::HandlePressNotification(const ZuObjectRef& cell, unsigned index)
{
    const ZuMenuRef self(this);
    selected_item = index;
    // A second press on the row of the open submenu closes it. Entry is then replayed in the
    // default mode: a bar that does not track by default just reports the row, while a menu that
    // does opens the submenu anew.
    if (submenu.IsValid() && submenu_item == index) {
        CloseSubmenu();
        ChangeTrackingMode(is_def_tracking);
        HandleEnterNotification(cell, index);
        return;
    }
    ZuMenuRef sub;
    if (CreateSubmenu(index, sub))
        PopupSubmenu(AsKind<ZuViewRef>(cell), sub, index);
    // From here on the neighbouring rows open on entry, even if the pressed row itself had nothing
    // to open.
    ChangeTrackingMode(true);
}

void ZuMenu::HandleClickNotification(const ZuObjectRef& cell, unsigned index)
{
    const ZuMenuRef self(this);
    selected_item = index;
    // This click belongs to the press that opened the submenu, so the menus must stay open.
    if (submenu.IsValid() && submenu_item == index)
        return;
    ZuViewRef view = AsKind<ZuViewRef>(cell);
    if (view.IsInvalid() || !view->RetState().TestBit(ZU_VIEW_IS_ENABLED))
        return;
    // The row's command is read first: hiding deletes a submenu, its
    // rows with it.
    ZuObjectRef item;
    if (pane.IsValid() && pane->RetProvider().IsValid()) {
        ZuiContainer* source = pane->RetProvider()->RetSourceInterface();
        if (source != nullptr)
            source->Get(index, item);
    }
    // The menus close before the command is made, so whatever it opens starts with no menu in the
    // shared sets. An item that is no command factory still closes them and reports the click.
    HideAllMenus();
    ZuCommandFactoryRef factory = AsKind<ZuCommandFactoryRef>(item);
    if (factory.IsValid())
        factory->NewCommand();
    Report(notify_clicked, 1);
}

// ---------------------------------------------------------------------------
// Tearing off and the event spy
// ---------------------------------------------------------------------------

void ZuMenu::HandleDragNotification()
{
    if (parent_menu.IsInvalid() || stand_alone)
        return;
    const ZuMenuRef self(this);
    // Set before the rest, so that hide and show notifications from the window no longer touch the
    // shared state.
    stand_alone = true;
    parent_menu->NotifySubmenuDetached(self);
    if (window.IsValid()) {
        window->SetWindowParent(ZuWindowRef());
        window->ChangeStyle(ZU_WINSTYLE_CLOSE_BUTTON, true);
        window->Display(true);
    }
    Leave(Shared().menus, self);
}

// On false neither argument has been changed, so the caller's earlier menu and window stand. The
// event's real window and position are used, that is, where the pointer is, not where the event is
// being sent.
bool ZuMenu::FindRealMenu(ZuMenuRef& menu, ZuWindowRef& found)
{
    const ZuEventRef& event = ZuEvent::Current();
    if (event.IsInvalid())
        return false;
    ZuWindowRef real = AsKind<ZuWindowRef>(event->RetRealWindow());
    if (real.IsInvalid())
        return false;
    ZuObjectRef held;
    if (real->GetAttribute("Menu", held, 0)) {
        ZuMenuRef m = AsKind<ZuMenuRef>(held);
        if (m.IsValid()) {
            menu = m;
            found = real;
            return true;
        }
    }
    // No menu owns the window, but one may lie inside it, as a menu bar does: the view under the
    // pointer is followed up through its parents until a menu turns up.
    ZuViewRef view;
    if (!real->Detect(event->RetRealX(), event->RetRealY(), view, false))
        return false;
    for (; view.IsValid(); view = view->RetParent())
        if (view->IsKindOf(ZuMenuRef::RetRuntime())) {
            menu = ZuMenuRef(view);
            found = real;
            return true;
        }
    return false;
}

void ZuMenu::HandleEventSpying()
{
    MenuClassData& data = Shared();
    const ZuEventRef& event = ZuEvent::Current();
    if (event.IsInvalid())
        return;
    const ZuMenuRef self(this);
    if (data.swallow_events)
        ZuEvent::DropEvent();
    switch (event->RetType()) {
    case ZU_EVENT_PRESS:
        if (!FindRealMenu(data.active_menu, data.active_window)) {
            // Has to be set before the menus are hidden. HandleHideNotification then keeps the
            // spy, which must still hear the release of this press and drop it.
            data.swallow_events = true;
            ZuEvent::DropEvent();
            HideAllMenus();
        }
        break;
    case ZU_EVENT_RELEASE:
        data.active_window = ZuWindowRef();
        data.active_menu = ZuMenuRef();
        if (data.swallow_events) {
            // The release was already dropped at the top of this method, so the spy has done its
            // work. It stays only if a menu was shown in the meantime.
            if (IsEmpty(data.menus))
                RemoveSpy();
            data.swallow_events = false;
        }
        break;
    case ZU_EVENT_KEY_DOWN:
        // Escape closes every menu and goes no further (it is not also a
        // dialog's cancel). Left open, the menus would take the user's
        // next press for the press that closes them, and lose it.
        if (event->RetKey().type == ZU_KEY_ESCAPE && !IsEmpty(data.menus)) {
            ZuEvent::DropEvent();
            HideAllMenus();
            // If a swallowed press is still held, the spy remains for its release.
            if (!data.swallow_events && IsEmpty(data.menus))
                RemoveSpy();
        }
        break;
    case ZU_EVENT_MOTION: {
        ZuEventButtons held = event->RetButtons();
        // With the bit for no button cleared, an empty mask means that nothing is held and the
        // motion is plain hovering.
        held.ClearBit(ZU_EV_BUTTON_NONE);
        ZuWindowRef real = AsKind<ZuWindowRef>(event->RetRealWindow());
        // Acts only when the drag enters another window that holds a menu. FindRealMenu stores
        // that window as the active one, so further motion inside it stops at the comparison
        // before it.
        if (!held.TestNone() && real.IsValid() && real != data.active_window &&
            FindRealMenu(data.active_menu, data.active_window)) {
            ZuEvent::HandOverToWindow(ZuObjectRef(data.active_window));
            // The windows the pointer left no longer see it: their cells
            // still held by the press end their click.
            std::vector<ZuMenuRef> left;
            // The tracking set is used because it also holds bars inside views. The menus are
            // collected first, so the walk over the set is finished before any cell is changed.
            for (unsigned i = 0;
                 data.tracking_menus.IsValid() && i < data.tracking_menus->TotalCount(); ++i) {
                ZuObjectRef held_menu;
                data.tracking_menus->Get(i, held_menu);
                ZuMenuRef menu = AsKind<ZuMenuRef>(held_menu);
                if (menu.IsValid() && menu->RetWindow() != data.active_window)
                    left.push_back(menu);
            }
            for (const ZuMenuRef& menu : left)
                EndClicksLeftBehind(ZuViewRef(menu->pane));
        }
        break;
    }
    default:
        break;
    }
}
