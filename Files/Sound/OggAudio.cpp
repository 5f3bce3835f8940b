// The Ogg manager: whole-file decoding, stream information, the memory reader, and the requests
// the audio engine hands to the streaming threads.
#include "Files/Sound/OggAudio.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggSync.h"
#include "Platform/MemoryManager.h"

// Decodes Ogg data held in memory into mixer buffers, reads stream facts, and routes streamed
// playback to worker threads by source index. In-memory data reaches the decoder through four
// callbacks over an OggMemoryReader, files through Ogg_OpenFile. Init must set the thread and
// source counts before a source can be mapped; its thread is then started on first use. Play, stop
// and seek go to that thread's mailbox, while pause and resume act on the mixer source directly.
// Tick closes the circle: it reads the channels' active flags back to retire voices, then deletes
// streams that nothing holds.
COggAudio g_OggAudio;
std::atomic<bool> g_bOggSuspendRequest{false};
OggStreamingHooks g_OggStreamingHooks = OggStreamingHooks::Default();

namespace
{
// The largest whole-file decode: a longer sound is refused rather than allocated.
constexpr int64_t kMaxDecodedBytes = int64_t(256) << 20;

size_t OggRead(void* out, size_t size, size_t count, void* source)
{
    OggMemoryReader* reader = static_cast<OggMemoryReader*>(source);
    if (size == 0 || count == 0) return 0;
    // The subtraction is unsigned and relies on position never passing size, which the clamps here
    // and in OggSeek keep.
    const uint64_t left = reader->size - reader->position;
    // Whole items only, as fread gives them (the decoder asks for bytes).
    const uint64_t items = std::min<uint64_t>(count, left / size);
    // With size 4 and 10 bytes left, items is 2, so 8 bytes are copied and the last 2 stay unread.
    const uint64_t bytes = items * size;
    std::memcpy(out, reader->data + reader->position, bytes);
    reader->position += uint32_t(bytes);
    return size_t(items);
}

int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    OggMemoryReader* reader = static_cast<OggMemoryReader*>(source);
    // Signed and 64 bits wide, so a negative offset shows up as a negative position instead of
    // wrapping around.
    int64_t position;
    switch (whence)
    {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = int64_t(reader->position) + offset;
        break;
    case SEEK_END:
        position = int64_t(reader->size) + offset;
        break;
    default:
        return -1;
    }
    if (position < 0) return -1;
    // Landing exactly on size is allowed, since the decoder seeks to the end to measure the
    // stream. Anything beyond parks the reader at the end and reports failure, so a read after it
    // gives 0 items.
    if (position > int64_t(reader->size))
    {
        reader->position = reader->size;
        return -1;
    }
    reader->position = uint32_t(position);
    return 0;
}

// ov_clear calls this, but the reader and its bytes belong to whoever opened the stream, so there
// is nothing to release.
int OggClose(void*)
{
    return 0;
}

long OggTell(void* source)
{
    return long(static_cast<OggMemoryReader*>(source)->position);
}

const char* NameOf(const cAudio_Sound* sound)
{
    return sound->m_fileName.c_str();
}
} // namespace

// The order is fixed by ov_callbacks: read, seek, close, tell. With a working seek and tell the
// decoder treats the stream as seekable, which ov_pcm_total needs to give a length.
const ov_callbacks Ogg_ov_callbacks = {OggRead, OggSeek, OggClose, OggTell};

// The path is stored only after both the name lookup and the existence check succeed, so a
// non-empty m_resolvedPath means the file was found once. Later calls return at once without
// looking at the disk again.
bool Ogg_ResolvePath(cAudio_Sound* sound)
{
    if (!sound->m_resolvedPath.empty()) return true;
    char path[1024];
    if (LoadSave::_GetBundleFileName(path, sizeof path, sound->m_fileName.c_str()) != 0 || !path[0])
        return false;
    if (!LoadSave::BundleFileExists(sound->m_fileName.c_str())) return false;
    sound->m_resolvedPath = path;
    return true;
}

FILE* Ogg_OpenFile(const std::string& path)
{
    const int fd = LoadSave::_OpenRegularFile(path.c_str(), nullptr, nullptr);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "rb");
    // A successful fdopen takes over the descriptor; after a failed one it is still open and has
    // to be closed here.
    if (!stream) ::close(fd);
    return stream;
}

// Every early return leaves the sound's previous rate, channels and length as they were. The
// decoder is opened only to read its headers and is closed again before the local reader goes out
// of scope.
void GetStreamInfo(cAudio_Sound* sound)
{
    OggVorbis_File file{};
    OggMemoryReader reader;
    if (sound->m_streamedFromFile)
    {
        if (!Ogg_ResolvePath(sound))
        {
            // The lookup is repeated only to show the path in the message; starting empty keeps
            // the text printable if nothing is written.
            char tried[1024] = "";
            LoadSave::_GetBundleFileName(tried, sizeof tried, sound->m_fileName.c_str());
            dbg_csol->Output("can't find file for %s at %s\n", NameOf(sound), tried);
            return;
        }
        FILE* stream = Ogg_OpenFile(sound->m_resolvedPath);
        if (!stream) return;
        if (ov_open(stream, &file, nullptr, 0) < 0)
        {
            std::fclose(stream);
            return;
        }
    }
    else
    {
        if (!sound->m_pOggData) return;
        reader = {sound->m_pOggData, sound->m_oggSize, 0};
        if (ov_open_callbacks(&reader, &file, nullptr, 0, Ogg_ov_callbacks) < 0) return;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (info && info->rate > 0)
    {
        sound->m_sampleRate = int32_t(info->rate);
        sound->m_channels = info->channels;
        // ov_pcm_total gives a negative error code when the length is unknown, which is stored as
        // 0. Otherwise 132300 frames at 44100 give a length of 3.0 seconds.
        sound->m_totalFrames = total > 0 ? total : 0;
        sound->m_length = total > 0 ? float(double(total) / double(info->rate)) : 0.0f;
    }
    ov_clear(&file);
}

ALuint COggAudio::DecompressOgg(cAudio_Sound* sound)
{
    if (!sound->m_pOggData || sound->m_oggSize == 0) return 0;
    dbg_csol->Output("Decoding ogg %s ...\n", NameOf(sound));
    OggMemoryReader reader{sound->m_pOggData, sound->m_oggSize, 0};
    OggVorbis_File file{};
    const int opened = ov_open_callbacks(&reader, &file, nullptr, 0, Ogg_ov_callbacks);
    if (opened < 0)
    {
        dbg_csol->Output("Error %d opening ogg stream for %s\n", opened, NameOf(sound));
        return 0;
    }
    const vorbis_info* info = ov_info(&file, -1);
    // An error code becomes 0 frames, which skips the allocation and the read loop and ends in the
    // no-audio branch below.
    const ogg_int64_t total = std::max<ogg_int64_t>(ov_pcm_total(&file, -1), 0);
    const int channels = info ? info->channels : 0;
    // More than two channels would reach the mixer as scrambled stereo; a length past the limit
    // would be a huge allocation from a few bytes of header.
    const int64_t frameBytes = channels == 1 ? 2 : 4;
    // Dividing the limit, rather than multiplying total, cannot overflow on a huge header value.
    // For stereo the limit is 268435456 / 4 = 67108864 frames, about 25 minutes at 44100. Passing
    // this check also means size fits the int casts further down.
    if (!info || info->rate <= 0 || channels < 1 || channels > 2 || total > kMaxDecodedBytes / frameBytes)
    {
        ov_clear(&file);
        dbg_csol->Output("Error %d opening ogg stream for %s\n", OV_EIMPL, NameOf(sound));
        return 0;
    }
    const int64_t size = total * frameBytes;
    uint8_t* bytes =
        size > 0 ? static_cast<uint8_t*>(MemoryManager::_Alloc(uint64_t(size), __FILE__, __LINE__)) : nullptr;
    if (size > 0 && !bytes)
    {
        ov_clear(&file);
        dbg_csol->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int32_t(size),
                         NameOf(sound));
        return 0;
    }
    int64_t read = 0;
    bool reported = false;
    // ov_read hands out only a small piece per call, so it is repeated until the expected size is
    // reached. 0 means the stream ended early, a negative value is an error.
    while (read < size)
    {
        int bitstream = 0;
        const long got = ov_read(&file, reinterpret_cast<char*>(bytes + read), int(size - read), &bitstream);
        if (got <= 0)
        {
            if (got < 0) dbg_csol->Output("ov_read error: %d\n", int(got));
            // Set only for a real error, so an early end still gets the size message below and an
            // error is not logged twice.
            reported = got < 0;
            break;
        }
        read += got;
    }
    // The info belongs to the decoder and is gone after ov_clear, so the rate is copied first.
    const int rate = int(info->rate);
    ov_clear(&file);
    if (read != size && !reported)
    {
        dbg_csol->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int32_t(read),
                         int32_t(size));
        reported = true;
    }
    // Cuts a partial frame off the end: 4098 bytes of stereo become 4096. What was decoded before
    // an error is kept and still becomes a buffer.
    read -= read % frameBytes;
    if (read == 0)
    {
        // A stream with no audio (headers only, or damaged before its first page of sound).
        if (!reported) dbg_csol->Output("Ogg stream %s holds no audio\n", NameOf(sound));
        MemoryManager::Free(bytes);
        return 0;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, bytes, ALsizei(read), rate);
    if (buffer == 0 || checkAL("DecompressOgg: alBufferData") != AL_NO_ERROR)
    {
        if (buffer) alDeleteBuffers(1, &buffer);
        MemoryManager::Free(bytes);
        return 0;
    }
    return buffer;
}

void COggAudio::CalcSoundInfo(cAudio_Sound* sound)
{
    if (sound->m_streamedFromFile) Ogg_ResolvePath(sound);
    GetStreamInfo(sound);
}

void COggAudio::Init(int32_t threads, int32_t sources)
{
    m_threads.clear();
    m_threadCount = std::max(threads, 0);
    // Dropping the remainder gives every thread the same number of slots: 30 sources over 4
    // threads serve 28, 7 each, and sources 28 and 29 cannot stream. No threads means 0 served,
    // which also avoids a division by zero.
    m_sourcesServed = m_threadCount > 0 ? std::max(sources, 0) - std::max(sources, 0) % m_threadCount : 0;
    for (int32_t k = 0; k < m_threadCount; ++k)
        m_threads.push_back(std::make_unique<COggThread>());
}

COggThread* COggAudio::ThreadFor(int32_t sourceIndex)
{
    // Sources past the served count (the pool's remainder after dividing by the threads) have no
    // slot on any thread.
    if (sourceIndex < 0 || sourceIndex >= m_sourcesServed) return nullptr;
    // A source that passed the range check implies at least one thread, so the modulo is defined.
    // With 4 threads, source 9 maps to thread 1, slot 2.
    COggThread* thread = m_threads[size_t(sourceIndex % m_threadCount)].get();
    // The thread index doubles as its first source and the thread count as the stride: with 28
    // served, thread 1 gets sources 1, 5, 9 and so on up to 25.
    if (!thread->Created() &&
        !thread->Create(sourceIndex % m_threadCount, m_threadCount, m_sourcesServed / m_threadCount))
        return nullptr;
    return thread;
}

int32_t COggAudio::Play_Sound(int32_t sourceIndex, cAudio_Sound* sound, bool loop, float seconds,
                              uint32_t mask, int32_t group)
{
    // The path is not looked up here; CalcSoundInfo or Ogg_ResolvePath must have run before. The
    // check comes first, so it also applies to sync group tracks.
    if (sound->m_streamedFromFile && sound->m_resolvedPath.empty())
    {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", NameOf(sound));
        return -1;
    }
    // For a group only the sound is passed on; the source index, loop, start time and mask are not
    // used.
    if (group != -1)
    {
        COggSyncThread* sync = SyncGroup(group);
        return sync ? sync->Play_Sound(sound) : 0;
    }
    COggThread* thread = ThreadFor(sourceIndex);
    if (!thread) return -1;
    const int32_t slot = sourceIndex / m_threadCount;
    thread->Play_Sound(slot, sound, loop, seconds, mask);
    return slot;
}

void COggAudio::Stop_Sound(int32_t sourceIndex)
{
    if (COggThread* thread = ThreadFor(sourceIndex)) thread->Stop_Sound(sourceIndex / m_threadCount);
}

void COggAudio::Seek_Sound(int32_t sourceIndex, float seconds)
{
    if (COggThread* thread = ThreadFor(sourceIndex)) thread->Seek_Sound(sourceIndex / m_threadCount, seconds);
}

// Works on any source of the pool, streamed or not, since it never goes through a thread. A source
// that is not playing is left alone.
void COggAudio::Pause_Sound(int32_t sourceIndex)
{
    if (sourceIndex < 0 || sourceIndex >= g_NumSources) return;
    const ALuint source = g_pAudioSources[sourceIndex];
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(source);
}

void COggAudio::Resume_Sound(int32_t sourceIndex)
{
    if (sourceIndex < 0 || sourceIndex >= g_NumSources) return;
    const ALuint source = g_pAudioSources[sourceIndex];
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Only a paused source is started, because alSourcePlay on one that is already playing would
    // restart it from the beginning.
    if (state == AL_PAUSED) alSourcePlay(source);
}

SOggChannel* COggAudio::GetOggChannel(int32_t sourceIndex, int32_t group)
{
    if (group != -1 || sourceIndex < 0 || sourceIndex >= m_sourcesServed) return nullptr;
    // Goes to the table directly instead of through ThreadFor, so that merely asking for a channel
    // does not start a thread.
    COggThread* thread = m_threads[size_t(sourceIndex % m_threadCount)].get();
    return thread->Created() ? thread->Channel(sourceIndex / m_threadCount) : nullptr;
}

void COggAudio::Suspend()
{
    // The flag goes up before the loop, because each Suspend below waits for its thread to go idle
    // in answer to it.
    g_bOggSuspendRequest = true;
    for (auto& thread : m_threads)
        thread->Suspend();
}

void COggAudio::Unsuspend()
{
    g_bOggSuspendRequest = false;
}

void COggAudio::Quit()
{
    for (auto& thread : m_threads)
        thread->Quit();
    m_threads.clear();
    // With both counts at 0, ThreadFor and GetOggChannel turn down every index until Init runs
    // again.
    m_threadCount = 0;
    m_sourcesServed = 0;
    m_syncGroups.clear();
}

int32_t COggAudio::Create_SyncThread(bool loop)
{
    auto empty = std::find(m_syncGroups.begin(), m_syncGroups.end(), nullptr);
    if (empty == m_syncGroups.end())
    {
        const size_t used = m_syncGroups.size();
        m_syncGroups.resize(used + 8);
        // resize may move the table and invalidate the iterator, so it is rebuilt from the old
        // size. A full table of 8 grows to 16 and the new group gets index 8.
        empty = m_syncGroups.begin() + long(used);
    }
    const int32_t index = int32_t(empty - m_syncGroups.begin());
    *empty = std::make_unique<COggSyncThread>();
    // As many tracks as one streaming thread has sources to feed.
    (*empty)->Create(index, m_threadCount > 0 ? m_sourcesServed / m_threadCount : 0, loop);
    return index;
}

COggSyncThread* COggAudio::SyncGroup(int32_t group)
{
    return group >= 0 && group < int32_t(m_syncGroups.size()) ? m_syncGroups[size_t(group)].get() : nullptr;
}

void COggAudio::Delete_SyncThread(int32_t group)
{
    // The entry is emptied, not erased, so the indexes of the other groups stay valid.
    // Create_SyncThread may later give the same index to a new group.
    if (SyncGroup(group)) m_syncGroups[size_t(group)].reset();
}

void COggAudio::StartSyncGroup(int32_t group)
{
    if (COggSyncThread* sync = SyncGroup(group)) sync->StartSyncGroup();
}

void COggAudio::StopSyncGroup(int32_t group)
{
    if (COggSyncThread* sync = SyncGroup(group)) sync->StopSyncGroup();
}

void COggAudio::PauseSyncGroup(int32_t group)
{
    if (COggSyncThread* sync = SyncGroup(group)) sync->PauseSyncGroup();
}

void COggAudio::ResumeSyncGroup(int32_t group)
{
    if (COggSyncThread* sync = SyncGroup(group)) sync->ResumeSyncGroup();
}

bool COggAudio::IsSyncGroupPlaying(int32_t group)
{
    const COggSyncThread* sync = SyncGroup(group);
    return sync && sync->IsPlaying();
}

double COggAudio::GetSyncGroupTrackPos(int32_t group)
{
    COggSyncThread* sync = SyncGroup(group);
    if (!sync) return -1.0;
    double rate = 44100.0;
    if (cAudio_Sound* sound = sync->FirstSound())
    {
        // The rate stays unset until the stream's headers have been read, so it is fetched on
        // demand; 44100 stands in if that fails.
        if (sound->m_sampleRate <= 0) CalcSoundInfo(sound);
        rate = sound->m_sampleRate > 0 ? double(sound->m_sampleRate) : 44100.0;
    }
    ALint offset = 0;
    alGetSourcei(sync->Source(), AL_SAMPLE_OFFSET, &offset);
    // A clock of 88200 frames plus an offset of 22050 at a rate of 44100 gives 2.5 seconds.
    return (double(sync->Clock()) + double(offset)) / rate;
}

bool COggAudio::SyncGroupsHold(const cAudio_Sound* sound)
{
    for (auto& sync : m_syncGroups)
        if (sync && sync->Holds(sound)) return true;
    return false;
}

void COggAudio::Tick(std::vector<std::unique_ptr<CNoise>>& voices)
{
    for (auto& thread : m_threads)
    {
        if (!thread->Created()) continue;
        thread->PrintErrors();
        for (int32_t slot = 0; slot < thread->SlotCount(); ++slot)
        {
            SOggChannel* channel = thread->Channel(slot);
            // Voice i plays on source i and a thread's sources rise from slot to slot, so the
            // first one past the voice list ends the search.
            if (channel->sourceIndex >= int32_t(voices.size())) break;
            CNoise* voice = voices[size_t(channel->sourceIndex)].get();
            // The flag is copied under the lock and the lock released before the voice is retired,
            // so Audio_SetNoiseInactive does not run while the streaming thread is held up.
            thread->Lock();
            const bool streaming = channel->active;
            thread->Unlock();
            if (voice->m_active && voice->m_streamed && !streaming) Audio_SetNoiseInactive(voice);
        }
    }
    // Streams marked for destruction go once no slot plays them.
    for (size_t i = g_AudioStreamSounds.size(); i-- > 0;)
    {
        cAudio_Sound* stream = g_AudioStreamSounds[i].get();
        // Entries emptied by an earlier pass stay in the list as null and are skipped.
        if (!stream || !stream->m_destroyPending) continue;
        bool playing = false;
        for (auto& thread : m_threads)
        {
            if (!thread->Created()) continue;
            thread->Lock();
            for (int32_t slot = 0; slot < thread->SlotCount() && !playing; ++slot)
            {
                const SOggChannel* channel = thread->Channel(slot);
                // Both conditions are needed: a slot that has finished may still name the sound,
                // and an active slot may be playing another one.
                playing = channel->currentSound == stream && channel->active;
            }
            thread->Unlock();
        }
        // A sync group's track keeps its sound for the group's life: it is opened again at each start.
        if (!playing && !SyncGroupsHold(stream)) g_AudioStreamSounds[i].reset();
    }
    for (size_t group = 0; group < m_syncGroups.size(); ++group)
        if (m_syncGroups[group] && m_syncGroups[group]->Tick()) Delete_SyncThread(int32_t(group));
}
