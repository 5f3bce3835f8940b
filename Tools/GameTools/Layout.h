#pragma once
// What the game's code and data must agree on, worked out once from the manifest: the rows of
// the compiled-code table, the script slots and ids, the script variable ids and the sprite
// indices. Both the table generator and the packer input are written from this one layout.
//
// Rows: a script with a fixed row keeps it (its global-script wrapper there, its body in the next
// row); every other script (a wrapper and body pair), then every object event in object and
// event order, takes the first free place, so rows left free between fixed ones are filled in
// manifest order. A script's slot in the script table is its body's row (the other slots are
// empty), and its id is 100000 + that row. The global-script list runs the wrappers in row order.
//
// Variables: every script variable name (the manifest's variables and reserved names, and each
// script's name, which its wrapper binds) sorted without regard to case, ids from 100000; then
// the built-in variables the code names (id -1 until the runtime binds them).
//
// Sprites: a sprite with a fixed index keeps it; the others take the free indices in manifest
// order.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/GameTools/Manifest.h"

struct CodeRow
{
    enum class Kind
    {
        Wrapper, // ksc_GlobalScript_<script>
        Body,    // ksc_Script_<script>
        Event,   // ksc_Object_<object>_<event>
    };
    Kind kind = Kind::Event;
    std::string function; // the compiled function's name
    int32_t script = -1;  // index into Manifest::scripts (wrapper, body)
    int32_t object = -1;  // index into Manifest::objects (event)
    int32_t event = -1;   // index into the object's events
};

struct GameLayout
{
    std::vector<CodeRow> rows;          // row n = code entry n
    std::vector<int32_t> scriptBodyRow; // per manifest script
    std::vector<int32_t> wrapperRows;   // the global-script list, in row order
    std::vector<std::string> variables; // ids 100000 + position
    std::vector<int32_t> spriteIndex;   // per manifest sprite
    int32_t spriteSlots = 0;            // one past the largest sprite index
    std::vector<int32_t> eventRow;      // per object event, flattened in object order (see EventRowOf)

    // The row of object `object`'s event `event`.
    int32_t EventRowOf(const Manifest& manifest, int32_t object, int32_t event) const;
    // The variable id of `name` (exact spelling), or -1.
    int32_t VariableId(const std::string& name) const;
    // The sprite index of the sprite named `name`, or -1.
    int32_t SpriteIndexOf(const Manifest& manifest, const std::string& name) const;
};

constexpr int32_t kFirstScriptVariableId = 100000;
constexpr int32_t kFirstScriptId = 100000;

// Works out the layout. False with `error` set when fixed rows or sprite indices collide.
bool Layout_Make(const Manifest& manifest, GameLayout& out, std::string& error);

// "ksc_Object_<object>_<event>".
std::string EventFunctionName(const ManifestObject& object, const ManifestEvent& event);
