// Duplicated, mirrored and turned selections: copies changed and recorded
// at the front or in place of the objects they copy, one undo step each;
// every kind of object mirrored keeps its size and takes the mirrored tilt.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/arrowdef.h"
#include "app/graarc.h"
#include "app/graarrow.h"
#include "app/graline.h"
#include "app/grapolyc.h"
#include "app/grapolyr.h"
#include "tests/app/selecttest.h"

namespace {

class CDuplicateTest : public CSelectObjectTest {
protected:
    void SetUp() override
    {
        CSelectObjectTest::SetUp();
        LiveEdit(200, 200);
        a = Rect(layer, 10, 10, 40, 30);
        b = Rect(layer, 60, 20, 100, 50);
        c = Rect(layer, 120, 20, 140, 60);
    }
    void TearDown() override
    {
        a = b = c = CTreeNodeRef();
        CSelectObjectTest::TearDown();
    }
    int LastOper() const
    {
        return CUndoGroupRef(sel->RetUndoList()->GetLast()->GetObject())->GetOper();
    }
    static DPoint Handle(CTreeNode* n, int i)
    {
        return CGraObjectRef(n->RetObject())->GetHandlePosition(i);
    }
    CTreeNodeRef a, b, c;
};

TEST_F(CDuplicateTest, ThreeSelectedGiveExactlyThreeCopiesMovedByTheOffset)
{
    for (DPoint offset : {DPoint{10.0, 5.0}, DPoint{0.0, 0.0}}) {
        sel->EndSelection();
        sel->ClearUndo();
        layer->RemoveAllChildren();
        for (const CTreeNodeRef& n : {a, b, c})
            n->InsertLastChild(layer);
        Select({a, b, c});
        sel->StartBox(DPoint{0, 0});
        sel->EndBox(DPoint{150, 70});
        ASSERT_TRUE(sel->Duplicate(offset));
        EXPECT_EQ(CUndoGroup::STEP_DUPLICATE, LastOper());
        const std::vector<CTreeNode*> now = Children(layer);
        ASSERT_EQ(6u, now.size()) << offset.x;
        EXPECT_EQ(Nodes({a, b, c}), std::vector<CTreeNode*>(now.begin(), now.begin() + 3));
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(0, CGraObjectRef(now[i]->RetObject())->GetEditMode()) << i;
            EXPECT_EQ(1, CGraObjectRef(now[i + 3]->RetObject())->GetEditMode()) << i;
            EXPECT_NEAR(Handle(now[i], 0).x + offset.x, Handle(now[i + 3], 0).x, 1e-9) << i;
            EXPECT_NEAR(Handle(now[i], 0).y + offset.y, Handle(now[i + 3], 0).y, 1e-9) << i;
        }
        EXPECT_EQ(3, sel->GetSelectedCount());
        EXPECT_NEAR(offset.x, sel->GetBoxCorner(0).x, 1e-9);
        EXPECT_NEAR(150.0 + offset.x, sel->GetBoxCorner(1).x, 1e-9);
        ASSERT_TRUE(sel->Undo());
        EXPECT_EQ(Nodes({a, b, c}), Children(layer));
    }
}

TEST_F(CDuplicateTest, ASecondDuplicateCopiesTheCopies)
{
    Select({b});
    ASSERT_TRUE(sel->Duplicate(DPoint{10.0, 10.0}));
    ASSERT_TRUE(sel->Duplicate(DPoint{10.0, 10.0}));
    const std::vector<CTreeNode*> now = Children(layer);
    ASSERT_EQ(5u, now.size());
    EXPECT_NEAR(Handle(b.Resolve(), 0).x + 20.0, Handle(now[4], 0).x, 1e-9);
    EXPECT_EQ(0, CGraObjectRef(now[3]->RetObject())->GetEditMode());
    EXPECT_EQ(1, CGraObjectRef(now[4]->RetObject())->GetEditMode());
}

TEST_F(CDuplicateTest, WithThePropertiesShownOneCopyIsShown)
{
    shell.propertiesShown = true;
    Select({b});
    shell.refreshed.clear();
    ASSERT_TRUE(sel->Duplicate(DPoint{10.0, 10.0}));
    ASSERT_EQ(1u, shell.refreshed.size());
    EXPECT_EQ(layer->RetLastChild()->RetObject().Resolve(), shell.refreshed[0]);
}

TEST_F(CDuplicateTest, MirrorXPutsAnObjectRightOfTheCentreAsFarLeft)
{
    Select({a, c});
    sel->FitBoxToSelection();
    sel->StartBox(DPoint{0, 0});
    sel->EndBox(DPoint{200, 80});
    // Centre x 100: c (120 .. 140) goes to 60 .. 80.
    ASSERT_TRUE(sel->MirrorX());
    EXPECT_EQ(CUndoGroup::STEP_MIRROR_X, LastOper());
    const std::vector<CTreeNode*> now = Children(layer);
    ASSERT_EQ(3u, now.size());
    EXPECT_NE(c.Resolve(), now[2]);
    const CGraObjectRef m(now[2]->RetObject());
    const DRect box = m->GetHandlesBox();
    EXPECT_NEAR(60.0, box.x1, 1e-9);
    EXPECT_NEAR(80.0, box.x2, 1e-9);
    EXPECT_NEAR(20.0, box.y1, 1e-9);
    EXPECT_NEAR(60.0, box.y2, 1e-9);
    EXPECT_EQ(2, sel->GetSelectedCount());
    EXPECT_EQ(1, m->GetEditMode());
    // Undo brings back the very objects replaced.
    ASSERT_TRUE(sel->Undo());
    EXPECT_EQ(Nodes({a, b, c}), Children(layer));
    EXPECT_NEAR(120.0, Object(c)->GetHandlesBox().x1, 1e-9);
}

TEST_F(CDuplicateTest, MirrorYAndTurnsAboutTheCentre)
{
    struct Case {
        bool (CSelectObject::*op)();
        int oper;
        DRect want; // c's handle box after the change, centre (100, 40)
    } cases[] = {
        {&CSelectObject::MirrorY, CUndoGroup::STEP_MIRROR_Y, {120, 20, 140, 60}},
        {&CSelectObject::Rotate90, CUndoGroup::STEP_ROTATE_90, {80, 60, 120, 80}},
        {&CSelectObject::Rotate180, CUndoGroup::STEP_ROTATE_180, {60, 20, 80, 60}},
        {&CSelectObject::Rotate270, CUndoGroup::STEP_ROTATE_270, {80, 0, 120, 20}},
    };
    Select({a, c});
    sel->FitBoxToSelection();
    sel->StartBox(DPoint{0, 0});
    sel->EndBox(DPoint{200, 80});
    for (const Case& k : cases) {
        sel->ClearUndo();
        ASSERT_TRUE((sel.Resolve()->*k.op)()) << k.oper;
        EXPECT_EQ(k.oper, LastOper());
        const DRect box = Object(layer->RetLastChild())->GetHandlesBox();
        EXPECT_NEAR(k.want.x1, box.x1, 1e-6) << k.oper;
        EXPECT_NEAR(k.want.y1, box.y1, 1e-6) << k.oper;
        EXPECT_NEAR(k.want.x2, box.x2, 1e-6) << k.oper;
        EXPECT_NEAR(k.want.y2, box.y2, 1e-6) << k.oper;
        ASSERT_TRUE(sel->Undo());
        sel->StartBox(DPoint{0, 0});
        sel->EndBox(DPoint{200, 80});
    }
    EXPECT_EQ(Nodes({a, b, c}), Children(layer));
}

TEST_F(CDuplicateTest, NothingSelectedRecordsNothing)
{
    EXPECT_FALSE(sel->Duplicate(DPoint{10, 10}));
    EXPECT_FALSE(sel->MirrorX());
    EXPECT_FALSE(sel->MirrorY());
    EXPECT_FALSE(sel->Rotate90());
    EXPECT_FALSE(sel->Rotate(1.0, 36));
    EXPECT_EQ(0, UndoCount());
    EXPECT_EQ(Nodes({a, b, c}), Children(layer));
}

// ---------------------------------------------------------------- mirrors

const double kDegree = 3.141592653589793 / 180.0;

// One kind of drawing object made about (150, 150), tilted by the angle.
// A kind with sides or radii is made too with each of them negative.
struct MirrorKind {
    const char* name;
    std::function<CTreeNodeRef(double)> make;
    // The tilt and the two sizes the properties window shows, -1 for none.
    int tilt, width, height;
    // How far twice mirrored stands from where it stood: the mirror turns
    // about the middle of the measured box, which moves by a device pixel
    // each time; a text's letters, which turn but cannot be mirrored,
    // measure a box that is not quite the mirror of theirs (one letter's
    // side bearing).
    double twice = 0.26;
    bool sized = false;
};

class CMirrorTest : public CSelectObjectTest {
protected:
    void SetUp() override
    {
        CSelectObjectTest::SetUp();
        // Eight device pixels a unit: the boxes the mirror takes its centre
        // from are measured on the device's pixels, which puts an outline
        // half a pixel to one side.
        LiveEdit(300, 300, 8.0);
    }
    // An object made here, drawn with a pen 2 wide, measured and in the
    // layer. (A hairline's box is the device pixels it covers, which lie to
    // one side of it.)
    CTreeNodeRef Add(const CGraObjectRef& o, const CTreeNodeRef& parent = CTreeNodeRef())
    {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(2);
        o->SetDefinition(10, pen);
        return Attach(o, parent.IsValid() ? parent : layer, 0);
    }
    static DPoint Turned(double x, double y, double tilt)
    {
        return RotatePoint(DPoint{150 + x, 150 + y}, DPoint{150, 150}, tilt);
    }
    // Every handle the object shows, a group's members' in turn. (A hidden
    // one may stand on either side: a regular polygon's inner corner
    // follows its first corner counterclockwise.)
    static std::vector<DPoint> Outline(const CGraObjectRef& o)
    {
        std::vector<DPoint> points;
        if (o->IsKindOf(CGraGroupRef::RetRuntime())) {
            CGraGroupRef(o)->ForEachMember([&points](const CGraObjectRef& m) {
                const std::vector<DPoint> more = Outline(m);
                points.insert(points.end(), more.begin(), more.end());
                return true;
            });
            return points;
        }
        for (int i = 0; i < o->GetHandleCount(); ++i) {
            const int type = o->GetHandleType(i);
            if (type == CGraObject::HANDLE_CORNER || type == CGraObject::HANDLE_SIDE)
                points.push_back(o->GetHandlePosition(i));
        }
        return points;
    }
    // Whether the points are the images of the others, in any order.
    static bool SamePoints(std::vector<DPoint> want, const std::vector<DPoint>& got,
                           const std::function<DPoint(DPoint)>& image, double slack)
    {
        if (want.size() != got.size())
            return false;
        for (DPoint& w : want)
            w = image(w);
        std::vector<bool> used(got.size(), false);
        for (const DPoint& w : want) {
            bool found = false;
            for (size_t i = 0; i < got.size() && !found; ++i)
                if (!used[i] && std::abs(got[i].x - w.x) < slack &&
                    std::abs(got[i].y - w.y) < slack)
                    found = used[i] = true;
            if (!found)
                return false;
        }
        return true;
    }
    static double Property(const CGraObjectRef& o, int n)
    {
        double v = 0.0;
        EXPECT_TRUE(o->GetPropertyValue(n, v)) << n;
        return v;
    }
    static CGraObjectRef Shown(const CTreeNodeRef& layer)
    {
        return CGraObjectRef(layer->RetFirstChild()->RetObject());
    }
};

TEST_F(CMirrorTest, AMirrorKeepsTheSizeAndMirrorsTheTiltOfEveryKind)
{
    // The signs of the sides and radii of the next object made.
    DPoint sign{1, 1};
    auto rect = [this, &sign](double tilt, int corner, const CTreeNodeRef& parent) {
        CGraRectRef r = Make<CGraRectRef>();
        // The first corner is P: a side whose P is the right or the lower
        // end is negative.
        DPoint corners[2] = {{120, 130}, {184, 210}};
        if (sign.x < 0)
            std::swap(corners[0].x, corners[1].x);
        if (sign.y < 0)
            std::swap(corners[0].y, corners[1].y);
        r->SetPoints(corners, 2);
        r->SetPropertyValue(8, tilt);
        if (corner != 0)
            r->SetDefinition(30, Corner(corner, 12));
        return Add(r, parent);
    };
    // A circle's radii given apart in the properties window make it an
    // ellipse all the same.
    auto arc = [this, &sign](double tilt, int shape, const CTreeNodeRef& parent, int value = 221) {
        CGraArcRef a = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(value);
        def->SetMode(shape);
        a->SetDefinition(51, def);
        const double values[] = {150, 150, 60 * sign.x, 45 * sign.y, 0.3, 2.0, tilt};
        for (int i = 0; i < 7; ++i)
            a->SetPropertyValue(i, values[i]);
        return Add(a, parent);
    };
    auto arrow = [this](double tilt) {
        CGraArrowRef a = Make<CGraArrowRef>();
        a->SetHandlePosition(0, Turned(-60, 10, tilt));
        a->SetHandlePosition(1, Turned(60, 10, tilt));
        for (int which : {40, 41}) {
            CArrowDefRef h = Make<CArrowDefRef>();
            h->SetValue(69);
            h->SetParam1(8);
            h->SetParam5(0.6);
            a->SetDefinition(which, h);
        }
        return Add(a);
    };
    auto poly = [this](double tilt, bool closed) {
        CGraPolyLineRef l = Make<CGraPolyLineRef>();
        bool first = true;
        for (DPoint p : {Turned(-50, -20, tilt), Turned(40, -30, tilt), Turned(60, 40, tilt),
                         Turned(-10, 25, tilt)}) {
            l->SetPoints(&p, 1);
            if (first)
                l->DragPoint(p, 0);
            first = false;
        }
        SetClosed(l, closed);
        return Add(l);
    };
    auto curve = [this](double tilt) {
        CGraPolyCurveRef c = Make<CGraPolyCurveRef>();
        const DPoint v[3][3] = {{{-60, 0}, {-70, -20}, {-40, 30}},
                                {{0, 10}, {-20, 40}, {30, -20}},
                                {{60, -10}, {50, 20}, {80, -30}}};
        for (int i = 0; i < 3; ++i) {
            const DPoint p = Turned(v[i][0].x, v[i][0].y, tilt);
            c->SetPoints(&p, 1);
            c->SetHandlePosition(3 * i, Turned(v[i][1].x, v[i][1].y, tilt));
            c->SetHandlePosition(3 * i + 2, Turned(v[i][2].x, v[i][2].y, tilt));
        }
        return Add(c);
    };
    auto text = [this](double tilt, const CTreeNodeRef& parent) {
        CGraLineTextRef x = Make<CGraLineTextRef>();
        x->SetText(ZuStringRef("Miroir Wg"));
        const DPoint ends[2] = {Turned(-40, -10, tilt), Turned(0, -10, tilt)};
        x->SetPoints(ends, 2);
        return Add(x, parent);
    };
    const MirrorKind kinds[] = {
        {"rectangle", [&](double a) { return rect(a, 0, CTreeNodeRef()); }, 8, 6, 7, 0.26, true},
        {"rounded rectangle", [&](double a) { return rect(a, 112, CTreeNodeRef()); }, 8, 6, 7, 0.26,
         true},
        {"ellipse", [&](double a) { return arc(a, 222, CTreeNodeRef()); }, 6, 2, 3, 0.26, true},
        {"circle given two radii", [&](double a) { return arc(a, 222, CTreeNodeRef(), 220); }, 6, 2,
         3, 0.26, true},
        {"arc", [&](double a) { return arc(a, 223, CTreeNodeRef()); }, 6, 2, 3, 0.26, true},
        {"pie", [&](double a) { return arc(a, 225, CTreeNodeRef()); }, 6, 2, 3, 0.26, true},
        {"line",
         [this](double a) {
             CGraLineRef l = Make<CGraLineRef>();
             l->SetHandlePosition(0, Turned(-50, 20, a));
             l->SetHandlePosition(1, Turned(70, 20, a));
             return Add(l);
         },
         -1, -1, -1},
        {"arrow with ticks", arrow, -1, -1, -1},
        {"polyline", [&](double a) { return poly(a, false); }, -1, -1, -1},
        {"polygon", [&](double a) { return poly(a, true); }, -1, -1, -1},
        {"curve", curve, -1, -1, -1},
        {"regular polygon",
         [this](double a) {
             CGraPolyRegRef r = Make<CGraPolyRegRef>();
             const DPoint points[2] = {{150, 150}, Turned(50, 0, a)};
             r->SetPoints(points, 2);
             return Add(r);
         },
         -1, -1, -1},
        {"line text", [&](double a) { return text(a, CTreeNodeRef()); }, -1, -1, -1, 1.0},
        {"group of a rectangle and an arc",
         [&](double a) {
             CGraGroupRef g = Make<CGraGroupRef>();
             const CTreeNodeRef node = Add(g);
             rect(a, 0, node);
             arc(a, 223, node);
             g->UpdateBoundingBox(port);
             return node;
         },
         -1, -1, -1, 0.26, true},
    };
    struct Mirror {
        const char* name;
        // Whether a second object is selected too: the selection then has
        // a box, whose handles a drag takes.
        bool two;
        // Mirrors the selection; the image of a point.
        std::function<std::function<DPoint(DPoint)>(CSelectObject&)> apply;
    };
    const Mirror mirrors[] = {
        {"Miroir horizontal", false,
         [](CSelectObject& s) -> std::function<DPoint(DPoint)> {
             const DPoint c = s.GetCenter();
             EXPECT_TRUE(s.MirrorX());
             return [c](DPoint p) { return DPoint{2 * c.x - p.x, p.y}; };
         }},
        {"Miroir vertical", false,
         [](CSelectObject& s) -> std::function<DPoint(DPoint)> {
             const DPoint c = s.GetCenter();
             EXPECT_TRUE(s.MirrorY());
             return [c](DPoint p) { return DPoint{p.x, 2 * c.y - p.y}; };
         }},
        // The box's left side dragged across its right one by its width.
        {"Miroir vertical of two", true,
         [](CSelectObject& s) -> std::function<DPoint(DPoint)> {
             const DPoint c = s.GetCenter();
             EXPECT_TRUE(s.MirrorY());
             return [c](DPoint p) { return DPoint{p.x, 2 * c.y - p.y}; };
         }},
        {"left side across", true,
         [](CSelectObject& s) -> std::function<DPoint(DPoint)> {
             const DPoint from = s.GetHandlePoint(6);
             const double axis = s.GetHandlePoint(s.GetOppositeHandle(6)).x;
             const DPoint to{2 * axis - from.x, from.y};
             EXPECT_TRUE(s.SelectPress(from, 0, 6));
             EXPECT_TRUE(s.SelectDrag(DPoint{axis + 3, from.y}, 0, 6));
             EXPECT_TRUE(s.SelectRelease(to, 0, 6));
             return [axis](DPoint p) { return DPoint{2 * axis - p.x, p.y}; };
         }},
    };
    const std::vector<DPoint> all_signs = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const MirrorKind& kind : kinds)
        for (const DPoint& s : kind.sized ? all_signs : std::vector<DPoint>{{1, 1}})
            for (double tilt : {0.0, 30.0, 90.0, -30.0, 200.0})
                for (const Mirror& mirror : mirrors) {
                    sign = s;
                    SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(int(tilt)) +
                                 ", " + mirror.name + ", signs " + std::to_string(int(s.x)) + " " +
                                 std::to_string(int(s.y)));
                    sel->EndSelection();
                    sel->ClearUndo();
                    layer->RemoveAllChildren();
                    const CTreeNodeRef node = kind.make(tilt * kDegree);
                    const CGraObjectRef before = Object(node);
                    const std::vector<DPoint> outline = Outline(before);
                    const DRect box = before->GetBoundingBox();
                    std::vector<CTreeNodeRef> nodes = {node};
                    if (mirror.two) {
                        CGraLineRef other = Make<CGraLineRef>();
                        other->SetHandlePosition(0, DPoint{20, 280});
                        other->SetHandlePosition(1, DPoint{40, 270});
                        nodes.push_back(Add(other));
                    }
                    Select(nodes);
                    sel->FitBoxToSelection();
                    sel->FitBoxToSelectedObjects();
                    auto image = mirror.apply(*sel.Resolve());
                    ASSERT_EQ(nodes.size(), Children(layer).size());
                    const CGraObjectRef after = Shown(layer);
                    ASSERT_NE(after.Resolve(), before.Resolve());
                    // The same shape on the other side: every handle, and the
                    // box the interpreter measures (a text's letters included).
                    EXPECT_TRUE(SamePoints(outline, Outline(after), image, 1e-3));
                    const DPoint b1 = image(DPoint{box.x1, box.y1});
                    const DPoint b2 = image(DPoint{box.x2, box.y2});
                    const DRect got = after->GetBoundingBox();
                    EXPECT_NEAR(std::min(b1.x, b2.x), got.x1, 0.6);
                    EXPECT_NEAR(std::max(b1.x, b2.x), got.x2, 0.6);
                    EXPECT_NEAR(std::min(b1.y, b2.y), got.y1, 0.6);
                    EXPECT_NEAR(std::max(b1.y, b2.y), got.y2, 0.6);
                    // What the properties window shows: the sizes kept, the
                    // mirrored tilt.
                    if (kind.tilt >= 0) {
                        EXPECT_NEAR(MirroredAngle(Property(before, kind.tilt)),
                                    Property(after, kind.tilt), 1e-9);
                        for (int n : {kind.width, kind.height})
                            EXPECT_NEAR(std::abs(Property(before, n)), std::abs(Property(after, n)),
                                        1e-6)
                                << n;
                    }
                    // Twice gives the object back, but for the measure of the
                    // box whose centre the mirror takes; the undo, the very
                    // object.
                    mirror.apply(*sel.Resolve());
                    const CGraObjectRef again = Shown(layer);
                    const std::vector<DPoint> back = Outline(again);
                    ASSERT_EQ(outline.size(), back.size());
                    for (size_t i = 0; i < back.size(); ++i) {
                        EXPECT_NEAR(outline[i].x, back[i].x, kind.twice) << i;
                        EXPECT_NEAR(outline[i].y, back[i].y, kind.twice) << i;
                    }
                    for (int n = 0; n < before->GetPropertyCount(); ++n) {
                        double v = 0.0, w = 0.0;
                        if (before->GetPropertyValue(n, v) && again->GetPropertyValue(n, w)) {
                            // A tilt reads in 0 .. 2 pi once mirrored.
                            const double off =
                                n == kind.tilt ? std::remainder(v - w, kTwoPi) : v - w;
                            EXPECT_NEAR(off, 0.0, kind.twice) << "property " << n;
                        }
                    }
                    ASSERT_TRUE(sel->Undo());
                    ASSERT_TRUE(sel->Undo());
                    EXPECT_EQ(Nodes(nodes), Children(layer));
                    EXPECT_EQ(before.Resolve(), Shown(layer).Resolve());
                }
}

} // namespace
