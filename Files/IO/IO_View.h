#pragma once
// The window's input tables: what the game window's key and mouse handlers
// (Linux_Runner/ViewInput.h) recorded since the engine last copied them. They run no game code;
// the step's input phase copies these tables into the engine input state (IO_State.h) once per
// step and clears their edge entries. The tables live at this layer because the engine's copy,
// its setters, the fake-key built-ins and the debug overlay read and write them too.
// Process-wide, zero at start. Main thread only.
#include <cstdint>

#include "Files/IO/IO_State.h"

constexpr int32_t kKeyCodes = 256;
// Pointer records of the virtual keys: record 0 is the mouse (and a first finger), records 1-9
// the further fingers of devices 1-9.
constexpr int32_t kPointerRecords = 128;

// 1 while the key code is held; set when a key goes down; set when it goes up. The engine's copy
// clears the two edge tables (entries 0-254).
extern uint8_t g_mac_keysDown[kKeyCodes];
extern uint8_t g_mac_keysDownEdge[kKeyCodes];
extern uint8_t g_mac_keysUpEdge[kKeyCodes];
// The key pressed last while it is still held (0 once released), and the last key pressed.
extern int32_t g_mac_curkey;
extern int32_t g_mac_lastkey;
// The last character typed; 0 after a control character.
extern uint32_t g_mac_lastchar;
// The text-input string as typed (code points, zero-terminated) and its length.
extern uint32_t g_mac_IO_String[kInputStringMax + 1];
extern int32_t g_IO_String_Curr;
// The pointer in device (drawable) pixels, origin top left.
extern int32_t g_MouseX, g_MouseY;
// The offset of the drawn picture inside the window: 0 after a pointer event, the letterbox's
// left edge after a blit of the application surface.
extern int32_t g_WindowClientX, g_WindowClientY;
// Buttons held: 1 left, 2 right, 4 middle (any other button).
extern int32_t g_DoMouseButton;
// The buttons (same bits) that went down / up since the engine last copied the tables: the copy
// clears them, so a click made between two steps is seen as pressed and released in one step.
extern int32_t g_DoMouseButtonDownEdge, g_DoMouseButtonUpEdge;
// Latched to 1 by a wheel movement up / down; cleared by the engine's copy.
extern uint8_t g_MouseWheelUp, g_MouseWheelDown;
// A button went down since the last per-tick mouse record.
extern bool bNewMouseDown;
// Fingers past the first (which is the mouse, device 0): devices 1-9 by position in drawable
// pixels and whether the finger is down; entry 0 is unused.
extern int32_t g_TouchX[kInputDevices], g_TouchY[kInputDevices];
extern uint8_t g_TouchDown[kInputDevices];
// A finger went down since the last per-tick pointer record (device 1-9; entry 0 unused).
extern uint8_t g_TouchNewDown[kInputDevices];

// A pointer record: flags (bit 31 live, bit 1 a button held, bit 0 a button went down since the
// last tick), position in device pixels, two words left zero.
struct SInputEvent
{
    int32_t flags = 0;
    int32_t x = 0, y = 0;
    int32_t reserved[2] = {};
};
extern SInputEvent g_InputEvents[kPointerRecords];

// Marks key code `key` (0-255) down: down edge when it was not held. Sets the last and the current
// key. Returns whether it was held before.
bool View_KeyDown(int32_t key);
// Marks key code `key` (0-255) up with an up edge, whether or not it was down; the current key
// becomes 0 when it was `key`.
void View_KeyUp(int32_t key);

// Adds one typed character to the string: below 32 or above 255 only clears the last character;
// DEL (127) removes the last character of a non-empty string; a character arriving when the
// string holds 1024 is dropped (the last character is still set).
void appendToIOString(uint32_t character);
// Clears every entry of the three key tables (the keys, string and last character stay).
void clearKeys();
// Synthetic key changes through the keymap; no character is typed. A key code outside 0-255
// (also after the keymap) changes nothing. The down sets the last and the current key; the up
// leaves the current key as it is.
// keyboard_key_press and keyboard_key_release call them.
void FakeKeyDown(int32_t key);
void FakeKeyUp(int32_t key);

// Once per tick before the step: writes pointer record 0 from the held buttons (flags 0x80000002,
// 0x80000003 when a button went down since the last tick, else 0) and the pointer position, and
// records 1-9 alike from the further fingers.
void updateEvents();
void updateMouseEvents();
void updateKeyEvents();

// Zeroes the window tables (tests, and the input layer's start for the records).
void View_ResetTables();
