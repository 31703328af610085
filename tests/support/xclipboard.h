#ifndef TESTS_SUPPORT_XCLIPBOARD_H
#define TESTS_SUPPORT_XCLIPBOARD_H

// Another client of the X server holding the CLIPBOARD selection: it takes
// the selection on construction with these targets' bytes and serves them
// (and TARGETS) from a thread of its own until it ends, which lets the
// selection go with its connection. A silent holder takes the selection and
// answers no request at all, as a program that hangs; one without a target
// list answers TARGETS with text, as old programs do. A holder may list
// filler targets after its own, as many as asked (one atom over and over),
// as a program that would drown its readers.

#include <atomic>
#include <cstddef>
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

class XClipboardHolder {
public:
    enum Answers { kAnswers, kSilent, kNoTargetList };
    explicit XClipboardHolder(const std::vector<std::pair<std::string, std::string>>& offered,
                              Answers answers = kAnswers, size_t fillers = 0)
        : dpy(XOpenDisplay(nullptr)), how(answers), filler_count(fillers)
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
            if (e.type != SelectionRequest || how == kSilent)
                continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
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
    Answers how;
    size_t filler_count;
    Window window = 0;
    std::vector<std::pair<Atom, std::string>> data;
    std::atomic<bool> stop{false};
    std::thread server;
};

#endif
