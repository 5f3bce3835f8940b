#pragma once
// Streams: sounds streamed from files named at run time (ids 300000 + k), played like any other
// streamed sound through the streaming threads; and the script side of sync groups, streamed
// sounds started and stopped together. Main thread.
#include <cstdint>

// A stream of the file `name` (looked for in the save area, then in the bundle): 300000 + slot,
// with "create stream %d\n"; -1 with "audio_create_stream : could not file file '%s'\n" when it
// is in neither.
int32_t Audio_CreateStream(const char* name);
// Stops the stream's voices at once and marks it for destruction (from then on its id resolves
// to nothing; the streaming tick deletes it once nothing plays it): 1. -1 for a missing stream,
// and, with "audio_destroy_stream : Invalid stream id: %d\n", for an id below 300000 or a voice id.
int32_t Audio_DestroyStream(int32_t streamId);

// Sync groups (Files/Sound/OggSync.h), by group index.
// A new group (its index); a pending mixer error prints "OpenAL error: %d (%s)\n" with
// "Audio_CreateSyncGroup".
int32_t Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int32_t group);
void Audio_StartSyncGroup(int32_t group);
void Audio_StopSyncGroup(int32_t group);
void Audio_PauseSyncGroup(int32_t group);
void Audio_ResumeSyncGroup(int32_t group);
// Seconds of the group's clock; -1 for no group.
double Audio_SyncGroupGetTrackPos(int32_t group);
// False also with audio or the new-audio flag off.
bool Audio_SyncGroupIsPlaying(int32_t group);
// The debug overlay's flag word becomes 32 (the sync view of `group`), or 0 for group -1.
void Audio_SyncGroupDebug(int32_t group);
// The debug overlay's flag word becomes 16 (the mixer view) or 0.
void Audio_Debug(bool on);
// Adds a streamed sound as the group's next track: the track's index, or -1 with audio or the
// new-audio flag off, for an id that names no sound ("Error: no sound exists for soundid %d\n"),
// a sound that is not streamed ("Error: cannot play uncompressed sounds in a sync group\n"), one
// of a group not loaded ("%s: Audio Group %d is not loaded\n"), a file that was not found, or a
// full group.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
