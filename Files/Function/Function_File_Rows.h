#pragma once
// The routines of the file family's rows and the helpers its sources share. Only the family's own
// sources include this header; Function_File.cpp registers the rows.
#include <cstdint>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
struct _QXFILE;

namespace Function_File
{
// The handle tables. Slot 0 is never handed out; text slot 0 is the legacy file's.
struct BinarySlot
{
    char* name;    // engine heap: the resolved name, null when free
    int32_t mode;  // the open mode as given
    _QXFILE* file; // null when none
};
struct TextSlot
{
    char* name; // engine heap: the resolved name ("FileFromString" for a text), null when free
    _QXFILE* file;
};
constexpr int32_t kSlots = 32;
extern BinarySlot binfiles[kSlots];
extern uint8_t bfilestatus[kSlots]; // 1 open, 0 free
extern TextSlot textfiles[kSlots];
extern int32_t filestatus[kSlots]; // 0 closed, 1 open for reading, 2 open for writing

// Results (the old content released).
void ReplaceTextResult(RValue& result, const char* text);
inline void ReplaceTextResult(RValue& result, const std::string& text)
{
    ReplaceTextResult(result, text.c_str());
}
// The text form of any value, as the runtime prints it (numbers "%lld" or "%.2f").
std::string ValueText(const RValue& value);
// The full save-area or bundle path of a script name; "" when the name is refused.
std::string SaveName(const char* name);
std::string BundleName(const char* name);
// An engine-heap copy (MemoryManager) of `text`.
char* HeapCopy(const std::string& text);

// True (after raising) when script code run by a built-in that holds `file` (the file of a handle
// it resolved) would close it: the handle stays open. False for null.
bool FileRefusesClose(const _QXFILE* file);

// Handles (Function_File_Handles.cpp).
void ResetHandleTables();
void ReleaseHandles(bool writeBinaryBack);
void CloseLegacyFile();

// Releases the INI document unwritten (Function_File_Ini.cpp) and the search list
// (Function_File_System.cpp).
void FreeIniDocument();
void FreeFindData();
} // namespace Function_File

// Binary and text handles.
BUILTIN_ROUTINE(F_FileBinOpen);
BUILTIN_ROUTINE(F_FileBinRewrite);
BUILTIN_ROUTINE(F_FileBinClose);
BUILTIN_ROUTINE(F_FileBinSeek);
BUILTIN_ROUTINE(F_FileBinSize);
BUILTIN_ROUTINE(F_FileBinPosition);
BUILTIN_ROUTINE(F_FileBinReadByte);
BUILTIN_ROUTINE(F_FileBinWriteByte);
BUILTIN_ROUTINE(F_FileTextOpenRead);
BUILTIN_ROUTINE(F_FileTextOpenWrite);
BUILTIN_ROUTINE(F_FileTextOpenAppend);
BUILTIN_ROUTINE(F_FileTextOpenFromString);
BUILTIN_ROUTINE(F_FileTextClose);
BUILTIN_ROUTINE(F_FileTextEof);
BUILTIN_ROUTINE(F_FileTextEoln);
BUILTIN_ROUTINE(F_FileTextReadString);
BUILTIN_ROUTINE(F_FileTextReadReal);
BUILTIN_ROUTINE(F_FileTextReadln);
BUILTIN_ROUTINE(F_FileTextWriteString);
BUILTIN_ROUTINE(F_FileTextWriteReal);
BUILTIN_ROUTINE(F_FileTextWriteln);

// The legacy file.
BUILTIN_ROUTINE(F_FileOpenRead);
BUILTIN_ROUTINE(F_FileOpenWrite);
BUILTIN_ROUTINE(F_FileOpenAppend);
BUILTIN_ROUTINE(F_FileClose);
BUILTIN_ROUTINE(F_FileEof);
BUILTIN_ROUTINE(F_FileReadString);
BUILTIN_ROUTINE(F_FileReadReal);
BUILTIN_ROUTINE(F_FileReadln);
BUILTIN_ROUTINE(F_FileWriteString);
BUILTIN_ROUTINE(F_FileWriteReal);
BUILTIN_ROUTINE(F_FileWriteln);

// Whole files, directories, names, search, programs, parameters and the environment.
BUILTIN_ROUTINE(F_FileExists);
BUILTIN_ROUTINE(F_FileDelete);
BUILTIN_ROUTINE(F_FileRename);
BUILTIN_ROUTINE(F_FileCopy);
BUILTIN_ROUTINE(F_DirectoryExists);
BUILTIN_ROUTINE(F_DirectoryCreate);
BUILTIN_ROUTINE(F_DirectoryDestroy);
BUILTIN_ROUTINE(F_FileAttributes);
BUILTIN_ROUTINE(F_FilenameName);
BUILTIN_ROUTINE(F_FilenamePath);
BUILTIN_ROUTINE(F_FilenameDir);
BUILTIN_ROUTINE(F_FilenameDrive);
BUILTIN_ROUTINE(F_FilenameExt);
BUILTIN_ROUTINE(F_FilenameChangeExt);
BUILTIN_ROUTINE(F_FileFindFirst);
BUILTIN_ROUTINE(F_FileFindNext);
BUILTIN_ROUTINE(F_FileFindClose);
BUILTIN_ROUTINE(F_ExecuteProgram);
BUILTIN_ROUTINE(F_ExecuteShell);
BUILTIN_ROUTINE(F_ParameterCount);
BUILTIN_ROUTINE(F_ParameterString);
BUILTIN_ROUTINE(F_EnvironmentGetVariable);

// INI documents.
BUILTIN_ROUTINE(F_IniOpen);
BUILTIN_ROUTINE(F_IniOpenFromString);
BUILTIN_ROUTINE(F_IniClose);
BUILTIN_ROUTINE(F_IniReadString);
BUILTIN_ROUTINE(F_IniReadReal);
BUILTIN_ROUTINE(F_IniWriteString);
BUILTIN_ROUTINE(F_IniWriteReal);
BUILTIN_ROUTINE(F_IniKeyExists);
BUILTIN_ROUTINE(F_IniSectionExists);
BUILTIN_ROUTINE(F_IniKeyDelete);
BUILTIN_ROUTINE(F_IniSectionDelete);

// HTTP.
BUILTIN_ROUTINE(F_HttpGet);
BUILTIN_ROUTINE(F_HttpGetFile);
BUILTIN_ROUTINE(F_HttpPostString);
BUILTIN_ROUTINE(F_HttpRequest);
BUILTIN_ROUTINE(F_HttpGetRequestCrossorigin);
BUILTIN_ROUTINE(F_HttpSetRequestCrossorigin);

// JSON, zip and CSV.
BUILTIN_ROUTINE(F_JsonEncode);
BUILTIN_ROUTINE(F_JsonDecode);
BUILTIN_ROUTINE(F_ZipUnzip);
BUILTIN_ROUTINE(F_LoadCsv);
