#pragma once
// Game preparation: after the data file is loaded and before the first room starts, each module
// prepares its resources, in a fixed order. Main thread, once per run.

// One step: its progress line (printed on the start-up console before it runs; null for the
// steps without one), its module's routine (null while the module is not built: the line is
// printed and the step succeeds), the text shown when it fails, and whether its result counts.
struct PrepareStepRow
{
    const char* progress;
    const char* name;
    bool (*prepare)();
    const char* failure;
    bool resultCounts;
};

// The steps in order. Writable so that tests can put failing or recording routines in place
// (restoring the rows afterwards).
extern PrepareStepRow g_PrepareSteps[];
extern const int g_PrepareStepCount;

// Resets the game state for a new game: in the newer layout the drawing colour becomes the
// initial one and the game timer runs at the header's game speed; score 0, lives -1, no cursor
// sprite, transition kind 0; the window cursor and texture filtering follow the game options.
void Game_Prepare();
// Game_Prepare, then every step in order. The first step that fails (and counts) has its text
// shown in a message box (ShowMessage) and ends the preparation: false, later steps not run.
// Otherwise prints "InitGraphics() \n" and "Finished PrepareGame() \n" and gives true.
bool PrepareGame();
