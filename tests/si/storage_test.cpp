// The storage object: object graphs, identifiers, atoms, blocks, modes and
// bad input.
#include "si/storage.h"

#include "si/except.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/values.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "si/array.h"
#include "si/atompath.h"
#include "si/classfactory.h"
#include "si/dataslot.h"
#include "si/phantom.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n)
{
    return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + n));
}

// Index of the first occurrence of needle in hay at or after from, or npos.
std::size_t Find(const Bytes& hay, const Bytes& needle, std::size_t from = 0)
{
    if (needle.size() > hay.size())
        return std::string::npos;
    for (std::size_t i = from; i + needle.size() <= hay.size(); i++)
        if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0)
            return i;
    return std::string::npos;
}

Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

class StorageTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        store = ZuTestStorage::Make();
    }
    void TearDown() override
    {
        store = static_cast<ZuTestStorage*>(nullptr);
        ZuviRuntimeTest::TearDown();
    }
    ZuTestStorageRef store;
};

TEST_F(StorageTest, ScalarsThroughTheHandleOperators)
{
    store->StartStoring();
    ZuStorageRef s = store;
    s << 0 << 255 << 256 << -129 << 65536u << true << 2.0 << (unsigned char)200 << (short)-5;
    EXPECT_EQ(store->Bytes(),
              (Bytes{0x1C, 0x15, 0xFF, 0x19, 0x01, 0x00, 0x18, 0xFF, 0x7F, 0x11, 0x00,
                     0x01, 0x00, 0x00, 0x09, 0x31, 0x15, 0x02, 0x15, 0xC8, 0x14, 0xFB}));
    store->StartRestoring(store->Bytes());
    int a = 9, b = 9, c = 9, d = 9;
    unsigned e = 9;
    bool f = false;
    double g = 0;
    unsigned char h = 0;
    short i = 0;
    s >> a >> b >> c >> d >> e >> f >> g >> h >> i;
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(c, 256);
    EXPECT_EQ(d, -129);
    EXPECT_EQ(e, 65536u);
    EXPECT_TRUE(f);
    EXPECT_EQ(g, 2.0);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(i, -5);
}

TEST_F(StorageTest, MissingFieldsKeepTheVariablesValue)
{
    store->StartRestoring({0xFD});
    ZuStorageRef s = store;
    int a = 17;
    double d = 2.5;
    bool b = true;
    unsigned long long c = 99;
    s >> a >> d >> b >> c;
    EXPECT_EQ(a, 17);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 99u);
    EXPECT_TRUE(store->CheckForEnd());
}

TEST_F(StorageTest, AtomIsWrittenByNameThenByIdentifier)
{
    store->StartStoring();
    ZuStorageRef s = store;
    ZuAtomRef abc("abc");
    s << abc << abc << ZuAtomRef();
    EXPECT_EQ(store->Bytes(), (Bytes{0x50, 0x03, 'a', 'b', 'c', 0x51, 0x01, 0x50, 0x00}));

    store->StartRestoring(store->Bytes());
    ZuAtomRef x, y, z("zzz");
    store->RestoreAtom(x);
    store->RestoreAtom(y);
    store->RestoreAtom(z);
    EXPECT_TRUE(x == abc);
    EXPECT_TRUE(y == abc);
    EXPECT_TRUE(z.IsInvalid());
}

TEST_F(StorageTest, AtomsLongerThanTheLengthFieldAreRefused)
{
    store->StartStoring();
    std::string const text(70000, 'q');
    ZuAtomRef big(text.c_str());
    EXPECT_THROW(store->StoreAtom(big), ZuExcStream);
    EXPECT_TRUE(store->Bytes().empty());
    // The name table did not learn it either: a short atom still gets ID 1.
    store->StoreAtom(ZuAtomRef("ok"));
    EXPECT_EQ(store->Bytes(), (Bytes{0x50, 0x02, 'o', 'k'}));
}

TEST_F(StorageTest, SameObjectTwiceIsWrittenOnceThenReferenced)
{
    ZuTestNodeRef node = ZuTestNode::Make(7);
    store->StartStoring();
    store->StoreObject(node);
    std::size_t const first = store->Bytes().size();
    store->StoreObject(node);
    const Bytes bytes = store->Bytes();
    // 40, name length, name ID 1, object ID 1, the class name.
    Bytes head = {0x40, 10, 0x01, 0x01};
    Bytes name = Text("ZuTestNode");
    head.insert(head.end(), name.begin(), name.end());
    EXPECT_EQ(Slice(bytes, 0, head.size()), head);
    // Then the data record of object 1 follows at once.
    EXPECT_EQ(Slice(bytes, head.size(), 2), (Bytes{0x43, 0x01}));
    // The second time: 42 and the same ID, nothing else.
    EXPECT_EQ(Slice(bytes, first, bytes.size() - first), (Bytes{0x42, 0x01}));

    store->StartRestoring(bytes);
    ZuObjectRef a, b;
    store->RestoreObject(a, ZuTestNodeRef::RetRuntime());
    store->RestoreObject(b, ZuTestNodeRef::RetRuntime());
    ASSERT_TRUE(a.IsValid());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == node);
    EXPECT_EQ(ZuTestNodeRef(a)->value, 7);

    // A new run numbers from 1 again.
    store->StartStoring();
    store->StoreObject(node);
    EXPECT_EQ(Slice(store->Bytes(), 0, 4), (Bytes{0x40, 10, 0x01, 0x01}));
}

TEST_F(StorageTest, SecondObjectOfAClassUsesTheKnownName)
{
    ZuTestNodeRef a = ZuTestNode::Make(1), b = ZuTestNode::Make(2);
    store->StartStoring();
    store->StoreObject(a);
    std::size_t const first = store->Bytes().size();
    store->StoreObject(b);
    const Bytes bytes = store->Bytes();
    // Name ID 1 was the class name; the node's own record adds names after
    // it, so the class is found again by its ID 1 and the object is 2.
    EXPECT_EQ(Slice(bytes, first, 3), (Bytes{0x41, 0x01, 0x02}));
}

TEST_F(StorageTest, PendingDataIsWrittenNewestFirst)
{
    // A refers to B and C: A's reference and data, then C's data, then B's.
    ZuTestNodeRef a = ZuTestNode::Make(1), b = ZuTestNode::Make(2), c = ZuTestNode::Make(3);
    a->a = b;
    a->b = c;
    store->StartStoring();
    store->StoreObject(a);
    const Bytes bytes = store->Bytes();
    std::size_t const data_a = Find(bytes, {0x43, 0x01});
    std::size_t const data_c = Find(bytes, {0x43, 0x03});
    std::size_t const data_b = Find(bytes, {0x43, 0x02});
    ASSERT_NE(data_a, std::string::npos);
    ASSERT_NE(data_b, std::string::npos);
    ASSERT_NE(data_c, std::string::npos);
    EXPECT_LT(data_a, data_c);
    EXPECT_LT(data_c, data_b);

    store->StartRestoring(bytes);
    ZuTestNodeRef back;
    ZuStorageRef(store) >> back;
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->value, 1);
    EXPECT_EQ(ZuTestNodeRef(back->a)->value, 2);
    EXPECT_EQ(ZuTestNodeRef(back->b)->value, 3);
}

TEST_F(StorageTest, CyclesRoundTrip)
{
    ZuTestNodeRef a = ZuTestNode::Make(1), b = ZuTestNode::Make(2);
    a->a = b;
    b->a = a;
    b->b = b;
    store->StartStoring();
    store->StoreObject(a);
    store->StartRestoring(store->Bytes());
    ZuTestNodeRef back;
    ZuStorageRef(store) >> back;
    ASSERT_TRUE(back.IsValid());
    ZuTestNodeRef back_b = back->a;
    ASSERT_TRUE(back_b.IsValid());
    EXPECT_EQ(back_b->value, 2);
    EXPECT_TRUE(back_b->a == back);
    EXPECT_TRUE(back_b->b == back_b);
    // Break the cycles so that the objects can go.
    a->Delete();
    b->Delete();
    back->Delete();
    back_b->Delete();
}

// A ring of nodes with shared links and a few names, like a document's
// objects: restored, compared field by field and stored again, it gives the
// same bytes; an object read in the run is known to the run's writer.
TEST_F(StorageTest, LargeGraphRestoredAndStoredAgainGivesTheSameBytes)
{
    const int n = 3000;
    std::vector<ZuTestNodeRef> nodes(n);
    for (int i = 0; i < n; i++) {
        nodes[i] = ZuTestNode::Make(i * 7 - 1000);
        if (i % 5 == 0)
            nodes[i]->name = ZuAtomRef(i % 2 ? "bord" : "un nom assez long pour un enregistrement");
    }
    for (int i = 0; i < n; i++) {
        nodes[i]->a = nodes[(i + 1) % n];
        nodes[i]->b = nodes[(i * 31 + 17) % n];
    }
    store->StartStoring();
    store->StoreObject(nodes[0]);
    const Bytes first = store->Bytes();

    store->StartRestoring(first);
    ZuTestNodeRef back;
    ZuStorageRef(store) >> back;
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(0u, store->Remaining());
    std::vector<ZuTestNodeRef> got(n);
    got[0] = back;
    for (int i = 1; i < n; i++) {
        got[i] = got[i - 1]->a;
        ASSERT_TRUE(got[i].IsValid()) << i;
    }
    EXPECT_TRUE(ZuTestNodeRef(got[n - 1]->a) == back);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->value, got[i]->value);
        EXPECT_TRUE(got[i]->b == got[(i * 31 + 17) % n]);
        EXPECT_EQ(nodes[i]->name.IsValid(), got[i]->name.IsValid());
        if (nodes[i]->name.IsValid() && got[i]->name.IsValid()) {
            EXPECT_TRUE(nodes[i]->name == got[i]->name);
        }
    }
    // The same run writes the root it read as a reference only.
    std::size_t const before = store->Bytes().size();
    store->StoreObject(got[n / 2]);
    EXPECT_LT(store->Bytes().size() - before, 8u);

    store->StartStoring();
    store->StoreObject(back);
    EXPECT_TRUE(store->Bytes() == first);
    store->StartStoring();
    for (int i = 0; i < n; i++) {
        nodes[i]->Delete();
        got[i]->Delete();
    }
}

// The table of a run keeps its entries in blocks that grow, which stay with
// the storage from run to run. Graphs of as many objects as one block, one
// more, and over several blocks, read after readings cut short (whose
// objects leave the table newest first, back over the blocks) and after the
// larger graph read before, come back whole and store the same bytes.
TEST_F(StorageTest, GraphsOverTheTablesBlocksReadAgainAfterFailedReadsStoreTheSameBytes)
{
    for (int n : {1, 511, 512, 513, 1535, 1536, 1537, 9000, 700}) {
        SCOPED_TRACE(n);
        std::vector<ZuTestNodeRef> nodes(static_cast<std::size_t>(n));
        for (int i = 0; i < n; i++)
            nodes[std::size_t(i)] = ZuTestNode::Make(i * 3 - 7);
        for (int i = 0; i < n; i++) {
            nodes[std::size_t(i)]->a = nodes[std::size_t((i + 1) % n)];
            nodes[std::size_t(i)]->b = nodes[std::size_t((i * 13 + 5) % n)];
        }
        store->StartStoring();
        store->StoreObject(nodes[0]);
        const Bytes first = store->Bytes();
        for (std::size_t cut : {first.size() / 2, first.size() - 1}) {
            store->StartRestoring(Slice(first, 0, cut));
            ZuObjectRef handle;
            EXPECT_THROW(store->RestoreObject(handle, ZuTestNodeRef::RetRuntime()), ZuExcStream)
                << cut;
            EXPECT_TRUE(handle.IsInvalid());
        }
        store->StartRestoring(first);
        ZuTestNodeRef back;
        ZuStorageRef(store) >> back;
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(0u, store->Remaining());
        std::vector<ZuTestNodeRef> got(static_cast<std::size_t>(n));
        got[0] = back;
        for (int i = 1; i < n; i++) {
            got[std::size_t(i)] = got[std::size_t(i - 1)]->a;
            ASSERT_TRUE(got[std::size_t(i)].IsValid()) << i;
        }
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(i * 3 - 7, got[std::size_t(i)]->value) << i;
            EXPECT_TRUE(got[std::size_t(i)]->b == got[std::size_t((i * 13 + 5) % n)]) << i;
        }
        store->StartStoring();
        store->StoreObject(back);
        EXPECT_TRUE(store->Bytes() == first);
        store->StartStoring();
        for (int i = 0; i < n; i++) {
            nodes[std::size_t(i)]->Delete();
            got[std::size_t(i)]->Delete();
        }
    }
}

// Room made ahead in the table a writing looks its objects up in (for
// none, fewer, as many, more objects than the run writes, or beyond what is
// ever made; before the run's first object or halfway, the table holding
// objects already) leaves the bytes those of a writing without it: over a
// table of cases and seeded random graphs, each against a storage of its
// own that never made room ahead.
TEST_F(StorageTest, RoomMadeAheadForTheObjectsWrittenLeavesTheBytesAsTheyWere)
{
    struct Case {
        int n;
        std::size_t expected;
        bool halfway;
    };
    std::vector<Case> cases = {
        {1, 0, false},         {1, 1, false},         {40, 40, false},
        {40, 1000, true},      {3000, 10, false},     {3000, 3000, false},
        {3000, 2999, true},    {3000, 100000, false}, {3000, std::size_t(1) << 30, true},
        {70000, 70000, false}, {70000, 50000, true},
    };
    std::uint32_t seed = 20261217;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 12; i++)
        cases.push_back({int(next() % 5000) + 1, std::size_t(next() % 8000), next() % 2 == 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " objects, room for " << c.expected
                                          << (c.halfway ? " halfway" : " first"));
        const std::size_t n = std::size_t(c.n);
        std::vector<ZuTestNodeRef> nodes(n);
        for (std::size_t i = 0; i < n; i++) {
            nodes[i] = ZuTestNode::Make(int(next() % 1000));
            if (next() % 7 == 0)
                nodes[i]->name = ZuAtomRef(next() % 2 ? "bord" : "fond");
        }
        for (std::size_t i = 0; i < n; i++) {
            nodes[i]->a = nodes[(i + 1) % n];
            nodes[i]->b = nodes[next() % n];
        }
        auto write = [&](const ZuTestStorageRef& s, bool ahead) {
            s->StartStoring();
            if (ahead && !c.halfway)
                s->ExpectObjects(c.expected);
            s->StoreObject(nodes[n / 2]->b);
            if (ahead && c.halfway)
                s->ExpectObjects(c.expected);
            s->StoreObject(nodes[0]);
            s->StoreObject(nodes[n - 1]);
            return s->Bytes();
        };
        const Bytes plain = write(ZuTestStorage::Make(), false);
        const Bytes ahead = write(store, true);
        EXPECT_TRUE(ahead == plain);
        EXPECT_EQ(n, store->RetObjectCount());
        // A second run in the same storage, its room kept from the first.
        EXPECT_TRUE(write(store, true) == plain);
        store->StartStoring();
        for (const ZuTestNodeRef& node : nodes)
            node->Delete();
    }
}

// The big table a writing looks its objects up in outlives its storage,
// emptied, for the next storage of the thread that needs one as big; a new
// one comes from zeroed memory as it is. A writing in a kept table, after
// the objects of the last were deleted and new ones made in their memory,
// writes the bytes of a storage that found no table kept: over seeded
// random graphs of sizes about the least kept, each written after a graph
// of another size.
TEST_F(StorageTest, ATableKeptFromTheLastStorageWritesAsAFreshOne)
{
    std::uint32_t seed = 20261218;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto graph = [&](std::size_t n) {
        std::vector<ZuTestNodeRef> nodes(n);
        for (std::size_t i = 0; i < n; i++)
            nodes[i] = ZuTestNode::Make(int(next() % 1000));
        for (std::size_t i = 0; i < n; i++) {
            nodes[i]->a = nodes[(i + 1) % n];
            nodes[i]->b = nodes[next() % n];
        }
        return nodes;
    };
    auto write = [](const std::vector<ZuTestNodeRef>& nodes, bool expect) {
        const ZuTestStorageRef s = ZuTestStorage::Make();
        s->StartStoring();
        if (expect)
            s->ExpectObjects(nodes.size());
        s->StoreObject(nodes[0]);
        s->StoreObject(nodes[nodes.size() / 2]->b);
        const Bytes bytes = s->Bytes();
        s->Delete();
        ZuObjectRef::RealiseDeletions();
        return bytes;
    };
    const std::size_t sizes[] = {60000, 70000, 52000, 140000, 90000};
    for (int round = 0; round < 5; round++) {
        const std::size_t before = sizes[round];
        const std::size_t n = sizes[(round + 2) % 5] + next() % 3000;
        SCOPED_TRACE(::testing::Message() << n << " objects after " << before);
        ZuStorage::ReleaseSpareTables();
        std::vector<ZuTestNodeRef> first = graph(before);
        write(first, round % 2 == 0);
        for (const ZuTestNodeRef& node : first)
            node->Delete();
        first.clear();
        ZuObjectRef::RealiseDeletions();
        // Made where the first graph's objects were.
        const std::vector<ZuTestNodeRef> nodes = graph(n);
        const Bytes kept = write(nodes, round % 2 == 1);
        ZuStorage::ReleaseSpareTables();
        const Bytes fresh = write(nodes, false);
        EXPECT_TRUE(kept == fresh);
        for (const ZuTestNodeRef& node : nodes)
            node->Delete();
    }
}

TEST_F(StorageTest, AbsentBlockGivesDefaultsAndContinuesAfterItsEnd)
{
    // What an older writer left: the node's block is replaced by a mark.
    store->StartStoring();
    ZuStorageRef s = store;
    s << ZuStorageSync::mark << 5;
    store->StartRestoring(store->Bytes());
    int inside = 42;
    s >> ZuStorageSync::begin >> inside >> ZuStorageSync::end;
    EXPECT_EQ(inside, 42);
    int after = 0;
    s >> ZuStorageSync::mark >> after;
    EXPECT_EQ(after, 5);
}

// Small blocks of scalars are read and written in one call: from the same
// bytes, the same values, the same error and the same place after them as
// item by item, and the same bytes written. The blocks read take every
// form a stream may hold (seeded): items of each encoding and of other
// kinds, too few or too many, a mark or an end where the block should
// begin, inside a block that is absent, cut short; each is followed by an
// int the reader must find after it.
TEST_F(StorageTest, BlocksInOneCallReadAndWriteAsItemByItem)
{
    ZuStorageRef s = store;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double reals[] = {0.0, 1.0,       -1.0,  2.0,     -300.0,       65536.0, 1e10,
                            0.1, -2.5e-300, 1e300, -1e-310, 4294967296.5, nan,     inf};
    const std::int64_t ints[] = {0,    1,   -1,  5,     127,    128,        200,
                                 -129, 255, 256, 70000, -70000, 2147483647, -2147483647 - 1};
    // Items that are no plain scalar of the block's kind, written raw.
    const Bytes odd[] = {
        {0x20, 0, 0, 0, 1, 0, 0, 0, 0},                         // a 64-bit int
        {0x21, 0x80, 0, 0, 0, 0, 0, 0, 1},                      // a 64-bit card
        {0x30, 0x00, 0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0x1D, 0x1D}, // a real of a long word
        {0x31, 0xFD},                                           // a whole real whose int is absent
        {0x31, 0x20, 0, 0, 0, 0, 0, 0, 0, 9},                   // a whole real of a 64-bit int
        {0x09},                                                 // a bool
        {0x50, 0x02, 'a', 'b'},                                 // an atom
        {0xFC, 0x15, 0x03, 0xFD},                               // a nested block
        {0xFE},                                                 // a mark
    };
    std::uint32_t seed = 0x5EED1234u;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto same = [](const double* a, const double* b, unsigned n) {
        return std::memcmp(a, b, n * sizeof(double)) == 0;
    };
    for (int round = 0; round < 3000; ++round) {
        const bool of_reals = next(2) == 0;
        const unsigned n = 1 + next(5);
        const bool absent_outside = next(8) == 0;
        // The bytes: a block, then an int.
        store->StartStoring();
        if (absent_outside)
            s << ZuStorageSync::mark;
        const unsigned shape = next(10);
        if (shape == 0)
            s << ZuStorageSync::mark;
        else if (shape == 1)
            s << ZuStorageSync::end;
        else if (shape != 2)
            s << ZuStorageSync::begin;
        const unsigned items = shape < 6 ? n : n - 1 + next(3);
        Bytes bytes = store->Bytes();
        for (unsigned i = 0; i < items; ++i) {
            store->StartStoring();
            if (next(6) == 0) {
                const Bytes& o = odd[next(sizeof odd / sizeof odd[0])];
                bytes.insert(bytes.end(), o.begin(), o.end());
                continue;
            }
            if (of_reals)
                s << reals[next(sizeof reals / sizeof reals[0])];
            else
                s << ints[next(sizeof ints / sizeof ints[0])];
            const Bytes& item = store->Bytes();
            bytes.insert(bytes.end(), item.begin(), item.end());
        }
        store->StartStoring();
        if (shape > 2)
            s << ZuStorageSync::end;
        if (absent_outside)
            s << ZuStorageSync::end;
        s << 77 << ZuStorageSync::end;
        const Bytes& tail = store->Bytes();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        if (next(6) == 0)
            bytes.resize(next(unsigned(bytes.size())));

        // Read both ways, in place and item by item from the stream.
        struct Read {
            double r[5];
            std::int64_t i[5];
            bool threw = false;
            int after = 0;
            std::size_t left = 0;
        };
        for (bool in_place : {true, false}) {
            Read read[2];
            for (int way = 0; way < 2; ++way) {
                Read& got = read[way];
                for (unsigned k = 0; k < 5; ++k) {
                    got.r[k] = -7.5 - k;
                    got.i[k] = -7 - std::int64_t(k);
                }
                store->SetInPlace(in_place);
                store->StartRestoring(bytes);
                try {
                    if (absent_outside)
                        s >> ZuStorageSync::begin;
                    if (way == 1 && of_reals) {
                        store->RestoreRealBlock(got.r, n);
                    } else if (way == 1) {
                        store->RestoreIntBlock(got.i, n);
                    } else {
                        s >> ZuStorageSync::begin;
                        for (unsigned k = 0; k < n; ++k)
                            if (of_reals)
                                s >> got.r[k];
                            else
                                got.i[k] = store->RestoreInt(got.i[k]);
                        s >> ZuStorageSync::end;
                    }
                    if (absent_outside)
                        s >> ZuStorageSync::end;
                    s >> got.after;
                } catch (const ZuExcStream&) {
                    got.threw = true;
                }
                got.left = store->Remaining();
            }
            SCOPED_TRACE("round " + std::to_string(round) + (in_place ? " in place" : ""));
            EXPECT_TRUE(same(read[0].r, read[1].r, 5));
            EXPECT_TRUE(std::equal(read[0].i, read[0].i + 5, read[1].i));
            EXPECT_EQ(read[0].threw, read[1].threw);
            EXPECT_EQ(read[0].after, read[1].after);
            EXPECT_EQ(read[0].left, read[1].left);
        }
        store->SetInPlace(true);

        // Written both ways: the same bytes.
        double rv[5];
        std::int64_t iv[5];
        for (unsigned k = 0; k < n; ++k) {
            rv[k] = next(4) == 0 ? double(next(1000000)) / (1 + next(7)) - 4000.0
                                 : reals[next(sizeof reals / sizeof reals[0])];
            iv[k] = next(2) ? std::int64_t(next(1u << 24)) - (1 << 23)
                            : ints[next(sizeof ints / sizeof ints[0])];
        }
        Bytes written[2];
        for (int way = 0; way < 2; ++way) {
            store->SetInPlace(next(2) == 0);
            store->StartStoring();
            if (way == 1) {
                store->StoreRealBlock(rv, n);
                store->StoreIntBlock(iv, n);
            } else {
                s << ZuStorageSync::begin;
                for (unsigned k = 0; k < n; ++k)
                    s << rv[k];
                s << ZuStorageSync::end << ZuStorageSync::begin;
                for (unsigned k = 0; k < n; ++k)
                    store->StoreInt(iv[k]);
                s << ZuStorageSync::end;
            }
            written[way] = store->Bytes();
        }
        EXPECT_EQ(written[0], written[1]) << "round " << round;
        store->SetInPlace(true);
        if (HasFailure())
            break;
    }
}

// A run of small blocks (a colour's rows, a definition's values) is read
// by taking the blocks at hand at once and the rest one at a time, as a
// reader of such a run does, and written in one call: from the same bytes,
// the same values, the same error and the same place after them as every
// block read on its own, and the same bytes written as every block written
// on its own. The runs (seeded) mix plain blocks with blocks of items of
// other kinds, of too few or too many items, without their begin, cut
// short, inside an absent block, from a stream or in place.
TEST_F(StorageTest, RunsOfBlocksReadAndWriteAsBlockByBlock)
{
    ZuStorageRef s = store;
    const double reals[] = {0.0, 1.0, -1.0, 2.0, -300.0, 0.1, -2.5e-300, 1e300, 4294967296.5};
    const std::int64_t ints[] = {0, 1, -1, 127, 128, -129, 256, 70000, -2147483647 - 1};
    const Bytes odd[] = {
        {0x20, 0, 0, 0, 1, 0, 0, 0, 0}, // a 64-bit int
        {0x31, 0xFD},                   // a whole real whose int is absent
        {0x50, 0x02, 'a', 'b'},         // an atom
        {0xFE},                         // a mark
    };
    std::uint32_t seed = 0xB10C5EEDu;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    constexpr unsigned kMost = 10;
    for (int round = 0; round < 2000; ++round) {
        const bool of_reals = next(2) == 0;
        const unsigned per = 1 + next(5);
        const unsigned blocks = 1 + next(kMost);
        const bool absent_outside = next(10) == 0;
        // The bytes: the blocks (mostly plain), then an int.
        store->StartStoring();
        if (absent_outside)
            s << ZuStorageSync::mark;
        Bytes bytes = store->Bytes();
        bool plain = true;
        for (unsigned b = 0; b < blocks; ++b) {
            const unsigned shape = next(4) == 0 ? next(4) : 4;
            plain = plain && shape >= 3;
            store->StartStoring();
            if (shape != 0)
                s << ZuStorageSync::begin;
            const unsigned items = shape == 1 ? per + next(2) * 2 - 1 : per;
            for (unsigned i = 0; i < items; ++i) {
                if (shape == 2 && i == items / 2) {
                    const Bytes& o = odd[next(sizeof odd / sizeof odd[0])];
                    Bytes here = store->Bytes();
                    here.insert(here.end(), o.begin(), o.end());
                    bytes.insert(bytes.end(), here.begin(), here.end());
                    store->StartStoring();
                    continue;
                }
                if (of_reals)
                    store->StoreReal(reals[next(sizeof reals / sizeof reals[0])]);
                else
                    store->StoreInt(ints[next(sizeof ints / sizeof ints[0])]);
            }
            s << ZuStorageSync::end;
            const Bytes& block = store->Bytes();
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        store->StartStoring();
        if (absent_outside)
            s << ZuStorageSync::end;
        // What follows: the int, then more than the longest item, so that
        // no block lies at the very end of the input.
        s << 77 << 0.5 << 0.5;
        const Bytes& tail = store->Bytes();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        const bool cut = next(8) == 0;
        if (cut)
            bytes.resize(next(unsigned(bytes.size())));

        struct Read {
            double r[kMost * 5];
            std::int64_t i[kMost * 5];
            unsigned taken = 0;
            bool threw = false;
            int after = 0;
            std::size_t left = 0;
        };
        for (bool in_place : {true, false}) {
            Read read[2];
            for (int way = 0; way < 2; ++way) {
                Read& got = read[way];
                for (unsigned k = 0; k < kMost * 5; ++k) {
                    got.r[k] = -7.5 - k;
                    got.i[k] = -7 - std::int64_t(k);
                }
                store->SetInPlace(in_place);
                store->StartRestoring(bytes);
                try {
                    if (absent_outside)
                        s >> ZuStorageSync::begin;
                    unsigned b = 0;
                    if (way == 1)
                        b = got.taken = of_reals
                                            ? store->RestoreRealBlocksAtHand(got.r, per, blocks)
                                            : store->RestoreIntBlocksAtHand(got.i, per, blocks);
                    for (; b < blocks && store->CheckForBegin(); ++b)
                        if (of_reals)
                            store->RestoreRealBlock(got.r + b * per, per);
                        else
                            store->RestoreIntBlock(got.i + b * per, per);
                    if (absent_outside)
                        s >> ZuStorageSync::end;
                    s >> got.after;
                } catch (const ZuExcStream&) {
                    got.threw = true;
                }
                got.left = store->Remaining();
            }
            SCOPED_TRACE("round " + std::to_string(round) + (in_place ? " in place" : ""));
            EXPECT_EQ(std::memcmp(read[0].r, read[1].r, sizeof read[0].r), 0);
            EXPECT_TRUE(std::equal(read[0].i, read[0].i + kMost * 5, read[1].i));
            EXPECT_EQ(read[0].threw, read[1].threw);
            EXPECT_EQ(read[0].after, read[1].after);
            EXPECT_EQ(read[0].left, read[1].left);
            // A run of plain blocks lying whole in place is taken at once.
            if (in_place && plain && !absent_outside && !cut) {
                EXPECT_EQ(read[1].taken, blocks);
            }
        }
        store->SetInPlace(true);

        // Written both ways: the same bytes.
        double rv[kMost * 5];
        std::int64_t iv[kMost * 5];
        for (unsigned k = 0; k < per * blocks; ++k) {
            rv[k] = next(4) == 0 ? double(next(1000000)) / (1 + next(7)) - 4000.0
                                 : reals[next(sizeof reals / sizeof reals[0])];
            iv[k] = ints[next(sizeof ints / sizeof ints[0])];
        }
        Bytes written[2];
        for (int way = 0; way < 2; ++way) {
            store->SetInPlace(next(2) == 0);
            store->StartStoring();
            if (way == 1) {
                store->StoreRealBlocks(rv, per, blocks);
                store->StoreIntBlocks(iv, per, blocks);
            } else {
                for (unsigned b = 0; b < blocks; ++b)
                    store->StoreRealBlock(rv + b * per, per);
                for (unsigned b = 0; b < blocks; ++b)
                    store->StoreIntBlock(iv + b * per, per);
            }
            written[way] = store->Bytes();
        }
        EXPECT_EQ(written[0], written[1]) << "round " << round;
        store->SetInPlace(true);
        if (HasFailure())
            break;
    }
}

TEST_F(StorageTest, MarkMissingFromItsBlockIsSoughtNoFurtherThanTheBlocksEnd)
{
    // The block holds items but not the mark its reader wants: the items
    // are passed over, the mark reads as absent, and the block's end still
    // ends it. (Seeking on past the end read what follows as the block's.)
    store->StartStoring();
    ZuStorageRef s = store;
    s << ZuStorageSync::begin << 1 << 2 << ZuStorageSync::end << ZuStorageSync::mark << 9;
    store->StartRestoring(store->Bytes());
    int inside = 42, after = 0;
    s >> ZuStorageSync::begin >> ZuStorageSync::mark >> inside >> ZuStorageSync::end;
    EXPECT_EQ(inside, 42);
    s >> ZuStorageSync::mark >> after;
    EXPECT_EQ(after, 9);
    EXPECT_EQ(store->Remaining(), 0u);
}

TEST_F(StorageTest, BlockAppendedByANewerVersionReadsAsAbsent)
{
    // Older data: the class's block ends where the newer reader expects a
    // nested block of its own; the nested block reads as defaults.
    store->StartStoring();
    ZuStorageRef s = store;
    s << ZuStorageSync::begin << 1 << ZuStorageSync::end << 9;
    store->StartRestoring(store->Bytes());
    int known = 0, added = 33, after = 0;
    s >> ZuStorageSync::begin >> known >> ZuStorageSync::begin >> added >> ZuStorageSync::end >>
        ZuStorageSync::end >> after;
    EXPECT_EQ(known, 1);
    EXPECT_EQ(added, 33);
    EXPECT_EQ(after, 9);
}

TEST_F(StorageTest, ANewRunForgetsAbsentBlocksOfThePreviousOne)
{
    // The first input ends inside an absent block.
    store->StartRestoring({0xFE});
    ZuStorageRef s = store;
    s >> ZuStorageSync::begin;
    // The next run reads its own block normally.
    store->StartRestoring({0xFC, 0x15, 0x04, 0xFD});
    int v = 0;
    s >> ZuStorageSync::begin >> v >> ZuStorageSync::end;
    EXPECT_EQ(v, 4);
    EXPECT_EQ(store->Remaining(), 0u);
}

TEST_F(StorageTest, UnknownFieldsBeforeEndAreSkipped)
{
    // A newer writer appended two fields and a nested block to a block.
    store->StartStoring();
    ZuStorageRef s = store;
    ZuTestNodeRef extra = ZuTestNode::Make(9);
    s << ZuStorageSync::begin << 1 << 2.5 << ZuAtomRef("new") << ZuStorageSync::begin << 3
      << ZuStorageSync::mark << ZuStorageSync::end << extra << ZuStorageSync::end << 77;
    store->StartRestoring(store->Bytes());
    int known = 0, after = 0;
    s >> ZuStorageSync::begin >> known >> ZuStorageSync::end >> after;
    EXPECT_EQ(known, 1);
    EXPECT_EQ(after, 77);
}

TEST_F(StorageTest, ClassRecordsAreAtomsAndTypePassesOverThem)
{
    static ZuStorageSync record("<Thing a b>");
    store->StartStoring();
    ZuStorageRef s = store;
    s << record << ZuStorageSync::begin << 4 << ZuStorageSync::end << record;
    Bytes expect = {0x80, 0x50, 11};
    Bytes text = Text("<Thing a b>");
    expect.insert(expect.end(), text.begin(), text.end());
    Bytes rest = {0xFC, 0x15, 0x04, 0xFD, 0x80, 0x51, 0x01};
    expect.insert(expect.end(), rest.begin(), rest.end());
    EXPECT_EQ(store->Bytes(), expect);

    store->StartRestoring(store->Bytes());
    int v = 0;
    s >> ZuStorageSync::type >> ZuStorageSync::begin >> v >> ZuStorageSync::end >>
        ZuStorageSync::type;
    EXPECT_EQ(v, 4);
}

TEST_F(StorageTest, LocalModeKeepsAllAddressBits)
{
    ZuTestNodeRef node = ZuTestNode::Make(3);
    store->SetMode(ZuStorage::ZU_STORAGE_LOCAL);
    store->StoreObject(node);
    const Bytes bytes = store->Bytes();
    std::uint64_t const address =
        std::uint64_t(reinterpret_cast<std::uintptr_t>(node.RetRawObject()));
    if (address >> 32)
        ASSERT_EQ(bytes.size(), 9u);
    else
        ASSERT_EQ(bytes.size(), 5u);
    store->StartRestoring(bytes, ZuStorage::ZU_STORAGE_LOCAL);
    ZuObjectRef back;
    store->RestoreObject(back, ZuRuntimeRef());
    EXPECT_TRUE(back == node);
}

TEST_F(StorageTest, ModeOffWritesNulls)
{
    ZuTestNodeRef node = ZuTestNode::Make(3);
    store->SetMode(ZuStorage::ZU_STORAGE_OFF);
    store->StoreObject(node);
    EXPECT_EQ(store->Bytes(), (Bytes{0x00}));
}

// ---- bad input --------------------------------------------------------------

TEST_F(StorageTest, CorruptStreamsThrowAndLeaveTheHandleAlone)
{
    const Bytes name = Text("ZuTestNode");
    // Made at its size: GCC 12 at -O3 takes an insert after a list of two
    // for a copy out of bounds (-Warray-bounds).
    auto node_head = [&](unsigned char name_len, Bytes ids) {
        Bytes b(2 + ids.size() + name.size());
        b[0] = 0x40;
        b[1] = name_len;
        std::copy(ids.begin(), ids.end(), b.begin() + 2);
        std::copy(name.begin(), name.end(), b.begin() + 2 + ids.size());
        return b;
    };
    Bytes good;
    {
        ZuTestNodeRef n = ZuTestNode::Make(5);
        n->a = ZuTestNode::Make(6);
        store->StartStoring();
        store->StoreObject(n);
        good = store->Bytes();
    }
    std::vector<Bytes> bad = {
        {},                             // nothing at all
        {0x43},                         // cut inside an item
        {0x42, 0x01},                   // reference to an object never met
        {0x41, 0x05, 0x01},             // name never met
        {0x12, 0x00, 0x00, 0x10, 0x00}, // an address from outside
        {0x22, 0, 0, 0, 1, 0, 0, 0, 0}, // a 64-bit one too
        {0x60},                         // no such tag
        node_head(10, {0x01, 0x02}),    // object ID out of order
        node_head(10, {0x02, 0x01}),    // name ID out of order
        {0x40, 0x07, 0x01, 0x01, 'N', 'o', 'C', 'l', 'a', 's', 's'},           // unknown class
        {0x40, 0x09, 0x01, 0x01, 'Z', 'u', 'S', 't', 'o', 'r', 'a', 'g', 'e'}, // abstract class
        {0x40, 0x06, 0x01, 0x01, 'Z', 'u', 'A', 't', 'o', 'm'}, // atoms are never records
    };
    // Every cut of a good stream.
    for (std::size_t n = 1; n < good.size(); n++)
        bad.push_back(Slice(good, 0, n));
    // A wrong tag where the data record must follow.
    Bytes no_data = good;
    no_data[node_head(10, {1, 1}).size()] = 0x1C;
    bad.push_back(no_data);

    for (const Bytes& b : bad) {
        store->StartRestoring(b);
        ZuObjectRef handle = ZuTestNode::Make(-1);
        ZuObject* before = handle.RetRawObject();
        EXPECT_THROW(store->RestoreObject(handle, ZuTestNodeRef::RetRuntime()), ZuExcStream)
            << "stream of " << b.size() << " bytes";
        EXPECT_EQ(handle.RetRawObject(), before);
    }
}

TEST_F(StorageTest, HalfBuiltObjectsAreDetachedFromTheTable)
{
    Bytes good;
    {
        ZuTestNodeRef n = ZuTestNode::Make(5);
        n->a = ZuTestNode::Make(6);
        n->b = n;
        store->StartStoring();
        store->StoreObject(n);
        good = store->Bytes();
    }
    store->StartRestoring(Slice(good, 0, good.size() - 2));
    const unsigned made = ZuTestNode::made, deleted = ZuTestNode::deleted;
    ZuObjectRef handle;
    EXPECT_THROW(store->RestoreObject(handle, ZuTestNodeRef::RetRuntime()), ZuExcStream);
    EXPECT_TRUE(handle.IsInvalid());
    // Both nodes were made, and both were taken apart again.
    EXPECT_EQ(ZuTestNode::made - made, 2u);
    EXPECT_EQ(ZuTestNode::deleted - deleted, 2u);
}

TEST_F(StorageTest, DeeplyNestedInputIsRefused)
{
    // Items that each open another item, without end.
    for (unsigned char tag : {0x45, 0x52, 0x31}) {
        Bytes deep(100000, tag);
        store->StartRestoring(deep);
        ZuObjectRef handle;
        EXPECT_THROW(store->RestoreObject(handle, ZuRuntimeRef()), ZuExcStream) << int(tag);
    }
}

TEST(StorageDeathTest, UnknownModeStops)
{
    ZuviStartRuntime();
    ZuTestStorageRef store = ZuTestStorage::Make();
    EXPECT_DEATH(store->SetMode(ZuStorage::StorageMode(3)), "Unknown storage mode specified\\.");
    store = static_cast<ZuTestStorage*>(nullptr);
    ZuviStopRuntime();
}

} // namespace

namespace {

class StorageValueTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        store = ZuTestStorage::Make();
    }
    void TearDown() override
    {
        store = static_cast<ZuTestStorage*>(nullptr);
        ZuviRuntimeTest::TearDown();
    }
    ZuTestStorageRef store;
};

TEST_F(StorageValueTest, ScalarItemsReadAsValuesWhereAnObjectIsExpected)
{
    store->StartRestoring({0x15, 0x07, 0x09, 0x33, 0x14, 0xFF});
    ZuValueRef v;
    ZuStorageRef s = store;
    s >> v;
    ASSERT_TRUE(v.IsValid());
    EXPECT_EQ(v->RetType(), ZU_TYPE_CARD); // 1..65535 come back as cards
    EXPECT_EQ(v->RetInt64(), 7);
    s >> v;
    EXPECT_TRUE(v->RetBool());
    s >> v;
    EXPECT_EQ(v->RetReal(), 1.0);
    s >> v;
    EXPECT_EQ(v->RetType(), ZU_TYPE_INT);
    EXPECT_EQ(v->RetInt64(), -1);
}

TEST_F(StorageValueTest, PlainValuesTravelAsScalars)
{
    store->StartStoring();
    ZuStorageRef s = store;
    s << ZuObjectRef(ZuValueRef(true)) << ZuObjectRef(ZuValueRef(-3))
      << ZuObjectRef(ZuValueRef(70000u)) << ZuObjectRef(ZuValueRef(0.0));
    EXPECT_EQ(store->Bytes(), (Bytes{0x09, 0x14, 0xFD, 0x11, 0x00, 0x01, 0x11, 0x70, 0x32}));
}

TEST_F(StorageValueTest, ScalarReadersConvertOtherItemsThroughValues)
{
    // An int field that was written as a value object of kind real, and a
    // bool field written as an atom "1": both read as the kind asked for.
    store->StartRestoring({0x31, 0x15, 0x05});
    EXPECT_EQ(store->RestoreReal(0.0), 5.0);
    store->StartRestoring({0x33});
    EXPECT_EQ(store->RestoreInt(9), 1);
}

TEST_F(StorageValueTest, TextsConvertToTheExpectedTextClass)
{
    // A stored atom read into a string handle gives a string of its text.
    store->StartStoring();
    ZuStorageRef s = store;
    s << ZuAtomRef("hello");
    store->StartRestoring(store->Bytes());
    ZuStringRef text;
    s >> text;
    ASSERT_TRUE(text.IsValid());
    EXPECT_TRUE(ZuAtomRef(text) == ZuAtomRef("hello"));

    // A node where a string is expected is refused as bad data.
    ZuTestNodeRef node = ZuTestNode::Make(1);
    store->StartStoring();
    s << node;
    store->StartRestoring(store->Bytes());
    ZuStringRef wrong;
    EXPECT_THROW(s >> wrong, ZuExcStream);
    EXPECT_TRUE(wrong.IsInvalid());
}

TEST_F(StorageValueTest, CountsAreCheckedAgainstTheInputLeft)
{
    store->StartRestoring({1, 2, 3});
    EXPECT_TRUE(store->CanHoldItems(3));
    EXPECT_FALSE(store->CanHoldItems(4));
    EXPECT_FALSE(store->CanHoldItems(0xFFFFFFFFull));
    EXPECT_TRUE(store->CheckForBegin() == false); // a peek keeps the byte
    EXPECT_TRUE(store->CanHoldItems(3));
}

} // namespace

// ---- round trips of the library's own classes ---------------------------------

namespace {

class StorageRoundTripTest : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        store = ZuTestStorage::Make();
    }
    void TearDown() override
    {
        store = static_cast<ZuTestStorage*>(nullptr);
        ZuviRuntimeTest::TearDown();
    }
    // Stores the object, then reads it back from the bytes in a new run.
    ZuObjectRef RoundTrip(const ZuObjectRef& object, const ZuRuntimeRef& type)
    {
        store->StartStoring();
        store->StoreObject(object);
        store->StartRestoring(store->Bytes());
        ZuObjectRef back;
        store->RestoreObject(back, type);
        EXPECT_EQ(store->Remaining(), 0u);
        return back;
    }
    ZuTestStorageRef store;
};

TEST_F(StorageRoundTripTest, StringDataIsWrittenWhereItIsReferenced)
{
    // A node holds a string and another node: the string's data record
    // follows its reference inside the node's data, the other node's data
    // comes after the node's data ends.
    ZuTestNodeRef node = ZuTestNode::Make(1);
    node->a = ZuTestNode::Make(2);
    node->b = ZuStringRef("texte");
    store->StartStoring();
    store->StoreObject(node);
    const Bytes bytes = store->Bytes();
    std::size_t const node_data = Find(bytes, {0x43, 0x01});
    std::size_t const string_data = Find(bytes, {0x43, 0x03});
    std::size_t const other_data = Find(bytes, {0x43, 0x02});
    ASSERT_NE(string_data, std::string::npos);
    ASSERT_NE(other_data, std::string::npos);
    EXPECT_LT(node_data, string_data);
    EXPECT_LT(string_data, other_data);

    store->StartRestoring(bytes);
    ZuTestNodeRef back;
    ZuStorageRef(store) >> back;
    ASSERT_TRUE(back.IsValid());
    ZuStringRef text = back->b;
    ASSERT_TRUE(text.IsValid());
    EXPECT_TRUE(ZuAtomRef(text) == ZuAtomRef("texte"));
    EXPECT_EQ(ZuTestNodeRef(back->a)->value, 2);
}

TEST_F(StorageRoundTripTest, AtomPathComesBackWithItsAtoms)
{
    ZuAtomPathRef path("def.notify_Modify");
    ZuObjectRef back = RoundTrip(path, ZuAtomPathRef::RetRuntime());
    ASSERT_TRUE(back.IsValid());
    EXPECT_TRUE(ZuAtomRef(ZuAtomPathRef(back)->RetString()) == ZuAtomRef("def.notify_Modify"));
}

TEST_F(StorageRoundTripTest, ValueHoldingAStringComesBack)
{
    ZuValueRef value(ZuObjectRef(ZuStringRef("dans une valeur")));
    ZuObjectRef back = RoundTrip(value, ZuValueRef::RetRuntime());
    ASSERT_TRUE(back.IsValid());
    ZuStringRef text = static_cast<ZuValue*>(back.Resolve())->RetObject();
    ASSERT_TRUE(text.IsValid());
    EXPECT_TRUE(ZuAtomRef(text) == ZuAtomRef("dans une valeur"));
}

TEST_F(StorageRoundTripTest, ArrayWithGapsKeepsItsPlaces)
{
    ZuArrayRef array(ZuNew<ZuArray>());
    array->SetSize(5);
    array[0] = ZuTestNode::Make(10);
    array[3] = ZuStringRef("trois");
    array[4] = array[0];
    ZuObjectRef back = RoundTrip(array, ZuArrayRef::RetRuntime());
    ASSERT_TRUE(back.IsValid());
    ZuArrayRef copy(back);
    ASSERT_EQ(copy->TotalCount(), 5u);
    EXPECT_EQ(ZuTestNodeRef(copy[0])->value, 10);
    EXPECT_TRUE(ZuObjectRef(copy[1]).IsInvalid());
    EXPECT_TRUE(ZuObjectRef(copy[2]).IsInvalid());
    EXPECT_TRUE(ZuAtomRef(ZuStringRef(ZuObjectRef(copy[3]))) == ZuAtomRef("trois"));
    EXPECT_TRUE(ZuObjectRef(copy[4]) == ZuObjectRef(copy[0]));
    array->RemoveAll();
    copy->RemoveAll();
}

} // namespace

// ---- unknown data and data slots ---------------------------------------------

namespace {

class StorageUnknownDataTest : public StorageRoundTripTest {};

Bytes RenamedIn(Bytes bytes, const char* from, const char* to)
{
    const Bytes f = Text(from);
    std::size_t at;
    while ((at = Find(bytes, f)) != std::string::npos)
        std::memcpy(bytes.data() + at, to, f.size());
    return bytes;
}

TEST_F(StorageUnknownDataTest, FieldsAnOlderReaderSkippedAreWrittenBackInPlace)
{
    // A newer writer's node, read by the older class and stored again,
    // gives the newer writer's bytes back.
    ZuTestNodeRef newer = ZuNew<ZuTestNod2>();
    newer->value = 12;
    // The linked node is of the newer class too, so that the renamed
    // stream names one class only.
    ZuTestNodeRef linked = ZuNew<ZuTestNod2>();
    linked->value = 3;
    newer->a = linked;
    newer->name = ZuAtomRef("n");
    store->StartStoring();
    store->StoreObject(newer);
    const Bytes written = RenamedIn(store->Bytes(), "ZuTestNod2", "ZuTestNode");

    store->StartRestoring(written);
    ZuTestNodeRef older;
    ZuStorageRef(store) >> older;
    ASSERT_TRUE(older.IsValid());
    EXPECT_FALSE(older->IsKindOf(ZuTestNod2Ref::RetRuntime()));
    EXPECT_EQ(older->value, 12);
    EXPECT_EQ(ZuTestNodeRef(older->a)->value, 3);
    EXPECT_EQ(store->Remaining(), 0u);

    store->StartStoring();
    store->StoreObject(older);
    EXPECT_EQ(store->Bytes(), written);

    // Read back once more by the older class: the same fields again.
    store->StartRestoring(store->Bytes());
    ZuTestNodeRef again;
    ZuStorageRef(store) >> again;
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(again->value, 12);
    EXPECT_TRUE(again->name == ZuAtomRef("n"));
}

TEST_F(StorageUnknownDataTest, ObjectsWithNothingUnknownKeepNoTree)
{
    ZuTestNodeRef node = ZuTestNode::Make(4);
    ZuObjectRef back = RoundTrip(node, ZuTestNodeRef::RetRuntime());
    ASSERT_TRUE(back.IsValid());
    store->StartStoring();
    store->StoreObject(node);
    const Bytes first = store->Bytes();
    store->StartStoring();
    store->StoreObject(back);
    EXPECT_EQ(store->Bytes(), first);
}

TEST_F(StorageUnknownDataTest, DataSlotObjectsTravelByName)
{
    ZuDataSlotRef slot = ZuNew<ZuDataSlot>();
    ZuTestNodeRef shared = ZuTestNode::Make(99);
    slot->InsertField(ZuAtomRef("Shared Node"), shared);

    ZuTestNodeRef node = ZuTestNode::Make(1);
    node->a = shared;
    store->SetDataSlot(slot);
    store->StartStoring();
    store->StoreObject(node);
    const Bytes bytes = store->Bytes();
    Bytes slot_item = {0x44, 0x50, 11};
    Bytes name = Text("Shared Node");
    slot_item.insert(slot_item.end(), name.begin(), name.end());
    EXPECT_NE(Find(bytes, slot_item), std::string::npos);

    store->StartRestoring(bytes);
    ZuTestNodeRef back;
    ZuStorageRef(store) >> back;
    ASSERT_TRUE(back.IsValid());
    EXPECT_TRUE(back->a == shared);

    // Without the slot the field is not found: the handle stays empty.
    store->RemoveDataSlot(slot);
    EXPECT_TRUE(store->RetDataSlot(0).IsInvalid());
    store->StartRestoring(bytes);
    ZuTestNodeRef lost;
    ZuStorageRef(store) >> lost;
    ASSERT_TRUE(lost.IsValid());
    EXPECT_TRUE(lost->a.IsInvalid());
}

TEST(StorageDeathTest, OnlyDataSlotZeroExists)
{
    ZuviStartRuntime();
    ZuTestStorageRef store = ZuTestStorage::Make();
    EXPECT_DEATH(store->RetDataSlot(1), "Failed assertion: index == 0");
    store = static_cast<ZuTestStorage*>(nullptr);
    ZuviStopRuntime();
}

} // namespace

namespace {

class StoragePhantomTest : public StorageRoundTripTest {};

TEST_F(StoragePhantomTest, PhantomIsWrittenInPlaceWithItsRootAndPath)
{
    ZuTestNodeRef root = ZuTestNode::Make(8);
    ZuPhantomRef phantom = ZuNew<ZuPhantom>();
    phantom->Initialise(root, ZuAtomPathRef("some.data"), true);
    ZuObjectRef held;
    static_cast<ZuObjectRef&>(held) = phantom;
    store->StartStoring();
    store->StoreObject(held);
    const Bytes bytes = store->Bytes();
    // 45, then at once the phantom's own data: no object record for it.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0x45);
    EXPECT_EQ(bytes[1], 0x80);

    store->StartRestoring(bytes);
    ZuObjectRef back;
    store->RestoreObject(back, ZuRuntimeRef());
    ASSERT_TRUE(back.RetRawObject() != nullptr);
    ZuPhantom* copy = static_cast<ZuPhantom*>(back.RetRawObject());
    ASSERT_TRUE(copy->IsA(ZuPhantomRef::RetRuntime()));
    EXPECT_TRUE(copy->IsConstObject());
    ASSERT_TRUE(copy->RetRoot().IsValid());
    EXPECT_EQ(ZuTestNodeRef(copy->RetRoot())->value, 8);
    EXPECT_TRUE(ZuAtomRef(copy->RetPath()->RetString()) == ZuAtomRef("some.data"));
    EXPECT_EQ(store->Remaining(), 0u);
}

TEST_F(StoragePhantomTest, WhereAClassIsExpectedAPhantomGivesWayToWhatItStandsFor)
{
    // The phantom's root is a data slot (stored with it) whose fields the
    // paths name: a node, a string, nothing.
    ZuDataSlotRef root(ZuNew<ZuDataSlot>());
    ZuTestNodeRef node = ZuTestNode::Make(4);
    root->InsertField("node", node);
    root->InsertField("text", ZuStringRef("not a node"));
    struct Case {
        const char* path;
        bool refused;
        int value; // of the node read, 0: an empty handle
    } const cases[] = {{"node", false, 4}, {"text", true, 0}, {"missing", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ZuPhantomRef phantom = ZuNew<ZuPhantom>();
        phantom->Initialise(root, ZuAtomPathRef(c.path), false);
        store->StartStoring();
        store->StoreObject(ZuObjectRef(phantom.RetRawObject()));
        const Bytes bytes = store->Bytes();
        phantom.RetRawObject()->Delete(); // -> would reach the target

        // Read where any object may stand, it stays a phantom.
        store->StartRestoring(bytes);
        ZuObjectRef any;
        store->RestoreObject(any, ZuRuntimeRef());
        EXPECT_TRUE(any.RetRawObject()->IsA(ZuPhantomRef::RetRuntime()));

        // Read as a node, the handle holds what the phantom stands for.
        store->StartRestoring(bytes);
        ZuTestNodeRef typed;
        if (c.refused) {
            EXPECT_THROW(ZuStorageRef(store) >> typed, ZuExcStream);
            continue;
        }
        ZuStorageRef(store) >> typed;
        EXPECT_FALSE(typed.IsPhantom());
        if (c.value == 0) {
            EXPECT_TRUE(typed.IsInvalid());
        } else {
            ASSERT_TRUE(typed.IsValid());
            EXPECT_TRUE(typed.RetRawObject()->IsA(ZuTestNodeRef::RetRuntime()));
            EXPECT_EQ(c.value, typed->value);
            EXPECT_NO_THROW(ZuTestNodeRef(ZuObjectRef(typed)));
        }
    }
    store->StartStoring();
    root->Delete();
    node->Delete();
}

TEST_F(StoragePhantomTest, APhantomLeadingBackToItselfEndsAndIsRefusedWhereAClassIsExpected)
{
    // Phantoms whose root is a data slot holding, in the fields their paths
    // name, phantoms of the same root: they lead back at once or through a
    // second phantom. The storage writes them as it writes any phantom.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> fields; // field, its phantom's path
    } const cases[] = {
        {"itself", {{"loop", "loop"}}},
        {"through another", {{"loop", "back"}, {"back", "loop"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZuDataSlotRef root(ZuNew<ZuDataSlot>());
        ZuTestNodeRef node = ZuTestNode::Make(6);
        root->InsertField("node", node);
        for (const auto& f : c.fields) {
            ZuPhantomRef inner = ZuNew<ZuPhantom>();
            inner->Initialise(root, ZuAtomPathRef(f.second), false);
            root->InsertField(f.first, ZuObjectRef(inner.RetRawObject()));
        }
        ZuPhantomRef phantom = ZuNew<ZuPhantom>();
        phantom->Initialise(root, ZuAtomPathRef("loop"), false);
        EXPECT_EQ(phantom.Resolve(), nullptr);
        EXPECT_TRUE(phantom.RetRawObject()->LeadsBack());
        store->StartStoring();
        store->StoreObject(ZuObjectRef(phantom.RetRawObject()));
        const Bytes bytes = store->Bytes();

        // Read where any object may stand, it is a phantom that resolves to
        // nothing, at once.
        store->StartRestoring(bytes);
        ZuObjectRef any;
        store->RestoreObject(any, ZuRuntimeRef());
        ASSERT_TRUE(any.RetRawObject() != nullptr);
        EXPECT_TRUE(any.RetRawObject()->IsA(ZuPhantomRef::RetRuntime()));
        EXPECT_TRUE(any.IsInvalid());
        EXPECT_TRUE(static_cast<ZuPhantom*>(any.RetRawObject())->LeadsBack());
        ZuDataSlotRef read_root(static_cast<ZuPhantom*>(any.RetRawObject())->RetRoot());
        ZuObjectRef held;
        ASSERT_TRUE(read_root->GetField(ZuAtomRef("loop"), held));
        EXPECT_TRUE(held.IsInvalid());
        EXPECT_EQ(store->Remaining(), 0u);

        // Where a node is expected, it is bad data: the node the slot held,
        // made by the read, is deleted with the rest.
        const unsigned made = ZuTestNode::made, deleted = ZuTestNode::deleted;
        store->StartRestoring(bytes);
        ZuTestNodeRef typed;
        EXPECT_THROW(ZuStorageRef(store) >> typed, ZuExcStream);
        EXPECT_TRUE(typed.RetRawObject() == nullptr);
        EXPECT_EQ(ZuTestNode::made - made, 1u);
        EXPECT_EQ(ZuTestNode::deleted - deleted, 1u);
        store->StartStoring();
        read_root->Delete();
        root->Delete();
        node->Delete();
    }
}

TEST_F(StoragePhantomTest, AChainOfPhantomsReadsInStepsItsLengthCounts)
{
    // A slot whose fields f1 ... f40 are phantoms of the same slot naming
    // f2 ... f41, and f41 a node: the record is a few kilobytes, and each
    // read walks every phantom's path a few times at most (not 2 to the
    // power of the chain's length).
    const unsigned kLinks = 40;
    ZuDataSlotRef root(ZuNew<ZuDataSlot>());
    ZuTestNodeRef node = ZuTestNode::Make(9);
    root->InsertField(ZuAtomRef(("f" + std::to_string(kLinks + 1)).c_str()), node);
    for (unsigned i = kLinks; i >= 1; i--) {
        ZuPhantomRef link = ZuNew<ZuPhantom>();
        link->Initialise(root, ZuAtomPathRef(("f" + std::to_string(i + 1)).c_str()), false);
        root->InsertField(ZuAtomRef(("f" + std::to_string(i)).c_str()),
                          ZuObjectRef(link.RetRawObject()));
    }
    ZuObjectRef first;
    ASSERT_TRUE(root->GetField(ZuAtomRef("f1"), first));
    store->StartStoring();
    store->StoreObject(first);
    const Bytes bytes = store->Bytes();
    EXPECT_LT(bytes.size(), 8192u);

    // Untyped, a phantom that resolves to the node through the 40.
    unsigned long long before = ZuPhantom::ResolutionsTaken();
    store->StartRestoring(bytes);
    ZuObjectRef any;
    store->RestoreObject(any, ZuRuntimeRef());
    ASSERT_TRUE(any.RetRawObject() != nullptr);
    EXPECT_TRUE(any.RetRawObject()->IsA(ZuPhantomRef::RetRuntime()));
    ASSERT_TRUE(any.IsValid());
    EXPECT_EQ(ZuTestNodeRef(ZuObjectRef(any.Resolve()))->value, 9);
    EXPECT_LE(ZuPhantom::ResolutionsTaken() - before, 20u * kLinks);
    ZuDataSlotRef read_root(static_cast<ZuPhantom*>(any.RetRawObject())->RetRoot());

    // Where a node is expected, the node itself.
    before = ZuPhantom::ResolutionsTaken();
    store->StartRestoring(bytes);
    ZuTestNodeRef typed;
    ZuStorageRef(store) >> typed;
    EXPECT_FALSE(typed.IsPhantom());
    ASSERT_TRUE(typed.IsValid());
    EXPECT_EQ(typed->value, 9);
    EXPECT_LE(ZuPhantom::ResolutionsTaken() - before, 20u * kLinks);
    EXPECT_EQ(store->Remaining(), 0u);

    store->StartStoring();
    read_root->Delete();
    root->Delete();
    node->Delete();
}

} // namespace

// ---- phantoms among what a reader skips --------------------------------------

// A later version of the node with one more field, an object, and a number:
// an older reader skips both, whatever the object is.
ZU_HANDLE(ZuTestNod3, ZuTestNode)
class ZuTestNod3 : public ZuTestNode {
    ZU_CLASS(ZuTestNod3, ZuTestNode)
public:
    ZuTestNod3() {}
    ZuObjectRef extra;

    void Delete() override
    {
        extra = nullptr;
        ZuTestNode::Delete();
    }

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        static ZuStorageSync record("<ZuTestNode value a b name>");
        ZuObject::StoreInstance(s);
        s << record << ZuStorageSync::begin << value << a << b << name << extra << 9
          << ZuStorageSync::end;
    }
};
ZU_CLASS_END(ZuTestNod3)
ZU_IMPLEMENT_CLASS(ZuTestNod3, "tests/storage", ZU_CLASS_PLAIN)

namespace {

// The bytes with `item` put at the end of the phantom's block, after its
// last field (is_const, false: 08) and before its end (FD).
Bytes WithItemInPhantom(Bytes bytes, const Bytes& item)
{
    std::size_t const record = Find(bytes, Text("<ZuPhantom"));
    std::size_t const end = Find(bytes, {0x08, 0xFD}, record);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos)
        return bytes;
    bytes.insert(bytes.begin() + std::ptrdiff_t(end + 1), item.begin(), item.end());
    return bytes;
}

TEST_F(StorageUnknownDataTest, PhantomsAreWrittenBackWhereTheyWereRead)
{
    // A newer node holds a phantom, in the field an older reader skips or
    // in one it reads; the phantom's own block holds an item its reader
    // skips, or not. Read by the older class and stored again, twice, the
    // bytes are those read: nothing moves out of the phantom or before it.
    struct Case {
        const char* name;
        bool skipped; // the phantom is in the field the older reader skips
        bool inside;  // its block holds an item its reader skips
    } const cases[] = {
        {"skipped", true, false},
        {"skipped, with an item it skips", true, true},
        {"read, with an item it skips", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZuTestNod3Ref root = ZuNew<ZuTestNod3>();
        root->value = 8;
        ZuPhantomRef phantom = ZuNew<ZuPhantom>();
        phantom->Initialise(root, ZuAtomPathRef("some.data"), false);
        ZuTestNod3Ref newer = ZuNew<ZuTestNod3>();
        newer->value = 12;
        (c.skipped ? newer->extra : newer->a) = ZuObjectRef(phantom.RetRawObject());
        store->StartStoring();
        store->StoreObject(newer);
        Bytes written = RenamedIn(store->Bytes(), "ZuTestNod3", "ZuTestNode");
        if (c.inside)
            written = WithItemInPhantom(written, {0x15, 0x07});

        Bytes bytes = written;
        for (int round = 1; round <= 2; round++) {
            SCOPED_TRACE(round);
            store->StartRestoring(bytes);
            ZuTestNodeRef older;
            ZuStorageRef(store) >> older;
            ASSERT_TRUE(older.IsValid());
            EXPECT_EQ(older->value, 12);
            EXPECT_EQ(store->Remaining(), 0u);
            if (!c.skipped) {
                ASSERT_TRUE(older->a.RetRawObject()->IsA(ZuPhantomRef::RetRuntime()));
                const ZuPhantom* read = static_cast<ZuPhantom*>(older->a.RetRawObject());
                EXPECT_TRUE(ZuAtomRef(read->RetPath()->RetString()) == ZuAtomRef("some.data"));
                EXPECT_EQ(ZuTestNodeRef(read->RetRoot())->value, 8);
            }
            store->StartStoring();
            store->StoreObject(older);
            bytes = store->Bytes();
            EXPECT_EQ(bytes, written);
        }
        store->StartStoring();
        newer->Delete();
        root->Delete();
        phantom.RetRawObject()->Delete();
    }
}

} // namespace

// ---- restoring throws only stream errors -------------------------------------

#include "si/memzone.h"

// A class whose reading fails with the exception the test chooses, after
// it has read a node of its own.
ZU_HANDLE(ZuTestFailing, ZuObject)
class ZuTestFailing : public ZuObject {
    ZU_CLASS(ZuTestFailing, ZuObject)
public:
    ZuTestFailing() {}
    static int failure;
    ZuObjectRef held;

protected:
    void StoreInstance(const ZuStorageRef& storage) override
    {
        ZuObject::StoreInstance(storage);
        storage->StoreObject(held);
    }
    void RestoreInstance(const ZuStorageRef& storage) override
    {
        ZuObject::RestoreInstance(storage);
        storage->RestoreObject(held, ZuRuntimeRef());
        switch (failure) {
        case 1:
            throw ZuExcObject(ZuExcObject::ZU_OBJ_WRONG_CLASS, held.Resolve());
        case 2:
            throw ZuExcAccess(ZuExcAccess::ZU_ACCESS_OUT_OF_RANGE);
        case 3:
            throw ZuExcMemory(ZuExcMemory::ZU_MEM_NO_MEMORY, nullptr, __LINE__, __FILE__);
        }
    }
};
ZU_CLASS_END(ZuTestFailing)
ZU_IMPLEMENT_CLASS(ZuTestFailing, "tests/storage", ZU_CLASS_PLAIN)
int ZuTestFailing::failure = 0;

namespace {

TEST_F(StorageRoundTripTest, OtherLibraryExceptionsWhileReadingBecomeStreamErrors)
{
    for (int failure : {1, 2, 3}) {
        SCOPED_TRACE(failure);
        ZuTestFailingRef failing = ZuObjectRef(
            ZuClassFactory::New(ZuTestFailingRef::RetRuntime(), nullptr, __LINE__, __FILE__));
        failing->held = ZuTestNode::Make(5);
        ZuTestNodeRef outer = ZuTestNode::Make(1);
        outer->a = failing;
        store->StartStoring();
        store->StoreObject(outer);
        const unsigned made = ZuTestNode::made;
        const unsigned deleted = ZuTestNode::deleted;
        ZuTestFailing::failure = failure;
        store->StartRestoring(store->Bytes());
        ZuObjectRef back;
        EXPECT_THROW(store->RestoreObject(back, ZuRuntimeRef()), ZuExcStream);
        ZuTestFailing::failure = 0;
        EXPECT_TRUE(back.IsInvalid());
        // The nodes made by the failed read were taken apart.
        EXPECT_EQ(ZuTestNode::made - made, ZuTestNode::deleted - deleted);
    }
}

// The in-use bytes of the standard zones and the live handles: what a
// repeated operation must leave as it found.
struct Footprint {
    std::uint64_t bytes = 0;
    unsigned handles = 0;
    static Footprint Now()
    {
        ZuObjectRef::RealiseDeletions();
        Footprint f;
        for (ZuMemZone* zone : {Zuvi_data_zone, Zuvi_app_zone, Zuvi_temp_zone, Zuvi_iface_zone})
            f.bytes += zone->RetTotalBytes() - zone->RetFreeBytes();
        f.handles = ZuObjectRef::RetLiveHandleCount();
        return f;
    }
};

// Reading a newer file keeps the fields an older class skips as a list tree
// on each object; the trees go with their objects (they leaked on every
// load: a tree held a handle to itself).
TEST_F(StorageUnknownDataTest, LoadingNewerFilesLeavesTheZonesAsTheyWere)
{
    ZuTestNodeRef first, previous;
    for (int i = 0; i < 3; i++) {
        ZuTestNodeRef node = ZuObjectRef(
            ZuClassFactory::New(ZuTestNod2Ref::RetRuntime(), nullptr, __LINE__, __FILE__));
        node->value = i;
        if (previous.IsValid())
            previous->a = node;
        else
            first = node;
        previous = node;
    }
    store->StartStoring();
    store->StoreObject(first);
    const Bytes newer = RenamedIn(store->Bytes(), "ZuTestNod2", "ZuTestNode");
    first = previous = ZuTestNodeNull;

    auto load = [&] {
        store->StartRestoring(newer);
        ZuTestNodeRef back;
        ZuStorageRef(store) >> back;
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(ZuTestNodeRef(ZuTestNodeRef(back->a)->a)->value, 2);
        store->StartStoring(); // the storage lets go of what it read
        back = ZuTestNodeNull;
        ZuObjectRef::RealiseDeletions();
    };
    load();
    const Footprint before = Footprint::Now();
    for (int i = 0; i < 1000; i++)
        load();
    const Footprint after = Footprint::Now();
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.bytes, before.bytes);
}

} // namespace
