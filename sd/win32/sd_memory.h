#ifndef SD_WIN32_SD_MEMORY_H
#define SD_WIN32_SD_MEMORY_H

// Where the memory zones get their memory: platform zones and buffers.
// Pieces of 4096 bytes or more come from global memory, smaller ones from
// the C heap. There is a single platform zone, id 0.

#include <cstddef>

// Opens a platform zone: the id is always 0. Never fails.
bool Zuvi_MemInitZone(const char* name, unsigned& zone_id);
// Closes a platform zone (the id must be 0 and a zone must be open).
void Zuvi_MemKillZone(unsigned zone_id);
// Gives `size` bytes: the pointer, the size really obtained and the global
// handle (null for C heap memory). False, with a null pointer and a real
// size of 0, when there is no memory.
bool Zuvi_MemAllocBuffer(unsigned zone_id, size_t size, void*& ptr, size_t& real_size,
                         void*& handle);
// The size of the system's large pages, or 0 when it has none: a buffer of
// a multiple of it is made of them where the system can, each one present
// at its first touch at the cost of one small page's fault (a zone that
// fills its buffers block after block spares a fault and a page-table entry
// for every small page).
size_t Zuvi_MemLargeBufferSize();
// Makes the pages of `size` bytes from `ptr` present, as the first writes
// to them would, at one system call rather than one page fault a page (a
// large buffer given by Zuvi_MemAllocBuffer comes page by page otherwise).
// The contents do not change.
void Zuvi_MemPrepare(void* ptr, size_t size);
// Gives back what Zuvi_MemAllocBuffer gave.
void Zuvi_MemFreeBuffer(unsigned zone_id, void* ptr, size_t size, void* handle);
// Zeroed memory that no copy of the process (the one a save's reading back
// runs in) has, so that writing it while a copy lives copies none of its
// pages; null when there is none. For tables the process alone uses: a
// copy must never reach it. Given back with the same size.
void* Zuvi_MemMapOutsideCopies(size_t size);
void Zuvi_MemUnmapOutsideCopies(void* ptr, size_t size);
// Has `forget` called in every copy of the process as it starts, on the
// thread that made it: to drop the memory from Zuvi_MemMapOutsideCopies
// that thread keeps, without giving it back. From static initialisation.
void Zuvi_MemForgetInCopies(void (*forget)());

// Gives the free pages of the C heap back to the system.
void Zuvi_MemTrim();

// Bytes currently taken from global memory and from the C heap.
size_t Zuvi_MemGlobalBytes();
size_t Zuvi_MemHeapBytes();
// The most global memory taken at once since the last reset, and the reset
// (to what is taken now): what a task cost at its peak.
size_t Zuvi_MemGlobalPeak();
void Zuvi_MemResetGlobalPeak();
// Platform zones currently open.
unsigned Zuvi_MemZonesInUse();

#endif
