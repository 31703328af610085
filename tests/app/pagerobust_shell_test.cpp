// The page keeps being drawn whatever one drawing's PostScript does, as the
// user meets it in the running program: a rectangle with a gradient and
// rounded corners whose width is emptied and typed again in "Propriétés"
// draws what it can and exports, and the page around it stays drawn; a
// drawing whose PostScript fails is left out of the render while the
// drawings before and after it (in the same piece of text) are drawn, and
// the renders after it are whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "app/colordef.h"
#include "app/cornerdef.h"
#include "app/motifdef.h"
#include "app/pendef.h"
#include "app/propertydlg.h"
#include "app/textlinearrow.h"
#include "app/misc.h"
#include "app/toolinput.h"
#include "tests/app/odddocument.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/debugcapture.h"
#include "tests/support/forkchild.h"
#include "tests/support/colours.h"
#include "si/memzone.h"
#include "w32/headless.h"

// A rectangle that, while planted, writes PostScript that fails before its
// outline: after saving the graphics state and setting a colour and a path
// of its own, so that what it leaves behind shows if nobody cleans it up.
ZU_HANDLE(TFaultyRect, CGraRect)
class TFaultyRect : public CGraRect {
    ZU_CLASS(TFaultyRect, CGraRect)
public:
    TFaultyRect() {}
    bool Draw(CGraPortRef& port, int flags) override
    {
        if (planted)
            port->AddText("gsave 0 0 1 setrgbcolor 0 0 moveto 10 10 lineto lumbra_planted_fault\n");
        return CGraRect::Draw(port, flags);
    }
    bool planted = true;
};
ZU_CLASS_END(TFaultyRect)
ZU_IMPLEMENT_CLASS(TFaultyRect, "tests/app/pagerobust_shell_test", ZU_CLASS_PLAIN)

namespace {

const std::uint32_t kWhite = 0xFFFFFF;
const std::uint32_t kRed = 0xFF0000;
const std::uint32_t kGreen = 0x00FF00;
const std::uint32_t kBlue = 0x0000FF;

CColorDefRef Colour(std::uint32_t rgb)
{
    CColorDefRef c = Make<CColorDefRef>();
    c->SetRGB(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    return c;
}

class PageRobustTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        Main()->RetWindow()->SetWindowBox(ZuRect(40, 40, 40 + 699, 40 + 599));
        Pump();
    }
    // A black outline 0.5 mm wide and a uniform fill of that colour.
    static void Paint(const CGraRectRef& r, double x1, double y1, double x2, double y2,
                      std::uint32_t fill)
    {
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(0.5);
        EXPECT_TRUE(r->SetDefinition(10, pen));
        EXPECT_TRUE(r->SetDefinition(15, Colour(0x000000)));
        EXPECT_TRUE(r->SetDefinition(20, Make<CMotifDefRef>()));
        EXPECT_TRUE(r->SetDefinition(25, Colour(fill)));
    }
    CTreeNodeRef Filled(double x1, double y1, double x2, double y2, std::uint32_t fill)
    {
        CGraRectRef r = Make<CGraRectRef>();
        Paint(r, x1, y1, x2, y2, fill);
        return Attach(r);
    }
    // The page drawn again; the screen's pixel under a point of the page.
    void Render()
    {
        view->Redraw(true);
        Pump();
    }
    std::uint32_t At(double x, double y)
    {
        DPoint p{x, y};
        view->PageToView(p);
        return WindowPixel(Main()->RetWindow(), int(p.x), int(p.y));
    }
    // Whether some pixel of the screen's row through y, between x1 and x2
    // on the page, is not the page's white (an outline drawn there).
    bool InkAcross(double x1, double x2, double y)
    {
        DPoint a{x1, y}, b{x2, y};
        view->PageToView(a);
        view->PageToView(b);
        for (int x = int(a.x); x <= int(b.x); ++x) {
            if (!Near(WindowPixel(Main()->RetWindow(), x, int(a.y)), kWhite))
                return true;
        }
        return false;
    }
    // Blank page where nothing lies, each object in its fill.
    void ExpectPageDrawn(const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_TRUE(Near(At(0.0, 35.0), kWhite)) << std::hex << At(0.0, 35.0);
        EXPECT_TRUE(Near(At(-60.0, 0.0), kRed)) << std::hex << At(-60.0, 0.0);
        EXPECT_TRUE(Near(At(60.0, 0.0), kGreen)) << std::hex << At(60.0, 0.0);
    }
};

// Three rectangles, the middle one's PostScript failing: the two others
// are drawn, the failing one left out and nothing of what it did before its
// error stays (its colour, its saved state); the next render is the same,
// and once it no longer fails, all three are drawn. So for the page run
// whole, and in two halves in two interpreters, the failing drawing in
// both.
TEST_F(PageRobustTest, ADrawingWhosePostScriptFailsIsLeftOutAndTheOthersDrawn)
{
    Filled(-80, -20, -40, 20, kRed);
    TFaultyRectRef faulty = ZuNew<TFaultyRect>(Zuvi_app_zone);
    Paint(faulty, -20, -20, 20, 20, kBlue);
    Attach(faulty);
    Filled(40, -20, 80, 20, kGreen);
    for (const int halves : {0, 1}) {
        SCOPED_TRACE(halves ? "two halves" : "whole");
        view->SetBandThreshold(halves);
        const unsigned before = view->RetBandRenderCount();
        faulty->planted = true;
        for (const char* when : {"first render", "next render"}) {
            Render();
            ExpectPageDrawn(when);
            EXPECT_TRUE(Near(At(0.0, 0.0), kWhite)) << when << " " << std::hex << At(0.0, 0.0);
        }
        faulty->planted = false;
        Render();
        ExpectPageDrawn("mended");
        EXPECT_TRUE(Near(At(0.0, 0.0), kBlue)) << std::hex << At(0.0, 0.0);
        EXPECT_EQ(view->RetBandRenderCount() - before, halves ? 3u : 0u);
    }
}

// A page run in two halves whose failing drawing lies in one half only:
// that half runs again with a guard per drawing, and the drawing after the
// failing one there is drawn. The halves hold as many drawings each: three
// of the five on the left put the cut through the red one's middle.
TEST_F(PageRobustTest, AFailureInOneHalfLeavesOutOnlyTheFailingDrawing)
{
    view->SetBandThreshold(1);
    view->SetBandCount(2);
    Filled(-95, -20, -85, 20, kRed);
    Filled(-80, -20, -70, 20, kRed);
    Filled(-80, -20, -40, 20, kRed);
    TFaultyRectRef faulty = ZuNew<TFaultyRect>(Zuvi_app_zone);
    Paint(faulty, 15, -20, 35, 20, kBlue);
    Attach(faulty);
    Filled(50, -20, 70, 20, kGreen);
    const unsigned before = view->RetBandRenderCount();
    Render();
    EXPECT_EQ(view->RetBandRenderCount(), before + 1);
    // The failing drawing in the right half only.
    EXPECT_EQ(view->RetBandDrawings(0), 3u);
    EXPECT_EQ(view->RetBandDrawings(1), 3u);
    ExpectPageDrawn("one half failing");
    EXPECT_TRUE(Near(At(25.0, 0.0), kWhite)) << std::hex << At(25.0, 0.0);
}

// A page whose drawings all run goes to the interpreter in one guard,
// whatever the number of drawings; the render of a page where one fails
// runs the page again with a guard per drawing, and once it no longer
// fails, the one guard is back.
TEST_F(PageRobustTest, APageWithoutFailureRunsInOneGuard)
{
    Filled(-80, -20, -40, 20, kRed);
    TFaultyRectRef faulty = ZuNew<TFaultyRect>(Zuvi_app_zone);
    Paint(faulty, -20, -20, 20, 20, kBlue);
    faulty->planted = false;
    Attach(faulty);
    Filled(40, -20, 80, 20, kGreen);
    const CGraPortRef port = view->RetMainPort();
    ASSERT_TRUE(port.IsValid());
    const auto guards = [&] {
        const std::uint32_t before = port->RetGuardsWritten();
        EXPECT_TRUE(view->RenderPage());
        return port->RetGuardsWritten() - before;
    };
    EXPECT_EQ(guards(), 1u);
    faulty->planted = true;
    EXPECT_EQ(guards(), 1u + 3u);
    faulty->planted = false;
    EXPECT_EQ(guards(), 1u);
    Render();
    ExpectPageDrawn("one guard");
    EXPECT_TRUE(Near(At(0.0, 0.0), kBlue)) << std::hex << At(0.0, 0.0);
}

// The rectangle with a gradient and rounded corners ("Arrondi") whose
// width is emptied with BackSpace, then typed 0, then typed again in
// "Propriétés": the page stays drawn at each step, the flat rectangle
// draws its outline and the page exports, and the width typed again shows
// the gradient.
TEST_F(PageRobustTest, ARoundedGradientRectangleEmptiedInPropertiesKeepsThePageDrawn)
{
    Filled(-80, -20, -40, 20, kRed);
    Filled(40, -20, 80, 20, kGreen);
    CGraRectRef r = Make<CGraRectRef>();
    Paint(r, -20, -20, 20, 20, kRed);
    CMotifDefRef gradient = Make<CMotifDefRef>();
    gradient->SetValue(CMotifDef::KIND_GRADIENT);
    ASSERT_TRUE(r->SetDefinition(20, gradient));
    CColorDefRef fill = Colour(0xFF0000);
    fill->SetIndex(1);
    fill->SetRGB(0.0, 0.0, 1.0);
    fill->SetIndex(0);
    ASSERT_TRUE(r->SetDefinition(25, fill));
    CCornerDefRef corner = Make<CCornerDefRef>();
    corner->SetValue(112);
    corner->SetLength(5.0);
    ASSERT_TRUE(r->SetDefinition(30, corner));
    Attach(r);
    view->SwapProperty();
    Pump();
    const CPropertyDlgRef dlg(app->RetPropertyDlg());
    ASSERT_TRUE(dlg.IsValid() && dlg->IsVisible());
    r->SetEditMode(1);
    sel->RebuildSelection();
    sel->RebuildPropertyDlg(false);
    Pump();
    ASSERT_STREQ(dlg->RetLabel(6)->RetText()->AccessLatin(), "Largeur");
    Render();
    ExpectPageDrawn("before");
    EXPECT_FALSE(Near(At(0.0, 0.0), kWhite));

    // The "Largeur" entry: every character erased, then what is given typed.
    const auto type = [&](const char* text) {
        double x = 0, y = 0;
        dlg->RetEntry(6)->GetOrigin(x, y);
        Click(dlg->RetWindow(), x + 10, y + 10);
        W32_HeadlessKey(VK_END, 0x4F, false, true);
        W32_HeadlessKey(VK_END, 0x4F, false, false);
        for (int i = 0; i < 12; ++i) {
            W32_HeadlessKey(VK_BACK, 0x0E, false, true);
            W32_HeadlessKey(VK_BACK, 0x0E, false, false);
            Pump();
        }
        for (const char* p = text; *p; ++p) {
            W32_HeadlessKey(UINT(*p), 0, false, true);
            W32_HeadlessKey(UINT(*p), 0, false, false);
            Pump();
        }
        app->FireAsyncEvents();
        Pump();
    };
    for (const char* typed : {"", "0"}) {
        SCOPED_TRACE(std::string("width \"") + typed + "\"");
        type(typed);
        // The edit puts a changed copy of the rectangle in its place, last.
        const CGraObjectRef now(Layer()->RetLastChild()->RetObject());
        double width = -1.0;
        ASSERT_TRUE(now->GetPropertyValue(6, width));
        EXPECT_EQ(width, 0.0);
        const DRect box = now->GetBoundingBox();
        EXPECT_LT(box.x2 - box.x1, 2.0);
        Render();
        ExpectPageDrawn("emptied");
        // The flat rectangle is its outline, a line up and down at its
        // left side (in the selection's colour, over its own).
        EXPECT_TRUE(InkAcross(-25.0, -15.0, 0.0));
        EXPECT_TRUE(Near(At(10.0, 0.0), kWhite)) << std::hex << At(10.0, 0.0);
        const std::string image = std::string("flat") + typed + ".png";
        const double size[2] = {420.0, 594.0};
        EXPECT_TRUE(
            view->ExportRun(ZuStringRef(image.c_str()), size, 0, 24, ZuStringRef("png16m"), 0));
    }
    type("40");
    Render();
    ExpectPageDrawn("typed again");
    const std::uint32_t middle = At(0.0, 0.0);
    EXPECT_FALSE(Near(middle, kWhite)) << std::hex << middle;
}

} // namespace

namespace {

// Groups nested one within the other around a rectangle, in the running
// program: far too deep (as another program may write them) they are
// refused at opening, and at the deepest the program takes they hold every
// walk a user makes.
class DeepNestTest : public PageShellSelectingTest {
protected:
    std::string Path(const char* name) const { return std::string(name); }
    CTreeNodeRef Top() { return Layer()->RetFirstChild(); }
    int Objects() { return Layer()->CountChildren(); }
    // The groups around the rectangle of the nest at the node.
    static int Levels(CTreeNodeRef n)
    {
        int levels = 0;
        for (; n.IsValid() && n->RetObject()->IsKindOf(CGraGroupRef::RetRuntime());
             n = n->RetFirstChild())
            ++levels;
        return levels;
    }
    void Select(const CTreeNodeRef& node)
    {
        sel->SelectOnly(node);
        Pump();
    }
    static const char* const kTooDeep;
};

const char* const DeepNestTest::kTooDeep =
    "des groupes seraient imbriqu\xe9s sur plus de 1000 niveaux.";

TEST_F(DeepNestTest, NestsTooDeepAreRefusedAtOpeningAndTheProgramGoesOn)
{
    // In a process of its own: the program as it was ran out of stack.
    const pid_t child = ForkChild(SIGKILL);
    ASSERT_GE(child, 0);
    if (child == 0) {
        TearDown();
        SetUp();
        const CTreeNodeRef kept = Rect(60, 60, 90, 80);
        for (int levels : {50000, 100000}) {
            SCOPED_TRACE(levels);
            const std::string path = "nid" + std::to_string(levels) + ".lumbra";
            ASSERT_TRUE(WriteNestDocument(path, levels, view->RetMainPort()));
            const CDocumentRef doc = view->RetDocument();
            DebugCapture capture;
            EXPECT_FALSE(view->OpenDocument(ZuStringRef(path.c_str())));
            EXPECT_TRUE(view->RetDocument() == doc);
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text,
                      "Le fichier " + path +
                          " n'a pas pu \xeatre ouvert : des groupes y sont imbriqu\xe9s sur "
                          "plus de 1000 niveaux.");
            // The program goes on: drawn, hovered, the band drawn around
            // what it holds.
            view->SetRenderNeeded(true);
            view->RefreshDisplay(true);
            Pump();
            Mouse(DPoint{75, 70}, 0);
            EXPECT_TRUE(view->RetInput().hoverNode == kept);
            Drag(DPoint{50, 50}, DPoint{100, 90});
            EXPECT_EQ(sel->GetSelectedCount(), 1);
            EXPECT_EQ(Objects(), 1);
            sel->EndSelection();
        }
        std::fflush(nullptr);
        ::_exit(HasFailure() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

TEST_F(DeepNestTest, ANestAtTheLimitHoldsEveryWalkAndGoesNoDeeper)
{
    const int most = 1000;
    ASSERT_TRUE(WriteNestDocument("limite.lumbra", most, view->RetMainPort()));
    ASSERT_TRUE(view->OpenDocument(ZuStringRef("limite.lumbra")));
    Pump();
    ASSERT_EQ(Objects(), 1);
    ASSERT_EQ(Levels(Top()), most);
    // Its box is the rectangle's; a hover, a click and a band find it.
    const DRect box = CGraObjectRef(Top()->RetObject())->GetBoundingBox();
    EXPECT_NEAR(box.x1, 10.0, 0.5);
    EXPECT_NEAR(box.y2, 30.0, 0.5);
    Mouse(DPoint{40, 20}, 0);
    EXPECT_TRUE(view->RetInput().hoverNode == Top());
    Mouse(DPoint{40, 20}, MK_LBUTTON);
    Mouse(DPoint{40, 20}, 0);
    EXPECT_EQ(sel->GetSelectedCount(), 1);
    sel->EndSelection();
    Drag(DPoint{0, 0}, DPoint{50, 40});
    EXPECT_EQ(sel->GetSelectedCount(), 1);
    for (int i = 0; i < 8; ++i)
        Mouse(DPoint{39.0 + i * 0.25, 20}, 0);

    // Saved and opened again whole.
    ASSERT_TRUE(view->SaveDocument(ZuStringRef("encore.lumbra")));
    ASSERT_TRUE(view->OpenDocument(ZuStringRef("encore.lumbra")));
    Pump();
    ASSERT_EQ(Levels(Top()), most);

    // No deeper: grouped, or pasted into one of its groups, it is refused
    // with the cause, and nothing changes.
    Select(Top());
    ASSERT_TRUE(view->ClipboardCopy());
    DebugCapture capture;
    view->SelectGroup();
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              std::string("Les objets n'ont pas pu \xeatre group\xe9s : ") + kTooDeep);
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(Levels(Top()), most);
    const CTreeNodeRef layer = Layer();
    ASSERT_TRUE(view->GroupGoIn());
    ASSERT_FALSE(Layer() == layer);
    capture.Clear();
    EXPECT_FALSE(view->ClipboardPaste());
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              std::string("Le contenu du presse-papiers n'a pas pu \xeatre coll\xe9 : ") +
                  kTooDeep);
    EXPECT_EQ(Layer()->CountChildren(), 1);
    ASSERT_TRUE(view->GroupGoOut());
    ASSERT_TRUE(Layer() == layer);

    // Pasted beside it, the copy is as deep; ungrouped, one level goes and
    // then may come back by a grouping; each undone.
    capture.Clear();
    ASSERT_TRUE(view->ClipboardPaste());
    Pump();
    ASSERT_EQ(Objects(), 2);
    EXPECT_EQ(Levels(Layer()->RetLastChild()), most);
    view->Undo();
    ASSERT_EQ(Objects(), 1);
    Select(Top());
    view->SelectUngroup();
    Pump();
    ASSERT_EQ(Levels(Top()), most - 1);
    Select(Top());
    view->SelectGroup();
    Pump();
    EXPECT_EQ(Levels(Top()), most);
    view->Undo();
    view->Undo();
    Pump();
    EXPECT_EQ(Objects(), 1);
    EXPECT_EQ(Levels(Top()), most);
    EXPECT_TRUE(capture.Boxes().empty());
}

} // namespace
