/*
 * Fills, searches and frees the one program-wide language table held in the static members. A load
 * empties the old table, checks the counts against the chunk, allocates the arrays and then reads
 * the texts into them; a read that fails part way is undone by the same Clean that serves the
 * shut-down. The arrays belong to the table, while the texts they point to do not and are never
 * freed here.
 */
#include "Files/Language/LangMan.h"

#include <cstring>

#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

int32_t CLangMan::m_NumLanguages = 0;
int32_t CLangMan::m_NumStrings = 0;
const char** CLangMan::m_StringIDs = nullptr;
SLanguage* CLangMan::m_pLanguages = nullptr;
int32_t CLangMan::m_nActiveLanguage = -1;

namespace
{
// A null text compares equal to "", so a language stored without a region is found by an empty
// region.
bool SameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// An engine-heap copy of `text`, null for null.
const char* HeapCopy(const char* text)
{
    if (!text) return nullptr;
    // The extra byte holds the NUL, which the copy below takes along with the text.
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__));
    std::memcpy(copy, text, size);
    return copy;
}

// `count` text offsets from `at` bytes into the payload, read as texts into `out`.
bool ReadTexts(WadReader& wad, const WadChunk& chunk, uint64_t at, int32_t count, const char** out)
{
    // Stops at the first offset that fails and leaves the later entries of `out` untouched.
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0;
        if (!wad.U32(chunk, at + 4ull * uint64_t(i), offset) || !wad.OptionalText(offset, out[i]))
            return false;
    }
    return true;
}

const char** NewTextArray(int32_t count)
{
    return static_cast<const char**>(
        MemoryManager::Alloc(uint64_t(count) * sizeof(const char*), __FILE__, __LINE__, true));
}
} // namespace

bool CLangMan::Language_Load(WadReader& wad, const WadChunk& chunk)
{
    // Emptying first means that every early return below leaves an empty table.
    Clean();
    int32_t languages = 0, strings = 0;
    if (!wad.I32(chunk, 4, languages) || !wad.I32(chunk, 8, strings)) return false;
    // A chunk without languages or strings is not a fault, so the load succeeds and the active
    // language stays -1.
    if (languages <= 0 || strings <= 0) return true;

    // Each language record: name, region and a text per string id.
    const uint64_t recordSize = 8 + 4 * uint64_t(strings);
    // Both counts are checked before they size an allocation. With 3 strings and 2 languages the
    // ids take bytes 12 to 23, a record is 8 + 4 * 3 = 20 bytes, and the records start at 24 and
    // 44.
    if (!wad.CountFits(chunk, uint64_t(strings), 4, 12) ||
        !wad.CountFits(chunk, uint64_t(languages), recordSize, 12 + 4 * uint64_t(strings)))
        return false;

    m_StringIDs = NewTextArray(strings);
    m_pLanguages = static_cast<SLanguage*>(
        MemoryManager::Alloc(uint64_t(languages) * sizeof(SLanguage), __FILE__, __LINE__, true));
    // The counts are set before the texts are read, because Clean needs them to release the string
    // arrays after a failed read.
    m_NumStrings = strings;
    m_NumLanguages = languages;
    bool read = ReadTexts(wad, chunk, 12, strings, m_StringIDs);
    for (int32_t i = 0; read && i < languages; ++i)
    {
        wad.record = i;
        const uint64_t at = 12 + 4 * uint64_t(strings) + recordSize * uint64_t(i);
        SLanguage& language = m_pLanguages[i];
        language.strings = NewTextArray(strings);
        uint32_t name = 0, region = 0;
        read = wad.U32(chunk, at, name) && wad.OptionalText(name, language.name) &&
               wad.U32(chunk, at + 4, region) && wad.OptionalText(region, language.region) &&
               ReadTexts(wad, chunk, at + 8, strings, language.strings);
    }
    wad.record = -1;
    if (!read)
    {
        Clean();
        return false;
    }
    m_nActiveLanguage = 0;
    return true;
}

void CLangMan::SetActiveLanguage(const char* name, const char* region)
{
    if (!name || !region || m_NumLanguages <= 0) return;
    int32_t choice = -1;
    for (int32_t i = 0; i < m_NumLanguages; ++i)
    {
        const SLanguage& language = m_pLanguages[i];
        if (!SameText(language.name, name)) continue;
        if (SameText(language.region, region))
        {
            m_nActiveLanguage = i;
            return;
        }
        // The first name match is kept until one with an empty region replaces it. With en/US,
        // en/"" and en/GB in the table, asking for en/AU picks index 0, moves to 1 and stays
        // there.
        if (choice < 0 || SameText(language.region, "")) choice = i;
    }
    m_nActiveLanguage = choice < 0 ? 0 : choice;
}

void CLangMan::GetActiveLanguage(const char** name, const char** region)
{
    if (!name || !region) return;
    *name = *region = nullptr;
    if (m_nActiveLanguage < 0 || m_nActiveLanguage >= m_NumLanguages) return;
    *name = HeapCopy(m_pLanguages[m_nActiveLanguage].name);
    *region = HeapCopy(m_pLanguages[m_nActiveLanguage].region);
}

void CLangMan::Clean()
{
    // The string arrays are reached through the records, so they go before the record array and
    // before the count is zeroed.
    for (int32_t i = 0; m_pLanguages && i < m_NumLanguages; ++i)
        MemoryManager::Free(m_pLanguages[i].strings);
    MemoryManager::Free(m_pLanguages);
    MemoryManager::Free(m_StringIDs);
    m_pLanguages = nullptr;
    m_StringIDs = nullptr;
    m_NumLanguages = m_NumStrings = 0;
    m_nActiveLanguage = -1;
}

bool Language_Load(WadReader& wad, const WadChunk& chunk)
{
    return CLangMan::Language_Load(wad, chunk);
}
