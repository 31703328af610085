// The message box on an X display, drawn with Xlib alone.
#include "w32/x11box.h"

#include "w32/debug.h"
#include "w32/names.h"
#include "w32/winuser.h"
#include "w32/x11.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The faces tried in turn; the last one every server has.
const char* const kFonts[] = {
    "-*-helvetica-medium-r-normal--12-*-*-*-p-*-iso8859-1",
    "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1",
    "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
    "fixed",
};

const int kMargin = 16;
const int kGap = 8;
const int kButtonW = 88;
const int kButtonH = 26;
const int kMaxTextW = 560;
// The groove beside a text that scrolls, and the room left around the box
// on the screen for a window manager's frame.
const int kScrollW = 14;
const int kFrameRoom = 24;

struct Button {
    int id;
    const char* label;
    int x = 0, y = 0;
};

std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Annuler"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abandonner"},
                {IDRETRY, "R\xe9"
                          "essayer"},
                {IDIGNORE, "Ignorer"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Oui"}, {IDNO, "Non"}, {IDCANCEL, "Annuler"}};
    case MB_YESNO:
        return {{IDYES, "Oui"}, {IDNO, "Non"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "R\xe9"
                          "essayer"},
                {IDCANCEL, "Annuler"}};
    default:
        return {{IDOK, "OK"}};
    }
}

// What Escape and the close of the window answer; 0 where the box has no
// way out but its buttons.
int EscapeAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return 0;
    }
}

int Width(XFontStruct* font, const std::string& s)
{
    return XTextWidth(font, s.data(), static_cast<int>(s.size()));
}

class Box {
public:
    Box(Display* d, UINT type) : dpy(d), buttons(ButtonsOf(type)), escape(EscapeAnswer(type)) {}
    ~Box()
    {
        if (win != 0)
            XDestroyWindow(dpy, win);
        if (gc != nullptr)
            XFreeGC(dpy, gc);
        if (font != nullptr)
            XFreeFont(dpy, font);
    }

    bool Make(HWND owner, const char* caption, const char* text);
    int Run();
    // The connection broke: nothing more is asked of the server.
    void Lose() { lost = true; }

private:
    // Whether the keyboard focus is now in a window of this process other
    // than a message box (the program's windows say their process).
    bool FocusInProgram();

    unsigned long Colour(unsigned rgb)
    {
        XColor c;
        c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
        c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
        c.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        Colormap map = DefaultColormap(dpy, DefaultScreen(dpy));
        return XAllocColor(dpy, map, &c) ? c.pixel : BlackPixel(dpy, DefaultScreen(dpy));
    }
    void Paint();
    int LineHeight() const { return font->ascent + font->descent + 2; }
    // Whether the text scrolls (more lines than the box shows).
    bool Scrolls() const { return static_cast<int>(lines.size()) > shown_lines; }
    // Brings the first line shown to `first`, kept within the text.
    void ScrollTo(int first)
    {
        const int last = std::max(0, static_cast<int>(lines.size()) - shown_lines);
        first = std::max(0, std::min(first, last));
        if (first != top) {
            top = first;
            Paint();
        }
    }
    // What the box answers when it goes without a button (Escape, the
    // window manager's close, its window destroyed).
    int ButtonAt(int x, int y) const
    {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (x >= buttons[i].x && x < buttons[i].x + kButtonW && y >= buttons[i].y &&
                y < buttons[i].y + kButtonH)
                return static_cast<int>(i);
        return -1;
    }

    Display* dpy;
    std::vector<Button> buttons;
    int escape;
    Window win = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    std::vector<std::string> lines;
    int width = 0, height = 0;
    // The lines the text area shows at once, and the first of them: a text
    // longer than the screen scrolls inside the box.
    int shown_lines = 0;
    int top = 0;
    int focused = 0;
    int pressed = -1;
    bool has_keys = false;
    unsigned long face = 0, ink = 0, light = 0, shade = 0, dark = 0;
    Atom delete_window = 0;
    bool lost = false;
};

bool Box::Make(HWND owner, const char* caption, const char* text)
{
    const char* font_name = nullptr;
    for (const char* name : kFonts)
        if ((font = XLoadQueryFont(dpy, name)) != nullptr) {
            font_name = name;
            break;
        }
    if (font == nullptr)
        return false;
    const int screen = DefaultScreen(dpy);
    const int screen_w = DisplayWidth(dpy, screen), screen_h = DisplayHeight(dpy, screen);
    // The box stays inside the screen, with room for a window manager's
    // frame: the text is broken to its width, and a text taller than the
    // room scrolls between the top and the buttons.
    const int text_room =
        std::max(40, std::min(kMaxTextW, screen_w - 2 * kMargin - kScrollW - 2 * kFrameRoom));
    int widths[256];
    for (int c = 0; c < 256; ++c) {
        const char one = static_cast<char>(c);
        widths[c] = XTextWidth(font, &one, 1);
    }
    lines = W32_WrapBoxText(widths, text, text_room);
    const int line_h = LineHeight();
    int text_w = 0;
    for (const std::string& line : lines)
        text_w = std::max(text_w, Width(font, line));
    const int chrome = kMargin + 2 * kMargin + kButtonH + kMargin;
    const int most_lines = std::max(1, (screen_h - 2 * kFrameRoom - chrome) / line_h);
    shown_lines = std::min(static_cast<int>(lines.size()), most_lines);
    if (Scrolls())
        text_w += kScrollW;
    const int row_w = static_cast<int>(buttons.size()) * (kButtonW + kGap) - kGap;
    width = std::max({text_w, row_w, 240}) + 2 * kMargin;
    height = chrome + shown_lines * line_h;
    // The buttons in a row in the middle of the bottom.
    int bx = (width - row_w) / 2;
    for (Button& b : buttons) {
        b.x = bx;
        b.y = height - kMargin - kButtonH;
        bx += kButtonW + kGap;
    }

    // Over the middle of the owner's window, or of the screen.
    int cx = screen_w / 2, cy = screen_h / 2;
    HWND over = owner != nullptr ? owner : GetActiveWindow();
    Window transient = 0;
    RECT r;
    if (over != nullptr && GetWindowRect(over, &r)) {
        cx = (r.left + r.right) / 2;
        cy = (r.top + r.bottom) / 2;
        transient = W32_X11Window(over);
    }
    const int x = std::max(0, std::min(cx - width / 2, screen_w - width)),
              y = std::max(0, std::min(cy - height / 2, screen_h - height));

    face = Colour(0xE4E4E4);
    ink = BlackPixel(dpy, screen);
    light = WhitePixel(dpy, screen);
    shade = Colour(0x909090);
    dark = Colour(0x404040);
    XSetWindowAttributes a;
    a.background_pixel = face;
    a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                   StructureNotifyMask | FocusChangeMask;
    win = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackPixel | CWEventMask, &a);
    if (win == 0)
        return false;
    gc = XCreateGC(dpy, win, 0, nullptr);
    XSetFont(dpy, gc, font->fid);

    // The title: ISO 8859-1 for WM_NAME, UTF-8 for the managers that read
    // _NET_WM_NAME.
    XStoreName(dpy, win, caption);
    const std::string title = W32_SystemText(caption);
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_NAME", False),
                    XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XClassHint klass;
    klass.res_name = const_cast<char*>("message");
    klass.res_class = const_cast<char*>("Zuvi");
    XSetClassHint(dpy, win, &klass);
    XSizeHints size;
    size.flags = PPosition | PSize | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    size.width = size.min_width = size.max_width = width;
    size.height = size.min_height = size.max_height = height;
    XSetWMNormalHints(dpy, win, &size);
    XWMHints hints;
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(dpy, win, &hints);
    if (transient != 0)
        XSetTransientForHint(dpy, win, transient);
    Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    Atom states[2] = {XInternAtom(dpy, "_NET_WM_STATE_MODAL", False),
                      XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(dpy, win, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
    delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &delete_window, 1);

    auto text_property = [&](const char* name, const char* value) {
        XChangeProperty(dpy, win, XInternAtom(dpy, name, False), XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value),
                        static_cast<int>(std::strlen(value)));
    };
    text_property(W32_X11_CLASS_PROPERTY, W32_X11_BOX_CLASS);
    text_property(W32_X11_BOX_TEXT_PROPERTY, text);
    text_property(W32_X11_BOX_FONT_PROPERTY, font_name);
    XMapRaised(dpy, win);
    XFlush(dpy);
    return true;
}

void Box::Paint()
{
    XSetForeground(dpy, gc, face);
    XFillRectangle(dpy, win, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(dpy, gc, ink);
    const int line_h = LineHeight();
    int y = kMargin + font->ascent;
    const int end = std::min(static_cast<int>(lines.size()), top + shown_lines);
    for (int i = top; i < end; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        XDrawString(dpy, win, gc, kMargin, y, line.data(), static_cast<int>(line.size()));
        y += line_h;
    }
    if (Scrolls()) {
        // Where the lines shown stand in the text: a thumb in a groove
        // beside them.
        const int gx = width - kMargin - kScrollW + 4, gy = kMargin;
        const int gh = shown_lines * line_h;
        const int count = static_cast<int>(lines.size());
        const int th =
            std::max(8, static_cast<int>(static_cast<long long>(gh) * shown_lines / count));
        const int ty = gy + static_cast<int>(static_cast<long long>(gh - th) * top /
                                             std::max(1, count - shown_lines));
        XSetForeground(dpy, gc, shade);
        XDrawRectangle(dpy, win, gc, gx, gy, static_cast<unsigned>(kScrollW - 5),
                       static_cast<unsigned>(gh - 1));
        XSetForeground(dpy, gc, dark);
        XFillRectangle(dpy, win, gc, gx + 2, ty + 2, static_cast<unsigned>(kScrollW - 9),
                       static_cast<unsigned>(std::max(1, th - 4)));
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        const bool down = pressed == static_cast<int>(i);
        const int w = kButtonW - 1, h = kButtonH - 1;
        XSetForeground(dpy, gc, down ? dark : light);
        XDrawLine(dpy, win, gc, b.x, b.y, b.x + w, b.y);
        XDrawLine(dpy, win, gc, b.x, b.y, b.x, b.y + h);
        XSetForeground(dpy, gc, down ? light : dark);
        XDrawLine(dpy, win, gc, b.x + w, b.y, b.x + w, b.y + h);
        XDrawLine(dpy, win, gc, b.x, b.y + h, b.x + w, b.y + h);
        const std::string label(b.label);
        const int tx = b.x + (kButtonW - Width(font, label)) / 2 + (down ? 1 : 0);
        const int ty = b.y + (kButtonH + font->ascent - font->descent) / 2 + (down ? 1 : 0);
        XSetForeground(dpy, gc, ink);
        XDrawString(dpy, win, gc, tx, ty, label.data(), static_cast<int>(label.size()));
        if (focused == static_cast<int>(i)) {
            // The focus: a dotted frame inside the button.
            XSetForeground(dpy, gc, shade);
            XSetLineAttributes(dpy, gc, 1, LineOnOffDash, CapButt, JoinMiter);
            XDrawRectangle(dpy, win, gc, b.x + 3, b.y + 3, static_cast<unsigned>(kButtonW - 7),
                           static_cast<unsigned>(kButtonH - 7));
            XSetLineAttributes(dpy, gc, 1, LineSolid, CapButt, JoinMiter);
        }
    }
    XFlush(dpy);
}

bool Box::FocusInProgram()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    const Atom pid = XInternAtom(dpy, "_NET_WM_PID", False);
    const Atom klass = XInternAtom(dpy, W32_X11_CLASS_PROPERTY, False);
    // From the focused window up to its top: the focus may be inside a
    // window the program made, or on the frame a window manager gave it.
    for (Window w = focus; w != None && w != PointerRoot;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, klass, 0, 64, False, XA_STRING, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            const bool box = std::string(reinterpret_cast<char*>(data), count) == W32_X11_BOX_CLASS;
            XFree(data);
            data = nullptr;
            if (box)
                return false;
        }
        bool ours = false;
        if (XGetWindowProperty(dpy, w, pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            ours =
                format == 32 && count == 1 &&
                *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(::getpid());
            XFree(data);
        }
        if (ours)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
            return false;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

int Box::Run()
{
    const int count = static_cast<int>(buttons.size());
    for (;;) {
        // The connection may go (the box's client killed from outside):
        // the box then answers as if it was closed.
        // Meanwhile the program's own connection is served: other
        // programs get their answers and its windows are painted.
        while (!lost && XPending(dpy) == 0) {
            W32_X11ServeDuringBox();
            pollfd p[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {W32_X11Descriptor(), POLLIN, 0}};
            ::poll(p, p[1].fd >= 0 ? 2 : 1, 200);
        }
        W32_X11ServeDuringBox();
        if (lost)
            return escape;
        XEvent e;
        XNextEvent(dpy, &e);
        switch (e.type) {
        case Expose:
            // The keys come here once the box is shown (a window manager
            // may map its frame after the box: the first expose is sure).
            if (!has_keys) {
                XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
                has_keys = true;
            }
            if (e.xexpose.count == 0)
                Paint();
            break;
        case FocusOut:
            // A click on another window of the program (a palette, the
            // main window) under a window manager hands it the keys; the
            // box takes them back, as it takes the clicks.
            if (e.xfocus.window == win && e.xfocus.mode == NotifyNormal &&
                e.xfocus.detail != NotifyInferior && FocusInProgram()) {
                XRaiseWindow(dpy, win);
                XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
                XFlush(dpy);
            }
            break;
        case DestroyNotify:
            // Destroyed by another client: nothing is left to answer with.
            if (e.xdestroywindow.window == win) {
                win = 0;
                return escape;
            }
            break;
        case KeyPress: {
            KeySym key = NoSymbol;
            char text[8];
            XLookupString(&e.xkey, text, sizeof text, &key, nullptr);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_space)
                return buttons[static_cast<size_t>(focused)].id;
            if (key == XK_Escape && escape != 0)
                return escape;
            if (key == XK_Tab || key == XK_Right || key == XK_ISO_Left_Tab || key == XK_Left) {
                const bool back = key == XK_Left || key == XK_ISO_Left_Tab ||
                                  (key == XK_Tab && (e.xkey.state & ShiftMask));
                focused = (focused + (back ? count - 1 : 1)) % count;
                Paint();
            }
            const int page = std::max(1, shown_lines - 1);
            if (key == XK_Up || key == XK_KP_Up)
                ScrollTo(top - 1);
            else if (key == XK_Down || key == XK_KP_Down)
                ScrollTo(top + 1);
            else if (key == XK_Prior || key == XK_KP_Prior)
                ScrollTo(top - page);
            else if (key == XK_Next || key == XK_KP_Next)
                ScrollTo(top + page);
            else if (key == XK_Home || key == XK_KP_Home)
                ScrollTo(0);
            else if (key == XK_End || key == XK_KP_End)
                ScrollTo(static_cast<int>(lines.size()));
            break;
        }
        case ButtonPress:
            if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
                ScrollTo(top + (e.xbutton.button == Button4 ? -3 : 3));
            } else if (e.xbutton.button == Button1) {
                pressed = ButtonAt(e.xbutton.x, e.xbutton.y);
                if (pressed >= 0)
                    focused = pressed;
                Paint();
            }
            break;
        case ButtonRelease:
            if (e.xbutton.button == Button1 && pressed >= 0) {
                const int under = ButtonAt(e.xbutton.x, e.xbutton.y);
                const int was = pressed;
                pressed = -1;
                if (under == was)
                    return buttons[static_cast<size_t>(was)].id;
                Paint();
            }
            break;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == delete_window && escape != 0)
                return escape;
            break;
        default:
            break;
        }
    }
}

} // namespace

std::vector<std::string> W32_WrapBoxText(const int widths[256], const char* text, int most)
{
    std::vector<std::string> out;
    std::string all(text != nullptr ? text : "");
    while (!all.empty() && all.back() == '\n')
        all.pop_back();
    auto width = [&](char c) { return widths[static_cast<unsigned char>(c)]; };
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        // Each piece is measured once as it grows: a break goes back at
        // most to the last space, so no character is measured more than
        // twice, however long the word.
        size_t from = start;
        for (;;) {
            int w = 0;
            size_t cut = from, space = std::string::npos;
            while (cut < end && w + width(all[cut]) <= most) {
                w += width(all[cut]);
                if (all[cut] == ' ' && cut > from)
                    space = cut;
                ++cut;
            }
            if (cut == end) {
                out.push_back(all.substr(from, end - from));
                break;
            }
            // At a space (the one that did not fit counts), else where the
            // width ends, one character at least.
            if (all[cut] == ' ' && cut > from)
                space = cut;
            const size_t take = space != std::string::npos ? space : std::max(cut, from + 1);
            out.push_back(all.substr(from, take - from));
            from = take < end && all[take] == ' ' ? take + 1 : take;
            // A break that took the rest leaves no empty line behind.
            if (from == end)
                break;
        }
        if (end == all.size())
            break;
        start = end + 1;
    }
    return out;
}

namespace {

// The box connections whose link to the server broke; Xlib asks the
// process-wide handler first, which must not end the program for them.
std::mutex g_lost_lock;
std::vector<Display*> g_boxes;
XIOErrorHandler g_previous_io = nullptr;

int BoxIoError(Display* dpy)
{
    {
        std::lock_guard<std::mutex> hold(g_lost_lock);
        if (std::find(g_boxes.begin(), g_boxes.end(), dpy) != g_boxes.end())
            return 0;
    }
    return g_previous_io != nullptr ? g_previous_io(dpy) : 0;
}

void BoxLost(Display*, void* box)
{
    static_cast<Box*>(box)->Lose();
}

} // namespace

int W32_X11MessageBox(HWND owner, LPCSTR caption, LPCSTR text, UINT type)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> hold(g_lost_lock);
        if (g_boxes.empty()) {
            XIOErrorHandler before = XSetIOErrorHandler(BoxIoError);
            if (before != BoxIoError)
                g_previous_io = before;
        }
        g_boxes.push_back(dpy);
    }
    int answer = 0;
    {
        Box box(dpy, type);
        XSetIOErrorExitHandler(dpy, BoxLost, &box);
        if (box.Make(owner, caption != nullptr ? caption : "", text != nullptr ? text : ""))
            answer = box.Run();
    }
    // Clicks and keys sent to the program's windows while the box was up
    // are dropped, as a modal box drops them.
    W32_X11DiscardInput();
    // A broken connection sends nothing more; its memory goes all the same.
    XCloseDisplay(dpy);
    {
        std::lock_guard<std::mutex> hold(g_lost_lock);
        g_boxes.erase(std::find(g_boxes.begin(), g_boxes.end(), dpy));
    }
    return answer;
}
