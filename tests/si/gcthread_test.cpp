// The collector: which objects a pass frees, giving up on input, finishing
// whatever wakes the loop, and the collector thread's rhythm.
#include "si/gcthread.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "si/app.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/memzone.h"
#include "si/thread.h"
#include "tests/support/debugcapture.h"
#include "tests/support/objmodel.h"

namespace {

// Names of the objects the collector declared dead.
std::set<std::string> g_dead;
// Whether a death ends the event loop's idleness (input arrives).
bool g_input_on_death = false;
// How often the loop was woken by a tick during a pass.
unsigned g_ticks = 0;

// How many passes completed, by what the collector wrote.
unsigned CompletedPasses(const std::string& text)
{
    unsigned n = 0;
    for (std::size_t at = text.find("GC completed: "); at != std::string::npos;
         at = text.find("GC completed: ", at + 1))
        ++n;
    return n;
}

} // namespace

// An object with one member handle, which records its death.
ZU_HANDLE(GcHolder, ZuObject)
class GcHolder : public ZuObject {
    ZU_CLASS(GcHolder, ZuObject)
public:
    GcHolder() {}
    void MarkAsDead() override
    {
        g_dead.insert(label);
        if (g_input_on_death)
            ZuEvent::Current()->SetWaitingForEvent(false);
        ZuObject::MarkAsDead();
    }
    ZuObjectRef other;
    ZuObjectRef more;
    std::string label;
};
ZU_CLASS_END(GcHolder)
ZU_IMPLEMENT_CLASS(GcHolder, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// A link of a long chain.
ZU_HANDLE(GcLink, ZuObject)
class GcLink : public ZuObject {
    ZU_CLASS(GcLink, ZuObject)
public:
    GcLink() {}
    ZuObjectRef next;
};
ZU_CLASS_END(GcLink)
ZU_IMPLEMENT_CLASS(GcLink, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// An object whose marking stands for a tick of the event loop in the middle
// of a pass (the page view looks every 500 ms, a pass over a large heap
// lasts longer): the loop stops waiting while the tick is handled.
ZU_HANDLE(GcTick, ZuObject)
class GcTick : public ZuObject {
    ZU_CLASS(GcTick, ZuObject)
public:
    GcTick() {}
    bool MarkAndSweepSet(ZuObjectStatusBit bit) const override
    {
        ++g_ticks;
        ZuEvent::Current()->SetWokenByTick(true);
        ZuEvent::Current()->SetWaitingForEvent(false);
        return ZuObject::MarkAndSweepSet(bit);
    }
};
ZU_CLASS_END(GcTick)
ZU_IMPLEMENT_CLASS(GcTick, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// The collector with its sleeps recorded instead of slept; the script
// decides what happens during each.
ZU_HANDLE(GcScripted, GCThread)
class GcScripted : public GCThread {
    ZU_CLASS(GcScripted, GCThread)
public:
    GcScripted() {}
    std::vector<unsigned> pauses;
    // The thread is passed without a handle: a copy let go would count as
    // a release that may leave garbage.
    void (*script)(GcScripted& self, ZuThread& thread) = nullptr;

protected:
    void Pause(const ZuObjectRef& thread, unsigned milliseconds) override
    {
        pauses.push_back(milliseconds);
        if (script)
            script(*this, *static_cast<ZuThread*>(thread.Resolve()));
    }
};
ZU_CLASS_END(GcScripted)
ZU_IMPLEMENT_CLASS(GcScripted, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

namespace {

class Collector : public ZuviRuntimeTest {
protected:
    void SetUp() override
    {
        ZuviRuntimeTest::SetUp();
        g_dead.clear();
        g_input_on_death = false;
        g_ticks = 0;
        ZuEvent::current = ZuNew<ZuEvent>(Zuvi_app_zone);
        ZuEvent::current->SetWaitingForEvent(true);
        Zuvi_SetTickPatience(30000);
    }
    void TearDown() override
    {
        ZuEvent::current = ZuEventNull;
        ZuObjectRef::RealiseDeletions();
        ZuviRuntimeTest::TearDown();
    }
    static GcHolderRef Holder(const char* label)
    {
        GcHolderRef h = ZuNew<GcHolder>(Zuvi_app_zone);
        h->label = label;
        return h;
    }
    // A pair that holds each other and nothing else.
    static void Cycle(const char* a, const char* b)
    {
        GcHolderRef x = Holder(a), y = Holder(b);
        x->other = y;
        y->other = x;
    }
};

TEST_F(Collector, FreesCyclesAndKeepsWhatRootsReach)
{
    Cycle("a", "b");
    GcHolderRef kept = Holder("kept");
    kept->other = Holder("reached");
    ZuAtomRef atom("gc-only-held-by-garbage");
    ZuAtom* raw_atom = static_cast<ZuAtom*>(atom.Resolve());
    {
        GcHolderRef x = Holder("c"), y = Holder("d");
        x->other = y;
        y->other = x;
        y->more = atom;
    }
    atom = ZuAtomNull;

    DebugCapture capture;
    EXPECT_TRUE(Zuvi_CollectGarbage());
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(kept->other.IsValid());
    EXPECT_NE(ZuObjectRef::FirstHandleOf(raw_atom), nullptr); // atoms are never freed
    EXPECT_NE(capture.DebugText().find("GC completed: "), std::string::npos);
    EXPECT_GE(Zuvi_RetCollectCounts().freed, 4u);
}

TEST_F(Collector, ARunningThreadHeldOnlyByItselfSurvives)
{
    ZuThread* raw;
    {
        ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
        GcHolderRef member = Holder("the thread's performer argument");
        GcScriptedRef performer = ZuNew<GcScripted>(Zuvi_app_zone);
        performer->SetArgument(member);
        thread->SetPerformer(performer);
        raw = static_cast<ZuThread*>(thread.Resolve());
    }
    EXPECT_TRUE(Zuvi_CollectGarbage());
    EXPECT_TRUE(g_dead.empty());
    EXPECT_NE(ZuObjectRef::FirstHandleOf(raw), nullptr);
    ZuThreadRef(raw)->Delete();
}

TEST_F(Collector, InputDuringAPassAbortsItAndAllMarksInUseFreeNothing)
{
    Cycle("a", "b");
    g_input_on_death = true;
    DebugCapture capture;
    EXPECT_FALSE(Zuvi_CollectGarbage());
    EXPECT_EQ(g_dead.size(), 1u); // nothing more after the input
    EXPECT_EQ(Zuvi_RetCollectCounts().freed, 1u);
    EXPECT_NE(capture.DebugText().find("GC aborted: "), std::string::npos);
    EXPECT_EQ(ZuObject::global_mark_sweep_status, 0u); // no mark left behind

    // The loop busy: a pass gives up after its first root.
    EXPECT_FALSE(Zuvi_CollectGarbage());

    ZuEvent::current->SetWaitingForEvent(true);
    g_input_on_death = false;
    g_dead.clear();
    Cycle("e", "f");
    ZuObject::global_mark_sweep_status = 0xFFu << ZU_OBJECT_MARK_0;
    EXPECT_TRUE(Zuvi_CollectGarbage());
    EXPECT_EQ(Zuvi_RetCollectCounts().marked, 0u);
    EXPECT_TRUE(g_dead.empty());
    ZuObject::global_mark_sweep_status = 0;
}

TEST_F(Collector, AfterAnAbortedPassTheNextFollowsIdlePollingNotTheLongWait)
{
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    ZuEvent::current->SetWaitingForEvent(false);
    Cycle("a", "b");
    gc->script = [](GcScripted& self, ZuThread& t) {
        std::size_t n = self.pauses.size();
        if (n == 21) {
            // Idle after the long wait; the first death brings input.
            g_input_on_death = true;
            ZuEvent::current->SetWaitingForEvent(true);
        } else if (n == 22) {
            // Idle again 50 ms later: the next pass completes.
            g_input_on_death = false;
            ZuEvent::current->SetWaitingForEvent(true);
        } else if (n == 23) {
            t.RequestStop();
        }
    };
    EXPECT_TRUE(gc->Run(thread));
    // 21 rounds, the aborted pass, 50 ms of polling, the completed pass,
    // then the next long wait.
    std::vector<unsigned> want(21, 1000);
    want.push_back(50);
    want.push_back(1000);
    EXPECT_EQ(gc->pauses, want);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    gc->script = nullptr;
    thread->Delete();
}

// A million objects, and a tick of the loop's own that wakes it in every
// pass: the first pass gives way, and once passes have been given up for
// the patience (none here) the next one finishes all the same.
TEST_F(Collector, APassFinishesAlthoughATickWakesTheLoopDuringEveryPass)
{
    std::vector<GcLinkRef> chains(1000);
    for (GcLinkRef& head : chains) {
        head = ZuNew<GcLink>(Zuvi_app_zone);
        GcLink* at = static_cast<GcLink*>(head.Resolve());
        for (int n = 1; n < 1000; ++n) {
            at->next = ZuNew<GcLink>(Zuvi_app_zone);
            at = static_cast<GcLink*>(at->next.Resolve());
        }
    }
    GcTickRef tick = ZuNew<GcTick>(Zuvi_app_zone);
    Cycle("a", "b");
    // Until passes have been given up for a while, a tick makes a pass give
    // way as input does: the user's next press is never kept waiting.
    {
        DebugCapture capture;
        EXPECT_FALSE(Zuvi_CollectGarbage());
        ZuEvent::current->SetWokenByTick(false);
        ZuEvent::current->SetWaitingForEvent(true);
    }
    Zuvi_SetTickPatience(0);
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    gc->script = [](GcScripted& self, ZuThread& t) {
        // The tick handled, the loop waits again.
        ZuEvent::current->SetWokenByTick(false);
        ZuEvent::current->SetWaitingForEvent(true);
        if (self.pauses.size() == 21 + 10)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 1u) << capture.DebugText();
    EXPECT_GE(g_ticks, 2u); // the finished pass was woken too
    EXPECT_GE(Zuvi_RetCollectCounts().marked, 1000000u);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    gc->script = nullptr;
    thread->Delete();
}

// After a completed pass, the collector's rounds end without a pass until a
// handle lets go of an object: only that can leave objects unreachable.
TEST_F(Collector, APassRunsOnlyWhenAHandleLetGoSinceTheLastOne)
{
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    Cycle("a", "b");
    gc->script = [](GcScripted& self, ZuThread& t) {
        std::size_t n = self.pauses.size();
        if (n == 21 * 2 + 5)
            Cycle("c", "d"); // during the third long wait
        else if (n == 21 * 4)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    // Passes after the first and the third wait, none after the others.
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 2u) << capture.DebugText();
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(gc->pauses, std::vector<unsigned>(21 * 4, 1000));
    gc->script = nullptr;
    thread->Delete();
}

// Passes that free nothing (a program at rest whose ticks copy and let go
// of handles) come at longer and longer intervals: 21, then 42, then 84
// rounds.
TEST_F(Collector, APassThatFreesNothingDoublesTheWaitBeforeTheNext)
{
    EXPECT_TRUE(Zuvi_CollectGarbage()); // whatever was garbage before
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    gc->script = [](GcScripted& self, ZuThread& t) {
        // A tick's copy of a handle, let go: a pass is never skipped.
        ZuObjectRef copy(ZuEvent::current);
        if (self.pauses.size() == 21 + 42 + 84 + 10)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 3u) << capture.DebugText();
    EXPECT_EQ(gc->pauses, std::vector<unsigned>(21 + 42 + 84 + 10, 1000));
    gc->script = nullptr;
    thread->Delete();
}

} // namespace

// Undo steps dropped leave objects that hold each other: the collector's
// pass frees them, and the loop then gives their memory back to the system
// after its next event, without a pass of its own; a pass that freed
// little trims nothing.
TEST_F(Collector, APassThatFreedMuchHasItsMemoryGivenBackAfterTheNextEvent)
{
    ZuMemZone::TrimAll();
    const uint64_t before = Zuvi_app_zone->RetTotalBytes();
    for (int i = 0; i < 20000; ++i)
        Cycle("", "");
    const uint64_t grown = Zuvi_app_zone->RetTotalBytes();
    ASSERT_GT(grown, before + 1000000);

    ASSERT_TRUE(Zuvi_CollectGarbage(false));
    EXPECT_GE(Zuvi_RetCollectCounts().freed, 40000u);
    ZuApp::FinishEvent();
    EXPECT_LT(Zuvi_app_zone->RetTotalBytes(), before + (grown - before) / 4);

    // A few freed: no trim is asked for.
    Cycle("", "");
    ASSERT_TRUE(Zuvi_CollectGarbage(false));
    EXPECT_FALSE(Zuvi_TakeTrimAfterPass());
}
