#pragma once
// Thread object that runs one routine and carries a stop flag guarded by its own mutex.
//
// Stopping a thread (every owner does this): lock m_pTermMutex, set m_bTerminate, unlock,
// call WaitForExit, then destroy the termination mutex and the thread object. The routine
// tests m_bTerminate on each pass of its loop and returns when it is set.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "Platform/Mutex.h"

class CThread;

// A thread's routine: receives its own thread object; the result becomes the thread's result.
using CThreadRoutine = intptr_t (*)(CThread* thread);

class CThread
{
public:
    // Requested scheduling priority; this platform ignores it.
    enum ePriority
    {
        ePriority_Low = 0,
        ePriority_Normal = 1,
        ePriority_High = 2,
    };

    CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    // A thread still running here is asked to stop and joined, so the routine never outlives
    // the object it reads.
    ~CThread();

    // Runs `routine` on a new thread with this object; `userData` is stored in m_pUserData and
    // stays owned by the caller. Name and priority are ignored. False when the thread cannot be
    // made: m_Error keeps the creation result and m_bRunning is false. On a reused object the
    // earlier thread is joined first.
    bool Start(CThreadRoutine routine, void* userData, const char* name, ePriority priority);
    // Waits until the routine has returned; the result is discarded. Returns at once when no
    // thread was started or it was already joined.
    void WaitForExit();
    // Suspends the calling thread for `milliseconds`; 0 or less only yields to the system.
    static void Sleep(int milliseconds);

    pthread_t m_hThread{};
    int32_t m_Error = 0;                   // result of thread creation, 0 on success
    std::atomic<bool> m_bTerminate{false}; // set by the owner under m_pTermMutex
    std::atomic<bool> m_bRunning{false};   // from Start until the routine returns
    void* m_pUserData = nullptr;           // owned by the caller of Start
    CThreadRoutine m_pFunc = nullptr;
    Mutex* m_pTermMutex = nullptr; // "TermMutex", made and destroyed by the owner

private:
    bool m_bJoinable = false; // a started thread not yet joined; touched by the owner only
};

// The nanosleep request for a sleep of `milliseconds` (0 for 0 or less): whole seconds plus
// the remaining nanoseconds, so a second or more is expressible too.
timespec Thread_SleepRequest(int milliseconds);
