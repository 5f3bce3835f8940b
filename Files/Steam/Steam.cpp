// Start-up, per-step service and shut-down of the Steam integration, and the library loader.
#include "Files/Steam/Steam.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Callbacks.h"
#include "Files/Steam/Steam_Modules.h"
#include "Files/Support/Timing.h"

// Either sign turns Steam on. Steam_Init tests for non-zero and uses the sign just to decide
// whether to print the id.
int32_t g_SteamAppId = 0;
bool g_bUseSteam = false;
bool g_bSteamInitialised = false;
bool g_bSteamInitFailed = false;
const char* g_pSteamErrorMsg = nullptr;
CSteamAPIContext* g_SteamContext = nullptr;
SteamEntryPoints g_SteamEntryPoints = {};
// Read at each load, so a replacement folder must be set before Steam_Init runs.
SteamHostHooks g_SteamHostHooks = SteamHostHooks::Default();

namespace
{
constexpr const char* kLibraryName = "libsteam_api.so";
constexpr const char* kLoadError = "Error loading libsteam_api.so";

// Null until dlopen succeeds. Steam_Shutdown leaves it set, so a later start finds the library
// still open.
void* s_library = nullptr;
// Call results still waiting for their answer. Steam_CancelCallResults deletes what is in here, so
// an object put in must come from new and must take itself out in its destructor.
std::set<CCallbackBase*> s_pendingCallResults;

// The feature modules in start-up (and shut-down) order, each with its start-up line.
struct SteamModule
{
    const char* initLine;
    void (*init)();
    void (*shutdown)();
};
// Steam_Shutdown numbers its lines by walking this table, 1 to 5 for the five rows, and then
// prints a fixed 6. A row added or removed here means changing those later numbers too.
const SteamModule kModules[] = {
    {"Steam - Steam_UserStats_Init()\n", Steam_UserStats_Init, Steam_UserStats_Shutdown},
    {"Steam - Steam_RemoteStorage_Init()\n", Steam_RemoteStorage_Init, Steam_RemoteStorage_Shutdown},
    {"Steam - Steam_Screenshots_Init()\n", Steam_Screenshots_Init, Steam_Screenshots_Shutdown},
    {"Steam - Steam_Friends_Init()\n", Steam_Friends_Init, Steam_Friends_Shutdown},
    {"Steam - Steam_UGC_Init()\n", Steam_UGC_Init, Steam_UGC_Shutdown},
};

// Every entry point by name; a missing one prints its line and stays null.
void InitFunctions()
{
    struct Entry
    {
        const char* name;
        // The typed function pointer seen as a plain void*, so that one loop can fill slots of
        // different signatures.
        void** slot;
    };
    SteamEntryPoints& e = g_SteamEntryPoints;
    const Entry entries[] = {
        {"SteamAPI_Init", reinterpret_cast<void**>(&e.init)},
        {"SteamAPI_InitSafe", reinterpret_cast<void**>(&e.initSafe)},
        {"SteamClient", reinterpret_cast<void**>(&e.client)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void**>(&e.runCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void**>(&e.shutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void**>(&e.getHSteamUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void**>(&e.getHSteamPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void**>(&e.registerCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void**>(&e.unregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void**>(&e.registerCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void**>(&e.unregisterCallResult)},
    };
    for (const Entry& entry : entries)
    {
        // Clears any older error, so that the text read after a failed lookup belongs to this
        // name.
        dlerror();
        *entry.slot = dlsym(s_library, entry.name);
        // A missing name does not stop the loop or fail the load. The callers test the slot before
        // they use it.
        if (*entry.slot) continue;
        const char* error = dlerror();
        dbg_csol->Output("ERROR: Failed to find function %s :error %s\n", entry.name, error ? error : "");
    }
}

// The library from the executable's folder only: a copy beside the data file or in the save area
// may have come with a downloaded package and is never opened.
bool LoadSteamLib()
{
    // A folder of "/opt/game" gives "/opt/game/libsteam_api.so".
    const std::string path = g_SteamHostHooks.libraryFolder() + "/" + kLibraryName;
    // With the library already open, as on a start after Steam_Shutdown, the file is not looked at
    // again and just the entry points are looked up anew.
    if (!s_library)
    {
        // A missing file never reaches dlopen: the loader's failure path leaves state that the
        // sanitizer builds' leak checker cannot walk. The message reads as the loader's.
        std::string error;
        if (access(path.c_str(), F_OK) != 0)
            error = path + ": cannot open shared object file: " + std::strerror(errno);
        else if (!(s_library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)))
        {
            // dlerror hands out its message once and then clears it, so it is read a single time
            // and copied into the string.
            const char* message = dlerror();
            error = message ? message : "";
        }
        // Both failures above, the absent file and the refused dlopen, end up here with the handle
        // still null.
        if (!s_library)
        {
            dbg_csol->Output("Error: Failed to load %s from  %s\n", kLibraryName, path.c_str());
            if (!error.empty()) dbg_csol->Output("dlerror:%s\n", error.c_str());
            // Points at a constant, so the message stays valid for as long as anyone reads it.
            g_pSteamErrorMsg = kLoadError;
            return false;
        }
    }
    InitFunctions();
    return true;
}

// The library stays mapped to the end of the process.
void UnloadSteamLib() {}

void SteamAPIDebugTextHook(int /*severity*/, const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    dbg_csol->Output("%s", text ? text : "");
}

// Common end of both failed starts. A load failure has set g_pSteamErrorMsg by now; a refused
// SteamAPI_InitSafe sets no message and so prints the second form.
void InitFailed()
{
    // From here on Steam_Init returns at its first test, until Steam_ResetForTests clears the
    // flag.
    g_bSteamInitFailed = true;
    if (g_pSteamErrorMsg)
        dbg_csol->Output("SteamInit failed: %s\n", g_pSteamErrorMsg);
    else
        dbg_csol->Output("SteamInit failed with no msg\n");
    UnloadSteamLib();
}
} // namespace

// Gets the client object first, since the other interfaces are asked of it, then walks the table
// and writes each result straight into its member.
bool CSteamAPIContext::Init()
{
    const SteamEntryPoints& e = g_SteamEntryPoints;
    client = e.client ? e.client() : nullptr;
    if (!client) return false;
    // Without the entry point the handle is 0 and the fetch still goes ahead; the client decides
    // what it gives for that.
    const HSteamUser steamUser = e.getHSteamUser ? e.getHSteamUser() : 0;
    const HSteamPipe pipe = e.getHSteamPipe ? e.getHSteamPipe() : 0;
    struct Fetch
    {
        const char* version;
        void** slot;
        bool pipeOnly;
    };
    // Each version string names the interface that the matching class in Steam_Api.h describes, so
    // a string and its class change together.
    const Fetch fetches[] = {
        {"SteamUser018", reinterpret_cast<void**>(&user), false},
        {"SteamFriends015", reinterpret_cast<void**>(&friends), false},
        {"SteamUtils007", reinterpret_cast<void**>(&utils), true},
        {"SteamMatchMaking009", &matchmaking, false},
        {"SteamMatchMakingServers002", &matchmakingServers, false},
        {"STEAMUSERSTATS_INTERFACE_VERSION011", reinterpret_cast<void**>(&userStats), false},
        {"STEAMAPPS_INTERFACE_VERSION007", reinterpret_cast<void**>(&apps), false},
        {"SteamNetworking005", &networking, false},
        {"STEAMREMOTESTORAGE_INTERFACE_VERSION013", reinterpret_cast<void**>(&remoteStorage), false},
        {"STEAMSCREENSHOTS_INTERFACE_VERSION002", reinterpret_cast<void**>(&screenshots), false},
        {"STEAMHTTP_INTERFACE_VERSION002", &http, false},
        {"STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", &unifiedMessages, false},
        {"SteamController003", &controller, false},
        {"STEAMUGC_INTERFACE_VERSION007", reinterpret_cast<void**>(&ugc), false},
        {"STEAMAPPLIST_INTERFACE_VERSION001", &appList, false},
        {"STEAMMUSIC_INTERFACE_VERSION001", &music, false},
        {"STEAMMUSICREMOTE_INTERFACE_VERSION001", &musicRemote, false},
        {"STEAMHTMLSURFACE_INTERFACE_VERSION_003", &htmlSurface, false},
        {"STEAMINVENTORY_INTERFACE_V001", &inventory, false},
        {"STEAMVIDEO_INTERFACE_V001", &video, false},
    };
    for (const Fetch& fetch : fetches)
    {
        *fetch.slot = fetch.pipeOnly ? client->GetUtilsInterface(pipe, fetch.version)
                                     : client->GetInterface(steamUser, pipe, fetch.version);
        // The order of the table matters because of this return. If the twelfth entry,
        // unifiedMessages, is missing, the eleven before it are set while controller, ugc and the
        // rest stay null.
        if (!*fetch.slot) return false;
    }
    return true;
}

SteamHostHooks SteamHostHooks::Default()
{
    SteamHostHooks hooks;
    hooks.libraryFolder = []
    {
        std::string path(GetExeName());
        // "/opt/game/runner" has its last slash at index 9, so the path is cut to the nine
        // characters "/opt/game".
        const size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
        return path;
    };
    return hooks;
}

// Runs in a fixed order: library and entry points, SteamAPI_InitSafe, interfaces, warning hook,
// modules, and last the flag that lets Steam_Process work. A failure in the first two ends in
// InitFailed.
void Steam_Init()
{
    if (g_bSteamInitialised || g_bSteamInitFailed)
    {
        dbg_csol->Output("Steam already initialised\n");
        return;
    }
    if (g_SteamAppId != 0)
    {
        g_bUseSteam = true;
        // An id stored as -1234 is printed as 1234; a positive id prints nothing here.
        if (g_SteamAppId < 0) dbg_csol->Output("Steam being initialised with appId %d\n", -g_SteamAppId);
    }
    // With an app id of 0 the start still goes on if g_bUseSteam was already set.
    if (!g_bUseSteam) return;

    dbg_csol->Output("Steam_Init\n");
    if (!LoadSteamLib())
    {
        dbg_csol->Output("Failed LoadSteamLib() call: %s\n", g_pSteamErrorMsg ? g_pSteamErrorMsg : "");
        InitFailed();
        return;
    }
    dbg_csol->Output("Steam - SteamAPI_InitSafe\n");
    // A library without the entry point cannot be started.
    if (!g_SteamEntryPoints.initSafe || !g_SteamEntryPoints.initSafe())
    {
        dbg_csol->Output("SteamAPI_InitSafe() failed\n");
        InitFailed();
        return;
    }
    delete g_SteamContext;
    g_SteamContext = new CSteamAPIContext;
    g_SteamContext->Init(); // a missing interface leaves it and the later ones null
    dbg_csol->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    // Init can return before it has a client, so the pointer needs this test.
    if (g_SteamContext->client) g_SteamContext->client->SetWarningMessageHook(SteamAPIDebugTextHook);
    // The modules start after the interfaces are fetched, since g_SteamContext is complete by
    // then, and before the flag is set, so Steam_IsInitialised still gives false inside their
    // start-up functions.
    for (const SteamModule& module : kModules)
    {
        dbg_csol->Output("%s", module.initLine);
        module.init();
    }
    g_bSteamInitialised = true;
    dbg_csol->Output("g_bSteamInitialised being set to true");
    dbg_csol->Output("Steam_Init\n");
    dbg_csol->Output("LoadSteamLib and _steamInit both ok\n");
}

// "1234" and "-1234" both store -1234. A null id or a text without leading digits, such as "abc",
// reads as 0 and leaves the app id and Steam untouched.
void MacAppSteamInit(const char* id)
{
    const int32_t value = int32_t(std::strtol(id ? id : "", nullptr, 10));
    dbg_csol->Output("MacAppSteamInit %d\n", value);
    if (value == 0) return;
    g_SteamAppId = value < 0 ? value : -value;
    Steam_Init();
}

bool Steam_IsInitialised()
{
    return g_bSteamInitialised;
}

void Steam_Process()
{
    // Also holds after Steam_Shutdown, which clears the flag, so stepping on is harmless.
    if (!g_bSteamInitialised) return;
    if (g_SteamEntryPoints.runCallbacks) g_SteamEntryPoints.runCallbacks();
    Steam_UserStats_Process();
}

// Goes from the users of the library down to the library: modules, waiting call results, the
// library itself, then the fetched interfaces.
void Steam_Shutdown()
{
    if (!g_bSteamInitialised)
    {
        rel_csol->Output("Not shutting down steam as it is not initialised\n");
        return;
    }
    int line = 1;
    for (const SteamModule& module : kModules)
    {
        rel_csol->Output("Steam_Shutdown%d\n", line++);
        module.shutdown();
    }
    // Must come before the library's shutdown, because the destructors unregister through it.
    Steam_CancelCallResults();
    rel_csol->Output("Steam_Shutdown6\n");
    if (g_SteamEntryPoints.shutdown) g_SteamEntryPoints.shutdown();
    rel_csol->Output("Steam_Shutdown7\n");
    g_bSteamInitialised = false;
    // Frees the table of pointers alone. The interfaces it points at belong to the library.
    delete g_SteamContext;
    g_SteamContext = nullptr;
    rel_csol->Output("Steam_Shutdown8\n");
    UnloadSteamLib();
    rel_csol->Output("Steam_Shutdown9\n");
    // The unit is microseconds.
    Timing_Sleep(1000000);
}

// The app id and the host hooks keep their values. The library's own shutdown is not called;
// dropping the handle makes the next load open the path from the hook again.
void Steam_ResetForTests()
{
    g_bUseSteam = g_bSteamInitialised = g_bSteamInitFailed = false;
    g_pSteamErrorMsg = nullptr;
    delete g_SteamContext;
    g_SteamContext = nullptr;
    s_library = nullptr;
    g_SteamEntryPoints = {};
}

// The number is stored in the object before the library sees it, and also when the entry point is
// missing.
void Steam_RegisterCallback(CCallbackBase* callback, int number)
{
    callback->m_iCallback = number;
    if (g_SteamEntryPoints.registerCallback) g_SteamEntryPoints.registerCallback(callback, number);
}

void Steam_UnregisterCallback(CCallbackBase* callback)
{
    if (g_SteamEntryPoints.unregisterCallback) g_SteamEntryPoints.unregisterCallback(callback);
}

// Registers without noting the object as waiting; that is the separate step Steam_TrackCallResult.
void Steam_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (g_SteamEntryPoints.registerCallResult) g_SteamEntryPoints.registerCallResult(callback, call);
}

void Steam_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (g_SteamEntryPoints.unregisterCallResult) g_SteamEntryPoints.unregisterCallResult(callback, call);
}

// Repeating a call does no harm: a set holds an object once, and erasing an absent one does
// nothing.
void Steam_TrackCallResult(CCallbackBase* callback, bool pending)
{
    if (pending)
        s_pendingCallResults.insert(callback);
    else
        s_pendingCallResults.erase(callback);
}

void Steam_CancelCallResults()
{
    // Takes the first element afresh on each pass, because the delete removes it from the set and
    // ends its iterator. A destructor that left its entry behind would have the same object
    // deleted again.
    while (!s_pendingCallResults.empty())
        delete *s_pendingCallResults.begin(); // its destructor unregisters it and leaves the set
}
