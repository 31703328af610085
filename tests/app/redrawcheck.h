// The whole-redraw check of the page view, on for the tests that use this
// fixture: input goes in as the display reports it, the loop serves it one
// event at a time and brings the screen up to date as before each wait,
// and after each event (and each tick of the test clock) the page view's
// pixels on the screen must be those of a whole redraw of the same state
// (CPageView::CheckWholeRedraw). A difference fails the test with the step
// that made it.
#ifndef TESTS_APP_REDRAWCHECK_H
#define TESTS_APP_REDRAWCHECK_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/pageview.h"
#include "si/event.h"
#include "si/lookman.h"
#include "si/time.h"
#include "tests/app/setuptest.h"
#include "tests/support/typing.h"
#include "w32/headless.h"

class RedrawCheckTest : public SetupTest {
public:
    void TearDown() override
    {
        // The check's image goes before the window and the look it holds.
        if (app.IsValid() && View().IsValid())
            View()->CheckWholeRedraw(CPageView::ScreenReader(), nullptr);
        SetupTest::TearDown();
    }
    // The helpers are open to the steps of a table (functions of the test).
    using SetupTest::Doc;
    using SetupTest::View;
    const ZuWindowRef& Window() const { return Main()->RetWindow(); }

    // Serves the waiting events one at a time, each followed by the check,
    // except while a pointer message waits already: a drag step then
    // leaves its drawing to that message (the loop serves it before it
    // waits, so the screen never shows the step), and the check follows
    // the message that draws.
    void PumpChecked()
    {
        app->SyncWindows(true);
        ZuEvent::PostQuitEvent();
        const ZuEventRef& e = ZuEvent::Current();
        bool checked = false;
        while (e->WaitForEvent()) {
            e->DispatchEvent();
            app->SyncWindows(true);
            if (PointerMessageWaits())
                continue;
            Check();
            checked = true;
        }
        app->SyncWindows(true);
        if (!checked)
            Check();
    }
    static bool PointerMessageWaits()
    {
        MSG waiting;
        return PeekMessageA(&waiting, nullptr, WM_MOUSEMOVE, WM_MBUTTONUP, PM_NOREMOVE) != 0;
    }
    // The pixels the screen shows that a whole redraw does not, now (-1
    // when nothing could be compared).
    long Differences(CPageView::RedrawDifference& d)
    {
        double left = 0, top = 0;
        Window()->GetFrameOffset(left, top);
        const HWND hwnd = Hwnd(Window());
        const CPageView::ScreenReader read = [&](int x, int y, int n, std::uint32_t* out) {
            return W32_HeadlessWindowRow(hwnd, int(left) + x, int(top) + y, n, out);
        };
        return View()->CheckWholeRedraw(read, &d);
    }
    // The screen against a whole redraw, now.
    void Check()
    {
        if (!checking)
            return;
        ++checks;
        CPageView::RedrawDifference d;
        const long differ = Differences(d);
        if (differ == 0)
            return;
        ++failures;
        if (failures <= 5)
            ADD_FAILURE() << "after " << step << ": "
                          << (differ < 0 ? std::string("no check")
                                         : std::to_string(differ) + " pixels in (" +
                                               std::to_string(int(d.where.X1())) + "," +
                                               std::to_string(int(d.where.Y1())) + ")-(" +
                                               std::to_string(int(d.where.X2())) + "," +
                                               std::to_string(int(d.where.Y2())) + "), at " +
                                               std::to_string(d.x) + "," + std::to_string(d.y) +
                                               " shown " + Hex(d.shown) + " whole " + Hex(d.whole))
                          << " differ from a whole redraw";
    }
    static std::string Hex(std::uint32_t p)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%06x", unsigned(p));
        return text;
    }

    // ---- Input, as the user gives it (window points)
    void Mouse(int x, int y, unsigned buttons)
    {
        double ox = 0, oy = 0;
        Window()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox) + x, int(oy) + y, buttons);
        PumpChecked();
    }
    void Press(int x, int y) { Mouse(x, y, MK_LBUTTON); }
    void ClickAt(int x, int y)
    {
        Mouse(x, y, 0);
        Mouse(x, y, MK_LBUTTON);
        Mouse(x, y, 0);
    }
    void Key(UINT vk, UINT scan, bool down)
    {
        W32_HeadlessKey(vk, scan, false, down);
        PumpChecked();
    }
    void Tap(UINT vk, UINT scan)
    {
        Key(vk, scan, true);
        Key(vk, scan, false);
    }
    void Type(const char* letters)
    {
        Typing typing([this] { PumpChecked(); });
        typing.Type(letters);
    }
    // The view's ticks of the test clock (the caret's blink, the marching
    // dashes).
    void Ticks(int count)
    {
        const int every = int(ZuLookMan::Current()->RetAutoRepeatTime());
        for (int i = 0; i < count; ++i) {
            W32_AdvanceTestClock(every);
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            PumpChecked();
        }
    }
    // A tool of the palette's page (0 the drawing tools, 1 selection and
    // text), as a click on it chooses it.
    void Tool(int page, int tool)
    {
        View()->RetDocument()->SetToolChoice(page, tool);
        View()->UpdateTool(page);
        PumpChecked();
    }

    // The name of what the test does now, told with a difference.
    std::string step;
    bool checking = true;
    long checks = 0;
    long failures = 0;
};

#endif
