#pragma once
// Ogg Vorbis sounds: whole-file decoding into a mixer buffer, stream information, and the four
// streaming threads that keep the sources of streamed voices fed through a queue of two 16384-byte
// buffers each. Source s of the pool is served by thread s mod 4, slot s / 4.
//
// Locks: each thread has its own "OggMutex" guarding its slots' mailboxes (command, pending sound,
// pending seek, listener mask, active flag, counter); the thread takes the mailbox once per pass
// and makes its mixer calls outside it. A thread's "OggMutex" is always taken before "ALC".
#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sound/QXOpenAL/QXOpenAL.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class cAudio_Sound;
class COggSyncThread;
struct CNoise;

constexpr int kOggBlockBytes = 16384;
// A streaming or sync pass takes at least this long (the thread sleeps the rest).
constexpr int kOggPassMilliseconds = 16;
constexpr int kOggThreadCount = 4;
// Streaming commands, set by the main thread and taken by the streaming thread once per pass.
constexpr uint8_t kOggPlay = 0x01;
constexpr uint8_t kOggLoop = 0x02;
constexpr uint8_t kOggPaused = 0x04; // toggled for a pending play; the thread ignores it
constexpr uint8_t kOggStop = 0x08;   // the whole byte
constexpr uint8_t kOggSeek = 0x10;

// Asks every streaming thread to idle without touching the mixer.
extern std::atomic<bool> g_bOggSuspendRequest;

// Bytes of Ogg data in memory, read by the decoder through Ogg_ov_callbacks.
struct OggMemoryReader
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};
extern const ov_callbacks Ogg_ov_callbacks;

// One streamed voice: the open stream, its two blocks and buffers, and its mailbox.
struct SOggChannel
{
    SOggChannel() = default;
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;
    // Deletes the buffers, frees the blocks and closes the stream.
    ~SOggChannel();
    // Feeds `source`: makes the two buffers and the block memory.
    void Init(ALuint source);
    // A sync group's track: the block memory only (the group mixes into buffers of its own).
    void InitTrack();
    // Closes the open stream, if any.
    void ClearDecoder();

    // The streaming thread's own state.
    OggVorbis_File file{};
    bool fileOpen = false;
    vorbis_info* info = nullptr;
    OggMemoryReader reader;
    uint8_t* blocks = nullptr; // two blocks of kOggBlockBytes
    int blockIndex = 0;
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int32_t sourceIndex = -1;
    cAudio_Sound* currentSound = nullptr; // written under the lock
    int32_t state = 0;                    // 0 idle, 1 playing once, 2 playing looped, 3 ending
    bool loop = false;                    // the stream started looping
    int32_t seekTarget = 0;               // milliseconds
    uint32_t startMask = 1;               // the mailbox's listener mask of this pass
    bool hasBuffers = false;

    // The mailbox: written by the main thread under the lock.
    std::atomic<bool> active{false}; // cleared when the stream ends or is stopped
    uint8_t command = 0;
    cAudio_Sound* pendingSound = nullptr;
    uint32_t listenerMask = 1;
    std::atomic<int32_t> buffersDecoded{0}; // buffers finished since the last start or seek
    std::atomic<float> startTime{0.0f};     // seconds: where the last start or seek began
    float pendingSeek = 0.0f;               // seconds
    float lastGain = 1.0f;
    // A sync track's length in frames, set when it opens (read by the sync overlay).
    std::atomic<int64_t> trackLength{INT64_MAX};
};

// What filling one block from a channel's open stream gave: the bytes, and whether the stream can
// give no more (a read error, a failed rewind, or a looping stream that holds no audio).
struct OggFill
{
    int bytes = 0;
    bool ended = false;
    int readError = 0; // ov_read's error; the block then counts as empty
    int seekError = 0; // ov_raw_seek's error at a looping stream's end
    bool noAudio = false;
};
// Stops `source` and takes every buffer off its queue.
void Ogg_StopAndUnqueue(ALuint source);
// Fills `block` with up to kOggBlockBytes of 16-bit samples from the channel's open stream; at the
// stream's end a looping fill rewinds (ov_raw_seek 0) and goes on, any other ends the block.
OggFill Ogg_FillBlock(SOggChannel& channel, uint8_t* block, bool loop);

// Whether the streaming and sync threads run. Tests that drive the passes themselves
// (COggThread::Tick, COggSyncThread::Pass on their own thread, for output they can predict) clear
// startThreads; the threads are then made but never started.
struct OggStreamingHooks
{
    bool startThreads;
    static OggStreamingHooks Default() { return {true}; }
};
extern OggStreamingHooks g_OggStreamingHooks;

class COggThread
{
public:
    COggThread() = default;
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;
    ~COggThread();

    // Makes `slots` channels over sources index, index + stride, ... and starts the thread
    // (unless the hooks say not to). False when the sources are not all in the pool or the thread
    // cannot start ("Error %d creating ogg thread\n").
    bool Create(int32_t index, int32_t stride, int32_t slots);
    // Mailbox writes, under the lock.
    void Play_Sound(int32_t slot, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask);
    void Stop_Sound(int32_t slot);
    void Seek_Sound(int32_t slot, float seconds);
    // One streaming pass: mailboxes taken, commands carried out, processed buffers refilled.
    // False when a quit was asked (nothing else was done).
    bool Tick();
    // Ends the thread (or, never started, does its closing step) and frees the channels.
    void Quit();
    // Waits until a running thread reports itself idle under the suspend request.
    void Suspend();
    // Appends a formatted line (at most 254 characters) to the error text, as far as its 2047
    // characters allow.
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the pending error text after "(%d): " on the debug console and empties it.
    void PrintErrors();
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

    // Decodes the next block of a slot's open stream into its block and buffer `which` (0 or 1),
    // rewinding a looping stream at its end; gives the bytes handed to the buffer. `ended` is set
    // when the stream can give no more (an error, or a rewind that found nothing). Streaming
    // thread only (public for measurement).
    int DecodeBlock(SOggChannel& channel, int which, bool loop, bool& ended);
    bool Created() const { return m_created; }
    int32_t SlotCount() const { return m_channelCount; }
    SOggChannel* Channel(int32_t slot)
    {
        return slot >= 0 && slot < m_channelCount ? &m_channels[slot] : nullptr;
    }

private:
    static intptr_t ThreadMain(CThread* thread);
    // Every non-idle slot stopped and emptied, its active flag cleared.
    void StopAll();
    // Clears the slot's active flag, unless a new play waits in its mailbox.
    void Deactivate(SOggChannel& channel);
    // Stops the source, unqueues everything, closes the stream, idle.
    void EndSlot(SOggChannel& channel);
    void StartSlot(SOggChannel& channel, uint8_t command);
    void SeekSlot(SOggChannel& channel);
    void RefillSlot(SOggChannel& channel);
    // Decodes both buffers and queues those that got data; false when the first got nothing.
    bool FillAndQueue(SOggChannel& channel, bool loop);

    char m_errorText[2048] = "";
    std::atomic<bool> m_errorPending{false};
    std::atomic<bool> m_quitRequest{false};
    bool m_created = false;
    bool m_started = false;
    int32_t m_channelCount = 0;
    int32_t m_threadIndex = -1;
    std::vector<uint8_t> m_commands; // the pass's snapshot, one per slot
    Mutex m_lock{"OggMutex"};
    std::unique_ptr<SOggChannel[]> m_channels;
    CThread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_suspended{false};
};

class COggAudio
{
public:
    // `threads` threads over the pool's first sources - sources mod threads sources (made lazily).
    void Init(int32_t threads, int32_t sources);
    // Hands a streamed sound to the thread of `sourceIndex`: gives the slot, or -1 when the sound
    // streams from a file that was not found, or its source has no streaming slot. With a sync
    // group (not -1) the sound becomes that group's next track instead: the track's index (-1 when
    // the group is full, 0 when there is no such group).
    int32_t Play_Sound(int32_t sourceIndex, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask,
                       int32_t group);
    void Stop_Sound(int32_t sourceIndex);
    void Seek_Sound(int32_t sourceIndex, float seconds);
    void Pause_Sound(int32_t sourceIndex);
    void Resume_Sound(int32_t sourceIndex);
    // The slot channel of a source (group -1) when its thread exists, else null.
    SOggChannel* GetOggChannel(int32_t sourceIndex, int32_t group);
    void Suspend();
    void Unsuspend();
    // Quits every streaming thread and frees them, then deletes every sync group.
    void Quit();
    // Main thread, once per frame: prints the threads' errors, retires voices whose streams ended,
    // deletes streams marked for destruction that no slot plays and no sync group holds, and
    // deletes the sync groups whose thread asked to end.
    void Tick(std::vector<std::unique_ptr<CNoise>>& voices);
    // Decodes the sound's Ogg data whole into a new mixer buffer (the caller marks it owned);
    // gives its name or 0.
    ALuint DecompressOgg(cAudio_Sound* sound);
    // Length, rate, channels and total frames of a streamed sound (its file found first).
    void CalcSoundInfo(cAudio_Sound* sound);

    // Sync groups (OggSync.h). A new group takes the first empty slot of the table (which grows
    // by 8), `loop` for its tracks, as many tracks as one streaming thread has slots; its index.
    int32_t Create_SyncThread(bool loop);
    // Ends the group's thread and deletes it; the slot is empty again.
    void Delete_SyncThread(int32_t group);
    // Requests to the group's thread, under its lock; a start needs at least one track added.
    void StartSyncGroup(int32_t group);
    void StopSyncGroup(int32_t group);
    void PauseSyncGroup(int32_t group);
    void ResumeSyncGroup(int32_t group);
    // Started and not stopped since; false for no such group.
    bool IsSyncGroupPlaying(int32_t group);
    // Seconds: (the group's clock + its source's sample offset) / the rate of track 0's sound
    // (44100 without one); -1 for no such group.
    double GetSyncGroupTrackPos(int32_t group);
    // The group the sync overlay shows (-1: none).
    void DebugSyncGroup(int32_t group) { m_debugGroup = group; }
    int32_t DebugGroup() const { return m_debugGroup; }
    // Draws the sync overlay of the shown group (Files/Sound/OggSync.h, SyncOverlayHooks).
    void SyncDrawDebug();
    // The group of an index, or null (outside the table, or an empty slot).
    COggSyncThread* SyncGroup(int32_t group);
    int32_t SyncGroupCount() const { return int32_t(m_syncGroups.size()); }

    int32_t ThreadCount() const { return m_threadCount; }
    int32_t SourcesServed() const { return m_sourcesServed; }
    // The thread of index k (made when it was first needed), or null.
    COggThread* Thread(int32_t k) { return k >= 0 && k < m_threadCount ? m_threads[k].get() : nullptr; }

private:
    // The thread of a served source, created when needed; null when it cannot be.
    COggThread* ThreadFor(int32_t sourceIndex);
    // Whether a sync group's track holds `sound`.
    bool SyncGroupsHold(const cAudio_Sound* sound);

    std::vector<std::unique_ptr<COggThread>> m_threads;
    std::vector<std::unique_ptr<COggSyncThread>> m_syncGroups;
    int32_t m_threadCount = 0;
    int32_t m_sourcesServed = 0;
    int32_t m_debugGroup = -1;
};

extern COggAudio g_OggAudio;

// Resolves a streamed-from-file sound's bundle path when the file exists; true when it has one.
bool Ogg_ResolvePath(cAudio_Sound* sound);
// Opens the file of a streamed sound (its resolved path) for the decoder's ov_open, which owns it
// from then on (ov_clear closes it; the caller closes it when ov_open fails). It is opened as every
// reader of whole files opens, through LoadSave::_OpenRegularFile, which checks the file actually
// opened: a link put in place of the file since its path was resolved that leads out of the save
// area, or anything but a regular file, is not read. Null when the file cannot be opened. Any
// thread (the streaming and sync threads open their streams).
FILE* Ogg_OpenFile(const std::string& path);
// Fills length, rate, channels and total frames of a streamed or compressed sound.
void GetStreamInfo(cAudio_Sound* sound);
