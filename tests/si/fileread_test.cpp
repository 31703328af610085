/*
 * Checks a file reader against small files that each test writes itself, comparing the bytes,
 * counts and positions it reports with known values. Every test takes a closed reader from the
 * fixture, opens it by name, then mixes reads and skips that share one position. StreamError turns
 * a thrown stream exception into its numeric code, so error cases can be compared like ordinary
 * results. Other tests inject a disk fault or follow a model position across block borders, where
 * reading ahead could go wrong.
 */
#include "si/fileread.h"

#include "si/classfactory.h"
#include "si/except.h"
#include "si/memzone.h"
#include "tests/support/objmodel.h"
#include "tests/support/scratchdir.h"
#include "w32/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class FileReadTest : public ZuviRuntimeTest {
protected:
    ZuFileReadRef MakeReader() { return ZuNew<ZuFileRead>(); }
    ScratchDir scratch;
};

// Gives -1 when nothing was thrown, because 0 is itself a code the tests expect. Only ZuExcStream
// is caught; another exception type leaves the function and fails the test.
template <class F>
int StreamError(F f)
{
    try {
        f();
    } catch (const ZuExcStream& e) {
        return int(e.GetError());
    }
    return -1;
}

TEST_F(FileReadTest, ReadsSkipsAndCountsUpToTheEnd)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream("ten.bin", std::ios::binary) << "0123456789";
    ZuFileReadRef r = MakeReader();
    r->Open(ZuStringRef("ten.bin"));
    EXPECT_EQ(r->RetSize(), 10);
    char buf[16] = {0};
    EXPECT_EQ(r->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // The position runs 4, 7, 5 here, which leaves 5 of the 10 bytes for the oversized read below.
    EXPECT_EQ(r->Skip(3), 3);
    EXPECT_EQ(r->RetPos(), 7);
    EXPECT_EQ(r->Skip(-2), -2);
    EXPECT_EQ(r->RetPos(), 5);
    // A short count at the end is no error; at the end nothing moves.
    EXPECT_EQ(r->Read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "56789");
    EXPECT_EQ(r->Read(buf, sizeof buf), 0u);
    EXPECT_EQ(r->RetPos(), 10);
    r->Close();
    EXPECT_FALSE(r->IsOpen());
    EXPECT_EQ(r->RetPos(), 0);
}

TEST_F(FileReadTest, ClosedStreamsAndMissingFilesThrowTheirCodes)
{
    ZuFileReadRef r = MakeReader();
    char c;
    EXPECT_EQ(StreamError([&] { r->Read(&c, 1); }), 1);
    EXPECT_EQ(StreamError([&] { r->RetSize(); }), 1);
    EXPECT_EQ(StreamError([&] { r->Skip(1); }), 2);
    // A reader has no write operation.
    EXPECT_EQ(StreamError([&] { r->Write("a", 1); }), 0);
    EXPECT_EQ(StreamError([&] { r->Sync(); }), 0);
    EXPECT_EQ(StreamError([&] { r->Open(ZuStringRef("missing.bin")); }), 9);
    EXPECT_FALSE(r->IsOpen());
}

// A read the system fails is no end of the file: it throws, with the
// system's reason, as a failed opening does.
TEST_F(FileReadTest, AFailedReadThrowsWithTheSystemsReason)
{
    std::filesystem::create_directory("disk");
    std::ofstream("disk/ten.bin", std::ios::binary) << "0123456789";
    ZuFileReadRef r = MakeReader();
    unsigned error = 0;
    try {
        // The folder is missing, not just the file, hence the path error. Since error starts at 0,
        // an opening that did not throw would fail the comparison too.
        r->Open(ZuStringRef("nowhere/ten.bin"));
    } catch (const ZuExcStream& e) {
        error = e.RetSystemError();
    }
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    r->Open(ZuStringRef("disk/ten.bin"));
    // The fault is set after the opening and before the first read, so Open succeeds and Read has
    // no bytes gathered earlier to answer from.
    W32_SimulateDiskFault("disk", EIO);
    char buf[4];
    error = 0;
    try {
        r->Read(buf, sizeof buf);
        ADD_FAILURE() << "read";
    } catch (const ZuExcStream& e) {
        EXPECT_EQ(int(e.GetError()), 1);
        error = e.RetSystemError();
    }
    // The fault is set outside the reader and has to be cleared before the retry. That retry must
    // return the first four bytes, so the failed read may not have moved the position.
    W32_SimulateDiskFault(nullptr, 0);
    EXPECT_EQ(error, ERROR_IO_DEVICE);
    EXPECT_EQ(r->Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_F(FileReadTest, BlocksReadAheadGiveTheFileByteForByte)
{
    // Three blocks and a bit; every byte tells its place.
    const unsigned block = ZuFileRead::BUFFER_SIZE;
    std::string bytes(3 * block + 123, '\0');
    // Cut to a char, i * 7 alone repeats every 256 bytes. The i / 251 term shifts the pattern:
    // offset 0 holds 0, offset 256 holds 1.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    std::ofstream("blocks.bin", std::ios::binary) << bytes;
    ZuFileReadRef r = MakeReader();
    r->Open(ZuStringRef("blocks.bin"));
    // Reads (positive) and skips, from a partly used block, across its end,
    // back into it, back before it, far ahead, a read larger than a block
    // and one cut by the end of the file.
    struct Step {
        bool read;
        // Signed, since skips also go backwards. block is unsigned, so the negative entries cast
        // it before negating; otherwise the value would wrap to a large positive count.
        std::int64_t count;
    } const steps[] = {
        {true, 10},         {false, 5},
        {true, block - 20}, {false, -100},
        {true, 300},        {false, -std::int64_t(block)},
        {true, 50},         {false, 2 * block},
        {true, 7},          {false, -2 * std::int64_t(block)},
        {true, block + 7},  {true, 3 * block},
        {true, 10},
    };
    // Model of the reader's position. With B for the block size the steps lead to 10, 15, B-5,
    // B-105, B+195, 195, 245, 2B+245, 2B+252, 252, B+259 and then the end.
    std::int64_t pos = 0;
    std::string got;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << (step.read ? "read " : "skip ") << step.count << " at " << pos);
        if (!step.read) {
            EXPECT_EQ(r->Skip(step.count), step.count);
            pos += step.count;
        } else {
            got.assign(std::size_t(step.count), '\0');
            const std::int64_t left = std::int64_t(bytes.size()) - pos;
            // The read of three blocks starts at B+259 with only 2B-136 bytes left and is cut to
            // that; the last read, at the end, expects 0.
            const std::int64_t expected = std::max<std::int64_t>(0, std::min(step.count, left));
            ASSERT_EQ(r->Read(&got[0], unsigned(step.count)), unsigned(expected));
            EXPECT_TRUE(got.compare(0, std::size_t(expected), bytes, std::size_t(pos),
                                    std::size_t(expected)) == 0);
            pos += expected;
        }
        EXPECT_EQ(r->RetPos(), pos);
    }
    EXPECT_EQ(pos, std::int64_t(bytes.size()));
}

TEST_F(FileReadTest, ASkipBeforeTheStartMovesNothing)
{
    std::string const bytes = "0123456789abcdefghij";
    std::ofstream("short.bin", std::ios::binary) << bytes;
    ZuFileReadRef r = MakeReader();
    r->Open(ZuStringRef("short.bin"));
    char buf[4] = {0};
    ASSERT_EQ(r->Read(buf, 4), 4u);
    // From position 4 this would land at -1. The skip is refused as a whole instead of stopping at
    // 0, and the next read goes on with "4567".
    EXPECT_EQ(StreamError([&] { r->Skip(-5); }), 4);
    EXPECT_EQ(r->RetPos(), 4);
    ASSERT_EQ(r->Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "4567");
    // Back to the very start, within the block, is allowed.
    EXPECT_EQ(r->Skip(-8), -8);
    ASSERT_EQ(r->Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "01");
}

} // namespace
