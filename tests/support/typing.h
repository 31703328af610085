// Typing on the headless backend as a user does: each key pressed and let
// go, the messages pumped after each change.
#ifndef TESTS_SUPPORT_TYPING_H
#define TESTS_SUPPORT_TYPING_H

#include <functional>
#include <utility>

#include "w32/headless.h"

class Typing {
public:
    explicit Typing(std::function<void()> pump) : pump_(std::move(pump)) {}

    void Key(UINT vk, UINT scan, bool down);
    void Tap(UINT vk, UINT scan);
    // Home, then Shift+End: the whole text of the line with the keys.
    void SelectLine();
    // The whole text selected and erased with Backspace.
    void EraseLine();
    // Each character by the key a user presses for it: digits, lower-case
    // letters, "-", ".", "+", "%" and the space. Any other fails the test,
    // so a character never reaches the line as another key (the key code
    // of "." is Delete's).
    void Type(const char* text);

private:
    std::function<void()> pump_;
};

#endif
