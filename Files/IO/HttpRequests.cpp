#include "Files/IO/HttpRequests.h"

#include <mutex>

#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
Mutex* g_pHTTPMutex = nullptr;
int32_t g_HTTP_AsyncLoad = -1;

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
