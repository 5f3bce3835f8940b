// The older sound interface: a packer-built game without the audio engine loads its sounds into
// the sound list and plays effects on four sources in turn; fades in ticks at the game's frame
// rate; music files played, looped, paused and resumed; the list's own calls; and a run-time
// sound's slot outliving the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "Files/Base/RunFlags.h"
#include "Files/Event/Event_Types.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sound/OpenAL/MusicPlayer.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/AudioWorld.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

namespace
{
std::vector<int16_t> Tone(size_t frames)
{
    std::vector<int16_t> tone(frames);
    for (size_t n = 0; n < frames; ++n)
        tone[n] = int16_t(8000.0 * std::sin(double(n) * 0.05));
    return tone;
}

std::string Mp3Fixture()
{
    std::ifstream in(std::string(QX_SOUND_FIXTURES) + "/theme.mp3", std::ios::binary);
    EXPECT_TRUE(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A game on the older sound interface: "sfx" (preloaded, a 1 s tone) and "theme" (music named
// by a MIDI file).
std::vector<uint8_t> Game(const std::vector<uint8_t>& wave)
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    PackSound effect = Sound("sfx", kPackSoundWave, 0, 1);
    PackSound music = Sound("theme", 1, 1);
    music.fileName = "Theme.mid";
    music.extension = ".mid";
    Pack_Sounds(file, {effect, std::nullopt, music});
    Pack_AudioData(file, {wave, std::nullopt});
    PackObject object;
    object.name = "obj_sound";
    object.events = {PackEvent{EVENT_CREATE, 0, 0}};
    Pack_Objects(file, {object});
    PackRoom room;
    room.name = "rm_start";
    PackPlacedInstance placed;
    placed.id = 100001;
    room.instances = {placed};
    Pack_Rooms(file, {room});
    return file.Build();
}

ALint State(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

ALint Offset(ALuint source)
{
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

// The ticks until a fade has no steps left.
int TicksOfFade(const int32_t& stepsLeft)
{
    int ticks = 0;
    for (; stepsLeft > 0 && ticks < 1000; ++ticks)
        Sound_Tick();
    return ticks;
}
} // namespace

TEST(LegacySound, AGameWithoutTheEnginePlaysItsEffectsAndMusic)
{
    TraceCodeTable code;
    g_traceBodies[0] = [](CInstance*, CInstance*) {};
    RunnerHarness runner(code.Record());
    TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 44100});
    runner.bundle.WriteFile("theme.mp3", Mp3Fixture());
    ASSERT_TRUE(runner.Start(Game(WaveImage(1, 44100, Tone(44100))))) << runner.debug.text;
    EXPECT_FALSE(g_UseNewAudio);
    EXPECT_NE(runner.debug.text.find("Sound_Init()\n"), std::string::npos) << runner.debug.text;
    EXPECT_NE(runner.debug.text.find("Wave_Init()\n"), std::string::npos) << runner.debug.text;
    ASSERT_EQ(Sound_Number(), 3);
    EXPECT_FALSE(Sound_Exists(1));
    EXPECT_EQ(Sound_Find("theme"), 2);

    // The effect was preloaded; five plays take sources 0, 1, 2, 3 and 0 again.
    CSound* effect = Sound_Data(Sound_Find("sfx"));
    ASSERT_NE(effect, nullptr);
    ASSERT_GE(effect->m_slot, 0);
    const HardwareSound* hardware = g_SndSlots[size_t(effect->GetSoundId())].sound.get();
    ASSERT_NE(hardware, nullptr);
    for (int play = 0; play < 4; ++play)
    {
        SND_Play(effect->m_fileName.c_str(), effect->GetSoundId(), false);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(State(hardware->sources[k]), k <= play ? AL_PLAYING : AL_INITIAL) << play << " " << k;
        TestAudio_RenderFloat(1000);
    }
    SND_Play(effect->m_fileName.c_str(), effect->GetSoundId(), false);
    EXPECT_EQ(Offset(hardware->sources[0]), 0) << "the fifth play restarts the first source";
    for (int k = 1; k < 4; ++k)
        EXPECT_GE(Offset(hardware->sources[k]), 1000 * (4 - k));
    EXPECT_TRUE(SND_IsPlaying(effect->m_fileName.c_str(), effect->GetSoundId()));
    SND_Stop(effect->m_fileName.c_str(), effect->GetSoundId());
    EXPECT_FALSE(SND_IsPlaying(effect->m_fileName.c_str(), effect->GetSoundId()));

    // The game's layout is the newer one: fades count frames of its timer, 1000 ms at 60 frames
    // a second in 62 frames (1000 / 16).
    ASSERT_TRUE(g_isTarn);
    SND_Set_Volume(effect->GetSoundId(), 0.0, 1000);
    EXPECT_EQ(hardware->stepsLeft, 62);
    EXPECT_EQ(runner.Frames(61), 61);
    EXPECT_EQ(hardware->stepsLeft, 1);
    EXPECT_EQ(runner.Frames(1), 1);
    EXPECT_NEAR(hardware->volume, 0.0f, 1e-6f);

    // The MIDI-named music plays the MP3 of its base name, found lower-cased in the bundle, and
    // loops past its half second.
    CSound* music = Sound_Data(2);
    runner.debug.text.clear();
    SND_Play(music->m_fileName.c_str(), music->GetSoundId(), true);
    EXPECT_EQ(runner.debug.text, "");
    EXPECT_TRUE(SND_IsPlaying("Theme.mid", -1));
    const std::vector<float> heard = TestAudio_RenderFloat(44100);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.1f);
    EXPECT_TRUE(SND_IsPlaying("Theme.mid", -1));
    g_pSoundHW->PauseMusic();
    EXPECT_FALSE(SND_IsPlaying("Theme.mid", -1));
    g_pSoundHW->ResumeMusic();
    EXPECT_TRUE(SND_IsPlaying("Theme.mid", -1));
    SND_StopAll();
    EXPECT_FALSE(SND_IsPlaying("Theme.mid", -1));

    // Music that cannot be found logs the line and plays nothing.
    SND_Play("missing.mp3", -1, false);
    EXPECT_NE(runner.debug.text.find("MP3 error - missing.mp3\n"), std::string::npos) << runner.debug.text;
    EXPECT_FALSE(SND_IsPlaying("missing.mp3", -1));
    runner.End();
    FINALIZE_Sound();
    EXPECT_EQ(Sound_Number(), 0);
}

class LegacySounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        newAudio = g_UseNewAudio;
        g_UseNewAudio = false;
        newLayout = g_isTarn;
        g_isTarn = false;
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        // The mixer is the world's: the layer is made without starting it again.
        savedLayer = g_pSoundHW;
        g_pSoundHW = new SoundHardware;
        g_SndSlots.clear();
        Sound_Init();
    }
    void TearDown() override
    {
        g_MP3Player.Release();
        g_SndSlots.clear();
        FINALIZE_Sound();
        delete g_pSoundHW;
        g_pSoundHW = savedLayer;
        g_MP3UpdateVolume = g_MP3Volume = 1.0f;
        g_MP3VolumeNumSteps = 0;
        LoadSave::SetBundleFolder(nullptr);
        g_UseNewAudio = newAudio;
        g_isTarn = newLayout;
    }

    bool newAudio = false, newLayout = false;
    SoundHardware* savedLayer = nullptr;
    TempFolder bundle;
    MixerWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
};

TEST_F(LegacySounds, FadesTakeTicksAtTheGamesFrameRate)
{
    const struct
    {
        int32_t ms;
        double rate;
        int32_t steps;
    } cases[] = {{1000, 30, 30}, {1000, 60, 62}, {0, 30, 1}, {10, 30, 1}, {1000, 0, 1}, {1000, 2000, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundHardware_FadeSteps(c.ms, c.rate), c.steps) << c.ms << " ms at " << c.rate;

    bundle.WriteFile("tone.wav",
                     []
                     {
                         const std::vector<uint8_t> wave = WaveImage(1, 44100, Tone(4410));
                         return std::string(wave.begin(), wave.end());
                     }());
    const int32_t index = Sound_Add("tone.wav", 0, true);
    ASSERT_EQ(index, 0);
    const int32_t slot = Sound_Data(index)->GetSoundId();
    HardwareSound* sound = g_SndSlots[size_t(slot)].sound.get();
    ASSERT_NE(sound, nullptr);

    // Older layout, no room: 30 frames a second, one step a tick.
    SND_Set_Volume(slot, 0.0, 1000);
    Sound_Tick();
    EXPECT_NEAR(sound->volume, 1.0f - 1.0f / 30.0f, 1e-6f);
    EXPECT_EQ(TicksOfFade(sound->stepsLeft), 29);
    EXPECT_NEAR(sound->volume, 0.0f, 1e-6f);
    // Newer layout at 60 frames a second; a target above 1 stops at 1.
    g_isTarn = true;
    const double rate = g_GameTimer.m_FrameRate;
    g_GameTimer.SetFrameRate(60);
    SND_Set_Volume(slot, 2.0, 1000);
    EXPECT_EQ(TicksOfFade(sound->stepsLeft), 62);
    EXPECT_EQ(sound->volume, 1.0f);
    // Music is not limited: it ends at the target itself.
    const int32_t music = SND_AddEmpty(3);
    SND_Set_Volume(music, 2.0, 1000);
    EXPECT_EQ(TicksOfFade(g_MP3VolumeNumSteps), 62);
    EXPECT_NEAR(g_MP3UpdateVolume, 2.0f, 1e-5f);
    EXPECT_EQ(g_MP3Volume, g_MP3UpdateVolume);
    g_GameTimer.SetFrameRate(rate);
}

TEST_F(LegacySounds, TheListsOwnCalls)
{
    const std::vector<uint8_t> wave = WaveImage(1, 44100, Tone(4410));
    bundle.WriteFile("a.wav", std::string(wave.begin(), wave.end()));
    EXPECT_EQ(Sound_Add("a.wav", 0, false), 0);
    EXPECT_EQ(Sound_Add("missing.wav", 0, true), -1);
    EXPECT_EQ(Sound_Number(), 2) << "a failed add keeps its entry";
    EXPECT_EQ(Sound_Add("a.wav", 0, false), 2);
    EXPECT_EQ(Sound_Data(0)->m_extension, ".wav");
    EXPECT_EQ(Sound_Data(0)->m_slot, -1) << "not preloaded";
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_FALSE(Sound_Delete(0));
    EXPECT_EQ(Sound_Find("a.wav"), 2) << "a deleted entry is skipped";
    EXPECT_STREQ(Sound_Name(0), "<undefined>");
    EXPECT_STREQ(Sound_Name(9), "<undefined>");
    EXPECT_EQ(Sound_Data(-1), nullptr);
    EXPECT_TRUE(Sound_Replace(2, "a.wav", 0, true));
    EXPECT_STREQ(Sound_Name(2), "a.wav");
    EXPECT_FALSE(Sound_Replace(3, "a.wav", 0, true));

    // Slots only grow: a new slot for every sound made, none given back.
    const size_t slots = g_SndSlots.size();
    Sound_Data(2)->GetSoundId();
    EXPECT_EQ(g_SndSlots.size(), slots);
    EXPECT_EQ(SND_AddEmpty(3), int32_t(slots));
    EXPECT_EQ(g_SndSlots.back().kind, 1) << "kind 3 is kept as 1";

    // A refused image gives a slot without a hardware sound that plays nothing.
    bundle.WriteFile("bad.wav", "RIFF....WAVEnothing");
    world.console.text.clear();
    const int32_t bad = Sound_Add("bad.wav", 0, true);
    EXPECT_EQ(world.console.text, "error on loading sfx\n");
    const int32_t badSlot = Sound_Data(bad)->m_slot;
    ASSERT_GE(badSlot, 0);
    SND_Play("bad.wav", badSlot, false);
    EXPECT_FALSE(SND_IsPlaying("bad.wav", badSlot));
}

// A run-time sound's bytes go with the sound; its slot keeps a copy, so a copy still playing
// when the sound is deleted reads nothing freed.
TEST_F(LegacySounds, ASlotOutlivesItsRunTimeSound)
{
    const std::vector<int16_t> tone = Tone(4410);
    const std::vector<uint8_t> wave = WaveImage(1, 44100, tone);
    bundle.WriteFile("a.wav", std::string(wave.begin(), wave.end()));
    const int32_t index = Sound_Add("a.wav", 0, true);
    const int32_t slot = Sound_Data(index)->GetSoundId();
    SND_Play("a.wav", slot, true);
    TestAudio_RenderFloat(100);
    EXPECT_TRUE(Sound_Delete(index));
    const std::vector<float> out = TestAudio_RenderFloat(100);
    EXPECT_NE(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_TRUE(SND_IsPlaying(nullptr, slot));
}

TEST_F(LegacySounds, MusicNamesTheLayerRefuses)
{
    world.console.text.clear();
    // Appended in place: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's concatenation.
    std::string longName(300, 'a');
    longName += ".mp3";
    SND_Play(longName.c_str(), -1, false);
    EXPECT_NE(world.console.text.find("MP3 error - "), std::string::npos);
    EXPECT_FALSE(SND_IsPlaying(longName.c_str(), -1));
    SND_Play(nullptr, 5, false);
    EXPECT_FALSE(SND_IsPlaying(nullptr, 5));
}
