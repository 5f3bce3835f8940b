// Sync groups: the group thread's passes, its track mixing, and the manager's entry points.
#include "Files/Sound/OggSync.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Sound.h"

namespace
{
// The 127 spare bytes let the first block move up to a 128-byte boundary and still leave room for
// both blocks: with 16384-byte blocks that is 32768 + 127 = 32895 bytes.
constexpr size_t kMixMemoryBytes = 2 * kOggBlockBytes + 127;

uint8_t* AlignTo128(uint8_t* memory)
{
    // An address 5 bytes past a boundary moves on by 128 - 5 = 123. One already on a boundary
    // gives 128, which the outer mask turns into 0, so it stays.
    return memory + ((128 - (reinterpret_cast<uintptr_t>(memory) & 127)) & 127);
}
} // namespace

COggSyncThread::~COggSyncThread()
{
    Quit();
}

void COggSyncThread::Create(int32_t index, int32_t capacity, bool loop)
{
    // A negative capacity becomes an empty group, in which Play_Sound refuses every sound.
    m_capacity = std::max(capacity, 0);
    m_tracks = std::make_unique<SOggChannel[]>(size_t(m_capacity));
    for (int32_t i = 0; i < m_capacity; ++i)
        m_tracks[size_t(i)].InitTrack();
    m_errorText[0] = '\0';
    m_errorPending = false;
    m_quit = m_deleteRequest = false;
    m_running = m_suspended = false;
    m_index = index;
    m_loop = loop;
    m_mixMemory = static_cast<uint8_t*>(std::malloc(kMixMemoryBytes));
    // m_mixMemory keeps the address malloc gave, because CleanUp must free that one and not the
    // aligned address.
    m_mixBlocks[0] = AlignTo128(m_mixMemory);
    m_mixBlocks[1] = m_mixBlocks[0] + kOggBlockBytes;
    std::memset(m_mixBlocks[0], 0, 2 * kOggBlockBytes);
    alGenSources(1, &m_source);
    // The source stays mute until StartTracks has queued the first two blocks and raises the gain
    // to 1.
    alSourcef(m_source, AL_GAIN, 0.0f);
    alSourcei(m_source, AL_DISTANCE_MODEL, AL_NONE);
    alSourcei(m_source, AL_SOURCE_UNPANNED, 1);
    alGenBuffers(2, m_buffers);
    m_mixIndex = 0;
    m_created = true;
    // Without a thread m_started stays false: the caller runs Pass itself, and Quit does the
    // closing step in its place.
    if (!g_OggStreamingHooks.startThreads) return;
    m_thread.m_pTermMutex = &m_termMutex;
    // Set before the thread starts, since ThreadMain clears it on leaving and a later write here
    // could overwrite that.
    m_running = true;
    if (!m_thread.Start(ThreadMain, this, "Ogg Sync Thread", CThread::ePriority_Low))
    {
        dbg_csol->Output("Error %d creating ogg thread\n", m_thread.m_Error);
        m_running = false;
        // Also clears m_created and the capacity, so a later Quit returns at once and Play_Sound
        // finds no room.
        CleanUp();
        return;
    }
    m_started = true;
}

// Fills the next free track's mailbox. Pass copies the sound over, but only StartTracks opens a
// decoder, so a track added while the group plays is not heard before the next start.
int32_t COggSyncThread::Play_Sound(cAudio_Sound* sound)
{
    // Tracks are numbered in the order they are added.
    const int32_t track = m_tracksAdded;
    if (track >= m_capacity)
    {
        dbg_csol->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    {
        MutexLock hold(&m_lock);
        SOggChannel& channel = m_tracks[size_t(track)];
        channel.command = kOggPlay;
        channel.pendingSound = sound;
        channel.active = true;
        channel.buffersDecoded = 0;
        channel.listenerMask = 1;
    }
    ++m_tracksAdded;
    return track;
}

// Only leaves a request for the next Pass. IsPlaying therefore reports what was last asked for,
// not the state of the source, and a pause does not change it.
void COggSyncThread::StartSyncGroup()
{
    MutexLock hold(&m_lock);
    if (m_tracksAdded < 1) return;
    m_startRequest = true;
    m_playing = true;
}

void COggSyncThread::StopSyncGroup()
{
    MutexLock hold(&m_lock);
    m_stopRequest = true;
    m_playing = false;
}

void COggSyncThread::PauseSyncGroup()
{
    MutexLock hold(&m_lock);
    m_pauseRequest = true;
}

void COggSyncThread::ResumeSyncGroup()
{
    MutexLock hold(&m_lock);
    m_resumeRequest = true;
}

cAudio_Sound* COggSyncThread::FirstSound()
{
    return TrackSound(0);
}

cAudio_Sound* COggSyncThread::TrackSound(int32_t track)
{
    // CleanUp frees the track array, so m_created is tested before anything is indexed.
    if (!m_created || track < 0 || track >= m_capacity) return nullptr;
    MutexLock hold(&m_lock);
    return m_tracks[size_t(track)].pendingSound;
}

bool COggSyncThread::Holds(const cAudio_Sound* sound)
{
    if (!m_created) return false;
    MutexLock hold(&m_lock);
    // Only tracks already handed out are compared, so the empty ones behind them cannot match a
    // null pointer.
    for (int32_t i = 0; i < m_tracksAdded; ++i)
        if (m_tracks[size_t(i)].pendingSound == sound) return true;
    return false;
}

void COggSyncThread::LogError(const char* format, ...)
{
    char line[255];
    va_list args;
    va_start(args, format);
    // Formatting is done before the lock is taken, which keeps the hold down to the append.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock hold(&m_lock);
    // The count is the room left without the terminator: with 2000 characters pending, 2048 - 1 -
    // 2000 = 47 more fit and the rest of the line is dropped.
    std::strncat(m_errorText, line, sizeof m_errorText - 1 - std::strlen(m_errorText));
    m_errorPending = true;
}

// Copies the text and the quit flag in one hold and prints afterwards, so slow console output does
// not keep the group thread waiting for the lock.
bool COggSyncThread::Tick()
{
    char text[sizeof m_errorText];
    bool quit;
    {
        MutexLock hold(&m_lock);
        std::memcpy(text, m_errorText, sizeof text);
        m_errorText[0] = '\0';
        m_errorPending = false;
        quit = m_quit;
    }
    if (text[0]) dbg_csol->Output("(%d): %s", m_index, text);
    return quit;
}

intptr_t COggSyncThread::ThreadMain(CThread* thread)
{
    COggSyncThread* self = static_cast<COggSyncThread*>(thread->m_pUserData);
    for (;;)
    {
        const auto start = std::chrono::steady_clock::now();
        const PassEnd end = self->Pass();
        if (end == PassEnd::Leave) break;
        if (end == PassEnd::Again) continue;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // The pass's own time counts towards the period: after a 5 ms pass it sleeps 11 ms, and
        // after one of 16 ms or more it does not sleep.
        if (elapsed < kOggPassMilliseconds) CThread::Sleep(int(kOggPassMilliseconds - elapsed));
    }
    // The decoders are closed here, on the thread that used them, before Quit's wait can end and
    // CleanUp frees the tracks.
    self->Close();
    self->m_running = false;
    return 0;
}

// One step of the group: take the requests and mailboxes, start or stop, refill each buffer the
// source has finished, then pause or resume. Only the taking holds the lock for long, so decoding
// does not block the main thread.
COggSyncThread::PassEnd COggSyncThread::Pass()
{
    // A suspended pass takes nothing, so requests, the one to end included, stay pending until the
    // flag clears.
    m_suspended = g_bOggSuspendRequest.load();
    if (m_suspended) return PassEnd::Sleep;
    bool start, stop, pause, resume;
    {
        MutexLock hold(&m_lock);
        if (m_quit || m_deleteRequest) return PassEnd::Leave;
        start = m_startRequest;
        stop = m_stopRequest;
        pause = m_pauseRequest;
        resume = m_resumeRequest;
        m_startRequest = m_stopRequest = m_pauseRequest = m_resumeRequest = false;
        for (int32_t i = 0; i < m_capacity; ++i)
        {
            SOggChannel& track = m_tracks[size_t(i)];
            // From here the pass works on its own copy, and a sound given meanwhile waits for the
            // next pass.
            track.currentSound = track.pendingSound;
            track.command = 0;
        }
    }
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (start)
    {
        if (state == AL_PLAYING)
        {
            LogError("OggSyncThread already playing, ignoring new play request\n");
            // This pass has not refilled anything yet, so the next one follows without a sleep.
            // The start request is already cleared and will not be reported twice.
            return PassEnd::Again;
        }
        // On failure StartTracks has set m_quit, so the next pass leaves the loop.
        if (!StartTracks()) return PassEnd::Sleep;
        // Its two blocks were queued just now: none can have played yet.
        state = AL_PLAYING;
    }
    if (stop)
    {
        Ogg_StopAndUnqueue(m_source);
        // With no tracks, the stopped source is not mistaken for one that ran dry and restarted
        // below. The decoders stay open until the next start or Close clears them.
        m_trackCount = 0;
    }
    // A stopped source that still has tracks ran out of blocks. A paused one is left alone, so the
    // clock stands still with it.
    if (state == AL_PLAYING || (state == AL_STOPPED && m_trackCount > 0))
    {
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            QueueNextBlock(buffer);
        }
        if (state == AL_STOPPED)
        {
            // It ran dry before this pass: the blocks just queued start it again.
            alSourcePlay(m_source);
            ++m_underruns;
        }
        if (pause && state == AL_PLAYING) alSourcePause(m_source);
    }
    if (resume && state == AL_PAUSED) alSourcePlay(m_source);
    return PassEnd::Sleep;
}

void COggSyncThread::QueueNextBlock(ALuint buffer)
{
    // The block paired with the buffer: a block is rewritten only once its buffer is back.
    const int which = buffer == m_buffers[1] ? 1 : 0;
    int16_t* block = reinterpret_cast<int16_t*>(m_mixBlocks[which]);
    // Tracks are added onto the block, so it must start at zero. If none is audible it is queued
    // as silence, which keeps the source and the clock running.
    std::memset(block, 0, kOggBlockBytes);
    UpdateTracks(block);
    alBufferData(buffer, m_format, block, kOggBlockBytes, m_rate);
    m_mixIndex = which ^ 1;
    // Advanced only after mixing, because the clock names the first frame of the block being
    // mixed. A stereo block moves it by 16384 / 4 = 4096 frames.
    m_clock += m_framesPerBlock;
    alSourceQueueBuffers(m_source, 1, &buffer);
}

bool COggSyncThread::StartTracks()
{
    // A source paused or run dry still holds its blocks.
    Ogg_StopAndUnqueue(m_source);
    std::memset(m_mixBlocks[0], 0, 2 * kOggBlockBytes);
    m_clock = 0;
    m_mixIndex = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_tracks[size_t(i)].currentSound) count = i + 1;
    int32_t channels = 2;
    for (int32_t i = 0; i < count; ++i)
    {
        SOggChannel& track = m_tracks[size_t(i)];
        const cAudio_Sound* sound = track.currentSound;
        if (!sound) continue;
        // Starting from the sound's present gain means the first block has no ramp.
        track.lastGain = sound->m_gain;
        if (!OpenTrack(track))
        {
            LogError("failed to open stream file!");
            // One track that cannot open ends the whole group: Tick reports the flag to the main
            // thread, and the next Pass leaves.
            MutexLock hold(&m_lock);
            m_quit = true;
            return false;
        }
        if (i == 0)
        {
            // Track 0 sets the format of the mix. The others are added sample for sample without
            // conversion, so they need the same rate and channel count to sound right.
            channels = track.info->channels;
            m_rate = int32_t(track.info->rate);
        }
        track.state = 2;
        track.buffersDecoded = 0;
        track.trackLength = ov_pcm_total(&track.file, -1);
        track.blockIndex = 0;
        // A track with no length has no place to wrap at: it takes no part.
        if (track.trackLength <= 0)
        {
            LogError("Ogg stream %s holds no audio\n", sound->m_fileName.c_str());
            CloseTrack(track);
            continue;
        }
        // A silent track stays open at frame 0, and UpdateTracks seeks it once its gain rises.
        if (track.lastGain >= kOggSilentGain &&
            DecodeAndMix(track, reinterpret_cast<int16_t*>(m_mixBlocks[0]), true) == 0)
            CloseTrack(track);
    }
    // Must be set before UpdateTracks runs below, which walks this many tracks.
    m_trackCount = count;
    m_format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // A 16384-byte block holds 8192 mono frames or 4096 stereo frames.
    m_framesPerBlock = kOggBlockBytes / ((channels == 1 ? 1 : 2) * 2);
    alBufferData(m_buffers[0], m_format, m_mixBlocks[0], kOggBlockBytes, m_rate);
    // The second block has to be mixed one block further on, at frame 4096 in stereo.
    m_clock += m_framesPerBlock;
    m_mixIndex = 1;
    UpdateTracks(reinterpret_cast<int16_t*>(m_mixBlocks[1]));
    alBufferData(m_buffers[1], m_format, m_mixBlocks[1], kOggBlockBytes, m_rate);
    m_clock += m_framesPerBlock;
    alSourceQueueBuffers(m_source, 2, m_buffers);
    alSourcePlay(m_source);
    alSourcef(m_source, AL_GAIN, 1.0f);
    m_mixIndex = 0;
    return true;
}

bool COggSyncThread::OpenTrack(SOggChannel& track)
{
    // A restart can find the decoder of the previous run still open.
    track.ClearDecoder();
    const cAudio_Sound* sound = track.currentSound;
    if (sound->m_streamedFromFile)
    {
        FILE* stream = Ogg_OpenFile(sound->m_resolvedPath);
        if (!stream) return false;
        if (ov_open(stream, &track.file, nullptr, 0) < 0)
        {
            // A failed ov_open leaves the file to the caller. After a success ov_clear closes it.
            std::fclose(stream);
            return false;
        }
    }
    else
    {
        track.reader = {sound->m_pOggData, sound->m_oggSize, 0};
        if (ov_open_callbacks(&track.reader, &track.file, nullptr, 0, Ogg_ov_callbacks) < 0) return false;
    }
    // Set before the format check, so that ClearDecoder really closes a stream the check rejects.
    track.fileOpen = true;
    track.info = ov_info(&track.file, -1);
    // Mixed sample for sample into 16-bit mono or stereo blocks: more channels cannot be.
    if (!track.info || track.info->rate <= 0 || track.info->channels < 1 || track.info->channels > 2)
    {
        track.ClearDecoder();
        return false;
    }
    return true;
}

void COggSyncThread::CloseTrack(SOggChannel& track)
{
    track.ClearDecoder();
    track.state = 0;
    track.buffersDecoded = 0;
    MutexLock hold(&m_lock);
    // The main thread writes this flag too, in Play_Sound, hence the lock. The fields above belong
    // to the group thread.
    track.active = false;
}

void COggSyncThread::UpdateTracks(int16_t* block)
{
    // Read once, so that all tracks of the block are placed at the same position.
    const int64_t clock = m_clock;
    for (int32_t i = 0; i < m_trackCount; ++i)
    {
        SOggChannel& track = m_tracks[size_t(i)];
        const cAudio_Sound* sound = track.currentSound;
        if (!sound || !track.fileOpen) continue;
        // Silent before and now: nothing is decoded, so silence costs nothing.
        if (track.lastGain < kOggSilentGain && sound->m_gain < kOggSilentGain) continue;
        if (!track.active) continue;
        ++track.buffersDecoded;
        // A track of 10000 frames at clock 12288 continues at frame 2288.
        const ogg_int64_t target = clock % track.trackLength;
        // A track decoded without a break is already there, so the seek is spent on those that
        // have drifted from the clock, such as one coming back from silence.
        if (ov_pcm_tell(&track.file) != target) ov_pcm_seek(&track.file, target);
        if (DecodeAndMix(track, block, m_loop) == 0) CloseTrack(track);
    }
}

int COggSyncThread::DecodeAndMix(SOggChannel& track, int16_t* block, bool loop)
{
    uint8_t* decoded = track.blocks + size_t(track.blockIndex) * kOggBlockBytes;
    const OggFill fill = Ogg_FillBlock(track, decoded, loop);
    if (fill.readError != 0) LogError("ov_read error: %d\n", fill.readError);
    if (fill.seekError != 0) LogError("ov_raw_seek error %d\n", fill.seekError);
    if (fill.noAudio) LogError("Ogg stream %s holds no audio\n", track.currentSound->m_fileName.c_str());
    const float from = track.lastGain;
    // The gain is read once, so the end of this ramp and the start of the next agree even if it
    // changes during the mix.
    const float to = track.currentSound->m_gain;
    if (fill.bytes >= 2)
    {
        const int n = fill.bytes / 2;
        const int16_t* in = reinterpret_cast<const int16_t*>(decoded);
        for (int i = 0; i < n; ++i)
        {
            // The gain moves in equal steps over the n samples: from 0 to 1 over 8192, sample 4096
            // is scaled by 0.5. The last sample stops one step short of the new gain, where the
            // next block begins.
            const int v = int(float(in[i]) * (from + float(i) * (to - from) / float(n)) + float(block[i]));
            // Loud tracks can add up past 16 bits: 30000 + 10000 is held at 32767 instead of
            // wrapping to a negative value.
            block[i] = int16_t(std::clamp(v, -32767, 32767));
        }
    }
    track.lastGain = to;
    track.blockIndex ^= 1;
    return fill.bytes;
}

void COggSyncThread::Close()
{
    Ogg_StopAndUnqueue(m_source);
    MutexLock hold(&m_lock);
    for (int32_t i = 0; i < m_capacity; ++i)
    {
        SOggChannel& track = m_tracks[size_t(i)];
        track.ClearDecoder();
        track.state = 0;
        track.buffersDecoded = 0;
        track.active = false;
    }
}

void COggSyncThread::Quit()
{
    // Makes a second call, such as the destructor's after an explicit Quit, do nothing.
    if (!m_created) return;
    if (m_started)
    {
        {
            // The lock is released before the wait, because the thread needs it to see the request
            // and to run Close.
            MutexLock hold(&m_lock);
            m_deleteRequest = true;
        }
        m_thread.WaitForExit();
    }
    else
        Close();
    // Comes after the join, so that errors from the thread's last pass are printed too.
    Tick();
    CleanUp();
}

void COggSyncThread::CleanUp()
{
    // Create makes the memory and the mixer names together, so the pointer also tells whether
    // there are names to delete.
    if (m_mixMemory)
    {
        alSourceStop(m_source);
        // OpenAL refuses to delete a buffer still attached to a source, so the queue is detached
        // first.
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteBuffers(2, m_buffers);
        alDeleteSources(1, &m_source);
    }
    std::free(m_mixMemory);
    m_mixMemory = nullptr;
    m_mixBlocks[0] = m_mixBlocks[1] = nullptr;
    m_tracks.reset();
    m_capacity = 0;
    m_created = false;
    m_started = false;
}
