#pragma once
// The platform services as the step sees them (store, notifications, dialogs, callbacks that
// extensions queue from other threads). They land with the platform-services built-ins; until
// then there is nothing to update or dispatch. Main thread only.

// Once per step: updates the platform services.
void UpdateQuixalFunctions();
// Raises the events of pushed notifications that arrived.
void Push_DispatchEvents();
// Runs the callbacks that extensions queued from other threads.
void ProcessKSCCallbacks();
