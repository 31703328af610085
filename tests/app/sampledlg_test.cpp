// The samples palette in the running shell, as a user meets it: the kind
// buttons and the list clicked, names typed, the arrows, "Créer",
// "Actualiser", "Supprimer", "Utiliser", "Ouvrir" and "Enregistrer"
// pressed, and the preview read back in pixels. The attributes dialog is a
// probe that shows definitions by kind and logs what a used sample asks.
#include <gtest/gtest.h>

#include "app/colordef.h"
#include "app/defdlg.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/grapolyr.h"
#include "app/grarect.h"
#include "app/idefdlg.h"
#include "app/idefdlguse.h"
#include "app/motifdef.h"
#include "app/pendef.h"
#include "app/sampledlg.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/rtclass.h"
#include "tests/app/listrows.h"
#include "tests/app/panecontrols.h"
#include "tests/app/samplepoints.h"
#include "tests/app/savedsamples.h"
#include "tests/app/shelltest.h"
#include "tests/support/debugcapture.h"
#include "tests/support/scratchdir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The attributes dialog as the samples palette sees it: definitions by
// kind, and a log of the steps of a used sample ("set 10 mod 10 ...
// notify tab").
ZU_HANDLE(TSampleDefDlg, ZuObject)
class TSampleDefDlg : public ZuObject, public IDefDlg, public IDefDlgUse {
    ZU_CLASS(TSampleDefDlg, ZuObject)
public:
    TSampleDefDlg() {}
    CDefRef RetDefinition(int kind) override
    {
        auto it = defs.find(kind);
        return it == defs.end() ? CDefRef() : it->second;
    }
    void EnablePane(int, bool) override {}
    bool SetDefinition(int kind, const CDefRef&) override
    {
        log += "set " + std::to_string(kind) + " ";
        return true;
    }
    void AddModifiedKind(int kind) override { log += "mod " + std::to_string(kind) + " "; }
    void NotifyChange(bool, bool) override { log += "notify "; }
    bool OnClickTab()
    {
        log += "tab";
        return true;
    }
    void Delete() override
    {
        defs.clear();
        ZuObject::Delete();
    }
    std::map<int, CDefRef> defs;
    std::string log;
};
ZU_CLASS_END(TSampleDefDlg)
ZU_IMPLEMENT_CLASS(TSampleDefDlg, "tests/app/sampledlg_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(TSampleDefDlg, IDefDlg)
ZU_IMPLEMENT_INTERFACE(TSampleDefDlg, IDefDlgUse)
ZU_EXPORT_ACTOR(TSampleDefDlg, OnClickTab)

// An object the storage writes and refuses to read back: its class cannot
// be stored.
ZU_HANDLE(TUnreadableSample, ZuObject)
class TUnreadableSample : public ZuObject {
    ZU_CLASS(TUnreadableSample, ZuObject)
public:
    TUnreadableSample() {}
};
ZU_CLASS_END(TUnreadableSample)
ZU_IMPLEMENT_CLASS(TUnreadableSample, "tests/app/sampledlg_test", ZU_CLASS_NOT_STORED)

namespace {

using namespace samplepoints;

class SampleDlgTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dlg = CSampleDlgRef(app->RetSampleDlg());
        ASSERT_TRUE(dlg.IsValid());
        probe = ZuNew<TSampleDefDlg>(Zuvi_app_zone);
        dlg->SetDefDlg(probe);
        view = CPageViewRef(Main()->RetPageView());
        doc = view->RetDocument();
        // Every list starts empty, whatever the sample file beside the
        // program holds.
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            while (doc->GetSampleList(i)->Count() > 0)
                doc->GetSampleList(i)->Remove(0);
        doc->SetModified(false);
        view->ShowSampleDlg();
        // The selection offers the kinds of the current tool: here every
        // sample kind is offered.
        const int all[] = {10, 20, 30, 100, 120, 0};
        dlg->SetUsedKinds(all, nullptr);
        Pump();
    }
    void TearDown() override
    {
        dlg->SetDefDlg(ZuObjectRef());
        probe->Delete();
        probe = TSampleDefDlgRef();
        dlg = CSampleDlgRef();
        view = CPageViewRef();
        doc = CDocumentRef();
        ShellTest::TearDown();
    }
    ZuWindowRef Win() const { return dlg->RetWindow(); }
    void At(const Point& p)
    {
        W32_AdvanceTestClock(1000);
        Click(Win(), p.x, p.y);
    }
    void ClickKind(int i) { At({kKindX[i], kKindY}); }
    void ClickRow(int row) { At(Row(row)); }
    void Expand()
    {
        if (!dlg->IsExpanded())
            At(kExpand);
    }
    // Types lowercase letters, digits and spaces into the focused field.
    void Type(const char* text)
    {
        for (const char* c = text; *c != '\0'; ++c) {
            const UINT vk = (*c >= 'a' && *c <= 'z') ? UINT(*c - 'a' + 'A') : UINT(*c);
            W32_HeadlessKey(vk, 0, false, true);
            W32_HeadlessKey(vk, 0, false, false);
            Pump();
        }
    }
    CSampleListRef List(int i) const { return doc->GetSampleList(i); }
    static std::string Name(const CSampleListRef& l, int i)
    {
        ZuStringRef s;
        l->GetName(i, s);
        return s.IsValid() ? std::string(s->AccessLatin()) : "<none>";
    }
    static std::string Names(const CSampleListRef& l)
    {
        std::string out;
        for (int i = 0; i < l->Count(); ++i)
            out += (i ? "," : "") + Name(l, i);
        return out;
    }
    std::string Field() const
    {
        const ZuStringRef t = dlg->RetNameField()->RetText();
        return t.IsValid() ? std::string(t->AccessLatin()) : "";
    }
    static bool Enabled(const ZuViewRef& v) { return v->RetState().TestBit(ZU_VIEW_IS_ENABLED); }
    // Samples with the given names in the document's list of the current
    // kind, shown again.
    void Fill(std::initializer_list<const char*> names)
    {
        const CSampleListRef l = dlg->RetCurrentList();
        for (const char* n : names) {
            const int i = l->Count();
            l->InsertNew(i);
            l->SetName(i, ZuStringRef(n));
        }
        dlg->Update(false);
        Pump();
    }
    template <class D>
    typename D::Zuvi_Handle Show(int kind)
    {
        typename D::Zuvi_Handle d = ZuNew<D>(Zuvi_app_zone);
        probe->defs[kind] = d;
        return d;
    }
    // A pixel at a point of the palette's client area (the screen window
    // holds the frame too).
    unsigned Preview(int x, int y)
    {
        double fx = 0, fy = 0;
        Win()->GetFrameOffset(fx, fy);
        return WindowPixel(Win(), x + int(fx), y + int(fy));
    }
    std::string Path(const std::string& name) const { return scratch.Path() + "/" + name; }
    // The preview's pixels in a square of that half side about its centre.
    std::vector<unsigned> PreviewPixels(int half)
    {
        std::vector<unsigned> pixels;
        for (int y = kCentreY - half; y < kCentreY + half; ++y)
            for (int x = kCentreX - half; x < kCentreX + half; ++x)
                pixels.push_back(Preview(x, y));
        return pixels;
    }
    // How many of them are not white.
    int Ink(int half)
    {
        int n = 0;
        for (unsigned p : PreviewPixels(half))
            n += Near(p, 0xFFFFFF) ? 0 : 1;
        return n;
    }
    // The document the view shows now (an opening replaces it).
    void TakeShownDocument()
    {
        doc = view->RetDocument();
        Pump();
    }
    static void WriteBytes(const std::string& path, const unsigned char* bytes, std::size_t size)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CSampleDlgRef dlg;
    TSampleDefDlgRef probe;
    CPageViewRef view;
    CDocumentRef doc;
};

} // namespace

TEST_F(SampleDlgTest, KindButtonsShowTheDocumentListsInTheirOrder)
{
    EXPECT_TRUE(Win()->IsVisible());
    // Each document list gets as many samples as its position plus one.
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        for (int k = 0; k <= i; ++k)
            List(i)->InsertNew(0);
    const int expected_list[6] = {1, 2, 4, 3, 5, 0};
    for (int kind : {5, 0, 3, 1, 4, 2}) {
        SCOPED_TRACE(kind);
        ClickKind(kind);
        EXPECT_EQ(dlg->RetCurrentKind(), kind);
        EXPECT_TRUE(dlg->RetCurrentList() == List(expected_list[kind]));
        EXPECT_EQ(dlg->RetList()->RetCount(), expected_list[kind] + 1);
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(dlg->RetKindButton(b)->RetState().TestBit(ZU_VIEW_IS_ON), b == kind) << b;
    }
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(SampleDlgTest, CreateNamesFromThePatternAndCopiesWhatTheAttributesShow)
{
    CPenDefRef pen = Show<CPenDef>(10);
    pen->SetWidth(2.5);
    CColorDefRef blue = Show<CColorDef>(15);
    blue->SetRGB(0, 0, 1);
    Show<CColorDef>(25)->SetRGB(1, 0, 0);
    Show<CMotifDef>(20);
    Expand();
    ClickKind(0);
    At(kCreate);
    At(kCreate);
    const CSampleListRef trait = List(1);
    EXPECT_EQ(Names(trait), "Trait 1,Trait 2");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 1);
    EXPECT_EQ(Field(), "Trait 2");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(trait->GetKind(0), 32);
    // The stroke kinds only, as copies: later changes stay out.
    CDefRef held;
    ASSERT_TRUE(trait->GetNode(0)->FindDef(10, held));
    EXPECT_FALSE(held == CDefRef(pen));
    EXPECT_EQ(CPenDefRef(ZuObjectRef(held))->GetWidth(), 2.5);
    pen->SetWidth(7);
    EXPECT_EQ(CPenDefRef(ZuObjectRef(held))->GetWidth(), 2.5);
    EXPECT_TRUE(trait->GetNode(0)->FindDef(15, held));
    EXPECT_FALSE(trait->GetNode(0)->FindDef(25, held));

    // The new name is selected in the field: typing replaces it.
    Type("bord");
    EXPECT_EQ(Name(trait, 1), "bord");
    EXPECT_EQ(Names(trait), "Trait 1,bord");

    // Names count the samples before: after a deletion a name can repeat.
    ClickRow(0);
    At(kDelete);
    At(kCreate);
    EXPECT_EQ(Names(trait), "bord,Trait 2");

    // "Tout" takes every kind the attributes dialog shows, and none it
    // does not (126 and 127 here).
    ClickKind(5);
    At(kCreate);
    EXPECT_EQ(Name(List(0), 0), "Tout 1");
    std::vector<int> kinds;
    const CSampleNodeRef all = List(0)->GetNode(0);
    all->StartDefIteration();
    for (int k = 0; all->NextDefCode(k);)
        kinds.push_back(k);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{10, 15, 20, 25}));
}

TEST_F(SampleDlgTest, ThePreviewClassFollowsTheSelectionsKinds)
{
    Expand();
    ClickKind(2);
    const struct {
        std::vector<int> used;
        const ZuRuntimeRef& rt;
    } cases[] = {
        {{50, 40, 0}, CGraPolyRegRef::RetRuntime()}, {{51, 41, 30, 0}, CGraArcRef::RetRuntime()},
        {{40, 41, 0}, CGraArrowRef::RetRuntime()},   {{30, 31, 0}, CGraRectRef::RetRuntime()},
        {{31, 0}, CGraPolyRegRef::RetRuntime()},
    };
    for (const auto& c : cases) {
        dlg->SetUsedKinds(c.used.data(), nullptr);
        ClickKind(2);
        At(kCreate);
        const CSampleListRef forme = List(4);
        EXPECT_TRUE(forme->GetObject(forme->Count() - 1) == c.rt) << c.used[0];
    }
}

TEST_F(SampleDlgTest, UpDownAndDeleteKeepTheSelectionWhereTheUserExpectsIt)
{
    Expand();
    ClickKind(0);
    Fill({"a", "b", "c"});
    const CSampleListRef l = List(1);
    ASSERT_EQ(dlg->RetList()->RetSelected(), -1);
    // Up with nothing selected moves nothing (called by name: the icon
    // itself is disabled).
    EXPECT_FALSE(Enabled(dlg->RetUpIcon()));
    EXPECT_TRUE(dlg->Action(ZuAtomRef("OnButtonPrev"), ZuObjectRef(), 0));
    EXPECT_EQ(Names(l), "a,b,c");
    EXPECT_EQ(dlg->RetList()->RetSelected(), -1);
    EXPECT_FALSE(doc->IsModified());
    // Down with nothing selected selects the first line, moving nothing.
    At(kDown);
    EXPECT_EQ(Names(l), "a,b,c");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 0);
    EXPECT_FALSE(Enabled(dlg->RetUpIcon()));
    EXPECT_TRUE(Enabled(dlg->RetDownIcon()));

    ClickRow(1);
    At(kUp);
    EXPECT_EQ(Names(l), "b,a,c");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 0);
    EXPECT_EQ(l->GetCurrent(), 0);
    EXPECT_TRUE(doc->IsModified());
    At(kDown);
    At(kDown);
    EXPECT_EQ(Names(l), "a,c,b");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 2);
    EXPECT_FALSE(Enabled(dlg->RetDownIcon()));
    EXPECT_TRUE(Enabled(dlg->RetUpIcon()));

    // Deleting the last line selects the one above; another line keeps
    // its number, now showing the next sample.
    At(kDelete);
    EXPECT_EQ(Names(l), "a,c");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 1);
    ClickRow(0);
    At(kDelete);
    EXPECT_EQ(Names(l), "c");
    EXPECT_EQ(dlg->RetList()->RetSelected(), 0);
    EXPECT_EQ(Field(), "c");
    At(kDelete);
    EXPECT_EQ(l->Count(), 0);
    EXPECT_EQ(Field(), "");
    EXPECT_FALSE(Enabled(dlg->RetNameField()));
    EXPECT_TRUE(dlg->RetNameField()->RetTransparentMode());
    for (CSampleDlg::Button b : {CSampleDlg::USE, CSampleDlg::DELETE, CSampleDlg::UPDATE})
        EXPECT_FALSE(Enabled(dlg->RetButton(b))) << b;
    EXPECT_TRUE(Enabled(dlg->RetButton(CSampleDlg::CREATE)));
    // Nothing left to delete.
    doc->SetModified(false);
    EXPECT_FALSE(dlg->DeleteSelected());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(SampleDlgTest, RenameAndRefreshChangeTheSelectedSampleOnly)
{
    CPenDefRef pen = Show<CPenDef>(10);
    pen->SetWidth(1);
    Expand();
    ClickKind(0);
    At(kCreate);
    At(kCreate);
    doc->SetModified(false);
    ClickRow(0);
    At(kName);
    Type("x");
    EXPECT_EQ(Names(List(1)), "Trait 1x,Trait 2");
    EXPECT_TRUE(doc->IsModified());

    doc->SetModified(false);
    pen->SetWidth(4);
    At(kUpdate);
    CDefRef held;
    ASSERT_TRUE(List(1)->GetNode(0)->FindDef(10, held));
    EXPECT_EQ(CPenDefRef(ZuObjectRef(held))->GetWidth(), 4.0);
    ASSERT_TRUE(List(1)->GetNode(1)->FindDef(10, held));
    EXPECT_EQ(CPenDefRef(ZuObjectRef(held))->GetWidth(), 1.0);
    EXPECT_EQ(Name(List(1), 0), "Trait 1x");
    EXPECT_EQ(List(1)->GetKind(0), 32);
    EXPECT_TRUE(doc->IsModified());

    // Without a selected line neither renames nor refreshes.
    dlg->RetList()->Select(-1);
    doc->SetModified(false);
    EXPECT_FALSE(dlg->Rename());
    EXPECT_FALSE(dlg->Refresh(true));
    EXPECT_FALSE(doc->IsModified());
}

// A name typed longer than the list shows is cut at the rows' edge.
TEST_F(SampleDlgTest, ALongNameStaysLeftOfTheScrollBar)
{
    Show<CPenDef>(10);
    Expand();
    ClickKind(0);
    for (int i = 0; i < 9; ++i)
        At(kCreate);
    const CScrollListRef list = dlg->RetList();
    ASSERT_GT(list->RetCount(), list->RetVisibleRows());
    ClickRow(1);
    At(kName);
    Type(" wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    ASSERT_EQ(Name(List(1), list->RetSelected()).size(), 44u);
    EXPECT_EQ(
        PixelsBesideRowsChangedByNames(list, [&](const ZuRect& r) { return BoxPixels(Win(), r); }),
        0);
}

TEST_F(SampleDlgTest, UseHandsEachDefinitionOverAndReportsOnce)
{
    Show<CPenDef>(10);
    Show<CColorDef>(15);
    Show<CColorDef>(25);
    Expand();
    ClickKind(5);
    At(kCreate);
    probe->log.clear();
    At(kUse);
    // Three definitions: three hand-overs, three kinds, one report.
    std::string expected;
    const CSampleNodeRef s = List(0)->GetNode(0);
    s->StartDefIteration();
    for (int k = 0; s->NextDefCode(k);)
        expected += "set " + std::to_string(k) + " mod " + std::to_string(k) + " ";
    EXPECT_EQ(expected.size(), std::string("set 10 mod 10 set 15 mod 15 set 25 mod 25 ").size());
    EXPECT_EQ(probe->log, expected + "notify tab");
    // Nothing selected: the report alone.
    dlg->RetList()->Select(-1);
    probe->log.clear();
    dlg->Use();
    EXPECT_EQ(probe->log, "notify tab");
}

TEST_F(SampleDlgTest, SetUsedKindsOffersTheKindsOfTheSelection)
{
    ClickKind(0);
    const struct {
        std::vector<int> used;
        const char* shown;
        int current;
    } cases[] = {
        {{10, 25, 0}, "110001", 0},
        {{0}, "000001", 5},
        {{120, 100, 0}, "000111", 5},
        {{30, 127, 0}, "001011", 5},
    };
    for (const auto& c : cases) {
        dlg->SetUsedKinds(c.used.data(), nullptr);
        Pump();
        std::string shown;
        for (int i = 0; i < 6; ++i)
            shown += dlg->RetKindButton(i)->RetParent().IsValid() ? '1' : '0';
        EXPECT_EQ(shown, c.shown) << c.used[0];
        EXPECT_EQ(dlg->RetCurrentKind(), c.current) << c.used[0];
        EXPECT_TRUE(dlg->RetCurrentList() == List(SampleKindTable[dlg->RetCurrentKind()].list));
    }
}

TEST_F(SampleDlgTest, ExpandingTwiceGivesTheReducedSizeBack)
{
    double dx = 0, dy = 0;
    Win()->GetSize(dx, dy);
    EXPECT_EQ(dy, 175);
    At(kExpand);
    Win()->GetSize(dx, dy);
    EXPECT_EQ(dx, 266);
    EXPECT_EQ(dy, 255);
    At(kExpand);
    Win()->GetSize(dx, dy);
    EXPECT_EQ(dy, 175);
}

TEST_F(SampleDlgTest, SampleFilesReplaceAllListsOrNone)
{
    Expand();
    ClickKind(0);
    Fill({"un", "deux"});
    ClickKind(5);
    Fill({"tout"});
    const std::string path = Path("essai.sample");
    doc->SetSampleFileName(ZuStringRef(path.c_str()));
    dlg->Update(false);
    doc->SetModified(false);
    At(kSave);
    EXPECT_FALSE(doc->IsModified());
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good());
    }

    // The lists change, then the file brings the saved ones back: all six
    // replaced, the document not marked.
    List(1)->Remove(0);
    List(0)->InsertNew(0);
    CSampleListRef before[CDocument::SAMPLE_LISTS];
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        before[i] = List(i);
    At(kOpen);
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        EXPECT_FALSE(List(i) == before[i]) << i;
    EXPECT_EQ(Names(List(1)), "un,deux");
    EXPECT_EQ(Names(List(0)), "tout");
    EXPECT_TRUE(dlg->RetCurrentList() == List(0));
    EXPECT_EQ(dlg->RetList()->RetCount(), 1);
    EXPECT_FALSE(doc->IsModified());

    // A damaged, an empty and a missing file change no list, and the user
    // is told why.
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(Path("coupe.sample"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        std::ofstream(Path("vide.sample"), std::ios::binary) << "";
    }
    const char* const incomplete = "ce n'est pas un fichier d'\xe9"
                                   "chantillons complet";
    const struct {
        const char* name;
        const char* cause;
    } refused[] = {{"coupe.sample", incomplete},
                   {"vide.sample", incomplete},
                   {"absent.sample", "le fichier n'existe pas"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            before[i] = List(i);
        doc->SetSampleFileName(ZuStringRef(Path(r.name).c_str()));
        DebugCapture capture;
        At(kOpen);
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + Path(r.name) + " n'a pas pu \xea" +
                                              "tre ouvert : " + r.cause + ".");
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            EXPECT_TRUE(List(i) == before[i]) << i;
        EXPECT_EQ(dlg->RetList()->RetCount(), 1);
        EXPECT_FALSE(doc->IsModified());
    }
}

// The file field names the file "Ouvrir" opens: after "Nouveau" the new
// document's samples file, not the file loaded before; and a name typed
// into the field is the file "Ouvrir" opens.
TEST_F(SampleDlgTest, TheFileFieldNamesTheFileOuvrirOpens)
{
    Expand();
    ClickKind(0);
    const auto save = [&](const std::string& name) {
        doc->SetSampleFileName(ZuStringRef(Path(name).c_str()));
        dlg->Update(false);
        At(kSave);
    };
    const auto fileField = [&] {
        const ZuStringRef t = dlg->RetFileField()->RetText();
        return t.IsValid() ? std::string(t->AccessLatin()) : "";
    };
    Fill({"un", "deux"});
    save("rapport.sample");
    Fill({"trois"});
    save("autre.sample");
    doc->SetSampleFileName(ZuStringRef(Path("rapport.sample").c_str()));
    At(kOpen);
    EXPECT_EQ(fileField(), Path("rapport.sample"));
    EXPECT_EQ(Names(List(1)), "un,deux");

    // "Fichier" > "Nouveau": the document made anew.
    ChooseMenuRow(0, 0);
    const CDocumentRef fresh = view->RetDocument();
    ZuStringRef name;
    fresh->GetSampleFileName(name);
    ASSERT_TRUE(name.IsValid());
    EXPECT_EQ(fileField(), std::string(name->AccessLatin()));
    EXPECT_EQ(fileField(), "default.sample");

    // "autre" typed over it: "Ouvrir" reads "autre.sample" (beside the test,
    // its current folder).
    At(kFile);
    W32_HeadlessKey(VK_END, 0, false, true);
    W32_HeadlessKey(VK_END, 0, false, false);
    for (size_t i = 0; i < fileField().size() + 2; ++i) {
        W32_HeadlessKey(VK_BACK, 0, false, true);
        W32_HeadlessKey(VK_BACK, 0, false, false);
    }
    Pump();
    Type("autre");
    EXPECT_EQ(fileField(), "autre");
    At(kOpen);
    EXPECT_EQ(Names(fresh->GetSampleList(1)), "un,deux,trois");
    EXPECT_EQ(fileField(), "autre.sample");
}

TEST_F(SampleDlgTest, AFailedOpeningIsToldAsAFailedDocumentOpeningIs)
{
    Expand();
    ClickKind(0);
    Fill({"un"});
    doc->SetModified(false);
    std::ofstream(Path("abime.sample"), std::ios::binary) << "pas un fichier";
    std::filesystem::create_directory(Path("dossier.sample"));
    struct {
        const char* name;
        const char* cause;
    } const cases[] = {
        {"absent.sample", "le fichier n'existe pas"},
        {"abime.sample", "ce n'est pas un fichier d'\xe9"
                         "chantillons complet"},
        {"dossier", "ce nom est celui d'un dossier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSampleListRef before[CDocument::SAMPLE_LISTS];
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            before[i] = List(i);
        const std::string path = Path(c.name);
        doc->SetSampleFileName(ZuStringRef(path.c_str()));
        dlg->Update(false);
        DebugCapture capture;
        At(kOpen);
        ASSERT_EQ(capture.Boxes().size(), 1u);
        const std::string shown =
            path.size() > 7 && path.compare(path.size() - 7, 7, ".sample") == 0 ? path
                                                                                : path + ".sample";
        EXPECT_EQ(capture.LastBox().text, "Le fichier " + shown +
                                              " n'a pas pu \xea"
                                              "tre ouvert : " +
                                              c.cause + ".");
        EXPECT_EQ(capture.LastBox().caption, "Lumbra");
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            EXPECT_TRUE(List(i) == before[i]) << i;
        EXPECT_EQ(Names(List(1)), "un");
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(SampleDlgTest, AFailedSaveIsToldAsAFailedDocumentSaveIs)
{
    Expand();
    const std::string path = Path("nulle/part");
    doc->SetSampleFileName(ZuStringRef(path.c_str()));
    dlg->Update(false);
    DebugCapture capture;
    At(kSave);
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text, "Le fichier " + path +
                                          ".sample n'a pas pu \xea"
                                          "tre enregistr\xe9 : le dossier n'existe pas.");
    EXPECT_EQ(capture.LastBox().caption, "Lumbra");
    std::ifstream in(path + ".sample");
    EXPECT_FALSE(in.good());
}

TEST_F(SampleDlgTest, ThePreviewDrawsTheStoredKindWithItsColourOverrides)
{
    Show<CPenDef>(10)->SetWidth(6);
    Show<CColorDef>(15)->SetRGB(0, 0, 1);
    Show<CColorDef>(25)->SetRGB(1, 0, 0);
    Show<CMotifDef>(20)->SetValue(60);
    Expand();
    // An interior sample: a rectangle filled red, its outline transparent.
    ClickKind(1);
    At(kCreate);
    EXPECT_TRUE(Near(Preview(kCentreX, kCentreY), 0xFF0000));
    EXPECT_TRUE(Near(Preview(kCentreX - 36, kCentreY), 0xFF0000));
    EXPECT_TRUE(Near(Preview(kCentreX - 45, kCentreY), 0xFFFFFF));
    // A stroke sample: the blue curve from (-41.6, 0), its interior left
    // unfilled.
    ClickKind(0);
    At(kCreate);
    EXPECT_TRUE(Near(Preview(kCentreX - 41, kCentreY), 0x0000FF));
    EXPECT_TRUE(Near(Preview(kCentreX - 20, kCentreY - 10), 0xFFFFFF));
    EXPECT_TRUE(Near(Preview(kCentreX + 20, kCentreY + 10), 0xFFFFFF));
    // Nothing selected: a blank preview.
    At(kDelete);
    At(kDelete);
    EXPECT_TRUE(Near(Preview(kCentreX - 41, kCentreY), 0xFFFFFF));
}

TEST_F(SampleDlgTest, WithTheProgramsAttributesDialogASampleReachesTheSelection)
{
    dlg->SetDefDlg(ZuObjectRef());
    const CDefDlgRef defs = app->RetDefDlg();
    ASSERT_TRUE(defs.IsValid());
    // A rectangle of the page, selected.
    CTreeNodeRef layer;
    doc->GetTree()->GetNode(layer, 0, 0);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corner{10, 10};
    rect->SetPoints(&corner, 1);
    rect->DragPoint(DPoint{60, 40}, 0);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    view->RetSelectObject()->SelectOnly(node);
    dlg->SetUsedKinds(std::vector<int>{10, 15, 20, 25, 30, 100, 120, 0}.data(), nullptr);

    // "Tout" copies every definition the start-up installed: the twenty
    // kinds of the table the attributes dialog shows.
    Expand();
    ClickKind(5);
    At(kCreate);
    int kinds = 0;
    const CSampleNodeRef all = List(0)->GetNode(0);
    all->StartDefIteration();
    for (int k = 0; all->NextDefCode(k);)
        ++kinds;
    EXPECT_EQ(kinds, 20);

    // A stroke sample takes the pen of start-up; made thicker in the
    // sample, "Utiliser" hands it to the dialog and the rectangle takes it.
    ClickKind(0);
    At(kCreate);
    CDefRef held;
    ASSERT_TRUE(List(1)->GetNode(0)->FindDef(10, held));
    EXPECT_EQ(CPenDefRef(ZuObjectRef(held))->GetWidth(), 0.5);
    CPenDefRef(ZuObjectRef(held))->SetWidth(3);
    At(kUse);
    Pump();
    app->FireAsyncEvents();
    Pump();
    EXPECT_EQ(CPenDefRef(ZuObjectRef(defs->RetDefinition(10)))->GetWidth(), 3.0);
    // The edit replaces the object by an edited copy in a node of its own.
    ZuObjectRef pen;
    ASSERT_TRUE(layer->RetFirstChild().IsValid());
    ASSERT_TRUE(CGraObjectRef(layer->RetFirstChild()->RetObject())->GetDefinition(10, pen));
    ASSERT_TRUE(pen.IsValid());
    EXPECT_EQ(CPenDefRef(pen)->GetWidth(), 3.0);
    const int* modified = nullptr;
    int count = -1;
    defs->RetModifiedKinds(&modified, &count);
    EXPECT_EQ(count, 0);
}

// The program's own sample file, read with "Ouvrir" while a rectangle is
// picked on the page: the first sample of every kind previews its object
// with the sample's attributes, none of them blank. "Forme 1" holds a
// polygon's, an arc's, arrows' and corners' attributes and no class of its
// own: it previews the polygon, the class "Créer" gives those kinds.
TEST_F(SampleDlgTest, EverySampleOfTheProgramsFilePreviewsItsObject)
{
    CTreeNodeRef layer;
    doc->GetTree()->GetNode(layer, 0, 0);
    CTreeNodeRef node = ZuNew<CTreeNode>(Zuvi_app_zone);
    CGraRectRef rect = ZuNew<CGraRect>(Zuvi_app_zone);
    const DPoint corners[2] = {{10, 10}, {60, 40}};
    rect->SetPoints(corners, 2);
    node->SetObject(rect);
    node->InsertLastChild(layer);
    view->RetSelectObject()->SelectOnly(node);
    Pump();
    // The file as the build made it, beside the test programs.
    const std::string file =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "default.sample").string();
    doc->SetSampleFileName(ZuStringRef(file.c_str()));
    dlg->Update(false);
    Expand();
    At(kOpen);
    // The ink of the preview's box, and of a square around its centre.
    auto ink = [&](int half) {
        int n = 0;
        for (int y = kCentreY - half; y < kCentreY + half; ++y)
            for (int x = kCentreX - half; x < kCentreX + half; ++x)
                if (!Near(Preview(x, y), 0xFFFFFF))
                    ++n;
        return n;
    };
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ClickKind(kind);
        ASSERT_GT(dlg->RetCurrentList()->Count(), 0);
        ClickRow(0);
        EXPECT_GT(ink(50), 40);
    }
    // "Forme 1": the polygon stands about the centre, from (0, 0) to a
    // corner at (0, 41.6).
    ClickKind(2);
    ClickRow(0);
    EXPECT_TRUE(dlg->RetCurrentList()->GetObject(0).IsInvalid());
    EXPECT_GT(ink(45) - ink(30), 20);
}

// A sample made with "Créer" holds the class of the selection's kinds: the
// document and the sample file that hold it open again, the class the same
// registered class, and the sample previews as before the save.
TEST_F(SampleDlgTest, ASampleMadeWithCreerOpensAgainWithItsClassAndPreview)
{
    dlg->SetDefDlg(ZuObjectRef());
    const std::vector<int> used{10, 15, 20, 25, 30, 100, 120, 0};
    dlg->SetUsedKinds(used.data(), nullptr);
    Expand();
    ClickKind(2);
    At(kCreate);
    ASSERT_TRUE(List(4)->GetObject(0) == CGraRectRef::RetRuntime());
    const std::vector<unsigned> before = PreviewPixels(50);
    EXPECT_GT(Ink(50), 40);
    const std::string document = Path("feuille.lumbra");
    const std::string samples = Path("feuille.sample");
    DebugCapture capture;
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(document.c_str())));
    doc->SetSampleFileName(ZuStringRef(samples.c_str()));
    dlg->Update(false);
    At(kSave);
    ASSERT_TRUE(view->NewDocument());
    ASSERT_TRUE(view->OpenDocument(ZuStringRef(document.c_str())));
    TakeShownDocument();
    for (bool from_sample_file : {false, true}) {
        SCOPED_TRACE(from_sample_file ? "sample file" : "document");
        if (from_sample_file) {
            List(4)->Remove(0);
            doc->SetSampleFileName(ZuStringRef(samples.c_str()));
            dlg->Update(false);
            At(kOpen);
        }
        // The same kinds offered as before the save (an opening leaves
        // the page without a selection).
        dlg->SetUsedKinds(used.data(), nullptr);
        ClickKind(2);
        ClickRow(0);
        ASSERT_EQ(List(4)->Count(), 1);
        EXPECT_TRUE(List(4)->GetObject(0) == CGraRectRef::RetRuntime());
        const std::vector<unsigned> after = PreviewPixels(50);
        int differ = 0;
        for (std::size_t i = 0; i < after.size(); ++i)
            differ += after[i] != before[i] ? 1 : 0;
        EXPECT_EQ(differ, 0) << Ink(50);
    }
    EXPECT_TRUE(capture.Boxes().empty());
}

// A document and a sample file as the program wrote them before a class
// handle was stored by its name (tests/app/savedsamples.h tells how they
// were made): "Forme 1" made with "Créer", "Trait 1" with "Créer" then
// "Actualiser", each holding its class as a record that every opening
// refused. Both files open; the record gives no class, and "Forme 1"
// previews the class "Créer" gives its definitions.
TEST_F(SampleDlgTest, FilesWrittenWithTheClassRecordOpenAndPreview)
{
    const std::string document = Path("ancien.lumbra");
    const std::string samples = Path("ancien.sample");
    WriteBytes(document, kSavedDocument, sizeof kSavedDocument);
    WriteBytes(samples, kSavedSamples, sizeof kSavedSamples);
    DebugCapture capture;
    ASSERT_TRUE(view->OpenDocument(ZuStringRef(document.c_str())));
    TakeShownDocument();
    Expand();
    for (bool from_sample_file : {false, true}) {
        SCOPED_TRACE(from_sample_file ? "sample file" : "document");
        if (from_sample_file) {
            for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
                while (List(i)->Count() > 0)
                    List(i)->Remove(0);
            doc->SetSampleFileName(ZuStringRef(samples.c_str()));
            dlg->Update(false);
            At(kOpen);
        }
        ClickKind(2);
        EXPECT_EQ(Names(List(4)), "Forme 1");
        ClickRow(0);
        EXPECT_TRUE(List(4)->GetObject(0).IsInvalid());
        EXPECT_GT(Ink(50), 40);
        ClickKind(0);
        EXPECT_EQ(Names(List(1)), "Trait 1");
        ClickRow(0);
        EXPECT_TRUE(List(1)->GetObject(0).IsInvalid());
        EXPECT_GT(Ink(50), 40);
    }
    EXPECT_TRUE(capture.Boxes().empty());
}

TEST_F(SampleDlgTest, ASampleFileThatDoesNotReadBackIsNoSave)
{
    Expand();
    ClickKind(0);
    Fill({"un"});
    const std::string path = Path("essai.sample");
    doc->SetSampleFileName(ZuStringRef(path.c_str()));
    dlg->Update(false);
    At(kSave);
    const std::string old = ReadBytes(path);
    ASSERT_FALSE(old.empty());
    // A record the reading refuses, in one of the lists.
    Fill({"deux"});
    List(1)->SetAttribute("plant", ZuNew<TUnreadableSample>());
    doc->SetModified(true);
    DebugCapture capture;
    At(kSave);
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text, "Le fichier " + path +
                                          " n'a pas pu \xea"
                                          "tre enregistr\xe9 : le fichier \xe9"
                                          "crit n'a pas pu \xea"
                                          "tre relu.");
    EXPECT_EQ(capture.LastBox().caption, "Lumbra");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_TRUE(doc->IsModified());
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
}
