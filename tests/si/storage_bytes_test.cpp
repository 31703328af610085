// The bytes of a stored graph that holds every kind of item a document
// holds (nodes, names, strings, atom paths, values, arrays, dictionaries,
// attributes, observer links, a subclass with fields of its own): they are
// those the storage has always written, and a graph read back, compared
// field by field and stored again gives them once more, whichever way the
// storage hands its bytes over.
#include "si/storage.h"

#include "si/array.h"
#include "si/atompath.h"
#include "si/carbon.h"
#include "si/classfactory.h"
#include "si/dict.h"
#include "si/except.h"
#include "si/rtclass.h"
#include "si/string.h"
#include "si/values.h"
#include "tests/support/objmodel.h"
#include "tests/support/storagetest.h"
#include "w32/copyprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

// An observer the graph's nodes report to.
ZU_HANDLE(TBytesObserver, ZuObject)
class TBytesObserver : public ZuObject {
    ZU_CLASS(TBytesObserver, ZuObject)
public:
    TBytesObserver() {}
    bool OnEvent(const ZuObjectRef&, unsigned) { return true; }
};
ZU_CLASS_END(TBytesObserver)
ZU_IMPLEMENT_CLASS(TBytesObserver, "tests/storage_bytes", ZU_CLASS_PLAIN)
ZU_EXPORT_OBSERVER(TBytesObserver, OnEvent)

// A storage over memory whose windows are small and of changing sizes (0 to
// 6 bytes): items fall across their ends, and the raw calls serve what a
// window cannot, as a storage over pieces of memory would.
ZU_HANDLE(TPieceStorage, ZuStorage)
class TPieceStorage : public ZuStorage {
    ZU_CLASS(TPieceStorage, ZuStorage)
public:
    TPieceStorage() {}
    // Whether the storage tells the bytes it has left (a reader may size
    // its tables after them); one that does not stands for the plain path.
    void SetTellsWhatIsLeft(bool tells) { tells_left = tells; }
    void StartStoring()
    {
        SetStorageMode(ZU_STORAGE_REMOTE);
        SetOutputWindow(nullptr, 0);
        out.clear();
        flushed = room;
    }
    void StartRestoring(const std::vector<unsigned char>& bytes)
    {
        SetStorageMode(ZU_STORAGE_REMOTE);
        SetInputWindow(nullptr, 0);
        in = bytes;
        DropPushedBack();
        SetInputWindow(in.data(), 0);
    }
    const std::vector<unsigned char>& Bytes()
    {
        Flush();
        return out;
    }
    std::size_t Remaining() const { return in.size() - Pos(); }
    std::uint64_t RetRemainingData() const override
    {
        return tells_left ? Remaining() : ZuStorage::RetRemainingData();
    }
    void StoreData(const void* data, unsigned int size) override
    {
        Flush();
        const unsigned char* p = static_cast<const unsigned char*>(data);
        out.insert(out.end(), p, p + size);
        SetOutputWindow(room, out.size() % 7);
        flushed = room;
    }
    void RestoreData(void* data, unsigned int size) override
    {
        std::size_t pos = Pos();
        if (size > in.size() - pos)
            throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
        std::memcpy(data, in.data() + pos, size);
        pos += size;
        SetInputWindow(in.data() + pos, std::min<std::size_t>(pos * 5 % 7, in.size() - pos));
    }

private:
    std::size_t Pos() const { return std::size_t(RetInputWindow() - in.data()); }
    // The bytes the writer put in the room join the others.
    void Flush()
    {
        if (!RetOutputWindow())
            return;
        out.insert(out.end(), flushed, RetOutputWindow());
        flushed = RetOutputWindow();
    }

    std::vector<unsigned char> out;
    std::vector<unsigned char> in;
    unsigned char room[8];
    unsigned char* flushed = room;
    bool tells_left = true;
};
ZU_CLASS_END(TPieceStorage)
ZU_IMPLEMENT_CLASS(TPieceStorage, "tests/storage_bytes", ZU_CLASS_PLAIN)

// A storage that counts the bytes it writes and keeps none (a small room of
// its own is its window): its output takes no memory.
ZU_HANDLE(TCountStorage, ZuStorage)
class TCountStorage : public ZuStorage {
    ZU_CLASS(TCountStorage, ZuStorage)
public:
    TCountStorage() {}
    void StartStoring()
    {
        SetStorageMode(ZU_STORAGE_REMOTE);
        SetOutputWindow(room, sizeof room);
        counted = 0;
    }
    std::size_t Count() const { return counted + std::size_t(RetOutputWindow() - room); }
    void StoreData(const void*, unsigned int size) override
    {
        counted += std::size_t(RetOutputWindow() - room) + size;
        SetOutputWindow(room, sizeof room);
    }
    void RestoreData(void*, unsigned int) override
    {
        throw ZuExcStream(ZuExcStream::ZU_STREAM_CANNOT_READ);
    }

private:
    unsigned char room[256];
    std::size_t counted = 0;
};
ZU_CLASS_END(TCountStorage)
ZU_IMPLEMENT_CLASS(TCountStorage, "tests/storage_bytes", ZU_CLASS_PLAIN)

namespace {

using Bytes = std::vector<unsigned char>;

std::uint64_t Digest(const Bytes& bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

const char* const kNames[] = {"un", "deux mots", "un nom assez long pour un enregistrement", "z"};

struct Graph {
    std::vector<ZuTestNodeRef> nodes;
    std::vector<TBytesObserverRef> observers;
};

ZuValueRef IntValue(int v)
{
    ZuValueRef value;
    value.NewValue()->SetInt32(v);
    return value;
}

ZuValueRef RealValue(double v)
{
    ZuValueRef value;
    value.NewValue()->SetReal(v);
    return value;
}

// Which nodes are of the newer class (it writes fields the node class does
// not read): none, every 17th, or all.
enum Newer { NEWER_NONE, NEWER_SOME, NEWER_ALL };

// Observer links come back attached in reading order: an observer's list
// of what it observes is written again in that order, so only graphs
// without them give the very same bytes on their first storing again.
void Build(Graph& g, int n, Newer newer, bool links)
{
    for (int i = 0; i < 3; i++)
        g.observers.push_back(ZuNew<TBytesObserver>());
    g.nodes.resize(n);
    for (int i = 0; i < n; i++) {
        const bool newer_node = newer == NEWER_ALL || (newer == NEWER_SOME && i % 17 == 5);
        g.nodes[i] = newer_node ? ZuTestNodeRef(ZuNew<ZuTestNod2>()) : ZuTestNode::Make(0);
        g.nodes[i]->value = (i * 7919) % 200003 - 100000 + (i % 3 == 0 ? 0 : i % 7);
        if (i % 4 == 0)
            g.nodes[i]->name = ZuAtomRef(kNames[(i / 4) % 4]);
    }
    for (int i = 0; i < n; i++) {
        ZuTestNodeRef node = g.nodes[i];
        node->a = g.nodes[(i + 1) % n];
        switch (i % 9) {
        case 0:
            node->b = g.nodes[(i * 31 + 17) % n];
            break;
        case 1:
            node->b = ZuStringRef(("texte " + std::to_string(i)).c_str());
            break;
        case 2:
            node->b = ZuAtomPathRef("def.notify_Modify");
            break;
        case 3:
            node->b = IntValue(i * 1000 - 70000);
            break;
        case 4:
            node->b = RealValue(i / 3.0);
            break;
        case 5: {
            ZuArrayRef array(ZuNew<ZuArray>());
            array->SetSize(4);
            array[0] = g.nodes[(i * 7) % n];
            array[2] = ZuStringRef("dans un tableau");
            array[3] = array[0];
            node->b = array;
            break;
        }
        case 6: {
            ZuDictRef dict(ZuNew<ZuDict>());
            dict->Insert(ZuAtomRef("k1"), g.nodes[(i * 3) % n]);
            dict->Insert(ZuAtomRef("k2"), ZuStringRef("valeur"));
            node->b = dict;
            break;
        }
        case 7:
            break;
        default:
            node->b = ZuAtomRef(kNames[i % 4]);
            break;
        }
        if (i % 11 == 0) {
            node->SetAttribute("couleur", ZuStringRef("rouge"));
            node->SetAttribute("poids", IntValue(i));
        }
        if (links && i % 13 == 0)
            node->AttachObserver(g.observers[i % 3], ZuAtomRef("changed"), ZuAtomRef("OnEvent"),
                                 unsigned(i));
    }
}

void TakeApart(Graph& g)
{
    for (auto& node : g.nodes) {
        if (node.IsInvalid())
            continue;
        ZuObjectRef b = node->b;
        if (b.IsValid() && b->IsKindOf(ZuArrayRef::RetRuntime()))
            ZuArrayRef(b)->RemoveAll();
        if (b.IsValid() && b->IsKindOf(ZuDictRef::RetRuntime()))
            ZuDictRef(b)->RemoveAll();
        node->Delete();
    }
    for (auto& o : g.observers)
        o->Delete();
    g.nodes.clear();
    g.observers.clear();
}

// Compares two graphs item by item; `seen` pairs the objects met, so that a
// shared object must be shared in the copy too.
class Compare {
public:
    void Same(const ZuObjectRef& x, const ZuObjectRef& y)
    {
        ASSERT_EQ(x.IsValid(), y.IsValid());
        if (x.IsInvalid())
            return;
        ZuObject* const ox = x.Resolve();
        ZuObject* const oy = y.Resolve();
        auto found = seen.find(ox);
        if (found != seen.end()) {
            EXPECT_EQ(found->second, oy);
            return;
        }
        seen[ox] = oy;
        // The newer node class is read back as the older one (the stream
        // renames it).
        const bool nodes = ox->IsKindOf(ZuTestNodeRef::RetRuntime());
        ASSERT_TRUE(nodes ? oy->IsKindOf(ZuTestNodeRef::RetRuntime())
                          : ox->RetRuntime() == oy->RetRuntime())
            << ox->RetRuntime()->RetClassName();
        if (ox->IsKindOf(ZuAtomRef::RetRuntime())) {
            EXPECT_EQ(ox, oy); // atoms are unique by text
            return;
        }
        if (ox->IsKindOf(ZuTextRef::RetRuntime())) {
            EXPECT_TRUE(ZuAtomRef(ZuTextRef(x)->RetString()) ==
                        ZuAtomRef(ZuTextRef(y)->RetString()));
        } else if (nodes) {
            ZuTestNodeRef nx(x), ny(y);
            EXPECT_EQ(nx->value, ny->value);
            EXPECT_TRUE(nx->name == ny->name);
            Same(nx->a, ny->a);
            Same(nx->b, ny->b);
        } else if (ox->IsKindOf(ZuArrayRef::RetRuntime())) {
            ZuArrayRef ax(x), ay(y);
            ASSERT_EQ(ax->TotalCount(), ay->TotalCount());
            for (unsigned i = 0; i < ax->TotalCount(); i++)
                Same(ZuObjectRef(ax[i]), ZuObjectRef(ay[i]));
        } else if (ox->IsKindOf(ZuDictRef::RetRuntime())) {
            ZuDictRef dx(x), dy(y);
            for (unsigned i = 0;; i++) {
                ZuObjectRef kx, vx, ky, vy;
                const bool has = dx->Get(i, kx, vx);
                ASSERT_EQ(has, dy->Get(i, ky, vy));
                if (!has)
                    break;
                EXPECT_TRUE(kx == ky);
                Same(vx, vy);
            }
        }
        // Every object: attributes and observer links.
        ASSERT_EQ(ox->CountAttributes(), oy->CountAttributes());
        for (unsigned i = 0; i < ox->CountAttributes(); i++) {
            ZuObjectRef kx, vx, ky, vy;
            ASSERT_TRUE(ox->GetAttribute(i, kx, vx));
            ASSERT_TRUE(oy->GetAttribute(i, ky, vy));
            EXPECT_TRUE(kx == ky);
            Same(vx, vy);
        }
        ASSERT_EQ(ox->CountAttached(), oy->CountAttached());
        for (unsigned i = 0; i < ox->CountAttached(); i++) {
            ZuAtomRef ex, ax, ey, ay;
            ZuObjectRef wx, wy;
            unsigned ix = 0, iy = 0;
            ASSERT_TRUE(ox->GetAttached(i, ex, ax, wx, ix));
            ASSERT_TRUE(oy->GetAttached(i, ey, ay, wy, iy));
            EXPECT_TRUE(ex == ey);
            EXPECT_TRUE(ax == ay);
            EXPECT_EQ(ix, iy);
            Same(wx, wy);
        }
    }

private:
    std::map<const ZuObject*, const ZuObject*> seen;
};

// The stream as an older program, which knows the node class only, would
// have written it: the newer class's fields stay in it as unknown data.
Bytes Renamed(Bytes bytes)
{
    const char from[] = "ZuTestNod2";
    const char to[] = "ZuTestNode";
    std::size_t const n = sizeof from - 1;
    for (std::size_t i = 0; i + n <= bytes.size(); i++)
        if (std::memcmp(bytes.data() + i, from, n) == 0)
            std::memcpy(bytes.data() + i, to, n);
    return bytes;
}

class StorageBytesTest : public ZuviRuntimeTest {};

// What the storage wrote for this graph before any of its speed work, and
// for the graph read back from it; a change here changes every stored
// document.
const std::size_t kGraphSize = 68790;
const std::uint64_t kGraphDigest = 0x46237106a84ce2bbull;
const std::size_t kReadBackSize = 65854;
const std::uint64_t kReadBackDigest = 0x2b97552cb2c2c984ull;

TEST_F(StorageBytesTest, GraphIsWrittenAsItAlwaysWas)
{
    Graph g;
    Build(g, 700, NEWER_SOME, true);
    ZuTestStorageRef store = ZuTestStorage::Make();
    store->StartStoring();
    store->StoreObject(g.nodes[0]);
    const Bytes bytes = store->Bytes();
    EXPECT_EQ(kGraphSize, bytes.size());
    EXPECT_EQ(kGraphDigest, Digest(bytes)) << std::hex << Digest(bytes);
    // In place, the bytes are written with a few calls only.
    EXPECT_LT(store->RetRawCalls(), 20u);
    // Item by item through StoreData, they are the same.
    store->SetInPlace(false);
    store->StartStoring();
    store->StoreObject(g.nodes[0]);
    EXPECT_TRUE(store->Bytes() == bytes);
    EXPECT_GT(store->RetRawCalls(), 10000u);
    store->SetInPlace(true);

    store->StartStoring();
    TakeApart(g);

    // A graph with observer links but no class that writes more than it
    // reads, read back and stored again, twice: the second time changes
    // nothing more.
    Build(g, 700, NEWER_NONE, true);
    store->StartStoring();
    store->StoreObject(g.nodes[0]);
    Bytes again = store->Bytes();
    std::vector<ZuObjectRef> roots;
    for (int round = 0; round < 2; round++) {
        store->StartRestoring(again);
        ZuObjectRef back;
        store->RestoreObject(back, ZuTestNodeRef::RetRuntime());
        ASSERT_TRUE(back.IsValid());
        roots.push_back(back);
        store->StartStoring();
        store->StoreObject(back);
        if (round == 0) {
            EXPECT_EQ(kReadBackSize, store->Bytes().size());
            EXPECT_EQ(kReadBackDigest, Digest(store->Bytes()))
                << std::hex << Digest(store->Bytes());
        } else {
            EXPECT_TRUE(store->Bytes() == again);
        }
        again = store->Bytes();
    }
    store->StartStoring();
    for (const ZuObjectRef& root : roots) {
        Graph copy;
        ZuTestNodeRef n = root;
        for (std::size_t i = 0; i < g.nodes.size(); i++) {
            copy.nodes.push_back(n);
            n = n->a;
        }
        TakeApart(copy);
    }
    TakeApart(g);
}

// Class records are statics that outlive the atoms: a graph stored after
// the services stopped and started again names its classes as before.
TEST(StorageBytesRestartTest, ClassRecordsAreNamedAgainAfterARestart)
{
    Bytes first;
    for (int round = 0; round < 2; round++) {
        ZuviStartRuntime();
        {
            Graph g;
            Build(g, 60, NEWER_SOME, true);
            ZuTestStorageRef store = ZuTestStorage::Make();
            store->StartStoring();
            store->StoreObject(g.nodes[0]);
            if (round == 0)
                first = store->Bytes();
            else
                EXPECT_TRUE(store->Bytes() == first);
            store->StartStoring();
            TakeApart(g);
        }
        ZuviStopRuntime();
    }
}

// Reads the bytes back through storages that hand them over in place, in
// small pieces or by call, and through a carbon copy (whose bytes lie in
// many blocks): each time the graph is the original's, field by field, and
// gives the same bytes when stored again.
void ReadBackAndStoreAgain(const Graph& g, const Bytes& bytes)
{
    // In place, then item by item through RestoreData and StoreData.
    ZuTestStorageRef store = ZuTestStorage::Make();
    std::vector<ZuObjectRef> roots;
    // Through small windows.
    TPieceStorageRef pieces = ZuNew<TPieceStorage>();
    pieces->StartRestoring(bytes);
    ZuObjectRef read;
    pieces->RestoreObject(read, ZuTestNodeRef::RetRuntime());
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(0u, pieces->Remaining());
    Compare().Same(g.nodes[0], read);
    pieces->StartStoring();
    pieces->StoreObject(read);
    EXPECT_TRUE(pieces->Bytes() == bytes);
    pieces->StartStoring();
    pieces->Delete();
    roots.push_back(read);

    for (bool in_place : {true, false}) {
        SCOPED_TRACE(in_place);
        store->SetInPlace(in_place);
        store->StartRestoring(bytes);
        ZuObjectRef back;
        store->RestoreObject(back, ZuTestNodeRef::RetRuntime());
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(0u, store->Remaining());
        Compare().Same(g.nodes[0], back);
        store->StartStoring();
        store->StoreObject(back);
        EXPECT_TRUE(store->Bytes() == bytes);
        roots.push_back(back);
    }

    ZuCarbonCopyRef cc = ZuNew<ZuCarbonCopy>();
    cc->SetRawData(bytes.data(), unsigned(bytes.size()));
    ZuObjectRef again;
    cc->RestoreObject(again, ZuTestNodeRef::RetRuntime());
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(0u, cc->RetRemainingData());
    Compare().Same(g.nodes[0], again);
    cc->StartStoring();
    cc->StoreObject(again);
    Bytes copied(cc->RetRawDataSize());
    ASSERT_TRUE(cc->ExtractRawData(copied.data(), unsigned(copied.size())));
    EXPECT_TRUE(copied == bytes);

    store->StartStoring();
    cc->StartStoring();
    cc->Delete();
    roots.push_back(again);
    for (const ZuObjectRef& root : roots) {
        Graph copy;
        ZuTestNodeRef n = root;
        for (std::size_t i = 0; i < g.nodes.size(); i++) {
            copy.nodes.push_back(n);
            n = n->a;
        }
        TakeApart(copy);
    }
}

// A graph of 700 nodes stored, read back (under the newer classes' names
// when `renamed`) and stored again; then taken apart.
void StoreReadBackAndStoreAgain(Newer newer, bool renamed)
{
    Graph g;
    Build(g, 700, newer, false);
    ZuTestStorageRef store = ZuTestStorage::Make();
    store->StartStoring();
    store->StoreObject(g.nodes[0]);
    ReadBackAndStoreAgain(g, renamed ? Renamed(store->Bytes()) : store->Bytes());
    store->StartStoring();
    TakeApart(g);
}

TEST_F(StorageBytesTest, GraphReadBackIsTheSameAndStoresTheSameBytes)
{
    StoreReadBackAndStoreAgain(NEWER_NONE, false);
}

TEST_F(StorageBytesTest, FieldsOfANewerClassAreKeptAndWrittenBackInPlace)
{
    StoreReadBackAndStoreAgain(NEWER_ALL, true);
}

// A tree of `count` nodes (node i's links go to nodes 2i + 1 and 2i + 2),
// named from a few names; a node with no second link holds a string
// instead, of `text_bytes` bytes, so that the stream takes more or fewer
// bytes an object. Every third such string is the one of the node before,
// which the reader finds again by its identifier.
ZuTestNodeRef BigTree(int count, const std::function<std::size_t(int)>& text_bytes)
{
    std::vector<ZuTestNodeRef> nodes(static_cast<std::size_t>(count));
    ZuStringRef last;
    for (int i = count - 1; i >= 0; --i) {
        ZuTestNodeRef node = ZuTestNode::Make(i * 37 - 5000);
        node->name = ZuAtomRef(kNames[i % 4]);
        if (2 * i + 1 < count)
            node->a = nodes[std::size_t(2 * i + 1)];
        if (2 * i + 2 < count)
            node->b = nodes[std::size_t(2 * i + 2)];
        else if (i % 3 == 0 && last.IsValid())
            node->b = last;
        else
            node->b = last =
                ZuStringRef((std::to_string(i) + std::string(text_bytes(i), 'x')).c_str());
        nodes[std::size_t(i)] = node;
    }
    return nodes[0];
}

// A reading of a big input makes room for its lists of entries at once,
// guessed from the bytes it has left, when its thread keeps none from a big
// run before. Over trees of more entries than guessed (short strings),
// fewer (long ones) and seeded mixes of both, read after the kept tables were let
// go, after a bigger reading and after a smaller one, the tree read by a
// storage that tells what it has left is the one the plain path reads (a
// storage that cannot tell, whose lists grow as the entries come): each
// stores the bytes read, and its nodes hold the same values.
TEST_F(StorageBytesTest, ABigReadingMakingRoomAtOnceReadsWhatThePlainPathReads)
{
    const auto seeded = [](unsigned seed) {
        auto engine = std::make_shared<std::mt19937>(seed);
        return [engine](int) { return std::size_t((*engine)() % 480); };
    };
    const struct {
        const char* what;
        int count;
        std::function<std::size_t(int)> text_bytes;
        bool let_go;
    } cases[] = {
        {"short strings, more entries than guessed", 70000, [](int) { return 4; }, true},
        {"long strings, after the bigger reading", 15000, [](int) { return 800; }, false},
        {"long strings, fewer entries than guessed", 15000, [](int) { return 800; }, true},
        {"seeded mix 1", 30000, seeded(1), true},
        {"seeded mix 2", 40000, seeded(2), true},
        {"short strings, after the smaller reading", 70000, [](int) { return 4; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZuTestStorageRef store = ZuTestStorage::Make();
        Bytes bytes;
        {
            const ZuTestNodeRef tree = BigTree(c.count, c.text_bytes);
            store->StartStoring();
            store->StoreObject(tree);
            bytes = store->Bytes();
            store->StartStoring();
        }
        // Big enough for room to be made.
        ASSERT_GT(bytes.size(), std::size_t(4) << 20);
        std::vector<ZuObjectRef> read(2);
        for (bool tells : {false, true}) {
            if (c.let_go)
                ZuStorage::ReleaseSpareTables();
            TPieceStorageRef pieces = ZuNew<TPieceStorage>();
            pieces->SetTellsWhatIsLeft(tells);
            pieces->StartRestoring(bytes);
            pieces->RestoreObject(read[tells], ZuTestNodeRef::RetRuntime());
            ASSERT_TRUE(read[tells].IsValid());
            EXPECT_EQ(0u, pieces->Remaining());
            pieces->Delete();
        }
        for (bool tells : {false, true}) {
            SCOPED_TRACE(tells);
            store->StartStoring();
            store->StoreObject(read[tells]);
            EXPECT_TRUE(store->Bytes() == bytes);
            store->StartStoring();
        }
        std::vector<ZuTestNodeRef> plain{ZuTestNodeRef(read[0])}, fast{ZuTestNodeRef(read[1])};
        std::size_t nodes = 0;
        while (!plain.empty() && !fast.empty()) {
            const ZuTestNodeRef p = plain.back(), f = fast.back();
            plain.pop_back();
            fast.pop_back();
            ++nodes;
            ASSERT_TRUE(p.IsValid() && f.IsValid());
            ASSERT_EQ(p->value, f->value);
            ASSERT_TRUE(p->name == f->name);
            ASSERT_EQ(p->a.IsValid(), f->a.IsValid());
            if (p->a.IsValid()) {
                plain.push_back(ZuTestNodeRef(p->a));
                fast.push_back(ZuTestNodeRef(f->a));
            }
            if (p->b.IsValid() && p->b->IsKindOf(ZuTestNodeRef::RetRuntime())) {
                plain.push_back(ZuTestNodeRef(p->b));
                fast.push_back(ZuTestNodeRef(f->b));
            }
        }
        EXPECT_EQ(std::size_t(c.count), nodes);
        store->Delete();
    }
    ZuStorage::ReleaseSpareTables();
}

// A run whose caller holds what it stores keeps no handle on the objects
// it writes (no write into them), and writes the bytes the plain path
// writes: the graph of every kind of item, as it always was; seeded trees
// of strings shared and not; and objects made for the run and dropped
// inside it, each written as a new object, as no deletion is carried out
// before the run ends (an address taken again by another object would be
// written as a reference to the first).
TEST_F(StorageBytesTest, ARunWhoseCallerHoldsWhatItStoresWritesThePlainBytes)
{
    const auto handles = [](const std::vector<ZuObjectRef>& objects) {
        std::vector<unsigned> counts;
        for (const ZuObjectRef& o : objects)
            counts.push_back(o->RetRefCount());
        return counts;
    };
    const auto seeded = [](unsigned seed) {
        auto engine = std::make_shared<std::mt19937>(seed);
        return [engine](int) { return std::size_t((*engine)() % 40); };
    };
    const struct {
        const char* what;
        std::function<ZuObjectRef(std::vector<ZuObjectRef>&)> make;
        // Stores the run's items: the root made, and what it makes meanwhile.
        std::function<void(const ZuTestStorageRef&, const ZuObjectRef&)> store;
    } cases[] = {
        {"every kind of item",
         [](std::vector<ZuObjectRef>& kept) {
             Graph g;
             Build(g, 700, NEWER_SOME, true);
             for (const auto& n : g.nodes)
                 kept.push_back(n);
             for (const auto& o : g.observers)
                 kept.push_back(o);
             return ZuObjectRef(g.nodes[0]);
         },
         [](const ZuTestStorageRef& s, const ZuObjectRef& root) { s->StoreObject(root); }},
        {"seeded tree 1",
         [&](std::vector<ZuObjectRef>& kept) {
             kept.push_back(BigTree(3000, seeded(1)));
             return kept.back();
         },
         [](const ZuTestStorageRef& s, const ZuObjectRef& root) { s->StoreObject(root); }},
        {"seeded tree 2",
         [&](std::vector<ZuObjectRef>& kept) {
             kept.push_back(BigTree(5000, seeded(2)));
             return kept.back();
         },
         [](const ZuTestStorageRef& s, const ZuObjectRef& root) { s->StoreObject(root); }},
        {"objects made and dropped inside the run",
         [](std::vector<ZuObjectRef>& kept) {
             kept.push_back(ZuTestNode::Make(1));
             return kept.back();
         },
         [](const ZuTestStorageRef& s, const ZuObjectRef& root) {
             s->StoreObject(root);
             for (int i = 0; i < 50; i++) {
                 ZuTestNodeRef made = ZuTestNode::Make(100 + i);
                 made->b = ZuStringRef(("fait " + std::to_string(i)).c_str());
                 s->StoreObject(made);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZuObjectRef> kept;
        const ZuObjectRef root = c.make(kept);
        const std::vector<unsigned> before = handles(kept);
        Bytes written[2];
        for (bool held : {false, true}) {
            ZuTestStorageRef store = ZuTestStorage::Make();
            store->SetStoredObjectsHeldByCaller(held);
            store->StartStoring();
            c.store(store, root);
            written[held] = store->Bytes();
            // While the run lasts, its table holds the objects written by a
            // handle each, or by none.
            if (held)
                EXPECT_TRUE(handles(kept) == before);
            else
                EXPECT_FALSE(handles(kept) == before);
            store->StartStoring();
            store->Delete();
        }
        EXPECT_TRUE(written[0] == written[1]);
        if (std::string(c.what) == "every kind of item") {
            EXPECT_EQ(kGraphSize, written[1].size());
            EXPECT_EQ(kGraphDigest, Digest(written[1]));
        }
        Graph parts;
        for (const ZuObjectRef& o : kept) {
            if (o->IsKindOf(ZuTestNodeRef::RetRuntime()))
                parts.nodes.push_back(ZuTestNodeRef(o));
            else
                parts.observers.push_back(TBytesObserverRef(o));
        }
        TakeApart(parts);
    }
}

// What a copy of the test program does: stores a big tree of its own, waits
// for the original's end of sending and answers whether it stored it whole.
void StoreATreeInTheCopy(void* bytes_expected)
{
    std::uint64_t stored = 0;
    try {
        const ZuTestNodeRef tree = BigTree(70000, [](int) { return 4; });
        TCountStorageRef store = ZuNew<TCountStorage>();
        store->StartStoring();
        store->StoreObject(tree);
        stored = store->Count() == *static_cast<std::size_t*>(bytes_expected) ? 1 : 0;
    } catch (...) {}
    char rest[64];
    while (W32_CopyReceive(rest, sizeof rest) != 0) {}
    W32_CopyAnswer(&stored, sizeof stored);
}

// The tables a big run keeps for the next are the process's alone: the
// next big run, while a copy of the process lives (as a save's store runs
// beside the copy reading it back), writes them without a page copied; the
// copy, which never had them, makes and fills tables of its own.
TEST_F(StorageBytesTest, TheTablesABigRunKeepsAreLeftOutOfCopies)
{
    ZuStorage::ReleaseSpareTables();
    const ZuTestNodeRef tree = BigTree(70000, [](int) { return 4; });
    std::size_t bytes = 0;
    // The page faults of a big run over the tables kept from the one
    // before, with a copy made as it starts or without.
    const auto run = [&](bool beside_a_copy) {
        TCountStorageRef store = ZuNew<TCountStorage>();
        // No handle in the objects either, as a save.
        store->SetStoredObjectsHeldByCaller(true);
        store->StartStoring();
        W32_Copy* copy = beside_a_copy ? W32_StartCopy(&StoreATreeInTheCopy, &bytes) : nullptr;
        EXPECT_EQ(beside_a_copy, copy != nullptr);
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        store->StoreObject(tree);
        getrusage(RUSAGE_THREAD, &after);
        if (bytes != 0) {
            EXPECT_EQ(bytes, store->Count());
        }
        bytes = store->Count();
        if (copy != nullptr) {
            W32_CopyEndSending(copy);
            std::uint64_t stored = 0;
            EXPECT_TRUE(W32_CopyWaitAnswer(copy, &stored, sizeof stored, 30000));
            EXPECT_EQ(stored, 1u);
            W32_EndCopy(copy);
        }
        store->StartStoring();
        store->Delete();
        // Gone as at the loop's next turn: its tables are kept.
        ZuObjectRef::RealiseDeletions();
        return after.ru_minflt - before.ru_minflt;
    };
    // Two runs for every table to be kept at its size.
    run(false);
    run(false);
    const long alone = run(false);
    const long beside = run(true);
    // Shared with the copy, each page of the kept tables (some 3,000)
    // would be copied at its first write. (A sanitized build's shadow of
    // them is the copy's too: a few hundred pages.)
    EXPECT_LT(beside - alone, 1000) << beside << " against " << alone;
    ZuStorage::ReleaseSpareTables();
}

} // namespace
