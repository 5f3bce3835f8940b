// The streaming threads: each pass takes the mailboxes of its slots, starts, stops and seeks
// streams, and refills the buffers the mixer has finished.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/OggAudio.h"
#include "Platform/MemoryManager.h"

namespace
{
void ReportAL(COggThread& thread, const char* what)
{
    // Reading the error also clears it, so each report covers what went wrong since the previous
    // read.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) thread.LogError("AL Error %x %s", unsigned(error), what);
}

// Logs what went wrong while a block was filled, on the thread that filled it.
template <typename Thread> void ReportFillOf(Thread& thread, const OggFill& fill, const SOggChannel& channel)
{
    if (fill.readError != 0) thread.LogError("ov_read error: %d\n", fill.readError);
    if (fill.seekError != 0) thread.LogError("ov_raw_seek error %d\n", fill.seekError);
    if (fill.noAudio)
        thread.LogError("Ogg stream %s holds no audio\n", channel.currentSound->m_fileName.c_str());
}

// Plays the source with `mask` as its listener mask: no other thread's mask lands between.
void PlayWithMask(ALuint source, uint32_t mask)
{
    ALCcontext* context = alcGetCurrentContext();
    alcSuspendContext(context);
    alcSetListenerMask(mask);
    alSourcePlay(source);
    alcProcessContext(context);
}
} // namespace

// Stopping a playing or paused source marks all its queued buffers as processed, so the loop
// empties the whole queue. The names taken off are dropped because the owner keeps them in its own
// array.
void Ogg_StopAndUnqueue(ALuint source)
{
    alSourceStop(source);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

SOggChannel::~SOggChannel()
{
    // Only slots set up by Init own mixer buffers; sync tracks do not. The source must have let go
    // of them by now, or OpenAL will not delete them.
    if (hasBuffers) alDeleteBuffers(2, buffers);
    std::free(blocks);
    ClearDecoder();
}

void SOggChannel::Init(ALuint sourceName)
{
    source = sourceName;
    // Checks for an error left by earlier calls, so that it is not blamed on alGenBuffers.
    checkAL("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    checkAL("SOggChannel alGenBuffers");
    hasBuffers = true;
    blocks = static_cast<uint8_t*>(std::malloc(2 * kOggBlockBytes));
}

// A sync track has no source or buffers of its own, only the memory it decodes into before the
// group mixes it.
void SOggChannel::InitTrack()
{
    sourceIndex = -1;
    blocks = static_cast<uint8_t*>(std::malloc(2 * kOggBlockBytes));
}

void SOggChannel::ClearDecoder()
{
    if (fileOpen) ov_clear(&file);
    fileOpen = false;
    // The pointer leads into the decoder just cleared and must not outlive it. A second call finds
    // nothing open and does no harm.
    info = nullptr;
}

COggThread::~COggThread()
{
    Quit();
}

bool COggThread::Create(int32_t index, int32_t stride, int32_t slots)
{
    // Checks the last slot's source index, in 64 bits so that large values cannot overflow: index
    // 2, stride 4 and 8 slots reach 2 + 4 * 7 = 30, which must be below g_NumSources.
    if (slots <= 0 || stride <= 0 || int64_t(index) + int64_t(stride) * (slots - 1) >= g_NumSources)
        return false;
    m_channels = std::make_unique<SOggChannel[]>(size_t(slots));
    m_channelCount = slots;
    for (int32_t i = 0; i < slots; ++i)
    {
        m_channels[i].sourceIndex = index + i * stride;
        m_channels[i].Init(g_pAudioSources[m_channels[i].sourceIndex]);
    }
    m_commands.assign(size_t(slots), 0);
    m_errorText[0] = '\0';
    m_errorPending = false;
    m_quitRequest = false;
    m_suspended = false;
    m_threadIndex = index;
    m_created = true;
    // Without a thread the caller runs Tick itself, and Quit stops the slots directly.
    if (!g_OggStreamingHooks.startThreads) return true;
    m_running = true;
    if (!m_thread.Start(ThreadMain, this, "OggThread", CThread::ePriority_High))
    {
        dbg_csol->Output("Error %d creating ogg thread\n", m_thread.m_Error);
        m_running = false;
        // Undone by hand so that the later Quit from the destructor finds nothing to do.
        m_created = false;
        m_channels.reset();
        m_channelCount = 0;
        return false;
    }
    m_started = true;
    return true;
}

// Fills the slot's mailbox for the next Tick and touches neither decoder nor source. The whole
// request is written in one hold, so the thread cannot see half of it.
void COggThread::Play_Sound(int32_t slot, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask)
{
    SOggChannel* channel = Channel(slot);
    if (!channel) return;
    MutexLock hold(&m_lock);
    // Assigned, not added: a new play replaces whatever stop or seek was still waiting.
    channel->command = loop ? kOggPlay | kOggLoop : kOggPlay;
    if (seconds > 0.0f)
    {
        channel->command |= kOggSeek;
        channel->pendingSeek = seconds;
    }
    else
        channel->pendingSeek = 0.0f;
    channel->pendingSound = sound;
    channel->active = true;
    channel->buffersDecoded = 0;
    channel->startTime = seconds > 0.0f ? seconds : 0.0f;
    channel->listenerMask = mask;
    alBufferDebugName(channel->buffers[0], sound->m_fileName.c_str());
    alBufferDebugName(channel->buffers[1], sound->m_fileName.c_str());
}

void COggThread::Stop_Sound(int32_t slot)
{
    SOggChannel* channel = Channel(slot);
    if (!channel) return;
    MutexLock hold(&m_lock);
    // Replaces a play not yet taken, which then does not start. The slot stays active until the
    // thread has carried out the stop.
    channel->command = kOggStop;
}

void COggThread::Seek_Sound(int32_t slot, float seconds)
{
    SOggChannel* channel = Channel(slot);
    if (!channel) return;
    MutexLock hold(&m_lock);
    // A stop still waiting for the thread stays a stop (a seek bit would turn it into a seek).
    if (channel->command == kOggStop) return;
    // Added to the command, so a play still waiting is kept and starts at the new position.
    channel->command |= kOggSeek;
    channel->pendingSeek = seconds;
}

void COggThread::LogError(const char* format, ...)
{
    char line[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock hold(&m_lock);
    const size_t used = std::strlen(m_errorText);
    // Leaves a byte for the terminator. Once the text is full, further lines are cut or lost until
    // PrintErrors empties it.
    const size_t room = sizeof m_errorText - 1 - used;
    std::strncat(m_errorText, line, room);
    m_errorPending = true;
}

void COggThread::PrintErrors()
{
    if (!m_errorPending) return;
    char text[sizeof m_errorText];
    {
        MutexLock hold(&m_lock);
        // Copied out under the lock and printed after it, so the streaming thread does not wait
        // for the console.
        std::memcpy(text, m_errorText, sizeof text);
        m_errorText[0] = '\0';
        m_errorPending = false;
    }
    if (text[0]) dbg_csol->Output("(%d): %s", m_threadIndex, text);
}

intptr_t COggThread::ThreadMain(CThread* thread)
{
    COggThread* self = static_cast<COggThread*>(thread->m_pUserData);
    for (;;)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!self->Tick()) break;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (elapsed < kOggPassMilliseconds) CThread::Sleep(int(kOggPassMilliseconds - elapsed));
    }
    // The thread stops its own slots before it ends, so Quit frees channels that no longer play or
    // decode.
    self->StopAll();
    self->m_running = false;
    return 0;
}

// Waits until the thread has seen the suspend request at the start of a Tick. The request flag
// must already be set, or the wait lasts as long as the thread runs. A thread that has ended also
// ends the wait.
void COggThread::Suspend()
{
    if (!m_started) return;
    while (m_running && !m_suspended)
        CThread::Sleep(1);
    if (m_suspended) dbg_csol->Output("Ogg thread %d suspended\n", m_threadIndex);
}

void COggThread::Quit()
{
    if (!m_created) return;
    if (m_started)
    {
        {
            // Released before the wait, since Tick needs the lock to see the request and StopAll
            // needs it to finish.
            MutexLock hold(&m_lock);
            m_quitRequest = true;
        }
        m_thread.WaitForExit();
    }
    else
        StopAll();
    m_channels.reset();
    m_channelCount = 0;
    m_commands.clear();
    m_created = false;
    m_started = false;
}

void COggThread::StopAll()
{
    MutexLock hold(&m_lock);
    for (int32_t i = 0; i < m_channelCount; ++i)
    {
        EndSlot(m_channels[i]);
        m_channels[i].active = false;
    }
}

void COggThread::Deactivate(SOggChannel& channel)
{
    MutexLock hold(&m_lock);
    // A play asked since this pass took the mailbox keeps the slot active: it is the newer
    // request, and its voice must not be retired before the next pass starts it.
    if (!(channel.command & kOggPlay)) channel.active = false;
}

// Returns a slot to idle. State 0 is idle, 1 plays once, 2 loops, and 3 has nothing more to decode
// and plays out its queue. The active flag is left to the caller, because a slot is also ended
// just before a new play starts in it.
void COggThread::EndSlot(SOggChannel& channel)
{
    if (channel.state == 0) return;
    Ogg_StopAndUnqueue(channel.source);
    channel.ClearDecoder();
    channel.state = 0;
    channel.buffersDecoded = 0;
}

// One pass over the slots: the mailboxes are emptied in a single hold, then each slot is stopped,
// started or sought and refilled without that hold. False means quit and is the only thing that
// ends ThreadMain's loop.
bool COggThread::Tick()
{
    m_suspended = g_bOggSuspendRequest.load();
    if (m_suspended) return true;
    {
        MutexLock hold(&m_lock);
        if (m_quitRequest) return false;
        for (int32_t i = 0; i < m_channelCount; ++i)
        {
            SOggChannel& channel = m_channels[i];
            m_commands[size_t(i)] = channel.command;
            channel.command = 0;
            channel.currentSound = channel.pendingSound;
            // Seconds become whole milliseconds: 1.5 gives 1500, a negative time gives 0 and a
            // huge one is held at the integer limit. The value is used only when the seek bit is
            // set.
            channel.seekTarget = std::max(SaturatingTrunc<int32_t>(double(channel.pendingSeek) * 1000.0), 0);
            channel.startMask = channel.listenerMask;
        }
    }
    for (int32_t i = 0; i < m_channelCount; ++i)
    {
        SOggChannel& channel = m_channels[i];
        const uint8_t command = m_commands[size_t(i)];
        if (command == 0 && channel.state == 0) continue;
        // A play also ends the slot first, so a new sound replaces the one still running. Stop is
        // compared as a whole value, not tested as a bit.
        if (command == kOggStop || (command & kOggPlay))
        {
            EndSlot(channel);
            if (command == kOggStop) Deactivate(channel);
        }
        // StartSlot handles the seek bit itself, so a play with a position does not go through
        // SeekSlot as well.
        if (command & kOggPlay)
            StartSlot(channel, command);
        else if ((command & kOggSeek) && command != kOggStop && channel.state != 0)
            SeekSlot(channel);
        // Tested again because a failed start or seek leaves the slot idle.
        if (channel.state != 0) RefillSlot(channel);
    }
    return true;
}

void COggThread::StartSlot(SOggChannel& channel, uint8_t command)
{
    const int32_t seekTarget = (command & kOggSeek) ? channel.seekTarget : 0;
    const cAudio_Sound* sound = channel.currentSound;
    int opened = 0;
    if (sound->m_streamedFromFile)
    {
        FILE* stream = Ogg_OpenFile(sound->m_resolvedPath);
        if (!stream)
            LogError("Could not open Ogg file %s\n", sound->m_resolvedPath.c_str());
        else if ((opened = ov_open(stream, &channel.file, nullptr, 0)) < 0)
        {
            std::fclose(stream);
            LogError("ov_open error %d\n", opened);
        }
        // True only if both steps worked. After a failed ov_open the file is already closed, and
        // ov_clear must not run on it.
        channel.fileOpen = stream && opened >= 0;
    }
    else
    {
        channel.reader = {sound->m_pOggData, sound->m_oggSize, 0};
        opened = ov_open_callbacks(&channel.reader, &channel.file, nullptr, 0, Ogg_ov_callbacks);
        if (opened < 0) LogError("ov_open_callbacks error %d\n", opened);
        channel.fileOpen = opened >= 0;
    }
    if (channel.fileOpen)
    {
        channel.info = ov_info(&channel.file, -1);
        // More than two channels would reach the mixer as scrambled stereo.
        if (!channel.info || channel.info->rate <= 0 || channel.info->channels < 1 ||
            channel.info->channels > 2)
        {
            channel.ClearDecoder();
            LogError(sound->m_streamedFromFile ? "ov_open error %d\n" : "ov_open_callbacks error %d\n",
                     OV_EIMPL);
        }
    }
    if (!channel.fileOpen)
    {
        // Without this the slot would stay marked active with nothing to play.
        Deactivate(channel);
        return;
    }
    channel.loop = command & kOggLoop;
    channel.state = channel.loop ? 2 : 1;
    channel.buffersDecoded = 0;
    alSourcei(channel.source, AL_BUFFER, 0);
    ReportAL(*this, "detaching buffer");
    // Looping is done by the decoder. A looping source would not mark its buffers as processed,
    // and RefillSlot would have none to refill.
    alSourcei(channel.source, AL_LOOPING, 0);
    ReportAL(*this, "set looping to false");
    if (seekTarget > 0) ov_time_seek(&channel.file, seekTarget);
    // Taken back from the milliseconds, so the reported start matches the position asked of the
    // decoder: 1500 gives 1.5 seconds.
    channel.startTime = float(seekTarget) / 1000.0f;
    channel.blockIndex = 0;
    if (!FillAndQueue(channel, channel.loop))
    {
        EndSlot(channel);
        Deactivate(channel);
        return;
    }
    PlayWithMask(channel.source, channel.startMask);
}

void COggThread::SeekSlot(SOggChannel& channel)
{
    ALint state = 0;
    // Read before the stop, which would otherwise hide that the source was paused.
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    // Drops the blocks decoded from the old position, so they are not heard after the jump.
    Ogg_StopAndUnqueue(channel.source);
    ov_time_seek(&channel.file, channel.seekTarget);
    channel.buffersDecoded = 0;
    channel.startTime = float(channel.seekTarget) / 1000.0f;
    channel.blockIndex = 0;
    // A slot in state 3 goes back to decoding, since the new position may have more audio ahead.
    channel.state = channel.loop ? 2 : 1;
    if (!FillAndQueue(channel, channel.loop))
    {
        EndSlot(channel);
        Deactivate(channel);
        return;
    }
    // One hold: a paused source is never mixed between its restart and its pause.
    ALCcontext* context = alcGetCurrentContext();
    alcSuspendContext(context);
    alSourcePlay(channel.source);
    alSourcef(channel.source, AL_SAMPLE_OFFSET, 0.0f);
    if (state == AL_PAUSED) alSourcePause(channel.source);
    alcProcessContext(context);
}

// Fills both buffers before the source plays, so one can be refilled while the other is heard.
// False means the first block was empty and nothing was queued.
bool COggThread::FillAndQueue(SOggChannel& channel, bool loop)
{
    bool ended = false;
    if (DecodeBlock(channel, 0, loop, ended) == 0)
    {
        // If ended is set, the fill has already logged its own error.
        if (!ended) LogError("Ogg stream %s holds no audio\n", channel.currentSound->m_fileName.c_str());
        return false;
    }
    // A short sound played once may fit in the first block: 10000 bytes leave the second empty,
    // and only one buffer is queued.
    const int second = ended ? 0 : DecodeBlock(channel, 1, loop, ended);
    alSourceQueueBuffers(channel.source, second > 0 ? 2 : 1, channel.buffers);
    if (ended) channel.state = 3;
    return true;
}

void COggThread::RefillSlot(SOggChannel& channel)
{
    ALint processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(channel.source, 1, &buffer);
        ++channel.buffersDecoded;
        // With nothing left to decode, finished buffers are only taken off the queue.
        if (channel.state == 3) continue;
        bool ended = false;
        // Each buffer goes with its own block of memory, so the decoder writes to the block whose
        // buffer has just come back.
        const int which = buffer == channel.buffers[0] ? 0 : 1;
        if (DecodeBlock(channel, which, channel.state == 2, ended) == 0)
        {
            channel.state = 3;
            continue;
        }
        alSourceQueueBuffers(channel.source, 1, &buffer);
        // A block can hold audio and still be the last, as when the rewind after it failed.
        if (ended) channel.state = 3;
    }
    ALint state = 0;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return;
    // The slot ends only when the source has stopped, so the blocks still queued are heard to the
    // end.
    if (channel.state == 3)
    {
        EndSlot(channel);
        Deactivate(channel);
        return;
    }
    // It ran dry before the refill: start it again.
    alSourcePlay(channel.source);
}

// Reads until the block is full, because ov_read hands out small pieces. A stream played once
// breaks off with a short block and without setting ended, so its callers learn of the end from
// the next fill, which gives 0 bytes.
OggFill Ogg_FillBlock(SOggChannel& channel, uint8_t* block, bool loop)
{
    OggFill fill;
    bool rewound = false;
    while (fill.bytes < kOggBlockBytes)
    {
        int bitstream = 0;
        const long got = ov_read(&channel.file, reinterpret_cast<char*>(block + fill.bytes),
                                 kOggBlockBytes - fill.bytes, &bitstream);
        if (got > 0)
        {
            fill.bytes += int(got);
            // Audio since the last rewind allows another one, so a short loop can repeat within a
            // block: 5000 bytes fill it as 5000 + 5000 + 5000 + 1384.
            rewound = false;
            continue;
        }
        if (got < 0)
        {
            fill.readError = int(got);
            // Any negative result ends the stream, and what this block already held is discarded
            // with it.
            fill.bytes = 0;
            fill.ended = true;
            break;
        }
        if (!loop) break;
        if (rewound)
        {
            // The stream holds no audio at all: rewinding again would never end.
            fill.noAudio = true;
            fill.ended = true;
            break;
        }
        fill.seekError = ov_raw_seek(&channel.file, 0);
        if (fill.seekError != 0)
        {
            fill.ended = true;
            break;
        }
        rewound = true;
    }
    return fill;
}

int COggThread::DecodeBlock(SOggChannel& channel, int which, bool loop, bool& ended)
{
    uint8_t* block = channel.blocks + size_t(which) * kOggBlockBytes;
    const OggFill fill = Ogg_FillBlock(channel, block, loop);
    ReportFillOf(*this, fill, channel);
    // Added to the caller's flag, so an end found in an earlier block is not cleared.
    ended = ended || fill.ended;
    channel.blockIndex ^= 1;
    // With no bytes the buffer keeps its old contents, so callers must not queue it when 0 is
    // returned.
    if (fill.bytes > 0)
    {
        const ALenum format = channel.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        // Passes the bytes actually decoded, so a short last block ends with the sound instead of
        // with leftover data.
        alBufferData(channel.buffers[which], format, block, fill.bytes, ALsizei(channel.info->rate));
    }
    return fill.bytes;
}
