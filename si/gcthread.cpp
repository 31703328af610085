#include "si/gcthread.h"

#include "si/app.h"
#include "si/error.h"
#include "si/event.h"
#include "si/globallock.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/thread.h"
#include "si/time.h"

#include <algorithm>
#include <atomic>
#include <vector>

ZU_IMPLEMENT_CLASS(GCThread, ZU_SRC_FILE, ZU_CLASS_NOT_STORED)

namespace {

// Rounds of one second before the first pass and after each completed one
// that freed something; after one that freed nothing the wait doubles, up
// to about five minutes: a program at rest does not walk its heap again and
// again for nothing.
constexpr unsigned kWaitRounds = 21;
constexpr unsigned kMostWaitRounds = 21 * 16;
constexpr unsigned kRoundMs = 1000;
constexpr unsigned kRetryMs = 50;
constexpr unsigned kMostRetryMs = 1600;

// The status bit a thread sets on itself: its member handles are roots.
constexpr ZuObjectStatusBit kThreadBit = ZuObjectStatusBit(3);

unsigned g_marked = 0;
unsigned g_freed = 0;
// How many objects the last completed pass marked: the next one makes room
// for as many at once.
unsigned g_marked_before = 0;
// Set by a completed pass that freed many objects (undo steps dropped, a
// drawing's copies let go): the loop gives their memory back to the system
// after its next event, as it does when a document goes.
constexpr unsigned kFreedWorthATrim = 4096;
bool g_trim_wanted = false;
// The handles' release count when the last completed pass ended.
bool g_completed_once = false;
unsigned long g_releases_at_pass = 0;
// How many passes were given up since the last completed one, and how many
// may be before the loop's ticks wait for a pass. A tick that keeps waking
// the loop (the frame marching round an object the pointer rests on, every
// 50 ms) ends every pass that does not fit between two of its steps: each
// such pass is work thrown away (up to a tick's 50 ms of marking, six of
// them about a third of a second on a page of 64,000 objects), and the pass
// that completes puts the ticks off all the same. So one pass gives way to
// the ticks (it may fit between two), and the next puts them off: a step of
// the dashes comes one pass late, once after the user's last input. Input
// is never put off.
constexpr unsigned kTickPatience = 1;
unsigned g_given_up = 0;
unsigned g_tick_patience = kTickPatience;

bool LoopIsWaiting(const ZuEventRef& event)
{
    return event.IsValid() && event->IsWaitingForEvent();
}

// The end of the user's last event, as the main loop tells it: read by the
// collector's thread without the lock.
std::atomic<std::int64_t> g_last_event_end{kZuviNoEventYet};
// A pass put off this long for want of rest runs at the loop's next wait:
// a user who never rests a second still has the garbage freed.
constexpr std::int64_t kMostPutOffMs = 60000;
// Nor does it wait for rest once the live handles are more than twice
// those the last completed pass left, and this many besides: garbage made
// fast is not kept for a minute. (A page of 64,000 rectangles holds about
// a million and a half handles; pasted once more, three million: a step
// that makes a drawing only grows it less than that.)
constexpr unsigned kHandlesGrownForAPass = 1u << 20;
// The live handles when the last completed pass ended.
unsigned g_handles_at_pass = 0;
constexpr std::int64_t kNotPutOff = INT64_MIN;

// Milliseconds the user has still to rest before a pass, 0 when it may
// run. put_off_since: when this pass was first put off for want of rest
// (kNotPutOff until then), kept by the caller.
unsigned RestBeforePass(std::int64_t& put_off_since)
{
    std::int64_t last = g_last_event_end.load();
    if (last == kZuviNoEventYet)
        return 0;
    const std::int64_t now = ZuTime::NowGMTAbsTime();
    std::int64_t rested = now - last;
    // A clock set back starts the rest again from its new reading, rather
    // than putting the pass off until the clock is back where it was.
    if (rested < 0) {
        g_last_event_end.compare_exchange_strong(last, now);
        rested = 0;
    }
    if (rested >= ZuApp::kRestBeforeGiveBack)
        return 0;
    if (put_off_since == kNotPutOff || now < put_off_since)
        put_off_since = now;
    if (now - put_off_since >= kMostPutOffMs)
        return 0;
    unsigned at_pass;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
        at_pass = g_handles_at_pass;
    }
    const unsigned long live = ZuObjectRef::RetLiveHandleCount();
    if (live > 2ul * at_pass + kHandlesGrownForAPass)
        return 0;
    return unsigned(ZuApp::kRestBeforeGiveBack - rested);
}

// How many steps of a pass (objects marked, handles looked at) go between
// two looks at the loop: about 50 microseconds of marking.
constexpr unsigned kStepsBetweenLooks = 256;

// The marks of one pass: every object it marked is recorded before its mark
// is set, and the marks are taken back whenever the pass ends (completed,
// given up or thrown out of), under the lock still: nothing can let go of
// a marked object until then. Taking them back costs what the pass
// marked, not a walk over the whole heap, which the loop would wait for
// when the pass gives way to it.
class PassMarks {
public:
    PassMarks() { begun = ZuObject::MarkAndSweepBegin(bit); }
    ~PassMarks()
    {
        if (!begun)
            return;
        for (ZuObject* object : objects)
            object->MarkAndSweepClear(bit);
        ZuObject::MarkAndSweepEnd(bit);
    }
    PassMarks(const PassMarks&) = delete;
    PassMarks& operator=(const PassMarks&) = delete;

    // False when every mark bit is in use: the pass looks at nothing.
    bool Begun() const { return begun; }
    bool IsMarked(const ZuObject* object) const { return object->MarkAndSweepTest(bit); }
    // Marks an object not marked yet; false when it was already.
    bool Mark(ZuObject* object)
    {
        if (object->MarkAndSweepTest(bit))
            return false;
        objects.push_back(object);
        object->MarkAndSweepSet(bit);
        return true;
    }
    unsigned Count() const { return unsigned(objects.size()); }
    void Reserve(unsigned count) { objects.reserve(count); }

private:
    bool begun = false;
    ZuObjectStatusBit bit = ZU_OBJECT_MARK_0;
    std::vector<ZuObject*> objects;
};

// The loop's ticks put off for as long as the pass runs, whatever ends it.
// Made before the pass takes the lock, so that the wake-up of a loop that
// held a tick is posted once the lock is let go.
class TicksPutOff {
public:
    TicksPutOff() {}
    ~TicksPutOff()
    {
        if (on)
            ZuEvent::PutTicksOff(false);
    }
    TicksPutOff(const TicksPutOff&) = delete;
    TicksPutOff& operator=(const TicksPutOff&) = delete;
    void Start()
    {
        on = true;
        ZuEvent::PutTicksOff(true);
    }

private:
    bool on = false;
};

// Marks everything reachable from object (marked already) through member
// handles. A worklist, not recursion: a long chain of objects must not
// exhaust the collector thread's stack. False when give_way said so,
// asked every kStepsBetweenLooks objects: one object may reach the whole
// heap.
template <class GiveWay>
bool MarkFrom(ZuObject* object, PassMarks& marks, unsigned& steps, GiveWay give_way)
{
    std::vector<ZuObject*> work{object};
    while (!work.empty()) {
        if (++steps % kStepsBetweenLooks == 0 && give_way())
            return false;
        ZuObject* o = work.back();
        work.pop_back();
        const ZuRuntimeRef& rt = o->RetRuntime();
        for (unsigned n = 0;; ++n) {
            ZuObjectRef* member = rt->RetEmbeddedReference(o, n);
            if (member == nullptr)
                break;
            ZuObject* next = member->RetRawObject();
            if (next != nullptr && marks.Mark(next))
                work.push_back(next);
        }
    }
    return true;
}

// A pass on the collector's thread. One that throws (no memory for its
// records) has taken its marks back on the way out: it counts as given up
// and is tried again later, rather than ending the program with the
// thread.
bool PassOnThread()
{
    try {
        return Zuvi_CollectGarbage();
    } catch (...) {
        Zuvi_Trace("GC given up: the pass threw\n");
        return false;
    }
}

} // namespace

bool GCThread::Run(const ZuObjectRef& subject)
{
    ZuThreadRef thread;
    if (subject.IsValid() && subject->IsKindOf(ZuThreadRef::RetRuntime()))
        thread = subject;
    else
        thread = ZuThread::Current();
    if (thread.IsInvalid())
        return true;
    unsigned rounds = kWaitRounds;
    for (;;) {
        if (thread->IsStopRequested())
            return true;
        Pause(thread, rounds * kRoundMs);
        if (thread->IsStopRequested())
            return true;
        // After a pass given up, the next is tried a little later each time
        // (up to kMostRetryMs): a loop that keeps waking costs the collector
        // little until its ticks wait for a pass.
        unsigned retry = kRetryMs;
        std::int64_t put_off_since = kNotPutOff;
        while (Zuvi_GarbageMayHaveFormed()) {
            if (!LoopIsWaiting(ZuEvent::Current())) {
                AwaitLoop(thread, rounds * kRoundMs);
            } else if (const unsigned rest = RestBeforePass(put_off_since)) {
                Pause(thread, rest);
            } else if (PassOnThread()) {
                rounds = Zuvi_RetCollectCounts().freed != 0 ? kWaitRounds
                                                            : std::min(2 * rounds, kMostWaitRounds);
                break;
            } else {
                Pause(thread, retry);
                retry = std::min(2 * retry, kMostRetryMs);
            }
            if (thread->IsStopRequested())
                return true;
        }
    }
}

// One sleep for the whole time: the stop request wakes it, so the loop that
// stops the collector (and spins until it is dead) does not wait for it.
void GCThread::Pause(const ZuObjectRef& thread, unsigned milliseconds)
{
    // No handle is copied: its release would count as one that may leave
    // garbage, and the collector would never find itself idle.
    ZuThread* t = static_cast<ZuThread*>(thread.Resolve());
    if (!t->IsStopRequested())
        t->SleepUnlessWoken(milliseconds);
}

namespace {

// The collector thread sleeping in AwaitLoop (null when none). Read by the
// user-interface thread as it begins to wait, without the global lock: a
// pass may hold that lock, and the loop must never wait for a pass before
// it waits for input. A ring that comes just after the collector left
// AwaitLoop only ends its next sleep early, once.
std::atomic<ZuThread*> g_awaiting{nullptr};

// Called by the user-interface thread when its loop begins to wait.
void WakeTheCollector()
{
    if (ZuThread* t = g_awaiting.load())
        t->Wake();
}

} // namespace

void GCThread::AwaitLoop(const ZuObjectRef& thread, unsigned milliseconds)
{
    ZuThread* t = static_cast<ZuThread*>(thread.Resolve());
    g_awaiting.store(t);
    ZuEvent::CallWhenWaiting(&WakeTheCollector);
    if (!t->IsStopRequested() && !LoopIsWaiting(ZuEvent::Current()))
        t->SleepUnlessWoken(milliseconds);
    ZuEvent::CallWhenWaiting(nullptr);
    g_awaiting.store(nullptr);
    // The loop may have begun to wait just as the sleep ended: that wake is
    // taken here, or it would cut the next rounds short.
    t->SleepUnlessWoken(0);
}

void Zuvi_NoteEventEnd(std::int64_t now)
{
    g_last_event_end.store(now);
}

void Zuvi_SetTickPatience(unsigned passes)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
    g_tick_patience = passes;
    g_given_up = 0;
}

void Zuvi_ResetTickPatience()
{
    Zuvi_SetTickPatience(kTickPatience);
}

bool Zuvi_GarbageMayHaveFormed()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
    return !g_completed_once || ZuObjectRef::RetReleaseCount() != g_releases_at_pass;
}

namespace {

// A pass: give_way_to_input for the collector's thread beside the loop,
// give_way (when set) for the loop's own thread, which has no wait to
// leave and looks at its input queue instead.
bool CollectGarbage(bool give_way_to_input, bool (*give_way)())
{
    std::int64_t start = ZuTime::NowGMTAbsTime();
    TicksPutOff ticks;
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
    // What handles let go of since the last completed pass, for the trace.
    const unsigned long released_since = ZuObjectRef::RetReleaseCount() - g_releases_at_pass;
    // The current event's own handle, not a copy (whose release would count
    // as one that may leave garbage); the lock keeps it in place.
    const ZuEventRef& event = ZuEvent::Current();
    // Input is looked for only by a pass that gives way to it: the pass
    // gives way as soon as the loop stops sleeping in its wait, or needs
    // the lock from inside it. A tick of the loop's own (the hover's
    // dashes, a blink) ends the loop's sleep too, but once a pass has been
    // given up for one the ticks are put off until the pass ends: a
    // loop ticking faster than a pass lasts would otherwise keep the
    // collector trying for ever and free nothing. Input is never put off.
    const bool ticks_wait = give_way_to_input && g_given_up >= g_tick_patience;
    auto input_arrived = [&] {
        if (give_way != nullptr)
            return give_way();
        if (!give_way_to_input)
            return false;
        return !LoopIsWaiting(event) || ZuThread::IsLoopWaitingForLock();
    };
    if (ticks_wait)
        ticks.Start();
    g_marked = 0;
    g_freed = 0;
    bool completed = true;
    bool looked = false;
    {
        PassMarks marks;
        if (marks.Begun()) {
            looked = true;
            marks.Reserve(g_marked_before);
            unsigned steps = 0;
            completed = !input_arrived();
            // Mark from the roots.
            for (ZuObjectRef* h = ZuObjectRef::g_head; h && completed; h = h->RetGlobalNext()) {
                if (++steps % kStepsBetweenLooks == 0 && input_arrived()) {
                    completed = false;
                    break;
                }
                ZuObject* object = h->RetRawObject();
                if (object == nullptr)
                    continue;
                if (h->RetEmbeddingObject() != nullptr && !object->MarkAndSweepTest(kThreadBit))
                    continue;
                if (!marks.Mark(object))
                    continue;
                if (!MarkFrom(object, marks, steps, input_arrived) || input_arrived())
                    completed = false;
            }
            g_marked = marks.Count();
            // Sweep what no root reaches. MarkAsDead empties every handle of
            // the object, so that no other handle leads to it again, and the
            // successor is read first.
            for (ZuObjectRef* h = ZuObjectRef::g_head; h && completed;) {
                ZuObjectRef* next = h->RetGlobalNext();
                ZuObject* object = h->RetRawObject();
                if (object != nullptr && !marks.IsMarked(object) &&
                    !object->RetRuntime()->IsSpecial()) {
                    object->MarkAsDead();
                    ++g_freed;
                    if (input_arrived())
                        completed = false;
                } else if (++steps % kStepsBetweenLooks == 0 && input_arrived()) {
                    completed = false;
                }
                h = next;
            }
            if (completed)
                g_marked_before = g_marked;
        }
    }
    // The lock kept every other thread's handles still; what the sweep let
    // go of was unreachable already and leaves nothing new to look for.
    if (completed && looked) {
        g_completed_once = true;
        g_releases_at_pass = ZuObjectRef::RetReleaseCount();
        g_handles_at_pass = ZuObjectRef::RetLiveHandleCount();
        if (g_freed >= kFreedWorthATrim)
            g_trim_wanted = true;
    }
    // The loop's own passes given up (input came) say nothing of its
    // ticks: only the collector's count towards its patience.
    if (completed)
        g_given_up = 0;
    else if (give_way == nullptr)
        ++g_given_up;
    Zuvi_Trace("GC %s: %d objects, freed: %d in %d ms (%lu released before)\n",
               completed ? "completed" : "aborted", int(g_marked), int(g_freed),
               int(ZuTime::NowGMTAbsTime() - start), released_since);
    return completed;
}

} // namespace

bool Zuvi_CollectGarbage(bool give_way_to_input)
{
    return CollectGarbage(give_way_to_input, nullptr);
}

bool Zuvi_TakeTrimAfterPass()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
    const bool wanted = g_trim_wanted;
    g_trim_wanted = false;
    return wanted;
}

Zuvi_CollectCounts Zuvi_RetCollectCounts()
{
    return Zuvi_CollectCounts{g_marked, g_freed};
}

namespace {

// What waits to be let go of at rest, under the global lock. Made once
// and never destroyed: what still waits at the program's end goes with
// the zones, as every object still held does, its handles cut with them.
std::vector<ZuObjectRef>& ReleasedAtRest()
{
    static std::vector<ZuObjectRef>* const kept = new std::vector<ZuObjectRef>();
    return *kept;
}
// Their count, which any thread may ask for.
std::atomic<unsigned> g_released_at_rest{0};

} // namespace

void Zuvi_ReleaseAtRest(const ZuObjectRef& object)
{
    if (object.IsInvalid())
        return;
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    ReleasedAtRest().push_back(object);
    g_released_at_rest.store(unsigned(ReleasedAtRest().size()));
}

unsigned Zuvi_ReleaseNow()
{
    std::vector<ZuObjectRef> going;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
        going.swap(ReleasedAtRest());
        g_released_at_rest.store(0);
    }
    for (const ZuObjectRef& object : going)
        if (object.IsValid())
            object->Delete();
    return unsigned(going.size());
}

unsigned Zuvi_CountReleasedAtRest()
{
    return g_released_at_rest.load();
}

bool Zuvi_GiveBackWanted()
{
    if (g_released_at_rest.load() != 0)
        return true;
    {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
        if (g_trim_wanted)
            return true;
    }
    return ZuMemZone::TrimRequested();
}

bool Zuvi_GiveMemoryBack(bool (*give_way)())
{
    const std::int64_t start = ZuTime::NowGMTAbsTime();
    // What a step made for a moment goes first, in one piece, unless input
    // came: it is then let go of at the next rest.
    if (g_released_at_rest.load() != 0 && (give_way == nullptr || !give_way()))
        Zuvi_ReleaseNow();
    // Taken before the deletions are realised: a pass that ends meanwhile
    // asks again, and what this one freed is gone before the trim.
    const bool collected = Zuvi_TakeTrimAfterPass();
    ZuObjectRef::RealiseDeletions();
    const bool requested = ZuMemZone::TakeTrimRequest();
    if (!requested && !collected)
        return false;
    // Input that comes meanwhile is taken first: what was not done yet is
    // asked for again, for the next rest.
    const auto put_off = [](bool pass) {
        if (pass)
            ZuMemZone::RequestTrim();
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_COLLECTOR);
        g_trim_wanted = true;
        return false;
    };
    std::int64_t pass_ms = 0;
    if (requested) {
        // The document that went leaves objects that hold each other:
        // counting never frees them, and the collector's next pass would
        // come long after the trim, leaving their memory taken until
        // another document comes. A pass now frees them, and the trim gives
        // their memory back. (A pass that freed much, undo steps dropped,
        // needs no other before its trim.)
        if (!CollectGarbage(false, give_way))
            return put_off(true);
        Zuvi_TakeTrimAfterPass(); // this trim gives back what that pass freed
        ZuObjectRef::RealiseDeletions();
        pass_ms = ZuTime::NowGMTAbsTime() - start;
    }
    if (!ZuMemZone::TrimAll(give_way))
        return put_off(false);
    Zuvi_Trace("Memory given back: %d ms (the pass %d ms)\n", int(ZuTime::NowGMTAbsTime() - start),
               int(pass_ms));
    return true;
}
