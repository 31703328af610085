// The free polygon: definitions and the vertex corners, drawing with the
// tool and its constraint, corner handles, the palette's commands,
// properties, transforms, the PostScript it sends, its box and hits in the
// interpreter, and its stored record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/closedef.h"
#include "app/cornerdef.h"
#include "app/grapolyl.h"
#include "app/misc.h"
#include "si/except.h"
#include "si/string.h"
#include "tests/app/gratest.h"

// A polygon that stores a vertex count or a vertex corners array it does
// not have; its class name has the polygon's length, so that a test can
// rename it in the stream.
ZU_HANDLE(CGraPolyLinX, CGraPolyLine)
class CGraPolyLinX : public CGraPolyLine {
    ZU_CLASS(CGraPolyLinX, CGraPolyLine)
public:
    CGraPolyLinX() {}
    // Written to the stream in place of the real vertex count, so the record can claim -1 or 101
    // vertices while the object itself holds none.
    int stored_count = 0;
    // Written where the polygon's own vertex corners would go. An invalid reference stands for a
    // polygon without vertex corners, and that record is accepted.
    ZuArrayRef stored_corners;

protected:
    // Writes the groups by hand in the order the polygon's reader expects: object, edit state,
    // paint, corners, vertices, box. The bytes are read back as a CGraPolyLine, so this order has
    // to follow that class. If it drifts, the accepted records fail and the refused ones are
    // refused for the wrong reason.
    void StoreInstance(const ZuStorageRef& s) override
    {
        CGraObject::StoreInstance(s);
        s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
        paint.Store(s);
        s << ZuStorageSync::mark << corner << stored_corners;
        s << stored_count << ZuStorageSync::repeat;
        // With a count of 101 all 101 vertices follow, so the record is refused for its count and
        // not for running short. With -1 the loop writes none.
        for (int i = 0; i < stored_count; i++)
            s << ZuStorageSync::begin << 1.0 << 2.0 << 0 << ZuStorageSync::end;
        s << ZuStorageSync::end_repeat << ZuStorageSync::mark;
        s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
    }
};
ZU_CLASS_END(CGraPolyLinX)
ZU_IMPLEMENT_CLASS(CGraPolyLinX, "tests/app/grapolyl_test", ZU_CLASS_PLAIN)

namespace {

class CGraPolyLineTest : public GraTest {
protected:
    // Builds the polygon the way the tool does. The first SetPoints leaves two vertices, and the
    // free drag onto the same point folds them into one. Later points append one vertex each, so
    // four points give the counts 2, 1, 2, 3, 4. Without that drag the polygon would start with an
    // extra vertex.
    CGraPolyLineRef Poly(std::initializer_list<DPoint> ps, bool closed = false)
    {
        CGraPolyLineRef l = Make<CGraPolyLineRef>();
        bool first = true;
        for (const DPoint& p : ps) {
            EXPECT_TRUE(l->SetPoints(&p, 1));
            if (first)
                l->DragPoint(p, 0);
            first = false;
        }
        // Closing adds no vertex: a closed square still counts four.
        SetClosed(l, closed);
        return l;
    }
    // Vertex i owns three handles: 3i is the corner's entry, 3i + 1 the vertex itself, 3i + 2 the
    // corner's exit. Vertex 1 at (10, 0) thus has handles 3, 4 and 5, and the tests below rely on
    // this numbering.
    CGraPolyLineRef Square(bool closed = true)
    {
        return Poly({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, closed);
    }
    // The answer depends on the chosen vertex: the vertex's own corner, which may be empty, or the
    // polygon's corner when none is chosen. Set property 2 first. The reference is to the live
    // object, so later changes to the polygon's corner show through it.
    static CCornerDefRef CornerOf(const CGraObjectRef& o) { return Def<CCornerDefRef>(o, 30); }
};

TEST_F(CGraPolyLineTest, ANewPolygonHasItsCornerAndNoVertexCorners)
{
    CGraPolyLineRef l = Make<CGraPolyLineRef>();
    ZuStringRef text;
    EXPECT_TRUE(l->GetTypeName(text));
    EXPECT_EQ("Polygone quelconque", Text(text));
    EXPECT_EQ(23, l->GetIconId(0));
    EXPECT_EQ(33, l->GetIconId(1));
    EXPECT_EQ(-1, l->GetIconId(5));
    int list[20];
    l->GetDefinitionKinds(list);
    // The closing 0 is part of the comparison, so an extra kind at the end of the list would fail
    // too. The slots of the list behind it are never looked at.
    const int expected[] = {10, 11, 12, 15, 18, 20, 21, 22, 25, 30, 100, 102, 101, 105, 0};
    EXPECT_EQ(0, std::memcmp(list, expected, sizeof expected));
    const CCornerDefRef own = CornerOf(l);
    ASSERT_TRUE(own.IsValid());
    // With a vertex chosen, the vertex's corner: none yet.
    CGraPolyLineRef sq = Square();
    // Property 2 counts vertices from 1, so 3 chooses the vertex with index 2. Its empty answer
    // shows that a vertex without a corner does not fall back on the polygon's.
    sq->SetPropertyValue(2, 3);
    EXPECT_TRUE(CornerOf(sq).IsInvalid());
    // 0 takes the choice away, and definition 30 is the polygon's corner again.
    sq->SetPropertyValue(2, 0);
    EXPECT_TRUE(CornerOf(sq).IsValid());
    EXPECT_TRUE(NewGraObject(GetGraObjectRuntime(13))->IsKindOf(CGraPolyLineRef::RetRuntime()));
    l->GetDebugText(text);
    EXPECT_EQ("  Sommets=0", Text(text));
    // Kind 30 takes a corner and nothing of another class; the answer false reports the refusal of
    // the colour.
    EXPECT_FALSE(l->SetDefinition(30, Make<CColorDefRef>()));
}

TEST_F(CGraPolyLineTest, DrawingWithTheToolAndTheConstraint)
{
    CGraPolyLineRef l = Make<CGraPolyLineRef>();
    // No vertex: placing and dragging change nothing.
    l->PlacePoint(P(5, 5), 0);
    // The last argument 2 asks for the constraint, 0 for a free drag.
    l->DragPoint(P(5, 5), 2);
    EXPECT_EQ(0, l->GetCount());
    const DPoint a = P(1, 1);
    EXPECT_TRUE(l->SetPoints(&a, 1));
    // The first click makes two vertices at once. The second of them is the one a drag moves, and
    // it carries the end mark.
    EXPECT_EQ(2, l->GetCount());
    EXPECT_EQ(0, l->GetVertex(0).end);
    EXPECT_EQ(1, l->GetVertex(1).end);
    // A click without a drag leaves one vertex.
    EXPECT_TRUE(l->DragPoint(P(1, 1), 0));
    EXPECT_EQ(1, l->GetCount());

    struct Case {
        const char* what;
        DPoint to;
        DPoint lands;
    } const cases[] = {
        {"flatter: horizontal", P(11, 4), P(11, 1)},
        {"steeper: vertical", P(4, 11), P(1, 11)},
        {"equal: horizontal", P(6, 6), P(6, 1)},
    };
    // The drag starts at (1, 1) and the larger difference decides the axis. For (11, 4) that is 10
    // against 3, so y stays 1; for (4, 11) it is 3 against 10, so x stays 1. At (6, 6) both are 5,
    // and the tie goes to the horizontal.
    for (const Case& c : cases) {
        CGraPolyLineRef k = Make<CGraPolyLineRef>();
        k->SetPoints(&a, 1);
        k->DragPoint(c.to, 2);
        ExpectPoint(k->GetHandlePosition(4), c.lands.x, c.lands.y, c.what);
        // The same vertex dragged again without the constraint lands on the pointer itself, so
        // nothing of the constrained drag is left over.
        k->DragPoint(c.to, 0);
        ExpectPoint(k->GetHandlePosition(4), c.to.x, c.to.y, c.what);
    }
    // Later vertices: appended, the previous last loses its end mark.
    CGraPolyLineRef k = Poly({P(0, 0), P(10, 0), P(10, 10)});
    EXPECT_EQ(3, k->GetCount());
    EXPECT_EQ(0, k->GetVertex(1).end);
    EXPECT_EQ(1, k->GetVertex(2).end);
    // Removing the last vertex has to hand the end mark back to the one before it, now vertex 1.
    k->RemoveLastPoint();
    EXPECT_EQ(1, k->GetVertex(1).end);
    EXPECT_TRUE(k->CanRemovePoint());
    // At 100 vertices the tool stops.
    while (k->GetCount() < 100) {
        // The changing x keeps each new point apart from the one before.
        const DPoint p = P(k->GetCount(), 3);
        ASSERT_TRUE(k->SetPoints(&p, 1));
    }
    EXPECT_FALSE(k->SetPoints(&a, 1));
    // A full polygon refuses the drag as well as the new point.
    EXPECT_FALSE(k->DragPoint(P(2, 2), 0));
}

TEST_F(CGraPolyLineTest, DraggingACornerHandle)
{
    CGraPolyLineRef sq = Square();
    // Type 1 is a handle that is not shown: GetHandle answers false for it, while
    // GetHandlePosition still tells where it lies, here on its vertex.
    EXPECT_EQ(1, sq->GetHandleType(3));
    EXPECT_EQ(2, sq->GetHandleType(4));
    DPoint out;
    EXPECT_FALSE(sq->GetHandle(3, out));
    ExpectPoint(sq->GetHandlePosition(3), 10, 0, "entry on the vertex");
    // The entry of vertex 1 dragged 4 away (any direction).
    sq->MoveHandle(3, P(10, 4));
    // GetChosen counts from 0, unlike property 2. Dragging a corner handle also chooses its
    // vertex.
    EXPECT_EQ(1, sq->GetChosen());
    const CCornerDefRef c = CornerOf(sq);
    ASSERT_TRUE(c.IsValid());
    // The vertex was sharp and had no corner of its own; the drag gave it one of kind 112, with
    // the distance from (10, 0) to (10, 4) as its length.
    EXPECT_EQ(112, c->GetValue());
    EXPECT_EQ(4.0, c->GetLength());
    EXPECT_EQ(3, sq->GetHandleType(3));
    EXPECT_EQ(3, sq->GetHandleType(5));
    // The chosen vertex's own handle changes from type 2 to type 9.
    EXPECT_EQ(9, sq->GetHandleType(4));
    EXPECT_TRUE(sq->GetHandle(3, out));
    // One length places both handles, each along its own side. The entry lies at 10 - 4 = 6
    // towards vertex 0, although the pointer went towards vertex 2.
    ExpectPoint(out, 6, 0, "towards the previous vertex");
    ExpectPoint(sq->GetHandlePosition(5), 10, 4, "towards the next vertex");
    double v = 0;
    EXPECT_TRUE(sq->GetPropertyValue(9, v));
    EXPECT_NEAR(4.0, v, 1e-9);
    // Back onto the vertex: sharp, the handles hidden.
    sq->MoveHandle(5, P(10, 0));
    // The corner object stays and only turns into kind 110, which is why the reference taken
    // earlier still sees the change.
    EXPECT_EQ(110, c->GetValue());
    EXPECT_EQ(1, sq->GetHandleType(3));
    EXPECT_EQ(1, sq->GetHandleType(5));
    // "Retrait coins" below 0 gives no inset; above, the corner again.
    EXPECT_TRUE(sq->SetPropertyValue(9, -3));
    // The negative value is raised to 0 and the setter still answers true.
    EXPECT_EQ(0.0, c->GetLength());
    EXPECT_TRUE(sq->SetPropertyValue(9, 2.5));
    EXPECT_EQ(2.5, c->GetLength());
    // A length above 0 must also take the corner out of kind 110, or the new length would have no
    // effect.
    EXPECT_NE(110, c->GetValue());
    // Only the corner handles of the chosen vertex changed.
    EXPECT_EQ(1, sq->GetHandleType(0));
    // SetHandlePosition moves vertices, never corners.
    sq->SetHandlePosition(3, P(50, 50));
    EXPECT_EQ(2.5, c->GetLength());
    sq->SetHandlePosition(4, P(11, 0));
    ExpectPoint(sq->GetHandlePosition(4), 11, 0, "vertex");
}

TEST_F(CGraPolyLineTest, TheCornerAttribute)
{
    CGraPolyLineRef sq = Square();
    // No chosen vertex: every vertex gets a corner of its own, 5 in.
    EXPECT_TRUE(sq->SetDefinition(30, Corner(112, 5)));
    // Each entry lies 5 from its vertex towards the previous one. The square is closed, so vertex
    // 0 looks back to vertex 3 at (0, 10) and gets (0, 5).
    const DPoint entries[] = {P(0, 5), P(5, 0), P(10, 5), P(5, 10)};
    for (int i = 0; i < 4; i++) {
        ExpectPoint(sq->GetHandlePosition(3 * i), entries[i].x, entries[i].y,
                    "entry " + std::to_string(i));
        EXPECT_EQ(3, sq->GetHandleType(3 * i)) << i;
    }
    sq->SetPropertyValue(2, 1);
    const CCornerDefRef first = CornerOf(sq);
    sq->SetPropertyValue(2, 2);
    const CCornerDefRef second = CornerOf(sq);
    ASSERT_TRUE(first.IsValid());
    // One corner was given, but the vertices hold separate objects. If they shared it, changing
    // one vertex would change its neighbours.
    EXPECT_FALSE(first == second);

    // One vertex alone: the others and the polygon's corner stay.
    sq->SetPropertyValue(2, 2);
    // With a vertex chosen, the same call replaces that vertex's corner alone.
    EXPECT_TRUE(sq->SetDefinition(30, Corner(111, 2)));
    EXPECT_EQ(2.0, CornerOf(sq)->GetLength());
    sq->SetPropertyValue(2, 1);
    EXPECT_EQ(5.0, CornerOf(sq)->GetLength());
    // With no vertex chosen this reads the polygon's own corner, still 112 with length 5 from the
    // first call.
    sq->SetPropertyValue(2, 0);
    EXPECT_EQ(112, CornerOf(sq)->GetValue());
    EXPECT_EQ(5.0, CornerOf(sq)->GetLength());

    // Pruning drops the sharp entries only.
    sq->MoveHandle(0, P(0, 0)); // vertex 0 sharp, chosen 0
    EXPECT_TRUE(sq->PruneDefinitions());
    // Vertex 0 is still chosen from the drag, so this looks at its own entry, which pruning has
    // emptied, and not at the polygon's corner.
    EXPECT_TRUE(CornerOf(sq).IsInvalid());
    sq->SetPropertyValue(2, 2);
    EXPECT_TRUE(CornerOf(sq).IsValid());

    // A sharp polygon corner drops every vertex corner.
    sq->SetPropertyValue(2, 0);
    // Unlike pruning, this works on the polygon's corner and takes the vertices' entries with it,
    // including those that were not sharp.
    EXPECT_TRUE(sq->SetDefinition(30, Corner(110, 0)));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(1, sq->GetHandleType(3 * i + 2)) << i;
    sq->SetPropertyValue(2, 2);
    EXPECT_TRUE(CornerOf(sq).IsInvalid());
}

TEST_F(CGraPolyLineTest, PaletteCommandsMoveTheCornersWithTheirVertices)
{
    CGraPolyLineRef sq = Square();
    sq->MoveHandle(6, P(10, 7)); // vertex 2: length 3
    sq->SetEditMode(0);
    int words[40];
    // Handle 4 is a vertex and 1 an edge, so entries 100 and 101 both appear ahead of entry 30.
    // The comparison stops at the -1 that ends the expected words.
    sq->GetPropertyLayout(4, 1, 0, 0, words);
    const int both[] = {8,  0,  0,  -2, -6, 100, 0,  0,  -2, 101, 0,  0,
                        -2, -6, 30, 0,  0,  -2,  -3, 78, 0,  0,   -2, -1};
    EXPECT_EQ(0, std::memcmp(words, both, sizeof both));
    sq->GetPropertyLayout(3, -1, 0, 0, words); // a corner handle: no deletion
    const int none[] = {8, 0, 0, -2, -6, 30, 0, 0, -2, -3, 78, 0, 0, -2, -1};
    EXPECT_EQ(0, std::memcmp(words, none, sizeof none));

    // The new vertex goes in behind the edge's first vertex and becomes index 2. The old vertex 2
    // moves to index 3 and its corner has to move with it: handle 6 is hidden now, and handle 9
    // shows the corner of length 3.
    sq->EditPoints(-1, 1, P(12, 5), CGraPolyLine::CMD_ADD);
    ASSERT_EQ(5, sq->GetCount());
    ExpectPoint(sq->GetHandlePosition(7), 12, 5, "clicked point");
    EXPECT_EQ(0, sq->GetVertex(2).end);
    EXPECT_EQ(1, sq->GetHandleType(6));
    EXPECT_EQ(3, sq->GetHandleType(9));
    sq->SetPropertyValue(2, 4);
    EXPECT_EQ(3.0, CornerOf(sq)->GetLength());

    // Handle 7 belongs to vertex 2, the one just added. Removing it brings the corner back from
    // index 3 to index 2.
    sq->EditPoints(7, -1, P(0, 0), CGraPolyLine::CMD_REMOVE);
    ASSERT_EQ(4, sq->GetCount());
    EXPECT_EQ(3, sq->GetHandleType(6));
    EXPECT_EQ(1, sq->GetHandleType(9));
    // The choice was index 3 before the removal; it follows its vertex down to 2.
    EXPECT_EQ(2, sq->GetChosen());
    // Out of range, below three, at 100, and the curve's commands: nothing.
    CGraPolyLineRef two = Poly({P(0, 0), P(10, 0)});
    two->EditPoints(1, -1, P(0, 0), CGraPolyLine::CMD_REMOVE);
    two->EditPoints(-1, 1, P(5, 5), CGraPolyLine::CMD_ADD); // open: no closing edge
    two->EditPoints(-1, 0, P(5, 5), 105);
    EXPECT_EQ(2, two->GetCount());
    while (two->GetCount() < 100) {
        const DPoint p = P(two->GetCount(), 1);
        two->SetPoints(&p, 1);
    }
    two->EditPoints(-1, 3, P(5, 5), CGraPolyLine::CMD_ADD);
    EXPECT_EQ(100, two->GetCount());
}

TEST_F(CGraPolyLineTest, TenProperties)
{
    // The 4 in "Choix point" is the square's vertex count. The 30 in the last column is the kind
    // of the corner definition, which that property shares because the choice decides which corner
    // kind 30 means. In the strings, c, d and e after \xe9 are written as escapes too, since a hex
    // escape in C++ takes in every hex digit that follows it.
    const std::vector<PropertyRow> rows = {
        {"Position X", "Position horizontale", 0x821, 0, -2000, 2000, 0, -1},
        {"Position Y", "Position verticale", 0x8C0, 0, -2000, 2000, 0, -1},
        {"Choix point", "Num\xe9ro du point \xe0 modifier", 0xD00, 14, 1, 4, 1, 30},
        {"Position X", "Position point", 0x821, 0, -2000, 2000, 0, -1},
        {"Position Y", "Position point", 0x842, 0, -2000, 2000, 0, -1},
        {"Distance P", "Distance jusqu'au point pr\xe9\x63\xe9\x64\x65nt", 0x821, 0, 0, 2000, 0,
         -1},
        {"Inclinaison P", "Inclinaison du point pr\xe9\x63\xe9\x64\x65nt", 0x842, 13, 0,
         6.283185307, 0.3926990816875, -1},
        {"Distance S", "Distance jusqu'au point suivant", 0x821, 0, 0, 2000, 0, -1},
        {"Inclinaison S", "Inclinaison du point suivant", 0x842, 13, 0, 6.283185307,
         0.3926990816875, -1},
        {"Retrait coins", "Retrait pour les coins", 0x880, 0, 0, 2000, 0, 30},
    };
    CGraPolyLineRef sq = Square();
    ExpectPropertyTable(sq, rows);

    double v = 0;
    // Properties 2 to 9 describe the chosen vertex, so without one they have no value.
    for (int n = 2; n < 10; n++)
        EXPECT_FALSE(sq->GetPropertyValue(n, v)) << n;
    // Position Y is the middle of the polygon. Going from 5 to 15 moves the vertices up by 10, and
    // the setter does this although it answers false.
    EXPECT_FALSE(sq->SetPropertyValue(1, 15));
    ExpectPoint(sq->GetHandlePosition(1), 0, 10, "moved up all the same");
    EXPECT_FALSE(sq->SetPropertyValue(2, 0));
    // A number past the end is cut to the last vertex: 500 becomes 4, which is index 3.
    EXPECT_TRUE(sq->SetPropertyValue(2, 500));
    EXPECT_EQ(3, sq->GetChosen());
    // Vertex 1 of the square at (0, 10) .. (10, 20).
    sq->SetPropertyValue(2, 2);
    // The values are measured from the chosen vertex at (10, 10). The previous one at (0, 10) lies
    // 10 away at the angle pi, the next one at (10, 20) lies 10 away at pi / 2, and the corner is
    // sharp, so its inset is 0.
    const double expected[] = {5, 15, 2, 10, 10, 10, M_PI, 10, M_PI / 2, 0};
    for (int n = 0; n < 10; n++) {
        ASSERT_TRUE(sq->GetPropertyValue(n, v)) << n;
        EXPECT_NEAR(expected[n], v, 1e-6) << n;
    }
    struct Case {
        int n;
        double value;
        // The index of the vertex that has to move: the chosen one for properties 3 and 4, the
        // previous for 5 and 6, the next for 7 and 8.
        int vertex;
        DPoint at;
    } const cases[] = {
        {3, 12, 1, P(12, 10)},        {4, 0, 1, P(10, 0)},  {5, 4, 0, P(6, 10)},
        {6, M_PI * 1.5, 0, P(10, 0)}, {7, 3, 2, P(10, 13)}, {8, 0, 2, P(20, 10)},
    };
    for (const Case& c : cases) {
        // A fresh square for each case, so that no case builds on another. Setting a distance
        // keeps the angle: 4 puts the previous vertex at (6, 10). Setting an angle keeps the
        // distance: pi * 1.5 puts it at (10, 0).
        CGraPolyLineRef k = Square();
        k->Offset(P(0, 10));
        k->SetPropertyValue(2, 2);
        EXPECT_TRUE(k->SetPropertyValue(c.n, c.value)) << c.n;
        ExpectPoint(k->GetHandlePosition(3 * c.vertex + 1), c.at.x, c.at.y,
                    "property " + std::to_string(c.n));
    }
    DPoint a, b;
    int kind = 0;
    const int kinds[] = {2, 3, 1, 2, 3, 4, 7, 4, 7, 4};
    for (int n = 0; n < 10; n++) {
        ASSERT_TRUE(sq->GetPropertyHandles(n, a, b, kind)) << n;
        EXPECT_EQ(kinds[n], kind) << n;
    }
    // After the loop a and b still hold the answer for property 9. The inset is 0, so the entry
    // lies on the vertex.
    ExpectPoint(a, 10, 10, "V");
    ExpectPoint(b, 10, 10, "entry on V");
    sq->GetPropertyHandles(7, a, b, kind);
    ExpectPoint(b, 10, 20, "next");
}

TEST_F(CGraPolyLineTest, TransformsAndThePen)
{
    ChangeRecord scale = {};
    scale.kind = 2;
    scale.a = P(0, 0);
    scale.c = P(3, -1);
    CGraPolyLineRef sq = Square();
    Pen(sq)->SetWidth(2.0);
    // Transform works from the geometry saved here, not from the current one. That is why applying
    // the scale twice gives x = 30 and not 90; without this call there would be no fresh starting
    // point.
    EXPECT_TRUE(sq->SaveGeometry(scale));
    EXPECT_TRUE(sq->Transform(scale, 2));
    EXPECT_TRUE(sq->Transform(scale, 2));
    ExpectPoint(sq->GetHandlePosition(7), 30, -10, "scaled");
    // The pen grows by the mean of the factors without their signs: (3 + 1) / 2 = 2, so 2.0
    // becomes 4.0, and the second call does not double it again.
    EXPECT_DOUBLE_EQ(4.0, Pen(sq)->GetWidth());
    EXPECT_TRUE(sq->AcceptsChange(scale));
    // Without flag 2, or with a handle selected, the pen stays.
    CGraPolyLineRef k = Square();
    Pen(k)->SetWidth(2.0);
    k->SaveGeometry(scale);
    k->Transform(scale, 0);
    EXPECT_DOUBLE_EQ(2.0, Pen(k)->GetWidth());
    k = Square();
    Pen(k)->SetWidth(2.0);
    k->SelectHandle(4);
    EXPECT_TRUE(k->IsHandleSelected(4));
    k->SaveGeometry(scale);
    k->Transform(scale, 2);
    EXPECT_DOUBLE_EQ(2.0, Pen(k)->GetWidth());
    ExpectPoint(k->GetHandlePosition(4), 10, 0, "selected vertex stays");
    ExpectPoint(k->GetHandlePosition(7), 30, -10, "others scaled");
}

TEST_F(CGraPolyLineTest, DrawingTheOutlineWithItsCorners)
{
    RecordDrawingOnly();
    CGraPolyLineRef sq = Square();
    EXPECT_TRUE(sq->Draw(port, 0));
    // The closing edge is sent as a line back to the first vertex, ahead of closepath.
    EXPECT_EQ("0.000000 0.000000 moveto 10.000000 0.000000 lineto 10.000000 10.000000 lineto "
              "0.000000 10.000000 "
              "lineto 0.000000 0.000000 lineto closepath stroke newpath ",
              recorder->Text());

    // Every vertex rounded: a corner at each vertex, open or closed; the
    // closed one adds the closing line.
    for (bool closed : {false, true}) {
        CGraPolyLineRef t = Poly({P(0, 0), P(20, 0), P(10, 20)}, closed);
        t->SetDefinition(30, Corner(112, 2));
        recorder->Clear();
        t->Draw(port, 0);
        const std::string text = recorder->Text();
        EXPECT_EQ(3u, Count(text, "arct")) << closed;
        // In all, six lines are expected for the closed triangle and five for the open one.
        EXPECT_EQ(closed ? 3u : 2u, Count(text, "lineto") - 3) << closed;
        EXPECT_EQ(closed, text.find("closepath") != std::string::npos);
    }
    // Construction lines of the corners in an outline mode, no fill.
    CGraPolyLineRef t = Poly({P(0, 0), P(20, 0), P(10, 20)}, true);
    t->MoveHandle(3, P(18, 0));
    recorder->Clear();
    t->Draw(port, 8);
    // The line runs from vertex 1 to its corner's entry, 2 away at (18, 0).
    EXPECT_NE(std::string::npos,
              recorder->Text().find("20.000000 0.000000 moveto 18.000000 0.000000 lineto stroke"));
    EXPECT_EQ(std::string::npos, recorder->Text().find("fill"));
    // One vertex: the cross.
    CGraPolyLineRef one = Poly({P(5, 5)});
    recorder->Clear();
    one->Draw(port, 16);
    // The cross reaches 20 to each side of the vertex at (5, 5), from -15 to 25.
    EXPECT_NE(std::string::npos,
              recorder->Text().find("-15.000000 -15.000000 moveto 25.000000 25.000000 lineto"));
    // Nothing at all, even closed, without a vertex.
    CGraPolyLineRef empty = Make<CGraPolyLineRef>();
    SetClosed(empty, true);
    recorder->Clear();
    EXPECT_TRUE(empty->Draw(port, 0));
    EXPECT_EQ(std::string::npos, recorder->Text().find("moveto"));
}

TEST_F(CGraPolyLineTest, BoxAndHitsInTheInterpreter)
{
    Live(200, 200, 4.0);
    CGraPolyLineRef sq = Poly({P(0, 0), P(20, 0), P(20, 20), P(0, 20)}, true);
    Pen(sq)->SetWidth(1.0);
    // The box must be up to date before the hit tests, since a point outside it is a miss without
    // further testing. A pen of width 1 adds half its width on each side.
    ASSERT_TRUE(sq->UpdateBoundingBox(port));
    const DRect box = sq->GetBoundingBox();
    ExpectBox(box, -0.5, -0.5, 20.5, 20.5, 0.25);
    // A segment has the index of the vertex it starts from, so the closing edge from (0, 20) to
    // (0, 0) is 3 and the top edge is 2.
    EXPECT_EQ(3, sq->HitTestSegment(port, P(0, 10), 1.0, 0));
    EXPECT_EQ(2, sq->HitTestSegment(port, P(10, 20), 1.0, 0));
    EXPECT_EQ(-1, sq->HitTestSegment(port, P(10, 10), 1.0, 0));
    // The last argument lets the fill count as a hit; with 0 only the stroke does, and the middle
    // is a miss.
    EXPECT_TRUE(sq->HitTest(port, P(10, 10), 1.0, 1));
    EXPECT_FALSE(sq->HitTest(port, P(10, 10), 1.0, 0));
    // A bevel of 10 on a corner cuts it off: the corner is no longer hit,
    // though the straight-edge segment test still finds the edge there.
    sq->SetPropertyValue(2, 3);
    sq->SetDefinition(30, Corner(111, 10));
    // The bevel runs from (20, 10) to (10, 20), where x + y is 30. The point tested has 39 and
    // lies beyond the cut.
    EXPECT_FALSE(sq->HitTest(port, P(19.5, 19.5), 1.0, 1));
    EXPECT_EQ(1, sq->HitTestSegment(port, P(20, 19), 1.0, 0));
    // Outside the box: a miss.
    EXPECT_EQ(-1, sq->HitTestSegment(port, P(30, 10), 1.0, 0));
}

// Corners longer than half their sides are drawn with half of them: the
// fill and the box stay within the polygon's vertices.
TEST_F(CGraPolyLineTest, LargeCornersStayInsideThePolygon)
{
    // The sides are 40 long, so half a side is 20 and both lengths, 30 and 1000, are beyond it.
    for (int kind : {112, 113, 111}) {
        for (double length : {30.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(length));
            Live(100, 100);
            CGraPolyLineRef sq = Poly({P(30, 30), P(70, 30), P(70, 70), P(30, 70)}, true);
            sq->SetDefinition(30, Corner(kind, length));
            sq->SetDefinition(25, Colour(0, 0, 0));
            ASSERT_TRUE(sq->UpdateBoundingBox(port));
            ExpectBox(sq->GetBoundingBox(), 30, 30, 70, 70, 1.0);
            ASSERT_TRUE(sq->Draw(port, 7));
            const Ink ink = InkAround(DRect{29, 29, 70, 70});
            EXPECT_EQ(0, ink.outside);
            // An empty page would also have no ink outside, so this makes sure that the polygon
            // was really painted.
            EXPECT_GT(ink.inside, 200);
        }
    }
}

TEST_F(CGraPolyLineTest, CopyAndStoredRecord)
{
    CGraPolyLineRef sq = Square();
    sq->SetDefinition(30, Corner(112, 2));
    sq->MoveHandle(5, P(10, 3)); // vertex 1: its own length 3
    sq->SetEditMode(4);
    Pen(sq)->SetWidth(0.5);
    RecordDrawingOnly();
    // No interpreter runs here; the recorder plays this box back as the reply to
    // UpdateBoundingBox, and its 11 is looked for in the restored polygon.
    recorder->answers = {BoxAnswer(-1, -1, 11, 11)};
    ASSERT_TRUE(sq->UpdateBoundingBox(port));
    // Vertex 2 is dragged onto its own place: the geometry stays the same, but the vertex becomes
    // the chosen one.
    sq->MoveHandle(7, P(10, 10));
    sq->SelectHandle(1);
    for (int round = 0; round < 2; round++) {
        CGraPolyLineRef back = CGraPolyLineRef(StoredOrCopied(sq, round, kWake));
        ASSERT_TRUE(back.IsValid());
        ASSERT_EQ(4, back->GetCount());
        EXPECT_EQ(4, back->GetEditMode());
        for (int i = 0; i < 4; i++) {
            ExpectPoint(back->GetVertex(i).p, sq->GetVertex(i).p.x, sq->GetVertex(i).p.y, "vertex");
            EXPECT_EQ(i == 3 ? 1 : 0, back->GetVertex(i).end) << i;
        }
        EXPECT_EQ(11.0, back->GetBoundingBox().x2);
        EXPECT_EQ(0.5, Pen(back)->GetWidth());
        // Each vertex its own corner, with its own length.
        const double lengths[] = {2, 3, 2, 2};
        CCornerDefRef seen[4];
        for (int i = 0; i < 4; i++) {
            back->SetPropertyValue(2, i + 1);
            seen[i] = CornerOf(back);
            ASSERT_TRUE(seen[i].IsValid()) << i;
            EXPECT_EQ(lengths[i], seen[i]->GetLength()) << i;
            // Each pair of vertices is compared, so corners merged by the copy or the record would
            // be found.
            for (int j = 0; j < i; j++)
                EXPECT_FALSE(seen[i] == seen[j]);
        }
        back->SetPropertyValue(2, 0);
        EXPECT_EQ(112, CornerOf(back)->GetValue());
    }
    CGraPolyLineRef fresh = CGraPolyLineRef(RoundTrip(sq, kWake));
    // The choice and the marks are not part of the stored record; -1 means no vertex is chosen.
    // CopyFrom, checked next, does carry both over.
    EXPECT_EQ(-1, fresh->GetChosen());
    EXPECT_FALSE(fresh->IsHandleSelected(1));
    CGraPolyLineRef copy = Make<CGraPolyLineRef>();
    copy->CopyFrom(sq);
    EXPECT_EQ(2, copy->GetChosen());
    EXPECT_TRUE(copy->IsHandleSelected(1));
    // A copy of a polygon without vertex corners has none either.
    CGraPolyLineRef plain = Square();
    copy->CopyFrom(plain);
    // The copy held corners from the square before, and these have to go and not linger under the
    // new vertices.
    EXPECT_EQ(1, copy->GetHandleType(3));
    EXPECT_TRUE(CGraPolyLineRef(RoundTrip(plain, kWake)).IsValid());
}

TEST_F(CGraPolyLineTest, BadRecordsAreRefusedWithTheStreamError)
{
    CGraPolyLineRef sq = Square();
    sq->SetDefinition(30, Corner(112, 2));
    const std::vector<unsigned char> whole = Stored(sq);
    // The first cut, at 0, is an empty stream; the others end every seven bytes further into the
    // record.
    for (size_t n = 0; n < whole.size(); n += 7) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(n));
        CGraObjectRef back;
        EXPECT_THROW(back = Restored(cut, kWake), ZuExcStream) << n;
        EXPECT_TRUE(back.IsInvalid());
    }
    // Only the first slot is filled and the others stay empty, which is a normal state for vertex
    // corners. A foreign array has a colour in that slot.
    auto array = [](unsigned size, bool foreign) {
        ZuArrayRef a = ZuNew<ZuArray>();
        a->SetSize(size);
        if (size > 0)
            a[0] = foreign ? ZuObjectRef(Make<CColorDefRef>()) : ZuObjectRef(Make<CCornerDefRef>());
        return a;
    };
    struct Case {
        const char* what;
        int count;
        ZuArrayRef corners;
        bool refused;
    } const cases[] = {
        {"a hundred vertices and corners", 100, array(100, false), false},
        {"no corners", 3, ZuArrayRef(), false},
        {"too many vertices", 101, ZuArrayRef(), true},
        {"a negative count", -1, ZuArrayRef(), true},
        {"99 corners", 3, array(99, false), true},
        {"101 corners", 3, array(101, false), true},
        {"an empty array", 3, array(0, false), true},
        {"a colour among the corners", 3, array(100, true), true},
    };
    // The corner array must have exactly 100 slots, however many vertices there are. The last case
    // has the right size, so the class of its entry alone gets it refused.
    for (const Case& c : cases) {
        CGraPolyLinXRef bad = Make<CGraPolyLinXRef>();
        bad->stored_count = c.count;
        bad->stored_corners = c.corners;
        std::vector<unsigned char> bytes = Stored(bad);
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("CGraPolyLinX");
        ASSERT_NE(std::string::npos, at);
        // Character 11 is the X, so the name turns into CGraPolyLine and the real class reads the
        // record. Both names have twelve characters, so nothing else in the stream shifts.
        bytes[at + 11] = 'e';
        CGraObjectRef back;
        if (c.refused) {
            EXPECT_THROW(back = Restored(bytes, kWake), ZuExcStream) << c.what;
            EXPECT_TRUE(back.IsInvalid()) << c.what;
        } else {
            back = Restored(bytes, kWake);
            ASSERT_TRUE(back.IsValid()) << c.what;
            EXPECT_EQ(c.count, CGraPolyLineRef(back)->GetCount()) << c.what;
        }
    }
}

} // namespace
