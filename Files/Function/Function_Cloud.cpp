// The cloud-save built-ins and the completion of a cloud request. With no cloud storage (the
// default back end) each call still checks its arguments, reads its file and answers a request
// id of its own; no record is made, so no event follows.
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Services_Rows.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace
{
constexpr int32_t kCloudEvent = 67;
constexpr int kPathBuffer = 1024;

// Each call takes its own id from the request counter, as the makers of request records do, so a
// later request of any kind never answers to the same id.
int32_t TakeRequestId()
{
    MutexLock hold(HttpMutex_Get());
    return g_HTTP_ID++;
}

// Exactly two arguments, at least one of them a text (kind words compared whole); the other is
// read through the text reader, which writes a number as its text.
bool CheckArguments(RValue& result, int argc, const RValue* args)
{
    ReplaceReal(&result, 0);
    if (argc != 2)
    {
        QXError("Illegal argument count");
        return false;
    }
    if (args[0].kind != VALUE_STRING && args[1].kind != VALUE_STRING)
    {
        QXError("Illegal argument type");
        return false;
    }
    return true;
}

// The whole file of `name` from the save area, else the bundle, as an engine-heap text (it ends
// at its first NUL for whoever reads it as text); null with the failed-to-open line otherwise.
char* ReadFileText(const char* name)
{
    char path[kPathBuffer];
    path[0] = '\0';
    if (LoadSave::SaveFileExists(name))
        LoadSave::_GetSaveFileName(path, kPathBuffer, name);
    else if (LoadSave::BundleFileExists(name))
        LoadSave::_GetBundleFileName(path, kPathBuffer, name);
    else
    {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return nullptr;
    }
    uint64_t size = 0;
    const int fd = LoadSave::_OpenRegularFile(path, &size, nullptr);
    if (fd < 0)
    {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return nullptr;
    }
    char* text = LoadSave::_ReadOpenFile(fd, size, path, nullptr);
    close(fd);
    return text;
}

// A new map's text entry, or real 0 for no text or an empty one.
const char* TextOrNothing(const std::string* text)
{
    return text && text->c_str()[0] != '\0' ? text->c_str() : nullptr;
}
} // namespace

BUILTIN_ROUTINE(F_Quixal_CloudStringSave)
{
    if (!CheckArguments(result, argc, args)) return;
    const ArgumentView view(argc, args);
    const std::string text = view.String(0);
    const std::string description = view.String(1);
    const int32_t id = TakeRequestId();
    g_PlatformServiceHooks.cloudStringSave(text.c_str(), description.c_str(), CloudFuncAsync);
    ReplaceReal(&result, id);
}

BUILTIN_ROUTINE(F_Quixal_CloudFileSave)
{
    if (!CheckArguments(result, argc, args)) return;
    const ArgumentView view(argc, args);
    const std::string name = view.String(0);
    const std::string description = view.String(1);
    char* text = ReadFileText(name.c_str());
    if (!text) return;
    const int32_t id = TakeRequestId();
    g_PlatformServiceHooks.cloudStringSave(text, description.c_str(), CloudFuncAsync);
    MemoryManager::Free(text);
    ReplaceReal(&result, id);
}

BUILTIN_ROUTINE(F_Quixal_CloudSynchronise)
{
    ReplaceReal(&result, 0);
    const int32_t id = TakeRequestId();
    g_PlatformServiceHooks.cloudSynchronise(CloudFuncAsync);
    ReplaceReal(&result, id);
}

int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void*, int32_t* map)
{
    const char* buffer = reinterpret_cast<const char*>(request->m_pBuffer);
    const int32_t size = buffer ? std::max(request->m_capacity, 0) : 0;
    // The offset comes from the back end: kept inside the buffer.
    const int32_t offset = std::clamp(request->m_received, 0, size);
    rel_csol->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %.*s.\n",
                     request->m_capacity, request->m_received, int(size), buffer ? buffer : "");
    const std::string description(buffer ? buffer : "", size_t(offset));
    std::string second;
    const bool hasSecond = size - offset >= 1;
    if (hasSecond) second.assign(buffer + offset, size_t(size - offset));
    const std::string* text = hasSecond ? &second : nullptr;
    const int32_t status = request->m_httpStatus;
    const double id = request->m_id;
    int32_t made = -1;
    if (status < 0)
        made = CreateDsMap(5, "id", id, nullptr, "errorString", 0.0, TextOrNothing(text), "resultString", 0.0,
                           nullptr, "status", double(status), nullptr, "description", 0.0, nullptr);
    else if (status == 0)
        made =
            CreateDsMap(5, "id", id, nullptr, "errorString", 0.0, nullptr, "resultString", 0.0,
                        TextOrNothing(text), "status", 0.0, nullptr, "description", 0.0, description.c_str());
    else
        made = CreateDsMap(5, "id", id, nullptr, "errorString", 0.0, nullptr, "resultString", 0.0, nullptr,
                           "status", double(status), nullptr, "description", 0.0, description.c_str());
    if (map) *map = made;
    return kCloudEvent;
}
