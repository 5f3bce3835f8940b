#include "Platform/Mutex.h"

#include <cstdlib>
#include <new>

Mutex* g_rvalueMutex = nullptr;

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
    if (g_rvalueMutex) return;
    // Raw system storage: the value mutex lives for the whole process and is never destroyed.
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) std::abort();
    Mutex* mutex = static_cast<Mutex*>(storage);
    mutex->Init("MemoryManagerMutex");
    g_rvalueMutex = mutex;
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
