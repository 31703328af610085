// Where the keys go, and how the lists scroll, as a user meets them on an
// X server. Under a window manager (openbox): with a rectangle selected and
// "Propriétés" open, clicks into its fields leave the server's focus there
// (read back from the server), BackSpace and digits change the field and
// not the selection, and control-Z there undoes the change on the page; a
// palette clicked comes in front of another and stays there, and a
// dialog keeps the keys when a palette is clicked.
// Without a window manager: a tool tip shown under the resting pointer
// leaves the focus where it was, and the format list of "Exporter" moves
// one row a click of its arrows, whether the clicks come a second or three
// quarters of a second apart, and never against the arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/windowmanager.h"
#include "tests/support/xkeys.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"

namespace {

// A picture of part of the screen, in 0xRRGGBB pixels.
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned long> pixels;
    bool operator==(const Shot& o) const { return w == o.w && h == o.h && pixels == o.pixels; }
    bool operator!=(const Shot& o) const { return !(*this == o); }
    // Rows [y, y + n) of the picture.
    std::vector<unsigned long> Rows(int y, int n) const
    {
        return std::vector<unsigned long>(pixels.begin() + long(y) * w,
                                          pixels.begin() + long(y + n) * w);
    }
};

// The user's hands and eyes on the server, in the points of a window.
class Hands {
public:
    explicit Hands(Display* display) : peer(display) {}

    void ToScreen(Window window, int x, int y, int& sx, int& sy)
    {
        Window child = 0;
        sx = sy = 0;
        XTranslateCoordinates(peer, window, DefaultRootWindow(peer), x, y, &sx, &sy, &child);
    }
    Shot Look(Window window, int x, int y, int w, int h)
    {
        Shot s;
        int sx = 0, sy = 0;
        ToScreen(window, x, y, sx, sy);
        XImage* image = XGetImage(peer, DefaultRootWindow(peer), sx, sy, unsigned(w), unsigned(h),
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return s;
        s.w = w;
        s.h = h;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                s.pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFFul);
        XDestroyImage(image);
        return s;
    }
    void MoveTo(Window window, int x, int y)
    {
        int sx = 0, sy = 0;
        ToScreen(window, x, y, sx, sy);
        XTestFakeMotionEvent(peer, -1, sx, sy, 0);
        XSync(peer, False);
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(peer, 1, down ? True : False, 0);
        XSync(peer, False);
    }
    // The pointer rests a moment before the press and after the release:
    // the program reads the pointer's place when it handles the press.
    void Click(Window window, int x, int y)
    {
        MoveTo(window, x, y);
        XProgramPause();
        Button(true);
        XProgramPause();
        Button(false);
        XProgramPause();
    }
    void Drag(Window window, int x1, int y1, int x2, int y2)
    {
        MoveTo(window, x1, y1);
        XProgramPause();
        Button(true);
        for (int step = 1; step <= 8; ++step) {
            XProgramPause();
            MoveTo(window, x1 + (x2 - x1) * step / 8, y1 + (y2 - y1) * step / 8);
        }
        XProgramPause();
        Button(false);
        XProgramPause();
    }
    void Key(KeySym symbol, bool control = false)
    {
        const KeyCode ctrl = XKeysymToKeycode(peer, XK_Control_L);
        if (control)
            XTestFakeKeyEvent(peer, ctrl, True, 0);
        PressKey(peer, XKeysymToKeycode(peer, symbol), false);
        if (control)
            XTestFakeKeyEvent(peer, ctrl, False, 0);
        XSync(peer, False);
    }
    // Whether the server's keyboard focus is on the window or inside it.
    bool HasFocus(Window w) { return XHasFocus(peer, w); }
    // The focus holds on the window for half a second, read every round.
    bool KeepsFocus(Window w)
    {
        for (int round = 0; round < 25; ++round) {
            XSync(peer, False);
            if (!HasFocus(w))
                return false;
            XProgramPause();
        }
        return true;
    }
    std::set<Window> Tops() { return XTopWindows(peer); }
    // A viewable top window (or a window a manager framed) whose name
    // begins with the text.
    Window NamedLike(const std::string& begin)
    {
        return XFindWindow(peer, [&](Window w) {
            return XWindowName(peer, w).compare(0, begin.size(), begin) == 0 && XViewable(peer, w);
        });
    }
    void Size(Window w, int& width, int& height)
    {
        XWindowAttributes a;
        width = height = 0;
        if (XGetWindowAttributes(peer, w, &a)) {
            width = a.width;
            height = a.height;
        }
    }

    Display* peer;
    const XLenientErrors lenient;
};

int Count(const Shot& s, unsigned long colour)
{
    return int(std::count(s.pixels.begin(), s.pixels.end(), colour));
}

// The extent of the rectangles' cyan fill in a picture; all 0 without.
struct Box {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Box& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};
Box FillBox(const Shot& s)
{
    Box b{s.w, s.h, -1, -1};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.pixels[size_t(y) * size_t(s.w) + size_t(x)] == 0x00FFFFul) {
                b.x1 = std::min(b.x1, x);
                b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x);
                b.y2 = std::max(b.y2, y);
            }
    return b.x2 < 0 ? Box() : b;
}

// The program started, its main window and palette "Outils" shown, the
// page painted.
struct Program {
    Program() : peer(XOpenDisplay(nullptr)), hands(peer) {}
    ~Program()
    {
        if (peer != nullptr)
            XCloseDisplay(peer);
    }
    ::testing::AssertionResult Start()
    {
        if (peer == nullptr)
            return ::testing::AssertionFailure() << "no display";
        program = std::make_unique<XProgram>(ZUVI_LUMBRA);
        if (program->pid <= 0)
            return ::testing::AssertionFailure() << "the program did not start";
        if (!XWaitUntil(peer, [&] {
                main = XNamedWindow(peer, "Lumbra");
                tools = XNamedWindow(peer, "Outils");
                return main != 0 && tools != 0 && XViewable(peer, main) && XViewable(peer, tools) &&
                       Count(hands.Look(main, 200, 300, 100, 100), 0xFFFFFF) == 10000;
            }))
            return ::testing::AssertionFailure() << "no main window and palette";
        return ::testing::AssertionSuccess();
    }
    // A button of the palette, clicked until the palette shows it taken (a
    // click while the program still starts up goes nowhere).
    bool Take(int x, int y)
    {
        int w = 0, h = 0;
        hands.Size(tools, w, h);
        const Shot before = hands.Look(tools, 0, 0, w, h);
        int round = 0;
        return XWaitUntil(peer, [&] {
            if (round++ % 50 == 0)
                hands.Click(tools, x, y);
            return hands.Look(tools, 0, 0, w, h) != before;
        });
    }
    // A rectangle drawn with the palette's tool and selected.
    ::testing::AssertionResult DrawAndSelect()
    {
        if (!Take(60, 63))
            return ::testing::AssertionFailure() << "the rectangle tool was not taken";
        hands.Drag(main, 200, 200, 300, 300);
        if (!XWaitUntil(peer, [&] { return Count(Page(), 0x00FFFF) > 5000; }))
            return ::testing::AssertionFailure() << "no rectangle drawn";
        if (!Take(53, 32))
            return ::testing::AssertionFailure() << "the selection mode was not taken";
        hands.Click(main, 250, 250);
        // Its handles: red squares at the corners.
        if (!XWaitUntil(peer, [&] {
                return Count(hands.Look(main, 190, 190, 20, 20), 0xFF0000) +
                           Count(hands.Look(main, 190, 190, 20, 20), 0xD03030) >
                       0;
            }))
            return ::testing::AssertionFailure() << "the rectangle was not selected";
        return ::testing::AssertionSuccess();
    }
    // The page view's middle, where the rectangle is drawn and where the
    // field's values move it.
    Shot Page() { return hands.Look(main, 100, 100, 600, 700); }
    // "Fichier" opened from the menu bar and its row clicked (0
    // "Nouveau"... 3 "Enregistrer sous...", found by the rows' icons).
    ::testing::AssertionResult FileMenu(int row);

    Display* const peer;
    Hands hands;
    std::unique_ptr<XProgram> program;
    Window main = 0, tools = 0;
};

// The screen of the server, written where the test runs when asked
// (LUMBRA_FOCUS_SHOTS=folder), for a person to look at.
void Snapshot(const char* name)
{
    const char* folder = std::getenv("LUMBRA_FOCUS_SHOTS");
    if (folder == nullptr)
        return;
    const std::string command = "import -window root " + std::string(folder) + "/" + name + ".png";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "no picture " << name;
}

TEST(LumbraFocus, UnderAWindowManagerThePropertiesFieldsKeepTheKeysAndControlZUndoes)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Program p;
    ASSERT_TRUE(p.Start());
    Hands& hands = p.hands;
    Display* const peer = p.peer;
    XKeys keys(peer);
    ASSERT_TRUE(p.DrawAndSelect());
    const Box drawn = FillBox(p.Page());
    ASSERT_FALSE(drawn == Box());

    // "Propriétés", from the main window's button at the bottom right.
    int mw = 0, mh = 0;
    hands.Size(p.main, mw, mh);
    hands.Click(p.main, mw - 13, mh - 30);
    Window props = 0;
    // Its title names the selected object's kind ("Propriétés Rectangle").
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        props = hands.NamedLike("Propri");
        return props != 0 && XWindowName(peer, props).find("Rectangle") != std::string::npos;
    }));
    Snapshot("focus-0-shown");
    // Placed by the manager and painted: the field "Position X" white, in
    // the same place for a fifth of a second.
    int px = -1, py = -1, still = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        int x = 0, y = 0;
        hands.ToScreen(props, 0, 0, x, y);
        still = x == px && y == py && Count(hands.Look(props, 142, 26, 10, 6), 0xFFFFFF) == 60
                    ? still + 1
                    : 0;
        px = x;
        py = y;
        return still >= 10;
    }));
    Snapshot("focus-1-properties");

    // The main window has the keys; a click into the field "Position X"
    // gives them to "Propriétés", and a click into "Position Y" leaves
    // them there, as a second click into it does.
    hands.Click(p.main, 600, 10);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return hands.HasFocus(p.main); }));
    const int field_x = 128, row_x = 30, row_y = 50;
    hands.Click(props, field_x, row_x);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return hands.HasFocus(props); }));
    hands.Click(props, field_x, row_y);
    EXPECT_TRUE(hands.KeepsFocus(props)) << "the click into a second field moved the focus";
    hands.Click(props, field_x, row_y);
    EXPECT_TRUE(hands.KeepsFocus(props)) << "a second click into the field moved the focus";

    // BackSpace and digits go to the field: the rectangle stays selected,
    // moved by the new value.
    const Shot field = hands.Look(props, field_x - 20, row_y - 7, 50, 14);
    // "246.40" or so, emptied from its end, then 150 (millimetres from the
    // page's foot).
    hands.Key(XK_End);
    for (int i = 0; i < 8; ++i)
        hands.Key(XK_BackSpace);
    for (KeySym digit : {XK_1, XK_5, XK_0})
        hands.Key(digit);
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        return hands.Look(props, field_x - 20, row_y - 7, 50, 14) != field;
    })) << "the field did not change";
    EXPECT_TRUE(hands.HasFocus(props));
    // The rectangle, read where the page shows its fill (the marks of the
    // properties drawn over it leave its extent alone), once it stayed
    // the same a fifth of a second and differs from the one given.
    auto rectangle = [&](const Box& other) {
        Box last, now;
        int still = 0;
        XWaitUntil(peer, [&] {
            now = FillBox(p.Page());
            still = now == last && !(now == other) ? still + 1 : 0;
            last = now;
            return still >= 10;
        });
        return now;
    };
    const Box moved = rectangle(drawn);
    EXPECT_FALSE(moved == Box()) << "the keys deleted the selection";
    EXPECT_FALSE(moved == drawn) << "the rectangle did not move";
    EXPECT_EQ(moved.x2 - moved.x1, drawn.x2 - drawn.x1);
    EXPECT_NE(XWindowName(peer, props).find("Rectangle"), std::string::npos)
        << "the rectangle is no longer selected";
    Snapshot("focus-2-typed");

    // Control-Z in "Propriétés": the rectangle goes back where it was
    // drawn, one key for each step the typing made.
    Box shown = moved;
    int undone = 0;
    while (undone < 6 && !(shown == drawn)) {
        ++undone;
        hands.Key(XK_z, true);
        const Box now = rectangle(shown);
        ASSERT_FALSE(now == shown) << "control-Z " << undone << " changed nothing";
        shown = now;
    }
    EXPECT_TRUE(shown == drawn) << "after " << undone << " control-Z";
    EXPECT_TRUE(hands.HasFocus(props));
    Snapshot("focus-3-undone");

    // A tool tip shown over a field leaves the keys where they were.
    const std::set<Window> before = hands.Tops();
    hands.MoveTo(props, field_x, row_x);
    hands.MoveTo(props, field_x + 1, row_x);
    Window tip = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        for (Window w : hands.Tops())
            if (before.count(w) == 0 && XViewable(peer, w))
                tip = w;
        return tip != 0;
    })) << "no tool tip";
    EXPECT_TRUE(hands.KeepsFocus(props)) << "the tool tip took the focus";
    Snapshot("focus-4-tip");
}

// Whether two colours are the same within the steps of the program's
// 5-6-5 pixels.
bool Near(unsigned long a, unsigned long b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8)
            return false;
    return true;
}

// The rows of a picture where one of the colours shows, as runs: their
// middles, top to bottom.
std::vector<int> RowsWith(const Shot& s, unsigned long colour)
{
    std::vector<int> middles;
    int start = -1;
    for (int y = 0; y <= s.h; ++y) {
        bool hit = false;
        for (int x = 0; y < s.h && x < s.w && !hit; ++x)
            hit = Near(s.pixels[size_t(y) * size_t(s.w) + size_t(x)], colour);
        if (hit && start < 0)
            start = y;
        if (!hit && start >= 0) {
            middles.push_back((start + y - 1) / 2);
            start = -1;
        }
    }
    return middles;
}

::testing::AssertionResult Program::FileMenu(int row)
{
    const std::set<Window> before = hands.Tops();
    hands.Click(main, 30, 32);
    Window menu = 0;
    std::vector<int> rows;
    if (!XWaitUntil(peer, [&] {
            int w = 0, h = 0, largest = 0;
            for (Window t : hands.Tops())
                if (before.count(t) == 0 && XViewable(peer, t)) {
                    hands.Size(t, w, h);
                    if (w * h > largest) {
                        largest = w * h;
                        menu = t;
                    }
                }
            hands.Size(menu, w, h);
            rows = menu != 0 ? RowsWith(hands.Look(menu, 0, 0, w, h), 0xE8FADC) : rows;
            return rows.size() == 7;
        }))
        return ::testing::AssertionFailure() << "\"Fichier\" shows " << rows.size() << " rows";
    hands.Click(menu, 80, rows[size_t(row)]);
    return ::testing::AssertionSuccess();
}

// The program's message box on the screen (framed or not); 0 while none.
Window ShownBox(Display* peer)
{
    return XFindWindow(peer, [&](Window w) {
        return XViewable(peer, w) && XPropertyText(peer, w, "_ZUVI_CLASS") == "ZuviMessageBox";
    });
}

// Under a window manager, the box that says a save failed is closed with
// a click on "OK" (or with Return); "Enregistrer sous..." again, a good
// name and a single Return save the file: the Return that answered the
// first dialog, let go while the box had the keys, does not make the next
// one an auto-repeat.
TEST(LumbraFocus, UnderAWindowManagerOneReturnSavesAfterTheBoxOfAFailedSave)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Program p;
    ASSERT_TRUE(p.Start());
    Hands& hands = p.hands;
    Display* const peer = p.peer;
    XKeys keys(peer);
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);

    // The name typed over the proposed one, then Return pressed (and let
    // go at once, unless the caller lets it go).
    const KeyCode enter = XKeysymToKeycode(peer, XK_Return);
    auto save_as = [&](const std::string& name, bool let_go) -> ::testing::AssertionResult {
        if (!p.FileMenu(3))
            return ::testing::AssertionFailure() << "no \"Enregistrer sous...\"";
        Window dialog = 0;
        if (!XWaitUntil(peer, [&] {
                dialog = hands.NamedLike("Enregistrer");
                return dialog != 0 && hands.HasFocus(dialog);
            }))
            return ::testing::AssertionFailure() << "no dialog with the keys";
        PressKey(peer, XKeysymToKeycode(peer, XK_Home), false);
        PressKey(peer, XKeysymToKeycode(peer, XK_End), true);
        if (!keys.Type(name))
            return ::testing::AssertionFailure() << "cannot type " << name;
        XTestFakeKeyEvent(peer, enter, True, 0);
        if (let_go)
            XTestFakeKeyEvent(peer, enter, False, 0);
        XSync(peer, False);
        return ::testing::AssertionSuccess();
    };

    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "box closed with a click" : "box closed with Return");
        const std::string name = click ? "garde.lumbra" : "garde2.lumbra";
        const std::string saved = std::string(here) + "/" + name;
        ::unlink(saved.c_str());
        // A folder that does not exist: the box, whoever the user is. The
        // hand leaves Return once the box is up, as a person's does.
        ASSERT_TRUE(save_as("nulle/part.lumbra", false));
        Window box = 0;
        const bool shown = XWaitUntil(peer, [&] { return (box = ShownBox(peer)) != 0; });
        XTestFakeKeyEvent(peer, enter, False, 0);
        XSync(peer, False);
        ASSERT_TRUE(shown) << "no box";
        int bw = 0, bh = 0;
        ASSERT_TRUE(XWaitUntil(peer, [&] {
            hands.Size(box, bw, bh);
            return bw > 0 && hands.HasFocus(box);
        }));
        Snapshot(click ? "box-1-shown" : "box-3-shown");
        if (click)
            hands.Click(box, bw / 2, bh - 16 - 13);
        else
            hands.Key(XK_Return);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return ShownBox(peer) == 0; })) << "the box stays";

        ASSERT_TRUE(save_as(name, true));
        Snapshot(click ? "box-2-return" : "box-4-return");
        EXPECT_TRUE(XWaitUntil(peer, [&] { return ::access(saved.c_str(), F_OK) == 0; }))
            << "one Return did not save";
        EXPECT_TRUE(XWaitUntil(peer, [&] { return hands.NamedLike("Enregistrer") == 0; }));
        ::unlink(saved.c_str());
    }
}

TEST(LumbraFocus, ATipLeavesTheKeysWhereTheyWereAndTheFormatListMovesOneRowAClick)
{
    ZUVI_REQUIRE_XVFB();
    Program p;
    ASSERT_TRUE(p.Start());
    Hands& hands = p.hands;
    Display* const peer = p.peer;

    // The main window takes the keys from a click on its menu bar's empty
    // end; a tool bar button's tip, shown under the resting pointer,
    // leaves them there.
    hands.Click(p.main, 600, 32);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return hands.HasFocus(p.main); }));
    std::set<Window> before = hands.Tops();
    hands.MoveTo(p.main, 50, 53);
    hands.MoveTo(p.main, 51, 53);
    Window tip = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        for (Window w : hands.Tops())
            if (before.count(w) == 0 && XViewable(peer, w))
                tip = w;
        return tip != 0;
    })) << "no tool tip";
    Snapshot("list-1-tip");
    EXPECT_TRUE(hands.KeepsFocus(p.main)) << "the tool tip took the focus";
    hands.MoveTo(p.main, 400, 500);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return !XViewable(peer, tip); }));

    // "Fichier" > "Exporter..." (its sixth row, found by the rows' icons).
    ASSERT_TRUE(p.FileMenu(5));
    Window dialog = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return (dialog = hands.NamedLike("Exporter")) != 0; }));

    // The list at (182, 60) of the dialog's working area (356 x 216 inside
    // its frame), 167 x 72: four rows of 16 pixels below a margin of 4, the
    // scroll bar in its last 17 columns, its arrows at both ends.
    int ww = 0, wh = 0;
    hands.Size(dialog, ww, wh);
    const int border = (ww - 356) / 2;
    const int ex = border, ey = wh - 216 - border;
    const int list_x = ex + 186, list_w = 142, rows_y = ey + 64;
    const int arrow_x = ex + 182 + 167 - 10, down_y = ey + 60 + 72 - 12, up_y = ey + 72;
    // The rows as the screen shows them once they stayed the same a tenth
    // of a second.
    auto settled = [&](const Shot& other) {
        Shot last, now;
        int still = 0;
        const bool ok = XWaitUntil(peer, [&] {
            now = hands.Look(dialog, list_x, rows_y, list_w, 64);
            still = now == last && now != other ? still + 1 : 0;
            last = now;
            return still >= 5;
        });
        return ok ? now : Shot();
    };
    Shot shown = settled(Shot());
    ASSERT_GT(Count(shown, 0x000000), 50) << "the list shows no text";
    Snapshot("list-2-export");

    // Clicks a second apart, then three quarters of a second apart: each
    // moves the list one row the way of its arrow.
    const struct {
        int gap;
        bool down;
    } clicks[] = {{1000, true}, {1000, true}, {1000, true}, {750, true},
                  {750, true},  {750, false}, {750, true}};
    auto last = std::chrono::steady_clock::now();
    int n = 0;
    for (const auto& c : clicks) {
        ++n;
        std::this_thread::sleep_until(last + std::chrono::milliseconds(c.gap));
        last = std::chrono::steady_clock::now();
        hands.Click(dialog, arrow_x, c.down ? down_y : up_y);
        const Shot now = settled(shown);
        ASSERT_FALSE(now.pixels.empty()) << "click " << n << " did not move the list";
        if (c.down)
            EXPECT_TRUE(now.Rows(0, 48) == shown.Rows(16, 48))
                << "click " << n << " on the down arrow did not move the list one row down";
        else
            EXPECT_TRUE(now.Rows(16, 48) == shown.Rows(0, 48))
                << "click " << n << " on the up arrow did not move the list one row up";
        shown = now;
    }
    Snapshot("list-3-scrolled");
}

// Under a window manager, "Exporter" stays in front of the palettes:
// "Attributs" open where the dialog comes ("Dessiner" then "Attributs" in
// "Outils"), the dialog up, a click into "Attributs" and "Modifier" in
// "Outils" clicked: the screen shows the whole dialog as it showed it
// before, each time. Escape closes it.
TEST(LumbraFocus, UnderAWindowManagerTheExportDialogStaysInFrontOfThePalettes)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Program p;
    ASSERT_TRUE(p.Start());
    Hands& hands = p.hands;
    Display* const peer = p.peer;
    hands.Click(p.tools, 20, 32);
    hands.Click(p.tools, 19, 192);
    Window attributes = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return (attributes = hands.NamedLike("Attributs")) != 0; }))
        << "no \"Attributs\"";
    // Time for the manager to place and show it.
    for (int i = 0; i < 25; ++i)
        XProgramPause();
    ASSERT_TRUE(p.FileMenu(5));
    Window dialog = 0;
    int dw = 0, dh = 0;
    // The dialog placed and painted: the same a fifth of a second.
    Shot shown;
    int still = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        dialog = hands.NamedLike("Exporter");
        if (dialog == 0)
            return false;
        hands.Size(dialog, dw, dh);
        const Shot now = hands.Look(dialog, 0, 0, dw, dh);
        still = !now.pixels.empty() && now == shown ? still + 1 : 0;
        shown = now;
        return still >= 10;
    })) << "no \"Exporter\"";
    Snapshot("modal-0-export");
    // The title bar aside, which shows whether the dialog has the keys.
    const int top = 24;
    auto whole = [&] {
        return XWaitUntil(peer, [&] {
            return hands.Look(dialog, 0, top, dw, dh - top).pixels == shown.Rows(top, dh - top);
        });
    };
    int aw = 0, ah = 0;
    hands.Size(attributes, aw, ah);
    hands.Click(attributes, aw - 6, ah - 6);
    for (int i = 0; i < 25; ++i)
        XProgramPause();
    Snapshot("modal-1-attributes");
    EXPECT_TRUE(whole()) << "\"Attributs\" covers the dialog";
    hands.Click(p.tools, 53, 32);
    for (int i = 0; i < 25; ++i)
        XProgramPause();
    Snapshot("modal-2-modify");
    EXPECT_TRUE(whole()) << "\"Outils\" covers the dialog after \"Modifier\"";
    // A click on its title gives it the keys back.
    hands.Click(dialog, 60, 6);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return hands.HasFocus(dialog); }));
    hands.Key(XK_Escape);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return hands.NamedLike("Exporter") == 0; }))
        << "Escape left the dialog open";
}

// Under a window manager a palette clicked comes in front of the other
// and stays there: with "Attributs" dragged over "Outils", a click on the
// title of "Outils" shows it whole, half a second long, and a click on
// the title of "Attributs" shows that one whole again. With "Exporter" up,
// a click into "Attributs" leaves the dialog the keys: Escape closes it.
TEST(LumbraFocus, UnderAWindowManagerAPaletteClickedComesInFrontAndADialogKeepsTheKeys)
{
    ZUVI_REQUIRE_XVFB();
    XWindowManager manager;
    ZUVI_REQUIRE_WINDOW_MANAGER(manager);
    Program p;
    ASSERT_TRUE(p.Start());
    Hands& hands = p.hands;
    Display* const peer = p.peer;
    const Window root = DefaultRootWindow(peer);
    // The window as the screen shows it below its title bar (which shows
    // whether it has the keys), once the same a fifth of a second.
    const int title = 24;
    auto settled = [&](Window w) {
        int ww = 0, wh = 0;
        Shot last, now;
        int still = 0;
        const bool ok = XWaitUntil(peer, [&] {
            hands.Size(w, ww, wh);
            now = hands.Look(w, 0, title, ww, wh - title);
            still = !now.pixels.empty() && now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        });
        return ok ? now : Shot();
    };
    auto whole = [&](Window w, const Shot& shown) {
        return hands.Look(w, 0, title, shown.w, shown.h) == shown;
    };
    // Whole at once, and still whole half a second later, read every round.
    auto stays_whole = [&](Window w, const Shot& shown) {
        if (!XWaitUntil(peer, [&] { return whole(w, shown); }))
            return ::testing::AssertionFailure() << "never shown whole";
        for (int round = 0; round < 25; ++round) {
            XSync(peer, False);
            if (!whole(w, shown))
                return ::testing::AssertionFailure()
                       << "covered again after " << round << " rounds";
            XProgramPause();
        }
        return ::testing::AssertionSuccess();
    };

    // "Dessiner", then "Attributs".
    hands.Click(p.tools, 20, 32);
    hands.Click(p.tools, 19, 192);
    Window attributes = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return (attributes = hands.NamedLike("Attributs")) != 0; }))
        << "no \"Attributs\"";
    // The pointer off the palettes' buttons, which show it over them.
    hands.MoveTo(p.main, 600, 600);
    const Shot tools_shown = settled(p.tools), attributes_shown = settled(attributes);
    ASSERT_FALSE(tools_shown.pixels.empty());
    ASSERT_FALSE(attributes_shown.pixels.empty());
    // Dragged by its title until its corner lies on "Outils", 30 pixels in
    // and 120 down: the title of "Outils" shows above it, its own beside.
    int tx = 0, ty = 0, ax = 0, ay = 0;
    hands.ToScreen(p.tools, 0, 0, tx, ty);
    hands.ToScreen(attributes, 0, 0, ax, ay);
    hands.Drag(root, ax + 100, ay + 6, tx + 130, ty + 126);
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        hands.ToScreen(attributes, 0, 0, ax, ay);
        return ax == tx + 30 && ay == ty + 120 && !whole(p.tools, tools_shown);
    })) << "\"Attributs\" did not go over \"Outils\"";
    Snapshot("palettes-0-over");

    // The manager's restacks, as it tells them, counted from the click on:
    // it raises "Outils" once, and the program, which hears of the click
    // after that, leaves it there without putting "Attributs" back in
    // front for a moment.
    const Atom stacking = XInternAtom(peer, "_NET_CLIENT_LIST_STACKING", False);
    XSelectInput(peer, root, PropertyChangeMask);
    XSync(peer, True);
    hands.Click(p.tools, 40, 6);
    Snapshot("palettes-1-tools");
    EXPECT_TRUE(stays_whole(p.tools, tools_shown)) << "\"Outils\" clicked";
    XSync(peer, False);
    int restacks = 0;
    while (XPending(peer) > 0) {
        XEvent e;
        XNextEvent(peer, &e);
        restacks += e.type == PropertyNotify && e.xproperty.atom == stacking;
    }
    XSelectInput(peer, root, NoEventMask);
    EXPECT_EQ(restacks, 1);
    hands.Click(attributes, tools_shown.w + 70, 6);
    Snapshot("palettes-2-attributes");
    EXPECT_TRUE(stays_whole(attributes, attributes_shown)) << "\"Attributs\" clicked";

    // "Exporter" up, a click on the title of "Attributs", beside it.
    ASSERT_TRUE(p.FileMenu(5));
    Window dialog = 0;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        dialog = hands.NamedLike("Exporter");
        return dialog != 0 && hands.HasFocus(dialog);
    })) << "no \"Exporter\" with the keys";
    int dx = 0, dy = 0, dw = 0, dh = 0;
    hands.ToScreen(dialog, 0, 0, dx, dy);
    hands.Size(dialog, dw, dh);
    ASSERT_TRUE(ax + 60 < dx || ax + 60 >= dx + dw || ay + 6 < dy || ay + 6 >= dy + dh);
    hands.Click(attributes, 60, 6);
    Snapshot("palettes-3-dialog");
    EXPECT_TRUE(XWaitUntil(peer, [&] { return hands.HasFocus(dialog); }) &&
                hands.KeepsFocus(dialog))
        << "the click into \"Attributs\" took the keys from the dialog";
    hands.Key(XK_Escape);
    EXPECT_TRUE(XWaitUntil(peer, [&] { return hands.NamedLike("Exporter") == 0; }))
        << "Escape left the dialog open";
}

} // namespace
