// The miscellaneous family's registration, its event and alarm built-ins, and its table of rows,
// whose order fixes the function ids compiled code calls.
#include "Files/Function/Function_Misc.h"

#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Main.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/Function_Misc_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

namespace
{
// The other-event type; user event n is its subtype 10 + n.
constexpr int32_t kEventOther = 7;
constexpr int32_t kFirstUserEvent = 10;

// A run of rows that is registered as a whole or not at all, so a condition is written once per
// section instead of once per row.
struct MiscSection
{
    // Ends with a row whose name is null. A null pointer here marks the end of the section table
    // itself.
    const BuiltinFunctionRow* rows;
    bool (*registered)(); // null: always
};
} // namespace

// Declared ahead because InitMiscFunctions walks the table, while its definition must follow the
// row arrays it points to at the end of the file.
extern const MiscSection g_MiscSections[];

MiscShellHooks MiscShellHooks::Default()
{
    // Lambdas without captures convert to plain function pointers, so both default hooks can be
    // called without a null test; it is their answer that is null.
    return {[]() -> void* { return nullptr; }, []() -> void* { return nullptr; }};
}
// Starting from the defaults means that a call made before the shell installs its hooks gets a
// null window instead of jumping through a null pointer.
MiscShellHooks g_MiscShell = MiscShellHooks::Default();

void InitMiscFunctions()
{
    // Two nested walks, each ended by its own null entry: sections by their rows pointer, rows by
    // their name.
    for (const MiscSection* section = g_MiscSections; section->rows; ++section)
    {
        // The condition is asked once, at registration, so changing its flag later neither adds
        // nor removes rows. A skipped section leaves no placeholders: without the four GIF rows,
        // alarm_set is registered four places earlier.
        if (section->registered && !section->registered()) continue;
        for (const BuiltinFunctionRow* row = section->rows; row->name; ++row)
            Function_Add(row->name, row->routine, row->argc, true);
    }
}

// Events. Each runs on the calling instance as self, with the caller's other.

void QXKSC_event_inherited(CInstance* self, CInstance* other)
{
    // The dispatch state names the object owning the running event (the parent while an
    // inherited event runs), so a chain of inherited calls climbs one level each.
    const CObjectVT* object = Object_GetType(Current_Object);
    // With no object behind the running event there is no parent to climb to, and the call does
    // nothing.
    if (!object) return;
    // Only the object changes; type and number stay those of the running event. Say C has parent
    // B, and B has parent A: the call in C's event runs B's, and the same call inside that one
    // runs A's.
    Perform_Event_Object(self, other, object->m_ParentIndex, Current_Event_Type, Current_Event_Number);
}

// Type and number go on exactly as given. No object is named here, unlike in QXKSC_event_object,
// where the caller chooses whose event runs.
void QXKSC_event_perform(CInstance* self, CInstance* other, int32_t type, int32_t number)
{
    Perform_Event(self, other, type, number);
}

void QXKSC_event_user(CInstance* self, CInstance* other, int32_t n)
{
    // User event 0 becomes type 7, subtype 10, and user event 3 becomes subtype 13. n is added
    // without a range test here.
    Perform_Event(self, other, kEventOther, kFirstUserEvent + n);
}

void QXKSC_event_object(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number)
{
    // The object argument is an object index, the same sort of number QXKSC_event_inherited takes
    // from m_ParentIndex.
    Perform_Event_Object(self, other, object, type, number);
}

BUILTIN_ROUTINE(F_EventInherited)
{
    // The script-called routines hand over to the QXKSC_ functions, so a change to event behaviour
    // made there reaches both ways of calling. The result is left untouched.
    QXKSC_event_inherited(self, other);
}

BUILTIN_ROUTINE(F_EventPerform)
{
    const ArgumentView arg(argc, args);
    // Reading into locals fixes the order, type before number. C++ leaves the order of call
    // arguments open, so reading them inside the call could convert them in either order.
    const int32_t type = arg.Int32(0);
    const int32_t number = arg.Int32(1);
    QXKSC_event_perform(self, other, type, number);
}

BUILTIN_ROUTINE(F_EventUser)
{
    const ArgumentView arg(argc, args);
    QXKSC_event_user(self, other, arg.Int32(0));
}

BUILTIN_ROUTINE(F_EventPerformObject)
{
    const ArgumentView arg(argc, args);
    // The object comes first here, which moves type and number one place along compared with
    // event_perform.
    const int32_t object = arg.Int32(0);
    const int32_t type = arg.Int32(1);
    const int32_t number = arg.Int32(2);
    QXKSC_event_object(self, other, object, type, number);
}

// Alarms 0-11 of self; other indexes, and a self that is no instance, read -1 and change nothing.

BUILTIN_ROUTINE(F_AlarmSet)
{
    const ArgumentView arg(argc, args);
    // Both arguments are converted before self is looked at, so the conversions happen even when
    // there is no instance to set.
    const int32_t index = arg.Int32(0);
    const int32_t steps = arg.Int32(1);
    // A self that is a struct turns into null here and the call is dropped. The index is passed on
    // as it comes, with no range test at this point.
    if (CInstance* caller = InstanceOrNull(self)) caller->SetTimer(index, steps);
}

BUILTIN_ROUTINE(F_AlarmGet)
{
    const ArgumentView arg(argc, args);
    const int32_t index = arg.Int32(0);
    CInstance* caller = InstanceOrNull(self);
    // The -1 given for a missing instance is the same answer an index outside 0-11 gets, so a
    // script can't tell the two apart.
    ReplaceReal(&result, caller ? caller->GetTimer(index) : -1);
}

// The rows, section by section in registration order; each section ends in a null name. The
// random-number family's GIF rows take their place after the window and debug section.

namespace
{
// One row a line, as the golden file lists them.
// clang-format off
const BuiltinFunctionRow g_MiscEventRows[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
    {nullptr, nullptr, 0},
};

// Only outside the workshop-safe mode.
const BuiltinFunctionRow g_MiscNativeRows[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
    {"external_define0", F_ExternalDefine0, 3},
    {"external_define1", F_ExternalDefine1, 4},
    {"external_define2", F_ExternalDefine2, 5},
    {"external_define3", F_ExternalDefine3, 6},
    {"external_define4", F_ExternalDefine4, 7},
    {"external_define5", F_ExternalDefine5, 3},
    {"external_define6", F_ExternalDefine6, 3},
    {"external_define7", F_ExternalDefine7, 3},
    {"external_define8", F_ExternalDefine8, 3},
    {"external_call0", F_ExternalCallFixed, 1},
    {"external_call1", F_ExternalCallFixed, 2},
    {"external_call2", F_ExternalCallFixed, 3},
    {"external_call3", F_ExternalCallFixed, 4},
    {"external_call4", F_ExternalCallFixed, 5},
    {"external_call5", F_ExternalCallFixed, 6},
    {"external_call6", F_ExternalCallFixed, 7},
    {"external_call7", F_ExternalCallFixed, 8},
    {"external_call8", F_ExternalCallFixed, 9}, {nullptr, nullptr, 0},
};

// The last two names share F_DoNothing, so they stay callable with one argument and have no
// effect. The two window rows are the ones that depend on the hooks in g_MiscShell.
const BuiltinFunctionRow g_MiscDebugRows[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"show_debug_overlay", F_ShowDebugOverlay, 1},
    {"debug_event", F_DebugEvent, 1},
    {"debug_get_callstack", F_VMGetCallStack, 0},
    {"set_program_priority", F_DoNothing, 1},
    {"set_application_title", F_DoNothing, 1},
    {nullptr, nullptr, 0},
};

// Only with the newer data layout.
const BuiltinFunctionRow g_MiscGifRows[] = {
    {"gif_open", F_Gif_Open, -1},
    {"gif_add_surface", F_Gif_Add_Surface, 3},
    {"gif_save", F_Gif_Save, 2},
    {"gif_save_buffer", F_Gif_Save_Buffer, 1},
    {nullptr, nullptr, 0},
};

// Each variable_struct_ name shares its routine with the variable_instance_ name above it, so a
// change to one changes both. F_MethodGetIndex searches from the last row, so a method holding one
// of these shared routines reports the later, variable_struct_ row of the pair.
const BuiltinFunctionRow g_MiscAlarmAndVariableRows[] = {
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGlobalGet, 1},
    {"variable_global_set", F_VariableGlobalSet, 2},
    {"variable_instance_exists", F_VariableInstanceExists, 2},
    {"variable_struct_exists", F_VariableInstanceExists, 2},
    {"variable_instance_get", F_VariableInstanceGet, 2},
    {"variable_struct_get", F_VariableInstanceGet, 2},
    {"variable_instance_set", F_VariableInstanceSet, 3},
    {"variable_struct_set", F_VariableInstanceSet, 3},
    {"variable_instance_names_count", F_VariableInstanceNamesCount, 1},
    {"variable_struct_names_count", F_VariableInstanceNamesCount, 1},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1},
    {"variable_struct_get_names", F_VariableInstanceGetNames, 1},
    {nullptr, nullptr, 0},
};

// Only with the newer data layout.
const BuiltinFunctionRow g_MiscCollectorRows[] = {
    {"gc_collect", F_GCCollect, 0},
    {"gc_enable", F_GCEnable, 1},
    {"gc_is_enabled", F_GCIsEnabled, 0},
    {"gc_get_stats", F_GCGetStats, 0}, {nullptr, nullptr, 0},
};

// The three date_current_ names share one routine, so date_current_date also carries the time of
// day; date_date_of and date_time_of split such a value. The clipboard names do nothing.
const BuiltinFunctionRow g_MiscClipboardAndDateRows[] = {
    {"clipboard_has_text", F_DoNothing, 0},
    {"clipboard_get_text", F_DoNothing, 0},
    {"clipboard_set_text", F_DoNothing, 1},
    {"date_current_datetime", F_DateCurrentDateTime, 0},
    {"date_current_date", F_DateCurrentDateTime, 0},
    {"date_current_time", F_DateCurrentDateTime, 0},
    {"date_create_datetime", F_DateCreateDateTime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDateTime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", F_DateIncYear, 2},
    {"date_inc_month", F_DateIncMonth, 2},
    {"date_inc_week", F_DateIncWeek, 2},
    {"date_inc_day", F_DateIncDay, 2},
    {"date_inc_hour", F_DateIncHour, 2},
    {"date_inc_minute", F_DateIncMinute, 2},
    {"date_inc_second", F_DateIncSecond, 2},
    {"date_get_year", F_DateGetYear, 1},
    {"date_get_month", F_DateGetMonth, 1},
    {"date_get_day", F_DateGetDay, 1},
    {"date_get_hour", F_DateGetHour, 1},
    {"date_get_minute", F_DateGetMinute, 1},
    {"date_get_second", F_DateGetSecond, 1},
    {"date_get_weekday", F_DateGetWeekday, 1},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1},
    {"date_get_week", F_DateGetWeek, 1},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_year_span", F_DateYearSpan, 2},
    {"date_month_span", F_DateMonthSpan, 2},
    {"date_week_span", F_DateWeekSpan, 2},
    {"date_day_span", F_DateDaySpan, 2},
    {"date_hour_span", F_DateHourSpan, 2},
    {"date_minute_span", F_DateMinuteSpan, 2},
    {"date_second_span", F_DateSecondSpan, 2},
    {"date_compare_datetime", F_DateCompareDateTime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateDateTimeString, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateTimeString, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
    {"extension_get_string", F_ExtensionGetString, 2},
    {nullptr, nullptr, 0},
};
// clang-format on
} // namespace

// The order here is the registration order, so a new section in the middle shifts every row after
// it. The conditions are functions rather than stored bools because the flags must be read when
// InitMiscFunctions runs, not when this table is initialised. In the closing entry only the null
// rows pointer matters.
extern const MiscSection g_MiscSections[] = {
    {g_MiscEventRows, nullptr},
    {g_MiscNativeRows, [] { return !g_SteamWorkshop; }},
    {g_MiscDebugRows, nullptr},
    {g_MiscGifRows, [] { return g_isTarn; }},
    {g_MiscAlarmAndVariableRows, nullptr},
    {g_MiscCollectorRows, [] { return g_isTarn; }},
    {g_MiscClipboardAndDateRows, nullptr},
    {nullptr, nullptr},
};
