// The document: a new document, units, guides, sample file names, the unit
// notification; its stored record; document and sample files (whole files
// only: bad input and failed saves change nothing); the generated
// "default.sample".
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/docfile.h"
#include "app/document.h"
#include "app/arcdef.h"
#include "app/colordef.h"
#include "app/graarc.h"
#include "app/gragroup.h"
#include "app/gralinetext.h"
#include "app/grarect.h"
#include "app/ichangeunit.h"
#include "app/misc.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "app/treeit.h"
#include "fuzz/fulldocument.h"
#include "sd/win32/sd_memory.h"
#include "w32/copyprocess.h"
#include "si/classfactory.h"
#include "si/except.h"
#include "si/gcthread.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/storage.h"
#include "tests/support/debugcapture.h"
#include "tests/support/objmodel.h"
#include "tests/support/scratchdir.h"
#include "tests/support/storagetest.h"

// An object that follows the main unit.
ZU_HANDLE(UnitFollower, ZuObject)
class UnitFollower : public ZuObject, public IChangeUnit {
    ZU_CLASS(UnitFollower, ZuObject)
public:
    UnitFollower() {}
    void ChangeUnit(int unit) override { calls.push_back(unit); }
    std::vector<int> calls;
};
ZU_CLASS_END(UnitFollower)
ZU_IMPLEMENT_CLASS(UnitFollower, "tests/app/document_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(UnitFollower, IChangeUnit)

// One that keeps nothing on the heap: its memory may go without its
// destructor.
ZU_HANDLE(PlainFollower, ZuObject)
class PlainFollower : public ZuObject, public IChangeUnit {
    ZU_CLASS(PlainFollower, ZuObject)
public:
    PlainFollower() {}
    void ChangeUnit(int unit) override { last = unit; }
    int last = 0;
};
ZU_CLASS_END(PlainFollower)
ZU_IMPLEMENT_CLASS(PlainFollower, "tests/app/document_test", ZU_CLASS_PLAIN)
ZU_IMPLEMENT_INTERFACE(PlainFollower, IChangeUnit)

// An object the storage writes without a word and refuses to read back:
// its class cannot be stored. Planted in a document, it makes a file that
// no opening reads.
ZU_HANDLE(TUnreadableRecord, ZuObject)
class TUnreadableRecord : public ZuObject {
    ZU_CLASS(TUnreadableRecord, ZuObject)
public:
    TUnreadableRecord() {}
};
ZU_CLASS_END(TUnreadableRecord)
ZU_IMPLEMENT_CLASS(TUnreadableRecord, "tests/app/document_test", ZU_CLASS_NOT_STORED)

namespace {

typedef std::vector<unsigned char> Bytes;

struct DocAccess : CDocument {
    static void Store(const CDocumentRef& d, const ZuStorageRef& s)
    {
        (d.RetRawObject()->*(&DocAccess::StoreInstance))(s);
    }
    static void Restore(const CDocumentRef& d, const ZuStorageRef& s)
    {
        (d.RetRawObject()->*(&DocAccess::RestoreInstance))(s);
    }
};

// A walk keeps only the object part of the stored record: what every
// record starts with.
struct ObjectPart : CTreeIt {
    static void Store(const CTreeItRef& o, const ZuStorageRef& s)
    {
        (o.RetRawObject()->*(&ObjectPart::StoreInstance))(s);
    }
    static void Restore(const CTreeItRef& o, const ZuStorageRef& s)
    {
        (o.RetRawObject()->*(&ObjectPart::RestoreInstance))(s);
    }
};

std::string Text(const ZuStringRef& s)
{
    std::string text;
    if (s.IsValid())
        for (unsigned i = 0; i < s->CharacterCount(); ++i)
            text += char(s->RetCharacter(i));
    return text;
}

std::string Slurp(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const char* name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CDocumentTest : public ZuviRuntimeTest {
protected:
    template <class R>
    static R Make()
    {
        return R(ZuObjectRef(ZuClassFactory::New(R::RetRuntime(), nullptr, __LINE__, __FILE__)));
    }
    // "default.sample" as the build made it, beside the test programs.
    static std::string BesideProgram()
    {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "default.sample";
    }
    // A new document, reset. Its samples come from a copy of
    // "default.sample" in the working directory: the library opens files
    // for itself alone, and tests run in parallel.
    static CDocumentRef NewDocument()
    {
        std::filesystem::copy_file(BesideProgram(), "default.sample",
                                   std::filesystem::copy_options::skip_existing);
        DebugCapture quiet;
        CDocumentRef doc = Make<CDocumentRef>();
        doc->Reset();
        return doc;
    }
    void TearDown() override
    {
        ZuObjectRef::RealiseDeletions();
        ZuviRuntimeTest::TearDown();
    }
};

TEST_F(CDocumentTest, ANewDocument)
{
    CDocumentRef doc = NewDocument();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(210.0, doc->GetPageWidth());
    EXPECT_EQ(297.0, doc->GetPageHeight());
    EXPECT_EQ(2000.0, doc->GetAreaWidth());
    EXPECT_EQ(10.0, doc->GetDuplicationOffsetY());
    EXPECT_EQ(
        std::vector<int>({23, 24, -1, -1}),
        std::vector<int>({doc->GetUnit(0), doc->GetUnit(1), doc->GetUnit(2), doc->GetUnit(3)}));
    EXPECT_EQ(
        std::vector<int>({10, 6, 3}),
        std::vector<int>({doc->GetToolChoice(0), doc->GetToolChoice(1), doc->GetToolChoice(2)}));
    EXPECT_EQ(0, doc->GetGuideCount(true));
    EXPECT_EQ(0, doc->GetGuideCount(false));
    bool horizontal = false;
    int index = 0;
    doc->GetCurrentGuide(horizontal, index);
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(-1, index);
    const double rgb[CDocument::COLORS][3] = {
        {0, 0, 0}, {0.75, 0.75, 0.75}, {1, 0, 0},       {0, 0, 0},          {1, 0.5, 0},
        {1, 1, 1}, {1, 0, 0},          {0, 1, 0},       {0, 0, 1},          {0, 0, 0},
        {0, 0, 1}, {0, 0, 1},          {0, 0, 1},       {0.75, 0.75, 0.75}, {1, 0, 0},
        {0, 0, 1}, {0.75, 0.75, 1},    {0.9, 0.9, 0.9}, {0.8, 0.8, 0.8}};
    for (int i = 0; i < CDocument::COLORS; ++i) {
        double r, g, b;
        doc->GetColor(i)->GetRGB(r, g, b);
        EXPECT_NEAR(rgb[i][0], r, 1e-9) << i;
        EXPECT_NEAR(rgb[i][1], g, 1e-9) << i;
        EXPECT_NEAR(rgb[i][2], b, 1e-9) << i;
    }
    EXPECT_TRUE(doc->GetColor(19).IsInvalid());
    for (int i = 0; i < CDocument::PENS; ++i)
        EXPECT_EQ(0.0, doc->GetPen(i)->GetWidth()) << i;
    EXPECT_EQ(2.0, doc->GetPen(3)->GetDash(0));
    EXPECT_EQ(2.0, doc->GetPen(3)->GetGap(0));
    EXPECT_EQ(0.0, doc->GetPen(2)->GetDash(0));
    EXPECT_EQ(0, doc->GetTree()->RetRoot()->GetSubtreeSize());
    // The samples came from "default.sample" beside the program.
    ZuStringRef name;
    doc->GetSampleFileName(name);
    EXPECT_EQ("default.sample", Text(name));
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        EXPECT_GT(doc->GetSampleList(i)->Count(), 0) << i;
}

TEST_F(CDocumentTest, GuidesStaySortedAndWithinTheList)
{
    CDocumentRef doc = NewDocument();
    std::vector<int> returns;
    for (double p : {30.0, 10.0, 20.0})
        returns.push_back(doc->AddGuide(true, p));
    EXPECT_EQ(std::vector<int>({0, 0, 1}), returns);
    auto list = [&doc](bool h) {
        std::vector<double> v;
        for (int i = 0; i < doc->GetGuideCount(h); ++i)
            v.push_back(doc->GetGuide(h, i));
        return v;
    };
    EXPECT_EQ(std::vector<double>({10, 20, 30}), list(true));
    EXPECT_EQ(2, doc->AddGuide(true, 20.0));
    doc->RemoveGuide(true, 2);
    EXPECT_EQ(2, doc->SetGuide(true, 0, 40.0));
    EXPECT_EQ(std::vector<double>({20, 30, 40}), list(true));
    // Indexes outside a list: nothing read, moved or removed.
    for (int n : {-1, 3, 50}) {
        EXPECT_EQ(0.0, doc->GetGuide(true, n)) << n;
        EXPECT_EQ(-1, doc->SetGuide(true, n, 5.0)) << n;
        doc->RemoveGuide(true, n);
        EXPECT_EQ(std::vector<double>({20, 30, 40}), list(true)) << n;
    }
    doc->RemoveGuide(true, 0);
    EXPECT_EQ(std::vector<double>({30, 40}), list(true));
    // Fifty at most in a list; the other list is apart.
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(-1, doc->AddGuide(false, 100.0 - i));
    EXPECT_EQ(-1, doc->AddGuide(false, 1.0));
    EXPECT_EQ(50, doc->GetGuideCount(false));
    EXPECT_EQ(51.0, doc->GetGuide(false, 0));
    EXPECT_EQ(2, doc->GetGuideCount(true));
    doc->SetCurrentGuide(false, 7);
    bool horizontal = true;
    int index = 0;
    doc->GetCurrentGuide(horizontal, index);
    EXPECT_FALSE(horizontal);
    EXPECT_EQ(7, index);
}

TEST_F(CDocumentTest, UnitsAndTheirNotification)
{
    CDocumentRef doc = NewDocument();
    EXPECT_EQ(23, doc->GetUnit(7));
    EXPECT_EQ(23, doc->GetUnit(-1));
    doc->SetUnit(7, 30);
    doc->SetUnit(-1, 30);
    EXPECT_EQ(
        std::vector<int>({23, 24, -1, -1}),
        std::vector<int>({doc->GetUnit(0), doc->GetUnit(1), doc->GetUnit(2), doc->GetUnit(3)}));
    doc->SetUnit(3, 50);
    EXPECT_EQ(50, doc->GetUnit(3));
    // One call for an object however many handles hold it.
    UnitFollowerRef a = Make<UnitFollowerRef>();
    UnitFollowerRef b = a;
    ZuObjectRef c = a;
    UnitFollowerRef other = Make<UnitFollowerRef>();
    doc->NotifyChangeUnit(24);
    EXPECT_EQ(std::vector<int>({24}), a->calls);
    EXPECT_EQ(std::vector<int>({24}), other->calls);
    doc->NotifyChangeUnit(30);
    EXPECT_EQ(std::vector<int>({24, 30}), b->calls);
}

// The followers that the notification reaches, table by table: those a
// handle holds, not one given up and waiting for its deletion, nor one
// whose zone was destroyed (its memory gone without its destructor); and
// a big drawing's other objects are not looked at.
TEST_F(CDocumentTest, TheNotificationReachesTheLiveFollowersOnly)
{
    CDocumentRef doc = NewDocument();
    UnitFollowerRef held = Make<UnitFollowerRef>();
    UnitFollowerRef given_up = Make<UnitFollowerRef>();
    UnitFollower* const given_up_raw = static_cast<UnitFollower*>(given_up.RetRawObject());
    void* memory = Zuvi_sys_zone->Alloc(sizeof(ZuMemZone), "ZuMemZone", __LINE__, ZU_SRC_FILE);
    ZuMemZone* zone = new (memory) ZuMemZone;
    ASSERT_TRUE(zone->Initialise("Followers"));
    PlainFollowerRef doomed = static_cast<PlainFollower*>(
        ZuClassFactory::New(PlainFollowerRef::RetRuntime(), zone, __LINE__, ZU_SRC_FILE));
    ASSERT_TRUE(doomed.IsValid());
    doc->NotifyChangeUnit(24);
    const unsigned looked_at = IChangeUnit::RetLastLookedAt();
    EXPECT_EQ(std::vector<int>({24}), given_up_raw->calls);
    EXPECT_EQ(24, doomed->last);

    // Given up: its handles are let go, its deletion waits for the loop.
    given_up_raw->MarkAsDead();
    // The zone goes with the follower in it: no destructor runs.
    zone->~ZuMemZone();
    Zuvi_sys_zone->Free(zone, __LINE__, ZU_SRC_FILE);
    EXPECT_FALSE(doomed.IsValid());
    // Many other objects alive, as in a big drawing.
    std::vector<ZuStringRef> others;
    for (int i = 0; i < 5000; ++i)
        others.push_back(ZuStringRef("an object that follows nothing"));
    doc->NotifyChangeUnit(30);
    EXPECT_EQ(std::vector<int>({24, 30}), held->calls);
    EXPECT_EQ(std::vector<int>({24}), given_up_raw->calls);
    EXPECT_EQ(looked_at - 1, IChangeUnit::RetLastLookedAt());
    ZuObjectRef::RealiseDeletions();
}

TEST_F(CDocumentTest, SampleFileNames)
{
    struct Case {
        std::string in, out;
    } const cases[] = {{"", "default.sample"},
                       {"abcd", "abcd.sample"},
                       {"X.SAMPLE", "X.SAMPLE"},
                       {"mine.Sample", "mine.Sample"},
                       {"a.sample.old", "a.sample.old.sample"},
                       {"sample", "sample.sample"},
                       {".sample", ".sample"}};
    for (const Case& c : cases) {
        ZuStringRef name(c.in.c_str());
        EXPECT_TRUE(CDocument::BuildSampleFileName(name));
        EXPECT_EQ(c.out, Text(name)) << c.in;
    }
    ZuStringRef empty;
    CDocument::BuildSampleFileName(empty);
    EXPECT_EQ("default.sample", Text(empty));
    // A name is the document's own copy.
    CDocumentRef doc = Make<CDocumentRef>();
    ZuStringRef mine("mine.sample");
    doc->SetSampleFileName(mine);
    mine->SetString("other");
    ZuStringRef kept;
    EXPECT_TRUE(doc->GetSampleFileName(kept));
    EXPECT_EQ("mine.sample", Text(kept));
}

// ---------------------------------------------------------------- the stored record

class CDocumentRecordTest : public CDocumentTest {
protected:
    void SetUp() override
    {
        CDocumentTest::SetUp();
        store = ZuTestStorage::Make();
    }
    void TearDown() override
    {
        store = static_cast<ZuTestStorage*>(nullptr);
        CDocumentTest::TearDown();
    }
    Bytes ObjectPartBytes()
    {
        store->StartStoring();
        ObjectPart::Store(Make<CTreeItRef>(), store);
        return store->Bytes();
    }
    ZuTestStorageRef store;
};

TEST_F(CDocumentRecordTest, TheRecordInItsOrder)
{
    CDocumentRef doc = NewDocument();
    for (int i = 0; i < CDocument::COLORS; ++i)
        doc->GetColor(i)->SetRGB(i / 100.0, 0.0, 0.0);
    for (double p : {5.0, 6.0, 7.0})
        doc->AddGuide(true, p);
    const Bytes head = ObjectPartBytes();
    store->StartStoring();
    DocAccess::Store(doc, store);
    const Bytes bytes = store->Bytes();
    ASSERT_GT(bytes.size(), head.size() + 6);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ(Bytes({0xFC, 0x15, 0x01, 0x1C, 0x15, 0x61}),
              Bytes(bytes.begin() + long(head.size()), bytes.begin() + long(head.size()) + 6));

    // Read back item by item.
    store->StartRestoring(bytes);
    const ZuStorageRef s(store);
    ObjectPart::Restore(Make<CTreeItRef>(), s);
    s >> ZuStorageSync::begin;
    EXPECT_EQ(1, s->RestoreInt(-1));
    EXPECT_EQ(0, s->RestoreInt(-1));
    EXPECT_EQ(97, s->RestoreInt(-1));
    ZuStringRef line;
    s >> line >> ZuStorageSync::mark;
    EXPECT_FALSE(Text(line).empty());
    for (double expected : {2000.0, 2000.0, 210.0, 297.0})
        EXPECT_EQ(expected, s->RestoreReal(0.0));
    s >> ZuStorageSync::mark;
    EXPECT_EQ(10.0, s->RestoreReal(0.0));
    EXPECT_EQ(10.0, s->RestoreReal(0.0));
    s >> ZuStorageSync::mark;
    for (int expected : {23, 24, -1, -1})
        EXPECT_EQ(expected, s->RestoreInt(0));
    // Three horizontal guides, none vertical.
    EXPECT_EQ(3, s->RestoreInt(0));
    s >> ZuStorageSync::repeat;
    for (double expected : {5.0, 6.0, 7.0}) {
        s >> ZuStorageSync::begin;
        EXPECT_EQ(expected, s->RestoreReal(0.0));
        s >> ZuStorageSync::end;
    }
    s >> ZuStorageSync::end_repeat;
    EXPECT_EQ(0, s->RestoreInt(-1));
    s >> ZuStorageSync::repeat >> ZuStorageSync::end_repeat >> ZuStorageSync::mark;
    for (int expected : {10, 6, 3})
        EXPECT_EQ(expected, s->RestoreInt(0));
    s >> ZuStorageSync::mark;
    for (int i = 0; i < CDocument::PENS; ++i) {
        CPenDefRef pen;
        s >> pen;
        EXPECT_TRUE(pen.IsValid());
    }
    s >> ZuStorageSync::mark;
    std::vector<int> order;
    for (int i = 0; i < CDocument::COLORS; ++i) {
        CColorDefRef colour;
        s >> colour;
        double r, g, b;
        colour->GetRGB(r, g, b);
        order.push_back(int(r * 100.0 + 0.5));
    }
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4, 6, 7, 8, 9, 12, 11, 13, 14, 15, 16, 17, 18, 10, 5}),
              order);
    s >> ZuStorageSync::mark;
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        CSampleListRef list;
        s >> list;
        EXPECT_TRUE(list.IsValid());
    }
    CTreeRef tree;
    s >> ZuStorageSync::mark >> tree >> ZuStorageSync::end;
    EXPECT_TRUE(tree.IsValid());
    EXPECT_EQ(0u, store->Remaining());
}

// Writes a document record as a file could hold it: other leading numbers,
// `guides` horizontal guides, and pen 0 left out when asked.
void WriteRecord(const ZuStorageRef& s, const CDocumentRef& doc, int guides, bool without_pen)
{
    ObjectPart::Store(CTreeItRef(ZuObjectRef(ZuClassFactory::New(CTreeItRef::RetRuntime(), nullptr,
                                                                 __LINE__, __FILE__))),
                      s);
    s << ZuStorageSync::begin << 2 << 3 << 4 << ZuStringRef("another text") << ZuStorageSync::mark;
    s << 100.0 << 200.0 << 300.0 << 400.0 << ZuStorageSync::mark << 1.0 << 2.0
      << ZuStorageSync::mark;
    s << 23 << 24 << 30 << -1;
    s << guides << ZuStorageSync::repeat;
    for (int i = 0; i < guides; ++i)
        s << ZuStorageSync::begin << double(i) << ZuStorageSync::end;
    s << ZuStorageSync::end_repeat << 0 << ZuStorageSync::repeat << ZuStorageSync::end_repeat
      << ZuStorageSync::mark;
    s << 1 << 2 << 3 << ZuStorageSync::mark;
    for (int i = 0; i < CDocument::PENS; ++i)
        s << (without_pen && i == 0 ? CPenDefRef() : doc->GetPen(i));
    s << ZuStorageSync::mark;
    for (int i = 0; i < CDocument::COLORS; ++i)
        s << doc->GetColor(i);
    s << ZuStorageSync::mark;
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        s << doc->GetSampleList(i);
    s << ZuStorageSync::mark << doc->GetTree() << ZuStorageSync::end;
}

TEST_F(CDocumentRecordTest, GuidesBeyondFiftyAreDroppedAndMissingPensRefused)
{
    CDocumentRef doc = NewDocument();
    store->StartStoring();
    WriteRecord(store, doc, 57, false);
    store->StartRestoring(store->Bytes());
    CDocumentRef back = Make<CDocumentRef>();
    DocAccess::Restore(back, store);
    EXPECT_EQ(0u, store->Remaining());
    EXPECT_EQ(50, back->GetGuideCount(true));
    EXPECT_EQ(49.0, back->GetGuide(true, 49));
    EXPECT_EQ(300.0, back->GetPageWidth());
    EXPECT_EQ(30, back->GetUnit(2));
    EXPECT_EQ(3, back->GetToolChoice(2));
    // A pen missing: refused.
    DebugCapture quiet;
    store->StartStoring();
    WriteRecord(store, doc, 0, true);
    store->StartRestoring(store->Bytes());
    bool threw = false;
    try {
        DocAccess::Restore(Make<CDocumentRef>(), store);
    } catch (const ZuExcStream&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    // A document never reset holds nothing: refused as well, and the
    // caller's handle stays empty.
    store->StartStoring();
    store->StoreObject(Make<CDocumentRef>());
    store->StartRestoring(store->Bytes());
    CDocumentRef refused;
    threw = false;
    try {
        ZuStorageRef(store) >> refused;
    } catch (const ZuExcStream&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(refused.IsInvalid());
}

// ---------------------------------------------------------------- files

class CDocumentFileTest : public CDocumentTest {
protected:
    void SetUp() override
    {
        CDocumentTest::SetUp();
        scratch = new ScratchDir;
        // Whatever a test sets, the next finds the program's own.
        aside_from = SetReadBackAsideFrom(0);
        SetReadBackAsideFrom(aside_from);
    }
    void TearDown() override
    {
        SetReadBackAsideFrom(aside_from);
        delete scratch;
        CDocumentTest::TearDown();
    }
    std::size_t aside_from = 0;
    // A new document with a page of `count` rectangles on one layer.
    static CDocumentRef PageOfRectangles(int count)
    {
        CDocumentRef doc = NewDocument();
        CTreeNodeRef page = Make<CTreeNodeRef>();
        page->InsertLastChild(doc->GetTree()->RetRoot());
        CTreeNodeRef layer = Make<CTreeNodeRef>();
        layer->InsertLastChild(page);
        layer->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
        for (int i = 0; i < count; ++i) {
            CGraRectRef r = Make<CGraRectRef>();
            const DPoint corners[2] = {{i * 0.5, 1.0}, {i * 0.5 + 0.25, 3.0 + i % 7}};
            r->SetPoints(corners, 2);
            CTreeNodeRef n = Make<CTreeNodeRef>();
            n->SetObject(r);
            n->InsertLastChild(layer);
        }
        return doc;
    }
    // Runs `body` in a child process; its exit status.
    template <class F>
    static int InChild(F body)
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    ScratchDir* scratch = nullptr;
};

TEST_F(CDocumentFileTest, ADocumentWrittenAndReadBackIsEqual)
{
    CDocumentRef doc = NewDocument();
    doc->GetSampleList(1)->InsertNew(0);
    doc->GetSampleList(1)->SetDef(0, 10, doc->GetPen(3));
    doc->SetModified(true);
    doc->SetCurrentGuide(false, 3);
    doc->SetSampleFileName(ZuStringRef("mine.sample"));
    doc->AddGuide(false, 12.5);
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    EXPECT_EQ((std::vector<std::string>{"default.sample", "doc.lumbra"}), Names());
    // The leading numbers are not looked at.
    std::string bytes = Slurp("doc.lumbra");
    std::string const lead("\xFC\x15\x01\x1C\x15\x61", 6);
    const size_t at = bytes.find(lead);
    ASSERT_NE(std::string::npos, at);
    bytes[at + 2] = 7;
    bytes[at + 5] = 0x62;
    Spit("changed.lumbra", bytes);
    for (const char* name : {"doc.lumbra", "changed.lumbra"}) {
        DebugCapture quiet;
        CDocumentRef back = CDocument::ReadFile(ZuStringRef(name));
        ASSERT_TRUE(back.IsValid()) << name;
        EXPECT_FALSE(back->IsModified());
        bool horizontal = false;
        int index = 0;
        back->GetCurrentGuide(horizontal, index);
        EXPECT_TRUE(horizontal);
        EXPECT_EQ(-1, index);
        ZuStringRef file;
        back->GetSampleFileName(file);
        EXPECT_EQ("default.sample", Text(file));
        EXPECT_EQ(doc->GetPageWidth(), back->GetPageWidth());
        EXPECT_EQ(doc->GetAreaHeight(), back->GetAreaHeight());
        EXPECT_EQ(1, back->GetGuideCount(false));
        EXPECT_EQ(12.5, back->GetGuide(false, 0));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(doc->GetUnit(i), back->GetUnit(i));
        for (int i = 0; i < CDocument::PENS; ++i)
            EXPECT_TRUE(back->GetPen(i)->IsEqualCurrent(doc->GetPen(i))) << i;
        for (int i = 0; i < CDocument::COLORS; ++i)
            EXPECT_TRUE(back->GetColor(i)->IsEqualCurrent(doc->GetColor(i))) << i;
        for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
            EXPECT_EQ(doc->GetSampleList(i)->Count(), back->GetSampleList(i)->Count()) << i;
        CDefRef pen;
        ASSERT_TRUE(back->GetSampleList(1)->GetNode(0)->FindDef(10, pen));
        EXPECT_TRUE(pen->IsEqualCurrent(doc->GetPen(3)));
        EXPECT_EQ(0, back->GetTree()->RetRoot()->GetSubtreeSize());
        back->Delete();
    }
}

// A colour's rows read from a file: a component or a transparency that is
// no number, infinite or huge reads as the bound (or 0), in the first row,
// a middle one and the last, as every number the file brings.
TEST_F(CDocumentFileTest, DamagedNumbersOfAColourReadBounded)
{
    const double kMarker = 0.40625;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double stored;
        double read;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {inf, 1e6},
                 {-inf, -1e6},
                 {1e300, 1e6},
                 {-1e300, -1e6},
                 {12.5, 12.5}};
    for (const int index : {0, 4, 9})
        for (const bool transparency : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::to_string(index) + (transparency ? " transparency " : " ") +
                             std::to_string(c.stored));
                CColorDefRef colour = Make<CColorDefRef>();
                colour->SetCount(10);
                colour->SetIndex(index);
                if (transparency)
                    colour->SetTransparency(kMarker);
                else
                    colour->SetComponent(1, kMarker);
                ASSERT_TRUE(WriteArchiveFile(
                    ZuStringRef("colour.lumbra"), [&](const ZuStorageRef& s) { s << colour; },
                    nullptr));
                std::string bytes = Slurp("colour.lumbra");
                const std::string from = ZuTestStorage::RealBytes(kMarker),
                                  to = ZuTestStorage::RealBytes(c.stored);
                const std::size_t at = bytes.find(from);
                ASSERT_NE(at, std::string::npos);
                ASSERT_EQ(bytes.find(from, at + 1), std::string::npos);
                bytes.replace(at, from.size(), to);
                std::ofstream("colour.lumbra", std::ios::binary | std::ios::trunc) << bytes;
                CColorDefRef back;
                ASSERT_TRUE(ReadArchiveFile(ZuStringRef("colour.lumbra"),
                                            [&](const ZuStorageRef& s) { s >> back; }));
                ASSERT_TRUE(back.IsValid());
                back->SetIndex(index);
                double got = transparency ? back->GetTransparency() : -1;
                if (!transparency)
                    back->GetComponent(1, got);
                EXPECT_EQ(got, c.read);
                back->Delete();
                colour->Delete();
            }
}

// A save gathers its archive in a block sized after the last archive read
// or written on its thread; a big block's far pages are touched on another
// thread while its near ones are written. The tables of a big reading or
// writing stay for the next big one of the thread. Whatever came before (a
// much larger file read, a much smaller one written, the same written
// again, a big one a little smaller, so that the block grows while its
// pages are touched; tables kept from a bigger or a smaller run, from a
// reading, from a reading refused halfway, or let go), a document writes
// the bytes the plain path writes: its archive stored straight into the
// file by a storage that found no tables kept.
TEST_F(CDocumentFileTest, ASaveWritesTheSameBytesWhateverCameBefore)
{
    const auto drawing = [](int count) { return PageOfRectangles(count); };
    const CDocumentRef small = drawing(2), middle = drawing(2500), large = drawing(4000),
                       big = drawing(6000), bigger = drawing(8000);
    const auto plain = [](const CDocumentRef& doc, const char* name) {
        ZuObjectRef::RealiseDeletions();
        ZuStorage::ReleaseSpareTables();
        const CDocumentRef self = doc;
        EXPECT_TRUE(WriteArchiveFile(
            ZuStringRef(name), [&self](const ZuStorageRef& s) { s << self; }, nullptr));
        ZuObjectRef::RealiseDeletions();
        ZuStorage::ReleaseSpareTables();
        return Slurp(name);
    };
    const std::string smallBytes = plain(small, "small.plain"),
                      largeBytes = plain(large, "large.plain"), bigBytes = plain(big, "big.plain"),
                      biggerBytes = plain(bigger, "bigger.plain");
    ASSERT_TRUE(bigger->WriteFile(ZuStringRef("bigger.lumbra")));
    const std::string cutBigger = biggerBytes.substr(0, biggerBytes.size() * 3 / 4);
    // The block the middle page leaves has pages to touch, and is too small
    // for the large one.
    ASSERT_GT(largeBytes.size(), 3000000u);
    ASSERT_TRUE(large->WriteFile(ZuStringRef("large.lumbra")));
    const struct {
        const char* what;
        std::function<void()> before;
        const CDocumentRef& doc;
        const std::string& bytes;
    } cases[] = {
        {"the small page after the large file read",
         [] { CDocument::ReadFile(ZuStringRef("large.lumbra"))->Delete(); }, small, smallBytes},
        {"the large page after the small one written",
         [&] { ASSERT_TRUE(small->WriteFile(ZuStringRef("other.lumbra"))); }, large, largeBytes},
        {"the large page after the middle one written",
         [&] { ASSERT_TRUE(middle->WriteFile(ZuStringRef("other.lumbra"))); }, large, largeBytes},
        {"the large page written again", [] {}, large, largeBytes},
        {"the big page after the bigger one written",
         [&] { ASSERT_TRUE(bigger->WriteFile(ZuStringRef("other.lumbra"))); }, big, bigBytes},
        {"the bigger page after the big one written",
         [&] { ASSERT_TRUE(big->WriteFile(ZuStringRef("other.lumbra"))); }, bigger, biggerBytes},
        {"the big page written again", [] {}, big, bigBytes},
        {"the big page after the bigger file read",
         [] { CDocument::ReadFile(ZuStringRef("bigger.lumbra"))->Delete(); }, big, bigBytes},
        {"the bigger page after the bigger file read",
         [] { CDocument::ReadFile(ZuStringRef("bigger.lumbra"))->Delete(); }, bigger, biggerBytes},
        {"the big page after a reading refused halfway",
         [&] {
             Spit("cut.lumbra", cutBigger);
             DebugCapture quiet;
             EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("cut.lumbra")).IsInvalid());
         },
         big, bigBytes},
        {"the small page after the big one written",
         [&] { ASSERT_TRUE(big->WriteFile(ZuStringRef("other.lumbra"))); }, small, smallBytes},
        {"the big page after the small one written",
         [&] { ASSERT_TRUE(small->WriteFile(ZuStringRef("other.lumbra"))); }, big, bigBytes},
        {"the bigger page after the tables were let go", [] { ZuStorage::ReleaseSpareTables(); },
         bigger, biggerBytes},
    };
    // The archives go as the main loop lets them go, after each step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ZuObjectRef::RealiseDeletions();
        ASSERT_TRUE(c.doc->WriteFile(ZuStringRef("saved.lumbra")));
        ZuObjectRef::RealiseDeletions();
        EXPECT_TRUE(Slurp("saved.lumbra") == c.bytes);
    }
    // What a big save kept goes back when let go.
    ASSERT_TRUE(bigger->WriteFile(ZuStringRef("saved.lumbra")));
    ZuObjectRef::RealiseDeletions();
    const std::size_t kept = Zuvi_MemGlobalBytes();
    ZuStorage::ReleaseSpareTables();
    EXPECT_LT(Zuvi_MemGlobalBytes(), kept);
    for (const CDocumentRef& doc : {small, middle, large, big, bigger})
        doc->Delete();
}

// A save hands its archive to the file piece by piece while it is still
// gathered, and its block grows (moves) while pieces are being written:
// over documents of every kind, small and many pieces long, the file holds
// the bytes of the plain path. A reading refused at the end of a long
// archive, after pieces went to the temporary file, leaves the old file.
TEST_F(CDocumentFileTest, ASaveInPiecesWritesThePlainBytesOfEveryDocument)
{
    const auto layer = [](const CDocumentRef& doc, int page_index) {
        CTreeNodeRef page;
        doc->GetTree()->GetNode(page, page_index, -1);
        if (page.IsInvalid()) {
            page = Make<CTreeNodeRef>();
            page->InsertLastChild(doc->GetTree()->RetRoot());
        }
        CTreeNodeRef l = Make<CTreeNodeRef>();
        l->InsertLastChild(page);
        l->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
        return l;
    };
    const auto add = [](const CGraObjectRef& o, const CTreeNodeRef& parent) {
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(parent);
        return n;
    };
    const auto rect = [&add](int i, const CTreeNodeRef& parent) {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint corners[2] = {{i * 0.5, 1.0}, {i * 0.5 + 0.25, 3.0 + i % 7}};
        r->SetPoints(corners, 2);
        return add(r, parent);
    };
    const auto arc = [&add](int i, const CTreeNodeRef& parent) {
        CGraArcRef a = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(221);
        def->SetMode(222 + i % 4);
        a->SetDefinition(51, def);
        const double values[] = {150.0 + i, 150, 60, 45, 0.3, 2.0, 0.1 * i};
        for (int k = 0; k < 7; ++k)
            a->SetPropertyValue(k, values[k]);
        return add(a, parent);
    };
    const auto text = [&add](int i, const CTreeNodeRef& parent) {
        CGraLineTextRef t = Make<CGraLineTextRef>();
        t->SetText(ZuStringRef(("Texte n\xb0 " + std::to_string(i)).c_str()));
        const DPoint ends[2] = {{10.0 + i, 20.0}, {60.0 + i, 25.0}};
        t->SetPoints(ends, 2);
        return add(t, parent);
    };
    const struct {
        const char* what;
        std::function<void(const CDocumentRef&)> fill;
    } kinds[] = {
        {"an empty page", [&](const CDocumentRef& doc) { layer(doc, 0); }},
        {"a dense page of many pieces",
         [&](const CDocumentRef& doc) {
             const CTreeNodeRef l = layer(doc, 0);
             for (int i = 0; i < 10000; ++i)
                 rect(i, l);
         }},
        {"texts",
         [&](const CDocumentRef& doc) {
             const CTreeNodeRef l = layer(doc, 0);
             for (int i = 0; i < 1500; ++i)
                 text(i, l);
         }},
        {"groups within groups",
         [&](const CDocumentRef& doc) {
             const CTreeNodeRef l = layer(doc, 0);
             for (int g = 0; g < 200; ++g) {
                 const CTreeNodeRef outer = add(Make<CGraGroupRef>(), l);
                 const CTreeNodeRef inner = add(Make<CGraGroupRef>(), outer);
                 for (int i = 0; i < 8; ++i) {
                     rect(g * 8 + i, inner);
                     arc(g * 8 + i, outer);
                 }
             }
         }},
        {"layers on pages, with definitions in samples",
         [&](const CDocumentRef& doc) {
             for (int p = 0; p < 3; ++p)
                 for (int k = 0; k < 4; ++k) {
                     const CTreeNodeRef l = layer(doc, p);
                     for (int i = 0; i < 500; ++i)
                         if (i % 3 == 0)
                             arc(i, l);
                         else if (i % 3 == 1)
                             rect(i, l);
                         else
                             text(i, l);
                 }
             for (int list = 0; list < CDocument::SAMPLE_LISTS; ++list) {
                 doc->GetSampleList(list)->InsertNew(0);
                 doc->GetSampleList(list)->SetDef(0, 10, doc->GetPen(list % CDocument::PENS));
             }
         }},
    };
    // Each document after a small save, so that the block grows while the
    // pieces go, then again, in a block of its size from the start.
    const CDocumentRef tiny = NewDocument();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const CDocumentRef doc = NewDocument();
        kind.fill(doc);
        const CDocumentRef self = doc;
        ASSERT_TRUE(WriteArchiveFile(
            ZuStringRef("plain.lumbra"), [&self](const ZuStorageRef& s) { s << self; }, nullptr));
        const std::string plain = Slurp("plain.lumbra");
        ASSERT_TRUE(tiny->WriteFile(ZuStringRef("tiny.lumbra")));
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(doc->WriteFile(ZuStringRef("saved.lumbra")));
            EXPECT_TRUE(Slurp("saved.lumbra") == plain) << round;
        }
        doc->Delete();
    }
    tiny->Delete();
    // Refused as it is read back, past the pieces already written.
    const CDocumentRef doc = NewDocument();
    kinds[1].fill(doc);
    Spit("doc.lumbra", "old document");
    const auto names = Names();
    doc->SetAttribute("plant", ZuNew<TUnreadableRecord>());
    {
        DebugCapture quiet;
        EXPECT_FALSE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    }
    EXPECT_TRUE(ArchiveSaveNotReadBack());
    EXPECT_EQ("old document", Slurp("doc.lumbra"));
    EXPECT_EQ(names, Names());
    doc->RemoveAttribute("plant", 0);
    EXPECT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    doc->Delete();
}

// A reading takes its objects through a table whose entries lie in blocks
// that grow. Documents small and large (every kind of object and
// definition, groups, pages of rectangles over many blocks), each read
// from its file after a file cut short was refused and after those before
// it in the table were read, are the documents written: written again, the
// same bytes.
TEST_F(CDocumentFileTest, DocumentsReadFromTheirFilesWriteTheSameBytesAgain)
{
    const auto page = [](int count) { return PageOfRectangles(count); };
    const struct {
        const char* what;
        CDocumentRef doc;
    } cases[] = {
        {"a new document", NewDocument()},     {"every kind of object", Zuvi_FuzzFullDocument()},
        {"a page of 3 rectangles", page(3)},   {"a page of 3000 rectangles", page(3000)},
        {"a page of 90 rectangles", page(90)},
    };
    std::vector<std::string> written;
    for (const auto& c : cases) {
        ASSERT_TRUE(c.doc->WriteFile(ZuStringRef("doc.lumbra"))) << c.what;
        written.push_back(Slurp("doc.lumbra"));
        c.doc->Delete();
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string& bytes = written[i];
        Spit("cut.lumbra", bytes.substr(0, bytes.size() * 2 / 3));
        {
            DebugCapture quiet;
            EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("cut.lumbra")).IsInvalid());
        }
        Spit("in.lumbra", bytes);
        const CDocumentRef back = CDocument::ReadFile(ZuStringRef("in.lumbra"));
        ASSERT_TRUE(back.IsValid());
        ASSERT_TRUE(back->WriteFile(ZuStringRef("again.lumbra")));
        EXPECT_TRUE(Slurp("again.lumbra") == bytes);
        back->Delete();
    }
}

TEST_F(CDocumentFileTest, BadFilesGiveNoDocument)
{
    CDocumentRef doc = NewDocument();
    CTreeNodeRef page = Make<CTreeNodeRef>();
    page->InsertLastChild(doc->GetTree()->RetRoot());
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    std::string const whole = Slurp("doc.lumbra");
    std::vector<std::string> bad = {"", "Zuvi-BIN", std::string(whole.size(), 'x'),
                                    "not an archive at all, not at all"};
    for (size_t cut :
         {size_t(31), size_t(32), size_t(40), whole.size() / 3, whole.size() / 2, whole.size() - 1})
        bad.push_back(whole.substr(0, cut));
    std::string flipped = whole;
    for (size_t i = 40; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    bad.push_back(flipped);
    DebugCapture quiet;
    for (size_t i = 0; i < bad.size(); ++i) {
        Spit("bad.lumbra", bad[i]);
        EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("bad.lumbra")).IsInvalid()) << i;
    }
    EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("missing.lumbra")).IsInvalid());
    EXPECT_TRUE(CDocument::ReadFile(ZuStringRef()).IsInvalid());
}

TEST_F(CDocumentFileTest, SampleFilesReplaceTheListsOnlyWhenReadWhole)
{
    CDocumentRef doc = NewDocument();
    CSampleListRef lists[CDocument::SAMPLE_LISTS];
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        doc->GetSampleList(i)->InsertNew(0);
        doc->GetSampleList(i)->SetName(0, ZuStringRef("mine"));
    }
    ZuStringRef name("set");
    ASSERT_TRUE(doc->WriteSamples(name));
    EXPECT_EQ("set.sample", Text(name));
    ZuStringRef file;
    doc->GetSampleFileName(file);
    EXPECT_EQ("set.sample", Text(file));
    std::string const whole = Slurp("set.sample");
    // Another document reads them.
    CDocumentRef other = NewDocument();
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        lists[i] = other->GetSampleList(i);
    std::vector<std::string> bad = {"", std::string(60, 'x')};
    for (size_t cut :
         {size_t(20), size_t(33), whole.size() / 4, whole.size() / 2, whole.size() - 3})
        bad.push_back(whole.substr(0, cut));
    {
        DebugCapture quiet;
        for (size_t i = 0; i < bad.size(); ++i) {
            Spit("bad.sample", bad[i]);
            ZuStringRef bad_name("bad.sample");
            EXPECT_FALSE(other->ReadSamples(bad_name)) << i;
            for (int k = 0; k < CDocument::SAMPLE_LISTS; ++k)
                EXPECT_TRUE(other->GetSampleList(k) == lists[k]) << i << " " << k;
        }
        // A long name is no trouble: the file is not there.
        ZuStringRef long_name(std::string(300, 'n').c_str());
        EXPECT_FALSE(other->ReadSamples(long_name));
    }
    other->GetSampleFileName(file);
    EXPECT_EQ("default.sample", Text(file));
    ZuStringRef read("SET.sample");
    std::filesystem::rename("set.sample", "SET.sample");
    {
        DebugCapture quiet;
        ASSERT_TRUE(other->ReadSamples(read));
    }
    for (int k = 0; k < CDocument::SAMPLE_LISTS; ++k) {
        ASSERT_EQ(doc->GetSampleList(k)->Count(), other->GetSampleList(k)->Count());
        ZuStringRef sample;
        other->GetSampleList(k)->GetName(0, sample);
        EXPECT_EQ("mine", Text(sample));
    }
    other->GetSampleFileName(file);
    EXPECT_EQ("SET.sample", Text(file));
}

TEST_F(CDocumentFileTest, ASampleCountTheFileCannotHoldRefusesItWhole)
{
    // Seven samples in the third list, one in each other: the third list's
    // stored count is the one card 7 between a begin and an end mark.
    CDocumentRef doc = NewDocument();
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        const CSampleListRef list = doc->GetSampleList(i);
        while (list->Count() > 0)
            list->Remove(0);
        for (int k = 0; k < (i == 2 ? 7 : 1); ++k)
            list->InsertNew(k);
    }
    ZuStringRef name("set");
    ASSERT_TRUE(doc->WriteSamples(name));
    const std::string whole = Slurp("set.sample");
    const std::string count("\xFC\x15\x07\xFD", 4);
    const size_t at = whole.find(count);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(std::string::npos, whole.find(count, at + 1));

    CDocumentRef other = NewDocument();
    CSampleListRef lists[CDocument::SAMPLE_LISTS];
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i)
        lists[i] = other->GetSampleList(i);
    // The count as a card of 32 bits (0xFFFFFFFF, 0x7FFFFFFF), as -1, or
    // one more or less than the samples stored.
    const std::string counts[] = {
        std::string("\x11\xFF\xFF\xFF\xFF", 5), std::string("\x11\x7F\xFF\xFF\xFF", 5),
        std::string("\x14\xFF", 2), std::string("\x15\x08", 2), std::string("\x15\x06", 2)};
    {
        DebugCapture quiet;
        for (const std::string& c : counts) {
            std::string bad = whole;
            bad.replace(at + 1, 2, c);
            Spit("bad.sample", bad);
            ZuStringRef bad_name("bad.sample");
            EXPECT_FALSE(other->ReadSamples(bad_name)) << int(c[1]);
            for (int k = 0; k < CDocument::SAMPLE_LISTS; ++k)
                EXPECT_TRUE(other->GetSampleList(k) == lists[k]) << int(c[1]) << " " << k;
        }
    }
    ZuStringRef file;
    other->GetSampleFileName(file);
    EXPECT_EQ("default.sample", Text(file));
    // The file as written reads whole, its twelve samples.
    ZuStringRef good("set.sample");
    ASSERT_TRUE(other->ReadSamples(good));
    int total = 0;
    for (int k = 0; k < CDocument::SAMPLE_LISTS; ++k)
        total += other->GetSampleList(k)->Count();
    EXPECT_EQ(12, total);
}

TEST_F(CDocumentFileTest, ResetSurvivesABadDefaultSampleFile)
{
    // Cut short: the new document starts with empty lists.
    std::string const whole = Slurp(BesideProgram().c_str());
    Spit("default.sample", whole.substr(0, whole.size() / 2));
    CDocumentRef doc = NewDocument();
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        ASSERT_TRUE(doc->GetSampleList(i).IsValid());
        EXPECT_EQ(0, doc->GetSampleList(i)->Count()) << i;
    }
    EXPECT_EQ(210.0, doc->GetPageWidth());
}

TEST_F(CDocumentFileTest, AFailedSaveKeepsTheOldFile)
{
    CDocumentRef doc = NewDocument();
    Spit("doc.lumbra", "old document");
    Spit("old.sample", "old samples");
    // A rename that fails: the name is a directory.
    std::filesystem::create_directory("folder.sample");
    ZuStringRef folder("folder.sample");
    EXPECT_FALSE(doc->WriteSamples(folder));
    ZuStringRef file;
    doc->GetSampleFileName(file);
    EXPECT_EQ("default.sample", Text(file));
    EXPECT_FALSE(doc->WriteFile(ZuStringRef("folder.sample")));
    EXPECT_TRUE(std::filesystem::is_directory("folder.sample"));
    // No place for the temporary file.
    ZuStringRef nowhere("nowhere/x.sample");
    EXPECT_FALSE(doc->WriteSamples(nowhere));
    EXPECT_EQ(
        (std::vector<std::string>{"default.sample", "doc.lumbra", "folder.sample", "old.sample"}),
        Names());
    // Writes that fail: the file size is limited (in a child, which
    // reports what it saw in its exit code).
    const int status = InChild([&doc] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit const limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        ZuStringRef name("old.sample");
        bool const samples = doc->WriteSamples(name);
        bool const document = doc->WriteFile(ZuStringRef("doc.lumbra"));
        return (samples ? 1 : 0) + (document ? 2 : 0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old document", Slurp("doc.lumbra"));
    EXPECT_EQ("old samples", Slurp("old.sample"));
    EXPECT_EQ(
        (std::vector<std::string>{"default.sample", "doc.lumbra", "folder.sample", "old.sample"}),
        Names());
}

TEST_F(CDocumentFileTest, AWrittenFileThatDoesNotReadBackKeepsTheOldFile)
{
    CDocumentRef doc = NewDocument();
    doc->GetSampleList(4)->InsertNew(0);
    ZuStringRef samples("mine.sample");
    ASSERT_TRUE(doc->WriteSamples(samples));
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    const std::string old_document = Slurp("doc.lumbra");
    const std::string old_samples = Slurp("mine.sample");
    const auto names = Names();
    // A record the reading refuses, in the document and in a sample list.
    doc->SetAttribute("plant", ZuNew<TUnreadableRecord>());
    doc->GetSampleList(4)->SetAttribute("plant", ZuNew<TUnreadableRecord>());
    DebugCapture quiet;
    EXPECT_FALSE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    EXPECT_TRUE(ArchiveSaveNotReadBack());
    ZuStringRef other("other");
    EXPECT_FALSE(doc->WriteSamples(samples));
    EXPECT_TRUE(ArchiveSaveNotReadBack());
    EXPECT_FALSE(doc->WriteSamples(other));
    EXPECT_EQ(old_document, Slurp("doc.lumbra"));
    EXPECT_EQ(old_samples, Slurp("mine.sample"));
    // No new file and no temporary file left.
    EXPECT_EQ(names, Names());
    // Without the plant both save again, and a save that fails for
    // another reason says so.
    doc->RemoveAttribute("plant", 0);
    doc->GetSampleList(4)->RemoveAttribute("plant", 0);
    std::filesystem::create_directory("folder.lumbra");
    EXPECT_FALSE(doc->WriteFile(ZuStringRef("folder.lumbra")));
    EXPECT_FALSE(ArchiveSaveNotReadBack());
    EXPECT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    EXPECT_TRUE(doc->WriteSamples(samples));
    EXPECT_FALSE(ArchiveSaveNotReadBack());
}

// A big save is read back by a copy of the program as the archive is
// gathered, and its word is taken only when it read the archive whole.
// Seeded documents (rectangles, arcs, texts of every length, groups, and
// sample lists), some holding a record the reading refuses at a random
// place, each saved with the reading back done here and then by a copy:
// the same answer, the same file (or the old one kept, and no temporary
// file left) and the same cause, the copy's word taken exactly when the
// save went well; the caller's work meanwhile done once either way.
TEST_F(CDocumentFileTest, AReadingBackBesideTheStoreAnswersAsTheReadingHere)
{
    std::mt19937 random(20261217);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const CDocumentRef doc = NewDocument();
        CTreeNodeRef page = Make<CTreeNodeRef>();
        page->InsertLastChild(doc->GetTree()->RetRoot());
        CTreeNodeRef layer = Make<CTreeNodeRef>();
        layer->InsertLastChild(page);
        layer->SetObject(NewGraObject(CGraObjectRef::RetRuntime()));
        std::vector<CGraObjectRef> made;
        CTreeNodeRef parent = layer;
        const int count = below(6000);
        for (int i = 0; i < count; ++i) {
            CGraObjectRef o;
            switch (below(4)) {
            case 0: {
                CGraLineTextRef t = Make<CGraLineTextRef>();
                t->SetText(ZuStringRef(
                    std::string(std::size_t(below(300)), char('a' + below(26))).c_str()));
                const DPoint ends[2] = {{10.0 + i, 20.0}, {60.0 + i, 25.0}};
                t->SetPoints(ends, 2);
                o = t;
                break;
            }
            case 1: {
                CGraArcRef a = Make<CGraArcRef>();
                const double values[] = {150.0 + i, 150, 60, 45, 0.3, 2.0, 0.1 * i};
                for (int k = 0; k < 7; ++k)
                    a->SetPropertyValue(k, values[k]);
                o = a;
                break;
            }
            case 2:
                if (below(20) == 0) {
                    // Later drawings go into a group, or back to the layer.
                    o = Make<CGraGroupRef>();
                    break;
                }
                [[fallthrough]];
            default: {
                CGraRectRef r = Make<CGraRectRef>();
                const DPoint corners[2] = {{i * 0.5, 1.0}, {i * 0.5 + 0.25, 3.0 + i % 7}};
                r->SetPoints(corners, 2);
                o = r;
            }
            }
            CTreeNodeRef n = Make<CTreeNodeRef>();
            n->SetObject(o);
            n->InsertLastChild(parent);
            made.push_back(o);
            if (o->IsKindOf(CGraGroupRef::RetRuntime()))
                parent = n;
            else if (parent != layer && below(30) == 0)
                parent = layer;
        }
        for (int list = 0; list < CDocument::SAMPLE_LISTS; ++list)
            if (below(2) == 0)
                doc->GetSampleList(list)->InsertNew(0);
        const bool plant = round % 3 == 2;
        if (plant) {
            const ZuObjectRef holder =
                made.empty() ? ZuObjectRef(doc)
                             : ZuObjectRef(made[std::size_t(below(int(made.size())))]);
            holder->SetAttribute("plant", ZuNew<TUnreadableRecord>());
        }
        // What the caller does meanwhile runs once, the old file still
        // in its place.
        const auto save = [&](std::size_t aside_from) {
            Spit("doc.lumbra", "old document");
            SetReadBackAsideFrom(aside_from);
            DebugCapture quiet;
            int meanwhile = 0;
            const bool saved = doc->WriteFile(ZuStringRef("doc.lumbra"), [&] {
                ++meanwhile;
                EXPECT_EQ(Slurp("doc.lumbra"), "old document");
            });
            EXPECT_EQ(meanwhile, 1);
            return saved;
        };
        Spit("doc.lumbra", "old document");
        const auto names = Names();
        const bool here = save(std::numeric_limits<std::size_t>::max());
        EXPECT_FALSE(ArchiveSaveReadAside());
        const bool not_read_here = ArchiveSaveNotReadBack();
        const std::string written_here = Slurp("doc.lumbra");
        EXPECT_EQ(here, !plant);
        const bool aside = save(0);
        EXPECT_EQ(aside, here);
        EXPECT_EQ(ArchiveSaveReadAside(), here);
        EXPECT_EQ(ArchiveSaveNotReadBack(), not_read_here);
        EXPECT_TRUE(Slurp("doc.lumbra") == written_here);
        EXPECT_EQ(names, Names());
        doc->Delete();
    }
}

// A copy reading a save back that ends without a word, or gives none in
// time, leaves the reading back to the program: the save goes well, read
// back here, its file the same.
TEST_F(CDocumentFileTest, ACopyThatEndsOrHangsLeavesTheReadingBackHere)
{
    const CDocumentRef doc = PageOfRectangles(300);
    const CDocumentRef self = doc;
    ASSERT_TRUE(WriteArchiveFile(
        ZuStringRef("plain.lumbra"), [&self](const ZuStorageRef& s) { s << self; }, nullptr));
    const std::string plain = Slurp("plain.lumbra");
    SetReadBackAsideFrom(0);
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "hangs" : "ends");
        bool read_here = false;
        ASSERT_TRUE(WriteArchiveFile(
            ZuStringRef("doc.lumbra"), [&self](const ZuStorageRef& s) { s << self; },
            [&](const ZuStorageRef& s, std::vector<ZuObjectRef>& made) {
                if (W32_IsCopy()) {
                    while (hangs)
                        pause();
                    _exit(3);
                }
                read_here = true;
                CDocumentRef read;
                s >> read;
                made.push_back(read);
            }));
        EXPECT_TRUE(read_here);
        EXPECT_FALSE(ArchiveSaveReadAside());
        EXPECT_TRUE(Slurp("doc.lumbra") == plain);
    }
    // A copy that reads it whole is taken at its word.
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    EXPECT_TRUE(ArchiveSaveReadAside());
    EXPECT_TRUE(Slurp("doc.lumbra") == plain);
    doc->Delete();
}

// A save much bigger than the last one is read whole by the copy: the
// block its bytes come into, made for about the last one's size, grows
// several times over with what came kept.
TEST_F(CDocumentFileTest, ACopyReadsASaveManyTimesTheLastOnesSize)
{
    const CDocumentRef small = PageOfRectangles(10);
    ASSERT_TRUE(small->WriteFile(ZuStringRef("small.lumbra")));
    const CDocumentRef big = PageOfRectangles(9000);
    SetReadBackAsideFrom(std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(big->WriteFile(ZuStringRef("here.lumbra")));
    const std::string here = Slurp("here.lumbra");
    ASSERT_GT(here.size(), std::size_t(5) << 20);
    ASSERT_TRUE(small->WriteFile(ZuStringRef("small.lumbra")));
    SetReadBackAsideFrom(0);
    ASSERT_TRUE(big->WriteFile(ZuStringRef("aside.lumbra")));
    EXPECT_TRUE(ArchiveSaveReadAside());
    EXPECT_TRUE(Slurp("aside.lumbra") == here);
    small->Delete();
    big->Delete();
}

// What a save reads back of its file is let go of at the user's rest, not
// in the save: the document read back waits whole (one, whatever saves came
// before: each lets go of the last one's first) until the give-back
// deletes it. What a reading back that failed made goes at once.
TEST_F(CDocumentFileTest, WhatASaveReadBackGoesAtTheUsersRest)
{
    const CDocumentRef doc = NewDocument();
    const CDocumentRef self = doc;
    std::vector<CDocumentRef> seen;
    const auto save = [&] {
        return WriteArchiveFile(
            ZuStringRef("doc.lumbra"), [&self](const ZuStorageRef& s) { s << self; },
            [&seen](const ZuStorageRef& s, std::vector<ZuObjectRef>& made) {
                CDocumentRef read;
                try {
                    s >> read;
                } catch (...) {
                    made.push_back(read);
                    seen.push_back(read);
                    throw;
                }
                made.push_back(read);
                seen.push_back(read);
            });
    };
    ASSERT_TRUE(save());
    ASSERT_TRUE(save());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0]->GetTree().IsInvalid()) << "deleted by the next save";
    EXPECT_TRUE(seen[1]->GetTree().IsValid()) << "kept whole until the rest";
    EXPECT_EQ(Zuvi_CountReleasedAtRest(), 1u);
    EXPECT_TRUE(Zuvi_GiveBackWanted());
    Zuvi_GiveMemoryBack();
    EXPECT_TRUE(seen[1]->GetTree().IsInvalid());
    EXPECT_EQ(Zuvi_CountReleasedAtRest(), 0u);
    EXPECT_FALSE(Zuvi_GiveBackWanted());

    const std::string saved = Slurp("doc.lumbra");
    doc->SetAttribute("plant", ZuNew<TUnreadableRecord>());
    {
        DebugCapture quiet;
        EXPECT_FALSE(save());
    }
    EXPECT_TRUE(ArchiveSaveNotReadBack());
    EXPECT_EQ(saved, Slurp("doc.lumbra"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].IsInvalid() || seen[2]->GetTree().IsInvalid());
    EXPECT_EQ(Zuvi_CountReleasedAtRest(), 0u);
    doc->RemoveAttribute("plant", 0);
    doc->Delete();
}

// The memory a save's reading back takes is made ready while the archive
// is gathered, by as much as the last reading made for each byte of its
// archive: the objects read back take no buffer from the system, even
// after the memory of the last save's went back. An opening has its
// memory made ready beside it.
TEST_F(CDocumentFileTest, AReadingFindsItsMemoryMadeReady)
{
    // Read back here, not by a copy of the program.
    SetReadBackAsideFrom(std::numeric_limits<std::size_t>::max());
    const CDocumentRef doc = PageOfRectangles(12000);
    const CDocumentRef self = doc;
    std::vector<std::int64_t> grown;
    std::vector<std::int64_t> used;
    const auto save = [&] {
        return WriteArchiveFile(
            ZuStringRef("doc.lumbra"), [&self](const ZuStorageRef& s) { s << self; },
            [&grown, &used](const ZuStorageRef& s, std::vector<ZuObjectRef>& made) {
                const ZuMemZone* zone = s->RetMemZone();
                const std::int64_t before = std::int64_t(zone->RetTotalBytes());
                const std::int64_t free_before = std::int64_t(zone->RetFreeBytes());
                const std::int64_t system_before = std::int64_t(Zuvi_MemGlobalBytes());
                CDocumentRef read;
                s >> read;
                made.push_back(read);
                const std::int64_t total = std::int64_t(zone->RetTotalBytes());
                grown.push_back(std::int64_t(Zuvi_MemGlobalBytes()) - system_before);
                used.push_back(total - std::int64_t(zone->RetFreeBytes()) - (before - free_before));
            });
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(save()) << round;
        Zuvi_GiveMemoryBack();
        ZuMemZone::TrimAll();
    }
    ASSERT_EQ(grown.size(), 3u);
    // Each reading back makes megabytes of objects; after the first, in
    // memory made ready.
    for (const std::int64_t bytes : used)
        EXPECT_GT(bytes, std::int64_t(2) << 20);
    // Only the bookkeeping's arrays come from the system.
    EXPECT_LT(grown[1], used[1] / 16);
    EXPECT_LT(grown[2], used[2] / 16);
    EXPECT_GE(ArchiveMemoryMadeReady(), std::size_t(used[2]) / 2);
    // An opening reads beside memory made ready for it, as much as it
    // makes and not much more.
    for (int round = 0; round < 2; ++round) {
        const std::int64_t before = std::int64_t(Zuvi_MemGlobalBytes());
        const CDocumentRef read = CDocument::ReadFile(ZuStringRef("doc.lumbra"));
        ASSERT_TRUE(read.IsValid());
        const std::int64_t made_ready = std::int64_t(ArchiveMemoryMadeReady());
        EXPECT_GE(made_ready, used[2] / 2) << round;
        EXPECT_LE(std::int64_t(Zuvi_MemGlobalBytes()) - before, used[2] * 3 / 2) << round;
        read->Delete();
        Zuvi_GiveMemoryBack();
        ZuMemZone::TrimAll();
    }
    // A reading refused halfway had memory readied for it; what it made
    // goes at the next trim.
    const std::string whole = Slurp("doc.lumbra");
    Spit("cut.lumbra", whole.substr(0, whole.size() / 2));
    const std::int64_t before = std::int64_t(Zuvi_MemGlobalBytes());
    {
        DebugCapture quiet;
        EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("cut.lumbra")).IsInvalid());
    }
    EXPECT_GE(std::int64_t(ArchiveMemoryMadeReady()), used[2] / 4);
    Zuvi_GiveMemoryBack();
    ZuMemZone::TrimAll();
    EXPECT_LT(std::int64_t(Zuvi_MemGlobalBytes()) - before, used[2] / 16);
    doc->Delete();
}

// An opening readies memory only for a file whose header is an archive's,
// by as much as documents of some size made for each byte: a small
// document's reading (its objects are mostly what every document holds)
// teaches nothing, and the opening's peak is at most half as much again as
// what the opened document holds. A refusal stops the readying where it
// stands and gives what it made back at once, without waiting for a trim;
// what the refused reading made goes at the user's rest.
TEST_F(CDocumentFileTest, AFileThatIsNoDocumentTakesNoMemoryBeforeItsRefusal)
{
    {
        // Written without a reading back: nothing is taught by it; the
        // readings of a small document and of a sample file teach nothing
        // either.
        const CDocumentRef big = PageOfRectangles(6000);
        const CDocumentRef self = big;
        ASSERT_TRUE(WriteArchiveFile(ZuStringRef("big.lumbra"),
                                     [&self](const ZuStorageRef& s) { s << self; }, {}));
        big->Delete();
        const CDocumentRef small = NewDocument();
        ASSERT_TRUE(small->WriteFile(ZuStringRef("small.lumbra")));
        ZuStringRef samples("default");
        ASSERT_TRUE(small->ReadSamples(samples));
        small->Delete();
        Zuvi_GiveMemoryBack();
        ZuMemZone::TrimAll();
    }
    const std::string whole = Slurp("big.lumbra");
    const std::int64_t before = std::int64_t(Zuvi_MemGlobalBytes());
    Zuvi_MemResetGlobalPeak();
    const CDocumentRef read = CDocument::ReadFile(ZuStringRef("big.lumbra"));
    ASSERT_TRUE(read.IsValid());
    ZuMemZone* const zone = read->RetMemZone();
    // What the document holds: what the zone took, less what was readied
    // for it and is still not taken.
    const std::int64_t held =
        std::int64_t(Zuvi_MemGlobalBytes()) - before - std::int64_t(zone->RetReadyBytes());
    ASSERT_GT(held, std::int64_t(2) << 20);
    EXPECT_LE(std::int64_t(Zuvi_MemGlobalPeak()) - before, held * 3 / 2);
    EXPECT_EQ(zone->RetReadyBytes(), 0u) << "what the opening did not take went back";
    read->Delete();
    Zuvi_GiveMemoryBack();
    ZuMemZone::TrimAll();

    std::mt19937 random(164);
    const auto noise = [&random](std::size_t n) {
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = char(random());
        return bytes;
    };
    const std::string header = whole.substr(0, 32);
    const struct {
        const char* what;
        std::string bytes;
        // Bytes of nothing after them: a big file the system holds none of.
        std::size_t padded;
        bool archive;
        // Refused at its first object, just after the header (with the
        // padding, a file that would have much readied for it).
        bool at_once;
    } cases[] = {
        {"noise", noise(whole.size()), 0, false, true},
        {"a text", std::string(whole.size(), 'x'), 0, false, true},
        {"a header, then noise", header + noise(whole.size()), whole.size() * 8, true, true},
        {"a header, then nothing", header, whole.size() * 8, true, true},
        {"half a document", whole.substr(0, whole.size() / 2), 0, true, false},
    };
    for (const auto& c : cases) {
        Spit("x.lumbra", c.bytes);
        if (c.padded != 0)
            std::filesystem::resize_file("x.lumbra", c.padded);
        ZuMemZone::TakeTrimRequest();
        // The storage's tables of a big run are kept for the next one.
        ZuStorage::ReleaseSpareTables();
        const std::int64_t system_before = std::int64_t(Zuvi_MemGlobalBytes());
        // The readying runs beside the reading until the refusal stops it:
        // how far it got depends on how long the system left the reading
        // off its processor meanwhile. Waited for, it would have readied
        // about nine times as much as the document holds, every time; a
        // refusal that stops it readies far less at least once in three.
        std::int64_t least_made_ready = std::numeric_limits<std::int64_t>::max();
        for (int attempt = 0; attempt < 3 && least_made_ready >= held * 2; ++attempt) {
            int opened = 0;
            {
                DebugCapture quiet;
                EXPECT_TRUE(CDocument::ReadFile(ZuStringRef("x.lumbra"),
                                                [&opened](std::int64_t) { ++opened; })
                                .IsInvalid())
                    << c.what;
            }
            EXPECT_EQ(opened, c.archive ? 1 : 0) << c.what;
            least_made_ready = std::min(least_made_ready, std::int64_t(ArchiveMemoryMadeReady()));
            EXPECT_EQ(zone->RetReadyBytes(), 0u) << c.what;
            if (!c.at_once)
                break;
        }
        if (!c.archive) {
            EXPECT_EQ(least_made_ready, 0) << c.what;
        } else if (c.at_once) {
            EXPECT_LT(least_made_ready, held * 2) << c.what << ": stopped";
        }
        EXPECT_TRUE(ZuMemZone::TakeTrimRequest()) << c.what;
        // What a reading refused halfway made goes at the next trim (as
        // AReadingFindsItsMemoryMadeReady shows).
        Zuvi_GiveMemoryBack();
        ZuStorage::ReleaseSpareTables();
        ZuMemZone::TrimAll();
        if (c.at_once) {
            EXPECT_LT(std::int64_t(Zuvi_MemGlobalBytes()) - system_before, held / 16) << c.what;
        }
    }
}

// A save of samples that fails before it writes (a list is missing) tells
// no cause of an earlier file task: the message says the writing failed.
TEST_F(CDocumentFileTest, ASampleSaveWithAListMissingTellsNoEarlierCause)
{
    CDocumentRef doc = NewDocument();
    // Never reset: it holds no sample lists.
    CDocumentRef bare = Make<CDocumentRef>();
    ASSERT_TRUE(bare->GetSampleList(0).IsInvalid());
    const std::function<void()> earlier[] = {
        [&] {
            ZuStringRef nowhere("nowhere/x.sample");
            EXPECT_FALSE(doc->WriteSamples(nowhere));
            EXPECT_NE(0u, ArchiveFileError());
        },
        [&] {
            doc->SetAttribute("plant", ZuNew<TUnreadableRecord>());
            DebugCapture quiet;
            EXPECT_FALSE(doc->WriteFile(ZuStringRef("doc.lumbra")));
            EXPECT_TRUE(ArchiveSaveNotReadBack());
            doc->RemoveAttribute("plant", 0);
        },
    };
    Spit("old.sample", "old samples");
    for (const auto& fail : earlier) {
        fail();
        ZuStringRef name("old.sample");
        EXPECT_FALSE(bare->WriteSamples(name));
        EXPECT_EQ(0u, ArchiveFileError());
        EXPECT_FALSE(ArchiveSaveNotReadBack());
        EXPECT_EQ("old samples", Slurp("old.sample"));
    }
}

TEST_F(CDocumentFileTest, ASamplesClassComesBackThroughBothFiles)
{
    // The class a sample was made with ("Créer" gives the class of the
    // selection's kinds), through a document file and a sample file.
    CDocumentRef doc = NewDocument();
    const CSampleListRef shapes = doc->GetSampleList(4);
    while (shapes->Count() > 0)
        shapes->Remove(0);
    const ZuRuntimeRef* const classes[] = {&CGraRectRef::RetRuntime(), &CGraArcRef::RetRuntime(),
                                           &CGraRectRef::RetRuntime(), nullptr};
    for (int i = 0; i < 4; ++i) {
        shapes->InsertNew(i);
        if (classes[i])
            shapes->SetObject(i, *classes[i]);
    }
    // A registered class that is no drawing class reads as none: the
    // preview could make nothing of it. The drawing objects' own class is
    // one it makes.
    shapes->InsertNew(4);
    shapes->SetObject(4, CSampleListRef::RetRuntime());
    shapes->InsertNew(5);
    shapes->SetObject(5, CGraObjectRef::RetRuntime());
    ZuStringRef samples("mine");
    ASSERT_TRUE(doc->WriteSamples(samples));
    ASSERT_TRUE(doc->WriteFile(ZuStringRef("doc.lumbra")));
    DebugCapture quiet;
    CDocumentRef back = CDocument::ReadFile(ZuStringRef("doc.lumbra"));
    ASSERT_TRUE(back.IsValid());
    const CSampleListRef read_with_document = back->GetSampleList(4);
    ASSERT_TRUE(back->ReadSamples(samples));
    ASSERT_FALSE(back->GetSampleList(4) == read_with_document);
    // The lists read with the document, and those of the sample file.
    CDocumentRef from_file = CDocument::ReadFile(ZuStringRef("doc.lumbra"));
    ASSERT_TRUE(from_file.IsValid());
    for (const CDocumentRef& d : {back, from_file}) {
        const CSampleListRef list = d->GetSampleList(4);
        ASSERT_EQ(6, list->Count());
        for (int i = 0; i < 4; ++i) {
            if (classes[i])
                EXPECT_TRUE(list->GetObject(i) == *classes[i]) << i;
            else
                EXPECT_TRUE(list->GetObject(i).IsInvalid()) << i;
        }
        EXPECT_TRUE(list->GetObject(4).IsInvalid());
        EXPECT_TRUE(list->GetObject(5) == CGraObjectRef::RetRuntime());
    }
    back->Delete();
    from_file->Delete();
}

// ---------------------------------------------------------------- default.sample

TEST_F(CDocumentTest, TheGeneratedDefaultSamples)
{
    // The build put it beside the test programs, where a new document
    // finds it when the working directory has none.
    std::string const original = Slurp(BesideProgram().c_str());
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(std::filesystem::exists("default.sample"));
    CDocumentRef doc = Make<CDocumentRef>();
    {
        DebugCapture quiet;
        doc->Reset();
    }
    struct Expected {
        const char* name;
        int kind;
        std::vector<int> codes;
    } const lists[CDocument::SAMPLE_LISTS] = {
        {"Tout 1", 37, {10, 11, 12, 15,  20,  21,  22,  25,  30,  31,  40,
                        41, 50, 51, 100, 101, 102, 105, 120, 125, 126, 127}},
        {"Trait 1", 32, {10, 11, 12, 15}},
        {"Int\xe9rieur 1", 33, {20, 21, 22, 25}},
        {"Ombre 1", 34, {100, 101, 102, 105}},
        {"Forme 1", 35, {30, 31, 40, 41, 50, 51}},
        {"Mise en page 1", 36, {120, 125, 126, 127}},
    };
    for (int i = 0; i < CDocument::SAMPLE_LISTS; ++i) {
        const CSampleListRef list = doc->GetSampleList(i);
        ASSERT_GT(list->Count(), 0) << i;
        ZuStringRef first;
        list->GetName(0, first);
        EXPECT_EQ(lists[i].name, Text(first)) << i;
        for (int n = 0; n < list->Count(); ++n) {
            EXPECT_EQ(lists[i].kind, list->GetKind(n)) << i << " " << n;
            const CSampleNodeRef node = list->GetNode(n);
            node->StartDefIteration();
            int count = 0;
            for (int code = 0; node->NextDefCode(code); ++count) {
                EXPECT_NE(lists[i].codes.end(),
                          std::find(lists[i].codes.begin(), lists[i].codes.end(), code))
                    << i << " " << n << " " << code;
                CDefRef def;
                ASSERT_TRUE(node->FindDef(code, def));
                EXPECT_EQ(GetDefTypeOfKind(code), def->GetType()) << code;
            }
            EXPECT_GT(count, 0) << i << " " << n;
        }
    }
    // Written again, the same bytes.
    ZuStringRef name("again");
    ASSERT_TRUE(doc->WriteSamples(name));
    EXPECT_EQ(original, Slurp("again.sample"));
}

} // namespace
