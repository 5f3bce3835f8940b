#pragma once
// The frame loop: each frame paces the game to its speed (a timed wait, or the display's swap
// interval when the refresh rate is close to a small multiple of the speed), runs one step
// between the renderer's frame start and finish, and then carries out the room change the step
// asked for. Times are microseconds of the engine clock (Timing_Time). Main thread only.
#include <cstdint>

#include "Files/Base/RunFlags.h" // New_Room, the room-change request

// Timing state of the frame.
extern int64_t curtime;           // time at the start of the frame
extern int64_t lasttime;          // time at the end of the last wait
extern int64_t diff;              // curtime - lasttime
extern int64_t slp;               // time waited this frame
extern int64_t lastfpstime;       // start of the current counting second
extern int32_t newfps;            // frames counted in the current second
extern int32_t g_RoomSpeed;       // target speed of the current frame, frames per second
extern int64_t g_KSC_LastTime;    // time at the start of the last step (fps and the step delta:
                                  // Fps, g_KSC_DeltaTime in Variable_GameState.h)
extern int64_t g_GlobalGameFrame; // frames run
extern uint8_t g_Sync;            // vertical synchronisation requested (swap interval)
extern bool g_ForceSleepTiming;   // pace by waiting only
extern bool g_UseSleepTiming;     // pace by waiting only (display_set_timing_method)
extern float g_DisplayRefresh;    // refresh rate of the display, hertz
extern bool g_DoResizeEvent;      // raise the window-resize draw event at the next step

// One frame. Returns the speed for the next frame: the game timer's frames per second in the
// newer layout, else the running room's speed (60 without a room); 60 when the game stopped in
// this frame.
int MainLoop_Process();
// Starts the game when it is not running, resets the frame timing and prints the entry banner.
void Run_Start();
// Steps of the frame for a debugger: the frame timing reset, one step with the room change
// carried out, pausing, and one step while paused.
void MainLoop_Init();
void SingleStep();
void Run_Step();
void Run_Pause();
// Requests the window-resize draw event for the next step (the size is not kept).
void Run_ResizeEvent(int32_t width, int32_t height);

// Empties the type and depth change lists (start-up).
void INITIALIZE_Main();
