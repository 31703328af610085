/*
 * Gives every attribute pane its common ground: helpers that build labels, entries and groups, a
 * short list of the kinds an edit has touched, and asynchronous reports to the application. A
 * change first lists its kinds through RegisterCodes or AddCode and is then reported by
 * NotifyChange, so that whoever hears the report finds the list filled. The attributes dialog is
 * looked up at each use through IDefDlg, and its absence is a normal case. The virtual methods
 * here are mostly neutral answers that a derived pane replaces.
 */
#include "app/defpane.h"

#include "app/app.h"
#include "app/button.h"
#include "app/commands.h"
#include "app/idefdlg.h"
#include "si/boxview.h"
#include "si/app.h"
#include "si/atompath.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/texttag.h"
#include "si/window.h"

ZU_IMPLEMENT_CLASS(CDefPane, "app/defpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CDefPane, OnClose)
ZU_EXPORT_OBSERVER(CDefPane, OnEntryCommitted)
ZU_EXPORT_NOTIFY(CDefPane, modify, "notify_Modify", &CDefPane::notify_Modify)
ZU_EXPORT_NOTIFY(CDefPane, update_full, "notify_UpdateFullProperty",
                 &CDefPane::notify_UpdateFullProperty)
ZU_EXPORT_NOTIFY(CDefPane, update_quick, "notify_UpdateQuickProperty",
                 &CDefPane::notify_UpdateQuickProperty)

const Zuvi_Interface IDefDlg::interface("IDefDlg");

ZuAtomRef CDefPane::notify_Modify;
ZuAtomRef CDefPane::notify_UpdateFullProperty;
ZuAtomRef CDefPane::notify_UpdateQuickProperty;

namespace {

const char* const kFile = "defpane";

// One handle shared by all panes. It is created at the first call, so it exists whoever asks
// first, and it stays until SetFallbackDefDlg puts another in its place.
ZuObjectRef& FallbackDialog()
{
    static ZuObjectRef dialog;
    return dialog;
}

// An invalid handle and an object without the interface both give null, so callers need a single
// test. The cast is asked for only after SupportsInterface has agreed.
IDefDlg* AsDefDlg(const ZuObjectRef& o)
{
    if (!o.IsValid() || !o->SupportsInterface(&IDefDlg::interface))
        return nullptr;
    return static_cast<IDefDlg*>(o->CastToInterface(&IDefDlg::interface));
}

} // namespace

CDefPane::CDefPane() : user_name("def")
{
    // During construction this virtual call reaches CDefPane's own version, whatever a derived
    // pane overrides.
    ClearCodes();
}

const ZuAtomRef& CDefPane::RetUserName() const
{
    return user_name;
}

IDefDlg* CDefPane::RetDefDlg()
{
    // Nothing is cached: a dialog that appears or goes away is noticed at the next call. Callers
    // must test the answer for null.
    AppRef app = App::Current();
    if (app.IsValid())
        if (IDefDlg* dialog = AsDefDlg(app->RetDefDlg()))
            return dialog;
    return AsDefDlg(FallbackDialog());
}

void CDefPane::SetFallbackDefDlg(const ZuObjectRef& dialog)
{
    FallbackDialog() = dialog;
}

ZuViewRef CDefPane::NewLabel(const ZuViewRef& parent, double x, double y, double dx, double dy,
                             const char* text)
{
    ZuTextTagRef tag = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kFile);
    tag->SetOrigin(x, y);
    tag->SetSize(dx, dy);
    tag->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER));
    tag->SetText(ZuStringRef(text));
    tag->SetParent(parent);
    return tag;
}

void CDefPane::NewValueEntries(const ZuViewRef& box, double x, double y, ZuTextTagRef& label1,
                               CTextLineArrowRef& entry1, ZuTextTagRef& label2,
                               CTextLineArrowRef& entry2)
{
    // Pointers to the caller's four handles, so that one loop can fill both rows.
    ZuTextTagRef* const labels[2] = {&label1, &label2};
    CTextLineArrowRef* const entries[2] = {&entry1, &entry2};
    const char* const handlers[2] = {"OnEdit1Change", "OnEdit2Change"};
    for (int i = 0; i < 2; ++i) {
        // The label's text stands at its bottom, just above the entry. The
        // sliders beside the entries reach one pixel above and below their
        // entries for their ticks: the labels keep clear of them.
        ZuTextTagRef tag = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kFile);
        // With y = 0 the first label covers 35 to 54 and its entry 55 to 75; the second label
        // covers 76 to 94 and its entry 95 to 115. The second label is one unit lower and one
        // shorter, which clears the first slider's extra pixel at 76.
        tag->SetOrigin(x + 12, y + 35 + 41 * i);
        tag->SetSize(180, 19 - i);
        tag->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BOTTOM));
        tag->SetParent(box);
        *labels[i] = tag;
        *entries[i] = NewEntry(box, x + 12, y + 55 + 40 * i, 57, 20, 0, true, 98, handlers[i]);
        (*entries[i])->SetSliderGrad(10);
    }
}

void CDefPane::PutInto(const ZuViewRef& view, const ZuViewRef& parent)
{
    if (view.IsInvalid() || view->RetParent() == parent)
        return;
    double x = 0, y = 0;
    GetOrigin(x, y);
    // Read before the parent changes, since having a parent is what tells a window place from a
    // place relative to the pane. The shift below is made only when that state flips; going from
    // one valid parent to another leaves the place alone.
    const bool was_shown = view->RetParent().IsValid();
    if (parent.IsInvalid()) {
        // With the pane at (100, 50), a view at (112, 105) is stored as (12, 55) when hidden. If
        // the pane has moved to (139, 58) by the time the view is shown again, it comes back at
        // (151, 113).
        view->SetParent(ZuViewRef());
        if (was_shown)
            view->MoveOrigin(-x, -y);
        return;
    }
    view->SetParent(parent);
    if (!was_shown)
        view->MoveOrigin(x, y);
}

CTextLineArrowRef CDefPane::NewEntry(const ZuViewRef& parent, double x, double y, double dx,
                                     double dy, int unit, bool slider, unsigned slider_style,
                                     const char* handler)
{
    CTextLineArrowRef entry = ZuNew<CTextLineArrow>(Zuvi_app_zone, __LINE__, kFile);
    entry->SetParent(parent);
    entry->Build(x, y, dx, dy, unit, slider, slider_style);
    // Two separate reports: each change of the text by the user goes to the handler named by the
    // caller, while the end of the typing goes to OnEntryCommitted, which is the same for all
    // entries.
    entry->AttachObserver(ZuObjectRef(this), ZuTextLine::notify_user_text_changed,
                          ZuAtomRef(handler), 0);
    entry->AttachObserver(ZuObjectRef(this), CTextLineArrow::notify_committed,
                          ZuAtomRef("OnEntryCommitted"), 0);
    return entry;
}

bool CDefPane::OnEntryCommitted(const ZuObjectRef&, unsigned)
{
    // The definition may hold another value than the one typed: refused,
    // kept within its own limits, or rounded.
    if (showing_held)
        return true;
    // Held for the whole of ShowHeldValues, so that a commit raised from inside it returns at once
    // instead of starting the display again.
    const ZuFlagScope showing(showing_held, true);
    ShowHeldValues();
    return true;
}

void CDefPane::ShowHeldValues() {}

ZuViewRef CDefPane::NewGroup(double x, double y, double dx, double dy, const char* name,
                             const char* title)
{
    const ZuViewRef self(this);
    ZuViewRef group = NewBoxView(self, x, y, dx, dy);
    if (!group.IsValid()) {
        group = ZuNew<ZuView>(Zuvi_app_zone, __LINE__, kFile);
        group->SetOrigin(x, y);
        group->SetSize(dx, dy);
        group->SetParent(self);
    }
    group->SetUserName(ZuAtomRef(name));
    // The kind of the view decides, not the way it was made: whatever NewBoxView returned that is
    // not a box gets the label too.
    if (group->IsKindOf(ZuBoxViewRef::RetRuntime())) {
        // A box shows its title in its own frame.
        const ZuBoxViewRef box(group);
        box->SetTitle(ZuStringRef(title));
        box->SetEnableTitle(true);
    } else {
        NewLabel(group, x + 6, y, dx - 12, 16, title);
    }
    return group;
}

bool CDefPane::Create(int new_kind)
{
    // Stored before anything is built, so that an override of BuildControls can already read it.
    kind = new_kind;
    ZuTextTagRef tag = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kFile);
    tag->SetOrigin(0, 0);
    tag->SetSize(370, 196);
    tag->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER));
    // The literal is cut after \xe9 because a hex escape takes in every hex digit that follows it,
    // and the "f" of "finition" is one.
    tag->SetText(ZuStringRef("(aucune d\xe9"
                             "finition)"));
    tag->SetParent(ZuViewRef(this));
    BuildControls(0, 0);
    return true;
}

void CDefPane::BuildControls(int x, int y)
{
    CButtonRef button;
    // The button ends at 366 by 192, which leaves a margin of 4 inside the 370 x 196 pane.
    NewIconButton(button, ZuViewRef(this), x + 306, y + 168, 60, 24, -1, -1);
    if (!button.IsValid())
        return;
    button->SetText(ZuStringRef("Fermer"), ZuTextStyle::none, true);
    button->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked, ZuAtomRef("OnClose"), 0);
}

bool CDefPane::SetValue(int)
{
    return false;
}

// -1 stands for no value. CDefView does not rely on it: when its first pane is a plain one, it
// asks the definition itself.
int CDefPane::GetValue()
{
    return -1;
}

bool CDefPane::SetDef(const CDefRef&)
{
    return false;
}

bool CDefPane::IsColorPane()
{
    return false;
}

// The value of a leading kind decides which dependent panes of the dialog can be used. With kind
// 10, for example, panes 11 and 12 are enabled for value 41 and disabled for any other. Other
// kinds leave before the dialog is looked up.
void CDefPane::UpdateDlgEnable()
{
    if (kind != 10 && kind != 20 && kind != 100 && kind != 101)
        return;
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr)
        return;
    CDefRef def = dialog->RetDefinition(kind);
    if (!def.IsValid())
        return;
    const int value = def->GetValue();
    switch (kind) {
    case 10:
        dialog->EnablePane(11, value == 41);
        dialog->EnablePane(12, value == 41);
        break;
    case 20:
        dialog->EnablePane(21, value == 64);
        dialog->EnablePane(22, value == 64);
        break;
    case 101:
        dialog->EnablePane(102, value == 64);
        dialog->EnablePane(103, value == 64);
        break;
    // Value 120 turns off all four dependent panes. Any other value enables 105 and 101 but leaves
    // 102 and 103 as they are, since those follow the value of kind 101 in the case above.
    case 100: {
        const bool shadow = value != 120;
        dialog->EnablePane(105, shadow);
        dialog->EnablePane(101, shadow);
        if (!shadow) {
            dialog->EnablePane(102, false);
            dialog->EnablePane(103, false);
        }
        break;
    }
    }
}

// Lists what a change of style touches. Kinds 10, 20 and 101 list their companion in place of
// themselves: a pane of kind 10 lists 15, not 10. The remaining kinds list their own number.
void CDefPane::RegisterCodes()
{
    int companion = 0;
    switch (kind) {
    case 10:
        companion = 15;
        break;
    case 20:
        companion = 25;
        break;
    case 101:
        companion = 105;
        break;
    }
    if (companion == 0) {
        AddCode(kind);
        return;
    }
    // Only the reset of the companion's count needs the dialog; the companion is listed even when
    // no dialog or definition is found.
    if (IDefDlg* dialog = RetDefDlg()) {
        CDefRef def = dialog->RetDefinition(companion);
        if (def.IsValid())
            def->SetCount(1);
    }
    AddCode(companion);
}

void CDefPane::Update() {}

void CDefPane::Refresh() {}

void CDefPane::ClearCodes()
{
    // Only the count is reset. The old numbers stay in the array, so a reader must go by the
    // count.
    code_count = 0;
}

// The answer does not tell whether the code was taken: with 15 alone in the list, adding 15 again
// answers 1 and changes nothing, while adding 25 also answers 1 and makes the count 2.
int CDefPane::AddCode(int code)
{
    const int before = code_count;
    for (int i = 0; i < code_count; ++i)
        if (codes[i] == code)
            return before;
    // The list is bounded: a kind beyond the tenth is not kept.
    if (code_count < kMaxCodes)
        codes[code_count++] = code;
    return before;
}

// Hands out the pane's own array, not a copy: it must not outlive the pane, and its contents
// follow later calls to AddCode and ClearCodes. Either pointer may be null when that part is not
// wanted.
void CDefPane::GetCodes(int** list, int* count)
{
    if (list != nullptr)
        *list = codes;
    if (count != nullptr)
        *count = code_count;
}

void CDefPane::NotifyChange(bool property_update, bool full)
{
    const ZuAppRef& app = ZuApp::Current();
    if (!app.IsValid())
        return;
    // Reported under "def" wherever the pane stands, so that the page view
    // hears every pane by the same three names.
    const ZuObjectRef self(this);
    const ZuAtomPathRef path("def");
    // The modify report goes out in every case, ahead of the property report. `full` counts only
    // when property_update is true: (true, false) reports modify, then the quick update.
    app->ReportAsync(self, notify_Modify, path);
    if (property_update)
        app->ReportAsync(self, full ? notify_UpdateFullProperty : notify_UpdateQuickProperty, path);
}

// The sample hooks do nothing here, so a pane without a sample need not define them.
void CDefPane::DrawSampleBack(const ZuGrailPortRef&, int) {}
void CDefPane::DrawSampleFront(const ZuGrailPortRef&, int) {}
void CDefPane::SampleKeyDown(const ZuEventRef&, int) {}
void CDefPane::SampleMotionNotify(const ZuEventRef&, int) {}
void CDefPane::SampleButtonPress(const ZuEventRef&, int) {}
void CDefPane::SampleButtonRelease(const ZuEventRef&, int) {}
void CDefPane::SampleDragNotify(const ZuEventRef&, int) {}
void CDefPane::SampleEnterNotify(const ZuEventRef&, int) {}
void CDefPane::SampleLeaveNotify(const ZuEventRef&, int) {}

// A pane that stands in no window has nothing to close, and the click still counts as handled.
bool CDefPane::OnClose(const ZuObjectRef&, unsigned)
{
    ZuWindowRef window = RetWindow();
    if (window.IsValid())
        window->Close();
    return true;
}
