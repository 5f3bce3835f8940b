// The legacy sound rows over the sound list and its playable slots (new-audio flag clear), the
// missing-sound errors with the flag either way, and the compiled code's direct entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Function/Function_Sound.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/OpenAL/MusicPlayer.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "support/AudioWorld.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
ALint State(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// The sound list holding "tone.wav" (sound 0, a preloaded 0.1 s tone) over the mixer's test
// device, on the older sound interface.
class LegacySoundRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        newAudio = g_UseNewAudio;
        g_UseNewAudio = false;
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        savedLayer = g_pSoundHW;
        g_pSoundHW = new SoundHardware;
        g_SndSlots.clear();
        Sound_Init();
        std::vector<int16_t> tone(4410);
        for (size_t n = 0; n < tone.size(); ++n)
            tone[n] = int16_t(8000.0 * std::sin(double(n) * 0.05));
        const std::vector<uint8_t> wave = WaveImage(1, 44100, tone);
        bundle.WriteFile("tone.wav", std::string(wave.begin(), wave.end()));
        ASSERT_EQ(Sound_Add("tone.wav", 0, true), 0);
        sound = Sound_Data(0);
        hardware = g_SndSlots[size_t(sound->GetSoundId())].sound.get();
        ASSERT_NE(hardware, nullptr);
    }
    void TearDown() override
    {
        g_SndSlots.clear();
        FINALIZE_Sound();
        delete g_pSoundHW;
        g_pSoundHW = savedLayer;
        LoadSave::SetBundleFolder(nullptr);
        g_UseNewAudio = newAudio;
        g_fNoAudio = false;
    }

    bool newAudio = false;
    SoundHardware* savedLayer = nullptr;
    TempFolder bundle;
    MixerWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
    CSound* sound = nullptr;
    HardwareSound* hardware = nullptr;
};
} // namespace

TEST_F(LegacySoundRows, PlaysRotateTheSourcesAndStopSilences)
{
    for (int play = 0; play < 4; ++play)
    {
        Do("sound_play", {Real(0)});
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(State(hardware->sources[k]), k <= play ? AL_PLAYING : AL_INITIAL) << play << " " << k;
        TestAudio_RenderFloat(100);
    }
    Do("sound_play", {Real(0)});
    EXPECT_EQ(hardware->next, 1) << "the fifth play took the first source again";
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 1);
    Do("sound_stop", {Real(0)});
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 0);
    TestAudio_RenderFloat(1024);
    EXPECT_EQ(TestAudio_RenderFloat(1)[0], 0.0f);

    Do("sound_loop", {Real(0)});
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 1);
    Do("sound_stop_all");
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 0);
    QXKSC_sound_play(0);
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 1);
    QXKSC_sound_stop(0);
    EXPECT_EQ(Num("sound_isplaying", {Real(0)}), 0);
}

TEST_F(LegacySoundRows, VolumeIsStoredAndFadeIsNot)
{
    Do("sound_volume", {Real(0), Real(0.25)});
    EXPECT_EQ(sound->m_volume, 0.25);
    Sound_Tick();
    EXPECT_NEAR(hardware->volume, 0.25f, 1e-6f) << "one step: at the level at once";

    Do("sound_fade", {Real(0), Real(1), Real(1000)});
    EXPECT_EQ(sound->m_volume, 0.25) << "a fade leaves the stored volume";
    Sound_Tick();
    const float first = hardware->volume;
    EXPECT_GT(first, 0.25f);
    EXPECT_LT(first, 1.0f);
    for (int tick = 0; tick < 100 && hardware->stepsLeft > 0; ++tick)
        Sound_Tick();
    EXPECT_NEAR(hardware->volume, 1.0f, 1e-5f);
    // A play applies the stored volume again.
    Do("sound_play", {Real(0)});
    Sound_Tick();
    EXPECT_NEAR(hardware->volume, 0.25f, 1e-6f);
}

// Rows given a sound the list does not hold, by the new-audio flag: the error, 0, or nothing.
TEST_F(LegacySoundRows, MissingSounds)
{
    const struct
    {
        const char* row;
        int argc;
        bool raisesWithNewAudio; // only the 3-D rows gated on "-noaudio" alone
    } rows[] = {{"sound_play", 1, false},
                {"sound_loop", 1, false},
                {"sound_stop", 1, false},
                {"sound_volume", 2, false},
                {"sound_fade", 3, false},
                {"sound_pan", 2, false},
                {"sound_effect_set", 2, false},
                {"sound_effect_chorus", 8, false},
                {"sound_effect_compressor", 7, false},
                {"sound_effect_echo", 6, false},
                {"sound_effect_flanger", 8, false},
                {"sound_effect_gargle", 3, false},
                {"sound_effect_equalizer", 4, false},
                {"sound_effect_reverb", 5, false},
                {"sound_3d_set_sound_position", 4, false},
                {"sound_3d_set_sound_velocity", 4, true},
                {"sound_3d_set_sound_distance", 3, true},
                {"sound_3d_set_sound_cone", 7, true}};
    for (int32_t missing : {-1, 5, 2147483647})
        for (const auto& r : rows)
        {
            std::vector<TestValue> args(size_t(r.argc), Real(1));
            args[0] = Real(missing);
            g_UseNewAudio = false;
            EXPECT_EQ(ErrorOfRow(r.row, args), "Sound does not exist.") << r.row << " " << missing;
            g_UseNewAudio = true;
            EXPECT_EQ(ErrorOfRow(r.row, args), r.raisesWithNewAudio ? "Sound does not exist." : "")
                << r.row << " " << missing;
            g_fNoAudio = true;
            EXPECT_EQ(ErrorOfRow(r.row, args), "") << r.row << " " << missing;
            g_fNoAudio = false;
        }
    g_UseNewAudio = false;
    EXPECT_EQ(Num("sound_isplaying", {Real(5)}), 0);
    EXPECT_NE(ErrorOfRow("sound_play", {Str("abc")}), "") << "the reader's error";
    EXPECT_NE(ErrorOfRow("sound_volume", {Real(0)}), "") << "a missing volume reads as undefined";

    // With the new engine in use the legacy rows do nothing, even for a sound that exists.
    g_UseNewAudio = true;
    EXPECT_TRUE(IsUndefined(CallRow("sound_isplaying", {Real(0)})));
    Do("sound_play", {Real(0)});
    EXPECT_EQ(State(hardware->sources[0]), AL_INITIAL);
    // The settings the mixer has no use for still look the sound up and read their arguments.
    g_UseNewAudio = false;
    Do("sound_effect_chorus", {Real(0), Real(1), Real(1), Real(1), Real(1), Real(1), Real(1), Real(1)});
    EXPECT_NE(ErrorOfRow("sound_effect_gargle", {Real(0), Real(1), Str("x")}), "");
    Do("sound_background_tempo", {Real(1)});
    Do("sound_set_search_directory", {Str("music")});
}

// Music on the older interface: "sound_loop" of a music entry plays the MP3 its name gives, found
// in the bundle, on past its length; "sound_stop" ends it.
TEST_F(LegacySoundRows, LoopingTheMusicPlaysItsMp3)
{
    std::ifstream in(std::string(QX_SOUND_FIXTURES) + "/theme.mp3", std::ios::binary);
    ASSERT_TRUE(in);
    bundle.WriteFile("theme.mp3",
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const int32_t music = Sound_Add("theme.mp3", 1, false);
    ASSERT_EQ(music, 1);
    Do("sound_loop", {Real(music)});
    EXPECT_EQ(Num("sound_isplaying", {Real(music)}), 1);
    const std::vector<float> heard = TestAudio_RenderFloat(44100);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.1f);
    EXPECT_EQ(Num("sound_isplaying", {Real(music)}), 1) << "looped past its half second";
    Do("sound_stop", {Real(music)});
    EXPECT_EQ(Num("sound_isplaying", {Real(music)}), 0);
    g_MP3Player.Release();
}
