#pragma once
// The Steam integration: when the game has a Steam app id, the client library "libsteam_api.so"
// is loaded from the executable's folder (never from anywhere else), its interfaces fetched and
// the feature modules started in a fixed order; Steam_Process services its notifications once
// per step and Steam_Shutdown stops the modules in the same order. Without the library Steam
// reads as not initialised for the whole run. Main thread only: every notification and call
// result runs inside Steam_Process.
#include <cstdint>
#include <string>

#include "Files/Steam/Steam_Api.h"

// The app id: from the data file's header, or negated from the bundle key "QXMacSteamId"
// (MacAppSteamInit). 0: no Steam.
extern int32_t g_SteamAppId;
extern bool g_bUseSteam;                 // an app id was present at start-up
extern bool g_bSteamInitialised;         // Steam is running
extern bool g_bSteamInitFailed;          // a start was tried and failed; none is tried again
extern const char* g_pSteamErrorMsg;     // the last start-up failure, or null (static text)
extern CSteamAPIContext* g_SteamContext; // the fetched interfaces while running, else null

// The entry points of the loaded library; each null when missing.
struct SteamEntryPoints
{
    SteamAPI_Init_t init;
    SteamAPI_InitSafe_t initSafe;
    SteamClient_t client;
    SteamAPI_RunCallbacks_t runCallbacks;
    SteamAPI_Shutdown_t shutdown;
    SteamAPI_GetHSteamUser_t getHSteamUser;
    SteamAPI_GetHSteamPipe_t getHSteamPipe;
    SteamAPI_RegisterCallback_t registerCallback;
    SteamAPI_UnregisterCallback_t unregisterCallback;
    SteamAPI_RegisterCallResult_t registerCallResult;
    SteamAPI_UnregisterCallResult_t unregisterCallResult;
};
extern SteamEntryPoints g_SteamEntryPoints;

// What the loader asks of the host. Default(): the executable's folder.
struct SteamHostHooks
{
    // The folder the library is loaded from, without a trailing '/'.
    std::string (*libraryFolder)();
    static SteamHostHooks Default();
};
extern SteamHostHooks g_SteamHostHooks;

// Start-up: the first call with an app id loads the library and starts the modules; every later
// call prints "Steam already initialised\n", also after a failed start.
void Steam_Init();
// Reads `id` as a decimal integer; a non-zero id is stored negated (a negative one as it is) and
// Steam_Init runs.
void MacAppSteamInit(const char* id);
bool Steam_IsInitialised();
// Once per step: the library's notifications, then the deferred stats store.
void Steam_Process();
// Stops the modules, shuts the library down and sleeps one second; without a running Steam one
// line only.
void Steam_Shutdown();
// Forgets every start-up state and the library, so that a later Steam_Init loads again from the
// hook's folder (tests; a loaded library stays mapped).
void Steam_ResetForTests();

// Registration helpers for the modules: null-safe against missing entry points.
void Steam_RegisterCallback(CCallbackBase* callback, int number);
void Steam_UnregisterCallback(CCallbackBase* callback);
void Steam_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void Steam_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
