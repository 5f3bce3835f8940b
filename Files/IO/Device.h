#pragma once
// Device facts the platform supplies to the runtime: the device identifier, the screens and
// whether the network is reachable. The shell installs the host's answers at start-up; until
// then (and in tests that install nothing) there is no identifier, no screen and no network.
#include <cstdint>
#include <string>

// The user's first preferred locale: its language ("fr", or a longer tag such as "fr-CA") and
// its country ("CA"); either may be empty.
struct DeviceLocale
{
    std::string language;
    std::string country;
};

struct DeviceHooks
{
    std::string (*identifier)();  // 40 lower-case hexadecimal digits
    std::string (*monitorInfo)(); // "<count>,(<bits>, <dpi x>, <dpi y>, <width>, <height>)..."
    bool (*reachable)();
    DeviceLocale (*locale)();
    // The main window's screen density in dots per inch; false without a window.
    bool (*windowDpi)(float* x, float* y);
    // "", "0", false, no locale and no window.
    static DeviceHooks Default();
};
extern DeviceHooks g_DeviceHooks;

// The device identifier as a new text on the system heap (the caller frees it with free()).
char* GetUDID();
// The screen description as a new text on the system heap (the caller frees it with free()).
char* GetMonitorInfo();
// The screen density of the main window's display, dots per inch; 0 without a window.
float GetDPIX();
float GetDPIY();
