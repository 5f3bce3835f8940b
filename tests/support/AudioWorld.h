#pragma once
// The audio engine started over a mixer on the test device (44100 Hz stereo float unless a test
// picks another rate), with sounds loaded from packer-built chunks through the engine's own chunk
// readers, and the streaming threads made but not started: a test runs their passes itself
// (Pass), so what reaches the device is known exactly. Torn down to an engine with no tables,
// emitters or listener, and the flags as they were.
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Tools/Packer/Sounds.h"
#include "support/ChunkOf.h"
#include "support/MixerWorld.h"
#include "support/PostedEvents.h"

// The bytes of an Ogg fixture made at build time ("mono44k", "stereo44k", "stereo22k",
// "shortmono22k", "three44k", and the 4 s and 2 s stereo "stereo44k4s", "stereo44k2s").
inline std::vector<uint8_t> OggFixture(const std::string& name)
{
    // Appended in place: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's concatenation.
    std::string path = QX_SOUND_FIXTURES;
    path += "/";
    path += name;
    path += ".ogg";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A RIFF WAVE image of 16-bit samples (interleaved when stereo).
inline std::vector<uint8_t> WaveImage(int channels, int rate, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (int16_t s : samples)
        u16(uint16_t(s));
    return out;
}

// The whole stream decoded with the decoder directly (16-bit interleaved); `rewinds` more times
// from its start after ov_raw_seek (0), as a looping stream goes on. With `from` the first pass
// starts at that frame (ov_pcm_seek).
inline std::vector<int16_t> DecodeDirect(const std::vector<uint8_t>& bytes, int* channels = nullptr,
                                         int rewinds = 0, int64_t from = 0)
{
    struct Reader
    {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } reader{&bytes, 0};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t
    {
        Reader* r = static_cast<Reader*>(source);
        const size_t n = std::min(size * count, r->bytes->size() - r->at);
        std::memcpy(out, r->bytes->data() + r->at, n);
        r->at += n;
        return n / size;
    };
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int
    {
        Reader* r = static_cast<Reader*>(source);
        const int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? int64_t(r->at)
                                                  : int64_t(r->bytes->size());
        const int64_t at = base + offset;
        if (at < 0 || at > int64_t(r->bytes->size())) return -1;
        r->at = size_t(at);
        return 0;
    };
    callbacks.tell_func = [](void* source) -> long { return long(static_cast<Reader*>(source)->at); };
    OggVorbis_File file{};
    std::vector<int16_t> out;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0) return out;
    if (channels) *channels = ov_info(&file, -1)->channels;
    if (from > 0) ov_pcm_seek(&file, from);
    for (int pass = 0; pass <= rewinds; ++pass)
    {
        if (pass > 0) ov_raw_seek(&file, 0);
        char block[4096];
        int bitstream = 0;
        long got;
        while ((got = ov_read(&file, block, sizeof block, &bitstream)) > 0)
        {
            const size_t at = out.size();
            out.resize(at + size_t(got) / 2);
            std::memcpy(out.data() + at, block, size_t(got));
        }
    }
    ov_clear(&file);
    return out;
}

// What a data file gives the engine: its audio groups (none: no AGRP chunk), sound slots and
// audio data entries.
struct SoundTables
{
    std::optional<std::vector<std::string>> groups;
    std::vector<std::optional<PackSound>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> entries;
};

// A sound record of the packer with its kind and data index.
inline PackSound Sound(const std::string& name, int32_t kind, uint32_t dataIndex, uint32_t group = 0,
                       float gain = 1.0f)
{
    PackSound sound;
    sound.name = name;
    sound.kind = kind;
    sound.fileName = name;
    sound.dataIndex = dataIndex;
    sound.group = group;
    sound.gain = gain;
    return sound;
}

class AudioWorld : public MixerWorld
{
public:
    explicit AudioWorld(TestAudioFormat format = {AL_FORMAT_STEREO_FLOAT32, 44100})
        : MixerWorld(format), m_newAudio(g_UseNewAudio), m_noAudio(g_fNoAudio)
    {
        g_UseNewAudio = true;
        g_fNoAudio = false;
        g_OggStreamingHooks.startThreads = false;
        Run_InstallAsyncHooks();
        Audio_Init();
    }
    ~AudioWorld()
    {
        // Written only when a test changed them: a group loader may still read them until the
        // shut-down joins it.
        if (!g_UseNewAudio) g_UseNewAudio = true;
        if (g_fNoAudio) g_fNoAudio = false;
        Audio_Quit();
        HttpRequests_FreeAll();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        g_AudioGroups.Finalise();
        g_AudioAssets.clear();
        g_AudioEmitters.clear();
        g_pAudioListener.reset();
        g_GlobalListenerMask = 1;
        g_falloffmodel = 0;
        g_OggStreamingHooks = OggStreamingHooks::Default();
        g_UseNewAudio = m_newAudio;
        g_fNoAudio = m_noAudio;
    }

    // Reads the chunks of `tables` (AGRP, SOND, AUDO) through the engine's loaders, then prepares
    // group 0. The file stays alive with the world. False when a loader refused its chunk.
    bool Load(const SoundTables& tables)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        if (tables.groups) Pack_AudioGroups(file, *tables.groups);
        Pack_Sounds(file, tables.sounds);
        Pack_AudioData(file, tables.entries);
        std::vector<uint8_t>& bytes = m_files.emplace_back(file.Build());
        WadReader wad(bytes.data(), bytes.size());
        if (tables.groups)
        {
            const WadChunk groups = ChunkOf(bytes, "AGRP");
            wad.Enter(groups);
            if (!AudioGroup_Load(wad, groups)) return false;
        }
        const WadChunk sounds = ChunkOf(bytes, "SOND");
        wad.Enter(sounds);
        if (!Audio_Load(wad, sounds)) return false;
        const WadChunk data = ChunkOf(bytes, "AUDO");
        wad.Enter(data);
        if (!Audio_WAVs(wad, data, 0)) return false;
        return Audio_Prepare();
    }

    // One pass of every streaming thread made so far, on this thread.
    void Pass()
    {
        for (int32_t k = 0; k < g_OggAudio.ThreadCount(); ++k)
            if (COggThread* thread = g_OggAudio.Thread(k); thread && thread->Created()) thread->Tick();
    }

    // `frames` frames of the device, one float per output channel.
    std::vector<float> Render(int frames) { return TestAudio_RenderFloat(frames); }

    // The voice record of a voice id (stopping or not), or null.
    static CNoise* Voice(int32_t voiceId)
    {
        for (auto& voice : g_PlayingSounds)
            if (voice->m_voiceId == voiceId) return voice.get();
        return nullptr;
    }
    static ALuint Source(int32_t voiceId)
    {
        const CNoise* voice = Voice(voiceId);
        return voice ? Audio_SourceOf(voice) : 0;
    }
    ALfloat Getf(ALuint source, ALenum param)
    {
        ALfloat value = -12345.0f;
        alGetSourcef(source, param, &value);
        return value;
    }

private:
    bool m_newAudio;
    bool m_noAudio;
    std::deque<std::vector<uint8_t>> m_files;
};

// Script buffers of sound bytes and what a centred mono sound of them gives.

// A grow buffer holding `bytes` (its used size).
inline int32_t ScriptBuffer(const std::vector<uint8_t>& bytes)
{
    const int32_t id = CreateBuffer(int(bytes.size()), eBuffer_Format_Grow, 1);
    GetIBuffer(id)->Write(bytes.data(), 1, bytes.size());
    return id;
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// `count` 16-bit samples rising in steps of 13 from `start`, wrapping every 2000.
inline std::vector<int16_t> RampSamples(size_t count, int16_t start)
{
    std::vector<int16_t> samples(count);
    for (size_t k = 0; k < count; ++k)
        samples[k] = int16_t(start + int16_t(k * 13 % 2000));
    return samples;
}

// The first stereo frame of `out` that differs from a centred mono sound of `samples` at `gain`
// (silence after them), or -1.
inline int64_t CentredMismatch(const std::vector<float>& out, const std::vector<int16_t>& samples,
                               float gain = 1.0f)
{
    constexpr float kCentred = 0.70710678f;
    for (size_t n = 0; n < out.size() / 2; ++n)
    {
        const float expected = n < samples.size() ? float(samples[n]) / 32768.0f * kCentred * gain : 0.0f;
        if (std::fabs(out[2 * n] - expected) > 1e-6f || std::fabs(out[2 * n + 1] - expected) > 1e-6f)
            return int64_t(n);
    }
    return -1;
}

// The pages of an Ogg stream: file offset, bytes and granule position.
struct OggPage
{
    size_t offset;
    size_t size;
    int64_t granule;
};
inline std::vector<OggPage> OggPages(const std::vector<uint8_t>& bytes)
{
    std::vector<OggPage> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0)
    {
        int64_t granule = 0;
        std::memcpy(&granule, bytes.data() + at + 6, 8);
        const size_t segments = bytes[at + 26];
        size_t size = 27 + segments;
        for (size_t k = 0; k < segments && at + 27 + k < bytes.size(); ++k)
            size += bytes[at + 27 + k];
        pages.push_back({at, size, granule});
        at += size;
    }
    return pages;
}
