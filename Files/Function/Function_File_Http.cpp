// The HTTP built-ins: each queues a request record (HttpRequests.h) and returns its id; when the
// request has finished, the step's asynchronous phase calls the completion routine here, which
// makes the result map of the asynchronous HTTP event.
//
// A transfer that failed (HTTP status 0) reports "status" -1 in every form and writes nothing to
// a file or buffer: the client's failure text is not a reply.
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Rows.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

using namespace Function_File;

namespace
{
constexpr int32_t kHttpEvent = 62;

bool IsHttpUrl(const char* url)
{
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

const char* UrlOf(const HTTP_REQ_CONTEXT* request)
{
    return request->m_pURL ? request->m_pURL : "";
}

// Data arrived and the transfer did not fail.
bool Received(const HTTP_REQ_CONTEXT* request)
{
    return request->m_httpStatus != 0 && request->m_received > 0 && request->m_pBuffer;
}

// The buffer a request fills, with the user count it holds until the completion gives it back.
struct BufferTarget
{
    int32_t index;
    bool held;
};

void GiveBack(BufferTarget* target)
{
    if (!target->held) return;
    target->held = false;
    IBuffer* buffer = GetIBuffer(target->index);
    if (buffer && buffer->m_OtherUsers.fetch_sub(1) <= 0)
        dbg_csol->Output("Decrementing buffer ref count to less than zero\n");
}

int32_t HttpRequestCallback(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t length = request->m_pBuffer ? request->m_received : 0;
    // The text ends at the first NUL of the data.
    const std::string text(reinterpret_cast<const char*>(request->m_pBuffer),
                           size_t(length > 0 ? length : 0));
    const int32_t map =
        CreateDsMap(6, "id", double(request->m_id), nullptr, "url", 0.0, UrlOf(request), "result", 0.0,
                    text.c_str(), "http_status", double(request->m_httpStatus), nullptr, "response_headers",
                    double(request->m_headerMap), nullptr, "status", Received(request) ? 0.0 : -1.0, nullptr);
    if (mapOut) *mapOut = map;
    MemoryManager::Free(request->m_pUserData);
    request->m_pUserData = nullptr;
    return kHttpEvent;
}

int32_t HttpGetFileCallback(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const char* name = static_cast<const char*>(request->m_pUserData);
    bool written = false;
    if (name && request->m_httpStatus != 0)
    {
        const int32_t length = request->m_pBuffer ? request->m_received : 0;
        written = LoadSave::WriteFile(name, request->m_pBuffer, length > 0 ? length : 0);
    }
    const int32_t map = CreateDsMap(
        6, "id", double(request->m_id), nullptr, "url", 0.0, UrlOf(request), "result", 0.0, name ? name : "",
        "http_status", double(request->m_httpStatus), nullptr, "response_headers",
        double(request->m_headerMap), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    if (mapOut) *mapOut = map;
    MemoryManager::Free(request->m_pUserData);
    request->m_pUserData = nullptr;
    return kHttpEvent;
}

int32_t HttpBufferRequestCallback(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    auto* target = static_cast<BufferTarget*>(request->m_pUserData);
    IBuffer* buffer = target ? GetIBuffer(target->index) : nullptr;
    double end = -1;
    if (buffer)
    {
        end = double(buffer->GetPosition());
        if (Received(request))
        {
            const int written = IBuffer::CopyMemoryToBuffer(buffer, request->m_pBuffer, request->m_received,
                                                            0, request->m_received,
                                                            int(buffer->GetPosition()), true, false, false);
            if (written >= 0)
            {
                buffer->Seek(eBuffer_Start, written);
                end = written;
            }
        }
    }
    const double length = request->m_httpStatus != 0 ? double(request->m_received) : 0.0;
    const int32_t map =
        CreateDsMap(8, "id", double(request->m_id), nullptr, "url", 0.0, UrlOf(request), "result", end,
                    nullptr, "http_status", double(request->m_httpStatus), nullptr, "response_headers",
                    double(request->m_headerMap), nullptr, "status", Received(request) ? 0.0 : -1.0, nullptr,
                    "contentLength", length, nullptr, "sizeDownloaded", length, nullptr);
    if (mapOut) *mapOut = map;
    if (target) GiveBack(target);
    return kHttpEvent;
}

// Whatever a record still holds when it is deleted: a name or text, or a buffer's user count (a
// request dropped unfinished at shut-down).
void FreeUserData(HTTP_REQ_CONTEXT* request)
{
    MemoryManager::Free(request->m_pUserData);
    request->m_pUserData = nullptr;
}

void GiveBackBuffer(HTTP_REQ_CONTEXT* request)
{
    auto* target = static_cast<BufferTarget*>(request->m_pUserData);
    if (!target) return;
    GiveBack(target);
    delete target;
    request->m_pUserData = nullptr;
}

bool HasLineEnd(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The header lines of map `handle` in its iteration order, "key: value\r\n" each; entries whose
// key or value holds a line end are left out. A "Content-Length" entry's number, cut to
// 0..`bodyLength`, replaces its value and becomes `*contentLength`.
std::string HeaderText(int32_t handle, int32_t bodyLength, int32_t* contentLength)
{
    std::string text;
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMapHeld(handle); // a key's or value's text may come from script code
    if (!map) return text;
    map->ForEach(
        [&](const MapStore& entry)
        {
            const std::string key = ValueText(entry.m_key);
            std::string value = ValueText(entry.m_value);
            if (HasLineEnd(key) || HasLineEnd(value)) return;
            if (KIND_RValue(&entry.m_key) == VALUE_STRING && key == "Content-Length")
            {
                const long long asked = std::strtoll(value.c_str(), nullptr, 10);
                *contentLength = int32_t(asked < 0 ? 0 : (asked > bodyLength ? bodyLength : asked));
                value = std::to_string(*contentLength);
            }
            text += key + ": " + value + "\r\n";
        });
    return text;
}
} // namespace

BUILTIN_ROUTINE(F_HttpGet)
{
    ReplaceReal(&result, -1);
    const char* url = ArgumentView(argc, args).String(0);
    if (!IsHttpUrl(url)) return;
    ReplaceReal(&result, LoadSave::HTTP_Get(url, -1, HttpRequestCallback, FreeUserData, nullptr));
}

BUILTIN_ROUTINE(F_HttpPostString)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    const char* url = arg.String(0);
    const char* body = arg.String(1);
    if (!IsHttpUrl(url)) return;
    ReplaceReal(&result, LoadSave::HTTP_Post(url, body, HttpRequestCallback, FreeUserData, nullptr));
}

BUILTIN_ROUTINE(F_HttpGetFile)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    const char* url = arg.String(0);
    const char* name = arg.String(1);
    if (!IsHttpUrl(url)) return;
    const std::string save = SaveName(name);
    if (save.empty()) return; // a name outside the save area is never written
    EnsureDirectoryIsCreated(save.c_str());
    ReplaceReal(&result, LoadSave::HTTP_Get(url, -1, HttpGetFileCallback, FreeUserData, HeapCopy(save)));
}

BUILTIN_ROUTINE(F_HttpRequest)
{
    const ArgumentView arg(argc, args);
    const char* url = arg.String(0);
    const char* method = arg.String(1);
    const int32_t headerMap = arg.Int32(2);
    ReplaceReal(&result, -1);

    const char* body = nullptr;
    int32_t bodyLength = 0;
    int32_t receiver = -1; // an empty buffer that takes the reply
    const RValue& bodyArgument = arg[3];
    if (KIND_RValue(&bodyArgument) == VALUE_STRING && RValue_Text(&bodyArgument))
    {
        body = RValue_Text(&bodyArgument);
        bodyLength = int32_t(std::min<size_t>(std::strlen(body), INT32_MAX));
    }
    else
    {
        const int32_t index = arg.Int32(3);
        if (IBuffer* buffer = GetIBuffer(index))
        {
            if (buffer->GetUsedSize() != 0)
            {
                body = reinterpret_cast<const char*>(buffer->GetData());
                bodyLength = buffer->GetUsedSize();
            }
            else
                receiver = index;
        }
    }
    const bool textBody = body && KIND_RValue(&bodyArgument) == VALUE_STRING;
    // The bytes sent: the body's, unless a Content-Length entry asks for fewer.
    int32_t contentLength = textBody ? -1 : bodyLength;
    const std::string headers = HeaderText(headerMap, bodyLength, &contentLength);
    if (!IsHttpUrl(url)) return;

    int32_t id = -1;
    if (receiver >= 0)
    {
        GetIBuffer(receiver)->m_OtherUsers.fetch_add(1);
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), nullptr, HttpBufferRequestCallback,
                                    GiveBackBuffer, new BufferTarget{receiver, true}, -1);
    }
    else
        id = LoadSave::HTTP_Request(url, method, headers.c_str(), body, HttpRequestCallback, FreeUserData,
                                    nullptr, contentLength);
    ReplaceReal(&result, id);
}

BUILTIN_ROUTINE(F_HttpGetRequestCrossorigin)
{
    ReplaceTextResult(result, "");
}

BUILTIN_ROUTINE(F_HttpSetRequestCrossorigin) {}
