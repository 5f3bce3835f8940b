#pragma once
// Named recursive mutex, its scope guard and the global value mutex, on POSIX threads.
#include <pthread.h>

class Mutex
{
public:
    // The name is for diagnostics at the call site only; it is not stored.
    explicit Mutex(const char* name);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex();
    // (Re)initialises the POSIX mutex as recursive. Used by the constructor; callers must not
    // call it on a mutex that is held or in use by another thread.
    void Init(const char* name);
    // Blocks until this thread holds the mutex; true when the lock call succeeded. A thread
    // that holds it may lock it again and must unlock once per lock.
    bool Lock();
    // Releases one level of the lock.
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

// The value mutex: serialises dropping shared-string references. Null until first created;
// lives for the whole process and is never destroyed.
extern Mutex* g_rvalueMutex;
// Creates the value mutex once; later calls (from any thread) do nothing.
void CREATE_RVALUE_MUTEX();
// Locks the value mutex, creating it first when needed.
void LOCK_RVALUE_MUTEX();
// Unlocks the value mutex; only after a matching LOCK_RVALUE_MUTEX.
void UNLOCK_RVALUE_MUTEX();
