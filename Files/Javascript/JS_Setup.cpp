// The environment of script-object projects: the set-up order, the global object's standard
// properties, the vt object, the resource object, and the accessors of built-in variables.
#include <cstring>
#include <limits>

#include "Files/Background/Background_Main.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Constant.h"
#include "Files/Code/Function.h"
#include "Files/Font/Font_Main.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Global.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
// Attribute value for properties that scripts should see when they enumerate an object. Entries
// added with 0 instead, such as "length" or "NaN", carry no enumerable flag.
constexpr uint32_t kEnumerable = VALUE_FLAG_ENUMERABLE;

// The built-in variables that belong to the game as a whole, in table order.
const char* const global_builtin_vars[] = {
    "application_surface",
    "argument",
    "argument0",
    "argument1",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument_count",
    "argument_relative",
    "async_load",
    "background_alpha",
    "background_blend",
    "background_color",
    "background_colour",
    "background_foreground",
    "background_height",
    "background_hspeed",
    "background_htiled",
    "background_index",
    "background_showcolor",
    "background_showcolour",
    "background_visible",
    "background_vspeed",
    "background_vtiled",
    "background_width",
    "background_x",
    "background_xscale",
    "background_y",
    "background_yscale",
    "browser_height",
    "browser_width",
    "caption_health",
    "caption_lives",
    "caption_score",
    "current_day",
    "current_hour",
    "current_minute",
    "current_month",
    "current_second",
    "current_time",
    "current_weekday",
    "current_year",
    "cursor_sprite",
    "debug_mode",
    "delta_time",
    "display_aa",
    "error_last",
    "error_occurred",
    "event_action",
    "event_number",
    "event_object",
    "event_type",
    "fps",
    "fps_real",
    "game_display_name",
    "game_id",
    "game_project_name",
    "game_save_id",
    "vantor_version",
    "health",
    "iap_data",
    "instance_count",
    "instance_id",
    "keyboard_key",
    "keyboard_lastchar",
    "keyboard_lastkey",
    "keyboard_string",
    "lives",
    "mouse_button",
    "mouse_lastbutton",
    "mouse_x",
    "mouse_y",
    "os_browser",
    "os_device",
    "os_type",
    "os_version",
    "pointer_invalid",
    "pointer_null",
    "program_directory",
    "room",
    "room_caption",
    "room_first",
    "room_height",
    "room_last",
    "room_persistent",
    "room_speed",
    "room_width",
    "score",
    "secure_mode",
    "show_health",
    "show_lives",
    "show_score",
    "temp_directory",
    "transition_color",
    "transition_kind",
    "transition_steps",
    "undefined",
    "view_angle",
    "view_current",
    "view_enabled",
    "view_hborder",
    "view_hport",
    "view_hspeed",
    "view_hview",
    "view_object",
    "view_surface_id",
    "view_camera",
    "view_vborder",
    "view_visible",
    "view_vspeed",
    "view_wport",
    "view_wview",
    "view_xport",
    "view_xview",
    "view_yport",
    "view_yview",
};

// Turns an object that already exists into a script object by setting its class name and property
// hooks, leaving the properties it holds alone. The flag is OR-ed in so the object's other flags
// survive.
void MakeScriptObject(QXObjectBase* object)
{
    object->m_class = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = JS_DeleteProperty;
    object->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
}

// A function object made by QXSetScriptRef (no prototype, no class name) carrying a built-in
// variable routine for the accessor calls.
CScriptRef* BuiltinVariableFunction(BuiltinVariableAccessor routine, int32_t length)
{
    // The value starts as undefined so QXSetScriptRef is handed an initialised RValue. The cast
    // below is unchecked and relies on that call having stored a CScriptRef in pObj.
    RValue made;
    SetUndefined(&made);
    QXSetScriptRef(&made);
    auto* function = static_cast<CScriptRef*>(made.pObj);
    ContextStackScope context(function);
    // Getters and setters share this one field and routine type. What tells them apart is the
    // accessor entry the function is stored in, and the "length" it reports: 0 for a getter, 1 for
    // a setter.
    function->m_builtinVariable = routine;
    function->m_hasInstance = HasInstance;
    function->m_construct = JS_StandardBuiltInObjectConstructor;
    function->Add("length", double(length), 0);
    return function;
}

// Accessor entry `entry` becomes `function` (kind accessor), through the write barrier.
void SetAccessorEntry(QXObjectBase* accessor, int entry, QXObjectBase* function)
{
    // The cell is a pointer into the accessor's own storage, so the writes below change the
    // accessor directly. The old content has to be released before pObj is overwritten, or the
    // reference to it would be lost.
    RValue* cell = accessor->InternalGetQXVar(entry);
    FREE_RValue(cell);
    cell->pObj = function;
    cell->flags = 0;
    cell->kind = VALUE_ACCESSOR;
    // Runs after the cell is written, and only while garbage collection is on. It tells the
    // collector that the accessor now refers to the function, because the direct write bypasses
    // Add.
    if (g_fGarbageCollection) DeterminePotentialRoot(accessor, function);
}

// The vt object: every built-in function, every built-in constant but "global" and an accessor of
// every global built-in variable, all enumerable only.
QXObjectBase* MakeVTObject()
{
    // The object is stored in g_pVTObject and registered as a global object before it is filled,
    // so it is already known to the rest of the runtime while the loops below create many
    // functions and accessors.
    QXObjectBase* vt = JS_NewPlainObject();
    g_pVTObject = vt;
    AddGlobalObject(vt);
    ContextStackScope context(vt);
    for (int32_t i = 0; i < the_numb; ++i)
    {
        const BuiltinFunctionEntry& row = the_functions[i];
        vt->Add(row.name, JS_SetupFunction(row.routine, row.argc, false), kEnumerable);
    }
    for (int32_t i = 0; i < const_numb; ++i)
    {
        // The null test must come first because strcmp cannot take a null name. "global" is left
        // out here because JS_GlobalObjectSetup adds that name itself, bound to the global object
        // rather than to a constant's value.
        if (!const_names[i] || std::strcmp(const_names[i], "global") == 0) continue;
        vt->Add(const_names[i], const_values[i], kEnumerable);
    }
    for (int32_t i = 0; i < builtin_numb; ++i)
    {
        const BuiltinVariableEntry& row = builtin_variables[i];
        // Only rows listed in global_builtin_vars get an accessor: "room_speed" passes, while a
        // row named "x" would be skipped. A new game-wide variable therefore needs an entry in
        // that list as well as in the table.
        if (!row.name || !isGlobalBuiltinVar(row.name)) continue;
        vt->Add(row.name, JS_SetupBuiltinProperty(row.getter, row.setter), kEnumerable);
    }
    return vt;
}

// Adds each existing asset of one kind under its name, as its index.
void AddAssets(QXObjectBase* resource, int32_t count, bool (*exists)(int32_t), const char* (*name)(int32_t))
{
    // The count is an upper bound on indices, not the number of live assets. With a count of 3 and
    // index 1 missing, the names of 0 and 2 are added with the values 0 and 2, so gaps never shift
    // an index.
    for (int32_t i = 0; i < count; ++i)
        if (exists(i)) resource->Add(name(i), double(i), kEnumerable);
}
} // namespace

bool isGlobalBuiltinVar(const char* name)
{
    if (!name) return false;
    // A linear, case-sensitive comparison of whole names. The list is not strictly sorted
    // ("vantor_version" stands before "health"), so a binary search would miss entries.
    for (const char* global : global_builtin_vars)
        if (std::strcmp(global, name) == 0) return true;
    return false;
}

// Wraps a variable's routines in an accessor object. A null getter or setter leaves its entry as
// JS_NewAccessor made it, so a table row may supply just one of the two.
QXObjectBase* JS_SetupBuiltinProperty(BuiltinVariableAccessor getter, BuiltinVariableAccessor setter)
{
    QXObjectBase* accessor = JS_NewAccessor();
    ContextStackScope context(accessor);
    if (getter) SetAccessorEntry(accessor, JS_ACCESSOR_GETTER, BuiltinVariableFunction(getter, 0));
    if (setter) SetAccessorEntry(accessor, JS_ACCESSOR_SETTER, BuiltinVariableFunction(setter, 1));
    return accessor;
}

// The counterpart for ordinary built-in routines: the functions come from JS_SetupFunction instead
// of carrying a variable routine, and both entries are filled unconditionally, so callers should
// pass a getter and a setter.
QXObjectBase* JS_SetupProperty(BuiltinRoutine getter, BuiltinRoutine setter)
{
    QXObjectBase* accessor = JS_NewAccessor();
    ContextStackScope context(accessor);
    SetAccessorEntry(accessor, JS_ACCESSOR_GETTER, JS_SetupFunction(getter, 0, false));
    SetAccessorEntry(accessor, JS_ACCESSOR_SETTER, JS_SetupFunction(setter, 0, false));
    return accessor;
}

// Gives other files the bare function without an accessor around it, with a "length" the caller
// chooses.
CScriptRef* JS_SetupBuiltinAccessorFunction(BuiltinVariableAccessor getter, int32_t length)
{
    return BuiltinVariableFunction(getter, length);
}

void JS_GlobalObjectSetup()
{
    // Without a global object nothing here happens: the shared undefined, NaN and infinity values
    // stay unset and no vt object is made.
    if (!g_pGlobal) return;
    QXObjectBase* global = g_pGlobal;
    {
        // The inner block ends this context before the function rows are added. The shared values
        // are set first because the Add calls copy from them.
        ContextStackScope context(global);
        SetUndefined(&s_JSundefined);
        SetReal(&s_JSnan, JS_NaN());
        SetReal(&s_JSinfinity, std::numeric_limits<double>::infinity());
        global->Add("undefined", s_JSundefined, 0);
        global->Add("NaN", s_JSnan, 0);
        global->Add("Infinity", s_JSinfinity, 0);
    }
    JS_AddBuiltinRows(global, g_JSGlobalFunctionRows, g_JSGlobalFunctionRowCount);
    MakeScriptObject(global);
    // The prototype is read from a shared variable at this moment, so it must already be in place.
    // In INITIALIZE_JavaScript only JS_FunctionSetup runs earlier.
    JS_SetPrototype(global, g_QXJSStandardBuiltInObjectPrototype);

    // Built outside any context of the global object, since MakeVTObject opens one for vt itself.
    // The global context is opened again afterwards for the two links.
    QXObjectBase* vt = MakeVTObject();
    {
        ContextStackScope context(global);
        global->Add("vt", vt, kEnumerable);
        // The global object holds itself under this name, so global.global is the same object
        // again. Code that walks its properties recursively must allow for the cycle.
        global->Add("global", global, kEnumerable);
    }
    // Names not found on the global object are looked up in the vt object, whose accessors run
    // the built-in variables' getters and setters.
    if (g_pScopeHead) g_pScopeHead->m_pPreviousObject = vt;
    // Ends the chain at vt, so a name missing there too is not searched for any further.
    vt->m_pPreviousObject = nullptr;
}

// The order matters: the global object is prepared before the setups that attach to it, as
// JS_RegExpObjectSetup does when it adds "RegExp".
void INITIALIZE_JavaScript()
{
    JS_FunctionSetup();
    JS_GlobalObjectSetup();
    JS_ObjectSetup();
    JS_ArrayObjectSetup();
    JS_StringSetup();
    JS_MathObjectSetup();
    JS_BooleanObjectSetup();
    JS_ErrorObjectSetup();
    JS_NumberObjectSetup();
    JS_DateObjectSetup();
    JS_RegExpObjectSetup();
    JS_JSONObjectSetup();
}

// Takes a snapshot of the asset tables. Assets created or renamed later do not show up until this
// runs again and builds a new object.
void JS_ResourceSetup()
{
    QXObjectBase* resource = JS_NewPlainObject();
    ContextStackScope context(resource);
    // Later kinds win a shared name. Paths have no named table yet and add nothing.
    AddAssets(resource, g_ObjectNumber, Object_Exists, Object_Name);
    // If a sprite with index 2 and a sound with index 0 share a name, the sound call below leaves
    // 0 under it, so reordering these calls changes what scripts read.
    AddAssets(resource, Sprite_Number(), Sprite_Exists, Sprite_Name);
    AddAssets(resource, Sound_Number(), Sound_Exists, Sound_Name);
    AddAssets(resource, Audio_Number(), Audio_Exists, Audio_Name);
    AddAssets(resource, Background_Number(), Background_Exists, Background_Name);
    AddAssets(resource, Font_Number(), Font_Exists, Font_Name);
    AddAssets(resource, TimeLine_Number(), TimeLine_Exists, TimeLine_Name);
    AddAssets(resource, Script_Number(), Script_Exists, Script_Name);
    AddAssets(resource, Room_Number(), Room_Exists, Room_Name);
    AddAssets(resource, g_ShaderTotal, ShaderExists, Shader_Name);
    // Attached last, so scripts reach the object only once every kind has been added.
    JS_AddGlobal("resource", resource, kEnumerable);
}
