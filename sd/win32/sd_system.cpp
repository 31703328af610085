#include "sd/win32/sd_system.h"

#include "w32/kernel.h"
#include "w32/systime.h"
#include "w32/thread.h"
#include "w32/winuser.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>

bool Zuvi_StartThread(void (*entry)(void*), void* arg)
{
    return _beginthread(entry, 0, arg) != uintptr_t(-1);
}

Zuvi_ThreadJob::Zuvi_ThreadJob() : thread(nullptr) {}

Zuvi_ThreadJob::~Zuvi_ThreadJob()
{
    Wait();
}

bool Zuvi_ThreadJob::Start(void (*entry)(void*), void* arg)
{
    if (thread != nullptr || entry == nullptr)
        return false;
    try {
        thread = new std::thread(entry, arg);
    } catch (...) {
        // No memory or no thread: the caller does the work itself.
        thread = nullptr;
        return false;
    }
    return true;
}

void Zuvi_ThreadJob::Wait()
{
    std::thread* t = static_cast<std::thread*>(thread);
    if (t == nullptr)
        return;
    if (t->joinable())
        t->join();
    delete t;
    thread = nullptr;
}

bool Zuvi_ThreadJob::Pending() const
{
    return thread != nullptr;
}

struct Zuvi_BlockQueue::State {
    Handler handler;
    void* context;
    size_t ahead;
    // Held through a Push or a Drain: a block pushed from another thread
    // while a drain ends the thread would otherwise wait for no one.
    std::mutex giver;
    std::mutex mutex;
    std::condition_variable changed;
    // A block stays at the front while it is handled: the queue is empty
    // only once everything in it was handled.
    std::deque<std::string> blocks;
    bool closing = false;
    std::thread thread;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !blocks.empty() || closing; });
            if (blocks.empty())
                return;
            const std::string& block = blocks.front();
            lock.unlock();
            handler(context, block.data(), block.size());
            lock.lock();
            blocks.pop_front();
            // The giver, waiting for room, is woken once half the room is
            // free: it refills in one go rather than after every block.
            if (blocks.size() <= ahead / 2)
                changed.notify_all();
        }
    }
};

Zuvi_BlockQueue::Zuvi_BlockQueue(Handler handler, void* context, size_t ahead)
    : state(new State{handler, context, ahead > 0 ? ahead : 1, {}, {}, {}, {}, false, {}})
{}

Zuvi_BlockQueue::~Zuvi_BlockQueue()
{
    Drain();
    delete state;
}

bool Zuvi_BlockQueue::Push(const char* bytes, size_t n)
{
    State& st = *state;
    std::lock_guard<std::mutex> serial(st.giver);
    std::unique_lock<std::mutex> lock(st.mutex);
    if (!st.thread.joinable()) {
        st.closing = false;
        try {
            st.thread = std::thread([&st] { st.Run(); });
        } catch (...) {
            // No memory or no thread: the caller does the work itself.
            return false;
        }
    }
    st.changed.wait(lock, [&st] { return st.blocks.size() < st.ahead; });
    st.blocks.emplace_back(bytes, n);
    st.changed.notify_all();
    return true;
}

void Zuvi_BlockQueue::Drain()
{
    State& st = *state;
    std::lock_guard<std::mutex> serial(st.giver);
    std::unique_lock<std::mutex> lock(st.mutex);
    if (!st.thread.joinable())
        return;
    st.closing = true;
    st.changed.notify_all();
    lock.unlock();
    st.thread.join();
}

bool Zuvi_BlockQueue::Running() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->thread.joinable();
}

void Zuvi_Sleep(unsigned milliseconds)
{
    Sleep(milliseconds);
}

struct Zuvi_Signal::State {
    std::mutex mutex;
    std::condition_variable rung;
    bool set = false;
};

Zuvi_Signal::Zuvi_Signal() : state(new State) {}

Zuvi_Signal::~Zuvi_Signal()
{
    delete state;
}

void Zuvi_Signal::Set()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->set = true;
    state->rung.notify_all();
}

bool Zuvi_Signal::Wait(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    auto is_set = [this] { return state->set; };
    if (milliseconds == INFINITE)
        state->rung.wait(lock, is_set);
    else if (milliseconds != 0)
        state->rung.wait_for(lock, std::chrono::milliseconds(milliseconds), is_set);
    const bool was_set = state->set;
    state->set = false;
    return was_set;
}

bool Zuvi_ReadClock(bool local, Zuvi_ClockTime& out)
{
    SYSTEMTIME st;
    if (local)
        GetLocalTime(&st);
    else
        GetSystemTime(&st);
    if (st.wYear == 0)
        return false;
    out.year = st.wYear;
    out.month = st.wMonth;
    out.day = st.wDay;
    out.hour = st.wHour;
    out.minute = st.wMinute;
    out.second = st.wSecond;
    out.millisecond = st.wMilliseconds;
    return true;
}
