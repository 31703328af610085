/*
 * Edits an arrow head through entries whose meaning depends on the head's shape. Refresh picks a
 * table of rows for the shape, fills the entries from the definition, sets the direction switches
 * and redraws the sample. An edit takes the opposite path: the sender's tag gives the row, and row
 * and shape together choose the parameter to write. Two flags guard these paths: built keeps
 * values written by the pane from being taken for edits, and ready silences reports while it
 * builds or refreshes.
 */
#include "app/arrowpane.h"

#include "app/graarrow.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CArrowPane, "app/arrowpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CArrowPane, OnEditChange)
ZU_EXPORT_OBSERVER(CArrowPane, OnClickRadioInt)
ZU_EXPORT_OBSERVER(CArrowPane, OnClickRadioExt)

namespace {

const char* const kFile = "arrowpane";
const int kFirstTag = 100;

enum { kNoHead = 66, kTriangle = 67, kRound = 68, kArchitect = 69 };

// One row of an entry: its label (empty: not shown), the entry's unit,
// bounds, step and slider settings.
struct Row {
    const char* label;
    int unit;
    double minimum;
    double maximum;
    double step;
    unsigned graduations;
    unsigned subdivisions;
    double slider_log;
};

const Row kLength = {"Longueur", 0, 0.0, 100.0, 1.0, 10, 2, 2.0};
const Row kOpening = {"Ouverture", 0, 0.0, 100.0, 1.0, 10, 2, 2.0};
// The one dimension that may go below zero.
const Row kRecess = {"Renfoncement", 0, -100.0, 100.0, 1.0, 8, 2, 0.0};
const Row kOverhang = {"D\xe9"
                       "bordement",
                       0,
                       0.0,
                       100.0,
                       1.0,
                       10,
                       2,
                       2.0};
const Row kRadius = {"Rayon", 0, 0.0, 100.0, 1.0, 10, 2, 2.0};
// The angle is held in radians: the bounds span a full turn, and the step is 5 degrees (5 * pi /
// 180 = 0.0872665).
const Row kSlant = {"Inclinaison", 13, 0.0, 6.283185307, 0.08726646259722222, 8, 2, 0.0};
// LayOutRows recognises this row by its empty label and reads none of its numbers.
const Row kNone = {"", 0, 0.0, 0.0, 0.0, 0, 0, 0.0};

// The position in a table is the row number, so its order must agree with WriteEntries and
// OnEditChange: row 1 of a triangular head is Param2 in all three. The overhang, row 3, is offered
// only when the head points outwards.
const Row kInwardTable[CArrowPane::kRows] = {kLength, kOpening, kRecess, kNone};
const Row kOutwardTable[CArrowPane::kRows] = {kLength, kOpening, kRecess, kOverhang};
const Row kRoundTable[CArrowPane::kRows] = {kRadius, kNone, kNone, kNone};
const Row kArchitectTable[CArrowPane::kRows] = {kLength, kSlant, kNone, kNone};

ZuSwitchRef NewRadio(const ZuViewRef& parent, const ZuObjectRef& pane, double x, double y,
                     double dx, double dy, const char* title, const char* handler)
{
    ZuSwitchRef radio = ZuNew<ZuSwitch>(Zuvi_app_zone, __LINE__, kFile);
    radio->InitAsRadioButton();
    radio->SetTitle(ZuStringRef(title));
    radio->SetOrigin(x, y);
    radio->SetSize(dx, dy);
    radio->SetParent(parent);
    // The pane is the observer although the box is the parent, since the click handlers belong to
    // the pane.
    radio->AttachObserver(pane, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    return radio;
}

void SetSwitch(const ZuSwitchRef& radio, bool on)
{
    if (!radio.IsValid())
        return;
    radio->SetSwitchState(on);
    radio->Display(true);
}

} // namespace

void CArrowPane::Delete()
{
    // Rows and the box may be detached from the pane: they go with it.
    for (int i = 0; i < kRows; ++i) {
        if (labels[i].IsValid())
            labels[i]->Delete();
        if (entries[i].IsValid())
            entries[i]->Delete();
        labels[i] = ZuTextTagRef();
        entries[i] = CTextLineArrowRef();
    }
    if (direction_box.IsValid())
        direction_box->Delete();
    direction_box = ZuViewRef();
    // The radios are children of the box and get no Delete of their own here.
    inward = outward = ZuSwitchRef();
    ZuView::Delete();
}

bool CArrowPane::Create(int new_kind)
{
    const ZuFlagScope built_off(built, false), ready_off(ready, false);
    def = ZuNew<CArrowDef>(Zuvi_app_zone, __LINE__, kFile);
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CArrowPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    // Each row is made once and later only detached or put back. Row 2 stands at y + 66 and its
    // entry has tag 102, from which OnEditChange finds the row. Unit, limits and step depend on
    // the shape and are left to LayOutRows.
    for (int i = 0; i < kRows; ++i) {
        labels[i] = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, kFile);
        labels[i]->SetOrigin(x + 14, y + 14 + 26 * i);
        labels[i]->SetSize(90, 20);
        labels[i]->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_CENTER));
        labels[i]->SetParent(self);
        entries[i] = NewEntry(self, x + 112, y + 14 + 26 * i, 57, 20, 0, true, 98, "OnEditChange");
        entries[i]->SetSliderGrad(10);
        entries[i]->SetUserTag(kFirstTag + i);
    }
    direction_box = NewGroup(x + 194, y + 124, 100, 60, "direction", "Direction");
    inward = NewRadio(direction_box, self, x + 204, y + 140, 80, 18,
                      "Int\xe9"
                      "rieur",
                      "OnClickRadioInt");
    outward = NewRadio(direction_box, self, x + 204, y + 158, 80, 18,
                       "Ext\xe9"
                       "rieur",
                       "OnClickRadioExt");
    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 14, y + 122, 170, 70, false);
    sample->SetParent(self);
    CDefPane::BuildControls(x, y);
}

bool CArrowPane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

int CArrowPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CArrowPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

void CArrowPane::NotifyChange(bool property_update, bool full)
{
    if (!ready)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

void CArrowPane::Refresh()
{
    const ZuFlagScope ready_off(ready, false);
    // The rows come first, so that each value is written into an entry that already has the unit
    // and limits of the current shape.
    LayOutRows();
    WriteEntries();
    SetSwitches();
    UpdateSample();
}

void CArrowPane::ShowHeldValues()
{
    // Rows and limits stay as they are; only the numbers are written again from the definition,
    // which replaces whatever the entries showed.
    WriteEntries();
}

void CArrowPane::LayOutRows()
{
    if (!def.IsValid())
        return;
    const ZuViewRef self(this);
    const Row* table = nullptr;
    switch (def->GetValue()) {
    case kTriangle:
        table = (def->GetFlags() & 1) != 0 ? kOutwardTable : kInwardTable;
        break;
    case kRound:
        table = kRoundTable;
        break;
    case kArchitect:
        table = kArchitectTable;
        break;
    default:
        // A head without dimensions: no row to edit, no direction.
        table = nullptr;
        break;
    }
    for (int i = 0; i < kRows; ++i) {
        if (!labels[i].IsValid() || !entries[i].IsValid())
            continue;
        if (table == nullptr || table[i].label[0] == 0) {
            // An empty parent takes label and entry out of the pane without deleting them, so a
            // later shape can show the same objects again.
            PutInto(ZuViewRef(labels[i]), ZuViewRef());
            PutInto(ZuViewRef(entries[i]), ZuViewRef());
            continue;
        }
        const Row& row = table[i];
        labels[i]->SetText(ZuStringRef(row.label));
        PutInto(ZuViewRef(labels[i]), self);
        entries[i]->SetUnit(row.unit);
        entries[i]->SetMin(row.minimum);
        entries[i]->SetMax(row.maximum);
        entries[i]->SetStep(row.step);
        entries[i]->SetSliderGrad(row.graduations);
        entries[i]->SetSliderSubdiv(row.subdivisions);
        entries[i]->SetSliderLog(row.slider_log);
        PutInto(ZuViewRef(entries[i]), self);
    }
    // Only a triangular head has a direction to choose; for any other shape the box is detached.
    if (direction_box.IsValid())
        PutInto(ZuViewRef(direction_box), def->GetValue() == kTriangle ? self : ZuViewRef());
    Display(true);
}

void CArrowPane::WriteEntries()
{
    if (!def.IsValid())
        return;
    // Rows the shape does not use are set to zero, even though they are out of sight.
    double values[kRows] = {0.0, 0.0, 0.0, 0.0};
    switch (def->GetValue()) {
    case kTriangle:
        values[0] = def->GetParam1();
        values[1] = def->GetParam2();
        values[2] = def->GetParam3();
        values[3] = def->GetParam4();
        break;
    case kRound:
        values[0] = def->GetParam1();
        break;
    case kArchitect:
        values[0] = def->GetParam1();
        // The second row of this head is Param5, the angle, and not Param2 as for the triangular
        // head.
        values[1] = def->GetParam5();
        break;
    default:
        break;
    }
    // With built false OnEditChange returns at once. Otherwise a change reported while the rows
    // are being filled could write a value back into the definition and report an edit nobody
    // made.
    const ZuFlagScope built_off(built, false);
    for (int i = 0; i < kRows; ++i)
        if (entries[i].IsValid())
            entries[i]->SetValue(values[i]);
}

void CArrowPane::SetSwitches()
{
    if (!def.IsValid())
        return;
    const bool outwards = (def->GetFlags() & 1) != 0;
    SetSwitch(inward, !outwards);
    SetSwitch(outward, outwards);
}

void CArrowPane::UpdateSample()
{
    if (!def.IsValid() || !sample.IsValid())
        return;
    // The comparison covers the flags as well as the dimensions, so a change of direction alone
    // also draws the sample again.
    if (drawn.IsValid() && drawn->IsEqualCurrent(CDefRef(ZuObjectRef(def))))
        return;
    if (!sample->Render())
        return;
    CGraPortRef port = sample->RetPort();
    CArrowDefRef plain = ZuNew<CArrowDef>(Zuvi_app_zone, __LINE__, kFile);
    plain->SetValue(kNoHead);
    CGraArrowRef line = ZuNew<CGraArrow>(Zuvi_app_zone, __LINE__, kFile);
    // Kind 40 puts the edited head at the start of the line; any other kind puts it at the end.
    // The other end gets the plain definition, so the sample shows one head at most.
    const bool at_start = kind == 40;
    line->SetDefinition(40, ZuObjectRef(at_start ? def : plain));
    line->SetDefinition(41, ZuObjectRef(at_start ? plain : def));
    const DPoint start{-50.0, 0.0};
    line->SetPoints(&start, 1);
    line->DragPoint(DPoint{50.0, 0.0}, 0);
    // The box is brought up to date before FitZoom reads it, because the zoom depends on the
    // extent of the line with its present head.
    line->UpdateBoundingBox(port);
    sample->FitZoom(line->GetBoundingBox());
    line->Draw(port, 7);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CArrowDef>(Zuvi_app_zone, __LINE__, kFile);
    // Copied only after the drawing is done. If Render fails, the old copy stays and the next call
    // draws; a shared handle would follow every edit and hide the change.
    drawn->CopyFrom(CDefRef(ZuObjectRef(def)));
}

bool CArrowPane::OnEditChange(const ZuObjectRef& source, unsigned)
{
    if (!built || !def.IsValid() || !source.IsValid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return true;
    // Tag 101 gives row 1. Tags of other views fall outside the range and are ignored.
    const int row = ZuViewRef(source)->RetUserTag() - kFirstTag;
    if (row < 0 || row >= kRows || !entries[row].IsValid())
        return true;
    const double value = entries[row]->GetValue();
    const int shape = def->GetValue();
    if (shape == kTriangle) {
        if (row == 0)
            def->SetParam1(value);
        else if (row == 1)
            def->SetParam2(value);
        else if (row == 2)
            def->SetParam3(value);
        else
            def->SetParam4(value);
    } else if (shape == kRound && row == 0) {
        def->SetParam1(value);
    } else if (shape == kArchitect && row <= 1) {
        if (row == 0)
            def->SetParam1(value);
        else
            def->SetParam5(value);
    } else {
        // No dimension behind this row for the shape: nothing changed.
        return true;
    }
    // A dimension does not alter which rows are shown, so the layout is left alone and only the
    // sample follows.
    UpdateSample();
    NotifyChange(false, false);
    return true;
}

void CArrowPane::SetDirection(bool outwards)
{
    if (!def.IsValid())
        return;
    const int flags = def->GetFlags();
    // Only bit 0 changes: flags 4 become 5 outwards, and 5 become 4 inwards.
    def->SetFlags(outwards ? (flags | 1) : (flags & ~1));
    // The direction decides whether row 3 is shown, so the rows are laid out again before the
    // values are written. Param4 stays in the definition while its row is hidden: a value of 30 is
    // back when the head is turned outwards again.
    LayOutRows();
    WriteEntries();
    UpdateSample();
    NotifyChange(false, false);
}

bool CArrowPane::OnClickRadioInt(const ZuObjectRef&, unsigned)
{
    SetDirection(false);
    return true;
}

bool CArrowPane::OnClickRadioExt(const ZuObjectRef&, unsigned)
{
    SetDirection(true);
    return true;
}
