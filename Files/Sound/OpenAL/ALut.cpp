// Mixer start-up and shut-down, and the RIFF WAVE loader.
#include "Files/Sound/OpenAL/ALut.h"

#include <cstring>

#include "Files/Sound/QXOpenAL/ALC_Device.h"

namespace
{
// Set only at the end of a successful alutInit and cleared together with g_alutContext in
// alutExit, so while it is true the context pointer can be used to find the device.
bool g_alutInitialised = false;
ALCcontext* g_alutContext = nullptr;

// Puts the bytes together lowest first, so the result depends neither on the machine's byte order
// nor on the alignment of p: 10 00 00 00 (hex) gives 16.
uint32_t Word32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Word16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

ALenum WaveFormat(int bits, int channels)
{
    if (bits == 8 && channels == 1) return AL_FORMAT_MONO8;
    if (bits == 16 && channels == 1) return AL_FORMAT_MONO16;
    if (bits == 8 && channels == 2) return AL_FORMAT_STEREO8;
    if (bits == 16 && channels == 2) return AL_FORMAT_STEREO16;
    // 0 stands for a layout the loader refuses, such as 24 bits or six channels.
    return 0;
}
} // namespace

ALboolean alutInit(int* argcp, char** argv)
{
    if (g_alutInitialised || (argcp == nullptr) != (argv == nullptr)) return AL_FALSE;
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!alcMakeContextCurrent(context))
    {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return AL_FALSE;
    }
    g_alutInitialised = true;
    g_alutContext = context;
    return AL_TRUE;
}

ALboolean alutExit()
{
    if (!g_alutInitialised || !alcMakeContextCurrent(nullptr)) return AL_FALSE;
    // Fetched before the context is destroyed, because the context is the only place the device
    // pointer is kept.
    ALCdevice* device = alcGetContextsDevice(g_alutContext);
    // The device's thread may be inside a block of the context: no block runs once it stops.
    if (device) device->stopPlayback();
    alcDestroyContext(g_alutContext);
    g_alutContext = nullptr;
    g_alutInitialised = false;
    if (alcGetError(device) != 0) return AL_FALSE;
    return alcCloseDevice(device) ? AL_TRUE : AL_FALSE;
}

ALuint alutCreateBufferFromFileImage(const ALvoid* image, ALsizei size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    // The size test comes first, so both comparisons stay inside the image. The RIFF header's own
    // length field is not read: the size argument alone bounds the walk.
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return 0;
    // 64-bit positions keep at + 8 + length from wrapping, even with a chunk length near the
    // 32-bit limit.
    const uint64_t end = uint64_t(size);
    uint64_t at = 12;
    bool formatSeen = false;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    while (at + 8 <= end)
    {
        const uint8_t* chunk = bytes + at;
        const uint64_t length = Word32(chunk + 4);
        // The loop condition guarantees at + 8 <= end, so this subtraction cannot go below zero.
        if (length > end - at - 8) return 0;
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The fields read below end at byte 16 of the chunk, hence the minimum; 1 is the PCM
            // format tag.
            if (length < 16 || Word16(body) != 1) return 0;
            channels = Word16(body + 2);
            rate = Word32(body + 4);
            bits = Word16(body + 14);
            formatSeen = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!formatSeen) return 0;
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR || buffer == 0) return 0;
            const ALenum format = WaveFormat(bits, channels);
            if (format != 0) alBufferData(buffer, format, body, ALsizei(length), ALsizei(rate));
            // A refused layout or data leaves no buffer behind.
            if (format == 0 || alGetError() != AL_NO_ERROR)
            {
                alDeleteBuffers(1, &buffer);
                return 0;
            }
            return buffer;
        }
        // Chunks start at even offsets, so an odd length has a pad byte after it: a length of 5
        // advances 8 + 5 + 1 = 14. Unknown chunks are skipped the same way.
        at += 8 + length + (length & 1);
    }
    return 0;
}
