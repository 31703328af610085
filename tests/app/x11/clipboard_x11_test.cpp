// Objects copied in one running lumbra paste in a second one on the same
// X server: two programs, a rectangle drawn and framed in the first,
// control-C there; the second's "Coller" button lights up without being
// touched, and a click on it shows the rectangle on its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"

namespace {

auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// The tool palette's buttons (its window's points): the selection mode,
// the rectangle tool.
const int kSelectX = 53, kSelectY = 32;
const int kRectX = 60, kRectY = 63;
// The tool bar's strip of the main window, below the menu bar.
// (right of the tool palette, which lies over its start).
const int kBarX = 60, kBarY = 36, kBarW = 540, kBarH = 30;

std::set<Window> TopWindows(Display* peer)
{
    std::set<Window> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &n)) {
        out.insert(children, children + n);
        if (children != nullptr)
            XFree(children);
    }
    return out;
}

// The mapped top window of that name that was not there before.
Window NewNamed(Display* peer, const std::set<Window>& before, const char* name)
{
    for (Window w : TopWindows(peer))
        if (before.count(w) == 0 && XViewable(peer, w) && XWindowName(peer, w) == name)
            return w;
    return 0;
}

// The pixels of a box of a window as the screen shows them.
std::vector<unsigned long> Pixels(Display* peer, Window window, int x, int y, int w, int h)
{
    return XScreenBox(peer, window, x, y, w, h);
}

// How many points of a box show the objects' cyan fill.
int Cyan(Display* peer, Window window, int x, int y, int w, int h)
{
    const std::vector<unsigned long> p = Pixels(peer, window, x, y, w, h);
    return int(std::count(p.begin(), p.end(), 0x00FFFFul));
}

void DragIn(Display* peer, Window window, int x1, int y1, int x2, int y2)
{
    XDragIn(peer, window, x1, y1, x2, y2);
}

// A started program with folders of its own (its command pipe among them).
struct Program {
    explicit Program(const std::string& root)
        : runtime(root), program(ZUVI_LUMBRA, root.c_str(), {"XDG_RUNTIME_DIR=" + runtime})
    {}
    std::string runtime;
    XProgram program;
};

std::string NewFolder()
{
    char pattern[] = "/tmp/lumbra-clipboard-XXXXXX";
    return ::mkdtemp(pattern) != nullptr ? pattern : "";
}

} // namespace

TEST(LumbraClipboard, ObjectsCopiedInOneProgramPasteInASecondOne)
{
    ZUVI_REQUIRE_XVFB();
    const XLenientErrors lenient;
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const std::string first_folder = NewFolder(), second_folder = NewFolder();
    ASSERT_FALSE(first_folder.empty());
    ASSERT_FALSE(second_folder.empty());
    struct Cleanup {
        std::vector<std::string> folders;
        Display* peer;
        ~Cleanup()
        {
            for (const std::string& f : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(f, ignored);
            }
            XCloseDisplay(peer);
        }
    } cleanup{{first_folder, second_folder}, peer};

    // The first program, its main window and palette shown.
    std::set<Window> before = TopWindows(peer);
    Program first(first_folder);
    Window main1 = 0, tools1 = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        main1 = NewNamed(peer, before, "Lumbra");
        tools1 = NewNamed(peer, before, "Outils");
        return main1 != 0 && tools1 != 0 && Pixels(peer, main1, 0, 0, 1, 1).size() == 1;
    })) << "the first program did not show its windows";
    XWindowAttributes palette;
    ASSERT_TRUE(XGetWindowAttributes(peer, tools1, &palette));
    // A palette button clicked until the palette shows it taken.
    auto take = [&](int x, int y) {
        const std::vector<unsigned long> shown =
            Pixels(peer, tools1, 0, 0, palette.width, palette.height);
        int round = 0;
        return XWaitUntil(peer, [&] {
            if (round++ % 50 == 0)
                XClickAt(peer, tools1, x, y);
            return Pixels(peer, tools1, 0, 0, palette.width, palette.height) != shown;
        });
    };
    // The page's box where the rectangle goes.
    const int kX = 120, kY = 150, kW = 300, kH = 280;
    ASSERT_TRUE(take(kRectX, kRectY)) << "the rectangle tool was not taken";
    DragIn(peer, main1, 164, 184, 264, 264);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main1, kX, kY, kW, kH) > 4000; }))
        << "no rectangle drawn";
    ASSERT_TRUE(take(kSelectX, kSelectY)) << "the selection mode was not taken";
    DragIn(peer, main1, 140, 160, 350, 395);

    // The second program over the first; its tool bar as it starts.
    before = TopWindows(peer);
    Program second(second_folder);
    Window main2 = 0;
    std::vector<unsigned long> bar;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        main2 = NewNamed(peer, before, "Lumbra");
        if (main2 == 0 || NewNamed(peer, before, "Outils") == 0)
            return false;
        // At rest: the same pixels twice, half a second apart.
        const std::vector<unsigned long> now = Pixels(peer, main2, kBarX, kBarY, kBarW, kBarH);
        for (int i = 0; i < 25; ++i)
            XProgramPause();
        bar = Pixels(peer, main2, kBarX, kBarY, kBarW, kBarH);
        return now == bar;
    })) << "the second program did not show its windows";
    ASSERT_EQ(Cyan(peer, main2, kX, kY, kW, kH), 0);

    // Control-C in the first program, whose window has the keys (as a
    // window manager gives them on a click).
    XSetInputFocus(peer, main1, RevertToParent, CurrentTime);
    XSync(peer, False);
    XProgramPause();
    const KeyCode ctrl = XKeysymToKeycode(peer, XK_Control_L), c = XKeysymToKeycode(peer, XK_c);
    XTestFakeKeyEvent(peer, ctrl, True, 0);
    XTestFakeKeyEvent(peer, c, True, 0);
    XTestFakeKeyEvent(peer, c, False, 0);
    XTestFakeKeyEvent(peer, ctrl, False, 0);
    XFlush(peer);

    ASSERT_TRUE(XWaitUntil(peer, [&] {
        return XGetSelectionOwner(peer, XInternAtom(peer, "CLIPBOARD", False)) != None;
    })) << "the first program does not hold the clipboard";
    // The second program's "Coller" lights up: the tool bar changes, at
    // one button.
    std::vector<unsigned long> lit;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        lit = Pixels(peer, main2, kBarX, kBarY, kBarW, kBarH);
        return lit != bar;
    })) << "\"Coller\" did not follow the first program's copy";
    int left = kBarW, right = -1, top = kBarH, bottom = -1;
    for (int j = 0; j < kBarH; ++j)
        for (int i = 0; i < kBarW; ++i)
            if (lit[size_t(j * kBarW + i)] != bar[size_t(j * kBarW + i)]) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    EXPECT_LT(right - left, 30) << "more than one button changed: " << left << ".." << right << ", "
                                << top << ".." << bottom;

    // A click on it pastes the rectangle into the second program's page.
    XClickAt(peer, main2, kBarX + (left + right) / 2, kBarY + (top + bottom) / 2);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main2, kX, kY, kW, kH) > 4000; }))
        << "the second program shows no rectangle";
    // The programs, whose documents changed, go with the test.
}
