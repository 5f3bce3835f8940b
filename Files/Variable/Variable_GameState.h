#pragma once
// The run's global game state that the built-in variables expose: captions, score, lives and
// health, the cursor, the view and transition being drawn, the application surface, and the
// frame loop's counts. The run sets it up at start-up (INITIALIZE_Run_Global, Run_Room.h) and
// keeps it current; built-in variable rows read and write it here. Main thread only.
#include <cstdint>

#include "Files/Code/RefString.h"

extern RefString* Score_Caption;
extern RefString* Lives_Caption;
extern RefString* Health_Caption;
extern int32_t Score;
extern bool Score_ShowCaption;
extern bool Score_ShowCaptionSet;
extern int32_t Lives;
extern bool Lives_ShowCaption;
extern double Health;
extern bool Health_ShowCaption;
extern int32_t Transition_Kind;
extern int32_t Current_View;
extern int32_t Cursor_Sprite;
extern int32_t Cursor_Subimage;
// Its size: g_ApplicationWidth, g_ApplicationHeight (RunFlags.h).
extern int32_t g_ApplicationSurface;

// The application surface's "no surface" value.
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEAD);

// Frames counted in the last whole second (fps), and the time between the starts of the last
// two steps in microseconds (Run_Main.h keeps the rest of the frame's timing).
extern int32_t Fps;
extern int64_t g_KSC_DeltaTime;
