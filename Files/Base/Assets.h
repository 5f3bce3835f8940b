#pragma once
// Assets by kind and name, as modules below the resource built-ins reach them (the constant
// lookup, tag names). The lookups are served by the resource built-ins (Function_Resource.h);
// g_AssetHooks starts as Default() and start-up installs them (Run_InstallHooks). Main thread
// only.
#include <cstdint>

// Asset kinds (the values of the asset_* constants).
enum eAssetType : int32_t
{
    eAssetType_Unknown = -1,
    eAssetType_Object = 0,
    eAssetType_Sprite = 1,
    eAssetType_Sound = 2,
    eAssetType_Room = 3,
    eAssetType_Background = 4,
    eAssetType_Path = 5,
    eAssetType_Script = 6,
    eAssetType_Font = 7,
    eAssetType_Timeline = 8,
    eAssetType_Shader = 10,
    eAssetType_Sequence = 11,
    eAssetType_AnimCurve = 12,
};

struct AssetHooks
{
    // The index of the first asset named `name`, its kind in *type; -1 when none
    // (ResourceGetTypeIndex).
    int32_t (*findIndex)(const char* name, eAssetType* type) = nullptr;
    // The name of asset `index` of kind `type`, or null (ResourceGetName).
    const char* (*nameOf)(int32_t index, int32_t type) = nullptr;

    // No assets: no name finds one, no asset has a name.
    static AssetHooks Default();
};
extern AssetHooks g_AssetHooks;

// The lookups through the installed hooks: -1 (kind unknown) and null without them.
inline int32_t Asset_FindIndex(const char* name, eAssetType* type)
{
    *type = eAssetType_Unknown;
    return g_AssetHooks.findIndex ? g_AssetHooks.findIndex(name, type) : -1;
}
inline const char* Asset_Name(int32_t index, int32_t type)
{
    return g_AssetHooks.nameOf ? g_AssetHooks.nameOf(index, type) : nullptr;
}
