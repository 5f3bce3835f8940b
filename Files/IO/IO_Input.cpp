#include "Files/IO/IO_Input.h"

#include "Files/IO/IO_State.h"

void IO_Init() {}

void IO_Quit() {}

void IO_Clear()
{
    IO_State_Clear();
}

void IO_Start_Step() {}

void IO_Render() {}

void HandleKeyboard() {}

void HandleJoystick() {}

void HandleMouse() {}

void DeleteAllVirtualKeys() {}

void GamePadRestart() {}
