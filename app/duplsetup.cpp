/*
 * Builds the pane that edits the offset given to duplicated objects and two view switches, and
 * keeps it in step with its sources. Update copies the document's offset and the view settings
 * into the controls; a user's change comes back through the handler attached by name in
 * BuildContents. The offset goes to the document and marks it changed, while the switches go to
 * the view settings only. The flag ready is lowered while the pane writes its own controls, so the
 * edit and switch handlers can tell a user's change from the pane's.
 */
#include "app/duplsetup.h"

#include "si/classfactory.h"
#include "si/control.h"
#include "si/flagscope.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textline.h"
#include "si/textstyle.h"
#include "si/texttag.h"

// BuildContents attaches these handlers by the same names as strings, so renaming one means
// changing both places.
ZU_IMPLEMENT_CLASS(CDuplSetup, "app/duplsetup", ZU_CLASS_PLAIN)
SETUP_EXPORT_HANDLER(CDuplSetup, OnEntryCommitted)
SETUP_EXPORT_HANDLER(CDuplSetup, OnEditStepX)
SETUP_EXPORT_HANDLER(CDuplSetup, OnEditStepY)
SETUP_EXPORT_HANDLER(CDuplSetup, OnSwitchReticule)
SETUP_EXPORT_HANDLER(CDuplSetup, OnSwitchAfter)

namespace {

// An empty handle counts as off.
bool IsOn(const ZuSwitchRef& s)
{
    return s.IsValid() && s->RetState().TestBit(ZU_VIEW_IS_ON);
}

} // namespace

bool CDuplSetup::Build()
{
    // Ready stays false until the controls are built, so a notification sent while they get their
    // bounds and titles is not taken for an edit.
    const ZuFlagScope ready_off(ready, false);
    SetSize(260, 170);
    BuildContents(0, 0);
    return true;
}

void CDuplSetup::BuildContents(int x, int y)
{
    ZuMemZone* zone = Zuvi_app_zone;
    const ZuObjectRef self(this);
    const ZuViewRef pane(this);
    auto tag = [&](double tx, double ty, double dx, const char* text) {
        ZuTextTagRef t = ZuNew<ZuTextTag>(zone, __LINE__, ZU_SRC_FILE);
        t->SetOrigin(tx, ty);
        t->SetSize(dx, 20);
        t->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_CENTER));
        t->SetText(ZuStringRef(text));
        t->SetParent(pane);
    };
    // Each entry has two observers: its own handler follows the typing, and the shared
    // OnEntryCommitted runs when the typing ends. The handle is filled by reference, so the member
    // is set before the entry is configured.
    auto entry = [&](CTextLineArrowRef& e, double ey, const char* handler) {
        e = ZuNew<CTextLineArrow>(zone, __LINE__, ZU_SRC_FILE);
        e->SetParent(pane);
        e->Build(x + 76, ey, 56, 20, 0, true, 98);
        // Both signs are allowed, so a duplicate can be displaced either way along each axis.
        e->SetMin(-100.0);
        e->SetMax(100.0);
        e->SetSliderGrad(8);
        e->SetSliderSubdiv(2);
        e->AttachObserver(self, ZuTextLine::notify_user_text_changed, ZuAtomRef(handler), 0);
        e->AttachObserver(self, CTextLineArrow::notify_committed, ZuAtomRef("OnEntryCommitted"), 0);
    };
    auto check = [&](ZuSwitchRef& s, double sy, const char* title, const char* handler) {
        s = ZuNew<ZuSwitch>(zone, __LINE__, ZU_SRC_FILE);
        s->SetOrigin(x + 6, sy);
        s->SetSize(200, 16);
        s->SetTitle(ZuStringRef(title));
        s->SetParent(pane);
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    };
    // All positions are relative to x and y. A row's label starts at 6 and is 70 wide, so it ends
    // at 76, where the entry begins.
    tag(x + 6, y + 6, 248, "D\xe9placement des objets dupliqu\xe9s :");
    tag(x + 6, y + 32, 70, "Horizontal");
    entry(offset_x, y + 32, "OnEditStepX");
    // The second row of a pair stands 24 below the first, not 20: each
    // slider keeps room for its ticks above and below its track, and rows
    // 22 apart would put the ticks of one against the other's.
    tag(x + 6, y + 56, 70, "Vertical");
    entry(offset_y, y + 56, "OnEditStepY");
    check(reticule_switch, y + 84, "Reticule visible", "OnSwitchReticule");
    // The literal is cut after \xe9 because a hexadecimal escape takes in every hexadecimal digit
    // that follows: joined to "ation", the a would become part of the escape.
    check(after_switch, y + 100,
          "S\xe9"
          "lection apr\xe8s cr\xe9"
          "ation",
          "OnSwitchAfter");
    CSetupPane::BuildContents(x, y);
}

// Both arguments are ignored and every control is refreshed. Without a document nothing is
// written, not even the switches.
void CDuplSetup::Update(int, int)
{
    if (document.IsInvalid())
        return;
    const ZuFlagScope ready_off(ready, false);
    if (offset_x.IsValid())
        offset_x->SetValue(document->GetDuplicationOffsetX());
    if (offset_y.IsValid())
        offset_y->SetValue(document->GetDuplicationOffsetY());
    if (view_settings.IsValid()) {
        if (reticule_switch.IsValid())
            reticule_switch->ChangeState(ZU_VIEW_IS_ON,
                                         view_settings->switches[CView::RETICULE_VISIBLE], false);
        if (after_switch.IsValid())
            after_switch->ChangeState(ZU_VIEW_IS_ON,
                                      view_settings->switches[CView::SELECT_NEW_OBJECTS], false);
    }
}

bool CDuplSetup::OnEditStepX()
{
    if (!ready || document.IsInvalid() || offset_x.IsInvalid())
        return false;
    // The other coordinate comes from the document, not from its entry: with an offset of (5, 5),
    // typing 8 here gives (8, 5).
    SetOffset(offset_x->GetValue(), document->GetDuplicationOffsetY());
    return true;
}

bool CDuplSetup::OnEditStepY()
{
    if (!ready || document.IsInvalid() || offset_y.IsInvalid())
        return false;
    SetOffset(document->GetDuplicationOffsetX(), offset_y->GetValue());
    return true;
}

void CDuplSetup::SetOffset(double x, double y)
{
    // Setting the same offset again must not mark the document changed. The comparison is exact,
    // so the smallest difference counts as a change.
    if (x == document->GetDuplicationOffsetX() && y == document->GetDuplicationOffsetY())
        return;
    document->SetDuplicationOffset(x, y);
    MarkDocumentChanged();
}

bool CDuplSetup::OnSwitchReticule()
{
    if (!ready || view_settings.IsInvalid())
        return false;
    // This goes to the view settings, not to the document, so the document is not marked changed.
    view_settings->switches[CView::RETICULE_VISIBLE] = IsOn(reticule_switch);
    return true;
}

bool CDuplSetup::OnSwitchAfter()
{
    if (!ready || view_settings.IsInvalid())
        return false;
    view_settings->switches[CView::SELECT_NEW_OBJECTS] = IsOn(after_switch);
    return true;
}

bool CDuplSetup::OnEntryCommitted()
{
    if (document.IsInvalid())
        return false;
    // Writing the entries back would otherwise reach OnEditStepX and OnEditStepY as if the user
    // had typed.
    const ZuFlagScope ready_off(ready, false);
    if (offset_x.IsValid())
        offset_x->SetValue(document->GetDuplicationOffsetX());
    if (offset_y.IsValid())
        offset_y->SetValue(document->GetDuplicationOffsetY());
    return true;
}

void CDuplSetup::Delete()
{
    offset_x = CTextLineArrowRef();
    offset_y = CTextLineArrowRef();
    reticule_switch = ZuSwitchRef();
    after_switch = ZuSwitchRef();
    CSetupPane::Delete();
}
