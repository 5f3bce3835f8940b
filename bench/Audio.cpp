// The audio engine's costs, each against a baseline measured in the same run:
// - whole-file decoding (DecompressOgg: the decode into a new mixer buffer) against decoding the
//   same file with the decoder directly into one buffer: about 1x expected (the decoder is the
//   work; the engine adds a buffer and one allocation);
// - the streaming decode (one file's worth of 16384-byte blocks, rewinding at the end as a looping
//   stream does, each handed to its mixer buffer) against the decoder reading the same blocks
//   directly: about 1x expected;
// - Audio_Tick with 128 voices on 8 emitters against 128 plain alSourcef calls: the tick makes a
//   gain call per voice plus a playing query and two position calls per emitter voice, so a few
//   times the baseline is expected.
// Fixtures: the build's Ogg sines (3 s at 44100 Hz, mono and stereo).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"

namespace
{
const char* const kFixtures[] = {"mono44k", "stereo44k"};
std::vector<uint8_t> g_files[2];

std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(std::string(QX_SOUND_FIXTURES) + "/" + name + ".ogg", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An Ogg sound kept in memory over fixture `index`.
void MakeOggSound(cAudio_Sound& sound, int index)
{
    sound.m_fileName = kFixtures[index];
    sound.m_compressed = true;
    sound.m_pOggData = g_files[index].data();
    sound.m_oggSize = uint32_t(g_files[index].size());
}

// The decoder over fixture `index`, opened directly.
bool OpenDirect(int index, OggVorbis_File& file, OggMemoryReader& reader)
{
    reader = {g_files[index].data(), uint32_t(g_files[index].size()), 0};
    return ov_open_callbacks(&reader, &file, nullptr, 0, Ogg_ov_callbacks) == 0;
}

int64_t DecodedBytes(int index)
{
    OggVorbis_File file{};
    OggMemoryReader reader;
    if (!OpenDirect(index, file, reader)) return 0;
    const int64_t bytes = ov_pcm_total(&file, -1) * 2 * ov_info(&file, -1)->channels;
    ov_clear(&file);
    return bytes;
}

void Baseline_DecodeWhole(benchmark::State& state)
{
    const int index = int(state.range(0));
    std::vector<char> out(size_t(DecodedBytes(index)));
    for (auto _ : state)
    {
        OggVorbis_File file{};
        OggMemoryReader reader;
        OpenDirect(index, file, reader);
        size_t filled = 0;
        int bitstream = 0;
        long got;
        while (filled < out.size() &&
               (got = ov_read(&file, out.data() + filled, int(out.size() - filled), &bitstream)) > 0)
            filled += size_t(got);
        ov_clear(&file);
        benchmark::DoNotOptimize(out.data());
    }
}

void DecompressOgg(benchmark::State& state)
{
    const int index = int(state.range(0));
    cAudio_Sound sound;
    MakeOggSound(sound, index);
    for (auto _ : state)
    {
        ALuint buffer = g_OggAudio.DecompressOgg(&sound);
        alBufferMarkNeedsFreed(buffer);
        alDeleteBuffers(1, &buffer);
    }
}

// The blocks of one file's worth of sound, rounded up to whole blocks.
int BlocksPerFile(int index)
{
    return int((DecodedBytes(index) + kOggBlockBytes - 1) / kOggBlockBytes);
}

void Baseline_DecodeBlocks(benchmark::State& state)
{
    const int index = int(state.range(0));
    const int blocks = BlocksPerFile(index);
    OggVorbis_File file{};
    OggMemoryReader reader;
    OpenDirect(index, file, reader);
    std::vector<char> block(kOggBlockBytes);
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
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
    ov_clear(&file);
}

void StreamBlocks(benchmark::State& state)
{
    const int index = int(state.range(0));
    const int blocks = BlocksPerFile(index);
    cAudio_Sound sound;
    MakeOggSound(sound, index);
    // A looping stream started on source 0 by one pass of its thread, then taken off the source so
    // that its blocks can be decoded again and again.
    g_OggAudio.Play_Sound(0, &sound, true, 0.0f, 1, -1);
    COggThread* thread = g_OggAudio.Thread(0);
    thread->Tick();
    SOggChannel* channel = thread->Channel(0);
    alSourceStop(channel->source);
    ALuint unqueued[2];
    alSourceUnqueueBuffers(channel->source, 2, unqueued);
    int which = 0;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            bool ended = false;
            benchmark::DoNotOptimize(thread->DecodeBlock(*channel, which, true, ended));
            which ^= 1;
        }
    g_OggAudio.Stop_Sound(0);
    thread->Tick();
}

void Baseline_SourceGains(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
    {
        const float gain = (++round % 2) ? 0.5f : 0.75f;
        for (int32_t i = 0; i < 128; ++i)
            alSourcef(g_pAudioSources[i], AL_GAIN, gain);
    }
}

void StartVoices();

void Tick128VoicesOn8Emitters(benchmark::State& state)
{
    static const bool started = (StartVoices(), true);
    benchmark::DoNotOptimize(started);
    for (auto _ : state)
        Audio_Tick();
}

BENCHMARK(Baseline_DecodeWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecompressOgg)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_DecodeBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_SourceGains)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tick128VoicesOn8Emitters)->Unit(benchmark::kMicrosecond);

// 128 voices of a looping tone, 16 on each of 8 emitters.
void StartVoices()
{
    static std::vector<int16_t> tone(44100, 1000);
    auto sound = std::make_unique<cAudio_Sound>();
    alGenBuffers(1, &sound->m_mixerBuffer);
    alBufferData(sound->m_mixerBuffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), 44100);
    g_AudioAssets.push_back({std::move(sound), "tone", true});
    for (int e = 0; e < 8; ++e)
    {
        const int32_t emitter = Audio_CreateEmitter();
        Audio_SetEmitterPosition(emitter, float(e * 10), 0.0f, 0.0f);
        for (int v = 0; v < 16; ++v)
            Audio_PlaySoundOn(emitter, 0, 1, 1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    g_files[0] = ReadFixture(kFixtures[0]);
    g_files[1] = ReadFixture(kFixtures[1]);
    TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 44100});
    int zero = 0;
    char* none[] = {nullptr};
    alutInit(&zero, none);
    g_UseNewAudio = true;
    g_OggStreamingHooks.startThreads = false;
    Audio_Init();
    // The decoding notice of every whole-file decode would flood the report.
    dbg_csol = &g_dummyConsole;

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%-28s %10s %12s\n", "", "us", "x baseline");
    for (int index = 0; index < 2; ++index)
    {
        const std::string arg = "/" + std::to_string(index);
        std::printf("%-28s %10.1f %12.2f\n", ("DecompressOgg " + std::string(kFixtures[index])).c_str(),
                    reporter.Time("DecompressOgg" + arg),
                    reporter.Ratio("DecompressOgg" + arg, "Baseline_DecodeWhole" + arg));
        std::printf("%-28s %10.1f %12.2f\n", ("StreamBlocks " + std::string(kFixtures[index])).c_str(),
                    reporter.Time("StreamBlocks" + arg),
                    reporter.Ratio("StreamBlocks" + arg, "Baseline_DecodeBlocks" + arg));
    }
    std::printf("%-28s %10.2f %12.2f\n", "Audio_Tick 128 on 8", reporter.Time("Tick128VoicesOn8Emitters"),
                reporter.Ratio("Tick128VoicesOn8Emitters", "Baseline_SourceGains"));

    Audio_Quit();
    alutExit();
    TestAudio_Uninstall();
    return 0;
}
