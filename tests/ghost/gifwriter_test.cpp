/*
 * Builds tiny palette bitmaps byte by byte, has GSWriteGifFromBmp convert them, and checks the GIF
 * through giflib or byte for byte. Each test makes its ScratchDir first, because the files go by
 * bare names inside it. The refusal cases start from a good bitmap and spoil one property at a
 * time, so they depend on the header offsets used by the builder.
 */
#include "ghost/gifwriter.h"

#include "tests/support/scratchdir.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<unsigned char>& d, size_t at, uint32_t v)
{
    // Lowest byte first, as BMP stores numbers: 40 becomes 28 00 00 00. The caller must leave four
    // bytes from `at`.
    for (int i = 0; i < 4; ++i)
        d[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 3 x 2 BMP: bottom row first, rows padded to 4 bytes; 8 bits with a
// 4-colour palette, or 1 bit with 2 colours.
std::vector<unsigned char> Bmp(int bits, int32_t height = 2)
{
    int colours = bits == 8 ? 4 : 2;
    // The pixels start after both headers and the palette: at 70 for 8 bits, at 62 for 1 bit.
    size_t offset = 14 + 40 + 4 * colours;
    // Two rows of 4 bytes follow the palette. Fields not set below stay 0, among them the
    // compression (none).
    std::vector<unsigned char> d(offset + 8, 0);
    d[0] = 'B';
    d[1] = 'M';
    Put32(d, 2, static_cast<uint32_t>(d.size()));
    Put32(d, 10, static_cast<uint32_t>(offset));
    Put32(d, 14, 40);
    Put32(d, 18, 3);
    // A negative height marks rows stored top first; the cast keeps its bits, so -2 is written as
    // FFFFFFFE.
    Put32(d, 22, static_cast<uint32_t>(height));
    d[26] = 1;
    d[28] = static_cast<unsigned char>(bits);
    Put32(d, 46, static_cast<uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        d[54 + 4 * i] = static_cast<unsigned char>(10 * i);     // blue
        d[54 + 4 * i + 1] = static_cast<unsigned char>(20 * i); // green
        d[54 + 4 * i + 2] = static_cast<unsigned char>(30 * i); // red
    }
    if (bits == 8) {
        // The fourth byte of each row is padding and must not show up as a pixel.
        unsigned char rows[8] = {0, 1, 2, 0, 3, 2, 1, 0}; // bottom row, then top row
        for (int i = 0; i < 8; ++i)
            d[offset + i] = rows[i];
    } else {
        d[offset] = 0xA0;     // bottom: 1 0 1
        d[offset + 4] = 0x40; // top: 0 1 0
    }
    return d;
}

void Write(const std::string& name, const std::vector<unsigned char>& d)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // converter opens it.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

bool Exists(const std::string& name)
{
    return std::ifstream(name).good();
}

} // namespace

TEST(GifWriterTest, EncodesPaletteImagesTopRowFirst)
{
    ScratchDir dir;
    struct {
        int bits;
        std::vector<int> indices; // top row first
        int colours;
    } const cases[] = {{8, {3, 2, 1, 0, 1, 2}, 4}, {1, {0, 1, 0, 1, 0, 1}, 2}};
    for (const auto& c : cases) {
        Write("in.bmp", Bmp(c.bits));
        ASSERT_TRUE(GSWriteGifFromBmp("in.bmp", "out.gif")) << c.bits;
        int error = 0;
        GifFileType* gif = DGifOpenFileName("out.gif", &error);
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        ASSERT_EQ(gif->SWidth, 3);
        ASSERT_EQ(gif->SHeight, 2);
        // The 8-bit GIF has a full table of 256 although the bitmap names only 4 colours.
        ASSERT_EQ(gif->SColorMap->ColorCount, c.bits == 8 ? 256 : 2);
        for (int i = 0; i < 6; ++i) {
            int index = gif->SavedImages[0].RasterBits[i];
            EXPECT_EQ(index, c.indices[static_cast<size_t>(i)]) << c.bits << " " << i;
            EXPECT_EQ(gif->SColorMap->Colors[index].Red, 30 * index);
            EXPECT_EQ(gif->SColorMap->Colors[index].Blue, 10 * index);
        }
        DGifCloseFile(gif, &error);
    }
}

TEST(GifWriterTest, RefusesWhatIsNotAPaletteBmp)
{
    ScratchDir dir;
    std::vector<unsigned char> cut = Bmp(8);
    // 78 bytes become 75, which takes pixels of the last row and not just its padding.
    cut.resize(cut.size() - 3);
    std::vector<unsigned char> rgb = Bmp(8);
    rgb[28] = 24;
    std::vector<unsigned char> rle = Bmp(8);
    rle[30] = 1;
    std::vector<unsigned char> offset = Bmp(8);
    // So near the 32-bit limit that adding 16 would wrap to 0.
    Put32(offset, 10, 0xFFFFFFF0u);
    std::vector<unsigned char> header = Bmp(8);
    Put32(header, 14, 0x7FFFFFFFu);
    std::vector<unsigned char> not_bmp = Bmp(8);
    not_bmp[0] = 'X';
    for (const auto& d : {cut, rgb, rle, offset, header, not_bmp, std::vector<unsigned char>()}) {
        Write("in.bmp", d);
        // An older output is put there first: a refusal has to remove it, not merely write
        // nothing.
        Write("out.gif", {1, 2, 3});
        EXPECT_FALSE(GSWriteGifFromBmp("in.bmp", "out.gif"));
        EXPECT_FALSE(Exists("out.gif"));
    }
    EXPECT_FALSE(GSWriteGifFromBmp("missing.bmp", "out.gif"));
    // A BMP stored top row first reads the same.
    Write("in.bmp", Bmp(8, -2));
    EXPECT_TRUE(GSWriteGifFromBmp("in.bmp", "out.gif"));
}

// A stop asked between rows (the user's Escape during a big export) ends
// the writing with no file left; a check that never stops changes nothing.
TEST(GifWriterTest, AStopBetweenRowsLeavesNoFile)
{
    ScratchDir dir;
    Write("in.bmp", Bmp(8));
    ASSERT_TRUE(GSWriteGifFromBmp("in.bmp", "plain.gif"));
    int asked = 0;
    auto never = [](void* n) {
        ++*static_cast<int*>(n);
        return false;
    };
    ASSERT_TRUE(GSWriteGifFromBmp("in.bmp", "checked.gif", never, &asked));
    // Without this, equal files would prove nothing, as the check might never have been called.
    EXPECT_GT(asked, 0);
    std::ifstream plain("plain.gif", std::ios::binary), checked("checked.gif", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}),
              std::string(std::istreambuf_iterator<char>(checked), {}));

    Write("out.gif", {1, 2, 3});
    auto now = [](void*) { return true; };
    EXPECT_FALSE(GSWriteGifFromBmp("in.bmp", "out.gif", now, nullptr));
    EXPECT_FALSE(Exists("out.gif"));
}
