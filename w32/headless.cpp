// The headless window backend.
#include "w32/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "w32/backend.h"
#include "w32/cursor.h"

namespace {

// Stands in for a display by keeping a pixel buffer in memory per window, which drawing fills and
// tests read back. Put copies clipped source pixels into a window's buffer. No composed screen
// image is stored: a screen pixel is worked out on request by finding the window under the point
// and reading its buffer. The free functions at the end reach the backend through TheHeadless, and
// give a null, zero or false answer or do nothing when another backend is in use. A window's
// buffer follows its rect only when Create or Geometry runs.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;

    // Keeps the top-left part common to both sizes and zeroes the rest. Going from 4x3 to 2x5
    // keeps columns 0 and 1 of rows 0 to 2, and rows 3 and 4 become 0.
    void Resize(int w, int h)
    {
        std::vector<uint32_t> next(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h && y < height; ++y)
            for (int x = 0; x < w && x < width; ++x)
                next[size_t(y) * size_t(w) + size_t(x)] =
                    data[size_t(y) * size_t(width) + size_t(x)];
        data.swap(next);
        // The size changes only after the copy, because the loop above needs the old width as the
        // row length of the old data.
        width = w;
        height = h;
    }
};

class Headless : public W32_Backend {
public:
    Headless()
    {
        screen_w = 1280;
        screen_h = 1024;
        const char* size = std::getenv("ZUVI_HEADLESS_SCREEN");
        int w, h;
        char tail;
        // The trailing %c catches leftovers: "800x600" converts two items and is accepted, while
        // "800x600a" converts three and "800" one, so both leave the default. The count is tested
        // first because w and h are unset until both have converted.
        if (size != nullptr && std::sscanf(size, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 &&
            w <= 16384 && h <= 16384) {
            screen_w = w;
            screen_h = h;
        }
    }

    const char* Name() const override { return "headless"; }
    void ScreenSize(int& w, int& h) override
    {
        w = screen_w;
        h = screen_h;
    }
    bool Create(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        pixels[w].Resize(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
        return true;
    }
    void Destroy(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // The map is keyed by address, so an entry left behind would hand its old pixels to a
        // later window allocated at the same place.
        pixels.erase(w);
        // W32_HeadlessGrab reads the handle through this pointer, so it must not outlive the
        // window.
        if (grab == w)
            grab = nullptr;
    }
    void Show(W32_Window*) override {}
    void Geometry(W32_Window* w) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        pixels[w].Resize(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    }
    void Title(W32_Window*) override {}
    void Words(W32_Window*) override {}
    void Restack(const std::vector<W32_Window*>&) override {}
    void Focus(W32_Window*) override {}
    bool CanMinimize() override { return true; }
    void Put(W32_Window* w, int x, int y, int width, int height, const uint32_t* src, int stride,
             const RECT& clip) override
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Pixels& p = pixels[w];
        if (record != nullptr) {
            // The intersection of the put, the clip and the buffer, in window coordinates. With x
            // = -5, width 20, a clip from 0 to 10 and a buffer 100 wide, left is 0 and right is
            // min(15, 10, 100) = 10.
            const RECT r{std::max({x, int(clip.left), 0}), std::max({y, int(clip.top), 0}),
                         std::min({x + width, int(clip.right), p.width}),
                         std::min({y + height, int(clip.bottom), p.height})};
            // The window's handle, as callers know it: not the record's
            // address.
            if (r.left < r.right && r.top < r.bottom)
                record->push_back(W32_HeadlessPut{w->handle, r});
        }
        for (int j = 0; j < height; ++j) {
            int ty = y + j;
            if (ty < clip.top || ty >= clip.bottom || ty < 0 || ty >= p.height)
                continue;
            for (int i = 0; i < width; ++i) {
                int tx = x + i;
                if (tx < clip.left || tx >= clip.right || tx < 0 || tx >= p.width)
                    continue;
                // The source index uses the unclipped i and j, so cut-off columns are skipped in
                // the source too: with x = -5, column 0 of the window receives source column 5.
                // The stride counts pixels, not bytes.
                p.data[size_t(ty) * size_t(p.width) + size_t(tx)] =
                    src[size_t(j) * size_t(stride) + size_t(i)];
                // Counts a pixel even when its value stays the same.
                ++put_pixels;
            }
        }
    }
    void ShowCursor(W32_Cursor* c) override { shown = c; }
    void ForgetCursor(W32_Cursor* c) override
    {
        if (shown == c)
            shown = nullptr;
    }
    void Grab(W32_Window* w) override { grab = w; }
    bool CursorPos(POINT& p) override
    {
        p = cursor;
        return true;
    }
    void MoveCursor(int x, int y) override { cursor = POINT{x, y}; }
    int Descriptor() override { return -1; }
    // No events are queued here; input enters through the W32_Headless functions below, which pass
    // it on directly.
    bool Pump() override { return false; }
    void TopLevel(std::vector<HWND>& out) override
    {
        out.clear();
        for (W32_Window* w : W32_OwnWindows())
            out.push_back(w->handle);
    }
    // The first match wins, so the order of W32_OwnWindows decides which of two overlapping
    // windows is hit. Right and bottom are excluded, so a point on an edge shared by two
    // neighbours belongs to only one.
    HWND FromPoint(POINT p) override
    {
        for (W32_Window* w : W32_OwnWindows())
            if (w->visible && !w->minimized && p.x >= w->rect.left && p.x < w->rect.right &&
                p.y >= w->rect.top && p.y < w->rect.bottom)
                return w->handle;
        return nullptr;
    }
    bool ForeignClass(W32_Window*, std::string&) override { return false; }
    bool ForeignWords(W32_Window*, std::vector<unsigned char>&) override { return false; }
    bool ForeignRect(W32_Window*, RECT&) override { return false; }
    void ClipboardOwned(const std::vector<std::string>&) override {}
    bool ClipboardElsewhere() override { return false; }
    bool ClipboardTargets(std::vector<std::string>&) override { return false; }
    bool ClipboardData(const std::string&, std::string&) override { return false; }
    unsigned long ClipboardChanges() override { return 0; }

    bool WindowPixel(W32_Window* w, int x, int y, uint32_t& out)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // find rather than [], so that asking about an unknown window adds no empty entry. On
        // failure out keeps its value, which W32_HeadlessScreenPixel relies on for its 0.
        auto found = pixels.find(w);
        if (found == pixels.end() || x < 0 || y < 0 || x >= found->second.width ||
            y >= found->second.height)
            return false;
        out = found->second.data[size_t(y) * size_t(found->second.width) + size_t(x)];
        return true;
    }

    bool WindowRow(W32_Window* w, int x, int y, int n, uint32_t* out)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        auto found = pixels.find(w);
        // All or nothing: in a window 10 wide, x = 7 with n = 3 succeeds and n = 4 fails without
        // touching out.
        if (found == pixels.end() || n < 0 || x < 0 || y < 0 || x + n > found->second.width ||
            y >= found->second.height)
            return false;
        const uint32_t* row = &found->second.data[size_t(y) * size_t(found->second.width)];
        std::copy(row + x, row + x + n, out);
        return true;
    }

    // Held around every use of pixels, put_pixels and record.
    std::recursive_mutex lock;
    std::map<W32_Window*, Pixels> pixels;
    int screen_w, screen_h;
    POINT cursor{0, 0};
    W32_Cursor* shown = nullptr;
    W32_Window* grab = nullptr;
    unsigned long long put_pixels = 0;
    // Belongs to the caller, who must keep the list alive until recording is stopped or given
    // another list.
    std::vector<W32_HeadlessPut>* record = nullptr;
};

Headless* TheHeadless()
{
    W32_Backend& b = W32_TheBackend();
    // The name is the only check before the unchecked cast, so no other backend may call itself
    // "headless".
    return std::string(b.Name()) == "headless" ? static_cast<Headless*>(&b) : nullptr;
}

} // namespace

W32_Backend* W32_MakeHeadless()
{
    return new Headless;
}

bool W32_HeadlessInUse()
{
    return TheHeadless() != nullptr;
}

uint32_t W32_HeadlessScreenPixel(int x, int y)
{
    Headless* h = TheHeadless();
    if (h == nullptr || x < 0 || y < 0 || x >= h->screen_w || y >= h->screen_h)
        return 0;
    HWND top = h->FromPoint(POINT{x, y});
    uint32_t out = 0;
    // Screen to window coordinates: with a window whose left is 100, screen column 130 is its
    // column 30.
    if (W32_Window* w = W32_WindowOf(top))
        h->WindowPixel(w, x - w->rect.left, y - w->rect.top, out);
    return out;
}

bool W32_HeadlessWindowPixel(HWND hwnd, int x, int y, uint32_t& out)
{
    Headless* h = TheHeadless();
    W32_Window* w = W32_WindowOf(hwnd);
    return h != nullptr && w != nullptr && h->WindowPixel(w, x, y, out);
}

bool W32_HeadlessWindowRow(HWND hwnd, int x, int y, int n, uint32_t* out)
{
    Headless* h = TheHeadless();
    W32_Window* w = W32_WindowOf(hwnd);
    return h != nullptr && w != nullptr && h->WindowRow(w, x, y, n, out);
}

void W32_HeadlessMouse(int x, int y, unsigned buttons)
{
    Headless* h = TheHeadless();
    if (h == nullptr)
        return;
    // The position is stored before the event is reported, so a handler that asks CursorPos sees
    // the new point.
    h->MoveCursor(x, y);
    W32_SystemMouse(x, y, buttons);
}

void W32_HeadlessKey(UINT virtual_key, UINT scan, bool extended, bool down, int character)
{
    if (TheHeadless() != nullptr)
        W32_SystemKey(virtual_key, scan, extended, down, character);
}

void W32_HeadlessMoveBySystem(HWND hwnd, const RECT& rect)
{
    Headless* h = TheHeadless();
    W32_Window* w = W32_WindowOf(hwnd);
    if (h == nullptr || w == nullptr)
        return;
    W32_SystemGeometry(hwnd, rect);
    // Geometry takes the size from w->rect, not from the argument, so it must follow
    // W32_SystemGeometry.
    h->Geometry(w);
}

void W32_HeadlessCloseBySystem(HWND hwnd)
{
    if (TheHeadless() != nullptr)
        W32_SystemClose(hwnd);
}

W32_Cursor* W32_HeadlessShownCursor()
{
    Headless* h = TheHeadless();
    return h != nullptr ? h->shown : nullptr;
}

HWND W32_HeadlessGrab()
{
    Headless* h = TheHeadless();
    return h != nullptr && h->grab != nullptr ? h->grab->handle : nullptr;
}

unsigned long long W32_HeadlessPutPixels()
{
    Headless* h = TheHeadless();
    if (h == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(h->lock);
    return h->put_pixels;
}

void W32_HeadlessRecordPuts(std::vector<W32_HeadlessPut>* into)
{
    Headless* h = TheHeadless();
    if (h == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(h->lock);
    h->record = into;
}
