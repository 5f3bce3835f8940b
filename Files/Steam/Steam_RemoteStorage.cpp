// Cloud files and Workshop publishing: the remote-storage interface. Shares and publishes finish
// asynchronously and report on the debug console only.
#include <unistd.h>

#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam.h"
#include "Files/Steam/Steam_Callbacks.h"
#include "Files/Steam/Steam_Modules.h"
#include "Platform/MemoryManager.h"

namespace
{
// Serves cloud file calls directly and runs a Workshop publish as a chain of asynchronous steps.
// Steam_RemoteStorage_PublishWorkshopFile checks its input, copies the texts and starts one or two
// file shares; OnWorkshopShareResult counts their results down and the last one starts the publish
// itself, which OnPublishResult closes. The state of that chain is held once for the module, so
// this flag admits one publish at a time. Steam_RemoteStorage_Init must have run before a publish,
// because it creates the object that receives the final result.
bool s_publishInProgress = false;
bool s_publishFailed = false;
// Share results still awaited by the current publish: it starts at 2 with a preview and at 1
// without.
int32_t s_fileShareCount = 0;
// These four are the module's own copies, because the publish call is made from a later callback,
// when the caller's pointers may no longer be valid.
char* s_wsFilename = nullptr;
char* s_wsPreview = nullptr;
char* s_wsTitle = nullptr;
char* s_wsDesc = nullptr;
// One object serves every publish, so it is created with `once` false: it neither deletes itself
// nor enters the list of pending one-shot results, and shut-down has to free it.
SteamCallResult<RemoteStoragePublishFileResult_t>* s_publishCallback = nullptr;

ISteamRemoteStorage* Storage()
{
    return g_SteamContext ? g_SteamContext->remoteStorage : nullptr;
}

void Remember(char*& slot, const char* text)
{
    QXStrFree(slot);
    // Null is stored as an empty text, so a publish without a preview still passes a real pointer.
    slot = QXStrDup(text ? text : "");
}

void ForgetPublish()
{
    // The loop goes over the addresses of the four pointers, so the variables themselves are reset
    // and not copies of them.
    for (char** slot : {&s_wsFilename, &s_wsPreview, &s_wsTitle, &s_wsDesc})
    {
        QXStrFree(*slot);
        *slot = nullptr;
    }
}

void OnShareResult(const RemoteStorageFileShareResult_t& record, bool ioFailure,
                   SteamCallResult<RemoteStorageFileShareResult_t>&)
{
    if (ioFailure)
        dbg_csol->Output("File share failed : IO Failure\n");
    else if (record.m_eResult == k_EResultOK)
        dbg_csol->Output("File share success\n");
    else
        dbg_csol->Output("File share failed with error: %d\n", record.m_eResult);
}

void OnPublishResult(const RemoteStoragePublishFileResult_t& record, bool ioFailure,
                     SteamCallResult<RemoteStoragePublishFileResult_t>&)
{
    if (!ioFailure && record.m_eResult == k_EResultOK)
        dbg_csol->Output("workshop publish success\n");
    else
        dbg_csol->Output("Error publishing to workshop - error code %d\n", ioFailure ? 0 : record.m_eResult);
    // Cleared on success and failure alike, so that a next publish can start.
    s_publishInProgress = false;
}

void OnWorkshopShareResult(const RemoteStorageFileShareResult_t& record, bool ioFailure,
                           SteamCallResult<RemoteStorageFileShareResult_t>&)
{
    if (ioFailure)
    {
        dbg_csol->Output("File share failed: IO Failure\n");
        // The failure is only noted here, since the other share may still be under way. Ending the
        // publish now would let a new one reset the counter while that result is outstanding.
        s_publishFailed = true;
    }
    else if (record.m_eResult != k_EResultOK)
    {
        dbg_csol->Output("File share failed with error: %d\n", record.m_eResult);
        s_publishFailed = true;
    }
    else
        dbg_csol->Output("File share success\n");
    // With two shares the first result leaves 1 and returns; the second leaves 0 and goes on to
    // decide about the publish.
    if (--s_fileShareCount > 0) return;
    if (s_publishFailed || !Storage())
    {
        s_publishInProgress = false;
        return;
    }
    const SteamAPICall_t call = Storage()->PublishWorkshopFile(s_wsFilename, s_wsPreview, Steam_AppId(),
                                                               s_wsTitle, s_wsDesc, 0, nullptr, 0);
    s_publishCallback->Set(call);
}

void Share(const char* name, typename SteamCallResult<RemoteStorageFileShareResult_t>::Handler handler)
{
    // Storage() is used unchecked, so callers must have tested it; both do so when they check that
    // the file exists.
    const SteamAPICall_t call = Storage()->FileShare(name);
    // A one-shot object: it deletes itself after the handler has run, and until then it is in the
    // pending list that shut-down frees.
    auto* callback = new SteamCallResult<RemoteStorageFileShareResult_t>(handler, true);
    callback->Set(call);
}

int32_t Write(const char* name, const void* data, int32_t length)
{
    if (!Storage()) return 0;
    // The result is ignored, so a name that is not yet in the cloud still goes on to the write.
    Storage()->FileForget(name);
    if (!Storage()->FileWrite(name, data, length)) return 0;
    Storage()->SetSyncPlatforms(name, -1); // every platform
    return 1;
}
} // namespace

void Steam_RemoteStorage_Init()
{
    s_publishCallback = new SteamCallResult<RemoteStoragePublishFileResult_t>(OnPublishResult, false);
    s_publishInProgress = false;
}

void Steam_RemoteStorage_Shutdown()
{
    // The destructor cancels a result still pending, so Steam keeps no pointer to the freed
    // object.
    delete s_publishCallback;
    s_publishCallback = nullptr;
    s_publishInProgress = false;
    ForgetPublish();
}

int32_t Steam_RemoteStorage_IsCloudEnabledForApp()
{
    return Storage() && Storage()->IsCloudEnabledForApp() ? 1 : 0;
}

int32_t Steam_RemoteStorage_IsCloudEnabledForAccount()
{
    return Storage() && Storage()->IsCloudEnabledForAccount() ? 1 : 0;
}

double Steam_RemoteStorage_GetQuotaTotal()
{
    int32_t total = 0, available = 0;
    if (Storage()) Storage()->GetQuota(&total, &available);
    return total;
}

double Steam_RemoteStorage_GetQuotaFree()
{
    int32_t total = 0, available = 0;
    if (Storage()) Storage()->GetQuota(&total, &available);
    return available;
}

int32_t Steam_RemoteStorage_FilePersisted(const char* name)
{
    return Storage() && Storage()->FilePersisted(name) ? 1 : 0;
}

int32_t Steam_RemoteStorage_FileExists(const char* name)
{
    return Storage() && Storage()->FileExists(name) ? 1 : 0;
}

int32_t Steam_RemoteStorage_FileDelete(const char* name)
{
    return Storage() && Storage()->FileDelete(name) ? 1 : 0;
}

double Steam_RemoteStorage_FileSize(const char* name)
{
    return Storage() ? Storage()->GetFileSize(name) : 0;
}

int32_t Steam_RemoteStorage_FileWrite(const char* name, const char* data, int32_t length)
{
    return Write(name, data ? data : "", length);
}

int32_t Steam_RemoteStorage_FileWriteFile(const char* cloudName, const char* localName)
{
    const std::string path = Steam_LocalFile(localName);
    if (path.empty())
    {
        dbg_csol->Output("Failed to find local file %s\n", localName ? localName : "");
        return 0;
    }
    uint64_t size = 0;
    // `bytes` stays null both when the open fails and when the read fails, so the one test below
    // handles both.
    const int fd = LoadSave::_OpenRegularFile(path.c_str(), &size, nullptr);
    char* bytes = nullptr;
    int length = 0;
    if (fd >= 0)
    {
        bytes = LoadSave::_ReadOpenFile(fd, size, path.c_str(), &length);
        // Closed before the result of the read is looked at, so the descriptor is released on
        // either path.
        close(fd);
    }
    if (!bytes)
    {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return 0;
    }
    const int32_t written = Write(cloudName, bytes, length);
    MemoryManager::Free(bytes);
    return written;
}

char* Steam_RemoteStorage_FileRead(const char* name)
{
    if (!Storage() || !Storage()->FileExists(name))
    {
        dbg_csol->Output("File read failed: file does not exist\n");
        return nullptr;
    }
    const int32_t size = Storage()->GetFileSize(name);
    // An empty file also gives null, here without a message.
    if (size <= 0) return nullptr;
    // The size is widened before the terminator's byte is added, so even the largest int32_t does
    // not overflow. A file of 5 bytes gets 6, and text[5] becomes the terminator.
    auto* text = static_cast<char*>(MemoryManager::Alloc(uint64_t(size) + 1, __FILE__, __LINE__, true));
    // A short read counts as a failure, so the caller never gets a partly filled text.
    if (Storage()->FileRead(name, text, size) < size)
    {
        MemoryManager::Free(text);
        return nullptr;
    }
    text[size] = 0;
    return text;
}

int32_t Steam_RemoteStorage_FileShare(const char* name)
{
    if (!Steam_LoggedOn())
    {
        dbg_csol->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Storage() || !Storage()->FileExists(name))
    {
        dbg_csol->Output("File share failed: \"%s\" does not exist, must write first\n", name ? name : "");
        return 0;
    }
    dbg_csol->Output("Uploading %s to cloud...\n", name);
    // The 1 returned below means only that the upload was started; OnShareResult reports how it
    // ended.
    Share(name, OnShareResult);
    return 1;
}

int32_t Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                                const char* description)
{
    if (s_publishInProgress)
    {
        dbg_csol->Output("Workshop publish already in progress...\n");
        return 0;
    }
    const bool hasPreview = preview && preview[0];
    // Both files must already be in the cloud, since the shares work on cloud files. A null or
    // empty preview is left out of the check.
    for (const char* name : {file, preview})
    {
        if (name == preview && !hasPreview) continue;
        if (!Storage() || !Storage()->FileExists(name))
        {
            dbg_csol->Output("Write file \"%s\" to remote storage first\n", name ? name : "");
            return 0;
        }
    }
    if (!Steam_LoggedOn())
    {
        dbg_csol->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    dbg_csol->Output("workshop publish - uploading to cloud...\n");
    // The counter, flags and texts are all set before the first share starts, because the result
    // handler relies on every one of them.
    s_fileShareCount = hasPreview ? 2 : 1;
    s_publishInProgress = true;
    s_publishFailed = false;
    Remember(s_wsFilename, file);
    Remember(s_wsPreview, preview);
    Remember(s_wsTitle, title);
    Remember(s_wsDesc, description);
    Share(file, OnWorkshopShareResult);
    if (hasPreview) Share(preview, OnWorkshopShareResult);
    return 1;
}
