/*
 * Turns text into key presses and releases on the headless backend. Key sends one change and pumps
 * the messages, and the rest build on it, save for % in Type.
 */
#include "tests/support/typing.h"

#include <gtest/gtest.h>

void Typing::Key(UINT vk, UINT scan, bool down)
{
    W32_HeadlessKey(vk, scan, false, down);
    pump_();
}

void Typing::Tap(UINT vk, UINT scan)
{
    Key(vk, scan, true);
    Key(vk, scan, false);
}

void Typing::SelectLine()
{
    Tap(VK_HOME, 0x47);
    // Shift stays down across the End tap, so the caret's move selects.
    Key(VK_SHIFT, 0x2A, true);
    Tap(VK_END, 0x4F);
    Key(VK_SHIFT, 0x2A, false);
}

void Typing::EraseLine()
{
    SelectLine();
    Tap(VK_BACK, 0x0E);
}

void Typing::Type(const char* text)
{
    for (const char* k = text; *k != 0; ++k) {
        const char c = *k;
        if (c >= '0' && c <= '9') {
            // Scan codes run from 0x02 for 1 to 0x0A for 9, with 0 after them at 0x0B.
            Tap(UINT(c), c == '0' ? 0x0B : UINT(0x02 + (c - '1')));
        } else if (c >= 'a' && c <= 'z') {
            // The key code is the capital letter's; the letters share one scan code.
            Tap(UINT(c - 'a' + 'A'), 0x1E);
        } else if (c == '-') {
            Tap(VK_SUBTRACT, 0x4A);
        } else if (c == '+') {
            Tap(VK_ADD, 0x4E);
        } else if (c == '.') {
            Tap(VK_DECIMAL, 0x53);
        } else if (c == ' ') {
            Tap(VK_SPACE, 0x39);
        } else if (c == '%') {
            // No key of its own on every layout: the character alone.
            W32_HeadlessKey(VK_PACKET, 0, false, true, '%');
            // Press and release go out together here, and the messages are pumped once for both.
            W32_HeadlessKey(VK_PACKET, 0, false, false, '%');
            pump_();
        } else {
            // The loop goes on, so the rest of the text is still typed.
            ADD_FAILURE() << "no key types '" << c << "' in \"" << text << "\"";
        }
    }
}
