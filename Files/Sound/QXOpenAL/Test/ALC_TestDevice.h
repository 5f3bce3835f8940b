#pragma once
// Devices for tests and benchmarks. The test output device renders exactly the frames asked, on
// the calling thread, in the format and rate chosen; the test capture host delivers samples the
// test gives at a rate the test picks. Nothing in the runner uses them.
#include <cstdint>
#include <vector>

#include "Files/Sound/QXOpenAL/ALC_Device.h"

struct TestAudioFormat
{
    int32_t format = AL_FORMAT_STEREO_FLOAT32; // any output format: mono, stereo, 4, 6, 7, 8 channels
    uint32_t frequency = 48000;
};

// From now on alcOpenDevice gives a test device of this format (its panning built for that
// format). Set before alutInit; TestAudio_Uninstall puts the default devices back.
void TestAudio_Install(TestAudioFormat format = {});
void TestAudio_Uninstall();
// The test device alcOpenDevice made last and has not closed, or null.
ALCdevice_struct* TestAudio_Device();
// One block of `frames` frames, as a host's audio thread renders it (mix and advance under one
// hold of the lock): the bytes in the device format; silence once the device is stopped, nothing
// without a device. Any thread.
std::vector<uint8_t> TestAudio_Render(int frames);
// The same, read as floats (float formats) or as 16-bit samples (16-bit formats).
std::vector<float> TestAudio_RenderFloat(int frames);
std::vector<int16_t> TestAudio_RenderShort(int frames);

// The test capture host: the capture device opens it at `rate` Hz. TestCapture_Uninstall puts
// the default host hooks back (for output and capture alike).
void TestCapture_Install(int rate);
// The capture host with no input device: opening fails.
void TestCapture_InstallNoDevice();
void TestCapture_Uninstall();
// Delivers samples as the host's capture thread would while capture is started; dropped
// otherwise. Any one thread at a time.
void TestCapture_Feed(const int16_t* samples, int count);
