/*
 * Couples a list of brush names with a sample image, both following one brush definition that the
 * pane edits in place. A click loads the brush of that row, redraws the sample and then reports
 * the change; Refresh goes the other way and selects the row from the brush. Two flags keep these
 * directions apart, so that selecting a row from code neither reloads a brush nor sends a report.
 * Update fetches the colours from the dialog, and DrawSample skips the rendering when nothing
 * visible has changed.
 */
#include "app/patternlistpane.h"

#include "app/idefdlg.h"
#include "app/patternpane.h"
#include "si/classfactory.h"
#include "si/flagscope.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CPatternListPane, "app/patternlistpane", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(CPatternListPane, OnClickList)

namespace {

const char* const kFile = "patternlistpane";

} // namespace

CPatternListPane::CPatternListPane()
{
    // DrawSample uses the palette without testing it, so one exists from construction on, even if
    // Update never finds any colours.
    palette = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
}

void CPatternListPane::Delete()
{
    palette = CColorDefRef();
    drawn_palette = CColorDefRef();
    drawn = CPatternDefRef();
    sample = CPatternDrawRef();
    list = CScrollListRef();
    names = ZuListRef();
    ZuView::Delete();
}

bool CPatternListPane::Create(int new_kind)
{
    // Both flags are off while the controls are built, so that filling the list is not taken for a
    // click and nothing is reported.
    const ZuFlagScope ready_off(ready, false), notify_off(notify, false);
    def = ZuNew<CPatternDef>(Zuvi_app_zone, __LINE__, kFile);
    kind = new_kind;
    colour_base = (kind == 21 || kind == 102) ? 1 : 0;
    BuildControls(0, 0);
    return true;
}

void CPatternListPane::BuildControls(int x, int y)
{
    const ZuViewRef self(this);
    // The literal is split because "fab" are hexadecimal digits and would otherwise be read as
    // part of the escape before them.
    NewLabel(self, x + 4, y + 4, 210, 16,
             "Liste des pinceaux pr\xE9"
             "fabriqu\xE9s :");
    list = ZuNew<CScrollList>(Zuvi_app_zone, __LINE__, kFile);
    list->SetParent(self);
    list->CreateScroller(x + 4, y + 20, 210, 170);
    // Row order has to match the prefab numbers: OnClickList passes the selected row straight to
    // LoadPrefab, and Refresh selects the row by number.
    CPatternDef::FillPrefabList(names);
    list->UpdateScroller(names);
    list->AttachObserver(self, CScrollList::notify_Modify, ZuAtomRef("OnClickList"), 0);
    sample = ZuNew<CPatternDraw>(Zuvi_app_zone, __LINE__, kFile);
    sample->Build(x + 222, y + 20, 140, 140, true, 0);
    sample->SetParent(self);
    CDefPane::BuildControls(x, y);
}

bool CPatternListPane::SetValue(int value)
{
    if (def.IsValid())
        def->SetValue(value);
    return true;
}

int CPatternListPane::GetValue()
{
    return def.IsValid() ? def->GetValue() : -1;
}

bool CPatternListPane::SetDef(const CDefRef& other)
{
    return TakeDef(other, def);
}

void CPatternListPane::Update()
{
    const int code = kind == 11 ? 15 : kind == 21 ? 25 : kind == 102 ? 105 : 0;
    IDefDlg* dialog = code != 0 ? RetDefDlg() : nullptr;
    if (dialog == nullptr)
        return;
    CDefRef colours = dialog->RetDefinition(code);
    if (!colours.IsValid() || !colours->IsKindOf(CColorDefRef::RetRuntime()))
        return;
    // A private copy keeps later edits of the dialog's colours out of the sample until the next
    // Update. The early returns above leave the previous palette in use.
    CColorDefRef copy = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    copy->CopyFrom(colours);
    palette = copy;
    DrawSample();
}

void CPatternListPane::Refresh()
{
    const ZuFlagScope notify_off(notify, false);
    if (def.IsValid() && list.IsValid()) {
        {
            // Only the selection needs the handler silenced: taken for a click, it would load the
            // prefab into the brush again.
            const ZuFlagScope ready_off(ready, false);
            list->Select(def->GetPrefabNumber());
        }
        list->Display(true);
    }
    DrawSample();
}

void CPatternListPane::NotifyChange(bool property_update, bool full)
{
    if (!notify)
        return;
    AddCode(kind);
    CDefPane::NotifyChange(property_update, full);
}

void CPatternListPane::DrawSample()
{
    if (!def.IsValid() || !sample.IsValid())
        return;
    const CDefRef current = CDefRef(ZuObjectRef(def));
    // The comparison is with copies, since LoadPrefab changes the brush in place and a shared
    // reference would always equal itself.
    if (drawn.IsValid() && drawn->IsEqualCurrent(current) && drawn_palette.IsValid() &&
        drawn_palette->IsEqualAll(CDefRef(ZuObjectRef(palette))))
        return;
    // A failed render leaves the copies untouched, so the next call tries again. The zoom is set
    // after it because Render starts a fresh graphics state.
    if (!sample->Render())
        return;
    sample->SetZoom(kZoom);
    CGraPortRef port = sample->RetPort();
    CPatternPane::DrawBrush(port, def, palette, colour_base, -1, false, false);
    // The guides over the brush, with the pen the brush left.
    CColorDefRef grey = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    grey->SetIndex(0);
    grey->SetRGB(0.75, 0.75, 0.75);
    port->SetPenColor(grey);
    // Two axes from -1 to 1, then the four sides of the unit cell. At zoom 98 the 132 unit image
    // reaches about 0.67 from the centre, so the cell fits and the axes run off the edges.
    const DPoint lines[6][2] = {
        {{-1.0, 0.0}, {1.0, 0.0}}, {{0.0, -1.0}, {0.0, 1.0}}, {{-0.5, -0.5}, {0.5, -0.5}},
        {{0.5, -0.5}, {0.5, 0.5}}, {{0.5, 0.5}, {-0.5, 0.5}}, {{-0.5, 0.5}, {-0.5, -0.5}},
    };
    for (const auto& l : lines)
        port->DrawLine(l[0], l[1]);
    sample->Display();
    ++draw_count;
    if (!drawn.IsValid())
        drawn = ZuNew<CPatternDef>(Zuvi_app_zone, __LINE__, kFile);
    // The copies are updated last, once the sample really shows this brush and palette.
    drawn->CopyFrom(current);
    if (!drawn_palette.IsValid())
        drawn_palette = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, kFile);
    drawn_palette->CopyFrom(CDefRef(ZuObjectRef(palette)));
}

bool CPatternListPane::OnClickList(const ZuObjectRef&, unsigned)
{
    if (!ready || !def.IsValid() || !list.IsValid())
        return false;
    // A row beyond the table leaves the brush as it was.
    if (!def->LoadPrefab(list->RetSelected()))
        return false;
    // Clicking the row already loaded draws nothing new, as the copies still match, but the change
    // is reported all the same.
    DrawSample();
    NotifyChange(true, false);
    return true;
}
