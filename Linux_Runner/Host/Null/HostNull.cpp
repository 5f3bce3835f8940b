// The null host backend: no window system. The window is plain state, graphics start without a
// context, message boxes go to standard error as one line and there are no screens.
#include <cstdio>
#include <string>

#include "Linux_Runner/Host/Host.h"

namespace
{
bool g_windowExists = false;
std::string g_gameName;
std::string g_copyright;
} // namespace

bool Host_CreateWindow(int32_t, int32_t, uint32_t)
{
    g_windowExists = true;
    return true;
}

void Host_DestroyWindow()
{
    g_windowExists = false;
}

bool Host_HasWindow()
{
    return g_windowExists;
}

bool Host_InitGraphics()
{
    return true;
}

void Host_ShowMessage(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

void Host_SetGameName(const char* name)
{
    g_gameName = name ? name : "";
}

void Host_SetCopyright(const char* copyright)
{
    g_copyright = copyright ? copyright : "";
}

std::vector<HostScreen> Host_Screens()
{
    return {};
}
