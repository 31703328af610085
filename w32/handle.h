#ifndef W32_HANDLE_H
#define W32_HANDLE_H

// Kernel handles of the platform layer. Every object that CloseHandle may
// close (files, file-mapping sections, ...) is one record derived from
// W32_KernelObject; the HANDLE names the record through a handle table.

#include <cstdint>
#include <mutex>
#include <vector>

#include "w32/windef.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Handles that name one object for good. A handle is a slot of the table
// with the slot's generation, and the kind of the table: once its object
// goes the handle is refused for the rest of the process, even when a new
// object takes the slot or the old object's address (a message, a timer
// or a call that still holds a closed handle reaches nothing rather than
// the next object made). A slot whose generation runs out is not used
// again. A handle is never null, never INVALID_HANDLE_VALUE and never one
// of the small numbers that stand for places (HWND_BOTTOM) or atoms, and
// tables of different kinds never give the same number.
//
// Internal to w32/.
class W32_HandleTable {
public:
    // The kinds of handles, one table each.
    enum Kind {
        KIND_WINDOW = 1,
        KIND_KERNEL = 2,
        KIND_GLOBAL = 3,
        KIND_CURSOR = 4,
        KIND_DC = 5,
        KIND_DEFER = 6,
    };
    explicit W32_HandleTable(Kind kind) : kind(kind) {}
    // A handle of the kind that no table gives and that names no object
    // (the desktop window, which is no record).
    static HANDLE Reserved(Kind kind);
    // A new handle for the object; null when every slot is taken.
    HANDLE Add(void* object);
    // The object the handle names while it lives, else null.
    void* Find(HANDLE handle);
    // Takes the object out: its handle is refused from now on. The object,
    // null when the handle named none.
    void* Remove(HANDLE handle);
    // The handle names the object at its new place (one that moved in
    // memory); false when the handle names nothing.
    bool Replace(HANDLE handle, void* object);

private:
    struct Slot {
        void* object;
        uint32_t generation;
    };
    bool Decode(HANDLE handle, size_t& index);

    const Kind kind;
    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;
};

class W32_KernelObject {
public:
    virtual ~W32_KernelObject();
    // Releases what the object holds; false when the system refused.
    virtual bool Release() = 0;
    // A tag that tells the kinds apart without run-time type information.
    virtual int Kind() const = 0;

    // The handle of a new record, which CloseHandle releases and deletes;
    // when no handle is left the record is released and deleted at once and
    // the answer is refused (the value the call that makes it answers on
    // failure).
    static HANDLE Open(W32_KernelObject* object, HANDLE refused);
    // The record behind a handle when it is of the given kind, else null.
    static W32_KernelObject* FromHandle(HANDLE h, int kind);
};

enum {
    W32_KIND_FILE = 1,
    W32_KIND_MAPPING = 2,
    W32_KIND_FIND = 3,
    W32_KIND_PIPE = 4,
    W32_KIND_EVENT = 5,
};

// Closes any kernel handle. False for null, INVALID_HANDLE_VALUE, a handle
// already closed, or when releasing failed (the record is gone all the
// same).
BOOL CloseHandle(HANDLE h);

#endif
