#pragma once
// The engine input state: key, mouse-button and wheel tables for ten devices (device 0 is the
// mouse; the others never change here), the current and last key, the last character typed, the
// text-input string and the keymap. The step's input phase (IO_Input.h) rebuilds it once per
// step from the window's tables (IO_View.h), or from a playback file; built-ins and the event
// dispatch read it through the accessors below. Key codes are the engine's (8-255 real keys, 0 no
// key, 1 any key); buttons 1 left, 2 right, 3 middle. Main thread only.
#include <cstdint>

constexpr int32_t kInputDevices = 10;
// The text-input string holds at most this many characters.
constexpr int32_t kInputStringMax = 1024;
constexpr int32_t kMouseButtons = 3;

extern uint32_t IO_LastChar;
extern uint32_t IO_InputString[kInputStringMax + 1]; // code points, zero-terminated
extern int32_t IO_LastKey;
extern int32_t IO_CurrentKey;
// Per key code: held; released this step; pressed this step.
extern uint8_t IO_KeyDown[256];
extern uint8_t IO_KeyReleased[256];
extern uint8_t IO_KeyPressed[256];
// Per device: the current button of the previous step, and the button held now (0 none).
extern int32_t IO_LastButton[kInputDevices];
extern int32_t IO_CurrentButton[kInputDevices];
// Per device and button, at device × 3 + button − 1: held; released this step; pressed this step.
extern uint8_t IO_ButtonDown[kInputDevices * kMouseButtons];
extern uint8_t IO_ButtonReleased[kInputDevices * kMouseButtons];
extern uint8_t IO_ButtonPressed[kInputDevices * kMouseButtons];
// Per device: the wheel moved up / down this step.
extern uint8_t IO_WheelUp[kInputDevices];
extern uint8_t IO_WheelDown[kInputDevices];
// Key code to key code, applied by the window to key events and fake keys; the identity at start.
extern int32_t IO_KeyMap[256];
// Pointer position per device, device (drawable) pixels; only device 0 is filled here.
extern int32_t g_MousePosX[kInputDevices];
extern int32_t g_MousePosY[kInputDevices];
// The window's button bits as they were at the previous copy.
extern int32_t g_DoMouseButton_Last;

// The last character typed (a code point); the setter writes the window's copy too.
uint32_t IO_Char_Last_Get();
void IO_Char_Last_Set(uint32_t character);
// The text-input string as UTF-8, in a buffer the next call overwrites.
const char* IO_String_Get();
// Decodes UTF-8 `text` (null: empty) into the text-input string, keeping at most 1024
// characters; the window's string and length follow.
void IO_String_Set(const char* text);
// Empties the string, here and in the window.
void IO_String_Clear();
// The last key pressed and the key held (0 none). Setting the last key also sets the window's
// last key and clears its current key. The current key takes only 0 to 255.
int32_t IO_Key_Last_Get();
void IO_Key_Last_Set(int32_t key);
int32_t IO_Key_Current_Get();
void IO_Key_Current_Set(int32_t key);
// Key tables; false for a key code outside 0-255.
bool IO_Key_Down(int32_t key);
bool IO_Key_Pressed(int32_t key);
bool IO_Key_Released(int32_t key);
// Clears a key code's three entries (0-255 only).
void IO_Key_Clear(int32_t key);
// Clears the last and current key, the last character (here and in the window) and all three key
// tables.
void IO_Key_Clear_All();
// The last and the current mouse button of a device (0 none, 1 left, 2 right, 3 middle); 0 for a
// device outside 0-9. The setters take only buttons 1-3 of devices 0-9.
int32_t IO_Button_Last_Get(int32_t device);
void IO_Button_Last_Set(int32_t button, int32_t device);
int32_t IO_Button_Current_Get(int32_t device);
void IO_Button_Current_Set(int32_t button, int32_t device);
// Button tables; false outside buttons 1-3 of devices 0-9.
bool IO_Button_Down(int32_t button, int32_t device);
bool IO_Button_Pressed(int32_t button, int32_t device);
bool IO_Button_Released(int32_t button, int32_t device);
void IO_Button_Clear(int32_t button, int32_t device);
// Whether the wheel moved this step; false outside devices 0-9.
bool IO_Wheel_Up(int32_t device);
bool IO_Wheel_Down(int32_t device);
// The keymap: entry of a key code 0-255, any other code unchanged; setting takes 0-255 only;
// clearing restores the identity.
int32_t IO_Keymap_Get(int32_t key);
void IO_Keymap_Set(int32_t key, int32_t value);
void IO_Keymap_Clear();
// Writes the UTF-8 form of `character` at `out` (one to four bytes, no terminator) and returns
// the position after it. Code points above U+10FFFF keep only the bits four bytes carry.
char* IO_Char_ToUtf8(char* out, uint32_t character);
