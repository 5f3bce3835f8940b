/*
 * Declares the routines that g_QuixalRows points to, grouped by the source that defines them, so
 * that the table can name them without knowing how they work. The script names and argument counts
 * are held in the table alone; a new routine needs both a declaration here and a row there before
 * scripts can call it.
 */
#pragma once
// The routines of the platform-service family's rows. Only the family's own sources include this
// header; Function_Quixal.cpp registers the rows in their fixed order.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// Device and operating-system facts (Function_Device.cpp).
BUILTIN_ROUTINE(F_Quixal_GetTimer);
BUILTIN_ROUTINE(F_Quixal_GetPlatform);
BUILTIN_ROUTINE(F_Quixal_GetDevice);
BUILTIN_ROUTINE(F_Quixal_GetCPUDetails);
// Stands behind both Quixal_GetConfig and os_get_config.
BUILTIN_ROUTINE(F_Quixal_GetConfig);
BUILTIN_ROUTINE(F_Quixal_OsGetInfo);
// The three tilt routines each serve a Quixal_ name and a device_get_ name.
BUILTIN_ROUTINE(F_Quixal_GetTiltX);
BUILTIN_ROUTINE(F_Quixal_GetTiltY);
BUILTIN_ROUTINE(F_Quixal_GetTiltZ);
BUILTIN_ROUTINE(F_Quixal_IsKeypadOpen);
BUILTIN_ROUTINE(F_Quixal_IsNetworkConnected);
BUILTIN_ROUTINE(F_Quixal_PowersaveEnable);
BUILTIN_ROUTINE(F_Quixal_LockOrientation);
BUILTIN_ROUTINE(F_Quixal_AnalyticsEvent);
// Its row has -1 where the other rows of the table have a count of zero or more.
BUILTIN_ROUTINE(F_Quixal_AnalyticsEventExt);

// Hashes and encodings (Function_Hash.cpp).
BUILTIN_ROUTINE(F_Quixal_Base64Encode);
BUILTIN_ROUTINE(F_Quixal_Base64Decode);
BUILTIN_ROUTINE(F_Quixal_MD5Utf8);
BUILTIN_ROUTINE(F_Quixal_MD5Unicode);
BUILTIN_ROUTINE(F_Quixal_MD5File);
BUILTIN_ROUTINE(F_Quixal_SHA1Utf8);
BUILTIN_ROUTINE(F_Quixal_SHA1Unicode);
BUILTIN_ROUTINE(F_Quixal_SHA1File);

// GUI layer, device mouse, application surface, runner player and fixed answers
// (Function_GUI.cpp).
BUILTIN_ROUTINE(F_Quixal_GetLanguage);
BUILTIN_ROUTINE(F_Quixal_GetRegion);
BUILTIN_ROUTINE(F_Quixal_RequestPermission);
BUILTIN_ROUTINE(F_Quixal_CheckPermission);
BUILTIN_ROUTINE(F_CodeIsCompiled);
BUILTIN_ROUTINE(F_Quixal_GetDPIX);
BUILTIN_ROUTINE(F_Quixal_GetDPIY);
BUILTIN_ROUTINE(F_Quixal_SetGUISize);
BUILTIN_ROUTINE(F_Quixal_GetGUIWidth);
BUILTIN_ROUTINE(F_Quixal_GetGUIHeight);
// Serves both spellings, display_set_gui_maximise and display_set_gui_maximize.
BUILTIN_ROUTINE(F_Quixal_SetGUIMaximise);
BUILTIN_ROUTINE(F_Quixal_MouseCheckButton);
BUILTIN_ROUTINE(F_Quixal_MouseCheckButtonPressed);
BUILTIN_ROUTINE(F_Quixal_MouseCheckButtonReleased);
BUILTIN_ROUTINE(F_Quixal_MouseX);
BUILTIN_ROUTINE(F_Quixal_MouseY);
BUILTIN_ROUTINE(F_Quixal_MouseXRaw);
BUILTIN_ROUTINE(F_Quixal_MouseYRaw);
// Registered under one name, device_mouse_x_to_gui, unlike F_Quixal_MouseX, which has two.
BUILTIN_ROUTINE(F_MouseXToGUI);
BUILTIN_ROUTINE(F_MouseYToGUI);
// Answers os_is_paused as well as the name it shares with its row.
BUILTIN_ROUTINE(F_Quixal_OSPauseEvent);
BUILTIN_ROUTINE(F_Quixal_OSHasFocus);
BUILTIN_ROUTINE(F_KSCReleaseMode);
BUILTIN_ROUTINE(F_KSCApplicationSurfaceDrawEnable);
BUILTIN_ROUTINE(F_ApplicationGetPos);
BUILTIN_ROUTINE(F_AppSurfaceEnable);
BUILTIN_ROUTINE(F_AppSurfaceIsEnabled);
BUILTIN_ROUTINE(F_PlayerRun);
BUILTIN_ROUTINE(F_PlayerRestarted);
BUILTIN_ROUTINE(F_PlayerGetLaunchArgs);
BUILTIN_ROUTINE(F_ExtensionStubFuncReal);
BUILTIN_ROUTINE(F_ExtensionStubFuncString);
