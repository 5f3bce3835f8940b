#pragma once
// The asynchronous request list: records of requests that other threads (HTTP, buffers, dialogs)
// fill and complete, which the step's asynchronous phase walks to raise their events. The list
// and every record on it are guarded by the mutex "HttpMutex".
#include <cstdint>

class Mutex;
struct HTTP_REQ_CONTEXT;

// Completion callback: makes the result map of a finished (or progressing) request, stores its
// id through `mapOut` and returns the asynchronous event subtype to raise (60 or more), or
// below 60 to raise none.
using HttpCompletionCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut);
// Clean-up callback: releases what the request holds before the record is deleted.
using HttpCleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);
// Process callback: called on every walk of the list while the request is active.
using HttpProcessCallback = void (*)(HTTP_REQ_CONTEXT* request);

constexpr int32_t HTTP_STATE_STARTED = 1;
constexpr int32_t HTTP_STATE_IN_PROGRESS = 3;
constexpr int32_t HTTP_STATE_COMPLETE = 7;

// One request. Deleted by the asynchronous phase once complete (through its virtual destructor).
struct HTTP_REQ_CONTEXT
{
    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    void* m_pUserData = nullptr;
    char* m_pURL = nullptr; // engine heap, owned; null for none
    HttpCompletionCallback m_pCompletion = nullptr;
    HttpCleanupCallback m_pCleanup = nullptr;
    HttpProcessCallback m_pProcess = nullptr;
    bool m_active = true;
    int32_t m_state = HTTP_STATE_IN_PROGRESS;
    int32_t m_id = 0;
    int32_t m_received = 0;       // bytes received so far
    int32_t m_expectedLength = 0; // bytes expected, 0 or less when unknown
    uint32_t m_pass = 0;          // the asynchronous pass that is still to visit it, 0 for none

    HTTP_REQ_CONTEXT() = default;
    // A started request on the list: under "HttpMutex" it takes the next id from g_HTTP_ID, state
    // HTTP_STATE_STARTED and a copy of `url` (null for none), and is linked at the head of the
    // list, or at its tail with `append`. The list owns the record from then on.
    HTTP_REQ_CONTEXT(const char* url, HttpCompletionCallback completion, HttpCleanupCallback cleanup,
                     void* userData, bool append);
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
    virtual ~HTTP_REQ_CONTEXT();
};

// The head of the request list (newest first is the adder's choice), under g_pHTTPMutex.
extern HTTP_REQ_CONTEXT* g_pHttpHead;
// "HttpMutex": made once by the first HttpMutex_Get on any thread, never destroyed.
extern Mutex* g_pHTTPMutex;
Mutex* HttpMutex_Get();
// The id the next linked request takes (starts at 0), under g_pHTTPMutex.
extern int32_t g_HTTP_ID;
// The id of the map that the built-in variable async_load reads, -1 for none.
extern int32_t g_HTTP_AsyncLoad;
