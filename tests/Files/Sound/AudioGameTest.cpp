// Sounds in a running packer-built game: an object's create event plays one sound of each kind
// through the engine; the frame loop ticks it and the test device at 44100 Hz renders what it
// mixes. Streams are fed by passes the test runs between frames.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Event/Event_Types.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/AudioWorld.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
int32_t g_playedVoice = 0;

std::vector<uint8_t> Game(int32_t kind, const std::vector<uint8_t>& data, float gain)
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    PackOptions options;
    options.newAudio = true;
    Pack_Options(file, options);
    Pack_AudioGroups(file, {"audiogroup_default"});
    PackSound sound = Sound("music.ogg", kind, 0, 0, gain);
    Pack_Sounds(file, {sound});
    Pack_AudioData(file, {kind == kPackSoundOggFile ? std::nullopt : std::optional(data)});
    PackObject player;
    player.name = "obj_player";
    player.events = {PackEvent{EVENT_CREATE, 0, 0}};
    Pack_Objects(file, {player});
    PackRoom room;
    room.name = "rm_start";
    PackPlacedInstance placed;
    placed.id = 100001;
    room.instances = {placed};
    Pack_Rooms(file, {room});
    return file.Build();
}

// The frames from the first that is not silent on.
std::vector<float> FromFirstSound(const std::vector<float>& out)
{
    size_t first = 0;
    while (first < out.size() && out[first] == 0.0f)
        ++first;
    return std::vector<float>(out.begin() + long(first - first % 2), out.end());
}
} // namespace

TEST(AudioGame, EachKindPlaysFromACompiledEvent)
{
    const std::vector<uint8_t> ogg = OggFixture("stereo44k");
    std::vector<int16_t> tone(2 * 44100);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = int16_t(8000.0 * std::sin(double(n) * 0.05));
    const std::vector<uint8_t> wave = WaveImage(1, 44100, tone);
    const struct
    {
        int32_t kind;
        const std::vector<uint8_t>& data;
    } kinds[] = {{kPackSoundWave, wave},
                 {kPackSoundOggDecoded, ogg},
                 {kPackSoundOggMemory, ogg},
                 {kPackSoundOggFile, ogg}};
    for (const auto& k : kinds)
    {
        TraceCodeTable code;
        g_traceBodies[0] = [](CInstance*, CInstance*) { g_playedVoice = Audio_PlaySound(0, 10, 0); };
        RunnerHarness runner(code.Record());
        TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 44100});
        g_OggStreamingHooks.startThreads = false;
        if (k.kind == kPackSoundOggFile)
            runner.bundle.WriteFile("music.ogg", std::string(ogg.begin(), ogg.end()));
        g_playedVoice = 0;
        ASSERT_TRUE(runner.Start(Game(k.kind, k.data, 0.6f))) << runner.debug.text;
        ASSERT_GT(g_playedVoice, BASE_SOUND_INDEX) << k.kind;

        // A frame, a streaming pass and a block of the device, in turn.
        std::vector<float> out;
        for (int frame = 0; frame < 60; ++frame)
        {
            ASSERT_EQ(runner.Frames(1), 1);
            for (int32_t t = 0; t < g_OggAudio.ThreadCount(); ++t)
                if (COggThread* thread = g_OggAudio.Thread(t); thread->Created()) thread->Tick();
            const std::vector<float> block = TestAudio_RenderFloat(735);
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_TRUE(Audio_SoundIsPlaying(g_playedVoice)) << k.kind;
        const std::vector<float> heard = FromFirstSound(out);
        ASSERT_GT(heard.size(), 2u * 735 * 50) << k.kind;
        // The sound as decoded directly, from its first sample that is not silent, at the sound's
        // gain on each output.
        int channels = 1;
        const std::vector<int16_t> decoded = k.kind == kPackSoundWave ? tone : DecodeDirect(ogg, &channels);
        size_t first = 0;
        while (decoded[first] == 0)
            ++first;
        first -= first % size_t(channels);
        int64_t mismatch = -1;
        for (size_t n = 0; n < heard.size() / 2 && mismatch < 0; ++n)
            for (int c = 0; c < 2; ++c)
            {
                const float sample =
                    float(decoded[first + n * size_t(channels) + size_t(channels == 1 ? 0 : c)]);
                if (std::fabs(heard[2 * n + size_t(c)] - sample / 32768.0f * 0.70710678f * 0.6f) > 1e-6f)
                    mismatch = int64_t(n);
            }
        EXPECT_EQ(mismatch, -1) << k.kind;
        runner.End();
        EXPECT_FALSE(Audio_SoundIsPlaying(g_playedVoice));
        g_OggStreamingHooks = OggStreamingHooks::Default();
    }
    g_UseNewAudio = false;
}
