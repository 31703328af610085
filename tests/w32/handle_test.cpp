#include "w32/handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/scratchdir.h"
#include "w32/cursor.h"
#include "w32/dir.h"
#include "w32/file.h"
#include "w32/kernel.h"
#include "w32/pipe.h"
#include "w32/winuser.h"

namespace {

// One kind of handle a caller may keep after closing it: how one is made
// (the n-th of the test) and closed, what the calls that take it answer
// for a closed one, and whether an object made since is as it was made.
struct Kind {
    const char* name;
    std::function<HANDLE(int)> make;
    std::function<bool(HANDLE)> close;
    std::function<bool(HANDLE)> refused;
    std::function<bool(HANDLE)> intact;
};

// A closed handle names nothing for the rest of the process: every call
// refuses it, even when the objects made since take the closed one's
// memory (the C library hands a freed block to the next one of its size),
// and none of them is touched by it.
TEST(Handles, AClosedHandleOfEachKindIsRefusedAndReachesNothingMadeSince)
{
    ScratchDir scratch;
    const std::string pipe_prefix = "\\\\.\\pipe\\stale-" + std::to_string(::getpid()) + "-";
    const std::vector<unsigned char> mask(4 * 32, 0);
    DWORD done = 0;
    char byte = 'x';
    LARGE_INTEGER size;
    WIN32_FIND_DATAA found;
    const Kind kinds[] = {
        {"event", [](int) { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }, CloseHandle,
         [](HANDLE h) {
             return !SetEvent(h) && !ResetEvent(h) && WaitForSingleObject(h, 0) == WAIT_FAILED;
         },
         [](HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_TIMEOUT; }},
        {"file",
         [](int n) {
             return CreateFileA(("f" + std::to_string(n)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
         },
         CloseHandle,
         [&](HANDLE h) {
             return !WriteFile(h, &byte, 1, &done, nullptr) &&
                    !ReadFile(h, &byte, 1, &done, nullptr) && !GetFileSizeEx(h, &size) &&
                    !SetEndOfFile(h) && !FlushFileBuffers(h) &&
                    CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 1, nullptr) == nullptr;
         },
         [&](HANDLE h) { return GetFileSizeEx(h, &size) && size.QuadPart == 0; }},
        {"search", [&](int) { return FindFirstFileA("*", &found); }, FindClose,
         [&](HANDLE h) { return !FindNextFileA(h, &found) && !FindClose(h); },
         [](HANDLE h) { return h != INVALID_HANDLE_VALUE; }},
        {"section",
         [](int) {
             return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                       nullptr);
         },
         CloseHandle, [](HANDLE h) { return MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0) == nullptr; },
         [](HANDLE h) {
             void* view = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0);
             return view != nullptr && UnmapViewOfFile(view);
         }},
        {"pipe",
         [&](int n) {
             return CreateNamedPipeA((pipe_prefix + std::to_string(n)).c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_MESSAGE, 255, 0, 0, 0, nullptr);
         },
         CloseHandle,
         [&](HANDLE h) {
             return !DisconnectNamedPipe(h) &&
                    !PeekNamedPipe(h, nullptr, 0, nullptr, nullptr, nullptr);
         },
         [](HANDLE h) { return h != INVALID_HANDLE_VALUE; }},
        {"memory block", [](int) { return GlobalAlloc(GMEM_MOVEABLE, 16); },
         [](HANDLE h) { return GlobalFree(h) == nullptr; },
         [](HANDLE h) {
             return GlobalLock(h) == nullptr && !GlobalUnlock(h) && GlobalSize(h) == 0 &&
                    GlobalReAlloc(h, 32, 0) == nullptr && GlobalFree(h) == h;
         },
         [](HANDLE h) {
             // Locked and unlocked once: no lock of the closed handle's
             // was counted here.
             return GlobalSize(h) == 16 && GlobalLock(h) != nullptr && !GlobalUnlock(h);
         }},
        {"cursor",
         [&](int) { return CreateCursor(nullptr, 0, 0, 32, 32, mask.data(), mask.data()); },
         DestroyCursor,
         [](HANDLE h) {
             HCURSOR shown = GetCursor();
             return W32_CursorOf(h) == nullptr && SetCursor(h) == shown && GetCursor() == shown &&
                    !DestroyCursor(h);
         },
         [](HANDLE h) { return W32_CursorOf(h) != nullptr; }},
    };
    for (const Kind& kind : kinds) {
        HANDLE old = kind.make(0);
        ASSERT_TRUE(old != nullptr && old != INVALID_HANDLE_VALUE) << kind.name;
        ASSERT_TRUE(kind.close(old)) << kind.name;
        std::vector<HANDLE> fresh;
        for (int n = 1; n <= 8; ++n) {
            fresh.push_back(kind.make(n));
            EXPECT_NE(fresh.back(), old) << kind.name;
        }
        EXPECT_TRUE(kind.refused(old)) << kind.name;
        for (HANDLE h : fresh) {
            EXPECT_TRUE(kind.intact(h)) << kind.name;
            EXPECT_TRUE(kind.close(h)) << kind.name;
        }
    }
}

// Handles of different kinds are different numbers: a handle given to a
// call of another kind is refused.
TEST(Handles, AHandleOfOneKindIsNoneOfAnother)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_EQ(GlobalLock(event), nullptr);
    EXPECT_FALSE(CloseHandle(block));
    EXPECT_FALSE(IsWindow(event));
    EXPECT_EQ(W32_CursorOf(block), nullptr);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_TRUE(CloseHandle(event));
}

} // namespace
