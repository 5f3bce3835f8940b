// Pause and resume, gain and fades, pitch and track position of sounds and voices.
#include "Files/Sound/Audio_Control.h"

#include <algorithm>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"
#include "Files/Support/Timing.h"

namespace
{
// Pauses, resumes, fades, pitches and seeks sounds. Most functions take an id that names either a
// sound or one voice: a voice id acts on that voice, a sound id on the sound's stored settings,
// the voices playing it, or both. The gains of sound, voice and emitter are stored apart and
// multiplied when sent to the source. Starting a fade only records its ends and times;
// Audio_RunFade has to be called with the current time to move the gain. Streamed sounds are
// paused, resumed and sought through g_OggAudio, the others directly on their OpenAL source.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

bool IsVoiceId(int32_t id)
{
    return id > BASE_SOUND_INDEX;
}

ALint SourceState(const CNoise* voice)
{
    ALint state = 0;
    alGetSourcei(Audio_SourceOf(voice), AL_SOURCE_STATE, &state);
    return state;
}

float EmitterGain(const CNoise* voice)
{
    return voice->m_pEmitter ? voice->m_pEmitter->m_gain : 1.0f;
}

// Starts a fade of `gain` from its current value to `target` over `ms` milliseconds.
void StartFade(float gain, float target, int32_t ms, float& startGain, float& targetGain, int64_t& startTime,
               int64_t& endTime)
{
    // The clock counts microseconds, so a fade of 500 ms ends 500000 after this. It starts from
    // the present gain, so a new fade takes over a running one without a jump.
    const int64_t now = Timing_Time();
    startGain = gain;
    targetGain = target;
    startTime = now;
    // An end time of 0 means no fade: a fade that ended before the clock's start still runs once.
    endTime = std::max<int64_t>(now + int64_t(ms) * 1000, 1);
}

void RunFade(float& gain, float startGain, float targetGain, int64_t startTime, int64_t& endTime, int64_t now)
{
    if (endTime <= 0) return;
    // A negative duration puts the end at or before the start; it finishes here at once, which
    // also keeps the division below from a zero span.
    if (now > endTime || endTime <= startTime)
    {
        gain = targetGain;
        endTime = 0;
        return;
    }
    // From gain 1 to 0 between times 1000 and 5000, time 2000 gives progress 0.25 and gain 0.75.
    const double progress = double(std::min(endTime, now) - startTime) / double(endTime - startTime);
    gain = float(double(startGain) + (double(targetGain) - double(startGain)) * progress);
}

void PauseNoise(CNoise* voice)
{
    if (!voice || !voice->m_active || g_fNoAudio) return;
    const cAudio_Sound* sound = Audio_GetSound(voice->m_soundId);
    if (!sound) return;
    if (sound->Streamed())
    {
        g_OggAudio.Pause_Sound(voice->m_sourceIndex);
        return;
    }
    if (SourceState(voice) != AL_PLAYING) return;
    alSourcePause(Audio_SourceOf(voice));
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        dbg_csol->Output("Error pausing sound %d error code %d\n", voice->m_soundId, error);
}

void ResumeNoise(CNoise* voice)
{
    if (!voice || !voice->m_active || g_fNoAudio) return;
    const cAudio_Sound* sound = Audio_GetSound(voice->m_soundId);
    if (!sound) return;
    if (sound->Streamed())
    {
        g_OggAudio.Resume_Sound(voice->m_sourceIndex);
        return;
    }
    // Playing a source that is not paused would start it from the beginning, so anything else is
    // left alone.
    if (SourceState(voice) != AL_PAUSED) return;
    ALCcontext* context = alcGetCurrentContext();
    alcSuspendContext(context);
    // Set right before the play call, with the context held, so the voice starts under its own
    // listener mask.
    alcSetListenerMask(voice->m_listenerMask);
    alSourcePlay(Audio_SourceOf(voice));
    alcProcessContext(context);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        dbg_csol->Output("Error resuming sound %d error code %d\n", voice->m_soundId, error);
}

// Runs `action` on the voice of a voice id, or on every voice of a sound id.
template <typename Action> void ForTargets(int32_t id, Action action)
{
    if (IsVoiceId(id))
    {
        // May pass null when no voice has this id, so every action must accept null.
        action(Audio_GetNoiseFromID(id));
        return;
    }
    for (auto& voice : g_PlayingSounds)
        if (voice->m_soundId == id) action(voice.get());
}
} // namespace

void Audio_RunFade(cAudio_Sound& sound, int64_t now)
{
    if (sound.m_fadeEndTime <= 0) return;
    // The sound's gain is atomic, so the fade works on a copy and stores the result once.
    float gain = sound.m_gain;
    RunFade(gain, sound.m_fadeStartGain, sound.m_fadeTargetGain, sound.m_fadeStartTime, sound.m_fadeEndTime,
            now);
    sound.m_gain = gain;
}

// Changes the stored gain only; the source has to be given the new value separately.
void Audio_RunFade(CNoise& voice, int64_t now)
{
    RunFade(voice.m_gain, voice.m_fadeStartGain, voice.m_fadeTargetGain, voice.m_fadeStartTime,
            voice.m_fadeEndTime, now);
}

float Audio_VoiceGain(const CNoise* voice)
{
    // With no audio or no sound the sound's factor is 1. Sound 0.5, voice 0.5 and emitter 1 give
    // 0.25.
    const cAudio_Sound* sound = g_fNoAudio ? nullptr : Audio_GetSound(voice->m_soundId);
    return (sound ? sound->m_gain.load() : 1.0f) * voice->m_gain * EmitterGain(voice);
}

void Audio_PauseSound(int32_t id)
{
    if (Audio_Enabled()) ForTargets(id, PauseNoise);
}

void Audio_ResumeSound(int32_t id)
{
    if (Audio_Enabled()) ForTargets(id, ResumeNoise);
}

void Audio_PauseAll()
{
    if (!Audio_Enabled()) return;
    for (auto& voice : g_PlayingSounds)
        if (voice->m_active) PauseNoise(voice.get());
}

// Also resumes voices that were paused one by one, as nothing records who paused them.
void Audio_ResumeAll()
{
    if (!Audio_Enabled()) return;
    for (auto& voice : g_PlayingSounds)
        if (voice->m_active) ResumeNoise(voice.get());
}

bool Audio_SoundIsPaused(int32_t id)
{
    if (!Audio_Enabled()) return false;
    bool paused = false;
    // For a sound id, one paused active voice is enough to answer true.
    ForTargets(id, [&paused](CNoise* voice)
               { paused = paused || (voice && voice->m_active && SourceState(voice) == AL_PAUSED); });
    return paused;
}

void Audio_SetGainForNoise(CNoise* voice, float gain, int32_t ms)
{
    if (!voice) return;
    if (ms != 0)
    {
        StartFade(voice->m_gain, gain, ms, voice->m_fadeStartGain, voice->m_fadeTargetGain,
                  voice->m_fadeStartTime, voice->m_fadeEndTime);
        return;
    }
    // The same gain is skipped only when no fade runs; during a fade it still has to cancel that
    // fade.
    if (gain == voice->m_gain && voice->m_fadeEndTime == 0) return;
    voice->m_gain = gain;
    voice->m_fadeEndTime = 0;
    // Sends the full product, not the voice's gain alone. A source of 0 means there is none to
    // set.
    if (const ALuint source = Audio_SourceOf(voice)) alSourcef(source, AL_GAIN, Audio_VoiceGain(voice));
}

void Audio_SoundGain(int32_t id, float gain, int32_t ms)
{
    if (!Audio_Enabled()) return;
    if (gain < 0.0f) gain = 0.0f;
    if (IsVoiceId(id))
    {
        Audio_SetGainForNoise(Audio_GetNoiseFromID(id), gain, ms);
        return;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (!sound) return;
    // A fade leaves the sources untouched here; the immediate change below updates every active
    // voice that is not stopping.
    if (ms != 0)
    {
        StartFade(sound->m_gain, gain, ms, sound->m_fadeStartGain, sound->m_fadeTargetGain,
                  sound->m_fadeStartTime, sound->m_fadeEndTime);
        return;
    }
    if (gain == sound->m_gain && sound->m_fadeEndTime == 0) return;
    sound->m_gain = gain;
    sound->m_fadeEndTime = 0;
    for (auto& voice : g_PlayingSounds)
    {
        if (voice->m_soundId != id || !voice->m_active || voice->m_stopping) continue;
        if (const ALuint source = Audio_SourceOf(voice.get()))
            alSourcef(source, AL_GAIN, voice->m_gain * sound->m_gain * EmitterGain(voice.get()));
    }
}

float Audio_GetSoundGain(int32_t id)
{
    if (!g_UseNewAudio) return 0.0f;
    if (IsVoiceId(id))
    {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        // The voice's own factor, without those of its sound and emitter.
        return voice ? voice->m_gain : 0.0f;
    }
    return Audio_GetGainFromSoundID(id);
}

float Audio_GetGainFromSoundID(int32_t id)
{
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound ? sound->m_gain.load() : 0.0f;
}

void Audio_SoundPitch(int32_t id, float pitch)
{
    if (!Audio_Enabled()) return;
    // Written as a negated test so that NaN, which fails every comparison, also becomes the lowest
    // pitch.
    if (!(pitch >= kMinPitch)) pitch = kMinPitch;
    if (pitch > kMaxPitch) pitch = kMaxPitch;
    if (IsVoiceId(id))
    {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (!voice) return;
        voice->m_pitch = pitch;
        if (const ALuint source = Audio_SourceOf(voice)) alSourcef(source, AL_PITCH, pitch);
        return;
    }
    if (cAudio_Sound* sound = Audio_GetSound(id)) sound->m_pitch = pitch;
    for (auto& voice : g_PlayingSounds)
    {
        if (voice->m_soundId != id || !voice->m_active || voice->m_stopping) continue;
        // Pitch 2 on an emitter with pitch 0.5 sends 1. The voice's own m_pitch is not changed.
        const float emitterPitch = voice->m_pEmitter ? voice->m_pEmitter->m_pitch : 1.0f;
        if (const ALuint source = Audio_SourceOf(voice.get()))
            alSourcef(source, AL_PITCH, pitch * emitterPitch);
    }
}

float Audio_GetSoundPitch(int32_t id)
{
    if (!g_UseNewAudio) return 1.0f;
    if (IsVoiceId(id))
    {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        return voice ? voice->m_pitch : 1.0f;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    return sound ? sound->m_pitch : 1.0f;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (!Audio_Enabled()) return;
    if (seconds < 0.0f) seconds = 0.0f;
    if (Audio_IsQueueId(id))
    {
        dbg_csol->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (IsVoiceId(id))
    {
        CNoise* voice = Audio_GetNoiseFromID(id);
        const cAudio_Sound* sound = voice ? Audio_GetSound(voice->m_soundId) : nullptr;
        if (!sound) return;
        // A streamed voice can be moved in any state, any other only while it is playing.
        if (sound->Streamed())
            g_OggAudio.Seek_Sound(voice->m_sourceIndex, seconds);
        else if (Audio_NoiseIsPlaying(voice))
        {
            alSourcef(Audio_SourceOf(voice), AL_SEC_OFFSET, seconds);
            checkAL("Set track position failed");
        }
        return;
    }
    cAudio_Sound* sound = id >= 0 ? Audio_GetSound(id) : nullptr;
    // Stored as the sound's start offset, so voices already playing do not move; a position at or
    // past the end is ignored.
    if (sound && seconds < Audio_SoundLength(id)) sound->m_startOffset = seconds;
}

float Audio_GetTrackPos(int32_t id)
{
    if (!Audio_Enabled()) return 0.0f;
    // A sound id gives the stored start offset, not the position of a voice playing it.
    if (!IsVoiceId(id) && !Audio_IsQueueId(id))
    {
        const cAudio_Sound* sound = Audio_GetSound(id);
        return sound ? sound->m_startOffset : 0.0f;
    }
    CNoise* voice = Audio_IsQueueId(id) ? Audio_GetNoiseFromQueuedSoundID(id) : Audio_GetNoiseFromID(id);
    cAudio_Sound* sound = voice ? Audio_GetSound(voice->m_soundId) : nullptr;
    if (!sound) return 0.0f;
    const ALuint source = Audio_SourceOf(voice);
    // Such a source holds the whole sound or the queued buffers, so its own offset is the answer.
    // A streamed source holds only a few blocks, and its position is worked out from the block
    // count below.
    if (!sound->Streamed())
    {
        float seconds = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (voice->m_finished) return 0.0f;
    // The rate may not be known yet, and the frame count cannot become seconds without it.
    if (sound->m_sampleRate <= 0) g_OggAudio.CalcSoundInfo(sound);
    ALint sampleOffset = 0, processed = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &sampleOffset);
    checkAL("Audio_GetTrackPos");
    const SOggChannel* channel = g_OggAudio.GetOggChannel(voice->m_sourceIndex, voice->m_syncGroup);
    if (!channel || sound->m_sampleRate <= 0) return 0.0f;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Samples are 16-bit, so a stereo frame is 4 bytes; a channel count of 0 is taken as 1 to keep
    // the divisor above zero.
    const int64_t framesPerBuffer = kOggBlockBytes / (2 * std::max(sound->m_channels, 1));
    // With 4096 frames per buffer, 10 decoded, 1 processed and offset 100, this is 11 * 4096 + 100
    // = 45156 frames, about 1.02 seconds at 44100 Hz.
    const int64_t frames = (int64_t(channel->buffersDecoded) + processed) * framesPerBuffer + sampleOffset;
    float seconds = float(double(frames) / double(sound->m_sampleRate)) + channel->startTime;
    const float length = sound->m_length;
    // For a length of 10, 23 seconds become 3 on a looping voice and 10 on any other; an unknown
    // length of 0 leaves the value as it is.
    if (length > 0.0f && seconds > length) seconds = voice->m_loop ? std::fmod(seconds, length) : length;
    return seconds;
}
