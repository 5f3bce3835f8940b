#pragma once
// Assets by name, as asset_get_index asks for them and the constant lookup and tag names reach them
// (Files/Base/Assets.h). Main thread only.
#include <cstdint>

#include "Files/Base/Assets.h"

// The index of the first asset named `name` (exactly), searching objects, sprites, sounds,
// backgrounds, paths, fonts, timelines, scripts and rooms in that order, with its kind in *type;
// -1 (and eAssetType_Unknown) when none has the name. Registries that do not keep names yet
// (sounds, paths, fonts) and those not built yet (shaders, sequences, animation curves) answer
// none.
int32_t ResourceGetTypeIndex(const char* name, eAssetType* type);

// The name of asset `index` of kind `type` (a table's own text, valid while the asset lives), or
// null when it does not exist or its kind keeps no names here.
const char* ResourceGetName(int32_t index, int32_t type);
