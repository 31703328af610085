/*
 * Edits the inset of one corner definition and draws a sample of it. An edit runs from the entry
 * through OnEditLengthChange into the definition, then to the sample and the report. In the other
 * direction, Refresh and ShowHeldValues write the definition's inset into the entry, with built
 * off so that this does not count as an edit.
 */
#include "app/cornerpane.h"

#include "app/grarect.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"

ZU_IMPLEMENT_CLASS(CCornerPane, "app/cornerpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CCornerPane, OnEditLengthChange)

namespace {

const char* const kFile = "cornerpane";
const double kMaxInset = 100.0;

} // namespace

bool CCornerPane::Create(int new_kind)
{
    const ZuFlagScope built_off(built, false), ready_off(ready, false);
    def = ZuNew<CCornerDef>(Zuvi_app_zone, __LINE__, kFile);
    // The code NotifyChange passes to AddCode; the corner kind itself lives in def.
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CCornerPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    NewLabel(self, x + 24, y + 24, 50, 20, "Retrait");
    length_entry = NewEntry(self, x + 74, y + 24, 57, 20, 0, true, 98, "OnEditLengthChange");
    length_entry->SetMin(0);
    length_entry->SetMax(kMaxInset);
    length_entry->SetSliderGrad(10);
    length_entry->SetSliderSubdiv(2);
    length_entry->SetSliderLog(2.0);
    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 24, y + 92, 100, 100, false);
    sample->SetParent(self);
    CDefPane::BuildControls(x, y);
}

bool CCornerPane::SetValue(int value)
{
    // This can change the inset too (sharp to 112 sets 10); the entry and sample are not touched
    // here.
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

int CCornerPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CCornerPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

void CCornerPane::NotifyChange(bool property_update, bool full)
{
    // Off during Create and Refresh, so filling the controls reports nothing.
    if (!ready)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

void CCornerPane::Refresh()
{
    const ZuFlagScope ready_off(ready, false);
    if (def.IsValid() && length_entry.IsValid()) {
        const ZuFlagScope built_off(built, false);
        length_entry->SetValue(def->GetLength());
    }
    UpdateSample();
}

void CCornerPane::ShowHeldValues()
{
    if (!def.IsValid() || !length_entry.IsValid())
        return;
    const ZuFlagScope built_off(built, false);
    length_entry->SetValue(def->GetLength());
}

void CCornerPane::UpdateSample()
{
    if (!def.IsValid() || !sample.IsValid())
        return;
    if (drawn.IsValid() && drawn->IsEqualCurrent(CDefRef(ZuObjectRef(def))))
        return;
    // Leaving here keeps drawn as it was, so the next call tries again.
    if (!sample->Render())
        return;
    CGraPortRef port = sample->RetPort();
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone, __LINE__, kFile);
    rect->SetDefinition(30, ZuObjectRef(def));
    // A large rectangle of which only the corner at (25, 25) shows.
    const DPoint corner{25.0, 25.0};
    rect->SetPoints(&corner, 1);
    rect->DragPoint(DPoint{-1000.0, -1000.0}, 0);
    const double inset = def->GetLength();
    sample->FitZoom(DRect{-inset, -inset, inset, inset});
    rect->Draw(port, 7);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CCornerDef>(Zuvi_app_zone, __LINE__, kFile);
    // A copy, not a second handle: def is edited in place and would otherwise always equal what
    // was drawn.
    drawn->CopyFrom(CDefRef(ZuObjectRef(def)));
}

bool CCornerPane::OnEditLengthChange(const ZuObjectRef&, unsigned)
{
    if (!built || !def.IsValid() || !length_entry.IsValid())
        return true;
    double inset = length_entry->GetValue();
    // Written as a negation so that a NaN becomes 0 as well as a negative number; 150 is cut to
    // 100 below.
    if (!(inset >= 0.0))
        inset = 0.0;
    if (inset > kMaxInset)
        inset = kMaxInset;
    // Must come before the sample and the report, which both work from the changed definition; an
    // inset of 0 also turns the kind to 110.
    def->SetLength(inset);
    UpdateSample();
    NotifyChange(true, false);
    return true;
}
