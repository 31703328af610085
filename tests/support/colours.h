// Comparing colours read back from a window or a surface.
#pragma once

// Whether two 0xRRGGBB colours agree within `slack` steps a channel: the
// window's 16-bit surface and the X server's visuals keep fewer bits than
// the colour asked for (8 steps a channel on the 16-bit surface).
inline bool Near(unsigned long a, unsigned long b, int slack = 8)
{
    for (int shift : {0, 8, 16}) {
        const long d = long((a >> shift) & 0xFF) - long((b >> shift) & 0xFF);
        if (d > slack || d < -slack)
            return false;
    }
    return true;
}
