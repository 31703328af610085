/*
 * The pane shows one of the document's two guide lists at a time, and the flag horizontal decides
 * which list its reads and edits of guides go to. A change to the guides goes to the document
 * first; the rows are then rebuilt from it and a row is selected again, so row numbers and guide
 * indexes agree. Handlers get their guide through Selected(), which answers -1 when no valid row
 * is chosen. The two view switches bypass the guides and write straight into the view settings.
 */
#include "app/guidesetup.h"

#include "app/commands.h"
#include "app/misc.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textline.h"
#include "si/textstyle.h"
#include "si/texttag.h"
#include "si/window.h"

ZU_IMPLEMENT_CLASS(CGuideSetup, "app/guidesetup", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(CGuideSetup, IChangeUnit)
ZuAtomRef CGuideSetup::notify_Modify;
ZU_EXPORT_NOTIFY(CGuideSetup, Modify, "notify_Modify", &CGuideSetup::notify_Modify)
SETUP_EXPORT_HANDLER(CGuideSetup, OnRadioH)
SETUP_EXPORT_HANDLER(CGuideSetup, OnRadioV)
SETUP_EXPORT_HANDLER(CGuideSetup, OnScrollList)
SETUP_EXPORT_HANDLER(CGuideSetup, OnEditPosition)
SETUP_EXPORT_HANDLER(CGuideSetup, OnEntryCommitted)
SETUP_EXPORT_HANDLER(CGuideSetup, OnButtonCreate)
SETUP_EXPORT_HANDLER(CGuideSetup, OnButtonDelete)
SETUP_EXPORT_HANDLER(CGuideSetup, OnSwitchShow)
SETUP_EXPORT_HANDLER(CGuideSetup, OnSwitchActive)

namespace {

bool IsOn(const ZuSwitchRef& s)
{
    // A switch that was not built counts as off.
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

CGuideSetup::CGuideSetup()
{
    // The two places must exist before BuildContents, which stores the switches by index.
    radio = ZuNew<ZuArray>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    radio->SetSize(2);
}

ZuSwitchRef CGuideSetup::RetRadio(int i) const
{
    // An index other than 0 or 1, or an array already dropped by Delete, gives an empty handle,
    // which ShowState passes over.
    return (i == 0 || i == 1) && radio.IsValid() ? ZuSwitchRef(radio[unsigned(i)]) : ZuSwitchRef();
}

bool CGuideSetup::Build()
{
    // The two list switches form a radio group of their own.
    SetUserName(ZuAtomRef("guidesetup"));
    SetSize(260, 170);
    BuildContents(0, 0);
    return true;
}

void CGuideSetup::BuildContents(int x, int y)
{
    ZuMemZone* zone = Zuvi_app_zone;
    const ZuObjectRef self(this);
    const ZuViewRef pane(this);
    auto toggle = [&](double sx, double sy, double dx, const char* title, const char* tip,
                      const char* handler) {
        ZuSwitchRef s = ZuNew<ZuSwitch>(zone, __LINE__, ZU_SRC_FILE);
        s->SetOrigin(sx, sy);
        s->SetSize(dx, 16);
        s->SetTitle(ZuStringRef(title));
        s->SetToolTip(ZuStringRef(tip));
        s->SetParent(pane);
        // The handler's text must match a name exported at the top of the file.
        s->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
        return s;
    };
    const char* const titles[2] = {"Horiz.", "Vertical"};
    const char* const tips[2] = {"Montre la liste des guides horizontaux",
                                 "Montre la liste des guides verticaux"};
    const char* const handlers[2] = {"OnRadioH", "OnRadioV"};
    for (int i = 0; i < 2; ++i) {
        ZuSwitchRef s =
            toggle(x + (i == 0 ? 6 : 66), y + 6, i == 0 ? 60 : 70, titles[i], tips[i], handlers[i]);
        s->SetRadioButtonMode(true);
        // True for exactly one of the two: with horizontal false, i = 0 gives false and i = 1
        // gives true.
        s->ChangeState(ZU_VIEW_IS_ON, (i == 0) == horizontal, false);
        radio[unsigned(i)] = s;
    }

    guide_list = ZuNew<CScrollList>(zone, __LINE__, ZU_SRC_FILE);
    guide_list->CreateScroller(x + 6, y + 22, 140, 136);
    guide_list->SetParent(pane);
    guide_list->AttachObserver(self, CScrollList::notify_Modify, ZuAtomRef("OnScrollList"), 0);

    ZuTextTagRef tag = ZuNew<ZuTextTag>(zone, __LINE__, ZU_SRC_FILE);
    tag->SetOrigin(x + 152, y + 6);
    tag->SetSize(100, 16);
    tag->SetTextStyle(ZuTextStyle(ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP));
    tag->SetText(ZuStringRef("Position :"));
    tag->SetParent(pane);

    position = ZuNew<CTextLineArrow>(zone, __LINE__, ZU_SRC_FILE);
    position->SetParent(pane);
    position->Build(x + 152, y + 22, 65, 20, 0, false, 98);
    position->SetMin(-1000.0);
    position->SetMax(1000.0);
    position->AttachObserver(self, ZuTextLine::notify_user_text_changed,
                             ZuAtomRef("OnEditPosition"), 0);
    position->AttachObserver(self, CTextLineArrow::notify_committed, ZuAtomRef("OnEntryCommitted"),
                             0);

    auto button = [&](CButtonRef& b, double by, const char* text, const char* tip,
                      const char* handler) {
        NewIconButton(b, pane, x + 152, by, 96, 24, -1, -1);
        // Without a button the text, the tip and the observer are left out, and the rest of the
        // pane is still built.
        if (b.IsInvalid())
            return;
        b->SetText(ZuStringRef(text), ZuTextStyle::none, true);
        b->SetToolTip(ZuStringRef(tip));
        b->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    };
    // The literal is split because a hex escape takes in every hex digit that follows: the "e"
    // after \xe9 would otherwise become part of the number.
    button(create_button, y + 44, "Copier",
           "Cr\xe9"
           "e un nouveau guide \xe0 la fin de la liste",
           "OnButtonCreate");
    button(delete_button, y + 70, "Supprimer", "Supprime le guide s\xe9lectionn\xe9 dans la liste",
           "OnButtonDelete");

    show_switch =
        toggle(x + 152, y + 100, 96, "Visibles", "Tous les guides sont visibles", "OnSwitchShow");
    active_switch = toggle(x + 152, y + 116, 96, "Magn\xe9tiques",
                           "Tous les guides sont magn\xe9tiques", "OnSwitchActive");
    CSetupPane::BuildContents(x, y);
}

// Without a document the count is 0, which also keeps the loop in RebuildList from reaching for
// one.
int CGuideSetup::Count() const
{
    return document.IsValid() ? document->GetGuideCount(horizontal) : 0;
}

int CGuideSetup::Selected() const
{
    if (guide_list.IsInvalid())
        return -1;
    const int row = guide_list->RetSelected();
    // The list may still hold a row from before the guides changed. Row 4 with three guides left
    // gives -1, so callers can pass any other result to GetGuide.
    return row >= 0 && row < Count() ? row : -1;
}

void CGuideSetup::Update(int topic, int item)
{
    if (document.IsInvalid())
        return;
    const bool named = topic == 4;
    int guide = -1;
    if (named) {
        // The item carries both the list and the guide: 53 is horizontal guide 3, while 3 is
        // vertical guide 3. The flag is set before the rebuild, which reads it.
        horizontal = item >= OTHER_LIST;
        guide = horizontal ? item - OTHER_LIST : item;
    }
    for (int i = 0; i < 2; ++i)
        ShowState(RetRadio(i), (i == 0) == horizontal);
    // The list comes before the entry, since FillEntry reads the row that RebuildList has just
    // selected.
    RebuildList();
    FillEntry();
    EnableButtons();
    if (view_settings.IsValid()) {
        ShowState(show_switch, view_settings->switches[CView::SHOW_GUIDES]);
        ShowState(active_switch, view_settings->switches[CView::GUIDE_MAGNETISM]);
    }
    if (named) {
        // A negative number names no guide; one past the end the last, as
        // the list takes it.
        SelectRow(guide < 0 ? -1 : guide);
        // The entry shows the guide now selected.
        FillEntry();
    }
}

// Only the row texts depend on the unit here; the stored positions stay and the selected row is
// kept.
void CGuideSetup::ChangeUnit(int)
{
    RebuildList();
}

void CGuideSetup::RebuildList()
{
    if (guide_list.IsInvalid())
        return;
    // Read before the list receives its new rows, so that the same row number can be selected
    // again afterwards.
    int index = guide_list->RetSelected();
    const int count = Count();
    ZuListRef texts = ZuNew<ZuList>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    for (int i = 0; i < count; ++i) {
        char text[400];
        FormatInUnit(text, sizeof text, document->GetGuide(horizontal, i), 0);
        texts->PushTail(ZuStringRef(text));
    }
    // The order of the two tests matters. No selection becomes row 0, and the second test then
    // lowers it to the last row: 4 with three guides gives 2, and an empty list ends at -1.
    if (index == -1)
        index = 0;
    if (index >= count)
        index = count - 1;
    rows = texts;
    guide_list->UpdateScroller(texts);
    SelectRow(index);
}

void CGuideSetup::SelectRow(int index)
{
    if (guide_list.IsInvalid())
        return;
    guide_list->Select(index);
    guide_list->Display(true);
}

void CGuideSetup::FillEntry()
{
    const int selected = Selected();
    // With no guide selected the entry keeps its number, which OnButtonCreate can still use.
    if (selected < 0 || position.IsInvalid())
        return;
    position->SetValue(document->GetGuide(horizontal, selected));
    position->SetFullHilite();
}

void CGuideSetup::EnableButtons()
{
    const int count = Count();
    SetViewEnabled(create_button, count < CDocument::MAX_GUIDES);
    SetViewEnabled(delete_button, count >= 1);
}

// Makes the selected row the document's current guide and redraws. With no valid row both are left
// out, so callers that need a redraw in any case ask for it themselves.
void CGuideSetup::SelectCurrentGuide()
{
    const int selected = Selected();
    if (selected < 0 || document.IsInvalid())
        return;
    document->SetCurrentGuide(horizontal, selected);
    RedrawPage();
}

void CGuideSetup::RedrawPage()
{
    RedrawPageView(false);
}

void CGuideSetup::ShowList(bool on_horizontal)
{
    // Set first, because everything below reads it. The row number carries over to the other list:
    // row 3 becomes row 1 if that list has two guides.
    horizontal = on_horizontal;
    if (document.IsInvalid())
        return;
    RebuildList();
    FillEntry();
    EnableButtons();
    SelectCurrentGuide();
}

bool CGuideSetup::OnRadioH()
{
    ShowList(true);
    return true;
}

bool CGuideSetup::OnRadioV()
{
    ShowList(false);
    return true;
}

bool CGuideSetup::OnScrollList()
{
    if (document.IsInvalid())
        return false;
    FillEntry();
    SelectCurrentGuide();
    return true;
}

bool CGuideSetup::OnEditPosition()
{
    if (document.IsInvalid() || position.IsInvalid())
        return false;
    int index = Selected();
    if (index >= 0) {
        const double before = document->GetGuide(horizontal, index);
        index = document->SetGuide(horizontal, index, position->GetValue());
        // The stored values are compared, not the typed one, so an edit that leaves the guide
        // where it was does not mark the document as changed.
        if (document->GetGuide(horizontal, index) != before)
            MarkDocumentChanged();
    }
    RebuildList();
    // Moving a guide can change its place in the ascending order, and RebuildList keeps the old
    // row number. With guides at 10, 20 and 30, moving the first to 25 makes it row 1, so the
    // index from SetGuide is selected.
    SelectRow(index);
    EnableButtons();
    SelectCurrentGuide();
    RedrawPage();
    return true;
}

bool CGuideSetup::OnEntryCommitted()
{
    // The document keeps a guide within its bounds; with no guide chosen
    // the entry holds the position of the next one itself.
    const int selected = Selected();
    if (selected < 0 || position.IsInvalid())
        return false;
    position->SetValue(document->GetGuide(horizontal, selected));
    return true;
}

bool CGuideSetup::OnButtonCreate()
{
    if (document.IsInvalid() || position.IsInvalid())
        return false;
    const int index = document->AddGuide(horizontal, position->GetValue());
    // A negative index means that no guide was added, and the document is not marked as changed.
    if (index >= 0)
        MarkDocumentChanged();
    RebuildList();
    SelectRow(index);
    EnableButtons();
    SelectCurrentGuide();
    RedrawPage();
    // The keys go to the entry, ready for the next guide's position.
    position->SetFullHilite();
    const ZuWindowRef window = RetWindow();
    if (window.IsValid())
        window->SetMainResponder(ZuResponderRef(ZuObjectRef(position)), false);
    return true;
}

bool CGuideSetup::OnButtonDelete()
{
    if (document.IsInvalid())
        return false;
    // Without a selected guide there is nothing to delete: the document
    // is left as it is.
    const int selected = Selected();
    if (selected < 0)
        return false;
    document->RemoveGuide(horizontal, selected);
    MarkDocumentChanged();
    const int count = Count();
    // The count is taken after the removal. Deleting row 1 of four selects row 1, the next guide;
    // deleting row 3 selects row 2; deleting the only guide gives -1.
    const int index = selected < count - 1 ? selected : count - 1;
    // The current guide is the one deleted: none while the list is empty.
    if (count == 0)
        document->SetCurrentGuide(horizontal, -1);
    RebuildList();
    SelectRow(index);
    FillEntry();
    EnableButtons();
    SelectCurrentGuide();
    RedrawPage();
    return true;
}

bool CGuideSetup::OnSwitchShow()
{
    if (view_settings.IsInvalid())
        return false;
    // The choice is stored in the view settings, and the document is not marked as changed.
    view_settings->switches[CView::SHOW_GUIDES] = IsOn(show_switch);
    RedrawPage();
    return true;
}

bool CGuideSetup::OnSwitchActive()
{
    if (view_settings.IsInvalid())
        return false;
    // Unlike in OnSwitchShow, the page is not redrawn here.
    view_settings->switches[CView::GUIDE_MAGNETISM] = IsOn(active_switch);
    return true;
}

void CGuideSetup::Delete()
{
    // The array is emptied before its handle is dropped, so the switches are let go even if
    // something else still holds the array.
    if (radio.IsValid())
        radio->RemoveAll();
    radio = ZuSwitchArray();
    guide_list = CScrollListRef();
    position = CTextLineArrowRef();
    create_button = CButtonRef();
    delete_button = CButtonRef();
    show_switch = ZuSwitchRef();
    active_switch = ZuSwitchRef();
    rows = ZuListRef();
    CSetupPane::Delete();
}
