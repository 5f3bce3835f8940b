/*
 * Gives the run's shared settings the values they hold until start-up code replaces them, with
 * every classification bit set, debug mode at 1 and no room change pending.
 */
#include "Files/Base/RunFlags.h"

bool g_isTarn = false;
int32_t g_wadVersion = 0;
const uint8_t* g_pQXHeader = nullptr;
char* g_pGameProjectName = nullptr;
const char* g_pGameDisplayName = nullptr;
int32_t Game_Id = 0;
uint64_t g_FunctionClassifications = ~0ull;
int32_t g_ApplicationWidth = 0;
int32_t g_ApplicationHeight = 0;
int32_t g_RoomMaxId = 0;
int32_t g_RoomMaxTileId = 0;

uint8_t g_DebugMode = 1;
bool g_SteamWorkshop = false;
bool g_fNoErrors = false;
bool g_fInAWindow = false;
std::atomic<bool> g_OSPauseEventRaised{false};
bool g_fNoErrorWindow = false;
bool g_fNoAudio = false;

char* g_pGameFileName = nullptr;

int32_t New_Room = -1;
