// The X11 clipboard's transfers in pieces and their limits; see x11clip.h.
#include "w32/x11clip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include <poll.h>
#include <time.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include "w32/backend.h"
#include "w32/systime.h"
#include "w32/x11.h"

namespace {

// The errors the server sent, by request number and code, until the
// transfers look at them (a few hundred kept at most).
std::mutex g_errors_lock;
std::deque<std::pair<unsigned long, unsigned char>> g_errors;

// The time tests made the transfers' clock skip, and the test clock's
// reading when last seen (while one is set).
std::atomic<unsigned long long> g_skipped{0};
std::mutex g_fake_lock;
bool g_fake_known = false;
long long g_fake_last = 0;

// The causes the user is told, in ISO 8859-1.
constexpr const char* kNoAnswer = "l'autre programme n'a pas r\xe9pondu \xe0 temps";
constexpr const char* kNoNextPiece =
    "l'autre programme n'en a pas envoy\xe9 la suite dans les 5 secondes";
constexpr const char* kRefused = "l'autre programme l'a refus\xe9";
constexpr const char* kTooBig = "il d\xe9passe 1 Go";
constexpr const char* kNotWhole =
    "l'autre programme ne l'a pas envoy\xe9 en entier dans les 30 secondes";
constexpr const char* kNotRead = "l'autre programme n'en a pas lu la suite dans les 5 secondes";
constexpr const char* kGone = "l'autre programme est parti";
constexpr const char* kServerRefused = "le serveur X a refus\xe9 les donn\xe9"
                                       "es";

} // namespace

unsigned long long W32_X11TransferClock()
{
    // The test clock, frozen between its moves, stops no limit: only its
    // moves count, on top of the time that runs.
    long long fake = 0;
    if (W32_ReadTestClock(fake)) {
        std::lock_guard<std::mutex> guard(g_fake_lock);
        if (g_fake_known && fake > g_fake_last)
            g_skipped += (unsigned long long)(fake - g_fake_last);
        g_fake_known = true;
        g_fake_last = fake;
    } else {
        std::lock_guard<std::mutex> guard(g_fake_lock);
        g_fake_known = false;
    }
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const unsigned long long now =
        (unsigned long long)(ts.tv_sec) * 1000ull + (unsigned long long)(ts.tv_nsec) / 1000000ull;
    return now + g_skipped.load();
}

void W32_X11AdvanceTransferClock(unsigned long long milliseconds)
{
    g_skipped += milliseconds;
}

void W32_X11NoteError(unsigned long serial, unsigned char code)
{
    std::lock_guard<std::mutex> guard(g_errors_lock);
    if (g_errors.size() >= 256)
        g_errors.pop_front();
    g_errors.emplace_back(serial, code);
}

W32_X11Transfers::W32_X11Transfers(Display* d, std::recursive_mutex& l, Window window,
                                   const Atom (&a)[A_GIVEN], unsigned long& taken, const int& fixes,
                                   std::function<void(const XEvent&)> n)
    : dpy(d), lock(l), clip_window(window), events_taken(taken), fixes_event(fixes),
      notice(std::move(n))
{
    std::copy(a, a + A_GIVEN, atoms);
    const char* names[] = {"TIMESTAMP", "MULTIPLE", "ATOM_PAIR", "_ZUVI_TIMESTAMP"};
    XInternAtoms(dpy, const_cast<char**>(names), A_COUNT - A_GIVEN, False, atoms + A_GIVEN);
}

// The most bytes one request of the server may carry as a property's
// value (its largest request, less the request's own head).
size_t W32_X11Transfers::LargestPut() const
{
    long units = XExtendedMaxRequestSize(dpy);
    if (units <= 0)
        units = XMaxRequestSize(dpy);
    const size_t bytes = size_t(units) * 4;
    return bytes > 1024 ? bytes - 1024 : 0;
}

// Events of the clipboard taken aside by the pump (under the lock):
// other programs' requests and the owner's changes wait for the end of
// the turn; a reader's deletion of a piece brings the next one at once
// (it calls nothing outside this backend).
bool W32_X11Transfers::TakenForClipboard(const XEvent& e)
{
    if (e.type == SelectionRequest ||
        (fixes_event >= 0 && e.type == fixes_event + XFixesSelectionNotify)) {
        clip_waiting.push_back(e);
        return true;
    }
    if (e.type != PropertyNotify || e.xproperty.state != PropertyDelete)
        return false;
    for (Sending& s : sending)
        if (s.incremental && !s.ended && s.requestor == e.xproperty.window &&
            s.property == e.xproperty.atom) {
            NextPiece(s);
            return true;
        }
    return false;
}

// The end of a turn of the pump: the transfers under way are looked
// at, then the requests and notices that waited are served, when the
// gate lets them through and no service runs already on the way here.
void W32_X11Transfers::ServeClipboard()
{
    std::vector<std::string> failed;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (!sending.empty())
            CheckTransfers(failed);
    }
    for (const std::string& cause : failed)
        W32_ClipboardCopyFailed(cause);
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (clip_serving || clip_waiting.empty())
                return;
        }
        if (!W32_ClipboardMayServe())
            return;
        XEvent e;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (clip_serving || clip_waiting.empty())
                return;
            e = clip_waiting.front();
            clip_waiting.pop_front();
            clip_serving = true;
        }
        if (e.type == SelectionRequest)
            Serve(e.xselectionrequest);
        else
            notice(e);
        std::lock_guard<std::recursive_mutex> guard(lock);
        clip_serving = false;
    }
}

// Ends the transfers the server refused (a refused piece, a reader's
// window gone), those whose reader read no piece in time, and those
// ended whose last request the server has handled. A reader gone before
// any of the bytes reached it asked for nothing anybody waits for: its
// end is not told. The reader's window is let go when no other transfer
// to it is under way.
void W32_X11Transfers::CheckTransfers(std::vector<std::string>& failed)
{
    const unsigned long handled = LastKnownRequestProcessed(dpy);
    std::deque<std::pair<unsigned long, unsigned char>> errors;
    {
        std::lock_guard<std::mutex> guard(g_errors_lock);
        errors.swap(g_errors);
    }
    const unsigned long long now = W32_X11TransferClock();
    for (auto it = sending.begin(); it != sending.end();) {
        unsigned char refusal = 0;
        for (const auto& error : errors)
            if (std::find(it->serials.begin(), it->serials.end(), error.first) != it->serials.end())
                refusal = error.second;
        if (refusal == BadWindow && it->sent == 0) {
            it->selected = false;
        } else if (refusal != 0) {
            if (refusal == BadWindow)
                it->selected = false;
            failed.push_back(refusal == BadWindow ? kGone : kServerRefused);
        } else if (it->ended) {
            if (handled < it->serials.back()) {
                ++it;
                continue;
            }
        } else if (now < it->deadline) {
            ++it;
            continue;
        } else {
            failed.push_back(kNotRead);
        }
        const Window reader = it->requestor;
        const bool selected = it->selected;
        it = sending.erase(it);
        if (selected && std::none_of(sending.begin(), sending.end(), [reader](const Sending& s) {
                return s.selected && s.requestor == reader;
            })) {
            XSelectInput(dpy, reader, NoEventMask);
            XFlush(dpy);
        }
    }
}

// Writes a target's bytes for another program into its property: in
// one request when one holds them, else announced (INCR, with the
// size) and sent in pieces, each as the reader deletes the one before.
void W32_X11Transfers::Put(Window requestor, Atom property, Atom type, const char* bytes,
                           size_t size)
{
    Sending s;
    s.requestor = requestor;
    s.property = property;
    s.type = type;
    if (size <= LargestPut()) {
        s.serials.push_back(NextRequest(dpy));
        XChangeProperty(dpy, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes), int(size));
        s.ended = true;
    } else {
        s.bytes.assign(bytes, size);
        s.incremental = true;
        // Its deletions are told to this process from now on.
        // (The root window is selected so for good: the stacking of the
        // windows is read from its properties.)
        s.selected = requestor != DefaultRootWindow(dpy);
        s.serials.push_back(NextRequest(dpy));
        XSelectInput(dpy, requestor, PropertyChangeMask);
        const long total = long(std::min<size_t>(size, 0x7FFFFFFF));
        s.serials.push_back(NextRequest(dpy));
        XChangeProperty(dpy, requestor, property, atoms[A_INCR], 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&total), 1);
    }
    s.deadline = W32_X11TransferClock() + kPieceWait;
    sending.push_back(std::move(s));
}

// The next piece of a transfer in pieces; the empty one after the last.
void W32_X11Transfers::NextPiece(Sending& s)
{
    const size_t n = std::min(std::min(kMostPiece, LargestPut()), s.bytes.size() - s.sent);
    s.serials.push_back(NextRequest(dpy));
    XChangeProperty(dpy, s.requestor, s.property, s.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(s.bytes.data() + s.sent), int(n));
    s.sent += n;
    if (n == 0) {
        s.ended = true;
        std::string().swap(s.bytes);
    }
    s.deadline = W32_X11TransferClock() + kPieceWait;
    XFlush(dpy);
}

// The owner's bytes of the clipboard in a target, however it sends
// them: in its answer's property or in pieces (INCR) up to an empty
// one. False when it refuses, does not answer within wait_ms, lets a
// piece wait more than 5 s or sends more than 1 GB; read_cause says
// why then. With a limit, at most that many 32-bit units of the answer
// are read.
bool W32_X11Transfers::Convert(Atom target, std::string& out, int* format_out, long most_units,
                               int wait_ms, int whole_ms, size_t most_bytes,
                               const std::function<void()>& meanwhile)
{
    read_cause.clear();
    const unsigned long long start = W32_X11TransferClock();
    // An answer that came too late for an earlier request is no answer
    // to this one.
    XEvent stale;
    while (XCheckTypedWindowEvent(dpy, clip_window, SelectionNotify, &stale))
        ++events_taken;
    XDeleteProperty(dpy, clip_window, atoms[A_SELECTION]);
    XConvertSelection(dpy, atoms[A_CLIPBOARD], target, atoms[A_SELECTION], clip_window,
                      CurrentTime);
    XFlush(dpy);
    const int answer_ms = std::max(0, std::min(wait_ms, whole_ms));
    const unsigned long long until = start + unsigned(answer_ms);
    while (W32_X11TransferClock() < until) {
        XEvent e;
        if (XCheckTypedWindowEvent(dpy, clip_window, SelectionNotify, &e)) {
            ++events_taken;
            if (e.xselection.target != target)
                continue;
            if (e.xselection.property == None) {
                read_cause = kRefused;
                return false;
            }
            size_t announced = 0;
            if (Announced(clip_window, atoms[A_SELECTION], announced))
                return ReadPieces(out, format_out, std::min(wait_ms, kPieceWait), whole_ms,
                                  most_bytes, most_units > 0, start, meanwhile, announced);
            const bool read =
                ReadWhole(clip_window, atoms[A_SELECTION], out, format_out, most_units);
            XDeleteProperty(dpy, clip_window, atoms[A_SELECTION]);
            if (!read)
                read_cause = kRefused;
            return read;
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, 10);
        if (meanwhile)
            meanwhile();
    }
    read_cause = wait_ms > whole_ms ? kNotWhole : kNoAnswer;
    return false;
}

bool W32_X11Transfers::Announced(Window w, Atom property, size_t& size)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    size = 0;
    XGetWindowProperty(dpy, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    // The announcement's value is the least the copy holds (32 bits,
    // which Xlib gives as a long).
    if (type == atoms[A_INCR] && format == 32 && count == 1 && data != nullptr)
        size = size_t(static_cast<unsigned long>(*reinterpret_cast<long*>(data)) & 0xFFFFFFFFul);
    if (data != nullptr)
        XFree(data);
    return type == atoms[A_INCR];
}

bool W32_X11Transfers::ReadPieces(std::string& out, int* format_out, int piece_ms, int whole_ms,
                                  size_t most_bytes, bool cut, unsigned long long start,
                                  const std::function<void()>& meanwhile, size_t announced)
{
    out.clear();
    // The pieces go straight into room made for the size announced (the
    // least the copy holds): no copy of the bytes so far at each growth.
    // Untouched, the room costs no memory; an owner that announces more
    // than it sends has it given back with the bytes.
    if (announced > 0) {
        try {
            out.reserve(std::min(announced, most_bytes));
        } catch (const std::bad_alloc&) {}
    }
    // The announcement's own notices are old: a piece comes only once
    // the announcement is deleted.
    XSync(dpy, False);
    XEvent stale;
    while (XCheckTypedWindowEvent(dpy, clip_window, PropertyNotify, &stale))
        ++events_taken;
    XDeleteProperty(dpy, clip_window, atoms[A_SELECTION]);
    XFlush(dpy);
    const unsigned long long whole_until = start + unsigned(std::max(0, whole_ms));
    unsigned long long until = W32_X11TransferClock() + unsigned(std::max(0, piece_ms));
    for (;;) {
        const unsigned long long now = W32_X11TransferClock();
        if (now >= whole_until) {
            // However the pieces come, the reading as a whole has its bound.
            std::string().swap(out);
            read_cause = whole_ms > piece_ms ? kNotWhole : kNoAnswer;
            return false;
        }
        if (now >= until)
            break;
        XEvent e;
        if (!XCheckTypedWindowEvent(dpy, clip_window, PropertyNotify, &e)) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            ::poll(&p, 1, 10);
            if (meanwhile)
                meanwhile();
            continue;
        }
        ++events_taken;
        if (e.xproperty.atom != atoms[A_SELECTION] || e.xproperty.state != PropertyNewValue)
            continue;
        // The piece goes on the end of the bytes so far, and its property
        // is deleted by the request that reads its last part (which asks
        // the owner for the next).
        const size_t before = out.size();
        int format = 0;
        const bool read = TakePiece(clip_window, atoms[A_SELECTION], out, &format);
        XFlush(dpy);
        if (!read) {
            std::string().swap(out);
            read_cause = kRefused;
            return false;
        }
        if (out.size() == before)
            return true;
        if (format_out != nullptr)
            *format_out = format;
        if (out.size() > most_bytes) {
            if (cut) {
                out.resize(most_bytes);
                return true;
            }
            std::string().swap(out);
            read_cause = kTooBig;
            return false;
        }
        // Pieces that come at once still leave the windows painted.
        if (meanwhile)
            meanwhile();
        until = W32_X11TransferClock() + unsigned(std::max(0, piece_ms));
    }
    std::string().swap(out);
    read_cause = kNoNextPiece;
    return false;
}

bool W32_X11Transfers::OwedWhileReading(const XEvent& e) const
{
    if (e.type == SelectionRequest)
        return true;
    if (e.type != PropertyNotify || e.xproperty.state != PropertyDelete ||
        e.xproperty.window == clip_window)
        return false;
    for (const Sending& s : sending)
        if (s.incremental && !s.ended && s.requestor == e.xproperty.window &&
            s.property == e.xproperty.atom)
            return true;
    return false;
}

// A property however long (or its first most_units 32-bit units when
// that is not 0), its items as the process holds them.
bool W32_X11Transfers::ReadWhole(Window w, Atom property, std::string& out, int* format_out,
                                 long most_units)
{
    out.clear();
    if (format_out != nullptr)
        *format_out = 0;
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const long length = most_units > 0 ? most_units - offset : 1L << 20;
        if (XGetWindowProperty(dpy, w, property, offset, length, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            type == None || type == atoms[A_INCR]) {
            if (data != nullptr)
                XFree(data);
            return false;
        }
        const size_t item = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        out.append(reinterpret_cast<const char*>(data), size_t(count) * item);
        if (format_out != nullptr)
            *format_out = format;
        XFree(data);
        // Offsets count 32-bit units of the property.
        offset += long(size_t(count) * size_t(format) / 32);
        if (after == 0 || (most_units > 0 && offset >= most_units))
            return true;
    }
}

bool W32_X11Transfers::TakePiece(Window w, Atom property, std::string& out, int* format_out)
{
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Deleted by the request that reads to its end, as one that asks
        // for its deletion does then (and only then).
        if (XGetWindowProperty(dpy, w, property, offset, 1L << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            type == None || type == atoms[A_INCR]) {
            if (data != nullptr)
                XFree(data);
            // What is left of the property goes all the same.
            if (type != None)
                XDeleteProperty(dpy, w, property);
            return false;
        }
        const size_t item = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        out.append(reinterpret_cast<const char*>(data), size_t(count) * item);
        if (format_out != nullptr)
            *format_out = format;
        XFree(data);
        offset += long(size_t(count) * size_t(format) / 32);
        if (after == 0)
            return true;
    }
}

void W32_X11Transfers::Serve(const XSelectionRequestEvent& r)
{
    // The targets asked, each with its property: one, or the pairs a
    // MULTIPLE request lists in its property (the reader's window's).
    const bool multiple = r.target == atoms[A_MULTIPLE];
    std::vector<Atom> pairs;
    // A target offered with its bytes only promised has them made
    // first, outside this lock: the renderer may take any lock of the
    // process.
    std::vector<std::string> asked;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (r.selection == atoms[A_CLIPBOARD] && clip_owned) {
            if (!multiple) {
                pairs = {r.target, r.property != None ? r.property : r.target};
            } else if (r.property != None) {
                std::string bytes;
                int format = 0;
                if (ReadWhole(r.requestor, r.property, bytes, &format) && format == 32) {
                    pairs.resize(bytes.size() / sizeof(Atom) / 2 * 2);
                    std::memcpy(pairs.data(), bytes.data(), pairs.size() * sizeof(Atom));
                }
            }
            for (size_t i = 0; i < pairs.size(); i += 2)
                for (const auto& entry : clip_offered)
                    if (entry.first == pairs[i] &&
                        std::find(asked.begin(), asked.end(), entry.second) == asked.end())
                        asked.push_back(entry.second);
        }
    }
    for (const std::string& target : asked)
        W32_MakeClipboardOffer(target);
    std::lock_guard<std::recursive_mutex> guard(lock);
    XSelectionEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.display = dpy;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    if (r.selection == atoms[A_CLIPBOARD] && clip_owned) {
        if (!multiple) {
            if (ServeTarget(r.requestor, pairs[0], pairs[1]))
                reply.property = pairs[1];
        } else if (!pairs.empty()) {
            // Each pair served in turn; a target not given has its
            // property replaced by None in the list written back.
            for (size_t i = 0; i < pairs.size(); i += 2)
                if (pairs[i] == atoms[A_MULTIPLE] || pairs[i + 1] == None ||
                    !ServeTarget(r.requestor, pairs[i], pairs[i + 1]))
                    pairs[i + 1] = None;
            XChangeProperty(dpy, r.requestor, r.property, atoms[A_ATOM_PAIR], 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
            reply.property = r.property;
        }
    }
    XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(dpy);
}

bool W32_X11Transfers::ServeTarget(Window requestor, Atom target, Atom property)
{
    // The bytes stay in the clipboard's store until asked for, and are
    // copied only for a transfer in pieces.
    bool text = false;
    for (const auto& entry : clip_offered)
        text = text || entry.first == XA_STRING;
    if (target == atoms[A_TARGETS]) {
        std::vector<Atom> list{atoms[A_TARGETS], atoms[A_TIMESTAMP], atoms[A_MULTIPLE]};
        if (text)
            list.push_back(atoms[A_UTF8]);
        for (const auto& entry : clip_offered)
            list.push_back(entry.first);
        XChangeProperty(dpy, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
        return true;
    }
    if (target == atoms[A_TIMESTAMP]) {
        if (clip_time == CurrentTime)
            return false;
        // An INTEGER of 32 bits, which Xlib takes as a long.
        long time = long(clip_time);
        XChangeProperty(dpy, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
        return true;
    }
    if (target == atoms[A_UTF8] && text) {
        // The clipboard's text is ISO 8859-1.
        std::string utf8;
        W32_ReadClipboardOffer("STRING", [&utf8](const char* bytes, size_t size) {
            for (size_t i = 0; i < size; ++i) {
                const unsigned char c = static_cast<unsigned char>(bytes[i]);
                if (c < 0x80) {
                    utf8.push_back(char(c));
                } else {
                    utf8.push_back(char(0xC0 | (c >> 6)));
                    utf8.push_back(char(0x80 | (c & 0x3F)));
                }
            }
        });
        Put(requestor, property, atoms[A_UTF8], utf8.data(), utf8.size());
        return true;
    }
    for (const auto& entry : clip_offered)
        if (entry.first == target)
            return W32_ReadClipboardOffer(entry.second, [&](const char* bytes, size_t size) {
                Put(requestor, property, target, bytes, size);
            });
    return false;
}

namespace {

// The events a message box's loop takes for the transfers: other programs'
// requests, and a reader's deletion of a piece of a transfer under way.
Bool ForTransfers(Display*, XEvent* e, XPointer self)
{
    const W32_X11Transfers& t = *reinterpret_cast<const W32_X11Transfers*>(self);
    if (e->type == SelectionRequest)
        return True;
    if (e->type != PropertyNotify || e->xproperty.state != PropertyDelete)
        return False;
    for (const W32_X11Transfers::Sending& s : t.sending)
        if (s.incremental && !s.ended && s.requestor == e->xproperty.window &&
            s.property == e->xproperty.atom)
            return True;
    return False;
}

Bool IsStamp(Display*, XEvent* e, XPointer self)
{
    const W32_X11Transfers& t = *reinterpret_cast<const W32_X11Transfers*>(self);
    return e->type == PropertyNotify && e->xproperty.window == t.clip_window &&
           e->xproperty.atom == t.atoms[W32_X11Transfers::A_STAMP];
}

} // namespace

void W32_X11Transfers::ServeDuringBox()
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        XEventsQueued(dpy, QueuedAfterFlush);
        XEvent e;
        while (XCheckIfEvent(dpy, &e, ForTransfers, reinterpret_cast<XPointer>(this))) {
            ++events_taken;
            TakenForClipboard(e);
        }
    }
    // The requests only: the notices of a new owner wait for the loop.
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (clip_serving ||
                std::none_of(clip_waiting.begin(), clip_waiting.end(),
                             [](const XEvent& e) { return e.type == SelectionRequest; }))
                return;
        }
        if (!W32_ClipboardMayServe())
            return;
        XEvent e;
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            if (clip_serving)
                return;
            auto it = std::find_if(clip_waiting.begin(), clip_waiting.end(),
                                   [](const XEvent& w) { return w.type == SelectionRequest; });
            if (it == clip_waiting.end())
                return;
            e = *it;
            clip_waiting.erase(it);
            clip_serving = true;
        }
        Serve(e.xselectionrequest);
        std::lock_guard<std::recursive_mutex> guard(lock);
        clip_serving = false;
    }
}

int W32_X11Transfers::WakeWithin()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const unsigned long long now = W32_X11TransferClock();
    long long soonest = -1;
    // A transfer ended waits on nothing but the server's word, which wakes
    // the loop when it comes.
    for (const Sending& s : sending)
        if (!s.ended) {
            const long long left = s.deadline > now ? (long long)(s.deadline - now) : 0;
            if (soonest < 0 || left < soonest)
                soonest = left;
        }
    return soonest < 0 ? -1 : int(std::min<long long>(soonest, 1 << 30));
}

Time W32_X11Transfers::ServerTime()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    XChangeProperty(dpy, clip_window, atoms[A_STAMP], XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    // The notice is in the queue once the server has answered the sync.
    XSync(dpy, False);
    XEvent e;
    if (!XCheckIfEvent(dpy, &e, IsStamp, reinterpret_cast<XPointer>(this)))
        return CurrentTime;
    ++events_taken;
    return e.xproperty.time;
}
