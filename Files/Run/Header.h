#pragma once
// Flags of the game data file's general header.
#include <cstdint>

// The newer data-file layout (the header's runtime major version is above 1). Clear during
// engine start-up; set while the header is read.
extern bool g_isTarn;
// The file version (byte 1 of word 0).
extern int32_t g_wadVersion;
// The function classifications mask: all bits set below version 12.
extern uint64_t g_FunctionClassifications;
