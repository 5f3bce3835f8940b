#pragma once
// Sync groups: several Ogg tracks played in lock-step as one sound. The group's thread ("Ogg Sync
// Thread") decodes every audible track at the same position of a shared clock, mixes them itself
// into 16-bit blocks with a gain ramp per track, and queues the blocks on one mixer source of its
// own, neither panned nor attenuated. Each track wraps at its own length against the clock; a
// silent track (gain below 0.01 before and now) is not decoded at all, and is brought back to the
// clock's position by one seek when it becomes audible.
//
// Threads: the main thread writes the requests and the tracks' mailboxes under the group's
// "OggMutex" and reads the error text and the quit flag under it; the group thread owns the
// decoders, the mix memory, the clock and the group source's queue. The clock is atomic: the
// track position is read without the lock. Mixer calls take "ALC" themselves, always after the
// group's lock when both are held.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Sound/OggAudio.h"

// A track whose gain was and is below this is neither decoded nor mixed.
constexpr float kOggSilentGain = 0.01f;

class COggSyncThread
{
public:
    COggSyncThread() = default;
    COggSyncThread(const COggSyncThread&) = delete;
    COggSyncThread& operator=(const COggSyncThread&) = delete;
    ~COggSyncThread();

    // What a pass asks of the loop that runs it.
    enum class PassEnd
    {
        Sleep, // sleep for the rest of the 16 ms period
        Again, // run the next pass at once (a start request was ignored)
        Leave, // the group is ending: leave the loop
    };

    // Makes `capacity` tracks, the mix memory, the group's source (gain 0, no attenuation,
    // unpanned) and its two buffers, then starts the thread unless the streaming hooks say not
    // to. A thread that cannot start prints "Error %d creating ogg thread\n"; the group is then
    // cleaned up and does nothing.
    void Create(int32_t index, int32_t capacity, bool loop);
    // The next track plays `sound`; its index, or -1 with "Too many sounds added to sync group,
    // not adding this one.\n" when the group is full.
    int32_t Play_Sound(cAudio_Sound* sound);
    // Requests, under the lock. A start needs a track; start and stop set the playing flag.
    void StartSyncGroup();
    void StopSyncGroup();
    void PauseSyncGroup();
    void ResumeSyncGroup();
    bool IsPlaying() const { return m_playing; }
    // One pass of the group's thread (tests run passes themselves; see OggStreamingHooks).
    PassEnd Pass();
    // Main thread: prints the pending error text after "(%d): " (the group index) and empties
    // it; true when the thread asked for the group to end.
    bool Tick();
    // Asks the thread to end, joins it (or, never started, does its closing step), prints the
    // errors left and frees everything.
    void Quit();
    // Appends a formatted line (at most 254 characters) to the error text, as far as its 2047
    // characters allow.
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int32_t Index() const { return m_index; }
    int32_t TracksAdded() const { return m_tracksAdded; }
    int32_t Underruns() const { return m_underruns; }
    int64_t Clock() const { return m_clock; }
    ALuint Source() const { return m_source; }
    // A track, or null. The pass's own fields are the group thread's.
    SOggChannel* Track(int32_t track)
    {
        return track >= 0 && track < m_capacity ? &m_tracks[size_t(track)] : nullptr;
    }
    // The sound the group's track 0 was given (main thread), or null.
    cAudio_Sound* FirstSound();
    // The sound a track was given (main thread), or null.
    cAudio_Sound* TrackSound(int32_t track);
    // Whether a track was given `sound` (main thread).
    bool Holds(const cAudio_Sound* sound);
    // The two blocks the group mixes into, each 16384 bytes on a 128-byte boundary.
    const int16_t* MixBlock(int which) const { return reinterpret_cast<const int16_t*>(m_mixBlocks[which]); }

private:
    static intptr_t ThreadMain(CThread* thread);
    // Stops the source, takes every buffer off it and closes every track.
    void Close();
    void CleanUp();
    // A start request: every track opened from its beginning, the first two blocks mixed and
    // queued, the source played. False when a track could not be opened (the group ends).
    bool StartTracks();
    bool OpenTrack(SOggChannel& track);
    // The track ends: decoder closed, idle, its active flag cleared.
    void CloseTrack(SOggChannel& track);
    // Mixes every audible track of the first `m_trackCount` into `block` at the clock.
    void UpdateTracks(int16_t* block);
    // Decodes the track's next block and mixes it into `block`, ramping from its last gain to its
    // sound's gain; the bytes decoded.
    int DecodeAndMix(SOggChannel& track, int16_t* block, bool loop);
    // Refills the group buffer `buffer` with the next block at the clock and queues it.
    void QueueNextBlock(ALuint buffer);

    char m_errorText[2048] = "";
    std::atomic<bool> m_errorPending{false};
    bool m_quit = false;          // under the lock: set by the thread when a track cannot open
    bool m_deleteRequest = false; // under the lock
    bool m_created = false;
    bool m_started = false;
    std::unique_ptr<SOggChannel[]> m_tracks;
    int32_t m_capacity = 0;
    int32_t m_tracksAdded = 0;
    int32_t m_index = -1;
    int32_t m_trackCount = 0;        // tracks the thread plays (the last track with a sound, plus one)
    std::atomic<int64_t> m_clock{0}; // frames decoded so far
    std::atomic<int32_t> m_underruns{0};
    Mutex m_lock{"OggMutex"};
    CThread m_thread;
    Mutex m_termMutex{"TermMutex"};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_suspended{false};
    bool m_startRequest = false, m_stopRequest = false, m_pauseRequest = false, m_resumeRequest = false;
    bool m_loop = false;
    std::atomic<bool> m_playing{false};
    uint8_t* m_mixMemory = nullptr;
    uint8_t* m_mixBlocks[2] = {nullptr, nullptr};
    ALuint m_buffers[2] = {0, 0};
    ALuint m_source = 0;
    int32_t m_mixIndex = 0;
    // The group's format, from track 0 when the group starts.
    ALenum m_format = AL_FORMAT_STEREO16;
    int32_t m_rate = 44100;
    int32_t m_framesPerBlock = kOggBlockBytes / 4;
};

// The sync overlay's drawing calls: the debug overlay's outlined text, filled rectangle and line
// height by default; tests record them.
struct SyncOverlayHooks
{
    void (*text)(float x, float y, uint32_t outline, uint32_t colour, const char* text);
    void (*rectangle)(float x, float y, float width, float height, uint32_t colour);
    float (*lineHeight)();
    static SyncOverlayHooks Default();
};
extern SyncOverlayHooks g_SyncOverlayHooks;

// The debug overlay's sync view (flag 32): the shown group's count line, a box per queued block
// with the play position marked in the first, and a line per track. Main thread.
void OggAudioSyncDrawDebug();
