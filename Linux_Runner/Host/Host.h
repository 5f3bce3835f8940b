#pragma once
// The host layer under the shell and the runtime: what they ask of the desktop. Two kinds of
// service live here:
// - per window backend (Null/ today, Sdl/ with the windowed shell): the main window, its drawing
//   context, the game's name and copyright on it, the modal message box, the screens, and audio
//   output and capture;
// - shared by every backend (this folder): the HTTP client (libcurl), the device identifier and
//   the reachability probe (glibc).
// Main thread only unless a function says otherwise; texts are borrowed for the call.
#include <cstdint>
#include <string>
#include <vector>

struct HttpClientRequest;

// ---- Window backend -----------------------------------------------------------------------------

// Makes the main window, `width` x `height` pixels with the header's screen flags (bit 0 full
// screen). True when the window exists afterwards.
bool Host_CreateWindow(int32_t width, int32_t height, uint32_t flags);
// Destroys the main window; nothing when there is none.
void Host_DestroyWindow();
// Whether the main window exists.
bool Host_HasWindow();
// Makes the drawing context of the main window; true when drawing can start.
bool Host_InitGraphics();
// Shows `text` in a modal message box titled with the game's shown name and returns when it is
// closed. Without a window system to show it on (the null backend, offscreen or dummy drivers),
// one line on standard error, returning at once, so a headless run never blocks.
void Host_ShowMessage(const char* text);
// The game's display name (window title, message boxes) and copyright; null clears them.
void Host_SetGameName(const char* name);
void Host_SetCopyright(const char* copyright);

// One attached display as the backend knows it.
struct HostScreen
{
    bool isScreen = true;      // a display device (others are counted, not described)
    int bitsPerSample = 8;     // 8 when unknown
    int dpiX = 96, dpiY = 96;  // 96 when unknown
    int width = 0, height = 0; // in points
};
// The displays in the system's order; none in the null backend.
std::vector<HostScreen> Host_Screens();

// ---- Shared: screens text ----------------------------------------------------------------------

// "<count>" then ",(<bits>, <dpi x>, <dpi y>, <width>, <height>)" for each display marked as a
// screen; the count includes the others.
std::string Host_ScreenDescription(const std::vector<HostScreen>& screens);

// ---- Shared: HTTP client -----------------------------------------------------------------------
// libcurl's multi interface, driven by Host_HttpPoll on the main thread (once per tick before
// the step), so every report reaches the runtime on the main thread between steps: httpReceived
// for the bytes of a GET as they arrive, httpResult once per request. Only http and https, also
// on redirects (at most 10); TLS peer and host verification are always on (the system's
// certificate store). A transfer fails (status 0, "unknown error", the reason on the debug
// console as "Download Error : <text>", never a cut body) when it cannot connect within the
// connect limit, receives nothing for the stall limit, passes the reply limit, is cut short or
// is refused by TLS.

struct HostHttpLimits
{
    int64_t connectTimeoutMs = 30000;
    int64_t stallTimeoutMs = 60000; // no byte in either direction for this long
    int64_t maxReplyBytes = int64_t(256) << 20;
};
// The limits of transfers started afterwards (tests shorten them).
void Host_HttpSetLimits(const HostHttpLimits& limits);
HostHttpLimits Host_HttpGetLimits();
// Starts a request (the runtime's HttpClientHooks::start). A request that cannot start is
// reported as failed on the next poll.
void Host_HttpStart(const HttpClientRequest& request);
// Forgets request `id`'s transfer; nothing is reported for it (HttpClientHooks::cancel).
void Host_HttpCancel(int32_t id);
// Moves every transfer on without blocking and reports what arrived and what finished.
void Host_HttpPoll();
// Transfers still running.
int Host_HttpActive();
// Cancels every transfer and releases the client (process end).
void Host_HttpShutdown();

// ---- Shared: device identifier and reachability ------------------------------------------------

// One network interface, as the kernel lists it.
struct HostInterface
{
    std::string name;
    unsigned flags = 0;     // IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...
    bool hasDevice = false; // backed by a device (/sys/class/net/<name>/device): not a bridge,
                            // veth or tunnel, which come and go
    bool hasLinkAddress = false;
    uint8_t linkAddress[6] = {};
    bool hasIpAddress = false; // an IPv4 or IPv6 address
};
// The interfaces of this machine (getifaddrs), one record per name.
std::vector<HostInterface> Host_Interfaces();
// "%02X:%02X:%02X:%02X:%02X:%02X" of the first interface in name order that is not loopback, is
// backed by a device and has a non-zero link address; "" when none has.
std::string Host_HardwareAddress(const std::vector<HostInterface>& interfaces);
// The device identifier, 40 lower-case hexadecimal digits: the SHA-1 of the hardware address
// text; without one, the SHA-1 of "<bundle identifier>:<text of the machine-id file>"; without
// that, 40 random digits made once and kept in the save area.
std::string Host_DeviceIdentifierFrom(const std::vector<HostInterface>& interfaces,
                                      const char* machineIdPath);
// Host_DeviceIdentifierFrom this machine's interfaces and /etc/machine-id, made once per process.
std::string Host_DeviceIdentifier();
// Reachable: an interface that is not loopback is up and running with an IPv4 or IPv6 address.
// No probe opens a connection.
bool Host_ReachableFrom(const std::vector<HostInterface>& interfaces);
bool Host_Reachable();

// ---- Window backend: audio output and capture -------------------------------------------------
// One output stream and one capture stream, each opened stopped. The output pulls interleaved
// 32-bit float frames through `render` on the host's audio thread; capture pushes mono signed
// 16-bit samples through `capture` on the host's capture thread. The callbacks run under the
// host's own device lock, so every call below runs on the main thread and never while the caller
// holds a lock the callbacks take. A failing call gives one line naming the host call that failed,
// with the host's error text (kept until the next audio call); success gives null. The null
// backend has no audio device: every open fails.
using HostAudioRender = void (*)(void* user, uint8_t* stream, int bytes);
using HostAudioCapture = void (*)(void* user, const uint8_t* samples, int bytes);
// Opens the default output for float frames at about `wantedRate` with `user` passed to
// `render`; gives the rate and channel count it plays at.
const char* Host_AudioOpenOutput(int wantedRate, HostAudioRender render, void* user, int* rate,
                                 int* channels);
const char* Host_AudioStartOutput();
// When it returns, `render` is not running and does not run until the next start.
void Host_AudioStopOutput();
void Host_AudioCloseOutput();
// Opens the default input for mono signed 16-bit samples at the input's own rate (48000 when the
// host cannot tell), with `user` passed to `capture`; gives that rate.
const char* Host_AudioOpenCapture(HostAudioCapture capture, void* user, int* rate);
const char* Host_AudioStartCapture();
// When it returns, `capture` is not running and does not run until the next start.
void Host_AudioStopCapture();
void Host_AudioCloseCapture();
