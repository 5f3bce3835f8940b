#include "Files/IO/IO_State.h"

#include "Files/Javascript/CodepointIterator.h"
#include "Files/Support/UTF8.h"

uint32_t IO_LastChar = 0;
uint32_t IO_InputString[kInputStringMax + 1] = {};
int32_t IO_LastKey = 0;
int32_t IO_CurrentKey = 0;
int32_t IO_LastButton[kInputDevices] = {};
int32_t IO_CurrentButton[kInputDevices] = {};
int32_t g_MousePosX[kInputDevices] = {};
int32_t g_MousePosY[kInputDevices] = {};
uint8_t IO_ButtonReleased[kInputDevices * kMouseButtons] = {};

namespace
{
// Four bytes per character: a character above U+FFFF needs them.
char s_stringBuffer[kInputStringMax * 4 + 1];

bool IsDevice(int32_t device)
{
    return device >= 0 && device < kInputDevices;
}

bool IsButton(int32_t button)
{
    return button >= 1 && button <= 3;
}
} // namespace

char* IO_Char_ToUtf8(char* out, uint32_t character)
{
    utf8_add_char(&out, character);
    return out;
}

uint32_t IO_Char_Last_Get()
{
    return IO_LastChar;
}

void IO_Char_Last_Set(uint32_t character)
{
    IO_LastChar = character;
}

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
    while (count < kInputStringMax && !cursor.AtEnd())
    {
        const uint32_t character = cursor.GetNext();
        if (character == 0) break;
        IO_InputString[count++] = character;
    }
    IO_InputString[count] = 0;
}

int32_t IO_Key_Last_Get()
{
    return IO_LastKey;
}

void IO_Key_Last_Set(int32_t key)
{
    IO_LastKey = key;
}

int32_t IO_Key_Current_Get()
{
    return IO_CurrentKey;
}

void IO_Key_Current_Set(int32_t key)
{
    if (key >= 0 && key <= 255) IO_CurrentKey = key;
}

int32_t IO_Button_Last_Get(int32_t device)
{
    return IsDevice(device) ? IO_LastButton[device] : 0;
}

void IO_Button_Last_Set(int32_t button, int32_t device)
{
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

bool IO_Button_Released(int32_t button, int32_t device)
{
    return IsDevice(device) && IsButton(button) &&
           IO_ButtonReleased[device * kMouseButtons + button - 1] != 0;
}

void IO_State_Clear()
{
    IO_InputString[0] = 0;
    IO_LastKey = IO_CurrentKey = 0;
    IO_LastChar = 0;
    IO_LastButton[0] = IO_CurrentButton[0] = 0;
}
