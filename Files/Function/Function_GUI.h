#pragma once
// Where things are on the screen and the runner itself, as scripts see them: the GUI layer's size
// and scale, pointer positions in window, room and GUI space, the application-surface and release
// switches, and the runner player that launches another game and comes back. The GUI settings are
// the room drawing's globals (Room_Main.h), which build the GUI transforms each GUI phase. Main
// thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// The device's window position from the pointer table; 0 for a device outside 0-9.
int32_t GetRawMouseX(int32_t device);
int32_t GetRawMouseY(int32_t device);
// A window position in GUI coordinates through the current window-to-GUI transform, in single
// precision, not floored.
void ConvertRawToGUI(float x, float y, float& gx, float& gy);
