// Union and intersection of rectangles.
#include "si/rect.h"

#include "si/storage.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"

#include <gtest/gtest.h>

namespace {

void ExpectOpRect(const ZuRect& r, double x1, double y1, double x2, double y2)
{
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.X1(), x1);
    EXPECT_EQ(r.Y1(), y1);
    EXPECT_EQ(r.X2(), x2);
    EXPECT_EQ(r.Y2(), y2);
}

// Stricter than the flag alone: an empty result of these operations must have its coordinates at
// zero too.
void ExpectEmpty(const ZuRect& r)
{
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.X1(), 0);
    EXPECT_EQ(r.Y1(), 0);
    EXPECT_EQ(r.X2(), 0);
    EXPECT_EQ(r.Y2(), 0);
}

TEST(RectOps, UnionTakesTheOuterBounds)
{
    ZuRect a(0, 0, 9, 9);
    a += ZuRect(5, 5, 20, 20);
    ExpectOpRect(a, 0, 0, 20, 20);

    // An empty operand adds nothing, on either side. If its zeros counted as a point, this union
    // would start at 0, 0 and not at 1, 2.
    ZuRect e;
    e += ZuRect(1, 2, 3, 4);
    ExpectOpRect(e, 1, 2, 3, 4);

    ZuRect b(1, 2, 3, 4);
    b += ZuRect();
    ExpectOpRect(b, 1, 2, 3, 4);

    // The two do not touch, and the result also covers the gap between them. Each operand supplies
    // two of the bounds: x1 and y2 come from the first, y1 and x2 from the second.
    ZuRect c(-5, 3, 0, 8);
    c += ZuRect(2, -1, 4, 2);
    ExpectOpRect(c, -5, -1, 4, 8);
}

TEST(RectOps, IntersectionKeepsTheSharedPart)
{
    struct Case {
        ZuRect a, b;
        bool empty;
        double x1, y1, x2, y2;
    } const cases[] = {
        {ZuRect(0, 0, 9, 9), ZuRect(10, 0, 20, 9), true, 0, 0, 0, 0},
        {ZuRect(0, 0, 9, 9), ZuRect(9, 0, 20, 9), false, 9, 0, 9, 9}, // touching: one pixel wide
        {ZuRect(0, 0, 9, 9), ZuRect(3, 4, 5, 6), false, 3, 4, 5, 6},
        {ZuRect(0, 0, 9, 9), ZuRect(5, 5, 20, 20), false, 5, 5, 9, 9},
        {ZuRect(0, 0, 9, 9), ZuRect(0, 10, 9, 12), true, 0, 0, 0, 0},
        {ZuRect(0, 0, 9, 9), ZuRect(), true, 0, 0, 0, 0},
        {ZuRect(), ZuRect(0, 0, 9, 9), true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Works on a copy, as *= changes its left operand and the table is const.
        ZuRect r = c.a;
        r *= c.b;
        if (c.empty)
            ExpectEmpty(r);
        else
            ExpectOpRect(r, c.x1, c.y1, c.x2, c.y2);
    }
}

// Storing needs the runtime that ZuviRuntimeTest sets up; the plain arithmetic tests above do
// without it.
class RectStorageTest : public ZuviRuntimeTest {};

TEST_F(RectStorageTest, FourRealsAndEmptyAsZeros)
{
    ZuTestStorageRef store = ZuTestStorage::Make();
    ZuStorageRef s = store;
    store->StartStoring();
    s << ZuRect(1, 2, 30, 40.5) << ZuRect() << ZuRect(0, 0, 0, 0);
    // 40.5 is 1.265625 times 2 to the 5th: exponent word 4, fraction 0x44000000.
    const std::vector<unsigned char> expect = {0x33, 0x31, 0x15, 0x02, 0x31, 0x15, 0x1E, 0x30, 0x00,
                                               0x15, 0x04, 0x11, 0x44, 0x00, 0x00, 0x00, 0x1D, 0x32,
                                               0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32};
    // The last eight bytes are the zeros of the empty rectangle and of the one at the origin, four
    // each. The flag is not written, so the two look the same in the stream.
    EXPECT_EQ(store->Bytes(), expect);

    store->StartRestoring(store->Bytes());
    // b starts out non-empty, so finding it empty afterwards shows that restoring replaced its old
    // value and flag.
    ZuRect a, b(5, 5, 6, 6), c;
    s >> a >> b >> c;
    ExpectOpRect(a, 1, 2, 30, 40.5);
    ExpectEmpty(b);
    // The one-pixel rectangle at the origin comes back empty.
    ExpectEmpty(c);

    // A missing rectangle keeps its value.
    store->StartRestoring({0xFD});
    ZuRect d(1, 1, 4, 4);
    s >> d;
    ExpectOpRect(d, 1, 1, 4, 4);
    store = static_cast<ZuTestStorage*>(nullptr);
}

} // namespace
