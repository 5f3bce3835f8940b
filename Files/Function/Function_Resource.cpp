// The asset lookup, the family's registration and its table of rows, whose order fixes the
// function ids compiled code calls.
#include "Files/Function/Function_Resource.h"

#include <cstring>

#include "Files/Background/Background_Functions.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Constant.h"
#include "Files/Code/RefString.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Header.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
// The first index of a table whose entry exists and has the name; -1 when none.
template <int32_t (*Count)(), bool (*Exists)(int32_t), const char* (*Name)(int32_t)>
int32_t FindByName(const char* name)
{
    // The scan tests Exists before it asks for a name, so a gap left by a deleted entry is stepped
    // over and Name is not called for it. Count therefore has to cover the whole range of slots,
    // gaps included: with entries at 0 and 2 and a gap at 1, a count of 2 would hide entry 2. The
    // comparison is case-sensitive and needs a non-null name, which ResourceGetTypeIndex ensures
    // before it calls a registry.
    for (int32_t i = 0; i < Count(); ++i)
        if (Exists(i) && std::strcmp(Name(i), name) == 0) return i;
    // Zero is a valid index, so a miss has to be negative for the caller's test to work.
    return -1;
}

// Pairs one lookup function with the kind to report when that function finds the name. Two entries
// may report the same kind, as the two sound registries do, so the kind alone does not tell which
// table the index belongs to.
struct Registry
{
    eAssetType kind;
    // Must return a negative number for an unknown name and the index otherwise; any value from 0
    // up ends the search in ResourceGetTypeIndex.
    int32_t (*find)(const char* name);
};

// The lookup order: the first registry that knows a name wins.
const Registry kRegistries[] = {
    {eAssetType_Object, Object_Find},
    {eAssetType_Sprite, Sprite_Find},
    {eAssetType_Sound, Sound_Find},
    {eAssetType_Sound, Audio_Find}, // asked only when no legacy sound has the name
    {eAssetType_Background, FindByName<Background_Number, Background_Exists, Background_Name>},
    {eAssetType_Path, Path_Find},
    {eAssetType_Font, Font_Find},
    {eAssetType_Timeline, FindByName<TimeLine_Number, TimeLine_Exists, TimeLine_Name>},
    {eAssetType_Script, Script_Find_Id},
    {eAssetType_Room, Room_Find},
    {eAssetType_Shader, Shader_Find},
    {eAssetType_Sequence, Sequence_Find},
    {eAssetType_AnimCurve, AnimCurve_Find},
};

// Rows registered only under a condition of the loaded data file: the data layout (g_isTarn) or
// the file version (below 800 or from 800). A name registered with two counts, one per version,
// is told apart by its count; -1 matches any count. Every other row is always registered.
enum class Only
{
    // Holds when g_isTarn is false, as for room_set_view.
    OlderLayout,
    // Holds when g_isTarn is true, as for room_set_viewport; with OlderLayout it splits the files
    // in two, with no overlap.
    NewerLayout,
    // Holds up to file version 799.
    Below800,
    // Holds from file version 800 itself, so each version satisfies exactly one of this and
    // Below800.
    From800,
};

// Ties a function name, and if needed one argument count, to the single condition under which its
// row is registered. The layout and version tests are separate values of Only, so one entry cannot
// ask for both.
struct ConditionalRow
{
    // Compared whole and case-sensitively with the row's name; an entry whose name is in no row
    // has no effect.
    const char* name;
    // Matched against the count in the function row, not against the number of arguments a script
    // passes.
    int argc;
    Only only;
};

// Registered takes the first entry that fits, so an entry with -1 placed ahead of a counted one of
// the same name would hide it. Where a name has two counts, its entries carry opposite version
// conditions, so that exactly one of the two rows is registered for a given file. Changing one of
// the pair without the other could leave the name registered twice or not at all.
const ConditionalRow kConditionalRows[] = {
    {"object_get_depth", -1, Only::OlderLayout},
    {"object_set_depth", -1, Only::OlderLayout},
    {"room_set_view", -1, Only::OlderLayout},
    {"room_set_viewport", -1, Only::NewerLayout},
    {"room_get_viewport", -1, Only::NewerLayout},
    {"room_get_camera", -1, Only::NewerLayout},
    {"room_set_camera", -1, Only::NewerLayout},

    {"sprite_set_speed", -1, Only::NewerLayout},
    {"sprite_get_speed_type", -1, Only::NewerLayout},
    {"sprite_get_speed", -1, Only::NewerLayout},
    {"sprite_add", 6, Only::From800},
    {"sprite_add", 8, Only::Below800},
    {"sprite_replace", 7, Only::From800},
    {"sprite_replace", 9, Only::Below800},
    {"sprite_add_alpha", -1, Only::Below800},
    {"sprite_replace_alpha", -1, Only::Below800},
    {"sprite_add_sprite", -1, Only::From800},
    {"sprite_replace_sprite", -1, Only::From800},
    {"sprite_create_from_screen", 8, Only::From800},
    {"sprite_create_from_screen", 10, Only::Below800},
    {"sprite_create_from_surface", 9, Only::From800},
    {"sprite_create_from_surface", 11, Only::Below800},
    {"sprite_add_from_screen", 7, Only::From800},
    {"sprite_add_from_screen", 5, Only::Below800},
    {"sprite_add_from_surface", 8, Only::From800},
    {"sprite_add_from_surface", 6, Only::Below800},
    {"sprite_save_strip", -1, Only::From800},

    {"texture_is_ready", -1, Only::NewerLayout},
    {"texture_prefetch", -1, Only::NewerLayout},
    {"texture_flush", -1, Only::NewerLayout},
    {"texturegroup_get_textures", -1, Only::NewerLayout},
    {"texturegroup_get_sprites", -1, Only::NewerLayout},
    {"texturegroup_get_fonts", -1, Only::NewerLayout},
    {"texturegroup_get_tilesets", -1, Only::NewerLayout},
    {"texture_debug_messages", -1, Only::NewerLayout},
    {"sequence_create", -1, Only::NewerLayout},
    {"sequence_get", -1, Only::NewerLayout},
    {"sequence_exists", -1, Only::NewerLayout},
    {"sequence_destroy", -1, Only::NewerLayout},
    {"sequence_length", -1, Only::NewerLayout},
    {"sequence_fps", -1, Only::NewerLayout},
    {"sequence_loopmode", -1, Only::NewerLayout},
    {"sequence_name", -1, Only::NewerLayout},
    {"sequence_get_length", -1, Only::NewerLayout},
    {"sequence_get_fps", -1, Only::NewerLayout},
    {"sequence_get_loopmode", -1, Only::NewerLayout},
    {"sequence_get_name", -1, Only::NewerLayout},
    {"sequence_get_tracks", -1, Only::NewerLayout},
    {"sequence_get_objects", -1, Only::NewerLayout},
    {"sequence_track_get_name", -1, Only::NewerLayout},
    {"sequence_track_get_type", -1, Only::NewerLayout},
    {"sequence_track_get_animcurves", -1, Only::NewerLayout},
    {"sequence_track_get_numkeyframes", -1, Only::NewerLayout},
    {"sequence_track_get_keyframe", -1, Only::NewerLayout},
    {"sequence_track_get_tracks", -1, Only::NewerLayout},
    {"sequence_track_new", -1, Only::NewerLayout},
    {"sequence_keyframe_new", -1, Only::NewerLayout},
    {"sequence_keyframedata_new", -1, Only::NewerLayout},
    {"sequence_instance_override_object", -1, Only::NewerLayout},
    {"animcurve_create", -1, Only::NewerLayout},
    {"animcurve_get", -1, Only::NewerLayout},
    {"animcurve_exists", -1, Only::NewerLayout},
    {"animcurve_destroy", -1, Only::NewerLayout},
    {"animcurve_get_channel", -1, Only::NewerLayout},
    {"animcurve_channel_evaluate", -1, Only::NewerLayout},
    {"animcurve_channel_new", -1, Only::NewerLayout},
    {"animcurve_point_new", -1, Only::NewerLayout},
    {"background_create_color", 3, Only::From800},
    {"background_create_color", 4, Only::Below800},
    {"background_create_colour", 3, Only::From800},
    {"background_create_colour", 4, Only::Below800},
    {"background_create_gradient", 5, Only::From800},
    {"background_create_gradient", 6, Only::Below800},
    {"background_create_from_screen", 6, Only::From800},
    {"background_create_from_screen", 7, Only::Below800},
    {"background_create_from_surface", 7, Only::From800},
    {"background_create_from_surface", 8, Only::Below800},
    {"background_add", 3, Only::From800},
    {"background_add", 4, Only::Below800},
    {"background_add_alpha", -1, Only::Below800},
    {"background_replace", 4, Only::From800},
    {"background_replace", 5, Only::Below800},
    {"background_replace_alpha", -1, Only::Below800},
    {"background_add_background", -1, Only::From800},
    {"background_replace_background", -1, Only::From800},
};

// Decides whether a row belongs in the table for the loaded data file. Take the two sprite_add
// rows at file version 800: the row with 6 arguments fits the first sprite_add entry, and 800 >=
// 800 keeps it. The row with 8 arguments fails that entry because 6 is not 8, goes on to the next
// one, and is left out because 800 < 800 is false. At version 799 the two answers swap.
bool Registered(const BuiltinFunctionRow& row)
{
    for (const ConditionalRow& condition : kConditionalRows)
    {
        // The sign test looks at the entry's count, not the row's: an entry with -1 fits on the
        // name alone, while any other entry needs equal counts as well.
        if (std::strcmp(condition.name, row.name) != 0 || (condition.argc >= 0 && condition.argc != row.argc))
            continue;
        // Each value of Only returns from its case, so the first fitting entry settles the answer.
        // A value added to the enum without a case here would drop out of the switch, and the loop
        // would carry on as if the entry had not fitted.
        switch (condition.only)
        {
        case Only::OlderLayout:
            return !g_isTarn;
        case Only::NewerLayout:
            return g_isTarn;
        case Only::Below800:
            return g_fileVersion < 800;
        case Only::From800:
            return g_fileVersion >= 800;
        }
    }
    // Reached when no entry fits, so a row is registered unless it is listed. A row that gives a
    // listed name a count with no entry of its own, such as a sprite_add with 7 arguments, would
    // also end here and be registered for every data file.
    return true;
}
} // namespace

// Finds an asset by name across all kinds, returning its index and storing its kind through type.
// Indices are counted per registry, so the index means little without the kind. When nothing is
// found the result is -1 and type is left untouched, so callers give it a starting value first, as
// F_AssetGetType does. The pointer must be valid, since it is written on a hit without a test.
int32_t ResourceGetTypeIndex(const char* name, eAssetType* type)
{
    // The registries compare the name as text, and FindByName would pass a null straight to
    // strcmp.
    if (!name) return -1;
    // Kinds do not share one set of names, so the order matters: if an object and a sprite are
    // both called "door", the object is reported and the sprite cannot be reached by this lookup.
    // Moving an entry of kRegistries changes the answer for such names.
    for (const Registry& registry : kRegistries)
    {
        const int32_t index = registry.find(name);
        // The test is below zero and not below one, since the first asset of a kind has index 0.
        if (index < 0) continue;
        *type = registry.kind;
        return index;
    }
    return -1;
}

// Goes the other way from ResourceGetTypeIndex: the kind picks the table, and the index is looked
// up in that table only. The kind comes in as a plain integer, so any number may be passed; one
// without a case gives null. Callers have to be ready for null, which also stands for an index
// that does not exist. The text is handed back as the table gives it, with no copy made here, so
// the caller has no new string to free.
const char* ResourceGetName(int32_t index, int32_t type)
{
    switch (type)
    {
    // This case sets the pattern for most of the kinds: the existence test runs first, so the name
    // function is not called with an index the table does not hold.
    case eAssetType_Object:
        return Object_Exists(index) ? Object_Name(index) : nullptr;
    case eAssetType_Sprite:
        return Sprite_Exists(index) ? Sprite_Name(index) : nullptr;
    case eAssetType_Room:
        return Room_Exists(index) ? Room_Name(index) : nullptr;
    case eAssetType_Background:
        return Background_Exists(index) ? Background_Name(index) : nullptr;
    case eAssetType_Path:
        return Path_Exists(index) ? Path_Name(index) : nullptr;
    // Goes through Script_Id_Name, the counterpart of the Script_Find_Id used for lookup, so that
    // both directions work on the same script ids.
    case eAssetType_Script:
        return Script_Exists(index) ? Script_Id_Name(index) : nullptr;
    case eAssetType_Font:
        return Font_Exists(index) ? Font_Name(index) : nullptr;
    case eAssetType_Timeline:
        return TimeLine_Exists(index) ? TimeLine_Name(index) : nullptr;
    case eAssetType_Sound:
        return Sound_Exists(index) ? Sound_Name(index) : nullptr;
    case eAssetType_Shader:
        return ShaderExists(index) ? Shader_Name(index) : nullptr;
    // Sequences and animation curves have no existence test here; whatever their name functions
    // give for the index is returned unchanged.
    case eAssetType_Sequence:
        return Sequence_Name(index);
    case eAssetType_AnimCurve:
        return AnimCurve_Name(index);
    default:
        return nullptr; // kinds without a table of names in this runner
    }
}

namespace Function_Resource
{
// Stores a text answer in a routine's result slot. It sits in a named namespace, outside the
// unnamed one that holds the helpers above, so that other sources can link to it.
void ReplaceText(RValue& result, const char* text)
{
    QXCreateString(&result, text);
}
} // namespace Function_Resource

// Leaves the whole answer to Code_Constant_Find, which receives the result slot itself. No default
// is stored here, so what a script gets for an unknown name is decided there and not in this
// routine.
BUILTIN_ROUTINE(F_AssetGetIndex)
{
    ArgumentView a(argc, args);
    // The assets first, then the constants, newest first, with their own kinds.
    Code_Constant_Find(a.String(0), &result);
}

// Unlike F_AssetGetIndex, asks the asset registries alone, so the name of a constant that is not
// an asset gives the unknown kind. The index found is dropped, because only the kind is wanted.
BUILTIN_ROUTINE(F_AssetGetType)
{
    ArgumentView a(argc, args);
    // The starting value doubles as the answer for a miss, because ResourceGetTypeIndex writes the
    // kind only when it finds the name.
    eAssetType type = eAssetType_Unknown;
    ResourceGetTypeIndex(a.String(0), &type);
    // The kind reaches the script as an ordinary real number, a sound giving the same one whether
    // the legacy or the audio registry knew it.
    ReplaceReal(&result, type);
}

// Stands in for four names: sprite_add_sprite, sprite_replace_sprite, background_add_background
// and background_replace_background. It reads no argument, which lets it serve rows with counts of
// 1 and 2 alike. All four are From800 entries, so below version 800 the names are not registered
// at all.
BUILTIN_ROUTINE(F_ResourceUnsupported)
{
    dbg_csol->Output("unsupported function\n");
    // Scripts see -1 and carry on; the call raises no error of its own.
    ReplaceReal(&result, -1);
}

// Walks the rows in order and adds those that suit the loaded file. g_isTarn and g_fileVersion
// must hold their final values before this runs, because the choice is made once per row here and
// is not revisited when they change.
void InitResourceFunctions()
{
    // Stops at the first null name, so a null row anywhere but at the end would cut off every row
    // behind it.
    for (const BuiltinFunctionRow* row = g_ResourceFunctionRows; row->name; ++row)
    {
        // A row left out leaves no gap, so the rows behind it move up. In the older layout
        // object_get_depth is added between object_get_persistent and object_get_mask; in the
        // newer one object_get_mask directly follows object_get_persistent. A wrong condition
        // therefore shifts the place of each later function, not just the one it names.
        if (Registered(*row)) Function_Add(row->name, row->routine, row->argc, true);
    }
}

// The rows: the lookup; object types; scripts; sprites; texture prefetch, flush and groups;
// backgrounds; fonts; sound assets and timelines; paths; stored rooms; sequences and animation
// curves; asset tags. Several
// names share a routine; a name registered with two counts has a row for each data-file
// generation. A null name ends them.
extern const BuiltinFunctionRow g_ResourceFunctionRows[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},

    {"object_exists", F_ObjectExists, 1},
    {"object_name", F_ObjectGetName, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_collisions", F_ObjectSetCollisions, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},

    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},

    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_name", F_SpriteGetName, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteClearResult, 2},
    {"sprite_set_cache_size_ext", F_SpriteClearResult, 3},
    {"sprite_get_tpe", F_SpriteClearResult, 2},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},

    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add", F_SpriteAdd, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_replace", F_SpriteReplace, 9},
    {"sprite_add_alpha", F_SpriteAddAlpha, 6},
    {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7},
    {"sprite_add_sprite", F_ResourceUnsupported, 1},
    {"sprite_replace_sprite", F_ResourceUnsupported, 2},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 5},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 6},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},

    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    {"background_prefetch", F_BackgroundPrefetch, 1},
    {"background_flush", F_BackgroundFlush, 1},
    {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1},
    {"background_flush_multi", F_BackgroundFlushMulti, 1},
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_TextureGroupGetTextures, 1},
    {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1},
    {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1},
    {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},

    {"background_exists", F_BackgroundExists, 1},
    {"background_name", F_BackgroundGetName, 1},
    {"background_get_name", F_BackgroundGetName, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColor, 3},
    {"background_create_color", F_BackgroundCreateColor, 4},
    {"background_create_colour", F_BackgroundCreateColor, 3},
    {"background_create_colour", F_BackgroundCreateColor, 4},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_create_gradient", F_BackgroundCreateGradient, 6},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 7},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 8},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add", F_BackgroundAdd, 4},
    {"background_add_alpha", F_BackgroundAddAlpha, 2},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_replace", F_BackgroundReplace, 5},
    {"background_replace_alpha", F_BackgroundReplaceAlpha, 3},
    {"background_add_background", F_ResourceUnsupported, 1},
    {"background_replace_background", F_ResourceUnsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},

    {"font_exists", F_FontExists, 1},
    {"font_name", F_FontGetName, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_set_dynamic_texture_size", F_FontSetDynamicTextureSize, 1},
    {"font_get_dynamic_texture_size", F_FontGetDynamicTextureSize, 0},
    {"font_set_cache_size", F_FontSetCacheSize, 2},

    {"sound_exists", F_SoundExists, 1},
    {"sound_name", F_SoundGetName, 1},
    {"sound_get_name", F_SoundGetName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
    {"audio_delete", F_SoundDelete, 1},
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_name", F_TimeLineGetName, 1},
    {"timeline_get_name", F_TimeLineGetName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},

    {"path_exists", F_PathExists, 1},
    {"path_name", F_PathGetName, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},

    {"room_exists", F_RoomExists, 1},
    {"room_name", F_RoomGetName, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColor, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColor, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},

    {"sequence_create", F_SequenceCreate, 0},
    {"sequence_get", F_SequenceGet, 1},
    {"sequence_exists", F_SequenceExists, 1},
    {"sequence_destroy", F_SequenceDestroy, 1},
    {"sequence_length", F_SequenceLength, 2},
    {"sequence_fps", F_SequenceFps, 2},
    {"sequence_loopmode", F_SequenceLoopmode, 2},
    {"sequence_name", F_SequenceName, 2},
    {"sequence_get_length", F_SequenceGetLength, 1},
    {"sequence_get_fps", F_SequenceGetFps, 1},
    {"sequence_get_loopmode", F_SequenceGetLoopmode, 1},
    {"sequence_get_name", F_SequenceGetName, 1},
    {"sequence_get_tracks", F_SequenceGetTracks, 1},
    {"sequence_get_objects", F_SequenceGetObjects, 1},
    {"sequence_track_get_name", F_SequenceTrackGetName, 1},
    {"sequence_track_get_type", F_SequenceTrackGetType, 1},
    {"sequence_track_get_animcurves", F_SequenceTrackGetAnimCurves, 1},
    {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumKeyframes, 1},
    {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe, 2},
    {"sequence_track_get_tracks", F_SequenceTrackGetTracks, 1},
    {"sequence_track_new", F_SequenceTrackNew, 1},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", F_SequenceKeyframeDataNew, 1},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3},
    {"animcurve_create", F_AnimCurveCreate, 0},
    {"animcurve_get", F_AnimCurveGet, 1},
    {"animcurve_exists", F_AnimCurveExists, 1},
    {"animcurve_destroy", F_AnimCurveDestroy, 1},
    {"animcurve_get_channel", F_AnimCurveGetChannel, 2},
    {"animcurve_channel_evaluate", F_AnimCurveChannelEvaluate, 2},
    {"animcurve_channel_new", F_AnimCurveChannelNew, 0},
    {"animcurve_point_new", F_AnimCurvePointNew, 0},

    {"tag_get_asset_ids", F_TagGetAssetIds, 2},
    {"tag_get_assets", F_TagGetAssets, 1},
    {"asset_get_tags", F_AssetGetTags, 1},
    {"asset_add_tags", F_AssetAddTags, 2},
    {"asset_remove_tags", F_AssetRemoveTags, 2},
    {"asset_has_tags", F_AssetHasTags, 2},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2},
    {"asset_clear_tags", F_AssetClearTags, 1},
    {nullptr, nullptr, 0},
};
