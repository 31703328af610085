// The straight line: creation and constraint, handles and marks, the nine
// properties, transforms, definitions by kind, the PostScript it sends, its
// box and hits in the interpreter, and its stored record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/document.h"
#include "app/graarc.h"
#include "app/graline.h"
#include "app/grapolyl.h"
#include "app/misc.h"
#include "app/patterndef.h"
#include "app/positiondef.h"
#include "app/pulsardef.h"
#include "app/view.h"
#include "si/except.h"
#include "si/string.h"
#include "tests/app/gratest.h"
#include "tests/support/imagefiles.h"
#include "tests/support/scratchdir.h"

// A line that stores a colour where its pen belongs; its class name has the
// line's length, so that a test can rename it in the stream.
ZU_HANDLE(CGraLinX, CGraLine)
class CGraLinX : public CGraLine {
    ZU_CLASS(CGraLinX, CGraLine)
public:
    CGraLinX() {}

protected:
    void StoreInstance(const ZuStorageRef& s) override
    {
        CGraObject::StoreInstance(s);
        s << ZuStorageSync::begin << edit_mode << editing << ZuStorageSync::mark;
        s << stroke_colour << Paint().StrokeBrush() << Paint().StrokePulsar() << stroke_colour
          << ZuStorageSync::mark;
        s << start.x << start.y << end.x << end.y << ZuStorageSync::mark;
        s << box.x1 << box.y1 << box.x2 << box.y2 << ZuStorageSync::end;
    }
};
ZU_CLASS_END(CGraLinX)
ZU_IMPLEMENT_CLASS(CGraLinX, "tests/app/graline_test", ZU_CLASS_PLAIN)

// A context of the interpreter that keeps the texts it is sent.
ZU_HANDLE(TBrushTap, GSContext)
class TBrushTap : public GSContext {
    ZU_CLASS(TBrushTap, GSContext)
public:
    TBrushTap() {}
    bool ExecuteText(const char* text, int n) override
    {
        sent.append(text, n > 0 ? size_t(n) : std::strlen(text));
        return GSContext::ExecuteText(text, n);
    }
    std::string sent;
};
ZU_CLASS_END(TBrushTap)
ZU_IMPLEMENT_CLASS(TBrushTap, "tests/app/graline_test", ZU_CLASS_PLAIN)

namespace {

class CGraLineTest : public GraTest {
protected:
    static CGraLineRef Line(DPoint a, DPoint b)
    {
        CGraLineRef l = Make<CGraLineRef>();
        l->SetHandlePosition(0, a);
        l->SetHandlePosition(1, b);
        return l;
    }
    // The arc the brush and dash cases draw along.
    static CGraArcRef Arc()
    {
        CGraArcRef a = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(221);
        def->SetMode(223);
        EXPECT_TRUE(a->SetDefinition(51, def));
        const double values[] = {10, 8, 30, 18, 0.4, 4.5};
        for (int i = 0; i < 6; ++i)
            a->SetPropertyValue(i, values[i]);
        return a;
    }
};

TEST_F(CGraLineTest, ANewLineHasAPenAColourAndTwoHandles)
{
    CGraLineRef l = Make<CGraLineRef>();
    ZuStringRef name;
    EXPECT_TRUE(l->GetTypeName(name));
    EXPECT_EQ("Droite", Text(name));
    EXPECT_EQ(20, l->GetIconId(0));
    EXPECT_EQ(30, l->GetIconId(1));
    EXPECT_EQ(-1, l->GetIconId(2));
    EXPECT_EQ(0, l->GetEditMode());
    EXPECT_EQ(1, l->IsEditing());
    EXPECT_EQ(2, l->GetHandleCount());
    for (int kind : {10, 15}) {
        ZuObjectRef d;
        EXPECT_TRUE(l->GetDefinition(kind, d));
        EXPECT_TRUE(d.IsValid()) << kind;
    }
    for (int kind : {11, 12, 100}) {
        ZuObjectRef d;
        EXPECT_TRUE(l->GetDefinition(kind, d));
        EXPECT_TRUE(d.IsInvalid()) << kind;
    }
    int kinds[16];
    l->GetDefinitionKinds(kinds);
    const int expected[] = {10, 11, 12, 15, 100, 101, 105, 0};
    EXPECT_EQ(0, std::memcmp(kinds, expected, sizeof expected));
    EXPECT_TRUE(NewGraObject(GetGraObjectRuntime(10))->IsKindOf(CGraLineRef::RetRuntime()));
}

TEST_F(CGraLineTest, MouseCreationAndTheConstraint)
{
    struct Case {
        const char* what;
        int flags;
        DPoint to;
        DPoint end;
    } const cases[] = {
        {"free", 0, {3, 7}, {3, 7}},
        {"equal distances: horizontal", 2, {4, -4}, {4, 0}},
        {"flatter: horizontal", 2, {5, 2}, {5, 0}},
        {"steeper: vertical", 2, {2, -5}, {0, -5}},
    };
    for (const Case& c : cases) {
        CGraLineRef l = Make<CGraLineRef>();
        const DPoint pressed = P(0, 0);
        EXPECT_TRUE(l->SetPoints(&pressed, 1));
        EXPECT_FALSE(l->DragPoint(c.to, c.flags)) << c.what;
        ExpectPoint(l->GetHandlePosition(0), 0, 0, c.what);
        ExpectPoint(l->GetHandlePosition(1), c.end.x, c.end.y, c.what);
    }
    // The reference is the start for which 1, else the end.
    CGraLineRef l = Line(P(0, 0), P(10, 10));
    DPoint p = P(13, 11);
    l->ConstrainPoint(2, 0, p);
    ExpectPoint(p, 13, 10, "from the end");
}

TEST_F(CGraLineTest, HandlesChosenAndSelected)
{
    CGraLineRef l = Line(P(1, 2), P(3, 4));
    EXPECT_EQ(2, l->GetHandleType(0));
    EXPECT_EQ(0, l->GetHandleType(2));
    l->MoveHandle(1, P(5, 6));
    ExpectPoint(l->GetHandlePosition(1), 5, 6, "moved");
    EXPECT_EQ(9, l->GetHandleType(1));
    DPoint out;
    EXPECT_TRUE(l->GetHandle(0, out));
    EXPECT_FALSE(l->GetHandle(2, out));
    // Marks only while editing.
    l->SetEditing(0);
    l->SelectHandle(0);
    EXPECT_FALSE(l->IsHandleSelected(0));
    l->SetEditing(1);
    l->SelectHandle(0);
    EXPECT_TRUE(l->IsHandleSelected(0));
    EXPECT_FALSE(l->IsHandleSelected(1));
    EXPECT_FALSE(l->IsHandleSelected(7));
    // A new edit mode forgets the marks and the chosen handle.
    EXPECT_TRUE(l->SetEditMode(4));
    EXPECT_EQ(4, l->GetEditMode());
    EXPECT_FALSE(l->IsHandleSelected(0));
    EXPECT_EQ(2, l->GetHandleType(1));
}

TEST_F(CGraLineTest, ThePropertyTable)
{
    const std::vector<PropertyRow> rows = {
        {"Position X", "Position horizontale", 0x821, 0, -2000.0, 2000.0, 0.0},
        {"Position Y", "Position verticale", 0x8C0, 0, -2000.0, 2000.0, 0.0},
        {"Choix point", "Num\xe9ro du point \xe0 modifier", 0xD00, 14, 1.0, 2.0, 1.0},
        {"Point X", "Position horizontale du point", 0x821, 0, -2000.0, 2000.0, 0.0},
        {"Point Y", "Position verticale du point", 0x842, 0, -2000.0, 2000.0, 0.0},
        {"Longueur dX", "Longueur horizontale", 0x821, 0, -2000.0, 2000.0, 0.0},
        {"Longueur dY", "Longueur verticale", 0x842, 0, -2000.0, 2000.0, 0.0},
        {"Longueur", "Longueur effective", 0x801, 0, -2000.0, 2000.0, 0.0},
        {"Inclinaison", "Inclinaison par-rapport \xe0 l'horizontale", 0x880, 13, 0.0, 6.283185307,
         0.3926990816875},
    };
    CGraLineRef l = Make<CGraLineRef>();
    ExpectPropertyTable(l, rows);
    int layout[15];
    l->GetPropertyLayout(0, 0, 0, 0, layout);
    const int words[15] = {8, 0, 0, -2, -6, 30, 0, 0, -2, -3, 78, 0, 0, -2, -1};
    EXPECT_EQ(0, std::memcmp(layout, words, sizeof words));
}

TEST_F(CGraLineTest, PropertiesAddressTheChosenPoint)
{
    CGraLineRef l = Line(P(0, 0), P(3, 4));
    double v = 0;
    // No chosen point: 2 to 8 answer false, setting 3 to 8 too.
    for (int n = 2; n < 9; n++)
        EXPECT_FALSE(l->GetPropertyValue(n, v)) << n;
    EXPECT_FALSE(l->SetPropertyValue(3, 1.0));
    DPoint a, b;
    int kind = 0;
    EXPECT_FALSE(l->GetPropertyHandles(2, a, b, kind));
    EXPECT_TRUE(l->GetPropertyHandles(0, a, b, kind));
    EXPECT_EQ(2, kind);
    ExpectPoint(a, 1.5, 2, "middle");

    // "Choix point": truncated, less one, held to -1 .. 1.
    struct Choice {
        double value;
        int handle;
    } const choices[] = {{5.7, 1}, {1.0, 0}, {1.9, 0}, {0.0, -1}, {-3.0, -1}, {2.0, 1}};
    for (const Choice& c : choices) {
        EXPECT_TRUE(l->SetPropertyValue(2, c.value)) << c.value;
        const bool chosen = l->GetPropertyValue(2, v);
        EXPECT_EQ(c.handle != -1, chosen) << c.value;
        if (chosen) {
            EXPECT_EQ(c.handle + 1, v) << c.value;
        }
    }
    ExpectPoint(l->GetHandlePosition(1), 3, 4, "choice moves nothing");

    // With the end chosen: C = (3, 4), R = (0, 0).
    const double expected[] = {1.5, 2, 2, 3, 4, 3, 4, 5, std::atan2(4.0, 3.0)};
    for (int n = 0; n < 9; n++) {
        ASSERT_TRUE(l->GetPropertyValue(n, v)) << n;
        EXPECT_NEAR(expected[n], v, 1e-9) << n;
    }
    const int kinds[] = {2, 3, 1, 2, 3, 5, 6, 4, 7};
    for (int n = 0; n < 9; n++) {
        ASSERT_TRUE(l->GetPropertyHandles(n, a, b, kind)) << n;
        EXPECT_EQ(kinds[n], kind) << n;
    }
    ExpectPoint(a, 0, 0, "R");
    ExpectPoint(b, 3, 4, "C");
}

TEST_F(CGraLineTest, SettingPropertiesMovesThePoints)
{
    struct Case {
        const char* what;
        int chosen; // handle + 1
        int n;
        double value;
        bool ok;
        DPoint start, end;
    } const cases[] = {
        {"position X moves both", 0, 0, 10, true, {8.5, 0}, {11.5, 4}},
        {"position Y moves both", 0, 1, -1, true, {0, -3}, {3, 1}},
        {"point X", 2, 3, 7, true, {0, 0}, {7, 4}},
        {"point Y of the start", 1, 4, 1, true, {0, 1}, {3, 4}},
        {"length dX", 2, 5, -2, true, {0, 0}, {-2, 4}},
        {"length dY", 2, 6, 0, true, {0, 0}, {3, 0}},
        {"length along the line", 2, 7, 10, true, {0, 0}, {6, 8}},
        {"length 0 joins the points", 2, 7, 0, false, {0, 0}, {3, 4}},
        {"inclination", 2, 8, 1.5707963267948966, true, {0, 0}, {0, 5}},
    };
    for (const Case& c : cases) {
        CGraLineRef l = Line(P(0, 0), P(3, 4));
        l->SetPropertyValue(2, c.chosen);
        EXPECT_EQ(c.ok, l->SetPropertyValue(c.n, c.value)) << c.what;
        ExpectPoint(l->GetHandlePosition(0), c.start.x, c.start.y, c.what);
        ExpectPoint(l->GetHandlePosition(1), c.end.x, c.end.y, c.what);
        double v = 0;
        if (c.ok && c.n != 7 && c.n != 8) {
            EXPECT_TRUE(l->GetPropertyValue(c.n, v));
            EXPECT_NEAR(c.value, v, 1e-9) << c.what;
        }
    }
    // Coinciding points: a length puts the chosen point to the right.
    CGraLineRef l = Line(P(2, 2), P(2, 2));
    l->SetPropertyValue(2, 2);
    EXPECT_TRUE(l->SetPropertyValue(7, 4));
    ExpectPoint(l->GetHandlePosition(1), 6, 2, "to the right");
    // A value that is no number changes nothing.
    EXPECT_FALSE(l->SetPropertyValue(0, std::nan("")));
    EXPECT_FALSE(l->SetPropertyValue(2, std::nan("")));
    double v = 0;
    EXPECT_TRUE(l->GetPropertyValue(2, v));
    EXPECT_EQ(2.0, v);
}

TEST_F(CGraLineTest, PropertiesInUserCoordinatesStayOnThePage)
{
    CDocumentRef doc = Make<CDocumentRef>();
    CViewRef view = Make<CViewRef>();
    doc->SetPageSize(200.0, 100.0);
    view->origin_x = 10.0;
    view->origin_y = 20.0;
    SetCurrentDocument(doc, view);
    // user = page + (90, 30)
    CGraLineRef l = Line(P(0, 0), P(10, 0));
    double v = 0;
    EXPECT_TRUE(l->GetPropertyValue(0, v));
    EXPECT_NEAR(95.0, v, 1e-9);
    EXPECT_TRUE(l->SetPropertyValue(0, 100.0));
    ExpectPoint(l->GetHandlePosition(0), 5, 0, "moved in page units");
    // Off the page (half width 100): refused, nothing moved.
    EXPECT_FALSE(l->SetPropertyValue(0, 200.0));
    ExpectPoint(l->GetHandlePosition(0), 5, 0, "kept");
}

TEST_F(CGraLineTest, TransformsStartFromTheSavedGeometry)
{
    CGraLineRef l = Line(P(0, 0), P(10, 10));
    Pen(l)->SetWidth(2.0);
    ChangeRecord scale = {};
    scale.kind = 2;
    scale.a = P(0, 0);
    scale.c = P(2, -3);
    EXPECT_TRUE(l->SaveGeometry(scale));
    EXPECT_TRUE(l->Transform(scale, 2));
    ExpectPoint(l->GetHandlePosition(1), 20, -30, "scaled");
    EXPECT_DOUBLE_EQ(5.0, Pen(l)->GetWidth());
    // Again: from the saved points and width, not the scaled ones.
    EXPECT_TRUE(l->Transform(scale, 2));
    ExpectPoint(l->GetHandlePosition(1), 20, -30, "scaled again");
    EXPECT_DOUBLE_EQ(5.0, Pen(l)->GetWidth());
    // Without flag 2 the pen keeps its width.
    l = Line(P(0, 0), P(10, 10));
    Pen(l)->SetWidth(2.0);
    l->SaveGeometry(scale);
    l->Transform(scale, 0);
    EXPECT_DOUBLE_EQ(2.0, Pen(l)->GetWidth());

    // A selected end stays put during a move; the pen is not scaled.
    l = Line(P(0, 0), P(10, 10));
    Pen(l)->SetWidth(2.0);
    l->SelectHandle(1);
    ChangeRecord move = {};
    move.kind = 1;
    move.a = P(0, 0);
    move.b = P(5, 1);
    l->SaveGeometry(move);
    EXPECT_TRUE(l->Transform(move, 2));
    ExpectPoint(l->GetHandlePosition(0), 5, 1, "moved start");
    ExpectPoint(l->GetHandlePosition(1), 10, 10, "selected end");
    l->Transform(scale, 2);
    EXPECT_DOUBLE_EQ(2.0, Pen(l)->GetWidth());
}

TEST_F(CGraLineTest, DefinitionsAreClonedAndPruned)
{
    CGraLineRef l = Make<CGraLineRef>();
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(1.25);
    EXPECT_TRUE(l->SetDefinition(10, pen));
    EXPECT_FALSE(Pen(l) == pen);
    EXPECT_EQ(1.25, Pen(l)->GetWidth());
    // A definition of another class is refused; the pen stays.
    EXPECT_FALSE(l->SetDefinition(10, Make<CColorDefRef>()));
    EXPECT_FALSE(l->SetDefinition(15, pen));
    EXPECT_EQ(1.25, Pen(l)->GetWidth());
    // Shadow kinds go to the base.
    EXPECT_TRUE(l->SetDefinition(100, Make<CPositionDefRef>()));

    // A fancy pen needs its brush and pulsar; a plain one lets them go.
    pen->SetValue(CPenDef::KIND_FANCY);
    l->SetDefinition(10, pen);
    int kinds[8] = {};
    int count = 0;
    EXPECT_TRUE(l->GetMissingDefinitions(kinds, &count));
    ASSERT_GE(count, 2);
    EXPECT_EQ(11, kinds[0]);
    EXPECT_EQ(12, kinds[1]);
    l->SetDefinition(11, Make<CPatternDefRef>());
    l->SetDefinition(12, Make<CPulsarDefRef>());
    l->PruneDefinitions();
    ZuObjectRef d;
    l->GetDefinition(11, d);
    EXPECT_TRUE(d.IsValid());
    pen->SetValue(CPenDef::KIND_PLAIN);
    l->SetDefinition(10, pen);
    l->PruneDefinitions();
    l->GetDefinition(11, d);
    EXPECT_TRUE(d.IsInvalid());
    l->GetDefinition(12, d);
    EXPECT_TRUE(d.IsInvalid());
}

TEST_F(CGraLineTest, DrawingSendsMovetoLinetoStroke)
{
    Record();
    CGraLineRef l = Line(P(10, 20), P(30, 40));
    EXPECT_TRUE(l->Draw(port, 3)); // writes the port's state first
    recorder->Clear();
    EXPECT_TRUE(l->Draw(port, 3));
    EXPECT_EQ("10.000000 20.000000 moveto 30.000000 40.000000 lineto stroke \n", recorder->All());

    // The shadow: only with 4 and without 8 and 16, a position other than
    // "Pas d'ombre" and something of the strokes included.
    struct Case {
        int flags;
        int position;
        double include;
        bool drawn;
    } const cases[] = {
        {4, 119, 1.0, true},   {0, 119, 1.0, false}, {3, 119, 1.0, false}, {12, 119, 1.0, false},
        {20, 119, 1.0, false}, {4, 120, 1.0, false}, {4, 119, 0.0, false},
    };
    for (const Case& c : cases) {
        CGraLineRef s = Line(P(10, 20), P(30, 40));
        CPositionDefRef where = Make<CPositionDefRef>();
        where->SetValue(c.position);
        where->SetOffsetX(2.0);
        where->SetInclude(c.include);
        s->SetDefinition(100, where);
        s->SetDefinition(105, Make<CColorDefRef>());
        recorder->Clear();
        EXPECT_TRUE(s->DrawShadow(port, c.flags));
        EXPECT_EQ(c.drawn, recorder->All().find("lineto stroke") != std::string::npos)
            << c.flags << " " << c.position << " " << c.include;
        // The port's view goes back where it was.
        CGraTransform t;
        port->GetTransform(t);
        EXPECT_EQ(0.0, t.dx);
    }
}

TEST_F(CGraLineTest, BoxAndHitsWithTheRecorder)
{
    Record();
    CGraLineRef l = Line(P(0, 0), P(10, 10));
    recorder->answers = {BoxAnswer(-1, -2, 11, 12)};
    EXPECT_TRUE(l->UpdateBoundingBox(port));
    EXPECT_NE(std::string::npos, recorder->All().find("strokepath {pathbbox} stopped"));
    DRect box = l->GetBoundingBox();
    EXPECT_EQ(-1.0, box.x1);
    EXPECT_EQ(12.0, box.y2);
    // Widened on the shadow's side.
    CPositionDefRef where = Make<CPositionDefRef>();
    where->SetValue(119);
    where->SetOffsetX(3.0);
    l->SetDefinition(100, where);
    recorder->answers = {BoxAnswer(-1, -2, 11, 12)};
    EXPECT_TRUE(l->UpdateBoundingBox(port));
    const DPoint offset = where->GetShadowOffset();
    box = l->GetBoundingBox();
    EXPECT_EQ(offset.x > 0 ? 14.0 : 11.0, box.x2);
    // No answer: false, the box kept.
    recorder->answers.clear();
    EXPECT_FALSE(l->UpdateBoundingBox(port));
    EXPECT_EQ(box.x2, l->GetBoundingBox().x2);

    // Outside the box: a miss without a word to the interpreter.
    recorder->Clear();
    EXPECT_FALSE(l->HitTest(port, P(30, 30), 1.0, 0));
    EXPECT_TRUE(recorder->sends.empty());
    recorder->answers = {BoolAnswer(true)};
    EXPECT_TRUE(l->HitTest(port, P(5, 5), 1.0, 0));
    EXPECT_NE(std::string::npos, recorder->All().find("instroke"));
    EXPECT_EQ(std::string::npos, recorder->All().find("ineofill"));
}

TEST_F(CGraLineTest, BoxAndHitsInTheInterpreter)
{
    Live(80, 80, 4.0);
    CGraLineRef l = Line(P(0, 0), P(10, 10));
    Pen(l)->SetWidth(0.5);
    ASSERT_TRUE(l->UpdateBoundingBox(port));
    // Half the pen across a diagonal: 0.177; a device pixel is 0.25.
    const DRect box = l->GetBoundingBox();
    ExpectBox(box, -0.177, -0.177, 10.177, 10.177, 0.25);
    EXPECT_TRUE(l->HitTest(port, P(5, 6), 1.0, 0));
    EXPECT_FALSE(l->HitTest(port, P(3, 7), 1.0, 0));

    // A horizontal line with a wide pen: the box is the stroke's.
    CGraLineRef h = Line(P(2, 5), P(12, 5));
    Pen(h)->SetWidth(2.0);
    ASSERT_TRUE(h->UpdateBoundingBox(port));
    ExpectBox(h->GetBoundingBox(), 2.0, 4.0, 12.0, 6.0, 0.25);
}

// A brush pen ("Pinceau") paints the brush's marks along the outline, far
// past the outline's own stroke: the box holds them. Each prefabricated
// brush on a slanted line and on a closed polygon, at several sizes, pen
// widths, shifts and tilts, drawn alone at several zooms: no ink outside
// the pixels the box reaches (within the measure's pixel and the text's
// rounding, as the render counts them). The box is the same measured at
// once or on the queue.
TEST_F(CGraLineTest, ABrushPensMarksLieInsideTheBox)
{
    Live(400, 300, 1.0);
    struct Size {
        double width, along, across, shift, tilt;
    } const sizes[] = {
        {0.0, 1.0, 1.0, 0.0, 0.0},
        {0.6, 0.5, 2.5, 1.0, 0.4},
        {2.0, 2.0, 0.7, -1.5, -1.2},
    };
    const auto brushed = [&](const CGraObjectRef& o, int prefab, const Size& size) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetWidth(size.width);
        pen->SetMotifParam(3.0);
        pen->SetMotifPair(0, size.along);
        pen->SetMotifPair(1, size.across);
        pen->SetMotifValue1(size.shift);
        pen->SetMotifValue2(size.tilt);
        CPatternDefRef brush = Make<CPatternDefRef>();
        EXPECT_TRUE(brush->LoadPrefab(prefab));
        EXPECT_TRUE(o->SetDefinition(10, pen));
        EXPECT_TRUE(o->SetDefinition(11, brush));
        EXPECT_TRUE(o->SetDefinition(12, Make<CPulsarDefRef>()));
        return o;
    };
    const auto polygon = [] {
        CGraPolyLineRef p = Make<CGraPolyLineRef>();
        const DPoint points[] = {P(18, 14), P(30, 16), P(24, 23)};
        for (const DPoint& at : points)
            p->SetPoints(&at, 1);
        p->DragPoint(points[0], 0);
        SetClosed(p, true);
        return CGraObjectRef(p);
    };
    for (int prefab = 0; prefab < CPatternDef::PREFAB_COUNT; ++prefab) {
        for (const Size& size : sizes) {
            for (int shape = 0; shape < 2; ++shape) {
                const CGraObjectRef o =
                    brushed(shape == 0 ? CGraObjectRef(Line(P(17, 12), P(31, 21))) : polygon(),
                            prefab, size);
                const std::string what =
                    "brush " + std::to_string(prefab) + (shape ? " polygon" : " line") + " pen " +
                    std::to_string(size.width) + " across " + std::to_string(size.across);
                port->SetTransform(CGraTransform{0, 0, 1.0, 0});
                ASSERT_TRUE(o->UpdateBoundingBox(port)) << what;
                const DRect box = o->GetBoundingBox();
                // The same box from the queue.
                o->MoveBoxFrom(o, P(1, 1));
                port->BeginQueuedBounds();
                o->QueueBoundingBox(port);
                ASSERT_TRUE(port->FlushQueuedBounds()) << what;
                const DRect queued = o->GetBoundingBox();
                EXPECT_TRUE(queued.x1 == box.x1 && queued.y1 == box.y1 && queued.x2 == box.x2 &&
                            queued.y2 == box.y2)
                    << what;
                for (const double zoom : {0.7, 3.0, 8.0}) {
                    port->SetTransform(CGraTransform{0, 0, zoom, 0});
                    ASSERT_TRUE(port->ErasePage());
                    o->DrawShadow(port, 7);
                    o->Draw(port, 7);
                    port->Flush();
                    const double slack = zoom / CGraPort::kMeasureScale + 0.05;
                    const Ink ink = InkAround(DRect{
                        std::floor(box.x1 * zoom - slack), std::floor(box.y1 * zoom - slack),
                        std::floor(box.x2 * zoom + slack), std::floor(box.y2 * zoom + slack)});
                    EXPECT_EQ(ink.outside, 0) << what << " at " << zoom;
                    EXPECT_GT(ink.inside, 0) << what << " at " << zoom;
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

// A brush a file may hold with values the interpreter would refuse (a cap
// it does not know, a width or sizes that place the marks past any page, a
// point before any shape) is measured without spoiling the measures
// queued beside it: each other line has the box it has measured at once,
// and the odd one a box of finite numbers.
TEST_F(CGraLineTest, AnOddBrushSpoilsNoMeasureBesideIt)
{
    Live(100, 100, 1.0);
    const auto odd = [&](int what) {
        CGraLineRef l = Line(P(10, 10), P(40, 20));
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(4.0);
        CPatternDefRef brush = Make<CPatternDefRef>();
        EXPECT_TRUE(brush->LoadPrefab(3));
        int first = 0;
        brush->FirstElement(first);
        double record[CPatternDef::MAX_RECORD];
        brush->GetElement(first, record);
        record[1] = 3.0; // filled and stroked
        if (what == 0)
            record[6] = 7.0; // a cap the interpreter does not know
        if (what == 1)
            record[4] = record[5] = 1e300; // a width past any page
        brush->SetElement(first, record);
        if (what == 2)
            pen->SetMotifPair(1, 1e-300); // marks stretched past any page
        if (what == 3) {
            const double point[CPatternDef::POINT_LENGTH] = {CPatternDef::OP_POINT, 0.1, 0.1, 0.1,
                                                             0.1};
            EXPECT_TRUE(brush->InsertElement(first, point));
        }
        l->SetDefinition(10, pen);
        l->SetDefinition(11, brush);
        l->SetDefinition(12, Make<CPulsarDefRef>());
        return l;
    };
    for (int what = 0; what < 4; ++what) {
        SCOPED_TRACE(what);
        std::vector<CGraLineRef> lines;
        for (int k = 0; k < 3; ++k)
            lines.push_back(k == 1 ? odd(what) : Line(P(5 + k, 5), P(30, 12 + k)));
        std::vector<DRect> once;
        for (CGraLineRef& l : lines) {
            l->UpdateBoundingBox(port);
            once.push_back(l->GetBoundingBox());
            l->MoveBoxFrom(l, P(3, 3));
        }
        port->BeginQueuedBounds();
        for (CGraLineRef& l : lines)
            l->QueueBoundingBox(port);
        ASSERT_TRUE(port->FlushQueuedBounds());
        for (size_t k = 0; k < lines.size(); ++k) {
            const DRect b = lines[k]->GetBoundingBox();
            EXPECT_TRUE(b.x1 == once[k].x1 && b.y1 == once[k].y1 && b.x2 == once[k].x2 &&
                        b.y2 == once[k].y2)
                << k;
            EXPECT_TRUE(std::isfinite(b.x1) && std::isfinite(b.y1) && std::isfinite(b.x2) &&
                        std::isfinite(b.y2))
                << k;
        }
    }
}

// A brush's copies that reach past the output are fitted to it: left out
// where they cannot reach it, cut to it where they reach far past it. What
// shows is the same, pixel for pixel, as the copies painted whole: brushes
// of every kind, as the card sets them and far larger than the view, along
// lines, arcs and polygons, at zooms and resolutions of screens and
// exports, turned and moved, and a seeded random run of them.
TEST_F(CGraLineTest, BrushCopiesFittedToTheOutputDrawTheSamePixels)
{
    Live(160, 120, 1.0);
    struct Case {
        int prefab;
        int path; // 0 line, 1 arc, 2 closed polygon, 3 line along the view's edge
        double step, size0, size1, lift;
        double zoom, pixels, angle;
        DPoint offset;
    };
    const auto draw = [&](const Case& c, bool fitting) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(c.step);
        pen->SetMotifPair(0, c.size0);
        pen->SetMotifPair(1, c.size1);
        pen->SetMotifValue1(c.lift);
        CPatternDefRef brush = Make<CPatternDefRef>();
        EXPECT_TRUE(brush->LoadPrefab(c.prefab));
        CGraObjectRef o;
        if (c.path == 0) {
            o = Line(P(-20, -12), P(31, 21));
        } else if (c.path == 3) {
            o = Line(P(1, -40), P(1, 90));
        } else if (c.path == 1) {
            o = Arc();
        } else {
            CGraPolyLineRef p = Make<CGraPolyLineRef>();
            const DPoint points[] = {P(-8, -6), P(30, 6), P(24, 23), P(2, 30)};
            for (const DPoint& at : points)
                p->SetPoints(&at, 1);
            p->DragPoint(points[0], 0);
            SetClosed(p, true);
            o = p;
        }
        o->SetDefinition(10, pen);
        o->SetDefinition(11, brush);
        port->SetBrushFitting(fitting);
        port->SetDeviceScale(c.pixels);
        port->SetTransform(CGraTransform{c.offset.x, c.offset.y, c.zoom, c.angle});
        EXPECT_TRUE(port->ErasePage());
        o->Draw(port, 7);
        port->Flush();
        display->ReadBack();
        uint32_t w = 0, h = 0;
        display->GetSize(w, h);
        const unsigned char* rows = display->RetBuffer();
        return std::vector<unsigned char>(rows, rows + size_t(h) * display->RetRowBytes());
    };
    const auto same = [&](const Case& c, const std::string& what) {
        const std::vector<unsigned char> plain = draw(c, false);
        const std::vector<unsigned char> fitted = draw(c, true);
        port->SetBrushFitting(true);
        port->SetDeviceScale(1.0);
        size_t differ = 0;
        for (size_t i = 0; i < plain.size(); ++i)
            differ += plain[i] != fitted[i];
        EXPECT_EQ(differ, 0u) << what;
    };
    const double exportPixels = 300.0 / 72.0;
    std::vector<Case> cases;
    for (int prefab = 0; prefab < CPatternDef::PREFAB_COUNT; ++prefab)
        for (int path = 0; path < 3; ++path) {
            // As the card sets them, on a screen and in an export.
            cases.push_back({prefab, path, 4.0, 1.0, 1.0, 0.0, 3.0, 1.0, 0.0, P(20, 20)});
            cases.push_back({prefab, path, 3.0, 2.5, 0.7, 0.3, 1.5, exportPixels, 0.0, P(0, 0)});
            // Copies far wider than the view in an export's pixels, zoomed
            // in, turned, the view inside them or beside them. (Arcs bend
            // their copies: far smaller sizes reach as far. The copies
            // painted whole stay within the interpreter's exact range.)
            const double k = path == 1 ? 0.05 : 1.0;
            cases.push_back(
                {prefab, path, 4.0, 150.0 * k, 3.0, 0.0, 16.0, exportPixels, 30.0, P(-5, 2)});
            cases.push_back(
                {prefab, path, 5.0, 3.0, 300.0 * k, 0.2, 8.0, exportPixels, 0.0, P(-10, -6)});
            cases.push_back({prefab, path, 6.0, 400.0 * k, 400.0 * k, 0.0, 6.0, exportPixels, -75.0,
                             P(40, 30)});
        }
    // Copies long and thin along the view's edge, a pixel of them in it.
    for (int prefab = 0; prefab < CPatternDef::PREFAB_COUNT; ++prefab)
        for (const double pixels : {1.0, exportPixels}) {
            cases.push_back({prefab, 3, 4.0, 3000.0, 0.3, 0.0, 2.0, pixels, 0.0, P(0, 0)});
            cases.push_back({prefab, 3, 4.0, 0.3, 3000.0, 0.0, 2.0, pixels, 0.0, P(0, 0)});
        }
    for (const Case& c : cases) {
        same(c, "brush " + std::to_string(c.prefab) + " path " + std::to_string(c.path) +
                    " sizes " + std::to_string(c.size0) + " " + std::to_string(c.size1) + " zoom " +
                    std::to_string(c.zoom));
        if (HasFailure())
            return;
    }
    std::mt19937 random(173);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    };
    for (int round = 0; round < 120; ++round) {
        Case c;
        c.prefab = int(random() % CPatternDef::PREFAB_COUNT);
        c.path = int(random() % 3);
        c.step = uniform(2.0, 9.0);
        const double most = c.path == 1 ? 1.3 : 2.5;
        c.size0 = std::pow(10.0, uniform(-0.5, most)) * (random() % 5 == 0 ? -1.0 : 1.0);
        c.size1 = std::pow(10.0, uniform(-0.5, most));
        c.lift = random() % 2 ? 0.0 : uniform(-1.0, 1.0);
        c.zoom = std::pow(2.0, uniform(-1.0, 4.0));
        c.pixels = random() % 2 ? 1.0 : exportPixels;
        c.angle = random() % 2 ? 0.0 : uniform(-180.0, 180.0);
        c.offset = P(uniform(-40.0, 40.0), uniform(-40.0, 40.0));
        same(c, "round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

// A dashed stroke is measured as drawn while it holds up to FEW_DASHES
// dashes: the box is the one the dashes measured one by one give, to the
// last bit, at once and on the queue, for lines, zigzags, closed polygons
// and arcs under every cap and join and patterns of one to five pairs.
// Past that, the box is the stroke's undashed, grown by the reach of the
// dashes' caps: it holds every dash measured one by one, and stands off
// them by no more than a gap and that reach. A file's far line of a million
// dashes is measured without them, its box the line's own.
TEST_F(CGraLineTest, ManyDashesMeasuredWithoutTheirOutlines)
{
    Live(80, 80, 4.0);
    const auto shape = [&](int kind) {
        if (kind == 0)
            return CGraObjectRef(Line(P(-20, -12), P(31, 21)));
        if (kind == 3) {
            return CGraObjectRef(Arc());
        }
        // A zigzag of sharp turns, open or closed.
        CGraPolyLineRef p = Make<CGraPolyLineRef>();
        std::vector<DPoint> points;
        for (int i = 0; i < 40; ++i)
            points.push_back(P(-20 + 1.1 * i, i % 2 ? 20.0 : -20.0));
        for (const DPoint& at : points)
            p->SetPoints(&at, 1);
        p->DragPoint(points[0], 0);
        SetClosed(p, kind == 2);
        return CGraObjectRef(p);
    };
    struct Pattern {
        int pairs;
        double dash, gap, offset;
    };
    const auto dress = [&](const CGraObjectRef& o, double width, int cap, int join,
                           const Pattern& d) {
        CPenDefRef pen = Pen(o);
        pen->SetWidth(width);
        pen->SetCap(cap);
        pen->SetJoin(join);
        for (int i = 0; i < d.pairs; ++i) {
            pen->SetDash(i, d.dash * (1 + i % 3));
            pen->SetGap(i, d.gap * (1 + i % 2));
        }
        pen->SetDashOffset(d.offset);
    };
    // The box measured at once, bounded also on the queue (which must
    // agree).
    const auto measure = [&](const CGraObjectRef& o, bool bounding) {
        port->SetDashMeasureBounding(bounding);
        EXPECT_TRUE(o->UpdateBoundingBox(port));
        const DRect once = o->GetBoundingBox();
        if (!bounding)
            return once;
        o->MoveBoxFrom(o, P(3, 3));
        port->BeginQueuedBounds();
        o->QueueBoundingBox(port);
        EXPECT_TRUE(port->FlushQueuedBounds());
        const DRect queued = o->GetBoundingBox();
        EXPECT_TRUE(once.x1 == queued.x1 && once.y1 == queued.y1 && once.x2 == queued.x2 &&
                    once.y2 == queued.y2);
        return once;
    };
    const std::string shapes[] = {"line", "zigzag", "closed zigzag", "arc"};
    const struct {
        double width;
        int cap, join;
    } pens[] = {{0.5, 0, 0}, {2.0, 1, 1}, {2.0, 2, 2}, {0.3, 2, 0}, {1.0, 1, 2}, {3.0, 0, 2}};
    // As a card sets them, up to many thousands of dashes.
    const Pattern ordinary[] = {{1, 2.0, 1.0, 0.3}, {3, 0.5, 0.25, -7.0}, {5, 0.01, 0.02, 1e3}};
    for (int kind = 0; kind < 4; ++kind)
        for (const auto& pen : pens)
            for (const Pattern& d : ordinary) {
                SCOPED_TRACE(shapes[kind] + " width " + std::to_string(pen.width) + " cap " +
                             std::to_string(pen.cap) + " join " + std::to_string(pen.join) +
                             " pairs " + std::to_string(d.pairs));
                const CGraObjectRef o = shape(kind);
                dress(o, pen.width, pen.cap, pen.join, d);
                const DRect plain = measure(o, false);
                const DRect bounded = measure(o, true);
                EXPECT_TRUE(plain.x1 == bounded.x1 && plain.y1 == bounded.y1 &&
                            plain.x2 == bounded.x2 && plain.y2 == bounded.y2);
                if (HasFailure())
                    return;
            }
    // Past FEW_DASHES: patterns of some hundred thousand dashes.
    const double pixel = 1.0 / CGraPort::kMeasureScale;
    const struct {
        int kind;
        double width;
        int cap, join;
        Pattern d;
    } many[] = {
        {1, 2.0, 2, 2, {1, 0.006, 0.009, 0.004}},
        {2, 1.0, 1, 2, {2, 0.004, 0.005, 0.0}},
        {0, 1.5, 0, 0, {1, 0.0002, 0.0002, 0.0001}},
        {3, 0.8, 2, 1, {1, 0.0004, 0.0005, 0.0}},
    };
    for (const auto& c : many) {
        SCOPED_TRACE(shapes[c.kind] + " of many dashes");
        const CGraObjectRef o = shape(c.kind);
        dress(o, c.width, c.cap, c.join, c.d);
        const DRect plain = measure(o, false);
        const DRect bounded = measure(o, true);
        EXPECT_LE(bounded.x1, plain.x1 + pixel);
        EXPECT_LE(bounded.y1, plain.y1 + pixel);
        EXPECT_GE(bounded.x2, plain.x2 - pixel);
        EXPECT_GE(bounded.y2, plain.y2 - pixel);
        const double off = 2 * c.d.gap + c.width / 2 * std::sqrt(2.0) + pixel;
        EXPECT_GE(bounded.x1, plain.x1 - off);
        EXPECT_GE(bounded.y1, plain.y1 - off);
        EXPECT_LE(bounded.x2, plain.x2 + off);
        EXPECT_LE(bounded.y2, plain.y2 + off);
    }
    // A file's far line of a million dashes, measured without them.
    const auto far = [&]() {
        CGraObjectRef o = Line(P(-1e4, -35), P(1e4, -35));
        dress(o, 1.0, 0, 0, {5, 0.01, 0.01, -1e9});
        CPenDefRef pen = Pen(o);
        for (int i = 0; i < 5; ++i)
            pen->SetDash(i, 0.01);
        return o;
    };
    const CGraObjectRef line = far();
    ASSERT_TRUE(line->UpdateBoundingBox(port));
    ExpectBox(line->GetBoundingBox(), -1e4, -35.5, 1e4, -34.5, 0.01);
    Record();
    recorder->answers = {BoxAnswer(-1e4, -35.5, 1e4, -34.5)};
    recorder->Clear();
    ASSERT_TRUE(far()->UpdateBoundingBox(port));
    const std::string sent = recorder->All();
    EXPECT_NE(sent.find("[] 0 setdash"), std::string::npos) << sent;
    EXPECT_EQ(Count(sent, "0.010000"), 0u) << sent;
}

// Where a brush's copy, as fitted to the output, covers it whole, the
// shapes its stroke paints before it are left out: none of them can show.
// What shows is the same, pixel for pixel, as every fitted copy painted,
// and as every copy painted whole, on a screen and in an export
// anti-aliased as "Super" does it: copies of sizes varied at random along
// the path, from specks to far larger than the view, covering it and not
// in turn, their colours blended along the path; shapes whose even-odd
// hole takes the view in; shapes stroked, and filled and stroked; a shape
// that paints nothing before one that covers (its path is a hole in the
// next one's fill); a shape that covers all but a strip at the view's
// edge; along lines, arcs and a path that goes back and forth through the
// view with a shadow; and a seeded random run of them. Where a copy
// covers, fewer shapes are painted than with every fitted copy painted.
TEST_F(CGraLineTest, BrushCopiesUnderACoveringCopyAreLeftOutWithTheSamePixels)
{
    const int kWidth = 160, kHeight = 120;
    // Brushes of this test beside the prefabricated ones.
    enum {
        HOLE = 100,
        OUTLINED = 101,
        UNPAINTED = 102,
        EDGE = 103,
        // As UNPAINTED, the shape after it filled and stroked, or stroked.
        UNPAINTED_OUTLINED = 104,
        UNPAINTED_LINE = 105
    };
    struct Case {
        int brush;
        // 0 line, 1 arc, 2 back and forth through the view (with a shadow),
        // 3 a copy's step
        int path;
        double step, size;
        bool varied; // sizes and colours varied at random along the path
        double zoom, pixels, angle;
        DPoint offset;
        bool render; // an anti-aliased export's render, not the screen
        // EDGE: the pixels its second shape leaves of the view, at its
        // right (less than none: the pixels it reaches past it).
        double edge = 0.0;
    };
    // A shape record: mode bits (1 stroked, 2 filled), colours from `c0` to
    // `c1`, a stroke's width, from (x, y).
    const auto shape = [](int mode, int c0, int c1, double width, double x, double y) {
        return std::vector<double>{
            10, double(mode), double(c0), double(c1), width, width, 0, 0, x, y, x, y};
    };
    const auto point = [](double x, double y) { return std::vector<double>{20, x, y, x, y}; };
    const auto square = [&](std::vector<std::vector<double>>& out, double r) {
        for (const DPoint& p : {P(r, -r), P(r, r), P(-r, r), P(-r, -r)})
            out.push_back(point(p.x, p.y));
    };
    const auto makeBrush = [&](int kind, double edge) {
        CPatternDefRef brush = Make<CPatternDefRef>();
        if (kind < CPatternDef::PREFAB_COUNT) {
            EXPECT_TRUE(brush->LoadPrefab(kind));
            // Its first shape's colour blended along the path.
            int first = 0;
            brush->FirstElement(first);
            double record[CPatternDef::MAX_RECORD];
            brush->GetElement(first, record);
            record[3] = double((int(record[2]) + 2) % 4);
            brush->SetElement(first, record);
            return brush;
        }
        std::vector<std::vector<double>> records;
        if (kind == HOLE) {
            // A square with a square hole: the inner one goes round the
            // same way, the even-odd fill leaves it out.
            records.push_back(shape(2, 0, 1, 0.0, -0.5, -0.5));
            square(records, 0.5);
            records.push_back(point(-0.12, -0.12));
            square(records, 0.12);
            records.push_back(point(-0.5, -0.5));
        } else if (kind == OUTLINED) {
            records.push_back(shape(3, 1, 2, 0.04, -0.45, -0.45));
            square(records, 0.45);
            records.push_back(shape(1, 3, 0, 0.02, -0.2, -0.2));
            square(records, 0.2);
        } else if (kind == EDGE) {
            // A shape that covers all, then one that leaves a strip of the
            // view's right side, its edge at `edge` across.
            records.push_back(shape(2, 0, 0, 0.0, -0.5, -0.5));
            square(records, 0.5);
            records.push_back(shape(2, 1, 1, 0.0, -0.5, -0.5));
            for (const DPoint& p : {P(edge, -0.5), P(edge, 0.5), P(-0.5, 0.5), P(-0.5, -0.5)})
                records.push_back(point(p.x, p.y));
        } else {
            // A path that paints nothing: it stays in the next one's fill,
            // where it takes the view out of the shape that covers it.
            records.push_back(shape(0, 0, 0, 0.0, -0.3, -0.3));
            square(records, 0.3);
            const int mode = kind == UNPAINTED ? 2 : kind == UNPAINTED_OUTLINED ? 3 : 1;
            records.push_back(shape(mode, 2, 3, mode == 2 ? 0.0 : 0.04, -0.5, -0.5));
            square(records, 0.5);
        }
        brush->Clear();
        for (const std::vector<double>& r : records) {
            int used = 0;
            brush->GetLength(used);
            EXPECT_TRUE(brush->InsertElement(used, r.data()));
        }
        return brush;
    };
    const auto makePath = [&](int kind, double step) {
        if (kind == 0)
            return CGraObjectRef(Line(P(-20, -12), P(31, 21)));
        // A step long: a copy at each end.
        if (kind == 3)
            return CGraObjectRef(Line(P(-0.5 * step, 3), P(0.5 * step, 3)));
        if (kind == 1) {
            return CGraObjectRef(Arc());
        }
        CGraPolyLineRef p = Make<CGraPolyLineRef>();
        const DPoint points[] = {P(-60, 3), P(8, 6), P(70, 30), P(4, 2), P(-5, 80), P(6, 5)};
        for (const DPoint& at : points)
            p->SetPoints(&at, 1);
        p->DragPoint(points[5], 0);
        return CGraObjectRef(p);
    };
    CColorDefRef colours = Make<CColorDefRef>();
    colours->SetCount(4);
    const double rgb[4][3] = {{0.9, 0.1, 0.1}, {0.1, 0.7, 0.2}, {0.2, 0.2, 0.9}, {0.95, 0.8, 0.1}};
    for (int i = 0; i < 4; ++i) {
        colours->SetIndex(i);
        colours->SetRGB(rgb[i][0], rgb[i][1], rgb[i][2]);
    }
    colours->SetIndex(0);
    // What a drawing sent: how many shapes it painted, and its farthest
    // point in device pixels (about the view, any number taken as one).
    struct Sent {
        size_t painted = 0;
        double farthest = 0.0;
    };
    // The pixels drawn. Mode 0: every copy painted whole; 1: fitted to the
    // output, every one painted; 2: fitted, those under a covering one
    // left out; 3: as 0, only written (nothing drawn).
    const auto draw = [&](const Case& c, int mode, Sent& sent) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetValue(CPenDef::KIND_FANCY);
        pen->SetMotifParam(c.step);
        pen->SetMotifPair(0, c.size);
        pen->SetMotifPair(1, c.size);
        pen->SetMotifValue3(0.5);
        CGraObjectRef o = makePath(c.path, c.step);
        o->SetDefinition(10, pen);
        // The view's pixels a unit, and the edge across the last copy (at
        // the path's end).
        const double seen = c.zoom * (c.render ? c.pixels : 1.0);
        o->SetDefinition(
            11, makeBrush(c.brush, ((kWidth - c.edge) / seen - 0.5 * c.step) / (c.size * c.step)));
        o->SetDefinition(15, colours);
        if (c.varied) {
            CPulsarDefRef pulsar = Make<CPulsarDefRef>();
            pulsar->SetValue(CPulsarDef::VARIABLE);
            pulsar->SetAxis(0);
            // Both sizes from nothing to twice theirs, the colours' blend
            // from one to the other.
            for (const int i : {1, 2, 5}) {
                pulsar->SetValueKind(i, CPulsarDef::RANDOM);
                pulsar->SetAmplitude(i, 1.0);
                pulsar->SetValueFlags(i, 1);
            }
            o->SetDefinition(12, pulsar);
        }
        TBrushTapRef tap = Make<TBrushTapRef>();
        GraRecorderRef written = Make<GraRecorderRef>();
        ScratchDir dir;
        const std::string file = dir.Path() + "/render.png";
        if (mode == 3) {
        } else if (c.render) {
            EXPECT_TRUE(tap->CreateRenderDevice(kWidth, kHeight, 72.0 * c.pixels, 24,
                                                ZuStringRef("png16m")));
            EXPECT_TRUE(tap->BeginRender(file.c_str(), 4));
        } else {
            EXPECT_TRUE(tap->CreateContext(kWidth, kHeight, GS_VIEW_RGB24));
        }
        CGraPortRef drawn = Make<CGraPortRef>();
        drawn->SetTarget(mode == 3 ? GSContextRef(written) : GSContextRef(tap));
        EXPECT_TRUE(mode == 3 || drawn->InitBinaryMode());
        drawn->InitGraphics();
        EXPECT_TRUE(drawn->ErasePage());
        drawn->SetBrushFitting(mode == 1 || mode == 2);
        drawn->SetHiddenCopiesLeftOut(mode == 2);
        drawn->SetDeviceScale(c.pixels);
        drawn->SetTransform(CGraTransform{c.offset.x, c.offset.y, c.zoom, c.angle});
        const size_t before = tap->sent.size();
        // The shadow's pass first, its copies in its own colour.
        if (c.path == 2) {
            o->SetDefinition(CGraObject::SHADOW_POSITION,
                             ShadowAt(CPositionDef::BOTTOM_RIGHT, 1.5, 2.5));
            o->DrawShadow(drawn, 7);
        }
        o->Draw(drawn, 7);
        drawn->Flush();
        const std::string text = mode == 3 ? written->All() : tap->sent.substr(before);
        sent.painted = Count(text, "eofill") + Count(text, "stroke ");
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            if (end == word.c_str() + word.size() && std::isfinite(v))
                sent.farthest = std::max(sent.farthest, std::fabs(v) * c.zoom * c.pixels);
        }
        std::vector<unsigned char> pixels;
        if (mode == 3) {
        } else if (c.render) {
            EXPECT_TRUE(drawn->ShowPage());
            drawn->Flush();
            EXPECT_TRUE(tap->EndRender());
            std::ifstream in(file, std::ios::binary);
            const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>()};
            EXPECT_TRUE(ReadTestPngPixels(bytes, pixels));
        } else {
            tap->ReadBack();
            const unsigned char* rows = tap->RetBuffer();
            pixels.assign(rows, rows + size_t(kHeight) * tap->RetRowBytes());
        }
        drawn->SetTarget(GSContextRef());
        return pixels;
    };
    // Left out or not, the fitted copies paint the same pixels. The copies
    // painted whole, where they stay within the interpreter's exact range
    // (no point sent past kExact device pixels), paint them too, but for
    // the rounding of their far points in the interpreter: an edge that
    // crosses the view may take a pixel more or less (kRounded in all).
    // Answers whether shapes were left out, and whether the case was held
    // to the copies painted whole.
    const double kExact = 300000.0;
    const size_t kRounded = size_t(kWidth * kHeight) / 1000;
    const auto same = [&](const Case& c, const std::string& what, bool& heldToPlain) {
        Sent plainSent, fittedSent, leftSent;
        draw(c, 3, plainSent);
        heldToPlain = plainSent.farthest <= kExact;
        const std::vector<unsigned char> plain =
            heldToPlain ? draw(c, 0, plainSent) : std::vector<unsigned char>();
        const std::vector<unsigned char> fitted = draw(c, 1, fittedSent);
        const std::vector<unsigned char> left = draw(c, 2, leftSent);
        EXPECT_FALSE(left.empty()) << what;
        EXPECT_EQ(left.size(), fitted.size()) << what;
        EXPECT_TRUE(!heldToPlain || left.size() == plain.size()) << what;
        size_t differFitted = 0, differPlain = 0;
        const size_t pixel = left.size() / size_t(kWidth * kHeight);
        for (size_t i = 0; i + pixel <= left.size(); i += pixel) {
            const auto at = left.begin() + long(i);
            differFitted += i < fitted.size() && !std::equal(at, at + long(pixel), &fitted[i]);
            differPlain += i < plain.size() && !std::equal(at, at + long(pixel), &plain[i]);
        }
        EXPECT_EQ(differFitted, 0u) << what;
        if (heldToPlain) {
            EXPECT_LE(differPlain, kRounded) << what;
        }
        EXPECT_LE(leftSent.painted, fittedSent.painted) << what;
        return leftSent.painted < fittedSent.painted;
    };
    const double exportPixels = 300.0 / 72.0;
    // Each case, and whether shapes are left out: 1 some, 0 none, -1
    // either. (The copies painted whole stay within the interpreter's
    // exact range; arcs bend their copies, far smaller ones reach as far.)
    std::vector<std::pair<Case, int>> cases;
    const int brushes[] = {
        0, 7, 8, 10, 16, HOLE, OUTLINED, UNPAINTED, UNPAINTED_OUTLINED, UNPAINTED_LINE};
    for (const int brush : brushes)
        for (int path = 0; path < 3; ++path)
            for (const bool varied : {false, true}) {
                // A shape after one that paints nothing never covers.
                const int covering = brush >= UNPAINTED && brush != EDGE ? 0 : -1;
                // Copies far larger than the view: each covers it (but for
                // a hole that takes it in), or (varied) some do and some
                // do not.
                cases.push_back({{brush, path, 4.0, 300.0, varied, 16.0, exportPixels, 0.0,
                                  P(-5, 2), path != 1},
                                 path == 0 && !varied && brush < HOLE ? 1 : covering});
                cases.push_back({{brush, path, 5.0, 250.0, varied, 8.0, exportPixels, 30.0,
                                  P(-10, -6), path == 1},
                                 covering});
                // Copies as large as the view or smaller: none covers.
                if (!varied)
                    cases.push_back(
                        {{brush, path, 3.0, 2.5, varied, 3.0, 1.0, 0.0, P(20, 20), path == 2}, 0});
            }
    // Two copies: the second one's first shape covers the view, its
    // second one leaves a strip of it (the first shape then shows there),
    // or reaches past it by a pixel (within the interpreter's rounding: it
    // is not taken as covering) or by many. The first copy is left out.
    for (const double edge : {25.0, 5.0, 1.0, -1.0, -40.0}) {
        Case c = {EDGE, 3, 4.0, 300.0, false, 16.0, exportPixels, 0.0, P(0, 0), true};
        c.edge = edge;
        cases.push_back({c, 1});
    }
    size_t leftOut = 0;
    for (const auto& [c, expected] : cases) {
        const std::string what = "brush " + std::to_string(c.brush) + " path " +
                                 std::to_string(c.path) + " size " + std::to_string(c.size) +
                                 (c.varied ? " varied" : "") + (c.render ? " rendered" : "") +
                                 " edge " + std::to_string(c.edge);
        bool heldToPlain = false;
        const bool covered = same(c, what, heldToPlain);
        EXPECT_TRUE(heldToPlain) << what;
        if (expected >= 0) {
            EXPECT_EQ(covered, expected == 1) << what;
        }
        leftOut += covered;
        if (HasFailure())
            return;
    }
    EXPECT_GE(leftOut, cases.size() / 4);
    std::mt19937 random(1734);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    };
    const int rounds = 40;
    leftOut = 0;
    size_t leftOutHeld = 0;
    for (int round = 0; round < rounds; ++round) {
        Case c;
        c.brush = int(random() % (CPatternDef::PREFAB_COUNT + 3));
        if (c.brush >= CPatternDef::PREFAB_COUNT)
            c.brush = HOLE + (c.brush - CPatternDef::PREFAB_COUNT);
        c.path = int(random() % 3);
        c.step = uniform(2.0, 6.0);
        c.varied = random() % 2 != 0;
        c.zoom = std::pow(2.0, uniform(1.0, 4.0));
        c.pixels = random() % 3 ? exportPixels : 1.0;
        // Copies from 20,000 device pixels wide to far past any
        // output.
        c.size = std::pow(10.0, uniform(4.3, 5.4)) / (c.step * c.zoom * c.pixels);
        c.angle = random() % 2 ? 0.0 : uniform(-180.0, 180.0);
        c.offset = P(uniform(-20.0, 20.0), uniform(-20.0, 20.0));
        c.render = random() % 3 == 0;
        bool heldToPlain = false;
        const bool covered = same(c, "round " + std::to_string(round), heldToPlain);
        leftOut += covered;
        leftOutHeld += covered && heldToPlain;
        if (HasFailure())
            return;
    }
    EXPECT_GE(leftOut, size_t(rounds / 4));
    EXPECT_GE(leftOutHeld, size_t(rounds / 8));
}

TEST_F(CGraLineTest, CopyAndStoredRecord)
{
    CGraLineRef l = Line(P(1.5, -2), P(30, 40.25));
    l->SetEditMode(7);
    l->SetEditing(0);
    Pen(l)->SetWidth(0.75);
    l->SetDefinition(12, Make<CPulsarDefRef>());
    Record();
    recorder->answers = {BoxAnswer(1, 2, 3, 4)};
    ASSERT_TRUE(l->UpdateBoundingBox(port));
    l->MoveHandle(1, P(30, 40.25));
    l->SetEditing(1);
    l->SelectHandle(0);
    l->SetEditing(0);
    const ChangeRecord none = {};
    l->SaveGeometry(none);

    for (int round = 0; round < 2; round++) {
        CGraLineRef back = CGraLineRef(StoredOrCopied(l, round));
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(7, back->GetEditMode());
        EXPECT_EQ(0, back->IsEditing());
        ExpectPoint(back->GetHandlePosition(0), 1.5, -2, "start");
        ExpectPoint(back->GetHandlePosition(1), 30, 40.25, "end");
        const DRect box = back->GetBoundingBox();
        EXPECT_EQ(1.0, box.x1);
        EXPECT_EQ(4.0, box.y2);
        EXPECT_EQ(0.75, Pen(back)->GetWidth());
        EXPECT_FALSE(Pen(back) == Pen(l));
        ZuObjectRef d;
        back->GetDefinition(11, d);
        EXPECT_TRUE(d.IsInvalid()); // stored empty, back empty
        back->GetDefinition(12, d);
        EXPECT_TRUE(d.IsValid());
        back->SetEditing(1);
        if (round == 0) {
            // Chosen handle and marks come back fresh.
            EXPECT_EQ(2, back->GetHandleType(1));
            EXPECT_FALSE(back->IsHandleSelected(0));
        } else {
            EXPECT_EQ(9, back->GetHandleType(1));
            EXPECT_TRUE(back->IsHandleSelected(0));
        }
    }
}

TEST_F(CGraLineTest, BadRecordsAreRefusedWithTheStreamError)
{
    CGraLineRef l = Line(P(1, 2), P(3, 4));
    const std::vector<unsigned char> whole = Stored(l);
    // Cut anywhere: the stream error, never an abort, no object.
    for (size_t n = 0; n < whole.size(); n++) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(n));
        CGraObjectRef back;
        EXPECT_THROW(back = Restored(cut), ZuExcStream) << n;
        EXPECT_TRUE(back.IsInvalid());
    }
    // A colour where the pen belongs.
    CGraLinXRef wrong = Make<CGraLinXRef>();
    std::vector<unsigned char> bytes = Stored(wrong);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("CGraLinX");
    ASSERT_NE(std::string::npos, at);
    bytes[at + 7] = 'e';
    EXPECT_THROW(Restored(bytes), ZuExcStream);
}

TEST_F(CGraLineTest, DebugTextInTheDocumentUnit)
{
    CGraLineRef l = Line(P(0, 0), P(3, 4));
    ZuStringRef text;
    EXPECT_TRUE(l->GetDebugText(text));
    std::string expected;
    const struct {
        const char* label;
        double value;
    } parts[] = {{"  X=", 0}, {" Y=", 0}, {" dX=", 3}, {" dY=", 4}, {" lg=", 5}};
    for (const auto& part : parts) {
        char number[64];
        FormatInUnit(number, sizeof number, part.value, 0);
        expected += std::string(part.label) + number;
    }
    EXPECT_EQ(expected, Text(text));
}

} // namespace
