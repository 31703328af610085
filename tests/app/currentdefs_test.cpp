// The attributes dialog learns its current definitions from the selection:
// all of one object's, those the selected objects share, and which kinds
// the selection or a new object uses. The dialogs are recording stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/cornerdef.h"
#include "app/fontdef.h"
#include "app/graline.h"
#include "app/misc.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/polyrdef.h"
#include "app/positiondef.h"
#include "app/pulsardef.h"
#include "si/classfactory.h"
#include "tests/app/selecttest.h"
#include "tests/support/debugcapture.h"

// A rectangle that also reports the kinds its file gave it, as an object
// restored from a damaged or foreign file may.
ZU_HANDLE(CGraRectKinds, CGraRect)
class CGraRectKinds : public CGraRect {
    ZU_CLASS(CGraRectKinds, CGraRect)
public:
    CGraRectKinds() {}
    void GetDefinitionKinds(int* out) const override
    {
        CGraRect::GetDefinitionKinds(out);
        while (*out != 0)
            out++;
        for (int k : extra)
            *out++ = k;
        *out = 0;
    }
    int extra[4] = {1, 1, 1, 1};

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        CGraRect::StoreInstance(s);
        for (int k : extra)
            s->StoreInt(k);
    }
    void RestoreInstance(const ZuStorageRef& s) override
    {
        CGraRect::RestoreInstance(s);
        for (int& k : extra)
            k = int(s->RestoreInt(1));
    }
};
ZU_CLASS_END(CGraRectKinds)
ZU_IMPLEMENT_CLASS(CGraRectKinds, "tests/app/currentdefs_test", ZU_CLASS_PLAIN)

namespace {

const std::vector<int> kRectKinds = {10, 11, 12, 15, 20, 21, 22, 25, 30, 100, 101, 102, 105};

// What a plain look at every selected child of parent finds: the kinds
// they use, those on which a definition differs from the first of its kind
// met, in the children's order, and the first definition of each kind on
// which they agree.
struct PlainKinds {
    std::vector<int> used, differing;
    std::map<int, ZuObject*> first;
};

PlainKinds PlainLook(const CTreeNodeRef& parent)
{
    bool used[CSelectObject::KINDS] = {}, differs[CSelectObject::KINDS] = {};
    std::map<int, CDefRef> first;
    for (CTreeNodeRef n = parent->RetFirstChild(); n.IsValid(); n = n->RetNext()) {
        const CGraObjectRef o(n->RetObject());
        if (o->GetEditMode() == 0)
            continue;
        int list[2 * CSelectObject::KINDS] = {};
        o->GetDefinitionKinds(list);
        for (const int* k = list; *k != 0; k++)
            used[*k] = true;
        for (int k = 1; k < CSelectObject::KINDS; k++) {
            ZuObjectRef d;
            if (!o->GetDefinition(k, d) || d.IsInvalid() || !d->IsKindOf(CDefRef::RetRuntime()))
                continue;
            if (first.count(k) == 0)
                first[k] = CDefRef(d);
            else if (!first[k]->IsEqualCurrent(CDefRef(d)))
                differs[k] = true;
        }
    }
    PlainKinds out;
    for (int k = 1; k < CSelectObject::KINDS; k++) {
        if (used[k])
            out.used.push_back(k);
        if (differs[k])
            out.differing.push_back(k);
        else if (first.count(k) != 0)
            out.first[k] = first[k].Resolve();
    }
    return out;
}

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class CCurrentDefsTest : public CSelectObjectTest {
protected:
    void SetUp() override
    {
        CSelectObjectTest::SetUp();
        LiveEdit(200, 200);
    }
    void TearDown() override
    {
        W32_ClearTestClock();
        CSelectObjectTest::TearDown();
    }
};

TEST_F(CCurrentDefsTest, AnObjectsDefinitionsBecomeCurrentTheKindsItLacksStay)
{
    CCornerDefRef corner = Corner(112, 3.0);
    CArrowDefRef arrow = Make<CArrowDefRef>();
    shell.current[30] = corner;
    shell.current[40] = arrow;
    CGraLineRef line = Make<CGraLineRef>();
    const DPoint ends[1] = {P(0, 0)};
    line->SetPoints(ends, 1);
    Pen(line)->SetWidth(2.5);
    doc->SetModified(false);
    shell.traceRedisplay = true;
    W32_SetTestClock(1700000000000LL);
    shell.redisplayMs = 7;
    DebugCapture capture;

    sel->SetCurrentAll(line);
    EXPECT_EQ(corner.Resolve(), shell.current[30].Resolve());
    EXPECT_EQ(arrow.Resolve(), shell.current[40].Resolve());
    EXPECT_EQ(Pen(line).Resolve(), shell.current[10].Resolve());
    EXPECT_TRUE(doc->IsModified());
    // Every kind it answers, in the table's order, then one redisplay: a
    // kind answered without a definition (no brush, no shadow) too, so
    // that the dialog shows the line's "none" rather than what an object
    // picked before held.
    std::vector<std::string> want;
    for (int k : {11,  12, 15, 10, 18, 21, 22, 25,  20,  100, 102, 105,
                  101, 50, 51, 40, 41, 30, 31, 120, 125, 126, 127}) {
        ZuObjectRef d;
        if (line->GetDefinition(k, d))
            want.push_back("set " + std::to_string(k));
    }
    ASSERT_FALSE(want.empty());
    want.push_back("redisplay");
    EXPECT_EQ(want, shell.events);
    // One trace line per kind made current, and one for the call after
    // the redisplay.
    const std::string text = capture.DebugText();
    EXPECT_EQ(want.size() - 1, Count(text, "CSelectObject::SetCurrentDef att="));
    EXPECT_NE(std::string::npos, text.find("CSelectObject::SetCurrentDef att=10 t=0\n"));
    EXPECT_EQ(1u, Count(text, "CSelectObject::SetCurrentAll t="));
    EXPECT_EQ(text.size() - std::strlen("[redisplay]\nCSelectObject::SetCurrentAll t=7 (0 7)\n"),
              text.find("[redisplay]\nCSelectObject::SetCurrentAll t=7 (0 7)\n"));
    sel->SetCurrentAll(line);
    EXPECT_EQ(2u, Count(capture.DebugText(), "CSelectObject::SetCurrentAll t="));
}

TEST_F(CCurrentDefsTest, TheSecondKindListHoldsTheKindsOnWhichTheSelectionDiffers)
{
    CTreeNodeRef a = Rect(layer, 10, 10, 40, 30), b = Rect(layer, 60, 20, 100, 50);
    Pen(Object(a))->SetWidth(1.0);
    Pen(Object(b))->SetWidth(2.0);
    // Equal stroke colours, made apart.
    Object(a)->SetDefinition(15, Colour(0, 0.5, 0));
    Object(b)->SetDefinition(15, Colour(0, 0.5, 0));
    struct Case {
        const char* what;
        std::vector<CTreeNodeRef> chosen;
        std::vector<int> differing;
    } const cases[] = {
        {"two objects", {a, b}, {10}},
        {"one object", {b}, {}},
    };
    for (const Case& c : cases) {
        sel->EndSelection();
        for (const CTreeNodeRef& n : c.chosen)
            sel->AddToSelection(n);
        sel->ShowKindsOfSelection();
        EXPECT_EQ(kRectKinds, shell.defUsed) << c.what;
        EXPECT_EQ(c.differing, shell.defDiffering) << c.what;
        EXPECT_EQ(shell.defUsed, shell.sampleUsed) << c.what;
        EXPECT_EQ(shell.defDiffering, shell.sampleDiffering) << c.what;
    }

    // A dragged rectangle over both makes current what they share only.
    sel->EndSelection();
    shell.current.clear();
    shell.events.clear();
    sel->StartBox(P(0, 0));
    sel->EndBox(P(150, 150));
    sel->RubberBandSelect(false);
    ASSERT_EQ(2, sel->GetSelectedCount());
    EXPECT_EQ(0u, shell.current.count(10)) << "the pens differ";
    ASSERT_EQ(1u, shell.current.count(15));
    EXPECT_TRUE(shell.current[15]->IsEqualCurrent(Def<CDefRef>(Object(a), 15)));
    EXPECT_EQ("redisplay", shell.events.back());
}

// What the palettes are told of a selection, and what a band from nothing
// makes current, are what a plain look at every selected object finds:
// each definition compared with the first of its kind met, in the layer's
// order. Over seeded random selections and bands of rectangles whose pens,
// colours, fills, brushes and corners are drawn from small sets, equal
// ones in objects of their own, some kinds missing; the look leaves a kind
// alone once it differs.
TEST_F(CCurrentDefsTest, KindsOfRandomSelectionsAndBandsAreThoseAPlainLookFinds)
{
    std::vector<CTreeNodeRef> nodes;
    for (int i = 0; i < 16; i++)
        nodes.push_back(Rect(layer, 10 + 45 * (i % 4), 10 + 45 * (i / 4), 40 + 45 * (i % 4),
                             40 + 45 * (i / 4)));
    const auto plain = [this]() { return PlainLook(layer); };
    std::mt19937 random(153);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const double shades[3] = {0.2, 0.5, 0.8};
    for (int round = 0; round < 60; round++) {
        const std::string what = "round " + std::to_string(round);
        // Some objects given new definitions, each of one of a few values.
        for (const CTreeNodeRef& n : nodes) {
            const CGraObjectRef o = Object(n);
            switch (pick(6)) {
            case 0:
                Pen(o)->SetWidth(1.0 + pick(2));
                break;
            case 1:
                o->SetDefinition(15, Colour(shades[pick(3)], 0.5, 0.5));
                break;
            case 2:
                o->SetDefinition(25, Colour(0.5, shades[pick(2)], 0.5));
                break;
            case 3:
                o->SetDefinition(30, Corner(112, 2.0 + pick(2)));
                break;
            case 4: {
                CPatternDefRef brush = Make<CPatternDefRef>();
                brush->SetValue(pick(2));
                o->SetDefinition(pick(2) == 0 ? 11 : 21, brush);
                break;
            }
            default:
                break;
            }
        }
        // A selection of some of them, told to the palettes.
        sel->EndSelection();
        const int chance = 1 + pick(4);
        for (const CTreeNodeRef& n : nodes)
            if (pick(4) < chance)
                sel->AddToSelection(n);
        if (sel->GetSelectedCount() == 0)
            sel->AddToSelection(nodes[size_t(pick(16))]);
        sel->ShowKindsOfSelection();
        PlainKinds want = plain();
        EXPECT_EQ(want.used, Sorted(shell.defUsed)) << what;
        EXPECT_EQ(want.differing, Sorted(shell.defDiffering)) << what;
        // A band over some cells, from nothing selected: the first
        // definition of each kind the objects agree on becomes current.
        sel->EndSelection();
        shell.current.clear();
        const int x1 = pick(4), y1 = pick(4), x2 = x1 + pick(4 - x1), y2 = y1 + pick(4 - y1);
        sel->StartBox(P(5 + 45 * x1, 5 + 45 * y1));
        sel->EndBox(P(45 + 45 * x2, 45 + 45 * y2));
        sel->RubberBandSelect(false);
        ASSERT_EQ((x2 - x1 + 1) * (y2 - y1 + 1), sel->GetSelectedCount()) << what;
        want = plain();
        std::map<int, ZuObject*> made;
        for (const auto& k : shell.current)
            made[k.first] = k.second.Resolve();
        EXPECT_EQ(want.first, made) << what;
        sel->ShowKindsOfSelection();
        EXPECT_EQ(want.used, Sorted(shell.defUsed)) << what;
        EXPECT_EQ(want.differing, Sorted(shell.defDiffering)) << what;
    }
}

// A paste learns what the palettes are told of its copies as it makes
// them: told after it, the kinds are those a plain look at the copies
// finds, and no object is looked at again. Over seeded random selections
// of rectangles of random pens, colours and corners, pasted once or twice.
TEST_F(CCurrentDefsTest, APasteTellsThePalettesWhatAPlainLookAtItsCopiesFinds)
{
    std::vector<CTreeNodeRef> nodes;
    for (int i = 0; i < 9; i++)
        nodes.push_back(Rect(layer, 10 + 45 * (i % 3), 10 + 45 * (i / 3), 40 + 45 * (i % 3),
                             40 + 45 * (i / 3)));
    std::mt19937 random(1530);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 30; round++) {
        const std::string what = "round " + std::to_string(round);
        for (const CTreeNodeRef& n : nodes) {
            const CGraObjectRef o = Object(n);
            if (pick(3) == 0)
                Pen(o)->SetWidth(1.0 + pick(2));
            if (pick(3) == 0)
                o->SetDefinition(15 + 10 * pick(2), Colour(0.3 * pick(3), 0.5, 0.5));
            if (pick(4) == 0)
                o->SetDefinition(30, Corner(112, 2.0 + pick(2)));
        }
        sel->EndSelection();
        for (const CTreeNodeRef& n : nodes)
            if (pick(2) == 0)
                sel->AddToSelection(n);
        if (sel->GetSelectedCount() == 0)
            sel->AddToSelection(nodes[size_t(pick(9))]);
        const int count = sel->GetSelectedCount();
        ASSERT_TRUE(sel->Copy()) << what;
        for (int times = 1 + pick(2); times > 0; times--)
            ASSERT_TRUE(sel->Paste()) << what;
        ASSERT_EQ(count, sel->GetSelectedCount()) << what;
        const unsigned long long looks = sel->RetKindLookCount();
        sel->ShowKindsOfSelection();
        EXPECT_EQ(looks, sel->RetKindLookCount()) << what;
        const PlainKinds want = PlainLook(layer);
        EXPECT_EQ(want.used, Sorted(shell.defUsed)) << what;
        EXPECT_EQ(want.differing, Sorted(shell.defDiffering)) << what;
        EXPECT_EQ(shell.defUsed, shell.sampleUsed) << what;
        EXPECT_EQ(shell.defDiffering, shell.sampleDiffering) << what;
        // The copies go again, the undo taking them back.
        sel->EndSelection();
        while (sel->Undo() && size_t(layer->CountChildren()) > nodes.size()) {}
        ASSERT_EQ(nodes.size(), size_t(layer->CountChildren())) << what;
    }
}

// What the palettes are told of a selection is learnt by the step that
// made it, while it has each object at hand: a band that selects from
// nothing, a change of definitions and a move leave it known, and the
// lists told are those a full look finds.
TEST_F(CCurrentDefsTest, KindsLearntByABandAFillOrAMoveAreToldWithoutLookingAgain)
{
    CTreeNodeRef a = Rect(layer, 10, 10, 40, 30), b = Rect(layer, 60, 20, 100, 50),
                 c = Rect(layer, 20, 60, 50, 90);
    Pen(Object(a))->SetWidth(1.0);
    Pen(Object(b))->SetWidth(2.0);
    Pen(Object(c))->SetWidth(1.0);
    Object(a)->SetDefinition(25, Colour(0.9, 0.1, 0.1));
    Object(b)->SetDefinition(25, Colour(0.1, 0.9, 0.1));
    Object(c)->SetDefinition(25, Colour(0.9, 0.1, 0.1));
    const int fillColour[1] = {25};
    struct Case {
        const char* what;
        std::function<void()> step;
        std::vector<int> differing;
    } const cases[] = {
        {"a band from nothing",
         [&] {
             sel->EndSelection();
             sel->StartBox(P(0, 0));
             sel->EndBox(P(150, 150));
             sel->RubberBandSelect(false);
         },
         {10, 25}},
        {"a fill colour",
         [&] {
             shell.current[25] = CDefRef(ZuObjectRef(Colour(0.2, 0.3, 0.4)));
             ASSERT_TRUE(sel->ApplyDefinitions(fillColour, 1));
         },
         {10}},
        {"a fill colour with the kinds not known",
         [&] {
             sel->AddToSelection(a);
             shell.current[25] = CDefRef(ZuObjectRef(Colour(0.6, 0.6, 0.1)));
             ASSERT_TRUE(sel->ApplyDefinitions(fillColour, 1));
         },
         {10}},
        {"a move",
         [&] {
             ASSERT_TRUE(sel->SelectPress(P(20, 20), 0, -1));
             ASSERT_TRUE(sel->SelectDrag(P(26, 23), 0, -1));
             ASSERT_TRUE(sel->SelectRelease(P(26, 23), 0, -1));
         },
         {10}},
    };
    for (const Case& k : cases) {
        k.step();
        ASSERT_EQ(3, sel->GetSelectedCount()) << k.what;
        const unsigned long long looks = sel->RetKindLookCount();
        sel->ShowKindsOfSelection();
        EXPECT_EQ(looks, sel->RetKindLookCount()) << k.what;
        EXPECT_EQ(k.differing, shell.defDiffering) << k.what;
        const std::vector<int> used = shell.defUsed, differing = shell.defDiffering;
        // The same selection counted again: every object looked at.
        sel->AddToSelection(a);
        sel->ShowKindsOfSelection();
        EXPECT_EQ(looks + 3, sel->RetKindLookCount()) << k.what;
        EXPECT_EQ(used, shell.defUsed) << k.what;
        EXPECT_EQ(differing, shell.defDiffering) << k.what;
        EXPECT_EQ(shell.defUsed, shell.sampleUsed) << k.what;
    }
}

TEST_F(CCurrentDefsTest, ANewObjectsKindsGoToBothDialogsWithNoneDiffering)
{
    shell.defDiffering = shell.sampleDiffering = {99};
    sel->ShowKindsOfNewObject(11);
    EXPECT_EQ((std::vector<int>{10, 11, 12, 15, 20, 21, 22, 25, 30, 100, 102, 101, 105}),
              shell.defUsed);
    EXPECT_EQ(shell.defUsed, shell.sampleUsed);
    EXPECT_TRUE(shell.defDiffering.empty());
    EXPECT_TRUE(shell.sampleDiffering.empty());
}

TEST_F(CCurrentDefsTest, KindsOutsideTheWorkArraysFromARestoredObjectArePassedOver)
{
    CGraRectKindsRef made = Make<CGraRectKindsRef>();
    const DPoint corners[2] = {P(10, 10), P(40, 30)};
    made->SetPoints(corners, 2);
    const int extra[4] = {500, -3, 130, 129};
    for (int i = 0; i < 4; i++)
        made->extra[i] = extra[i];
    const CGraObjectRef restored = RoundTrip(made);
    ASSERT_TRUE(restored.IsValid());
    ASSERT_EQ(500, CGraRectKindsRef(restored)->extra[0]);
    CTreeNodeRef n = Attach(restored, layer, 0);
    CTreeNodeRef other = Rect(layer, 60, 20, 100, 50);
    sel->SelectOnly(n);
    sel->AddToSelection(other);
    sel->ShowKindsOfSelection();
    std::vector<int> want = kRectKinds;
    want.push_back(129);
    EXPECT_EQ(want, shell.defUsed);
    EXPECT_TRUE(shell.defDiffering.empty());
}

// A style changed on the one object selected, then undone and redone, as
// "Attributs" and Ctrl+Z do it: after each replay the current definitions
// are the object's, every kind it answers (a kind it holds none of, such
// as square corners or no shadow, included), as picking it again makes
// them, and the next object drawn with its tool takes them.
TEST_F(CCurrentDefsTest, AReplayedStyleChangeLeavesTheObjectsDefinitionsCurrent)
{
    enum {
        kLineTool = 10,
        kRectTool = 11,
        kRegularTool = 14,
        kArrowTool = 15,
        kTextTool = 16,
        kArcTool = 18
    };
    const auto pen = [](double width, int kind) {
        CPenDefRef p = Make<CPenDefRef>();
        p->SetValue(kind);
        p->SetWidth(width);
        return ZuObjectRef(p);
    };
    const auto corner = [](int kind, double inset) { return ZuObjectRef(Corner(kind, inset)); };
    const auto arrow = [](int flags) {
        CArrowDefRef a = Make<CArrowDefRef>();
        a->SetFlags(flags);
        a->SetParam1(4.0);
        return ZuObjectRef(a);
    };
    const auto motif = [](int kind) {
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(kind);
        return ZuObjectRef(m);
    };
    const auto regular = [](int value, int sides) {
        CPolyRegDefRef r = Make<CPolyRegDefRef>();
        r->SetValue(value);
        r->SetSides(sides);
        return ZuObjectRef(r);
    };
    const auto arc = [](int mode) {
        CArcDefRef a = Make<CArcDefRef>();
        a->SetMode(mode);
        return ZuObjectRef(a);
    };
    const auto font = [](const char* name) {
        CFontDefRef f = Make<CFontDefRef>();
        f->SetName(ZuStringRef(name));
        return ZuObjectRef(f);
    };
    const auto pulsar = [](int value) {
        CPulsarDefRef p = Make<CPulsarDefRef>();
        p->SetValue(value);
        return ZuObjectRef(p);
    };
    const auto colour = [](double r, double g, double b) { return ZuObjectRef(Colour(r, g, b)); };
    const ZuObjectRef none;
    struct Case {
        const char* what;
        int tool, kind;
        ZuObjectRef before, after;
        // Set on the object first: a brush or a pulsar is kept only on a
        // fancy stroke.
        int fancyPen;
    } const cases[] = {
        {"a pen's width", kRectTool, 10, pen(1.0, CPenDef::KIND_PLAIN),
         pen(4.0, CPenDef::KIND_PLAIN), 0},
        {"a stroke colour", kRectTool, 15, colour(1, 0, 0), colour(0, 0, 1), 0},
        {"a fill colour", kRectTool, 25, colour(0, 1, 0), colour(1, 1, 0), 0},
        {"a fill", kRectTool, 20, motif(CMotifDef::KIND_UNIFORM), motif(CMotifDef::KIND_HATCHING),
         0},
        {"a stroke brush", kRectTool, 11, none, Make<CPatternDefRef>(), 1},
        {"a stroke pulsar", kLineTool, 12, none, pulsar(CPulsarDef::VARIABLE), 1},
        {"square corners made concave", kRectTool, 30, none, corner(113, 10.0), 0},
        {"rounded corners made bevelled", kRectTool, 30, corner(111, 4.0), corner(112, 4.0), 0},
        {"an arrow head", kArrowTool, 41, arrow(0), arrow(3), 0},
        {"an arc", kArcTool, 51, arc(222), arc(223), 0},
        {"a polygon made a star", kRegularTool, 50, regular(CPolyRegDef::POLYGON, 7),
         regular(CPolyRegDef::STAR, 22), 0},
        {"a font", kTextTool, 120, font("Helvetica"), font("Times-Roman"), 0},
        {"a shadow", kRectTool, 100, none, ShadowAt(CPositionDef::BOTTOM_RIGHT, 2, 2), 0},
    };
    // The object's definition of every kind it answers, against the
    // current one: equal, or none for both.
    const auto expectCurrentAre = [&](const CGraObjectRef& o, const std::string& what) {
        for (int kind : {11,  12, 15, 10, 18, 21, 22, 25,  20,  100, 102, 105,
                         101, 50, 51, 40, 41, 30, 31, 120, 125, 126, 127}) {
            ZuObjectRef held;
            if (!o->GetDefinition(kind, held))
                continue;
            const CDefRef current = shell.RetCurrentDefinition(kind);
            if (held.IsInvalid())
                EXPECT_TRUE(current.IsInvalid()) << what << ", kind " << kind;
            else
                EXPECT_TRUE(current.IsValid() && current->IsEqualCurrent(CDefRef(held)))
                    << what << ", kind " << kind;
        }
    };
    for (const Case& c : cases) {
        shell.current.clear();
        sel->EndSelection();
        CGraObjectRef made(ZuObjectRef(ZuClassFactory::New(GetGraObjectRuntime(c.tool), nullptr,
                                                           __LINE__, "currentdefs_test")));
        ASSERT_TRUE(made.IsValid()) << c.what;
        const DPoint corners[2] = {P(20, 20), P(70, 60)};
        made->SetPoints(corners, 2);
        if (c.fancyPen != 0) {
            ASSERT_TRUE(made->SetDefinition(10, pen(2.0, CPenDef::KIND_FANCY))) << c.what;
        }
        ASSERT_TRUE(made->SetDefinition(c.kind, c.before)) << c.what;
        const CTreeNodeRef node = Attach(made, layer, 0);
        // Picked, then changed from the attributes palette.
        sel->SelectOnly(node);
        sel->SetCurrentAll(made);
        shell.current[c.kind] = CDefRef(c.after);
        const int kinds[1] = {c.kind};
        ASSERT_TRUE(sel->ApplyDefinitions(kinds, 1)) << c.what;
        for (const char* step : {"undo", "redo"}) {
            const std::string what = std::string(c.what) + " after the " + step;
            ASSERT_TRUE(std::string(step) == "undo" ? sel->Undo() : sel->Redo()) << what;
            ASSERT_EQ(1, sel->GetSelectedCount()) << what;
            CTreeNodeRef selected;
            sel->GetFirstSelectedNode(selected);
            const CGraObjectRef o = Object(selected);
            ZuObjectRef held;
            ASSERT_TRUE(o->GetDefinition(c.kind, held));
            const ZuObjectRef& want = std::string(step) == "undo" ? c.before : c.after;
            EXPECT_EQ(want.IsValid(), held.IsValid()) << what;
            expectCurrentAre(o, what);
            // The next object drawn with the tool.
            ASSERT_TRUE(sel->CreatePress(P(120, 120), 0, c.tool)) << what;
            const CGraObjectRef next = sel->GetCreatedObject();
            ASSERT_TRUE(next.IsValid()) << what;
            ZuObjectRef taken;
            ASSERT_TRUE(next->GetDefinition(c.kind, taken)) << what;
            if (held.IsInvalid())
                EXPECT_TRUE(taken.IsInvalid()) << what << ": the new object's";
            else
                EXPECT_TRUE(taken.IsValid() && CDefRef(taken)->IsEqualCurrent(CDefRef(held)))
                    << what << ": the new object's";
            sel->DropCreated();
        }
        sel->EndSelection();
        sel->ClearUndo();
    }
}

} // namespace
