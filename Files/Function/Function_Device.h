#pragma once
// Device and operating-system facts, and the switches other platforms act on (power saving,
// orientation lock, analytics), which do nothing on a desktop. The machine's answers come from
// the kernel (the version), the device hooks the shell installs (identifier, network, locale,
// screen density) and the GL layer (its strings). Main thread only.
#include <cstdint>
#include <string>

// The platform code the runtime identifies itself with: 1.
double Quixal_GetPlatform_DoWork();
// The device code: -1 (no device kind on a desktop).
int32_t GetDeviceM();
// The CPU details code: 0.
int32_t GetCPUDetailsM();
// The operating-system version word, major << 24 | minor << 12 | third, from the kernel
// release.
double GetVersionM();
// The word of a kernel release text such as "6.1.0-18-amd64": its first three dot-separated
// numbers (a missing one reads 0, each saturates at its field's width); 0 for a null text.
double VersionWordFromRelease(const char* release);
// The drawable size in pixels (g_DeviceWidth, g_DeviceHeight).
double GetBrowserWidthM();
double GetBrowserHeightM();
// The orientation: 0, landscape, always.
int32_t GetOrientation();
// Which orientations may be shown; a desktop window has only one, so nothing changes.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// The device identifier as a new engine-heap text in *out (the caller frees it with QXFree).
void QXUDID(char** out);
// The user's first preferred language as two letters ("fr" for fr-CA), and its country ("CA");
// "" when there is none or it is not two ASCII letters. Read once per process; the texts stay
// valid for the process.
const char* GetLanguageString();
const char* GetRegionString();
// Whether the network is reachable, asked anew each time. The flag has no effect here.
bool GetIsNetworkConnected(bool flag);
// A new map of the GL strings ("gl_vendor_string", "gl_renderer_string", "gl_version_string",
// each "" without a current context); its handle. The script owns the map.
int32_t Os_Get_Info();
// Power saving and analytics: nothing on this platform.
void QXPowersaveEnable(bool enable);
void QXLockOrientation(bool lock);
void QXAnalyticsEvent(const char* event);
struct SKeyValueNumber
{
    const char* key;
    double value;
};
void QXAnalyticsEventExt(const char* event, int count, const SKeyValueNumber* pairs);

// Forgets the language and region read so far (tests: a new process).
void Device_ForgetLocale();
