// The mixing step on the test device: resampling, gain ramps, delayed starts, queues, routing
// per output count and the 16-bit output.
#include <cmath>

#include "support/MixerWorld.h"

namespace
{
constexpr float kShort = 0.000030517578f;

std::vector<float> Constant(int frames, float value)
{
    return std::vector<float>(size_t(frames), value);
}

// The source plays at one gain on every output, so the output is the resampled signal itself.
void Unpanned(ALuint source)
{
    alSourcei(source, AL_SOURCE_UNPANNED, 1);
}

// Output channel c of every frame.
std::vector<float> Channel(const std::vector<float>& out, int channels, int c)
{
    std::vector<float> values;
    for (size_t k = size_t(c); k < out.size(); k += size_t(channels))
        values.push_back(out[k]);
    return values;
}

int SignChanges(const std::vector<float>& values)
{
    int changes = 0;
    for (size_t k = 1; k < values.size(); ++k)
        changes += (values[k - 1] < 0.0f) != (values[k] < 0.0f);
    return changes;
}
} // namespace

TEST(Mix, SineResampledByTheFourteenBitStepEqualsAnIndependentInterpolation)
{
    MixerWorld world;
    // One second of 1 kHz at 22050 Hz: a whole number of periods, so it loops seamlessly.
    std::vector<int16_t> sine(22050);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * 1000.0 * double(n) / 22050.0)));
    const ALuint source = world.Source(world.Buffer(AL_FORMAT_MONO16, sine, 22050));
    Unpanned(source);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    EXPECT_EQ(aluSourceStep(world.Record(source), world.Record(source)->current, world.Device()), 7526);

    // Blocks of an odd size: the advance carries position and fraction from block to block; past
    // a second of output the loop wraps, interpolating from the last frame to the first.
    std::vector<float> left;
    for (int block = 0; block < 50; ++block)
    {
        const std::vector<float> out = TestAudio_RenderFloat(1000);
        const std::vector<float> channel = Channel(out, 2, 0);
        left.insert(left.end(), channel.begin(), channel.end());
        EXPECT_EQ(Channel(out, 2, 1), channel);
    }
    for (size_t k = 0; k < left.size(); ++k)
    {
        const uint64_t t = uint64_t(k) * 7526;
        const size_t at = size_t(t >> 14) % sine.size();
        const float f = float(t & 0x3FFF) / 16384.0f;
        const float expected =
            (float(sine[(at + 1) % sine.size()]) * f + float(sine[at]) * (1.0f - f)) * kShort;
        ASSERT_NEAR(left[k], expected, 1e-6) << "frame " << k;
    }
}

TEST(Mix, ToneKeepsItsFrequencyAndPitchScalesIt)
{
    std::vector<int16_t> sine(22050);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] =
            int16_t(std::lround(20000.0 * std::sin(2.0 * M_PI * 1000.0 * (double(n) + 0.25) / 22050.0)));
    for (const float pitch : {1.0f, 2.0f})
    {
        MixerWorld world;
        const ALuint source = world.Source(world.Buffer(AL_FORMAT_MONO16, sine, 22050));
        alSourcei(source, AL_LOOPING, 1);
        alSourcef(source, AL_PITCH, pitch);
        alSourcePlay(source);
        // One second of output: two sign changes per period.
        const int changes = SignChanges(Channel(TestAudio_RenderFloat(48000), 2, 0));
        EXPECT_NEAR(changes, int(2000 * pitch), 2) << "pitch " << pitch;
    }
}

TEST(Mix, LoopingEightBitBufferWrapsEveryHundredFrames)
{
    MixerWorld world;
    std::vector<uint8_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(28 + 2 * i);
    const ALuint source = world.Source(world.Buffer(AL_FORMAT_MONO8, ramp, 48000));
    Unpanned(source);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    std::vector<float> left;
    for (int block = 0; block < 4; ++block)
    {
        const std::vector<float> channel = Channel(TestAudio_RenderFloat(256), 2, 0);
        left.insert(left.end(), channel.begin(), channel.end());
    }
    for (size_t k = 0; k < left.size(); ++k)
        ASSERT_EQ(left[k], float(int(ramp[k % 100]) - 128) * 0.0078125f) << "frame " << k;
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 1024 % 100);
}

TEST(Mix, GainChangesRampAcrossTheNextBlockAndPlayStartsAtItsGain)
{
    MixerWorld world;
    const ALuint source = world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(48000, 1.0f), 48000));
    Unpanned(source);
    alSourcef(source, AL_GAIN, 0.5f);
    alSourcePlay(source);
    for (float value : Channel(TestAudio_RenderFloat(1024), 2, 0))
        ASSERT_EQ(value, 0.5f);
    float applied = 0.0f;
    alGetSourcef(source, AL_GAIN, &applied);
    EXPECT_EQ(applied, 0.5f);

    alSourcef(source, AL_GAIN, 0.25f);
    alGetSourcef(source, AL_GAIN, &applied);
    EXPECT_EQ(applied, 0.5f) << "AL_GAIN reads the gain of the last block";
    const std::vector<float> ramp = TestAudio_RenderFloat(1024);
    float g = 0.5f;
    const float inc = (0.25f - 0.5f) * (1.0f / 1024.0f);
    for (int k = 0; k < 1024; ++k)
    {
        ASSERT_EQ(ramp[size_t(k) * 2], g) << "frame " << k;
        ASSERT_EQ(ramp[size_t(k) * 2 + 1], g);
        g += inc;
    }
    for (float value : TestAudio_RenderFloat(64))
        ASSERT_EQ(value, 0.25f);

    // A replay starts at its gain again, without a ramp.
    alSourceStop(source);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcePlay(source);
    EXPECT_EQ(TestAudio_RenderFloat(1)[0], 1.0f);
}

TEST(Mix, SourcesStartedBetweenBlocksBeginTheirDelayIntoTheNext)
{
    MixerWorld world;
    world.clock.now = 1000000;
    TestAudio_RenderFloat(16); // the last block ends at 1 s
    const ALuint a = world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(44100, 1.0f), 44100));
    const ALuint b = world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(44100, 1.0f), 44100));
    Unpanned(a);
    Unpanned(b);
    g_audioTimestamp = 1010000; // the engine's frame 10 ms later
    const ALuint both[] = {a, b};
    alSourcePlayv(2, both);
    const std::vector<float> left = Channel(TestAudio_RenderFloat(2048), 2, 0);
    EXPECT_EQ(left[440], 0.0f);
    // 44100 Hz x 10 ms: both begin 441 frames in, together.
    EXPECT_EQ(left[441], 2.0f);
    EXPECT_EQ(left[2047], 2.0f);
    // Advanced by the frames mixed, at the step of 44100 to 48000.
    EXPECT_EQ(world.Geti(a, AL_SAMPLE_OFFSET), int((uint64_t(2048 - 441) * 15052) >> 14));

    // Longer ago than a block: the source starts at once.
    const ALuint late = world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(44100, 1.0f), 44100));
    Unpanned(late);
    world.clock.now = 2000000;
    TestAudio_RenderFloat(16);
    alSourceStop(a);
    alSourceStop(b);
    g_audioTimestamp = 3000000;
    alSourcePlay(late);
    EXPECT_EQ(TestAudio_RenderFloat(16)[0], 1.0f);
}

TEST(Mix, SixteenBitOutputSaturates)
{
    MixerWorld world({AL_FORMAT_STEREO16, 48000});
    const ALuint source =
        world.Source(world.Buffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>{1.5f, -1.5f}, 48000));
    Unpanned(source);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    const std::vector<int16_t> out = TestAudio_RenderShort(4);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);

    // In range: x 32768, truncated toward zero.
    const ALuint small =
        world.Source(world.Buffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>{0.25f, -0.00005f}, 48000));
    Unpanned(small);
    alSourcei(small, AL_LOOPING, 1);
    alSourceStop(source);
    alSourcePlay(small);
    const std::vector<int16_t> scaled = TestAudio_RenderShort(1);
    EXPECT_EQ(scaled[0], 8192);
    EXPECT_EQ(scaled[1], -1);
}

TEST(Mix, HighPitchAdvancesAsFarAsTheResamplerRead)
{
    MixerWorld world;
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i * 30);
    const ALuint source = world.Source(world.Buffer(AL_FORMAT_MONO16, ramp, 48000));
    Unpanned(source);
    alSourcei(source, AL_LOOPING, 1);
    alSourcef(source, AL_PITCH, 256.0f);
    alSourcePlay(source);
    // 256 frames per output frame: 1024 x 256 x 16384 passes 32 bits.
    const std::vector<float> left = Channel(TestAudio_RenderFloat(1024), 2, 0);
    for (size_t k = 0; k < left.size(); ++k)
        ASSERT_EQ(left[k], float(ramp[(k * 256) % 1000]) * kShort) << "frame " << k;
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), (1024 * 256) % 1000);

    // A step beyond 32 bits saturates; the source still plays and stays inside its buffer.
    alSourcef(source, AL_PITCH, 3.0e38f);
    TestAudio_RenderFloat(1024);
    EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_LT(world.Geti(source, AL_SAMPLE_OFFSET), 1000);
}

TEST(Mix, StereoSourcesRouteByOutputCount)
{
    // Left carries 1, right 2, at gain 1 on every output.
    const struct
    {
        ALenum format;
        std::vector<float> frame;
    } cases[] = {
        {AL_FORMAT_MONO_FLOAT32, {1.5f}},
        {AL_FORMAT_STEREO_FLOAT32, {1.0f, 2.0f}},
        {AL_FORMAT_QUAD32, {1.0f, 2.0f, 1.0f, 2.0f}},
        {AL_FORMAT_51CHN32, {1.0f, 2.0f, 1.5f, 1.5f, 1.0f, 2.0f}},
        {AL_FORMAT_61CHN32, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {AL_FORMAT_71CHN32, {1.0f, 2.0f, 1.5f, 1.5f, 1.0f, 2.0f, 1.0f, 2.0f}},
    };
    for (const auto& c : cases)
    {
        MixerWorld world({c.format, 48000});
        const ALuint stereo =
            world.Source(world.Buffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>{1.0f, 2.0f}, 48000));
        Unpanned(stereo);
        alSourcei(stereo, AL_LOOPING, 1);
        alSourcePlay(stereo);
        const std::vector<float> out = TestAudio_RenderFloat(2);
        EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + long(c.frame.size())), c.frame)
            << std::hex << c.format;

        // A mono source reaches every output.
        alSourceStop(stereo);
        const ALuint mono =
            world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, std::vector<float>{0.5f}, 48000));
        Unpanned(mono);
        alSourcei(mono, AL_LOOPING, 1);
        alSourcePlay(mono);
        for (float value : TestAudio_RenderFloat(2))
            EXPECT_EQ(value, 0.5f) << std::hex << c.format;
    }

    // Panned at the listener in stereo: each side keeps to its own output at 0.7071068.
    MixerWorld world;
    const ALuint stereo =
        world.Source(world.Buffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>{1.0f, -1.0f}, 48000));
    alSourcei(stereo, AL_LOOPING, 1);
    alSourcePlay(stereo);
    const std::vector<float> out = TestAudio_RenderFloat(1);
    EXPECT_FLOAT_EQ(out[0], 0.7071068f);
    EXPECT_FLOAT_EQ(out[1], -0.7071068f);
}

TEST(Mix, QueuedBuffersFollowEachOtherWithinABlock)
{
    MixerWorld world;
    const ALuint first = world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(100, 0.25f), 48000);
    const ALuint second = world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(100, 0.5f), 48000);
    const ALuint source = world.Source();
    Unpanned(source);
    const ALuint queue[] = {first, second};
    alSourceQueueBuffers(source, 2, queue);
    alSourcePlay(source);
    std::vector<float> left = Channel(TestAudio_RenderFloat(150), 2, 0);
    EXPECT_EQ(left[99], 0.25f);
    EXPECT_EQ(left[100], 0.5f);
    EXPECT_EQ(world.Geti(source, AL_BUFFERS_PROCESSED), 1);
    EXPECT_EQ(world.Geti(source, AL_BUFFER), ALint(second));
    EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), AL_PLAYING);

    // The end of the queue: only the frames there were are mixed, then the source stops.
    left = Channel(TestAudio_RenderFloat(100), 2, 0);
    EXPECT_EQ(left[49], 0.5f);
    EXPECT_EQ(left[50], 0.0f);
    EXPECT_EQ(world.Geti(source, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), AL_STOPPED);
    ALuint unqueued[2] = {};
    alSourceUnqueueBuffers(source, 2, unqueued);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(unqueued[0], first);
    EXPECT_EQ(unqueued[1], second);
}

TEST(Mix, OddBuffersAndPositionsNeverReadOutsideTheData)
{
    MixerWorld world;
    // A looping single frame read faster than the device: the position never leaves it.
    const ALuint single =
        world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, std::vector<float>{0.75f}, 96000));
    Unpanned(single);
    alSourcei(single, AL_LOOPING, 1);
    alSourcePlay(single);
    for (float value : TestAudio_RenderFloat(64))
        ASSERT_EQ(value, 0.75f);
    EXPECT_EQ(world.Geti(single, AL_SAMPLE_OFFSET), 0);
    alSourceStop(single);

    // An offset past the end: a looping source wraps into its buffer, another one ends.
    for (const int looping : {1, 0})
    {
        const ALuint source =
            world.Source(world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(100, 1000), 48000));
        alSourcei(source, AL_LOOPING, looping);
        alSourcePlay(source);
        alSourcef(source, AL_SAMPLE_OFFSET, 1.0e9f);
        TestAudio_RenderFloat(64);
        EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), looping ? AL_PLAYING : AL_STOPPED);
        EXPECT_LT(world.Record(source)->samplePosition, looping ? 100u : 1u);
        alSourceStop(source);
    }

    // A buffer never given data has no frames: skipped with a line, and it stops its source,
    // looping or not.
    for (const int looping : {1, 0})
    {
        ALuint empty = 0;
        alGenBuffers(1, &empty);
        const ALuint source = world.Source(empty);
        alSourcei(source, AL_LOOPING, looping);
        alSourcePlay(source);
        world.console.text.clear();
        TestAudio_RenderFloat(64);
        EXPECT_EQ(world.console.text, "no mixing function for 0 source channels 0 source bytes\n");
        EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), AL_STOPPED);
    }
}

TEST(Mix, SkippedSourcesStillAdvance)
{
    MixerWorld world;
    // 64-bit samples have no resampler: a line each block, silence, but the source moves on.
    const ALuint wide =
        world.Source(world.Buffer(AL_FORMAT_MONO_DOUBLE, std::vector<double>(1000, 0.5), 48000));
    alSourcePlay(wide);
    world.console.text.clear();
    for (float value : TestAudio_RenderFloat(100))
        ASSERT_EQ(value, 0.0f);
    EXPECT_EQ(world.console.text, "no mixing function for 1 source channels 8 source bytes\n");
    EXPECT_EQ(world.Geti(wide, AL_SAMPLE_OFFSET), 100);
    alSourceStop(wide);

    // A listener mask the device does not hear: silent, still advanced. Play takes the context's
    // mask over the source's own.
    const ALuint masked = world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, Constant(1000, 1.0f), 48000));
    alSourceSetListenerMask(masked, 2);
    alSourcePlay(masked);
    EXPECT_NE(TestAudio_RenderFloat(1)[0], 0.0f);
    alSourceStop(masked);
    alcSetListenerMask(2);
    alSourcePlay(masked);
    for (float value : TestAudio_RenderFloat(100))
        ASSERT_EQ(value, 0.0f);
    EXPECT_EQ(world.Geti(masked, AL_SAMPLE_OFFSET), 100);
}
