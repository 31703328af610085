/*
 * Checks file searches over real folders and files: the attributes, sizes and times an entry
 * carries, names with and without wildcards, and the error left behind when a search finds nothing
 * or is refused. Entries are made with Spit and CreateDirectoryA, then read back either through
 * ListAll, which gathers a whole search into a map, or by direct calls where the handle or the
 * error matters.
 */
#include "w32/dir.h"
#include "w32/kernel.h"

#include "tests/support/scratchdir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include <sys/stat.h>

namespace {

// A failed assertion leaves only this function, not the test that called it; the test goes on with
// the failure recorded.
void Spit(const std::string& name, const std::string& text)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Runs a search to its end and keys the records by file name. A search that cannot start gives an
// empty map, not a failure.
std::map<std::string, WIN32_FIND_DATAA> ListAll(const char* pattern)
{
    std::map<std::string, WIN32_FIND_DATAA> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    // The first entry already came with the handle, so it is stored before the next is asked for.
    do
        out[d.cFileName] = d;
    while (FindNextFileA(h, &d));
    EXPECT_TRUE(FindClose(h));
    return out;
}

} // namespace

class W32Dir : public ::testing::Test {
protected:
    ScratchDir scratch;
};

TEST_F(W32Dir, EntriesCarryTheirAttributes)
{
    CreateDirectoryA("lst", nullptr);
    CreateDirectoryA("lst/folder", nullptr);
    Spit("lst/plain.txt", "12345");
    Spit("lst/.hidden", "");
    Spit("lst/locked", "");
    ::chmod("lst/locked", 0444);

    auto all = ListAll("lst/*");
    // The two dot entries plus the four made above. The count is asserted first because the
    // lookups below use operator[], which would add an empty record for a missing name.
    ASSERT_EQ(all.size(), 6u); // with "." and ".."
    EXPECT_TRUE(all.count("."));
    EXPECT_TRUE(all.count(".."));
    EXPECT_EQ(all["folder"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(all["plain.txt"].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(all["plain.txt"].nFileSizeLow, 5u);
    EXPECT_EQ(all["plain.txt"].nFileSizeHigh, 0u);
    EXPECT_EQ(all[".hidden"].dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(all["locked"].dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    // A FILETIME counts 100 ns steps from 1601, so any present-day time has a high half other than
    // zero.
    EXPECT_NE(all["plain.txt"].ftLastWriteTime.dwHighDateTime, 0u);

    auto txt = ListAll("lst/*.txt");
    ASSERT_EQ(txt.size(), 1u);
    EXPECT_TRUE(txt.count("plain.txt"));
    ::chmod("lst/locked", 0644);
}

TEST_F(W32Dir, ANameWithoutWildcardsFindsThatEntry)
{
    CreateDirectoryA("one", nullptr);
    Spit("one/x.dat", "abc");
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("one/x.dat", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "x.dat");
    EXPECT_EQ(d.nFileSizeLow, 3u);
    EXPECT_FALSE(FindNextFileA(h, &d));
    FindClose(h);
    EXPECT_EQ(FindFirstFileA("one/missing", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("nowhere/*", &d), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// A search that the system would not make says so: what is sought may be
// there, behind a folder the caller may not enter or read. A search that
// found nothing says why: no such entry, no such folder, or a file where
// the path needs a folder.
TEST_F(W32Dir, ASearchTheSystemRefusesSaysSo)
{
    UnprivilegedFolder mine(true);
    for (const char* folder : {"ferme", "lu", "ouvert"}) {
        ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
        Spit(std::string(folder) + "/x.dat", "abc");
    }
    ASSERT_EQ(::chmod("ferme", 0), 0);
    ASSERT_EQ(::chmod("lu", 0444), 0);
    const struct {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"ferme/x.dat", ERROR_ACCESS_DENIED},
        {"ferme/absent", ERROR_ACCESS_DENIED},
        {"ferme/.", ERROR_ACCESS_DENIED},
        {"ferme/*", ERROR_ACCESS_DENIED},
        {"lu/x.dat", ERROR_ACCESS_DENIED},
        {"lu/*.dat", ERROR_ACCESS_DENIED},
        {"ouvert/absent", DWORD(ERROR_FILE_NOT_FOUND)},
        {"ouvert/*.txt", DWORD(ERROR_FILE_NOT_FOUND)},
        {"nulle/part", ERROR_PATH_NOT_FOUND},
        {"nulle/*", ERROR_PATH_NOT_FOUND},
        {"ouvert/x.dat/y", ERROR_DIRECTORY},
        {"ouvert/x.dat/*", ERROR_DIRECTORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA d;
        // Lives for one pass only, so it is gone before the modes are put back after the loop.
        Unprivileged user;
        // An error that no case expects, so that a search which sets none cannot pass on a
        // leftover value.
        SetLastError(ERROR_ALREADY_EXISTS);
        EXPECT_EQ(FindFirstFileA(c.pattern, &d), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The folders get their full owner rights back, without which their contents could not be
    // removed.
    ASSERT_EQ(::chmod("ferme", 0700), 0);
    ASSERT_EQ(::chmod("lu", 0700), 0);
}

TEST_F(W32Dir, SizesAboveFourGigabytes)
{
    FILE* f = std::fopen("huge.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(::truncate("huge.bin", (6LL << 30) + 1), 0); // sparse
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("huge.bin", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    // 6 GiB + 1 is 6442450945 bytes: one whole 4 GiB in the high half, and 2 GiB + 1 left over in
    // the low half.
    EXPECT_EQ(d.nFileSizeHigh, 1u);
    EXPECT_EQ(d.nFileSizeLow, (2u << 30) + 1);
    std::remove("huge.bin");
}
