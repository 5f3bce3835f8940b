#pragma once
// The input event phases of the step, run after the alarms: keyboard, joystick (nothing here),
// then mouse. They read the engine input state the step's input phase filled (IO_State.h) and run
// object events with the instance as self and other. Each raise walks the object types listed
// for the event like the other event phases (Run_Walk.h). All button tests read device 0.
// Main thread only.
#include <cstdint>

// For key codes 8-255 ascending: keyboard (5, key) while held or pressed, key press (9, key) when
// pressed, key release (10, key) when released; then (5, 1) when some key was held or pressed,
// else (5, 0), and likewise (9, 1)/(9, 0) and (10, 1)/(10, 0).
void HandleKeyboard();
void HandleJoystick();
// Gestures, then the mouse events at the pointer's room position: held buttons (before the
// presses in the older data layout, after them in the newer), "No Button" under the pointer when
// none is held or pressed, presses, releases, enter and leave, the wheel.
void HandleMouse();
// Touch gestures (Run_Gestures.h) are recognised first.

// Raise one event on every instance that has it.
void HandleKey(int32_t key);
void HandleKeyPress(int32_t key);
void HandleKeyRelease(int32_t key);
void HandleMouseGlobal(int32_t subtype);
// Raises mouse event `subtype` on every instance that has it and whose collision area (precise)
// holds room position (x, y).
void HandleButton(int32_t subtype, float x, float y);
// The enter and leave events at room position (x, y): each instance with either event is tested
// once and keeps in its mouse-over state where the pointer was (bits 0-1: 1 inside, 2 outside) and
// what changed (bits 2-3); enter is raised where it came inside, leave where it went outside.
void HandleEnter(float x, float y);
