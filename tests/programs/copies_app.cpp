// A program of the window layer for the copy tests
// (tests/w32/x11/copy_x11_test.cpp), run on a display of the test's
// choosing: it opens a window, copies patterns of several sizes to it,
// reads the window back through a connection of its own and ends at once,
// its windows left as they are (as a program that is killed leaves them).
// It prints its process id, the copies that went through shared memory
// and in the requests, the segments made and the pixels found wrong.
// Exit status: 0 every pixel right, 1 some wrong, 2 no window or display.
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "w32/winuser.h"
#include "w32/x11.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

uint32_t Pattern(int x, int y, int k)
{
    return (uint32_t(x * 7 + k * 40) & 0xFFu) << 16 | (uint32_t(y * 5 + k * 90) & 0xFFu) << 8 |
           (uint32_t(k * 60 + 11) & 0xFFu);
}

void Copy(HWND window, int x, int y, int w, int h, int k, std::vector<uint32_t>& model)
{
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            bits[size_t(j) * size_t(w) + size_t(i)] = Pattern(x + i, y + j, k);
            model[size_t(y + j) * kWidth + size_t(x + i)] = Pattern(x + i, y + j, k);
        }
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(window);
    SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits.data(), &info,
                      DIB_RGB_COLORS);
    ReleaseDC(window, dc);
}

} // namespace

int main()
{
    std::printf("pid %ld\n", long(::getpid()));
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Zuvi:Grail:1X:copies_app:1:2";
    if (RegisterClassExA(&wc) == 0 || !W32_X11InUse())
        return 2;
    HWND window = CreateWindowExA(0, wc.lpszClassName, "copies", WS_POPUP, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return 2;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    W32_X11Sync();
    std::vector<uint32_t> model(size_t(kWidth) * kHeight, 0);
    // The whole window twice, then parts large and small, one over another.
    const int copies[][4] = {{0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, {10, 20, 200, 150},
                             {5, 5, 30, 4},           {100, 60, 220, 180},     {0, 0, 64, 64}};
    int k = 0;
    for (const auto& c : copies)
        Copy(window, c[0], c[1], c[2], c[3], ++k, model);
    W32_X11Sync();
    Display* peer = XOpenDisplay(nullptr);
    if (peer == nullptr)
        return 2;
    XImage* image =
        XGetImage(peer, Window(W32_X11Window(window)), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 2;
    long wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wrong += (XGetPixel(image, x, y) & 0xFFFFFFu) != model[size_t(y) * kWidth + size_t(x)];
    XDestroyImage(image);
    const W32_X11CopyCounts counts = W32_X11Copies();
    std::printf("shared %lu plain %lu segments %lu wrong %ld\n", counts.shared, counts.plain,
                counts.segments_made, wrong);
    std::fflush(stdout);
    ::_exit(wrong == 0 ? 0 : 1);
}
