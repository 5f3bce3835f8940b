// The sound actions in both audio modes on the mixer's test device: voices of the new audio
// system (heard, then silenced), and the legacy sound objects with their two missing-sound
// errors and the quiet answer of action_if_sound.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Function/Function_Action.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "support/AudioWorld.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"
#include "support/ScopedOverride.h"

TEST(SoundActions, NewAudioPlaysAndStopsVoices)
{
    AudioWorld world;
    // 16384 is half of the 16-bit full scale, so a playing voice gives a steady level and any
    // single sample shows whether it is heard. One second of data is far longer than the short
    // renders below, so the later silence comes from the stop and not from the end of the wave.
    const std::vector<uint8_t> tone = WaveImage(1, 44100, std::vector<int16_t>(44100, 16384));
    ASSERT_TRUE(world.Load({std::nullopt, {Sound("tone", kPackSoundWave, 0)}, {tone}}));
    Audio_Tick();
    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 0);
    Do("action_sound", {Real(0), Real(1)});
    // This block's samples are dropped; the check reads the one sample after it, so it doesn't
    // depend on how the voice begins.
    world.Render(1024);
    EXPECT_GT(std::fabs(world.Render(1)[0]), 0.3f) << "heard";
    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 1);
    QXKSC_action_end_sound(0);
    world.Render(1024);
    EXPECT_EQ(world.Render(1)[0], 0.0f);
    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 0);
}

TEST(SoundActions, LegacySoundsAndTheirErrors)
{
    MixerWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
    TempFolder bundle;
    ScopedOverride newAudio(g_UseNewAudio, false);
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    ScopedOverride layer(g_pSoundHW, new SoundHardware);
    g_SndSlots.clear();
    Sound_Init();
    const std::vector<uint8_t> wave = WaveImage(1, 44100, std::vector<int16_t>(4410, 8000));
    bundle.WriteFile("tone.wav", std::string(wave.begin(), wave.end()));
    // The list was just cleared, so the sound takes index 0, which the calls below use.
    ASSERT_EQ(Sound_Add("tone.wav", 0, true), 0);

    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 0);
    QXKSC_action_sound(0, false);
    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 1);
    Do("action_end_sound", {Real(0)});
    EXPECT_EQ(Num("action_if_sound", {Real(0)}), 0);
    // Index 7 was never added: play and stop raise their own errors, while the query below only
    // answers 0.
    EXPECT_EQ(ErrorOfRow("action_sound", {Real(7), Real(0)}), "Trying to play non-existing sound.");
    EXPECT_EQ(ErrorOfRow("action_end_sound", {Real(7)}), "Trying to stop non-existing sound.");
    EXPECT_EQ(Num("action_if_sound", {Real(7)}), 0) << "a missing legacy sound is not playing";

    // Takes the setup down in reverse: slots, sound system, then the hardware object, which this
    // test created and must delete itself.
    g_SndSlots.clear();
    FINALIZE_Sound();
    delete g_pSoundHW;
    LoadSave::SetBundleFolder(nullptr);
}
