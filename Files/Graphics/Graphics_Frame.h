#pragma once
// The renderer's frame as the frame loop sees it: frame start and finish (shown or not), the
// scene bracket and the present request, and the stand-in of what later drawing code fills
// (text defaults). Each frame-level call is told to the observer hooks (tests record them). Main
// thread only.
#include <cstdint>

// Told of every frame-level call by name with its value (present flag, cursor, ...): frame
// start and finish, resets, room draws and sizing, the cursor and texture filtering.
struct GraphicsObserverHooks
{
    void (*call)(const char* name, int32_t value) = nullptr;
};
extern GraphicsObserverHooks g_GraphicsObserver;
// Nobody is told.
GraphicsObserverHooks Graphics_DefaultObserverHooks();

// The swap interval the frame loop asks the next present to use (display refreshes per frame).
extern int32_t g_SyncInterval;

// Opens the frame: the scene begins (a second start while one is open does nothing) and the
// frame's start time is noted. False, with no scene, while graphics is not initialised.
bool GR_D3D_Start_Frame();
// Ends the scene (the overlay's frame end sets g_curRoomFPS); `present` requests the frame to be
// shown (g_fFlip). False while graphics is not initialised.
bool GR_D3D_Finish_Frame(bool present);
// Scene begin, scene end and present request in one call.
void GR_D3D_Refresh();

namespace Graphics
{
// Marks the scene open (nothing when one is open or graphics is not initialised), clears the
// present request and the texture layer's cached bindings.
void SceneBegin();
// Flushes and forgets the batch and closes the scene (nothing when none is open).
void SceneEnd();
// Sets the present request; the shell swaps the buffers when it sees it.
void Flip();
bool CheckDoFrameFirst();
} // namespace Graphics
