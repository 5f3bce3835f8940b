// The audio rows that reach the engine's run-time parts, called by name on the test device:
// audio groups loaded from their file with progress and event 72, buffer sounds over script
// buffers, play queues with event 74, recorders on the capture device with event 73, streams of
// bundle files, sync groups playing their tracks in step, and the debug overlay switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/OggSync.h"
#include "support/AudioWorld.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
// Sound ids of the world.
enum : int32_t
{
    kToneSound,    // group 0, a WAVE
    kGroupedSound, // group 1 ("sfx"), its data in "audiogroup1.dat"
    kLongTrack,    // 4 s stereo Ogg in memory
    kShortTrack,   // 2 s stereo Ogg in memory
};

// Loads four sounds in two groups on the test device. Tests call rows by name, then move the
// engine on by hand: rendering consumes the samples, and a tick lets the engine notice what
// finished and post its events.
class SoundRowsRunTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        // The third value of each sound is its data entry, the fourth its group. Entry 1 is left
        // empty because the grouped sound's data comes from a separate file, which the group test
        // writes itself.
        const SoundTables tables{std::vector<std::string>{"audiogroup_default", "sfx"},
                                 {Sound("tone", kPackSoundWave, 0), Sound("grouped", kPackSoundWave, 1, 1),
                                  Sound("long", kPackSoundOggMemory, 2),
                                  Sound("short", kPackSoundOggMemory, 3)},
                                 {WaveImage(1, 44100, RampSamples(100, 10)), std::nullopt,
                                  OggFixture("stereo44k4s"), OggFixture("stereo44k2s")}};
        ASSERT_TRUE(world.Load(tables));
        Audio_Tick();
    }
    void TearDown() override
    {
        // Audio is shut down before the script buffers that voices may still be playing are freed.
        Audio_Quit();
        FreeAllBuffers();
        // The overlay word is static and would carry over into the next test.
        GraphicsPerf::ms_DisplayFlags = 0;
        LoadSave::SetBundleFolder(nullptr);
    }

    TempFolder bundle;
    AudioWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
};
} // namespace

TEST_F(SoundRowsRunTime, AGroupLoadsFromItsFileReportsProgressAndPostsItsEvent)
{
    const std::vector<int16_t> grouped = RampSamples(300, -500);
    // The group file numbers its entries like the main table, so entry 0 stays empty and the
    // sound's data sits at entry 1.
    const std::vector<uint8_t> file = Pack_AudioGroupFile({std::nullopt, WaveImage(1, 44100, grouped)});
    bundle.WriteFile("audiogroup1.dat", std::string(file.begin(), file.end()));
    EXPECT_EQ(Num("audio_group_is_loaded", {Real(1)}), 0);
    EXPECT_EQ(Num("audio_play_sound", {Real(kGroupedSound), Real(1), Real(0)}), -1) << "not loaded yet";

    EXPECT_EQ(Num("audio_group_load", {Real(1)}), 1);
    // Loading runs on its own thread; waiting for it to end makes the progress of 100 certain.
    while (g_AudioGroups.GetGroup(1)->m_thread.m_bRunning)
        CThread::Sleep(1);
    EXPECT_EQ(Num("audio_group_load_progress", {Real(1)}), 100);
    // The finished load has not been followed by a tick yet, and a second request is already
    // turned down.
    EXPECT_EQ(Num("audio_group_load", {Real(1)}), 0) << "loading twice";
    Audio_Tick();
    EXPECT_EQ(Num("audio_group_is_loaded", {Real(1)}), 1);
    Audio_Tick();
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].values,
              (std::map<std::string, std::string>{{"type", "audiogroup_load"}, {"group_id", "1"}}));

    EXPECT_GT(Num("audio_play_sound", {Real(kGroupedSound), Real(1), Real(0)}), BASE_SOUND_INDEX);
    // The helper answers the first sample that differs, or -1 when all agree. 400 frames leave
    // room for the 300 samples and some silence.
    EXPECT_EQ(CentredMismatch(world.Render(400), grouped), -1) << "the group file's entry is heard";
}

TEST_F(SoundRowsRunTime, BufferSoundsAndQueuesPlayScriptBuffers)
{
    // A buffer sound: signed 16-bit (format 4), 44100 Hz, the whole buffer, mono.
    const std::vector<int16_t> samples = RampSamples(2000, -900);
    const int32_t buffer = ScriptBuffer(Samples16(samples));
    const double sound =
        Num("audio_create_buffer_sound", {Real(buffer), Real(4), Real(44100), Real(0), Real(0), Real(0)});
    ASSERT_GE(sound, 0);
    EXPECT_GT(Num("audio_play_sound", {Real(sound), Real(1), Real(0)}), BASE_SOUND_INDEX);
    EXPECT_EQ(CentredMismatch(world.Render(2100), samples), -1);
    EXPECT_EQ(Num("audio_free_buffer_sound", {Real(sound)}), 1);

    // A queue of three buffers: heard in turn, one event 74 for each as it plays out.
    const double queue = Num("audio_create_play_queue", {Real(4), Real(44100), Real(0)});
    // The first queue gets the first id of the queue range.
    ASSERT_EQ(queue, kQueueSoundBase);
    std::vector<int16_t> all;
    std::vector<int32_t> buffers;
    for (int16_t start : {-3000, 100, 2500})
    {
        const std::vector<int16_t> part = RampSamples(441, start);
        all.insert(all.end(), part.begin(), part.end());
        buffers.push_back(ScriptBuffer(Samples16(part)));
        // With offset and length both 0 the whole buffer is queued, as the comparison of all
        // samples below confirms.
        EXPECT_GT(Num("audio_queue_sound", {Real(queue), Real(buffers.back()), Real(0), Real(0)}),
                  BASE_SOUND_INDEX);
    }
    EXPECT_GT(Num("audio_play_sound", {Real(queue), Real(1), Real(0)}), BASE_SOUND_INDEX);
    std::vector<float> out;
    std::vector<PostedEvent> events;
    // Three blocks cover the three parts of 441 samples; the fourth gives the last part time to be
    // reported as played out. The tick after each block collects the events as they come.
    for (int block = 0; block < 4; ++block)
    {
        const std::vector<float> part = world.Render(441);
        out.insert(out.end(), part.begin(), part.end());
        Audio_Tick();
        for (PostedEvent& event : TakeEvents())
            events.push_back(std::move(event));
    }
    // The parts are compared as one run, so a gap or a repeated sample at a join would show.
    EXPECT_EQ(CentredMismatch(out, all), -1);
    ASSERT_EQ(events.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(events[k].subtype, 74);
        // The events must name the buffers in the order they were queued.
        EXPECT_EQ(events[k].values.at("buffer_id"), std::to_string(buffers[k]));
    }
}

TEST_F(SoundRowsRunTime, ARecorderPostsWhatItCaptured)
{
    TestCapture_Install(48000);
    EXPECT_EQ(Num("audio_start_recording", {Real(0)}), -1) << "no device list yet";
    // The order matters: recorder 0 can be started only once this call has built the device list.
    EXPECT_EQ(Num("audio_get_recorder_count"), 1) << "the count builds the list";
    ASSERT_EQ(Num("audio_start_recording", {Real(0)}), 0);
    // Three captured samples make one recorded sample: 5100 go in, 1700 come out, and at two bytes
    // each that is the data_len of 3400.
    std::vector<int16_t> in(3 * 1700);
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = int16_t((k * 7919) % 65536 - 32768);
    TestCapture_Feed(in.data(), int(in.size()));
    Audio_Tick();
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 73);
    EXPECT_EQ(events[0].values.at("channel_index"), "0");
    EXPECT_EQ(events[0].values.at("data_len"), "3400");
    EXPECT_TRUE(events[0].hasBuffer);
    EXPECT_EQ(Num("audio_stop_recording", {Real(0)}), 0);
    // The recorders are stopped before the device list they came from is emptied and the capture
    // device is removed.
    Audio_StopAllRecorders();
    g_recordingDevices.clear();
    TestCapture_Uninstall();
}

TEST_F(SoundRowsRunTime, AStreamPlaysABundleFile)
{
    const std::vector<uint8_t> ogg = OggFixture("shortmono22k");
    bundle.WriteFile("tune.ogg", std::string(ogg.begin(), ogg.end()));
    const double stream = Num("audio_create_stream", {Str("tune.ogg")});
    // Stream ids start at 300000, apart from the ids of packed sounds.
    ASSERT_GE(stream, 300000);
    EXPECT_FLOAT_EQ(float(Num("audio_sound_length", {Real(stream)})), 0.1f);
    const double voice = Num("audio_play_sound", {Real(stream), Real(1), Real(0)});
    ASSERT_GT(voice, BASE_SOUND_INDEX);
    // Gives the stream a pass to decode data before anything is rendered.
    world.Pass();
    EXPECT_EQ(Num("audio_is_playing", {Real(voice)}), 1);
    const std::vector<float> heard = world.Render(2048);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.01f) << "the file's samples are heard";
    EXPECT_EQ(Num("audio_destroy_stream", {Real(stream)}), 1);
    // A file that is not in the bundle gives -1 and no error.
    EXPECT_EQ(Num("audio_create_stream", {Str("missing.ogg")}), -1);
}

// Two tracks made, added and started through the rows: the group's first block is both tracks
// decoded from their start, summed sample for sample.
TEST_F(SoundRowsRunTime, ASyncGroupPlaysItsTracksInStep)
{
    const double index = Num("audio_create_sync_group", {Real(1)});
    ASSERT_GE(index, 0);
    EXPECT_GE(Num("audio_play_in_sync_group", {Real(index), Real(kLongTrack), Real(5), Real(6)}), 0);
    EXPECT_GE(Num("audio_play_in_sync_group", {Real(index), Real(kShortTrack)}), 0)
        << "arguments 2 and 3 unread";
    // The group is fetched so that the test can run its decoding pass itself and look at the mixed
    // block directly.
    COggSyncThread* group = g_OggAudio.SyncGroup(int32_t(index));
    ASSERT_NE(group, nullptr);
    Do("audio_start_sync_group", {Real(index)});
    group->Pass();
    EXPECT_EQ(Num("audio_sync_group_is_playing", {Real(index)}), 1);

    const std::vector<int16_t> first = DecodeDirect(OggFixture("stereo44k4s"));
    const std::vector<int16_t> second = DecodeDirect(OggFixture("stereo44k2s"));
    const int16_t* block = group->MixBlock(0);
    int64_t mismatch = -1;
    // A block is 4096 stereo frames, so 8192 values. Each sum is limited evenly on both sides:
    // 30000 + 5000 becomes 32767, and the same with minus signs becomes -32767, not -32768.
    for (size_t i = 0; i < 2 * 4096 && mismatch < 0; ++i)
        if (block[i] != int16_t(std::clamp(int(first[i]) + int(second[i]), -32767, 32767)))
            mismatch = int64_t(i);
    EXPECT_EQ(mismatch, -1);
    Do("audio_stop_sync_group", {Real(index)});
    EXPECT_EQ(Num("audio_sync_group_is_playing", {Real(index)}), 0);
}

TEST_F(SoundRowsRunTime, TheDebugRowsReplaceTheOverlayWord)
{
    // Two unrelated bits are set first, so the first step shows that a row overwrites the whole
    // word instead of adding its own bit.
    GraphicsPerf::ms_DisplayFlags = kPerfShowPanel | kPerfShowTiming;
    // The steps build on each other. For "audio_debug" 0 means off, but "audio_sync_group_debug"
    // is on from 0 up and goes off only with a negative number, here -1.
    const struct
    {
        const char* row;
        double argument;
        uint32_t word;
    } steps[] = {{"audio_debug", 1, kPerfShowAudio},
                 {"audio_sync_group_debug", 0, kPerfShowAudioSync},
                 {"audio_debug", 0, 0},
                 {"audio_sync_group_debug", 2, kPerfShowAudioSync},
                 {"audio_sync_group_debug", -1, 0}};
    for (const auto& step : steps)
    {
        Do(step.row, {Real(step.argument)});
        EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, step.word) << step.row << " " << step.argument;
    }
}
