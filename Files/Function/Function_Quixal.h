#pragma once
// The platform-service family: its registration in the built-in table, its once-per-step update
// and its shut-down. Main thread only.

// Registers the family at each start of the engine, between the push-notification and the
// Windows-store families: the offline achievement cache is loaded, the store stubs registered,
// the online service asked for, the family's rows registered in their fixed order, then the
// language hooks.
void InitQuixalFunctions();
// Once per step, after the input state is copied and before any event runs: the platform's hook,
// one step of the achievement posting machine, then the pause-event promotion.
void UpdateQuixalFunctions();
// The family's shut-down at the end of each run: the achievement cache written and freed, the
// platform's hook, then the callback requests still waiting are freed.
void QuitQuixalFunctions();
