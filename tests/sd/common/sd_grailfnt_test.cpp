/*
 * Checks ZuGrailFont from opening to storage: Initialise resolves a name to a face held in a
 * GfxFontCache, and the measuring, comparing and hashing methods work from that state. Expected
 * widths are summed from the cache's own glyph advances, or taken from a second font opened
 * directly. For storage, a font is written to bytes by StoredFont, sometimes renamed inside those
 * bytes, and read back by ReadFont. The tests tell which face was opened by the width of a sample
 * text, so they first assert that the bold and plain widths differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sd/common/sd_file.h"
#include "sd/common/sd_filename.h"
#include "sd/common/sd_grailfnt.h"
#include "si/classfactory.h"
#include "si/memzone.h"
#include "si/string.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"
#include "zoveda/gfxfontcache.h"

namespace {

class GrailFontTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        // The hooks are set after the base class's set-up and before the test body opens a font.
        Zuvi_SetGfxMemoryHooks();
    }

    static ZuGrailFontRef NewFont()
    {
        // The object comes from the class factory and is not opened: RetCache stays null until
        // Initialise succeeds, which the tests of closed fonts rely on.
        return ZuGrailFontRef(ZuObjectRef(
            ZuClassFactory::New(ZuGrailFontRef::RetRuntime(), Zuvi_app_zone, __LINE__, "test")));
    }

    static ZuGrailFontRef Font(const char* name, double size, bool smooth = false,
                               bool system = false, const char* style = "Normal")
    {
        ZuGrailFontRef font = NewFont();
        // The result of Initialise is not checked here, so that tests can also ask for fonts that
        // end up without a face.
        font->Initialise(ZuStringRef(name), ZuStringRef(style), size, smooth, system);
        return font;
    }

    static double Advance(const ZuGrailFontRef& font, unsigned short code)
    {
        GfxFontCache::GlyphGeom geom;
        // Reads the advance from the cache directly, not through ComputeTextWidth, which makes it
        // an independent reference for the width tests. The font must have a cache, as the pointer
        // is used unchecked.
        font->RetCache()->GetGlyphGeometry(code, geom);
        return geom.advance;
    }
};

TEST_F(GrailFontTest, InitialiseOpensOnceAndRefusesSizeZero)
{
    ZuGrailFontRef zero = NewFont();
    EXPECT_FALSE(
        zero->Initialise(ZuStringRef("arial.ttf"), ZuStringRef("Normal"), 0.0, false, false));
    EXPECT_EQ(zero->RetCache(), nullptr);

    ZuGrailFontRef font = NewFont();
    ASSERT_TRUE(
        font->Initialise(ZuStringRef("arial.ttf"), ZuStringRef("Normal"), 12.7, true, false));
    GfxFontCache* cache = font->RetCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->HasFace());
    // The size is cut to whole pixels, not rounded: 12.7 opens at 12, and RetSize reports 12 too.
    EXPECT_EQ(cache->RetSize(), 12);
    EXPECT_EQ(font->RetSize(), 12.0);
    EXPECT_TRUE(font->IsSmooth());
    EXPECT_FALSE(font->IsSystemFont());

    // Opened once: a second Initialise changes nothing.
    EXPECT_FALSE(
        font->Initialise(ZuStringRef("arialbd.ttf"), ZuStringRef("Gras"), 20.0, false, true));
    EXPECT_EQ(font->RetCache(), cache);
    EXPECT_EQ(font->RetName()->CompareWith("arial.ttf", true), 0);
    EXPECT_EQ(font->RetSize(), 12.0);
    // The second call asked for plain text and this flag is still set; name and size above differ
    // between the calls for the same reason.
    EXPECT_TRUE(font->IsSmooth());

    // Invalid handles give empty texts, and the font still opens.
    ZuGrailFontRef unnamed = NewFont();
    EXPECT_TRUE(unnamed->Initialise(ZuStringNull, ZuStringNull, 10.0, false, false));
    EXPECT_EQ(unnamed->RetName()->CharacterCount(), 0u);
    EXPECT_EQ(unnamed->RetStyle()->CharacterCount(), 0u);
}

TEST_F(GrailFontTest, MetricsComeFromTheFace)
{
    ZuGrailFontRef font = Font("arial.ttf", 20.0);
    GfxFontCache* cache = font->RetCache();
    // The ascent includes the line gap, while the descent is the face's own value and negative, so
    // it lies below the baseline.
    EXPECT_EQ(font->RetAscent(), double(cache->TypoLineGap() + cache->TypoAscender()));
    EXPECT_EQ(font->RetDescent(), double(cache->TypoDescender()));
    EXPECT_LT(font->RetDescent(), 0.0);
    EXPECT_GT(font->RetAscent(), 10.0);

    ZuGrailFontRef closed = NewFont();
    EXPECT_EQ(closed->RetAscent(), 0.0);
    EXPECT_EQ(closed->RetDescent(), 0.0);
}

TEST_F(GrailFontTest, AFamilyWithoutAFileFallsBackAndKeepsItsName)
{
    // With its extension this name has 304 characters, more than the 249 that the file name
    // conversion accepts. It has to end in the fallback like a name that is merely missing.
    const std::string long_name(300, 'x');
    for (const std::string& family : {std::string("nosuchface.ttf"), long_name + ".ttf"}) {
        ZuGrailFontRef font = NewFont();
        EXPECT_TRUE(font->Initialise(ZuStringRef(family.c_str()), ZuStringRef("Normal"), 14.0,
                                     false, false));
        ASSERT_NE(font->RetCache(), nullptr);
        EXPECT_TRUE(font->RetCache()->HasFace());
        ZuStringRef name;
        font->GetName(name);
        // The font reports the name it was asked for, at full length, although another face is
        // open.
        EXPECT_EQ(name->CharacterCount(), family.size());
        EXPECT_EQ(name->CompareWith(family.c_str(), true), 0);
        EXPECT_GT(font->ComputeTextWidth("abc"), 0.0);
    }
}

TEST_F(GrailFontTest, WithoutAnyFaceTheFontKeepsItsCacheAndMeasuresZero)
{
    // No face opens at a size beyond any pixel count.
    ZuGrailFontRef font = Font("arial.ttf", 1e12);
    // The cache object exists even when no face opened, so code that holds a font must ask HasFace
    // and not just test the pointer.
    ASSERT_NE(font->RetCache(), nullptr);
    EXPECT_FALSE(font->RetCache()->HasFace());
    EXPECT_EQ(font->ComputeTextWidth("Bonjour"), 0.0);
    EXPECT_EQ(font->RetAscent(), 0.0);
}

TEST_F(GrailFontTest, TextWidthsSumTheAdvances)
{
    ZuGrailFontRef font = Font("arial.ttf", 16.0);
    ZuStringRef text("Hello");
    const double l = Advance(font, 'l');
    const double o = Advance(font, 'o');
    const double all = Advance(font, 'H') + Advance(font, 'e') + 2 * l + o;
    ASSERT_GT(l, 0.0);

    // A start and a count select part of "Hello", and the count is cut at the text's end: {3, 10}
    // measures "lo". With {4, 0xFFFFFFFF} the sum of both wraps to 3 in 32 bits, so an end worked
    // out by plain addition would lie before the start; the expected width is that of the final
    // "o".
    const struct {
        unsigned first;
        unsigned count;
        double width;
    } parts[] = {
        {3, 10, l + o}, // cut at the end
        {0, 5, all},    {1, 1, Advance(font, 'e')},
        {2, 0, 0.0},    {5, 1, 0.0}, // starts at the length
        {9, 3, 0.0},    {4, 0xFFFFFFFFu, o},
    };
    for (const auto& p : parts)
        EXPECT_EQ(font->ComputeTextWidth(text, p.first, p.count), p.width)
            << p.first << "," << p.count;
    EXPECT_EQ(font->ComputeTextWidth(text), all);
    EXPECT_EQ(font->ComputeTextWidth("Hello"), all);
    const unsigned short wide[] = {'H', 'e', 'l', 'l', 'o', 0};
    EXPECT_EQ(font->ComputeTextWidth(wide), all);
    // Latin-1 bytes are codes, not signed characters.
    EXPECT_EQ(font->ComputeTextWidth("\xE9"), Advance(font, 0xE9));

    EXPECT_EQ(font->ComputeTextWidth(""), 0.0);
    // The casts choose the overload; a bare null pointer would fit both the narrow and the wide
    // form.
    EXPECT_EQ(font->ComputeTextWidth(static_cast<const char*>(nullptr)), 0.0);
    EXPECT_EQ(font->ComputeTextWidth(static_cast<const unsigned short*>(nullptr)), 0.0);
    EXPECT_EQ(font->ComputeTextWidth(ZuStringNull), 0.0);
    EXPECT_EQ(font->ComputeTextWidth(ZuStringNull, 0, 3), 0.0);
    // A font that was not opened has no advances to add and measures 0.
    EXPECT_EQ(NewFont()->ComputeTextWidth(text), 0.0);
}

TEST_F(GrailFontTest, ComparisonOrdersNameStyleSizeThenFlags)
{
    // Each row differs from the reference font in the field it tests. Name, style and size go in
    // ascending order, so 12 against 14 gives -1, and "arial.ttf" comes before "arialbd.ttf"
    // because '.' is less than 'b'. A plain font, however, comes after a smooth or system one of
    // the same size.
    const struct {
        const char* name;
        const char* style;
        double size;
        bool smooth;
        bool system;
        int result; // of the font (arial.ttf, "Normal", 12, plain) with this one
    } cases[] = {
        {"arial.ttf", "Normal", 12.0, false, false, 0},
        {"arial.ttf", "Normal", 12.0, true, false, 1},
        {"arial.ttf", "Normal", 12.0, false, true, 1},
        {"arial.ttf", "Normal", 12.0, true, true, 1},
        {"arial.ttf", "Normal", 14.0, false, false, -1},
        {"arial.ttf", "Normal", 10.0, true, true, 1},
        {"arial.ttf", "Gras", 12.0, false, false, 1},
        {"arialbd.ttf", "Normal", 12.0, false, false, -1},
        {"ARIAL.TTF", "Normal", 12.0, false, false, 1}, // exact comparison
    };
    ZuGrailFontRef font = Font("arial.ttf", 12.0);
    for (const auto& c : cases) {
        ZuGrailFontRef other = Font(c.name, c.size, c.smooth, c.system, c.style);
        EXPECT_EQ(font->CompareWith(other), c.result) << c.name << " " << c.style << " " << c.size;
        // Swapping the two sides has to flip the sign, or a sorted container would lose its order.
        EXPECT_EQ(other->CompareWith(font), -c.result) << c.name << " " << c.style << " " << c.size;
        if (c.result == 0) {
            EXPECT_TRUE(font->IsEqual(other));
            // Fonts that compare equal must hash alike, or a hash table would miss one when given
            // the other.
            EXPECT_EQ(font->ComputeHashValue(97), other->ComputeHashValue(97));
        }
    }
    // Another class compares by address.
    ZuStringRef text("arial.ttf");
    EXPECT_NE(font->CompareWith(text), 0);
}

TEST_F(GrailFontTest, HashSumsNameStyleSizeAndSmoothing)
{
    ZuGrailFontRef plain = Font("arial.ttf", 12.9);
    ZuGrailFontRef smooth = Font("arial.ttf", 12.0, true);
    const unsigned n = ZuStringRef("arial.ttf")->ComputeHashValue(1000003);
    const unsigned s = ZuStringRef("Normal")->ComputeHashValue(1000003);
    // The size enters without its fraction, 12.9 as 12, and smoothing adds 1, which gives the 13
    // below. A plain font of size 13 therefore shares its hash with a smooth one of 12, and the
    // comparison has to separate them.
    EXPECT_EQ(plain->ComputeHashValue(1000003), (n + s + 12) % 1000003);
    EXPECT_EQ(smooth->ComputeHashValue(1000003), (n + s + 13) % 1000003);
}

TEST_F(GrailFontTest, StoredFontsComeBackOpenedNeitherSmoothNorSystem)
{
    ZuTestStorageRef store = ZuTestStorage::Make();
    {
        // Size 18.5 and the smooth flag are chosen because neither survives: the font comes back
        // at 18 and not smooth.
        ZuGrailFontRef font = Font("arialbd.ttf", 18.5, true, false, "Gras");
        store->StartStoring();
        store->StoreObject(font);
    }
    const std::vector<unsigned char> bytes = store->Bytes();
    ZuTestStorageRef back_store = ZuTestStorage::Make();
    back_store->StartRestoring(bytes);
    ZuGrailFontRef back;
    ZuStorageRef(back_store) >> back;
    // The restored font is looked at after FinallyAwake, which ends the restoring.
    back_store->FinallyAwake();
    ASSERT_TRUE(back.IsValid());
    // Nothing left over means that reading consumed exactly what storing wrote.
    EXPECT_EQ(back_store->Remaining(), 0u);
    EXPECT_EQ(back->RetName()->CompareWith("arialbd.ttf", true), 0);
    EXPECT_EQ(back->RetStyle()->CompareWith("Gras", true), 0);
    EXPECT_EQ(back->RetSize(), 18.0);
    EXPECT_FALSE(back->IsSmooth());
    EXPECT_FALSE(back->IsSystemFont());
    ASSERT_NE(back->RetCache(), nullptr);
    EXPECT_TRUE(back->RetCache()->HasFace());
    // The stored face itself, not the fallback.
    const char* sample = "Bonjour le monde";
    const double bold = Font("arialbd.ttf", 18.0)->ComputeTextWidth(sample);
    // Were both faces equally wide for this sample, the check below could not tell the stored face
    // from the fallback.
    ASSERT_NE(bold, Font("arial.ttf", 18.0)->ComputeTextWidth(sample));
    EXPECT_EQ(back->ComputeTextWidth(sample), bold);
}

// The bytes of a font of that name and size stored through the library.
std::vector<unsigned char> StoredFont(const ZuGrailFontRef& font)
{
    ZuTestStorageRef store = ZuTestStorage::Make();
    store->StartStoring();
    store->StoreObject(font);
    return store->Bytes();
}

ZuGrailFontRef ReadFont(const std::vector<unsigned char>& bytes)
{
    ZuTestStorageRef store = ZuTestStorage::Make();
    store->StartRestoring(bytes);
    ZuGrailFontRef back;
    ZuStorageRef(store) >> back;
    store->FinallyAwake();
    return back;
}

// The deepest folder the fonts folder's name stands for, in the system's
// syntax, and the file the name leads to there.
std::string FontsFolderFile(const char* name, std::size_t& depth)
{
    // The font folder's name can stand for several places: ExpandPath is asked for candidate n =
    // 0, 1, 2 and so on until it returns false. The first candidate that is a regular file is
    // returned, or an empty string where none is.
    std::string found;
    depth = 0;
    ZuStringRef expanded;
    for (int n = 0;
         Zuvi_File::ExpandPath(ZuStringRef((std::string("%font%/") + name).c_str()), expanded, n);
         ++n) {
        char os[ZUVI_PATH_MAX];
        char latin[ZUVI_PATH_MAX];
        expanded->GetStringCopy(latin, sizeof latin);
        if (!Zuvi_ConvertToOSName(latin, os))
            continue;
        const std::string path = std::filesystem::absolute(os).lexically_normal().string();
        // Slashes are counted in the file's path, so /a/b/f.ttf gives 3 although its folder is 2
        // deep. The extra "../" does no harm, since the root's parent is the root itself. The
        // deepest candidate counts, so that one climb reaches the root from each of them.
        depth = std::max<std::size_t>(depth, std::count(path.begin(), path.end(), '/'));
        if (found.empty() && std::filesystem::is_regular_file(path))
            found = path;
    }
    return found;
}

TEST_F(GrailFontTest, AStoredNameLeadingOutOfTheFontsFolderOpensNothingThere)
{
    // A folder outside the fonts folder with a named pipe and a real face
    // (the bold one) in it; the stored name climbs to the root and goes
    // down there. The font falls back to "arial.ttf", as for a missing file.
    std::size_t depth = 0;
    const std::string bold = FontsFolderFile("arialbd.ttf", depth);
    ASSERT_FALSE(bold.empty());
    // The process number keeps runs that happen at the same time out of each other's folder.
    const std::string outside = "/tmp/zuvi-fonts-" + std::to_string(::getpid());
    std::filesystem::create_directories(outside);
    ASSERT_EQ(::mkfifo((outside + "/pipe.ttf").c_str(), 0600), 0);
    std::filesystem::copy_file(bold, outside + "/face.ttf");
    std::string climb;
    for (std::size_t i = 0; i < depth; i++)
        climb += "../";
    const char* sample = "Bonjour le monde";
    const double plain = Font("arial.ttf", 18.0)->ComputeTextWidth(sample);
    ASSERT_NE(plain, Font("arialbd.ttf", 18.0)->ComputeTextWidth(sample));

    for (const char* file : {"pipe.ttf", "face.ttf"}) {
        SCOPED_TRACE(file);
        // The climb already ends in a slash, so the leading one of the outside folder is dropped.
        const std::string name = climb + outside.substr(1) + "/" + file;
        // Stored under a name of the same length, then renamed in the bytes.
        const std::string placeholder(name.size(), 'q');
        std::vector<unsigned char> bytes = StoredFont(Font(placeholder.c_str(), 18.0));
        std::size_t renamed = 0;
        // Equal lengths keep a stored length valid after the renaming. The bound is written as a
        // sum because bytes.size() - name.size() would wrap around for a short buffer.
        for (std::size_t at = 0; at + name.size() <= bytes.size(); at++)
            if (std::equal(placeholder.begin(), placeholder.end(), bytes.begin() + long(at))) {
                std::copy(name.begin(), name.end(), bytes.begin() + long(at));
                renamed++;
            }
        // Exactly one place must have changed; with none, the font would be read under its
        // harmless name and the test would pass without proving anything.
        ASSERT_EQ(renamed, 1u);

        // Should the read open the pipe, it would wait for a writer: one
        // comes after a while, so that the test ends, and tells.
        std::mutex lock;
        std::condition_variable wake;
        bool read = false;
        std::atomic<bool> released{false};
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> held(lock);
            auto wait = std::chrono::seconds(20);
            // The wait ends as soon as the read is reported done. After 20 seconds without that,
            // and then once a second, the loop tries to act as the pipe's writer.
            while (!wake.wait_for(held, wait, [&] { return read; })) {
                const int fd = ::open((outside + "/pipe.ttf").c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    // Opening a pipe for writing without blocking fails while nobody has it open
                    // for reading, so success here proves that the read went to the pipe. Opening
                    // and closing it also releases the blocked reader.
                    released = true;
                    ::close(fd);
                }
                wait = std::chrono::seconds(1);
            }
        });
        ZuGrailFontRef back = ReadFont(bytes);
        {
            std::lock_guard<std::mutex> held(lock);
            // Set under the lock, so that the change cannot fall between the watchdog's check and
            // its sleep and leave it waiting out the full time.
            read = true;
        }
        wake.notify_all();
        // The watchdog uses locals of this loop by reference and must have ended before they go.
        watchdog.join();
        EXPECT_FALSE(released) << "the read waited on the pipe";
        // Nobody holds the pipe open for reading now.
        const int fd = ::open((outside + "/pipe.ttf").c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_LT(fd, 0);
        // ENXIO says that the pipe exists but has no reader; a missing pipe would give ENOENT.
        EXPECT_EQ(errno, ENXIO);
        if (fd >= 0)
            ::close(fd);

        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(back->RetName()->CompareWith(name.c_str(), true), 0);
        ASSERT_NE(back->RetCache(), nullptr);
        EXPECT_TRUE(back->RetCache()->HasFace());
        // For face.ttf, the bold width here would mean that the outside file had been opened.
        EXPECT_EQ(back->ComputeTextWidth(sample), plain);
    }
    std::filesystem::remove_all(outside);
}

TEST_F(GrailFontTest, AStoredNameSpellingSeparatorsByEscapesOpensTheFontsFolderFace)
{
    // The name climbs to a face outside the fonts folder (the bold one)
    // with each "/" spelled by an escape: none is one, so the name is a
    // file of the fonts folder that does not exist, and the font falls
    // back to "arial.ttf".
    std::size_t depth = 0;
    const std::string bold = FontsFolderFile("arialbd.ttf", depth);
    ASSERT_FALSE(bold.empty());
    const std::string outside = "/tmp/zuvi-escapes-" + std::to_string(::getpid());
    std::filesystem::create_directories(outside);
    std::filesystem::copy_file(bold, outside + "/face.ttf");
    const char* sample = "Bonjour le monde";
    const double plain = Font("arial.ttf", 18.0)->ComputeTextWidth(sample);
    ASSERT_NE(plain, Font("arialbd.ttf", 18.0)->ComputeTextWidth(sample));

    // 0x2F is the code of "/". The spellings vary the case, a leading zero and an x before the
    // digits.
    for (const char* slash : {"\xa4{2F}", "\xa4{x2F}", "\xa4{02f}", "\xa4{2f}", "\xa4{02F}"}) {
        SCOPED_TRACE(slash);
        std::string name;
        for (std::size_t i = 0; i < depth; i++)
            name += std::string("..") + slash;
        for (char c : outside.substr(1) + "/face.ttf")
            name += c == '/' ? std::string(slash) : std::string(1, c);
        const std::string placeholder(name.size(), 'q');
        std::vector<unsigned char> bytes = StoredFont(Font(placeholder.c_str(), 18.0));
        std::size_t renamed = 0;
        for (std::size_t at = 0; at + name.size() <= bytes.size(); at++)
            if (std::equal(placeholder.begin(), placeholder.end(), bytes.begin() + long(at))) {
                // The escapes are put straight into the stored bytes, so the reader meets them as
                // data from a store and not as a name given to Initialise.
                std::copy(name.begin(), name.end(), bytes.begin() + long(at));
                renamed++;
            }
        ASSERT_EQ(renamed, 1u);
        ZuGrailFontRef back = ReadFont(bytes);
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(back->RetName()->CompareWith(name.c_str(), true), 0);
        ASSERT_NE(back->RetCache(), nullptr);
        EXPECT_TRUE(back->RetCache()->HasFace());
        // The plain width shows the fallback face; had an escape been turned into a separator, the
        // climb would have reached the bold one.
        EXPECT_EQ(back->ComputeTextWidth(sample), plain);
    }
    std::filesystem::remove_all(outside);
}

TEST_F(GrailFontTest, AStoredSizeIsOpenedWithinABound)
{
    // The pixel size FreeType is asked for: a size beyond any face shown
    // comes down to 256, one that is not a number opens no face.
    struct Case {
        double stored;
        int pixels; // 0: no face
    } const cases[] = {
        {18.0, 18}, {4000.0, 256}, {1e300, 256}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ZuGrailFontRef font = NewFont();
        // The result is ignored on purpose, since what counts is the size that gets stored. The
        // bound belongs to reading back: a font opened directly at 1e12 gets no face, while a
        // stored 1e300 comes back with one at 256.
        font->Initialise(ZuStringRef("arial.ttf"), ZuStringRef("Normal"), c.stored, false, false);
        ZuGrailFontRef back = ReadFont(StoredFont(font));
        ASSERT_TRUE(back.IsValid());
        if (c.pixels == 0) {
            // Either outcome is accepted for NaN, no cache or a cache without a face, as both
            // measure 0.
            EXPECT_TRUE(back->RetCache() == nullptr || !back->RetCache()->HasFace());
            EXPECT_EQ(back->ComputeTextWidth("abc"), 0.0);
            continue;
        }
        ASSERT_NE(back->RetCache(), nullptr);
        EXPECT_TRUE(back->RetCache()->HasFace());
        EXPECT_EQ(back->RetCache()->RetSize(), c.pixels);
    }
}

TEST_F(GrailFontTest, StoringASystemFontStops)
{
    ZuGrailFontRef font = Font("arial.ttf", 12.0, false, true);
    ZuTestStorageRef store = ZuTestStorage::Make();
    store->StartStoring();
    // The system flag alone is what stops the store: the smooth font of the earlier storage test
    // is written without complaint.
    EXPECT_DEATH(store->StoreObject(font), "Failed assertion: this->is_system_font == FALSE");
}

} // namespace
