#pragma once
// The routines of the platform-service family's rows. Only the family's own sources include this
// header; Function_Quixal.cpp registers the rows in their fixed order.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

#define QUIXAL_ROUTINE(name)                                                                                 \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Device and operating-system facts (Function_Device.cpp).
QUIXAL_ROUTINE(F_Quixal_GetTimer);
QUIXAL_ROUTINE(F_Quixal_GetPlatform);
QUIXAL_ROUTINE(F_Quixal_GetDevice);
QUIXAL_ROUTINE(F_Quixal_GetCPUDetails);
QUIXAL_ROUTINE(F_Quixal_GetConfig);
QUIXAL_ROUTINE(F_Quixal_OsGetInfo);
QUIXAL_ROUTINE(F_Quixal_GetTiltX);
QUIXAL_ROUTINE(F_Quixal_GetTiltY);
QUIXAL_ROUTINE(F_Quixal_GetTiltZ);
QUIXAL_ROUTINE(F_Quixal_IsKeypadOpen);
QUIXAL_ROUTINE(F_Quixal_IsNetworkConnected);
QUIXAL_ROUTINE(F_Quixal_PowersaveEnable);
QUIXAL_ROUTINE(F_Quixal_LockOrientation);
QUIXAL_ROUTINE(F_Quixal_AnalyticsEvent);
QUIXAL_ROUTINE(F_Quixal_AnalyticsEventExt);

// Hashes and encodings (Function_Hash.cpp).
QUIXAL_ROUTINE(F_Quixal_Base64Encode);
QUIXAL_ROUTINE(F_Quixal_Base64Decode);
QUIXAL_ROUTINE(F_Quixal_MD5Utf8);
QUIXAL_ROUTINE(F_Quixal_MD5Unicode);
QUIXAL_ROUTINE(F_Quixal_MD5File);
QUIXAL_ROUTINE(F_Quixal_SHA1Utf8);
QUIXAL_ROUTINE(F_Quixal_SHA1Unicode);
QUIXAL_ROUTINE(F_Quixal_SHA1File);

// GUI layer, device mouse, application surface, runner player and fixed answers
// (Function_GUI.cpp).
QUIXAL_ROUTINE(F_Quixal_GetLanguage);
QUIXAL_ROUTINE(F_Quixal_GetRegion);
QUIXAL_ROUTINE(F_Quixal_RequestPermission);
QUIXAL_ROUTINE(F_Quixal_CheckPermission);
QUIXAL_ROUTINE(F_CodeIsCompiled);
QUIXAL_ROUTINE(F_Quixal_GetDPIX);
QUIXAL_ROUTINE(F_Quixal_GetDPIY);
QUIXAL_ROUTINE(F_Quixal_SetGUISize);
QUIXAL_ROUTINE(F_Quixal_GetGUIWidth);
QUIXAL_ROUTINE(F_Quixal_GetGUIHeight);
QUIXAL_ROUTINE(F_Quixal_SetGUIMaximise);
QUIXAL_ROUTINE(F_Quixal_MouseCheckButton);
QUIXAL_ROUTINE(F_Quixal_MouseCheckButtonPressed);
QUIXAL_ROUTINE(F_Quixal_MouseCheckButtonReleased);
QUIXAL_ROUTINE(F_Quixal_MouseX);
QUIXAL_ROUTINE(F_Quixal_MouseY);
QUIXAL_ROUTINE(F_Quixal_MouseXRaw);
QUIXAL_ROUTINE(F_Quixal_MouseYRaw);
QUIXAL_ROUTINE(F_MouseXToGUI);
QUIXAL_ROUTINE(F_MouseYToGUI);
QUIXAL_ROUTINE(F_Quixal_OSPauseEvent);
QUIXAL_ROUTINE(F_Quixal_OSHasFocus);
QUIXAL_ROUTINE(F_KSCReleaseMode);
QUIXAL_ROUTINE(F_KSCApplicationSurfaceDrawEnable);
QUIXAL_ROUTINE(F_ApplicationGetPos);
QUIXAL_ROUTINE(F_AppSurfaceEnable);
QUIXAL_ROUTINE(F_AppSurfaceIsEnabled);
QUIXAL_ROUTINE(F_PlayerRun);
QUIXAL_ROUTINE(F_PlayerRestarted);
QUIXAL_ROUTINE(F_PlayerGetLaunchArgs);
QUIXAL_ROUTINE(F_ExtensionStubFuncReal);
QUIXAL_ROUTINE(F_ExtensionStubFuncString);
