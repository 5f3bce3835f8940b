#pragma once
// The legacy high-score table: the ten best scores with a player name each, kept in the save
// area's "hiscore.dat". Entries are numbered 1-10 by the built-ins; entry n is g_hiScores[n - 1].
// Main thread only.
//
// "hiscore.dat", little-endian: "HISC", u32 total file length (header included), then 10
// entries, best first. Entry: u32 name length L (0-256), L bytes of name, 0xF0 padding to a
// multiple of 4, i32 score. An entry without a name is two zero words.
#include <cstdint>

#include "Files/Code/RefString.h"

struct HighScoreEntry
{
    char* name; // engine-heap text owned by the table, or null for an entry without a name
    int32_t score;
};

constexpr int kHighScoreEntries = 10;
// The longest name written to the file, in bytes.
constexpr uint32_t kHighScoreMaxName = 256;

extern HighScoreEntry g_hiScores[kHighScoreEntries];
// Index (0-9) of the entry filled by the last successful add; -1 before any.
extern int32_t newind;
// The table differs from the file; set only by HighScore_Add.
extern bool g_HighScore_Changed;
extern const char* const g_pHiScoreFilename; // "hiscore.dat"

// Display settings of the high-score built-ins. The two texts are shared strings made before
// main ("<nobody>", "Times New Roman"); a built-in that replaces one releases the old holder.
// HighScore_Nobody is the name clearing gives every entry; null counts as the empty text.
extern RefString* HighScore_Nobody;
extern RefString* HighScore_Fontname;
extern int32_t HighScore_Background; // -1
extern int32_t HighScore_BackColor;  // 0xF0FBFF
extern int32_t HighScore_Color1;     // 255
extern int32_t HighScore_Color2;     // 0
extern uint8_t HighScore_Border;     // 1
extern int32_t HighScore_Fontsize;   // 12

// Module start-up: every entry gets a fresh copy of the HighScore_Nobody text and score 0
// (earlier names are freed); the table counts as unchanged.
void INITIALIZE_Score();
// Reads "hiscore.dat" from the save area over the table, when it exists, starts with "HISC" and
// its stored length is not above its size. Entries are read in order until one does not fit in
// the stored length (or the bytes read) or names more than 256 bytes; that entry and the later
// ones keep what they held. Leaves the table unchanged (g_HighScore_Changed clear).
void HighScore_InitLoad();
// Module shut-down: when changed, writes "hiscore.dat" to a temporary name and renames it into
// place (names cut to 256 bytes at a UTF-8 character boundary); clears the changed flag either
// way. A failed write leaves the old file. Then empties the table (names freed, scores 0).
void FINALIZE_Score();

// Every entry gets a fresh copy of the HighScore_Nobody text and score 0; the changed flag is
// not touched.
void HighScore_Clear();
// Inserts (name, score) before the first entry with a lower score (an equal score goes after),
// dropping the tenth entry; the name is copied (null stays null). No lower score: nothing
// changes. Otherwise sets newind and g_HighScore_Changed.
void HighScore_Add(const char* name, int score);
// The score of entry n (1-10); 0 outside.
int HighScore_Value(int n);
// The name of entry n (1-10) as stored (borrowed; may be null); null outside.
void HighScore_Name(const char*& name, int n);
// Display hook; does nothing on this platform.
void HighScore_Show(int n);

namespace HighScore
{
// Accessors with the same numbering (1-10). Outside it GetAll gives null and 0, GetName null,
// GetScore 0, and SetAll does nothing. Names are borrowed from the table.
void GetAll(int n, const char*& name, int& score);
void GetName(const char*& name, int n);
int GetScore(int n);
// Frees the entry's old name and stores a copy of `name` (the empty text for null) and the score.
void SetAll(int n, const char* name, int score);
} // namespace HighScore
