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
    return {NoIdentifier, NoScreens, NotReachable, [](int32_t* x, int32_t* y) { *x = *y = 0; }};
}

char* GetUDID()
{
    return SystemCopy(g_DeviceHooks.identifier());
}

char* GetMonitorInfo()
{
    return SystemCopy(g_DeviceHooks.monitorInfo());
}

int32_t GetDPIX()
{
    int32_t x = 0, y = 0;
    g_DeviceHooks.dpi(&x, &y);
    return x;
}

int32_t GetDPIY()
{
    int32_t x = 0, y = 0;
    g_DeviceHooks.dpi(&x, &y);
    return y;
}
