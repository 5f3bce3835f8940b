#include "Files/Graphics/Graphics_Window.h"

#include "Files/IO/IO_State.h"

int32_t GR_Window_Views_Mouse_Get_X(int32_t device)
{
    return device >= 0 && device < kInputDevices ? g_MousePosX[device] : 0;
}

int32_t GR_Window_Views_Mouse_Get_Y(int32_t device)
{
    return device >= 0 && device < kInputDevices ? g_MousePosY[device] : 0;
}
