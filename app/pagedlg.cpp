/*
 * Runs a small tool window for walking through, choosing, moving, adding and deleting pages or, in
 * the other mode, layers. Controls live in numbered slots: 0 is the lock, 1 and 2 step, 3 and 4
 * move, 5 adds, 6 deletes, and the choices start at FIRST_CHOICE. UpdateButtons derives the whole
 * layout from the window's size, the count and the current index. A click comes back as a user
 * tag, is turned into a slot, sent to the page view and mirrored in the dialog's own current and
 * count; AfterRequest then lays out again and closes the window unless it is locked open.
 */
#include "app/pagedlg.h"

#include <cstdio>

#include "app/commands.h"
#include "si/app.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/event.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textstyle.h"

ZU_IMPLEMENT_CLASS(CPageDlg, "app/pagedlg", ZU_CLASS_NOT_STORED)
ZU_EXPORT_ACTOR(CPageDlg, OnResize)
ZU_EXPORT_ACTOR(CPageDlg, OnClose)
ZU_EXPORT_OBSERVER(CPageDlg, OnClicPage)
ZU_EXPORT_OBSERVER(CPageDlg, OnClicCorner)
ZU_EXPORT_NOTIFY(CPageDlg, OnResize, "OnResize", nullptr)
ZU_EXPORT_NOTIFY(CPageDlg, OnClose, "OnClose", nullptr)
ZU_EXPORT_NOTIFY(CPageDlg, OnClicPage, "OnClicPage", nullptr)
ZU_EXPORT_NOTIFY(CPageDlg, OnClicCorner, "OnClicCorner", nullptr)

namespace {

const char kSource[] = "pagedlg";

// The pictures. Their atoms are looked up where they are used, not kept in
// a static handle: a handle outlives the atoms when the library's services
// stop (their stop cuts every handle to an atom), and after services that
// start again, as a host of the library restarts them, a kept handle would
// name no picture at all.
const char kLockPicture[] = "lumbra_Lock";
const char kLeftPicture[] = "lumbra_ArrowLeft";
const char kRightPicture[] = "lumbra_ArrowRight";
const char kShownCorner[] = "lumbra_HandleNormPV";
const char kHiddenCorner[] = "lumbra_HandleNormPR";

// Slots 0, 3 and 4 are icons kept in pictures; the others are buttons kept in buttons. MakeButton
// and RetControl both rely on this split.
bool IsPicture(int index)
{
    return index == 0 || index == 3 || index == 4;
}

int UserTagOf(const ZuObjectRef& sender)
{
    // Tags are the slot plus 1, so 0 stands for no slot: the handlers subtract 1, get -1 and
    // refuse the click.
    if (sender.IsInvalid() || !sender->IsKindOf(ZuViewRef::RetRuntime()))
        return 0;
    return ZuViewRef(sender)->RetUserTag();
}

} // namespace

CPageDlg::CPageDlg() {}

void CPageDlg::Delete()
{
    for (int i = 0; i < SLOTS; ++i) {
        buttons[i] = CButtonRef();
        corners[i] = ZuIconRef();
        pictures[i] = ZuIconRef();
    }
    if (window.IsValid()) {
        // The observers are detached before the window is deleted, so that its end cannot call
        // OnResize or OnClose on a dialog that is being taken down.
        window->DetachObserver(ZuObjectRef(this), ZuWindow::notify_size_changed,
                               ZuAtomRef("OnResize"), 0);
        window->DetachObserver(ZuObjectRef(this), ZuWindow::notify_window_closed,
                               ZuAtomRef("OnClose"), 0);
        window->Delete();
        window = ZuWindowRef();
    }
    page_view = CPageViewRef();
    ZuObject::Delete();
}

bool CPageDlg::Create(bool as_layers)
{
    layers = as_layers;
    if (window.IsInvalid())
        window = ZuNew<ZuWindow>(Zuvi_app_zone, __LINE__, kSource);
    ZuWinStyle style{ZuWinStyleBit(0), ZU_WINSTYLE_SIZABLE, ZU_WINSTYLE_CLOSE_BUTTON,
                     ZU_WINSTYLE_TOOL};
    window->SetStyle(style);
    window->SetTitle(ZuStringRef(""));
    // Room for nine button widths in one row. That holds the lock, five choices and the tools, as
    // worked out in UpdateButtons.
    const int w = 9 * button_width + gap + 2 * margin;
    const int h = button_height + 2 * margin;
    // The box names its last pixel, not the one after it: a width w from 200 ends at 200 + w - 1.
    window->SetWindowBox(ZuRect(200, 600, 200 + w - 1, 600 + h - 1));
    UpdateButtons();
    // Attached only after the box is set and the buttons are laid out, so the first sizing does
    // not run OnResize.
    window->AttachObserver(ZuObjectRef(this), ZuWindow::notify_size_changed, ZuAtomRef("OnResize"),
                           0);
    window->AttachObserver(ZuObjectRef(this), ZuWindow::notify_window_closed, ZuAtomRef("OnClose"),
                           0);
    return true;
}

void CPageDlg::SetTitle(const ZuStringRef& title)
{
    if (window.IsValid())
        window->SetTitle(title);
}

void CPageDlg::Hide(bool hide)
{
    if (window.IsInvalid())
        return;
    if (hide) {
        window->Hide();
        return;
    }
    window->Open();
    window->Display(false);
    window->ShowNormal();
    window->ActivateAsFrontWindow(true);
}

bool CPageDlg::IsVisible() const
{
    return window.IsValid() && window->IsVisible();
}

void CPageDlg::SetPlace(const DPoint& origin, const DPoint& size)
{
    if (window.IsInvalid())
        return;
    // The size given is that of the button area; the margins are added on both sides here and
    // taken off again in UpdateButtons.
    const double w = size.x + 2 * margin, h = size.y + 2 * margin;
    window->SetWindowBox(ZuRect(origin.x, origin.y, origin.x + w - 1, origin.y + h - 1));
}

ZuViewRef CPageDlg::RetControl(int index) const
{
    if (index < 0 || index >= SLOTS)
        return ZuViewRef();
    if (IsPicture(index))
        return pictures[index];
    return buttons[index];
}

ZuIconRef CPageDlg::RetCorner(int index) const
{
    return index >= 0 && index < SLOTS ? corners[index] : ZuIconRef();
}

void CPageDlg::ClampIndexes()
{
    // The count is settled first because the limit of current depends on it. A count of 0 with
    // current 5 becomes 1 and 0, so there is always one valid current item.
    if (count < 1)
        count = 1;
    if (current < 0)
        current = 0;
    if (current > count - 1)
        current = count - 1;
}

void CPageDlg::UpdateFirst()
{
    // A grid larger than the choice slots shows only its first slots: the
    // window of choices is centred on what is shown, so the current one
    // stays among them however large the palette is.
    int cells = int(columns * rows);
    if (cells > SLOTS - FIRST_CHOICE)
        cells = SLOTS - FIRST_CHOICE;
    // Puts the current item near the middle and then holds the run of choices inside the list.
    // With 3 cells and 10 items, current 5 gives 7 - 3 = 4, so items 4 to 6 show. Current 9 is
    // held at 10 and gives 7 to 9; current 0 gives -1, raised to 0.
    first = current + (cells + 1) / 2;
    if (first > count)
        first = count;
    first -= cells;
    if (first < 0)
        first = 0;
}

void CPageDlg::UpdateButtons()
{
    if (window.IsInvalid())
        return;
    ClampIndexes();
    // Everything is taken out of the window first, and only what the new layout places is put
    // back. The objects themselves are kept for later layouts.
    for (int i = 0; i < SLOTS; ++i) {
        if (buttons[i].IsValid())
            buttons[i]->SetParent(ZuViewRef());
        if (pictures[i].IsValid())
            pictures[i]->SetParent(ZuViewRef());
        if (corners[i].IsValid())
            corners[i]->SetParent(ZuViewRef());
    }

    double W = 0, H = 0;
    window->GetSize(W, H);
    const int m = margin, g = gap, bw = button_width, bh = button_height;
    const int w = int(W) - 2 * m, h = int(H) - 2 * m;
    bool navigation = false, vertical = false, below = false;
    // Three shapes are told apart by how many whole buttons fit: a grid with the tools below, a
    // single row, or a single column when at most two fit across.
    if (w / bw > 2 && h / bh > 1) {
        below = true;
        // One row of the height is kept back for the tools.
        rows = h / bh - 1;
        const int c = (w - g) / bw;
        if (count + 1 <= c * rows) {
            columns = count < c - 1 ? count : c - 1;
        } else {
            // The lock and the two stepping buttons take three of the columns.
            columns = c - 3;
            navigation = true;
        }
    } else if (w / bw > 2) {
        rows = 1;
        const int c = (w - g) / bw;
        // One row needs the lock, a cell for each item and three cells of tools, hence count + 4.
        // With c = 9, five items fit. Six would need 10, so stepping buttons appear, and lock,
        // steps and tools take six cells, leaving 3 columns.
        if (c < count + 4) {
            columns = c - 6;
            navigation = true;
        } else {
            columns = count;
        }
    } else {
        vertical = true;
        below = true;
        columns = 1;
        const int r = (h - g) / bh;
        // The same sum as for the single row, counted downwards.
        if (r < count + 4) {
            rows = r - 6;
            navigation = true;
        } else {
            rows = count;
        }
    }
    // A small window can make the subtractions above go to zero or below, for instance 4 - 6 = -2;
    // at least one choice is still laid out.
    if (columns < 1)
        columns = 1;
    if (rows < 1)
        rows = 1;
    // This needs the final columns and rows and a clamped current, so it comes after both.
    UpdateFirst();

    const ZuStringRef none;
    // The extent of what is placed, for the tools' fitting test.
    double right = 0, bottom = 0;
    auto extend = [&](double x, double y, double dx) {
        if (x + dx > right)
            right = x + dx;
        if (y + bh > bottom)
            bottom = y + bh;
    };

    MakeButton(0, m, m, true, none, "Fen\xeatre permanante", -1);
    extend(m, m, bw);
    if (navigation) {
        const double x1 = vertical ? m : m + g + bw, y1 = vertical ? m + bh + g : m;
        // The strings are split after the escape because the next letter, such as "c", "d" or "e",
        // would otherwise be read as part of the hexadecimal number.
        MakeButton(1, x1, y1, current > 0, none,
                   layers ? "Calque pr\xe9"
                            "c\xe9"
                            "dent"
                          : "Page pr\xe9"
                            "c\xe9"
                            "dente",
                   157);
        extend(x1, y1, bw);
        const double x2 = vertical ? m : (columns + 2) * bw + g + m;
        const double y2 = vertical ? (rows + 2) * bh + g + m : m;
        MakeButton(2, x2, y2, current < count - 1, none,
                   layers ? "Calque suivant" : "Page suivante", 158);
        extend(x2, y2, bw);
    }

    const double row_x = vertical ? m : navigation ? m + 2 * bw + g : m + g + bw;
    double y = vertical ? (navigation ? m + 2 * bh + g : m + bh + g) : m;
    int index = FIRST_CHOICE;
    // Ends at the grid's edge, at the last slot or at the last item, whichever comes first; the
    // inner loop repeats the last two tests for each cell.
    for (int r = 0; r < int(rows) && index < SLOTS && first + index - FIRST_CHOICE < count; ++r) {
        double x = row_x;
        for (int c = 0; c < int(columns) && index < SLOTS; ++c) {
            const int k = index - FIRST_CHOICE;
            if (first + k >= count)
                break;
            char text[16];
            // Item 2 is labelled "C" as a layer and "3" as a page: indexes count from 0, page
            // labels from 1.
            if (layers)
                std::snprintf(text, sizeof text, "%c", char('A' + (first + k) % 256));
            else
                std::snprintf(text, sizeof text, "%d", first + k + 1);
            MakeButton(index, x, y, true, ZuStringRef(text), layers ? "Choix calque" : "Choix page",
                       -1);
            extend(x, y, bw);
            // The current layer gets no visibility corner, and OnClicCorner refuses it too.
            if (layers && first + k != current)
                MakeCorner(index, x, y);
            x += bw;
            ++index;
        }
        y += bh;
    }

    // The tools, where they fit beside or below what is placed.
    double tx, ty;
    bool fits;
    if (below) {
        // The tools sit at the far end of the window and take three cells, since the two move
        // arrows share one. In a row of exactly nine cells with stepping buttons, the tools start
        // where the next button ends, and that still counts as fitting.
        tx = m;
        ty = h - bh + m - (vertical ? 2 * bh : 0);
        fits = ty >= bottom;
    } else {
        tx = w - 3 * bw + m;
        ty = m;
        fits = tx >= right;
    }
    // When they do not fit, the tools stay out of the window, having been detached above.
    if (fits) {
        MakeButton(3, tx, ty, current > 0, none, "D\xe9place avant", -1);
        MakeButton(4, tx + bw / 2, ty, current < count - 1, none, "D\xe9place apr\xe8s", -1);
        if (vertical)
            ty += bh;
        else
            tx += bw;
        MakeButton(5, tx, ty, true, none,
                   layers ? "Cr\xe9"
                            "er nouveau calque"
                          : "Cr\xe9"
                            "er nouvelle page",
                   207);
        if (vertical)
            ty += bh;
        else
            tx += bw;
        MakeButton(6, tx, ty, count >= 2, none,
                   layers ? "Supprimer le calque" : "Supprimer la page", 208);
    }

    window->Display(true);
    // Must follow the placing, as SetButtonOn looks its controls up in the window by tag.
    UpdateOnStates();
}

void CPageDlg::MakeButton(int index, double x, double y, bool enabled, const ZuStringRef& text,
                          const char* tool_tip, int icon)
{
    const double dx = (index == 3 || index == 4) ? button_width / 2 : button_width;
    const double dy = button_height;
    ZuControlRef control;
    if (IsPicture(index)) {
        ZuIconRef& p = pictures[index];
        // The picture, tag and observer are set once, when the icon is first needed. Attaching the
        // observer on every layout would register it again each time the window is resized.
        if (p.IsInvalid()) {
            p = ZuNew<ZuIcon>(Zuvi_app_zone, __LINE__, kSource);
            p->Initialise(ZuAtomRef(index == 0   ? kLockPicture
                                    : index == 3 ? kLeftPicture
                                                 : kRightPicture),
                          true);
            p->SetUserTag(index + 1);
            p->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked, ZuAtomRef("OnClicPage"),
                              0);
        }
        p->SetOrigin(x, y);
        p->SetSize(dx, dy);
        // The lock is never disabled; the move arrows are, at either end of the list.
        if (index != 0)
            p->ChangeState(ZU_VIEW_IS_ENABLED, enabled, false);
        control = p;
    } else {
        CButtonRef& b = buttons[index];
        if (b.IsInvalid()) {
            if (icon != -1) {
                NewIconButton(b, window, x, y, dx, dy, index + 1, icon);
            } else {
                b = ZuNew<CButton>(Zuvi_app_zone, __LINE__, kSource);
                b->SetParent(window);
                b->SetPlace(x, y, dx, dy);
                b->SetUserTag(index + 1);
            }
            b->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked, ZuAtomRef("OnClicPage"),
                              0);
        }
        b->SetOrigin(x, y);
        b->SetSize(dx, dy);
        SetViewEnabled(b, enabled);
        // The same slot shows another item when the run of choices moves, so its text is renewed
        // on every layout. Buttons with an icon keep it.
        if (icon == -1 && text.IsValid())
            b->SetText(text, ZuTextStyle::none, true);
        control = b;
    }
    control->SetParent(window);
    control->SetToolTip(ZuStringRef(tool_tip));
}

bool CPageDlg::IsLayerShown(int layer) const
{
    // Without a page view or a selection object there is nothing to ask, and the layer counts as
    // shown.
    if (page_view.IsInvalid())
        return true;
    const CSelectObjectRef selection = page_view->RetSelectObject();
    return selection.IsInvalid() || selection->IsLayerVisible(layer);
}

void CPageDlg::MakeCorner(int index, double x, double y)
{
    ZuIconRef& c = corners[index];
    if (c.IsInvalid()) {
        c = ZuNew<ZuIcon>(Zuvi_app_zone, __LINE__, kSource);
        c->SetUserTag(index + 1);
        c->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked, ZuAtomRef("OnClicCorner"),
                          0);
    }
    // Unlike the other icons, a corner gets its picture anew each time, because the layer in this
    // slot and its visibility can both have changed.
    c->Initialise(
        ZuAtomRef(IsLayerShown(first + index - FIRST_CHOICE) ? kShownCorner : kHiddenCorner), true);
    c->SetOrigin(x, y);
    c->SetSize(6, 6);
    c->SetParent(window);
    c->SetToolTip(ZuStringRef("Visibilit\xe9 du calque"));
}

void CPageDlg::UpdateOnStates()
{
    // Goes through all slots so that a button lit for an earlier layout is put out. With first 4
    // and current 5, the second choice slot is lit.
    for (int i = 0; i < SLOTS; ++i)
        SetButtonOn(i, (i == 0 && permanent) ||
                           (i >= FIRST_CHOICE && i - FIRST_CHOICE == current - first));
}

void CPageDlg::SetButtonOn(int index, bool on)
{
    if (window.IsInvalid())
        return;
    ZuViewRef found;
    // A slot that is not in the window at present is simply not found and is skipped.
    if (!window->FindUserTag(index + 1, found) || found.IsInvalid())
        return;
    // Only a real change of state is redrawn.
    if (found->RetState().TestBit(ZU_VIEW_IS_ON) == on)
        return;
    found->ChangeState(ZU_VIEW_IS_ON, on, false);
    found->Display(true);
}

void CPageDlg::Close()
{
    if (window.IsValid())
        window->Close();
    // The page view is told after the window has closed, through the call that matches the
    // dialog's mode.
    if (page_view.IsValid()) {
        if (layers)
            page_view->RefreshLayersDlg();
        else
            page_view->RefreshPagesDlg();
    }
}

bool CPageDlg::OnResize()
{
    UpdateButtons();
    return true;
}

bool CPageDlg::OnClose()
{
    Close();
    return true;
}

void CPageDlg::AfterRequest()
{
    // The layout follows the new current and count even when the window closes next.
    UpdateButtons();
    if (!permanent)
        Close();
}

bool CPageDlg::OnClicPage(const ZuObjectRef& sender, unsigned)
{
    const int index = UserTagOf(sender) - 1;
    if (index < 0 || index >= SLOTS || page_view.IsInvalid())
        return false;
    // The bounds tests below compare current with count, so both are brought into range first.
    ClampIndexes();
    const ZuEventRef& event = ZuEvent::Current();
    CPageView& view = *page_view.operator->();
    auto go = [&](int to) {
        if (layers)
            view.GoToLayer(to, event);
        else
            view.GoToPage(to, event);
    };
    switch (index) {
    case 0:
        // Returns without AfterRequest: nothing was asked of the page view, and unlocking must not
        // close the window at once.
        permanent = !permanent;
        UpdateOnStates();
        return true;
    case 1:
        if (current <= 0)
            return false;
        --current;
        go(current);
        break;
    case 2:
        if (current >= count - 1)
            return false;
        ++current;
        go(current);
        break;
    case 3:
        if (current <= 0)
            return false;
        if (layers)
            view.MoveLayer(current, event, -1);
        else
            view.MovePage(current, event, -1);
        // The move is requested with the old index, then current follows the moved item: item 2
        // moved forward is item 1 afterwards and stays the chosen one.
        --current;
        break;
    case 4:
        if (current >= count - 1)
            return false;
        if (layers)
            view.MoveLayer(current, event, 1);
        else
            view.MovePage(current, event, 1);
        ++current;
        break;
    case 5:
        if (layers)
            view.NewLayer(current, event);
        else
            view.NewPage(current, event);
        // The dialog takes the new item to stand just after the current one and makes it current.
        ++current;
        ++count;
        break;
    case 6:
        // The last remaining item cannot be deleted, which keeps the count at 1 or more.
        if (count <= 1)
            return false;
        if (layers)
            view.DeleteLayer(current, event);
        else
            view.DeletePage(current, event);
        --count;
        // Current keeps its number and so names the item that followed. If the last was deleted,
        // it steps back: with 4 items and current 3, the count becomes 3 and current 2.
        if (current > count - 1)
            current = count - 1;
        break;
    default: {
        // Here first still dates from the last layout, so the slot means what its label showed:
        // with first 4, the third choice slot gives item 6.
        const int to = first + index - FIRST_CHOICE;
        // A choice past the count was never shown.
        if (index < FIRST_CHOICE || to < 0 || to >= count)
            return false;
        current = to;
        go(current);
        break;
    }
    }
    AfterRequest();
    return true;
}

bool CPageDlg::OnClicCorner(const ZuObjectRef& sender, unsigned)
{
    const int index = UserTagOf(sender) - 1;
    // Corners carry the tag of the choice they sit on, so the same arithmetic as in OnClicPage
    // finds the layer; in page mode the click is refused.
    if (!layers || index < FIRST_CHOICE || index >= SLOTS || page_view.IsInvalid())
        return false;
    ClampIndexes();
    const int layer = first + index - FIRST_CHOICE;
    if (layer == current || layer < 0 || layer >= count)
        return false;
    page_view->SwapLayerVisibility(layer, ZuEvent::Current());
    // Redraws the corner with its new picture and, like any other request, closes the window
    // unless it is locked open.
    AfterRequest();
    return true;
}
