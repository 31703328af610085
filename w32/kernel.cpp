// Kernel services over POSIX: the C heap, pthread mutexes and keys.
#include "w32/kernel.h"
#include "w32/handle.h"
#include "w32/systime.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

// Older C library headers lack it; the kernel's number is fixed.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// ---- Global memory ---------------------------------------------------------

namespace {

// Record in front of every global block; its size keeps the data 16-aligned.
// The size is what the block was asked for (GlobalSize answers it); the
// capacity is the room behind the record, the size or more: a block that
// grows by reallocation is given room ahead, so that growing it piece by
// piece copies its bytes a bounded number of times, not once a piece.
struct GlobalRecord {
    uint64_t magic;
    uint64_t size;
    uint64_t capacity;
    uint32_t lock_count;
    uint32_t flags;
};
static_assert(sizeof(GlobalRecord) % 16 == 0, "global record must keep 16-byte alignment");

const uint64_t kGlobalMagic = 0x5A47424C4F43u; // marks a live block
// A flag of the record (beyond the GMEM ones): the block is a mapping of
// its own rather than C heap memory.
const uint32_t kMapped = 0x80000000u;
// Another: the block is a mapping of its own whose data starts on a large
// page's boundary, the record in the small page before it.
const uint32_t kLargePages = 0x40000000u;
// A block that grows to this size or more becomes a mapping of its own:
// the system moves its pages when it grows further, without copying them,
// and the room ahead costs no memory until it is written.
const SIZE_T kMapFrom = SIZE_T(1) << 20;
std::atomic<unsigned> g_fail_allocs{0};
std::atomic<uint64_t> g_bytes_copied{0};

// The mapping of the last mapped block freed, kept for the next block that
// grows into a mapping (the next big copy): its pages are the process's
// already, where new ones cost a fault and the system's zeroing each.
// W32_ReleaseFreeMemory gives it back.
//
// It is left out of any copy of the process (fork): a copy made while it
// waits would share its pages, and the next block made of it would copy
// each page at its first write (a save's gathered archive, some 17,000
// pages at 64,000 rectangles, written while the copy reading it back
// lives). The copy forgets it as it starts.
std::mutex g_spare_lock;
void* g_spare = nullptr;
SIZE_T g_spare_length = 0;

void LockSpareForCopy()
{
    g_spare_lock.lock();
}

void UnlockSpareAfterCopy()
{
    g_spare_lock.unlock();
}

void ForgetSpareInCopy()
{
    g_spare = nullptr;
    g_spare_length = 0;
    g_spare_lock.unlock();
}

const int g_spare_watch =
    pthread_atfork(&LockSpareForCopy, &UnlockSpareAfterCopy, &ForgetSpareInCopy);

// The spare mapping, taken; null when there is none. A copy made after
// this has it as every other block.
void* TakeSpare(SIZE_T& length)
{
    std::lock_guard<std::mutex> guard(g_spare_lock);
    void* spare = g_spare;
    length = g_spare_length;
    g_spare = nullptr;
    g_spare_length = 0;
    if (spare != nullptr) {
        madvise(spare, length, MADV_DOFORK);
    }
    return spare;
}

// A mapping let go of: kept as the spare when it is larger than the one
// kept (that one then goes), unmapped otherwise.
void KeepOrUnmap(void* mapping, SIZE_T length)
{
    void* dropped = mapping;
    SIZE_T dropped_length = length;
    {
        std::lock_guard<std::mutex> guard(g_spare_lock);
        if (length > g_spare_length) {
            dropped = g_spare;
            dropped_length = g_spare_length;
            g_spare = mapping;
            g_spare_length = length;
            madvise(mapping, length, MADV_DONTFORK);
        }
    }
    if (dropped != nullptr) {
        munmap(dropped, dropped_length);
    }
}

// True when an injected failure is due (and counts it).
bool FailureDue()
{
    unsigned pending = g_fail_allocs.load();
    while (pending != 0) {
        if (g_fail_allocs.compare_exchange_weak(pending, pending - 1)) {
            return true;
        }
    }
    return false;
}

SIZE_T PageSize()
{
    static const SIZE_T page = SIZE_T(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    return page;
}

// The record moved to a place with room for `room` bytes, its bytes kept;
// null (the record as it was) when memory is short.
GlobalRecord* Regrow(GlobalRecord* rec, SIZE_T room)
{
    const SIZE_T header = sizeof(GlobalRecord);
    if (room >= kMapFrom) {
        const SIZE_T page = PageSize();
        SIZE_T length = (header + room + page - 1) / page * page;
        void* to = MAP_FAILED;
        if (rec->flags & kMapped) {
            to = mremap(rec, header + rec->capacity, length, MREMAP_MAYMOVE);
        } else {
            SIZE_T spare_length = 0;
            void* spare = TakeSpare(spare_length);
            if (spare != nullptr && spare_length < length) {
                to = mremap(spare, spare_length, length, MREMAP_MAYMOVE);
                if (to == MAP_FAILED) {
                    munmap(spare, spare_length);
                }
            } else if (spare != nullptr) {
                to = spare;
                length = spare_length;
            } else {
                to = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                          0);
            }
            if (to != MAP_FAILED) {
                std::memcpy(to, rec, header + rec->size);
                g_bytes_copied += rec->size;
                std::free(rec);
            }
        }
        if (to == MAP_FAILED) {
            return nullptr;
        }
        GlobalRecord* moved = static_cast<GlobalRecord*>(to);
        moved->capacity = length - header;
        moved->flags |= kMapped;
        return moved;
    }
    // Heap blocks stay below the mapped size: a mapping never shrinks back.
    void* raw = nullptr;
    if (posix_memalign(&raw, 16, header + room) != 0 || raw == nullptr) {
        return nullptr;
    }
    std::memcpy(raw, rec, header + rec->size);
    g_bytes_copied += rec->size;
    std::free(rec);
    GlobalRecord* moved = static_cast<GlobalRecord*>(raw);
    moved->capacity = room;
    return moved;
}

// A block's handle names it through the table, never by its address: the
// address of a freed block comes back for the next one, and a handle kept
// after GlobalFree would reach that block.
W32_HandleTable& Blocks()
{
    static W32_HandleTable* table =
        new W32_HandleTable(W32_HandleTable::KIND_GLOBAL); // lives until the process ends
    return *table;
}

GlobalRecord* RecordOf(HGLOBAL mem)
{
    GlobalRecord* rec = static_cast<GlobalRecord*>(Blocks().Find(mem));
    if (rec == nullptr || rec->magic != kGlobalMagic) {
        return nullptr;
    }
    return rec;
}

} // namespace

void W32_PrepareMemory(void* start, SIZE_T bytes)
{
    static const long page = sysconf(_SC_PAGESIZE);
    if (start == nullptr || page <= 0) {
        return;
    }
    const uintptr_t mask = uintptr_t(page) - 1;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + mask) & ~mask;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~mask;
    if (end > first) {
        // Writable pages are made as a first write would make them: the
        // contents do not change. A kernel without it refuses, and the pages
        // come at their first touch.
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

void W32_ReleaseFreeMemory()
{
    SIZE_T length = 0;
    if (void* spare = TakeSpare(length)) {
        munmap(spare, length);
    }
    malloc_trim(0);
}

void* W32_MapOutsideCopies(SIZE_T bytes)
{
    const SIZE_T page = PageSize();
    if (bytes == 0 || bytes > SIZE_MAX - page || FailureDue()) {
        return nullptr;
    }
    const SIZE_T length = (bytes + page - 1) / page * page;
    void* const at =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) {
        return nullptr;
    }
    madvise(at, length, MADV_DONTFORK);
    return at;
}

void W32_UnmapOutsideCopies(void* at, SIZE_T bytes)
{
    if (at == nullptr) {
        return;
    }
    const SIZE_T page = PageSize();
    munmap(at, (bytes + page - 1) / page * page);
}

unsigned W32_ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? unsigned(online) : 1u;
}

void W32_FailGlobalAllocs(unsigned count)
{
    g_fail_allocs.store(count);
}

uint64_t W32_GlobalBytesCopied()
{
    return g_bytes_copied.load();
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (FailureDue()) {
        return nullptr;
    }
    if (bytes > SIZE_MAX - sizeof(GlobalRecord) - 16) {
        return nullptr;
    }
    SIZE_T total = sizeof(GlobalRecord) + bytes;
    void* raw = nullptr;
    if (posix_memalign(&raw, 16, total) != 0 || raw == nullptr) {
        return nullptr;
    }
    GlobalRecord* rec = static_cast<GlobalRecord*>(raw);
    rec->magic = kGlobalMagic;
    rec->size = bytes;
    rec->capacity = bytes;
    rec->lock_count = 0;
    rec->flags = flags & ~(kMapped | kLargePages);
    if (flags & GMEM_ZEROINIT) {
        std::memset(rec + 1, 0, bytes);
    }
    HGLOBAL mem = Blocks().Add(rec);
    if (mem == nullptr) {
        std::free(rec);
    }
    return mem;
}

SIZE_T W32_LargePageSize()
{
    static const SIZE_T size = [] {
        SIZE_T bytes = 0;
        if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r")) {
            unsigned long long read = 0;
            if (std::fscanf(f, "%llu", &read) == 1)
                bytes = SIZE_T(read);
            std::fclose(f);
        }
        // Only a power of two above the small page is a page size.
        if (bytes <= PageSize() || (bytes & (bytes - 1)) != 0) {
            bytes = 0;
        }
        return bytes;
    }();
    return size;
}

HGLOBAL W32_GlobalAllocLargePages(SIZE_T bytes)
{
    const SIZE_T large = W32_LargePageSize();
    if (large == 0 || bytes == 0 || bytes % large != 0 || bytes > SIZE_MAX / 2) {
        return GlobalAlloc(GMEM_FIXED, bytes);
    }
    if (FailureDue()) {
        return nullptr;
    }
    // Room to choose the boundary in, then what lies outside the record's
    // page and the data given back.
    const SIZE_T page = PageSize();
    const SIZE_T length = page + bytes + large;
    void* mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    char* const base = static_cast<char*>(mapped);
    char* const data = reinterpret_cast<char*>(
        (reinterpret_cast<uintptr_t>(base + page) + large - 1) & ~uintptr_t(large - 1));
    char* const start = data - page;
    char* const end = data + bytes;
    if (start > base) {
        munmap(base, SIZE_T(start - base));
    }
    if (base + length > end) {
        munmap(end, SIZE_T(base + length - end));
    }
    // Advice only: where the system has no large page free, small pages
    // come as for any mapping. The record's page stays a small one.
    madvise(start, page + bytes, MADV_HUGEPAGE);
    GlobalRecord* rec = reinterpret_cast<GlobalRecord*>(data) - 1;
    rec->magic = kGlobalMagic;
    rec->size = bytes;
    rec->capacity = bytes;
    rec->lock_count = 0;
    rec->flags = kLargePages;
    HGLOBAL mem = Blocks().Add(rec);
    if (mem == nullptr) {
        munmap(start, page + bytes);
    }
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    GlobalRecord* rec = RecordOf(mem);
    if (rec == nullptr) {
        return nullptr;
    }
    rec->lock_count++;
    return rec + 1;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    GlobalRecord* rec = RecordOf(mem);
    if (rec == nullptr || rec->lock_count == 0) {
        return FALSE;
    }
    rec->lock_count--;
    return rec->lock_count != 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    GlobalRecord* rec = RecordOf(mem);
    return rec == nullptr ? 0 : rec->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    GlobalRecord* rec = RecordOf(mem);
    if (rec == nullptr || rec->lock_count != 0) {
        return nullptr;
    }
    if (bytes > rec->capacity && (rec->flags & kLargePages)) {
        return nullptr;
    }
    if (bytes > rec->capacity) {
        // Twice the room it had, or what is asked when that is more: the
        // bytes copied over all the growth stay under twice the last size.
        const SIZE_T most = SIZE_MAX / 2 - sizeof(GlobalRecord) - PageSize();
        if (bytes > most || FailureDue()) {
            return nullptr;
        }
        const SIZE_T doubled = rec->capacity < most / 2 ? SIZE_T(rec->capacity) * 2 : most;
        GlobalRecord* moved = Regrow(rec, bytes > doubled ? bytes : doubled);
        if (moved == nullptr) {
            return nullptr;
        }
        rec = moved;
        Blocks().Replace(mem, rec);
    }
    char* const data = reinterpret_cast<char*>(rec + 1);
    // A mapping's pages up to the new size are made at once, as its bytes
    // are about to be written, rather than at one fault each.
    if ((rec->flags & kMapped) && bytes > rec->size) {
        W32_PrepareMemory(data + rec->size, bytes - rec->size);
    }
    // Bytes past the old size, room kept from a larger size before
    // included, are zeroed when asked.
    if ((flags & GMEM_ZEROINIT) && bytes > rec->size) {
        std::memset(data + rec->size, 0, bytes - rec->size);
    }
    rec->size = bytes;
    return mem;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    GlobalRecord* rec = static_cast<GlobalRecord*>(Blocks().Remove(mem));
    if (rec == nullptr) {
        return mem;
    }
    rec->magic = 0;
    if (rec->flags & kLargePages) {
        munmap(reinterpret_cast<char*>(rec + 1) - PageSize(), PageSize() + rec->capacity);
    } else if (rec->flags & kMapped) {
        KeepOrUnmap(rec, sizeof(GlobalRecord) + rec->capacity);
    } else {
        std::free(rec);
    }
    return nullptr;
}

// ---- Critical sections -----------------------------------------------------

namespace {

struct Section {
    pthread_mutex_t mutex;
    std::atomic<pthread_t> owner; // the holder (pthread_self), 0 when free
    LONG recursion;               // written by the holder only
    std::atomic<DWORD> spin;
    std::atomic<int> ready;
};
static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION), "critical section storage too small");
static_assert(alignof(Section) <= 16, "critical section alignment");

Section* SectionOf(LPCRITICAL_SECTION cs)
{
    return reinterpret_cast<Section*>(cs->opaque);
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    Section* s = new (cs->opaque) Section;
    pthread_mutex_init(&s->mutex, nullptr);
    s->owner.store(0);
    s->recursion = 0;
    s->spin.store(0);
    s->ready.store(1);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count)
{
    InitializeCriticalSection(cs);
    SetCriticalSectionSpinCount(cs, spin_count);
    return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count)
{
    return SectionOf(cs)->spin.exchange(spin_count);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    Section* s = SectionOf(cs);
    pthread_t self = pthread_self();
    if (s->owner.load(std::memory_order_relaxed) == self) {
        s->recursion++;
        return;
    }
    bool taken = false;
    for (DWORD i = s->spin.load(std::memory_order_relaxed); i != 0; --i) {
        if (pthread_mutex_trylock(&s->mutex) == 0) {
            taken = true;
            break;
        }
        if ((i & 63) == 0) {
            sched_yield();
        }
    }
    if (!taken) {
        pthread_mutex_lock(&s->mutex);
    }
    s->owner.store(self, std::memory_order_relaxed);
    s->recursion = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    Section* s = SectionOf(cs);
    pthread_t self = pthread_self();
    if (s->owner.load(std::memory_order_relaxed) == self) {
        s->recursion++;
        return TRUE;
    }
    if (pthread_mutex_trylock(&s->mutex) != 0) {
        return FALSE;
    }
    s->owner.store(self, std::memory_order_relaxed);
    s->recursion = 1;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    Section* s = SectionOf(cs);
    if (s->owner.load(std::memory_order_relaxed) != pthread_self()) {
        return; // not the holder: leaving would corrupt the lock
    }
    if (--s->recursion == 0) {
        s->owner.store(0, std::memory_order_relaxed);
        pthread_mutex_unlock(&s->mutex);
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    Section* s = SectionOf(cs);
    if (s->ready.exchange(0) == 1) {
        pthread_mutex_destroy(&s->mutex);
        s->~Section();
    }
}

// ---- Thread-local storage --------------------------------------------------

DWORD TlsAlloc()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) {
        return TLS_OUT_OF_INDEXES;
    }
    return static_cast<DWORD>(key);
}

LPVOID TlsGetValue(DWORD index)
{
    if (index == TLS_OUT_OF_INDEXES) {
        return nullptr;
    }
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, LPVOID value)
{
    if (index == TLS_OUT_OF_INDEXES) {
        return FALSE;
    }
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0 ? TRUE : FALSE;
}

BOOL TlsFree(DWORD index)
{
    if (index == TLS_OUT_OF_INDEXES) {
        return FALSE;
    }
    return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0 ? TRUE : FALSE;
}

// ---- Threads ---------------------------------------------------------------

DWORD GetCurrentThreadId()
{
    static thread_local DWORD id = 0;
    if (id == 0) {
        id = static_cast<DWORD>(syscall(SYS_gettid));
    }
    return id;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

void Sleep(DWORD milliseconds)
{
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

unsigned long long GetTickCount64()
{
    long long fake;
    if (W32_ReadTestClock(fake))
        return static_cast<unsigned long long>(fake);
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
           static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
}

namespace {
thread_local DWORD t_last_error = 0;
}

DWORD GetLastError()
{
    return t_last_error;
}

void SetLastError(DWORD code)
{
    t_last_error = code;
}
