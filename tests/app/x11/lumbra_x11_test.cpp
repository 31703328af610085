// The program as a new user meets it on an X server: lumbra starts, its
// main window appears painted with its menu bar and bands, and closing the
// window ends the program with status 0, leaving nothing behind. Under a
// window manager its bar's reduce box makes it an icon, and brought back
// from a task bar it is painted again and its menus open; "A propos de..."
// comes to the front with the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/support/colours.h"
#include "tests/support/windowmanager.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"

namespace {

// Counts the pixels of rows [y1, y2) of a window that are near the band
// grey, black (text), near white (scroller faces), or near the light green
// of the tiles of icons 100 to 199 (tool bar pictures).
struct Counts {
    int grey = 0, black = 0, white = 0, tile = 0, all = 0;
};

// From the root window, the rows as the screen shows them there.
Counts Count(Display* peer, Window window, int y1, int y2, bool from_root = false)
{
    Counts c;
    XWindowAttributes a;
    if (!XGetWindowAttributes(peer, window, &a) || y1 < 0 || y2 > a.height || y1 >= y2)
        return c;
    int x = 0, y = y1;
    Window source = window, child = 0;
    if (from_root) {
        source = DefaultRootWindow(peer);
        XTranslateCoordinates(peer, window, source, 0, y1, &x, &y, &child);
    }
    XImage* image = XGetImage(peer, source, x, y, a.width, y2 - y1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return c;
    for (int y = 0; y < y2 - y1; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFFul;
            ++c.all;
            c.grey += Near(p, 0xC6C3C6, 12);
            c.black += p == 0;
            c.white += (p >> 16 & 0xFF) > 0xE8 && (p >> 8 & 0xFF) > 0xE8 && (p & 0xFF) > 0xE8;
            c.tile += Near(p, 0xE8FADC, 12);
        }
    XDestroyImage(image);
    return c;
}

// Whether the rows of the top and bottom of the main window show it
// painted: the menu bar's labels and the tool bar's pictures on the band,
// and the scrollers' light faces on it.
bool Painted(const Counts& top, const Counts& bottom)
{
    return top.grey * 3 > top.all && top.black > 50 && top.tile > 150 &&
           bottom.grey * 3 > bottom.all && bottom.white > 100;
}

bool IsChildOfRoot(Display* peer, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned i = 0; i < n; ++i)
        found = found || children[i] == window;
    if (children != nullptr)
        XFree(children);
    return found;
}

int ViewableTopLevels(Display* peer)
{
    Window root = 0, parent = 0, *tops = nullptr;
    unsigned n = 0;
    int count = 0;
    if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &tops, &n))
        for (unsigned i = 0; i < n; ++i)
            count += XViewable(peer, tops[i]);
    if (tops != nullptr)
        XFree(tops);
    return count;
}

long WmState(Display* peer, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(peer, window, XInternAtom(peer, "WM_STATE", False), 0, 2, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count > 0)
        state = reinterpret_cast<long*>(data)[0];
    if (data != nullptr)
        XFree(data);
    return state;
}

// The bar of the active window: its rows (first and last) down the middle
// column, in its navy (or the colour given), and in its middle row the boxes from the right end:
// close, then reduce (x of each box's middle).
struct Bar {
    int top = -1, bottom = -1;
    std::vector<int> boxes;
};

Bar ReadBar(Display* peer, Window window, unsigned long colour = 0x000080)
{
    Bar bar;
    XWindowAttributes a;
    if (!XGetWindowAttributes(peer, window, &a) || a.height < 40)
        return bar;
    XImage* image = XGetImage(peer, window, 0, 0, a.width, 40, AllPlanes, ZPixmap);
    if (image == nullptr)
        return bar;
    auto is_bar = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFFul;
        return Near(p, colour, 12);
    };
    for (int y = 0; y < 40; ++y)
        if (is_bar(a.width / 2, y)) {
            bar.top = bar.top < 0 ? y : bar.top;
            bar.bottom = y;
        }
    if (bar.top >= 0) {
        const int y = (bar.top + bar.bottom) / 2;
        int x = a.width - 1;
        while (x > 0 && !is_bar(x, y))
            --x; // the frame's border
        while (x > 0 && bar.boxes.size() < 2) {
            while (x > 0 && is_bar(x, y))
                --x;
            const int end = x;
            while (x > 0 && !is_bar(x, y))
                --x;
            bar.boxes.push_back((x + 1 + end) / 2);
        }
    }
    XDestroyImage(image);
    return bar;
}

// Closes the window as a window manager closes a window.
void CloseAsWindowManager(Display* peer, Window window)
{
    XEvent close;
    std::memset(&close, 0, sizeof close);
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(peer, "WM_DELETE_WINDOW", False));
    XSendEvent(peer, window, False, NoEventMask, &close);
    XFlush(peer);
}

// The program started on the server, watched and driven through a
// connection of the test's own, closed at the end; windows that come and
// go while the test looks (the splash, menus, tips) are no error.
struct Started {
    ~Started()
    {
        if (peer != nullptr)
            XCloseDisplay(peer);
    }
    // The program started and its main window and palette shown and painted.
    bool Shown(Window& main, Window& tools, bool from_root) const;
    const XLenientErrors lenient;
    Display* const peer = XOpenDisplay(nullptr);
    XProgram program{ZUVI_LUMBRA};
};

// The window's height; 0 without a window.
int Height(Display* peer, Window window)
{
    XWindowAttributes a;
    return window != 0 && XGetWindowAttributes(peer, window, &a) ? a.height : 0;
}

// Waits for the main window and the palette "Outils" shown, the main window
// painted: its tool bar's tiles at the top, its scrollers' light faces at
// the bottom (read from the root window, as the screen shows them, when
// asked).
bool WaitForMainAndTools(Display* peer, Window& main, Window& tools, bool from_root)
{
    return XWaitUntil(peer, [&] {
        main = XNamedWindow(peer, "Lumbra");
        tools = XNamedWindow(peer, "Outils");
        const int height = Height(peer, main);
        return main != 0 && tools != 0 && XViewable(peer, tools) &&
               Count(peer, main, 0, 70, from_root).tile > 150 &&
               Count(peer, main, height - 50, height, from_root).white > 100;
    });
}

bool Started::Shown(Window& main, Window& tools, bool from_root) const
{
    return peer != nullptr && program.pid > 0 && WaitForMainAndTools(peer, main, tools, from_root);
}

// The dark pixels (a picture's ink) of a box of the bar, from the root:
// the rows of the bar, 6 pixels each side of the box's middle.
int BoxInk(Display* peer, Window window, const Bar& bar, int middle)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), middle - 6, bar.top, &x, &y,
                          &child);
    XImage* image = XGetImage(peer, DefaultRootWindow(peer), x, y, 13, bar.bottom - bar.top + 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int ink = 0;
    for (int j = 0; j <= bar.bottom - bar.top; ++j)
        for (int i = 0; i < 13; ++i) {
            const unsigned long p = XGetPixel(image, i, j) & 0xFFFFFFul;
            ink += (p >> 16 & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
        }
    XDestroyImage(image);
    return ink;
}

// Started with the pointer away from its window, the program paints the
// reduce and close boxes of its bar with their pictures, and they stay
// there once it has come to rest (its palette up); read from the screen.
void ExpectBoxesWithPictures(Display* peer)
{
    XTestFakeMotionEvent(peer, -1, DisplayWidth(peer, DefaultScreen(peer)) - 5,
                         DisplayHeight(peer, DefaultScreen(peer)) - 5, 0);
    XFlush(peer);
    XProgram program(ZUVI_LUMBRA);
    ASSERT_GT(program.pid, 0);
    Window main = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        main = XNamedWindow(peer, "Lumbra");
        return main != 0 && XViewable(peer, main) && XNamedWindow(peer, "Outils") != 0 &&
               XViewable(peer, XNamedWindow(peer, "Outils")) &&
               Count(peer, main, 0, 70, true).tile > 150;
    }));
    // At rest: the bar in its navy (active) or grey, its two boxes found.
    Bar bar;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        bar = ReadBar(peer, main);
        if (bar.boxes.size() != 2)
            bar = ReadBar(peer, main, 0x808080);
        return bar.boxes.size() == 2;
    }));
    // Three seconds on, read every tenth of a second: the pictures never go.
    int least[2] = {1 << 20, 1 << 20};
    for (int round = 0; round < 30; ++round) {
        for (int box = 0; box < 2; ++box)
            least[box] = std::min(least[box], BoxInk(peer, main, bar, bar.boxes[size_t(box)]));
        ::poll(nullptr, 0, 100);
    }
    EXPECT_GT(least[0], 10) << "close box: " << least[0] << " dark pixels";
    EXPECT_GT(least[1], 10) << "reduce box: " << least[1] << " dark pixels";
    CloseAsWindowManager(peer, main);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(LumbraProgram, StartsPaintsItsMainWindowAndEndsWhenTheWindowIsClosed)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    Window root = DefaultRootWindow(peer);
    XSelectInput(peer, root, SubstructureNotifyMask);
    XSync(peer, False);

    XProgram program(ZUVI_LUMBRA);
    ASSERT_GT(program.pid, 0);

    // The main window: the wide window that is mapped.
    Window main = 0;
    int height = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        while (XPending(peer) > 0) {
            XEvent e;
            XNextEvent(peer, &e);
            XWindowAttributes a;
            if (e.type == MapNotify && main == 0 && XGetWindowAttributes(peer, e.xmap.window, &a) &&
                a.width > 700) {
                main = e.xmap.window;
                height = a.height;
            }
        }
        return main != 0;
    }));
    // The whole window lies on the 1024-pixel screen.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(peer, main, &a));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(peer, main, root, 0, 0, &x, &y, &child);
    EXPECT_LE(y + a.height, 1024);

    // Painted: the top holds the menu bar's labels on the band and the
    // tool bar's pictures (ten of its buttons show tiles of icons 133 to
    // 144, but those of the clipboard, undo and redo are greyed, with
    // nothing to act on yet: the five of the files show them as drawn), the
    // bottom the scrollers' light faces on the band.
    Counts top, bottom;
    EXPECT_TRUE(XWaitUntil(peer,
                           [&] {
                               top = Count(peer, main, 0, 70);
                               bottom = Count(peer, main, height - 50, height);
                               return Painted(top, bottom);
                           }))
        << "top grey " << top.grey << " black " << top.black << " tiles " << top.tile << " of "
        << top.all << "; bottom grey " << bottom.grey << " white " << bottom.white << " of "
        << bottom.all;

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return !IsChildOfRoot(peer, main); }));
    XCloseDisplay(peer);
}

// With its tool palette beside the main window, the program comes to rest:
// once both windows are up, the stacking and the focus stop changing,
// where the windows used to take the focus from each other without end.
TEST(LumbraProgram, ShowsItsToolPaletteAndThenComesToRest)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    XSelectInput(peer, DefaultRootWindow(peer), SubstructureNotifyMask);
    XSync(peer, False);

    XProgram program(ZUVI_LUMBRA);
    ASSERT_GT(program.pid, 0);

    // The main window and the palette titled "Outils", both mapped; their
    // focus changes are heard from then on.
    Window main = 0, palette = 0;
    int changes = 0;
    auto drain = [&] {
        while (XPending(peer) > 0) {
            XEvent e;
            XNextEvent(peer, &e);
            if (e.type == ConfigureNotify || e.type == FocusIn || e.type == FocusOut)
                ++changes;
            if (e.type != MapNotify)
                continue;
            XWindowAttributes a;
            const bool palette_name = XWindowName(peer, e.xmap.window) == "Outils";
            if (main == 0 && XGetWindowAttributes(peer, e.xmap.window, &a) && a.width > 700)
                main = e.xmap.window;
            else if (palette == 0 && palette_name)
                palette = e.xmap.window;
            else
                continue;
            XSelectInput(peer, e.xmap.window, FocusChangeMask);
        }
    };
    ASSERT_TRUE(XWaitUntil(peer,
                           [&] {
                               drain();
                               return main != 0 && palette != 0;
                           }))
        << "main window " << main << ", palette " << palette;

    // At rest: a second (50 rounds) passes without any window moving in
    // the stack or any focus changing.
    int quiet = 0;
    EXPECT_TRUE(XWaitUntil(peer,
                           [&] {
                               const int before = changes;
                               drain();
                               quiet = changes == before ? quiet + 1 : 0;
                               return quiet >= 50;
                           }))
        << changes << " restacks and focus changes and still going";

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(program.Wait(), 0);
    XCloseDisplay(peer);
}

// The dark pixels (text) of the first field of the status line, the
// pointer's position: the 16 rows at the foot of the client area, 120
// pixels from its left side; the window's frame takes about 4 pixels on
// each side and has no black in it.
int FieldInk(Display* peer, Window window)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(peer, window, &a) || a.height < 20)
        return -1;
    XImage* image = XGetImage(peer, window, 4, a.height - 20, 120, 16, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 120; ++x)
            ink += (XGetPixel(image, x, y) & 0xFFFFFFul) == 0;
    XDestroyImage(image);
    return ink;
}

// The pointer over the page: the first field of the status line reads its
// position, and keeps it while the pointer rests there. Put down on the
// bare screen beside the window, away from every window of the program,
// the pointer leaves the page view and the field is emptied. The field is
// read from the screen.
TEST(LumbraProgram, TheStatusLineForgetsThePositionWhenThePointerLeavesTheWindow)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window root = DefaultRootWindow(peer);

    XProgram program(ZUVI_LUMBRA);
    ASSERT_GT(program.pid, 0);
    Window main = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        main = XNamedWindow(peer, "Lumbra");
        return main != 0 && XViewable(peer, main);
    }));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(peer, main, &a));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(peer, main, root, 0, 0, &x, &y, &child);
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        return Count(peer, main, a.height - 50, a.height).white > 100 && FieldInk(peer, main) == 0;
    }));

    // Over the middle of the page; the position stays in the field for
    // ten rounds in a row.
    XTestFakeMotionEvent(peer, -1, x + a.width / 2, y + a.height / 2, 0);
    int ink = 0, rounds = 0;
    EXPECT_TRUE(XWaitUntil(peer,
                           [&] {
                               ink = FieldInk(peer, main);
                               rounds = ink > 20 ? rounds + 1 : 0;
                               return rounds >= 10;
                           }))
        << ink << " dark pixels in the field";

    // Beside the window, where the screen is bare.
    ASSERT_LT(x + a.width + 100, DisplayWidth(peer, DefaultScreen(peer)));
    XTestFakeMotionEvent(peer, -1, x + a.width + 100, y + a.height / 2, 0);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return (ink = FieldInk(peer, main)) == 0; }))
        << ink << " dark pixels in the field";

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(program.Wait(), 0);
    XCloseDisplay(peer);
}

// The pixel the screen shows at a point of a window.
unsigned long Pixel(Display* peer, Window window, int x, int y)
{
    const Window root = DefaultRootWindow(peer);
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, root, x, y, &sx, &sy, &child);
    XImage* image = XGetImage(peer, root, sx, sy, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xDEADBEEFul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
}

void DragIn(Display* peer, Window window, int x1, int y1, int x2, int y2)
{
    XDragIn(peer, window, x1, y1, x2, y2);
}

void PointerOver(Display* peer, Window window, int x, int y)
{
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(peer, -1, sx, sy, 0);
    XFlush(peer);
}

// The question about a changed document is up; the pointer rests on a
// button of the tool palette (no tip shows, which took the activation
// once: the palettes take no input while the question is up), then goes
// out of the program onto the bare screen and back, which hands the
// activation back to the main window, which passes it on to the question. The question still answers a click: "Non"
// closes it and drops the changes, where the main window and the question
// used to take the focus from each other without end.
TEST(LumbraProgram, TheQuestionAboutChangesAnswersAfterThePointerWentOutAndBack)
{
    ZUVI_REQUIRE_XVFB();
    Started started;
    Display* const peer = started.peer;
    Window main = 0, tools = 0;
    ASSERT_TRUE(started.Shown(main, tools, false));

    // A rectangle drawn on the page (the palette's third button of its
    // first row of tools) changes the document.
    XClickAt(peer, tools, 60, 63);
    DragIn(peer, main, 300, 300, 420, 420);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return Pixel(peer, main, 360, 360) == 0x00FFFFul; }));
    // "Fichier", then "Nouveau", its first command.
    const int shown = ViewableTopLevels(peer);
    XClickAt(peer, main, 30, 32);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return ViewableTopLevels(peer) > shown; }));
    // The item lights up once the program has followed the pointer onto
    // it; the pointer moves on it as a hand does, a pixel at a time, until
    // then (a move made while the program still held the click that opened
    // the menu went to the window beneath).
    int nudge = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        PointerOver(peer, main, 50 + (nudge++ & 1), 53);
        return Pixel(peer, main, 100, 53) == 0x848284ul;
    }));
    XClickAt(peer, main, 50, 53);
    Window question = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        question = XNamedWindow(peer, "Question");
        return question != 0 && XViewable(peer, question);
    }));

    // A rest on the palette's button (no tip shows: while the question is
    // up the palettes take no input), then the bare screen.
    const int before_tip = ViewableTopLevels(peer);
    PointerOver(peer, tools, 23, 120);
    XSync(peer, False);
    XTestFakeMotionEvent(peer, -1, DisplayWidth(peer, DefaultScreen(peer)) - 20,
                         DisplayHeight(peer, DefaultScreen(peer)) - 20, 0);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return ViewableTopLevels(peer) == before_tip; }));

    // Back over the page, then "Non", the middle one of the three buttons
    // at the question's foot.
    PointerOver(peer, main, 600, 700);
    XWindowAttributes q;
    ASSERT_TRUE(XGetWindowAttributes(peer, question, &q));
    PointerOver(peer, question, q.width / 2, q.height - 27);
    XClickAt(peer, question, q.width / 2, q.height - 27);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return !XViewable(peer, question); }))
        << "the question does not answer";

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(started.program.Wait(), 0);
}

// Where a window is on the screen.
void Place(Display* peer, Window window, int& x, int& y)
{
    Window child = 0;
    x = y = -99999;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
}

// The viewable top-level windows (a window manager's frames).
std::vector<Window> ViewableTops(Display* peer)
{
    std::vector<Window> out;
    Window root = 0, parent = 0, *tops = nullptr;
    unsigned n = 0;
    if (XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &tops, &n))
        for (unsigned i = 0; i < n; ++i)
            if (XViewable(peer, tops[i]))
                out.push_back(tops[i]);
    if (tops != nullptr)
        XFree(tops);
    return out;
}

// The top-level window viewable now that was not among those.
Window NewTop(Display* peer, const std::vector<Window>& before)
{
    for (Window w : ViewableTops(peer))
        if (std::find(before.begin(), before.end(), w) == before.end())
            return w;
    return 0;
}

// Under a window manager, the manager moves the main window (as a drag
// with Alt, its keys or its placement do): the program follows it. The
// tool palette moves along, "Fichier" opens its menu just under the bar,
// and a tool tip shows below the pointer, all read from the server.
TEST(LumbraProgram, AWindowMovedByTheWindowManagerTakesItsMenusTipsAndPaletteAlong)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Started started;
    Display* const peer = started.peer;
    Window main = 0, tools = 0;
    ASSERT_TRUE(started.Shown(main, tools, true));
    int mx = 0, my = 0, tx = 0, ty = 0;
    Place(peer, main, mx, my);
    Place(peer, tools, tx, ty);

    // What a pager or the manager's own move sends: the window 260 pixels
    // right and 180 down.
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = main;
    e.xclient.message_type = XInternAtom(peer, "_NET_MOVERESIZE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);
    e.xclient.data.l[1] = mx + 260;
    e.xclient.data.l[2] = my + 180;
    XSendEvent(peer, DefaultRootWindow(peer), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(peer);
    int nx = 0, ny = 0, px = 0, py = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        Place(peer, main, nx, ny);
        return nx != mx || ny != my;
    }));
    EXPECT_TRUE(XWaitUntil(peer,
                           [&] {
                               Place(peer, tools, px, py);
                               return px - tx == nx - mx && py - ty == ny - my;
                           }))
        << "palette at " << px << ", " << py << " from " << tx << ", " << ty << "; window at " << nx
        << ", " << ny << " from " << mx << ", " << my;

    // "Fichier": its menu's top-left corner just under the item.
    std::vector<Window> before = ViewableTops(peer);
    XClickAt(peer, main, 30, 32);
    Window menu = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return (menu = NewTop(peer, before)) != 0; }));
    int ux = 0, uy = 0;
    Place(peer, menu, ux, uy);
    EXPECT_NEAR(ux, nx, 10);
    EXPECT_NEAR(uy, ny + 42, 10);
    // Closed by a second press on "Fichier".
    XClickAt(peer, main, 30, 32);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return !XViewable(peer, menu); }));

    // A tool bar button's tip, 20 pixels below the pointer.
    before = ViewableTops(peer);
    PointerOver(peer, main, 50, 53);
    Window tip = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return (tip = NewTop(peer, before)) != 0; }));
    int ix = 0, iy = 0;
    Place(peer, tip, ix, iy);
    EXPECT_NEAR(ix, nx + 50, 10);
    EXPECT_NEAR(iy, ny + 53 + 20, 10);

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(started.program.Wait(), 0);
}

// Under a window manager: the reduce box (the left one of the two at the
// bar's end) makes the main window an icon; a task bar's request brings it
// back painted, and its menu bar answers at once.
TEST(LumbraProgram, UnderAWindowManagerItsReduceBoxMakesAnIconThatComesBackPainted)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Started started;
    Display* const peer = started.peer;
    ASSERT_NE(peer, nullptr);
    ASSERT_GT(started.program.pid, 0);
    Window main = 0;
    int height = 0;
    auto painted = [&] {
        return Painted(Count(peer, main, 0, 70, true),
                       Count(peer, main, height - 50, height, true));
    };
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        main = XNamedWindow(peer, "Lumbra");
        height = Height(peer, main);
        return main != 0 && XViewable(peer, main) && painted();
    }));

    Bar bar;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        bar = ReadBar(peer, main);
        return bar.boxes.size() == 2;
    }));
    XClickAt(peer, main, bar.boxes[1], (bar.top + bar.bottom) / 2);
    ASSERT_TRUE(XWaitUntil(
        peer, [&] { return !XViewable(peer, main) && WmState(peer, main) == IconicState; }));

    // What a task bar sends for a click on the window's entry.
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = main;
    e.xclient.message_type = XInternAtom(peer, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    XSendEvent(peer, DefaultRootWindow(peer), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(peer);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return XViewable(peer, main) && painted(); }))
        << "top grey " << Count(peer, main, 0, 70, true).grey << " of "
        << Count(peer, main, 0, 70, true).all;

    // "Fichier", the menu bar's first item, just below the bar: its menu
    // is a window of its own.
    const int shown = ViewableTopLevels(peer);
    XClickAt(peer, main, bar.top + 20, bar.bottom + 11);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return ViewableTopLevels(peer) > shown; }));

    CloseAsWindowManager(peer, main);
    EXPECT_EQ(started.program.Wait(), 0);
}

namespace {

// The picture window of "A propos de..." (the program's window of 498 by
// 273 without a name, not a manager's frame) while it is shown; 0 when it
// is not.
Window AboutWindow(Display* peer)
{
    return XFindWindow(
        peer,
        [&](Window w) {
            XWindowAttributes a;
            XClassHint hint{nullptr, nullptr};
            bool ours = XGetClassHint(peer, w, &hint) && hint.res_name != nullptr &&
                        std::string(hint.res_name) == "lumbra";
            XFree(hint.res_name);
            XFree(hint.res_class);
            return ours && XViewable(peer, w) && XWindowName(peer, w).empty() &&
                   XGetWindowAttributes(peer, w, &a) && a.width == 498 && a.height == 273;
        },
        2);
}

// A click as a hand makes it: the pointer rests on the point a moment
// before the press and between the press and the release.
void RestingClick(Display* peer, Window window, int x, int y)
{
    PointerOver(peer, window, x, y);
    XProgramPause();
    XTestFakeButtonEvent(peer, 1, True, 0);
    XSync(peer, False);
    XProgramPause();
    XTestFakeButtonEvent(peer, 1, False, 0);
    XSync(peer, False);
}

// Whether the window is the front window: last of the manager's stacking
// list, inside the topmost of the managed windows the server stacks on the
// root, and with the keys.
bool InFrontWithTheKeys(Display* peer, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window last = 0;
    if (XGetWindowProperty(peer, DefaultRootWindow(peer),
                           XInternAtom(peer, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count > 0)
        last = reinterpret_cast<unsigned long*>(data)[count - 1];
    if (data != nullptr)
        XFree(data);
    Window top = 0;
    for (Window w : ViewableTops(peer)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(peer, w, &a) && !a.override_redirect)
            top = w;
    }
    bool inside = false;
    for (Window w = window; w != 0 && !inside;) {
        inside = w == top;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(peer, w, &root, &parent, &children, &n))
            break;
        if (children != nullptr)
            XFree(children);
        w = parent == root ? 0 : parent;
    }
    return last == window && inside && XHasFocus(peer, window);
}

} // namespace

// Under a window manager, "A propos de..." shows its picture as the front
// window with the keys each time it is chosen, closed by a click between.
TEST(LumbraProgram, UnderAWindowManagerAProposDeComesToTheFrontEachTime)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Started started;
    Display* const peer = started.peer;
    Window main = 0, tools = 0;
    ASSERT_TRUE(started.Shown(main, tools, true));
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // "Aide" pressed, and the button let go on its last item, as a
        // hand does; again when the menu closed without acting on it.
        Window about = 0;
        for (int attempt = 0; attempt < 5 && about == 0; ++attempt) {
            const std::vector<Window> before = ViewableTops(peer);
            PointerOver(peer, main, 214, 32);
            XProgramPause();
            XTestFakeButtonEvent(peer, 1, True, 0);
            Window menu = 0;
            const bool opened =
                XWaitUntil(peer, [&] { return (menu = NewTop(peer, before)) != 0; });
            XWindowAttributes a{};
            // The item once the menu shows its text.
            const bool shown =
                opened && XGetWindowAttributes(peer, menu, &a) && XWaitUntil(peer, [&] {
                    const std::vector<unsigned long> row =
                        XScreenBox(peer, menu, 0, a.height - 20, a.width, 14);
                    return std::count_if(row.begin(), row.end(), [](unsigned long p) {
                               return (p >> 16 & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40 &&
                                      (p & 0xFF) < 0x40;
                           }) > 20;
                });
            if (shown) {
                PointerOver(peer, menu, a.width / 2, a.height - 13);
                XProgramPause();
            }
            XTestFakeButtonEvent(peer, 1, False, 0);
            XSync(peer, False);
            ASSERT_TRUE(shown) << "no menu";
            int gone = 0;
            XWaitUntil(peer, [&] {
                about = AboutWindow(peer);
                gone = XViewable(peer, menu) ? 0 : gone + 1;
                return about != 0 || gone == 25;
            });
        }
        ASSERT_NE(about, 0u) << "no picture";
        ASSERT_TRUE(XWaitUntil(peer, [&] { return InFrontWithTheKeys(peer, about); }))
            << "the picture is not the front window with the keys";
        RestingClick(peer, about, 250, 136);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return AboutWindow(peer) == 0; }));
    }
    CloseAsWindowManager(peer, main);
    EXPECT_EQ(started.program.Wait(), 0);
}

TEST(LumbraProgram, ItsBarShowsTheBoxPicturesFromTheStart)
{
    ZUVI_REQUIRE_XVFB();
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ExpectBoxesWithPictures(peer);
    XCloseDisplay(peer);
}

TEST(LumbraProgram, UnderAWindowManagerItsBarShowsTheBoxPicturesFromTheStart)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    const XLenientErrors lenient;
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ExpectBoxesWithPictures(peer);
    XCloseDisplay(peer);
}

// The shapes a box of a window shows on the screen: 1 where the objects'
// cyan fill is, 0 where the page is white, 2 elsewhere (outlines and the
// selection's marks, which an undo rightly shows as they stood before the
// step).
std::vector<unsigned char> Shapes(Display* peer, Window window, int x, int y, int w, int h)
{
    std::vector<unsigned char> out;
    for (const unsigned long p : XScreenBox(peer, window, x, y, w, h))
        out.push_back(p == 0x00FFFFul ? 1 : p == 0xFFFFFFul ? 0 : 2);
    return out;
}

// The pixels of a window as the screen shows them.
std::vector<unsigned long> Pixels(Display* peer, Window window, int w, int h)
{
    return XScreenBox(peer, window, 0, 0, w, h);
}

// The points where one picture shows fill and the other bare page.
int Moved(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += (a[i] == 1 && b[i] == 0) || (a[i] == 0 && b[i] == 1);
    return n;
}

// Two rectangles, the second dragged down with the pointer, both framed by
// a band, "Objets > Grouper", "Miroir horizontal": control-Z three times
// from the keyboard gives back, one step a key, the mirrored group's
// parts as they stood before the mirror, the dragged rectangle still
// moved once the group is undone, then the rectangle where it was drawn;
// control-A three times passes through the same places. Each key is
// waited for until the page has changed and come to rest.
TEST(LumbraProgram, ControlZUndoesADragAGroupAndAMirrorOneStepAKeyAsControlARedoes)
{
    ZUVI_REQUIRE_XVFB();
    Started started;
    Display* const peer = started.peer;
    Window main = 0, tools = 0;
    ASSERT_TRUE(started.Shown(main, tools, false));
    // The page's box the pictures are taken in, below the menus' reach.
    const int kX = 120, kY = 150, kW = 300, kH = 280;
    auto picture = [&] { return Shapes(peer, main, kX, kY, kW, kH); };
    // What a step shows once the page has changed and stayed the same for
    // half a second, the pointer away on the bare page (a frame that
    // marches round the object under it never rests).
    auto settled = [&](const std::vector<unsigned char>& before, const char* step) {
        PointerOver(peer, main, 600, 700);
        std::vector<unsigned char> now = picture();
        int still = 0;
        const bool ok = XWaitUntil(peer, [&] {
            std::vector<unsigned char> next = picture();
            const bool same = next == now;
            now = next;
            still = same && now != before ? still + 1 : 0;
            return still >= 25;
        });
        EXPECT_TRUE(ok) << "the page did not change and come to rest after " << step;
        return now;
    };

    // A button of the palette clicked until the palette shows it taken
    // (a click while the program still starts up goes nowhere).
    XWindowAttributes palette;
    ASSERT_TRUE(XGetWindowAttributes(peer, tools, &palette));
    auto take = [&](int x, int y) {
        const std::vector<unsigned long> before =
            Pixels(peer, tools, palette.width, palette.height);
        int round = 0;
        return XWaitUntil(peer, [&] {
            if (round++ % 50 == 0)
                XClickAt(peer, tools, x, y);
            return Pixels(peer, tools, palette.width, palette.height) != before;
        });
    };

    // Rectangles A and B with the palette's rectangle tool.
    ASSERT_TRUE(take(60, 63)) << "the rectangle tool was not taken";
    std::vector<unsigned char> shown = picture();
    DragIn(peer, main, 164, 184, 224, 244);
    shown = settled(shown, "drawing A");
    DragIn(peer, main, 264, 184, 324, 274);
    shown = settled(shown, "drawing B");
    // The selection mode (its arrow comes with it).
    ASSERT_TRUE(take(53, 32)) << "the selection mode was not taken";
    const std::vector<unsigned char> drawn =
        settled(std::vector<unsigned char>(), "the selection mode");

    // B dragged 90 pixels down.
    DragIn(peer, main, 294, 229, 294, 319);
    const std::vector<unsigned char> dragged = settled(drawn, "the drag");
    ASSERT_GT(Moved(dragged, drawn), 1000) << "the drag moved nothing";
    // A band from the bare page around both.
    DragIn(peer, main, 140, 160, 350, 395);
    shown = settled(dragged, "the band");
    // A row of "Objets", chosen with the pointer once it lights up.
    auto objets = [&](int row_y) {
        const int tops = ViewableTopLevels(peer);
        XClickAt(peer, main, 133, 32);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return ViewableTopLevels(peer) > tops; }));
        int nudge = 0;
        ASSERT_TRUE(XWaitUntil(peer,
                               [&] {
                                   PointerOver(peer, main, 165 + (nudge++ & 1), row_y);
                                   return Pixel(peer, main, 225, row_y) == 0x848284ul;
                               }))
            << "the row at " << row_y << " does not light up";
        XClickAt(peer, main, 165, row_y);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return ViewableTopLevels(peer) == tops; }));
    };
    objets(248);
    shown = settled(shown, "Grouper");
    objets(137);
    const std::vector<unsigned char> mirrored = settled(shown, "Miroir horizontal");
    ASSERT_GT(Moved(mirrored, dragged), 1000) << "the mirror moved nothing";
    shown = mirrored;

    auto control = [&](KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(peer, symbol);
        const KeyCode ctrl = XKeysymToKeycode(peer, XK_Control_L);
        XTestFakeKeyEvent(peer, ctrl, True, 0);
        XTestFakeKeyEvent(peer, code, True, 0);
        XTestFakeKeyEvent(peer, code, False, 0);
        XTestFakeKeyEvent(peer, ctrl, False, 0);
        XFlush(peer);
        shown = settled(shown, symbol == XK_z ? "control-Z" : "control-A");
    };
    // Undone: the mirror, the group (the drag stays), the drag.
    const struct {
        const char* step;
        const std::vector<unsigned char>& want;
    } undos[] = {{"mirror", dragged}, {"Grouper", dragged}, {"drag", drawn}},
      redos[] = {{"drag", dragged}, {"Grouper", dragged}, {"mirror", mirrored}};
    for (const auto& u : undos) {
        control(XK_z);
        EXPECT_EQ(Moved(shown, u.want), 0) << "after the undo of the " << u.step;
    }
    for (const auto& r : redos) {
        control(XK_a);
        EXPECT_EQ(Moved(shown, r.want), 0) << "after the redo of the " << r.step;
    }

    // The document changed: the program, which would ask about saving it,
    // goes with the test.
}

} // namespace
