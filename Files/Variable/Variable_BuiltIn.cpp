/*
 * Builds the table of built-in variables and answers lookups between names and ids. A variable's
 * id is its row number, so the order of registration decides it: the instance list goes first,
 * then the global list, then the rows a platform hook may add. For each listed name the accessors
 * are searched for in the family tables and handed to Variable_BuiltIn_Add, which fills the next
 * row and enters the name in the hash index. The table, its row count and the index must change
 * together, which is why initialisation resets all three before it registers anything.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "Files/Base/TextUtils.h"
#include "Files/Code/RefString.h"

// Rows below builtin_numb are in use and own a heap copy of their name; a row's position is the
// variable's id.
BuiltinVariableEntry builtin_variables[kMaxBuiltinVariables];
int32_t builtin_numb = 0;
BuiltinVariableHooks g_BuiltinVariableHooks{};

BuiltinVariableHooks BuiltinVariableHooks::Default()
{
    return {};
}
// The first id of the global list, taken from the row count once the instance rows are in: 89
// instance names fill ids 0 to 88, so "argument_relative" gets 89 and "argument" 90.
int32_t g_nStartGlobalVariables = 0;
CHashMap<const char*, int, 7>* g_builtinVarLookup = nullptr;

namespace
{
// The name index lives from first use to exit.
struct BuiltinLookupOwner
{
    ~BuiltinLookupOwner()
    {
        // The pointer is cleared as well as freed, so a lookup made later during exit returns -1
        // instead of reading a deleted map.
        delete g_builtinVarLookup;
        g_builtinVarLookup = nullptr;
    }
} s_lookupOwner;

// Variable ids 0-88, in order.
const char* const kInstanceRowOrder[] = {
    "x",
    "y",
    "xprevious",
    "yprevious",
    "xstart",
    "ystart",
    "hspeed",
    "vspeed",
    "direction",
    "speed",
    "friction",
    "gravity",
    "gravity_direction",
    "in_collision_tree",
    "object_index",
    "id",
    "alarm",
    "solid",
    "visible",
    "persistent",
    "depth",
    "bbox_left",
    "bbox_right",
    "bbox_top",
    "bbox_bottom",
    "sprite_index",
    "image_index",
    "image_single",
    "image_number",
    "sprite_width",
    "sprite_height",
    "sprite_xoffset",
    "sprite_yoffset",
    "image_xscale",
    "image_yscale",
    "image_angle",
    "image_alpha",
    "image_blend",
    "image_speed",
    "mask_index",
    "path_index",
    "path_position",
    "path_positionprevious",
    "path_speed",
    "path_scale",
    "path_orientation",
    "path_endaction",
    "timeline_index",
    "timeline_position",
    "timeline_speed",
    "timeline_running",
    "timeline_loop",
    "async_load",
    "event_data",
    "iap_data",
    "phy_rotation",
    "phy_position_x",
    "phy_position_y",
    "phy_angular_velocity",
    "phy_linear_velocity_x",
    "phy_linear_velocity_y",
    "phy_speed_x",
    "phy_speed_y",
    "phy_angular_damping",
    "phy_linear_damping",
    "phy_bullet",
    "phy_fixed_rotation",
    "phy_active",
    "phy_mass",
    "phy_inertia",
    "phy_com_x",
    "phy_com_y",
    "phy_speed",
    "phy_dynamic",
    "phy_kinematic",
    "phy_sleeping",
    "phy_position_xprevious",
    "phy_position_yprevious",
    "phy_collision_points",
    "phy_collision_x",
    "phy_collision_y",
    "phy_col_normal_x",
    "phy_col_normal_y",
    "display_aa",
    "delta_time",
    "webgl_enabled",
    "layer",
    "in_sequence",
    "sequence_instance",
};

// Variable ids from g_nStartGlobalVariables on, in order (the platform rows follow them).
const char* const kGlobalRowOrder[] = {
    "argument_relative",
    "argument",
    "argument0",
    "argument1",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument_count",
    "debug_mode",
    "pointer_invalid",
    "pointer_null",
    "undefined",
    "NaN",
    "infinity",
    "room",
    "room_first",
    "room_last",
    "transition_kind",
    "transition_steps",
    "score",
    "lives",
    "health",
    "game_id",
    "game_guid",
    "game_display_name",
    "game_project_name",
    "game_save_id",
    "working_directory",
    "temp_directory",
    "program_directory",
    "instance_count",
    "instance_id",
    "room_width",
    "room_height",
    "room_caption",
    "room_speed",
    "room_persistent",
    "background_color",
    "background_showcolor",
    "background_colour",
    "background_showcolour",
    "background_visible",
    "background_foreground",
    "background_index",
    "background_x",
    "background_y",
    "background_width",
    "background_height",
    "background_htiled",
    "background_vtiled",
    "background_xscale",
    "background_yscale",
    "background_hspeed",
    "background_vspeed",
    "background_blend",
    "background_alpha",
    "view_enabled",
    "view_current",
    "view_visible",
    "view_xview",
    "view_yview",
    "view_wview",
    "view_hview",
    "view_xport",
    "view_yport",
    "view_wport",
    "view_hport",
    "view_angle",
    "view_hborder",
    "view_vborder",
    "view_hspeed",
    "view_vspeed",
    "view_object",
    "view_surface_id",
    "view_camera",
    "mouse_x",
    "mouse_y",
    "mouse_button",
    "mouse_lastbutton",
    "keyboard_key",
    "keyboard_lastkey",
    "keyboard_lastchar",
    "keyboard_string",
    "cursor_sprite",
    "show_score",
    "show_lives",
    "show_health",
    "caption_score",
    "caption_lives",
    "caption_health",
    "fps",
    "fps_real",
    "current_time",
    "current_year",
    "current_month",
    "current_day",
    "current_weekday",
    "current_hour",
    "current_minute",
    "current_second",
    "event_type",
    "event_number",
    "event_object",
    "event_action",
    "secure_mode",
    "error_occurred",
    "error_last",
    "application_surface",
    "font_texture_page_size",
};

// Searched in this order by RegisterByName. The order of the families and of the rows inside them
// has no effect on ids, which come from the two name lists above.
const BuiltinVariableFamily* const kFamilies[] = {
    &g_ArgumentVariables, &g_InstanceVariables, &g_RoomVariables,
    &g_SpriteVariables,   &g_PhysicsVariables,  &g_GameVariables,
};

// Registers the family row of `name`; every name of the order lists has exactly one.
void RegisterByName(const char* name)
{
    // The first match ends the search, so one call adds at most one row.
    for (const BuiltinVariableFamily* family : kFamilies)
        for (int32_t i = 0; i < family->count; ++i)
            if (std::strcmp(family->rows[i].name, name) == 0)
            {
                const BuiltinVariableRow& row = family->rows[i];
                Variable_BuiltIn_Add(row.name, row.getter, row.setter);
                return;
            }
    // A name without accessors would add no row, and each name after it would get an id one too
    // low, so the lists and the family tables must be changed together.
    assert(!"a built-in variable of the order lists has no accessors");
}
} // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinVariableAccessor getter, BuiltinVariableAccessor setter)
{
    // When the table is full the new variable is reported and dropped; the rows already there and
    // the index stay as they were.
    if (builtin_numb >= kMaxBuiltinVariables)
    {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& row = builtin_variables[builtin_numb];
    // Frees a name still held by this row before its pointer is overwritten, which would otherwise
    // leak the old copy.
    QXStrFree(row.name);
    row.name = QXStrDup(name);
    row.getter = getter;
    row.setter = setter;
    // A variable is read-only exactly when it has no setter; CreateNameFile prints its mark from
    // this flag.
    row.settable = setter != nullptr;
    // Covers a call made before INITIALIZE_Variable_BuiltIn has created the index.
    if (!g_builtinVarLookup) g_builtinVarLookup = new CHashMap<const char*, int, 7>();
    // Stores the count before it is raised, which is the id of the row just filled.
    g_builtinVarLookup->Insert(name, builtin_numb);
    ++builtin_numb;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (!g_builtinVarLookup || !name) return -1;
    int* row = g_builtinVarLookup->FindCheckKey(name);
    // An unknown name has to give -1, because 0 is a real id, that of "x".
    return row ? *row : -1;
}

const char* Variable_BuiltIn_Find_Name(int32_t id)
{
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(id);
    // Both a missing row and a row without a name give the placeholder, so the caller gets text in
    // either case.
    if (!row || !row->name) return "<unknown built-in variable>";
    return row->name;
}

void INITIALIZE_Variable_BuiltIn()
{
    // The old index goes with the old rows; kept, it could still answer with ids from the previous
    // registration.
    delete g_builtinVarLookup;
    g_builtinVarLookup = new CHashMap<const char*, int, 7>();
    for (BuiltinVariableEntry& row : builtin_variables)
    {
        // Each name is freed before the row is reset, since the reset drops the only pointer the
        // table has to it. The loop covers the whole array, not just the rows in use.
        QXStrFree(row.name);
        row = BuiltinVariableEntry{};
    }
    builtin_numb = 0;
    // The instance rows must come first: InitGlobalVariables takes the current row count as the
    // start of the global ids.
    InitLocalVariables();
    InitGlobalVariables();
}

void InitLocalVariables()
{
    for (const char* name : kInstanceRowOrder)
        RegisterByName(name);
}

void InitGlobalVariables()
{
    g_nStartGlobalVariables = builtin_numb;
    for (const char* name : kGlobalRowOrder)
        RegisterByName(name);
    // Platform rows come last, so whatever the hook adds cannot move the ids of the listed names.
    // Without a hook the table ends with the global list.
    if (g_BuiltinVariableHooks.addPlatformRows) g_BuiltinVariableHooks.addPlatformRows();
}

// Writes one name per line in id order, so id 0 is on the first line, and puts a "*" after the
// name of a read-only variable. If the file can't be opened, nothing is written or reported.
void CreateNameFile()
{
    FILE* file = std::fopen("vnames.txt", "wt");
    if (!file) return;
    for (int32_t id = 0; id < builtin_numb; ++id)
    {
        const BuiltinVariableEntry& row = builtin_variables[id];
        // A row without a name still gets its line, which keeps line positions in step with ids.
        std::fprintf(file, row.settable ? "%s\n" : "%s*\n", row.name ? row.name : "");
    }
    std::fclose(file);
}
