/*
 * Runs the window in which named sets of attribute definitions are kept, one list for each kind,
 * with a preview. current_kind chooses a row of SampleKindTable and through it current_list, and
 * the selected row of the scroller is the index into that list. Definitions go from the attributes
 * dialog into a sample on Create and Refresh, and back to it on Use. The handlers called by name
 * mostly pass on to a method that changes the list first, then the controls and preview, and then
 * marks the document modified. The refresh methods tolerate controls that are not there, so a page
 * view may be set before Build.
 */
#include "app/sampledlg.h"

#include <cstdio>

#include "app/app.h"
#include "app/commands.h"
#include "app/graarc.h"
#include "app/gralinetext.h"
#include "app/grapolyc.h"
#include "app/grapolyr.h"
#include "app/graarrow.h"
#include "app/grarect.h"
#include "app/idefdlg.h"
#include "app/idefdlguse.h"
#include "app/misc.h"
#include "app/separator.h"
#include "si/classfactory.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textstyle.h"

ZU_IMPLEMENT_CLASS(CSampleDlg, "app/sampledlg", ZU_CLASS_NOT_STORED)

const Zuvi_Interface IDefDlgUse::interface("IDefDlgUse");

ZuAtomRef CSampleDlg::notify_Modify;
ZU_EXPORT_NOTIFY(CSampleDlg, modify, "notify_Modify", &CSampleDlg::notify_Modify)

// Called by name, every handler answers true whatever its step did.
#define SAMPLE_ACTOR(METHOD)                                                               \
    static Zuvi_TargetExport zuvi_actor_CSampleDlg_##METHOD(                               \
        [](ZuObject* o) -> bool {                                                          \
            static_cast<CSampleDlg*>(o)->METHOD();                                         \
            return true;                                                                   \
        },                                                                                 \
        #METHOD, CSampleDlgRef::RetRuntime());                                             \
    static Zuvi_NotifyExport zuvi_notify_CSampleDlg_##METHOD(&CSampleDlgRef::RetRuntime(), \
                                                             #METHOD, nullptr, nullptr);
SAMPLE_ACTOR(OnScrollList)
SAMPLE_ACTOR(OnEditNameChanged)
SAMPLE_ACTOR(OnEditFilenameChanged)
SAMPLE_ACTOR(OnButtonExpand)
SAMPLE_ACTOR(OnButtonPrev)
SAMPLE_ACTOR(OnButtonNext)
SAMPLE_ACTOR(OnButtonUse)
SAMPLE_ACTOR(OnButtonDelete)
SAMPLE_ACTOR(OnButtonCreate)
SAMPLE_ACTOR(OnButtonUpdate)
SAMPLE_ACTOR(OnButtonOpen)
SAMPLE_ACTOR(OnButtonSave)
SAMPLE_ACTOR(OnClose)
#undef SAMPLE_ACTOR
static Zuvi_TargetExport zuvi_observer_CSampleDlg_OnButtonDef(
    [](ZuObject* o, const ZuObjectRef& s, unsigned id) -> bool {
        // Exported apart from the others because it needs the sender: the button's tag tells which
        // kind was chosen.
        static_cast<CSampleDlg*>(o)->OnButtonDef(s, id);
        return true;
    },
    "OnButtonDef", CSampleDlgRef::RetRuntime());
static Zuvi_NotifyExport zuvi_notify_CSampleDlg_OnButtonDef(&CSampleDlgRef::RetRuntime(),
                                                            "OnButtonDef", nullptr, nullptr);

// The row number is the kind used throughout the dialog and the place of its button. The first
// value is both the button's icon and the kind stored with a new sample, which DrawPreview
// switches on; the last is the document's list number. Row and list number differ, as in "Forme"
// at row 2 with list 4, so one must not be used for the other.
const SampleKind SampleKindTable[6] = {
    {32, "Trait %d", 1}, {33, "Int\xe9rieur %d", 2}, {35, "Forme %d", 4},
    {34, "Ombre %d", 3}, {36, "Mise en page %d", 5}, {37, "Tout %d", 0},
};

// Gives each attribute code the row of SampleKindTable it belongs to: 30 belongs to row 2,
// "Forme". The loops over it stop at kind -1, so that row must remain last.
const SampleAttribute SampleAttributeTable[] = {
    {11, 0},  {12, 0},  {15, 0},  {10, 0},  {21, 1},  {22, 1},  {25, 1},  {20, 1},
    {30, 2},  {31, 2},  {40, 2},  {41, 2},  {50, 2},  {51, 2},  {100, 3}, {102, 3},
    {105, 3}, {101, 3}, {120, 4}, {125, 4}, {126, 4}, {127, 4}, {-1, -1},
};

namespace {

// Kind button i carries the tag 100 + i, and OnButtonDef subtracts the offset again.
const int kKindTagOffset = 100;

// Gives the receiver a string object of its own instead of the one belonging to a field or the
// document. A missing source yields an empty string, never an invalid reference.
ZuStringRef CopyOfText(const ZuStringRef& s)
{
    ZuStringRef copy = ZuNew<ZuString>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    if (s.IsValid())
        copy->SetString(s, 0);
    return copy;
}

CButtonRef TextButton(const ZuWindowRef& window, double x, double y, double dx, double dy,
                      const char* text, const char* tip, const ZuObjectRef& target,
                      const char* handler)
{
    CButtonRef b;
    NewIconButton(b, window, x, y, dx, dy, -1, -1);
    // A button that could not be made is handed back as it is, without text or observer; the
    // callers keep the invalid reference and test it before use.
    if (b.IsInvalid())
        return b;
    b->SetText(ZuStringRef(text), ZuTextStyle::none, true);
    if (tip != nullptr)
        b->SetToolTip(ZuStringRef(tip));
    b->AttachObserver(target, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    return b;
}

ZuIconRef Icon(const ZuWindowRef& window, double x, double y, const char* image, const char* tip,
               const ZuObjectRef& target, const char* handler)
{
    ZuIconRef icon = ZuNew<ZuIcon>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    icon->SetOrigin(x, y);
    icon->SetSize(15, 9);
    icon->Initialise(ZuAtomRef(image), true);
    icon->SetToolTip(ZuStringRef(tip));
    icon->SetParent(window);
    icon->AttachObserver(target, ZuControl::notify_clicked, ZuAtomRef(handler), 0);
    return icon;
}

ZuTextLineRef Field(const ZuWindowRef& window, double x, double y, double dx, const char* tip,
                    const ZuObjectRef& target, const char* handler)
{
    ZuTextLineRef line = ZuNew<ZuTextLine>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    line->SetOrigin(x, y);
    line->SetSize(dx, 20);
    line->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
    line->SetToolTip(ZuStringRef(tip));
    line->SetParent(window);
    line->AttachObserver(target, ZuTextLine::notify_user_text_changed, ZuAtomRef(handler), 0);
    return line;
}

void AddSeparator(const ZuWindowRef& window, double y)
{
    CSeparatorRef s = ZuNew<CSeparator>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    s->SetOrigin(0, y);
    s->SetSize(266, 4);
    s->SetParent(window);
}

// Lets UpdateControls run before Build has made the controls.
void SetEnabled(const ZuViewRef& view, bool on)
{
    if (view.IsValid())
        SetViewEnabled(view, on);
}

} // namespace

CSampleDlg::CSampleDlg()
{
    // Until SetUsedKinds is called, every kind that has a button is offered.
    for (int i = 0; i < KIND_SLOTS; ++i)
        enabled[i] = i < KINDS ? 1 : 0;
    for (unsigned char& u : used)
        u = 0;
    kind_buttons = ZuNew<ZuArray>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    // All slots exist from the start, so a button that could not be made leaves an empty slot and
    // RetKindButton can index without asking for the array's length.
    kind_buttons->SetSize(KIND_SLOTS);
}

CButtonRef CSampleDlg::RetKindButton(int i) const
{
    if (i < 0 || i >= KIND_SLOTS || kind_buttons.IsInvalid())
        return CButtonRef();
    return kind_buttons[unsigned(i)];
}

int CSampleDlg::SampleKindOf(int kind)
{
    // Code 125 gives 4, while a code without a row gives -1, which SetUsedKinds tests before using
    // the result as an index.
    for (int i = 0; SampleAttributeTable[i].kind != -1; ++i)
        if (SampleAttributeTable[i].kind == kind)
            return SampleAttributeTable[i].sample_kind;
    return -1;
}

bool CSampleDlg::Build(int x, int y)
{
    // The window is built once; a second call changes nothing and answers false.
    if (window.IsValid())
        return false;
    ZuMemZone* zone = Zuvi_app_zone;
    window = ZuNew<ZuWindow>(zone, __LINE__, ZU_SRC_FILE);
    ZuWinStyle style;
    style.SetBit(0);
    style.SetBit(ZU_WINSTYLE_CLOSE_BUTTON);
    style.SetBit(ZU_WINSTYLE_TOOL);
    window->SetStyle(style);
    window->SetTitle(ZuStringRef("Echantillons"));
    window->SetWindowBox(ZuRect(x, y, x + WIDTH - 1, y + REDUCED_HEIGHT - 1));
    const ZuObjectRef self(this);

    double bx = 4;
    for (int i = 0; i < KINDS; ++i) {
        CButtonRef b;
        NewIconButton(b, window, bx, 4, 23, 23, kKindTagOffset + i, SampleKindTable[i].icon);
        // The first five buttons stand 23 apart, at 4, 27, 50, 73 and 96. After the one with icon
        // 36 the position jumps to 239, which sets "Tout" apart at the right. The step is taken
        // before the validity test, so a button that could not be made leaves a gap instead of
        // moving the others.
        bx = SampleKindTable[i].icon == 36 ? 239 : bx + 23;
        if (b.IsInvalid())
            continue;
        b->AttachObserver(self, ZuControl::notify_clicked, ZuAtomRef("OnButtonDef"), 0);
        kind_buttons[unsigned(i)] = b;
    }
    AddSeparator(window, 28);

    list = ZuNew<CScrollList>(zone, __LINE__, ZU_SRC_FILE);
    list->CreateScroller(4, 35, 150, 104);
    list->SetParent(window);
    list->AttachObserver(self, CScrollList::notify_Modify, ZuAtomRef("OnScrollList"), 0);

    preview = ZuNew<CSampleView>(zone, __LINE__, ZU_SRC_FILE);
    preview->SetParent(window);
    preview->Build(158, 35, 104, 104, true);

    buttons[USE] = TextButton(window, 4, 147, 150, 24, "Utiliser",
                              "Utilise l'\xe9"
                              "chantillon s\xe9lectionn\xe9",
                              self, "OnButtonUse");
    expand_icon =
        Icon(window, 158, 162, "lumbra_ArrowDown", "Etendre le dialogue", self, "OnButtonExpand");
    AddSeparator(window, 175);

    name_field = Field(window, 4, 179, 133,
                       "Nom de l'\xe9"
                       "chantillon s\xe9lectionn\xe9",
                       self, "OnEditNameChanged");
    up_icon = Icon(window, 139, 180, "lumbra_ArrowUp",
                   "Monte l'\xe9"
                   "chantillon d'une ligne",
                   self, "OnButtonPrev");
    down_icon = Icon(window, 139, 189, "lumbra_ArrowDown",
                     "Descend l'\xe9"
                     "chantillon d'une ligne",
                     self, "OnButtonNext");
    buttons[UPDATE] = TextButton(window, 4, 203, 150, 24, "Actualiser",
                                 "Actualise l'\xe9"
                                 "chantillon selon les attributs",
                                 self, "OnButtonUpdate");
    buttons[CREATE] = TextButton(window, 4, 227, 75, 24,
                                 "Cr\xe9"
                                 "er",
                                 "Cr\xe9"
                                 "e un nouvel \xe9"
                                 "chantillon \xe0 la fin de la liste",
                                 self, "OnButtonCreate");
    buttons[DELETE] = TextButton(window, 79, 227, 75, 24, "Supprimer",
                                 "Supprime l'\xe9"
                                 "chantillon s\xe9lectionn\xe9",
                                 self, "OnButtonDelete");
    file_field = Field(window, 158, 179, 104,
                       "Nom du fichier des \xe9"
                       "chantillons",
                       self, "OnEditFilenameChanged");
    buttons[OPEN] =
        TextButton(window, 158, 203, 104, 24, "Ouvrir",
                   "Ouvre le fichier dont le nom est donn\xe9 ci-dessus", self, "OnButtonOpen");
    buttons[SAVE] = TextButton(window, 158, 227, 104, 24, "Enregistrer",
                               "Enregistre dans le fichier dont le nom est donn\xe9 ci-dessus",
                               self, "OnButtonSave");
    // No member keeps this button, since its state never changes; UpdateControls has nothing to do
    // with it.
    TextButton(window, 202, 147, 60, 24, "Fermer", nullptr, self, "OnClose");
    return true;
}

void CSampleDlg::Hide(bool hide)
{
    if (window.IsInvalid())
        return;
    if (hide) {
        window->Hide();
        return;
    }
    // The fields, list and preview are brought up to date before the window opens, since the
    // document may have changed while it was hidden.
    RefreshAll();
    window->Open();
    window->Display(false);
    window->ShowNormal();
    window->ActivateAsFrontWindow(true);
}

void CSampleDlg::SetPageView(const CPageViewRef& view)
{
    page_view = view;
    // View and document are changed together, because SetDocumentModified wants both, and
    // SelectKind then takes its list from the new document.
    document = view.IsValid() ? view->RetDocument() : CDocumentRef();
    SelectKind();
    // The field names the samples file of the document now shown, the one
    // "Ouvrir" opens.
    ShowFileName();
}

bool CSampleDlg::SelectKind()
{
    if (document.IsInvalid())
        return false;
    // The list is asked for by the number in the table's last column, not by current_kind itself.
    current_list = document->GetSampleList(SampleKindTable[current_kind].list);
    UpdateKindButtons();
    Update(true);
    return true;
}

void CSampleDlg::Update(bool reload)
{
    if (reload) {
        // Read before FillList, which puts back the row the scroller had; after a change of kind
        // that row belongs to the previous list, and the new list's own current sample must
        // replace it.
        const int current = current_list.IsValid() ? current_list->GetCurrent() : -1;
        FillList();
        if (list.IsValid()) {
            list->Select(current);
            list->Display(true);
        }
    } else {
        FillList();
    }
    ShowSelectedName();
    UpdateControls();
    DrawPreview();
}

void CSampleDlg::RefreshAll()
{
    UpdateKindButtons();
    FillList();
    ShowSelectedName();
    ShowFileName();
    UpdateControls();
    DrawPreview();
}

void CSampleDlg::UpdateKindButtons()
{
    for (int i = 0; i < KINDS; ++i) {
        const CButtonRef b = RetKindButton(i);
        if (b.IsValid())
            SetViewOn(b, i == current_kind ? 1 : 0);
    }
}

int CSampleDlg::Selected() const
{
    return list.IsValid() ? list->RetSelected() : -1;
}

int CSampleDlg::Count() const
{
    return current_list.IsValid() ? current_list->Count() : 0;
}

void CSampleDlg::FillList()
{
    if (list.IsInvalid())
        return;
    // Filling the scroller anew would lose the user's row, so it is noted and selected again.
    // Callers that want another row, such as Create, select it after this call.
    const int selected = list->RetSelected();
    ZuListRef names = ZuNew<ZuList>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    // Count answers 0 without a list, so the body can use current_list untested.
    for (int i = 0; i < Count(); ++i) {
        ZuStringRef name;
        current_list->GetName(i, name);
        // A sample without a name still gets an empty line; left out, it would shift the rows
        // below and the selected row would no longer be the sample's index.
        names->PushTail(name.IsValid() ? name : ZuStringRef(""));
    }
    list->UpdateScroller(names);
    list->Select(selected);
    list->Display(true);
}

void CSampleDlg::UpdateControls()
{
    // With 3 samples and the last selected, n = 3 and s = 2: up is enabled and down is not. With
    // an empty list, the name field is also cleared and turned transparent.
    const int n = Count();
    const int s = Selected();
    if (name_field.IsValid()) {
        name_field->ChangeState(ZU_VIEW_IS_ENABLED, n > 0, false);
        name_field->SetTransparentMode(n <= 0);
        if (n <= 0) {
            name_field->SetText(ZuStringRef(""));
            name_field->SetFullHilite();
        }
        name_field->Display(true);
    }
    SetEnabled(up_icon, s > 0);
    SetEnabled(down_icon, s < n - 1);
    SetEnabled(buttons[USE], s != -1);
    SetEnabled(buttons[DELETE], n > 0);
    SetEnabled(buttons[UPDATE], s != -1);
}

void CSampleDlg::ShowName(const ZuStringRef& name)
{
    if (name_field.IsInvalid())
        return;
    name_field->SetText(name.IsValid() ? name : ZuStringRef(""));
    name_field->SetFullHilite();
    name_field->Display(true);
}

void CSampleDlg::ShowSelectedName()
{
    ZuStringRef name;
    if (current_list.IsValid())
        current_list->GetName(Selected(), name);
    ShowName(name);
}

void CSampleDlg::ShowFileName()
{
    if (file_field.IsInvalid())
        return;
    ZuStringRef name;
    if (document.IsValid())
        document->GetSampleFileName(name);
    file_field->SetText(name.IsValid() ? name : ZuStringRef(""));
    file_field->SetFullHilite();
    file_field->Display(true);
}

void CSampleDlg::SetDocumentModified()
{
    if (page_view.IsValid() && document.IsValid())
        document->SetModified(true);
}

namespace {

// The class that shows a shape sample of the kinds that used marks.
template <class Used>
ZuRuntimeRef ShapeClassOf(Used used)
{
    // The order decides when several marks are set: 50 comes before 51, then 40 or 41, then 30. A
    // set with 30 and 51 therefore shows an arc, and one with none of them a polygon. The test is
    // passed in, so that the dialog's marks and a stored sample's definitions are judged by the
    // same order.
    if (used(50))
        return CGraPolyRegRef::RetRuntime();
    if (used(51))
        return CGraArcRef::RetRuntime();
    if (used(40) || used(41))
        return CGraArrowRef::RetRuntime();
    if (used(30))
        return CGraRectRef::RetRuntime();
    return CGraPolyRegRef::RetRuntime();
}

} // namespace

ZuRuntimeRef CSampleDlg::RetPreviewClass() const
{
    return ShapeClassOf([this](int kind) { return used[kind] != 0; });
}

IDefDlg* CSampleDlg::RetDefDlg() const
{
    // A dialog given to this object comes first, and the application's is the fallback. The answer
    // is null when there is neither or when it lacks the interface, so each caller must test it.
    ZuObjectRef dialog = def_dlg;
    if (dialog.IsInvalid()) {
        const AppRef app = App::Current();
        if (app.IsValid())
            dialog = app->RetDefDlg();
    }
    if (dialog.IsInvalid() || !dialog->SupportsInterface(&IDefDlg::interface))
        return nullptr;
    // The pointer is asked of the object by interface, because an interface's address need not be
    // that of the object itself.
    return static_cast<IDefDlg*>(dialog->CastToInterface(&IDefDlg::interface));
}

IDefDlgUse* CSampleDlg::RetDefDlgUse() const
{
    // The same search as in RetDefDlg, for the interface that also accepts definitions; a dialog
    // may offer one and not the other.
    ZuObjectRef dialog = def_dlg;
    if (dialog.IsInvalid()) {
        const AppRef app = App::Current();
        if (app.IsValid())
            dialog = app->RetDefDlg();
    }
    if (dialog.IsInvalid() || !dialog->SupportsInterface(&IDefDlgUse::interface))
        return nullptr;
    return static_cast<IDefDlgUse*>(dialog->CastToInterface(&IDefDlgUse::interface));
}

void CSampleDlg::SetUsedKinds(const int* kinds, const int*)
{
    unsigned char before[KINDS];
    // The buttons' state is kept so that the window is only touched if the new set differs.
    for (int i = 0; i < KINDS; ++i)
        before[i] = enabled[i];
    for (unsigned char& e : enabled)
        e = 0;
    for (unsigned char& u : used)
        u = 0;
    // The kind that holds all attributes stays available whatever is in use, so there is a kind to
    // fall back on below.
    enabled[KIND_ALL] = 1;
    // The codes end with 0, and a null pointer counts as an empty set. For 10, 30, 0 the rows
    // "Trait" and "Forme" are enabled beside KIND_ALL, and used is marked at 10 and 30.
    for (const int* k = kinds; k != nullptr && *k != 0; ++k) {
        const int sample_kind = SampleKindOf(*k);
        if (sample_kind >= 0)
            enabled[sample_kind] = 1;
        // Marked even when the code has no row in the attribute table; the range test keeps the
        // write inside the array.
        if (*k >= 0 && *k < USED_KINDS)
            used[*k] = 1;
    }
    bool same = true;
    for (int i = 0; i < KINDS; ++i)
        same = same && before[i] == enabled[i];
    // The used marks are already replaced by now, so RetPreviewClass follows the new set even when
    // no button changes.
    if (same)
        return;
    if (window.IsValid()) {
        for (int i = 0; i < KINDS; ++i) {
            const CButtonRef b = RetKindButton(i);
            // A kind not in use is hidden by taking its button out of the window. The slot still
            // holds the button, so it can come back later, and Delete looks after those left
            // without a parent.
            if (b.IsValid())
                b->SetParent(enabled[i] ? ZuViewRef(window) : ZuViewRef());
        }
        window->Display(true);
    }
    // If the chosen kind is no longer offered, the first enabled one takes its place, and
    // SelectKind changes list, name and preview along with it.
    if (!enabled[current_kind]) {
        for (int i = 0; i < KINDS; ++i)
            if (enabled[i]) {
                current_kind = i;
                break;
            }
        SelectKind();
    }
}

// ---------------------------------------------------------------- handlers

bool CSampleDlg::OnButtonDef(const ZuObjectRef& source, unsigned)
{
    // The sender arrives as a plain object; it must be a view before its tag can be read, and the
    // tag must fall within the kinds.
    if (source.IsInvalid() || !source->IsKindOf(ZuViewRef::RetRuntime()))
        return false;
    const int kind = ZuViewRef(source)->RetUserTag() - kKindTagOffset;
    if (kind < 0 || kind >= KINDS)
        return false;
    current_kind = kind;
    return SelectKind();
}

bool CSampleDlg::OnScrollList()
{
    const int s = Selected();
    // The row is also stored in the sample list, where Update and OpenFile find it again when that
    // list is next shown.
    if (current_list.IsValid())
        current_list->SetCurrent(s);
    ShowSelectedName();
    UpdateControls();
    DrawPreview();
    return true;
}

bool CSampleDlg::OnEditNameChanged()
{
    return Rename();
}

bool CSampleDlg::Rename()
{
    const int s = Selected();
    if (s == -1 || current_list.IsInvalid() || name_field.IsInvalid())
        return false;
    // The list receives a copy, so its name does not share a string object with the field the user
    // goes on typing in.
    if (!current_list->SetName(s, CopyOfText(name_field->RetText())))
        return false;
    // Only the scroller is refilled. The name field is left alone, since the user is typing in it
    // and setting its text would disturb that.
    FillList();
    SetDocumentModified();
    return true;
}

bool CSampleDlg::OnEditFilenameChanged()
{
    if (document.IsInvalid() || file_field.IsInvalid())
        return false;
    // Only the name is stored here; the file is first touched when OpenFile or SaveFile runs.
    document->SetSampleFileName(CopyOfText(file_field->RetText()));
    return true;
}

bool CSampleDlg::OnButtonExpand()
{
    return Expand();
}

bool CSampleDlg::Expand()
{
    if (!expandable || window.IsInvalid())
        return false;
    expanded = expanded ? 0 : 1;
    if (expand_icon.IsValid()) {
        // The arrow shows what the next click will do: up when the window is expanded, down when
        // it is reduced.
        expand_icon->Initialise(ZuAtomRef(expanded ? "lumbra_ArrowUp" : "lumbra_ArrowDown"), true);
        expand_icon->SetToolTip(ZuStringRef(expanded ? "R\xe9"
                                                       "duire le dialogue"
                                                     : "Etendre le dialogue"));
        expand_icon->Display(true);
    }
    // Only the height changes; the lower controls exist from Build on and need no making or
    // removing.
    window->SetSize(WIDTH, expanded ? EXPANDED_HEIGHT : REDUCED_HEIGHT);
    return true;
}

bool CSampleDlg::OnButtonPrev()
{
    return Move(-1);
}

bool CSampleDlg::OnButtonNext()
{
    return Move(1);
}

bool CSampleDlg::Move(int step)
{
    const int s = Selected();
    const int t = s + step;
    // Up from the first line, or with nothing selected, aims before the
    // first line: there is nothing to move.
    if (t < 0 || list.IsInvalid() || current_list.IsInvalid())
        return false;
    // From row 2 with step -1, samples 2 and 1 change places and the selection goes to 1, so it
    // stays on the sample that moved.
    const bool moved = current_list->Swap(s, t);
    list->Select(t);
    // The row is read back from the scroller instead of using t, so the list's current sample is
    // the row the scroller really took.
    current_list->SetCurrent(list->RetSelected());
    FillList();
    UpdateControls();
    // A swap that the list refused leaves the document's modified state alone.
    if (moved)
        SetDocumentModified();
    return moved;
}

bool CSampleDlg::OnButtonUse()
{
    return Use();
}

bool CSampleDlg::Use()
{
    IDefDlgUse* dialog = RetDefDlgUse();
    if (dialog == nullptr)
        return false;
    const CSampleNodeRef sample =
        current_list.IsValid() ? current_list->GetNode(Selected()) : CSampleNodeRef();
    if (sample.IsValid()) {
        sample->StartDefIteration();
        // NextDefCode moves the loop on, so skipping a code without a definition still goes to the
        // next one. Only kinds that were really handed over are marked as modified in the dialog.
        for (int kind = 0; sample->NextDefCode(kind);) {
            CDefRef def;
            if (!sample->FindDef(kind, def))
                continue;
            dialog->SetDefinition(kind, def);
            dialog->AddModifiedKind(kind);
        }
    }
    // Reached even without a sample: the dialog is then told of a change with no new definitions,
    // and the result is false.
    dialog->NotifyChange(false, false);
    // The attributes dialog's current card shows what it took.
    ZuObjectRef target(dialog->RetSelfAsObject());
    target->Action(ZuAtomRef("OnClickTab"), target, 0);
    return sample.IsValid();
}

void CSampleDlg::TakeDefinitions(int index)
{
    IDefDlg* dialog = RetDefDlg();
    if (dialog == nullptr || current_list.IsInvalid())
        return;
    for (int i = 0; SampleAttributeTable[i].kind != -1; ++i) {
        const SampleAttribute& row = SampleAttributeTable[i];
        // The kind for all attributes takes every row; any other takes its own: with current_kind
        // 1, those are 21, 22, 25 and 20.
        if (current_kind != KIND_ALL && row.sample_kind != current_kind)
            continue;
        const CDefRef def = dialog->RetDefinition(row.kind);
        // A definition the dialog does not have leaves the sample's entry as it was, which matters
        // on Refresh, where the sample may already hold one.
        if (def.IsValid())
            current_list->SetDef(index, row.kind, def);
    }
}

bool CSampleDlg::OnButtonCreate()
{
    return Create();
}

bool CSampleDlg::Create()
{
    if (current_list.IsInvalid())
        return false;
    // The old count is the new sample's index, and every call below relies on it: with 3 samples,
    // n is 3 and a new "Trait" sample is named "Trait 4".
    const int n = current_list->Count();
    if (!current_list->InsertNew(n))
        return false;
    current_list->SetKind(n, SampleKindTable[current_kind].icon);
    current_list->SetObject(n, RetPreviewClass());
    char name[64];
    // The number comes from the count alone, so after a deletion a name may occur twice. That does
    // no harm to the dialog, which finds samples by index and not by name.
    std::snprintf(name, sizeof name, SampleKindTable[current_kind].name_pattern, n + 1);
    current_list->SetName(n, ZuStringRef(name));
    ShowName(ZuStringRef(name));
    // The name field takes the keyboard, so the user can type over the proposed name at once.
    if (window.IsValid() && name_field.IsValid())
        window->SetMainResponder(name_field, false);
    // The definitions must be in the list before DrawPreview below reads them back from it.
    TakeDefinitions(n);
    FillList();
    if (list.IsValid()) {
        // FillList has put back the row selected before, so the new sample is selected explicitly,
        // and only then are the controls and preview updated from the selection.
        list->Select(n);
        list->Display(true);
    }
    UpdateControls();
    DrawPreview();
    SetDocumentModified();
    return true;
}

bool CSampleDlg::OnButtonUpdate()
{
    return Refresh(true);
}

bool CSampleDlg::Refresh(bool)
{
    const int s = Selected();
    if (s == -1 || current_list.IsInvalid())
        return false;
    // Class and definitions are replaced in place; the sample keeps its name, its position and its
    // stored kind.
    current_list->SetObject(s, RetPreviewClass());
    TakeDefinitions(s);
    FillList();
    DrawPreview();
    SetDocumentModified();
    return true;
}

bool CSampleDlg::OnButtonDelete()
{
    return DeleteSelected();
}

bool CSampleDlg::DeleteSelected()
{
    if (Count() == 0 || list.IsInvalid())
        return false;
    const int s = Selected();
    // If the list refuses the index, the method stops before any control is touched or the
    // document marked.
    if (!current_list->Remove(s))
        return false;
    const int n = current_list->Count();
    // After the last row goes, the selection steps back: of 3 samples with s = 2, n becomes 2 and
    // row 1 is selected. Removing the only one gives -1, nothing selected. Elsewhere the same row
    // number now names the sample that followed.
    if (s == n) {
        list->Select(n - 1);
        current_list->SetCurrent(n - 1);
    }
    FillList();
    ShowSelectedName();
    UpdateControls();
    DrawPreview();
    SetDocumentModified();
    return true;
}

bool CSampleDlg::OnButtonOpen()
{
    return OpenFile();
}

bool CSampleDlg::OpenFile()
{
    if (document.IsInvalid())
        return false;
    ZuStringRef name;
    document->GetSampleFileName(name);
    // Reading works with a separate string, which the failure message can still name whatever
    // happens to the document's own.
    name = CopyOfText(name);
    // A file that cannot be read whole leaves every list as it was, and
    // the user is told why.
    if (!document->ReadSamples(name)) {
        CPageView::ShowSampleOpenFailure(name);
        return false;
    }
    // The list is asked for again after the read instead of trusting the old reference, and the
    // row comes from what the new list holds as current.
    current_list = document->GetSampleList(SampleKindTable[current_kind].list);
    const int current = current_list.IsValid() ? current_list->GetCurrent() : -1;
    FillList();
    if (list.IsValid()) {
        list->Select(current);
        list->Display(true);
    }
    ShowSelectedName();
    ShowFileName();
    UpdateControls();
    DrawPreview();
    return true;
}

bool CSampleDlg::OnButtonSave()
{
    return SaveFile();
}

bool CSampleDlg::SaveFile()
{
    if (document.IsInvalid())
        return false;
    ZuStringRef name;
    document->GetSampleFileName(name);
    name = CopyOfText(name);
    const bool written = document->WriteSamples(name);
    // The message needs the page view; without one, only the result tells that the file was not
    // written.
    if (!written && page_view.IsValid())
        page_view->ShowSaveFailure(name);
    ShowFileName();
    return written;
}

bool CSampleDlg::OnClose()
{
    // Closes the window and nothing more: the lists, controls and selection remain for the next
    // Hide(false), until Delete drops them.
    if (window.IsValid())
        window->Close();
    return true;
}

// ---------------------------------------------------------------- preview

void CSampleDlg::DrawPreview()
{
    // Before Build there is no preview, and when Render answers false there is nothing to draw on;
    // in both cases the whole step is skipped.
    if (preview.IsInvalid() || !preview->Render())
        return;
    preview->SetZoom(1.0);
    CGraPortRef port = preview->RetPort();
    CColorDefRef none = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    none->SetTransparency(1.0);
    CColorDefRef white = ZuNew<CColorDef>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    white->SetRGB(1.0, 1.0, 1.0);
    CPenDefRef pen = ZuNew<CPenDef>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    pen->SetWidth(1.2);

    const int s = Selected();
    CSampleNodeRef sample;
    // Stays -1 without a list, so the switch makes no object and the preview is displayed empty
    // instead of keeping the previous sample.
    int kind = -1;
    ZuRuntimeRef object_class;
    if (current_list.IsValid()) {
        sample = current_list->GetNode(s);
        kind = current_list->GetKind(s);
        object_class = current_list->GetObject(s);
    }
    CGraObjectRef object;
    DPoint p{0, 0}, q{0, 0};
    // Each kind gets a carrier object that shows its attributes well. The points lie around 0,0
    // and are fractions of 52, half the preview's 104 pixels: 41.6 is 0.8 of it, 36.4 is 0.7, 26
    // is 0.5 and 20.8 is 0.4. If the preview's size changes, these must change with it.
    switch (kind) {
    case 32:
    case 37:
        object = ZuNew<CGraPolyCurve>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        p = {-41.6, 0};
        q = {41.6, 0};
        break;
    case 33:
        object = ZuNew<CGraRect>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        p = {-36.4, -36.4};
        q = {36.4, 36.4};
        break;
    case 34:
        object = ZuNew<CGraArc>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        q = {26, 26};
        break;
    case 35:
        // A shape sample that names no drawing class (one from a sample
        // file written without, as the program's own "Forme 1") shows the
        // class "Créer" would have given its definitions.
        object = NewGraObject(object_class);
        if (object.IsInvalid() && sample.IsValid()) {
            // The same choice as RetPreviewClass makes, but asked of the definitions stored in the
            // sample instead of the kinds now in use.
            object_class = ShapeClassOf([&sample](int code) {
                CDefRef def;
                return sample->FindDef(code, def);
            });
            object = NewGraObject(object_class);
        }
        // Compared after the fallback, so the points suit the class really drawn: centre and a
        // point at 0.8 for the polygon, centre and both radii for the arc, opposite corners for
        // the rest.
        if (object_class.IsValid() && object_class == CGraPolyRegRef::RetRuntime()) {
            q = {0, 41.6};
        } else if (object_class.IsValid() && object_class == CGraArcRef::RetRuntime()) {
            q = {41.6, 26};
        } else {
            p = {-36.4, -36.4};
            q = {36.4, 36.4};
        }
        break;
    case 36: {
        CGraLineTextRef text = ZuNew<CGraLineText>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        text->SetText(ZuStringRef("Abcdef"));
        object = text;
        p = {-41.6, -20.8};
        q = {41.6, -20.8};
        break;
    }
    default:
        break;
    }
    if (sample.IsValid() && object.IsValid()) {
        sample->StartDefIteration();
        for (int code = 0; sample->NextDefCode(code);) {
            CDefRef def;
            if (sample->FindDef(code, def))
                object->SetDefinition(code, ZuObjectRef(def));
        }
        // These must follow the loop, or the sample's own definitions would replace them. A line
        // sample is shown without interior (25) and an interior sample without line (15), while a
        // shadow sample gets a pen and a white interior so that there is a body to cast the
        // shadow.
        if (kind == 32)
            object->SetDefinition(25, ZuObjectRef(none));
        else if (kind == 33)
            object->SetDefinition(15, ZuObjectRef(none));
        else if (kind == 34) {
            object->SetDefinition(10, ZuObjectRef(pen));
            object->SetDefinition(25, ZuObjectRef(white));
        }
        // The curve is built from two points, each set and then dragged. Both drag positions
        // differ from their point by the same 41.6 across and 104 down the other axis, so the two
        // ends are treated alike and the line shows as a bend.
        if (kind == 32 || kind == 37) {
            object->SetPoints(&p, 1);
            object->DragPoint(DPoint{0, 104}, 0);
            object->SetPoints(&q, 1);
            object->DragPoint(DPoint{83.2, 104}, 0);
        } else {
            object->SetPoints(&p, 1);
            object->DragPoint(q, 0);
        }
        // The box is brought up to date once the points and definitions are final, and the shadow
        // is drawn before the object so that the object lies over it.
        object->UpdateBoundingBox(port);
        object->DrawShadow(port, 7);
        object->Draw(port, 7);
    }
    preview->Display();
}

void CSampleDlg::Delete()
{
    if (window.IsValid()) {
        // The window goes first, while the references to its controls are still held; they are
        // dropped afterwards.
        window->Close();
        window->Kill();
    }
    window = ZuWindowRef();
    page_view = CPageViewRef();
    document = CDocumentRef();
    current_list = CSampleListRef();
    if (kind_buttons.IsValid()) {
        // Buttons detached from the window go with it no longer.
        for (int i = 0; i < KINDS; ++i) {
            CButtonRef b = RetKindButton(i);
            // Only buttons that SetUsedKinds took out of the window have no parent; the others
            // were the window's to end, and deleting them here would do it twice.
            if (b.IsValid() && b->RetParent().IsInvalid())
                b->Delete();
        }
        kind_buttons->RemoveAll();
    }
    kind_buttons = CButtonArray();
    list = CScrollListRef();
    name_field = ZuTextLineRef();
    file_field = ZuTextLineRef();
    expand_icon = ZuIconRef();
    up_icon = ZuIconRef();
    down_icon = ZuIconRef();
    for (CButtonRef& b : buttons)
        b = CButtonRef();
    preview = CSampleViewRef();
    def_dlg = ZuObjectRef();
    // The base class comes last, once this object has let go of everything it held.
    ZuObject::Delete();
}
