#pragma once
// High-score built-ins of the interaction family over the table of Files/Run/Run_Score, and the
// table's drawing, which the high-score action shares. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// Draws the ten entries as two columns with the current font, colour and alignment: each name at
// (x1, y) and its score ("%d") ending at x2, y = y1 + (place - 1) * ((y2 - y1) / 10) with the step
// truncated toward zero. Worked in 64 bits, so extreme arguments cannot overflow.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

BUILTIN_ROUTINE(F_HighScoreShow);
BUILTIN_ROUTINE(F_HighScoreSetBackground);
BUILTIN_ROUTINE(F_HighScoreSetBorder);
BUILTIN_ROUTINE(F_HighScoreSetFont);
BUILTIN_ROUTINE(F_HighScoreSetStrings);
BUILTIN_ROUTINE(F_HighScoreSetColors);
BUILTIN_ROUTINE(F_HighScoreShowExt);
BUILTIN_ROUTINE(F_HighScoreClear);
BUILTIN_ROUTINE(F_HighScoreAdd);
BUILTIN_ROUTINE(F_HighScoreAddCurrent);
BUILTIN_ROUTINE(F_HighScoreValue);
BUILTIN_ROUTINE(F_HighScoreName);
BUILTIN_ROUTINE(F_DrawHighScore);
