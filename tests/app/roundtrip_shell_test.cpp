// Everything a user makes, saved and opened again by a fresh program in a
// new process. The whole shell is driven as a user drives it: the tool
// palette and the pointer on the page draw every kind of object (a line of
// text typed with accents; a group, entered and drawn into), the
// attributes dialog's panes take every kind of definition and hand it to
// the next object, the samples palette's buttons create, rename, refresh
// and use samples of its six kinds, the pages and layers are added with
// the page view's commands, and guides, grid, format and units set. The
// document is saved; a child process stops the shell and the library's
// services, starts them again, opens the file, and must show every page
// with the same pixels, hold the same sample lists (names, definitions,
// classes) and save the same bytes again.
//
// The sample file takes the same trip, after the walk a user made: "Trait
// 1" given a 3 mm pen with "Actualiser", the samples saved with
// "Enregistrer" to "my.sample", "default.sample" opened and then
// "my.sample" again: the preview must show the thick pen, and the fresh
// program reads "my.sample" to the same lists and writes it to the same
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/colordef.h"
#include "app/cornerdef.h"
#include "app/defdlg.h"
#include "app/fontdef.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/polyrdef.h"
#include "app/positiondef.h"
#include "app/sampledlg.h"
#include "app/samplelist.h"
#include "app/samplenode.h"
#include "app/tree.h"
#include "app/view.h"
#include "si/rtclass.h"
#include "tests/app/pageshelltest.h"
#include "tests/app/samplepoints.h"
#include "tests/support/colours.h"
#include "tests/support/debugcapture.h"
#include "tests/support/forkchild.h"
#include "tests/support/imagefiles.h"
#include "tests/support/latinkeys.h"
#include "tests/support/storagetest.h"

namespace {

using namespace samplepoints;

// The palette's drawing tools and its check mark.
enum Tool {
    kLine = 10,
    kRect = 11,
    kBezier = 12,
    kFreePolygon = 13,
    kRegular = 14,
    kArrow = 15,
    kText = 16,
    kArc = 18,
    kFinish = 70
};
// The exported pages: A4 at 2 pixels a millimetre.
const double kExportSize[2] = {420, 594};
const int kPages = 3;

std::string Slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// A short sign of bytes (FNV-1a, 64 bits), in hexadecimal.
std::string Sign(const std::vector<unsigned char>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char b : bytes)
        h = (h ^ b) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string Text(const ZuStringRef& s)
{
    return s.IsValid() ? std::string(s->AccessLatin()) : "<none>";
}

// The six sample lists, a line a sample: its name, kind, drawing class and
// each definition's code and the sign of its stored bytes, in code order.
std::string DescribeSamples(const CDocumentRef& doc)
{
    std::string out;
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        const CSampleListRef list = doc->GetSampleList(i);
        out += "list " + std::to_string(i) + "\n";
        for (int n = 0; list.IsValid() && n < list->Count(); ++n) {
            ZuStringRef name;
            list->GetName(n, name);
            const ZuRuntimeRef& rt = list->GetObject(n);
            out += "  " + Text(name) + " kind " + std::to_string(list->GetKind(n)) + " class " +
                   (rt.IsValid() ? rt->RetClassName() : "-");
            std::map<int, std::string> defs;
            const CSampleNodeRef node = list->GetNode(n);
            node->StartDefIteration();
            for (int code = 0; node->NextDefCode(code);) {
                CDefRef def;
                node->FindDef(code, def);
                const ZuTestStorageRef s = ZuTestStorage::Make();
                s->StartStoring();
                ZuStorageRef(s) << ZuObjectRef(def);
                defs[code] = Sign(s->Bytes());
            }
            for (const auto& d : defs)
                out += " " + std::to_string(d.first) + "=" + d.second;
            out += "\n";
        }
    }
    return out;
}

// A definition the attributes dialog takes, by its kind code.
struct Setting {
    int kind;
    CDefRef def;
};

class RoundTripShellTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        Main()->RetWindow()->SetWindowBox(ZuRect(40, 40, 40 + 699, 40 + 599));
        palette = CToolPaletteRef(app->RetToolPalette());
        defs = app->RetDefDlg();
        samples = CSampleDlgRef(app->RetSampleDlg());
        Pump();
    }
    void TearDown() override
    {
        palette = CToolPaletteRef();
        defs = CDefDlgRef();
        samples = CSampleDlgRef();
        PageShellTest::TearDown();
    }
    CDocumentRef Doc() { return view->RetDocument(); }

    // ---- The page
    // An object drawn with a palette tool: a drag through the points, or a
    // click at each and the check mark; a line of text typed after its
    // click.
    void Draw(int tool, const std::vector<DPoint>& points)
    {
        ASSERT_TRUE(ClickPaletteEntry(palette, 0));
        ASSERT_TRUE(ClickPaletteEntry(palette, tool));
        const size_t before = Count();
        if (tool == kBezier || tool == kFreePolygon) {
            for (const DPoint& p : points) {
                Mouse(p, 0);
                Mouse(p, MK_LBUTTON);
                Mouse(p, 0);
            }
            ASSERT_TRUE(ClickPaletteEntry(palette, kFinish));
        } else if (tool == kText) {
            Mouse(points[0], 0);
            Mouse(points[0], MK_LBUTTON);
            Mouse(points[0], 0);
            InjectLatinKeys();
            Pump();
            ASSERT_TRUE(ClickPaletteEntry(palette, kFinish));
        } else {
            Mouse(points[0], 0);
            Mouse(points[0], MK_LBUTTON);
            for (const DPoint& p : points)
                Mouse(p, MK_LBUTTON);
            Mouse(points.back(), 0);
        }
        sel->EndSelection();
        Pump();
        ASSERT_EQ(Count(), before + 1) << "tool " << tool;
    }
    size_t Count()
    {
        size_t n = 0;
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext())
            ++n;
        return n;
    }
    // The definitions handed to the attributes dialog's panes, each kind
    // marked changed, then the change told: the current definitions of the
    // next objects, or the selection's.
    void Set(const std::vector<Setting>& settings)
    {
        for (const Setting& s : settings) {
            ASSERT_TRUE(defs->SetDefinition(s.kind, s.def)) << s.kind;
            defs->AddModifiedKind(s.kind);
        }
        defs->NotifyChange(false, false);
        Pump();
        app->FireAsyncEvents();
        Pump();
    }

    // ---- The samples palette
    ZuWindowRef SampleWin() { return samples->RetWindow(); }
    void At(const Point& p)
    {
        W32_AdvanceTestClock(1000);
        Click(SampleWin(), p.x, p.y);
    }
    void Key(UINT vk, int character = -1)
    {
        W32_HeadlessKey(vk, 0, false, true, character);
        W32_HeadlessKey(vk, 0, false, false, character);
        Pump();
    }
    // Lowercase letters, digits and dots typed into the focused field.
    void Type(const std::string& text)
    {
        for (char c : text) {
            const UINT vk = c == '.'                 ? 0xBE
                            : (c >= 'a' && c <= 'z') ? UINT(c - 'a' + 'A')
                                                     : UINT(c);
            Key(vk, c);
        }
    }
    // The file field's text replaced by typing.
    void TypeFileName(const std::string& name)
    {
        At(kFile);
        TakeKeys();
        Key(VK_END);
        for (int i = 0; i < 40; ++i)
            Key(VK_BACK);
        Type(name);
        EXPECT_EQ(Text(samples->RetFileField()->RetText()), name);
    }
    // The keyboard given to the samples palette. A click on the page gives
    // the main window the keys without taking the activation from the
    // palette, and a click back on the palette, active already, does not
    // take them back on the headless backend.
    void TakeKeys()
    {
        SetFocus(Hwnd(SampleWin()));
        Pump();
    }
    // How many pixels of the preview are not white.
    int PreviewInk()
    {
        double fx = 0, fy = 0;
        SampleWin()->GetFrameOffset(fx, fy);
        app->SyncWindows(true);
        int ink = 0;
        for (int y = kPreviewY + 2; y < kPreviewY + kPreviewSize - 2; ++y)
            for (int x = kPreviewX + 2; x < kPreviewX + kPreviewSize - 2; ++x) {
                std::uint32_t p = 0xDEADBEEF;
                W32_HeadlessWindowPixel(Hwnd(SampleWin()), x + int(fx), y + int(fy), p);
                ink += !Near(p & 0xFFFFFF, 0xFFFFFF);
            }
        return ink;
    }
    // "Trait 1" of the stroke list shown, and its preview's ink.
    int TraitOneInk()
    {
        At({kKindX[0], kKindY});
        At(Row(0));
        EXPECT_EQ(Text(samples->RetNameField()->RetText()), "Trait 1");
        return PreviewInk();
    }

    // Each page exported as an image; its file's name.
    std::vector<std::string> ExportPages(const std::string& stem)
    {
        std::vector<std::string> names;
        for (int page = 0; page < kPages; ++page) {
            view->GoToPage(page, ZuEventRef());
            Pump();
            names.push_back(stem + std::to_string(page) + ".png");
            EXPECT_TRUE(view->ExportRun(ZuStringRef(names.back().c_str()), kExportSize, 0, 24,
                                        ZuStringRef("png16m"), 0));
        }
        view->GoToPage(0, ZuEventRef());
        Pump();
        return names;
    }

    CToolPaletteRef palette;
    CDefDlgRef defs;
    CSampleDlgRef samples;
};

// Where two exported pages differ first; "" when their pixels are equal.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::vector<unsigned char> pa, pb;
    const std::string fa = Slurp(a), fb = Slurp(b);
    if (!ReadTestPngPixels(std::vector<unsigned char>(fa.begin(), fa.end()), pa))
        return "no image in " + a;
    if (!ReadTestPngPixels(std::vector<unsigned char>(fb.begin(), fb.end()), pb))
        return "no image in " + b;
    if (pa.size() != pb.size())
        return "sizes differ";
    const auto at = std::mismatch(pa.begin(), pa.end(), pb.begin());
    if (at.first == pa.end())
        return "";
    const size_t pixel = size_t(at.first - pa.begin()) / 4;
    return "at pixel " + std::to_string(pixel % size_t(kExportSize[0])) + "," +
           std::to_string(pixel / size_t(kExportSize[0]));
}

// Non-white pixels of an exported page.
int Ink(const std::string& name)
{
    std::vector<unsigned char> px;
    const std::string f = Slurp(name);
    if (!ReadTestPngPixels(std::vector<unsigned char>(f.begin(), f.end()), px))
        return -1;
    int ink = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        ink += px[i] < 0xF0 || px[i + 1] < 0xF0 || px[i + 2] < 0xF0;
    return ink;
}

} // namespace

TEST_F(RoundTripShellTest, EverythingAUserMakesComesBackInAFreshProgram)
{
    ASSERT_TRUE(palette.IsValid() && defs.IsValid() && samples.IsValid());
    // A new document has the samples of the program's file, "Trait 1" first.
    ASSERT_GT(Doc()->GetSampleList(1)->Count(), 0);
    // ---- Definitions of every kind, given to the objects as they are drawn.
    CPenDefRef plain = Make<CPenDefRef>();
    plain->SetWidth(1.5);
    CPenDefRef dashed = Make<CPenDefRef>();
    dashed->SetWidth(0.8);
    dashed->SetDash(0, 4);
    dashed->SetGap(0, 2);
    dashed->SetDash(1, 1);
    dashed->SetGap(1, 2);
    CPenDefRef brushed = Make<CPenDefRef>();
    brushed->SetValue(CPenDef::KIND_FANCY);
    brushed->SetWidth(4);
    CPatternDefRef heart = Make<CPatternDefRef>();
    ASSERT_TRUE(heart->LoadPrefab(7));
    CColorDefRef cmyk = Make<CColorDefRef>();
    cmyk->SetCMYK(0.1, 0.7, 0.2, 0.1);
    CColorDefRef hsb = Make<CColorDefRef>();
    hsb->SetHSB(0.6, 0.8, 0.7);
    CColorDefRef gray = Make<CColorDefRef>();
    gray->SetGray(0.4);
    auto motif = [](int kind, int gradient) {
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(kind);
        if (gradient != 0)
            m->SetGradientType(gradient);
        return m;
    };
    CMotifDefRef hatching = motif(CMotifDef::KIND_HATCHING, 0);
    hatching->SetHatchThickness(0, 0.6);
    hatching->SetHatchSpacing(0, 3);
    hatching->SetHatchAngle(0, 30);
    CArrowDefRef arrows = Make<CArrowDefRef>();
    arrows->SetValue(68);
    arrows->SetFlags(1);
    CArcDefRef arc = Make<CArcDefRef>();
    arc->SetValue(221);
    arc->SetMode(225);
    CCornerDefRef corner = Make<CCornerDefRef>();
    corner->SetValue(CCornerDef::SHARP + 2);
    corner->SetLength(3);
    CFontDefRef font = Make<CFontDefRef>();
    font->SetScale(14);
    font->SetItalic(12);
    CPositionDefRef shadow = Make<CPositionDefRef>();
    shadow->SetValue(CPositionDef::BOTTOM_RIGHT);
    shadow->SetOffsetX(2);
    shadow->SetOffsetY(2);
    CPolyRegDefRef polygon = Make<CPolyRegDefRef>();
    polygon->SetValue(CPolyRegDef::POLYGON);
    polygon->SetSides(7);
    CPolyRegDefRef star = Make<CPolyRegDefRef>();
    star->SetValue(CPolyRegDef::STAR);
    star->SetSides(5);
    star->SetIndentation(0.5);

    const struct {
        int tool;
        std::vector<DPoint> points;
        std::vector<Setting> settings;
    } drawn[] = {
        {kLine, {{-90, 85}, {-40, 75}}, {{10, dashed}, {15, cmyk}}},
        {kArrow, {{-30, 85}, {20, 75}}, {{10, plain}, {40, arrows}, {41, arrows}}},
        {kRect,
         {{-90, 80}, {-50, 50}},
         {{20, motif(CMotifDef::KIND_UNIFORM, 0)}, {25, hsb}, {30, corner}}},
        {kBezier, {{-40, 80}, {-20, 50}, {0, 80}, {20, 55}}, {{10, brushed}, {11, heart}}},
        {kFreePolygon, {{30, 80}, {80, 80}, {60, 45}}, {{10, plain}, {20, hatching}, {25, gray}}},
        {kRegular,
         {{-70, 10}, {-50, 30}},
         {{50, polygon}, {20, motif(CMotifDef::KIND_CHECKER, 0)}}},
        {kRegular, {{-10, 10}, {10, 30}}, {{50, star}, {20, motif(CMotifDef::KIND_SPECIAL, 0)}}},
        {kArc,
         {{40, 0}, {80, 30}},
         {{51, arc}, {20, motif(CMotifDef::KIND_GRADIENT, CMotifDef::GRADIENT_RADIAL)}}},
        {kText, {{-80, -30}}, {{120, font}, {100, shadow}, {105, gray}}},
        {kRect,
         {{0, -30}, {60, -60}},
         {{20, motif(CMotifDef::KIND_GRADIENT, CMotifDef::GRADIENT_AXIAL)}, {25, cmyk}}},
    };
    for (const auto& d : drawn) {
        Set(d.settings);
        Draw(d.tool, d.points);
    }

    // ---- A second layer on the first page; two more pages.
    ASSERT_TRUE(view->NewLayer(0, ZuEventRef()));
    Pump();
    ASSERT_EQ(view->RetView()->current_layer, 1);
    Set({{20, motif(CMotifDef::KIND_GRADIENT, CMotifDef::GRADIENT_RECT)}, {25, hsb}});
    Draw(kRect, {{-90, -70}, {-30, -85}});
    ASSERT_TRUE(view->NewPage(0, ZuEventRef()));
    Pump();
    ASSERT_EQ(view->RetView()->current_page, 1);
    // A group of two, entered and drawn into.
    Set({{20, motif(CMotifDef::KIND_GRADIENT, CMotifDef::GRADIENT_TRIANGLES)}, {25, cmyk}});
    Draw(kRect, {{-60, 60}, {0, 0}});
    Set({{20, motif(CMotifDef::KIND_GRADIENT, CMotifDef::GRADIENT_CURVES)}, {25, hsb}});
    Draw(kRect, {{10, 60}, {70, 0}});
    sel->SelectOnly(Layer()->RetFirstChild());
    sel->AddToSelection(Layer()->RetFirstChild()->RetNext());
    ASSERT_TRUE(view->SelectGroup());
    Pump();
    ASSERT_EQ(Count(), 1u);
    sel->SelectOnly(Layer()->RetFirstChild());
    ASSERT_TRUE(view->GroupGoIn());
    Pump();
    Set({{10, dashed}, {15, cmyk}});
    Draw(kLine, {{-60, -10}, {70, 50}});
    ASSERT_TRUE(view->GroupGoOut());
    Pump();
    ASSERT_TRUE(view->NewPage(1, ZuEventRef()));
    Pump();
    ASSERT_EQ(view->RetView()->current_page, 2);

    // ---- Guides, grid, format and units.
    const CDocumentRef doc = Doc();
    doc->AddGuide(true, 42.5);
    doc->AddGuide(false, -17.25);
    view->RetView()->switches[0] = true;
    view->RetView()->values[0] = 7.5;
    doc->SetPageSize(200, 280);
    doc->SetUnit(1, doc->GetUnit(2));

    // ---- The sample file: "Trait 1" thick, saved, the program's file
    // opened, the saved one again.
    view->ShowSampleDlg();
    Pump();
    const int all[] = {10, 20, 30, 100, 120, 0};
    samples->SetUsedKinds(all, nullptr);
    if (!samples->IsExpanded())
        At(kExpand);
    DebugCapture told;
    const int thin = TraitOneInk();
    CPenDefRef thick = Make<CPenDefRef>();
    thick->SetWidth(3);
    Set({{10, thick}});
    At(kUpdate);
    const int shown = PreviewInk();
    EXPECT_GT(shown, thin + 100) << "\"Actualiser\" did not take the 3 mm pen";
    TypeFileName("my.sample");
    At(kSave);
    const std::string sampleFile = "my.sample";
    ASSERT_FALSE(Slurp(sampleFile).empty()) << "\"Enregistrer\" wrote nothing";
    const std::string samplesSaved = DescribeSamples(doc);
    TypeFileName("default.sample");
    At(kOpen);
    EXPECT_EQ(TraitOneInk(), thin) << "\"default.sample\" did not bring the thin pen back";
    TypeFileName("my.sample");
    At(kOpen);
    EXPECT_EQ(TraitOneInk(), shown) << "\"Trait 1\" lost its 3 mm pen through \"my.sample\"";
    EXPECT_EQ(DescribeSamples(doc), samplesSaved);
    // Every step went through without a word.
    EXPECT_EQ(told.LastBox().text, "");

    // ---- Samples of the six kinds: created, renamed, refreshed after a
    // change of the attributes, and used on an object of the third page.
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Set({{10, plain}, {25, hsb}});
        At({kKindX[kind], kKindY});
        const int n = samples->RetCurrentList()->Count();
        At(kCreate);
        ASSERT_EQ(samples->RetCurrentList()->Count(), n + 1);
        TakeKeys();
        Type("s");
        ZuStringRef name;
        samples->RetCurrentList()->GetName(n, name);
        EXPECT_EQ(Text(name), "s");
        Set({{10, dashed}, {25, cmyk}, {20, hatching}});
        At(kUpdate);
    }
    Draw(kRect, {{-50, 50}, {50, -50}});
    sel->SelectOnly(Layer()->RetFirstChild());
    At({kKindX[1], kKindY});
    At(Row(samples->RetCurrentList()->Count() - 1));
    At(kUse);
    app->FireAsyncEvents();
    Pump();
    sel->EndSelection();
    Pump();

    // ---- Saved: each page's image and the lists as they were.
    const std::vector<std::string> before = ExportPages("before");
    for (const std::string& page : before)
        EXPECT_GT(Ink(page), 500) << page;
    const std::string samplesInDocument = DescribeSamples(doc);
    ASSERT_TRUE(view->SaveDocument(ZuStringRef("tout.lumbra")));

    // ---- A fresh program in a new process opens them.
    const pid_t child = ForkChild(SIGKILL);
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of the first program is left: the shell and the library's
        // services stop, and start again.
        TearDown();
        SetUp();
        DebugCapture boxes;
        int failed = 0;
        if (!view->OpenDocument(ZuStringRef("tout.lumbra")))
            failed |= 1;
        Pump();
        ExportPages("after");
        Spit("after-samples.txt", DescribeSamples(Doc()));
        if (!view->SaveDocument(ZuStringRef("encore.lumbra")))
            failed |= 2;
        view->ShowSampleDlg();
        Pump();
        if (!samples->IsExpanded())
            At(kExpand);
        TypeFileName("my.sample");
        At(kOpen);
        Spit("after-sample-file.txt", DescribeSamples(Doc()));
        Spit("after-trait.txt", std::to_string(TraitOneInk()));
        TypeFileName("encore.sample");
        At(kSave);
        std::string said;
        for (const DebugCapture::Entry& box : boxes.Boxes())
            said += box.text + "\n";
        Spit("after-boxes.txt", said);
        std::fflush(nullptr);
        ::_exit(failed);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the fresh program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(Slurp("after-boxes.txt"), "") << "the fresh program's messages";
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the fresh program could not open the document";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the fresh program could not save the document";
    for (int page = 0; page < kPages; ++page)
        EXPECT_EQ(FirstDifference(before[size_t(page)], "after" + std::to_string(page) + ".png"),
                  "")
            << "page " << page;
    EXPECT_EQ(Slurp("after-samples.txt"), samplesInDocument);
    const std::string first = Slurp("tout.lumbra");
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(Slurp("encore.lumbra") == first) << "the second save's bytes differ";
    EXPECT_EQ(Slurp("after-sample-file.txt"), samplesSaved);
    EXPECT_EQ(Slurp("after-trait.txt"), std::to_string(shown));
    EXPECT_TRUE(Slurp("encore.sample") == Slurp(sampleFile))
        << "the sample file saved again differs";
}
