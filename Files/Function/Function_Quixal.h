#pragma once
// The platform-service family: its registration in the built-in table, its once-per-step update
// and its shut-down. Main thread only.

// Registers the family's rows in their fixed order. Once per start of the engine, between the
// push-notification and the store-stub families.
void InitQuixalFunctions();
// Once per step, after the input state is copied and before any event runs: the platform's hook,
// then the pause-event promotion.
void UpdateQuixalFunctions();
// The family's shut-down at the end of each run: the platform's hook, then the callback requests
// still waiting are freed.
void QuitQuixalFunctions();
// Raises the events of pushed notifications that arrived.
void Push_DispatchEvents();
