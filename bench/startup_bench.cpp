// Start-up to the first painted window, under an Xvfb server of its own:
// a program of the library (bench/startup_app.cpp: its App opens an
// 800 x 600 window with a few views) from its exec until its first paint
// has reached the X server, beside a bare Xlib program that maps and
// paints one window (bench/startup_xlib.cpp). Each run is a new process,
// which writes a byte to the socket named by ZUVI_BENCH_READY_FD once its
// paint is at the server; the time is taken from the fork to that byte,
// or to the moment the screen shows the middle of the window painted
// (0x3060C0) if that comes later. The program keeps its window until the
// benchmark closes its end of the socket: a program that ended at once
// would take its window off the screen before it could be seen there.
// 20 runs each; the median is the figure.
//
// Beside them, the drawing program itself (lumbra) from its exec until its
// main window's first paint is at the server (the band grey at two points
// of the window, read from the screen), then closed as a window manager
// closes it; and a bare Ghostscript start (gs with no device, quitting at
// once), from the fork to its exit. The goal for lumbra is under twice the
// bare Xlib program and the bare Ghostscript start together.
//
// And its quit: once its main window is painted and the interpreter has
// started, the main window is closed as a window manager closes it (its
// "Fermer" runs what "Fichier > Quitter" runs for a document that has not
// changed), and the time is taken from that request to the end of the
// process.
#include <benchmark/benchmark.h>

#include "bench/xvfbserver.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr unsigned long kMiddle = 0x3060C0;

unsigned long MiddlePixel()
{
    Display* d = XvfbPeer();
    XSync(d, False);
    XImage* image = XGetImage(d, DefaultRootWindow(d), 400, 300, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
}

// The library paints from a 16-bit surface: each channel may differ a
// little from the colour asked for.
bool IsMiddleColour(unsigned long p)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int got = int(p >> shift & 0xFF), want = int(kMiddle >> shift & 0xFF);
        if (got - want > 8 || want - got > 8)
            return false;
    }
    return true;
}

// Asks the server until the middle of the screen is (or is no longer)
// painted; false when it has not come within 30 seconds.
bool AwaitMiddle(bool painted)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        if (IsMiddleColour(MiddlePixel()) == painted)
            return true;
    return false;
}

// Milliseconds from the fork to the program's byte; negative when the
// program failed or took more than 30 seconds.
double RunOnce(const char* program)
{
    // The previous run's window is gone from the screen.
    if (XvfbPeer() == nullptr || !AwaitMiddle(false))
        return -1;
    // A socket rather than a pipe: the program reads its end until the
    // benchmark closes this one, once it has seen the window painted.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        ::setenv("ZUVI_BENCH_READY_FD", std::to_string(fds[1]).c_str(), 1);
        ::setenv("ZUVI_BACKEND", "x11", 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char byte = 0;
    bool ready = child > 0 && ::poll(&p, 1, 30000) == 1 && ::read(fds[0], &byte, 1) == 1;
    ready = ready && AwaitMiddle(true);
    auto end = std::chrono::steady_clock::now();
    ::close(fds[0]);
    int status = 0;
    if (child > 0) {
        if (!ready)
            ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    if (!ready || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void Startup(benchmark::State& state, const char* program)
{
    if (!XvfbServer::Ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state) {
        double ms = RunOnce(program);
        if (ms < 0) {
            state.SkipWithError("the program did not paint its window");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// ---- The drawing program ----

// The main window's band grey, at a point of the top band and one of the
// status band at its foot (the page area beside them is white once the
// view is laid out).
constexpr unsigned long kBandGrey = 0xC6C3C6;
const int kLumbraPoints[][2] = {{300, 50}, {650, 1012}};

unsigned long ScreenPixel(int x, int y)
{
    Display* d = XvfbPeer();
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
}

bool LumbraPainted()
{
    XSync(XvfbPeer(), False);
    for (const auto& point : kLumbraPoints)
        if (ScreenPixel(point[0], point[1]) != kBandGrey)
            return false;
    return true;
}

// Asks the window manager's way: every top-level window gets the close
// message (the program's windows end the program; there are no others).
void CloseWindows()
{
    Display* d = XvfbPeer();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    for (unsigned i = 0; i < n; ++i) {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = children[i];
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(del);
        XSendEvent(d, children[i], False, NoEventMask, &e);
    }
    if (children != nullptr)
        XFree(children);
    XFlush(d);
}

// The main window of lumbra: the top-level window named "Lumbra".
Window LumbraMain()
{
    Display* d = XvfbPeer();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, "Lumbra") == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Asks one window to close, as a window manager does.
void CloseWindow(Window w)
{
    Display* d = XvfbPeer();
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// Milliseconds from the fork to the main window's first paint; negative
// when the program failed, took more than 30 seconds or did not end with
// status 0 when its window was closed. With quit, the milliseconds from
// the request to close the main window (sent a second after the paint,
// when the interpreter has started) to the end of the process instead.
double RunLumbra(const char* program, bool quit = false)
{
    if (XvfbPeer() == nullptr)
        return -1;
    // The previous run's window is gone from the screen.
    for (int i = 0; i < 200000 && LumbraPainted(); ++i) {}
    if (LumbraPainted())
        return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, 1);
        ::setenv("ZUVI_BACKEND", "x11", 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0)
        return -1;
    bool painted = false;
    auto end = start;
    while (!painted) {
        painted = LumbraPainted();
        end = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(end - start).count() > 30)
            break;
    }
    int status = 0;
    auto asked = end;
    if (painted && quit) {
        ::poll(nullptr, 0, 1000);
        const Window main = LumbraMain();
        if (main == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        asked = std::chrono::steady_clock::now();
        CloseWindow(main);
        // Thirty seconds at most, by the clock: a count of short sleeps
        // stretches with the machine's load.
        while (::waitpid(child, &status, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() - asked < std::chrono::seconds(30))
            ::poll(nullptr, 0, 1);
        end = std::chrono::steady_clock::now();
    } else if (painted) {
        CloseWindows();
        for (int i = 0; i < 3000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
            ::poll(nullptr, 0, 10);
    }
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - (quit ? asked : start)).count();
}

// Milliseconds from the fork to the exit of gs started with no device
// and quitting at once; negative when it failed.
double RunGhostscript()
{
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp("gs", "gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-c", "quit",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void StartLumbra(benchmark::State& state, const char* program)
{
    if (!XvfbServer::Ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state) {
        double ms = RunLumbra(program);
        if (ms < 0) {
            state.SkipWithError("lumbra did not paint its main window or did not end well");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void QuitLumbra(benchmark::State& state, const char* program)
{
    if (!XvfbServer::Ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state) {
        double ms = RunLumbra(program, true);
        if (ms < 0) {
            state.SkipWithError("lumbra did not paint its main window or did not end well");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void StartGhostscript(benchmark::State& state)
{
    for (auto _ : state) {
        double ms = RunGhostscript();
        if (ms < 0) {
            state.SkipWithError("gs did not start");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

} // namespace

BENCHMARK_CAPTURE(Startup, LibraryApp, ZUVI_BENCH_STARTUP_APP)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, BareXlib, ZUVI_BENCH_STARTUP_XLIB)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
#ifdef ZUVI_BENCH_LUMBRA
BENCHMARK_CAPTURE(StartLumbra, Lumbra, ZUVI_BENCH_LUMBRA)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuitLumbra, Lumbra, ZUVI_BENCH_LUMBRA)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(StartGhostscript)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
