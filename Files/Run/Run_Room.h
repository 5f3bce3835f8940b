#pragma once
// Game and room transitions: the run-time room list, the carrying of persistent instances from
// the room they leave into the next one (with the names of their layers), the order of steps and
// events when a room starts or ends and when the game starts, ends or restarts, the list update
// the step runs after its phases, and the run's global game state. Main thread only.
#include <cstdint>

#include "Files/Code/RefString.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_GameState.h"

class CInstance;
class CRoom;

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

// The run's global game state, set up once at start-up and released at the end: what the
// built-in variables expose (captions, score, lives, health, cursor, view, transition, application
// surface) is declared in Variable_GameState.h; the drawing switches and the rest here.
extern bool Run_Exit;
extern bool Secure_Mode;
extern bool Draw_Automatic;
extern int32_t g_MouseTimer;
// The saved game that the room-change request -300 loads (engine heap, or null).
extern char* Load_GameName;
// Another game to run next (engine heap, or null); the frame stops the run when it is set.
extern char* g_pExecuteGame;

// Start-up and shut-down of this state.
void INITIALIZE_Run_Global();
void FINALIZE_Run_Global();
// Clears the carried instances (not deleting them) and frees the carried arrays.
void FINALIZE_Run_Main();
