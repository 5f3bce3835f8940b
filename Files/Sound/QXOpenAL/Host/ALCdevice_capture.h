#pragma once
// The capture device: the host's default input at its own rate, kept in a ring buffer of 32
// seconds and handed out at 16000 Hz mono signed 16-bit by block averaging. The host's capture
// thread writes the ring, the game's thread reads it; the ring's own lock is the only one taken.
#include <atomic>

#include "Files/Sound/QXOpenAL/ALC_Device.h"
#include "Platform/RingBuffer.h"

struct ALCdevice_capture final : ALCdevice_struct
{
    ~ALCdevice_capture() override;
    // Opens the host's input and makes the scratch (one second of input) and the ring; false when
    // there is no input ("Error : openRecording : unknown audio device id\n" on the console).
    bool openRecording(int rate, int frames) override;
    void closeRecording() override;
    // Closes, re-opens at 16000 Hz and starts keeping samples.
    void startRecording() override;
    void stopRecording() override;
    // Writes `frames` samples at the opened rate to `out`; nothing captured reads as silence.
    void getRecordingData(void* out, int frames) override;
    // Whole frames at the opened rate waiting in the ring.
    int getRecordingDataLen() override;

    bool open = false;
    std::atomic<bool> recording{false};
    QXRingBuffer* ring = nullptr; // made and freed only while the host delivers nothing
    float ratio = 1.0f;           // hardware rate / opened rate
    int requestedFrames = 0;
    int hardwareRate = 0;
    int16_t* scratch = nullptr;
    int scratchBytes = 0;
};

// The one capture device, made on first use and kept for the whole program.
ALCdevice_capture* GetCaptureDevice();

// The frames the windows of `frames` output frames read from `samples` hardware samples (the
// halving fold of each window), written to `out`. Exposed for the conversion's own tests.
void CaptureConvert(const int16_t* samples, int count, float ratio, int16_t* out, int frames);
