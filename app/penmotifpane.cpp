/*
 * Edits the fancy-stroke numbers of a pen. The current mode selects which number, or pair of
 * numbers, the two entries show, and a row of switches edits the option bits. A change in a
 * control reaches its handler, which writes into the pen, redraws the sample and reports through
 * NotifyChange. Two flags guard this path: while ready is off the entry handlers ignore changes,
 * so the pane can fill its entries without writing back into the pen, and while notify is off
 * nothing is reported. The mode belongs to the pane and not to the pen.
 */
#include "app/penmotifpane.h"

#include "app/colordef.h"
#include "app/commands.h"
#include "app/grapolyc.h"
#include "app/idefdlg.h"
#include "app/pulsardef.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CPenMotifPane, "app/penmotifpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CPenMotifPane, OnClickRadio)
ZU_EXPORT_OBSERVER(CPenMotifPane, OnClickSwitch)
ZU_EXPORT_OBSERVER(CPenMotifPane, OnEdit1Change)
ZU_EXPORT_OBSERVER(CPenMotifPane, OnEdit2Change)

namespace {

const char* const kFile = "penmotifpane";
// First user tags of the mode buttons and of the switches. SenderIndex subtracts them to find
// which control called: tag 203 less 200 is option 3.
const int kModeTag = 100;
const int kSwitchTag = 200;
const char* const kEvolution = "Selon \xe9volution ...";

// How an entry shows one value of a mode; an empty label: not shown.
struct MotifParam {
    int unit;
    double minimum;
    double maximum;
    double step;
    int slider_grad;
    int slider_subdiv;
    double slider_log;
    char label[56];
};

// Two records a mode: entry 1, then entry 2.
const MotifParam kParams[2 * CPenMotifPane::kModes] = {
    {0, 0.0, 100.0, 1.0, 10, 2, 2.0, "Espacement le long du trait"},
    {0, 0.0, 100.0, 5.0, 8, 2, 0.0, ""},
    {12, 0.5, 10.0, 0.05, 8, 2, 0.0, "Taille parall\xe8le"},
    {12, 0.5, 10.0, 0.05, 8, 2, 0.0, "Taille perpendiculaire"},
    {12, -2.0, 2.0, 0.05, 8, 2, 0.0,
     "D\xe9"
     "calage perpendiculaire"},
    {0, 0.0, 100.0, 5.0, 8, 2, 0.0, ""},
    {13, -3.1415926535, 3.1415926535, 0.08726646259722222, 8, 2, 0.0, "Inclinaison"},
    {0, 0.0, 100.0, 5.0, 8, 2, 0.0, ""},
    {12, 0.0, 1.0, 0.05, 8, 2, 0.0, "Variation"},
    {0, 0.0, 100.0, 5.0, 8, 2, 0.0, ""},
};

// The row gives a switch its place and its tag, while the bit is what the pen stores; moving a row
// rearranges the pane without changing the meaning of stored pens. Some titles are split in two
// because a hex escape would otherwise swallow a following letter such as f or c, which are hex
// digits too.
const struct {
    const char* title;
    int bit;
} kOptionTable[CPenMotifPane::kOptions] = {
    {"Motif d\xe9"
     "form\xe9",
     8},
    {"Miroir parall\xe8le", 64},
    {"Miroir perpendiculaire", 128},
    {"Orient\xe9 selon courbure", 256},
    {"Angle fixe", 4},
    {"R\xe9partition r\xe9guli\xe8re", 512},
};

// The sender's user tag less the first tag, when it is a view.
int SenderIndex(const ZuObjectRef& source, int first)
{
    // A missing sender or one that is not a view gives -1, which the handlers refuse along with
    // any index out of range.
    if (!source.IsValid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return -1;
    return ZuViewRef(source)->RetUserTag() - first;
}

} // namespace

int CPenMotifPane::OptionBit(int i)
{
    return i >= 0 && i < kOptions ? kOptionTable[i].bit : 0;
}

// Handles are emptied as their controls go, so that later IsValid tests fail instead of reaching a
// deleted control.
void CPenMotifPane::Delete()
{
    for (CButtonRef& button : buttons) {
        if (button.IsValid())
            button->Delete();
        button = CButtonRef();
    }
    for (ZuSwitchRef& s : switches) {
        if (s.IsValid())
            s->Delete();
        s = ZuSwitchRef();
    }
    // An entry the mode leaves unused is out of the box: it goes by itself.
    for (CTextLineArrowRef* entry : {&entry1, &entry2}) {
        if (entry->IsValid() && (*entry)->RetParent().IsInvalid())
            (*entry)->Delete();
        *entry = CTextLineArrowRef();
    }
    ZuView::Delete();
}

bool CPenMotifPane::Create(int new_kind)
{
    // Both flags stay off until Create returns: building sets bounds and states that must neither
    // reach the pen nor be reported.
    const ZuFlagScope ready_off(ready, false), notify_off(notify, false);
    def = ZuNew<CPenDef>(Zuvi_app_zone, __LINE__, kFile);
    // Set before the controls are built, since UpdateEditors asks RetEditEnable, which chooses the
    // definition to consult by kind.
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CPenMotifPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    box = NewBoxView(self, x + 4, y + 4, 194, 120);
    for (int i = 0; i < kModes; ++i) {
        NewIconButton(buttons[i], box, x + 8 + 23 * i, y + 8, 23, 23, kModeTag + i, 180 + i);
        buttons[i]->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnClickRadio"), 0);
    }
    NewValueEntries(box, x, y, label1, entry1, label2, entry2);
    for (int i = 0; i < kOptions; ++i) {
        ZuSwitchRef s = ZuNew<ZuSwitch>(Zuvi_app_zone, __LINE__, kFile);
        s->InitAsCheckBox();
        s->SetTitle(ZuStringRef(kOptionTable[i].title));
        s->SetOrigin(x + 202, y + 4 + 16 * i);
        s->SetSize(160, 16);
        s->SetUserTag(kSwitchTag + i);
        s->SetParent(self);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnClickSwitch"), 0);
        switches[i] = s;
    }
    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 4, y + 130, 194, 62, false);
    sample->SetParent(self);
    // Needs the entries and the box made above. It sets the labels and bounds of the current mode
    // but no values; those come from UpdateEdit1Value and UpdateEdit2Value.
    UpdateEditors();
    UpdateModeButtons();
    CDefPane::BuildControls(x, y);
}

bool CPenMotifPane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

int CPenMotifPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CPenMotifPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

// Ties the pen to a companion definition of the dialog: 15 for kind 10, 25 for kind 20, 105 for
// kind 101. Other kinds have none and register nothing.
void CPenMotifPane::RegisterCodes()
{
    const int colour = kind == 10 ? 15 : (kind == 20 ? 25 : (kind == 101 ? 105 : 0));
    if (colour == 0 || !def.IsValid())
        return;
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr)
        return;
    CDefRef colours = dialog->RetDefinition(colour);
    if (!colours.IsValid())
        return;
    // A fancy pen asks for 6 values, any other for 1, so the count has to be set again when the
    // pen's kind changes.
    colours->SetCount(def->CountKindValues());
    colours->SetStyle(4);
    AddCode(colour);
}

// Renews what depends on the dialog's other definitions: enabling, labels and sample. Unlike
// Refresh it leaves the entries' values and the switches alone.
void CPenMotifPane::Update()
{
    UpdateEditEnable();
    UpdateEditors();
    DrawSample();
}

// Shows the pen's present contents. Labels and bounds are left as they are, since they depend on
// the mode and not on the pen's numbers.
void CPenMotifPane::Refresh()
{
    const ZuFlagScope notify_off(notify, false);
    UpdateEdit1Value();
    UpdateEdit2Value();
    UpdateEditEnable();
    UpdateSwitches();
    DrawSample();
}

void CPenMotifPane::ShowHeldValues()
{
    UpdateEdit1Value();
    UpdateEdit2Value();
}

void CPenMotifPane::NotifyChange(bool property_update, bool full)
{
    if (!notify)
        return;
    // The pane's own code is added before the base class reports, so that the report can include
    // it.
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

// Decides whether each entry can be edited or is driven by the pulsar definition (12, 22 or 103,
// by kind). Both start enabled and stay so on every early return: no dialog, no pulsar, or a
// constant one.
void CPenMotifPane::RetEditEnable(bool& first, bool& second)
{
    first = second = true;
    const int code = kind == 10 ? 12 : (kind == 20 ? 22 : (kind == 101 ? 103 : 0));
    if (code == 0)
        return;
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr)
        return;
    CDefRef found = dialog->RetDefinition(code);
    if (!found.IsValid() || !found->IsKindOf(CPulsarDefRef::RetRuntime()))
        return;
    const CPulsarDefRef pulsar{ZuObjectRef(found)};
    if (pulsar->GetValue() == CPulsarDef::CONSTANT)
        return;
    // The pulsar values that drive each mode's entries (-1: none).
    const int drivers[kModes][2] = {{-1, -1}, {1, 2}, {3, -1}, {4, -1}, {5, -1}};
    bool* results[2] = {&first, &second};
    for (int n = 0; n < 2; ++n) {
        // In mode 1 the first entry follows pulsar value 1 and the second follows value 2. Mode 0
        // has no driver, so its entries stay enabled.
        const int value = drivers[mode][n];
        unsigned mask = 0;
        unsigned char flags = 0;
        // An entry changes only when both lookups succeed and the mask is not 0; it is then
        // disabled if the flags are 0.
        if (value >= 0 && pulsar->GetValueKind(value, mask) && mask != 0 &&
            pulsar->GetValueFlags(value, flags))
            *results[n] = flags != 0;
    }
}

void CPenMotifPane::UpdateEditEnable()
{
    bool first = true, second = true;
    RetEditEnable(first, second);
    if (entry1.IsValid()) {
        entry1->SetEnable(first);
        entry1->DisplayAll();
    }
    if (entry2.IsValid()) {
        entry2->SetEnable(second);
        entry2->DisplayAll();
    }
}

void CPenMotifPane::UpdateEditors()
{
    bool enabled[2] = {true, true};
    RetEditEnable(enabled[0], enabled[1]);
    const ZuTextTagRef* labels[2] = {&label1, &label2};
    const CTextLineArrowRef* entries[2] = {&entry1, &entry2};
    // The entries' bounds change: what they show is not the user's typing.
    const ZuFlagScope ready_off(ready, false);
    for (int n = 0; n < 2; ++n) {
        // Mode 3 uses rows 6 and 7: "Inclinaison" for the first entry, and an empty label that
        // hides the second.
        const MotifParam& r = kParams[2 * mode + n];
        const ZuTextTagRef& label = *labels[n];
        const CTextLineArrowRef& entry = *entries[n];
        // A driven entry has its label replaced by the evolution text, but an unused one keeps its
        // empty label.
        if (label.IsValid())
            label->SetText(ZuStringRef(!enabled[n] && r.label[0] != 0 ? kEvolution : r.label));
        if (!entry.IsValid())
            continue;
        if (r.label[0] == 0) {
            // Without a parent the entry is out of the box, yet the pane still holds it for the
            // next mode that needs it. Delete relies on this to find the entries it must delete
            // itself.
            PutInto(ZuViewRef(entry), ZuViewRef());
            continue;
        }
        PutInto(ZuViewRef(entry), box);
        entry->SetUnit(r.unit);
        entry->SetMin(r.minimum);
        entry->SetMax(r.maximum);
        entry->SetStep(r.step);
        entry->SetSliderGrad(unsigned(r.slider_grad));
        entry->SetSliderSubdiv(unsigned(r.slider_subdiv));
        entry->SetSliderLog(r.slider_log);
    }
    if (box.IsValid())
        box->Display(true);
}

// The choice of number by mode must match the one in OnEdit1Change, or an edit would land in a
// different member from the one shown.
void CPenMotifPane::UpdateEdit1Value()
{
    if (!def.IsValid() || !entry1.IsValid())
        return;
    double v = 0.0;
    switch (mode) {
    case 0:
        v = def->GetMotifParam();
        break;
    case 1:
        v = def->GetMotifPair(0);
        break;
    case 2:
        v = def->GetMotifValue1();
        break;
    case 3:
        v = def->GetMotifValue2();
        break;
    default:
        v = def->GetMotifValue3();
        break;
    }
    // Setting the value may call OnEdit1Change, which returns at once while ready is off.
    const ZuFlagScope ready_off(ready, false);
    entry1->SetValue(v);
}

void CPenMotifPane::UpdateEdit2Value()
{
    // Mode 1 is the only one with a second number.
    if (!def.IsValid() || !entry2.IsValid() || mode != 1)
        return;
    const ZuFlagScope ready_off(ready, false);
    entry2->SetValue(def->GetMotifPair(1));
}

void CPenMotifPane::UpdateModeButtons()
{
    for (int i = 0; i < kModes; ++i)
        if (buttons[i].IsValid()) {
            SetViewOn(ZuViewRef(ZuObjectRef(buttons[i])), i == mode ? 1 : 0);
            buttons[i]->Display(true);
        }
}

void CPenMotifPane::UpdateSwitches()
{
    if (!def.IsValid())
        return;
    const int bits = def->GetMotifMode();
    for (int i = 0; i < kOptions; ++i)
        if (switches[i].IsValid()) {
            switches[i]->SetSwitchState((bits & kOptionTable[i].bit) != 0);
            switches[i]->Display(true);
        }
}

// Draws a sample for kind 10 only, with the pen and the dialog's definition 11, which must be a
// pattern. If something is missing, the sample stays as it was.
void CPenMotifPane::DrawSample()
{
    if (kind != 10 || !def.IsValid() || !sample.IsValid())
        return;
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr)
        return;
    CDefRef found = dialog->RetDefinition(11);
    if (!found.IsValid() || !found->IsKindOf(CPatternDefRef::RetRuntime()))
        return;
    const CPatternDefRef brush{ZuObjectRef(found)};
    // Skips the drawing when pen and brush equal those last drawn. The comparison needs copies:
    // the pen is edited in place, so a kept handle would always equal itself.
    if (drawn.IsValid() && drawn_brush.IsValid() &&
        drawn->IsEqualCurrent(CDefRef(ZuObjectRef(def))) &&
        drawn_brush->IsEqualCurrent(CDefRef(ZuObjectRef(brush))))
        return;
    // On failure the copies stay untouched, so the next call does not take the sample as up to
    // date.
    if (!sample->Render())
        return;
    CGraPortRef port = sample->RetPort();
    CColorDefRef clear = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    clear->SetTransparency(1.0);
    CGraPolyCurveRef curve = ZuNew<CGraPolyCurve>(Zuvi_app_zone, __LINE__, kFile);
    curve->SetDefinition(10, ZuObjectRef(def));
    curve->SetDefinition(11, ZuObjectRef(brush));
    curve->SetDefinition(25, ZuObjectRef(clear));
    const DPoint first[2] = {{-66.0, 0.0}, {66.0, 0.0}};
    curve->SetPoints(first, 0);
    curve->DragPoint(DPoint{0.0, 55.8}, 0);
    const DPoint second[2] = {{66.0, 0.0}, {132.0, 55.8}};
    curve->SetPoints(second, 0);
    curve->DragPoint(DPoint{132.0, 55.8}, 0);
    curve->UpdateBoundingBox(port);
    sample->SetZoom(1.0);
    curve->Draw(port, 7);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CPenDef>(Zuvi_app_zone, __LINE__, kFile);
    // Recorded only after the drawing, with the pen and the brush that were used.
    drawn->CopyFrom(CDefRef(ZuObjectRef(def)));
    if (!drawn_brush.IsValid())
        drawn_brush = ZuNew<CPatternDef>(Zuvi_app_zone, __LINE__, kFile);
    drawn_brush->CopyFrom(CDefRef(ZuObjectRef(brush)));
}

// The order matters: the new mode's bounds go into the entries before its values, so that no value
// is set under the previous mode's range.
void CPenMotifPane::ModeChanged()
{
    UpdateModeButtons();
    UpdateEditors();
    UpdateEdit1Value();
    UpdateEdit2Value();
    UpdateEditEnable();
}

bool CPenMotifPane::OnClickRadio(const ZuObjectRef& source, unsigned)
{
    const int i = SenderIndex(source, kModeTag);
    if (i < 0 || i >= kModes)
        return false;
    // Only the choice of numbers on show changes. The pen stays the same, so there is no redrawing
    // and no report.
    mode = i;
    ModeChanged();
    return true;
}

bool CPenMotifPane::OnClickSwitch(const ZuObjectRef& source, unsigned)
{
    const int i = SenderIndex(source, kSwitchTag);
    if (i < 0 || i >= kOptions || !def.IsValid() || !switches[i].IsValid())
        return false;
    // Starts from all the stored bits, so those without a switch survive. With 72 (8 + 64),
    // turning "Miroir parallèle" off clears 64 and leaves 8.
    int bits = def->GetMotifMode();
    if (switches[i]->RetSwitchState())
        bits |= kOptionTable[i].bit;
    else
        bits &= ~kOptionTable[i].bit;
    def->SetMotifMode(bits);
    ModeChanged();
    DrawSample();
    NotifyChange(true, false);
    return true;
}

bool CPenMotifPane::OnEdit1Change(const ZuObjectRef&, unsigned)
{
    // Ready is off while the pane itself fills the entry or changes its bounds; such a change is
    // not an edit.
    if (!ready || !def.IsValid() || !entry1.IsValid())
        return false;
    const double v = entry1->GetValue();
    switch (mode) {
    case 0:
        def->SetMotifParam(v);
        break;
    case 1:
        def->SetMotifPair(0, v);
        break;
    case 2:
        def->SetMotifValue1(v);
        break;
    case 3:
        def->SetMotifValue2(v);
        break;
    default:
        def->SetMotifValue3(v);
        break;
    }
    // The pen is already changed here, so both the sample and whoever receives the report see the
    // new value.
    DrawSample();
    NotifyChange(true, false);
    return true;
}

bool CPenMotifPane::OnEdit2Change(const ZuObjectRef&, unsigned)
{
    if (!ready || !def.IsValid() || !entry2.IsValid())
        return false;
    // Writes the second number of the pair; the first belongs to OnEdit1Change.
    if (mode == 1)
        def->SetMotifPair(1, entry2->GetValue());
    DrawSample();
    NotifyChange(true, false);
    return true;
}
