#include "w32/kernel.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

TEST(W32Global, BlocksKeepTheirSizeAndAreAlignedOn16Bytes)
{
    HGLOBAL mem = GlobalAlloc(GMEM_ZEROINIT, 5000);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GlobalSize(mem), 5000u);
    unsigned char* data = static_cast<unsigned char*>(GlobalLock(mem));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(data[i], 0);
    }
    std::memset(data, 0x5A, 5000);
    EXPECT_EQ(GlobalUnlock(mem), FALSE); // no lock left
    EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(W32Global, InjectedFailuresGiveNullAndThenStop)
{
    W32_FailGlobalAllocs(2);
    EXPECT_EQ(GlobalAlloc(0, 100), nullptr);
    EXPECT_EQ(GlobalAlloc(0, 100), nullptr);
    HGLOBAL mem = GlobalAlloc(0, 100);
    EXPECT_NE(mem, nullptr);
    GlobalFree(mem);
    EXPECT_EQ(GlobalAlloc(0, SIZE_MAX - 8), nullptr); // an impossible size is refused, not wrapped
    EXPECT_EQ(GlobalSize(nullptr), 0u);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
}

TEST(W32Global, PreparedMemoryKeepsItsBytes)
{
    // Pages written before, pages never touched, and the partial pages at
    // both ends of an unaligned range.
    std::vector<unsigned char> block(5 * 4096 + 100);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    HGLOBAL fresh = GlobalAlloc(0, 64 * 1024);
    ASSERT_NE(fresh, nullptr);
    unsigned char* data = static_cast<unsigned char*>(GlobalLock(fresh));
    data[0] = 0x11;
    W32_PrepareMemory(block.data() + 3, block.size() - 3);
    W32_PrepareMemory(data, GlobalSize(fresh));
    W32_PrepareMemory(nullptr, 4096);
    W32_PrepareMemory(block.data(), 0);
    for (size_t i = 0; i < block.size(); ++i) {
        ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    }
    EXPECT_EQ(data[0], 0x11);
    std::memset(data, 0xA5, GlobalSize(fresh));
    EXPECT_EQ(data[GlobalSize(fresh) - 1], 0xA5);
    GlobalUnlock(fresh);
    GlobalFree(fresh);
}

namespace {

// Whether any byte of [start, start + bytes) is mapped in the process.
bool MappedAnywhere(const void* start, size_t bytes)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    unsigned char in_core[1];
    for (uintptr_t p = from; p < reinterpret_cast<uintptr_t>(start) + bytes; p += page)
        if (mincore(reinterpret_cast<void*>(p), page, in_core) == 0 || errno != ENOMEM)
            return true;
    return false;
}

} // namespace

// Blocks of large pages: their data on a large page's boundary, their size
// and room fixed, and all of their memory unmapped when freed; a size that
// is no multiple of the large page is an ordinary block.
TEST(W32Global, LargePageBlocksStartOnTheirBoundaryAndGoBackWhole)
{
    const SIZE_T large = W32_LargePageSize();
    if (large == 0)
        GTEST_SKIP() << "no large pages here";
    const SIZE_T page = SIZE_T(sysconf(_SC_PAGESIZE));
    struct Case {
        SIZE_T size;
        bool large_pages;
    };
    const Case cases[] = {{large, true}, {3 * large, true}, {large + 16, false}, {5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A few small pages mapped first, so that the block is not by chance
        // where the boundary falls.
        void* before = mmap(nullptr, 3 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(before, MAP_FAILED);
        HGLOBAL mem = W32_GlobalAllocLargePages(c.size);
        ASSERT_NE(mem, nullptr);
        EXPECT_EQ(GlobalSize(mem), c.size);
        unsigned char* data = static_cast<unsigned char*>(GlobalLock(mem));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
        // An ordinary block may fall on the boundary by chance (one in
        // every few hundred runs): only a large pages' block must.
        if (c.large_pages) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % large, 0u);
        }
        for (SIZE_T i = 0; i < c.size; i += 4096)
            data[i] = static_cast<unsigned char>(i / 4096 + 1);
        data[c.size - 1] = 0x77;
        GlobalUnlock(mem);
        // Within its room it shrinks and grows back, its bytes kept.
        ASSERT_EQ(GlobalReAlloc(mem, c.size - 16, 0), mem);
        EXPECT_EQ(GlobalSize(mem), c.size - 16);
        ASSERT_EQ(GlobalReAlloc(mem, c.size, GMEM_ZEROINIT), mem);
        data = static_cast<unsigned char*>(GlobalLock(mem));
        EXPECT_EQ(data[c.size - 1], 0);
        for (SIZE_T i = 0; i < c.size - 16; i += 4096)
            ASSERT_EQ(data[i], static_cast<unsigned char>(i / 4096 + 1)) << i;
        GlobalUnlock(mem);
        if (c.large_pages) {
            // Past it, it fails and stays as it was.
            EXPECT_EQ(GlobalReAlloc(mem, c.size + 1, 0), nullptr);
            EXPECT_EQ(GlobalSize(mem), c.size);
        }
        EXPECT_EQ(GlobalFree(mem), nullptr);
        EXPECT_EQ(GlobalSize(mem), 0u);
        if (c.large_pages) {
            EXPECT_FALSE(MappedAnywhere(data - page, page + c.size));
        }
        munmap(before, 3 * page);
    }
    W32_FailGlobalAllocs(1);
    EXPECT_EQ(W32_GlobalAllocLargePages(large), nullptr);
    W32_FailGlobalAllocs(0);
}

// A block grown piece by piece, shrunk and grown again, over a seeded
// random walk of sizes up to a few megabytes (past the size where a block
// becomes a mapping of its own), against the plain model of a reallocation:
// the same handle, the exact size asked, the old bytes kept, the new ones
// zeroed when asked (those of a larger size before included). Growing by
// small steps copies fewer bytes than twice the last size, where a copy at
// every step copied the whole block each time.
TEST(W32Global, ReallocationKeepsTheBytesAndGrowsInLinearTime)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(mem, nullptr);
    const uint64_t copied_before = W32_GlobalBytesCopied();
    const SIZE_T steps_to = SIZE_T(3) << 20;
    for (SIZE_T size = 4096; size <= steps_to; size += 4096) {
        ASSERT_EQ(GlobalReAlloc(mem, size, GMEM_MOVEABLE), mem);
        unsigned char* data = static_cast<unsigned char*>(GlobalLock(mem));
        std::memset(data + size - 4096, int(size / 4096 & 0xFF), 4096);
        GlobalUnlock(mem);
    }
    EXPECT_LT(W32_GlobalBytesCopied() - copied_before, 2 * uint64_t(steps_to));
    EXPECT_EQ(GlobalSize(mem), steps_to);
    const unsigned char* data = static_cast<const unsigned char*>(GlobalLock(mem));
    bool kept = true;
    for (SIZE_T i = 0; i < steps_to; i += 4096)
        kept = kept && data[i] == ((i / 4096 + 1) & 0xFF) && data[i + 4095] == data[i];
    EXPECT_TRUE(kept);
    // Locked, it neither moves nor changes.
    EXPECT_EQ(GlobalReAlloc(mem, steps_to * 2, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(mem), steps_to);
    GlobalUnlock(mem);

    std::vector<unsigned char> model(steps_to);
    std::memcpy(model.data(), GlobalLock(mem), steps_to);
    GlobalUnlock(mem);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int step = 0; step < 160; ++step) {
        SCOPED_TRACE(step);
        const uint32_t r = next();
        // Small, middling and large sizes, around the mapping's threshold.
        const SIZE_T size = r % 3 == 0   ? SIZE_T(next() % 5000)
                            : r % 3 == 1 ? SIZE_T(next() % (600u << 10))
                                         : SIZE_T(next() % (5u << 19));
        const bool zero = next() % 2 == 0;
        const SIZE_T old = model.size();
        ASSERT_EQ(GlobalReAlloc(mem, size, GMEM_MOVEABLE | (zero ? GMEM_ZEROINIT : 0u)), mem);
        ASSERT_EQ(GlobalSize(mem), size);
        unsigned char* bytes = static_cast<unsigned char*>(GlobalLock(mem));
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
        const SIZE_T same = old < size ? old : size;
        ASSERT_EQ(std::memcmp(bytes, model.data(), same), 0);
        model.resize(size);
        if (zero && size > old) {
            bool zeroed = true;
            for (SIZE_T i = old; i < size; ++i)
                zeroed = zeroed && bytes[i] == 0;
            ASSERT_TRUE(zeroed);
        }
        // The whole block written anew, so that stale bytes would show.
        const unsigned char fill = static_cast<unsigned char>(next());
        std::memset(bytes, fill, size);
        std::memset(model.data(), fill, size);
        GlobalUnlock(mem);
    }
    EXPECT_EQ(GlobalFree(mem), nullptr);
    EXPECT_EQ(GlobalSize(mem), 0u);
    EXPECT_EQ(GlobalReAlloc(mem, 10, GMEM_MOVEABLE), nullptr);

    // The next big block may take the memory of the one freed: grown with
    // zeros, it shows none of the bytes that one held.
    HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(again, nullptr);
    for (SIZE_T size = 65536; size <= (SIZE_T(5) << 19); size *= 2)
        ASSERT_EQ(GlobalReAlloc(again, size, GMEM_MOVEABLE | GMEM_ZEROINIT), again);
    const SIZE_T size = GlobalSize(again);
    const unsigned char* fresh = static_cast<const unsigned char*>(GlobalLock(again));
    bool zero = true;
    for (SIZE_T i = 0; i < size; ++i)
        zero = zero && fresh[i] == 0;
    EXPECT_TRUE(zero);
    GlobalUnlock(again);
    EXPECT_EQ(GlobalFree(again), nullptr);
    W32_ReleaseFreeMemory();
}

TEST(W32CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    static CRITICAL_SECTION cs;
    InitializeCriticalSectionAndSpinCount(&cs, 100);
    EXPECT_EQ(SetCriticalSectionSpinCount(&cs, 1000), 100u);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<bool> tried{false};
    std::atomic<BOOL> got{TRUE};
    std::thread other([&]() {
        got = TryEnterCriticalSection(&cs);
        tried = true;
    });
    other.join();
    EXPECT_TRUE(tried);
    EXPECT_EQ(got, FALSE);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread again([&]() {
        got = TryEnterCriticalSection(&cs);
        if (got) {
            LeaveCriticalSection(&cs);
        }
    });
    again.join();
    EXPECT_EQ(got, TRUE);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&]() {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(W32CriticalSection, LeavingWithoutHoldingDoesNotUnlockTheHolder)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::thread other([&]() { LeaveCriticalSection(&cs); });
    other.join();
    std::atomic<BOOL> got{TRUE};
    std::thread probe([&]() { got = TryEnterCriticalSection(&cs); });
    probe.join();
    EXPECT_EQ(got, FALSE);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(W32Tls, EachThreadSeesItsOwnValue)
{
    DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int a = 1;
    int b = 2;
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_TRUE(TlsSetValue(index, &a));
    void* seen_before = &a;
    void* seen_after = nullptr;
    std::thread other([&]() {
        seen_before = TlsGetValue(index);
        TlsSetValue(index, &b);
        seen_after = TlsGetValue(index);
    });
    other.join();
    EXPECT_EQ(seen_before, nullptr);
    EXPECT_EQ(seen_after, &b);
    EXPECT_EQ(TlsGetValue(index), &a);
    EXPECT_TRUE(TlsFree(index));
    EXPECT_EQ(TlsGetValue(TLS_OUT_OF_INDEXES), nullptr);
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &a));
}

TEST(W32Thread, ThreadIdsDifferBetweenThreads)
{
    DWORD mine = GetCurrentThreadId();
    DWORD other_id = 0;
    std::thread other([&]() { other_id = GetCurrentThreadId(); });
    other.join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other_id, 0u);
    EXPECT_NE(mine, other_id);
    EXPECT_EQ(mine, GetCurrentThreadId());
    EXPECT_NE(GetCurrentProcessId(), 0u);
}
