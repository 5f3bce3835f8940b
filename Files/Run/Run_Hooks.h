#pragma once
// The run's services to the modules below it. Lower modules reach upward only through hook sets
// they declare themselves (each starting as its Default(), what the module does alone); start-up
// points them at the run's services here. Main thread, before the first room.

// Installs the names and the input clear of error reports (Error.h), the collision tree
// (CollisionTracking.h), the room change of the built-in `room` variable (Variable_BuiltIn.h), the
// heap's report lines on the release console (MemoryManager.h), the renderer's view of the running
// room and of skeleton sprites (Graphics_Window.h, TexturePages.h), the audio engine's runtime
// errors (Audio_Sound.h) and the built-in families' services to the run (Run_Families.h). The
// runner calls it first thing at start-up; so do the test and benchmark entry points, so that they
// run with the services the runner runs with.
void Run_InstallHooks();
