/*
 * Shows the selection's properties as rows of entries, with an align and distribute panel when
 * several objects are selected. UpdateSelection lays out the rows, and UpdateValues fills them and
 * is called again as values change. An edit is stored in the last_ fields and reported
 * asynchronously; the receiver fetches it with RetModification. Until that edit has been applied,
 * pending_row protects the typed row from being overwritten. The ready flag is off while the
 * dialog writes its own values, and building is on while rows are taken out and laid out. Create
 * must come first, as the window carries everything else.
 */
#include "app/propertydlg.h"

#include <cmath>
#include <cstdio>

#include "app/commands.h"
#include "si/app.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/respond.h"
#include "si/rtclass.h"
#include "si/textline.h"
#include "si/textstyle.h"

ZU_IMPLEMENT_CLASS(CPropertyDlg, "app/propertydlg", ZU_CLASS_NOT_STORED)

ZuAtomRef CPropertyDlg::notify_Modify;
ZuAtomRef CPropertyDlg::notify_Redraw;
ZuAtomRef CPropertyDlg::notify_Undo;
ZuAtomRef CPropertyDlg::notify_Redo;

ZU_EXPORT_NOTIFY(CPropertyDlg, Modify, "notify_Modify", &CPropertyDlg::notify_Modify)
ZU_EXPORT_NOTIFY(CPropertyDlg, Redraw, "notify_Redraw", &CPropertyDlg::notify_Redraw)
ZU_EXPORT_NOTIFY(CPropertyDlg, Undo, "notify_Undo", &CPropertyDlg::notify_Undo)
ZU_EXPORT_NOTIFY(CPropertyDlg, Redo, "notify_Redo", &CPropertyDlg::notify_Redo)
ZU_EXPORT_ACTOR(CPropertyDlg, OnUndoKey)
ZU_EXPORT_ACTOR(CPropertyDlg, OnRedoKey)
ZU_EXPORT_ACTOR(CPropertyDlg, OnClose)
ZU_EXPORT_ACTOR(CPropertyDlg, OnClickOnlyOne)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnTextChanged)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnTextEnter)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnTextLeave)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnFocusEnter)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnFocusLeave)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnTextCommit)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnClickSwitch)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnRadioOper)
ZU_EXPORT_OBSERVER(CPropertyDlg, OnSwitchOper)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonUp)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonDown)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonLeft)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonRight)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonCenterH)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonCenterV)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonSpaceH)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonSpaceV)
ZU_EXPORT_ACTOR(CPropertyDlg, OnButtonGrid)

namespace {

const char kSource[] = "propertydlg";

// The panel's buttons: handler, icons in "Aligner" and in "Répartir" (-1:
// not shown there), and the window point of each.
struct PanelButton {
    // Becomes an atom in BuildPanel, so the text has to match one of the actors exported above.
    const char* handler;
    int align_icon;
    int distribute_icon;
    double x, y;
};
// The position in this table is the button's index in the buttons array, and the array size is
// BUTTONS. The spacing buttons have no icon for aligning and the grid button has none for
// distributing, so UpdateOperation leaves them out there.
const PanelButton kPanelButtons[CPropertyDlg::BUTTONS] = {
    {"OnButtonUp", 250, 260, 48, 188},       {"OnButtonDown", 251, 261, 48, 211},
    {"OnButtonLeft", 252, 262, 24.5, 199.5}, {"OnButtonRight", 253, 263, 70.5, 199.5},
    {"OnButtonCenterH", 254, 264, 105, 188}, {"OnButtonCenterV", 255, 265, 105, 211},
    {"OnButtonSpaceH", -1, 266, 128, 188},   {"OnButtonSpaceV", -1, 267, 128, 211},
    {"OnButtonGrid", 256, -1, 139.5, 200},
};

int TagOf(const ZuObjectRef& control)
{
    // Anything that is not a view gives -1, which falls outside every tag range tested by the
    // handlers.
    if (control.IsInvalid() || !control->IsKindOf(ZuViewRef::RetRuntime()))
        return -1;
    return ZuViewRef(control)->RetUserTag();
}

} // namespace

CPropertyDlg::CPropertyDlg() {}

bool CPropertyDlg::Create(int x, int y)
{
    ZuMemZone* zone = Zuvi_app_zone;
    // A window from an earlier call is kept and only restyled, retitled and moved.
    if (window.IsInvalid())
        window = ZuNew<ZuWindow>(zone, __LINE__, kSource);
    ZuWinStyle style{ZuWinStyleBit(0), ZU_WINSTYLE_CLOSE_BUTTON, ZU_WINSTYLE_TOOL};
    window->SetStyle(style);
    window->SetTitle(ZuStringRef("Propri\xe9t\xe9s"));
    // Width is the three columns plus a margin of 12, height is 14 rows. The box includes its last
    // pixel, hence the - 1 on both far edges.
    const int w = switch_width + label_width + entry_width + 12;
    const int h = 14 * row_height;
    window->SetWindowBox(ZuRect(x, y, x + w - 1, y + h - 1));
    window->AttachObserver(ZuObjectRef(this), ZuWindow::notify_window_closed, ZuAtomRef("OnClose"),
                           0);
    // The panel box doubles as the sign that the window has been set up, so the panel and the undo
    // and redo keys are added once however often Create runs.
    if (panel_box.IsInvalid()) {
        BuildPanel();
        AddUndoRedoKeys(window, ZuObjectRef(this));
    }
    return true;
}

// Reported whether or not the dialog is writing its values: the keys are
// the user's.
bool CPropertyDlg::OnUndoKey()
{
    // Goes to ReportAsync directly instead of through Report, which would drop the key while ready
    // is off. With no application running the result is still true.
    const ZuAppRef& app = ZuApp::Current();
    return app.IsInvalid() || app->ReportAsync(ZuObjectRef(this), notify_Undo);
}

bool CPropertyDlg::OnRedoKey()
{
    const ZuAppRef& app = ZuApp::Current();
    return app.IsInvalid() || app->ReportAsync(ZuObjectRef(this), notify_Redo);
}

// Builds the panel's views once. What depends on the chosen operation, such as the titles of the
// reference switches and the icons of the buttons, is left out here and set by UpdateOperation.
void CPropertyDlg::BuildPanel()
{
    ZuMemZone* zone = Zuvi_app_zone;
    const ZuObjectRef self(this);
    panel_box = NewBoxView(window, 9, 67, 170, 179);
    // Views are placed in window coordinates, also inside the boxes.
    reference_box = NewBoxView(panel_box, 14, 92, 160, 84);
    reference_box->SetUserName(ZuAtomRef("switchBox"));
    button_box = NewBoxView(panel_box, 14, 181, 160, 60);

    const char* const titles[2] = {"Aligner", "R\xe9partir"};
    const char* const tips[2] = {"Aligne tous les objets s\xe9lectionn\xe9s",
                                 "R\xe9parti tous les objets s\xe9lectionn\xe9s"};
    for (int i = 0; i < 2; ++i) {
        ZuSwitchRef s = ZuNew<ZuSwitch>(zone, __LINE__, kSource);
        s->SetParent(panel_box);
        s->SetOrigin(19 + 75 * i, 72);
        s->SetSize(75, 20);
        s->SetTitle(ZuStringRef(titles[i]));
        s->SetToolTip(ZuStringRef(tips[i]));
        s->SetRadioButtonMode(true);
        // Tags tell the observers which control was clicked: 300 and 301 for the operation, 400 to
        // 403 for the references. The rows use 100 and 200 upwards, so the ranges must stay apart.
        s->SetUserTag(300 + i);
        // One operation has to be on from the start, since UpdateOperation shows no buttons when
        // neither is.
        s->SetSwitchState(i == 0);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnRadioOper"), 0);
        operation_switches[i] = s;
    }
    for (int k = 0; k < 4; ++k) {
        ZuSwitchRef s = ZuNew<ZuSwitch>(zone, __LINE__, kSource);
        s->SetParent(reference_box);
        s->SetOrigin(19, 102 + 16 * k);
        s->SetSize(150, 16);
        s->SetUserTag(400 + k);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnSwitchOper"), 0);
        reference_switches[k] = s;
    }
    for (int b = 0; b < BUTTONS; ++b) {
        // The -1 pair leaves the button without icons until UpdateOperation picks one for the
        // operation.
        NewIconButton(buttons[b], button_box, kPanelButtons[b].x, kPanelButtons[b].y, 23, 23, -1,
                      -1);
        buttons[b]->AttachObserver(self, ZuControl::notify_clicked,
                                   ZuAtomRef(kPanelButtons[b].handler), 0);
    }
}

void CPropertyDlg::Hide(bool hide)
{
    if (window.IsInvalid())
        return;
    // Hiding leaves the rows and their values as they are. Showing also brings the window to the
    // front.
    if (hide) {
        window->Hide();
        return;
    }
    window->Open();
    window->Display(false);
    window->ShowNormal();
    window->ActivateAsFrontWindow(true);
}

bool CPropertyDlg::IsVisible() const
{
    return window.IsValid() && window->IsVisible();
}

void CPropertyDlg::SetWindowFrame(const DPoint& origin, const DPoint& size)
{
    if (window.IsInvalid())
        return;
    // A size with a zero side gives an empty box, because the formula below would put the far edge
    // before the origin. Otherwise a width of 100 at x = 10 covers 10 to 109.
    if (size.x == 0 || size.y == 0)
        window->SetWindowBox(ZuRect());
    else
        window->SetWindowBox(
            ZuRect(origin.x, origin.y, origin.x + size.x - 1, origin.y + size.y - 1));
}

void CPropertyDlg::RetModification(int* entry, int* property, double* value, int* option) const
{
    // Each pointer may be null when the caller does not need that part. An entry of -1 with a
    // valid property means the edit came from the "Un seul point" switch and not from a row's
    // text.
    if (entry != nullptr)
        *entry = last_entry;
    if (property != nullptr)
        *property = last_property;
    if (value != nullptr)
        *value = last_value;
    if (option != nullptr)
        *option = last_option;
}

void CPropertyDlg::EndModification()
{
    // Releases the row kept back since its edit was reported, so the next UpdateValues may write
    // to it again.
    pending_row = -1;
}

ZuAtomRef CPropertyDlg::RetUserName()
{
    return ZuAtomRef("property");
}

void CPropertyDlg::Delete()
{
    // Rows taken out by HideRow have no parent, so the window does not hold them; each view is
    // therefore deleted here through its own reference.
    for (int i = 0; i < ROWS; ++i) {
        if (hilite_switches[i].IsValid())
            hilite_switches[i]->Delete();
        if (labels[i].IsValid())
            labels[i]->Delete();
        if (entries[i].IsValid())
            entries[i]->Delete();
        if (separators[i].IsValid())
            separators[i]->Delete();
        hilite_switches[i] = ZuSwitchRef();
        labels[i] = ZuTextTagRef();
        entries[i] = CTextLineArrowRef();
        separators[i] = CSeparatorRef();
    }
    if (window.IsValid()) {
        // Detached before the kill, so that a closing reported on the way down does not call
        // OnClose on a dialog being taken apart.
        window->DetachObserver(ZuObjectRef(this), ZuWindow::notify_window_closed,
                               ZuAtomRef("OnClose"), 0);
        window->Kill();
    }
    window = ZuWindowRef();
    only_one = ZuSwitchRef();
    empty_tag = ZuTextTagRef();
    panel_box = button_box = reference_box = ZuViewRef();
    for (ZuSwitchRef& s : operation_switches)
        s = ZuSwitchRef();
    for (ZuSwitchRef& s : reference_switches)
        s = ZuSwitchRef();
    for (CButtonRef& b : buttons)
        b = CButtonRef();
    // The page view, the selection and the view settings are only let go, not deleted.
    page_view = CPageViewRef();
    select_object = CSelectObjectRef();
    view_settings = CViewRef();
    ZuObject::Delete();
}

// ---------------------------------------------------------------- the rows

void CPropertyDlg::HideRow(int row)
{
    // Setting an empty parent takes a view out of the window without destroying it. BuildRow later
    // puts the same view back, which spares creating the controls for every new selection.
    const ZuViewRef none;
    if (hilite_switches[row].IsValid())
        hilite_switches[row]->SetParent(none);
    if (labels[row].IsValid())
        labels[row]->SetParent(none);
    if (entries[row].IsValid())
        entries[row]->SetParent(none);
    if (separators[row].IsValid())
        separators[row]->SetParent(none);
}

// Lays out the window for a new selection. No object and a count of at most 1 gives the empty
// text, one object gives a row for each of its properties, and several objects give two position
// rows and the panel. Returns false only when there is no window.
bool CPropertyDlg::UpdateSelection(CGraObjectRef object, int count)
{
    if (window.IsInvalid())
        return false;
    // Rows taken out of the window give up the keyboard: what they commit
    // then is no user's.
    const ZuFlagScope building_on(building, true);
    double w = 0, h = 0;
    window->GetSize(w, h);
    // The masks and the only-one row refer to row numbers of the old selection and mean nothing
    // for the new one.
    only_one_row = -1;
    switched_mask = 0;
    focus_mask = 0;
    // Rows laid out anew show the new selection whole.
    pending_row = -1;
    if (empty_tag.IsValid())
        empty_tag->SetParent(ZuViewRef());
    // A row taken out while it holds the keys would hand them to the next
    // row, which takes them by selecting its text, and so on down the rows:
    // every row would keep a selection nobody made. The keys leave the rows
    // at once instead.
    ZuViewRef keys;
    if (window->GetMainResponder(keys))
        for (const CTextLineArrowRef& entry : entries)
            if (entry.IsValid() && ZuViewRef(entry) == keys)
                window->RemoveMainResponder();
    for (int i = 0; i < ROWS; ++i)
        HideRow(i);
    // Taken out like the rows; PlaceOnlyOne brings it back if a property asks for it.
    if (only_one.IsValid())
        only_one->SetParent(ZuViewRef());

    std::string title = "Propri\xe9t\xe9s ";
    if (object.IsInvalid() && count <= 1) {
        if (empty_tag.IsInvalid())
            empty_tag = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kSource);
        empty_tag->SetOrigin(0, 0);
        empty_tag->SetSize(w, h);
        empty_tag->SetText(ZuStringRef("Aucun objet s\xe9lectionn\xe9"));
        empty_tag->SetParent(window);
    } else {
        if (object.IsValid()) {
            ZuStringRef type;
            if (object->GetTypeName(type) && type.IsValid() && type->AccessLatin() != nullptr)
                title += type->AccessLatin();
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "S\xe9lection %d objets", count);
            title += text;
        }
        double x = 0.0, y = 5.0;
        // With a count of at most 1 the object is valid here, because the branch above has taken
        // the other case; only then is it asked for its count.
        int n = count > 1 ? 2 : object->GetPropertyCount();
        // An object may claim more rows than the dialog has: the rest are
        // not shown.
        if (n > ROWS)
            n = ROWS;
        for (int i = 0; i < n; ++i) {
            ZuStringRef name, description;
            double minimum = -2000.0, maximum = 2000.0, step = 0.0;
            if (count > 1) {
                // Of the bits read in this dialog, both values carry 0x800 for the switch in
                // front. 0x8C0 adds 0x80 for a separator below and 0x40 for the step from
                // values[5], so Y closes the pair with a line.
                flags[i] = i == 0 ? 0x821 : 0x8C0;
                units[i] = 0;
                name = ZuStringRef(i == 0 ? "Position X" : "Position Y");
                description = ZuStringRef(i == 0 ? "Position horizontale" : "Position verticale");
            } else {
                flags[i] = 0;
                units[i] = 0;
                options[i] = 0;
                object->GetPropertyFlags(i, flags[i]);
                object->GetPropertyUnit(i, units[i]);
                object->GetPropertyRange(i, minimum, maximum);
                object->GetPropertyStep(i, step);
                object->GetPropertyOption(i, options[i]);
                object->GetPropertyName(i, name);
                object->GetPropertyDescription(i, description);
            }
            // Kept per row as the state FollowRange compares against later.
            minimums[i] = minimum;
            maximums[i] = maximum;
            // A property with this bit gets no views and takes no height, but the rows after it
            // keep their own property index as row number.
            if (flags[i] & 0x4)
                continue;
            // The switch takes a line of its own above the row it governs, so y moves on twice for
            // such a property.
            if (flags[i] & 0x400) {
                only_one_row = i;
                PlaceOnlyOne(DPoint{x, y});
                y += row_height;
            }
            // A step of 0 means the property has none of its own. The view settings then supply
            // it, and without them it stays 0.
            if (step == 0.0 && view_settings.IsValid())
                step = (flags[i] & 0x40) ? view_settings->values[5] : view_settings->values[4];
            steps[i] = step;
            BuildRow(i, DPoint{x, y}, flags[i], units[i], minimum, maximum, step, name,
                     description);
            y += row_height;
            if (flags[i] & 0x2)
                y += gap;
            if (flags[i] & 0x80) {
                PlaceSeparator(i, DPoint{0, y + 3}, DPoint{w, 4}, flags[i]);
                y += 2 * gap;
            }
            // This separator starts under the entry column and is 24 narrower than it, while the
            // one above runs the full width of the window.
            if (flags[i] & 0x100) {
                PlaceSeparator(i, DPoint{double(switch_width + label_width + 1), y + 2},
                               DPoint{double(entry_width - 24), 9}, flags[i]);
                y += 3 * gap;
            }
        }
        // Passing -1 skips no row: pending_row was cleared above, so every row takes the new
        // selection's value.
        UpdateValues(object, -1);
    }
    if (panel_box.IsValid()) {
        // Only a selection of several objects can be aligned or distributed. UpdateOperation runs
        // on each showing, so the reference choices start from their defaults again.
        if (object.IsInvalid() && count > 1) {
            panel_box->SetParent(window);
            UpdateOperation();
        } else {
            panel_box->SetParent(ZuViewRef());
        }
    }
    window->SetTitle(ZuStringRef(title.c_str()));
    window->Display(true);
    return true;
}

void CPropertyDlg::PlaceSeparator(int row, const DPoint& origin, const DPoint& size, int row_flags)
{
    // One separator per row, created at first need and reused afterwards, moved and restyled each
    // time.
    CSeparatorRef& s = separators[row];
    if (s.IsInvalid())
        s = ZuNew<CSeparator>(Zuvi_app_zone, __LINE__, kSource);
    s->SetOrigin(origin.x, origin.y);
    s->SetSize(size.x, size.y);
    s->SetStyle((row_flags & 0x100) ? 16u : 0u);
    s->SetParent(window);
}

void CPropertyDlg::PlaceOnlyOne(const DPoint& p)
{
    if (only_one.IsInvalid()) {
        only_one = ZuNew<ZuSwitch>(Zuvi_app_zone, __LINE__, kSource);
        only_one->SetTitle(ZuStringRef("Un seul point"));
        // A click leaves the keys where they are: taken by the switch, they
        // would end the row's typing once more in the middle of the click,
        // and the rows shown again would turn the switch back to what the
        // object holds before the click is reported.
        only_one->ChangeState(ZU_VIEW_OK_ACTIVE, false, false);
        only_one->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked,
                                 ZuAtomRef("OnClickOnlyOne"), 0);
    }
    // Indented by 40 past the switch column and narrowed by the same 40, so its right edge stays
    // level with the entry column.
    only_one->SetOrigin(p.x + switch_width + 40, p.y);
    only_one->SetSize(label_width + entry_width - 40, row_height - 4);
    only_one->SetParent(window);
}

void CPropertyDlg::BuildRow(int row, const DPoint& p, int row_flags, int unit, double minimum,
                            double maximum, double step, const ZuStringRef& name,
                            const ZuStringRef& description)
{
    ZuMemZone* zone = Zuvi_app_zone;
    const ZuObjectRef self(this);
    // Only rows with this bit show a switch. One left over from an earlier selection stays out of
    // the window, since HideRow has removed it and nothing here puts it back.
    if (row_flags & 0x800) {
        ZuSwitchRef& s = hilite_switches[row];
        if (s.IsInvalid()) {
            s = ZuNew<ZuSwitch>(zone, __LINE__, kSource);
            s->SetUserTag(200 + row);
            s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnClickSwitch"), 0);
        }
        // The place last used is remembered for each row. When it has not changed, the calls that
        // move and size the view are skipped.
        Place place;
        place.left = p.x;
        place.top = p.y;
        place.right = p.x + switch_width;
        place.bottom = p.y + row_height;
        if (!place.Same(switch_places[row])) {
            s->SetOrigin(p.x, p.y);
            s->SetSize(switch_width, row_height);
            switch_places[row] = place;
        }
        // Starts off to agree with switched_mask, which UpdateSelection has just cleared.
        s->SetSwitchState(false);
        s->SetParent(window);
    }

    ZuTextTagRef& label = labels[row];
    if (label.IsInvalid()) {
        label = ZuNew<ZuTextTag>(zone, __LINE__, kSource);
        label->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER));
    }
    Place label_place;
    label_place.left = p.x + switch_width + 2;
    label_place.top = p.y;
    label_place.right = label_place.left + label_width - 2;
    label_place.bottom = p.y + row_height;
    if (!label_place.Same(label_places[row])) {
        label->SetOrigin(label_place.left, label_place.top);
        label->SetSize(label_place.right - label_place.left, row_height);
        label_places[row] = label_place;
    }
    label->SetText(name.IsValid() ? name : ZuStringRef(""));
    label->SetParent(window);

    CTextLineArrowRef& entry = entries[row];
    if (entry.IsInvalid()) {
        entry = ZuNew<CTextLineArrow>(zone, __LINE__, kSource);
        // RowOfControl takes this 100 off again to find the row, so the tag and that method must
        // change together.
        entry->SetUserTag(100 + row);
        entry->AttachObserver(self, ZuTextLine::notify_user_text_changed,
                              ZuAtomRef("OnTextChanged"), 0);
        entry->AttachObserver(self, ZuControl::notify_entered, ZuAtomRef("OnTextEnter"), 0);
        entry->AttachObserver(self, ZuControl::notify_left, ZuAtomRef("OnTextLeave"), 0);
        entry->AttachObserver(self, ZuResponder::notify_became_main, ZuAtomRef("OnFocusEnter"), 0);
        entry->AttachObserver(self, ZuResponder::notify_resigned_main, ZuAtomRef("OnFocusLeave"),
                              0);
        entry->AttachObserver(self, CTextLineArrow::notify_committed, ZuAtomRef("OnTextCommit"), 0);
    }
    Place entry_place;
    entry_place.left = p.x + switch_width + label_width;
    entry_place.top = p.y - 1;
    entry_place.right = entry_place.left + entry_width - 16 - 5;
    entry_place.bottom = p.y + row_height;
    // The unit counts as part of the place, so a row reused for a property in another unit is
    // built again even when it has not moved.
    entry_place.unit = unit;
    entry->SetParent(window);
    if (!entry_place.Same(entry_places[row])) {
        entry->Build(entry_place.left, entry_place.top, entry_place.right - entry_place.left,
                     entry_place.bottom - entry_place.top, 0, false, 98);
        entry->SetUnit(unit);
        entry_places[row] = entry_place;
        ++entry_builds;
    } else if (unit == 0 && entry->GetUnit() != GetDocumentUnit(0) &&
               entry->GetUnit() != GetDocumentUnit(1)) {
        // Code 0 stands for the document's unit, which a new or another
        // document may have changed since: a row left in a unit of
        // neither of its slots shows the main one (the other, chosen with
        // the row's own button, stays).
        entry->SetUnit(unit);
    }
    entry->SetMin(minimum);
    entry->SetMax(maximum);
    entry->SetStep(step);
    entry->SetToolTip(description.IsValid() ? description : ZuStringRef(""));
    {
        // Clearing the text must not look like typing: with ready off, OnTextChanged neither marks
        // the row as pending nor reports it.
        const ZuFlagScope ready_off(ready, false);
        entry->SetText(ZuStringRef(""));
    }
    // The rank equals the row number, so the order of the entries follows the order on screen.
    entry->SetActiveRank(row);
}

void CPropertyDlg::EnableRow(int row, bool enabled)
{
    const CTextLineArrowRef& entry = entries[row];
    if (enabled) {
        entry->SetEnable(true);
        entry->DisplayAll();
        entry->SetActiveRank(row);
    } else {
        // A row without a value is emptied before it is disabled, so it does not go on showing the
        // previous object's number. UpdateValues, the caller, has ready off at this point.
        entry->SetText(ZuStringRef(""));
        entry->SetEnable(false);
        entry->DisplayAll();
    }
}

bool CPropertyDlg::UpdateValues(CGraObjectRef object, int skip)
{
    // A row is passed over while the user types in it (the text stays as
    // typed) and while the value it reported is on its way to the
    // selection (the selection still holds the value before it). The row
    // the page view names has had its value applied: from there on it
    // shows what the selection made of it.
    if (skip >= 0 && skip == pending_row)
        pending_row = -1;
    // If row 3 has reported an edit, UpdateValues(-1) leaves it alone. UpdateValues(3) ends the
    // waiting, and the row is then written unless its text is still being typed.
    auto keep = [&](int row) {
        return row == pending_row ||
               (row == skip && entries[row].IsValid() && entries[row]->IsTyped());
    };
    const ZuFlagScope ready_off(ready, false);
    if (object.IsValid()) {
        int n = object->GetPropertyCount();
        if (n > ROWS)
            n = ROWS;
        for (int i = 0; i < n; ++i) {
            if (entries[i].IsInvalid())
                continue;
            // Done before the test for kept rows, so the limits follow the object even on a row
            // whose text must not be touched.
            FollowRange(object, i);
            if (keep(i))
                continue;
            double value = 0.0;
            // A damaged drawing may hold values that are no numbers: they
            // show as an empty row rather than as a clamped bound.
            const bool given = object->GetPropertyValue(i, value) && std::isfinite(value);
            if (given)
                entries[i]->SetValue(value);
            EnableRow(i, given);
            if (i == only_one_row && only_one.IsValid()) {
                // The switch has no value of its own to read: it is on exactly when the governed
                // property has a usable value.
                only_one->SetSwitchState(given);
                only_one->Display(true);
            }
        }
    } else if (select_object.IsValid()) {
        // Several objects have no common property list, so the two rows show the centre of the
        // whole selection, turned from page to user coordinates.
        const DPoint centre = PageToUserPoint(select_object->GetCenter());
        const double xy[2] = {centre.x, centre.y};
        for (int i = 0; i < 2; ++i) {
            if (entries[i].IsInvalid() || keep(i))
                continue;
            const bool given = std::isfinite(xy[i]);
            if (given)
                entries[i]->SetValue(xy[i]);
            EnableRow(i, given);
        }
    }
    return true;
}

void CPropertyDlg::FollowRange(const CGraObjectRef& object, int row)
{
    // What the object accepts may change with its other values (a point
    // kept on the page by the object's size): the limits and the tip the
    // entry shows follow.
    double minimum = minimums[row], maximum = maximums[row];
    // Leaves early when the object gives no range or the same one as before, so the limits and the
    // tip are touched only on a real change.
    if (!object->GetPropertyRange(row, minimum, maximum) ||
        (minimum == minimums[row] && maximum == maximums[row]))
        return;
    minimums[row] = minimum;
    maximums[row] = maximum;
    const CTextLineArrowRef& entry = entries[row];
    entry->SetMin(minimum);
    entry->SetMax(maximum);
    ZuStringRef description;
    object->GetPropertyDescription(row, description);
    entry->SetToolTip(description.IsValid() ? description : ZuStringRef(""));
}

// Turns an entry's tag into its row, so 103 gives 3. A tag already below ROWS passes as it is;
// anything else gives -1, which the handlers take as a refusal.
int CPropertyDlg::RowOfControl(const ZuObjectRef& control) const
{
    int t = TagOf(control);
    if (t >= 100 && t < 100 + ROWS)
        t -= 100;
    return t >= 0 && t < ROWS ? t : -1;
}

void CPropertyDlg::Report(const ZuAtomRef& what)
{
    // Nothing is reported while the dialog writes its own values. Otherwise filling the rows would
    // send each value back as a modification.
    if (!ready)
        return;
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid())
        app->ReportAsync(ZuObjectRef(this), what);
}

bool CPropertyDlg::OnTextChanged(const ZuObjectRef& source, unsigned)
{
    const int i = RowOfControl(source);
    if (i < 0 || entries[i].IsInvalid())
        return false;
    // The edit is stored before it is reported, because the report carries only the notification
    // and the receiver asks RetModification for the details.
    last_value = entries[i]->GetValue();
    last_property = i;
    last_entry = i;
    focus_mask = 1 << i;
    last_option = options[i];
    // Marked only when the report below will go out as well. A row left pending without a report
    // could wait for an answer that never comes and stay stale.
    if (ready)
        pending_row = i;
    Report(notify_Modify);
    return true;
}

bool CPropertyDlg::OnTextEnter(const ZuObjectRef& source, unsigned)
{
    const int i = RowOfControl(source);
    if (i < 0 || entries[i].IsInvalid())
        return false;
    // The mask holds one bit, that of the row entered last: row 3 gives 8. The redraw lets whoever
    // shows the selection follow it.
    focus_mask = 1 << i;
    Report(notify_Redraw);
    return true;
}

bool CPropertyDlg::OnTextLeave(const ZuObjectRef& source, unsigned)
{
    const int i = RowOfControl(source);
    if (i < 0 || entries[i].IsInvalid())
        return false;
    focus_mask = 0;
    Report(notify_Redraw);
    return true;
}

bool CPropertyDlg::OnFocusEnter(const ZuObjectRef& source, unsigned id)
{
    // Gaining the keyboard marks the row just as entering the control does, and losing it clears
    // the mark in the same way.
    return OnTextEnter(source, id);
}

bool CPropertyDlg::OnFocusLeave(const ZuObjectRef& source, unsigned id)
{
    return OnTextLeave(source, id);
}

bool CPropertyDlg::OnTextCommit(const ZuObjectRef& source, unsigned)
{
    const int i = RowOfControl(source);
    if (i < 0 || entries[i].IsInvalid())
        return false;
    // The row shows what the selection holds now, which differs from the
    // typed text when the value was refused or held at a limit.
    if (!building && ready && select_object.IsValid())
        select_object->UpdatePropertyValues(-1);
    return true;
}

bool CPropertyDlg::OnClickSwitch(const ZuObjectRef& source, unsigned)
{
    // Read with TagOf, because RowOfControl knows only the entries' range; the switches carry 200
    // plus the row.
    int i = TagOf(source);
    if (i >= 200 && i < 200 + ROWS)
        i -= 200;
    if (i < 0 || i >= ROWS || entries[i].IsInvalid())
        return false;
    focus_mask = 0;
    // Each click flips the row's bit, so several rows can be switched on at once: rows 0 and 1
    // together give 3, and a second click on row 0 leaves 2.
    switched_mask ^= 1 << i;
    Report(notify_Redraw);
    return true;
}

bool CPropertyDlg::OnClickOnlyOne()
{
    // No property of the present selection asked for the switch, so there is nothing it could
    // change.
    if (only_one_row == -1)
        return false;
    // Reported as an ordinary modification of the governed property, with 1.0 for on and 0.0 for
    // off. The entry of -1 is what sets it apart from a number typed in that row.
    last_entry = -1;
    last_property = only_one_row;
    last_value = only_one.IsValid() && only_one->RetSwitchState() ? 1.0 : 0.0;
    focus_mask = 1 << only_one_row;
    last_option = options[only_one_row];
    Report(notify_Modify);
    return true;
}

bool CPropertyDlg::OnClose()
{
    // The window is closed but kept with its rows, so Hide(false) can show it again. The selection
    // and the page view are told afterwards, each only if it is set.
    if (window.IsValid())
        window->Close();
    if (select_object.IsValid())
        select_object->UpdateSwapPropertyCommand();
    if (page_view.IsValid())
        page_view->RefreshTool();
    return true;
}

// ---------------------------------------------------------------- the panel

void CPropertyDlg::UpdateOperation()
{
    if (panel_box.IsInvalid())
        return;
    const ZuViewRef none;
    // Everything is taken out and reset first; the loops below put back only what the chosen
    // operation needs, so nothing remains from the other one.
    for (CButtonRef& b : buttons)
        b->SetParent(none);
    for (int k = 0; k < 4; ++k) {
        reference_switches[k]->SetSwitchState(false);
        reference_switches[k]->SetRadioButtonMode(true);
        reference_switches[k]->SetParent(none);
    }
    const bool align = operation_switches[0]->RetSwitchState();
    const bool distribute = operation_switches[1]->RetSwitchState();
    if (!align && !distribute)
        return;
    for (int b = 0; b < BUTTONS; ++b) {
        // The same button serves both operations with a different icon: the "up" button shows 250
        // for aligning and 260 for distributing.
        const int icon = align ? kPanelButtons[b].align_icon : kPanelButtons[b].distribute_icon;
        if (icon == -1)
            continue;
        NewIcon(buttons[b], icon);
        buttons[b]->SetParent(button_box);
    }
    const char* const titles[4] = {"Sur zone s\xe9lectionn\xe9"
                                   "e",
                                   align ? "Sur bord de page" : "Sur la page",
                                   "Sur guide s\xe9lectionn\xe9", "Ignorer l'\xe9paisseur"};
    for (int k = 0; k < 4; ++k) {
        // A guide can serve as reference only when aligning. Its state was cleared above, so
        // ApplyOperation does not pick it up while it is out of the panel.
        if (k == 2 && !align)
            continue;
        const ZuSwitchRef& s = reference_switches[k];
        s->SetTitle(ZuStringRef(titles[k]));
        s->SetToolTip(ZuStringRef(""));
        // The selected area is the default reference. It adds no bit in ApplyOperation, where it
        // is what holds when neither of the next two is on.
        if (k == 0)
            s->SetSwitchState(true);
        // The last switch is an option and not one of the references, so it leaves radio mode and
        // can be on beside any of them.
        if (k == 3)
            s->SetRadioButtonMode(false);
        s->SetParent(reference_box);
    }
}

// Completes a button's code with the state of the panel and hands it to the page view. Button 4
// with distributing, on the page and the thickness not ignored gives 4 + 0x100 + 0x400 + 0x1000 =
// 0x1504.
bool CPropertyDlg::ApplyOperation(int code)
{
    if (operation_switches[1].IsValid() && operation_switches[1]->RetSwitchState())
        code |= 0x100;
    if (reference_switches[1].IsValid() && reference_switches[1]->RetSwitchState())
        code |= 0x400;
    if (reference_switches[2].IsValid() && reference_switches[2]->RetSwitchState())
        code |= 0x800;
    // The sense is reversed here: the bit is set while "Ignorer l'épaisseur" is off.
    if (reference_switches[3].IsValid() && !reference_switches[3]->RetSwitchState())
        code |= 0x1000;
    // Kept even when there is no page view to carry it out, in which case the result is false.
    last_operation = code;
    if (page_view.IsInvalid())
        return false;
    return page_view->ModifySelection(code);
}

bool CPropertyDlg::OnRadioOper(const ZuObjectRef& source, unsigned)
{
    const int t = TagOf(source);
    if (t != 300 && t != 301)
        return false;
    // The switches already hold the new choice, so it is enough to rebuild the panel from them.
    UpdateOperation();
    if (window.IsValid())
        window->Display(true);
    return true;
}

bool CPropertyDlg::OnSwitchOper(const ZuObjectRef& source, unsigned)
{
    const int t = TagOf(source);
    return t >= 400 && t <= 404;
}

bool CPropertyDlg::OnButtonUp()
{
    // Each button passes one bit of its own. The eight directions and spacings fill 1 to 128,
    // leaving the higher bits to ApplyOperation.
    return ApplyOperation(1);
}
bool CPropertyDlg::OnButtonDown()
{
    return ApplyOperation(2);
}
bool CPropertyDlg::OnButtonLeft()
{
    return ApplyOperation(4);
}
bool CPropertyDlg::OnButtonRight()
{
    return ApplyOperation(8);
}
bool CPropertyDlg::OnButtonCenterH()
{
    return ApplyOperation(16);
}
bool CPropertyDlg::OnButtonCenterV()
{
    return ApplyOperation(32);
}
bool CPropertyDlg::OnButtonSpaceH()
{
    return ApplyOperation(64);
}
bool CPropertyDlg::OnButtonSpaceV()
{
    return ApplyOperation(128);
}
bool CPropertyDlg::OnButtonGrid()
{
    // The next bit after 128 is 0x100, which ApplyOperation uses for distributing, so the grid
    // takes 0x200.
    return ApplyOperation(0x200);
}
