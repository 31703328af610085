/*
 * Builds and runs a setup pane for the grid: two steps, two origins, a link between the steps and
 * the switches for showing the grid and its magnetism. BuildContents makes the controls and ties
 * them to handlers by name. Update carries the view settings into the controls, and each handler
 * carries its control's value back and then calls RefreshPage. The ready flag separates the two
 * directions: it is off while code fills the fields, and the edit handlers do nothing then. The
 * link is kept in the pane itself and not in the view settings.
 */
#include "app/gridsetup.h"

#include <algorithm>
#include <utility>

#include "si/classfactory.h"
#include "si/control.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textline.h"
#include "si/textstyle.h"
#include "si/texttag.h"

ZU_IMPLEMENT_CLASS(CGridSetup, "app/gridsetup", ZU_CLASS_PLAIN)
SETUP_EXPORT_HANDLER(CGridSetup, OnEntryCommitted)
SETUP_EXPORT_HANDLER(CGridSetup, OnEditStepX)
SETUP_EXPORT_HANDLER(CGridSetup, OnEditStepY)
SETUP_EXPORT_HANDLER(CGridSetup, OnSwitchLink)
SETUP_EXPORT_HANDLER(CGridSetup, OnEditOriginX)
SETUP_EXPORT_HANDLER(CGridSetup, OnEditOriginY)
SETUP_EXPORT_HANDLER(CGridSetup, OnSwitchShow)
SETUP_EXPORT_HANDLER(CGridSetup, OnSwitchActive)

namespace {

// Where the view settings keep the grid's steps and origin. The origin is
// the grid's own: the rulers and the coordinates shown count from the user
// origin, which the grid's origin lies on top of. It is stored, shown and
// typed from the rulers' zero.
const int kStepX = CView::GRID_STEP_X;
const int kStepY = CView::GRID_STEP_Y;
const int kOriginX = CView::GRID_ORIGIN_X;
const int kOriginY = CView::GRID_ORIGIN_Y;

bool IsOn(const ZuSwitchRef& s)
{
    // A switch that is missing counts as off.
    return s.IsValid() && s->RetState().TestBit(ZU_VIEW_IS_ON);
}

void ShowState(const ZuSwitchRef& s, bool on)
{
    if (s.IsInvalid())
        return;
    s->ChangeState(ZU_VIEW_IS_ON, on, false);
    s->Display(true);
}

} // namespace

bool CGridSetup::Build()
{
    // Held off during the build, so setting up the fields cannot reach the view settings through
    // the edit handlers.
    const ZuFlagScope ready_off(ready, false);
    SetSize(260, 170);
    BuildContents(0, 0);
    return true;
}

void CGridSetup::BuildContents(int x, int y)
{
    ZuMemZone* zone = Zuvi_app_zone;
    const ZuObjectRef self(this);
    const ZuViewRef pane(this);
    auto tag = [&](double ty, const char* text) {
        ZuTextTagRef t = ZuNew<ZuTextTag>(zone, __LINE__, ZU_SRC_FILE);
        t->SetOrigin(x + 6, ty);
        // The label starts at x + 6 and is 82 wide, so it ends at x + 88, just where the entry of
        // the same row begins.
        t->SetSize(82, 20);
        t->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER));
        t->SetText(ZuStringRef(text));
        t->SetParent(pane);
    };
    auto entry = [&](CTextLineArrowRef& e, double ey, double min, unsigned grad,
                     const char* handler) {
        e = ZuNew<CTextLineArrow>(zone, __LINE__, ZU_SRC_FILE);
        e->SetParent(pane);
        e->Build(x + 88, ey, 56, 20, 0, true, 98);
        e->SetMin(min);
        e->SetMax(100.0);
        e->SetSliderGrad(grad);
        e->SetSliderSubdiv(2);
        // The handler is found by its name, so a name passed in here must also stand in the
        // SETUP_EXPORT_HANDLER list above. Text changes go to the field's own handler; a committed
        // value goes to OnEntryCommitted, which all four fields share.
        e->AttachObserver(self, ZuTextLine::notify_user_text_changed, ZuAtomRef(handler), 0);
        e->AttachObserver(self, CTextLineArrow::notify_committed, ZuAtomRef("OnEntryCommitted"), 0);
    };
    auto check = [&](ZuSwitchRef& s, double sy, double dx, const char* title, const char* handler) {
        s = ZuNew<ZuSwitch>(zone, __LINE__, ZU_SRC_FILE);
        s->SetOrigin(x + 6, sy);
        s->SetSize(dx, 16);
        s->SetTitle(ZuStringRef(title));
        s->SetParent(pane);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    };
    tag(y + 6, "Pas horizontal");
    entry(step_x, y + 6, 0.0, 10, "OnEditStepX");
    // The second row of a pair stands 24 below the first, not 20: each
    // slider keeps room for its ticks above and below its track, and rows
    // 22 apart would put the ticks of one against the other's.
    tag(y + 30, "Pas vertical");
    entry(step_y, y + 30, 0.0, 10, "OnEditStepY");
    check(link_switch, y + 52, 248, "Pas horizontaux et verticaux identiques", "OnSwitchLink");
    // Taken from the member, since Update does not touch this switch: the pane's own linked value
    // is its only source.
    link_switch->ChangeState(ZU_VIEW_IS_ON, linked, false);
    tag(y + 74, "Origine horiz.");
    // The range of -100 to 100 is only a start. ShowSteps widens it once the page size is known.
    entry(origin_x, y + 74, -100.0, 8, "OnEditOriginX");
    tag(y + 98, "Origine vert.");
    entry(origin_y, y + 98, -100.0, 8, "OnEditOriginY");
    check(show_switch, y + 120, 170, "Affiche la grille", "OnSwitchShow");
    check(active_switch, y + 136, 170, "Grille magn\xe9tique active", "OnSwitchActive");
    CSetupPane::BuildContents(x, y);
}

void CGridSetup::Show(const CTextLineArrowRef& entry, double value)
{
    if (entry.IsInvalid())
        return;
    // Setting a value may notify in the same way as typing. With ready off, OnEditStepX and its
    // like return at once, so a value shown by code is not written back.
    const ZuFlagScope ready_off(ready, false);
    entry->SetValue(value);
}

DPoint CGridSetup::PageCentre() const
{
    // The rulers' zero lies at the page's lower-left corner (plus the user
    // origin, which the grid's origin counts from as well).
    if (document.IsInvalid())
        return DPoint{0.0, 0.0};
    // A page of 210 by 297 gives (105, 148.5).
    return DPoint{document->GetPageWidth() / 2.0, document->GetPageHeight() / 2.0};
}

void CGridSetup::ShowSteps()
{
    Show(step_x, view_settings->values[kStepX]);
    Show(step_y, view_settings->values[kStepY]);
    const DPoint centre = PageCentre();
    // The fields count from the rulers' zero. Their range reaches from 100
    // before it to 100 beyond the page's centre: the origin a new document
    // starts with can be typed back unchanged.
    for (const auto& [entry, at] : {std::pair{origin_x, centre.x}, std::pair{origin_y, centre.y}})
        if (entry.IsValid()) {
            // For a page 210 wide the centre is 105, so the horizontal origin runs from -100 to
            // 205. The limits are set before the values are shown below, so that a value is never
            // measured against the old range.
            entry->SetMin(std::min(-100.0, at - 100.0));
            entry->SetMax(std::max(100.0, at + 100.0));
        }
    Show(origin_x, view_settings->values[kOriginX]);
    Show(origin_y, view_settings->values[kOriginY]);
}

void CGridSetup::Update(int, int)
{
    if (view_settings.IsInvalid())
        return;
    ShowSteps();
    ShowState(show_switch, view_settings->switches[CView::SHOW_GRID]);
    ShowState(active_switch, view_settings->switches[CView::GRID_MAGNETISM]);
}

void CGridSetup::RefreshPage()
{
    // The page view and the selection are tested apart, because the pane may have one without the
    // other.
    if (page_view.IsValid()) {
        page_view->Redraw(false);
        page_view->RefreshTool();
    }
    if (selection.IsValid())
        selection->UpdateSwapGridCommand();
}

bool CGridSetup::OnEditStepX()
{
    // Returns false without storing anything while code is filling the fields.
    if (!ready || view_settings.IsInvalid() || step_x.IsInvalid())
        return false;
    double* values = view_settings->values;
    values[kStepX] = step_x->GetValue();
    // While linked, typing 5 here makes both steps 5. Show turns ready off around the other field,
    // so OnEditStepY does not answer and the two handlers cannot call each other in turn.
    if (linked) {
        values[kStepY] = values[kStepX];
        Show(step_y, values[kStepY]);
    }
    RefreshPage();
    return true;
}

bool CGridSetup::OnEditStepY()
{
    if (!ready || view_settings.IsInvalid() || step_y.IsInvalid())
        return false;
    double* values = view_settings->values;
    values[kStepY] = step_y->GetValue();
    // The same link the other way round: the field being typed in leads, whichever it is.
    if (linked) {
        values[kStepX] = values[kStepY];
        Show(step_x, values[kStepX]);
    }
    RefreshPage();
    return true;
}

bool CGridSetup::OnSwitchLink()
{
    // Remembered before the view settings are looked at, so the choice holds even without a view.
    // Steps of 5 and 8 become 5 and 5 on linking; unlinking changes neither.
    linked = IsOn(link_switch);
    if (!linked || view_settings.IsInvalid())
        return true;
    // The horizontal step is the one kept.
    view_settings->values[kStepY] = view_settings->values[kStepX];
    Show(step_y, view_settings->values[kStepY]);
    RefreshPage();
    return true;
}

bool CGridSetup::OnEditOriginX()
{
    if (!ready || view_settings.IsInvalid() || origin_x.IsInvalid())
        return false;
    // Stored as typed: the field and the setting both count from the rulers' zero, so nothing is
    // converted.
    view_settings->values[kOriginX] = origin_x->GetValue();
    RefreshPage();
    return true;
}

bool CGridSetup::OnEditOriginY()
{
    if (!ready || view_settings.IsInvalid() || origin_y.IsInvalid())
        return false;
    view_settings->values[kOriginY] = origin_y->GetValue();
    RefreshPage();
    return true;
}

bool CGridSetup::OnSwitchShow()
{
    if (view_settings.IsInvalid())
        return false;
    // No test of ready here: the switch handlers are attached to clicks, while ShowState sets the
    // state directly.
    view_settings->switches[CView::SHOW_GRID] = IsOn(show_switch);
    RefreshPage();
    return true;
}

bool CGridSetup::OnSwitchActive()
{
    if (view_settings.IsInvalid())
        return false;
    view_settings->switches[CView::GRID_MAGNETISM] = IsOn(active_switch);
    RefreshPage();
    return true;
}

bool CGridSetup::OnEntryCommitted()
{
    if (view_settings.IsInvalid())
        return false;
    // The edit handlers have already stored the value, so this writes all the fields afresh from
    // the settings, and the text shown matches what is kept.
    ShowSteps();
    return true;
}

void CGridSetup::Delete()
{
    // The references are dropped before the base is deleted. Show and the edit handlers test for
    // an empty field, so a late call to them finds nothing to work on.
    step_x = CTextLineArrowRef();
    step_y = CTextLineArrowRef();
    origin_x = CTextLineArrowRef();
    origin_y = CTextLineArrowRef();
    link_switch = ZuSwitchRef();
    show_switch = ZuSwitchRef();
    active_switch = ZuSwitchRef();
    CSetupPane::Delete();
}
