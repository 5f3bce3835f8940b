#pragma once
// What the run asks of the built-in families (Files/Function), as one hook set, so that of the run
// only its entry (Runner.cpp) includes a family header. Default() does nothing; start-up installs
// the families' (Run_InstallFamilyHooks, called by Run_InstallHooks). Main thread.
struct RunFamilyHooks
{
    // Registers every family in the family table's order (start-up, after the header chunk).
    void (*registerAll)();
    // Each step's platform update, after the input step.
    void (*update)();
    // Hands queued push notifications and script callbacks to their events, before the
    // asynchronous events of a step.
    void (*dispatchQueued)();
    // Closes what the ending game left open: the file slots, then the GIF recordings.
    void (*endGame)();

    static RunFamilyHooks Default();
};
extern RunFamilyHooks g_RunFamilyHooks;

// Installs the families' services: this set, the platform rows of the built-in variables
// (Variable_BuiltIn.h) and the asset names (Assets.h).
void Run_InstallFamilyHooks();
