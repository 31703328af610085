// Objects copied in one running lumbra paste in a second one on the same
// X server: two programs, a rectangle drawn and framed in the first,
// control-C there; the second's "Coller" button lights up without being
// touched, and a click on it shows the rectangle on its page. And what
// another client copied last is what pastes: after the program cut a
// rectangle, another client's text, objects that do not read, or a copy
// whose owner never answers, grey "Coller" and paste nothing. The program
// follows the clipboard by the server's notice: at rest, no tick of its
// own wakes it for the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

// The shell first: the X headers define names (ButtonPress...) as macros.
#include "app/app.h"
#include "app/colordef.h"
#include "app/grarect.h"
#include "app/misc.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/treenode.h"
#include "si/archive.h"
#include "si/filewrite.h"
#include "si/gcthread.h"
#include "si/memzone.h"
#include "si/thread.h"
#include "tests/app/odddocument.h"
#include "tests/app/shelltest.h"
#include "tests/support/debugcapture.h"
#include "w32/clipboard.h"
#include "w32/kernel.h"
#include "w32/x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/xclipboard.h"
#include "tests/support/xprogram.h"
#include "tests/support/xvfb.h"
#include "tests/support/xwindows.h"

namespace {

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

void DragInto(Display* peer, Window window, int x1, int y1, int x2, int y2)
{
    XDragIn(peer, window, x1, y1, x2, y2);
}

// A started program with folders of its own (its command pipe among them).
struct ClipboardProgram {
    explicit ClipboardProgram(const std::string& root)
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
    ClipboardProgram first(first_folder);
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
    DragInto(peer, main1, 164, 184, 264, 264);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main1, kX, kY, kW, kH) > 4000; }))
        << "no rectangle drawn";
    ASSERT_TRUE(take(kSelectX, kSelectY)) << "the selection mode was not taken";
    DragInto(peer, main1, 140, 160, 350, 395);

    // The second program over the first; its tool bar as it starts.
    before = TopWindows(peer);
    ClipboardProgram second(second_folder);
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

namespace {

// One program started in a folder of its own, its windows found, and the
// user's hands on it: palette buttons, keys (the main window has them, as
// a window manager gives them on a click) and the tool bar at rest.
struct OneProgram {
    OneProgram() : peer(XOpenDisplay(nullptr)), folder(NewFolder()) {}
    ~OneProgram()
    {
        program.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
        if (peer != nullptr)
            XCloseDisplay(peer);
    }
    ::testing::AssertionResult Start()
    {
        if (peer == nullptr || folder.empty())
            return ::testing::AssertionFailure() << "no connection or no folder";
        const std::set<Window> before = TopWindows(peer);
        program = std::make_unique<ClipboardProgram>(folder);
        if (!XWaitUntil(peer, [&] {
                main = NewNamed(peer, before, "Lumbra");
                tools = NewNamed(peer, before, "Outils");
                return main != 0 && tools != 0 && Pixels(peer, main, 0, 0, 1, 1).size() == 1;
            }))
            return ::testing::AssertionFailure() << "the program did not show its windows";
        XGetWindowAttributes(peer, tools, &palette);
        XSetInputFocus(peer, main, RevertToParent, CurrentTime);
        XSync(peer, False);
        return ::testing::AssertionSuccess();
    }
    // A palette button clicked until the palette shows it taken.
    bool Take(int x, int y)
    {
        const std::vector<unsigned long> shown =
            Pixels(peer, tools, 0, 0, palette.width, palette.height);
        int round = 0;
        return XWaitUntil(peer, [&] {
            if (round++ % 50 == 0)
                XClickAt(peer, tools, x, y);
            return Pixels(peer, tools, 0, 0, palette.width, palette.height) != shown;
        });
    }
    // A key, with a modifier held (none: 0).
    void Key(KeySym symbol, KeySym modifier = 0)
    {
        const KeyCode key = XKeysymToKeycode(peer, symbol);
        const KeyCode held = modifier != 0 ? XKeysymToKeycode(peer, modifier) : 0;
        if (held != 0)
            XTestFakeKeyEvent(peer, held, True, 0);
        XTestFakeKeyEvent(peer, key, True, 0);
        XTestFakeKeyEvent(peer, key, False, 0);
        if (held != 0)
            XTestFakeKeyEvent(peer, held, False, 0);
        XFlush(peer);
    }
    void Control(KeySym symbol) { Key(symbol, XK_Control_L); }
    std::vector<unsigned long> Bar() { return Pixels(peer, main, kBarX, kBarY, kBarW, kBarH); }
    // The tool bar at rest: the same pixels twice, half a second apart.
    bool Rested(std::vector<unsigned long>& out)
    {
        return XWaitUntil(peer, [&] {
            const std::vector<unsigned long> now = Bar();
            for (int i = 0; i < 25; ++i)
                XProgramPause();
            out = Bar();
            return now == out;
        });
    }

    Display* const peer;
    const std::string folder;
    std::unique_ptr<ClipboardProgram> program;
    Window main = 0, tools = 0;
    XWindowAttributes palette{};
    const XLenientErrors lenient;
};

// The line-of-text tool: the drawing tools' third row, second button.
const int kTextX = 37, kTextY = 109;

} // namespace

TEST(LumbraClipboard, AnotherClientsLaterCopyThatHoldsNoObjectsPastesNothing)
{
    ZUVI_REQUIRE_XVFB();
    OneProgram run;
    ASSERT_TRUE(run.Start());
    Display* const peer = run.peer;
    const Window main = run.main;
    const int kX = 120, kY = 150, kW = 300, kH = 280;
    ASSERT_TRUE(run.Take(kRectX, kRectY)) << "the rectangle tool was not taken";
    DragInto(peer, main, 164, 184, 264, 264);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main, kX, kY, kW, kH) > 4000; }))
        << "no rectangle drawn";
    ASSERT_TRUE(run.Take(kSelectX, kSelectY)) << "the selection mode was not taken";

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> offered;
        XClipboardHolder::Answers answers;
        // "Coller" stays, and the paste says why, with these words.
        const char* told = nullptr;
    } const cases[] = {
        {"text", {{"UTF8_STRING", "texte"}, {"STRING", "texte"}}, XClipboardHolder::kAnswers},
        {"objects that do not read",
         {{"Zuvi-1.0-stream", "pas des objets"}},
         XClipboardHolder::kAnswers,
         "ce n'est pas un document Lumbra complet"},
        {"an owner that never answers",
         {},
         XClipboardHolder::kSilent,
         "l'autre programme n'a pas r"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rectangle framed and cut: the program's copy, "Coller" lit.
        if (!first) {
            run.Control(XK_z);
            ASSERT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main, kX, kY, kW, kH) > 4000; }))
                << "undo did not bring the rectangle back";
        }
        first = false;
        DragInto(peer, main, 140, 160, 350, 395);
        std::vector<unsigned long> framed, lit;
        ASSERT_TRUE(run.Rested(framed));
        run.Control(XK_x);
        ASSERT_TRUE(XWaitUntil(peer, [&] { return Cyan(peer, main, kX, kY, kW, kH) == 0; }))
            << "the rectangle was not cut";
        ASSERT_TRUE(run.Rested(lit));
        ASSERT_NE(lit, framed);

        // Another client's copy greys "Coller" without a touch, and
        // control-V then adds nothing to the page.
        XClipboardHolder holder(c.offered, c.answers);
        ASSERT_TRUE(holder.Holds());
        if (c.told != nullptr) {
            // A stream offered (or an owner that does not tell whether it
            // offers one) keeps "Coller" lit; control-V asks for the
            // stream, adds nothing and says why.
            for (int i = 0; i < 100; ++i)
                XProgramPause();
            EXPECT_EQ(run.Bar(), lit) << "\"Coller\" did not stay";
            run.Control(XK_v);
            Window box = 0;
            ASSERT_TRUE(XWaitUntil(peer, [&] {
                box = XFindWindow(peer, [&](Window w) {
                    return XViewable(peer, w) &&
                           XPropertyText(peer, w, "_ZUVI_CLASS") == "ZuviMessageBox";
                });
                return box != 0;
            })) << "no box";
            const std::string text = XPropertyText(peer, box, "_ZUVI_TEXT");
            EXPECT_NE(text.find("presse-papiers n'a pas pu"), std::string::npos) << text;
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            // The box takes the keys once it is drawn, a moment after it is
            // mapped: a Return sent before would go to the main window.
            EXPECT_TRUE(XWaitUntil(peer, [&] {
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(peer, &focus, &revert);
                return focus == box;
            })) << "the box did not take the keys";
            run.Key(XK_Return);
            EXPECT_TRUE(XWaitUntil(peer, [&] { return !XViewable(peer, box); }));
            EXPECT_EQ(Cyan(peer, main, kX, kY, kW, kH), 0) << "the cut rectangle was pasted";
            // The keys go to the main window again, as a click there gives them.
            XSetInputFocus(peer, main, RevertToParent, CurrentTime);
            XSync(peer, False);
            continue;
        }
        std::vector<unsigned long> greyed;
        ASSERT_TRUE(XWaitUntil(peer, [&] { return run.Bar() != lit; }))
            << "\"Coller\" did not follow the other client's copy";
        ASSERT_TRUE(run.Rested(greyed));
        run.Control(XK_v);
        for (int i = 0; i < 50; ++i)
            XProgramPause();
        EXPECT_EQ(Cyan(peer, main, kX, kY, kW, kH), 0) << "the cut rectangle was pasted";
        EXPECT_EQ(run.Bar(), greyed);
    }
}

// A program started while another client holds a copy of objects (in
// pieces) does not read it at start nor at rest: "Coller" is lit by the
// client's list of targets alone, and control-V asks for the stream and
// pastes its objects.
TEST(LumbraClipboard, AProgramStartedBesideAnotherClientsCopyReadsItOnlyWhenPasting)
{
    ZUVI_REQUIRE_XVFB();
    // The stream of a rectangle, as a first program copies it.
    std::string stream;
    {
        OneProgram first;
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(first.Take(kRectX, kRectY)) << "the rectangle tool was not taken";
        DragInto(first.peer, first.main, 164, 184, 264, 264);
        ASSERT_TRUE(XWaitUntil(first.peer, [&] {
            return Cyan(first.peer, first.main, 120, 150, 300, 280) > 4000;
        })) << "no rectangle drawn";
        ASSERT_TRUE(first.Take(kSelectX, kSelectY)) << "the selection mode was not taken";
        DragInto(first.peer, first.main, 140, 160, 350, 395);
        std::vector<unsigned long> bar;
        ASSERT_TRUE(first.Rested(bar));
        first.Control(XK_c);
        ASSERT_TRUE(XWaitUntil(first.peer, [&] {
            return XAskClipboard(first.peer, "Zuvi-1.0-stream", stream) && !stream.empty();
        })) << "the first program's copy was not read";
    }
    XClipboardHolder holder({{"Zuvi-1.0-stream", stream}}, XClipboardHolder::kAnswers, 0,
                            stream.size() / 3 + 1);
    ASSERT_TRUE(holder.Holds());
    OneProgram run;
    ASSERT_TRUE(run.Start());
    std::vector<unsigned long> bar;
    ASSERT_TRUE(run.Rested(bar));
    for (int i = 0; i < 50; ++i)
        XProgramPause();
    for (const std::string& target : holder.Asked())
        EXPECT_EQ(target, "TARGETS") << "the copy was asked for before a paste";
    ASSERT_TRUE(run.Take(kSelectX, kSelectY)) << "the selection mode was not taken";
    EXPECT_EQ(Cyan(run.peer, run.main, 120, 150, 300, 280), 0);
    run.Control(XK_v);
    EXPECT_TRUE(XWaitUntil(run.peer, [&] {
        return Cyan(run.peer, run.main, 120, 150, 300, 280) > 4000;
    })) << "control-V did not paste the other client's rectangle";
    const std::vector<std::string> asked = holder.Asked();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Zuvi-1.0-stream"), asked.end());
}

// Another client's text offered as UTF-8 only (no STRING), pasted into a
// line of text being edited: the accents stay and a character beyond
// ISO 8859-1 becomes "?". The line, selected whole and copied, hands the
// text back to other clients so.
TEST(LumbraClipboard, AnotherClientsUtf8TextPastesIntoALineOfTextWithItsAccents)
{
    ZUVI_REQUIRE_XVFB();
    OneProgram run;
    ASSERT_TRUE(run.Start());
    Display* const peer = run.peer;
    XClipboardHolder holder({{"UTF8_STRING", std::string("\xc3\xa9t\xc3\xa9 \xe2\x82\xac")}});
    ASSERT_TRUE(holder.Holds());
    ASSERT_TRUE(run.Take(kTextX, kTextY)) << "the line-of-text tool was not taken";

    // A click on the page starts the line; control-V pastes into it.
    const int kX = 300, kY = 300;
    const std::vector<unsigned long> blank = Pixels(peer, run.main, kX - 10, kY - 40, 300, 60);
    XClickAt(peer, run.main, kX, kY);
    // The keys go where the server's focus is when they are sent: a busy
    // program takes it from the palette only once it handles the click.
    ASSERT_TRUE(XWaitUntil(peer, [&] { return XHasFocus(peer, run.main); }))
        << "the click on the page did not give it the keyboard";
    for (int i = 0; i < 25; ++i)
        XProgramPause();
    run.Control(XK_v);
    std::vector<unsigned long> shown;
    ASSERT_TRUE(XWaitUntil(peer, [&] {
        const std::vector<unsigned long> now = Pixels(peer, run.main, kX - 10, kY - 40, 300, 60);
        const bool rest = now == shown && now != blank;
        shown = now;
        return rest;
    })) << "nothing pasted on the page";

    // The whole line selected and copied.
    run.Key(XK_Home);
    run.Key(XK_End, XK_Shift_L);
    run.Control(XK_c);
    std::string text;
    ASSERT_TRUE(XWaitUntil(peer, [&] { return XAskClipboard(peer, "STRING", text); }))
        << "the program did not take the clipboard back";
    EXPECT_EQ(text, "\xe9t\xe9 ?");
    ASSERT_TRUE(XAskClipboard(peer, "UTF8_STRING", text));
    EXPECT_EQ(text, "\xc3\xa9t\xc3\xa9 ?");
}

// Another client's text of several lines, pasted into a line of text
// being typed: the line holds one line. Each line break (LF, CR LF, CR)
// becomes a space, those at the end go, a tab becomes a space; the line,
// copied, hands that text back.
TEST(LumbraClipboard, AnotherClientsLinesPasteIntoALineOfTextAsOneLine)
{
    ZUVI_REQUIRE_XVFB();
    OneProgram run;
    ASSERT_TRUE(run.Start());
    Display* const peer = run.peer;
    ASSERT_TRUE(run.Take(kTextX, kTextY)) << "the line-of-text tool was not taken";
    const int kX = 300, kY = 300;
    auto line = [&] { return Pixels(peer, run.main, kX - 10, kY - 40, 400, 60); };
    XClickAt(peer, run.main, kX, kY);
    ASSERT_TRUE(XWaitUntil(peer, [&] { return XHasFocus(peer, run.main); }))
        << "the click on the page did not give it the keyboard";
    for (int i = 0; i < 25; ++i)
        XProgramPause();
    // The line selected whole, then another client's text pasted over it:
    // what the line shows once it rests.
    auto paste = [&](const std::string& text, std::vector<unsigned long>& shown) {
        run.Key(XK_Home);
        run.Key(XK_End, XK_Shift_L);
        for (int i = 0; i < 25; ++i)
            XProgramPause();
        const std::vector<unsigned long> before = line();
        XClipboardHolder holder({{"UTF8_STRING", text}, {"STRING", text}});
        ASSERT_TRUE(holder.Holds());
        run.Control(XK_v);
        shown.clear();
        ASSERT_TRUE(XWaitUntil(peer, [&] {
            const std::vector<unsigned long> now = line();
            const bool rest = now == shown && now != before;
            shown = now;
            return rest;
        })) << "nothing pasted on the page";
    };
    const struct {
        const char* what;
        std::string pasted, held;
    } cases[] = {
        {"a line feed", "une ligne\nseconde", "une ligne seconde"},
        {"CR LF", "une ligne\r\nseconde", "une ligne seconde"},
        {"a CR", "une ligne\rseconde", "une ligne seconde"},
        {"two lines", "un\n\ndeux", "un  deux"},
        {"breaks at the end", "une ligne\r\n\n", "une ligne"},
        {"a tab", "une\tligne", "une ligne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned long> shown;
        paste(c.pasted, shown);
        // The whole line selected and copied, no other client holding the
        // clipboard.
        run.Key(XK_Home);
        run.Key(XK_End, XK_Shift_L);
        run.Control(XK_c);
        std::string text;
        ASSERT_TRUE(XWaitUntil(peer, [&] { return XAskClipboard(peer, "STRING", text); }))
            << "the program did not take the clipboard back";
        EXPECT_EQ(text, c.held);
    }
}

// The shell's interpreter lists its fonts, which makes the font
// configuration library that it calls keep a block to the end of the
// process: not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

// The program's shell in this process, on the server.
class ClipboardFollowX11 : public ShellTest {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no X server";
        started = true;
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        if (started)
            ShellTest::TearDown();
    }
    // Whether a tick is due, now or later: the loop's wait would end for it.
    bool TickDue() { return app->HandleTick(ZuTime::NowGMTAbsTime(), false) >= 0; }
    bool started = false;
};

TEST_F(ClipboardFollowX11, AtRestNoTickWakesTheProgramUntilAnotherClientCopies)
{
    ASSERT_TRUE(W32_ClipboardShared());
    // Ten seconds at rest, in half seconds: each tick due there would wake
    // the loop.
    int wakes = 0;
    for (int step = 0; step < 20; ++step) {
        Pump();
        wakes += TickDue() ? 1 : 0;
        W32_AdvanceTestClock(500);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
    }
    EXPECT_EQ(wakes, 0);

    // Another client's copy: the server's notice makes a tick due at once,
    // which looks at the clipboard, and then the program rests again.
    XClipboardHolder holder({{"STRING", std::string("autre")}});
    ASSERT_TRUE(holder.Holds());
    bool due = false;
    for (int round = 0; round < 200 && !due; ++round) {
        ::poll(nullptr, 0, 10);
        Pump();
        due = app->HandleTick(ZuTime::NowGMTAbsTime(), false) == 0;
    }
    EXPECT_TRUE(due) << "the other client's copy did not reach the program";
    app->HandleTick(ZuTime::NowGMTAbsTime(), true);
    Pump();
    EXPECT_FALSE(TickDue());
}

// Objects on the clipboard that the reader refuses, as it refuses a file
// holding them: a paste tells the user why in a box, and adds nothing.
TEST_F(ClipboardFollowX11, APasteOfObjectsTheReaderRefusesTellsWhy)
{
    ASSERT_TRUE(W32_ClipboardShared());
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    CTreeNodeRef layer;
    view->RetSelectObject()->GetEditParent(layer);
    ASSERT_TRUE(layer.IsValid());
    const int before = layer->CountChildren();
    // A rectangle in two nodes; groups 1001 deep.
    const CTreeRef twice = ZuNew<CTree>();
    const CGraObjectRef rect = NewGraObject(CGraRectRef::RetRuntime());
    CTreeNodeRef again;
    for (int i = 0; i < 2; ++i) {
        again = ZuNew<CTreeNode>();
        again->InsertLastChild(twice->RetRoot());
        again->SetObject(rect);
    }
    const CTreeRef deep = ZuNew<CTree>();
    MakeNest(1001, view->RetMainPort())->InsertLastChild(deep->RetRoot());
    struct Case {
        CTreeRef tree;
        std::string cause;
    } const cases[] = {
        {twice, "un m\xeame objet y figure \xe0 deux endroits"},
        {deep, "des groupes y sont imbriqu\xe9s sur plus de 1000 niveaux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        ASSERT_TRUE(App::WriteClipboardTree(c.tree));
        Pump();
        DebugCapture capture;
        EXPECT_FALSE(view->ClipboardPaste());
        Pump();
        ASSERT_EQ(capture.Boxes().size(), 1u);
        EXPECT_EQ(capture.LastBox().text,
                  "Le contenu du presse-papiers n'a pas pu \xeatre coll\xe9 : " + c.cause + ".");
        EXPECT_EQ(layer->CountChildren(), before);
        EXPECT_FALSE(view->RetDocument()->IsModified());
    }
    again->RetObject() = ZuObjectRef();
    twice->Delete();
    deep->Delete();
}

namespace {

// The object stream the archive writes of a tree, through a file: the
// bytes a copy put on the clipboard at once before it was promised.
std::string PlainStream(const CTreeRef& tree)
{
    const std::string path =
        ::testing::TempDir() + "lumbra_clipboard_plain_" + std::to_string(::getpid());
    {
        const ZuFileWriteRef out = ZuNew<ZuFileWrite>();
        out->Open(ZuStringRef(path.c_str()), false);
        const ZuArchiveRef archive = ZuNew<ZuArchive>();
        archive->SetOutput(out);
        ZuStorageRef(archive) << ZuObjectRef(tree);
        archive->Reset();
        out->Sync();
        out->Close();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The stream's bytes as this process reads its own clipboard.
std::string OwnStream()
{
    std::string out = "<none>";
    if (!OpenClipboard(nullptr))
        return out;
    HANDLE block = GetClipboardData(RegisterClipboardFormatA("Zuvi-1.0-stream"));
    if (block != nullptr) {
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        out.assign(bytes, GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

} // namespace

// A copy or a cut offers the object stream at once and writes it only when
// another client asks for it, once whatever how often it asks: the bytes
// it gets are those the copy would have written then, whatever the user
// did to the drawing since (moved, mirrored, deleted, pasted, undone), over
// seeded random sequences of edits; what this process reads of its own
// clipboard is the same, and so is what writing the copy at once puts
// there.
TEST_F(ClipboardFollowX11, ACopysStreamIsWrittenWhenAnotherClientAsksAsTheCopyLeftIt)
{
    ASSERT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    ASSERT_TRUE(layer.IsValid());
    // Rectangles of colours of their own, and a group of two.
    for (int i = 0; i < 12; ++i) {
        const CGraObjectRef r = NewGraObject(CGraRectRef::RetRuntime());
        const DPoint corners[2] = {{10.0 + 15 * (i % 4), 10.0 + 12 * (i / 4)},
                                   {20.0 + 15 * (i % 4) + i, 18.0 + 12 * (i / 4)}};
        CGraRectRef(r)->SetPoints(corners, 2);
        CColorDefRef colour = ZuNew<CColorDef>();
        colour->SetRGB(i / 12.0, 1.0 - i / 12.0, 0.5);
        r->SetDefinition(25, colour);
        const CTreeNodeRef node = ZuNew<CTreeNode>();
        node->SetObject(r);
        node->InsertLastChild(i < 10 ? layer : layer->RetLastChild());
    }
    view->RefreshDisplay(true);
    Pump();

    // Another client's question, served by the program meanwhile.
    auto ask = [&] {
        std::string out;
        bool got = false;
        std::atomic<bool> done{false};
        std::thread asker([&] {
            got = XAskClipboard(peer, "Zuvi-1.0-stream", out);
            done = true;
        });
        while (!done) {
            Pump();
            ::poll(nullptr, 0, 5);
        }
        asker.join();
        return got ? out : std::string("<none>");
    };
    const AppRef shell = App::Current();
    const char* const edits[] = {"SelectMirrorX",  "SelectRotate90",   "DuplicateSelected",
                                 "DeleteSelected", "ClipboardPaste",   "Undo",
                                 "Redo",           "SelectMoveToFront"};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string copied; // the stream as the last copy left it
        bool asked = false; // since that copy
        for (int step = 0; step < 40; ++step) {
            const unsigned what = random() % 6;
            std::vector<CTreeNodeRef> children;
            for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext())
                children.push_back(n);
            if (children.size() < 6) {
                // The page kept full: what was cut or deleted comes back.
                view->RunCommand(random() % 2 != 0 ? "Undo" : "ClipboardPaste");
                Pump();
            } else if (what == 0) {
                // Some objects selected.
                sel->SelectOnly(children[random() % children.size()]);
                for (const CTreeNodeRef& n : children)
                    if (random() % 2 == 0)
                        sel->AddToSelection(n);
                Pump();
            } else if (what == 1 && sel->HasSelection()) {
                const unsigned long renders = W32_ClipboardRenderCount();
                ASSERT_TRUE(view->RunCommand(random() % 3 != 0 ? "ClipboardCopy" : "ClipboardCut"));
                Pump();
                EXPECT_EQ(W32_ClipboardRenderCount(), renders) << "the stream written at once";
                copied = PlainStream(shell->RetClipboard());
                asked = false;
            } else if (what == 2 && !copied.empty()) {
                const unsigned long renders = W32_ClipboardRenderCount();
                EXPECT_EQ(ask(), copied);
                EXPECT_EQ(W32_ClipboardRenderCount(), renders + (asked ? 0 : 1));
                asked = true;
            } else if (what == 3 && !copied.empty()) {
                EXPECT_EQ(OwnStream(), copied);
                asked = true;
            } else {
                view->RunCommand(edits[random() % (sizeof edits / sizeof *edits)]);
                Pump();
            }
        }
        if (!copied.empty()) {
            EXPECT_EQ(ask(), copied);
            // Written at once, the copy puts the same bytes there.
            ASSERT_TRUE(App::WriteClipboardTree(shell->RetClipboard()));
            EXPECT_EQ(OwnStream(), copied);
            EXPECT_EQ(ask(), copied);
        }
    }
    XCloseDisplay(peer);
}

namespace {

// Rectangles of colours of their own added to the layer, all selected.
void AddRectangles(const CPageViewRef& view, int count)
{
    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    for (int i = 0; i < count; ++i) {
        const CGraObjectRef r = NewGraObject(CGraRectRef::RetRuntime());
        const DPoint corners[2] = {{10.0 + (i % 40) * 5, 10.0 + (i / 40 % 40) * 5},
                                   {13.0 + (i % 40) * 5, 14.0 + (i / 40 % 40) * 5}};
        CGraRectRef(r)->SetPoints(corners, 2);
        CColorDefRef colour = ZuNew<CColorDef>();
        colour->SetRGB((i % 97) / 97.0, (i % 89) / 89.0, (i % 83) / 83.0);
        r->SetDefinition(25, colour);
        const CTreeNodeRef node = ZuNew<CTreeNode>();
        node->SetObject(r);
        node->InsertLastChild(layer);
    }
    sel->SelectOnly(layer->RetFirstChild());
    for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext())
        sel->AddToSelection(n);
}

// Another client's reading of the clipboard's stream from a thread of its
// own, the program serving meanwhile.
std::string ReadFromAnotherClient(Display* peer, const std::function<void()>& pump,
                                  bool stop_after_announcement = false)
{
    std::string out;
    bool read = false;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read = XReadClipboard(
            peer, "Zuvi-1.0-stream", out, [] {}, stop_after_announcement);
        done = true;
    });
    while (!done) {
        pump();
        ::poll(nullptr, 0, 5);
    }
    reader.join();
    return read ? out : std::string("<none>");
}

// The program's copy of enough rectangles that its stream is larger than
// the server's largest request; its stream as the program reads it.
std::string CopyBeyondTheLargestRequest(const CPageViewRef& view, size_t largest,
                                        const std::function<void()>& pump)
{
    CTreeNodeRef layer;
    view->RetSelectObject()->GetEditParent(layer);
    std::string own;
    for (int round = 0; round < 10 && own.size() <= largest; ++round) {
        // Enough more, by the size of the stream so far, to pass it.
        const size_t count = size_t(layer->CountChildren());
        AddRectangles(view,
                      own.empty() ? 1000 : int(count * (largest + 200000) / own.size() - count));
        if (!view->RunCommand("ClipboardCopy"))
            return std::string();
        pump();
        own = OwnStream();
    }
    return own;
}

} // namespace

// A copy whose stream is larger than the server's largest request reaches
// another client whole (in pieces), the same bytes as the program reads.
TEST_F(ClipboardFollowX11, ACopyBeyondTheServersLargestRequestReachesAnotherClientWhole)
{
    ASSERT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const size_t largest = size_t(XExtendedMaxRequestSize(peer)) * 4;
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    const std::string own = CopyBeyondTheLargestRequest(view, largest, [this] { Pump(); });
    ASSERT_GT(own.size(), largest);
    const std::string got = ReadFromAnotherClient(peer, [this] { Pump(); });
    EXPECT_EQ(got.size(), own.size());
    EXPECT_TRUE(got == own) << "the bytes differ";
    XCloseDisplay(peer);
}

// A copy another client stopped reading midway is told in a box once its
// time is up; the copy stays on offer, whole.
TEST_F(ClipboardFollowX11, ACopyAnotherClientCouldNotReadWholeIsTold)
{
    ASSERT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const size_t largest = size_t(XExtendedMaxRequestSize(peer)) * 4;
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    const std::string own = CopyBeyondTheLargestRequest(view, largest, [this] { Pump(); });
    ASSERT_GT(own.size(), largest);
    DebugCapture capture;
    EXPECT_EQ(ReadFromAnotherClient(
                  peer, [this] { Pump(); }, true),
              "");
    auto turn = [&] {
        Pump();
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    };
    W32_AdvanceTestClock(4000);
    turn();
    EXPECT_TRUE(capture.Boxes().empty()) << "told before its time";
    W32_AdvanceTestClock(2000);
    turn();
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              "La copie n'a pas pu \xeatre transmise \xe0 un autre programme : l'autre programme "
              "n'en a pas lu la suite dans les 5 secondes.");
    EXPECT_TRUE(ReadFromAnotherClient(peer, [this] { Pump(); }) == own);
    XCloseDisplay(peer);
}

// Another client's objects offered in pieces paste; when its pieces stop
// coming, the paste adds nothing, says why, and the next one asks again.
TEST_F(ClipboardFollowX11, APasteInPiecesPastesAndOneThatFailsTellsWhy)
{
    ASSERT_TRUE(W32_ClipboardShared());
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    CTreeNodeRef layer;
    view->RetSelectObject()->GetEditParent(layer);
    AddRectangles(view, 20);
    ASSERT_TRUE(view->RunCommand("ClipboardCopy"));
    Pump();
    const std::string stream = OwnStream();
    ASSERT_GT(stream.size(), 4000u);
    const size_t piece = stream.size() / 5 + 1;
    auto taken = [&](DWORD before) {
        for (int round = 0; round < 300; ++round) {
            ::poll(nullptr, 0, 10);
            Pump();
            if (GetClipboardSequenceNumber() != before)
                return true;
        }
        return false;
    };
    {
        const DWORD before = GetClipboardSequenceNumber();
        XClipboardHolder holder({{"Zuvi-1.0-stream", stream}}, XClipboardHolder::kAnswers, 0,
                                piece);
        ASSERT_TRUE(taken(before));
        const int count = layer->CountChildren();
        DebugCapture capture;
        EXPECT_TRUE(view->ClipboardPaste());
        Pump();
        EXPECT_EQ(layer->CountChildren(), count + 20);
        EXPECT_TRUE(capture.Boxes().empty());
    }
    const DWORD before = GetClipboardSequenceNumber();
    XClipboardHolder holder({{"Zuvi-1.0-stream", stream}}, XClipboardHolder::kStopsMidway, 0,
                            piece);
    ASSERT_TRUE(taken(before));
    const int count = layer->CountChildren();
    const bool modified = view->RetDocument()->IsModified();
    DebugCapture capture;
    for (int paste = 1; paste <= 2; ++paste) {
        SCOPED_TRACE(paste);
        EXPECT_TRUE(view->RetSelectObject()->CanPaste()) << "\"Coller\" is gone";
        EXPECT_FALSE(view->ClipboardPaste());
        Pump();
        ASSERT_EQ(capture.Boxes().size(), size_t(paste));
        EXPECT_EQ(capture.LastBox().text,
                  "Le contenu du presse-papiers n'a pas pu \xeatre coll\xe9 : l'autre programme "
                  "n'en a pas envoy\xe9 la suite dans les 5 secondes.");
        EXPECT_EQ(layer->CountChildren(), count);
        EXPECT_EQ(view->RetDocument()->IsModified(), modified);
    }
}

namespace {

// Waits, serving, until the program has seen another client take the
// clipboard (the sequence number moved from `before`) and its clipboard
// tick looked at it.
bool Taken(const std::function<void()>& pump, DWORD before)
{
    for (int round = 0; round < 300; ++round) {
        ::poll(nullptr, 0, 10);
        pump();
        if (GetClipboardSequenceNumber() != before) {
            for (int i = 0; i < 20; ++i) {
                ::poll(nullptr, 0, 5);
                pump();
            }
            return true;
        }
    }
    return false;
}

const char* const kPasteFailed = "Le contenu du presse-papiers n'a pas pu \xeatre coll\xe9 : ";

} // namespace

// Another client's copy lights "Coller" by its list of targets alone: only
// TARGETS is asked of it, however long the program rests, and its bytes
// are asked for when the user pastes. A stream of objects pastes them;
// text alone greys "Coller"; bytes that are no objects light it, and the
// paste refuses them in a box and changes nothing.
TEST_F(ClipboardFollowX11, AnotherClientsCopyIsReadOnlyWhenPasted)
{
    ASSERT_TRUE(W32_ClipboardShared());
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    const CSelectObjectRef sel = view->RetSelectObject();
    CTreeNodeRef layer;
    sel->GetEditParent(layer);
    AddRectangles(view, 20);
    ASSERT_TRUE(view->RunCommand("ClipboardCopy"));
    Pump();
    const std::string stream = OwnStream();
    ASSERT_GT(stream.size(), 1000u);
    // The rectangles cut: the page is empty and the program's own copy
    // is on the clipboard.
    ASSERT_TRUE(view->RunCommand("ClipboardCut"));
    Pump();
    const std::vector<std::string> only_targets{"TARGETS"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> offered;
        bool lit;
        int added;
        const char* cause; // the box's, null for none
    } const cases[] = {
        {"objects", {{"Zuvi-1.0-stream", stream}}, true, 20, nullptr},
        {"objects in pieces", {{"Zuvi-1.0-stream", stream}}, true, 20, nullptr},
        {"text", {{"UTF8_STRING", "texte"}, {"STRING", "texte"}}, false, 0, nullptr},
        {"bytes that are no objects",
         {{"Zuvi-1.0-stream", std::string(5000, 'x')}},
         true,
         0,
         "ce n'est pas un document Lumbra complet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DWORD before = GetClipboardSequenceNumber();
        auto owner = std::make_unique<XClipboardHolder>(
            c.offered, XClipboardHolder::kAnswers, 0,
            std::string(c.what).find("pieces") != std::string::npos ? stream.size() / 4 + 1 : 0);
        XClipboardHolder& holder = *owner;
        ASSERT_TRUE(holder.Holds());
        ASSERT_TRUE(Taken([this] { Pump(); }, before));
        // At rest, and the commands' states asked again and again.
        for (int i = 0; i < 5; ++i) {
            sel->UpdateAllCommands();
            Pump();
        }
        EXPECT_EQ(sel->CanPaste(), c.lit);
        EXPECT_EQ(holder.Asked(), only_targets) << "more than the targets asked before a paste";

        const int count = layer->CountChildren();
        const bool modified = view->RetDocument()->IsModified();
        DebugCapture capture;
        EXPECT_EQ(view->ClipboardPaste(), c.added != 0);
        Pump();
        EXPECT_EQ(layer->CountChildren(), count + c.added);
        if (c.added == 0) {
            EXPECT_EQ(view->RetDocument()->IsModified(), modified);
        }
        if (c.lit) {
            const std::vector<std::string> asked = holder.Asked();
            EXPECT_NE(std::find(asked.begin(), asked.end(), "Zuvi-1.0-stream"), asked.end())
                << "the paste did not ask for the stream";
        }
        if (c.cause == nullptr) {
            EXPECT_TRUE(capture.Boxes().empty());
        } else {
            ASSERT_EQ(capture.Boxes().size(), 1u);
            EXPECT_EQ(capture.LastBox().text, std::string(kPasteFailed) + c.cause + ".");
        }
        // The pasted objects (selected) cut again; where nothing was
        // pasted, the client still holds the clipboard as it ends, and
        // the program hears of it before it goes on.
        view->RunCommand("ClipboardCut");
        Pump();
        const DWORD held = GetClipboardSequenceNumber();
        owner.reset();
        if (c.added == 0) {
            EXPECT_TRUE(Taken([this] { Pump(); }, held));
        }
    }
}

// An owner that sends piece after piece and never the last is cut by the
// bound on the whole reading (30 s, whatever each piece's wait): the paste
// adds nothing, says why, and "Coller" stays. Meanwhile the program's
// window, uncovered by another client's, is painted again.
TEST_F(ClipboardFollowX11, APasteWhoseOwnerSendsPiecesForeverIsCut)
{
    ASSERT_TRUE(W32_ClipboardShared());
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    CTreeNodeRef layer;
    view->RetSelectObject()->GetEditParent(layer);
    AddRectangles(view, 20);
    ASSERT_TRUE(view->RunCommand("ClipboardCopy"));
    Pump();
    const std::string stream = OwnStream();
    const DWORD before = GetClipboardSequenceNumber();

    // The window's top left (menu and tool bars) as shown, and another
    // client's window of one colour to lay over it during the paste.
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window main = Window(W32_X11Window(Hwnd(Main()->RetWindow())));
    ASSERT_NE(main, Window(0));
    XWindowAttributes shown{};
    XGetWindowAttributes(peer, main, &shown);
    const int kW = std::min(300, shown.width), kH = std::min(120, shown.height);
    const std::vector<unsigned long> painted = Pixels(peer, main, 0, 0, kW, kH);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(peer, main, DefaultRootWindow(peer), 0, 0, &x, &y, &child);
    XSetWindowAttributes over{};
    over.override_redirect = True;
    over.background_pixel = 0xFF00FF;
    const Window cover = XCreateWindow(peer, DefaultRootWindow(peer), x, y, unsigned(kW),
                                       unsigned(kH), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &over);
    bool covered = false, painted_again = false;

    // Each piece comes a second after the one before, on the process's
    // clock; the monotonic clock sees them at once. The cover comes and
    // goes at the third and sixth pieces.
    std::atomic<int> pieces{0};
    auto owner = std::make_unique<XClipboardHolder>(
        std::vector<std::pair<std::string, std::string>>{{"Zuvi-1.0-stream", stream}},
        XClipboardHolder::kDrips, 0, 1000, [&] {
            const int piece = ++pieces;
            W32_AdvanceTestClock(1000);
            if (piece == 3) {
                XMapRaised(peer, cover);
                XSync(peer, False);
                covered = Pixels(peer, main, 0, 0, kW, kH) != painted;
            } else if (piece == 6) {
                XUnmapWindow(peer, cover);
                XSync(peer, False);
            } else if (piece > 6 && !painted_again) {
                painted_again = Pixels(peer, main, 0, 0, kW, kH) == painted;
            }
        });
    ASSERT_TRUE(owner->Holds());
    ASSERT_TRUE(Taken([this] { Pump(); }, before));
    const int count = layer->CountChildren();
    const bool modified = view->RetDocument()->IsModified();
    DebugCapture capture;
    EXPECT_TRUE(view->RetSelectObject()->CanPaste());
    EXPECT_FALSE(view->ClipboardPaste());
    Pump();
    EXPECT_LE(pieces.load(), 40) << "the reading went on past its bound";
    ASSERT_EQ(capture.Boxes().size(), 1u);
    EXPECT_EQ(capture.LastBox().text,
              std::string(kPasteFailed) +
                  "l'autre programme ne l'a pas envoy\xe9 en entier dans les 30 secondes.");
    EXPECT_EQ(layer->CountChildren(), count);
    EXPECT_EQ(view->RetDocument()->IsModified(), modified);
    EXPECT_TRUE(view->RetSelectObject()->CanPaste()) << "\"Coller\" is gone";
    EXPECT_TRUE(covered) << "the other client's window did not show";
    EXPECT_TRUE(painted_again) << "the window uncovered was not painted during the paste";
    XDestroyWindow(peer, cover);
    XCloseDisplay(peer);
    // The client ends holding the clipboard: the program hears of it
    // before it goes on.
    const DWORD held = GetClipboardSequenceNumber();
    owner.reset();
    EXPECT_TRUE(Taken([this] { Pump(); }, held));
}

namespace {

// The collector's pass of the test below: at each look at the input queue
// inside the pass (the global lock held), whether a promised stream was
// written there.
unsigned long g_renders_before = 0;
int g_looks_inside = 0;
bool g_written_inside = false;
bool LookAtInput()
{
    GetInputState();
    if (ZuThread::HoldsGlobalLock()) {
        ++g_looks_inside;
        if (W32_ClipboardRenderCount() != g_renders_before)
            g_written_inside = true;
    }
    return false;
}

} // namespace

// Another client's request that arrives while the collector's pass looks
// at the input queue waits for the loop: the stream is not written inside
// the pass, and the answer after it holds the copy's bytes.
TEST_F(ClipboardFollowX11, ARequestDuringTheCollectorsPassIsServedAfterIt)
{
    ASSERT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const CPageViewRef view(Main()->RetPageView());
    ASSERT_TRUE(view.IsValid());
    AddRectangles(view, 30);
    ASSERT_TRUE(view->RunCommand("ClipboardCopy"));
    Pump();
    const std::string copied = PlainStream(App::Current()->RetClipboard());
    g_renders_before = W32_ClipboardRenderCount();
    g_looks_inside = 0;
    g_written_inside = false;
    // The request is on its way to the program before the pass starts.
    std::atomic<bool> asked{false}, done{false};
    std::string got;
    bool read = false;
    std::thread reader([&] {
        read = XReadClipboard(peer, "Zuvi-1.0-stream", got, [&] { asked = true; });
        done = true;
    });
    while (!asked)
        ::poll(nullptr, 0, 5);
    ZuMemZone::RequestTrim();
    Zuvi_GiveMemoryBack(&LookAtInput);
    EXPECT_GT(g_looks_inside, 0) << "no look at the input inside a pass";
    EXPECT_FALSE(g_written_inside) << "served inside the collector's pass";
    while (!done) {
        Pump();
        ::poll(nullptr, 0, 5);
    }
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_TRUE(got == copied) << "the bytes differ";
    EXPECT_EQ(W32_ClipboardRenderCount(), g_renders_before + 1);
    XCloseDisplay(peer);
}
