// File names between the program's 8-bit text and the system's UTF-8: the
// conversions both ways, and every call that hands a name to the system or
// takes one from it.
#include "w32/names.h"

#include "w32/dir.h"
#include "w32/env.h"
#include "w32/file.h"
#include "w32/module.h"

#include "tests/support/scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::set<std::string> DiskNames(const char* folder = ".")
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder)) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

void Spit(const std::string& name, const std::string& text)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::set<std::string> Listed(const char* pattern)
{
    std::set<std::string> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
        if (std::string(d.cFileName) != "." && std::string(d.cFileName) != "..")
            out.insert(d.cFileName);
    while (FindNextFileA(h, &d));
    FindClose(h);
    return out;
}

std::string ReadByName(const char* name)
{
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    char buf[64];
    DWORD done = 0;
    ReadFile(h, buf, sizeof buf, &done, nullptr);
    CloseHandle(h);
    return std::string(buf, done);
}

class W32Names : public ::testing::Test {
protected:
    ScratchDir scratch;
};

} // namespace

TEST(W32NameConversion, EachNameHasOneFormOnEachSide)
{
    struct Case {
        const char* program;
        const char* system;
    } const cases[] = {
        {"plan.lumbra", "plan.lumbra"},
        {"dessin-\xe9t\xe9.lumbra", "dessin-\xc3\xa9t\xc3\xa9.lumbra"},
        {"\xc9t\xe9 \xe0 No\xebl \xff", "\xc3\x89t\xc3\xa9 \xc3\xa0 No\xc3\xabl \xc3\xbf"},
        // Beyond ISO 8859-1: the character's number.
        {"\xa4{65E5}\xa4{672C}.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {"\xa4{153}uvre", "\xc5\x93uvre"},
        {"\xa4{1F600}", "\xf0\x9f\x98\x80"},
        // The last character there is: the longest escape a name takes.
        {"\xa4{10FFFF}", "\xf4\x8f\xbf\xbf"},
        // No UTF-8 at all (a name written in ISO 8859-1, an overlong form,
        // a cut sequence, a surrogate): the bytes.
        {"caf\xa4{xE9}.txt", "caf\xe9.txt"},
        {"\xa4{xC0}\xa4{xAF}", "\xc0\xaf"},
        {"a\xa4{xE6}\xa4{x97}", "a\xe6\x97"},
        {"\xa4{xED}\xa4{xA0}\xa4{x80}", "\xed\xa0\x80"},
        // A sequence past the last character: bytes, never a longer number.
        {"\xa4{xF4}\xa4{x90}\xa4{x80}\xa4{x80}", "\xf4\x90\x80\x80"},
        {"\xa4{xF7}\xa4{xBF}\xa4{xBF}\xa4{xBF}", "\xf7\xbf\xbf\xbf"},
        // The sign itself: alone as it is; before "{" as its own number.
        {"prix \xa4 5", "prix \xc2\xa4 5"},
        {"\xa4{A4}{65E5}", "\xc2\xa4{65E5}"},
        // Only there: the sign before a "{" that begins no escape, or
        // before text that only looks like one, is as typed.
        {"\xa4{", "\xc2\xa4{"},
        {"prix\xa4{2F}", "prix\xc2\xa4{2F}"},
        {"\xa4{A4}{", "\xc2\xa4{A4}{"},
        {"\xa4{A4}{A4}{xE9}", "\xc2\xa4{A4}{xE9}"},
        // Bytes that together would be a character: the first is text.
        {"\xa4{xC3}\xa4{xA9}", "\xc2\xa4{xC3}\xa9"},
        {"\xa4{65E5}\xa4{2F}", "\xe6\x97\xa5\xc2\xa4{2F}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(W32_SystemName(c.program), c.system);
        EXPECT_EQ(W32_ProgramName(c.system), c.program);
    }
    // Text that only looks like a number stays as typed.
    EXPECT_EQ(W32_SystemName("\xa4{}\xa4{zz}\xa4{110000}\xa4{x41}"),
              "\xc2\xa4{}\xc2\xa4{zz}\xc2\xa4{110000}\xc2\xa4{x41}");
    EXPECT_EQ(W32_SystemName(nullptr), "");
    EXPECT_EQ(W32_ProgramName(nullptr), "");
}

TEST(W32NameConversion, OnlyTheEscapesANameComesBackWithAreEscapes)
{
    // Other spellings of a character with a plain form (a separator, a
    // dot, a letter of ISO 8859-1), lower case, leading zeros, the sign's
    // number where no "{" follows it, bytes that together are a character:
    // the whole name is kept as typed, each character in UTF-8.
    const char* const kept[] = {
        "..\xa4{2F}..\xa4{2F}tmp\xa4{2F}x\xa4{2F}face.ttf",
        "\xa4{x2F}",
        "\xa4{02f}",
        "\xa4{2f}",
        "\xa4{02F}",
        "\xa4{5C}",
        "\xa4{2E}\xa4{2E}",
        "\xa4{25}font\xa4{25}",
        "\xa4{E9}",
        "\xa4{e9}",
        "\xa4{xe9}",
        "\xa4{65e5}",
        "\xa4{065E5}",
        "\xa4{A4}x",
    };
    for (const char* name : kept) {
        SCOPED_TRACE(name);
        EXPECT_EQ(W32_SystemName(name), W32_SystemText(name));
    }
    EXPECT_EQ(W32_SystemName("a\xa4{2F}"), "a\xc2\xa4{2F}");
    // Kept as typed is the part between separators that holds it: the
    // others keep their escapes.
    EXPECT_EQ(W32_SystemName("/d\xa4{65E5}/prix\xa4{2F}/caf\xa4{xE9}"),
              "/d\xe6\x97\xa5/prix\xc2\xa4{2F}/caf\xe9");

    // Whatever a record or a user spells, a separator, a dot or a '%' of
    // the system's name is one of the program's, and each part of the name
    // between separators comes back as it was.
    std::mt19937 random(106);
    const char picks[] = {'a', '.', '/', '{', '}', 'x',    '0',    '2',    'F',    'f',
                          'E', '9', 'A', '4', '%', '\xa4', '\xa4', '\xc3', '\xe9', '\\'};
    const auto plain = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (c == '/' || c == '.' || c == '%' || c == '\\')
                out += c;
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        const int length = 1 + int(random() % 14);
        for (int i = 0; i < length; ++i)
            name += picks[random() % sizeof picks];
        const std::string system = W32_SystemName(name.c_str());
        ASSERT_EQ(plain(system), plain(name)) << round;
        // Part by part: the separators are the same on both sides.
        std::string::size_type at = 0, system_at = 0;
        for (;;) {
            const std::string::size_type end = name.find('/', at);
            const std::string::size_type system_end = system.find('/', system_at);
            const std::string part = name.substr(at, end - at);
            const std::string system_part = system.substr(system_at, system_end - system_at);
            ASSERT_EQ(W32_ProgramName(system_part.c_str()), part) << round;
            if (end == std::string::npos)
                break;
            at = end + 1;
            system_at = system_end + 1;
        }
    }
}

TEST(W32NameConversion, AnyNameOnTheDiskComesBackToItself)
{
    // Random bytes, weighted towards the ones that make and break
    // sequences and escapes.
    std::mt19937 random(96);
    const unsigned char picks[] = {'a',  '{',  '}',  'x',  '4',  'E',  0x80, 0xA4,
                                   0xBF, 0xC2, 0xC3, 0xE6, 0xED, 0xF0, 0xF4, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        const int length = 1 + int(random() % 12);
        for (int i = 0; i < length; ++i)
            name += char(random() % 3 == 0 ? 1 + random() % 255 : picks[random() % sizeof picks]);
        const std::string program = W32_ProgramName(name.c_str());
        ASSERT_EQ(W32_SystemName(program.c_str()), name) << round;
        // What the program reads holds no byte of a sequence it misread.
        ASSERT_EQ(W32_ProgramName(W32_SystemName(program.c_str()).c_str()), program);
    }
}

TEST(W32NameConversion, NoTwoNamesOfEitherSideShareANameOfTheOther)
{
    // Random names of both sides, weighted towards the pieces escapes are
    // made of: each comes back to itself, so no two reach one file.
    std::mt19937 random(109);
    const unsigned char picks[] = {'a', '{',  '}',  'x',  'A',  '4',  'E',  '9',  'C',  '3',  '0',
                                   '/', 0x80, 0xA4, 0xA4, 0xA9, 0xBF, 0xC2, 0xC3, 0xE6, 0xED, 0xF0};
    std::map<std::string, std::string> system_of_program, program_of_system;
    for (int round = 0; round < 100000; ++round) {
        std::string name;
        const int length = 1 + int(random() % 14);
        for (int i = 0; i < length; ++i)
            name += char(random() % 4 == 0 ? 1 + random() % 255 : picks[random() % sizeof picks]);
        const std::string system = W32_SystemName(name.c_str());
        ASSERT_EQ(W32_ProgramName(system.c_str()), name) << round;
        const auto [at, added] = system_of_program.emplace(system, name);
        ASSERT_TRUE(added || at->second == name) << round;
        const std::string program = W32_ProgramName(name.c_str());
        ASSERT_EQ(W32_SystemName(program.c_str()), name) << round;
        const auto [back, new_program] = program_of_system.emplace(program, name);
        ASSERT_TRUE(new_program || back->second == name) << round;
    }
}

TEST_F(W32Names, FilesAndFoldersAreMadeMovedAndRemovedUnderTheirUtf8Names)
{
    const char* accented = "dessin-\xe9t\xe9.lumbra";
    const std::string utf8 = "dessin-\xc3\xa9t\xc3\xa9.lumbra";
    HANDLE h = CreateFileA(accented, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "page", 4, &done, nullptr));
    CloseHandle(h);
    EXPECT_EQ(DiskNames(), std::set<std::string>{utf8});
    EXPECT_EQ(ReadByName(accented), "page");

    ASSERT_TRUE(CreateDirectoryA("r\xe9sum\xe9s", nullptr));
    ASSERT_TRUE(MoveFileExA(accented, "r\xe9sum\xe9s/\xe0-garder.lumbra", 0));
    EXPECT_EQ(DiskNames(), std::set<std::string>{"r\xc3\xa9sum\xc3\xa9s"});
    EXPECT_EQ(DiskNames("r\xc3\xa9sum\xc3\xa9s"), std::set<std::string>{"\xc3\xa0-garder.lumbra"});
    ASSERT_TRUE(MoveFileExA("r\xe9sum\xe9s/\xe0-garder.lumbra", "r\xe9sum\xe9s/b\xe9.lumbra",
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));

    // The current folder, set and read back in the program's text.
    char before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA("r\xe9sum\xe9s"));
    char inside[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof inside, inside), 0u);
    EXPECT_EQ(std::string(inside), std::string(before) + "/r\xe9sum\xe9s");
    EXPECT_EQ(ReadByName("b\xe9.lumbra"), "page");
    ASSERT_TRUE(SetCurrentDirectoryA(before));

    ASSERT_TRUE(DeleteFileA("r\xe9sum\xe9s/b\xe9.lumbra"));
    ASSERT_TRUE(RemoveDirectoryA("r\xe9sum\xe9s"));
    EXPECT_TRUE(DiskNames().empty());
}

TEST_F(W32Names, NamesOnTheDiskAreListedApartAndOpenByTheNameListed)
{
    Spit("caf\xc3\xa9.txt", "utf8");
    Spit("caf\xe9.txt", "latin");           // an old name in another encoding
    Spit("\xe6\x97\xa5.txt", "sun");        // beyond ISO 8859-1
    Spit("\xe6\x9c\xac.txt", "book");       // the same length, another character
    Spit("\xc2\xa4{65E5}.txt", "currency"); // what the first would look like
    Spit("prix\xc2\xa4{2F}", "typed");      // a typed escape of nothing
    const std::set<std::string> listed = Listed("*");
    const std::set<std::string> expected = {"caf\xe9.txt",        "caf\xa4{xE9}.txt",
                                            "\xa4{65E5}.txt",     "\xa4{672C}.txt",
                                            "\xa4{A4}{65E5}.txt", "prix\xa4{2F}"};
    EXPECT_EQ(listed, expected);
    const std::pair<const char*, const char*> contents[] = {
        {"caf\xe9.txt", "utf8"},    {"caf\xa4{xE9}.txt", "latin"},      {"\xa4{65E5}.txt", "sun"},
        {"\xa4{672C}.txt", "book"}, {"\xa4{A4}{65E5}.txt", "currency"}, {"prix\xa4{2F}", "typed"},
    };
    for (const auto& c : contents) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ReadByName(c.first), c.second);
        // Found alone by that name too, and with a wildcard for a letter.
        EXPECT_EQ(Listed(c.first), std::set<std::string>{c.first});
    }
    EXPECT_EQ(Listed("caf?.txt"), std::set<std::string>{"caf\xe9.txt"});
    // A name that names nothing on the disk opens nothing.
    EXPECT_EQ(ReadByName("caf\xa4{E8}.txt"), "<cannot open>");
    // Nor does another spelling of a listed name.
    EXPECT_EQ(ReadByName("prix\xa4{A4}{2F}"), "<cannot open>");
}

TEST_F(W32Names, NamesTheSystemGivesComeInTheProgramsText)
{
    const std::string folder = scratch.Path() + "/\xc3\xa9t\xc3\xa9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::setenv("ZUVI_NAMES_PROBE", folder.c_str(), 1), 0);
    char value[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableA("ZUVI_NAMES_PROBE", value, sizeof value), 0u);
    EXPECT_EQ(std::string(value), W32_ProgramName(scratch.Path().c_str()) + "/\xe9t\xe9");
    ::unsetenv("ZUVI_NAMES_PROBE");
    EXPECT_TRUE(SetCurrentDirectoryA(value));
    char current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    EXPECT_STREQ(current, value);
}
