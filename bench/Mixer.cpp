// The mixer's cost per voice: one 1024-frame block (the mixing step and the advance, the time
// the "ALC" lock is held) of 1, 32 and 128 looping 16-bit sources, mono at 44100 Hz and stereo
// at 22050 Hz, resampled to a 48000 Hz stereo float device with their gains changing every block
// (the listener's gain alternates, so every block ramps); against a plain float multiply-add of the same
// voices over the same frames, measured in the same run. Prints ns per output frame per voice, the ratio to
// the baseline (interpolation, the ramp and the routing make a few times the bare multiply-add expected), and
// the lock's hold time per block against the block's 21.3 ms of sound.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/ALC_Device.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"

namespace
{
constexpr int kFrames = 1024;
const int kVoices[] = {1, 32, 128};

std::vector<int16_t> g_mono(44100), g_stereo(2 * 22050);
std::vector<ALuint> g_sources;

void MakeSignals()
{
    for (size_t n = 0; n < g_mono.size(); ++n)
        g_mono[n] = int16_t(16000.0 * std::sin(double(n) * 0.0625));
    for (size_t n = 0; n < g_stereo.size(); ++n)
        g_stereo[n] = int16_t(12000.0 * std::sin(double(n) * 0.03));
}

// `voices` looping sources of one kind, started at different places, all playing.
void StartVoices(int voices, bool stereo)
{
    alDeleteSources(ALsizei(g_sources.size()), g_sources.data());
    g_sources.assign(size_t(voices), 0);
    alGenSources(voices, g_sources.data());
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (stereo)
        alBufferData(buffer, AL_FORMAT_STEREO16, g_stereo.data(), ALsizei(g_stereo.size() * 2), 22050);
    else
        alBufferData(buffer, AL_FORMAT_MONO16, g_mono.data(), ALsizei(g_mono.size() * 2), 44100);
    for (int v = 0; v < voices; ++v)
    {
        const ALuint source = g_sources[size_t(v)];
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSource3f(source, AL_POSITION, float(v % 9) - 4.0f, 0.0f, -2.0f);
        alSourcePlay(source);
        alSourcef(source, AL_SAMPLE_OFFSET, float((v * 977) % 20000));
    }
}

void Mix(benchmark::State& state, bool stereo)
{
    const int voices = int(state.range(0));
    StartVoices(voices, stereo);
    ALCdevice_struct* device = TestAudio_Device();
    std::vector<float> out(size_t(kFrames) * 2);
    aluRenderBlock(device, out.data(), kFrames); // the first block after play has no ramp
    int block = 0;
    for (auto _ : state)
    {
        // The listener's gain reaches every source: each block ramps to new gains.
        alListenerf(AL_GAIN, (++block % 2) ? 0.5f : 0.75f);
        aluRenderBlock(device, out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
}

void Mix_Mono44100(benchmark::State& state)
{
    Mix(state, false);
}

void Mix_Stereo22050(benchmark::State& state)
{
    Mix(state, true);
}

// Each voice: one float multiply-add per output sample at fixed gains, from a float signal
// already at the device rate.
void Baseline_MultiplyAdd(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<float> in(size_t(kFrames) * size_t(voices));
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = float(std::sin(double(k) * 0.01));
    std::vector<float> out(size_t(kFrames) * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            const float* voice = in.data() + size_t(v) * kFrames;
            const float left = 0.5f + 0.001f * float(v), right = 0.75f - 0.001f * float(v);
            for (int k = 0; k < kFrames; ++k)
            {
                out[size_t(k) * 2] += voice[k] * left;
                out[size_t(k) * 2 + 1] += voice[k] * right;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Baseline_MultiplyAdd)->Arg(1)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(Mix_Mono44100)->Arg(1)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(Mix_Stereo22050)->Arg(1)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MakeSignals();
    TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 48000});
    int zero = 0;
    char* none[] = {nullptr};
    alutInit(&zero, none);
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\none %d-frame block at 48000 Hz stereo float (%.1f ms of sound), gains ramping\n", kFrames,
                kFrames * 1000.0 / 48000.0);
    std::printf("%-16s %6s %14s %10s %16s\n", "voices", "count", "ns/frame/voice", "x baseline",
                "ALC held us/block");
    for (const char* kind : {"Mix_Mono44100", "Mix_Stereo22050", "Baseline_MultiplyAdd"})
    {
        for (int voices : kVoices)
        {
            const std::string suffix = "/" + std::to_string(voices);
            const double us = reporter.Time(kind + suffix);
            std::printf("%-16s %6d %14.2f %10.2f %16.1f\n", kind + (kind[0] == 'M' ? 4 : 0), voices,
                        us * 1000.0 / (double(kFrames) * voices),
                        reporter.Ratio(kind + suffix, "Baseline_MultiplyAdd" + suffix), us);
        }
    }
    alutExit();
    TestAudio_Uninstall();
    return 0;
}
