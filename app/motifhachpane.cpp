/*
 * Lets the user edit the thickness, spacing and angle of a hatch pattern and shows the result in a
 * small sample. An edit goes from an entry through its handler into the held definition, then to
 * the sample and on to the dialog's change notice. Refresh goes the other way, from the definition
 * to the entries and the sample. Two flags keep these paths apart: with ready off the handlers
 * ignore entry changes, and with notify off no change is reported.
 */
#include "app/motifhachpane.h"

#include "app/colordef.h"
#include "app/grarect.h"
#include "app/idefdlg.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

// The handler strings in BuildControls name the three methods exported below, so a rename has to
// be made in both places.
ZU_IMPLEMENT_CLASS(CMotifHachPane, "app/motifhachpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CMotifHachPane, OnEditThickChange)
ZU_EXPORT_OBSERVER(CMotifHachPane, OnEditSpaceChange)
ZU_EXPORT_OBSERVER(CMotifHachPane, OnEditAngleChange)

namespace {

const char* const kFile = "motifhachpane";

} // namespace

bool CMotifHachPane::Create(int new_kind)
{
    // Both flags are off while the controls are built, so that setting limits on the entries can't
    // write into the new definition or report a change.
    const ZuFlagScope ready_off(ready, false), notify_off(notify, false);
    def = ZuNew<CMotifDef>(Zuvi_app_zone, __LINE__, kFile);
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CMotifHachPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    const char* const labels[3] = {"Epaisseur", "Espacement", "Inclinaison"};
    const char* const handlers[3] = {"OnEditThickChange", "OnEditSpaceChange", "OnEditAngleChange"};
    CTextLineArrowRef* const rows[3] = {&thickness_entry, &spacing_entry, &angle_entry};
    for (int r = 0; r < 3; ++r) {
        const double h = 14 + 28 * r;
        NewLabel(self, x + 24, y + h, 80, 20, labels[r]);
        CTextLineArrowRef entry =
            NewEntry(self, x + 104, y + h, 57, 20, r == 2 ? 13 : 0, true, 98, handlers[r]);
        entry->SetMin(0.0);
        if (r < 2) {
            entry->SetMax(100.0);
            entry->SetSliderGrad(10);
            entry->SetSliderSubdiv(2);
            entry->SetSliderLog(2.0);
        } else {
            // The angle covers half a turn in steps of 5 degrees: 0.0872665 is pi / 36.
            entry->SetMax(3.1415926535);
            entry->SetStep(0.08726646259722222);
            entry->SetSliderGrad(8);
            entry->SetSliderSubdiv(2);
        }
        *rows[r] = entry;
    }
    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 24, y + 102, 150, 90, false);
    sample->SetParent(self);
    CDefPane::BuildControls(x, y);
}

bool CMotifHachPane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

int CMotifHachPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CMotifHachPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

// Pairs the pattern with its colour definition, 20 with 25 and 101 with 105, and gives that
// definition two colours. Any other kind, or a missing dialog or definition, registers nothing.
void CMotifHachPane::RegisterCodes()
{
    const int colour = kind == 20 ? 25 : (kind == 101 ? 105 : 0);
    if (colour == 0)
        return;
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr)
        return;
    CDefRef def_colour = dialog->RetDefinition(colour);
    if (!def_colour.IsValid())
        return;
    def_colour->SetCount(2);
    def_colour->SetStyle(1);
    AddCode(colour);
}

void CMotifHachPane::Refresh()
{
    const ZuFlagScope notify_off(notify, false);
    UpdateThickness();
    UpdateSpacing();
    UpdateAngle();
    DrawSample();
}

// Brings the entries up to date without redrawing the sample, unlike Refresh.
void CMotifHachPane::ShowHeldValues()
{
    UpdateThickness();
    UpdateSpacing();
    UpdateAngle();
}

void CMotifHachPane::NotifyChange(bool property_update, bool full)
{
    // The test comes before AddCode, so a silenced change leaves no code behind either.
    if (!notify)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

bool CMotifHachPane::UpdateEntry(const CTextLineArrowRef& entry, double value)
{
    if (!entry.IsValid())
        return false;
    // Without this the entry's own change handler could write the value back into the definition
    // and report it as an edit.
    const ZuFlagScope ready_off(ready, false);
    const bool done = entry->SetValue(value);
    return done;
}

bool CMotifHachPane::UpdateThickness()
{
    return def.IsValid() && UpdateEntry(thickness_entry, def->GetHatchThickness(0));
}

bool CMotifHachPane::UpdateSpacing()
{
    return def.IsValid() && UpdateEntry(spacing_entry, def->GetHatchSpacing(0));
}

bool CMotifHachPane::UpdateAngle()
{
    return def.IsValid() && UpdateEntry(angle_entry, def->GetHatchAngle(0));
}

void CMotifHachPane::DrawSample()
{
    if (!def.IsValid() || !sample.IsValid() || def->GetValue() != 62)
        return;
    // Skips the work when the pattern equals the one last shown.
    if (drawn.IsValid() && drawn->IsEqualCurrent(CDefRef(ZuObjectRef(def))))
        return;
    if (!sample->Render())
        return;
    sample->SetZoom(1.0);
    CColorDefRef colours = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    colours->SetCount(2);
    colours->SetIndex(0);
    colours->SetRGB(1, 1, 1);
    colours->SetIndex(1);
    colours->SetRGB(0, 0, 0);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone, __LINE__, kFile);
    rect->SetDefinition(20, ZuObjectRef(def));
    rect->SetDefinition(25, ZuObjectRef(colours));
    // The opposite corners (75, 45) and (-75, -45) span 150 by 90, the size the sample was built
    // with; the two must change together.
    const DPoint corner = {75, 45};
    rect->SetPoints(&corner, 1);
    rect->DragPoint(DPoint{-75, -45}, 0);
    CGraPortRef port = sample->RetPort();
    rect->Draw(port, 7);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CMotifDef>(Zuvi_app_zone, __LINE__, kFile);
    // Recorded only after the sample has been displayed, so a failed Render is tried again at the
    // next call.
    drawn->CopyFrom(CDefRef(ZuObjectRef(def)));
}

bool CMotifHachPane::OnEditThickChange(const ZuObjectRef&, unsigned)
{
    // Returns false when the change is ignored, either because the pane itself is setting the
    // entry or because something needed is absent. The other two handlers follow the same pattern.
    if (!ready || !def.IsValid() || !thickness_entry.IsValid())
        return false;
    def->SetHatchThickness(0, thickness_entry->GetValue());
    DrawSample();
    NotifyChange(true, false);
    return true;
}

bool CMotifHachPane::OnEditSpaceChange(const ZuObjectRef&, unsigned)
{
    if (!ready || !def.IsValid() || !spacing_entry.IsValid())
        return false;
    def->SetHatchSpacing(0, spacing_entry->GetValue());
    DrawSample();
    NotifyChange(true, false);
    return true;
}

bool CMotifHachPane::OnEditAngleChange(const ZuObjectRef&, unsigned)
{
    if (!ready || !def.IsValid() || !angle_entry.IsValid())
        return false;
    def->SetHatchAngle(0, angle_entry->GetValue());
    DrawSample();
    NotifyChange(true, false);
    return true;
}
