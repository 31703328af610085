// The X11 window backend: one undecorated top-level window for each window,
// pixels put with XPutImage (through shared memory when the server offers
// it), cursors through Xcursor, the clipboard as the CLIPBOARD selection.
// The class name and the window words are properties of each window, so that
// other programs of the library find its windows.
#include "w32/x11.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include "w32/backend.h"
#include "w32/cursor.h"
#include "w32/kernel.h"
#include "w32/x11clip.h"

// Xlib's hook for turning an extension's events off the wire, from its
// internal header (whose types clash with the window layer's).
struct _xEvent;
extern "C" Bool (*XESetWireToEvent(Display*, int, Bool (*)(Display*, XEvent*, _xEvent*)))(Display*,
                                                                                          XEvent*,
                                                                                          _xEvent*);

namespace {

// The request whose failure is watched for (0: none), its connection (a
// message box has one of its own), and whether it failed: a shared
// segment the server could not attach.
unsigned long g_watched_request = 0;
Display* g_watched_display = nullptr;
bool g_watched_failed = false;

int IgnoreErrors(Display* d, XErrorEvent* e)
{
    // Requests on windows that went away, focus on windows not yet viewable:
    // nothing of it may stop the program.
    if (g_watched_request != 0 && d == g_watched_display && e->serial == g_watched_request)
        g_watched_failed = true;
    W32_X11NoteError(e->serial, e->error_code);
    return 0;
}

// The server's word that it has read a shared image, should one come: only
// the request number it carries matters (Xlib takes it as the last request
// handled), so it never reaches the queue, where it would pass for the
// user's doing. Counted: each one woke the program from its wait.
std::atomic<unsigned long> g_completions{0};
Bool DropCompletion(Display*, XEvent*, _xEvent*)
{
    ++g_completions;
    return False;
}

// Evdev codes whose set-1 scan code has the E0 prefix, with that code.
struct Extended {
    unsigned evdev;
    unsigned scan;
};
const Extended kExtended[] = {
    {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},  {100, 0x38}, {102, 0x47},
    {103, 0x48}, {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50},
    {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}, {127, 0x5D},
};

void ScanOf(unsigned keycode, unsigned& scan, bool& extended)
{
    unsigned code = keycode >= 8 ? keycode - 8 : 0;
    extended = false;
    for (const Extended& e : kExtended)
        if (e.evdev == code) {
            scan = e.scan;
            extended = true;
            return;
        }
    scan = code < 0x80 ? code : 0;
}

unsigned KeycodeOf(unsigned scan, bool extended)
{
    if (extended) {
        for (const Extended& e : kExtended)
            if (e.scan == scan)
                return e.evdev + 8;
        return 0;
    }
    return scan + 8;
}

struct KeyMap {
    KeySym sym;
    UINT vk;
};
const KeyMap kKeys[] = {
    {XK_BackSpace, 8},
    {XK_Tab, 9},
    {XK_ISO_Left_Tab, 9},
    {XK_Clear, 12},
    {XK_Return, 13},
    {XK_KP_Enter, 13},
    {XK_Pause, 19},
    {XK_Escape, 27},
    {XK_space, 32},
    {XK_Prior, 33},
    {XK_Next, 34},
    {XK_End, 35},
    {XK_Home, 36},
    {XK_Left, 37},
    {XK_Up, 38},
    {XK_Right, 39},
    {XK_Down, 40},
    {XK_Select, 41},
    {XK_Execute, 43},
    {XK_Print, 44},
    {XK_Insert, 45},
    {XK_Delete, 46},
    {XK_Help, 47},
    {XK_KP_Multiply, 106},
    {XK_KP_Add, 107},
    {XK_KP_Separator, 108},
    {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110},
    {XK_KP_Divide, 111},
    {XK_Num_Lock, 144},
    {XK_Scroll_Lock, 145},
    {XK_Shift_L, 16},
    {XK_Shift_R, 16},
    {XK_Control_L, 17},
    {XK_Control_R, 17},
    {XK_Alt_L, 18},
    {XK_Alt_R, 18},
    {XK_Meta_L, 18},
    {XK_Meta_R, 18},
    {XK_Caps_Lock, 20},
    {XK_KP_Home, 36},
    {XK_KP_Up, 38},
    {XK_KP_Page_Up, 33},
    {XK_KP_Left, 37},
    {XK_KP_Begin, 12},
    {XK_KP_Right, 39},
    {XK_KP_End, 35},
    {XK_KP_Down, 40},
    {XK_KP_Page_Down, 34},
    {XK_KP_Insert, 45},
    {XK_KP_Delete, 46},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},
};

// The ISO 8859-1 character of a keysym; 0 for one that names no printing
// character of that set (the set's keysyms are its codes, others carry
// their Unicode value above 0x1000000).
int Latin1OfKeysym(KeySym sym)
{
    unsigned long code = sym >= 0x1000000ul && sym <= 0x10000FFul ? sym - 0x1000000ul : sym;
    return (code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF) ? int(code) : 0;
}

// The character of one UTF-8 encoded character when ISO 8859-1 has it; 0 for
// anything else (several characters, one beyond the set).
int Latin1OfUtf8(const char* text, int n)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
    if (n == 1 && u[0] < 0x80)
        return u[0];
    if (n == 2 && (u[0] & 0xE0) == 0xC0 && (u[1] & 0xC0) == 0x80) {
        int code = ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
        return code >= 0xA0 && code <= 0xFF ? code : 0;
    }
    return 0;
}

UINT VirtualKeyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return UINT('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return UINT(sym);
    if (sym >= XK_0 && sym <= XK_9)
        return UINT(sym);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return UINT(VK_NUMPAD0 + (sym - XK_KP_0));
    if (sym >= XK_F1 && sym <= XK_F24)
        return UINT(VK_F1 + (sym - XK_F1));
    for (const KeyMap& k : kKeys)
        if (k.sym == sym)
            return k.vk;
    return 0;
}

class X11;
X11* g_x11 = nullptr;

class X11 : public W32_Backend {
public:
    explicit X11(Display* d) : dpy(d)
    {
        screen = DefaultScreen(dpy);
        root = RootWindow(dpy, screen);
        XVisualInfo want;
        want.screen = screen;
        want.c_class = TrueColor;
        int n = 0;
        XVisualInfo* found = XGetVisualInfo(dpy, VisualScreenMask | VisualClassMask, &want, &n);
        // The default visual when it is true colour, else the first one.
        visual = DefaultVisual(dpy, screen);
        depth = DefaultDepth(dpy, screen);
        if (visual->c_class != TrueColor && found != nullptr && n > 0) {
            visual = found[0].visual;
            depth = found[0].depth;
        }
        if (found != nullptr)
            XFree(found);
        colormap = XCreateColormap(dpy, root, visual, AllocNone);
        for (int i = 0; i < 3; ++i) {
            unsigned long mask = i == 0   ? visual->red_mask
                                 : i == 1 ? visual->green_mask
                                          : visual->blue_mask;
            shift[i] = 0;
            bits[i] = 0;
            while (mask != 0 && !((mask >> shift[i]) & 1))
                ++shift[i];
            while (((mask >> (shift[i] + bits[i])) & 1))
                ++bits[i];
        }
        const char* names[] = {"WM_PROTOCOLS",
                               "WM_DELETE_WINDOW",
                               "_MOTIF_WM_HINTS",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_UTILITY",
                               "_NET_WM_WINDOW_TYPE_NORMAL",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_ABOVE",
                               "_NET_WM_STATE_SKIP_TASKBAR",
                               W32_X11_CLASS_PROPERTY,
                               W32_X11_WORDS_PROPERTY,
                               "CLIPBOARD",
                               "TARGETS",
                               "UTF8_STRING",
                               "_ZUVI_SELECTION",
                               "WM_STATE",
                               "_NET_WM_PID",
                               "_NET_ACTIVE_WINDOW",
                               "_NET_CLIENT_LIST_STACKING",
                               "INCR"};
        XInternAtoms(dpy, const_cast<char**>(names), int(sizeof names / sizeof names[0]), False,
                     atoms);
        Bool supported = False;
        XkbSetDetectableAutoRepeat(dpy, True, &supported);
        XSetWindowAttributes a;
        std::memset(&a, 0, sizeof a);
        a.event_mask = PropertyChangeMask;
        clip_window = XCreateWindow(dpy, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                    CWEventMask, &a);
        // A window manager tells each change of the windows' stacking in
        // a property of the root window.
        XSelectInput(dpy, root, PropertyChangeMask);
        int major, minor;
        Bool pixmaps;
        shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) &&
              std::getenv("ZUVI_X11_NO_SHM") == nullptr;
        if (shm)
            XESetWireToEvent(dpy, XShmGetEventBase(dpy) + ShmCompletion, DropCompletion);
        // A GC of the windows' depth (the selection window takes no drawing).
        Pixmap probe = XCreatePixmap(dpy, root, 1, 1, unsigned(depth));
        gc = XCreateGC(dpy, probe, 0, nullptr);
        XFreePixmap(dpy, probe);
        OpenInputMethod();
        WatchClipboard();
        const Atom transfer_atoms[W32_X11Transfers::A_GIVEN] = {
            atoms[A_CLIPBOARD], atoms[A_TARGETS], atoms[A_UTF8], atoms[A_SELECTION], atoms[A_INCR]};
        transfers.reset(new W32_X11Transfers(dpy, lock, clip_window, transfer_atoms, events_taken,
                                             fixes_event,
                                             [this](const XEvent& e) { ClipboardEvent(e); }));
    }

    enum {
        A_PROTOCOLS,
        A_DELETE,
        A_MOTIF,
        A_TYPE,
        A_TYPE_UTILITY,
        A_TYPE_NORMAL,
        A_STATE,
        A_STATE_ABOVE,
        A_STATE_SKIP_TASKBAR,
        A_CLASS,
        A_WORDS,
        A_CLIPBOARD,
        A_TARGETS,
        A_UTF8,
        A_SELECTION,
        A_WM_STATE,
        A_PID,
        A_ACTIVE,
        A_STACKING,
        A_INCR,
        A_COUNT
    };

    const char* Name() const override { return "x11"; }
    void ScreenSize(int& w, int& h) override
    {
        w = DisplayWidth(dpy, screen);
        h = DisplayHeight(dpy, screen);
    }

    bool Create(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XSetWindowAttributes a;
        std::memset(&a, 0, sizeof a);
        a.background_pixmap = None;
        a.border_pixel = 0;
        a.colormap = colormap;
        a.event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask |
                       KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       LeaveWindowMask | PropertyChangeMask;
        int width = std::max<int>(1, w->rect.right - w->rect.left);
        int height = std::max<int>(1, w->rect.bottom - w->rect.top);
        Window win = XCreateWindow(dpy, root, w->rect.left, w->rect.top, unsigned(width),
                                   unsigned(height), 0, depth, InputOutput, visual,
                                   CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &a);
        if (win == 0)
            return false;
        w->native = win;
        own_windows.insert(win);
        // No decorations: the library draws its own frame.
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(dpy, win, atoms[A_MOTIF], atoms[A_MOTIF], 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        Atom del = atoms[A_DELETE];
        XSetWMProtocols(dpy, win, &del, 1);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | USSize;
        hints->x = w->rect.left;
        hints->y = w->rect.top;
        hints->width = width;
        hints->height = height;
        XSetWMNormalHints(dpy, win, hints);
        XFree(hints);
        SetInitialState(win, NormalState, Takes(w));
        Atom type = (w->ex_style & WS_EX_TOOLWINDOW) ? atoms[A_TYPE_UTILITY] : atoms[A_TYPE_NORMAL];
        XChangeProperty(dpy, win, atoms[A_TYPE], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        if (W32_Window* owner = W32_WindowOf(w->owner))
            XSetTransientForHint(dpy, win, Window(owner->native));
        XChangeProperty(dpy, win, atoms[A_CLASS], XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(w->class_name.c_str()),
                        int(w->class_name.size()));
        // Which process the window is of: a message box, on its own
        // connection, knows the program's windows by it.
        long process = long(::getpid());
        XChangeProperty(dpy, win, atoms[A_PID], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&process), 1);
        XClassHint cls;
        std::string res_name = "lumbra";
        std::string res_class = "Zuvi";
        cls.res_name = &res_name[0];
        cls.res_class = &res_class[0];
        XSetClassHint(dpy, win, &cls);
        WriteWords(w);
        XStoreName(dpy, win, w->text.c_str());
        if (current_cursor != 0)
            XDefineCursor(dpy, win, current_cursor);
        cursor_defined[win] = current_cursor;
        if (im != nullptr) {
            XIC ic = XCreateIC(im, XNInputStyle, im_style, XNClientWindow, win, XNFocusWindow, win,
                               nullptr);
            if (ic != nullptr) {
                long wanted = 0;
                if (XGetICValues(ic, XNFilterEvents, &wanted, nullptr) == nullptr &&
                    (wanted & ~a.event_mask) != 0)
                    XSelectInput(dpy, win, a.event_mask | wanted);
                contexts[win] = ic;
            }
        }
        XFlush(dpy);
        return true;
    }

    void Destroy(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        icons.erase(Window(w->native));
        iconify_asked.erase(Window(w->native));
        auto context = contexts.find(Window(w->native));
        if (context != contexts.end()) {
            if (focused_context == context->second)
                focused_context = nullptr;
            XDestroyIC(context->second);
            contexts.erase(context);
        }
        own_windows.erase(Window(w->native));
        cursor_defined.erase(Window(w->native));
        if (pointer_window == Window(w->native))
            pointer_inside = false;
        own_frames.clear();
        FreeShared(Window(w->native));
        if (w->native != 0)
            XDestroyWindow(dpy, Window(w->native));
        XFlush(dpy);
    }

    void Show(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Window win = Window(w->native);
        if (w->visible && !w->minimized) {
            std::vector<Atom> state;
            if (w->topmost)
                state.push_back(atoms[A_STATE_ABOVE]);
            if (w->ex_style & WS_EX_TOOLWINDOW)
                state.push_back(atoms[A_STATE_SKIP_TASKBAR]);
            XChangeProperty(dpy, win, atoms[A_STATE], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(state.data()), int(state.size()));
            // Mapping a window the manager keeps as an icon brings it back.
            SetInitialState(win, NormalState, Takes(w));
            XMapWindow(dpy, win);
            icons.erase(win);
        } else if (w->visible && w->minimized) {
            // Asked once: a manager takes a second map of its icon for the
            // user's wish to have the window back.
            if (icons.insert(win).second) {
                // A mapped window is asked to become an icon; one not mapped
                // (never shown, or hidden) is handed to the manager as one.
                XWindowAttributes a;
                if (XGetWindowAttributes(dpy, win, &a) && a.map_state != IsUnmapped) {
                    XIconifyWindow(dpy, win, screen);
                    // A manager may decline, and says nothing then. It
                    // answers a configure request that changes nothing
                    // with a ConfigureNotify of its own, after what it was
                    // asked before: the window is looked at then.
                    XWindowChanges same;
                    same.border_width = 0;
                    XConfigureWindow(dpy, win, CWBorderWidth, &same);
                    iconify_asked.insert(win);
                } else {
                    SetInitialState(win, IconicState, Takes(w));
                    XMapWindow(dpy, win);
                }
            }
        } else {
            // Withdrawn, so that the manager lets go of an icon too.
            XWithdrawWindow(dpy, win, screen);
            if (win == front_pending)
                front_pending = 0;
            icons.erase(win);
        }
        XFlush(dpy);
    }

    void Geometry(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XMoveResizeWindow(dpy, Window(w->native), w->rect.left, w->rect.top,
                          unsigned(std::max<int>(1, w->rect.right - w->rect.left)),
                          unsigned(std::max<int>(1, w->rect.bottom - w->rect.top)));
        XFlush(dpy);
    }

    void Title(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XStoreName(dpy, Window(w->native), w->text.c_str());
        XFlush(dpy);
    }

    void Words(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        WriteWords(w);
        XFlush(dpy);
    }

    void Restack(const std::vector<W32_Window*>& top_first) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (Managed()) {
            stacking_tries = 0;
            stacking_held = false;
            FollowStacking(top_first);
            return;
        }
        std::vector<Window> list;
        for (W32_Window* w : top_first)
            list.push_back(Window(w->native));
        if (!list.empty())
            XRestackWindows(dpy, list.data(), int(list.size()));
        XFlush(dpy);
    }

    // Whether a window manager runs: it redirects the root window's
    // children, and stacks their frames.
    bool Managed()
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, root, &a) &&
               (a.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // The program's shown windows, bottom first, as the server stacks them
    // under a window manager: from the manager's list of its clients
    // (bottom first), or else from the root's children and the clients in
    // their frames.
    std::vector<Window> ServerStacking()
    {
        std::vector<Window> order;
        std::vector<unsigned char> bytes;
        if (ReadProperty(root, atoms[A_STACKING], bytes)) {
            const size_t n = bytes.size() / sizeof(long);
            for (size_t i = 0; i < n; ++i) {
                long id;
                std::memcpy(&id, bytes.data() + i * sizeof(long), sizeof id);
                if (own_windows.count(Window(id)) != 0)
                    order.push_back(Window(id));
            }
            return order;
        }
        Window r, parent;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, root, &r, &parent, &children, &n))
            for (unsigned i = 0; i < n; ++i) {
                const Window w = LibraryWindowIn(children[i]);
                if (own_windows.count(w) != 0)
                    order.push_back(w);
            }
        if (children != nullptr)
            XFree(children);
        return order;
    }

    // Under a window manager the program's windows are restacked by
    // raising them one by one, bottom first: a manager takes a request to
    // go below a sibling for one to go to the bottom, and raises a
    // window's transients with it. Only the windows out of place are
    // raised, from the lowest of them up, so the program's windows go
    // above another program's only where their own order was broken. The
    // manager restacks windows of its own accord too (a click raises the
    // window clicked, a new window may go under the active one): each
    // change it tells is followed by the order the program gave. A manager
    // that will not take the order is asked again a few times, not for
    // ever: until the program gives an order or the user acts again.
    void FollowStacking(const std::vector<W32_Window*>& top_first)
    {
        std::vector<Window> shown = ServerStacking();
        std::vector<Window> wanted;
        for (auto it = top_first.rbegin(); it != top_first.rend(); ++it) {
            const Window w = Window((*it)->native);
            if ((*it)->visible && !(*it)->minimized &&
                std::find(shown.begin(), shown.end(), w) != shown.end())
                wanted.push_back(w);
        }
        if (wanted.size() != shown.size()) {
            // A window shown on the server but hidden for the program (going).
            std::vector<Window> kept;
            for (Window w : shown)
                if (std::find(wanted.begin(), wanted.end(), w) != wanted.end())
                    kept.push_back(w);
            shown.swap(kept);
        }
        if (shown == wanted) {
            stacking_tries = 0;
            return;
        }
        if (stacking_tries >= kStackingTries)
            return;
        ++stacking_tries;
        size_t first = 0;
        while (first < wanted.size() && wanted[first] == shown[first])
            ++first;
        for (size_t i = first; i < wanted.size(); ++i)
            XRaiseWindow(dpy, wanted[i]);
        XFlush(dpy);
    }

    // Whether the user presses a button on one of the program's windows,
    // or pressed one that the program has not read yet. A manager raises
    // the window clicked before the program hears of the click, and the
    // program, once it has it, gives the order it wants then (the window
    // clicked in front of the others of its kind, a modal dialog in front
    // of it): the manager's order is not fought meanwhile, which would
    // show the windows' old order for a moment. After the round trip of
    // the pointer's query every event the server sent before it is in the
    // queue: a press let go already is there.
    bool PressUnderWay()
    {
        Window root_back = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        // The buttons the program is told of (wheel steps are not).
        const unsigned told = Button1Mask | Button2Mask | Button3Mask;
        if (XQueryPointer(dpy, root, &root_back, &child, &rx, &ry, &wx, &wy, &mask) &&
            (mask & told) != 0 && child != 0 && own_windows.count(LibraryWindowIn(child)) != 0)
            return true;
        struct Scan {
            const std::set<Window>* own;
            bool press = false;
        } scan{&own_windows};
        XEvent e;
        // The predicate takes no event: it only looks through the queue.
        XCheckIfEvent(
            dpy, &e,
            [](Display*, XEvent* event, XPointer arg) -> Bool {
                Scan& found = *reinterpret_cast<Scan*>(arg);
                if (event->type == ButtonPress && event->xbutton.button <= Button3 &&
                    found.own->count(event->xbutton.window) != 0)
                    found.press = true;
                return False;
            },
            reinterpret_cast<XPointer>(&scan));
        return scan.press;
    }

    void Focus(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XWindowAttributes a;
        const bool got = XGetWindowAttributes(dpy, Window(w->native), &a);
        if (got && a.map_state == IsViewable) {
            focus_serial = NextRequest(dpy);
            XSetInputFocus(dpy, Window(w->native), RevertToParent, CurrentTime);
            front_pending = 0;
        } else if (got && a.map_state == IsUnmapped) {
            // Just shown, and not on the screen yet: a window manager maps
            // it in its own time, and may then leave the keys (and the
            // top) with the window the user last worked in. It is asked
            // again once the window is there.
            front_pending = Window(w->native);
        }
        XFlush(dpy);
    }

    // The window asked to be the front window while it was not yet on
    // the screen, now mapped: a window manager is asked to activate it,
    // as for the user's latest action (which asked for it), so that it
    // comes on top with the keys; without one it takes the keys.
    void BringPendingToFront(Window win)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (win == 0 || win != front_pending)
            return;
        front_pending = 0;
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, root, &a) && (a.all_event_masks & SubstructureRedirectMask)) {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(dpy, &focus, &revert);
            XEvent e;
            std::memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = win;
            e.xclient.message_type = atoms[A_ACTIVE];
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1; // from the application
            e.xclient.data.l[1] = long(user_time);
            e.xclient.data.l[2] = W32_FindNative(focus) != nullptr ? long(focus) : 0;
            XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            focus_serial = NextRequest(dpy);
            XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
        }
        XFlush(dpy);
    }

    // A window manager is one that redirects the root window's children
    // (it chooses where and whether they are shown); only then is there an
    // icon to minimise to, and a way back.
    bool CanMinimize() override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, root, &a) &&
               (a.all_event_masks & SubstructureRedirectMask) != 0;
    }

    void Put(W32_Window* w, int x, int y, int width, int height, const uint32_t* pixels, int stride,
             const RECT& clip) override
    {
        // Cut to the clip rectangle first: only those pixels travel.
        int x0 = std::max<int>(x, clip.left), y0 = std::max<int>(y, clip.top);
        int x1 = std::min<int>(x + width, clip.right), y1 = std::min<int>(y + height, clip.bottom);
        if (x1 <= x0 || y1 <= y0)
            return;
        int cw = x1 - x0, ch = y1 - y0;
        const uint32_t* first = pixels + size_t(y0 - y) * size_t(stride) + size_t(x0 - x);
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Held copies go through the segment whatever their size: they
        // are sent together, in one request each and no pixels.
        const bool held = copies_holder == std::this_thread::get_id();
        if (shm && (held || size_t(cw) * size_t(ch) >= kSharedFrom) &&
            PutShared(w, x0, y0, cw, ch, first, stride))
            return;
        PutPlain(w, x0, y0, cw, ch, first, stride);
    }

    // The window's segment goes with it.
    void FreeShared(Window win)
    {
        auto found = segments.find(win);
        if (found == segments.end())
            return;
        // The server detaches after every copy sent before; this process
        // lets go at once, and the segment, marked for removal, goes
        // with the server's hold on it.
        XShmDetach(dpy, &found->second.info);
        shmdt(found->second.info.shmaddr);
        segments.erase(found);
        --copies.segments_live;
    }

    void ShowCursor(W32_Cursor* c) override
    {
        std::vector<W32_Window*> windows = W32_OwnWindows();
        std::lock_guard<std::recursive_mutex> guard(lock);
        Cursor cursor = 0;
        if (c != nullptr) {
            if (c->native == 0) {
                XcursorImage* image = XcursorImageCreate(c->width, c->height);
                if (image != nullptr) {
                    image->xhot = unsigned(c->x_hot);
                    image->yhot = unsigned(c->y_hot);
                    for (int y = 0; y < c->height; ++y)
                        for (int x = 0; x < c->width; ++x)
                            image->pixels[size_t(y) * size_t(c->width) + size_t(x)] =
                                W32_CursorPixel(c, x, y);
                    c->native = XcursorImageLoadCursor(dpy, image);
                    XcursorImageDestroy(image);
                }
            }
            cursor = Cursor(c->native);
        }
        current_cursor = cursor;
        // The window under the pointer shows it, when the last event told
        // which (the cursor follows the pointer into another window at the
        // motion there); else every window does. A window that has that
        // cursor already is not asked again: the window procedure sets
        // the cursor at every motion, mostly the same.
        const bool known = pointer_inside && pointer_events == pointer_epoch;
        bool sent = false;
        for (W32_Window* w : windows) {
            const Window win = Window(w->native);
            if (known && win != pointer_window)
                continue;
            auto defined = cursor_defined.find(win);
            if (defined != cursor_defined.end() && defined->second == cursor)
                continue;
            if (cursor != 0)
                XDefineCursor(dpy, win, cursor);
            else
                XUndefineCursor(dpy, win);
            cursor_defined[win] = cursor;
            ++cursor_definitions;
            sent = true;
        }
        if (sent)
            XFlush(dpy);
    }

    void ForgetCursor(W32_Cursor* c) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (c->native != 0) {
            if (current_cursor == Cursor(c->native))
                current_cursor = 0;
            // The windows keep showing it until told otherwise, but its
            // number may come back for another cursor.
            for (auto& defined : cursor_defined)
                if (defined.second == Cursor(c->native))
                    defined.second = kUnknownCursor;
            XFreeCursor(dpy, Cursor(c->native));
            c->native = 0;
            XFlush(dpy);
        }
    }

    void Grab(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // While grabbed, the pointer's events come to the window from
        // anywhere: they no longer tell which window is under it.
        // Those the server made before it took the ungrab still came to
        // the grabbing window, though they are taken after it.
        grabbed = w != nullptr;
        if (grabbed)
            pointer_inside = false;
        if (w != nullptr) {
            XGrabPointer(dpy, Window(w->native), False,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
        } else {
            ungrab_request = NextRequest(dpy);
            XUngrabPointer(dpy, CurrentTime);
        }
        XFlush(dpy);
    }

    // Where the pointer is, and the library window under it, without
    // asking the server: it was inside a window of ours when the server or
    // an event last told, where every move of it, and every window shown
    // or moved between it and ours, comes to us as an event (a motion, or
    // leaving the window). Known while no such event came since, or while
    // those that wait to be taken are motions in the same window (the last
    // of them tells where the pointer went); whatever else comes, the
    // completions of copies above all, moves no pointer. A pointer at rest
    // is then not asked for again at every step of a hover, nor one that
    // moves faster than the program takes its motions.
    bool PointerKnown(POINT& at, Window& window)
    {
        if (!pointer_inside || pointer_events != pointer_epoch)
            return false;
        at = pointer_at;
        window = pointer_window;
        if (!EventsWaiting())
            return true;
        struct Scan {
            bool other = false;
            bool moved = false;
            XMotionEvent last{};
        } scan;
        XEvent e;
        // The predicate takes no event: it only looks through the queue.
        XCheckIfEvent(
            dpy, &e,
            [](Display*, XEvent* event, XPointer arg) -> Bool {
                Scan& found = *reinterpret_cast<Scan*>(arg);
                if (event->type == MotionNotify) {
                    found.moved = true;
                    found.last = event->xmotion;
                } else if (MovesPointer(*event)) {
                    found.other = true;
                }
                return False;
            },
            reinterpret_cast<XPointer>(&scan));
        if (scan.other)
            return false;
        if (!scan.moved)
            return true;
        const XMotionEvent& m = scan.last;
        const RECT& r = pointer_rect;
        // Under our grab the motions come to the grabbing window from
        // anywhere.
        if (grabbed || m.window != pointer_window || !m.same_screen ||
            (m.state & kButtonsHeld) != 0 || !AfterUngrab(m) || m.x_root < r.left ||
            m.x_root >= r.right || m.y_root < r.top || m.y_root >= r.bottom)
            return false;
        at = POINT{m.x_root, m.y_root};
        return true;
    }

    // Whether the server made the motion after it took our last ungrab.
    bool AfterUngrab(const XMotionEvent& m) const { return long(m.serial - ungrab_request) >= 0; }

    static bool MovesPointer(const XEvent& e)
    {
        switch (e.type) {
        case MotionNotify:
        case ButtonPress:
        case ButtonRelease:
        case EnterNotify:
        case LeaveNotify:
        case CreateNotify:
        case DestroyNotify:
        case MapNotify:
        case UnmapNotify:
        case ReparentNotify:
        case ConfigureNotify:
        case GravityNotify:
        case CirculateNotify:
        case VisibilityNotify:
            return true;
        default:
            return false;
        }
    }

    void HoldCopies(bool hold) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (hold) {
            copies_holder = std::this_thread::get_id();
            return;
        }
        if (copies_holder != std::this_thread::get_id())
            return;
        copies_holder = std::thread::id();
        if (copies_held) {
            copies_held = false;
            Flush();
            ++copies.sends;
        }
    }

    // A copy just queued goes to the server, unless the thread that put it
    // holds its copies: they go together when it lets go.
    void SendCopy()
    {
        if (copies_holder == std::this_thread::get_id()) {
            copies_held = true;
            return;
        }
        Flush();
        ++copies.sends;
    }

    // Sends what the program holds for the server. Xlib reads the
    // connection to the end when it flushes: nothing waits unseen after it.
    void Flush()
    {
        XFlush(dpy);
        read_through = NextRequest(dpy);
    }

    // Whether events wait to be taken, after what the program holds for
    // the server went out. The connection is read only when the server
    // may have sent something: every read that finds nothing costs a
    // call into the system, and the loop asks many times a motion. Xlib
    // takes in what comes while it sends or waits for a reply (and reads
    // the connection at each flush), so after any request it is flushed
    // and read to the end; with none since, the socket alone tells.
    bool EventsWaiting()
    {
        if (NextRequest(dpy) == read_through) {
            if (XQLength(dpy) > 0)
                return true;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            if (::poll(&p, 1, 0) == 0)
                return false;
        }
        const int queued = XEventsQueued(dpy, QueuedAfterFlush);
        read_through = NextRequest(dpy);
        return queued > 0;
    }

    bool CursorPos(POINT& p) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Window under = 0;
        if (PointerKnown(p, under))
            return true;
        Window r, child;
        int rx, ry, wx, wy;
        unsigned mask;
        ++pointer_queries;
        pointer_inside = false;
        if (!XQueryPointer(dpy, root, &r, &child, &rx, &ry, &wx, &wy, &mask))
            return false;
        p = POINT{rx, ry};
        pointer_at = p;
        pointer_events = pointer_epoch;
        return true;
    }

    void MoveCursor(int x, int y) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        pointer_inside = false;
        XWarpPointer(dpy, None, root, 0, 0, 0, 0, x, y);
        XFlush(dpy);
    }

    int Descriptor() override { return ConnectionNumber(dpy); }

    bool Pump() override
    {
        bool any = false;
        for (;;) {
            XEvent e;
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                if (!EventsWaiting())
                    break;
                XNextEvent(dpy, &e);
                ++events_taken;
                if (MovesPointer(e))
                    ++pointer_epoch;
                any = true;
                if (Filtered(e) || transfers->TakenForClipboard(e))
                    continue;
            }
            Handle(e);
        }
        transfers->ServeClipboard();
        return any;
    }

    int WakeWithin() override { return transfers->WakeWithin(); }

    // The common part's lock is never taken while this backend's is held:
    // windows are looked up after the server was asked.
    void TopLevel(std::vector<HWND>& out) override
    {
        std::vector<Window> found;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            Window r, parent;
            Window* children = nullptr;
            unsigned n = 0;
            if (XQueryTree(dpy, root, &r, &parent, &children, &n)) {
                for (unsigned i = n; i-- > 0;)
                    if (children[i] != clip_window)
                        found.push_back(LibraryWindowIn(children[i]));
            }
            if (children != nullptr)
                XFree(children);
        }
        out.clear();
        for (Window w : found)
            out.push_back(W32_ForeignWindow(w));
    }

    HWND FromPoint(POINT p) override
    {
        Window w;
        bool at_pointer;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            at_pointer = p.x == pointer_at.x && p.y == pointer_at.y;
            POINT known{0, 0};
            Window under = 0;
            // At the place of the last motion taken, or of the last one
            // waiting, the window the motions came to.
            if (PointerKnown(known, under) && (at_pointer || (p.x == known.x && p.y == known.y))) {
                w = under;
            } else {
                Window child = 0;
                int x, y;
                ++pointer_queries;
                if (!XTranslateCoordinates(dpy, root, root, p.x, p.y, &x, &y, &child) || child == 0)
                    return nullptr;
                w = LibraryWindowIn(child);
                // The window under the pointer the server told last, as long
                // as no event came between the two questions.
                at_pointer = at_pointer && pointer_events == pointer_epoch;
            }
        }
        if (W32_Window* own = W32_FindNative(w)) {
            const bool shown = own->visible && !own->minimized;
            const RECT r = own->rect;
            if (at_pointer && shown && p.x >= r.left && p.x < r.right && p.y >= r.top &&
                p.y < r.bottom) {
                std::lock_guard<std::recursive_mutex> guard(lock);
                if (pointer_events == pointer_epoch) {
                    pointer_window = w;
                    pointer_rect = r;
                    pointer_inside = true;
                }
            }
            return shown ? own->handle : nullptr;
        }
        return W32_ForeignWindow(w);
    }

    bool ForeignClass(W32_Window* w, std::string& out) override
    {
        std::vector<unsigned char> bytes;
        if (!ReadProperty(Window(w->native), atoms[A_CLASS], bytes))
            return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }

    bool ForeignWords(W32_Window* w, std::vector<unsigned char>& out) override
    {
        return ReadProperty(Window(w->native), atoms[A_WORDS], out);
    }

    bool ForeignRect(W32_Window* w, RECT& out) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Window r, child;
        int x, y;
        unsigned width, height, border, d;
        if (!XGetGeometry(dpy, Window(w->native), &r, &x, &y, &width, &height, &border, &d))
            return false;
        if (!XTranslateCoordinates(dpy, Window(w->native), root, 0, 0, &x, &y, &child))
            return false;
        out = RECT{x, y, x + int(width), y + int(height)};
        return true;
    }

    void ClipboardOwned(const std::vector<std::string>& targets) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        transfers->clip_offered.clear();
        for (const std::string& target : targets)
            transfers->clip_offered.emplace_back(XInternAtom(dpy, target.c_str(), False), target);
        if (transfers->clip_offered.empty()) {
            if (transfers->clip_owned)
                XSetSelectionOwner(dpy, atoms[A_CLIPBOARD], None, CurrentTime);
            transfers->clip_owned = false;
        } else {
            clip_offered_ever = true;
            // Taken at a time of the server's, which other programs may ask
            // (TIMESTAMP).
            transfers->clip_time = transfers->ServerTime();
            XSetSelectionOwner(dpy, atoms[A_CLIPBOARD], clip_window, transfers->clip_time);
            transfers->clip_owned = XGetSelectionOwner(dpy, atoms[A_CLIPBOARD]) == clip_window;
        }
        XFlush(dpy);
    }

    bool ClipboardElsewhere() override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        const Window owner = XGetSelectionOwner(dpy, atoms[A_CLIPBOARD]);
        if (owner == clip_window)
            return false;
        // Nobody's: the store's own, unless this process offered it and
        // lost it since.
        return owner != None || clip_offered_ever;
    }

    bool ClipboardTargets(std::vector<std::string>& out) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        W32_ClipboardReadFailed(std::string());
        const Window owner = XGetSelectionOwner(dpy, atoms[A_CLIPBOARD]);
        if (owner == None || owner == clip_window)
            return false;
        // Asked once for each owner while the server tells of every change.
        if (fixes_event >= 0 && targets_known && targets_owner == owner &&
            targets_changes == clip_changes) {
            out = targets;
            return true;
        }
        // While a copy is being read (a window painted meanwhile asks),
        // no second request goes out on the reading's window: the list
        // known of that owner answers, or none does.
        if (clip_reading) {
            if (!targets_known || targets_owner != owner)
                return false;
            out = targets;
            return true;
        }
        // Another program decides how long its list is: only its first
        // targets are read, and named in one request, so that a list of
        // millions costs no more than a short one.
        std::string bytes;
        int format = 0;
        if (!transfers->Convert(atoms[A_TARGETS], bytes, &format, long(kMostTargets),
                                W32_X11Transfers::kTargetsWait, W32_X11Transfers::kTargetsWait,
                                kMostTargets * sizeof(Atom))) {
            W32_ClipboardReadFailed(transfers->read_cause);
            return false;
        }
        targets.clear();
        // An owner that answers with anything but a list of atoms names
        // no targets: the list stays empty.
        std::vector<Atom> list;
        const size_t listed = format == 32 ? bytes.size() / sizeof(Atom) : 0;
        for (size_t i = 0; i < listed && list.size() < kMostTargets; ++i) {
            Atom a = None;
            std::memcpy(&a, bytes.data() + i * sizeof(Atom), sizeof a);
            if (a != None)
                list.push_back(a);
        }
        if (!list.empty()) {
            std::vector<char*> names(list.size(), nullptr);
            ++target_name_requests;
            target_names_asked += list.size();
            // An atom the server does not know leaves its name null; the
            // others are named all the same.
            XGetAtomNames(dpy, list.data(), int(list.size()), names.data());
            for (char* name : names)
                if (name != nullptr) {
                    targets.push_back(name);
                    XFree(name);
                }
        }
        targets_known = true;
        targets_owner = owner;
        targets_changes = clip_changes;
        out = targets;
        return true;
    }

    bool ClipboardData(const std::string& target, std::string& out) override
    {
        std::unique_lock<std::recursive_mutex> guard(lock);
        const Window owner = XGetSelectionOwner(dpy, atoms[A_CLIPBOARD]);
        if (owner == None || owner == clip_window || clip_reading) {
            W32_ClipboardReadFailed(std::string());
            return false;
        }
        // The program's windows are painted and other programs served
        // while the copy comes (a paste's reading may take seconds).
        struct Reading {
            bool& on;
            explicit Reading(bool& flag) : on(flag) { on = true; }
            ~Reading() { on = false; }
        } reading(clip_reading);
        const bool read = transfers->Convert(
            XInternAtom(dpy, target.c_str(), False), out, nullptr, 0, W32_X11Transfers::kAnswerWait,
            W32_X11Transfers::kWholeWait, W32_X11Transfers::kMostRead,
            [this, &guard] { ServeWhileReading(guard); });
        W32_ClipboardReadFailed(read ? std::string() : transfers->read_cause);
        return read;
    }

    // The events a reading does not leave waiting: the exposures of the
    // program's windows, other programs' requests and their readers'
    // deletions of what this program sends them in pieces. The rest
    // (input, the owner's changes, the reading's own notices) waits in
    // order for the loop.
    static Bool OwedWhileReading(Display*, XEvent* e, XPointer self)
    {
        const X11* b = reinterpret_cast<const X11*>(self);
        return e->type == Expose || b->transfers->OwedWhileReading(*e) ? True : False;
    }

    // While a copy comes, the windows exposed are painted and other
    // programs' requests served, outside this backend's lock (painting and
    // making a promised copy take other locks).
    void ServeWhileReading(std::unique_lock<std::recursive_mutex>& held)
    {
        std::vector<XEvent> exposed;
        XEvent e;
        while (XCheckIfEvent(dpy, &e, &OwedWhileReading, reinterpret_cast<XPointer>(this))) {
            ++events_taken;
            if (e.type == Expose)
                exposed.push_back(e);
            else
                transfers->TakenForClipboard(e);
        }
        if (exposed.empty() && transfers->clip_waiting.empty() && transfers->sending.empty())
            return;
        held.unlock();
        for (XEvent& x : exposed)
            Handle(x);
        if (!exposed.empty())
            W32_X11PaintExposed();
        transfers->ServeClipboard();
        held.lock();
    }

    unsigned long ClipboardChanges() override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        return clip_changes;
    }

    int CharOfKey(UINT vk, UINT scan, const BYTE* state)
    {
        // The platform's Delete key gives no character.
        if (vk == VK_DELETE)
            return 0;
        bool extended = (scan & 0x100u) != 0;
        unsigned keycode = KeycodeOf(scan & 0xFFu, extended);
        if (keycode == 0 && last_keycode != 0)
            keycode = last_keycode;
        if (keycode == 0)
            return -1;
        std::lock_guard<std::recursive_mutex> guard(lock);
        XKeyEvent k;
        std::memset(&k, 0, sizeof k);
        k.type = KeyPress;
        k.display = dpy;
        k.keycode = keycode;
        // The Ctrl that AltGr holds makes no control characters.
        const bool control = (state[VK_CONTROL] & 0x80) != 0 && !altgr_control;
        k.state = ((state[VK_SHIFT] & 0x80) ? ShiftMask : 0) | (control ? ControlMask : 0) |
                  ((state[VK_CAPITAL] & 1) ? LockMask : 0) | (num_lock_on ? Mod2Mask : 0);
        char text[8];
        KeySym sym;
        int n = XLookupString(&k, text, sizeof text, &sym, nullptr);
        return n == 1 ? int(static_cast<unsigned char>(text[0])) : 0;
    }

    // Takes the exposures the server has sent the program's windows out of
    // the queue (outside the lock, as the pump takes events).
    void HandleExposures()
    {
        std::vector<XEvent> exposed;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            // Everything the server sent until now is in the queue after the sync.
            XSync(dpy, False);
            XEvent e;
            while (XCheckTypedEvent(dpy, Expose, &e)) {
                ++events_taken;
                exposed.push_back(e);
            }
        }
        for (XEvent& e : exposed)
            Handle(e);
    }

private:
    // A copy sent through a segment that the server may not have read
    // yet: its request number and its bytes in the segment.
    // The round of the segment it was written in, too.
    struct Pending {
        unsigned long request;
        size_t begin, end;
        unsigned long round;
    };
    // Each window's shared segment, attached by the server and kept from
    // copy to copy; where the next copy goes in it, and how many times
    // the copies started again at its beginning.
    struct Segment {
        XShmSegmentInfo info{};
        size_t size = 0;
        size_t next = 0;
        unsigned long round = 0;
        std::deque<Pending> pending;
    };

    // Whether the layout of the window's pixels is the words the library
    // hands over (the usual true colour): they go as they are.
    bool PlainWords(const XImage* image) const
    {
        return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
               visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
               visual->blue_mask == 0x0000FF;
    }

    // The pixels into an image's rows, in the visual's layout.
    void Convert(XImage* image, int cw, int ch, const uint32_t* first, int stride)
    {
        const bool plain = PlainWords(image);
        for (int j = 0; j < ch; ++j) {
            const uint32_t* row = first + size_t(j) * size_t(stride);
            if (plain) {
                std::memcpy(image->data + size_t(j) * size_t(image->bytes_per_line), row,
                            size_t(cw) * 4);
                continue;
            }
            for (int i = 0; i < cw; ++i) {
                uint32_t p = row[i];
                unsigned long v = Channel((p >> 16) & 0xFF, 0) | Channel((p >> 8) & 0xFF, 1) |
                                  Channel(p & 0xFF, 2);
                XPutPixel(image, i, j, v);
            }
        }
    }

    // The pixels in the request itself: straight from the caller's rows
    // when they are in the visual's layout, else through a kept buffer.
    void PutPlain(W32_Window* w, int x0, int y0, int cw, int ch, const uint32_t* first, int stride)
    {
        XImage* image = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                     unsigned(cw), unsigned(ch), 32, 0);
        if (image == nullptr)
            return;
        if (PlainWords(image)) {
            // Xlib only reads the rows it sends.
            image->data = reinterpret_cast<char*>(const_cast<uint32_t*>(first));
            image->bytes_per_line = stride * 4;
        } else {
            plain_buffer.resize(size_t(image->bytes_per_line) * size_t(ch));
            image->data = plain_buffer.data();
            Convert(image, cw, ch, first, stride);
        }
        XPutImage(dpy, Window(w->native), gc, image, 0, 0, x0, y0, unsigned(cw), unsigned(ch));
        SendCopy();
        ++copies.plain;
        copies.bytes_sent += size_t(cw) * size_t(ch) * size_t(image->bits_per_pixel / 8);
        image->data = nullptr;
        XDestroyImage(image);
    }

    // The copy through the window's shared segment; false when there is
    // none to be had (the caller then sends the pixels in the request).
    bool PutShared(W32_Window* w, int x0, int y0, int cw, int ch, const uint32_t* first, int stride)
    {
        XShmSegmentInfo probe;
        std::memset(&probe, 0, sizeof probe);
        XImage* image = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &probe,
                                        unsigned(cw), unsigned(ch));
        if (image == nullptr)
            return false;
        const size_t bytes = size_t(image->bytes_per_line) * size_t(ch);
        Segment* seg = SegmentFor(w, bytes);
        if (seg == nullptr) {
            XDestroyImage(image);
            return false;
        }
        // The copies follow one another through the segment, and start
        // again at its beginning when the next would not fit: a run of
        // copies in one paint waits for nothing.
        size_t at = seg->next;
        if (at + bytes > seg->size) {
            at = 0;
            ++seg->round;
        }
        WaitUntilRead(*seg);
        // The image names its segment and where its pixels are in it.
        image->obdata = reinterpret_cast<char*>(&seg->info);
        image->data = seg->info.shmaddr + at;
        Convert(image, cw, ch, first, stride);
        // The region may be written again once the server has read the
        // pixels: once it has answered a later request, or sent an event
        // after it. No completion event is asked for: it would wake the
        // program from its wait for each copy (the steps of a frame's
        // marching dashes, over and over at rest).
        const unsigned long request = NextRequest(dpy);
        XShmPutImage(dpy, Window(w->native), gc, image, 0, 0, x0, y0, unsigned(cw), unsigned(ch),
                     False);
        SendCopy();
        seg->pending.push_back(Pending{request, at, at + bytes, seg->round});
        seg->next = at + bytes;
        ++copies.shared;
        image->data = nullptr;
        XDestroyImage(image);
        return true;
    }

    // The window's segment, holding at least `bytes`; made (or made anew,
    // larger) when it does not. Null when the server shares no memory with
    // this process (another machine's, or one that refuses): the pixels go
    // in the requests from then on.
    Segment* SegmentFor(W32_Window* w, size_t bytes)
    {
        const Window win = Window(w->native);
        auto found = segments.find(win);
        if (found != segments.end() && found->second.size >= bytes)
            return &found->second;
        FreeShared(win);
        // As large as the window, so that it grows with the window rather
        // than with each larger part of it.
        const size_t whole = size_t(std::max<long>(1, w->rect.right - w->rect.left)) *
                             size_t(std::max<long>(1, w->rect.bottom - w->rect.top)) * 4;
        Segment seg;
        seg.size = std::max(bytes, whole);
        if (!Attach(seg.size, seg.info))
            return nullptr;
        ++copies.segments_made;
        ++copies.segments_live;
        Segment& kept = segments[win];
        kept = seg;
        return &kept;
    }

    // A segment of `size` bytes made and attached by the server: the one
    // round trip of a segment, where the server attaches it, or says it
    // cannot (a server on another machine, one that refuses this
    // process's memory). Then the segment is marked for removal, so that
    // it goes when the process and the server let go of it, however the
    // program ends. False (and no shared memory from then on) when it
    // cannot be had.
    bool Attach(size_t size, XShmSegmentInfo& info)
    {
        info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (info.shmid < 0) {
            shm = false;
            return false;
        }
        void* address = shmat(info.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(info.shmid, IPC_RMID, nullptr);
            shm = false;
            return false;
        }
        info.shmaddr = static_cast<char*>(address);
        info.readOnly = True;
        g_watched_request = NextRequest(dpy);
        g_watched_display = dpy;
        g_watched_failed = false;
        XShmAttach(dpy, &info);
        XSync(dpy, False);
        const bool attached = !g_watched_failed;
        g_watched_request = 0;
        shmctl(info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(info.shmaddr);
            shm = false;
            return false;
        }
        return true;
    }

    // Words kept in a segment of their own, written once: each copy of
    // them names where they lie in it, and nothing ever waits for the
    // server to have read them, since they do not change. Only where the
    // window's pixels are the words as they are (the usual true colour).
    struct KeptSegment {
        XShmSegmentInfo info{};
    };

    void* KeepWords(const uint32_t* words, size_t count) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (!shm || count == 0 || !WordsArePixels())
            return nullptr;
        auto kept = std::make_unique<KeptSegment>();
        if (!Attach(count * 4, kept->info))
            return nullptr;
        std::memcpy(kept->info.shmaddr, words, count * 4);
        ++copies.kept_made;
        ++copies.kept_live;
        return kept.release();
    }

    void PutKept(W32_Window* w, void* token, size_t offset, int x, int y, int width, int height,
                 const RECT& clip) override
    {
        const int x0 = std::max<int>(x, clip.left), y0 = std::max<int>(y, clip.top);
        const int x1 = std::min<int>(x + width, clip.right),
                  y1 = std::min<int>(y + height, clip.bottom);
        if (x1 <= x0 || y1 <= y0)
            return;
        KeptSegment* kept = static_cast<KeptSegment*>(token);
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The image only tells the request its size, its layout and where
        // its words are in the segment: none is made for it.
        XImage image;
        std::memset(&image, 0, sizeof image);
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.depth = depth;
        image.bits_per_pixel = 32;
        image.bytes_per_line = width * 4;
        image.data = kept->info.shmaddr + offset * 4;
        image.obdata = reinterpret_cast<char*>(&kept->info);
        XShmPutImage(dpy, Window(w->native), gc, &image, x0 - x, y0 - y, x0, y0, unsigned(x1 - x0),
                     unsigned(y1 - y0), False);
        SendCopy();
        ++copies.kept;
    }

    void FreeKept(void* token) override
    {
        KeptSegment* kept = static_cast<KeptSegment*>(token);
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The server detaches after the copies sent before; this process
        // lets go at once.
        XShmDetach(dpy, &kept->info);
        XFlush(dpy);
        shmdt(kept->info.shmaddr);
        --copies.kept_live;
        delete kept;
    }

    // Whether the window's pixels are 32-bit words laid out as the
    // library's (0x00RRGGBB, low byte first), asked of the server's image
    // layout once.
    bool WordsArePixels()
    {
        if (words_are_pixels < 0) {
            XImage* probe =
                XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
            words_are_pixels = probe != nullptr && PlainWords(probe) ? 1 : 0;
            if (probe != nullptr)
                XDestroyImage(probe);
        }
        return words_are_pixels == 1;
    }

    // Waits until the server has read every copy of an earlier round
    // through the segment, before a copy of this round is written in it.
    // What the server sent since the copies tells of most of them by the
    // time the segment comes round again (its events and replies carry the
    // last request it took), and nothing is waited for; the others are
    // settled by one round trip.
    void WaitUntilRead(Segment& seg)
    {
        auto read = [&](unsigned long request) {
            return long(LastKnownRequestProcessed(dpy) - request) >= 0;
        };
        while (!seg.pending.empty() && read(seg.pending.front().request))
            seg.pending.pop_front();
        // The copies of this round lie before this one: only those of an
        // earlier round (the oldest, at the front) can be in its way. They
        // are settled all at once, by one round trip, as soon as the next
        // round meets any of them: looked for one by one, each copy of the
        // round walked past the thousands the copies at rest leave ahead
        // of it until the round reached them.
        if (seg.pending.empty() || seg.pending.front().round == seg.round)
            return;
        ++copies.waits;
        XSync(dpy, False);
        while (!seg.pending.empty() && read(seg.pending.front().request))
            seg.pending.pop_front();
    }

private:
    // Dead keys and the compose key go through an input method: the one
    // the user's XMODIFIERS names, or Xlib's own, which composes from the
    // locale's table (the C library's locale is "C": ISO 8859-1).
    void OpenInputMethod()
    {
        if (!XSupportsLocale())
            return;
        if (XSetLocaleModifiers("") != nullptr)
            im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (im == nullptr && XSetLocaleModifiers("@im=none") != nullptr)
            im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        if (im == nullptr)
            return;
        XIMStyles* styles = nullptr;
        if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) == nullptr && styles != nullptr) {
            // No pre-edit or status area of its own: the library draws
            // every pixel of its windows.
            for (unsigned short i = 0; i < styles->count_styles; ++i) {
                XIMStyle s = styles->supported_styles[i];
                if (s == (XIMPreeditNothing | XIMStatusNothing))
                    im_style = s;
                else if (s == (XIMPreeditNone | XIMStatusNone) && im_style == 0)
                    im_style = s;
            }
        }
        if (styles != nullptr)
            XFree(styles);
        if (im_style == 0) {
            XCloseIM(im);
            im = nullptr;
        }
    }

    // Whether the input method took the event (a dead key, a key of a
    // sequence being composed). The window a key comes to has its context
    // given the keys first.
    bool Filtered(XEvent& e)
    {
        if (im == nullptr)
            return false;
        if (e.type == KeyPress || e.type == KeyRelease) {
            auto context = contexts.find(e.xkey.window);
            if (context != contexts.end() && context->second != focused_context) {
                if (focused_context != nullptr)
                    XUnsetICFocus(focused_context);
                XSetICFocus(context->second);
                focused_context = context->second;
            }
        }
        // The method may rewrite the event it takes (Xlib's own puts it
        // back as the composed character's, with keycode 0).
        const int type = e.type;
        const unsigned keycode = e.xkey.keycode & 0xFFu;
        const bool taken = XFilterEvent(&e, None) != False;
        if (type == KeyPress && keycode != 0)
            swallowed[keycode] = taken;
        return taken;
    }

    // The ISO 8859-1 character a key press gives, through the window's
    // input context when it has one (which also gives the characters it
    // composed); 0 for none or one beyond the set.
    int CharacterOf(XKeyEvent& k)
    {
        char text[64];
        KeySym sym = NoSymbol;
        auto context = contexts.find(k.window);
        if (context != contexts.end()) {
            Status status = 0;
            int n = Xutf8LookupString(context->second, &k, text, int(sizeof text), &sym, &status);
            if (status != XLookupChars && status != XLookupBoth)
                return 0;
            return Latin1OfUtf8(text, n);
        }
        int n = XLookupString(&k, text, int(sizeof text), &sym, nullptr);
        // Control characters and ASCII are the same in every locale; the
        // rest is read from the keysym, whatever the locale's encoding.
        if (n == 1 && static_cast<unsigned char>(text[0]) < 0x80)
            return static_cast<unsigned char>(text[0]);
        return Latin1OfKeysym(sym);
    }

    // The virtual key of a key event: by the key's first symbol (the
    // keypad's by what Num Lock makes of it), else by its shifted one, as
    // the digits of a French layout's top row, whose first symbols are
    // accented letters and signs.
    UINT KeyOf(XKeyEvent& k)
    {
        KeySym sym = XLookupKeysym(&k, 0);
        if (sym >= XK_KP_Space && sym <= XK_KP_9) {
            char text[8];
            XLookupString(&k, text, sizeof text, &sym, nullptr);
        }
        UINT vk = VirtualKeyOf(sym);
        if (vk == 0)
            vk = VirtualKeyOf(XLookupKeysym(&k, 1));
        return vk;
    }

    unsigned long Channel(unsigned v, int i) const
    {
        if (bits[i] == 0)
            return 0;
        unsigned long c = bits[i] >= 8 ? (unsigned long)v << (bits[i] - 8) : v >> (8 - bits[i]);
        return c << shift[i];
    }

    // Whether the window takes the keyboard: not one that is never
    // activated (a tool tip, a menu).
    static bool Takes(const W32_Window* w) { return !(w->ex_style & WS_EX_NOACTIVATE); }

    // The state the window starts in when it is next mapped from the
    // withdrawn state (NormalState or IconicState), and whether it takes
    // the keyboard focus when the manager gives it: a manager that focuses
    // the windows it maps would otherwise hand a tip the keys.
    void SetInitialState(Window win, int state, bool input)
    {
        XWMHints wm;
        std::memset(&wm, 0, sizeof wm);
        wm.flags = InputHint | StateHint;
        wm.input = input ? True : False;
        wm.initial_state = state;
        XSetWMHints(dpy, win, &wm);
    }

    // The window's WM_STATE as its manager set it; -1 when it has none.
    long WmState(Window win)
    {
        std::vector<unsigned char> bytes;
        if (!ReadProperty(win, atoms[A_WM_STATE], bytes) || bytes.size() < sizeof(long))
            return -1;
        long state;
        std::memcpy(&state, bytes.data(), sizeof state);
        return state;
    }

    // Minimises or restores the window as its manager shows it (the
    // manager's task bar, its keys, a program mapping the window), read
    // when the window is mapped or unmapped or its WM_STATE changes, and
    // once the manager answered a request to make it an icon. An
    // icon is a window in the iconic state and not on the screen; a window
    // comes back once it is on the screen or in the normal state (a manager
    // may map the window inside its frame while it stays an icon). A
    // window back is shown in the place and size it has now: its moves
    // while minimised were not followed.
    void FollowManager(W32_Window* w)
    {
        // The record may go while the program hears of the change.
        const HWND hwnd = w->handle;
        const Window win = Window(w->native);
        const long state = WmState(win);
        int x = 0, y = 0;
        Window child;
        XWindowAttributes a;
        bool known;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            known = XGetWindowAttributes(dpy, win, &a) &&
                    XTranslateCoordinates(dpy, win, root, 0, 0, &x, &y, &child);
        }
        if (!known)
            return;
        const bool iconic = IsIconic(hwnd) != FALSE;
        if (!iconic && state == IconicState && a.map_state != IsViewable) {
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                icons.insert(win);
            }
            W32_SystemMinimized(hwnd, true);
        } else if (iconic && (state == NormalState || a.map_state == IsViewable)) {
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                icons.erase(win);
            }
            W32_SystemMinimized(hwnd, false);
            W32_SystemGeometry(hwnd, RECT{x, y, x + a.width, y + a.height});
        }
    }

    void WriteWords(W32_Window* w)
    {
        XChangeProperty(dpy, Window(w->native), atoms[A_WORDS], atoms[A_WORDS], 8, PropModeReplace,
                        w->words.data(), int(w->words.size()));
    }

    bool ReadProperty(Window w, Atom property, std::vector<unsigned char>& out)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, 65536, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success ||
            type == None) {
            if (data != nullptr)
                XFree(data);
            return false;
        }
        size_t size = size_t(count) * (format == 8    ? 1
                                       : format == 16 ? sizeof(short)
                                                      : sizeof(long));
        out.assign(data, data + size);
        XFree(data);
        return true;
    }

    // The window of a library application in a top-level window: itself, or
    // the client a window manager framed.
    Window LibraryWindowIn(Window top)
    {
        // An own window, or the frame a window manager put around one, is
        // known without asking the server: the hover asks at every step.
        if (own_windows.count(top) != 0)
            return top;
        auto known = own_frames.find(top);
        if (known != own_frames.end() && own_windows.count(known->second) != 0)
            return known->second;
        std::vector<unsigned char> bytes;
        if (ReadProperty(top, atoms[A_CLASS], bytes))
            return top;
        Window r, parent;
        Window* children = nullptr;
        unsigned n = 0;
        Window found = top;
        if (XQueryTree(dpy, top, &r, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i)
                if (ReadProperty(children[i], atoms[A_CLASS], bytes)) {
                    found = children[i];
                    break;
                }
            if (children != nullptr)
                XFree(children);
        }
        if (found != top && own_windows.count(found) != 0)
            own_frames[top] = found;
        return found;
    }

    // True when the event came from the server before it handled the
    // last focus request this program sent.
    bool BeforeOurFocus(unsigned long serial)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        return focus_serial != 0 && long(serial - focus_serial) < 0;
    }

    unsigned Buttons(unsigned state) const
    {
        return ((state & Button1Mask) ? MK_LBUTTON : 0u) |
               ((state & Button3Mask) ? MK_RBUTTON : 0u) |
               ((state & Button2Mask) ? MK_MBUTTON : 0u);
    }

    // Where the pointer is, as the motion event of an own window just
    // taken tells it, and the window under it: the one the event came to,
    // when no grab (ours, or the server's while a button is held) sends
    // it the pointer's events from elsewhere. Asked until the next event,
    // the pointer's place and that window are then known without a round
    // trip (PointerKnown). An event carries the number of the last request
    // the server had taken when it made the event: one made before our
    // last ungrab was taken may have come to the grabbing window from
    // anywhere.
    void NotePointer(W32_Window* w, const XMotionEvent& m)
    {
        const int x = m.x_root, y = m.y_root;
        bool inside = false;
        RECT r{0, 0, 0, 0};
        if (w != nullptr && m.same_screen && (m.state & kButtonsHeld) == 0 && w->visible &&
            !w->minimized) {
            r = w->rect;
            inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        }
        std::lock_guard<std::recursive_mutex> guard(lock);
        inside = inside && AfterUngrab(m);
        pointer_rect = r;
        pointer_at = POINT{x, y};
        pointer_events = pointer_epoch;
        pointer_window = inside ? Window(w->native) : 0;
        pointer_inside = inside && !grabbed;
    }

    void Handle(XEvent& e)
    {
        W32_Window* w = W32_FindNative(e.xany.window);
        // The time of the user's latest action on the program's windows.
        if (e.type == ButtonPress || e.type == ButtonRelease)
            user_time = e.xbutton.time;
        else if (e.type == KeyPress || e.type == KeyRelease)
            user_time = e.xkey.time;
        if (e.type == ButtonPress || e.type == KeyPress) {
            // The manager may have restacked for this press before the
            // program heard of it, and found the program no longer asking.
            // A restack held for a click waits for the program's order
            // after the click; by a key that order came, or none comes.
            bool again;
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                const bool tried = std::exchange(stacking_tries, 0) >= kStackingTries;
                if (e.type == KeyPress)
                    again = std::exchange(stacking_held, false) || tried;
                else
                    again = tried && !stacking_held;
            }
            if (again) {
                const std::vector<W32_Window*> top_first = W32_OwnWindows();
                std::lock_guard<std::recursive_mutex> guard(lock);
                FollowStacking(top_first);
            }
        }
        switch (e.type) {
        case ReparentNotify:
        case DestroyNotify:
            // An own window in another frame, or gone: the frames known
            // are looked for again.
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                own_frames.clear();
            }
            break;
        case Expose:
            if (w != nullptr)
                W32_SystemExpose(w->handle,
                                 RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                      e.xexpose.y + e.xexpose.height});
            break;
        case ConfigureNotify:
            if (w != nullptr) {
                int x = e.xconfigure.x, y = e.xconfigure.y;
                Window child;
                {
                    std::lock_guard<std::recursive_mutex> guard(lock);
                    if (!e.xconfigure.send_event)
                        XTranslateCoordinates(dpy, Window(w->native), root, 0, 0, &x, &y, &child);
                }
                W32_SystemGeometry(w->handle,
                                   RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height});
                bool asked = false;
                if (e.xconfigure.send_event) {
                    std::lock_guard<std::recursive_mutex> guard(lock);
                    asked = iconify_asked.erase(Window(w->native)) > 0;
                }
                // The manager has dealt with the request to make the window
                // an icon: one that declined left it on the screen, where
                // the window is shown again, and can be asked again.
                if (asked)
                    FollowManager(w);
            }
            break;
        case MapNotify:
            if (w != nullptr)
                BringPendingToFront(e.xmap.window);
            [[fallthrough]];
        case UnmapNotify:
            if (w != nullptr)
                FollowManager(w);
            break;
        case PropertyNotify:
            if (w != nullptr && e.xproperty.atom == atoms[A_WM_STATE])
                FollowManager(w);
            if (e.xproperty.window == root && e.xproperty.atom == atoms[A_STACKING]) {
                const std::vector<W32_Window*> top_first = W32_OwnWindows();
                std::lock_guard<std::recursive_mutex> guard(lock);
                if (PressUnderWay())
                    stacking_held = true;
                else
                    FollowStacking(top_first);
            }
            break;
        case FocusIn:
            // The keys come back to the program: a key whose press it saw
            // may have been let go while they were with another client.
            if (w != nullptr)
                ReleaseKeysUp();
            // A focus the server gave before it took our latest focus
            // request is already overruled by it; answering it would
            // activate a window the library has since left, ask for that
            // focus again, and so on back and forth.
            if (w != nullptr && e.xfocus.detail != NotifyPointer &&
                e.xfocus.detail != NotifyInferior && !BeforeOurFocus(e.xany.serial) && Takes(w))
                W32_SystemActivate(w->handle, true);
            break;
        case FocusOut:
            if (w != nullptr && e.xfocus.detail != NotifyPointer &&
                e.xfocus.detail != NotifyInferior && e.xfocus.mode != NotifyGrab &&
                e.xfocus.mode != NotifyUngrab) {
                Window focus;
                int revert;
                {
                    std::lock_guard<std::recursive_mutex> guard(lock);
                    XGetInputFocus(dpy, &focus, &revert);
                }
                // The keyboard went to no window of ours (another
                // program's, the manager's): the program is not active
                // any more, whichever of its windows the activation was
                // with (one that never had the server's focus, too).
                if (W32_FindNative(focus) == nullptr)
                    W32_SystemActivate(nullptr, false);
            }
            break;
        case ClientMessage:
            if (w != nullptr && e.xclient.message_type == atoms[A_PROTOCOLS] &&
                Atom(e.xclient.data.l[0]) == atoms[A_DELETE])
                W32_SystemClose(w->handle);
            break;
        case ButtonPress:
        case ButtonRelease: {
            unsigned b = e.xbutton.button;
            unsigned bit = b == 1 ? MK_LBUTTON : b == 2 ? MK_MBUTTON : b == 3 ? MK_RBUTTON : 0u;
            if (bit == 0)
                break; // wheel steps are not passed on
            unsigned held = Buttons(e.xbutton.state);
            held = e.type == ButtonPress ? (held | bit) : (held & ~bit);
            W32_SystemMouse(e.xbutton.x_root, e.xbutton.y_root, held);
            break;
        }
        case MotionNotify:
            NotePointer(w, e.xmotion);
            W32_SystemMouse(e.xmotion.x_root, e.xmotion.y_root, Buttons(e.xmotion.state));
            break;
        case LeaveNotify:
            // The pointer went out of the window: when it went to no
            // window of ours, no motion is reported to us any more, so
            // this is the only word of it. A grab that starts moves the
            // pointer nowhere.
            if (w != nullptr && e.xcrossing.mode != NotifyGrab &&
                e.xcrossing.detail != NotifyInferior)
                W32_SystemPointerLeft(e.xcrossing.x_root, e.xcrossing.y_root);
            break;
        case KeyPress:
        case KeyRelease: {
            const bool down = e.type == KeyPress;
            const unsigned keycode = e.xkey.keycode & 0xFFu;
            if (AltGr(e.xkey, down))
                break;
            UINT vk = 0;
            int character = -1;
            {
                std::lock_guard<std::recursive_mutex> guard(lock);
                num_lock_on = (e.xkey.state & Mod2Mask) != 0;
                if (down) {
                    character = CharacterOf(e.xkey);
                    // A character an input method composed comes with no
                    // key: it is typed as a key of its own.
                    vk = keycode == 0 ? 0 : KeyOf(e.xkey);
                    if (vk == VK_DELETE)
                        character = 0;
                    if (vk == 0 && character > 0)
                        vk = VK_PACKET;
                    if (keycode != 0)
                        pressed[keycode] = Pressed{vk, character};
                } else if (swallowed[keycode]) {
                    // The input method took the press: a release alone
                    // would be a key nobody pressed.
                    swallowed[keycode] = false;
                    break;
                } else {
                    vk = pressed[keycode].vk;
                    character = pressed[keycode].character;
                    if (vk == 0) {
                        vk = KeyOf(e.xkey);
                        character = -1;
                    }
                    pressed[keycode] = Pressed();
                }
            }
            if (vk == 0)
                break;
            unsigned scan;
            bool extended;
            ScanOf(keycode, scan, extended);
            if (keycode != 0)
                last_keycode = keycode;
            W32_SystemKey(vk, scan, extended, down, character);
            if (down && keycode == 0)
                W32_SystemKey(vk, scan, extended, false, character);
            break;
        }
        case MappingNotify: {
            // Another layout, or keys given new symbols: what the keys
            // type follows at once.
            std::lock_guard<std::recursive_mutex> guard(lock);
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        }
        case SelectionClear:
            if (e.xselectionclear.selection == atoms[A_CLIPBOARD]) {
                std::lock_guard<std::recursive_mutex> guard(lock);
                transfers->clip_owned = false;
            }
            break;
        default:
            ClipboardEvent(e);
            break;
        }
    }

public:
    // Ends the presses the program saw of keys that are up on the server
    // now: their release went to a window of another client (a manager's,
    // a message box's) while the keys were away, or was dropped with the
    // input a box took. Each is released as its own release would have
    // done; kept held, the key's next press would come as an auto-repeat,
    // which the dialogs' keys do not answer.
    void ReleaseKeysUp()
    {
        char keymap[32];
        std::vector<std::pair<unsigned, Pressed>> released;
        std::vector<unsigned> altgr_up;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            XQueryKeymap(dpy, keymap);
            for (unsigned keycode = 1; keycode < 256; ++keycode) {
                if (keymap[keycode / 8] & (1 << (keycode % 8)))
                    continue;
                if (pressed[keycode].vk != 0) {
                    released.emplace_back(keycode, pressed[keycode]);
                    pressed[keycode] = Pressed();
                }
                if (altgr_down[keycode])
                    altgr_up.push_back(keycode);
            }
        }
        for (unsigned keycode : altgr_up) {
            XKeyEvent k;
            std::memset(&k, 0, sizeof k);
            k.keycode = keycode;
            AltGr(k, false);
        }
        for (const auto& key : released) {
            unsigned scan;
            bool extended;
            ScanOf(key.first, scan, extended);
            W32_SystemKey(key.second.vk, scan, extended, false, key.second.character);
        }
    }

private:
    // AltGr, the level-three shift or the group shift, is what it is on
    // the platform: Ctrl and the right Alt held together. The keys typed
    // meanwhile bring the characters of their AltGr level as key messages,
    // not as Alt shortcuts. A Ctrl the user holds himself is left alone.
    // False for any other key.
    bool AltGr(XKeyEvent& k, bool down)
    {
        const unsigned keycode = k.keycode & 0xFFu;
        bool first = false, last = false, control = false;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (keycode == 0)
                return false;
            if (down) {
                const KeySym sym = XLookupKeysym(&k, 0);
                if (sym != XK_ISO_Level3_Shift && sym != XK_Mode_switch)
                    return false;
                first = altgr_held == 0 && !altgr_down[keycode];
                if (!altgr_down[keycode]) {
                    altgr_down[keycode] = true;
                    ++altgr_held;
                }
                if (first)
                    altgr_control = (k.state & ControlMask) == 0;
                control = altgr_control;
            } else {
                if (!altgr_down[keycode])
                    return false;
                altgr_down[keycode] = false;
                last = --altgr_held == 0;
                control = altgr_control && (k.state & ControlMask) == 0;
                if (last)
                    altgr_control = false;
            }
        }
        if (down) {
            if (first && control)
                W32_SystemKey(VK_CONTROL, 0x1D, false, true, -1);
            W32_SystemKey(VK_MENU, 0x38, true, true, -1);
        } else if (last) {
            W32_SystemKey(VK_MENU, 0x38, true, false, -1);
            if (control)
                W32_SystemKey(VK_CONTROL, 0x1D, false, false, -1);
        }
        return true;
    }

    // The server tells of each new owner of the clipboard (XFixes), so
    // that a program sees another one's copy without asking.
    void WatchClipboard()
    {
        int error = 0;
        if (!XFixesQueryExtension(dpy, &fixes_event, &error)) {
            fixes_event = -1;
            return;
        }
        XFixesSelectSelectionInput(dpy, clip_window, atoms[A_CLIPBOARD],
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }

    void ClipboardEvent(const XEvent& e)
    {
        if (fixes_event < 0 || e.type != fixes_event + XFixesSelectionNotify)
            return;
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (notify.selection != atoms[A_CLIPBOARD] || notify.owner == clip_window)
                return;
            ++clip_changes;
        }
        W32_SystemClipboardTaken();
    }

public:
    Display* dpy;
    int screen;
    Window root;
    Visual* visual;
    int depth;
    Colormap colormap;
    unsigned shift[3], bits[3];
    Atom atoms[A_COUNT];
    Window clip_window;
    GC gc;
    bool shm = false;
    int words_are_pixels = -1;
    // Below this many pixels a copy travels in its request: the shared
    // segment's completion and bookkeeping cost more than the bytes.
    static constexpr size_t kSharedFrom = 4096;
    // The thread whose copies wait to be sent together (none when no id),
    // and whether some wait.
    std::thread::id copies_holder;
    bool copies_held = false;
    // Each window's segment, by its window.
    std::map<Window, Segment> segments;
    W32_X11CopyCounts copies;
    // The rows of a copy in a layout other than the library's words.
    std::vector<char> plain_buffer;
    // The request number when the connection was last read to the end:
    // while no request went out since, nothing can wait in Xlib's buffers
    // unseen, and the socket alone says whether the server sent anything.
    unsigned long read_through = 0;
    std::recursive_mutex lock;
    // Events taken from the server so far, and those of them that may
    // have moved the pointer or changed the window under it; the pointer
    // as the server or an event last told it, the second count then, the
    // library window under it, whether it was inside that window; how many
    // times the server was asked.
    unsigned long events_taken = 0;
    unsigned long pointer_epoch = 0;
    POINT pointer_at{-1, -1};
    unsigned long pointer_events = 0;
    Window pointer_window = 0;
    bool pointer_inside = false;
    unsigned long pointer_queries = 0;
    bool grabbed = false;
    // The number of the request that ended our last grab of the pointer.
    unsigned long ungrab_request = 0;
    // The screen box of the window of the last motion taken.
    RECT pointer_rect{0, 0, 0, 0};
    static constexpr unsigned kButtonsHeld =
        Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    // The cursor each own window was last given (None: the parent's), and
    // how many times a window was given one.
    static constexpr Cursor kUnknownCursor = ~Cursor(0);
    std::map<Window, Cursor> cursor_defined;
    unsigned long cursor_definitions = 0;
    // Whether this process offered anything on the clipboard yet.
    bool clip_offered_ever = false;
    // The first event number of XFixes (-1 without it); how many times
    // another program took the clipboard; the targets its owner offered,
    // known for that owner and count.
    int fixes_event = -1;
    unsigned long clip_changes = 0;
    std::vector<std::string> targets;
    bool targets_known = false;
    Window targets_owner = None;
    unsigned long targets_changes = 0;
    // The most targets read of an owner's list; how many times their
    // names were asked of the server, and for how many atoms in all.
    static constexpr size_t kMostTargets = 256;
    unsigned long target_name_requests = 0;
    unsigned long target_names_asked = 0;
    // The clipboard's transfers: requests served, copies read.
    std::unique_ptr<W32_X11Transfers> transfers;
    // Whether another program's copy is being read (on the loop's thread).
    bool clip_reading = false;
    Cursor current_cursor = 0;
    unsigned last_keycode = 0;
    // The input method (dead keys, the compose key), its style, and the
    // input context of each window; the context that has the keys.
    XIM im = nullptr;
    XIMStyle im_style = 0;
    std::map<Window, XIC> contexts;
    // The own windows, and the window managers' frames around them by the
    // frame's id (kept while the own window stays in it).
    std::set<Window> own_windows;
    std::map<Window, Window> own_frames;
    // The windows this program has made icons, or that the manager made
    // icons, and that have not been shown since.
    std::set<Window> icons;
    // The windows asked to become icons whose manager has not answered yet.
    std::set<Window> iconify_asked;
    XIC focused_context = nullptr;
    // What each key's press gave, for its release; the keys whose press the
    // input method took.
    struct Pressed {
        UINT vk = 0;
        int character = -1;
    };
    Pressed pressed[256];
    bool swallowed[256] = {};
    // The request number of the program's last XSetInputFocus (0: none).
    unsigned long focus_serial = 0;
    // The window to bring to the front once it is mapped (0: none), and
    // the server time of the user's latest click or key.
    Window front_pending = 0;
    Time user_time = CurrentTime;
    // How many times the program's order was asked of a window manager
    // since the manager last showed it, the program gave it or the user
    // acted; how many times it is asked at most.
    int stacking_tries = 0;
    static constexpr int kStackingTries = 4;
    // The manager restacked for a click the program had not taken: its
    // order waits for the one the program gives next.
    bool stacking_held = false;
    bool num_lock_on = false;
    // The AltGr keys held, how many, and whether their Ctrl is AltGr's own.
    bool altgr_down[256] = {};
    int altgr_held = 0;
    bool altgr_control = false;
};

int CharOfKeyHook(UINT vk, UINT scan, const BYTE* state)
{
    return g_x11 != nullptr ? g_x11->CharOfKey(vk, scan, state) : -1;
}

} // namespace

namespace {

struct {
    int cause = W32_DISPLAY_FAILED;
    int visual_class = 0;
    int depth = 0;
} x11_failure;

// Why a display of this name did not open. Xlib does not say; for a display
// of this machine (":N" or "unix:N", a screen after a dot), a server that
// listens at its socket (the abstract name or the file) refused us, else
// none listens. For another machine's nothing more is known.
int CauseOfNoConnection(const char* name)
{
    const std::string display = name != nullptr ? name : "";
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return W32_DISPLAY_FAILED;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return W32_DISPLAY_FAILED;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return W32_DISPLAY_FAILED;
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (int abstract = 1; abstract >= 0; --abstract) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + abstract, path.c_str(), path.size());
        const socklen_t size =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + abstract + path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const bool listens = connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0;
        close(fd);
        if (listens)
            return W32_DISPLAY_REFUSED;
    }
    return W32_DISPLAY_NO_SERVER;
}

} // namespace

int W32_X11Failure(int* visual_class, int* depth)
{
    *visual_class = x11_failure.visual_class;
    *depth = x11_failure.depth;
    return x11_failure.cause;
}

W32_Backend* W32_MakeX11()
{
    XInitThreads();
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        x11_failure.cause = CauseOfNoConnection(XDisplayName(nullptr));
        return nullptr;
    }
    const Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    if (visual->c_class != TrueColor) {
        // Refused even when a true-colour visual is offered beside it.
        x11_failure.cause = W32_DISPLAY_NOT_TRUE_COLOUR;
        x11_failure.visual_class = visual->c_class;
        x11_failure.depth = DefaultDepth(dpy, DefaultScreen(dpy));
        XCloseDisplay(dpy);
        return nullptr;
    }
    XSetErrorHandler(IgnoreErrors);
    g_x11 = new X11(dpy);
    W32_SetCharOfKey(CharOfKeyHook);
    return g_x11;
}

bool W32_X11InUse()
{
    return std::string(W32_TheBackend().Name()) == "x11";
}

unsigned long W32_X11Window(HWND hwnd)
{
    W32_Window* w = W32_WindowOf(hwnd);
    return w != nullptr ? w->native : 0;
}

void W32_X11Sync()
{
    if (g_x11 == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    XSync(g_x11->dpy, False);
}

void W32_X11PaintExposed()
{
    if (g_x11 == nullptr)
        return;
    g_x11->HandleExposures();
    const DWORD thread = GetCurrentThreadId();
    // By handle: a window painted may destroy another of the list.
    std::vector<HWND> windows;
    for (W32_Window* w : W32_OwnWindows())
        windows.push_back(w->handle);
    for (HWND hwnd : windows) {
        const W32_Window* own = W32_WindowOf(hwnd);
        if (own != nullptr && own->thread == thread)
            UpdateWindow(hwnd);
    }
    W32_X11Sync();
}

int W32_X11Descriptor()
{
    return g_x11 != nullptr ? ConnectionNumber(g_x11->dpy) : -1;
}

namespace {

Bool IsExpose(Display*, XEvent* e, XPointer found)
{
    if (e->type == Expose)
        *reinterpret_cast<bool*>(found) = true;
    return False;
}

} // namespace

void W32_X11ServeDuringBox()
{
    if (g_x11 == nullptr)
        return;
    g_x11->transfers->ServeDuringBox();
    bool exposed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
        XEvent e;
        XCheckIfEvent(g_x11->dpy, &e, IsExpose, reinterpret_cast<XPointer>(&exposed));
    }
    if (exposed)
        W32_X11PaintExposed();
}

namespace {

Bool IsInputEvent(Display*, XEvent* e, XPointer)
{
    switch (e->type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
        return True;
    default:
        return False;
    }
}

} // namespace

unsigned long W32_X11PointerQueries()
{
    if (g_x11 == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    return g_x11->pointer_queries;
}

unsigned long W32_X11CursorDefinitions()
{
    if (g_x11 == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    return g_x11->cursor_definitions;
}

unsigned long W32_X11RequestsSent()
{
    if (g_x11 == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    return NextRequest(g_x11->dpy) - 1;
}

unsigned long W32_X11TargetNameRequests(unsigned long* names)
{
    if (names != nullptr)
        *names = 0;
    if (g_x11 == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    if (names != nullptr)
        *names = g_x11->target_names_asked;
    return g_x11->target_name_requests;
}

void W32_X11DiscardInput()
{
    if (g_x11 == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
        // Everything the server sent until now is in the queue after the sync.
        XSync(g_x11->dpy, False);
        XEvent e;
        while (XCheckIfEvent(g_x11->dpy, &e, IsInputEvent, nullptr)) {
            ++g_x11->events_taken;
            ++g_x11->pointer_epoch;
        }
    }
    // The releases dropped with the rest end their presses all the same
    // (outside the lock: the keys go to the windows, which take it).
    g_x11->ReleaseKeysUp();
}

W32_X11CopyCounts W32_X11Copies()
{
    if (g_x11 == nullptr)
        return W32_X11CopyCounts();
    std::lock_guard<std::recursive_mutex> guard(g_x11->lock);
    W32_X11CopyCounts counts = g_x11->copies;
    counts.completions = g_completions.load();
    return counts;
}
