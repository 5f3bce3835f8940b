// The test output device and the test capture host.
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"

#include <cstring>

#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Platform/Mutex.h"

namespace
{
struct ALCdevice_test;

TestAudioFormat g_testFormat;
// Held for each render and by start, stop and deletion, as a host holds its device lock across
// its callback: once a stop returns no block is in progress, and a deleted device is never met.
Mutex g_renderLock{"TestRender"};
ALCdevice_test* g_testDevice = nullptr;

struct ALCdevice_test final : ALCdevice_struct
{
    ~ALCdevice_test() override
    {
        MutexLock hold(&g_renderLock);
        if (g_testDevice == this) g_testDevice = nullptr;
    }
    bool openPlayback(const char*) override
    {
        format = g_testFormat.format;
        frequency = g_testFormat.frequency;
        return true;
    }
    bool startPlayback() override
    {
        MutexLock hold(&g_renderLock);
        started = true;
        return true;
    }
    void stopPlayback() override
    {
        MutexLock hold(&g_renderLock);
        started = false;
    }

    bool started = false;
};

ALCdevice_struct* OpenTestDevice()
{
    ALCdevice_test* device = new ALCdevice_test;
    device->openPlayback("test");
    device->initPanning();
    device->resetPlayback();
    device->startPlayback();
    MutexLock hold(&g_renderLock);
    g_testDevice = device;
    return device;
}

// The test capture host: the callback the capture device gave, live from start to stop.
struct TestCapture
{
    Mutex lock{"TestCapture"};
    int rate = 16000;
    AudioHostCapture callback = nullptr;
    void* user = nullptr;
    bool started = false;
} g_capture;

const char* TestOpenCapture(AudioHostCapture callback, void* user, int* rate)
{
    MutexLock hold(&g_capture.lock);
    g_capture.callback = callback;
    g_capture.user = user;
    *rate = g_capture.rate;
    return nullptr;
}

const char* TestStartCapture()
{
    MutexLock hold(&g_capture.lock);
    g_capture.started = true;
    return nullptr;
}

void TestStopCapture()
{
    MutexLock hold(&g_capture.lock);
    g_capture.started = false;
}

void TestCloseCapture()
{
    MutexLock hold(&g_capture.lock);
    g_capture.started = false;
    g_capture.callback = nullptr;
    g_capture.user = nullptr;
}

const char* NoInputDevice(AudioHostCapture, void*, int*)
{
    return "test capture: no input device";
}
} // namespace

void TestAudio_Install(TestAudioFormat format)
{
    g_testFormat = format;
    g_ALCDeviceHooks.openOutput = OpenTestDevice;
}

void TestAudio_Uninstall()
{
    g_ALCDeviceHooks = ALCDeviceHooks::Default();
}

ALCdevice_struct* TestAudio_Device()
{
    MutexLock hold(&g_renderLock);
    return g_testDevice;
}

std::vector<uint8_t> TestAudio_Render(int frames)
{
    MutexLock hold(&g_renderLock);
    ALCdevice_test* device = g_testDevice;
    if (!device || frames <= 0) return {};
    const int frameBytes = channelsFromFormat(device->format) * bytesFromFormat(device->format);
    std::vector<uint8_t> bytes(size_t(frames) * size_t(frameBytes));
    // A stopped device renders silence.
    if (device->started) aluRenderBlock(device, bytes.data(), frames);
    return bytes;
}

std::vector<float> TestAudio_RenderFloat(int frames)
{
    const std::vector<uint8_t> bytes = TestAudio_Render(frames);
    std::vector<float> values(bytes.size() / sizeof(float));
    // Without a device there are no bytes, and memcpy must not see the empty vectors' null data.
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

std::vector<int16_t> TestAudio_RenderShort(int frames)
{
    const std::vector<uint8_t> bytes = TestAudio_Render(frames);
    std::vector<int16_t> values(bytes.size() / sizeof(int16_t));
    // Without a device there are no bytes, and memcpy must not see the empty vectors' null data.
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(int16_t));
    return values;
}

void TestCapture_Install(int rate)
{
    {
        MutexLock hold(&g_capture.lock);
        g_capture.rate = rate;
    }
    g_AudioHostHooks.openCapture = TestOpenCapture;
    g_AudioHostHooks.startCapture = TestStartCapture;
    g_AudioHostHooks.stopCapture = TestStopCapture;
    g_AudioHostHooks.closeCapture = TestCloseCapture;
}

void TestCapture_InstallNoDevice()
{
    g_AudioHostHooks.openCapture = NoInputDevice;
}

void TestCapture_Uninstall()
{
    g_AudioHostHooks = AudioHostHooks::Default();
}

void TestCapture_Feed(const int16_t* samples, int count)
{
    // Held across the callback as a host holds its device lock: a stop waits for a delivery in
    // progress.
    MutexLock hold(&g_capture.lock);
    if (!g_capture.started || !g_capture.callback) return;
    g_capture.callback(g_capture.user, reinterpret_cast<const uint8_t*>(samples),
                       count * int(sizeof(int16_t)));
}
