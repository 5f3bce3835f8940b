// High-score built-ins: fill, clear and read the ten-entry table, draw it, and keep the look of a
// high-score display, which this platform never shows (HighScore_Show does nothing), so the look
// is only stored.
#include "Files/Function/Function_Interaction_HighScore.h"

#include <cstdio>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_Input.h"
#include "Files/Run/Run_Score.h"
#include "Files/Variable/Variable_GameState.h"

namespace
{
// Replaces a shared display text by a fresh holder of `text`, releasing the old holder.
void ReplaceShared(RefString*& setting, const char* text)
{
    RefString* old = setting;
    setting = new RefString(text ? text : "");
    if (old) old->dec();
}
} // namespace

void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int64_t step = (int64_t(y2) - int64_t(y1)) / 10;
    for (int place = 1; place <= kHighScoreEntries; ++place)
    {
        const float y = float(int64_t(y1) + int64_t(place - 1) * step);
        const char* name = nullptr;
        HighScore_Name(name, place);
        GR_Text_Draw(float(x1), y, name ? name : "", -1, -1);
        char score[256];
        std::snprintf(score, sizeof score, "%d", HighScore_Value(place));
        const int32_t width = GR_Text_Width(score, -1, -1);
        GR_Text_Draw(float(int64_t(x2) - width), y, score, -1, -1);
    }
}

BUILTIN_ROUTINE(F_HighScoreShow)
{
    HighScore_Show(ArgumentView(argc, args).Int32(0));
    IO_Clear();
}

BUILTIN_ROUTINE(F_HighScoreSetBackground)
{
    HighScore_Background = ArgumentView(argc, args).Int32(0);
}

BUILTIN_ROUTINE(F_HighScoreSetBorder)
{
    HighScore_Border = ArgumentView(argc, args).Bool(0) ? 1 : 0;
}

// The style (argument 3) is not read.
BUILTIN_ROUTINE(F_HighScoreSetFont)
{
    const ArgumentView view(argc, args);
    ReplaceShared(HighScore_Fontname, view.String(0));
    HighScore_Fontsize = view.Int32(1);
}

// Only the empty-entry name is kept: the caption and escape text have no use here and are not read.
BUILTIN_ROUTINE(F_HighScoreSetStrings)
{
    ReplaceShared(HighScore_Nobody, ArgumentView(argc, args).String(1));
}

BUILTIN_ROUTINE(F_HighScoreSetColors)
{
    const ArgumentView view(argc, args);
    HighScore_BackColor = view.Int32(0);
    HighScore_Color1 = view.Int32(1);
    HighScore_Color2 = view.Int32(2);
}

// The look first (arguments 2 to 7 in order), then the number of the entry to show.
BUILTIN_ROUTINE(F_HighScoreShowExt)
{
    const ArgumentView view(argc, args);
    HighScore_Background = view.Int32(1);
    HighScore_Border = view.Bool(2) ? 1 : 0;
    HighScore_Color1 = view.Int32(3);
    HighScore_Color2 = view.Int32(4);
    ReplaceShared(HighScore_Fontname, view.String(5));
    HighScore_Fontsize = view.Int32(6);
    HighScore_Show(view.Int32(0));
    IO_Clear();
}

BUILTIN_ROUTINE(F_HighScoreClear)
{
    HighScore_Clear();
}

BUILTIN_ROUTINE(F_HighScoreAdd)
{
    const ArgumentView view(argc, args);
    const char* name = view.String(0);
    HighScore_Add(name, view.Int32(1));
}

BUILTIN_ROUTINE(F_HighScoreAddCurrent)
{
    HighScore_Add("DEFAULT", Score);
    IO_Clear();
}

// Outside places 1 to 10 the table has no entry: 0.
BUILTIN_ROUTINE(F_HighScoreValue)
{
    ReplaceReal(&result, HighScore_Value(ArgumentView(argc, args).Int32(0)));
}

// Outside places 1 to 10, and for an entry without a name, the empty text.
BUILTIN_ROUTINE(F_HighScoreName)
{
    const char* name = nullptr;
    HighScore_Name(name, ArgumentView(argc, args).Int32(0));
    QXCreateString(&result, name ? name : "");
}

BUILTIN_ROUTINE(F_DrawHighScore)
{
    const ArgumentView view(argc, args);
    const int32_t x1 = view.Int32(0), y1 = view.Int32(1), x2 = view.Int32(2), y2 = view.Int32(3);
    HighScore_DrawTable(x1, y1, x2, y2);
}
