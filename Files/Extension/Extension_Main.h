#pragma once
// Native extensions as the game start and end see them. Extension packages land with their
// module; until then there is nothing to initialise or finalise, and both succeed.

// Runs the extensions' initialisers at game start; false stops the game from starting.
bool Extension_Initialize();
// Runs their finalisers at game end; false skips the rest of the game-end clean-up.
bool Extension_Finalize();
