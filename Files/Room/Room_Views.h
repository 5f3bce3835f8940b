#pragma once
// The running room's views as the renderer sees them: the default camera (drawn through when the
// room's views are disabled), and keeping the views each drawn step: cameras (or, in the older
// layout, the views themselves) follow their targets, the window's views 0-7 are defined again
// from the room's visible views, and the display scale is the application size over the span
// of the visible ports. `Current_View` (Variable_GameState.h) names a view while its camera
// updates. Main thread only.
#include <cstdint>

struct RunningRoomViews;

// The renderer's view hooks (Graphics_Window.h), which the run installs: the running room's size,
// views-enabled flag and view slots; and the position a view or camera follows.
bool Room_RunningRoomViews(RunningRoomViews* out);
bool Room_ViewTargetPosition(int32_t target, float* x, float* y);

// Makes a camera and keeps its id in g_DefaultCameraID.
void CreateDefaultCamera();
// Nothing without a running room. Views disabled: window views 0-7 undefined. Otherwise every
// visible view's camera updates (its update script, or following its target) with Current_View
// naming the view, window views 0-7 are redefined from the visible views, and the display scale
// becomes the application size over the visible ports' span (1 with none visible).
void UpdateViews();
