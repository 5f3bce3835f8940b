// The capture device: 16000 Hz mono from the host's input rate by block averaging.
#include "Files/Sound/QXOpenAL/Host/ALCdevice_capture.h"
#include "support/MixerWorld.h"

namespace
{
struct CaptureWorld
{
    explicit CaptureWorld(int rate)
    {
        if (rate > 0)
            TestCapture_Install(rate);
        else
            TestCapture_InstallNoDevice();
        saved[0] = dbg_csol;
        saved[1] = rel_csol;
        dbg_csol = rel_csol = &console;
        // Asks for 44100 Hz stereo on purpose: the device is expected to run at 16000 Hz
        // regardless.
        device = alcCaptureOpenDevice(nullptr, 44100, AL_FORMAT_STEREO16, 4096);
    }
    ~CaptureWorld()
    {
        alcCaptureCloseDevice(device);
        TestCapture_Uninstall();
        dbg_csol = saved[0];
        rel_csol = saved[1];
    }
    ALCint Available()
    {
        // Starts at -1 so that a query that writes nothing is not mistaken for an empty ring.
        ALCint count = -1;
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &count);
        return count;
    }
    std::vector<int16_t> Samples(int frames)
    {
        // The filler shows which frames alcCaptureSamples wrote. Silence has to be stored as
        // zeros, not left out.
        std::vector<int16_t> out(size_t(frames), int16_t(0x5555));
        alcCaptureSamples(device, out.data(), frames);
        return out;
    }
    CaptureConsole console;
    tagIConsole* saved[2];
    ALCdevice* device;
};

// A repeatable spread over the 16-bit range: k = 1 gives 7919 - 32768 = -24849. The count must be
// at least 9, since places 3 to 8 are overwritten.
std::vector<int16_t> Signal(size_t count)
{
    std::vector<int16_t> in(count);
    for (size_t k = 0; k < count; ++k)
        in[k] = int16_t((k * 7919) % 65536 - 32768);
    // Extremes whose sums pass 16 bits.
    in[3] = in[4] = in[5] = 32767;
    // Places 3 to 5 add up to 98301 and places 6 to 8 to -98303, so an average taken with a 16-bit
    // sum would come out wrong.
    in[6] = in[7] = -32768;
    in[8] = -32767;
    return in;
}
} // namespace

TEST(Capture, FortyEightKilohertzFoldsThreeSamplesPerFrame)
{
    CaptureWorld world(48000);
    EXPECT_EQ(world.device, alcCaptureOpenDevice("other", 8000, AL_FORMAT_MONO8, 1)) << "one capture device";
    EXPECT_EQ(world.Available(), 0);
    alcCaptureStart(world.device);
    EXPECT_EQ(world.device->frequency, 16000u) << "16000 Hz whatever the caller named";
    // 1000 blocks of three and two samples over. The two do not make a frame, so 1000 are
    // available and then 0.
    const std::vector<int16_t> in = Signal(3 * 1000 + 2);
    TestCapture_Feed(in.data(), int(in.size()));
    EXPECT_EQ(world.Available(), 1000);
    EXPECT_EQ(world.Samples(1000), CaptureFolded(in, 3, 1000));
    // The last three samples read were dropped; two were never read.
    EXPECT_EQ(world.Available(), 0);
    // A read starts with the first unread sample itself, not with an average, so the two samples
    // left over still give in[3000].
    EXPECT_EQ(world.Samples(1), std::vector<int16_t>{in[3000]});
}

TEST(Capture, SixteenKilohertzPassesSamplesOneFrameLate)
{
    CaptureWorld world(16000);
    alcCaptureStart(world.device);
    const std::vector<int16_t> in = {20000, -5, 7, 32767};
    TestCapture_Feed(in.data(), int(in.size()));
    // At 16000 Hz a block is one sample. The first frame is the first sample and each later frame
    // is the block before it, so 20000 appears twice and the final 32767 is not returned.
    EXPECT_EQ(world.Samples(4), (std::vector<int16_t>{20000, 20000, -5, 7}));
}

TEST(Capture, RequestsLongerThanASecondGrowTheScratch)
{
    CaptureWorld world(48000);
    alcCaptureStart(world.device);
    // Two seconds of input, 96000 samples, fed in 20 equal pieces of 4800. They fold into 32000
    // frames, twice what one second holds.
    const std::vector<int16_t> in = Signal(3 * 32000);
    for (size_t at = 0; at < in.size(); at += 4800)
        TestCapture_Feed(in.data() + at, 4800);
    EXPECT_EQ(world.Available(), 32000);
    EXPECT_EQ(world.Samples(32000), CaptureFolded(in, 3, 32000));
    // Asking beyond what was captured reads silence past it.
    const std::vector<int16_t> more = {100, 100, 100};
    TestCapture_Feed(more.data(), 3);
    const std::vector<int16_t> out = world.Samples(4);
    // Three samples make one available frame. The read gives the first sample, then the average of
    // the block, and zeros after that.
    EXPECT_EQ(out, (std::vector<int16_t>{100, 100, 0, 0}));
}

TEST(Capture, StopKeepsTheRingAndCloseDiscardsIt)
{
    CaptureWorld world(44100);
    alcCaptureStart(world.device);
    EXPECT_FLOAT_EQ(static_cast<ALCdevice_capture*>(world.device)->ratio, 2.75625f);
    const std::vector<int16_t> in(44100, 1000);
    TestCapture_Feed(in.data(), int(in.size()));
    // 88200 bytes at 2 bytes a sample and 2.75625 samples a frame: 88200 / 5.5125 = 16000.
    EXPECT_EQ(world.Available(), int(float(88200) / (2.0f * 2.75625f)));
    alcCaptureStop(world.device);
    TestCapture_Feed(in.data(), 100); // not recording: dropped
    EXPECT_EQ(world.Available(), 16000);
    EXPECT_EQ(world.Samples(2), (std::vector<int16_t>{1000, 1000}));
    alcCaptureCloseDevice(world.device);
    // The device can still be queried after the close, which empties its ring. The destructor
    // closes it once more, so closing twice has to work.
    EXPECT_EQ(world.Available(), 0);
    // Started again: the host is opened anew.
    alcCaptureStart(world.device);
    TestCapture_Feed(in.data(), 441);
    // 441 / 2.75625 = 160, so nothing of the earlier second remains in the count.
    EXPECT_EQ(world.Available(), 160);
}

TEST(Capture, NoInputDeviceCapturesNothing)
{
    CaptureWorld world(0);
    alcCaptureStart(world.device);
    EXPECT_EQ(world.console.text,
              "test capture: no input device\nError : openRecording : unknown audio device id\n");
    const int16_t in[4] = {1, 2, 3, 4};
    TestCapture_Feed(in, 4);
    EXPECT_EQ(world.Available(), 0);
    // Without an input device the read still succeeds and fills the caller's frames with zeros.
    EXPECT_EQ(world.Samples(3), (std::vector<int16_t>{0, 0, 0}));
}
