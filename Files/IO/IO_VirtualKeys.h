#pragma once
// Virtual keys: up to 128 on-screen rectangles in GUI coordinates that act as a key or a mouse
// button while a pointer presses inside them. They come from the options file at game load
// (section "IO_VIRTUAL_BUTTONS") or from the virtual_key_* built-ins; each step, right after the
// window's copy, the pointer records (IO_View.h) are tested against them and their effects are
// added to the engine input state; shown keys are drawn as white rectangles after each step; the
// slots are the last record of the whole-game-state save. Main thread only.
#include <cstdint>

class IniFile;
class SaveReader;
class SaveWriter;

constexpr int32_t kVirtualKeySlots = 128;
constexpr int16_t kVirtualKeyInUse = 1, kVirtualKeyShown = 2;

// One slot. The rectangle holds x1 <= x < x2 and y1 <= y < y2 (x2 = x1 + w, y2 = y1 + h).
struct SVirtualKeyDef
{
    int16_t flags; // kVirtualKeyInUse, kVirtualKeyShown
    int16_t slot;  // its own index; script handles are slot + 1
    int32_t x1, y1, x2, y2;
    int32_t w, h;
    int32_t u, v;   // from the options file, not drawn
    int32_t key;    // key code pressed; 0 = none (a key outside 0-255 presses nothing)
    int32_t button; // mouse button 1-3 pressed when key is 0 (any other presses nothing)
};

// The slot table (null before it is made) and its size.
extern SVirtualKeyDef* g_pVirtualKeys;
extern int32_t g_NumSoftwareKeys;
// The slots pressed at the previous step, bit n for slot n.
extern uint64_t g_LastVirtualKeys[2];

// Makes the 128 zeroed slots, each numbered by its index, unless they exist (the options file
// may have made them first, at load).
void VirtualKeys_Make();
void VirtualKeys_Free();
// The first free slot, or null.
SVirtualKeyDef* AllocateVirtualKey();
// Frees a slot (an index outside the table does nothing).
void FreeVirtualKey(SVirtualKeyDef* key);
void FreeVirtualKey(int32_t index);
// Frees every slot (a room ends).
void DeleteAllVirtualKeys();
// Fills slots from the options file's "IO_VIRTUAL_BUTTONS" section ("NUM_BUTTONS" sections
// "IO_BUTTON_<i>" with "X", "Y", "W", "H", "U", "V", "KEY", "BUTTON"), while slots are free. Null
// does nothing.
void IO_Setup(IniFile* ini);
// The "KEY" and "BUTTON" texts of the options file as key code and button.
int32_t VirtualKeys_KeyOf(const char* text);
int32_t VirtualKeys_ButtonOf(const char* text);
// Applies the keys to the engine input state: pressed when the pointer first presses a key, held
// from the next step on, released at the first step it no longer does. Entries are only set, so
// a real key held at the same time stays held. The pointer records are used up.
void ProcessVirtualKeys();
// Draws the shown keys between the overlay's begin and end of drawing.
void IO_Render();
// The save record: s32 852, s32 slot count, per slot s16 flags, s16 slot and ten s32 (x1, y1,
// x2, y2, w, h, u, v, key, button). Reading refuses another tag or more slots than the table
// has; the slots change only in the applying pass.
void VirtualKeys_Serialise(SaveWriter& out);
bool VirtualKeys_DeSerialise(SaveReader& in);
