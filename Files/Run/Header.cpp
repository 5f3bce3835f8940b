// Flags of the game data file's general header.
#include "Files/Run/Header.h"

bool g_isTarn = false;
