#pragma once
// Named recursive mutex and the thread wrapper, on POSIX threads.
#include <pthread.h>

#include <atomic>
#include <cstdint>

class Mutex
{
public:
    explicit Mutex(const char* name);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex();
    // Initialises a mutex whose storage exists (raw allocations such as the value mutex).
    void Init(const char* name);
    bool Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// Holds a Mutex for the lifetime of the scope, so an exception always releases it.
class MutexLock
{
public:
    explicit MutexLock(Mutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex) m_mutex->Lock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock()
    {
        if (m_mutex) m_mutex->Unlock();
    }

private:
    Mutex* m_mutex;
};

// The global value mutex.
extern Mutex* g_rvalueMutex;
void CREATE_RVALUE_MUTEX();
void LOCK_RVALUE_MUTEX();
void UNLOCK_RVALUE_MUTEX();
