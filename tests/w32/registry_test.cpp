/*
 * Exercises the registry calls, the desktop folder lookup, environment variables and module names
 * against the process's real environment and real folders. The registry's Fonts value is computed
 * from ZUVI_FONTS_DIR or a default path, so those tests set the variable and read the value back
 * through the registry calls. The desktop test builds a home folder of its own and points HOME at
 * it for the duration. Several tests also pin how sizes are reported when a buffer is too small.
 */
#include "w32/registry.h"
#include "w32/env.h"
#include "w32/module.h"
#include "w32/shell.h"
#include "tests/support/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Failures come back as the marker texts "<no key>" and "<no value>", so a caller can compare the
// result in one line. The checks on type and size are EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::string QueryFolder(const char* value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buf[4096];
    DWORD size = sizeof buf, type = 0;
    LSTATUS st = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (st != ERROR_SUCCESS)
        return "<no value>";
    EXPECT_EQ(type, REG_SZ);
    // The size reported for a string includes its closing zero.
    EXPECT_EQ(size, std::strlen(buf) + 1);
    return buf;
}

} // namespace

TEST(W32Registry, FontsFolderComesFromTheEnvironmentOrBesideTheLibrary)
{
    ::setenv("ZUVI_FONTS_DIR", "/some/fonts", 1);
    EXPECT_EQ(QueryFolder("Fonts"), "/some/fonts");
    EXPECT_EQ(QueryFolder("FONTS"), "/some/fonts"); // names fold case
    ::unsetenv("ZUVI_FONTS_DIR");
    std::string beside = QueryFolder("Fonts");
    // A shorter text would make the subtraction below wrap around and substr throw.
    ASSERT_GT(beside.size(), 6u);
    EXPECT_EQ(beside.substr(beside.size() - 6), "/fonts");
    EXPECT_EQ(QueryFolder("NoSuchValue"), "<no value>");
}

TEST(W32Registry, KeysAreWalkedOneByOne)
{
    HKEY k1, k2;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &k1), ERROR_SUCCESS);
    // Opens relative to k1, two levels in one call and in another letter case.
    ASSERT_EQ(RegOpenKeyExA(k1, "microsoft\\windows", 0, KEY_READ, &k2), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(k2, "Missing", 0, KEY_READ, &k1), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &k1),
              ERROR_FILE_NOT_FOUND);
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k1, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    // Opening the created key in another letter case gives the very same handle, not a new one for
    // each open.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\new", 0, KEY_READ, &k2), ERROR_SUCCESS);
    EXPECT_EQ(k1, k2);
}

TEST(W32Registry, SizeQueriesAndSmallBuffers)
{
    ::setenv("ZUVI_FONTS_DIR", "/f", 1);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_READ, &key), ERROR_SUCCESS);
    // Without a data buffer the call only reports the size: "/f" and its zero make 3. The 2-byte
    // buffer below fails with ERROR_MORE_DATA and still reports 3.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Fonts", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    BYTE small[2];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Fonts", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    ::unsetenv("ZUVI_FONTS_DIR");
}

TEST(W32Shell, DesktopIsTheFolderTheDesktopNames)
{
    // A home with a "Desktop" folder and a French "Bureau" named by the
    // user's folders file.
    ScratchDir dir;
    const std::string home = dir.Path() + "/home";
    const std::string config = home + "/.config";
    for (const std::string& d :
         {home, home + "/Desktop", home + "/Bureau", config, dir.Path() + "/autre"})
        ASSERT_EQ(::mkdir(d.c_str(), 0700), 0) << d;
    const char* kept = std::getenv("HOME");
    // Copied before HOME changes; afterwards kept only tells whether HOME was set.
    const std::string old_home = kept ? kept : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // Kept in a variable because a case below holds a pointer into its text.
    const std::string absolute = "XDG_DESKTOP_DIR=\"" + dir.Path() + "/autre\"\n";
    // The cases go down the order of choice: the environment, the folders file, home's Desktop,
    // then home itself. A named folder that does not exist is passed over. The case without a
    // Desktop folder must come last, because the folder is removed and not made again.
    struct Case {
        const char* what;
        const char* env;       // XDG_DESKTOP_DIR, or null
        const char* user_dirs; // the folders file, or null for none
        bool desktop_folder;   // whether home/Desktop exists
        std::string expected;
    } const cases[] = {
        {"the environment", "autre", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", true,
         dir.Path() + "/autre"},
        {"the folders file", nullptr,
         "# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/T\"\n"
         "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
         true, home + "/Bureau"},
        {"an absolute name in the file", nullptr, absolute.c_str(), true, dir.Path() + "/autre"},
        {"a named folder that is gone", "absent", "XDG_DESKTOP_DIR=\"$HOME/Parti\"\n", true,
         home + "/Desktop"},
        {"home's Desktop", nullptr, nullptr, true, home + "/Desktop"},
        {"home", nullptr, nullptr, false, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env)
            ::setenv("XDG_DESKTOP_DIR", (dir.Path() + "/" + c.env).c_str(), 1);
        else
            ::unsetenv("XDG_DESKTOP_DIR");
        // Cleared each time so that a case without a folders file does not read the one before.
        std::remove((config + "/user-dirs.dirs").c_str());
        if (c.user_dirs)
            std::ofstream(config + "/user-dirs.dirs") << c.user_dirs;
        if (!c.desktop_folder)
            ::rmdir((home + "/Desktop").c_str());
        EXPECT_EQ(W32_DesktopDirectory(), c.expected);
    }

    // The shell's folder is the same.
    IMalloc* alloc = nullptr;
    // Relies on the state the last case left, with no variable, file or Desktop folder, so home is
    // expected. The list is given back through the shell's allocator.
    ASSERT_EQ(SHGetMalloc(&alloc), S_OK);
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOPDIRECTORY, &list), S_OK);
    char path[260];
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_EQ(path, home);
    alloc->Free(list);
    if (kept)
        ::setenv("HOME", old_home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(W32Env, VariablesAndBufferSizes)
{
    ::setenv("W32_TEST_VAR", "value", 1);
    char buf[16];
    // On success the length leaves out the zero (5 for "value"); a buffer of 5 is too small, and
    // the result is then the size needed with the zero, 6.
    EXPECT_EQ(GetEnvironmentVariableA("W32_TEST_VAR", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "value");
    EXPECT_EQ(GetEnvironmentVariableA("W32_TEST_VAR", buf, 5), 6u);
    ::unsetenv("W32_TEST_VAR");
    EXPECT_EQ(GetEnvironmentVariableA("W32_TEST_VAR", buf, sizeof buf), 0u);
}

TEST(W32Module, TheLibraryAndTheProgramKnowTheirFiles)
{
    char buf[4096];
    // The Windows name of the library finds the loaded module, whose file has the platform's own
    // form of name.
    HMODULE lib = GetModuleHandleA("Zuvi.1.0.dll");
    ASSERT_NE(lib, nullptr);
    DWORD n = GetModuleFileNameA(lib, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    std::string name(buf, n);
    EXPECT_EQ(name.substr(name.rfind('/') + 1), "libZuvi.1.0.so");
    EXPECT_EQ(name[0], '/');

    n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    std::string program(buf, n);
    // Holds only while the test executable keeps this file name.
    EXPECT_EQ(program.substr(program.rfind('/') + 1), "test_w32");
    std::string line = GetCommandLineA();
    // The command line opens with the program's full path in quotes, hence the 2 extra characters.
    EXPECT_EQ(line.substr(0, program.size() + 2), "\"" + program + "\"");

    // A cut name still ends with a zero.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 4), 4u);
    // With room for 4, three characters and the zero are written, and the result equals the buffer
    // size instead of the text length.
    EXPECT_EQ(std::strlen(buf), 3u);
    EXPECT_EQ(LoadLibraryA("no-such-library.so"), nullptr);
}
