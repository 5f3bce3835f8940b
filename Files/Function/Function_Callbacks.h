#pragma once
// Script calls that native code asks for, and the operating system's pause event.
//
// KSCCallback may be called on any thread: it copies the request into the family's own queue,
// and the main thread runs the queued scripts in the next step's asynchronous-event phase
// (ProcessKSCCallbacks, first after the pushed notifications, before request results). The lock
// is held only to put a request in or take one out, never while a script runs, so a native
// thread that queues while a callback script waits for it is not held up.
//
// The pause event: raised by the platform layer (any thread), registered for exactly the next
// step by the step update, during which os_is_paused answers 1.
#include <cstdint>

#include "Files/Code/RValue.h"

// Queues a call of script `scriptIndex` (a script number, or 100000 + the number) with
// `argumentCount` arguments copied from `arguments` (a negative count is 0; a null array gives no
// arguments). Strings are copied (one without text as the real 0), numbers of any kind become
// reals, other kinds undefined. Any thread.
void KSCCallback(int scriptIndex, int argumentCount, RValue* arguments);
// Runs every queued request in queue order with no self and no other, requests queued meanwhile
// included; each script's result is discarded. A request headed by a negative index is dropped
// whole. A runtime error in a callback is raised as a script exception after the request is
// finished with; the requests behind wait for the next step. Main thread.
void ProcessKSCCallbacks();
// Requests waiting (tests).
int KSCCallback_Pending();
// Frees the waiting requests (the runtime's shut-down).
void KSCCallback_Clear();

// Marks the pause event as raised. Any thread.
void RaiseOSPauseEvent();
// True raises the pause event; false withdraws it at once, without a line, and lets a paused main
// loop step again unless a debugger holds it. Main thread.
void RaiseOSPauseEvent_Metro(bool paused);
// The step's pause-event promotion: a raised event is registered for this step ("Pause event has
// been registered for this frame"), a registered one ends ("Pause event has been unregistered").
void UpdateOSEvents();
// Whether the pause event is registered for the current step.
bool OSPauseEventRegistered();
// Clears both pause flags (tests; a new run).
void ResetOSPauseEvent();

// The platform's slots in the family's update, shut-down and constant registration: nothing
// to do on this platform.
void UpdateQuixalFunctionsM();
void QuitQuixalFunctionsM();
void InitQuixalConstantsM();
