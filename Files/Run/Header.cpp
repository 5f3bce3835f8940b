// The general header of the game data file.
#include "Files/Run/Header.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Families.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

int32_t g_fileVersion = 0;
bool g_DebugBuild = false;
char* g_pGameConfigName = nullptr;
uint8_t Game_GUID[16] = {};
int32_t g_DebuggerPort = 0;
int32_t g_InitialScreenSizeX = 0;
int32_t g_InitialScreenSizeY = 0;
uint32_t g_InitialScreenFlags = 2;
uint32_t g_MD5CRC = 0;
uint8_t g_MD5[16] = {};
int64_t g_WadDateTime = 0;
int32_t* g_pHeaderRoomOrder = nullptr;
int32_t g_HeaderRoomOrderCount = 0;
float g_WadGameSpeed = 0.0f;

namespace
{
constexpr uint32_t kFullScreenFlag = 0x1;
constexpr uint32_t kSteamWorkshopFlag = 0x1000;
constexpr uint32_t kScriptObjectProjectFlag = 0x8000;

// Word 0 of the payload: the debug flag and the file version.
bool ReadVersion(WadReader& wad, const WadChunk& c, int32_t& version, bool& debug)
{
    uint32_t word0 = 0;
    if (!wad.U32(c, 0, word0)) return false;
    debug = (word0 & 0xFF) != 0;
    version = static_cast<int32_t>((word0 >> 8) & 0xFF);
    return true;
}

// A side of the initial window: 0 (none given, as before version 8) up to the device's largest
// render target, since the window is drawn through a viewport of its size and the application
// surface starts at it.
bool WindowSideFits(WadReader& wad, const WadChunk& c, uint64_t at, const char* name, uint32_t side,
                    int32_t largest)
{
    if (side <= uint32_t(largest)) return true;
    char fault[96];
    std::snprintf(fault, sizeof fault, "initial window %s %d outside 0 to %d", name, int32_t(side), largest);
    return wad.Fail(fault, c.payload + at);
}

// Words 15-17 (version 8 on): the initial window, full screen cleared for "-inawindow".
bool ReadInitialWindow(WadReader& wad, const WadChunk& c)
{
    uint32_t width = 0, height = 0, flags = 0;
    if (!wad.U32(c, 60, width) || !wad.U32(c, 64, height) || !wad.U32(c, 68, flags) ||
        !WindowSideFits(wad, c, 60, "width", width, Graphics_LargestTargetWidth()) ||
        !WindowSideFits(wad, c, 64, "height", height, Graphics_LargestTargetHeight()))
        return false;
    if (g_fInAWindow) flags &= ~kFullScreenFlag;
    g_InitialScreenSizeX = static_cast<int32_t>(width);
    g_InitialScreenSizeY = static_cast<int32_t>(height);
    g_InitialScreenFlags = flags;
    g_ApplicationWidth = g_InitialScreenSizeX;
    g_ApplicationHeight = g_InitialScreenSizeY;
    return true;
}

// The newer layout needs a version-8 header: before it, word 11 holds the room-order count.
bool ReadIsTarn(WadReader& wad, const WadChunk& c, int32_t version, bool& isTarn)
{
    isTarn = false;
    if (version <= 7) return true;
    int32_t major = 0;
    if (!wad.I32(c, 44, major)) return false;
    isTarn = major > 1;
    return true;
}

// `count` words from payload position `at` into `out`, checked against the chunk.
bool ReadWords(WadReader& wad, const WadChunk& c, uint64_t at, uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t word = 0;
        if (!wad.U32(c, at + 4ull * i, word)) return false;
        std::memcpy(out + 4 * i, &word, 4);
    }
    return true;
}

void ReplaceCopy(char*& target, const char* text)
{
    QXStrFree(target);
    target = QXStrDup(text);
}
// Files whose header chunk is "GEN7" or "GENL" come from the older generation, whose built-ins
// take the older argument counts.
int32_t FileVersionOfHeader(const WadChunk& c)
{
    const bool older = std::memcmp(c.tag, "GEN7", 4) == 0 || std::memcmp(c.tag, "GENL", 4) == 0;
    return older ? 700 : 800;
}
} // namespace

uint32_t Header_RoomOrderPosition(int32_t version)
{
    if (version <= 7) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

bool Header_PreScan(WadReader& wad, const WadChunk& c)
{
    init_csol->Output("Get Header Information\n");
    int32_t version = 0;
    bool debug = false, isTarn = false;
    uint32_t configAt = 0, projectAt = 0, gameId = 0;
    const char* config = nullptr;
    const char* project = nullptr;
    if (!ReadVersion(wad, c, version, debug) || !wad.U32(c, 8, configAt) ||
        !wad.OptionalText(configAt, config) || !wad.U32(c, 20, gameId) || !wad.U32(c, 40, projectAt) ||
        !wad.OptionalText(projectAt, project) || !ReadIsTarn(wad, c, version, isTarn))
        return false;

    const char* displayName = nullptr;
    uint64_t classifications = ~0ull;
    uint32_t steamAppId = 0, debuggerPort = 0, displayAt = 0;
    if (version >= 10 && (!wad.U32(c, 100, displayAt) || !wad.OptionalText(displayAt, displayName)))
        return false;
    if (version >= 12 && !wad.U64(c, 112, classifications)) return false;
    if (version >= 13 && !wad.U32(c, 120, steamAppId)) return false;
    if (version >= 14 && !wad.U32(c, 124, debuggerPort)) return false;
    if (version >= 8 && !ReadInitialWindow(wad, c)) return false;

    g_pQXHeader = c.data;
    g_wadVersion = version;
    g_DebugBuild = debug;
    ReplaceCopy(g_pGameConfigName, config ? config : "Default");
    ReplaceCopy(g_pGameProjectName, project ? project : "");
    Game_Id = static_cast<int32_t>(gameId);
    g_pGameDisplayName = displayName;
    g_FunctionClassifications = classifications;
    g_SteamAppId = static_cast<int32_t>(steamAppId);
    g_DebuggerPort = static_cast<int32_t>(debuggerPort);
    if (debuggerPort != 0) g_DebuggerServerPort = g_DebuggerPort;
    if (version >= 8)
    {
        g_fIsJSProject = (g_InitialScreenFlags & kScriptObjectProjectFlag) != 0;
        if (g_InitialScreenFlags & kSteamWorkshopFlag) g_SteamWorkshop = true;
    }
    if (g_bLaunchedFromPlayer) g_SteamWorkshop = true;
    g_subFunctionsOption = version > 14;
    // Set before the built-ins register: the version rows choose their argument counts from it.
    g_fileVersion = FileVersionOfHeader(c);
    g_isTarn = isTarn;

    init_csol->Output("InitKSCFunctions\n");
    g_RunFamilyHooks.registerAll();
    return true;
}

bool Header_Load(WadReader& wad, const WadChunk& c)
{
    g_fileVersion = FileVersionOfHeader(c);

    int32_t version = 0;
    bool debug = false, isTarn = false;
    uint32_t gameId = 0, maxId = 0, maxTileId = 0;
    if (!ReadVersion(wad, c, version, debug) || !wad.U32(c, 12, maxId) || !wad.U32(c, 16, maxTileId) ||
        !wad.U32(c, 20, gameId) || !ReadIsTarn(wad, c, version, isTarn))
        return false;
    uint8_t guid[16];
    if (!ReadWords(wad, c, 24, guid, 4)) return false;

    if (version >= 8)
    {
        uint64_t timestamp = 0;
        uint32_t crc = 0;
        uint8_t md5[16];
        if (!ReadInitialWindow(wad, c) || !wad.U32(c, 72, crc) || !ReadWords(wad, c, 76, md5, 4) ||
            !wad.U64(c, 92, timestamp))
            return false;
        g_MD5CRC = crc;
        std::memcpy(g_MD5, md5, 16);
        g_WadDateTime = static_cast<int64_t>(timestamp);
    }

    // The room order.
    const uint32_t orderAt = Header_RoomOrderPosition(version);
    uint32_t count = 0;
    if (!wad.U32(c, orderAt, count) || !wad.CountFits(c, count, 4, orderAt + 4)) return false;
    float speed = 0.0f;
    const bool hasSpeed = version >= 14 && isTarn;
    if (hasSpeed)
    {
        const uint64_t speedAt = orderAt + 4 + 4ull * count + 40;
        if (!wad.F32(c, speedAt, speed)) return false;
        // The timer paces frames by this speed: 0, a negative speed or NaN would leave frames
        // unpaced, and an absurd one makes the frame step 0.
        if (!Timing_GameSpeedInRange(speed))
        {
            char fault[64];
            std::snprintf(fault, sizeof fault, "game speed %g out of range", double(speed));
            return wad.Fail(fault, c.payload + speedAt);
        }
    }

    g_pQXHeader = c.data;
    g_wadVersion = version;
    g_isTarn = isTarn;
    Game_Id = static_cast<int32_t>(gameId);
    std::memcpy(Game_GUID, guid, 16);
    g_RoomMaxId = static_cast<int32_t>(maxId);
    g_RoomMaxTileId = static_cast<int32_t>(maxTileId);

    MemoryManager::Free(g_pHeaderRoomOrder);
    g_pHeaderRoomOrder = nullptr;
    g_HeaderRoomOrderCount = static_cast<int32_t>(count);
    if (count > 0)
    {
        g_pHeaderRoomOrder =
            static_cast<int32_t*>(MemoryManager::Alloc(4ull * count, __FILE__, __LINE__, false));
        std::memcpy(g_pHeaderRoomOrder, c.data + orderAt + 4, 4ull * count);
    }
    Room_LoadOrder(g_pHeaderRoomOrder, g_HeaderRoomOrderCount);

    // The built-in objects exist before any chunk that runs or binds script code is read.
    if (g_fIsJSProject) INITIALIZE_JavaScript();

    if (hasSpeed)
    {
        g_WadGameSpeed = speed;
        g_GameTimer.SetFrameRate(speed);
    }
    else
    {
        g_WadGameSpeed = 0.0f;
    }
    return true;
}

void Header_Free()
{
    QXStrFree(g_pGameConfigName);
    QXStrFree(g_pGameProjectName);
    g_pGameConfigName = g_pGameProjectName = nullptr;
    MemoryManager::Free(g_pHeaderRoomOrder);
    g_pHeaderRoomOrder = nullptr;
    g_HeaderRoomOrderCount = 0;
    g_pGameDisplayName = nullptr;
    g_pQXHeader = nullptr;
}
