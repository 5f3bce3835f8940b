#pragma once
// Device facts the platform supplies to the runtime: the device identifier, the screens and
// whether the network is reachable. The shell installs the host's answers at start-up; until
// then (and in tests that install nothing) there is no identifier, no screen and no network.
#include <cstdint>
#include <string>

struct DeviceHooks
{
    std::string (*identifier)();  // 40 lower-case hexadecimal digits
    std::string (*monitorInfo)(); // "<count>,(<bits>, <dpi x>, <dpi y>, <width>, <height>)..."
    bool (*reachable)();
    // The dots per inch of the window's display, 0 without a window.
    void (*dpi)(int32_t* x, int32_t* y);
    // "", "0", false and no window.
    static DeviceHooks Default();
};
extern DeviceHooks g_DeviceHooks;

// The device identifier as a new text on the system heap (the caller frees it with free()).
char* GetUDID();
// The screen description as a new text on the system heap (the caller frees it with free()).
char* GetMonitorInfo();
// The window's display resolution in dots per inch: the system's figure, 96 when it has none,
// 0 without a window.
int32_t GetDPIX();
int32_t GetDPIY();
