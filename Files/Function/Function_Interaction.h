#pragma once
// The interaction family: scripts' view of the keyboard and the mouse (held, pressed-this-step and
// released-this-step tests, the wheel, clears, the key map, synthetic key presses), the entries
// this platform registers but leaves empty (num lock, virtual keyboard, legacy joystick, waits,
// browser capture, GPIO), and the family's registration with the dialog, message, splash and
// high-score rows. All input state is the input layer's (IO_State.h), rebuilt once per step, so
// a pressed test is true during the one step in which the key went down. Main thread.
#include <cstdint>

#include "Files/Code/QXKSC_Entries.h"
#include "Files/Code/RValue.h"

class CInstance;

// Set by device_mouse_dbclick_enable; nothing else on this platform reads it.
extern uint8_t g_fDoubleClickAsMbRight;

// Registers the family: the window caption (g_pWindowCaption) becomes an engine-heap copy of the
// game's display name ("" without one; the previous caption is freed), then the rows in
// registration order. The virtual-keyboard rows and the gesture rows only with g_isTarn, the
// legacy joystick rows only without it. Once per game start.
void InitInteractionFunctions();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

// The mouse-button tests on device `device` (0-9; any other device reads nothing held): button
// -1 any of buttons 1-3, 0 none of them, 1-3 that button, anything else 0. The result becomes
// real 0 or 1. The mouse_check_button rows use device 0, the device_mouse rows their argument.
void F_CheckMouseButton_Common(RValue& result, CInstance* self, CInstance* other, int32_t button,
                               int32_t device);
void F_CheckMouseButtonPressed_Common(RValue& result, CInstance* self, CInstance* other, int32_t button,
                                      int32_t device);
void F_CheckMouseButtonReleased_Common(RValue& result, CInstance* self, CInstance* other, int32_t button,
                                       int32_t device);
