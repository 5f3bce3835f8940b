/*
 * Keeps the key, button, wheel and text tables that a game step reads, behind accessors that check
 * key codes, devices and buttons before they index a table. Reads outside a range give false or 0,
 * and the table writes ignore such input. The setters for the string, the last character and the
 * last key write the window's copies in the same call, because the window's tables are copied over
 * this state once per step.
 */
#include "Files/IO/IO_State.h"

#include <cstring>

#include "Files/IO/IO_View.h"
#include "Files/Javascript/CodepointIterator.h"
#include "Files/Support/UTF8.h"

uint32_t IO_LastChar = 0;
uint32_t IO_InputString[kInputStringMax + 1] = {};
int32_t IO_LastKey = 0;
int32_t IO_CurrentKey = 0;
uint8_t IO_KeyDown[256] = {};
uint8_t IO_KeyReleased[256] = {};
uint8_t IO_KeyPressed[256] = {};
int32_t IO_LastButton[kInputDevices] = {};
int32_t IO_CurrentButton[kInputDevices] = {};
uint8_t IO_ButtonDown[kInputDevices * kMouseButtons] = {};
uint8_t IO_ButtonReleased[kInputDevices * kMouseButtons] = {};
uint8_t IO_ButtonPressed[kInputDevices * kMouseButtons] = {};
uint8_t IO_WheelUp[kInputDevices] = {};
uint8_t IO_WheelDown[kInputDevices] = {};
int32_t IO_KeyMap[256] = {};
int32_t g_MousePosX[kInputDevices] = {};
int32_t g_MousePosY[kInputDevices] = {};
int32_t g_DoMouseButton_Last = 0;

namespace
{
// Four bytes per character: a character above U+FFFF needs them.
char s_stringBuffer[kInputStringMax * 4 + 1];

bool IsKey(int32_t key)
{
    return key >= 0 && key <= 255;
}

bool IsDevice(int32_t device)
{
    return device >= 0 && device < kInputDevices;
}

bool IsButton(int32_t button)
{
    return button >= 1 && button <= kMouseButtons;
}

// Both arguments must have passed IsDevice and IsButton. Button 3 of device 2 is entry 2 × 3 + 3 −
// 1 = 8.
int32_t ButtonSlot(int32_t button, int32_t device)
{
    return device * kMouseButtons + button - 1;
}

// The string's length and its whole table go to the window, which appends to them.
void StringToView(int32_t length)
{
    // The copy takes its size from the window's table, so both tables must keep the same type and
    // length.
    g_IO_String_Curr = length;
    std::memcpy(g_mac_IO_String, IO_InputString, sizeof g_mac_IO_String);
}
} // namespace

char* IO_Char_ToUtf8(char* out, uint32_t character)
{
    // The helper moves the local pointer past the bytes it wrote, and that moved pointer is what
    // the caller gets.
    utf8_add_char(&out, character);
    return out;
}

uint32_t IO_Char_Last_Get()
{
    return IO_LastChar;
}

void IO_Char_Last_Set(uint32_t character)
{
    IO_LastChar = g_mac_lastchar = character;
}

// No bounds check is needed while the table has its zero: 1024 characters of four bytes and the
// terminator fill the buffer's 4097 bytes exactly.
const char* IO_String_Get()
{
    char* out = s_stringBuffer;
    for (const uint32_t* at = IO_InputString; *at; ++at)
        out = IO_Char_ToUtf8(out, *at);
    *out = '\0';
    return s_stringBuffer;
}

void IO_String_Set(const char* text)
{
    CCodepointIterator_UTF8 cursor(text);
    int32_t count = 0;
    // Stopping at 1024 leaves the table's last entry free for the terminating zero.
    while (count < kInputStringMax && !cursor.AtEnd())
    {
        const uint32_t character = cursor.GetNext();
        if (character == 0) break;
        IO_InputString[count++] = character;
    }
    IO_InputString[count] = 0;
    StringToView(count);
}

void IO_String_Clear()
{
    // Only the first entry is zeroed. Older code points stay behind it, and readers must stop at
    // the first zero.
    IO_InputString[0] = 0;
    StringToView(0);
}

int32_t IO_Key_Last_Get()
{
    return IO_LastKey;
}

void IO_Key_Last_Set(int32_t key)
{
    IO_LastKey = g_mac_lastkey = key;
    // Only the window's current key is dropped; IO_CurrentKey keeps its value here.
    g_mac_curkey = 0;
}

int32_t IO_Key_Current_Get()
{
    return IO_CurrentKey;
}

void IO_Key_Current_Set(int32_t key)
{
    if (IsKey(key)) IO_CurrentKey = key;
}

bool IO_Key_Down(int32_t key)
{
    return IsKey(key) && IO_KeyDown[key];
}

bool IO_Key_Pressed(int32_t key)
{
    return IsKey(key) && IO_KeyPressed[key];
}

bool IO_Key_Released(int32_t key)
{
    return IsKey(key) && IO_KeyReleased[key];
}

void IO_Key_Clear(int32_t key)
{
    if (!IsKey(key)) return;
    // Only the engine's entries change; a key that is physically held stays set in the window's
    // g_mac_keysDown.
    IO_KeyDown[key] = IO_KeyPressed[key] = IO_KeyReleased[key] = 0;
}

void IO_Key_Clear_All()
{
    IO_LastKey = IO_CurrentKey = 0;
    IO_LastChar = 0;
    // The window's two key values go as well, or the next copy from the window would bring them
    // back.
    g_mac_curkey = g_mac_lastkey = 0;
    std::memset(IO_KeyDown, 0, sizeof IO_KeyDown);
    std::memset(IO_KeyPressed, 0, sizeof IO_KeyPressed);
    std::memset(IO_KeyReleased, 0, sizeof IO_KeyReleased);
}

int32_t IO_Button_Last_Get(int32_t device)
{
    return IsDevice(device) ? IO_LastButton[device] : 0;
}

void IO_Button_Last_Set(int32_t button, int32_t device)
{
    // Button 0 fails the check, so this setter cannot put a device back to "none".
    if (IsDevice(device) && IsButton(button)) IO_LastButton[device] = button;
}

int32_t IO_Button_Current_Get(int32_t device)
{
    return IsDevice(device) ? IO_CurrentButton[device] : 0;
}

void IO_Button_Current_Set(int32_t button, int32_t device)
{
    if (IsDevice(device) && IsButton(button)) IO_CurrentButton[device] = button;
}

bool IO_Button_Down(int32_t button, int32_t device)
{
    // The range checks must come first: they stop the evaluation before a bad slot is indexed.
    return IsDevice(device) && IsButton(button) && IO_ButtonDown[ButtonSlot(button, device)];
}

bool IO_Button_Pressed(int32_t button, int32_t device)
{
    return IsDevice(device) && IsButton(button) && IO_ButtonPressed[ButtonSlot(button, device)];
}

bool IO_Button_Released(int32_t button, int32_t device)
{
    return IsDevice(device) && IsButton(button) && IO_ButtonReleased[ButtonSlot(button, device)];
}

void IO_Button_Clear(int32_t button, int32_t device)
{
    if (!IsDevice(device) || !IsButton(button)) return;
    const int32_t slot = ButtonSlot(button, device);
    IO_ButtonDown[slot] = IO_ButtonPressed[slot] = IO_ButtonReleased[slot] = 0;
}

bool IO_Wheel_Up(int32_t device)
{
    return IsDevice(device) && IO_WheelUp[device];
}

bool IO_Wheel_Down(int32_t device)
{
    return IsDevice(device) && IO_WheelDown[device];
}

int32_t IO_Keymap_Get(int32_t key)
{
    return IsKey(key) ? IO_KeyMap[key] : key;
}

void IO_Keymap_Set(int32_t key, int32_t value)
{
    // The new value is stored unchecked, so whoever uses a mapped code has to check its range
    // again, as the fake-key functions do.
    if (IsKey(key)) IO_KeyMap[key] = value;
}

void IO_Keymap_Clear()
{
    for (int32_t key = 0; key < 256; ++key)
        IO_KeyMap[key] = key;
}

namespace
{
// The keymap is the identity from the process start, before the input layer starts.
struct KeymapAtStart
{
    // The table itself starts as zeros, which would map every key to code 0. This constructor runs
    // during static initialisation and fills in the identity.
    KeymapAtStart() { IO_Keymap_Clear(); }
} s_keymapAtStart;
} // namespace
