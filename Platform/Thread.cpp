#include "Platform/Thread.h"

#include <cerrno>

#include "Platform/MemoryManager.h"

namespace
{
void* thread_func_wrapper(void* arg)
{
    CThread* thread = static_cast<CThread*>(arg);
    // No thread of ours but the main one runs script code, so none may raise a script error.
    MemoryManager::MarkThreadWithoutScripts();
    intptr_t result = 0;
    // A refusal of the C++ library on the thread ends the game as the heap's own does.
    Memory_RaiseLibraryRefusals([&] { result = thread->m_pFunc(thread); });
    thread->m_bRunning = false;
    return reinterpret_cast<void*>(result);
}
} // namespace

CThread::~CThread()
{
    if (!m_bJoinable) return;
    m_bTerminate = true;
    WaitForExit();
}

bool CThread::Start(CThreadRoutine routine, void* userData, const char* /*name*/, ePriority /*priority*/)
{
    // A thread object reused for a new run first collects its earlier thread.
    WaitForExit();
    m_pUserData = userData;
    m_pFunc = routine;
    // Set before the thread exists: a routine that returns at once clears it after this store.
    m_bRunning = true;
    m_Error = pthread_create(&m_hThread, nullptr, thread_func_wrapper, this);
    if (m_Error != 0)
    {
        m_bRunning = false;
        return false;
    }
    m_bJoinable = true;
    return true;
}

void CThread::WaitForExit()
{
    if (!m_bJoinable) return;
    pthread_join(m_hThread, nullptr);
    m_bJoinable = false;
}

timespec Thread_SleepRequest(int milliseconds)
{
    timespec request{};
    if (milliseconds <= 0) return request;
    request.tv_sec = milliseconds / 1000;
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    return request;
}

void CThread::Sleep(int milliseconds)
{
    // Even a zero request goes to the system: polling loops use Sleep(0) to give up the CPU.
    timespec request = Thread_SleepRequest(milliseconds);
    timespec remaining{};
    // A signal cuts nanosleep short; sleep on for what is left.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
