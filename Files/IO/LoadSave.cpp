// Name mapping is purely lexical: the name is resolved component by component against the area's
// folder, so no name from a script can reach a path outside the area through "..", an absolute
// path or '\' separators. Whitelists are matched against the resolved path, never the raw name.
#include "Files/IO/LoadSave.h"

#include "Files/Base/Console.h"
#include "Files/Support/FilePath.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* kDefaultBundleIdentifier = "com.quixal.runner";

std::string s_BundleIdentifier = kDefaultBundleIdentifier;
std::string s_BundleFolderOverride; // empty: the default
std::string s_SaveFolderOverride;   // empty: the default
std::string s_FilePrePend;
std::string s_SavePrePend;
std::string s_GameFile;       // the game name the bundle follows
std::string s_GameFileFolder; // its folder, computed while g_InitFilePathBuffer is set
std::atomic<unsigned> s_TempCounter{0};

// Splits `text` at '/' into `parts`, dropping empty and "." components and resolving "..".
// False when ".." would climb above the start.
bool ResolveComponents(std::string_view text, std::vector<std::string_view>& parts)
{
    size_t pos = 0;
    while (pos <= text.size())
    {
        size_t end = text.find('/', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..")
        {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return true;
}

std::string JoinComponents(const std::vector<std::string_view>& parts)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

// A folder as given, resolved lexically and without a trailing '/'. ".." at the root stays at
// the root; leading ".." of a relative folder are kept.
std::string NormaliseFolder(const char* folder)
{
    std::string text(folder);
    for (char& c : text)
        if (c == '\\') c = '/';
    const bool absolute = !text.empty() && text[0] == '/';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= text.size())
    {
        size_t end = text.find('/', pos);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..")
            parts.push_back(part);
        else if (!parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (!absolute)
            parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

std::string DefaultBundleFolder()
{
    std::string path(GetExeName());
    if (path.empty()) return "assets";
    const size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
    return path + "/assets";
}

// The bundle that follows the game file: the folder of a game name that is a regular file. No
// name, a bare name or a file in the root folder give none (every path would be a bundle path).
std::string GameFileFolder()
{
    const std::string& name = s_GameFile;
    struct stat info;
    if (name.empty() || stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    std::string text = name;
    for (char& c : text)
        if (c == '\\') c = '/';
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    text.resize(slash);
    if (text[0] != '/')
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return "";
        text = std::string(cwd) + "/" + text;
    }
    const std::string folder = NormaliseFolder(text.c_str());
    return folder == "/" ? "" : folder;
}

std::string DataHome()
{
    // The base directory specification ignores relative values.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
    {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "/tmp";
    }
    return std::string(home) + "/.local/share";
}

enum class Area
{
    Save,
    Bundle
};

// Drops the components of `folder` from the front of `parts`; false (nothing changed) when
// `parts` does not lie strictly below an absolute `folder`.
bool StripFolder(std::vector<std::string_view>& parts, const std::string& folder)
{
    std::vector<std::string_view> area;
    if (folder.empty() || folder[0] != '/' || !ResolveComponents(folder, area)) return false;
    if (parts.size() <= area.size()) return false;
    for (size_t i = 0; i < area.size(); ++i)
        if (parts[i] != area[i]) return false;
    parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(area.size()));
    return true;
}

// Maps `name` into the area; false when the name is refused.
bool MapIntoArea(Area area, const char* name, std::string& result)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';

    const std::string folder = area == Area::Save ? LoadSave::SaveFolder() : LoadSave::BundleFolder();
    std::vector<std::string_view> parts;
    if (!text.empty() && text[0] == '/')
    {
        if (!ResolveComponents(text, parts)) return false;
        // A path under the bundle, as scripts build it from the working directory, names the
        // same file of the save area when written.
        if (!StripFolder(parts, folder) &&
            !(area == Area::Save && StripFolder(parts, LoadSave::BundleFolder())))
        {
            // Outside both areas only what the user chose is allowed, exactly as resolved.
            const std::string full = "/" + JoinComponents(parts);
            const auto& list = area == Area::Save ? g_pSaveWhitelist : g_pLoadWhitelist;
            if (!IsFilenameInWhiteList(list, full.c_str())) return false;
            result = full;
            return true;
        }
    }
    else if (!ResolveComponents(text, parts))
    {
        return false;
    }
    // The area itself is not a file of the area.
    if (parts.empty()) return false;

    std::string inside = JoinComponents(parts);
    if (area == Area::Bundle)
    {
        for (char& c : inside)
        {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            else if (c == ' ')
                c = '_';
        }
    }
    result = folder == "/" ? "/" + inside : folder + "/" + inside;
    return true;
}

int WriteMapped(char* out, int capacity, const char* name, Area area)
{
    if (!out || capacity <= 0) return -1;
    out[0] = '\0';
    if (!name) return -1;
    std::string path;
    // A cut path would name a different file, so a path that does not fit is refused.
    if (!MapIntoArea(area, name, path) || path.size() >= size_t(capacity)) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

// `path` is `folder` or lies below it, comparing whole components.
bool InFolder(const char* path, const char* folder)
{
    const size_t length = std::strlen(folder);
    if (std::strncmp(path, folder, length) != 0) return false;
    return path[length] == '\0' || path[length] == '/' || (length > 0 && folder[length - 1] == '/');
}

bool InWhiteList(const std::atomic<QXWhitelistFilename*>& list, const char* path, bool directoriesOnly)
{
    if (!path) return false;
    const std::string normalised = NormaliseFolder(path);
    for (const QXWhitelistFilename* entry = list.load(std::memory_order_acquire); entry; entry = entry->next)
    {
        if (entry->isDirectory ? InFolder(normalised.c_str(), entry->path)
                               : !directoriesOnly && EqualIgnoringAsciiCase(normalised.c_str(), entry->path))
            return true;
    }
    return false;
}

constexpr const char* kNotRegularFile = "not a regular file";
constexpr const char* kLeadsOut = "leads out of the save area";

// The short reason a file could not be opened, for the one line that names it.
const char* ReasonOf(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return "no such file";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return std::strerror(error);
    }
}

// `path` resolved as far as it exists (symbolic links followed), the rest joined lexically; empty
// when it cannot be resolved.
std::filesystem::path Resolved(const std::string& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path() : resolved;
}

// `path` is `folder` or lies below it, comparing whole components.
bool Below(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    {
        if (f->empty() && std::next(f) == folder.end()) break; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// The folder that holds `path`: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file a write of `path` makes: "<path>.tmp<pid>.<n>", beside it so that the
// rename replaces the file in one step.
std::string TemporaryName(const std::string& path, pid_t pid, unsigned n)
{
    return path + ".tmp" + std::to_string(pid) + "." + std::to_string(n);
}

// The process id of `entry` when it is a temporary name of the file named `base` (no folder), as
// TemporaryName makes them; 0 otherwise.
pid_t TemporaryOwner(const char* entry, const std::string& base)
{
    const std::string prefix = base + ".tmp";
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
    char* end = nullptr;
    const char* digits = entry + prefix.size();
    if (*digits < '0' || *digits > '9') return 0;
    errno = 0;
    const unsigned long long pid = std::strtoull(digits, &end, 10);
    if (errno != 0 || *end != '.' || end[1] < '0' || end[1] > '9') return 0;
    char* last = nullptr;
    std::strtoull(end + 1, &last, 10);
    if (*last != '\0' || pid > 0x7FFFFFFF) return 0;
    return pid_t(pid);
}

// The temporary files of `path` left by a process that is gone (TemporaryName's form, a regular
// file, a process id other than ours that names no process) are removed. A file of this process,
// or of another that still runs, may be being written and stays.
void RemoveStaleTemporaries(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    DIR* entries = opendir(FolderOf(path).c_str());
    if (!entries) return;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(entries))
    {
        const char* name = entry->d_name;
        const pid_t pid = TemporaryOwner(name, base);
        if (pid == 0 || pid == self) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (fstatat(dirfd(entries), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirfd(entries), name, 0);
    }
    closedir(entries);
}

// Writes every byte, retrying after interruptions and partial writes.
bool WriteAll(int fd, const char* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

// Syncs the folder that holds `path`, so that a rename in it outlives a power cut. A file system
// that cannot sync folders (EINVAL) has nothing more to give and counts as synced. False with
// errno set otherwise.
bool SyncFolder(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

// Whether reads of the normalised `path` must stay in the save area: it lies in the save folder
// by name, and not in a bundle kept inside it (a game expanded into the save area is read as the
// bundle it is). The bundle and whitelisted paths outside are read as given.
bool ReadsKeptInSaveArea(const std::string& path)
{
    const std::string folder = LoadSave::SaveFolder(), bundle = LoadSave::BundleFolder();
    if (!InFolder(path.c_str(), folder.c_str())) return false;
    return !(InFolder(bundle.c_str(), folder.c_str()) && InFolder(path.c_str(), bundle.c_str()));
}

// Whether the file open at `fd`, opened by the name `path`, lies in the save area when the name
// does (as ReadStaysInSaveArea has found the name). The system's own record of the open file
// answers; without it the check of the name stands.
bool OpenedStaysInSaveArea(int fd, const char* path)
{
    if (!ReadsKeptInSaveArea(NormaliseFolder(path))) return true;
    std::error_code error;
    const std::filesystem::path opened =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error) return true;
    const std::filesystem::path area = Resolved(LoadSave::SaveFolder());
    return !area.empty() && Below(opened, area);
}

void TellStage(const char* path, LoadSaveWriteStage stage)
{
    if (g_LoadSaveHooks.writeStage) g_LoadSaveHooks.writeStage(path, stage);
}

bool SyncFolderOf(const char* path)
{
    return g_LoadSaveHooks.syncFolder ? g_LoadSaveHooks.syncFolder(path) : SyncFolder(path);
}
} // namespace

LoadSaveHooks g_LoadSaveHooks = LoadSaveHooks::Default();

LoadSaveHooks LoadSaveHooks::Default()
{
    return {nullptr, nullptr};
}

int32_t g_LastFileSize = 0;
bool g_InitFilePathBuffer = false;
std::atomic<QXWhitelistFilename*> g_pLoadWhitelist{nullptr};
std::atomic<QXWhitelistFilename*> g_pSaveWhitelist{nullptr};

namespace LoadSave
{
int _GetSaveFileName(char* out, int capacity, const char* name)
{
    return WriteMapped(out, capacity, name, Area::Save);
}

int _GetBundleFileName(char* out, int capacity, const char* name)
{
    return WriteMapped(out, capacity, name, Area::Bundle);
}

bool SaveFileExists(const char* name)
{
    std::string path;
    return name && MapIntoArea(Area::Save, name, path) && PathExists(path);
}

bool BundleFileExists(const char* name)
{
    std::string path;
    return name && MapIntoArea(Area::Bundle, name, path) && PathExists(path);
}

bool ReadStaysInSaveArea(const char* path)
{
    if (!path) return false;
    const std::string normalised = NormaliseFolder(path);
    if (!ReadsKeptInSaveArea(normalised)) return true;
    const std::filesystem::path area = Resolved(SaveFolder()), resolved = Resolved(normalised);
    return !area.empty() && !resolved.empty() && Below(resolved, area);
}

int _OpenRegularFile(const char* path, uint64_t* size, const char** why)
{
    const char* reason = nullptr;
    int error = ENOENT;
    const bool named = path && path[0];
    // Checked before the open, so that nothing outside is even opened, and again on what was
    // opened, so that a link swapped in between leads nowhere either.
    const bool leadsOut = named && !ReadStaysInSaveArea(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if none comes.
    int fd = named && !leadsOut ? ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
    struct stat info;
    if (leadsOut || (fd >= 0 && !OpenedStaysInSaveArea(fd, path)))
    {
        error = EACCES;
        reason = kLeadsOut;
    }
    else if (fd < 0 || fstat(fd, &info) != 0)
    {
        if (named) error = errno;
        reason = ReasonOf(error);
    }
    else if (!S_ISREG(info.st_mode))
    {
        // Directories, FIFOs, sockets and devices have no whole contents to read.
        error = EINVAL;
        reason = kNotRegularFile;
    }
    if (reason)
    {
        if (fd >= 0) ::close(fd);
        if (why) *why = reason;
        errno = error;
        return -1;
    }
    if (size) *size = uint64_t(info.st_size);
    if (why) *why = nullptr;
    return fd;
}

char* _ReadOpenFile(int fd, uint64_t size, const char* path, int* length)
{
    if (size >= uint64_t(INT32_MAX))
    {
        dbg_csol->Output("_ReadFile : %s %s\n", path, std::strerror(EFBIG));
        return nullptr;
    }
    // Not cleared first: the read fills it (clearing a data file's megabytes doubles the cost of
    // reading them); only what a short read leaves is zeroed below.
    // A file larger than the memory there is fails to read, as any other unreadable file.
    char* block = static_cast<char*>(MemoryManager::_Alloc(size + 1, __FILE__, __LINE__, false));
    if (!block)
    {
        dbg_csol->Output("_ReadFile : %s %s\n", path, std::strerror(ENOMEM));
        return nullptr;
    }
    uint64_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(fd, block + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            // The file shrank since it was measured, or the read failed: what was read stays.
            dbg_csol->Output("read underflow detected\n");
            break;
        }
        done += uint64_t(got);
    }
    std::memset(block + done, 0, size_t(size + 1 - done));
    if (length) *length = int(done);
    return block;
}

char* _ReadFile(const char* path, int* length)
{
    if (!path) path = "";
    uint64_t size = 0;
    const char* why = nullptr;
    const int fd = _OpenRegularFile(path, &size, &why);
    if (fd < 0)
    {
        if (why == kNotRegularFile || why == kLeadsOut)
        {
            dbg_csol->Output("_ReadFile : %s %s\n", path, why);
            return nullptr;
        }
        dbg_csol->Output("_ReadFile : %s %s\n", path, std::strerror(errno));
        dbg_csol->Output("filename is %s\n", path);
        return nullptr;
    }
    char* block = _ReadOpenFile(fd, size, path, length);
    ::close(fd);
    return block;
}

char* ReadSaveFile(const char* name, int* length)
{
    std::string path;
    if (!name || !MapIntoArea(Area::Save, name, path)) path.clear();
    return _ReadFile(path.c_str(), length);
}

char* ReadBundleFile(const char* name, int* length)
{
    // The path read is the one checked: never the name as given.
    std::string path;
    if (!name || !MapIntoArea(Area::Bundle, name, path)) path.clear();
    return _ReadFile(path.c_str(), length);
}

std::string ReadablePath(const char* name)
{
    std::string path;
    if (!name) return path;
    if (MapIntoArea(Area::Save, name, path) && PathExists(path))
        return ReadStaysInSaveArea(path.c_str()) ? path : std::string();
    if (MapIntoArea(Area::Bundle, name, path) && PathExists(path)) return path;
    return std::string();
}

char* ReadSaveOrBundleFile(const char* name, int* length)
{
    if (SaveFileExists(name)) return ReadSaveFile(name, length);
    if (BundleFileExists(name)) return ReadBundleFile(name, length);
    return nullptr;
}

bool _WriteFile(const char* path, const void* bytes, int length)
{
    if (!path || length < 0 || (!bytes && length > 0))
    {
        dbg_csol->Output("_WriteFile : %s %s\n", path ? path : "", std::strerror(EINVAL));
        return false;
    }
    if (!StaysInSaveArea(path)) return false;
    // Only a regular file is replaced: a FIFO, device or folder at the path is never written
    // through or swapped for a file.
    struct stat target;
    if (stat(path, &target) == 0 && !S_ISREG(target.st_mode))
    {
        dbg_csol->Output("_WriteFile : %s %s\n", path, kNotRegularFile);
        return false;
    }
    // What writes of this file interrupted for good left behind goes first.
    RemoveStaleTemporaries(path);
    // A unique name in the same folder, so the rename below replaces the file in one step.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temp = TemporaryName(path, getpid(), s_TempCounter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
    {
        dbg_csol->Output("_WriteFile : %s %s\n", path, std::strerror(errno));
        return false;
    }
    // Written in two halves, so that a write stopped in between is a stage of its own.
    const char* data = static_cast<const char*>(bytes);
    const size_t half = size_t(length) / 2;
    bool ok = WriteAll(fd, data, half);
    if (ok) TellStage(path, LoadSaveWriteStage::HalfWritten);
    ok = ok && WriteAll(fd, data + half, size_t(length) - half) && fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok) TellStage(path, LoadSaveWriteStage::Synced);
    if (ok && std::rename(temp.c_str(), path) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        dbg_csol->Output("_WriteFile : %s %s\n", path, std::strerror(error));
        return false;
    }
    TellStage(path, LoadSaveWriteStage::Renamed);
    // Until its folder is synced the new name may vanish in a power cut (the earlier file then
    // comes back). But the new file is the one in place from now on: a caller told "not written"
    // would go on as if the earlier file were kept (a save's summaries left behind its main
    // file), so a failed sync is said and the write stands.
    if (!SyncFolderOf(path))
    {
        dbg_csol->Output("_WriteFile : %s folder not synced: %s\n", path, std::strerror(errno));
        return true;
    }
    TellStage(path, LoadSaveWriteStage::FolderSynced);
    return true;
}

bool WriteFile(const char* name, const void* bytes, int length, HTTP_REQ_CONTEXT*)
{
    std::string path;
    if (!name || !MapIntoArea(Area::Save, name, path))
    {
        dbg_csol->Output("_WriteFile : %s %s\n", name ? name : "", "name outside the save area");
        return false;
    }
    // Checked before the folders are made: a link must not take them elsewhere either.
    if (!StaysInSaveArea(path.c_str())) return false;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) ForceDirectories(path.substr(0, slash).c_str());
    return _WriteFile(path.c_str(), bytes, length);
}

bool StaysInSaveArea(const char* path)
{
    if (!path) return false;
    const std::string folder = SaveFolder();
    const std::string normalised = NormaliseFolder(path);
    // Outside the save area by name: a whitelisted path, used as the user chose it.
    if (!InFolder(normalised.c_str(), folder.c_str())) return true;
    // The folder that holds the path; the area itself holds itself (its folders are made too).
    const size_t slash = normalised.rfind('/');
    const std::string holder = normalised == folder || slash == std::string::npos || slash == 0
                                   ? normalised
                                   : normalised.substr(0, slash);
    const std::filesystem::path area = Resolved(folder), resolved = Resolved(holder);
    if (!area.empty() && !resolved.empty() && Below(resolved, area)) return true;
    dbg_csol->Output("%s leads out of the save area\n", path);
    return false;
}

namespace
{
// An override set to `folder`; none (its text freed: an emptied string keeps its buffer) for a
// null or empty one.
void SetOverride(std::string& target, const char* folder)
{
    if (folder && folder[0])
        target = NormaliseFolder(folder);
    else
        std::string().swap(target);
}
} // namespace

void SetBundleFolder(const char* folder)
{
    SetOverride(s_BundleFolderOverride, folder);
}

void SetSaveFolder(const char* folder)
{
    SetOverride(s_SaveFolderOverride, folder);
}

std::string BundleFolder()
{
    if (!s_BundleFolderOverride.empty()) return s_BundleFolderOverride;
    if (!g_InitFilePathBuffer)
    {
        s_GameFileFolder = GameFileFolder();
        g_InitFilePathBuffer = true;
    }
    if (!s_GameFileFolder.empty()) return s_GameFileFolder;
    static const std::string folder = NormaliseFolder(DefaultBundleFolder().c_str());
    return folder;
}

void SetGameFile(const char* name)
{
    s_GameFile = name ? name : "";
    g_InitFilePathBuffer = false;
}

std::string SaveFolder()
{
    if (!s_SaveFolderOverride.empty()) return s_SaveFolderOverride;
    return NormaliseFolder((DataHome() + "/" + s_BundleIdentifier).c_str());
}

bool SetBundleIdentifier(const char* identifier)
{
    if (!identifier || !identifier[0]) return false;
    if (std::strcmp(identifier, ".") == 0 || std::strcmp(identifier, "..") == 0) return false;
    if (std::strpbrk(identifier, "/\\")) return false;
    s_BundleIdentifier = identifier;
    return true;
}

std::string BundleIdentifier()
{
    return s_BundleIdentifier;
}
} // namespace LoadSave

const char* sysGetFilePrePend()
{
    const std::string folder = LoadSave::BundleFolder();
    const std::string prefix = folder == "/" ? folder : folder + "/";
    // Reassigned only on a change, so the text handed out earlier stays valid meanwhile.
    if (s_FilePrePend != prefix) s_FilePrePend = prefix;
    return s_FilePrePend.c_str();
}

const char* GetExeName()
{
    static const std::string path = []
    {
        char exe[4096];
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        return length > 0 ? std::string(exe, size_t(length)) : std::string();
    }();
    return path.c_str();
}

const char* sysGetSavePrePend()
{
    const std::string folder = LoadSave::SaveFolder();
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (s_SavePrePend != prefix) s_SavePrePend = prefix;
    return s_SavePrePend.c_str();
}

void AddToWhiteList(std::atomic<QXWhitelistFilename*>& list, const char* path, bool isDirectory)
{
    if (!path || path[0] == '\0') return;
    const std::string normalised = NormaliseFolder(path);
    if (normalised[0] != '/') return;
    auto* entry = new QXWhitelistFilename{list.load(std::memory_order_relaxed), nullptr, isDirectory};
    entry->path = static_cast<char*>(MemoryManager::Alloc(normalised.size() + 1, __FILE__, __LINE__));
    if (!entry->path)
    {
        delete entry;
        return;
    }
    std::memcpy(entry->path, normalised.c_str(), normalised.size() + 1);
    list.store(entry, std::memory_order_release);
}

bool IsFilenameInWhiteList(const std::atomic<QXWhitelistFilename*>& list, const char* path)
{
    return InWhiteList(list, path, false);
}

bool IsDirectoryInWhitelist(const std::atomic<QXWhitelistFilename*>& list, const char* path)
{
    return InWhiteList(list, path, true);
}

void iDeleteDirectory(const char* path)
{
    if (!path) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

namespace LoadSave
{
bool RemoveSaveFile(const char* name)
{
    std::string path;
    if (!name || !MapIntoArea(Area::Save, name, path)) return false;
    struct stat info;
    // Only files: a script's name never removes a folder.
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    if (!StaysInSaveArea(path.c_str()) || ::unlink(path.c_str()) != 0) return false;
    // What killed writes of the file left goes with it.
    RemoveStaleTemporaries(path);
    return true;
}

void SetUp(IniFile*) {}
} // namespace LoadSave

char* GetCurrentDir()
{
    std::string folder;
    std::vector<char> text(256);
    while (!getcwd(text.data(), text.size()))
    {
        if (errno != ERANGE || text.size() > (1u << 20)) return nullptr;
        text.resize(text.size() * 2);
    }
    folder = text.data();
    char* copy = static_cast<char*>(MemoryManager::Alloc(folder.size() + 1, __FILE__, __LINE__));
    if (copy) std::memcpy(copy, folder.c_str(), folder.size() + 1);
    return copy;
}

bool GetFullPathName(const char* name, char* out, int capacity)
{
    if (!out || capacity <= 0) return false;
    out[0] = '\0';
    if (!name) return false;
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text[0] == '~' && (text.size() == 1 || text[1] == '/'))
    {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
        {
            const passwd* entry = getpwuid(getuid());
            home = entry && entry->pw_dir ? entry->pw_dir : "/";
        }
        text = std::string(home) + text.substr(1);
    }
    if (text.empty() || text[0] != '/')
    {
        const char* base =
            g_pWorkingDirectory && g_pWorkingDirectory[0] ? g_pWorkingDirectory : sysGetFilePrePend();
        text = std::string(base) + "/" + text;
    }
    const std::string full = NormaliseFolder(text.c_str());
    // A cut path would name another file.
    if (full.size() >= size_t(capacity)) return false;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return true;
}
