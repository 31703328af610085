#include "w32/env.h"

#include "w32/names.h"

#include <cstdlib>
#include <cstring>
#include <string>

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    if (name == nullptr || *name == '\0')
        return 0;
    const char* value = std::getenv(name);
    if (value == nullptr)
        return 0;
    // Values are mostly folders and files: in the program's text, as the
    // file calls take them.
    const std::string text = W32_ProgramName(value);
    size_t n = text.size();
    if (buffer == nullptr || n + 1 > size)
        return static_cast<DWORD>(n + 1);
    std::memcpy(buffer, text.c_str(), n + 1);
    return static_cast<DWORD>(n);
}
