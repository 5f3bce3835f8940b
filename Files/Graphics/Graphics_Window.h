#pragma once
// Window geometry as built-ins see it: the mouse position of a device in room coordinates. The
// window view table and its conversions through the views land with the renderer's window code;
// until then a position reads as the device's window position. Main thread only.
#include <cstdint>

// The mouse position of device 0-9 (0 for any other device): through the views while a room
// runs, else in window pixels.
int32_t GR_Window_Views_Mouse_Get_X(int32_t device);
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device);
