#pragma once
// Flags of the game data file's general header.

// The newer data-file layout (the header's runtime major version is above 1). Clear during
// engine start-up; set while the header is read.
extern bool g_isTarn;
