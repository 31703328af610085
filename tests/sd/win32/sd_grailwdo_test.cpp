#include "sd/win32/sd_grailwdo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sd/win32/sd_event.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "si/grailwdo.h"
#include "si/list.h"
#include "si/memzone.h"
#include "si/time.h"
#include "tests/support/ports.h"
#include "w32/ddraw.h"
#include "w32/headless.h"
#include "w32/kernel.h"
#include "w32/module.h"
#include "w32/systime.h"
#include "zoveda/gfxsurface.h"

// Hears a window's redrawn report, and throws what the raster engine
// throws for a line too long while its faults last.
ZU_HANDLE(TRedrawnFaults, ZuObject)
class TRedrawnFaults : public ZuObject {
    ZU_CLASS(TRedrawnFaults, ZuObject)
public:
    TRedrawnFaults() {}
    // The call is counted before it may throw, so heard includes the reports that failed. What is
    // thrown is a string literal, which a handler for std::exception would let pass.
    bool Redrawn(const ZuObjectRef&, unsigned)
    {
        ++heard;
        if (faults > 0) {
            --faults;
            throw "dx < MAX_LINE_LENGTH";
        }
        return true;
    }
    int faults = 0;
    int heard = 0;
};
ZU_CLASS_END(TRedrawnFaults)
ZU_IMPLEMENT_CLASS(TRedrawnFaults, "tests/sd/win32/sd_grailwdo_test", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TRedrawnFaults, Redrawn)

namespace {

// The name is a fixed prefix, the last component of the path and the two numbers in lower-case
// hexadecimal without padding. Both kinds of slash split the path, so "/a\\b/c" gives "c". An
// extension stays, and an empty path leaves nothing between its two colons, as in
// "Zuvi:Grail:1X::1:2".
TEST(GrailWindowClass, NameFromProgramThreadAndProcess)
{
    struct Case {
        const char* path;
        unsigned long thread, process;
        const char* want;
    } const cases[] = {
        {"/usr/bin/lumbra", 0x1a4, 0x2f0, "Zuvi:Grail:1X:lumbra:1a4:2f0"},
        {"C:\\Apps\\lumbra.exe", 0x1a4, 0x2f0, "Zuvi:Grail:1X:lumbra.exe:1a4:2f0"},
        {"lumbra", 0xABCDEF, 1, "Zuvi:Grail:1X:lumbra:abcdef:1"},
        {"/a\\b/c", 0, 0x10, "Zuvi:Grail:1X:c:0:10"},
        {"", 1, 2, "Zuvi:Grail:1X::1:2"},
    };
    for (const Case& c : cases) {
        // The call passes no buffer size, so a caller has to bring 200 bytes: up to 199 characters
        // and the terminator.
        char out[200];
        Zuvi_GrWindowRec::FormatClassName(c.path, c.thread, c.process, out);
        EXPECT_STREQ(out, c.want) << c.path;
    }
    // Too long: cut at 199 characters, terminated.
    std::string long_name = "/bin/" + std::string(250, 'x');
    char out[201];
    // The buffer is one byte longer than needed and filled with Z. A length of 199 puts the
    // terminator in out[199], and the Z left in out[200] shows that the byte after it was not
    // touched.
    std::memset(out, 'Z', sizeof out);
    Zuvi_GrWindowRec::FormatClassName(long_name.c_str(), 1, 2, out);
    EXPECT_EQ(std::strlen(out), 199u);
    EXPECT_EQ(out[200], 'Z');
    EXPECT_EQ(std::string(out, 14), "Zuvi:Grail:1X:");
}

TEST(GrailWindowClass, GlobalInitRegistersOneClassForThisThreadAndProcess)
{
    // Only the address of this variable counts: it serves as the instance handle, and its value is
    // not used here.
    int module;
    HINSTANCE instance = &module;
    Zuvi_GrWindowRec::GlobalInit(instance);
    ASSERT_NE(Zuvi_GrWindowRec::RetClassAtom(), 0);
    char path[260];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char want[200];
    Zuvi_GrWindowRec::FormatClassName(path, GetCurrentThreadId(), GetCurrentProcessId(), want);
    EXPECT_STREQ(Zuvi_GrWindowRec::RetClassName(), want);
    EXPECT_NE(std::strstr(want, ":test_sd_win32:"), nullptr);

    WNDCLASSEXA wc;
    ASSERT_TRUE(GetClassInfoExA(instance, want, &wc));
    EXPECT_EQ(wc.style, CS_OWNDC);
    // Room in each window for a pointer and 12 bytes more, 20 bytes in a 64-bit build. The object,
    // marker and serial words are read and written there by their ZU_GRAIL_WORD_ offsets.
    EXPECT_EQ(wc.cbWndExtra, int(sizeof(void*)) + 12);
    EXPECT_EQ(wc.lpfnWndProc, GrailWindowProc);
    EXPECT_EQ(wc.hInstance, instance);
    // With a class cursor the system would set that one again as the mouse moves, over the cursor
    // the library has chosen. With a null brush the system does not fill the background by itself.
    EXPECT_EQ(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hbrBackground, nullptr);

    Zuvi_GrWindowRec::GlobalKill();
    EXPECT_FALSE(GetClassInfoExA(instance, want, &wc));
}

TEST(GrailWindowClass, WinMainWithAPreviousInstanceDoesNothing)
{
    int module, previous;
    char path[260];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char name[200];
    // The name is computed by the test before the call, so the lookup afterwards does not depend
    // on what WinMain recorded or skipped.
    Zuvi_GrWindowRec::FormatClassName(path, GetCurrentThreadId(), GetCurrentProcessId(), name);
    EXPECT_EQ(WinMain(&module, &previous, nullptr, 0), 0);
    WNDCLASSEXA wc;
    EXPECT_FALSE(GetClassInfoExA(&module, name, &wc));
}

// The child answers through its exit code. It is 0 only if WinMain returned 0, the class can no
// longer be found and the atom is not 0. The atom shows that the class was registered in between,
// which relies on its value outlasting the unregistration.
TEST(GrailWindowClass, WinMainRunsTheLibraryInsideTheClassSpan)
{
    // In a child process: the library's start-up runs to its end (the
    // test program has no application class) and the class is gone after.
    EXPECT_EXIT(
        {
            int module;
            int code = WinMain(&module, nullptr, nullptr, 0);
            WNDCLASSEXA wc;
            bool gone = !GetClassInfoExA(&module, Zuvi_GrWindowRec::RetClassName(), &wc);
            std::exit(code == 0 && gone && Zuvi_GrWindowRec::RetClassAtom() != 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GrailWindowClass, OnlyWindowsWithTheMarkerAndAnObjectAreLibraryWindows)
{
    int module;
    Zuvi_GrWindowRec::GlobalInit(&module);
    HWND w = CreateWindowExA(0, Zuvi_GrWindowRec::RetClassName(), "", WS_POPUP, 0, 0, 10, 10,
                             nullptr, nullptr, &module, nullptr);
    ASSERT_NE(w, nullptr);
    // The lookup is expected to hand the object word back as a pointer without looking behind it,
    // so the address of an int will do. The result is only compared and must not be used as a
    // window.
    int object;
    struct Case {
        LONG_PTR word0;
        DWORD marker;
        bool library;
    } const cases[] = {
        {0, 0, false},
        {LONG_PTR(&object), 0, false},
        {0, ZU_GRAIL_MARKER, false},
        {LONG_PTR(&object), ZU_GRAIL_MARKER + 1, false},
        {LONG_PTR(&object), ZU_GRAIL_MARKER, true},
    };
    // Both words are written anew for each row, so a row does not depend on the one before it. The
    // row with the marker plus 1 shows that the marker is compared for equality and not just for
    // being set.
    for (const Case& c : cases) {
        SetWindowLongPtrA(w, ZU_GRAIL_WORD_OBJECT, c.word0);
        SetWindowLongA(w, ZU_GRAIL_WORD_MARKER, LONG(c.marker));
        EXPECT_EQ(GrailWindowFromHandle(w),
                  c.library ? reinterpret_cast<ZuGrailWindow*>(&object) : nullptr);
    }
    EXPECT_EQ(GrailWindowFromHandle(nullptr), nullptr);

    // A window of another class whose name begins with the prefix, but
    // without the words, is not one.
    WNDCLASSEXA wc;
    // cbWndExtra stays 0 here, so this window has no storage behind the object and marker offsets.
    // The lookup has to come out null all the same.
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Zuvi:Grail:1X:other:1:2";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND other = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(GrailWindowFromHandle(other), nullptr);
    // A class cannot be unregistered while one of its windows exists, so each window is destroyed
    // before its class goes.
    DestroyWindow(other);
    UnregisterClassA(wc.lpszClassName, nullptr);
    DestroyWindow(w);
    Zuvi_GrWindowRec::GlobalKill();
}

// ---------------------------------------------------------------------------
// Screen windows
// ---------------------------------------------------------------------------

// What the screen windows told their library windows, in order.
std::vector<std::string> g_told;
// Whether the application counts as active.
bool g_app_active = false;
// Library windows (stand-ins) and their screen windows.
std::vector<std::pair<ZuObject*, ZuGrailWindow*>> g_ports;

// Letters follow the order in which NewWindow made the windows: entry 0 of g_ports is A, entry 1
// is B. An object that is not in the list gives "?", so a stray report shows up when g_told is
// compared.
std::string NameOf(const ZuObjectRef& window)
{
    for (std::size_t i = 0; i < g_ports.size(); ++i)
        if (window.Resolve() == g_ports[i].first)
            return std::string(1, char('A' + i));
    return "?";
}

// What the next telling of that kind throws at, once; empty: none.
std::string g_throw_once_at;

// The entry is written before the throw, so g_told also holds the report that failed. The trigger
// is cleared first, so the next report of that kind goes through, and a test can tell from the
// empty trigger that the fault was reached.
void Tell(const char* what, const ZuObjectRef& window, bool value)
{
    g_told.push_back(std::string(what) + " " + NameOf(window) + (value ? " 1" : " 0"));
    if (!g_throw_once_at.empty() && g_throw_once_at == what) {
        g_throw_once_at.clear();
        throw "dx < MAX_LINE_LENGTH";
    }
}

class ScreenWindow : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        saved_links = Zuvi_grail_window_links;
        saved_event_links = Zuvi_event_links;
        W32_SetTestClock(1700000000000LL);
        // Class, application and event layer are set up in this order, and TearDown takes them
        // down in the reverse one.
        Zuvi_GrWindowRec::GlobalInit(&module);
        app = ZuNew<ZuApp>(nullptr);
        ZuApp::Initialise(app);
        ZuEvent::Initialise();
        Zuvi_ResetEventLayer();
        g_told.clear();
        g_ports.clear();
        g_app_active = false;
        g_throw_once_at.clear();

        // Starts from a default table, so a link that is not set below does not keep the library's
        // own function. TearDown puts the saved tables back.
        Zuvi_grail_window_links = Zuvi_GrailWindowLinks{};
        Zuvi_grail_window_links.app_running = [] { return ZuApp::Current().IsValid(); };
        Zuvi_grail_window_links.app_active = [] { return g_app_active; };
        // The way from an owner to its window goes by address through g_ports and gives null for
        // an unknown object. The way back, window_of_port below, asks the window itself. The
        // functions capture nothing; what they need lives in the globals above.
        Zuvi_grail_window_links.port_of_window = [](const ZuObjectRef& w) -> ZuGrailWindow* {
            for (auto& p : g_ports)
                if (p.first == w.Resolve())
                    return p.second;
            return nullptr;
        };
        Zuvi_grail_window_links.changed_active = [](const ZuObjectRef& w, bool v) {
            Tell("active", w, v);
        };
        Zuvi_grail_window_links.changed_open = [](const ZuObjectRef& w, bool v) {
            Tell("open", w, v);
        };
        Zuvi_grail_window_links.changed_visible = [](const ZuObjectRef& w, bool v) {
            Tell("visible", w, v);
        };
        Zuvi_grail_window_links.changed_reduced = [](const ZuObjectRef& w, bool v) {
            Tell("reduced", w, v);
        };
        // The box has inclusive corners: a window of 100 x 100 pixels at (30, 40) is written as
        // "geometry A 30 40 129 139".
        Zuvi_grail_window_links.changed_geometry = [](const ZuObjectRef& w, const ZuRect& box) {
            char text[80];
            std::snprintf(text, sizeof text, "geometry %s %g %g %g %g", NameOf(w).c_str(), box.X1(),
                          box.Y1(), box.X2(), box.Y2());
            g_told.push_back(text);
        };
        Zuvi_grail_window_links.display = [](const ZuObjectRef& w) {
            g_told.push_back("display " + NameOf(w));
        };
        Zuvi_event_links = Zuvi_EventLinks{};
        Zuvi_event_links.window_of_port = [](ZuGrailWindow* port) {
            return port != nullptr ? port->RetWindow() : ZuObjectNull;
        };
        Zuvi_event_links.system_closed = [](const ZuObjectRef& w) {
            g_told.push_back("closed " + NameOf(w));
        };
    }
    void TearDown() override
    {
        // Leaves the mouse in the corner with no button down while the windows still exist, so
        // that a press does not carry over into the next test.
        W32_HeadlessMouse(0, 0, 0);
        for (ZuGrailWindowRef& w : ports)
            w->Delete();
        ports.clear();
        windows.clear();
        // The class keeps a window in this static. It is cleared before the deletions are carried
        // out, so that the next test does not start with a window of this one.
        ZuGrailWindow::g_window_main = ZuGrailWindowNull;
        ZuObjectRef::RealiseDeletions();
        MSG m;
        // Messages still waiting are taken out without being dispatched, since the windows they
        // were meant for are gone and the next test uses the same queue.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
        Zuvi_ResetEventLayer();
        ZuEvent::Kill();
        ZuApp::Kill();
        app = ZuAppRef();
        Zuvi_GrWindowRec::GlobalKill();
        // The screen format is global in the headless layer and would outlive the test. Tests that
        // set none expect to start without DirectDraw.
        W32_DDSetFormat(W32_DD_NONE);
        W32_ClearTestClock();
        Zuvi_grail_window_links = saved_links;
        Zuvi_event_links = saved_event_links;
        PortTest::TearDown();
    }

    // A screen window of that style for the content (x1, y1)-(x2, y2), with
    // a stand-in for its library window; not shown.
    ZuGrailWindowRef NewWindow(ZuWinStyle style, int x1, int y1, int x2, int y2)
    {
        // The owner is a time object because the links only compare its address; nothing here
        // calls it as a window.
        ZuObjectRef window = ZuNew<ZuTime>(Zuvi_app_zone);
        ZuGrailWindowRef w(ZuNew<ZuGrailWindow>(Zuvi_app_zone));
        // Entered before Initialise, so that a link called while the window is being made already
        // finds its owner and its name. The list holds bare pointers; the references that go with
        // them are in windows and ports.
        g_ports.push_back({window.Resolve(), w.CheckAndResolve()});
        // The rectangle takes inclusive corners: (100, 80)-(299, 229) makes a content of 200 x 150
        // pixels.
        w->Initialise(window, style, ZuStringRef("Fen\xEAtre"), ZuRect(x1, y1, x2, y2), 0);
        windows.push_back(window);
        ports.push_back(w);
        return w;
    }
    ZuGrailWindowRef NewWindow(int x1, int y1, int x2, int y2)
    {
        return NewWindow(ZuWinStyle{ZU_WINSTYLE_FRAMELESS}, x1, y1, x2, y2);
    }
    static HWND Hwnd(const ZuGrailWindowRef& w) { return w->RetPrivateWindowInfo()->hwnd; }
    // Serves what the queue holds (paints included) without the event layer.
    static void Pump()
    {
        MSG m;
        // The system goes on producing WM_PAINT while a window has an update region, so this loop
        // ends only if the window procedure validates what it paints.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    static uint32_t Shown(const ZuGrailWindowRef& w, int x, int y)
    {
        // The odd start value stays if the read writes nothing, so a failed read does not pass for
        // a black pixel in the checks that expect 0.
        uint32_t p = 0xDEADBEEF;
        W32_HeadlessWindowPixel(Hwnd(w), x, y, p);
        return p;
    }
    // The left half red, the right half blue, in one drawing pass.
    static void PaintRedAndBlue(const ZuGrailWindowRef& w, int width, int height)
    {
        // BeginDraw and FillRect take inclusive corners. For a width of 100, red covers columns 0
        // to 49 and blue columns 50 to 99.
        w->BeginDraw(0, 0, width - 1, height - 1);
        w->SetForeColor(ZuColorPixel(0x00FF0000u));
        w->FillRect(0, 0, width / 2 - 1, height - 1);
        w->SetForeColor(ZuColorPixel(0x000000FFu));
        w->FillRect(width / 2, 0, width - 1, height - 1);
        w->EndDraw();
    }

    // Red and blue painted and read back on a screen of that format.
    void Paint(W32_DDFormat format, bool direct_draw);

    int module = 0;
    ZuAppRef app;
    std::vector<ZuObjectRef> windows;
    std::vector<ZuGrailWindowRef> ports;
    Zuvi_GrailWindowLinks saved_links;
    Zuvi_EventLinks saved_event_links;
};

TEST_F(ScreenWindow, AFramelessWindowsFrameIsItsContent)
{
    ZuGrailWindowRef w = NewWindow(100, 80, 299, 229);
    RECT r;
    ASSERT_TRUE(GetWindowRect(Hwnd(w), &r));
    // The system's right and bottom edges lie one past the last pixel, while the library's corners
    // are inclusive: content up to (299, 229) gives 300 and 230.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 230);
    double x = 0, y = 0, width = 0, height = 0;
    int l = 1, t = 1, rr = 1, b = 1;
    w->GetOrigin(x, y);
    w->GetSize(width, height);
    w->GetFrameSize(l, t, rr, b);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 80);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_EQ(l + t + rr + b, 0);
    // Asked through the pixmap handle, the size is that of the drawing surface. Without a frame it
    // has to equal the content's.
    ZuGrailPixmapRef pixmap = w;
    pixmap->GetSize(width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    char title[32];
    GetWindowTextA(Hwnd(w), title, sizeof title);
    EXPECT_STREQ(title, "Fen\xEAtre");
    EXPECT_TRUE(w->RetStyle().TestBit(ZU_WINSTYLE_FRAMELESS));
    EXPECT_EQ(GetWindowLongA(Hwnd(w), ZU_GRAIL_WORD_SERIAL), LONG(w->RetWindowID()));
    ZuObjectRef owner;
    w->GetWindow(owner);
    EXPECT_TRUE(owner == windows[0]);
    EXPECT_TRUE(w->RetWindow() == windows[0]);

    // A sizable window's frame lies around the content; its surface covers
    // both, and the origin stays the content's once the frame geometry says
    // where the content lies in it.
    ZuWinStyle sizable{ZU_WINSTYLE_SIZABLE};
    ZuGrailWindowRef f = NewWindow(sizable, 100, 80, 299, 229);
    ZuGrailWindow::GetFrameSize(sizable, l, t, rr, b);
    EXPECT_EQ(l, GetSystemMetrics(SM_CXSIZEFRAME));
    EXPECT_EQ(t, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME));
    ASSERT_TRUE(GetWindowRect(Hwnd(f), &r));
    EXPECT_EQ(r.left, 100 - l);
    EXPECT_EQ(r.top, 80 - t);
    EXPECT_EQ(r.right, 300 + rr);
    EXPECT_EQ(r.bottom, 230 + b);
    // The frame is given in the content's coordinates. The content runs from (0, 0) to (199, 149),
    // so the frame starts at (-l, -t) and ends rr and b pixels beyond the last content pixel.
    f->SetFrameGeometry(ZuRect(-l, -t, 199 + rr, 149 + b));
    f->GetOrigin(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 80);
    // The origin is where the content goes, so the platform window lands l pixels to the left of
    // 10 and t pixels above 20, with its size unchanged.
    f->SetOrigin(10, 20);
    ASSERT_TRUE(GetWindowRect(Hwnd(f), &r));
    EXPECT_EQ(r.left, 10 - l);
    EXPECT_EQ(r.top, 20 - t);
    EXPECT_EQ(r.right - r.left, 200 + l + rr);
}

TEST_F(ScreenWindow, APaintBeforeTheFirstDrawingPassShowsNothing)
{
    // The rule has to hold on both ways to the screen: GDI when there is no DirectDraw format, and
    // DirectDraw with a 32-bit one.
    for (W32_DDFormat format : {W32_DD_NONE, W32_DD_32}) {
        W32_DDSetFormat(format);
        ZuGrailWindowRef w = NewWindow(100, 80, 199, 139);
        w->Open();
        Pump();
        // Pixels in the surface that no drawing pass ended on.
        GfxSurface* s = w->LockSurface();
        // The red goes straight into the locked surface, past BeginDraw and EndDraw, so the drawn
        // flag stays false and the paint below has to hold it back.
        s->RectFill(0, 0, 100, 60, 0x00FF0000u);
        w->UnlockSurface(s);
        InvalidateRect(Hwnd(w), nullptr, FALSE);
        UpdateWindow(Hwnd(w));
        // Showing nothing must not mean leaving the update region in place, or WM_PAINT would come
        // again and again.
        RECT pending;
        EXPECT_FALSE(GetUpdateRect(Hwnd(w), &pending, FALSE)) << "the paint ended";
        EXPECT_EQ(Shown(w, 10, 10), 0u) << format;
        EXPECT_FALSE(w->RetPrivateWindowInfo()->drawn);

        // An empty pass is enough to set the flag. The red that was already in the surface then
        // appears with the next Flush.
        w->BeginDraw(0, 0, 99, 59);
        w->EndDraw();
        EXPECT_TRUE(w->RetPrivateWindowInfo()->drawn);
        w->Flush();
        EXPECT_EQ(Shown(w, 10, 10), 0x00FF0000u) << format;
    }
}

TEST_F(ScreenWindow, PaintedPixelsReadBackForEveryScreenFormat)
{
    struct Case {
        W32_DDFormat format;
        bool direct_draw;
    } const cases[] = {
        {W32_DD_NONE, false}, {W32_DD_565, true}, {W32_DD_555, true},
        {W32_DD_24, true},    {W32_DD_32, true},
    };
    for (const Case& c : cases) {
        W32_DDSetFormat(c.format);
        Paint(c.format, c.direct_draw);
        // Paint leaves its window at the end of ports. It goes before the next round, which puts
        // another window at the same place in another format, and it leaves the list so that
        // TearDown does not delete it a second time.
        ports.back()->Delete();
        ports.pop_back();
        ZuObjectRef::RealiseDeletions();
    }
}

void ScreenWindow::Paint(W32_DDFormat format, bool direct_draw)
{
    struct Case {
        W32_DDFormat format;
        bool direct_draw;
    } const c = {format, direct_draw};
    {
        ZuGrailWindowRef w = NewWindow(300, 200, 399, 259);
        EXPECT_EQ(w->RetPrivateWindowInfo()->dx_surface != nullptr, c.direct_draw);
        w->Open();
        Pump();
        // The count is taken after the paints that opening caused, so a higher one below can only
        // come from this drawing and its flush.
        unsigned blits = W32_DDPrimaryBlits();
        PaintRedAndBlue(w, 100, 60);
        w->Flush();
        // Columns 49 and 50 lie on either side of the seam and would show a shift by one pixel.
        // Red and blue are at full strength, which the 565 and 555 screens are expected to give
        // back exactly.
        EXPECT_EQ(Shown(w, 0, 0), 0x00FF0000u) << c.format;
        EXPECT_EQ(Shown(w, 49, 59), 0x00FF0000u) << c.format;
        EXPECT_EQ(Shown(w, 50, 0), 0x000000FFu) << c.format;
        EXPECT_EQ(Shown(w, 99, 59), 0x000000FFu) << c.format;
        EXPECT_EQ(W32_DDPrimaryBlits() > blits, c.direct_draw) << c.format;
        // This reads the screen instead of the window: (349, 230) less the window's origin (300,
        // 200) is (49, 30), still in the red half.
        EXPECT_EQ(W32_HeadlessScreenPixel(349, 230), 0x00FF0000u) << c.format;

        // A paint of a part only shows that part again.
        w->BeginDraw(0, 0, 99, 59);
        // The pass spans the whole window but fills only pixels 10 to 19, so (9, 9), just outside
        // the square, has to keep its red.
        w->SetForeColor(ZuColorPixel(0x0000FF00u));
        w->FillRect(10, 10, 19, 19);
        w->EndDraw();
        w->Flush();
        EXPECT_EQ(Shown(w, 15, 15), 0x0000FF00u) << c.format;
        EXPECT_EQ(Shown(w, 9, 9), 0x00FF0000u) << c.format;
    }
}

TEST_F(ScreenWindow, ADirectDrawFailureFallsBackToGdi)
{
    W32_DDSetFormat(W32_DD_32);
    ZuGrailWindowRef w = NewWindow(300, 200, 399, 259);
    ASSERT_NE(w->RetPrivateWindowInfo()->dx_surface, nullptr);
    w->Open();
    Pump();
    // One kind of DirectDraw failure is in force per round, and only while the two halves are
    // drawn and flushed. The pixels have to arrive all the same and the paint has to be finished,
    // although the window does have a DirectDraw surface.
    for (unsigned failure : {unsigned(W32_DD_FAIL_LOCK), unsigned(W32_DD_FAIL_BLT)}) {
        W32_DDSetFailures(failure);
        PaintRedAndBlue(w, 100, 60);
        w->Flush();
        W32_DDSetFailures(0);
        EXPECT_EQ(Shown(w, 0, 0), 0x00FF0000u) << failure;
        EXPECT_EQ(Shown(w, 99, 0), 0x000000FFu) << failure;
        RECT pending;
        EXPECT_FALSE(GetUpdateRect(Hwnd(w), &pending, FALSE));
        // Cleared for the next round.
        w->BeginDraw(0, 0, 99, 59);
        w->SetForeColor(ZuColorPixel(0x00000000u));
        w->FillRect(0, 0, 99, 59);
        w->EndDraw();
        w->Flush();
        EXPECT_EQ(Shown(w, 0, 0), 0u);
    }
}

// An overlay's callback draws a green square over what DirectDraw shows.
void DrawGreenSquare(void*, ZuGrailPixmap* pixmap)
{
    pixmap->SetForeColor(ZuColorPixel(0x0000FF00u));
    pixmap->FillRect(10, 10, 19, 19);
}

TEST_F(ScreenWindow, AnOverlayDrawsOnTheScreenOnlyAndTheWindowKeepsItsPixels)
{
    W32_DDSetFormat(W32_DD_565);
    ZuGrailWindowRef w = NewWindow(300, 200, 399, 259);
    ASSERT_NE(w->RetPrivateWindowInfo()->dx_surface, nullptr);
    unsigned id = 0;
    ASSERT_TRUE(w->NewOverlay(ZuColorPixel(0x00FFFFFFu), id));
    ASSERT_TRUE(w->SetOverlayFunc(id, &DrawGreenSquare, nullptr));
    w->Open();
    Pump();
    PaintRedAndBlue(w, 100, 60);
    w->Flush();
    EXPECT_EQ(Shown(w, 15, 15), 0x0000FF00u);
    EXPECT_EQ(Shown(w, 25, 25), 0x00FF0000u);
    EXPECT_EQ(Shown(w, 60, 15), 0x000000FFu);
    // The window's own pixels are still its drawing.
    EXPECT_EQ(Pixel(w, 15, 15), Pixel(w, 25, 25));
    // The surface may lay out its pixels differently from the screen, so red is checked by its
    // parts: bits 16 to 23 are full and the lower 16 are empty. The top byte is left open.
    EXPECT_EQ((Pixel(w, 15, 15) >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(Pixel(w, 15, 15) & 0xFFFF, 0u);
}

// An overlay's callback that counts its calls and throws what the raster
// engine throws for a line too long while its faults last; after them it
// draws the green square.
struct OverlayFaults {
    int faults = 0;
    int calls = 0;
};

void DrawGreenSquareOrThrow(void* argument, ZuGrailPixmap* pixmap)
{
    OverlayFaults* f = static_cast<OverlayFaults*>(argument);
    ++f->calls;
    if (f->faults > 0) {
        --f->faults;
        // A failing call first draws a square from 30 to 39, where the good one does not reach. If
        // that half-done drawing got into the window's own surface, the test would see it at (35,
        // 35).
        pixmap->SetForeColor(ZuColorPixel(0x0000FF00u));
        pixmap->FillRect(30, 30, 39, 39);
        throw "dx < MAX_LINE_LENGTH";
    }
    DrawGreenSquare(nullptr, pixmap);
}

// A paint that throws (an overlay's drawing on the DirectDraw screen, an
// observer of the redrawn report on the GDI one) leaves the window as it
// was, 25 times in a row (more passes than a port can hold open): its
// pass closed, its own pixels its drawing, no paint under way, and the
// paint given up, so that serving the queue does not paint it again. The
// paint after the faults shows the overlay and is heard.
TEST_F(ScreenWindow, APaintThatThrowsLeavesTheWindowAsItWas)
{
    enum Way { OVERLAY, REDRAWN };
    const struct {
        const char* name;
        Way way;
        W32_DDFormat format;
    } ways[] = {
        // Without DirectDraw first: the screen's surface, once made, stays.
        {"redrawn report", REDRAWN, W32_DD_NONE},
        {"overlay", OVERLAY, W32_DD_565},
    };
    for (const auto& c : ways) {
        W32_DDSetFormat(c.format);
        ZuGrailWindowRef w = NewWindow(300, 200, 399, 259);
        ASSERT_EQ(w->RetPrivateWindowInfo()->dx_surface != nullptr, c.way == OVERLAY) << c.name;
        OverlayFaults overlay;
        TRedrawnFaultsRef observer = ZuNew<TRedrawnFaults>(nullptr);
        if (c.way == OVERLAY) {
            unsigned id = 0;
            ASSERT_TRUE(w->NewOverlay(ZuColorPixel(0x00FFFFFFu), id));
            ASSERT_TRUE(w->SetOverlayFunc(id, &DrawGreenSquareOrThrow, &overlay));
        } else {
            w->AttachObserver(observer, ZuGrailWindow::notify_redrawn, ZuAtomRef("Redrawn"), 0);
        }
        w->Open();
        Pump();
        // The address of the current graphic context tells whether the passes are balanced: a pass
        // that a failed paint left open would leave another context current, and the addresses
        // would differ.
        const ZuGrailPort::GraphicContext* outside = &w->RetGraphicContext();
        auto tries = [&] { return c.way == OVERLAY ? overlay.calls : observer->heard; };
        // The window's own pixel is red (its surface keeps its own layout).
        auto red = [&](int x, int y) {
            const unsigned p = Pixel(w, x, y);
            return ((p >> 16) & 0xFF) == 0xFF && (p & 0xFFFF) == 0;
        };
        // Both counts are set, but a round uses up only one: the overlay callback or the observer
        // is attached, not both.
        overlay.faults = observer->faults = 25;
        for (int i = 0; i < 25; ++i) {
            PaintRedAndBlue(w, 100, 60);
            // Read just before Flush, so that the checks ask for exactly one attempt by Flush and
            // for none by the Pump that follows.
            const int before = tries();
            EXPECT_ANY_THROW(w->Flush()) << c.name << " " << i;
            ASSERT_EQ(tries(), before + 1) << c.name << " " << i;
            ASSERT_EQ(&w->RetGraphicContext(), outside) << c.name << " " << i;
            EXPECT_TRUE(red(35, 35)) << c.name << " " << i;
            ZuRect drawing;
            EXPECT_FALSE(w->GetDrawRect(drawing)) << c.name << " " << i;
            RECT pending;
            EXPECT_FALSE(GetUpdateRect(Hwnd(w), &pending, FALSE)) << c.name << " " << i;
            Pump();
            ASSERT_EQ(tries(), before + 1) << c.name << " " << i;
        }
        PaintRedAndBlue(w, 100, 60);
        w->Flush();
        // The 25 failures and this paint make 26. The paint served by Pump after Open does not
        // count, since no drawing pass had ended by then and so there was nothing to show.
        EXPECT_EQ(tries(), 26) << c.name;
        EXPECT_EQ(Shown(w, 15, 15), c.way == OVERLAY ? 0x0000FF00u : 0x00FF0000u) << c.name;
        // On the overlay way the failed attempts drew green here. The paint that succeeds has to
        // put the window's own red over it on the screen.
        EXPECT_EQ(Shown(w, 35, 35), 0x00FF0000u) << c.name;
        EXPECT_EQ(Shown(w, 60, 15), 0x000000FFu) << c.name;
        EXPECT_TRUE(red(15, 15)) << c.name;
        observer->Delete();
    }
}

TEST_F(ScreenWindow, ASystemCloseReachesEachWindowOnceAfterTheCurrentEvent)
{
    ZuGrailWindowRef a = NewWindow(10, 10, 109, 109);
    ZuGrailWindowRef b = NewWindow(200, 10, 299, 109);
    a->Open();
    b->Open();
    Pump();
    g_told.clear();

    // The second window is closed before the first close came back.
    W32_HeadlessCloseBySystem(Hwnd(a));
    // Both closes are under way at once. Each window carries its own close_posted flag, so one
    // pending close must not swallow the other.
    W32_HeadlessCloseBySystem(Hwnd(b));
    EXPECT_TRUE(g_told.empty()) << "nothing happens inside the system's call";
    EXPECT_TRUE(IsWindow(Hwnd(a)));
    EXPECT_TRUE(IsWindow(Hwnd(b)));

    ZuEventRef e = ZuEvent::Current();
    // WaitForEvent needs an event to come back with, and this message gives it one. The two closes
    // were asked for earlier, so they are reported before the wake-up is returned.
    PostThreadMessageA(GetCurrentThreadId(), ZU_MSG_WAKE_UP, 0, 0);
    ASSERT_TRUE(e->WaitForEvent());
    EXPECT_EQ(e->RetType(), ZU_EVENT_WAKE_UP);
    EXPECT_EQ(g_told, (std::vector<std::string>{"closed A", "closed B"}));
    // The flag has to be down again once the close is reported, or the later close of the first
    // window would be taken for one still pending.
    EXPECT_FALSE(a->RetPrivateWindowInfo()->close_posted);
    EXPECT_FALSE(b->RetPrivateWindowInfo()->close_posted);

    // Nothing comes back later.
    PostThreadMessageA(GetCurrentThreadId(), ZU_MSG_WAKE_UP, 0, 0);
    // Serves the queue once more with nothing else to report; a duplicate close would make three
    // entries.
    ASSERT_TRUE(e->WaitForEvent());
    EXPECT_EQ(g_told.size(), 2u);

    // A later close of the same window is heard again, once.
    W32_HeadlessCloseBySystem(Hwnd(a));
    PostThreadMessageA(GetCurrentThreadId(), ZU_MSG_WAKE_UP, 0, 0);
    ASSERT_TRUE(e->WaitForEvent());
    EXPECT_EQ(g_told, (std::vector<std::string>{"closed A", "closed B", "closed A"}));
}

// A window whose owner throws as it hears of a change stays in line with
// its platform window: shown, it can be hidden; hidden, it can be shown
// again; deleted while another window takes the activation over, its
// platform window goes all the same, and the other one is active.
TEST_F(ScreenWindow, AWindowWhoseOwnerThrowsAtAChangeStaysInLine)
{
    ZuGrailWindowRef a = NewWindow(10, 10, 109, 109);
    ZuGrailWindowRef b = NewWindow(200, 10, 299, 109);
    a->Open();
    Pump();
    g_throw_once_at = "visible";
    EXPECT_ANY_THROW(b->Open());
    ASSERT_TRUE(IsWindowVisible(Hwnd(b)));
    // The platform window was already visible when the report threw. Close can only hide it if the
    // library counted it as shown by then, because closing a window it takes for hidden does
    // nothing.
    b->Close();
    EXPECT_FALSE(IsWindowVisible(Hwnd(b))) << "shown as its owner threw";

    b->Open();
    Pump();
    g_throw_once_at = "visible";
    EXPECT_ANY_THROW(b->Close());
    ASSERT_FALSE(IsWindowVisible(Hwnd(b)));
    b->Open();
    EXPECT_TRUE(IsWindowVisible(Hwnd(b))) << "hidden as its owner threw";

    // Window b has to hold the activation first. Deleting it then hands the activation to a, and
    // an "active" report raised on the way throws in the middle of the deletion.
    SetActiveWindow(Hwnd(b));
    ASSERT_TRUE(b->IsActive());
    // Kept in advance, since the deleted window can no longer be asked for its handle.
    const HWND gone = Hwnd(b);
    g_throw_once_at = "active";
    EXPECT_ANY_THROW(b->Delete());
    // Delete has run although it threw, so the reference is taken out before TearDown would delete
    // the window again.
    ports.pop_back();
    EXPECT_TRUE(g_throw_once_at.empty());
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetActiveWindow(), Hwnd(a));
    EXPECT_TRUE(a->IsActive());
}

TEST_F(ScreenWindow, AWindowWithoutActivationTakesNeitherFocusNorActivation)
{
    ZuGrailWindowRef normal = NewWindow(10, 10, 109, 109);
    ZuWinStyle style{ZU_WINSTYLE_FRAMELESS};
    style.SetBit(ZU_WINSTYLE_NO_ACTIVATION);
    ZuGrailWindowRef quiet = NewWindow(style, 200, 10, 299, 109);
    normal->Open();
    quiet->Open();
    Pump();
    // Clears the focus and the reports that opening left, so that what is checked below comes from
    // the clicks and activations that follow.
    SetFocus(nullptr);
    g_told.clear();

    W32_HeadlessMouse(250, 50, MK_LBUTTON);
    W32_HeadlessMouse(250, 50, 0);
    EXPECT_NE(GetFocus(), Hwnd(quiet));
    EXPECT_NE(GetActiveWindow(), Hwnd(quiet));
    EXPECT_FALSE(quiet->IsActive());

    // Activated by the system all the same: the window does not take it.
    SetActiveWindow(Hwnd(quiet));
    // SetActiveWindow goes past the library to the system. The window keeps counting itself as
    // inactive and its owner hears nothing.
    EXPECT_FALSE(quiet->IsActive());
    EXPECT_TRUE(g_told.empty());

    // A click in a window that may be activated gives it the focus.
    W32_HeadlessMouse(50, 50, MK_LBUTTON);
    W32_HeadlessMouse(50, 50, 0);
    EXPECT_EQ(GetFocus(), Hwnd(normal));
    SetActiveWindow(Hwnd(normal));
    EXPECT_TRUE(normal->IsActive());
    EXPECT_EQ(g_told, (std::vector<std::string>{"active A 1"}));
    // Losing the activation to the window without activation is not heard.
    SetActiveWindow(Hwnd(quiet));
    EXPECT_TRUE(normal->IsActive());
}

TEST_F(ScreenWindow, SystemChangesReachTheWindowOnce)
{
    ZuGrailWindowRef w = NewWindow(10, 10, 109, 109);
    w->SetFrameGeometry(ZuRect(0, 0, 99, 99));
    w->Open();
    Pump();
    // There is no "active" entry, because g_app_active is false and Open then shows the window
    // without activating it. The end of this test has the other case.
    EXPECT_EQ(g_told, (std::vector<std::string>{"visible A 1"}));
    g_told.clear();

    // A move by the system (a window manager's, say) tells the window where
    // it now is, so what it places in screen coordinates follows; only a
    // resize redisplays it.
    W32_HeadlessMoveBySystem(Hwnd(w), RECT{30, 40, 130, 140});
    // The system's rectangle from 30 to 130 is still 100 pixels wide, so this was a move only and
    // g_told gets the geometry without a "display" entry.
    double x = 0, y = 0;
    w->GetOrigin(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(g_told, (std::vector<std::string>{"geometry A 30 40 129 139"}));
    g_told.clear();
    W32_HeadlessMoveBySystem(Hwnd(w), RECT{30, 40, 180, 160});
    double width = 0, height = 0;
    w->GetSize(width, height);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(height, 120);
    ZuRect frame;
    w->GetFrameGeometry(frame);
    // The frame set above as (0, 0)-(99, 99) has to grow with the window to 150 x 120, or later
    // origins and sizes would be worked out from the old one.
    EXPECT_TRUE(frame == ZuRect(0, 0, 149, 119));
    ZuGrailPixmapRef pixmap = w;
    pixmap->GetSize(width, height);
    EXPECT_EQ(width, 150);
    // After a resize the new surface holds no finished drawing, so the flag falls back and paints
    // show nothing until another pass has ended.
    EXPECT_FALSE(w->RetPrivateWindowInfo()->drawn);
    EXPECT_EQ(g_told, (std::vector<std::string>{"geometry A 30 40 179 159", "display A"}));
    g_told.clear();

    w->Reduce();
    EXPECT_EQ(g_told, (std::vector<std::string>{"reduced A 1", "display A"}));
    // Opening a reduced window restores it, which is told as "reduced A 0" without a "visible"
    // entry. The first Close reports the hiding, and the second finds nothing to change and adds
    // nothing.
    w->Open();
    w->Close();
    w->Close();
    EXPECT_EQ(g_told, (std::vector<std::string>{"reduced A 1", "display A", "reduced A 0",
                                                "display A", "visible A 0"}));
    // The window does not count as open yet, so false changes nothing, and the second true changes
    // nothing either. One entry joins the five above and makes six.
    w->SysChangedOpen(false);
    w->SysChangedOpen(true);
    w->SysChangedOpen(true);
    EXPECT_EQ(g_told.back(), "open A 1");
    EXPECT_EQ(g_told.size(), 6u);

    // In an active application opening shows, restores and activates.
    g_app_active = true;
    w->Reduce();
    EXPECT_TRUE(IsIconic(Hwnd(w)));
    g_told.clear();
    w->Open();
    EXPECT_FALSE(IsIconic(Hwnd(w)));
    EXPECT_TRUE(w->IsActive());
    // The order is part of the check: the window is restored and redisplayed before it is told
    // that it is active.
    EXPECT_EQ(g_told, (std::vector<std::string>{"reduced A 0", "display A", "active A 1"}));
}

TEST_F(ScreenWindow, TheLibraryOrdersItsWindowsAndNobodyElse)
{
    ZuGrailWindowRef a = NewWindow(10, 10, 109, 109);
    ZuGrailWindowRef b = NewWindow(50, 50, 149, 149);
    ZuGrailWindowRef c = NewWindow(80, 80, 179, 179);
    for (auto& w : ports)
        w->Open();
    Pump();
    auto top = [] { return GetWindow(nullptr, GW_HWNDFIRST); };

    // The system's reordering is refused.
    SetWindowPos(Hwnd(a), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The windows were opened in the order a, b, c, which leaves c on top. The direct SetWindowPos
    // call for a must not have changed that.
    EXPECT_EQ(top(), Hwnd(c));

    // The list's last window ends on top, the others below it in order.
    ZuListRef list = ZuNew<ZuList>(Zuvi_app_zone);
    // The list takes owners, not screen windows; windows holds those of a, b and c in that order.
    // Pushing c, a, b should give b, a, c from the top down.
    list->PushTail(windows[2]);
    list->PushTail(windows[0]);
    list->PushTail(windows[1]);
    EXPECT_TRUE(ZuGrailWindow::MakeFrontWindows(list));
    std::vector<HWND> order;
    for (HWND h = top(); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    // The walk meets whatever top-level windows the headless layer has, so only the first three
    // are compared.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], Hwnd(b));
    EXPECT_EQ(order[1], Hwnd(a));
    EXPECT_EQ(order[2], Hwnd(c));

    a->ActivateAsFrontWindow(true);
    EXPECT_EQ(top(), Hwnd(a));
    // The argument decides about the order: true put a on top just before, and false has to leave
    // it there.
    b->ActivateAsFrontWindow(false);
    EXPECT_EQ(top(), Hwnd(a));

    // The searches: the window under the point first, then the others.
    ZuGrailWindowRef found;
    // The point (100, 100) lies in all three windows: a spans 10 to 109, b 50 to 149 and c 80 to
    // 179. The last argument tells how many hits to pass over from the top, and the order is now
    // a, b, c. With 3 no hit is left and the search fails.
    ASSERT_TRUE(ZuGrailWindow::FindOwnWindow(100, 100, found, 0));
    EXPECT_TRUE(found == a);
    ASSERT_TRUE(ZuGrailWindow::FindOwnWindow(100, 100, found, 1));
    EXPECT_TRUE(found == b);
    ASSERT_TRUE(ZuGrailWindow::FindOwnWindow(100, 100, found, 2));
    EXPECT_TRUE(found == c);
    EXPECT_FALSE(ZuGrailWindow::FindOwnWindow(100, 100, found, 3));
    // Strictly inside: not on the left edge.
    ASSERT_TRUE(ZuGrailWindow::FindOwnWindow(50, 100, found, 0));
    // At x = 50 only a is hit: 50 is b's left edge, which does not count, and c begins at 80.
    EXPECT_TRUE(found == a);
    EXPECT_FALSE(ZuGrailWindow::FindOwnWindow(50, 100, found, 1));
    Zuvi_RemAppIDRec* remote = nullptr;
    unsigned serial = 0;
    ASSERT_TRUE(ZuGrailWindow::FindZuviWindow(100, 100, remote, serial, 1));
    // The remote value is the window handle in the guise of a pointer to a record. It has to be
    // cast back and must not be followed.
    EXPECT_EQ(reinterpret_cast<HWND>(remote), Hwnd(b));
    EXPECT_EQ(serial, b->RetWindowID());
    c->Close();
    // Closed windows are passed over, so the index that gave c before finds nothing now.
    EXPECT_FALSE(ZuGrailWindow::FindOwnWindow(100, 100, found, 2));

    char name[64];
    // Index 0 is the topmost window. The name written beside it is the program's part of the class
    // name, cut to fit the buffer.
    HWND first = Zuvi_GrWindowRec::EnumAppWindows(0, name, sizeof name);
    EXPECT_EQ(first, top());
    EXPECT_STREQ(name, "test_sd_win32");
    char small[5];
    Zuvi_GrWindowRec::EnumAppWindows(0, small, sizeof small);
    // Five bytes hold four characters and the terminator.
    EXPECT_STREQ(small, "test");
    EXPECT_EQ(Zuvi_GrWindowRec::EnumAppWindows(3, name, sizeof name), nullptr);
    list->Delete();
}

TEST_F(ScreenWindow, OneDisplay)
{
    ZuRect box;
    ASSERT_TRUE(ZuGrailWindow::GetDisplayBox(box, 0));
    EXPECT_TRUE(box == ZuRect(0, 0, 1279, 1023));
    EXPECT_FALSE(ZuGrailWindow::GetDisplayBox(box, 1));
    // Starts at a number that is not a display, so the 0 checked below must have been written by
    // the call. The point 1279.9 still belongs to the last column, 1279, and so lies on the
    // display.
    unsigned n = 7;
    EXPECT_TRUE(ZuGrailWindow::GetDisplayFromPoint(1279.9, 0, n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ZuGrailWindow::GetDisplayFromPoint(-1, 10, n));
    EXPECT_FALSE(ZuGrailWindow::GetDisplayFromPoint(10, 1025, n));
}

TEST_F(ScreenWindow, BadGeometryStops)
{
    // Both x values are 10, and the check wants the second to be greater, so a single column is
    // refused too. EXPECT_DEATH runs the call in a child process, so the lists of this one stay as
    // they are.
    EXPECT_DEATH(NewWindow(10, 10, 10, 50), "Failed assertion: \\(x2 > x1\\) && \\(y2 > y1\\)");
    ZuGrailWindowRef w(ZuNew<ZuGrailWindow>(Zuvi_app_zone));
    // This window is made outside the death check, so it exists in the test's own process and
    // TearDown has to delete it, even though it was never initialised here.
    ports.push_back(w);
    // The margin of 5 on both sides takes 10 pixels, and a box 10 pixels wide is not wider than
    // that. The height of 100 would do.
    EXPECT_DEATH(w->Initialise(ZuObjectNull, ZuWinStyle(), ZuStringRef(), ZuRect(0, 0, 9, 99), 5),
                 "Failed assertion: \\(ZuRelCoord\\)\\(box.DX \\(\\)\\) > \\(2\\*margin\\)");
}

// Kept apart from ScreenWindow, whose SetUp already registers the library's class and would spoil
// the collision that is wanted here.
class ScreenWindowClass : public PortTest {};

// Another class already holds this thread's and process's name when the
// library registers its own.
void RegisterTheClassTwiceAndMakeAWindow()
{
    char path[260], name[200];
    GetModuleFileNameA(nullptr, path, sizeof path);
    Zuvi_GrWindowRec::FormatClassName(path, GetCurrentThreadId(), GetCurrentProcessId(), name);
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
    int module;
    Zuvi_GrWindowRec::GlobalInit(&module);
    // GlobalInit comes back from the failed registration without stopping. Making the first window
    // is what finds no class atom and ends the program, before Initialise is called.
    ZuNew<ZuGrailWindow>(Zuvi_app_zone);
}

TEST_F(ScreenWindowClass, AFailedRegistrationStopsTheFirstWindow)
{
    EXPECT_DEATH(RegisterTheClassTwiceAndMakeAWindow(), "Failed assertion: window->wclass_atom");
}

} // namespace
