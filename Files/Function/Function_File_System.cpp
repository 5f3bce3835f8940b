// Whole files, directories, file names, search, programs, parameters, the environment, the
// legacy file, zip expansion and CSV grids.
//
// Only the legacy readers and writers raise errors; every other row reports failure through its
// result or a debug-console line.
#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Code/NumberText.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Rows.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Runner.h"
#include "Files/Support/CSV.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

using namespace Function_File;

namespace
{
// The text of a FilePath helper's heap copy, which is freed.
std::string Taken(char* text)
{
    std::string out = text ? text : "";
    MemoryManager::Free(text);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Search

struct FindData
{
    std::vector<std::string> names; // insertion order, no duplicates, never "." or ".."
    size_t cursor = 0;
    bool active = false;
} g_qxFindData;

// `pattern` with glob's metacharacters escaped in its first `literal` bytes.
std::string EscapePrefix(const std::string& pattern, size_t literal)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (i < literal && std::strchr("*?[]\\", pattern[i])) out.push_back('\\');
        out.push_back(pattern[i]);
    }
    return out;
}

// Adds the names matching `mapped` (a full path in the area whose folder is `folder`): the area
// folder's own characters match only themselves.
void AddMatches(const std::string& mapped, const std::string& folder)
{
    if (mapped.empty()) return;
    const std::string prefix = folder + "/";
    const size_t literal = mapped.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
    glob_t found{};
    if (glob(EscapePrefix(mapped, literal).c_str(), 0, nullptr, &found) == 0)
    {
        for (size_t i = 0; i < found.gl_pathc; ++i)
        {
            const char* path = found.gl_pathv[i];
            const char* slash = std::strrchr(path, '/');
            const std::string name = slash ? slash + 1 : path;
            if (name == "." || name == ".." || name.empty()) continue;
            std::vector<std::string>& names = g_qxFindData.names;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    globfree(&found);
}

// ---------------------------------------------------------------------------------------------
// The legacy file: text slot 0, one file at a time, with a stream's end flag (set only by a read
// that met the end).

bool s_legacyEnd = false;

// "file_find_next" holds the search it steps through: script code it runs cannot free it.
constexpr const char* kSearchKind = "the file search";

_QXFILE* LegacyFile(int32_t status, const char* error)
{
    if (filestatus[0] == status && textfiles[0].file)
    {
        Hold_Take(textfiles[0].file);
        return textfiles[0].file;
    }
    QXError("%s", error);
    return nullptr;
}

// The next byte, or -1 (setting the end flag) at the end.
int32_t LegacyByte(_QXFILE* file)
{
    uint8_t byte = 0;
    if (LoadSave::fread(&byte, 1, 1, file) == 1) return byte;
    s_legacyEnd = true;
    return -1;
}

void OpenLegacy(const char* name, const char* mode, int32_t status)
{
    if (FileRefusesClose(textfiles[0].file)) return;
    CloseLegacyFile();
    _QXFILE* file = LoadSave::fopen(name, mode);
    if (!file) return;
    textfiles[0].file = file;
    textfiles[0].name = HeapCopy(name);
    filestatus[0] = status;
    s_legacyEnd = false;
}

constexpr int kLegacyLine = 1023;
} // namespace

namespace Function_File
{
void FreeFindData()
{
    if (Hold_Refuses(&g_qxFindData, kSearchKind)) return;
    g_qxFindData = FindData{};
}

bool FileRefusesClose(const _QXFILE* file)
{
    return file && Hold_Refuses(file, "the file");
}

void CloseLegacyFile()
{
    if (FileRefusesClose(textfiles[0].file)) return;
    if (textfiles[0].file) LoadSave::fclose(textfiles[0].file); // written back when writing
    textfiles[0].file = nullptr;
    MemoryManager::Free(textfiles[0].name);
    textfiles[0].name = nullptr;
    filestatus[0] = 0;
}
} // namespace Function_File

// ---------------------------------------------------------------------------------------------
// Whole files and directories

BUILTIN_ROUTINE(F_FileExists)
{
    const char* name = ArgumentView(argc, args).String(0);
    ReplaceReal(&result, LoadSave::BundleFileExists(name) || LoadSave::SaveFileExists(name) ? 1 : 0);
}

BUILTIN_ROUTINE(F_FileDelete)
{
    const char* name = ArgumentView(argc, args).String(0);
    ReplaceReal(&result, LoadSave::SaveFileExists(name) && LoadSave::RemoveSaveFile(name) ? 1 : 0);
}

BUILTIN_ROUTINE(F_FileRename)
{
    const ArgumentView arg(argc, args);
    const char* from = arg.String(0);
    const char* to = arg.String(1);
    ReplaceReal(&result, 0);
    if (!LoadSave::SaveFileExists(from)) return;
    const std::string source = SaveName(from), target = SaveName(to);
    if (target.empty() || !LoadSave::StaysInSaveArea(source.c_str()) ||
        !LoadSave::StaysInSaveArea(target.c_str()))
        return;
    ReplaceReal(&result, std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

BUILTIN_ROUTINE(F_FileCopy)
{
    const ArgumentView arg(argc, args);
    const char* source = arg.String(0);
    const char* destination = arg.String(1);
    ReplaceReal(&result, -1);
    int length = 0;
    char* bytes = LoadSave::SaveFileExists(source) ? LoadSave::ReadSaveFile(source, &length) : nullptr;
    if (!bytes && LoadSave::BundleFileExists(source)) bytes = LoadSave::ReadBundleFile(source, &length);
    if (!bytes)
    {
        dbg_csol->Output("Unable to open source file %s\n", source);
        return;
    }
    // WriteFile makes the folders and replaces the destination only once it is written whole.
    const bool written = LoadSave::WriteFile(destination, bytes, length);
    MemoryManager::Free(bytes);
    if (!written)
    {
        dbg_csol->Output("Unable to open destination file %s\n", destination);
        return;
    }
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_DirectoryExists)
{
    const char* name = ArgumentView(argc, args).String(0);
    const bool exists = DirectoryExists(SaveName(name).c_str()) || DirectoryExists(BundleName(name).c_str());
    ReplaceReal(&result, exists ? 1 : 0);
}

BUILTIN_ROUTINE(F_DirectoryCreate)
{
    const std::string folder = SaveName(ArgumentView(argc, args).String(0));
    const bool made =
        !folder.empty() && LoadSave::StaysInSaveArea(folder.c_str()) && ForceDirectories(folder.c_str());
    ReplaceReal(&result, made ? 1 : 0);
}

BUILTIN_ROUTINE(F_DirectoryDestroy)
{
    // The area itself maps to "" and is never removed.
    const std::string folder = SaveName(ArgumentView(argc, args).String(0));
    if (!folder.empty() && LoadSave::StaysInSaveArea(folder.c_str())) iDeleteDirectory(folder.c_str());
}

BUILTIN_ROUTINE(F_FileAttributes)
{
    const ArgumentView arg(argc, args);
    arg.String(0);
    arg.Int32(1);
    ReplaceReal(&result, 0);
}

// ---------------------------------------------------------------------------------------------
// Names

BUILTIN_ROUTINE(F_FilenameName)
{
    ReplaceTextResult(result, Taken(ExtractFileName(ArgumentView(argc, args).String(0))));
}

namespace
{
// The folder part of `name`, or for a name without a separator that of its save-area name (when
// the file is there), else its bundle name; "" when it is in neither.
std::string FolderOf(const char* name, bool keepSeparator)
{
    if (std::strpbrk(name, "/\\")) return Taken(ExtractFilePath(name, keepSeparator));
    std::string found;
    if (LoadSave::SaveFileExists(name))
        found = SaveName(name);
    else if (LoadSave::BundleFileExists(name))
        found = BundleName(name);
    if (found.empty()) return found;
    return Taken(ExtractFilePath(found.c_str(), false)) + (keepSeparator ? "/" : "");
}
} // namespace

BUILTIN_ROUTINE(F_FilenamePath)
{
    ReplaceTextResult(result, FolderOf(ArgumentView(argc, args).String(0), true));
}

BUILTIN_ROUTINE(F_FilenameDir)
{
    ReplaceTextResult(result, FolderOf(ArgumentView(argc, args).String(0), false));
}

BUILTIN_ROUTINE(F_FilenameDrive)
{
    ReplaceTextResult(result, ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_FilenameExt)
{
    ReplaceTextResult(result, Taken(ExtractFileExt(ArgumentView(argc, args).String(0))));
}

BUILTIN_ROUTINE(F_FilenameChangeExt)
{
    const ArgumentView arg(argc, args);
    const std::string name = arg.String(0);
    const std::string extension = arg.String(1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        ReplaceTextResult(result, name.substr(0, dot) + extension);
    else if (!extension.empty() && extension[0] != '.')
        ReplaceTextResult(result, name + "." + extension);
    else
        ReplaceTextResult(result, name + extension);
}

// ---------------------------------------------------------------------------------------------
// Search

BUILTIN_ROUTINE(F_FileFindFirst)
{
    const ArgumentView arg(argc, args);
    const char* mask = arg.String(0);
    arg.Int32(1); // the attributes are read and ignored
    if (Hold_Refuses(&g_qxFindData, kSearchKind)) return;
    FreeFindData();
    // Save-area matches first, then bundle names not yet listed.
    AddMatches(SaveName(mask), LoadSave::SaveFolder());
    AddMatches(BundleName(mask), LoadSave::BundleFolder());
    g_qxFindData.active = !g_qxFindData.names.empty();
    ReplaceTextResult(result, g_qxFindData.active ? g_qxFindData.names[0].c_str() : "");
}

BUILTIN_ROUTINE(F_FileFindNext)
{
    ReplaceTextResult(result, "");
    if (!g_qxFindData.active) return;
    Hold_Take(&g_qxFindData);
    // The cursor stops one past the last name, so every later call gives "" too.
    if (g_qxFindData.cursor < g_qxFindData.names.size()) ++g_qxFindData.cursor;
    if (g_qxFindData.cursor < g_qxFindData.names.size())
        ReplaceTextResult(result, g_qxFindData.names[g_qxFindData.cursor].c_str());
}

BUILTIN_ROUTINE(F_FileFindClose)
{
    FreeFindData();
}

// ---------------------------------------------------------------------------------------------
// Programs, parameters and the environment

BUILTIN_ROUTINE(F_ExecuteProgram)
{
    const ArgumentView arg(argc, args);
    const char* program = arg.String(0);
    arg.String(1);
    arg.Bool(2);
    dbg_csol->Output("Cannot execute %s\n", program);
    ReplaceReal(&result, -1);
}

BUILTIN_ROUTINE(F_ExecuteShell)
{
    const ArgumentView arg(argc, args);
    const char* program = arg.String(0);
    arg.String(1);
    dbg_csol->Output("Cannot execute %s\n", program);
    ReplaceReal(&result, -1);
}

BUILTIN_ROUTINE(F_ParameterCount)
{
    ReplaceReal(&result, g_argc);
}

BUILTIN_ROUTINE(F_ParameterString)
{
    const int32_t index = ArgumentView(argc, args).Int32(0);
    const bool inside = index >= 0 && index < g_argc && g_argv && g_argv[index];
    ReplaceTextResult(result, inside ? g_argv[index] : "");
}

BUILTIN_ROUTINE(F_EnvironmentGetVariable)
{
    ReplaceTextResult(result, Taken(EnvironmentGetVariable(ArgumentView(argc, args).String(0))));
}

// ---------------------------------------------------------------------------------------------
// The legacy file

BUILTIN_ROUTINE(F_FileOpenRead)
{
    const char* name = ArgumentView(argc, args).String(0);
    CloseLegacyFile();
    if (LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name)) OpenLegacy(name, "r", 1);
}

BUILTIN_ROUTINE(F_FileOpenWrite)
{
    const char* name = ArgumentView(argc, args).String(0);
    CloseLegacyFile();
    if (!SaveName(name).empty()) OpenLegacy(name, "w+", 2);
}

BUILTIN_ROUTINE(F_FileOpenAppend)
{
    const char* name = ArgumentView(argc, args).String(0);
    CloseLegacyFile();
    if (!SaveName(name).empty()) OpenLegacy(name, "a+", 2);
}

BUILTIN_ROUTINE(F_FileClose)
{
    CloseLegacyFile();
}

BUILTIN_ROUTINE(F_FileEof)
{
    if (!LegacyFile(1, "File is not opened for reading.")) return;
    ReplaceReal(&result, s_legacyEnd ? 1 : 0);
}

// Up to 1,023 characters before the next CR or LF, which is consumed.
BUILTIN_ROUTINE(F_FileReadString)
{
    _QXFILE* file = LegacyFile(1, "File not opened for reading.");
    if (!file) return;
    std::string text;
    while (text.size() < kLegacyLine)
    {
        const int32_t byte = LegacyByte(file);
        if (byte < 0 || byte == '\r' || byte == '\n') break;
        text.push_back(char(byte));
    }
    ReplaceTextResult(result, text);
}

// A number as "%lf" reads it: blanks skipped, the longest number taken; 0 when none.
BUILTIN_ROUTINE(F_FileReadReal)
{
    _QXFILE* file = LegacyFile(1, "File not opened for reading.");
    if (!file) return;
    ReplaceReal(&result, 0);
    int32_t byte = 0;
    while ((byte = LegacyByte(file)) >= 0 && std::strchr(" \t\n\v\f\r", byte))
        ;
    if (byte < 0) return;
    LoadSave::fseek(file, -1, 1);
    double value = 0;
    if (LoadSave::freadreal(file, &value) == 0) return;
    // The scanner looked one byte past the number: at the end that sets the flag.
    if (LoadSave::qxfeof(file)) s_legacyEnd = true;
    ReplaceReal(&result, value);
}

// Up to 1,023 characters up to and including the next LF.
BUILTIN_ROUTINE(F_FileReadln)
{
    _QXFILE* file = LegacyFile(1, "File not opened for reading.");
    if (!file) return;
    std::string text;
    while (text.size() < kLegacyLine)
    {
        const int32_t byte = LegacyByte(file);
        if (byte < 0) break;
        text.push_back(char(byte));
        if (byte == '\n') break;
    }
    ReplaceTextResult(result, text);
}

BUILTIN_ROUTINE(F_FileWriteString)
{
    _QXFILE* file = LegacyFile(2, "File not opened for writing.");
    if (!file) return;
    const char* text = ArgumentView(argc, args).String(0);
    LoadSave::fwrite(text, 1, std::strlen(text), file);
}

BUILTIN_ROUTINE(F_FileWriteReal)
{
    _QXFILE* file = LegacyFile(2, "File not opened for writing.");
    if (!file) return;
    std::string text = NumberText_Format("%.*f", 4, ArgumentView(argc, args).Real(0));
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' '); // "%10.4f"
    LoadSave::fwrite(text.data(), 1, text.size(), file);
}

BUILTIN_ROUTINE(F_FileWriteln)
{
    _QXFILE* file = LegacyFile(2, "File not opened for writing.");
    if (!file) return;
    LoadSave::fwrite("\n", 1, 1, file);
}

// ---------------------------------------------------------------------------------------------
// Zip and CSV

BUILTIN_ROUTINE(F_ZipUnzip)
{
    const ArgumentView arg(argc, args);
    const char* archive = arg.String(0);
    const char* destination = arg.String(1);
    ReplaceReal(&result, 0);
    std::string path = LoadSave::SaveFileExists(archive) ? SaveName(archive) : std::string();
    if (path.empty() && LoadSave::BundleFileExists(archive)) path = BundleName(archive);
    if (path.empty()) path = SaveName(archive);
    if (path.empty())
    {
        dbg_csol->Output("Unable to open %s for decompression\n", archive);
        return;
    }
    const std::string folder = SaveName(destination); // the area itself is refused, as everywhere
    if (folder.empty()) return;
    ReplaceReal(&result, Command_Unzip(path.c_str(), folder.c_str(), 0, 0, nullptr));
}

BUILTIN_ROUTINE(F_LoadCsv)
{
    const ArgumentView arg(argc, args);
    if (arg[0].kind != VALUE_STRING)
    {
        QXError("load_csv - parameter should be a filename");
        return;
    }
    ReplaceReal(&result, LoadCSV(arg.String(0)));
}
