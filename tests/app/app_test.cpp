// The program's start-up and its application object: what the user sees
// when Initialise returns, the clipboards, the editing engine's shell and
// quitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/commands.h"
#include "app/pagedlg.h"
#include "app/pageview.h"
#include "app/toolpalette.h"
#include "app/tree.h"
#include "si/rtclass.h"
#include "tests/app/shelltest.h"
#include "tests/support/debugcapture.h"
#include "tests/support/scratchdir.h"
#include "tests/support/selfrun.h"

namespace {

TEST_F(ShellTest, StartUpShowsTheMainWindowAndHidesTheSplash)
{
    ASSERT_TRUE(Main().IsValid());
    const ZuWindowRef& main = Main()->RetWindow();
    ASSERT_TRUE(main.IsValid());
    EXPECT_TRUE(main->IsVisible());
    EXPECT_EQ(app->RetMainWindow(), main);
    ZuStringRef title;
    ASSERT_TRUE(main->GetTitle(title));
    EXPECT_STREQ(title->AccessLatin(), "Lumbra");
    ASSERT_TRUE(app->RetSplashWindow().IsValid());
    ASSERT_TRUE(app->RetSplashWindow()->RetWindow().IsValid());
    EXPECT_FALSE(app->RetSplashWindow()->RetWindow()->IsVisible());
    // A new, empty document, the one the main window holds.
    ASSERT_TRUE(app->RetDocument().IsValid());
    EXPECT_EQ(Main()->RetDocument(), app->RetDocument());
    EXPECT_FALSE(app->RetDocument()->IsModified());
    // The tool palette "Outils" holds the drawing tools of the page view;
    // the pop-up palette waits hidden.
    ASSERT_TRUE(app->RetToolPalette().IsValid());
    ASSERT_TRUE(app->RetToolPalette2().IsValid());
    CToolPaletteRef tools(app->RetToolPalette());
    ASSERT_TRUE(tools->RetWindow()->GetTitle(title));
    EXPECT_STREQ(title->AccessLatin(), "Outils");
    EXPECT_EQ(tools->GetCurrentTool(1), 0);
    EXPECT_EQ(tools->GetCurrentTool(2), 10);
    EXPECT_TRUE(tools->RetPageView() == Main()->RetPageView());
    EXPECT_FALSE(CToolPaletteRef(app->RetToolPalette2())->RetWindow()->IsVisible());
    // The pages and layers palettes and the properties and print dialogs
    // exist from start-up and wait hidden.
    for (const ZuObjectRef& palette : {app->RetPageDlg(), app->RetLayerDlg()}) {
        ASSERT_TRUE(palette.IsValid());
        EXPECT_FALSE(CPageDlgRef(palette)->IsVisible());
    }
    // The boxes of the file conversation exist from start-up, named for
    // their answers, and stay hidden until the page view asks.
    struct Box {
        ZuObjectRef dialog;
        ZuAtomRef name;
        ZuWindowRef window;
    };
    const Box boxes[] = {
        {app->RetQuestionFileSave(), app->RetQuestionFileSave()->RetUserName(),
         app->RetQuestionFileSave()->RetWindow()},
        {app->RetQuestionFileDelete(), app->RetQuestionFileDelete()->RetUserName(),
         app->RetQuestionFileDelete()->RetWindow()},
        {app->RetQuestionWait(), app->RetQuestionWait()->RetUserName(),
         app->RetQuestionWait()->RetWindow()},
        {app->RetFilenameOpen(), app->RetFilenameOpen()->RetUserName(),
         app->RetFilenameOpen()->RetWindow()},
        {app->RetFilenameSave(), app->RetFilenameSave()->RetUserName(),
         app->RetFilenameSave()->RetWindow()},
        {app->RetExportDlg(), app->RetExportDlg()->RetUserName(), app->RetExportDlg()->RetWindow()},
    };
    const char* const names[] = {"question_file_save", "question_file_delete", "question_wait",
                                 "filename_open",      "filename_save",        "export"};
    for (size_t i = 0; i < sizeof boxes / sizeof boxes[0]; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(boxes[i].dialog.IsValid());
        ASSERT_TRUE(boxes[i].name.IsValid());
        EXPECT_STREQ(boxes[i].name->RetText(), names[i]);
        ASSERT_TRUE(boxes[i].window.IsValid());
        EXPECT_FALSE(boxes[i].window->IsVisible());
    }
}

TEST_F(ShellTest, TheApplicationIsTheEditingEnginesShell)
{
    EXPECT_EQ(&RetEditShell(), static_cast<IEditShell*>(app.RetRawObject()));
    EXPECT_FALSE(RetEditShell().HasClipboardTree());
    CTreeRef tree = ZuNew<CTree>(nullptr);
    RetEditShell().SetClipboard(tree);
    EXPECT_TRUE(RetEditShell().HasClipboardTree());
    EXPECT_EQ(app->RetClipboard(), tree);
    // A copy of the handle: the clipboard keeps its tree.
    CTreeRef copy = app->RetClipboard();
    copy = CTreeRef();
    EXPECT_EQ(app->RetClipboard(), tree);

    EXPECT_FALSE(RetEditShell().HasClipboardText());
    app->SetClipboardText(ZuStringRef("Bonjour"));
    EXPECT_TRUE(RetEditShell().HasClipboardText());
    EXPECT_STREQ(app->RetClipboardText()->AccessLatin(), "Bonjour");
    app->SetClipboardText(ZuStringRef());
    EXPECT_FALSE(RetEditShell().HasClipboardText());
}

TEST_F(ShellTest, QuitApplicationQuitsAtOnceEvenWithAChangedDocument)
{
    app->RetDocument()->SetModified(true);
    EXPECT_FALSE(QuitPending());
    const auto windows = app->RetWindowNum();
    EXPECT_TRUE(app->Action(ZuAtomRef("QuitApplication"), ZuObjectRef(), 0));
    EXPECT_TRUE(QuitPending());
    // Nothing was asked: no new window came up, the question stays hidden.
    EXPECT_EQ(app->RetWindowNum(), windows);
    EXPECT_FALSE(app->RetQuestionFileSave()->RetWindow()->IsVisible());
}

TEST_F(ShellTest, ClosingTheMainWindowQuitsThroughThePageView)
{
    ASSERT_TRUE(Main()->RetPageView().IsValid());
    ASSERT_NE(Main()->RetPageView()->RetRuntime()->FindActor(ZuAtomRef("FileQuit")), nullptr);
    W32_HeadlessCloseBySystem(Hwnd(Main()->RetWindow()));
    const ZuEventRef& e = ZuEvent::Current();
    bool quit = false;
    for (int i = 0; i < 20 && !quit; ++i) {
        if (!e->WaitForEvent())
            quit = true;
        else
            e->DispatchEvent();
    }
    EXPECT_TRUE(quit);
}

// Start-up goes on when the program's sheets are missing or damaged: the
// pictures are missing, nothing else.
class ShellWithoutSheets : public ShellTest {
protected:
    void SetUp() override
    {
        keep_scratch_folder = true;
        initialise = false;
        ShellTest::SetUp();
    }
};

TEST_F(ShellWithoutSheets, StartUpGoesOnWithMissingOrDamagedSheets)
{
    // The generic sheet is missing, the icons are cut PNG bytes, the
    // cursors not a PNG at all.
    std::ofstream(scratch.Path() + "/lumbra_icons.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18);
    std::ofstream(scratch.Path() + "/lumbra_cursors.png", std::ios::binary) << "pas une image";
    app->Initialise(true);
    Pump();
    ASSERT_TRUE(Main().IsValid());
    EXPECT_TRUE(Main()->RetWindow()->IsVisible());
    ZuIconRecordRef icon;
    EXPECT_FALSE(ZuLookMan::Current()->GetIconRecord(ZuAtomRef("lumbra_Generic"), icon, 0));
    EXPECT_FALSE(ZuLookMan::Current()->GetIconRecord(ZuAtomRef("lumbra_Icon138"), icon, 0));
}

// An interpreter that cannot start (its font map has an entry it refuses)
// draws nothing for the whole session: the user is told once why, in the
// interpreter's own words, and the program goes on without it: a document
// is saved and opened back, the page redrawn, an export and a print tell
// that the interpreter could not start, the program quits, and no other
// box comes. The start is the process's one: the test program runs
// itself with the test below, the map on the interpreter's search path.
TEST(ShellStart, AnInterpreterThatCannotStartIsToldOnceAndTheRestWorks)
{
    const struct {
        const char* map;
        const char* cause;
    } cases[] = {
        {"/X 123 ;\n", "Fontmap entry for X has an invalid file or alias name!  Giving up."},
        {"/X ;\n", "Fontmap entry for X ends prematurely!  Giving up."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        ScratchDir dir;
        std::ofstream(dir.Path() + "/Fontmap") << c.map;
        std::string output;
        EXPECT_TRUE(RunDisabledTestApart(
            "GS_LIB='" + dir.Path() + "' LUMBRA_START_CAUSE='" + c.cause + "' LUMBRA_START_DIR='" +
                dir.Path() + "'",
            "ShellWithoutInterpreter.DISABLED_ItsCauseIsToldOnceAndTheRestWorks", 120,
            dir.Path() + "/child.log", output))
            << output;
    }
}

class ShellWithoutInterpreter : public ShellTest {
protected:
    void SetUp() override
    {
        initialise = false;
        ShellTest::SetUp();
    }
};

TEST_F(ShellWithoutInterpreter, DISABLED_ItsCauseIsToldOnceAndTheRestWorks)
{
    const char* cause = std::getenv("LUMBRA_START_CAUSE");
    const char* dir = std::getenv("LUMBRA_START_DIR");
    ASSERT_TRUE(cause != nullptr && dir != nullptr);
    DebugCapture capture;
    app->Initialise(true);
    Pump();
    ASSERT_EQ(capture.Boxes().size(), 1u);
    const std::string told = capture.Boxes()[0].text;
    EXPECT_EQ(told.find("L'interpr\xe9teur PostScript n'a pas pu d\xe9marrer"), 0u) << told;
    EXPECT_NE(told.find(cause), std::string::npos) << told;

    ASSERT_TRUE(Main().IsValid());
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    for (int i = 0; i < 3; ++i) {
        view->Redraw(true);
        Pump();
    }
    const std::string name = std::string(dir) + "/plan.lumbra";
    app->RetDocument()->SetModified(true);
    EXPECT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
    EXPECT_TRUE(std::filesystem::file_size(name) > 0);
    EXPECT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    view->Redraw(true);
    Pump();
    // An export and a print say that the interpreter could not start, and
    // why, rather than blame the device or the printer.
    const std::string image = std::string(dir) + "/page.gif";
    const double size[2] = {105.0, 148.5};
    EXPECT_FALSE(
        view->ExportRun(ZuStringRef(image.c_str()), size, 72, 8, ZuStringRef("gifgray"), 0));
    EXPECT_FALSE(view->PrintRun({60.0, 0.785398, 1, false, false}));
    EXPECT_FALSE(std::filesystem::exists(image));
    const std::string notStarted = "l'interpr\xe9teur PostScript n'a pas pu d\xe9marrer.\n";
    const std::string said[2] = {"Impossible de cr\xe9"
                                 "er l'image \xab " +
                                     image + " \xbb :\n" + notStarted,
                                 "Impossible d'imprimer la page :\n" + notStarted};
    const auto boxes = capture.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        const std::string& box = boxes[size_t(i) + 1].text;
        EXPECT_EQ(box.compare(0, said[i].size(), said[i]), 0) << box;
        EXPECT_NE(box.find(cause), std::string::npos) << box;
    }
    EXPECT_TRUE(app->Action(ZuAtomRef("QuitApplication"), ZuObjectRef(), 0));
    EXPECT_TRUE(QuitPending());
    EXPECT_EQ(capture.Boxes().size(), 3u);
}

} // namespace
