#pragma once
// The engine input state as built-ins read and write it: the current and last key, the last
// character typed, the text-input string, and per device (0-9) the current and last mouse button
// and the pointer position. The step's copy from the window and the key and button tables land
// with the input module, which grows this state; until then it changes only through the
// accessors below. Main thread only.
#include <cstdint>

constexpr int32_t kInputDevices = 10;
// The text-input string holds at most this many characters.
constexpr int32_t kInputStringMax = 1024;

extern uint32_t IO_LastChar;
extern uint32_t IO_InputString[kInputStringMax + 1]; // code points, zero-terminated
extern int32_t IO_LastKey;
extern int32_t IO_CurrentKey;
extern int32_t IO_LastButton[kInputDevices];
extern int32_t IO_CurrentButton[kInputDevices];
// Pointer position per device, window pixels.
extern int32_t g_MousePosX[kInputDevices];
extern int32_t g_MousePosY[kInputDevices];
// Buttons released this step: device × 3 + button − 1 (buttons 1 left, 2 right, 3 middle).
constexpr int32_t kMouseButtons = 3;
extern uint8_t IO_ButtonReleased[kInputDevices * kMouseButtons];

// The last character typed (a code point) and its setter.
uint32_t IO_Char_Last_Get();
void IO_Char_Last_Set(uint32_t character);
// The text-input string as UTF-8, in a buffer the next call overwrites.
const char* IO_String_Get();
// Decodes UTF-8 `text` (null: empty) into the text-input string, keeping at most 1024
// characters.
void IO_String_Set(const char* text);
// The last key pressed and the key held (0 none). The current key takes only 0 to 255.
int32_t IO_Key_Last_Get();
void IO_Key_Last_Set(int32_t key);
int32_t IO_Key_Current_Get();
void IO_Key_Current_Set(int32_t key);
// The last and the current mouse button of a device (0 none, 1 left, 2 right, 3 middle); 0 for a
// device outside 0-9. The setters take only buttons 1-3 of devices 0-9.
int32_t IO_Button_Last_Get(int32_t device);
void IO_Button_Last_Set(int32_t button, int32_t device);
int32_t IO_Button_Current_Get(int32_t device);
void IO_Button_Current_Set(int32_t button, int32_t device);
// Whether button 1-3 of device 0-9 was released this step; false for any other.
bool IO_Button_Released(int32_t button, int32_t device);
// Writes the UTF-8 form of `character` at `out` (one to four bytes, no terminator) and returns
// the position after it. Code points above U+10FFFF keep only the bits four bytes carry.
char* IO_Char_ToUtf8(char* out, uint32_t character);
// Empties the string; clears the keys, the last character and device 0's buttons.
void IO_State_Clear();
