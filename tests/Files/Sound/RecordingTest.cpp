// Recording through the capture test device: the device list, recorders started, stopped and
// started again, and what the tick delivers with event 73.
#include <gtest/gtest.h>

#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Recording.h"
#include "support/AudioWorld.h"

namespace
{
// 16000 Hz from 48000 Hz input: frame 0 is the first sample alone, every later frame folds the
// next three samples, each halving step summed wide.
std::vector<uint8_t> Folded(const std::vector<int16_t>& in, int frames)
{
    // The input needs at least 3 x (frames - 1) samples. Sample 0 is used twice, alone here and
    // again as the start of frame 1.
    std::vector<int16_t> out{in[0]};
    for (int i = 1; i < frames; ++i)
    {
        const size_t first = size_t((i - 1) * 3);
        // Starting from the first sample makes step 0 leave it unchanged, so the weights come out
        // as 1/4, 1/4 and 1/2: samples 100, 200, 300 give 100, then 150, then 225. The 32-bit sum
        // keeps two large 16-bit samples from overflowing before the shift.
        int32_t v = in[first];
        for (int k = 0; k < 3; ++k)
            v = (v + in[first + size_t(k)]) >> 1;
        out.push_back(int16_t(v));
    }
    std::vector<uint8_t> bytes(out.size() * 2);
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return bytes;
}

// Steps of 7919, wrapped at 65536, sweep the whole 16-bit range from -32768 (then -24849), and
// neighbours lie far apart, so a lost or shifted sample changes the result.
std::vector<int16_t> Signal(size_t count)
{
    std::vector<int16_t> in(count);
    for (size_t k = 0; k < count; ++k)
        in[k] = int16_t((k * 7919) % 65536 - 32768);
    return in;
}

// The world member is built before the constructor's body and destroyed after the destructor's, so
// the capture device comes and goes while the audio world exists.
class Recording : public ::testing::Test
{
protected:
    Recording() { TestCapture_Install(48000); }
    ~Recording() override
    {
        // Recorders stop while their capture device is still installed. The device list is global,
        // so it is cleared too; otherwise the next test would start with a list already built.
        Audio_StopAllRecorders();
        g_recordingDevices.clear();
        TestCapture_Uninstall();
    }
    static void Feed(const std::vector<int16_t>& samples)
    {
        TestCapture_Feed(samples.data(), int(samples.size()));
    }

    AudioWorld world;
};
} // namespace

TEST_F(Recording, TheDeviceListIsBuiltByTheCount)
{
    // Until the count has been asked for, the list is empty and even device 0 is refused.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1);
    EXPECT_EQ(world.console.text, "audio_start_recording: device 0 out of range\n"
                                  "audio_get_recorder_info: device 0 not available\n");
    ASSERT_EQ(Audio_GetRecorderCount(), 1);
    // Format 4 and channels 0 are the values Audio_CreateBufferSound takes for 16-bit mono, so a
    // script can pass them straight on.
    EXPECT_EQ(MapEntries(Audio_GetRecorderInfo(0)),
              (std::map<std::string, std::string>{{"name", "default"},
                                                  {"index", "0"},
                                                  {"data_format", "4"},
                                                  {"sample_rate", "16000"},
                                                  {"channels", "0"}}));
    world.console.text.clear();
    // Index 1 equals the count and gets its own wording from both functions, unlike 2 and -1,
    // though each call returns -1.
    for (int32_t device : {1, 2, -1})
    {
        EXPECT_EQ(Audio_GetRecorderInfo(device), -1);
        EXPECT_EQ(Audio_StartRecording(device), -1);
    }
    EXPECT_EQ(world.console.text, "audio_get_recorder_info: device 1 no longer attached\n"
                                  "audio_start_recording: device 1 not available\n"
                                  "audio_get_recorder_info: device 2 not available\n"
                                  "audio_start_recording: device 2 out of range\n"
                                  "audio_get_recorder_info: device -1 not available\n"
                                  "audio_start_recording: device -1 out of range\n");
}

TEST_F(Recording, TheTickDeliversWhatWasCapturedPastATenthOfASecond)
{
    Audio_GetRecorderCount();
    ASSERT_EQ(Audio_StartRecording(0), 0);
    // A second start is refused and leaves the running recording as it was, as the delivery below
    // shows.
    EXPECT_EQ(Audio_StartRecording(0), -1);
    EXPECT_NE(world.console.text.find("audio_start_recording: device 0 already recording\n"),
              std::string::npos);

    // Three input samples make one recorded frame, so this is 1700 frames. The first feed stops at
    // exactly 1600, a tenth of a second at 16000 Hz, and must not be delivered yet: the limit has
    // to be passed, not reached.
    const std::vector<int16_t> in = Signal(3 * 1700);
    Feed(std::vector<int16_t>(in.begin(), in.begin() + 3 * 1600));
    Audio_Tick();
    EXPECT_TRUE(TakeEvents().empty()) << "1600 samples are 0.1 s: not yet";
    Feed(std::vector<int16_t>(in.begin() + 3 * 1600, in.end()));
    Audio_Tick();
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 73);
    EXPECT_EQ(events[0].values.at("channel_index"), "0");
    // 1700 frames of 2 bytes each. Both feeds arrive in one event.
    EXPECT_EQ(events[0].values.at("data_len"), "3400");
    EXPECT_TRUE(events[0].hasBuffer);
    // The expected bytes are folded from the unsplit signal, so the seam between the two feeds
    // must leave no trace.
    EXPECT_EQ(events[0].bytes, Folded(in, 1700));
    EXPECT_EQ(CountBuffers(), 0) << "the event's buffer went with it";

    // Stopped, the slot is empty; started again, it records into the same slot.
    EXPECT_EQ(Audio_StopRecording(0), 0);
    world.console.text.clear();
    EXPECT_EQ(Audio_StopRecording(0), -1);
    EXPECT_EQ(Audio_StopRecording(5), -1);
    EXPECT_EQ(world.console.text, "audio_stop_recording : recorder 0 is not currently recording\n"
                                  "audio_stop_recording : recorder 5 is not currently recording\n");
    Feed(in);
    Audio_Tick();
    EXPECT_TRUE(TakeEvents().empty()) << "nothing is kept while stopped";
    ASSERT_EQ(Audio_StartRecording(0), 0);
    Feed(in);
    Audio_Tick();
    EXPECT_EQ(TakeEvents().size(), 1u);
}

// A script that makes a recording's buffer into a buffer sound keeps the buffer: the event no
// longer frees it under the mixer.
TEST_F(Recording, ARecordedBufferMadeASoundOutlivesItsEvent)
{
    Audio_GetRecorderCount();
    Audio_StartRecording(0);
    Feed(Signal(3 * 2000));
    Audio_Tick();
    // The event is still waiting in the queue. Its buffer id is read from there because TakeEvents
    // would free the buffer before a sound could be made of it.
    ASSERT_NE(g_pHttpHead, nullptr);
    const int32_t buffer = static_cast<const AsyncMapEvent*>(g_pHttpHead->m_pUserData)->buffer;
    const int32_t sound = Audio_CreateBufferSound(buffer, 4, 16000, 0, 0, 0);
    ASSERT_GE(sound, kBufferSoundBase);
    // Delivering the event would normally free its buffer; the sound made above is what keeps it.
    TakeEvents();
    ASSERT_NE(GetIBuffer(buffer), nullptr);
    EXPECT_GT(Audio_PlaySound(sound, 1, 0), BASE_SOUND_INDEX);
    world.Render(512);
    // The sound goes first, since it plays from the buffer. The buffer is then freed by hand
    // because its event no longer does so.
    EXPECT_EQ(Audio_FreeBufferSound(sound), 1);
    FreeIBuffer(buffer);
}
