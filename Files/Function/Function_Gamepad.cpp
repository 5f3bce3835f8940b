#include "Files/Function/Function_Gamepad.h"

#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"

void InitGamepadFunctions()
{
    GamepadMapping_LoadDatabase();
    GamepadInitM();
}
