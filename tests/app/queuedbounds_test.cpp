// Boxes measured together in one call to the interpreter are the boxes the
// objects measure one by one, to the last bit, whatever shape they have and
// whatever other measure comes between.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/graarc.h"
#include "app/gragroup.h"
#include "app/graline.h"
#include "app/gralinetext.h"
#include "app/grapolyl.h"
#include "app/grarect.h"
#include "app/pendef.h"
#include "app/tree.h"
#include "app/treenode.h"
#include "si/string.h"
#include "tests/app/gratest.h"

namespace {

class QueuedBoundsTest : public GraTest {
protected:
    void TearDown() override
    {
        trees.clear();
        GraTest::TearDown();
    }
    static CGraRectRef Rect(DPoint p, DPoint q, double angle, double penWidth)
    {
        CGraRectRef r = Make<CGraRectRef>();
        const DPoint points[2] = {p, q};
        EXPECT_TRUE(r->SetPoints(points, 2));
        r->SetPropertyValue(8, angle);
        Pen(r, penWidth);
        return r;
    }
    static void Pen(const CGraObjectRef& o, double width)
    {
        ZuObjectRef pen;
        ASSERT_TRUE(o->GetDefinition(10, pen));
        CPenDefRef(pen)->SetWidth(width);
    }
    static CGraLineRef Line(DPoint a, DPoint b, double penWidth)
    {
        CGraLineRef l = Make<CGraLineRef>();
        l->SetHandlePosition(0, a);
        l->SetHandlePosition(1, b);
        Pen(l, penWidth);
        return l;
    }
    // A group of two lines, in a tree of its own.
    CGraObjectRef Group()
    {
        CTreeRef tree = Make<CTreeRef>();
        CGraGroupRef group = Make<CGraGroupRef>();
        CTreeNodeRef node = Make<CTreeNodeRef>();
        node->SetObject(group);
        node->InsertLastChild(tree->RetRoot());
        for (const DPoint& p : {P(12.25, 7.5), P(31.75, 44.125)}) {
            CTreeNodeRef n = Make<CTreeNodeRef>();
            n->SetObject(Line(p, P(p.x + 9.3, p.y - 4.1), 1.5));
            n->InsertLastChild(node);
        }
        const DPoint corners[2] = {P(10, 3), P(45, 46)};
        group->SetPoints(corners, 2);
        trees.push_back(tree);
        return group;
    }
    std::vector<CTreeRef> trees;
};

TEST_F(QueuedBoundsTest, QueuedBoxesAreTheBoxesMeasuredOneByOne)
{
    Live(200, 200, 1.7);
    // Each shape made twice: one copy measured at once, the other queued.
    const std::vector<std::function<CGraObjectRef()>> shapes = {
        [] { return Rect(P(10.1, 20.3), P(60.7, 45.9), 0.0, 1.0); },
        [] { return Rect(P(10.1, 20.3), P(60.7, 45.9), 33.0, 2.5); },
        [] { return Line(P(5, 5), P(5, 5), 0.0); }, // a point: no box
        [] { return Rect(P(-3.3, 7.77), P(14.2, 90.01), 271.5, 0.0); },
        [this] { return Group(); }, // measures its members at once
        [] {
            CGraArcRef a = Make<CGraArcRef>();
            a->SetPropertyValue(0, 50.5);
            a->SetPropertyValue(1, 60.25);
            a->SetPropertyValue(2, 20.1);
            a->SetPropertyValue(3, 11.3);
            return CGraObjectRef(a);
        },
        [] {
            CGraPolyLineRef l = Make<CGraPolyLineRef>();
            bool first = true;
            for (const DPoint& p : {P(1.5, 2.5), P(40.2, 9.9), P(20.7, 70.3)}) {
                EXPECT_TRUE(l->SetPoints(&p, 1));
                if (first)
                    l->DragPoint(p, 0);
                first = false;
            }
            return CGraObjectRef(l);
        },
        [] {
            CGraLineTextRef t = Make<CGraLineTextRef>();
            t->SetHandlePosition(0, P(10, 20));
            t->SetHandlePosition(1, P(40, 35));
            t->SetText(ZuStringRef("Hip"));
            return CGraObjectRef(t);
        },
        [] { return Line(P(0.3, 0.7), P(99.9, 33.3), 4.0); },
    };
    std::vector<bool> measured;
    std::vector<DRect> once;
    for (const auto& make : shapes) {
        const CGraObjectRef o = make();
        measured.push_back(o->UpdateBoundingBox(port));
        once.push_back(o->GetBoundingBox());
    }
    ASSERT_FALSE(measured[2]);
    // The second pass starts where the first did: a port whose state the
    // measures before have not touched.
    Live(200, 200, 1.7);
    std::vector<CGraObjectRef> queued;
    port->BeginQueuedBounds();
    for (const auto& make : shapes) {
        queued.push_back(make());
        queued.back()->QueueBoundingBox(port);
    }
    EXPECT_GT(port->RetQueuedBoundsCount(), 0u);
    EXPECT_TRUE(port->FlushQueuedBounds());
    EXPECT_EQ(0u, port->RetQueuedBoundsCount());
    EXPECT_FALSE(port->IsDeferred());
    for (size_t i = 0; i < shapes.size(); i++) {
        const DRect a = once[i];
        const DRect b = queued[i]->GetBoundingBox();
        if (measured[i]) {
            EXPECT_NE(0.0, a.x2 - a.x1) << i;
        }
        EXPECT_EQ(a.x1, b.x1) << i;
        EXPECT_EQ(a.y1, b.y1) << i;
        EXPECT_EQ(a.x2, b.x2) << i;
        EXPECT_EQ(a.y2, b.y2) << i;
    }
}

TEST_F(QueuedBoundsTest, TheInterpreterReadsTheTailOfAMeasureOnceAChunk)
{
    // 2,500 measures go in three chunks of at most 1,000: the text the
    // interpreter reads names the stroking and the box once a chunk, not
    // once a measure.
    Record();
    port->BeginQueuedBounds();
    std::vector<CGraObjectRef> rects;
    for (int i = 0; i < 2500; i++) {
        rects.push_back(Rect(P(i, 0.0), P(i + 0.5, 1.0), 0.0, 1.0));
        rects.back()->QueueBoundingBox(port);
    }
    port->FlushQueuedBounds();
    const std::string all = recorder->All();
    const auto count = [&all](const char* word) {
        size_t n = 0;
        for (size_t at = all.find(word); at != std::string::npos; at = all.find(word, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(3u, count("pathbbox"));
    EXPECT_EQ(3u, count("strokepath"));
    // Each measure still closes its own outline.
    EXPECT_EQ(2500u, count("closepath"));
}

} // namespace
