#include "Linux_Runner/ViewInput.h"

#include "Linux_Runner/DialogPanels.h"

#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/Support/UTF8.h"
#include "Linux_Runner/Host/Host.h"

int32_t VKeys[256];

namespace
{
bool s_keyEquivsMade = false;
// A first key-down waits for the text it types.
bool s_textPending = false;
// The bit each button's down set (left, right, middle).
int32_t s_downBit[4] = {};

// Position code to engine key code, applied in order.
struct KeyPair
{
    int32_t position, engine;
};
constexpr KeyPair kEquiv[] = {
    // letters
    {0, 65},
    {1, 83},
    {2, 68},
    {3, 70},
    {4, 72},
    {5, 71},
    {6, 90},
    {7, 88},
    {8, 67},
    {9, 86},
    {11, 66},
    {12, 81},
    {13, 87},
    {14, 69},
    {15, 82},
    {16, 89},
    {17, 84},
    {31, 79},
    {32, 85},
    {34, 73},
    {35, 80},
    {37, 76},
    {38, 74},
    {40, 75},
    {45, 78},
    {46, 77},
    // digit row
    {29, 48},
    {18, 49},
    {19, 50},
    {20, 51},
    {21, 52},
    {23, 53},
    {22, 54},
    {26, 55},
    {28, 56},
    {25, 57},
    // punctuation
    {27, 109},
    {30, 221},
    {33, 219},
    {39, 222},
    {41, 186},
    {42, 220},
    {43, 188},
    {44, 191},
    {47, 190},
    // editing and navigation; the backspace key ends as 8
    {36, 13},
    {48, 9},
    {49, 32},
    {51, 46},
    {51, 8},
    {53, 27},
    {114, 45},
    {115, 36},
    {116, 33},
    {117, 46},
    {119, 35},
    {121, 34},
    {123, 37},
    {124, 39},
    {125, 40},
    {126, 38},
    // keypad
    {65, 110},
    {67, 106},
    {69, 107},
    {75, 111},
    {76, 13},
    {78, 109},
    {82, 96},
    {83, 97},
    {84, 98},
    {85, 99},
    {86, 100},
    {87, 101},
    {88, 102},
    {89, 103},
    {91, 104},
    {92, 105},
    // F1 to F12
    {122, 112},
    {120, 113},
    {99, 114},
    {118, 115},
    {96, 116},
    {97, 117},
    {98, 118},
    {100, 119},
    {101, 120},
    {109, 121},
    {103, 128},
    {111, 129},
};

// The modifiers, in the order they are treated: flag, group code (0 none), two positions and
// their side codes.
struct Modifier
{
    uint32_t flag;
    int32_t group;
    int32_t positions[2];
    int32_t sides[2];
};
constexpr Modifier kModifiers[] = {
    {kHostModShift, 16, {56, 60}, {160, 161}},
    {kHostModControl, 17, {59, 62}, {162, 163}},
    {kHostModAlt, 18, {58, 61}, {164, 165}},
    {kHostModGui, 0, {54, 55}, {91, 92}},
};

// What a key types that types no text through the window system: DEL for backspace, control
// characters for return, enter, tab and escape, and a code above 255 for the editing, arrow and
// function keys; 0 for the keys whose text arrives as text.
constexpr uint32_t kFunctionKeyCharacter = 0xF700;
uint32_t CharacterOfKey(int32_t position)
{
    switch (position)
    {
    case 51:
        return 127;
    case 36:
    case 76:
        return 13;
    case 48:
        return 9;
    case 53:
        return 27;
    case 114:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126:
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 101:
    case 103:
    case 109:
    case 111:
    case 118:
    case 120:
    case 122:
        return kFunctionKeyCharacter;
    default:
        return 0;
    }
}

const Modifier* ModifierOf(int32_t position)
{
    for (const Modifier& modifier : kModifiers)
        if (position == modifier.positions[0] || position == modifier.positions[1]) return &modifier;
    return nullptr;
}

int32_t EngineKey(int32_t position)
{
    return IO_Keymap_Get(getVirtualKeyEquivalent(position));
}

void ReleaseIfHeld(int32_t key)
{
    if (g_mac_keysDown[key]) View_KeyUp(key);
}

int32_t ButtonBit(int32_t button)
{
    return button == 1 ? 1 : button == 2 ? 2 : 4;
}
} // namespace

void createSimpleKeyLookUps(int32_t* table)
{
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i;
    for (int32_t i = 97; i <= 122; ++i)
        table[i] = i - 32;
}

void createVKeyLookUps(int32_t* table)
{
    createSimpleKeyLookUps(table);
    for (const KeyPair& pair : kEquiv)
        table[pair.position] = pair.engine;
}

int32_t getVirtualKeyEquivalent(int32_t position)
{
    if (!s_keyEquivsMade)
    {
        createVKeyLookUps(VKeys);
        s_keyEquivsMade = true;
    }
    return position >= 0 && position < 128 ? VKeys[position] : 0;
}

void keyDown(const HostInput& input)
{
    s_textPending = false;
    if (input.key < 0) return;
    if (ModifierOf(input.key))
    {
        flagsChanged(input, true);
        return;
    }
    const int32_t key = EngineKey(input.key);
    if (key < 0 || key > 255) return;
    const bool held = View_KeyDown(key);
    if (held || input.repeat) return;
    if (const uint32_t typed = CharacterOfKey(input.key))
        appendToIOString(typed);
    else
        s_textPending = true;
}

void keyUp(const HostInput& input)
{
    if (input.key < 0) return;
    if (ModifierOf(input.key))
    {
        flagsChanged(input, false);
        return;
    }
    View_KeyUp(EngineKey(input.key));
}

void flagsChanged(const HostInput& input, bool down)
{
    for (const Modifier& modifier : kModifiers)
    {
        if (modifier.group)
        {
            if (input.modifiers & modifier.flag)
                View_KeyDown(modifier.group);
            else
                ReleaseIfHeld(modifier.group);
        }
        for (int32_t side = 0; side < 2; ++side)
        {
            if (input.key != modifier.positions[side]) continue;
            if (down)
                View_KeyDown(modifier.sides[side]);
            else
                ReleaseIfHeld(modifier.sides[side]);
        }
    }
}

void textInput(const char* utf8)
{
    if (!s_textPending) return;
    s_textPending = false;
    // A key types one character, the first of what it gives.
    const uint32_t character = utf8_get_char(utf8);
    if (character) appendToIOString(character);
}

namespace
{
// A window point scaled to the drawable (itself without a window).
void ToDrawable(int32_t x, int32_t y, int32_t* outX, int32_t* outY)
{
    int32_t width = 0, height = 0, drawableWidth = 0, drawableHeight = 0;
    Host_GetWindowContentSize(&width, &height);
    Host_GetDrawableSize(&drawableWidth, &drawableHeight);
    *outX = width > 0 ? int32_t(int64_t(x) * drawableWidth / width) : x;
    *outY = height > 0 ? int32_t(int64_t(y) * drawableHeight / height) : y;
}
} // namespace

void updateMousePos(int32_t x, int32_t y)
{
    ToDrawable(x, y, &g_MouseX, &g_MouseY);
    g_WindowClientX = g_WindowClientY = 0;
}

void mouseDown(const HostInput& input)
{
    updateMousePos(input.x, input.y);
    if (input.button < 1 || input.button > 3) return;
    // Control is held as the key events so far left it: the system's modifier state when the button
    // event is read may already include later key events.
    constexpr int32_t kControl = 17;
    const bool control = input.button == 1 && g_mac_keysDown[kControl];
    const int32_t bit = control ? ButtonBit(2) : ButtonBit(input.button);
    s_downBit[input.button] = bit;
    g_DoMouseButton |= bit;
    g_DoMouseButtonDownEdge |= bit;
    bNewMouseDown = true;
}

void mouseUp(const HostInput& input)
{
    updateMousePos(input.x, input.y);
    if (input.button < 1 || input.button > 3) return;
    const int32_t bit = s_downBit[input.button] ? s_downBit[input.button] : ButtonBit(input.button);
    s_downBit[input.button] = 0;
    g_DoMouseButton &= ~bit;
    g_DoMouseButtonUpEdge |= bit;
    bNewMouseDown = false;
}

void scrollWheel(int32_t steps)
{
    if (steps > 0) g_MouseWheelUp = 1;
    if (steps < 0) g_MouseWheelDown = 1;
}

namespace
{
// The finger holding each device (device 0 is the mouse's left button and pointer), 0 for none.
int64_t s_fingers[kInputDevices] = {};
bool s_fingerHeld[kInputDevices] = {};

int32_t DeviceOf(int64_t finger)
{
    for (int32_t device = 0; device < kInputDevices; ++device)
        if (s_fingerHeld[device] && s_fingers[device] == finger) return device;
    return -1;
}
} // namespace

void touchInput(const HostInput& input)
{
    int32_t device = DeviceOf(input.finger);
    if (input.kind == HostInputKind::FingerDown && device < 0)
    {
        for (device = 0; device < kInputDevices && s_fingerHeld[device]; ++device)
        {
        }
        if (device == kInputDevices) return;
        s_fingerHeld[device] = true;
        s_fingers[device] = input.finger;
    }
    if (device < 0) return;
    HostInput left = input;
    left.button = 1;
    left.modifiers = 0;
    if (device == 0)
    {
        if (input.kind == HostInputKind::FingerDown) mouseDown(left);
        if (input.kind == HostInputKind::FingerUp) mouseUp(left);
        if (input.kind == HostInputKind::FingerMotion) updateMousePos(input.x, input.y);
    }
    else
    {
        ToDrawable(input.x, input.y, &g_TouchX[device], &g_TouchY[device]);
        g_TouchDown[device] = input.kind != HostInputKind::FingerUp;
        // A lift clears the went-down mark, as the mouse's release does.
        if (input.kind != HostInputKind::FingerMotion)
            g_TouchNewDown[device] = input.kind == HostInputKind::FingerDown;
    }
    if (input.kind == HostInputKind::FingerUp) s_fingerHeld[device] = false;
}

void ViewInput_Handle(const HostInput& input)
{
    // A dialog panel that is up takes its input first.
    if (DialogPanels_Input(input)) return;
    switch (input.kind)
    {
    case HostInputKind::KeyDown:
        keyDown(input);
        return;
    case HostInputKind::KeyUp:
        keyUp(input);
        return;
    case HostInputKind::Text:
        textInput(input.text);
        return;
    case HostInputKind::Motion:
        updateMousePos(input.x, input.y);
        return;
    case HostInputKind::ButtonDown:
        mouseDown(input);
        return;
    case HostInputKind::ButtonUp:
        mouseUp(input);
        return;
    case HostInputKind::FingerDown:
    case HostInputKind::FingerUp:
    case HostInputKind::FingerMotion:
        touchInput(input);
        return;
    case HostInputKind::Wheel:
        scrollWheel(input.wheel);
        return;
    case HostInputKind::None:
        return;
    }
}

void ViewInput_Reset()
{
    s_textPending = false;
    for (bool& held : s_fingerHeld)
        held = false;
    for (int32_t& bit : s_downBit)
        bit = 0;
}
