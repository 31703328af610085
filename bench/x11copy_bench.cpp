// A window's copy to the screen under an Xvfb server of its own: the copy
// through the window's kept shared segment (the window layer's
// SetDIBitsToDevice, as a paint sends it) beside a fresh segment made and
// removed for the copy (shmget, shmat, attach and two round trips, detach,
// shmdt and shmctl: the reference), and beside the pixels sent in the
// request (XPutImage). Areas: a status line's field (76 x 7), a hover
// frame's box (240 x 180) and a whole view (1000 x 641). Each copy ends
// with a round trip, so that the server's part is counted too; "Stream"
// sends fifty copies and one round trip, as motions do. "bytes" is what
// went to the server per copy in requests. "Step": a marching frame's
// step of many small parts, from words given each time or kept.
#include <benchmark/benchmark.h>

#include "bench/xvfbserver.h"

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "w32/winuser.h"
#include "w32/x11.h"

namespace {

constexpr int kViewWidth = 1000, kViewHeight = 641;

// One window of the layer, shown, of the view's size.
HWND TheWindow()
{
    static HWND window = [] {
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Zuvi:Grail:1X:x11copy_bench:1:2";
        RegisterClassExA(&wc);
        HWND w = CreateWindowExA(0, wc.lpszClassName, "copie", WS_POPUP, 0, 0, kViewWidth,
                                 kViewHeight, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
        W32_X11Sync();
        return w;
    }();
    return window;
}

std::vector<uint32_t> Pixels(int w, int h, int k)
{
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = uint32_t(i * 2654435761u + unsigned(k));
    return bits;
}

bool Start(benchmark::State& state)
{
    if (!XvfbServer::Ready() || !W32_X11InUse() || TheWindow() == nullptr ||
        XvfbPeer() == nullptr) {
        state.SkipWithError("Xvfb did not start");
        return false;
    }
    return true;
}

void CopyKept(int w, int h, const std::vector<uint32_t>& bits)
{
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(TheWindow());
    SetDIBitsToDevice(dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits.data(), &info,
                      DIB_RGB_COLORS);
    ReleaseDC(TheWindow(), dc);
}

void Bytes(benchmark::State& state, const W32_X11CopyCounts& before, int64_t copies)
{
    const W32_X11CopyCounts after = W32_X11Copies();
    state.counters["bytes"] = double(after.bytes_sent - before.bytes_sent) / double(copies);
    state.counters["waits"] = double(after.waits - before.waits) / double(copies);
}

void BM_CopyKeptSegment(benchmark::State& state)
{
    if (!Start(state))
        return;
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<uint32_t> bits = Pixels(w, h, 1);
    const W32_X11CopyCounts before = W32_X11Copies();
    for (auto _ : state) {
        CopyKept(w, h, bits);
        W32_X11Sync();
    }
    Bytes(state, before, state.iterations());
}

void BM_CopyKeptSegmentStream(benchmark::State& state)
{
    if (!Start(state))
        return;
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<uint32_t> bits = Pixels(w, h, 2);
    const W32_X11CopyCounts before = W32_X11Copies();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i)
            CopyKept(w, h, bits);
        W32_X11Sync();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    Bytes(state, before, state.iterations() * 50);
}

// The reference: a segment made for the copy and removed after it.
void BM_CopyFreshSegment(benchmark::State& state)
{
    if (!Start(state))
        return;
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<uint32_t> bits = Pixels(w, h, 3);
    Display* d = XvfbPeer();
    const Window win = Window(W32_X11Window(TheWindow()));
    const int screen = DefaultScreen(d);
    GC gc = XCreateGC(d, win, 0, nullptr);
    for (auto _ : state) {
        XShmSegmentInfo info;
        XImage* image =
            XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap,
                            nullptr, &info, unsigned(w), unsigned(h));
        info.shmid =
            shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        image->data = info.shmaddr;
        XShmAttach(d, &info);
        for (int j = 0; j < h; ++j)
            std::memcpy(image->data + size_t(j) * size_t(image->bytes_per_line),
                        bits.data() + size_t(j) * size_t(w), size_t(w) * 4);
        XShmPutImage(d, win, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h), False);
        XSync(d, False);
        XShmDetach(d, &info);
        XSync(d, False);
        shmdt(info.shmaddr);
        shmctl(info.shmid, IPC_RMID, nullptr);
        image->data = nullptr;
        XDestroyImage(image);
    }
    XFreeGC(d, gc);
    state.counters["bytes"] = 0;
}

// The pixels in the request.
void BM_CopyInRequest(benchmark::State& state)
{
    if (!Start(state))
        return;
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> bits = Pixels(w, h, 4);
    Display* d = XvfbPeer();
    const Window win = Window(W32_X11Window(TheWindow()));
    const int screen = DefaultScreen(d);
    GC gc = XCreateGC(d, win, 0, nullptr);
    XImage* image =
        XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0,
                     reinterpret_cast<char*>(bits.data()), unsigned(w), unsigned(h), 32, w * 4);
    for (auto _ : state) {
        XPutImage(d, win, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
        XSync(d, False);
    }
    image->data = nullptr;
    XDestroyImage(image);
    XFreeGC(d, gc);
    state.counters["bytes"] = double(size_t(w) * size_t(h) * 4);
}

// A marching frame's step: small parts along the four sides of a frame of
// side x side pixels (a dash's length by 3 pixels across), as a kept step
// sends them, in one call and one send, and a round trip. Their words
// given each time (through the window's segment: the reference) beside
// words kept once in a segment of their own.
struct StepParts {
    std::vector<RECT> parts;
    std::vector<DWORD> words;
};

StepParts FrameParts(int side)
{
    StepParts s;
    const LONG x0 = 20, y0 = 20, dash = 12;
    for (LONG t = 0; t + dash <= side; t += 2 * dash) {
        s.parts.push_back(RECT{x0 + t, y0, x0 + t + dash, y0 + 3});
        s.parts.push_back(RECT{x0 + t, y0 + side - 3, x0 + t + dash, y0 + side});
        s.parts.push_back(RECT{x0, y0 + t, x0 + 3, y0 + t + dash});
        s.parts.push_back(RECT{x0 + side - 3, y0 + t, x0 + side, y0 + t + dash});
    }
    for (const RECT& r : s.parts)
        for (LONG n = (r.right - r.left) * (r.bottom - r.top); n > 0; --n)
            s.words.push_back(DWORD(s.words.size() * 2654435761u) & 0xFFFFFFu);
    return s;
}

void SendStep(const StepParts& s, const W32_KeptWords* kept)
{
    const DWORD was = GdiSetBatchLimit(DWORD(s.parts.size()) + 1);
    HDC dc = GetDC(TheWindow());
    if (kept != nullptr)
        W32_SetKeptWordsToDevice(dc, s.parts.data(), int(s.parts.size()), kept);
    else
        W32_SetWordsToDevice(dc, s.parts.data(), int(s.parts.size()), s.words.data());
    ReleaseDC(TheWindow(), dc);
    GdiFlush();
    GdiSetBatchLimit(was);
}

void BM_StepFromWords(benchmark::State& state)
{
    if (!Start(state))
        return;
    const StepParts s = FrameParts(int(state.range(0)));
    for (auto _ : state) {
        SendStep(s, nullptr);
        W32_X11Sync();
    }
    state.counters["parts"] = double(s.parts.size());
}

void BM_StepFromKeptWords(benchmark::State& state)
{
    if (!Start(state))
        return;
    const StepParts s = FrameParts(int(state.range(0)));
    W32_KeptWords* kept = W32_KeepWords(s.words.data(), s.words.size());
    for (auto _ : state) {
        SendStep(s, kept);
        W32_X11Sync();
    }
    W32_FreeKeptWords(kept);
    state.counters["parts"] = double(s.parts.size());
}

#define AREAS Args({76, 7})->Args({64, 64})->Args({240, 180})->Args({kViewWidth, kViewHeight})
BENCHMARK(BM_CopyKeptSegment)->AREAS;
BENCHMARK(BM_CopyFreshSegment)->AREAS;
BENCHMARK(BM_CopyInRequest)->AREAS;
BENCHMARK(BM_CopyKeptSegmentStream)->Args({240, 180})->Args({kViewWidth, kViewHeight});
BENCHMARK(BM_StepFromWords)->Arg(200)->Arg(600);
BENCHMARK(BM_StepFromKeptWords)->Arg(200)->Arg(600);

} // namespace
