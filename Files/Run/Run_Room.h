#pragma once
// Game and room transitions: the run-time room list, the carrying of persistent instances from
// the room they leave into the next one (with the names of their layers), the order of steps and
// events when a room starts or ends and when the game starts, ends or restarts, the list update
// the step runs after its phases, and the run's global game state. Main thread only.
#include <cstdint>

#include "Files/Code/RefString.h"
#include "Files/Room/Room_Views.h" // Current_View

class CInstance;
class CRoom;

// Run-time rooms by room index, owned by the list. A slot is null until the room is entered; a
// persistent room keeps its slot when left.
struct RunRoomList
{
    CRoom** m_pItems = nullptr; // engine heap
    int32_t m_Length = 0;

    // A larger length keeps the rooms and leaves the new slots null; 0 deletes every room and
    // frees the array; a smaller one (never asked for) deletes the rooms past it.
    void SetLength(int32_t length);
    // The slot's room, null outside the list.
    CRoom* Get(int32_t index) const { return index >= 0 && index < m_Length ? m_pItems[index] : nullptr; }
};
extern RunRoomList Run_Room_List;

// Sets the running room (Run_Room) and whether a room runs for the collector (g_fRoomRunning).
void Run_Room_Set(CRoom* room);

// The instances carried from the room that ended into the next one, in the order they were
// carried, not owned; with each the engine-heap name of the layer it stood on (null when none or
// a dynamic one). Capacity restarts at 10 at every room end and grows to count + 6 when full.
extern CInstance** persinst;
extern char** persinstlayernames;
extern int32_t persnumb;
extern int32_t persinstcapacity;
// True when a carried instance has the id (room start skips a placement of that id).
bool Run_IsCarriedInstance(int32_t id);

// Set once the first room has started.
extern bool g_GameStarted;

// Starts the game in the first room of the room order. Nothing when the extensions fail to
// initialise.
void StartGame();
// Enters room `room` (a room index; the list grows to hold it); `gameStart` raises Game Start and
// clears input first.
void StartRoom(int32_t room, bool gameStart);
// Leaves the running room; `gameEnd` runs the persistent instances' Clean Up and Game End too.
void EndRoom(bool gameEnd);
// EndRoom(false), then StartRoom(room, false).
void SwitchRoom(int32_t room);
// Goes to the room New_Room names. A request naming no room of the room table stops the game
// (New_Room becomes -400) with a line on the debug console instead.
void Run_GoToRequestedRoom();
// Ends the game: the last room end with Game End, every run-time room deleted.
void Run_EndGame();
// Clears the room-change request and input, then loads the saved game named by Load_GameName.
void LoadGame();
// Applies the pending lists in the order activation, object-type change, depth change, particle
// depth change, emptying each.
void UpdateActiveLists();
// Moves the running room's instances between its lists by their deactivated flag and empties the
// activation list.
void ProcessActivateDeactiveLists();

// The run's global game state (captions, score, lives, health, cursor, drawing switches,
// application surface), set up once at start-up and released at the end.
extern RefString* Score_Caption;
extern RefString* Lives_Caption;
extern RefString* Health_Caption;
extern bool Run_Exit;
extern int32_t Transition_Kind;
extern int32_t Score;
extern bool Score_ShowCaption;
extern bool Score_ShowCaptionSet;
extern int32_t Lives;
extern bool Lives_ShowCaption;
extern double Health;
extern bool Health_ShowCaption;
extern bool Secure_Mode;
extern int32_t Cursor_Sprite;
extern int32_t Cursor_Subimage;
extern bool Draw_Automatic;
extern int32_t g_ApplicationSurface; // its size: g_ApplicationWidth, g_ApplicationHeight (Header.h)
extern bool g_Application_Surface_Autodraw;
extern int32_t g_NewApplicationWidth;
extern int32_t g_NewApplicationHeight;
extern bool g_NewApplicationSize;
extern void* g_CurrViewSurfaceTexture;
extern int32_t g_MouseTimer;
// The saved game that the room-change request -300 loads (engine heap, or null).
extern char* Load_GameName;
// Another game to run next (engine heap, or null); the frame stops the run when it is set.
extern char* g_pExecuteGame;

// The application surface's "no surface" value.
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEAD);

// Start-up and shut-down of this state.
void INITIALIZE_Run_Global();
void FINALIZE_Run_Global();
// Clears the carried instances (not deleting them) and frees the carried arrays.
void FINALIZE_Run_Main();
