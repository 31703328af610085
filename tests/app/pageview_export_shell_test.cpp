// Export in the running program: the command opens the export dialog over
// the page, the dialog's "Exporter" writes the image it describes while
// the busy box is shown, and a failure closes the box and says why.
#include <gtest/gtest.h>

#include "app/grarect.h"
#include "app/pageview.h"
#include "app/printdlg.h"
#include "app/selectobject.h"
#include "app/treenode.h"
#include "si/rtclass.h"
#include "tests/app/shelltest.h"
#include "tests/support/debugcapture.h"
#include "tests/support/scratchdir.h"
#include "w32/headless.h"
#include "w32/printdlg.h"
#include "w32/winuser.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

// A square whose drawing on paper presses Escape, once: the user's key
// while the busy box shows, at a known point of the export.
ZU_HANDLE(TEscapeRect, CGraRect)
class TEscapeRect : public CGraRect {
    ZU_CLASS(TEscapeRect, CGraRect)
public:
    TEscapeRect() {}
    bool Draw(CGraPortRef& port, int flags) override
    {
        if ((flags & CGraObject::DRAW_ON_PAPER) != 0 && presses > 0) {
            --presses;
            W32_HeadlessKey(VK_ESCAPE, 0x01, false, true);
            W32_HeadlessKey(VK_ESCAPE, 0x01, false, false);
        }
        return CGraRect::Draw(port, flags);
    }
    int presses = 0;
};
ZU_CLASS_END(TEscapeRect)
ZU_IMPLEMENT_CLASS(TEscapeRect, "tests/app/pageview_export_shell_test", ZU_CLASS_PLAIN)

namespace {

class ExportShellTest : public ShellTest {
protected:
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }
    static std::string Text(const ZuStringRef& s)
    {
        return s.IsValid() && s->AccessLatin() ? s->AccessLatin() : "";
    }
    static std::string ReadAll(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Return in the dialog: "Exporter".
    void PressReturn()
    {
        W32_HeadlessKey(VK_RETURN, 0x1C, false, true);
        W32_HeadlessKey(VK_RETURN, 0x1C, false, false);
        Pump();
        // The main loop's turn for the asynchronous reports.
        app->FireAsyncEvents();
    }
};

} // namespace

TEST_F(ExportShellTest, TheDialogsExportWritesTheImageUnderTheBusyBox)
{
    ScratchDir dir;
    CPageViewRef view = View();
    ASSERT_TRUE(view.IsValid());
    CExportDlgRef dlg = app->RetExportDlg();
    CQuestionDlgRef busy = app->RetQuestionWait();
    ASSERT_TRUE(dlg.IsValid());
    ASSERT_TRUE(busy.IsValid());
    // The print dialog opens over the page; cancelled, it prints nothing.
    EXPECT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FilePrint"), ZuObjectRef(), 0));
    Pump();
    const CPrintDlgRef print(app->RetPrintDlg());
    ASSERT_TRUE(print.IsValid());
    EXPECT_TRUE(print->RetWindow()->IsVisible());
    print->OnClose();
    app->FireAsyncEvents();
    EXPECT_FALSE(print->RetWindow()->IsVisible());

    struct {
        const char* device;
        const char* name;
        bool written;
    } const cases[] = {{"png16m", "carte", true}, {"nosuchdevice", "rate", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.device);
        ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FileExport"), ZuObjectRef(), 0));
        Pump();
        ASSERT_TRUE(dlg->RetWindow()->IsVisible());
        const double size[2] = {210, 297};
        ASSERT_TRUE(dlg->SetSettings(size, 300, 24, k.device, 0));
        ASSERT_TRUE(dlg->SetFilename(ZuStringRef(k.name)));
        const std::string file = Text(dlg->RetFilename());
        DebugCapture capture;
        PressReturn();
        EXPECT_FALSE(dlg->RetWindow()->IsVisible());
        // The busy box was opened with its text and is closed again.
        EXPECT_EQ(Text(busy->RetSecondLine()->RetText()), "Cr\xe9"
                                                          "ation de l'image en cours ...");
        EXPECT_FALSE(busy->RetWindow()->IsVisible());
        EXPECT_EQ(view->RetPointerShape(), -2);
        const std::string bytes = ReadAll(file);
        if (k.written) {
            ASSERT_GT(bytes.size(), 24u);
            EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
            EXPECT_TRUE(capture.Boxes().empty());
        } else {
            EXPECT_TRUE(bytes.empty());
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_NE(capture.LastBox().text.find(file), std::string::npos);
        }
    }
}

// A name typed into the dialog that leads nowhere: the box says why, as a
// save says it, and nothing is written.
TEST_F(ExportShellTest, ATypedNameThatLeadsNowhereIsToldWhy)
{
    ScratchDir dir;
    CPageViewRef view = View();
    CExportDlgRef dlg = app->RetExportDlg();
    const struct {
        std::string typed;
        const char* cause;
    } cases[] = {
        // 250 characters with the extension the dialog adds.
        {std::string(246, 'l'), "le nom du fichier est trop long."},
        {"nulle/carte", "le dossier n'existe pas."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FileExport"), ZuObjectRef(), 0));
        Pump();
        ASSERT_TRUE(dlg->RetWindow()->IsVisible());
        const double size[2] = {210, 297};
        ASSERT_TRUE(dlg->SetSettings(size, 72, 24, "png16m", 0));
        ASSERT_TRUE(dlg->SetFilename(ZuStringRef(c.typed.c_str())));
        const std::string file = Text(dlg->RetFilename());
        ASSERT_EQ(file, c.typed + ".png");
        DebugCapture capture;
        PressReturn();
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Impossible de cr\xe9"
                                          "er l'image \xab " +
                                              file + " \xbb :\n" + c.cause);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ExportShellTest, PrintingWithoutAPrinterKeepsEveryFileAndSaysWhereThePageWent)
{
    CPageViewRef view = View();
    // The desktop in UTF-8 on the disk, holding a file of the user's by the
    // name a first print would take (a short folder: the scratch folders'
    // names are too long for a print's file).
    char folder[] = "/tmp/lumbra-print-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string desktop = std::string(folder) + "/Bureau \xc3\xa9t\xc3\xa9";
    const std::string shown = std::string(folder) + "/Bureau \xe9t\xe9/";
    ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
    std::ofstream(desktop + "/lumbra.pdf", std::ios::binary) << "mon fichier";
    const char* old_desktop = std::getenv("XDG_DESKTOP_DIR");
    const std::string kept = old_desktop ? old_desktop : "";
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    W32_ScriptPrintService(0, nullptr);
    const CPrintDlgRef print(app->RetPrintDlg());
    std::string first;
    for (const char* name : {"lumbra-2.pdf", "lumbra-3.pdf"}) {
        SCOPED_TRACE(name);
        // "Imprimer...", then the dialog's "Imprimer" (Return).
        ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FilePrint"), ZuObjectRef(), 0));
        Pump();
        ASSERT_TRUE(print->RetWindow()->IsVisible());
        DebugCapture capture;
        PressReturn();
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text,
                  "Aucune imprimante n'est disponible : la page a \xe9t\xe9 enregistr\xe9"
                  "e au format PDF dans le fichier\n" +
                      shown + name);
        const std::string bytes = ReadAll(desktop + "/" + name);
        EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
        if (first.empty())
            first = bytes;
    }
    // Nothing replaced: the user's file, then the first print.
    EXPECT_EQ(ReadAll(desktop + "/lumbra.pdf"), "mon fichier");
    EXPECT_EQ(ReadAll(desktop + "/lumbra-2.pdf"), first);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (old_desktop)
        setenv("XDG_DESKTOP_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_DESKTOP_DIR");
    W32_ScriptPrintService(-1, nullptr);
}

TEST_F(ExportShellTest, AnExportToAnAccentedNameIsWrittenUnderItsUtf8Name)
{
    ScratchDir dir;
    CPageViewRef view = View();
    CExportDlgRef dlg = app->RetExportDlg();
    ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FileExport"), ZuObjectRef(), 0));
    Pump();
    ASSERT_TRUE(dlg->RetWindow()->IsVisible());
    const double size[2] = {210, 297};
    ASSERT_TRUE(dlg->SetSettings(size, 72, 24, "png16m", 0));
    ASSERT_TRUE(dlg->SetFilename(ZuStringRef("carte-\xe9t\xe9")));
    DebugCapture capture;
    PressReturn();
    EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
    const std::string bytes = ReadAll(dir.Path() + "/carte-\xc3\xa9t\xc3\xa9.png");
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
    EXPECT_TRUE(ReadAll(dir.Path() + "/carte-\xe9t\xe9.png").empty());
}

// Escape pressed while "Création de l'image en cours ..." shows stops the
// export: the drawings after it are not written, the file of that name
// keeps its bytes, no temporary file is left and no box follows. The next
// export writes the whole page.
TEST_F(ExportShellTest, EscapeInTheBusyBoxStopsTheExportAndKeepsTheFile)
{
    ScratchDir dir;
    CPageViewRef view = View();
    CExportDlgRef dlg = app->RetExportDlg();
    CQuestionDlgRef busy = app->RetQuestionWait();
    CTreeNodeRef parent;
    view->RetSelectObject()->GetEditParent(parent);
    ASSERT_TRUE(parent.IsValid());
    const auto attach = [&](const CGraRectRef& r, double x, double y) {
        const DPoint corners[2] = {{x, y}, {x + 20, y + 20}};
        r->SetPoints(corners, 2);
        CTreeNodeRef n = ZuNew<CTreeNode>(Zuvi_app_zone);
        n->SetObject(r);
        n->InsertLastChild(parent);
        return n;
    };
    // A square, the one that presses Escape, and a square after them.
    attach(ZuNew<CGraRect>(Zuvi_app_zone), -80, 0);
    TEscapeRectRef escape = ZuNew<TEscapeRect>(Zuvi_app_zone);
    attach(escape, -40, 0);
    CTreeNodeRef after = attach(ZuNew<CGraRect>(Zuvi_app_zone), 50, 0);
    const std::string capture_file = dir.Path() + "/sent.ps";
    GSContext::SetCaptureFile(capture_file.c_str());
    std::ofstream(dir.Path() + "/carte.png", std::ios::binary) << "l'image d'avant";
    // Escape pressed halfway, then as the last drawing goes (the page is
    // then made, and not kept), then not at all.
    for (const int run : {0, 1, 2}) {
        const bool stop = run < 2;
        SCOPED_TRACE(run);
        escape->presses = stop ? 1 : 0;
        if (run == 1)
            after->Unlink();
        if (run == 2)
            after->InsertLastChild(parent);
        std::remove(capture_file.c_str());
        ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FileExport"), ZuObjectRef(), 0));
        Pump();
        ASSERT_TRUE(dlg->RetWindow()->IsVisible());
        const double size[2] = {210, 297};
        ASSERT_TRUE(dlg->SetSettings(size, 72, 24, "png16m", 0));
        ASSERT_TRUE(dlg->SetFilename(ZuStringRef("carte")));
        DebugCapture capture;
        PressReturn();
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
        EXPECT_FALSE(busy->RetWindow()->IsVisible());
        const std::string sent = ReadAll(capture_file);
        EXPECT_NE(sent.find("-80.000000 0.000000 moveto"), std::string::npos);
        EXPECT_EQ(sent.find("50.000000 0.000000 moveto") != std::string::npos, run == 2);
        const std::string bytes = ReadAll(dir.Path() + "/carte.png");
        if (stop) {
            EXPECT_EQ(bytes, "l'image d'avant");
        } else {
            ASSERT_GT(bytes.size(), 24u);
            EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos);
    }
    GSContext::SetCaptureFile(nullptr);
}
