// Sync groups: tracks mixed in lock-step into 16-bit blocks, compared sample for sample with the
// tracks decoded directly; each track wrapping at its own length, silent tracks brought back to
// the group's position, saturation, the group's limits and lines, and failing tracks. The group's
// thread is not started: the test runs its passes between blocks of the test device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/OggSync.h"
#include "support/AudioWorld.h"
#include "support/TempFolder.h"

namespace
{
constexpr int kFramesPerBlock = 4096; // stereo 16-bit blocks of 16384 bytes
constexpr int kSamplesPerBlock = 2 * kFramesPerBlock;
enum Sounds : int32_t
{
    kLong,    // 4 s stereo, 44100 Hz
    kShort,   // 2 s stereo, 44100 Hz
    kLongToo, // the 4 s track again
    kEmpty,   // an Ogg stream with its headers and no audio
    kWave,    // not streamed
    kFile,    // streamed from the bundle file "file.ogg"
    kGrouped, // of audio group 1, not loaded
};

// The group's mix: sample i of n ramps from `from` to `to`, is added to the block and held to
// +-32767.
void MixInto(std::vector<int16_t>& block, const int16_t* in, float from, float to)
{
    const int n = kSamplesPerBlock;
    for (int i = 0; i < n; ++i)
    {
        const int v = int(float(in[i]) * (from + float(i) * (to - from) / float(n)) + float(block[i]));
        block[i] = int16_t(std::clamp(v, -32767, 32767));
    }
}

// What the sync overlay drew: texts (outlined in black) and rectangles, in order.
struct OverlayCall
{
    float x, y, width, height;
    uint32_t colour;
    std::string text; // empty for a rectangle
    bool operator==(const OverlayCall&) const = default;
};
std::vector<OverlayCall> g_overlay;

std::vector<OverlayCall> DrawOverlay()
{
    g_overlay.clear();
    g_PerfAudioHooks.syncDrawDebug();
    return g_overlay;
}

std::ostream& operator<<(std::ostream& out, const OverlayCall& call)
{
    return out << "(" << call.x << ", " << call.y << ", " << call.width << ", " << call.height << ", "
               << std::hex << call.colour << std::dec << ", \"" << call.text << "\")";
}

class SyncGroups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        std::vector<uint8_t> headersOnly = longOgg;
        headersOnly.resize(OggPages(longOgg)[2].offset);
        const std::vector<uint8_t> fileOgg = OggFixture("shortmono22k");
        bundle.WriteFile("file", std::string(fileOgg.begin(), fileOgg.end()));
        const SoundTables tables{
            std::vector<std::string>{"audiogroup_default", "later"},
            {Sound("long", kPackSoundOggMemory, 0), Sound("short", kPackSoundOggMemory, 1),
             Sound("long_too", kPackSoundOggMemory, 2), Sound("empty", kPackSoundOggMemory, 3),
             Sound("wave", kPackSoundWave, 4), Sound("file", kPackSoundOggFile, 5),
             Sound("grouped", kPackSoundOggMemory, 6, 1)},
            {longOgg, shortOgg, longOgg, headersOnly, WaveImage(1, 22050, {1, 2, 3}), std::nullopt,
             std::nullopt}};
        ASSERT_TRUE(world.Load(tables));
        Audio_Tick();
        // Each track looped, decoded directly, long enough for 8 s of the group.
        longLooped = DecodeDirect(longOgg, nullptr, 2);
        shortLooped = DecodeDirect(shortOgg, nullptr, 4);
    }
    void TearDown() override { LoadSave::SetBundleFolder(nullptr); }

    // A new looping group with the given tracks.
    COggSyncThread* Group(std::initializer_list<int32_t> sounds)
    {
        const int32_t index = Audio_CreateSyncGroup(true);
        for (int32_t sound : sounds)
            EXPECT_GE(Audio_PlayInSyncGroup(index, sound), 0) << sound;
        return g_OggAudio.SyncGroup(index);
    }
    // Starts the group with one pass: its first two blocks.
    void Start(COggSyncThread* group)
    {
        Audio_StartSyncGroup(group->Index());
        group->Pass();
        blocks.clear();
        Keep(group, 0);
        Keep(group, 1);
    }
    void Keep(COggSyncThread* group, int which)
    {
        blocks.emplace_back(group->MixBlock(which), group->MixBlock(which) + kSamplesPerBlock);
    }
    // Device blocks and group passes, in turn, until the group has made `count` blocks.
    void RunUntil(COggSyncThread* group, size_t count)
    {
        while (blocks.size() < count)
        {
            world.Render(1024);
            const int64_t before = group->Clock();
            group->Pass();
            if (group->Clock() != before) Keep(group, int(blocks.size() % 2));
        }
    }
    // Samples of a looped track from the group's frame `frame` on.
    static const int16_t* At(const std::vector<int16_t>& looped, int64_t length, int64_t frame)
    {
        return looped.data() + 2 * (frame % length);
    }

    TempFolder bundle;
    AudioWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
    std::vector<uint8_t> longOgg = OggFixture("stereo44k4s");
    std::vector<uint8_t> shortOgg = OggFixture("stereo44k2s");
    std::vector<int16_t> longLooped, shortLooped;
    std::vector<std::vector<int16_t>> blocks;
    static constexpr int64_t kLongFrames = 4 * 44100;
    static constexpr int64_t kShortFrames = 2 * 44100;
};
} // namespace

// A 4 s and a 2 s track: every block is the formula over both tracks at the group's position, so
// the short one starts again exactly at 2, 4 and 6 s of the group's clock.
TEST_F(SyncGroups, TracksOfDifferentLengthsWrapAtTheirOwnLength)
{
    Audio_SoundGain(kShort, 0.5f, 0);
    COggSyncThread* group = Group({kLong, kShort});
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group->Index()));
    Start(group);
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(group->Index()));
    const size_t count = size_t(8 * 44100 / kFramesPerBlock) + 1;
    RunUntil(group, count);
    for (size_t k = 0; k < count; ++k)
    {
        const int64_t frame = int64_t(k) * kFramesPerBlock;
        std::vector<int16_t> expected(kSamplesPerBlock, 0);
        MixInto(expected, At(longLooped, kLongFrames, frame), 1.0f, 1.0f);
        MixInto(expected, At(shortLooped, kShortFrames, frame), 0.5f, 0.5f);
        ASSERT_EQ(blocks[k], expected) << "block " << k;
    }
    // The group's source plays the blocks unpanned: what the device hears is the mix.
    EXPECT_EQ(world.Record(group->Source())->unpanned, true);
    const double position = Audio_SyncGroupGetTrackPos(group->Index());
    ALint offset = 0;
    alGetSourcei(group->Source(), AL_SAMPLE_OFFSET, &offset);
    EXPECT_DOUBLE_EQ(position, double(group->Clock() + offset) / 44100.0);
    Audio_StopSyncGroup(group->Index());
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group->Index()));
}

// A track silent from the start is not decoded; raised, its first block starts at the group's
// position and ramps from the gain it was last mixed with (0) to the new one.
TEST_F(SyncGroups, ARaisedSilentTrackJoinsAtTheGroupsPosition)
{
    Audio_SoundGain(kShort, 0.0f, 0);
    COggSyncThread* group = Group({kLong, kShort});
    Start(group);
    RunUntil(group, 30);
    EXPECT_EQ(group->Track(1)->buffersDecoded.load(), 0) << "a silent track costs nothing";
    Audio_SoundGain(kShort, 0.8f, 0);
    RunUntil(group, 32);
    // Decoded directly from the group's position at block 30, as a seek puts it there.
    const std::vector<int16_t> joined =
        DecodeDirect(shortOgg, nullptr, 1, 30 * kFramesPerBlock % kShortFrames);
    for (size_t k = 0; k < 32; ++k)
    {
        const int64_t frame = int64_t(k) * kFramesPerBlock;
        std::vector<int16_t> expected(kSamplesPerBlock, 0);
        MixInto(expected, At(longLooped, kLongFrames, frame), 1.0f, 1.0f);
        if (k >= 30)
        {
            const int16_t* in = joined.data() + size_t(k - 30) * kSamplesPerBlock;
            MixInto(expected, in, k == 30 ? 0.0f : 0.8f, 0.8f);
        }
        ASSERT_EQ(blocks[k], expected) << "block " << k;
    }
}

TEST_F(SyncGroups, TracksInPhaseSaturate)
{
    Audio_SoundGain(kLong, 1.5f, 0);
    Audio_SoundGain(kLongToo, 1.5f, 0);
    COggSyncThread* group = Group({kLong, kLongToo});
    Start(group);
    std::vector<int16_t> expected(kSamplesPerBlock, 0);
    MixInto(expected, At(longLooped, kLongFrames, 0), 1.5f, 1.5f);
    MixInto(expected, At(longLooped, kLongFrames, 0), 1.5f, 1.5f);
    EXPECT_EQ(blocks[0], expected);
    EXPECT_EQ(*std::max_element(blocks[0].begin(), blocks[0].end()), 32767);
    EXPECT_EQ(*std::min_element(blocks[0].begin(), blocks[0].end()), -32767);
}

TEST_F(SyncGroups, CapacityAndASecondStart)
{
    const int32_t index = Audio_CreateSyncGroup(true);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Audio_PlayInSyncGroup(index, i % 2 ? kShort : kLong), i);
    world.console.text.clear();
    EXPECT_EQ(Audio_PlayInSyncGroup(index, kLong), -1);
    EXPECT_EQ(world.console.text, "Too many sounds added to sync group, not adding this one.\n");
    COggSyncThread* group = g_OggAudio.SyncGroup(index);
    EXPECT_EQ(group->TracksAdded(), 32);
    Start(group);
    EXPECT_EQ(world.Geti(group->Source(), AL_SOURCE_STATE), AL_PLAYING);

    Audio_StartSyncGroup(index);
    EXPECT_EQ(group->Pass(), COggSyncThread::PassEnd::Again) << "the next pass follows at once";
    Audio_Tick();
    EXPECT_NE(world.console.text.find("(0): OggSyncThread already playing, ignoring new play request\n"),
              std::string::npos)
        << world.console.text;
    EXPECT_EQ(group->Clock(), 2 * kFramesPerBlock) << "nothing restarted";
}

TEST_F(SyncGroups, StopPauseResumeAndStartAgain)
{
    COggSyncThread* group = Group({kLong});
    Start(group);
    RunUntil(group, 5);
    Audio_PauseSyncGroup(group->Index());
    group->Pass();
    EXPECT_EQ(world.Geti(group->Source(), AL_SOURCE_STATE), AL_PAUSED);
    Audio_ResumeSyncGroup(group->Index());
    group->Pass();
    EXPECT_EQ(world.Geti(group->Source(), AL_SOURCE_STATE), AL_PLAYING);
    Audio_StopSyncGroup(group->Index());
    group->Pass();
    EXPECT_EQ(world.Geti(group->Source(), AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(world.Geti(group->Source(), AL_BUFFERS_QUEUED), 0);
    // Started again, the tracks open afresh and the clock starts at 0.
    Start(group);
    EXPECT_EQ(group->Clock(), 2 * kFramesPerBlock);
    std::vector<int16_t> expected(kSamplesPerBlock, 0);
    MixInto(expected, At(longLooped, kLongFrames, 0), 1.0f, 1.0f);
    EXPECT_EQ(blocks[0], expected);
    EXPECT_EQ(group->Underruns(), 0);
}

// A track with no audio takes no part; the others play on.
TEST_F(SyncGroups, AnEmptyTrackClosesWhileTheOthersPlay)
{
    COggSyncThread* group = Group({kEmpty, kLong});
    Start(group);
    RunUntil(group, 4);
    for (size_t k = 0; k < 4; ++k)
    {
        std::vector<int16_t> expected(kSamplesPerBlock, 0);
        MixInto(expected, At(longLooped, kLongFrames, int64_t(k) * kFramesPerBlock), 1.0f, 1.0f);
        ASSERT_EQ(blocks[k], expected) << k;
    }
    EXPECT_FALSE(group->Track(0)->active);
    Audio_Tick();
    EXPECT_NE(world.console.text.find("(0): Ogg stream empty holds no audio\n"), std::string::npos)
        << world.console.text;
    EXPECT_EQ(g_OggAudio.SyncGroup(group->Index()), group);
}

TEST_F(SyncGroups, ATrackThatCannotOpenEndsTheGroupAtTheNextTick)
{
    const int32_t index = Audio_CreateSyncGroup(false);
    Audio_PlayInSyncGroup(index, kLong);
    EXPECT_EQ(Audio_PlayInSyncGroup(index, kFile), 1);
    std::remove((bundle / "file").c_str());
    COggSyncThread* group = g_OggAudio.SyncGroup(index);
    Audio_StartSyncGroup(index);
    group->Pass();
    EXPECT_EQ(group->Pass(), COggSyncThread::PassEnd::Leave);
    Audio_Tick();
    EXPECT_EQ(g_OggAudio.SyncGroup(index), nullptr);
    EXPECT_NE(world.console.text.find("(0): failed to open stream file!"), std::string::npos)
        << world.console.text;
    // The slot is taken again by the next group.
    EXPECT_EQ(Audio_CreateSyncGroup(false), index);
}

TEST_F(SyncGroups, WhatCannotPlayInAGroup)
{
    const int32_t index = Audio_CreateSyncGroup(true);
    world.console.text.clear();
    EXPECT_EQ(Audio_PlayInSyncGroup(index, 99), -1);
    EXPECT_EQ(Audio_PlayInSyncGroup(index, kWave), -1);
    EXPECT_EQ(Audio_PlayInSyncGroup(index, kGrouped), -1);
    EXPECT_EQ(world.console.text, "Error: no sound exists for soundid 99\n"
                                  "Error: cannot play uncompressed sounds in a sync group\n"
                                  "grouped: Audio Group 1 is not loaded\n");
    EXPECT_EQ(Audio_PlayInSyncGroup(index + 1, kLong), 0) << "no such group";
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(index + 1), -1.0);
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(index), 0.0) << "nothing played yet";
    Audio_StartSyncGroup(index);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(index)) << "a group without tracks does not start";
    g_fNoAudio = true;
    EXPECT_EQ(Audio_PlayInSyncGroup(index, kLong), -1);
    g_fNoAudio = false;
    Audio_DestroySyncGroup(index);
    EXPECT_EQ(g_OggAudio.SyncGroup(index), nullptr);
}

TEST_F(SyncGroups, TheOverlayShowsTheGroupItsQueueAndItsTracks)
{
    g_SyncOverlayHooks = {[](float x, float y, uint32_t outline, uint32_t colour, const char* text)
                          {
                              EXPECT_EQ(outline, 0xFF000000u);
                              g_overlay.push_back({x, y, 0, 0, colour, text});
                          },
                          [](float x, float y, float width, float height, uint32_t colour) {
                              g_overlay.push_back({x, y, width, height, colour, ""});
                          },
                          [] { return 12.0f; }};
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    Audio_SyncGroupDebug(-1);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0u);
    EXPECT_TRUE(DrawOverlay().empty());
    Audio_SyncGroupDebug(3);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, uint32_t(kPerfShowAudioSync));
    EXPECT_EQ(DrawOverlay(), (std::vector<OverlayCall>{{10, 100, 0, 0, kWhite, "Audio Sync Count 0"}}));

    Audio_SoundGain(kShort, 0.0f, 0);
    COggSyncThread* group = Group({kLong, kShort});
    Audio_SyncGroupDebug(group->Index());
    EXPECT_EQ(
        DrawOverlay(),
        (std::vector<OverlayCall>{
            {10, 100, 0, 0, kWhite, "Audio Sync Count 8 Debug 0, 2 channels, 0 fails"},
            {10, 124, 0, 0, kWhite, "0 buffers queued"},
            {10, 148, 0, 0, 0xFF00FFFF, "Channel 0 : long : 0 bytes 2 channels 44100 hz synclen 0 (0)"},
            {10, 160, 0, 0, 0xFF00FFFF, "Channel 1 : short : 0 bytes 2 channels 44100 hz synclen 0 (0)"}}));

    // Playing: a box per queued block, the position marked in the first; the silent track's line
    // in blue.
    Start(group);
    world.Render(1000);
    const float marker = 10 + 2 * 0.012207031f * float(world.Geti(group->Source(), AL_SAMPLE_OFFSET));
    EXPECT_EQ(DrawOverlay(),
              (std::vector<OverlayCall>{
                  {10, 100, 0, 0, kWhite, "Audio Sync Count 8 Debug 0, 2 channels, 0 fails"},
                  {10, 124, 100, 12, kWhite, ""},
                  {115, 124, 100, 12, kWhite, ""},
                  {marker, 124, 1, 12, 0xFF0000FF, ""},
                  {10, 124, 0, 0, kWhite, "2 buffers queued"},
                  {10, 148, 0, 0, 0xFF00FF00,
                   "Channel 0 : long : 176400 bytes 2 channels 44100 hz synclen 176400 (8192)"},
                  {10, 160, 0, 0, 0xFF0000FF,
                   "Channel 1 : short : 88200 bytes 2 channels 44100 hz synclen 88200 (8192)"}}));
    EXPECT_GT(marker, 10.0f);

    Audio_PauseSyncGroup(group->Index());
    group->Pass();
    EXPECT_EQ(DrawOverlay().back().colour, 0xFFFF0000u);
    Audio_StopSyncGroup(group->Index());
    group->Pass();
    EXPECT_EQ(DrawOverlay().back().colour, 0xFFFF00FFu);

    Audio_Debug(true);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, uint32_t(kPerfShowAudio));
    Audio_Debug(false);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0u);
    Audio_SyncGroupDebug(-1);
    g_SyncOverlayHooks = SyncOverlayHooks::Default();
}
