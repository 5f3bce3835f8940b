#include "Files/IO/HttpRequests.h"

#include <cstring>
#include <mutex>

#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
Mutex* g_pHTTPMutex = nullptr;
int32_t g_HTTP_AsyncLoad = -1;
int32_t g_HTTP_ID = 0;

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, HttpCompletionCallback completion,
                                   HttpCleanupCallback cleanup, void* userData, bool append)
    : m_pUserData(userData), m_pCompletion(completion), m_pCleanup(cleanup), m_state(HTTP_STATE_STARTED)
{
    if (url)
    {
        const size_t length = std::strlen(url) + 1;
        m_pURL = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__));
        if (m_pURL) std::memcpy(m_pURL, url, length);
    }
    MutexLock lock(HttpMutex_Get());
    m_id = g_HTTP_ID++;
    HTTP_REQ_CONTEXT** link = &g_pHttpHead;
    if (append)
        while (*link)
            link = &(*link)->m_pNext;
    m_pNext = append ? nullptr : g_pHttpHead;
    *link = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MemoryManager::Free(m_pURL);
}

Mutex* HttpMutex_Get()
{
    // Threads that fill requests may ask first.
    static std::once_flag made;
    std::call_once(made, [] { g_pHTTPMutex = new Mutex("HttpMutex"); });
    return g_pHTTPMutex;
}
