// The collector: which objects a pass frees, giving up on input, finishing
// whatever wakes the loop, and the collector thread's rhythm.
#include "si/gcthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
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
// Whether the program at rest let go of its cycle yet.
bool g_let_go = false;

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
    // Each sleep's length; a wait for the loop to wait is kLoopWait.
    static constexpr unsigned kLoopWait = 0;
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
    void AwaitLoop(const ZuObjectRef& thread, unsigned) override
    {
        pauses.push_back(kLoopWait);
        if (script)
            script(*this, *static_cast<ZuThread*>(thread.Resolve()));
    }
};
ZU_CLASS_END(GcScripted)
ZU_IMPLEMENT_CLASS(GcScripted, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// A thread whose sleeps take no time but move a clock of its own, so that
// the real collector's sleeps over minutes are counted in a moment. The
// script says what happens during each sleep; a wake given before or
// during it (the loop beginning to wait, a stop) ends it as it would end
// a real one.
ZU_HANDLE(GcClockThread, ZuThread)
class GcClockThread : public ZuThread {
    ZU_CLASS(GcClockThread, ZuThread)
public:
    GcClockThread() {}
    std::int64_t clock = 0;
    // Every sleep that would wake the thread, and what each asked for.
    std::vector<unsigned> sleeps;
    unsigned woken = 0;
    void (*script)(GcClockThread& self) = nullptr;

    void Sleep(unsigned milliseconds) override { Doze(milliseconds); }
    bool SleepUnlessWoken(unsigned milliseconds) override
    {
        // Takes a wake without sleeping: no wake-up of the thread.
        if (milliseconds == 0)
            return ZuThread::SleepUnlessWoken(0);
        return Doze(milliseconds);
    }

private:
    bool Doze(unsigned milliseconds)
    {
        sleeps.push_back(milliseconds);
        if (!ZuThread::SleepUnlessWoken(0) && script)
            script(*this);
        if (ZuThread::SleepUnlessWoken(0)) {
            ++woken;
            return true;
        }
        clock += milliseconds;
        return false;
    }
};
ZU_CLASS_END(GcClockThread)
ZU_IMPLEMENT_CLASS(GcClockThread, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// A real thread that counts its sleeps and the wakes that ended them.
ZU_HANDLE(GcCountedThread, ZuThread)
class GcCountedThread : public ZuThread {
    ZU_CLASS(GcCountedThread, ZuThread)
public:
    GcCountedThread() {}
    std::atomic<unsigned> sleeps{0};
    std::atomic<unsigned> woken{0};
    std::atomic<unsigned> asked{0};

    void Sleep(unsigned milliseconds) override
    {
        asked = milliseconds;
        ++sleeps;
        ZuThread::Sleep(milliseconds);
    }
    bool SleepUnlessWoken(unsigned milliseconds) override
    {
        if (milliseconds == 0)
            return ZuThread::SleepUnlessWoken(0);
        asked = milliseconds;
        ++sleeps;
        const bool was_woken = ZuThread::SleepUnlessWoken(milliseconds);
        if (was_woken)
            ++woken;
        return was_woken;
    }
};
ZU_CLASS_END(GcCountedThread)
ZU_IMPLEMENT_CLASS(GcCountedThread, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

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
        if (n == 1) {
            // Idle after the long wait; the first death brings input.
            g_input_on_death = true;
            ZuEvent::current->SetWaitingForEvent(true);
        } else if (n == 2) {
            // Idle again 50 ms later: the next pass completes.
            g_input_on_death = false;
            ZuEvent::current->SetWaitingForEvent(true);
        } else if (n == 3) {
            t.RequestStop();
        }
    };
    EXPECT_TRUE(gc->Run(thread));
    // The 21 rounds, the aborted pass, 50 ms, the completed pass, then the
    // next long wait.
    EXPECT_EQ(gc->pauses, (std::vector<unsigned>{21000, 50, 21000}));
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
        if (self.pauses.size() == 1 + 10)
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
        if (n == 3)
            Cycle("c", "d"); // during the third long wait
        else if (n == 4)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    // Passes after the first and the third wait, none after the others.
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 2u) << capture.DebugText();
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(gc->pauses, std::vector<unsigned>(4, 21000));
    gc->script = nullptr;
    thread->Delete();
}

// A program left alone: its collector sleeps whole rounds, not slices of
// them, over ten minutes of its own clock (the old collector woke 20 times
// a second), and a cycle let go meanwhile is freed all the same.
TEST_F(Collector, AtRestTheCollectorWakesOncePerRoundsAndStillFreesWhatIsLetGo)
{
    EXPECT_TRUE(Zuvi_CollectGarbage());
    GcClockThreadRef thread = ZuNew<GcClockThread>(Zuvi_app_zone);
    GCThreadRef gc = ZuNew<GCThread>(Zuvi_app_zone);
    g_let_go = false;
    thread->script = [](GcClockThread& t) {
        if (t.clock >= 5 * 60000 && !g_let_go) {
            g_let_go = true;
            Cycle("a", "b");
        }
        if (t.clock >= 10 * 60000)
            t.RequestStop();
    };
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_GE(thread->clock, 10 * 60000);
    // 21 s at least between wake-ups: at most one every ten seconds.
    EXPECT_LE(thread->sleeps.size(), 10u * 60 / 21 + 1) << thread->sleeps.size();
    EXPECT_GE(*std::min_element(thread->sleeps.begin(), thread->sleeps.end()), 21000u);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    thread->Delete();
}

// While the loop is busy, the collector with garbage to look for sleeps
// until the loop begins to wait (it is woken then) rather than looking
// every 50 ms; a loop that stays busy wakes it once per rounds.
TEST_F(Collector, TheLoopBeginningToWaitWakesTheCollectorWaitingForIt)
{
    ZuEvent::current->SetWaitingForEvent(false);
    Cycle("a", "b");
    GcClockThreadRef thread = ZuNew<GcClockThread>(Zuvi_app_zone);
    GCThreadRef gc = ZuNew<GCThread>(Zuvi_app_zone);
    thread->script = [](GcClockThread& t) {
        // Busy for a minute, then waiting: the rest of that sleep is not
        // slept.
        if (t.clock >= 60000 && !ZuEvent::current->IsWaitingForEvent())
            ZuEvent::current->SetWaitingForEvent(true);
        if (!g_dead.empty())
            t.RequestStop();
    };
    EXPECT_TRUE(gc->Run(thread));
    // The rounds, two sleeps of the busy loop, the third ended by its
    // waiting, the pass, and the next rounds ended by the stop.
    EXPECT_EQ(thread->sleeps, std::vector<unsigned>(5, 21000));
    EXPECT_EQ(thread->woken, 2u);
    EXPECT_EQ(thread->clock, 63000);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    // The collector asked to be woken no longer: a later wait wakes no one.
    ZuEvent::current->SetWaitingForEvent(false);
    ZuEvent::current->SetWaitingForEvent(true);
    EXPECT_FALSE(thread->SleepUnlessWoken(0));
    thread->Delete();
}

// The loop that ends the program asks the collector to stop and spins until
// it is dead: the stop ends the collector's sleep at once, whatever was
// left of its rounds.
TEST_F(Collector, AStopEndsTheCollectorsSleepAtOnce)
{
    GcCountedThreadRef thread = ZuNew<GcCountedThread>(Zuvi_app_zone);
    ASSERT_TRUE(thread->SetPerformer(ZuNew<GCThread>(Zuvi_app_zone)));
    ASSERT_TRUE(thread->Run());
    for (int i = 0; i < 20000 && thread->sleeps == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(thread->sleeps, 1u);
    thread->RequestStop();
    // A bound for a broken stop, not a measure.
    for (int i = 0; i < 60000 && !thread->IsDead(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(thread->IsDead());
    // The one sleep of the rounds, woken by the stop.
    EXPECT_EQ(thread->sleeps, 1u);
    EXPECT_EQ(thread->woken, 1u);
    EXPECT_EQ(thread->asked, 21000u);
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
        if (self.pauses.size() == 4)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 3u) << capture.DebugText();
    EXPECT_EQ(gc->pauses, (std::vector<unsigned>{21000, 42000, 84000, 168000}));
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
