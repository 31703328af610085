// The page view in a shown window on the headless backend and the real
// interpreter: its set-up and modes, its names, zoom and scrolling in
// millimetres, magnetism, the render run read as PostScript and as pixels,
// and the window image with its marks and handles.
#include "app/pageview.h"

#include "app/closedef.h"
#include "app/colordef.h"
#include "app/fontdef.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/gragroup.h"
#include "app/graline.h"
#include "app/grapolyl.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/positiondef.h"
#include "app/pulsardef.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "tests/app/newobject.h"
#include "si/memzone.h"
#include "si/message.h"
#include "si/rtclass.h"
#include "si/time.h"
#include "tests/support/colours.h"
#include "tests/support/controls.h"
#include "sd/win32/sd_grailwdo.h"
#include "w32/headless.h"
#include "w32/systime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

// A display context that keeps the PostScript it runs.
ZU_HANDLE(TTapContext, GSContext)
class TTapContext : public GSContext {
    ZU_CLASS(TTapContext, GSContext)
public:
    TTapContext() {}
    bool ExecuteText(const char* text, int n) override
    {
        sent.append(text, n > 0 ? size_t(n) : std::strlen(text));
        return GSContext::ExecuteText(text, n);
    }
    std::string sent;
};
ZU_CLASS_END(TTapContext)
ZU_IMPLEMENT_CLASS(TTapContext, "tests/app/pageview_test", ZU_CLASS_PLAIN)

// A page view whose seams a test watches: the handle images it draws (or
// throws at), the document it is asked to open, the ticks it gets.
ZU_HANDLE(TPageView, CPageView)
class TPageView : public CPageView {
    ZU_CLASS(TPageView, CPageView)
public:
    TPageView() {}
    void DrawHandleIcon(const ZuGrailPortRef& port, const DPoint& page, int kind,
                        int state) override
    {
        if (iconFaults > 0) {
            --iconFaults;
            throw "dx < MAX_LINE_LENGTH";
        }
        DPoint p = page;
        PageToView(p);
        icons.push_back(std::string(HandleImageName(kind)) + "@" + std::to_string(int(p.x)) + "," +
                        std::to_string(int(p.y)) + "/" + std::to_string(state));
        CPageView::DrawHandleIcon(port, page, kind, state);
    }
    bool OpenDocument(const ZuStringRef& name) override
    {
        opened = name.IsValid() ? name->AccessLatin() : "";
        return openAnswer;
    }
    void Tick(unsigned id) override
    {
        ++ticks;
        CPageView::Tick(id);
    }
    void ContextRepeat() override
    {
        if (nestOnce) {
            nestOnce = false;
            Tick(0);
        }
        if (throwOnce) {
            throwOnce = false;
            throw "dx < MAX_LINE_LENGTH";
        }
    }
    std::vector<std::string> icons;
    // How many handle images to come throw what the raster engine throws
    // for a line too long.
    int iconFaults = 0;
    std::string opened;
    bool openAnswer = true;
    int ticks = 0;
    bool nestOnce = false;
    bool throwOnce = false;
};
ZU_CLASS_END(TPageView)
ZU_IMPLEMENT_CLASS(TPageView, "tests/app/pageview_test", ZU_CLASS_PLAIN)

// A message that a test writes and then hands straight to an entry
// function: its arguments read back in the order written, as a script
// engine that calls the entry itself reads them.
ZU_HANDLE(TScriptMessage, ZuMessage)
class TScriptMessage : public ZuMessage {
    ZU_CLASS(TScriptMessage, ZuMessage)
public:
    TScriptMessage() {}
    void StoreData(const void* data, unsigned size) override
    {
        bytes.append(static_cast<const char*>(data), size);
    }
    void RestoreData(void* data, unsigned size) override
    {
        ASSERT_LE(at + size, bytes.size());
        std::memcpy(data, bytes.data() + at, size);
        at += size;
    }
    std::uint64_t RetRemainingData() const override { return bytes.size() - at; }
    void Restart()
    {
        bytes.clear();
        at = 0;
    }
    std::string bytes;
    size_t at = 0;
};
ZU_CLASS_END(TScriptMessage)
ZU_IMPLEMENT_CLASS(TScriptMessage, "tests/app/pageview_test", ZU_CLASS_PLAIN)

namespace {

class PageViewTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        win = NewShownWindow(50, 50, 320, 240);
        doc = Make<CDocumentRef>();
        doc->Reset();
        view = ZuNew<TPageView>(Zuvi_app_zone);
        view->SetBox(ZuRect(0, 0, 319, 239));
        view->SetParent(win);
        view->SetDocument(doc);
        view->Init(CMainWindowRef());
        settings = view->RetView();
    }
    void TearDown() override
    {
        view->Delete();
        view = TPageViewRef();
        tap = TTapContextRef();
        settings = CViewRef();
        doc = CDocumentRef();
        ControlTest::TearDown();
    }
    // The view renders into a context that keeps what it is sent.
    void Tap()
    {
        tap = ZuNew<TTapContext>(Zuvi_app_zone);
        ASSERT_TRUE(tap->CreateContext(320, 240, GS_VIEW_RGB24));
        view->SetContext(tap);
        view->ResetDisplay();
    }
    // A pixel of the rendered image, (x, y) from the top, as 0xRRGGBB.
    unsigned ImagePixel(int x, int y)
    {
        tap->ReadBack();
        const unsigned char* p = tap->RetBuffer() + (size_t(y) * 320 + size_t(x)) * 3;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
    // Screen pixel of the view's window (16-bit screen: compared loosely).
    unsigned Screen(int x, int y)
    {
        app->SyncWindows(true);
        Pump();
        const ZuGrailWindowRef& screen = win->RetScreenWindow();
        uint32_t p = 0xDEADBEEF;
        if (screen.IsValid() && screen->RetPrivateWindowInfo() != nullptr)
            W32_HeadlessWindowPixel(screen->RetPrivateWindowInfo()->hwnd, x, y, p);
        return p & 0xFFFFFF;
    }
    static bool Near(unsigned a, unsigned b) { return ::Near(a, b, 12); }
    CTreeNodeRef Layer(int i)
    {
        CTreeNodeRef n;
        doc->GetTree()->GetNode(n, settings->current_page, i);
        return n;
    }
    // Adds layers until the page holds n.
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
    CGraRectRef Rect(const CTreeNodeRef& layer, double x1, double y1, double x2, double y2,
                     const CColorDefRef& stroke = CColorDefRef())
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{x1, y1}, {x2, y2}};
        r->SetPoints(corners, 2);
        if (stroke.IsValid())
            r->SetDefinition(15, stroke);
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(r);
        n->InsertLastChild(layer);
        CGraPortRef port = view->RetMainPort();
        r->UpdateBoundingBox(port);
        return r;
    }
    static CColorDefRef Colour(double r, double g, double b)
    {
        CColorDefRef c = Make<CColorDefRef>();
        c->SetRGB(r, g, b);
        return c;
    }
    // A line from a to b drawn with a brush pen ("Pinceau"): the
    // prefabricated brush, a copy every `spacing` mm, each `across` times
    // that across the line; its box measured.
    CGraLineRef BrushLine(const CTreeNodeRef& layer, DPoint a, DPoint b, int prefab, double spacing,
                          double across, const CColorDefRef& stroke)
    {
        CGraLineRef l = Make<CGraLineRef>();
        l->SetHandlePosition(0, a);
        l->SetHandlePosition(1, b);
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(spacing);
        pen->SetMotifPair(1, across);
        CPatternDefRef brush = Make<CPatternDefRef>();
        brush->LoadPrefab(prefab);
        l->SetDefinition(10, pen);
        l->SetDefinition(11, brush);
        l->SetDefinition(12, Make<CPulsarDefRef>());
        l->SetDefinition(15, stroke);
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(l);
        n->InsertLastChild(layer);
        CGraPortRef port = view->RetMainPort();
        l->UpdateBoundingBox(port);
        return l;
    }

    ZuWindowRef win;
    CDocumentRef doc;
    TPageViewRef view;
    CViewRef settings;
    TTapContextRef tap;
};

// The page point under the middle of the image.
DPoint Middle(CPageView* v)
{
    DPoint p{160, 120};
    v->ViewToPage(p);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up, modes, auto scroll
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, InitPublishesOneDocumentFieldAndGivesANewTree)
{
    view->Init(CMainWindowRef());
    ZuObjectRef field;
    ASSERT_TRUE(app->GetField(ZuAtomRef("Document"), field));
    EXPECT_TRUE(field == ZuObjectRef(view));
    EXPECT_TRUE(app->RemoveField(ZuAtomRef("Document")));
    EXPECT_FALSE(app->GetField(ZuAtomRef("Document"), field));
    // One page holding one layer, both current.
    CTreeNodeRef root;
    doc->GetTree()->GetNode(root, -1, -1);
    ASSERT_EQ(root->CountChildren(), 1);
    EXPECT_EQ(root->RetFirstChild()->CountChildren(), 1);
    EXPECT_EQ(settings->current_page, 0);
    EXPECT_EQ(settings->current_layer, 0);
    // The fourteen paths are bound, each once, after two Init.
    unsigned draw = 0;
    for (unsigned i = 0; i < app->CountAsyncObservers(); i++) {
        ZuAtomPathRef path;
        ZuObjectRef actor, observer;
        unsigned id;
        ASSERT_TRUE(app->GetAttachedAsync(i, path, actor, observer, id));
        if (path->RetString()->AccessLatin() == std::string("DrawEvent"))
            ++draw;
    }
    EXPECT_GE(draw, 1u);
    // The document reaches the view when its unit changes.
    EXPECT_TRUE(view->SupportsInterface(&IChangeUnit::interface));
}

TEST_F(PageViewTest, MagnifierAndHandModesExcludeEachOther)
{
    struct {
        bool glass, hand; // before
        int which;        // 0 glass, 1 hand
        bool on;          // switched to
        bool wantGlass, wantHand;
    } const cases[] = {
        {false, true, 0, true, true, false},    {true, false, 1, true, false, true},
        {true, false, 0, false, false, false},  {false, true, 1, false, false, false},
        {false, false, 0, false, false, false},
    };
    for (const auto& k : cases) {
        view->SetGlassMode(false);
        view->SetHandMode(false);
        if (k.glass)
            view->SetGlassMode(true);
        if (k.hand)
            view->SetHandMode(true);
        if (k.which == 0)
            view->SetGlassMode(k.on);
        else
            view->SetHandMode(k.on);
        EXPECT_EQ(view->IsGlassMode(), k.wantGlass);
        EXPECT_EQ(view->IsHandMode(), k.wantHand);
    }
    // The pointer: nothing for the shape already set; tool sprites by name.
    EXPECT_EQ(view->RetPointerShape(), -1);
    const ZuAtomRef before = view->RetCursor();
    view->SetPointerShape(-1);
    EXPECT_TRUE(view->RetCursor() == before);
    view->SetPointerShape(-2);
    EXPECT_EQ(std::string(view->RetCursor()->RetString()->AccessLatin()), "Zuvi_CursorBusy");
    view->SetPointerShape(7);
    EXPECT_EQ(std::string(view->RetCursor()->RetString()->AccessLatin()), "lumbra_Sprite07");
    EXPECT_EQ(view->RetPaletteTool(2), -1);
}

// A hover step kept as the tiles where it differs from the first comes
// back whole as it was given, for areas of every size (tiles cut at the
// right and bottom edges) and steps that differ in a few scattered pixels,
// in boxes, everywhere or nowhere; the tiles kept are those that differ.
TEST(KeptHoverStepTest, AStepKeptAsItsDifferingTilesComesBackWhole)
{
    std::mt19937 random(174);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 40);
        SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(w) + " x " + std::to_string(h));
        std::vector<unsigned char> first(size_t(w) * size_t(h) * 3);
        for (unsigned char& b : first)
            b = (unsigned char)(random() % 3);
        std::vector<unsigned char> step = first;
        const int kind = round % 4;
        if (kind == 1) {
            for (int k = 0; k < 5; ++k)
                step[random() % step.size()] ^= 0x80;
        } else if (kind == 2) {
            const int x1 = int(random() % unsigned(w)), y1 = int(random() % unsigned(h));
            const int x2 = x1 + int(random() % unsigned(w - x1));
            const int y2 = y1 + int(random() % unsigned(h - y1));
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    step[(size_t(y) * size_t(w) + size_t(x)) * 3 + random() % 3] ^= 0x40;
        } else if (kind == 3) {
            for (unsigned char& b : step)
                b = (unsigned char)(b + 1);
        }
        KeptHoverStep kept, whole;
        whole.bytes = first;
        CPageView::DiffHoverStep(w, h, first, step, kept);
        std::vector<unsigned char> back;
        CPageView::WholeHoverStep(w, h, whole, kept, back);
        EXPECT_TRUE(back == step);
        CPageView::WholeHoverStep(w, h, whole, whole, back);
        EXPECT_TRUE(back == first);
        // The tiles that differ, counted the plain way.
        const int across = (w + 7) / 8, down = (h + 7) / 8;
        std::vector<uint32_t> differing;
        for (int ty = 0; ty < down; ++ty)
            for (int tx = 0; tx < across; ++tx) {
                bool differs = false;
                for (int y = ty * 8; y < std::min(h, ty * 8 + 8); ++y)
                    for (int x = tx * 8; x < std::min(w, tx * 8 + 8); ++x)
                        for (int c = 0; c < 3; ++c) {
                            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c);
                            differs = differs || step[at] != first[at];
                        }
                if (differs)
                    differing.push_back(uint32_t(ty * across + tx));
            }
        EXPECT_EQ(kept.tiles, differing);
        if (kind == 0) {
            EXPECT_TRUE(kept.bytes.empty());
        }
    }
}

TEST_F(PageViewTest, AutoScrollRegistersOnceAndNestedTicksReArmOnce)
{
    view->StopAutoScroll(); // without a start: nothing
    EXPECT_FALSE(view->IsAutoScrolling());
    // A button held: the tick has its work each time.
    view->SetPointer(DPoint{10, 10}, true);
    view->StartAutoScroll();
    view->StartAutoScroll();
    EXPECT_TRUE(view->IsAutoScrolling());
    const int repeat = int(ZuLookMan::Current()->RetAutoRepeatTime());
    Advance(repeat);
    EXPECT_EQ(view->ticks, 1); // one responder, re-armed by its tick
    Advance(repeat);
    EXPECT_EQ(view->ticks, 2);
    // A tick inside a tick does not re-arm a second time.
    view->SetRightButtonHeld(true);
    view->nestOnce = true;
    Advance(repeat);
    EXPECT_EQ(view->ticks, 4);
    view->SetRightButtonHeld(false);
    Advance(repeat);
    EXPECT_EQ(view->ticks, 5);
    view->StopAutoScroll();
    Advance(repeat);
    Advance(repeat);
    EXPECT_EQ(view->ticks, 5);
}

// A tick that finds nothing to move (no button held past the view's edges,
// no hover, no caret) is the last one; a repeat that throws leaves the tick
// going at its pace.
TEST_F(PageViewTest, TheTickEndsWithNothingToMoveAndOutlivesARepeatThatThrows)
{
    const int repeat = int(ZuLookMan::Current()->RetAutoRepeatTime());
    view->StartAutoScroll();
    Advance(repeat);
    EXPECT_EQ(view->ticks, 1);
    EXPECT_FALSE(view->IsAutoScrolling());
    Advance(repeat);
    EXPECT_EQ(view->ticks, 1);

    // The right button held beyond the view's right edge.
    view->SetRightButtonHeld(true);
    view->SetPointer(DPoint{400, 100}, true);
    view->StartAutoScroll();
    view->throwOnce = true;
    EXPECT_ANY_THROW(Advance(repeat));
    EXPECT_EQ(view->ticks, 2);
    for (int k = 3; k <= 5; ++k) {
        Advance(repeat);
        EXPECT_EQ(view->ticks, k);
    }
    EXPECT_TRUE(view->IsAutoScrolling());
    view->SetRightButtonHeld(false);
    view->SetPointer(DPoint{400, 100}, false);
    Advance(repeat);
    Advance(repeat);
    EXPECT_EQ(view->ticks, 6);
    EXPECT_FALSE(view->IsAutoScrolling());
}

TEST_F(PageViewTest, AutoScrollWithAButtonHeldMovesThePositionEachTick)
{
    Tap();
    const double z = view->RetZoom();
    settings->x = 0.5;
    // The pointer beyond the right edge, the button held.
    view->SetPointer(DPoint{400, 100}, true);
    view->StartAutoScroll();
    Advance(int(ZuLookMan::Current()->RetAutoRepeatTime()));
    EXPECT_NEAR(settings->x, 0.5 + 0.01 / z, 1e-12);
    view->StopAutoScroll();
    // Inside the image nothing scrolls; left of it, back by the same step.
    EXPECT_FALSE(view->AutoScroll(DPoint{10, 10}, 0.0));
    EXPECT_TRUE(view->AutoScroll(DPoint{-5, 10}, 0.0));
    EXPECT_NEAR(settings->x, 0.5, 1e-12);
}

// ---------------------------------------------------------------------------
// Names and script exports
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, HandlersAnswerByName)
{
    const ZuRuntimeRef& rt = CPageViewRef::RetRuntime();
    for (int i = 0; i < CPageView::handlerCount; i++)
        EXPECT_TRUE(rt->FindActor(ZuAtomRef(CPageView::handlerNames[i])) != nullptr ||
                    rt->FindObserver(ZuAtomRef(CPageView::handlerNames[i])) != nullptr)
            << CPageView::handlerNames[i];
    EXPECT_EQ(rt->FindActor(ZuAtomRef("GlassNowhere")), nullptr);
    // A command sent by name runs the method.
    settings->zoom = 1.0;
    EXPECT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("GlassMax"), ZuObjectRef(), 0));
    EXPECT_DOUBLE_EQ(settings->zoom, 100.0);
}

TEST_F(PageViewTest, ScriptCallsPassTheMethodsAnswerOn)
{
    const ZuRuntimeRef& rt = CPageViewRef::RetRuntime();
    const Zuvi_Target* open = rt->FindMethod(ZuAtomRef("OpenDocument"), 0);
    const Zuvi_Target* exp = rt->FindMethod(ZuAtomRef("ExportDocument"), 0);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(open->num_param, 1u);
    ASSERT_EQ(exp->num_param, 6u);
    const char* const names[6] = {"name", "dpi", "bpp", "device", "aa", "zoom"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(std::string(exp->param[i].name_text), names[i]);

    TScriptMessageRef msg = ZuNew<TScriptMessage>(Zuvi_app_zone);
    for (bool answer : {true, false}) {
        view->openAnswer = answer;
        msg->Restart();
        msg << ZuObjectRef(ZuStringRef("missing.lumbra"));
        EXPECT_EQ(open->message_fn(msg, view.RetRawObject(), nullptr), answer);
        EXPECT_EQ(view->opened, "missing.lumbra");
    }
    // Without a target nothing is called.
    msg->Restart();
    msg << ZuObjectRef(ZuStringRef("x"));
    EXPECT_FALSE(open->message_fn(msg, nullptr, nullptr));
    // The plain view opens nothing (the file commands are not there yet).
    CPageViewRef plain = ZuNew<CPageView>(Zuvi_app_zone);
    msg->Restart();
    msg << ZuObjectRef(ZuStringRef("missing.lumbra"));
    EXPECT_FALSE(open->message_fn(msg, plain.RetRawObject(), nullptr));
    plain->Delete();
}

// ---------------------------------------------------------------------------
// Zoom and scrolling
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, ZoomKeepsTheMiddleAndClampsTheFactor)
{
    Tap();
    struct {
        double scaled, factor;
    } const cases[] = {
        {0.0, 1.0},          {0.5, 0.01},  {20000.0, 100.0},
        {-50.0, 0.01},       {150.0, 1.5}, {std::numeric_limits<double>::infinity(), 100.0},
        {std::nan(""), 1.0},
    };
    for (const auto& k : cases) {
        view->SetZoom(k.scaled, true);
        EXPECT_DOUBLE_EQ(settings->zoom, k.factor) << k.scaled;
    }
    // The point under the middle stays there.
    settings->zoom = CPageView::ZOOM_100;
    view->CentreOn(DPoint{30.0, -20.0});
    const DPoint before = Middle(view.RetRawObject());
    view->SetZoom(300.0, true);
    const DPoint after = Middle(view.RetRawObject());
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    // ...unless the positions have to be clamped.
    settings->x = 0.0;
    settings->zoom = 1.0;
    const DPoint edge = Middle(view.RetRawObject());
    view->SetZoom(100.0 * 0.2, true);
    EXPECT_DOUBLE_EQ(settings->x, 0.0);
    EXPECT_GT(std::fabs(Middle(view.RetRawObject()).x - edge.x), 1.0);
    // A zoom that changes nothing asks for nothing.
    view->SetRenderNeeded(false);
    view->SetZoom(settings->zoom * 100.0, true);
    EXPECT_FALSE(view->IsRenderNeeded());
    view->SetZoom(settings->zoom * 200.0, true);
    EXPECT_TRUE(view->IsRenderNeeded());
}

TEST_F(PageViewTest, GlassPrevWalksBackAHundredViews)
{
    Tap();
    settings->zoom = 1.0;
    for (int i = 0; i < 101; i++)
        view->SetZoomFactor(1.0 + 0.01 * (i + 1), true);
    int back = 0;
    while (view->GlassPrev())
        ++back;
    EXPECT_EQ(back, 100);
    EXPECT_FALSE(view->GlassPrev());
    EXPECT_NEAR(settings->zoom, 1.01, 1e-12); // the oldest kept is after the first change
    // The commands by factor; GlassPage fits the page and its margins.
    view->GlassMin();
    EXPECT_DOUBLE_EQ(settings->zoom, 0.01);
    view->Glass100();
    EXPECT_DOUBLE_EQ(settings->zoom, CPageView::ZOOM_100);
    view->ZoomOut();
    EXPECT_DOUBLE_EQ(settings->zoom, CPageView::ZOOM_100 / 2);
    view->ZoomIn();
    EXPECT_DOUBLE_EQ(settings->zoom, CPageView::ZOOM_100);
    EXPECT_TRUE(view->GlassPage());
    EXPECT_DOUBLE_EQ(settings->zoom, 240.0 / (297.0 + 10.0));
    const DPoint m = Middle(view.RetRawObject());
    EXPECT_NEAR(m.x, 0.0, 1e-6);
    EXPECT_NEAR(m.y, 0.0, 1e-6);
    // Nothing selected and no group entered: nothing to fit.
    EXPECT_FALSE(view->GlassSel());
}

TEST_F(PageViewTest, ZoomEntryReadsItsDigitsAndShowsWholePercents)
{
    Tap();
    ZuTextLineRef entry = ZuNew<ZuTextLine>(Zuvi_app_zone);
    view->SetControls(ZuScrollerRef(), ZuScrollerRef(), entry);
    struct {
        const char* text;
        double factor;
    } const cases[] = {
        {"150 %", 1.5 * CPageView::ZOOM_100},
        {"1x5", 0.15 * CPageView::ZOOM_100},
        {"", 1.0},
        {"99999999999999999999999999999999", 100.0},
    };
    for (const auto& k : cases) {
        entry->SetText(ZuTextRef(k.text));
        EXPECT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("OnEditZoom"), ZuObjectRef(), 0));
        EXPECT_NEAR(settings->zoom, k.factor, 1e-9) << k.text;
    }
    EXPECT_EQ(settings->RetHistoryCount(), 0); // the entry pushes no history
    settings->zoom = CPageView::ZOOM_100;
    view->UpdateZoomText();
    EXPECT_EQ(std::string(entry->RetText()->AccessLatin()), "100");
    settings->zoom = 1.0;
    view->UpdateZoomText();
    EXPECT_EQ(std::string(entry->RetText()->AccessLatin()), "35");
}

TEST_F(PageViewTest, ConversionsAndScrollersFollowTheSettings)
{
    Tap();
    settings->zoom = 2.0;
    // Page point to window pixel and back.
    for (DPoint q : {DPoint{0, 0}, DPoint{12.5, -7.25}, DPoint{-100, 80}}) {
        DPoint p = q;
        view->PageToView(p);
        view->ViewToPage(p);
        EXPECT_NEAR(p.x, q.x, 1e-9);
        EXPECT_NEAR(p.y, q.y, 1e-9);
    }
    DPoint centre{0, 0};
    view->PageToView(centre);
    EXPECT_DOUBLE_EQ(centre.x, 160.0);
    EXPECT_DOUBLE_EQ(centre.y, 120.0);
    EXPECT_TRUE(view->IsNear(DPoint{0, 0}, DPoint{1.9, -1.9}));
    EXPECT_FALSE(view->IsNear(DPoint{0, 0}, DPoint{2.0, 0}));
    EXPECT_DOUBLE_EQ(view->RetVisibleRatioX(), 320.0 / (2000.0 * 2.0));
    ZuScrollerRef h = ZuNew<ZuScroller>(Zuvi_app_zone), v = ZuNew<ZuScroller>(Zuvi_app_zone);
    view->SetControls(h, v, ZuTextLineRef());
    view->UpdateScrollers();
    EXPECT_DOUBLE_EQ(h->RetVisibleValue(), 0.5);
    h->SetVisibleValue(0.25);
    EXPECT_TRUE(ZuObjectRef(view)->Action(ZuAtomRef("OnScrollH"), ZuObjectRef(), 0));
    EXPECT_DOUBLE_EQ(settings->x, 0.25);
    // Positions and zooms from a file are clamped where they are read.
    settings->x = std::nan("");
    settings->y = -4.0;
    settings->zoom = -1.0;
    EXPECT_DOUBLE_EQ(view->RetScrollX(), 0.5);
    EXPECT_DOUBLE_EQ(view->RetScrollY(), 0.0);
    EXPECT_DOUBLE_EQ(view->RetZoom(), 0.01);
    settings->zoom = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(view->RetZoom(), 100.0);
    view->SetScrollX(7.0);
    EXPECT_DOUBLE_EQ(settings->x, 1.0);
}

// ---------------------------------------------------------------------------
// Magnetism
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, GuidesBeatTheGridAndTheFirstGuideInReachWins)
{
    settings->zoom = 1.0;
    settings->switches[CView::GRID_MAGNETISM] = true;
    settings->switches[CView::GUIDE_MAGNETISM] = true;
    settings->values[4] = settings->values[5] = 10.0;
    // Horizontal guides at 150 + 148.5 - 148.5: page y = g - 148.5.
    doc->AddGuide(true, 148.5 + 6.0); // y 6, 5 px from the point
    doc->AddGuide(true, 148.5 + 2.0); // y 2, 1 px: closer but later in the list... sorted?
    const DPoint snapped = view->MagnetizePoint(DPoint{13.0, 1.0}, DPoint{0, 0});
    EXPECT_DOUBLE_EQ(snapped.x, 10.0); // no vertical guide: the grid
    // The list is kept sorted: the first within 8 px is the one at 2.
    EXPECT_DOUBLE_EQ(snapped.y, doc->GetGuide(true, 0) - 148.5);
    // The first guide in list order wins even when a later one is closer.
    const DPoint far = view->MagnetizePoint(DPoint{0.0, 5.5}, DPoint{0, 0});
    EXPECT_DOUBLE_EQ(far.y, 2.0);
    // Out of reach of every guide: the grid.
    EXPECT_DOUBLE_EQ(view->MagnetizePoint(DPoint{0.0, 24.0}, DPoint{0, 0}).y, 20.0);
    EXPECT_DOUBLE_EQ(view->MagnetizePoint(DPoint{-14.0, 24.0}, DPoint{0, 0}).x, -10.0);
    EXPECT_DOUBLE_EQ(view->MagnetizePoint(DPoint{-16.0, 24.0}, DPoint{0, 0}).x, -20.0);
    // From a reference point.
    EXPECT_DOUBLE_EQ(view->MagnetizePoint(DPoint{14.0, 40.0}, DPoint{3, 0}).x, 13.0);
    // A step of 0, negative or not finite on either axis: no grid at all.
    settings->switches[CView::GUIDE_MAGNETISM] = false;
    for (double bad : {0.0, -10.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        settings->values[4] = 10.0;
        settings->values[5] = bad;
        const DPoint p = view->MagnetizePoint(DPoint{13.0, 14.0}, DPoint{0, 0});
        EXPECT_DOUBLE_EQ(p.x, 13.0) << bad;
        EXPECT_DOUBLE_EQ(p.y, 14.0) << bad;
    }
}

// ---------------------------------------------------------------------------
// The render run
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, RenderDrawsOtherLayersInTheirColourAndSkipsHiddenOnes)
{
    Tap();
    settings->zoom = 0.5;
    settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
    Layers(3);
    settings->current_layer = 1;
    doc->GetColor(18)->SetRGB(0.0, 1.0, 0.0); // "Autres calques"
    Rect(Layer(0), -60, 10, -40, 30, Colour(1, 0, 0));
    Rect(Layer(1), -10, 10, 10, 30, Colour(0, 0, 1));
    CGraRectRef above = Rect(Layer(2), 40, 10, 60, 30, Colour(1, 0, 0));
    tap->sent.clear();
    ASSERT_TRUE(view->RenderPage());
    // The screen's text: each rectangle's path from its two corners.
    const std::string ps = tap->sent;
    const size_t below = ps.find("-60.000000 10.000000 -40.000000 30.000000 .zR");
    const size_t current = ps.find("-10.000000 10.000000 10.000000 30.000000 .zR");
    const size_t over = ps.find("40.000000 10.000000 60.000000 30.000000 .zR");
    ASSERT_NE(below, std::string::npos);
    ASSERT_NE(current, std::string::npos);
    ASSERT_NE(over, std::string::npos);
    EXPECT_LT(below, current);
    EXPECT_LT(current, over);
    const std::string green = "0.000000 1.000000 0.000000 set";
    EXPECT_NE(ps.find(green, below), std::string::npos);
    EXPECT_LT(ps.find(green, below), current);
    // Set a second time, the colour is a procedure of its text.
    EXPECT_NE(ps.find("[ 0.000000 1.000000 0.000000 /setcolor load ] cvx put .zs", over),
              std::string::npos);
    EXPECT_EQ(ps.find("1.000000 0.000000 0.000000 set"), std::string::npos);
    EXPECT_NE(ps.find("0.000000 0.000000 1.000000 set", current), std::string::npos);
    // The pixels: 0.5 pixel per mm, the page's middle at (160, 120).
    EXPECT_EQ(ImagePixel(135, 110), 0x00FF00u);
    EXPECT_EQ(ImagePixel(185, 110), 0x00FF00u);
    EXPECT_EQ(ImagePixel(160, 110), 0x000000u); // its own (default) fill
    EXPECT_EQ(ImagePixel(160, 130), 0xFFFFFFu);

    // A hidden layer is left out.
    CGraObjectRef(Layer(2)->RetObject())->SetFlag(false);
    tap->sent.clear();
    ASSERT_TRUE(view->RenderPage());
    EXPECT_EQ(tap->sent.find("40.000000 10.000000 60.000000 30.000000 .zR"), std::string::npos);
    EXPECT_EQ(ImagePixel(185, 110), 0xFFFFFFu);
    (void)above;
}

TEST_F(PageViewTest, RenderDraftEditOutlineAndCulling)
{
    Tap();
    settings->zoom = 0.5;
    settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
    CGraRectRef r = Rect(Layer(0), -10, 10, 10, 30, Colour(0.5, 0.5, 0.5));
    // Far outside the view.
    CGraRectRef far = Rect(Layer(0), -900, -900, -880, -880, Colour(0, 0, 1));
    EXPECT_NEAR(far->GetBoundingBox().x1, -900.0, 1.0 / CGraPort::kMeasureScale);
    // Luminance exactly 0.5: the edit outline is grey 0.75, dashed 6 pixels.
    r->SetEditMode(1);
    view->RetSelectObject()->RebuildSelection();
    tap->sent.clear();
    ASSERT_TRUE(view->RenderPage());
    std::string ps = tap->sent;
    EXPECT_EQ(ps.find("-900.000000"), std::string::npos);
    const size_t dash = ps.find("[12.000000 12.000000 ] 0.000000 setdash");
    ASSERT_NE(dash, std::string::npos) << ps;
    EXPECT_GT(dash, ps.find("-10.000000 10.000000 10.000000 30.000000 .zR"));
    const size_t grey = ps.find("0.750000 0.750000 0.750000 set", dash);
    EXPECT_NE(grey, std::string::npos);
    EXPECT_LT(grey, ps.find("stroke", dash));
    EXPECT_NE(ps.find("0.500000 0.500000 0.500000 set"), std::string::npos);

    // Draft: the object's own colours are not sent, the run's default pen is.
    r->SetEditMode(0);
    view->RetSelectObject()->RebuildSelection();
    settings->switches[CView::OUTLINE] = true;
    tap->sent.clear();
    ASSERT_TRUE(view->RenderPage());
    ps = tap->sent;
    EXPECT_NE(ps.find("-10.000000 10.000000 10.000000 30.000000 .zR"), std::string::npos);
    EXPECT_EQ(ps.find("0.500000 0.500000 0.500000 set"), std::string::npos);
    const size_t path = ps.find("-10.000000 10.000000 10.000000 30.000000 .zR");
    EXPECT_EQ(ps.find("eofill", path), std::string::npos);
    EXPECT_EQ(ps.find(".zF", path), std::string::npos);
    EXPECT_EQ(ps.find(".zG", path), std::string::npos);

    // A group whose members' strokes differ has no stroke colour: its
    // outline is black's contrast (grey 0.75), whatever the outline before
    // it was (black, of a white stroke).
    settings->switches[CView::OUTLINE] = false;
    r->SetDefinition(15, Colour(1, 1, 1));
    r->SetEditMode(1);
    CGraGroupRef g = Make<CGraGroupRef>();
    CTreeNodeRef groupNode = Make<CTreeNodeRef>();
    groupNode->SetObject(g);
    groupNode->InsertLastChild(Layer(0));
    Rect(groupNode, 20, 10, 30, 20, Colour(0.2, 0.9, 0.2));
    Rect(groupNode, 32, 10, 40, 20, Colour(0.9, 0.2, 0.9));
    CGraPortRef port = view->RetMainPort();
    g->UpdateBoundingBox(port);
    g->SetEditMode(1);
    view->RetSelectObject()->RebuildSelection();
    tap->sent.clear();
    ASSERT_TRUE(view->RenderPage());
    ps = tap->sent;
    const size_t member = ps.rfind("20.000000 10.000000 30.000000 20.000000 .zR");
    ASSERT_NE(member, std::string::npos) << ps;
    const size_t black = ps.rfind("0.000000 0.000000 0.000000 set", member);
    ASSERT_NE(black, std::string::npos) << ps;
    const size_t contrast = ps.rfind("0.750000 0.750000 0.750000 set", member);
    ASSERT_NE(contrast, std::string::npos) << ps;
    EXPECT_GT(contrast, black);
}

// A text has a colour of its own, not a stroke: selected, its base line is
// outlined in black, light or dark, alone or after an outline in grey
// (the contrast rule is the strokes'; a group's grey is black's contrast).
// A light text's outline shows on it.
TEST_F(PageViewTest, ASelectedTextIsOutlinedInBlack)
{
    Tap();
    settings->zoom = 3.0;
    settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
    CFontDefRef font = Make<CFontDefRef>();
    font->SetScale(6.0);
    CGraPortRef port = view->RetMainPort();
    struct Case {
        const char* what;
        double r, g, b;
        bool afterGrey;
    } const cases[] = {
        {"light alone", 1.0, 1.0, 0.5, false},
        {"dark alone", 0.1, 0.1, 0.5, false},
        {"light after a grey outline", 1.0, 0.9, 0.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->RetSelectObject()->EndSelection();
        Layer(0)->RemoveAllChildren();
        if (c.afterGrey)
            Rect(Layer(0), -20, -25, -10, -15, Colour(0.2, 0.2, 0.2))->SetEditMode(1);
        CGraLineTextRef t = Make<CGraLineTextRef>();
        t->SetText(ZuStringRef("Texte"));
        t->SetDefinition(120, font);
        t->SetDefinition(125, Colour(c.r, c.g, c.b));
        const DPoint at{-20.0, 0.0};
        t->SetPoints(&at, 1);
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(t);
        n->InsertLastChild(Layer(0));
        t->UpdateBoundingBox(port);
        t->SetEditMode(1);
        view->RetSelectObject()->RebuildSelection();
        ASSERT_TRUE(view->RenderPage());
        // Along the base line: the outline's dashes, black, no grey.
        DPoint from = t->GetHandlePosition(0), to = t->GetHandlePosition(1);
        view->PageToView(from);
        view->PageToView(to);
        ASSERT_GT(to.x - from.x, 20.0);
        int black = 0, grey = 0;
        for (int y = int(from.y) - 1; y <= int(from.y) + 1; ++y)
            for (int x = int(from.x); x < int(to.x); ++x) {
                const unsigned p = ImagePixel(x, y);
                black += p == 0x000000u ? 1 : 0;
                grey += p == 0xBFBFBFu ? 1 : 0;
            }
        EXPECT_GT(black, 10);
        EXPECT_EQ(grey, 0);
    }
}

// A page run in two, three or four strips, each in an interpreter of its
// own at once, comes out with the pixels of one run: drawings overlapping
// each other and the cuts, some selected with their dashed outlines, their
// boxes shown. Written row by row the drawings change strips across the
// vertical cuts more often, column by column across the horizontal ones:
// each order takes its own cuts.
TEST_F(PageViewTest, StripsDrawThePixelsOfOneRun)
{
    Tap();
    settings->zoom = 2.0;
    Layers(2);
    CMotifDefRef solid = Make<CMotifDefRef>();
    solid->SetValue(60);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "row by row" : "column by column");
        // Each order on a layer of its own, the other layer hidden.
        settings->current_layer = order;
        CGraObjectRef(Layer(order)->RetObject())->SetFlag(true);
        CGraObjectRef(Layer(1 - order)->RetObject())->SetFlag(false);
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 7; ++j) {
                const int column = order == 0 ? j : i, row = order == 0 ? i : j;
                const double x = -75.3 + column * 21.7 + (row % 2) * 3.1;
                const double y = -55.9 + row * 16.3 + (column % 3) * 1.7;
                CGraRectRef r = Rect(Layer(order), x, y, x + 25.1 + (i + j) % 4,
                                     y + 19.3 + (i * j) % 5, Colour(0.1 * i, 0.1 * j, 0.3));
                r->SetDefinition(20, solid);
                r->SetDefinition(25, Colour(0.9 - 0.1 * j, 0.2 + 0.1 * i, 0.5));
                if ((i + 2 * j) % 3 == 0)
                    r->SetEditMode(1);
            }
        }
        // Small drawings whose boxes end a fraction of a pixel before either
        // cut (through the image's middle), on either side.
        const DPoint middle = Middle(view.operator->());
        for (int k = 0; k < 6; ++k) {
            const double near = 0.02 + 0.09 * k, side = k % 2 ? 1.0 : -1.0;
            const double along = -40.0 + 13.0 * k;
            Rect(Layer(order), middle.x + side * near, middle.y + along,
                 middle.x + side * (near + 3.0), middle.y + along + 2.0, Colour(0, 0, 0));
            Rect(Layer(order), middle.x + along, middle.y + side * near, middle.x + along + 2.0,
                 middle.y + side * (near + 3.0), Colour(0, 0, 0));
        }
        // Brush lines along either cut, their outlines a fraction of a
        // pixel before it, their marks reaching across.
        for (int k = 0; k < 3; ++k) {
            const double near = 0.1 + 0.15 * k, along = -30.0 + 20.0 * k;
            BrushLine(Layer(order), {middle.x - near, middle.y + along},
                      {middle.x - near, middle.y + along + 6.0}, 3 * k, 3.0, 1.5,
                      Colour(0.8, 0.1, 0.1));
            BrushLine(Layer(order), {middle.x + along, middle.y + near},
                      {middle.x + along + 6.0, middle.y + near}, 1 + 3 * k, 3.0, 1.5,
                      Colour(0.1, 0.1, 0.8));
        }
        view->RetSelectObject()->RebuildSelection();
        view->SetBandThreshold(0);
        ASSERT_TRUE(view->RenderPage());
        tap->ReadBack();
        const std::vector<unsigned char> one(tap->RetBuffer(),
                                             tap->RetBuffer() + tap->RetBufferSize());
        for (const int strips : {2, 3, 4}) {
            SCOPED_TRACE(std::to_string(strips) + " strips");
            const unsigned bands = view->RetBandRenderCount();
            view->SetBandCount(strips);
            view->SetBandThreshold(1);
            ASSERT_TRUE(view->RenderPage());
            EXPECT_EQ(view->RetBandRenderCount(), bands + 1);
            tap->ReadBack();
            ASSERT_EQ(tap->RetBufferSize(), one.size());
            size_t differ = 0, first = 0, drawn = 0;
            for (size_t k = 0; k < one.size(); ++k) {
                drawn += one[k] != 0xFF ? 1 : 0;
                if (tap->RetBuffer()[k] != one[k] && differ++ == 0)
                    first = k;
            }
            EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 % 320 << ", "
                                  << first / 3 / 320;
            EXPECT_GT(drawn, one.size() / 2);
            view->SetBandThreshold(0);
        }
    }
}

// The strips of a page run in bands are cut where the drawings lie, not
// across the whole view: a page seen small in the middle of the view, or
// off to a side, shares its drawings among all the strips, each about a
// quarter of them; drawings that all fall within a few pixels, where
// strips would each draw nearly all of them, run in two parts of their
// order, each about half of them, or in one piece when told to. Each way
// comes out with the pixels of one run.
TEST_F(PageViewTest, StripsFollowWhereTheDrawingsLie)
{
    Tap();
    Layers(1);
    settings->current_layer = 0;
    CMotifDefRef solid = Make<CMotifDefRef>();
    solid->SetValue(60);
    const int side = 20, drawings = side * side;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const double x = -50.0 + 5.0 * i + (j % 3) * 0.4, y = -50.0 + 5.0 * j;
            CGraRectRef r = Rect(Layer(0), x, y, x + 4.1 + (i + j) % 3, y + 3.7 + (i * j) % 2,
                                 Colour(0.05 * i, 0.05 * j, 0.3));
            r->SetDefinition(20, solid);
            r->SetDefinition(25, Colour(0.9 - 0.04 * j, 0.2 + 0.03 * i, 0.5));
            if ((i + 2 * j) % 3 == 0)
                r->SetEditMode(1);
        }
    view->RetSelectObject()->RebuildSelection();
    settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
    enum Pieces { STRIPS, ORDER, ONE };
    struct {
        double zoom;
        DPoint centre;
        int orderParts;
        Pieces pieces;
    } const cases[] = {
        {1.2, {0.0, 0.0}, 0, STRIPS},   // 120 pixels across in the middle of 320
        {1.2, {60.0, 30.0}, 0, STRIPS}, // the same, off to the left and low
        {2.0, {0.0, 0.0}, 0, STRIPS},   // 200 pixels across
        {0.08, {0.0, 0.0}, 0, ORDER},   // 8 pixels across: two parts of the order
        {0.08, {0.0, 0.0}, -1, ONE},    // the same, told never to part them so
        {1.2, {0.0, 0.0}, 1, ORDER},    // strips possible, told to part the order
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("zoom " + std::to_string(k.zoom) + " centred on " +
                     std::to_string(k.centre.x) + ", " + std::to_string(k.centre.y) +
                     ", order parts " + std::to_string(k.orderParts));
        settings->zoom = k.zoom;
        view->ResetDisplay();
        view->CentreOn(k.centre);
        view->SetBandThreshold(0);
        ASSERT_TRUE(view->RenderPage());
        tap->ReadBack();
        const std::vector<unsigned char> one(tap->RetBuffer(),
                                             tap->RetBuffer() + tap->RetBufferSize());
        const unsigned bands = view->RetBandRenderCount();
        const unsigned orders = view->RetOrderRenderCount();
        view->SetBandCount(4);
        view->SetBandThreshold(1);
        view->SetOrderParts(k.orderParts);
        ASSERT_TRUE(view->RenderPage());
        view->SetOrderParts(0);
        EXPECT_EQ(view->RetBandRenderCount(), bands + (k.pieces == STRIPS ? 1u : 0u));
        EXPECT_EQ(view->RetOrderRenderCount(), orders + (k.pieces == ORDER ? 1u : 0u));
        if (k.pieces == STRIPS) {
            for (int b = 0; b < 4; ++b) {
                EXPECT_GT(view->RetBandDrawings(b), unsigned(drawings) / 6) << "strip " << b;
                EXPECT_LT(view->RetBandDrawings(b), unsigned(drawings) * 2 / 5) << "strip " << b;
            }
        } else if (k.pieces == ORDER) {
            // Of the drawings the run draws: those under a later frame in
            // their one pixel it leaves out.
            const unsigned drawn = unsigned(drawings) - view->RetHiddenDrawings();
            for (int b = 0; b < 2; ++b) {
                EXPECT_GT(view->RetBandDrawings(b), drawn * 2 / 5) << "part " << b;
                EXPECT_LT(view->RetBandDrawings(b), drawn * 3 / 5) << "part " << b;
            }
            EXPECT_EQ(view->RetBandDrawings(0) + view->RetBandDrawings(1), drawn);
        } else {
            EXPECT_EQ(view->RetBandDrawings(0) + view->RetHiddenDrawings(), unsigned(drawings));
        }
        tap->ReadBack();
        ASSERT_EQ(tap->RetBufferSize(), one.size());
        size_t differ = 0, first = 0, drawn = 0;
        for (size_t b = 0; b < one.size(); ++b) {
            drawn += one[b] != 0xFF ? 1 : 0;
            if (tap->RetBuffer()[b] != one[b] && differ++ == 0)
                first = b;
        }
        EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 % 320 << ", " << first / 3 / 320;
        EXPECT_GT(drawn, 0u);
    }
    view->SetBandThreshold(0);
}

// The render run's screen forms (CGraPort::SetScreenForms) paint the pixels
// of the plain text an export writes: a table of pages, each at several
// zooms, then pages of drawings drawn at random, each rendered both ways,
// and once more in two parts of the drawings' order, the second laid over
// the first (CPageView::SetOrderParts). The screen's run, its ports lent
// the drawings' definitions, writes the very text of ports that take a
// handle on each (CPageView::SetPortLending).
TEST_F(PageViewTest, ScreenFormsPaintThePixelsOfThePlainText)
{
    Tap();
    Layers(3);
    CMotifDefRef solid = Make<CMotifDefRef>();
    solid->SetValue(60);
    CPenDefRef dashed = Make<CPenDefRef>();
    dashed->SetWidth(0.7);
    dashed->SetDash(0, 2.0);
    dashed->SetGap(0, 1.5);
    CPenDefRef wide = Make<CPenDefRef>();
    wide->SetWidth(1.5);
    CFontDefRef font = Make<CFontDefRef>();
    font->SetScale(4.0);
    CGraPortRef port = view->RetMainPort();
    const auto add = [&](int layer, const CGraObjectRef& o, const CTreeNodeRef& into) {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(into.IsValid() ? into : Layer(layer));
        return n;
    };
    const auto measure = [&](const CGraObjectRef& o) { o->UpdateBoundingBox(port); };
    const auto rect = [&](int layer, double x, double y, double w, double h, double angle,
                          const CColorDefRef& stroke, const CColorDefRef& fill) {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{x, y}, {x + w, y + h}};
        r->SetPoints(corners, 2);
        r->SetPropertyValue(8, angle);
        r->SetDefinition(15, stroke);
        if (fill.IsValid()) {
            r->SetDefinition(20, solid);
            r->SetDefinition(25, fill);
        }
        add(layer, r, CTreeNodeRef());
        measure(r);
        return CGraObjectRef(r);
    };
    const auto arc = [&](int layer, double x, double y, double s, const CColorDefRef& stroke) {
        CGraArcRef a = Make<CGraArcRef>();
        const DPoint points[2] = {{x, y}, {x + s, y + 0.6 * s}};
        a->SetPoints(points, 2);
        a->SetDefinition(15, stroke);
        add(layer, a, CTreeNodeRef());
        measure(a);
        return CGraObjectRef(a);
    };
    const auto line = [&](int layer, DPoint a, DPoint b, const CColorDefRef& stroke,
                          const CPenDefRef& pen) {
        CGraLineRef l = Make<CGraLineRef>();
        l->SetHandlePosition(0, a);
        l->SetHandlePosition(1, b);
        l->SetDefinition(15, stroke);
        if (pen.IsValid())
            l->SetDefinition(10, pen);
        add(layer, l, CTreeNodeRef());
        measure(l);
        return CGraObjectRef(l);
    };
    const auto text = [&](int layer, double x, double y, const CColorDefRef& colour) {
        CGraLineTextRef t = Make<CGraLineTextRef>();
        t->SetText(ZuStringRef("Texte"));
        t->SetDefinition(120, font);
        t->SetDefinition(15, colour);
        const DPoint at{x, y};
        t->SetPoints(&at, 1);
        add(layer, t, CTreeNodeRef());
        measure(t);
        return CGraObjectRef(t);
    };
    const auto group = [&](int layer, double x, double y) {
        CGraGroupRef g = Make<CGraGroupRef>();
        const CTreeNodeRef node = add(layer, g, CTreeNodeRef());
        for (int k = 0; k < 3; ++k) {
            CGraRectRef r = Make<CGraRectRef>();
            const DPoint corners[2] = {{x + 6.0 * k, y}, {x + 6.0 * k + 4.0, y + 5.0}};
            r->SetPoints(corners, 2);
            r->SetDefinition(15, Colour(0.1 * k, 0.5, 0.2));
            r->SetDefinition(20, solid);
            r->SetDefinition(25, Colour(0.9, 0.3 * k, 0.1));
            add(layer, r, node);
            measure(r);
        }
        measure(g);
        return CGraObjectRef(g);
    };
    // A closed star through its five points in turn, filled: the rules
    // differ on its middle, wound twice (the even-odd rule leaves it).
    const auto star = [&](int layer, double x, double y, const CColorDefRef& fill) {
        CGraPolyLineRef l = Make<CGraPolyLineRef>();
        bool first = true;
        for (int k = 0; k < 5; ++k) {
            const double a = 1.5707963267948966 + k * 2.5132741228718345;
            const DPoint p{x + 12.0 * std::cos(a), y + 12.0 * std::sin(a)};
            l->SetPoints(&p, 1);
            if (first)
                l->DragPoint(p, 0);
            first = false;
        }
        CCloseDefRef close = Make<CCloseDefRef>();
        close->SetClosed(true);
        l->SetDefinition(18, close);
        l->SetDefinition(15, Colour(0.2, 0.2, 0.2));
        l->SetDefinition(20, solid);
        l->SetDefinition(25, fill);
        add(layer, l, CTreeNodeRef());
        measure(l);
        return CGraObjectRef(l);
    };
    // The band threshold a case set, for the renders after the one in
    // parts of the order.
    int threshold = 0;
    const auto clear = [&] {
        view->RetSelectObject()->EndSelection();
        for (int i = 0; i < 3; ++i)
            Layer(i)->RemoveAllChildren();
        settings->switches[CView::OUTLINE] = false;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
        settings->current_layer = 0;
        view->SetBandThreshold(0);
        threshold = 0;
    };
    const auto select = [&](const std::vector<CGraObjectRef>& chosen) {
        for (const CGraObjectRef& o : chosen)
            o->SetEditMode(1);
        view->RetSelectObject()->RebuildSelection();
    };
    // Renders the page at each zoom both ways, and in parts of the order;
    // the pixels must be the same, and the screen's text must be the
    // shorter one somewhere. The plain text's run leaves no drawing out;
    // the screen's may (CPageView::FindHiddenDrawings): how many it did.
    size_t shorter = 0, hidden = 0;
    const auto same = [&](const std::vector<unsigned char>& plain) {
        tap->ReadBack();
        ASSERT_EQ(tap->RetBufferSize(), plain.size());
        size_t differ = 0, first = 0, drawn = 0;
        for (size_t k = 0; k < plain.size(); ++k) {
            drawn += plain[k] != 0xFF ? 1 : 0;
            if (tap->RetBuffer()[k] != plain[k] && differ++ == 0)
                first = k;
        }
        EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 % 320 << ", " << first / 3 / 320;
        EXPECT_GT(drawn, 0u);
    };
    const auto compare = [&](const std::string& what) {
        for (const double zoom : {0.02, 0.35, 1.0, 2.87, 7.5}) {
            SCOPED_TRACE(what + " at " + std::to_string(zoom));
            settings->zoom = zoom;
            view->ResetDisplay();
            view->CentreOn(DPoint{0.0, 0.0});
            view->SetScreenForms(false);
            tap->sent.clear();
            ASSERT_TRUE(view->RenderPage());
            EXPECT_EQ(view->RetHiddenDrawings(), 0u);
            const std::string plainText = tap->sent;
            tap->ReadBack();
            const std::vector<unsigned char> plain(tap->RetBuffer(),
                                                   tap->RetBuffer() + tap->RetBufferSize());
            view->SetScreenForms(true);
            tap->sent.clear();
            unsigned long released = ZuObjectRef::RetReleaseCount();
            ASSERT_TRUE(view->RenderPage());
            released = ZuObjectRef::RetReleaseCount() - released;
            unsigned drawn = 0;
            for (int b = 0; b < 8; ++b)
                drawn += view->RetBandDrawings(b);
            shorter += tap->sent.size() < plainText.size() ? 1 : 0;
            hidden += view->RetHiddenDrawings();
            same(plain);
            // The ports lent the drawings' definitions write the text of
            // ports that take a handle on each, and let go of at least one
            // handle less for each drawing they draw in its own paint.
            const std::string lentText = tap->sent;
            view->SetPortLending(false);
            tap->sent.clear();
            unsigned long taken = ZuObjectRef::RetReleaseCount();
            ASSERT_TRUE(view->RenderPage());
            taken = ZuObjectRef::RetReleaseCount() - taken;
            view->SetPortLending(true);
            EXPECT_TRUE(tap->sent == lentText) << "first difference at byte "
                                               << std::mismatch(lentText.begin(), lentText.end(),
                                                                tap->sent.begin(), tap->sent.end())
                                                          .first -
                                                      lentText.begin();
            // (A draft draws every drawing with the view's own pen.)
            if (!settings->switches[CView::OUTLINE]) {
                EXPECT_GE(taken, released + drawn) << "lent " << released << ", drawn " << drawn;
            }
            // In parts of the order, the later part run in two
            // interpreters beside.
            const std::string keptText = tap->sent;
            const int bandCount = view->RetBandCount();
            const unsigned orders = view->RetOrderRenderCount();
            view->SetBandCount(4);
            view->SetBandThreshold(1);
            view->SetOrderParts(1);
            ASSERT_TRUE(view->RenderPage());
            EXPECT_EQ(view->RetOrderRenderCount(), orders + 1);
            hidden += view->RetHiddenDrawings();
            same(plain);
            view->SetOrderParts(0);
            view->SetBandThreshold(threshold);
            view->SetBandCount(bandCount);
            tap->sent = keptText;
        }
    };

    // A dense grid of filled rectangles, every one selected, their boxes
    // shown, in strips.
    clear();
    {
        std::vector<CGraObjectRef> all;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                all.push_back(rect(0, -60.0 + 6.0 * i, -60.0 + 6.0 * j, 4.2, 4.2, 0.0,
                                   Colour(0, 0, 0), Colour(0.2, 0.4, 0.8)));
        select(all);
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        view->SetBandCount(3);
        view->SetBandThreshold(threshold = 1);
        compare("dense, all selected, boxes, strips");
        // Seen small, most drawings lie under a later one's frame.
        EXPECT_GT(hidden, all.size());
        EXPECT_NE(tap->sent.find(" setcolor "), std::string::npos);
        EXPECT_NE(tap->sent.find(" .zR "), std::string::npos);
        // A rectangle's path fills by the nonzero rule.
        EXPECT_NE(tap->sent.find(" .zG "), std::string::npos);
        EXPECT_EQ(tap->sent.find(" .zF "), std::string::npos);
        EXPECT_NE(tap->sent.find(" /setdash load ] cvx put .zs"), std::string::npos);
        view->SetBandThreshold(threshold = 0);
        settings->switches[CView::OUTLINE] = true;
        compare("dense, all selected, draft");
    }
    // The outlines and frames of a run of drawings come after the
    // drawings: grids whose gaps are a fraction of a pixel at some zooms,
    // rectangles touching, a run broken where one overlaps the one before,
    // some selected.
    const auto count = [](const std::string& text, const char* what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const double share : {0.7, 0.9, 1.0}) {
        clear();
        std::vector<CGraObjectRef> all;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 18; ++j)
                all.push_back(rect(1, -45.0 + 1.9 * i, -35.0 + 1.9 * j, 1.9 * share,
                                   1.9 * share * (0.6 + 0.1 * ((i + j) % 5)), 0.0,
                                   Colour(0.1 * (i % 3), 0, 0), Colour(0.2, 0.1 * (j % 5), 0.8)));
        settings->current_layer = 1;
        select(all);
        compare("grid of " + std::to_string(share) + ", all selected");
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        compare("grid of " + std::to_string(share) + ", all selected, boxes");
        // At the largest zoom the grid's gaps are pixels wide: the runs are
        // long, and the dash is written far less often than a drawing.
        if (share < 1.0) {
            EXPECT_LT(count(tap->sent, " setdash"), all.size() / 4);
        }
        std::vector<CGraObjectRef> some;
        for (size_t k = 0; k < all.size(); k += 3)
            some.push_back(all[k]);
        for (const CGraObjectRef& o : all)
            o->SetEditMode(0);
        select(some);
        compare("grid of " + std::to_string(share) + ", a third selected, boxes");
    }
    clear();
    {
        std::vector<CGraObjectRef> row;
        for (int i = 0; i < 30; ++i) {
            // Every third rectangle lies over half of the one before it.
            const double x = -50.0 + 3.0 * i - (i % 3 == 2 ? 2.0 : 0.0);
            row.push_back(rect(1, x, -10.0 + (i % 4), 2.5, 6.0, i % 5 == 0 ? 0.4 : 0.0,
                               Colour(0.9, 0.1 * (i % 7), 0.1), Colour(0.1, 0.7, 0.1 * (i % 9))));
        }
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        select(row);
        compare("row broken by overlaps, boxes");
        settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
        compare("row broken by overlaps");
    }
    // Drawings over each other, all selected, in more colours than the
    // screen's text keeps procedures of: forty colours each set twice in
    // a row, sixty seen once (they take the places left and then each
    // other's), then the forty again.
    clear();
    {
        std::vector<CGraObjectRef> pile;
        const auto fill = [](int c) { return Colour(0.3, 0.004 * c, 0.9 - 0.004 * c); };
        for (int i = 0; i < 180; ++i) {
            const int c = i < 80 ? i / 2 : i < 140 ? 40 + i : i - 140;
            const double x = -8.0 + (i % 23) * 0.7, y = -6.0 + (i % 17) * 0.6;
            pile.push_back(rect(1, x, y, 2.0, 1.5, 0.0, Colour(0, 0, 0), fill(c)));
        }
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        select(pile);
        compare("a pile in many colours, all selected, boxes");
        // The first colour's procedure is called after the last colour
        // seen once.
        const std::string& ps = tap->sent;
        const size_t defined = ps.find("[ 0.300000 0.000000 0.900000 /set");
        ASSERT_NE(defined, std::string::npos);
        const size_t name = ps.find(".zs", defined);
        const std::string call = " " + ps.substr(name, ps.find(' ', name) - name) + " ";
        const size_t last = ps.find("0.300000 0.716000 0.184000 set");
        ASSERT_NE(last, std::string::npos);
        EXPECT_NE(ps.find(call, last), std::string::npos);
    }
    // Short brush lines, each followed by a tiny filled square on it, their
    // boxes shown: seen small, the square's frame covers the line's own
    // stroke, not the marks its brush paints around it.
    clear();
    {
        for (int i = 0; i < 40; ++i) {
            const double x = -40.0 + 2.3 * i, y = -12.0 + (i % 6) * 4.1;
            BrushLine(Layer(1), {x, y}, {x + 0.3, y + 0.05 * (i % 3)}, i % 17, 6.0,
                      1.0 + (i % 3) * 0.5, Colour(0.1 * (i % 4), 0.2, 0.6));
            rect(1, x + 0.1, y - 0.05, 0.1, 0.1, 0.0, Colour(0, 0, 0), Colour(0.9, 0.8, 0.1));
        }
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        compare("brush lines under tiny squares, boxes");
    }
    // Every kind, colours of every model, on three layers, overlapping.
    const auto mixed = [&](bool draft, bool boxes, int selected) {
        clear();
        std::vector<CGraObjectRef> objects;
        CColorDefRef grey = Make<CColorDefRef>();
        grey->SetGray(0.4);
        CColorDefRef cmyk = Make<CColorDefRef>();
        cmyk->SetCMYK(0.1, 0.7, 0.2, 0.0);
        CColorDefRef hsb = Make<CColorDefRef>();
        hsb->SetHSB(0.3, 0.8, 0.9);
        objects.push_back(rect(1, -40, -30, 30, 20, 0.5, Colour(0.9, 0.1, 0.1), grey));
        objects.push_back(rect(1, -20, -20, 25, 15, -0.3, cmyk, Colour(0.1, 0.9, 0.5)));
        objects.push_back(rect(1, 0, 0, 10, 30, 0.0, hsb, cmyk));
        objects.push_back(arc(1, -30, 10, 25, Colour(0.2, 0.2, 0.9)));
        objects.push_back(arc(1, 5, -35, 18, grey));
        objects.push_back(line(1, {-50, -40}, {40, 35}, Colour(0.5, 0.5, 0.5), dashed));
        objects.push_back(line(1, {-50, 30}, {40, -25}, Colour(0.0, 0.6, 0.0), wide));
        objects.push_back(text(1, -35, 25, Colour(0.6, 0.0, 0.6)));
        objects.push_back(group(1, 10, 15));
        objects.push_back(star(1, -15, -8, Colour(0.8, 0.5, 0.1)));
        rect(0, -45, -45, 90, 80, 0.0, Colour(0.3, 0.3, 0.3), Colour(0.95, 0.9, 0.8));
        rect(2, 20, -10, 20, 20, 0.2, Colour(0, 0, 1), Colour(1, 1, 0));
        settings->current_layer = 1;
        settings->switches[CView::OUTLINE] = draft;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = boxes;
        if (selected == 1)
            select({objects[1]});
        else if (selected > 1)
            select(objects);
        compare(std::string("mixed") + (draft ? ", draft" : "") + (boxes ? ", boxes" : "") + ", " +
                std::to_string(selected) + " selected");
        // The turned rectangles fill by the even-odd rule, as the plain
        // text does: their path is not the procedure's.
        if (!draft) {
            EXPECT_NE(tap->sent.find(" .zF "), std::string::npos);
        }
    };
    for (const bool draft : {false, true})
        for (const bool boxes : {false, true})
            for (const int selected : {0, 1, 9})
                mixed(draft, boxes, selected);

    // Paints of every kind, shadows under some: fills hatched, graded,
    // checked and special (with a brush and a pulsar), brush pens, arrows
    // (their heads filled in the stroke's colour) and texts.
    clear();
    {
        const auto shadow = [&](const CGraObjectRef& o, int i) {
            CPositionDefRef where = Make<CPositionDefRef>();
            where->SetValue(i % 2 ? CPositionDef::BOTTOM_RIGHT : CPositionDef::TOP_RIGHT);
            where->SetOffsetX(0.8);
            where->SetOffsetY(0.6);
            CMotifDefRef plain = Make<CMotifDefRef>();
            plain->SetValue(60);
            o->SetDefinition(100, where);
            o->SetDefinition(101, plain);
            o->SetDefinition(102, Make<CPatternDefRef>());
            o->SetDefinition(105, Colour(0.5, 0.5, 0.5));
        };
        std::vector<CGraObjectRef> some;
        for (int i = 0; i < 24; ++i) {
            const double x = -50.0 + 11.0 * (i % 8), y = -35.0 + 15.0 * (i / 8);
            const CGraObjectRef o =
                rect(1, x, y, 8.0, 11.0, i % 4 == 1 ? 0.4 : 0.0, Colour(0.1 * (i % 5), 0.2, 0.5),
                     Colour(0.8, 0.1 * (i % 7), 0.3));
            CMotifDefRef m = Make<CMotifDefRef>();
            m->SetValue(CMotifDef::KIND_UNIFORM + i % 5);
            o->SetDefinition(20, m);
            if (i % 5 == 4) {
                CPatternDefRef brush = Make<CPatternDefRef>();
                brush->LoadPrefab(i % 17);
                CPulsarDefRef pulsar = Make<CPulsarDefRef>();
                pulsar->SetValue(i % 2 ? CPulsarDef::VARIABLE : CPulsarDef::CONSTANT);
                o->SetDefinition(21, brush);
                o->SetDefinition(22, pulsar);
            }
            if (i % 3 == 0)
                shadow(o, i);
            measure(o);
            if (i % 4 == 0)
                some.push_back(o);
        }
        for (int i = 0; i < 6; ++i) {
            const double x = -45.0 + 15.0 * i;
            BrushLine(Layer(1), {x, 15.0}, {x + 8.0, 22.0}, i * 3, 3.0, 1.0 + 0.5 * (i % 2),
                      Colour(0.2 * (i % 3), 0.1, 0.7));
            CGraArrowRef a = Make<CGraArrowRef>();
            a->SetHandlePosition(0, DPoint{x, 28.0});
            a->SetHandlePosition(1, DPoint{x + 9.0, 33.0});
            a->SetDefinition(15, Colour(0.7, 0.2 * (i % 4), 0.1));
            add(1, a, CTreeNodeRef());
            if (i % 2 == 0)
                shadow(a, i);
            measure(a);
            const CGraObjectRef t = text(1, x, 38.0, Colour(0.1, 0.5, 0.1 * i));
            if (i % 3 == 0) {
                shadow(t, i);
                measure(t);
            }
            some.push_back(t);
        }
        settings->current_layer = 1;
        compare("paints of every kind");
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        select(some);
        compare("paints of every kind, some selected, boxes");
    }

    // Inside a group: the level around it is drawn under its members, the
    // layers above over them.
    clear();
    {
        rect(0, -45, -45, 90, 80, 0.0, Colour(0.3, 0.3, 0.3), Colour(0.95, 0.9, 0.8));
        rect(1, -50, -20, 40, 30, 0.3, Colour(0.1, 0.1, 0.6), Colour(0.6, 0.8, 0.2));
        CGraGroupRef g = Make<CGraGroupRef>();
        const CTreeNodeRef node = add(1, g, CTreeNodeRef());
        std::vector<CGraObjectRef> members;
        for (int k = 0; k < 24; ++k) {
            CGraRectRef r = Make<CGraRectRef>();
            const double x = -30.0 + 2.5 * k, y = -20.0 + (k % 5) * 4.0;
            const DPoint corners[2] = {{x, y}, {x + 6.0, y + 9.0}};
            r->SetPoints(corners, 2);
            r->SetDefinition(15, Colour(0.1 * (k % 4), 0.5, 0.2));
            r->SetDefinition(20, solid);
            r->SetDefinition(25, Colour(0.9, 0.04 * k, 0.1 * (k % 3)));
            add(1, r, node);
            measure(r);
            members.push_back(r);
        }
        measure(g);
        rect(1, 10, 5, 30, 20, 0.0, Colour(0, 0.6, 0), Colour(0.2, 0.2, 0.9));
        rect(2, 20, -10, 20, 20, 0.2, Colour(0, 0, 1), Colour(1, 1, 0));
        settings->current_layer = 1;
        select({g});
        ASSERT_TRUE(view->RetSelectObject()->GroupGoIn());
        select({members[3], members[11], members[12], members[20]});
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        compare("inside a group, boxes");
        view->RetSelectObject()->GroupGoOut();
    }

    // Pages drawn at random.
    unsigned seed = 20261215;
    const auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int page = 0; page < 4; ++page) {
        clear();
        std::vector<CGraObjectRef> objects, chosen;
        for (int i = 0; i < 60; ++i) {
            CColorDefRef c = Make<CColorDefRef>();
            switch (next(4)) {
            case 0:
                c->SetGray(next(11) / 10.0);
                break;
            case 1:
                c->SetCMYK(next(5) / 4.0, next(5) / 4.0, next(5) / 4.0, next(3) / 4.0);
                break;
            default:
                c->SetRGB(next(5) / 4.0, next(5) / 4.0, next(5) / 4.0);
                break;
            }
            const double x = double(next(120)) - 60.0, y = double(next(100)) - 50.0;
            const double s = 2.0 + next(30);
            const int layer = int(next(3));
            CGraObjectRef o;
            switch (next(4)) {
            case 0:
            case 1:
                o = rect(layer, x, y, s, s * 0.7, next(3) == 0 ? next(7) * 0.3 : 0.0, c,
                         next(2) ? Colour(next(5) / 4.0, 0.5, next(5) / 4.0) : CColorDefRef());
                break;
            case 2:
                o = arc(layer, x, y, s, c);
                break;
            default:
                o = line(layer, {x, y}, {x + s, y - s / 2}, c, next(2) ? dashed : CPenDefRef());
                break;
            }
            if (layer == 1 && next(3) == 0)
                chosen.push_back(o);
        }
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = next(2) == 0;
        select(chosen);
        compare("random page " + std::to_string(page));
    }
    // A drawing at random on layer 1, of one of the first `kinds` kinds:
    // a rectangle (twice as likely), an arc, a line, a text or a group.
    const auto drawing = [&](unsigned kinds, double x, double y, double s,
                             const CColorDefRef& c) -> CGraObjectRef {
        switch (next(kinds)) {
        case 0:
        case 1:
            return rect(1, x, y, s, s * 0.8, next(4) == 0 ? next(7) * 0.3 : 0.0, c,
                        next(3) != 0 ? Colour(next(5) / 4.0, 0.3, next(5) / 4.0) : CColorDefRef());
        case 2:
            return arc(1, x, y, s, c);
        case 3:
            return line(1, {x, y}, {x + s, y - s / 2}, c,
                        next(3) == 0 ? dashed : (next(2) ? wide : CPenDefRef()));
        default:
            return next(2) ? text(1, x, y, c) : group(1, x, y);
        }
    };
    // Pages of small drawings at random, close together, all selected, as
    // a band selects them: the runs meet every kind of neighbour.
    for (int page = 0; page < 4; ++page) {
        clear();
        std::vector<CGraObjectRef> objects;
        for (int i = 0; i < 120; ++i) {
            const double x = double(next(100)) - 50.0 + next(10) / 10.0;
            const double y = double(next(80)) - 40.0 + next(10) / 10.0;
            const double s = 0.5 + next(40) / 10.0;
            const CColorDefRef c = Colour(next(5) / 4.0, next(5) / 4.0, next(5) / 4.0);
            objects.push_back(drawing(5, x, y, s, c));
        }
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = page % 2 == 0;
        settings->switches[CView::OUTLINE] = page == 3;
        select(objects);
        compare("close random page " + std::to_string(page) + ", all selected");
    }
    // Pages of many drawings of every kind seen small, most of them tiny,
    // some filled over many pixels, their boxes shown, some selected, on
    // the layer between two others: drawings in one pixel or across two,
    // under a fill or over it, the frame that hides them in their pixel
    // or in the next, before them or after.
    for (int page = 0; page < 4; ++page) {
        clear();
        std::vector<CGraObjectRef> chosen;
        rect(0, -45, -45, 90, 80, 0.0, Colour(0.3, 0.3, 0.3), Colour(0.95, 0.9, 0.8));
        for (int i = 0; i < 300; ++i) {
            const double x = double(next(40)) - 20.0 + next(100) / 100.0;
            const double y = double(next(30)) - 15.0 + next(100) / 100.0;
            const double s = next(4) == 0 ? 3.0 + next(10) : 0.05 + next(20) / 20.0;
            const CColorDefRef c = Colour(next(5) / 4.0, next(5) / 4.0, next(5) / 4.0);
            const CGraObjectRef o = drawing(4, x, y, s, c);
            if (next(3) == 0)
                chosen.push_back(o);
        }
        rect(2, 5, -10, 10, 10, 0.2, Colour(0, 0, 1), Colour(1, 1, 0));
        settings->current_layer = 1;
        settings->switches[CView::SHOW_BOUNDING_BOXES] = true;
        select(chosen);
        const size_t before = hidden;
        compare("small drawings seen small " + std::to_string(page) + ", boxes");
        EXPECT_GT(hidden, before);
    }
    EXPECT_GT(shorter, 0u);
}

TEST_F(PageViewTest, APageWithoutSidesIsNotRenderedAndKeepsTheZoom)
{
    Tap();
    for (double bad : {0.0, -5.0, std::nan("")}) {
        doc->SetPageSize(bad, 297.0);
        settings->zoom = 1.25;
        tap->sent.clear();
        EXPECT_FALSE(view->RenderPage());
        EXPECT_TRUE(tap->sent.empty());
        EXPECT_FALSE(view->GlassPage());
        EXPECT_DOUBLE_EQ(settings->zoom, 1.25);
        // Drawing the view keeps the old image and stops nowhere.
        view->Redraw(true);
        Screen(1, 1);
    }
}

// ---------------------------------------------------------------------------
// The window image
// ---------------------------------------------------------------------------

TEST_F(PageViewTest, GridDotsAreAtLeastFourPixelsApart)
{
    Tap();
    settings->zoom = 1.0;
    settings->switches[CView::SHOW_GUIDES] = false;
    settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
    settings->switches[CView::SHOW_GRID] = true;
    settings->values[4] = settings->values[5] = 1.0;
    doc->GetColor(15)->SetRGB(1.0, 0.0, 0.0); // "Grille magnétique"
    view->Redraw(true);
    const unsigned red = 0xFF0000, white = 0xFFFFFF;
    EXPECT_TRUE(Near(Screen(160, 120), red));
    EXPECT_TRUE(Near(Screen(164, 120), red));
    EXPECT_TRUE(Near(Screen(160, 116), red));
    EXPECT_TRUE(Near(Screen(162, 120), white));
    EXPECT_TRUE(Near(Screen(161, 120), white));
    EXPECT_TRUE(Near(Screen(160, 118), white));
    // A step of 0, negative or not finite on either axis: no dots, no hang.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        settings->values[5] = bad;
        view->Redraw(false);
        EXPECT_TRUE(Near(Screen(160, 120), white)) << bad;
    }
}

TEST_F(PageViewTest, HandlesOfManyObjectsGiveWayToTheBox)
{
    Tap();
    settings->zoom = 1.0;
    CSelectObjectRef sel = view->RetSelectObject();
    std::vector<CGraRectRef> rects;
    for (int i = 0; i < 21; i++)
        rects.push_back(Rect(Layer(0), -50 + i * 4, -10, -48 + i * 4, 10));
    auto count = [&](const char* name) {
        int n = 0;
        for (const std::string& s : view->icons)
            n += s.compare(0, std::strlen(name), name) == 0 && s[std::strlen(name)] == '@';
        return n;
    };
    for (int selected : {21, 2}) {
        for (int i = 0; i < 21; i++)
            rects[size_t(i)]->SetEditMode(i < selected ? 1 : 0);
        sel->RebuildSelection();
        sel->SetBoxShown(true);
        sel->FitBoxToSelectedObjects();
        view->icons.clear();
        view->Redraw(false);
        Screen(1, 1);
        const int boxHandles = sel->GetHandleCount();
        EXPECT_GT(boxHandles, 0);
        if (selected == 21) {
            EXPECT_EQ(count("lumbra_HandleNormPB"), 0);
            EXPECT_EQ(int(view->icons.size()), boxHandles);
        } else {
            int corners = 0;
            for (int i = 0; i < 2; i++)
                for (int n = 0; n < rects[size_t(i)]->GetHandleCount(); n++)
                    corners += rects[size_t(i)]->GetHandleType(n) == 2;
            EXPECT_GT(corners, 0);
            EXPECT_EQ(count("lumbra_HandleNormPB"), corners);
            EXPECT_EQ(int(view->icons.size()), corners + boxHandles);
        }
    }
    // The images of the handle kinds.
    const char* const names[] = {
        "lumbra_HandleNormGR", "lumbra_HandleNormGR", "lumbra_HandleNormGR", "lumbra_HandleNormMR",
        "lumbra_HandleNormPB", "lumbra_HandleRotate", "lumbra_HandleNormGR", "lumbra_HandleCrosGV",
        "lumbra_HandleCrosGR", "lumbra_HandleNormGV"};
    for (int kind = 0; kind < 10; kind++)
        EXPECT_STREQ(CPageView::HandleImageName(kind), names[kind]) << kind;
}

TEST_F(PageViewTest, EditCursorIsDoubledAlongItsShallowSide)
{
    Tap();
    settings->zoom = 1.0;
    settings->switches[CView::SHOW_GUIDES] = false;
    settings->switches[CView::SHOW_BOUNDING_BOXES] = false;
    doc->GetColor(14)->SetRGB(1.0, 0.0, 0.0); // "Curseur d'édition"
    CGraRectRef r = Rect(Layer(0), 100, 100, 110, 110);
    CTreeNodeRef node = r->GetTreeNode();
    view->RetSelectObject()->SelectForOwnEditing(node);
    ASSERT_TRUE(view->RetSelectObject()->IsEditingObject());
    auto page = [&](double x, double y) {
        DPoint p{x, y};
        view->ViewToPage(p);
        return p;
    };
    CPageView::Overlay& o = view->RetOverlay();
    o.editCursor = true;
    o.editStep = 0;
    // (100, 100) to (110, 103): doubled one pixel up.
    o.cursorEnds[0] = page(100, 100);
    o.cursorEnds[1] = page(110, 103);
    view->Redraw(false);
    EXPECT_FALSE(Near(Screen(105, 100), 0xFFFFFF));
    EXPECT_TRUE(Near(Screen(99, 101), 0xFFFFFF));
    // (100, 100) to (103, 110): doubled one pixel left.
    o.cursorEnds[1] = page(103, 110);
    view->Redraw(false);
    EXPECT_FALSE(Near(Screen(100, 105), 0xFFFFFF));
    EXPECT_TRUE(Near(Screen(101, 99), 0xFFFFFF));
    // From the eighth step of the blink on, no cursor.
    o.editStep = 8;
    view->Redraw(false);
    EXPECT_TRUE(Near(Screen(100, 105), 0xFFFFFF));
}

TEST_F(PageViewTest, MovingAMarkRecomposesWithoutARender)
{
    Tap();
    settings->zoom = 1.0;
    settings->switches[CView::SHOW_GUIDES] = false;
    doc->GetColor(12)->SetRGB(0.0, 0.0, 1.0); // "Rectangle loupe"
    Screen(1, 1);
    auto page = [&](double x, double y) {
        DPoint p{x, y};
        view->ViewToPage(p);
        return p;
    };
    CPageView::Overlay& o = view->RetOverlay();
    o.zoomRect = true;
    o.zoomCorners[0] = page(30, 40);
    o.zoomCorners[1] = page(90, 80);
    tap->sent.clear();
    view->Redraw(false);
    EXPECT_TRUE(Near(Screen(30, 60), 0x0000FF));
    o.zoomCorners[1] = page(100, 80);
    view->Redraw(false);
    EXPECT_TRUE(Near(Screen(100, 60), 0x0000FF));
    EXPECT_TRUE(Near(Screen(90, 60), 0xFFFFFF));
    EXPECT_TRUE(tap->sent.empty());
    // A render is asked for by the flag.
    view->Redraw(true);
    Screen(1, 1);
    EXPECT_FALSE(tap->sent.empty());
    EXPECT_FALSE(view->IsRenderNeeded());
}

// The view composes its window image in drawing passes it opens itself:
// for the result of a render run and for the feedback over the image. A
// composing that throws closes its pass: after each of 25 faults in a row
// (more passes than a port can hold open) the port's passes are as they
// were, and the next composing draws the hot handle.
TEST_F(PageViewTest, AComposingThatThrowsClosesItsDrawingPass)
{
    Tap();
    view->ResizeRendering();
    ASSERT_EQ(view->RetInteractionContext()->GetType(), int(GS_VIEW_MONO));
    CPageView::Overlay& o = view->RetOverlay();
    o.hotHandle = true;
    o.hotPoint = Middle(view.Resolve());
    const ZuGrailPortRef port = view->RetGrailPort();
    ASSERT_TRUE(port.IsValid());
    const ZuGrailPort::GraphicContext* outside = &port->RetGraphicContext();
    const struct {
        const char* name;
        std::function<void()> compose;
    } ways[] = {
        {"render result",
         [&] {
             view->SetPendingDraw(port, view->RetBox(), ZU_DRAW_ALL);
             view->AsyncDrawEventHandler();
         }},
        {"feedback", [&] { view->RefreshInteraction(); }},
        {"feedback part", [&] { view->RefreshInteraction(ZuRect(100, 80, 220, 160)); }},
    };
    for (const auto& way : ways) {
        view->iconFaults = 25;
        for (int i = 0; i < 25; i++) {
            EXPECT_ANY_THROW(way.compose()) << way.name;
            ASSERT_EQ(&port->RetGraphicContext(), outside) << way.name << " " << i;
        }
        view->icons.clear();
        way.compose();
        EXPECT_EQ(view->icons.size(), 1u) << way.name;
        EXPECT_EQ(&port->RetGraphicContext(), outside) << way.name;
    }
}

TEST_F(PageViewTest, StoredViewComesBackWithItsImageAndDrawsSafely)
{
    Tap();
    view->SetHOffset(0.0);
    ZuObjectRef back = StoreAndRestore(ZuObjectRef(view));
    ASSERT_TRUE(back.IsValid());
    ASSERT_TRUE(back->IsKindOf(CPageViewRef::RetRuntime()));
    CPageViewRef restored(back);
    ASSERT_TRUE(restored->RetContext().IsValid());
    uint32_t w = 0, h = 0;
    restored->GetPixmapSize(w, h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 240u);
    // Whatever it holds, it draws, zooms and scrolls without a document.
    restored->SetBox(ZuRect(0, 0, 319, 239));
    restored->SetParent(win);
    restored->Redraw(true);
    restored->SetZoom(200.0, true);
    restored->AutoScroll(DPoint{-10, -10}, 0.0);
    restored->GlassPage();
    restored->ResetDisplay();
    Screen(1, 1);
    restored->SetParent(ZuViewRef());
    restored->Delete();
}
