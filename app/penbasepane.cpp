/*
 * Lets the user edit a pen's width, caps, joins, limit angle and dashes, and shows a sample stroke
 * drawn with it. Refresh carries the pen's values into the controls; in the other direction a
 * control's handler writes to the pen and ends in Edited, which redraws the sample and reports the
 * change. The ready flag is lowered while code fills the controls, and notify while no change is
 * to be reported. The dash radios also hold state of their own: the number of pairs in use is read
 * from them, not from the pen.
 */
#include "app/penbasepane.h"

#include <cmath>
#include <cstdio>

#include "app/graline.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

// The handlers are attached by name, and BuildControls puts most of those names together from a
// prefix and a number counted from 1. Renaming one means changing it here, in BuildControls and in
// its definition.
ZU_IMPLEMENT_CLASS(CPenBasePane, "app/penbasepane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenEditWidthChange)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenEditLimitChange)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioExt1)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioExt2)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioExt3)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioJoin1)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioJoin2)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioJoin3)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioDash1)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioDash2)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioDash3)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioDash4)
ZU_EXPORT_OBSERVER(CPenBasePane, OnClickRadioDash5)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenDashChange1)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenDashChange2)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenDashChange3)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenDashChange4)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenHoleChange1)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenHoleChange2)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenHoleChange3)
ZU_EXPORT_OBSERVER(CPenBasePane, OnPenHoleChange4)

namespace {

const char* const kFile = "penbasepane";

// Position and size are handed on as given. title may be null, as for the dash radios, which carry
// a tool tip instead.
ZuSwitchRef NewRadio(const ZuViewRef& parent, const ZuObjectRef& pane, double x, double y,
                     double dx, double dy, const char* title, const char* handler)
{
    ZuSwitchRef radio = ZuNew<ZuSwitch>(Zuvi_app_zone, __LINE__, kFile);
    radio->InitAsRadioButton();
    if (title != nullptr)
        radio->SetTitle(ZuStringRef(title));
    radio->SetOrigin(x, y);
    radio->SetSize(dx, dy);
    radio->SetParent(parent);
    radio->AttachObserver(pane, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    return radio;
}

// A radio that was not built is passed over, so the update methods can run on an incomplete pane.
void SetSwitch(const ZuSwitchRef& radio, bool on)
{
    if (!radio.IsValid())
        return;
    radio->SetSwitchState(on);
    radio->Display(true);
}

// A box holding every point of the segment's stroke with the pen as the
// interpreter outlines it when measuring under the given zoom: the pen's
// half width reaches farthest at a square cap's corners (half the width
// times the square root of 2 from an end point), joins do not occur on one
// segment and dashes only leave parts out; two pixels of the measuring
// zoom cover the interpreter's rounding and its thinnest line. False when
// the pen's width or the zoom gives no usable bound.
bool StrokeReach(const CPenDefRef& pen, const DPoint& a, const DPoint& b, double zoom, DRect& reach)
{
    const double width = pen->GetWidth();
    if (!std::isfinite(width) || width < 0.0 || !std::isfinite(zoom) || !(zoom > 0.0))
        return false;
    // With width 10 and zoom 1 the margin is 5 * 1.414 + 2, about 9.07, so a stroke from -88 to 88
    // reaches at most about 97.07 either way.
    const double grow = 0.5 * width * std::sqrt(2.0) + 2.0 / zoom;
    reach = DRect{std::fmin(a.x, b.x) - grow, std::fmin(a.y, b.y) - grow,
                  std::fmax(a.x, b.x) + grow, std::fmax(a.y, b.y) + grow};
    // A minute zoom can make 2 / zoom overflow to infinity, which would be no usable bound.
    return std::isfinite(grow);
}

} // namespace

bool CPenBasePane::Create(int new_kind)
{
    // Both flags stay lowered until the method returns, so that values set during the build
    // neither pass for the user's edits nor get reported.
    const ZuFlagScope ready_off(ready, false), notify_off(notify, false);
    def = ZuNew<CPenDef>(Zuvi_app_zone, __LINE__, kFile);
    // NotifyChange hands this to AddCode with each reported change.
    kind = new_kind;
    BuildControls(0, 0);
    return true;
}

void CPenBasePane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    const ZuObjectRef pane(this);
    char name[32];
    NewLabel(self, x + 14, y + 8, 64, 20, "Epaisseur");
    width_entry = NewEntry(self, x + 78, y + 8, 57, 20, 0, true, 98, "OnPenEditWidthChange");
    width_entry->SetMin(0.0);
    width_entry->SetMax(100.0);
    width_entry->SetStep(0.1);
    width_entry->SetSliderGrad(10);
    width_entry->SetSliderSubdiv(2);
    width_entry->SetSliderLog(2.0);

    // The accented letters in the titles are written as single Latin-1 bytes.
    ZuViewRef caps = NewGroup(x + 4, y + 32, 78, 130, "ext", "Extr\xe9mit\xe9s");
    const char* const cap_titles[3] = {"Coup\xe9", "Rond", "Carr\xe9"};
    for (int i = 0; i < 3; ++i) {
        // The name counts from 1 but the array from 0: OnClickRadioExt1 belongs to cap_radio[0]
        // and sets cap 0.
        std::snprintf(name, sizeof name, "OnClickRadioExt%d", i + 1);
        cap_radio[i] = NewRadio(caps, pane, x + 12, y + 52 + 20 * i, 62, 20, cap_titles[i], name);
    }

    ZuViewRef joins = NewGroup(x + 86, y + 32, 88, 130, "join", "Jointures");
    // The literal is split so that the "c" is no hex digit of the escape.
    const char* const join_titles[3] = {("Fl\xe8"
                                         "che"),
                                        "Arrondi", "Entaille"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "OnClickRadioJoin%d", i + 1);
        join_radio[i] =
            NewRadio(joins, pane, x + 94, y + 52 + 20 * i, 72, 20, join_titles[i], name);
    }
    // Label and entry are kept as members because UpdateLimit hides them for the joins that have
    // no limit angle.
    limit_label = ZuTextTagRef(NewLabel(joins, x + 94, y + 115, 72, 17, "Angle limite"));
    limit_entry = NewEntry(joins, x + 94, y + 132, 41, 20, 13, false, 98, "OnPenEditLimitChange");
    limit_entry->SetMin(0.0);
    // The angle is in radians: the upper end is half a turn, and the step below is pi / 36, or 5
    // degrees.
    limit_entry->SetMax(3.1415926535);
    limit_entry->SetStep(0.08726646259722222);

    ZuViewRef dashes = NewGroup(x + 178, y + 32, 186, 130, "tt", "Traitill\xe9");
    const char* const tips[5] = {"Trait continu", "1 couple trait/trou", "2 couples trait/trou",
                                 "3 couples trait/trou", "4 couples trait/trou"};
    // Radio n stands for n pairs of dash and gap, and radio 0 for an unbroken line.
    for (int n = 0; n < 5; ++n) {
        std::snprintf(name, sizeof name, "OnClickRadioDash%d", n + 1);
        dash_radio[n] = NewRadio(dashes, pane, x + 182, y + 52 + 20 * n, 20, 20, nullptr, name);
        dash_radio[n]->SetToolTip(ZuStringRef(tips[n]));
    }
    NewLabel(dashes, x + 202, y + 52, 77, 20, "Trait");
    NewLabel(dashes, x + 279, y + 52, 77, 20, "Trou");
    // Row k starts at y + 72 + 20 * k, level with radio k + 1, the first one that puts this pair
    // to use.
    for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "OnPenDashChange%d", k + 1);
        dash_entry[k] = NewEntry(dashes, x + 202, y + 72 + 20 * k, 46, 20, 0, false, 98, name);
        dash_entry[k]->SetMin(0.0);
        std::snprintf(name, sizeof name, "OnPenHoleChange%d", k + 1);
        gap_entry[k] = NewEntry(dashes, x + 279, y + 72 + 20 * k, 46, 20, 0, false, 98, name);
        gap_entry[k]->SetMin(0.0);
    }

    sample = ZuNew<CSampleView>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 4, y + 168, 200, 24, false);
    sample->SetParent(self);
    CDefPane::BuildControls(x, y);
}

// Returns true even when there is no pen to take the value.
bool CPenBasePane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

// Without a pen the answer is -1.
int CPenBasePane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CPenBasePane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

void CPenBasePane::NotifyChange(bool property_update, bool full)
{
    // While notify is lowered the code is not added either, so a suppressed change leaves no trace
    // for a later notice.
    if (!notify)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

void CPenBasePane::Refresh()
{
    const ZuFlagScope notify_off(notify, false);
    if (def.IsValid()) {
        UpdateWidth();
        UpdateLimit();
        UpdateCaps();
        UpdateJoins();
        // The order matters: this sets the radio from which UpdateDashEntries, next, reads how
        // many rows to fill.
        UpdateDashCount();
        UpdateDashEntries();
        DrawSample();
    }
}

// Writes the pen's numbers back into the entries but leaves the radios and the sample alone.
void CPenBasePane::ShowHeldValues()
{
    if (!def.IsValid())
        return;
    const ZuFlagScope ready_off(ready, false);
    if (width_entry.IsValid())
        width_entry->SetValue(def->GetWidth());
    if (limit_entry.IsValid())
        limit_entry->SetValue(def->GetLimitAngle());
    // The pairs past the dash count stay empty and disabled.
    for (int k = 0; k < 4; ++k) {
        const CTextLineArrowRef& dash = dash_entry[k];
        const CTextLineArrowRef& gap = gap_entry[k];
        // The enabled state was set by UpdateDashEntries and tells here whether the row is in use.
        if (dash.IsValid() && dash->RetState().TestBit(ZU_VIEW_IS_ENABLED))
            dash->SetValue(def->GetDash(k));
        if (gap.IsValid() && gap->RetState().TestBit(ZU_VIEW_IS_ENABLED))
            gap->SetValue(def->GetGap(k));
    }
}

void CPenBasePane::UpdateWidth()
{
    if (!width_entry.IsValid())
        return;
    const ZuFlagScope ready_off(ready, false);
    width_entry->SetValue(def->GetWidth());
}

void CPenBasePane::UpdateLimit()
{
    if (!limit_label.IsValid() || !limit_entry.IsValid() || !def.IsValid())
        return;
    {
        // The inner block raises ready again before the controls are shown or hidden below.
        const ZuFlagScope ready_off(ready, false);
        limit_entry->SetValue(def->GetLimitAngle());
    }
    // Join 0 is the one shown with a limit angle. For the others label and entry disappear, but
    // the pen keeps its angle, so it is back when join 0 is chosen again.
    if (def->GetJoin() == 0) {
        limit_label->ChangeState(ZU_VIEW_NO_DISPLAY, false, false);
        limit_label->Display(true);
        limit_entry->SetVisible(true);
        limit_entry->DisplayAll();
    } else {
        limit_label->ChangeState(ZU_VIEW_NO_DISPLAY, true, false);
        limit_entry->SetVisible(false);
        Display(true);
    }
}

void CPenBasePane::UpdateCaps()
{
    const ZuFlagScope ready_off(ready, false);
    // The radios are set one by one from the pen's value, so at most one ends up on, and none if
    // the value lies outside 0 to 2.
    for (int i = 0; i < 3; ++i)
        SetSwitch(cap_radio[i], def->GetCap() == i);
}

void CPenBasePane::UpdateJoins()
{
    const ZuFlagScope ready_off(ready, false);
    for (int i = 0; i < 3; ++i)
        SetSwitch(join_radio[i], def->GetJoin() == i);
}

void CPenBasePane::UpdateDashCount()
{
    int count = 0;
    // The search runs from the last pair down, so an empty pair between used ones is counted.
    // Dashes 4, 0, 2, 0 with gaps 2, 0, 0, 0 stop at k = 2 and give 3; all zeros leave 0, the
    // unbroken line.
    for (int k = 3; k >= 0; --k)
        if (def->GetDash(k) != 0.0 || def->GetGap(k) != 0.0) {
            count = k + 1;
            break;
        }
    const ZuFlagScope ready_off(ready, false);
    for (int n = 0; n < 5; ++n)
        SetSwitch(dash_radio[n], n == count);
}

void CPenBasePane::UpdateDashEntries()
{
    // The count comes from the radios because pairs just switched on are still zero in the pen,
    // and counting there would close their rows again. If no radio is on, -1 leaves all rows
    // disabled.
    int count = -1;
    for (int n = 4; n >= 0; --n)
        if (dash_radio[n].IsValid() && dash_radio[n]->RetSwitchState()) {
            count = n;
            break;
        }
    const ZuFlagScope ready_off(ready, false);
    for (int k = 0; k < 4; ++k) {
        CTextLineArrowRef entries[2] = {dash_entry[k], gap_entry[k]};
        for (int j = 0; j < 2; ++j) {
            const CTextLineArrowRef& e = entries[j];
            if (!e.IsValid())
                continue;
            if (k < count) {
                e->SetValue(j == 0 ? def->GetDash(k) : def->GetGap(k));
                e->SetEnable(true);
                e->SetTransparentMode(false);
                // Ranks run from dash to gap and then to the next row: the gap of row 1 gets 2 * 1
                // + 1 = 3. Unused entries get -1.
                e->SetActiveRank(2 * k + j);
            } else {
                // Emptied as text, since a 0 would look like a value of the pen.
                e->SetText(ZuStringRef(""));
                e->SetEnable(false);
                e->SetTransparentMode(true);
                e->SetActiveRank(-1);
            }
            e->Display(true);
        }
    }
}

void CPenBasePane::DrawSample()
{
    if (!sample.IsValid() || !def.IsValid() || !sample->Render())
        return;
    CGraPortRef port = sample->RetPort();
    CGraLineRef line = ZuNew<CGraLine>(Zuvi_app_zone, __LINE__, kFile);
    line->SetDefinition(10, ZuObjectRef(def));
    const DPoint points[2] = {{-88.0, 0.0}, {88.0, 0.0}};
    line->SetPoints(points, 2);
    line->DragPoint(points[1], 1);
    // Asking the interpreter for the stroke's box costs about as much as
    // drawing it, and its answer only matters when the stroke may leave the
    // box: a bound of every point the stroke can reach that fits settles
    // the zoom at 1 without it.
    DRect reach;
    if (StrokeReach(def, line->GetHandlePosition(0), line->GetHandlePosition(1), sample->RetZoom(),
                    reach) &&
        sample->FitsAtFullSize(reach)) {
        sample->SetZoom(1.0);
    } else {
        // The exact box is needed here, for a stroke that may be too large or a pen that gives no
        // bound; FitZoom then picks the zoom from it.
        line->UpdateBoundingBox(port);
        sample->FitZoom(line->GetBoundingBox());
    }
    // The zoom must be settled before this, as the stroke is drawn under it.
    line->Draw(port, 7);
    sample->Display();
}

// The common end of the handlers, to be called after the pen has its new value, since the sample
// is drawn from the pen.
bool CPenBasePane::Edited()
{
    DrawSample();
    NotifyChange(false, false);
    return true;
}

void CPenBasePane::SelectCap(int i)
{
    def->SetCap(i);
}

void CPenBasePane::SelectJoin(int i)
{
    def->SetJoin(i);
    // Whether the limit angle is shown depends on the join just set.
    UpdateLimit();
}

void CPenBasePane::SelectDashCount(int n)
{
    // Clears the pairs past the new count: n = 2 zeroes pairs 3 and 2 and keeps 1 and 0, while n =
    // 4 clears none. A larger count adds rows that start at zero.
    for (int k = 3; k >= n; --k) {
        def->SetDash(k, 0.0);
        def->SetGap(k, 0.0);
    }
    // This reads the radios, so it counts on the clicked one being switched on already.
    UpdateDashEntries();
}

// Takes one row's value to the pen; redrawing and reporting are left to the handler that calls it.
void CPenBasePane::ChangeDash(int k)
{
    if (dash_entry[k].IsValid())
        def->SetDash(k, dash_entry[k]->GetValue());
}

void CPenBasePane::ChangeHole(int k)
{
    if (gap_entry[k].IsValid())
        def->SetGap(k, gap_entry[k]->GetValue());
}

bool CPenBasePane::OnPenEditWidthChange(const ZuObjectRef&, unsigned)
{
    // Returning false here leaves pen, sample and notice untouched when editing is not allowed.
    if (!CanEdit() || !width_entry.IsValid())
        return false;
    def->SetWidth(width_entry->GetValue());
    return Edited();
}

bool CPenBasePane::OnPenEditLimitChange(const ZuObjectRef&, unsigned)
{
    if (!CanEdit() || !limit_entry.IsValid())
        return false;
    def->SetLimitAngle(limit_entry->GetValue());
    return Edited();
}

// Gives the radio and dash handlers one body: check, apply with a fixed index, then Edited. The
// width and limit handlers are written out because they also test their entry.
#define PEN_HANDLER(name, method, index)                  \
    bool CPenBasePane::name(const ZuObjectRef&, unsigned) \
    {                                                     \
        if (!CanEdit())                                   \
            return false;                                 \
        method(index);                                    \
        return Edited();                                  \
    }
// The index is one less than the number in the name, except that it equals the pair count for the
// dash radios: OnClickRadioDash1 passes 0, no pairs.
PEN_HANDLER(OnClickRadioExt1, SelectCap, 0)
PEN_HANDLER(OnClickRadioExt2, SelectCap, 1)
PEN_HANDLER(OnClickRadioExt3, SelectCap, 2)
PEN_HANDLER(OnClickRadioJoin1, SelectJoin, 0)
PEN_HANDLER(OnClickRadioJoin2, SelectJoin, 1)
PEN_HANDLER(OnClickRadioJoin3, SelectJoin, 2)
PEN_HANDLER(OnClickRadioDash1, SelectDashCount, 0)
PEN_HANDLER(OnClickRadioDash2, SelectDashCount, 1)
PEN_HANDLER(OnClickRadioDash3, SelectDashCount, 2)
PEN_HANDLER(OnClickRadioDash4, SelectDashCount, 3)
PEN_HANDLER(OnClickRadioDash5, SelectDashCount, 4)
PEN_HANDLER(OnPenDashChange1, ChangeDash, 0)
PEN_HANDLER(OnPenDashChange2, ChangeDash, 1)
PEN_HANDLER(OnPenDashChange3, ChangeDash, 2)
PEN_HANDLER(OnPenDashChange4, ChangeDash, 3)
PEN_HANDLER(OnPenHoleChange1, ChangeHole, 0)
PEN_HANDLER(OnPenHoleChange2, ChangeHole, 1)
PEN_HANDLER(OnPenHoleChange3, ChangeHole, 2)
PEN_HANDLER(OnPenHoleChange4, ChangeHole, 3)
#undef PEN_HANDLER
