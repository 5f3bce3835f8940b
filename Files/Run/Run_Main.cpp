#include "Files/Run/Run_Main.h"

int32_t New_Room = -1;
