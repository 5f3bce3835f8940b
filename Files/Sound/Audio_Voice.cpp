// Voices: choosing one for a new sound, the three plays, stopping, the playing queries, the audio
// tick and the channel count.
#include "Files/Sound/Audio_Voice.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/OggAudio.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Support/Timing.h"

std::vector<std::unique_ptr<CNoise>> g_PlayingSounds;
int32_t g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
float g_Audio_Max_Distance = 100000.0f;

namespace
{
constexpr float kStoppingPriority = -1000000000.0f;

ALint SourceState(const CNoise* voice)
{
    ALint state = 0;
    alGetSourcei(Audio_SourceOf(voice), AL_SOURCE_STATE, &state);
    return state;
}

// Prints `format` with the pending mixer error, when there is one.
void ReportError(const char* format)
{
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output(format, error);
}

void ReportErrorLine(const char* line)
{
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("%s", line);
}

// The sound a play names, or null with the no-sound line.
cAudio_Sound* PlayedSound(int32_t soundId)
{
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (!sound) dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
    return sound;
}

bool GroupLoaded(int32_t soundId, const cAudio_Sound* sound)
{
    if (g_AudioGroups.IsGroupLoaded(sound->m_group)) return true;
    dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->m_group);
    return false;
}

// A chosen voice takes the new sound: a new id, no fade, and nothing left of its last use (a
// stolen streamed voice may still be soft-stopping or on an emitter, which would stop or move
// the new sound).
void AssignVoice(CNoise* voice, int32_t soundId, int32_t loop, double priority)
{
    voice->m_voiceId = g_NoiseHandleIndex++;
    voice->m_soundId = soundId;
    voice->m_loop = loop > 0;
    voice->m_priority = float(priority);
    voice->m_gain = 1.0f;
    voice->m_fadeEndTime = 0;
    voice->m_stopping = 0;
    if (voice->m_pEmitter) voice->m_pEmitter->RemoveNoiseFromEmitter(voice);
}

// The falloff of a positional voice: distance model, maximum, reference and factor.
void SetFalloff(ALuint source, float reference, float maximum, float factor)
{
    alSourcef(source, AL_MAX_DISTANCE, maximum);
    alSourcei(source, AL_DISTANCE_MODEL, Audio_GetFallOffModel());
    alSourcef(source, AL_REFERENCE_DISTANCE, reference);
    alSourcef(source, AL_ROLLOFF_FACTOR, factor);
}
} // namespace

uint32_t Audio_SourceOf(const CNoise* voice)
{
    if (!voice || voice->m_sourceIndex < 0 || voice->m_sourceIndex >= g_NumSources) return 0;
    return g_pAudioSources[voice->m_sourceIndex];
}

CNoise* Audio_GetNoiseFromID(int32_t voiceId)
{
    for (auto& voice : g_PlayingSounds)
        if (voice->m_active && voice->m_stopping == 0 && voice->m_voiceId == voiceId) return voice.get();
    return nullptr;
}

CNoise* Audio_GetNoiseFromQueuedSoundID(int32_t soundId)
{
    for (auto& voice : g_PlayingSounds)
        if (voice->m_stopping == 0 && voice->m_soundId == soundId) return voice.get();
    return nullptr;
}

CNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority)
{
    if (g_fNoAudio) return nullptr;
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (!sound) return nullptr;
    const bool streamed = sound->Streamed();
    if (sound->m_isQueue)
        if (CNoise* voice = Audio_GetNoiseFromQueuedSoundID(soundId)) return voice;

    const size_t count = g_PlayingSounds.size();
    for (size_t i = 0; i < count; ++i)
    {
        CNoise* voice = g_PlayingSounds[i].get();
        if (Audio_IsQueueId(voice->m_soundId))
        {
            ALint queued = 0;
            alGetSourcei(Audio_SourceOf(voice), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) continue;
        }
        if (!voice->m_active) return voice;
        if (!voice->m_streamed)
        {
            const ALint state = SourceState(voice);
            if (state != AL_INITIAL && state != AL_STOPPED) continue;
            Audio_SetNoiseInactive(voice);
            return voice;
        }
        if (streamed && voice->m_finished && voice->m_stopping == 0)
        {
            if (voice->m_pEmitter) voice->m_pEmitter->RemoveNoiseFromEmitter(voice);
            return voice;
        }
    }

    // A voice plays on the source of its list position, so the list never outgrows the pool.
    if (int32_t(count) < g_MaxNumPlayingSounds && int32_t(count) < g_NumSources)
    {
        auto voice = std::make_unique<CNoise>();
        voice->m_sourceIndex = int32_t(count);
        voice->m_listenerMask = g_GlobalListenerMask;
        g_PlayingSounds.push_back(std::move(voice));
        return g_PlayingSounds.back().get();
    }

    CNoise* victim = nullptr;
    float lowest = priority;
    for (auto& voice : g_PlayingSounds)
    {
        if (!streamed && voice->m_streamed) continue;
        if (voice->m_priority < lowest)
        {
            lowest = voice->m_priority;
            victim = voice.get();
        }
    }
    if (victim) Audio_StopSoundNoise(victim, true);
    return victim;
}

void Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice)
{
    if (g_fNoAudio) return;
    const ALuint source = Audio_SourceOf(voice);
    bool started = true;
    if (sound->m_isQueue)
        alSourcePlay(source);
    else if (sound->Streamed())
    {
        if (sound->m_streamedFromFile) Ogg_ResolvePath(sound);
        started = g_OggAudio.Play_Sound(voice->m_sourceIndex, sound, voice->m_loop, sound->m_startOffset,
                                        voice->m_listenerMask, -1) != -1;
    }
    else if (sound->m_mixerBuffer == 0 || sound->m_mixerBuffer == kFreedMixerBuffer)
        started = false;
    else
    {
        alSourcei(source, AL_BUFFER, ALint(sound->m_mixerBuffer));
        alBufferDebugName(sound->m_mixerBuffer, sound->m_fileName.c_str());
        ReportErrorLine("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, voice->m_loop ? AL_TRUE : AL_FALSE);
        // Playing moves the source to its start, so the offset goes in after the play, in the
        // same hold: no block is mixed between the two.
        ALCcontext* context = alcGetCurrentContext();
        alcSuspendContext(context);
        alcSetListenerMask(voice->m_listenerMask);
        alSourcePlay(source);
        if (sound->m_startOffset > 0.0f)
        {
            alSourcef(source, AL_SEC_OFFSET, sound->m_startOffset);
            checkAL("set track position offset failed");
        }
        alcProcessContext(context);
    }
    if (!started)
    {
        if (voice->m_pEmitter) voice->m_pEmitter->RemoveNoiseFromEmitter(voice);
        return;
    }
    voice->m_finished = false;
    voice->m_streamed = sound->Streamed();
    voice->m_active = true;
}

int32_t Audio_PlaySound(int32_t soundId, double priority, int32_t loop)
{
    if (!Audio_Enabled()) return -1;
    cAudio_Sound* sound = PlayedSound(soundId);
    if (!sound) return 0;
    if (!GroupLoaded(soundId, sound)) return -1;
    CNoise* voice = Audio_GetSoundSourceToPlay(soundId, float(priority));
    if (!voice) return -1;
    const ALuint source = Audio_SourceOf(voice);
    // A queue plays on in its own voice.
    if (sound->m_isQueue && SourceState(voice) == AL_PLAYING) return -1;
    ReportError("Error before playing sample %d\n");
    AssignVoice(voice, soundId, loop, priority);
    voice->m_listenerMask = g_GlobalListenerMask;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_GAIN, sound->m_gain);
    alSourcef(source, AL_PITCH, sound->m_pitch);
    alSourcef(source, AL_MAX_DISTANCE, g_Audio_Max_Distance);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    Audio_StartSoundNoise(sound, voice);
    ReportError("Error playing simple sound %d\n");
    return voice->m_voiceId;
}

int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffReference,
                          float falloffMax, float falloffFactor, int32_t loop, double priority)
{
    if (!Audio_Enabled()) return -1;
    cAudio_Sound* sound = PlayedSound(soundId);
    if (!sound) return 0;
    if (!GroupLoaded(soundId, sound)) return 0;
    CNoise* voice = Audio_GetSoundSourceToPlay(soundId, float(priority));
    if (!voice) return -1;
    const ALuint source = Audio_SourceOf(voice);
    AssignVoice(voice, soundId, loop, priority);
    ReportErrorLine("Error prior to playing sample\n");
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_GAIN, sound->m_gain);
    alSourcef(source, AL_PITCH, sound->m_pitch);
    ReportErrorLine("Error setting sample buffer\n");
    SetFalloff(source, falloffReference, falloffMax, falloffFactor);
    ReportErrorLine("Error playing sample\n");
    alSource3f(source, AL_POSITION, x, y, z);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    ReportErrorLine("Error updating sample position\n");
    Audio_StartSoundNoise(sound, voice);
    return voice->m_voiceId;
}

int32_t Audio_PlaySoundOn(int32_t emitterIndex, int32_t soundId, int32_t loop, double priority)
{
    if (!Audio_Enabled()) return -1;
    ReportError("Error prior to playing sample 2 %d\n");
    if (emitterIndex < 0 || emitterIndex >= int32_t(g_AudioEmitters.size())) return -1;
    CEmitter* emitter = g_AudioEmitters[size_t(emitterIndex)].get();
    if (!emitter || !emitter->m_active)
    {
        dbg_csol->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    cAudio_Sound* sound = PlayedSound(soundId);
    if (!sound) return 0;
    if (!GroupLoaded(soundId, sound)) return 0;
    CNoise* voice = Audio_GetSoundSourceToPlay(soundId, float(priority));
    if (!voice) return -1;
    const ALuint source = Audio_SourceOf(voice);
    AssignVoice(voice, soundId, loop, priority);
    emitter->AddNoiseToEmitter(voice);
    ReportError("Error prior to playing sample %d\n");
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_GAIN, sound->m_gain * emitter->m_gain);
    alSourcef(source, AL_PITCH, emitter->m_pitch * sound->m_pitch);
    SetFalloff(source, emitter->m_falloffReference, emitter->m_falloffMax, emitter->m_falloffFactor);
    alSource3f(source, AL_POSITION, emitter->m_x, emitter->m_y, emitter->m_z);
    alSource3f(source, AL_VELOCITY, emitter->m_vx, emitter->m_vy, emitter->m_vz);
    Audio_StartSoundNoise(sound, voice);
    ReportError("Error playing sample %d\n");
    return voice->m_voiceId;
}

void Audio_SetNoiseInactive(CNoise* voice)
{
    voice->m_active = false;
    voice->m_stopping = 0;
    voice->m_finished = false;
    if (voice->m_pEmitter) voice->m_pEmitter->RemoveNoiseFromEmitter(voice);
    // Only a queue's own voice holds buffer sounds in its queue (a streamed voice's queue belongs
    // to its streaming thread).
    if (Audio_IsQueueId(voice->m_soundId)) Audio_Unqueue_Processed_Buffers(voice, voice->m_soundId, true);
    alSourcei(Audio_SourceOf(voice), AL_BUFFER, 0);
}

void Audio_StopSoundNoise(CNoise* voice, bool immediate)
{
    if (!voice || g_fNoAudio) return;
    if (!voice->m_active && !Audio_IsQueueId(voice->m_soundId)) return;
    const ALuint source = Audio_SourceOf(voice);
    if (immediate)
    {
        voice->m_finished = true;
        // The streaming thread stops its own stream; the streaming tick then retires the voice.
        if (voice->m_streamed)
        {
            g_OggAudio.Stop_Sound(voice->m_sourceIndex);
            return;
        }
        alSourceStop(source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            dbg_csol->Output("Error stopping sound %d error code %d\n", voice->m_soundId, error);
        Audio_SetNoiseInactive(voice);
        return;
    }
    if (voice->m_stopping) return;
    voice->m_stopping = 1;
    voice->m_gain = 0.0f;
    voice->m_priority = kStoppingPriority;
    alSourcef(source, AL_GAIN, 0.0f);
}

void Audio_StopSound(int32_t id)
{
    if (id > BASE_SOUND_INDEX)
    {
        if (CNoise* voice = Audio_GetNoiseFromID(id)) Audio_StopSoundNoise(voice, false);
        return;
    }
    for (auto& voice : g_PlayingSounds)
        if (voice->m_soundId == id && !voice->m_finished && voice->m_stopping == 0 &&
            (voice->m_active || Audio_IsQueueId(voice->m_soundId)))
            Audio_StopSoundNoise(voice.get(), false);
}

void Audio_StopAll(bool immediate)
{
    for (auto& voice : g_PlayingSounds)
        Audio_StopSoundNoise(voice.get(), immediate);
}

bool Audio_NoiseIsPlaying(const CNoise* voice)
{
    if (!voice || !voice->m_active) return false;
    const cAudio_Sound* sound = Audio_GetSound(voice->m_soundId);
    if (!sound) return false;
    if (sound->Streamed()) return true;
    const ALint state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_NoiseIsPaused(const CNoise* voice)
{
    return voice && voice->m_active && SourceState(voice) == AL_PAUSED;
}

bool Audio_NoiseIsPlayingOgg(const CNoise* voice)
{
    const cAudio_Sound* sound = voice ? Audio_GetSound(voice->m_soundId) : nullptr;
    return sound && sound->Streamed();
}

bool Audio_SoundIsPlaying(int32_t id)
{
    if (!Audio_Enabled()) return false;
    if (id > BASE_SOUND_INDEX) return Audio_NoiseIsPlaying(Audio_GetNoiseFromID(id));
    for (auto& voice : g_PlayingSounds)
        if (voice->m_stopping == 0 && voice->m_soundId == id && Audio_NoiseIsPlaying(voice.get()))
            return true;
    return false;
}

void Audio_FreeVoices()
{
    Audio_ClearEmitterVoices();
    for (auto& queue : g_AudioQueueSounds)
        if (queue) queue->m_pQueueVoice = nullptr;
    g_PlayingSounds.clear();
}

void Audio_SetNumChannels(int32_t n)
{
    if (!g_UseNewAudio) return;
    int32_t count = n >= 2 ? n : 2;
    // One and two channels give two sources; above that the count is rounded as the pool expects.
    if (count > 2) count += count & 3;
    if (count == g_NumSources) return;
    dbg_csol->Output("Audio setting channel count to %d\n", count);
    if (!g_fNoAudio) Audio_StopAll(true);
    g_OggAudio.Quit();
    Audio_DeleteSources();
    Audio_FreeVoices();
    Audio_CreateSources(count);
}

void Audio_Clean() {}

void Audio_Tick()
{
    if (!g_UseNewAudio || g_bAudioInterupt) return;
    const int64_t now = Timing_Time();
    if (g_mixerTimestamp == 0) g_mixerTimestamp = now;
    g_audioTimestamp = now;
    g_AudioGroups.Update();
    if (g_pAudioListener) g_pAudioListener->Update();
    checkAL("Audio_Tick Start");
    g_OggAudio.Tick(g_PlayingSounds);

    for (AudioAssetSlot& slot : g_AudioAssets)
        if (slot.sound) Audio_RunFade(*slot.sound, now);
    for (auto* table : {&g_AudioBufferSounds, &g_AudioQueueSounds, &g_AudioStreamSounds})
        for (auto& sound : *table)
            if (sound) Audio_RunFade(*sound, now);

    const size_t count = g_PlayingSounds.size();
    for (size_t i = 0; i < count; ++i)
    {
        CNoise* voice = g_PlayingSounds[i].get();
        if (!voice->m_active) continue;
        if (voice->m_stopping > 0)
        {
            if (voice->m_stopping >= 3)
                voice->m_stopping = 0;
            else if (++voice->m_stopping == 3)
                Audio_StopSoundNoise(voice, true);
            continue;
        }
        Audio_RunFade(*voice, now);
        if (Audio_SourceOf(voice) != 0) alSourcef(Audio_SourceOf(voice), AL_GAIN, Audio_VoiceGain(voice));
    }

    for (auto& emitter : g_AudioEmitters)
    {
        if (!emitter || !emitter->m_active) continue;
        for (CNoise*& voice : emitter->m_voices)
        {
            if (!voice) continue;
            if (Audio_NoiseIsPlaying(voice))
            {
                const ALuint source = Audio_SourceOf(voice);
                alSource3f(source, AL_POSITION, emitter->m_x, emitter->m_y, emitter->m_z);
                alSource3f(source, AL_VELOCITY, emitter->m_vx, emitter->m_vy, emitter->m_vz);
                ReportErrorLine("Error updating emitter\n");
                continue;
            }
            voice->m_active = false;
            voice->m_stopping = 0;
            voice->m_finished = false;
            voice->m_pEmitter = nullptr;
            voice = nullptr;
        }
    }
    Audio_DeliverRecordings();
    Audio_TickQueues();
    checkAL("Audio_Tick End");
}
