#include "w32/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "w32/backend.h"
#include "w32/handle.h"
#include "w32/headless.h"
#include "w32/kernel.h"

namespace {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

std::vector<Seen> g_seen;
// What the procedure answers to WM_MOUSEACTIVATE, and whether it keeps
// z-order changes out.
LRESULT g_mouse_activate = MA_ACTIVATE;
bool g_block_zorder = false;
// The window that any other window passes its activation on to as it
// hears of it, as a window blocked by a modal one does; null: none.
HWND g_hand_to = nullptr;
// Whether a press takes the capture and its release lets it go, as the
// library's windows do.
bool g_capture_on_press = false;
// A message the procedure throws at, once; 0: none.
UINT g_throw_once_at = 0;

LRESULT Record(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    g_seen.push_back(Seen{hwnd, message, wparam, lparam});
    if (g_throw_once_at != 0 && message == g_throw_once_at) {
        g_throw_once_at = 0;
        throw "dx < MAX_LINE_LENGTH";
    }
    if (message == WM_MOUSEACTIVATE)
        return g_mouse_activate;
    if (g_capture_on_press && message == WM_LBUTTONDOWN)
        SetCapture(hwnd);
    if (g_capture_on_press && message == WM_LBUTTONUP)
        ReleaseCapture();
    if (message == WM_WINDOWPOSCHANGING && g_block_zorder)
        reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOZORDER;
    if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE && g_hand_to != nullptr &&
        hwnd != g_hand_to)
        SetWindowPos(g_hand_to, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Every test registers the recording class and destroys what it made.
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(W32_HeadlessInUse());
        g_seen.clear();
        g_mouse_activate = MA_ACTIVATE;
        g_block_zorder = false;
        g_hand_to = nullptr;
        g_capture_on_press = false;
        g_throw_once_at = 0;
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Record;
        wc.cbWndExtra = 20;
        wc.lpszClassName = "Test:Record";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override
    {
        for (HWND h : made)
            DestroyWindow(h);
        EXPECT_TRUE(UnregisterClassA("Test:Record", nullptr));
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
        W32_HeadlessMouse(0, 0, 0);
    }
    HWND Make(int x, int y, int w, int h, DWORD ex_style = 0)
    {
        HWND hwnd = CreateWindowExA(ex_style, "Test:Record", "t", WS_POPUP, x, y, w, h, nullptr,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        made.push_back(hwnd);
        return hwnd;
    }
    // The messages taken from the queue, in order.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            DispatchMessageA(&m);
        }
        return out;
    }
    std::vector<UINT> SeenMessages(HWND hwnd)
    {
        std::vector<UINT> out;
        for (const Seen& s : g_seen)
            if (s.hwnd == hwnd)
                out.push_back(s.message);
        return out;
    }
    std::vector<HWND> made;
};

TEST_F(Windows, ClassesAreUniqueByNameAndOutliveNoWindow)
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Record;
    wc.lpszClassName = "TEST:record"; // letter case does not count
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    HWND w = Make(0, 0, 10, 10);
    EXPECT_FALSE(UnregisterClassA("Test:Record", nullptr)); // a window of it lives
    char name[64];
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 11);
    EXPECT_STREQ(name, "Test:Record");
    EXPECT_EQ(GetClassNameA(w, name, 5), 4); // cut, terminated
    EXPECT_STREQ(name, "Test");
    EXPECT_EQ(
        CreateWindowExA(0, "No:Such", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(Windows, WordsHoldPointersAnd32BitValuesWithinTheExtraBytes)
{
    HWND w = Make(0, 0, 10, 10);
    int object;
    EXPECT_EQ(SetWindowLongPtrA(w, 0, LONG_PTR(&object)), 0);
    EXPECT_EQ(SetWindowLongA(w, 8, LONG(0xCA11BABEu)), 0);
    EXPECT_EQ(SetWindowLongA(w, 16, 7), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, 0), LONG_PTR(&object));
    EXPECT_EQ(DWORD(GetWindowLongA(w, 8)), 0xCA11BABEu);
    EXPECT_EQ(GetWindowLongA(w, 16), 7);
    // Words that do not fit in the 20 bytes are 0 and are not written.
    EXPECT_EQ(GetWindowLongA(w, 17), 0);
    EXPECT_EQ(SetWindowLongA(w, 20, 5), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, 16), 0);
    EXPECT_EQ(GetWindowLongA(nullptr, 0), 0);
}

TEST_F(Windows, PostedMessagesComeInOrderBeforeInputAndPaint)
{
    HWND w = Make(10, 10, 50, 50);
    ShowWindow(w, SW_SHOWNOACTIVATE); // shown: the whole window needs painting
    W32_HeadlessMouse(20, 20, 0);
    PostMessageA(w, WM_USER + 1, 1, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 2, 0);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_USER + 1);
    EXPECT_EQ(got[0].hwnd, w);
    EXPECT_EQ(got[1].message, WM_USER + 2);
    EXPECT_EQ(got[1].hwnd, nullptr);
    EXPECT_EQ(got[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[3].message, WM_PAINT); // served by the default handling: no more paints
    RECT r;
    EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));

    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// GetInputState: a key or a button message waiting counts; the pointer's
// motion, a posted message or a pending paint alone do not, nor what was
// taken already.
TEST_F(Windows, InputStateTellsOfKeysAndButtonsWaiting)
{
    HWND w = Make(10, 10, 50, 50);
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    Drain();
    EXPECT_FALSE(GetInputState());
    struct Case {
        const char* what;
        std::function<void()> give;
        bool input;
    } const cases[] = {
        {"a motion", [] { W32_HeadlessMouse(20, 20, 0); }, false},
        {"a post", [w] { PostMessageA(w, WM_USER + 1, 0, 0); }, false},
        {"a paint", [w] { InvalidateRect(w, nullptr, FALSE); }, false},
        {"a press", [] { W32_HeadlessMouse(22, 20, MK_LBUTTON); }, true},
        {"a release", [] { W32_HeadlessMouse(22, 20, 0); }, true},
        {"a key", [] { W32_HeadlessKey('A', 0x1E, false, true); }, true},
        {"a key let go", [] { W32_HeadlessKey('A', 0x1E, false, false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.give();
        EXPECT_EQ(GetInputState() != FALSE, c.input);
        Drain();
        EXPECT_FALSE(GetInputState());
    }
}

TEST_F(Windows, APostFromAnotherThreadWakesTheWait)
{
    DWORD me = GetCurrentThreadId();
    std::thread other([me] { PostThreadMessageA(me, 0x8001, 0, 0); });
    DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, 0xBF);
    other.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, 0x8001u);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0xBF), WAIT_TIMEOUT);
}

// What a thread puts in its own queue (a post, a paint asked for) wakes
// nothing: its wait looks at the queue before it sleeps. Another thread's
// post wakes it, once.
TEST_F(Windows, OnlyAnotherThreadsMessageWakesTheWait)
{
    HWND w = Make(10, 10, 50, 50);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Drain();
    const unsigned long before = W32_QueueWakeUps();
    RECT r{0, 0, 5, 5};
    InvalidateRect(w, &r, FALSE);
    PostMessageA(w, WM_USER + 1, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    EXPECT_EQ(W32_QueueWakeUps(), before);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(Drain().size(), 3u);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

    DWORD me = GetCurrentThreadId();
    std::thread other([me] { PostThreadMessageA(me, WM_USER + 3, 0, 0); });
    other.join();
    EXPECT_EQ(W32_QueueWakeUps(), before + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(Windows, TheWaitAnswersForHandlesBeforeTheQueue)
{
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    SetEvent(events[1]);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT),
              WAIT_OBJECT_0 + 1); // manual: stays
    ResetEvent(events[1]);
    std::thread other([&] { SetEvent(events[0]); });
    other.join();
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // Auto-reset: the answer cleared it; the queue is next.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
    // A mask without posted messages does not answer for them.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_KEY), WAIT_TIMEOUT);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

TEST_F(Windows, ShowingActivatesUnlessAskedNotTo)
{
    HWND a = Make(0, 0, 20, 20);
    HWND b = Make(30, 0, 20, 20);
    ShowWindow(a, SW_SHOWNOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    g_seen.clear();
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);
    std::vector<UINT> seen = SeenMessages(b);
    EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SHOWWINDOW)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_ACTIVATE)), seen.end());
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), a);
    // b was told it lost the activation, with a as the other window.
    bool told = false;
    for (const Seen& s : g_seen)
        if (s.hwnd == b && s.message == WM_ACTIVATE && LOWORD(s.wparam) == WA_INACTIVE &&
            HWND(s.lparam) == a)
            told = true;
    EXPECT_TRUE(told);

    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    // The activation passes on to the window still shown.
    EXPECT_EQ(GetActiveWindow(), b);
    bool minimized = false, deactivated_minimized = false;
    for (const Seen& s : g_seen) {
        if (s.hwnd == a && s.message == WM_SIZE && s.wparam == SIZE_MINIMIZED)
            minimized = true;
        // The window losing the activation is told its own minimised state.
        if (s.hwnd == a && s.message == WM_ACTIVATE && LOWORD(s.wparam) == WA_INACTIVE &&
            HIWORD(s.wparam) != 0)
            deactivated_minimized = true;
    }
    EXPECT_TRUE(minimized);
    EXPECT_TRUE(deactivated_minimized);
}

TEST_F(Windows, AnActiveWindowThatGoesHandsTheKeyboardToItsOwnerOrTheTopWindow)
{
    enum Gone { HIDDEN, MINIMISED, DESTROYED };
    enum Heir { OWNER, OTHER, PALETTE, NONE };
    struct Case {
        const char* name;
        Gone gone;
        bool owner_shown, other_shown, palette_shown;
        Heir heir;
    } const cases[] = {
        // The owner wins over the application window and the palette above it.
        {"hidden", HIDDEN, true, true, true, OWNER},
        {"minimised", MINIMISED, true, true, true, OWNER},
        {"destroyed", DESTROYED, true, true, true, OWNER},
        // Without a shown owner: the top application window, never mind
        // the palette above it; a palette only when nothing else is shown.
        {"owner hidden", HIDDEN, false, true, true, OTHER},
        {"only a palette", DESTROYED, false, false, true, PALETTE},
        {"nothing shown", HIDDEN, false, false, false, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [](int x, DWORD ex_style, HWND owner) {
            return CreateWindowExA(ex_style, "Test:Record", "t", WS_POPUP, x, 0, 40, 40, owner,
                                   nullptr, nullptr, nullptr);
        };
        HWND other = make(0, 0, nullptr);
        HWND owner = make(50, 0, nullptr);
        HWND palette = make(100, WS_EX_TOOLWINDOW, nullptr);
        HWND dialog = make(150, WS_EX_TOOLWINDOW, owner);
        // Shown in this order: the palette ends above both application
        // windows, the owner above the other one.
        for (HWND h : {other, owner, palette})
            ShowWindow(h, SW_SHOW);
        if (!c.owner_shown)
            ShowWindow(owner, SW_HIDE);
        if (!c.other_shown)
            ShowWindow(other, SW_HIDE);
        if (!c.palette_shown)
            ShowWindow(palette, SW_HIDE);
        ShowWindow(dialog, SW_SHOW);
        ASSERT_EQ(GetActiveWindow(), dialog);
        Drain();
        g_seen.clear();

        if (c.gone == HIDDEN)
            ShowWindow(dialog, SW_HIDE);
        else if (c.gone == MINIMISED)
            ShowWindow(dialog, SW_MINIMIZE);
        else
            DestroyWindow(dialog);
        const HWND heirs[] = {owner, other, palette, nullptr};
        const HWND heir = heirs[c.heir];
        EXPECT_EQ(GetActiveWindow(), heir);
        EXPECT_EQ(GetFocus(), heir);
        // Told as a user's activation is told: active, with the window that
        // went as the other one; the focus follows.
        bool activated = false, focused = false;
        for (const Seen& s : g_seen) {
            activated = activated || (s.hwnd == heir && s.message == WM_ACTIVATE &&
                                      LOWORD(s.wparam) == WA_ACTIVE && HWND(s.lparam) == dialog);
            focused = focused || (s.hwnd == heir && s.message == WM_SETFOCUS);
        }
        EXPECT_EQ(activated, heir != nullptr);
        EXPECT_EQ(focused, heir != nullptr);
        // The next key goes there.
        W32_HeadlessKey('A', 0x1E, false, true);
        W32_HeadlessKey('A', 0x1E, false, false);
        HWND keyed = nullptr;
        for (const MSG& m : Drain())
            if (m.message == WM_KEYDOWN)
                keyed = m.hwnd;
        EXPECT_EQ(keyed, heir);

        for (HWND h : {dialog, palette, owner, other})
            if (IsWindow(h))
                DestroyWindow(h);
    }
}

TEST_F(Windows, AHiddenWindowHoldingOnlyTheFocusGivesItBackToTheActiveOne)
{
    HWND main = Make(0, 0, 40, 40);
    HWND palette = Make(50, 0, 40, 40, WS_EX_TOOLWINDOW);
    ShowWindow(palette, SW_SHOWNOACTIVATE);
    ShowWindow(main, SW_SHOW);
    // A click into the palette gives it the keyboard, not the activation.
    SetFocus(palette);
    ASSERT_EQ(GetActiveWindow(), main);
    ShowWindow(palette, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);
}

// A window that passes the activation on while it hears of it (the
// owner of a modal window) leaves the keyboard where the activation went,
// however it was activated: the focus does not come back to it (on a
// display server, that focus would activate it again, without end).
TEST_F(Windows, AnActivationPassedOnTakesTheFocusAlong)
{
    HWND blocked = Make(0, 0, 40, 40);
    HWND modal = Make(10, 10, 20, 20);
    ShowWindow(blocked, SW_SHOW);
    ShowWindow(modal, SW_SHOW);
    g_hand_to = modal;
    const struct {
        const char* name;
        void (*activate)(HWND);
    } ways[] = {
        {"shown", [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"set active", [](HWND h) { SetActiveWindow(h); }},
        {"clicked",
         [](HWND) {
             W32_HeadlessMouse(2, 2, MK_LBUTTON);
             W32_HeadlessMouse(2, 2, 0);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SetActiveWindow(modal);
        ASSERT_EQ(GetFocus(), modal);
        way.activate(blocked);
        EXPECT_EQ(GetActiveWindow(), modal);
        EXPECT_EQ(GetFocus(), modal);
        Drain();
    }
}

namespace {

// Every top-level window, top first, as EnumWindows lists them.
std::vector<HWND> TopLevels()
{
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        LPARAM(&all));
    return all;
}

} // namespace

// A thread's windows, top first, as EnumWindows lists them: those another
// thread made are not among them, and the walk stops when told.
TEST_F(Windows, AThreadsWindowsAreItsOwnInTheScreensOrder)
{
    HWND low = Make(0, 0, 100, 100);
    HWND top = Make(50, 50, 100, 100, WS_EX_TOPMOST);
    HWND mid = Make(25, 25, 100, 100);
    HWND elsewhere = nullptr;
    std::thread other([&elsewhere] {
        elsewhere = CreateWindowExA(0, "Test:Record", "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    });
    other.join();
    ASSERT_NE(elsewhere, nullptr);
    auto listed = [](DWORD thread, size_t most) {
        struct Walk {
            std::vector<HWND> seen;
            size_t most;
        } walk{{}, most};
        EnumThreadWindows(
            thread,
            [](HWND h, LPARAM p) {
                Walk* w = reinterpret_cast<Walk*>(p);
                w->seen.push_back(h);
                return w->seen.size() < w->most ? TRUE : FALSE;
            },
            LPARAM(&walk));
        return walk.seen;
    };
    const std::vector<HWND> all = TopLevels();
    std::vector<HWND> mine;
    for (HWND h : all)
        if (h != elsewhere)
            mine.push_back(h);
    EXPECT_EQ(listed(GetCurrentThreadId(), 100), mine);
    EXPECT_EQ(listed(GetCurrentThreadId(), 2), std::vector<HWND>(mine.begin(), mine.begin() + 2));
    for (HWND h : {low, top, mid})
        EXPECT_NE(std::find(mine.begin(), mine.end(), h), mine.end());
    EXPECT_FALSE(EnumThreadWindows(GetCurrentThreadId(), nullptr, 0));
    DestroyWindow(elsewhere);
}

TEST_F(Windows, TopmostWindowsStayAboveAndTheOrderIsWhatTheScreenShows)
{
    HWND low = Make(0, 0, 100, 100);
    HWND top = Make(50, 50, 100, 100, WS_EX_TOPMOST);
    HWND mid = Make(25, 25, 100, 100);
    for (HWND h : {low, top, mid})
        ShowWindow(h, SW_SHOWNOACTIVATE);
    const std::vector<HWND> order = TopLevels();
    EXPECT_EQ(order, (std::vector<HWND>{top, mid, low}));
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), top);
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), mid);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), low);
    EXPECT_EQ(WindowFromPoint(POINT{500, 500}), nullptr);

    SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), top);
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), low);
    // The window procedure may keep a window where it is.
    g_block_zorder = true;
    SetWindowPos(mid, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), low);
    g_block_zorder = false;
    SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(mid, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), mid);
}

TEST_F(Windows, MovesAndSizesReachTheWindowProcedure)
{
    HWND w = Make(10, 20, 30, 40);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Drain();
    g_seen.clear();
    MoveWindow(w, -5, 7, 60, 40, TRUE);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.right, 55);
    bool move = false, size = false;
    for (const Seen& s : g_seen) {
        if (s.message == WM_MOVE)
            move = GET_X_LPARAM(s.lparam) == -5 && GET_Y_LPARAM(s.lparam) == 7;
        if (s.message == WM_SIZE)
            size = LOWORD(s.lparam) == 60 && HIWORD(s.lparam) == 40;
    }
    EXPECT_TRUE(move);
    EXPECT_TRUE(size);
    // Only the new part needs painting.
    ASSERT_TRUE(GetUpdateRect(w, &r, FALSE));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 60);

    // What the user does comes the same way; a close request is sent.
    g_seen.clear();
    W32_HeadlessMoveBySystem(w, RECT{100, 100, 160, 140});
    ASSERT_EQ(SeenMessages(w), (std::vector<UINT>{WM_MOVE}));
    W32_HeadlessCloseBySystem(w);
    EXPECT_FALSE(IsWindow(w)); // the default handling destroyed it
    made.clear();
}

TEST_F(Windows, UpdateRegionsAndPaintingAreKeptPerWindow)
{
    HWND w = Make(0, 0, 100, 80);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    ValidateRect(w, nullptr);
    RECT r{10, 10, 20, 20};
    InvalidateRect(w, &r, FALSE);
    RECT more{50, 5, 200, 15}; // cut at the client area
    InvalidateRect(w, &more, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 100);
    EXPECT_EQ(u.bottom, 20);
    RECT top_part{0, 0, 100, 12};
    ValidateRect(w, &top_part);
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.top, 12);

    g_seen.clear();
    UpdateWindow(w); // the paint is served at once
    ASSERT_EQ(SeenMessages(w), (std::vector<UINT>{WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    g_seen.clear();
    UpdateWindow(w);
    EXPECT_TRUE(SeenMessages(w).empty());

    PAINTSTRUCT ps;
    InvalidateRect(w, &r, TRUE);
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    EXPECT_EQ(SeenMessages(w).back(), UINT(WM_ERASEBKGND));
    EndPaint(w, &ps);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
}

// One 2 x 2 DIB in every depth the library hands over, painted at (3, 4):
// the top-left pixel red, top-right green, bottom-left blue, bottom-right
// white.
struct DibCase {
    const char* name;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
    std::vector<unsigned char> top_row, bottom_row; // each padded to 4 bytes
};

TEST_F(Windows, DIBsOfEveryDepthReachTheScreenAsTheirColours)
{
    const DibCase cases[] = {
        {"565",
         16,
         BI_BITFIELDS,
         {0xF800, 0x07E0, 0x001F},
         {0x00, 0xF8, 0xE0, 0x07},
         {0x1F, 0x00, 0xFF, 0xFF}},
        {"555 bit fields",
         16,
         BI_BITFIELDS,
         {0x7C00, 0x03E0, 0x001F},
         {0x00, 0x7C, 0xE0, 0x03},
         {0x1F, 0x00, 0xFF, 0x7F}},
        {"555", 16, BI_RGB, {0, 0, 0}, {0x00, 0x7C, 0xE0, 0x03}, {0x1F, 0x00, 0xFF, 0x7F}},
        {"24",
         24,
         BI_RGB,
         {0, 0, 0},
         {0, 0, 0xFF, 0, 0xFF, 0, 0, 0},
         {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"32",
         32,
         BI_RGB,
         {0, 0, 0},
         {0, 0, 0xFF, 0, 0, 0xFF, 0, 0},
         {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}},
    };
    HWND w = Make(100, 100, 20, 20);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    for (const DibCase& c : cases) {
        for (bool top_down : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (top_down ? " top-down" : " bottom-up"));
            BITMAPINFO info;
            std::memset(&info, 0, sizeof info);
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = 2;
            info.bmiHeader.biHeight = top_down ? -2 : 2;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = c.bits;
            info.bmiHeader.biCompression = c.compression;
            std::memcpy(info.bmiColors, c.masks, sizeof c.masks);
            std::vector<unsigned char> bits = top_down ? c.top_row : c.bottom_row;
            const std::vector<unsigned char>& second = top_down ? c.bottom_row : c.top_row;
            bits.insert(bits.end(), second.begin(), second.end());
            HDC dc = GetDC(w);
            EXPECT_EQ(
                SetDIBitsToDevice(dc, 3, 4, 2, 2, 0, 0, 0, 2, bits.data(), &info, DIB_RGB_COLORS),
                2);
            EXPECT_EQ(W32_HeadlessScreenPixel(103, 104), 0xFF0000u);
            EXPECT_EQ(W32_HeadlessScreenPixel(104, 104), 0x00FF00u);
            EXPECT_EQ(W32_HeadlessScreenPixel(103, 105), 0x0000FFu);
            EXPECT_EQ(W32_HeadlessScreenPixel(104, 105), 0xFFFFFFu);
            // The source row is counted from the DIB's bottom: y_src 1 and
            // one row is the DIB's top row.
            EXPECT_EQ(
                SetDIBitsToDevice(dc, 10, 10, 2, 1, 0, 1, 0, 2, bits.data(), &info, DIB_RGB_COLORS),
                1);
            EXPECT_EQ(W32_HeadlessScreenPixel(110, 110), 0xFF0000u);
            EXPECT_EQ(W32_HeadlessScreenPixel(111, 110), 0x00FF00u);
        }
    }
}

TEST_F(Windows, PaintingKeepsInsideThePaintRectangleAndTheWindow)
{
    HWND w = Make(0, 0, 10, 10);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    std::vector<uint32_t> white(16 * 16, 0xFFFFFFu);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    ValidateRect(w, nullptr);
    RECT r{2, 2, 4, 4};
    InvalidateRect(w, &r, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    SetDIBitsToDevice(dc, 0, 0, 16, 16, 0, 0, 0, 16, white.data(), &info, DIB_RGB_COLORS);
    EndPaint(w, &ps);
    uint32_t p = 1;
    EXPECT_TRUE(W32_HeadlessWindowPixel(w, 2, 3, p));
    EXPECT_EQ(p, 0xFFFFFFu);
    EXPECT_TRUE(W32_HeadlessWindowPixel(w, 4, 3, p));
    EXPECT_EQ(p, 0u);
    // Outside a paint: the whole window, never beyond it.
    SetDIBitsToDevice(GetDC(w), 0, 0, 16, 16, 0, 0, 0, 16, white.data(), &info, DIB_RGB_COLORS);
    EXPECT_TRUE(W32_HeadlessWindowPixel(w, 9, 9, p));
    EXPECT_EQ(p, 0xFFFFFFu);
    EXPECT_FALSE(W32_HeadlessWindowPixel(w, 10, 9, p));
    EXPECT_EQ(W32_HeadlessScreenPixel(10, 9), 0u);
    // A paint whose erasing throws ends: outside a paint, a drawing
    // reaches the whole window again.
    RECT erased{6, 6, 8, 8};
    InvalidateRect(w, &erased, TRUE);
    g_throw_once_at = WM_ERASEBKGND;
    EXPECT_ANY_THROW(BeginPaint(w, &ps));
    ASSERT_EQ(g_throw_once_at, 0u);
    std::vector<uint32_t> red(16 * 16, 0xFF0000u);
    SetDIBitsToDevice(GetDC(w), 0, 0, 16, 16, 0, 0, 0, 16, red.data(), &info, DIB_RGB_COLORS);
    EXPECT_TRUE(W32_HeadlessWindowPixel(w, 1, 1, p));
    EXPECT_EQ(p, 0xFF0000u);
    // Bad descriptions are refused.
    info.bmiHeader.biBitCount = 8;
    EXPECT_EQ(
        SetDIBitsToDevice(GetDC(w), 0, 0, 16, 16, 0, 0, 0, 16, white.data(), &info, DIB_RGB_COLORS),
        0);
}

// Parts set from words at once show what each part's own copy shows:
// seeded random parts (over one another, across the window's edges, empty
// ones), outside a paint and inside one, set on one window in one call and
// on its twin one SetDIBitsToDevice a part.
TEST_F(Windows, PartsSetFromWordsShowAsTheirCopiesOneByOne)
{
    const int width = 40, height = 30;
    HWND together = Make(0, 0, width, height);
    HWND one_by_one = Make(100, 0, width, height);
    ShowWindow(together, SW_SHOWNOACTIVATE);
    ShowWindow(one_by_one, SW_SHOWNOACTIVATE);
    Drain();
    std::mt19937 random(1216);
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const bool in_paint = round % 3 == 1;
        std::vector<RECT> parts;
        std::vector<DWORD> words;
        const int count = pick(0, 12);
        for (int i = 0; i < count; ++i) {
            const LONG left = pick(-10, width + 5), top = pick(-10, height + 5);
            const RECT r{left, top, left + pick(-2, 25), top + pick(-2, 20)};
            parts.push_back(r);
            const long n =
                std::max<long>(0, r.right - r.left) * std::max<long>(0, r.bottom - r.top);
            if (r.right > r.left && r.bottom > r.top)
                for (long k = 0; k < n; ++k)
                    words.push_back(DWORD(random()) & 0xFFFFFFu);
        }
        const RECT paint{LONG(pick(0, 20)), LONG(pick(0, 15)), LONG(pick(20, 40)),
                         LONG(pick(15, 30))};
        for (HWND w : {together, one_by_one}) {
            PAINTSTRUCT ps;
            HDC dc;
            if (in_paint) {
                ValidateRect(w, nullptr);
                InvalidateRect(w, &paint, FALSE);
                dc = BeginPaint(w, &ps);
            } else {
                dc = GetDC(w);
            }
            if (w == together) {
                EXPECT_TRUE(
                    W32_SetWordsToDevice(dc, parts.data(), int(parts.size()), words.data()));
            } else {
                const DWORD* at = words.data();
                for (const RECT& r : parts) {
                    if (r.right <= r.left || r.bottom <= r.top)
                        continue;
                    BITMAPINFO info;
                    std::memset(&info, 0, sizeof info);
                    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                    info.bmiHeader.biWidth = r.right - r.left;
                    info.bmiHeader.biHeight = -(r.bottom - r.top);
                    info.bmiHeader.biPlanes = 1;
                    info.bmiHeader.biBitCount = 32;
                    SetDIBitsToDevice(dc, r.left, r.top, DWORD(r.right - r.left),
                                      DWORD(r.bottom - r.top), 0, 0, 0, UINT(r.bottom - r.top), at,
                                      &info, DIB_RGB_COLORS);
                    at += size_t(r.right - r.left) * size_t(r.bottom - r.top);
                }
            }
            if (in_paint)
                EndPaint(w, &ps);
            else
                ReleaseDC(w, dc);
        }
        long differ = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differ += W32_HeadlessScreenPixel(x, y) != W32_HeadlessScreenPixel(100 + x, y);
        EXPECT_EQ(differ, 0);
    }
    EXPECT_FALSE(W32_SetWordsToDevice(nullptr, nullptr, 0, nullptr));
    RECT r{0, 0, 1, 1};
    EXPECT_FALSE(W32_SetWordsToDevice(GetDC(together), &r, 1, nullptr));
}

TEST_F(Windows, AClickGivesMoveThenButtonMessagesInClientCoordinates)
{
    HWND w = Make(100, 80, 200, 150);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Drain();
    g_mouse_activate = MA_NOACTIVATE;
    W32_HeadlessMouse(150, 120, MK_LBUTTON);
    W32_HeadlessMouse(150, 120, 0);
    std::vector<MSG> got = Drain();
    std::vector<MSG> mouse;
    for (const MSG& m : got)
        if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP)
            mouse.push_back(m);
    ASSERT_EQ(mouse.size(), 4u);
    EXPECT_EQ(mouse[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(mouse[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(mouse[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(mouse[1].lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(mouse[1].lParam), 40);
    EXPECT_EQ(mouse[3].message, WM_LBUTTONUP);
    EXPECT_EQ(mouse[3].wParam & MK_LBUTTON, 0u);
    // Not activated: the procedure said so.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    std::vector<UINT> seen = SeenMessages(w);
    EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SETCURSOR)), seen.end());

    // With the capture, the pointer outside still goes to the window, with
    // coordinates that may be negative.
    SetCapture(w);
    EXPECT_EQ(W32_HeadlessGrab(), w);
    W32_HeadlessMouse(90, 70, MK_RBUTTON);
    got = Drain();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.back().message, WM_RBUTTONDOWN);
    EXPECT_EQ(got.back().hwnd, w);
    EXPECT_EQ(GET_X_LPARAM(got.back().lParam), -10);
    ReleaseCapture();
    EXPECT_EQ(W32_HeadlessGrab(), nullptr);
    // Nothing under the pointer: the window it was in hears only that it
    // left, and only once.
    W32_HeadlessMouse(90, 70, 0);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_MOUSELEAVE);
    EXPECT_EQ(got[0].hwnd, w);
    W32_HeadlessMouse(80, 70, 0);
    EXPECT_TRUE(Drain().empty());
}

// A press the program has not taken yet (nor so the capture it takes at a
// press), then a drag out of every window and the release there, as a
// quick gesture on a busy program comes: the display gives them all to the
// pressed window, and so does the routing. Once the buttons are up the
// pointer outside is no window's.
TEST_F(Windows, AReleaseOutsideBeforeTheProgramTookThePressComesToThePressedWindow)
{
    HWND w = Make(100, 80, 200, 150);
    HWND other = Make(400, 80, 100, 100);
    ShowWindow(w, SW_SHOW);
    ShowWindow(other, SW_SHOWNOACTIVATE);
    Drain();
    W32_HeadlessMouse(150, 120, 0);
    W32_HeadlessMouse(150, 120, MK_LBUTTON);
    W32_HeadlessMouse(60, 40, MK_LBUTTON);   // over no window
    W32_HeadlessMouse(450, 120, MK_LBUTTON); // over the other one
    W32_HeadlessMouse(20, 500, 0);           // released over none
    std::vector<MSG> got = Drain();
    std::vector<std::pair<UINT, POINT>> mouse;
    for (const MSG& m : got) {
        if (m.message < WM_MOUSEMOVE || m.message > WM_MBUTTONUP)
            continue;
        EXPECT_EQ(m.hwnd, w) << m.message;
        mouse.emplace_back(m.message, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    }
    ASSERT_FALSE(mouse.empty());
    EXPECT_EQ(mouse.back().first, UINT(WM_LBUTTONUP));
    EXPECT_EQ(mouse.back().second.x, -80);
    EXPECT_EQ(mouse.back().second.y, 420);
    const auto down = std::find_if(mouse.begin(), mouse.end(),
                                   [](const auto& m) { return m.first == WM_LBUTTONDOWN; });
    ASSERT_NE(down, mouse.end());
    std::vector<POINT> moves;
    for (auto m = down; m != mouse.end(); ++m)
        if (m->first == WM_MOUSEMOVE)
            moves.push_back(m->second);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].x, -40);
    EXPECT_EQ(moves[1].x, 350);
    EXPECT_EQ(GetCapture(), nullptr);
    // The gesture over, the pointer outside is no window's but for the
    // leave of the one it was in; a press over the other window is its own.
    W32_HeadlessMouse(30, 500, 0);
    for (const MSG& m : Drain())
        EXPECT_FALSE(m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP) << m.message;
    W32_HeadlessMouse(450, 120, MK_LBUTTON);
    W32_HeadlessMouse(450, 120, 0);
    int others = 0;
    for (const MSG& m : Drain()) {
        if (m.message < WM_MOUSEMOVE || m.message > WM_MBUTTONUP)
            continue;
        EXPECT_EQ(m.hwnd, other) << m.message;
        others += m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP;
    }
    EXPECT_EQ(others, 2);
}

// A click on one window whose press the program took (and with it the
// capture) before the rest came: the release, then a drag on another
// window, all read before the program took the release, and a key. The
// release lets the capture go; the drag is the other window's, not the
// clicked one's, and the key comes after it.
TEST_F(Windows, ADragRightAfterAClickGoesWhereThePointerIsOnceTheClickLetTheCaptureGo)
{
    HWND palette = Make(0, 0, 50, 50);
    HWND page = Make(100, 0, 200, 200);
    ShowWindow(page, SW_SHOW);
    ShowWindow(palette, SW_SHOWNOACTIVATE);
    g_mouse_activate = MA_NOACTIVATE;
    g_capture_on_press = true;
    Drain();
    W32_HeadlessMouse(20, 20, 0);
    W32_HeadlessMouse(20, 20, MK_LBUTTON);
    Drain();
    ASSERT_EQ(GetCapture(), palette);
    W32_HeadlessMouse(20, 20, 0);
    W32_HeadlessMouse(150, 50, 0);
    W32_HeadlessMouse(150, 50, MK_LBUTTON);
    W32_HeadlessMouse(200, 100, MK_LBUTTON);
    W32_HeadlessMouse(250, 150, 0);
    W32_HeadlessKey(VK_DELETE, 0x53, true, true);
    std::vector<std::pair<HWND, UINT>> buttons;
    for (const MSG& m : Drain())
        if (m.message != WM_MOUSEMOVE)
            buttons.emplace_back(m.hwnd, m.message);
    const std::vector<std::pair<HWND, UINT>> want = {
        {palette, WM_LBUTTONUP}, {page, WM_LBUTTONDOWN}, {page, WM_LBUTTONUP}, {page, WM_KEYDOWN}};
    EXPECT_EQ(buttons, want);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A window procedure that throws while a report is routed to it (asked
// for the cursor as the pointer comes): the exception reaches the one who
// reported, and the input reported after it is routed all the same, in
// its order, pointer and keys.
TEST_F(Windows, RoutingThatThrowsOnceLeavesLaterInputRouted)
{
    HWND w = Make(0, 0, 50, 50);
    ShowWindow(w, SW_SHOW);
    Drain();
    g_throw_once_at = WM_SETCURSOR;
    EXPECT_ANY_THROW(W32_HeadlessMouse(20, 20, 0));
    ASSERT_EQ(g_throw_once_at, 0u);
    W32_HeadlessMouse(25, 20, 0);
    W32_HeadlessMouse(25, 20, MK_LBUTTON);
    W32_HeadlessMouse(25, 20, 0);
    W32_HeadlessKey(VK_DELETE, 0x53, true, true);
    std::vector<UINT> got;
    for (const MSG& m : Drain()) {
        EXPECT_EQ(m.hwnd, w);
        if (m.message == WM_MOUSEMOVE) {
            EXPECT_EQ(m.lParam, MAKELPARAM(25, 20));
        }
        got.push_back(m.message);
    }
    const std::vector<UINT> want = {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONDOWN,
                                    WM_MOUSEMOVE, WM_LBUTTONUP, WM_KEYDOWN};
    EXPECT_EQ(got, want);
    W32_HeadlessKey(VK_DELETE, 0x53, true, false);
    Drain();
}

// A window procedure that throws while a press or a release is routed to
// it (asked for the cursor, or for the activation) leaves the button as
// the program was told it: a press it was not told of has no release, a
// button still down at the next report is pressed then, and a release it
// was not told of comes with the next report.
TEST_F(Windows, AButtonIsHeldAsTheProgramWasToldWhenRoutingThrows)
{
    HWND w = Make(0, 0, 50, 50);
    HWND other = Make(100, 0, 50, 50);
    ShowWindow(w, SW_SHOW);
    ShowWindow(other, SW_SHOW);
    const struct {
        const char* name;
        unsigned before;   // the buttons reported first, routed as they come
        UINT throw_at;     // while the next report is routed
        unsigned throwing; // the buttons of that report
        std::vector<unsigned> then;
        std::vector<UINT> want; // from the throwing report on
    } cases[] = {
        {"cursor at the press", 0, WM_SETCURSOR, MK_LBUTTON, {0}, {WM_MOUSEMOVE}},
        {"activation at the press",
         0,
         WM_MOUSEACTIVATE,
         MK_LBUTTON,
         {0},
         {WM_MOUSEMOVE, WM_MOUSEMOVE}},
        {"cursor at the press, the button still down",
         0,
         WM_SETCURSOR,
         MK_LBUTTON,
         {MK_LBUTTON, 0},
         {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}},
        {"cursor at the release", MK_LBUTTON, WM_SETCURSOR, 0, {0}, {WM_MOUSEMOVE, WM_LBUTTONUP}},
        {"cursor at the second press",
         MK_LBUTTON,
         WM_SETCURSOR,
         MK_LBUTTON | MK_RBUTTON,
         {0},
         {WM_MOUSEMOVE, WM_LBUTTONUP}},
    };
    for (const auto& c : cases) {
        // Another window active: a press asks for the activation.
        SetActiveWindow(other);
        W32_HeadlessMouse(20, 20, 0);
        W32_HeadlessMouse(20, 20, c.before);
        Drain();
        g_throw_once_at = c.throw_at;
        EXPECT_ANY_THROW(W32_HeadlessMouse(20, 20, c.throwing)) << c.name;
        ASSERT_EQ(g_throw_once_at, 0u) << c.name;
        for (unsigned buttons : c.then)
            W32_HeadlessMouse(20, 20, buttons);
        std::vector<UINT> got;
        for (const MSG& m : Drain())
            got.push_back(m.message);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// A change of the system's state is made whatever a window procedure
// throws while it hears of it, and every window concerned hears of it; the
// exception goes on. An activation the window losing it threw at reaches
// the window taking it, with the keyboard; a window whose hiding threw as
// it is destroyed is destroyed; a move that threw does not keep the new
// size untold; a window whose creation threw is not left behind.
TEST_F(Windows, AChangeIsMadeAndToldToAllWhateverAWindowThrowsAtIt)
{
    HWND a = Make(0, 0, 50, 50);
    HWND b = Make(100, 0, 50, 50);
    auto own = [] { return W32_OwnWindows().size(); };
    size_t windows = 0;
    const struct {
        const char* name;
        UINT throw_at;
        std::function<void()> change;
        std::function<void()> check;
    } cases[] = {
        {"activation", WM_ACTIVATE, [&] { SetActiveWindow(b); },
         [&] {
             EXPECT_EQ(GetActiveWindow(), b);
             EXPECT_EQ(GetFocus(), b);
             std::vector<UINT> seen = SeenMessages(b);
             EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_ACTIVATE)), seen.end());
             EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SETFOCUS)), seen.end());
         }},
        {"destruction", WM_SHOWWINDOW, [&] { DestroyWindow(b); },
         [&] {
             EXPECT_FALSE(IsWindow(b));
             EXPECT_EQ(GetActiveWindow(), a);
             std::vector<UINT> seen = SeenMessages(b);
             EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_DESTROY)), seen.end());
         }},
        {"geometry", WM_MOVE,
         [&] {
             W32_SystemGeometry(a, RECT{10, 10, 80, 70});
         },
         [&] {
             std::vector<UINT> seen = SeenMessages(a);
             EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SIZE)), seen.end());
         }},
        {"creation", WM_CREATE, [&] { windows = own(), Make(200, 0, 50, 50); },
         [&] { EXPECT_EQ(own(), windows); }},
    };
    ShowWindow(b, SW_SHOW);
    ShowWindow(a, SW_SHOW);
    for (const auto& c : cases) {
        Drain();
        g_seen.clear();
        g_throw_once_at = c.throw_at;
        EXPECT_ANY_THROW(c.change()) << c.name;
        ASSERT_EQ(g_throw_once_at, 0u) << c.name;
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(Windows, KeysCarryScanExtendedAltRepeatAndReleaseBits)
{
    HWND w = Make(0, 0, 10, 10);
    ShowWindow(w, SW_SHOW);
    Drain();
    W32_HeadlessKey('A', 0x1E, false, true);
    W32_HeadlessKey('A', 0x1E, false, true); // auto-repeat
    W32_HeadlessKey('A', 0x1E, false, false);
    W32_HeadlessKey(VK_RETURN, 0x1C, true, true); // keypad Enter
    W32_HeadlessKey(VK_MENU, 0x38, false, true);
    W32_HeadlessKey('F', 0x21, false, true);
    W32_HeadlessKey('F', 0x21, false, false);
    W32_HeadlessKey(VK_MENU, 0x38, false, false);
    W32_HeadlessKey(VK_RETURN, 0x1C, true, false);
    struct Want {
        UINT message;
        WPARAM vk;
        DWORD lparam;
    } const want[] = {
        {WM_KEYDOWN, 'A', 0x001E0001u},        {WM_KEYDOWN, 'A', 0x401E0001u},
        {WM_KEYUP, 'A', 0xC01E0001u},          {WM_KEYDOWN, VK_RETURN, 0x011C0001u},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001u}, {WM_SYSKEYDOWN, 'F', 0x20210001u},
        {WM_SYSKEYUP, 'F', 0xE0210001u},       {WM_SYSKEYUP, VK_MENU, 0xC0380001u},
        {WM_KEYUP, VK_RETURN, 0xC11C0001u},
    };
    MSG m;
    for (const Want& k : want) {
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, k.message);
        EXPECT_EQ(m.wParam, k.vk);
        EXPECT_EQ(DWORD(m.lParam), k.lparam) << std::hex << m.lParam;
        EXPECT_EQ(m.hwnd, w);
        if (m.message == WM_SYSKEYDOWN && m.wParam == 'F') {
            EXPECT_LT(GetKeyState(VK_MENU), 0); // follows the messages taken
        }
    }
    EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST_F(Windows, ToAsciiAndTranslateGiveTheCharacterOfTheKeyboardState)
{
    struct Case {
        UINT vk;
        std::vector<int> held; // keys down; VK_CAPITAL means toggled
        int want;              // 0: no character
    } const cases[] = {
        {'A', {}, 'a'},
        {'A', {VK_SHIFT}, 'A'},
        {'A', {VK_CAPITAL}, 'A'},
        {'A', {VK_CAPITAL, VK_SHIFT}, 'a'},
        {'A', {VK_CONTROL}, 1},
        {'Z', {VK_CONTROL}, 26},
        {'1', {}, '1'},
        {'1', {VK_SHIFT}, '!'},
        {VK_NUMPAD0 + 7, {}, '7'},
        {VK_SPACE, {}, ' '},
        {VK_LEFT, {}, 0},
        {VK_F1, {}, 0},
        {0xBD, {VK_SHIFT}, '_'},
    };
    for (const Case& c : cases) {
        BYTE state[256] = {};
        for (int k : c.held)
            state[k] = k == VK_CAPITAL ? 1 : 0x80;
        WORD ch = 0;
        int n = ToAscii(c.vk, 0, state, &ch, 0);
        EXPECT_EQ(n, c.want != 0 ? 1 : 0) << c.vk;
        if (c.want != 0) {
            EXPECT_EQ(ch, c.want) << c.vk;
        }
    }

    HWND w = Make(0, 0, 10, 10);
    ShowWindow(w, SW_SHOW);
    Drain();
    W32_HeadlessKey(VK_SHIFT, 0x2A, false, true);
    W32_HeadlessKey('Q', 0x10, false, true);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // Shift
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)); // Q
    EXPECT_TRUE(TranslateMessage(&m));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, WPARAM('Q'));
    W32_HeadlessKey('Q', 0x10, false, false);
    W32_HeadlessKey(VK_SHIFT, 0x2A, false, false);
    Drain();
}

// A window's handle names that window only: once it is destroyed every
// call refuses the handle, even when the windows made since take the
// destroyed record's memory (as the C library hands a freed block to the
// next one of its size), and none of them hears of or changes by it.
TEST_F(Windows, ADestroyedWindowsHandleIsRefusedAndReachesNoWindowMadeSince)
{
    HWND old = Make(0, 0, 40, 30);
    HDC old_dc = GetDC(old);
    ASSERT_NE(old_dc, nullptr);
    HDWP pending = BeginDeferWindowPos(1);
    pending = DeferWindowPos(pending, old, HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(DestroyWindow(old));
    made.erase(std::find(made.begin(), made.end(), old));
    std::vector<HWND> fresh;
    for (int i = 0; i < 8; ++i) {
        HWND w = Make(0, 0, 40, 30);
        ASSERT_NE(w, old);
        ShowWindow(w, SW_SHOWNOACTIVATE);
        SetWindowTextA(w, "neuf");
        fresh.push_back(w);
    }
    Drain();
    g_seen.clear();
    const HWND focus = GetFocus(), active = GetActiveWindow();

    static const unsigned char red_pixel[4] = {0, 0, 0xFF, 0};
    BITMAPINFO red;
    std::memset(&red, 0, sizeof red);
    red.bmiHeader.biSize = sizeof red.bmiHeader;
    red.bmiHeader.biWidth = 1;
    red.bmiHeader.biHeight = 1;
    red.bmiHeader.biPlanes = 1;
    red.bmiHeader.biBitCount = 32;
    RECT r{1, 2, 3, 4};
    POINT p{1, 2};
    char text[16] = "";
    PAINTSTRUCT ps;
    MSG m;
    const struct {
        const char* call;
        std::function<bool()> refused;
    } calls[] = {
        {"IsWindow", [&] { return !IsWindow(old); }},
        {"IsWindowVisible", [&] { return !IsWindowVisible(old); }},
        {"IsIconic", [&] { return !IsIconic(old); }},
        {"PostMessageA", [&] { return !PostMessageA(old, WM_USER + 1, 2, 3); }},
        {"SendMessageA", [&] { return SendMessageA(old, WM_USER + 2, 2, 3) == 0; }},
        {"ShowWindow", [&] { return !ShowWindow(old, SW_HIDE); }},
        {"SetWindowPos",
         [&] { return !SetWindowPos(old, HWND_BOTTOM, 100, 100, 5, 5, SWP_NOACTIVATE); }},
        {"MoveWindow", [&] { return !MoveWindow(old, 200, 200, 9, 9, TRUE); }},
        {"GetWindowRect", [&] { return !GetWindowRect(old, &r); }},
        {"GetClientRect", [&] { return !GetClientRect(old, &r); }},
        {"ClientToScreen", [&] { return !ClientToScreen(old, &p); }},
        {"ScreenToClient", [&] { return !ScreenToClient(old, &p); }},
        {"SetWindowTextA", [&] { return !SetWindowTextA(old, "vieux"); }},
        {"GetWindowTextA", [&] { return GetWindowTextA(old, text, sizeof text) == 0; }},
        {"GetClassNameA", [&] { return GetClassNameA(old, text, sizeof text) == 0; }},
        {"SetWindowLongPtrA", [&] { return SetWindowLongPtrA(old, 0, 77) == 0; }},
        {"SetWindowLongPtrA GWLP_WNDPROC",
         [&] { return SetWindowLongPtrA(old, GWLP_WNDPROC, LONG_PTR(&DefWindowProcA)) == 0; }},
        {"GetWindowLongPtrA", [&] { return GetWindowLongPtrA(old, 0) == 0; }},
        {"InvalidateRect", [&] { return !InvalidateRect(old, nullptr, TRUE); }},
        {"GetUpdateRect", [&] { return !GetUpdateRect(old, &r, FALSE); }},
        {"UpdateWindow", [&] { return !UpdateWindow(old); }},
        {"BeginPaint", [&] { return BeginPaint(old, &ps) == nullptr; }},
        {"GetDC", [&] { return GetDC(old) == nullptr; }},
        {"ReleaseDC", [&] { return ReleaseDC(fresh[0], old_dc) == 0; }},
        {"SetDIBitsToDevice",
         [&] {
             return SetDIBitsToDevice(old_dc, 0, 0, 1, 1, 0, 0, 0, 1, red_pixel, &red,
                                      DIB_RGB_COLORS) == 0;
         }},
        {"SetFocus", [&] { return SetFocus(old) == nullptr && GetFocus() == focus; }},
        {"SetActiveWindow",
         [&] { return SetActiveWindow(old) == nullptr && GetActiveWindow() == active; }},
        {"SetForegroundWindow", [&] { return !SetForegroundWindow(old); }},
        {"SetCapture", [&] { return SetCapture(old) == nullptr && GetCapture() == nullptr; }},
        {"GetWindow", [&] { return GetWindow(old, GW_OWNER) == nullptr; }},
        {"PeekMessageA", [&] { return !PeekMessageA(&m, old, 0, 0, PM_REMOVE); }},
        {"EndDeferWindowPos", [&] { return !EndDeferWindowPos(pending); }},
        {"CreateWindowExA as owner",
         [&] {
             HWND owned = CreateWindowExA(0, "Test:Record", "t", WS_POPUP, 0, 0, 1, 1, old, nullptr,
                                          nullptr, nullptr);
             made.push_back(owned);
             return owned != nullptr && GetWindow(owned, GW_OWNER) == nullptr;
         }},
        {"DestroyWindow", [&] { return !DestroyWindow(old); }},
    };
    for (const auto& c : calls)
        EXPECT_TRUE(c.refused()) << c.call;
    Drain();

    for (HWND w : fresh) {
        EXPECT_TRUE(IsWindow(w));
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_TRUE(SeenMessages(w).empty()) << SeenMessages(w).front();
        RECT at;
        ASSERT_TRUE(GetWindowRect(w, &at));
        EXPECT_TRUE(at.left == 0 && at.top == 0 && at.right == 40 && at.bottom == 30);
        EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 4);
        EXPECT_STREQ(text, "neuf");
        EXPECT_EQ(GetWindowLongPtrA(w, 0), 0);
        uint32_t pixel = 1;
        ASSERT_TRUE(W32_HeadlessWindowPixel(w, 0, 0, pixel));
        EXPECT_NE(pixel, 0x00FF0000u);
    }
}

TEST(SystemMetrics, FramesCaptionsScreenAndCursor)
{
    struct Case {
        int index;
        int want;
    } const cases[] = {
        {SM_CXSIZEFRAME, 4},    {SM_CYSIZEFRAME, 4},    {SM_CXEDGE, 2},      {SM_CYEDGE, 2},
        {SM_CXBORDER, 1},       {SM_CYBORDER, 1},       {SM_CYCAPTION, 20},  {SM_CYSMCAPTION, 17},
        {SM_CXCURSOR, 32},      {SM_CYCURSOR, 32},      {SM_CXSCREEN, 1280}, {SM_CYSCREEN, 1024},
        {SM_CXMAXIMIZED, 1288}, {SM_CYMAXIMIZED, 1032}, {9999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.want) << c.index;
}

} // namespace
