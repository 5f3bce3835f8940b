// The platform-service family's registration, update and shut-down, and its one table of rows,
// whose order fixes the function ids compiled code calls.
#include "Files/Function/Function_Quixal.h"

#include "Files/Function/Function_Callbacks.h"
#include "Files/Function/Function_Quixal_Rows.h"

// Hands the family's script names to the built-in function table and passes the per-step and
// end-of-run calls on to the platform's hooks and the shared event and callback code.
// InitQuixalFunctions walks g_QuixalRows from top to bottom, so a row inserted in the middle moves
// each row after it. Many routines stand behind two names, as F_Quixal_GetTimer does for
// Quixal_GetTimer and get_timer, so a change to one routine shows under both. The array is
// declared ahead of its definition because the registration loop comes first, and extern gives the
// const array external linkage.
extern const BuiltinFunctionRow g_QuixalRows[];

void InitQuixalFunctions()
{
    // The null name in the last row is the only stop, so a row placed after it would not be
    // registered. The count goes to Function_Add exactly as the row has it, including the -1 of
    // analytics_event_ext.
    for (const BuiltinFunctionRow* row = g_QuixalRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// Runs the two halves of the step in a fixed order and keeps no state of its own.
void UpdateQuixalFunctions()
{
    UpdateQuixalFunctionsM();
    // Comes second, so it works on whatever state the platform's hook has left in this same step.
    UpdateOSEvents();
}

// Undoes none of the registration: the rows stay in the function table, and only the platform's
// side and the waiting callbacks are dealt with.
void QuitQuixalFunctions()
{
    QuitQuixalFunctionsM();
    // Clearing comes last, so a callback request made while the platform's hook runs is dropped
    // with the others.
    KSCCallback_Clear();
}

void Push_DispatchEvents() {}

// The family's rows in registration order.
extern const BuiltinFunctionRow g_QuixalRows[] = {
    // Platform facts.
    {"Quixal_GetTimer", F_Quixal_GetTimer, 0},
    {"Quixal_GetPlatform", F_Quixal_GetPlatform, 0},
    {"Quixal_GetDevice", F_Quixal_GetDevice, 0},
    {"Quixal_GetCPUDetails", F_Quixal_GetCPUDetails, 0},
    {"Quixal_GetConfig", F_Quixal_GetConfig, 0},
    {"get_timer", F_Quixal_GetTimer, 0},
    {"os_get_config", F_Quixal_GetConfig, 0},
    {"os_get_info", F_Quixal_OsGetInfo, 0},
    // Language, permissions, density and the GUI layer.
    {"os_get_language", F_Quixal_GetLanguage, 0},
    {"os_get_region", F_Quixal_GetRegion, 0},
    {"os_request_permission", F_Quixal_RequestPermission, 1},
    {"os_check_permission", F_Quixal_CheckPermission, 1},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    {"display_get_dpi_x", F_Quixal_GetDPIX, 0},
    {"display_get_dpi_y", F_Quixal_GetDPIY, 0},
    {"display_set_gui_size", F_Quixal_SetGUISize, 2},
    {"display_get_gui_width", F_Quixal_GetGUIWidth, 0},
    {"display_get_gui_height", F_Quixal_GetGUIHeight, 0},
    {"display_set_gui_maximise", F_Quixal_SetGUIMaximise, 2},
    {"display_set_gui_maximize", F_Quixal_SetGUIMaximise, 2},
    // The device mouse, tilt and keypad.
    {"Quixal_MouseCheckButton", F_Quixal_MouseCheckButton, 2},
    {"Quixal_MouseCheckButtonPressed", F_Quixal_MouseCheckButtonPressed, 2},
    {"Quixal_MouseCheckButtonReleased", F_Quixal_MouseCheckButtonReleased, 2},
    {"Quixal_MouseX", F_Quixal_MouseX, 1},
    {"Quixal_MouseY", F_Quixal_MouseY, 1},
    {"Quixal_MouseXRaw", F_Quixal_MouseXRaw, 1},
    {"Quixal_MouseYRaw", F_Quixal_MouseYRaw, 1},
    {"Quixal_GetTiltX", F_Quixal_GetTiltX, 0},
    {"Quixal_GetTiltY", F_Quixal_GetTiltY, 0},
    {"Quixal_GetTiltZ", F_Quixal_GetTiltZ, 0},
    {"Quixal_IsKeypadOpen", F_Quixal_IsKeypadOpen, 0},
    {"device_mouse_check_button", F_Quixal_MouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_Quixal_MouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_Quixal_MouseCheckButtonReleased, 2},
    {"device_mouse_x", F_Quixal_MouseX, 1},
    {"device_mouse_y", F_Quixal_MouseY, 1},
    {"device_mouse_raw_x", F_Quixal_MouseXRaw, 1},
    {"device_mouse_raw_y", F_Quixal_MouseYRaw, 1},
    {"device_mouse_x_to_gui", F_MouseXToGUI, 1},
    {"device_mouse_y_to_gui", F_MouseYToGUI, 1},
    {"device_get_tilt_x", F_Quixal_GetTiltX, 0},
    {"device_get_tilt_y", F_Quixal_GetTiltY, 0},
    {"device_get_tilt_z", F_Quixal_GetTiltZ, 0},
    {"device_is_keypad_open", F_Quixal_IsKeypadOpen, 0},
    // Pause and focus.
    {"Quixal_OSPauseEvent", F_Quixal_OSPauseEvent, 0},
    {"os_is_paused", F_Quixal_OSPauseEvent, 0},
    {"window_has_focus", F_Quixal_OSHasFocus, 0},
    // Hashes and encodings.
    {"base64_encode", F_Quixal_Base64Encode, 1},
    {"base64_decode", F_Quixal_Base64Decode, 1},
    {"md5_string_unicode", F_Quixal_MD5Unicode, 1},
    {"md5_string_utf8", F_Quixal_MD5Utf8, 1},
    {"md5_file", F_Quixal_MD5File, 1},
    {"sha1_string_unicode", F_Quixal_SHA1Unicode, 1},
    {"sha1_string_utf8", F_Quixal_SHA1Utf8, 1},
    {"sha1_file", F_Quixal_SHA1File, 1},
    // Network, power, orientation and analytics.
    {"os_is_network_connected", F_Quixal_IsNetworkConnected, 0},
    {"os_powersave_enable", F_Quixal_PowersaveEnable, 1},
    {"os_lock_orientation", F_Quixal_LockOrientation, 1},
    {"analytics_event", F_Quixal_AnalyticsEvent, 1},
    {"analytics_event_ext", F_Quixal_AnalyticsEventExt, -1},
    // Release mode and the application surface.
    {"ksc_release_mode", F_KSCReleaseMode, 1},
    {"application_surface_draw_enable", F_KSCApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPos, 0},
    {"application_surface_enable", F_AppSurfaceEnable, 1},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
    // The runner player.
    {"qxg_player_run", F_PlayerRun, 4},
    {"qxg_player_restarted", F_PlayerRestarted, 0},
    {"qxg_player_launch_args", F_PlayerGetLaunchArgs, 0},
    // Extension stubs.
    {"extension_stubfunc_real", F_ExtensionStubFuncReal, 0},
    {"extension_stubfunc_string", F_ExtensionStubFuncString, 0},
    {nullptr, nullptr, 0},
};
