// The copies of the windows' pixels to the screen under Xvfb, read back
// from the server by a second connection (XGetImage copies the window's
// pixels as the server holds them): each window keeps one shared segment
// from copy to copy, and the server has read a copy before its place in
// the segment is written again.
#include "w32/winuser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/forkchild.h"
#include "tests/support/xvfb.h"
#include "w32/x11.h"

namespace {

const char kClass[] = "Zuvi:Grail:1X:copy_x11:1:2";

// A pixel that differs from copy to copy and from place to place.
uint32_t Pattern(int x, int y, int k)
{
    return (uint32_t(x * 3 + k * 70) & 0xFFu) << 16 | (uint32_t(y * 5 + k * 30) & 0xFFu) << 8 |
           (uint32_t(x + y + k * 50) & 0xFFu);
}

// A window of the layer and what its pixels should be.
struct Shown {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> model;
};

// The segments of SysV shared memory this process made, by their mode
// (which carries the mark for removal), from the kernel's own list.
std::vector<unsigned> SegmentModesOf(long pid)
{
    std::vector<unsigned> modes;
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line); // the heading
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key, id, size, cpid;
        unsigned mode;
        if (fields >> key >> id >> std::oct >> mode >> std::dec >> size >> cpid && cpid == pid)
            modes.push_back(mode);
    }
    return modes;
}

constexpr unsigned kMarkedForRemoval = 01000; // SHM_DEST

class X11Copies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZUVI_REQUIRE_XVFB();
        ASSERT_TRUE(W32_X11InUse());
        peer = XOpenDisplay(nullptr);
        ASSERT_NE(peer, nullptr);
        WNDCLASSEXA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override
    {
        for (Shown& s : shown)
            if (s.hwnd != nullptr && IsWindow(s.hwnd))
                DestroyWindow(s.hwnd);
        UnregisterClassA(kClass, nullptr);
        if (peer != nullptr)
            XCloseDisplay(peer);
    }

    Shown& Open(int x, int y, int w, int h)
    {
        shown.emplace_back();
        Shown& s = shown.back();
        s.hwnd = CreateWindowExA(0, kClass, "copies", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_NE(s.hwnd, nullptr);
        ShowWindow(s.hwnd, SW_SHOW);
        UpdateWindow(s.hwnd);
        s.width = w;
        s.height = h;
        s.model.assign(size_t(w) * size_t(h), 0);
        return s;
    }

    void Resize(Shown& s, int w, int h)
    {
        SetWindowPos(s.hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        std::vector<uint32_t> model(size_t(w) * size_t(h), 0);
        s.width = w;
        s.height = h;
        s.model = model;
        // The server's own pixels of the new part are whatever it had:
        // the whole window is copied again.
        Copy(s, 0, 0, w, h, 99);
    }

    // A copy as a paint makes it: a top-down DIB to the window.
    void Copy(Shown& s, int x, int y, int w, int h, int k)
    {
        std::vector<uint32_t> bits(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint32_t p = Pattern(x + i, y + j, k);
                bits[size_t(j) * size_t(w) + size_t(i)] = p;
                if (x + i < s.width && y + j < s.height)
                    s.model[size_t(y + j) * size_t(s.width) + size_t(x + i)] = p;
            }
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HDC dc = GetDC(s.hwnd);
        ASSERT_EQ(SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits.data(),
                                    &info, DIB_RGB_COLORS),
                  h);
        ReleaseDC(s.hwnd, dc);
    }

    // The pixels of the window that differ from what was copied, after the
    // server has done what it was sent.
    long Wrong(const Shown& s)
    {
        W32_X11Sync();
        XSync(peer, False);
        XImage* image = XGetImage(peer, Window(W32_X11Window(s.hwnd)), 0, 0, unsigned(s.width),
                                  unsigned(s.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        long wrong = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                wrong += (XGetPixel(image, x, y) & 0xFFFFFFu) !=
                         s.model[size_t(y) * size_t(s.width) + size_t(x)];
        XDestroyImage(image);
        return wrong;
    }

    Display* peer = nullptr;
    std::vector<Shown> shown;
};

TEST_F(X11Copies, ManyCopiesOfAWindowGrownAndShrunkReadBackRight)
{
    Shown& s = Open(0, 0, 400, 300);
    const W32_X11CopyCounts before = W32_X11Copies();
    // Whole windows back to back (each overwrites the place of the one
    // before in the segment), large and small parts over one another, a
    // status line's field, single rows and columns: sent without waiting.
    struct Case {
        int x, y, w, h;
    } const copies[] = {
        {0, 0, 400, 300},  {0, 0, 400, 300},     {0, 0, 400, 300},   {10, 20, 300, 200},
        {12, 290, 76, 7},  {0, 0, 1, 300},       {399, 0, 1, 300},   {50, 50, 200, 150},
        {0, 150, 400, 1},  {5, 5, 64, 64},       {100, 0, 300, 300}, {0, 0, 400, 300},
        {30, 40, 100, 90}, {200, 100, 200, 200},
    };
    for (int round = 0; round < 3; ++round) {
        int k = round * 20;
        for (const Case& c : copies)
            Copy(s, c.x, c.y, c.w, c.h, ++k);
        EXPECT_EQ(Wrong(s), 0) << "round " << round;
    }
    const W32_X11CopyCounts after = W32_X11Copies();
    // One segment for the window, made once and reused; the small parts
    // in their requests.
    EXPECT_EQ(after.segments_made - before.segments_made, 1u);
    EXPECT_GT(after.shared - before.shared, 20u);
    EXPECT_GT(after.plain - before.plain, 5u);

    // Grown, the window's segment is made anew once, larger; shrunk, it
    // is kept.
    Resize(s, 640, 480);
    Copy(s, 100, 100, 540, 380, 200);
    Copy(s, 0, 0, 640, 480, 201);
    Copy(s, 320, 240, 320, 240, 202);
    EXPECT_EQ(Wrong(s), 0);
    Resize(s, 200, 120);
    Copy(s, 0, 0, 200, 120, 203);
    Copy(s, 20, 20, 100, 90, 204);
    EXPECT_EQ(Wrong(s), 0);
    EXPECT_EQ(W32_X11Copies().segments_made - before.segments_made, 2u);
}

TEST_F(X11Copies, ACopyWaitsUntilTheServerHasReadTheOneBeforeInItsPlace)
{
    Shown& s = Open(0, 0, 300, 200);
    Copy(s, 0, 0, 300, 200, 1);
    W32_X11Sync();
    const unsigned long waits = W32_X11Copies().waits;
    // The other connection holds the server: it reads none of the
    // program's copies until it lets go, a moment later.
    XGrabServer(peer);
    XSync(peer, False);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XUngrabServer(peer);
        XFlush(peer);
    });
    // The whole window, then a part whose pixels go where the whole
    // window's first rows wait to be read: written at once, they would
    // show in those rows.
    Copy(s, 0, 0, 300, 200, 2);
    Copy(s, 150, 100, 150, 100, 3);
    release.join();
    EXPECT_EQ(Wrong(s), 0);
    EXPECT_EQ(W32_X11Copies().waits - waits, 1u);
}

// Copies through the segment, one after another as the steps of a frame's
// marching dashes make them: the server sends nothing back for them (each
// word it sent would wake the program from its wait), and they all show.
TEST_F(X11Copies, CopiesThroughTheSegmentWakeNothing)
{
    Shown& s = Open(0, 0, 300, 200);
    Copy(s, 0, 0, 300, 200, 1);
    W32_X11Sync();
    const W32_X11CopyCounts before = W32_X11Copies();
    for (int k = 2; k <= 21; ++k)
        Copy(s, 10 + k, 20, 120, 80, k);
    EXPECT_EQ(Wrong(s), 0);
    const W32_X11CopyCounts after = W32_X11Copies();
    EXPECT_EQ(after.shared - before.shared, 20u);
    EXPECT_EQ(after.completions - before.completions, 0u);
}

// The copies of a batch (GdiSetBatchLimit, as a refresh of the view's
// feedback makes them, a few hundred small parts) wait until GdiFlush and
// go in one send, each through the segment whatever its size; the limit
// reached sends them too. Seeded random batches of parts over one another,
// some larger than what the segment holds at once, show as the same copies
// sent one by one.
TEST_F(X11Copies, ABatchGoesInOneSendAndShowsAsTheCopiesOneByOne)
{
    Shown& s = Open(0, 0, 400, 300);
    Copy(s, 0, 0, 400, 300, 1);
    ASSERT_EQ(Wrong(s), 0);
    std::mt19937 random(20261216);
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    int k = 2;
    for (int round = 0; round < 12; ++round) {
        const bool batched = round % 3 != 2;
        const int count = pick(1, 120);
        const W32_X11CopyCounts before = W32_X11Copies();
        const DWORD was = batched ? GdiSetBatchLimit(1024) : GdiSetBatchLimit(1);
        EXPECT_EQ(was, 1u);
        for (int i = 0; i < count; ++i) {
            const bool whole = pick(0, 15) == 0;
            const int w = whole ? 400 : pick(1, i % 4 == 0 ? 200 : 24);
            const int h = whole ? 300 : pick(1, i % 4 == 0 ? 150 : 12);
            Copy(s, pick(0, 400 - w), pick(0, 300 - h), w, h, ++k);
        }
        const W32_X11CopyCounts held = W32_X11Copies();
        GdiFlush();
        EXPECT_EQ(GdiSetBatchLimit(1), batched ? 1024u : 1u);
        EXPECT_EQ(Wrong(s), 0) << "round " << round;
        const W32_X11CopyCounts after = W32_X11Copies();
        if (batched) {
            EXPECT_EQ(held.sends, before.sends) << "round " << round;
            EXPECT_EQ(after.sends - before.sends, 1u) << "round " << round;
            EXPECT_EQ(after.shared - before.shared, unsigned(count)) << "round " << round;
            EXPECT_EQ(after.plain, before.plain) << "round " << round;
        } else {
            EXPECT_EQ(after.sends - before.sends, unsigned(count)) << "round " << round;
        }
    }
    // A batch of three sends at each third copy.
    const W32_X11CopyCounts before = W32_X11Copies();
    GdiSetBatchLimit(3);
    for (int i = 0; i < 7; ++i)
        Copy(s, i * 10, i * 5, 30, 20, ++k);
    EXPECT_EQ(W32_X11Copies().sends - before.sends, 2u);
    GdiSetBatchLimit(1);
    EXPECT_EQ(W32_X11Copies().sends - before.sends, 3u);
    EXPECT_EQ(Wrong(s), 0);
}

// Parts set from words in one call (a frame's kept step: dozens of small
// parts, some past the window's edges) reach the server as the same
// copies sent one by one, in one send when batched.
// Seeded random parts of a 300 x 200 window, some across its edges, and
// their words; the model takes what each should show.
struct WordParts {
    std::vector<RECT> parts;
    std::vector<DWORD> words;
    unsigned inside = 0;
};

WordParts RandomWordParts(std::mt19937& random, int k, std::vector<uint32_t>& model)
{
    auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    WordParts w;
    const int count = pick(1, 80);
    for (int i = 0; i < count; ++i) {
        const LONG left = pick(-20, 290), top = pick(-20, 190);
        const RECT r{left, top, left + pick(1, i % 8 == 0 ? 120 : 16),
                     top + pick(1, i % 8 == 0 ? 90 : 12)};
        w.parts.push_back(r);
        w.inside += r.right > 0 && r.left < 300 && r.bottom > 0 && r.top < 200;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                const uint32_t p = Pattern(int(x), int(y), k);
                w.words.push_back(p);
                if (x >= 0 && x < 300 && y >= 0 && y < 200)
                    model[size_t(y) * 300 + size_t(x)] = p;
            }
    }
    return w;
}

// Parts set from words, in one call and one send, show as their copies:
// given at once, or kept first (in a segment of their own, then set again
// and again from there, as a marching frame's steps are).
TEST_F(X11Copies, PartsSetFromWordsInOneCallShowAsTheirCopies)
{
    Shown& s = Open(0, 0, 300, 200);
    Copy(s, 0, 0, 300, 200, 1);
    ASSERT_EQ(Wrong(s), 0);
    std::mt19937 random(1612);
    for (int round = 0; round < 10; ++round) {
        const WordParts w = RandomWordParts(random, round + 2, s.model);
        const int count = int(w.parts.size());
        const W32_X11CopyCounts before = W32_X11Copies();
        GdiSetBatchLimit(DWORD(count) + 1);
        HDC dc = GetDC(s.hwnd);
        EXPECT_TRUE(W32_SetWordsToDevice(dc, w.parts.data(), count, w.words.data()));
        ReleaseDC(s.hwnd, dc);
        GdiFlush();
        GdiSetBatchLimit(1);
        const W32_X11CopyCounts after = W32_X11Copies();
        EXPECT_EQ(after.sends - before.sends, 1u) << "round " << round;
        EXPECT_EQ(after.shared - before.shared, w.inside) << "round " << round;
        EXPECT_EQ(Wrong(s), 0) << "round " << round;
    }
    // Kept: several sets of words, shown in turn, each several times, with
    // other copies between them.
    Copy(s, 0, 0, 300, 200, 1);
    const W32_X11CopyCounts start = W32_X11Copies();
    std::vector<std::vector<uint32_t>> models;
    std::vector<WordParts> sets;
    std::vector<W32_KeptWords*> kept;
    for (int k = 0; k < 4; ++k) {
        std::vector<uint32_t> model = s.model;
        sets.push_back(RandomWordParts(random, 20 + k, model));
        models.push_back(model);
        kept.push_back(W32_KeepWords(sets.back().words.data(), sets.back().words.size()));
        ASSERT_NE(kept.back(), nullptr);
    }
    EXPECT_EQ(W32_X11Copies().kept_made - start.kept_made, 4u);
    EXPECT_EQ(W32_X11Copies().kept_live - start.kept_live, 4u);
    for (int round = 0; round < 12; ++round) {
        const size_t k = size_t(round * 3 % 4);
        const WordParts& w = sets[k];
        // What was shown before is copied again, so that each set shows
        // over the same pixels; then one copy more elsewhere between them.
        Copy(s, 0, 0, 300, 200, 1);
        s.model = models[k];
        const W32_X11CopyCounts before = W32_X11Copies();
        GdiSetBatchLimit(DWORD(w.parts.size()) + 1);
        HDC dc = GetDC(s.hwnd);
        EXPECT_TRUE(W32_SetKeptWordsToDevice(dc, w.parts.data(), int(w.parts.size()), kept[k]));
        ReleaseDC(s.hwnd, dc);
        GdiFlush();
        GdiSetBatchLimit(1);
        const W32_X11CopyCounts after = W32_X11Copies();
        EXPECT_EQ(after.sends - before.sends, 1u) << "round " << round;
        EXPECT_EQ(after.kept - before.kept, w.inside) << "round " << round;
        EXPECT_EQ(after.shared - before.shared, 0u) << "round " << round;
        EXPECT_EQ(Wrong(s), 0) << "round " << round;
    }
    // Parts holding more words than were kept are refused.
    {
        std::vector<RECT> more = sets[0].parts;
        more.push_back(RECT{0, 0, 10, 10});
        HDC dc = GetDC(s.hwnd);
        EXPECT_FALSE(W32_SetKeptWordsToDevice(dc, more.data(), int(more.size()), kept[0]));
        ReleaseDC(s.hwnd, dc);
    }
    // Let go, the segments go here and on the server.
    for (W32_KeptWords* one : kept)
        W32_FreeKeptWords(one);
    W32_X11Sync();
    EXPECT_EQ(W32_X11Copies().kept_live, start.kept_live);
    EXPECT_EQ(SegmentModesOf(long(::getpid())).size(),
              size_t(W32_X11Copies().segments_live + W32_X11Copies().kept_live));
}

TEST_F(X11Copies, SeveralWindowsKeepASegmentEachAndLetItGo)
{
    const W32_X11CopyCounts before = W32_X11Copies();
    Open(0, 0, 300, 200);
    Open(320, 0, 200, 250);
    Open(0, 260, 500, 180);
    for (int k = 0; k < 12; ++k) {
        Shown& s = shown[size_t(k) % shown.size()];
        Copy(s, 0, 0, s.width, s.height, k);
        Copy(s, k * 3, k * 2, s.width / 2, s.height / 2, k + 50);
    }
    for (const Shown& s : shown)
        EXPECT_EQ(Wrong(s), 0);
    EXPECT_EQ(W32_X11Copies().segments_made - before.segments_made, 3u);
    EXPECT_EQ(W32_X11Copies().segments_live - before.segments_live, 3u);
    // Every segment is marked for removal once the server holds it: none
    // outlives the program, however it ends.
    const std::vector<unsigned> modes = SegmentModesOf(long(::getpid()));
    EXPECT_GE(modes.size(), 3u);
    for (unsigned mode : modes)
        EXPECT_NE(mode & kMarkedForRemoval, 0u) << std::oct << mode;

    // A window destroyed lets its segment go, here and on the server.
    for (Shown& s : shown) {
        DestroyWindow(s.hwnd);
        s.hwnd = nullptr;
    }
    W32_X11Sync();
    EXPECT_EQ(W32_X11Copies().segments_live, before.segments_live);
    EXPECT_EQ(SegmentModesOf(long(::getpid())).size(), size_t(before.segments_live));
}

// An X server of the test's own that takes clients over TCP: to it this
// process is another machine's, whose memory it cannot attach.
class TcpServer {
public:
    TcpServer()
    {
        const std::string program = XFindProgram("Xvfb");
        int fds[2];
        if (program.empty() || ::pipe(fds) != 0)
            return;
        pid = ForkChild(SIGTERM);
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "400x300x24",
                    "-listen", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char c;
        while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
    }
    ~TcpServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    std::string number;
};

// Runs the copying program on the display; its status and what it printed.
struct CopiesRun {
    int status = -1;
    std::string output;
    long pid = 0;
    unsigned long shared = 0, plain = 0, segments = 0;
    long wrong = -1;
};

CopiesRun RunCopies(const std::string& display)
{
    CopiesRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    const pid_t pid = ForkChild(SIGKILL);
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::execl(ZUVI_COPIES_APP, ZUVI_COPIES_APP, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::sscanf(run.output.c_str(), "pid %ld\nshared %lu plain %lu segments %lu wrong %ld",
                &run.pid, &run.shared, &run.plain, &run.segments, &run.wrong);
    return run;
}

TEST(X11CopiesElsewhere, ProgramsCopyThroughSharedMemoryOrWithoutItAndLeaveNoSegment)
{
    ZUVI_REQUIRE_XVFB();
    TcpServer remote;
    if (remote.number.empty())
        GTEST_SKIP() << "no X server over TCP";
    struct Case {
        const char* name;
        std::string display;
        bool shared;
    } const cases[] = {
        {"this machine's server", std::getenv("DISPLAY"), true},
        {"a server that cannot attach the memory", "127.0.0.1:" + remote.number, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopiesRun run = RunCopies(c.display);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.wrong, 0) << run.output;
        EXPECT_GT(run.plain, 0u) << run.output;
        if (c.shared) {
            EXPECT_GT(run.shared, 0u) << run.output;
            EXPECT_EQ(run.segments, 1u) << run.output;
        } else {
            EXPECT_EQ(run.shared, 0u) << run.output;
        }
        // Ended without a word to the server, the program left no segment
        // behind once the server let go of its connection.
        ASSERT_GT(run.pid, 0) << run.output;
        bool gone = false;
        for (int round = 0; round < 200 && !gone; ++round) {
            gone = SegmentModesOf(run.pid).empty();
            if (!gone)
                ::usleep(10000);
        }
        EXPECT_TRUE(gone);
    }
}

} // namespace
