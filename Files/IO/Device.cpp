#include "Files/IO/Device.h"

#include <cstdlib>
#include <cstring>

namespace
{
std::string NoIdentifier()
{
    return "";
}

std::string NoScreens()
{
    return "0";
}

bool NotReachable()
{
    return false;
}

DeviceLocale NoLocale()
{
    return {};
}

bool NoWindow(float*, float*)
{
    return false;
}

char* SystemCopy(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
} // namespace

DeviceHooks g_DeviceHooks = DeviceHooks::Default();

DeviceHooks DeviceHooks::Default()
{
    return {NoIdentifier, NoScreens, NotReachable, NoLocale, NoWindow};
}

char* GetUDID()
{
    return SystemCopy(g_DeviceHooks.identifier());
}

char* GetMonitorInfo()
{
    return SystemCopy(g_DeviceHooks.monitorInfo());
}

float GetDPIX()
{
    float x = 0, y = 0;
    return g_DeviceHooks.windowDpi && g_DeviceHooks.windowDpi(&x, &y) ? x : 0.0f;
}

float GetDPIY()
{
    float x = 0, y = 0;
    return g_DeviceHooks.windowDpi && g_DeviceHooks.windowDpi(&x, &y) ? y : 0.0f;
}
