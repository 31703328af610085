/*
 * Reports failures in message boxes and sends traces to the debugger output. A failed assertion
 * goes through the abort routine, which prints first and then ends the process; the trace routine
 * asserts on its own result, so a bad trace takes that same path.
 */
#include "si/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "si/globallock.h"
#include "si/memzone.h"
#include "sd/win32/sd_system.h"

void Zuvi_ErrorAbort(const char* message, int line, const char* file)
{
    Zuvi_ErrorPrint(message, line, file);
    std::abort();
}

void Zuvi_ErrorPrint(const char* message, int line, const char* file)
{
    if (message == nullptr) {
        message = "";
    }
    if (file == nullptr) {
        file = "";
    }
    // 40 covers the fixed characters, the line number and the terminator: 10 + 11 (for
    // -2147483648) + 1 = 22.
    size_t size = std::strlen(message) + std::strlen(file) + 40;
    std::vector<char> text(size);
    std::snprintf(text.data(), size, "%s:%d:error: %s\n", file, line, message);
    MessageBoxA(nullptr, text.data(), "Error", MB_OK);
}

void Zuvi_DebugString(const char* message, int line, const char* file)
{
    char number[20];
    std::snprintf(number, sizeof number, ":%d: ", line);
    // Sent in pieces, so file and message need no buffer and may have any length.
    OutputDebugStringA(file != nullptr ? file : "");
    OutputDebugStringA(number);
    OutputDebugStringA(message != nullptr ? message : "");
    OutputDebugStringA("\n");
}

void Zuvi_Trace(const char* format, ...)
{
    char text[1000];
    // Some traces come once per object read (a big drawing's tree nodes):
    // one without conversions is its format, which fits or not as it is,
    // and is not sent when no one reads it.
    if (std::strchr(format, '%') == nullptr && std::strlen(format) < sizeof text &&
        !W32_DebugStringsWanted())
        return;
    va_list args;
    va_start(args, format);
    int size = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the full length wanted: 999 fits with its terminator, 1000 has already
    // lost a character.
    if (size >= static_cast<int>(sizeof text)) {
        size = -1; // cut: report it as the failure it is
    }
    ZU_ASSERT(size >= 0);
    OutputDebugStringA(text);
}

const char* Zuvi_DebugAboutMemory(const void* address)
{
    // Static because the caller gets this pointer; the next call overwrites the text.
    static char text[300];
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_MEMORY);
    ZuMemZone* zone = nullptr;
    const char* name = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    void* base = nullptr;
    // The order matters: the base is looked up only in a zone that was found, and described only
    // when not null.
    if (ZuMemZone::FindZone(address, zone) && zone != nullptr &&
        (base = zone->FindBasePointer(address)) != nullptr &&
        zone->AboutBasePointer(address, name, line, file)) {
        // The precision limits keep the longest text at 284 characters, within the 300.
        std::snprintf(text, sizeof text, "PTR=%lx/TYPE=%.50s in %d:%.200s",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(base)),
                      name != nullptr ? name : "", static_cast<int>(line),
                      file != nullptr ? file : "");
    } else {
        std::snprintf(text, sizeof text, "unknown address");
    }
    MessageBoxA(nullptr, text, "Debugger: About Memory", MB_OK);
    return text;
}
