/*
 * Keeps the list of asynchronous records and moves HTTP requests and posted events through it. A
 * LoadSave function links a started record, then hands its id and the texts to the installed
 * client. The client's answers find the record again by that id: httpReceived counts bytes,
 * httpResult stores the reply and marks it complete. Posted events skip the client and enter the
 * list as complete records that carry their map. Threads share the list and the id counter, so
 * linking, progress and completion take the recursive HttpMutex.
 */
#include "Files/IO/HttpRequests.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

HTTP_REQ_CONTEXT* g_pHttpHead = nullptr;
Mutex* g_pHTTPMutex = nullptr;
int32_t g_HTTP_AsyncLoad = -1;
int32_t g_HTTP_ID = 0;
AsyncContainerHooks g_AsyncContainerHooks = AsyncContainerHooks::Default();
HttpClientHooks g_HttpClientHooks = HttpClientHooks::Default();

namespace
{
constexpr const char* kUnknownError = "unknown error";

// The copy comes from MemoryManager, so it must be released with MemoryManager::Free, as the
// destructor and httpResult do. Null comes back for null text and also when the allocation fails.
char* CopyText(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

// Takes the next id and links the record, under "HttpMutex".
void Link(HTTP_REQ_CONTEXT* request, bool append)
{
    MutexLock lock(HttpMutex_Get());
    request->m_id = g_HTTP_ID++;
    // Points at the pointer to be changed, the head or the last record's m_pNext, so an empty list
    // needs no case of its own. Appending C to A, B stops at B's m_pNext.
    HTTP_REQ_CONTEXT** link = &g_pHttpHead;
    if (append)
        while (*link)
            link = &(*link)->m_pNext;
    // The old head has to be read before the next line overwrites it, or the rest of the list
    // would be lost.
    request->m_pNext = append ? nullptr : g_pHttpHead;
    *link = request;
}

int32_t NoMap()
{
    return -1;
}
bool NoAdd(int32_t, const char*, const char*)
{
    return false;
}
void NoDestroy(int32_t) {}

bool NoAddReal(int32_t, const char*, double)
{
    return false;
}

// Without a client nothing can be fetched: the request fails as a transport failure does.
void FailAtOnce(const HttpClientRequest& request)
{
    dbg_csol->Output("Download Error : %s\n", "no HTTP client");
    httpResult(kUnknownError, 0, "", request.id, int32_t(std::strlen(kUnknownError)), request.url.c_str());
}
void NoCancel(int32_t) {}

int Post(int32_t map, int32_t buffer, int32_t subtype)
{
    // Owned by the record from here on; PB_DSMapCleanup deletes it.
    auto* event = new AsyncMapEvent{map, subtype, buffer};
    // Held until the record is complete, so the asynchronous phase never meets it half made.
    MutexLock lock(HttpMutex_Get());
    // Appending at the tail keeps events in the order they were posted. The constructor takes the
    // mutex again inside this lock, which works because it is recursive.
    auto* request = new HTTP_REQ_CONTEXT(nullptr, PB_DSMap, PB_DSMapCleanup, event, true);
    request->m_state = HTTP_STATE_COMPLETE;
    return 0;
}

// Limits before narrowing, since a plain cast would wrap: 3000000000 gives 2147483647 here, not a
// negative number.
int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A method is sent verbatim on the request line, so only an HTTP token is accepted.
bool IsMethodToken(std::string_view method)
{
    if (method.empty()) return false;
    for (const char c : method)
    {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // "M-SEARCH" passes, while "GET /x" fails at the space. CR and LF fail too, so a method
        // cannot start a new line in the request.
        if (!alnum && !std::strchr("!#$%&'*+-.^_`|~", c)) return false;
    }
    return true;
}
} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, HttpCompletionCallback completion,
                                   HttpCleanupCallback cleanup, void* userData, bool append)
    : m_pUserData(userData), m_pURL(CopyText(url)), m_pCompletion(completion), m_pCleanup(cleanup),
      m_state(HTTP_STATE_STARTED)
{
    // Linking comes last because other threads can reach the record as soon as Link releases the
    // mutex, unless the caller holds it.
    Link(this, append);
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t receiveSize, HttpCompletionCallback completion,
                                   HttpCleanupCallback cleanup, void* userData, bool append)
    : m_pUserData(userData), m_pURL(CopyText(url)), m_pCompletion(completion), m_pCleanup(cleanup),
      m_state(HTTP_STATE_STARTED)
{
    if (receiveSize > 0)
    {
        m_pBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(receiveSize), __FILE__, __LINE__));
        if (m_pBuffer) std::memset(m_pBuffer, 0xFF, size_t(receiveSize));
    }
    // Stays 0 when the allocation failed, so a later httpResult sees that there is no buffer and
    // allocates one.
    m_capacity = m_pBuffer ? receiveSize : 0;
    m_headerMap = g_AsyncContainerHooks.createMap();
    Link(this, append);
}

// The user data is not released here; that is the clean-up callback's work, which must run before
// the delete.
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MemoryManager::Free(m_pBuffer);
    MemoryManager::Free(m_pURL);
    if (m_headerMap >= 0) g_AsyncContainerHooks.destroyMap(m_headerMap);
}

Mutex* HttpMutex_Get()
{
    // Threads that fill requests may ask first.
    static std::once_flag made;
    // Callers that arrive during the first call wait until the mutex exists, so they all get the
    // same one.
    std::call_once(made, [] { g_pHTTPMutex = new Mutex("HttpMutex"); });
    return g_pHTTPMutex;
}

AsyncContainerHooks AsyncContainerHooks::Default()
{
    // The order must follow the struct's members. NoDestroy stands twice, for destroyMap and then
    // freeBuffer, which share a signature, so swapping real functions there would still compile.
    return {NoMap, NoAdd, NoDestroy, NoDestroy, NoAddReal};
}

HttpClientHooks HttpClientHooks::Default()
{
    return {FailAtOnce, NoCancel};
}

int CreateAsynEventWithDSMap(int32_t map, int32_t subtype)
{
    return Post(map, -1, subtype);
}

int CreateAsynEventWithDSMapAndBuffer(int32_t map, int32_t buffer, int32_t subtype)
{
    return Post(map, buffer, subtype);
}

int32_t PB_DSMap(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapOut)
{
    auto* event = static_cast<AsyncMapEvent*>(userData);
    if (!event) return 0;
    if (mapOut)
    {
        *mapOut = event->map;
        // Marks the map as handed over, so that PB_DSMapCleanup leaves it alone. Without `mapOut`
        // the map stays with the event and is destroyed by the clean-up.
        event->map = -1;
    }
    return event->subtype;
}

void PB_DSMapCleanup(HTTP_REQ_CONTEXT* request)
{
    auto* event = static_cast<AsyncMapEvent*>(request->m_pUserData);
    if (!event) return;
    // A map handed over is the asynchronous phase's: it may already belong to a script again.
    if (event->map >= 0) g_AsyncContainerHooks.destroyMap(event->map);
    if (event->buffer >= 0) g_AsyncContainerHooks.freeBuffer(event->buffer);
    delete event;
    request->m_pUserData = nullptr;
}

int32_t CreateCompletedHTTPRequest(HttpCompletionCallback completion, void* userData)
{
    MutexLock lock(HttpMutex_Get());
    // With no clean-up callback, the record never releases `userData`; that remains with the
    // caller.
    auto* request = new HTTP_REQ_CONTEXT(nullptr, completion, nullptr, userData, false);
    request->m_state = HTTP_STATE_COMPLETE;
    // The id is read while the lock is still held, because a complete record may be deleted once
    // others can take the mutex.
    return request->m_id;
}

void HttpRequests_FreeAll()
{
    MutexLock lock(HttpMutex_Get());
    HTTP_REQ_CONTEXT* request = g_pHttpHead;
    // Emptied first, so a cancel or clean-up callback that looks at the list does not meet records
    // being deleted.
    g_pHttpHead = nullptr;
    while (request)
    {
        HTTP_REQ_CONTEXT* next = request->m_pNext;
        request->m_pNext = nullptr;
        g_HttpClientHooks.cancel(request->m_id);
        if (request->m_pCleanup) request->m_pCleanup(request);
        delete request;
        request = next;
    }
}

std::vector<std::pair<std::string, std::string>> SplitRequestHeaders(const char* text)
{
    std::vector<std::pair<std::string, std::string>> headers;
    if (!text) return headers;
    const std::string_view all(text);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find("\r\n", start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        // Steps over the CR LF. For "A: 1\r\nB: 2" the starts are 0 and 6, then 12, which is past
        // the size of 10 and ends the loop.
        start = end + 2;
        const size_t separator = line.find(": ");
        // Also drops empty lines, such as the one after a final CR LF, and "Name:value" without
        // the space.
        if (separator == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, separator);
        const std::string_view value = line.substr(separator + 2);
        // Exactly two parts; a CR or LF left in either would end the header early on the wire.
        if (value.find(": ") != std::string_view::npos) continue;
        if (line.find_first_of("\r\n") != std::string_view::npos) continue;
        headers.emplace_back(name, value);
    }
    return headers;
}

void httpGet(const char* url, int32_t id)
{
    HttpClientRequest request;
    request.id = id;
    request.url = url ? url : "";
    request.method = "GET";
    // Only httpGet asks for progress; a custom request leaves it false even when its method is
    // "GET".
    request.progress = true;
    g_HttpClientHooks.start(request);
}

void httpPost(const char* url, const char* body, int32_t id)
{
    HttpClientRequest request;
    request.id = id;
    request.url = url ? url : "";
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = body ? body : "";
    // Set even for a null `body`, so a POST then goes out with an empty body, whereas httpRequest
    // sends none.
    request.hasBody = true;
    g_HttpClientHooks.start(request);
}

void httpRequest(const char* url, const char* method, const char* headers, const char* body, int32_t id,
                 int32_t length)
{
    HttpClientRequest request;
    request.id = id;
    request.url = url ? url : "";
    request.method = method ? method : "";
    request.headers = SplitRequestHeaders(headers);
    if (body)
    {
        // An explicit length lets the body contain null bytes. A length of 0 gives an empty body
        // that still counts as one.
        request.body.assign(body, length < 0 ? std::strlen(body) : size_t(length));
        request.hasBody = true;
    }
    if (!IsMethodToken(request.method))
    {
        dbg_csol->Output("Download Error : %s\n", "the request method is not a method name");
        // The record is already on the list, so it is completed as failed; returning alone would
        // leave it waiting for a reply that never comes.
        httpResult(kUnknownError, 0, "", id, int32_t(std::strlen(kUnknownError)), request.url.c_str());
        return;
    }
    g_HttpClientHooks.start(request);
}

void SetResponseHeaders(HTTP_REQ_CONTEXT* request, const char* text)
{
    if (!request || !text || request->m_headerMap < 0) return;
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view piece = all.substr(start, end - start);
        // Steps over one character, so a CR LF pair yields an empty piece, skipped below for
        // having no separator.
        start = end + 1;
        const size_t separator = piece.find(": ");
        if (separator == std::string_view::npos) continue;
        const std::string key(piece.substr(0, separator));
        // Everything after the first ": " is kept, so "A: b: c" gives "b: c", where
        // SplitRequestHeaders would drop the line. The copies supply the terminating null that a
        // string_view lacks.
        const std::string value(piece.substr(separator + 2));
        g_AsyncContainerHooks.addToMap(request->m_headerMap, key.c_str(), value.c_str());
    }
}

void httpResult(const void* data, int32_t status, const char* headers, int32_t id, int32_t length,
                const char* url)
{
    MutexLock lock(HttpMutex_Get());
    // A negative length means no data: the status, headers and URL are still stored, and the
    // buffer is left as it was.
    if (length < 0) data = nullptr;
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
    {
        if (request->m_id != id) continue;
        request->m_state = HTTP_STATE_COMPLETE;
        request->m_httpStatus = status;
        SetResponseHeaders(request, headers);
        if (url)
        {
            // The old text is freed before the new one is copied, so `url` must not point into it.
            MemoryManager::Free(request->m_pURL);
            request->m_pURL = CopyText(url);
        }
        if (!data) continue;
        if (!request->m_pBuffer || request->m_capacity < length)
        {
            // At least one byte is requested, so an empty reply also ends with a buffer. The old
            // contents need no copying, as the reply replaces them whole.
            auto* bigger = static_cast<uint8_t*>(
                MemoryManager::Alloc(uint64_t(std::max(length, 1)), __FILE__, __LINE__));
            if (!bigger)
            {
                // The data cannot be kept: the record reports no bytes rather than a cut reply.
                request->m_received = 0;
                continue;
            }
            MemoryManager::Free(request->m_pBuffer);
            request->m_pBuffer = bigger;
        }
        if (length > 0) std::memcpy(request->m_pBuffer, data, size_t(length));
        // Becomes the reply's length even when the block is larger: after 5000 bytes in a
        // 131072-byte buffer it is 5000.
        request->m_capacity = length;
        request->m_received = length;
    }
}

void httpReceived(int32_t id, int64_t count, int64_t contentLength)
{
    MutexLock lock(HttpMutex_Get());
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
    {
        if (request->m_id != id || !request->m_active) continue;
        // Only a started record changes state, so late progress cannot reopen a complete one.
        if (request->m_state == HTTP_STATE_STARTED) request->m_state = HTTP_STATE_IN_PROGRESS;
        request->m_received = ClampToInt32(int64_t(request->m_received) + std::max<int64_t>(count, 0));
        // A length of 0 is a known length and is stored; a negative one keeps the earlier value.
        if (contentLength >= 0) request->m_contentLength = ClampToInt32(contentLength);
    }
}

namespace LoadSave
{
namespace
{
HTTP_REQ_CONTEXT* NewHttpRecord(const char* url, HttpCompletionCallback completion,
                                HttpCleanupCallback cleanup, void* userData)
{
    return new HTTP_REQ_CONTEXT(url, HTTP_RECEIVE_BUFFER_SIZE, completion, cleanup, userData, false);
}
} // namespace

int32_t HTTP_Get(const char* url, int32_t, HttpCompletionCallback completion, HttpCleanupCallback cleanup,
                 void* userData)
{
    // The record must be linked before the request starts, because the client may answer inside
    // the call, as FailAtOnce does, and httpResult would find no record. The returned id may
    // therefore already be complete.
    const int32_t id = NewHttpRecord(url, completion, cleanup, userData)->m_id;
    httpGet(url, id);
    return id;
}

int32_t HTTP_Post(const char* url, const char* body, HttpCompletionCallback completion,
                  HttpCleanupCallback cleanup, void* userData)
{
    const int32_t id = NewHttpRecord(url, completion, cleanup, userData)->m_id;
    httpPost(url, body, id);
    return id;
}

int32_t HTTP_Request(const char* url, const char* method, const char* headers, const char* body,
                     HttpCompletionCallback completion, HttpCleanupCallback cleanup, void* userData,
                     int32_t length)
{
    const int32_t id = NewHttpRecord(url, completion, cleanup, userData)->m_id;
    httpRequest(url, method, headers, body, id, length);
    return id;
}
} // namespace LoadSave
