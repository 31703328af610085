/*
 * Checks the buffer allocator and the zone counter through the byte and zone totals they report.
 * Each successful allocation is compared with totals read just before it, so memory already in use
 * does not matter, and freeing must bring the totals back. The free call takes the same pointer,
 * real size and handle that the allocation returned.
 */
#include "sd/win32/sd_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(SdMemory, SmallPiecesComeFromTheHeapLargeOnesFromGlobalMemory)
{
    struct Case {
        size_t size;
        bool global;
        size_t real;
    };
    // The switch comes at 4096 bytes: 4095 stays on the heap at its exact size, while 5000 goes to
    // global memory and is rounded up to 5008, the next multiple of 16.
    const Case cases[] = {
        {1, false, 1},      {4095, false, 4095},  {4096, true, 4096},
        {5000, true, 5008}, {16384, true, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        size_t heap = Zuvi_MemHeapBytes();
        size_t global = Zuvi_MemGlobalBytes();
        void* ptr = nullptr;
        size_t real = 0;
        void* handle = nullptr;
        ASSERT_TRUE(Zuvi_MemAllocBuffer(0, c.size, ptr, real, handle));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(real, c.real);
        EXPECT_EQ(handle != nullptr, c.global);
        EXPECT_EQ(Zuvi_MemHeapBytes() - heap, c.global ? 0 : c.real);
        EXPECT_EQ(Zuvi_MemGlobalBytes() - global, c.global ? c.real : 0);
        // Touching the last byte shows that the whole reported size is writable, including any
        // rounding.
        static_cast<unsigned char*>(ptr)[real - 1] = 1;
        Zuvi_MemFreeBuffer(0, ptr, real, handle);
        EXPECT_EQ(Zuvi_MemHeapBytes(), heap);
        EXPECT_EQ(Zuvi_MemGlobalBytes(), global);
    }
}

// A buffer of a multiple of the large page size starts on a large page's
// boundary (a zone's large buffers are made of large pages); one of any
// other size is as before.
TEST(SdMemory, BuffersOfLargePagesStartOnTheirBoundary)
{
    const size_t large = Zuvi_MemLargeBufferSize();
    if (large == 0)
        GTEST_SKIP() << "no large pages here";
    for (size_t size : {large, 2 * large, large + 4096}) {
        SCOPED_TRACE(size);
        const size_t global = Zuvi_MemGlobalBytes();
        void* ptr = nullptr;
        size_t real = 0;
        void* handle = nullptr;
        ASSERT_TRUE(Zuvi_MemAllocBuffer(0, size, ptr, real, handle));
        EXPECT_EQ(real, size);
        EXPECT_NE(handle, nullptr);
        // The third size, large + 4096, must miss the boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % large == 0, size % large == 0);
        EXPECT_EQ(Zuvi_MemGlobalBytes() - global, size);
        static_cast<unsigned char*>(ptr)[real - 1] = 1;
        Zuvi_MemFreeBuffer(0, ptr, real, handle);
        EXPECT_EQ(Zuvi_MemGlobalBytes(), global);
    }
}

TEST(SdMemory, NoMemoryGivesFalseWithNothingSet)
{
    void* ptr = reinterpret_cast<void*>(1);
    size_t real = 9;
    void* handle = reinterpret_cast<void*>(1);
    // Rounding this size up to a multiple of 16 would wrap to 0. The outputs start non-zero to
    // show that failure clears them.
    EXPECT_FALSE(Zuvi_MemAllocBuffer(0, SIZE_MAX - 4, ptr, real, handle));
    EXPECT_EQ(ptr, nullptr);
    EXPECT_EQ(real, 0u);
    EXPECT_EQ(handle, nullptr);
}

TEST(SdMemory, PlatformZonesAreCounted)
{
    unsigned before = Zuvi_MemZonesInUse();
    unsigned id = 7;
    EXPECT_TRUE(Zuvi_MemInitZone("Z", id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Zuvi_MemZonesInUse(), before + 1);
    Zuvi_MemKillZone(id);
    EXPECT_EQ(Zuvi_MemZonesInUse(), before);
    EXPECT_DEATH(Zuvi_MemKillZone(1), "Failed assertion: zone_id == 0");
    // Needs a count of zero, so no zone may be in use before this test.
    EXPECT_DEATH(Zuvi_MemKillZone(0), "Failed assertion: mem_zone_use != 0");
}
