#pragma once
// Voices: one playing instance of a sound on one mixer source. The voice list grows up to the
// source pool's size (the record at position i always plays on source i) and its records are
// reused; a new sound takes an idle voice, else a new record, else steals the voice of the lowest
// priority. The per-frame tick advances fades, releases soft-stopped voices and moves voices with
// their emitters. Main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Sound/Audio_Main.h"

class cAudio_Sound;
class CEmitter;

struct CNoise
{
    bool m_loop = false;
    bool m_active = false;   // the voice holds a sound
    int32_t m_stopping = 0;  // 1 after a soft stop, advanced by the tick
    bool m_streamed = false; // plays through the streaming threads
    bool m_finished = false; // an immediate stop was asked of a streamed voice
    int32_t m_sourceIndex = 0;
    int32_t m_voiceId = 0;
    int32_t m_soundId = 0;
    float m_priority = 0.0f;
    float m_pitch = 1.0f; // set only by a pitch call on the voice id
    float m_gain = 1.0f;
    int32_t m_syncGroup = -1;
    uint32_t m_listenerMask = 1;
    float m_fadeStartGain = 0.0f;
    float m_fadeTargetGain = 0.0f;
    int64_t m_fadeStartTime = 0;
    int64_t m_fadeEndTime = 0; // 0: no fade runs
    CEmitter* m_pEmitter = nullptr;
};

// The voice list in creation order.
extern std::vector<std::unique_ptr<CNoise>> g_PlayingSounds;
// The next voice id (from 400001, never reused).
extern int32_t g_NoiseHandleIndex;
// The largest distance plain plays are heard at.
extern float g_Audio_Max_Distance;

// Plays. Each returns the voice id; -1 when audio or the new-audio flag is off or no voice is
// free; 0 when the id resolves to no sound (with "Error: no sound exists for soundid %d\n"). A
// sound of a group that is not loaded gives -1 from Audio_PlaySound and 0 from the other two. A
// sound that cannot start still gives the id it was assigned.
// Plain playback, heard at the listener; loops when `loop` is above 0.
int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop);
// Playback at a fixed place with its own falloff (reference distance, maximum distance, factor).
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference,
                          float falloffMax, float falloffFactor, int32_t loop, double priority);
// Playback that follows an emitter.
int32_t Audio_PlaySoundOn(int32_t emitter, int32_t soundId, int32_t loop, double priority);

// Soft stop: a voice id stops that voice; another id every voice of that sound.
void Audio_StopSound(int32_t id);
// Immediate: the source stops now (a streamed voice is told to its streaming thread and stays
// active until the streaming tick retires it). Soft: muted now, released on the second tick.
void Audio_StopSoundNoise(CNoise* voice, bool immediate);
// The voice is free again: active, stopping and finished cleared, off its emitter, a queue
// voice's played buffers released (events 74 with "queue_shutdown" 1), its source's buffer
// detached.
void Audio_SetNoiseInactive(CNoise* voice);

// Playing queries: false when audio or the new-audio flag is off.
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_NoiseIsPlaying(const CNoise* voice);
bool Audio_NoiseIsPaused(const CNoise* voice);
bool Audio_NoiseIsPlayingOgg(const CNoise* voice);
// The active, non-stopping voice of a voice id, or null.
CNoise* Audio_GetNoiseFromID(int32_t voiceId);
// The first non-stopping voice of a sound id, or null.
CNoise* Audio_GetNoiseFromQueuedSoundID(int32_t soundId);

// The voice a new sound of `soundId` plays on (reused, new or stolen), or null.
CNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
// Starts a voice whose fields and source parameters are set: a mixer buffer, a queue, or a
// request to the streaming threads. A failure leaves it inactive.
void Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice);
// The mixer source name of a voice's pool slot, or 0.
uint32_t Audio_SourceOf(const CNoise* voice);

// Rebuilds the source pool for `n` channels (1 and 2 give 2, other counts c + (c AND 3)),
// stopping every voice. Nothing when the count does not change or the new-audio flag is off.
void Audio_SetNumChannels(int32_t n);
// Empties the voice list; emitters let go of their voices first.
void Audio_FreeVoices();
// Does nothing.
void Audio_Clean();
