#pragma once
// High-score built-ins of the interaction family over the table of Files/Run/Run_Score, and the
// table's drawing, which the high-score action shares. Main thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// Draws the ten entries as two columns with the current font, colour and alignment: each name at
// (x1, y) and its score ("%d") ending at x2, y = y1 + (place - 1) * ((y2 - y1) / 10) with the step
// truncated toward zero. Worked in 64 bits, so extreme arguments cannot overflow.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The routines of the high-score rows; the interaction family's table (Function_Interaction.cpp)
// registers them.
#define HIGHSCORE_ROUTINE(name)                                                                              \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

HIGHSCORE_ROUTINE(F_HighScoreShow);
HIGHSCORE_ROUTINE(F_HighScoreSetBackground);
HIGHSCORE_ROUTINE(F_HighScoreSetBorder);
HIGHSCORE_ROUTINE(F_HighScoreSetFont);
HIGHSCORE_ROUTINE(F_HighScoreSetStrings);
HIGHSCORE_ROUTINE(F_HighScoreSetColors);
HIGHSCORE_ROUTINE(F_HighScoreShowExt);
HIGHSCORE_ROUTINE(F_HighScoreClear);
HIGHSCORE_ROUTINE(F_HighScoreAdd);
HIGHSCORE_ROUTINE(F_HighScoreAddCurrent);
HIGHSCORE_ROUTINE(F_HighScoreValue);
HIGHSCORE_ROUTINE(F_HighScoreName);
HIGHSCORE_ROUTINE(F_DrawHighScore);
