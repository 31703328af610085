// The clipboard shared with other programs through the CLIPBOARD selection:
// what the process puts there (text and formats registered by name, bytes
// as they are) reaches another client by target, and what another client
// offers is the clipboard's from then on, in place of what the process
// kept; the sequence number tells the process of the other client's copy.
#include "w32/clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/xvfb.h"
#include "w32/kernel.h"
#include "w32/winuser.h"
#include "w32/x11.h"

namespace {

auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

char g_token;
HWND const kOwner = reinterpret_cast<HWND>(&g_token);

// Lets the library serve the server's requests for a while.
void Pump(int ms)
{
    for (int waited = 0; waited < ms; waited += 10) {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string BytesOf(HANDLE block)
{
    if (block == nullptr)
        return "<none>";
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string out(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Asks the selection's owner for a target, the library serving meanwhile;
// "<none>" when it refuses.
std::string Ask(Display* peer, Window own, const char* target)
{
    const Atom clipboard = XInternAtom(peer, "CLIPBOARD", False);
    const Atom into = XInternAtom(peer, "PEER_SELECTION", False);
    XConvertSelection(peer, clipboard, XInternAtom(peer, target, False), into, own, CurrentTime);
    XSync(peer, False);
    XEvent e;
    for (int round = 0; round < 400; ++round) {
        if (XCheckTypedWindowEvent(peer, own, SelectionNotify, &e)) {
            if (e.xselection.property == None)
                return "<none>";
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(peer, own, into, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data);
            std::string got;
            if (format == 32) {
                // TARGETS: the names, one a line.
                const Atom* atoms = reinterpret_cast<const Atom*>(data);
                std::vector<std::string> names;
                for (unsigned long i = 0; i < count; ++i) {
                    char* name = XGetAtomName(peer, atoms[i]);
                    names.push_back(name);
                    XFree(name);
                }
                std::sort(names.begin(), names.end());
                for (const std::string& n : names)
                    got += n + "\n";
            } else {
                got.assign(reinterpret_cast<char*>(data), count);
            }
            XFree(data);
            return got;
        }
        Pump(10);
        XSync(peer, False);
    }
    return "<no answer>";
}

// Another client holding the clipboard with these targets' bytes, served
// from a thread of its own until it ends.
class Holder {
public:
    Holder(const std::vector<std::pair<std::string, std::string>>& offered)
        : dpy(XOpenDisplay(nullptr))
    {
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        for (const auto& o : offered)
            data.emplace_back(XInternAtom(dpy, o.first.c_str(), False), o.second);
        XSetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False), window, CurrentTime);
        XSync(dpy, False);
        server = std::thread([this] { Serve(); });
    }
    ~Holder()
    {
        stop = true;
        server.join();
        XCloseDisplay(dpy);
    }

private:
    void Serve()
    {
        const Atom targets = XInternAtom(dpy, "TARGETS", False);
        while (!stop) {
            if (!XPending(dpy)) {
                pollfd p{ConnectionNumber(dpy), POLLIN, 0};
                ::poll(&p, 1, 10);
                continue;
            }
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            if (r.target == targets) {
                std::vector<Atom> list{targets};
                for (const auto& d : data)
                    list.push_back(d.first);
                XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
                reply.property = r.property;
            }
            for (const auto& d : data)
                if (d.first == r.target) {
                    XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(d.second.data()),
                                    int(d.second.size()));
                    reply.property = r.property;
                }
            XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(dpy);
        }
    }

    Display* dpy;
    Window window = 0;
    std::vector<std::pair<Atom, std::string>> data;
    std::atomic<bool> stop{false};
    std::thread server;
};

} // namespace

TEST(X11Clipboard, FormatsByNameGoToAnotherClientAndItsCopyTakesTheirPlace)
{
    ZUVI_REQUIRE_XVFB();
    ASSERT_TRUE(W32_X11InUse());
    EXPECT_TRUE(W32_ClipboardShared());
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    ASSERT_NE(stream, 0u);
    // Bytes as they are, nuls and all.
    const std::string objects("ZU\0\x01\xff objets", 12);

    ASSERT_TRUE(OpenClipboard(kOwner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(stream, Block(objects)), nullptr);
    ASSERT_NE(SetClipboardData(CF_TEXT, Block(std::string("\xe9t\xe9", 4))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    const DWORD mine = GetClipboardSequenceNumber();
    EXPECT_EQ(Ask(peer, own, "TARGETS"), "STRING\nTARGETS\nUTF8_STRING\nZuvi-1.0-stream\n");
    EXPECT_EQ(Ask(peer, own, "Zuvi-1.0-stream"), objects);
    EXPECT_EQ(Ask(peer, own, "STRING"), "\xe9t\xe9");
    EXPECT_EQ(Ask(peer, own, "UTF8_STRING"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(Ask(peer, own, "PIXMAP"), "<none>");
    // The process reads its own, and tells nothing new.
    Pump(100);
    EXPECT_EQ(GetClipboardSequenceNumber(), mine);
    ASSERT_TRUE(OpenClipboard(kOwner));
    EXPECT_EQ(BytesOf(GetClipboardData(stream)), objects);
    CloseClipboard();

    {
        // Another client's copy: objects, no text.
        const std::string theirs("autres objets");
        Holder holder({{"Zuvi-1.0-stream", theirs}});
        bool told = false;
        for (int round = 0; round < 200 && !told; ++round) {
            Pump(10);
            told = GetClipboardSequenceNumber() != mine;
        }
        EXPECT_TRUE(told) << "the sequence number did not move";
        EXPECT_TRUE(IsClipboardFormatAvailable(stream));
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the text kept is older";
        ASSERT_TRUE(OpenClipboard(kOwner));
        EXPECT_EQ(BytesOf(GetClipboardData(stream)), theirs);
        EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
        CloseClipboard();
    }
    // Its client gone, the clipboard holds nothing.
    Pump(100);
    EXPECT_FALSE(IsClipboardFormatAvailable(stream));
    XCloseDisplay(peer);
}
