#pragma once
// A started mixer on the test device (format and rate chosen per test), a fixed clock and a
// captured debug console; buffers over sample data the world keeps alive. Torn down to no
// context, the default devices and the system clock.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/ALC_Context.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"
#include "Files/Support/Timing.h"
#include "support/CaptureConsole.h"

// The capture device's block average computed on its own: frame 0 is the first sample alone,
// every later frame folds the next `ratio` samples, each halving step summed wide.
inline std::vector<int16_t> CaptureFolded(const std::vector<int16_t>& in, int ratio, int frames)
{
    std::vector<int16_t> out{in[0]};
    for (int i = 1; i < frames; ++i)
    {
        const size_t first = size_t((i - 1) * ratio);
        int32_t v = in[first];
        for (int k = 0; k < ratio; ++k)
            v = (v + in[first + size_t(k)]) >> 1;
        out.push_back(int16_t(v));
    }
    return out;
}

class MixerWorld
{
public:
    explicit MixerWorld(TestAudioFormat format = {})
    {
        m_savedConsoles[0] = dbg_csol;
        m_savedConsoles[1] = rel_csol;
        dbg_csol = rel_csol = &console;
        Timing_SetTestClock(&clock);
        g_mixerTimestamp = 0;
        g_audioTimestamp = 0;
        TestAudio_Install(format);
        int argc = 0;
        char* argv[] = {nullptr};
        EXPECT_TRUE(alutInit(&argc, argv));
        alGetError();
    }
    ~MixerWorld()
    {
        alutExit();
        TestAudio_Uninstall();
        Timing_SetTestClock(nullptr);
        g_mixerTimestamp = 0;
        g_audioTimestamp = 0;
        dbg_csol = m_savedConsoles[0];
        rel_csol = m_savedConsoles[1];
    }
    MixerWorld(const MixerWorld&) = delete;
    MixerWorld& operator=(const MixerWorld&) = delete;

    ALCcontext_struct* Context() const { return g_pCurrentContext; }
    ALCdevice_struct* Device() const { return TestAudio_Device(); }

    // A buffer over a copy of `samples` (kept by the world) in `format` at `rate` Hz.
    template <typename T> ALuint Buffer(ALenum format, const std::vector<T>& samples, int rate)
    {
        std::vector<uint8_t>& bytes = m_data.emplace_back(samples.size() * sizeof(T));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        ALuint name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, format, bytes.data(), ALsizei(bytes.size()), rate);
        return name;
    }
    ALuint Source(ALuint buffer = 0)
    {
        ALuint name = 0;
        alGenSources(1, &name);
        if (buffer) alSourcei(name, AL_BUFFER, ALint(buffer));
        return name;
    }
    ALint Geti(ALuint source, ALenum param)
    {
        ALint value = -12345;
        alGetSourcei(source, param, &value);
        return value;
    }
    ALsource* Record(ALuint source) { return ALC_FindSource(Context(), source); }

    TimingTestClock clock;
    CaptureConsole console;

private:
    tagIConsole* m_savedConsoles[2];
    std::deque<std::vector<uint8_t>> m_data;
};
