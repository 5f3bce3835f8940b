// The streaming threads running for real against a render thread: streamed voices on all four
// threads played, stopped, paused, resumed and moved while blocks are mixed, the engine
// suspended and resumed, and the source pool rebuilt while streams play. Sync groups and a group
// loader running while the main thread drives them, and capture delivered while it is written.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/OggSync.h"
#include "support/AudioWorld.h"
#include "support/TempFolder.h"

namespace
{
// Mixes 512-frame blocks on its own thread for as long as the object lives. The tests declare it
// after the AudioWorld, so it is destroyed first, also when an ASSERT leaves the test early: no
// block is being mixed while the world is taken down.
struct RenderThread
{
    RenderThread()
        : thread(
              [this]
              {
                  while (!stop)
                  {
                      TestAudio_Render(512);
                      ++blocks;
                      std::this_thread::sleep_for(std::chrono::microseconds(500));
                  }
              })
    {
    }
    ~RenderThread()
    {
        // Set before the join, as the loop has no other way to end and join would wait for good.
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Declared last because members are initialised in declaration order: the loop reads stop and
    // blocks as soon as the thread starts.
    std::thread thread;
};

// Polls done about every 2 ms and ticks the audio system in between on the calling thread, so work
// that needs a tick goes on while the test waits. After 20 seconds it returns false, which turns a
// hang into a failed expectation.
template <typename Predicate> bool WaitFor(Predicate done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        Audio_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Eight streamed voices, on sources 0-7: two on each thread.
std::vector<int32_t> PlayEight()
{
    std::vector<int32_t> voices;
    // Alternates the two sounds, so four voices play sound 0 and four play sound 1.
    for (int i = 0; i < 8; ++i)
        voices.push_back(Audio_PlaySound(i % 2, 1, 1));
    return voices;
}
} // namespace

TEST(AudioThreads, StreamsChangedWhileBlocksAreMixed)
{
    AudioWorld world;
    // Set before the first play, so that the voices meet real threads; the Created() checks on
    // threads 0 to 3 confirm it.
    g_OggStreamingHooks.startThreads = true;
    const std::vector<uint8_t> ogg = OggFixture("stereo44k");
    ASSERT_TRUE(world.Load({std::nullopt,
                            {Sound("a", kPackSoundOggMemory, 0), Sound("b", kPackSoundOggMemory, 1)},
                            {ogg, OggFixture("mono44k")}}));
    RenderThread render;
    std::vector<int32_t> voices = PlayEight();
    for (int32_t voice : voices)
        ASSERT_GT(voice, BASE_SOUND_INDEX);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_TRUE(g_OggAudio.Thread(k)->Created()) << k;

    // The fixed seed gives one build the same series of commands on every run; only the timing
    // between the threads varies.
    std::mt19937 random(37);
    for (int round = 0; round < 300; ++round)
    {
        // Stopped voices stay in the list, so later rounds also pause, resume, move and query ids
        // whose voice has already ended.
        const int32_t voice = voices[random() % voices.size()];
        switch (random() % 6)
        {
        case 0:
            Audio_PauseSound(voice);
            break;
        case 1:
            Audio_ResumeSound(voice);
            break;
        case 2:
            // Positions run from 0 to 2.799 seconds in steps of a millisecond: a draw of 1234
            // moves the voice to 1.234.
            Audio_SetTrackPos(voice, float(random() % 2800) / 1000.0f);
            break;
        case 3:
            // The result is dropped: what counts is reading the position while the streaming and
            // render threads are at work.
            Audio_GetTrackPos(voice);
            break;
        case 4:
            Audio_StopSound(voice);
            break;
        default:
            // Only the id is overwritten. The voice it named is not stopped and plays on out of
            // reach of this list, so more than eight voices can sound at once.
            voices[random() % voices.size()] =
                Audio_PlaySound(int32_t(random() % 2), 2, int32_t(random() % 2));
            break;
        }
        Audio_Tick();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    // Suspended, the threads idle; resumed, they stream again.
    Audio_Suspend();
    // Checked without WaitFor, so the line of the last thread must have been written by the time
    // Audio_Suspend returns.
    EXPECT_NE(world.console.text.find("Ogg thread 3 suspended\n"), std::string::npos);
    Audio_Tick();
    Audio_Unsuspend();
    const int32_t after = Audio_PlaySound(0, 5, 0);
    // The source starts some time after the play call returns, so its state is polled.
    EXPECT_TRUE(
        WaitFor([&] { return world.Geti(AudioWorld::Source(after), AL_SOURCE_STATE) == AL_PLAYING; }));

    // The pool rebuilt under playing streams.
    Audio_SetNumChannels(64);
    // Nothing was stopped beforehand, and the new size must show at once. The old ids are then
    // dropped in favour of eight new voices, the last of which has to reach AL_PLAYING.
    EXPECT_EQ(g_NumSources, 64);
    voices = PlayEight();
    EXPECT_TRUE(
        WaitFor([&] { return world.Geti(AudioWorld::Source(voices[7]), AL_SOURCE_STATE) == AL_PLAYING; }));

    Audio_StopAll(true);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            // One active voice is enough to keep waiting; an empty list counts as finished.
            for (auto& voice : g_PlayingSounds)
                if (voice->m_active) return false;
            return true;
        }));
}

TEST(AudioThreads, SyncGroupsAndAGroupLoaderWhileTheMainThreadDrivesThem)
{
    TempFolder bundle;
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    {
        // The inner scope shuts the world down, loader included, before the bundle folder setting
        // is cleared and the temporary folder goes.
        AudioWorld world;
        g_OggStreamingHooks.startThreads = true;
        const std::vector<uint8_t> ogg = OggFixture("stereo44k2s");
        // Sounds a and b carry their data here. Sounds c and d belong to group 1, "later", and
        // their entries 2 and 3 are empty in this pack.
        ASSERT_TRUE(
            world.Load({std::vector<std::string>{"audiogroup_default", "later"},
                        {Sound("a", kPackSoundOggMemory, 0), Sound("b", kPackSoundOggMemory, 1),
                         Sound("c", kPackSoundOggDecoded, 2, 1), Sound("d", kPackSoundOggDecoded, 3, 1)},
                        {ogg, OggFixture("stereo44k4s"), std::nullopt, std::nullopt}}));
        // The reverse of the main pack: entries 0 and 1 are empty and 2 and 3 hold the data for c
        // and d. The file has to be in place before LoadGroup(1).
        const std::vector<uint8_t> group = Pack_AudioGroupFile({std::nullopt, std::nullopt, ogg, ogg});
        bundle.WriteFile("audiogroup1.dat", std::string(group.begin(), group.end()));
        RenderThread render;
        const int32_t sync = Audio_CreateSyncGroup(true);
        // Sound 0 is added twice, so one group holds two tracks of the same sound.
        for (int32_t sound : {0, 1, 0})
            Audio_PlayInSyncGroup(sync, sound);
        // True only says that the load was begun; it may still be running during the rounds below,
        // and its end is awaited after them.
        ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
        // The hooks draw nothing and the last returns a fixed 12, so SyncDrawDebug can walk the
        // tracks without a screen.
        g_SyncOverlayHooks = {[](float, float, uint32_t, uint32_t, const char*) {},
                              [](float, float, float, float, uint32_t) {}, [] { return 12.0f; }};
        Audio_SyncGroupDebug(sync);

        std::mt19937 random(37);
        for (int round = 0; round < 300; ++round)
        {
            switch (random() % 6)
            {
            case 0:
                Audio_StartSyncGroup(sync);
                break;
            case 1:
                Audio_StopSyncGroup(sync);
                break;
            case 2:
                Audio_PauseSyncGroup(sync);
                break;
            case 3:
                Audio_ResumeSyncGroup(sync);
                break;
            case 4:
                // Gains are 0, 0.5 or 1, with a third argument of 0 to 49, so both immediate and
                // gradual changes are asked for.
                Audio_SoundGain(int32_t(random() % 2), float(random() % 3) * 0.5f, int32_t(random() % 50));
                break;
            default:
                Audio_SyncGroupGetTrackPos(sync);
                Audio_SetGainGroup(1, 0.5f, 0);
                g_AudioGroups.GetLoadProgress(1);
                g_OggAudio.SyncDrawDebug(); // reads the tracks the group's thread plays
                break;
            }
            Audio_Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        EXPECT_TRUE(WaitFor([] { return g_AudioGroups.IsGroupLoaded(1); }));
        // Sound 2 is c, whose data came from the group file.
        EXPECT_GT(Audio_PlaySound(2, 1, 0), BASE_SOUND_INDEX);

        // Shut down while a group loads again and the sync group plays.
        Audio_StartSyncGroup(sync);
        ASSERT_TRUE(g_AudioGroups.UnloadGroup(1));
        // Unloading also ends later. The second load is requested only once the state is Unloaded,
        // and is then left unawaited so that the world's destructor meets it.
        EXPECT_TRUE(WaitFor([] { return g_AudioGroups.GetGroup(1)->m_loadState == eAGLS_Unloaded; }));
        ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
        Audio_SyncGroupDebug(-1);
        // The hooks are global, so they are put back for the tests that follow.
        g_SyncOverlayHooks = SyncOverlayHooks::Default();
    }
    LoadSave::SetBundleFolder(nullptr);
}

TEST(AudioThreads, CaptureDeliveredWhileItIsWritten)
{
    TestCapture_Install(48000);
    {
        AudioWorld world;
        Audio_GetRecorderCount();
        ASSERT_EQ(Audio_StartRecording(0), 0);
        std::atomic<bool> stop{false};
        std::thread feeder(
            [&stop]
            {
                std::vector<int16_t> samples(480);
                // The ramp stays within 16 bits: the last sample is 479 * 61 = 29219.
                for (size_t k = 0; k < samples.size(); ++k)
                    samples[k] = int16_t(k * 61);
                while (!stop)
                {
                    // Each call hands over 10 ms of sound at 48 kHz after a pause of about 0.2 ms,
                    // so capture runs far faster than real time and often meets a tick.
                    TestCapture_Feed(samples.data(), int(samples.size()));
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        size_t delivered = 0;
        // Ends at five events, or after 200 rounds, which take at least 400 ms.
        for (int round = 0; round < 200 && delivered < 5; ++round)
        {
            Audio_Tick();
            delivered += TakeEvents().size();
            // Stops and restarts the recorder under the running feeder, if round 100 comes before
            // the fifth event.
            if (round == 100) Audio_StopRecording(0), Audio_StartRecording(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop = true;
        // The feeder holds a reference to stop, and a std::thread still joinable when destroyed
        // ends the program, so it is joined before the scope closes.
        feeder.join();
        EXPECT_GE(delivered, 5u);
        Audio_StopAllRecorders();
    }
    TestCapture_Uninstall();
}
