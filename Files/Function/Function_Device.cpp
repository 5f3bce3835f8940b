#include "Files/Function/Function_Device.h"

int32_t GetDeviceM()
{
    return -1;
}

double GetVersionM()
{
    return 0;
}

double GetBrowserWidthM()
{
    return 0;
}

double GetBrowserHeightM()
{
    return 0;
}
