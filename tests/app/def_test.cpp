// The attribute definition base: defaults, count and index, the stored
// record, bad stored input, and what every definition class shares
// (CloneTo, CopyFrom, a store and restore round trip).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/closedef.h"
#include "app/colordef.h"
#include "app/cornerdef.h"
#include "app/def.h"
#include "app/fontdef.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/polyrdef.h"
#include "app/positiondef.h"
#include "app/pulsardef.h"
#include "si/except.h"
#include "si/storage.h"
#include "tests/app/deftest.h"

namespace {

// What a new CDef writes after its object part.
const Bytes new_record_tail = [] {
    // The tests below take this size as the length of the definition's own part: 12 bytes here,
    // ten groups of 4, then 7, making 59. A change to the stored form must be made here too, or
    // ObjectPart cuts at the wrong place.
    Bytes b = {0xFC, 0xFE, 0x08, 0x1C, 0xFE, 0x1C, 0x70, 0x01, 0x00, 0x15, 0x0A, 0xFC};
    // Ten groups although a new definition has a count of 1: the ten values are written whatever
    // the count is.
    for (int i = 0; i < 10; i++)
        b.insert(b.end(), {0xFC, 0x14, 0xFF, 0xFD});
    b.insert(b.end(), {0xFD, 0xFE, 0x15, 0x01, 0x1C, 0x1C, 0xFD});
    return b;
}();

// Adds to the common fixture a way to get the leading bytes of a record, so that tests can put a
// hand-made definition part behind a genuine object part.
class CDefTest : public DefTest {
protected:
    // The object part that precedes every definition record.
    Bytes ObjectPart()
    {
        // Taken from a real stored definition and not spelled out, so the tests don't depend on
        // what the object part contains. It holds only while a new definition ends in exactly
        // new_record_tail, which NewDefinitionRecordIsExact checks.
        Bytes b = Stored(Make<CDefRef>());
        b.resize(b.size() - new_record_tail.size());
        return b;
    }
};

TEST_F(CDefTest, NewDefinitionHasTheDefaults)
{
    CDefRef d = Make<CDefRef>();
    EXPECT_EQ(1, d->GetCount());
    EXPECT_EQ(0, d->GetIndex());
    EXPECT_STREQ("", d->RetNameText());
    EXPECT_FALSE(d->IsShared());
    EXPECT_EQ(0, d->GetKind());
    EXPECT_EQ(0, d->GetStyle());
    EXPECT_EQ(-1, d->GetType());
    EXPECT_TRUE(d->GetDisplayName().IsInvalid());
    for (int i = 0; i < 10; i++) {
        // The count has to be raised before the index, because an index is held below the count;
        // with the default count of 1 each turn would read value 0 again.
        d->SetCount(10);
        d->SetIndex(i);
        EXPECT_EQ(-1, d->GetValue()) << i;
    }
    // The base neither compares nor clones.
    CDefRef out;
    d->CloneTo(out);
    EXPECT_TRUE(out.IsInvalid());
    // Compared with itself, so the false answer can't come from a difference in the fields.
    EXPECT_FALSE(d->IsEqualCurrent(d));
    EXPECT_FALSE(d->IsEqualAll(d));
}

// Both setters clamp instead of refusing: the count to 1..10, the index to 0..count - 1. Lowering
// the count also pulls the index down, as in the row where count 10 and index 7 become 3 and 2
// after SetCount(3).
TEST_F(CDefTest, CountAndIndexStayInRange)
{
    // One call on a prepared definition: set_count picks SetCount or SetIndex, argument is what it
    // gets, and the last two fields are the state expected afterwards.
    struct Case {
        int count_before, index_before;
        bool set_count;
        int argument;
        int count, index;
    } const cases[] = {
        {1, 0, true, 0, 1, 0},   {1, 0, true, 25, 10, 0}, {10, 7, true, 3, 3, 2},
        {10, 7, true, -2, 1, 0}, {5, 1, false, -4, 5, 0}, {5, 1, false, 12, 5, 4},
        {5, 1, false, 3, 5, 3},
    };
    for (const Case& c : cases) {
        CDefRef d = Make<CDefRef>();
        // Count first, since index 7 set under the initial count of 1 would be clamped to 0.
        d->SetCount(c.count_before);
        d->SetIndex(c.index_before);
        // A clamped argument still counts as success, so callers can't learn from the result that
        // their number was changed.
        EXPECT_TRUE(c.set_count ? d->SetCount(c.argument) : d->SetIndex(c.argument));
        EXPECT_EQ(c.count, d->GetCount()) << c.argument;
        EXPECT_EQ(c.index, d->GetIndex()) << c.argument;
    }
}

TEST_F(CDefTest, ValuesNameKindStyleAndSharedAreKept)
{
    CDefRef d = Make<CDefRef>();
    d->SetCount(3);
    d->SetIndex(1);
    EXPECT_TRUE(d->SetValue(42));
    // SetValue writes at the current index alone; the neighbour still holds the default -1.
    d->SetIndex(0);
    EXPECT_EQ(-1, d->GetValue());
    d->SetIndex(1);
    EXPECT_EQ(42, d->GetValue());
    EXPECT_TRUE(d->SetKind(15));
    EXPECT_EQ(15, d->GetKind());
    EXPECT_TRUE(d->SetStyle(2));
    EXPECT_EQ(2, d->GetStyle());
    d->SetShared(true);
    EXPECT_TRUE(d->IsShared());
    d->SetName(ZuStringRef("Trait fin"));
    ZuStringRef name = d->GetName();
    ASSERT_TRUE(name.IsValid());
    EXPECT_STREQ("Trait fin", name->AccessLatin());
    // The name handed out is a copy.
    name->AppendString("!");
    EXPECT_STREQ("Trait fin", d->RetNameText());
}

TEST_F(CDefTest, LongNameIsCutAt49Characters)
{
    CDefRef d = Make<CDefRef>();
    std::string const long_name(80, 'n');
    d->SetName(ZuStringRef(long_name.c_str()));
    EXPECT_EQ(std::string(49, 'n'), d->RetNameText());
    // A null name reference is accepted and clears the name, just as an empty one would.
    d->SetName(ZuStringNull);
    EXPECT_STREQ("", d->RetNameText());
}

// A definition keeps in its object only what nearly every one uses: no
// name and plain dashes cost no room, a block being made at their first
// write; what is stored does not depend on where the data lies.
TEST_F(CDefTest, NoNameAndPlainDashesTakeNoRoomInTheObject)
{
    // The definition's own part: a name's place, the ten values (one and
    // a place for ten), kind, shared, count, index and style; the pen's:
    // width, cap, join, miter limit and the place of its dashes.
    EXPECT_LE(sizeof(CDef) - sizeof(ZuObject), 40u);
    EXPECT_LE(sizeof(CPenDef) - sizeof(CDef), 32u);
    // The fill's: the place of its hatchings and placement, the gradient's
    // kind, colour count, mesh bits and numbers.
    EXPECT_LE(sizeof(CMotifDef) - sizeof(CDef), 48u);

    // Baseline for the definition: after values and name are put back to their defaults, the
    // stored bytes must equal these again, whatever was allocated in between.
    const Bytes fresh_def = Stored(Make<CDefRef>());
    CDefRef d = Make<CDefRef>();
    // One value apart from the others, then alike again.
    d->SetCount(10);
    d->SetIndex(7);
    d->SetValue(5);
    EXPECT_NE(fresh_def, Stored(d));
    CDefRef values_copy = Make<CDefRef>();
    values_copy->CopyFrom(d);
    EXPECT_EQ(Stored(d), Stored(values_copy));
    // The copy took over count 10 and index 7, so index 6 can be reached; it shows that the 5 was
    // copied to its own place and not spread over the others.
    values_copy->SetIndex(6);
    EXPECT_EQ(-1, values_copy->GetValue());
    // The value is reset while index 7 is still selected. With the count lowered first, the index
    // would fall to 0 and the -1 would land there, leaving the 5 behind at 7.
    d->SetValue(-1);
    d->SetIndex(0);
    d->SetCount(1);
    EXPECT_EQ(fresh_def, Stored(d));
    d->SetName(ZuStringRef("Trait"));
    EXPECT_NE(fresh_def, Stored(d));
    // An emptied name must store like one that was never set.
    d->SetName(ZuStringRef(""));
    EXPECT_EQ(fresh_def, Stored(d));

    const Bytes fresh_pen = Stored(Make<CPenDefRef>());
    CPenDefRef p = Make<CPenDefRef>();
    p->SetDash(0, 2.0);
    p->SetMotifValue2(-0.0); // a byte apart from plain: kept as it is
    CPenDefRef copy = Make<CPenDefRef>();
    copy->CopyFrom(p);
    EXPECT_EQ(Stored(p), Stored(copy));
    EXPECT_EQ(2.0, copy->GetDash(0));
    // The sign bit is tested because -0.0 == 0.0 holds, so a plain comparison would not notice a
    // lost sign.
    EXPECT_TRUE(std::signbit(copy->GetMotifValue2()));
    p->SetDash(0, 0.0);
    p->SetMotifValue2(0.0);
    EXPECT_EQ(fresh_pen, Stored(p));
    // This copy still holds the dash and the -0.0 from the first CopyFrom, so copying from a plain
    // pen must also clear what the target had.
    copy->CopyFrom(p);
    EXPECT_EQ(fresh_pen, Stored(copy));

    const Bytes fresh_fill = Stored(Make<CMotifDefRef>());
    CMotifDefRef f = Make<CMotifDefRef>();
    f->SetHatchAngle(3, 1.0);
    f->SetStepY(2.0);
    CMotifDefRef fill_copy = Make<CMotifDefRef>();
    fill_copy->CopyFrom(f);
    EXPECT_EQ(Stored(f), Stored(fill_copy));
    EXPECT_TRUE(fill_copy->IsEqualCurrent(f));
    EXPECT_EQ(2.0, fill_copy->GetStepY());
    EXPECT_FALSE(fill_copy->IsEqualCurrent(Make<CMotifDefRef>()));
    // The default angle is read from a new fill, so this test needn't know its number. The step
    // set next, 10.0, has to be the default, or the stored bytes would not match fresh_fill.
    f->SetHatchAngle(3, Make<CMotifDefRef>()->GetHatchAngle(3));
    f->SetStepY(10.0);
    EXPECT_EQ(fresh_fill, Stored(f));
    EXPECT_TRUE(f->IsEqualCurrent(Make<CMotifDefRef>()));
}

TEST_F(CDefTest, NewDefinitionRecordIsExact)
{
    const Bytes bytes = Stored(Make<CDefRef>());
    // Stops the test here if the record is too short, since the iterator arithmetic below would
    // otherwise reach before its beginning.
    ASSERT_GT(bytes.size(), new_record_tail.size());
    const Bytes tail(bytes.end() - new_record_tail.size(), bytes.end());
    EXPECT_EQ(new_record_tail, tail);
    // The object part before it is a record of its own, closed by its end.
    EXPECT_EQ(0x80, bytes.front());
    EXPECT_EQ(0xFD, bytes[bytes.size() - new_record_tail.size() - 1]);
}

TEST_F(CDefTest, NamedDefinitionRecordHoldsTheNameAndItsNul)
{
    CDefRef d = Make<CDefRef>();
    d->SetName(ZuStringRef("Abc"));
    d->SetShared(true);
    d->SetKind(300);
    const Bytes bytes = Stored(d);
    const Bytes part = ObjectPart();
    // Fourteen bytes cover the part up to the last letter of the name; the NUL that follows is at
    // offset 14 and is checked by itself. Kind 300 is 0x012C, stored high byte first as 0x01,
    // 0x2C.
    const Bytes head(bytes.begin() + part.size(), bytes.begin() + part.size() + 14);
    // begin mark true Int 300 mark Int 3, then 4 bytes of name.
    EXPECT_EQ(
        (Bytes{0xFC, 0xFE, 0x09, 0x19, 0x01, 0x2C, 0xFE, 0x15, 0x03, 0x70, 0x04, 'A', 'b', 'c'}),
        head);
    EXPECT_EQ(0x00, bytes[part.size() + 14]);
}

TEST_F(CDefTest, CountThreeStillStoresAndRestoresTenValues)
{
    CDefRef d = Make<CDefRef>();
    d->SetCount(10);
    for (int i = 0; i < 10; i++) {
        d->SetIndex(i);
        d->SetValue(100 + i);
    }
    // Lowering the count hides values 3 to 9 but doesn't erase them; they must still be in the
    // record written below.
    d->SetCount(3);
    d->SetIndex(1);
    d->SetStyle(3);
    d->SetName(ZuStringRef("Dix"));
    const Bytes bytes = Stored(d);

    CDefRef back = Make<CDefRef>();
    EXPECT_TRUE(Restore(back, bytes));
    EXPECT_EQ(3, back->GetCount());
    EXPECT_EQ(1, back->GetIndex());
    EXPECT_EQ(3, back->GetStyle());
    EXPECT_STREQ("Dix", back->RetNameText());
    // Raising the count again uncovers the values beyond 3, which shows that they travelled
    // through the record.
    back->SetCount(10);
    for (int i = 0; i < 10; i++) {
        back->SetIndex(i);
        EXPECT_EQ(100 + i, back->GetValue()) << i;
    }
}

// Stored records from outside: lengths and counts beyond the fields are
// read and dropped, the stream stays in step, and nothing is written past
// the name places or the ten values.
TEST_F(CDefTest, BadStoredLengthsAndCountsStayInBounds)
{
    // The stated lengths and counts are kept apart from the data really written, so a row can make
    // them disagree: name_length against name_bytes, value_count against value_blocks. Count and
    // index are the stored numbers, the want_ fields what must remain after clamping, such as 25
    // and 30 becoming 10 and 9.
    struct Case {
        const char* what;
        long long name_length;
        std::string name_bytes; // written as one binary item
        long long value_count;
        int value_blocks;
        int count, index;
        std::string name;
        int want_count, want_index;
    } const cases[] = {
        {"long name", 60, std::string(61, 'x'), 10, 10, 3, 2, std::string(49, 'x'), 3, 2},
        {"49 with no NUL", 49, std::string(50, 'y'), 10, 10, 3, 2, std::string(49, 'y'), 3, 2},
        {"NUL missing", 2, "abc", 10, 10, 3, 2, "ab", 3, 2},
        {"negative length", -5, std::string(10, 'z'), 10, 10, 3, 2, "Garde", 3, 2},
        {"twelve values", 3, std::string("Abc") + '\0', 12, 12, 3, 2, "Abc", 3, 2},
        {"huge value count", 3, std::string("Abc") + '\0', 2147483647LL, 10, 3, 2, "Abc", 3, 2},
        {"count and index too high", 0, std::string(1, '\0'), 10, 10, 25, 30, "", 10, 9},
        {"count and index too low", 0, std::string(1, '\0'), 10, 10, -3, -1, "", 1, 0},
        {"index past the count", 0, std::string(1, '\0'), 10, 10, 4, 7, "", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = ObjectPart();
        // Writes the definition part by hand in the order the reader expects: shared flag, kind 7,
        // name length and bytes, value count, the value blocks, then count, index and style 6.
        const Bytes record = Written([&](const ZuStorageRef& s) {
            s << ZuStorageSync::begin << ZuStorageSync::mark << true << 7 << ZuStorageSync::mark;
            // The length is an item of its own before the binary data, which carries its own size.
            // With length 2 and the bytes "abc" the name becomes "ab", yet all three bytes must be
            // consumed.
            s->StoreInt(c.name_length);
            s->StoreBinData(c.name_bytes.data(), unsigned(c.name_bytes.size()));
            s->StoreInt(c.value_count);
            s << ZuStorageSync::repeat;
            // Block b holds 100 + b, so a value read into the wrong place shows up. In the row
            // with twelve blocks, 110 and 111 must be dropped.
            for (int b = 0; b < c.value_blocks; b++)
                s << ZuStorageSync::begin << 100 + b << ZuStorageSync::end;
            s << ZuStorageSync::end_repeat << ZuStorageSync::mark << c.count << c.index << 6;
            // The 77 lies after the record's end and serves as a marker: it can be read back
            // correctly only if the reader stopped exactly at the end.
            s << ZuStorageSync::end << 77;
        });
        bytes.insert(bytes.end(), record.begin(), record.end());

        CDefRef d = Make<CDefRef>();
        // Given a name beforehand to tell "left alone" from "cleared": the negative length keeps
        // "Garde", while a length of 0 replaces it with an empty name.
        d->SetName(ZuStringRef("Garde"));
        Restore(d, bytes);
        // Reads on from where Restore stopped, so it has to come before anything else that uses
        // the store.
        EXPECT_EQ(77, store->RestoreInt(0)) << "out of step";
        EXPECT_EQ(0u, store->Remaining());
        EXPECT_EQ(c.name, d->RetNameText());
        EXPECT_TRUE(d->IsShared());
        EXPECT_EQ(7, d->GetKind());
        EXPECT_EQ(6, d->GetStyle());
        EXPECT_EQ(c.want_count, d->GetCount());
        EXPECT_EQ(c.want_index, d->GetIndex());
        // Done after the checks on count and index, as it changes them; it opens all ten values to
        // the loop.
        d->SetCount(10);
        for (int i = 0; i < 10; i++) {
            d->SetIndex(i);
            EXPECT_EQ(100 + i, d->GetValue()) << i;
        }
    }
}

TEST_F(CDefTest, TruncatedRecordEndsInStreamException)
{
    CDefRef d = Make<CDefRef>();
    d->SetName(ZuStringRef("Coupé"));
    const Bytes bytes = Stored(d);
    // Tries each proper prefix, from no bytes at all to one byte short of the full record. A new
    // target each time keeps a partly restored one from affecting the next turn.
    for (std::size_t cut = 0; cut < bytes.size(); cut++) {
        const Bytes part(bytes.begin(), bytes.begin() + cut);
        CDefRef back = Make<CDefRef>();
        EXPECT_THROW(Restore(back, part), ZuExcStream) << cut;
    }
}

// A record cut after its count and index leaves them in range too.
TEST_F(CDefTest, CutAfterCountAndIndexKeepsThemInRange)
{
    Bytes bytes = ObjectPart();
    const Bytes record = Written([&](const ZuStorageRef& s) {
        s << ZuStorageSync::begin << ZuStorageSync::mark << false << 0 << ZuStorageSync::mark << 0;
        s->StoreBinData("", 1);
        s << 0 << ZuStorageSync::repeat << ZuStorageSync::end_repeat;
        // The record stops here, before the style and the end mark, so the restore fails on its
        // next read with 25 and 30 already taken in.
        s << ZuStorageSync::mark << 25 << 30;
    });
    bytes.insert(bytes.end(), record.begin(), record.end());
    CDefRef d = Make<CDefRef>();
    EXPECT_THROW(Restore(d, bytes), ZuExcStream);
    // The exception doesn't undo what was read before it. Count and index therefore have to be
    // clamped before the read that can fail, or an index of 30 would stay behind for ten values.
    EXPECT_EQ(10, d->GetCount());
    EXPECT_EQ(9, d->GetIndex());
}

// ------------------------------------------------------------ every class

struct ClassCase {
    // Handed to the class factory to create the object, so it must be the registered class name.
    const char* class_name;
    int type;
    // Changes that make the definition differ from a new one in each of
    // its own fields.
    std::function<void(const CDefRef&)> change;
};

// One row for each class under test. Every change runs from Changed with count 4 and index 2, so a
// SetValue lands at index 2. The typed references made from d refer to the same object, so what is
// set through them is set in d. A new field in a class needs a setter call here, with a value
// other than its default, to be covered.
const ClassCase classes[] = {
    {"CColorDef", 20,
     [](const CDefRef& d) {
         CColorDefRef c(d);
         c->SetValue(CColorDef::MODEL_CMYK);
         c->SetCMYK(0.1, 0.2, 0.3, 0.4);
         c->SetTransparency(0.5);
     }},
    {"CArcDef", 41,
     [](const CDefRef& d) {
         CArcDefRef(d)->SetMode(224);
         d->SetValue(221);
     }},
    {"CArrowDef", 60,
     [](const CDefRef& d) {
         CArrowDefRef a(d);
         a->SetValue(69);
         a->SetFlags(1);
         a->SetParam1(1.5);
         a->SetParam2(2.5);
         a->SetParam3(3.5);
         a->SetParam4(4.5);
         a->SetParam5(0.25);
     }},
    {"CCloseDef", 15, [](const CDefRef& d) { CCloseDefRef(d)->SetClosed(true); }},
    {"CCornerDef", 50,
     [](const CDefRef& d) {
         CCornerDefRef c(d);
         c->SetValue(114);
         c->SetLength(2.5);
     }},
    {"CFontDef", 80,
     [](const CDefRef& d) {
         CFontDefRef f(d);
         f->SetName(ZuStringRef("Times-Roman"));
         f->SetValue(46);
         f->SetScale(12);
         f->SetStretch(0.1);
         f->SetItalic(0.2);
         f->SetReserved(0.3);
         f->SetWidth(0.4);
         f->SetWordSpacing(0.5);
         f->SetReservedInt(6);
     }},
    {"CPenDef", 10,
     [](const CDefRef& d) {
         CPenDefRef p(d);
         p->SetValue(CPenDef::KIND_FANCY);
         p->SetWidth(0.5);
         p->SetCap(1);
         p->SetJoin(2);
         p->SetMiterLimit(3.5);
         p->SetDash(4, 1.5);
         p->SetGap(4, 2.5);
         p->SetDashOffset(0.25);
         // Two mode bits set together, 520 in all, so losing either one in a copy changes the
         // number.
         p->SetMotifMode(8 | 512);
         p->SetMotifParam(7.0);
         p->SetMotifPair(1, 0.5);
         p->SetMotifValue1(1.25);
         p->SetMotifValue2(0.75);
         p->SetMotifValue3(-2.0);
     }},
    {"CMotifDef", 30,
     [](const CDefRef& d) {
         CMotifDefRef m(d);
         m->SetValue(CMotifDef::KIND_GRADIENT);
         m->SetGradientType(CMotifDef::GRADIENT_CURVES);
         m->SetMeshFlags(0x1000 | 0x20000);
         m->SetGradientPoint(5, 0.125);
         m->SetHatchAngle(3, 0.5);
         m->SetStepY(2.0);
         m->SetVariation(0.25);
     }},
    {"CPositionDef", 70,
     [](const CDefRef& d) {
         CPositionDefRef p(d);
         p->SetValue(CPositionDef::TOP_LEFT);
         p->SetOffsetX(3.0);
         p->SetOffsetY(-4.0);
         p->SetInclude(1.5);
     }},
    {"CPolyRegDef", 40,
     [](const CDefRef& d) {
         CPolyRegDefRef p(d);
         p->SetValue(CPolyRegDef::STAR);
         p->SetSides(12);
         p->SetIndentation(0.25);
     }},
    {"CPatternDef", 11,
     [](const CDefRef& d) {
         CPatternDefRef b(d);
         b->SetValue(0);
         b->LoadPrefab(13);
         double const point[] = {20, 0.5, 0.25, 0.125, 1};
         b->InsertElement(12, point);
     }},
    {"CPulsarDef", 12,
     [](const CDefRef& d) {
         CPulsarDefRef p(d);
         p->SetValue(191);
         p->SetAxis(1);
         p->SetOscillator(193, 4, 1, 0.25);
         p->SetEnvelope(215, 0.25, 0.5, 0.75);
         p->SetRotationMode(198, 0.5, 2);
         p->SetAuxParams(1, 2.5, 3);
         p->SetValueKind(3, 5);
         p->SetAmplitude(3, 2);
         p->SetOffset(3, -1);
         p->SetValueFlags(3, 1);
         p->NewRandomSeed();
     }},
};

// The base fields of two definitions.
void ExpectSameBase(const CDefRef& a, const CDefRef& b)
{
    // Walks both definitions through their indexes, so the two must be separate objects for the
    // comparison to mean anything. With a count of 4 the turns from 4 on are clamped and look at
    // index 3 again.
    EXPECT_STREQ(a->RetNameText(), b->RetNameText());
    EXPECT_EQ(a->GetKind(), b->GetKind());
    EXPECT_EQ(a->GetCount(), b->GetCount());
    EXPECT_EQ(a->GetIndex(), b->GetIndex());
    EXPECT_EQ(a->GetStyle(), b->GetStyle());
    EXPECT_EQ(a->IsShared(), b->IsShared());
    // Remembered because the loop moves the index of both objects, and the callers go on comparing
    // them at the current index.
    const int index = a->GetIndex();
    for (int i = 0; i < 10; i++) {
        a->SetIndex(i);
        b->SetIndex(i);
        EXPECT_EQ(a->GetValue(), b->GetValue()) << i;
    }
    a->SetIndex(index);
    b->SetIndex(index);
}

CDefRef Changed(const char* class_name, const std::function<void(const CDefRef&)>& change)
{
    // Builds the object by class name and fills the base fields with values unlike those of a new
    // definition, before the row's own change is applied.
    CDefRef d(ZuObjectRef(ZuClassFactory::New(class_name, nullptr, __LINE__, __FILE__)));
    d->SetName(ZuStringRef("Essai"));
    d->SetKind(25);
    d->SetCount(10);
    // Index 9 is reachable only while the count is 10. Its value 0 then stays hidden under the
    // count of 4 set below, so a record also carries something beyond the count.
    d->SetIndex(9);
    d->SetValue(0);
    d->SetCount(4);
    d->SetIndex(2);
    d->SetStyle(1);
    // Runs last, with index 2 already chosen, so that the row's value is written within the final
    // count.
    change(d);
    return d;
}

TEST_F(CDefTest, EveryClassClonesCopiesAndRoundTrips)
{
    for (const ClassCase& c : classes) {
        SCOPED_TRACE(c.class_name);
        CDefRef fresh = Make(c.class_name);
        EXPECT_EQ(c.type, fresh->GetType());
        CDefRef d = Changed(c.class_name, c.change);
        // Asked in both directions, since each object runs the comparison of its own class against
        // the other.
        EXPECT_FALSE(d->IsEqualCurrent(fresh));
        EXPECT_FALSE(fresh->IsEqualCurrent(d));

        CDefRef clone;
        d->CloneTo(clone);
        ASSERT_TRUE(clone.IsValid());
        // An unshared definition must give a separate object; equal content alone would also be
        // true of a second reference to d.
        EXPECT_FALSE(clone == d);
        EXPECT_TRUE(clone->IsA(d->RetRuntime()));
        EXPECT_TRUE(clone->IsEqualCurrent(d));
        EXPECT_TRUE(d->IsEqualCurrent(clone));
        ExpectSameBase(d, clone);

        // CopyFrom makes a new definition equal.
        fresh->CopyFrom(d);
        EXPECT_TRUE(fresh->IsEqualCurrent(d));
        ExpectSameBase(d, fresh);

        // Stores d and restores it as a new object, so the class itself has to be recovered from
        // the record as well as the fields.
        CDefRef back = RoundTrip(d);
        ASSERT_TRUE(back.IsValid());
        EXPECT_TRUE(back->IsA(d->RetRuntime()));
        EXPECT_TRUE(back->IsEqualCurrent(d));
        ExpectSameBase(d, back);
        // Equal at the other indexes too.
        for (int i = 0; i < 4; i++) {
            // Four turns match the count that Changed leaves. Both indexes move together, because
            // the comparison looks at the current one.
            back->SetIndex(i);
            d->SetIndex(i);
            EXPECT_TRUE(back->IsEqualCurrent(d)) << i;
        }

        // A shared definition is handed out as itself.
        d->SetShared(true);
        // Comes last in the loop, because once d is shared CloneTo no longer makes the separate
        // object that the checks above need.
        CDefRef same;
        d->CloneTo(same);
        EXPECT_TRUE(same == d);
    }
}

TEST_F(CDefTest, ComparingOrCopyingAcrossClassesThrows)
{
    for (const ClassCase& c : classes) {
        SCOPED_TRACE(c.class_name);
        CDefRef d = Make(c.class_name);
        // The partner is CArcDef, or CFontDef when CArcDef itself is tested, so the two classes
        // always differ. The text is compared with strcmp because == on the pointers would compare
        // addresses.
        CDefRef other = Make(std::strcmp(c.class_name, "CArcDef") == 0 ? "CFontDef" : "CArcDef");
        EXPECT_THROW(d->IsEqualCurrent(other), ZuExcObject);
        EXPECT_THROW(d->CopyFrom(other), ZuExcObject);
        // Nothing was copied before the refusal.
        EXPECT_TRUE(d->IsEqualCurrent(Make(c.class_name)));
    }
}

} // namespace
