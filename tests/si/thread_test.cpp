/*
 * Tests the global lock and the thread object with real threads. The lock tests treat the
 * different lock ids as one lock that counts its holds, and use a second thread to see whether it
 * is free. The thread tests register a made-up thread in the per-thread slot, then run a ZuThread
 * whose performer records what it sees and loops until a stop is requested. Sleeping, waking and
 * naming are tested on thread objects that are never run.
 */
#include "si/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "si/globallock.h"
#include "si/classfactory.h"
#include "si/performer.h"
#include "tests/support/objmodel.h"
#include "w32/winuser.h"

namespace {

// Deriving from ZuThread gives the tests a way to its slot functions. No object of this struct is
// made.
struct ThreadSlot : ZuThread {
    static bool Register(ZuThread* thread) { return SetSlotThread(thread); }
    static ZuThread* Current() { return RetSlotThread(); }
};

// Whether another thread can take the global lock within a second; the lock
// is released again for it when it cannot, so the test never hangs.
bool OtherThreadCanLock()
{
    std::atomic<bool> done{false};
    std::thread other([&]() {
        ZuThread::QuickGlobalLock(ZU_GLOBAL_LOCK_MEMORY);
        done = true;
        ZuThread::QuickGlobalUnlock(ZU_GLOBAL_LOCK_MEMORY);
    });
    // At most 100 waits of 10 ms, which makes the second; the loop ends early once the lock was
    // taken.
    for (int i = 0; i < 100 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kept before the unlock below, after which the other thread gets the lock and sets done after
    // all.
    bool result = done;
    if (!result) {
        // Undoes one hold left behind by the caller. It has to happen on this thread, which owns
        // the hold, and before the join, which would otherwise wait for ever.
        ZuThread::QuickGlobalUnlock(ZU_GLOBAL_LOCK_MEMORY);
    }
    other.join();
    return result;
}

} // namespace

TEST(GlobalLock, IsReentrantAndExcludesOtherThreads)
{
    ZuThread::QuickGlobalLock(ZU_GLOBAL_LOCK_MEMORY);
    ZuThread::QuickGlobalLock(ZU_GLOBAL_LOCK_ATOM); // same lock, same thread: no block
    std::atomic<bool> taken{false};
    std::thread other([&]() {
        ZuThread::QuickGlobalLock(ZU_GLOBAL_LOCK_HANDLE);
        taken = true;
        ZuThread::QuickGlobalUnlock(ZU_GLOBAL_LOCK_HANDLE);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    // The holds go from two to one. They are released in the order they were taken, not in
    // reverse, which is fine because the ids share one count.
    ZuThread::QuickGlobalUnlock(ZU_GLOBAL_LOCK_ATOM);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken); // still held once
    ZuThread::QuickGlobalUnlock(ZU_GLOBAL_LOCK_MEMORY);
    other.join();
    EXPECT_TRUE(taken);
}

TEST(GlobalLock, CountsStayExactUnderContention)
{
    // A plain long on purpose: only the lock keeps the additions of the four threads apart. 4
    // threads times 20000 steps give 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter]() {
            for (int i = 0; i < 20000; ++i) {
                ZuGlobalLockAcquisition hold(ZU_GLOBAL_LOCK_ATOM);
                ZuGlobalLockAcquisition again(ZU_GLOBAL_LOCK_ATOM);
                ++counter;
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(counter, 80000);
}

TEST(GlobalLock, AnExceptionLeavingTheScopeReleasesTheLock)
{
    try {
        ZuGlobalLockAcquisition hold(ZU_GLOBAL_LOCK_MEMORY);
        // Unwinding destroys hold before the handler runs, so the lock is free by the time it is
        // tested.
        throw 1;
    } catch (int) {}
    EXPECT_TRUE(OtherThreadCanLock());
    {
        ZuGlobalLockAcquisition hold(ZU_GLOBAL_LOCK_MEMORY);
        ZuGlobalLockAcquisition other(ZU_GLOBAL_LOCK_ATOM);
        other = hold; // copies the id only: each still releases once
    }
    EXPECT_TRUE(OtherThreadCanLock());
}

TEST(Thread, EveryThreadIsMainUntilAWorkerRegisters)
{
    EXPECT_TRUE(ZuThread::IsMainThread());
    EXPECT_EQ(ThreadSlot::Current(), nullptr);
    bool before = false;
    std::thread plain([&]() { before = ZuThread::IsMainThread(); });
    plain.join();
    EXPECT_TRUE(before);

    // Only the address of this int is used, as a recognisable value for the slot.
    int fake_thread = 0;
    // The flags start with the opposite of what is expected, so a thread that never wrote them
    // fails the test.
    bool registered_is_main = true;
    ZuThread* seen = nullptr;
    bool other_is_main = false;
    std::thread worker([&]() {
        ASSERT_TRUE(ThreadSlot::Register(reinterpret_cast<ZuThread*>(&fake_thread)));
        registered_is_main = ZuThread::IsMainThread();
        seen = ThreadSlot::Current();
        // The slot belongs to one thread: a thread started by a registered worker does not inherit
        // it.
        std::thread unregistered([&]() { other_is_main = ZuThread::IsMainThread(); });
        unregistered.join();
    });
    worker.join();
    EXPECT_FALSE(registered_is_main);
    EXPECT_EQ(seen, reinterpret_cast<ZuThread*>(&fake_thread));
    EXPECT_TRUE(other_is_main);
    EXPECT_TRUE(ZuThread::IsMainThread());
}

// ---- The thread object -------------------------------------------------------

// Records what the thread looks like from inside, then waits for a stop.
ZU_HANDLE(TThreadWork, ZuPerformer)
class TThreadWork : public ZuPerformer {
    ZU_CLASS(TThreadWork, ZuPerformer)
public:
    TThreadWork() {}
    // Runs on the new thread, with the thread object itself as the subject. Returning ends the
    // thread.
    bool Run(const ZuObjectRef& subject) override
    {
        ZuThreadRef me(subject);
        current = ZuThread::Current().RetRawObject();
        is_main = ZuThread::IsMainThread();
        // Set last. The test waits for this atomic flag before it reads current and is_main, which
        // are plain members.
        started = true;
        while (!me->IsStopRequested())
            me->Sleep(1);
        return true;
    }
    std::atomic<bool> started{false};
    ZuThread* current = nullptr;
    bool is_main = true;
};
ZU_CLASS_END(TThreadWork)
ZU_IMPLEMENT_CLASS(TThreadWork, "tests/thread", ZU_CLASS_PLAIN)

namespace {

class ThreadObjectTest : public ZuviRuntimeTest {};

// Gives up after 5000 waits of 1 ms, so the caller must check the flag again.
void WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ThreadObjectTest, RunsItsPerformerUntilAskedToStop)
{
    ZuThreadRef thread(ZuClassFactory::New("ZuThread", nullptr, __LINE__, __FILE__));
    TThreadWorkRef work(ZuClassFactory::New("TThreadWork", nullptr, __LINE__, __FILE__));
    TThreadWorkRef other(ZuClassFactory::New("TThreadWork", nullptr, __LINE__, __FILE__));
    EXPECT_TRUE(thread->TestStatus(ZuObjectStatusBit(3)));
    EXPECT_TRUE(ZuThread::Current().IsInvalid());
    ASSERT_TRUE(thread->SetPerformer(work));
    ASSERT_TRUE(thread->Run());
    EXPECT_FALSE(thread->Run());
    WaitFor(work->started);
    ASSERT_TRUE(work->started);
    EXPECT_EQ(thread.RetRawObject(), work->current);
    EXPECT_FALSE(work->is_main);
    EXPECT_TRUE(thread->IsRunning());
    // The performer cannot be exchanged while the thread runs, nor once it is dead, as the check
    // further down shows.
    EXPECT_FALSE(thread->SetPerformer(other));
    EXPECT_TRUE(thread->RetPerformer() == work);

    // This only asks. The performer notices it in its loop, so the test has to poll until the
    // thread is dead before deleting it.
    thread->RequestStop();
    for (int i = 0; i < 5000 && !thread->IsDead(); ++i)
        thread->Sleep(1);
    EXPECT_TRUE(thread->IsDead());
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_FALSE(thread->SetPerformer(other));
    EXPECT_TRUE(ZuThread::IsMainThread());
    thread->Delete();
}

// A wake or a stop request ends the thread's sleep, also one given before
// the sleep began (the sleeper may not be asleep yet when another thread
// wakes it), and only that sleep: wakes not yet taken count as one.
TEST_F(ThreadObjectTest, AWakeEndsOneSleepAlsoWhenGivenBeforeIt)
{
    ZuThreadRef thread(ZuClassFactory::New("ZuThread", nullptr, __LINE__, __FILE__));
    EXPECT_FALSE(thread->SleepUnlessWoken(0));
    EXPECT_FALSE(thread->SleepUnlessWoken(1)); // slept its time
    thread->Wake();
    thread->Wake();
    // The two wakes are taken as one, so this returns at once instead of after a minute, and the
    // next call finds none left.
    EXPECT_TRUE(thread->SleepUnlessWoken(60000));
    EXPECT_FALSE(thread->SleepUnlessWoken(0));

    // Asleep for ever, woken by a stop request from another thread.
    std::thread other([&thread]() { thread->RequestStop(); });
    // Either order works: a request that comes before the sleep is kept for it.
    EXPECT_TRUE(thread->SleepUnlessWoken(INFINITE));
    other.join();
    EXPECT_TRUE(thread->IsStopRequested());
    // The stop request stays set, but its wake was used up by the sleep above.
    EXPECT_FALSE(thread->SleepUnlessWoken(0));
    thread->Delete();
}

TEST_F(ThreadObjectTest, KeepsACopyOfItsName)
{
    ZuThreadRef thread(ZuClassFactory::New("ZuThread", nullptr, __LINE__, __FILE__));
    EXPECT_TRUE(thread->RetName().IsInvalid());
    ZuStringRef name("dessin");
    thread->SetName(name);
    // The thread holds another string object with the same characters.
    EXPECT_NE(name.RetRawObject(), thread->RetName().RetRawObject());
    EXPECT_EQ(0, thread->RetName()->CompareWith("dessin", true));
    thread->SetName(ZuStringNull);
    EXPECT_TRUE(thread->RetName().IsInvalid());
    thread->Delete();
}

TEST(ThreadObjectDeathTest, PerformerItselfCannotBeMade)
{
    // The statement runs in a child process, so the runtime is started inside it. The text must
    // match the message exactly, spelling included.
    EXPECT_DEATH(
        {
            ZuviStartRuntime();
            ZuClassFactory::New("ZuPerformer", nullptr, __LINE__, __FILE__);
        },
        "Cannot instanciate ZuPerformer");
}

} // namespace
