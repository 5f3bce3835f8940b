// Name mapping is purely lexical: the name is resolved component by component against the area's
// folder, so no name from a script can reach a path outside the area through "..", an absolute
// path or '\' separators.
#include "Files/IO/LoadSave.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0) return "assets";
    exe[length] = '\0';
    std::string path(exe);
    const size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
    return path + "/assets";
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

// Maps `name` into `folder`; false when the name is refused.
bool MapIntoArea(const std::string& folder, const char* name, bool bundleRule, std::string& result)
{
    std::string text(name);
    for (char& c : text)
        if (c == '\\') c = '/';

    std::vector<std::string_view> parts;
    if (!text.empty() && text[0] == '/')
    {
        // An absolute name is accepted only when it lies inside the area.
        if (!ResolveComponents(text, parts)) return false;
        std::vector<std::string_view> area;
        if (folder.empty() || folder[0] != '/' || !ResolveComponents(folder, area)) return false;
        if (parts.size() <= area.size()) return false;
        for (size_t i = 0; i < area.size(); ++i)
            if (parts[i] != area[i]) return false;
        parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(area.size()));
    }
    else if (!ResolveComponents(text, parts))
    {
        return false;
    }
    // The area itself is not a file of the area.
    if (parts.empty()) return false;

    std::string inside = JoinComponents(parts);
    if (bundleRule)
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

int WriteMapped(char* out, int capacity, const char* name, const std::string& folder, bool bundleRule)
{
    if (!out || capacity <= 0) return -1;
    out[0] = '\0';
    if (!name) return -1;
    std::string path;
    // A cut path would name a different file, so a path that does not fit is refused.
    if (!MapIntoArea(folder, name, bundleRule, path) || path.size() >= size_t(capacity)) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}
} // namespace

namespace LoadSave
{
int _GetSaveFileName(char* out, int capacity, const char* name)
{
    return WriteMapped(out, capacity, name, SaveFolder(), false);
}

int _GetBundleFileName(char* out, int capacity, const char* name)
{
    return WriteMapped(out, capacity, name, BundleFolder(), true);
}

bool SaveFileExists(const char* name)
{
    std::string path;
    return name && MapIntoArea(SaveFolder(), name, false, path) && PathExists(path);
}

bool BundleFileExists(const char* name)
{
    std::string path;
    return name && MapIntoArea(BundleFolder(), name, true, path) && PathExists(path);
}

void SetBundleFolder(const char* folder)
{
    s_BundleFolderOverride = folder && folder[0] ? NormaliseFolder(folder) : std::string();
}

void SetSaveFolder(const char* folder)
{
    s_SaveFolderOverride = folder && folder[0] ? NormaliseFolder(folder) : std::string();
}

std::string BundleFolder()
{
    if (!s_BundleFolderOverride.empty()) return s_BundleFolderOverride;
    static const std::string folder = NormaliseFolder(DefaultBundleFolder().c_str());
    return folder;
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

void iDeleteDirectory(const char* path)
{
    if (!path) return;
    std::error_code error;
    std::filesystem::remove_all(path, error);
}
