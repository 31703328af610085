/*
 * Answers the Win32 module calls through the dynamic loader: an HMODULE is the handle dlopen
 * gives, so dlsym, dlinfo and dlclose take it as it is. Paths come from /proc or the loader and
 * pass through W32_ProgramName on their way to the caller, while LoadLibraryA converts its name
 * the other way. The command line is built once and kept.
 */
#include "w32/module.h"

#include "w32/names.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// Its address lies in whichever binary this code is linked into, which lets dladdr name that file.
void Anchor() {}

std::string ProgramPath()
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator; the byte held back from its size leaves room for this one.
    path[n] = '\0';
    return path;
}

std::string LibraryPath()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    char real[PATH_MAX];
    if (::realpath(info.dli_fname, real) == nullptr)
        return info.dli_fname;
    return real;
}

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    // The size test comes first, since the unsigned subtraction would wrap for a shorter string.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (name == nullptr)
        return ::dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    std::string n(name);
    if (n == "Zuvi.1.0.dll" || n == "Zuvi.1.0") {
        std::string lib = LibraryPath();
        return lib.empty() ? nullptr : ::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (void* h = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD))
        return h;
    // "foo.dll" and "foo" both end as "libfoo.so"; the suffix matches in lower case only.
    if (EndsWith(n, ".dll"))
        n.resize(n.size() - 4);
    return ::dlopen(("lib" + n + ".so").c_str(), RTLD_NOW | RTLD_NOLOAD);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string path;
    if (module == nullptr) {
        path = ProgramPath();
    } else {
        struct link_map* map = nullptr;
        if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            return 0;
        // The loader gives the main program an empty name, so its path is read from /proc instead.
        if (map->l_name == nullptr || map->l_name[0] == '\0') {
            path = ProgramPath();
        } else {
            char real[PATH_MAX];
            path = ::realpath(map->l_name, real) ? real : map->l_name;
        }
    }
    if (path.empty())
        return 0;
    // Converted before the size test, because the length can change: a two-byte "é" becomes one
    // byte, and an escape may be longer than its character.
    path = W32_ProgramName(path.c_str());
    // With size 5, "/a/bcd" needs 7 bytes: "/a/b" and a zero are stored and 5 is returned.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

HMODULE LoadLibraryA(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    return ::dlopen(W32_SystemName(name).c_str(), RTLD_NOW | RTLD_GLOBAL);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    void* symbol = ::dlsym(module, name);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
    return ::dlclose(module) == 0 ? TRUE : FALSE;
}

LPSTR GetCommandLineA()
{
    static std::string line = [] {
        std::string out = "\"" + ProgramPath() + "\"";
        if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
            std::string all;
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                all.append(buf, n);
            std::fclose(f);
            // Arguments are zero-terminated, and the first is skipped because the quoted path
            // replaces it: "prog\0-a\0b\0" adds " -a b".
            size_t first = all.find('\0');
            if (first != std::string::npos) {
                for (size_t i = first + 1; i < all.size();) {
                    size_t end = all.find('\0', i);
                    if (end == std::string::npos)
                        end = all.size();
                    out += " " + all.substr(i, end - i);
                    i = end + 1;
                }
            }
        }
        return W32_ProgramName(out.c_str());
    }();
    // The static string keeps this pointer valid between calls, and what a caller writes through
    // it stays for the next.
    return &line[0];
}
