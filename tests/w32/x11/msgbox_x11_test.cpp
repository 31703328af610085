// Message boxes on the X server: the text drawn in the box's core font as
// the program's 8-bit text reads (accents and all), the box over the
// screen until the user answers it with a key or a click, and the answer
// that MessageBoxA returns; a box that stays inside the screen whatever its
// text, returns when it is destroyed from outside, and takes the clicks
// meant for the program's windows while it is up, and under a window manager
// keeps the keys whichever of them the user clicks.
#include "w32/debug.h"
#include "w32/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/windowmanager.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"
#include "w32/x11.h"
#include "w32/x11box.h"

namespace {

// The message box shown on the screen (a top window, or one a window
// manager framed), 0 while there is none.
Window ShownBox(Display* peer)
{
    return XFindWindow(
        peer,
        [&](Window w) {
            return XPropertyText(peer, w, W32_X11_CLASS_PROPERTY) == W32_X11_BOX_CLASS &&
                   XViewable(peer, w);
        },
        2);
}

// Where, in the window, the text shows as the font draws it in black: the
// window's dark pixels there are exactly the text's. (-1, -1) when nowhere.
struct Spot {
    int x = -1, y = -1, w = 0, h = 0;
};

Spot FindText(Display* peer, Window box, const std::string& text)
{
    Spot spot;
    const std::string font_name = XPropertyText(peer, box, W32_X11_BOX_FONT_PROPERTY);
    XFontStruct* font = XLoadQueryFont(peer, font_name.c_str());
    XWindowAttributes a;
    if (font == nullptr || !XGetWindowAttributes(peer, box, &a))
        return spot;
    const int tw = XTextWidth(font, text.data(), int(text.size()));
    const int th = font->ascent + font->descent;
    Pixmap pixmap = XCreatePixmap(peer, box, unsigned(tw), unsigned(th), unsigned(a.depth));
    GC gc = XCreateGC(peer, pixmap, 0, nullptr);
    XSetFont(peer, gc, font->fid);
    XSetForeground(peer, gc, WhitePixel(peer, DefaultScreen(peer)));
    XFillRectangle(peer, pixmap, gc, 0, 0, unsigned(tw), unsigned(th));
    XSetForeground(peer, gc, BlackPixel(peer, DefaultScreen(peer)));
    XDrawString(peer, pixmap, gc, 0, font->ascent, text.data(), int(text.size()));
    XImage* want = XGetImage(peer, pixmap, 0, 0, unsigned(tw), unsigned(th), AllPlanes, ZPixmap);
    XImage* shown =
        XGetImage(peer, box, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    auto ink = [](XImage* image, int x, int y) { return (XGetPixel(image, x, y) & 0xFFFFFF) == 0; };
    for (int y = 0; y + th <= a.height && spot.x < 0; ++y)
        for (int x = 0; x + tw <= a.width && spot.x < 0; ++x) {
            bool same = true;
            for (int j = 0; j < th && same; ++j)
                for (int i = 0; i < tw && same; ++i)
                    same = ink(want, i, j) == ink(shown, x + i, y + j);
            if (same)
                spot = Spot{x, y, tw, th};
        }
    XDestroyImage(want);
    XDestroyImage(shown);
    XFreeGC(peer, gc);
    XFreePixmap(peer, pixmap);
    XFreeFont(peer, font);
    return spot;
}

void Key(Display* peer, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(peer, sym);
    XTestFakeKeyEvent(peer, code, True, 0);
    XTestFakeKeyEvent(peer, code, False, 0);
    XFlush(peer);
}

// A box asked for on a thread of its own, as the program's thread waits
// in MessageBoxA.
// A box that a failed test leaves open keeps its thread, which is let go.
class AskedBox {
public:
    AskedBox(const char* text, UINT type, HWND owner = nullptr) : answer(*state)
    {
        std::shared_ptr<std::atomic<int>> shared = state;
        thread = std::thread(
            [shared, text, type, owner] { *shared = MessageBoxA(owner, text, "Lumbra", type); });
    }
    ~AskedBox()
    {
        if (answer.load() != -1)
            thread.join();
        else
            thread.detach();
    }
    bool Answered(Display* peer)
    {
        return XWaitUntil(peer, [&] { return answer.load() != -1; });
    }

private:
    std::shared_ptr<std::atomic<int>> state = std::make_shared<std::atomic<int>>(-1);

public:
    std::atomic<int>& answer;

private:
    std::thread thread;
};

class X11MessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZUVI_REQUIRE_XVFB();
        ASSERT_TRUE(W32_X11InUse());
        peer = XOpenDisplay(nullptr);
        ASSERT_NE(peer, nullptr);
    }
    void TearDown() override
    {
        if (peer != nullptr)
            XCloseDisplay(peer);
    }
    Window WaitForBox()
    {
        Window box = 0;
        XWaitUntil(peer, [&] { return (box = ShownBox(peer)) != 0; });
        return box;
    }
    Display* peer = nullptr;
};

} // namespace

TEST_F(X11MessageBox, TheTextIsShownInTheProgramsLettersUntilReturnAnswersOk)
{
    const char* text = "Le fichier \xe9t\xe9.lumbra n'a pas pu \xea"
                       "tre ouvert :\nle fichier n'existe pas.";
    AskedBox asked(text, MB_OK | MB_ICONERROR);
    const Window box = WaitForBox();
    ASSERT_NE(box, 0u) << "no box on the screen";
    EXPECT_EQ(XPropertyText(peer, box, W32_X11_BOX_TEXT_PROPERTY), text);
    EXPECT_EQ(XPropertyText(peer, box, "WM_NAME"), "Lumbra");
    // Each line of the text, and the button, drawn as the font draws them.
    Spot first, second, ok;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        first = FindText(peer, box,
                         "Le fichier \xe9t\xe9.lumbra n'a pas pu \xea"
                         "tre ouvert :");
        second = FindText(peer, box, "le fichier n'existe pas.");
        ok = FindText(peer, box, "OK");
        return first.x >= 0 && second.x >= 0 && ok.x >= 0;
    })) << "the text is not shown as written";
    EXPECT_EQ(first.x, second.x);
    EXPECT_LT(first.y, second.y);
    EXPECT_GT(ok.y, second.y);
    // The box waits for the user.
    for (int i = 0; i < 10; ++i)
        XProgramPause();
    EXPECT_EQ(asked.answer.load(), -1);
    EXPECT_EQ(ShownBox(peer), box);
    Key(peer, XK_Return);
    ASSERT_TRUE(asked.Answered(peer));
    EXPECT_EQ(asked.answer.load(), IDOK);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return ShownBox(peer) == 0; }));
}

TEST_F(X11MessageBox, EachTypeAnswersTheButtonClickedOrTheKeysChoice)
{
    struct Case {
        UINT type;
        const char* label; // the button clicked, or null for the keys
        std::vector<KeySym> keys;
        int answer;
    } const cases[] = {
        {MB_YESNO, "Non", {}, IDNO},
        {MB_YESNO, nullptr, {XK_Escape, XK_Tab, XK_Return}, IDNO}, // no way out but a button
        {MB_OKCANCEL, nullptr, {XK_Escape}, IDCANCEL},
        {MB_YESNOCANCEL, "Annuler", {}, IDCANCEL},
        {MB_RETRYCANCEL, nullptr, {XK_space}, IDRETRY},
        {MB_ABORTRETRYIGNORE, "Ignorer", {}, IDIGNORE},
        {MB_OK, "OK", {}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.label ? c.label : " keys"));
        AskedBox asked("Voulez-vous continuer ?", c.type);
        const Window box = WaitForBox();
        ASSERT_NE(box, 0u);
        Spot question;
        ASSERT_TRUE(XWaitUntil(peer, [&] {
            return (question = FindText(peer, box, "Voulez-vous continuer ?")).x >= 0;
        }));
        if (c.label != nullptr) {
            const Spot button = FindText(peer, box, c.label);
            ASSERT_GE(button.x, 0);
            XClickAt(peer, box, button.x + button.w / 2, button.y + button.h / 2);
        } else {
            for (KeySym key : c.keys) {
                Key(peer, key);
                XProgramPause();
            }
        }
        ASSERT_TRUE(asked.Answered(peer));
        EXPECT_EQ(asked.answer.load(), c.answer);
        EXPECT_TRUE(XWaitUntil(peer, [&] { return ShownBox(peer) == 0; }));
    }
}

TEST_F(X11MessageBox, UnderAWindowManagerTheBoxIsFramedTitledAndHasTheKeys)
{
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    const XLenientErrors lenient;
    AskedBox asked("Le fichier n'a pas pu \xea"
                   "tre enregistr\xe9.",
                   MB_OK | MB_ICONERROR);
    const Window box = WaitForBox();
    ASSERT_NE(box, 0u);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(peer, box, &root, &parent, &children, &n));
    if (children != nullptr)
        XFree(children);
    EXPECT_NE(parent, root) << "the window manager did not frame the box";
    EXPECT_EQ(XPropertyText(peer, box, "_NET_WM_NAME"), "Lumbra");
    EXPECT_TRUE(XWaitUntil(peer, [&] {
        return FindText(peer, box,
                        "Le fichier n'a pas pu \xea"
                        "tre enregistr\xe9.")
                   .x >= 0;
    }));
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(peer, &focus, &revert);
        return focus == box;
    })) << "the box does not have the keys";
    Key(peer, XK_Return);
    ASSERT_TRUE(asked.Answered(peer));
    EXPECT_EQ(asked.answer.load(), IDOK);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return ShownBox(peer) == 0; }));
}

namespace {

// Widths as a core font gives them: 'i' narrow, 'W' wide, the rest 6.
std::vector<std::string> Wrapped(const char* text, int most)
{
    int widths[256];
    for (int& w : widths)
        w = 6;
    widths[static_cast<unsigned char>('i')] = 2;
    widths[static_cast<unsigned char>('W')] = 10;
    return W32_WrapBoxText(widths, text, most);
}

} // namespace

TEST_F(X11MessageBox, ItsLinesBreakAtSpacesAndLongWordsWhereTheyMust)
{
    struct Case {
        const char* text;
        int most;
        std::vector<std::string> lines;
    } const cases[] = {
        {"", 60, {""}},
        {"un\ndeux\n\n", 60, {"un", "deux"}},
        // 36 pixels each: "abc de" fits exactly, the space that does not
        // fit is where the line breaks.
        {"abc de fgh", 36, {"abc de", "fgh"}},
        {"abc defgh", 36, {"abc", "defgh"}},
        // A word wider than the line, cut where the width ends.
        {"abcdefghijklm", 36, {"abcdef", "ghijkl", "m"}},
        {"iiiiiiiiiiiiiiiiiiiii", 36, {"iiiiiiiiiiiiiiiiii", "iii"}},
        // A character wider than the line still makes progress.
        {"WWW", 8, {"W", "W", "W"}},
        // A leading space is no place to break.
        {" abcdefgh", 36, {" abcde", "fgh"}},
        {"ab  cd", 18, {"ab ", "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Wrapped(c.text, c.most), c.lines);
    }
    // A long word is broken in pieces of the width, none lost.
    const std::string word(8000, 'x');
    const std::vector<std::string> pieces = Wrapped(word.c_str(), 560);
    ASSERT_EQ(pieces.size(), 87u); // 93 characters of 6 pixels a line
    std::string joined;
    for (const std::string& p : pieces)
        joined += p;
    EXPECT_EQ(joined, word);
}

namespace {

// The box's place on the root window.
XRectangle PlaceOf(Display* peer, Window box)
{
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = 0;
    XGetWindowAttributes(peer, box, &a);
    XTranslateCoordinates(peer, box, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
    return XRectangle{short(x), short(y), static_cast<unsigned short>(a.width),
                      static_cast<unsigned short>(a.height)};
}

} // namespace

// 5,000 lines: the box stays inside the screen, its button is there to
// click, and the text scrolls to its last line.
TEST_F(X11MessageBox, ALongTextGivesABoxInsideTheScreenWithItsButtonsAndItScrolls)
{
    std::string text;
    for (int i = 1; i <= 5000; ++i)
        text += "ligne " + std::to_string(i) + "\n";
    AskedBox asked(text.c_str(), MB_OK | MB_ICONINFORMATION);
    const Window box = WaitForBox();
    ASSERT_NE(box, 0u);
    const XRectangle place = PlaceOf(peer, box);
    const int sw = DisplayWidth(peer, DefaultScreen(peer));
    const int sh = DisplayHeight(peer, DefaultScreen(peer));
    EXPECT_GE(place.x, 0);
    EXPECT_GE(place.y, 0);
    EXPECT_LE(place.x + place.width, sw);
    EXPECT_LE(place.y + place.height, sh);
    Spot first, ok;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        first = FindText(peer, box, "ligne 1");
        ok = FindText(peer, box, "OK");
        return first.x >= 0 && ok.x >= 0;
    })) << "the first line or the button is not shown";
    EXPECT_LT(first.y, ok.y);
    EXPECT_EQ(FindText(peer, box, "ligne 5000").x, -1);
    Key(peer, XK_End);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return FindText(peer, box, "ligne 5000").x >= 0; }))
        << "End does not bring the last line";
    Key(peer, XK_Home);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return FindText(peer, box, "ligne 1").x >= 0; }));
    XClickAt(peer, box, ok.x + ok.w / 2, ok.y + ok.h / 2);
    ASSERT_TRUE(asked.Answered(peer));
    EXPECT_EQ(asked.answer.load(), IDOK);
}

// A box whose window another client destroys, or whose connection it
// kills, returns: as Escape where the box has a way out, else with the
// sink's answer, the first button; the program goes on.
TEST_F(X11MessageBox, ABoxDestroyedOrKilledFromOutsideReturns)
{
    const XLenientErrors lenient;
    struct Case {
        UINT type;
        bool kill;
        int answer;
    } const cases[] = {
        {MB_OKCANCEL, false, IDCANCEL},
        {MB_YESNO, false, IDYES},
        {MB_OK, true, IDOK},
        {MB_YESNOCANCEL, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.kill ? " killed" : " destroyed"));
        AskedBox asked("Voulez-vous continuer ?", c.type);
        const Window box = WaitForBox();
        ASSERT_NE(box, 0u);
        if (c.kill)
            XKillClient(peer, box);
        else
            XDestroyWindow(peer, box);
        XSync(peer, False);
        ASSERT_TRUE(asked.Answered(peer));
        EXPECT_EQ(asked.answer.load(), c.answer);
        EXPECT_TRUE(XWaitUntil(peer, [&] { return ShownBox(peer) == 0; }));
    }
}

namespace {

std::vector<UINT> g_messages;

LRESULT Recorded(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    g_messages.push_back(message);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Takes and dispatches the window messages that come within the time.
void Serve(int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool Clicked()
{
    return std::find(g_messages.begin(), g_messages.end(), UINT(WM_LBUTTONDOWN)) !=
               g_messages.end() ||
           std::find(g_messages.begin(), g_messages.end(), UINT(WM_LBUTTONUP)) != g_messages.end();
}

} // namespace

// While the box is up, the program's window takes no click: clicks on it
// then are not acted on after the answer, and one after it is.
TEST_F(X11MessageBox, ClicksOnTheProgramsWindowWhileTheBoxIsUpAreDropped)
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Recorded;
    wc.lpszClassName = "Zuvi:Grail:1X:test_x11:3:4";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "principale", WS_POPUP, 100, 100, 800, 500,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Serve(200);
    const Window xid = Window(W32_X11Window(window));
    g_messages.clear();
    {
        AskedBox asked("Le fichier n'a pas pu \xea"
                       "tre ouvert.",
                       MB_OK | MB_ICONERROR);
        const Window box = WaitForBox();
        ASSERT_NE(box, 0u);
        for (int i = 0; i < 3; ++i) {
            XClickAt(peer, xid, 30 + 20 * i, 30); // beside the box, over the window
            XSync(peer, False);
        }
        XProgramPause();
        Key(peer, XK_Return);
        ASSERT_TRUE(asked.Answered(peer));
        EXPECT_EQ(asked.answer.load(), IDOK);
    }
    Serve(300);
    EXPECT_FALSE(Clicked()) << "a click made while the box was up came through";
    // The window takes clicks again.
    XClickAt(peer, xid, 80, 30);
    XSync(peer, False);
    for (int round = 0; round < 100 && !Clicked(); ++round)
        Serve(20);
    EXPECT_TRUE(Clicked());
    DestroyWindow(window);
    UnregisterClassA(wc.lpszClassName, nullptr);
}

// Under a window manager, a click on another window of the program while
// the box is up (a palette of the window the box is over, that window
// itself) would hand that window the keys; the box keeps them, and Return
// answers it.
TEST_F(X11MessageBox, UnderAWindowManagerAClickOnTheProgramsWindowsLeavesTheKeysToTheBox)
{
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    const XLenientErrors lenient;
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Zuvi:Grail:1X:test_x11:3:5";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND main = CreateWindowExA(0, wc.lpszClassName, "principale", WS_POPUP, 400, 300, 600, 400,
                                nullptr, nullptr, nullptr, nullptr);
    HWND palette = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "Pages", WS_POPUP, 20, 20,
                                   140, 400, main, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(palette, nullptr);
    ShowWindow(main, SW_SHOW);
    ShowWindow(palette, SW_SHOW);
    Serve(200);
    struct Case {
        const char* what;
        HWND clicked;
    } const cases[] = {
        {"the palette", palette},
        {"the window the box is over", main},
        {"the palette again", palette},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Window xid = Window(W32_X11Window(c.clicked));
        ASSERT_TRUE(XWaitUntil(peer, [&] { return XViewable(peer, xid); }));
        AskedBox asked("Aucune imprimante n'est install\xe9"
                       "e.",
                       MB_OK | MB_ICONERROR, main);
        const Window box = WaitForBox();
        ASSERT_NE(box, 0u);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return XHasFocus(peer, box); }))
            << "the box does not have the keys";
        // The window's corner, away from the box in the middle of the
        // main window.
        XClickAt(peer, xid, 10, 10);
        XSync(peer, False);
        // The manager hands the window the keys, and the box takes them
        // back: it holds them for half a second on end.
        int held = 0;
        EXPECT_TRUE(XWaitUntil(peer, [&] {
            held = XHasFocus(peer, box) ? held + 1 : 0;
            return held == 25;
        })) << "the clicked window kept the keys";
        Key(peer, XK_Return);
        if (!asked.Answered(peer)) {
            ADD_FAILURE() << "Return did not answer the box";
            XDestroyWindow(peer, box);
            XSync(peer, False);
            ASSERT_TRUE(asked.Answered(peer));
        } else {
            EXPECT_EQ(asked.answer.load(), IDOK);
        }
    }
    DestroyWindow(palette);
    DestroyWindow(main);
    Serve(100);
    UnregisterClassA(wc.lpszClassName, nullptr);
}
