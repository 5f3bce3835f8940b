#include "Platform/Mutex.h"

#include <cstdlib>
#include <mutex>
#include <new>

Mutex* g_rvalueMutex = nullptr;

namespace
{
// Creation may first be asked for by any thread (a release on the collector thread can come
// first), so it runs exactly once, and every caller sees the finished mutex afterwards.
std::once_flag s_rvalueMutexOnce;

void CreateRValueMutexOnce()
{
    // System storage, not the engine heap: the mutex outlives the heap and is never freed.
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) std::abort();
    g_rvalueMutex = new (storage) Mutex("MemoryManagerMutex");
}
} // namespace

Mutex::Mutex(const char* name)
{
    Init(name);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void Mutex::Init(const char* /*name: diagnostics only*/)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock()
{
    return pthread_mutex_lock(&m_mutex) == 0;
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

void CREATE_RVALUE_MUTEX()
{
    std::call_once(s_rvalueMutexOnce, CreateRValueMutexOnce);
}

void LOCK_RVALUE_MUTEX()
{
    CREATE_RVALUE_MUTEX();
    g_rvalueMutex->Lock();
}

void UNLOCK_RVALUE_MUTEX()
{
    g_rvalueMutex->Unlock();
}
