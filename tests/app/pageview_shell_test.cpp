// The page view in the program's main window: made and set up by the
// window, driven by the window's zoom arrows and scroller, and showing the
// rendered page on the screen.
#include <gtest/gtest.h>

#include "app/button.h"
#include "app/pageview.h"
#include "si/rtclass.h"
#include "tests/app/shelltest.h"
#include "tests/support/typing.h"
#include "w32/kernel.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class PageViewShellTest : public ShellTest {
protected:
    CPageViewRef View() const { return CPageViewRef(Main()->RetPageView()); }
    static std::string Text(const ZuTextLineRef& line)
    {
        // A text the user emptied may hold no characters at all.
        const char* latin = line->RetText().IsValid() ? line->RetText()->AccessLatin() : nullptr;
        return latin != nullptr ? latin : "";
    }
    // What the screen shows of a control of the main window.
    std::vector<std::uint32_t> Shown(const ZuViewRef& v)
    {
        ZuRect frame;
        Main()->RetWindow()->GetFrameGeometry(frame);
        const ZuRect& b = v->RetBox();
        std::vector<std::uint32_t> out;
        for (int y = int(b.Y1()); y < int(b.Y2()); ++y)
            for (int x = int(b.X1()); x < int(b.X2()); ++x)
                out.push_back(
                    WindowPixel(Main()->RetWindow(), x - int(frame.X1()), y - int(frame.Y1())));
        return out;
    }
    // A press at one window point and the release at another (the same
    // for a click), the shift key held when asked.
    void Gesture(int x1, int y1, int x2, int y2, bool shift = false)
    {
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        if (shift)
            W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
        for (const auto& [x, y, buttons] :
             {std::tuple{x1, y1, 0u}, std::tuple{x1, y1, unsigned(MK_LBUTTON)},
              std::tuple{(x1 + x2) / 2, (y1 + y2) / 2, unsigned(MK_LBUTTON)},
              std::tuple{x2, y2, unsigned(MK_LBUTTON)}, std::tuple{x2, y2, 0u}}) {
            W32_HeadlessMouse(int(ox) + x, int(oy) + y, buttons);
            Pump();
        }
        if (shift) {
            W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
            Pump();
        }
    }
};

} // namespace

TEST_F(PageViewShellTest, TheMainWindowShowsTheDocumentThroughItsPageView)
{
    CPageViewRef view = View();
    ASSERT_TRUE(view.IsValid());
    EXPECT_TRUE(view->RetWindow() == Main()->RetWindow());
    EXPECT_TRUE(view->RetDocument() == app->RetDocument());
    EXPECT_TRUE(view->HasDocument());
    ZuObjectRef field;
    ASSERT_TRUE(app->GetField(ZuAtomRef("Document"), field));
    EXPECT_TRUE(field == ZuObjectRef(view));
    ASSERT_TRUE(view->RetContext().IsValid());
    EXPECT_EQ(Text(Main()->RetZoomLine()), "100");

    // The page's left frame on the screen: dark, white beside it inside
    // (the screen window's pixels start at its own frame, a few pixels
    // left of and above the view's window points).
    DPoint frame{-105.0, 0.0};
    view->PageToView(frame);
    const int x = int(std::lround(frame.x)), y = int(frame.y);
    int found = -1;
    for (int i = x - 1; i <= x + 8 && found < 0; i++)
        if ((WindowPixel(Main()->RetWindow(), i, y) & 0xFFFFFF) == 0)
            found = i;
    ASSERT_GE(found, 0) << x << "," << y;
    EXPECT_EQ(WindowPixel(Main()->RetWindow(), found - 3, y), 0xFFFFFFu);
    EXPECT_EQ(WindowPixel(Main()->RetWindow(), found + 20, y), 0xFFFFFFu);

    // The zoom arrows and the zoom field.
    Main()->OnClickZoomPlus();
    Pump();
    EXPECT_DOUBLE_EQ(view->RetZoom(), 2 * CPageView::ZOOM_100);
    EXPECT_EQ(Text(Main()->RetZoomLine()), "200");
    Main()->OnClickZoomMinus();
    EXPECT_EQ(Text(Main()->RetZoomLine()), "100");

    // The horizontal scroller moves the view.
    ZuScrollerRef h = Main()->RetScrollerH();
    h->SetVisibleValue(0.25);
    h->Report(ZuScroller::notify_scrolled, 0);
    EXPECT_DOUBLE_EQ(view->RetScrollX(), 0.25);
}

// The page image and the feedback image follow the main window's size, down
// to a window too small for the view and back: after the window grows, a
// rectangle dragged out beyond where the smaller window ended shows its
// outline there, then stands rendered in its place.
TEST_F(PageViewShellTest, ThePageAndItsFeedbackFollowTheWindowsSize)
{
    CPageViewRef view = View();
    const ZuWindowRef& w = Main()->RetWindow();
    // The frame's place on the screen; the window's points start inside it.
    const int fx = 20, fy = 20;
    auto sizeTo = [&](int dx, int dy) {
        W32_HeadlessMoveBySystem(Hwnd(w), RECT{fx, fy, fx + dx, fy + dy});
        Pump();
    };
    for (const auto& size : {std::pair{600, 500}, std::pair{40, 40}, std::pair{900, 760}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        sizeTo(size.first, size.second);
        const ZuRect& box = view->RetBox();
        if (box.DX() <= 0 || box.DY() <= 0)
            continue;
        uint32_t pw = 0, ph = 0, ow = 0, oh = 0;
        view->GetPixmapSize(pw, ph);
        view->RetInteractionContext()->GetSize(ow, oh);
        EXPECT_GE(pw, uint32_t(box.DX()));
        EXPECT_GE(ph, uint32_t(box.DY()));
        EXPECT_GE(ow, uint32_t(box.X2()) + 1);
        EXPECT_GE(oh, uint32_t(box.Y2()) + 1);
        // The scrollers' thumbs show how much of the page the new size shows.
        EXPECT_DOUBLE_EQ(Main()->RetScrollerH()->RetVisibleRatio(), view->RetVisibleRatioX());
        EXPECT_DOUBLE_EQ(Main()->RetScrollerV()->RetVisibleRatio(), view->RetVisibleRatioY());
    }
    double ox = 0, oy = 0;
    w->GetWindowOrigin(ox, oy);
    // What the screen shows at a window point.
    auto pixel = [&](int px, int py) {
        return WindowPixel(w, px + int(ox) - fx, py + int(oy) - fy);
    };
    auto inkNear = [&](int px, int py, bool horizontalEdge) {
        for (int d = -1; d <= 1; d++)
            if (pixel(horizontalEdge ? px : px + d, horizontalEdge ? py + d : py) == 0)
                return true;
        return false;
    };
    auto at = [&](int px, int py, unsigned buttons) {
        W32_HeadlessMouse(int(ox) + px, int(oy) + py, buttons);
        Pump();
    };
    // Beyond every width the window had before: the page's white.
    EXPECT_EQ(pixel(850, 300), 0xFFFFFFu);
    EXPECT_EQ(pixel(850, 600), 0xFFFFFFu);

    // A rectangle from a corner of that band back into the old area: its
    // right and lower edges lie in the band, away from the pointer.
    view->RetDocument()->SetToolChoice(0, 11);
    view->UpdateTool(0);
    at(800, 650, 0);
    at(800, 650, MK_LBUTTON);
    at(500, 400, MK_LBUTTON);
    EXPECT_TRUE(inkNear(800, 520, false));
    EXPECT_TRUE(inkNear(650, 650, true));
    EXPECT_FALSE(inkNear(820, 520, false));
    EXPECT_EQ(pixel(700, 600), 0xFFFFFFu);
    // The release makes the object, rendered with its outline and its fill.
    at(500, 400, 0);
    EXPECT_TRUE(inkNear(800, 520, false));
    EXPECT_TRUE(inkNear(650, 650, true));
    EXPECT_NE(pixel(700, 600), 0xFFFFFFu);
}

// The zoom field shows the zoom that a magnifier click, a second click, a
// click with the shift key and a frame give the page, drawn as the zoom
// arrows draw the same zoom.
TEST_F(PageViewShellTest, TheZoomFieldFollowsTheMagnifier)
{
    const CPageViewRef view = View();
    const ZuTextLineRef field = Main()->RetZoomLine();
    const std::vector<std::uint32_t> at100 = Shown(field);
    // The magnifier button of the bottom band switches the magnifier on
    // and off.
    const ZuRect glass = Main()->RetButton(154)->RetBox();
    auto pressGlass = [&] {
        Click(Main()->RetWindow(), glass.X1() + glass.DX() / 2, glass.Y1() + glass.DY() / 2);
    };
    pressGlass();
    ASSERT_TRUE(view->IsGlassMode());
    DPoint centre{0.0, 0.0};
    view->PageToView(centre);
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
    struct Step {
        const char* what;
        bool shift;
        double zoom;
        const char* text;
    } const steps[] = {
        {"a click", false, 2.0, "200"},
        {"a second click", false, 4.0, "400"},
        {"a click with shift", true, 2.0, "200"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Gesture(cx, cy, cx, cy, s.shift);
        ASSERT_NEAR(view->RetZoom(), s.zoom * CPageView::ZOOM_100, 1e-9);
        EXPECT_EQ(Text(field), s.text);
    }
    // A frame of a third of the view's width about its middle: a zoom
    // that is no power of two.
    const int third = int(view->RetBox().DX() / 6);
    Gesture(cx - third, cy - third, cx + third, cy + third);
    const double percent = view->RetZoom() / CPageView::ZOOM_100 * 100.0;
    ASSERT_GT(percent, 300.0);
    ASSERT_LT(percent, 700.0);
    EXPECT_EQ(Text(field), std::to_string(int(percent)));

    // Drawn: the field at 400 % after two magnifier clicks shows what the
    // zoom arrows show at 400 %.
    view->Glass100();
    Pump();
    EXPECT_TRUE(Shown(field) == at100);
    Gesture(cx, cy, cx, cy);
    Gesture(cx, cy, cx, cy);
    EXPECT_EQ(Text(field), "400");
    const std::vector<std::uint32_t> byMagnifier = Shown(field);
    EXPECT_FALSE(byMagnifier == at100);
    pressGlass();
    ASSERT_FALSE(view->IsGlassMode());
    view->Glass100();
    Main()->OnClickZoomPlus();
    Main()->OnClickZoomPlus();
    Pump();
    ASSERT_EQ(Text(field), "400");
    EXPECT_TRUE(Shown(field) == byMagnifier);
}

// The zoom arrows and Page Up / Page Down in the zoom field, several in a
// row: each step doubles or halves the zoom the view holds, also after a
// typing that left the view at its limit, and the field shows it.
TEST_F(PageViewShellTest, EveryZoomStepGoesFromTheViewsZoomAndTheFieldShowsIt)
{
    const CPageViewRef view = View();
    const ZuTextLineRef field = Main()->RetZoomLine();
    const ZuWindowRef main = Main()->RetWindow();
    auto percent = [&] { return int(view->RetZoom() / CPageView::ZOOM_100 * 100.0 + 1e-6); };
    auto click = [&](const ZuViewRef& v) {
        const ZuRect& b = v->RetBox();
        W32_AdvanceTestClock(1000);
        Click(main, b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
    };
    Typing typing([&] { Pump(); });
    // Typed beyond the limit, the view stands at it: Page Up has nowhere
    // further to go, and the field shows where the view stands.
    view->Glass100();
    Pump();
    click(field);
    typing.EraseLine();
    typing.Type("99999");
    const int top = percent();
    ASSERT_LT(top, 99999);
    typing.Tap(VK_PRIOR, 0x49);
    EXPECT_EQ(percent(), top);
    EXPECT_EQ(Text(field), std::to_string(top));

    enum Way { UP_ARROW, DOWN_ARROW, PAGE_UP, PAGE_DOWN };
    const Way ways[] = {PAGE_DOWN, PAGE_DOWN, DOWN_ARROW, DOWN_ARROW,
                        PAGE_UP,   PAGE_UP,   UP_ARROW,   UP_ARROW};
    double expected = view->RetZoom();
    int k = 0;
    for (Way way : ways) {
        SCOPED_TRACE(++k);
        switch (way) {
        case UP_ARROW:
            click(Main()->RetZoomIn());
            break;
        case DOWN_ARROW:
            click(Main()->RetZoomOut());
            break;
        case PAGE_UP:
        case PAGE_DOWN:
            if (k == 5)
                click(field);
            typing.Tap(way == PAGE_UP ? VK_PRIOR : VK_NEXT, way == PAGE_UP ? 0x49 : 0x51);
            break;
        }
        expected = way == UP_ARROW || way == PAGE_UP ? expected * 2 : expected / 2;
        EXPECT_NEAR(view->RetZoom(), expected, expected * 1e-9);
        EXPECT_EQ(Text(field), std::to_string(percent()));
    }
}

// The zoom field typed beyond the zoom's limits or with no digits, then
// Return, Tab, a click off it in the main window or in another window, or
// a step of the zoom arrows: it shows the zoom the view took, as the view
// writes it. Every digit typed counts; a text without digits is the
// factor 1.
TEST_F(PageViewShellTest, TheZoomFieldShowsTheViewsZoomOnceTheTypingEnds)
{
    const CPageViewRef view = View();
    const ZuTextLineRef field = Main()->RetZoomLine();
    const ZuWindowRef main = Main()->RetWindow();
    const ZuWindowRef palette = CToolPaletteRef(app->RetToolPalette())->RetWindow();
    ASSERT_TRUE(palette->IsVisible());
    // Whole per cents, as the field writes them.
    auto whole = [](double factor) { return int(factor / CPageView::ZOOM_100 * 100.0 + 1e-6); };
    auto percent = [&] { return whole(view->RetZoom()); };
    const int kNoDigits = whole(1.0);
    enum End { RETURN, TAB, CLICK_OFF, OTHER_WINDOW, PLUS };
    const struct {
        const char* typed;
        End end;
        // The per cent the view then holds.
        int zoom;
    } cases[] = {
        {"99999", RETURN, whole(CPageView::ZOOM_MAX)},
        {"abc", TAB, kNoDigits},
        {"", CLICK_OFF, kNoDigits},
        {"12x", OTHER_WINDOW, 12},
        {"-", RETURN, kNoDigits},
        {"1e999", TAB, 1999},
        {"150%", CLICK_OFF, 150},
        {"50.5", RETURN, 505},
        {"40", PLUS, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        view->Glass100();
        Pump();
        const ZuRect& b = field->RetBox();
        W32_AdvanceTestClock(1000);
        Click(main, b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        Typing typing([&] { Pump(); });
        typing.EraseLine();
        typing.Type(c.typed);
        ASSERT_EQ(Text(field), c.typed);
        W32_AdvanceTestClock(1000);
        switch (c.end) {
        case RETURN:
            typing.Tap(VK_RETURN, 0x1C);
            break;
        case TAB:
            typing.Tap(VK_TAB, 0x0F);
            break;
        case CLICK_OFF: {
            const ZuRect& status = Main()->RetInfoTag(1)->RetBox();
            Click(main, status.X1() + status.DX() / 2, status.Y1() + status.DY() / 2);
            break;
        }
        case OTHER_WINDOW: {
            double w = 0, h = 0;
            palette->GetSize(w, h);
            Click(palette, w / 2, h - 2);
            break;
        }
        case PLUS: {
            const ZuRect& arrow = Main()->RetZoomIn()->RetBox();
            Click(main, arrow.X1() + arrow.DX() / 2, arrow.Y1() + arrow.DY() / 2);
            break;
        }
        }
        EXPECT_EQ(percent(), c.zoom);
        EXPECT_EQ(Text(field), std::to_string(percent()));
    }
}

// "100" typed over the zoom field's text at 800 %, then Return: the view
// follows each digit (1 %, 10 %, 100 %) and ends where the same zooms set
// one after the other leave it, to the pixel. Typed key by key, the page
// is rendered at each digit; typed faster than a render (every key queued
// before the main loop takes the first, or each a moment after the loop
// took the one before, as a typing tool sends them), the keys fold into one
// render of what they left, the same picture.
TEST_F(PageViewShellTest, TypedZoomFollowsEachDigitAndFoldsKeysTypedFaster)
{
    const CPageViewRef view = View();
    const ZuTextLineRef field = Main()->RetZoomLine();
    const ZuWindowRef main = Main()->RetWindow();
    const ZuRect box = view->RetBox();
    auto percent = [&] { return int(view->RetZoom() / CPageView::ZOOM_100 * 100.0 + 1e-6); };
    auto at800 = [&] {
        view->Glass100();
        view->SetZoom(800.0 * CPageView::ZOOM_100, true);
        view->UpdateZoomText();
        Pump();
        ASSERT_EQ(Text(field), "800");
    };
    // The plain path: the zooms each digit asks for, set one after the
    // other.
    const int zooms[] = {1, 10, 100};
    std::vector<std::vector<std::uint32_t>> plain;
    at800();
    for (int z : zooms) {
        view->SetZoom(z * CPageView::ZOOM_100, true);
        Pump();
        ASSERT_EQ(percent(), z);
        plain.push_back(BoxPixels(main, box));
    }
    ASSERT_FALSE(plain[0] == plain[2]);

    enum { KEY_BY_KEY, QUEUED, BURST };
    for (const int how : {KEY_BY_KEY, QUEUED, BURST}) {
        const bool queued = how != KEY_BY_KEY;
        SCOPED_TRACE(how == QUEUED  ? "keys queued together"
                     : how == BURST ? "a burst, each key after the loop took the one before"
                                    : "key by key");
        at800();
        const ZuRect& b = field->RetBox();
        W32_AdvanceTestClock(1000);
        Click(main, b.X1() + b.DX() / 2, b.Y1() + b.DY() / 2);
        Typing([&] { Pump(); }).SelectLine();
        const unsigned before = view->RetRenderCount();
        if (!queued) {
            Typing typing([&] { Pump(); });
            const char* digits[] = {"1", "0", "0"};
            for (int i = 0; i < 3; ++i) {
                typing.Type(digits[i]);
                EXPECT_EQ(percent(), zooms[i]);
                EXPECT_EQ(view->RetRenderCount(), before + unsigned(i) + 1);
                EXPECT_TRUE(BoxPixels(main, box) == plain[size_t(i)]) << zooms[i];
            }
            typing.Tap(VK_RETURN, 0x1C);
        } else if (how == QUEUED) {
            // The keys wait in the queue as a quick typist leaves them
            // while a render runs; the main loop takes them all, then
            // draws what they left.
            Typing typing([] {});
            typing.Type("100");
            typing.Tap(VK_RETURN, 0x1C);
            ZuEvent::PostQuitEvent();
            app->MainEventLoop();
            app->SyncWindows(true);
            EXPECT_EQ(view->RetRenderCount(), before + 1);
            EXPECT_TRUE(BoxPixels(main, box) == plain[2]);
        } else {
            // Each key comes once the loop has taken the one before (the
            // view is at its digit's zoom), a few milliseconds later: the
            // loop, waiting a moment after each digit before it draws, sees
            // the next come. The wait is long here, so that a busy machine
            // cannot make the keys seem typed slowly.
            const int wait = view->RetTypedZoomWait();
            view->SetTypedZoomWait(500);
            const DWORD loop = GetCurrentThreadId();
            // The zoom as the loop leaves it, read by the typist.
            const volatile double* zoom = &view->RetView()->zoom;
            std::atomic<bool> lost{false};
            std::thread typist([&] {
                Typing typing([] {});
                const char* digits[] = {"1", "0", "0"};
                for (int i = 0; i < 3; ++i) {
                    typing.Type(digits[i]);
                    // Until the loop has taken the digit (5 s at most).
                    const auto taken = [&] {
                        return std::fabs(*zoom - zooms[i] * CPageView::ZOOM_100 / 100.0) < 1e-9;
                    };
                    for (int t = 0; t < 5000 && !taken(); ++t)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    lost = lost || !taken();
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
                typing.Tap(VK_RETURN, 0x1C);
                PostThreadMessageA(loop, WM_QUIT, 0, 0);
            });
            app->MainEventLoop();
            typist.join();
            view->SetTypedZoomWait(wait);
            EXPECT_FALSE(lost);
            app->SyncWindows(true);
            EXPECT_EQ(view->RetRenderCount(), before + 1);
            EXPECT_TRUE(BoxPixels(main, box) == plain[2]);
        }
        EXPECT_EQ(percent(), 100);
        EXPECT_EQ(Text(field), "100");
    }
}
