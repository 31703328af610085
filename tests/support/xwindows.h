#ifndef TESTS_SUPPORT_XWINDOWS_H
#define TESTS_SUPPORT_XWINDOWS_H

// The windows of the tests' X server as a test looks for them and reads
// them through a connection of its own: the top-level window of a name or
// a property (framed by a window manager or not), whether it is shown, its
// texts; a click on it through XTest; and an error handler for the time
// windows come and go while the test looks.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The window's name (WM_NAME); "" when it has none.
inline std::string XWindowName(Display* peer, Window window)
{
    char* text = nullptr;
    std::string name;
    if (XFetchName(peer, window, &text) && text != nullptr)
        name = text;
    if (text != nullptr)
        XFree(text);
    return name;
}

// An 8-bit text property of the window; "" when it has none.
inline std::string XPropertyText(Display* peer, Window window, const char* name)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(peer, window, XInternAtom(peer, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return text;
}

// Whether the window is shown (mapped, and its parents too).
inline bool XViewable(Display* peer, Window window)
{
    XWindowAttributes a;
    return XGetWindowAttributes(peer, window, &a) && a.map_state == IsViewable;
}

// The first window that passes the test among the root's children, in
// their stacking order, each followed by the windows down to `depth`
// levels below it: a window manager reparents a top-level window into a
// frame of its own. 0 when none passes.
inline Window XFindWindow(Display* peer, const std::function<bool(Window)>& test, int depth = 1,
                          Window under = 0)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(peer, under != 0 ? under : DefaultRootWindow(peer), &root, &parent, &children,
                   &n))
        for (unsigned i = 0; i < n && found == 0; ++i) {
            if (test(children[i]))
                found = children[i];
            else if (depth > 0)
                found = XFindWindow(peer, test, depth - 1, children[i]);
        }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The top-level window of that name, or the one a window manager framed.
inline Window XNamedWindow(Display* peer, const char* name)
{
    return XFindWindow(peer, [&](Window w) { return XWindowName(peer, w) == name; });
}

// A click of the first button at a point of the window.
inline void XClickAt(Display* peer, Window window, int x, int y)
{
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(peer, -1, sx, sy, 0);
    XTestFakeButtonEvent(peer, 1, True, 0);
    XTestFakeButtonEvent(peer, 1, False, 0);
    XFlush(peer);
}

// A press at one point of a window, four moves to another, a release there.
inline void XDragIn(Display* peer, Window window, int x1, int y1, int x2, int y2)
{
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), x1, y1, &sx, &sy, &child);
    XTestFakeMotionEvent(peer, -1, sx, sy, 0);
    XTestFakeButtonEvent(peer, 1, True, 0);
    for (int step = 1; step <= 4; ++step)
        XTestFakeMotionEvent(peer, -1, sx + (x2 - x1) * step / 4, sy + (y2 - y1) * step / 4, 0);
    XTestFakeButtonEvent(peer, 1, False, 0);
    XFlush(peer);
}

// The top-level windows of the screen (without a window manager, the
// programs' own).
inline std::set<Window> XTopWindows(Display* peer)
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

// The pixels (0xRRGGBB) of a box of a window as the screen shows them, row
// by row; empty when the screen cannot be read there.
inline std::vector<unsigned long> XScreenBox(Display* peer, Window window, int x, int y, int w,
                                             int h)
{
    std::vector<unsigned long> out;
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(peer, window, DefaultRootWindow(peer), x, y, &sx, &sy, &child);
    XImage* image = XGetImage(peer, DefaultRootWindow(peer), sx, sy, unsigned(w), unsigned(h),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return out;
    out.reserve(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.push_back(XGetPixel(image, i, j) & 0xFFFFFFul);
    XDestroyImage(image);
    return out;
}

// Whether the server's keyboard focus is on the window or inside it.
inline bool XHasFocus(Display* peer, Window w)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer, &focus, &revert);
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 32; ++depth) {
        if (focus == w)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(peer, focus, &root, &parent, &children, &n))
            return false;
        if (children != nullptr)
            XFree(children);
        focus = parent;
    }
    return false;
}

// While it lives, an X error is no fault of the test's: the program's
// windows (its splash, menus, tips) come and go while the test looks, and
// one can go between two requests.
class XLenientErrors {
public:
    XLenientErrors() : before(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~XLenientErrors() { XSetErrorHandler(before); }
    XLenientErrors(const XLenientErrors&) = delete;
    XLenientErrors& operator=(const XLenientErrors&) = delete;

private:
    XErrorHandler before;
};

#endif
