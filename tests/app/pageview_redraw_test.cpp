// Every partial redraw of the page view leaves the screen as a whole redraw
// of the same state leaves it: typing, erasing and moving the caret in a
// line of text (shadowed, tilted, beside a group, over other shapes, while
// the view scrolls), resting with the pointer on it while the text tool's
// frame marches, the hover frame of every tool, at 50, 100 and 400 %,
// seeded random sequences of input on the page, and rests on one of many
// selected objects (where a tick at rest must also let go of no handle).
// The check runs after each event (tests/app/redrawcheck.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "app/arcdef.h"
#include "app/colordef.h"
#include "app/gragroup.h"
#include "app/graarc.h"
#include "app/gralinetext.h"
#include "app/grapolyc.h"
#include "app/grapolyl.h"
#include "app/grarect.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/positiondef.h"
#include "app/selectobject.h"
#include "app/treenode.h"
#include "app/view.h"
#include "ghost/gslibmain.h"
#include "si/classfactory.h"
#include "tests/app/newobject.h"
#include "tests/app/redrawcheck.h"

namespace {

class PageRedrawTest : public RedrawCheckTest {
public:
    using RedrawCheckTest::Pump;
    // A page point of a window point.
    DPoint Page(int x, int y)
    {
        DPoint p{double(x), double(y)};
        View()->ViewToPage(p);
        return p;
    }
    // The object given a shadow falling (dx, dy) points away, in grey.
    static void Shadow(const CGraObjectRef& o, double dx, double dy)
    {
        CPositionDefRef where = Make<CPositionDefRef>();
        where->SetValue(dy < 0.0 ? CPositionDef::BOTTOM_RIGHT : CPositionDef::TOP_RIGHT);
        where->SetOffsetX(std::fabs(dx));
        where->SetOffsetY(std::fabs(dy));
        CMotifDefRef plain = Make<CMotifDefRef>();
        plain->SetValue(60);
        CColorDefRef grey = Make<CColorDefRef>();
        grey->SetRGB(0.5, 0.5, 0.5);
        o->SetDefinition(100, where);
        o->SetDefinition(101, plain);
        o->SetDefinition(102, Make<CPatternDefRef>());
        o->SetDefinition(105, grey);
    }
    // The object given a plain fill of the colour.
    static void Fill(const CGraObjectRef& o, double r, double g, double bl)
    {
        CMotifDefRef plain = Make<CMotifDefRef>();
        plain->SetValue(60);
        CColorDefRef colour = Make<CColorDefRef>();
        colour->SetRGB(r, g, bl);
        o->SetDefinition(20, plain);
        o->SetDefinition(25, colour);
    }
    // A filled rectangle put on the page (page points).
    CTreeNodeRef Filled(const DPoint& a, const DPoint& b, double r, double g, double bl)
    {
        CGraRectRef rect = Make<CGraRectRef>();
        const DPoint corners[2] = {a, b};
        rect->SetPoints(corners, 2);
        Fill(CGraObjectRef(rect), r, g, bl);
        return Put(CGraObjectRef(rect));
    }
    // An arc of a circle put on the page: its centre (page point), radius
    // (mm), ends (radians) and shape (223 open, 225 pie), with a filled
    // pie.
    CTreeNodeRef Arc(const DPoint& centre, double radius, double a1, double a2, int shape)
    {
        CGraArcRef arc = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(220);
        def->SetMode(shape);
        arc->SetDefinition(51, def);
        Fill(CGraObjectRef(arc), 0.9, 0.3, 0.3);
        arc->SetPoints(&centre, 1);
        arc->SetPropertyValue(2, radius);
        arc->SetPropertyValue(3, radius);
        arc->SetPropertyValue(4, a1);
        arc->SetPropertyValue(5, a2);
        return Put(CGraObjectRef(arc));
    }
    CTreeNodeRef Put(const CGraObjectRef& o)
    {
        CTreeNodeRef layer;
        View()->RetSelectObject()->GetEditParent(layer);
        CTreeNodeRef n = Make<CTreeNodeRef>();
        n->SetObject(o);
        n->InsertLastChild(layer);
        CGraPortRef port = View()->RetMainPort();
        o->UpdateBoundingBox(port);
        return n;
    }
    // A line of text typed as a user types one: the text tool, a click,
    // the letters. The node of the line in editing.
    CTreeNodeRef TypeNewText(int x, int y, const char* letters)
    {
        Tool(1, 7);
        ClickAt(x, y);
        Type(letters);
        return View()->RetEditedTextNode();
    }
    // What the settings or a change of an object's attributes bring, as
    // after an edit: the feedback cleared, the page rendered whole and
    // shown.
    void RenderWhole()
    {
        View()->ClearOverlay();
        View()->SetRenderNeeded(true);
        View()->RefreshDisplay(true);
        PumpChecked();
    }
    void Zoom(double percent)
    {
        View()->SetZoomFactor(percent / 100.0, true);
        RenderWhole();
    }
    // A drag of the left button from (x1, y1) to (x2, y2), by its middle:
    // with the selection tool from empty page, a band.
    void Drag(int x1, int y1, int x2, int y2)
    {
        Mouse(x1, y1, 0);
        Mouse(x1, y1, MK_LBUTTON);
        Mouse((x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
        Mouse(x2, y2, MK_LBUTTON);
        Mouse(x2, y2, 0);
    }
    // The window point of the middle of a node's box.
    void Middle(const CTreeNodeRef& n, int& x, int& y)
    {
        const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
        DPoint c{(b.x1 + b.x2) / 2.0, (b.y1 + b.y2) / 2.0};
        View()->PageToView(c);
        x = int(c.x);
        y = int(c.y);
    }
    // The window box of a node's box.
    ZuRect WindowBox(const CTreeNodeRef& n)
    {
        return View()->AreaOf(CGraObjectRef(n->RetObject())->GetBoundingBox(), 0.0);
    }
    // The selection tool's band drawn around the pixels `around`, 12 pixels
    // off them, then "Grouper": the node of the group.
    CTreeNodeRef GroupWithin(const ZuRect& around)
    {
        Tool(1, 6);
        const int x1 = int(around.X1()) - 12, y1 = int(around.Y2()) + 12;
        const int x2 = int(around.X2()) + 12, y2 = int(around.Y1()) - 12;
        Mouse(x1, y1, 0);
        Mouse(x1, y1, MK_LBUTTON);
        Mouse((x1 + x2) / 2, (y1 + y2) / 2, MK_LBUTTON);
        Mouse(x2, y2, MK_LBUTTON);
        Mouse(x2, y2, 0);
        EXPECT_TRUE(View()->RunCommand("SelectGroup"));
        RenderWhole();
        CTreeNodeRef group;
        View()->RetSelectObject()->GetFirstSelectedNode(group);
        return group;
    }
    // A line of text typed ending in eight spaces ("wg" first), from (x, y) towards
    // (x + dx, y - dy), ended, and grouped (and that group grouped again
    // with a rectangle beside it, when nested); the selection tool then
    // rests on the group's edge while its frame marches. Its members'
    // baselines reach to the text's last space, past the group's box.
    void RestOnGroupedText(int x, int y, int dx, int dy, bool nested)
    {
        CGraLineTextRef line = Make<CGraLineTextRef>();
        const DPoint ends[2] = {Page(x, y), Page(x + dx, y - dy)};
        line->SetPoints(ends, 2);
        const CTreeNodeRef text = Put(CGraObjectRef(line));
        RenderWhole();
        Tool(1, 7);
        ClickAt(x + 2, y - 2);
        Type("wg        ");
        ASSERT_TRUE(View()->RunCommand("EndSelected"));
        PumpChecked();
        ZuRect around = WindowBox(text);
        CTreeNodeRef group = GroupWithin(around);
        ASSERT_TRUE(group.IsValid());
        if (nested) {
            const ZuRect b = WindowBox(group);
            Filled(Page(int(b.X1()), int(b.Y2()) + 30), Page(int(b.X1()) + 20, int(b.Y2()) + 15),
                   0.2, 0.6, 1.0);
            RenderWhole();
            around = b;
            around += ZuRect(b.X1(), b.Y2() + 15, b.X1() + 20, b.Y2() + 30);
            group = GroupWithin(around);
            ASSERT_TRUE(group.IsValid());
        }
        // Let go by a click on empty page: the frame over a selected
        // object with its box is drawn over the whole view.
        Tool(1, 6);
        ClickAt(int(View()->RetBox().X2()) - 30, int(View()->RetBox().Y2()) - 30);
        const ZuRect b = WindowBox(group);
        Mouse(int(b.X1()) + 1, int(b.Y1() + b.Y2()) / 2, 0);
        Ticks(8);
    }
};

struct Sequence {
    const char* name;
    double zoom;
    std::function<void(PageRedrawTest&)> run;
};

} // namespace

// Each sequence on a new document, checked after every event.
TEST_F(PageRedrawTest, EverySequenceShowsWhatAWholeRedrawShows)
{
    const std::vector<Sequence> table = {
        {"typing with the pointer resting on the line", 100.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(200, 300, "ab");
             t.Mouse(205, 295, 0);
             t.Ticks(2);
             t.Type("cdefghijklmnopqrstuvwxyz mmm");
             t.Ticks(3);
             for (int i = 0; i < 6; ++i)
                 t.Tap(VK_BACK, 0x0E);
             t.Ticks(3);
         }},
        {"after the edit, the text tool's frame marching over the line", 100.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(200, 300, "marche");
             ASSERT_TRUE(t.View()->RunCommand("EndSelected"));
             t.PumpChecked();
             t.Mouse(215, 297, 0);
             t.Ticks(6);
             t.RenderWhole();
             t.Ticks(2);
         }},
        {"a shadowed text typed into and erased", 100.0,
         [](PageRedrawTest& t) {
             const CTreeNodeRef n = t.TypeNewText(200, 300, "ombre");
             ASSERT_TRUE(n.IsValid());
             Shadow(CGraObjectRef(n->RetObject()), 6.0, -14.0);
             CGraPortRef port = t.View()->RetMainPort();
             CGraObjectRef(n->RetObject())->UpdateBoundingBox(port);
             t.RenderWhole();
             t.Type("mm");
             t.Tap(VK_BACK, 0x0E);
             t.Tap(VK_BACK, 0x0E);
             t.Tap(VK_BACK, 0x0E);
         }},
        {"another text's shadow falling into the line", 100.0,
         [](PageRedrawTest& t) {
             const CTreeNodeRef other = t.TypeNewText(200, 320, "dessous");
             ASSERT_TRUE(other.IsValid());
             Shadow(CGraObjectRef(other->RetObject()), 5.0, 14.0);
             CGraPortRef port = t.View()->RetMainPort();
             CGraObjectRef(other->RetObject())->UpdateBoundingBox(port);
             t.RenderWhole();
             t.TypeNewText(200, 300, "mwm");
             t.Tap(VK_BACK, 0x0E);
             t.Type("w");
         }},
        {"arrows, Home and End, the caret blinking", 100.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(200, 300, "fleche");
             t.Mouse(500, 500, 0);
             for (const UINT vk : {VK_LEFT, VK_LEFT, VK_HOME, VK_RIGHT, VK_END})
                 t.Tap(vk, 0);
             t.Ticks(12);
             t.Type("x");
         }},
        {"a tilted line typed into", 100.0,
         [](PageRedrawTest& t) {
             CGraLineTextRef line = Make<CGraLineTextRef>();
             const DPoint a = t.Page(200, 320), b = t.Page(260, 280);
             const DPoint ends[2] = {a, b};
             line->SetPoints(ends, 2);
             t.Put(CGraObjectRef(line));
             t.RenderWhole();
             t.Tool(1, 7);
             t.ClickAt(202, 318);
             t.Type("penche");
             t.Mouse(215, 305, 0);
             t.Ticks(3);
             t.Tap(VK_BACK, 0x0E);
         }},
        {"a line of text made by a drag, typed into", 100.0,
         [](PageRedrawTest& t) {
             t.Tool(1, 7);
             t.Mouse(420, 310, 0);
             t.Mouse(420, 310, MK_LBUTTON);
             t.Mouse(424, 290, MK_LBUTTON);
             t.Mouse(424, 290, 0);
             // The caret stands at the line, before any key moved it.
             const CTreeNodeRef n = t.View()->RetEditedTextNode();
             ASSERT_TRUE(n.IsValid());
             ZuRect line = t.View()->AreaOf(t.View()->DrawnBox(CGraObjectRef(n->RetObject())), 0.0);
             line *= t.View()->CaretArea();
             EXPECT_FALSE(line.IsEmpty());
             t.Type("ab");
             t.Tap(VK_BACK, 0x0E);
         }},
        {"a selection let go by a press that begins a band", 100.0,
         [](PageRedrawTest& t) {
             t.Filled(t.Page(300, 300), t.Page(400, 250), 0.2, 0.6, 1.0);
             t.RenderWhole();
             t.Tool(1, 6);
             t.ClickAt(350, 275);
             t.Mouse(500, 450, 0);
             t.Mouse(500, 450, MK_LBUTTON);
             t.Mouse(520, 470, MK_LBUTTON);
             t.Mouse(520, 470, 0);
         }},
        {"a band over empty page let go with nothing selected", 100.0,
         [](PageRedrawTest& t) {
             t.Filled(t.Page(300, 300), t.Page(420, 240), 0.2, 0.6, 1.0);
             t.RenderWhole();
             t.Tool(1, 6);
             t.Mouse(302, 302, 0);
             t.Mouse(302, 302, MK_LBUTTON);
             t.Mouse(292, 305, MK_LBUTTON);
             t.Mouse(296, 314, MK_LBUTTON);
             t.Mouse(296, 314, 0);
         }},
        {"beside a group holding a shadowed text, over other shapes", 100.0,
         [](PageRedrawTest& t) {
             const CTreeNodeRef n = t.TypeNewText(200, 340, "groupe");
             ASSERT_TRUE(n.IsValid());
             Shadow(CGraObjectRef(n->RetObject()), 4.0, 16.0);
             t.Filled(t.Page(190, 360), t.Page(230, 345), 0.2, 0.6, 1.0);
             t.RenderWhole();
             t.Mouse(170, 370, 0);
             t.Tool(1, 6);
             t.Mouse(170, 370, MK_LBUTTON);
             t.Mouse(260, 330, MK_LBUTTON);
             t.Mouse(300, 325, MK_LBUTTON);
             t.Mouse(300, 325, 0);
             ASSERT_TRUE(t.View()->RunCommand("SelectGroup"));
             t.RenderWhole();
             t.Filled(t.Page(225, 305), t.Page(240, 280), 1.0, 0.5, 0.0);
             t.RenderWhole();
             t.TypeNewText(200, 310, "mwmw");
             t.Tap(VK_BACK, 0x0E);
             t.Tap(VK_BACK, 0x0E);
         }},
        {"the view scrolling sideways as the caret goes on", 400.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(600, 400, "abc");
             t.Mouse(610, 390, 0);
             t.Type("defghijklmnopqrstuvwxyz abcdefghij");
             t.Ticks(2);
             for (int i = 0; i < 6; ++i)
                 t.Tap(VK_BACK, 0x0E);
         }},
        {"a group of a text ending in spaces, under the selection tool", 100.0,
         [](PageRedrawTest& t) { t.RestOnGroupedText(200, 300, 60, 0, false); }},
        {"a group of a tilted text ending in spaces, in a group", 100.0,
         [](PageRedrawTest& t) { t.RestOnGroupedText(200, 330, 60, 40, true); }},
        {"a group of a text ending in spaces at 400 %", 400.0,
         [](PageRedrawTest& t) { t.RestOnGroupedText(200, 300, 60, 0, false); }},
        {"a click on a corner's handle beside the guides' crossing", 100.0,
         [](PageRedrawTest& t) {
             t.Filled(t.Page(300, 300), t.Page(340, 280), 0.2, 0.6, 1.0);
             const DPoint crossing = t.Page(303, 303);
             t.Doc()->AddGuide(true, crossing.y + t.Doc()->GetPageHeight() / 2.0);
             t.Doc()->AddGuide(false, crossing.x + t.Doc()->GetPageWidth() / 2.0);
             t.RenderWhole();
             t.Tool(1, 6);
             t.ClickAt(320, 290);
             // The handle snaps onto the crossing.
             t.ClickAt(301, 299);
         }},
        {"tools switched with the pointer resting on the line in editing", 100.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(200, 300, "outil");
             t.Mouse(205, 295, 0);
             t.Ticks(1);
             for (const int tool : {6, 7, 11, 7}) {
                 t.Tool(tool == 6 || tool == 7 ? 1 : 0, tool);
                 t.Ticks(1);
             }
         }},
        {"typing at 50 %", 50.0,
         [](PageRedrawTest& t) {
             t.TypeNewText(300, 300, "petit");
             t.Mouse(305, 298, 0);
             t.Ticks(2);
             t.Type("s mots");
             t.Tap(VK_BACK, 0x0E);
         }},
        // Over a selection of several, the hover draws every selected
        // object's outline: an arc's whole frame and radii reach outside
        // its box.
        {"a rectangle, an open arc and a pie selected, hovered and left", 100.0,
         [](PageRedrawTest& t) {
             // The arc's frame reaches below every box, the pie's above.
             t.Filled(t.Page(300, 300), t.Page(360, 260), 0.2, 0.6, 1.0);
             t.Arc(t.Page(450, 300), 20.0, 0.0, 1.5, 223);
             t.Arc(t.Page(250, 250), 15.0, 3.2, 4.6, 225);
             t.RenderWhole();
             t.Tool(1, 6);
             t.Drag(170, 330, 550, 200);
             EXPECT_EQ(t.View()->RetSelectObject()->GetSelectedCount(), 3);
             for (const auto& at :
                  {std::pair<int, int>{330, 280}, {600, 500}, {330, 280}, {300, 280}, {650, 520}}) {
                 t.Mouse(at.first, at.second, 0);
                 t.Ticks(2);
             }
             // The selection let go.
             t.ClickAt(650, 520);
             t.Ticks(1);
         }},
        // A curve or a polyline of one vertex is outlined by a cross
        // around its vertex, wider than its box.
        {"a rectangle and chains of one vertex selected, hovered and left", 100.0,
         [](PageRedrawTest& t) {
             t.Filled(t.Page(300, 300), t.Page(360, 260), 0.2, 0.6, 1.0);
             const DPoint curveAt = t.Page(420, 280), lineAt = t.Page(250, 260);
             CGraPolyCurveRef curve = Make<CGraPolyCurveRef>();
             curve->SetPoints(&curveAt, 1);
             const CTreeNodeRef curveNode = t.Put(CGraObjectRef(curve));
             CGraPolyLineRef line = Make<CGraPolyLineRef>();
             line->SetPoints(&lineAt, 1);
             const CTreeNodeRef lineNode = t.Put(CGraObjectRef(line));
             t.RenderWhole();
             t.Tool(1, 6);
             // A band does not take a lone vertex: the chains are added.
             t.ClickAt(330, 280);
             t.View()->RetSelectObject()->AddToSelection(curveNode);
             t.View()->RetSelectObject()->AddToSelection(lineNode);
             t.RenderWhole();
             EXPECT_EQ(t.View()->RetSelectObject()->GetSelectedCount(), 3);
             for (const auto& at :
                  {std::pair<int, int>{330, 280}, {600, 500}, {330, 280}, {650, 520}}) {
                 t.Mouse(at.first, at.second, 0);
                 t.Ticks(2);
             }
             t.ClickAt(650, 520);
             t.Ticks(1);
         }},
        {"the hover frame of every tool", 100.0,
         [](PageRedrawTest& t) {
             t.Filled(t.Page(300, 300), t.Page(400, 250), 0.2, 0.6, 1.0);
             t.RenderWhole();
             t.TypeNewText(200, 400, "survol");
             t.Mouse(500, 500, 0);
             t.Tool(1, 6);
             t.ClickAt(350, 275);
             for (const int tool : {6, 7, 10, 11, 12, 13, 14, 15, 16, 18}) {
                 t.step = "tool " + std::to_string(tool);
                 if (tool == 6 || tool == 7)
                     t.Tool(1, tool);
                 else
                     t.Tool(0, tool);
                 for (const auto& at : {std::pair<int, int>{350, 275},
                                        {300, 300},
                                        {400, 250},
                                        {210, 397},
                                        {500, 500}}) {
                     t.Mouse(at.first, at.second, 0);
                     t.Ticks(2);
                 }
             }
         }},
    };
    for (const Sequence& s : table) {
        SCOPED_TRACE(s.name);
        step = s.name;
        checking = false;
        View()->NewDocument();
        Pump();
        View()->SetZoomFactor(s.zoom / 100.0, true);
        View()->SetRenderNeeded(true);
        View()->RefreshDisplay(true);
        Pump();
        checking = true;
        s.run(*this);
        // Off the view: no hover, no reticle for the next sequence.
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checks, 300);
}

// A group whose node holds two children that hold the group itself (as
// no reading lets in, made here in memory) and a rectangle: hovered alone
// and within a selection of several, drawn and closed, each walk of its
// members meets it again as a group without members, once.
TEST_F(PageRedrawTest, AGroupHoldingItselfTwiceIsHoveredDrawnAndClosed)
{
    View()->NewDocument();
    Pump();
    const CTreeNodeRef rect = Filled(Page(300, 300), Page(360, 260), 0.2, 0.6, 1.0);
    Filled(Page(420, 300), Page(460, 270), 1.0, 0.5, 0.0);
    CTreeNodeRef layer;
    View()->RetSelectObject()->GetEditParent(layer);
    const CGraGroupRef group = Make<CGraGroupRef>();
    const CTreeNodeRef own = Make<CTreeNodeRef>();
    own->InsertFirstChild(layer);
    rect->Unlink();
    rect->InsertLastChild(own);
    for (int i = 0; i < 2; ++i) {
        CTreeNodeRef again = Make<CTreeNodeRef>();
        again->InsertLastChild(own);
        again->RetObject() = group;
    }
    own->SetObject(group);
    CGraPortRef port = View()->RetMainPort();
    group->UpdateBoundingBox(port);
    RenderWhole();
    Tool(1, 6);
    const ZuRect b = WindowBox(own);
    const int edge = int(b.X1()) + 1, middle = int(b.Y1() + b.Y2()) / 2;
    Mouse(edge, middle, 0);
    Ticks(2);
    // The group and the other rectangle in a band: each outline drawn.
    Drag(270, 320, 480, 240);
    EXPECT_EQ(View()->RetSelectObject()->GetSelectedCount(), 2);
    Mouse(edge, middle, 0);
    Ticks(2);
    Mouse(600, 500, 0);
    Ticks(1);
    View()->NewDocument();
    PumpChecked();
    EXPECT_EQ(failures, 0);
}

// An edit that changes what an object shows and renders nothing leaves the
// screen showing the object as it was: the check sees the difference, even
// though the page was found whole before and nothing was rendered since.
TEST_F(PageRedrawTest, TheCheckSeesAnEditThatRenderedNothing)
{
    View()->NewDocument();
    Pump();
    const CTreeNodeRef n = Filled(Page(300, 300), Page(400, 250), 0.2, 0.6, 1.0);
    RenderWhole();
    CPageView::RedrawDifference d;
    ASSERT_EQ(Differences(d), 0);
    CColorDefRef red = Make<CColorDefRef>();
    red->SetRGB(1.0, 0.0, 0.0);
    ASSERT_TRUE(CGraObjectRef(n->RetObject())->SetDefinition(25, red));
    EXPECT_GT(Differences(d), 2000);
    // Inside the rectangle: the blue shown where red is due.
    EXPECT_LT(d.shown >> 16, 0x40u);
    EXPECT_EQ(d.shown & 0xFF, 0xFFu);
    EXPECT_EQ(d.whole, 0xFF0000u);
    RenderWhole();
    EXPECT_EQ(Differences(d), 0);
    EXPECT_EQ(failures, 0);
}

namespace {

// What a step sends the screen, beside the whole-redraw check of every
// event: the areas put, in window points.
class PageSendTest : public PageRedrawTest {
public:
    std::vector<ZuRect> Sent(const std::function<void()>& step)
    {
        std::vector<W32_HeadlessPut> puts;
        W32_HeadlessRecordPuts(&puts);
        step();
        W32_HeadlessRecordPuts(nullptr);
        ZuRect frame;
        Window()->GetFrameGeometry(frame);
        std::vector<ZuRect> out;
        for (const W32_HeadlessPut& put : puts) {
            EXPECT_EQ(put.hwnd, Hwnd(Window()));
            out.emplace_back(put.rect.left + frame.X1(), put.rect.top + frame.Y1(),
                             put.rect.right - 1 + frame.X1(), put.rect.bottom - 1 + frame.Y1());
        }
        return out;
    }
    // The window pixels of an object's box and the few around it that its
    // hover frame's pens reach.
    ZuRect FrameOf(const CTreeNodeRef& n)
    {
        const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
        DPoint low{b.x1, b.y2}, high{b.x2, b.y1};
        View()->PageToView(low);
        View()->PageToView(high);
        ZuRect r(std::floor(low.x) - 6, std::floor(low.y) - 6, std::ceil(high.x) + 6,
                 std::ceil(high.y) + 6);
        r *= View()->RetBox();
        return r;
    }
    // The reticle's lines, a few pixels either side, while they show.
    void AddReticle(std::vector<ZuRect>& to)
    {
        if (!View()->RetInput().reticleShown ||
            !View()->RetView()->switches[CView::RETICULE_VISIBLE])
            return;
        const ZuRect view = View()->RetBox();
        DPoint at = View()->RetInput().reticle;
        View()->PageToView(at);
        const double x = std::floor(at.x), y = std::floor(at.y);
        to.emplace_back(view.X1(), y - 3, view.X2(), y + 3);
        to.emplace_back(x - 3, view.Y1(), x + 3, view.Y2());
    }
    // Whether every pixel of r lies in one of the areas.
    static bool Covered(const ZuRect& r, const std::vector<ZuRect>& areas)
    {
        for (double y = r.Y1(); y <= r.Y2(); ++y)
            for (double x = r.X1(); x <= r.X2(); ++x)
                if (std::none_of(areas.begin(), areas.end(),
                                 [&](const ZuRect& a) { return a.IsInside(x, y); }))
                    return false;
        return true;
    }
    static std::string Text(const ZuRect& r)
    {
        return std::to_string(int(r.X1())) + "," + std::to_string(int(r.Y1())) + " " +
               std::to_string(int(r.DX())) + "x" + std::to_string(int(r.DY()));
    }
    // Each put within the areas.
    static void ExpectWithin(const std::vector<ZuRect>& sent, const std::vector<ZuRect>& areas)
    {
        for (const ZuRect& r : sent)
            EXPECT_TRUE(Covered(r, areas)) << "put " << Text(r);
    }
    static bool Meets(const std::vector<ZuRect>& sent, const ZuRect& area)
    {
        return std::any_of(sent.begin(), sent.end(), [&](const ZuRect& r) {
            ZuRect both = r;
            both *= area;
            return !both.IsEmpty();
        });
    }
    // Two filled rectangles side by side, the first then the second chosen
    // as `selected` says (0 none, 1 the first, 2 both, the second by a
    // click with Control), and the tool.
    void TwoRectangles(int selected, int page, int tool)
    {
        a = Filled(Page(300, 380), Page(380, 300), 0.2, 0.6, 1.0);
        b = Filled(Page(430, 380), Page(510, 300), 1.0, 0.5, 0.0);
        step = "two rectangles rendered";
        RenderWhole();
        step = "selection tool";
        Tool(1, 6);
        step = "click on empty page: motion";
        Mouse(340, 460, 0);
        step = "click on empty page: press";
        Mouse(340, 460, MK_LBUTTON);
        step = "click on empty page: release";
        Mouse(340, 460, 0);
        step = "clicks that select";
        if (selected >= 1)
            ClickAt(340, 340);
        if (selected >= 2) {
            Key(VK_CONTROL, 0x1D, true);
            ClickAt(470, 340);
            Key(VK_CONTROL, 0x1D, false);
        }
        ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), selected);
        Tool(page, tool);
    }
    // The frames of the two together.
    ZuRect Both()
    {
        ZuRect r = FrameOf(a);
        r += FrameOf(b);
        return r;
    }
    CTreeNodeRef a, b;
};

} // namespace

// A motion that brings the pointer onto an object, from one object onto
// another and off it sends the screen the hover frames that go and come,
// with the reticle's lines and the status line's coordinates, not the
// view: with the selection tool and a drawing tool (which frames selected
// objects only), with a selection of one and of two (whose outlines march
// with the frame), the reticle shown and hidden. Every event leaves the
// screen as a whole redraw leaves it.
TEST_F(PageSendTest, AMotionOntoAnotherObjectSendsTheFramesThatChange)
{
    const struct Row {
        const char* name;
        int selected, page, tool;
        bool reticle;
    } rows[] = {
        {"selection tool", 0, 1, 6, false},
        {"selection tool, the reticle shown", 0, 1, 6, true},
        {"selection tool, the first selected", 1, 1, 6, true},
        {"selection tool, both selected", 2, 1, 6, false},
        {"rectangle tool, the first selected", 1, 0, 11, true},
        {"rectangle tool, both selected", 2, 0, 11, false},
    };
    const ZuRect field = Main()->RetInfoTag(0)->RetBox();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        checking = false;
        View()->NewDocument();
        Pump();
        View()->RetView()->switches[CView::RETICULE_VISIBLE] = row.reticle;
        checking = true;
        TwoRectangles(row.selected, row.page, row.tool);
        // Empty page, the first, the second, the gap between, the first,
        // empty page.
        const struct {
            int x, y;
            int on; // 0 none, 1 the first, 2 the second
        } path[] = {{340, 460, 0}, {340, 340, 1}, {470, 340, 2},
                    {405, 340, 0}, {341, 342, 1}, {340, 460, 0}};
        for (const auto& at : path) {
            SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
            step =
                std::string(row.name) + ", to " + std::to_string(at.x) + "," + std::to_string(at.y);
            const CTreeNodeRef was = View()->RetInput().hoverNode;
            std::vector<ZuRect> areas{field};
            AddReticle(areas);
            const std::vector<ZuRect> sent = Sent([&] { Mouse(at.x, at.y, 0); });
            const CTreeNodeRef now = View()->RetInput().hoverNode;
            // The selection tool frames every object, a drawing tool the
            // selected ones only; within the box of a selection of two,
            // the first of them.
            CTreeNodeRef expected;
            if (row.selected == 2 && at.x > 300 && at.x < 510 && at.y > 300 && at.y < 380)
                expected = a;
            else if (at.on != 0 && (row.tool == 6 || at.on <= row.selected))
                expected = at.on == 1 ? a : b;
            EXPECT_EQ(now, expected);
            AddReticle(areas);
            // The frame over one of a selection of two marches over both
            // and what lies between.
            for (const CTreeNodeRef& n : {was, now})
                if (n.IsValid())
                    areas.push_back(row.selected == 2 ? Both() : FrameOf(n));
            ExpectWithin(sent, areas);
            for (const CTreeNodeRef& n : {was, now})
                EXPECT_TRUE(n.IsInvalid() || was == now || Meets(sent, FrameOf(n)))
                    << "the frame was not sent";
        }
    }
    EXPECT_EQ(failures, 0);
}

// A gesture held with the pointer still costs what moves on the screen:
// at each tick a band sends the pixels along its four sides (its dashes
// march), the right button the frame of the object it holds; a drawing
// held inside the view stops the tick and sends nothing; held past the
// view's edge, the view scrolls at each tick. Each tick leaves the screen
// as a whole redraw leaves it.
TEST_F(PageSendTest, AGestureHeldStillSendsWhatMovesAndNoMore)
{
    enum Held { BAND, DRAWING, RIGHT, PAST_THE_EDGE };
    const struct Row {
        const char* name;
        Held held;
        int page, tool;
        unsigned button;
    } rows[] = {
        {"a band", BAND, 1, 6, MK_LBUTTON},
        {"a rectangle drawn", DRAWING, 0, 11, MK_LBUTTON},
        {"the right button on a rectangle", RIGHT, 1, 6, MK_RBUTTON},
        {"a rectangle drawn past the view's right edge", PAST_THE_EDGE, 0, 11, MK_LBUTTON},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        // The set-up is not checked: the ticks are (the check draws the
        // page afresh beside each step).
        checking = false;
        View()->NewDocument();
        Pump();
        const CTreeNodeRef rect = Filled(Page(300, 380), Page(380, 300), 0.2, 0.6, 1.0);
        RenderWhole();
        Tool(row.page, row.tool);
        // Pressed on the rectangle to hold it with the right button, on
        // empty page for the rest.
        const bool onRect = row.held == RIGHT;
        const int x1 = onRect ? 340 : 250, y1 = onRect ? 340 : 450;
        const int x2 = row.held == PAST_THE_EDGE ? int(View()->RetBox().X2()) + 20
                       : onRect                  ? x1 + 20
                                                 : x1 + 200;
        const int y2 = onRect ? 320 : 260;
        Mouse(x1, y1, 0);
        Mouse(x1, y1, row.button);
        Mouse((x1 + x2) / 2, (y1 + y2) / 2, row.button);
        Mouse(x2, y2, row.button);
        ASSERT_EQ(View()->RetInput().rubberBand, row.held == BAND);
        Ticks(1);
        checking = true;
        const double scrolled = View()->RetView()->x;
        const unsigned renders = View()->RetRenderCount();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const unsigned clears = View()->RetFeedbackClearCount();
            const std::vector<ZuRect> sent = Sent([&] { Ticks(1); });
            switch (row.held) {
            case BAND: {
                // The band's sides, a few pixels either side of its lines.
                const std::vector<ZuRect> sides = {
                    ZuRect(x1 - 6, y2 - 6, x2 + 6, y2 + 6), ZuRect(x1 - 6, y1 - 6, x2 + 6, y1 + 6),
                    ZuRect(x1 - 6, y2 - 6, x1 + 6, y1 + 6), ZuRect(x2 - 6, y2 - 6, x2 + 6, y1 + 6)};
                ExpectWithin(sent, sides);
                EXPECT_GT(View()->RetFeedbackClearCount(), clears) << "the dashes do not march";
                EXPECT_TRUE(View()->IsAutoScrolling());
                break;
            }
            case RIGHT:
                ExpectWithin(sent, {FrameOf(rect)});
                EXPECT_TRUE(Meets(sent, FrameOf(rect))) << "the dashes do not march";
                EXPECT_TRUE(View()->IsAutoScrolling());
                break;
            case DRAWING:
                EXPECT_TRUE(sent.empty());
                EXPECT_FALSE(View()->IsAutoScrolling());
                break;
            case PAST_THE_EDGE:
                EXPECT_TRUE(View()->IsAutoScrolling());
                break;
            }
        }
        if (row.held == PAST_THE_EDGE)
            EXPECT_GT(View()->RetView()->x, scrolled + 2e-3) << "the view does not scroll";
        else
            EXPECT_EQ(View()->RetRenderCount(), renders);
        checking = false;
        Mouse(x2, y2, 0);
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

// The pointer resting on an object: once a round of the frame's dashes is
// known, each tick runs nothing through the interpreter and sends the
// screen the pixels where the steps differ (the dashes along the frame,
// the object's outline and its construction lines), not the frame's whole
// area: over a selected circle, whose outline and radii march inside the
// frame, and over a line of text
// with the text tool. Each tick measured leaves the screen as a whole
// redraw leaves it.
TEST_F(PageSendTest, ARestOnAnObjectSendsWhereTheDashesMove)
{
    enum Shape { CIRCLE, TEXT };
    const struct Row {
        const char* name;
        Shape shape;
        double most; // of the frame's area, sent at a tick
    } rows[] = {
        {"a selected circle", CIRCLE, 0.75},
        {"a line of text under the text tool", TEXT, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        // The set-up and the first round are not checked: the steps
        // measured are (the check draws the page afresh beside each).
        checking = false;
        View()->NewDocument();
        Pump();
        CTreeNodeRef n;
        switch (row.shape) {
        case CIRCLE:
            n = Arc(Page(350, 350), 35.0, 0.0, 2.0 * M_PI, 225);
            break;
        case TEXT:
            n = TypeNewText(250, 350, "marche");
            ASSERT_TRUE(View()->RunCommand("EndSelected"));
            PumpChecked();
            break;
        }
        ASSERT_TRUE(n.IsValid());
        RenderWhole();
        int x = 0, y = 0;
        Middle(n, x, y);
        if (row.shape != TEXT) {
            Tool(1, 6);
            ClickAt(x, y);
            ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
        }
        // Off the handles in the middle.
        Mouse(x + 7, y + 5, 0);
        Mouse(x + 8, y + 5, 0);
        ASSERT_EQ(View()->RetInput().hoverNode, n);
        const ZuRect area = View()->HoverFrameArea(n);
        // A round of steps, drawn as they come.
        Ticks(9);
        checking = true;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const unsigned clears = View()->RetFeedbackClearCount();
            const std::vector<ZuRect> sent = Sent([&] { Ticks(1); });
            double pixels = 0.0;
            for (const ZuRect& r : sent)
                pixels += r.DX() * r.DY();
            EXPECT_GT(pixels, 0.0) << "the dashes do not march";
            EXPECT_LE(pixels, row.most * area.DX() * area.DY()) << "area " << Text(area);
            EXPECT_EQ(View()->RetFeedbackClearCount(), clears + 1);
            ExpectWithin(sent, {area});
        }
        // Nor does the round of steps after run anything.
        checking = false;
        const unsigned long runs = GSRetLib()->RetRunCount();
        Ticks(8);
        EXPECT_EQ(GSRetLib()->RetRunCount(), runs);
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

// The pointer resting on an object larger than the view, at the deepest
// zoom: the frame's area is the whole view. Once a round of the dashes is
// known, a tick where no dash of the frame lies in the view (the view
// inside the object, its frame and outline beyond every edge) erases,
// draws and sends nothing; where some do (the circle's outline across the
// view, the rectangle's corner, whose frame's area ends in the view), only
// the pixels along them go to the screen, not the view. Selected with the selection tool and hovered only; each tick
// measured leaves the screen as a whole redraw leaves it.
TEST_F(PageSendTest, ARestOnAnObjectLargerThanTheViewSendsOnlyDashesInView)
{
    enum Shape { RECTANGLE, CIRCLE };
    enum Seen { INSIDE, CORNER, OUTLINE };
    const struct Row {
        const char* name;
        Shape shape;
        Seen seen;
        bool selected;
    } rows[] = {
        {"a selected rectangle around the view", RECTANGLE, INSIDE, true},
        {"a rectangle around the view, hovered", RECTANGLE, INSIDE, false},
        {"a selected circle around the view", CIRCLE, INSIDE, true},
        {"a selected rectangle's corner in the view", RECTANGLE, CORNER, true},
        {"a rectangle's corner in the view, hovered", RECTANGLE, CORNER, false},
        {"a selected circle's outline across the view", CIRCLE, OUTLINE, true},
        {"a circle's outline across the view, hovered", CIRCLE, OUTLINE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        checking = false;
        View()->NewDocument();
        Pump();
        // At 100 %: a rectangle 30 mm a side, a circle 30 mm across.
        const DPoint middle = Page(350, 350);
        const CTreeNodeRef n = row.shape == RECTANGLE
                                   ? Filled(DPoint{middle.x - 15.0, middle.y - 15.0},
                                            DPoint{middle.x + 15.0, middle.y + 15.0}, 0.2, 0.6, 1.0)
                                   : Arc(middle, 15.0, 0.0, 2.0 * M_PI, 225);
        ASSERT_TRUE(n.IsValid());
        RenderWhole();
        Tool(1, 6);
        if (row.selected) {
            int x = 0, y = 0;
            Middle(n, x, y);
            ClickAt(x + 7, y + 5);
            ASSERT_EQ(View()->RetSelectObject()->GetSelectedCount(), 1);
        }
        Mouse(5, 5, 0);
        // The deepest zoom (100 pixels a millimetre), the view centred
        // inside the object (the circle's radius along its first angle
        // 6 mm off), on the rectangle's corner less 2 mm, or on the
        // circle's outline at 45 degrees (its box's corner 5 mm away).
        DPoint on = middle;
        if (row.seen == INSIDE && row.shape == CIRCLE)
            on = DPoint{middle.x - 5.0, middle.y + 6.0};
        else if (row.seen == CORNER)
            on = DPoint{middle.x + 13.0, middle.y + 13.0};
        else if (row.seen == OUTLINE)
            on = DPoint{middle.x + 15.0 / std::sqrt(2.0) - 0.5,
                        middle.y + 15.0 / std::sqrt(2.0) - 0.5};
        View()->SetZoomFactor(CPageView::ZOOM_MAX, true);
        View()->CentreOn(on);
        RenderWhole();
        const ZuRect view = View()->RetBox();
        DPoint at = on;
        View()->PageToView(at);
        ASSERT_TRUE(view.IsInside(at.x, at.y));
        Mouse(int(at.x) - 20, int(at.y) - 20, 0);
        Mouse(int(at.x) - 21, int(at.y) - 20, 0);
        ASSERT_EQ(View()->RetInput().hoverNode, n);
        // The rectangle's frame ends in the view at its corner: its area
        // is a part of the view, the others' the whole view.
        ASSERT_EQ(View()->HoverFrameArea(n) == view, row.seen != CORNER) << "the frame's area";
        // A round of steps, drawn as they come.
        Ticks(9);
        checking = true;
        // Where the dashes lie: along the rectangle's two sides in view, a
        // few pixels either side.
        DPoint corner{middle.x + 15.0, middle.y + 15.0};
        View()->PageToView(corner);
        const std::vector<ZuRect> sides = {
            ZuRect(view.X1(), std::floor(corner.y) - 6, view.X2(), std::ceil(corner.y) + 6),
            ZuRect(std::floor(corner.x) - 6, view.Y1(), std::ceil(corner.x) + 6, view.Y2())};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const unsigned clears = View()->RetFeedbackClearCount();
            const std::vector<ZuRect> sent = Sent([&] { Ticks(1); });
            double pixels = 0.0;
            for (const ZuRect& r : sent)
                pixels += r.DX() * r.DY();
            if (row.seen == INSIDE) {
                EXPECT_TRUE(sent.empty()) << sent.size() << " puts, " << pixels << " pixels";
                EXPECT_EQ(View()->RetFeedbackClearCount(), clears) << "the feedback was drawn";
                continue;
            }
            EXPECT_GT(pixels, 0.0) << "the dashes do not march";
            EXPECT_LE(pixels, 0.25 * view.DX() * view.DY()) << "view " << Text(view);
            EXPECT_EQ(View()->RetFeedbackClearCount(), clears + 1);
            if (row.seen == CORNER)
                ExpectWithin(sent, sides);
            else
                ExpectWithin(sent, {view});
        }
        // Nor does the round of steps after run anything.
        checking = false;
        const unsigned long runs = GSRetLib()->RetRunCount();
        Ticks(8);
        EXPECT_EQ(GSRetLib()->RetRunCount(), runs);
        // The steps are kept as what differs from the first: about one
        // image of the frame's area, not one a step.
        const ZuRect kept = View()->HoverFrameArea(n);
        EXPECT_LE(double(View()->RetHoverStepBytes()), 1.5 * kept.DX() * kept.DY() * 3)
            << "area " << Text(kept);
        if (row.seen == INSIDE) {
            // Nothing of the frame marches in the view: the tick stopped
            // (nothing wakes the program), the hover stays.
            EXPECT_FALSE(View()->IsAutoScrolling()) << "the tick runs on with nothing to march";
            EXPECT_EQ(View()->RetInput().hoverNode, n);
            // The view scrolled on to where the frame shows: the tick
            // wakes with what is composed, and the dashes march there.
            const DPoint there = row.shape == RECTANGLE
                                     ? DPoint{middle.x + 13.0, middle.y + 13.0}
                                     : DPoint{middle.x + 15.0 / std::sqrt(2.0) - 0.5,
                                              middle.y + 15.0 / std::sqrt(2.0) - 0.5};
            View()->CentreOn(there);
            RenderWhole();
            EXPECT_TRUE(View()->IsAutoScrolling()) << "the tick sleeps on after a scroll";
            Ticks(9);
            checking = true;
            const std::vector<ZuRect> sent = Sent([&] { Ticks(1); });
            EXPECT_FALSE(sent.empty()) << "the dashes do not march after the scroll";
            EXPECT_TRUE(View()->IsAutoScrolling());
            checking = false;
        }
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

// A zoom typed or a scroll, and then the pointer onto an object: its hover
// frame is drawn where the object now is, not where it stood before (at
// the old zoom about the old middle, or before the scroll). At the deepest
// zoom, with the view inside the object, nothing of the frame is in the
// view, and the feedback holds no ink. Each event leaves the screen as a
// whole redraw leaves it.
TEST_F(PageSendTest, AHoverAfterAZoomOrAScrollFramesTheObjectWhereItIs)
{
    enum Change { ZOOM, SCROLL };
    const struct Row {
        const char* name;
        Change change;
    } rows[] = {
        {"the deepest zoom typed", ZOOM},
        {"a scroll", SCROLL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        checking = false;
        View()->NewDocument();
        Pump();
        const DPoint middle = Page(350, 350);
        const CTreeNodeRef n = Filled(DPoint{middle.x - 15.0, middle.y - 15.0},
                                      DPoint{middle.x + 15.0, middle.y + 15.0}, 0.2, 0.6, 1.0);
        View()->CentreOn(middle);
        RenderWhole();
        Tool(1, 6);
        // Hovered once, then left: the feedback port knows this view.
        int x = 0, y = 0;
        Middle(n, x, y);
        Mouse(x, y, 0);
        ASSERT_EQ(View()->RetInput().hoverNode, n);
        Mouse(5, 5, 0);
        ASSERT_TRUE(View()->RetInput().hoverNode.IsInvalid());
        if (row.change == ZOOM)
            View()->SetZoom(3527.0 * CPageView::ZOOM_100, true);
        else
            View()->SetScrollX(View()->RetScrollX() + 0.02);
        PumpChecked();
        checking = true;
        Middle(n, x, y);
        ASSERT_TRUE(View()->RetBox().IsInside(x, y));
        Mouse(x + 3, y + 2, 0);
        ASSERT_EQ(View()->RetInput().hoverNode, n);
        // Where the feedback has ink, in the window's pixels.
        const ZuRect view = View()->RetBox();
        const int w = int(view.DX()), h = int(view.DY());
        const int pitch = (w + 31) / 32 * 4;
        std::vector<unsigned char> bits(size_t(pitch) * size_t(h), 0);
        View()->RetInteractionContext()->CopyTo1Bit(0, 0, w, h, bits.data(), pitch);
        const int blank = bits[0] >> 7 & 1;
        ZuRect ink;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                if ((bits[size_t(py) * size_t(pitch) + size_t(px / 8)] >> (7 - px % 8) & 1) !=
                    blank)
                    ink += ZuRect(view.X1() + px, view.Y1() + py, view.X1() + px, view.Y1() + py);
        if (row.change == ZOOM) {
            EXPECT_TRUE(ink.IsEmpty()) << "ink at " << Text(ink);
        } else {
            EXPECT_FALSE(ink.IsEmpty());
            ExpectWithin({ink}, {FrameOf(n)});
        }
        checking = false;
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

// Shift pressed and let go with the pointer resting on the page: the
// hover frame of an object under the pointer goes and comes back, and
// nothing else is sent; on a selected object's handle, between objects or
// on a selected object whose selection shows its box, nothing changes and
// nothing is sent. The selection's handles are drawn from the nodes known,
// without a walk over the page's objects. Every event leaves the screen as
// a whole redraw leaves it.
TEST_F(PageSendTest, AShiftPressSendsWhatItChanges)
{
    const struct Row {
        const char* name;
        int selected;
        int x, y;
        bool framed; // whether a hover frame shows without Shift
    } rows[] = {
        {"nothing selected, on an object", 0, 340, 340, true},
        {"nothing selected, between objects", 0, 405, 340, false},
        {"the first selected, on the second", 1, 470, 340, true},
        {"the first selected, on the first", 1, 341, 342, true},
        {"the first selected, on its corner's handle", 1, 300, 300, false},
        {"the first selected, between objects", 1, 405, 460, false},
        {"both selected, on the second", 2, 470, 340, true},
    };
    const ZuRect field = Main()->RetInfoTag(0)->RetBox();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        step = row.name;
        checking = false;
        View()->NewDocument();
        Pump();
        View()->RetView()->switches[CView::RETICULE_VISIBLE] = true;
        checking = true;
        TwoRectangles(row.selected, 1, 6);
        Mouse(row.x - 1, row.y, 0);
        Mouse(row.x, row.y, 0);
        const CTreeNodeRef hover = View()->RetInput().hoverNode;
        ASSERT_EQ(hover.IsValid(), row.framed);
        const unsigned long long walks = View()->RetHandleWalkCount();
        for (const bool down : {true, false}) {
            SCOPED_TRACE(down ? "press" : "release");
            step = std::string(row.name) + (down ? ", Shift pressed" : ", Shift let go");
            std::vector<ZuRect> areas{field};
            AddReticle(areas);
            const std::vector<ZuRect> sent = Sent([&] { Key(VK_SHIFT, 0x2A, down); });
            AddReticle(areas);
            EXPECT_EQ(View()->RetInput().hoverNode, down ? CTreeNodeRef() : hover);
            if (!row.framed) {
                EXPECT_TRUE(sent.empty()) << "put " << (sent.empty() ? "" : Text(sent[0]));
                continue;
            }
            areas.push_back(row.selected == 2 ? Both() : FrameOf(hover));
            ExpectWithin(sent, areas);
            EXPECT_TRUE(Meets(sent, FrameOf(hover))) << "the frame was not sent";
        }
        EXPECT_EQ(View()->RetHandleWalkCount(), walks);
    }
    EXPECT_EQ(failures, 0);
}

namespace {

// Input on the page drawn at random, from a seed: pointer motions over
// the page, its objects, their handles and the guides, with every tool, the
// reticle shown and hidden, clicks, short drags, keys into a line of text
// and resting ticks. With `arcs`, a small open arc and a small pie lie
// beside the rectangles, and some drags reach far: with the selection
// tool, bands that may select several objects, which a hover outlines.
void RandomSequence(PageRedrawTest& t, unsigned seed, int events, bool arcs)
{
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    t.Filled(t.Page(300, 300), t.Page(420, 240), 0.2, 0.6, 1.0);
    t.Filled(t.Page(380, 330), t.Page(460, 280), 1.0, 0.5, 0.0);
    if (arcs) {
        t.Arc(t.Page(500, 300), 6.0, 0.3, 2.0, 223);
        t.Arc(t.Page(520, 320), 5.0, 3.5, 5.5, 225);
    }
    t.RenderWhole();
    const CTreeNodeRef text = t.TypeNewText(250, 400, "hasard");
    if (text.IsValid()) {
        PageRedrawTest::Shadow(CGraObjectRef(text->RetObject()), 4.0, -4.0);
        CGraPortRef port = t.View()->RetMainPort();
        CGraObjectRef(text->RetObject())->UpdateBoundingBox(port);
    }
    t.Doc()->AddGuide(true, t.Page(0, 260).y);
    t.Doc()->AddGuide(false, t.Page(350, 0).x);
    t.View()->RetView()->switches[CView::SHOW_GUIDES] = true;
    t.RenderWhole();
    // Places worth the pointer's visit: the objects' corners and middles,
    // the text, the guides, and empty page.
    std::vector<std::pair<int, int>> spots = {{300, 300}, {420, 240}, {360, 270}, {380, 330},
                                              {460, 280}, {420, 305}, {255, 397}, {270, 395},
                                              {350, 260}, {350, 420}, {200, 260}, {520, 480}};
    if (arcs)
        spots.insert(spots.end(), {{500, 300}, {520, 320}, {490, 340}});
    const int tools[] = {6, 7, 10, 11, 12, 13, 14, 15, 16, 18};
    int x = 350, y = 350;
    bool held = false;
    for (int i = 0; i < events; ++i) {
        t.step = "seed " + std::to_string(seed) + " event " + std::to_string(i);
        const int what = pick(100);
        if (held && what < 60) {
            x += pick(21) - 10;
            y += pick(21) - 10;
            t.Mouse(x, y, MK_LBUTTON);
        } else if (held) {
            t.Mouse(x, y, 0);
            held = false;
        } else if (what < 40) {
            if (pick(3) == 0) {
                const auto& s = spots[size_t(pick(int(spots.size())))];
                x = s.first + pick(7) - 3;
                y = s.second + pick(7) - 3;
            } else {
                x = std::max(60, std::min(700, x + pick(41) - 20));
                y = std::max(120, std::min(600, y + pick(41) - 20));
            }
            t.Mouse(x, y, 0);
        } else if (what < 50) {
            const int tool = tools[pick(int(sizeof tools / sizeof tools[0]))];
            t.Tool(tool == 6 || tool == 7 ? 1 : 0, tool);
        } else if (what < 55) {
            CViewRef settings = t.View()->RetView();
            settings->switches[CView::RETICULE_VISIBLE] =
                !settings->switches[CView::RETICULE_VISIBLE];
            t.RenderWhole();
        } else if (what < 65) {
            t.Mouse(x, y, MK_LBUTTON);
            held = true;
        } else if (arcs && what < 70) {
            // A drag reaching far at once: with the selection tool from
            // empty page, a band that may select several objects.
            const int x1 = x, y1 = y;
            x = std::max(60, std::min(700, x + pick(161) - 80));
            y = std::max(120, std::min(600, y + pick(161) - 80));
            t.Drag(x1, y1, x, y);
        } else if (what < 80) {
            static const std::pair<UINT, UINT> keys[] = {
                {'M', 0x32},  {'A', 0x1E},   {VK_SPACE, 0x39}, {VK_BACK, 0x0E},
                {VK_LEFT, 0}, {VK_RIGHT, 0}, {VK_HOME, 0},     {VK_END, 0}};
            const auto& k = keys[pick(int(sizeof keys / sizeof keys[0]))];
            t.Tap(k.first, k.second);
        } else {
            t.Ticks(1 + pick(3));
        }
    }
    if (held)
        t.Mouse(x, y, 0);
}

// Each seed's 500 events on a new document, checked after every event.
void RunSeeds(PageRedrawTest& t, std::initializer_list<unsigned> seeds, bool arcs)
{
    for (const unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        t.checking = false;
        t.View()->NewDocument();
        t.Pump();
        t.checking = true;
        RandomSequence(t, seed, 500, arcs);
        t.Mouse(5, 5, 0);
    }
}

// The random sequences in a suite of their own: with the table, one
// process would take about two minutes under the sanitizers.
class PageRedrawRandomTest : public PageRedrawTest {};
// Each seed in a suite, a process, of its own: about 40 s each.
class PageRedrawOtherRandomTest : public PageRedrawTest {};
class PageRedrawReticleRandomTest : public PageRedrawTest {};

} // namespace

namespace {

// A pointer resting on large selected shapes, at random from a seed: a
// circle hundreds of pixels across and a pie whose slanted sides cross the
// frame, their dashes stepping in many small parts each tick. Ticks by
// the dozen, motions along and off the shapes, leaves, Shift pressed and
// let go, the other shape selected, whole redraws, the grid switched (its
// dots, across the frame's dashes, composed with no render) and the
// zoom between 100 and 110 % (where the dashes' offsets do not repeat
// exactly), each event checked against a whole redraw. Deep, the zoom
// goes to the deepest now and then, the view inside a shape (its frame
// beyond every edge, the whole view its frame's area), on the circle's
// outline, the pie's corner or slanted side: the frame clipped by the
// view, and the pointer rests around the view's middle there.
void RestSequence(PageRedrawTest& t, unsigned seed, int events, bool deep = false)
{
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const DPoint centre = t.Page(330, 330);
    const CTreeNodeRef circle = t.Arc(centre, 70.0, 0.0, 2.0 * M_PI, 225);
    const CTreeNodeRef pie = t.Arc(t.Page(420, 300), 40.0, 0.4, 4.0, 225);
    ASSERT_TRUE(circle.IsValid() && pie.IsValid());
    t.RenderWhole();
    t.Tool(1, 6);
    bool shift = false;
    // Where the view is centred at the deepest zoom: inside the circle off
    // its radius, on its middle (its radius across the view), on its
    // outline at 45 degrees, on the pie's box's corner, inside the pie
    // near its side at 0.4 radians.
    const DPoint pieCentre = t.Page(420, 300);
    const DPoint deepSpots[] = {
        DPoint{centre.x - 30.0, centre.y + 35.0},
        centre,
        DPoint{centre.x + 70.0 / std::sqrt(2.0), centre.y + 70.0 / std::sqrt(2.0)},
        DPoint{pieCentre.x + 40.0, pieCentre.y + 40.0},
        DPoint{pieCentre.x + 20.0 * std::cos(0.45), pieCentre.y + 20.0 * std::sin(0.45)},
    };
    const double deepest = CPageView::ZOOM_MAX;
    for (int i = 0; i < events; ++i) {
        t.step = "seed " + std::to_string(seed) + " event " + std::to_string(i);
        const int what = pick(100);
        const CTreeNodeRef shape = pick(2) == 0 ? circle : pie;
        int x = 0, y = 0;
        if (t.View()->RetZoom() > 10.0) {
            const ZuRect view = t.View()->RetBox();
            x = int(view.X1() + view.DX() / 2.0);
            y = int(view.Y1() + view.DY() / 2.0);
        } else {
            t.Middle(shape, x, y);
        }
        if (deep && what >= 93 && pick(2) == 0) {
            t.View()->SetZoomFactor(deepest, true);
            t.View()->CentreOn(deepSpots[pick(int(sizeof deepSpots / sizeof deepSpots[0]))]);
            t.RenderWhole();
        } else if (what < 40) {
            t.Ticks(1 + pick(12));
        } else if (what < 62) {
            t.Mouse(x + pick(61) - 30, y + pick(61) - 30, 0);
        } else if (what < 68) {
            t.Mouse(5, 5, 0);
        } else if (what < 76) {
            shift = !shift;
            t.Key(VK_SHIFT, 0x2A, shift);
        } else if (what < 84) {
            t.ClickAt(x + 3, y + 2);
        } else if (what < 88) {
            t.RenderWhole();
        } else if (what < 93) {
            CViewRef settings = t.View()->RetView();
            settings->switches[CView::SHOW_GRID] = !settings->switches[CView::SHOW_GRID];
            t.View()->Redraw(false);
            t.Ticks(1 + pick(12));
        } else {
            t.View()->SetZoomFactor(
                t.View()->RetZoomPercent() > 105.0 && t.View()->RetZoom() < 10.0 ? 1.0 : 1.1, true);
            t.View()->CentreOn(centre);
            t.RenderWhole();
        }
    }
    if (shift)
        t.Key(VK_SHIFT, 0x2A, false);
    t.View()->RetView()->switches[CView::SHOW_GRID] = false;
    t.View()->Redraw(false);
}

class PageRedrawRestRandomTest : public PageRedrawTest {};

TEST_F(PageRedrawRestRandomTest, RestsOnLargeShapesShowWhatAWholeRedrawShows)
{
    for (const unsigned seed : {7u, 8u}) {
        SCOPED_TRACE(seed);
        checking = false;
        View()->NewDocument();
        Pump();
        checking = true;
        RestSequence(*this, seed, 300);
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

// The same at the deepest zoom now and then, where the frame is clipped by
// the view or lies beyond it: a suite, a process, of its own.
class PageRedrawDeepRestRandomTest : public PageRedrawTest {};

TEST_F(PageRedrawDeepRestRandomTest, RestsAtTheDeepestZoomShowWhatAWholeRedrawShows)
{
    for (const unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(seed);
        checking = false;
        View()->NewDocument();
        Pump();
        checking = true;
        RestSequence(*this, seed, 250, true);
        Mouse(5, 5, 0);
    }
    EXPECT_EQ(failures, 0);
}

} // namespace

namespace {

// Input at random over a dense page: 300 small rectangles packed at 0.7 of
// a cell (a cell is 0.5 mm: at 100 % a block of a few pixels a side, at
// 3,200 % most of the view), a rectangle larger than the view at 3,200 %,
// a line of text and two guides across the block. Pointer motions that
// cross the objects, their handles and the guides with every tool, Shift
// pressed and let go, clicks and Shift clicks that select, short moves of
// the selection, an undo, a deletion, a paste, the reticle switched and
// the zoom changed between 100 and 3,200 %.
void DenseSequence(PageSendTest& t, unsigned seed, int events)
{
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const DPoint origin = t.Page(300, 350);
    const double cell = 0.5;
    CTreeNodeRef layer;
    t.View()->RetSelectObject()->GetEditParent(layer);
    for (int i = 0; i < 300; ++i) {
        const DPoint low{origin.x + (i % 20) * cell, origin.y + (i / 20) * cell};
        t.Filled(low, DPoint{low.x + cell * 0.7, low.y + cell * 0.7}, 0.1 * (i % 7), 0.5,
                 1.0 - 0.1 * (i % 5));
    }
    const DPoint centre{origin.x + 5.0, origin.y + 3.75};
    t.Filled(DPoint{centre.x - 1.7, centre.y - 1.2}, DPoint{centre.x + 14.0, centre.y + 11.0}, 0.9,
             0.9, 0.3);
    t.Doc()->AddGuide(true, centre.y + 0.3 + t.Doc()->GetPageHeight() / 2.0);
    t.Doc()->AddGuide(false, centre.x - 0.6 + t.Doc()->GetPageWidth() / 2.0);
    t.View()->RetView()->switches[CView::SHOW_GUIDES] = true;
    t.RenderWhole();
    t.TypeNewText(320, 330, "dense");
    t.Tool(1, 6);
    t.ClickAt(600, 600);
    const auto zoom = [&](double percent) {
        t.View()->SetZoomFactor(percent / 100.0, true);
        t.View()->CentreOn(centre);
        t.RenderWhole();
    };
    zoom(pick(2) == 0 ? 100.0 : 3200.0);
    // The window point of a page point.
    const auto at = [&](const DPoint& page, int& x, int& y) {
        DPoint p = page;
        t.View()->PageToView(p);
        x = int(std::floor(p.x));
        y = int(std::floor(p.y));
    };
    // The handles of the selected objects and the guides' crossing:
    // places worth the pointer's visit beside the objects themselves.
    const auto spot = [&](int& x, int& y) {
        std::vector<DPoint> spots{DPoint{centre.x - 0.6, centre.y + 0.3}};
        CTreeNodeRef n;
        t.View()->RetSelectObject()->GetFirstSelectedNode(n);
        for (CTreeNodeRef c = n.IsValid() ? layer->RetFirstChild() : CTreeNodeRef(); c.IsValid();
             c = c->RetNext()) {
            const CGraObjectRef o(c->RetObject());
            if (o.IsInvalid() || o->GetEditMode() == 0)
                continue;
            for (int h = 0; h < o->GetHandleCount(); ++h) {
                DPoint p;
                if (o->GetHandle(h, p))
                    spots.push_back(p);
            }
        }
        at(spots[size_t(pick(int(spots.size())))], x, y);
        x += pick(5) - 2;
        y += pick(5) - 2;
    };
    const int tools[] = {6, 6, 6, 7, 10, 11, 12, 13, 14, 15, 16, 18};
    const ZuRect view = t.View()->RetBox();
    int x = 0, y = 0;
    at(centre, x, y);
    bool shift = false;
    for (int i = 0; i < events; ++i) {
        t.step = "dense seed " + std::to_string(seed) + " event " + std::to_string(i);
        const int what = pick(100);
        const int tool = t.View()->RetPaletteTool(2);
        if (what < 50) {
            if (pick(5) == 0) {
                spot(x, y);
            } else {
                // Mostly a pixel or a few, now and then across the block.
                const int reach = pick(6) == 0 ? 120 : 4;
                x += pick(2 * reach + 1) - reach;
                y += pick(2 * reach + 1) - reach;
            }
            x = std::max(int(view.X1()) + 2, std::min(int(view.X2()) - 2, x));
            y = std::max(int(view.Y1()) + 2, std::min(int(view.Y2()) - 2, y));
            t.Mouse(x, y, 0);
        } else if (what < 58) {
            shift = !shift;
            t.Key(VK_SHIFT, 0x2A, shift);
        } else if (what < 66 && tool == 6) {
            // A click (with Shift held, one that adds to the selection).
            t.ClickAt(x, y);
        } else if (what < 70 && tool == 6 && !shift) {
            // A short move of what lies under the pointer.
            t.Mouse(x, y, MK_LBUTTON);
            t.Mouse(x + 3, y + 2, MK_LBUTTON);
            t.Mouse(x + 6, y + 3, MK_LBUTTON);
            t.Mouse(x + 6, y + 3, 0);
        } else if (what < 76) {
            const int next = tools[pick(int(sizeof tools / sizeof tools[0]))];
            t.Tool(next == 6 || next == 7 ? 1 : 0, next);
        } else if (what < 80) {
            static const char* const commands[] = {"Undo", "DeleteSelected", "ClipboardCopy",
                                                   "ClipboardPaste", "Redo"};
            t.View()->RunCommand(commands[pick(5)]);
            t.PumpChecked();
        } else if (what < 83) {
            CViewRef settings = t.View()->RetView();
            settings->switches[CView::RETICULE_VISIBLE] =
                !settings->switches[CView::RETICULE_VISIBLE];
            t.RenderWhole();
        } else if (what < 86) {
            zoom(t.View()->RetZoomPercent() > 1000.0 ? 100.0 : 3200.0);
        } else {
            t.Ticks(1 + pick(2));
        }
    }
    if (shift)
        t.Key(VK_SHIFT, 0x2A, false);
}

// A seed's events on a new document, checked after every event.
void RunDenseSeed(PageSendTest& t, unsigned seed)
{
    t.checking = false;
    t.View()->NewDocument();
    t.Pump();
    t.checking = true;
    DenseSequence(t, seed, 300);
    t.Mouse(5, 5, 0);
}

// Each seed in a suite, a process, of its own: a few minutes each under
// the sanitizers on a loaded machine.
class PageRedrawDenseRandomTest : public PageSendTest {};
class PageRedrawOtherDenseRandomTest : public PageSendTest {};

} // namespace

TEST_F(PageRedrawDenseRandomTest, RandomInputOverADensePageShowsWhatAWholeRedrawShows)
{
    RunDenseSeed(*this, 1u);
    EXPECT_EQ(failures, 0);
}

// With this seed a click on a handle of a small rectangle beside the
// guides' crossing snaps the handle onto the crossing.
TEST_F(PageRedrawOtherDenseRandomTest, RandomInputOverADensePageShowsWhatAWholeRedrawShows)
{
    RunDenseSeed(*this, 2u);
    EXPECT_EQ(failures, 0);
}

TEST_F(PageRedrawRandomTest, RandomInputOnThePageShowsWhatAWholeRedrawShows)
{
    RunSeeds(*this, {1u}, true);
    EXPECT_EQ(failures, 0);
}

TEST_F(PageRedrawOtherRandomTest, RandomInputOnThePageShowsWhatAWholeRedrawShows)
{
    RunSeeds(*this, {2u}, true);
    EXPECT_EQ(failures, 0);
}

// With this seed a motion with the arc tool onto a line of text put the
// reticle's vertical line a hair under a whole pixel: the window drew it
// on one column, a whole redraw on the one before. (Without the arcs, so
// that its events stay those that found it.)
TEST_F(PageRedrawReticleRandomTest, RandomInputWithTheReticleOverAText)
{
    RunSeeds(*this, {132u}, false);
    EXPECT_EQ(failures, 0);
}

namespace {

// A pointer resting on one of a grid of small filled rectangles, many
// selected as a whole page selected by a band is (more than the few whose
// outlines march with the frame), a part of them, one, or none: the
// frame of the one under the pointer marches. Each tick is checked
// against a whole redraw; and once a round of steps has been drawn, a
// tick lets go of no handle of an object held elsewhere (the collector's
// count of such releases stays where it was), so that a rest gives the
// collector no cause to walk the whole drawing again and again.
class PageRedrawManyRestTest : public PageRedrawTest {
public:
    static constexpr int kColumns = 8, kRows = 6, kLeft = 150, kTop = 150, kStep = 50, kSide = 36;
    std::vector<CTreeNodeRef> grid;

    void MakeGrid()
    {
        grid.clear();
        for (int i = 0; i < kColumns * kRows; ++i) {
            const int x = kLeft + kStep * (i % kColumns), y = kTop + kStep * (i / kColumns);
            grid.push_back(Filled(Page(x, y + kSide), Page(x + kSide, y), 0.1 + 0.02 * (i % 40),
                                  0.5, 0.9 - 0.015 * (i % 50)));
        }
        RenderWhole();
        Tool(1, 6);
    }
    // How the selection is made: 0 every rectangle, by a band around the
    // grid; 1 a band over a block of them; 2 a click on one; 3 none (a
    // click on empty page).
    void Select(int how, int from, int to)
    {
        const ZuRect all = GridBox();
        if (how == 0) {
            Drag(int(all.X1()) - 10, int(all.Y2()) + 10, int(all.X2()) + 10, int(all.Y1()) - 10);
        } else if (how == 1) {
            const ZuRect a = WindowBox(grid[size_t(from)]);
            const ZuRect b = WindowBox(grid[size_t(to)]);
            ZuRect both = a;
            both += b;
            Drag(int(both.X1()) - 3, int(both.Y2()) + 3, int(both.X2()) + 3, int(both.Y1()) - 3);
        } else if (how == 2) {
            int x = 0, y = 0;
            Middle(grid[size_t(from)], x, y);
            ClickAt(x, y);
        } else {
            ClickAt(int(all.X2()) + 60, int(all.Y2()) + 60);
        }
    }
    ZuRect GridBox()
    {
        ZuRect all = WindowBox(grid.front());
        all += WindowBox(grid.back());
        return all;
    }
    // The zoom (a factor) with the middle of the rectangle where the view
    // shows the point (fx, fy) of its box (0 its left or top edge, 1 its
    // right or bottom): at an edge the frame lies partly out of the view.
    void Place(double zoom, const CTreeNodeRef& n, double fx, double fy)
    {
        const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
        const DPoint centre{(b.x1 + b.x2) / 2.0, (b.y1 + b.y2) / 2.0};
        View()->SetZoomFactor(zoom, true);
        View()->CentreOn(centre);
        const ZuRect box = View()->RetBox();
        DPoint here = centre;
        View()->PageToView(here);
        const double wantX = box.X1() + 3.0 + fx * (box.DX() - 6.0);
        const double wantY = box.Y1() + 3.0 + fy * (box.DY() - 6.0);
        DPoint other{2.0 * here.x - wantX, 2.0 * here.y - wantY};
        View()->ViewToPage(other);
        View()->CentreOn(other);
        RenderWhole();
    }
    // The pointer on the rectangle's middle, or the view's point nearest
    // to it.
    void RestOn(const CTreeNodeRef& n)
    {
        int x = 0, y = 0;
        Middle(n, x, y);
        const ZuRect box = View()->RetBox();
        x = std::max(int(box.X1()) + 2, std::min(int(box.X2()) - 2, x));
        y = std::max(int(box.Y1()) + 2, std::min(int(box.Y2()) - 2, y));
        Mouse(x + 1, y + 1, 0);
        Mouse(x, y, 0);
    }
    // Ticks of the test clock at rest: the first round's steps drawn and
    // checked one by one; once the steps are known, those that go back as
    // the window showed them (a check between ticks composes the view
    // afresh, and a round is drawn again after it) are counted, with the
    // handles of objects held elsewhere let go within the ticks themselves
    // (not in the test's own pumping), and the screen is checked after
    // the last.
    void RestTicks(int count)
    {
        const int every = int(ZuLookMan::Current()->RetAutoRepeatTime());
        for (int i = 0; i < count; ++i) {
            W32_AdvanceTestClock(every);
            const unsigned clears = View()->RetFeedbackClearCount();
            const unsigned long before = ZuObjectRef::RetReleaseCount();
            app->HandleTick(ZuTime::NowGMTAbsTime(), true);
            if (i >= kCheckedTicks + kRoundTicks) {
                released += ZuObjectRef::RetReleaseCount() - before;
                ++settledTicks;
                marched += View()->RetFeedbackClearCount() != clears;
            }
            if (i < kCheckedTicks)
                PumpChecked();
            else
                Pump();
        }
        Check();
    }
    static constexpr int kCheckedTicks = 8, kRoundTicks = 16;
    unsigned long released = 0;
    long settledTicks = 0;
    long marched = 0;
};

struct ManyRest {
    const char* name;
    double zoom;
    int select; // PageRedrawManyRestTest::Select
    int hovered;
    double fx, fy;
};

} // namespace

TEST_F(PageRedrawManyRestTest, ATickAtRestShowsAWholeRedrawAndLetsGoOfNoHandle)
{
    const double deep = CPageView::ZOOM_MAX;
    const ManyRest cases[] = {
        {"all selected, 100 %, frame in view", 1.0, 0, 13, 0.5, 0.5},
        {"all selected, 70 %", 0.7, 0, 0, 0.5, 0.5},
        // (With many selected the pointer over the selection's box hovers
        // its first object, wherever it lies: these rest on one object.)
        {"none selected, 110 %, frame across the left edge", 1.1, 3, 20, 0.0, 0.5},
        {"one selected, 400 %, frame across the bottom edge", 4.0, 2, 30, 0.4, 1.0},
        {"none selected, 250 %, frame across the top right corner", 2.5, 3, 47, 1.0, 0.0},
        {"a block selected, hovered outside it", 1.0, 1, 40, 0.5, 0.5},
        {"one selected, another hovered, 200 %", 2.0, 2, 10, 0.6, 0.4},
        {"none selected, 100 %", 1.0, 3, 22, 0.5, 0.5},
        {"all selected, deepest, inside the rectangle", deep, 0, 27, 0.5, 0.5},
    };
    for (const ManyRest& c : cases) {
        SCOPED_TRACE(c.name);
        checking = false;
        View()->NewDocument();
        Pump();
        checking = true;
        step = c.name;
        MakeGrid();
        Select(c.select, 9, 19);
        Place(c.zoom, grid[size_t(c.hovered)], c.fx, c.fy);
        RestOn(grid[size_t(c.hovered)]);
        ASSERT_TRUE(View()->RetInput().hoverNode.IsValid());
        RestTicks(kCheckedTicks + kRoundTicks + 13);
        Mouse(5, 5, 0);
        View()->SetZoomFactor(1.0, true);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(released, 0u) << "handles let go at rest";
    EXPECT_GT(marched, settledTicks / 2) << "the dashes do not march";
}

TEST_F(PageRedrawManyRestTest, RestsAtRandomShowAWholeRedrawAndLetGoOfNoHandle)
{
    const double zooms[] = {0.5, 1.0, 1.1, 2.0, 3.7, CPageView::ZOOM_MAX};
    for (const unsigned seed : {41u, 42u, 43u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        checking = false;
        View()->NewDocument();
        Pump();
        checking = true;
        MakeGrid();
        for (int i = 0; i < 14; ++i) {
            step = "seed " + std::to_string(seed) + " rest " + std::to_string(i);
            const int count = int(grid.size());
            const int from = pick(count), to = pick(count);
            if (i == 0 || pick(3) == 0) {
                View()->SetZoomFactor(1.0, true);
                View()->CentreOn(Page(kLeft + kStep * kColumns / 2, kTop + kStep * kRows / 2));
                RenderWhole();
                Select(pick(4), std::min(from, to), std::max(from, to));
            }
            const int zoom = pick(int(sizeof zooms / sizeof zooms[0]));
            const CTreeNodeRef& n = grid[size_t(pick(count))];
            Place(zooms[zoom], n, pick(5) / 4.0, pick(5) / 4.0);
            RestOn(n);
            RestTicks(kCheckedTicks + kRoundTicks + 1 + pick(20));
            Mouse(5, 5, 0);
        }
        View()->SetZoomFactor(1.0, true);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(released, 0u) << "handles let go at rest";
    EXPECT_GT(marched, settledTicks / 2) << "the dashes do not march";
}
