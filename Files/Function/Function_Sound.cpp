// The sound built-ins and their table of 137 rows, whose order fixes the function ids compiled
// code calls.
#include "Files/Function/Function_Sound.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/FilePath.h"

namespace
{
// More sources than this would only cost memory, and the engine's rounding of the count
// overflows near 2^31.
constexpr int32_t kMaxChannels = 1024;

// Frees the old value of the result before the new string is written over it. A null text becomes
// an empty string, so the name lookups can pass their answer straight in.
void ReplaceText(RValue& result, const char* text)
{
    FREE_RValue(&result);
    QXCreateString(&result, text ? text : "");
}

// The three gates, each one question.
bool AudioOff()
{
    // Gate of the audio rows. When it is closed they return at once, with the result left as the
    // caller set it.
    return g_fNoAudio;
}
bool LegacyOff()
{
    // Gate of the legacy rows: closed without audio, and also while the new engine is in use, so
    // sound_play and its relatives then do nothing.
    return g_fNoAudio || g_UseNewAudio;
}

// The legacy sound of `index`; raises "Sound does not exist." when there is none.
CSound* LegacySound(int32_t index)
{
    // Returns null after raising, so each caller tests the pointer before touching the sound.
    // Callers pass their gate first; a missing sound therefore goes unreported while the gate is
    // closed.
    CSound* sound = Sound_Data(index);
    if (!sound) QXError("Sound does not exist.");
    return sound;
}

// ---- Legacy sound -------------------------------------------------------------------------

void PlayLegacy(int32_t index, bool loop)
{
    // Shared by sound_play, sound_loop and the compiled entry QXKSC_sound_play. They hand over an
    // index already read, so the gate, the lookup and the volume rule live in one place.
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (!sound) return;
    const int32_t id = sound->GetSoundId();
    SND_Play(sound->m_fileName.c_str(), id, loop);
    // The stored volume is applied again on each play, so a value set earlier with sound_volume
    // holds for this start too. The final 1 sits where sound_fade passes the script's third
    // argument.
    SND_Set_Volume(id, sound->m_volume, 1);
}

void StopLegacy(int32_t index)
{
    // The stopping twin of PlayLegacy, used by sound_stop and QXKSC_sound_stop, with the same
    // order of gate, lookup and error.
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (!sound) return;
    SND_Stop(sound->m_fileName.c_str(), sound->GetSoundId());
}

BUILTIN_ROUTINE(F_SoundPlay)
{
    // The index is read before PlayLegacy tests the gate, so a bad argument is reported even with
    // sound off. The other legacy rows that take a sound keep this order, unlike the audio rows
    // further down.
    PlayLegacy(ArgumentView(argc, args).Int32(0), false);
}

BUILTIN_ROUTINE(F_SoundLoop)
{
    PlayLegacy(ArgumentView(argc, args).Int32(0), true);
}

BUILTIN_ROUTINE(F_SoundStop)
{
    StopLegacy(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_SoundStopAll)
{
    // There is no argument to read and no sound to look up, so the gate is the only test.
    if (LegacyOff()) return;
    SND_StopAll();
}

BUILTIN_ROUTINE(F_SoundIsPlaying)
{
    // The index is read even when the gate then ends the call; in that case the result is not
    // written.
    const int32_t index = ArgumentView(argc, args).Int32(0);
    if (LegacyOff()) return;
    // Asks Sound_Data directly rather than LegacySound: a missing sound answers 0 here and raises
    // no error, so scripts may poll any index.
    CSound* sound = Sound_Data(index);
    ReplaceReal(result, sound && SND_IsPlaying(sound->m_fileName.c_str(), sound->GetSoundId()) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_SoundVolume)
{
    const ArgumentView a(argc, args);
    // The index is read before the gate and the volume only after the lookup. With a missing sound
    // the error is about the sound, and the second argument is not looked at.
    const int32_t index = a.Int32(0);
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (!sound) return;
    // Kept in the sound as well as sent to the mixer, because PlayLegacy sends m_volume again at
    // the next start. Without the store, a replay would fall back to the older volume.
    sound->m_volume = a.Real(1);
    SND_Set_Volume(sound->GetSoundId(), sound->m_volume, 1);
}

BUILTIN_ROUTINE(F_SoundFade)
{
    const ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (!sound) return;
    // Unlike sound_volume, this leaves m_volume alone: a sound faded to 0 and then played again
    // starts at its stored volume, not at 0.
    SND_Set_Volume(sound->GetSoundId(), a.Real(1), a.Int32(2));
}

BUILTIN_ROUTINE(F_SoundPan)
{
    const ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (LegacyOff()) return;
    CSound* sound = LegacySound(index);
    if (!sound) return;
    // Sent to the mixer without being stored in the sound, so PlayLegacy has no pan to restore at
    // the next play.
    SND_Set_Panning(sound->GetSoundId(), a.Real(1));
}

// Tempo and the search directory mean nothing to the mixer: the argument is read, nothing more.
BUILTIN_ROUTINE(F_SoundBackgroundTempo)
{
    ArgumentView(argc, args).Real(0);
}

BUILTIN_ROUTINE(F_SoundGlobalVolume)
{
    // No sound is involved, so there is no lookup. The volume is still read before the gate, which
    // keeps argument errors alike in both audio modes.
    const float volume = ArgumentView(argc, args).Float(0);
    if (LegacyOff()) return;
    SND_Set_Global_Volume(volume);
}

BUILTIN_ROUTINE(F_SoundSetSearchDirectory)
{
    ArgumentView(argc, args).String(0);
}

BUILTIN_ROUTINE(F_SoundEffectSet)
{
    const ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (LegacyOff()) return;
    // The lookup comes before the second argument is read, so the missing sound is what gets
    // reported first.
    CSound* sound = LegacySound(index);
    if (!sound) return;
    SND_Set_Effect(sound->GetSoundId(), a.Int32(1));
}

// The effect and 3-D settings have no counterpart in the mixer. The rows read their arguments with
// the readers their layouts name ('i' integer, 'r' real; the first is the sound) and look the
// sound up, so a missing sound or a bad argument is still reported.
void ReadAndLookUp(int argc, RValue* args, const char* layout, bool (*off)())
{
    // Shared body of the setting rows below. Its order is the legacy one: index, gate, lookup,
    // then the remaining arguments; a closed gate or a missing sound ends it before those are
    // read.
    const ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    // The gate comes in as a function, so one body serves rows that stop for the new engine and
    // rows that do not.
    if (off()) return;
    if (!LegacySound(index)) return;
    // Letter k describes argument k. It starts at 1 because letter 0, the 's', was read as the
    // index above: "sii" reads integers 1 and 2. Any letter other than 'i' is read as a real.
    for (int k = 1; layout[k]; ++k)
        layout[k] == 'i' ? void(a.Int32(k)) : void(a.Real(k));
}

// Makes one routine per row, so that each has its own name for the table while all share
// ReadAndLookUp.
#define SOUND_SETTING_ROW(routine, layout, gate)                                                             \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        ReadAndLookUp(argc, args, layout, gate);                                                             \
    }
// Each layout must have as many letters as the row's argument count in g_SoundFunctionRows, since
// the letters alone decide which arguments are read. "srrrriri" has 8 and sound_effect_chorus is
// registered with 8.
SOUND_SETTING_ROW(F_SoundEffectChorus, "srrrriri", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectCompressor, "srrrrrr", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectEcho, "srrrri", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectFlanger, "srrrriri", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectGargle, "sii", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectEqualizer, "srrr", LegacyOff)
SOUND_SETTING_ROW(F_SoundEffectReverb, "srrrr", LegacyOff)
SOUND_SETTING_ROW(F_Sound3dSetSoundPosition, "srrr", LegacyOff)
// These three answer for a missing sound even while the new audio engine is in use.
SOUND_SETTING_ROW(F_Sound3dSetSoundVelocity, "srrr", AudioOff)
SOUND_SETTING_ROW(F_Sound3dSetSoundDistance, "srr", AudioOff)
SOUND_SETTING_ROW(F_Sound3dSetSoundCone, "srrriir", AudioOff)
#undef SOUND_SETTING_ROW

// ---- Compact disc and MCI: fixed answers, no gate -----------------------------------------

BUILTIN_ROUTINE(F_CdInit)
{
    // The disc rows pass straight to the CD_ functions and skip both gates, so they answer the
    // same whether or not audio is on.
    CD_Init();
}

BUILTIN_ROUTINE(F_CdPresent)
{
    // Yes-or-no answers go back to the script as the reals 1 and 0; this holds for the playing and
    // paused rows too.
    ReplaceReal(result, CD_Present() ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_CdNumber)
{
    ReplaceReal(result, CD_NumberOfTracks());
}

BUILTIN_ROUTINE(F_CdPlaying)
{
    ReplaceReal(result, CD_Playing() ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_CdPaused)
{
    ReplaceReal(result, CD_Paused() ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_CdTrack)
{
    ReplaceReal(result, CD_Track());
}

BUILTIN_ROUTINE(F_CdLength)
{
    ReplaceReal(result, CD_Length());
}

BUILTIN_ROUTINE(F_CdTrackLength)
{
    // The track number is read here, so a bad argument raises before CD_TrackLength is called.
    ReplaceReal(result, CD_TrackLength(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_CdPosition)
{
    ReplaceReal(result, CD_Position());
}

BUILTIN_ROUTINE(F_CdTrackPosition)
{
    ReplaceReal(result, CD_TrackPosition());
}

BUILTIN_ROUTINE(F_CdPlay)
{
    const ArgumentView a(argc, args);
    // Read into a local first because C++ leaves the order of a call's arguments open. With both
    // reads inside the call, either could raise first. The rows below do the same: just the last
    // argument is read in the call itself.
    const int32_t first = a.Int32(0);
    CD_Play(first, a.Int32(1));
}

BUILTIN_ROUTINE(F_CdStop)
{
    CD_Stop();
}

BUILTIN_ROUTINE(F_CdPause)
{
    CD_Pause();
}

BUILTIN_ROUTINE(F_CdResume)
{
    CD_Resume();
}

BUILTIN_ROUTINE(F_CdSetPosition)
{
    CD_SetPosition(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_CdSetTrackPosition)
{
    CD_SetTrackPosition(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_CdOpenDoor)
{
    CD_OpenDoor();
}

BUILTIN_ROUTINE(F_CdCloseDoor)
{
    CD_CloseDoor();
}

BUILTIN_ROUTINE(F_MCICommand)
{
    ReplaceText(result, "");
}

// ---- Playback and sound control -----------------------------------------------------------

BUILTIN_ROUTINE(F_AudioSystem)
{
    // With audio off the result is left unwritten; 0 is written only when Audio_Model gives
    // nothing.
    if (AudioOff()) return;
    ReplaceReal(result, Audio_Model() ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_AudioPlaySound)
{
    // In the audio rows the gate comes before any reading, so with audio off even a bad argument
    // passes without an error. The legacy rows do the reverse for their first argument.
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    const double priority = a.Real(1);
    // The answer of Audio_PlaySound goes back to the script as it is; no sound lookup or error is
    // added here.
    ReplaceReal(result, Audio_PlaySound(sound, priority, a.Int32(2)));
}

BUILTIN_ROUTINE(F_AudioPlaySoundOn)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    // The emitter comes first here and the sound second, while audio_play_sound starts with the
    // sound. The reads follow the script's order.
    const int32_t emitter = a.Int32(0);
    const int32_t sound = a.Int32(1);
    const int32_t loop = a.Int32(2);
    ReplaceReal(result, Audio_PlaySoundOn(emitter, sound, loop, a.Real(3)));
}

BUILTIN_ROUTINE(F_AudioPlaySoundAt)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    // Declarators in one declaration are evaluated from left to right, so these reads keep the
    // script's order. Each is read as a double and then narrowed to float.
    const float x = float(a.Real(1)), y = float(a.Real(2)), z = float(a.Real(3));
    const float reference = float(a.Real(4)), maximum = float(a.Real(5)), factor = float(a.Real(6));
    const int32_t loop = a.Int32(7);
    // Nine arguments in all: 0 is the sound, 1 to 3 the position, 4 to 6 the falloff values, 7 the
    // loop and 8 the last real, passed on as a double.
    ReplaceReal(result, Audio_PlaySoundAt(sound, x, y, z, reference, maximum, factor, loop, a.Real(8)));
}

// The rows that take one id and make one call: the id read with QXGetInt32, behind the no-audio
// gate.
#define ID_ACTION_ROW(routine, call)                                                                         \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        if (AudioOff()) return;                                                                              \
        call(ArgumentView(argc, args).Int32(0));                                                             \
    }
// The cast to double lets one macro serve calls that answer bool, integer or float; true becomes 1
// and false 0. With audio off the result stays as the caller set it.
#define ID_QUERY_ROW(routine, call)                                                                          \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        if (AudioOff()) return;                                                                              \
        ReplaceReal(result, double(call(ArgumentView(argc, args).Int32(0))));                                \
    }

// These lines define the routines that the table at the end names. Their order here is free; the
// table's order is not, as it fixes the function ids.
ID_ACTION_ROW(F_AudioStopSound, Audio_StopSound)
ID_ACTION_ROW(F_AudioPauseSound, Audio_PauseSound)
ID_ACTION_ROW(F_AudioResumeSound, Audio_ResumeSound)
ID_QUERY_ROW(F_AudioIsPlaying, Audio_SoundIsPlaying)
ID_QUERY_ROW(F_AudioIsPaused, Audio_SoundIsPaused)
ID_QUERY_ROW(F_AudioExists, Audio_Exists)
ID_QUERY_ROW(F_AudioGetType, Audio_GetSoundType)
ID_QUERY_ROW(F_AudioSoundLength, Audio_SoundLength)
ID_QUERY_ROW(F_AudioSoundGetGain, Audio_GetSoundGain)
ID_QUERY_ROW(F_AudioSoundGetPitch, Audio_GetSoundPitch)
ID_QUERY_ROW(F_AudioSoundGetTrackPosition, Audio_GetTrackPos)

BUILTIN_ROUTINE(F_AudioPauseAll)
{
    // No argument is involved, so the row is the gate and one call.
    if (AudioOff()) return;
    Audio_PauseAll();
}

BUILTIN_ROUTINE(F_AudioResumeAll)
{
    if (AudioOff()) return;
    Audio_ResumeAll();
}

BUILTIN_ROUTINE(F_AudioStopAll)
{
    if (AudioOff()) return;
    Audio_StopAll(false);
}

BUILTIN_ROUTINE(F_AudioSystemIsAvailable)
{
    // Has no gate, so it answers 1 even when the no-audio flag is set, a case in which
    // audio_system writes nothing.
    ReplaceReal(result, 1.0);
}

BUILTIN_ROUTINE(F_AudioSoundIsPlayable)
{
    // Asks the same Audio_Exists as audio_exists but without the gate. The argument is read and an
    // answer written in either case.
    ReplaceReal(result, Audio_Exists(ArgumentView(argc, args).Int32(0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_AudioGetName)
{
    if (AudioOff()) return;
    // Goes through ReplaceText, so a sound without a name gives an empty string rather than a null
    // one.
    ReplaceText(result, Audio_GetName(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_AudioSoundGain)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // Read into a local to keep the order id, gain, third argument; the third is read in the call,
    // after the other two are done.
    const float gain = a.Float(1);
    Audio_SoundGain(id, gain, a.Int32(2));
}

BUILTIN_ROUTINE(F_AudioSoundPitch)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    Audio_SoundPitch(id, a.Float(1));
}

BUILTIN_ROUTINE(F_AudioSoundSetTrackPosition)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    // The id is read first, so a call with two bad arguments reports the first one.
    const int32_t id = a.Int32(0);
    Audio_SetTrackPos(id, a.Float(1));
}

BUILTIN_ROUTINE(F_AudioChannelNum)
{
    if (AudioOff()) return;
    int32_t count = ArgumentView(argc, args).Int32(0);
    // Limits the upper end only: 5000 becomes 1024, while 1024 and anything lower is passed on as
    // given.
    if (count > kMaxChannels)
    {
        // Printed before count is overwritten, so the line shows the number the script asked for
        // next to the one used.
        dbg_csol->Output("audio_channel_num: %d channels asked, %d used\n", count, kMaxChannels);
        count = kMaxChannels;
    }
    Audio_SetNumChannels(count);
}

// The music rows are kept for old scripts: each prints that it is deprecated and reads nothing.
#define DEPRECATED_MUSIC_ROW(routine, name)                                                                  \
    BUILTIN_ROUTINE(routine)                                                                                 \
    {                                                                                                        \
        if (AudioOff()) return;                                                                              \
        dbg_csol->Output(name " :: deprecated function\n");                                                  \
    }
// The name must be a string literal, because the macro joins it to the rest of the message at
// compile time. The audio_play_music row thus prints "audio_play_music :: deprecated function".
DEPRECATED_MUSIC_ROW(F_AudioPlayMusic, "audio_play_music")
DEPRECATED_MUSIC_ROW(F_AudioStopMusic, "audio_stop_music")
DEPRECATED_MUSIC_ROW(F_AudioPauseMusic, "audio_pause_music")
DEPRECATED_MUSIC_ROW(F_AudioResumeMusic, "audio_resume_music")
DEPRECATED_MUSIC_ROW(F_AudioMusicGain, "audio_music_gain")
#undef DEPRECATED_MUSIC_ROW

BUILTIN_ROUTINE(F_AudioMusicIsPlaying)
{
    // Written out rather than made by the macro above, because this row also answers: 0, so a
    // script waiting for music to end is not held up.
    if (AudioOff()) return;
    dbg_csol->Output("audio_music_is_playing :: deprecated function\n");
    ReplaceReal(result, 0.0);
}

// ---- Emitters, the listener, masks and falloff --------------------------------------------

// Three reals from argument `first` on.
struct Triple
{
    // Plain carrier for three floats read together. The fields are named for coordinates but also
    // hold velocities, directions and the three falloff values.
    float x, y, z;
};
// Reads arguments first, first + 1 and first + 2 in that order, narrowing each to float. The
// caller must know that all three belong to the row.
Triple ReadTriple(const ArgumentView& a, int first)
{
    const float x = float(a.Real(first));
    const float y = float(a.Real(first + 1));
    return {x, y, float(a.Real(first + 2))};
}

// The listener rows without a listener argument address listener 0.
void SetListenerPosition(const ArgumentView& a, int first, int32_t listener)
{
    // `first` is where the coordinates start: 0 in the row without a listener argument, 1 in the
    // row whose argument 0 is the listener. That lets both rows share this body.
    const Triple p = ReadTriple(a, first);
    Audio_SetListenerPosition(listener, p.x, p.y, p.z);
}
void SetListenerVelocity(const ArgumentView& a, int first, int32_t listener)
{
    // Same argument scheme as SetListenerPosition, with the triple taken as a velocity.
    const Triple v = ReadTriple(a, first);
    Audio_SetListenerVelocity(listener, v.x, v.y, v.z);
}
void SetListenerOrientation(const ArgumentView& a, int first, int32_t listener)
{
    // Six reals: the direction looked at comes first, the up direction three arguments later. With
    // `first` at 1 they are arguments 1 to 3 and 4 to 6, which with the listener makes the 7
    // registered for audio_listener_set_orientation.
    const Triple at = ReadTriple(a, first);
    const Triple up = ReadTriple(a, first + 3);
    Audio_SetListenerOrientation(listener, at.x, at.y, at.z, up.x, up.y, up.z);
}

BUILTIN_ROUTINE(F_AudioListenerPosition)
{
    if (AudioOff()) return;
    // The first 0 is the argument where the position starts, the second is the listener.
    SetListenerPosition(ArgumentView(argc, args), 0, 0);
}

BUILTIN_ROUTINE(F_AudioListenerVelocity)
{
    if (AudioOff()) return;
    SetListenerVelocity(ArgumentView(argc, args), 0, 0);
}

BUILTIN_ROUTINE(F_AudioListenerOrientation)
{
    if (AudioOff()) return;
    SetListenerOrientation(ArgumentView(argc, args), 0, 0);
}

BUILTIN_ROUTINE(F_AudioListenerSetPosition)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    // Read before the triple, so an error in argument 0 is raised ahead of one in the coordinates,
    // which start at argument 1.
    const int32_t listener = a.Int32(0);
    SetListenerPosition(a, 1, listener);
}

BUILTIN_ROUTINE(F_AudioListenerSetVelocity)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t listener = a.Int32(0);
    SetListenerVelocity(a, 1, listener);
}

BUILTIN_ROUTINE(F_AudioListenerSetOrientation)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t listener = a.Int32(0);
    SetListenerOrientation(a, 1, listener);
}

BUILTIN_ROUTINE(F_AudioEmitterPosition)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t emitter = a.Int32(0);
    // Starts at 1 because argument 0 is the emitter.
    const Triple p = ReadTriple(a, 1);
    Audio_SetEmitterPosition(emitter, p.x, p.y, p.z);
}

BUILTIN_ROUTINE(F_AudioEmitterVelocity)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t emitter = a.Int32(0);
    const Triple v = ReadTriple(a, 1);
    Audio_SetEmitterVelocity(emitter, v.x, v.y, v.z);
}

BUILTIN_ROUTINE(F_AudioEmitterCreate)
{
    if (AudioOff()) return;
    // The script receives the new emitter's id and passes it to the other emitter rows, up to
    // audio_emitter_free.
    ReplaceReal(result, Audio_CreateEmitter());
}

// The macros care only that there is one integer argument, so these rows also serve numbers that
// are not sounds: an emitter, a falloff model or, for the master gain, a listener.
ID_ACTION_ROW(F_AudioEmitterFree, Audio_ReleaseEmitter)
ID_ACTION_ROW(F_AudioFalloffSetModel, Audio_FalloffSet)
ID_QUERY_ROW(F_AudioEmitterExists, Audio_EmitterExists)
ID_QUERY_ROW(F_AudioEmitterGetGain, Audio_GetEmitterGain)
ID_QUERY_ROW(F_AudioEmitterGetPitch, Audio_GetEmitterPitch)
ID_QUERY_ROW(F_AudioGetMasterGain, Audio_GetMasterGain)
ID_QUERY_ROW(F_AudioSoundGetListenerMask, Audio_SoundGetListenerMask)
ID_QUERY_ROW(F_AudioEmitterGetListenerMask, Audio_EmitterGetListenerMask)

BUILTIN_ROUTINE(F_AudioMasterGain)
{
    if (AudioOff()) return;
    // The older form without a listener argument; it sets the gain of listener 0, as
    // audio_set_master_gain(0, gain) would.
    Audio_SetMasterGain(0, float(ArgumentView(argc, args).Real(0)));
}

BUILTIN_ROUTINE(F_AudioSetMasterGain)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t listener = a.Int32(0);
    Audio_SetMasterGain(listener, float(a.Real(1)));
}

// An emitter and one real.
template <void (*call)(int32_t, float)> BUILTIN_ROUTINE(EmitterReal)
{
    // The engine function is a template argument, so each use in the table, such as
    // EmitterReal<Audio_SetEmitterGain>, is a routine of its own with the signature a row needs.
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t emitter = a.Int32(0);
    call(emitter, float(a.Real(1)));
}

BUILTIN_ROUTINE(F_AudioEmitterFalloff)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t emitter = a.Int32(0);
    // Here x, y and z are not coordinates: they carry arguments 1, 2 and 3 to
    // Audio_SetEmitterFalloff in the script's order.
    const Triple f = ReadTriple(a, 1);
    Audio_SetEmitterFalloff(emitter, f.x, f.y, f.z);
}

// One component of an emitter's position or velocity.
template <void (*get)(int32_t, float[3]), int component> BUILTIN_ROUTINE(EmitterComponent)
{
    if (AudioOff()) return;
    // Starts at zero, so a component the getter leaves unwritten comes back as 0 rather than as an
    // undefined value.
    float out[3] = {0, 0, 0};
    get(ArgumentView(argc, args).Int32(0), out);
    // `component` picks x, y or z as 0, 1 or 2 and must stay below 3. The audio_emitter_get_vy
    // row, for instance, uses Audio_GetEmitterVelocity with 1.
    ReplaceReal(result, out[component]);
}

BUILTIN_ROUTINE(F_AudioListenerGetData)
{
    if (AudioOff()) return;
    // Not initialised: the values may be read only after Audio_GetListenerData has answered true.
    float d[12];
    if (!Audio_GetListenerData(ArgumentView(argc, args).Int32(0), d))
    {
        // A listener without data gives -1 instead of a map id, and no map is made, so the script
        // has nothing to destroy.
        ReplaceReal(result, -1);
        return;
    }
    // Four triples in a row: 0 to 2 position, 3 to 5 velocity, 6 to 8 the direction looked at, 9
    // to 11 up. The keys must follow this order. Each successful call makes another map.
    ReplaceReal(result, Audio_CreateMap({{"x", d[0]},
                                         {"y", d[1]},
                                         {"z", d[2]},
                                         {"vx", d[3]},
                                         {"vy", d[4]},
                                         {"vz", d[5]},
                                         {"lookat_x", d[6]},
                                         {"lookat_y", d[7]},
                                         {"lookat_z", d[8]},
                                         {"up_x", d[9]},
                                         {"up_y", d[10]},
                                         {"up_z", d[11]}}));
}

// A voice's or an emitter's listener mask.
template <void (*call)(int32_t, uint32_t)> BUILTIN_ROUTINE(SetMaskOf)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    // The mask is read as a signed integer and its bits are kept by the cast: -1 becomes
    // 4294967295, every bit set.
    call(id, uint32_t(a.Int32(1)));
}

BUILTIN_ROUTINE(F_AudioGetListenerMask)
{
    if (AudioOff()) return;
    ReplaceReal(result, Audio_GetListenerMask());
}

BUILTIN_ROUTINE(F_AudioSetListenerMask)
{
    if (AudioOff()) return;
    // Same conversion as in SetMaskOf, but without an id.
    Audio_SetListenerMask(uint32_t(ArgumentView(argc, args).Int32(0)));
}

// The one listener there is, described afresh on each call; the script owns the map.
BUILTIN_ROUTINE(F_AudioGetListenerInfo)
{
    if (AudioOff()) return;
    // Index 0 is the only one described. Any other gives -1 and returns before a map is made.
    if (ArgumentView(argc, args).Int32(0) != 0)
    {
        ReplaceReal(result, -1);
        return;
    }
    ReplaceReal(result, Audio_CreateMap({{"name", "default"}, {"mask", 1.0}, {"index", 0.0}}));
}

BUILTIN_ROUTINE(F_AudioGetListenerCount)
{
    if (AudioOff()) return;
    ReplaceReal(result, Audio_GetListenerCount());
}

// ---- Groups, run-time sounds, recording, sync groups and streams ---------------------------

BUILTIN_ROUTINE(F_AudioGroupLoad)
{
    if (AudioOff()) return;
    // Loading is asked of g_AudioGroups; the answer, 1 or 0, is LoadGroup's own. Progress has its
    // own row, audio_group_load_progress.
    ReplaceReal(result, g_AudioGroups.LoadGroup(ArgumentView(argc, args).Int32(0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_AudioGroupUnload)
{
    if (AudioOff()) return;
    ReplaceReal(result, g_AudioGroups.UnloadGroup(ArgumentView(argc, args).Int32(0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_AudioGroupIsLoaded)
{
    if (AudioOff()) return;
    ReplaceReal(result, g_AudioGroups.IsGroupLoaded(ArgumentView(argc, args).Int32(0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_AudioGroupLoadProgress)
{
    if (AudioOff()) return;
    // The number is passed on unchanged, not turned into 1 or 0 as in the three rows above.
    ReplaceReal(result, g_AudioGroups.GetLoadProgress(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_AudioGroupName)
{
    if (AudioOff()) return;
    // A group without a name gives an empty string, through ReplaceText.
    ReplaceText(result, g_AudioGroups.GetGroupName(ArgumentView(argc, args).Int32(0)));
}
ID_ACTION_ROW(F_AudioGroupStopAll, Audio_StopAllGroup)

BUILTIN_ROUTINE(F_AudioGroupSetGain)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t group = a.Int32(0);
    // The reads keep the order group, gain, third argument, as in audio_sound_gain.
    const float gain = a.Float(1);
    Audio_SetGainGroup(group, gain, a.Int32(2));
}

BUILTIN_ROUTINE(F_AudioCreateBufferSound)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    // Six integers are read in a loop, which fixes their order and reads all of them before the
    // sound is made; a bad last argument therefore cannot leave a sound behind.
    int32_t v[6];
    for (int k = 0; k < 6; ++k)
        v[k] = a.Int32(k);
    ReplaceReal(result, Audio_CreateBufferSound(v[0], v[1], v[2], v[3], v[4], v[5]));
}
ID_QUERY_ROW(F_AudioFreeBufferSound, Audio_FreeBufferSound)

BUILTIN_ROUTINE(F_AudioCreatePlayQueue)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t format = a.Int32(0);
    const int32_t rate = a.Int32(1);
    // The format and rate are read first; the third integer is read inside the call, still before
    // the queue is created.
    ReplaceReal(result, Audio_CreatePlayQueue(format, rate, a.Int32(2)));
}
ID_QUERY_ROW(F_AudioFreePlayQueue, Audio_FreePlayQueue)

BUILTIN_ROUTINE(F_AudioQueueSound)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    // As for the buffer sound: all four integers are read, in order, before anything is queued.
    int32_t v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = a.Int32(k);
    ReplaceReal(result, Audio_QueueBufferSound(v[0], v[1], v[2], v[3]));
}

ID_QUERY_ROW(F_AudioStartRecording, Audio_StartRecording)

// Ungated: a recorder is stopped, or its line printed, whatever the audio flag.
BUILTIN_ROUTINE(F_AudioStopRecording)
{
    ReplaceReal(result, Audio_StopRecording(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_AudioGetRecorderCount)
{
    if (AudioOff()) return;
    ReplaceReal(result, Audio_GetRecorderCount());
}
ID_QUERY_ROW(F_AudioGetRecorderInfo, Audio_GetRecorderInfo)

BUILTIN_ROUTINE(F_AudioCreateSyncGroup)
{
    if (AudioOff()) return;
    // Any number above 0 counts as true. 0 and negative numbers, -1 included, count as false.
    ReplaceReal(result, Audio_CreateSyncGroup(ArgumentView(argc, args).Int32(0) > 0));
}
ID_ACTION_ROW(F_AudioDestroySyncGroup, Audio_DestroySyncGroup)

// Arguments 2 and 3 are registered but never read.
BUILTIN_ROUTINE(F_AudioPlayInSyncGroup)
{
    if (AudioOff()) return;
    const ArgumentView a(argc, args);
    const int32_t group = a.Int32(0);
    // The group is read first and the sound second. The row is still registered with 4 arguments,
    // so scripts that pass the other two keep working.
    ReplaceReal(result, Audio_PlayInSyncGroup(group, a.Int32(1)));
}
ID_ACTION_ROW(F_AudioStartSyncGroup, Audio_StartSyncGroup)
ID_ACTION_ROW(F_AudioPauseSyncGroup, Audio_PauseSyncGroup)
ID_ACTION_ROW(F_AudioResumeSyncGroup, Audio_ResumeSyncGroup)
ID_ACTION_ROW(F_AudioStopSyncGroup, Audio_StopSyncGroup)
ID_QUERY_ROW(F_AudioSyncGroupGetTrackPos, Audio_SyncGroupGetTrackPos)
ID_ACTION_ROW(F_AudioSyncGroupDebug, Audio_SyncGroupDebug)
ID_QUERY_ROW(F_AudioSyncGroupIsPlaying, Audio_SyncGroupIsPlaying)

BUILTIN_ROUTINE(F_AudioCreateStream)
{
    if (AudioOff()) return;
    // Takes a text, not an id; the number returned is what the script later gives to
    // audio_destroy_stream.
    ReplaceReal(result, Audio_CreateStream(ArgumentView(argc, args).String(0)));
}
ID_QUERY_ROW(F_AudioDestroyStream, Audio_DestroyStream)

BUILTIN_ROUTINE(F_AudioDebug)
{
    if (AudioOff()) return;
    // Above 0 switches it on; 0 or a negative number switches it off.
    Audio_Debug(ArgumentView(argc, args).Int32(0) > 0);
}

#undef ID_ACTION_ROW
#undef ID_QUERY_ROW
} // namespace

void InitSoundFunctions()
{
    // Adds the rows from the top down, and that order fixes the function ids compiled code calls.
    // A row inserted or moved would shift the ids after it, and a null name before the end would
    // cut off the rest.
    for (const BuiltinFunctionRow* row = g_SoundFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

void QXKSC_sound_play(int32_t index)
{
    // Compiled code arrives here with the index already an integer, so no argument is read; gate,
    // lookup and error are the same as for the sound_play row.
    PlayLegacy(index, false);
}

void QXKSC_sound_stop(int32_t index)
{
    // Same path as the sound_stop row, so a missing sound raises here as well when the gate is
    // open.
    StopLegacy(index);
}

// The rows: legacy sound, compact disc and MCI, then the audio rows. A null name ends them.
extern const BuiltinFunctionRow g_SoundFunctionRows[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundPan, 2},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1},
    {"sound_effect_set", F_SoundEffectSet, 2},
    {"sound_effect_chorus", F_SoundEffectChorus, 8},
    {"sound_effect_compressor", F_SoundEffectCompressor, 7},
    {"sound_effect_echo", F_SoundEffectEcho, 6},
    {"sound_effect_flanger", F_SoundEffectFlanger, 8},
    {"sound_effect_gargle", F_SoundEffectGargle, 3},
    {"sound_effect_equalizer", F_SoundEffectEqualizer, 4},
    {"sound_effect_reverb", F_SoundEffectReverb, 5},
    {"sound_3d_set_sound_position", F_Sound3dSetSoundPosition, 4},
    {"sound_3d_set_sound_velocity", F_Sound3dSetSoundVelocity, 4},
    {"sound_3d_set_sound_distance", F_Sound3dSetSoundDistance, 3},
    {"sound_3d_set_sound_cone", F_Sound3dSetSoundCone, 7},

    {"cd_init", F_CdInit, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdNumber, 0},
    {"cd_playing", F_CdPlaying, 0},
    {"cd_paused", F_CdPaused, 0},
    {"cd_track", F_CdTrack, 0},
    {"cd_length", F_CdLength, 0},
    {"cd_track_length", F_CdTrackLength, 1},
    {"cd_position", F_CdPosition, 0},
    {"cd_track_position", F_CdTrackPosition, 0},
    {"cd_play", F_CdPlay, 2},
    {"cd_stop", F_CdStop, 0},
    {"cd_pause", F_CdPause, 0},
    {"cd_resume", F_CdResume, 0},
    {"cd_set_position", F_CdSetPosition, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1},
    {"cd_open_door", F_CdOpenDoor, 0},
    {"cd_close_door", F_CdCloseDoor, 0},
    {"MCI_command", F_MCICommand, 1},

    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
    {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", EmitterReal<Audio_SetEmitterGain>, 2},
    {"audio_emitter_pitch", EmitterReal<Audio_SetEmitterPitch>, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_x", EmitterComponent<Audio_GetEmitterPosition, 0>, 1},
    {"audio_emitter_get_y", EmitterComponent<Audio_GetEmitterPosition, 1>, 1},
    {"audio_emitter_get_z", EmitterComponent<Audio_GetEmitterPosition, 2>, 1},
    {"audio_emitter_get_vx", EmitterComponent<Audio_GetEmitterVelocity, 0>, 1},
    {"audio_emitter_get_vy", EmitterComponent<Audio_GetEmitterVelocity, 1>, 1},
    {"audio_emitter_get_vz", EmitterComponent<Audio_GetEmitterVelocity, 2>, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", SetMaskOf<Audio_SoundSetListenerMask>, 2},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", SetMaskOf<Audio_EmitterSetListenerMask>, 2},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_debug", F_AudioDebug, 1},
    {nullptr, nullptr, 0},
};
