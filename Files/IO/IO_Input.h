#pragma once
// Input as the frame loop sees it. Keyboard, mouse, gamepad and virtual-key input land with the
// shell's input module; until then there is no input device: each step takes no input and the
// input event phases find nothing to raise. Main thread only.

// Start and stop input.
void IO_Init();
void IO_Quit();
// Forgets all input state (keys, buttons, the last character and the text-input string).
void IO_Clear();
// Takes the input of this step.
void IO_Start_Step();
// Draws the input overlays (virtual keys).
void IO_Render();
// The keyboard, joystick and mouse event phases of the step.
void HandleKeyboard();
void HandleJoystick();
void HandleMouse();
// Removes every virtual key.
void DeleteAllVirtualKeys();
// Restarts gamepad handling (after a game restart).
void GamePadRestart();
