// What an object's paint shows in the running program, as the user meets
// it: a shadow takes its object's own brush on the page and in the
// exported image, whatever was drawn before it, and the same after the
// document was saved and opened again in a fresh start; the objects of a
// layer other than the current one show in the colour "Autres calques"
// only, their texts and brushes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/colordef.h"
#include "app/colorsetup.h"
#include "app/fontdef.h"
#include "app/gralinetext.h"
#include "app/motifdef.h"
#include "app/pagedlg.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/positiondef.h"
#include "app/tree.h"
#include "app/view.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/imagefiles.h"
#include "tests/support/scratchdir.h"

namespace {

// The prefabricated brush "Coeur".
const int kCoeur = 7;
// The exported images: the A4 page at 4 pixels a millimetre.
const unsigned kImageW = 840, kImageH = 1188;
const double kPixelsPerMm = 4.0;

CColorDefRef Colour(double r, double g, double b)
{
    CColorDefRef c = Make<CColorDefRef>();
    c->SetRGB(r, g, b);
    return c;
}

// An image: 0xRRGGBB a pixel, rows from the top.
struct Image {
    unsigned w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(unsigned x, unsigned y) const { return px[size_t(y) * w + x]; }
};

// Where two images differ first, "" when they are equal.
std::string FirstDifference(const Image& a, const Image& b)
{
    if (a.w != b.w || a.h != b.h)
        return "sizes differ";
    for (unsigned y = 0; y < a.h; ++y)
        for (unsigned x = 0; x < a.w; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "at %u,%u: %06x / %06x", x, y, a.At(x, y),
                              b.At(x, y));
                return text;
            }
    return "";
}

class PaintShellTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        // The main window made to fit the screen, its buttons in reach.
        Main()->RetWindow()->SetWindowBox(ZuRect(40, 40, 40 + 699, 40 + 599));
        Pump();
    }
    // A rectangle of the page, its shadow 5 mm right and down.
    CGraRectRef Shadowed(double x1, double y1, double x2, double y2)
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        CPositionDefRef shadow = Make<CPositionDefRef>();
        shadow->SetValue(CPositionDef::BOTTOM_RIGHT);
        shadow->SetOffsetX(5.0);
        shadow->SetOffsetY(5.0);
        EXPECT_TRUE(r->SetDefinition(CGraObject::SHADOW_POSITION, shadow));
        EXPECT_TRUE(r->SetDefinition(CGraObject::SHADOW_MOTIF, Make<CMotifDefRef>()));
        EXPECT_TRUE(r->SetDefinition(CGraObject::SHADOW_COLOR, Colour(0.5, 0.5, 0.5)));
        return r;
    }
    // The fancy pen 4 mm wide with the brush "Coeur", a gradient from red
    // to blue, a shadow.
    CGraRectRef Brushed(double x1, double y1, double x2, double y2)
    {
        CGraRectRef r = Shadowed(x1, y1, x2, y2);
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetWidth(4.0);
        EXPECT_TRUE(r->SetDefinition(10, pen));
        CPatternDefRef brush = Make<CPatternDefRef>();
        EXPECT_TRUE(brush->LoadPrefab(kCoeur));
        EXPECT_TRUE(r->SetDefinition(11, brush));
        EXPECT_TRUE(r->SetDefinition(12, Make<CPulsarDefRef>()));
        EXPECT_TRUE(r->SetDefinition(15, Colour(0.0, 0.0, 0.0)));
        CMotifDefRef gradient = Make<CMotifDefRef>();
        gradient->SetValue(CMotifDef::KIND_GRADIENT);
        EXPECT_TRUE(r->SetDefinition(20, gradient));
        CColorDefRef fill = Colour(1.0, 0.0, 0.0);
        fill->SetIndex(1);
        fill->SetRGB(0.0, 0.0, 1.0);
        fill->SetIndex(0);
        EXPECT_TRUE(r->SetDefinition(25, fill));
        return r;
    }
    // A plain pen 1 mm wide, a uniform green fill, a shadow.
    CGraRectRef Plain(double x1, double y1, double x2, double y2)
    {
        CGraRectRef r = Shadowed(x1, y1, x2, y2);
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(1.0);
        EXPECT_TRUE(r->SetDefinition(10, pen));
        EXPECT_TRUE(r->SetDefinition(15, Colour(0.0, 0.0, 0.0)));
        EXPECT_TRUE(r->SetDefinition(20, Make<CMotifDefRef>()));
        EXPECT_TRUE(r->SetDefinition(25, Colour(0.2, 0.8, 0.2)));
        return r;
    }

    // The page exported as a PNG image, decoded.
    Image Export(const std::string& name)
    {
        Image out;
        const double size[2] = {double(kImageW), double(kImageH)};
        EXPECT_TRUE(
            view->ExportRun(ZuStringRef(name.c_str()), size, 0, 24, ZuStringRef("png16m"), 0));
        std::ifstream in(name, std::ios::binary);
        const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        std::vector<unsigned char> bgra;
        if (!ReadTestPngPixels(file, bgra) || bgra.size() != size_t(kImageW) * kImageH * 4) {
            ADD_FAILURE() << "no image of the page in " << name;
            return out;
        }
        out.w = kImageW;
        out.h = kImageH;
        for (size_t i = 0; i < bgra.size(); i += 4)
            out.px.push_back(std::uint32_t(bgra[i + 2]) << 16 | std::uint32_t(bgra[i + 1]) << 8 |
                             bgra[i]);
        return out;
    }
    // The exported image's pixel under a point of the page.
    static std::uint32_t ImageAt(const Image& im, double x, double y)
    {
        return im.At(unsigned(std::lround((x + 105.0) * kPixelsPerMm)),
                     unsigned(std::lround((148.5 - y) * kPixelsPerMm)));
    }

    // What the screen shows of a box of the page (corners in page
    // millimetres), after the page was drawn again.
    Image Screen(double x1, double y1, double x2, double y2)
    {
        view->Redraw(true);
        Pump();
        DPoint a{x1, y2}, b{x2, y1};
        view->PageToView(a);
        view->PageToView(b);
        Image out;
        const ZuWindowRef& w = Main()->RetWindow();
        app->SyncWindows(true);
        for (int y = int(a.y); y <= int(b.y); ++y)
            for (int x = int(a.x); x <= int(b.x); ++x) {
                std::uint32_t p = 0xDEADBEEF;
                W32_HeadlessWindowPixel(Hwnd(w), x, y, p);
                out.px.push_back(p & 0xFFFFFF);
            }
        out.w = unsigned(int(b.x) - int(a.x) + 1);
        out.h = unsigned(int(b.y) - int(a.y) + 1);
        return out;
    }

    // The document saved, the program closed and started again, the file
    // opened.
    void SaveQuitAndReopen(const std::string& name)
    {
        ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
        TearDown();
        SetUp();
        ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
        Pump();
    }
};

} // namespace

// A rectangle with the fancy pen, the brush "Coeur", a gradient and a
// shadow beside a plain one with a shadow, put on the page in either
// order: the exported image is the same in both orders and after the
// document was saved and opened in a fresh start, and so is the page on
// the screen; the shadow's stroke repeats the brush beyond the edge of the
// shadow's fill, in the exported image as on the screen.
TEST_F(PaintShellTest, AShadowTakesItsObjectsBrushInEveryOrderAndAfterReopening)
{
    ScratchDir dir;
    Image first;
    for (bool brushedFirst : {true, false}) {
        SCOPED_TRACE(brushedFirst ? "brushed first" : "plain first");
        view->NewDocument();
        Pump();
        if (brushedFirst) {
            Attach(Brushed(-70, -35, -10, 35));
            Attach(Plain(10, -35, 70, 35));
        } else {
            Attach(Plain(10, -35, 70, 35));
            Attach(Brushed(-70, -35, -10, 35));
        }
        const Image before = Export("before.png");
        const Image shownBefore = Screen(-80, -50, 85, 45);
        // The shadow lies from x -65 to -5: its stroke reaches beyond.
        int brushInk = 0;
        for (double y = -25.0; y <= 25.0; y += 0.25)
            brushInk += ImageAt(before, -4.0, y) != 0xFFFFFFu;
        EXPECT_GT(brushInk, 10);
        // The plain shadow's stroke, half a millimetre, stops short.
        for (double y = -25.0; y <= 25.0; y += 5.0)
            EXPECT_EQ(ImageAt(before, 76.5, y), 0xFFFFFFu) << y;

        SaveQuitAndReopen("shadows.lumbra");
        // Nothing picked, nothing drawn since the file was opened.
        const Image shownAfter = Screen(-80, -50, 85, 45);
        EXPECT_EQ(FirstDifference(shownBefore, shownAfter), "");
        const Image after = Export("after.png");
        EXPECT_EQ(FirstDifference(before, after), "");
        if (first.px.empty())
            first = before;
        else
            EXPECT_EQ(FirstDifference(first, before), "");
    }
}

// Objects of the first layer, black, then "Calque B" added with the
// palette "Calques": the text and the brushed pen of the first layer show
// in "Autres calques" like the rest of it, not a pixel darker; back on the
// first layer they are black again.
TEST_F(PaintShellTest, OtherLayersShowTheirTextsAndBrushesInTheOtherLayersColour)
{
    CGraLineTextRef text = Make<CGraLineTextRef>();
    text->SetHandlePosition(0, DPoint{-80, 10});
    text->SetHandlePosition(1, DPoint{0, 10});
    text->SetText(ZuStringRef("Texte"));
    ZuObjectRef font;
    ASSERT_TRUE(text->GetDefinition(120, font));
    CFontDefRef(font)->SetScale(20.0);
    Attach(text);
    CGraRectRef brushed = Brushed(10, -40, 70, 30);
    ASSERT_TRUE(brushed->SetDefinition(CGraObject::SHADOW_POSITION, ZuObjectRef()));
    ASSERT_TRUE(brushed->SetDefinition(20, Make<CMotifDefRef>()));
    ASSERT_TRUE(brushed->SetDefinition(25, Colour(1.0, 1.0, 1.0)));
    Attach(brushed);

    // The page's grey "Autres calques" and what counts as darker.
    double r = 0, g = 0, b = 0;
    view->RetDocument()->GetColor(CColorSetup::ColorDefOfElement(10))->GetRGB(r, g, b);
    const std::uint32_t grey = std::uint32_t(std::lround(r * 255)) << 16 |
                               std::uint32_t(std::lround(g * 255)) << 8 |
                               std::uint32_t(std::lround(b * 255));
    // (The screen shows the grey in its own palette's nearest colour.)
    auto channelsFrom = [&](std::uint32_t p) {
        int most = 0;
        for (int shift : {16, 8, 0})
            most = std::max(most, int(grey >> shift & 0xFF) - int(p >> shift & 0xFF));
        return most;
    };
    auto darker = [&](std::uint32_t p) { return channelsFrom(p) > 8; };
    auto nearGrey = [&](std::uint32_t p) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(grey >> shift & 0xFF) - int(p >> shift & 0xFF)) > 8)
                return false;
        return true;
    };
    struct Area {
        const char* what;
        double x1, y1, x2, y2;
    } const areas[] = {{"text", -82, 0, -2, 35}, {"brushed pen", 5, -45, 75, 35}};
    auto count = [&](const Image& im, bool dark) {
        int n = 0;
        for (std::uint32_t p : im.px)
            n += dark ? darker(p) : nearGrey(p);
        return n;
    };
    for (const Area& a : areas)
        EXPECT_GT(count(Screen(a.x1, a.y1, a.x2, a.y2), true), 50) << a.what;

    // "Calques", then its button that adds a layer after the current one.
    const CPageDlgRef layers(app->RetLayerDlg());
    double x = 0, y = 0;
    Main()->RetButton(151)->GetOrigin(x, y);
    Click(Main()->RetWindow(), x + 8, y + 8);
    ASSERT_TRUE(layers->IsVisible());
    layers->RetControl(5)->GetOrigin(x, y);
    Click(layers->RetWindow(), x + 8, y + 12);
    ASSERT_EQ(view->RetView()->current_layer, 1);
    for (const Area& a : areas) {
        const Image shown = Screen(a.x1, a.y1, a.x2, a.y2);
        EXPECT_EQ(count(shown, true), 0) << a.what;
        EXPECT_GT(count(shown, false), 50) << a.what;
    }

    // The first layer current again: its own colours.
    ASSERT_TRUE(view->GoToLayer(0, ZuEventRef()));
    for (const Area& a : areas)
        EXPECT_GT(count(Screen(a.x1, a.y1, a.x2, a.y2), true), 50) << a.what;
}
