#ifndef TESTS_SUPPORT_XCLIPBOARD_H
#define TESTS_SUPPORT_XCLIPBOARD_H

// Another client of the X server holding the CLIPBOARD selection: it takes
// the selection on construction with these targets' bytes and serves them
// (and TARGETS) from a thread of its own until it ends, which lets the
// selection go with its connection. A silent holder takes the selection and
// answers no request at all, as a program that hangs; one without a target
// list answers TARGETS with text, as old programs do. A holder may list
// filler targets after its own, as many as asked (one atom over and over),
// as a program that would drown its readers. Given a piece size, it sends
// what is longer in pieces of that size (INCR, each written as the reader
// deletes the one before, an empty one last); one that stops midway sends
// the first piece and then nothing, as a program that hangs; one that
// drips sends piece after piece of its bytes over and over and never the
// empty one (up to a thousand pieces, then nothing), calling each_piece
// before each, as a program that would hold its reader forever. Given a
// list of piece sizes instead, it sends every target in pieces (one of no
// bytes too: the announcement, then the empty piece), their sizes taken
// from the list in turn, over and over, as programs that size their
// pieces each their own way. It records the name of each target it was
// asked for, in order.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Asks the CLIPBOARD selection's owner for a target, from a window of its
// own, waiting up to about two seconds: the bytes, or false when the owner
// refuses or does not answer.
inline bool XAskClipboard(Display* peer, const char* target, std::string& out)
{
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    const Atom into = XInternAtom(peer, "PEER_SELECTION", False);
    XConvertSelection(peer, XInternAtom(peer, "CLIPBOARD", False), XInternAtom(peer, target, False),
                      into, own, CurrentTime);
    XSync(peer, False);
    bool answered = false;
    for (int round = 0; round < 200 && !answered; ++round) {
        XEvent e;
        if (!XCheckTypedWindowEvent(peer, own, SelectionNotify, &e)) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        answered = true;
        if (e.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(peer, own, into, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 8) {
            out.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
            XDestroyWindow(peer, own);
            return true;
        }
        if (data != nullptr)
            XFree(data);
    }
    XDestroyWindow(peer, own);
    return false;
}

// The whole of a window's property, deleted unless told otherwise.
inline bool XTakeProperty(Display* peer, Window own, Atom into, std::string& out, Atom* type_out,
                          bool keep = false)
{
    out.clear();
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(peer, own, into, offset, 1 << 18, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            type == None) {
            if (data != nullptr)
                XFree(data);
            return false;
        }
        *type_out = type;
        const size_t item = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        out.append(reinterpret_cast<const char*>(data), count * item);
        XFree(data);
        offset += long(count * size_t(format) / 32);
        if (after == 0)
            break;
    }
    if (!keep)
        XDeleteProperty(peer, own, into);
    XFlush(peer);
    return true;
}

// Asks the CLIPBOARD selection's owner for a target as a client that
// follows the conventions: the answer in its property, or in pieces (INCR)
// each read and deleted, up to an empty one. `meanwhile` runs between its
// looks (a test lets the library serve there). A reader that stops after
// the announcement reads it, never deletes it (which would ask for the
// first piece) and reads nothing more, as a program that hangs (true once
// announced). Up to ten seconds a step; false when the owner
// refuses or stops. Given kept, the reader's window stays and is put there.
inline bool XReadClipboard(Display* peer, const char* target, std::string& out,
                           const std::function<void()>& meanwhile,
                           bool stop_after_announcement = false, Window* kept = nullptr)
{
    const Window own = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(peer, own, PropertyChangeMask);
    const Atom into = XInternAtom(peer, "PEER_SELECTION", False);
    const Atom incr = XInternAtom(peer, "INCR", False);
    XConvertSelection(peer, XInternAtom(peer, "CLIPBOARD", False), XInternAtom(peer, target, False),
                      into, own, CurrentTime);
    XSync(peer, False);
    auto wait = [&](int type, XEvent& e) {
        for (int round = 0; round < 1000; ++round) {
            if (XCheckTypedWindowEvent(peer, own, type, &e))
                return true;
            meanwhile();
            pollfd p{ConnectionNumber(peer), POLLIN, 0};
            ::poll(&p, 1, 10);
            XSync(peer, False);
        }
        return false;
    };
    out.clear();
    bool read = false;
    XEvent e;
    Atom type = None;
    std::string value;
    // The answer is read and kept: deleting an announcement asks for the
    // first piece, whose notice must not be taken for an old one below.
    if (wait(SelectionNotify, e) && e.xselection.property != None &&
        XTakeProperty(peer, own, into, value, &type, true)) {
        if (type != incr) {
            XDeleteProperty(peer, own, into);
            XFlush(peer);
            out = value;
            read = true;
        } else if (stop_after_announcement) {
            read = true;
        } else {
            // Deleting the announcement asked for the first piece: the
            // notices before are old.
            XSync(peer, False);
            XEvent stale;
            while (XCheckTypedWindowEvent(peer, own, PropertyNotify, &stale)) {}
            XDeleteProperty(peer, own, into);
            XFlush(peer);
            while (wait(PropertyNotify, e)) {
                if (e.xproperty.atom != into || e.xproperty.state != PropertyNewValue)
                    continue;
                std::string piece;
                if (!XTakeProperty(peer, own, into, piece, &type))
                    break;
                if (piece.empty()) {
                    read = true;
                    break;
                }
                out += piece;
            }
        }
    }
    // A reader that hangs keeps its window: its owner still waits on it.
    if (kept != nullptr)
        *kept = own;
    else if (!stop_after_announcement || !read)
        XDestroyWindow(peer, own);
    XSync(peer, False);
    return read;
}

class XClipboardHolder {
public:
    enum Answers { kAnswers, kSilent, kNoTargetList, kStopsMidway, kDrips };
    explicit XClipboardHolder(const std::vector<std::pair<std::string, std::string>>& offered,
                              Answers answers = kAnswers, size_t fillers = 0, size_t piece = 0,
                              std::function<void()> each_piece = {},
                              std::vector<size_t> piece_sizes = {})
        : dpy(XOpenDisplay(nullptr)), how(answers), filler_count(fillers), piece_size(piece),
          on_piece(std::move(each_piece)), piece_list(std::move(piece_sizes))
    {
        if (dpy == nullptr)
            return;
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        for (const auto& o : offered)
            data.emplace_back(XInternAtom(dpy, o.first.c_str(), False), o.second);
        XSetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False), window, CurrentTime);
        XSync(dpy, False);
        server = std::thread([this] { Serve(); });
    }
    ~XClipboardHolder()
    {
        if (dpy == nullptr)
            return;
        stop = true;
        server.join();
        XCloseDisplay(dpy);
    }
    XClipboardHolder(const XClipboardHolder&) = delete;
    XClipboardHolder& operator=(const XClipboardHolder&) = delete;

    bool Holds() const { return dpy != nullptr; }

    // The size the owner's announcement of pieces names from now on, in
    // place of the bytes' own (owners name the least their copy holds, or
    // anything at all).
    void Announce(long size) { announce = size; }

    // The targets asked for so far, in order.
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> guard(asked_lock);
        return asked;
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
            if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete)
                NextPiece(e.xproperty.window, e.xproperty.atom);
            if (e.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            if (char* name = XGetAtomName(dpy, r.target)) {
                std::lock_guard<std::mutex> guard(asked_lock);
                asked.push_back(name);
                XFree(name);
            }
            if (how == kSilent)
                continue;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            if (r.target == targets && how == kNoTargetList) {
                XChangeProperty(dpy, r.requestor, r.property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>("TARGETS"), 7);
                reply.property = r.property;
            } else if (r.target == targets) {
                std::vector<Atom> list{targets};
                for (const auto& d : data)
                    list.push_back(d.first);
                list.resize(list.size() + filler_count, XInternAtom(dpy, "FILLER", False));
                XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
                reply.property = r.property;
            }
            for (const auto& d : data)
                if (d.first == r.target &&
                    (!piece_list.empty() || (piece_size != 0 && d.second.size() > piece_size))) {
                    XSelectInput(dpy, r.requestor, PropertyChangeMask);
                    const long size = announce >= 0 ? long(announce) : long(d.second.size());
                    XChangeProperty(dpy, r.requestor, r.property, XInternAtom(dpy, "INCR", False),
                                    32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    sending.push_back(Sending{r.requestor, r.property, r.target, d.second, 0, 0});
                    reply.property = r.property;
                } else if (d.first == r.target) {
                    XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(d.second.data()),
                                    int(d.second.size()));
                    reply.property = r.property;
                }
            XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(dpy);
        }
    }

    // The next piece for a reader that deleted the one before; the empty
    // one after the last ends the transfer.
    void NextPiece(Window requestor, Atom property)
    {
        for (size_t i = 0; i < sending.size(); ++i) {
            Sending& s = sending[i];
            if (s.requestor != requestor || s.property != property)
                continue;
            if (how == kStopsMidway && s.sent > 0)
                return;
            if (how == kDrips) {
                if (s.sent >= 1000 * piece_size)
                    return;
                if (on_piece)
                    on_piece();
                const size_t at = s.sent % s.bytes.size();
                const size_t n = std::min(piece_size, s.bytes.size() - at);
                XChangeProperty(dpy, requestor, property, s.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(s.bytes.data() + at),
                                int(n));
                s.sent += piece_size;
                XFlush(dpy);
                return;
            }
            const size_t size =
                piece_list.empty() ? piece_size : piece_list[s.pieces++ % piece_list.size()];
            const size_t n = std::min(size, s.bytes.size() - s.sent);
            XChangeProperty(dpy, requestor, property, s.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(s.bytes.data() + s.sent),
                            int(n));
            s.sent += n;
            if (n == 0)
                sending.erase(sending.begin() + long(i));
            XFlush(dpy);
            return;
        }
    }

    struct Sending {
        Window requestor;
        Atom property;
        Atom type;
        std::string bytes;
        size_t sent;
        size_t pieces; // sent so far
    };

    Display* dpy;
    Answers how;
    size_t filler_count;
    size_t piece_size;
    std::function<void()> on_piece;
    std::vector<size_t> piece_list;
    std::atomic<long> announce{-1};
    std::mutex asked_lock;
    std::vector<std::string> asked;
    std::vector<Sending> sending;
    Window window = 0;
    std::vector<std::pair<Atom, std::string>> data;
    std::atomic<bool> stop{false};
    std::thread server;
};

#endif
