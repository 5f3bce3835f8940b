// The file family's registration, its game-end and shut-down releases, the helpers its sources
// share, and its table of 75 rows, whose order fixes the function ids compiled code calls.
#include "Files/Function/Function_File.h"

#include <climits>
#include <cstring>

#include "Files/Code/QXAlloc.h"
#include "Files/Function/Function_File_Rows.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

// Walks a null-terminated row table to put the file built-ins into the function table, and later
// lets go of what they left open. Start-up runs InitFileFunctions first, each game end runs
// Function_File_EndGame, and shut-down repeats that step before dropping what outlives a game. In
// between, the built-ins use the helpers here to turn script values into text, map names to disk
// paths and keep names on the heap. The table is declared ahead of its definition because the
// registration loop comes before the rows.
extern const BuiltinFunctionRow g_FileFunctionRows[];

namespace Function_File
{
// Null `text` gives an empty string. The old value of `result` is released before `text` is read,
// so `text` must not point into that value.
void ReplaceTextResult(RValue& result, const char* text)
{
    FREE_RValue(&result);
    QXCreateString(&result, text ? text : "");
}

// Gives any kind of value as text, which lets HeaderText accept numbers as well as strings. The
// text is copied before the conversion buffer is freed, so the caller owns nothing extra.
std::string ValueText(const RValue& value)
{
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    STRING_RValue(&position, &start, &capacity, &value);
    std::string text = start ? start : "";
    QXFree(start);
    return text;
}

// Callers treat an empty result as a refused name: F_FileTextOpenWrite, for one, then opens
// nothing and creates no folder.
std::string SaveName(const char* name)
{
    char path[PATH_MAX];
    LoadSave::_GetSaveFileName(path, sizeof path, name);
    return path;
}

// FoundName asks for this path only after the save area turned out not to have the file.
std::string BundleName(const char* name)
{
    char path[PATH_MAX];
    LoadSave::_GetBundleFileName(path, sizeof path, name);
    return path;
}

// The caller owns the copy and must release it with MemoryManager::Free, as FreeName and
// FreeUserData do. The extra byte holds the closing NUL, so "a.txt" takes 6 bytes.
char* HeapCopy(const std::string& text)
{
    auto* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
} // namespace Function_File

void InitFileFunctions()
{
    // The reset overwrites the slots without closing their files, so no handle may be open here.
    Function_File::ResetHandleTables();
    for (const BuiltinFunctionRow* row = g_FileFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

void Function_File_EndGame()
{
    // Released slots are left null and free, so the second pass at shut-down finds nothing to
    // close twice.
    Function_File::ReleaseHandles(true);
    Function_File::CloseLegacyFile();
}

void FINALIZE_Function_File()
{
    // Must come before ReleaseOpenFiles, which drops handles unwritten: binary files still open
    // would otherwise lose their changes.
    Function_File_EndGame();
    Function_File::FreeIniDocument();
    Function_File::FreeFindData();
    LoadSave::ReleaseOpenFiles();
    HttpRequests_FreeAll();
}

void EnsureDirectoryIsCreated(const char* name)
{
    if (!name) return;
    const size_t length = std::strlen(name);
    if (length >= 2048) return;
    const char* last = nullptr;
    // The last separator of either kind wins: "save/a/b.txt" has it at index 6, so the folder is
    // "save/a". A name ending in a separator counts as a folder in full.
    for (const char* at = name; *at; ++at)
        if (*at == '/' || *at == '\\') last = at;
    if (!last) return;
    const std::string folder(name, size_t(last - name));
    // The check comes before anything is made on disk. A refusal or failure is not reported;
    // callers notice only when their own open fails.
    if (LoadSave::StaysInSaveArea(folder.c_str())) ForceDirectories(folder.c_str());
}

// The rows: binary and text handles; the legacy file, whole files and directories, names, search,
// programs, parameters and the environment; INI; HTTP; JSON; zip and CSV. A null name ends them.
extern const BuiltinFunctionRow g_FileFunctionRows[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},

    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},

    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_eof", F_FileEof, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},

    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_attributes", F_FileAttributes, 2},

    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},

    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},

    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},

    {"ini_open", F_IniOpen, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},

    {"http_get", F_HttpGet, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1},

    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"zip_unzip", F_ZipUnzip, 2},
    {"load_csv", F_LoadCsv, 1},
    {nullptr, nullptr, 0},
};
