#pragma once
// Drawing the running room, once per step: the application surface, Pre-Draw, each visible view
// (Draw Begin, the room's layers deepest first or the legacy depth order, Draw End), Post-Draw,
// the blit of the application surface to the window, the GUI events in screen space and the
// cursor sprite. Also the room's drawing size. The camera set-ups it draws through are the
// renderer's (Graphics_ViewSetup.h); the element drawers are Room_DrawElements. Main thread
// only.
//
// "Newer layout" below is a data file with layers and cameras (g_isTarn).
#include <cstdint>

#include "Files/Base/Rect.h"
#include "Files/Code/RValue.h"
#include "Platform/Matrix.h"

class CCamera;
class CInstance;
class CLayer;

// Application-surface state: the size remembered while scripts switch the surface off (-1 none),
// the flag set while the surface is being made, a pending resize, and whether the frame blits
// the surface to the window itself.
extern int32_t g_OldApplicationWidth, g_OldApplicationHeight;
extern bool g_creatingApplicationSurface;
extern bool g_Application_Surface_Autodraw;
extern int32_t g_NewApplicationWidth;
extern int32_t g_NewApplicationHeight;
extern bool g_NewApplicationSize;
// The texture (a Texture*) of the surface the current view draws into; null to the screen.
extern void* g_CurrViewSurfaceTexture;
// The window rectangle the last blit of the application surface filled (window pixels): left and
// right as drawn, top 0 and bottom the device height.
extern float g_Display_x1, g_Display_x2, g_Display_y1, g_Display_y2;

// One frame of the running room (nothing without one).
void Draw_Room();
// The window region becomes the room's drawing size: with views enabled the largest right and
// bottom edges of the visible views' ports (at least 8 each), else the room's size; each held to
// the display's size.
void Draw_Room_SetSize();

// One view of the running room over `rect` (room pixels): clears, Draw Begin, the layers or the
// legacy order, Draw End.
void DrawTheRoom(const tagQXRECT& rect);
// Every visible layer from the greatest depth to the smallest, then a flush.
void DrawRoomLayers(const tagQXRECT& rect);
// The legacy depth order: particle depths, active instances and legacy tiles merged from the
// greatest depth; at equal depths an instance, then a particle depth, then a tile.
void DoSlowDrawRoom(const tagQXRECT& rect);
// Shortcuts of the legacy order for rooms without legacy tiles.
void DrawInstancesOnly(const tagQXRECT& rect);
void DrawInstancesParticlesOnly(const tagQXRECT& rect);
// An instance drawn as the room draws it: its Draw event when its type has one, else its sprite
// (plainly when its plain-drawing flag is set).
void DrawInstance(CInstance* instance);

// Runs a draw event on the instances in drawing order (see the three cases in Room_Draw.cpp).
void ExecuteDrawEvent(const tagQXRECT& rect, int32_t type, int32_t subtype);
// The same without depths; with `clear`, the target is cleared with the window colour once
// before the first instance that runs the event. True when that clear happened.
bool ExecutePreDrawEvent(const tagQXRECT& rect, int32_t type, int32_t subtype, bool clear);
// A layer's begin or end script: nothing for undefined or -1; a method runs with the camera
// manager's script instance as self; a script index runs with the current event records naming
// (layer id, type, subtype), self the global object (script-object projects) or the layer
// manager's script instance, which is on the layer while it runs.
void ExecuteLayerScript(int32_t layerId, const RValue& script, int32_t type, int32_t subtype);
// shader_set of the layer's shader when it is not -1; shader_reset likewise.
void SetLayerShader(int32_t shader);
void ResetLayerShader(int32_t shader);

// Blits `surface` into the window rectangle (left, top, width, height) in white, letterboxed to
// the surface's aspect when `keepAspect`; with `setStates`, culling, depth, lighting, fog,
// blending, alpha test and stencil are off for it, and the window client offset (drawn left, 0)
// and the display rectangle are recorded.
void RenderSurface_AspectAdjusted(int32_t surface, int32_t top, int32_t left, int32_t width, int32_t height,
                                  bool keepAspect, bool unused, bool setStates);
// Queues a 64 × 64 quad of the mouse-cursor texture centred on (x, y) at depth 1, white with
// `alpha` (0-1); nothing while there is no cursor texture.
void DrawHardwareCursor(float x, float y, float alpha);
