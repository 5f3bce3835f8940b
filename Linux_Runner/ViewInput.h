#pragma once
// The game window's key and mouse handlers: they run no game code, they only record what
// happened in the window's input tables (Files/IO/IO_View.h), which the engine copies once per
// step. Keys are known by their position (a key means the same engine key whatever the layout
// prints on it); modifier keys are tracked by side and by group; typed text goes to the
// text-input string only after the first down of the key that typed it. The shell's pump passes
// every input event here. Main thread only.
#include <cstdint>

struct HostInput;

// Position code (0-127) to engine key code; filled on first use.
extern int32_t VKeys[256];

// The engine key code of a position code: lower-case letter codes 97-122 as upper case, the
// position pairs applied over that; 0 for a code outside 0-127.
int32_t getVirtualKeyEquivalent(int32_t position);
// Fills a 256-entry table: every entry its own index, then 97-122 as 65-90.
void createSimpleKeyLookUps(int32_t* table);
// createSimpleKeyLookUps, then the position pairs in order (a later pair wins).
void createVKeyLookUps(int32_t* table);

// One input event of the window.
void ViewInput_Handle(const HostInput& input);
// The handlers.
void keyDown(const HostInput& input);
void keyUp(const HostInput& input);
// A modifier key went down or up: the side code (160-165, 91, 92) follows its own key; the group
// codes (16 shift, 17 control, 18 alt) follow the event's modifier flags, so a group stays held
// while either side is.
void flagsChanged(const HostInput& input, bool down);
void textInput(const char* utf8);
// A left button with control held (the control group code down) acts as the right button; its up
// clears the bit its down set.
void mouseDown(const HostInput& input);
void mouseUp(const HostInput& input);
void scrollWheel(int32_t steps);
// A finger: the first one down is the mouse's left button and pointer (device 0); further ones
// take devices 1-9 until lifted (IO_View.h's finger tables). A tenth finger is ignored.
void touchInput(const HostInput& input);
// The pointer from a window position (points): scaled to the drawable, no flip.
void updateMousePos(int32_t x, int32_t y);
// Forgets the pending text and the buttons' down bits (tests, a new run).
void ViewInput_Reset();
