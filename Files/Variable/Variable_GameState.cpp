/*
 * Gives the shared game state its values from before the run sets it up: score 0, lives -1, health
 * 100, null captions and no application surface.
 */
#include "Files/Variable/Variable_GameState.h"

RefString* Score_Caption = nullptr;
RefString* Lives_Caption = nullptr;
RefString* Health_Caption = nullptr;
int32_t Score = 0;
bool Score_ShowCaption = true;
bool Score_ShowCaptionSet = false;
int32_t Lives = -1;
bool Lives_ShowCaption = false;
double Health = 100.0;
bool Health_ShowCaption = false;
int32_t Transition_Kind = 0;
int32_t Current_View = 0;
int32_t Cursor_Sprite = -1;
int32_t Cursor_Subimage = 0;
int32_t g_ApplicationSurface = kNoApplicationSurface;

int32_t Fps = 0;
int64_t g_KSC_DeltaTime = 0;
