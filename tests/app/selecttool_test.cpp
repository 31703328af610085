// The selection tool: a press replaces the selected objects by copies in a
// new step, drags move, scale, rotate or deform the copies, and the release
// keeps the step or, at the press point, takes it back. Boxes are measured
// by the real interpreter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/docfile.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/graline.h"
#include "app/grapolyc.h"
#include "app/grapolyr.h"
#include "app/misc.h"
#include "app/pendef.h"
#include "app/positiondef.h"
#include "ghost/gscontext.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "tests/app/selecttest.h"

// The real interpreter, noting at each text it is sent how many children
// of the watched node hold none of the objects it was told of (a copy, in
// a new node or in the node of the object it replaced).
ZU_HANDLE(CopiesAtSend, GSContext)
class CopiesAtSend : public GSContext {
    ZU_CLASS(CopiesAtSend, GSContext)
public:
    CopiesAtSend() {}
    bool ExecuteText(const char* text, int n) override
    {
        if (watched.IsValid()) {
            int fresh = 0;
            for (CTreeNodeRef c = watched->RetFirstChild(); c.IsValid(); c = c->RetNext())
                fresh += known.count(c->RetObject().Resolve()) == 0;
            seen.push_back(fresh);
        }
        return GSContext::ExecuteText(text, n);
    }
    CTreeNodeRef watched;
    std::set<const ZuObject*> known;
    std::vector<int> seen;
};
ZU_CLASS_END(CopiesAtSend)
ZU_IMPLEMENT_CLASS(CopiesAtSend, "tests/app/selecttool_test", ZU_CLASS_PLAIN)

namespace {

const double kStep = 0.3926990816875; // 22.5 degrees
const int kShift = 2;

class CSelectToolTest : public CSelectObjectTest {
protected:
    void SetUp() override
    {
        CSelectObjectTest::SetUp();
        LiveEdit(200, 200);
        a = Rect(layer, 10, 10, 40, 30);
        b = Rect(layer, 60, 20, 100, 50);
        sel->SelectOnly(a);
        sel->AddToSelection(b);
        // A box of round numbers around both.
        sel->StartBox(P(0, 0));
        sel->EndBox(P(100, 50));
    }
    void TearDown() override
    {
        a = b = CTreeNodeRef();
        CSelectObjectTest::TearDown();
    }
    // The rectangle spanned by an object's four corner handles.
    static DRect Corners(const CTreeNodeRef& n)
    {
        const CGraObjectRef o = Object(n);
        DRect r{1e9, 1e9, -1e9, -1e9};
        for (int i = 0; i < 4; i++) {
            const DPoint p = o->GetHandlePosition(i);
            r = DRect{std::fmin(r.x1, p.x), std::fmin(r.y1, p.y), std::fmax(r.x2, p.x),
                      std::fmax(r.y2, p.y)};
        }
        return r;
    }
    // The oper of the newest undo step.
    int LastOper() const
    {
        return CUndoGroupRef(sel->RetUndoList()->GetLast()->GetObject())->GetOper();
    }
    // A step that replaces each selected object by a copy of itself, as
    // applying a definition does.
    void CopyStep()
    {
        sel->OpenUndoGroup(100, true);
        for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid();) {
            const CTreeNodeRef next = c->RetNext();
            if (Mode(c) != 0) {
                CGraObjectRef copy = NewGraObject(Object(c)->RetRuntime());
                CTreeNodeRef n = Make<CTreeNodeRef>();
                n->SetObject(copy);
                copy->CopyFrom(Object(c));
                CUndoActionRef action = Make<CUndoActionRef>();
                action->RecordReplace(n, c);
                sel->AddUndoAction(action);
            }
            c = next;
        }
    }
    // A page of `count` random shapes from a seed: a group of two every
    // `groupEvery` (which needs a node of its own), a polygon at every
    // `polyEvery`, rectangles between; nothing selected, no undo steps.
    void RandomPage(unsigned seed, int count, int groupEvery, int polyEvery)
    {
        sel->EndSelection();
        sel->ClearUndo();
        layer->RemoveAllChildren();
        std::mt19937 random(seed);
        for (int i = 0; i < count; i++) {
            const double x = double(random() % 1900) / 10, y = double(random() % 1900) / 10;
            const double w = 0.5 + double(random() % 80) / 10, h = 0.5 + double(random() % 80) / 10;
            if (i % groupEvery == 7) {
                const CTreeNodeRef g = Box(layer, x, y, x + 2 * w, y + 2 * h);
                Rect(g, x, y, x + w, y + h);
                Rect(g, x + w, y + h, x + 2 * w, y + 2 * h);
                Object(g)->UpdateBoundingBox(port);
            } else if (i % polyEvery == 3) {
                Poly(layer, {P(x, y), P(x + w, y + h / 2), P(x, y + h)});
            } else {
                Rect(layer, x, y, x + w, y + h);
            }
        }
    }
    // A band from one corner to the other, the selection ended first.
    void Band(double x1, double y1, double x2, double y2)
    {
        sel->EndSelection();
        sel->StartBox(P(x1, y1));
        sel->EndBox(P(x2, y2));
        sel->RubberBandSelect(false);
    }
    // A number to the bit.
    static std::string Real(double v)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%a ", v);
        return std::string(text);
    }
    // Every object of the layer, its members after it (depth, class, mode,
    // handles, box), then the selection's and the undo list's counts.
    std::string LayerState()
    {
        std::string out;
        for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid();
             n = n->NextInPreorder(layer, true)) {
            const CGraObjectRef o = Object(n);
            out += std::to_string(n->GetDepth()) + " " + o->RetRuntime()->RetClassName() + " " +
                   std::to_string(o->GetEditMode()) + " ";
            for (int i = 0; i < o->GetHandleCount(); i++)
                out += Real(o->GetHandlePosition(i).x) + Real(o->GetHandlePosition(i).y);
            const DRect b = o->GetBoundingBox();
            out += "| " + Real(b.x1) + Real(b.y1) + Real(b.x2) + Real(b.y2) + "\n";
        }
        return out + "selected " + std::to_string(sel->GetSelectedCount()) + " undo " +
               std::to_string(UndoCount()) + " redo " + std::to_string(RedoCount()) + " frame ";
    }
    // The bytes the document's save writes to `file`.
    std::string SavedBytes(const std::string& file)
    {
        EXPECT_TRUE(doc->WriteFile(ZuStringRef(file.c_str())));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    CTreeNodeRef a, b;
};

TEST_F(CSelectToolTest, PressAndReleaseInPlaceLeaveTheTreeAndTheUndoListAsBefore)
{
    struct Case {
        int mode, handle;
        DPoint at;
    } const cases[] = {
        {90, -1, P(20, 20)}, {90, 0, P(1, 1)},     {90, 5, P(50, 49)},
        {91, 1, P(99, 49)},  {92, 3, P(100, 0.5)}, {95, 7, P(65, 50)},
    };
    for (const Case& c : cases) {
        // A step on the redo list, which the press empties.
        CTreeNodeRef extra = Rect(layer, 150, 150, 160, 160);
        sel->SelectOnly(extra);
        DeleteSelected();
        ASSERT_TRUE(sel->Undo());
        ASSERT_EQ(1, RedoCount());
        sel->SelectOnly(a);
        sel->AddToSelection(b);
        sel->StartBox(P(0, 0));
        sel->EndBox(P(100, 50));
        sel->SetBoxHandleMode(c.mode);
        doc->SetModified(false);
        const std::vector<CTreeNode*> before = Children(layer);
        const DRect boxA = Object(a)->GetBoundingBox();

        EXPECT_TRUE(sel->SelectPress(c.at, 0, c.handle)) << c.mode << " " << c.handle;
        EXPECT_EQ(0, RedoCount());
        EXPECT_EQ(1, UndoCount());
        EXPECT_FALSE(sel->SelectRelease(c.at, 0, c.handle));
        EXPECT_EQ(before, Children(layer)) << c.mode << " " << c.handle;
        EXPECT_EQ(0, UndoCount());
        EXPECT_EQ(0, RedoCount());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(2, sel->GetSelectedCount());
        ExpectBox(Object(a)->GetBoundingBox(), boxA.x1, boxA.y1, boxA.x2, boxA.y2, 0.0);
        ExpectCorners(sel, {P(0, 0), P(100, 50), P(0, 50), P(100, 0)}, "box as before");
        sel->EndSelection();
        extra->Unlink();
        sel->ClearUndo();
    }
}

TEST_F(CSelectToolTest, DuringAMoveTheCopiesStandInTheTreeAndUndoBringsBackTheOriginals)
{
    layer->RemoveAllChildren();
    CTreeNodeRef r = Rect(layer, 20, 20, 60, 60);
    Def<CPenDefRef>(Object(r), 10)->SetWidth(4.0);
    Object(r)->UpdateBoundingBox(port);
    const CGraObject* original = Object(r).Resolve();
    sel->SelectOnly(r);
    shell.propertiesShown = true;
    auto render = [this]() {
        port->ErasePage();
        for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid(); c = c->RetNext())
            Object(c)->Draw(port, 3);
        port->Flush();
    };
    const std::vector<int> white{255, 255, 255};
    render();
    EXPECT_NE(white, Pixel(20, 40));

    ASSERT_TRUE(sel->SelectPress(P(40, 40), 0, -1));
    ASSERT_TRUE(sel->SelectDrag(P(90, 45), kShift, -1)); // held horizontal
    ASSERT_EQ(1u, Children(layer).size());
    const CTreeNodeRef copy = layer->RetFirstChild();
    EXPECT_NE(r.Resolve(), copy.Resolve());
    EXPECT_TRUE(r->RetParent().IsInvalid()) << "the original lives in the step only";
    EXPECT_EQ(1, Mode(copy));
    ASSERT_EQ(1u, shell.refreshed.size()) << "the properties follow the moving copy";
    EXPECT_EQ(Object(copy).Resolve(), shell.refreshed[0]);
    render();
    EXPECT_EQ(white, Pixel(20, 40));
    EXPECT_NE(white, Pixel(70, 40));

    ASSERT_TRUE(sel->SelectRelease(P(90, 45), kShift, -1));
    EXPECT_EQ(1, UndoCount());
    EXPECT_EQ(30, LastOper());
    EXPECT_TRUE(doc->IsModified());
    ExpectBox(Object(copy)->GetBoundingBox(), 68, 18, 112, 62, 0.5);
    EXPECT_EQ(1, sel->GetSelectedCount());
    ASSERT_TRUE(sel->Undo());
    ASSERT_EQ(1u, Children(layer).size());
    EXPECT_EQ(r.Resolve(), layer->RetFirstChild().Resolve());
    EXPECT_EQ(original, Object(layer->RetFirstChild()).Resolve());
    ExpectBox(Object(r)->GetBoundingBox(), 18, 18, 62, 62, 0.5);
}

TEST_F(CSelectToolTest, HandlesInModeNinetyScaleOneAxisOrBoth)
{
    struct Case {
        int handle;
        DPoint press, to;
        DRect wantA; // a's corners after: was (10, 10)-(40, 30)
    } const cases[] = {
        // The bottom middle pulled down: y doubles about y = 50.
        {4, P(50, 0), P(50, -50), {10, -30, 40, 10}},
        // The left middle pulled left: x doubles about x = 100.
        {6, P(0, 25), P(-100, 40), {-80, 10, -20, 30}},
        // Corner 0 pulled left, held on the diagonal: both double.
        {0, P(0, 0), P(-100, 7), {-80, -30, -20, 10}},
    };
    for (const Case& c : cases) {
        sel->SetBoxHandleMode(90);
        ASSERT_TRUE(sel->SelectPress(c.press, 0, c.handle));
        ASSERT_TRUE(sel->SelectRelease(c.to, 0, c.handle));
        EXPECT_EQ(31, LastOper());
        const CTreeNodeRef copyA = layer->RetFirstChild();
        const DRect got = Corners(copyA);
        ExpectBox(got, c.wantA.x1, c.wantA.y1, c.wantA.x2, c.wantA.y2, 1e-9);
        ASSERT_TRUE(sel->Undo());
        ExpectBox(Corners(a), 10, 10, 40, 30, 0.0);
        sel->StartBox(P(0, 0));
        sel->EndBox(P(100, 50));
    }
    // A box without height (around a horizontal line, say) scales along x
    // only instead of flattening everything onto its line.
    sel->StartBox(P(0, 20));
    sel->EndBox(P(100, 20));
    ASSERT_TRUE(sel->SelectPress(P(0, 20), 0, 0));
    ASSERT_TRUE(sel->SelectRelease(P(-100, 35), 0, 0));
    EXPECT_EQ(1.0, sel->GetChangeRecord().c.y);
    ExpectBox(Corners(layer->RetFirstChild()), -80, 10, -20, 30, 1e-9);
}

TEST_F(CSelectToolTest, RotationWithShiftTurnsInStepsOfTwentyTwoAndAHalfDegrees)
{
    sel->SetBoxHandleMode(91);
    const DPoint centre = sel->GetBoxCentre();
    ASSERT_EQ(50.0, centre.x);
    ASSERT_EQ(25.0, centre.y);
    struct Case {
        double steps; // where the pointer turned to, in steps
        int modifiers;
        double want; // the angle, in steps
    } const cases[] = {
        {0.7, kShift, 0},  {0.85, kShift, 1}, {1.7, kShift, 1},
        {1.85, kShift, 2}, {0.7, 0, 0.7},     {3.3, 0, 3.3},
    };
    for (const Case& c : cases) {
        const DPoint press = P(100, 50);
        ASSERT_TRUE(sel->SelectPress(press, 0, 1));
        const DPoint to = RotatePoint(press, centre, c.steps * kStep);
        ASSERT_TRUE(sel->SelectDrag(to, c.modifiers, 1));
        EXPECT_EQ(3, sel->GetChangeRecord().kind);
        // Angles are measured with the program's own 2 pi.
        EXPECT_NEAR(c.want * kStep, sel->GetChangeRecord().c.x, 1e-7) << c.steps;
        // The box turns with the objects.
        const DPoint corner = RotatePoint(P(100, 50), centre, c.want * kStep);
        EXPECT_NEAR(corner.x, sel->GetBoxCorner(1).x, 1e-6) << c.steps;
        EXPECT_NEAR(corner.y, sel->GetBoxCorner(1).y, 1e-6) << c.steps;
        ASSERT_TRUE(sel->SelectRelease(to, c.modifiers, 1));
        EXPECT_EQ(32, LastOper());
        ASSERT_TRUE(sel->Undo());
    }
}

TEST_F(CSelectToolTest, MovingTheRotationCentreIsOneStepWhoseUndoPutsItBack)
{
    sel->SetBoxHandleMode(91);
    const DRect boxA = Object(a)->GetBoundingBox();
    ASSERT_TRUE(sel->SelectPress(P(50, 25), 0, 4));
    ASSERT_TRUE(sel->SelectDrag(P(60, 30), 0, 4));
    ASSERT_TRUE(sel->SelectRelease(P(70, 40), 0, 4));
    EXPECT_EQ(70.0, sel->GetBoxCentre().x);
    EXPECT_EQ(40.0, sel->GetBoxCentre().y);
    ExpectCorners(sel, {P(0, 0), P(100, 50), P(0, 50), P(100, 0)}, "the box stays");
    EXPECT_EQ(1, UndoCount());
    EXPECT_EQ(32, LastOper());
    const CTreeNodeRef copyA = layer->RetFirstChild();
    ExpectBox(Object(copyA)->GetBoundingBox(), boxA.x1, boxA.y1, boxA.x2, boxA.y2, 0.0);
    ExpectBox(Corners(copyA), 10, 10, 40, 30, 0.0);

    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(50.0, sel->GetBoxCentre().x);
    EXPECT_EQ(25.0, sel->GetBoxCentre().y);
    EXPECT_EQ(Nodes({a, b}), Children(layer));
    ExpectBox(Corners(a), 10, 10, 40, 30, 0.0);
    EXPECT_EQ(2, sel->GetSelectedCount());
}

// A drag of more objects than are outlined one by one makes its copies at
// the release: the press leaves the tree as it is, and the release leaves
// each object, its box and the step as a drag of two leaves them, to the
// last bit, whatever the gesture.
TEST_F(CSelectToolTest, ADragOfManyObjectsLeavesEachWhereADragOfFewLeavesIt)
{
    // Small squares below a and b, enough for the frame alone to follow.
    std::vector<CTreeNodeRef> many;
    for (int i = 0; i < CSelectObject::LIVE_OUTLINES; i++)
        many.push_back(Rect(layer, 2.0 + 4.0 * (i % 45), 60.0 + 4.0 * (i / 45),
                            4.5 + 4.0 * (i % 45), 61.5 + 4.0 * (i / 45)));
    struct Case {
        const char* what;
        int mode, handle;
        DPoint press, to;
    } const cases[] = {
        {"move", 90, -1, P(20, 20), P(33.7, 28.1)},    {"scale", 90, 0, P(0, 0), P(-31.3, -12.9)},
        {"turn", 91, 1, P(100, 50), P(71.2, 83.3)},    {"centre", 91, 4, P(50, 25), P(61.5, 37.25)},
        {"corners", 92, 3, P(100, 0), P(117.1, -9.4)}, {"envelope", 95, 0, P(0, 0), P(-8.6, 5.3)},
        {"click", 90, -1, P(20, 20), P(20, 20)},
    };
    struct Result {
        std::vector<DPoint> handles;
        DRect box;
        int steps, oper;
        std::vector<DPoint> frame;
    };
    auto drag = [&](const Case& c, bool all) {
        sel->EndSelection();
        if (all) {
            sel->StartBox(P(0, 0));
            sel->EndBox(P(200, 200));
            sel->RubberBandSelect(false);
        } else {
            sel->SelectOnly(a);
            sel->AddToSelection(b);
        }
        sel->StartBox(P(0, 0));
        sel->EndBox(P(100, 50));
        sel->SetBoxHandleMode(c.mode);
        const std::vector<CTreeNode*> before = Children(layer);
        EXPECT_TRUE(sel->SelectPress(c.press, 0, c.handle)) << c.what;
        if (all) {
            EXPECT_GT(sel->GetSelectedCount(), CSelectObject::LIVE_OUTLINES);
            EXPECT_EQ(before, Children(layer)) << c.what << ": copied at the press";
        }
        const DPoint half{(c.press.x + c.to.x) / 2, (c.press.y + c.to.y) / 2};
        sel->SelectDrag(half, 0, c.handle);
        sel->SelectDrag(c.to, 0, c.handle);
        sel->SelectRelease(c.to, 0, c.handle);
        Result r;
        const CGraObjectRef first = Object(layer->RetFirstChild());
        for (int i = 0; i < first->GetHandleCount(); i++)
            r.handles.push_back(first->GetHandlePosition(i));
        r.box = first->GetBoundingBox();
        r.steps = UndoCount();
        r.oper = r.steps > 0 ? LastOper() : 0;
        for (int i = 0; i < 4; i++)
            r.frame.push_back(sel->GetBoxCorner(i));
        r.frame.push_back(sel->GetBoxCentre());
        if (r.steps > 0) {
            EXPECT_TRUE(sel->Undo()) << c.what;
            EXPECT_EQ(before, Children(layer)) << c.what << ": the undo";
        }
        EXPECT_EQ(0, UndoCount()) << c.what;
        return r;
    };
    for (const Case& c : cases) {
        const Result few = drag(c, false);
        const Result all = drag(c, true);
        ASSERT_EQ(few.handles.size(), all.handles.size()) << c.what;
        for (size_t i = 0; i < few.handles.size(); i++) {
            EXPECT_EQ(few.handles[i].x, all.handles[i].x) << c.what << " " << i;
            EXPECT_EQ(few.handles[i].y, all.handles[i].y) << c.what << " " << i;
        }
        ExpectBox(all.box, few.box.x1, few.box.y1, few.box.x2, few.box.y2, 0.0);
        EXPECT_EQ(few.steps, all.steps) << c.what;
        EXPECT_EQ(few.oper, all.oper) << c.what;
        for (size_t i = 0; i < few.frame.size(); i++) {
            EXPECT_EQ(few.frame[i].x, all.frame[i].x) << c.what << " frame " << i;
            EXPECT_EQ(few.frame[i].y, all.frame[i].y) << c.what << " frame " << i;
        }
    }
    EXPECT_EQ(Children(layer).size(), many.size() + 2);
}

// The release of a drag of many objects: a move measures nothing, each
// copy's box is its object's moved; a scale sends the measures of the first
// copies to the interpreter while the other copies are still to be made: it
// measures while the walk goes on, rather than after it.
TEST_F(CSelectToolTest, ABigMoveMeasuresNothingAndABigScaleMeasuresWhileTheCopiesAreMade)
{
    CopiesAtSendRef tap = Make<CopiesAtSendRef>();
    ASSERT_TRUE(tap->CreateContext(200, 200, GS_VIEW_RGB24));
    display = GSContextRef(tap);
    port = Make<CGraPortRef>();
    port->SetTarget(display);
    ASSERT_TRUE(port->InitBinaryMode());
    port->InitGraphics();
    port->SetTransform(CGraTransform{0, 0, 1.0, 0});
    sel->SetPorts(port, port);
    const int n = 3 * CSelectObject::LIVE_OUTLINES;
    for (int i = 0; i < n; i++)
        Rect(layer, 2.0 + 3.0 * (i % 60), 60.0 + 3.0 * (i / 60), 4.0 + 3.0 * (i % 60),
             61.5 + 3.0 * (i / 60));
    sel->EndSelection();
    sel->StartBox(P(0, 0));
    sel->EndBox(P(200, 300));
    sel->RubberBandSelect(false);
    ASSERT_EQ(n + 2, sel->GetSelectedCount());
    const DRect firstBefore = Object(layer->RetFirstChild())->GetBoundingBox();
    const DRect lastBefore = Object(layer->RetLastChild())->GetBoundingBox();
    const auto watch = [&] {
        tap->known.clear();
        tap->seen.clear();
        for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid(); c = c->RetNext())
            tap->known.insert(c->RetObject().Resolve());
        tap->watched = layer;
    };
    watch();
    ASSERT_TRUE(sel->SelectPress(P(20, 20), 0, -1));
    sel->SelectDrag(P(25.5, 23.25), 0, -1);
    ASSERT_TRUE(sel->SelectRelease(P(31.5, 27.25), 0, -1));
    tap->watched = CTreeNodeRef();
    for (int fresh : tap->seen)
        EXPECT_TRUE(fresh == 0 || fresh == n + 2) << "a send in the walk: " << fresh;
    // Every copy's box where it went, its object's box moved.
    const DRect first = Object(layer->RetFirstChild())->GetBoundingBox();
    EXPECT_DOUBLE_EQ(first.x1, firstBefore.x1 + 11.5);
    EXPECT_DOUBLE_EQ(first.y2, firstBefore.y2 + 7.25);
    const DRect last = Object(layer->RetLastChild())->GetBoundingBox();
    EXPECT_DOUBLE_EQ(last.x2, lastBefore.x2 + 11.5);
    EXPECT_DOUBLE_EQ(last.y1, lastBefore.y1 + 7.25);

    // A corner of the box dragged outwards: each copy measured anew.
    sel->SetBoxHandleMode(CSelectObject::MODE_SCALE);
    int corner = -1;
    for (int h = 0; h < sel->GetHandleCount(); h++)
        if (sel->GetHandleStyle(h) == 2 &&
            (corner < 0 || sel->GetHandlePoint(h).x + sel->GetHandlePoint(h).y >
                               sel->GetHandlePoint(corner).x + sel->GetHandlePoint(corner).y))
            corner = h;
    ASSERT_GE(corner, 0);
    const DPoint h = sel->GetHandlePoint(corner);
    watch();
    ASSERT_TRUE(sel->SelectPress(h, 0, corner));
    sel->SelectDrag(P(h.x + 5, h.y + 3), 0, corner);
    ASSERT_TRUE(sel->SelectRelease(P(h.x + 20, h.y + 30), 0, corner));
    tap->watched = CTreeNodeRef();
    ASSERT_FALSE(tap->seen.empty());
    EXPECT_LT(tap->seen.front(), n / 2) << "the first measures waited for every copy";
    EXPECT_EQ(n + 2, tap->seen.back());
    // Every copy measured where it went: wider than it was.
    const DRect scaled = Object(layer->RetLastChild())->GetBoundingBox();
    EXPECT_GT(scaled.x2 - scaled.x1, (last.x2 - last.x1) * 1.05);
    EXPECT_GT(scaled.y2 - scaled.y1, (last.y2 - last.y1) * 1.05);
}

// A drag of many objects puts each copy in the node of the object it
// replaces: seeded random drags of every kind, clicks, undos, redos,
// deletions and bands over a page of many objects (groups among them),
// made once with a new node for each copy and once with the copies in
// their objects' nodes, leave the same tree, objects, boxes, selection,
// frame and steps after every action, and the same file.
TEST_F(CSelectToolTest, CopiesInTheirObjectsNodesLeaveWhatCopiesInNewNodesLeave)
{
    const std::string folder = "/tmp/selecttool_nodes_" + std::to_string(getpid());
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string file = folder + "/page.lumbra";
    const auto page = [&](unsigned seed) {
        RandomPage(seed, CSelectObject::LIVE_OUTLINES + 150, 300, 97);
    };
    const auto band = [&](double x1, double y1, double x2, double y2) { Band(x1, y1, x2, y2); };
    const auto print = [&] {
        std::string out = LayerState();
        for (int i = 0; i < 4; i++)
            out += Real(sel->GetBoxCorner(i).x) + Real(sel->GetBoxCorner(i).y);
        return out + Real(sel->GetBoxCentre().x) + Real(sel->GetBoxCentre().y);
    };
    const auto saved = [&] { return SavedBytes(file); };
    const auto run = [&](unsigned seed, bool inNodes, std::vector<std::string>& states) {
        page(seed);
        std::mt19937 random(seed * 7919u + 1);
        const auto coin = [&](int n) { return int(random() % unsigned(n)); };
        band(-10, -10, 210, 210);
        for (int step = 0; step < 40; step++) {
            const int what = coin(10);
            if (what < 5) {
                // Mostly a drag of more than LIVE_OUTLINES objects.
                if (sel->GetSelectedCount() <= CSelectObject::LIVE_OUTLINES && coin(4) != 0)
                    band(-10, -10, 210, 210);
                const int modes[] = {90, 90, 91, 92, 95};
                const int mode = modes[coin(5)];
                sel->SetBoxHandleMode(mode);
                int handle = mode == 90 && coin(2) == 0 ? -1 : coin(sel->GetHandleCount());
                DPoint press = handle < 0 ? P(coin(200), coin(200)) : sel->GetHandlePoint(handle);
                const DPoint by{double(coin(401) - 200) / 7, double(coin(401) - 200) / 9};
                const DPoint to = coin(8) == 0 ? press : P(press.x + by.x, press.y + by.y);
                if (sel->SelectPress(press, 0, handle)) {
                    sel->SelectDrag(P((press.x + to.x) / 2, press.y), 0, handle);
                    sel->SelectDrag(to, 0, handle);
                    if (inNodes)
                        sel->SelectRelease(to, 0, handle);
                    else
                        sel->SelectReleaseInNewNodes(to, 0, handle);
                }
            } else if (what < 6) {
                sel->Undo();
            } else if (what < 8) {
                // An undo, its state, then the redo.
                sel->Undo();
                states.push_back(print());
                sel->Redo();
            } else if (what < 9) {
                const bool all = coin(3) != 0;
                if (!all)
                    band(-10, -10, coin(200), coin(200));
                sel->DeleteSelected();
                // The page emptied for good would end the sequence.
                if (all || coin(2) == 0)
                    sel->Undo();
            } else {
                band(coin(100) - 10, coin(100) - 10, 100 + coin(110), 100 + coin(110));
            }
            states.push_back(print());
            if (step % 10 == 9)
                states.push_back(saved());
        }
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> plain, inNodes;
        run(seed, false, plain);
        run(seed, true, inNodes);
        for (size_t i = 0; i < std::min(plain.size(), inNodes.size()); i++)
            ASSERT_TRUE(plain[i] == inNodes[i]) << "state " << i << " differs";
        ASSERT_EQ(plain.size(), inNodes.size());
    }
    std::remove(file.c_str());
    for (const char* name : {"default.sample"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// A paste records its copies as one run of insertions: seeded random
// copies, cuts and pastes (once or several times over), undos, redos,
// deletions, drags and bands over a page of objects (groups among them),
// made once with an action for each copy and once with one run, leave the
// same tree, objects, boxes, selection, frame and steps after every
// action, and the same file.
TEST_F(CSelectToolTest, PastedCopiesRecordedAsOneRunLeaveWhatAnActionEachLeaves)
{
    const std::string folder = "/tmp/selecttool_runs_" + std::to_string(getpid());
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string file = folder + "/page.lumbra";
    const auto page = [&](unsigned seed) { RandomPage(seed, 120, 40, 17); };
    const auto band = [&](double x1, double y1, double x2, double y2) { Band(x1, y1, x2, y2); };
    const auto print = [&] {
        std::string out = LayerState();
        for (int i = 0; i < 4; i++)
            out += Real(sel->GetBoxCorner(i).x) + Real(sel->GetBoxCorner(i).y);
        return out + " children " + std::to_string(layer->CountChildren()) + " subtree " +
               std::to_string(layer->GetSubtreeSize());
    };
    const auto saved = [&] { return SavedBytes(file); };
    const auto run = [&](unsigned seed, bool runs, std::vector<std::string>& states) {
        shell.SetClipboard(CTreeRef());
        page(seed);
        std::mt19937 random(seed * 7919u + 5);
        const auto coin = [&](int n) { return int(random() % unsigned(n)); };
        band(-10, -10, 210, 210);
        for (int step = 0; step < 60; step++) {
            const int what = coin(12);
            if (what < 2) {
                band(coin(150) - 10, coin(150) - 10, 60 + coin(150), 60 + coin(150));
                if (coin(3) == 0)
                    sel->Cut();
                else
                    sel->Copy();
            } else if (what < 5) {
                for (int times = 1 + coin(2); times > 0; times--)
                    runs ? sel->Paste() : sel->PasteEachAsAnAction();
            } else if (what < 7) {
                for (int times = 1 + coin(3); times > 0; times--)
                    sel->Undo();
            } else if (what < 9) {
                for (int times = 1 + coin(3); times > 0; times--)
                    sel->Redo();
            } else if (what < 10) {
                sel->DeleteSelected();
                if (coin(2) == 0)
                    sel->Undo();
            } else if (what < 11) {
                const DPoint press = P(coin(200), coin(200));
                const DPoint to = P(press.x + coin(21) - 10, press.y + coin(21) - 10);
                if (sel->SelectPress(press, 0, -1)) {
                    sel->SelectDrag(to, 0, -1);
                    sel->SelectRelease(to, 0, -1);
                }
            } else {
                band(coin(100) - 10, coin(100) - 10, 100 + coin(110), 100 + coin(110));
            }
            states.push_back(print());
            if (step % 10 == 9)
                states.push_back(saved());
        }
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> plain, runs;
        run(seed, false, plain);
        run(seed, true, runs);
        for (size_t i = 0; i < std::min(plain.size(), runs.size()); i++)
            ASSERT_TRUE(plain[i] == runs[i]) << "state " << i << " differs";
        ASSERT_EQ(plain.size(), runs.size());
    }
    std::remove(file.c_str());
    for (const char* name : {"default.sample"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// A paste of copies measured when they were copied asks the interpreter
// nothing: each copy has the box it would measure, at any zoom. A line of
// text (whose measure sets more than its box), an object holding a pen
// that others share (which may have changed since) and the objects of a
// tree that was not measured (as one read from another program's copy,
// whose boxes are those it held) are measured again.
TEST_F(CSelectToolTest, APasteOfCopiesMeasuredWhenCopiedAsksTheInterpreterNothing)
{
    CopiesAtSendRef tap = Make<CopiesAtSendRef>();
    ASSERT_TRUE(tap->CreateContext(200, 200, GS_VIEW_RGB24));
    display = GSContextRef(tap);
    port = Make<CGraPortRef>();
    port->SetTarget(display);
    ASSERT_TRUE(port->InitBinaryMode());
    port->InitGraphics();
    sel->SetPorts(port, port);
    struct Case {
        const char* what;
        bool text, sharedPen, unmeasured;
        bool measured;
    } const cases[] = {
        {"rectangles and polygons", false, false, false, false},
        {"a line of text among them", true, false, false, true},
        {"a shared pen among them", false, true, false, true},
        {"a tree not measured", false, false, true, true},
    };
    for (const Case& c : cases) {
        port->SetTransform(CGraTransform{0, 0, 1.0, 0});
        sel->EndSelection();
        sel->ClearUndo();
        layer->RemoveAllChildren();
        for (int i = 0; i < 20; i++) {
            const double x = 5.0 + 9.0 * (i % 10), y = 5.0 + 40.0 * (i / 10);
            if (i % 2 == 0)
                Rect(layer, x, y, x + 6.5, y + 30.25);
            else
                Poly(layer, {P(x, y), P(x + 6.5, y + 15), P(x, y + 30.25)});
        }
        if (c.text)
            Text(layer, "Wg", 0);
        if (c.sharedPen) {
            CPenDefRef pen = Make<CPenDefRef>();
            pen->SetWidth(2.0);
            pen->SetShared(true);
            Object(layer->RetFirstChild())->SetDefinition(10, pen);
            Object(layer->RetFirstChild())->UpdateBoundingBox(port);
        }
        Band(-10, -10, 210, 210);
        ASSERT_TRUE(sel->Copy()) << c.what;
        if (c.unmeasured) {
            // The same copies, their boxes wrong.
            const CTreeRef tree = Make<CTreeRef>();
            for (CTreeNodeRef n = shell.clipboard->RetRoot()->RetFirstChild(); n.IsValid();
                 n = n->RetNext()) {
                CGraObjectRef copy = NewGraObject(Object(n)->RetRuntime());
                copy->CopyFrom(Object(n));
                copy->MoveBoxFrom(Object(n), P(4.5, -2));
                CTreeNodeRef node = Make<CTreeNodeRef>();
                node->SetObject(copy);
                node->InsertLastChild(tree->RetRoot());
            }
            ASSERT_FALSE(tree->AreBoxesMeasured());
            shell.SetClipboard(tree);
        }
        // Pasted at another zoom than the copy's.
        port->SetTransform(CGraTransform{3, 0, 7.5, 0});
        std::vector<DRect> boxes;
        for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext())
            boxes.push_back(Object(n)->GetBoundingBox());
        tap->seen.clear();
        tap->watched = layer;
        ASSERT_TRUE(sel->Paste()) << c.what;
        tap->watched = CTreeNodeRef();
        EXPECT_EQ(c.measured, !tap->seen.empty()) << c.what;
        // Each copy's box is its object's, the other objects' as they were.
        ASSERT_EQ(2 * boxes.size(), size_t(layer->CountChildren())) << c.what;
        size_t i = 0;
        for (CTreeNodeRef n = layer->RetFirstChild(); n.IsValid(); n = n->RetNext(), ++i) {
            const DRect b = Object(n)->GetBoundingBox(), was = boxes[i % boxes.size()];
            if (c.text && i % boxes.size() == boxes.size() - 1)
                continue;
            EXPECT_TRUE(b.x1 == was.x1 && b.y1 == was.y1 && b.x2 == was.x2 && b.y2 == was.y2)
                << c.what << " " << i;
        }
    }
}

// A paste keeps the boxes its copies were measured with when they were
// copied: seeded random copies, cuts and pastes (once or several times
// over), undos, redos, drags and bands over a page of every kind of object
// (groups, lines of text, shadows, and a pen some of them share), with the
// zoom changed and the shared pen made wider or thinner in between, made
// once with every copy measured again and once with the boxes kept, leave
// the same tree, objects, boxes, selection, frame and steps after every
// action, and the same file.
TEST_F(CSelectToolTest, PastedCopiesKeepingTheirBoxesLeaveWhatCopiesMeasuredAgainLeave)
{
    const std::string folder = "/tmp/selecttool_kept_" + std::to_string(getpid());
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string file = folder + "/page.lumbra";
    CPenDefRef shared;
    const auto page = [&](unsigned seed) {
        sel->EndSelection();
        sel->ClearUndo();
        layer->RemoveAllChildren();
        port->SetTransform(CGraTransform{0, 0, 1.0, 0});
        shared = Make<CPenDefRef>();
        shared->SetWidth(1.5);
        shared->SetShared(true);
        std::mt19937 random(seed);
        const auto coin = [&](int n) { return int(random() % unsigned(n)); };
        for (int i = 0; i < 90; i++) {
            const double x = double(coin(1700)) / 10, y = double(coin(1700)) / 10;
            const double w = 1.0 + double(coin(150)) / 10, h = 1.0 + double(coin(150)) / 10;
            CGraObjectRef o;
            CTreeNodeRef n;
            switch (i % 9) {
            case 0:
                n = Rect(layer, x, y, x + w, y + h);
                break;
            case 1: {
                CGraArcRef a = Make<CGraArcRef>();
                CArcDefRef def = Make<CArcDefRef>();
                def->SetValue(221);
                def->SetMode(222 + coin(4));
                a->SetDefinition(51, def);
                const double values[] = {x, y, w, h, 0.3, 2.0, double(coin(90))};
                for (int k = 0; k < 7; ++k)
                    a->SetPropertyValue(k, values[k]);
                n = Attach(a, layer, 0);
                break;
            }
            case 2: {
                CGraLineRef l = Make<CGraLineRef>();
                l->SetHandlePosition(0, P(x, y));
                l->SetHandlePosition(1, P(x + w, y + h));
                n = Attach(l, layer, 0);
                break;
            }
            case 3: {
                CGraArrowRef a = Make<CGraArrowRef>();
                a->SetHandlePosition(0, P(x, y));
                a->SetHandlePosition(1, P(x + w, y - h));
                CArrowDefRef head = Make<CArrowDefRef>();
                head->SetValue(69);
                head->SetParam1(4);
                head->SetParam5(0.6);
                a->SetDefinition(41, head);
                n = Attach(a, layer, 0);
                break;
            }
            case 4:
                n = Poly(layer, {P(x, y), P(x + w, y + h / 2), P(x, y + h)});
                break;
            case 5: {
                CGraPolyCurveRef c = Make<CGraPolyCurveRef>();
                for (int k = 0; k < 3; ++k) {
                    const DPoint p = P(x + k * w / 2, y + (k % 2) * h);
                    c->SetPoints(&p, 1);
                    c->SetHandlePosition(3 * k, P(p.x - w / 4, p.y - h / 3));
                    c->SetHandlePosition(3 * k + 2, P(p.x + w / 4, p.y + h / 3));
                }
                n = Attach(c, layer, 0);
                break;
            }
            case 6: {
                CGraPolyRegRef r = Make<CGraPolyRegRef>();
                const DPoint points[2] = {P(x, y), P(x + w, y + h / 3)};
                r->SetPoints(points, 2);
                n = Attach(r, layer, 0);
                break;
            }
            case 7: {
                CGraLineTextRef t = Make<CGraLineTextRef>();
                t->SetText(ZuStringRef(coin(2) == 0 ? "Wg" : "Coller ici"));
                const DPoint ends[2] = {P(x, y), P(x + w, y + h / 4)};
                t->SetPoints(ends, 2);
                n = Attach(t, layer, 0);
                break;
            }
            default:
                n = Box(layer, x, y, x + 2 * w, y + 2 * h);
                Rect(n, x, y, x + w, y + h);
                Poly(n, {P(x + w, y + h), P(x + 2 * w, y + h), P(x + w, y + 2 * h)});
                break;
            }
            o = Object(n);
            if (coin(3) == 0) {
                if (coin(2) == 0) {
                    o->SetDefinition(10, shared);
                } else {
                    CPenDefRef pen = Make<CPenDefRef>();
                    pen->SetWidth(double(coin(40)) / 10);
                    if (coin(2) == 0)
                        pen->SetDash(0, 1.5);
                    o->SetDefinition(10, pen);
                }
            }
            if (coin(6) == 0) {
                CPositionDefRef where = Make<CPositionDefRef>();
                where->SetValue(119);
                where->SetOffsetX(2.0 + coin(3));
                where->SetInclude(1.0);
                o->SetDefinition(100, where);
                o->SetDefinition(105, Make<CColorDefRef>());
            }
            o->UpdateBoundingBox(port);
        }
    };
    const auto print = [&] {
        std::string out = LayerState();
        for (int i = 0; i < 4; i++)
            out += Real(sel->GetBoxCorner(i).x) + Real(sel->GetBoxCorner(i).y);
        return out + " children " + std::to_string(layer->CountChildren());
    };
    const auto run = [&](unsigned seed, bool kept, std::vector<std::string>& states) {
        shell.SetClipboard(CTreeRef());
        page(seed);
        std::mt19937 random(seed * 7919u + 11);
        const auto coin = [&](int n) { return int(random() % unsigned(n)); };
        Band(-10, -10, 210, 210);
        for (int step = 0; step < 50; step++) {
            const int what = coin(12);
            if (what < 2) {
                Band(coin(150) - 10, coin(150) - 10, 60 + coin(150), 60 + coin(150));
                if (coin(3) == 0)
                    sel->Cut();
                else
                    sel->Copy();
            } else if (what < 5) {
                for (int times = 1 + coin(2); times > 0; times--)
                    kept ? sel->Paste() : sel->PasteEachMeasured();
            } else if (what < 6) {
                const double zooms[] = {0.25, 1.0, 3.7, 32.0};
                port->SetTransform(CGraTransform{double(coin(50)), 0, zooms[coin(4)], 0});
            } else if (what < 7) {
                shared->SetWidth(double(coin(60)) / 10);
            } else if (what < 8) {
                sel->Undo();
            } else if (what < 9) {
                sel->Redo();
            } else if (what < 10) {
                const DPoint press = P(coin(200), coin(200));
                const DPoint to = P(press.x + coin(21) - 10, press.y + coin(21) - 10);
                if (sel->SelectPress(press, 0, -1)) {
                    sel->SelectDrag(to, 0, -1);
                    sel->SelectRelease(to, 0, -1);
                }
            } else {
                Band(coin(100) - 10, coin(100) - 10, 100 + coin(110), 100 + coin(110));
            }
            states.push_back(print());
            if (step % 10 == 9)
                states.push_back(SavedBytes(file));
        }
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> plain, kept;
        run(seed, false, plain);
        run(seed, true, kept);
        for (size_t i = 0; i < std::min(plain.size(), kept.size()); i++)
            ASSERT_TRUE(plain[i] == kept[i]) << "state " << i << " differs";
        ASSERT_EQ(plain.size(), kept.size());
    }
    shared = CPenDefRef();
    std::remove(file.c_str());
    for (const char* name : {"default.sample"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// A paste makes ready, on a thread of its own, the memory its copies will
// take (what the clipboard's objects took when they were copied), beside
// the copying: a table of copies and cuts of a big page pasted once or
// more, with undos between, and seeded random sequences of bands, copies,
// cuts, pastes, undos and redos over it, made once with the memory readied
// and once without, leave the same tree, objects, boxes, selection, frame
// and steps after every paste, and the same file; a first paste readied
// memory, and no paste leaves any of it waiting in the zone.
TEST_F(CSelectToolTest, APasteWithItsMemoryMadeReadyLeavesWhatAPlainPasteLeaves)
{
    const std::string folder = "/tmp/selecttool_ready_" + std::to_string(getpid());
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string file = folder + "/page.lumbra";
    // Enough objects that their copies take a few megabytes: less is never
    // readied (a thread would cost more than it spares).
    const int kCount = 1500;
    const auto state = [&] {
        std::string out = LayerState();
        for (int i = 0; i < 4; i++)
            out += Real(sel->GetBoxCorner(i).x) + Real(sel->GetBoxCorner(i).y);
        return out;
    };
    const auto paste = [&](bool readied, std::vector<std::string>& states) {
        // The zone gives back what it holds free: the paste then lacks
        // the memory its copies take, as in a program just started.
        ZuMemZone::TrimAll();
        ASSERT_TRUE(readied ? sel->Paste() : sel->PasteUnreadied());
        EXPECT_EQ(0u, Zuvi_app_zone->RetReadyBytes()) << "memory left waiting";
        states.push_back(state());
    };
    struct Case {
        const char* what;
        unsigned seed;
        bool cut;
        int pastes;
        bool undoBetween;
    } const cases[] = {
        {"a copy pasted once", 1, false, 1, false},
        {"a copy pasted three times", 2, false, 3, false},
        {"a cut pasted twice", 3, true, 2, false},
        {"pasted, undone and pasted again", 4, false, 2, true},
    };
    int firstsReadied = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> plain, readied;
        for (bool ready : {false, true}) {
            std::vector<std::string>& states = ready ? readied : plain;
            shell.SetClipboard(CTreeRef());
            RandomPage(c.seed, kCount, 11, 5);
            Band(-10, -10, 210, 210);
            ASSERT_TRUE(c.cut ? sel->Cut() : sel->Copy());
            ASSERT_GT(shell.RetClipboard()->RetMadeBytes(), std::size_t(4) << 20);
            for (int i = 0; i < c.pastes; i++) {
                if (c.undoBetween && i > 0) {
                    ASSERT_TRUE(sel->Undo());
                }
                paste(ready, states);
                if (ready && i == 0 && MemoryMadeReady() > 0)
                    ++firstsReadied;
            }
            states.push_back(SavedBytes(file));
        }
        ASSERT_EQ(plain.size(), readied.size());
        for (size_t i = 0; i < plain.size(); i++)
            ASSERT_TRUE(plain[i] == readied[i]) << "state " << i << " differs";
    }
    // The thread readies beside the copying: on a machine busy enough it
    // may start only once a first paste is over, which then found nothing
    // made ready; not at every first paste.
    EXPECT_GT(firstsReadied, 0) << "nothing made ready";
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> plain, readied;
        for (bool ready : {false, true}) {
            std::vector<std::string>& states = ready ? readied : plain;
            shell.SetClipboard(CTreeRef());
            RandomPage(seed, kCount, 11, 5);
            Band(-10, -10, 210, 210);
            std::mt19937 random(seed * 7919u + 3);
            const auto coin = [&](int n) { return int(random() % unsigned(n)); };
            for (int step = 0; step < 8; step++) {
                const int what = coin(8);
                if (what < 2) {
                    Band(coin(60) - 10, coin(60) - 10, 120 + coin(90), 120 + coin(90));
                    if (coin(3) == 0)
                        sel->Cut();
                    else
                        sel->Copy();
                } else if (what < 5) {
                    if (shell.RetClipboard().IsValid())
                        paste(ready, states);
                } else if (what < 6) {
                    sel->Undo();
                } else if (what < 7) {
                    sel->Redo();
                } else {
                    Band(coin(100) - 10, coin(100) - 10, 100 + coin(110), 100 + coin(110));
                }
                states.push_back(state());
            }
            states.push_back(SavedBytes(file));
        }
        ASSERT_EQ(plain.size(), readied.size());
        for (size_t i = 0; i < plain.size(); i++)
            ASSERT_TRUE(plain[i] == readied[i]) << "state " << i << " differs";
    }
    std::remove(file.c_str());
    for (const char* name : {"default.sample"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

// A big move with the copies in their objects' nodes: the nodes stay, each
// holds the copy, the step's undo gives each its object back and the redo
// the copy again, selected every time.
TEST_F(CSelectToolTest, ABigMoveKeepsTheNodesAndSwapsTheirObjectsBothWays)
{
    for (int i = 0; i < CSelectObject::LIVE_OUTLINES; i++)
        Rect(layer, 2.0 + 3.0 * (i % 60), 60.0 + 3.0 * (i / 60), 4.0 + 3.0 * (i % 60),
             61.5 + 3.0 * (i / 60));
    sel->EndSelection();
    sel->StartBox(P(0, 0));
    sel->EndBox(P(200, 200));
    sel->RubberBandSelect(false);
    const int n = sel->GetSelectedCount();
    ASSERT_GT(n, CSelectObject::LIVE_OUTLINES);
    const std::vector<CTreeNode*> nodes = Children(layer);
    std::vector<ZuObject*> before;
    for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid(); c = c->RetNext())
        before.push_back(c->RetObject().Resolve());
    ASSERT_TRUE(sel->SelectPress(P(20, 20), 0, -1));
    ASSERT_TRUE(sel->SelectRelease(P(31.5, 27.25), 0, -1));
    const auto objects = [&] {
        std::vector<ZuObject*> out;
        for (CTreeNodeRef c = layer->RetFirstChild(); c.IsValid(); c = c->RetNext())
            out.push_back(c->RetObject().Resolve());
        return out;
    };
    EXPECT_EQ(nodes, Children(layer));
    const std::vector<ZuObject*> moved = objects();
    for (size_t i = 0; i < moved.size(); i++)
        ASSERT_NE(before[i], moved[i]) << i;
    EXPECT_DOUBLE_EQ(Object(layer->RetFirstChild())->GetHandlePosition(0).x, 10.0 + 11.5);
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(nodes, Children(layer));
    EXPECT_EQ(before, objects());
    EXPECT_EQ(n, sel->GetSelectedCount());
    ASSERT_TRUE(sel->Redo());
    EXPECT_EQ(nodes, Children(layer));
    EXPECT_EQ(moved, objects());
    EXPECT_EQ(n, sel->GetSelectedCount());
}

TEST_F(CSelectToolTest, AnEnvelopeCornerCarriesTheEdgePointsOfItsTwoEdges)
{
    sel->StartBox(P(0, 0));
    sel->EndBox(P(90, 30));
    sel->SetBoxHandleMode(95);
    ASSERT_TRUE(sel->SelectPress(P(0, 0), 0, 0));
    EXPECT_EQ(33, LastOper());
    const std::vector<DPoint> thirds = {P(30, 0),  P(60, 0),  P(90, 10), P(90, 20),
                                        P(60, 30), P(30, 30), P(0, 20),  P(0, 10)};
    for (int j = 0; j < 8; j++) {
        EXPECT_NEAR(thirds[size_t(j)].x, sel->GetHandlePoint(4 + j).x, 1e-9) << j;
        EXPECT_NEAR(thirds[size_t(j)].y, sel->GetHandlePoint(4 + j).y, 1e-9) << j;
    }
    ASSERT_TRUE(sel->SelectDrag(P(-30, -30), 0, 0));
    // Edges 0-3 and 2-0 follow the corner; the others stay.
    const std::vector<DPoint> want = {P(10, -20), P(50, -10), P(90, 10),  P(90, 20),
                                      P(60, 30),  P(30, 30),  P(-10, 10), P(-20, -10)};
    for (int j = 0; j < 8; j++) {
        EXPECT_NEAR(want[size_t(j)].x, sel->GetHandlePoint(4 + j).x, 1e-9) << j;
        EXPECT_NEAR(want[size_t(j)].y, sel->GetHandlePoint(4 + j).y, 1e-9) << j;
    }
    EXPECT_EQ(-30.0, sel->GetBoxCorner(0).x);
    // An edge point is dragged on its own.
    ASSERT_TRUE(sel->SelectDrag(P(95, 15), 0, 6));
    EXPECT_EQ(95.0, sel->GetHandlePoint(6).x);
    EXPECT_EQ(20.0, sel->GetHandlePoint(7).y);
    ASSERT_TRUE(sel->SelectRelease(P(95, 15), 0, 6));
    EXPECT_EQ(1, UndoCount());
}

TEST_F(CSelectToolTest, ADeformationGoesOnOnlyWhileItsStepIsTheNewest)
{
    sel->SetBoxHandleMode(92);
    ASSERT_TRUE(sel->SelectPress(P(100, 50), 0, 1));
    ASSERT_TRUE(sel->SelectRelease(P(120, 70), 0, 1));
    ASSERT_EQ(1, UndoCount());
    const std::vector<CTreeNode*> copies = Children(layer);
    const DRect shaped = Corners(layer->RetFirstChild());

    // Clicked in place on the corner handle: nothing changes, the finished
    // step stays.
    EXPECT_FALSE(sel->SelectPress(P(120.3, 70.2), 0, 1));
    EXPECT_FALSE(sel->SelectRelease(P(120.3, 70.2), 0, 1));
    EXPECT_EQ(1, UndoCount());
    EXPECT_EQ(copies, Children(layer));
    ExpectBox(Corners(layer->RetFirstChild()), shaped.x1, shaped.y1, shaped.x2, shaped.y2, 0.0);
    EXPECT_EQ(120.0, sel->GetBoxCorner(1).x);
    EXPECT_EQ(70.0, sel->GetBoxCorner(1).y);

    // Dragged again at once: the same step goes on with the same copies.
    EXPECT_FALSE(sel->SelectPress(P(120, 70), 0, 1));
    ASSERT_TRUE(sel->SelectRelease(P(140, 90), 0, 1));
    EXPECT_EQ(1, UndoCount());
    EXPECT_EQ(copies, Children(layer));
    EXPECT_EQ(140.0, sel->GetBoxCorner(1).x);
    const DRect further = Corners(layer->RetFirstChild());
    EXPECT_NE(shaped.x2, further.x2);

    // Another step since: the press opens a step of its own, copying the
    // other step's objects, whose shape it leaves alone.
    CopyStep();
    const std::vector<CTreeNode*> others = Children(layer);
    ASSERT_TRUE(sel->SelectPress(P(140, 90), 0, 1));
    EXPECT_EQ(3, UndoCount());
    ASSERT_TRUE(sel->SelectRelease(P(150, 100), 0, 1));
    EXPECT_EQ(3, UndoCount());
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(others, Children(layer));
    ExpectBox(Corners(layer->RetFirstChild()), further.x1, further.y1, further.x2, further.y2, 0.0);

    // Undoing back to the first step brings the original objects.
    ASSERT_TRUE(sel->Undo());
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(Nodes({a, b}), Children(layer));
    ExpectBox(Corners(a), 10, 10, 40, 30, 0.0);
    // Its press no longer leads anywhere: a click on the handle in place is
    // a step of its own, taken back.
    sel->StartBox(P(0, 0));
    sel->EndBox(P(100, 50));
    EXPECT_TRUE(sel->SelectPress(P(100, 50), 0, 1));
    EXPECT_FALSE(sel->SelectRelease(P(100, 50), 0, 1));
    EXPECT_EQ(0, UndoCount());
    EXPECT_EQ(Nodes({a, b}), Children(layer));
}

TEST_F(CSelectToolTest, WithoutAPressOrASelectionTheToolDoesNothing)
{
    EXPECT_FALSE(sel->SelectDrag(P(5, 5), 0, -1));
    EXPECT_FALSE(sel->SelectRelease(P(5, 5), 0, -1));
    sel->EndSelection();
    EXPECT_FALSE(sel->SelectPress(P(5, 5), 0, -1));
    EXPECT_FALSE(sel->SelectRelease(P(50, 5), 0, -1));
    EXPECT_EQ(0, UndoCount());
    EXPECT_EQ(Nodes({a, b}), Children(layer));
}

} // namespace

// What a step keeps of the objects it replaces: a move and a turn change
// no definition, so their copies hold the very definitions the kept
// objects hold; a new fill colour gives the copies a colour of their own
// and shares the rest; a scale may change a pen, so its copies own all of
// theirs. Counted over the newest step's pairs of objects.
TEST_F(CSelectToolTest, AStepsCopiesShareTheDefinitionsItDoesNotChange)
{
    const int kinds[] = {10, 15, 20, 25};
    for (const CTreeNodeRef& n : {a, b}) {
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        ASSERT_TRUE(Object(n)->SetDefinition(20, ZuObjectRef(fill)));
        ASSERT_TRUE(Object(n)->SetDefinition(25, ZuObjectRef(Colour(0.5, 0.5, 0.5))));
    }
    shell.current[25] = CDefRef(ZuObjectRef(Colour(0.9, 0.1, 0.1)));
    const int fillColour[1] = {25};
    struct Case {
        const char* what;
        int mode, handle; // handle -2: the fill colour applied
        DPoint press, to;
        int unshared; // kept definitions the copy does not share, per object; -1 all
    } const cases[] = {
        {"move", 90, -1, P(20, 20), P(35, 28), 0},
        {"turn", 91, 1, P(100, 50), P(80, 80), 0},
        {"fill colour", 90, -2, P(0, 0), P(0, 0), 1},
        {"scale", 90, 0, P(0, 0), P(-50, -25), -1},
    };
    for (const Case& c : cases) {
        sel->SetBoxHandleMode(c.mode);
        if (c.handle == -2) {
            // The undo before made the objects' own colour current.
            shell.current[25] = CDefRef(ZuObjectRef(Colour(0.9, 0.1, 0.1)));
            ASSERT_TRUE(sel->ApplyDefinitions(fillColour, 1)) << c.what;
        } else {
            ASSERT_TRUE(sel->SelectPress(c.press, 0, c.handle)) << c.what;
            ASSERT_TRUE(sel->SelectDrag(c.to, 0, c.handle)) << c.what;
            ASSERT_TRUE(sel->SelectRelease(c.to, 0, c.handle)) << c.what;
        }
        const CUndoGroupRef step(sel->RetUndoList()->GetLast()->GetObject());
        int pairs = 0, held = 0, shared = 0;
        step->StartIteration();
        for (CUndoActionRef act = step->NextAction(); act.IsValid(); act = step->NextAction()) {
            ++pairs;
            for (int kind : kinds) {
                ZuObjectRef now, kept;
                Object(act->GetAttachNode())->GetDefinition(kind, now);
                Object(act->GetObjectNode())->GetDefinition(kind, kept);
                held += kept.IsValid();
                shared += now.IsValid() && now.Resolve() == kept.Resolve();
            }
        }
        EXPECT_EQ(pairs, 2) << c.what;
        ASSERT_GE(held, 2 * 2) << c.what << ": the fill and its colour at least";
        EXPECT_EQ(shared, c.unshared < 0 ? 0 : held - 2 * c.unshared) << c.what;
        ASSERT_TRUE(sel->Undo()) << c.what;
        ASSERT_EQ(sel->GetSelectedCount(), 2) << c.what;
    }
}

// A fill colour applied to a selection of twelve, then reported again as
// the palette's release reports it: known to be held without storing any
// object's definition to compare it, and no step recorded. A colour they
// do not hold is still told apart, and after an undo they are looked at
// again.
TEST_F(CSelectToolTest, AFillReportedAgainIsKnownHeldWithoutStoringAnyObjectsDefinition)
{
    for (int i = 0; i < 10; i++)
        sel->AddToSelection(Rect(layer, 10 + 15 * i, 70, 20 + 15 * i, 80));
    ASSERT_EQ(sel->GetSelectedCount(), 12);
    const int fillColour[1] = {25};
    shell.current[25] = CDefRef(ZuObjectRef(Colour(0.9, 0.1, 0.1)));
    ASSERT_TRUE(sel->ApplyDefinitions(fillColour, 1));
    struct Case {
        const char* what;
        double red; // of the colour made current (0 the same one), -1 to undo first
        bool held;  // what the selection answers
        int stores; // definitions of objects stored to answer it
    } const cases[] = {
        {"the same colour again", 0, true, 0},
        {"an equal colour in a new definition", 0.9, true, 0},
        {"another colour", 0.2, false, 1},
        {"the colour once more", 0.9, true, 0},
        {"after an undo", -0.9, false, 1},
    };
    for (const Case& c : cases) {
        if (c.red < 0) {
            ASSERT_TRUE(sel->Undo());
        }
        // An undo makes the colour the objects share current.
        if (c.red != 0)
            shell.current[25] = CDefRef(ZuObjectRef(Colour(std::fabs(c.red), 0.1, 0.1)));
        const int steps = UndoCount();
        const unsigned long long before = sel->RetComparedStoreCount();
        EXPECT_EQ(sel->HoldsCurrentDefinitions(fillColour, 1), c.held) << c.what;
        EXPECT_EQ(sel->RetComparedStoreCount() - before, (unsigned long long)c.stores) << c.what;
        EXPECT_EQ(UndoCount(), steps) << c.what;
    }
}

// Three rectangles of one fill and two fill colours moved, turned,
// scaled or given a new fill colour, then undone and redone: after each
// replay the palettes are told what a full look at the selection tells
// them. A move, a turn or a fill replayed on exactly the objects it
// changed reads none of their definitions again, nor does a move after a
// fill, and on a layer without groups none walks the layer to count them;
// a scale, or a move whose selection changed before the undo, reads those
// selected after it.
TEST_F(CSelectToolTest, AReplayedMoveTellsThePalettesWhatAFullLookTellsWithoutReadingAgain)
{
    const CTreeNodeRef c = Rect(layer, 120, 10, 150, 30);
    const double reds[3] = {0.5, 0.5, 0.2};
    int i = 0;
    for (const CTreeNodeRef& n : {a, b, c}) {
        CMotifDefRef fill = Make<CMotifDefRef>();
        fill->SetValue(60);
        ASSERT_TRUE(Object(n)->SetDefinition(20, ZuObjectRef(fill)));
        ASSERT_TRUE(Object(n)->SetDefinition(25, ZuObjectRef(Colour(reds[i++], 0.5, 0.5))));
    }
    sel->AddToSelection(c);
    sel->StartBox(P(0, 0));
    sel->EndBox(P(150, 50));
    // What the palettes show: the lists of kinds and the current
    // definitions.
    struct Shown {
        std::vector<int> used, differing;
        std::map<int, CDefRef> current;
    };
    const auto shown = [this]() {
        sel->ShowKindsOfSelection();
        return Shown{shell.defUsed, shell.defDiffering, shell.current};
    };
    const auto expectSame = [](const Shown& got, const Shown& full, const std::string& what) {
        EXPECT_EQ(got.used, full.used) << what;
        EXPECT_EQ(got.differing, full.differing) << what;
        ASSERT_EQ(got.current.size(), full.current.size()) << what;
        for (const auto& k : full.current) {
            const auto g = got.current.find(k.first);
            ASSERT_TRUE(g != got.current.end()) << what << " kind " << k.first;
            ASSERT_EQ(g->second.IsValid(), k.second.IsValid()) << what << " kind " << k.first;
            if (k.second.IsValid()) {
                EXPECT_TRUE(g->second->IsEqualCurrent(k.second)) << what << " kind " << k.first;
            }
        }
    };
    struct Case {
        const char* what;
        bool fill, drag; // a new fill colour first; then a drag
        int mode, handle;
        DPoint press, to;
        bool narrowed; // the first copy alone selected before the undo
        int undoReads, redoReads;
        bool nested; // an object inside another one elsewhere on the layer
        int walks;   // over the layer, by each replay
    } const cases[] = {
        {"move", false, true, 90, -1, P(20, 20), P(35, 28), false, 0, 0, false, 0},
        {"turn", false, true, 91, 1, P(150, 50), P(130, 80), false, 0, 0, false, 0},
        {"scale", false, true, 90, 0, P(0, 0), P(-50, -25), false, 3, 3, false, 1},
        {"move, one copy left selected", false, true, 90, -1, P(20, 20), P(35, 28), true, 3, 1,
         false, 1},
        {"fill", true, false, 90, -1, P(0, 0), P(0, 0), false, 0, 0, false, 0},
        {"fill, then move", true, true, 90, -1, P(20, 20), P(35, 28), false, 0, 0, false, 0},
        {"move, a layer not flat", false, true, 90, -1, P(20, 20), P(35, 28), false, 0, 0, true, 1},
    };
    const int fillColour[1] = {25};
    double blue = 0.3;
    for (const Case& k : cases) {
        if (k.nested)
            Rect(Rect(layer, 300, 300, 340, 340), 310, 310, 320, 320);
        sel->SetBoxHandleMode(k.mode);
        shown();
        if (k.fill) {
            shell.current[25] = CDefRef(ZuObjectRef(Colour(0.1, 0.7, blue += 0.1)));
            ASSERT_TRUE(sel->ApplyDefinitions(fillColour, 1)) << k.what;
        }
        if (k.drag) {
            ASSERT_TRUE(sel->SelectPress(k.press, 0, k.handle)) << k.what;
            ASSERT_TRUE(sel->SelectDrag(k.to, 0, k.handle)) << k.what;
            ASSERT_TRUE(sel->SelectRelease(k.to, 0, k.handle)) << k.what;
        }
        if (k.narrowed) {
            sel->SelectOnly(layer->RetFirstChild());
            shown();
        }
        for (const bool undo : {true, false}) {
            const std::string what = std::string(k.what) + (undo ? ", undo" : ", redo");
            const unsigned long long before = sel->RetDefinitionReadCount();
            const unsigned long long walks = sel->RetSelectionWalkCount();
            // Only what each look makes current is compared.
            shell.current.clear();
            ASSERT_TRUE(undo ? sel->Undo() : sel->Redo()) << what;
            const Shown got = shown();
            EXPECT_EQ(sel->RetDefinitionReadCount() - before,
                      (unsigned long long)(undo ? k.undoReads : k.redoReads))
                << what;
            EXPECT_EQ(sel->RetSelectionWalkCount() - walks, (unsigned long long)k.walks) << what;
            shell.current.clear();
            sel->RebuildSelection();
            expectSame(got, shown(), what);
        }
        ASSERT_TRUE(sel->Undo()) << k.what;
        ASSERT_EQ(sel->GetSelectedCount(), 3) << k.what;
        sel->StartBox(P(0, 0));
        sel->EndBox(P(150, 50));
    }
}
