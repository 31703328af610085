/*
 * Hands out numbered handles for objects and turns them back into pointers, refusing numbers whose
 * object is gone. Adding an object fills a slot under the table's mutex and packs generation, kind
 * and slot index into the number; each later lookup, removal or replacement unpacks and checks it
 * first. Kernel records share one process-wide table: they enter it through Open, are found by
 * kind, and leave through CloseHandle, which releases and deletes them.
 */
#include "w32/handle.h"

#include "w32/file.h"
#include "w32/kernel.h"

namespace {

// Bits of a handle: the slot (24), the table's kind (7), then the
// generation (31, from 1), which keeps every handle at 2^32 or above and
// below the sign bit.
const unsigned kSlotBits = 24;
const uint32_t kSlotMask = (1u << kSlotBits) - 1;
const unsigned kGenerationShift = 32;
const uint32_t kLastGeneration = 0x7FFFFFFFu;

W32_HandleTable& Kernel()
{
    // Built on first use and not destroyed at exit, so static destructors may still close handles.
    static W32_HandleTable* table =
        new W32_HandleTable(W32_HandleTable::KIND_KERNEL); // lives until the process ends
    return *table;
}

} // namespace

HANDLE W32_HandleTable::Add(void* object)
{
    std::lock_guard<std::mutex> guard(lock);
    uint32_t index;
    if (!free_slots.empty()) {
        index = free_slots.back();
        free_slots.pop_back();
    } else {
        // Indexes must fit 24 bits: the last one is 0xFFFFFF.
        if (slots.size() > kSlotMask)
            return nullptr;
        index = uint32_t(slots.size());
        slots.push_back(Slot{nullptr, 0});
    }
    Slot& slot = slots[index];
    // A fresh slot goes from 0 to 1. Slot 5 of the kernel table (kind 2) first gives 0x102000005,
    // and 0x202000005 when reused.
    ++slot.generation;
    slot.object = object;
    uint64_t value = (uint64_t(slot.generation) << kGenerationShift) |
                     (uint64_t(kind) << kSlotBits) | uint64_t(index);
    return reinterpret_cast<HANDLE>(uintptr_t(value));
}

HANDLE W32_HandleTable::Reserved(Kind kind)
{
    return reinterpret_cast<HANDLE>(uintptr_t(kind) << kSlotBits);
}

bool W32_HandleTable::Decode(HANDLE handle, size_t& index)
{
    uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(handle));
    uint32_t generation = uint32_t(value >> kGenerationShift);
    // Generation 0 rejects null, small numbers and Reserved values; the upper bound rejects
    // INVALID_HANDLE_VALUE.
    if (generation == 0 || generation > kLastGeneration ||
        ((value >> kSlotBits) & 0xFFu) != uint64_t(kind))
        return false;
    index = size_t(value & kSlotMask);
    return index < slots.size() && slots[index].generation == generation &&
           slots[index].object != nullptr;
}

void* W32_HandleTable::Find(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(lock);
    size_t index;
    return Decode(handle, index) ? slots[index].object : nullptr;
}

void* W32_HandleTable::Remove(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(lock);
    size_t index;
    if (!Decode(handle, index))
        return nullptr;
    void* object = slots[index].object;
    slots[index].object = nullptr;
    if (slots[index].generation < kLastGeneration)
        free_slots.push_back(uint32_t(index));
    return object;
}

bool W32_HandleTable::Replace(HANDLE handle, void* object)
{
    std::lock_guard<std::mutex> guard(lock);
    size_t index;
    if (object == nullptr || !Decode(handle, index))
        return false;
    slots[index].object = object;
    return true;
}

W32_KernelObject::~W32_KernelObject() {}

HANDLE W32_KernelObject::Open(W32_KernelObject* object, HANDLE refused)
{
    HANDLE h = Kernel().Add(object);
    if (h == nullptr) {
        object->Release();
        delete object;
        // Set after the cleanup, so that Release cannot overwrite it.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return refused;
    }
    return h;
}

W32_KernelObject* W32_KernelObject::FromHandle(HANDLE h, int kind)
{
    // The cast from void* is valid because Open stores a W32_KernelObject pointer.
    W32_KernelObject* obj = static_cast<W32_KernelObject*>(Kernel().Find(h));
    return obj != nullptr && obj->Kind() == kind ? obj : nullptr;
}

BOOL CloseHandle(HANDLE h)
{
    // Removing first lets just one of two competing closes get the record, and Release runs
    // outside the table's lock.
    W32_KernelObject* obj = static_cast<W32_KernelObject*>(Kernel().Remove(h));
    if (obj == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool ok = obj->Release();
    delete obj;
    return ok ? TRUE : FALSE;
}
