#ifndef W32_X11CLIP_H
#define W32_X11CLIP_H

// The X11 clipboard's transfers: other programs' requests served while the
// program owns the clipboard (the bytes in one property, or in pieces as
// the reader deletes each, INCR), another owner's bytes read (whole or in
// pieces), and the time limits of both, on one clock.
//
// Internal to w32/: the X11 backend holds one, on its connection and lock.

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

// The clock of the transfers' limits, in milliseconds: a monotonic clock
// that always runs, moved on by the moves of the platform's test clock
// while one is set and by W32_X11AdvanceTransferClock, so that a test runs
// a limit out without waiting for it, and a test clock frozen between its
// moves holds no transfer for ever.
unsigned long long W32_X11TransferClock();

// Keeps an error the server sent (its request number and code) for the
// transfers to look at: a piece of a copy is written without waiting for
// the server's word, and a refusal ends its transfer at the next turn.
void W32_X11NoteError(unsigned long serial, unsigned char code);

class W32_X11Transfers {
public:
    // The atoms the transfers use: those the backend gives, in this order,
    // then those they name themselves.
    enum {
        A_CLIPBOARD,
        A_TARGETS,
        A_UTF8,
        A_SELECTION,
        A_INCR,
        A_GIVEN,
        A_TIMESTAMP = A_GIVEN,
        A_MULTIPLE,
        A_ATOM_PAIR,
        A_STAMP,
        A_COUNT
    };

    // On the backend's connection and lock; clip_window is the window that
    // owns the clipboard and receives what is read; events_taken counts
    // the events taken from the connection; fixes_event is the first event
    // number of XFixes (-1 without it), whose notices of a new owner wait
    // with the requests and are handed to notice when served.
    W32_X11Transfers(Display* dpy, std::recursive_mutex& lock, Window clip_window,
                     const Atom (&atoms)[A_GIVEN], unsigned long& events_taken,
                     const int& fixes_event, std::function<void(const XEvent&)> notice);

    // A target's bytes going to another program, in one request or in
    // pieces: the requestor's property, the type, the bytes still to send
    // (kept for a transfer in pieces), the last piece written, the time
    // by which the reader must take it, and the numbers of its requests.
    struct Sending {
        Window requestor = None;
        Atom property = None;
        Atom type = None;
        std::string bytes;
        size_t sent = 0;
        bool incremental = false;
        bool ended = false;
        unsigned long long deadline = 0;
        std::vector<unsigned long> serials;
        // Whether the reader's window was selected for its property changes
        // for this transfer (let go when the last transfer to it ends).
        bool selected = false;
    };

    // The time limits and sizes of the clipboard's transfers: another
    // program answers a request within 5 s (1 s for its list of targets),
    // and each piece of bytes it sends in pieces, or reads, comes within
    // 5 s of the one before; a copy read from another program holds 1 GB
    // at most; a copy sent in pieces goes 1 MB at a time at most.
    static constexpr int kAnswerWait = 5000;
    static constexpr int kTargetsWait = 1000;
    static constexpr int kPieceWait = 5000;
    static constexpr size_t kMostRead = size_t(1) << 30;
    static constexpr size_t kMostPiece = size_t(1) << 20;
    // A copy read from another program comes whole within 30 s, however
    // its pieces come (each within 5 s of the one before, or not).
    static constexpr int kWholeWait = 30000;

    // The most bytes one request of the server may carry as a property's
    // value (its largest request, less the request's own head).
    size_t LargestPut() const;

    // Events of the clipboard taken aside by the pump (under the lock):
    // other programs' requests and the owner's changes wait for the end of
    // the turn; a reader's deletion of a piece brings the next one at once
    // (it calls nothing outside this backend).
    bool TakenForClipboard(const XEvent& e);

    // The end of a turn of the pump: the transfers under way are looked
    // at, then the requests and notices that waited are served, when the
    // gate lets them through and no service runs already on the way here.
    void ServeClipboard();

    // While a message box holds the thread that pumps: other programs'
    // requests and the pieces their readers ask for, taken out of the
    // queue and served (the rest of the queue stays as it is, for the loop
    // after the box). The ends of transfers are told by the loop then.
    void ServeDuringBox();

    // How long the loop may wait before a transfer's limit runs out, in
    // milliseconds (0: now; -1: no transfer waits on a reader).
    int WakeWithin();

    // The server's time now, for the ownership of the clipboard (read from
    // the notice of an empty change of a property of the clipboard's window;
    // CurrentTime should the notice not come).
    Time ServerTime();

    // Ends the transfers the server refused (a refused piece, a reader's
    // window gone), those whose reader read no piece in time, and those
    // ended whose last request the server has handled.
    void CheckTransfers(std::vector<std::string>& failed);

    // Writes a target's bytes for another program into its property: in
    // one request when one holds them, else announced (INCR, with the
    // size) and sent in pieces, each as the reader deletes the one before.
    void Put(Window requestor, Atom property, Atom type, const char* bytes, size_t size);

    // The next piece of a transfer in pieces; the empty one after the last.
    void NextPiece(Sending& s);

    // The owner's bytes of the clipboard in a target, however it sends
    // them: in its answer's property or in pieces (INCR) up to an empty
    // one. False when it refuses, does not answer within wait_ms, lets a
    // piece wait more than 5 s (wait_ms when shorter), sends more than
    // most_bytes or takes more than whole_ms in all; read_cause says why
    // then. With a limit, at most that many 32-bit units of an answer in
    // one property are read (and most_bytes of one in pieces, the rest
    // left unread). `meanwhile`, when given, runs between the looks at the
    // connection (the backend paints and serves there).
    bool Convert(Atom target, std::string& out, int* format_out = nullptr, long most_units = 0,
                 int wait_ms = kAnswerWait, int whole_ms = kWholeWait,
                 size_t most_bytes = kMostRead, const std::function<void()>& meanwhile = {});

    // The pieces of an owner's answer in pieces: each is read and deleted,
    // which asks for the next, until an empty one; each within piece_ms of
    // the one before, all within whole_ms of `start` and most_bytes at
    // most (cut there, and read so far, when `cut`). Room is made at
    // first for the size the owner announced (`announced`).
    bool ReadPieces(std::string& out, int* format_out, int piece_ms, int whole_ms,
                    size_t most_bytes, bool cut, unsigned long long start,
                    const std::function<void()>& meanwhile, size_t announced = 0);

    // Whether the property holds an announcement of bytes in pieces
    // (INCR), and the size it announces then (the least they hold; 0 when
    // it names none).
    bool Announced(Window w, Atom property, size_t& size);

    // One piece of an owner's answer in pieces appended to out, its
    // property deleted by the request that reads its end; false when
    // there is no such property (or an announcement in its place).
    bool TakePiece(Window w, Atom property, std::string& out, int* format_out);

    // Whether a reading must not leave the event waiting: another
    // program's request, or its reader's deletion of a piece this program
    // sends it (under the lock).
    bool OwedWhileReading(const XEvent& e) const;

    // A property however long (or its first most_units 32-bit units when
    // that is not 0), its items as the process holds them.
    bool ReadWhole(Window w, Atom property, std::string& out, int* format_out = nullptr,
                   long most_units = 0);

    void Serve(const XSelectionRequestEvent& r);

    // Writes one target into a property of the reader's window (TARGETS,
    // TIMESTAMP, the text as UTF-8 or a target offered); false when this
    // process has no such target or could not give it.
    bool ServeTarget(Window requestor, Atom target, Atom property);

    Display* dpy;
    std::recursive_mutex& lock;
    Window clip_window;
    Atom atoms[A_COUNT];
    unsigned long& events_taken;
    const int& fixes_event;
    std::function<void(const XEvent&)> notice;
    // The targets this process offers on the clipboard, each with its name
    // (their bytes stay in the clipboard's store), and whether it owns the
    // clipboard.
    std::vector<std::pair<Atom, std::string>> clip_offered;
    bool clip_owned = false;
    // The server's time at which this process took the clipboard.
    Time clip_time = CurrentTime;
    std::list<Sending> sending;
    // Other programs' requests and the clipboard's notices waiting for the
    // end of the pump's turn; whether one is being served.
    std::deque<XEvent> clip_waiting;
    bool clip_serving = false;
    // Why the last reading of another program's copy failed ("": it did not).
    std::string read_cause;
};

#endif
