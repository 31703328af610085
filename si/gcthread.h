#ifndef SI_GCTHREAD_H
#define SI_GCTHREAD_H

// The collector. Handles count references, so objects that hold each
// other are never freed by counting alone. While the user-interface thread
// waits for input, a library thread running a GCThread marks every object
// reachable from a root handle and frees the rest. A pass runs only while
// the loop sleeps in its wait; as soon as the loop stops sleeping (input,
// or anything it does inside the wait that needs the global lock), the
// pass gives up within a few hundred objects, takes its marks back and lets
// the lock go, so that the user does not wait for it. The loop's own ticks
// (a timer that only looks) end its sleep too, until one pass has been
// given up (50 ms later the next is tried): then a tick is put off until
// the pass ends (ZuEvent::PutTicksOff), or a loop woken more often than a
// pass lasts would never free anything; input still makes the pass give up. A pass
// runs only when some handle let go of an object since the last one
// finished: nothing else can leave objects unreachable. And it waits for
// the user to rest (no event handled for ZuApp::kRestBeforeGiveBack), as
// the loop's give-back does: a pass over a big drawing costs a tenth of a
// second of processor and memory traffic, which would otherwise start the
// moment a step's handling ends, beside its last pixels, or between the
// events of a gesture. A user who never rests that long still has the
// pass at the loop's next wait, once it has been put off for a minute or
// the handles have grown well past what the last pass left.
//
// Roots: every handle that is not a member of an object (locals, statics),
// and the member handles that point at an object carrying status bit 3 (a
// running thread's handle to itself). Objects of special classes (atoms)
// are never freed.

#include <cstdint>

#include "si/performer.h"

ZU_HANDLE(GCThread, ZuPerformer)

class GCThread : public ZuPerformer {
    ZU_CLASS(GCThread, ZuPerformer)
public:
    GCThread() {}

    // The collector's loop on its thread (the subject, else the calling
    // library thread): 21 rounds of one second, then a pass as soon as the
    // event loop waits and the user has rested (Zuvi_NoteEventEnd; slept
    // for what is left of the rest, then looked at again), or the pass has
    // been put off for want of rest for a minute, or the live handles are
    // more than twice those the last pass left and a million besides;
    // after a completed pass (or none needed) the rounds start again,
    // twice as many after a pass that freed nothing (at most 336), 21
    // after one that freed something; after a pass given up the next is
    // tried 50 ms later, then twice as late each time up to 1.6 s.
    // Each wait is one sleep that a stop request ends at once: the rounds
    // are slept in one go, and the loop's waiting wakes the collector
    // rather than being looked for, so that a program at rest is not woken
    // for nothing.
    // True when the thread was asked to stop.
    bool Run(const ZuObjectRef& subject) override;

protected:
    // The collector's timed sleeps (the rounds, the retries after a pass
    // given up), cut short by a stop request (tests count them instead of
    // sleeping).
    virtual void Pause(const ZuObjectRef& thread, unsigned milliseconds);
    // Sleeps until the event loop waits for events, a stop request, or the
    // milliseconds passed, whichever comes first.
    virtual void AwaitLoop(const ZuObjectRef& thread, unsigned milliseconds);
};
ZU_CLASS_END(GCThread)

// One collection pass under the global lock: true when it completed, false
// when input arrived (the current event stopped waiting, or the loop waits
// for the lock) and it gave up; a pass that may not give way always
// completes. Whatever ends it, a throw included, it leaves no mark behind.
// Writes "GC completed|aborted: N objects, freed: M in T ms".
bool Zuvi_CollectGarbage(bool give_way_to_input = true);

// The main loop tells the collector when it ended an event of the user's
// (now: ms of ZuTime::NowGMTAbsTime; ZuApp::FinishEvent, not for a
// wake-up): the collector's next pass waits until the user has rested
// ZuApp::kRestBeforeGiveBack since. kZuviNoEventYet, before any: no rest
// is waited for.
constexpr std::int64_t kZuviNoEventYet = INT64_MIN;
void Zuvi_NoteEventEnd(std::int64_t now);

// How many passes in a row may be given up before the loop's ticks wait for
// the next (one; tests change it); forgets the passes given up so far.
void Zuvi_SetTickPatience(unsigned passes);
// Back to the one.
void Zuvi_ResetTickPatience();

// Whether a handle let go of an object still held elsewhere since the last
// completed pass (true before the first).
bool Zuvi_GarbageMayHaveFormed();
// Whether a completed pass freed enough objects since the last call for
// their memory to be worth giving back (Zuvi_GiveMemoryBack trims then).
bool Zuvi_TakeTrimAfterPass();

// Whether memory waits to be given back: a trim asked for (a document came
// or went), or a pass that freed much.
bool Zuvi_GiveBackWanted();
// What the main loop does once the user has rested, the windows drawn: the
// queued deletions; when a document came or went (a trim was asked for), a
// pass, which frees what the document that went leaves holding itself (a
// node and its object, the nodes of its undo steps); then, after that or
// after a pass that freed much, the zones trimmed, one at a time. True
// when they were. give_way, when set, is asked between the pieces (every
// few hundred objects of the pass, between the zones): when it says input
// came, the give-back stops where it is, asks again for what it did not
// do (Zuvi_GiveBackWanted), and answers false.
bool Zuvi_GiveMemoryBack(bool (*give_way)() = nullptr);

// Objects a step made for a moment and no longer needs (a save's reading
// back of what it wrote), let go of at rest rather than in the step: the
// give-back deletes each (Delete, then the handle kept here dropped) before
// it realises the deletions, and waits to run while any is kept.
// Dropping them at rest costs as much as in the step, and the user, who
// rests, does not wait for it; their pages stay with the zones for the
// next step that needs as much (no trim is asked for).
void Zuvi_ReleaseAtRest(const ZuObjectRef& object);
// Deletes at once what waits to be let go of at rest (a step about to make
// as much again); the count.
unsigned Zuvi_ReleaseNow();
// How many objects wait to be let go of at rest.
unsigned Zuvi_CountReleasedAtRest();

// The counts of the last pass.
struct Zuvi_CollectCounts {
    unsigned marked;
    unsigned freed;
};
Zuvi_CollectCounts Zuvi_RetCollectCounts();

#endif
