// The file panels scenario on SDL's offscreen window: get_open_filename with a path typed into the
// panel through SDL's queue and confirmed, the path whitelisted and read by the file layer; then
// get_save_filename left with Escape. The chosen file is QX_TWIN_FILE.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/IO/LoadSave.h"
#include "Linux_Runner/Host/Host.h"
#include "Platform/MemoryManager.h"
#include "twin/TwinScenarios.h"

// Named, not anonymous: the twin's sources share unity batches.
namespace twin_file_panels
{
constexpr int32_t kReturn = 36, kEscape = 53;

void PostKey(int32_t key)
{
    HostInput input;
    input.kind = HostInputKind::KeyDown;
    input.key = key;
    Host_PostInput(input);
    input.kind = HostInputKind::KeyUp;
    Host_PostInput(input);
}

void PostText(const char* text)
{
    HostInput input;
    input.kind = HostInputKind::Text;
    std::snprintf(input.text, sizeof input.text, "%s", text);
    Host_PostInput(input);
}

// A file-panel row called as the gate calls it, with text arguments; its text result.
std::string CallPanel(BuiltinRoutine routine, const std::vector<const char*>& texts)
{
    std::vector<OwnedValue> values(texts.size());
    std::vector<RValue> args;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        QXCreateString(&values[i].v, texts[i]);
        args.push_back(values[i].v);
    }
    OwnedValue result;
    routine(result.v, nullptr, nullptr, int(args.size()), args.data());
    const char* text = KIND_RValue(&result.v) == VALUE_STRING ? RValue_Text(&result.v) : nullptr;
    return text ? text : "<not a text>";
}

void Step()
{
    const char* file = std::getenv("QX_TWIN_FILE");
    const std::string chosen = file ? file : "";
    int length = 0;
    char* before = LoadSave::ReadSaveOrBundleFile(chosen.c_str(), &length);
    Twin_Print("readable before %d", before ? 1 : 0);
    MemoryManager::Free(before);

    // Text inputs are split: the host's text events hold a few dozen bytes at most.
    for (size_t at = 0; at < chosen.size(); at += 16)
        PostText(chosen.substr(at, 16).c_str());
    PostKey(kReturn);
    const std::string opened = CallPanel(F_GetOpenFilename, {"Text|*.txt", ""});
    Twin_Print("open %s", opened == chosen ? "chosen" : opened.c_str());
    const QXWhitelistFilename* entry = g_pLoadWhitelist.load();
    Twin_Print("whitelisted %d", entry && entry->path == chosen ? 1 : 0);
    char* bytes = LoadSave::ReadSaveOrBundleFile(chosen.c_str(), &length);
    Twin_Print("read %s", bytes ? std::string(bytes, size_t(length)).c_str() : "nothing");
    MemoryManager::Free(bytes);

    PostKey(kEscape);
    const QXWhitelistFilename* saves = g_pSaveWhitelist.load();
    Twin_Print("save \"%s\" entries %d", CallPanel(F_GetSaveFilename, {"*.*", "x.sav"}).c_str(),
               g_pSaveWhitelist.load() == saves ? 0 : 1);
    New_Room = ROOM_END_GAME;
}
} // namespace twin_file_panels

void Twin_FilePanelsStep()
{
    twin_file_panels::Step();
}
