// The handles of the selection, driven with the pointer in the program's
// main window as a user drives them: an arc's end or middle dragged goes
// on the ray from the centre through the pointer, whatever the signs of
// its radii, its tilt or a mirror, on the screen while dragging, after the
// release and once saved and opened; and a click on any handle, a little
// off its middle with the grid magnetic, changes nothing and records
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/document.h"
#include "app/graarc.h"
#include "app/graline.h"
#include "app/gralinetext.h"
#include "app/grapolyc.h"
#include "app/grapolyl.h"
#include "app/view.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/scratchdir.h"

namespace {

const double kPi = 3.141592653589793;

class HandleGesturesTest : public PageShellSelectingTest {
protected:
    void SetUp() override
    {
        PageShellSelectingTest::SetUp();
        if (HasFatalFailure())
            return;
        Magnetism(false);
    }
    void Magnetism(bool grid)
    {
        CViewRef settings = view->RetView();
        settings->switches[CView::GRID_MAGNETISM] = grid;
        settings->switches[CView::GUIDE_MAGNETISM] = false;
        settings->values[CView::GRID_STEP_X] = settings->values[CView::GRID_STEP_Y] = 10.0;
    }
    // The pointer at a point of the main window, in whole pixels.
    void At(const DPoint& w, unsigned buttons)
    {
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(std::lround(ox + w.x)), int(std::lround(oy + w.y)), buttons);
        Pump();
    }
    // The objects given, alone, picked by a band 3 mm around their boxes.
    void Pick(const std::vector<CTreeNodeRef>& nodes)
    {
        sel->EndSelection();
        DRect r{1e9, 1e9, -1e9, -1e9};
        for (const CTreeNodeRef& n : nodes) {
            const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
            r = DRect{
                std::fmin(r.x1, std::fmin(b.x1, b.x2)), std::fmin(r.y1, std::fmin(b.y1, b.y2)),
                std::fmax(r.x2, std::fmax(b.x1, b.x2)), std::fmax(r.y2, std::fmax(b.y1, b.y2))};
        }
        Drag(DPoint{r.x1 - 3, r.y1 - 3}, DPoint{r.x2 + 3, r.y2 + 3});
        ASSERT_EQ(sel->GetSelectedCount(), int(nodes.size()));
    }
    CGraObjectRef Selected()
    {
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        return node.IsValid() ? CGraObjectRef(node->RetObject()) : CGraObjectRef();
    }
    // An open arc from angle 1 to 2.5, tilted, and mirrored about its
    // centre by the factors given.
    CTreeNodeRef Arc(const DPoint& centre, const DPoint& radii, double tilt, const DPoint& mirror)
    {
        CGraArcRef arc = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(221);
        def->SetMode(223);
        EXPECT_TRUE(arc->SetDefinition(51, def));
        arc->SetPoints(&centre, 1);
        arc->PlacePoint(DPoint{centre.x + radii.x, centre.y + radii.y}, 0);
        arc->SetPropertyValue(4, 1.0);
        arc->SetPropertyValue(5, 2.5);
        arc->SetPropertyValue(6, tilt);
        if (mirror.x < 0 || mirror.y < 0) {
            ChangeRecord flip = {};
            flip.kind = 2;
            flip.a = centre;
            flip.c = mirror;
            arc->SaveGeometry(flip);
            EXPECT_TRUE(arc->Transform(flip, 0));
        }
        return Attach(arc);
    }
    // The handles of every object of the layer, the selection's box, its
    // centre: what a click must leave as it was.
    std::vector<double> State()
    {
        std::vector<double> out;
        const auto add = [&out](const DPoint& p) {
            out.push_back(p.x);
            out.push_back(p.y);
        };
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext()) {
            const CGraObjectRef o(c->RetObject());
            for (int i = 0; i < o->GetHandleCount(); i++)
                add(o->GetHandlePosition(i));
            const DRect b = o->GetBoundingBox();
            add(DPoint{b.x1, b.y1});
            add(DPoint{b.x2, b.y2});
        }
        for (int i = 0; i < 4; i++)
            add(sel->GetBoxCorner(i));
        add(sel->GetBoxCentre());
        return out;
    }
    std::vector<CTreeNode*> Children()
    {
        std::vector<CTreeNode*> out;
        for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext())
            out.push_back(c.Resolve());
        return out;
    }
    // Across and along the ray from c towards p, of the point h.
    static void ExpectOnRay(const DPoint& c, const DPoint& p, const DPoint& h,
                            const std::string& what)
    {
        const double d = std::hypot(p.x - c.x, p.y - c.y);
        ASSERT_GT(d, 1.0) << what;
        const double ux = (p.x - c.x) / d, uy = (p.y - c.y) / d;
        EXPECT_NEAR(0.0, (h.x - c.x) * uy - (h.y - c.y) * ux, 1e-6) << what;
        EXPECT_GT((h.x - c.x) * ux + (h.y - c.y) * uy, 0.0) << what;
    }
};

} // namespace

// Arcs of each sign of their radii, level or tilted, as drawn or mirrored:
// the end handle and the middle handle dragged with the pointer put the
// arc's end (its middle) on the pointer's ray from the centre while the
// pointer moves and after the release; saved and opened, each arc is as
// it was left.
TEST_F(HandleGesturesTest, AnArcsEndOrMiddleGoesOnThePointersRay)
{
    ScratchDir dir;
    const DPoint signs[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const double tilts[] = {0.0, 0.6};
    const DPoint mirrors[] = {{1, 1}, {-1, 1}};
    std::vector<std::vector<DPoint>> left;
    int n = 0;
    for (const DPoint& sign : signs)
        for (double tilt : tilts)
            for (const DPoint& mirror : mirrors) {
                // Four columns of four, left of the page's middle.
                const DPoint centre{-85.0 + 22.0 * (n % 4), -75.0 + 30.0 * (n / 4)};
                ++n;
                Arc(centre, DPoint{8 * sign.x, 5 * sign.y}, tilt, mirror);
                view->Redraw(true);
                Pump();
                ASSERT_NO_FATAL_FAILURE(Pick({Layer()->RetLastChild()}));
                // The end, then the middle.
                for (int handle : {5, 6}) {
                    SCOPED_TRACE("radii (" + std::to_string(int(sign.x)) + ", " +
                                 std::to_string(int(sign.y)) + ") tilt " + std::to_string(tilt) +
                                 " mirror " + std::to_string(int(mirror.x)) + " handle " +
                                 std::to_string(handle));
                    const CGraObjectRef before = Selected();
                    ASSERT_TRUE(before.IsValid());
                    const DPoint h = before->GetHandlePosition(handle);
                    // Pressed on the handle, then round towards the other
                    // side of the centre in three moves.
                    const DPoint w = WindowPoint(h);
                    At(w, 0);
                    At(w, MK_LBUTTON);
                    ASSERT_TRUE(view->RetInput().handleDrag);
                    ASSERT_EQ(view->RetInput().pressHandle, handle);
                    const double a0 = std::atan2(h.y - centre.y, h.x - centre.x);
                    for (int step = 1; step <= 3; ++step) {
                        const double a = a0 + 0.9 * step;
                        At(WindowPoint(
                               DPoint{centre.x + 9 * std::cos(a), centre.y + 9 * std::sin(a)}),
                           MK_LBUTTON);
                        // Live: the object itself follows the handle.
                        ExpectOnRay(centre, view->RetInput().magnet,
                                    Selected()->GetHandlePosition(handle), "live");
                    }
                    const DPoint pointer = view->RetInput().magnet;
                    At(WindowPoint(pointer), 0);
                    ExpectOnRay(centre, pointer, Selected()->GetHandlePosition(handle), "released");
                }
                const CGraObjectRef after = Selected();
                std::vector<DPoint> handles;
                for (int i = 0; i < after->GetHandleCount(); i++)
                    handles.push_back(after->GetHandlePosition(i));
                left.push_back(handles);
            }

    const std::string name = dir.Path() + "/arcs.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));
    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    Pump();
    size_t k = 0;
    for (CTreeNodeRef c = Layer()->RetFirstChild(); c.IsValid(); c = c->RetNext(), ++k) {
        ASSERT_LT(k, left.size());
        const CGraObjectRef o(c->RetObject());
        ASSERT_EQ(size_t(o->GetHandleCount()), left[k].size());
        for (size_t i = 0; i < left[k].size(); i++) {
            EXPECT_NEAR(o->GetHandlePosition(int(i)).x, left[k][i].x, 1e-9) << k << " " << i;
            EXPECT_NEAR(o->GetHandlePosition(int(i)).y, left[k][i].y, 1e-9) << k << " " << i;
        }
    }
    EXPECT_EQ(k, left.size());
}

// Each kind of handle clicked 2 pixels off its middle with the grid
// magnetic, the pointer trembling a pixel while held: nothing moves, on the
// screen or in the document, no step is recorded and the document is not
// marked changed. A drag of the same handle does change the object.
TEST_F(HandleGesturesTest, AClickOnAHandleChangesNothingAndRecordsNothing)
{
    Magnetism(true);
    const CDocumentRef doc = view->RetDocument();

    CGraLineRef line = Make<CGraLineRef>();
    line->SetHandlePosition(0, DPoint{-97.3, -77.7});
    line->SetHandlePosition(1, DPoint{-62.6, -61.2});
    const CTreeNodeRef lineNode = Attach(line);

    const CTreeNodeRef rect = Rect(-47.3, -77.7, -22.6, -58.2);

    CGraPolyLineRef poly = Make<CGraPolyLineRef>();
    bool first = true;
    for (DPoint p : {DPoint{-97.3, -37.7}, DPoint{-72.4, -42.2}, DPoint{-82.6, -22.1}}) {
        poly->SetPoints(&p, 1);
        if (first)
            poly->DragPoint(p, 0);
        first = false;
    }
    const CTreeNodeRef polyNode = Attach(poly);

    CGraPolyCurveRef curve = Make<CGraPolyCurveRef>();
    const DPoint v[3][3] = {{{-47.3, -37.7}, {-52.1, -44.3}, {-41.4, -31.2}},
                            {{-33.6, -28.3}, {-38.2, -22.7}, {-27.9, -34.6}},
                            {{-22.4, -41.7}, {-24.3, -36.2}, {-17.2, -45.8}}};
    for (int i = 0; i < 3; ++i) {
        curve->SetPoints(&v[i][0], 1);
        curve->SetHandlePosition(3 * i, v[i][1]);
        curve->SetHandlePosition(3 * i + 2, v[i][2]);
    }
    const CTreeNodeRef curveNode = Attach(curve);

    const CTreeNodeRef arc = Arc(DPoint{-80.3, 12.7}, DPoint{13.4, -8.6}, 0.3, DPoint{1, 1});

    CGraLineTextRef text = Make<CGraLineTextRef>();
    text->SetText(ZuStringRef("Texte"));
    const DPoint ends[2] = {{-47.3, 7.7}, {-17.3, 7.7}};
    text->SetPoints(ends, 2);
    const CTreeNodeRef textNode = Attach(text);

    const CTreeNodeRef a = Rect(-97.3, 47.7, -77.1, 62.3);
    const CTreeNodeRef b = Rect(-67.2, 52.4, -47.6, 67.1);
    view->Redraw(true);
    Pump();

    struct Row {
        const char* what;
        std::vector<CTreeNodeRef> nodes;
        int mode; // the box's handles, with several objects
        int handle;
    } const rows[] = {
        {"line start", {lineNode}, 0, 0},
        {"line end", {lineNode}, 0, 1},
        {"rectangle corner", {rect}, 0, 0},
        {"polygon point", {polyNode}, 0, 4},
        {"Bezier point", {curveNode}, 0, 4},
        {"Bezier control point", {curveNode}, 0, 5},
        {"arc corner", {arc}, 0, 0},
        {"arc start", {arc}, 0, 4},
        {"arc end", {arc}, 0, 5},
        {"arc middle", {arc}, 0, 6},
        {"text start", {textNode}, 0, 0},
        {"text end", {textNode}, 0, 1},
        {"box corner", {a, b}, 90, 0},
        {"box side", {a, b}, 90, 5},
        {"rotation corner", {a, b}, 91, 1},
        {"rotation centre", {a, b}, 91, 4},
        {"free corners", {a, b}, 92, 3},
        {"envelope point", {a, b}, 95, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(Pick(row.nodes));
        const bool single = row.nodes.size() == 1;
        ASSERT_TRUE(!single || Selected().IsValid());
        if (!single)
            sel->SetBoxHandleMode(row.mode);
        view->Redraw(true);
        Pump();
        doc->SetModified(false);
        const int undo = sel->RetUndoList()->GetCount();
        const std::vector<CTreeNode*> children = Children();
        const std::vector<double> state = State();
        const DPoint h =
            single ? Selected()->GetHandlePosition(row.handle) : sel->GetHandlePoint(row.handle);
        const DPoint w = WindowPoint(h);
        At(DPoint{w.x + 2, w.y + 1}, 0);
        At(DPoint{w.x + 2, w.y + 1}, MK_LBUTTON);
        ASSERT_TRUE(single ? view->RetInput().handleDrag : view->RetInput().boxTransform);
        At(DPoint{w.x + 3, w.y + 1}, MK_LBUTTON);
        EXPECT_EQ(State(), state) << "while held";
        At(DPoint{w.x + 3, w.y + 1}, 0);
        EXPECT_EQ(Children(), children);
        EXPECT_EQ(State(), state);
        EXPECT_EQ(sel->RetUndoList()->GetCount(), undo);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(sel->GetSelectedCount(), int(row.nodes.size()));
        // (A step the click made taken back, for the rows after.)
        while (sel->RetUndoList()->GetCount() > undo && sel->Undo()) {}
        ASSERT_NO_FATAL_FAILURE(Pick(row.nodes));
        if (!single)
            sel->SetBoxHandleMode(row.mode);

        // The same handle dragged 40 pixels: one step, taken back.
        At(w, 0);
        At(w, MK_LBUTTON);
        At(DPoint{w.x + 20, w.y + 20}, MK_LBUTTON);
        At(DPoint{w.x + 40, w.y + 40}, 0);
        EXPECT_NE(State(), state) << "the drag moves nothing";
        EXPECT_EQ(sel->RetUndoList()->GetCount(), undo + 1);
        EXPECT_TRUE(doc->IsModified());
        ASSERT_TRUE(sel->Undo());
        EXPECT_EQ(Children(), children);
        view->Redraw(true);
        Pump();
    }
}
