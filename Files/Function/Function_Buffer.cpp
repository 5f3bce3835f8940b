// The buffer built-ins. The first argument of most rows is a buffer index; an index naming no
// buffer raises "Illegal Buffer Index %d" unless the row says otherwise. Results are reals.
#include "Files/Function/Function_Buffer.h"

#include <cstring>
#include <string>
#include <utility>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Buffer/BufferValue.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Vertex/VertexBuffers.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

SAsyncBuffer* g_pAsyncSaveBuffers = nullptr;
SAsyncBuffer* g_pAsyncLoadBuffers = nullptr;
char* g_pAsyncGroup = nullptr;
char* g_SaveSubTitle = nullptr;
char* g_SaveSlotTitle = nullptr;
bool g_ShowSaveDialogs = true;
int32_t g_PadSaveIndex = -1;
int32_t g_SaveSlotSize = -1;
int32_t g_AccountId = -1;
int32_t g_PSNOutofspaceMessage = 0;

// The family's rows, at the end of this file.
extern const BuiltinFunctionRow g_BufferFunctionRows[];

namespace
{
// The buffer named by argument `index`, or null after raising the common error (which returns
// only while errors are suppressed).
IBuffer* BufferArgument(const RValue* args, int index)
{
    const int id = QXGetInt32(args, index);
    IBuffer* buffer = GetIBuffer(id);
    if (!buffer) QXError("Illegal Buffer Index %d", id);
    return buffer;
}

eBuffer_Type TypeArgument(const RValue* args, int index)
{
    return eBuffer_Type(QXGetInt32(args, index));
}

// A buffer index read without any error: false for kinds that are not numbers and for texts
// that do not read as one.
bool QuietIndex(const RValue* value, int* index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        *index = int32_t(TruncToInt64(value->val));
        return true;
    case VALUE_INT32:
        *index = value->v32;
        return true;
    case VALUE_INT64:
        *index = int32_t(value->v64);
        return true;
    case VALUE_STRING:
    {
        const char* text = RValue_Text(value);
        double number = 0;
        if (!text || !tryParseDouble(text, &number)) return false;
        *index = int32_t(TruncToInt64(number));
        return true;
    }
    default:
        return false;
    }
}

IBuffer* QuietBuffer(const RValue* args)
{
    int index = -1;
    return QuietIndex(&args[0], &index) ? GetIBuffer(index) : nullptr;
}

// A new buffer filled by `fill`, put in the table; -1 when nothing was filled.
template <typename Fill> int FilledNewBuffer(Fill fill)
{
    auto* buffer = new Buffer_Standard();
    if (!fill(*buffer))
    {
        delete buffer;
        return -1;
    }
    return AddBufferToTable(buffer);
}

// The new table buffer holding a compressed or inflated block, with the source's kind and
// alignment; -1 for no block.
int BufferFromBlock(uint8_t* block, unsigned length, const IBuffer& source)
{
    if (!block) return -1;
    if (length == 0)
    {
        MemoryManager::Free(block);
        return -1;
    }
    return AllocateIBuffer(block, int(length), true, source.GetKind(), source.GetAlignment());
}

// ---------------------------------------------------------------------------------------------
// Asynchronous groups.

void FreeAsyncEntries(SAsyncBuffer* entry, bool giveBackUsers)
{
    while (entry)
    {
        SAsyncBuffer* next = entry->next;
        if (giveBackUsers)
            if (IBuffer* buffer = GetIBuffer(entry->bufferIndex)) buffer->m_OtherUsers.fetch_sub(1);
        QXFree(entry->fileName);
        QXFree(entry->data);
        delete entry;
        entry = next;
    }
}

// The pending lists, taken off (they are empty afterwards). Whatever is not handed to a request
// is freed, and loads give back the users they added, also when an error leaves early.
struct TakenEntries
{
    SAsyncBuffer* loads = std::exchange(g_pAsyncLoadBuffers, nullptr);
    SAsyncBuffer* saves = std::exchange(g_pAsyncSaveBuffers, nullptr);
    ~TakenEntries()
    {
        FreeAsyncEntries(loads, true);
        FreeAsyncEntries(saves, false);
    }
};

int CountEntries(const SAsyncBuffer* entry)
{
    int count = 0;
    for (; entry; entry = entry->next)
        ++count;
    return count;
}

// A started save or load group on the request list. It owns its entries and its group name.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT
{
    SAsyncBuffer* m_pEntries = nullptr;
    char* m_pGroup = nullptr; // engine heap
    bool m_save = false;
    int32_t m_status = 1; // 0 once any file failed
    int32_t m_error = 0;
    bool m_isGroup = false;

    using HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT;
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override
    {
        FreeAsyncEntries(m_pEntries, false);
        QXFree(m_pGroup);
    }
};

// The file of a load entry: "<group>/<name>" in the save area, then in the bundle, then the bare
// name in the save area, then in the bundle. Null when none exists or the first one found cannot
// be read. The caller frees the block with MemoryManager::Free.
char* ReadGroupFile(const char* group, const char* name, int* length)
{
    const std::string inGroup = std::string(group) + "/" + name;
    for (const char* candidate : {inGroup.c_str(), name})
    {
        if (LoadSave::SaveFileExists(candidate)) return LoadSave::ReadSaveFile(candidate, length);
        if (LoadSave::BundleFileExists(candidate)) return LoadSave::ReadBundleFile(candidate, length);
    }
    return nullptr;
}

// Loads one entry into its buffer (when the slot still holds one); false when nothing was read.
bool LoadEntry(const char* group, const SAsyncBuffer& entry)
{
    int length = 0;
    char* block = ReadGroupFile(group, entry.fileName, &length);
    if (!block) return false;
    if (IBuffer* buffer = GetIBuffer(entry.bufferIndex))
        IBuffer::CopyMemoryToBuffer(buffer, reinterpret_cast<const unsigned char*>(block), length, 0,
                                    entry.size, entry.offset, buffer->GetKind() == eBuffer_Format_Grow, false,
                                    false);
    MemoryManager::Free(block);
    return true;
}

// Runs the whole group once, on the main thread in the step's asynchronous phase, and marks
// the request done. Every name goes through the save area's (or bundle's) path mapping.
void ProcessAsyncSaveLoad(HTTP_REQ_CONTEXT* base)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    for (const SAsyncBuffer* entry = request->m_pEntries; entry; entry = entry->next)
    {
        bool done = false;
        if (request->m_save)
        {
            const std::string path = std::string(request->m_pGroup) + "/" + entry->fileName;
            done = LoadSave::WriteFile(path.c_str(), entry->data, entry->size);
        }
        else
        {
            done = LoadEntry(request->m_pGroup, *entry);
        }
        if (!done) request->m_status = 0;
    }
    request->m_state = HTTP_STATE_COMPLETE;
}

// Gives back the buffers a load held and makes the "save and load" event's map.
int32_t AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* base, void*, int32_t* mapOut)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    for (const SAsyncBuffer* entry = request->m_save ? nullptr : request->m_pEntries; entry;
         entry = entry->next)
    {
        const int index = entry->bufferIndex;
        IBuffer* buffer = GetIBuffer(index);
        if (index < 0 || index >= g_BufferCount)
            dbg_csol->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        else if (!buffer)
            dbg_csol->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                             index);
        else if (buffer->m_OtherUsers.fetch_sub(1) <= 0)
            dbg_csol->Output("Decrementing buffer ref count to less than zero\n");
    }
    const int32_t map =
        CreateDsMap(3, "id", double(request->m_id), nullptr, "status", double(request->m_status), nullptr,
                    "error", double(request->m_error), nullptr);
    if (mapOut) *mapOut = map;
    return EVENT_OTHER_SAVE_LOAD;
}

// Starts a request for the taken entries (loads if any, else saves) and returns its id; the
// entries then belong to the request. Loads must all come from the bundle or all from the save
// area: a mixed group raises an error, starts nothing and frees the entries.
int KickAsyncBuffer(TakenEntries& entries, const char* group, bool isGroup)
{
    if (entries.loads)
    {
        const int files = CountEntries(entries.loads);
        int bundleFiles = 0;
        for (const SAsyncBuffer* entry = entries.loads; entry; entry = entry->next)
        {
            if (files >= 2) dbg_csol->Output("LOAD: checking file %s\n", entry->fileName);
            if (LoadSave::BundleFileExists(entry->fileName)) ++bundleFiles;
        }
        dbg_csol->Output("LOAD: numFiles %d, numBundleFiles %d\n", files, bundleFiles);
        if (bundleFiles != 0 && bundleFiles != files)
        {
            QXError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    // Held while the record is filled: the list's walkers see it only whole.
    MutexLock lock(HttpMutex_Get());
    auto* request =
        new ASYNC_SAVE_LOAD_REQ_CONTEXT(nullptr, AsyncSaveLoadCreateUpdateMap, nullptr, nullptr, false);
    request->m_save = !entries.loads;
    request->m_pEntries = entries.loads ? entries.loads : entries.saves;
    entries.loads = entries.saves = nullptr;
    request->m_pGroup = QXStrDup(group);
    request->m_isGroup = isGroup;
    request->m_pProcess = ProcessAsyncSaveLoad;
    return request->m_id;
}

// Starts what a call outside any group has just queued, under the group name "default".
int KickSingleCall()
{
    TakenEntries entries;
    return KickAsyncBuffer(entries, "default", false);
}

void CloseGroup()
{
    g_AccountId = -1;
    QXFree(g_pAsyncGroup);
    g_pAsyncGroup = nullptr;
}

bool IsGroupNameCharacterRefused(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\' || c == '/';
}

// "temprloc": only a relative folder inside the save area is whitelisted, under the save prefix.
void AddTemporaryFolder(const char* folder)
{
    std::string name(folder ? folder : "");
    for (char& c : name)
        if (c == '\\') c = '/';
    char path[4096];
    path[0] = '\0';
    if (!name.empty() && name[0] != '/') LoadSave::_GetSaveFileName(path, sizeof(path), name.c_str());
    if (path[0] == '\0')
    {
        dbg_csol->Output(
            "buffer_async_group_option: temprloc \"%s\" ignored, it must name a folder inside the "
            "save area\n",
            folder ? folder : "");
        return;
    }
    AddToWhiteList(g_pSaveWhitelist, path, true);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The built-ins.

BUILTIN_ROUTINE(F_BUFFER_Create)
{
    ReplaceReal(&result, -1);
    const int size = QXGetInt32(args, 0);
    const int kind = QXGetInt32(args, 1);
    const int alignment = QXGetInt32(args, 2);
    if (size < 0)
    {
        QXError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024)
    {
        QXError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    ReplaceReal(&result, CreateBuffer(size, eBuffer_Format(kind), alignment));
}

BUILTIN_ROUTINE(F_BUFFER_Delete)
{
    const int index = QXGetInt32(args, 0);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) return;
    const int users = buffer->m_OtherUsers.load();
    if (users > 0)
    {
        QXError("Cannot delete buffer, it's in use by %d others", users);
        return;
    }
    FreeIBuffer(index);
}

BUILTIN_ROUTINE(F_BUFFER_Write)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    ReplaceReal(&result, buffer->Write(TypeArgument(args, 1), &args[2]));
}

BUILTIN_ROUTINE(F_BUFFER_Read)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int status = buffer->Read(TypeArgument(args, 1), &result);
    if (status == -1 && KIND_RValue(&result) == VALUE_REAL && result.val == -3.0)
    {
        ReplaceReal(&result, 0);
        QXError("Attempting to read from outside the buffer, returning 0");
    }
}

BUILTIN_ROUTINE(F_BUFFER_Poke)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    buffer->Poke(QXGetInt32(args, 1), TypeArgument(args, 2), &args[3]);
}

BUILTIN_ROUTINE(F_BUFFER_Peek)
{
    FREE_RValue(&result);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    buffer->Peek(QXGetInt32(args, 1), TypeArgument(args, 2), &result);
}

BUILTIN_ROUTINE(F_BUFFER_Seek)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int origin = QXGetInt32(args, 1);
    const int offset = QXGetInt32(args, 2);
    ReplaceReal(&result, double(buffer->Seek(eBuffer_Seek(origin), offset)));
}

BUILTIN_ROUTINE(F_BUFFER_Save)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    // -1 tells the script that the file is not in place (the earlier one, if any, is unchanged),
    // so that it never goes on as if its save had been made.
    ReplaceReal(&result, buffer->Save(QXGetString(args, 1), 0, -1) ? 0 : -1);
}

BUILTIN_ROUTINE(F_BUFFER_Save_Ext)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const char* name = QXGetString(args, 1);
    const int offset = QXGetInt32(args, 2);
    const int size = QXGetInt32(args, 3);
    buffer->Save(name, offset, size);
}

BUILTIN_ROUTINE(F_BUFFER_Load)
{
    ReplaceReal(&result, -1);
    const char* name = QXGetString(args, 0);
    const int index = FilledNewBuffer([name](IBuffer& buffer) { return buffer.Load(name, 0, -1, 0) != 0; });
    if (index < 0) dbg_csol->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    ReplaceReal(&result, index);
}

BUILTIN_ROUTINE(F_BUFFER_Load_Ext)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const char* name = QXGetString(args, 1);
    buffer->Load(name, 0, -1, QXGetInt32(args, 2));
}

BUILTIN_ROUTINE(F_BUFFER_Load_Partial)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const char* name = QXGetString(args, 1);
    const int sourceOffset = QXGetInt32(args, 2);
    const int size = QXGetInt32(args, 3);
    const int destOffset = QXGetInt32(args, 4);
    buffer->Load(name, sourceOffset, size, destOffset);
}

BUILTIN_ROUTINE(F_BUFFER_Save_Async)
{
    ReplaceReal(&result, -1);
    if (g_pAsyncLoadBuffers)
    {
        QXError("mixing async save and loads in the same group");
        return;
    }
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const char* name = QXGetString(args, 1);
    const int offset = QXGetInt32(args, 2);
    const int size = QXGetInt32(args, 3);
    // The bytes are copied now, so later changes to the buffer do not reach the file.
    int64_t from = 0, count = 0;
    buffer->UsedRegion(offset, size, from, count);
    auto* entry =
        new SAsyncBuffer{g_pAsyncSaveBuffers, -1, QXStrDup(name), nullptr, int32_t(count), int32_t(from)};
    if (count > 0)
    {
        entry->data = static_cast<uint8_t*>(QXAlloc(size_t(count)));
        if (entry->data)
            std::memcpy(entry->data, buffer->GetData() + from, size_t(count));
        else
            entry->size = 0;
    }
    g_pAsyncSaveBuffers = entry;
    if (!g_pAsyncGroup) ReplaceReal(&result, KickSingleCall());
}

BUILTIN_ROUTINE(F_BUFFER_Load_Async)
{
    ReplaceReal(&result, -1);
    if (g_pAsyncSaveBuffers)
    {
        QXError("mixing async save and loads in the same group");
        return;
    }
    const int index = QXGetInt32(args, 0);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer)
    {
        QXError("Illegal Buffer Index %d", index);
        return;
    }
    const char* name = QXGetString(args, 1);
    const int offset = QXGetInt32(args, 2);
    const int size = QXGetInt32(args, 3);
    // The buffer may not be deleted until the load has completed.
    buffer->m_OtherUsers.fetch_add(1);
    g_pAsyncLoadBuffers = new SAsyncBuffer{g_pAsyncLoadBuffers, index, QXStrDup(name), nullptr, size, offset};
    if (!g_pAsyncGroup) ReplaceReal(&result, KickSingleCall());
}

BUILTIN_ROUTINE(F_BUFFER_Async_Group_Begin)
{
    const char* name = QXGetString(args, 0);
    if (g_pAsyncGroup)
    {
        QXError("only one buffer group at a time");
        return;
    }
    for (const char* c = name; *c; ++c)
    {
        if (IsGroupNameCharacterRefused(*c))
        {
            QXError("Group name should not contain whitespace or slash characters.");
            return;
        }
    }
    g_pAsyncGroup = QXStrDup(name);
}

BUILTIN_ROUTINE(F_BUFFER_Async_Group_End)
{
    ReplaceReal(&result, -1);
    if (!g_pAsyncGroup)
    {
        QXError("no matching buffer_group_begin");
        return;
    }
    TakenEntries entries;
    const std::string group = g_pAsyncGroup;
    // The group closes whatever the request does, so a refused request never leaves it open.
    CloseGroup();
    if (!entries.loads && !entries.saves)
    {
        QXError("no content in group to save");
        return;
    }
    ReplaceReal(&result, KickAsyncBuffer(entries, group.c_str(), true));
}

BUILTIN_ROUTINE(F_BUFFER_Async_Group_Option)
{
    ReplaceReal(&result, 0);
    const char* option = QXGetString(args, 0);
    auto replaceText = [&](char*& text)
    {
        char* copy = QXStrDup(QXGetString(args, 1));
        QXFree(text);
        text = copy;
        ReplaceReal(&result, 1);
    };
    if (std::strcmp(option, "subtitle") == 0)
        replaceText(g_SaveSubTitle);
    else if (std::strcmp(option, "slottitle") == 0)
        replaceText(g_SaveSlotTitle);
    else if (std::strcmp(option, "showdialog") == 0)
    {
        g_ShowSaveDialogs = QXGetBool(args, 1);
        ReplaceReal(&result, 1);
    }
    else if (std::strcmp(option, "temprloc") == 0)
        AddTemporaryFolder(QXGetString(args, 1));
    else if (std::strcmp(option, "savepadindex") == 0)
        g_PadSaveIndex = QXGetInt32(args, 1);
    else if (std::strcmp(option, "saveslotsize") == 0)
        g_SaveSlotSize = QXGetInt32(args, 1);
    else if (std::strcmp(option, "vita_outofspace_msg") == 0)
        g_PSNOutofspaceMessage = QXGetInt32(args, 1);
    else if (std::strcmp(option, "accountindex") == 0)
        g_AccountId = QXGetInt32(args, 1);
    else
        dbg_csol->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
}

BUILTIN_ROUTINE(F_BUFFER_Copy)
{
    const int sourceIndex = QXGetInt32(args, 0);
    IBuffer* source = GetIBuffer(sourceIndex);
    if (!source)
    {
        QXError("Illegal Source Buffer Index %d", sourceIndex);
        return;
    }
    const int sourceOffset = QXGetInt32(args, 1);
    const int size = QXGetInt32(args, 2);
    const int destIndex = QXGetInt32(args, 3);
    IBuffer* dest = GetIBuffer(destIndex);
    if (!dest)
    {
        QXError("Illegal Destination Buffer Index %d", destIndex);
        return;
    }
    if (dest == source)
    {
        QXError("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(sourceOffset, size, dest, QXGetInt32(args, 4));
}

BUILTIN_ROUTINE(F_BUFFER_Exists)
{
    ReplaceBool(&result, QuietBuffer(args) != nullptr);
}

BUILTIN_ROUTINE(F_BUFFER_Get_Type)
{
    IBuffer* buffer = QuietBuffer(args);
    ReplaceReal(&result, buffer ? buffer->GetKind() : -1);
}

BUILTIN_ROUTINE(F_BUFFER_Get_Alignment)
{
    IBuffer* buffer = QuietBuffer(args);
    ReplaceReal(&result, buffer ? buffer->GetAlignment() : -1);
}

BUILTIN_ROUTINE(F_BUFFER_Fill)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int offset = QXGetInt32(args, 1);
    const eBuffer_Type type = TypeArgument(args, 2);
    const int size = QXGetInt32(args, 4);
    buffer->Fill(offset, size, type, &args[3], -1, true);
}

BUILTIN_ROUTINE(F_BUFFER_Get_Size)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (buffer) ReplaceReal(&result, buffer->GetSize());
}

BUILTIN_ROUTINE(F_BUFFER_Tell)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (buffer) ReplaceReal(&result, double(buffer->GetPosition()));
}

BUILTIN_ROUTINE(F_BUFFER_Resize)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int size = QXGetInt32(args, 1);
    if (size < 0)
    {
        QXError("buffer_resize: Illegal size %d", size);
        return;
    }
    buffer->Resize(size);
}

// The digest and Base64 rows share the (buffer, offset, size) arguments.
template <void (IBuffer::*Operation)(RValue*, int, int)> void RegionToValue(RValue& result, RValue* args)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int offset = QXGetInt32(args, 1);
    const int size = QXGetInt32(args, 2);
    (buffer->*Operation)(&result, offset, size);
}

BUILTIN_ROUTINE(F_BUFFER_MD5)
{
    RegionToValue<&IBuffer::MD5>(result, args);
}

BUILTIN_ROUTINE(F_BUFFER_SHA1)
{
    RegionToValue<&IBuffer::SHA1>(result, args);
}

BUILTIN_ROUTINE(F_BUFFER_CRC32)
{
    RegionToValue<&IBuffer::CRC32>(result, args);
}

BUILTIN_ROUTINE(F_BUFFER_Base64_Encode)
{
    RegionToValue<&IBuffer::Base64encode>(result, args);
}

BUILTIN_ROUTINE(F_BUFFER_Base64_Decode)
{
    ReplaceReal(&result, -1);
    const char* text = QXGetString(args, 0);
    ReplaceReal(&result,
                FilledNewBuffer([text](IBuffer& buffer) { return buffer.Base64decode(text, 0, -1) != 0; }));
}

BUILTIN_ROUTINE(F_BUFFER_Base64_Decode_Ext)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const char* text = QXGetString(args, 1);
    buffer->Base64decode(text, QXGetInt32(args, 2), -1);
}

BUILTIN_ROUTINE(F_BUFFER_Sizeof)
{
    ReplaceReal(&result, IBuffer::SizeOf(TypeArgument(args, 0)));
}

BUILTIN_ROUTINE(F_BUFFER_Get_Address)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    result.ptr = buffer->GetData();
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_BUFFER_Get_Surface)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int32_t surface = QXGetInt32(args, 1);
    if (!GR_Surface_Exists(surface)) return QXError("surface does not exist %d", surface);
    buffer->GetSurface(surface, QXGetInt32(args, 2), QXGetInt32(args, 3), QXGetInt32(args, 4));
}

BUILTIN_ROUTINE(F_BUFFER_Set_Surface)
{
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    const int32_t surface = QXGetInt32(args, 1);
    if (!GR_Surface_Exists(surface)) return QXError("surface does not exist %d", surface);
    buffer->SetSurface(surface, QXGetInt32(args, 3), QXGetInt32(args, 4));
}

BUILTIN_ROUTINE(F_BUFFER_Compress)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 0));
    if (!buffer)
    {
        QXError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    const int offset = QXGetInt32(args, 1);
    const int size = QXGetInt32(args, 2);
    unsigned length = 0;
    uint8_t* block = buffer->Compress(offset, size, length);
    ReplaceReal(&result, BufferFromBlock(block, length, *buffer));
}

BUILTIN_ROUTINE(F_BUFFER_Decompress)
{
    ReplaceReal(&result, -1);
    IBuffer* buffer = BufferArgument(args, 0);
    if (!buffer) return;
    unsigned length = 0;
    uint8_t* block = buffer->Decompress(length);
    ReplaceReal(&result, BufferFromBlock(block, length, *buffer));
}

// ---------------------------------------------------------------------------------------------
// Entry points.

int QXKSC_BUFFER_Write(int buffer, int type, const RValue& value)
{
    IBuffer* target = GetIBuffer(buffer);
    if (!target)
    {
        QXError("Illegal Buffer Index %d", buffer);
        return -1;
    }
    return target->Write(eBuffer_Type(type), &value);
}

int Buffer_Write_Array(int buffer, unsigned char* bytes, int count)
{
    IBuffer* target = GetIBuffer(buffer);
    if (!target)
    {
        QXError("Illegal Buffer Index %d", buffer);
        return -1;
    }
    return target->WriteArray(eBuffer_U8, bytes, count);
}

void InitBufferFunctions()
{
    BufferAllocMutex();
    for (const BuiltinFunctionRow* row = g_BufferFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// The rows in registration order; the last three copy from vertex buffers. A null name ends them.
extern const BuiltinFunctionRow g_BufferFunctionRows[] = {
    {"buffer_create", F_BUFFER_Create, 3},
    {"buffer_delete", F_BUFFER_Delete, 1},
    {"buffer_write", F_BUFFER_Write, 3},
    {"buffer_read", F_BUFFER_Read, 2},
    {"buffer_poke", F_BUFFER_Poke, 4},
    {"buffer_peek", F_BUFFER_Peek, 3},
    {"buffer_seek", F_BUFFER_Seek, 3},
    {"buffer_save", F_BUFFER_Save, 2},
    {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
    {"buffer_load", F_BUFFER_Load, 1},
    {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
    {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
    {"buffer_save_async", F_BUFFER_Save_Async, 4},
    {"buffer_load_async", F_BUFFER_Load_Async, 4},
    {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
    {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
    {"buffer_copy", F_BUFFER_Copy, 5},
    {"buffer_exists", F_BUFFER_Exists, 1},
    {"buffer_get_type", F_BUFFER_Get_Type, 1},
    {"buffer_get_alignment", F_BUFFER_Get_Alignment, 1},
    {"buffer_fill", F_BUFFER_Fill, 5},
    {"buffer_get_size", F_BUFFER_Get_Size, 1},
    {"buffer_tell", F_BUFFER_Tell, 1},
    {"buffer_resize", F_BUFFER_Resize, 2},
    {"buffer_md5", F_BUFFER_MD5, 3},
    {"buffer_sha1", F_BUFFER_SHA1, 3},
    {"buffer_crc32", F_BUFFER_CRC32, 3},
    {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
    {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
    {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
    {"buffer_sizeof", F_BUFFER_Sizeof, 1},
    {"buffer_get_address", F_BUFFER_Get_Address, 1},
    {"buffer_get_surface", F_BUFFER_Get_Surface, 5},
    {"buffer_set_surface", F_BUFFER_Set_Surface, 5},
    {"buffer_compress", F_BUFFER_Compress, 3},
    {"buffer_decompress", F_BUFFER_Decompress, 1},
    {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5},
    {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5},
    {nullptr, nullptr, 0},
};
