// Another program's copy read as a paste reads it, under an Xvfb server of
// its own (its largest request 16 MB): the owner, a client of its own on a
// thread (tests/support/xclipboard.h), offers the object stream of /MB
// megabytes in pieces of /KB kilobytes (INCR; xclip sends 1 MB pieces on
// such a server); the library's GetClipboardData reads it whole (the list
// of targets, then each piece read and deleted, the windows served between
// them, and the block the clipboard keeps), beside a plain client that
// reads the same bytes from the same owner as xclip does (the reference:
// it waits on its connection for each piece, reads and deletes it in one
// request, up to the empty one). Both end with the bytes in memory.
#include <benchmark/benchmark.h>

#include "bench/xvfbserver.h"
#include "tests/support/xclipboard.h"

#include <cstring>
#include <memory>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "w32/clipboard.h"
#include "w32/kernel.h"
#include "w32/winuser.h"
#include "w32/x11.h"

namespace {

char g_token;
HWND const kReader = reinterpret_cast<HWND>(&g_token);

std::string Stream(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4093) & 0xFF);
    return bytes;
}

// The owner for a benchmark's sizes, kept until the next one's.
XClipboardHolder* Owner(size_t size, size_t piece)
{
    static std::unique_ptr<XClipboardHolder> owner;
    static size_t held_size = 0, held_piece = 0;
    if (!owner || held_size != size || held_piece != piece) {
        owner.reset();
        owner.reset(new XClipboardHolder({{"Zuvi-1.0-stream", Stream(size)}},
                                         XClipboardHolder::kAnswers, 0, piece));
        held_size = size;
        held_piece = piece;
    }
    return owner->Holds() ? owner.get() : nullptr;
}

bool Start(benchmark::State& state)
{
    if (!XvfbServer::Ready() || !W32_X11InUse() || XvfbPeer() == nullptr ||
        Owner(size_t(state.range(0)) << 20, size_t(state.range(1)) << 10) == nullptr) {
        state.SkipWithError("Xvfb did not start");
        return false;
    }
    return true;
}

// The library's reading: the clipboard's block of the stream, whole.
size_t PasteRead()
{
    const UINT stream = RegisterClipboardFormatA("Zuvi-1.0-stream");
    if (!OpenClipboard(kReader))
        return 0;
    const HANDLE block = GetClipboardData(stream);
    const size_t size = block != nullptr ? GlobalSize(block) : 0;
    CloseClipboard();
    return size;
}

struct Notice {
    Window own;
    Atom into;
};

Bool IsNotice(Display*, XEvent* e, XPointer arg)
{
    const Notice& n = *reinterpret_cast<const Notice*>(arg);
    if (e->type == SelectionNotify)
        return e->xselection.requestor == n.own;
    return e->type == PropertyNotify && e->xproperty.window == n.own &&
           e->xproperty.atom == n.into && e->xproperty.state == PropertyNewValue;
}

// A property read whole and deleted (unless told to keep it) by the
// request that reads its end.
bool Take(Display* d, Window own, Atom into, std::string& out, Atom* type_out, bool keep = false)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, own, into, 0, 1L << 24, keep ? False : True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        type == None) {
        if (data != nullptr)
            XFree(data);
        return false;
    }
    *type_out = type;
    out.append(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
    XFree(data);
    return true;
}

// The reference: a plain client's reading of the stream.
size_t PlainRead(Display* d)
{
    static const Window own = [d] {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, w, PropertyChangeMask);
        return w;
    }();
    Notice n{own, XInternAtom(d, "PLAIN_SELECTION", False)};
    const Atom incr = XInternAtom(d, "INCR", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False),
                      XInternAtom(d, "Zuvi-1.0-stream", False), n.into, own, CurrentTime);
    XEvent e;
    do
        XIfEvent(d, &e, &IsNotice, reinterpret_cast<XPointer>(&n));
    while (e.type != SelectionNotify);
    if (e.xselection.property == None)
        return 0;
    std::string out;
    Atom type = None;
    if (!Take(d, own, n.into, out, &type, true))
        return 0;
    if (type != incr) {
        XDeleteProperty(d, own, n.into);
        return out.size();
    }
    // The notices until now are old (the announcement's own): deleting
    // the announcement asks for the first piece.
    XSync(d, False);
    while (XCheckIfEvent(d, &e, &IsNotice, reinterpret_cast<XPointer>(&n))) {}
    XDeleteProperty(d, own, n.into);
    out.clear();
    for (;;) {
        XIfEvent(d, &e, &IsNotice, reinterpret_cast<XPointer>(&n));
        if (e.type != PropertyNotify)
            continue;
        const size_t before = out.size();
        if (!Take(d, own, n.into, out, &type))
            return 0;
        if (out.size() == before)
            return out.size();
    }
}

void BM_PasteRead(benchmark::State& state)
{
    if (!Start(state))
        return;
    const size_t size = size_t(state.range(0)) << 20;
    for (auto _ : state)
        if (PasteRead() != size) {
            state.SkipWithError("the copy was not read whole");
            return;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_PlainRead(benchmark::State& state)
{
    if (!Start(state))
        return;
    const size_t size = size_t(state.range(0)) << 20;
    for (auto _ : state)
        if (PlainRead(XvfbPeer()) != size) {
            state.SkipWithError("the copy was not read whole");
            return;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// Each size's reference just before it, on the same owner.
#define BESIDE(mb, kb)                  \
    BENCHMARK(BM_PlainRead)             \
        ->Args({mb, kb})                \
        ->Iterations(4)                 \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime();                \
    BENCHMARK(BM_PasteRead)             \
        ->Args({mb, kb})                \
        ->Iterations(4)                 \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()
BESIDE(60, 1024);
BESIDE(60, 256);
BESIDE(16, 64);
BESIDE(4, 4);

} // namespace
