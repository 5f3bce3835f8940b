// Ogg sounds: streamed from memory and from files by streaming passes the test runs itself, so
// the device's output can be compared frame for frame with the files decoded directly; whole-file
// decoding; track positions of streams; damaged data of every kind; the threads' source slots and
// the memory reader.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "Files/IO/LoadSave.h"
#include "support/AudioWorld.h"
#include "support/TempFolder.h"

namespace
{
// Gain of a source panned at the listener on each of the two outputs, 1/sqrt(2). These sources are
// not set unpanned, so every expected sample carries this factor on top of the sound's own gain.
constexpr float kCentre = 0.70710678f;

// Streaming passes and device blocks of 1024 frames, as a frame loop and an audio thread take
// turns, until `frames` frames are out (one float per output).
std::vector<float> Stream(AudioWorld& world, int frames)
{
    // The pass comes before the render so that the queue holds data when the device reads it. The
    // device runs in whole blocks even when fewer frames are asked for: 20000 frames render 20
    // blocks, 20480 frames, and the last 480 are cut from the result. A following call goes on
    // after the cut frames, and position checks have to count them.
    std::vector<float> out;
    while (out.size() < size_t(frames) * 2)
    {
        world.Pass();
        const std::vector<float> block = world.Render(1024);
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(size_t(frames) * 2);
    return out;
}

// The first frame where the output differs from the decoded samples x gain on each output (a mono
// source feeds both), or -1.
int64_t FirstMismatch(const std::vector<float>& out, const std::vector<int16_t>& decoded, int channels,
                      float gain)
{
    // Frames past the end of the decoded data are expected to be silent, so asking for more output
    // than the file holds also checks that nothing follows its end.
    const int64_t frames = int64_t(out.size() / 2);
    for (int64_t n = 0; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
        {
            // Index into the interleaved samples. For mono both outputs read sample n; for stereo,
            // output c of frame n reads 2n + c.
            const size_t at = size_t(n) * size_t(channels) + size_t(channels == 1 ? 0 : c);
            const float sample = at < decoded.size() ? float(decoded[at]) / 32768.0f : 0.0f;
            if (std::fabs(out[size_t(n) * 2 + size_t(c)] - sample * kCentre * gain) > 1e-6f) return n;
        }
    return -1;
}

// Compares with exact zero, without a tolerance: a paused or stopped source must add nothing at
// all to the output.
bool Silent(const std::vector<float>& out)
{
    for (float v : out)
        if (v != 0.0f) return false;
    return true;
}

// Lines of the debug console that report a fault (the decoding notice is not one).
int ErrorLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    int count = 0;
    // rfind with position 0 matches only at the start of the line, so a fault that merely mentions
    // the notice's words further on is still counted.
    while (std::getline(in, line))
        count += line.rfind("Decoding ogg", 0) == 0 ? 0 : 1;
    return count;
}

// A world whose bundle folder holds files streamed sounds open, with one sound of `kind` over
// `bytes` (as its data entry, or as the bundle file "music.ogg").
class StreamWorld : public AudioWorld
{
public:
    // The device runs at the rate given here. Tests that compare samples pass the fixture's own
    // rate, so that no resampling comes between the decoded data and the output.
    explicit StreamWorld(int rate = 44100) : AudioWorld({AL_FORMAT_STEREO_FLOAT32, uint32_t(rate)})
    {
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        Audio_Tick();
    }
    // The folder is reset in the destructor's body, which runs before the member `bundle` is
    // destroyed, so the loader is not left with the path of a folder that is gone.
    ~StreamWorld() { LoadSave::SetBundleFolder(nullptr); }

    bool LoadSound(int32_t kind, const std::vector<uint8_t>& bytes, float gain = 1.0f)
    {
        // A streamed file gets an empty data entry and its bytes go into the bundle under the
        // sound's name. The other kinds carry the bytes in the data entry itself and write no
        // file.
        PackSound sound = Sound("music.ogg", kind, 0, 0, gain);
        if (kind == kPackSoundOggFile)
        {
            bundle.WriteFile("music.ogg", std::string(bytes.begin(), bytes.end()));
            return Load({std::nullopt, {sound}, {std::nullopt}});
        }
        return Load({std::nullopt, {sound}, {bytes}});
    }

    TempFolder bundle;
};

const char* KindName(int32_t kind)
{
    return kind == kPackSoundOggFile ? "file" : kind == kPackSoundOggMemory ? "memory" : "decoded";
}
} // namespace

TEST(Streams, OutputEqualsTheFileDecodedDirectly)
{
    const struct
    {
        const char* fixture;
        int32_t kind;
        int rate;
    } cases[] = {{"mono44k", kPackSoundOggMemory, 44100},   {"mono44k", kPackSoundOggFile, 44100},
                 {"stereo44k", kPackSoundOggMemory, 44100}, {"stereo44k", kPackSoundOggFile, 44100},
                 {"stereo22k", kPackSoundOggMemory, 22050}, {"mono44k", kPackSoundOggDecoded, 44100}};
    for (const auto& c : cases)
    {
        // A new world for each case, at the fixture's rate: 22050 for "stereo22k", 44100 for the
        // others.
        StreamWorld world(c.rate);
        const std::vector<uint8_t> bytes = OggFixture(c.fixture);
        int channels = 0;
        const std::vector<int16_t> decoded = DecodeDirect(bytes, &channels);
        ASSERT_TRUE(world.LoadSound(c.kind, bytes, 0.8f));
        const int32_t voice = Audio_PlaySound(0, 1, 0);
        ASSERT_GT(voice, BASE_SOUND_INDEX);
        const int frames = int(decoded.size()) / channels;
        // The 3000 extra frames run past the end of the sound and must be silent. By then the
        // source has run dry, and the tick that follows retires the voice.
        const std::vector<float> out = Stream(world, frames + 3000);
        EXPECT_EQ(FirstMismatch(out, decoded, channels, 0.8f), -1) << c.fixture << " " << KindName(c.kind);
        Audio_Tick();
        EXPECT_FALSE(Audio_SoundIsPlaying(voice)) << c.fixture << " " << KindName(c.kind);
        // Whole-file decoding writes a notice to the console, so only the streamed kinds must
        // leave it empty.
        EXPECT_TRUE(world.console.text.empty() || c.kind == kPackSoundOggDecoded) << world.console.text;
    }
}

TEST(Streams, ALoopingStreamGoesOnAsTheDecodeRewoundToItsStart)
{
    for (const int32_t kind : {kPackSoundOggMemory, kPackSoundOggFile})
    {
        StreamWorld world;
        const std::vector<uint8_t> bytes = OggFixture("stereo44k");
        // The reference holds the decode followed by its repeat from the start. Comparing across
        // the join shows that no frame is lost, doubled or silent where the stream rewinds.
        const std::vector<int16_t> twice = DecodeDirect(bytes, nullptr, 1);
        ASSERT_TRUE(world.LoadSound(kind, bytes));
        const int32_t voice = Audio_PlaySound(0, 1, 1);
        const std::vector<float> out = Stream(world, int(twice.size() / 2));
        EXPECT_EQ(FirstMismatch(out, twice, 2, 1.0f), -1) << KindName(kind);
        Audio_Tick();
        EXPECT_TRUE(Audio_SoundIsPlaying(voice));
        // Looping positions wrap at the length (the blocks rendered are whole blocks of 1024).
        Stream(world, 44100 / 2);
        // The divisions inside the cast are integer ones and round each call up to whole blocks.
        // For two passes of 3 s, 264600 frames give 259 blocks and 22050 give 22: 281 x 1024 =
        // 287744 frames, or 6.525 s, which wraps at 3 s to 0.525.
        const double rendered = double((twice.size() / 2 + 1023) / 1024 + (44100 / 2 + 1023) / 1024) * 1024;
        EXPECT_NEAR(Audio_GetTrackPos(voice), std::fmod(rendered / 44100.0, 3.0), 1e-4) << KindName(kind);
    }
}

TEST(Streams, AStreamShorterThanABlockQueuesOneBufferAndEnds)
{
    StreamWorld world(22050);
    const std::vector<uint8_t> bytes = OggFixture("shortmono22k");
    ASSERT_TRUE(world.LoadSound(kPackSoundOggMemory, bytes));
    const int32_t voice = Audio_PlaySound(0, 1, 0);
    world.Pass();
    // The whole sound fits into one buffer, so the first pass must not queue a second, empty one.
    EXPECT_EQ(world.Geti(AudioWorld::Source(voice), AL_BUFFERS_QUEUED), 1);
    const std::vector<float> out = Stream(world, 4096);
    EXPECT_EQ(FirstMismatch(out, DecodeDirect(bytes), 1, 1.0f), -1);
    // The source has run out of data, but the voice counts as playing until a tick notices it.
    // Only then are both the voice and its active flag released.
    EXPECT_TRUE(Audio_SoundIsPlaying(voice));
    Audio_Tick();
    EXPECT_FALSE(Audio_SoundIsPlaying(voice));
    EXPECT_FALSE(AudioWorld::Voice(voice)->m_active);
}

TEST(Streams, StartOffsetsAndSeeks)
{
    StreamWorld world;
    const std::vector<uint8_t> bytes = OggFixture("stereo44k");
    const std::vector<int16_t> decoded = DecodeDirect(bytes);
    ASSERT_TRUE(world.LoadSound(kPackSoundOggMemory, bytes));
    // Given a sound index instead of a voice, the position is the offset at which later plays of
    // that sound start.
    Audio_SetTrackPos(0, 2.5f);
    EXPECT_EQ(Audio_GetTrackPos(0), 2.5f);
    const int32_t voice = Audio_PlaySound(0, 1, 0);
    world.Pass();
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 2.5f);
    // 2.5 s x 44100 = 110250 frames, times two samples a frame.
    const std::vector<int16_t> from2500(decoded.begin() + 2 * 110250, decoded.end());
    std::vector<float> out = Stream(world, 4096);
    EXPECT_EQ(FirstMismatch(out, from2500, 2, 1.0f), -1);

    // A seek of a paused stream leaves it paused, at the new place.
    Audio_PauseSound(voice);
    // The seek has to move the stream without restarting the source. The silent blocks after it
    // would show a wrong restart, and the position must stay at 1.0 because a paused source
    // consumes nothing.
    Audio_SetTrackPos(voice, 1.0f);
    out = Stream(world, 2048);
    EXPECT_TRUE(Silent(out));
    EXPECT_EQ(world.Geti(AudioWorld::Source(voice), AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(voice), 1.0f);
    Audio_ResumeSound(voice);
    out = Stream(world, 20000);
    const std::vector<int16_t> from1000(decoded.begin() + 2 * 44100, decoded.end());
    EXPECT_EQ(FirstMismatch(out, from1000, 2, 1.0f), -1);
    // 20000 frames were asked for but 20 blocks rendered, so the position moved on by 20480
    // frames: 1 + 0.464 s.
    EXPECT_NEAR(Audio_GetTrackPos(voice), 1.0f + 20480.0f / 44100.0f, 1e-4f);
}

TEST(Streams, ANonLoopingPositionNeverPassesTheLength)
{
    StreamWorld world;
    ASSERT_TRUE(world.LoadSound(kPackSoundOggMemory, OggFixture("mono44k")));
    const int32_t voice = Audio_PlaySound(0, 1, 0);
    EXPECT_EQ(Audio_SoundLength(0), 3.0f);
    float last = 0.0f;
    while (Audio_SoundIsPlaying(voice))
    {
        Stream(world, 1024);
        Audio_Tick();
        // The tick may just have retired the voice. Its position is then no longer that of a
        // playing sound and must not enter the comparisons.
        if (!Audio_SoundIsPlaying(voice)) break;
        const float position = Audio_GetTrackPos(voice);
        EXPECT_LE(position, 3.0f);
        EXPECT_GE(position, last);
        last = position;
    }
    // A block is about 0.023 s, so the last reading has to lie close to the end. A position that
    // stuck early would satisfy the two bounds above but fail here.
    EXPECT_GT(last, 2.9f);
}

// Damaged data never crashes or hangs: the voice is retired within two ticks of its start with
// one line naming the fault, and a file cut mid-stream plays what it holds.
TEST(Streams, DamagedData)
{
    const std::vector<uint8_t> good = OggFixture("stereo44k");
    const std::vector<OggPage> pages = OggPages(good);
    // Pages 2 and 3 are damaged below; the count makes sure that they exist and that good data
    // follows page 3.
    ASSERT_GE(pages.size(), 5u);
    const size_t audio = pages[2].offset; // the first page of sound after the two header pages
    std::vector<uint8_t> random(1000);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 generator(37);
    for (uint8_t& byte : random)
        byte = uint8_t(generator());
    std::vector<uint8_t> corrupted = good;
    // Each Ogg page carries a checksum, so one inverted byte spoils page 3 as a whole while the
    // pages around it stay readable.
    corrupted[pages[3].offset + 200] ^= 0xFF;
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool audible; // some sound comes out
    } forms[] = {
        {"empty", {}, false},
        {"random bytes", random, false},
        {"headers only", {good.begin(), good.begin() + long(audio)}, false},
        {"cut after the headers", {good.begin(), good.begin() + long(audio) + 100}, false},
        {"cut mid-stream", {good.begin(), good.begin() + long(pages[3].offset) + 1000}, true},
        {"a corrupted page", corrupted, true},
    };
    for (const auto& form : forms)
        for (const int32_t kind : {kPackSoundOggDecoded, kPackSoundOggMemory, kPackSoundOggFile})
            for (const int32_t loop : {0, 1})
            {
                const std::string what =
                    std::string(form.what) + ", " + KindName(kind) + (loop ? ", looping" : "");
                // Each of the 36 combinations of form, kind and looping gets its own world, so
                // console lines and voices do not carry over.
                StreamWorld world;
                ASSERT_TRUE(world.LoadSound(kind, form.bytes)) << what;
                const int32_t voice = Audio_PlaySound(0, 1, loop);
                ASSERT_GT(voice, BASE_SOUND_INDEX) << what;
                bool heard = false;
                int ticks = 0;
                // The limit keeps a looping voice from running for ever. 200 blocks are 204800
                // frames, about 4.6 s, more than one play of the 3 s sound needs.
                while (Audio_SoundIsPlaying(voice) && ticks < 200)
                {
                    // The render stands on the left of the || on purpose: the other way round, it
                    // would be skipped once something was heard, and the stream would stop
                    // advancing.
                    heard = !Silent(Stream(world, 1024)) || heard;
                    Audio_Tick();
                    ++ticks;
                }
                EXPECT_EQ(heard, form.audible) << what;
                const bool loopsForEver = loop && form.audible && std::string(form.what) == "cut mid-stream";
                // An inaudible form must end within two ticks: 5 ticks would be compared with 2
                // and fail, 1 with itself and pass. The cut stream in a loop must reach the limit
                // of 200. Other audible forms are compared with their own count, which leaves
                // their length open.
                const int expectedTicks = loopsForEver ? 200 : form.audible ? ticks : std::min(ticks, 2);
                EXPECT_EQ(ticks, expectedTicks) << what;
                const int lines = ErrorLines(world.console.text);
                const bool silentFault = kind == kPackSoundOggDecoded && form.bytes.empty();
                // Audible forms may log one line or none, inaudible ones exactly one. The
                // exception is an empty sound decoded whole, which ends without a line.
                EXPECT_EQ(lines, form.audible  ? std::min(lines, 1)
                                 : silentFault ? 0
                                               : 1)
                    << what << ":\n"
                    << world.console.text;
            }
}

TEST(Streams, MoreThanTwoChannelsAreRefused)
{
    for (const int32_t kind : {kPackSoundOggDecoded, kPackSoundOggMemory})
    {
        StreamWorld world;
        // Loading accepts the file; the refusal shows as a console line and a voice that is gone
        // after the next tick. The two kinds word the line differently.
        ASSERT_TRUE(world.LoadSound(kind, OggFixture("three44k")));
        const int32_t voice = Audio_PlaySound(0, 1, 0);
        Stream(world, 1024);
        Audio_Tick();
        EXPECT_FALSE(Audio_SoundIsPlaying(voice)) << KindName(kind);
        const std::string line = kind == kPackSoundOggDecoded
                                     ? "Error -130 opening ogg stream for music.ogg\n"
                                     : "(0): ov_open_callbacks error -130\n";
        EXPECT_NE(world.console.text.find(line), std::string::npos) << world.console.text;
    }
}

// A stream marked for destruction goes at the first tick after no slot plays it.
TEST(Streams, AStreamMarkedForDestructionGoesOnceItsSlotIsIdle)
{
    StreamWorld world;
    world.bundle.WriteFile("stream.ogg",
                           []
                           {
                               const std::vector<uint8_t> bytes = OggFixture("mono44k");
                               return std::string(bytes.begin(), bytes.end());
                           }());
    auto stream = std::make_unique<cAudio_Sound>();
    // The entry is built by hand, with both names set to the full path of the file in the bundle.
    stream->m_streamedFromFile = stream->m_compressed = true;
    stream->m_fileName = stream->m_resolvedPath = world.bundle / "stream.ogg";
    g_AudioStreamSounds.push_back(std::move(stream));
    // Entry 0 of the stream list is played as kStreamSoundBase + 0. It loops, so that it does not
    // end by itself before the mark is tested.
    const int32_t voice = Audio_PlaySound(kStreamSoundBase, 1, 1);
    Stream(world, 2048);
    g_AudioStreamSounds[0]->m_destroyPending = true;
    Audio_Tick();
    ASSERT_NE(g_AudioStreamSounds[0], nullptr) << "still played";
    // Stopping takes two sides: this call only asks for it, and the streaming pass carries it out.
    // The tick between them must keep the sound, because the slot still uses its data.
    Audio_StopSoundNoise(AudioWorld::Voice(voice), true);
    Audio_Tick();
    ASSERT_NE(g_AudioStreamSounds[0], nullptr) << "the thread has not stopped it yet";
    world.Pass();
    Audio_Tick();
    // The entry is emptied but keeps its place in the list, so the test clears the global list
    // itself.
    EXPECT_EQ(g_AudioStreamSounds[0], nullptr);
    EXPECT_FALSE(AudioWorld::Voice(voice)->m_active);
    g_AudioStreamSounds.clear();
}

TEST(OggThreads, SourcesSpreadOverFourThreads)
{
    AudioWorld world;
    EXPECT_EQ(g_OggAudio.SourcesServed(), 128);
    // Nothing plays on source 3. The call makes the thread that serves it, 3 % 4 = 3, while thread
    // 2 stays unmade for the check below.
    g_OggAudio.Stop_Sound(3);
    COggThread* thread = g_OggAudio.Thread(3);
    ASSERT_TRUE(thread->Created());
    ASSERT_EQ(thread->SlotCount(), 32);
    for (int32_t slot = 0; slot < 32; ++slot)
        EXPECT_EQ(thread->Channel(slot)->sourceIndex, 3 + 4 * slot);
    EXPECT_EQ(g_OggAudio.GetOggChannel(127, -1), thread->Channel(31));
    EXPECT_EQ(g_OggAudio.GetOggChannel(126, -1), nullptr) << "thread 2 not made yet";

    // 130 sources serve 128; a stream on a source past them does not start.
    Audio_SetNumChannels(129);
    // One source more than the channels asked for. Only whole groups of four are served: 130
    // sources give 128, and the 2 sources further down give 0.
    EXPECT_EQ(g_NumSources, 130);
    EXPECT_EQ(g_OggAudio.SourcesServed(), 128);
    cAudio_Sound sound;
    sound.m_compressed = true;
    EXPECT_EQ(g_OggAudio.Play_Sound(129, &sound, false, 0.0f, 1, -1), -1);
    // A started stream returns its slot within the thread, 127 / 4 = 31. A refused one returns -1.
    EXPECT_EQ(g_OggAudio.Play_Sound(127, &sound, false, 0.0f, 1, -1), 31);
    g_OggAudio.Stop_Sound(127);
    // Two sources serve no stream at all.
    Audio_SetNumChannels(1);
    EXPECT_EQ(g_OggAudio.SourcesServed(), 0);
    EXPECT_EQ(g_OggAudio.Play_Sound(0, &sound, false, 0.0f, 1, -1), -1);
}

TEST(OggThreads, MemoryReader)
{
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OggMemoryReader reader{data, 10, 0};
    const struct
    {
        int64_t offset;
        int whence, result;
        // The seeks run in sequence, each from the position the last one left. From 6, going back
        // 7 fails and stays at 6; an offset of 20 fails but leaves the reader at the end, 10; an
        // unknown whence fails and changes nothing.
        uint32_t position;
    } seeks[] = {{4, SEEK_SET, 0, 4},   {3, SEEK_CUR, 0, 7},    {0, SEEK_END, 0, 10}, {-4, SEEK_END, 0, 6},
                 {-7, SEEK_CUR, -1, 6}, {20, SEEK_SET, -1, 10}, {1, 7, -1, 10},       {-10, SEEK_END, 0, 0}};
    for (const auto& s : seeks)
    {
        EXPECT_EQ(Ogg_ov_callbacks.seek_func(&reader, s.offset, s.whence), s.result)
            << s.offset << " " << s.whence;
        EXPECT_EQ(Ogg_ov_callbacks.tell_func(&reader), long(s.position)) << s.offset << " " << s.whence;
    }
    uint8_t out[16] = {};
    reader.position = 7;
    // Only bytes 7, 8 and 9 are left, so a request for 16 returns 3. The next read returns 0,
    // which tells the decoder that the data has ended.
    EXPECT_EQ(Ogg_ov_callbacks.read_func(out, 1, 16, &reader), 3u);
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(Ogg_ov_callbacks.read_func(out, 1, 16, &reader), 0u);
}
