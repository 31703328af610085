/*
 * Shows and edits one attribute definition through a column of style buttons, a row of index
 * buttons and one pane at a time. Create must run first: from the definition type it picks the
 * style table and the pane classes and fills the slots. SetDefinition then gives the definition to
 * all panes and selects the style that matches its value. Changes of style, index and enabled
 * state all pass through ShowStyle, which swaps the pane, writes the style's value into the
 * definition and redraws. Style slots and pane slots are numbered separately, and style_panes
 * leads from the first to the second.
 */
#include "app/defview.h"

#include <cstring>

#include "app/button.h"
#include "app/colordef.h"
#include "app/commands.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/colorpixel.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CDefView, "app/defview", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CDefView, OnClickStyle)
ZU_EXPORT_OBSERVER(CDefView, OnClickIndex)
ZU_EXPORT_NOTIFY(CDefView, OnClickStyle, "OnClickStyle", nullptr)
ZU_EXPORT_NOTIFY(CDefView, OnClickIndex, "OnClickIndex", nullptr)
ZU_EXPORT_NOTIFY(CDefView, def, "def", nullptr)

namespace {

const char* const kFile = "defview";

// One style button: its icon (also the definition's value for the
// variant), the pane slot that edits the variant, and how a change to it
// is reported. kGap leaves a gap in the column; kEnd ends a table.
struct StyleRecord {
    int icon;
    int pane;
    bool property;
    bool full;
};
// Both marks are negative, so they cannot be mistaken for an icon of the tables. Each table must
// end with kEnd, which is what stops the loop in Create.
const int kGap = -3;
const int kEnd = -1;

// All four variants share pane slot 0: a click changes the value but keeps the same pane.
const StyleRecord kColourStyles[] = {{50, 0, false, false},
                                     {51, 0, false, false},
                                     {52, 0, false, false},
                                     {53, 0, false, false},
                                     {kEnd, 0, false, false}};
const StyleRecord kPenStyles[] = {
    {40, 0, false, false}, {41, 1, false, false}, {kEnd, 0, false, false}};
const StyleRecord kMotifStyles[] = {{60, 0, false, false},
                                    {61, 1, false, false},
                                    {62, 2, false, false},
                                    {64, 3, false, false},
                                    {kEnd, 0, false, false}};
const StyleRecord kPatternStyles[] = {
    {201, 0, false, false}, {200, 1, false, false}, {kEnd, 0, false, false}};
// 190 points to slot 1, for which type 12 names no class, so Create puts the plain pane there. The
// tables for types 70, 50 and 60 use the same arrangement for their first button.
const StyleRecord kPulsarStyles[] = {
    {190, 1, false, false}, {191, 0, false, false}, {kEnd, 0, false, false}};
const StyleRecord kPositionStyles[] = {
    {120, 1, false, false}, {kGap, 0, false, false}, {116, 0, false, false}, {117, 0, false, false},
    {118, 0, false, false}, {119, 0, false, false},  {kEnd, 0, false, false}};
const StyleRecord kCornerStyles[] = {
    {110, 1, false, false}, {kGap, 0, false, false}, {111, 0, false, false}, {112, 0, false, false},
    {113, 0, false, false}, {114, 0, false, false},  {kEnd, 0, false, false}};
const StyleRecord kArrowStyles[] = {{66, 1, false, false}, {kGap, 0, false, false},
                                    {67, 0, false, false}, {68, 0, false, false},
                                    {69, 0, false, false}, {kEnd, 0, false, false}};
// These variants and those of the arc table below are the ones whose click also reports a property
// update, and a full one.
const StyleRecord kPolygonStyles[] = {
    {58, 0, true, true}, {59, 0, true, true}, {kEnd, 0, false, false}};
const StyleRecord kArcStyles[] = {
    {220, 0, true, true}, {221, 0, true, true}, {kEnd, 0, false, false}};
const StyleRecord kFontStyles[] = {{45, 0, false, false}, {kEnd, 0, false, false}};
// An empty table is not the same as none: types 90 and 100 get a view without style buttons, while
// an unknown type gets null and makes Create fail.
const StyleRecord kNoStyles[] = {{kEnd, 0, false, false}};

const StyleRecord* StyleTable(int type)
{
    switch (type) {
    case 20:
        return kColourStyles;
    case 10:
        return kPenStyles;
    case 30:
        return kMotifStyles;
    case 11:
        return kPatternStyles;
    case 12:
        return kPulsarStyles;
    case 70:
        return kPositionStyles;
    case 50:
        return kCornerStyles;
    case 60:
        return kArrowStyles;
    case 40:
        return kPolygonStyles;
    case 41:
        return kArcStyles;
    case 80:
        return kFontStyles;
    case 90:
    case 100:
        return kNoStyles;
    default:
        return nullptr;
    }
}

// The pane classes of each definition type, by slot. Classes are named,
// not linked: a class the program does not have leaves its slot to the
// plain pane.
struct PaneRow {
    int type;
    const char* classes[4];
};
// The position of a name in its row is the pane slot that StyleRecord::pane refers to, so a row
// and its style table must be changed together. For type 10, icon 41 has pane 1, which is
// CPenMotifPane.
const PaneRow kPaneRows[] = {
    {20, {"CColorCompoPane", nullptr, nullptr, nullptr}},
    {10, {"CPenBasePane", "CPenMotifPane", nullptr, nullptr}},
    {30, {"CMotifUniPane", "CMotifDegPane", "CMotifHachPane", "CMotifSpecPane"}},
    {11, {"CPatternListPane", "CPatternPane", nullptr, nullptr}},
    {12, {"CPulsarPane", nullptr, nullptr, nullptr}},
    {70, {"CPositionPane", nullptr, nullptr, nullptr}},
    {50, {"CCornerPane", nullptr, nullptr, nullptr}},
    {60, {"CArrowPane", nullptr, nullptr, nullptr}},
    {40, {"CPolyRegPane", nullptr, nullptr, nullptr}},
    {41, {"CArcPane", nullptr, nullptr, nullptr}},
    {80, {"CFontPane", nullptr, nullptr, nullptr}},
};

// The tool tip of index button i for a labelling style.
const char* IndexTip(int style, int i)
{
    static const char* const kColours[] = {"Couleur A", "Couleur B", "Couleur C", "Couleur D",
                                           "Couleur E", "Couleur F", "Couleur G", "Couleur H",
                                           "Couleur I", "Couleur J"};
    switch (style) {
    case 1:
        return i == 0 ? "Fond" : (i == 1 ? "Traits" : "");
    case 2:
        return i < 10 ? kColours[i] : "";
    // Index 0 is the background here, which shifts the colours by one: index 1 is "Couleur A" and
    // index 6 is "Couleur F". Higher indexes have no tip.
    case 3:
        return i == 0 ? "Fond" : (i <= 6 ? kColours[i - 1] : "");
    case 4:
        return i < 6 ? kColours[i] : "";
    default:
        return "";
    }
}

// Compares the exact class name. A kind test would not do, because derived panes are of kind
// CDefPane as well.
bool IsPlainPane(const CDefPaneRef& pane)
{
    return pane.IsValid() && std::strcmp(pane->RetRuntime()->RetClassName(), "CDefPane") == 0;
}

} // namespace

CDefView::CDefView()
{
    for (int i = 0; i < SLOTS; ++i) {
        style_keys[i] = -1;
        style_panes[i] = -1;
        property_flags[i] = false;
        full_flags[i] = false;
    }
}

// An unknown type, a slot outside the four columns and an empty column all give null, which
// NewPane turns into an invalid handle.
const char* CDefView::PaneClassName(int type, int slot)
{
    if (slot < 0 || slot >= 4)
        return nullptr;
    for (const PaneRow& row : kPaneRows)
        if (row.type == type)
            return row.classes[slot];
    return nullptr;
}

// A class that is missing, unknown to the factory or not a pane gives an invalid handle, never an
// error, so the caller can fall back on the plain pane.
CDefPaneRef CDefView::NewPane(const char* class_name)
{
    ZuRuntimeRef runtime;
    if (class_name == nullptr || !ZuClassFactory::GetClass(class_name, runtime) ||
        !runtime.IsValid())
        return CDefPaneRef();
    ZuObjectRef made(ZuClassFactory::New(runtime, Zuvi_app_zone, __LINE__, kFile));
    if (!made.IsValid() || !made->IsKindOf(CDefPaneRef::RetRuntime()))
        return CDefPaneRef();
    CDefPaneRef pane(made);
    pane->SetSize(370, 196);
    // The pane takes the view's kind, so `kind` must be set before any pane is made.
    pane->Create(kind);
    return pane;
}

bool CDefView::Create(int new_type, int new_kind, double x, double y)
{
    type = new_type;
    kind = new_kind;
    pane_x = x;
    pane_y = y;
    // Clears what an earlier Create may have left, because the button loop below fills only as
    // many slots as the table has styles.
    for (int i = 0; i < SLOTS; ++i) {
        style_keys[i] = -1;
        style_panes[i] = -1;
        property_flags[i] = false;
        full_flags[i] = false;
    }
    enabled = true;

    const StyleRecord* table = StyleTable(type);
    if (table == nullptr)
        return false;
    // Only empty slots are filled; a pane already in place is kept.
    for (int slot = 0; slot < 4; ++slot)
        if (panes[slot].IsInvalid())
            panes[slot] = NewPane(PaneClassName(type, slot));

    const ZuViewRef self(this);
    style_box = NewBoxView(self, 0, 0, 27, 187);
    double px = 2, py = 2;
    int n = 0;
    // A gap moves the column down but takes no slot, so slots and tags stay consecutive. For type
    // 70 the button 120 stands at y = 2, and after the gap 116 to 119 stand at 30, 53, 76 and 99
    // in slots 1 to 4.
    for (const StyleRecord* r = table; r->icon != kEnd && n < SLOTS; ++r) {
        if (r->icon == kGap) {
            py += 5;
            continue;
        }
        CButtonRef button;
        NewIconButton(button, style_box.IsValid() ? style_box : self, px, py, 23, 23, STYLE_TAG + n,
                      r->icon);
        button->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked,
                               ZuAtomRef("OnClickStyle"), 0);
        style_keys[n] = r->icon;
        style_panes[n] = r->pane;
        property_flags[n] = r->property;
        full_flags[n] = r->full;
        py += 23;
        // Comes after the named classes have been tried, so the plain pane only takes a slot that
        // a style needs and that no class has filled.
        if (r->pane >= 0 && r->pane < SLOTS && panes[r->pane].IsInvalid())
            panes[r->pane] = NewPane("CDefPane");
        ++n;
    }

    // All index buttons are made at once but without a parent. UpdateIndexButtons attaches those
    // that the definition calls for.
    for (int i = 0; i < SLOTS; ++i) {
        CButtonColorRef button = ZuNew<CButtonColor>(Zuvi_app_zone, __LINE__, kFile);
        button->SetPlace(35 + 36 * i, 0, 36, 17);
        button->SetUserTag(INDEX_TAG + i);
        button->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked,
                               ZuAtomRef("OnClickIndex"), 0);
        index_buttons[i] = button;
    }

    // Reached by the types with an empty style table, whose loop made no pane. Style slot 0 is led
    // to a plain pane so that there is something to show; its key stays -1, so ShowStyle writes no
    // value for it.
    if (panes[0].IsInvalid()) {
        style_panes[0] = 0;
        panes[0] = NewPane("CDefPane");
    }
    // A separate plain pane, shown in place of the style's own pane while the view is disabled.
    panes[PLAIN_SLOT] = NewPane("CDefPane");
    return true;
}

// Any slot number may be passed, including the -1 that RetStylePane gives for an unused style.
CDefPaneRef CDefView::RetPaneAt(int slot) const
{
    return slot >= 0 && slot < SLOTS ? panes[slot] : CDefPaneRef();
}

// The shown pane is recognised by its parent, not by a stored slot. This works because ShowStyle
// detaches every other pane before it attaches one.
CDefPaneRef CDefView::RetShownPane() const
{
    for (const CDefPaneRef& pane : panes)
        if (pane.IsValid() && pane->RetParent() == ZuViewRef(const_cast<CDefView*>(this)))
            return pane;
    return CDefPaneRef();
}

int CDefView::RetStyleKey(int slot) const
{
    return slot >= 0 && slot < SLOTS ? style_keys[slot] : -1;
}

int CDefView::RetStylePane(int slot) const
{
    return slot >= 0 && slot < SLOTS ? style_panes[slot] : -1;
}

ZuViewRef CDefView::RetTagged(int tag)
{
    // The style buttons are looked for in their box alone: the panes'
    // controls carry tags of their own in the same range (the arc pane's
    // 102 and 103), which must never stand in for a missing button.
    ZuViewRef found;
    const ZuViewRef where = style_box.IsValid() ? style_box : ZuViewRef(this);
    if (!where->FindUserTag(tag, found))
        return ZuViewRef();
    return found;
}

CButtonColorRef CDefView::RetIndexButton(int i) const
{
    return i >= 0 && i < SLOTS ? index_buttons[i] : CButtonColorRef();
}

// A shared definition is edited in place, so changes reach all who hold it. Any other is copied,
// and the caller's own stays untouched. Without a definition the view starts from a new one of its
// kind.
void CDefView::SetDefinition(const CDefRef& def)
{
    if (def.IsValid() && def->IsShared()) {
        definition = def;
    } else if (def.IsValid()) {
        CDefRef copy = NewDefinition(def->GetType());
        if (copy.IsValid())
            copy->CopyFrom(def);
        definition = copy;
    } else {
        definition = NewDefinition(GetDefTypeOfKind(kind));
    }
    // Hidden panes get the definition too, since a later style click shows them without setting it
    // again. This must come before StyleOfValue, which reads the value through the first pane.
    for (const CDefPaneRef& pane : panes) {
        if (pane.IsInvalid())
            continue;
        pane->SetDef(definition);
        pane->UpdateDlgEnable();
    }
    // Showing a style also writes its key. For a value that no button stands for, StyleOfValue
    // gives slot 0, and the key of that slot is then written.
    ShowStyle(StyleOfValue(), true);
}

int CDefView::StyleOfValue()
{
    if (definition.IsInvalid())
        return 0;
    // The value is read through the first pane, as it writes it; a plain
    // pane there knows no value, and the definition answers itself.
    const int value = panes[0].IsValid() && !IsPlainPane(panes[0]) ? panes[0]->GetValue()
                                                                   : definition->GetValue();
    // Unused slots are skipped because a pane may answer -1. With the two pen styles, a value of
    // -1 would otherwise match the empty slot 2, which has no pane. A value of 41 gives slot 1; an
    // unmatched one gives 0.
    for (int slot = 0; slot < SLOTS; ++slot)
        if (style_keys[slot] != -1 && style_keys[slot] == value)
            return slot;
    return 0;
}

void CDefView::PlacePane(const CDefPaneRef& pane)
{
    // The pane point is in the frame every view of the window is placed
    // in, the window's own: the dialog's (39, 58) is beside the style
    // column and just under the card's tabs, where the index buttons row
    // starts (a colour pane, which has that row, stands 20 lower). Counted
    // from the view's corner instead, a pane of the dialog would start 58
    // units too low and its bottom (the pen's sample) would fall out of
    // the window.
    pane->SetOrigin(pane_x, pane_y + (pane->IsColorPane() ? 20 : 0));
}

void CDefView::PlacePanes()
{
    const ZuViewRef self(this);
    for (const CDefPaneRef& pane : panes) {
        if (pane.IsInvalid())
            continue;
        // Each pane is attached only while it is placed and is then detached again, so that none
        // is left showing when ShowStyle picks one.
        pane->SetParent(self);
        PlacePane(pane);
        pane->SetParent(ZuViewRef());
    }
    ShowStyle(0, true);
}

void CDefView::ShowStyle(int slot, bool refresh)
{
    // Set before the buttons are updated, because UpdateStyleButtons reads it to choose the lit
    // button and the place of the marker.
    current_style = slot;
    UpdateStyleButtons();
    UpdateIndexButtons();
    for (const CDefPaneRef& pane : panes)
        if (pane.IsValid() && pane->RetParent().IsValid())
            pane->SetParent(ZuViewRef());
    // While the view is enabled, a slot out of range gives -1 here and leaves just below, so
    // style_keys[slot] is read only with a slot in range. On that early return no pane is shown,
    // as the old one is already detached.
    const int shown = enabled ? RetStylePane(slot) : int(PLAIN_SLOT);
    if (shown < 0 || shown >= SLOTS || panes[shown].IsInvalid())
        return;
    const CDefPaneRef pane = panes[shown];
    pane->SetParent(ZuViewRef(this));
    PlacePane(pane);
    // The pane writes the variant into the definition; a variant without
    // parameters has only the plain pane, which knows no definition, so the
    // view writes it itself (else "Pas d'ombre" or "Pointu" could never be
    // chosen). The plain pane of a disabled view writes nothing.
    if (!IsPlainPane(pane))
        pane->SetValue(style_keys[slot]);
    else if (enabled && definition.IsValid() && style_keys[slot] != -1)
        definition->SetValue(style_keys[slot]);
    // Runs after the value has been written, so the pane refreshes from the new variant.
    if (refresh)
        pane->Refresh();
    Display(true);
}

// Updates the pane that belongs to the current state without attaching, placing or writing
// anything.
void CDefView::UpdatePane()
{
    const int shown = enabled ? RetStylePane(current_style) : int(PLAIN_SLOT);
    const CDefPaneRef pane = RetPaneAt(shown);
    if (pane.IsValid())
        pane->Update();
}

void CDefView::UpdateStyleButtons()
{
    for (int slot = 0; slot < SLOTS; ++slot) {
        const ZuViewRef button = RetTagged(STYLE_TAG + slot);
        if (button.IsInvalid())
            continue;
        // A disabled view shows no button as chosen, yet current_style is kept, so enabling it
        // again brings the same style back.
        SetViewOn(button, enabled && slot == current_style ? 1 : 0);
        SetViewEnabled(button, enabled);
        if (!enabled || slot != current_style)
            continue;
        // Made the first time a style is marked and reused from then on; later calls only move it.
        if (style_marker.IsInvalid()) {
            style_marker = ZuNew<CSeparator>(Zuvi_app_zone, __LINE__, kFile);
            style_marker->SetStyle(17u);
            style_marker->SetSize(5, 18);
        }
        // The marker stands beside the button.
        double bx = 0, by = 0;
        button->GetOrigin(bx, by);
        style_marker->SetParent(ZuViewRef(this));
        // The button's origin is a window place, so it serves the marker although the two have
        // different parents. The button is 23 wide, which leaves 2 units between them: beside a
        // button at x = 2 the marker covers 27 to 32.
        style_marker->SetOrigin(bx + 25, by + 2);
        style_marker->Display(true);
    }
    if (!enabled && style_marker.IsValid() && style_marker->RetParent().IsValid())
        style_marker->SetParent(ZuViewRef());
}

void CDefView::UpdateIndexButtons()
{
    if (definition.IsInvalid())
        return;
    const int style = definition->GetStyle();
    // A definition restored from outside may hold any numbers: at most ten
    // buttons, and the mark on an index that exists.
    int count = definition->GetCount();
    if (count < 1)
        count = 1;
    if (count > SLOTS)
        count = SLOTS;
    // An index past the end falls back to the last one: with a count of 3, a stored 7 becomes 2.
    int current = definition->GetIndex();
    if (current < 0)
        current = 0;
    if (current >= count)
        current = count - 1;
    const bool colour = definition->IsKindOf(CColorDefRef::RetRuntime());
    bool detached = false;
    const ZuViewRef self(this);
    double vx = 0, vy = 0;
    GetOrigin(vx, vy);
    for (int i = 0; i < SLOTS; ++i) {
        const CButtonColorRef& button = index_buttons[i];
        if (button.IsInvalid())
            continue;
        // A definition with a single entry shows no index buttons at all, as there is nothing to
        // choose between.
        if (count == 1 || i >= count) {
            if (button->RetParent().IsValid()) {
                button->SetParent(ZuViewRef());
                detached = true;
            }
            continue;
        }
        button->SetToolTip(ZuStringRef(IndexTip(style, i)));
        button->ChangeState(ZU_VIEW_IS_ON, i == current, false);
        if (colour) {
            const CColorDefRef c{ZuObjectRef(definition)};
            // The colour is read at the definition's current index, so the loop has to move that
            // index to reach each colour.
            c->SetIndex(i);
            ZuColorPixel pixel(0u);
            c->GetColorPixel(pixel);
            button->SetBackColor(pixel);
        }
        if (button->RetParent().IsInvalid())
            button->SetParent(self);
        // Placed anew on every pass from the view's present origin, since a button without a
        // parent does not follow the view when it moves.
        button->SetOrigin(vx + 35 + 36 * i, vy);
        button->Display(true);
    }
    // Puts the index back after the colour loop has moved it; otherwise later edits would go to
    // the last colour drawn. It also stores the corrected index for definitions of other kinds.
    definition->SetIndex(current);
    // Buttons that stay draw themselves above. The whole view is drawn again only when some button
    // was taken away.
    if (detached)
        Display(true);
}

// Asking for the state already in force redraws nothing. A change goes through ShowStyle, which
// swaps between the style's pane and the plain one; a negative current_style counts as slot 0.
bool CDefView::SetEnable(bool enable)
{
    if (enable != enabled) {
        enabled = enable;
        ShowStyle(current_style < 0 ? 0 : current_style, true);
    }
    return true;
}

bool CDefView::OnClickStyle(const ZuObjectRef& source, unsigned)
{
    if (source.IsInvalid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return false;
    // The tag carries the slot: a button tagged STYLE_TAG + 1 gives slot 1. The range test refuses
    // views whose tag lies outside the style buttons.
    const int slot = ZuViewRef(source)->RetUserTag() - STYLE_TAG;
    if (slot < 0 || slot >= SLOTS)
        return false;
    ShowStyle(slot, true);
    const CDefPaneRef pane = RetPaneAt(RetStylePane(slot));
    if (pane.IsValid()) {
        // The order matters. ShowStyle has already written the new value, which UpdateDlgEnable
        // reads back from the dialog's definition, and RegisterCodes must fill the list before
        // NotifyChange makes others read it.
        pane->UpdateDlgEnable();
        pane->Update();
        pane->RegisterCodes();
        pane->NotifyChange(property_flags[slot], full_flags[slot]);
    }
    return true;
}

bool CDefView::OnClickIndex(const ZuObjectRef& source, unsigned)
{
    if (source.IsInvalid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return false;
    const int index = ZuViewRef(source)->RetUserTag() - INDEX_TAG;
    if (index < 0 || index >= SLOTS)
        return false;
    // The index moves first, so that StyleOfValue reads the value with the new index in force.
    // Choosing an index lists no codes and reports no change, unlike a click on a style.
    if (definition.IsValid())
        definition->SetIndex(index);
    ShowStyle(StyleOfValue(), true);
    return true;
}

void CDefView::Delete()
{
    // Hidden panes and unused index buttons have no parent, so they are deleted here one by one
    // instead of being left to the view. Each handle is emptied right after, so that nothing here
    // refers to a deleted object.
    for (CDefPaneRef& pane : panes) {
        if (pane.IsValid())
            pane->Delete();
        pane = CDefPaneRef();
    }
    for (CButtonColorRef& button : index_buttons) {
        if (button.IsValid())
            button->Delete();
        button = CButtonColorRef();
    }
    if (style_marker.IsValid())
        style_marker->Delete();
    style_marker = CSeparatorRef();
    style_box = ZuViewRef();
    // The definition may be shared with others, so the view lets go of its handle and does not
    // delete it.
    definition = CDefRef();
    ZuView::Delete();
}
