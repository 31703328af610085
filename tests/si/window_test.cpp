/*
 * Drives a window in memory: it draws into a 100 by 60 pixmap and receives events built by hand,
 * so pixels and calls can be compared exactly. The fixture puts two overlapping probe views in the
 * window, and the tests go through it to drawing, delayed display, pointer and key routing, drops,
 * styles, storing and modal windows. Probe views append the calls they get to one shared log, and
 * drop commits append to a second string. Both strings are emptied in the fixture's setup, and
 * tests clear the log again between steps because they mostly compare it whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "si/event.h"
#include "si/message.h"
#include "si/rtclass.h"
#include "si/window.h"
#include "tests/support/storagetest.h"
#include "tests/support/looks.h"
#include "tests/support/views.h"

// Grows with each commit and is not cleared within a test, so a later check has to list the
// earlier commits too.
static std::string g_commits;

ZU_HANDLE(TDropped, ZuObject)
class TDropped : public ZuObject {
    ZU_CLASS(TDropped, ZuObject)
public:
    TDropped() {}
};
ZU_CLASS_END(TDropped)

ZU_IMPLEMENT_CLASS(TDropped, "tests/window", ZU_CLASS_PLAIN)
static Zuvi_TargetExport dropped_commit(
    [](const ZuMessageRef& msg, ZuObject* o, Zuvi_TargetExport* exp) -> bool {
        // A call without an object asks for the description of the method: it fills in the export
        // and returns before msg is read.
        if (o == nullptr) {
            exp->SetCall("CommitDrop (ZuObject object)");
            exp->SetArg("ZuObject", "object", "the embedded object");
            return true;
        }
        ZuObjectRef object;
        msg >> object;
        // The trailing space separates entries, so two commits read as "CommitDrop(empty)
        // CommitDrop(object) ".
        g_commits += object.IsValid() ? "CommitDrop(object) " : "CommitDrop(empty) ";
        return true;
    },
    TDroppedRef::RetRuntime());

// A probe whose button release throws what the raster engine throws for a
// line too long while its faults last.
ZU_HANDLE(TFaultyRelease, TProbeView)
class TFaultyRelease : public TProbeView {
    ZU_CLASS(TFaultyRelease, TProbeView)
public:
    TFaultyRelease() {}
    void ButtonRelease(const ZuEventRef& e) override
    {
        // The base call comes first so that the release is in the log even when the throw follows.
        TProbeView::ButtonRelease(e);
        if (faults > 0) {
            // Counted down before the throw, as nothing after it runs: with faults = 1 the first
            // release throws and the next one passes.
            --faults;
            throw "dx < MAX_LINE_LENGTH";
        }
    }
    int faults = 0;
};
ZU_CLASS_END(TFaultyRelease)
ZU_IMPLEMENT_CLASS(TFaultyRelease, "tests/window", ZU_CLASS_PLAIN)

class WindowTest : public LookTest {
protected:
    // The base setup runs first and the window class is registered before a window is made;
    // TearDown undoes these in the reverse order.
    void SetUp() override
    {
        LookTest::SetUp();
        RegisterWindowClass();
        TProbeView::log.clear();
        g_commits.clear();
        w = NewTestWindow(100, 60);
        pixmap = NewPixmap(32, 100, 60);
        w->SetGrailPort(pixmap);
        // Box corners are inclusive. A and B share x 30 to 49 and y 20 to 39, and B gets its
        // parent second, which puts it in front there.
        a = TProbeView::Make("A", 10, 10, 49, 39, 0xFF0000);
        b = TProbeView::Make("B", 30, 20, 69, 49, 0x00FF00);
        a->SetParent(w);
        b->SetParent(w);
    }
    void TearDown() override
    {
        // The window goes before the pixmap it draws into. The views get no Delete here; their
        // references are just dropped.
        w->Delete();
        w = ZuWindowRef();
        a = b = TProbeViewRef();
        pixmap->Delete();
        pixmap = ZuGrailPixmapRef();
        UnregisterWindowClass();
        LookTest::TearDown();
    }
    // Dispatches straight to the window. Button 0 is a real button, so -1 stands for none held. A
    // throw from the dispatch would skip the Delete, so the test that expects one makes its own
    // event.
    void Send(ZuEventType type, double x, double y, int button = -1)
    {
        TProbeEventRef e = TProbeEvent::Make(type, x, y);
        if (button >= 0)
            e->Button(static_cast<unsigned>(button));
        w->DispatchEvent(e);
        e->Delete();
    }
    ZuWindowRef w;
    ZuGrailPixmapRef pixmap;
    TProbeViewRef a, b;
};

TEST_F(WindowTest, DrawsChildrenBackToFrontOverTheBackground)
{
    // A background colour that is neither child's.
    ZuRect all(0, 0, 99, 59);
    w->Redraw(all, false);
    // (80, 55) is outside both boxes: A ends at (49, 39) and B at (69, 49).
    unsigned background = Pixel(pixmap, 80, 55);
    // (40, 30) lies in both boxes, so green here shows B was drawn after A; (15, 15) lies in A
    // alone.
    EXPECT_EQ(Pixel(pixmap, 40, 30), 0x00FF00u);
    EXPECT_EQ(Pixel(pixmap, 15, 15), 0xFF0000u);
    EXPECT_NE(background, 0x00FF00u);
    EXPECT_NE(background, 0xFF0000u);
}

TEST_F(WindowTest, DrawOpsAndClip)
{
    struct Case {
        ZuDrawOp op;
        // What the pass should reach: the children's drawing, and the pixel at (80, 55) that
        // belongs to the window's background.
        bool children, background;
    } cases[] = {
        {ZU_DRAW_FRONT, true, false},
        {ZU_DRAW_BACK, true, true},
        {ZU_DRAW_FRAME, false, false},
        {ZU_DRAW_ALL, true, true},
    };
    // The probe fills in its back layer, so a front-only pass shows the
    // children's passes but draws their fill only through their back.
    for (const Case& c : cases) {
        // A new pixmap for each op, so that pixels left by the previous pass cannot satisfy the
        // next check.
        ZuGrailPixmapRef fresh = NewPixmap(32, 100, 60);
        // Mark the background with a probe colour the window never uses.
        fresh->SetForeColor(ZuColorPixel(0x123456u));
        fresh->FillRect(ZuRect(0, 0, 99, 59), 0);
        TProbeView::log.clear();
        ZuRect before;
        // Drawing may narrow the clip on its way through the views, but the port must come back
        // with the clip it had.
        fresh->GetClipRect(before);
        // The qualified name runs ZuView's own Draw on the port passed in, instead of an override
        // in the window class.
        w->ZuView::Draw(fresh, ZuRect(0, 0, 99, 59), c.op);
        ZuRect after;
        fresh->GetClipRect(after);
        EXPECT_EQ(before, after);
        EXPECT_EQ(Pixel(fresh, 80, 55) != 0x123456u, c.background) << static_cast<unsigned>(c.op);
        bool child_drawn = Pixel(fresh, 15, 15) == 0xFF0000u;
        // Children get the pass for ops with bit 1 or 2; they fill in their back.
        EXPECT_EQ(child_drawn, c.children && (static_cast<unsigned>(c.op) & 2) != 0)
            << static_cast<unsigned>(c.op);
        fresh->Delete();
    }
}

TEST_F(WindowTest, DelayedDisplayMergesAndRedrawEmptiesIt)
{
    // Sizing the window asked for the whole of it.
    EXPECT_EQ(w->RetDelayedRect(), ZuRect(0, 0, 99, 59));
    EXPECT_TRUE(w->RetDelayedFrame());
    w->ResetDelayedDisplay();
    w->AddDelayedDisplay(ZuRect(0, 0, 9, 9), false);
    w->AddDelayedDisplay(ZuRect(20, 20, 29, 29), true);
    // The pending area is one bounding rectangle: 0 to 9 and 20 to 29 merge into 0 to 29,
    // including the gap nobody asked for.
    EXPECT_EQ(w->RetDelayedRect(), ZuRect(0, 0, 29, 29));
    w->Redraw(ZuRect(0, 0, 15, 15), false); // a part: stays pending
    EXPECT_FALSE(w->RetDelayedRect().IsEmpty());
    w->Redraw(ZuRect(0, 0, 99, 59), false); // covers it
    EXPECT_TRUE(w->RetDelayedRect().IsEmpty());
    EXPECT_TRUE(w->RetDelayedFrame()); // left for the next pass to clear
    // False because no rectangle is pending, yet the call still clears the frame flag that Redraw
    // left set.
    EXPECT_FALSE(w->RedrawDelayedDisplay());
    EXPECT_FALSE(w->RetDelayedFrame());
    a->Display(true);
    // A asks for its own box, (10, 10) to (49, 39), and the window records just that.
    EXPECT_EQ(w->RetDelayedRect(), ZuRect(10, 10, 49, 39));
    EXPECT_TRUE(w->RedrawDelayedDisplay());
    EXPECT_EQ(Pixel(pixmap, 15, 15), 0xFF0000u);
    EXPECT_TRUE(w->RetDelayedRect().IsEmpty());
}

TEST_F(WindowTest, PointerEntersAndLeavesAndDragGrabs)
{
    // C lies wholly inside B, so a pointer over C is still within B.
    TProbeViewRef inner = TProbeView::Make("C", 40, 30, 60, 45);
    inner->SetParent(b);
    // (35, 25) is in both A and B; the view in front takes the event and A hears nothing.
    Send(ZU_EVENT_MOTION, 35, 25);
    EXPECT_EQ(TProbeView::log, "B:Enter B:MotionNotify ");
    TProbeView::log.clear();
    Send(ZU_EVENT_MOTION, 50, 40); // into the child: no leave for B
    EXPECT_EQ(TProbeView::log, "C:Enter C:MotionNotify ");
    TProbeView::log.clear();
    Send(ZU_EVENT_MOTION, 15, 15);
    // Looked up one by one, so the order of the leaves and the enter is left open.
    EXPECT_NE(TProbeView::log.find("C:Leave"), std::string::npos);
    EXPECT_NE(TProbeView::log.find("B:Leave"), std::string::npos);
    EXPECT_NE(TProbeView::log.find("A:Enter"), std::string::npos);
    // A dragging view takes every event until one holds no button.
    w->SetDraggingView(b);
    TProbeView::log.clear();
    // The pointer is over A, but B holds the drag and gets the motion as DragNotify, then the key.
    // The release without a button still goes to B and ends the drag. A then gets a plain motion
    // with no second Enter, since the pointer had entered it before the drag.
    Send(ZU_EVENT_MOTION, 15, 15, 0);
    Send(ZU_EVENT_KEY_DOWN, 0, 0, 0);
    Send(ZU_EVENT_RELEASE, 15, 15);
    Send(ZU_EVENT_MOTION, 15, 15);
    EXPECT_EQ(TProbeView::log, "B:DragNotify B:KeyDown B:ButtonRelease A:MotionNotify ");
}

// A dragging view whose handling of the release throws lets go all the
// same, with the grab: the events after it go where the pointer is.
TEST_F(WindowTest, ADragWhoseReleaseThrowsEndsAllTheSame)
{
    TFaultyReleaseRef f = ZuNew<TFaultyRelease>(Zuvi_app_zone);
    f->label = "F";
    f->SetBox(ZuRect(70, 40, 89, 54));
    f->SetParent(w);
    // The grab count is not tied to this window, so the checks compare against its value before
    // the drag.
    const int grabs = ZuEvent::RetGrabCount();
    w->SetDraggingView(f);
    ASSERT_EQ(ZuEvent::RetGrabCount(), grabs + 1);
    f->faults = 1;
    TProbeView::log.clear();
    TProbeEventRef release = TProbeEvent::Make(ZU_EVENT_RELEASE, 15, 15);
    // The exception must reach the caller; the drag and the grab are undone on the way out.
    EXPECT_ANY_THROW(w->DispatchEvent(release));
    release->Delete();
    EXPECT_EQ(TProbeView::log, "F:ButtonRelease ");
    ZuViewRef dragging;
    EXPECT_FALSE(w->GetDraggingView(dragging));
    EXPECT_EQ(ZuEvent::RetGrabCount(), grabs);
    TProbeView::log.clear();
    Send(ZU_EVENT_MOTION, 15, 15);
    // No motion came before the drag in this test, so A gets its Enter now.
    EXPECT_EQ(TProbeView::log, "A:Enter A:MotionNotify ");
}

TEST_F(WindowTest, KeysGoToTheMainResponderAndModalWindowsBlock)
{
    // Puts both views on the active list, A first, which makes A the previous active sibling of B
    // further down.
    a->SetLastActive();
    b->SetLastActive();
    EXPECT_TRUE(w->SetMainResponder(a, false));
    TProbeView::log.clear();
    Send(ZU_EVENT_KEY_DOWN, 0, 0);
    EXPECT_EQ(TProbeView::log, "A:KeyDown ");
    // A disabled view climbs to its next responders.
    TProbeViewRef child = TProbeView::Make("D", 12, 12, 14, 14);
    child->SetParent(b);
    child->SetDisable();
    TProbeView::log.clear();
    // The call succeeds although D is disabled: the climb stops at its parent B, which becomes the
    // main responder in place of A.
    EXPECT_TRUE(w->SetMainResponder(child, false));
    EXPECT_EQ(TProbeView::log, "A:Resign B:Become ");
    // When the main responder leaves the active list its next, else its
    // previous active sibling takes over.
    TProbeView::log.clear();
    b->RemoveActive();
    EXPECT_EQ(TProbeView::log, "B:Resign A:Become ");
    // Every event of a window with a modal window is dropped.
    ZuWindowRef modal = NewTestWindow(10, 10);
    w->NotifyInsertModalWindow(modal);
    TProbeView::log.clear();
    // Without the modal window the key would go to the main responder A, and the press at (15, 15)
    // to the view under it, also A.
    Send(ZU_EVENT_KEY_DOWN, 0, 0);
    Send(ZU_EVENT_PRESS, 15, 15, 0);
    EXPECT_EQ(TProbeView::log, "");
    w->NotifyRemoveModalWindow(modal);
    modal->Delete();
}

TEST_F(WindowTest, DropStepsKeepTheOverlayUntilTheLastLeaveAndCommitSends)
{
    TDroppedRef dragged = ZuNew<TDropped>(Zuvi_app_zone);
    ZuRect r(0, 0, 5, 5);
    // Two kinds of enter are open at once, a drag and a connection. The overlay belongs to both,
    // so the first leave keeps it and the second removes it.
    EXPECT_TRUE(a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_ENTER));
    EXPECT_TRUE(a->DragAndDrop(r, dragged, ZU_DDP_CONNECT_ENTER));
    EXPECT_TRUE(w->RetViewOverlays()->LookFor(a));
    EXPECT_TRUE(a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_LEAVE));
    EXPECT_TRUE(w->RetViewOverlays()->LookFor(a));
    EXPECT_TRUE(a->DragAndDrop(r, dragged, ZU_DDP_CONNECT_LEAVE));
    EXPECT_FALSE(w->RetViewOverlays()->LookFor(a));
    EXPECT_EQ(a->RetNumOverlays(), 0u);
    a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_ENTER);
    // No object is attached to the view yet, so the commit is sent with an empty reference.
    a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_COMMIT);
    ZuObjectRef embedded = ZuNew<TDropped>(Zuvi_app_zone);
    EXPECT_EQ(g_commits, "CommitDrop(empty) ");
    // The commit takes its object from this attribute of the view, not from the dragged object
    // passed to DragAndDrop.
    a->SetAttribute("embedded_object_for_drop", embedded);
    a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_ENTER);
    a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_COMMIT);
    EXPECT_EQ(g_commits, "CommitDrop(empty) CommitDrop(object) ");
    // A hidden view refuses every step.
    b->ChangeState(ZU_VIEW_NO_DISPLAY, true, false);
    EXPECT_FALSE(b->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_MOTION));
    // A check nobody can answer climbs to the window, which refuses.
    EXPECT_FALSE(a->DragAndDrop(r, dragged, ZU_DDP_DRAGnDROP_CHECK));
    embedded->Delete();
    dragged->Delete();
}

TEST_F(WindowTest, EventLayerHandsWindowEventsToTheWindow)
{
    TProbeEventRef e = TProbeEvent::Make(ZU_EVENT_MOTION, 15, 15);
    // The event must know its window before it is dispatched, because this path starts from the
    // event and not from the window.
    e->In(w);
    e->ZuEvent::DispatchEvent();
    EXPECT_EQ(TProbeView::log, "A:Enter A:MotionNotify ");
    e->Delete();
}

TEST_F(WindowTest, StyleChangesAndModalActivation)
{
    ZuWinStyle set;
    set.SetBit(ZU_WINSTYLE_SIZABLE);
    set.SetBit(ZU_WINSTYLE_TOOL);
    w->ChangeStyle(set, true);
    ZuWinStyle both = set;
    // The test window starts out frameless. Adding a set keeps the bits already there, and
    // removing one clears just the bits named in it.
    both.SetBit(ZU_WINSTYLE_FRAMELESS);
    EXPECT_EQ(w->RetStyle(), both);
    ZuWinStyle one;
    one.SetBit(ZU_WINSTYLE_TOOL);
    w->ChangeStyle(one, false);
    ZuWinStyle left;
    left.SetBit(ZU_WINSTYLE_SIZABLE);
    left.SetBit(ZU_WINSTYLE_FRAMELESS);
    EXPECT_EQ(w->RetStyle(), left);

    // Activating a window that has modal windows activates the one that
    // was active last instead.
    ZuWindowRef first = NewTestWindow(10, 10), last = NewTestWindow(10, 10);
    w->NotifyInsertModalWindow(first);
    w->NotifyInsertModalWindow(last);
    // Neither modal window has been activated yet, and the one inserted last is chosen. It is
    // shown, while w itself stays hidden.
    w->SysChangedActive(true);
    EXPECT_TRUE(last->IsVisible());
    EXPECT_FALSE(first->IsVisible());
    EXPECT_FALSE(w->IsVisible());
    w->NotifyRemoveModalWindow(first);
    w->NotifyRemoveModalWindow(last);
    first->Delete();
    last->Delete();
}

TEST_F(WindowTest, StoredWindowComesBackWithItsTree)
{
    w->SetTitle(ZuStringRef("Fenêtre"));
    a->SetUserName(ZuAtomRef("gauche"));
    ZuTestStorageRef s = ZuTestStorage::Make();
    s->StartStoring();
    s->StoreObject(w);
    ZuTestStorageRef in = ZuTestStorage::Make();
    in->StartRestoring(s->Bytes());
    ZuObjectRef back;
    in->RestoreObject(back, ZuWindowRef::RetRuntime());
    ZuWindowRef copy(back);
    ASSERT_TRUE(copy.IsValid());
    ZuViewRef found;
    ASSERT_TRUE(copy->FindUserName(ZuAtomRef("gauche"), found));
    // The restored view must point to the restored window, not to w, which is still alive.
    EXPECT_EQ(found->RetWindow(), copy);
    EXPECT_TRUE(copy->RetViewCollection()->LookFor(found));
    EXPECT_EQ(copy->RetViewCollection()->TotalCount(), 2u);
    ZuViewRef hit;
    // (40, 30) is in both boxes, so finding B shows that the front to back order survived. The box
    // identifies it because the copy's views are new objects.
    EXPECT_TRUE(copy->Detect(40, 30, hit, false));
    EXPECT_EQ(hit->RetBox(), ZuRect(30, 20, 69, 49));
    copy->Delete();
}

TEST_F(WindowTest, ModalParentsMainStyleAndClosing)
{
    ZuWindowRef modal = NewTestWindow(10, 10);
    EXPECT_FALSE(modal->IsModal());
    // Links both sides at once: the child becomes modal and the parent counts it, without a
    // separate NotifyInsertModalWindow.
    EXPECT_TRUE(modal->SetModalWindowParent(w));
    EXPECT_TRUE(modal->IsModal());
    EXPECT_TRUE(w->HasModalWindow());
    ZuWindowRef parent;
    EXPECT_TRUE(modal->GetModalWindowParent(parent));
    EXPECT_EQ(parent, w);
    // Closing gives the parent back its events.
    modal->Close();
    EXPECT_FALSE(modal->IsModal());
    EXPECT_FALSE(w->HasModalWindow());
    EXPECT_FALSE(modal->IsVisible());
    EXPECT_FALSE(modal->IsReduced());
    EXPECT_FALSE(modal->IsActive());
    // A modal window deleted without ever being opened leaves its parent.
    modal->SetModalWindowParent(w);
    // Delete has to undo the link by itself here, as Close is not called again after the parent is
    // set.
    modal->Delete();
    EXPECT_FALSE(w->HasModalWindow());

    w->NotifyMainWindow(true);
    EXPECT_TRUE(w->RetStyle().TestBit(ZU_WINSTYLE_MAIN));
    w->NotifyMainWindow(false);
    EXPECT_FALSE(w->RetStyle().TestBit(ZU_WINSTYLE_MAIN));
}
