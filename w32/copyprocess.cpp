// A copy of the process over fork, talking through a socket pair (a
// socket, unlike a pipe, can be written with no signal for a reader gone).
#include "w32/copyprocess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct W32_Copy {
    pid_t pid = -1;
    int fd = -1;
    std::atomic<bool> killed{false};
    long long made = 0;
};

namespace {

// In a copy: its end of the channel; -1 in the original.
int copy_fd = -1;

// Copies that were still ending when let go of, taken back later.
std::mutex ending_lock;
std::vector<pid_t> ending;

void TakeBackEnded()
{
    const std::lock_guard<std::mutex> hold(ending_lock);
    for (std::size_t i = 0; i < ending.size();) {
        const pid_t got = waitpid(ending[i], nullptr, WNOHANG);
        if (got == ending[i] || (got < 0 && errno == ECHILD)) {
            ending[i] = ending.back();
            ending.pop_back();
        } else {
            ++i;
        }
    }
}

// How long a copy may take to close what it inherited and say so.
constexpr DWORD kReadyWithin = 10000;

long long NowMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Closes the descriptors from `low` to `high` (-1: all above `low`); one
// by one where the system has no call for a range.
void CloseRange(int low, int high)
{
    if (high >= 0 && high < low)
        return;
    if (close_range(unsigned(low), high < 0 ? ~0u : unsigned(high), 0) == 0)
        return;
    const long most = sysconf(_SC_OPEN_MAX);
    const int last = high >= 0 ? high : int(most > 0 ? std::min(most, 1L << 20) : 1024) - 1;
    for (int fd = low; fd <= last; ++fd)
        close(fd);
}

// What each copy forgets as it starts. Registered during static
// initialisation, before any copy: read without a lock.
void (*g_at_start[8])() = {};
std::atomic<unsigned> g_at_start_count{0};

} // namespace

void W32_AtCopyStart(void (*forget)())
{
    const unsigned at = g_at_start_count.load();
    if (forget == nullptr || at >= sizeof g_at_start / sizeof g_at_start[0])
        return;
    g_at_start[at] = forget;
    g_at_start_count.store(at + 1);
}

W32_Copy* W32_StartCopy(void (*run)(void* argument), void* argument)
{
    TakeBackEnded();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    // Room for a good part of what is sent before the sender waits.
    const int room = 4 << 20;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    W32_Copy* const copy = new (std::nothrow) W32_Copy;
    const pid_t pid = copy != nullptr ? fork() : -1;
    if (pid < 0) {
        delete copy;
        close(ends[0]);
        close(ends[1]);
        return nullptr;
    }
    if (pid == 0) {
        // The original's files, sockets and locks are left to it: a lock
        // goes with the last descriptor of its file, and the copy's would
        // keep a file the original closed held until the copy ended.
        // Only the standard streams and the channel stay.
        const int channel = ends[1];
        close(ends[0]);
        CloseRange(3, channel - 1);
        CloseRange(channel + 1, -1);
        copy_fd = channel;
        for (unsigned i = 0; i < g_at_start_count.load(); ++i)
            g_at_start[i]();
        // The original goes on once the copy holds nothing of its own.
        const char ready = 1;
        if (send(channel, &ready, 1, MSG_NOSIGNAL) != 1)
            _exit(0);
        run(argument);
        _exit(0);
    }
    close(ends[1]);
    copy->pid = pid;
    copy->fd = ends[0];
    // Until the copy closed what it inherited, a file the original closes
    // meanwhile would stay open, and locked, in the copy: the original
    // waits for its word that it did.
    char ready = 0;
    if (!W32_CopyWaitAnswer(copy, &ready, 1, kReadyWithin) || ready != 1) {
        W32_CopyKill(copy);
        close(copy->fd);
        waitpid(pid, nullptr, 0);
        delete copy;
        return nullptr;
    }
    copy->made = NowMs();
    return copy;
}

BOOL W32_CopySend(W32_Copy* copy, const void* data, SIZE_T size)
{
    if (copy == nullptr || copy->fd < 0)
        return FALSE;
    const char* at = static_cast<const char*>(data);
    while (size != 0) {
        if (copy->killed.load(std::memory_order_acquire))
            return FALSE;
        const ssize_t n = send(copy->fd, at, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FALSE;
        }
        at += n;
        size -= SIZE_T(n);
    }
    return TRUE;
}

void W32_CopyEndSending(W32_Copy* copy)
{
    if (copy != nullptr && copy->fd >= 0)
        shutdown(copy->fd, SHUT_WR);
}

BOOL W32_CopyWaitAnswer(W32_Copy* copy, void* answer, DWORD size, DWORD milliseconds)
{
    if (copy == nullptr || copy->fd < 0)
        return FALSE;
    const long long end = NowMs() + milliseconds;
    char* at = static_cast<char*>(answer);
    DWORD got = 0;
    while (got < size) {
        const long long left = end - NowMs();
        if (left <= 0)
            return FALSE;
        struct pollfd p = {copy->fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return FALSE;
        const ssize_t n = recv(copy->fd, at + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FALSE;
        got += DWORD(n);
    }
    return TRUE;
}

DWORD W32_CopyAge(W32_Copy* copy)
{
    return copy != nullptr ? DWORD(NowMs() - copy->made) : 0;
}

void W32_CopyKill(W32_Copy* copy)
{
    if (copy == nullptr || copy->pid <= 0)
        return;
    copy->killed.store(true, std::memory_order_release);
    kill(copy->pid, SIGKILL);
    // A sender waiting for room is woken: its send fails.
    shutdown(copy->fd, SHUT_RDWR);
}

void W32_EndCopy(W32_Copy* copy)
{
    if (copy == nullptr)
        return;
    if (copy->fd >= 0)
        close(copy->fd);
    if (copy->pid > 0) {
        if (waitpid(copy->pid, nullptr, WNOHANG) == 0) {
            // Still running, or still letting its memory go.
            kill(copy->pid, SIGKILL);
            const std::lock_guard<std::mutex> hold(ending_lock);
            ending.push_back(copy->pid);
        }
    }
    delete copy;
    TakeBackEnded();
}

DWORD W32_CopyReceive(void* data, DWORD size)
{
    if (copy_fd < 0 || size == 0)
        return 0;
    for (;;) {
        const ssize_t n = recv(copy_fd, data, size, 0);
        if (n >= 0)
            return DWORD(n);
        if (errno != EINTR)
            return 0;
    }
}

BOOL W32_CopyAnswer(const void* data, DWORD size)
{
    if (copy_fd < 0)
        return FALSE;
    const char* at = static_cast<const char*>(data);
    while (size != 0) {
        const ssize_t n = send(copy_fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FALSE;
        at += n;
        size -= DWORD(n);
    }
    return TRUE;
}

BOOL W32_IsCopy()
{
    return copy_fd >= 0 ? TRUE : FALSE;
}
