// The audio scenarios: capture through the host, and the mixer mixing on the host's audio thread
// while other threads work it.
#include <chrono>
#include <thread>
#include <vector>

#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/QXOpenAL.h"
#include "Linux_Runner/Shell.h"
#include "support/MixerWorkload.h"
#include "twin/TwinScenarios.h"

namespace
{
// A quarter of a second at the 16000 Hz the capture opens with.
constexpr int kCapturedSamples = 4000;
} // namespace

// Prints "capture <count> <samples>", where the count is 4000 or 0, never a partial number;
// returns 1 only when no device opens.
int Twin_Capture()
{
    Shell_InstallAudioHost();
    ALCdevice* device = alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, kCapturedSamples);
    if (!device)
    {
        Twin_Print("no capture device");
        return 1;
    }
    alcCaptureStart(device);
    ALCint available = 0;
    // The deadline ends the wait when a device opens but delivers too little.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (available < kCapturedSamples && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
    }
    std::vector<int16_t> samples(kCapturedSamples);
    // Asking for more samples than are available is an OpenAL error, so a short capture is not
    // read and the line carries 4000 zeros after its count of 0.
    if (available >= kCapturedSamples) alcCaptureSamples(device, samples.data(), kCapturedSamples);
    alcCaptureStop(device);
    alcCaptureCloseDevice(device);
    std::string line = "capture " + std::to_string(available >= kCapturedSamples ? kCapturedSamples : 0);
    for (int16_t sample : samples)
        line += " " + std::to_string(sample);
    Twin_Print("%s", line.c_str());
    return 0;
}

// Six buffers share one constant signal, and the workload's result is held back until shutdown, so
// one line reports both; returns 1 when alutInit fails.
int Twin_Mixer()
{
    Shell_InstallAudioHost();
    int argc = 0;
    char* argv[] = {nullptr};
    if (!alutInit(&argc, argv)) return 1;
    static const std::vector<int16_t> samples(2000, 1000);
    ALuint buffers[6];
    alGenBuffers(6, buffers);
    // The size is in bytes: 2000 samples of 2 bytes make 4000, about 45 ms at 44100 Hz.
    for (ALuint buffer : buffers)
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * sizeof(int16_t)),
                     44100);
    const MixerWorkloadResult result = MixerWorkload(buffers);
    // Long enough for SDL's audio thread to mix a few blocks with the sources as left.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Deleted before alutExit, since AL calls need the context that it tears down.
    alDeleteBuffers(6, buffers);
    const bool ended = alutExit();
    Twin_Print("mixer error %d queued %d ended %d", result.error, result.queued, ended ? 1 : 0);
    return 0;
}
