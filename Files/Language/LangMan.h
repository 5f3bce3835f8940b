#pragma once
// The language table: the localised texts a game may carry in the "LANG" chunk of its data file,
// a list of string ids and, per language, a name, a region and one text per string id. One table
// per program (static members), with an active language chosen by name and region. The texts are
// not copied: they point into the loaded data file, so the full load empties the table before
// any chunk is read and the shut-down frees it before the file goes. Main thread only.
//
// "LANG" payload (32-bit little-endian; offsets are file offsets of NUL-terminated texts, 0 for
// none): a word that is not read, the language count L, the string count S, S offsets of the
// string ids, then L records of a name offset, a region offset and S text offsets in string-id
// order.
#include <cstdint>

struct WadChunk;
struct WadReader;

struct SLanguage
{
    const char* name;     // in the data file, or null
    const char* region;   // in the data file, or null
    const char** strings; // engine heap: CLangMan::m_NumStrings texts in string-id order
};

class CLangMan
{
public:
    static int32_t m_NumLanguages;    // 0 when the table is empty
    static int32_t m_NumStrings;      // 0 when the table is empty
    static const char** m_StringIDs;  // engine heap: m_NumStrings ids, or null
    static SLanguage* m_pLanguages;   // engine heap: m_NumLanguages records, or null
    static int32_t m_nActiveLanguage; // -1 while nothing is loaded

    // Reads the chunk over an emptied table through the checked reader. A language or string
    // count of 0 or less leaves the table empty with no active language. The counts must fit the
    // payload and every text offset must lie in the file with its NUL; a fault is kept in the
    // reader ("chunk LANG: <fault> at offset <n>") and gives false with the table empty.
    // Otherwise language 0 becomes active.
    static bool Language_Load(WadReader& wad, const WadChunk& chunk);
    // Selects the active language: the first language named `name` (exact, case-sensitive) whose
    // region is `region`; else among the languages of that name the first, replaced by every later
    // one with an empty region; else language 0. Nothing for a null name or region, or an empty
    // table. A null text in the table counts as empty.
    static void SetActiveLanguage(const char* name, const char* region);
    // Stores new engine-heap copies of the active language's name and region (null for a null
    // text), which the caller frees; both null when no language is active. Nothing when either
    // out pointer is null.
    static void GetActiveLanguage(const char** name, const char** region);
    // Frees the table: no languages, no strings, no active language.
    static void Clean();
};

// The chunk table's loader of "LANG".
bool Language_Load(WadReader& wad, const WadChunk& chunk);
