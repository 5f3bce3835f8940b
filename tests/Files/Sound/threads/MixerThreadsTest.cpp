// The mixer across threads: a render thread against the game's threads, shut-down while mixing,
// capture written and read at once, and the silent device mixing in real time.
#include <atomic>
#include <chrono>
#include <thread>

#include "Files/Sound/QXOpenAL/Host/ALCdevice_host.h"
#include "support/MixerWorkload.h"
#include "support/MixerWorld.h"

namespace
{
// Renders blocks until told to stop, as a host's audio thread would.
struct RenderThread
{
    RenderThread()
        : thread(
              [this]
              {
                  while (!stop)
                  {
                      TestAudio_Render(256);
                      // Counted after the render call returns, so WaitForBlocks sees finished
                      // blocks only.
                      ++blocks;
                  }
              })
    {
    }
    ~RenderThread()
    {
        stop = true;
        thread.join();
    }
    // Waits for count more blocks to finish, with no time limit. One block may already be under
    // way at the call: with 7 finished, a count of 2 waits for 9, where the 8th may have begun
    // earlier but the 9th began afterwards. Use 2 when a block must see what was just changed.
    void WaitForBlocks(int count)
    {
        const int target = blocks + count;
        while (blocks < target)
            std::this_thread::yield();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // Last member, so that stop and blocks exist before the loop reads them.
    std::thread thread;
};

// Polls every millisecond for up to 20 seconds. Unlike a wait that drives the mixer, it does no
// audio work itself: the condition has to come true through another thread.
template <typename Predicate> bool WaitFor(Predicate done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(MixerThreads, RenderingWhileThreeThreadsPlayQueueAndSetGains)
{
    MixerWorld world;
    // Each buffer lasts 2000 / 44100 s, about 45 ms.
    const std::vector<int16_t> samples(2000, 1000);
    ALuint buffers[6];
    for (ALuint& b : buffers)
        b = world.Buffer(AL_FORMAT_MONO16, samples, 44100);
    RenderThread render;
    const MixerWorkloadResult result = MixerWorkload(buffers);
    // With two blocks, at least one is mixed wholly from the state the workload left behind.
    render.WaitForBlocks(2);
    EXPECT_EQ(result.error, AL_NO_ERROR);
    EXPECT_EQ(result.queued, 4);
}

TEST(MixerThreads, ShutDownWhileMixing)
{
    // The host stays installed over all 20 rounds, while each round opens and closes its own
    // device.
    TestAudio_Install();
    for (int round = 0; round < 20; ++round)
    {
        int argc = 0;
        char* argv[] = {nullptr};
        ASSERT_TRUE(alutInit(&argc, argv));
        std::vector<float> samples(4800, 0.5f);
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), ALsizei(samples.size() * sizeof(float)),
                     48000);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        // The buffer is only 0.1 s long; looping keeps the source playing whenever the shut-down
        // comes.
        alSourcei(source, AL_LOOPING, 1);
        alSourcePlay(source);
        RenderThread render;
        // One finished block shows that mixing is running before the device is taken away.
        render.WaitForBlocks(1);
        // Source and buffer are neither stopped nor deleted first, so alutExit has to deal with a
        // playing source while the render thread keeps calling.
        EXPECT_TRUE(alutExit());
        // Renders go on meeting no device: nothing is mixed from freed sources.
        render.WaitForBlocks(2);
    }
    TestAudio_Uninstall();
}

TEST(MixerThreads, CaptureWrittenWhileRead)
{
    TestCapture_Install(48000);
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    // The host delivers 48000 frames a second and the device asks for 16000, so each 480-frame
    // block becomes 160. The 1024 frames requested hold little more than six such blocks.
    ALCdevice* device = alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 1024);
    alcCaptureStart(device);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            // A constant signal keeps its value when the rate is converted, so a wrong or
            // unwritten frame stands out.
            const std::vector<int16_t> block(480, 300);
            for (int i = 0; i < 2000; ++i)
                TestCapture_Feed(block.data(), int(block.size()));
            done = true;
        });
    int64_t read = 0;
    std::vector<int16_t> out(4000);
    while (!done || read < 2000 * 160)
    {
        ALCint available = 0;
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &available);
        if (available == 0)
        {
            if (done) break;
            std::this_thread::yield();
            continue;
        }
        // Takes no more than the device reports and no more than out can hold.
        const int frames = std::min<int>(available, int(out.size()));
        alcCaptureSamples(device, out.data(), frames);
        for (int k = 1; k < frames; ++k)
            ASSERT_EQ(out[size_t(k)], 300);
        read += frames;
    }
    writer.join();
    // 2000 blocks of 160 make 320000 frames: none may be lost or delivered twice, however the two
    // threads interleave.
    EXPECT_EQ(read, 2000 * 160);
    alcCaptureCloseDevice(device);
    TestCapture_Uninstall();
    dbg_csol = saved;
}

TEST(MixerThreads, WithoutAHostTheSilentDeviceMixesAtTheClocksPace)
{
    CaptureConsole console;
    tagIConsole* saved[2] = {dbg_csol, rel_csol};
    dbg_csol = rel_csol = &console;
    TimingTestClock clock;
    // Set before alutInit, so the silent device never runs on the real clock.
    Timing_SetTestClock(&clock);
    int argc = 0;
    char* argv[] = {nullptr};
    ASSERT_TRUE(alutInit(&argc, argv)); // the default host has no device
    // Only the messages of alutInit are compared, so the consoles go back at once.
    dbg_csol = saved[0];
    rel_csol = saved[1];
    EXPECT_EQ(console.text, "audio output: this host has no audio device\n"
                            "Could not initialize audio output device.  Falling back to use dummy output.\n");
    const ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(dynamic_cast<const ALCdevice_null*>(device), nullptr);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(device->frequency, 48000u);
    // 1600 frames at 48 kHz are a thirtieth of a second.
    EXPECT_EQ(device->updateSize, 1600u);

    // Half a second of queued sound.
    const std::vector<int16_t> samples(12000, 100);
    // Two buffers of 12000 frames, 0.25 s each: the first ends at frame 12000 and the second at
    // 24000.
    ALuint buffers[2] = {}, source = 0;
    alGenBuffers(2, buffers);
    for (ALuint b : buffers)
        alBufferData(b, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourceQueueBuffers(source, 2, buffers);
    alSourcePlay(source);
    auto state = [source]
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    };
    auto processed = [source]
    {
        ALint value = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &value);
        return value;
    };
    // The clock stands still: nothing is mixed however long the wall clock runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(processed(), 0);
    // 0.3 s: eight blocks of 1600 frames, past the first buffer.
    clock.now = 300000;
    // 0.3 s is 14400 frames at most, past 12000 but short of 24000, so exactly one buffer is done
    // and the source still plays.
    EXPECT_TRUE(WaitFor([&] { return processed() == 1; }));
    EXPECT_EQ(state(), AL_PLAYING);
    clock.now = 600000;
    // 0.6 s would be 28800 frames, more than is queued, so the source runs dry and stops by itself
    // with both buffers processed.
    EXPECT_TRUE(WaitFor([&] { return state() == AL_STOPPED; }));
    EXPECT_EQ(processed(), 2);
    EXPECT_TRUE(alutExit());
    // The clock is a local, so it is detached only after alutExit has closed the device that mixes
    // by it.
    Timing_SetTestClock(nullptr);
}
