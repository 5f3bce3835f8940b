#pragma once
// Assets by name, as asset_get_index and the constant lookup ask for them. Main thread only.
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

// The index of the first asset named `name` (exactly), searching objects, sprites, sounds,
// backgrounds, paths, fonts, timelines, scripts and rooms in that order, with its kind in *type;
// -1 (and eAssetType_Unknown) when none has the name. Registries that do not keep names yet
// (sounds, paths, fonts) and those not built yet (shaders, sequences, animation curves) answer
// none.
int32_t ResourceGetTypeIndex(const char* name, eAssetType* type);

// The name of asset `index` of kind `type` (a table's own text, valid while the asset lives), or
// null when it does not exist or its kind keeps no names here.
const char* ResourceGetName(int32_t index, int32_t type);
