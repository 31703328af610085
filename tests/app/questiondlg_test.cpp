// The program's message box as the user meets it: the start-up boxes'
// buttons and keys, the message split over its two lines, and answers that
// come from the main loop after the click is over.
#include <gtest/gtest.h>

#include <string>

#include "app/questiondlg.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "tests/support/dialogs.h"

namespace {

class QuestionDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        box = ZuNew<CQuestionDlg>(Zuvi_app_zone);
        ASSERT_TRUE(box->Create(300, 400));
        answers->watched = box->RetWindow();
    }
    void TearDown() override
    {
        box->Delete();
        box = CQuestionDlgRef();
        DialogTest::TearDown();
    }
    void BindAll(const std::string& name)
    {
        for (const char* event : {".notify_button1", ".notify_button2", ".notify_button3"})
            Bind((name + event).c_str());
    }
    static ZuStringRef Label(const char* text) { return text ? ZuStringRef(text) : ZuStringNull; }
    bool Shown() { return box->RetWindow()->IsVisible(); }
    bool InWindow(int i) { return box->RetButton(i)->RetParent().IsValid(); }

    CQuestionDlgRef box;
};

// The three boxes that the program makes at start-up.
struct StartUpBox {
    const char* name;
    const char* icon;
    const char* labels[3];
    int default_button;
    int cancel_button;
    const char* title; // null: the box keeps "Question"
    const char* buttons_shown;
    const char* on_return;
    const char* on_escape;
};

const StartUpBox kBoxes[] = {
    {"question_file_save",
     "lumbra_IconQuestion",
     {"Oui", "Non", "Annuler"},
     0,
     2,
     nullptr,
     "123",
     "question_file_save.notify_button1 ",
     "question_file_save.notify_button3 "},
    {"question_file_delete",
     "lumbra_IconWarning",
     {"Oui", "Non", nullptr},
     0,
     1,
     nullptr,
     "12",
     "question_file_delete.notify_button1 ",
     "question_file_delete.notify_button2 "},
    {"question_wait",
     "lumbra_IconOpen",
     {nullptr, nullptr, nullptr},
     -1,
     -1,
     "Occup\xe9",
     "",
     "",
     ""},
};

TEST_F(QuestionDlgTest, TheStartUpBoxesAnswerReturnAndEscapeWithTheirButtons)
{
    for (const StartUpBox& c : kBoxes) {
        SCOPED_TRACE(c.name);
        box->Delete();
        box = ZuNew<CQuestionDlg>(Zuvi_app_zone);
        box->Create(300, 400);
        answers->watched = box->RetWindow();
        if (c.title)
            box->SetTitle(ZuStringRef(c.title));
        EXPECT_TRUE(box->Setup(ZuStringRef(c.name), ZuStringRef(c.icon), Label(c.labels[0]),
                               Label(c.labels[1]), Label(c.labels[2]), c.default_button,
                               c.cancel_button));
        BindAll(c.name);
        EXPECT_EQ(Text(box->RetWindow()->RetTitle()), c.title ? c.title : "Question");
        EXPECT_TRUE(box->RetIcon()->RetIcon() == ZuAtomRef(c.icon));
        std::string shown;
        for (int i = 1; i <= 3; ++i)
            if (InWindow(i))
                shown += char('0' + i);
        EXPECT_EQ(shown, c.buttons_shown);
        // The default button is shown on; the others are not.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(box->RetButton(i)->RetState().TestBit(ZU_VIEW_IS_ON),
                      i == c.default_button + 1)
                << i;

        answers->log.clear();
        box->Open(w, ZuStringRef("Le fichier a chang\xe9.\nVoulez-vous enregistrer ?"));
        ASSERT_TRUE(Shown());
        PressReturn();
        EXPECT_EQ(answers->log, c.on_return);
        // A box without buttons stays until the program closes it.
        EXPECT_EQ(Shown(), std::string(c.on_return).empty());

        answers->log.clear();
        box->Open(w, ZuStringRef("encore"));
        PressEscape();
        EXPECT_EQ(answers->log, c.on_escape);
        EXPECT_EQ(Shown(), std::string(c.on_escape).empty());

        box->Close();
        Pump();
        EXPECT_FALSE(Shown());
        EXPECT_EQ(answers->log, c.on_escape) << "Close reports nothing";
    }
}

TEST_F(QuestionDlgTest, TheTextIsSplitAtItsFirstNewline)
{
    box->Setup(ZuStringRef("question_wait"), ZuStringRef("lumbra_IconInfo"), ZuStringNull,
               ZuStringNull, ZuStringNull, -1, -1);
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"Le fichier a chang\xe9.\nVoulez-vous enregistrer les changements ?",
         "Le fichier a chang\xe9.", "Voulez-vous enregistrer les changements ?"},
        {"\nOuverture en cours ...", "", "Ouverture en cours ..."},
        {"un\ndeux\ntrois", "un", "deux\ntrois"},
        {"fin\n", "fin", ""},
        {"\n", "", ""},
        {"", "", ""},
        // Without a newline the second line is cleared, whatever it showed.
        {"sans retour", "sans retour", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->Open(w, ZuStringRef("avant\nancienne ligne"));
        box->Open(w, ZuStringRef(c.text));
        EXPECT_EQ(Text(box->RetFirstLine()->RetText()), c.first);
        EXPECT_EQ(Text(box->RetSecondLine()->RetText()), c.second);
    }
    box->Close();
}

// A line too long for the box keeps its first words and the file's own
// name: the path gives up whole folders, first ones first, for "...". A
// name too long even alone shows its end and what became of it; a line
// without the path shows its end. No shown word is cut where a word
// starts in what is shown.
TEST_F(QuestionDlgTest, ALineTooLongKeepsItsFirstWordsAndTheFilesName)
{
    box->Setup(ZuStringRef("question_file_save"), ZuStringRef("lumbra_IconQuestion"),
               ZuStringRef("Oui"), ZuStringRef("Non"), ZuStringRef("Annuler"), 0, 2);
    const std::string changed = " a chang\xe9.";
    const std::string question = "Voulez-vous enregistrer les changements ?";
    const std::string name = "jardin partag\xe9.lumbra";
    const std::string report = "Compte rendu de la r\xe9union du conseil de quartier du mois de "
                               "septembre.lumbra";
    struct Case {
        const char* what;
        std::string path;
        std::string first;  // what the first line shows
        std::string second; // what the second line shows
    } const cases[] = {
        {"short path", "/home/li/plan.lumbra", "Le fichier /home/li/plan.lumbra" + changed,
         question},
        {"40 characters", "/home/camille/plan/" + name, "Le fichier .../plan/" + name + changed,
         question},
        {"very long path",
         "/home/camille/documents/associations/chorale-du-quartier/saison-2024-2025/a/plan/" + name,
         "Le fichier .../a/plan/" + name + changed, question},
        {"name too long alone", "/home/li/plans/" + report,
         "Le fichier ...du mois de septembre.lumbra" + changed, question},
    };
    // Each line shown fits in the box.
    const auto fits = [](const ZuTextTagRef& line) {
        double width = 0, height = 0, needed = 0;
        line->GetSize(width, height);
        line->GetMinSize(needed, height);
        return needed <= width;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "Le fichier " + c.path + changed + "\n" + question;
        box->Open(w, ZuStringRef(text.c_str()), ZuStringRef(c.path.c_str()));
        EXPECT_EQ(Text(box->RetFirstLine()->RetText()), c.first);
        EXPECT_EQ(Text(box->RetSecondLine()->RetText()), c.second);
        EXPECT_TRUE(fits(box->RetFirstLine()));
    }
    // Lines without the path: the end after "...", from a word's start.
    const std::string twice = question + " " + question;
    box->Open(w, ZuStringRef(("Le fichier a chang\xe9.\n" + twice).c_str()));
    EXPECT_EQ(Text(box->RetFirstLine()->RetText()), "Le fichier a chang\xe9.");
    EXPECT_EQ(Text(box->RetSecondLine()->RetText()),
              "...? Voulez-vous enregistrer les changements ?");
    EXPECT_TRUE(fits(box->RetSecondLine()));
    // One word with no room is cut where it must.
    box->Open(w, ZuStringRef(std::string(200, 'x').c_str()));
    const std::string shown = Text(box->RetFirstLine()->RetText());
    ASSERT_GT(shown.size(), 13u);
    EXPECT_EQ(shown, "..." + std::string(shown.size() - 3, 'x'));
    EXPECT_TRUE(fits(box->RetFirstLine()));
    box->Close();
}

TEST_F(QuestionDlgTest, TheAnswerArrivesFromTheMainLoopAfterTheClickIsOver)
{
    box->Setup(ZuStringRef("question_file_save"), ZuStringRef("lumbra_IconQuestion"),
               ZuStringRef("Oui"), ZuStringRef("Non"), ZuStringRef("Annuler"), 0, 2);
    BindAll("question_file_save");

    // The handler closes the box and only queues the answer.
    box->Open(w, ZuStringRef("?"));
    EXPECT_TRUE(box->OnClickButton2());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(answers->log, "");
    EXPECT_TRUE(app->FireAsyncEvents());
    EXPECT_EQ(answers->log, "question_file_save.notify_button2 ");
    EXPECT_TRUE(answers->last_source == box);

    // A click on each button, as the user makes it: the box is already
    // closed when the answer comes, and it comes once.
    for (int i = 1; i <= 3; ++i) {
        answers->log.clear();
        box->Open(w, ZuStringRef("?"));
        ClickIn(box->RetWindow(), 81 + 70 * (i - 1) + 30, 64);
        EXPECT_EQ(answers->log, "question_file_save.notify_button" + std::to_string(i) + " ");
        EXPECT_FALSE(Shown());
    }

    // "OnClose" closes without an answer.
    answers->log.clear();
    box->Open(w, ZuStringRef("?"));
    EXPECT_TRUE(box->OnClose());
    Pump();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(answers->log, "");
}

TEST_F(QuestionDlgTest, TheBoxIsBuiltOnceAndOpensModalOverItsParent)
{
    const ZuWindowRef window = box->RetWindow();
    EXPECT_EQ(window->RetWindowBox(), ZuRect(300, 400, 661, 485));
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(box->Create(10, 10));
    EXPECT_TRUE(box->RetWindow() == window);
    EXPECT_EQ(window->RetWindowBox(), ZuRect(300, 400, 661, 485));

    box->Setup(ZuStringRef("question_file_delete"), ZuStringRef("lumbra_IconWarning"),
               ZuStringRef("Oui"), ZuStringRef("Non"), ZuStringNull, 0, 1);
    EXPECT_TRUE(box->RetUserName() == ZuAtomRef("question_file_delete"));
    box->Open(w, ZuStringRef("?"));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->RetModalWindowParent() == w);
    // A later Setup brings a removed button back and keeps the keys set
    // before.
    box->Setup(ZuStringRef("question_file_delete"), ZuStringRef("lumbra_IconWarning"),
               ZuStringRef("Oui"), ZuStringRef("Non"), ZuStringRef("Peut-\xeatre"), -1, -1);
    EXPECT_TRUE(InWindow(3));
    Bind("question_file_delete.notify_button2");
    PressEscape();
    EXPECT_EQ(answers->log, "question_file_delete.notify_button2 ");
}

} // namespace
