/*
 * Runs the library's screen windows on Win32: registers their class, creates and destroys them,
 * keeps geometry and state in step in both directions, and paints. The extra words of a platform
 * window lead GrailWindowProc to its ZuGrailWindow, and Zuvi_GrWindowProc::Handle turns messages
 * into state changes that reach the owner through Zuvi_grail_window_links. Drawing goes into a
 * memory surface; EndDraw invalidates what was drawn, and the WM_PAINT that follows has Redraw
 * copy it out through DirectDraw or GDI. GlobalInit has to come before the first window, since
 * InitPlatform aborts without a registered class.
 */
#include "sd/win32/sd_grailwdo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "sd/win32/dxsurface.h"
#include "sd/win32/sd_grailcur.h"
#include "si/error.h"
#include "si/grailwdo.h"
#include "si/maininit.h"
#include "si/memzone.h"
#include "w32/kernel.h"
#include "w32/module.h"
#include "zoveda/gfxsurface.h"

HINSTANCE Zuvi_GrWindowRec::instance = nullptr;
// Besides naming the class, this is the prefix by which FindOwnWindow picks out this program's
// windows.
char Zuvi_GrWindowRec::class_name[200] = {};
// Zero until RegisterClassExA has succeeded, which is what InitPlatform tests.
ATOM Zuvi_GrWindowRec::class_atom = 0;
WNDCLASSEXA Zuvi_GrWindowRec::window_class = {};

namespace {

// The first SetAsMainAppWindow of the process shows the window as the
// program was asked to start.
bool g_first_show = true;
// Rectangles drawn, for the debug trace.
int g_drawn_count = 0;

// While the library itself reorders its windows: every other change of
// order is refused, so that the windows keep the order the library gave
// them.
struct ZOrderAllowed {
    // The value found on entry goes back on exit, so an inner scope does not end the permission of
    // an outer one.
    bool before;
    ZOrderAllowed() : before(ZuGrailWindow::g_zorder_allowed)
    {
        ZuGrailWindow::g_zorder_allowed = true;
    }
    ~ZOrderAllowed() { ZuGrailWindow::g_zorder_allowed = before; }
};

// Rounds toward zero: 3.7 becomes 3 and -3.7 becomes -3, where rounding down would give -4.
int Trunc(double v)
{
    return static_cast<int>(std::trunc(v));
}

// Without the link the application counts as not running, and GrailWindowProc then leaves its
// messages to the default handling.
bool AppRunning()
{
    return Zuvi_grail_window_links.app_running != nullptr && Zuvi_grail_window_links.app_running();
}

// Without the link the application counts as active, the opposite default to AppRunning, so Open
// shows windows in the ordinary way.
bool AppActive()
{
    return Zuvi_grail_window_links.app_active == nullptr || Zuvi_grail_window_links.app_active();
}

void CopyName(const ZuStringRef& name, char out[200])
{
    out[0] = '\0';
    if (name.IsValid())
        name->GetStringCopy(out, 200);
}

// A window rectangle as the library's inclusive rectangle (empty when
// inverted).
ZuRect FromRECT(const RECT& r)
{
    // Win32 leaves the right and bottom edges out and the library counts them in: a RECT of 10,
    // 20, 110, 70 becomes 10 to 109 by 20 to 69.
    return ZuRect(r.left, r.top, r.right - 1, r.bottom - 1);
}

// Bytes a pixel of a screen format: 555, 565, 24-bit, 32-bit.
unsigned BytesOfFormat(unsigned format)
{
    // 0 stands for a format that ConvertToScreen cannot write; Redraw tests for it and paints
    // through GDI instead.
    return format == 3 || format == 4 ? 2 : format == 5 ? 3 : format == 6 ? 4 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The window class
// ---------------------------------------------------------------------------

void Zuvi_GrWindowRec::FormatClassName(const char* program_path, unsigned long thread,
                                       unsigned long process, char out[200])
{
    const char* path = program_path != nullptr ? program_path : "";
    const char* base = path;
    // Either slash ends a directory, so base is left just after the last one; a path without
    // slashes is taken whole.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    // For C:\tools\draw.exe with thread 0x1a4 and process 0x2f0 the prefix is followed by
    // :draw.exe:1a4:2f0. The ids keep two running copies of a program apart, and EnumAppWindows
    // reads the program's name back out of this layout.
    std::snprintf(out, 200, "%s:%s:%lx:%lx", ZU_GRAIL_CLASS_PREFIX, base, thread, process);
}

void Zuvi_GrWindowRec::GlobalInit(HINSTANCE inst)
{
    instance = inst;
    char path[260];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A failed call need not have written the buffer, so it is made an empty string before
    // FormatClassName reads it.
    if (n == 0)
        path[0] = '\0';
    FormatClassName(path, GetCurrentThreadId(), GetCurrentProcessId(), class_name);

    std::memset(&window_class, 0, sizeof window_class);
    window_class.cbSize = 48;
    // Every window keeps its own device context; no double clicks, and no
    // repainting of the whole window on a resize.
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = GrailWindowProc;
    window_class.cbClsExtra = 0;
    // Room for the object, marker, serial and zero words that Initialise writes. The system clears
    // them at creation, so GrailWindowFromHandle finds nothing until then, and the messages sent
    // from inside CreateWindowExA get the default handling.
    window_class.cbWndExtra = ZU_GRAIL_WORD_BYTES;
    window_class.hInstance = inst;
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    // With a class cursor, DefWindowProcA would replace the cursor that WM_SETCURSOR has just
    // restored.
    window_class.hCursor = nullptr;
    // No brush is needed, since WM_ERASEBKGND is answered with a redraw of the window's own
    // pixels.
    window_class.hbrBackground = nullptr;
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = class_name;
    window_class.hIconSm = nullptr;
    class_atom = RegisterClassExA(&window_class);
}

// The system refuses to unregister a class while a window of it still exists, so the windows have
// to be gone by now.
void Zuvi_GrWindowRec::GlobalKill()
{
    UnregisterClassA(class_name, instance);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int)
{
    if (previous != nullptr)
        return 0;
    // The class is registered first so that a window made during Zuvi_MainInit finds it, and is
    // given up after Zuvi_MainInit has returned.
    Zuvi_GrWindowRec::GlobalInit(instance);
    Zuvi_MainInit();
    Zuvi_GrWindowRec::GlobalKill();
    return 0;
}

// Asks for both the object word and the marker, so a foreign window that happens to use its first
// extra word is not taken for ours. The pointer means something only in the process that stored
// it, which is why FindOwnWindow searches by this program's full class name before it comes here.
// Once KillPlatform has cleared the words, the handle gives null.
ZuGrailWindow* GrailWindowFromHandle(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    LONG_PTR object = GetWindowLongPtrA(hwnd, ZU_GRAIL_WORD_OBJECT);
    if (object == 0 || DWORD(GetWindowLongA(hwnd, ZU_GRAIL_WORD_MARKER)) != ZU_GRAIL_MARKER)
        return nullptr;
    return reinterpret_cast<ZuGrailWindow*>(object);
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

// Words are read without the object: another application's word 0 is an
// address in that process.
bool Zuvi_IsLibraryWindow(HWND hwnd, const char* prefix)
{
    if (hwnd == nullptr || GetWindowLongPtrA(hwnd, ZU_GRAIL_WORD_OBJECT) == 0 ||
        DWORD(GetWindowLongA(hwnd, ZU_GRAIL_WORD_MARKER)) != ZU_GRAIL_MARKER)
        return false;
    char name[200];
    if (GetClassNameA(hwnd, name, sizeof name) <= 0)
        return false;
    std::size_t n = std::strlen(prefix);
    // An empty prefix matches nothing, where strncmp over zero characters would match every window
    // that carries the marker.
    return n != 0 && std::strncmp(name, prefix, n) == 0;
}

namespace {

// The n-th window of a walk that is a shown, not minimised library window
// of that class prefix strictly containing the point.
struct WindowSearch {
    int x, y;
    const char* prefix;
    // Matching windows still to be passed over; Visit counts it down.
    unsigned n;
    // A window judged before the walk, which Visit leaves out so that it is not counted twice;
    // null when there is none.
    HWND first;
    HWND found;
    bool Fits(HWND w) const
    {
        RECT r;
        // The edges themselves do not count: a window whose RECT runs from 100 to 200 contains x
        // from 101 to 199.
        return Zuvi_IsLibraryWindow(w, prefix) && IsWindowVisible(w) && !IsIconic(w) &&
               GetWindowRect(w, &r) && r.left < x && x < r.right && r.top < y && y < r.bottom;
    }
    static BOOL Visit(HWND w, LPARAM p)
    {
        WindowSearch* s = reinterpret_cast<WindowSearch*>(p);
        if (w == s->first || !s->Fits(w))
            return TRUE;
        // With n at 2 the first match leaves 1, the second leaves 0 and the third is kept.
        // Returning FALSE then ends the enumeration, so the count that has wrapped below zero is
        // not used again.
        if (s->n-- == 0) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }
};

} // namespace

HWND Zuvi_FindLibraryWindow(int x, int y, const char* prefix, unsigned n)
{
    POINT p{x, y};
    // The window that the system reports under the point is number 0 if it fits, and the walk
    // supplies the others. With n at 1 and a fitting first window, n drops to 0 and the walk
    // returns the first other match.
    WindowSearch s{x, y, prefix, n, WindowFromPoint(p), nullptr};
    if (s.first != nullptr && s.Fits(s.first)) {
        if (s.n == 0)
            return s.first;
        --s.n;
    }
    EnumWindows(&WindowSearch::Visit, LPARAM(&s));
    return s.found;
}

HWND Zuvi_FindThreadLibraryWindow(int x, int y, const char* prefix, unsigned n)
{
    // The walk starts without a window already judged, so first stays null and the numbering
    // follows the enumeration alone.
    WindowSearch s{x, y, prefix, n, nullptr, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &WindowSearch::Visit, LPARAM(&s));
    return s.found;
}

HWND Zuvi_GrWindowRec::EnumAppWindows(unsigned index, char* name, unsigned size)
{
    struct Walk {
        unsigned index;
        HWND found;
        static BOOL Visit(HWND w, LPARAM p)
        {
            Walk* k = reinterpret_cast<Walk*>(p);
            // The bare class prefix is compared, so windows of other programs built on the library
            // count as well.
            if (!Zuvi_IsLibraryWindow(w, ZU_GRAIL_CLASS_PREFIX))
                return TRUE;
            if (k->index-- == 0) {
                k->found = w;
                return FALSE;
            }
            return TRUE;
        }
    };
    Walk k{index, nullptr};
    EnumWindows(&Walk::Visit, LPARAM(&k));
    // The name is optional: with a null buffer or size 0 the caller gets just the handle.
    if (k.found == nullptr || name == nullptr || size == 0)
        return k.found;
    char cls[200];
    name[0] = '\0';
    if (GetClassNameA(k.found, cls, sizeof cls) <= 0)
        return k.found;
    const char* from = cls + std::strlen(ZU_GRAIL_CLASS_PREFIX);
    if (*from == ':')
        ++from;
    unsigned n = 0;
    // Stops at the first dot, slash or colon and keeps a place for the terminator. A class name
    // ending in :draw.exe:1a4:2f0 gives draw, or dra in a buffer of 4 bytes.
    while (from[n] != '\0' && from[n] != '.' && from[n] != '/' && from[n] != ':' && n + 1 < size) {
        name[n] = from[n];
        ++n;
    }
    name[n] = '\0';
    return k.found;
}

bool ZuGrailWindow::FindOwnWindow(double x, double y, ZuGrailWindowRef& out, unsigned n)
{
    // Searching by the full class name limits the result to windows of this program, whose object
    // word can be followed as a pointer.
    HWND w = Zuvi_FindLibraryWindow(Trunc(x), Trunc(y), Zuvi_GrWindowRec::RetClassName(), n);
    ZuGrailWindow* port = GrailWindowFromHandle(w);
    if (port == nullptr)
        return false;
    out = port;
    return true;
}

// The outputs are only written: nothing read from them on entry decides
// the answer.
bool ZuGrailWindow::FindZuviWindow(double x, double y, Zuvi_RemAppIDRec*& window,
                                   unsigned& serial_out, unsigned n)
{
    HWND w = Zuvi_FindLibraryWindow(Trunc(x), Trunc(y), ZU_GRAIL_CLASS_PREFIX, n);
    if (w == nullptr)
        return false;
    // The handle itself serves as the identifier. The window may belong to another process, so its
    // serial word is read but its object word is not followed.
    window = reinterpret_cast<Zuvi_RemAppIDRec*>(w);
    serial_out = unsigned(GetWindowLongA(w, ZU_GRAIL_WORD_SERIAL));
    return true;
}

bool ZuGrailWindow::GetDisplayBox(ZuRect& box, unsigned n)
{
    if (n != 0)
        return false;
    RECT r{0, 0, 0, 0};
    GetWindowRect(GetDesktopWindow(), &r);
    // There is one display, number 0, and its box is inclusive: a desktop of 1920 by 1080 gives 0
    // to 1919 by 0 to 1079.
    box = ZuRect(0, 0, r.right - r.left - 1, r.bottom - r.top - 1);
    return true;
}

bool ZuGrailWindow::GetDisplayFromPoint(double x, double y, unsigned& n)
{
    RECT r{0, 0, 0, 0};
    GetWindowRect(GetDesktopWindow(), &r);
    int px = Trunc(x), py = Trunc(y);
    if (px < 0 || px > r.right || py < 0 || py > r.bottom)
        return false;
    n = 0;
    return true;
}

bool ZuGrailWindow::MakeFrontWindows(const ZuBaseContainerRef& windows)
{
    std::vector<HWND> moved;
    ZuBaseContainer* list = windows.Resolve();
    if (list != nullptr && Zuvi_grail_window_links.port_of_window != nullptr) {
        unsigned count = list->TotalCount();
        HDWP batch = BeginDeferWindowPos(int(count));
        // A null batch means that Win32 has given the whole operation up, so the loop stops and
        // EndDeferWindowPos is left out below.
        for (unsigned i = 0; i < count && batch != nullptr; ++i) {
            ZuObjectRef w;
            if (!list->Get(i, w))
                continue;
            ZuGrailWindow* port = Zuvi_grail_window_links.port_of_window(w);
            Zuvi_GrWindowRec* rec = port != nullptr ? port->record : nullptr;
            // Topmost windows already lie above the ordinary ones and are not reordered here.
            if (rec == nullptr || rec->hwnd == nullptr || rec->topmost)
                continue;
            // The returned handle replaces the old one, since the batch may move in memory as it
            // grows.
            batch = DeferWindowPos(batch, rec->hwnd, HWND_TOP, 0, 0, 0, 0,
                                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE);
            moved.push_back(rec->hwnd);
        }
        if (batch != nullptr) {
            // Applying the batch sends WM_WINDOWPOSCHANGING to the windows, and without this
            // permission the window procedure would add SWP_NOZORDER and cancel the reordering.
            ZOrderAllowed allowed;
            EndDeferWindowPos(batch);
        }
    }
    // SWP_NOREDRAW left newly uncovered parts unpainted, so each window put in the batch is
    // invalidated whole.
    for (HWND h : moved)
        InvalidateRect(h, nullptr, FALSE);
    return true;
}

// ---------------------------------------------------------------------------
// Creation and life
// ---------------------------------------------------------------------------

void ZuGrailWindow::InitPlatform()
{
    if (Zuvi_GrWindowRec::RetClassAtom() == 0)
        ZU_ABORT("Failed assertion: window->wclass_atom");
    ZuMemZone* zone = RetMemZone();
    if (zone == nullptr)
        ZuMemZone::NullAllocZone("this->RetMemZone ()", __LINE__, ZU_SRC_FILE);
    void* memory =
        zone->Alloc(sizeof(Zuvi_GrWindowRec), "Zuvi_GrWindowRec[]", __LINE__, ZU_SRC_FILE);
    // Built in place in zone memory, so KillPlatform has to run the destructor by hand before it
    // gives the memory back.
    record = ::new (memory) Zuvi_GrWindowRec;
    // A fresh number for each platform record. FindZuviWindow hands it out along with the handle,
    // which the system may use again for a later window.
    window_id = g_window_id++;
}

// The window's words are cleared first, so that the messages of its
// destruction no longer reach this object.
void ZuGrailWindow::KillPlatform()
{
    if (record == nullptr)
        return;
    // The record leaves the object before anything is destroyed, so a call back into KillPlatform
    // from here returns at once.
    Zuvi_GrWindowRec* r = record;
    record = nullptr;
    DXSurface::Destroy(r->dx_surface);
    r->dx_surface = nullptr;
    // The platform window goes, and the record with it, whatever another
    // window throws as it takes the activation over: the first exception
    // goes on once all is done.
    std::exception_ptr fault;
    // Runs one step and holds back its exception; only the first is remembered, and the steps
    // after it still run.
    auto step = [&fault](auto&& f) {
        try {
            f();
        } catch (...) {
            if (!fault)
                fault = std::current_exception();
        }
    };
    if (HWND w = r->hwnd) {
        r->hwnd = nullptr;
        SetWindowLongPtrA(w, ZU_GRAIL_WORD_OBJECT, 0);
        SetWindowLongA(w, ZU_GRAIL_WORD_MARKER, 0);
        step([w] { ShowWindow(w, SW_HIDE); });
        step([w] { DestroyWindow(w); });
    }
    // The main window pointer must not outlive the window it names.
    if (g_window_main == this)
        g_window_main = ZuGrailWindowNull;
    open = visible = reduced = active = painting = false;
    r->~Zuvi_GrWindowRec();
    ZuMemZone::FreeAnyZone(r, __LINE__, ZU_SRC_FILE);
    if (fault)
        std::rethrow_exception(fault);
}

void ZuGrailWindow::Initialise(const ZuObjectRef& owner, const ZuWinStyle& s,
                               const ZuStringRef& name, const ZuRect& box, double margin)
{
    // The condition is negated as a whole so that a size that is not a number aborts as well.
    if (!(box.DX() > 2 * margin))
        ZU_ABORT("Failed assertion: (ZuRelCoord)(box.DX ()) > (2*margin)");
    if (!(box.DY() > 2 * margin))
        ZU_ABORT("Failed assertion: (ZuRelCoord)(box.DY ()) > (2*margin)");
    // The margin comes off each side: a box from 0 to 99 with a margin of 5 gives content from 5
    // to 94.
    Initialise(owner, s, name, box.X1() + margin, box.Y1() + margin, box.X2() - margin,
               box.Y2() - margin);
}

void ZuGrailWindow::Initialise(const ZuObjectRef& owner, const ZuWinStyle& s,
                               const ZuStringRef& name, double x1, double y1, double x2, double y2)
{
    if (!((x2 > x1) && (y2 > y1)))
        ZU_ABORT("Failed assertion: (x2 > x1) && (y2 > y1)");
    if (record == nullptr)
        InitPlatform();
    // A second creation replaces the first platform window.
    if (HWND old = record->hwnd) {
        // The handle is forgotten and the words are cleared before DestroyWindow, so that the
        // messages of the old window's end do not change the state of this object, which is about
        // to get a new window.
        record->hwnd = nullptr;
        DXSurface::Destroy(record->dx_surface);
        record->dx_surface = nullptr;
        SetWindowLongPtrA(old, ZU_GRAIL_WORD_OBJECT, 0);
        SetWindowLongA(old, ZU_GRAIL_WORD_MARKER, 0);
        DestroyWindow(old);
    }
    DWORD ex_style = 0;
    // A tool window stays off the taskbar; WS_EX_APPWINDOW puts an ordinary one on it.
    if (s.TestBit(ZU_WINSTYLE_FRAMELESS))
        ex_style |= WS_EX_TOOLWINDOW;
    else
        ex_style |= s.TestBit(ZU_WINSTYLE_TOOL) ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    if (s.TestBit(ZU_WINSTYLE_TOOL))
        ex_style |= WS_EX_TOOLWINDOW;
    if (s.TestBit(ZU_WINSTYLE_TOPMOST))
        ex_style |= WS_EX_TOPMOST;
    // Lets files be dropped on the window from the shell.
    ex_style |= WS_EX_ACCEPTFILES;
    // Tips and menus, over every other window, never take the activation;
    // a palette still does when it is shown, and comes in front then.
    if (s.TestBit(ZU_WINSTYLE_NO_ACTIVATION) && s.TestBit(ZU_WINSTYLE_TOPMOST))
        ex_style |= WS_EX_NOACTIVATE;

    style = s;
    record->tool = s.TestBit(ZU_WINSTYLE_TOOL);
    record->topmost = s.TestBit(ZU_WINSTYLE_TOPMOST);
    record->no_activation = s.TestBit(ZU_WINSTYLE_NO_ACTIVATION);
    int left = 0, top = 0, right = 0, bottom = 0;
    GetFrameSize(s, left, top, right, bottom);

    char title[200];
    CopyName(name, title);

    ZuGrailWindow* owner_port = Zuvi_grail_window_links.owner_of != nullptr
                                    ? Zuvi_grail_window_links.owner_of(owner)
                                    : nullptr;
    // An owned window stays above its owner and is destroyed with it. A window cannot own itself,
    // and an owner without a platform window counts as none.
    HWND owner_window = owner_port != nullptr && owner_port != this && owner_port->record != nullptr
                            ? owner_port->record->hwnd
                            : nullptr;

    // The coordinates describe the content, and the frame is added around it. With x from 100 to
    // 299 and 4 pixels of frame on either side, the window starts at 96 and is 199 + 4 + 4 + 1 =
    // 208 wide: 200 pixels of content and 8 of frame.
    HWND w = CreateWindowExA(ex_style, Zuvi_GrWindowRec::RetClassName(), title, WS_POPUP,
                             Trunc(x1) - left, Trunc(y1) - top, Trunc(x2 - x1) + left + right + 1,
                             Trunc(y2 - y1) + top + bottom + 1, owner_window, nullptr,
                             Zuvi_GrWindowRec::RetInstance(), nullptr);
    if (w == nullptr)
        ZU_ABORT("Failed assertion: window");
    record->hwnd = w;
    // From here on messages can reach this object; GrailWindowFromHandle accepts the window once
    // both the object and the marker are set.
    SetWindowLongPtrA(w, ZU_GRAIL_WORD_OBJECT, LONG_PTR(this));
    SetWindowLongA(w, ZU_GRAIL_WORD_MARKER, LONG(ZU_GRAIL_MARKER));
    SetWindowLongA(w, ZU_GRAIL_WORD_SERIAL, LONG(window_id));
    SetWindowLongA(w, ZU_GRAIL_WORD_ZERO, 0);

    content_dx = x2 - x1 + 1;
    content_dy = y2 - y1 + 1;
    window = owner;
    frame_box = ZuRect(x1 - left, y1 - top, x2 + right, y2 + bottom);

    HDC dc = GetDC(w);
    RealizePalette(dc);
    ReleaseDC(w, dc);

    // A null result is not an error: the window then paints through GDI.
    record->dx_surface = DXSurface::Create(w);
    if (record->dx_surface != nullptr)
        record->dx_surface->EnableMask(0, true);

    // The pixmap covers the frame too, not just the content, since the library draws into the
    // whole platform window.
    ZuGrailPixmap::Initialise(ZuGrailPixmapNull, frame_box.DX(), frame_box.DY());
}

void ZuGrailWindow::ChangeName(const ZuStringRef& name)
{
    if (record == nullptr || record->hwnd == nullptr)
        return;
    char title[200];
    CopyName(name, title);
    SetWindowTextA(record->hwnd, title);
}

// ---------------------------------------------------------------------------
// Showing and state
// ---------------------------------------------------------------------------

// Showing a minimised window as it is would leave it minimised while the
// flags say it is not: it is restored instead.
void ZuGrailWindow::Open()
{
    if (record == nullptr || record->hwnd == nullptr || (open && !reduced))
        return;
    // While another application is active the window appears without taking the activation.
    // SW_RESTORE would take it, so a minimised window is restored this way only when this
    // application is active.
    record->app_active = AppActive();
    int command = record->app_active ? SW_SHOW : SW_SHOWNOACTIVATE;
    if (reduced && record->app_active)
        command = SW_RESTORE;
    // Shown, the window is open whatever its owner throws as it hears of
    // it, or its first paint: left closed, it could never be hidden.
    struct Shown {
        ZuGrailWindow* w;
        ~Shown() { w->reduced = false, w->open = w->visible = true; }
    } shown{this};
    ShowWindow(record->hwnd, command);
    // Sends the WM_PAINT at once instead of leaving it until the queue is empty.
    UpdateWindow(record->hwnd);
}

void ZuGrailWindow::Reduce()
{
    if (record == nullptr || record->hwnd == nullptr || (open && reduced))
        return;
    ShowWindow(record->hwnd, SW_MINIMIZE);
    UpdateWindow(record->hwnd);
    // A display with nowhere to put a reduced window (an X server without
    // a window manager) keeps it shown: the flags say what the user sees,
    // and the owner, which took itself for reduced, hears that it is not.
    if (!IsIconic(record->hwnd)) {
        open = visible = true;
        reduced = false;
        if (Zuvi_grail_window_links.changed_reduced != nullptr && window.IsValid())
            Zuvi_grail_window_links.changed_reduced(window, false);
        return;
    }
    // The owner is not called here: minimising sends WM_SIZE, and the window procedure reports
    // that through SysChangedReduced.
    visible = false;
    open = true;
    reduced = true;
}

void ZuGrailWindow::Close()
{
    if (!open || record == nullptr || record->hwnd == nullptr)
        return;
    // Hidden, the window is closed whatever its owner throws as it hears
    // of it.
    struct Hidden {
        ZuGrailWindow* w;
        ~Hidden() { w->open = w->visible = w->reduced = false; }
    } hidden{this};
    ShowWindow(record->hwnd, SW_HIDE);
}

void ZuGrailWindow::ActivateAsFrontWindow(bool activate)
{
    if (!open || record == nullptr || record->hwnd == nullptr)
        return;
    record->app_active = AppActive();
    // A minimised window stays as it is; just the note of the application's activity was brought
    // up to date.
    if (reduced)
        return;
    // Both SetWindowPos calls below pass through WM_WINDOWPOSCHANGING, which refuses a change of
    // order outside such a scope.
    ZOrderAllowed allowed;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE;
    if (record->no_activation)
        flags |= SWP_NOACTIVATE;
    if (!activate)
        flags |= SWP_NOZORDER;
    // The first call puts the window among the topmost or the ordinary ones. HWND_NOTOPMOST does
    // nothing to a window that is not topmost, so the second call is the one that brings it to the
    // front of its group.
    SetWindowPos(record->hwnd, record->topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(record->hwnd, HWND_TOP, 0, 0, 0, 0, flags);
}

void ZuGrailWindow::SetAsMainAppWindow(bool main)
{
    // Passing false does not take the role away; it stays until another window gets it or
    // KillPlatform clears it.
    if (!main)
        return;
    // SW_SHOWDEFAULT follows the start information of the process, such as a shortcut set to run
    // minimised. A window without a handle does not use up this one chance, and the flag drops
    // before the call so that messages sent from within cannot repeat it.
    if (g_first_show && record != nullptr && record->hwnd != nullptr) {
        g_first_show = false;
        ShowWindow(record->hwnd, SW_SHOWDEFAULT);
    }
    g_window_main = this;
}

// A repeated report stops at the comparison, so the owner hears a change once. The flag is set
// before the owner is called, so an owner that asks back sees the new state. The three methods
// that follow work alike.
void ZuGrailWindow::SysChangedActive(bool value)
{
    if (value == active)
        return;
    active = value;
    if (Zuvi_grail_window_links.changed_active != nullptr && window.IsValid())
        Zuvi_grail_window_links.changed_active(window, value);
}

void ZuGrailWindow::SysChangedOpen(bool value)
{
    if (value == open)
        return;
    open = value;
    if (Zuvi_grail_window_links.changed_open != nullptr && window.IsValid())
        Zuvi_grail_window_links.changed_open(window, value);
}

// Open and Close come through here by way of the WM_SHOWWINDOW that ShowWindow sends, so the owner
// hears of the change before those methods set their own flags.
void ZuGrailWindow::SysChangedVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    if (Zuvi_grail_window_links.changed_visible != nullptr && window.IsValid())
        Zuvi_grail_window_links.changed_visible(window, value);
}

// Both WM_SIZE and the high word of WM_ACTIVATE report this state; the comparison absorbs the
// second report.
void ZuGrailWindow::SysChangedReduced(bool value)
{
    if (value == reduced)
        return;
    reduced = value;
    if (Zuvi_grail_window_links.changed_reduced != nullptr && window.IsValid())
        Zuvi_grail_window_links.changed_reduced(window, value);
}

bool ZuGrailWindow::IsActive() const
{
    return active;
}

const ZuWinStyle& ZuGrailWindow::RetStyle() const
{
    return style;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

void ZuGrailWindow::SetOrigin(double x, double y)
{
    if (record == nullptr || record->hwnd == nullptr)
        return;
    // The origin names the content's corner, and frame is measured from it: with frame.X1 at -4,
    // an origin of 100 puts the window's edge at 96. Being set before MoveWindow, frame_box
    // already matches when WM_MOVE arrives, so for whole coordinates the owner gets no report of
    // its own move.
    frame_box.SetOrigin(x + frame.X1(), y + frame.Y1());
    MoveWindow(record->hwnd, Trunc(frame_box.X1()), Trunc(frame_box.Y1()),
               frame_box.IsEmpty() ? 0 : Trunc(frame_box.DX()), Trunc(frame_box.DY()), TRUE);
}

void ZuGrailWindow::GetOrigin(double& x, double& y) const
{
    x = frame_box.X1() - frame.X1();
    y = frame_box.Y1() - frame.Y1();
}

void ZuGrailWindow::ResizeSurface()
{
    dx = frame_box.DX();
    dy = frame_box.DY();
    // The surface's contents do not belong to the new size until a drawing pass has ended, so
    // Redraw and ShowKept show nothing from it before EndDraw sets the flag again.
    if (record != nullptr)
        record->drawn = false;
    if (surface != nullptr && dx > 0 && dy > 0)
        surface->SetNewSize(unsigned(dx), unsigned(dy));
    UpdateOverlaySize();
}

void ZuGrailWindow::SetSize(double width, double height)
{
    if ((width == content_dx && height == content_dy) || record == nullptr ||
        record->hwnd == nullptr)
        return;
    // Growing by the difference keeps the frame's thickness: content that goes from 200 to 250
    // takes a frame box of 208 to 258.
    double grow_x = width - content_dx, grow_y = height - content_dy;
    frame_box.X2() += grow_x;
    frame_box.Y2() += grow_y;
    frame.X2() += grow_x;
    frame.Y2() += grow_y;
    content_dx = width;
    content_dy = height;
    // The fields are changed before this call because the WM_SIZE it sends runs
    // UserChangedGeometry, which compares against frame_box. Still holding the old box, it would
    // add the growth a second time.
    SetWindowPos(record->hwnd, nullptr, Trunc(frame_box.X1()), Trunc(frame_box.Y1()),
                 Trunc(frame_box.DX()), Trunc(frame_box.DY()),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_DEFERERASE);
    ResizeSurface();
}

void ZuGrailWindow::GetSize(double& width, double& height) const
{
    width = content_dx;
    height = content_dy;
}

bool ZuGrailWindow::GetDrawRect(ZuRect& rect) const
{
    // There is an answer just while Redraw paints through GDI, which includes the redrawn report
    // to observers; at other times rect is left untouched.
    if (!painting)
        return false;
    rect = draw_rect;
    return true;
}

void ZuGrailWindow::UserChangedGeometry()
{
    // The rectangle of a minimised window says nothing about its real size and would be mistaken
    // for a resize.
    if (record == nullptr || record->hwnd == nullptr || IsIconic(record->hwnd))
        return;
    RECT r;
    if (!GetWindowRect(record->hwnd, &r))
        return;
    const ZuRect old = frame_box;
    frame_box = FromRECT(r);
    // The growth of the whole window is the growth of the content, since the frame stays as thick
    // as it was: a box going from 208 to 258 adds 50 to content_dx.
    double grow_x = frame_box.DX() - old.DX(), grow_y = frame_box.DY() - old.DY();
    // A move alone (by the window manager too) reaches the owner as well:
    // what it places in screen coordinates follows the window.
    if (grow_x == 0 && grow_y == 0 && frame_box.X1() == old.X1() && frame_box.Y1() == old.Y1())
        return;
    frame.X2() += grow_x;
    frame.Y2() += grow_y;
    content_dx += grow_x;
    content_dy += grow_y;
    // After a move alone the surface and its pixels stay valid, so it is not resized and nothing
    // has to be drawn again.
    if (surface != nullptr && (grow_x != 0 || grow_y != 0))
        ResizeSurface();
    if (Zuvi_grail_window_links.changed_geometry != nullptr && window.IsValid())
        Zuvi_grail_window_links.changed_geometry(window, frame_box);
}

void ZuGrailWindow::GetFrameSize(int& left, int& top, int& right, int& bottom) const
{
    GetFrameSize(style, left, top, right, bottom);
}

void ZuGrailWindow::GetFrameSize(const ZuWinStyle& s, int& left, int& top, int& right, int& bottom)
{
    if (s.TestBit(ZU_WINSTYLE_FRAMELESS)) {
        left = top = right = bottom = 0;
        return;
    }
    int caption = GetSystemMetrics(s.TestBit(ZU_WINSTYLE_TOOL) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The caption adds to the top side alone. With a caption of 19 and a sizing border of 4, the
    // top is 23 and the other sides are 4; a fixed window with an edge of 2 and a border of 1 gets
    // 22 and 3.
    if (s.TestBit(ZU_WINSTYLE_SIZABLE)) {
        left = right = GetSystemMetrics(SM_CXSIZEFRAME);
        top = caption + GetSystemMetrics(SM_CYSIZEFRAME);
        bottom = GetSystemMetrics(SM_CYSIZEFRAME);
    } else {
        left = right = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER);
        top = caption + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER);
        bottom = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER);
    }
}

// ---------------------------------------------------------------------------
// Drawing and the screen copy
// ---------------------------------------------------------------------------

bool ZuGrailWindow::ConvertToScreen(int x, int y, int width, int height, unsigned format,
                                    void* memory, unsigned pitch)
{
    // Nothing to copy counts as success, so callers may pass the zero or negative sizes that
    // clipping produces.
    if (surface == nullptr || width <= 0 || height <= 0)
        return true;
    // memory is the start of the whole target, not of the rectangle. For x 10, y 2, a pitch of
    // 2560 and format 6 the offset is 2 * 2560 + 10 * 4 = 5160 bytes.
    unsigned char* at =
        static_cast<unsigned char*>(memory) + size_t(y) * pitch + size_t(x) * BytesOfFormat(format);
    switch (format) {
    case 3:
        surface->QuickBltTo555(unsigned(x), unsigned(y), unsigned(width), unsigned(height), at,
                               pitch);
        return true;
    case 4:
        surface->QuickBltTo565(unsigned(x), unsigned(y), unsigned(width), unsigned(height), at,
                               pitch);
        return true;
    case 5:
        surface->QuickBltTo24(unsigned(x), unsigned(y), unsigned(width), unsigned(height), at,
                              pitch);
        return true;
    case 6:
        surface->QuickBltTo32(unsigned(x), unsigned(y), unsigned(width), unsigned(height), at,
                              pitch);
        return true;
    default:
        return false;
    }
}

void ZuGrailWindow::EndDraw()
{
    HWND w = record != nullptr ? record->hwnd : nullptr;
    // The inclusive bounds of the drawing become a RECT whose end is excluded, so 10 to 19 becomes
    // 10 to 20. Without a platform window the client area stays empty, the cut leaves nothing, and
    // drew is false.
    RECT r{Trunc(gc->x1), Trunc(gc->y1), Trunc(gc->x2) + 1, Trunc(gc->y2) + 1};
    RECT client{0, 0, 0, 0};
    if (w != nullptr)
        GetClientRect(w, &client);
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    bool drew = w != nullptr && r.right > r.left && r.bottom > r.top;
    if (drew)
        InvalidateRect(w, &r, FALSE);

    ZuGrailPixmap::EndDraw();
    // A pass has ended, so the surface now holds a picture that Redraw may show.
    if (record != nullptr)
        record->drawn = true;
    if (!drew)
        return;

    // Marks large updates in the trace: 300 by 300 is exactly 90000 and goes unmarked, 301 by 300
    // is marked.
    if (long(r.right - r.left) * long(r.bottom - r.top) > 90000)
        Zuvi_Trace("==> ");
    Zuvi_Trace("%6d x=[%d %d] y=[%d %d]\n", ++g_drawn_count, int(r.left), int(r.right), int(r.top),
               int(r.bottom));

    // Converts the drawn part into the DirectDraw surface now; bringing it to the screen is left
    // to the paint that the invalidated rectangle asks for.
    DXSurface* dxs = record->dx_surface;
    if (dxs != nullptr && dxs->Lock()) {
        DXSurfaceDesc d;
        if (dxs->GetDesc(&d) && surface != nullptr) {
            // After a resize the two surfaces may differ in size, so the copy keeps to the
            // smaller. A part lying wholly outside gets a size of zero or less, which
            // ConvertToScreen passes over.
            int right = std::min<long>(r.right, std::min(d.width, surface->DX()));
            int bottom = std::min<long>(r.bottom, std::min(d.height, surface->DY()));
            ConvertToScreen(r.left, r.top, right - r.left, bottom - r.top, d.format, d.memory,
                            d.pitch);
        }
        dxs->Unlock();
    }
}

void ZuGrailWindow::Flush()
{
    ZuGrailPort::Flush();
    // Set before UpdateWindow, because the paint it sends clears the flag again when it takes the
    // DirectDraw way.
    flushed = true;
    if (record != nullptr && record->hwnd != nullptr)
        UpdateWindow(record->hwnd);
}

void ZuGrailWindow::CopyOverlaysToMasks()
{
    DXSurface* dxs = record != nullptr ? record->dx_surface : nullptr;
    if (dxs == nullptr)
        return;
    // Overlays count from 1 here and masks from 0, so overlay 1 fills mask 0. The first overlay
    // that is missing ends the loop, and later numbers are not looked at.
    for (unsigned i = 1;; ++i) {
        ZuGrailPixmapRef pixmap;
        ZuColorPixel color;
        if (!GetOverlay(i, pixmap, color) || !pixmap.IsValid())
            break;
        GfxSurface* s = pixmap->LockSurface();
        ZuGrailOverlayFunc func = nullptr;
        void* arg = nullptr;
        GetOverlayFunc(i, func, arg);
        DXMaskDesc mask;
        if (s != nullptr && dxs->GetMaskDesc(i - 1, &mask)) {
            // With an empty surface the mask still gets its colour and function, but no bits are
            // copied.
            bool bits = !s->IsEmpty();
            uint32_t rgb =
                uint32_t(color.Red()) << 16 | uint32_t(color.Green()) << 8 | color.Blue();
            dxs->SetMask(i - 1, rgb, func, arg, bits);
            if (bits) {
                // Rows and bytes keep to the smaller of mask and overlay, and each row is copied
                // on its own because their row lengths may differ.
                unsigned rows = std::min(mask.height, s->DY());
                unsigned bytes = std::min(mask.row_bytes, s->Pitch());
                for (unsigned row = 0; row < rows; ++row)
                    std::memcpy(mask.bits + size_t(row) * mask.row_bytes, s->Line(int(row)), bytes);
            }
        }
        pixmap->UnlockSurface(s);
    }
}

// The DirectDraw paint when it works, else GDI. Both show the window's
// pixels whatever the screen's format: the DirectDraw paint converts them
// into the screen's, and GDI is told how the surface's pixels are laid out.
void ZuGrailWindow::Redraw(const ZuRect& rect)
{
    if (record == nullptr || record->hwnd == nullptr)
        return;
    HWND w = record->hwnd;
    DXSurface* dxs = record->dx_surface;
    // Without a finished pass since the last resize there is no picture to convert; the GDI part
    // below then just opens and closes the paint, which settles the update request.
    if (record->drawn && dxs != nullptr) {
        flushed = false;
        if (dxs->Lock()) {
            DXSurfaceDesc d;
            bool converted = false;
            if (dxs->GetDesc(&d) && surface != nullptr && BytesOfFormat(d.format) != 0) {
                int width = int(std::min(d.width, surface->DX()));
                int height = int(std::min(d.height, surface->DY()));
                // Only the pixels that go to the screen are converted: a
                // small redraw of a large window costs its own size.
                int left = 0, top = 0;
                // An empty rectangle stands for the whole window. Otherwise width and height turn
                // from sizes into end positions: in a window 800 wide, a rectangle from 100 to 149
                // gives left 100 and width 150, and the copy below takes 150 - 100 = 50 pixels.
                if (!rect.IsEmpty()) {
                    left = std::max(0, Trunc(rect.X1()));
                    top = std::max(0, Trunc(rect.Y1()));
                    width = std::min(width, Trunc(rect.X2()) + 1);
                    height = std::min(height, Trunc(rect.Y2()) + 1);
                }
                unsigned count = CountPartitions();
                converted = true;
                if (count == 0) {
                    ConvertToScreen(left, top, width - left, height - top, d.format, d.memory,
                                    d.pitch);
                } else {
                    for (unsigned i = 0; i < count; ++i) {
                        // A partition that answers true has been dealt with; for the others the
                        // window's own pixels are converted. Formats 3 to 6 are passed on as 1 to
                        // 4.
                        if (RedrawPartition(i, int(d.format) - 2, d.memory, d.pitch))
                            continue;
                        ZuRect part;
                        ZuObjectRef object;
                        if (!GetPartition(i, part, object) || part.IsEmpty())
                            continue;
                        // Each partition is cut to the part being redrawn; one that lies outside
                        // it ends up with no size and is skipped by ConvertToScreen.
                        int x1 = std::max(left, Trunc(part.X1()));
                        int y1 = std::max(top, Trunc(part.Y1()));
                        int x2 = std::min(width - 1, Trunc(part.X2()));
                        int y2 = std::min(height - 1, Trunc(part.Y2()));
                        ConvertToScreen(x1, y1, x2 - x1 + 1, y2 - y1 + 1, d.format, d.memory,
                                        d.pitch);
                    }
                }
            }
            // The lock ends before Blt, as DirectDraw does not blit from a surface that is still
            // locked.
            dxs->Unlock();
            if (converted) {
                CopyOverlaysToMasks();
                bool shown;
                try {
                    shown = dxs->Blt(rect, this);
                } catch (...) {
                    // An overlay's drawing threw: the paint is given up, as
                    // the paint through GDI gives it up when it begins.
                    // Kept, it would be asked for again before every wait
                    // of the loop, and throw again.
                    if (rect.IsEmpty()) {
                        ValidateRect(w, nullptr);
                    } else {
                        RECT v{Trunc(rect.X1()), Trunc(rect.Y1()), Trunc(rect.X2()) + 1,
                               Trunc(rect.Y2()) + 1};
                        ValidateRect(w, &v);
                    }
                    throw;
                }
                // This way does not call BeginPaint, so the painted part has to be validated by
                // hand, or the system would ask for it again at once. When Blt did not show the
                // picture, control falls through to GDI.
                if (shown) {
                    if (!rect.IsEmpty()) {
                        RECT v{Trunc(rect.X1()), Trunc(rect.Y1()), Trunc(rect.X2()) + 1,
                               Trunc(rect.Y2()) + 1};
                        ValidateRect(w, &v);
                    }
                    return;
                }
            }
        }
    }

    // From here the area comes from BeginPaint, not from rect, so what was not invalidated is not
    // painted.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // The paint ends on every way out, a throw from an observer of the
    // redrawn report included: left open, the window would answer the
    // old paint's rectangle for good.
    struct Paint {
        HWND hwnd;
        PAINTSTRUCT& ps;
        bool& painting;
        ~Paint()
        {
            painting = false;
            EndPaint(hwnd, &ps);
        }
    } paint{w, ps, painting};
    if (record->drawn && surface != nullptr && surface->DY() > 0 &&
        (surface->BytesPerPixel() == 2 || surface->BytesPerPixel() == 4)) {
        painting = true;
        draw_rect = FromRECT(ps.rcPaint);
        // A top-down bitmap over the surface's rows: 16-bit pixels in the
        // 565 layout the surface keeps (told by their masks), or 0x00RRGGBB.
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        BITMAPINFOHEADER& h = info.bmiHeader;
        unsigned bpp = surface->BytesPerPixel();
        h.biSize = sizeof(BITMAPINFOHEADER);
        // The row length comes from the pitch, so padding at the end of a row counts as pixels and
        // each row starts where GDI looks for it: a pitch of 1664 at 2 bytes makes 832.
        h.biWidth = LONG(surface->Pitch() / bpp);
        // The negative height is what tells GDI that the rows run from the top down.
        h.biHeight = -LONG(surface->DY());
        h.biPlanes = 1;
        h.biBitCount = WORD(bpp * 8);
        if (bpp == 2) {
            h.biCompression = BI_BITFIELDS;
            const DWORD masks[3] = {0xF800u, 0x07E0u, 0x001Fu};
            std::memcpy(info.bmiColors, masks, sizeof masks);
        } else {
            h.biCompression = BI_RGB;
        }
        const void* bits = surface->Line(0);
        LONG rows = LONG(surface->DY());
        auto put = [&](const RECT& r) {
            LONG pw = r.right - r.left, ph = r.bottom - r.top;
            if (pw <= 0 || ph <= 0)
                return;
            // The source row is counted from the bottom of the bitmap: with 600 rows, a rectangle
            // from 100 to 150 gives 600 - 100 - 50 = 450. Source and target columns are the same,
            // since the surface covers the whole window.
            SetDIBitsToDevice(dc, r.left, r.top, DWORD(pw), DWORD(ph), r.left,
                              int(rows - r.top - ph), 0, UINT(rows), bits, &info, DIB_RGB_COLORS);
        };
        unsigned count = CountPartitions();
        if (count == 0) {
            put(ps.rcPaint);
        } else {
            for (unsigned i = 0; i < count; ++i) {
                ZuRect part;
                ZuObjectRef object;
                // Partitions that carry an object are not copied from the surface on this way.
                if (!GetPartition(i, part, object) || object.IsValid() || part.IsEmpty())
                    continue;
                RECT r{std::max(Trunc(part.X1()), int(ps.rcPaint.left)),
                       std::max(Trunc(part.Y1()), int(ps.rcPaint.top)),
                       std::min(Trunc(part.X2()) + 1, int(ps.rcPaint.right)),
                       std::min(Trunc(part.Y2()) + 1, int(ps.rcPaint.bottom))};
                put(r);
            }
        }
        // Reported while painting is still true, so an observer can ask GetDrawRect what was
        // painted.
        QuickReport(notify_redrawn, 0);
    }
}

namespace {

// The parts (window coordinates, inclusive, as a pass takes them: the
// frame's) cut to a surface of that size (surface coordinates, the end
// excluded); the empty ones left out. `pixels` is what they hold.
std::vector<RECT> CutParts(const ZuRect* parts, int count, const ZuRect& frame, int width,
                           int height, size_t& pixels)
{
    std::vector<RECT> cut;
    cut.reserve(size_t(std::max(count, 0)));
    pixels = 0;
    for (int i = 0; i < count; ++i) {
        const ZuRect& p = parts[i];
        if (p.IsEmpty())
            continue;
        // Subtracting the frame's corner turns window coordinates into surface ones. With frame.X1
        // at -4, a part from 10 to 59 is 50 wide and becomes 14 to 64, the end excluded. The order
        // of the parts is kept, which KeepParts and ShowKept rely on to match pixels to places.
        const int x1 = Trunc(p.X1() - frame.X1()), y1 = Trunc(p.Y1() - frame.Y1());
        const LONG left = std::max(x1, 0), top = std::max(y1, 0);
        const LONG right = std::min(x1 + Trunc(p.DX()), width),
                   bottom = std::min(y1 + Trunc(p.DY()), height);
        if (right > left && bottom > top) {
            cut.push_back(RECT{left, top, right, bottom});
            pixels += size_t(right - left) * size_t(bottom - top);
        }
    }
    return cut;
}

} // namespace

bool ZuGrailWindow::KeepParts(const ZuRect* parts, int count, KeptParts& kept) const
{
    // Emptied first, so a refusal leaves nothing behind that ShowKept would accept.
    kept.pixels.clear();
    kept.words.reset();
    kept.word_count = 0;
    if (surface == nullptr || count <= 0)
        return false;
    const unsigned bpp = surface->BytesPerPixel();
    if (bpp != 2 && bpp != 4)
        return false;
    size_t pixels = 0;
    const std::vector<RECT> cut =
        CutParts(parts, count, frame, int(surface->DX()), int(surface->DY()), pixels);
    if (pixels == 0)
        return false;
    // Two copies are made in one walk: the surface's own bytes, which ShowKept writes back, and
    // 0x00RRGGBB words for the screen.
    kept.pixels.resize(pixels * bpp);
    std::vector<uint32_t> words(pixels);
    unsigned char* bytes = kept.pixels.data();
    uint32_t* to = words.data();
    for (const RECT& r : cut) {
        const size_t w = size_t(r.right - r.left);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const unsigned char* row = surface->Line(int(y)) + size_t(r.left) * bpp;
            std::memcpy(bytes, row, w * bpp);
            bytes += w * bpp;
            if (bpp == 4) {
                std::memcpy(to, row, w * 4);
                // The unused top byte is cleared so that the words hold nothing but colour.
                for (size_t x = 0; x < w; ++x)
                    to[x] &= 0xFFFFFFu;
            } else {
                // Each channel widened by repeating its bits, as the
                // screen shows the window's 565 pixels.
                for (size_t x = 0; x < w; ++x) {
                    const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
                    const uint32_t r = v >> 11 & 0x1F, g = v >> 5 & 0x3F, b = v & 0x1F;
                    // A 5-bit 31 becomes 248 + 7 = 255 and a 16 becomes 128 + 4 = 132, so full
                    // strength stays full and black stays 0.
                    to[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                }
            }
            to += w;
        }
    }
    W32_KeptWords* screen = W32_KeepWords(words.data(), words.size());
    if (screen == nullptr) {
        kept.pixels.clear();
        return false;
    }
    // The deleter gives the words back once the last copy of kept lets go of them.
    kept.words = std::shared_ptr<void>(
        screen, [](void* k) { W32_FreeKeptWords(static_cast<W32_KeptWords*>(k)); });
    kept.word_count = pixels;
    return true;
}

bool ZuGrailWindow::ShowKept(const KeptParts& kept, const ZuRect* parts, int count)
{
    if (record == nullptr || record->hwnd == nullptr || !record->drawn || surface == nullptr ||
        count <= 0 || CountPartitions() != 0)
        return false;
    // The screen's own surface converts what a pass drew: its way stays.
    if (record->dx_surface != nullptr)
        return false;
    const unsigned bpp = surface->BytesPerPixel();
    if (bpp != 2 && bpp != 4)
        return false;
    size_t pixels = 0;
    const std::vector<RECT> cut =
        CutParts(parts, count, frame, int(surface->DX()), int(surface->DY()), pixels);
    // Only the amounts are compared: a part of 10 by 20 and one of 20 by 10 both hold 200 pixels.
    // The caller therefore has to pass the same parts in the same order as to KeepParts.
    if (pixels == 0 || kept.words == nullptr || kept.word_count != pixels ||
        kept.pixels.size() != pixels * bpp)
        return false;
    const unsigned char* bytes = kept.pixels.data();
    for (const RECT& r : cut) {
        const size_t w = size_t(r.right - r.left) * bpp;
        for (LONG y = r.top; y < r.bottom; ++y) {
            // The surface gets the pixels back as well, so that a later paint shows the same
            // picture as the screen.
            std::memcpy(surface->Line(int(y)) + size_t(r.left) * bpp, bytes, w);
            bytes += w;
        }
    }
    // The kept words are already the screen's, where it reads them: only
    // where they go is sent, all the parts in one call and one send.
    HWND w = record->hwnd;
    HDC dc = GetDC(w);
    // Without a device context the parts are in the surface all the same, so the answer is still
    // true.
    if (dc == nullptr)
        return true;
    // The limit leaves room for a drawing call for each part, so that GDI does not send the batch
    // early. GdiFlush sends it before the caller's limit is restored.
    const DWORD was = GdiSetBatchLimit(DWORD(cut.size()) + 1);
    W32_SetKeptWordsToDevice(dc, cut.data(), int(cut.size()),
                             static_cast<const W32_KeptWords*>(kept.words.get()));
    GdiFlush();
    GdiSetBatchLimit(was);
    ReleaseDC(w, dc);
    return true;
}

void ZuGrailWindow::Redraw()
{
    double width = 0, height = 0;
    ZuGrailPixmap::GetSize(width, height);
    // A pixmap without a size gives the empty rectangle, which the other Redraw takes as the whole
    // window.
    Redraw(width > 0 && height > 0 ? ZuRect(0, 0, width - 1, height - 1) : ZuRect());
}

// Draws nothing; WM_PAINT still validates the area of a minimised window after calling it.
void ZuGrailWindow::RedrawIcon() {}

// ---------------------------------------------------------------------------
// The window procedure
// ---------------------------------------------------------------------------

// The window procedure's access to the screen window's state.
class Zuvi_GrWindowProc {
public:
    static LRESULT Handle(ZuGrailWindow* w, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Lets a mask's callback draw into the composed DirectDraw picture: for
    // the time of the call the window draws into the buffer's memory, its
    // own pixels kept aside.
    static void PaintOverlay(ZuGrailPixmap* pixmap, void* memory, unsigned width, unsigned height,
                             unsigned pitch, DXMaskCallback callback, void* argument);
};

void Zuvi_GrWindowProc::PaintOverlay(ZuGrailPixmap* pixmap, void* memory, unsigned width,
                                     unsigned height, unsigned pitch, DXMaskCallback callback,
                                     void* argument)
{
    // The kind is checked because the cast below would otherwise treat any pixmap as a window.
    if (pixmap == nullptr || callback == nullptr || width == 0 || height == 0 ||
        !pixmap->IsKindOf(ZuGrailWindowRef::RetRuntime()))
        return;
    ZuGrailWindow* w = static_cast<ZuGrailWindow*>(pixmap);
    GfxSurface* lent = GfxSurface::New(16);
    if (lent == nullptr)
        return;
    lent->Initialise(width, height, memory, pitch, false);
    // Whatever the callback throws, the pass is closed, the window's own
    // pixels come back and the lent surface goes: left lent, the window
    // would go on drawing into the buffer's memory once it is unlocked,
    // and its pass would stay open for good.
    struct Lending {
        ZuGrailWindow* window;
        // Refers to the window's own surface member, so the destructor puts the original back
        // through it.
        GfxSurface*& slot;
        GfxSurface* own;
        GfxSurface* lent;
        bool drawing;
        ~Lending()
        {
            // The base class's EndDraw is named on purpose: the window's own would invalidate the
            // area and so ask for another paint from within this one.
            if (drawing)
                window->ZuGrailPixmap::EndDraw();
            slot = own;
            GfxSurface::Delete(lent);
        }
    } lending{w, w->surface, w->surface, lent, false};
    w->surface = lent;
    // The pass spans exactly the buffer, starting at the frame's corner: with frame.X1 at -4 and a
    // width of 200 it runs from -4 to 195.
    w->BeginDraw(w->frame.X1(), w->frame.Y1(), w->frame.X1() + width - 1,
                 w->frame.Y1() + height - 1);
    // Set only after BeginDraw has returned, so a throw from it does not end a pass that never
    // began.
    lending.drawing = true;
    callback(argument, pixmap);
}

namespace {
// Registers PaintOverlay while static objects are constructed, so the painter is in place before
// WinMain runs.
struct OverlayPainterHook {
    OverlayPainterHook() { DXSurface::SetOverlayPainter(&Zuvi_GrWindowProc::PaintOverlay); }
} overlay_painter_hook;
} // namespace

LRESULT Zuvi_GrWindowProc::Handle(ZuGrailWindow* w, HWND hwnd, UINT message, WPARAM wparam,
                                  LPARAM lparam)
{
    Zuvi_GrWindowRec* rec = w->record;
    switch (message) {
    case WM_MOVE: {
        LRESULT result = DefWindowProcA(hwnd, message, wparam, lparam);
        w->UserChangedGeometry();
        return result;
    }
    case WM_SIZE: {
        // The reduced state is settled before the geometry, and other kinds of size change leave
        // it alone.
        if (wparam == SIZE_RESTORED)
            w->SysChangedReduced(false);
        else if (wparam == SIZE_MINIMIZED)
            w->SysChangedReduced(true);
        LRESULT result = DefWindowProcA(hwnd, message, wparam, lparam);
        w->UserChangedGeometry();
        // Asks for the display after UserChangedGeometry, so that what is drawn already has the
        // new size.
        if (w->window.IsValid() && Zuvi_grail_window_links.display != nullptr)
            Zuvi_grail_window_links.display(w->window);
        return result;
    }
    case WM_ACTIVATE: {
        bool activating = LOWORD(wparam) != 0;
        if (activating && rec->no_activation) {
            // Activated all the same (a window manager activates the
            // window clicked, a palette too): the activation and the keys
            // go back to the window that had them, as a click on the
            // palette leaves them where the user was typing.
            HWND previous = reinterpret_cast<HWND>(lparam);
            // The handle is null when the activation came from another application, and then
            // nothing is handed back. Another palette does not get it either, as two of them would
            // pass it to and fro.
            ZuGrailWindow* other = GrailWindowFromHandle(previous);
            if (previous != hwnd && other != nullptr && other->record != nullptr &&
                !other->record->no_activation && IsWindowVisible(previous))
                SetActiveWindow(previous);
            return 0;
        }
        ZuGrailWindow* other = GrailWindowFromHandle(reinterpret_cast<HWND>(lparam));
        // A palette that never keeps the activation takes it from this
        // window and hands it back at once: the window never lost it for
        // the library, and it comes back without ordering the windows
        // again, which would put the palette clicked back under the
        // others before the click comes in.
        if (other != nullptr && other->record != nullptr && other->record->no_activation &&
            (!activating || w->IsActive()))
            return 0;
        w->SysChangedActive(activating);
        // The high word is nonzero when the window is minimised.
        w->SysChangedReduced(HIWORD(wparam) != 0);
        if (activating && Zuvi_grail_window_links.reorder_windows != nullptr)
            Zuvi_grail_window_links.reorder_windows();
        return 0;
    }
    case WM_PAINT: {
        // The update rectangle is read before Redraw, because BeginPaint clears it. A minimised
        // window is validated without a paint, or the system would go on sending WM_PAINT.
        RECT r;
        if (IsIconic(hwnd)) {
            w->RedrawIcon();
            if (GetUpdateRect(hwnd, &r, FALSE))
                ValidateRect(hwnd, &r);
        } else if (GetUpdateRect(hwnd, &r, FALSE)) {
            w->Redraw(FromRECT(r));
        }
        return 0;
    }
    case WM_CLOSE:
        // The system's close goes round the queue, so that the window hears
        // of it after the current event; the close that comes back ends
        // the round.
        if (!rec->close_posted) {
            rec->close_posted = true;
            PostMessageA(hwnd, WM_CLOSE, wparam, lparam);
        } else {
            rec->close_posted = false;
        }
        // DefWindowProcA is not called in either case, since it would destroy the window behind
        // the library's back.
        return 0;
    case WM_ERASEBKGND:
        w->Redraw();
        // Tells the system that the background is done.
        return 1;
    case WM_SHOWWINDOW:
        w->SysChangedVisible(wparam != 0);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_ACTIVATEAPP:
        if (Zuvi_grail_window_links.notify_active_app != nullptr)
            Zuvi_grail_window_links.notify_active_app(wparam != 0);
        return 0;
    case WM_SETCURSOR:
        Zuvi_RestoreCurrentCursor();
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_MOUSEACTIVATE:
        // SetFocus activates a top-level window by itself, so the system's own activation is
        // declined. A palette gets neither, and MA_NOACTIVATE still lets the click through.
        if (!rec->no_activation)
            SetFocus(hwnd);
        return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING:
        // Takes just the change of order out of the request; a move or resize in the same call
        // goes ahead.
        if (!ZuGrailWindow::g_zorder_allowed && lparam != 0)
            reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOZORDER;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_QUERYNEWPALETTE: {
        HDC dc = GetDC(hwnd);
        RealizePalette(dc);
        ReleaseDC(hwnd, dc);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_PALETTEISCHANGING:
        // wparam names the window that causes the change, which has no need to follow itself.
        if (reinterpret_cast<HWND>(wparam) != hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PALETTECHANGED:
        // Answering its own palette change by realizing again could send the same message round
        // without end.
        if (reinterpret_cast<HWND>(wparam) != hwnd) {
            HDC dc = GetDC(hwnd);
            RealizePalette(dc);
            ReleaseDC(hwnd, dc);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

LRESULT GrailWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // While the application is not running, the object behind a window is not touched. Handle uses
    // the window's record without testing it, so a window without private information is turned
    // away here too.
    ZuGrailWindow* w = hwnd != nullptr && AppRunning() ? GrailWindowFromHandle(hwnd) : nullptr;
    if (w == nullptr || w->RetPrivateWindowInfo() == nullptr)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    return Zuvi_GrWindowProc::Handle(w, hwnd, message, wparam, lparam);
}
