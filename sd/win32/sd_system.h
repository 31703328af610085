#ifndef SD_WIN32_SD_SYSTEM_H
#define SD_WIN32_SD_SYSTEM_H

// The foundation's door to the platform layer: its threads, sleeps and
// clock, and the kernel services it uses as they are (critical sections,
// thread-local storage, w32/kernel.h) with the debugger output and message
// boxes (w32/debug.h). Files of si/ include this, never w32/ directly.

#include "w32/debug.h"
#include "w32/kernel.h"

#include <cstddef>

// Starts a detached thread running entry(arg); false when none can be made.
bool Zuvi_StartThread(void (*entry)(void*), void* arg);

// A piece of work run on a thread of its own and waited for by its owner:
// what the work wrote is the owner's to read once Wait returned. The owner
// must wait before it goes; the destructor waits for a job still running.
class Zuvi_ThreadJob {
public:
    Zuvi_ThreadJob();
    ~Zuvi_ThreadJob();
    Zuvi_ThreadJob(const Zuvi_ThreadJob&) = delete;
    Zuvi_ThreadJob& operator=(const Zuvi_ThreadJob&) = delete;
    // Runs entry(arg) on a new thread; false (and nothing run) when a job
    // is still to be waited for or no thread can be made.
    bool Start(void (*entry)(void*), void* arg);
    // Returns once the job has ended; at once when none is pending.
    void Wait();
    // A job was started and not waited for yet.
    bool Pending() const;

private:
    void* thread;
};

// Blocks of bytes handed, each copied, to one function on a thread of
// their own, one at a time in the order given, while the giver goes on: at
// most `ahead` wait their turn (the giver waits beyond). The thread lives
// from the first block after a Drain to the next Drain. Push and Drain
// from several threads take turns; the handler never calls them.
class Zuvi_BlockQueue {
public:
    typedef void (*Handler)(void* context, const char* bytes, size_t n);
    Zuvi_BlockQueue(Handler handler, void* context, size_t ahead);
    // Drains first.
    ~Zuvi_BlockQueue();
    Zuvi_BlockQueue(const Zuvi_BlockQueue&) = delete;
    Zuvi_BlockQueue& operator=(const Zuvi_BlockQueue&) = delete;
    // False, nothing kept, when no thread can be made for it.
    bool Push(const char* bytes, size_t n);
    // Returns once every block pushed was handled and the thread ended; at
    // once when none runs.
    void Drain();
    // A thread runs (blocks may be waiting or running).
    bool Running() const;

private:
    struct State;
    State* state;
};

// Suspends the calling thread; 0 gives up the rest of its time slice.
void Zuvi_Sleep(unsigned milliseconds);

// A bell that any thread rings and one thread waits for, asleep: a ring is
// kept until a wait takes it, so one rung before the wait began ends it at
// once; rings not yet taken count as one.
class Zuvi_Signal {
public:
    Zuvi_Signal();
    ~Zuvi_Signal();
    Zuvi_Signal(const Zuvi_Signal&) = delete;
    Zuvi_Signal& operator=(const Zuvi_Signal&) = delete;
    void Set();
    // Waits until the bell rings or the milliseconds passed (INFINITE,
    // 0xFFFFFFFF: no end); true, the ring taken, when it rang. 0 takes a
    // ring without waiting (and without a call to the system).
    bool Wait(unsigned milliseconds);

private:
    struct State;
    State* state;
};

// The current date and time, in the local time zone or universal.
struct Zuvi_ClockTime {
    int year, month, day, hour, minute, second, millisecond;
};
// False (and the reading untouched) when the clock cannot be read.
bool Zuvi_ReadClock(bool local, Zuvi_ClockTime& out);

#endif
