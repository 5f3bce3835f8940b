#include "Files/Code/CodeChunks.h"

#include <cstring>
#include <cstdlib>

#include "Files/Code/VariableNames.h"
#include "Files/Support/WadReader.h"

bool g_fCompiledToVM = false;
int32_t g_nLocalVariables = 0;
int32_t g_CodeEntryCount = 0;
uint64_t g_CodeOffsetTable = 0;
int32_t g_QXStringCount = 0;
uint64_t g_QXStringTable = 0;

namespace
{
// The shared strings of the string table, by index (null until first pushed); plain heap
// blocks, so that they outlive the process's static destructors (what still holds a record at
// exit stays reachable).
RefString** g_stringRecords = nullptr;
size_t g_stringRecordCount = 0;
// Records still held elsewhere when their table was dropped (a value of the game, freed after the
// tables): the table's reference stays here until the game's values are gone.
RefString** g_keptRecords = nullptr;
size_t g_keptCount = 0;

// The 32-bit word at file offset `at` of the loaded file, 0 outside it.
uint32_t FileWord(uint64_t at)
{
    if (!g_pWADBaseAddress || at + 4 > uint64_t(g_pWADEndAddress - g_pWADBaseAddress)) return 0;
    uint32_t word;
    std::memcpy(&word, g_pWADBaseAddress + at, 4);
    return word;
}
} // namespace

const char* Code_StringTableText(int32_t index)
{
    if (index < 0 || index >= g_QXStringCount) return nullptr;
    const uint32_t offset = FileWord(g_QXStringTable + 4ull * uint32_t(index));
    const uint64_t size = g_pWADBaseAddress ? uint64_t(g_pWADEndAddress - g_pWADBaseAddress) : 0;
    if (offset == 0 || offset >= size) return nullptr;
    // The loader checked every text when it read the table, but the reference chains of the
    // chunks after it write words wherever the file says: the offset and the text's NUL are
    // checked again where they are read (a patched offset named an address past the file).
    const char* text = reinterpret_cast<const char*>(g_pWADBaseAddress + offset);
    return std::memchr(text, 0, size - offset) ? text : nullptr;
}

uint64_t Code_EntryOffset(int32_t index)
{
    if (index < 0 || index >= g_CodeEntryCount) return 0;
    // Checked again where it is read, as the string table's offsets are: the reference chains of
    // later chunks can write over the table (a patched offset named an address past the file).
    // The entry's header (five words at most) lies in the file, or there is no entry.
    constexpr uint64_t kLargestHeader = 20;
    const uint64_t offset = FileWord(g_CodeOffsetTable + 4ull * uint32_t(index));
    const uint64_t size = g_pWADBaseAddress ? uint64_t(g_pWADEndAddress - g_pWADBaseAddress) : 0;
    return offset + kLargestHeader <= size ? offset : 0;
}

bool Code_ReadEntry(int32_t index, CodeEntryView& view)
{
    view = CodeEntryView{};
    const uint64_t entry = Code_EntryOffset(index);
    if (!entry) return false;
    const uint64_t size = uint64_t(g_pWADEndAddress - g_pWADBaseAddress);
    const uint32_t nameOffset = FileWord(entry);
    if (nameOffset != 0)
    {
        if (nameOffset >= size || !std::memchr(g_pWADBaseAddress + nameOffset, 0, size - nameOffset))
            return false;
        view.name = reinterpret_cast<const char*>(g_pWADBaseAddress + nameOffset);
    }
    view.size = int32_t(FileWord(entry + 4));
    const uint32_t counts = FileWord(entry + 8);
    view.locals = int32_t(counts & 0xFFFF);
    view.argumentWord = int32_t(counts >> 16);
    int64_t start = int64_t(entry) + 8;
    if (g_subFunctionsOption)
    {
        start = int64_t(entry) + 12 + int32_t(FileWord(entry + 12));
        view.offset = int32_t(FileWord(entry + 16));
    }
    if (view.size < 0 || start < 0 || uint64_t(start) > size || size - uint64_t(start) < uint64_t(view.size))
        return false;
    view.start = g_pWADBaseAddress + start;
    return true;
}

RefString* Code_StringTableRecord(int32_t index)
{
    if (index < 0 || index >= g_QXStringCount) return nullptr;
    if (g_stringRecordCount != size_t(g_QXStringCount))
    {
        Code_StringTableRelease();
        g_stringRecords = static_cast<RefString**>(std::calloc(size_t(g_QXStringCount), sizeof(RefString*)));
        if (!g_stringRecords) return nullptr;
        g_stringRecordCount = size_t(g_QXStringCount);
    }
    RefString*& record = g_stringRecords[index];
    if (!record) record = new RefString(Code_StringTableText(index));
    record->inc();
    return record;
}

void Code_StringTableRelease()
{
    for (size_t i = 0; i < g_stringRecordCount; ++i)
    {
        RefString* record = g_stringRecords[i];
        if (!record) continue;
        if (record->m_refCount.load(std::memory_order_acquire) == 1)
        {
            record->dec();
            continue;
        }
        auto* grown =
            static_cast<RefString**>(std::realloc(g_keptRecords, (g_keptCount + 1) * sizeof(RefString*)));
        if (!grown) continue; // the record stays held, unlisted
        g_keptRecords = grown;
        g_keptRecords[g_keptCount++] = record;
    }
    std::free(g_stringRecords);
    g_stringRecords = nullptr;
    g_stringRecordCount = 0;
}

void Code_StringTableReleaseKept()
{
    for (size_t i = 0; i < g_keptCount; ++i)
        g_keptRecords[i]->dec();
    std::free(g_keptRecords);
    g_keptRecords = nullptr;
    g_keptCount = 0;
}
