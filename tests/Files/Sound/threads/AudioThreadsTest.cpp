// The streaming threads running for real against a render thread: streamed voices on all four
// threads played, stopped, paused, resumed and moved while blocks are mixed, the engine
// suspended and resumed, and the source pool rebuilt while streams play.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "support/AudioWorld.h"

namespace
{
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
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};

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
    for (int i = 0; i < 8; ++i)
        voices.push_back(Audio_PlaySound(i % 2, 1, 1));
    return voices;
}
} // namespace

TEST(AudioThreads, StreamsChangedWhileBlocksAreMixed)
{
    AudioWorld world;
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

    std::mt19937 random(37);
    for (int round = 0; round < 300; ++round)
    {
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
            Audio_SetTrackPos(voice, float(random() % 2800) / 1000.0f);
            break;
        case 3:
            Audio_GetTrackPos(voice);
            break;
        case 4:
            Audio_StopSound(voice);
            break;
        default:
            voices[random() % voices.size()] =
                Audio_PlaySound(int32_t(random() % 2), 2, int32_t(random() % 2));
            break;
        }
        Audio_Tick();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }

    // Suspended, the threads idle; resumed, they stream again.
    Audio_Suspend();
    EXPECT_NE(world.console.text.find("Ogg thread 3 suspended\n"), std::string::npos);
    Audio_Tick();
    Audio_Unsuspend();
    const int32_t after = Audio_PlaySound(0, 5, 0);
    EXPECT_TRUE(
        WaitFor([&] { return world.Geti(AudioWorld::Source(after), AL_SOURCE_STATE) == AL_PLAYING; }));

    // The pool rebuilt under playing streams.
    Audio_SetNumChannels(64);
    EXPECT_EQ(g_NumSources, 64);
    voices = PlayEight();
    EXPECT_TRUE(
        WaitFor([&] { return world.Geti(AudioWorld::Source(voices[7]), AL_SOURCE_STATE) == AL_PLAYING; }));

    Audio_StopAll(true);
    EXPECT_TRUE(WaitFor(
        [&]
        {
            for (auto& voice : g_PlayingSounds)
                if (voice->m_active) return false;
            return true;
        }));
}
