#include "Files/IO/IO_Input.h"

#include <cstring>

#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/IO_VirtualKeys.h"

namespace
{
constexpr int32_t kLeftBit = 1, kRightBit = 2, kMiddleBit = 4;

// Clears device 0's last and current button, its three button entries and its wheel flags.
void ClearMouse()
{
    IO_LastButton[0] = IO_CurrentButton[0] = 0;
    for (int32_t button = 1; button <= kMouseButtons; ++button)
        IO_Button_Clear(button, 0);
    IO_WheelUp[0] = IO_WheelDown[0] = 0;
}
} // namespace

void IO_Clear()
{
    IO_String_Clear();
    IO_Key_Clear_All();
    ClearMouse();
}

void IO_Init()
{
    for (SInputEvent& record : g_InputEvents)
        record = SInputEvent{};
    IO_Clear();
    IO_Keymap_Clear();
    IO_Record_Open();
    VirtualKeys_Make();
    Gamepad_StartAgain();
}

void IO_Quit()
{
    GamepadQuitM();
    // After the pads, which may point at database mappings: the next game loads its own.
    GamepadMapping_FreeDatabase();
    IO_Record_Close();
    VirtualKeys_Free();
}

void IO_UpdateM()
{
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;
    IO_LastButton[0] = IO_CurrentButton[0];

    // Buttons have edges as keys do: a press and release between two steps is pressed and
    // released in the next step, not held. A change of the held bits with no edge (a table written
    // directly) still counts.
    const int32_t held = g_DoMouseButton;
    const int32_t changed = held ^ g_DoMouseButton_Last;
    const int32_t wentDown = g_DoMouseButtonDownEdge | (changed & held);
    const int32_t wentUp = g_DoMouseButtonUpEdge | (changed & ~held);
    g_DoMouseButtonDownEdge = g_DoMouseButtonUpEdge = 0;
    const int32_t bits[kMouseButtons] = {kLeftBit, kRightBit, kMiddleBit};
    for (int32_t i = 0; i < kMouseButtons; ++i)
    {
        IO_ButtonDown[i] = (held & bits[i]) != 0;
        if (wentDown & bits[i]) IO_ButtonPressed[i] = 1;
        if (wentUp & bits[i]) IO_ButtonReleased[i] = 1;
    }
    IO_CurrentButton[0] = (held & kMiddleBit) ? 3 : (held & kRightBit) ? 2 : (held & kLeftBit) ? 1 : 0;

    // Up and down in one step report up.
    IO_WheelUp[0] = g_MouseWheelUp;
    IO_WheelDown[0] = g_MouseWheelUp ? 0 : g_MouseWheelDown;
    g_MouseWheelUp = g_MouseWheelDown = 0;

    // Further fingers: their positions and their left buttons, sampled.
    for (int32_t device = 1; device < kInputDevices; ++device)
    {
        g_MousePosX[device] = g_TouchX[device];
        g_MousePosY[device] = g_TouchY[device];
        const int32_t left = device * kMouseButtons;
        const bool down = g_TouchDown[device] != 0, was = IO_ButtonDown[left] != 0;
        IO_LastButton[device] = IO_CurrentButton[device];
        IO_ButtonDown[left] = down;
        if (down && !was) IO_ButtonPressed[left] = 1;
        if (!down && was) IO_ButtonReleased[left] = 1;
        IO_CurrentButton[device] = down ? 1 : 0;
    }

    std::memcpy(IO_InputString, g_mac_IO_String, sizeof IO_InputString);
    IO_LastChar = g_mac_lastchar;
    g_DoMouseButton_Last = held;
    IO_CurrentKey = g_mac_curkey;
    IO_LastKey = g_mac_lastkey;

    // Keys have edges: the window's edge tables are emptied as they are taken. Entry 255 is left
    // to the virtual keys, the playback and the clear operations.
    constexpr size_t kCopied = 255;
    std::memcpy(IO_KeyDown, g_mac_keysDown, kCopied);
    std::memcpy(IO_KeyPressed, g_mac_keysDownEdge, kCopied);
    std::memcpy(IO_KeyReleased, g_mac_keysUpEdge, kCopied);
    std::memset(g_mac_keysDownEdge, 0, kCopied);
    std::memset(g_mac_keysUpEdge, 0, kCopied);
}

void IO_Start_Step()
{
    std::memset(IO_KeyPressed, 0, sizeof IO_KeyPressed);
    std::memset(IO_KeyReleased, 0, sizeof IO_KeyReleased);
    std::memset(IO_ButtonPressed, 0, sizeof IO_ButtonPressed);
    std::memset(IO_ButtonReleased, 0, sizeof IO_ButtonReleased);
    std::memset(IO_WheelUp, 0, sizeof IO_WheelUp);
    std::memset(IO_WheelDown, 0, sizeof IO_WheelDown);
    if (g_IO_Playback)
        IO_Playback_Update();
    else
    {
        IO_UpdateM();
        GamepadUpdateM();
        ProcessVirtualKeys();
    }
    if (g_IO_Record) IO_Record();
}
