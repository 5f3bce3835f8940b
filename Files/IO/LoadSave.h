#pragma once
// The file layer's two areas: the read-only bundle (the game file's folder, else the folder
// "assets" beside the executable) and the writable save area ($XDG_DATA_HOME/<bundle identifier>, by default
// ~/.local/share/<bundle identifier>). Every name is mapped into an area before use: '\' becomes
// '/', "." and ".." are resolved, and a name that would leave the area is refused. The sandbox is
// always on: only an absolute path that a whitelist names may lie outside the areas.
#include <atomic>
#include <cstdint>
#include <string>

class IniFile;
struct HTTP_REQ_CONTEXT;

// Length in bytes of the last whole file read by the callers of the readers below (they pass it
// as the length variable); also set by the INI parser from its text. Main thread only.
extern int32_t g_LastFileSize;

// Set while the area prefixes follow the current game name; cleared by a new game name
// (LoadSave::SetGameFile) and by the runtime's end, so the next use computes them again.
extern bool g_InitFilePathBuffer;

// The stages of a whole-file write (LoadSave::_WriteFile): half the bytes in the temporary file; all of
// them synced and the temporary closed; the temporary renamed over the path; the folder synced, so
// that the new name outlives a power cut (not told when that sync fails).
enum class LoadSaveWriteStage
{
    HalfWritten,
    Synced,
    Renamed,
    FolderSynced,
};
// What a write tells the rest of the program as it goes: tests stop a process at a stage to show
// that the file holds its earlier or its new bytes whole whenever the writer dies.
struct LoadSaveHooks
{
    // `path` as LoadSave::_WriteFile was given it. May be null.
    void (*writeStage)(const char* path, LoadSaveWriteStage stage);
    // Syncs the folder that holds `path` (the write's path, renamed into place); true when done,
    // else false with errno set. Null: the real sync. Tests fail it to show what a write whose
    // folder sync failed answers.
    bool (*syncFolder)(const char* path);
    // Nothing is told; the real folder sync.
    static LoadSaveHooks Default();
};
extern LoadSaveHooks g_LoadSaveHooks;

namespace LoadSave
{
// Writes the save-area path of `name` into `out` (`capacity` bytes with the terminator). A
// relative name is taken inside the save area; an absolute name inside the save area stays, one
// inside the bundle maps to the same place in the save area, one on the save whitelist stays as
// it is. A name that leaves the area (".." past its top, another absolute path), a name that
// resolves to the area itself, or a path longer than the output gives the empty text. Letter
// case is kept. Returns -1 with the empty text for a null name or no room for the terminator,
// else 0.
int _GetSaveFileName(char* out, int capacity, const char* name);
// The same for the bundle (absolute names inside the bundle or on the load whitelist); the part
// of the name inside the bundle is lower-cased (ASCII letters) with every space turned into '_'.
int _GetBundleFileName(char* out, int capacity, const char* name);

// Whether something exists at the mapped path of `name` (false for a refused name).
bool SaveFileExists(const char* name);
bool BundleFileExists(const char* name);

// Whether a read of `path` (a full path, as the mappers give it) stays in the save area whatever
// symbolic links someone placed there: a path in the save folder by name must resolve, every link
// followed (the file's own too), to the real save folder or below it. Links that stay inside keep
// working. Paths outside the save folder by name (the bundle, whitelisted paths) and a bundle
// kept inside the save area (a game expanded there) are read as given and pass. False for null.
bool ReadStaysInSaveArea(const char* path);
// Opens the file at `path` (used as given) for reading without waiting on the open: a FIFO or a
// device never holds it up. A path of the save area that leads out of it (ReadStaysInSaveArea,
// asked again of the file actually opened) is refused unopened. Then, through the descriptor,
// anything but a regular file is refused. Every reader of whole files opens through here.
// Returns the descriptor (the caller closes it) and the file's size in *size, or -1 with errno
// set and *why set to a short reason: "leads out of the save area", "not a regular file", "no
// such file", "permission denied" or the system's text. A null or empty path is "no such file".
// `size` and `why` may be null.
int _OpenRegularFile(const char* path, uint64_t* size, const char** why);
// Reads the `size` bytes of the file open at `fd` (from _OpenRegularFile, left open) as
// _ReadFile does; `path` names the file in failure lines.
char* _ReadOpenFile(int fd, uint64_t size, const char* path, int* length);
// Reads the whole regular file at `path` (used as given) into a new engine-heap block with a
// NUL after the bytes; stores the byte count (without the NUL) in *length when `length` is not
// null. Null when the file cannot be opened or read, is not a regular file, or is 2^31 - 1 bytes
// or longer, or leads out of the save area; the failure is printed on the debug console:
// "_ReadFile : <path> not a regular file", "_ReadFile : <path> leads out of the save area", or
// "_ReadFile : <path> <system error>" and "filename is <path>". The caller frees the block with
// MemoryManager::Free.
char* _ReadFile(const char* path, int* length);
// _ReadFile of the save-area or bundle path of `name`; a refused name reads nothing (null).
char* ReadSaveFile(const char* name, int* length);
char* ReadBundleFile(const char* name, int* length);
// The full path of `name` for a reader that opens it by name itself (a library): the save area's
// when the file exists there and reads of it stay in the area (ReadStaysInSaveArea), else the
// bundle's when it exists there; empty otherwise or for a null name.
std::string ReadablePath(const char* name);
// The file of `name` from the save area when it exists there, else from the bundle; null when
// neither has it (or it cannot be read). As _ReadFile for the block and *length.
char* ReadSaveOrBundleFile(const char* name, int* length);

// Writes `length` bytes as the whole file at `path` (used as given): the bytes go to a new
// temporary file beside it ("<path>.tmp<pid>.<n>"), which is synced, renamed over the path, and
// its folder synced, so a failed write leaves any earlier file untouched and a finished one
// outlives a power cut. Temporary files of the same path left by processes that are gone are
// removed first. Something other than a regular file at the path (a FIFO, a device, a folder, a
// link to one of them) is refused at once, without opening it, and left as it is; so is a path
// in the save area that a link would lead out of it (StaysInSaveArea). False on any failure
// before the rename (printed on the debug console) or a negative length; `bytes` may be null only
// for length 0. Once the rename is done the path holds the new bytes and is read as such, so a
// folder sync that fails after it is printed ("_WriteFile : <path> folder not synced: <error>")
// and the write still answers true: answering false would tell the caller that the earlier file
// is kept while the new one is already the one in place.
bool _WriteFile(const char* path, const void* bytes, int length);
// Maps `name` into the save area, creates the missing folders of its path and writes the file
// as _WriteFile does. True only when the whole file is in place; false for a refused name or a
// failed write, the earlier file (if any) then unchanged. Scripts see this result through
// buffer_save: 0 when written, -1 when not. A caller that must not describe a file it failed to
// write (a save's summaries after its main file) writes that file first and goes on only on
// true. `request` is not used on this platform.
bool WriteFile(const char* name, const void* bytes, int length, HTTP_REQ_CONTEXT* request = nullptr);

// The area folders, without a trailing '/'. Setting null restores the default; the setters are
// for the shell at start-up and for tests (main thread).
void SetBundleFolder(const char* folder);
void SetSaveFolder(const char* folder);
std::string BundleFolder();
std::string SaveFolder();

// The game file the bundle follows: when `name` is a regular file in a folder other than the
// root, the bundle is that folder; otherwise (no name, a bare name, a missing file) it stays the
// folder "assets" beside the executable. A bundle folder set with SetBundleFolder wins. Clears
// g_InitFilePathBuffer. Main thread.
void SetGameFile(const char* name);

// Removes the save-area file of `name`: true when it was removed (never a folder, and a link
// itself rather than what it names). The temporary files that writes of it killed on the way
// left ("<path>.tmp<pid>.<n>" of a process that is gone) are removed with it.
bool RemoveSaveFile(const char* name);
// Whether a write, a new folder or a removal at `path` (a full path, as the mappers give it)
// stays in the save area whatever symbolic links someone placed there. A path outside the save
// folder by name (a whitelisted one) is the caller's choice and passes. Below it, the folder that
// holds the path must resolve, links followed, to the real save folder or a folder inside it; the
// path itself is never followed by writes (they rename a new file over it) or removals, so a link
// there is replaced or removed, not written through. A refused path is named on the debug
// console: "<path> leads out of the save area". Every writer and remover of save-area files asks.
bool StaysInSaveArea(const char* path);
// Platform settings from the options document: nothing here.
void SetUp(IniFile* options);

// The bundle identifier that names the save area ("com.quixal.runner" until the shell sets the
// bundle's own). Refused (false) when empty, ".", "..", or containing '/' or '\'.
bool SetBundleIdentifier(const char* identifier);
std::string BundleIdentifier();
} // namespace LoadSave

// The area prefixes: the bundle folder and the save folder, each with a trailing '/'. The text
// is owned by the file layer and stays valid until the folder changes. Main thread only.
const char* sysGetFilePrePend();
const char* sysGetSavePrePend();
// The path of the running executable (from /proc/self/exe), "" when it cannot be read. Read once;
// the text stays valid for the process.
const char* GetExeName();

// The process's current folder as a new engine-heap text (the caller frees it with
// MemoryManager::Free); null when it cannot be read.
char* GetCurrentDir();
// The absolute path of `name`: '\' becomes '/', a leading "~" is $HOME, a relative name is taken
// inside the working directory (the game file's folder), else the bundle; "." and ".." are
// resolved lexically. False, with the empty text, for a null name or a path that does not fit in
// `capacity` bytes with its terminator.
bool GetFullPathName(const char* name, char* out, int capacity);

// A whitelist entry: a path outside the areas that the user chose (file dialogs) and that may
// be read (load list) or written (save list). Entries are made once and live until the process
// ends.
struct QXWhitelistFilename
{
    QXWhitelistFilename* next;
    char* path;       // absolute, '\' turned into '/', "." and ".." resolved; engine heap, owned
    bool isDirectory; // a directory entry allows the folder and every path below it
};
// Newest entry first. Heads are atomic so other threads may test names while the main thread
// adds entries.
extern std::atomic<QXWhitelistFilename*> g_pLoadWhitelist;
extern std::atomic<QXWhitelistFilename*> g_pSaveWhitelist;

// Puts an entry for `path` (normalised first) at the head of `list`. A null, empty or relative
// path is ignored. Main thread only.
void AddToWhiteList(std::atomic<QXWhitelistFilename*>& list, const char* path, bool isDirectory);
// Whether the normalised `path` is allowed by `list`: a directory entry matches itself and every
// path below it (whole components only), a file entry matches the same path ignoring ASCII case.
bool IsFilenameInWhiteList(const std::atomic<QXWhitelistFilename*>& list, const char* path);
// The same over the directory entries only.
bool IsDirectoryInWhitelist(const std::atomic<QXWhitelistFilename*>& list, const char* path);

// Removes the file or directory at `path` with everything below it; symbolic links are removed,
// not followed. Failures are ignored; a null path does nothing. The path is used as given.
void iDeleteDirectory(const char* path);
