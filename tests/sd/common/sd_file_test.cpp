/*
 * Pins down how the file layer turns a path as written into a file on disk, and what it reports
 * about files, folders and path text. A path may hold variables such as %Zuvi%; ExpandPath numbers
 * from 0 the candidates it can stand for, and opening tries them in that order. The FileLayer
 * tests run with the library started and a scratch folder as current directory, so a bare name
 * written by Spit is found by the library under the same name. The environment is shared state: a
 * variable set in one test stays set in the process until something changes it.
 */
#include "sd/common/sd_file.h"

#include "si/array.h"
#include "si/atom.h"
#include "si/string.h"
#include "si/time.h"
#include "tests/support/objmodel.h"
#include "w32/dir.h"
#include "tests/support/scratchdir.h"
#include "tests/support/text.h"
#include "zoveda/gfxmemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The fonts folder is read once at start-up: the fixture names it first.
class FileLayer : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ::setenv("ZUVI_FONTS_DIR", "/fonts", 1);
        ZuviRuntimeTest::SetUp();
    }
    // A member, so it is made before SetUp runs and outlives the test body. Its folder is the
    // current directory during the test; ZuviDirNamesTheLibraryDirectory compares the two.
    ScratchDir scratch;
};

// Candidate n of a path, or "<none>".
std::string Expand(const char* path, int n)
{
    ZuStringRef out;
    // An index past the last candidate and a result that is too long both come back as false. The
    // marker keeps these refusals apart from an expansion that succeeds with empty text.
    if (!Zuvi_File::ExpandPath(ZuStringRef(path), out, n))
        return "<none>";
    return Text(out);
}

std::vector<std::string> Split(const char* path, unsigned short sep = '/')
{
    ZuStringArray elements;
    // A null path goes in as ZuStringNull and must still succeed, with an empty list; the check
    // sits here so that it covers every call of the helper.
    EXPECT_TRUE(Zuvi_File::SplitPath(path ? ZuStringRef(path) : ZuStringNull, elements, sep));
    std::vector<std::string> out;
    for (unsigned i = 0; i < elements->TotalCount(); ++i)
        out.push_back(Text(elements[i]));
    return out;
}

void Spit(const std::string& name, const std::string& text)
{
    // The stream is a temporary that dies at the end of the statement, so the text is flushed and
    // the file closed before the caller opens, measures or deletes it. Binary mode keeps the size
    // equal to the length of the text.
    std::ofstream(name, std::ios::binary) << text;
}

bool Exists(const std::string& name)
{
    return std::ifstream(name).good();
}

std::string Cwd()
{
    // The result is in the library's own form, beginning with "$drives$/". It can be compared with
    // special directories and expansions, but it is no path for the standard streams.
    return Text(Zuvi_File::RetCurrentDirectory());
}

} // namespace

TEST(FileLayerHooks, GraphicsEngineAllocatesThroughTheCRuntimeOnceHooked)
{
    Zuvi_SetGfxMemoryHooks();
    ASSERT_NE(GfxMemory::fn_alloc, nullptr);
    ASSERT_NE(GfxMemory::fn_free, nullptr);
    // Both hooks take this value as their first argument. The C heap needs no context, so it stays
    // null.
    EXPECT_EQ(GfxMemory::arg, nullptr);
    void* block = GfxMemory::fn_alloc(GfxMemory::arg, 64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64); // the sanitizer checks that all 64 bytes are ours
    GfxMemory::fn_free(GfxMemory::arg, block);
}

TEST_F(FileLayer, ExpansionWithoutVariablesHasOneCandidate)
{
    EXPECT_EQ(Expand("100%%", 0), "100%");
    EXPECT_EQ(Expand("a/b.txt", 0), "a/b.txt");
    EXPECT_EQ(Expand("a/b.txt", 1), "<none>");
    EXPECT_EQ(Expand("a/b.txt", -1), "<none>");
    // A "%" that does not open a known variable stands for itself.
    EXPECT_EQ(Expand("50%off/%foo%/x%", 0), "50%off/%foo%/x%");
}

TEST_F(FileLayer, SpecialDirectories)
{
    std::string lib = Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI));
    // "$drives$/" has 9 characters and "/Zuvi" has 5, so more than 14 means that something stands
    // between them. It also keeps size() - 5 below from wrapping round on a short string.
    ASSERT_GT(lib.size(), 14u);
    EXPECT_EQ(lib.substr(0, 9), "$drives$/");
    EXPECT_EQ(lib.substr(lib.size() - 5), "/Zuvi");
    std::string app = Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_APP));
    EXPECT_EQ(app.substr(0, 9), "$drives$/");
    EXPECT_EQ(Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_DESKTOP)), "$desktop$");
    // A token value without a folder gives empty text, not one of the other folders.
    EXPECT_EQ(Text(Zuvi_File::RetSpecialDirectory(static_cast<Zuvi_FileToken>(7))), "");

    // The folder the fixture put in ZUVI_FONTS_DIR, now under the library's root for drives.
    EXPECT_EQ(Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_FONT)), "$drives$/fonts");
}

TEST_F(FileLayer, ZuviDirNamesTheLibraryDirectory)
{
    std::string cwd = Cwd();
    // The value ends in "/" on purpose: the expected folder has none, so a trailing separator must
    // be dropped, or the expansion below would hold "//Resources".
    ASSERT_EQ(setenv("ZUVI_DIR", (scratch.Path() + "/").c_str(), 1), 0);
    EXPECT_EQ(Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI)), cwd);
    EXPECT_EQ(Expand("%Zuvi%/Resources/x", 0), cwd + "/Resources/x");
    // Unset or empty: the folder beside the library again.
    ASSERT_EQ(setenv("ZUVI_DIR", "", 1), 0);
    // The same process sees the new value at once, so this variable is looked up on each request,
    // unlike the fonts folder.
    std::string lib = Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI));
    EXPECT_EQ(lib.substr(lib.size() - 5), "/Zuvi");
    // Later tests in this process expect the folder beside the library, so the variable must not
    // stay behind.
    unsetenv("ZUVI_DIR");
    EXPECT_EQ(Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI)), lib);
}

TEST_F(FileLayer, CandidatesOfTheVariables)
{
    std::string lib = Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_ZUVI));
    std::string app = Text(Zuvi_File::RetSpecialDirectory(ZU_FILE_TOKEN_APP));
    std::string cwd = Cwd();
    const std::string fonts = "$drives$/fonts";

    EXPECT_EQ(Expand("%Zuvi%/x.png", 0), lib + "/x.png");
    EXPECT_EQ(Expand("%Zuvi%/x.png", 1), app + "/x.png");
    EXPECT_EQ(Expand("%Zuvi%/x.png", 2), cwd + "/x.png");
    EXPECT_EQ(Expand("%Zuvi%/x.png", 3), "<none>");
    EXPECT_EQ(Expand("%app%/y", 0), app + "/y");
    EXPECT_EQ(Expand("%app%/y", 1), "<none>");

    // Font and library variables: 12 candidates, the font digit fastest.
    // Two folders of a deep clone can together pass the library's path
    // length, and such a candidate is refused as any expansion that does
    // not fit.
    const std::string font_dirs[] = {fonts, lib, app, cwd};
    const std::string zuvi_dirs[] = {lib, app, cwd};
    for (int n = 0; n < 12; ++n) {
        // For n = 5 the font digit is 5 % 4 = 1 and the library digit 5 / 4 = 1, which gives lib +
        // "|" + app. The last index, 11, gives cwd for both.
        const std::string both = font_dirs[n % 4] + "|" + zuvi_dirs[n / 4];
        // A refused candidate keeps its index; the ones after it do not move up. The index is
        // printed because the loop checks 12 cases on one line.
        EXPECT_EQ(Expand("%font%|%Zuvi%", n), both.size() < 250 ? both : "<none>") << n;
    }
    EXPECT_EQ(Expand("%font%|%Zuvi%", 12), "<none>");
}

TEST_F(FileLayer, ExpansionsThatDoNotFitAreRefused)
{
    std::string fits(249, 'a');
    EXPECT_EQ(Expand(fits.c_str(), 0), fits);
    std::string longer(250, 'a');
    EXPECT_EQ(Expand(longer.c_str(), 0), "<none>");
    // Only 246 characters as written, but the variable's folder is longer than 14, so the result
    // passes 249. The limit holds for the expanded text, not just for the text passed in.
    std::string grows = "%Zuvi%" + std::string(240, 'b');
    EXPECT_EQ(Expand(grows.c_str(), 0), "<none>");
}

TEST_F(FileLayer, OpeningTriesEveryCandidateInTurn)
{
    // Missing beside the library and in the application directory, present
    // in the current directory: the third candidate opens.
    Spit("only-here.txt", "third");
    Zuvi_File* file = Zuvi_File::Open(ZuStringRef("%Zuvi%/only-here.txt"), {ZU_FOPEN_READ});
    ASSERT_NE(file, nullptr);
    char buf[16] = {0};
    // The read asks for 16 bytes and returns the 5 there are. The buffer was zeroed, which gives
    // the text its terminator for the comparison below.
    EXPECT_EQ(file->Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "third");
    EXPECT_TRUE(Zuvi_File::Close(file));
    // Close takes the pointer by reference and clears it, so a second Close finds null and returns
    // false instead of releasing the file twice.
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(Zuvi_File::Close(file));

    EXPECT_EQ(Zuvi_File::Open(ZuStringRef("%Zuvi%/nowhere.txt"), {ZU_FOPEN_READ}), nullptr);
}

TEST_F(FileLayer, KindPrefixes)
{
    // A ":" past the second character splits off a kind; this one is not
    // registered.
    EXPECT_EQ(Zuvi_File::Open(ZuStringRef("$drives$/tmp/a:b"), {ZU_FOPEN_READ}), nullptr);
    // With a leading "/" or ".", or a drive-like second character, the text
    // is an ordinary path.
    Spit("a:b", "colon");
    Zuvi_File* file = Zuvi_File::Open(ZuStringRef("./a:b"), {ZU_FOPEN_READ});
    ASSERT_NE(file, nullptr);
    Zuvi_File::Close(file);
    Spit("C:thing", "drive");
    file = Zuvi_File::Open(ZuStringRef("C:thing"), {ZU_FOPEN_READ});
    ASSERT_NE(file, nullptr);
    Zuvi_File::Close(file);
    // Here the kind is named outright. The first ":" ends it and the rest, "a:b", is the name of
    // the file written above, colon included.
    file = Zuvi_File::Open(ZuStringRef("file:a:b"), {ZU_FOPEN_READ});
    ASSERT_NE(file, nullptr);
    Zuvi_File::Close(file);
}

TEST_F(FileLayer, PropertiesOfPseudoFoldersFilesAndDirectories)
{
    ZuFileAttInfo info;
    ZuAtomRef kind;
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef(""), info, kind, true));
    EXPECT_EQ(kind, ZuAtomRef("File_Desktop"));
    EXPECT_EQ(info.attributes,
              (ZuFileAttributes{ZU_FATT_DIRECTORY, ZU_FATT_PSEUDO, ZU_FATT_CUSTOM_ICON}));
    EXPECT_EQ(info.size, 0u);
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef("/"), info, kind, true));
    EXPECT_EQ(kind, ZuAtomRef("File_Desktop"));
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef("$drives$"), info, kind, true));
    EXPECT_EQ(kind, ZuAtomRef("File_Computer"));

    Spit("doc.txt", "12345");
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef("doc.txt"), info, kind, true));
    EXPECT_EQ(kind, ZuAtomRef("File_Document"));
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.attributes, (ZuFileAttributes{ZU_FATT_READ_OK, ZU_FATT_WRITE_OK}));
    // The file was written just now, so its exact time is unknown; a date safely in the past shows
    // that the field was filled with a plausible time.
    EXPECT_GT(info.time_modified, ZuTime::DateTimeToAbsTime(1, 1, 2020, 0, 0, 0, 0));

    ASSERT_TRUE(Zuvi_File::CreateDirectoryA(ZuStringRef("folder")));
    std::string absolute = Cwd() + "/folder";
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef(absolute.c_str()), info, kind, true));
    EXPECT_EQ(kind, ZuAtomRef("File_Dir"));
    // Tests one bit, as the other attributes of a real folder depend on its permissions.
    EXPECT_TRUE(info.attributes.TestBit(ZU_FATT_DIRECTORY));

    // Without the flag the kind is left alone.
    ZuAtomRef untouched("Untouched");
    ASSERT_TRUE(Zuvi_File::Properties(ZuStringRef("doc.txt"), info, untouched, false));
    EXPECT_EQ(untouched, ZuAtomRef("Untouched"));
    EXPECT_FALSE(Zuvi_File::Properties(ZuStringRef("missing.txt"), info));
}

TEST_F(FileLayer, DirectoryServices)
{
    std::string start = Cwd();
    EXPECT_EQ(start.substr(0, 9), "$drives$/");
    ASSERT_TRUE(Zuvi_File::CreateDirectoryA(ZuStringRef("sub")));
    EXPECT_FALSE(Zuvi_File::CreateDirectoryA(ZuStringRef("sub")));
    ASSERT_TRUE(Zuvi_File::SetCurrentDirectoryA(ZuStringRef("sub")));
    EXPECT_EQ(Cwd(), start + "/sub");
    // Goes back by the absolute path in the library's form, which must be accepted here too. The
    // names below are relative to this folder, so "sub/f" would not resolve from inside "sub".
    ASSERT_TRUE(Zuvi_File::SetCurrentDirectoryA(ZuStringRef(start.c_str())));
    Spit("sub/f", "x");
    // A folder that still holds a file is refused; the file has to go first.
    EXPECT_FALSE(Zuvi_File::DeleteDirectory(ZuStringRef("sub")));
    EXPECT_TRUE(Zuvi_File::DeleteFileA(ZuStringRef("sub/f")));
    EXPECT_FALSE(Zuvi_File::DeleteFileA(ZuStringRef("sub/f")));
    EXPECT_TRUE(Zuvi_File::DeleteDirectory(ZuStringRef("sub")));
}

TEST_F(FileLayer, LongPathsNeverReachAnotherFile)
{
    // A 249-character name, and a longer one that begins with it: cutting
    // the longer one would delete, open or create the shorter.
    std::string shorter(249, 'n');
    std::string longer = shorter + ".bak";
    Spit(shorter, "precious");
    EXPECT_FALSE(Zuvi_File::DeleteFileA(ZuStringRef(longer.c_str())));
    EXPECT_TRUE(Exists(shorter));
    EXPECT_EQ(Zuvi_File::Open(ZuStringRef(longer.c_str()), {ZU_FOPEN_READ}), nullptr);
    // Create and truncate together are the dangerous case: a name cut to 249 characters would open
    // the shorter file and empty it, which the content check below would show.
    EXPECT_EQ(Zuvi_File::Open(ZuStringRef(longer.c_str()),
                              {ZU_FOPEN_WRITE, ZU_FOPEN_CREATE, ZU_FOPEN_TRUNCATE}),
              nullptr);
    std::string content;
    std::getline(std::ifstream(shorter), content);
    EXPECT_EQ(content, "precious");
    ZuFileAttInfo info;
    EXPECT_FALSE(Zuvi_File::Properties(ZuStringRef(longer.c_str()), info));
    EXPECT_FALSE(Zuvi_File::CreateDirectoryA(ZuStringRef(longer.c_str())));
    // A name of exactly 249 characters is still usable, so the refusals above come from the length
    // of the longer name alone.
    EXPECT_TRUE(Zuvi_File::DeleteFileA(ZuStringRef(shorter.c_str())));
}

TEST_F(FileLayer, SystemValues)
{
    char buf[ZUVI_PATH_MAX];
    ::setenv("ZUVI_TEST_VALUE", "v", 1);
    ASSERT_TRUE(Zuvi_GetSystemValue("ENV/ZUVI_TEST_VALUE", buf, sizeof buf));
    EXPECT_STREQ(buf, "v");
    ::setenv("ZUVI_TEST_VALUE", "", 1);
    // A variable that is set but empty counts as missing.
    EXPECT_FALSE(Zuvi_GetSystemValue("ENV/ZUVI_TEST_VALUE", buf, sizeof buf));
    ::setenv("ZUVI_FONTS_DIR", "/f", 1);
    ASSERT_TRUE(Zuvi_GetSystemValue(
        "HKCU/Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders/Fonts", buf,
        sizeof buf));
    // The value is the one set a moment ago, not the fixture's "/fonts", and it comes without the
    // "$drives$" prefix.
    EXPECT_STREQ(buf, "/f");
    EXPECT_FALSE(Zuvi_GetSystemValue("HKCU/Software/Nothing/Here", buf, sizeof buf));
    EXPECT_FALSE(Zuvi_GetSystemValue("HKXX/Software", buf, sizeof buf));
    char tiny[2];
    // "/f" needs three bytes with its terminator. A buffer of two is refused rather than filled
    // with a cut path.
    EXPECT_FALSE(Zuvi_GetSystemValue(
        "HKCU/Software/Microsoft/Windows/CurrentVersion/Explorer/Shell Folders/Fonts", tiny,
        sizeof tiny));
}

// ---- Path operations ----------------------------------------------------------

TEST_F(FileLayer, Counting)
{
    EXPECT_EQ(Zuvi_File::CountPathElements(ZuStringRef("a/b/c"), '/'), 3u);
    // The count is the separators plus one, so empty text has one element; only a null string has
    // none. Splitting differs: it gives an empty list for "".
    EXPECT_EQ(Zuvi_File::CountPathElements(ZuStringRef(""), '/'), 1u);
    EXPECT_EQ(Zuvi_File::CountPathElements(ZuStringNull, '/'), 0u);
}

TEST_F(FileLayer, TypesOfFileNames)
{
    ZuStringRef name("a.tar.gz");
    ZuStringRef type;
    ASSERT_TRUE(Zuvi_File::ExtractType(name, type, 0));
    EXPECT_EQ(Text(type), "gz");
    ASSERT_TRUE(Zuvi_File::ExtractType(name, type, 1));
    EXPECT_EQ(Text(type), "tar");
    EXPECT_FALSE(Zuvi_File::ExtractType(name, type, 2));
    // Only the last type is taken off, which leaves "a.tar". Types are numbered from the end: 0 is
    // "gz", 1 is "tar", and "a" is not a type.
    EXPECT_EQ(Zuvi_File::RetBaseNameLength(name), 5u);
    unsigned pos = 0, len = 0;
    ASSERT_TRUE(Zuvi_File::ExtractTypePosLength(name, pos, len, 1));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(len, 3u);

    // Two cases are easy to break: "name." has no type and keeps its dot in the base length of 5,
    // while ".profile" has no type either, yet its base length is 0.
    struct Case {
        const char* name;
        bool has_type;
        unsigned base;
    } cases[] = {
        {"name.", false, 5}, {".profile", false, 0}, {"plain", false, 5},
        {"x.c", true, 1},    {"", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Zuvi_File::ExtractType(ZuStringRef(c.name), type, 0), c.has_type) << c.name;
        EXPECT_EQ(Zuvi_File::RetBaseNameLength(ZuStringRef(c.name)), c.base) << c.name;
    }
    EXPECT_FALSE(Zuvi_File::ExtractType(ZuStringNull, type, 0));
    EXPECT_EQ(Zuvi_File::RetBaseNameLength(ZuStringNull), 0u);
}

TEST_F(FileLayer, Splitting)
{
    using V = std::vector<std::string>;
    // "." is dropped and ".." takes away the element before it, here "b". With nothing before it,
    // as in "../a", ".." is dropped as well.
    EXPECT_EQ(Split("a/./b/../c"), (V{"a", "c"}));
    EXPECT_EQ(Split("../a"), (V{"a"}));
    EXPECT_EQ(Split("a/b/"), (V{"a", "b"}));
    EXPECT_EQ(Split("/$drives$/C/x"), (V{"$drives$", "C", "x"}));
    EXPECT_EQ(Split(""), V{});
    EXPECT_EQ(Split("/"), V{});
    EXPECT_EQ(Split(nullptr), V{});
    EXPECT_EQ(Split("a//b"), (V{"a", "b"}));
    EXPECT_EQ(Split("a\\..\\b", '\\'), (V{"b"}));
    EXPECT_EQ(Split("x/.."), V{});
    // A leading "." continues the current directory.
    V here = Split(Cwd().c_str());
    V expected = here;
    expected.push_back("x");
    EXPECT_EQ(Split("./x"), expected);
    EXPECT_EQ(here.front(), "$drives$");
}

TEST_F(FileLayer, MergingAndAppending)
{
    ZuStringArray elements;
    Zuvi_File::SplitPath(ZuStringRef("/$drives$/a/b"), elements, '/');
    ZuStringRef merged;
    ASSERT_TRUE(Zuvi_File::MergePath(elements, merged, '/'));
    // The leading "/" is lost in the split, so a merge does not bring it back.
    EXPECT_EQ(Text(merged), "$drives$/a/b");
    ZuStringArray none;
    Zuvi_File::SplitPath(ZuStringRef(""), none, '/');
    ASSERT_TRUE(Zuvi_File::MergePath(none, merged, '/'));
    EXPECT_EQ(Text(merged), "");

    // A plain append keeps the leading "/", but "../y" on "/x" removes "x" and the result is "y"
    // without it. An empty element leaves the path as it was.
    struct Case {
        const char* path;
        const char* element;
        const char* result;
    } cases[] = {
        {"/x", "y", "/x/y"}, {"/x", "../y", "y"}, {"/x/", "y", "/x/y"},
        {"", "y", "y"},      {"a/b", "", "a/b"},  {"a", "./b", "a/b"},
    };
    for (const Case& c : cases) {
        ZuStringRef path(c.path);
        ASSERT_TRUE(Zuvi_File::AppendPath(path, ZuStringRef(c.element), '/'));
        EXPECT_EQ(Text(path), c.result) << c.path << " + " << c.element;
    }
    ZuStringRef empty;
    EXPECT_TRUE(Zuvi_File::AppendPath(empty, ZuStringRef("y"), '/'));
    // Appending to an invalid string reports success and leaves it invalid; it does not start a
    // new path.
    EXPECT_TRUE(empty.IsInvalid());
}

TEST_F(FileLayer, KindsAlongAPath)
{
    ASSERT_TRUE(Zuvi_File::CreateDirectoryA(ZuStringRef("k")));
    Spit("k/f.txt", "");
    std::string path = Cwd() + "/k/f.txt";
    ZuStringArray elements;
    ZuAtomArray kinds;
    ASSERT_TRUE(Zuvi_File::SplitPathAndGetIcons(ZuStringRef(path.c_str()), elements, kinds, '/'));
    unsigned n = elements->TotalCount();
    // The root, "k" and "f.txt" make three at the least, and the check keeps n - 2 and n - 1 in
    // range.
    ASSERT_GE(n, 3u);
    EXPECT_EQ(kinds[0], ZuAtomRef("File_Computer"));
    EXPECT_EQ(kinds[n - 2], ZuAtomRef("File_Dir"));
    EXPECT_EQ(kinds[n - 1], ZuAtomRef("File_Document"));
}

TEST(FileKinds, RegistriesHoldTwentyKinds)
{
    static const char* const names[] = {"k0",  "k1",  "k2",  "k3",  "k4",  "k5",  "k6",
                                        "k7",  "k8",  "k9",  "k10", "k11", "k12", "k13",
                                        "k14", "k15", "k16", "k17", "k18", "k19", "k20"};
    Zuvi_PfxFunc<Zuvi_File> table = {0, {}, {}};
    // Its address alone matters here: the table stores and returns it, and the test never calls
    // it.
    Zuvi_File* (*allocator)(ZuMemZone*) = [](ZuMemZone*) -> Zuvi_File* { return nullptr; };
    for (const char* name : names)
        table.Register(allocator, name);
    EXPECT_EQ(table.num, 20u);
    EXPECT_EQ(table.Find("k19"), allocator);
    EXPECT_EQ(table.Find("k20"), nullptr); // the twenty-first is ignored
    EXPECT_EQ(table.Find("k"), nullptr);   // names compare exactly
}

TEST_F(FileLayer, RecordsFromDirectoryEntries)
{
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    data.nFileSizeHigh = 2;
    data.nFileSizeLow = 5;
    // 1 January 2000 12:00:00.250 in universal time (the tests run in UTC).
    unsigned long long t = (946728000ull + 11644473600ull) * 10000000ull + 2500000ull;
    // The time counts units of 100 ns from 1601: seconds since 1970 plus 11644473600, times ten
    // million, plus 2500000 for the 250 ms. It is split into its low and high 32 bits.
    data.ftLastWriteTime = {static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
    ZuFileAttInfo info;
    Zuvi_FillFileAttInfo(data, info);
    EXPECT_EQ(info.attributes, (ZuFileAttributes{ZU_FATT_READ_OK, ZU_FATT_HIDDEN}));
    // The high half counts whole multiples of 2^32: 2 * 4294967296 + 5 = 8589934597.
    EXPECT_EQ(info.size, (2ull << 32) + 5);
    EXPECT_EQ(info.time_modified, ZuTime::DateTimeToAbsTime(1, 1, 2000, 12, 0, 0, 250));

    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    Zuvi_FillFileAttInfo(data, info);
    // The same record is filled again: the hidden bit of the first entry must be gone, and writing
    // is allowed now that the read-only bit is not set.
    EXPECT_EQ(info.attributes,
              (ZuFileAttributes{ZU_FATT_READ_OK, ZU_FATT_WRITE_OK, ZU_FATT_DIRECTORY}));
    data.dwFileAttributes = FILE_ATTRIBUTE_SYSTEM;
    Zuvi_FillFileAttInfo(data, info);
    EXPECT_TRUE(info.attributes.TestBit(ZU_FATT_SYSTEM));
}
