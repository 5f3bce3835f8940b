// Sounds scripts make at run time: buffer sounds over script buffers (made, heard, held, freed),
// play queues with their events, and streams of files named at run time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/OggSync.h"
#include "support/AudioWorld.h"
#include "support/Raised.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
// The device runs at 44100 Hz in stereo float, so sounds made at that rate are mixed without
// resampling and the output can be compared with the source samples one by one.
class RunTimeSounds : public ::testing::Test
{
protected:
    void SetUp() override { Audio_Tick(); }
    void TearDown() override
    {
        // Sounds read the script buffers' bytes in place, so they must be gone before the buffers
        // are freed.
        Audio_Quit();
        FreeAllBuffers();
    }
    // Asks the mixer's buffer and not the sound's own record, so it shows what was really handed
    // over. The sound must exist.
    ALint BufferValue(int32_t soundId, ALenum param)
    {
        ALint value = -1;
        alGetBufferi(Audio_GetSound(soundId)->m_mixerBuffer, param, &value);
        return value;
    }

    AudioWorld world{{AL_FORMAT_STEREO_FLOAT32, 44100}};
};
} // namespace

TEST_F(RunTimeSounds, BufferSoundArguments)
{
    const int32_t hundred = ScriptBuffer(std::vector<uint8_t>(100, 0x80));
    // This has to be the second buffer made, because the expected line below calls it buffer 1.
    const int32_t empty = CreateBuffer(16, eBuffer_Format_Grow, 1);
    // A 16-bit stereo frame takes 4 bytes and 101 is not a multiple of 4, so the mixer rejects the
    // data with AL_INVALID_VALUE (40963) after the sound's own checks have passed.
    const int32_t odd = ScriptBuffer(std::vector<uint8_t>(101, 0));
    // A negative offset counts as 0, a length of 0 takes the rest of the buffer, and the rate is
    // held to 1000..48000, so 500 becomes 1000 and 96000 becomes 48000. Offset 50 with length 60
    // needs 110 bytes of 100 and is refused, not shortened. A bad format or channel value raises a
    // runtime error; the other refusals only print and return -1.
    const struct
    {
        int32_t buffer, format, rate, offset, length, channels;
        int32_t bytes;       // the mixer buffer's size, or -1 when refused
        int32_t frequency;   // the mixer buffer's rate
        const char* raised;  // the runtime error
        const char* printed; // the debug console
    } cases[] = {
        {hundred, 4, 22050, -10, 0, 0, 100, 22050, "", ""},
        {hundred, 1, 500, 0, 0, 1, 100, 1000, "", ""},
        {hundred, 4, 96000, 20, 60, 2, 60, 48000, "", ""},
        {hundred, 4, 22050, 50, 60, 0, -1, 0, "",
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 50 length 60"},
        {hundred, 2, 22050, 0, 0, 0, -1, 0,
         "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", ""},
        {hundred, 4, 22050, 0, 0, 3, -1, 0,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", ""},
        {hundred, 4, 22050, 0, 0, -1, -1, 0,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", ""},
        {99, 4, 22050, 0, 0, 0, -1, 0, "", "audio_create_buffer_sound: Invalid buffer id: 99\n"},
        {empty, 4, 22050, 0, 0, 0, -1, 0, "",
         "audio_create_buffer_sound: not queueing data, buffer 1 is empty\n"},
        {odd, 4, 22050, 0, 0, 1, -1, 0, "",
         "OpenAL error: 40963 (Audio_CreateBufferSound(2))\naudio_create_buffer_sound: can't create buffer "
         "from "
         "this data - please check the parameters"},
    };
    for (const auto& c : cases)
    {
        world.console.text.clear();
        // A raised error leaves the lambda before it assigns, so the -1 set here is what the
        // refused cases see.
        int32_t id = -1;
        EXPECT_EQ(Raised(
                      [&] {
                          id = Audio_CreateBufferSound(c.buffer, c.format, c.rate, c.offset, c.length,
                                                       c.channels);
                      }),
                  c.raised)
            << c.offset << " " << c.channels;
        EXPECT_EQ(world.console.text, c.printed);
        if (c.bytes < 0)
        {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, kBufferSoundBase);
        EXPECT_EQ(BufferValue(id, AL_SIZE), c.bytes);
        EXPECT_EQ(BufferValue(id, AL_FREQUENCY), c.frequency);
        EXPECT_FALSE(Audio_Exists(id)) << "buffer sounds are not assets";
    }
    // Refusals leave no record: the three sounds made took the first three slots.
    EXPECT_EQ(Audio_GetSound(kBufferSoundBase + 3), nullptr);
    // Each sound made over the buffer counts as one user of it, and the refused attempts on the
    // same buffer left nothing in the count.
    EXPECT_EQ(GetIBuffer(hundred)->m_OtherUsers.load(), 3);
}

TEST_F(RunTimeSounds, LengthCountsFramesOfTheFormat)
{
    // The 88200 bytes divide by the frame size and then by 44100: 2-byte frames, whether 16-bit
    // mono or 8-bit stereo, last 1 second, and 4-byte frames half a second.
    const int32_t second = ScriptBuffer(std::vector<uint8_t>(88200, 0x80));
    EXPECT_FLOAT_EQ(Audio_SoundLength(Audio_CreateBufferSound(second, 4, 44100, 0, 0, 0)), 1.0f)
        << "s16 mono";
    EXPECT_FLOAT_EQ(Audio_SoundLength(Audio_CreateBufferSound(second, 1, 44100, 0, 0, 1)), 1.0f)
        << "u8 stereo";
    EXPECT_FLOAT_EQ(Audio_SoundLength(Audio_CreateBufferSound(second, 4, 44100, 0, 0, 1)), 0.5f)
        << "s16 stereo";
}

// The mixer reads the script buffer's bytes where they lie: what a sound plays is its samples x
// its gain, a write in place is heard, and the buffer cannot move or go while the sound exists.
TEST_F(RunTimeSounds, ABufferSoundPlaysTheBuffersBytesInPlace)
{
    std::vector<int16_t> samples = RampSamples(4410, -900);
    const int32_t bufferId = ScriptBuffer(Samples16(samples));
    const int32_t sound = Audio_CreateBufferSound(bufferId, 4, 44100, 0, 0, 0);
    Audio_SoundGain(sound, 0.5f, 0);
    const int32_t voice = Audio_PlaySound(sound, 1, 0);
    ASSERT_GT(voice, BASE_SOUND_INDEX);

    IBuffer* buffer = GetIBuffer(bufferId);
    // Resize returns the size in force afterwards, here still 4410 samples x 2 bytes. Growing
    // could move the storage while the mixer holds a pointer into it.
    EXPECT_EQ(buffer->Resize(100000), 8820) << "a resize is refused";
    EXPECT_NE(world.console.text.find("Buffer storage read by 1 sounds: it cannot be moved\n"),
              std::string::npos);
    // At the end of the buffer even two bytes need more room, so this write would have to grow it.
    buffer->Seek(eBuffer_End, 0);
    const int16_t more = 5;
    EXPECT_EQ(buffer->Write(&more, 2, 1), 0) << "so is a write that grows it";
    // A write in place is heard.
    const int16_t loud = 20000;
    // Byte 2000 is sample 1000. The sound was started before this change, so hearing it proves
    // that no copy was taken when the sound was made or played.
    std::memcpy(buffer->GetData() + 2 * 1000, &loud, 2);
    samples[1000] = loud;

    // The render runs 90 frames past the sound's 4410, so its end is covered as well. A result of
    // -1 means no mismatch.
    EXPECT_EQ(CentredMismatch(world.Render(4500), samples, 0.5f), -1);
    // The script's own delete call is refused too, as the sound still counts as a user of the
    // buffer.
    EXPECT_EQ(CallRow("buffer_delete", {Real(bufferId)}).error,
              "Cannot delete buffer, it's in use by 1 others");

    EXPECT_EQ(Audio_FreeBufferSound(sound), 1);
    // A second free finds no sound and returns 0. It must not lower the user count again, which is
    // checked next to be exactly 0.
    EXPECT_EQ(Audio_FreeBufferSound(sound), 0);
    EXPECT_EQ(buffer->m_OtherUsers.load(), 0);
    EXPECT_EQ(buffer->Resize(100000), 100000) << "given back";
}

// Three buffers queued and played: one event 74 each as it plays out, in order, with the script
// buffer it came from; the queue's output is the three in turn.
TEST_F(RunTimeSounds, AQueuePlaysItsBuffersInTurnAndAnnouncesEach)
{
    world.console.text.clear();
    // Queues have an id range of their own that starts at 200000, apart from buffer sounds and
    // streams.
    const int32_t queue = Audio_CreatePlayQueue(4, 44100, 0);
    EXPECT_EQ(queue, kQueueSoundBase);
    EXPECT_EQ(world.console.text, "create queue 200000\n");
    std::vector<int16_t> all;
    std::vector<int32_t> buffers;
    int32_t voice = 0;
    // Three ramps with different starts, so buffers played in the wrong order would show in the
    // output.
    for (int16_t start : {-3000, 100, 2500})
    {
        const std::vector<int16_t> part = RampSamples(441, start);
        all.insert(all.end(), part.begin(), part.end());
        buffers.push_back(ScriptBuffer(Samples16(part)));
        // The queue takes its voice with the first buffer queued, before it is played, and later
        // buffers join that same voice.
        const int32_t queued = Audio_QueueBufferSound(queue, buffers.back(), 0, 0);
        EXPECT_GT(queued, BASE_SOUND_INDEX);
        if (voice != 0)
        {
            EXPECT_EQ(queued, voice) << "one voice for the queue";
        }
        voice = queued;
    }
    // A queue has no length of its own, even with three buffers waiting in it.
    EXPECT_FLOAT_EQ(Audio_SoundLength(queue), 0.0f);
    EXPECT_GT(Audio_PlaySound(queue, 1, 0), BASE_SOUND_INDEX);
    EXPECT_EQ(Audio_PlaySound(queue, 1, 0), -1) << "a playing queue plays on";

    std::vector<float> out;
    std::vector<PostedEvent> events;
    // A block of 441 frames is exactly one buffer, so one more buffer has played out at each tick
    // and the event count goes 1, 2, 3. The fourth block runs past the end and must add neither
    // sound nor an event.
    for (int block = 0; block < 4; ++block)
    {
        const std::vector<float> part = world.Render(441);
        out.insert(out.end(), part.begin(), part.end());
        Audio_Tick();
        for (PostedEvent& event : TakeEvents())
            events.push_back(std::move(event));
        EXPECT_EQ(events.size(), size_t(std::min(block + 1, 3))) << block;
    }
    EXPECT_EQ(CentredMismatch(out, all, 1.0f), -1);
    ASSERT_EQ(events.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(events[k].subtype, 74);
        // A queue_shutdown of 0 marks a buffer that played out; freeing the queue sends 1 instead.
        EXPECT_EQ(events[k].values,
                  (std::map<std::string, std::string>{{"queue_id", "200000"},
                                                      {"buffer_id", std::to_string(buffers[k])},
                                                      {"queue_shutdown", "0"}}));
        EXPECT_EQ(GetIBuffer(buffers[k])->m_OtherUsers.load(), 0)
            << "each buffer sound freed as it played out";
    }
}

TEST_F(RunTimeSounds, FreeingAQueueReleasesWhatIsStillQueued)
{
    const int32_t queue = Audio_CreatePlayQueue(1, 22050, 1);
    const int32_t a = ScriptBuffer(std::vector<uint8_t>(400, 0x90));
    const int32_t b = ScriptBuffer(std::vector<uint8_t>(400, 0x70));
    const int32_t voice = Audio_QueueBufferSound(queue, a, 0, 0);
    Audio_QueueBufferSound(queue, b, 0, 0);
    // The queue was never played and no tick follows, so both events are posted by the call
    // itself, in queue order.
    EXPECT_EQ(Audio_FreePlayQueue(queue), 1);
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(events[k].values,
                  (std::map<std::string, std::string>{{"queue_id", "200000"},
                                                      {"buffer_id", std::to_string(k ? b : a)},
                                                      {"queue_shutdown", "1"}}));
    EXPECT_EQ(GetIBuffer(a)->m_OtherUsers.load() + GetIBuffer(b)->m_OtherUsers.load(), 0);
    // The buffer sounds made inside Audio_QueueBufferSound are freed along with the queue, so the
    // first slot is empty again.
    EXPECT_EQ(Audio_GetSound(kBufferSoundBase), nullptr);
    EXPECT_FALSE(AudioWorld::Voice(voice)->m_active);
    // The mixer source must let go of its buffers as well, or it would still refer to storage
    // whose script buffers are no longer held.
    EXPECT_EQ(world.Geti(AudioWorld::Source(voice), AL_BUFFERS_QUEUED), 0);
    // Both an id already freed and one that never named a queue give 0 and change nothing.
    EXPECT_EQ(Audio_FreePlayQueue(queue), 0);
    EXPECT_EQ(Audio_FreePlayQueue(12), 0);
}

TEST_F(RunTimeSounds, QueueArgumentsAndLines)
{
    EXPECT_EQ(Raised([] { Audio_CreatePlayQueue(4, 44100, 3); }),
              "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
    EXPECT_EQ(Raised([] { Audio_CreatePlayQueue(8, 44100, 0); }),
              "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
    // A queue's rate has the same lower limit as a buffer sound's: 100 becomes 1000.
    const int32_t queue = Audio_CreatePlayQueue(4, 100, 0);
    EXPECT_EQ(Audio_GetSound(queue)->m_sampleRate, 1000);
    world.console.text.clear();
    // The queue is checked before the buffer: no script buffer has been made yet, but only the
    // queue's line is printed. With a good queue and a bad buffer the next call prints two lines,
    // one from making the buffer sound and one from queueing the -1 that came back.
    EXPECT_EQ(Audio_QueueBufferSound(queue + 1, 0, 0, 0), -1);
    EXPECT_EQ(Audio_QueueBufferSound(queue, 77, 0, 0), -1);
    EXPECT_EQ(world.console.text, "audio_queue_buffer_sound : Invalid queue id: 200001\n"
                                  "audio_create_buffer_sound: Invalid buffer id: 77\n"
                                  "audio_queue_buffer_sound : Invalid buffer sound id: -1\n");
    // A queue whose voice was taken by another sound takes a new one.
    const int32_t first = Audio_QueueBufferSound(queue, ScriptBuffer(std::vector<uint8_t>(64, 1)), 0, 0);
    // Writing another sound's id into the voice stands for the voice having been taken over. The
    // queue must notice the mismatch and not add its buffer to a voice that is no longer its own.
    AudioWorld::Voice(first)->m_soundId = 5;
    const int32_t second = Audio_QueueBufferSound(queue, ScriptBuffer(std::vector<uint8_t>(64, 1)), 0, 0);
    EXPECT_NE(second, first);
    // The queue remembers the new voice, so later buffers go there.
    EXPECT_EQ(Audio_GetSound(queue)->m_pQueueVoice, AudioWorld::Voice(second));
}

TEST_F(RunTimeSounds, StreamsOfFilesNamedAtRunTime)
{
    TempFolder save, bundle;
    LoadSave::SetSaveFolder(save.Path().c_str());
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    const std::vector<uint8_t> ogg = OggFixture("shortmono22k");
    bundle.WriteFile("tune.ogg", std::string(ogg.begin(), ogg.end()));
    // Neither text is Ogg data. That is enough here, because making a stream only looks for the
    // file and does not decode it.
    bundle.WriteFile("both.ogg", "bundle");
    save.WriteFile("both.ogg", "save");

    world.console.text.clear();
    EXPECT_EQ(Audio_DestroyStream(300000), -1);
    EXPECT_EQ(world.console.text, "") << "a stream id naming no stream is refused silently";
    // 7 lies below the stream range and 400001 above it, so both are reported, unlike 300000,
    // which is in range but empty.
    EXPECT_EQ(Audio_DestroyStream(7), -1);
    EXPECT_EQ(Audio_DestroyStream(400001), -1);
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_EQ(world.console.text, "audio_destroy_stream : Invalid stream id: 7\n"
                                  "audio_destroy_stream : Invalid stream id: 400001\n"
                                  "audio_create_stream : could not file file 'missing.ogg'\n");

    world.console.text.clear();
    const int32_t tune = Audio_CreateStream("tune.ogg");
    const int32_t both = Audio_CreateStream("both.ogg");
    EXPECT_EQ(world.console.text, "create stream 300000\ncreate stream 300001\n");
    EXPECT_EQ(Audio_GetSound(both)->m_resolvedPath, save / "both.ogg") << "the save area first";
    EXPECT_EQ(Audio_GetSoundType(tune), 1);
    EXPECT_TRUE(Audio_Exists(tune));
    EXPECT_FLOAT_EQ(Audio_SoundLength(tune), 0.1f);

    const int32_t voice = Audio_PlaySound(tune, 1, 1);
    // Starting a stream only hands it over; the streaming pass opens the file and fills the voice.
    world.Pass();
    EXPECT_TRUE(Audio_SoundIsPlaying(voice));
    // Destroying takes effect in two stages. The id stops resolving at once, but the record stays
    // because the streaming side may still be reading from it. After the pass has taken the stop,
    // the tick can release the record.
    EXPECT_EQ(Audio_DestroyStream(tune), 1);
    EXPECT_EQ(Audio_GetSound(tune), nullptr) << "resolves to nothing from now on";
    EXPECT_NE(g_AudioStreamSounds[0], nullptr) << "kept while its slot still plays";
    world.Pass(); // the streaming thread takes the stop
    Audio_Tick();
    EXPECT_EQ(g_AudioStreamSounds[0], nullptr);
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    // Ids are reused with their slots, so an id kept after its stream was destroyed can come to
    // name a different stream.
    EXPECT_EQ(Audio_CreateStream("tune.ogg"), tune) << "the first empty slot";

    // The folders are global settings, so they are reset to keep later tests from looking in this
    // test's folders.
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}

// A stream's file in the save area swapped, after the stream was made, for a link to a file
// outside the area: none of the stream's three readers (its length, a streaming slot, a sync
// group's track) reads what the link names; each fails as for a missing file. A regular file
// beside it plays.
TEST_F(RunTimeSounds, AStreamsFileSwappedForALinkOutOfTheSaveAreaIsNotRead)
{
    TempFolder save, bundle, outside;
    LoadSave::SetSaveFolder(save.Path().c_str());
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    const std::vector<uint8_t> ogg = OggFixture("shortmono22k");
    const std::string bytes(ogg.begin(), ogg.end());
    save.WriteFile("kept.ogg", bytes);
    save.WriteFile("swapped.ogg", bytes);
    // The link's target holds the same valid Ogg bytes as the other files, so a failure below can
    // come only from the link and not from bad data.
    outside.WriteFile("secret.ogg", bytes);
    // Both streams are made while their files are regular ones, so their paths are already
    // resolved when the swap happens. Checking the path only at creation would not be enough.
    const int32_t kept = Audio_CreateStream("kept.ogg");
    const int32_t swapped = Audio_CreateStream("swapped.ogg");
    ASSERT_GE(kept, 0);
    ASSERT_GE(swapped, 0);
    // The regular file has to be removed first, because symlink fails when the name already
    // exists.
    ASSERT_EQ(std::remove((save / "swapped.ogg").c_str()), 0);
    ASSERT_EQ(symlink((outside / "secret.ogg").c_str(), (save / "swapped.ogg").c_str()), 0);

    // The untouched file is the control: it shows that the save area and the Ogg data work, so the
    // 0 for the other stream is due to the link.
    EXPECT_FLOAT_EQ(Audio_SoundLength(kept), 0.1f);
    EXPECT_EQ(Audio_SoundLength(swapped), 0.0f) << "the length is not read through the link";

    world.console.text.clear();
    const int32_t keptVoice = Audio_PlaySound(kept, 1, 0);
    const int32_t swappedVoice = Audio_PlaySound(swapped, 1, 0);
    // Opening happens in the streaming pass, so Audio_PlaySound itself cannot report the failure.
    // The pass and the tick have to run before the two voices differ.
    world.Pass();
    Audio_Tick();
    EXPECT_TRUE(Audio_SoundIsPlaying(keptVoice));
    EXPECT_FALSE(Audio_SoundIsPlaying(swappedVoice)) << "no slot streams through the link";
    EXPECT_NE(world.console.text.find("Could not open Ogg file " + (save / "swapped.ogg")), std::string::npos)
        << world.console.text;

    const int32_t group = Audio_CreateSyncGroup(false);
    // Joining the group succeeds even for this stream, as the track's file is not opened until the
    // group's thread runs.
    EXPECT_EQ(Audio_PlayInSyncGroup(group, swapped), 0);
    Audio_StartSyncGroup(group);
    COggSyncThread* thread = g_OggAudio.SyncGroup(group);
    // The thread is stepped by hand to keep the outcome repeatable. With its only track unable to
    // open, it has nothing to play and asks to leave on the second pass.
    thread->Pass();
    EXPECT_EQ(thread->Pass(), COggSyncThread::PassEnd::Leave) << "no track opens through the link";

    // The kept stream is stopped, and the pass and tick let the streaming side take the stop
    // before the folders are reset.
    Audio_StopSound(keptVoice);
    world.Pass();
    Audio_Tick();
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}
