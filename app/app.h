// App: the drawing program's application object, made by the library's
// start-up under the class name "App". Its Initialise builds, once, what the
// user sees (the picture sheets, the splash, the document, the main window,
// the palettes and the dialogs); afterwards it is where the page view, the
// selection, the panes and the dialogs find each other, and it holds the
// two clipboards. It is the editing engine's shell (IEditShell) from
// Initialise until it goes.
//
// Initialise makes every shell object. The palettes and the pages, layers,
// samples, properties and print dialogs are held by the library's generic
// handle, and their users check the class; before Initialise and after
// Delete every handle is empty and its users skip it.
#ifndef LUMBRA_APP_APP_H
#define LUMBRA_APP_APP_H

#include <string>

#include "app/defdlg.h"
#include "app/document.h"
#include "app/exportdlg.h"
#include "app/filenamedlg.h"
#include "app/questiondlg.h"
#include "app/setupdlg.h"
#include "app/editshell.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "app/tree.h"
#include "si/app.h"
#include "si/string.h"

ZU_FORWARD(CPropertyDlg)

ZU_HANDLE(App, ZuApp)
class App : public ZuApp, public IEditShell {
    ZU_CLASS(App, ZuApp)
public:
    App();
    ~App() override;

    // The running program's application; empty when the current
    // application is not an App.
    static AppRef Current();

    // Builds the shell (see app.cpp for the order); build goes on to
    // ZuApp::Initialise unchanged.
    void Initialise(bool build) override;

    // Called by name: posts the quit event and answers true, asking
    // nothing.
    bool QuitApplication();

    // The object clipboard (cut and copy of the selection) and the text
    // clipboard (cut and copy while a text is edited). Where other
    // programs share the system clipboard (on a display), each one set is
    // also put there: the objects as the library's object stream
    // ("clipboard:stream", promised at once and written when first asked
    // for), the text as 8-bit text; and what another
    // program put there since takes the place of the program's own, the
    // objects of its stream for the objects, its text for the text. A
    // stream that does not read back as a tree of drawing objects, or a
    // copy without the format, leaves that clipboard empty: the program's
    // own copy comes back only while the program still holds the system
    // clipboard.
    void SetClipboard(CTreeRef tree) override;
    CTreeRef RetClipboard() const override;
    // Why another program's objects on the system clipboard were refused
    // as they were read (the cause a file holding them is refused with:
    // an object in two places, groups nested too deep), so that a paste
    // can tell it; null when they were not, or the clipboard changed since.
    const char* RetClipboardRefusal() const { return clipboard_refusal; }
    // Another program's copy that did not come whole is read again at the
    // next look (a paste's).
    void AskClipboardAgain();
    void SetClipboardText(ZuStringRef text);
    ZuStringRef RetClipboardText() const;
    // The tree of drawing objects an object stream holds on the system
    // clipboard now; empty when there is none or it is no such tree.
    static CTreeRef ReadClipboardTree();
    // Puts the tree on the system clipboard as an object stream; false
    // when it cannot be written there.
    static bool WriteClipboardTree(const CTreeRef& tree);

    // Copies of the shell's handles.
    ZuObjectRef RetToolPalette() const { return tool_palette; }
    // The tool palette's handle itself, for a look that makes no handle.
    const ZuObjectRef& ToolPaletteHandle() const { return tool_palette; }
    ZuObjectRef RetToolPalette2() const { return tool_palette2; }
    ZuObjectRef RetPageDlg() const { return page_dlg; }
    ZuObjectRef RetLayerDlg() const { return layer_dlg; }
    CDefDlgRef RetDefDlg() const { return def_dlg; }
    ZuObjectRef RetSampleDlg() const { return sample_dlg; }
    CSetupDlgRef RetSetupDlg() const { return setup_dlg; }
    ZuObjectRef RetPropertyDlg() const { return property_dlg; }
    CFilenameDlgRef RetFilenameOpen() const { return filename_open; }
    CFilenameDlgRef RetFilenameSave() const { return filename_save; }
    CQuestionDlgRef RetQuestionFileSave() const { return question_file_save; }
    CQuestionDlgRef RetQuestionFileDelete() const { return question_file_delete; }
    CQuestionDlgRef RetQuestionWait() const { return question_wait; }
    ZuObjectRef RetPrintDlg() const { return print_dlg; }
    CExportDlgRef RetExportDlg() const { return export_dlg; }
    CSplashWindowRef RetSplashWindow() const { return splash_window; }
    // The document and the main window have no accessor in the program;
    // tests and the bench look at them through these.
    CDocumentRef RetDocument() const { return document; }
    // The page view hands over the document it opened or converted.
    void SetDocument(const CDocumentRef& d) { document = d; }
    CMainWindowRef RetMainWindowObject() const { return main_window; }

    // The editing engine's questions (IEditShell).
    void EnableCommand(const char* command, bool enabled) override;
    void SetCommandCheck(const char* command, bool checked) override;
    bool HasClipboardTree() const override;
    bool HasClipboardText() const override;
    // The editing engine's side of the attributes dialog.
    bool SetCurrentDefinition(int kind, const CDefRef& def) override;
    CDefRef RetCurrentDefinition(int kind) const override;
    void RedisplayDefinitions() override;
    void SetDefDlgUsedKinds(const int* used, const int* differing) override;

    // The selection's attribute kinds reach the samples palette.
    void SetSampleDlgUsedKinds(const int* used, const int* differing) override;

    void Delete() override;

    // The pages and layers palettes and the properties dialog kept in step
    // with the selection (IEditShell).
    void UpdatePageDialog(const CSelectObjectRef& selection) override;
    void UpdateLayerDialog(const CSelectObjectRef& selection) override;
    bool IsPropertyDlgVisible() const override;
    void ShowSelectionProperties(const CSelectObjectRef& selection,
                                 const CGraObjectRef& single) override;
    void RefreshObjectProperties(const CGraObjectRef& object, const DPoint& position,
                                 int option) override;

private:
    // The shell's handles, in the order the shell builds on.
    CDocumentRef document;
    CMainWindowRef main_window;
    // Taken in place of the system clipboard's when another program's copy
    // is read (mutable: the accessors are questions).
    mutable CTreeRef clipboard;
    mutable const char* clipboard_refusal = nullptr;
    // Why another program's copy did not come whole, when it did not (the
    // cause clipboard_refusal points at then).
    mutable std::string clipboard_failure;
    // The sequence number of the clipboard whose reading failed so (none:
    // ~0), which is not read again until a paste asks.
    mutable unsigned long failed_seen = ~0ul;
    mutable ZuStringRef clipboard_text;
    // The system clipboard's sequence number after this program last
    // wrote it, or last took each clipboard from it (none at the start:
    // a copy made before the program started is there to paste).
    mutable unsigned long tree_seen = ~0ul;
    mutable unsigned long text_seen = ~0ul;
    // Whether another program changed the system clipboard since `seen`.
    static bool ChangedElsewhere(unsigned long seen);
    // Whether another program's copy offers the format a path names, as
    // its owner's list of targets tells (asked once for each sequence
    // number: `seen` and `offered` keep the last answer).
    static bool ForeignOffers(const char* path, unsigned long& seen, bool& offered);
    mutable unsigned long tree_offer_seen = ~0ul;
    mutable bool tree_offered = false;
    mutable unsigned long text_offer_seen = ~0ul;
    mutable bool text_offered = false;
    // Writes the copy's stream when another program asks for it.
    static void WritePromisedTree(void*);
    ZuObjectRef tool_palette;
    ZuObjectRef tool_palette2;
    ZuObjectRef page_dlg;
    ZuObjectRef layer_dlg;
    CDefDlgRef def_dlg;
    ZuObjectRef sample_dlg;
    CSetupDlgRef setup_dlg;
    ZuObjectRef property_dlg;
    CFilenameDlgRef filename_open;
    CFilenameDlgRef filename_save;
    CQuestionDlgRef question_file_save;
    CQuestionDlgRef question_file_delete;
    CQuestionDlgRef question_wait;
    ZuObjectRef print_dlg;
    CExportDlgRef export_dlg;
    CSplashWindowRef splash_window;

    void ReleaseHandles();
    // The definitions every new object starts with, in the attributes
    // dialog.
    void InstallDefaultDefinitions();
    // The properties dialog behind its handle; empty without one.
    CPropertyDlgRef PropertyDlg() const;
};
ZU_CLASS_END(App)

#endif
