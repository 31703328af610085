// The collector: which objects a pass frees, giving up on input, finishing
// whatever wakes the loop, the collector thread's rhythm, and the user's
// input while a pass runs beside the real loop.
#include "si/gcthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sd/win32/sd_event.h"
#include "si/app.h"
#include "si/classfactory.h"
#include "si/event.h"
#include "si/globallock.h"
#include "si/memzone.h"
#include "si/thread.h"
#include "si/time.h"
#include "tests/support/debugcapture.h"
#include "tests/support/objmodel.h"
#include "w32/debug.h"
#include "w32/kernel.h"
#include "w32/systime.h"
#include "w32/winuser.h"

namespace {

// Names of the objects the collector declared dead.
std::set<std::string> g_dead;
// Whether a death ends the event loop's idleness (input arrives).
bool g_input_on_death = false;
// How often the loop was woken by a tick during a pass.
unsigned g_ticks = 0;
// Whether the program at rest let go of its cycle yet.
bool g_let_go = false;
// How many objects the collector declared dead.
unsigned g_deaths = 0;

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
        ++g_deaths;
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

// An object whose marking stands for a tick of the event loop falling due
// in the middle of a pass (the page view looks every 500 ms, a pass over a
// large heap lasts longer): as the loop does, the tick is put off when the
// pass asks for it, otherwise the loop stops waiting to handle it.
ZU_HANDLE(GcTick, ZuObject)
class GcTick : public ZuObject {
    ZU_CLASS(GcTick, ZuObject)
public:
    GcTick() {}
    bool MarkAndSweepSet(ZuObjectStatusBit bit) const override
    {
        ++g_ticks;
        if (!ZuEvent::HoldTick())
            ZuEvent::Current()->SetWaitingForEvent(false);
        return ZuObject::MarkAndSweepSet(bit);
    }
};
ZU_CLASS_END(GcTick)
ZU_IMPLEMENT_CLASS(GcTick, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// An object that holds itself until it is deleted, and records its
// deletion and its freeing.
static std::vector<std::string> g_kept_log;
ZU_HANDLE(GcSelfHeld, ZuObject)
class GcSelfHeld : public ZuObject {
    ZU_CLASS(GcSelfHeld, ZuObject)
public:
    GcSelfHeld() {}
    ~GcSelfHeld() override { g_kept_log.push_back("freed:" + label); }
    void Delete() override
    {
        g_kept_log.push_back("deleted:" + label);
        self = ZuObjectRef();
        ZuObject::Delete();
    }
    ZuObjectRef self;
    std::string label;
};
ZU_CLASS_END(GcSelfHeld)
ZU_IMPLEMENT_CLASS(GcSelfHeld, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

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
        g_deaths = 0;
        g_input_on_death = false;
        g_ticks = 0;
        ZuEvent::current = ZuNew<ZuEvent>(Zuvi_app_zone);
        ZuEvent::current->SetWaitingForEvent(true);
        Zuvi_SetTickPatience(30000);
        // No user yet: a pass waits for no rest.
        Zuvi_NoteEventEnd(kZuviNoEventYet);
    }
    void TearDown() override
    {
        Zuvi_NoteEventEnd(kZuviNoEventYet);
        Zuvi_ResetTickPatience();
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
        ZuEvent::current->SetWaitingForEvent(true);
    }
    Zuvi_SetTickPatience(0);
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    gc->script = [](GcScripted& self, ZuThread& t) {
        // The tick handled, the loop waits again.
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
// The pointer resting on a selected object: the frame's tick wakes the loop
// every 50 ms, in every pass. After an edit the pass given up is tried
// again 50 ms later with the ticks put off, and completes: no more marking
// is thrown away, rather than six passes given up over 3 s (or a pass tried
// every 1.6 s for minutes).
TEST_F(Collector, ATickInEveryPassLetsOnePassGiveWayAndTheNextComplete)
{
    Zuvi_ResetTickPatience();
    GcTickRef tick = ZuNew<GcTick>(Zuvi_app_zone);
    Cycle("a", "b");
    g_ticks = 0;
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    gc->script = [](GcScripted& self, ZuThread& t) {
        // The tick handled, the loop waits again.
        ZuEvent::current->SetWaitingForEvent(true);
        if ((self.pauses.size() > 1 && self.pauses.back() == 21000) || self.pauses.size() == 16)
            t.RequestStop();
    };
    DebugCapture capture;
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_EQ(gc->pauses, (std::vector<unsigned>{21000, 50, 21000}));
    EXPECT_EQ(CompletedPasses(capture.DebugText()), 1u) << capture.DebugText();
    EXPECT_EQ(g_ticks, 2u); // one a pass: the second put off until it ended
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    gc->script = nullptr;
    thread->Delete();
}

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

// The user's events, told as the main loop tells them, on a test clock
// that each of the collector's sleeps moves on by what it asked for.
struct UserClock {
    UserClock() { W32_SetTestClock(1700000000000LL); }
    ~UserClock() { W32_ClearTestClock(); }
    // The sleep taken; the user's last event ended `ago` before its end.
    static void Slept(unsigned milliseconds, std::int64_t ago)
    {
        W32_AdvanceTestClock(milliseconds);
        Zuvi_NoteEventEnd(ZuTime::NowGMTAbsTime() - ago);
    }
};

// The user acting: each look of the collector, its rounds over, finds an
// event just ended, then one 400 ms before. The pass waits for what is
// left of a second of rest each time (never while the events come), and
// runs once the user has rested it.
TEST_F(Collector, APassWaitsUntilTheUserHasRestedASecond)
{
    UserClock clock;
    ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
    GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
    Cycle("a", "b");
    gc->script = [](GcScripted& self, ZuThread& t) {
        const std::size_t n = self.pauses.size();
        if (n <= 4) {
            EXPECT_TRUE(g_dead.empty()) << "a pass before the rest, at sleep " << n;
        }
        if (n <= 2)
            UserClock::Slept(self.pauses.back(), 0);
        else if (n == 3)
            UserClock::Slept(self.pauses.back(), 400);
        else if (n == 4)
            UserClock::Slept(self.pauses.back(), 1000);
        else
            t.RequestStop();
    };
    EXPECT_TRUE(gc->Run(thread));
    EXPECT_EQ(gc->pauses, (std::vector<unsigned>{21000, 1000, 1000, 600, 21000}));
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    gc->script = nullptr;
    thread->Delete();
}

// The stream of the next test: cycles made at each look, and the most
// live handles seen.
unsigned g_cycles_per_look = 0;
unsigned g_cycles_made = 0;
unsigned g_most_handles = 0;

// A user who never rests a second, each look of the collector finding an
// event just ended that left garbage (objects that hold each other): the
// pass is not put off for ever. Little garbage waits a minute of put-off;
// much, only until the live handles are more than twice those the last
// pass left and a million besides. Everything made is freed.
TEST_F(Collector, AUserWhoNeverRestsStillHasTheGarbageFreed)
{
    unsigned per_cycle;
    {
        const unsigned before = ZuObjectRef::RetLiveHandleCount();
        Cycle("", "");
        per_cycle = ZuObjectRef::RetLiveHandleCount() - before;
    }
    ASSERT_GT(per_cycle, 0u);
    struct Case {
        const char* what;
        unsigned handles_per_look;
        // How many looks, the rounds' included, before the pass.
        unsigned fewest_looks, most_looks;
    };
    ASSERT_TRUE(Zuvi_CollectGarbage(false)); // the handles a pass leaves
    const unsigned base = ZuObjectRef::RetLiveHandleCount();
    const unsigned grown_looks = (base + (1u << 20)) / 100000 + 2;
    for (const Case& c : {Case{"little garbage", 2 * per_cycle, 61, 61},
                          Case{"much garbage", 100000, 1, grown_looks}}) {
        SCOPED_TRACE(c.what);
        UserClock clock;
        g_deaths = 0;
        g_cycles_made = 0;
        g_cycles_per_look = c.handles_per_look / per_cycle;
        g_most_handles = 0;
        ZuThreadRef thread = ZuNew<ZuThread>(Zuvi_app_zone);
        GcScriptedRef gc = ZuNew<GcScripted>(Zuvi_app_zone);
        gc->script = [](GcScripted& self, ZuThread& t) {
            if (g_deaths != 0 || self.pauses.size() > 200) {
                t.RequestStop();
                return;
            }
            UserClock::Slept(self.pauses.back(), 0);
            for (unsigned i = 0; i < g_cycles_per_look; ++i)
                Cycle("", "");
            g_cycles_made += g_cycles_per_look;
            g_most_handles = std::max(g_most_handles, ZuObjectRef::RetLiveHandleCount());
        };
        EXPECT_TRUE(gc->Run(thread));
        // The rounds, a second put off at each look, the pass, the rounds.
        const std::vector<unsigned>& p = gc->pauses;
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p.front(), 21000u);
        EXPECT_EQ(p.back(), 21000u);
        EXPECT_EQ(std::count(p.begin() + 1, p.end() - 1, 1000u), std::ptrdiff_t(p.size() - 2));
        EXPECT_GE(p.size() - 1, c.fewest_looks);
        EXPECT_LE(p.size() - 1, c.most_looks);
        EXPECT_EQ(g_deaths, 2 * g_cycles_made);
        EXPECT_LE(g_most_handles, 2 * base + (1u << 20) + c.handles_per_look);
        gc->script = nullptr;
        thread->Delete();
        ASSERT_TRUE(Zuvi_CollectGarbage(false));
    }
}

} // namespace

// Undo steps dropped leave objects that hold each other: the collector's
// pass frees them, and the loop then gives their memory back to the system
// when next idle, once the user rests (the application asks
// Zuvi_GiveBackWanted), without a pass of its own; a pass that freed little
// trims nothing.
TEST_F(Collector, APassThatFreedMuchHasItsMemoryGivenBackWhenTheLoopIsNextIdle)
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
    EXPECT_GE(Zuvi_app_zone->RetTotalBytes(), grown) << "the event's end does not trim";
    EXPECT_TRUE(Zuvi_GiveBackWanted());
    EXPECT_TRUE(Zuvi_GiveMemoryBack());
    EXPECT_LT(Zuvi_app_zone->RetTotalBytes(), before + (grown - before) / 4);
    EXPECT_FALSE(Zuvi_GiveBackWanted());

    // A few freed: no trim is asked for.
    Cycle("", "");
    ASSERT_TRUE(Zuvi_CollectGarbage(false));
    EXPECT_FALSE(Zuvi_TakeTrimAfterPass());
}

// What a step made for a moment (a save's reading back) waits for the
// user's rest: the give-back wants to run while any waits, input before it
// puts it off, and then each object is deleted and freed, its memory kept
// (no trim is asked for). Letting go at once deletes and frees as well.
TEST_F(Collector, ObjectsLetGoOfAtRestAreDeletedAndFreedByTheNextGiveBack)
{
    g_kept_log.clear();
    ASSERT_FALSE(Zuvi_GiveBackWanted());
    const auto hand_over = [](const char* label) {
        GcSelfHeldRef o = ZuNew<GcSelfHeld>(Zuvi_app_zone);
        o->label = label;
        o->self = o;
        Zuvi_ReleaseAtRest(o);
    };
    hand_over("a");
    hand_over("b");
    ZuObjectRef::RealiseDeletions();
    EXPECT_EQ(Zuvi_CountReleasedAtRest(), 2u);
    EXPECT_TRUE(g_kept_log.empty());
    EXPECT_TRUE(Zuvi_GiveBackWanted());

    EXPECT_FALSE(Zuvi_GiveMemoryBack(+[] { return true; })) << "input came first";
    EXPECT_TRUE(g_kept_log.empty());
    EXPECT_TRUE(Zuvi_GiveBackWanted());

    EXPECT_FALSE(Zuvi_GiveMemoryBack(+[] { return false; })) << "nothing trimmed";
    std::sort(g_kept_log.begin(), g_kept_log.end());
    EXPECT_EQ(g_kept_log,
              (std::vector<std::string>{"deleted:a", "deleted:b", "freed:a", "freed:b"}));
    EXPECT_EQ(Zuvi_CountReleasedAtRest(), 0u);
    EXPECT_FALSE(Zuvi_GiveBackWanted());
    EXPECT_FALSE(ZuMemZone::TrimRequested());

    g_kept_log.clear();
    hand_over("c");
    EXPECT_EQ(Zuvi_ReleaseNow(), 1u);
    ZuObjectRef::RealiseDeletions();
    EXPECT_EQ(g_kept_log, (std::vector<std::string>{"deleted:c", "freed:c"}));
    EXPECT_FALSE(Zuvi_GiveBackWanted());
}

// ---------------------------------------------------------------- the user's
// input while a pass runs on the collector's thread, the test's thread being
// the event loop (its real wait, over the headless display).

namespace {

// What the gate does when a pass marks it (once each time it is asked to).
std::atomic<unsigned> g_gate_keys{0};  // posts a key press to the loop
std::atomic<unsigned> g_gate_locks{0}; // waits until the loop waits for the lock
std::atomic<bool> g_gate_reached{false};
DWORD g_loop_thread = 0;

bool TakeOne(std::atomic<unsigned>& count)
{
    unsigned n = count.load();
    while (n != 0 && !count.compare_exchange_weak(n, n - 1)) {}
    return n != 0;
}

} // namespace

// An object whose marking, in a pass, stands for the user at that moment:
// a key pressed (the pass goes on once the loop has stopped sleeping for
// it), or the loop needing the global lock from inside its wait (the pass
// goes on once the loop waits for the lock). A chain of links behind it
// keeps the pass marking long after.
ZU_HANDLE(GcGate, ZuObject)
class GcGate : public ZuObject {
    ZU_CLASS(GcGate, ZuObject)
public:
    GcGate() {}
    bool MarkAndSweepSet(ZuObjectStatusBit bit) const override
    {
        g_gate_reached = true;
        if (TakeOne(g_gate_keys)) {
            PostThreadMessageA(g_loop_thread, WM_KEYDOWN, 'A', 0x001E0001);
            while (ZuEvent::Current()->IsWaitingForEvent())
                std::this_thread::yield();
        }
        if (TakeOne(g_gate_locks))
            while (!ZuThread::IsLoopWaitingForLock())
                std::this_thread::yield();
        return ZuObject::MarkAndSweepSet(bit);
    }
    ZuObjectRef chain;
};
ZU_CLASS_END(GcGate)
ZU_IMPLEMENT_CLASS(GcGate, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

// The collector on a thread of its own, its rounds and retries cut to a
// millisecond.
ZU_HANDLE(GcQuick, GCThread)
class GcQuick : public GCThread {
    ZU_CLASS(GcQuick, GCThread)
public:
    GcQuick() {}

protected:
    void Pause(const ZuObjectRef& thread, unsigned) override { GCThread::Pause(thread, 1); }
};
ZU_CLASS_END(GcQuick)
ZU_IMPLEMENT_CLASS(GcQuick, "tests/si/gcthread_test", ZU_CLASS_PLAIN)

namespace {

// The passes as the collector tells them, from whatever thread; a
// completed one wakes the loop.
struct PassLog {
    PassLog() { W32_SetDebugSink(&Sink, this, &previous, &previous_context); }
    ~PassLog() { W32_SetDebugSink(previous, previous_context); }
    static int Sink(void* context, W32_DebugKind kind, LPCSTR, LPCSTR text, UINT)
    {
        PassLog* log = static_cast<PassLog*>(context);
        unsigned marked = 0;
        if (kind != W32_DEBUG_STRING || text == nullptr)
            return 0;
        if (std::sscanf(text, "GC aborted: %u objects", &marked) == 1) {
            ++log->given_up;
            if (marked > log->most_marked_given_up)
                log->most_marked_given_up = marked;
        } else if (std::strncmp(text, "GC completed: ", 14) == 0) {
            ++log->completed;
            ZuEvent::PostWakeUpEvent();
        }
        return 0;
    }
    std::atomic<unsigned> completed{0};
    std::atomic<unsigned> given_up{0};
    // The most objects a pass had marked when it gave up.
    std::atomic<unsigned> most_marked_given_up{0};
    W32_DebugSink previous = nullptr;
    void* previous_context = nullptr;
};

class CollectorBesideTheLoop : public Collector {
protected:
    static constexpr unsigned kChain = 100000;

    void SetUp() override
    {
        Collector::SetUp();
        ZuEvent::Initialise();
        Zuvi_ResetEventLayer();
        links = Zuvi_event_links;
        g_loop_thread = GetCurrentThreadId();
        g_gate_keys = 0;
        g_gate_locks = 0;
        g_gate_reached = false;
        gate = ZuNew<GcGate>(Zuvi_app_zone);
        GcLinkRef head = ZuNew<GcLink>(Zuvi_app_zone);
        gate->chain = head;
        GcLink* at = static_cast<GcLink*>(head.Resolve());
        for (unsigned n = 1; n < kChain; ++n) {
            at->next = ZuNew<GcLink>(Zuvi_app_zone);
            at = static_cast<GcLink*>(at->next.Resolve());
        }
        Cycle("a", "b");
    }
    void TearDown() override
    {
        StopCollector();
        Zuvi_event_links = links;
        gate = GcGateNull;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
        Zuvi_ResetEventLayer();
        ZuEvent::Kill();
        Collector::TearDown();
    }
    void StartCollector()
    {
        thread = ZuNew<ZuThread>(Zuvi_app_zone);
        ASSERT_TRUE(thread->SetPerformer(ZuNew<GcQuick>(Zuvi_app_zone)));
        ASSERT_TRUE(thread->Run());
    }
    void StopCollector()
    {
        if (thread.IsInvalid())
            return;
        thread->RequestStop();
        // A bound for a broken stop, not a measure.
        for (int i = 0; i < 60000 && !thread->IsDead(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(thread->IsDead());
        thread->Delete();
        thread = ZuThreadNull;
    }
    // The loop's next event of that type.
    static void WaitFor(ZuEventType type)
    {
        const ZuEventRef& e = ZuEvent::Current();
        while (e->WaitForEvent() && e->RetType() != type) {}
    }
    // The loop waits on until a pass completed (or a quit ends it).
    void WaitForACompletedPass()
    {
        const ZuEventRef& e = ZuEvent::Current();
        while (log.completed == 0 && e->WaitForEvent()) {}
    }
    // How many links the chain behind the gate still has.
    unsigned ChainLength() const
    {
        unsigned n = 0;
        for (ZuObject* at = gate->chain.RetRawObject(); at != nullptr;
             at = static_cast<GcLink*>(at)->next.RetRawObject())
            ++n;
        return n;
    }

    Zuvi_EventLinks links;
    GcGateRef gate;
    ZuThreadRef thread;
    PassLog log;
};

// The loop's idle step takes the global lock, as the application's does
// before each wait.
void IdleTakingTheLock()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
}

} // namespace

// A key pressed during a pass over a long chain: the loop has it before the
// pass ends, the pass having given up within a few hundred objects of it
// rather than after the chain; the next pass, once the loop waits again,
// frees the garbage and keeps the chain.
TEST_F(CollectorBesideTheLoop, AKeyDuringAPassIsHandledBeforeItEndsAndTheNextFreesTheGarbage)
{
    Zuvi_event_links.idle = &IdleTakingTheLock;
    g_gate_keys = 1;
    StartCollector();
    WaitFor(ZU_EVENT_KEY_DOWN);
    EXPECT_TRUE(g_gate_reached);
    EXPECT_EQ(log.completed, 0u);
    WaitForACompletedPass();
    StopCollector();
    EXPECT_GE(log.given_up, 1u);
    EXPECT_LT(log.most_marked_given_up, kChain / 2);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(ChainLength(), kChain);
    EXPECT_EQ(ZuObject::global_mark_sweep_status, 0u);
}

// The loop's own give-back, the user having rested (a trim asked for, a
// document gone), looks at its queue between its pieces: a key pressed
// during its pass over a long chain ends the pass within a few hundred
// objects, the key is the loop's next event, and the memory still waits to
// go back; the next give-back frees the garbage, keeps the chain and
// trims. Nothing asks, nothing is done.
TEST_F(CollectorBesideTheLoop, AKeyDuringTheGiveBackIsTakenFirstAndTheNextGivesItBack)
{
    // Keys queued (a completed pass posts a wake-up, which is none).
    const auto queued = +[] {
        MSG m;
        return PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != FALSE;
    };
    EXPECT_FALSE(Zuvi_GiveBackWanted());
    EXPECT_FALSE(Zuvi_GiveMemoryBack(queued));
    ZuMemZone::RequestTrim();
    g_gate_keys = 1;
    EXPECT_TRUE(Zuvi_GiveBackWanted());
    EXPECT_FALSE(Zuvi_GiveMemoryBack(queued));
    EXPECT_TRUE(g_gate_reached);
    EXPECT_EQ(log.completed, 0u);
    EXPECT_GE(log.given_up, 1u);
    EXPECT_LT(log.most_marked_given_up, kChain / 2);
    EXPECT_TRUE(g_dead.empty());
    EXPECT_TRUE(Zuvi_GiveBackWanted());
    const ZuEventRef& e = ZuEvent::Current();
    ASSERT_TRUE(e->WaitForEvent());
    EXPECT_EQ(e->RetType(), ZU_EVENT_KEY_DOWN);

    EXPECT_TRUE(Zuvi_GiveMemoryBack(queued));
    EXPECT_EQ(log.completed, 1u);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(ChainLength(), kChain);
    EXPECT_FALSE(Zuvi_GiveBackWanted());
    EXPECT_EQ(ZuObject::global_mark_sweep_status, 0u);
}

// Inside its wait the loop may need the global lock (the display's notices
// go to the windows): a pass gives way to that as to input.
TEST_F(CollectorBesideTheLoop, TheLoopWaitingForTheLockInsideItsWaitMakesThePassGiveWay)
{
    ZuThread::MarkLoopThread();
    ZuEvent::Current()->SetWaitingForEvent(true);
    g_gate_locks = 1;
    StartCollector();
    while (!g_gate_reached)
        std::this_thread::yield();
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_APPLICATION);
        EXPECT_EQ(log.completed, 0u);
    }
    // A bound for a collector that never completes, not a measure.
    for (int i = 0; i < 60000 && log.completed == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopCollector();
    EXPECT_EQ(log.completed, 1u);
    EXPECT_LT(log.most_marked_given_up, kChain / 2);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(ChainLength(), kChain);
}

// Once passes have been given up for the patience, the loop's ticks (due
// every millisecond here) are put off while a pass runs, so that it
// completes; a key pressed during such a pass still ends it at once.
TEST_F(CollectorBesideTheLoop, TicksPutOffForAPassStillLetAKeyEndIt)
{
    static std::atomic<unsigned> ticks{0};
    ticks = 0;
    Zuvi_event_links.handle_tick = [](std::int64_t, bool fire) -> int {
        // A bound for passes that never complete, not a measure.
        if (fire && ++ticks == 60000)
            ZuEvent::PostQuitEvent();
        return 1;
    };
    Zuvi_SetTickPatience(0);
    EXPECT_FALSE(Zuvi_CollectGarbage()); // the loop busy: a pass given up
    g_gate_keys = 1;
    StartCollector();
    WaitFor(ZU_EVENT_KEY_DOWN);
    EXPECT_TRUE(g_gate_reached);
    EXPECT_EQ(log.completed, 0u);
    WaitForACompletedPass();
    StopCollector();
    // Given up: the one on the busy loop, the one for the key, and at most
    // a few for a tick falling due just as a pass began (a loop whose ticks
    // ended every pass gives up one a millisecond).
    EXPECT_GE(log.given_up, 2u);
    EXPECT_LE(log.given_up, 5u);
    EXPECT_LT(log.most_marked_given_up, kChain / 2);
    EXPECT_EQ(g_dead, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(ChainLength(), kChain);
}
