/*
 * Hands out and takes back the buffers that memory zones are built from, and keeps running totals
 * of them. The requested size picks the source, and the handle returned with a buffer records that
 * choice for the release. The totals are atomics, updated without a lock. Most other functions
 * forward to the platform layer or read a total.
 */
#include "sd/win32/sd_memory.h"

#include <atomic>
#include <cstdlib>

#include "si/error.h"
#include "w32/copyprocess.h"
#include "w32/kernel.h"

namespace {

std::atomic<unsigned> mem_zone_use{0};
std::atomic<size_t> g_global_bytes{0};
std::atomic<size_t> g_heap_bytes{0};
std::atomic<size_t> g_global_peak{0};

// fetch_add returns the total before the addition, hence the second + bytes. A failed exchange
// reloads peak, so the loop ends once this total is stored or another thread has stored one at
// least as high.
void CountGlobal(size_t bytes)
{
    const size_t now = g_global_bytes.fetch_add(bytes) + bytes;
    size_t peak = g_global_peak.load(std::memory_order_relaxed);
    while (now > peak &&
           !g_global_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}

const size_t kGlobalThreshold = 4096;
// A zone fills the buffers it takes, block after block: those up to this
// size are made present whole when taken, at one system call each rather
// than one page fault a page. Larger ones, made for one large block that
// may be filled sparsely, come page by page as they are touched.
const size_t kPrepareLimit = 256 * 1024;

} // namespace

bool Zuvi_MemInitZone(const char*, unsigned& zone_id)
{
    zone_id = 0;
    mem_zone_use++;
    return true;
}

void Zuvi_MemKillZone(unsigned zone_id)
{
    ZU_ASSERT(zone_id == 0);
    ZU_ASSERT(mem_zone_use != 0);
    mem_zone_use--;
}

bool Zuvi_MemAllocBuffer(unsigned zone_id, size_t size, void*& ptr, size_t& real_size,
                         void*& handle)
{
    ZU_ASSERT(zone_id == 0);
    ptr = nullptr;
    real_size = 0;
    handle = nullptr;
    if (size >= kGlobalThreshold) {
        // The rounding below adds 15, which would wrap such a size round to a tiny request.
        if (size > SIZE_MAX - 15) {
            return false;
        }
        const size_t large = W32_LargePageSize();
        // Whole multiples of a large page are asked for as they are; other sizes are rounded up to
        // 16 bytes, so 5000 becomes 5008.
        HGLOBAL mem = large != 0 && size % large == 0
                          ? W32_GlobalAllocLargePages(size)
                          : GlobalAlloc(0, (size + 15) & ~static_cast<size_t>(15));
        if (mem == nullptr) {
            return false;
        }
        void* data = GlobalLock(mem);
        if (data == nullptr) {
            GlobalFree(mem);
            return false;
        }
        ptr = data;
        real_size = GlobalSize(mem);
        handle = mem;
        if (real_size <= kPrepareLimit) {
            W32_PrepareMemory(data, real_size);
        }
        CountGlobal(real_size);
        return true;
    }
    // malloc(0) may return null, which would look like a lack of memory, so one byte is asked for
    // while real_size stays 0.
    void* data = std::malloc(size != 0 ? size : 1);
    if (data == nullptr) {
        return false;
    }
    ptr = data;
    real_size = size;
    g_heap_bytes += size;
    return true;
}

size_t Zuvi_MemLargeBufferSize()
{
    return W32_LargePageSize();
}

void Zuvi_MemPrepare(void* ptr, size_t size)
{
    W32_PrepareMemory(ptr, size);
}

void Zuvi_MemFreeBuffer(unsigned zone_id, void* ptr, size_t size, void* handle)
{
    ZU_ASSERT(zone_id == 0);
    // size must be the real_size given at allocation, since that is what was added to the total.
    if (handle != nullptr) {
        GlobalUnlock(handle);
        GlobalFree(handle);
        g_global_bytes -= size;
    } else {
        std::free(ptr);
        g_heap_bytes -= size;
    }
}

void* Zuvi_MemMapOutsideCopies(size_t size)
{
    return W32_MapOutsideCopies(size);
}

void Zuvi_MemUnmapOutsideCopies(void* ptr, size_t size)
{
    W32_UnmapOutsideCopies(ptr, size);
}

void Zuvi_MemForgetInCopies(void (*forget)())
{
    W32_AtCopyStart(forget);
}

void Zuvi_MemTrim()
{
    W32_ReleaseFreeMemory();
}

size_t Zuvi_MemGlobalBytes()
{
    return g_global_bytes.load();
}

size_t Zuvi_MemGlobalPeak()
{
    return g_global_peak.load();
}

void Zuvi_MemResetGlobalPeak()
{
    g_global_peak.store(g_global_bytes.load());
}

size_t Zuvi_MemHeapBytes()
{
    return g_heap_bytes.load();
}

unsigned Zuvi_MemZonesInUse()
{
    return mem_zone_use.load();
}
