// Audio groups: group files written by the packer and loaded on their thread, progress and the
// loaded event, damaged group files, unloading while a voice plays, group-wide stop and gain.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Files/IO/LoadSave.h"
#include "support/AudioWorld.h"
#include "support/TempFolder.h"

namespace
{
// Writes group files into a temporary bundle, loads them as group 1 and checks each stage up to
// unloading or shut-down. `LoadGroup` checks the file and starts a loader thread; when that thread
// has ended, the next `Audio_Tick` marks the group loaded and posts its event. Unloading also
// advances by ticks, so the number and position of the `Audio_Tick` calls are part of what is
// tested. A test that wants to play a sound of the group has to call `LoadAndWait` and then tick
// once.
std::vector<int16_t> Tone(int frames, int16_t level)
{
    return std::vector<int16_t>(size_t(frames), level);
}

// Group 0 holds "snd_main"; group 1 ("sfx") holds three sounds whose data is in
// "audiogroup1.dat" in a bundle of the test's own.
class AudioGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        // Sounds 1 to 3 have no data in the main file. Their entry numbers 1 to 3 index the group
        // file's own table, which is why that file is packed with an empty entry 0.
        const SoundTables tables{
            std::vector<std::string>{"audiogroup_default", "sfx"},
            {Sound("snd_main", kPackSoundWave, 0), Sound("sfx_a", kPackSoundWave, 1, 1),
             Sound("sfx_b", kPackSoundWave, 2, 1), Sound("sfx_c", kPackSoundWave, 3, 1)},
            {WaveImage(1, 22050, Tone(100, 1000)), std::nullopt, std::nullopt, std::nullopt}};
        ASSERT_TRUE(world.Load(tables));
        // Built but not written, so a test can first see the file missing or damage a copy. The
        // lengths 200, 300 and 400 differ so that a sound given the wrong entry can be told by its
        // length.
        groupFile =
            Pack_AudioGroupFile({std::nullopt, WaveImage(1, 22050, Tone(200, 2000)),
                                 WaveImage(1, 22050, Tone(300, 3000)), WaveImage(1, 22050, Tone(400, 4000))});
    }
    // Runs before the members are destroyed, so the engine stops looking in the folder before the
    // folder goes.
    void TearDown() override { LoadSave::SetBundleFolder(nullptr); }

    void WriteGroupFile(const std::vector<uint8_t>& bytes)
    {
        // The string is made from a byte range because the image contains zero bytes, at which a C
        // string would end.
        bundle.WriteFile("audiogroup1.dat", std::string(bytes.begin(), bytes.end()));
    }
    // Loads group 1 and waits for its thread (the group stays loading until the next tick).
    void LoadAndWait()
    {
        WriteGroupFile(groupFile);
        ASSERT_TRUE(g_AudioGroups.LoadGroup(1)) << world.console.text;
        // Waits on the thread's own flag and never ticks, so callers can still examine the state
        // between the end of the loader and the next tick.
        while (g_AudioGroups.GetGroup(1)->m_thread.m_bRunning)
            CThread::Sleep(1);
    }

    // Members are destroyed in reverse order, so the folder declared first outlives `world` and
    // its sounds.
    TempFolder bundle;
    AudioWorld world;
    std::vector<uint8_t> groupFile;
};

// Copies the bytes because `at` need not be aligned for a 32-bit read. The caller must make sure
// that 4 bytes are there.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Overwrites 4 bytes in place and never grows the vector, so `at + 4` must not exceed its size.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
} // namespace

TEST_F(AudioGroups, AGroupLoadsOnItsThreadAndIsAnnouncedOnce)
{
    EXPECT_EQ(Audio_PlaySound(1, 5, 0), -1) << "a sound of a group not loaded";
    EXPECT_NE(world.console.text.find("sfx_a: Audio Group 1 is not loaded\n"), std::string::npos);
    LoadAndWait();
    EXPECT_NE(world.console.text.find("Audio group 1 -> Loading...\n"), std::string::npos);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "loading twice";
    // The loader is done, but the group counts as loaded only from the next tick.
    EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(1));
    // Progress reaches 100 when the loader has finished, one tick before the sounds can be played,
    // so it cannot stand in for `IsGroupLoaded`.
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(1), 100.0);
    EXPECT_EQ(Audio_PlaySound(1, 5, 0), -1);
    EXPECT_TRUE(TakeEvents().empty());

    Audio_Tick();
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(1));
    EXPECT_NE(world.console.text.find("Audio group 1 -> Loaded\n"), std::string::npos);
    // A second tick, to show that the finished load is not announced again: the list below must
    // hold one event.
    Audio_Tick();
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].values,
              (std::map<std::string, std::string>{{"type", "audiogroup_load"}, {"group_id", "1"}}));

    // Each sound of the group plays its own entry of the file.
    const int32_t voice = Audio_PlaySound(3, 5, 0);
    ASSERT_GT(voice, BASE_SOUND_INDEX);
    EXPECT_TRUE(Audio_SoundIsPlaying(voice));
    // 400 samples at 22050 Hz, the length of entry 3. Entries 1 and 2 would give 200 and 300 over
    // the same rate.
    EXPECT_FLOAT_EQ(Audio_SoundLength(3), 400.0f / 22050.0f);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "loading a loaded group";
}

TEST_F(AudioGroups, ProgressCountsWholePercentsOfTheGroupsSounds)
{
    LoadAndWait();
    CAudioGroup* group = g_AudioGroups.GetGroup(1);
    // Set back only after the loader has ended, so the counting below does not race with it. With
    // three sounds the steps are 100 / 3 = 33, 200 / 3 = 66 and 300 / 3 = 100, rounded down.
    group->m_loadedCount = 0;
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i)
    {
        group->IncLoadCount();
        seen.push_back(g_AudioGroups.GetLoadProgress(1));
    }
    EXPECT_EQ(seen, (std::vector<double>{33, 66, 100}));
}

TEST_F(AudioGroups, GroupZeroAndBadRequests)
{
    EXPECT_FALSE(g_AudioGroups.LoadGroup(0));
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(0));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(0), 100.0);
    // One below and one above the valid range, as the two groups are 0 and 1.
    for (int32_t n : {-1, 2})
    {
        EXPECT_FALSE(g_AudioGroups.LoadGroup(n)) << n;
        EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(n)) << n;
        EXPECT_EQ(g_AudioGroups.GetLoadProgress(n), 0.0) << n;
        EXPECT_STREQ(g_AudioGroups.GetGroupName(n), "<undefined>") << n;
    }
    EXPECT_STREQ(g_AudioGroups.GetGroupName(1), "sfx");
    EXPECT_FALSE(g_AudioGroups.UnloadGroup(0));
    EXPECT_FALSE(g_AudioGroups.UnloadGroup(1)) << "not loaded";

    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "no file in the bundle";
    EXPECT_NE(world.console.text.find("Failed to load audiogroup1.dat\n"), std::string::npos);
    // A missing file leaves the group unloaded and not stuck in loading, so the load can be tried
    // again.
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_loadState, eAGLS_Unloaded);

    // A group none of whose sounds exists loads nothing.
    g_AudioGroups.GetGroup(1)->m_sounds.clear();
    // An intact file is written here, so the refusal can come only from the empty sound list.
    WriteGroupFile(groupFile);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1));

    // Without groups at all, group 0 still counts as loaded.
    g_AudioGroups.Finalise();
    // Group 0 needs no entry in the table to count as loaded, which lets games without groups play
    // their sounds. Group 1 is now simply out of range.
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(0));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(0), 100.0);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1));
}

// Every damaged form is refused whole, reading nothing outside the file (the file is read into a
// block of its own size, so asan sees any read past it).
TEST_F(AudioGroups, DamagedGroupFilesAreRefused)
{
    // `size` is known only at run time, so the lambdas that need it capture it, while the constant
    // `entryTable` can be used without a capture.
    const size_t size = groupFile.size();
    const size_t entryTable = 20; // the count at 16, then the offsets
    const struct
    {
        const char* fault;
        // The cases sit close to the limits. The body starts at 16, so a body size of `size - 15`
        // is one byte too long. Entry 2's offset becomes `size`, the first position past the end.
        // A count of 3 leaves entries 0 to 2, so "sfx_c" with index 3 no longer has one.
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(12); }},
        {"tag not AUDO", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "AUDX", 4); }},
        {"body size 0", [](std::vector<uint8_t>& b) { PutU32(b, 12, 0); }},
        {"body past the file", [size](std::vector<uint8_t>& b) { PutU32(b, 12, uint32_t(size - 15)); }},
        {"count past the body", [](std::vector<uint8_t>& b) { PutU32(b, 16, 0x40000000); }},
        {"entry offset past the file",
         [size](std::vector<uint8_t>& b) { PutU32(b, entryTable + 8, uint32_t(size)); }},
        {"entry bytes past the file",
         [](std::vector<uint8_t>& b) { PutU32(b, U32At(b, entryTable + 12), 0x7FFFFFF0); }},
        {"data index past the count", [](std::vector<uint8_t>& b) { PutU32(b, 16, 3); }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = groupFile;
        c.damage(bytes);
        WriteGroupFile(bytes);
        // Cleared for each case because the whole text is compared: the format error must be the
        // only line, with no "Loading..." before it.
        world.console.text.clear();
        EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << c.fault;
        EXPECT_EQ(world.console.text, "Format error loading audiogroup1.dat\n") << c.fault;
        EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_loadState, eAGLS_Unloaded) << c.fault;
        // The file block must be gone and no sound may point into it, including the sounds whose
        // own entries were intact.
        EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_pFileData, nullptr) << c.fault;
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_EQ(g_AudioAssets[size_t(i)].sound->m_pData, nullptr) << c.fault;
    }
    // The undamaged file still loads afterwards.
    LoadAndWait();
}

TEST_F(AudioGroups, UnloadingStopsTheGroupsVoicesThenFreesTheGroup)
{
    LoadAndWait();
    Audio_Tick();
    const int32_t main = Audio_PlaySound(0, 5, 1);
    const int32_t effect = Audio_PlaySound(2, 5, 1);
    ASSERT_GT(effect, BASE_SOUND_INDEX);
    // Taken while the voice is playing, so that the gain of this source can be read after the
    // unload request.
    const ALuint source = AudioWorld::Source(effect);

    EXPECT_TRUE(g_AudioGroups.UnloadGroup(1));
    EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(1));
    EXPECT_EQ(world.Record(source)->gain, 0.0f) << "muted at once";
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "still unloading";
    // Freeing takes three ticks: the voice is still active after the first, stopped after the
    // second, and the group's data goes on the third. That order matters, because the voice plays
    // from memory that belongs to the group.
    Audio_Tick();
    EXPECT_TRUE(AudioWorld::Voice(effect)->m_active);
    Audio_Tick();
    EXPECT_FALSE(AudioWorld::Voice(effect)->m_active) << "stopped on the second tick";
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_loadState, eAGLS_Unloading);
    Audio_Tick();
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_loadState, eAGLS_Unloaded);
    EXPECT_NE(world.console.text.find("Audio group 1 -> Unloading...\nAudio group 1 -> Unloaded\n"),
              std::string::npos)
        << world.console.text;
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_pFileData, nullptr);
    // The sound object stays in the asset table after the unload. Its buffer is set to a marker
    // value, and the next load has to replace that before the sound can play.
    EXPECT_EQ(g_AudioAssets[2].sound->m_mixerBuffer, kFreedMixerBuffer);
    EXPECT_TRUE(Audio_SoundIsPlaying(main)) << "group 0 plays on";

    // It loads again and plays.
    LoadAndWait();
    Audio_Tick();
    EXPECT_GT(Audio_PlaySound(2, 5, 0), BASE_SOUND_INDEX);
    // No events were taken before this point, so the 2 also shows that unloading posts none.
    EXPECT_EQ(TakeEvents().size(), 2u) << "one event for each completed load";
}

TEST_F(AudioGroups, StopAndGainTakeTheGroupsSoundsOnly)
{
    LoadAndWait();
    Audio_Tick();
    const int32_t main = Audio_PlaySound(0, 5, 1);
    const int32_t a = Audio_PlaySound(1, 5, 1);
    const int32_t c = Audio_PlaySound(3, 5, 1);
    Audio_SetGainGroup(1, 0.25f, 0);
    EXPECT_EQ(Audio_GetSoundGain(0), 1.0f);
    // Sound 2 is not playing and changes as well: the group gain is set on the sounds themselves
    // and not only on their voices.
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(Audio_GetSoundGain(i), 0.25f) << i;
    Audio_StopAllGroup(1);
    EXPECT_TRUE(Audio_SoundIsPlaying(main));
    EXPECT_FALSE(Audio_SoundIsPlaying(a));
    EXPECT_FALSE(Audio_SoundIsPlaying(c));
    EXPECT_FALSE(Audio_AllGroupSoundsStopped(1)) << "soft-stopped voices are still active";
    // `Audio_SoundIsPlaying` is false as soon as the stop is asked for, but the voices become
    // inactive only after two ticks, and the group counts as stopped only then.
    Audio_Tick();
    Audio_Tick();
    EXPECT_TRUE(Audio_AllGroupSoundsStopped(1));
    EXPECT_FALSE(Audio_AllGroupSoundsStopped(0));
}

// Shut-down while the loader runs joins it before anything it uses goes.
TEST_F(AudioGroups, ShutDownDuringALoadJoinsTheLoader)
{
    WriteGroupFile(groupFile);
    // There is no wait here on purpose: the loader may still be reading the group and its sounds
    // when `Audio_Quit` starts to take them down.
    ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
    Audio_Quit();
    EXPECT_EQ(g_AudioGroups.Count(), 0);
}
