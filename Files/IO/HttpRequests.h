#pragma once
// The asynchronous request list: records of results that finish outside the step that asked for
// them (HTTP replies, posted events of other threads, buffer groups, dialogs). The step's
// asynchronous phase walks the list to raise their events. The list and every record on it are
// guarded by the recursive mutex "HttpMutex", always taken before the container lock "DsMutex"
// where both are held.
//
// HTTP: LoadSave::HTTP_Get, HTTP_Post and HTTP_Request make a record and hand the request to the
// installed client (HttpClientHooks), which reports back on the main thread through
// httpReceived (progress of a GET) and httpResult (completion).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Bytes of the receive buffer an HTTP record starts with.
constexpr int32_t HTTP_RECEIVE_BUFFER_SIZE = 131072;

// One request. Deleted by the asynchronous phase once complete (through its virtual destructor),
// or by HttpRequests_FreeAll at shut-down.
struct HTTP_REQ_CONTEXT
{
    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    uint8_t* m_pBuffer = nullptr; // received data (engine heap, owned), or null
    void* m_pUserData = nullptr;
    char* m_pURL = nullptr; // engine heap, owned; null for none
    HttpCompletionCallback m_pCompletion = nullptr;
    HttpCleanupCallback m_pCleanup = nullptr;
    HttpProcessCallback m_pProcess = nullptr;
    bool m_active = true;
    int32_t m_state = HTTP_STATE_IN_PROGRESS;
    int32_t m_id = 0;
    int32_t m_httpStatus = 200;
    int32_t m_headerMap = -1;     // map of the response headers, -1 for none
    int32_t m_capacity = 0;       // bytes of m_pBuffer that hold or may hold data
    int32_t m_received = 0;       // bytes received so far, then the reply's length
    int32_t m_contentLength = -1; // the reply's Content-Length, -1 until known
    uint32_t m_pass = 0;          // the asynchronous pass that is still to visit it, 0 for none

    HTTP_REQ_CONTEXT() = default;
    // A started request on the list: under "HttpMutex" it takes the next id from g_HTTP_ID, state
    // HTTP_STATE_STARTED and a copy of `url` (null for none), and is linked at the head of the
    // list, or at its tail with `append`. The list owns the record from then on. No receive
    // buffer and no header map.
    HTTP_REQ_CONTEXT(const char* url, HttpCompletionCallback completion, HttpCleanupCallback cleanup,
                     void* userData, bool append);
    // The same for an HTTP request: a receive buffer of `receiveSize` bytes of 0xFF when positive,
    // and an empty header map.
    HTTP_REQ_CONTEXT(const char* url, int32_t receiveSize, HttpCompletionCallback completion,
                     HttpCleanupCallback cleanup, void* userData, bool append);
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
    // Frees the buffer and URL and destroys the header map; the record must be off the list.
    virtual ~HTTP_REQ_CONTEXT();
};

// The head of the request list, under g_pHTTPMutex.
extern HTTP_REQ_CONTEXT* g_pHttpHead;
// "HttpMutex": made once by the first HttpMutex_Get on any thread, never destroyed.
extern Mutex* g_pHTTPMutex;
Mutex* HttpMutex_Get();
// The id the next linked request takes (starts at 0), under g_pHTTPMutex.
extern int32_t g_HTTP_ID;
// The id of the map that the built-in variable async_load reads, -1 for none.
extern int32_t g_HTTP_AsyncLoad;

// The containers and buffers the records use, which live in higher modules: the run module
// installs them at start-up (Run_InstallAsyncHooks). Default(): no maps (-1), nothing destroyed.
struct AsyncContainerHooks
{
    int32_t (*createMap)();                                            // an empty map; its index
    bool (*addToMap)(int32_t map, const char* key, const char* value); // texts copied
    void (*destroyMap)(int32_t map);                                   // a freed index is ignored
    void (*freeBuffer)(int32_t buffer);
    bool (*addRealToMap)(int32_t map, const char* key, double value); // key copied
    static AsyncContainerHooks Default();
};
extern AsyncContainerHooks g_AsyncContainerHooks;

// The user data of a posted event.
struct AsyncMapEvent
{
    int32_t map;     // the event's map, -1 once handed to the asynchronous phase
    int32_t subtype; // the asynchronous event to raise
    int32_t buffer;  // a buffer freed after the event, -1 for none
};

// Posts asynchronous event `subtype` whose async_load is map `map` (the event's map from then
// on). Any thread; events of one thread arrive in the order posted, after the HTTP records that
// were made meanwhile. Returns 0.
int CreateAsynEventWithDSMap(int32_t map, int32_t subtype);
// The same with buffer `buffer`, freed once the event has run.
int CreateAsynEventWithDSMapAndBuffer(int32_t map, int32_t buffer, int32_t subtype);
// The completion of posted events: hands the map over through `mapOut` (the asynchronous phase
// destroys it after the event) and returns the subtype.
int32_t PB_DSMap(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut);
// Their clean-up: destroys the map when it was never handed over (a record freed at shut-down),
// frees the buffer when its index is 0 or more, frees the AsyncMapEvent.
void PB_DSMapCleanup(HTTP_REQ_CONTEXT* request);
// A finished record with no URL at the head of the list; returns its id.
int32_t CreateCompletedHTTPRequest(HttpCompletionCallback completion, void* userData);

// Shut-down: unlinks every record, cancels its transfer, runs its clean-up and deletes it; no
// event is raised. Main thread.
void HttpRequests_FreeAll();

// The HTTP client requests go to. Started on the main thread; the client reports back on the
// main thread, between steps, through httpReceived and httpResult.
struct HttpClientRequest
{
    int32_t id = 0;
    std::string url;
    std::string method; // "GET", "POST" or another method token
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasBody = false;
    bool progress = false; // report received bytes (GET)
};
struct HttpClientHooks
{
    void (*start)(const HttpClientRequest& request);
    void (*cancel)(int32_t id); // forgets the transfer; nothing is reported for it
    // No client: every request completes at once as failed (status 0, "unknown error").
    static HttpClientHooks Default();
};
extern HttpClientHooks g_HttpClientHooks;

// Hand requests for record `id` to the client. The texts are UTF-8 and borrowed for the call.
void httpGet(const char* url, int32_t id);
void httpPost(const char* url, const char* body, int32_t id);
// `headers`: lines "Name: value" separated by CR LF, or null; `body` null for none, else
// `length` bytes (a negative length: the text's length).
void httpRequest(const char* url, const char* method, const char* headers, const char* body, int32_t id,
                 int32_t length);
// The header lines of a custom request's text: split at CR LF, then each line at ": ", kept only
// when that gives exactly two parts and neither holds CR or LF.
std::vector<std::pair<std::string, std::string>> SplitRequestHeaders(const char* text);

// Completes every record whose id is `id`: state complete, the status, the header text parsed
// into its header map, the final URL (when not null) and `length` bytes of `data` (when not
// null), growing the receive buffer when it is smaller. Takes "HttpMutex". Main thread.
void httpResult(const void* data, int32_t status, const char* headers, int32_t id, int32_t length,
                const char* url);
// Adds the "Name: value" lines of `text` (split at CR and at LF; pieces without ": " skipped) to
// the record's header map.
void SetResponseHeaders(HTTP_REQ_CONTEXT* request, const char* text);
// Progress of record `id`: `count` more bytes arrived; `contentLength` is the reply's
// Content-Length or -1. A started record becomes in progress. Only counts: the data arrives with
// httpResult. Takes "HttpMutex". Main thread.
void httpReceived(int32_t id, int64_t count, int64_t contentLength);

namespace LoadSave
{
// Start an HTTP GET, form POST ("application/x-www-form-urlencoded") or custom request with a
// record at the head of the list (receive buffer HTTP_RECEIVE_BUFFER_SIZE bytes). Return the
// record's id. Main thread.
int32_t HTTP_Get(const char* url, int32_t unused, HttpCompletionCallback completion,
                 HttpCleanupCallback cleanup, void* userData);
int32_t HTTP_Post(const char* url, const char* body, HttpCompletionCallback completion,
                  HttpCleanupCallback cleanup, void* userData);
int32_t HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                     HttpCompletionCallback completion, HttpCleanupCallback cleanup, void* userData,
                     int32_t length);
} // namespace LoadSave
