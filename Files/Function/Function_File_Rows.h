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
void SetTextResult(RValue& result, const char* text);
inline void SetTextResult(RValue& result, const std::string& text)
{
    SetTextResult(result, text.c_str());
}
// The text form of any value, as the runtime prints it (numbers "%lld" or "%.2f").
std::string ValueText(const RValue& value);
// The full save-area or bundle path of a script name; "" when the name is refused.
std::string SaveName(const char* name);
std::string BundleName(const char* name);
// An engine-heap copy (MemoryManager) of `text`.
char* HeapCopy(const std::string& text);

// Handles (Function_File_Handles.cpp).
void ResetHandleTables();
void ReleaseHandles(bool writeBinaryBack);
void CloseLegacyFile();

// Releases the INI document unwritten (Function_File_Ini.cpp) and the search list
// (Function_File_System.cpp).
void FreeIniDocument();
void FreeFindData();
} // namespace Function_File

#define FILE_ROUTINE(name)                                                                                   \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Binary and text handles.
FILE_ROUTINE(F_FileBinOpen);
FILE_ROUTINE(F_FileBinRewrite);
FILE_ROUTINE(F_FileBinClose);
FILE_ROUTINE(F_FileBinSeek);
FILE_ROUTINE(F_FileBinSize);
FILE_ROUTINE(F_FileBinPosition);
FILE_ROUTINE(F_FileBinReadByte);
FILE_ROUTINE(F_FileBinWriteByte);
FILE_ROUTINE(F_FileTextOpenRead);
FILE_ROUTINE(F_FileTextOpenWrite);
FILE_ROUTINE(F_FileTextOpenAppend);
FILE_ROUTINE(F_FileTextOpenFromString);
FILE_ROUTINE(F_FileTextClose);
FILE_ROUTINE(F_FileTextEof);
FILE_ROUTINE(F_FileTextEoln);
FILE_ROUTINE(F_FileTextReadString);
FILE_ROUTINE(F_FileTextReadReal);
FILE_ROUTINE(F_FileTextReadln);
FILE_ROUTINE(F_FileTextWriteString);
FILE_ROUTINE(F_FileTextWriteReal);
FILE_ROUTINE(F_FileTextWriteln);

// The legacy file.
FILE_ROUTINE(F_FileOpenRead);
FILE_ROUTINE(F_FileOpenWrite);
FILE_ROUTINE(F_FileOpenAppend);
FILE_ROUTINE(F_FileClose);
FILE_ROUTINE(F_FileEof);
FILE_ROUTINE(F_FileReadString);
FILE_ROUTINE(F_FileReadReal);
FILE_ROUTINE(F_FileReadln);
FILE_ROUTINE(F_FileWriteString);
FILE_ROUTINE(F_FileWriteReal);
FILE_ROUTINE(F_FileWriteln);

// Whole files, directories, names, search, programs, parameters and the environment.
FILE_ROUTINE(F_FileExists);
FILE_ROUTINE(F_FileDelete);
FILE_ROUTINE(F_FileRename);
FILE_ROUTINE(F_FileCopy);
FILE_ROUTINE(F_DirectoryExists);
FILE_ROUTINE(F_DirectoryCreate);
FILE_ROUTINE(F_DirectoryDestroy);
FILE_ROUTINE(F_FileAttributes);
FILE_ROUTINE(F_FilenameName);
FILE_ROUTINE(F_FilenamePath);
FILE_ROUTINE(F_FilenameDir);
FILE_ROUTINE(F_FilenameDrive);
FILE_ROUTINE(F_FilenameExt);
FILE_ROUTINE(F_FilenameChangeExt);
FILE_ROUTINE(F_FileFindFirst);
FILE_ROUTINE(F_FileFindNext);
FILE_ROUTINE(F_FileFindClose);
FILE_ROUTINE(F_ExecuteProgram);
FILE_ROUTINE(F_ExecuteShell);
FILE_ROUTINE(F_ParameterCount);
FILE_ROUTINE(F_ParameterString);
FILE_ROUTINE(F_EnvironmentGetVariable);

// INI documents.
FILE_ROUTINE(F_IniOpen);
FILE_ROUTINE(F_IniOpenFromString);
FILE_ROUTINE(F_IniClose);
FILE_ROUTINE(F_IniReadString);
FILE_ROUTINE(F_IniReadReal);
FILE_ROUTINE(F_IniWriteString);
FILE_ROUTINE(F_IniWriteReal);
FILE_ROUTINE(F_IniKeyExists);
FILE_ROUTINE(F_IniSectionExists);
FILE_ROUTINE(F_IniKeyDelete);
FILE_ROUTINE(F_IniSectionDelete);

// HTTP.
FILE_ROUTINE(F_HttpGet);
FILE_ROUTINE(F_HttpGetFile);
FILE_ROUTINE(F_HttpPostString);
FILE_ROUTINE(F_HttpRequest);
FILE_ROUTINE(F_HttpGetRequestCrossorigin);
FILE_ROUTINE(F_HttpSetRequestCrossorigin);

// JSON, zip and CSV.
FILE_ROUTINE(F_JsonEncode);
FILE_ROUTINE(F_JsonDecode);
FILE_ROUTINE(F_ZipUnzip);
FILE_ROUTINE(F_LoadCsv);

#undef FILE_ROUTINE
