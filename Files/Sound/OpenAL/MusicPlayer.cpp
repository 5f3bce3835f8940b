/*
 * Holds one decoded MP3 at a time and plays it on a single mixer source. Play turns the name into
 * a path and reuses the samples already held when the path is the same; otherwise it releases them
 * and has Decode fill m_samples and build the buffer and source over them. Stop, Pause, Resume and
 * the playing query work on that source and do nothing while its name is 0. The gain comes from
 * two shared globals, the music volume and the master volume, and is applied again at each
 * successful Play.
 */
#include "Files/Sound/OpenAL/MusicPlayer.h"

#include <mpg123.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/IO/LoadSave.h"

MusicPlayer g_MP3Player;
float g_MP3Volume = 1.0f;
float g_MP3UpdateVolume = 1.0f;
float g_MP3VolumeStep = 0.0f;
int32_t g_MP3VolumeNumSteps = 0;
float g_MasterVolume = 1.0f;

namespace
{
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    // A directory of the same name does not count, so the search goes on to the next place.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The lower-cased name in the bundle, else beside the game data file; empty when neither exists.
std::string FindMusicFile(const char* name)
{
    std::string lower(name);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    char path[1024];
    if (LoadSave::_GetBundleFileName(path, sizeof path, lower.c_str()) == 0 && path[0] && IsRegularFile(path))
        return path;
    if (g_pGameFileName)
    {
        std::string beside(g_pGameFileName);
        const size_t slash = beside.rfind('/');
        // "/data/game.bin" and "song.mp3" give "/data/song.mp3"; without a slash the name stands
        // alone and is taken from the working directory.
        beside = (slash == std::string::npos ? std::string() : beside.substr(0, slash + 1)) + lower;
        if (IsRegularFile(beside)) return beside;
    }
    return {};
}

// Deletes the handle on every way out of Decode, the early failures included.
struct Decoder
{
    mpg123_handle* handle = nullptr;
    ~Decoder()
    {
        if (handle) mpg123_delete(handle);
    }
};
} // namespace

bool MusicPlayer::Decode(const std::string& path)
{
    Decoder decoder;
    decoder.handle = mpg123_new(nullptr, nullptr);
    if (!decoder.handle) return false;
    // Whatever rate and channel count the file has, as 16-bit samples.
    if (mpg123_open_fixed(decoder.handle, path.c_str(), MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
        MPG123_OK)
        return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder.handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) return false;
    std::vector<int16_t> samples;
    unsigned char block[16384];
    for (;;)
    {
        size_t got = 0;
        const int result = mpg123_read(decoder.handle, block, sizeof block, &got);
        const size_t at = samples.size();
        // got counts bytes and a sample takes two: a full block of 16384 adds 8192 samples. An odd
        // last byte is dropped.
        samples.resize(at + got / 2);
        std::copy_n(block, got / 2 * 2, reinterpret_cast<unsigned char*>(samples.data() + at));
        // Tested after the copy, so samples delivered together with the end mark are kept.
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return false;
    }
    mpg123_close(decoder.handle);
    if (samples.empty()) return false;
    // Moved into the member before the buffer is made, since the buffer is given a pointer into
    // this storage and must not outlive it.
    m_samples = std::move(samples);
    alGenBuffers(1, &m_buffer);
    alBufferData(m_buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m_samples.data(),
                 ALsizei(m_samples.size() * sizeof(int16_t)), ALsizei(rate));
    alBufferDebugName(m_buffer, path.c_str());
    alGenSources(1, &m_source);
    alSourcei(m_source, AL_BUFFER, ALint(m_buffer));
    return true;
}

void MusicPlayer::Play(const char* name, bool loop)
{
    const std::string path = name ? FindMusicFile(name) : std::string();
    if (path.empty() || strcasecmp(path.c_str(), m_path.c_str()) != 0)
    {
        Release();
        if (path.empty() || !Decode(path))
        {
            // Release zeroes the names it frees, so running it a second time here does no harm. It
            // leaves m_path empty, so the next Play of this name tries the file again.
            Release();
            dbg_csol->Output("MP3 error - %s\n", path.empty() ? (name ? name : "") : path.c_str());
            return;
        }
        m_path = path;
    }
    SetVolume(g_MP3Volume);
    // A stopped source plays from its start.
    alSourceStop(m_source);
    alSourcePlay(m_source);
    alSourcei(m_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void MusicPlayer::Stop()
{
    if (m_source) alSourceStop(m_source);
}

void MusicPlayer::Pause()
{
    if (m_source) alSourcePause(m_source);
}

void MusicPlayer::Resume()
{
    ALint state = 0;
    if (m_source) alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // Only a paused source is started: playing one that already plays would restart it, and a
    // stopped one would begin anew.
    if (state == AL_PAUSED) alSourcePlay(m_source);
}

bool MusicPlayer::IsPlaying() const
{
    if (!m_source) return false;
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void MusicPlayer::SetVolume(float volume)
{
    // Kept even without a source, so a volume set before any music is loaded takes effect at the
    // next Play. With 0.5 here and a master volume of 0.8 the gain is 0.4.
    g_MP3Volume = volume;
    if (m_source) alSourcef(m_source, AL_GAIN, volume * g_MasterVolume);
}

void MusicPlayer::Release()
{
    if (m_source)
    {
        // The order matters: the source lets go of the buffer before either is deleted, as OpenAL
        // refuses to delete a buffer still attached to a source. The samples go last because the
        // buffer refers to them.
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    if (m_buffer) alDeleteBuffers(1, &m_buffer);
    m_source = m_buffer = 0;
    m_samples.clear();
    m_path.clear();
}
