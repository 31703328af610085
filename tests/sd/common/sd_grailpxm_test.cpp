/*
 * Checks the drawing port through pixmaps: dots, lines, rectangles, clips, copies, blends, pixel
 * rows, hooks, pixel searches and text. Most tests start from Canvas, a pixmap already inside a
 * drawing pass with white as its fore colour, and then compare single pixels, a character picture
 * or a second pixmap drawn in another way. Rectangles are given by corners that both belong to
 * them, which is why passes and copies end at the size minus one. PortTextTest adds a font whose
 * measures give the expected text positions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sd/win32/sd_grailwdo.h"
#include "si/classfactory.h"
#include "si/grail.h"
#include "si/grailpxm.h"
#include "si/grailwdo.h"
#include "si/igrailhook.h"
#include "si/memzone.h"
#include "tests/support/ports.h"
#include "zoveda/gfxsurface.h"

// A hook that records its calls.
ZU_HANDLE(ZuTestGrailHook, ZuObject)
class ZuTestGrailHook : public ZuObject, public ZuiGrailHook {
    ZU_CLASS(ZuTestGrailHook, ZuObject)
public:
    ZuTestGrailHook() {}
    // op tells which method was called: 1 for 1 bit, 2 for 16, 3 for 15, 4 for 24 and 5 for 32
    // bits.
    struct Call {
        int op, x, y, width, height;
        void* pixels;
        int pitch;
    };
    std::vector<Call> calls;
    void CopyTo1Bit(int x, int y, int w, int h, void* p, int pitch) override
    {
        // The hook writes no pixels; it keeps the pointer and pitch it was given, so that a test
        // can compare them with the surface's own.
        calls.push_back({1, x, y, w, h, p, pitch});
    }
    void CopyTo16Bit(int x, int y, int w, int h, void* p, int pitch) override
    {
        calls.push_back({2, x, y, w, h, p, pitch});
    }
    void CopyTo15Bit(int x, int y, int w, int h, void* p, int pitch) override
    {
        calls.push_back({3, x, y, w, h, p, pitch});
    }
    void CopyTo24Bit(int x, int y, int w, int h, void* p, int pitch) override
    {
        calls.push_back({4, x, y, w, h, p, pitch});
    }
    void CopyTo32Bit(int x, int y, int w, int h, void* p, int pitch) override
    {
        calls.push_back({5, x, y, w, h, p, pitch});
    }
};
ZU_CLASS_END(ZuTestGrailHook)
ZU_IMPLEMENT_CLASS(ZuTestGrailHook, "tests/sd/common/sd_grailpxm_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(ZuTestGrailHook, ZuiGrailHook)

namespace {

class PortDrawTest : public PortTest {
protected:
    // A 32-bit pixmap in a pass over all of it, drawing white.
    ZuGrailPixmapRef Canvas(double dx, double dy)
    {
        ZuGrailPixmapRef p = NewPixmap(32, dx, dy);
        // The far corner is part of the pass, hence dx - 1: a canvas 6 wide is drawn on columns 0
        // to 5.
        p->BeginDraw(0, 0, dx - 1, dy - 1);
        p->SetForeColor(ZuColorPixel(0x00FFFFFFu));
        return p;
    }

    // The hook is reached in two ways: the port gets it as an object and asks for its interface,
    // while the test reads the recorded calls.
    ZuTestGrailHookRef NewHook() { return ZuNew<ZuTestGrailHook>(Zuvi_app_zone); }
};

TEST_F(PortDrawTest, CoordinatesTruncateTowardZeroAfterTheOffset)
{
    struct Case {
        double ox, oy, x, y;
        int px, py;
    } const cases[] = {
        {0.5, 0.5, 1.6, 2.4, 2, 2},
        {0, 0, -0.5, 0, 0, 0},
        {0, 0, 3.99, 0.99, 3, 0},
        {-2, 1, 4, 1, 2, 2},
    };
    for (const Case& c : cases) {
        ZuGrailPixmapRef p = Canvas(6, 6);
        // The offset is added before the fraction is dropped: 1.6 + 0.5 = 2.1 lands on column 2,
        // where cutting first would give 1. In the second case -0.5 becomes column 0, where
        // rounding down would give -1 and draw nothing.
        p->SetDrawingOffset(c.ox, c.oy);
        p->DrawDot(c.x, c.y);
        EXPECT_EQ(Pixel(p, c.px, c.py), 0x00FFFFFFu) << c.x << "," << c.y;
        // A count of one shows that the dot did not also appear where the coordinates would lie
        // without the offset.
        EXPECT_EQ(CountInked(p), 1u);
    }
}

TEST_F(PortDrawTest, LinesAndRectangles)
{
    // The DX and DY forms take a length, so DrawLineDX(0, 0, 5) inks columns 0 to 4 and a length
    // of zero or less inks nothing. The rectangle forms take corners: DrawRect(0, 0, 3, 2) is 4
    // wide and 3 high.
    struct Case {
        const char* what;
        void (*draw)(const ZuGrailPixmapRef&);
        const char* picture;
    } const cases[] = {
        {"DrawLineDX of 5", [](const ZuGrailPixmapRef& p) { p->DrawLineDX(0, 0, 5); },
         "#####.\n......\n......\n......\n"},
        {"DrawLineDX of 0", [](const ZuGrailPixmapRef& p) { p->DrawLineDX(2, 1, 0); },
         "......\n......\n......\n......\n"},
        {"DrawLineDX backwards draws nothing",
         [](const ZuGrailPixmapRef& p) { p->DrawLineDX(4, 1, -3); },
         "......\n......\n......\n......\n"},
        {"DrawLineDY of 3", [](const ZuGrailPixmapRef& p) { p->DrawLineDY(1, 0, 3); },
         ".#....\n.#....\n.#....\n......\n"},
        {"DrawLineDY upwards draws nothing",
         [](const ZuGrailPixmapRef& p) { p->DrawLineDY(1, 3, -2); },
         "......\n......\n......\n......\n"},
        {"DrawRect, each corner once", [](const ZuGrailPixmapRef& p) { p->DrawRect(0, 0, 3, 2); },
         "####..\n#..#..\n####..\n......\n"},
        {"DrawRect one pixel wide stays inside",
         [](const ZuGrailPixmapRef& p) { p->DrawRect(2, 0, 2, 2); },
         "..#...\n..#...\n..#...\n......\n"},
        {"DrawRect inside out", [](const ZuGrailPixmapRef& p) { p->DrawRect(3, 0, 1, 2); },
         "......\n......\n......\n......\n"},
        {"DrawRect dotted restarts on each side",
         [](const ZuGrailPixmapRef& p) {
             // The style stays with this case, as the loop makes a new canvas for each one. The
             // top side inks columns 0, 2 and 4, while the bottom one has its dots on 1 and 3.
             p->SetLineStyle(ZU_LINE_DOT);
             p->DrawRect(0, 0, 4, 2);
         },
         "#.#.#.\n#.....\n.#.#..\n......\n"},
        {"DrawLineToX and ToY, both ends",
         [](const ZuGrailPixmapRef& p) {
             // Unlike the length forms, these take an end coordinate and work in both directions:
             // from column 4 to column 2 inks 2, 3 and 4.
             p->DrawLineToX(4, 3, 2);
             p->DrawLineToY(0, 0, 1);
         },
         "#.....\n#.....\n......\n..###.\n"},
        {"FillRect and the margin form",
         [](const ZuGrailPixmapRef& p) {
             // A margin of 1 shrinks the rectangle on all sides, leaving columns 1 to 4 and rows 1
             // to 2. The second fill is 2 wide, so its margins cross (1 to 0) and it must add
             // nothing.
             p->FillRect(ZuRect(0, 0, 5, 3), 1);
             p->FillRect(ZuRect(0, 0, 1, 3), 1);
         },
         "......\n.####.\n.####.\n......\n"},
        {"DrawHairLine", [](const ZuGrailPixmapRef& p) { p->DrawHairLine(0, 0, 4, 2); },
         "#.....\n.##...\n...##.\n......\n"},
    };
    for (const Case& c : cases) {
        ZuGrailPixmapRef p = Canvas(6, 4);
        c.draw(p);
        EXPECT_EQ(Picture(p, 0, 0, 5, 3), c.picture) << c.what;
    }
}

// The engine refuses lines of MAX_LINE_LENGTH steps or more; the port draws
// what shows of them. Each line crosses a clip in a 64 x 40 canvas and is
// drawn a second time on another canvas as its reference: a long line
// (20,000 steps and more) against a short one on the same pixels of the
// same slope, started a whole number of dash periods later, so that the
// part inside must match pixel for pixel; a line the engine takes against
// the engine's own drawing on the surface; a far rectangle against its
// visible part.
TEST_F(PortDrawTest, LongLinesDrawWhatShowsOfThem)
{
    using Draw = std::function<void(const ZuGrailPixmapRef&)>;
    // From (30, 20) back and forth k steps of (du, dv), in the fore colour.
    auto through = [](int du, int dv, int k, bool aa) {
        // The values are captured by copy because the returned function is called long after
        // through has returned.
        return [=](const ZuGrailPixmapRef& p) {
            // With du = 2 and k = 6000 the ends lie at columns -11970 and 12030, a line of 24,000
            // steps. With k = 60 they lie at -90 and 150, still beyond both edges of the canvas,
            // so that neither end shows.
            const double x1 = 30 - k * du, y1 = 20 - k * dv, x2 = 30 + k * du, y2 = 20 + k * dv;
            if (aa)
                p->DrawAALineTo(x1, y1, x2, y2);
            else
                p->DrawHairLineTo(x1, y1, x2, y2);
        };
    };
    // Draws on the surface directly, past the port's own handling of long lines, and so gives the
    // engine's result for lines it accepts.
    auto engine = [](int x1, int y1, int x2, int y2, bool aa) {
        return [=](const ZuGrailPixmapRef& p) {
            GfxSurface* s = p->LockSurface();
            if (aa)
                s->DrawAALine(x1, y1, x2, y2, 0x00FFFFFFu);
            else
                s->DrawLine(x1, y1, x2, y2, 0x00FFFFFFu);
            p->UnlockSurface(s);
        };
    };
    auto port = [](int x1, int y1, int x2, int y2, bool aa) {
        return [=](const ZuGrailPixmapRef& p) {
            if (aa)
                p->DrawAALineTo(x1, y1, x2, y2);
            else
                p->DrawHairLineTo(x1, y1, x2, y2);
        };
    };
    // 6000 - 60 steps: a whole number of periods of both patterns.
    const int kLong = 6000, kShort = 60;
    // The two lines compared with the engine are 9,050 and 9,994 steps long, counted along their
    // longer axis. Of the far rectangle just the top side, row 12, crosses the clip. The far fill
    // has corners that fit a 32-bit integer but a width of 4e9 that does not, so the clipping must
    // come before the width is computed as an integer.
    const struct Case {
        const char* what;
        ZuLineStyle style;
        Draw draw, reference;
    } cases[] = {
        {"horizontal", ZU_LINE_SOLID, through(2, 0, kLong, false), through(2, 0, kShort, false)},
        {"vertical", ZU_LINE_SOLID, through(0, 2, kLong, false), through(0, 2, kShort, false)},
        {"a slope of 1/2", ZU_LINE_SOLID, through(2, 1, kLong, false),
         through(2, 1, kShort, false)},
        {"a slope of -1/4", ZU_LINE_SOLID, through(4, -1, kLong, false),
         through(4, -1, kShort, false)},
        {"diagonal", ZU_LINE_SOLID, through(1, 1, 2 * kLong, false),
         through(1, 1, 2 * kShort, false)},
        {"steep", ZU_LINE_SOLID, through(-1, 2, kLong, false), through(-1, 2, kShort, false)},
        {"dotted", ZU_LINE_DOT, through(2, 1, kLong, false), through(2, 1, kShort, false)},
        {"dashed", ZU_LINE_DASH, through(-1, 2, kLong, false), through(-1, 2, kShort, false)},
        {"anti-aliased horizontal", ZU_LINE_SOLID, through(2, 0, kLong, true),
         through(2, 0, kShort, true)},
        {"anti-aliased, a slope of 1/4", ZU_LINE_SOLID, through(4, 1, kLong, true),
         through(4, 1, kShort, true)},
        {"anti-aliased, steep", ZU_LINE_SOLID, through(1, -4, kLong, true),
         through(1, -4, kShort, true)},
        {"a line the engine takes, as the engine draws it", ZU_LINE_SOLID,
         port(-9000, 3, 50, 30, false), engine(-9000, 3, 50, 30, false)},
        {"an anti-aliased one", ZU_LINE_SOLID, port(5, -9960, 41, 34, true),
         engine(5, -9960, 41, 34, true)},
        {"a far rectangle", ZU_LINE_SOLID,
         [](const ZuGrailPixmapRef& p) { p->DrawRect(-20000, 12, 20000, 30000); },
         [](const ZuGrailPixmapRef& p) { p->DrawLineDX(0, 12, 64); }},
        {"a fill reaching far out on both sides", ZU_LINE_SOLID,
         [](const ZuGrailPixmapRef& p) { p->FillRect(-2e9, 15, 2e9, 16); },
         [](const ZuGrailPixmapRef& p) { p->FillRect(0, 15, 63, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZuGrailPixmapRef drawn = Canvas(64, 40), expected = Canvas(64, 40);
        for (const ZuGrailPixmapRef& p : {drawn, expected}) {
            // The clip is smaller than the canvas on all sides, so a pixel drawn outside it would
            // still be on the canvas and be seen by the comparison.
            p->SetClipRect(4, 3, 57, 34);
            p->SetLineStyle(c.style);
        }
        c.draw(drawn);
        c.reference(expected);
        // Guards against a reference that is blank itself, which would match a line that was not
        // drawn at all.
        EXPECT_GT(CountInked(expected), 12u);
        EXPECT_TRUE(SamePixels(drawn, expected)) << Picture(drawn, 0, 0, 63, 39) << "\n"
                                                 << Picture(expected, 0, 0, 63, 39);
    }
}

TEST_F(PortDrawTest, FillsBlendUnlessPure)
{
    ZuGrailPixmapRef p = Canvas(4, 1);
    // The top byte 0x80 makes the white about half transparent: blended with the black canvas it
    // gives a grey strictly between 0 and 0xFF, whereas a pure fill writes the word itself, top
    // byte included.
    p->SetForeColor(ZuColorPixel(0x80FFFFFFu));
    p->FillRect(0, 0, 1, 0);
    p->SetPureColor(true);
    p->FillRect(2, 0, 3, 0);
    unsigned blended = Pixel(p, 0, 0);
    EXPECT_NE(blended, 0x80FFFFFFu);
    EXPECT_GT(blended & 0xFF, 0u);
    EXPECT_LT(blended & 0xFF, 0xFFu);
    EXPECT_EQ(Pixel(p, 2, 0), 0x80FFFFFFu);
}

TEST_F(PortDrawTest, ClipLimitsDrawing)
{
    ZuGrailPixmapRef p = Canvas(6, 4);
    // Both corners belong to the clip, so 3 x 2 = 6 pixels remain of the full fill.
    p->SetClipRect(1, 1, 3, 2);
    p->FillRect(0, 0, 5, 3);
    EXPECT_EQ(Picture(p, 0, 0, 5, 3), "......\n.###..\n.###..\n......\n");
    // Where the margin form passes nothing on, nothing is drawn.
    p->SetClipRect(ZuRect(0, 0, 5, 3), 3);
    p->FillRect(0, 0, 5, 3);
    // A margin of 3 turns columns 0 to 5 into 3 to 2, an empty clip. It has to block drawing, not
    // count as no clip, so the 6 pixels of the first fill stay the total.
    EXPECT_EQ(CountInked(p), 6u);
}

TEST_F(PortDrawTest, ScrollMovesPixels)
{
    ZuGrailPixmapRef p = Canvas(6, 4);
    p->DrawDot(1, 1);
    // The last two arguments are the distance moved, so the dot at (1, 1) goes to (1 + 2, 1 + 1).
    p->ScrollRect(0, 0, 2, 2, 2, 1);
    EXPECT_EQ(Pixel(p, 3, 2), 0x00FFFFFFu);
}

// A source whose red byte is 10 x its column and green 10 x its row.
ZuGrailPixmapRef Gradient(PortTest&, const ZuGrailPixmapRef& p)
{
    GfxSurface* s = p->LockSurface();
    // Writing to the surface needs no drawing pass. A byte holds up to 255, so the pattern stays
    // unique for up to 26 columns and rows; the sources here use 10.
    for (unsigned y = 0; y < s->DY(); ++y)
        for (unsigned x = 0; x < s->DX(); ++x)
            s->SetPixelRGB(static_cast<int>(x), static_cast<int>(y),
                           (10 * x) << 16 | (10 * y) << 8);
    p->UnlockSurface(s);
    return p;
}

TEST_F(PortDrawTest, CopiesAndScaledCopies)
{
    ZuGrailPixmapRef source = Gradient(*this, NewPixmap(32, 10, 10));

    ZuGrailPixmapRef plain = Canvas(20, 20);
    plain->SetPureColor(true);
    // The source corner (2, 3) comes first, then the target's two corners. Target pixel (3, 3)
    // therefore reads source (5, 6), which is red 50 and green 60, and (4, 4) lies just past the
    // copy.
    plain->CopyRect(source, 2, 3, 0, 0, 3, 3);
    EXPECT_EQ(Pixel(plain, 0, 0), 20u << 16 | 30u << 8);
    EXPECT_EQ(Pixel(plain, 3, 3), 50u << 16 | 60u << 8);
    EXPECT_EQ(Pixel(plain, 4, 4), 0u);

    // 10 x 10 into 20 x 20: column i reads the source at i x 9 / 19.
    ZuGrailPixmapRef scaled = Canvas(20, 20);
    scaled->CopyRect(source, ZuRect(0, 0, 9, 9), ZuRect(0, 0, 19, 19));
    EXPECT_EQ(Pixel(scaled, 0, 0), 0u);
    EXPECT_EQ(Pixel(scaled, 19, 19), 90u << 16 | 90u << 8);
    // i = 1: 9 / 19 of the way from column 0 to column 1.
    EXPECT_EQ((Pixel(scaled, 1, 0) >> 16) & 0xFF, 4u);
    // i = 2 lies 18 / 19 of the way to column 1: 9.47, cut to 9. For i = 1 above, 4.74 is cut to
    // 4.
    EXPECT_EQ((Pixel(scaled, 2, 0) >> 16) & 0xFF, 9u);

    // A destination one pixel wide reads the source's first column.
    ZuGrailPixmapRef narrow = Canvas(20, 20);
    // With one target column the scale (columns - 1) / (width - 1) would divide by zero, so this
    // width needs a rule of its own. The rows are still scaled: row 19 reads source row 9.
    narrow->CopyRect(source, ZuRect(3, 0, 9, 9), ZuRect(0, 0, 0, 19));
    EXPECT_EQ(Pixel(narrow, 0, 0), 30u << 16);
    EXPECT_EQ(Pixel(narrow, 0, 19), 30u << 16 | 90u << 8);
    EXPECT_EQ(Pixel(narrow, 1, 0), 0u);

    // Nothing outside the pass's drawing rectangle.
    ZuGrailPixmapRef outside = Canvas(20, 20);
    outside->CopyRect(source, 0, 0, 30, 30, 35, 35);
    EXPECT_EQ(CountInked(outside), 0u);

    // The copy is tried in the child process of the death test, so plain itself is not touched.
    EXPECT_DEATH(plain->CopyRect(ZuGrailPortRef(), 0, 0, 0, 0, 3, 3),
                 "Failed assertion: source.IsValid \\(\\)");
}

// Every scaled pixel is the engine's bilinear read of the source, inside
// the source's clip and at its edges alike.
TEST_F(PortDrawTest, ScaledCopiesReadAsTheEngine)
{
    ZuGrailPixmapRef source = NewPixmap(32, 12, 9);
    GfxSurface* s = source->LockSurface();
    // The seed is fixed and unsigned arithmetic wraps in a defined way, so each run gets the same
    // noise. Neighbouring pixels differ a lot, which makes a read from a slightly wrong place show
    // up.
    unsigned seed = 12345;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            seed = seed * 1103515245u + 12345u;
            s->SetPixelRGB(x, y, seed);
        }
    source->UnlockSurface(s);
    struct Case {
        ZuRect from, to;
        bool clip_source;
    } const cases[] = {
        {ZuRect(0, 0, 11, 8), ZuRect(0, 0, 22, 16), false},
        {ZuRect(2, 1, 8, 5), ZuRect(0, 0, 3, 19), false},
        {ZuRect(0, 0, 11, 8), ZuRect(0, 0, 22, 16), true},
    };
    for (const Case& c : cases) {
        if (c.clip_source) {
            // A clip belongs to a drawing pass, so the source gets one for this case. The expected
            // value is read from the same surface while that pass is open.
            source->BeginDraw(0, 0, 11, 8);
            source->SetClipRect(3, 2, 7, 6);
        }
        ZuGrailPixmapRef p = Canvas(30, 30);
        p->SetPureColor(true);
        p->CopyRect(source, c.from, c.to);
        int ws = static_cast<int>(c.from.DX()), hs = static_cast<int>(c.from.DY());
        int wd = static_cast<int>(c.to.DX()), hd = static_cast<int>(c.to.DY());
        // Goes from the first to the last pixel of both sides: 12 columns into 23 gives 11 / 22 =
        // 0.5. The second case shrinks the columns, 6 / 3 = 2, and stretches the rows, 4 / 19. A
        // side of one pixel uses 0 to avoid dividing by zero.
        double fx = wd > 1 ? double(ws - 1) / (wd - 1) : 0,
               fy = hd > 1 ? double(hs - 1) / (hd - 1) : 0;
        int wrong = 0;
        for (int j = 0; j < hd; ++j)
            for (int i = 0; i < wd; ++i) {
                // The whole part picks the source pixel and the remainder is its weight towards
                // the next one: with fx = 0.5, i = 3 reads column 1 and goes half way to column 2.
                int col = static_cast<int>(i * fx), row = static_cast<int>(j * fy);
                unsigned want = s->RetPixelMergeRGB(static_cast<int>(c.from.X1()) + col,
                                                    static_cast<int>(c.from.Y1()) + row,
                                                    i * fx - col, j * fy - row);
                // Differences are counted and reported once, since one error in scaling can spoil
                // hundreds of pixels.
                wrong += Pixel(p, i, j) != want;
            }
        EXPECT_EQ(wrong, 0);
        if (c.clip_source)
            source->EndDraw();
    }
}

TEST_F(PortDrawTest, BlendsWithAnExtraTransparency)
{
    ZuGrailPixmapRef source = Gradient(*this, NewPixmap(32, 10, 10));
    ZuRect from(0, 0, 9, 9), to(0, 0, 19, 19);

    ZuGrailPixmapRef copied = Canvas(20, 20), blended0 = Canvas(20, 20);
    copied->CopyRect(source, 1, 1, 0, 0, 9, 9);
    // An extra transparency of 0 must give exactly the plain copy, for the unscaled form here and
    // the scaled one below.
    blended0->BlendRect(source, 0.0, 1, 1, 0, 0, 9, 9);
    EXPECT_TRUE(SamePixels(copied, blended0));

    ZuGrailPixmapRef scaled = Canvas(20, 20), scaled0 = Canvas(20, 20);
    scaled->CopyRect(source, from, to);
    scaled0->BlendRect(source, 0.0, from, to);
    EXPECT_TRUE(SamePixels(scaled, scaled0));

    ZuGrailPixmapRef hidden = Canvas(20, 20), hidden_scaled = Canvas(20, 20);
    hidden->BlendRect(source, 1.0, 0, 0, 0, 0, 9, 9);
    // Values above 1 act like 1 and draw nothing.
    hidden_scaled->BlendRect(source, 2.0, from, to);
    EXPECT_EQ(CountInked(hidden), 0u);
    EXPECT_EQ(CountInked(hidden_scaled), 0u);

    ZuGrailPixmapRef half = Canvas(20, 20);
    half->BlendRect(source, 0.5, from, to);
    unsigned red = (Pixel(half, 19, 0) >> 16) & 0xFF;
    // The source's last column has red 90, so half of it over black is about 45. The range allows
    // for rounding but excludes both the full copy and an empty one.
    EXPECT_GT(red, 30u);
    EXPECT_LT(red, 60u);
}

TEST_F(PortDrawTest, AWindowSourceStartsAtItsFrame)
{
    int module = 0;
    Zuvi_GrWindowRec::GlobalInit(&module); // screen windows need the class
    ZuGrailWindowRef window(ZuNew<ZuGrailWindow>(Zuvi_app_zone));
    window->Initialise(32, 10, 10);
    window->SetFrameGeometry(ZuRect(100, 50, 109, 59));
    Gradient(*this, window);
    ZuGrailPixmapRef p = Canvas(4, 4);
    p->SetPureColor(true);
    // Source coordinates for a window count from its frame's corner at (100, 50): (102, 51) is
    // surface pixel (2, 1), which holds red 20 and green 10.
    p->CopyRect(window, 102, 51, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(p, 0, 0), 20u << 16 | 10u << 8);
    Zuvi_GrWindowRec::GlobalKill();
}

TEST_F(PortDrawTest, PixelRowsAndBitmaps)
{
    ZuGrailPixmapRef p = Canvas(8, 3);
    const unsigned char bgr[] = {1, 2, 3, 4, 5, 6};
    // In the packed form blue comes first, so the bytes 1, 2, 3 become the word 0x030201. The form
    // with three arrays takes red, green and blue in that order.
    p->SetRGBPixels(0, 0, 2, bgr);
    const unsigned char r[] = {7, 8}, g[] = {9, 10}, b[] = {11, 12};
    p->SetRGBPixels(2, 0, 2, r, g, b);
    const unsigned char grey[] = {0x40};
    p->SetGrayPixels(4, 0, 1, grey);
    EXPECT_EQ(Pixel(p, 0, 0), 0x00030201u);
    EXPECT_EQ(Pixel(p, 1, 0), 0x00060504u);
    EXPECT_EQ(Pixel(p, 3, 0), 0x00080A0Cu);
    EXPECT_EQ(Pixel(p, 4, 0), 0x00404040u);

    // Bit 0 takes the fore colour; rows of (dx + 7) / 8 bytes.
    const unsigned char bits[] = {0x5F, 0xFF, 0x3F, 0xFF};
    // Nine pixels need (9 + 7) / 8 = 2 bytes a row, so the second row starts at 0x3F. The highest
    // bit is the leftmost pixel: 0x5F is 01011111 and inks columns 0 and 2. The ninth column falls
    // off the canvas, which is 8 wide.
    p->SetBitmap(0, 1, 9, 2, bits);
    EXPECT_EQ(Picture(p, 0, 1, 7, 2), "#.#.....\n##......\n");
}

TEST_F(PortDrawTest, QuickBltHandsTheSurfaceToTheHook)
{
    ZuTestGrailHookRef hook = NewHook();

    ZuGrailPixmapRef p16 = NewPixmap(16, 40, 20);
    p16->BeginDraw(0, 0, 39, 19);
    p16->QuickBlt(3, 2, 10, 5, hook);
    GfxSurface* s16 = p16->LockSurface();
    ASSERT_EQ(hook->calls.size(), 1u);
    // A copy, not a reference, because later calls make the vector grow and may move its elements.
    ZuTestGrailHook::Call c = hook->calls[0];
    EXPECT_EQ(c.op, 2);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.width, 10);
    EXPECT_EQ(c.height, 5);
    // The pointer already stands on the first pixel, row 2 and 3 pixels of 2 bytes along, which is
    // why the hook is told x = 0.
    EXPECT_EQ(c.pixels, s16->Line(2) + 3 * 2);
    EXPECT_EQ(c.pitch, static_cast<int>(s16->Pitch()));
    EXPECT_FALSE(s16->IsEmpty());
    // A negative origin shortens the extent; the extent stops at the edge.
    p16->QuickBlt(-2, 15, 10, 10, hook);
    ASSERT_EQ(hook->calls.size(), 2u);
    // Two of the ten columns lie left of the surface, leaving 8, and from row 15 of 20 there are 5
    // rows left. The pointer then starts at the row's first byte.
    EXPECT_EQ(hook->calls[1].width, 8);
    EXPECT_EQ(hook->calls[1].height, 5);
    EXPECT_EQ(hook->calls[1].pixels, s16->Line(15));
    p16->UnlockSurface(s16);

    ZuGrailPixmapRef p1 = NewPixmap(1, 40, 20);
    p1->BeginDraw(0, 0, 39, 19);
    p1->QuickBlt(11, 4, 6, 2, hook);
    GfxSurface* s1 = p1->LockSurface();
    ASSERT_EQ(hook->calls.size(), 3u);
    c = hook->calls[2];
    EXPECT_EQ(c.op, 1);
    // A pointer cannot name a single bit: column 11 is bit 3 of byte 1, so the pointer advances
    // one byte and the remaining 3 pixels are passed as x.
    EXPECT_EQ(c.x, 3);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.pixels, s1->Line(4) + 1);
    p1->UnlockSurface(s1);

    // Objects without the hook are left alone; other depths stop.
    p16->QuickBlt(0, 0, 4, 4, NewPixmap(32, 1, 1));
    EXPECT_EQ(hook->calls.size(), 3u);
    ZuGrailPixmapRef p32 = Canvas(4, 4);
    // The hook does have a 32-bit method, but QuickBlt stops at this depth before calling it.
    EXPECT_DEATH(p32->QuickBlt(0, 0, 2, 2, hook), "Depth is not supported");
}

TEST_F(PortDrawTest, FindsPixelsAlongRowsAndColumns)
{
    ZuGrailPixmapRef p = Canvas(10, 10);
    p->DrawDot(2, 5, ZuColorPixel(0x00FF0000u));
    p->DrawDot(7, 5, ZuColorPixel(0x00FF0000u));
    p->DrawDot(4, 8, ZuColorPixel(0x0000FF00u));
    // From here on x = 4 means column 5, between the two red dots, and results come back with the
    // offset taken off again.
    p->SetDrawingOffset(1, 0);
    double x = 4;
    EXPECT_TRUE(p->FindDXSamePixel(x, 5, ZuColorPixel(0x00FF0000u), 1));
    EXPECT_EQ(x, 6) << "column 7 less the offset";
    x = 4;
    EXPECT_TRUE(p->FindDXSamePixel(x, 5, ZuColorPixel(0x00FF0000u), -1));
    // Column 2 less the offset.
    EXPECT_EQ(x, 1);
    x = 4;
    EXPECT_FALSE(p->FindDXSamePixel(x, 5, ZuColorPixel(0x0000FF00u), 1));
    EXPECT_FALSE(p->FindDXSamePixel(x, 5, ZuColorPixel(0x00FF0000u), 0));
    // A search without a hit, or with a step of 0, leaves the coordinate as it was, so callers can
    // go on using it.
    EXPECT_EQ(x, 4);
    double y = 0;
    ZuColorPixel found;
    // x = 3 is column 4. The search passes the background of rows 0 to 7 and stops on the green
    // dot, whose colour comes back in found.
    EXPECT_TRUE(p->FindDYOtherPixel(3, y, ZuColorPixel(0x0000FF00u), 1, found));
    EXPECT_EQ(y, 8);
    EXPECT_EQ(static_cast<unsigned int>(found), 0x0000FF00u);
    y = 9;
    EXPECT_TRUE(p->FindDYSamePixel(3, y, ZuColorPixel(0x0000FF00u), -1));
    EXPECT_EQ(y, 8);
    // With the offset this starts at column 10, one past the last, and the search still walks back
    // in to column 7.
    x = 9;
    EXPECT_TRUE(p->FindDXOtherPixel(x, 5, ZuColorPixel(0x00FF0000u), -1, found));
    EXPECT_EQ(x, 6);
}

// Text: the alignments put the text where the same text drawn from the left
// on its baseline lands.
class PortTextTest : public PortDrawTest {
protected:
    void SetUp() override
    {
        PortDrawTest::SetUp();
        font = NewFont("arial.ttf", 24);
        ASSERT_TRUE(font.IsValid());
        width = font->ComputeTextWidth("Hxy");
        ascent = font->RetAscent();
        descent = font->RetDescent();
        // The alignment tests shift the text by these measures; values near zero would make a
        // wrong alignment look right.
        ASSERT_GT(width, 10);
        ASSERT_GT(ascent, 10);
    }
    void TearDown() override
    {
        // The font goes back to its manager before the base class's tear-down runs.
        font_man->ReleaseFont(font);
        font = ZuGrailFontNull;
        PortDrawTest::TearDown();
    }

    ZuGrailPixmapRef Text(double x, double y, ZuTextHPos h, ZuTextVPos v, double angle,
                          const char* text = "Hxy")
    {
        // Each call draws on a new canvas, so two results can be compared pixel for pixel. The
        // count of 0 passed to ShowText means the text up to its end.
        ZuGrailPixmapRef p = Canvas(200, 200);
        p->SetFont(font);
        ZuTextStyle style(h, v);
        style.SetAngle(angle);
        p->ShowText(x, y, ZuStringRef(text), 0, 0, style, 0);
        return p;
    }

    ZuGrailFontRef font;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

TEST_F(PortTextTest, AlignmentsAtTheThreeAngles)
{
    using H = ZuTextHPos;
    using V = ZuTextVPos;
    ZuGrailPixmapRef base = Text(50, 100, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE, 0);
    EXPECT_GT(CountInked(base), 20u);
    // The baseline is at y: the 'H' stands on row 99 and nothing of it is
    // on row 100.
    EXPECT_NE(Picture(base, 50, 99, 60, 99).find('#'), std::string::npos);
    EXPECT_EQ(Picture(base, 50, 100, 60, 100).find('#'), std::string::npos);

    // Each row pairs an aligned text with the place where the same text, drawn from the left on
    // its baseline, must look identical. At 90 degrees the text runs upwards, so ending at y = 50
    // means starting at 50 + width; at 270 it runs downwards and starts at 150 - width. The
    // descent is negative, so the bottom alignment moves the baseline up.
    struct Case {
        const char* what;
        double x, y;
        H h;
        V v;
        double angle;
        double ref_x, ref_y;
    } const cases[] = {
        {"right ends the text at x", 150, 100, ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BASE, 0,
         150 - width, 100},
        {"centre", 150, 100, ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_BASE, 0, 150 - width / 2, 100},
        {"top puts the ascent below y", 50, 60, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP, 0, 50,
         60 + ascent},
        {"bottom", 50, 100, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BOTTOM, 0, 50, 100 + descent},
        {"90, right", 100, 50, ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BASE, 90, 100, 50 + width},
        {"90, top", 60, 150, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP, 90, 60 + ascent, 150},
        {"270, right", 100, 150, ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BASE, 270, 100, 150 - width},
        {"270, top", 140, 50, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_TOP, 270, 140 - ascent, 50},
    };
    for (const Case& c : cases) {
        ZuGrailPixmapRef aligned = Text(c.x, c.y, c.h, c.v, c.angle);
        ZuGrailPixmapRef reference =
            Text(c.ref_x, c.ref_y, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE, c.angle);
        // Two blank canvases would match as well, so the aligned text has to leave some ink.
        EXPECT_GT(CountInked(aligned), 20u) << c.what;
        EXPECT_TRUE(SamePixels(aligned, reference)) << c.what;
    }
}

TEST_F(PortTextTest, TheBoxFormAnchorsInTheBox)
{
    ZuGrailPixmapRef boxed = Canvas(200, 200);
    boxed->SetFont(font);
    boxed->ShowText(10, 20, 109, 59, ZuStringRef("Hxy"), 0, 0,
                    ZuTextStyle(ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BOTTOM));
    // Right and bottom take the box's far corner (109, 59) as the anchor, so the box form must
    // equal the point form there.
    ZuGrailPixmapRef point = Text(109, 59, ZU_TEXT_HPOS_RIGHT, ZU_TEXT_VPOS_BOTTOM, 0);
    EXPECT_TRUE(SamePixels(boxed, point));

    ZuGrailPixmapRef flat = Canvas(200, 200);
    flat->SetFont(font);
    flat->ShowText(10, 20, 10, 59, ZuStringRef("Hxy"), 0, 0, ZuTextStyle());
    EXPECT_EQ(CountInked(flat), 0u) << "a box without width shows nothing";
}

TEST_F(PortTextTest, PartsOfTextsShortAndLong)
{
    ZuGrailPixmapRef part = Canvas(200, 200);
    part->SetFont(font);
    // Starting at character 2 skips "ab", and the rest has to begin at x itself, not at the width
    // of the skipped part.
    part->ShowText(50, 100, ZuStringRef("abHxy"), 2, 0, ZuTextStyle(ZU_TEXT_VPOS_BASE), 0);
    EXPECT_TRUE(SamePixels(part, Text(50, 100, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE, 0)));

    ZuGrailPixmapRef past = Canvas(200, 200);
    past->SetFont(font);
    past->ShowText(50, 100, ZuStringRef("Hxy"), 3, 0, ZuTextStyle(), 0);
    // A start equal to the length leaves no characters; it must not be mixed up with the count of
    // 0 that means the whole rest.
    EXPECT_EQ(CountInked(past), 0u);

    // 500 characters go through a block of their own; the visible start is
    // the same as that of the short text.
    std::string long_text = "Hxy" + std::string(497, ' ');
    ZuGrailPixmapRef long_one =
        Text(50, 100, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE, 0, long_text.c_str());
    EXPECT_TRUE(SamePixels(long_one, Text(50, 100, ZU_TEXT_HPOS_LEFT, ZU_TEXT_VPOS_BASE, 0)));

    ZuGrailPixmapRef no_font = Canvas(200, 200);
    no_font->ShowText(50, 100, ZuStringRef("Hxy"), 0, 0, ZuTextStyle(), 0);
    // Without a font the call returns with nothing drawn.
    EXPECT_EQ(CountInked(no_font), 0u);
}

// Two threads draw texts of different lengths into pixmaps of their own,
// each with its own font, at the same time: each gets its own text.
TEST_F(PortTextTest, ThreadsDrawTextAtOnce)
{
    ZuGrailFontRef other_font = NewFont("arial.ttf", 18);
    ZuGrailPixmapRef a = Canvas(200, 60), b = Canvas(200, 60);
    ZuGrailPixmapRef ref_a = Canvas(200, 60), ref_b = Canvas(200, 60);
    a->SetFont(font);
    ref_a->SetFont(font);
    b->SetFont(other_font);
    ref_b->SetFont(other_font);
    ZuStringRef text_a("Hxy Hxy Hxy"), text_b("ab");
    ZuTextStyle style(ZU_TEXT_VPOS_BASE);
    // The references are drawn before the threads start, so they show what each text looks like
    // when nothing else is drawing.
    ref_a->ShowText(0, 40, text_a, 0, 0, style, 0);
    ref_b->ShowText(0, 40, text_b, 0, 0, style, 0);

    bool same_a = true, same_b = true;
    auto draw = [&](const ZuGrailPixmapRef& p, const ZuGrailPixmapRef& ref, const ZuStringRef& text,
                    bool& same) {
        for (int i = 0; i < 40; ++i) {
            // Painting the canvas black first clears the previous round, so each of the 40
            // comparisons judges a fresh drawing.
            p->SetForeColor(ZuColorPixel(0x00000000u));
            p->FillRect(0, 0, 199, 59);
            p->SetForeColor(ZuColorPixel(0x00FFFFFFu));
            p->ShowText(0, 40, text, 0, 0, style, 0);
            // Once a round differs, the flag stays false and the comparing stops, but the drawing
            // goes on to keep the other thread under load.
            same = same && SamePixels(p, ref);
        }
    };
    // std::thread copies its arguments, so the flag has to go in through std::ref for the result
    // to arrive here. Each thread writes its own flag, and both are read after the joins.
    std::thread ta(draw, std::cref(a), std::cref(ref_a), std::cref(text_a), std::ref(same_a));
    std::thread tb(draw, std::cref(b), std::cref(ref_b), std::cref(text_b), std::ref(same_b));
    ta.join();
    tb.join();
    EXPECT_TRUE(same_a);
    EXPECT_TRUE(same_b);
    // The second font is released once both threads have ended, since one of them draws with it.
    font_man->ReleaseFont(other_font);
}

} // namespace
