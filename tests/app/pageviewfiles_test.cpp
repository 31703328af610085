// The page view's documents in the running shell: names, the conversation
// of new, open, save and quit through the program's boxes (answered as a
// user answers them, by their buttons), and what failures leave behind.
#include <gtest/gtest.h>

#include "app/docfile.h"
#include "app/exportdlg.h"
#include "app/filenamedlg.h"
#include "app/gragroup.h"
#include "app/grarect.h"
#include "app/pageview.h"
#include "app/questiondlg.h"
#include "app/sampledlg.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "ghost/gslibmain.h"
#include "sd/common/sd_filedir.h"
#include "si/rtclass.h"
#include "si/storagesync.h"
#include "tests/app/shelltest.h"
#include "tests/support/debugcapture.h"
#include "tests/support/unprivileged.h"
#include "tests/support/stepsapart.h"
#include "w32/names.h"
#include "w32/printdlg.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

// An object the storage writes and refuses to read back: its class cannot
// be stored.
ZU_HANDLE(TUnreadableInView, ZuObject)
class TUnreadableInView : public ZuObject {
    ZU_CLASS(TUnreadableInView, ZuObject)
public:
    TUnreadableInView() {}
};
ZU_CLASS_END(TUnreadableInView)
ZU_IMPLEMENT_CLASS(TUnreadableInView, "tests/app/pageviewfiles_test", ZU_CLASS_NOT_STORED)

// An object with the object part alone, its class name as long as
// "ZuRuntime": renamed in a file, its record is a class record's.
ZU_HANDLE(TOldClass, ZuObject)
class TOldClass : public ZuObject {
    ZU_CLASS(TOldClass, ZuObject)
public:
    TOldClass() {}
};
ZU_CLASS_END(TOldClass)
ZU_IMPLEMENT_CLASS(TOldClass, "tests/app/pageviewfiles_test", ZU_CLASS_PLAIN)

// A class handle then an object slot. With `as_written` set both are that
// object, as an earlier version wrote a class handle: the class record
// itself, here met again from the object slot.
ZU_HANDLE(TClassThenObjectInView, ZuObject)
class TClassThenObjectInView : public ZuObject {
    ZU_CLASS(TClassThenObjectInView, ZuObject)
public:
    TClassThenObjectInView() {}
    ZuRuntimeRef kind;
    ZuObjectRef object;
    ZuObjectRef as_written;

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        ZuObject::StoreInstance(s);
        s << ZuStorageSync::begin;
        if (as_written.IsValid())
            s << as_written << as_written;
        else
            s << kind << object;
        s << ZuStorageSync::end;
    }
    void RestoreInstance(const ZuStorageRef& s) override
    {
        ZuObject::RestoreInstance(s);
        s >> ZuStorageSync::begin >> kind >> object >> ZuStorageSync::end;
    }
};
ZU_CLASS_END(TClassThenObjectInView)
ZU_IMPLEMENT_CLASS(TClassThenObjectInView, "tests/app/pageviewfiles_test", ZU_CLASS_PLAIN)

namespace {

class PageViewFilesTest : public ShellTest {
protected:
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }
    std::string Path(const std::string& name) const { return scratch.Path() + "/" + name; }
    static std::string Latin(const ZuStringRef& s)
    {
        return s.IsValid() ? std::string(s->AccessLatin()) : "<null>";
    }
    std::string Title() const
    {
        ZuStringRef title;
        Main()->RetWindow()->GetTitle(title);
        return Latin(title);
    }
    static std::string Line(const ZuTextTagRef& tag) { return Latin(tag->RetText()); }
    // Whether a question's line shows "Le fichier <path><rest>": whole, or,
    // where the scratch folder's path makes it too long for the box, with
    // the path's first folders given up for "..." (the words before it,
    // the file's own name and the rest whole); and fits in the box.
    static ::testing::AssertionResult Shows(const ZuTextTagRef& tag, const std::string& path,
                                            const std::string& rest)
    {
        const std::string shown = Line(tag);
        const std::string text = "Le fichier " + path + rest;
        double width = 0, height = 0, needed = 0;
        tag->GetSize(width, height);
        tag->GetMinSize(needed, height);
        if (needed > width)
            return ::testing::AssertionFailure() << "\"" << shown << "\" is too wide";
        bool kept = shown == text;
        for (size_t slash = path.find('/', 1); !kept && slash != std::string::npos;
             slash = path.find('/', slash + 1))
            kept = shown == "Le fichier ..." + path.substr(slash) + rest;
        if (kept)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows \"" << shown << "\" for \"" << text << "\"";
    }
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Objects of layer 0 of page 0.
    int ObjectCount() const
    {
        CTreeNodeRef layer;
        View()->RetDocument()->GetTree()->GetNode(layer, 0, 0);
        int n = 0;
        for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid(); c = c->RetNext())
            ++n;
        return n;
    }
    // A document file, written as another program could write it (not
    // read back), whose layer holds a group of a rectangle: with `itself`
    // the group's node also holds two children that hold the group; else
    // the layer holds the rectangle in a second node.
    static bool WriteHeldTwice(const std::string& path, bool itself)
    {
        const CDocumentRef doc = ZuNew<CDocument>(Zuvi_app_zone);
        doc->Reset();
        std::vector<CTreeNodeRef> again;
        const auto hold = [](const ZuObjectRef& o, const CTreeNodeRef& parent) {
            CTreeNodeRef n = ZuNew<CTreeNode>(Zuvi_app_zone);
            n->InsertLastChild(parent);
            n->SetObject(o);
            return n;
        };
        const CTreeNodeRef layer =
            hold(NewGraObject(CGraObjectRef::RetRuntime()),
                 hold(NewGraObject(CGraObjectRef::RetRuntime()), doc->GetTree()->RetRoot()));
        const CGraObjectRef group = NewGraObject(CGraGroupRef::RetRuntime());
        const CGraObjectRef rect = NewGraObject(CGraRectRef::RetRuntime());
        const DPoint corners[2] = {{10.0, 10.0}, {40.0, 30.0}};
        rect->SetPoints(corners, 2);
        const CTreeNodeRef own = hold(group, layer);
        hold(rect, own);
        if (itself)
            again = {hold(group, own), hold(group, own)};
        else
            again = {hold(rect, layer)};
        // The group's node is its own.
        group->SetTreeNode(own);
        const bool written = WriteArchiveFile(
            ZuStringRef(path.c_str()), [&doc](const ZuStorageRef& s) { s << doc; }, nullptr);
        for (const CTreeNodeRef& n : again)
            n->RetObject() = ZuObjectRef();
        doc->Delete();
        return written;
    }
    // One object added to the document, as an edit would, marking it
    // changed.
    void AddObject()
    {
        CTreeNodeRef layer;
        View()->RetDocument()->GetTree()->GetNode(layer, 0, 0);
        CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
        node->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
        node->InsertLastChild(layer);
        View()->RetDocument()->SetModified(true);
    }
    bool Shown(const ZuWindowRef& w) const { return w.IsValid() && w->IsVisible(); }
    // The events, then the answers reported meanwhile, as the main loop
    // serves them.
    void Serve()
    {
        Pump();
        app->FireAsyncEvents();
        Pump();
    }
    // The tasks that write a whole file, as the tests run them on the page
    // of 105 by 148 mm: the samples saved by the samples palette's button
    // (the palette shown), the page exported at 72 dpi in 24-bit PNG or
    // 8-bit GIF, and printed into a PDF file through a scripted print
    // dialog.
    bool SaveSamples(const std::string& name)
    {
        const CSampleDlgRef samples(app->RetSampleDlg());
        View()->RetDocument()->SetSampleFileName(ZuStringRef(name.c_str()));
        samples->Update(false);
        return samples->OnButtonSave();
    }
    bool ExportPage(const std::string& name, bool gif)
    {
        const double size[2] = {105, 148};
        return View()->ExportRun(ZuStringRef(name.c_str()), size, 72, gif ? 8 : 24,
                                 ZuStringRef(gif ? "gif8" : "png16m"), 0);
    }
    bool PrintToFile(const std::string& name)
    {
        PRINTDLGA answer;
        W32_DefaultPrintSettings(&answer);
        answer.Flags |= PD_PRINTTOFILE;
        std::snprintf(answer.szFile, sizeof answer.szFile, "%s", name.c_str());
        W32_ScriptPrintDialog(TRUE, &answer);
        return View()->PrintRun({60.0, 0.785398, 1, false, false});
    }
    // What the box of each failed task says of the file and the cause.
    static std::string NotSaved(const std::string& name, const std::string& cause)
    {
        return "Le fichier " + name + " n'a pas pu \xeatre enregistr\xe9 : " + cause + ".";
    }
    static std::string NoImage(const std::string& name, const std::string& cause)
    {
        return "Impossible de cr\xe9"
               "er l'image \xab " +
               name + " \xbb :\n" + cause + ".";
    }
    static std::string NotPrinted(const std::string& name, const std::string& cause)
    {
        return "Impossible d'imprimer la page dans le fichier\n" + name + " :\n" + cause + ".";
    }
    CQuestionDlgRef SaveQuestion() const { return app->RetQuestionFileSave(); }
    CQuestionDlgRef DeleteQuestion() const { return app->RetQuestionFileDelete(); }
};

} // namespace

TEST_F(PageViewFilesTest, NamesGetTheDocumentExtension)
{
    struct Case {
        const char* name;
        bool save;
        const char* out;
    };
    const std::string longName(600, 'n');
    const Case cases[] = {
        {"plan", false, "plan.lumbra"},    {"A.LUMBRA", false, "A.LUMBRA"},
        {"b.RaVoNa", false, "b.RaVoNa"},   {"b.RaVoNa", true, "b.lumbra"},
        {"x", false, "x.lumbra"},          {"dessin.ravona.lumbra", true, "dessin.ravona.lumbra"},
        {longName.c_str(), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name).substr(0, 20) + (c.save ? " save" : " open"));
        ZuStringRef out;
        ASSERT_TRUE(CPageView::CheckFileName(ZuStringRef(c.name), c.save, out));
        EXPECT_EQ(Latin(out), c.out ? std::string(c.out) : longName + ".lumbra");
    }
    ZuStringRef out;
    EXPECT_FALSE(CPageView::CheckFileName(ZuStringRef(""), false, out));
    EXPECT_FALSE(CPageView::CheckFileName(ZuStringRef(), true, out));
}

TEST_F(PageViewFilesTest, NewDocumentStartsAFreshOne)
{
    CPageViewRef view = View();
    AddObject();
    view->RetView()->zoom = 7.0;
    view->RetView()->switches[CView::SHOW_GRID] = true;
    view->RetView()->PushZoomHistory();
    ASSERT_TRUE(view->NewDocument());
    const CViewRef v = view->RetView();
    EXPECT_DOUBLE_EQ(v->zoom, 2.834645669291339);
    EXPECT_EQ(v->x, 0.5);
    EXPECT_EQ(v->y, 0.5);
    EXPECT_FALSE(v->switches[CView::SHOW_GRID]);
    EXPECT_FALSE(v->switches[CView::GRID_MAGNETISM]);
    EXPECT_EQ(v->values[4], 10.0);
    EXPECT_EQ(v->values[5], 10.0);
    EXPECT_EQ(v->RetHistoryCount(), 0);
    EXPECT_EQ(v->current_page, 0);
    EXPECT_EQ(v->current_layer, 0);
    const CTreeNodeRef root = view->RetDocument()->GetTree()->RetRoot();
    ASSERT_TRUE(root->RetFirstChild().IsValid());
    EXPECT_FALSE(root->RetFirstChild()->RetNext().IsValid());
    ASSERT_TRUE(root->RetFirstChild()->RetFirstChild().IsValid());
    EXPECT_FALSE(root->RetFirstChild()->RetFirstChild()->RetNext().IsValid());
    EXPECT_EQ(ObjectCount(), 0);
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_FALSE(view->RetSelectObject()->CanUndo());
    EXPECT_FALSE(view->RetSelectObject()->CanRedo());
    EXPECT_FALSE(view->IsConverted());
    EXPECT_EQ(Title(), "Lumbra");
    EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
}

TEST_F(PageViewFilesTest, SaveThenOpenGivesAnEqualDocument)
{
    CPageViewRef view = View();
    AddObject();
    const std::string first = Path("plan.lumbra"), second = Path("copie.lumbra");
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(first.c_str())));
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_EQ(Title(), "Lumbra - " + first);
    const CDocumentRef before = view->RetDocument();

    ASSERT_TRUE(view->NewDocument());
    EXPECT_EQ(Title(), "Lumbra");
    ASSERT_TRUE(view->OpenDocument(ZuStringRef(first.c_str())));
    EXPECT_FALSE(view->RetDocument() == before);
    EXPECT_TRUE(app->RetDocument() == view->RetDocument());
    EXPECT_EQ(Title(), "Lumbra - " + first);
    EXPECT_EQ(ObjectCount(), 1);
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(second.c_str())));
    EXPECT_EQ(FileBytes(first), FileBytes(second));
    EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
}

TEST_F(PageViewFilesTest, AFailedOpeningLeavesEverythingAsItWas)
{
    CPageViewRef view = View();
    AddObject();
    const std::string good = Path("bon.lumbra");
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(good.c_str())));
    AddObject();
    const std::string whole = FileBytes(good);
    mkdir(Path("dossier.lumbra").c_str(), 0700);
    std::ofstream(Path("vide.lumbra"), std::ios::binary);
    std::ofstream(Path("autre.lumbra"), std::ios::binary) << "Ceci n'est pas un document.";
    std::ofstream(Path("coupe.lumbra"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    // A named pipe nobody writes to: read at once as an empty file, never
    // waited on.
    ASSERT_EQ(mkfifo(Path("tube.lumbra").c_str(), 0600), 0);
    ASSERT_TRUE(WriteHeldTwice(Path("boucle.lumbra"), true));
    ASSERT_TRUE(WriteHeldTwice(Path("double.lumbra"), false));
    struct Case {
        const char* name;
        const char* cause;
    };
    const Case cases[] = {
        {"absent.lumbra", "le fichier n'existe pas"},
        // An older drawing is told the same.
        {"absent.ravona", "le fichier n'existe pas"},
        {"dossier.lumbra", "ce nom est celui d'un dossier"},
        {"vide.lumbra", "ce n'est pas un document Lumbra complet"},
        {"autre.lumbra", "ce n'est pas un document Lumbra complet"},
        {"coupe.lumbra", "ce n'est pas un document Lumbra complet"},
        {"tube.lumbra", "ce n'est pas un document Lumbra complet"},
        // A group that holds itself, an object in two places: every walk
        // of the group would go round it again.
        {"boucle.lumbra", "un groupe s'y contient lui-m\xeame"},
        {"double.lumbra", "un m\xeame objet y figure \xe0 deux endroits"},
    };
    const CDocumentRef doc = view->RetDocument();
    const std::string title = Title();
    view->RetView()->zoom = 3.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        const std::string path = Path(c.name);
        EXPECT_FALSE(view->OpenDocument(ZuStringRef(path.c_str())));
        EXPECT_TRUE(view->RetDocument() == doc);
        EXPECT_TRUE(app->RetDocument() == doc);
        EXPECT_TRUE(view->RetDocument()->IsModified());
        EXPECT_EQ(ObjectCount(), 2);
        EXPECT_EQ(Title(), title);
        EXPECT_EQ(view->RetView()->zoom, 3.5);
        EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + path +
                                              " n'a pas pu \xea"
                                              "tre ouvert : " +
                                              c.cause + ".");
    }
}

TEST_F(PageViewFilesTest, AFailedSaveKeepsTheOldFileTheNameAndTheChanges)
{
    CPageViewRef view = View();
    AddObject();
    const std::string kept = Path("garde.lumbra");
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(kept.c_str())));
    const std::string old = FileBytes(kept);
    AddObject();
    mkdir(Path("rep.lumbra").c_str(), 0700);
    struct Case {
        std::string name;
        const char* cause;
    };
    const Case cases[] = {
        {Path("nulle/part.lumbra"), "le dossier n'existe pas"},
        {Path("rep.lumbra"), "ce nom est celui d'un dossier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        EXPECT_FALSE(view->SaveDocument(ZuStringRef(c.name.c_str())));
        EXPECT_TRUE(view->RetDocument()->IsModified());
        EXPECT_EQ(Latin(view->RetFileName()), kept);
        EXPECT_EQ(Title(), "Lumbra - " + kept);
        EXPECT_EQ(FileBytes(kept), old);
        EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + c.name +
                                              " n'a pas pu \xea"
                                              "tre enregistr\xe9 : " +
                                              c.cause + ".");
    }
    // A save that fails continues nothing: the quit waiting on it stays
    // undone.
    view->FileQuit();
    Serve();
    ASSERT_TRUE(Shown(SaveQuestion()->RetWindow()));
    std::remove(kept.c_str());
    mkdir(kept.c_str(), 0700);
    DebugCapture capture;
    SaveQuestion()->OnClickButton1();
    Serve();
    EXPECT_FALSE(QuitPending());
    EXPECT_TRUE(Shown(Main()->RetWindow()));
    EXPECT_TRUE(view->RetDocument()->IsModified());
    EXPECT_EQ(capture.Boxes().size(), 1u);
}

TEST_F(PageViewFilesTest, TheQuestionNamesTheDocumentAndCancelChangesNothing)
{
    CPageViewRef view = View();
    AddObject();
    ASSERT_TRUE(view->FileNew());
    Serve();
    EXPECT_EQ(view->RetPendingFileAction(), CPageView::FILE_NEW);
    ASSERT_TRUE(Shown(SaveQuestion()->RetWindow()));
    EXPECT_EQ(Line(SaveQuestion()->RetFirstLine()), "Le fichier en cours a chang\xe9.");
    EXPECT_EQ(Line(SaveQuestion()->RetSecondLine()), "Voulez-vous enregistrer les changements ?");
    // Annuler: nothing happens.
    SaveQuestion()->OnClickButton3();
    Serve();
    EXPECT_FALSE(Shown(SaveQuestion()->RetWindow()));
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_TRUE(view->RetDocument()->IsModified());
    EXPECT_EQ(view->RetPendingFileAction(), CPageView::FILE_NEW);

    // With a name, the question shows it; Non drops the changes.
    const std::string name = Path("nom.lumbra");
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
    AddObject();
    view->FileNew();
    Serve();
    EXPECT_TRUE(Shows(SaveQuestion()->RetFirstLine(), name, " a chang\xe9."));
    SaveQuestion()->OnClickButton2();
    Serve();
    EXPECT_EQ(ObjectCount(), 0);
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_EQ(Title(), "Lumbra");
}

// Every question about a file keeps its first words and the file's own
// name in view: a path too long for the box gives up whole folders, and a
// name too long even alone shows its end and what became of it.
TEST_F(PageViewFilesTest, TheQuestionsKeepTheirFirstWordsAndTheFilesName)
{
    CPageViewRef view = View();
    // Named from the test's folder, the current one, whose own path could
    // make the names too long where the clone lies deep.
    const std::string folder = std::string(30, 'f') + "/a/plan";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string question = "Voulez-vous enregistrer les changements ?";
    struct Case {
        std::string name;
        std::string changed; // the first line of the question
        std::string exists;  // the first line of the question before replacing it
    } const cases[] = {
        {folder + "/jardin partag\xe9.lumbra",
         "Le fichier .../a/plan/jardin partag\xe9.lumbra a chang\xe9.",
         "Le fichier .../a/plan/jardin partag\xe9.lumbra existe d\xe9j\xe0."},
        {folder + "/Compte rendu de la r\xe9union du conseil de septembre.lumbra",
         "Le fichier ...du conseil de septembre.lumbra a chang\xe9.",
         "Le fichier ...conseil de septembre.lumbra existe d\xe9j\xe0."},
    };
    const std::function<bool()> asks[] = {[&] { return view->FileNew(); },
                                          [&] { return view->FileOpen(); },
                                          [&] { return view->FileQuit(); }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddObject();
        ASSERT_TRUE(view->SaveDocument(ZuStringRef(c.name.c_str())));
        AddObject();
        // "Nouveau", "Ouvrir...", "Quitter", each answered "Annuler".
        for (const auto& ask : asks) {
            ask();
            Serve();
            ASSERT_TRUE(Shown(SaveQuestion()->RetWindow()));
            EXPECT_EQ(Line(SaveQuestion()->RetFirstLine()), c.changed);
            EXPECT_EQ(Line(SaveQuestion()->RetSecondLine()), question);
            SaveQuestion()->OnClickButton3();
            Serve();
        }
        // "Enregistrer sous..." the same name, answered "Non".
        view->FileSaveAs();
        Serve();
        const CFilenameDlgRef save = app->RetFilenameSave();
        ASSERT_TRUE(Shown(save->RetWindow()));
        save->SetFilename(ZuStringRef(c.name.c_str()));
        save->OnFile();
        Serve();
        ASSERT_TRUE(Shown(DeleteQuestion()->RetWindow()));
        EXPECT_EQ(Line(DeleteQuestion()->RetFirstLine()), c.exists);
        EXPECT_EQ(Line(DeleteQuestion()->RetSecondLine()), "Voulez-vous le remplacer ?");
        DeleteQuestion()->OnClickButton2();
        Serve();
    }
    EXPECT_TRUE(Shown(Main()->RetWindow()));
    EXPECT_TRUE(view->RetDocument()->IsModified());
}

TEST_F(PageViewFilesTest, SaveAndOpenAskForNames)
{
    CPageViewRef view = View();
    const CFilenameDlgRef save = app->RetFilenameSave(), open = app->RetFilenameOpen();
    save->SetFilename(ZuStringRef("ancien"));
    // A document never saved: "filename_save" with an empty name.
    EXPECT_TRUE(view->FileSave());
    Serve();
    EXPECT_EQ(view->RetPendingFileAction(), CPageView::FILE_SAVE_AS);
    ASSERT_TRUE(Shown(save->RetWindow()));
    EXPECT_EQ(Latin(save->RetFilename()), "");
    // The chosen name gets the extension.
    const std::string stem = Path("choisi");
    save->SetFilename(ZuStringRef(stem.c_str()));
    save->OnFile();
    Serve();
    EXPECT_EQ(Latin(view->RetFileName()), stem + ".lumbra");
    EXPECT_FALSE(FileBytes(stem + ".lumbra").empty());

    // Non after FileOpen: "filename_open" with an empty name.
    AddObject();
    open->SetFilename(ZuStringRef("avant"));
    view->FileOpen();
    Serve();
    EXPECT_EQ(view->RetPendingFileAction(), CPageView::FILE_OPEN);
    SaveQuestion()->OnClickButton2();
    Serve();
    ASSERT_TRUE(Shown(open->RetWindow()));
    EXPECT_EQ(Latin(open->RetFilename()), "");
    // An empty name ends silently.
    DebugCapture capture;
    open->OnFile();
    Serve();
    EXPECT_TRUE(capture.Boxes().empty());
    EXPECT_EQ(ObjectCount(), 1);
    // A chosen name opens.
    view->FileOpen();
    Serve();
    SaveQuestion()->OnClickButton2();
    Serve();
    open->SetFilename(ZuStringRef(stem.c_str()));
    open->OnFile();
    Serve();
    EXPECT_EQ(Title(), "Lumbra - " + stem + ".lumbra");
    EXPECT_EQ(ObjectCount(), 0);
}

// The program at rest waits for no tick; "Enregistrer sous..." blinks its
// name field while it is open and, cancelled or answered, leaves the loop
// at rest again.
TEST_F(PageViewFilesTest, ASaveAsDialogAnsweredLeavesTheLoopAtRest)
{
    auto waits = [&] { return app->HandleTick(ZuTime::NowGMTAbsTime(), false) >= 0; };
    CPageViewRef view = View();
    const CFilenameDlgRef save = app->RetFilenameSave();
    ASSERT_FALSE(waits());
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Enregistrer" : "Annuler");
        EXPECT_TRUE(view->FileSaveAs());
        Serve();
        ASSERT_TRUE(Shown(save->RetWindow()));
        EXPECT_TRUE(waits());
        save->SetFilename(ZuStringRef(Path("repos").c_str()));
        if (confirm)
            save->OnFile();
        else
            save->OnClose();
        Serve();
        ASSERT_FALSE(Shown(save->RetWindow()));
        EXPECT_FALSE(waits()) << "a tick is left behind";
    }
    EXPECT_FALSE(FileBytes(Path("repos.lumbra")).empty());
}

TEST_F(PageViewFilesTest, NonToReplacingAFileCancelsTheSaveAndWhatWaitsOnIt)
{
    CPageViewRef view = View();
    const std::string existing = Path("existe.lumbra");
    std::ofstream(existing, std::ios::binary) << "ancien contenu";
    AddObject();
    view->FileNew();
    Serve();
    SaveQuestion()->OnClickButton1();
    Serve();
    const CFilenameDlgRef save = app->RetFilenameSave();
    ASSERT_TRUE(Shown(save->RetWindow()));
    save->SetFilename(ZuStringRef(existing.c_str()));
    save->OnFile();
    Serve();
    ASSERT_TRUE(Shown(DeleteQuestion()->RetWindow()));
    EXPECT_TRUE(Shows(DeleteQuestion()->RetFirstLine(), existing, " existe d\xe9j\xe0."));
    EXPECT_EQ(Line(DeleteQuestion()->RetSecondLine()), "Voulez-vous le remplacer ?");
    DeleteQuestion()->OnClickButton2();
    Serve();
    EXPECT_EQ(FileBytes(existing), "ancien contenu");
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_TRUE(view->RetDocument()->IsModified());

    // Oui replaces it, then the new document follows.
    view->FileNew();
    Serve();
    SaveQuestion()->OnClickButton1();
    Serve();
    save->SetFilename(ZuStringRef(existing.c_str()));
    save->OnFile();
    Serve();
    DeleteQuestion()->OnClickButton1();
    Serve();
    EXPECT_NE(FileBytes(existing), "ancien contenu");
    EXPECT_EQ(ObjectCount(), 0);
    EXPECT_FALSE(view->RetDocument()->IsModified());
}

TEST_F(PageViewFilesTest, QuitWithoutChangesClosesEveryWindowUnasked)
{
    CPageViewRef view = View();
    ASSERT_TRUE(view->FileQuit());
    EXPECT_TRUE(QuitPending());
    EXPECT_FALSE(Shown(SaveQuestion()->RetWindow()));
    for (unsigned i = 0; i < app->RetWindowNum(); ++i)
        EXPECT_FALSE(Shown(app->RetWindow(i))) << i;
}

TEST_F(PageViewFilesTest, ClosingAChangedDocumentsWindowAsksAndNonQuits)
{
    AddObject();
    W32_HeadlessCloseBySystem(Hwnd(Main()->RetWindow()));
    Serve();
    EXPECT_FALSE(QuitPending());
    ASSERT_TRUE(Shown(SaveQuestion()->RetWindow()));
    EXPECT_EQ(View()->RetPendingFileAction(), CPageView::FILE_QUIT);
    SaveQuestion()->OnClickButton2();
    Pump();
    app->FireAsyncEvents();
    EXPECT_TRUE(QuitPending());
    EXPECT_FALSE(Shown(SaveQuestion()->RetWindow()));
}

namespace {

// How many of this process's descriptors are open on the file at `path`
// (absolute, as /proc names it).
int DescriptorsOn(const std::string& path)
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            char target[PATH_MAX];
            const ssize_t length = readlink(link.c_str(), target, sizeof target);
            if (length > 0 && path.compare(0, std::string::npos, target, size_t(length)) == 0)
                ++n;
        }
        closedir(d);
    }
    return n;
}

} // namespace

// The busy box is up while the file is read: a pipe stands for a slow file,
// and a writer at its far end looks at the box once the reading has the pipe
// open. Whatever the end, success or failure, the box is closed afterwards.
TEST_F(PageViewFilesTest, TheBusyBoxShowsWhileTheWorkRunsAndIsClosedAfterwards)
{
    CPageViewRef view = View();
    const CQuestionDlgRef busy = app->RetQuestionWait();
    ASSERT_TRUE(busy.IsValid());
    const std::string slow = Path("lent.lumbra");
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(slow.c_str(), resolved), nullptr);
    const std::string pipe = resolved;
    // The files open a pipe without waiting for a writer, and a pipe nobody
    // writes to reads as empty: a writer's end is held open from the start,
    // so that the reading waits for bytes whenever the writer comes. The
    // writer waits (20 s at most) for a second descriptor on the pipe, the
    // reading's, looks at the box, writes and lets go, which ends the
    // reading; a later opening (the refusal looks at the file again to
    // name its cause) finds the pipe empty.
    const int held = ::open(slow.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    bool shownWhileReading = false;
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DescriptorsOn(pipe) < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        shownWhileReading = Shown(busy->RetWindow());
        const char garbage[] = "pas un document";
        (void)!::write(held, garbage, sizeof garbage);
        ::close(held);
    });
    DebugCapture capture;
    EXPECT_FALSE(view->OpenDocument(ZuStringRef(slow.c_str())));
    writer.join();
    EXPECT_TRUE(shownWhileReading);
    EXPECT_FALSE(Shown(busy->RetWindow()));
    EXPECT_EQ(capture.Boxes().size(), 1u);

    // The other roads, each ending with the box closed.
    const std::string good = Path("bon.lumbra"), folder = Path("dossier.lumbra");
    mkdir(folder.c_str(), 0700);
    struct Case {
        const char* what;
        std::function<bool()> run;
        bool ok;
    } cases[] = {
        {"save", [&] { return view->SaveDocument(ZuStringRef(good.c_str())); }, true},
        {"open", [&] { return view->OpenDocument(ZuStringRef(good.c_str())); }, true},
        {"save into a folder", [&] { return view->SaveDocument(ZuStringRef(folder.c_str())); },
         false},
        {"open a folder", [&] { return view->OpenDocument(ZuStringRef(folder.c_str())); }, false},
        {"new", [&] { return view->NewDocument(); }, true},
    };
    for (const Case& c : cases) {
        capture.Clear();
        EXPECT_EQ(c.run(), c.ok) << c.what;
        Serve();
        EXPECT_FALSE(Shown(busy->RetWindow())) << c.what;
        EXPECT_EQ(capture.Boxes().size(), c.ok ? 0u : 1u) << c.what;
    }
}

namespace {

// Keys standing for their characters, as a user types a name into a field.
void TypeName(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        W32_HeadlessKey(VK_PACKET, 0, false, true, c);
        W32_HeadlessKey(VK_PACKET, 0, false, false, c);
    }
}

bool IsDocument(const std::string& name)
{
    return name.size() > 7 && name.compare(name.size() - 7, 7, ".lumbra") == 0;
}

// The documents of a folder as the system holds their names.
std::set<std::string> DiskNames(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (IsDocument(e->d_name))
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Every name in a folder, documents or not.
std::set<std::string> EveryName(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// The documents of a folder as the library lists them.
std::set<std::string> ListedNames(const std::string& folder)
{
    std::set<std::string> names;
    Zuvi_FileDir* dir = Zuvi_FileDir::Open(ZuStringRef(folder.c_str()));
    if (dir == nullptr)
        return names;
    ZuStringRef name;
    ZuFileAttInfo info;
    while (dir->ReadEntry(name, info)) {
        if (IsDocument(name->AccessLatin()))
            names.insert(name->AccessLatin());
        name = ZuStringRef();
    }
    Zuvi_FileDir::Close(dir);
    return names;
}

} // namespace

TEST_F(PageViewFilesTest, AnAccentedNameIsSavedInUtf8AndNamesOnTheDiskOpenAsListed)
{
    CPageViewRef view = View();
    AddObject();
    // "Enregistrer sous...", the name typed, Return.
    ChooseMenuRow(0, 3);
    Serve();
    const CFilenameDlgRef save = app->RetFilenameSave();
    ASSERT_TRUE(Shown(save->RetWindow()));
    TypeName("dessin-\xe9t\xe9");
    Serve();
    W32_HeadlessKey(VK_RETURN, 0x1C, false, true);
    W32_HeadlessKey(VK_RETURN, 0x1C, false, false);
    Serve();
    ASSERT_FALSE(Shown(save->RetWindow()));
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_NE(Title().find("dessin-\xe9t\xe9.lumbra"), std::string::npos) << Title();
    // On the disk in UTF-8, as the desktop and the shell read it.
    const std::string saved = scratch.Path() + "/dessin-\xc3\xa9t\xc3\xa9.lumbra";
    EXPECT_EQ(DiskNames(scratch.Path()), std::set<std::string>{"dessin-\xc3\xa9t\xc3\xa9.lumbra"});
    const std::string bytes = FileBytes(saved);
    ASSERT_FALSE(bytes.empty());

    // Files named by others: in UTF-8, beyond ISO 8859-1, and in ISO
    // 8859-1 bytes. Listed apart, each opens by the name listed.
    std::ofstream(Path("caf\xc3\xa9.lumbra"), std::ios::binary) << bytes;
    std::ofstream(Path("\xe6\x97\xa5\xe6\x9c\xac.lumbra"), std::ios::binary) << bytes;
    std::ofstream(Path("vieux-\xe9t\xe9.lumbra"), std::ios::binary) << bytes;
    const std::set<std::string> listed = ListedNames(scratch.Path());
    const std::set<std::string> expected = {"dessin-\xe9t\xe9.lumbra", "caf\xe9.lumbra",
                                            "\xa4{65E5}\xa4{672C}.lumbra",
                                            "vieux-\xa4{xE9}t\xa4{xE9}.lumbra"};
    EXPECT_EQ(listed, expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(view->NewDocument());
        EXPECT_EQ(ObjectCount(), 0);
        DebugCapture capture;
        ASSERT_TRUE(view->OpenDocument(ZuStringRef(Path(name).c_str())));
        EXPECT_EQ(ObjectCount(), 1);
        EXPECT_EQ(Title(), "Lumbra - " + Path(name));
        EXPECT_TRUE(capture.Boxes().empty());
    }
    // Typed into "Ouvrir...", the UTF-8 name opens too.
    ASSERT_TRUE(view->NewDocument());
    ChooseMenuRow(0, 1);
    Serve();
    const CFilenameDlgRef open = app->RetFilenameOpen();
    ASSERT_TRUE(Shown(open->RetWindow()));
    TypeName("caf\xe9");
    Serve();
    W32_HeadlessKey(VK_RETURN, 0x1C, false, true);
    W32_HeadlessKey(VK_RETURN, 0x1C, false, false);
    Serve();
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_NE(Title().find("caf\xe9.lumbra"), std::string::npos) << Title();
    // Nothing was written under another name meanwhile.
    EXPECT_EQ(DiskNames(scratch.Path()).size(), 4u);
}

TEST_F(PageViewFilesTest, AFileThatDoesNotReadBackIsNoSave)
{
    CPageViewRef view = View();
    AddObject();
    const std::string kept = Path("garde.lumbra");
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(kept.c_str())));
    const std::string old = FileBytes(kept);
    AddObject();
    // Whatever makes the written file unreadable, here a record the
    // reading refuses, the save is refused: the old file, the name and the
    // changes stay, and the box says why.
    view->RetDocument()->SetAttribute("plant", ZuNew<TUnreadableInView>());
    for (const std::string& name : {kept, Path("neuf.lumbra")}) {
        SCOPED_TRACE(name);
        DebugCapture capture;
        EXPECT_FALSE(view->SaveDocument(ZuStringRef(name.c_str())));
        EXPECT_TRUE(view->RetDocument()->IsModified());
        EXPECT_EQ(Latin(view->RetFileName()), kept);
        EXPECT_EQ(Title(), "Lumbra - " + kept);
        EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + name +
                                              " n'a pas pu \xea"
                                              "tre enregistr\xe9 : le fichier \xe9"
                                              "crit n'a pas pu \xea"
                                              "tre relu.");
        EXPECT_EQ(capture.LastBox().caption, "Lumbra");
    }
    EXPECT_EQ(FileBytes(kept), old);
    // No new document and no temporary file is left in the folder.
    EXPECT_EQ(DiskNames(scratch.Path()), std::set<std::string>{"garde.lumbra"});
    if (DIR* dir = opendir(scratch.Path().c_str())) {
        while (const dirent* e = readdir(dir))
            EXPECT_EQ(std::string(e->d_name).find(".saving"), std::string::npos) << e->d_name;
        closedir(dir);
    }
    // Once the document reads again, it saves.
    view->RetDocument()->RemoveAttribute("plant", 0);
    EXPECT_TRUE(view->SaveDocument(ZuStringRef(kept.c_str())));
    EXPECT_FALSE(view->RetDocument()->IsModified());
    EXPECT_NE(FileBytes(kept), old);
}

TEST_F(PageViewFilesTest, ATypedEscapeOfAPlainCharacterIsKeptAsTypedNeverASeparator)
{
    // A folder "sous" beside; each name typed into "Enregistrer sous..."
    // spells a "/" into it by an escape no listed name has. The document
    // is saved beside, under the name as typed, and nothing goes into the
    // folder.
    CPageViewRef view = View();
    const std::string folder = Path("sous");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const char* const typed[] = {"sous\xa4{2F}plan", "sous\xa4{x2F}plan", "sous\xa4{02f}plan",
                                 "sous\xa4{2f}plan", "sous\xa4{2F}\xa4{E9}t\xa4{e9}"};
    std::set<std::string> expected;
    for (const char* name : typed) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(view->NewDocument());
        AddObject();
        ChooseMenuRow(0, 3);
        Serve();
        const CFilenameDlgRef save = app->RetFilenameSave();
        ASSERT_TRUE(Shown(save->RetWindow()));
        TypeName(name);
        Serve();
        W32_HeadlessKey(VK_RETURN, 0x1C, false, true);
        W32_HeadlessKey(VK_RETURN, 0x1C, false, false);
        Serve();
        ASSERT_FALSE(Shown(save->RetWindow()));
        EXPECT_FALSE(view->RetDocument()->IsModified());
        // Each character as it is, the sign in UTF-8.
        expected.insert(W32_SystemText(name) + ".lumbra");
        EXPECT_EQ(DiskNames(scratch.Path()), expected);
        EXPECT_TRUE(DiskNames(folder).empty());
        // It opens by the name typed.
        EXPECT_TRUE(view->OpenDocument(ZuStringRef((Path(name) + ".lumbra").c_str())));
        EXPECT_EQ(ObjectCount(), 1);
    }
}

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

} // namespace

// Saves of a document ("Enregistrer") and of a sample file (the samples
// window's "Enregistrer") over a file that is there: the bytes change,
// nothing else about the file does.
TEST_F(PageViewFilesTest, ASaveReplacesTheBytesOfTheFileAndNothingElse)
{
    CPageViewRef view = View();
    const CSampleDlgRef samples(app->RetSampleDlg());
    ASSERT_TRUE(samples.IsValid());
    view->ShowSampleDlg();
    Pump();
    UnprivilegedFolder mine;
    // The files links lead to lie in a folder of another file system
    // where there is one.
    char shm[] = "/dev/shm/zuvi-save-XXXXXX";
    const std::string away = ::mkdtemp(shm) != nullptr ? std::string(shm) : Path("vrai");
    if (away == Path("vrai")) {
        ASSERT_EQ(mkdir(away.c_str(), 0700), 0);
    }
    struct Kind {
        const char* extension;
        std::function<bool(const std::string&)> save;
    };
    const Kind kinds[] = {
        {".lumbra",
         [&](const std::string& name) { return view->SaveDocument(ZuStringRef(name.c_str())); }},
        {".sample",
         [&](const std::string& name) {
             view->RetDocument()->SetSampleFileName(ZuStringRef(name.c_str()));
             samples->Update(false);
             return samples->OnButtonSave();
         }},
    };
    const std::string old = "ancien contenu";
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.extension);
        // A read-only file, saved by a user who may not write it (the
        // folder lets him make files): refused, and told.
        const std::string locked = mine.Path(std::string("verrou") + kind.extension);
        std::ofstream(locked, std::ios::binary) << old;
        ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
        AddObject();
        {
            DebugCapture capture;
            Unprivileged user;
            EXPECT_FALSE(kind.save(locked));
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text, "Le fichier " + locked +
                                                  " n'a pas pu \xea"
                                                  "tre enregistr\xe9 : le fichier est en "
                                                  "lecture seule.");
        }
        EXPECT_TRUE(view->RetDocument()->IsModified());
        EXPECT_EQ(FileBytes(locked), old);
        EXPECT_EQ(ModeOf(locked), mode_t(0444));

        // A private file stays private; a new one has what the umask
        // leaves.
        const std::string own = Path(std::string("prive") + kind.extension);
        std::ofstream(own, std::ios::binary) << old;
        ASSERT_EQ(chmod(own.c_str(), 0600), 0);
        const std::string fresh = Path(std::string("neuf") + kind.extension);
        const mode_t mask = umask(027);
        const bool saved_own = kind.save(own), saved_fresh = kind.save(fresh);
        umask(mask);
        EXPECT_TRUE(saved_own);
        EXPECT_NE(FileBytes(own), old);
        EXPECT_EQ(ModeOf(own), mode_t(0600));
        EXPECT_TRUE(saved_fresh);
        EXPECT_EQ(ModeOf(fresh), mode_t(0640));

        // A symbolic link stays one; the file it leads to takes the bytes.
        const std::string target = away + "/cible" + kind.extension;
        const std::string link = Path(std::string("lien") + kind.extension);
        std::ofstream(target, std::ios::binary) << old;
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        EXPECT_TRUE(kind.save(link));
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(FileBytes(target), old);
        EXPECT_EQ(FileBytes(target), FileBytes(own));
    }
    // No temporary file is left anywhere.
    for (const std::string& folder : {scratch.Path(), mine.Path(), away})
        for (const std::string& name : EveryName(folder))
            EXPECT_EQ(name.find(".saving"), std::string::npos) << name;
    std::error_code ec;
    std::filesystem::remove_all(away, ec);
}

// A folder the user may not enter hides from him whether a file is there:
// an opening or a save through it is told as the refusal it is, never as a
// file or a folder that is missing. A folder that is missing keeps its
// message.
TEST_F(PageViewFilesTest, AFolderTheUserMayNotEnterIsToldAsRefusedNotAsMissing)
{
    CPageViewRef view = View();
    const CSampleDlgRef samples(app->RetSampleDlg());
    ASSERT_TRUE(samples.IsValid());
    view->ShowSampleDlg();
    Pump();
    const auto open = [&](const std::string& name) {
        return view->OpenDocument(ZuStringRef(name.c_str()));
    };
    const auto save = [&](const std::string& name) {
        return view->SaveDocument(ZuStringRef(name.c_str()));
    };
    const auto samplesBy = [&](bool (CSampleDlg::*button)()) {
        return [&, button](const std::string& name) {
            view->RetDocument()->SetSampleFileName(ZuStringRef(name.c_str()));
            samples->Update(false);
            return (samples.operator->()->*button)();
        };
    };
    const auto openSamples = samplesBy(&CSampleDlg::OnButtonOpen);
    const auto saveSamples = samplesBy(&CSampleDlg::OnButtonSave);
    // Files and a folder that are there, behind a folder closed to the
    // user.
    UnprivilegedFolder mine;
    const std::string closed = mine.Path("ferme");
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((closed + "/sous").c_str(), 0777), 0);
    AddObject();
    ASSERT_TRUE(save(closed + "/doc.lumbra"));
    ASSERT_TRUE(saveSamples(closed + "/doc.sample"));
    std::ofstream(closed + "/dessin.ravona", std::ios::binary) << "";
    const std::set<std::string> held = EveryName(closed);
    ASSERT_EQ(held.size(), 4u);
    AddObject();
    ASSERT_EQ(chmod(closed.c_str(), 0), 0);

    const std::string opened = " n'a pas pu \xea"
                               "tre ouvert : ";
    const std::string saved = " n'a pas pu \xea"
                              "tre enregistr\xe9 : ";
    const char* const refused = "l'acc\xe8s au dossier est refus\xe9";
    struct Case {
        std::string name;
        std::function<bool(const std::string&)> run;
        std::string what;
        const char* cause;
    };
    const Case cases[] = {
        {closed + "/doc.lumbra", open, opened, refused},
        {closed + "/absent.lumbra", open, opened, refused},
        {closed + "/dessin.ravona", open, opened, refused},
        {closed + "/doc.sample", openSamples, opened, refused},
        {closed + "/doc.lumbra", save, saved, refused},
        {closed + "/neuf.lumbra", save, saved, refused},
        {closed + "/doc.sample", saveSamples, saved, refused},
        {closed + "/sous/neuf.lumbra", save, saved, refused},
        {closed + "/sous/neuf.sample", saveSamples, saved, refused},
        {mine.Path("nulle/part.lumbra"), open, opened, "le dossier n'existe pas"},
        {mine.Path("nulle/part.lumbra"), save, saved, "le dossier n'existe pas"},
        {mine.Path("nulle/part.sample"), saveSamples, saved, "le dossier n'existe pas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugCapture capture;
        {
            Unprivileged user;
            EXPECT_FALSE(c.run(c.name));
        }
        EXPECT_TRUE(view->RetDocument()->IsModified());
        EXPECT_EQ(ObjectCount(), 2);
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + c.name + c.what + c.cause + ".");
    }
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    EXPECT_EQ(EveryName(closed), held);
}

namespace {

// Watches a folder from a thread of its own: every file that is made,
// opened, written, changed or named there is looked at as soon as the
// system tells, and each one found open to its group or to others is kept
// ("name mode").
class OpenFileWatch {
public:
    explicit OpenFileWatch(const std::string& watched) : folder(watched)
    {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_GE(inotify_add_watch(fd, folder.c_str(),
                                    IN_CREATE | IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                        IN_MOVED_TO),
                  0);
        watcher = std::thread([this] { Run(); });
    }
    ~OpenFileWatch()
    {
        Stop();
        close(fd);
    }
    OpenFileWatch(const OpenFileWatch&) = delete;
    OpenFileWatch& operator=(const OpenFileWatch&) = delete;

    // What was seen open, once every event told so far is read.
    std::set<std::string> Stop()
    {
        if (watcher.joinable()) {
            stop = true;
            watcher.join();
        }
        return seen;
    }

private:
    void Run()
    {
        for (;;) {
            const bool last = stop;
            pollfd wait = {fd, POLLIN, 0};
            (void)poll(&wait, 1, last ? 0 : 20);
            alignas(inotify_event) char events[4096];
            ssize_t n;
            while ((n = read(fd, events, sizeof events)) > 0)
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0)
                        Look(event->name);
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            if (last)
                return;
        }
    }
    void Look(const char* name)
    {
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            seen.insert(std::string(name) + " " + mode);
        }
    }

    std::string folder;
    int fd = -1;
    std::atomic<bool> stop{false};
    std::set<std::string> seen;
    std::thread watcher;
};

} // namespace

// A private file replaced by a save, an export or a print is never seen
// by others, not even while the new contents are written: no file of its
// folder is ever open to the group or to others, whatever the umask.
TEST_F(PageViewFilesTest, APrivateFileStaysPrivateWhileItIsSaved)
{
    CPageViewRef view = View();
    const CSampleDlgRef samples(app->RetSampleDlg());
    ASSERT_TRUE(samples.IsValid());
    view->ShowSampleDlg();
    Pump();
    AddObject();
    const std::string folder = Path("prives");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    W32_ScriptPrintService(0, nullptr);
    struct Kind {
        const char* name;
        std::function<bool(const std::string&)> save;
    };
    const Kind kinds[] = {
        {"dessin.lumbra",
         [&](const std::string& name) { return view->SaveDocument(ZuStringRef(name.c_str())); }},
        {"motifs.sample", [&](const std::string& name) { return SaveSamples(name); }},
        {"page.png", [&](const std::string& name) { return ExportPage(name, false); }},
        {"page.gif", [&](const std::string& name) { return ExportPage(name, true); }},
        {"page.pdf", [&](const std::string& name) { return PrintToFile(name); }},
    };
    const std::string old = "ancien contenu";
    const mode_t mask = umask(022);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string own = folder + "/" + kind.name;
        std::ofstream(own, std::ios::binary) << old;
        ASSERT_EQ(chmod(own.c_str(), 0600), 0);
        DebugCapture capture;
        OpenFileWatch watch(folder);
        EXPECT_TRUE(kind.save(own));
        EXPECT_EQ(watch.Stop(), std::set<std::string>{});
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
        EXPECT_NE(FileBytes(own), old);
        EXPECT_EQ(ModeOf(own), mode_t(0600));
    }
    umask(mask);
    W32_ClearPrintScript();
    W32_ScriptPrintService(-1, nullptr);
    // Nothing but the files saved is left.
    size_t files = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            files += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        closedir(d);
    }
    EXPECT_EQ(files, std::size(kinds));
}

// Whatever keeps a file from being written or read is told by the cause
// the system gave, in the same words for a save, an export, a print and
// an opening, of a document or of a sample file; and the file that was
// there stays whole. The causes a test can make are made for real, as the
// user without privileges meets them; a full, read-only or failing disk
// is simulated under a folder of its own.
TEST_F(PageViewFilesTest, EveryFileTaskTellsTheSystemsCauseInTheSameWords)
{
    CPageViewRef view = View();
    const CSampleDlgRef samples(app->RetSampleDlg());
    ASSERT_TRUE(samples.IsValid());
    view->ShowSampleDlg();
    Pump();
    AddObject();
    W32_ScriptPrintService(0, nullptr);
    enum Op { SAVE = 1, SAMPLES_SAVE = 2, EXPORT = 4, PRINT = 8, OPEN = 16, SAMPLES_OPEN = 32 };
    const unsigned writes = SAVE | SAMPLES_SAVE | EXPORT | PRINT, reads = OPEN | SAMPLES_OPEN;
    const std::string opened = " n'a pas pu \xeatre ouvert : ";
    const struct {
        Op op;
        const char* extension;
        std::function<bool(const std::string&)> run;
        // The message for the file and the cause.
        std::function<std::string(const std::string&, const std::string&)> told;
    } ops[] = {
        {SAVE, ".lumbra",
         [&](const std::string& name) { return view->SaveDocument(ZuStringRef(name.c_str())); },
         NotSaved},
        {SAMPLES_SAVE, ".sample", [&](const std::string& name) { return SaveSamples(name); },
         NotSaved},
        {EXPORT, ".png", [&](const std::string& name) { return ExportPage(name, false); }, NoImage},
        {PRINT, ".pdf", [&](const std::string& name) { return PrintToFile(name); }, NotPrinted},
        {OPEN, ".lumbra",
         [&](const std::string& name) { return view->OpenDocument(ZuStringRef(name.c_str())); },
         [&](const std::string& name, const std::string& cause) {
             return "Le fichier " + name + opened + cause + ".";
         }},
        {SAMPLES_OPEN, ".sample",
         [&](const std::string& name) {
             view->RetDocument()->SetSampleFileName(ZuStringRef(name.c_str()));
             samples->Update(false);
             return samples->OnButtonOpen();
         },
         [&](const std::string& name, const std::string& cause) {
             return "Le fichier " + name + opened + cause + ".";
         }},
    };

    // The user's folder and what it holds: a plain file, folders he may
    // not enter or not write, files he may not write or read, folders by
    // the names of files, and the folder of the faulty disk; in the
    // folders he may not write and on the disk, the files of each task.
    UnprivilegedFolder mine;
    const std::string base = mine.Path();
    const std::string old = "ancien contenu";
    std::ofstream(mine.Path("notes.txt")) << "notes";
    for (const char* folder : {"ferme", "lecture", "disque"})
        ASSERT_EQ(mkdir(mine.Path(folder).c_str(), 0700), 0);
    for (const auto& o : ops) {
        for (const char* name : {"lecture/plan", "disque/plan", "verrou", "secret"})
            std::ofstream(mine.Path(name + std::string(o.extension)), std::ios::binary) << old;
        std::filesystem::create_directory(mine.Path(std::string("dossier") + o.extension));
        ASSERT_EQ(chmod(mine.Path(std::string("verrou") + o.extension).c_str(), 0444), 0);
        ASSERT_EQ(chmod(mine.Path(std::string("secret") + o.extension).c_str(), 0200), 0);
    }
    if (geteuid() == 0) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            ASSERT_EQ(chown(entry.path().c_str(), Unprivileged::kUser, Unprivileged::kGroup), 0);
        }
    }
    ASSERT_EQ(chmod(mine.Path("lecture").c_str(), 0500), 0);
    ASSERT_EQ(chmod(mine.Path("ferme").c_str(), 0), 0);

    // One part of 256 bytes on the disk (two for each accented letter),
    // the extension included; a path of 4,200 characters, and for a print
    // the longest its dialog holds.
    const auto longPart = [&](const char* extension) {
        const size_t bytes = 256 - std::strlen(extension);
        return mine.Path(std::string(bytes / 2, '\xe9') + std::string(bytes % 2, 'e'));
    };
    std::string deep = base;
    while (deep.size() < 4200 - 7)
        deep += "/dossier";
    deep.resize(4200 - 7);
    const std::string tooLong = "le nom du fichier est trop long";
    const std::string refused = "l'acc\xe8s au dossier est refus\xe9";
    const struct {
        const char* what;
        std::function<std::string(const char*)> stem; // the name but its extension
        std::string cause;
        unsigned ops;
        int fault; // a system error of the disk under "disque"
    } cases[] = {
        {"missing folder", [&](const char*) { return mine.Path("nulle/plan"); },
         "le dossier n'existe pas", writes | reads, 0},
        {"file in the path", [&](const char*) { return mine.Path("notes.txt/plan"); },
         "une partie du chemin n'est pas un dossier", writes | reads, 0},
        {"part too long", longPart, tooLong, writes | reads, 0},
        {"path too long", [&](const char*) { return deep; }, tooLong, (writes | reads) & ~PRINT, 0},
        {"path too long for a print",
         [&](const char*) { return base + "/" + std::string(259 - base.size() - 5, 'p'); }, tooLong,
         PRINT, 0},
        {"a folder's name", [&](const char*) { return mine.Path("dossier"); },
         "ce nom est celui d'un dossier", writes | reads, 0},
        {"folder closed", [&](const char*) { return mine.Path("ferme/plan"); }, refused,
         writes | reads, 0},
        {"folder not written", [&](const char*) { return mine.Path("lecture/plan"); }, refused,
         writes, 0},
        {"read-only file", [&](const char*) { return mine.Path("verrou"); },
         "le fichier est en lecture seule", writes, 0},
        {"unreadable file", [&](const char*) { return mine.Path("secret"); },
         "la lecture est refus\xe9"
         "e",
         reads, 0},
        {"missing file", [&](const char*) { return mine.Path("absent"); },
         "le fichier n'existe pas", reads, 0},
        {"full disk", [&](const char*) { return mine.Path("disque/plan"); }, "le disque est plein",
         writes, ENOSPC},
        {"quota", [&](const char*) { return mine.Path("disque/plan"); },
         "le quota d'espace disque est atteint", writes, EDQUOT},
        {"read-only disk", [&](const char*) { return mine.Path("disque/plan"); },
         "le disque est en lecture seule", writes, EROFS},
        {"input/output error", [&](const char*) { return mine.Path("disque/plan"); },
         "le disque a signal\xe9 une erreur d'entr\xe9"
         "e-sortie",
         writes | reads, EIO},
    };
    for (const auto& c : cases)
        for (const auto& o : ops) {
            if ((c.ops & o.op) == 0)
                continue;
            const std::string name = c.stem(o.extension) + o.extension;
            SCOPED_TRACE(std::string(c.what) + ", " + o.extension + " " + std::to_string(o.op));
            DebugCapture capture;
            W32_SimulateDiskFault(mine.Path("disque").c_str(), c.fault);
            bool done = true;
            {
                Unprivileged user;
                done = o.run(name);
            }
            W32_SimulateDiskFault(nullptr, 0);
            EXPECT_FALSE(done);
            EXPECT_FALSE(Shown(app->RetQuestionWait()->RetWindow()));
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text, o.told(name, c.cause));
        }
    W32_ClearPrintScript();
    W32_ScriptPrintService(-1, nullptr);
    // What was there stays whole, and no temporary file is left.
    ASSERT_EQ(chmod(mine.Path("lecture").c_str(), 0700), 0);
    ASSERT_EQ(chmod(mine.Path("ferme").c_str(), 0700), 0);
    for (const auto& o : ops)
        for (const char* name : {"lecture/plan", "disque/plan", "verrou"})
            EXPECT_EQ(FileBytes(mine.Path(name + std::string(o.extension))), old)
                << name << o.extension;
    for (const std::string& folder : {base, mine.Path("lecture"), mine.Path("disque")})
        EXPECT_EQ(EveryName(folder).size(), folder == base ? 16u : 4u)
            << ::testing::PrintToString(EveryName(folder));
    EXPECT_TRUE(std::filesystem::is_empty(mine.Path("ferme")));
}

// The system's limit on the size of a file the program writes (`ulimit
// -f`), lowered for the time of one task and put back after it, whatever
// the test then does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit lower = was;
        lower.rlim_cur = bytes;
        set = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &was); }
    bool set = false;

private:
    rlimit was{};
};

// A save, an export or a print whose file would pass the system's limit
// on a file's size is told as a full disk is, by the cause, in French;
// the file that was there stays whole, nothing is left beside it, and the
// program goes on: without the limit the same task writes the file.
TEST_F(PageViewFilesTest, AFilePastTheSystemsSizeLimitIsToldAndLeavesTheOldFile)
{
    CPageViewRef view = View();
    view->ShowSampleDlg();
    Pump();
    AddObject();
    W32_ScriptPrintService(0, nullptr);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> run;
        std::function<std::string(const std::string&, const std::string&)> told;
    } kinds[] = {
        {"dessin.lumbra",
         [&](const std::string& name) { return view->SaveDocument(ZuStringRef(name.c_str())); },
         NotSaved},
        {"motifs.sample", [&](const std::string& name) { return SaveSamples(name); }, NotSaved},
        {"page.png", [&](const std::string& name) { return ExportPage(name, false); }, NoImage},
        {"page.gif", [&](const std::string& name) { return ExportPage(name, true); }, NoImage},
        {"page.pdf", [&](const std::string& name) { return PrintToFile(name); }, NotPrinted},
    };
    const std::string cause = "le fichier d\xe9passe la taille permise par le syst\xe8me";
    const std::string old = "ancien contenu";
    const std::string folder = Path("limite");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Each file the tasks write is larger.
    const rlim_t limit = 256;
    std::set<std::string> names;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string own = folder + "/" + kind.name;
        std::ofstream(own, std::ios::binary) << old;
        names.insert(kind.name);
        DebugCapture capture;
        bool done = true;
        {
            FileSizeLimit limited(limit);
            ASSERT_TRUE(limited.set);
            done = kind.run(own);
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, kind.told(own, cause));
        EXPECT_EQ(FileBytes(own), old);
        EXPECT_EQ(EveryName(folder), names);
        EXPECT_TRUE(kind.run(own));
        EXPECT_GT(FileBytes(own).size(), limit);
        EXPECT_EQ(capture.Boxes().size(), 1u) << capture.LastBox().text;
        EXPECT_EQ(EveryName(folder), names);
    }
    // The GIF is written from the interpreter's picture by the program
    // itself, and a write refused there is told by its cause too.
    DebugCapture capture;
    W32_SimulateDiskFault(folder.c_str(), ENOSPC);
    EXPECT_FALSE(ExportPage(folder + "/page.gif", true));
    W32_SimulateDiskFault(nullptr, 0);
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text, NoImage(folder + "/page.gif", "le disque est plein"));
    EXPECT_EQ(EveryName(folder), names);
    W32_ClearPrintScript();
    W32_ScriptPrintService(-1, nullptr);
}

// A long name typed into a file box, then one click on its button: the
// box closes and the task runs, whether the name is too long for the
// system or not (130 accented letters take 260 bytes on the disk).
TEST_F(PageViewFilesTest, OneClickOnTheButtonAnswersABoxAfterALongTypedName)
{
    CPageViewRef view = View();
    AddObject();
    const CFilenameDlgRef save = app->RetFilenameSave(), open = app->RetFilenameOpen();
    const CExportDlgRef exporter = app->RetExportDlg();
    std::string accented;
    for (int i = 0; i < 130; ++i)
        accented += '\xe9';
    const std::string plain(200, 'a');
    enum Box { SAVE, OPEN, EXPORT };
    const struct {
        Box box;
        std::string typed;
        const char* written; // the file the click writes; null: told too long
    } cases[] = {
        {SAVE, plain, ".lumbra"},
        {SAVE, accented, nullptr},
        {OPEN, accented, nullptr},
        {EXPORT, accented, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + std::to_string(c.typed.size()));
        ZuWindowRef window;
        ZuRect button;
        if (c.box == EXPORT) {
            ASSERT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("FileExport"), ZuObjectRef(), 0));
            Serve();
            window = exporter->RetWindow();
            // The user clicks into the name and types it in place of what
            // it shows.
            const ZuRect& field = exporter->RetNameField()->RetBox();
            Click(window, field.X1() + 20, field.Y1() + field.DY() / 2);
            W32_HeadlessKey(VK_END, 0x4F, false, true);
            W32_HeadlessKey(VK_END, 0x4F, false, false);
            for (int i = 0; i < 8; ++i) {
                W32_HeadlessKey(VK_BACK, 0x0E, false, true);
                W32_HeadlessKey(VK_BACK, 0x0E, false, false);
            }
            button = ZuRect(184, 186, 264, 210);
        } else {
            ChooseMenuRow(0, c.box == SAVE ? 3 : 1);
            Serve();
            const CFilenameDlgRef dlg = c.box == SAVE ? save : open;
            window = dlg->RetWindow();
            button = dlg->RetConfirmButton()->RetBox();
        }
        ASSERT_TRUE(Shown(window));
        TypeName(c.typed.c_str());
        Serve();
        DebugCapture capture;
        Click(window, button.X1() + button.DX() / 2, button.Y1() + button.DY() / 2);
        Serve();
        EXPECT_FALSE(Shown(window)) << "the click did not answer the box";
        if (c.written != nullptr) {
            EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
            EXPECT_FALSE(FileBytes(Path(c.typed + c.written)).empty());
        } else {
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_NE(capture.LastBox().text.find("le nom du fichier est trop long."),
                      std::string::npos)
                << capture.LastBox().text;
        }
    }
}

TEST_F(PageViewFilesTest, ANameTooLongIsToldAsSuch)
{
    CPageViewRef view = View();
    AddObject();
    const std::string base = scratch.Path() + "/";
    struct Case {
        std::string name;
        std::function<bool(const std::string&)> run;
        const char* what;
    };
    const Case cases[] = {
        {base + std::string(300 - base.size() - 7, 'n') + ".lumbra",
         [&](const std::string& name) { return view->OpenDocument(ZuStringRef(name.c_str())); },
         "ouvert"},
        {base + std::string(300 - base.size() - 7, 'r') + ".ravona",
         [&](const std::string& name) { return view->OpenDocument(ZuStringRef(name.c_str())); },
         "ouvert"},
        {base + std::string(300 - base.size() - 7, 'e') + ".lumbra",
         [&](const std::string& name) { return view->SaveDocument(ZuStringRef(name.c_str())); },
         "enregistr\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.name.size(), 300u);
        DebugCapture capture;
        EXPECT_FALSE(c.run(c.name));
        EXPECT_TRUE(view->RetDocument()->IsModified());
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + c.name + " n'a pas pu \xea" + "tre " +
                                              c.what + " : le nom du fichier est trop long.");
    }
    // The longest name the library takes saves and opens, though no
    // temporary name fits beside it.
    const std::string longest = base + std::string(249 - base.size() - 7, 'o') + ".lumbra";
    DebugCapture capture;
    EXPECT_TRUE(view->SaveDocument(ZuStringRef(longest.c_str())));
    EXPECT_TRUE(view->OpenDocument(ZuStringRef(longest.c_str())));
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
}

TEST_F(PageViewFilesTest, ADocumentWithAnOldClassRecordMetAgainOpensAndSaves)
{
    // A document holding the class record as an earlier version wrote it
    // (renamed in the file from an object of the same form), read for a
    // class handle and then referenced from an object slot.
    CPageViewRef view = View();
    const TClassThenObjectInViewRef holder = ZuNew<TClassThenObjectInView>();
    holder->as_written = ZuNew<TOldClass>();
    view->RetDocument()->SetAttribute("ancien", holder);
    const std::string name = Path("ancien.lumbra");
    // Written as that version wrote it: without reading it back.
    const CDocumentRef written = view->RetDocument();
    ASSERT_TRUE(WriteArchiveFile(
        ZuStringRef(name.c_str()), [&written](const ZuStorageRef& s) { s << written; }, nullptr));
    std::string bytes = FileBytes(name);
    const std::string::size_type at = bytes.find("TOldClass");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 9, "ZuRuntime");
    ASSERT_EQ(bytes.find("TOldClass"), std::string::npos);
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(view->NewDocument());

    DebugCapture capture;
    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    ZuObjectRef attribute;
    ASSERT_TRUE(view->RetDocument()->GetAttribute("ancien", attribute, 0));
    const TClassThenObjectInViewRef read(attribute);
    ASSERT_TRUE(read.IsValid());
    EXPECT_TRUE(read->kind.IsInvalid());
    EXPECT_TRUE(read->object.IsInvalid());
    // It saves, and what it saved opens again.
    AddObject();
    EXPECT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
    EXPECT_FALSE(view->RetDocument()->IsModified());
    ASSERT_TRUE(view->NewDocument());
    EXPECT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
    holder->as_written->Delete();
}

// The band interpreters begin as "Ouvrir" shows its dialog, so that their
// start runs while the user picks a file rather than beside its reading:
// a cancel, or a file too small to need them, lets them go again (none
// held at rest); a big file's opening keeps them, and its first render
// runs in bands with the pixels of the page run in one piece. In a process
// of its own: no interpreter taken by an earlier test.
TEST_F(PageViewFilesTest, TheBandInterpretersBegunAtTheOpenDialogGoUnlessABigFileComes)
{
    const auto steps = [&]() -> std::string {
        const CPageViewRef view = View();
        // Renders in strips or in parts of the drawings' order.
        const auto Split = [&] { return view->RetBandRenderCount() + view->RetOrderRenderCount(); };
        const CFilenameDlgRef open = app->RetFilenameOpen();
        view->SetBandCount(3);
        view->SetBandThreshold(0);
        // A page of 400 rectangles, written; one of a single rectangle.
        const std::string big = Path("grand.lumbra"), small = Path("petit.lumbra");
        CTreeNodeRef layer;
        view->RetDocument()->GetTree()->GetNode(layer, 0, 0);
        for (int i = 0; i < 400; ++i) {
            const double x = -90.0 + (i % 20) * 9.1, y = -120.0 + (i / 20) * 12.3;
            const DPoint corners[2] = {{x, y}, {x + 6.0 + i % 3, y + 8.0 + i % 5}};
            const CGraObjectRef rect = NewGraObject(CGraRectRef::RetRuntime());
            rect->SetPoints(corners, 2);
            CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
            node->SetObject(rect);
            node->InsertLastChild(layer);
            if (i == 0 && !view->SaveDocument(ZuStringRef(small.c_str())))
                return "the small file is not saved";
        }
        if (!view->SaveDocument(ZuStringRef(big.c_str())) || !view->NewDocument())
            return "the big file is not saved";
        const auto bytes = [](const std::string& p) { return std::filesystem::file_size(p); };
        view->SetBandFileBytes(std::int64_t(bytes(big) + bytes(small)) / 2);
        view->SetBandThreshold(100);
        if (GSUntakenBandLibs() != 0)
            return "band interpreters run before any dialog";
        struct {
            const char* what;
            std::string name; // none: cancelled
            int kept;
        } const cases[] = {{"cancelled", "", 0}, {"small file", small, 0}, {"big file", big, 2}};
        for (const auto& c : cases) {
            view->FileOpen();
            Serve();
            if (!Shown(open->RetWindow()))
                return std::string(c.what) + ": no dialog";
            if (GSUntakenBandLibs() != 2)
                return std::string(c.what) + ": " + std::to_string(GSUntakenBandLibs()) +
                       " band interpreters begun at the dialog, not 2";
            const unsigned bands = Split();
            if (c.name.empty()) {
                open->OnClose();
            } else {
                open->SetFilename(ZuStringRef(c.name.c_str()));
                open->OnFile();
            }
            Serve();
            if (GSUntakenBandLibs() != 0)
                return std::string(c.what) + ": band interpreters left untaken";
            const unsigned ran = Split() - bands;
            if (ran != (c.kept ? 1u : 0u))
                return std::string(c.what) + ": " + std::to_string(ran) + " renders in bands";
            if (c.kept && (GSBandLib(1) == nullptr || GSBandLib(2) == nullptr))
                return std::string(c.what) + ": the band interpreters are gone";
        }
        const ZuRect box(0, 0, 599, 399);
        const std::vector<std::uint32_t> banded = BoxPixels(Main()->RetWindow(), box);
        view->SetBandThreshold(0);
        view->Redraw(true);
        Serve();
        const std::vector<std::uint32_t> whole = BoxPixels(Main()->RetWindow(), box);
        size_t inked = 0;
        for (const std::uint32_t p : whole)
            inked += p == 0 ? 1 : 0;
        if (inked == 0)
            return "no rectangle drawn";
        if (banded != whole)
            return "the first render after the opening differs from the page in one piece";
        return "";
    };
    ExpectStepsPassApart(steps);
}
