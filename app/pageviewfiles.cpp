// The page view's documents: new, open, save, save as and quit, with the
// conversation that keeps a changed document from being lost (a question
// before it is dropped, a question before a file is replaced, a busy box
// while the work runs).
//
// Nothing a failure meets is lost: a save goes through a temporary file
// renamed over the name, so the old file stays whole when it fails; an
// opening reads into a new document that replaces the shown one only when
// the whole file was read. Either failure is told in a message box that
// names the file and the cause.
#include "app/app.h"
#include "app/docfile.h"
#include "app/filenamedlg.h"
#include "app/gragroup.h"
#include "app/gralinetext.h"
#include "app/pageview.h"
#include "app/questiondlg.h"
#include "app/tree.h"
#include "app/treeit.h"
#include "sd/win32/sd_system.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/except.h"
#include "si/fileread.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "si/window.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

ZU_EXPORT_ACTOR(CPageView, FileNew)
ZU_EXPORT_ACTOR(CPageView, FileOpen)
ZU_EXPORT_ACTOR(CPageView, FileSave)
ZU_EXPORT_ACTOR(CPageView, FileSaveAs)
ZU_EXPORT_ACTOR(CPageView, FileQuit)
ZU_EXPORT_OBSERVER(CPageView, AsyncQuestionFileSaveYes)
ZU_EXPORT_OBSERVER(CPageView, AsyncQuestionFileSaveNo)
ZU_EXPORT_OBSERVER(CPageView, AsyncFilenameOpen)
ZU_EXPORT_OBSERVER(CPageView, AsyncFilenameOpenCancel)
ZU_EXPORT_OBSERVER(CPageView, AsyncFilenameSave)
ZU_EXPORT_OBSERVER(CPageView, AsyncQuestionFileDeleteYes)
ZU_EXPORT_OBSERVER(CPageView, AsyncQuestionFileDeleteNo)

namespace {

const char kExtension[] = ".lumbra";
const char kOlderExtension[] = ".ravona";
const unsigned kExtensionLength = 7;

AppRef TheApp()
{
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsInvalid() || !app->IsKindOf(AppRef::RetRuntime()))
        return AppRef();
    return AppRef(ZuObjectRef(app));
}

// A new string holding the same characters.
ZuStringRef CopyOf(const ZuStringRef& name)
{
    ZuStringRef copy("");
    copy->SetString(name, 0);
    return copy;
}

// The name's last seven characters lowered (empty for a shorter name).
std::string Tail(const ZuStringRef& name)
{
    if (name.IsInvalid() || name->CharacterCount() < kExtensionLength)
        return std::string();
    ZuStringRef tail;
    if (!name->MakeRight(kExtensionLength, tail) || tail.IsInvalid())
        return std::string();
    tail->ConvertToLower();
    return tail->AccessLatin();
}

// Why a save failed: what the system said of the call that failed.
const char* SaveCause()
{
    if (const char* cause = FileErrorCause(ArchiveFileError()))
        return cause;
    return "l'\xe9"
           "criture a \xe9"
           "chou\xe9";
}

// Why a save failed when the written file did not read back (the old file,
// if any, is still there).
const char* const kNotReadBack = "le fichier \xe9"
                                 "crit n'a pas pu \xea"
                                 "tre relu";

// Why an opening failed: what the system said of the call that failed,
// or `incomplete` when the file was read and is no whole document.
const char* OpenCause(const char* incomplete = "ce n'est pas un document Lumbra complet")
{
    if (const char* refused = ArchiveRefusal())
        return refused;
    const unsigned error = ArchiveFileError();
    if (error == 0)
        return incomplete;
    if (const char* cause = FileErrorCause(error))
        return cause;
    return "la lecture a \xe9"
           "chou\xe9";
}

// The commands keep their check marks and availability up to date as
// each of them changes something; a document taken as a whole, with its
// view settings, changes them all at once.
void UpdateCommandStates(const CSelectObjectRef& selection)
{
    if (selection.IsValid())
        selection->UpdateAllCommands();
}

bool HoldsKind(const CTreeNodeRef& node, const ZuRuntimeRef& kind)
{
    const ZuObjectRef& o = node->RetObject();
    return o.IsValid() && o->IsKindOf(kind);
}

// The boxes a file may hold wrong are measured again, each with the groups
// around it, whose boxes are their members': the outermost group measured
// whole (its members with it), or the object alone. A deep walk meets a
// group's members after the group and before the next object of the
// layer. The measures go to the interpreter together.
void MeasureStaleBoxes(const CDocumentRef& doc, CGraPortRef port)
{
    const CTreeRef tree = doc->GetTree();
    CTreeIt it;
    if (port.IsInvalid() || tree.IsInvalid() || !it.InitDeep(tree->RetRoot(), 1))
        return;
    const ZuRuntimeRef drawing = CGraObjectRef::RetRuntime();
    const ZuRuntimeRef group = CGraGroupRef::RetRuntime();
    std::vector<CGraObjectRef> stale;
    CTreeNodeRef outer;
    CTreeNodeRef node;
    for (it.NextDeep(node); node.IsValid(); it.NextDeep(node)) {
        if (!HoldsKind(node, drawing))
            continue;
        const CTreeNodeRef& parent = node->RetParent();
        if (parent.IsInvalid() || !HoldsKind(parent, group))
            outer = node;
        if (!CGraObjectRef(node->RetObject())->MeasureWhenOpened() || outer.IsInvalid())
            continue;
        const CGraObjectRef o(outer->RetObject());
        if (stale.empty() || !(stale.back() == o))
            stale.push_back(o);
    }
    if (stale.empty())
        return;
    // A text is measured from the port's measures of its font's glyphs,
    // which the port keeps for a few fonts only: the texts of one font are
    // measured one after the other, or a page of many fonts would measure
    // each text's glyphs again.
    std::vector<std::pair<CDefRef, std::vector<CGraObjectRef>>> fonts;
    std::vector<CGraObjectRef> others;
    const ZuRuntimeRef def = CDefRef::RetRuntime();
    for (CGraObjectRef& o : stale) {
        ZuObjectRef font;
        if (!o->GetDefinition(CGraLineText::FONT, font) || font.IsInvalid() ||
            !font->IsKindOf(def)) {
            others.push_back(o);
            continue;
        }
        const CDefRef f(font);
        auto same = std::find_if(fonts.begin(), fonts.end(),
                                 [&](const auto& e) { return e.first->IsEqualCurrent(f); });
        if (same == fonts.end())
            same = fonts.insert(fonts.end(), {f, {}});
        same->second.push_back(o);
    }
    port->BeginQueuedBounds();
    for (CGraObjectRef& o : others)
        o->QueueBoundingBox(port);
    for (auto& [font, objects] : fonts)
        for (CGraObjectRef& o : objects)
            o->QueueBoundingBox(port);
    port->FlushQueuedBounds();
}

} // namespace

// ---------------------------------------------------------------------------
// Busy box, messages, title
// ---------------------------------------------------------------------------

void CPageView::ShowBusy(const char* icon, const char* text)
{
    SetPointerShape(-2);
    const AppRef app = TheApp();
    if (app.IsInvalid() || app->RetQuestionWait().IsInvalid())
        return;
    const CQuestionDlgRef busy = app->RetQuestionWait();
    busy->Setup(ZuStringRef("question_wait"), ZuStringRef(icon), ZuStringNull, ZuStringNull,
                ZuStringNull, -1, -1);
    busy->Open(RetWindow(), ZuStringRef(text));
}

void CPageView::CloseBusy()
{
    const AppRef app = TheApp();
    if (app.IsValid() && app->RetQuestionWait().IsValid())
        app->RetQuestionWait()->Close();
    SetPointerShape(-1);
}

CPageView::BusyTask::BusyTask(CPageView& v, const char* icon, const char* text) : view(v)
{
    view.ShowBusy(icon, text);
}

CPageView::BusyTask::~BusyTask()
{
    // Left by a throw, the task would leave the box over the windows for
    // good, behind the message that tells of the throw.
    try {
        Close();
    } catch (...) {}
}

void CPageView::BusyTask::Close()
{
    if (!shown)
        return;
    shown = false;
    view.CloseBusy();
}

void CPageView::ShowFileError(const char* what, const ZuStringRef& name, const char* cause)
{
    std::string text = "Le fichier ";
    text += name.IsValid() ? name->AccessLatin() : "";
    text += what;
    text += cause;
    text += ".";
    TellUser(text.c_str(), MB_OK | MB_ICONERROR);
}

void CPageView::ShowSaveFailure(const ZuStringRef& name)
{
    ShowFileError(" n'a pas pu \xea"
                  "tre enregistr\xe9 : ",
                  name, ArchiveSaveNotReadBack() ? kNotReadBack : SaveCause());
}

void CPageView::ShowSampleOpenFailure(const ZuStringRef& name)
{
    ShowFileError(" n'a pas pu \xea"
                  "tre ouvert : ",
                  name,
                  OpenCause("ce n'est pas un fichier d'\xe9"
                            "chantillons complet"));
}

void CPageView::UpdateTitle()
{
    ZuStringRef title("Lumbra");
    if (fileName.IsValid()) {
        title->AppendString(" - ");
        title->AppendString(fileName);
    }
    if (mainWindow.IsValid())
        mainWindow->SetTitle(title);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

namespace {

void AskToSave(const CPageViewRef& view, const ZuStringRef& fileName)
{
    const AppRef app = TheApp();
    if (app.IsInvalid() || app->RetQuestionFileSave().IsInvalid())
        return;
    ZuStringRef text("Le fichier ");
    if (fileName.IsValid())
        text->AppendString(fileName);
    else
        text->AppendString("en cours");
    text->AppendString(" a chang\xe9.\nVoulez-vous enregistrer les changements ?");
    app->RetQuestionFileSave()->Open(view->RetWindow(), text, fileName);
}

void AskForName(const CPageViewRef& view, bool save, const ZuStringRef& name)
{
    const AppRef app = TheApp();
    if (app.IsInvalid())
        return;
    const CFilenameDlgRef dialog = save ? app->RetFilenameSave() : app->RetFilenameOpen();
    if (dialog.IsInvalid())
        return;
    dialog->SetFilename(name.IsValid() ? name : ZuStringRef(""));
    dialog->Open(view->RetWindow());
}

} // namespace

// A line of text just made and left empty goes before the question: it is
// no change the user would save.
bool CPageView::FileQuit()
{
    DropEmptyNewLine();
    pendingFileAction = FILE_QUIT;
    if (document.IsValid() && document->IsModified()) {
        AskToSave(CPageViewRef(this), fileName);
        return true;
    }
    return Quit();
}

bool CPageView::FileNew()
{
    DropEmptyNewLine();
    pendingFileAction = FILE_NEW;
    if (document.IsValid() && document->IsModified()) {
        AskToSave(CPageViewRef(this), fileName);
        return true;
    }
    return NewDocument();
}

bool CPageView::FileOpen()
{
    DropEmptyNewLine();
    pendingFileAction = FILE_OPEN;
    if (document.IsValid() && document->IsModified())
        AskToSave(CPageViewRef(this), fileName);
    else
        AskForFileToOpen();
    return true;
}

bool CPageView::FileSave()
{
    pendingFileAction = FILE_SAVE;
    if (fileName.IsValid())
        return SaveDocument(CopyOf(fileName));
    return FileSaveAs();
}

bool CPageView::FileSaveAs()
{
    pendingFileAction = FILE_SAVE_AS;
    AskForName(CPageViewRef(this), true, fileName.IsValid() ? fileName : ZuStringRef(""));
    return true;
}

// ---------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------

bool CPageView::AsyncQuestionFileSaveYes(const ZuObjectRef&, unsigned)
{
    if (fileName.IsInvalid()) {
        AskForName(CPageViewRef(this), true, ZuStringRef(""));
        return true;
    }
    if (SaveDocument(CopyOf(fileName)))
        ContinueFileAction();
    return true;
}

bool CPageView::AsyncQuestionFileSaveNo(const ZuObjectRef&, unsigned)
{
    // The changes are dropped.
    ContinueFileAction();
    return true;
}

bool CPageView::AsyncFilenameOpen(const ZuObjectRef& source, unsigned)
{
    const AppRef app = TheApp();
    ZuStringRef name;
    if (CheckFileName(app.IsValid() ? ZuObjectRef(app->RetFilenameOpen()) : source, name))
        OpenDocument(name);
    LetBandsAheadGo();
    return true;
}

bool CPageView::AsyncFilenameOpenCancel(const ZuObjectRef&, unsigned)
{
    LetBandsAheadGo();
    return true;
}

void CPageView::AskForFileToOpen()
{
    AskForName(CPageViewRef(this), false, ZuStringRef(""));
    // Those already running (a big page opened before) are not begun again.
    if (bandThreshold > 0 && !bandsAhead) {
        GSStartBandLibs(bandCount - 1);
        bandsAhead = true;
    }
}

void CPageView::LetBandsAheadGo()
{
    if (!bandsAhead)
        return;
    bandsAhead = false;
    // Those a render took stay; a page opened small holds none at rest.
    // What the stopped ones held goes back to the system at the next rest.
    if (GSStopUntakenBandLibs() > 0)
        ZuMemZone::RequestTrim();
}

bool CPageView::AsyncFilenameSave(const ZuObjectRef& source, unsigned)
{
    const AppRef app = TheApp();
    ZuStringRef name;
    if (!CheckFileName(app.IsValid() ? ZuObjectRef(app->RetFilenameSave()) : source, name))
        return true;
    if (FileExists(name)) {
        if (app.IsValid() && app->RetQuestionFileDelete().IsValid()) {
            ZuStringRef text("Le fichier ");
            text->AppendString(name);
            text->AppendString(" existe d\xe9j\xe0.\nVoulez-vous le remplacer ?");
            app->RetQuestionFileDelete()->Open(RetWindow(), text, name);
        }
        return true;
    }
    if (SaveDocument(name))
        ContinueFileAction();
    return true;
}

bool CPageView::AsyncQuestionFileDeleteYes(const ZuObjectRef&, unsigned)
{
    const AppRef app = TheApp();
    if (app.IsInvalid())
        return true;
    ZuStringRef name;
    if (!CheckFileName(ZuObjectRef(app->RetFilenameSave()), name))
        return true;
    if (SaveDocument(name))
        ContinueFileAction();
    return true;
}

bool CPageView::AsyncQuestionFileDeleteNo(const ZuObjectRef&, unsigned)
{
    // The file is not replaced, so nothing was saved: the quit, new or
    // open waiting on the save does not go on, and the document stays
    // open with its changes.
    return true;
}

bool CPageView::ContinueFileAction()
{
    switch (pendingFileAction) {
    case FILE_QUIT:
        return Quit();
    case FILE_NEW:
        return NewDocument();
    case FILE_OPEN:
        AskForFileToOpen();
        return true;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

bool CPageView::CheckFileName(const ZuObjectRef& dialog, ZuStringRef& out)
{
    if (dialog.IsInvalid() || !dialog->IsKindOf(CFilenameDlgRef::RetRuntime()))
        return false;
    const CFilenameDlgRef d(dialog);
    const ZuAtomRef user = d->RetUserName();
    const bool save = user.IsValid() && std::string(user->RetText()) == "filename_save";
    return CheckFileName(d->RetFilename(), save, out);
}

bool CPageView::CheckFileName(const ZuStringRef& name, bool save, ZuStringRef& out)
{
    out = ZuStringRef();
    if (name.IsInvalid() || name->CharacterCount() == 0)
        return false;
    out = CopyOf(name);
    const std::string tail = Tail(out);
    if (tail == kExtension)
        return true;
    if (tail == kOlderExtension) {
        if (!save)
            return true;
        // That format is read, never written.
        out->DeleteString(out->CharacterCount() - kExtensionLength, kExtensionLength);
    }
    out->InsertString(out->CharacterCount(), kExtension);
    return true;
}

bool CPageView::FileExists(const ZuStringRef& name)
{
    if (name.IsInvalid() || name->CharacterCount() == 0)
        return false;
    const ZuFileReadRef file = ZuNew<ZuFileRead>();
    try {
        file->Open(name);
    } catch (const ZuExcStream&) {
        return false;
    }
    file->Close();
    return true;
}

// ---------------------------------------------------------------------------
// New, open, save, quit
// ---------------------------------------------------------------------------

void CPageView::ApplyNewViewSettings(const CViewRef& v)
{
    v->zoom = ZOOM_100;
    v->x = 0.5;
    v->y = 0.5;
    v->switches[CView::SHOW_GRID] = false;
    v->switches[CView::GRID_MAGNETISM] = false;
    v->values[4] = 10.0;
    v->values[5] = 10.0;
    v->ClearZoomHistory();
}

void CPageView::LeaveDocument()
{
    if (selection.IsValid()) {
        // An object being drawn belongs to the document that goes.
        selection->DropCreated();
        ClearFeedback();
        while (selection->GetEnteredDepth() > 0 && selection->GroupGoOut()) {}
        selection->EndSelection();
    }
    // So do the caret of a text in editing, the object under the pointer
    // and the tick that blinked or marched them: the new document starts
    // with none of them until the pointer moves over it.
    UpdateTextCaret(false);
    EndPointerFeedback();
}

void CPageView::TakeDocument(const CDocumentRef& doc)
{
    LeaveDocument();
    if (mainWindow.IsValid())
        mainWindow->SetDocument(doc);
    else
        SetDocument(doc);
    if (const AppRef app = TheApp(); app.IsValid())
        app->SetDocument(doc);
    if (selection.IsValid())
        selection->ClearUndo();
    FollowDocumentUnit();
    // The page and layer shown are those of the document that went: the
    // new one is shown from its first page and layer, and the render, the
    // palettes and the status line all take them before anything is drawn.
    viewSettings->current_page = 0;
    viewSettings->current_layer = 0;
    if (selection.IsValid()) {
        selection->UpdatePageDialog();
        selection->UpdateLayerDialog();
    }
    UpdateStatus();
    ShowCoordinates(DPoint{0.0, 0.0}, false);
    // The document that went, and its undo steps, are freed once the loop
    // has done its deletions; their memory then goes back to the system.
    ZuMemZone::RequestTrim();
}

void CPageView::FollowDocumentUnit()
{
    // The entries, lists and rulers show lengths in the main unit of the
    // document they were last told of: the new document may count in
    // another.
    if (document.IsValid())
        document->NotifyChangeUnit(document->GetUnit(0));
}

bool CPageView::NewDocument()
{
    BusyTask busy(*this, "lumbra_IconInfo", "\nNouveau document en cours ...");
    LeaveDocument();
    if (selection.IsValid())
        selection->ClearUndo();
    if (document.IsValid()) {
        document->Reset();
        document->SetModified(false);
    }
    fileName = ZuStringRef();
    InitDocumentTree();
    FollowDocumentUnit();
    ApplyNewViewSettings(viewSettings);
    RefreshTool();
    UpdateStatus();
    // The pointer's place was measured on the document that went, in its
    // unit: nothing is shown until the pointer moves over the new one.
    ShowCoordinates(DPoint{0.0, 0.0}, false);
    UpdateScrollers();
    UpdateRulers();
    UpdateZoomText();
    UpdateSetupDlg(0, 0);
    UpdateSampleDlg(true);
    UpdateTitle();
    UpdateCommandStates(selection);
    converted = false;
    renderNeeded = true;
    RefreshDisplay(true);
    busy.Close();
    // The tables kept from the last reading or save were sized for the
    // document that went.
    ZuStorage::ReleaseSpareTables();
    ZuMemZone::RequestTrim();
    return true;
}

bool CPageView::OpenDocument(const ZuStringRef& name)
{
    if (name.IsInvalid() || name->CharacterCount() == 0)
        return false;
    if (Tail(name) == kOlderExtension) {
        if (!ConvertRavona(name))
            return false;
        // The older file brings its own grid.
        UpdateCommandStates(selection);
        return true;
    }
    BusyTask busy(*this, "lumbra_IconOpen", "\nOuverture en cours ...");
    // A file that big holds a page for the band interpreters: they start
    // on their own thread while it is read, rather than at its first render.
    const auto opened = [this](std::int64_t bytes) {
        if (bandThreshold > 0 && bytes >= bandFileBytes) {
            GSStartBandLibs(bandCount - 1);
            bandsAhead = false;
        }
    };
    const CDocumentRef doc = CDocument::ReadFile(name, opened);
    if (doc.IsInvalid()) {
        busy.Close();
        ShowFileError(" n'a pas pu \xea"
                      "tre ouvert : ",
                      name, OpenCause());
        return false;
    }
    MeasureStaleBoxes(doc, mainPort);
    TakeDocument(doc);
    document->SetModified(false);
    fileName = CopyOf(name);
    UpdateTitle();
    renderNeeded = true;
    RefreshDisplay(true);
    RefreshTool();
    UpdateScrollers();
    UpdateRulers();
    UpdateZoomText();
    UpdateSetupDlg(0, 0);
    UpdateSampleDlg(true);
    UpdateCommandStates(selection);
    busy.Close();
    return true;
}

bool CPageView::SaveDocument(const ZuStringRef& name)
{
    if (document.IsInvalid() || name.IsInvalid() || name->CharacterCount() == 0)
        return false;
    BusyTask busy(*this, "lumbra_IconSave", "\nEnregistrement en cours ...");
    if (selection.IsValid() && selection->EndSelection()) {
        UpdateStatus();
        renderNeeded = true;
    }
    // The page without its selection is drawn while the file is read
    // back (by a copy of the program, for a big one): the screen is ready
    // as the save ends rather than a render after it.
    // A render that fails is no failed save: the page is drawn again at
    // the next paint, which tells what it meets as every render does.
    const auto draw = [this] {
        if (!renderNeeded || context.IsInvalid())
            return;
        RenderHold hold(*this, false);
        if (!hold.Held())
            return;
        try {
            RenderPage();
            renderNeeded = false;
        } catch (...) {}
    };
    if (!document->WriteFile(name, draw)) {
        busy.Close();
        ShowSaveFailure(name);
        return false;
    }
    document->SetModified(false);
    fileName = CopyOf(name);
    UpdateTitle();
    busy.Close();
    return true;
}

bool CPageView::Quit()
{
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsValid()) {
        // Closing a window may take it out of the list: the windows are
        // gathered first.
        std::vector<ZuWindowRef> windows;
        for (unsigned i = 0;; ++i) {
            ZuWindowRef w = app->RetWindow(i);
            if (w.IsInvalid())
                break;
            windows.push_back(w);
        }
        for (const ZuWindowRef& w : windows)
            w->Close();
    }
    ZuEvent::PostQuitEvent();
    return true;
}
