/*
 * Keeps the process's mouse cursors as pairs of one-bit masks and remembers which one is current.
 * Creation copies the caller's masks into a record and registers it in a handle table; later calls
 * turn the handle back into the record through W32_CursorOf, which gives null for a handle it does
 * not know. Setting a cursor, or destroying the current one, changes the current handle and tells
 * the backend under one lock, so the two change together. The built-in arrow is made at first use
 * and cannot be destroyed.
 */
#include "w32/cursor.h"

#include <cstring>
#include <mutex>

#include "w32/backend.h"
#include "w32/handle.h"

namespace {

const unsigned kCursorMagic = 0x43555253u;

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

HCURSOR& Current()
{
    static HCURSOR current = nullptr;
    return current;
}

// The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 of the row, shifted right by
// 5.
bool Bit(const std::vector<unsigned char>& mask, int row_bytes, int x, int y)
{
    return (mask[size_t(y) * size_t(row_bytes) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

void SetBit(std::vector<unsigned char>& mask, int row_bytes, int x, int y, bool on)
{
    unsigned char& b = mask[size_t(y) * size_t(row_bytes) + size_t(x / 8)];
    unsigned char m = (unsigned char)(0x80u >> (x % 8));
    b = on ? (unsigned char)(b | m) : (unsigned char)(b & ~m);
}

// The system's arrow, 32 x 32 with the hot spot at the tip: a white
// wedge with a black outline and a short tail.
W32_Cursor* Arrow()
{
    static W32_Cursor* arrow = [] {
        W32_Cursor* c = new W32_Cursor;
        c->magic = kCursorMagic;
        c->width = c->height = 32;
        c->x_hot = c->y_hot = 0;
        c->row_bytes = 4;
        c->and_mask.assign(128, 0xFF);
        c->xor_mask.assign(128, 0x00);
        c->system = true;
        auto paint = [c](int x, int y, bool white) {
            SetBit(c->and_mask, 4, x, y, false);
            SetBit(c->xor_mask, 4, x, y, white);
        };
        for (int y = 0; y <= 16; ++y)
            for (int x = 0; x <= y && x <= 11; ++x)
                paint(x, y, !(x == 0 || x == y || y == 16 || x == 11));
        // Painted after the wedge so that it cuts through its bottom edge: pixel (6, 16), black
        // until here, turns white and joins the two shapes.
        for (int y = 12; y <= 21; ++y)
            for (int x = 5; x <= 8; ++x)
                paint(x, y, !(x == 5 || x == 8 || y == 21));
        return c;
    }();
    return arrow;
}

// Cursor handles name their records through the table: a destroyed
// cursor's handle stays refused even once a new cursor has its address.
W32_HandleTable& Cursors()
{
    static W32_HandleTable* table =
        new W32_HandleTable(W32_HandleTable::KIND_CURSOR); // lives until the process ends
    return *table;
}

HCURSOR ArrowHandle()
{
    static HCURSOR arrow = Cursors().Add(Arrow());
    return arrow;
}

} // namespace

W32_Cursor* W32_CursorOf(HCURSOR cursor)
{
    if (cursor == nullptr)
        return nullptr;
    if (cursor == ArrowHandle())
        return Arrow();
    W32_Cursor* c = static_cast<W32_Cursor*>(Cursors().Find(cursor));
    return c != nullptr && c->magic == kCursorMagic ? c : nullptr;
}

// Gives 0 outside the cursor and where only the AND bit is set (transparent), opaque white where
// only the XOR bit is set, and opaque black otherwise. Both bits set, which classically inverts
// the screen, thus also comes out black.
uint32_t W32_CursorPixel(const W32_Cursor* c, int x, int y)
{
    if (c == nullptr || x < 0 || y < 0 || x >= c->width || y >= c->height)
        return 0;
    bool a = Bit(c->and_mask, c->row_bytes, x, y);
    bool o = Bit(c->xor_mask, c->row_bytes, x, y);
    if (a && !o)
        return 0;
    if (!a && o)
        return 0xFFFFFFFFu;
    return 0xFF000000u;
}

HCURSOR CreateCursor(HINSTANCE, int x_hot, int y_hot, int width, int height, const void* and_plane,
                     const void* xor_plane)
{
    // Past this check each plane must hold row_bytes * height bytes, since that many are copied
    // without any further test.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || and_plane == nullptr ||
        xor_plane == nullptr)
        return nullptr;
    W32_Cursor* c = new W32_Cursor;
    c->magic = kCursorMagic;
    c->width = width;
    c->height = height;
    c->x_hot = x_hot < 0 ? 0 : (x_hot >= width ? width - 1 : x_hot);
    c->y_hot = y_hot < 0 ? 0 : (y_hot >= height ? height - 1 : y_hot);
    // Rows are padded to whole 16-bit words: a width of 17 takes 4 bytes, not 3.
    c->row_bytes = (width + 15) / 16 * 2;
    size_t n = size_t(c->row_bytes) * size_t(height);
    const unsigned char* a = static_cast<const unsigned char*>(and_plane);
    const unsigned char* x = static_cast<const unsigned char*>(xor_plane);
    c->and_mask.assign(a, a + n);
    c->xor_mask.assign(x, x + n);
    c->system = false;
    HCURSOR handle = Cursors().Add(c);
    if (handle == nullptr)
        delete c;
    return handle;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    W32_Cursor* c = W32_CursorOf(cursor);
    if (c == nullptr || c->system)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (Current() == cursor) {
            // Destroying the cursor on show leaves the arrow in its place.
            Current() = ArrowHandle();
            W32_TheBackend().ShowCursor(Arrow());
        }
    }
    // The handle stops resolving first, and the backend is told while the record still exists;
    // only then is the memory freed.
    Cursors().Remove(cursor);
    W32_TheBackend().ForgetCursor(c);
    c->magic = 0;
    delete c;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    W32_Cursor* c = W32_CursorOf(cursor);
    // An unknown handle leaves the current cursor as it is. This must precede the guard, because
    // GetCursor takes the same non-recursive mutex.
    if (cursor != nullptr && c == nullptr)
        return GetCursor();
    std::lock_guard<std::mutex> guard(Lock());
    HCURSOR previous = Current();
    Current() = cursor;
    W32_TheBackend().ShowCursor(c);
    return previous;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Current();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr && name == IDC_ARROW)
        return ArrowHandle();
    return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Only the address matters: it serves as a non-null handle, the same at each call.
    static int application_icon;
    if (instance == nullptr && name == IDI_APPLICATION)
        return &application_icon;
    return nullptr;
}
