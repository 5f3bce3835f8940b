#pragma once
// Local notifications: the push_ built-ins, which answer that this platform has none, and the
// queue through which a platform back end would deliver notification events. Nothing on this
// platform fills the queue.
#include <cstdint>

class Mutex;

// One queued notification; `text` is an engine-heap copy owned by the record.
struct SPushNotificationEvent
{
    SPushNotificationEvent* next;
    int32_t flag;
    int32_t type;
    char* text;
};

// The queue: newest record first, guarded by "PushQMutex".
extern SPushNotificationEvent* g_pPushHead;

// Prints "InitPushFunctions..." on the start-up console, then registers the push_ rows. Once per
// start of the engine, after the Steam family.
void InitPushFunctions();
// Makes "PushQMutex" and empties the queue, once per process; safe from any thread.
Mutex* Push_InitQueue();
// Queues a notification (a copy of `text`, null taken as empty) at the head. Any thread.
void Push_SendEvent(bool flag, int32_t type, const char* text);
// The asynchronous phase's delivery, once per step on the main thread. No event kinds are
// defined here, so queued records are freed undelivered.
void Push_DispatchEvents();
