// The page view's editing commands and its status line. The view edits
// nothing itself: each command hands the work to the selection object and,
// when that reports a change, brings the tool, the three information fields
// of the main window, the overlay and the image up to date.
#include "app/app.h"
#include "app/defdlg.h"
#include "app/gralinetext.h"
#include "app/graobject.h"
#include "app/pageview.h"
#include "app/splashwindow.h"
#include "sd/win32/sd_win32clipboard.h"
#include "si/classfactory.h"
#include "si/error.h"
#include "si/event.h"
#include "si/rtclass.h"
#include "si/texttag.h"
#include "w32/clipboard.h"
#include "w32/debug.h"

#include <cstdio>
#include <cstring>
#include <string>

ZU_EXPORT_ACTOR(CPageView, EndSelected)
ZU_EXPORT_ACTOR(CPageView, DeleteSelected)
ZU_EXPORT_ACTOR(CPageView, DuplicateSelected)
ZU_EXPORT_ACTOR(CPageView, SelectSendToFront)
ZU_EXPORT_ACTOR(CPageView, SelectSendToBack)
ZU_EXPORT_ACTOR(CPageView, SelectMoveToFront)
ZU_EXPORT_ACTOR(CPageView, SelectMoveToBack)
ZU_EXPORT_ACTOR(CPageView, SelectMirrorX)
ZU_EXPORT_ACTOR(CPageView, SelectMirrorY)
ZU_EXPORT_ACTOR(CPageView, SelectRotate90)
ZU_EXPORT_ACTOR(CPageView, SelectRotate180)
ZU_EXPORT_ACTOR(CPageView, SelectRotate270)
ZU_EXPORT_ACTOR(CPageView, SelectGroup)
ZU_EXPORT_ACTOR(CPageView, SelectUngroup)
ZU_EXPORT_ACTOR(CPageView, GroupGoIn)
ZU_EXPORT_ACTOR(CPageView, GroupGoOut)
ZU_EXPORT_ACTOR(CPageView, ClipboardCut)
ZU_EXPORT_ACTOR(CPageView, ClipboardCopy)
ZU_EXPORT_ACTOR(CPageView, ClipboardPaste)
ZU_EXPORT_ACTOR(CPageView, About)

namespace {

// The information fields of the main window.
enum { FIELD_COORDINATES = 0, FIELD_SELECTION = 1, FIELD_PROPERTIES = 2 };

// The field's new text, redisplayed; nothing when the window has no such
// field.
void SetField(const CMainWindowRef& main, int i, const char* text)
{
    if (main.IsInvalid())
        return;
    const ZuTextTagRef tag = main->RetInfoTag(i);
    if (tag.IsInvalid())
        return;
    // Every pointer step and key sets the fields: one that says the same
    // is not drawn again.
    const ZuStringRef& shown = tag->RetText();
    if (shown.IsValid() && shown->AccessLatin() != nullptr &&
        std::strcmp(shown->AccessLatin(), text) == 0)
        return;
    tag->SetText(ZuTextRef(text));
    tag->Display(true);
}

CGraObjectRef DrawingObject(const CTreeNodeRef& node)
{
    return node.IsValid() ? CGraObjectRef(node->RetObject()) : CGraObjectRef();
}

} // namespace

// ---------------------------------------------------------------- commands

namespace {

// What follows a command that changed the selection or the tree. After a
// duplication the overlay is kept: the copies are what it shows next. A
// line of text in editing that was turned or mirrored takes its caret with
// it.
void AfterChange(CPageView& view, bool clearOverlay)
{
    view.RefreshTool();
    view.UpdateStatus();
    view.UpdateTextCaret(false);
    if (clearOverlay)
        view.ClearOverlay();
    view.SetRenderNeeded(true);
    view.Display(true);
}

} // namespace

#define LUMBRA_SELECTION_COMMAND(METHOD, CALL, CLEAR_OVERLAY) \
    bool CPageView::METHOD()                                  \
    {                                                         \
        if (selection->CALL)                                  \
            AfterChange(*this, CLEAR_OVERLAY);                \
        return true;                                          \
    }

LUMBRA_SELECTION_COMMAND(DeleteSelected, DeleteSelected(), true)
LUMBRA_SELECTION_COMMAND(SelectSendToFront, SendToFront(), true)
LUMBRA_SELECTION_COMMAND(SelectSendToBack, SendToBack(), true)
LUMBRA_SELECTION_COMMAND(SelectMoveToFront, MoveToFront(), true)
LUMBRA_SELECTION_COMMAND(SelectMoveToBack, MoveToBack(), true)
LUMBRA_SELECTION_COMMAND(SelectMirrorX, MirrorX(), true)
LUMBRA_SELECTION_COMMAND(SelectMirrorY, MirrorY(), true)
LUMBRA_SELECTION_COMMAND(SelectRotate90, Rotate90(), true)
LUMBRA_SELECTION_COMMAND(SelectRotate180, Rotate180(), true)
LUMBRA_SELECTION_COMMAND(SelectRotate270, Rotate270(), true)
LUMBRA_SELECTION_COMMAND(SelectUngroup, Ungroup(), true)
LUMBRA_SELECTION_COMMAND(GroupGoIn, GroupGoIn(), true)
LUMBRA_SELECTION_COMMAND(GroupGoOut, GroupGoOut(), true)
LUMBRA_SELECTION_COMMAND(DuplicateSelected,
                         Duplicate(document.IsValid() ? DPoint{document->GetDuplicationOffsetX(),
                                                               document->GetDuplicationOffsetY()}
                                                      : DPoint{0.0, 0.0}),
                         false)

#undef LUMBRA_SELECTION_COMMAND

bool CPageView::SelectGroup()
{
    if (selection->Group())
        AfterChange(*this, true);
    else if (const char* cause = selection->RetRefusal())
        TellUser((std::string("Les objets n'ont pas pu \xea"
                              "tre group\xe9s : ") +
                  cause + ".")
                     .c_str(),
                 MB_OK | MB_ICONERROR);
    return true;
}

// The overlay is cleared and the page drawn again even when nothing was
// selected: the marks of a gesture that was going on must go. An object of
// several points being drawn is finished with the points it was given, as
// the palette's "Terminer" finishes it.
bool CPageView::EndSelected()
{
    if (selection->EndSelection())
        UpdateStatus();
    if (selection->IsCreating()) {
        selection->CreateFinish(false);
        UpdateStatus();
    }
    ClearOverlay();
    RefreshTool();
    renderNeeded = true;
    Display(true);
    return true;
}

bool CPageView::About()
{
    const AppRef app = App::Current();
    if (app.IsValid() && app->RetSplashWindow().IsValid())
        app->RetSplashWindow()->Hide(false);
    return true;
}

// ---------------------------------------------------------------- clipboard

CTreeNodeRef CPageView::RetEditedTextNode() const
{
    CTreeNodeRef node;
    if (selection.IsValid() && selection->IsEditingObject())
        selection->GetFirstSelectedNode(node);
    return node;
}

ZuStringRef CPageView::TextCopyOf(const CGraObjectRef& o)
{
    ZuStringRef copy = ZuNew<ZuString>();
    if (o.IsValid() && o->IsKindOf(CGraLineTextRef::RetRuntime())) {
        const ZuStringRef& text = CGraLineTextRef(o)->RetText();
        if (text.IsValid())
            copy->SetString(text);
    }
    return copy;
}

void CPageView::MarkIfTextChanged(const CTreeNodeRef& node, const CGraObjectRef& o,
                                  const ZuStringRef& before)
{
    // Moving the caret or selecting answers true as well: only characters
    // gone, come or replaced are a change to keep.
    if (selection.IsValid() && TextCopyOf(o)->CompareWith(before, true) != 0)
        selection->MarkTextEdited(node);
}

bool CPageView::ClipboardCut()
{
    const CTreeNodeRef node = RetEditedTextNode();
    if (node.IsInvalid()) {
        if (!selection->Cut())
            return false;
        UpdateStatus();
        RefreshTool();
        renderNeeded = true;
        Display(true);
        return true;
    }
    const CGraObjectRef o = DrawingObject(node);
    ZuStringRef cut;
    const ZuStringRef before = TextCopyOf(o);
    if (o.IsInvalid() || !o->TextCommand(mainPort, cut))
        return false;
    MarkIfTextChanged(node, o, before);
    const AppRef app = App::Current();
    if (app.IsValid())
        app->SetClipboardText(cut);
    o->UpdateBoundingBox(mainPort);
    UpdateTextCaret(false);
    renderNeeded = true;
    Display(true);
    selection->UpdateClipboardCommands();
    return true;
}

bool CPageView::ClipboardCopy()
{
    const CTreeNodeRef node = RetEditedTextNode();
    if (node.IsInvalid())
        return selection->Copy();
    const CGraObjectRef o = DrawingObject(node);
    ZuStringRef copied;
    if (o.IsInvalid() || !o->TextSetSelection(mainPort, copied))
        return false;
    const AppRef app = App::Current();
    if (app.IsValid())
        app->SetClipboardText(copied);
    selection->UpdateClipboardCommands();
    return true;
}

bool CPageView::ClipboardPaste()
{
    const CTreeNodeRef node = RetEditedTextNode();
    if (node.IsInvalid()) {
        if (const AppRef app = App::Current(); app.IsValid())
            app->AskClipboardAgain();
        if (!selection->Paste()) {
            // Objects refused as they were read, or that would nest too
            // deep where they go: the user is told why nothing came.
            const AppRef app = App::Current();
            const char* cause = selection->RetRefusal();
            if (cause == nullptr && app.IsValid())
                cause = app->RetClipboardRefusal();
            if (cause != nullptr)
                TellUser((std::string("Le contenu du presse-papiers n'a pas pu \xea"
                                      "tre coll\xe9 : ") +
                          cause + ".")
                             .c_str(),
                         MB_OK | MB_ICONERROR);
            return false;
        }
        UpdateStatus();
        RefreshTool();
        renderNeeded = true;
        Display(true);
        return true;
    }
    const CGraObjectRef o = DrawingObject(node);
    if (o.IsInvalid())
        return false;
    const AppRef app = App::Current();
    const ZuStringRef text = app.IsValid() ? app->RetClipboardText() : ZuStringRef();
    const ZuStringRef before = TextCopyOf(o);
    if (text.IsInvalid() || !o->TextReplace(mainPort, text))
        return false;
    MarkIfTextChanged(node, o, before);
    o->UpdateBoundingBox(mainPort);
    UpdateTextCaret(false);
    renderNeeded = true;
    Display(true);
    selection->UpdateClipboardCommands();
    return true;
}

namespace {

// The view told of other programs' copies (one at a time).
CPageView* clipboardFollower = nullptr;

// The display told that another program took the clipboard: the view looks
// at it on its next tick, which is due at once, and the loop wakes for it.
void ClipboardTaken(void* view)
{
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsInvalid())
        return;
    app->InsertTickResponder(ZuObjectRef(static_cast<CPageView*>(view)), 0,
                             CPageView::CLIPBOARD_TICK, true);
    ZuEvent::PostWakeUpEvent();
}

// Called while the display's events are taken: the user is told at the
// clipboard's tick, from the loop.
std::string g_copy_failure;

void ClipboardCopyFailed(const char* cause, void* view)
{
    g_copy_failure = cause;
    ClipboardTaken(view);
}

} // namespace

void CPageView::FollowClipboard()
{
    const ZuAppRef& app = ZuApp::Current();
    if (app.IsInvalid() || !Zuvi_Win32Clipboard::IsShared())
        return;
    const unsigned long now = Zuvi_Win32Clipboard::RetSequence();
    if (clipboardFollowed && now != clipboardSeen && selection.IsValid())
        selection->UpdateClipboardCommands();
    clipboardSeen = now;
    if (!clipboardFollowed) {
        clipboardFollower = this;
        W32_SetClipboardNotice(&ClipboardTaken, this);
        W32_SetClipboardFailureNotice(&ClipboardCopyFailed, this);
        clipboardFollowed = true;
    }
    if (!g_copy_failure.empty()) {
        const std::string cause = g_copy_failure;
        g_copy_failure.clear();
        TellUser(("La copie n'a pas pu \xea"
                  "tre transmise \xe0 un autre programme : " +
                  cause + ".")
                     .c_str(),
                 MB_OK | MB_ICONERROR);
    }
}

void CPageView::StopFollowingClipboard(bool ticks)
{
    if (!clipboardFollowed)
        return;
    clipboardFollowed = false;
    if (clipboardFollower == this) {
        W32_SetClipboardNotice(nullptr, nullptr);
        W32_SetClipboardFailureNotice(nullptr, nullptr);
        clipboardFollower = nullptr;
    }
    const ZuAppRef& app = ZuApp::Current();
    if (ticks && app.IsValid())
        app->RemoveTickResponder(ZuObjectRef(this), CLIPBOARD_TICK, false);
}

// ---------------------------------------------------------------- dialogs

bool CPageView::DefModify(const int* kinds, int n)
{
    // One trace per kind: a long list never outgrows the trace's buffer.
    Zuvi_Trace("CPageView::DefModify nb=%d attributs=", n);
    for (int i = 0; kinds != nullptr && i < n; ++i)
        Zuvi_Trace("%d ", kinds[i]);
    Zuvi_Trace("\n");
    // Definitions the selected objects already hold change nothing: no
    // step, no copy, and no render of the page for them.
    if (!selection->IsCreating() && selection->HasSelection() &&
        selection->HoldsCurrentDefinitions(kinds, n))
        return true;
    // Otherwise whether the selection took them changes nothing here: the
    // caret and the page follow either way (a new font moves the caret).
    selection->ApplyDefinitions(kinds, n);
    UpdateTextCaret(true);
    renderNeeded = true;
    Display(true);
    // A new font, stretch or corner moves the object's ends: the status
    // line shows them as they now are.
    UpdateStatus();
    return true;
}

bool CPageView::SetPropertyValue(int refresh, int property, double value, int kind)
{
    if (selection->SetPropertyValue(refresh, property, value, kind)) {
        renderNeeded = true;
        Display(true);
    }
    return true;
}

bool CPageView::ModifySelection(int flags)
{
    if (flags & 0x200)
        selection->SnapToGrid(flags);
    else if (flags & 0x100)
        selection->Distribute(flags);
    else
        selection->Align(flags);
    renderNeeded = true;
    Display(true);
    // The objects moved: the status line shows where they now stand.
    UpdateStatus();
    return true;
}

// ---------------------------------------------------------------- status line

void CPageView::UpdateStatus()
{
    char text[64];
    const int count = selection.IsValid() ? selection->GetSelectedCount() : 0;
    if (selection.IsValid() && selection->IsEditingObject())
        std::snprintf(text, sizeof text,
                      "  1 objet \xE9"
                      "dit\xE9");
    else if (count == 0)
        std::snprintf(text, sizeof text, "  Page %d, Calque %c",
                      viewSettings.IsValid() ? viewSettings->current_page + 1 : 1,
                      char('A' + (viewSettings.IsValid() ? viewSettings->current_layer : 0)));
    else if (count == 1)
        std::snprintf(text, sizeof text, "  1 objet s\xE9lectionn\xE9");
    else
        std::snprintf(text, sizeof text, "  %d objets s\xE9lectionn\xE9s", count);
    SetField(mainWindow, FIELD_SELECTION, text);
    UpdateObjectInfo();
    UpdateSelectionInfo();
    FollowSelectionOnPalette();
}

void CPageView::UpdateObjectInfo()
{
    ZuStringRef description;
    if (selection.IsValid() && selection->GetSelectionText(description) && description.IsValid())
        SetField(mainWindow, FIELD_PROPERTIES, description->AccessLatin());
    else
        SetField(mainWindow, FIELD_PROPERTIES, "");
}

// The summary of the selection, shown by the attributes dialog.
void CPageView::UpdateSelectionInfo()
{
    const int count = selection.IsValid() ? selection->GetSelectedCount() : 0;
    ZuStringRef info;
    if (count == 1) {
        CTreeNodeRef node;
        selection->GetFirstSelectedNode(node);
        const CGraObjectRef o = DrawingObject(node);
        if (o.IsInvalid() || !o->GetTypeName(info))
            info = ZuStringRef();
    } else if (count > 1) {
        char text[48];
        std::snprintf(text, sizeof text, "%d objets s\xE9lectionn\xE9s", count);
        info = ZuStringRef(text);
    }
    selectionInfo = info.IsValid() ? info : ZuStringRef("");
    if (const AppRef app = App::Current(); app.IsValid() && app->RetDefDlg().IsValid())
        app->RetDefDlg()->SetSelectionInfo(selectionInfo);
}

void CPageView::ShowCoordinates(const DPoint& p, bool show)
{
    if (!show) {
        SetField(mainWindow, FIELD_COORDINATES, "");
        return;
    }
    const DPoint user = PageToUserPoint(p);
    char x[40], y[40], text[96];
    FormatInUnit(x, sizeof x, user.x, 0);
    FormatInUnit(y, sizeof y, user.y, 0);
    std::snprintf(text, sizeof text, "  X=%s Y=%s", x, y);
    SetField(mainWindow, FIELD_COORDINATES, text);
}

// ---------------------------------------------------------------- overlay and caret

void CPageView::ClearOverlay()
{
    if (overlayPort.IsInvalid())
        return;
    overlayPort->ErasePage();
    SetPortTransform(overlayPort);
    feedbackDrawn.MakeEmpty();
}

void CPageView::UpdateTextCaret(bool render)
{
    const CGraObjectRef o = DrawingObject(RetEditedTextNode());
    DPoint a{}, b{};
    // Measured again: a new font or size, or a line moved, turned or
    // mirrored, puts the caret elsewhere than where it was last measured.
    // While another window holds the keys the caret is measured all the
    // same, hidden: it shows where the line puts it when they come back.
    const bool measured = o.IsValid() && o->HasText() && o->GetCaret(mainPort, a, b, true);
    const bool shown = measured && input.keysHeld;
    const bool moved =
        measured && (a.x != overlay.cursorEnds[0].x || a.y != overlay.cursorEnds[0].y ||
                     b.x != overlay.cursorEnds[1].x || b.y != overlay.cursorEnds[1].y);
    const bool changed = shown != overlay.editCursor || (shown && moved);
    overlay.editCursor = shown;
    input.caretShown = shown;
    if (moved) {
        overlay.cursorEnds[0] = input.caret[0] = a;
        overlay.cursorEnds[1] = input.caret[1] = b;
        // A caret that moves starts shown.
        input.blink = 0;
        overlay.editStep = 0;
    }
    CaretTick(shown);
    if (render && changed) {
        renderNeeded = true;
        Display(true);
    }
}
