// Buffers, sources, the listener, errors and the RIFF WAVE loader.
#include <string>

#include "Platform/MemoryManager.h"
#include "support/MixerWorld.h"

namespace
{
// Appends the low 16 bits of v, low byte first, as RIFF files store numbers: 0x0102 goes out as 02
// 01. Bits above 15 are dropped, which lets Put32 pass its halves and Format pass plain ints.
void Put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// Builds the 32-bit field from two Put16 calls, low half first, so the four bytes end up
// little-endian: 22050 is 0x5622 and goes out as 22 56 00 00.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One RIFF chunk: four id characters, the body's length, the body, and a zero byte when the length
// is odd. The id must point to at least four characters. With pad false an odd body is left
// unpadded, which breaks the even alignment of chunks on purpose.
std::string Chunk(const char* id, const std::string& body, bool pad = true)
{
    std::string out(id, 4);
    // The size field counts the body alone, never the pad byte: "abc" is stored with size 3 yet
    // takes 12 bytes in the image. A reader has to round the size up to find the next chunk.
    Put32(out, uint32_t(body.size()));
    out += body;
    if (pad && body.size() % 2) out += '\0';
    return out;
}

// A "fmt " body of `length` bytes (16 plus an extension).
std::string Format(int tag, int channels, int rate, int bits, size_t length = 16)
{
    std::string body;
    Put16(body, uint32_t(tag));
    Put16(body, uint32_t(channels));
    Put32(body, uint32_t(rate));
    // Bytes per second, then bytes per frame: 22050 Hz, one channel, 16 bits gives 44100 and 2.
    Put32(body, uint32_t(rate * channels * bits / 8));
    Put16(body, uint32_t(channels * bits / 8));
    Put16(body, uint32_t(bits));
    // The fields above fill exactly 16 bytes, so resize does two jobs. A length of 18 or 40 adds
    // zeros as the extension, and 14 cuts off the bits field to make a body that is too short.
    body.resize(length, '\0');
    return body;
}

// Wraps the chunks in the outer header. Its size field covers the four letters "WAVE" and the
// chunks, but not "RIFF" or the field itself, so Riff("") is 12 bytes long and says 4.
std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    Put32(out, uint32_t(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

// Samples 1, 2, 3 and 4 as little-endian 16-bit values. The length has to be given, because the
// literal contains zero bytes and would otherwise end after its first character.
const std::string kFourSamples("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
} // namespace

TEST(Buffers, DataIsCheckedAndDescribed)
{
    MixerWorld world;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // 16 bytes, enough for the largest upload below, one frame of stereo double: 64 / 8 * 2.
    const int16_t data[8] = {};
    // Sizes must be whole frames and not zero. A stereo 16-bit frame is 4 bytes, so 3 is refused;
    // a stereo float frame is 8 bytes, so 12 is refused. An unsuitable format gives
    // AL_INVALID_ENUM instead of AL_INVALID_VALUE.
    const struct
    {
        const char* what;
        ALenum format;
        ALsizei size;
        ALenum error;
    } refused[] = {
        {"3 bytes of stereo 16-bit", AL_FORMAT_STEREO16, 3, AL_INVALID_VALUE},
        {"no bytes", AL_FORMAT_MONO8, 0, AL_INVALID_VALUE},
        {"a format buffers do not take (four channels)", AL_FORMAT_QUAD16, 8, AL_INVALID_ENUM},
        {"a rear-only code", 0x1207, 8, AL_INVALID_ENUM},
        {"stereo float, 12 bytes", AL_FORMAT_STEREO_FLOAT32, 12, AL_INVALID_VALUE},
    };
    // Gives the buffer a known content of 12 bytes, six mono frames. No refused row has to change
    // it, so a partly applied upload would show as another size.
    alBufferData(buffer, AL_FORMAT_MONO16, data, 12, 22050);
    for (const auto& r : refused)
    {
        alBufferData(buffer, r.format, data, r.size, 8000);
        EXPECT_EQ(alGetError(), r.error) << r.what;
        ALint value = 0;
        alGetBufferi(buffer, AL_SIZE, &value);
        EXPECT_EQ(value, 12) << r.what << ": the buffer is as it was";
    }
    const struct
    {
        ALenum format;
        ALint bits, channels;
    } taken[] = {
        {AL_FORMAT_MONO8, 8, 1},           {AL_FORMAT_STEREO16, 16, 2},      {AL_FORMAT_MONO_FLOAT32, 32, 1},
        {AL_FORMAT_STEREO_FLOAT32, 32, 2}, {AL_FORMAT_STEREO_DOUBLE, 64, 2},
    };
    for (const auto& t : taken)
    {
        alBufferData(buffer, t.format, data, 0, 0); // refused: nothing changes
        // Throws away the error of the zero-size upload. It would stay pending through the good
        // upload and fail the check after it.
        alGetError();
        // Exactly one frame, the smallest size that is accepted: 1 byte for mono 8-bit, 16 bytes
        // for stereo double.
        alBufferData(buffer, t.format, data, 0 + (t.bits / 8) * t.channels, 11025);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << std::hex << t.format;
        ALint bits = 0, channels = 0, frequency = 0;
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(bits, t.bits);
        EXPECT_EQ(channels, t.channels);
        EXPECT_EQ(frequency, 11025);
    }
    ALint value = 0;
    alGetBufferi(buffer, 0x1234, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alGetBufferi(buffer + 100, AL_SIZE, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetBufferi(buffer, AL_SIZE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    // Names are never reused.
    alDeleteBuffers(1, &buffer);
    EXPECT_FALSE(alIsBuffer(buffer));
    ALuint next = 0;
    alGenBuffers(1, &next);
    // The deleted name is skipped and counting goes on. An old buffer name therefore cannot come
    // to mean another buffer, unlike source names, which are handed out again.
    EXPECT_EQ(next, buffer + 1);
}

TEST(Buffers, OwnedDataIsFreedWithTheBuffer)
{
    MixerWorld world;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The block comes from MemoryManager because the buffer gives it back there, and IsAllocated
    // can then tell whether that happened.
    void* block = MemoryManager::Alloc(64, __FILE__, __LINE__, true);
    alBufferData(buffer, AL_FORMAT_MONO16, block, 64, 8000);
    // Hands the block over to the buffer. The mark belongs to the data held at this moment, so it
    // has to follow alBufferData and be set again for each new block, as is done further down.
    alBufferMarkNeedsFreed(buffer);
    alBufferDebugName(buffer, "bells");
    EXPECT_STREQ(ALC_FindBuffer(world.Context(), buffer)->debugName, "bells");
    // Replacing owned data frees it; the new bytes stay the caller's.
    const int16_t mine[4] = {};
    // The mark must go away together with the old block. If it stayed, the next upload would try
    // to free this array, which lives on the stack.
    alBufferData(buffer, AL_FORMAT_MONO16, mine, 8, 8000);
    EXPECT_FALSE(MemoryManager::IsAllocated(block));
    block = MemoryManager::Alloc(64, __FILE__, __LINE__, true);
    alBufferData(buffer, AL_FORMAT_MONO16, block, 64, 8000);
    alBufferMarkNeedsFreed(buffer);
    // Deleting is the second way owned data is released, next to replacing it. The caller must not
    // free the block itself after marking it.
    alDeleteBuffers(1, &buffer);
    EXPECT_FALSE(MemoryManager::IsAllocated(block));
}

TEST(Sources, NamesComeBackLastDeletedFirstAndUnchanged)
{
    MixerWorld world;
    ALuint names[3] = {};
    alGenSources(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[2], 3u);
    // Gives the middle source settings that differ from the defaults, so it can be told later
    // whether its record was reset.
    alSourcef(names[1], AL_PITCH, 2.0f);
    alSourcei(names[1], AL_LOOPING, 1);
    alSourcePlay(names[1]);
    // Names go onto the free list in array order: 1, 2, then 3. The last one in is the first one
    // out, so the next three come back as 3, 2, 1.
    alDeleteSources(3, names);
    ALint state = 0;
    alGetSourcei(names[0], AL_SOURCE_STATE, &state);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    ALuint again[3] = {};
    alGenSources(3, again);
    EXPECT_EQ(again[0], 3u);
    EXPECT_EQ(again[1], 2u);
    EXPECT_EQ(again[2], 1u);
    // The record comes back with everything it had.
    float pitch = 0.0f;
    // Name 2 is the source changed above. Since pitch, looping and even the playing state survive
    // a delete, code that gets a source from alGenSources cannot count on defaults and has to set
    // what it needs.
    alGetSourcef(2, AL_PITCH, &pitch);
    EXPECT_EQ(pitch, 2.0f);
    EXPECT_EQ(world.Geti(2, AL_LOOPING), 1);
    EXPECT_EQ(world.Geti(2, AL_SOURCE_STATE), AL_PLAYING);
    ALuint fresh = 0;
    // The three freed names are in use again, so the list is empty and a new name, 4, is made.
    alGenSources(1, &fresh);
    EXPECT_EQ(fresh, 4u);
}

TEST(Sources, SettersCheckRangesAndGettersTheirParameters)
{
    MixerWorld world;
    const ALuint source = world.Source();
    // The rows run in order on one source, so each depends on those before it: the refused pitch
    // of -1 reads back the 0.5 of the row above. Where nothing was accepted yet, the stored column
    // shows the default, such as 360 for the inner cone angle. A pitch of 0 is accepted but raised
    // to 0.001. The byte offset of 10 raises no error, yet reads 0 as no buffer is attached.
    const struct
    {
        ALenum param;
        float value;
        ALenum error;
        float stored; // read back with alGetSourcef when accepted
    } sets[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {AL_PITCH, 0.5f, AL_NO_ERROR, 0.5f},
        {AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.5f},
        {AL_GAIN, -0.5f, AL_INVALID_VALUE, 1.0f},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
        {AL_MAX_GAIN, 0.5f, AL_NO_ERROR, 0.5f},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
        {AL_CONE_OUTER_ANGLE, 90.0f, AL_NO_ERROR, 90.0f},
        {AL_CONE_OUTER_GAIN, 2.0f, AL_INVALID_VALUE, 0.0f},
        {AL_REFERENCE_DISTANCE, 3.0f, AL_NO_ERROR, 3.0f},
        {AL_ROLLOFF_FACTOR, -2.0f, AL_INVALID_VALUE, 1.0f},
        {AL_MAX_DISTANCE, 100.0f, AL_NO_ERROR, 100.0f},
        {AL_DOPPLER_FACTOR, 1.5f, AL_INVALID_VALUE, 1.0f},
        {AL_BYTE_OFFSET, 10.0f, AL_NO_ERROR, 0.0f},
        {AL_SEC_OFFSET, -1.0f, AL_INVALID_VALUE, 0.0f},
        {AL_LOOPING, 1.0f, AL_INVALID_ENUM, 0.0f},
    };
    for (const auto& s : sets)
    {
        alSourcef(source, s.param, s.value);
        EXPECT_EQ(alGetError(), s.error) << std::hex << s.param << " " << s.value;
        // Looping is refused as a float parameter, so there is no float value to read back.
        if (s.param == AL_LOOPING) continue;
        // No row expects -1, so a getter that writes nothing cannot pass by chance.
        float value = -1.0f;
        alGetSourcef(source, s.param, &value);
        EXPECT_EQ(value, s.stored) << std::hex << s.param;
    }
    // A name of no source: nothing, no error.
    alSourcef(999, AL_GAIN, 0.5f);
    alSourcei(999, AL_LOOPING, 1);
    alSource3f(999, AL_POSITION, 1, 2, 3);
    // One check covers the three calls, because an error from any of them would still be pending
    // here.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    alSourcei(source, AL_LOOPING, 2);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // Gain is a single value and the three-float setter takes vectors. The mismatch is an
    // AL_INVALID_ENUM, whereas a bad value for a fitting parameter, like the looping 2 above, is
    // an AL_INVALID_VALUE.
    alSource3f(source, AL_GAIN, 1, 2, 3);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // alGetSourcei gives the float fields truncated, but not pitch, gain or vectors.
    EXPECT_EQ(world.Geti(source, AL_REFERENCE_DISTANCE), 3);
    EXPECT_EQ(world.Geti(source, AL_MAX_DISTANCE), 100);
    // The type is undetermined because this source was never given a buffer or a queue.
    EXPECT_EQ(world.Geti(source, AL_SOURCE_TYPE), AL_UNDETERMINED);
    EXPECT_EQ(world.Geti(source, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    for (const ALenum refused : {AL_PITCH, AL_GAIN, AL_POSITION, AL_VELOCITY, AL_MIN_GAIN})
    {
        // -12345 is what Geti answers when the query is refused. Geti leaves the error pending, so
        // it can be read on the next line.
        EXPECT_EQ(world.Geti(source, refused), -12345);
        EXPECT_EQ(alGetError(), AL_INVALID_ENUM) << std::hex << refused;
    }
    // The largest float does not fit an int, and a plain cast of it would be undefined in C++. The
    // getter has to limit it to INT32_MAX.
    alSourcef(source, AL_MAX_DISTANCE, 3.4028235e38f);
    EXPECT_EQ(world.Geti(source, AL_MAX_DISTANCE), INT32_MAX);
    alGetSourcei(source, AL_LOOPING, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    // Only alGetError clears the pending error; alSetError answers the context's previous one.
    alSourcef(source, AL_GAIN, -1.0f);
    // A call that succeeds must leave the earlier error pending, which the next line proves by
    // getting AL_INVALID_VALUE back.
    alSourcef(source, AL_GAIN, 0.5f);
    // The call does two things at once: it returns the old error and stores the new one. The first
    // alGetError then gives AL_INVALID_NAME and clears it, and the second finds nothing.
    EXPECT_EQ(alSetError(world.Context(), AL_INVALID_NAME), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(Sources, PlayPauseStopAndOffsets)
{
    MixerWorld world;
    // One second of sound, long enough that the source does not reach its end in this test.
    const ALuint buffer = world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(48000, 100), 48000);
    const ALuint source = world.Source(buffer);
    EXPECT_EQ(world.Geti(source, AL_SOURCE_STATE), AL_INITIAL);
    alSourcePlay(source);
    // The position moves one sample for each rendered frame here, so 480 frames put it at 480, and
    // 480 / 48000 is 0.01 seconds.
    TestAudio_RenderFloat(480);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 480);
    float seconds = 0.0f;
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 0.01f);

    // Paused: play continues from the position.
    alSourcePause(source);
    // These 100 frames pass while the source is paused and must not count. After the resume only
    // the next 20 do: 480 + 20 = 500.
    TestAudio_RenderFloat(100);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 480);
    alSourcePlay(source);
    TestAudio_RenderFloat(20);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 500);

    // AL_BUFFER only while stopped or initial.
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(world.Geti(source, AL_BUFFER), ALint(buffer));

    // Stopped: offsets read 0 though the position stays; play starts over.
    alSourceStop(source);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 0);
    // The query hides the position according to the state, while the record still holds 500. Code
    // that reads samplePosition directly therefore cannot take it for the offset of a stopped
    // source.
    EXPECT_EQ(world.Record(source)->samplePosition, 500u);
    alSourcePlay(source);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 0);

    // Offsets set in frames and in seconds of the buffer's rate.
    alSourcef(source, AL_SEC_OFFSET, 0.5f);
    // 0.5 s * 48000 Hz = 24000 frames.
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 24000);
    // The fraction of a frame is cut off, not rounded: 123.9 becomes 123.
    alSourcef(source, AL_SAMPLE_OFFSET, 123.9f);
    EXPECT_EQ(world.Geti(source, AL_SAMPLE_OFFSET), 123);
    // The stop is needed before the buffer can be taken off; while playing, the same call was
    // refused above.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(world.Geti(source, AL_BUFFER), 0);
    alSourcef(source, AL_SEC_OFFSET, 0.5f); // no buffer: nothing
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(Sources, QueuesCountWhatIsProcessed)
{
    MixerWorld world;
    ALuint buffers[3] = {};
    for (ALuint& b : buffers)
        b = world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(100, 7), 48000);
    const ALuint source = world.Source();
    // The 0 and the 777, which names no buffer here, are passed over and do not keep the names
    // after them out: five are asked for and three are queued.
    const ALuint queue[] = {buffers[0], 0, 777, buffers[1], buffers[2]};
    alSourceQueueBuffers(source, 5, queue);
    EXPECT_EQ(world.Geti(source, AL_BUFFERS_QUEUED), 3);
    // For a queue, AL_BUFFER gives the buffer at its head.
    EXPECT_EQ(world.Geti(source, AL_BUFFER), ALint(buffers[0]));

    ALuint out[3] = {};
    // The source has not played, so its processed count is 0 and asking for one buffer is already
    // too many.
    alSourceUnqueueBuffers(source, 1, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE) << "nothing is processed yet";
    // A buffer already in a queue cannot join another.
    const ALuint other = world.Source();
    alSourceQueueBuffers(other, 1, &buffers[1]);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(world.Geti(other, AL_BUFFERS_QUEUED), 0);

    // A stop makes every queued buffer processed, so a stream unqueues them all at once.
    alSourcePlay(source);
    // No frame is rendered between play and stop, so the count of 3 comes from the stop alone and
    // not from the mixer.
    alSourceStop(source);
    EXPECT_EQ(world.Geti(source, AL_BUFFERS_PROCESSED), 3);
    // Buffers leave in the order they were queued, so the last place in out holds the third one.
    // With the queue empty, AL_BUFFER reads 0 again.
    alSourceUnqueueBuffers(source, 3, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[2], buffers[2]);
    EXPECT_EQ(world.Geti(source, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(world.Geti(source, AL_BUFFER), 0);
    // The same call was refused earlier; unqueueing released the buffer, so another source may now
    // take it.
    alSourceQueueBuffers(other, 1, &buffers[1]);
    EXPECT_EQ(world.Geti(other, AL_BUFFERS_QUEUED), 1);
}

TEST(Sources, DeletingABufferASourceHoldsDetachesItFirst)
{
    MixerWorld world;
    const ALuint attached = world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(1000, 7), 48000);
    const ALuint first = world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(10, 7), 48000);
    const ALuint second = world.Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(1000, 7), 48000);
    const ALuint playing = world.Source(attached);
    alSourcePlay(playing);
    const ALuint streaming = world.Source();
    const ALuint queue[] = {first, second};
    alSourceQueueBuffers(streaming, 2, queue);
    alSourcePlay(streaming);
    // 20 frames use up the 10 samples of the first buffer and reach 10 samples into the second.
    // That makes the first processed and the second current, the two cases deleted below.
    TestAudio_RenderFloat(20);
    EXPECT_EQ(world.Geti(streaming, AL_BUFFERS_PROCESSED), 1);

    alDeleteBuffers(1, &attached);
    EXPECT_EQ(world.Geti(playing, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(world.Geti(playing, AL_BUFFER), 0);
    // The processed head leaves the queue and its count.
    alDeleteBuffers(1, &first);
    EXPECT_EQ(world.Geti(streaming, AL_BUFFERS_QUEUED), 1);
    // The count must drop along with the queue. Left at 1, it would claim that the remaining
    // buffer, which is still playing, could be unqueued.
    EXPECT_EQ(world.Geti(streaming, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(world.Geti(streaming, AL_SOURCE_STATE), AL_PLAYING);
    // The current one stops its source.
    alDeleteBuffers(1, &second);
    EXPECT_EQ(world.Geti(streaming, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(world.Geti(streaming, AL_SOURCE_STATE), AL_STOPPED);
    // Mixes once more with both sources detached. A source still playing from a deleted buffer
    // would read its data here.
    TestAudio_RenderFloat(20);
}

TEST(Listener, ParametersAndTheDistanceModel)
{
    MixerWorld world;
    ALCcontext_struct* context = world.Context();
    alListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    const float gain[] = {0.25f};
    // The array form also takes single-value parameters and reads one float for them.
    alListenerfv(AL_GAIN, gain);
    EXPECT_EQ(context->listenerGain, 0.25f);
    alListener3f(AL_VELOCITY, 1, 2, 3);
    EXPECT_EQ(context->listenerVelocity[2], 3.0f);
    // Six floats: the direction the listener faces, then the up vector. That is why the
    // three-float setter below refuses this parameter.
    const float orientation[] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(context->listenerAt[0], 1.0f);
    EXPECT_EQ(context->listenerUp[2], 1.0f);
    alListener3f(AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);

    alDistanceModel(AL_LINEAR_DISTANCE);
    EXPECT_EQ(context->distanceModel, AL_LINEAR_DISTANCE);
    // AL_NONE is a valid model and not an error. The unknown code after it must leave it in place.
    alDistanceModel(AL_NONE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDistanceModel(0xD007);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, AL_NONE);
}

TEST(WaveLoader, ImagesBuiltInCode)
{
    MixerWorld world;
    const std::string data = Chunk("data", kFourSamples);
    // Expected results by image. The six-byte bodies for 24-bit and for 3 channels hold whole
    // frames, two and one, so it is the layout that gets refused and not the size. For stereo
    // 16-bit the same six bytes are one and a half frames. The chunk past the end announces 255
    // bytes with none behind it.
    const struct
    {
        const char* what;
        // An accepted buffer keeps a pointer into this string instead of a copy, so the image has
        // to outlive any use of the buffer. The expected address is the position of "data" plus 8,
        // past the id and the size field.
        std::string image;
        ALint channels, bits; // 0: refused
    } cases[] = {
        {"fmt 16", Riff(Chunk("fmt ", Format(1, 1, 22050, 16)) + data), 1, 16},
        {"fmt 18", Riff(Chunk("fmt ", Format(1, 2, 22050, 16, 18)) + data), 2, 16},
        {"fmt 40", Riff(Chunk("fmt ", Format(1, 1, 22050, 8, 40)) + data), 1, 8},
        {"an odd chunk before, padded",
         Riff(Chunk("LIST", "abc") + Chunk("fmt ", Format(1, 2, 8000, 8)) + data), 2, 8},
        {"an empty chunk before", Riff(Chunk("junk", "") + Chunk("fmt ", Format(1, 1, 8000, 16)) + data), 1,
         16},
        {"chunks after data are not read", Riff(Chunk("fmt ", Format(1, 1, 8000, 16)) + data + "garbage"), 1,
         16},
        {"data before fmt", Riff(data + Chunk("fmt ", Format(1, 1, 22050, 16))), 0, 0},
        {"24-bit", Riff(Chunk("fmt ", Format(1, 1, 22050, 24)) + Chunk("data", std::string(6, '\0'))), 0, 0},
        {"3 channels", Riff(Chunk("fmt ", Format(1, 3, 22050, 16)) + Chunk("data", std::string(6, '\0'))), 0,
         0},
        {"not PCM", Riff(Chunk("fmt ", Format(3, 1, 22050, 32)) + data), 0, 0},
        {"fmt of 14 bytes", Riff(Chunk("fmt ", Format(1, 1, 22050, 16, 14)) + data), 0, 0},
        {"a chunk past the end",
         Riff(Chunk("fmt ", Format(1, 1, 22050, 16))).append("data\xFF\x00\x00\x00", 8), 0, 0},
        {"no data chunk", Riff(Chunk("fmt ", Format(1, 1, 22050, 16))), 0, 0},
        {"an odd last chunk without its pad",
         Riff(Chunk("fmt ", Format(1, 1, 22050, 16)) + Chunk("LIST", "abc", false)), 0, 0},
        {"stereo 16 data of 6 bytes",
         Riff(Chunk("fmt ", Format(1, 2, 22050, 16)) + Chunk("data", std::string(6, '\0'))), 0, 0},
        {"not RIFF", "RIFX" + Riff(data).substr(4), 0, 0},
        {"not WAVE", Riff(data).replace(8, 4, "AVI "), 0, 0},
        {"11 bytes", Riff("").substr(0, 11), 0, 0},
    };
    for (const auto& c : cases)
    {
        // Serves as a marker. Buffer names count up and are not reused, so a buffer made by the
        // loader would be named before + 1, which lets the refused cases check that none is left
        // behind.
        ALuint before = 0;
        alGenBuffers(1, &before);
        const ALuint buffer = alutCreateBufferFromFileImage(c.image.data(), ALsizei(c.image.size()));
        // The loader reports a refusal through its 0 result and leaves no error pending, so
        // callers have to test the returned name.
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << c.what;
        if (c.channels == 0)
        {
            EXPECT_EQ(buffer, 0u) << c.what;
            // A buffer made before the layout was refused is deleted again.
            EXPECT_FALSE(alIsBuffer(before + 1)) << c.what;
            continue;
        }
        // Stops the test here on failure, since the queries below need a valid buffer.
        ASSERT_NE(buffer, 0u) << c.what;
        ALint channels = 0, bits = 0, size = 0;
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_SIZE, &size);
        EXPECT_EQ(channels, c.channels) << c.what;
        EXPECT_EQ(bits, c.bits) << c.what;
        // Accepted images share the same four samples, so the size is 8 whatever the layout.
        // Padding and chunks around the data must not be counted.
        EXPECT_EQ(size, 8) << c.what;
        // The samples are read in place.
        EXPECT_EQ(ALC_FindBuffer(world.Context(), buffer)->data,
                  static_cast<const void*>(c.image.data() + c.image.find("data") + 8));
    }
}
