/*
 * Asks for a path in a loop: the preset text fills the input panel, the answer is resolved to a
 * full path, and that path is tested. A refused answer becomes the next round's field text, so the
 * user corrects it instead of typing it again. Preset, resolve and test steps stand apart from the
 * panel and keep no state between calls. Installing the hooks is what connects this loop and the
 * message window to g_DialogShell.
 */
#include "Linux_Runner/FilePanels.h"

#include <strings.h>

#include <climits>
#include <filesystem>

#include "Platform/MemoryManager.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/FilePath.h"
#include "Linux_Runner/DialogPanels.h"

namespace
{
bool Given(const char* text)
{
    return text && *text;
}
} // namespace

bool FilePanel_Accepts(bool save, const std::string& path, const std::vector<std::string>& extensions)
{
    // Applies to both panels and precedes the extension test, so a folder named "maps.txt" is
    // refused even where "txt" is allowed.
    if (path.empty() || DirectoryExists(path.c_str())) return false;
    if (!FilePanel_Allowed(path, extensions)) return false;
    std::error_code error;
    // Saving needs no existing file. The error_code overload turns a failed lookup into false
    // instead of an exception.
    return save || std::filesystem::is_regular_file(path, error);
}

std::string FilePanel_Preset(const char* defaultName, const char* directory)
{
    const std::string name = defaultName ? defaultName : "";
    if (!Given(directory)) return name;
    std::string preset = directory;
    // back() needs a non-empty string, which Given has ensured. "/home/a" with "b.txt" gives
    // "/home/a/b.txt"; without a default name the field starts as "/home/a/".
    if (preset.back() != '/') preset += '/';
    return preset + name;
}

std::string FilePanel_Resolve(const std::string& entry, const char* directory)
{
    if (entry.empty()) return "";
    std::string path = entry;
    // Entries starting with '/', '\' or '~' skip the join and reach GetFullPathName as typed.
    if (path[0] != '/' && path[0] != '\\' && path[0] != '~')
    {
        const std::string base = Given(directory) ? directory : sysGetSavePrePend();
        path = base + "/" + path;
    }
    char full[PATH_MAX];
    return GetFullPathName(path.c_str(), full, sizeof full) ? full : "";
}

bool FilePanel_Allowed(const std::string& path, const std::vector<std::string>& extensions)
{
    if (extensions.empty()) return true;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& extension : extensions)
    {
        if (extension == "*") return true;
        // Counts the dot too: for "txt" it is 4, so "a.txt" (5 characters) can match, while a bare
        // ".txt" (4) cannot.
        const size_t length = extension.size() + 1;
        if (name.size() > length && name[name.size() - length] == '.' &&
            strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0)
            return true;
    }
    return false;
}

std::string FilePanel_Run(bool save, const char* defaultName, const char* directory, const char* title,
                          const std::vector<std::string>& extensions)
{
    std::string entry = FilePanel_Preset(defaultName, directory);
    const char* caption = save ? "Save" : "Open";
    for (;;)
    {
        char* answer = nullptr;
        const bool shown = InputQuery::Input(caption, Given(title) ? title : caption, entry.c_str(), &answer);
        // Copied before the buffer is freed; a refused entry then shows again as typed.
        entry = answer ? answer : "";
        MemoryManager::Free(answer);
        // Cancel and Escape answer the empty text.
        if (!shown || entry.empty()) return "";
        const std::string path = FilePanel_Resolve(entry, directory);
        if (FilePanel_Accepts(save, path, extensions)) return path;
    }
}

void FilePanels_Install()
{
    g_DialogShell.showMessageExt = Message_ShowMessage;
    g_DialogShell.setMessageBackground = Message_SetBackground;
    g_DialogShell.setMessageButtonSprite = Message_SetButtonSprite;
    g_DialogShell.filePanel = FilePanel_Run;
}
