/*
 * Collects key, text and pointer changes between two engine steps. Held state and edges are kept
 * apart, so a key pressed and released between two copies still shows both edges. The edges stay
 * set until the engine's copy or a reset clears them. Once per tick updateEvents turns the held
 * buttons and fingers into pointer records, which the virtual keys then consume.
 */
#include "Files/IO/IO_View.h"

#include <cstring>

uint8_t g_mac_keysDown[kKeyCodes] = {};
uint8_t g_mac_keysDownEdge[kKeyCodes] = {};
uint8_t g_mac_keysUpEdge[kKeyCodes] = {};
int32_t g_mac_curkey = 0;
int32_t g_mac_lastkey = 0;
uint32_t g_mac_lastchar = 0;
uint32_t g_mac_IO_String[kInputStringMax + 1] = {};
int32_t g_IO_String_Curr = 0;
int32_t g_MouseX = 0, g_MouseY = 0;
int32_t g_WindowClientX = 0, g_WindowClientY = 0;
int32_t g_DoMouseButton = 0;
int32_t g_DoMouseButtonDownEdge = 0, g_DoMouseButtonUpEdge = 0;
uint8_t g_MouseWheelUp = 0, g_MouseWheelDown = 0;
bool bNewMouseDown = false;
SInputEvent g_InputEvents[kPointerRecords];

namespace
{
constexpr uint32_t kDelete = 127;
// Bit 31 makes the flags negative, so a reader can test for a live record with flags < 0.
constexpr int32_t kPointerLive = int32_t(0x80000000u);
constexpr int32_t kPointerHeld = 2, kPointerWentDown = 1;

bool IsKeyCode(int32_t key)
{
    return key >= 0 && key < kKeyCodes;
}
} // namespace

bool View_KeyDown(int32_t key)
{
    if (!IsKeyCode(key)) return false;
    g_mac_lastkey = g_mac_curkey = key;
    // The old state must be read before the entry is set: a repeated down of a held key then makes
    // no second edge.
    const bool held = g_mac_keysDown[key] != 0;
    if (!held) g_mac_keysDownEdge[key] = 1;
    g_mac_keysDown[key] = 1;
    return held;
}

void View_KeyUp(int32_t key)
{
    if (!IsKeyCode(key)) return;
    g_mac_keysUpEdge[key] = 1;
    g_mac_keysDown[key] = 0;
    // Releasing an older key leaves the newer one current: after 65 down, 66 down and 65 up, the
    // current key is still 66.
    if (g_mac_curkey == key) g_mac_curkey = 0;
}

void appendToIOString(uint32_t character)
{
    if (character < 32 || character > 255)
    {
        g_mac_lastchar = 0;
        return;
    }
    g_mac_lastchar = character;
    // The string setters also write this length, so it is brought into 0 to 1024 before it serves
    // as an index.
    if (g_IO_String_Curr < 0) g_IO_String_Curr = 0;
    if (g_IO_String_Curr > kInputStringMax) g_IO_String_Curr = kInputStringMax;
    // With "ab" typed, DEL lowers the length from 2 to 1 and the zero written below cuts the
    // string to "a".
    if (character == kDelete && g_IO_String_Curr > 0)
        --g_IO_String_Curr;
    else if (g_IO_String_Curr < kInputStringMax)
        g_mac_IO_String[g_IO_String_Curr++] = character;
    g_mac_IO_String[g_IO_String_Curr] = 0;
}

void clearKeys()
{
    std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
}

void FakeKeyDown(int32_t key)
{
    // An out-of-range result of the keymap is turned away inside View_KeyDown.
    View_KeyDown(IO_Keymap_Get(key));
}

void FakeKeyUp(int32_t key)
{
    const int32_t mapped = IO_Keymap_Get(key);
    if (!IsKeyCode(mapped)) return;
    g_mac_keysUpEdge[mapped] = 1;
    g_mac_keysDown[mapped] = 0;
}

void updateMouseEvents()
{
    auto write = [](SInputEvent& record, bool held, bool wentDown, int32_t x, int32_t y)
    {
        // Without a held button the flags are 0 even if one went down since the last tick; the
        // position is written either way.
        record.flags = held ? kPointerLive | kPointerHeld | (wentDown ? kPointerWentDown : 0) : 0;
        record.x = x;
        record.y = y;
    };
    write(g_InputEvents[0], g_DoMouseButton != 0, bNewMouseDown, g_MouseX, g_MouseY);
    // Cleared once it is recorded, so the went-down bit appears in one tick's record only.
    bNewMouseDown = false;
    for (int32_t device = 1; device < kInputDevices; ++device)
    {
        write(g_InputEvents[device], g_TouchDown[device] != 0, g_TouchNewDown[device] != 0, g_TouchX[device],
              g_TouchY[device]);
        g_TouchNewDown[device] = 0;
    }
}

void updateKeyEvents() {}

void updateEvents()
{
    updateMouseEvents();
    updateKeyEvents();
}

int32_t g_TouchX[kInputDevices], g_TouchY[kInputDevices];
uint8_t g_TouchDown[kInputDevices];
uint8_t g_TouchNewDown[kInputDevices];

void View_ResetTables()
{
    std::memset(g_TouchX, 0, sizeof g_TouchX);
    std::memset(g_TouchY, 0, sizeof g_TouchY);
    std::memset(g_TouchDown, 0, sizeof g_TouchDown);
    std::memset(g_TouchNewDown, 0, sizeof g_TouchNewDown);
    clearKeys();
    g_mac_curkey = g_mac_lastkey = 0;
    g_mac_lastchar = 0;
    std::memset(g_mac_IO_String, 0, sizeof g_mac_IO_String);
    g_IO_String_Curr = 0;
    g_MouseX = g_MouseY = 0;
    g_DoMouseButton = g_DoMouseButtonDownEdge = g_DoMouseButtonUpEdge = 0;
    g_MouseWheelUp = g_MouseWheelDown = 0;
    bNewMouseDown = false;
    // All 128 records are emptied, not just the ten that updateMouseEvents rewrites, so no live
    // flag is left for the virtual keys.
    for (SInputEvent& record : g_InputEvents)
        record = SInputEvent{};
}
