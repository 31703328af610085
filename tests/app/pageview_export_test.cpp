// Printing and image export of the page view on the real interpreter: the
// device each run asks for, the files the devices write, what goes out,
// the failures with their messages, the image the view shows against the
// image it exports, and the page drawing performer on a library thread.
#include "app/arcdef.h"
#include "app/colordef.h"
#include "app/graarc.h"
#include "app/gragroup.h"
#include "app/graline.h"
#include "app/graport.h"
#include "app/gralinetext.h"
#include "app/grapolyl.h"
#include "app/grarect.h"
#include "app/exportdlg.h"
#include "app/fontdef.h"
#include "app/pagedrawthread.h"
#include "app/pageview.h"
#include "app/toolpalette.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "sd/common/sd_pngreader.h"
#include "sd/win32/sd_event.h"
#include "sd/win32/sd_grailwdo.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "tests/app/newobject.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/thread.h"
#include "tests/support/controls.h"
#include "tests/support/debugcapture.h"
#include "tests/support/imagefiles.h"
#include "tests/support/scratchdir.h"
#include "tests/support/storagetest.h"
#include "tests/support/unprivileged.h"
#include "w32/headless.h"
#include "w32/printdlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A run context that keeps what the run asks of it and the PostScript it
// is sent; `failPage` makes the page's text fail in the interpreter.
ZU_HANDLE(TRunContext, GSContext)
class TRunContext : public GSContext {
    ZU_CLASS(TRunContext, GSContext)
public:
    TRunContext() {}
    bool CreateRenderDevice(uint32_t w, uint32_t h, double r, int b,
                            const ZuStringRef& name) override
    {
        width = w, height = h, resolution = r, bits = b;
        device = name.IsValid() ? name->AccessLatin() : "";
        return GSContext::CreateRenderDevice(w, h, r, b, name);
    }
    bool BeginRender(const char* file, int alpha) override
    {
        alphaBits = alpha;
        return GSContext::BeginRender(file, alpha);
    }
    // `userFile`: the user saves a file of their own under the print's
    // name while the page is printed.
    bool BeginPrint(const ZuStringRef& name) override
    {
        const bool begun = GSContext::BeginPrint(name);
        if (begun && !userFile.empty() && RetPrintFile() != nullptr)
            std::ofstream(RetPrintFile(), std::ios::binary) << userFile;
        return begun;
    }
    bool ExecuteText(const char* text, int n) override
    {
        std::string t(text, n > 0 ? size_t(n) : std::strlen(text));
        sent += t;
        if (failPage && t.find("showpage") != std::string::npos)
            return GSContext::ExecuteText("zuvi_undefined\n", 0);
        // The user stops the render as a text holding `stopAt` goes, the
        // first `stopPassing` of them let through.
        if (!stopAt.empty() && t.find(stopAt) != std::string::npos && stopPassing-- == 0) {
            stopAt.clear();
            // What a process killed now would leave in the folder.
            for (const auto& entry : std::filesystem::directory_iterator("."))
                seenAtStop.push_back(entry.path().filename().string());
            StopJob();
        }
        return GSContext::ExecuteText(text, n);
    }
    uint32_t width = 0, height = 0;
    double resolution = 0.0;
    int bits = 0, alphaBits = 0;
    std::string device, sent, userFile, stopAt;
    std::vector<std::string> seenAtStop;
    int stopPassing = 0;
    bool failPage = false;
};
ZU_CLASS_END(TRunContext)
ZU_IMPLEMENT_CLASS(TRunContext, "tests/app/pageview_export_test", ZU_CLASS_PLAIN)

// A page view whose runs use recording contexts.
ZU_HANDLE(TRunView, CPageView)
class TRunView : public CPageView {
    ZU_CLASS(TRunView, CPageView)
public:
    TRunView() {}
    GSContextRef NewRunContext() override
    {
        last = ZuNew<TRunContext>(Zuvi_app_zone);
        last->failPage = failPage;
        last->userFile = userFile;
        last->stopAt = stopAt;
        last->stopPassing = stopPassing;
        ++made;
        return GSContextRef(last);
    }
    TRunContextRef last;
    int made = 0;
    bool failPage = false;
    std::string userFile, stopAt;
    int stopPassing = 0;
};
ZU_CLASS_END(TRunView)
ZU_IMPLEMENT_CLASS(TRunView, "tests/app/pageview_export_test", ZU_CLASS_PLAIN)

// A rectangle whose PostScript the interpreter refuses (a name it does not
// know), as no drawing made sound is refused: what still can be.
ZU_HANDLE(TRefusedRect, CGraRect)
class TRefusedRect : public CGraRect {
    ZU_CLASS(TRefusedRect, CGraRect)
public:
    TRefusedRect() {}
    bool Draw(CGraPortRef& port, int flags) override
    {
        port->AddToken("zuvi_undefined");
        return CGraRect::Draw(port, flags);
    }
};
ZU_CLASS_END(TRefusedRect)
ZU_IMPLEMENT_CLASS(TRefusedRect, "tests/app/pageview_export_test", ZU_CLASS_PLAIN)

// A rectangle the interpreter refuses in its shadow's pass as well.
ZU_HANDLE(TRefusedBothRect, TRefusedRect)
class TRefusedBothRect : public TRefusedRect {
    ZU_CLASS(TRefusedBothRect, TRefusedRect)
public:
    TRefusedBothRect() {}
    bool DrawShadow(CGraPortRef& port, int flags) override
    {
        port->AddToken("zuvi_undefined");
        return TRefusedRect::DrawShadow(port, flags);
    }
};
ZU_CLASS_END(TRefusedBothRect)
ZU_IMPLEMENT_CLASS(TRefusedBothRect, "tests/app/pageview_export_test", ZU_CLASS_PLAIN)

namespace {

std::string ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return in.good();
}

unsigned Be16(const std::string& b, size_t at)
{
    return unsigned(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}
unsigned Le16(const std::string& b, size_t at)
{
    return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8;
}
unsigned Le32(const std::string& b, size_t at)
{
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// The size an image file gives in its header, for the families the export
// dialog offers; false when the header is not one of them.
bool ImageSize(const std::string& b, unsigned& w, unsigned& h)
{
    if (b.size() > 24 && b.compare(0, 4, "\x89PNG") == 0) {
        w = Be16(b, 18), h = Be16(b, 22);
        return true;
    }
    if (b.size() > 10 && b.compare(0, 3, "GIF") == 0) {
        w = Le16(b, 6), h = Le16(b, 8);
        return true;
    }
    if (b.size() > 26 && b.compare(0, 2, "BM") == 0) {
        w = Le32(b, 18), h = Le32(b, 22);
        return true;
    }
    if (b.size() > 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
        for (size_t at = 2; at + 9 < b.size();) {
            if (uint8_t(b[at]) != 0xFF)
                return false;
            const unsigned marker = uint8_t(b[at + 1]);
            if (marker >= 0xC0 && marker <= 0xC3) {
                h = Be16(b, at + 5), w = Be16(b, at + 7);
                return true;
            }
            at += 2 + Be16(b, at + 2);
        }
        return false;
    }
    if (b.size() > 8 && b.compare(0, 4, std::string("II*\0", 4)) == 0) {
        size_t ifd = Le32(b, 4);
        if (ifd + 2 > b.size())
            return false;
        const unsigned n = Le16(b, ifd);
        w = h = 0;
        for (unsigned i = 0; i < n && ifd + 2 + 12 * i + 12 <= b.size(); ++i) {
            const size_t e = ifd + 2 + 12 * i;
            const unsigned tag = Le16(b, e), type = Le16(b, e + 2);
            const unsigned v = type == 3 ? Le16(b, e + 8) : Le32(b, e + 8);
            if (tag == 256)
                w = v;
            if (tag == 257)
                h = v;
        }
        return w && h;
    }
    return false;
}

// A decoded PNG, 0xRRGGBB per pixel, row after row from the top.
std::vector<unsigned> DecodePng(const std::string& bytes, unsigned& w, unsigned& h)
{
    PngReader reader;
    std::vector<unsigned> out;
    w = h = 0;
    if (!reader.ReadPngFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size()))
        return out;
    w = reader.RetWidth(), h = reader.RetHeight();
    out.resize(size_t(w) * h);
    for (unsigned y = 0; y < h; ++y) {
        const unsigned char* row = reader.RetRow(y);
        for (unsigned x = 0; x < w; ++x)
            out[size_t(y) * w + x] =
                unsigned(row[4 * x + 2]) << 16 | unsigned(row[4 * x + 1]) << 8 | row[4 * x];
    }
    return out;
}

// A desktop folder of its own for the prints of a test (a short name: a
// print's file name stays under 250 characters).
class PrintDesktop {
public:
    PrintDesktop()
    {
        if (mkdtemp(folder) == nullptr)
            folder[0] = '\0';
        const char* old = std::getenv("XDG_DESKTOP_DIR");
        had = old != nullptr;
        kept = old ? old : "";
        setenv("XDG_DESKTOP_DIR", folder, 1);
    }
    ~PrintDesktop()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (had)
            setenv("XDG_DESKTOP_DIR", kept.c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
    }
    std::string File(const char* name) const { return std::string(folder) + "/" + name; }

private:
    char folder[32] = "/tmp/lumbra-print-XXXXXX";
    bool had = false;
    std::string kept;
};

// The page box of a one-page PDF, in points.
std::vector<double> MediaBox(const std::string& pdf)
{
    const size_t at = pdf.find("/MediaBox [");
    if (at == std::string::npos)
        return {};
    std::istringstream in(pdf.substr(at + 11, 100));
    std::vector<double> box(4);
    for (double& v : box)
        in >> v;
    return in ? box : std::vector<double>();
}

// A PDF rendered by the gs program in grey at `dpi`, top row first; ink is
// any pixel darker than white.
struct GreyPage {
    unsigned width = 0, height = 0;
    std::string pixels;
    bool Ink(unsigned x, unsigned y) const { return uint8_t(pixels[size_t(y) * width + x]) < 128; }
    // The first row and column with ink, and the last ones (-1 when none).
    int Top() const
    {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                if (Ink(x, y))
                    return int(y);
        return -1;
    }
    int Left() const
    {
        for (unsigned x = 0; x < width; ++x)
            for (unsigned y = 0; y < height; ++y)
                if (Ink(x, y))
                    return int(x);
        return -1;
    }
    int Bottom() const
    {
        for (unsigned y = height; y-- > 0;)
            for (unsigned x = 0; x < width; ++x)
                if (Ink(x, y))
                    return int(y);
        return -1;
    }
};

// The page turned over about its upright axis (across its rows when
// `rows`: a page turned onto its paper has that axis across the paper).
GreyPage TurnedOver(const GreyPage& page, bool rows)
{
    GreyPage out = page;
    for (unsigned y = 0; y < page.height; ++y)
        for (unsigned x = 0; x < page.width; ++x) {
            const unsigned fx = rows ? x : page.width - 1 - x;
            const unsigned fy = rows ? page.height - 1 - y : y;
            out.pixels[size_t(y) * page.width + x] = page.pixels[size_t(fy) * page.width + fx];
        }
    return out;
}

// How many pixels of two pages of one size differ by more than a quarter
// of the grey scale.
size_t Differing(const GreyPage& a, const GreyPage& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += std::abs(int(uint8_t(a.pixels[i])) - int(uint8_t(b.pixels[i]))) > 64;
    return n;
}

GreyPage RenderPdf(const std::string& pdf, int dpi)
{
    GreyPage page;
    const std::string out = pdf + ".pgm";
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" +
                                std::to_string(dpi) + " -sOutputFile=" + out + " " + pdf +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return page;
    std::ifstream in(out, std::ios::binary);
    // "P5", width, height and 255, with comment lines between.
    std::string fields[4];
    for (int i = 0; i < 4 && in;) {
        in >> fields[i];
        if (!fields[i].empty() && fields[i][0] == '#')
            std::getline(in, fields[i]);
        else
            ++i;
    }
    in.get();
    const std::string& magic = fields[0];
    page.width = unsigned(std::atoi(fields[1].c_str()));
    page.height = unsigned(std::atoi(fields[2].c_str()));
    page.pixels.resize(size_t(page.width) * page.height);
    in.read(&page.pixels[0], std::streamsize(page.pixels.size()));
    std::remove(out.c_str());
    if (!in || magic != "P5")
        page = GreyPage();
    return page;
}

class PageExportTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        win = NewShownWindow(50, 50, 320, 240);
        doc = Make<CDocumentRef>();
        doc->Reset();
        doc->SetPageSize(210.0, 297.0);
        view = ZuNew<TRunView>(Zuvi_app_zone);
        view->SetBox(ZuRect(0, 0, 319, 239));
        view->SetParent(win);
        view->SetDocument(doc);
        view->Init(CMainWindowRef());
        settings = view->RetView();
        settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
        W32_ScriptPrintService(0, nullptr);
    }
    void TearDown() override
    {
        W32_ClearPrintScript();
        W32_ScriptPrintService(-1, nullptr);
        for (CToolPaletteRef* p : {&palette, &popup})
            if (p->IsValid()) {
                (*p)->Delete();
                *p = CToolPaletteRef();
            }
        view->Delete();
        view = TRunViewRef();
        settings = CViewRef();
        doc = CDocumentRef();
        ControlTest::TearDown();
    }
    CTreeNodeRef Layer(int i)
    {
        CTreeNodeRef n;
        doc->GetTree()->GetNode(n, settings->current_page, i);
        return n;
    }
    void Layers(int n)
    {
        CTreeNodeRef page;
        doc->GetTree()->GetNode(page, 0, -1);
        while (page->CountChildren() < n) {
            CTreeNodeRef l = Make<CTreeNodeRef>();
            l->SetObject(Make<CGraObjectRef>());
            l->InsertLastChild(page);
        }
    }
    CTreeNodeRef Attach(const CGraObjectRef& o, const CTreeNodeRef& parent)
    {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(parent);
        CGraPortRef port = view->RetMainPort();
        o->UpdateBoundingBox(port);
        return n;
    }
    CTreeNodeRef Rect(const CTreeNodeRef& parent, double x1, double y1, double x2, double y2,
                      const CColorDefRef& colour = CColorDefRef())
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        if (colour.IsValid())
            r->SetDefinition(15, colour);
        return Attach(r, parent);
    }
    static CColorDefRef Colour(double r, double g, double b)
    {
        CColorDefRef c = Make<CColorDefRef>();
        c->SetRGB(r, g, b);
        return c;
    }
    // A rectangle at the page's upper left (-60..-20 by 20..60), with the
    // pen given.
    static CGraObjectRef Odd(const CPenDefRef& pen)
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{-60, 20}, {-20, 60}};
        r->SetPoints(corners, 2);
        if (pen.IsValid())
            r->SetDefinition(10, pen);
        return r;
    }
    bool Export(const char* name, double w, double h, int res, const char* device, int aa)
    {
        const double size[2] = {w, h};
        return view->ExportRun(ZuStringRef(name), size, res, 24, ZuStringRef(device), aa);
    }

    // The tool palettes of the view, made for the tool chosen.
    void UseTool(int page, int tool)
    {
        if (palette.IsInvalid()) {
            palette = ZuNew<CToolPalette>(Zuvi_app_zone);
            palette->Create(20, 100, false);
            popup = ZuNew<CToolPalette>(Zuvi_app_zone);
            popup->Create(400, 400, true);
            view->SetToolPalettes(palette, popup);
        }
        doc->SetToolChoice(page, tool);
        view->UpdateTool(page);
    }

    // The document written as "crafted.lumbra", opened again as "Ouvrir"
    // opens it, drawn on a small screen and exported with the export
    // dialog's defaults (a grey GIF 1000 wide, anti-aliased as "Super"),
    // with no box: the screen's context in `screen`.
    void OpenDrawAndExportCrafted(TRunContextRef& screen)
    {
        ASSERT_TRUE(doc->WriteFile(ZuStringRef("crafted.lumbra")));
        screen = ZuNew<TRunContext>(Zuvi_app_zone);
        ASSERT_TRUE(screen->CreateContext(320, 240, GS_VIEW_RGB24));
        view->SetContext(screen);
        DebugCapture capture;
        ASSERT_TRUE(view->OpenDocument(ZuStringRef("crafted.lumbra")));
        EXPECT_TRUE(view->RenderPage());
        const double page[2] = {1000.0, 1414.0};
        EXPECT_TRUE(
            view->ExportRun(ZuStringRef("crafted.gif"), page, 300, 8, ZuStringRef("gifgray"), 2));
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
    }

    ZuWindowRef win;
    CDocumentRef doc;
    TRunViewRef view;
    CViewRef settings;
    CToolPaletteRef palette, popup;
};

} // namespace

// ---------------------------------------------------------------------------
// What an export asks of the interpreter
// ---------------------------------------------------------------------------

TEST_F(PageExportTest, TheWidthGivesTheResolutionAndTheChoiceTheAlphaBits)
{
    ScratchDir dir;
    struct {
        double w, h;
        int asked, aa;
        double dpi;
        int alpha;
    } const cases[] = {
        {1050, 1485, 300, 2, 127.0, 4},
        {2100, 2970, 72, 1, 254.0, 2},
        {1050, 1485, 127, 0, 127.0, 1},
        {1050, 1485, 600, 7, 127.0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.w);
        SCOPED_TRACE(k.aa);
        ASSERT_TRUE(Export("out.png", k.w, k.h, k.asked, "png16m", k.aa));
        ASSERT_TRUE(view->last.IsValid());
        EXPECT_DOUBLE_EQ(view->last->resolution, k.dpi);
        EXPECT_EQ(view->last->width, uint32_t(k.w));
        EXPECT_EQ(view->last->height, uint32_t(k.h));
        EXPECT_EQ(view->last->alphaBits, k.alpha);
        EXPECT_EQ(view->last->device, "png16m");
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ImageSize(ReadAll("out.png"), w, h));
        EXPECT_EQ(w, unsigned(k.w));
        EXPECT_EQ(h, unsigned(k.h));
    }
    // The page goes out in points from its lower-left corner.
    EXPECT_NE(view->last->sent.find("showpage"), std::string::npos);
}

TEST_F(PageExportTest, ExportDocumentWritesTheZoomedPageOfAConvertedDocumentOnly)
{
    ScratchDir dir;
    DebugCapture capture;
    EXPECT_FALSE(
        view->ExportDocument(ZuStringRef("a4.png"), 300, 24, ZuStringRef("png16m"), 0, 2.0));
    EXPECT_EQ(view->made, 0);
    EXPECT_FALSE(Exists("a4.png"));

    view->SetConverted(true);
    ASSERT_TRUE(view->ExportDocument(ZuStringRef("a4.png"), 50, 24, ZuStringRef("png16m"), 0, 2.0));
    unsigned w = 0, h = 0;
    ASSERT_TRUE(ImageSize(ReadAll("a4.png"), w, h));
    EXPECT_EQ(w, 2100u);
    EXPECT_EQ(h, 2970u);
    EXPECT_TRUE(capture.Boxes().empty());
}

TEST_F(PageExportTest, BadSizesAnswerFalseBeforeAnyDevice)
{
    ScratchDir dir;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char* what;
        double pageW, pageH, zoom;
    } const cases[] = {
        {"zoom 0", 210, 297, 0.0},
        {"negative zoom", 210, 297, -1.0},
        {"zoom not a number", 210, 297, nan},
        {"infinite zoom", 210, 297, inf},
        {"page 0 wide", 0, 297, 1.0},
        {"page 0 high", 210, 0, 1.0},
        {"page not finite", inf, 297, 1.0},
        {"over 30,000 pixels", 210, 297, 30.0},
    };
    view->SetConverted(true);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        doc->SetPageSize(k.pageW, k.pageH);
        view->made = 0;
        EXPECT_FALSE(
            view->ExportDocument(ZuStringRef("bad.png"), 72, 24, ZuStringRef("png16m"), 0, k.zoom));
        EXPECT_EQ(view->made, 0);
        EXPECT_FALSE(Exists("bad.png"));
    }
    // The same through the run itself, with the dialog's sizes.
    doc->SetPageSize(210, 297);
    for (double side : {0.0, -5.0, nan, 30001.0}) {
        EXPECT_FALSE(Export("bad.png", side, 100, 72, "png16m", 0));
        EXPECT_FALSE(Export("bad.png", 100, side, 72, "png16m", 0));
    }
    EXPECT_EQ(view->made, 0);
    EXPECT_FALSE(Exists("bad.png"));
}

// ---------------------------------------------------------------------------
// What goes out
// ---------------------------------------------------------------------------

TEST_F(PageExportTest, OnlyTheEditParentGoesOut)
{
    ScratchDir dir;
    Layers(2);
    settings->current_layer = 1;
    Rect(Layer(0), -60, 10, -40, 30);
    Rect(Layer(1), -10, 10, 10, 30);
    CGraGroupRef g = Make<CGraGroupRef>();
    const DPoint corners[2] = {{30, 10}, {90, 70}};
    g->SetPoints(corners, 2);
    CTreeNodeRef group = Attach(g, Layer(1));
    Rect(group, 40, 20, 50, 30);
    const DPoint pts[2] = {{70, 20}, {80, 30}};
    CGraRectRef outsider = Make<CGraRectRef>();
    outsider->SetPoints(pts, 2);
    Attach(outsider, Layer(1));

    ASSERT_TRUE(Export("layer.png", 105, 148.5, 72, "png16m", 0));
    std::string ps = view->last->sent;
    EXPECT_EQ(ps.find("-60.000000 10.000000 moveto"), std::string::npos);
    EXPECT_NE(ps.find("-10.000000 10.000000 moveto"), std::string::npos);
    EXPECT_NE(ps.find("40.000000 20.000000 moveto"), std::string::npos);
    EXPECT_NE(ps.find("70.000000 20.000000 moveto"), std::string::npos);

    view->RetSelectObject()->SelectOnly(group);
    ASSERT_TRUE(view->RetSelectObject()->GroupGoIn());
    ASSERT_TRUE(Export("group.png", 105, 148.5, 72, "png16m", 0));
    ps = view->last->sent;
    EXPECT_NE(ps.find("40.000000 20.000000 moveto"), std::string::npos);
    EXPECT_EQ(ps.find("-10.000000 10.000000 moveto"), std::string::npos);
    EXPECT_EQ(ps.find("70.000000 20.000000 moveto"), std::string::npos);
}

// A group's frame marks it on the screen only: the exported image shows
// its members and nothing around them, whether the group is selected or
// not (a red dashed frame, or a black one while selected, on the screen).
TEST_F(PageExportTest, AGroupsFrameStaysOffTheImage)
{
    ScratchDir dir;
    CGraGroupRef g = Make<CGraGroupRef>();
    const DPoint corners[2] = {{-60, -60}, {60, 60}};
    g->SetPoints(corners, 2);
    CTreeNodeRef group = Attach(g, Layer(0));
    Rect(group, -10, -10, 10, 10);
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        if (selected)
            view->RetSelectObject()->SelectOnly(group);
        ASSERT_EQ(g->GetEditMode() != 0, selected);
        const char* name = selected ? "selected.png" : "plain.png";
        ASSERT_TRUE(Export(name, 210, 297, 72, "png16m", 0));
        unsigned w = 0, h = 0;
        const std::vector<unsigned> px = DecodePng(ReadAll(name), w, h);
        ASSERT_EQ(px.size(), size_t(210 * 297));
        // One pixel a millimetre, the page's centre at (105, 148.5): the
        // member covers columns 95 to 115 and rows 138 to 159.
        size_t inked = 0, strayed = 0, pink = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const unsigned p = px[size_t(y) * w + x];
                const int r = int(p >> 16), gr = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                pink += r > gr + 8 || r > b + 8;
                const bool member = x >= 93 && x <= 117 && y >= 136 && y <= 161;
                (member ? inked : strayed) += p != 0xFFFFFFu;
            }
        EXPECT_GT(inked, 300u);
        EXPECT_EQ(strayed, 0u);
        EXPECT_EQ(pink, 0u);
    }
}

// Characters selected in a line of text being typed are highlighted on the
// screen only: the exported image shows the text's ink and no highlight.
TEST_F(PageExportTest, ASelectionsHighlightStaysOffTheImage)
{
    ScratchDir dir;
    // The page's centre in the middle of the view, 2 pixels a millimetre.
    settings->zoom = 2.0;
    settings->x = settings->y = 0.5;
    settings->switches[CView::SHOW_GUIDES] = false;
    settings->switches[CView::SHOW_GRID] = false;
    view->ResizeRendering();
    Pump();
    // The text tool, a click on the page and "MMMM" typed; Shift+Left
    // twice selects the last two characters.
    UseTool(1, 7);
    win->SetMainResponder(view, true);
    double ox = 0, oy = 0;
    win->GetWindowOrigin(ox, oy);
    for (unsigned buttons : {0u, unsigned(MK_LBUTTON), 0u}) {
        W32_HeadlessMouse(int(ox + 100), int(oy + 140), buttons);
        Pump();
    }
    ASSERT_EQ(Layer(0)->CountChildren(), 1);
    CGraLineTextRef line(Layer(0)->RetFirstChild()->RetObject());
    ASSERT_TRUE(line.IsValid());
    for (int k = 0; k < 4; ++k) {
        W32_HeadlessKey('M', 0x32, false, true, 'M');
        W32_HeadlessKey('M', 0x32, false, false, 'M');
    }
    Pump();
    Key(VK_SHIFT, 0x2A, true);
    Tap(VK_LEFT, 0x4B);
    Tap(VK_LEFT, 0x4B);
    Key(VK_SHIFT, 0x2A, false);
    ASSERT_EQ(std::string(line->RetText()->AccessLatin()), "MMMM");
    ASSERT_EQ(line->RetSelectionStart(), 4);
    ASSERT_EQ(line->RetSelectionEnd(), 2);
    ASSERT_EQ(line->GetEditMode(), 2);

    const auto yellow = [](unsigned p) {
        return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) < 80;
    };
    // The screen shows the highlight.
    app->SyncWindows(true);
    Pump();
    const ZuGrailWindowRef& screen = win->RetScreenWindow();
    ASSERT_TRUE(screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr);
    size_t shown = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t p = 0;
            if (W32_HeadlessWindowPixel(screen->RetPrivateWindowInfo()->hwnd, x, y, p))
                shown += yellow(p & 0xFFFFFF);
        }
    EXPECT_GT(shown, 50u);

    // The image: the text in black, nothing yellow.
    ASSERT_TRUE(Export("text.png", 420, 594, 72, "png16m", 0));
    unsigned w = 0, h = 0;
    const std::vector<unsigned> px = DecodePng(ReadAll("text.png"), w, h);
    ASSERT_EQ(px.size(), size_t(420 * 594));
    size_t ink = 0, highlight = 0;
    for (unsigned p : px) {
        ink += p == 0x000000u;
        highlight += yellow(p);
    }
    EXPECT_GT(ink, 100u);
    EXPECT_EQ(highlight, 0u);
}

TEST_F(PageExportTest, EachDeviceFamilyWritesAnImageOfThePage)
{
    ScratchDir dir;
    // A black square (its default fill) over the page's top-left quarter.
    Rect(Layer(0), -105, 0, 0, 148.5, Colour(1, 0, 0));
    // Every format the export dialog lists, with its bits per pixel.
    for (const ExportFormat* f = ExportFormatTable; f->bits_per_pixel >= 0; ++f) {
        SCOPED_TRACE(f->device);
        const std::string name = std::string("page-") + f->device + "." + f->extension;
        const double size[2] = {210, 297};
        ASSERT_TRUE(view->ExportRun(ZuStringRef(name.c_str()), size, 72, f->bits_per_pixel,
                                    ZuStringRef(f->device), 0));
        const std::string bytes = ReadAll(name);
        unsigned w = 0, h = 0;
        ASSERT_TRUE(ImageSize(bytes, w, h));
        EXPECT_EQ(w, 210u);
        EXPECT_EQ(h, 297u);
    }
    // The colours of the page where a file is read back whole.
    unsigned w = 0, h = 0;
    std::vector<unsigned> px = DecodePng(ReadAll("page-png16m.png"), w, h);
    ASSERT_EQ(px.size(), size_t(210 * 297));
    EXPECT_EQ(px[50 * 210 + 50], 0x000000u);
    EXPECT_EQ(px[50 * 210 + 160], 0xFFFFFFu);
    EXPECT_EQ(px[250 * 210 + 50], 0xFFFFFFu);
    std::vector<unsigned> grey = DecodePng(ReadAll("page-pnggray.png"), w, h);
    ASSERT_EQ(grey.size(), size_t(210 * 297));
    EXPECT_LT(grey[50 * 210 + 50] & 0xFF, 0xA0u);
    EXPECT_EQ(grey[50 * 210 + 160], 0xFFFFFFu);
    // The BMP rows run from the bottom, blue first.
    const std::string bmp = ReadAll("page-bmp16m.bmp");
    const size_t at = Le32(bmp, 10), row = (210 * 3 + 3) & ~size_t(3);
    EXPECT_EQ(uint8_t(bmp[at + (296 - 50) * row + 50 * 3 + 2]), 0x00);
    EXPECT_EQ(uint8_t(bmp[at + (296 - 50) * row + 150 * 3 + 2]), 0xFF);
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST_F(PageExportTest, AFailedExportSaysWhyLeavesNoFileAndTheOldOneAlone)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    struct {
        const char* what;
        const char* name;
        const char* device;
        bool failPage;
        const char* cause;
    } const cases[] = {
        {"a folder of that name", "dossier.png", "png16m", false, "ce nom est celui d'un dossier."},
        {"unknown device", "old.png", "nosuchdevice", false,
         "le p\xe9riph\xe9rique \xab nosuchdevice \xbb n'est pas disponible."},
        {"missing folder", "missing/old.png", "png16m", false, "le dossier n'existe pas."},
        {"interpreter error", "old.png", "png16m", true,
         "l'interpr\xe9teur PostScript a signal\xe9 une erreur."},
    };
    ASSERT_TRUE(std::filesystem::create_directory("dossier.png"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        {
            std::ofstream old("old.png");
            old << "old";
        }
        DebugCapture capture;
        view->failPage = k.failPage;
        EXPECT_FALSE(Export(k.name, 105, 148, 72, k.device, 0));
        EXPECT_EQ(ReadAll("old.png"), "old");
        const auto boxes = capture.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Lumbra");
        EXPECT_EQ(boxes[0].text, std::string("Impossible de cr\xe9"
                                             "er l'image \xab ") +
                                     k.name + " \xbb :\n" + k.cause);
    }
    view->failPage = false;
    // A name longer than the library's paths is told as such.
    DebugCapture capture;
    const std::string longName(260, 'a');
    EXPECT_FALSE(Export(longName.c_str(), 105, 148, 72, "png16m", 0));
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text, "Impossible de cr\xe9"
                                      "er l'image \xab " +
                                          longName + " \xbb :\nle nom du fichier est trop long.");
}

// The longest names the library takes export as they save as documents:
// where no temporary name fits beside the file (the system's names hold 255
// bytes), the temporary file takes a short name in its folder.
TEST_F(PageExportTest, TheLongestNamesExportAsTheySaveAsDocuments)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    DebugCapture capture;
    for (size_t length = 240; length < 250; ++length) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'l') + ".png";
        EXPECT_TRUE(Export(name.c_str(), 105, 148, 72, "png16m", 0));
        unsigned w = 0, h = 0;
        EXPECT_TRUE(ImageSize(ReadAll(name), w, h));
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos);
        ++files;
    }
    EXPECT_EQ(files, 10u);
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

TEST_F(PageExportTest, PrintGoesAsPdfToTheNamedFileUnlessCancelled)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    const CGraScreen screen = {60.0, 0.785398, 1, false, false};
    DebugCapture capture;
    W32_ScriptPrintDialog(FALSE, nullptr);
    EXPECT_FALSE(view->PrintRun(screen));
    EXPECT_EQ(W32_PrintDialogCount(), 1u);
    EXPECT_EQ(view->RetPointerShape(), -1);
    EXPECT_TRUE(capture.Boxes().empty());

    PRINTDLGA answer;
    W32_DefaultPrintSettings(&answer);
    answer.Flags |= PD_PRINTTOFILE;
    // Named from the test's folder, the current one: its full path, deep
    // where the clone lies deep, could pass what the dialog's name holds.
    const std::string target = "printed.pdf";
    std::snprintf(answer.szFile, sizeof answer.szFile, "%s", target.c_str());
    W32_ScriptPrintDialog(TRUE, &answer);
    ASSERT_TRUE(view->PrintRun(screen));
    EXPECT_EQ(ReadAll(target).compare(0, 5, "%PDF-"), 0);
    EXPECT_EQ(view->RetPointerShape(), -2);
    EXPECT_TRUE(capture.Boxes().empty());

    // An interpreter error: false, the file printed before untouched, and
    // one message; a page without sides is not printed either.
    const std::string printed = ReadAll(target);
    view->failPage = true;
    EXPECT_FALSE(view->PrintRun(screen));
    EXPECT_EQ(ReadAll(target), printed);
    view->failPage = false;
    doc->SetPageSize(0, 297);
    EXPECT_FALSE(view->PrintRun(screen));
    const auto boxes = capture.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Impossible d'imprimer la page :\nl'interpr\xe9teur PostScript a "
                             "signal\xe9 une erreur.");
    EXPECT_EQ(boxes[1].text, "Impossible d'imprimer la page :\nla taille de la page ou de "
                             "l'image n'est pas valable.");
}

// Without a print service the PDF's page is the document's page, in its
// orientation, and the drawing sits on it where the page shows it: a black
// band 10 mm under the top edge, 20 mm from the left one.
TEST_F(PageExportTest, ThePrintedPageIsTheDocumentsPage)
{
    const CGraScreen screen = {60.0, 0.785398, 1, false, false};
    struct Case {
        const char* what;
        double width, height; // millimetres
    } const cases[] = {{"A4", 210.0, 297.0}, {"A4 paysage", 297.0, 210.0}, {"A5", 148.0, 210.0}};
    const int dpi = 36;
    const double pixelsPerMm = dpi / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintDesktop desktop;
        doc->SetPageSize(c.width, c.height);
        CTreeNodeRef band = Rect(Layer(0), -c.width / 2 + 20, c.height / 2 - 30, 0,
                                 c.height / 2 - 10, Colour(0, 0, 0));
        DebugCapture capture;
        ASSERT_TRUE(view->PrintRun(screen));
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_NE(capture.LastBox().text.find(desktop.File("lumbra.pdf")), std::string::npos);
        const std::string pdf = ReadAll(desktop.File("lumbra.pdf"));
        const std::vector<double> box = MediaBox(pdf);
        ASSERT_EQ(box.size(), 4u);
        EXPECT_EQ(box[0], 0.0);
        EXPECT_EQ(box[1], 0.0);
        EXPECT_NEAR(box[2], c.width * 72 / 25.4, 0.01);
        EXPECT_NEAR(box[3], c.height * 72 / 25.4, 0.01);
        // Not turned by the direction of any text.
        EXPECT_EQ(pdf.find("/Rotate"), std::string::npos);
        const GreyPage page = RenderPdf(desktop.File("lumbra.pdf"), dpi);
        ASSERT_EQ(page.width, unsigned(std::lround(c.width * pixelsPerMm)));
        ASSERT_EQ(page.height, unsigned(std::lround(c.height * pixelsPerMm)));
        EXPECT_NEAR(page.Top(), 10 * pixelsPerMm, 1.0);
        EXPECT_NEAR(page.Left(), 20 * pixelsPerMm, 1.0);
        EXPECT_NEAR(page.Bottom(), 30 * pixelsPerMm, 1.0);
        band->Unlink();
    }
}

// Paper upright for a page that lies wide (a printer's paper, here asked
// for in the dialog): the page is turned a quarter to the left, whole on
// the paper, its top edge along the paper's left edge.
TEST_F(PageExportTest, AWidePageIsTurnedOntoUprightPaper)
{
    PrintDesktop desktop;
    doc->SetPageSize(297.0, 210.0);
    Rect(Layer(0), -148.5 + 20, 105 - 30, 0, 105 - 10, Colour(0, 0, 0));
    PRINTDLGA answer;
    W32_DefaultPrintSettings(&answer);
    answer.dMediaWidth = 210.0 * 72 / 25.4;
    answer.dMediaHeight = 297.0 * 72 / 25.4;
    W32_ScriptPrintDialog(TRUE, &answer);
    DebugCapture capture;
    ASSERT_TRUE(view->PrintRun({60.0, 0.785398, 1, false, false}));
    const std::vector<double> box = MediaBox(ReadAll(desktop.File("lumbra.pdf")));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[2], 595.28, 0.01);
    EXPECT_NEAR(box[3], 841.89, 0.01);
    const int dpi = 36;
    const double pixelsPerMm = dpi / 25.4;
    const GreyPage page = RenderPdf(desktop.File("lumbra.pdf"), dpi);
    ASSERT_EQ(page.height, unsigned(std::lround(297 * pixelsPerMm)));
    // The band's top 10 mm from the paper's left edge, its left end 20 mm
    // above the paper's bottom.
    EXPECT_NEAR(page.Left(), 10 * pixelsPerMm, 1.0);
    EXPECT_NEAR(page.Bottom(), page.height - 20 * pixelsPerMm, 1.0);
    EXPECT_NEAR(page.Top(), page.height - 148.5 * pixelsPerMm, 1.0);
}

// "Miroir" turns the printed page over left to right within its paper, for
// film or transfer paper: the print with it is the print without it
// turned over about the page's upright axis (across the paper for a wide
// page turned onto upright paper), the band at the page's left edge at its
// right edge and the text reading backwards; "N\xe9gatif" still inverts
// the page, mirrored or not.
TEST_F(PageExportTest, AMirroredPrintIsThePageTurnedOverLeftToRight)
{
    struct Case {
        const char* what;
        double width, height; // millimetres
        bool uprightPaper;
    } const cases[] = {{"A4", 210.0, 297.0, false},
                       {"A4 paysage", 297.0, 210.0, false},
                       {"A4 paysage sur papier en hauteur", 297.0, 210.0, true}};
    const int dpi = 36;
    const double pixelsPerMm = dpi / 25.4;
    for (const Case& c : cases) {
        doc->SetPageSize(c.width, c.height);
        // A band along the left edge, 5 to 25 mm from it, and a line of
        // text beside it.
        CTreeNodeRef band = Rect(Layer(0), -c.width / 2 + 5, -c.height / 2 + 10, -c.width / 2 + 25,
                                 c.height / 2 - 10, Colour(0, 0, 0));
        CGraLineTextRef text = Make<CGraLineTextRef>();
        text->SetHandlePosition(0, DPoint{-c.width / 2 + 35, 0});
        text->SetHandlePosition(1, DPoint{0, 0});
        text->SetText(ZuStringRef("Miroir"));
        CTreeNodeRef line = Attach(text, Layer(0));
        for (bool negative : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (negative ? ", n\xe9gatif" : ""));
            GreyPage printed[2];
            for (bool mirror : {false, true}) {
                PrintDesktop desktop;
                PRINTDLGA answer;
                W32_DefaultPrintSettings(&answer);
                if (c.uprightPaper) {
                    answer.dMediaWidth = 210.0 * 72 / 25.4;
                    answer.dMediaHeight = 297.0 * 72 / 25.4;
                }
                W32_ScriptPrintDialog(TRUE, c.uprightPaper ? &answer : nullptr);
                DebugCapture capture;
                ASSERT_TRUE(view->PrintRun({60.0, 0.785398, 1, negative, mirror}));
                printed[mirror] = RenderPdf(desktop.File("lumbra.pdf"), dpi);
                ASSERT_GT(printed[mirror].width, 0u);
            }
            const GreyPage& plain = printed[0];
            const GreyPage& mirrored = printed[1];
            ASSERT_EQ(mirrored.width, plain.width);
            ASSERT_EQ(mirrored.height, plain.height);
            // The page's colour, and the ink of the band and the text.
            const uint8_t paper = uint8_t(plain.pixels[0]);
            EXPECT_EQ(paper < 128, negative);
            size_t ink = 0;
            for (char p : plain.pixels)
                ink += std::abs(int(uint8_t(p)) - int(paper)) > 64;
            ASSERT_GT(ink, 1000u);
            // Not the same page: the band moved to the other side.
            EXPECT_GT(Differing(plain, mirrored), ink / 2);
            EXPECT_LT(Differing(TurnedOver(plain, c.uprightPaper), mirrored), ink / 50);
            // The middle of the band, 15 mm from the page's right edge: the
            // paper's right edge, or its top for a page turned onto it.
            const double middle = 15 * pixelsPerMm;
            const size_t x = c.uprightPaper ? plain.width / 2 : size_t(plain.width - middle);
            const size_t y = c.uprightPaper ? size_t(middle) : plain.height / 2;
            const auto inked = [&](const GreyPage& page) {
                return std::abs(int(uint8_t(page.pixels[y * page.width + x])) - int(paper)) > 64;
            };
            EXPECT_TRUE(inked(mirrored));
            EXPECT_FALSE(inked(plain));
        }
        band->Unlink();
        line->Unlink();
    }
}

// The user saves a file under the print's name while the page prints: the
// file stays theirs, the page goes under the next free name, and the box
// names that one.
TEST_F(PageExportTest, AFileMadeUnderThePrintsNameDuringTheJobIsKept)
{
    PrintDesktop desktop;
    Rect(Layer(0), -10, 10, 10, 30);
    view->userFile = "mon fichier";
    DebugCapture capture;
    ASSERT_TRUE(view->PrintRun({60.0, 0.785398, 1, false, false}));
    EXPECT_EQ(ReadAll(desktop.File("lumbra.pdf")), "mon fichier");
    EXPECT_EQ(ReadAll(desktop.File("lumbra-2.pdf")).compare(0, 5, "%PDF-"), 0);
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              "Aucune imprimante n'est disponible : la page a \xe9t\xe9 enregistr\xe9"
              "e au format PDF dans le fichier\n" +
                  desktop.File("lumbra-2.pdf"));
}

// A file named in the dialog that cannot be written: the box names it.
TEST_F(PageExportTest, APrintIntoAFileThatCannotBeWrittenNamesTheFile)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    PRINTDLGA answer;
    W32_DefaultPrintSettings(&answer);
    // Named from the test's folder, the current one (see above).
    const std::string target = "nulle/part.pdf";
    std::snprintf(answer.szFile, sizeof answer.szFile, "%s", target.c_str());
    W32_ScriptPrintDialog(TRUE, &answer);
    DebugCapture capture;
    EXPECT_FALSE(view->PrintRun({60.0, 0.785398, 1, false, false}));
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text, "Impossible d'imprimer la page dans le fichier\n" + target +
                                          " :\nle dossier n'existe pas.");
    EXPECT_FALSE(Exists(target));
}

// An image or a printed page whose file cannot be written says why, as a
// save says it: a name as long as the library's paths or longer, a folder
// that is missing, a folder the user may not enter. A folder he may enter
// but not write gives the plain message. Each sentence keeps its shape
// and its final period, and no file is left anywhere.
TEST_F(PageExportTest, AFileThatCannotBeWrittenIsToldWhyAsASaveTellsIt)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    UnprivilegedFolder mine;
    const std::string closed = mine.Path("ferme");
    const std::string readOnly = mine.Path("lecture");
    ASSERT_EQ(mkdir(closed.c_str(), 0), 0);
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    const std::string base = mine.Path("");
    const struct {
        const char* what;
        std::string name; // without its extension
        std::string cause;
    } cases[] = {
        // 250 characters with the extension, as typed.
        {"long", base + std::string(250 - base.size() - 4, 'l'),
         "le nom du fichier est trop long."},
        {"missing", mine.Path("nulle/page"), "le dossier n'existe pas."},
        {"refused", closed + "/page", "l'acc\xe8s au dossier est refus\xe9."},
        // A folder he may enter and not write: told as a save tells it.
        {"read-only", readOnly + "/page", "l'acc\xe8s au dossier est refus\xe9."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = c.name + ".png";
        {
            DebugCapture capture;
            {
                Unprivileged user;
                EXPECT_FALSE(Export(png.c_str(), 105, 148, 72, "png16m", 0));
            }
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text, "Impossible de cr\xe9"
                                              "er l'image \xab " +
                                                  png + " \xbb :\n" + c.cause);
        }
        const std::string pdf = c.name + ".pdf";
        PRINTDLGA answer;
        W32_DefaultPrintSettings(&answer);
        answer.Flags |= PD_PRINTTOFILE;
        std::snprintf(answer.szFile, sizeof answer.szFile, "%s", pdf.c_str());
        ASSERT_EQ(pdf, answer.szFile);
        W32_ScriptPrintDialog(TRUE, &answer);
        DebugCapture capture;
        {
            Unprivileged user;
            EXPECT_FALSE(view->PrintRun({60.0, 0.785398, 1, false, false}));
        }
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text,
                  "Impossible d'imprimer la page dans le fichier\n" + pdf + " :\n" + c.cause);
    }
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    EXPECT_TRUE(std::filesystem::is_empty(closed));
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mine.Path())) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

// ---------------------------------------------------------------------------
// The screen's image and the exported image
// ---------------------------------------------------------------------------

TEST_F(PageExportTest, ThePageOnScreenIsThePageExported)
{
    ScratchDir dir;
    // Mixed objects in one layer: fills, outlines, a dashed pen, thin lines.
    Rect(Layer(0), -90, 100, -20, 140, Colour(0.8, 0.1, 0.1));
    CGraArcRef arc = Make<CGraArcRef>();
    const DPoint arcBox[2] = {{0, 60}, {80, 120}};
    arc->SetPoints(arcBox, 2);
    arc->SetDefinition(15, Colour(0.1, 0.5, 0.9));
    Attach(arc, Layer(0));
    CGraLineRef line = Make<CGraLineRef>();
    const DPoint ends[2] = {{-100, -140}, {100, 140}};
    line->SetPoints(ends, 2);
    Attach(line, Layer(0));
    CTreeNodeRef dashed = Rect(Layer(0), -70, -120, 60, -30, Colour(0.2, 0.7, 0.3));
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(1.5);
    pen->SetDash(0, 4.0);
    pen->SetDash(1, 2.0);
    CGraObjectRef(dashed->RetObject())->SetDefinition(10, pen);
    CGraPolyLineRef poly = Make<CGraPolyLineRef>();
    const DPoint vertices[4] = {{-100, 0}, {-50, 40}, {0, -10}, {90, 30}};
    poly->SetPoints(vertices, 4);
    Attach(poly, Layer(0));

    // The view at 5 pixels per millimetre, the page filling its image.
    GSContextRef screen = ZuNew<GSContext>(Zuvi_app_zone);
    ASSERT_TRUE(screen->CreateContext(1050, 1485, GS_VIEW_RGB24));
    view->SetContext(screen);
    settings->zoom = 5.0;
    settings->x = settings->y = 0.5;
    settings->switches[CView::SHOW_GUIDES] = false;
    settings->switches[CView::SHOW_GRID] = false;
    ASSERT_TRUE(view->RenderPage());
    screen->ReadBack();
    const unsigned char* rows = screen->RetBuffer();

    ASSERT_TRUE(Export("page.png", 1050, 1485, 127, "png16m", 0));
    unsigned w = 0, h = 0;
    std::vector<unsigned> px = DecodePng(ReadAll("page.png"), w, h);
    ASSERT_EQ(w, 1050u);
    ASSERT_EQ(h, 1485u);
    // Inside the page's frame, pixel for pixel.
    size_t differ = 0;
    std::string first;
    for (unsigned y = 4; y < h - 4; ++y)
        for (unsigned x = 4; x < w - 4; ++x) {
            const unsigned char* p = rows + (size_t(y) * 1050 + x) * 3;
            const unsigned s = unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
            if (s != px[size_t(y) * w + x] && differ++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(s) +
                        " / " + std::to_string(px[size_t(y) * w + x]);
        }
    EXPECT_EQ(differ, 0u) << first;
    // Not a blank page: the first rectangle's (black) middle, and ink.
    EXPECT_EQ(px[size_t(1485 / 2 - 120 * 5) * w + (1050 / 2 - 55 * 5)], 0x000000u);
    size_t ink = 0;
    for (unsigned v : px)
        ink += v != 0xFFFFFFu;
    EXPECT_GT(ink, 20000u);
}

// ---------------------------------------------------------------------------
// Drawings the interpreter would refuse
// ---------------------------------------------------------------------------

namespace {

// Ink (darker than mid grey) within a box of the page, in its pixels.
size_t InkIn(const std::vector<unsigned>& px, unsigned w, unsigned x1, unsigned y1, unsigned x2,
             unsigned y2)
{
    size_t n = 0;
    for (unsigned y = y1; y < y2; ++y)
        for (unsigned x = x1; x < x2; ++x) {
            const unsigned v = px[size_t(y) * w + x];
            n += ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) < 3 * 128;
        }
    return n;
}
size_t InkIn(const GreyPage& page, unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    size_t n = 0;
    for (unsigned y = y1; y < y2 && y < page.height; ++y)
        for (unsigned x = x1; x < x2 && x < page.width; ++x)
            n += page.Ink(x, y);
    return n;
}

} // namespace

// Odd values a file can hold: the screen draws the rest of the page, and
// so do an export and a print, with the odd drawing itself where its
// values are made sound as the page is written (a miter limit below 1, a
// font name the interpreter would take for a file, a gradient without its
// places). The odd drawing comes first: the drawings after it are the
// rest of the page.
TEST_F(PageExportTest, AnOddDrawingIsExportedAndPrintedWithTheRestOfItsPage)
{
    ScratchDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto pen = [](double dash, double gap, double limit) {
        CPenDefRef p = Make<CPenDefRef>();
        p->SetWidth(2.0);
        p->SetJoin(0);
        p->SetDash(0, dash);
        p->SetGap(0, gap);
        p->SetMiterLimit(limit);
        return p;
    };
    struct Case {
        const char* what;
        std::function<CGraObjectRef()> make;
    } const cases[] = {
        {"a pen dashed -3/-2", [&] { return Odd(pen(-3.0, -2.0, 10.0)); }},
        {"a dash of 1e-12", [&] { return Odd(pen(1e-12, 1e-12, 10.0)); }},
        {"a miter limit read as 0", [&] { return Odd(pen(0.0, 0.0, nan)); }},
        {"a font named %comment",
         [&] {
             CGraLineTextRef text = Make<CGraLineTextRef>();
             text->SetHandlePosition(0, DPoint{-60, 35});
             text->SetHandlePosition(1, DPoint{-20, 35});
             text->SetText(ZuStringRef("Bonjour"));
             CFontDefRef font = Make<CFontDefRef>();
             font->SetName(ZuStringRef("%comment"));
             text->SetDefinition(120, ZuObjectRef(font));
             return CGraObjectRef(text);
         }},
        {"a gradient of 5 colours written without its places",
         [&] {
             CMotifDefRef gradient = Make<CMotifDefRef>();
             gradient->SetValue(CMotifDef::KIND_GRADIENT);
             // The places of its two first colours, as a file holds them
             // when the count was written and the places were not.
             gradient->SetGradientType(CMotifDef::GRADIENT_AXIAL);
             gradient->SetColorCount(5);
             CColorDefRef colours = Make<CColorDefRef>();
             colours->SetCount(5);
             for (int i = 0; i < 5; ++i) {
                 colours->SetIndex(i);
                 colours->SetRGB(0.1 * i, 0.0, 0.2);
             }
             colours->SetIndex(0);
             CGraObjectRef o = Odd(CPenDefRef());
             o->SetDefinition(20, gradient);
             o->SetDefinition(25, colours);
             return o;
         }},
        {"a free-form gradient's point millions of boxes away",
         [&] {
             CMotifDefRef gradient = Make<CMotifDefRef>();
             gradient->SetValue(CMotifDef::KIND_GRADIENT);
             gradient->SetGradientType(CMotifDef::GRADIENT_RECT);
             gradient->SetColorCount(2);
             // Its free point, as a file can hold it: far past any image's
             // device coordinates.
             gradient->SetGradientPoint(0, 1e7);
             gradient->SetGradientPoint(1, -1e7);
             CColorDefRef colours = Make<CColorDefRef>();
             colours->SetCount(2);
             for (int i = 0; i < 2; ++i) {
                 colours->SetIndex(i);
                 colours->SetRGB(0.2 * i, 0.0, 0.2);
             }
             colours->SetIndex(0);
             CGraObjectRef o = Odd(CPenDefRef());
             o->SetDefinition(20, gradient);
             o->SetDefinition(25, colours);
             return o;
         }},
    };
    const CGraScreen screen = {60.0, 0.785398, 1, false, false};
    const int dpi = 36;
    const double perMm = dpi / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (Layer(0)->RetFirstChild().IsValid())
            Layer(0)->RetFirstChild()->Unlink();
        Attach(c.make(), Layer(0));
        // The rest of the page: a black rectangle below.
        Rect(Layer(0), 20, -60, 60, -20);
        DebugCapture capture;
        std::remove("odd.png");
        std::remove("odd.pdf");
        EXPECT_TRUE(Export("odd.png", 210, 297, 72, "png16m", 0));
        unsigned w = 0, h = 0;
        const std::vector<unsigned> px = DecodePng(ReadAll("odd.png"), w, h);
        EXPECT_EQ(w, 210u);
        EXPECT_EQ(h, 297u);
        if (w == 210 && h == 297) {
            // One pixel a millimetre: the rectangle's middle is black.
            EXPECT_EQ(px[size_t(148 + 40) * w + 105 + 40], 0x000000u);
            // The odd drawing itself, its values made sound.
            EXPECT_GT(InkIn(px, w, 105 - 60, 148 - 60, 105 - 20, 148 - 20), 20u);
        }
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;

        PRINTDLGA answer;
        W32_DefaultPrintSettings(&answer);
        answer.Flags |= PD_PRINTTOFILE;
        std::snprintf(answer.szFile, sizeof answer.szFile, "%s", "odd.pdf");
        W32_ScriptPrintDialog(TRUE, &answer);
        EXPECT_TRUE(view->PrintRun(screen));
        const GreyPage page = RenderPdf("odd.pdf", dpi);
        EXPECT_EQ(page.width, unsigned(std::lround(210 * perMm)));
        if (page.width != unsigned(std::lround(210 * perMm)))
            continue;
        EXPECT_TRUE(page.Ink(unsigned((105 + 40) * perMm), unsigned((148.5 + 40) * perMm)));
        EXPECT_GT(InkIn(page, unsigned(45 * perMm), unsigned(88 * perMm), unsigned(85 * perMm),
                        unsigned(128 * perMm)),
                  5u);
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
    }
}

// A drawing the interpreter still refuses is left out of the image and of
// the print, the drawings before and after it go out, and a box names it:
// its kind as the program names kinds, and its page.
TEST_F(PageExportTest, ADrawingTheInterpreterStillRefusesIsLeftOutAndNamed)
{
    ScratchDir dir;
    Rect(Layer(0), -60, 20, -20, 60);
    CGraRectRef refused = Make<TRefusedRectRef>();
    const DPoint corners[2] = {{-20, -20}, {20, 20}};
    refused->SetPoints(corners, 2);
    Attach(refused, Layer(0));
    Rect(Layer(0), 20, -60, 60, -20);
    const char* const named = " sans ce que l'interpr\xe9teur PostScript n'a pas pu "
                              "dessiner :\n\xab Rectangle \xbb de la page 1";

    DebugCapture capture;
    ASSERT_TRUE(Export("refused.png", 210, 297, 72, "png16m", 0));
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              std::string("L'image \xab refused.png \xbb a \xe9t\xe9 cr\xe9\xe9"
                          "e") +
                  named);
    unsigned w = 0, h = 0;
    const std::vector<unsigned> px = DecodePng(ReadAll("refused.png"), w, h);
    ASSERT_EQ(w, 210u);
    EXPECT_EQ(px[size_t(148 - 40) * w + 105 - 40], 0x000000u);
    EXPECT_EQ(px[size_t(148 + 40) * w + 105 + 40], 0x000000u);
    EXPECT_EQ(InkIn(px, w, 105 - 15, 148 - 15, 105 + 15, 148 + 15), 0u);

    PRINTDLGA answer;
    W32_DefaultPrintSettings(&answer);
    answer.Flags |= PD_PRINTTOFILE;
    std::snprintf(answer.szFile, sizeof answer.szFile, "%s", "refused.pdf");
    W32_ScriptPrintDialog(TRUE, &answer);
    ASSERT_TRUE(view->PrintRun({60.0, 0.785398, 1, false, false}));
    ASSERT_EQ(capture.Boxes().size(), 2u);
    EXPECT_EQ(capture.LastBox().text, std::string("La page a \xe9t\xe9 imprim\xe9"
                                                  "e") +
                                          named);
    const double perMm = 36 / 25.4;
    const GreyPage page = RenderPdf("refused.pdf", 36);
    EXPECT_TRUE(page.Ink(unsigned((105 - 40) * perMm), unsigned((148.5 - 40) * perMm)));
    EXPECT_TRUE(page.Ink(unsigned((105 + 40) * perMm), unsigned((148.5 + 40) * perMm)));
    EXPECT_EQ(InkIn(page, unsigned(90 * perMm), unsigned(134 * perMm), unsigned(120 * perMm),
                    unsigned(163 * perMm)),
              0u);
}

// A drawing refused in its shadow's pass and in its own is one drawing left
// out: the box names it once, by itself or as a group's member, after an
// export and after a print.
TEST_F(PageExportTest, ADrawingRefusedInBothPassesIsNamedOnce)
{
    ScratchDir dir;
    const char* const named = " sans ce que l'interpr\xe9teur PostScript n'a pas pu "
                              "dessiner :\n\xab Rectangle \xbb de la page 1";
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group" : "by itself");
        while (Layer(0)->RetFirstChild().IsValid())
            Layer(0)->RetFirstChild()->Unlink();
        Rect(Layer(0), -60, 20, -20, 60);
        CGraRectRef refused = Make<TRefusedBothRectRef>();
        const DPoint corners[2] = {{-20, -20}, {20, 20}};
        refused->SetPoints(corners, 2);
        if (grouped) {
            CGraGroupRef g = Make<CGraGroupRef>();
            g->SetPoints(corners, 2);
            Attach(refused, Attach(g, Layer(0)));
        } else {
            Attach(refused, Layer(0));
        }
        Rect(Layer(0), 20, -60, 60, -20);

        DebugCapture capture;
        ASSERT_TRUE(Export("twice.png", 210, 297, 72, "png16m", 0));
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text,
                  std::string("L'image \xab twice.png \xbb a \xe9t\xe9 cr\xe9\xe9"
                              "e") +
                      named);
        unsigned w = 0, h = 0;
        const std::vector<unsigned> px = DecodePng(ReadAll("twice.png"), w, h);
        ASSERT_EQ(w, 210u);
        EXPECT_EQ(px[size_t(148 - 40) * w + 105 - 40], 0x000000u);
        EXPECT_EQ(px[size_t(148 + 40) * w + 105 + 40], 0x000000u);

        PRINTDLGA answer;
        W32_DefaultPrintSettings(&answer);
        answer.Flags |= PD_PRINTTOFILE;
        std::snprintf(answer.szFile, sizeof answer.szFile, "%s", "twice.pdf");
        W32_ScriptPrintDialog(TRUE, &answer);
        ASSERT_TRUE(view->PrintRun({60.0, 0.785398, 1, false, false}));
        ASSERT_EQ(capture.Boxes().size(), 2u);
        EXPECT_EQ(capture.LastBox().text, std::string("La page a \xe9t\xe9 imprim\xe9"
                                                      "e") +
                                              named);
    }
}

// ---------------------------------------------------------------------------
// Numbers a damaged file holds
// ---------------------------------------------------------------------------

namespace {

// The depths of the interpreter's operand, dictionary and execution stacks,
// as it prints them through the context.
std::string InterpreterDepths(const GSContextRef& probe)
{
    probe->ClearOutput();
    if (!probe->ExecuteText("count =only ( ) print countdictstack =only ( ) print "
                            "countexecstack =only flush\n",
                            0))
        return "no answer";
    char out[64] = {};
    if (!probe->ReadOutput(out, int(sizeof out) - 1))
        return "no output";
    return out;
}

// Every stored copy of `from` replaced by `to`; how many there were.
int ReplaceNumber(std::string& bytes, double from, double to)
{
    const std::string a = ZuTestStorage::RealBytes(from), b = ZuTestStorage::RealBytes(to);
    int n = 0;
    for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size())) {
        bytes.replace(at, a.size(), b);
        ++n;
    }
    return n;
}

} // namespace

// The file holds no check of its bytes: a damaged number opens as another
// value. Coordinates, a pen's width and angles that are no number, infinite
// or huge still open, draw and export the page, and leave the interpreter
// as they found it.
TEST_F(PageExportTest, ADocumentOfDamagedNumbersOpensDrawsAndExports)
{
    ScratchDir dir;
    const double kPlace = 17.0625, kWidth = 1.4375, kAngle = 0.3125;
    CTreeNodeRef rect = Rect(Layer(0), kPlace, -30, 60, kPlace);
    CGraRectRef(rect->RetObject())->SetPropertyValue(8, kAngle);
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(kWidth);
    CMotifDefRef hatches = Make<CMotifDefRef>();
    hatches->SetValue(CMotifDef::KIND_HATCHING);
    hatches->SetHatchAngle(0, kAngle);
    CGraObjectRef(rect->RetObject())->SetDefinition(10, pen);
    CGraObjectRef(rect->RetObject())->SetDefinition(20, hatches);
    CGraArcRef arc = Make<CGraArcRef>();
    const DPoint arcBox[2] = {{-kPlace, 60}, {80, kPlace}};
    arc->SetPoints(arcBox, 2);
    arc->SetDefinition(10, pen);
    Attach(arc, Layer(0));
    CGraLineRef line = Make<CGraLineRef>();
    const DPoint ends[2] = {{-100, kPlace}, {kPlace, 140}};
    line->SetPoints(ends, 2);
    line->SetDefinition(10, pen);
    Attach(line, Layer(0));
    CGraPolyLineRef poly = Make<CGraPolyLineRef>();
    const DPoint vertices[4] = {{-100, 0}, {-50, kPlace}, {kPlace, -10}, {90, 30}};
    poly->SetPoints(vertices, 4);
    Attach(poly, Layer(0));
    CGraLineTextRef text = Make<CGraLineTextRef>();
    text->SetHandlePosition(0, DPoint{kPlace, -80});
    text->SetHandlePosition(1, DPoint{90, -80 + kPlace});
    text->SetText(ZuStringRef("Bonjour"));
    Attach(text, Layer(0));
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("good.lumbra")));
    const std::string good = ReadAll("good.lumbra");

    GSContextRef screen = ZuNew<GSContext>(Zuvi_app_zone);
    ASSERT_TRUE(screen->CreateContext(105, 149, GS_VIEW_RGB24));
    view->SetContext(screen);
    GSContextRef probe = ZuNew<GSContext>(Zuvi_app_zone);
    ASSERT_TRUE(probe->CreateContext(4, 4, GS_VIEW_RGB24));
    // Nothing on the operand stack: no earlier test or export left any.
    const std::string before = InterpreterDepths(probe);
    ASSERT_EQ(before.compare(0, 2, "0 "), 0) << before;

    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300};
    for (double marker : {kPlace, kWidth, kAngle})
        for (double value : values) {
            char trace[64];
            std::snprintf(trace, sizeof trace, "%g as %g", marker, value);
            SCOPED_TRACE(trace);
            std::string bytes = good;
            ASSERT_GT(ReplaceNumber(bytes, marker, value), 0);
            {
                std::ofstream out("bad.lumbra", std::ios::binary | std::ios::trunc);
                out << bytes;
            }
            ASSERT_TRUE(view->OpenDocument(ZuStringRef("bad.lumbra")));
            EXPECT_TRUE(view->RenderPage());
            EXPECT_TRUE(Export("bad.png", 105, 148.5, 72, "png16m", 0));
            unsigned w = 0, h = 0;
            EXPECT_TRUE(ImageSize(ReadAll("bad.png"), w, h));
            EXPECT_EQ(InterpreterDepths(probe), before);
        }
}

// ---------------------------------------------------------------------------
// Values only a file can bring, at a bounded cost
// ---------------------------------------------------------------------------

namespace {

// The numbers of a PostScript text, in order.
std::vector<double> NumbersOf(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end == token.c_str() + token.size() &&
            (std::isdigit(uint8_t(token[0])) || token[0] == '-' || token[0] == '.'))
            out.push_back(v);
    }
    return out;
}

// For each tiling pattern of the text, how many of its steps its box
// spans, the larger of the two ways: how many times over the interpreter
// paints a point of the area.
std::vector<double> TileOverlaps(const std::string& text)
{
    std::vector<double> out;
    for (size_t at = text.find("/BBox"); at != std::string::npos; at = text.find("/BBox", at + 1)) {
        const std::vector<double> v = NumbersOf(text.substr(at, text.find("/PaintProc", at) - at));
        if (v.size() < 6)
            continue;
        out.push_back(std::max((v[2] - v[0]) / std::fabs(v[4]), (v[3] - v[1]) / std::fabs(v[5])));
    }
    return out;
}

} // namespace

// Crafted documents whose values no card lets a user type: hatchings of
// lines level or upright, a million wide (a file's far number reads as a
// million) and apart or wider apart. Each opens and exports with the export
// dialog's defaults (a grey GIF 1000 pixels wide, anti-aliasing "Super")
// at a bounded cost: a pattern's tile spans a few of its steps, not a
// million.
TEST_F(PageExportTest, CraftedHatchingsOpenAndExportAtABoundedCost)
{
    ScratchDir dir;
    const auto hatching = [](double thickness, double spacing, double angle) {
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(CMotifDef::KIND_HATCHING);
        m->SetHatchThickness(0, thickness);
        m->SetHatchSpacing(0, spacing);
        m->SetHatchAngle(0, angle);
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{-80, -100}, {80, 100}};
        r->SetPoints(corners, 2);
        r->SetDefinition(20, m);
        CColorDefRef colours = Make<CColorDefRef>();
        colours->SetCount(2);
        colours->SetIndex(1);
        colours->SetRGB(0.0, 0.0, 0.0);
        colours->SetIndex(0);
        colours->SetRGB(1.0, 1.0, 1.0);
        r->SetDefinition(25, colours);
        return CGraObjectRef(r);
    };
    const struct {
        const char* what;
        double thickness, spacing, angle;
    } cases[] = {
        {"level, a million wide and apart", 1e6, 1e6, 0.0},
        {"at a whole turn, a million wide and apart", 1e6, 1e6, 6.283185307179586},
        {"level, a million wide, two apart", 1e6, 2e6, 0.0},
        {"upright, a million wide, two apart", 1e6, 2e6, 1.5707963267948966},
        {"a whole turn back, a million wide, two apart", 1e6, 2e6, -6.283185307179586},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (Layer(0)->RetFirstChild().IsValid())
            Layer(0)->RetFirstChild()->Unlink();
        Attach(hatching(c.thickness, c.spacing, c.angle), Layer(0));
        TRunContextRef screen;
        OpenDrawAndExportCrafted(screen);
        if (HasFatalFailure())
            return;
        unsigned w = 0, h = 0;
        EXPECT_TRUE(ImageSize(ReadAll("crafted.gif"), w, h));
        EXPECT_EQ(w, 1000u);
        ASSERT_TRUE(view->last.IsValid());
        for (const std::string* sent : {&screen->sent, &view->last->sent})
            for (const double overlap : TileOverlaps(*sent))
                EXPECT_LE(overlap, 4.0);
    }
}

// Crafted documents whose brush copies no card lets a user size: copies a
// file sizes at up to a million (a far number reads as a million), along
// a line from -10,000 to 10,000 and an arc of radius 10,000, each copy
// covering the page many times over. Each opens and exports with the
// export dialog's defaults at a bounded cost: no copy sends the
// interpreter points far past the page, the page is the copies' colour
// throughout, as each of them covers it, and the export paints the last
// that covers it whole and those after it, a few, not a fill of the page
// for each of hundreds or thousands.
TEST_F(PageExportTest, CraftedBrushSizesOpenAndExportAtABoundedCost)
{
    ScratchDir dir;
    const struct {
        const char* what;
        bool arc;
        double size, step;
    } cases[] = {
        {"a line, copies of a million", false, 1e6, 50.0},
        {"a line, copies of 100,000", false, 1e5, 50.0},
        {"a line, copies of 10,000", false, 1e4, 50.0},
        {"an arc, copies of a million", true, 1e6, 50.0},
        {"a line, 4,000 copies of a million", false, 1e6, 5.0},
        {"an arc, copies of 10,000 five apart", true, 1e4, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (Layer(0)->RetFirstChild().IsValid())
            Layer(0)->RetFirstChild()->Unlink();
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(c.step);
        pen->SetMotifPair(0, c.size);
        pen->SetMotifPair(1, c.size);
        CPatternDefRef brush = Make<CPatternDefRef>();
        ASSERT_TRUE(brush->LoadPrefab(0));
        CGraObjectRef o;
        if (c.arc) {
            CGraArcRef a = Make<CGraArcRef>();
            CArcDefRef def = Make<CArcDefRef>();
            def->SetValue(221);
            def->SetMode(223);
            ASSERT_TRUE(a->SetDefinition(51, def));
            const double values[] = {0, 0, 1e4, 1e4, 0.4, 2.0};
            for (int i = 0; i < 6; ++i)
                a->SetPropertyValue(i, values[i]);
            o = a;
        } else {
            CGraLineRef line = Make<CGraLineRef>();
            const DPoint ends[2] = {{-1e4, 0}, {1e4, 0}};
            line->SetPoints(ends, 2);
            line->PlacePoint(ends[1], 0);
            o = line;
        }
        o->SetDefinition(10, pen);
        o->SetDefinition(11, brush);
        Attach(o, Layer(0));
        TRunContextRef screen;
        OpenDrawAndExportCrafted(screen);
        if (HasFatalFailure())
            return;
        std::vector<unsigned char> indices;
        int w = 0, h = 0;
        const std::string gif = ReadAll("crafted.gif");
        ASSERT_TRUE(
            ReadTestGifIndices(std::vector<unsigned char>(gif.begin(), gif.end()), indices, w, h));
        EXPECT_EQ(w, 1000);
        ASSERT_FALSE(indices.empty());
        EXPECT_EQ(std::count(indices.begin(), indices.end(), indices[0]), long(indices.size()));
        ASSERT_TRUE(view->last.IsValid());
        size_t fills = 0;
        for (size_t at = view->last->sent.find("eofill"); at != std::string::npos;
             at = view->last->sent.find("eofill", at + 1))
            ++fills;
        EXPECT_LE(fills, 20u);
        // The export's output is the page; a screen's the display device
        // its contexts share, larger than the view.
        const std::pair<const std::string*, double> sends[] = {{&screen->sent, 1e7},
                                                               {&view->last->sent, 1e5}};
        for (const auto& sent : sends) {
            double farthest = 0.0;
            for (const double v : NumbersOf(*sent.first))
                farthest = std::max(farthest, std::fabs(v));
            EXPECT_LE(farthest, sent.second);
        }
    }
}

// A crafted line from -10,000 to 10,000 whose five dash pairs are 0.01
// apart (a million dashes, what the pattern allows along it, at a far
// offset) opens, shows and exports with the export dialog's defaults, and
// an edit measures its box as the line's own: the measure strokes it
// undashed, not as a million dash outlines (which took the interpreter
// most of a gigabyte and many seconds).
TEST_F(PageExportTest, CraftedFarDashesOpenExportAndMeasureAtABoundedCost)
{
    ScratchDir dir;
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetValue(CPenDef::KIND_PLAIN);
    pen->SetWidth(1.0);
    for (int i = 0; i < 5; ++i) {
        pen->SetDash(i, 0.01);
        pen->SetGap(i, 0.01);
    }
    pen->SetDashOffset(-1e9);
    CGraLineRef line = Make<CGraLineRef>();
    const DPoint ends[2] = {{-1e4, -35}, {1e4, -35}};
    line->SetPoints(ends, 2);
    line->PlacePoint(ends[1], 0);
    line->SetDefinition(10, pen);
    Attach(line, Layer(0));
    TRunContextRef screen;
    OpenDrawAndExportCrafted(screen);
    if (HasFatalFailure())
        return;
    unsigned w = 0, h = 0;
    EXPECT_TRUE(ImageSize(ReadAll("crafted.gif"), w, h));
    EXPECT_EQ(w, 1000u);

    CTreeNodeRef opened;
    view->RetDocument()->GetTree()->GetNode(opened, view->RetView()->current_page, 0);
    ASSERT_TRUE(opened.IsValid() && opened->RetFirstChild().IsValid());
    CGraObjectRef o(opened->RetFirstChild()->RetObject());
    CGraPortRef port = ZuNew<CGraPort>(Zuvi_app_zone);
    port->SetTarget(screen);
    port->InitBinaryMode();
    port->InitGraphics();
    screen->sent.clear();
    ASSERT_TRUE(o->UpdateBoundingBox(port));
    const DRect box = o->GetBoundingBox();
    EXPECT_NEAR(box.x1, -1e4, 0.01);
    EXPECT_NEAR(box.x2, 1e4, 0.01);
    EXPECT_NEAR(box.y1, -35.5, 0.01);
    EXPECT_NEAR(box.y2, -34.5, 0.01);
    EXPECT_NE(screen->sent.find("[] 0 setdash"), std::string::npos);
    EXPECT_EQ(screen->sent.find("0.010000"), std::string::npos);
    port->SetTarget(GSContextRef());
    port->Delete();
}

// Lines wider than their spacing cover the area: exported anti-aliased,
// it is the lines' colour throughout, no seam where the tiles meet.
TEST_F(PageExportTest, WideHatchingLinesCoverTheirAreaInAnExport)
{
    ScratchDir dir;
    for (const double angle : {0.0, 0.3, 1.5707963267948966}) {
        SCOPED_TRACE(angle);
        while (Layer(0)->RetFirstChild().IsValid())
            Layer(0)->RetFirstChild()->Unlink();
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(CMotifDef::KIND_HATCHING);
        m->SetHatchThickness(0, 3.7);
        m->SetHatchSpacing(0, 2.9);
        m->SetHatchAngle(0, angle);
        CTreeNodeRef rect = Rect(Layer(0), -60, -60, 60, 60);
        CGraObjectRef(rect->RetObject())->SetDefinition(20, m);
        CColorDefRef colours = Make<CColorDefRef>();
        colours->SetCount(2);
        colours->SetIndex(1);
        colours->SetRGB(0.0, 0.0, 0.0);
        colours->SetIndex(0);
        colours->SetRGB(1.0, 1.0, 1.0);
        CGraObjectRef(rect->RetObject())->SetDefinition(25, colours);
        CGraPortRef port = view->RetMainPort();
        CGraObjectRef(rect->RetObject())->UpdateBoundingBox(port);
        ASSERT_TRUE(Export("wide.png", 210 * 4, 297 * 4, 72, "png16m", 2));
        unsigned w = 0, h = 0;
        const std::vector<unsigned> px = DecodePng(ReadAll("wide.png"), w, h);
        ASSERT_EQ(w, 210u * 4);
        // Four pixels a millimetre: the rectangle's inside, a millimetre in.
        size_t light = 0;
        for (unsigned y = (148 - 59) * 4; y < (148 + 59) * 4; ++y)
            for (unsigned x = (105 - 59) * 4; x < (105 + 59) * 4; ++x)
                light += px[size_t(y) * w + x] != 0x000000u;
        EXPECT_EQ(light, 0u);
    }
}

// A page the interpreter fails on ends its job without leaving anything on
// the interpreter's stacks: it once left one operand per failed export.
TEST_F(PageExportTest, AFailedExportLeavesTheInterpreterAsItWas)
{
    ScratchDir dir;
    Rect(Layer(0), -10, 10, 10, 30);
    GSContextRef probe = ZuNew<GSContext>(Zuvi_app_zone);
    ASSERT_TRUE(probe->CreateContext(4, 4, GS_VIEW_RGB24));
    const std::string before = InterpreterDepths(probe);
    view->failPage = true;
    for (int i = 0; i < 3; ++i) {
        DebugCapture capture;
        EXPECT_FALSE(Export("failed.png", 105, 148.5, 72, "png16m", 0));
    }
    EXPECT_EQ(InterpreterDepths(probe), before);
    view->failPage = false;
    EXPECT_TRUE(Export("good.png", 105, 148.5, 72, "png16m", 0));
    EXPECT_EQ(InterpreterDepths(probe), before);
}

// ---------------------------------------------------------------------------
// The page drawing performer
// ---------------------------------------------------------------------------

namespace {

unsigned TakeWakeUps()
{
    unsigned n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, ZU_MSG_WAKE_UP, ZU_MSG_WAKE_UP, PM_REMOVE))
        ++n;
    return n;
}

// Runs the performer on a library thread and waits for its end, the
// user-interface thread drawing the view meanwhile.
void RunOnThread(const PageDrawThreadRef& work, const std::function<void()>& meanwhile)
{
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    ASSERT_TRUE(thread->SetPerformer(ZuPerformerRef(work)));
    ASSERT_TRUE(thread->Run());
    meanwhile();
    while (!thread->IsDead())
        std::this_thread::yield();
    thread->Delete();
}

} // namespace

TEST_F(PageExportTest, PageDrawThreadReportsOnceForEachRenderAndTheHandlerComposes)
{
    ZuObjectRef made(ZuClassFactory::New("PageDrawThread", Zuvi_app_zone, __LINE__, __FILE__));
    PageDrawThreadRef work(made);
    ASSERT_TRUE(work.IsValid());
    work->SetArgument(ZuObjectRef(view));
    // Draw stores where the run's image goes.
    settings->zoom = 0.5;
    view->ResetDisplay();
    view->Redraw(true);
    Pump();
    app->FireAsyncEvents();
    TakeWakeUps();

    // A render that fails (a page 0 wide) reports nothing.
    doc->SetPageSize(0, 297);
    RunOnThread(work, [] {});
    EXPECT_EQ(app->CountAsyncEvents(), 0u);
    EXPECT_EQ(TakeWakeUps(), 0u);

    // Each run that renders: one report, one wake-up, and the new page in
    // the window once the handler has run. The view is redisplayed while
    // the run holds the rendering.
    doc->SetPageSize(210, 297);
    settings->zoom = 0.5;
    DPoint centre{0, 0};
    view->PageToView(centre);
    const ZuGrailWindowRef& screen = win->RetScreenWindow();
    ASSERT_TRUE(screen.IsValid());
    auto shown = [&] {
        app->SyncWindows(true);
        uint32_t p = 0;
        W32_HeadlessWindowPixel(screen->RetPrivateWindowInfo()->hwnd, int(centre.x), int(centre.y),
                                p);
        return p & 0xFFFFFF;
    };
    EXPECT_EQ(shown(), 0xFFFFFFu);
    // A square filled black (its default) over the page's centre.
    Rect(Layer(0), -20, -20, 20, 20, Colour(0, 0, 1));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The second time the window is redisplayed while the run renders:
        // the run holds the rendering, the window keeps its image.
        RunOnThread(work, [&] {
            if (run == 1) {
                view->Redraw(false);
                app->SyncWindows(true);
            }
        });
        EXPECT_EQ(app->CountAsyncEvents(), 1u);
        EXPECT_EQ(TakeWakeUps(), 1u);
        if (run == 0) {
            EXPECT_EQ(shown(), 0xFFFFFFu);
        }
        view->SetRenderNeeded(true);
        EXPECT_TRUE(app->FireAsyncEvents());
        EXPECT_FALSE(view->IsRenderNeeded());
        EXPECT_EQ(app->CountAsyncEvents(), 0u);
        EXPECT_EQ(shown(), 0x000000u);
    }
    work->Delete();
}

// An export the user stops halfway makes no image: the file of that name
// keeps its bytes, no temporary file is left, no box is shown, and the page
// is not ended. Stopped in the page's first pass or in its pass drawing by
// drawing (a drawing refused), the interpreter is left as before and the
// next export is whole.
TEST_F(PageExportTest, AStoppedExportLeavesTheFileAsItWasAndNoTemporary)
{
    ScratchDir dir;
    GSContextRef probe = ZuNew<GSContext>(Zuvi_app_zone);
    ASSERT_TRUE(probe->CreateContext(8, 8, GS_VIEW_RGB24));
    const std::string depths = InterpreterDepths(probe);
    // Forty squares in rows, a refused one among them, which makes the
    // page run again drawing by drawing.
    for (int i = 0; i < 40; ++i) {
        const double x = -100 + (i % 8) * 25, y = -140 + (i / 8) * 25;
        if (i == 5) {
            CGraRectRef refused = Make<TRefusedRectRef>();
            const DPoint corners[2] = {{x, y}, {x + 20, y + 20}};
            refused->SetPoints(corners, 2);
            Attach(refused, Layer(0));
        } else {
            Rect(Layer(0), x, y, x + 20, y + 20);
        }
    }
    struct Case {
        const char* what;
        const char* stopAt;
        int passing;
        bool secondPass;
    } const cases[] = {
        {"in the first pass", "zuvi_undefined", 0, false},
        // Square 11: first in the whole page's text, then in its own.
        {"in the pass drawing by drawing", "-25.000000 -115.000000 moveto", 1, true},
    };
    const std::string old = "l'image d'avant";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("stopped.png", std::ios::binary) << old;
        view->stopAt = c.stopAt;
        view->stopPassing = c.passing;
        DebugCapture capture;
        EXPECT_FALSE(Export("stopped.png", 210, 297, 72, "png16m", 0));
        EXPECT_TRUE(capture.Boxes().empty()) << capture.LastBox().text;
        EXPECT_TRUE(view->last->RetStopped());
        // Halfway, as after, the folder held the old file alone: a process
        // killed then leaves no temporary file.
        EXPECT_EQ(view->last->seenAtStop, std::vector<std::string>{"stopped.png"});
        EXPECT_EQ(ReadAll("stopped.png"), old);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string(), "stopped.png");
        const std::string& sent = view->last->sent;
        EXPECT_EQ(sent.find("showpage"), std::string::npos);
        // Square 11 (the stop's) was the last written: the pass drawing by
        // drawing went no further; stopped before, it did not begin.
        const size_t erase = sent.find("erasepage", sent.find("erasepage") + 1);
        EXPECT_EQ(erase != std::string::npos, c.secondPass);
        if (c.secondPass) {
            EXPECT_NE(sent.find("-25.000000 -115.000000 moveto", erase), std::string::npos);
            // Square 12's corner (no other square's text holds it).
            EXPECT_EQ(sent.find("20.000000 -95.000000 lineto", erase), std::string::npos);
        }
        EXPECT_EQ(InterpreterDepths(probe), depths);

        view->stopAt.clear();
        capture.Clear();
        EXPECT_TRUE(Export("stopped.png", 210, 297, 72, "png16m", 0));
        EXPECT_FALSE(view->last->RetStopped());
        unsigned w = 0, h = 0;
        const std::vector<unsigned> px = DecodePng(ReadAll("stopped.png"), w, h);
        ASSERT_EQ(w, 210u);
        // The first square and the last (their middles) are drawn.
        EXPECT_EQ(px[size_t(148 + 130) * w + 105 - 90], 0x000000u);
        EXPECT_EQ(px[size_t(148 + 30) * w + 105 + 85], 0x000000u);
        EXPECT_EQ(InterpreterDepths(probe), depths);
    }
}
