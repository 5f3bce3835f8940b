#pragma once
// The resource built-ins: the asset lookup by name across every registry, and the rows that
// query and change object types, scripts, sprites, texture residency and groups, backgrounds,
// fonts, sound assets, timelines, stored rooms and asset tags.
// The lookups serve the constant lookup and the tag names below this layer (Files/Base/Assets.h).
// Main thread only.
#include <cstdint>

#include "Files/Base/Assets.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC_Entries.h"

// The index of the first asset named `name` (exactly), asking objects, sprites, legacy sounds,
// audio assets (only when no legacy sound has the name), backgrounds, paths, fonts, timelines,
// scripts, rooms, shaders, sequences and animation curves in that order; a script answers its id
// (100000 + its slot) and matches its stored name with or without the leading "ksc_Script_".
// The kind goes to *type; -1, with *type left as the caller set it, when none has the name. Paths
// keep no names in this runner and answer none.
int32_t ResourceGetTypeIndex(const char* name, eAssetType* type);

// The name of asset `index` of kind `type` (the registry's own text, valid while the asset
// lives), or null when it does not exist or its kind keeps no names here. Kind 2 names legacy
// sounds only; kind 6 takes a script's slot or its id.
const char* ResourceGetName(int32_t index, int32_t type);

// Registers the family's rows in their fixed order; the conditional rows only when their
// condition holds. By layout: "object_get_depth", "object_set_depth" and "room_set_view" for the
// older (g_isTarn clear); the viewport and camera rows of rooms, the sprite speed rows and the
// texture and texture-group rows for the newer. By file version (g_fileVersion): below 800 the
// older argument counts of the sprite and background rows made from files, colours, the screen
// and surfaces, and the "_alpha" sprite and background rows; from 800 their newer counts,
// "sprite_save_strip" and the four unsupported sprite and background rows. Once, at start-up,
// after the file family.
void InitResourceFunctions();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_ResourceFunctionRows[];
