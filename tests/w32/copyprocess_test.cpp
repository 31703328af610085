#include "w32/copyprocess.h"

#include "w32/kernel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// What a copy of the test program does, told by the word it holds as it is
// made (the copy has the memory as it stood).
enum class CopyDoes { SUM, SILENT, ENDS, LOCKS, GROWS };
struct CopyJob {
    CopyDoes does = CopyDoes::SUM;
    const char* locked = nullptr;
    SIZE_T grown = 0;
};

// A block made small and grown to `size`: a mapping from that size on.
HGLOBAL GrownBlock(SIZE_T size)
{
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 1 << 16);
    if (m != nullptr && GlobalReAlloc(m, size, GMEM_MOVEABLE) == nullptr) {
        GlobalFree(m);
        return nullptr;
    }
    return m;
}

// Sums every byte it is sent, weighing each by its place, and answers the
// sum and the count; or never answers, or ends at once; or tells whether
// the file the original holds a lock on can be locked; or grows a block of
// its own and fills it.
void RunCopy(void* argument)
{
    const CopyJob& job = *static_cast<const CopyJob*>(argument);
    if (job.does == CopyDoes::ENDS)
        return;
    if (job.does == CopyDoes::GROWS) {
        const HGLOBAL m = GrownBlock(job.grown);
        void* const at = m != nullptr ? GlobalLock(m) : nullptr;
        if (at != nullptr)
            std::memset(at, 3, job.grown);
        const std::uint64_t made = at != nullptr ? 1 : 0;
        W32_CopyAnswer(&made, sizeof made);
        return;
    }
    if (job.does == CopyDoes::LOCKS) {
        const int fd = open(job.locked, O_RDONLY | O_CLOEXEC);
        const std::uint64_t free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        W32_CopyAnswer(&free, sizeof free);
        return;
    }
    std::uint64_t sum = 0, count = 0;
    std::vector<unsigned char> piece(std::size_t(1) << 16);
    for (;;) {
        const DWORD n = W32_CopyReceive(piece.data(), DWORD(piece.size()));
        if (n == 0)
            break;
        for (DWORD i = 0; i < n; ++i)
            sum += std::uint64_t(piece[i]) * (++count % 1000003);
    }
    if (job.does == CopyDoes::SILENT)
        for (;;)
            pause();
    const std::uint64_t answer[2] = {sum, count};
    W32_CopyAnswer(answer, sizeof answer);
}

} // namespace

// Bytes sent in pieces of every size arrive whole and in order in the copy,
// and its answer comes back; the original is no copy, the copy is.
TEST(W32Copy, WhatIsSentArrivesWholeAndTheAnswerComesBack)
{
    EXPECT_FALSE(W32_IsCopy());
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(std::size_t(9) << 20);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    std::uint64_t sum = 0, count = 0;
    for (const unsigned char b : bytes)
        sum += std::uint64_t(b) * (++count % 1000003);
    CopyJob job;
    W32_Copy* copy = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(copy, nullptr);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % (3u << 20));
        ASSERT_TRUE(W32_CopySend(copy, bytes.data() + at, n));
        at += n;
    }
    W32_CopyEndSending(copy);
    std::uint64_t answer[2] = {0, 0};
    ASSERT_TRUE(W32_CopyWaitAnswer(copy, answer, sizeof answer, 30000));
    EXPECT_EQ(answer[0], sum);
    EXPECT_EQ(answer[1], count);
    W32_EndCopy(copy);
}

// A copy that says nothing keeps its answer waited for only as long as
// asked; killed, a send waiting for it to take its bytes fails rather than
// waiting for ever, and no signal comes of it. One that ends without a word
// is told at once.
TEST(W32Copy, ACopyThatSaysNothingIsWaitedForNoLongerThanAsked)
{
    CopyJob job;
    job.does = CopyDoes::SILENT;
    W32_Copy* copy = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(copy, nullptr);
    W32_CopyEndSending(copy);
    std::uint64_t answer[2];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(W32_CopyWaitAnswer(copy, answer, sizeof answer, 200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    W32_EndCopy(copy);

    // A copy that takes nothing: the sender fills the channel and waits,
    // until another thread kills the copy.
    copy = W32_StartCopy(
        [](void*) {
            for (;;)
                pause();
        },
        nullptr);
    ASSERT_NE(copy, nullptr);
    std::atomic<bool> sent{true};
    std::thread sender([&] {
        const std::vector<unsigned char> lots(std::size_t(64) << 20, 1);
        sent = W32_CopySend(copy, lots.data(), lots.size()) != FALSE;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    W32_CopyKill(copy);
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_FALSE(W32_CopySend(copy, "x", 1));
    W32_EndCopy(copy);

    job.does = CopyDoes::ENDS;
    copy = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(copy, nullptr);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_FALSE(W32_CopyWaitAnswer(copy, answer, sizeof answer, 20000));
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(10));
    W32_EndCopy(copy);
}

// The copy leaves the original's files to it: a lock the original holds on
// a file goes once the original closes it, whatever copy was made while it
// held it.
TEST(W32Copy, TheCopyHoldsNoneOfTheOriginalsFiles)
{
    char name[] = "/tmp/w32copyXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    CopyJob job;
    job.does = CopyDoes::SILENT;
    W32_Copy* silent = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(silent, nullptr);
    close(fd);
    // The silent copy still runs; another tells whether the lock went.
    job.does = CopyDoes::LOCKS;
    job.locked = name;
    W32_Copy* copy = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(copy, nullptr);
    std::uint64_t free = 0;
    ASSERT_TRUE(W32_CopyWaitAnswer(copy, &free, sizeof free, 20000));
    EXPECT_EQ(free, 1u);
    W32_EndCopy(copy);
    W32_EndCopy(silent);
    unlink(name);
}

// A big block let go of is kept for the next one, out of any copy made
// meanwhile: taken again while a copy lives, its pages are written without
// a page copied (a save writes its archive into it while a copy reads the
// archive back); the copy, which never had it, grows blocks of its own.
TEST(W32Copy, ABigBlockKeptForTheNextIsLeftOutOfCopies)
{
    W32_ReleaseFreeMemory();
    const SIZE_T big = SIZE_T(16) << 20;
    const HGLOBAL first = GrownBlock(big);
    ASSERT_NE(first, nullptr);
    std::memset(GlobalLock(first), 1, big);
    GlobalUnlock(first);
    GlobalFree(first);

    CopyJob job;
    job.does = CopyDoes::GROWS;
    job.grown = big / 2;
    W32_Copy* copy = W32_StartCopy(&RunCopy, &job);
    ASSERT_NE(copy, nullptr);
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const HGLOBAL again = GrownBlock(big);
    ASSERT_NE(again, nullptr);
    unsigned char* const at = static_cast<unsigned char*>(GlobalLock(again));
    ASSERT_NE(at, nullptr);
    std::memset(at, 2, big);
    getrusage(RUSAGE_THREAD, &after);
    // Shared with the copy, each of its 4,096 pages would be copied.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 256) << after.ru_minflt - before.ru_minflt;
    std::uint64_t made = 0;
    EXPECT_TRUE(W32_CopyWaitAnswer(copy, &made, sizeof made, 10000));
    EXPECT_EQ(made, 1u);
    W32_EndCopy(copy);
    GlobalUnlock(again);
    GlobalFree(again);
    W32_ReleaseFreeMemory();
}
