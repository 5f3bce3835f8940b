// Bundle information keys ("assets/bundle.ini" beside the executable, with compiled-in defaults)
// and user defaults ("defaults.ini" in the save area), shared by every window backend.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/IO/LoadSave.h"
#include "Linux_Runner/Host/Host.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr const char* kBundleSection = "Bundle";
constexpr const char* kDefaultsFile = "defaults.ini";
constexpr const char* kDefaultsSection = "UserDefaults";

struct DefaultKey
{
    const char* key;
    const char* value;
};
constexpr DefaultKey kBundleDefaults[] = {
    {"CFBundleIdentifier", "com.quixal.runner"},
    {"CFBundleName", "Runner"},
    {"CFBundleShortVersionString", "1.0"},
};

std::unique_ptr<IniFile> s_bundle;

// Parses the bundle file on first use and keeps the result, an empty one too when the file is
// missing or unreadable. A file added later is not seen until Host_SetBundleText(nullptr) drops
// the cached copy.
IniFile& Bundle()
{
    if (s_bundle) return *s_bundle;
    s_bundle = std::make_unique<IniFile>();
    const std::string path = Host_ResourcePath("bundle.ini");
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return *s_bundle; // no file: the defaults
    if (char* text = LoadSave::_ReadFile(path.c_str(), nullptr))
    {
        s_bundle->SetText(text);
        MemoryManager::Free(text);
    }
    return *s_bundle;
}

// The defaults file's text (engine heap), null when there is none.
char* ReadDefaults()
{
    return LoadSave::SaveFileExists(kDefaultsFile) ? LoadSave::ReadSaveFile(kDefaultsFile, nullptr) : nullptr;
}
} // namespace

std::string Host_ResourcePath(const char* name)
{
    const std::string exe(GetExeName());
    const size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/assets/" + name;
}

const char* Host_BundleValue(const char* key)
{
    if (!key) return nullptr;
    // The file wins over the table key by key, so a bundle.ini that sets only CFBundleName still
    // gets the compiled-in version 1.0.
    if (const char* value = Bundle().ReadString(kBundleSection, key, nullptr)) return value;
    for (const DefaultKey& row : kBundleDefaults)
        if (std::strcmp(row.key, key) == 0) return row.value;
    return nullptr;
}

// Replaces the cached bundle without touching the file; null clears it, and the next lookup reads
// the file again.
void Host_SetBundleText(const char* text)
{
    s_bundle.reset();
    if (!text) return;
    s_bundle = std::make_unique<IniFile>();
    s_bundle->SetText(text);
}

std::string Host_UserDefault(const char* key)
{
    char* text = ReadDefaults();
    if (!text) return "";
    IniFile defaults;
    defaults.SetText(text);
    MemoryManager::Free(text);
    const char* value = defaults.ReadString(kDefaultsSection, key, "");
    // Copied out because `defaults` ends with this call. A missing file and a missing key both
    // give an empty string.
    return value ? value : "";
}

// Reads the whole file, changes one key and writes everything back, so the other defaults survive.
bool Host_SetUserDefault(const char* key, const char* value)
{
    IniFile defaults;
    if (char* text = ReadDefaults())
    {
        defaults.SetText(text);
        MemoryManager::Free(text);
    }
    if (!defaults.SetKey(kDefaultsSection, key, value)) return false;
    char* text = defaults.WriteIniFile();
    const bool written = text && LoadSave::WriteFile(kDefaultsFile, text, int(std::strlen(text)));
    MemoryManager::Free(text);
    return written;
}
