// Voices on the test device with a fixed clock: choosing, stealing and stopping voices, the
// channel count, fades, pitch, pause and track positions of sounds played from mixer buffers.
#include <gtest/gtest.h>

#include <cmath>

#include "support/AudioWorld.h"

namespace
{
constexpr float kCentre = 0.70710678f; // the gain of a centred source on each of two outputs

// A world with "tone" (one second of a constant 0.5 at 44100 Hz, mono), "other" (the same) and
// "nodata" (a sound whose data entry is empty).
class Voices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> tone = WaveImage(1, 44100, std::vector<int16_t>(44100, 16384));
        ASSERT_TRUE(world.Load({std::nullopt,
                                {Sound("tone", kPackSoundWave, 0), Sound("other", kPackSoundWave, 0),
                                 Sound("nodata", kPackSoundWave, 1)},
                                {tone, std::nullopt}}));
        Audio_Tick();
    }

    // The gain the mixer was asked for on a voice's source.
    float AskedGain(int32_t voice) { return world.Record(AudioWorld::Source(voice))->gain; }
    float AskedPitch(int32_t voice) { return world.Record(AudioWorld::Source(voice))->pitch; }
    ALint State(int32_t voice) { return world.Geti(AudioWorld::Source(voice), AL_SOURCE_STATE); }

    AudioWorld world;
    static constexpr int32_t kTone = 0, kOther = 1, kNoData = 2;
};
} // namespace

TEST_F(Voices, PriorityStealingWhenEveryVoicePlays)
{
    std::vector<int32_t> voices;
    for (int i = 0; i < 128; ++i)
        voices.push_back(Audio_PlaySound(kTone, 5, 1));
    EXPECT_EQ(voices.back(), voices.front() + 127);
    EXPECT_EQ(int32_t(g_PlayingSounds.size()), 128);
    for (int32_t voice : voices)
        ASSERT_TRUE(Audio_SoundIsPlaying(voice)) << voice;

    EXPECT_EQ(Audio_PlaySound(kOther, 5, 1), -1) << "equal priority steals nothing";
    const int32_t stealer = Audio_PlaySound(kOther, 6, 1);
    EXPECT_EQ(stealer, voices.back() + 1) << "ids are never reused";
    EXPECT_EQ(AudioWorld::Voice(stealer), g_PlayingSounds[0].get())
        << "the first voice of the lowest priority";
    EXPECT_FALSE(Audio_SoundIsPlaying(voices[0]));
    EXPECT_TRUE(Audio_SoundIsPlaying(voices[1]));
    EXPECT_TRUE(Audio_SoundIsPlaying(stealer));

    // A soft-stopped voice is the first to go, whatever the priority asked.
    Audio_StopSound(voices[5]);
    const int32_t low = Audio_PlaySound(kOther, -100, 0);
    EXPECT_EQ(AudioWorld::Voice(low), g_PlayingSounds[5].get());
}

TEST_F(Voices, SoftStopMutesAtOnceAndFreesTheSourceOnTheSecondTick)
{
    const int32_t voice = Audio_PlaySound(kTone, 1, 1);
    world.Render(256);
    ASSERT_NEAR(world.Render(1)[0], 0.5f * kCentre, 1e-6f);
    Audio_StopSound(voice);
    EXPECT_EQ(AskedGain(voice), 0.0f);
    world.Render(1024); // the next block ramps down
    EXPECT_EQ(world.Render(1024).back(), 0.0f) << "silent from the block after";
    EXPECT_FALSE(Audio_SoundIsPlaying(voice)) << "a stopping voice is not found by its id";
    EXPECT_FALSE(Audio_Exists(voice));
    Audio_StopSound(voice); // already stopping: nothing more
    Audio_Tick();
    EXPECT_EQ(State(voice), AL_PLAYING);
    Audio_Tick();
    EXPECT_EQ(State(voice), AL_STOPPED);
    EXPECT_FALSE(AudioWorld::Voice(voice)->m_active);
    // The freed voice is the one a new sound takes.
    EXPECT_EQ(AudioWorld::Voice(Audio_PlaySound(kTone, 1, 0)), g_PlayingSounds[0].get());
}

TEST_F(Voices, StopByAssetOrByVoice)
{
    const int32_t a1 = Audio_PlaySound(kTone, 1, 1), a2 = Audio_PlaySound(kTone, 1, 1);
    const int32_t b1 = Audio_PlaySound(kOther, 1, 1), b2 = Audio_PlaySound(kOther, 1, 1);
    Audio_StopSound(a2);
    Audio_StopSound(kOther);
    EXPECT_TRUE(Audio_SoundIsPlaying(a1));
    EXPECT_FALSE(Audio_SoundIsPlaying(a2));
    EXPECT_FALSE(Audio_SoundIsPlaying(b1));
    EXPECT_FALSE(Audio_SoundIsPlaying(b2));
    EXPECT_TRUE(Audio_SoundIsPlaying(kTone));
    EXPECT_FALSE(Audio_SoundIsPlaying(kOther));

    Audio_StopAll(true);
    EXPECT_FALSE(Audio_SoundIsPlaying(kTone));
    EXPECT_EQ(State(a1), AL_STOPPED);
}

TEST_F(Voices, ChannelCounts)
{
    const int32_t voice = Audio_PlaySound(kTone, 1, 1);
    const struct
    {
        int32_t asked, sources;
    } cases[] = {{3, 6}, {1, 2}, {2, 2}, {5, 6}, {7, 10}, {6, 8}, {128, 128}, {-4, 2}};
    for (const auto& c : cases)
    {
        Audio_SetNumChannels(c.asked);
        EXPECT_EQ(g_NumSources, c.sources) << c.asked;
        EXPECT_EQ(g_MaxNumPlayingSounds, c.sources) << c.asked;
    }
    EXPECT_TRUE(g_PlayingSounds.empty());
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    // With two sources, two voices play and a third steals.
    Audio_SetNumChannels(1);
    Audio_PlaySound(kTone, 1, 1);
    Audio_PlaySound(kTone, 1, 1);
    EXPECT_EQ(Audio_PlaySound(kTone, 1, 1), -1);
    EXPECT_GT(Audio_PlaySound(kTone, 2, 1), BASE_SOUND_INDEX);
}

TEST_F(Voices, ASoundWithoutDataGivesAnIdThatDoesNotPlay)
{
    const int32_t voice = Audio_PlaySound(kNoData, 1, 0);
    EXPECT_GT(voice, BASE_SOUND_INDEX);
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    EXPECT_FALSE(Audio_SoundIsPlaying(kNoData));
    EXPECT_FALSE(Audio_Exists(voice));
    EXPECT_EQ(Audio_PlaySound(77, 1, 0), 0);
    EXPECT_NE(world.console.text.find("Error: no sound exists for soundid 77\n"), std::string::npos);
}

TEST_F(Voices, FadeStepsWithTheTickAndTheNextBlockRampsToIt)
{
    const int32_t voice = Audio_PlaySound(kTone, 1, 1);
    world.Render(1024);
    Audio_SoundGain(kTone, 0.5f, 1000);
    const struct
    {
        int64_t at;
        float gain;
    } steps[] = {{500000, 0.75f}, {1000000, 0.5f}, {1500000, 0.5f}};
    float before = 1.0f;
    for (const auto& step : steps)
    {
        world.clock.now = step.at;
        Audio_Tick();
        EXPECT_FLOAT_EQ(Audio_GetSoundGain(kTone), step.gain) << step.at;
        EXPECT_FLOAT_EQ(AskedGain(voice), step.gain) << step.at;
        const std::vector<float> block = world.Render(1024);
        EXPECT_NEAR(block[0], 0.5f * kCentre * before, 1e-6f) << step.at;
        // The ramp adds its step frame by frame in float.
        EXPECT_NEAR(block[2 * 1023], 0.5f * kCentre * (before + (step.gain - before) * 1023 / 1024), 2e-5f)
            << step.at;
        before = step.gain;
    }
    EXPECT_EQ(g_AudioAssets[kTone].sound->m_fadeEndTime, 0) << "the fade is over";

    // The same gain at once touches nothing; a voice's own gain multiplies in.
    Audio_SoundGain(kTone, 0.5f, 0);
    Audio_SoundGain(voice, 0.5f, 0);
    EXPECT_FLOAT_EQ(AskedGain(voice), 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(voice), 0.5f);
    // A negative time ends the fade at the next tick; a negative gain is 0.
    Audio_SoundGain(voice, -3.0f, -10);
    Audio_Tick();
    EXPECT_EQ(AskedGain(voice), 0.0f);
}

TEST_F(Voices, PitchIsClamped)
{
    const int32_t voice = Audio_PlaySound(kTone, 1, 1);
    const struct
    {
        float asked, pitch;
    } cases[] = {{0.0f, 0.0039f}, {-2.0f, 0.0039f}, {NAN, 0.0039f}, {1000.0f, 256.0f}, {1.5f, 1.5f}};
    for (const auto& c : cases)
    {
        Audio_SoundPitch(kTone, c.asked);
        EXPECT_EQ(Audio_GetSoundPitch(kTone), c.pitch) << c.asked;
        EXPECT_EQ(AskedPitch(voice), c.pitch) << c.asked;
    }
    // A voice's pitch applies alone; the sound's pitch is not part of it.
    Audio_SoundPitch(voice, 2.0f);
    EXPECT_EQ(AskedPitch(voice), 2.0f);
    EXPECT_EQ(Audio_GetSoundPitch(voice), 2.0f);
    EXPECT_EQ(Audio_GetSoundPitch(kTone), 1.5f);
}

TEST_F(Voices, PauseAndResume)
{
    const int32_t a = Audio_PlaySound(kTone, 1, 1), b = Audio_PlaySound(kTone, 1, 1);
    Audio_PauseSound(a);
    EXPECT_TRUE(Audio_SoundIsPaused(a));
    EXPECT_FALSE(Audio_SoundIsPaused(b));
    EXPECT_TRUE(Audio_SoundIsPaused(kTone));
    EXPECT_TRUE(Audio_SoundIsPlaying(a)) << "a paused voice still plays";
    Audio_PauseSound(a);
    EXPECT_EQ(State(a), AL_PAUSED);
    Audio_ResumeSound(b);
    EXPECT_EQ(State(b), AL_PLAYING);
    Audio_PauseAll();
    EXPECT_EQ(State(b), AL_PAUSED);
    Audio_ResumeAll();
    EXPECT_EQ(State(a), AL_PLAYING);
    EXPECT_EQ(State(b), AL_PLAYING);
}

TEST_F(Voices, TrackPositions)
{
    // A sound's position is where its later voices start, below its length only.
    const struct
    {
        int32_t id;
        float asked, offset;
    } cases[] = {{kTone, 0.25f, 0.25f},
                 {kTone, 1.0f, 0.25f},
                 {kTone, 3.0f, 0.25f},
                 {kTone, -1.0f, 0.0f},
                 {kNoData, 0.1f, 0.0f}}; // no length: every position refused
    for (const auto& c : cases)
    {
        Audio_SetTrackPos(c.id, c.asked);
        EXPECT_EQ(Audio_GetTrackPos(c.id), c.offset) << c.id << " " << c.asked;
    }
    Audio_SetTrackPos(kTone, 0.5f);
    const int32_t voice = Audio_PlaySound(kTone, 1, 0);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.5f);
    world.Render(4410);
    EXPECT_NEAR(Audio_GetTrackPos(voice), 0.6f, 1e-5f);
    Audio_SetTrackPos(voice, 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 0.25f);

    Audio_SetTrackPos(kQueueSoundBase + 3, 1.0f);
    EXPECT_NE(
        world.console.text.find("Error: audio_sound_set_track_position not supported on sound queues.\n"),
        std::string::npos);
}

TEST_F(Voices, EmittersReuseSlotsAndGrowByEight)
{
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_ReleaseEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    for (int32_t i = 3; i < 8; ++i)
        EXPECT_EQ(Audio_CreateEmitter(), i);
    EXPECT_EQ(g_AudioEmitters.size(), 8u);
    EXPECT_EQ(Audio_CreateEmitter(), 8);
    EXPECT_EQ(g_AudioEmitters.size(), 16u);
    EXPECT_EQ(CountAudioEmitters(), 9);

    Audio_SetEmitterGain(0, 0.25f);
    Audio_SetEmitterGain(0, -1.0f);
    EXPECT_EQ(Audio_GetEmitterGain(0), 0.25f);
    Audio_SetEmitterPitch(0, -1.0f);
    EXPECT_EQ(Audio_GetEmitterPitch(0), 1.0f);
    EXPECT_EQ(Audio_GetEmitterGain(20), 0.0f);
    EXPECT_EQ(Audio_GetEmitterPitch(20), 1.0f);
    Audio_SetMasterGain(0, -1.0f);
    EXPECT_EQ(Audio_GetMasterGain(0), 0.0f);
    EXPECT_EQ(world.Context()->listenerGain, 0.0f);
    float data[12];
    EXPECT_FALSE(Audio_GetListenerData(1, data));
    ASSERT_TRUE(Audio_GetListenerData(0, data));
    EXPECT_EQ(data[8], 1.0f) << "look-at z after start-up";
    EXPECT_EQ(data[10], 1.0f) << "up y after start-up";
}

TEST_F(Voices, EmitterVoicesTakeItsGainPitchMaskAndFalloff)
{
    const int32_t emitter = Audio_CreateEmitter();
    Audio_SetEmitterGain(emitter, 0.5f);
    Audio_SetEmitterPitch(emitter, 2.0f);
    Audio_SetEmitterFalloff(emitter, 10.0f, 500.0f, 2.0f);
    Audio_EmitterSetListenerMask(emitter, 6);
    Audio_FalloffSet(3);
    const int32_t voice = Audio_PlaySoundOn(emitter, kTone, 1, 1);
    const ALsource* source = world.Record(AudioWorld::Source(voice));
    EXPECT_EQ(source->gain, 0.5f);
    EXPECT_EQ(source->pitch, 2.0f);
    EXPECT_EQ(source->referenceDistance, 10.0f);
    EXPECT_EQ(source->maxDistance, 500.0f);
    EXPECT_EQ(source->rolloffFactor, 2.0f);
    EXPECT_EQ(source->distanceModel, AL_LINEAR_DISTANCE);
    EXPECT_EQ(Audio_SoundGetListenerMask(voice), 6u);
    // The sound's pitch times the emitter's; the gain follows at the next tick.
    Audio_SoundPitch(kTone, 1.5f);
    EXPECT_EQ(AskedPitch(voice), 3.0f);
    Audio_SetEmitterGain(emitter, 0.25f);
    Audio_SetEmitterPosition(emitter, 5.0f, 6.0f, 7.0f);
    Audio_Tick();
    EXPECT_EQ(source->gain, 0.25f);
    EXPECT_EQ(source->position[1], 6.0f);
    // Releasing soft-stops the emitter's voices.
    Audio_ReleaseEmitter(emitter);
    EXPECT_EQ(source->gain, 0.0f);
    EXPECT_EQ(Audio_PlaySoundOn(emitter, kTone, 0, 1), -1);
    EXPECT_NE(world.console.text.find("Audio_PlaySound Attempting to play sound on inactive emitter 0\n"),
              std::string::npos);
    EXPECT_EQ(Audio_PlaySoundOn(99, kTone, 0, 1), -1);

    // An unknown falloff model: stored, reported, and positional voices get model -1.
    Audio_FalloffSet(9);
    EXPECT_NE(world.console.text.find("Attempting to set audio falloff to unknown model\n"),
              std::string::npos);
    const int32_t at = Audio_PlaySoundAt(kTone, 1, 2, 3, 100, 1000, 1, 0, 1);
    EXPECT_NE(world.console.text.find("Audio falloff is an unknown model\n"), std::string::npos);
    EXPECT_EQ(world.Record(AudioWorld::Source(at))->distanceModel, -1);
}

// The start-up orientation (look-at +z, up +y) puts +x on the listener's left; turning up to -y
// puts it on the right.
TEST_F(Voices, AnEmitterOnPlusXIsHeardOnTheLeftUntilUpTurns)
{
    Audio_FalloffSet(0);
    const int32_t emitter = Audio_CreateEmitter();
    Audio_SetEmitterPosition(emitter, 1000.0f, 0.0f, 0.0f);
    Audio_PlaySoundOn(emitter, kTone, 1, 1);
    Audio_Tick();
    std::vector<float> block = world.Render(512);
    EXPECT_GT(block[2 * 511], 0.4f);
    EXPECT_NEAR(block[2 * 511 + 1], 0.0f, 1e-6f);
    Audio_SetListenerOrientation(0, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f);
    Audio_Tick();
    world.Render(512); // the ramp to the new side
    block = world.Render(512);
    EXPECT_NEAR(block[0], 0.0f, 1e-6f);
    EXPECT_GT(block[1], 0.4f);
}
