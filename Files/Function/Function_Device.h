#pragma once
// Device and operating-system facts. The platform's queries land with the device-information
// built-ins; until then the device code is -1 and the version and drawable size read 0. Main
// thread only.
#include <cstdint>

// The device code: -1 (no device kind on a desktop).
int32_t GetDeviceM();
// The operating-system version word: major << 24 | minor << 12 | patch.
double GetVersionM();
// The drawable size in pixels.
double GetBrowserWidthM();
double GetBrowserHeightM();
