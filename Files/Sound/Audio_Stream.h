#pragma once
// Streams: sounds streamed from files named at run time (ids 300000 + k), played like any other
// streamed sound through the streaming threads. Main thread.
#include <cstdint>

// A stream of the file `name` (looked for in the save area, then in the bundle): 300000 + slot,
// with "create stream %d\n"; -1 with "audio_create_stream : could not file file '%s'\n" when it
// is in neither.
int32_t Audio_CreateStream(const char* name);
// Stops the stream's voices at once and marks it for destruction (from then on its id resolves
// to nothing; the streaming tick deletes it once nothing plays it): 1. -1 for a missing stream,
// and, with "audio_destroy_stream : Invalid stream id: %d\n", for an id below 300000 or a voice id.
int32_t Audio_DestroyStream(int32_t streamId);
