#pragma once
// The input layer's life cycle and its step: once per step the one-step edges are cleared and the
// engine input state (IO_State.h) is filled for the new step, either from the window's tables
// (IO_View.h), the gamepads and the virtual keys, or from the playback file; when recording, the
// state is then written to the record file (IO_Record.h). Main thread only.

// Start (the second start-up pass): clears the state and the pointer records, makes the keymap
// the identity, opens the record or playback file asked for on the command line and makes the
// virtual-key slots (unless the options file made them first).
void IO_Init();
// Game end: the gamepads shut down, the record file is closed, the virtual-key slots are freed.
void IO_Quit();
// Empties the string (here and in the window); clears the last and current key, the last
// character, the window's current and last key, the three key tables, and device 0's last and
// current button, its three button entries and its wheel flags.
void IO_Clear();
// The step's input phase.
void IO_Start_Step();
// The live part of the step's input: device 0 from the window's tables.
void IO_UpdateM();
