#pragma once
// The event phases of the step: alarms, the three step events, the "other" events that depend on
// where an instance is (outside the room, at its boundary, outside or at the boundary of a view),
// the asynchronous events that complete requests, and timelines. The phases that raise one event
// walk the per-event object lists (ascending object index), then each listed type's own
// instances in the order they joined it, so events run type by type, not in the room's order.
// Each such walk takes the create counter and adds 1, skipping instances made during it, marked
// for removal or deactivated. Main thread only.
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// Alarms 0 to 11 in order: each alarm of 0 or more is lowered by 1, and one that reaches 0 fires.
void HandleAlarm();
// Step event `subtype` (1 begin, 0 normal, 2 end).
void HandleStep(int32_t subtype);
// Outside Room (once on leaving), Intersect Boundary (every step it holds), Outside View and
// Boundary View of each visible view (with the room's views enabled).
void HandleOther();
// Walks the request list under "HttpMutex" and the container lock: completed requests raise
// their event with async_load naming their result map (destroyed afterwards), progressing ones
// an HTTP event with a progress map.
void HandleAsyncEvents();
// Asynchronous event `subtype` (60-75 but 65) for every instance that has it, also while a room
// change is pending.
void HandleWebEvent(int32_t subtype);
// Serves the request records' containers (header maps, posted events' maps and buffers) from the
// container and buffer tables. Start-up (INITIALIZE_Run_Global) and tests.
void Run_InstallAsyncHooks();
// A completion callback: the progress map of `request` ("id", "status" 1, "url",
// "contentLength", "sizeDownloaded"), its id stored through `mapOut`; returns 62.
int32_t HttpCreateUpdateMap(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut);
// Every active instance playing a timeline runs the moments between its position and the next,
// then advances (and loops when asked).
void HandleTimeLine();
