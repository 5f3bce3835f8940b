#pragma once
// The sound built-ins: the legacy sound_* calls over the sound list and its playable slots, the
// compact-disc and MCI rows (fixed answers), and the audio_* calls of the audio engine (voices,
// emitters, the listener, masks, falloff, groups, run-time sounds, recording, sync groups and
// streams). Every row reads its arguments and makes one call; ids that name nothing are the
// engine's business. Registered by InitSoundFunctions; main thread only.
//
// Gates: with "-noaudio" every audio row (and the 3-D velocity, distance and cone rows) does
// nothing and leaves the result undefined; the other sound_* rows also do nothing while the new
// audio engine is in use. The cd_* rows, "MCI_command", "audio_system_is_available",
// "audio_sound_is_playable" and "audio_stop_recording" always answer.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/QXKSC_Entries.h"

// Registers the family's 137 rows in their fixed order: the legacy sound, compact-disc and MCI
// rows, then the audio rows.
void InitSoundFunctions();

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_SoundFunctionRows[];

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.
