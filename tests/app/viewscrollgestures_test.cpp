// A gesture held with the pointer past the page view's edge: the view
// scrolls on its tick, and at each step the gesture goes on to the page
// point now under the pointer, as a motion there would. What the feedback
// shows when the button is let go is what the release makes: the object
// drawn, the objects the band takes, where a move or a handle leaves the
// object. And a scroll that has reached its end draws nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/graobject.h"
#include "app/pageview.h"
#include "app/selectobject.h"
#include "app/toolpalette.h"
#include "app/treenode.h"
#include "ghost/gscontext.h"
#include "si/lookman.h"
#include "si/time.h"
#include "tests/app/pageshelltest.h"
#include "w32/headless.h"
#include "w32/winuser.h"

namespace {

enum HeldEdge { HELD_LEFT, HELD_RIGHT, HELD_TOP, HELD_BOTTOM };
const char* const kHeldEdgeNames[] = {"left", "right", "top", "bottom"};

// The gestures held past the edge: a drawing tool's code, or one of these.
enum HeldGesture { HELD_BAND = -1, HELD_MOVE = -2, HELD_HANDLE = -3 };

class AutoScrollGestureTest : public PageShellTest {
protected:
    void SetUp() override
    {
        PageShellTest::SetUp();
        if (HasFatalFailure())
            return;
        palette = CToolPaletteRef(app->RetToolPalette());
        ASSERT_TRUE(palette.IsValid());
        step = int(ZuLookMan::Current()->RetAutoRepeatTime());
    }
    void TearDown() override
    {
        palette = CToolPaletteRef();
        PageShellTest::TearDown();
    }
    // The pointer at a point of the main window, with the MK_ buttons held.
    void At(const DPoint& w, unsigned buttons)
    {
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        W32_HeadlessMouse(int(ox + w.x), int(oy + w.y), buttons);
        Pump();
    }
    // One turn of the view's tick, as the main loop runs it.
    void Tick()
    {
        W32_AdvanceTestClock(step);
        app->HandleTick(ZuTime::NowGMTAbsTime(), true);
        Pump();
    }
    // The page emptied, nothing selected, the view back in the middle.
    void Fresh()
    {
        sel->EndSelection();
        Layer()->RemoveAllChildren();
        view->RetView()->x = 0.5;
        view->RetView()->y = 0.5;
        view->SetRenderNeeded(true);
        view->Redraw(true);
        Pump();
    }
    // The tool of that code, chosen on the palette (the drawing tools on
    // its "Dessiner" page, the selection tool on "Modifier").
    void Choose(int code)
    {
        ASSERT_TRUE(ClickPaletteEntry(palette, code < 10 ? 1 : 0));
        ASSERT_TRUE(ClickPaletteEntry(palette, code)) << code;
        ASSERT_EQ(view->RetPaletteTool(2), code);
    }
    // Where the feedback image has ink, in the view's pixels; empty when
    // it has none.
    ZuRect Shown()
    {
        uint32_t w = 0, h = 0;
        view->GetPixmapSize(w, h);
        const int pitch = int((w + 31) / 32 * 4);
        std::vector<unsigned char> bits(size_t(pitch) * h, 0);
        view->RetInteractionContext()->CopyTo1Bit(0, 0, int(w), int(h), bits.data(), pitch);
        auto bit = [&](uint32_t x, uint32_t y) {
            return (bits[size_t(y) * size_t(pitch) + x / 8] >> (7 - x % 8)) & 1;
        };
        // The blank image's value is its corners'.
        const int blank = bit(0, 0);
        ZuRect ink;
        bool any = false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                if (bit(x, y) == blank)
                    continue;
                if (!any) {
                    x1 = x2 = x;
                    y1 = y2 = y;
                    any = true;
                }
                x1 = std::min(x1, double(x));
                x2 = std::max(x2, double(x));
                y1 = std::min(y1, double(y));
                y2 = std::max(y2, double(y));
            }
        if (any)
            ink = ZuRect(x1, y1, x2, y2);
        return ink;
    }
    static CGraObjectRef Obj(const CTreeNodeRef& n)
    {
        return n.IsValid() ? CGraObjectRef(n->RetObject()) : CGraObjectRef();
    }
    // A page box in the view's pixels, cut to the view.
    ZuRect InView(const DRect& r)
    {
        DPoint a{r.x1, r.y1}, b{r.x2, r.y2};
        view->PageToViewLocal(a);
        view->PageToViewLocal(b);
        uint32_t w = 0, h = 0;
        view->GetPixmapSize(w, h);
        const double x1 = std::max(0.0, std::min(a.x, b.x));
        const double x2 = std::min(double(w) - 1, std::max(a.x, b.x));
        const double y1 = std::max(0.0, std::min(a.y, b.y));
        const double y2 = std::min(double(h) - 1, std::max(a.y, b.y));
        return x1 > x2 || y1 > y2 ? ZuRect() : ZuRect(x1, y1, x2, y2);
    }
    // Where the feedback would show the object, drawn alone as a gesture's
    // feedback draws it (with those flags), in the view's pixels.
    ZuRect Drawn(const CGraObjectRef& o, int flags)
    {
        view->ClearFeedback();
        CGraPortRef port = view->RetOverlayPort();
        o->Draw(port, flags);
        const ZuRect ink = Shown();
        view->ClearFeedback();
        return ink;
    }
    static std::string Describe(const ZuRect& r)
    {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%.0f, %.0f)-(%.0f, %.0f)", r.X1(), r.Y1(), r.X2(), r.Y2());
        return buf;
    }
    // A window point past the view's edge, level with `at` across it.
    DPoint PastEdge(HeldEdge edge, const DPoint& at, double by)
    {
        const ZuRect& b = view->RetBox();
        switch (edge) {
        case HELD_LEFT:
            return DPoint{b.X1() - by, at.y};
        case HELD_RIGHT:
            return DPoint{b.X2() + by, at.y};
        case HELD_TOP:
            return DPoint{at.x, b.Y1() - by};
        default:
            return DPoint{at.x, b.Y2() + by};
        }
    }
    // A window point inside the view, `in` pixels from the edge and
    // `across` from the middle along it.
    DPoint Inside(HeldEdge edge, double in, double across)
    {
        const ZuRect& b = view->RetBox();
        const double cx = (b.X1() + b.X2()) / 2, cy = (b.Y1() + b.Y2()) / 2;
        switch (edge) {
        case HELD_LEFT:
            return DPoint{b.X1() + in, cy + across};
        case HELD_RIGHT:
            return DPoint{b.X2() - in, cy + across};
        case HELD_TOP:
            return DPoint{cx + across, b.Y1() + in};
        default:
            return DPoint{cx + across, b.Y2() - in};
        }
    }
    // The page point under a window point now.
    DPoint PageAt(const DPoint& w)
    {
        DPoint p = w;
        view->ViewToPage(p);
        return p;
    }

    CToolPaletteRef palette;
    int step = 50;
};

} // namespace

// Every drawing tool, the band, a move and a handle, held past each edge
// of the view for several steps of the scroll and let go there: the object
// made (or the objects picked, or the object moved) is where the feedback
// showed it at the release, and the view did scroll under it.
TEST_F(AutoScrollGestureTest, WhatTheFeedbackShowsAtTheReleaseIsWhatIsMade)
{
    const int gestures[] = {10, 11, 12, 13, 14, 15, 16, 18, HELD_BAND, HELD_MOVE, HELD_HANDLE};
    const int kTicks = 6;
    // The pixels the feedback and the made object drawn alike may differ
    // by: the rounding.
    const double kSlack = 2.0;
    for (int gesture : gestures) {
        for (HeldEdge edge : {HELD_LEFT, HELD_RIGHT, HELD_TOP, HELD_BOTTOM}) {
            SCOPED_TRACE(std::string("gesture ") + std::to_string(gesture) + ", " +
                         kHeldEdgeNames[edge]);
            Fresh();
            // The press 150 pixels from the edge, the pointer let go 20
            // pixels past it, 60 pixels aside.
            const DPoint press = Inside(edge, 150, -30);
            const DPoint out = PastEdge(edge, Inside(edge, 0, 30), 20);
            CTreeNodeRef moved;
            std::vector<CTreeNodeRef> row;
            if (gesture >= 10) {
                Choose(gesture);
            } else {
                Choose(6);
                if (gesture == HELD_BAND) {
                    // Small squares every 12 pixels along the way the view
                    // scrolls, across the band's middle, from the press
                    // out to far past the edge.
                    const DPoint a = PageAt(press), b = PageAt(Inside(edge, 150, 30));
                    const double z = view->RetZoom();
                    const double side = 4.0 / z, gap = 12.0 / z;
                    const DPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    for (int i = 0; i < 80; ++i) {
                        DPoint c = mid;
                        const double d = i * gap;
                        if (edge == HELD_LEFT)
                            c.x -= d;
                        else if (edge == HELD_RIGHT)
                            c.x += d;
                        else if (edge == HELD_TOP)
                            c.y += d;
                        else
                            c.y -= d;
                        row.push_back(Rect(c.x - side, c.y - side, c.x + side, c.y + side));
                    }
                } else {
                    // A rectangle of 80 by 60 pixels about the press point,
                    // picked by a click: a move drags it from its middle, a
                    // handle drag takes its corner nearest the edge.
                    const double z = view->RetZoom();
                    const DPoint c = PageAt(press);
                    moved = Rect(c.x - 40 / z, c.y - 30 / z, c.x + 40 / z, c.y + 30 / z);
                    view->SetRenderNeeded(true);
                    view->Redraw(true);
                    Pump();
                    At(press, 0);
                    At(press, MK_LBUTTON);
                    At(press, 0);
                    ASSERT_EQ(sel->GetSelectedCount(), 1);
                }
            }
            DPoint from = press;
            if (gesture == HELD_HANDLE) {
                const DRect box = Obj(moved)->GetBoundingBox();
                DPoint corner{edge == HELD_RIGHT ? box.x2 : box.x1,
                              edge == HELD_BOTTOM ? box.y1 : box.y2};
                view->PageToView(corner);
                from = DPoint{std::round(corner.x), std::round(corner.y)};
            }
            const double x0 = view->RetScrollX(), y0 = view->RetScrollY();
            At(from, 0);
            At(from, MK_LBUTTON);
            for (int i = 1; i <= 4; ++i)
                At(DPoint{from.x + (out.x - from.x) * i / 4, from.y + (out.y - from.y) * i / 4},
                   MK_LBUTTON);
            for (int i = 0; i < kTicks; ++i)
                Tick();
            // The view scrolled under the held pointer, and the feedback
            // shows what the release is to make.
            if (edge == HELD_LEFT || edge == HELD_RIGHT)
                EXPECT_NE(view->RetScrollX(), x0);
            else
                EXPECT_NE(view->RetScrollY(), y0);
            const ZuRect shown = Shown();
            ASSERT_FALSE(shown.IsEmpty()) << "no feedback shown";
            At(out, 0);
            ZuRect made;
            if (gesture >= 10) {
                CGraObjectRef o = sel->GetCreatedObject();
                if (o.IsInvalid()) {
                    CTreeNodeRef last = Layer()->RetLastChild();
                    ASSERT_TRUE(last.IsValid()) << "nothing made";
                    o = Obj(last);
                }
                ASSERT_TRUE(o.IsValid());
                if (gesture == 16) {
                    // A line of text is made empty, to be typed: it starts
                    // at the press, at a corner of the line shown, and
                    // goes the way the line shown went, to its far corner.
                    DPoint a = o->GetHandlePosition(0), b = o->GetHandlePosition(1);
                    view->PageToViewLocal(a);
                    view->PageToViewLocal(b);
                    const bool left = std::fabs(a.x - shown.X1()) <= kSlack;
                    const bool top = std::fabs(a.y - shown.Y1()) <= kSlack;
                    EXPECT_TRUE(left || std::fabs(a.x - shown.X2()) <= kSlack)
                        << "starts at " << a.x << ", shown " << Describe(shown);
                    EXPECT_TRUE(top || std::fabs(a.y - shown.Y2()) <= kSlack)
                        << "starts at " << a.y << ", shown " << Describe(shown);
                    const DPoint far{left ? shown.X2() : shown.X1(), top ? shown.Y2() : shown.Y1()};
                    const double ux = b.x - a.x, uy = b.y - a.y, n = std::hypot(ux, uy);
                    ASSERT_GT(n, 0.0);
                    // The far corner's distance from the line made.
                    EXPECT_LE(std::fabs(ux * (far.y - a.y) - uy * (far.x - a.x)) / n, 2 * kSlack)
                        << "made towards (" << b.x << ", " << b.y << "), shown " << Describe(shown);
                    if (sel->GetCreatedObject().IsValid() || sel->IsEditingObject()) {
                        ASSERT_TRUE(ClickPaletteEntry(palette, 70));
                    }
                    continue;
                }
                made = Drawn(o, 16);
            } else if (gesture == HELD_BAND) {
                // Each square wholly in the view is picked when it lies in
                // the band shown, and left when it lies outside it; those
                // on its edges may go either way.
                int inside = 0;
                for (const CTreeNodeRef& n : row) {
                    const CGraObjectRef o = Obj(n);
                    const ZuRect r = InView(o->GetBoundingBox());
                    if (r.IsEmpty() || r.DX() < 6)
                        continue;
                    const bool in = r.X1() >= shown.X1() + kSlack &&
                                    r.X2() <= shown.X2() - kSlack &&
                                    r.Y1() >= shown.Y1() + kSlack && r.Y2() <= shown.Y2() - kSlack;
                    const bool out = r.X2() < shown.X1() - kSlack || r.X1() > shown.X2() + kSlack ||
                                     r.Y2() < shown.Y1() - kSlack || r.Y1() > shown.Y2() + kSlack;
                    const bool took = o->GetEditMode() != 0;
                    inside += in;
                    if (in) {
                        EXPECT_TRUE(took) << "square " << Describe(r) << " in the band shown "
                                          << Describe(shown) << " not picked";
                    }
                    if (out) {
                        EXPECT_FALSE(took) << "square " << Describe(r) << " out of the band shown "
                                           << Describe(shown) << " picked";
                    }
                }
                EXPECT_GT(inside, 3);
                continue;
            } else {
                // The object as the release left it, still selected.
                CTreeNodeRef node;
                sel->GetFirstSelectedNode(node);
                ASSERT_TRUE(node.IsValid());
                made = Drawn(Obj(node), gesture == HELD_HANDLE ? 8 : 16);
            }
            ASSERT_FALSE(made.IsEmpty()) << "the object made is out of the view";
            EXPECT_NEAR(made.X1(), shown.X1(), kSlack)
                << "made " << Describe(made) << ", shown " << Describe(shown);
            EXPECT_NEAR(made.X2(), shown.X2(), kSlack)
                << "made " << Describe(made) << ", shown " << Describe(shown);
            EXPECT_NEAR(made.Y1(), shown.Y1(), kSlack)
                << "made " << Describe(made) << ", shown " << Describe(shown);
            EXPECT_NEAR(made.Y2(), shown.Y2(), kSlack)
                << "made " << Describe(made) << ", shown " << Describe(shown);
            if (HasFatalFailure())
                return;
            // An object still being made (a curve, a free polygon) ends.
            if (sel->GetCreatedObject().IsValid()) {
                ASSERT_TRUE(ClickPaletteEntry(palette, 70));
            }
        }
    }
}

// A rectangle drawn past each edge and held until the scroll reached its
// end: the tick that found nothing to move stops, so that the ticks after
// render nothing and send nothing to the screen (nor wake the program);
// the pointer moved on past another edge starts the scroll again.
TEST_F(AutoScrollGestureTest, AScrollAtItsEndDrawsNothingMore)
{
    for (HeldEdge edge : {HELD_LEFT, HELD_RIGHT, HELD_TOP, HELD_BOTTOM}) {
        SCOPED_TRACE(kHeldEdgeNames[edge]);
        Fresh();
        Choose(11);
        const DPoint press = Inside(edge, 100, 0);
        const DPoint out = PastEdge(edge, press, 20);
        At(press, 0);
        At(press, MK_LBUTTON);
        At(out, MK_LBUTTON);
        // To the end: the position stays put from one tick to the next.
        double last = -1;
        for (int i = 0; i < 1000; ++i) {
            Tick();
            const double now =
                edge == HELD_LEFT || edge == HELD_RIGHT ? view->RetScrollX() : view->RetScrollY();
            if (now == last)
                break;
            last = now;
        }
        ASSERT_TRUE(last == 0.0 || last == 1.0) << last;
        EXPECT_FALSE(view->IsAutoScrolling()) << "the tick runs on at the scroll's end";
        const unsigned renders = view->RetRenderCount();
        const unsigned long long put = W32_HeadlessPutPixels();
        for (int i = 0; i < 10; ++i)
            Tick();
        EXPECT_EQ(view->RetRenderCount(), renders);
        EXPECT_EQ(W32_HeadlessPutPixels(), put);
        // Past the next edge round the corner too: the scroll goes on
        // along it.
        const HeldEdge next = edge == HELD_LEFT    ? HELD_TOP
                              : edge == HELD_TOP   ? HELD_RIGHT
                              : edge == HELD_RIGHT ? HELD_BOTTOM
                                                   : HELD_LEFT;
        const DPoint corner = PastEdge(next, out, 20);
        const double along =
            next == HELD_LEFT || next == HELD_RIGHT ? view->RetScrollX() : view->RetScrollY();
        At(corner, MK_LBUTTON);
        EXPECT_TRUE(view->IsAutoScrolling());
        for (int i = 0; i < 3; ++i)
            Tick();
        EXPECT_NE(next == HELD_LEFT || next == HELD_RIGHT ? view->RetScrollX() : view->RetScrollY(),
                  along)
            << "the scroll does not go on past " << kHeldEdgeNames[next];
        At(corner, 0);
    }
}

// A quick gesture on a busy program: the press, the pointer dragged out of
// the window and the button let go there, all before the program took the
// press. The release still ends the gesture as a release there does: the
// band picks what it spans, the rectangle is made, the object moved lands,
// and the view is at rest (no band left marching, no click eaten later).
TEST_F(AutoScrollGestureTest, AGestureLetGoOutsideTheWindowBeforeItsPressWasTakenEnds)
{
    for (int gesture : {int(HELD_BAND), 11, int(HELD_MOVE)}) {
        SCOPED_TRACE("gesture " + std::to_string(gesture));
        Fresh();
        const ZuRect& b = view->RetBox();
        const double z = view->RetZoom();
        const DPoint press{b.X1() + 60, b.Y1() + 60};
        // Past the window's frame, right and below, 40 pixels out: over no
        // window of the program.
        double ox = 0, oy = 0;
        Main()->RetWindow()->GetWindowOrigin(ox, oy);
        ZuRect frame;
        Main()->RetWindow()->GetFrameGeometry(frame);
        const DPoint out{frame.X2() + 40, frame.Y2() + 40};
        ASSERT_EQ(WindowFromPoint(POINT{int(ox + out.x), int(oy + out.y)}), nullptr);
        const DPoint c = PageAt(press);
        CTreeNodeRef square;
        std::vector<CTreeNodeRef> inBand;
        Choose(gesture >= 10 ? gesture : 6);
        if (gesture == HELD_BAND) {
            for (int i = 1; i <= 4; ++i) {
                const DPoint p = PageAt(DPoint{press.x + 60 * i, press.y + 50 * i});
                inBand.push_back(Rect(p.x - 4 / z, p.y - 4 / z, p.x + 4 / z, p.y + 4 / z));
            }
        } else if (gesture == HELD_MOVE) {
            square = Rect(c.x - 20 / z, c.y - 20 / z, c.x + 20 / z, c.y + 20 / z);
        }
        view->SetRenderNeeded(true);
        view->Redraw(true);
        Pump();
        const DRect before = square.IsValid() ? Obj(square)->GetBoundingBox() : DRect{};
        At(press, 0);
        W32_HeadlessMouse(int(ox + press.x), int(oy + press.y), MK_LBUTTON);
        W32_HeadlessMouse(int(ox + out.x), int(oy + out.y), MK_LBUTTON);
        W32_HeadlessMouse(int(ox + out.x), int(oy + out.y), 0);
        Pump();
        EXPECT_TRUE(view->AtRest());
        EXPECT_FALSE(view->RetInput().rubberBand);
        EXPECT_TRUE(sel->GetCreatedObject().IsInvalid());
        if (gesture == HELD_BAND) {
            for (const CTreeNodeRef& n : inBand)
                EXPECT_NE(Obj(n)->GetEditMode(), 0) << "a square the band spans not picked";
        } else if (gesture == HELD_MOVE) {
            // The square moved is the one selected (a move leaves a node of
            // its own), to the right by the release's way.
            CTreeNodeRef node;
            sel->GetFirstSelectedNode(node);
            ASSERT_TRUE(node.IsValid());
            const DRect after = Obj(node)->GetBoundingBox();
            EXPECT_GT(after.x1 - before.x1, 100 / z) << "the square not moved with the release";
        } else {
            EXPECT_EQ(Layer()->CountChildren(), 1) << "no rectangle made";
        }
    }
}
