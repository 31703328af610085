#include "w32/file.h"
#include "w32/kernel.h"

#include "tests/support/scratchdir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Slurp(const char* name)
{
    std::string out;
    if (FILE* f = std::fopen(name, "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

void SpitFile(const char* name, const std::string& text)
{
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool Exists(const char* name)
{
    FILE* f = std::fopen(name, "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

HANDLE OpenRW(const char* name, DWORD creation, DWORD share = 0)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, share, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

class W32File : public ::testing::Test {
protected:
    ScratchDir scratch;
};

TEST_F(W32File, CreationDispositions)
{
    std::remove("disp.txt");
    EXPECT_EQ(OpenRW("disp.txt", OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenRW("disp.txt", TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Exists("disp.txt"));

    HANDLE h = OpenRW("disp.txt", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "hello", 5, &done, nullptr));
    EXPECT_EQ(done, 5u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp("disp.txt"), "hello");

    SetLastError(0);
    EXPECT_EQ(OpenRW("disp.txt", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS); // taken: another name may do
    h = OpenRW("disp.txt", OPEN_ALWAYS);             // keeps the contents
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp("disp.txt"), "hello");

    h = OpenRW("disp.txt", TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp("disp.txt"), "");
}

TEST_F(W32File, ReadStopsAtTheEnd)
{
    SpitFile("short.txt", "0123456789abcde");
    HANDLE h = CreateFileA("short.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[10];
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(h, buf, 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_TRUE(ReadFile(h, buf, 10, &done, nullptr));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(buf, 5), "abcde");
    EXPECT_TRUE(ReadFile(h, buf, 10, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // Writing through a handle opened for reading fails.
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(W32File, ExclusiveOpeningRefusesASecondOpeningAndKeepsTheContents)
{
    SpitFile("excl.txt", "keep me");
    HANDLE first = OpenRW("excl.txt", OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Even this process cannot open it again, and a refused CREATE_ALWAYS
    // must not have emptied it.
    EXPECT_EQ(OpenRW("excl.txt", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenRW("excl.txt", OPEN_EXISTING, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Slurp("excl.txt"), "keep me");
    EXPECT_TRUE(CloseHandle(first));
    HANDLE again = OpenRW("excl.txt", OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));

    // Shared openings coexist.
    HANDLE a = OpenRW("excl.txt", OPEN_EXISTING, FILE_SHARE_READ);
    HANDLE b = OpenRW("excl.txt", OPEN_EXISTING, FILE_SHARE_READ);
    EXPECT_NE(a, INVALID_HANDLE_VALUE);
    EXPECT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(W32File, DirectoriesCannotBeOpenedAsFiles)
{
    CreateDirectoryA("adir", nullptr);
    EXPECT_EQ(CreateFileA("adir", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA("adir"));
    EXPECT_TRUE(RemoveDirectoryA("adir"));
}

TEST_F(W32File, PositionsAndSizesAreSixtyFourBit)
{
    std::remove("sparse.bin");
    HANDLE h = OpenRW("sparse.bin", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const LONGLONG big = (5LL << 30) + 7; // 5 GB and a bit: a sparse file
    LARGE_INTEGER to{big}, pos{0}, size{0};
    ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, big);
    ASSERT_TRUE(SetEndOfFile(h));
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, big);

    // Write and read back above 4 GB.
    LARGE_INTEGER at{(4LL << 30) + 3};
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "far", 3, &done, nullptr));
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    char buf[3] = {0, 0, 0};
    ASSERT_TRUE(ReadFile(h, buf, 3, &done, nullptr));
    EXPECT_EQ(std::string(buf, 3), "far");

    // Relative and end-relative moves; a position before the start fails.
    LARGE_INTEGER back{-1};
    ASSERT_TRUE(SetFilePointerEx(h, back, &pos, FILE_END));
    EXPECT_EQ(pos.QuadPart, big - 1);
    LARGE_INTEGER before{-big - 1};
    EXPECT_FALSE(SetFilePointerEx(h, before, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, big - 1);
    EXPECT_TRUE(CloseHandle(h));
    std::remove("sparse.bin");
}

TEST_F(W32File, DeleteOnCloseAndWriteThrough)
{
    HANDLE h = CreateFileA("temp.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Exists("temp.bin"));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(Exists("temp.bin"));
}

TEST_F(W32File, ClosingBadHandlesFails)
{
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    DWORD done = 1;
    char c;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &done, nullptr));
    EXPECT_EQ(done, 0u);
}

TEST_F(W32File, MappedFileViewsShareTheFileBytes)
{
    SpitFile("mapped.bin", std::string(10000, 'a'));
    HANDLE h = OpenRW("mapped.bin", OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE map = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
    // An offset that is not on a page boundary.
    char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 5000, 10));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "0123456789", 10);
    EXPECT_TRUE(FlushViewOfFile(view, 10));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 10000, 1), nullptr); // past the end
    EXPECT_TRUE(CloseHandle(map));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Slurp("mapped.bin").substr(4999, 12), "a0123456789a");
}

TEST_F(W32File, CopyOnWriteViewsLeaveTheFileAlone)
{
    SpitFile("cow.bin", "original");
    HANDLE h = CreateFileA("cow.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE map = CreateFileMappingA(h, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
    ASSERT_NE(map, nullptr);
    char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[0] = 'O';
    EXPECT_EQ(std::string(view, 8), "Original");
    // A read-only section refuses a writable view.
    EXPECT_EQ(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
    UnmapViewOfFile(view);
    CloseHandle(map);
    CloseHandle(h);
    EXPECT_EQ(Slurp("cow.bin"), "original");
}

TEST_F(W32File, NamedSectionsAreSharedByName)
{
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "w32-test-section"), nullptr);
    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                        "w32-test-section");
    ASSERT_NE(created, nullptr);
    char* a = static_cast<char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 4096));
    ASSERT_NE(a, nullptr);
    std::strcpy(a, "shared");
    HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "w32-test-section");
    ASSERT_NE(opened, nullptr);
    const char* b = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "shared");
    UnmapViewOfFile(b);
    UnmapViewOfFile(a);
    CloseHandle(opened);
    CloseHandle(created);
    // Gone once its creator closed it.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "w32-test-section"), nullptr);
}

TEST_F(W32File, DirectoryServices)
{
    RemoveDirectoryA("sub");
    EXPECT_TRUE(CreateDirectoryA("sub", nullptr));
    EXPECT_FALSE(CreateDirectoryA("sub", nullptr));
    char before[4096];
    DWORD n = GetCurrentDirectoryA(sizeof before, before);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(GetCurrentDirectoryA(2, before + 4000), n + 1); // too small: size needed
    ASSERT_TRUE(SetCurrentDirectoryA("sub"));
    char inside[4096];
    GetCurrentDirectoryA(sizeof inside, inside);
    EXPECT_EQ(std::string(inside), std::string(before) + "/sub");
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    SpitFile("sub/f", "x");
    EXPECT_FALSE(RemoveDirectoryA("sub")); // not empty
    EXPECT_TRUE(DeleteFileA("sub/f"));
    EXPECT_FALSE(DeleteFileA("sub/f"));
    EXPECT_TRUE(RemoveDirectoryA("sub"));
    EXPECT_FALSE(SetCurrentDirectoryA("sub"));
}

TEST_F(W32File, MoveFileWritesThroughToTheDirectory)
{
    // The rename with the directory synced: in the current directory and in
    // another, replacing or not; refused moves stay refused.
    CreateDirectoryA("sub", nullptr);
    SpitFile("a", "new");
    SpitFile("sub/b", "old");
    EXPECT_TRUE(MoveFileExA("a", "sub/b", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Slurp("sub/b"), "new");
    EXPECT_TRUE(MoveFileExA("sub/b", "c", MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Slurp("c"), "new");
    SpitFile("d", "other");
    EXPECT_FALSE(MoveFileExA("c", "d", MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(MoveFileExA("c", "sub", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Slurp("c"), "new");
    EXPECT_EQ(Slurp("d"), "other");
}

TEST_F(W32File, FileTimesBreakDown)
{
    // 1 January 2000 12:34:56.789 UTC.
    unsigned long long v = (946730096ull + 11644473600ull) * 10000000ull + 7890000ull;
    FILETIME ft = {static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 2000);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 6);
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wMinute, 34);
    EXPECT_EQ(st.wSecond, 56);
    EXPECT_EQ(st.wMilliseconds, 789);
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local)); // TZ=UTC in the tests
    EXPECT_EQ(local.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(local.dwHighDateTime, ft.dwHighDateTime);
}

TEST_F(W32File, MoveReplacesOnlyWhenAsked)
{
    SpitFile("a", "new");
    SpitFile("b", "old");
    // Without the flag an existing name stays as it was.
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA("a", "b", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Slurp("b"), "old");
    EXPECT_EQ(Slurp("a"), "new");
    EXPECT_TRUE(MoveFileExA("a", "b", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp("b"), "new");
    EXPECT_FALSE(Exists("a"));
    EXPECT_TRUE(MoveFileExA("b", "c", 0));
    EXPECT_EQ(Slurp("c"), "new");
    EXPECT_FALSE(Exists("b"));
    // Missing sources, empty names and directories are refused.
    EXPECT_FALSE(MoveFileExA("missing", "d", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExA("c", "", MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(CreateDirectoryA("dir", nullptr));
    EXPECT_FALSE(MoveFileExA("c", "dir", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExA("dir", "e", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp("c"), "new");
}

TEST_F(W32File, AReplacementChangesTheBytesAndNothingElse)
{
    UnprivilegedFolder mine(true);
    struct stat st;
    // A file the user may not write: refused, though the folder lets him
    // rename over it; the file stays as it was.
    SpitFile("verrou", "old");
    ASSERT_EQ(chmod("verrou", 0444), 0);
    {
        Unprivileged user;
        SpitFile("a", "new");
        SetLastError(0);
        EXPECT_FALSE(MoveFileExA("a", "verrou", MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_FILE_READ_ONLY);
        EXPECT_TRUE(DeleteFileA("a"));
    }
    EXPECT_EQ(Slurp("verrou"), "old");
    ASSERT_EQ(stat("verrou", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // The replaced file's permissions (and, for root, its owner and group)
    // go to the new one.
    SpitFile("prive", "old");
    ASSERT_EQ(chmod("prive", 0640), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("prive", Unprivileged::kUser, Unprivileged::kGroup), 0);
    }
    const mode_t mask = umask(0);
    SpitFile("a", "new");
    umask(mask);
    EXPECT_TRUE(MoveFileExA("a", "prive", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp("prive"), "new");
    ASSERT_EQ(stat("prive", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (geteuid() == 0) {
        EXPECT_EQ(st.st_uid, Unprivileged::kUser);
        EXPECT_EQ(st.st_gid, Unprivileged::kGroup);
    }

    // A chain of links stays; where it ends takes the bytes, relative
    // links read from their own folders.
    ASSERT_TRUE(CreateDirectoryA("loin", nullptr));
    SpitFile("loin/cible", "old");
    ASSERT_EQ(symlink("cible", "loin/lien"), 0);
    ASSERT_EQ(symlink("loin/lien", "lien"), 0);
    char landing[MAX_PATH];
    EXPECT_EQ(W32_ReplacedFileName("lien", landing, sizeof landing), 10u);
    EXPECT_STREQ(landing, "loin/cible");
    SpitFile("a", "new");
    EXPECT_TRUE(MoveFileExA("a", "lien", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Slurp("loin/cible"), "new");
    ASSERT_EQ(lstat("lien", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat("loin/lien", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A link that leads back into itself is replaced by nothing.
    ASSERT_EQ(symlink("boucle", "boucle"), 0);
    EXPECT_EQ(W32_ReplacedFileName("boucle", landing, sizeof landing), 0u);
    SpitFile("a", "new");
    EXPECT_FALSE(MoveFileExA("a", "boucle", MOVEFILE_REPLACE_EXISTING));
    ASSERT_EQ(lstat("boucle", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A plain name lands on itself.
    EXPECT_EQ(W32_ReplacedFileName("prive", landing, sizeof landing), 5u);
    EXPECT_STREQ(landing, "prive");
}

// A big file replaced gives its blocks back after the replacement, apart
// from it: the new bytes are at the name, a reader of the old file still
// reads the old ones, no other name is left, and the descriptor that held
// the old file across the rename is closed soon after.
TEST_F(W32File, ABigFileReplacedLeavesNothingOpenBehind)
{
    const auto open_descriptors = [] {
        int n = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d) != nullptr)
                ++n;
            closedir(d);
        }
        return n;
    };
    const std::string old_bytes(std::size_t(3) << 20, 'o'), new_bytes(std::size_t(3) << 20, 'n');
    for (int round = 0; round < 3; ++round) {
        SpitFile("big", old_bytes);
        SpitFile("a", new_bytes);
        FILE* reader = std::fopen("big", "rb");
        ASSERT_NE(reader, nullptr);
        const int before = open_descriptors();
        EXPECT_TRUE(MoveFileExA("a", "big", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        EXPECT_TRUE(Slurp("big") == new_bytes);
        EXPECT_FALSE(Exists("a"));
        char first[4] = {};
        EXPECT_EQ(std::fread(first, 1, 3, reader), 3u);
        EXPECT_STREQ(first, "ooo");
        std::fclose(reader);
        int now = open_descriptors();
        for (int waited = 0; now >= before && waited < 5000; waited += 10) {
            usleep(10000);
            now = open_descriptors();
        }
        EXPECT_EQ(now, before - 1) << round;
    }
    DIR* d = opendir(".");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(names, std::vector<std::string>{"big"});
}

TEST_F(W32File, ATemporaryFileIsItsOwnersAloneUntilItTakesAName)
{
    const mode_t mask = umask(0);
    char temp[MAX_PATH];
    // Beside the target, readable and writable by its owner alone whatever
    // the umask, and empty.
    const DWORD length = W32_CreateTemporaryFile("doc", "", temp, sizeof temp);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(temp));
    const std::string first(temp);
    EXPECT_EQ(first.rfind("doc.", 0), 0u);
    EXPECT_EQ(first.size() - first.rfind(".saving"), 7u);
    struct stat st;
    ASSERT_EQ(stat(W32_ReachableSystemName(temp).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // No name on the disk while it is written; every call reaches it by
    // the name given.
    EXPECT_NE(stat(temp, &st), 0);
    EXPECT_EQ(GetFileAttributesA(temp), DWORD(FILE_ATTRIBUTE_NORMAL));
    // A name already taken is passed.
    const std::string stem = first.substr(0, first.rfind('-') + 1);
    const unsigned number = unsigned(std::stoul(first.substr(stem.size())));
    SpitFile((stem + std::to_string(number + 1) + ".bmp.saving").c_str(), "pris");
    ASSERT_GT(W32_CreateTemporaryFile("doc", ".bmp", temp, sizeof temp), 0u);
    EXPECT_EQ(std::string(temp), stem + std::to_string(number + 2) + ".bmp.saving");
    EXPECT_TRUE(DeleteFileA(temp));

    // Where no name fits beside the target (the buffer, the system's 255
    // bytes), or the target is a folder, a short name in the folder.
    ASSERT_TRUE(CreateDirectoryA("dossier", nullptr));
    const std::string long_name = "dossier/" + std::string(250, 'n');
    struct {
        const char* what;
        std::string target;
        DWORD size;
    } const cases[] = {
        {"buffer", "dossier/document-au-long-nom", 30},
        {"system", long_name, MAX_PATH + 100},
        {"folder", "dossier/", MAX_PATH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out(c.size, '\0');
        const DWORD n = W32_CreateTemporaryFile(c.target.c_str(), "", &out[0], c.size);
        ASSERT_GT(n, 0u);
        out.resize(n);
        EXPECT_EQ(out.rfind("dossier/." + std::to_string(getpid()) + "-", 0), 0u) << out;
        ASSERT_EQ(stat(W32_ReachableSystemName(out.c_str()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(DeleteFileA(out.c_str()));
    }
    EXPECT_EQ(W32_CreateTemporaryFile("manquant/doc", "", temp, sizeof temp), 0u);

    // A new name gives it the permissions of a new file, by either move; a
    // file of the user's moved keeps its own.
    umask(027);
    for (const DWORD flags : {DWORD(MOVEFILE_REPLACE_EXISTING), DWORD(0)}) {
        SCOPED_TRACE(flags);
        ASSERT_GT(W32_CreateTemporaryFile("neuf", "", temp, sizeof temp), 0u);
        EXPECT_TRUE(MoveFileExA(temp, "neuf", flags));
        ASSERT_EQ(stat("neuf", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(MoveFileExA("neuf", "encore", flags));
        ASSERT_EQ(chmod("encore", 0600), 0);
        EXPECT_TRUE(MoveFileExA("encore", "neuf", flags));
        ASSERT_EQ(stat("neuf", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(DeleteFileA("neuf"));
    }
    umask(mask);
    EXPECT_TRUE(DeleteFileA(first.c_str()));
}

// A save whose process is killed while it writes leaves the old file as it
// was and no temporary file: the file being written has no name on the
// disk until its move. The move names it and puts it in the old one's
// place; a temporary let go of leaves nothing either.
TEST_F(W32File, AProcessKilledWhileSavingLeavesNoTemporaryFile)
{
    SpitFile("doc", "ancien");
    const auto entries = [] {
        std::vector<std::string> names;
        if (DIR* d = opendir(".")) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    };
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child saves: a temporary file written, and it waits to be
        // killed before its move.
        char temp[MAX_PATH];
        char answer = 'n';
        if (W32_CreateTemporaryFile("doc", "", temp, sizeof temp) != 0) {
            HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD done = 0;
            if (h != INVALID_HANDLE_VALUE && WriteFile(h, "nouveau", 7, &done, nullptr) &&
                FlushFileBuffers(h))
                answer = 'y';
        }
        (void)!write(ready[1], &answer, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
    EXPECT_EQ(Slurp("doc"), "ancien");

    // Here: written, then moved in place or let go of.
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        char temp[MAX_PATH];
        ASSERT_GT(W32_CreateTemporaryFile("doc", "", temp, sizeof temp), 0u);
        HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(h, "nouveau", 7, &done, nullptr));
        EXPECT_TRUE(CloseHandle(h));
        EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
        if (moved)
            EXPECT_TRUE(
                MoveFileExA(temp, "doc", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        else
            EXPECT_TRUE(DeleteFileA(temp));
        EXPECT_EQ(entries(), std::vector<std::string>{"doc"});
        EXPECT_EQ(Slurp("doc"), moved ? "nouveau" : "ancien");
    }
}

// A file whose group the user cannot give the new file (he is no member)
// takes the group's bits along: they would open it to his own group.
TEST_F(W32File, AGroupThatCannotBeKeptTakesItsBitsAlong)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    // A folder of the unprivileged user's, which he can reach.
    char made[] = "/tmp/zuvi-group-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder(made);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    Unprivileged::GiveFolder(folder);
    struct {
        gid_t group;
        mode_t mode;
        gid_t group_after;
        mode_t mode_after;
    } const cases[] = {
        {0, 0640, Unprivileged::kGroup, 0600},
        {0, 02754, Unprivileged::kGroup, 0704},
        {Unprivileged::kGroup, 0640, Unprivileged::kGroup, 0640},
    };
    const std::string doc = folder + "/doc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SpitFile(doc.c_str(), "old");
        ASSERT_EQ(chown(doc.c_str(), Unprivileged::kUser, c.group), 0);
        ASSERT_EQ(chmod(doc.c_str(), c.mode), 0);
        {
            Unprivileged user;
            char temp[MAX_PATH];
            ASSERT_GT(W32_CreateTemporaryFile(doc.c_str(), "", temp, sizeof temp), 0u);
            HANDLE file = OpenRW(temp, OPEN_EXISTING);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            DWORD done = 0;
            EXPECT_TRUE(WriteFile(file, "new", 3, &done, nullptr));
            EXPECT_TRUE(CloseHandle(file));
            EXPECT_TRUE(MoveFileExA(temp, doc.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        EXPECT_EQ(Slurp(doc.c_str()), "new");
        struct stat st;
        ASSERT_EQ(stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, Unprivileged::kUser);
        EXPECT_EQ(st.st_gid, c.group_after);
        EXPECT_EQ(st.st_mode & 07777, c.mode_after);
    }
    EXPECT_EQ(unlink(doc.c_str()), 0);
    EXPECT_EQ(rmdir(folder.c_str()), 0);
}

// A call that fails tells the system's reason through the last error, as
// the user met it: a folder or a file missing, a file where the path needs
// a folder, a name or a part of it too long, a folder's name, a folder that
// may not be entered or written, a file that may not be written or read.
TEST_F(W32File, AFailedCallTellsTheSystemsReason)
{
    UnprivilegedFolder mine(true);
    SpitFile("fichier", "abc");
    SpitFile("verrou", "abc");
    SpitFile("secret", "abc");
    SpitFile("a", "new");
    ASSERT_EQ(chmod("verrou", 0444), 0);
    ASSERT_EQ(chmod("secret", 0200), 0);
    ASSERT_EQ(chmod("a", 0666), 0);
    for (const char* folder : {"dossier", "lecture", "ferme"})
        ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
    ASSERT_EQ(chmod("lecture", 0555), 0);
    ASSERT_EQ(chmod("ferme", 0), 0);
    // One part of 256 bytes: 128 accented letters, two bytes each on the
    // disk, within the layer's own lengths.
    const std::string part(128, '\xe9');
    const auto read = [](const std::string& name) {
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        return h == INVALID_HANDLE_VALUE ? FALSE : CloseHandle(h);
    };
    const auto write = [](const std::string& name) {
        HANDLE h = OpenRW(name.c_str(), OPEN_ALWAYS);
        return h == INVALID_HANDLE_VALUE ? FALSE : CloseHandle(h);
    };
    const auto temporary = [](const std::string& name) {
        char out[MAX_PATH];
        return W32_CreateTemporaryFile(name.c_str(), "", out, sizeof out) != 0 ? TRUE : FALSE;
    };
    const auto move = [](const std::string& name) {
        return MoveFileExA("a", name.c_str(), MOVEFILE_REPLACE_EXISTING);
    };
    const auto folder = [](const std::string& name) {
        return CreateDirectoryA(name.c_str(), nullptr);
    };
    const struct {
        std::function<BOOL(const std::string&)> call;
        std::string name;
        DWORD error;
    } cases[] = {
        {read, "absent", DWORD(ERROR_FILE_NOT_FOUND)},
        {read, "nulle/x", ERROR_PATH_NOT_FOUND},
        {read, "fichier/x", ERROR_DIRECTORY},
        {read, part, ERROR_FILENAME_EXCED_RANGE},
        {read, "dossier", ERROR_DIRECTORY_NOT_SUPPORTED},
        {read, "ferme/x", ERROR_ACCESS_DENIED},
        {read, "secret", W32_ERROR_FILE_UNREADABLE},
        {write, "verrou", ERROR_FILE_READ_ONLY},
        {write, "lecture/x", ERROR_ACCESS_DENIED},
        {write, "dossier", ERROR_DIRECTORY_NOT_SUPPORTED},
        {write, "nulle/x", ERROR_PATH_NOT_FOUND},
        {temporary, "lecture/x", ERROR_ACCESS_DENIED},
        {temporary, "ferme/x", ERROR_ACCESS_DENIED},
        {temporary, "fichier/x", ERROR_DIRECTORY},
        {temporary, "nulle/x", ERROR_PATH_NOT_FOUND},
        {move, "dossier", ERROR_DIRECTORY_NOT_SUPPORTED},
        {move, "verrou", ERROR_FILE_READ_ONLY},
        {move, "lecture/x", ERROR_ACCESS_DENIED},
        {move, "nulle/x", ERROR_PATH_NOT_FOUND},
        {move, "fichier/x", ERROR_DIRECTORY},
        {move, "dossier/" + part, ERROR_FILENAME_EXCED_RANGE},
        {folder, "nulle/x", ERROR_PATH_NOT_FOUND},
        {folder, "fichier/x", ERROR_DIRECTORY},
        {folder, "lecture/x", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unprivileged user;
        SetLastError(0);
        EXPECT_FALSE(c.call(c.name));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Slurp("verrou"), "abc");
    EXPECT_EQ(Slurp("a"), "new");
    ASSERT_EQ(chmod("ferme", 0700), 0);
}

// A disk that fails as a test cannot make one fail for real: under the
// folder each call fails as the system fails it on such a disk, with its
// reason; beside it (a folder whose name only begins the same) nothing
// changes, and the simulation ends when asked.
TEST_F(W32File, ASimulatedFaultyDiskFailsItsCallsWithItsReason)
{
    ASSERT_TRUE(CreateDirectoryA("disque", nullptr));
    ASSERT_TRUE(CreateDirectoryA("disque2", nullptr));
    // Each step on a file of a folder: true when it went through.
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> steps = {
        {"make",
         [](const std::string& folder) {
             char out[MAX_PATH];
             const bool made =
                 W32_CreateTemporaryFile((folder + "/t").c_str(), "", out, sizeof out) != 0;
             return made && DeleteFileA(out);
         }},
        {"write",
         [](const std::string& folder) {
             HANDLE h = OpenRW((folder + "/f").c_str(), OPEN_EXISTING);
             if (h == INVALID_HANDLE_VALUE)
                 return false;
             DWORD done = 0;
             const bool written = WriteFile(h, "xyz", 3, &done, nullptr);
             return CloseHandle(h) && written;
         }},
        {"sync",
         [](const std::string& folder) {
             HANDLE h = OpenRW((folder + "/f").c_str(), OPEN_EXISTING);
             return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) & CloseHandle(h);
         }},
        {"read",
         [](const std::string& folder) {
             HANDLE h = CreateFileA((folder + "/f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             char bytes[3];
             DWORD done = 0;
             return h != INVALID_HANDLE_VALUE &&
                    ReadFile(h, bytes, 3, &done, nullptr) & CloseHandle(h);
         }},
        {"rename",
         [](const std::string& folder) {
             return MoveFileExA((folder + "/f").c_str(), (folder + "/g").c_str(),
                                MOVEFILE_REPLACE_EXISTING) &&
                    MoveFileExA((folder + "/g").c_str(), (folder + "/f").c_str(), 0);
         }},
    };
    // Which steps fail, in the order above.
    const struct {
        int error;
        DWORD code;
        std::vector<bool> fails;
    } disks[] = {
        {ENOSPC, ERROR_DISK_FULL, {false, true, true, false, false}},
        {EDQUOT, ERROR_DISK_QUOTA_EXCEEDED, {false, true, true, false, false}},
        {EROFS, ERROR_WRITE_PROTECT, {true, true, true, false, true}},
        {EIO, ERROR_IO_DEVICE, {false, true, true, true, false}},
    };
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.error);
        for (const char* folder : {"disque", "disque2"})
            SpitFile((std::string(folder) + "/f").c_str(), "abc");
        W32_SimulateDiskFault("disque", disk.error);
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].first);
            SetLastError(0);
            EXPECT_EQ(steps[i].second("disque"), !disk.fails[i]);
            EXPECT_EQ(GetLastError(), disk.fails[i] ? disk.code : 0u);
            EXPECT_TRUE(steps[i].second("disque2"));
        }
        W32_SimulateDiskFault(nullptr, 0);
        for (const auto& step : steps)
            EXPECT_TRUE(step.second("disque")) << step.first;
    }
}
