// An open arc with round ends in the program's main window, as a user
// meets it: its box is that of what it draws wherever it stands on the
// page, so that a band drawn closely around it picks it, a group of it
// takes its box, "Miroir horizontal" turns it over in its place, and a
// document saved with a wrong box shows the right one once opened.
#include <gtest/gtest.h>

#include "app/arcdef.h"
#include "app/graarc.h"
#include "app/gragroup.h"
#include "app/pendef.h"
#include "tests/app/pageshelltest.h"
#include "tests/support/scratchdir.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/forkchild.h"

namespace {

// Rows of the bar's menu "Objets", separators counted.
const unsigned kObjets = 2, kMiroirH = 5, kGrouper = 12;
const double kPi = 3.141592653589793;

class ArcBoxTest : public PageShellSelectingTest {
protected:
    // An open circular arc from angle a1 to a2 (radians) with a pen 2 mm
    // wide with round ends, on the current layer.
    struct Arc {
        DPoint centre;
        double radius, a1, a2;
    };
    CGraArcRef MakeArc(const Arc& a)
    {
        CGraArcRef arc = Make<CGraArcRef>();
        CArcDefRef def = Make<CArcDefRef>();
        def->SetValue(220);
        def->SetMode(223);
        EXPECT_TRUE(arc->SetDefinition(51, def));
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(kPen);
        pen->SetCap(1);
        EXPECT_TRUE(arc->SetDefinition(10, pen));
        Place(arc, a);
        return arc;
    }
    static void Place(const CGraArcRef& arc, const Arc& a)
    {
        arc->SetPoints(&a.centre, 1);
        arc->SetPropertyValue(2, a.radius);
        arc->SetPropertyValue(3, a.radius);
        arc->SetPropertyValue(4, a.a1);
        arc->SetPropertyValue(5, a.a2);
    }
    // What the arc draws: its points, widened by half the pen all round.
    static DRect Drawn(const Arc& a)
    {
        double end = a.a2 < a.a1 ? a.a2 + 2 * kPi : a.a2;
        DRect r{1e9, 1e9, -1e9, -1e9};
        for (int i = 0; i <= 4000; ++i) {
            const double t = a.a1 + (end - a.a1) * i / 4000.0;
            const double x = a.centre.x + a.radius * std::cos(t);
            const double y = a.centre.y + a.radius * std::sin(t);
            r = DRect{std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x), std::max(r.y2, y)};
        }
        return DRect{r.x1 - kPen / 2, r.y1 - kPen / 2, r.x2 + kPen / 2, r.y2 + kPen / 2};
    }
    static void ExpectBox(const DRect& box, const DRect& want, const std::string& what)
    {
        // The interpreter's box of the stroke's outline holds the control
        // points of its round ends' curves.
        const double slack = 0.5;
        EXPECT_NEAR(std::min(box.x1, box.x2), want.x1, slack) << what;
        EXPECT_NEAR(std::min(box.y1, box.y2), want.y1, slack) << what;
        EXPECT_NEAR(std::max(box.x1, box.x2), want.x2, slack) << what;
        EXPECT_NEAR(std::max(box.y1, box.y2), want.y2, slack) << what;
    }
    static DRect Union(const DRect& a, const DRect& b)
    {
        return DRect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                     std::max(a.y2, b.y2)};
    }
    // A band from 2 mm outside one corner of a box to 2 mm outside the
    // other.
    void BandAround(const DRect& box)
    {
        Drag(DPoint{box.x1 - 2, box.y1 - 2}, DPoint{box.x2 + 2, box.y2 + 2});
    }
    void Choose(unsigned row)
    {
        ChooseMenuRow(kObjets, row);
        app->FireAsyncEvents();
        Pump();
    }
    // The one object selected.
    CGraObjectRef Selected()
    {
        EXPECT_EQ(sel->GetSelectedCount(), 1);
        CTreeNodeRef node;
        sel->GetFirstSelectedNode(node);
        return node.IsValid() ? CGraObjectRef(node->RetObject()) : CGraObjectRef();
    }

    static constexpr double kPen = 2.0;
    // Seconds the program in a process of its own may take, far past what
    // it needs even under the sanitizers: a guard against a hang, no
    // measure of speed.
    static constexpr unsigned kChildBound = 120;
};

} // namespace

// An open arc whose end angle a file holds far past the card's turn (1e5
// rad, and one infinitely far) draws, measures and is hit once round,
// its angles kept: a document holding both opens, shows and takes their
// paste in a fresh program. In a process of its own, bounded, so that a
// program that builds a curve for every turn (minutes, for these) fails
// here instead of stopping the run.
TEST_F(ArcBoxTest, AnArcOfManyTurnsOpensAndPastesAsOneTurn)
{
    ScratchDir dir;
    const std::string name = dir.Path() + "/tours.lumbra";
    const pid_t child = ForkChild(SIGKILL);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(kChildBound);
        TearDown();
        SetUp();
        const Arc many{{-45, 40}, 25, 0.5, 1e5};
        const Arc endless{{40, -40}, 20, 1.0, std::numeric_limits<double>::infinity()};
        Attach(MakeArc(many));
        Attach(MakeArc(endless));
        ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));

        ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
        Pump();
        view->Redraw(true);
        Pump();
        ASSERT_EQ(Layer()->CountChildren(), 2);
        const CTreeNodeRef first = Layer()->RetFirstChild();
        const CTreeNodeRef second = first->RetNext();
        double end = 0.0;
        ASSERT_TRUE(CGraObjectRef(first->RetObject())->GetPropertyValue(5, end));
        EXPECT_EQ(end, 1e5) << "the stored angle";
        ASSERT_TRUE(CGraObjectRef(second->RetObject())->GetPropertyValue(5, end));
        EXPECT_GT(end, 1e5) << "the stored angle";
        // Each draws its whole ellipse, once.
        const Arc roundMany{many.centre, many.radius, 0.0, 2 * kPi};
        const Arc roundEndless{endless.centre, endless.radius, 0.0, 2 * kPi};
        ExpectBox(CGraObjectRef(first->RetObject())->GetBoundingBox(), Drawn(roundMany), "1e5");
        ExpectBox(CGraObjectRef(second->RetObject())->GetBoundingBox(), Drawn(roundEndless),
                  "infinite");
        // Hovered on its far side, each is the one under the pointer.
        Mouse(DPoint{many.centre.x - many.radius, many.centre.y}, 0);
        EXPECT_TRUE(view->RetInput().hoverNode == first);
        Mouse(DPoint{endless.centre.x, endless.centre.y - endless.radius}, 0);
        EXPECT_TRUE(view->RetInput().hoverNode == second);

        // Both copied and pasted: two more of the same boxes.
        BandAround(Union(Drawn(roundMany), Drawn(roundEndless)));
        ASSERT_EQ(sel->GetSelectedCount(), 2);
        ASSERT_TRUE(view->ClipboardCopy());
        ASSERT_TRUE(view->ClipboardPaste());
        Pump();
        view->Redraw(true);
        Pump();
        ASSERT_EQ(Layer()->CountChildren(), 4);
        std::vector<double> widths;
        for (CTreeNodeRef n = Layer()->RetFirstChild(); n.IsValid(); n = n->RetNext()) {
            const DRect b = CGraObjectRef(n->RetObject())->GetBoundingBox();
            widths.push_back(std::fabs(b.x2 - b.x1));
        }
        std::sort(widths.begin(), widths.end());
        const double small = 2 * endless.radius + kPen, large = 2 * many.radius + kPen;
        const double want[4] = {small, small, large, large};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(widths[size_t(i)], want[i], 0.5) << i;
        std::fflush(nullptr);
        ::_exit(HasFailure() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        << "the program was still at work after " << kChildBound << " s";
    ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

// At several places of the page, a band 2 mm around what the arc draws
// picks it; "Miroir horizontal" leaves its box where it was; a group of it
// and a small rectangle has the box of both.
TEST_F(ArcBoxTest, TheBoxBandGroupAndMirrorOfAnOpenArcWithRoundEnds)
{
    const Arc places[] = {
        {{-45, 40}, 25, kPi / 2, 2 * kPi},
        {{50, -45}, 20, 0.2, 2.0},
        {{60, 50}, 15, 4.0, 1.0},
    };
    for (const Arc& a : places) {
        SCOPED_TRACE("arc at " + std::to_string(a.centre.x) + ", " + std::to_string(a.centre.y));
        const CTreeNodeRef node = Attach(MakeArc(a));
        view->Redraw(true);
        Pump();
        const DRect drawn = Drawn(a);
        ExpectBox(CGraObjectRef(node->RetObject())->GetBoundingBox(), drawn, "measured");

        sel->EndSelection();
        BandAround(drawn);
        EXPECT_EQ(sel->GetSelectedCount(), 1);

        // Turned over about the middle of its box: in its place.
        Choose(kMiroirH);
        ExpectBox(Selected()->GetBoundingBox(), drawn, "mirrored");

        // With a rectangle 10 mm right of the box, grouped.
        const DRect r{drawn.x2 + 10, drawn.y1, drawn.x2 + 14, drawn.y1 + 4};
        Rect(r.x1, r.y1, r.x2, r.y2);
        view->Redraw(true);
        Pump();
        sel->EndSelection();
        BandAround(Union(drawn, r));
        ASSERT_EQ(sel->GetSelectedCount(), 2);
        Choose(kGrouper);
        const CGraObjectRef group = Selected();
        ASSERT_TRUE(group.IsValid() && group->IsKindOf(CGraGroupRef::RetRuntime()));
        ExpectBox(group->GetBoundingBox(), Union(drawn, r), "group");
        sel->EndSelection();
    }
}

// A document whose file holds wrong boxes for an open arc alone and for
// one in a group (the arc moved without being measured, as a box written
// by a faulty measure): once opened, both arcs and the group have the
// boxes of what they draw.
TEST_F(ArcBoxTest, AnOpenedDocumentShowsTheBoxesOfWhatItsArcsDraw)
{
    ScratchDir dir;
    const Arc alone{{-45, 40}, 25, kPi / 2, 2 * kPi};
    const Arc grouped{{40, -40}, 20, 0.2, 2.0};
    const CGraArcRef a = MakeArc(alone);
    Attach(a);
    const CGraArcRef b = MakeArc(grouped);
    Attach(b);
    const DRect r{70, -40, 74, -36};
    Rect(r.x1, r.y1, r.x2, r.y2);
    view->Redraw(true);
    Pump();
    sel->EndSelection();
    BandAround(Union(Drawn(grouped), r));
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    Choose(kGrouper);
    sel->EndSelection();
    // Both arcs moved 30 mm up, their boxes (and the group's) left behind.
    const Arc movedAlone{{-45, 70}, alone.radius, alone.a1, alone.a2};
    const Arc movedGrouped{{40, -10}, grouped.radius, grouped.a1, grouped.a2};
    Place(a, movedAlone);
    CTreeNodeRef groupNode = Layer()->RetLastChild();
    ASSERT_TRUE(groupNode->RetObject()->IsKindOf(CGraGroupRef::RetRuntime()));
    CGraArcRef member;
    for (CTreeNodeRef n = groupNode->RetFirstChild(); n.IsValid(); n = n->RetNext())
        if (n->RetObject()->IsKindOf(CGraArcRef::RetRuntime()))
            member = CGraArcRef(n->RetObject());
    ASSERT_TRUE(member.IsValid());
    Place(member, movedGrouped);
    const std::string name = dir.Path() + "/arcs.lumbra";
    ASSERT_TRUE(view->SaveDocument(ZuStringRef(name.c_str())));

    ASSERT_TRUE(view->OpenDocument(ZuStringRef(name.c_str())));
    Pump();
    const CTreeNodeRef first = Layer()->RetFirstChild();
    ASSERT_TRUE(first.IsValid());
    ExpectBox(CGraObjectRef(first->RetObject())->GetBoundingBox(), Drawn(movedAlone), "alone");
    groupNode = Layer()->RetLastChild();
    ASSERT_TRUE(groupNode->RetObject()->IsKindOf(CGraGroupRef::RetRuntime()));
    ExpectBox(CGraObjectRef(groupNode->RetObject())->GetBoundingBox(),
              Union(Drawn(movedGrouped), r), "group");
    for (CTreeNodeRef n = groupNode->RetFirstChild(); n.IsValid(); n = n->RetNext())
        if (n->RetObject()->IsKindOf(CGraArcRef::RetRuntime()))
            ExpectBox(CGraObjectRef(n->RetObject())->GetBoundingBox(), Drawn(movedGrouped),
                      "member");
    // A band around the arc where it is picks it.
    BandAround(Drawn(movedAlone));
    EXPECT_EQ(sel->GetSelectedCount(), 1);
}
