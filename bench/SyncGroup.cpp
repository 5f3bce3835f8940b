// A sync group's block against its decoding: one group pass with 8 audible tracks (each decodes
// 16384 bytes of 16-bit stereo and mixes them, with its gain ramp, into the group's block, which
// goes to the group's buffer) against the same 8 blocks decoded with the decoder directly. The
// decoding is the work; the mixing adds a multiply-add per sample, so about 1.1x is expected.
// The device's render that frees a buffer for each pass is not timed.
// Fixture: the build's 4 s stereo sine at 44100 Hz.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/OggSync.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"

namespace
{
constexpr int kTracks = 8;
std::vector<uint8_t> g_file;

void Baseline_DecodeEightBlocks(benchmark::State& state)
{
    OggVorbis_File files[kTracks];
    OggMemoryReader readers[kTracks];
    for (int t = 0; t < kTracks; ++t)
    {
        readers[t] = {g_file.data(), uint32_t(g_file.size()), 0};
        files[t] = {};
        ov_open_callbacks(&readers[t], &files[t], nullptr, 0, Ogg_ov_callbacks);
    }
    std::vector<char> block(kOggBlockBytes);
    for (auto _ : state)
        for (OggVorbis_File& file : files)
        {
            int filled = 0, bitstream = 0;
            while (filled < kOggBlockBytes)
            {
                const long got = ov_read(&file, block.data() + filled, kOggBlockBytes - filled, &bitstream);
                if (got > 0)
                    filled += int(got);
                else
                    ov_raw_seek(&file, 0);
            }
            benchmark::DoNotOptimize(block.data());
        }
    for (OggVorbis_File& file : files)
        ov_clear(&file);
}

void SyncGroupPass(benchmark::State& state)
{
    const int32_t index = Audio_CreateSyncGroup(true);
    for (int t = 0; t < kTracks; ++t)
        Audio_PlayInSyncGroup(index, 0);
    COggSyncThread* group = g_OggAudio.SyncGroup(index);
    Audio_StartSyncGroup(index);
    group->Pass();
    for (auto _ : state)
    {
        // The device plays out one block, so the pass has one buffer to fill.
        state.PauseTiming();
        TestAudio_Render(kOggBlockBytes / 4);
        state.ResumeTiming();
        group->Pass();
    }
    Audio_DestroySyncGroup(index);
}
} // namespace

BENCHMARK(Baseline_DecodeEightBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncGroupPass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    std::ifstream in(std::string(QX_SOUND_FIXTURES) + "/stereo44k4s.ogg", std::ios::binary);
    g_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 44100});
    int zero = 0;
    char* none[] = {nullptr};
    alutInit(&zero, none);
    g_UseNewAudio = true;
    g_OggStreamingHooks.startThreads = false;
    Audio_Init();
    dbg_csol = &g_dummyConsole;
    auto sound = std::make_unique<cAudio_Sound>();
    sound->m_fileName = "stereo44k4s";
    sound->m_compressed = true;
    sound->m_gain = 1.0f / kTracks;
    sound->m_pOggData = g_file.data();
    sound->m_oggSize = uint32_t(g_file.size());
    g_AudioAssets.push_back({std::move(sound), "track", true});

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%-36s %10s %12s\n", "", "us", "x baseline");
    std::printf("%-36s %10.1f %12.2f\n", "sync group pass, 8 audible tracks", reporter.Time("SyncGroupPass"),
                reporter.Ratio("SyncGroupPass", "Baseline_DecodeEightBlocks"));

    Audio_Quit();
    alutExit();
    TestAudio_Uninstall();
    return 0;
}
