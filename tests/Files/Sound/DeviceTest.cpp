// Formats, start-up and shut-down, the alc* queries, and the output device over a host.
#include <string>

#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Files/Sound/QXOpenAL/Host/ALCdevice_host.h"
#include "support/MixerWorld.h"

namespace
{
// A host whose output opens with the channel count a test picks and whose render callback the
// test drives; it records the calls it gets.
struct FakeHost
{
    int channels = 2;
    int rate = 44100;
    AudioHostRender render = nullptr;
    void* user = nullptr;
    // Each hook adds its name and a semicolon, so one string comparison checks which calls came
    // and in what order.
    std::string calls;
} g_host;

// Keeps the render callback and its user pointer so a test can ask for sound itself. The wanted
// rate is recorded but not obeyed: the host answers with its own rate and channel count, which the
// device has to adopt. A null result means no error.
const char* FakeOpen(int wanted, AudioHostRender render, void* user, int* rate, int* channels)
{
    g_host.calls += "open " + std::to_string(wanted) + ";";
    g_host.render = render;
    g_host.user = user;
    *rate = g_host.rate;
    *channels = g_host.channels;
    return nullptr;
}

const char* FakeStart()
{
    g_host.calls += "start;";
    return nullptr;
}

void FakeStop()
{
    g_host.calls += "stop;";
}

void FakeClose()
{
    g_host.calls += "close;";
}

// Routes the host hooks to the fakes above for one test or one table row. The device must be
// closed before this object goes, because its destructor puts the default hooks back and the stop
// and close calls would then miss the fakes.
struct FakeHostWorld
{
    explicit FakeHostWorld(int channels)
    {
        // g_host is global, so calls recorded by an earlier world would otherwise still be in the
        // string.
        g_host = FakeHost{};
        g_host.channels = channels;
        g_AudioHostHooks.openOutput = FakeOpen;
        g_AudioHostHooks.startOutput = FakeStart;
        g_AudioHostHooks.stopOutput = FakeStop;
        g_AudioHostHooks.closeOutput = FakeClose;
        saved = dbg_csol;
        dbg_csol = &console;
    }
    ~FakeHostWorld()
    {
        g_AudioHostHooks = AudioHostHooks::Default();
        dbg_csol = saved;
    }
    CaptureConsole console;
    tagIConsole* saved;
};
} // namespace

TEST(Device, FormatCodesGiveChannelsAndBytes)
{
    // The two numbers multiply to the frame size: 0x120B is 6 channels of 2 bytes, 12 bytes. An
    // unsupported code gives 0 for both, so a caller has to check before dividing by the product.
    const struct
    {
        int32_t format;
        int channels, bytes;
    } cases[] = {
        {0x1100, 1, 1},  {0x1101, 1, 2},  {0x1102, 2, 1},  {0x1103, 2, 2},  {0x1204, 4, 1},  {0x1205, 4, 2},
        {0x1206, 4, 4},  {0x1207, 0, 0},  {0x1208, 0, 0},  {0x1209, 0, 0},  {0x120A, 6, 1},  {0x120B, 6, 2},
        {0x120C, 6, 4},  {0x120D, 7, 1},  {0x120E, 7, 2},  {0x120F, 7, 4},  {0x1210, 8, 1},  {0x1211, 8, 2},
        {0x1212, 8, 4},  {0x10004, 4, 1}, {0x10005, 4, 2}, {0x10010, 1, 4}, {0x10011, 2, 4}, {0x10012, 1, 8},
        {0x10013, 2, 8}, {0, 0, 0},       {0x1213, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(channelsFromFormat(c.format), c.channels) << std::hex << c.format;
        EXPECT_EQ(bytesFromFormat(c.format), c.bytes) << std::hex << c.format;
    }
}

TEST(Device, StartUpAndShutDownOnce)
{
    int argc = 0;
    char* argv[] = {nullptr};
    EXPECT_FALSE(alutExit()) << "before start-up";
    // The two pointers must be given together or both be null. One without the other is refused,
    // while the pair of nulls below is accepted.
    EXPECT_FALSE(alutInit(&argc, nullptr));
    EXPECT_FALSE(alutInit(nullptr, argv));
    // Installed ahead of the first call that is accepted, so that start-up opens the test device.
    TestAudio_Install();
    EXPECT_TRUE(alutInit(nullptr, nullptr));
    ALCcontext* context = alcGetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(alcGetContextsDevice(context), TestAudio_Device());
    // A second start-up is refused and leaves the running context as it was.
    EXPECT_FALSE(alutInit(&argc, argv)) << "twice";
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(alutExit());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(TestAudio_Device(), nullptr);
    EXPECT_FALSE(alutExit());
    TestAudio_Uninstall();

    // Without a current context the calls do nothing.
    ALuint source = 0;
    // No name is written without a context, so the variable keeps its 0.
    alGenSources(1, &source);
    EXPECT_EQ(source, 0u);
    alSourcePlay(1);
    EXPECT_FALSE(alIsBuffer(1));
}

TEST(Device, QueriesOfTheDeviceAndTheContext)
{
    MixerWorld world;
    ALCdevice* device = world.Device();
    EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "QXOpenAL Device");
    EXPECT_EQ(alcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    // The capture list: one name, "default", then an empty name.
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    // Compares 9 bytes, the 7 letters and both zeros. A plain C string comparison would stop at
    // the first zero and miss the empty name that ends the list.
    EXPECT_EQ(std::string(list, 9), std::string("default\0\0", 9));
    world.console.text.clear();
    EXPECT_EQ(alcGetString(device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    // The message prints the code in decimal: 0x1234 is 4660, and 0x1000 below is 4096.
    EXPECT_EQ(alcGetString(device, 0x1234), nullptr);
    EXPECT_EQ(world.console.text,
              "QXOpenAl alcGetString currently does not support getting the name of a device\n"
              "QXOpenAl alcGetString currently does not support parameter 4660\n");
    world.console.text.clear();
    ALCint value = -1;
    alcGetIntegerv(device, 0x1000, 1, &value);
    EXPECT_EQ(world.console.text, "QXOpenAl alcGetIntegerv currently does not support parameter 4096\n");
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 0, &value);
    EXPECT_EQ(value, -1) << "a size of 0 writes nothing";
    alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &value);
    EXPECT_EQ(value, 0) << "an output device has no recording";
    // The unsupported queries above write to the console but leave no device error.
    EXPECT_EQ(alcGetError(device), 0);

    // The context lock can be held across calls; the mask reaches sources as they play.
    alcSuspendContext(world.Context());
    alcSetListenerMask(6);
    alcProcessContext(world.Context());
    const ALuint source = world.Source();
    alSourcePlay(source);
    EXPECT_EQ(world.Record(source)->listenerMask, 6u);
}

TEST(Device, HostOutputMixesFloatsInTheHostsChannels)
{
    const struct
    {
        int channels;
        int32_t format;
        const char* warning;
    } cases[] = {
        {1, AL_FORMAT_MONO_FLOAT32, ""},
        {2, AL_FORMAT_STEREO_FLOAT32, ""},
        {3, AL_FORMAT_STEREO_FLOAT32, "Warning: unhandled channel count 3, using Stereo\n"},
        {4, AL_FORMAT_QUAD32, ""},
        {5, AL_FORMAT_STEREO_FLOAT32, "Warning: unhandled channel count 5, using Stereo\n"},
        {6, AL_FORMAT_51CHN32, ""},
        {7, AL_FORMAT_61CHN32, ""},
        {8, AL_FORMAT_71CHN32, ""},
    };
    for (const auto& c : cases)
    {
        // A new world for each row gives an empty call record and console, and the device is
        // closed within the row while the fakes are still in place.
        FakeHostWorld host(c.channels);
        ALCdevice_struct* device = alcOpenDevice(nullptr);
        EXPECT_NE(dynamic_cast<ALCdevice_host*>(device), nullptr) << c.channels;
        EXPECT_EQ(host.console.text, c.warning);
        EXPECT_EQ(device->format, c.format) << c.channels;
        EXPECT_EQ(device->frequency, 44100u);
        EXPECT_EQ(device->outputChannels, 2) << "panned before the reset, in stereo";
        // 48000 Hz is only the rate asked for. The host answered 44100, and that is the frequency
        // the device reports.
        EXPECT_EQ(g_host.calls, "open 48000;start;");
        alcCloseDevice(device);
        EXPECT_EQ(g_host.calls, "open 48000;start;stop;close;");
    }
}

TEST(Device, HostCallbackRendersStraightIntoTheHostsBuffer)
{
    FakeHostWorld host(2);
    int argc = 0;
    char* argv[] = {nullptr};
    ASSERT_TRUE(alutInit(&argc, argv));
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    const float samples[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The buffer has the host's rate, so one sample is used for each frame.
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples, sizeof samples, 44100);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    // Unpanned, the mono sample reaches both channels unscaled, which is why exactly 0.5 is
    // expected in each.
    alSourcei(source, AL_SOURCE_UNPANNED, 1);
    alSourcei(source, AL_LOOPING, 1);
    alSourcePlay(source);
    // 3 frames and a stray byte: whole frames mixed, the rest silence.
    uint8_t stream[25];
    // A nonzero filler, so that bytes the callback fails to write are noticed.
    std::memset(stream, 0xAB, sizeof stream);
    // A stereo float frame is 8 bytes, so 25 bytes hold 3 frames and one byte more. That byte has
    // to be set to 0.
    g_host.render(g_host.user, stream, sizeof stream);
    float frames[6];
    // Copied out because a byte array need not be aligned for floats.
    std::memcpy(frames, stream, sizeof frames);
    for (float value : frames)
        EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(stream[24], 0);
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 3);

    // Shut-down stops the host's output before the context goes, and closes it after.
    EXPECT_TRUE(alutExit());
    // Closing a device makes one stop and one close of its own, as the test of the channel counts
    // shows. The extra stop is the one shut-down makes first, so the host must accept being
    // stopped twice.
    EXPECT_EQ(g_host.calls, "open 48000;start;stop;stop;close;");
}
