#pragma once
// Changing a sound or a voice after it started: pause and resume, gain with timed fades, pitch
// and the playback position. An id above the voice base means that one voice (active, not
// stopping); any other id the sound record and all its voices. Everything does nothing (or gives
// its default) with audio or the new-audio flag off. Main thread.
#include <cstdint>

class cAudio_Sound;
struct CNoise;

void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
// Every active voice, in list order.
void Audio_PauseAll();
void Audio_ResumeAll();
// A voice: its source is paused; a sound: any of its active voices is.
bool Audio_SoundIsPaused(int32_t id);
// Sets the gain (a negative gain is 0): at once when `ms` is 0 (only when it changes, or a fade
// runs), otherwise a linear fade over `ms` milliseconds that the tick advances (a negative time
// completes at the next tick).
void Audio_SoundGain(int32_t id, float gain, int32_t ms);
// The voice branch of Audio_SoundGain.
void Audio_SetGainForNoise(CNoise* voice, float gain, int32_t ms);
// A voice's own gain, or a sound's; 0 when nothing matches or the new-audio flag is off.
float Audio_GetSoundGain(int32_t id);
float Audio_GetGainFromSoundID(int32_t id);
// Clamped to 0.0039 .. 256 (NaN gives 0.0039). A sound's pitch plays as pitch x emitter pitch on
// its voices; a voice's pitch alone.
void Audio_SoundPitch(int32_t id, float pitch);
// 1 when nothing matches or the new-audio flag is off.
float Audio_GetSoundPitch(int32_t id);
// A voice: moves its playback; a sound: where its later voices start (refused at or past its
// length, and for every position while the length is unknown); a queue: refused with a line.
void Audio_SetTrackPos(int32_t id, float seconds);
// Seconds: a voice's (or a queue's voice's) position, a sound's start offset; 0 without a match.
float Audio_GetTrackPos(int32_t id);

// One step of a running fade at `now` (microseconds): past its end the gain is the target and the
// fade is over; otherwise the linear value, computed in double.
void Audio_RunFade(cAudio_Sound& sound, int64_t now);
void Audio_RunFade(CNoise& voice, int64_t now);
// The gain a voice's source plays at: sound gain (1 when it resolves to nothing) x voice gain x
// emitter gain.
float Audio_VoiceGain(const CNoise* voice);
