// Binary and text file handles: slots 1 to 31 of two fixed tables, each holding a file layer
// handle (the whole file in memory, written back when a writing handle closes).
//
// Errors are raised before a slot or file changes, except "Error reading byte.", raised after the
// failed read. QXError returns only while errors are suppressed, so each call is followed by a
// return.
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Code/NumberText.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Rows.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Platform/MemoryManager.h"

namespace Function_File
{
BinarySlot binfiles[kSlots];
uint8_t bfilestatus[kSlots];
TextSlot textfiles[kSlots];
int32_t filestatus[kSlots];
} // namespace Function_File

using namespace Function_File;

namespace
{
constexpr int32_t kTextClosed = 0;
constexpr int32_t kTextReading = 1;
constexpr int32_t kTextWriting = 2;

void FreeName(char*& name)
{
    MemoryManager::Free(name);
    name = nullptr;
}

// The lowest free slot from 1 to 31; raises (and gives -1) when none is free.
template <typename Status> int32_t FreeSlot(const Status* status)
{
    for (int32_t slot = 1; slot < kSlots; ++slot)
        if (status[slot] == 0) return slot;
    QXError("Cannot open another file (maximum exceeded).");
    return -1;
}

// The name a file opened for reading is found under: the save area's when it is there, else the
// bundle's; "" when in neither.
std::string FoundName(const char* name)
{
    if (LoadSave::SaveFileExists(name)) return SaveName(name);
    if (LoadSave::BundleFileExists(name)) return BundleName(name);
    return {};
}

// The binary slot of argument 0 when it is open, its file held by the running built-in; null
// after raising `error`.
BinarySlot* OpenBinary(const ArgumentView& arg, const char* error)
{
    const int32_t slot = arg.Int32(0);
    if (slot >= 1 && slot < kSlots && bfilestatus[slot] == 1)
    {
        if (binfiles[slot].file) Hold_Take(binfiles[slot].file);
        return &binfiles[slot];
    }
    QXError("%s", error);
    return nullptr;
}

// The file of text slot `slot` when its status is `status`, held by the running built-in; null
// after raising.
_QXFILE* OpenTextSlot(int32_t slot, int32_t status)
{
    if (slot >= 1 && slot < kSlots && filestatus[slot] == status && textfiles[slot].file)
    {
        Hold_Take(textfiles[slot].file);
        return textfiles[slot].file;
    }
    QXError(status == kTextReading ? "File is not opened for reading." : "File not opened for writing.");
    return nullptr;
}

_QXFILE* OpenText(const ArgumentView& arg, int32_t status)
{
    return OpenTextSlot(arg.Int32(0), status);
}

// Takes text slot `slot` for `file`, or reports the failed open with `shown` and gives -1.
void StoreText(RValue& result, int32_t slot, _QXFILE* file, const std::string& name, int32_t status,
               const char* shown)
{
    if (!file)
    {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", shown);
        return;
    }
    textfiles[slot].name = HeapCopy(name);
    textfiles[slot].file = file;
    filestatus[slot] = status;
    ReplaceReal(&result, slot);
}
} // namespace

namespace Function_File
{
void ResetHandleTables()
{
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        binfiles[slot] = {nullptr, 0, nullptr};
        bfilestatus[slot] = 0;
        textfiles[slot] = {nullptr, nullptr};
        filestatus[slot] = kTextClosed;
    }
}

void ReleaseHandles(bool writeBinaryBack)
{
    for (int32_t slot = 1; slot < kSlots; ++slot)
    {
        if (binfiles[slot].file)
        {
            if (writeBinaryBack)
                LoadSave::fclose(binfiles[slot].file);
            else
                LoadSave::fdiscard(binfiles[slot].file);
        }
        FreeName(binfiles[slot].name);
        binfiles[slot] = {nullptr, 0, nullptr};
        bfilestatus[slot] = 0;

        LoadSave::fdiscard(textfiles[slot].file); // text files are never written at the end
        FreeName(textfiles[slot].name);
        textfiles[slot].file = nullptr;
        filestatus[slot] = kTextClosed;
    }
}
} // namespace Function_File

// ---------------------------------------------------------------------------------------------
// Binary files

BUILTIN_ROUTINE(F_FileBinOpen)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    const char* name = arg.String(0);
    const int32_t mode = arg.Int32(1);
    const int32_t slot = FreeSlot(bfilestatus);
    if (slot < 0) return;
    BinarySlot& entry = binfiles[slot];
    FreeName(entry.name);
    const std::string save = SaveName(name);
    std::string resolved = FoundName(name);
    if (resolved.empty()) resolved = save;
    entry.name = HeapCopy(resolved);

    _QXFILE* file = nullptr;
    if (mode == 0)
        file = LoadSave::fopen(name, "rb");
    else if (!save.empty()) // a name outside the save area is never opened for writing
    {
        EnsureDirectoryIsCreated(save.c_str());
        file = LoadSave::fopen(name, mode == 1 ? "wb" : "rw");
    }
    if (!file)
    {
        dbg_csol->Output("Error opening binary file %s\n", name);
        return;
    }
    entry.mode = mode;
    entry.file = file;
    bfilestatus[slot] = 1;
    ReplaceReal(&result, slot);
}

BUILTIN_ROUTINE(F_FileBinRewrite)
{
    BinarySlot* entry = OpenBinary(ArgumentView(argc, args), "Trying to rewrite unopened file.");
    if (!entry || FileRefusesClose(entry->file)) return;
    LoadSave::fclose(entry->file);
    entry->file = LoadSave::fopen(entry->name, "wb+");
    LoadSave::fseek(entry->file, 0, 0);
    entry->mode = 1;
}

BUILTIN_ROUTINE(F_FileBinClose)
{
    BinarySlot* entry = OpenBinary(ArgumentView(argc, args), "Trying to close unopened file.");
    if (!entry || FileRefusesClose(entry->file)) return;
    LoadSave::fclose(entry->file);
    entry->file = nullptr;
    FreeName(entry->name);
    bfilestatus[entry - binfiles] = 0;
}

BUILTIN_ROUTINE(F_FileBinSeek)
{
    const ArgumentView arg(argc, args);
    BinarySlot* entry = OpenBinary(arg, "File is not opened.");
    if (!entry) return;
    LoadSave::fseek(entry->file, arg.Int64(1), 0);
}

BUILTIN_ROUTINE(F_FileBinSize)
{
    BinarySlot* entry = OpenBinary(ArgumentView(argc, args), "File is not opened.");
    if (!entry) return;
    const int64_t position = LoadSave::ftell(entry->file);
    ReplaceReal(&result, double(LoadSave::fseek(entry->file, 0, 2)));
    LoadSave::fseek(entry->file, position, 0);
}

BUILTIN_ROUTINE(F_FileBinPosition)
{
    BinarySlot* entry = OpenBinary(ArgumentView(argc, args), "File is not opened.");
    if (!entry) return;
    ReplaceReal(&result, double(LoadSave::ftell(entry->file)));
}

BUILTIN_ROUTINE(F_FileBinReadByte)
{
    BinarySlot* entry = OpenBinary(ArgumentView(argc, args), "File is not opened.");
    if (!entry) return;
    uint8_t byte = 0;
    if ((entry->mode != 0 && entry->mode != 2) || LoadSave::fread(&byte, 1, 1, entry->file) != 1)
    {
        QXError("Error reading byte.");
        return;
    }
    ReplaceReal(&result, byte);
}

BUILTIN_ROUTINE(F_FileBinWriteByte)
{
    const ArgumentView arg(argc, args);
    BinarySlot* entry = OpenBinary(arg, "File is not opened.");
    if (!entry) return;
    const uint8_t byte = uint8_t(arg.Int32(1));
    if (entry->mode == 1 || entry->mode == 2) LoadSave::fwrite(&byte, 1, 1, entry->file);
}

// ---------------------------------------------------------------------------------------------
// Text files

BUILTIN_ROUTINE(F_FileTextOpenRead)
{
    ReplaceReal(&result, -1);
    const char* name = ArgumentView(argc, args).String(0);
    const int32_t slot = FreeSlot(filestatus);
    if (slot < 0) return;
    FreeName(textfiles[slot].name);
    const std::string found = FoundName(name);
    if (found.empty())
    {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    StoreText(result, slot, LoadSave::fopen(name, "rt"), found, kTextReading, found.c_str());
}

BUILTIN_ROUTINE(F_FileTextOpenWrite)
{
    ReplaceReal(&result, -1);
    const char* name = ArgumentView(argc, args).String(0);
    const int32_t slot = FreeSlot(filestatus);
    if (slot < 0) return;
    FreeName(textfiles[slot].name);
    const std::string save = SaveName(name);
    _QXFILE* file = nullptr;
    if (!save.empty())
    {
        EnsureDirectoryIsCreated(save.c_str());
        file = LoadSave::fopen(name, "w");
    }
    StoreText(result, slot, file, save, kTextWriting, save.c_str());
}

BUILTIN_ROUTINE(F_FileTextOpenAppend)
{
    ReplaceReal(&result, -1);
    const char* name = ArgumentView(argc, args).String(0);
    const int32_t slot = FreeSlot(filestatus);
    if (slot < 0) return;
    FreeName(textfiles[slot].name);
    const std::string save = SaveName(name);
    _QXFILE* file = nullptr;
    if (!save.empty())
    {
        // A bundle file is copied into the save area first: appending never changes the bundle.
        if (!LoadSave::SaveFileExists(name) && LoadSave::BundleFileExists(name))
        {
            int length = 0;
            if (char* bytes = LoadSave::ReadBundleFile(name, &length))
            {
                LoadSave::WriteFile(name, bytes, length);
                MemoryManager::Free(bytes);
            }
        }
        EnsureDirectoryIsCreated(save.c_str());
        file = LoadSave::fopen(name, "a+");
    }
    StoreText(result, slot, file, save, kTextWriting, save.c_str());
}

BUILTIN_ROUTINE(F_FileTextOpenFromString)
{
    ReplaceReal(&result, -1);
    const ArgumentView arg(argc, args);
    const int32_t slot = FreeSlot(filestatus);
    if (slot < 0) return;
    FreeName(textfiles[slot].name);
    if (arg[0].kind != VALUE_STRING)
    {
        dbg_csol->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = RValue_Text(&arg[0]);
    StoreText(result, slot, LoadSave::fopen_memory(text, text ? std::strlen(text) : 0), "FileFromString",
              kTextReading, "FileFromString");
}

BUILTIN_ROUTINE(F_FileTextClose)
{
    const int32_t slot = ArgumentView(argc, args).Int32(0);
    if (slot < 1 || slot >= kSlots)
    {
        QXError("Trying to close text file that has not been opened.");
        return;
    }
    if (filestatus[slot] != kTextReading && filestatus[slot] != kTextWriting) return;
    if (FileRefusesClose(textfiles[slot].file)) return;
    FreeName(textfiles[slot].name);
    LoadSave::fclose(textfiles[slot].file); // a reading handle is only freed
    textfiles[slot].file = nullptr;
    filestatus[slot] = kTextClosed;
}

BUILTIN_ROUTINE(F_FileTextEof)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextReading);
    if (!file) return;
    ReplaceReal(&result, LoadSave::qxfeof(file) ? 1 : 0);
}

BUILTIN_ROUTINE(F_FileTextEoln)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextReading);
    if (!file) return;
    ReplaceReal(&result, LoadSave::qxfeoln(file) ? 1 : 0);
}

// The text up to the line end, which stays in the file; 0xFF bytes are dropped.
BUILTIN_ROUTINE(F_FileTextReadString)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextReading);
    if (!file) return;
    std::string text;
    uint8_t byte = 0;
    while (LoadSave::fread(&byte, 1, 1, file) == 1)
    {
        if (byte == '\r' || byte == '\n')
        {
            LoadSave::fseek(file, -1, 1);
            break;
        }
        if (byte != 0xFF) text.push_back(char(byte));
    }
    ReplaceTextResult(result, text);
}

BUILTIN_ROUTINE(F_FileTextReadReal)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextReading);
    if (!file) return;
    double value = 0;
    LoadSave::freadreal(file, &value);
    ReplaceReal(&result, value);
}

// The rest of the line with its line end (a CR before the LF kept).
BUILTIN_ROUTINE(F_FileTextReadln)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextReading);
    if (!file) return;
    std::string text;
    uint8_t byte = 0;
    while (LoadSave::fread(&byte, 1, 1, file) == 1)
    {
        text.push_back(char(byte));
        if (byte == '\n') break;
    }
    ReplaceTextResult(result, text);
}

BUILTIN_ROUTINE(F_FileTextWriteString)
{
    const ArgumentView arg(argc, args);
    _QXFILE* file = OpenText(arg, kTextWriting);
    if (!file) return;
    LoadSave::fputs(file, arg.String(1));
}

BUILTIN_ROUTINE(F_FileTextWriteReal)
{
    const ArgumentView arg(argc, args);
    _QXFILE* file = OpenText(arg, kTextWriting);
    if (!file) return;
    const std::string text = NumberText_Format("%.*g", 6, arg.Real(1)) + " ";
    LoadSave::fputs(file, text.c_str());
}

BUILTIN_ROUTINE(F_FileTextWriteln)
{
    _QXFILE* file = OpenText(ArgumentView(argc, args), kTextWriting);
    if (!file) return;
    LoadSave::fputs(file, "\n");
}
