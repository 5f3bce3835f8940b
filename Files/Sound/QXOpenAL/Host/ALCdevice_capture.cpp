// The capture device and the alcCapture* calls.
#include "Files/Sound/QXOpenAL/Host/ALCdevice_capture.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int kCaptureRate = 16000;
constexpr int kCaptureFrames = 32000;
constexpr int kRingSeconds = 32;

// On the host's capture thread: keeps what arrives while recording.
void CaptureBlock(void* user, const uint8_t* samples, int bytes)
{
    ALCdevice_capture* device = static_cast<ALCdevice_capture*>(user);
    if (device->recording && device->ring) device->ring->Write(samples, bytes);
}
} // namespace

void CaptureConvert(const int16_t* samples, int count, float ratio, int16_t* out, int frames)
{
    const int64_t step = int64_t(ratio * 16384.0f);
    int64_t start = 0;
    for (int i = 0; i < frames; ++i)
    {
        const int64_t end = std::min<int64_t>((int64_t(i) * step) >> 14, count);
        if (end <= start)
        {
            // An empty window repeats the sample at its start and takes nothing.
            out[i] = start < count ? samples[start] : 0;
            continue;
        }
        // The fold is summed wider than 16 bits and shifted arithmetically, so v stays a sample.
        int32_t v = samples[start];
        for (int64_t k = start; k < end; ++k)
            v = (v + int32_t(samples[k])) >> 1;
        out[i] = int16_t(v);
        start = end;
    }
}

ALCdevice_capture::~ALCdevice_capture()
{
    closeRecording();
}

bool ALCdevice_capture::openRecording(int rate, int frames)
{
    int rateGiven = 0;
    const char* failure = g_AudioHostHooks.openCapture(CaptureBlock, this, &rateGiven);
    if (failure)
    {
        dbg_csol->Output("%s\n", failure);
        rel_csol->Output("Error : openRecording : unknown audio device id\n");
        return false;
    }
    open = true;
    if (rateGiven <= 0 || rate <= 0)
    {
        closeRecording();
        return false;
    }
    hardwareRate = rateGiven;
    frequency = uint32_t(rate);
    requestedFrames = frames;
    ratio = float(double(rateGiven) / double(rate));
    // One second of input to convert from, and 32 seconds kept.
    scratchBytes = 2 * hardwareRate;
    scratch = static_cast<int16_t*>(MemoryManager::_Alloc(uint64_t(scratchBytes), __FILE__, __LINE__, true));
    ring = new QXRingBuffer(uint64_t(kRingSeconds) * uint64_t(scratchBytes));
    if (!scratch || ring->LengthFree() == 0)
    {
        closeRecording();
        return false;
    }
    return true;
}

void ALCdevice_capture::closeRecording()
{
    if (recording) stopRecording();
    // The host has stopped calling back once its capture is closed: only then the ring goes.
    if (open) g_AudioHostHooks.closeCapture();
    open = false;
    delete ring;
    ring = nullptr;
    MemoryManager::Free(scratch);
    scratch = nullptr;
    scratchBytes = 0;
}

void ALCdevice_capture::startRecording()
{
    closeRecording();
    if (!openRecording(kCaptureRate, kCaptureFrames)) return;
    recording = true;
    if (const char* failure = g_AudioHostHooks.startCapture()) dbg_csol->Output("%s\n", failure);
}

void ALCdevice_capture::stopRecording()
{
    recording = false;
    if (open) g_AudioHostHooks.stopCapture();
}

int ALCdevice_capture::getRecordingDataLen()
{
    if (!ring) return 0;
    return int(float(ring->LengthUsed()) / (2.0f * ratio));
}

void ALCdevice_capture::getRecordingData(void* out, int frames)
{
    if (!out || frames <= 0) return;
    int16_t* samples = static_cast<int16_t*>(out);
    if (!ring)
    {
        std::memset(samples, 0, size_t(frames) * sizeof(int16_t));
        return;
    }
    // The hardware samples the request spans, whole; a request past one second grows the scratch
    // up to what the ring can hold.
    const int64_t wanted = int64_t(float(2 * int64_t(frames)) * ratio) & ~int64_t(1);
    const int64_t bytes = std::min<int64_t>(wanted, int64_t(kRingSeconds) * 2 * hardwareRate);
    if (bytes > scratchBytes)
    {
        int16_t* grown = static_cast<int16_t*>(MemoryManager::_Alloc(uint64_t(bytes), __FILE__, __LINE__));
        if (!grown)
        {
            std::memset(samples, 0, size_t(frames) * sizeof(int16_t));
            return;
        }
        MemoryManager::Free(scratch);
        scratch = grown;
        scratchBytes = int(bytes);
    }
    const int got = ring->Read(scratch, int(bytes));
    // What the ring did not have reads as silence, never as an earlier request's samples.
    std::memset(reinterpret_cast<uint8_t*>(scratch) + got, 0, size_t(bytes - got));
    CaptureConvert(scratch, int(bytes / 2), ratio, samples, frames);
}

ALCdevice_capture* GetCaptureDevice()
{
    static ALCdevice_capture* s_captureDevice = new ALCdevice_capture;
    return s_captureDevice;
}

ALCdevice* alcCaptureOpenDevice(const ALCchar*, ALCuint, ALCenum, ALCsizei)
{
    return GetCaptureDevice();
}

ALCboolean alcCaptureCloseDevice(ALCdevice* device)
{
    if (!device) return ALC_FALSE;
    device->stopRecording();
    device->closeRecording();
    return ALC_TRUE;
}

void alcCaptureStart(ALCdevice* device)
{
    if (device) device->startRecording();
}

void alcCaptureStop(ALCdevice* device)
{
    if (device) device->stopRecording();
}

void alcCaptureSamples(ALCdevice* device, ALCvoid* out, ALCsizei frames)
{
    if (device) device->getRecordingData(out, frames);
}
