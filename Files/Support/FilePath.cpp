/*
 * Splits path text, tests and creates directories, and makes up unused file names, with fixed
 * answers for shell and CD calls. The text functions cut by the index of the last separator and
 * pass the piece to HeapCopy, so each result has its own storage; ExcludeTrailingPathDelimiter
 * instead edits the caller's buffer. ForceDirectories normalises a private copy of its path, then
 * recurses from the deepest directory up to one that exists and creates the missing ones on the
 * way back.
 */
#include "Files/Support/FilePath.h"

#include "Files/Base/Random.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

char* tempdir = nullptr;

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Copies `length` bytes and adds the terminator, so `text` may be an unterminated slice of a
// longer path. Gives null when the allocation fails; length 0 gives an empty text.
char* HeapCopy(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* HeapCopy(const char* text)
{
    return text ? HeapCopy(text, std::strlen(text)) : HeapCopy("", 0);
}

// Index of the last '/' or '\' in `path`, or -1. Separators are ASCII, so a byte search is
// exact on UTF-8 text.
long LastSeparator(const char* path)
{
    long last = -1;
    for (long i = 0; path[i]; ++i)
        if (IsSeparator(path[i])) last = i;
    return last;
}

// The parent as ExtractFilePath (path, false) gives it.
std::string ParentOf(const std::string& path)
{
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

// Each call works on a shorter parent, which ends the recursion. `path` is taken by value because
// a trailing separator is trimmed from it.
bool ForceDirectoriesOf(std::string path)
{
    if (path.empty()) return false;
    if (path.size() >= 2 && IsSeparator(path.back())) path.pop_back();
    if (path.size() < 3 || DirectoryExists(path.c_str())) return true;
    const std::string parent = ParentOf(path);
    if (parent == path) return true;
    // A failed parent does not stop the attempt: for the relative name "save" the parent is empty
    // and gives false, yet mkdir can still succeed.
    const bool parentMade = ForceDirectoriesOf(parent);
    // Making the parent can bring the path itself into being: "abc/." exists once "abc" is made,
    // and mkdir on it would then fail.
    if (DirectoryExists(path.c_str())) return parentMade;
    // Another process making it in between is as good as making it here.
    return mkdir(path.c_str(), 0775) == 0 || (errno == EEXIST && DirectoryExists(path.c_str()));
}
} // namespace

char* ExtractFilePath(const char* path, bool keepSeparator)
{
    if (!path) return HeapCopy("");
    const long last = LastSeparator(path);
    // For "a/b.txt" the separator is at 1, so the length is 2 ("a/") or 1 ("a"). For "/b" it is 1
    // ("/") or 0, the empty text.
    const long length = keepSeparator ? last + 1 : last;
    if (last < 0 || length <= 0) return HeapCopy("");
    return HeapCopy(path, size_t(length));
}

char* ExtractFileName(const char* path)
{
    if (!path) return HeapCopy("");
    // Without a separator the index is -1, so adding 1 starts the copy at the first byte.
    return HeapCopy(path + LastSeparator(path) + 1);
}

char* ExtractFileExt(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return HeapCopy(dot ? dot : "");
}

char* ExtractFileDrive(const char* path)
{
    return HeapCopy(path);
}

bool IsPathDelimiter(const char* path, int index)
{
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    if (!path || index <= 0 || size_t(index) >= std::strlen(path)) return false;
    return IsSeparator(path[index]);
}

char* ExcludeTrailingPathDelimiter(char* path)
{
    if (!path) return path;
    const size_t length = std::strlen(path);
    // A lone "/" keeps its byte, and only one separator goes: "a//" becomes "a/".
    if (length >= 2 && IsSeparator(path[length - 1])) path[length - 1] = '\0';
    return path;
}

bool DirectoryExists(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool ForceDirectories(const char* path)
{
    if (!path || !path[0]) return false;
    // On this system '\' is an ordinary file-name byte to mkdir, so make it the separator it
    // stands for here.
    std::string text(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    return ForceDirectoriesOf(text);
}

void DestroyDir(const char* path)
{
    iDeleteDirectory(path);
}

bool FileExists(const char* name)
{
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

char* File_TempDir()
{
    return tempdir ? HeapCopy(tempdir) : nullptr;
}

char* File_TempFile(const char* extension)
{
    if (!extension) extension = "";
    std::string name;
    do
    {
        const unsigned number = unsigned(QXRandom(100000));
        name = tempdir ? std::string(tempdir) + "/" : std::string();
        name += std::to_string(number);
        name += extension;
    } while (FileExists(name.c_str()));
    return HeapCopy(name.c_str(), name.size());
}

char* EnvironmentGetVariable(const char* name)
{
    // getenv's text belongs to the environment, so the caller gets a copy. A variable set to
    // nothing gives an empty text, not null.
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? HeapCopy(value) : nullptr;
}

int File_ShellExecute(const char*, const char*, const char*)
{
    return 0;
}
int File_Execute(const char*, const char*, const char*, bool)
{
    return 0;
}
bool CreateTempDir(const char*)
{
    return true;
}
void MakeTempDir() {}
void DestroyTempDir() {}
void INITIALIZE_Support_File() {}
void FINALIZE_Support_File() {}

// The answers agree with an empty drive: zero tracks, lengths and positions, neither playing nor
// paused. The control calls do nothing.
bool CD_Present()
{
    return true;
}
int CD_NumberOfTracks()
{
    return 0;
}
bool CD_Playing()
{
    return false;
}
bool CD_Paused()
{
    return false;
}
int CD_Track()
{
    return 0;
}
int CD_Length()
{
    return 0;
}
int CD_TrackLength(int)
{
    return 0;
}
int CD_Position()
{
    return 0;
}
int CD_TrackPosition()
{
    return 0;
}
void CD_Init() {}
void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
void CD_SetPosition(int) {}
void CD_SetTrackPosition(int) {}
void CD_OpenDoor() {}
void CD_CloseDoor() {}
