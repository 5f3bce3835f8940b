// Speaker layouts, the panning table and each source's gains and pitch ratio.
#include <cmath>

#include "support/MixerWorld.h"

namespace
{
// The gains a source gets, read from the first (unramped) frame of a constant 1.0 it plays at
// the device rate.
template <typename Setup> std::vector<float> Gains(MixerWorld& world, Setup setup)
{
    // The 64 frames are at the device's own 48000 Hz, so no resampling changes the value that is
    // read back.
    const ALuint source =
        world.Source(world.Buffer(AL_FORMAT_MONO_FLOAT32, std::vector<float>(64, 1.0f), 48000));
    // The caller's settings go in before the source plays, so the first frame mixed already
    // carries them.
    setup(source);
    alSourcePlay(source);
    const int channels = channelsFromFormat(world.Device()->format);
    const std::vector<float> out = TestAudio_RenderFloat(1);
    // One frame of 64 has been played. Left running, the source would add its other 63 to the next
    // reading, since the tests call this several times on one world.
    alSourceStop(source);
    return std::vector<float>(out.begin(), out.begin() + channels);
}

// Runs the mixer's own calculation on the source's record without playing it, so a source with no
// buffer will do and the pitch ratio can be read as well as the gains.
SMixingParams Params(MixerWorld& world, ALuint source)
{
    SMixingParams params;
    const ALsource* record = world.Record(source);
    record->calcSourceParams(world.Context(), world.Device(), record->gain, &params);
    return params;
}

// The lambda captures the position by value, because it is called after this function has
// returned.
auto At(float x, float y, float z)
{
    return [=](ALuint source) { alSource3f(source, AL_POSITION, x, y, z); };
}
} // namespace

TEST(Panning, StereoDirectionsAndTheListenersOwnPlace)
{
    MixerWorld world;
    // The square root of one half: two speakers at h each give h² + h² = 1, the power of one
    // speaker at 1.
    const float h = 0.7071068f;
    // A quarter turn clockwise is 128 rows, so a whole turn is 512. Two speakers cannot tell ahead
    // from behind, so rows 0 and 256 expect the same pair. A source at the listener has no
    // direction and is expected to sound as if ahead.
    const struct
    {
        const char* where;
        float x, z;
        float left, right;
    } cases[] = {
        {"ahead (row 0)", 0.0f, -1.0f, h, h},
        {"right (row 128)", 1.0f, 0.0f, 0.0f, 1.0f},
        {"behind (row 256)", 0.0f, 1.0f, h, h},
        {"left (row 384)", -1.0f, 0.0f, 1.0f, 0.0f},
        {"at the listener", 0.0f, 0.0f, h, h},
        {"ahead at 10: inverse clamped gives 0.1", 0.0f, -10.0f, 0.1f * h, 0.1f * h},
    };
    for (const auto& c : cases)
    {
        const std::vector<float> gains = Gains(world, At(c.x, 0.0f, c.z));
        EXPECT_NEAR(gains[0], c.left, 1e-6) << c.where;
        EXPECT_NEAR(gains[1], c.right, 1e-6) << c.where;
    }
    // The listener's own position and orientation move the source with it.
    const float orientation[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}; // facing +x
    alListenerfv(AL_ORIENTATION, orientation);
    // The source at x = 6 is now 1 unit along the facing direction, so it is ahead and at the
    // reference distance: h on both sides with no distance loss.
    alListener3f(AL_POSITION, 5.0f, 0.0f, 0.0f);
    const std::vector<float> ahead = Gains(world, At(6.0f, 0.0f, 0.0f));
    EXPECT_NEAR(ahead[0], h, 1e-6);
    EXPECT_NEAR(ahead[1], h, 1e-6);
    alListenerf(AL_GAIN, 0.5f);
    // Facing +x with +y up puts +z on the right. The source is 1 unit that way, so the right
    // output gets 1.0 x 0.5.
    EXPECT_NEAR(Gains(world, At(5.0f, 0.0f, 1.0f))[1], 0.5f, 1e-6)
        << "to the right, at half the listener gain";
}

TEST(Panning, DistanceModelsGainLimitsAndCones)
{
    MixerWorld world;
    // Worked values: inverse at 4 with rolloff 0.5 is 1 / (1 + 0.5 x 3) = 0.4; linear at 5 of 1..9
    // is 1 - 4/8 = 0.5; exponent at 4 is 1/4, or 1/2 once the distance is clamped to 2. With
    // reference and maximum equal, the linear formula would divide by zero, and 1.0 is expected
    // instead.
    const struct
    {
        const char* what;
        ALint model;
        float distance;
        // A maximum of 3.4028235e38 is the largest float, which leaves the distance without an
        // upper limit.
        float reference, maximum, rolloff;
        // The minimum has to be applied last: with 0.8 and 0.3, a gain of 0.1 passes the maximum
        // and is then raised to 0.8. The other order would give 0.3.
        float minGain, maxGain;
        float gain; // G
    } cases[] = {
        {"inverse clamped at 10", AL_INVERSE_DISTANCE_CLAMPED, 10.0f, 1.0f, 3.4028235e38f, 1.0f, 0.0f, 1.0f,
         0.1f},
        {"inverse clamped at 0.5: raised to the reference", AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1.0f,
         3.4028235e38f, 1.0f, 0.0f, 1.0f, 1.0f},
        {"inverse at 4, rolloff 0.5", AL_INVERSE_DISTANCE, 4.0f, 1.0f, 3.4028235e38f, 0.5f, 0.0f, 1.0f, 0.4f},
        {"linear at 5 of 1..9", AL_LINEAR_DISTANCE, 5.0f, 1.0f, 9.0f, 1.0f, 0.0f, 1.0f, 0.5f},
        {"linear clamped, reference = maximum", AL_LINEAR_DISTANCE_CLAMPED, 50.0f, 4.0f, 4.0f, 1.0f, 0.0f,
         1.0f, 1.0f},
        {"clamped, maximum below reference", AL_INVERSE_DISTANCE_CLAMPED, 50.0f, 4.0f, 2.0f, 1.0f, 0.0f, 1.0f,
         1.0f},
        {"exponent at 4", AL_EXPONENT_DISTANCE, 4.0f, 1.0f, 3.4028235e38f, 1.0f, 0.0f, 1.0f, 0.25f},
        {"exponent clamped at 4 of 1..2", AL_EXPONENT_DISTANCE_CLAMPED, 4.0f, 1.0f, 2.0f, 1.0f, 0.0f, 1.0f,
         0.5f},
        {"no model", AL_NONE, 40.0f, 1.0f, 3.4028235e38f, 1.0f, 0.0f, 1.0f, 1.0f},
        {"unknown model", 0x1234, 40.0f, 1.0f, 3.4028235e38f, 1.0f, 0.0f, 1.0f, 1.0f},
        {"minimum above maximum", AL_INVERSE_DISTANCE_CLAMPED, 10.0f, 1.0f, 3.4028235e38f, 1.0f, 0.8f, 0.3f,
         0.8f},
    };
    for (const auto& c : cases)
    {
        const ALuint source = world.Source();
        // Without panning the output gain is G itself, with no speaker share to divide out.
        alSourcei(source, AL_SOURCE_UNPANNED, 1);
        alSourcei(source, AL_DISTANCE_MODEL, c.model);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -c.distance);
        alSourcef(source, AL_REFERENCE_DISTANCE, c.reference);
        alSourcef(source, AL_MAX_DISTANCE, c.maximum);
        alSourcef(source, AL_ROLLOFF_FACTOR, c.rolloff);
        alSourcef(source, AL_MIN_GAIN, c.minGain);
        alSourcef(source, AL_MAX_GAIN, c.maxGain);
        const SMixingParams params = Params(world, source);
        EXPECT_NEAR(params.gains[0], c.gain, 1e-6) << c.what;
        EXPECT_EQ(params.gains[1], params.gains[0]) << c.what << ": unpanned, the same on every output";
        EXPECT_EQ(params.pitchRatio, 1.0f);
    }

    // Cones: a source 2 ahead facing towards the listener, sideways, and away.
    const struct
    {
        const char* what;
        float inner, outer;
        float dx, dz;
        float k;
    } cones[] = {
        {"towards", 90.0f, 180.0f, 0.0f, 1.0f, 1.0f},
        {"sideways (90 degrees, on the inner edge)", 90.0f, 180.0f, 1.0f, 0.0f, 1.0f},
        {"away (180 degrees, the outer edge)", 90.0f, 180.0f, 0.0f, -1.0f, 0.5f},
        {"half-way between the edges", 0.0f, 180.0f, 1.0f, 0.0f, 0.75f},
        {"equal angles, on them", 90.0f, 90.0f, 1.0f, 0.0f, 1.0f},
        {"equal angles, beyond", 90.0f, 90.0f, 0.0f, -1.0f, 0.5f},
        {"no direction", 0.0f, 45.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const auto& c : cones)
    {
        const ALuint source = world.Source();
        alSourcei(source, AL_SOURCE_UNPANNED, 1);
        // With no distance model the 2 units to the listener cost nothing, so the gain read is the
        // cone's factor alone.
        alSourcei(source, AL_DISTANCE_MODEL, AL_NONE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -2.0f);
        alSource3f(source, AL_DIRECTION, c.dx, 0.0f, c.dz);
        alSourcef(source, AL_CONE_INNER_ANGLE, c.inner);
        alSourcef(source, AL_CONE_OUTER_ANGLE, c.outer);
        alSourcef(source, AL_CONE_OUTER_GAIN, 0.5f);
        EXPECT_NEAR(Params(world, source).gains[0], c.k, 1e-6) << c.what;
    }
}

TEST(Panning, DopplerRatioAndUnpannedSources)
{
    MixerWorld world;
    const ALuint source = world.Source();
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -100.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 10.0f); // towards the listener
    // The ratio is c / (c - v) with c = 343.3 and v the speed towards the listener: 343.3 / (343.3
    // - 10). Moving away makes v negative and the divisor 353.3.
    EXPECT_FLOAT_EQ(Params(world, source).pitchRatio, 343.3f / 333.3f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, -10.0f); // away
    EXPECT_FLOAT_EQ(Params(world, source).pitchRatio, 343.3f / 353.3f);
    // Faster than sound is held just below it.
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 1000.0f);
    // The speed is held at 342.3, so the divisor stops at 1.0 and cannot reach zero or turn
    // negative.
    EXPECT_FLOAT_EQ(Params(world, source).pitchRatio, 343.3f / 1.0f);
    alSourcef(source, AL_DOPPLER_FACTOR, 0.0f);
    EXPECT_EQ(Params(world, source).pitchRatio, 1.0f);
    // The factor goes back to 1 while the velocity is still 1000, so the ratio of 1 below can come
    // only from the source being unpanned.
    alSourcef(source, AL_DOPPLER_FACTOR, 1.0f);
    // Unpanned: no shift, the same gain on every output.
    alSourcei(source, AL_SOURCE_UNPANNED, 1);
    const SMixingParams params = Params(world, source);
    EXPECT_EQ(params.pitchRatio, 1.0f);
    // Distance still counts for an unpanned source: 100 units by the inverse model give 1/100.
    EXPECT_NEAR(params.gains[0], 0.01f, 1e-6);
    EXPECT_EQ(params.gains[1], params.gains[0]);
    // The stereo device has two outputs, and a gain past the last one stays 0.
    EXPECT_EQ(params.gains[2], 0.0f);
}

TEST(Panning, EveryLayoutIsBuiltForItsFormat)
{
    const float h = 0.70710677f;
    // The map gives, for each device output in order, the channel it plays, while the table's rows
    // are indexed by channel and not by output. In quad, output 0 plays channel 4 and output 1
    // plays channel 0, so a row's entries must go through the map to reach the right output.
    const struct
    {
        ALenum format;
        int outputs;
        std::vector<int32_t> map;
        int row;
        std::vector<float> entry; // the row's entry for each channel
    } cases[] = {
        {AL_FORMAT_MONO_FLOAT32, 1, {2}, 200, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {AL_FORMAT_STEREO16, 2, {0, 1}, 0, {h, h, 0, 0, 0, 0, 0, 0, 0}},
        {AL_FORMAT_QUAD32, 4, {4, 0, 1, 5}, 0, {h, h, 0, 0, 0, 0, 0, 0, 0}},
        {AL_FORMAT_QUAD32, 4, {4, 0, 1, 5}, 256, {0, 0, 0, 0, h, h, 0, 0, 0}},
        {AL_FORMAT_51CHN32, 6, {0, 1, 2, 3, 4, 5}, 0, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {AL_FORMAT_61CHN32, 7, {0, 1, 2, 3, 7, 8, 6}, 256, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {AL_FORMAT_61CHN32, 7, {0, 1, 2, 3, 7, 8, 6}, 128, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {AL_FORMAT_71CHN32, 8, {0, 1, 2, 3, 7, 8, 4, 5}, 256, {0, 0, 0, 0, h, h, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        MixerWorld world({c.format, 48000});
        const ALCdevice_struct* device = world.Device();
        EXPECT_EQ(device->outputChannels, c.outputs) << std::hex << c.format;
        EXPECT_EQ(std::vector<int32_t>(device->speakerMap, device->speakerMap + c.outputs), c.map);
        for (int channel = 0; channel < eSpeaker_Count; ++channel)
            EXPECT_NEAR(device->panning[c.row][channel], c.entry[size_t(channel)], 1e-6)
                << std::hex << c.format << std::dec << " row " << c.row << " channel " << channel;
        // Between two speakers the power stays whole.
        for (int row = 0; row < kPanningRows; ++row)
        {
            // The squares of a row add up to 1 at every angle, so a source circling the listener
            // keeps its loudness as it passes from one speaker to the next.
            float power = 0.0f;
            for (float entry : device->panning[row])
                power += entry * entry;
            ASSERT_NEAR(power, 1.0f, 1e-5) << std::hex << c.format << std::dec << " row " << row;
        }
    }

    // 5.1: the low-frequency output carries G whatever the direction.
    MixerWorld world({AL_FORMAT_51CHN32, 48000});
    // Each point is 10 units away, the last by 6² + 8² = 10², so G is 0.1 throughout. The 5.1 row
    // tested above holds 0 for channel 3, so this gain does not come from the table.
    const float around[][2] = {{-10.0f, 0.0f}, {0.0f, 10.0f}, {10.0f, 0.0f}, {0.0f, -10.0f}, {6.0f, 8.0f}};
    for (const auto& xz : around)
        EXPECT_NEAR(Gains(world, At(xz[0], 0.0f, xz[1]))[3], 0.1f, 1e-6) << xz[0] << ", " << xz[1];
}

TEST(Panning, TheLayoutKeyMovesAndSortsSpeakers)
{
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    // The parser reports to the global console, which is swapped for the length of the call and
    // put back before any check runs.
    dbg_csol = &console;
    const float pi = 3.1415927f;
    float angles[] = {-pi / 2, pi / 2};
    // Angles and ring are parallel arrays, ordered by rising angle, so a sort has to move both
    // together.
    int32_t ring[] = {eSpeaker_FrontLeft, eSpeaker_FrontRight};
    // Blanks around names and values are skipped, and short and long names both work. An unknown
    // name or an angle out of range costs only its own entry: -200 is reported, and the later -60
    // for the same speaker still applies. Sorted, -60 comes before 120, so the two speakers change
    // places.
    ApplySpeakerArrangement("layout", " fl = 120 , xx=3, fr=-200,front-right=-60", angles, ring, 2);
    dbg_csol = saved;
    EXPECT_EQ(console.text, "Unknown speaker for layout: \"xx\"\nInvalid angle for speaker \"fr\": -200\n");
    EXPECT_EQ(ring[0], eSpeaker_FrontRight);
    EXPECT_EQ(ring[1], eSpeaker_FrontLeft);
    // Angles are written in degrees and kept in radians; 0.017453294 is pi / 180.
    EXPECT_FLOAT_EQ(angles[0], -60.0f * 0.017453294f);
    EXPECT_FLOAT_EQ(angles[1], 120.0f * 0.017453294f);
    // The configuration gives no value, so nothing moves.
    SetSpeakerArrangement("layout", angles, ring, 2);
    EXPECT_EQ(ring[0], eSpeaker_FrontRight);
}
