#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Mutex.h"
#include "Platform/Thread.h"

namespace
{
// Polls `done` until it holds; the bound is generous so a loaded machine never fails it.
template <typename Pred> bool WaitUntil(Pred done)
{
    for (int i = 0; i < 20000; ++i)
    {
        if (done()) return true;
        CThread::Sleep(1);
    }
    return done();
}

struct LockProbe
{
    Mutex* mutex;
    std::atomic<bool> waiting{false};
    std::atomic<bool> acquired{false};
};

TEST(Mutex, RecursiveLockNeedsAsManyUnlocksBeforeAnotherThreadGetsIt)
{
    Mutex mutex("TestMutex");
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock()); // the same thread again: must not deadlock

    LockProbe probe{&mutex};
    std::thread other(
        [&probe]
        {
            probe.waiting = true;
            probe.mutex->Lock();
            probe.acquired = true;
            probe.mutex->Unlock();
        });
    ASSERT_TRUE(WaitUntil([&] { return probe.waiting.load(); }));

    CThread::Sleep(10); // give the other thread a chance to get in wrongly
    EXPECT_FALSE(probe.acquired);
    mutex.Unlock();
    CThread::Sleep(10);
    EXPECT_FALSE(probe.acquired) << "one unlock of two released the mutex";
    mutex.Unlock();
    EXPECT_TRUE(WaitUntil([&] { return probe.acquired.load(); }));
    other.join();
}

TEST(Mutex, ValueMutexIsMadeOnFirstLockFromAnyThread)
{
    // Two threads race to be the first user; the counter is guarded only by the value mutex.
    int counter = 0;
    auto work = [&counter]
    {
        for (int i = 0; i < 1000; ++i)
        {
            LOCK_RVALUE_MUTEX();
            LOCK_RVALUE_MUTEX(); // releases nest: a string freed inside another release
            ++counter;
            UNLOCK_RVALUE_MUTEX();
            UNLOCK_RVALUE_MUTEX();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2000);

    Mutex* made = g_rvalueMutex;
    ASSERT_NE(made, nullptr);
    CREATE_RVALUE_MUTEX();
    EXPECT_EQ(g_rvalueMutex, made);
}

struct Polling
{
    std::atomic<int> passes{0};
};

intptr_t PollUntilTerminated(CThread* thread)
{
    auto* polling = static_cast<Polling*>(thread->m_pUserData);
    while (!thread->m_bTerminate)
    {
        ++polling->passes;
        CThread::Sleep(1);
    }
    return 7;
}

TEST(CThread, StopProtocolEndsAPollingThread)
{
    Polling polling;
    CThread thread;
    Mutex termMutex("TermMutex");
    thread.m_pTermMutex = &termMutex;
    ASSERT_TRUE(thread.Start(PollUntilTerminated, &polling, "Poller", CThread::ePriority_Normal));
    EXPECT_EQ(thread.m_Error, 0);
    ASSERT_TRUE(WaitUntil([&] { return polling.passes.load() > 0; }));
    EXPECT_TRUE(thread.m_bRunning);

    thread.m_pTermMutex->Lock();
    thread.m_bTerminate = true;
    thread.m_pTermMutex->Unlock();
    thread.WaitForExit();
    EXPECT_FALSE(thread.m_bRunning);
}

TEST(CThread, RoutineThatReturnsAtOnceLeavesRunningFalse)
{
    CThread thread;
    ASSERT_TRUE(
        thread.Start([](CThread*) -> intptr_t { return 0; }, nullptr, "Quick", CThread::ePriority_Low));
    // Running clears when the routine returns, before anyone joins.
    EXPECT_TRUE(WaitUntil([&] { return !thread.m_bRunning.load(); }));
    thread.WaitForExit();
    thread.WaitForExit(); // a second wait has nothing to join
    EXPECT_FALSE(thread.m_bRunning);
    EXPECT_EQ(thread.m_Error, 0);
}

TEST(CThread, ReusedObjectRunsAgain)
{
    std::atomic<int> runs{0};
    CThread thread;
    auto count = [](CThread* self) -> intptr_t
    {
        ++*static_cast<std::atomic<int>*>(self->m_pUserData);
        return 0;
    };
    ASSERT_TRUE(thread.Start(count, &runs, "Once", CThread::ePriority_Normal));
    ASSERT_TRUE(thread.Start(count, &runs, "Twice", CThread::ePriority_Normal));
    thread.WaitForExit();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(thread.m_bRunning);
}

TEST(CThread, WaitingOnAThreadNeverStartedReturns)
{
    CThread thread;
    thread.WaitForExit();
    EXPECT_FALSE(thread.m_bRunning);
}

TEST(CThread, DestroyingARunningThreadStopsAndJoinsIt)
{
    Polling polling;
    {
        CThread thread;
        ASSERT_TRUE(thread.Start(PollUntilTerminated, &polling, "Poller", CThread::ePriority_Normal));
        ASSERT_TRUE(WaitUntil([&] { return polling.passes.load() > 0; }));
    }
    // The routine has returned: its pass count no longer moves.
    int passes = polling.passes;
    CThread::Sleep(5);
    EXPECT_EQ(polling.passes, passes);
}
} // namespace
