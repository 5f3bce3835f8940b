#pragma once
// Settings of the run that modules of every layer read: the layout and identity of the loaded
// game (written while the data file's header is read, Files/Run/Header.h), the command-line
// switches read below the run (written by Files/Run/CommandLine.h), the data file's path and the
// frame loop's room-change request (Files/Run/Run_Main.h). They live here, at the bottom, so that
// no module below the run includes the run's headers. Main thread only.
#include <atomic>
#include <cstdint>

// The newer data-file layout (the header's runtime major version is above 1; never for files of
// version 7 or less). Clear during engine start-up; set while the header is read.
extern bool g_isTarn;
// The file version (byte 1 of the header's word 0).
extern int32_t g_wadVersion;
// The header's payload in the data file; null until a header is read.
extern const uint8_t* g_pQXHeader;
// Engine-heap copy, replaced by each pre-scan: the project name ("" when the header has none).
extern char* g_pGameProjectName;
// The display name (from version 10), or null.
extern const char* g_pGameDisplayName;
extern int32_t Game_Id;
// The function classifications mask: all bits set below version 12.
extern uint64_t g_FunctionClassifications;
// The application surface's starting size: the initial window size.
extern int32_t g_ApplicationWidth;
extern int32_t g_ApplicationHeight;
// The last instance and tile ids the rooms use (header words 3 and 4), for the room table.
extern int32_t g_RoomMaxId;
extern int32_t g_RoomMaxTileId;

// The release-mode switch of the container built-ins; 1 at start (SetDebugMode stores it).
extern uint8_t g_DebugMode;
extern bool g_SteamWorkshop;  // "-steam"
extern bool g_fNoErrors;      // "-noerrors": the display-errors game option is cleared
extern bool g_fInAWindow;     // "-inawindow": bit 0 of the header's screen flags is cleared
extern bool g_fNoErrorWindow; // "-headless": runtime errors show no message box
extern bool g_fNoAudio;       // "-noaudio": no audio device is opened and every sound operation does nothing

// The operating system's pause event was raised since the last step (the shell raises it when the
// game's window loses the keyboard focus and withdraws it when the focus comes back; native code
// raises it from any thread). The platform-service update promotes it for one step.
extern std::atomic<bool> g_OSPauseEventRaised;

// The resolved data file path (engine heap), set by start-up.
extern char* g_pGameFileName;

// Steps are paused (the frame loop still draws); the overlay's timing bar stops meanwhile.
extern bool Run_Paused;

// -1 nothing pending; a room index to go to; -100 end the game; -200 restart it; -300 load the
// saved game; -400 stop. Read after every phase of the step; while it is not -1 the event
// dispatch lets only the events of persistent instances and rooms through.
extern int32_t New_Room;

constexpr int32_t ROOM_END_GAME = -100;
constexpr int32_t ROOM_RESTART_GAME = -200;
constexpr int32_t ROOM_LOAD_GAME = -300;
constexpr int32_t ROOM_STOP = -400;
