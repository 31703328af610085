/*
 * Shows a window's pixels through DirectDraw: the caller draws into an off-screen pixmap surface,
 * and Blt copies a rectangle of it to the screen. Lock creates or resizes that surface and its
 * twin, the buffer surface, to the window's client area, so it has to succeed before Blt can. When
 * a mask has bits, Blt first copies the pixmap into the buffer and composes the masks there,
 * leaving the pixmap itself untouched. The DirectDraw object and the primary surface are shared by
 * the live objects and released with the last one; surfaces, clipper and masks belong to each
 * object.
 */
#include "sd/win32/dxsurface.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "si/error.h"
#include "si/memzone.h"
#include "si/rect.h"

IDirectDraw* DXSurface::g_direct_draw = nullptr;
IDirectDrawSurface* DXSurface::g_primary = nullptr;
unsigned DXSurface::g_count = 0;
DXOverlayPainter DXSurface::g_painter = nullptr;

namespace {

// Clears the pointer as well as releasing, so a second call does nothing and a null pointer can
// stand for "not created" in the tests elsewhere.
template <class T>
void ReleaseInterface(T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

// Rounds up to a multiple of `to` by integer division: Round(101, 4) is 104 / 4 * 4 = 104, and a
// value already a multiple stays as it is.
uint32_t Round(uint32_t v, uint32_t to)
{
    return (v + to - 1) / to * to;
}

} // namespace

// Tells formats apart by depth and colour masks: 3 is 5-5-5, 4 is 5-6-5, 5 is 24-bit and 6 is
// 32-bit. 0 means unsupported, and Initialise refuses such a display.
unsigned DXSurface::ClassifyPixelFormat(const DDPIXELFORMAT& f)
{
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x03E0 &&
        f.dwBBitMask == 0x001F)
        return 3;
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 &&
        f.dwBBitMask == 0x001F)
        return 4;
    if ((f.dwRGBBitCount == 24 || f.dwRGBBitCount == 32) && f.dwRBitMask == 0xFF0000 &&
        f.dwGBitMask == 0x00FF00 && f.dwBBitMask == 0x0000FF)
        return f.dwRGBBitCount == 24 ? 5 : 6;
    return 0;
}

// Returns the painter it replaces so that a caller can put it back. The painter serves all
// objects; while it is null, ComposeMasks runs no mask callback.
DXOverlayPainter DXSurface::SetOverlayPainter(DXOverlayPainter painter)
{
    DXOverlayPainter previous = g_painter;
    g_painter = painter;
    return previous;
}

DXSurface::DXSurface()
    : pixmap_surface(nullptr), buffer_surface(nullptr), clipper(nullptr), window(nullptr),
      last_error(""), mask_count(0)
{
    std::memset(&desc, 0, sizeof desc);
    std::memset(masks, 0, sizeof masks);
    // A constructor cannot return a failure, so a failed creation leaves the pointer null for
    // Initialise to report, and the next object constructed tries again.
    if (g_count++ == 0 || g_direct_draw == nullptr) {
        if (g_direct_draw == nullptr && FAILED(DirectDrawCreate(nullptr, &g_direct_draw, nullptr)))
            g_direct_draw = nullptr;
    }
}

DXSurface::~DXSurface()
{
    // Unlock works through pixmap_surface, so it has to come before the surfaces are released.
    Unlock();
    ReleaseSurfaces();
    ReleaseInterface(clipper);
    for (Mask& m : masks) {
        std::free(m.bits);
        m.bits = nullptr;
    }
    // The last object out releases the primary surface first, then the DirectDraw object that
    // created it.
    if (--g_count == 0) {
        ReleaseInterface(g_primary);
        ReleaseInterface(g_direct_draw);
    }
}

DXSurface* DXSurface::Create(HWND hwnd)
{
    // Destroy picks its way of freeing by the same test on Zuvi_app_zone, so the zone must not
    // appear or vanish between the two calls.
    void* memory = Zuvi_app_zone != nullptr
                       ? Zuvi_app_zone->Alloc(sizeof(DXSurface), "DXSurface", __LINE__, ZU_SRC_FILE)
                       : ::operator new(sizeof(DXSurface));
    DXSurface* s = new (memory) DXSurface();
    if (!s->Initialise(hwnd)) {
        Destroy(s);
        return nullptr;
    }
    return s;
}

void DXSurface::Destroy(DXSurface* s)
{
    if (s == nullptr)
        return;
    s->~DXSurface();
    if (Zuvi_app_zone != nullptr)
        ZuMemZone::FreeAnyZone(s, __LINE__, ZU_SRC_FILE);
    else
        ::operator delete(s);
}

bool DXSurface::Fail(const char* text)
{
    last_error = text;
    return false;
}

// GetClientRect gives a rectangle starting at 0, 0, so its right and bottom are the client size;
// adding the origin makes screen coordinates with exclusive right and bottom edges.
bool DXSurface::ClientOnScreen(RECT& out)
{
    RECT client;
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return false;
    out = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

void DXSurface::ReleaseSurfaces()
{
    ReleaseInterface(pixmap_surface);
    ReleaseInterface(buffer_surface);
    desc.memory = nullptr;
}

// Also run by Reset, so it creates only what is null and replaces the clipper. `window` is set
// only once every step has succeeded.
bool DXSurface::Initialise(HWND hwnd)
{
    if (g_direct_draw == nullptr)
        return Fail("could not create DirectDraw object");
    if (FAILED(g_direct_draw->SetCooperativeLevel(hwnd, DDSCL_NORMAL)))
        return Fail("could not set cooperative level");
    if (g_primary == nullptr) {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof d);
        // DirectDraw checks dwSize and refuses a structure whose size is not filled in.
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(g_direct_draw->CreateSurface(&d, &g_primary, nullptr))) {
            g_primary = nullptr;
            return Fail("could not create primary surface");
        }
    }
    ReleaseInterface(clipper);
    if (FAILED(g_direct_draw->CreateClipper(0, &clipper, nullptr))) {
        clipper = nullptr;
        return Fail("could not create the clipper");
    }
    if (FAILED(clipper->SetHWnd(0, hwnd)))
        return Fail("could not attach the window to the clipper");
    if (FAILED(g_primary->SetClipper(clipper)))
        return Fail("could not attach the clipper to the surface");
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = sizeof format;
    if (FAILED(g_primary->GetPixelFormat(&format)))
        return Fail("could not get pixel format");
    if (format.dwFlags & DDPF_PALETTEINDEXED8)
        return Fail("no support for palette display");
    if (ClassifyPixelFormat(format) == 0)
        return Fail("unsupported pixel format");
    window = hwnd;
    return true;
}

// Initialise keeps a primary surface that exists, so the shared one is released here to force a
// new one. The pixmap and buffer surfaces come back only with the next Lock.
bool DXSurface::Reset()
{
    Unlock();
    ReleaseSurfaces();
    ReleaseInterface(clipper);
    ReleaseInterface(g_primary);
    return Initialise(window);
}

// On success the surface stays locked and desc describes its memory until Unlock. desc.width and
// desc.height hold the client size, while the surfaces may be slightly larger.
bool DXSurface::Lock()
{
    RECT client;
    if (!ClientOnScreen(client))
        return Fail("problem with the window");
    if (desc.memory != nullptr)
        Unlock();
    // Set again below if a surface is created or restored: its old pixels are then gone, and the
    // caller has to redraw everything.
    desc.recreated = 0;
    uint32_t w = uint32_t(client.right - client.left), h = uint32_t(client.bottom - client.top);
    if (w != desc.width || h != desc.height) {
        ReleaseSurfaces();
        desc.width = w;
        desc.height = h;
    }
    IDirectDrawSurface** both[2] = {&pixmap_surface, &buffer_surface};
    static const char* const failures[2] = {"could not create pixmap surface",
                                            "could not create buffer surface"};
    for (int i = 0; i < 2; ++i) {
        // Surfaces of the right size are kept from one Lock to the next; after a failure halfway,
        // the next Lock creates only the one still lacking.
        if (*both[i] != nullptr)
            continue;
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        // An empty client area still gets a real surface: 0 x 0 becomes 4 x 2, and 101 x 51
        // becomes 104 x 52.
        d.dwWidth = Round(w == 0 ? 1 : w, 4);
        d.dwHeight = Round(h == 0 ? 1 : h, 2);
        // Video memory is tried first; if that fails, the second attempt leaves the placement to
        // DirectDraw.
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
        if (FAILED(g_direct_draw->CreateSurface(&d, both[i], nullptr))) {
            d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
            if (FAILED(g_direct_draw->CreateSurface(&d, both[i], nullptr))) {
                *both[i] = nullptr;
                return Fail(failures[i]);
            }
        }
        desc.recreated = 1;
    }
    if (pixmap_surface->IsLost() == DDERR_SURFACELOST) {
        pixmap_surface->Restore();
        desc.recreated = 1;
    }
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    if (FAILED(pixmap_surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
        return Fail("could not lock pixmap surface");
    // Rows are lPitch bytes apart, which may be more than the width needs, so drawing code must
    // step by pitch.
    desc.pitch = uint32_t(d.lPitch);
    desc.memory = d.lpSurface;
    desc.format = ClassifyPixelFormat(d.ddpfPixelFormat);
    return true;
}

// A non-null desc.memory is the mark of a held lock, so false here means that nothing was locked.
bool DXSurface::Unlock()
{
    if (desc.memory == nullptr)
        return false;
    pixmap_surface->Unlock(nullptr);
    desc.memory = nullptr;
    return true;
}

bool DXSurface::GetDesc(DXSurfaceDesc* out)
{
    if (desc.memory == nullptr || out == nullptr)
        return false;
    *out = desc;
    return true;
}

// Without a lock held, this takes and drops one, which may itself create the surfaces. That Lock
// resets the flag, so a recreation found this way is reported once and a repeated call gives
// false.
bool DXSurface::IsRecreated()
{
    if (desc.memory != nullptr)
        return desc.recreated != 0;
    if (!Lock())
        return false;
    Unlock();
    return desc.recreated != 0;
}

// Only switches the mask: its bits stay allocated and counted in mask_count when it is disabled,
// and are there again when it is enabled.
bool DXSurface::EnableMask(unsigned index, bool enable)
{
    if (index > 1)
        return false;
    masks[index].enabled = enable;
    return true;
}

// Allocates the bits on first use and again after the window changes size, so a pointer from an
// earlier call may be stale after a resize. is_new is true only for the call that allocated them.
bool DXSurface::GetMaskDesc(unsigned index, DXMaskDesc* out)
{
    if (index > 1 || !masks[index].enabled)
        return false;
    RECT client;
    if (!ClientOnScreen(client))
        return Fail("problem with the window");
    Mask& m = masks[index];
    uint32_t w = uint32_t(client.right - client.left), h = uint32_t(client.bottom - client.top);
    m.is_new = false;
    if (w != m.width || h != m.height) {
        if (m.bits != nullptr) {
            std::free(m.bits);
            m.bits = nullptr;
            --mask_count;
        }
        m.width = w;
        m.height = h;
        m.changed = true;
    }
    if (m.bits == nullptr) {
        // Rows are padded to whole groups of 64 pixels, which ComposeMasks reads 8 bytes at a
        // time: a width of 100 gives 128 / 8 = 16 bytes.
        m.row_bytes = Round(w == 0 ? 1 : w, 64) / 8;
        // Zeroed bits mean "covered": until the caller sets bits, the whole mask paints its colour
        // when draw_bits is on.
        m.bits =
            static_cast<unsigned char*>(std::calloc(size_t(m.row_bytes) * (h == 0 ? 1 : h), 1));
        if (m.bits == nullptr)
            Zuvi_ErrorAbort("Failed assertion: this->desc_mask[mask].surface", __LINE__,
                            ZU_SRC_FILE);
        m.is_new = true;
        ++mask_count;
    }
    if (out != nullptr)
        *out = DXMaskDesc{m.width,
                          m.height,
                          m.row_bytes,
                          m.bits,
                          uint32_t(m.changed),
                          m.colour,
                          uint32_t(m.is_new),
                          uint32_t(m.enabled),
                          uint32_t(m.draw_bits),
                          m.callback,
                          m.argument};
    return true;
}

bool DXSurface::SetMask(unsigned index, uint32_t colour, DXMaskCallback callback, void* argument,
                        bool draw_bits)
{
    if (index > 1 || !masks[index].enabled)
        return false;
    masks[index].colour = colour;
    masks[index].callback = callback;
    masks[index].argument = argument;
    masks[index].draw_bits = draw_bits;
    return true;
}

// Expects 16-bit pixels, format 3 or 4, as Blt ensures. A 0 bit paints the mask's colour and a 1
// bit lets the image through. Masks are applied in index order, so the second lies over the first.
void DXSurface::ComposeMasks(unsigned char* memory, unsigned pitch, unsigned format,
                             ZuGrailPixmap* pixmap)
{
    for (Mask& m : masks) {
        if (!m.enabled || m.bits == nullptr)
            continue;
        if (m.draw_bits) {
            unsigned r = (m.colour >> 16) & 0xFF, g = (m.colour >> 8) & 0xFF, b = m.colour & 0xFF;
            // Cuts 0xRRGGBB down to the surface's bits: 0xFF8040 gives 0x7E08 in 5-5-5 and 0xFC08
            // in 5-6-5.
            uint16_t colour = format == 3 ? uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
                                          : uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            unsigned mask_step = m.row_bytes & ~7u, buffer_step = pitch & ~1u;
            // The mask keeps the size of its last GetMaskDesc, which may differ from the
            // surface's, so both loops stop at the smaller of the two.
            for (uint32_t y = 0; y < m.height && y < desc.height; ++y) {
                const unsigned char* bits = m.bits + size_t(y) * mask_step;
                uint16_t* row = reinterpret_cast<uint16_t*>(memory + size_t(y) * buffer_step);
                // Groups of 64 pixels; the last one may be partial, and its
                // pixels are composed too, up to the width.
                uint32_t width = m.width < desc.width ? m.width : desc.width;
                for (uint32_t x0 = 0; x0 < width; x0 += 64) {
                    const unsigned char* group = bits + x0 / 8;
                    bool all_set = true;
                    for (int k = 0; k < 8; ++k)
                        all_set = all_set && group[k] == 0xFF;
                    // A group with all 64 bits set covers nothing, so wholly transparent stretches
                    // cost only this test.
                    if (all_set)
                        continue;
                    uint32_t end = x0 + 64 < width ? x0 + 64 : width;
                    // The leftmost pixel is the highest bit: the pixel 10 places into a group is
                    // in byte 1, shifted down by 7 - 2 = 5.
                    for (uint32_t x = x0; x < end; ++x)
                        if (!((group[(x - x0) / 8] >> (7 - (x - x0) % 8)) & 1))
                            row[x] = colour;
                }
            }
        }
        // Runs after the colour fill, so the callback draws over it, and also for a mask whose
        // draw_bits is off.
        if (pixmap != nullptr && m.callback != nullptr && g_painter != nullptr)
            g_painter(pixmap, memory, desc.width, desc.height, pitch, m.callback, m.argument);
    }
}

bool DXSurface::Blt(const ZuRect& rect, ZuGrailPixmap* pixmap)
{
    RECT client;
    if (!ClientOnScreen(client))
        return Fail("problem with the window");
    // After a resize the surfaces no longer match the window, and blits are refused until a Lock
    // has rebuilt them.
    if (uint32_t(client.right - client.left) != desc.width ||
        uint32_t(client.bottom - client.top) != desc.height)
        return Fail("mismatch between window and pixmap size");
    if (pixmap_surface == nullptr)
        return Fail("could not BLT pixmap to window");
    RECT dest{0, 0, 0, 0};
    if (!rect.IsEmpty()) {
        // The rectangle's far edges are inclusive and RECT's are exclusive, hence the + 1: X1 = 10
        // and X2 = 19 with the client at 100 give 110 to 120, ten columns.
        dest = RECT{LONG(rect.X1()) + client.left, LONG(rect.Y1()) + client.top,
                    LONG(rect.X2()) + client.left + 1, LONG(rect.Y2()) + client.top + 1};
    }
    if (dest.left < client.left)
        dest.left = client.left;
    if (dest.top < client.top)
        dest.top = client.top;
    if (dest.right > client.right)
        dest.right = client.right;
    if (dest.bottom > client.bottom)
        dest.bottom = client.bottom;
    LONG max_x = GetSystemMetrics(SM_CXMAXIMIZED), max_y = GetSystemMetrics(SM_CYMAXIMIZED);
    if (dest.left < 0)
        dest.left = 0;
    if (dest.top < 0)
        dest.top = 0;
    if (dest.right > max_x)
        dest.right = max_x;
    if (dest.bottom > max_y)
        dest.bottom = max_y;
    // Taken from dest after the clamps, so both rectangles keep the same size and nothing is
    // stretched. With the client at -30, a dest.left cut to 0 makes src.left 30.
    RECT src{dest.left - client.left, dest.top - client.top, dest.right - client.left,
             dest.bottom - client.top};

    // The primary surface is shared: every blit binds it to this window.
    if (FAILED(clipper->SetHWnd(0, window)))
        return Fail("could not attach the window to the clipper");
    if (FAILED(g_primary->SetClipper(clipper)))
        return Fail("could not attach the clipper to the surface");
    // An empty rectangle, or one clipped away entirely, counts as success with nothing to copy.
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return true;
    // Restoring brings back the memory but not the pixels; that is enough here, as the copy below
    // refills the part to be shown.
    if (buffer_surface != nullptr && buffer_surface->IsLost() == DDERR_SURFACELOST)
        buffer_surface->Restore();

    // The pixmap is the fallback: if a buffer step fails or the format is not 16-bit, the image is
    // still shown, without masks.
    IDirectDrawSurface* from = pixmap_surface;
    if (mask_count != 0 && buffer_surface != nullptr &&
        SUCCEEDED(buffer_surface->Blt(&src, pixmap_surface, &src, DDBLT_WAIT, nullptr))) {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        if (SUCCEEDED(buffer_surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) {
            unsigned format = ClassifyPixelFormat(d.ddpfPixelFormat);
            if (format == 3 || format == 4) {
                // Unlocked whatever a mask's callback throws: left locked,
                // the buffer would refuse every later blit, and no overlay
                // would be shown again.
                try {
                    ComposeMasks(static_cast<unsigned char*>(d.lpSurface), unsigned(d.lPitch),
                                 format, pixmap);
                } catch (...) {
                    buffer_surface->Unlock(nullptr);
                    throw;
                }
                from = buffer_surface;
            }
            buffer_surface->Unlock(nullptr);
        }
    }
    HRESULT hr = g_primary->Blt(&dest, from, &src, DDBLT_WAIT, nullptr);
    // The primary is restored but this blit is not repeated, so the caller has to call Blt again
    // to show the rectangle.
    if (hr == DDERR_SURFACELOST) {
        g_primary->Restore();
        return Fail("lost surface");
    }
    if (FAILED(hr))
        return Fail("could not BLT pixmap to window");
    return true;
}
