// Flags of the game data file's general header.
#include "Files/Run/Header.h"

bool g_isTarn = false;
int32_t g_wadVersion = 0;
uint64_t g_FunctionClassifications = ~0ull;
