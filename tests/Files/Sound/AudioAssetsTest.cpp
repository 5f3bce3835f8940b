// Sound assets: the AGRP, SOND and AUDO chunks written by the packer and read through the chunk
// table, damaged audio data tables, sound ids across the tables, lengths, and the engine with
// audio or the new-audio flag off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Files/Function/Function_Resource.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/AudioWorld.h"
#include "support/GameDataWalk.h"

namespace
{
// Builds whole game files in memory with the packer, sends them through the loader and compares
// the resulting tables with what was packed. The `AudioLoad` tests walk a file's bytes and then
// read `g_AudioAssets`, `g_AudioGroups` or, with the new-audio flag off, the older sound list. The
// later tests load through `AudioWorld` and also play voices, to check ids, lengths, masks and the
// answers of an engine that is off. Loaded sounds point into the walked bytes rather than at
// copies, so a byte vector has to outlive the checks on its data. The tables and the audio flags
// are globals, so a test that changes them has to put them back.
class AudioLoad : public GameDataWalk
{
protected:
    void SetUp() override
    {
        GameDataWalk::SetUp();
        m_newAudio = g_UseNewAudio;
    }
    // The test body's byte vectors are already gone when this runs, so the sounds' data pointers
    // must not be followed here. The groups hold plain pointers to the sounds in the asset table,
    // which is why both are emptied together, before the base class cleans up.
    void TearDown() override
    {
        g_AudioAssets.clear();
        g_AudioGroups.Finalise();
        g_UseNewAudio = m_newAudio;
        GameDataWalk::TearDown();
    }

    // Adds the chunks in the order header, options, groups, sounds, data. With no `groups` value
    // the file gets no AGRP chunk at all, which is a different case from an AGRP chunk with one
    // group.
    static std::vector<uint8_t> File(const SoundTables& tables, bool newAudio = true)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        PackOptions options;
        options.newAudio = newAudio;
        Pack_Options(file, options);
        if (tables.groups) Pack_AudioGroups(file, *tables.groups);
        Pack_Sounds(file, tables.sounds);
        Pack_AudioData(file, tables.entries);
        return file.Build();
    }

private:
    // The value of `g_UseNewAudio` before the test, put back by `TearDown`.
    bool m_newAudio = false;
};

// Gives null for a slot whose sound was packed as `nullopt`. The index is not checked, so it must
// be below the number of packed sounds.
const cAudio_Sound* Asset(int32_t i)
{
    return g_AudioAssets[size_t(i)].sound.get();
}
} // namespace

TEST_F(AudioLoad, PackerWrittenChunksLoadThroughTheChunkTable)
{
    const std::vector<uint8_t> wave = WaveImage(1, 22050, {100, -100, 200});
    const std::vector<uint8_t> ogg = OggFixture("shortmono22k");
    PackSound a = Sound("snd_a", kPackSoundWave, 0, 0, 0.5f);
    a.extension = ".wav";
    a.effects = 3;
    a.pan = -0.25f;
    // Five records over three data entries. Record 1 is a hole, records 2 and 4 share entry 1,
    // record 3 points at the absent entry 2, and records 0 and 4 have the same name, so one load
    // covers gaps, sharing, missing data and duplicates.
    const SoundTables tables{std::vector<std::string>{"audiogroup_default", "music"},
                             {a, std::nullopt, Sound("snd_b", kPackSoundOggMemory, 1, 1),
                              Sound("snd_c", kPackSoundOggFile, 2), Sound("snd_a", kPackSoundOggDecoded, 1)},
                             {wave, ogg, std::nullopt}};
    std::vector<uint8_t> bytes = File(tables);
    // Entries start on 4-byte boundaries, after the sizes.
    const uint64_t audo = uint64_t(Pack_FindChunk(bytes, "AUDO"));
    // Declared outside the loop because its last value is used later: after the loop it holds the
    // file offset of entry 1, the Ogg data. The chunk body starts with the count, so the offset of
    // entry k is at 4 + 4 * k.
    uint32_t entry = 0;
    for (uint32_t k = 0; k < 2; ++k)
    {
        std::memcpy(&entry, bytes.data() + audo + 4 + 4 * k, 4);
        EXPECT_EQ(entry % 4, 0u) << k;
    }

    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    // The two log lines must be adjacent: groups are read immediately before the sounds that refer
    // to them.
    EXPECT_NE(startup.text.find("AudioGroup_Load()\nProcess Chunk: SOND"), std::string::npos) << startup.text;
    EXPECT_NE(startup.text.find("Audio_Load()\n"), std::string::npos);
    EXPECT_NE(startup.text.find("Audio_WAVs()\n"), std::string::npos);

    // The hole at record 1 counts, so ids stay equal to the packed positions.
    ASSERT_EQ(Audio_Number(), 5);
    EXPECT_EQ(Audio_Find("snd_a"), 4) << "the last of two equal names";
    EXPECT_EQ(Audio_Find("snd_c"), 3);
    EXPECT_EQ(Audio_Find("nothing"), -1);
    EXPECT_EQ(Asset(1), nullptr);
    EXPECT_FALSE(Audio_Exists(1));
    EXPECT_TRUE(Audio_Exists(0));
    EXPECT_STREQ(Audio_GetName(2), "snd_b");
    eAssetType type = eAssetType_Unknown;
    EXPECT_EQ(ResourceGetTypeIndex("snd_c", &type), 3);
    EXPECT_EQ(type, eAssetType_Sound);

    EXPECT_EQ(Asset(0)->m_gain, 0.5f);
    EXPECT_EQ(Asset(0)->m_fileName, "snd_a");
    // Loading leaves the length at -1, even for a sound whose data is present.
    EXPECT_EQ(Asset(0)->m_length, -1.0f);
    // The wave's entry: its size, then the image in place in the file.
    ASSERT_NE(Asset(0)->m_pData, nullptr);
    // `m_pData` points at the entry's size word, not at the wave image, so the image itself starts
    // 4 bytes further on.
    uint32_t size = 0;
    std::memcpy(&size, Asset(0)->m_pData, 4);
    ASSERT_EQ(size, wave.size());
    EXPECT_EQ(std::memcmp(Asset(0)->m_pData + 4, wave.data(), wave.size()), 0);
    // Group 1 is not loaded: its sound has no data yet.
    EXPECT_EQ(Asset(2)->m_group, 1);
    EXPECT_EQ(Asset(2)->m_pData, nullptr);
    EXPECT_TRUE(Asset(2)->m_compressed);
    EXPECT_EQ(Asset(3)->m_pData, nullptr) << "entry offset 0";
    EXPECT_EQ(Asset(4)->m_pData, bytes.data() + entry) << "shares entry 1";

    EXPECT_EQ(g_AudioGroups.Count(), 2);
    EXPECT_STREQ(g_AudioGroups.GetGroupName(1), "music");
    // Two groups were packed, so 2 is the first index past the end. It gives the placeholder name
    // and counts as not loaded, as -1 does.
    EXPECT_STREQ(g_AudioGroups.GetGroupName(2), "<undefined>");
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(0));
    EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(1));
    EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(2));
    EXPECT_FALSE(g_AudioGroups.IsGroupLoaded(-1));

    // The older sound interface reads the same chunks into its sound list: word 7 is then the
    // preload flag, and names are found from the first.
    bytes = File(tables, false);
    // The assignment above has replaced the buffer that the first load's data pointers referred
    // to, so from here the checks look at the older list and not at `m_pData` in `g_AudioAssets`.
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_NE(debug.text.find("Sound_Init()\n"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("Wave_Init()\n"), std::string::npos) << debug.text;
    ASSERT_EQ(Sound_Number(), 5);
    const CSound* first = Sound_Data(0);
    EXPECT_EQ(first->m_kind, 0);
    EXPECT_EQ(first->m_extension, ".wav");
    EXPECT_EQ(first->m_fileName, "snd_a");
    EXPECT_EQ(first->m_effects, 3);
    // 0.5 and -0.25 have exact binary forms, so widening them from the packed floats to the list's
    // type loses nothing and exact comparison works.
    EXPECT_EQ(first->m_volume, 0.5);
    EXPECT_EQ(first->m_pan, -0.25);
    // The packed group number is what is read here: 0 for this sound means no preload, and the 1
    // of "snd_b" makes record 2 preload.
    EXPECT_FALSE(first->m_preload);
    // The file was built again with another option, so the chunk is looked up again instead of
    // reusing the earlier offset.
    const uint64_t audoNow = uint64_t(Pack_FindChunk(bytes, "AUDO"));
    std::memcpy(&entry, bytes.data() + audoNow + 4, 4);
    EXPECT_EQ(first->m_pData, bytes.data() + entry);
    EXPECT_EQ(Sound_Data(1), nullptr);
    EXPECT_TRUE(Sound_Data(2)->m_preload);
    EXPECT_EQ(Sound_Data(3)->m_pData, nullptr) << "entry offset 0";
    EXPECT_EQ(Sound_Find("snd_a"), 0);
    EXPECT_EQ(ResourceGetTypeIndex("snd_a", &type), 0);
    EXPECT_EQ(type, eAssetType_Sound);
    EXPECT_STREQ(ResourceGetName(4, eAssetType_Sound), "snd_a");
    EXPECT_EQ(ResourceGetName(1, eAssetType_Sound), nullptr);
    // `TearDown` clears the asset table and the groups but not the older list, so the list is
    // started over here, while `bytes` is still alive.
    Sound_Init();
}

TEST_F(AudioLoad, KindWordsAndMissingGroups)
{
    // Without AGRP every sound counts as group 0, whatever its record says.
    const struct
    {
        // The two ends of the table, -5 and 150, load with none of the three flags set, just as 0
        // and 101 do, so an unusual kind word does not refuse the file. 1 and 100 give the same
        // result, and 103 is decoded at load without counting as compressed.
        int32_t kind;
        bool fromFile, compressed, decodeAtLoad;
    } kinds[] = {{-5, false, false, false}, {0, false, false, false},   {1, true, true, false},
                 {100, true, true, false},  {101, false, false, false}, {102, false, true, false},
                 {103, false, false, true}, {150, false, false, false}};
    SoundTables tables;
    // All the sounds share this one entry. The kinds that stream from a file therefore get a data
    // pointer too, which shows that the pointer follows the entry index and not the kind.
    tables.entries = {WaveImage(1, 22050, {1, 2})};
    for (const auto& k : kinds)
        tables.sounds.push_back(Sound("snd_" + std::to_string(k.kind), k.kind, 0, 3));
    std::vector<uint8_t> bytes = File(tables);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        // The records ask for group 3, and with `tables.groups` left empty the loader has to
        // replace that with 0.
        const cAudio_Sound* sound = Asset(int32_t(i));
        EXPECT_EQ(sound->m_streamedFromFile, kinds[i].fromFile) << kinds[i].kind;
        EXPECT_EQ(sound->m_compressed, kinds[i].compressed) << kinds[i].kind;
        EXPECT_EQ(sound->m_decompressOnLoad, kinds[i].decodeAtLoad) << kinds[i].kind;
        EXPECT_EQ(sound->m_group, 0) << kinds[i].kind;
        EXPECT_NE(sound->m_pData, nullptr) << kinds[i].kind;
    }
}

TEST_F(AudioLoad, DamagedTablesFailTheLoadNamingTheChunk)
{
    const SoundTables tables{std::nullopt,
                             {Sound("a", kPackSoundWave, 0), Sound("b", kPackSoundWave, 1)},
                             {WaveImage(1, 22050, {1, 2, 3, 4}), WaveImage(1, 22050, {5})}};
    const std::vector<uint8_t> built = File(tables);
    const uint64_t sond = uint64_t(Pack_FindChunk(built, "SOND"));
    const uint64_t audo = uint64_t(Pack_FindChunk(built, "AUDO"));
    // Both chunks start with a count followed by offsets, so the word for record 1 is at +8. The
    // words read here are file offsets, which lets the cases below damage the record or entry
    // itself and not just the table that points to it.
    uint32_t record = 0, entry = 0;
    std::memcpy(&record, built.data() + sond + 8, 4); // sound b
    std::memcpy(&entry, built.data() + audo + 8, 4);  // entry 1
    const struct
    {
        // Each case overwrites one 32-bit word at file offset `at`. The data index 2 is the
        // smallest bad one, as the two entries are 0 and 1. The larger values, such as 0xFFFFFF00
        // for a record offset, lie so near the top of their range that adding to them in 32 bits
        // could wrap round to a position that looks valid.
        const char* what;
        uint64_t at;
        uint32_t value;
        const char* fault;
    } cases[] = {
        {"data index past the entry count", record + 32, 2,
         "chunk AUDO: record 1: data index past the entry table"},
        {"entry offset past the file", audo + 8, uint32_t(built.size() + 4),
         "chunk AUDO: record 1: offset past the end"},
        {"entry size past the file", entry, 0x7FFFFFF0, "chunk AUDO: record 1: offset past the end"},
        {"entry count past the chunk", audo, 0x10000000, "chunk AUDO: count beyond the bytes"},
        {"sound record past the file", sond + 8, 0xFFFFFF00, "chunk SOND: record 1: offset past the end"},
    };
    for (const auto& c : cases)
    {
        // A new copy for each case, so that one damaged word is the sole reason for the refusal.
        std::vector<uint8_t> bytes = built;
        Pack_PokeU32(bytes, c.at, c.value);
        EXPECT_FALSE(Walk(bytes)) << c.what;
        // Looks for the fault as a part of the message, so text around it may change, but the
        // chunk name, the record number and the reason may not.
        EXPECT_NE(std::string(LoadGameData_Error()).find(c.fault), std::string::npos)
            << c.what << ": " << LoadGameData_Error();
        // A refused data table assigns nothing.
        for (AudioAssetSlot& slot : g_AudioAssets)
        {
            // Sound "a" uses entry 0, which is intact when only entry 1 is damaged, and it must
            // still have no data: the table is checked to its end before any pointer is assigned.
            // A slot may also have no sound yet if the load stopped early.
            const uint8_t* data = slot.sound ? slot.sound->m_pData : nullptr;
            EXPECT_EQ(data, nullptr) << c.what;
        }
    }
}

// A file without sounds keeps none of an earlier file's: their data pointed into its bytes (the
// fuzz target met an earlier input's freed bytes in Audio_Prepare).
TEST_F(AudioLoad, ALaterFileWithoutSoundsKeepsNoneOfAnEarlierOnes)
{
    const SoundTables tables{std::vector<std::string>{"audiogroup_default", "music"},
                             {Sound("a", kPackSoundWave, 0)},
                             {WaveImage(1, 22050, {1, 2})}};
    // Kept alive through the second walk, so a leftover sound would show up as a wrong count and
    // not as a read of freed memory.
    std::vector<uint8_t> first = File(tables);
    ASSERT_TRUE(Walk(first)) << LoadGameData_Error();
    ASSERT_EQ(Audio_Number(), 1);
    ASSERT_EQ(g_AudioGroups.Count(), 2);
    // This file has a header and options only. It contains no sound chunk whose reader could reset
    // the tables, so the load has to empty them by itself.
    PackFile file;
    Pack_Header(file, PackHeader{});
    PackOptions options;
    options.newAudio = true;
    Pack_Options(file, options);
    std::vector<uint8_t> second = file.Build();
    ASSERT_TRUE(Walk(second)) << LoadGameData_Error();
    EXPECT_EQ(Audio_Number(), 0);
    EXPECT_EQ(g_AudioGroups.Count(), 0);
}

TEST(AudioIds, ResolutionExistenceAndNames)
{
    AudioWorld world;
    ASSERT_TRUE(world.Load({std::nullopt,
                            {Sound("snd_a", kPackSoundWave, 0), std::nullopt},
                            {WaveImage(1, 44100, std::vector<int16_t>(100, 1000))}}));
    // These sounds are put into the lists by hand, because the packed file fills only the asset
    // table. They give the ids 100000, 300000 and 300001 something to refer to.
    g_AudioBufferSounds.push_back(std::make_unique<cAudio_Sound>());
    g_AudioStreamSounds.push_back(std::make_unique<cAudio_Sound>());
    g_AudioStreamSounds.push_back(std::make_unique<cAudio_Sound>());
    // The mark makes `Audio_GetSound` refuse the id although the object is still in the list,
    // while `Audio_Exists` goes on reporting it.
    g_AudioStreamSounds[1]->m_destroyPending = true;

    const struct
    {
        int32_t id;
        // Two separate answers, because neither follows from the other: 100000 resolves to a sound
        // but does not exist by `Audio_Exists`, and 250000 exists without resolving. A caller must
        // not use one as a test for the other.
        bool resolves, exists;
        const char* name;
    } cases[] = {
        {0, true, true, "snd_a"},
        {1, false, false, "<undefined>"}, // an empty slot
        {2, false, false, "<undefined>"}, // the asset count
        {-1, false, false, "<undefined>"},
        {100000, true, false, "<undefined>"},
        {100001, false, false, "<undefined>"},
        {250000, false, true, "<undefined>"},
        {300000, true, true, "<undefined>"},
        {300001, false, true, "<undefined>"}, // marked for destruction
        {400000, false, false, "<undefined>"},
        {400001, false, false, "<undefined>"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Audio_GetSound(c.id) != nullptr, c.resolves) << c.id;
        EXPECT_EQ(Audio_Exists(c.id), c.exists) << c.id;
        EXPECT_STREQ(Audio_GetName(c.id), c.name) << c.id;
    }
    const int32_t voice = Audio_PlaySound(0, 1, 1);
    // Voice ids lie above `BASE_SOUND_INDEX`, so they cannot be mistaken for asset ids or for the
    // -1 of a failed play. The name asked of a voice is that of the asset it plays.
    ASSERT_GT(voice, BASE_SOUND_INDEX);
    EXPECT_TRUE(Audio_Exists(voice));
    EXPECT_STREQ(Audio_GetName(voice), "snd_a");
    EXPECT_EQ(Audio_GetSoundType(0), 0);
    EXPECT_EQ(Audio_GetSoundType(1), -1);
    // The lists were filled by this test and are global, so it empties them itself.
    g_AudioBufferSounds.clear();
    g_AudioStreamSounds.clear();
}

TEST(AudioIds, Lengths)
{
    AudioWorld world;
    // Stereo samples are interleaved: 88200 values are 44100 frames, which at 44100 Hz last
    // exactly 1 second.
    std::vector<int16_t> second(2 * 44100, 0);
    ASSERT_TRUE(world.Load({std::nullopt,
                            {Sound("stereo", kPackSoundWave, 0), Sound("nodata", kPackSoundWave, 1),
                             Sound("ogg", kPackSoundOggMemory, 2), Sound("decoded", kPackSoundOggDecoded, 2)},
                            {WaveImage(2, 44100, second), std::nullopt, OggFixture("stereo22k")}}));
    EXPECT_EQ(Audio_SoundLength(0), 1.0f);
    // -1 is the answer both for a sound without data and, below, for id 7, which is past the four
    // packed sounds.
    EXPECT_EQ(Audio_SoundLength(1), -1.0f);
    EXPECT_EQ(Audio_SoundLength(2), 1.0f);
    EXPECT_EQ(Audio_SoundLength(3), 1.0f);
    EXPECT_EQ(Audio_SoundLength(7), -1.0f);
    const int32_t voice = Audio_PlaySound(0, 1, 0);
    EXPECT_EQ(Audio_SoundLength(voice), 1.0f);
}

// "-noaudio" and games on the older sound interface: the engine does nothing and answers its
// defaults.
TEST(AudioOff, PlaysGiveMinusOneAndQueriesTheirDefaults)
{
    // The first pass turns audio off with `g_fNoAudio`, the second by clearing `g_UseNewAudio`.
    // Each gets its own `AudioWorld`, so nothing carries over between them.
    for (const bool noAudio : {true, false})
    {
        AudioWorld world;
        ASSERT_TRUE(
            world.Load({std::nullopt, {Sound("a", kPackSoundWave, 0)}, {WaveImage(1, 44100, {1, 2, 3})}}));
        // The emitter and the voice are made while the engine is still on. Their ids are valid, so
        // the defaults checked below come from the engine being off and not from bad ids.
        const int32_t emitter = Audio_CreateEmitter();
        const int32_t playing = Audio_PlaySound(0, 1, 1);
        if (noAudio)
        {
            // The start-up with audio off leaves the engine off.
            g_fNoAudio = true;
            Audio_Init();
            EXPECT_FALSE(g_UseNewAudio);
            // `Audio_Init` has just cleared this flag. It is set again so that `g_fNoAudio` alone
            // has to stop the calls below.
            g_UseNewAudio = true;
        }
        else
            g_UseNewAudio = false;
        EXPECT_EQ(Audio_PlaySound(0, 1, 0), -1) << noAudio;
        EXPECT_EQ(Audio_PlaySoundAt(0, 1, 2, 3, 100, 1000, 1, 0, 1), -1) << noAudio;
        EXPECT_EQ(Audio_PlaySoundOn(emitter, 0, 0, 1), -1) << noAudio;
        EXPECT_FALSE(Audio_SoundIsPlaying(playing)) << noAudio;
        EXPECT_FALSE(Audio_SoundIsPlaying(0)) << noAudio;
        EXPECT_EQ(Audio_SoundLength(0), -1.0f) << noAudio;
        // The defaults are not all zero: pitch answers 1 and the listener mask 1, while gain,
        // position and length answer 0, 0 and -1.
        EXPECT_EQ(Audio_GetTrackPos(playing), 0.0f) << noAudio;
        EXPECT_EQ(Audio_GetSoundPitch(playing), 1.0f) << noAudio;
        EXPECT_EQ(Audio_SoundGetListenerMask(playing), 1u) << noAudio;
        EXPECT_EQ(Audio_GetEmitterGain(emitter), 0.0f) << noAudio;
        EXPECT_EQ(Audio_GetEmitterPitch(emitter), 1.0f) << noAudio;
        EXPECT_FALSE(Audio_SoundIsPaused(playing)) << noAudio;
        if (noAudio)
        {
            EXPECT_FALSE(Audio_Exists(0));
            EXPECT_EQ(Audio_GetSoundType(0), -1);
            EXPECT_FALSE(Audio_EmitterExists(emitter));
        }
        else
        {
            EXPECT_STREQ(Audio_GetName(0), "<undefined>");
            EXPECT_EQ(Audio_GetSoundGain(0), 0.0f);
            EXPECT_EQ(Audio_CreateEmitter(), -1);
        }
        // Both flags are back in their normal state before `world` is destroyed at the end of the
        // pass, so its clean-up does not run with the engine switched off.
        g_fNoAudio = false;
        g_UseNewAudio = true;
    }
}

// The sound start-up with "-noaudio" opens no mixer and leaves the engine off.
TEST(AudioOff, NoAudioStartUp)
{
    const bool newAudio = g_UseNewAudio;
    TestAudio_Install();
    // Set to true first, so that finding it false after `SND_Init` proves that the start-up
    // cleared it.
    g_UseNewAudio = true;
    g_fNoAudio = true;
    SND_Init();
    EXPECT_FALSE(g_UseNewAudio);
    EXPECT_EQ(g_NumSources, 0);
    EXPECT_EQ(Audio_PlaySound(0, 1, 0), -1);
    // The tick and the shut-down have to cope with a start-up that created no sources. They run
    // while `g_fNoAudio` is still set, as they would in a game started that way.
    Sound_Tick();
    SND_End();
    g_fNoAudio = false;
    g_UseNewAudio = newAudio;
    TestAudio_Uninstall();
}

// A sound of a group that is not loaded does not play; group 0 always is.
TEST(AudioIds, GroupsNotLoaded)
{
    AudioWorld world;
    ASSERT_TRUE(world.Load({std::vector<std::string>{"audiogroup_default", "music"},
                            {Sound("main", kPackSoundWave, 0, 0), Sound("song", kPackSoundWave, 0, 1)},
                            {WaveImage(1, 44100, {1, 2, 3})}}));
    // The group keeps pointers to the very objects in the asset table, not copies, so a change
    // made through the group is seen through the asset id.
    ASSERT_EQ(g_AudioGroups.GetGroup(1)->m_sounds.size(), 1u);
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_sounds[0], g_AudioAssets[1].sound.get());
    const int32_t emitter = Audio_CreateEmitter();
    EXPECT_EQ(Audio_PlaySound(1, 1, 0), -1);
    // The refused positional and emitter plays answer 0, while the plain play answers -1. A caller
    // comparing with -1 alone would miss them.
    EXPECT_EQ(Audio_PlaySoundAt(1, 0, 0, 0, 1, 2, 1, 0, 1), 0);
    EXPECT_EQ(Audio_PlaySoundOn(emitter, 1, 0, 1), 0);
    EXPECT_NE(world.console.text.find("song: Audio Group 1 is not loaded\n"), std::string::npos);
    // The refusal comes before a voice is taken, so no record is left behind. The play of group 0
    // that follows shows that the engine itself is running.
    EXPECT_TRUE(g_PlayingSounds.empty());
    EXPECT_GT(Audio_PlaySound(0, 1, 0), BASE_SOUND_INDEX);
}

// Plain plays take the global listener mask; a voice's own mask reaches its source.
TEST(AudioIds, ListenerMasks)
{
    AudioWorld world;
    ASSERT_TRUE(
        world.Load({std::nullopt, {Sound("a", kPackSoundWave, 0)}, {WaveImage(1, 44100, {1, 2, 3})}}));
    Audio_SetListenerMask(4);
    const int32_t voice = Audio_PlaySound(0, 1, 1);
    EXPECT_EQ(Audio_SoundGetListenerMask(voice), 4u);
    EXPECT_EQ(world.Record(AudioWorld::Source(voice))->listenerMask, 4u);
    // Has to change both the voice's record and the source that is already playing, so both are
    // read back.
    Audio_SoundSetListenerMask(voice, 2);
    EXPECT_EQ(Audio_SoundGetListenerMask(voice), 2u);
    EXPECT_EQ(world.Record(AudioWorld::Source(voice))->listenerMask, 2u);
    // A positional play keeps the mask its voice record holds.
    Audio_SetListenerMask(8);
    // The first voice is still playing, so this play cannot reuse its record and a second one is
    // made.
    const int32_t at = Audio_PlaySoundAt(0, 1, 2, 3, 100, 1000, 1, 0, 1);
    EXPECT_EQ(Audio_SoundGetListenerMask(at), 8u) << "a new record takes the global mask when it is made";
    Audio_StopAll(true);
    // Both records are free now. The global mask moves to a value not used before, so the 2 read
    // below can only come from the reused record.
    Audio_SetListenerMask(16);
    const int32_t again = Audio_PlaySoundAt(0, 1, 2, 3, 100, 1000, 1, 0, 1);
    EXPECT_EQ(Audio_SoundGetListenerMask(again), 2u) << "the first record, as its last use left it";
    // Id 0 is an asset and not a voice, so it has no mask of its own and gets the default 1,
    // whatever the global mask is.
    EXPECT_EQ(Audio_SoundGetListenerMask(0), 1u);
}
