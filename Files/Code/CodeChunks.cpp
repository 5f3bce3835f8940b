#include "Files/Code/CodeChunks.h"

#include <cstring>

#include "Files/Support/WadReader.h"

bool g_fCompiledToVM = false;
int32_t g_nLocalVariables = 0;
int32_t g_CodeEntryCount = 0;
uint64_t g_CodeOffsetTable = 0;
int32_t g_QXStringCount = 0;
uint64_t g_QXStringTable = 0;

namespace
{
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
    // The loader checked every text for its NUL inside the file.
    return offset ? reinterpret_cast<const char*>(g_pWADBaseAddress + offset) : nullptr;
}

uint64_t Code_EntryOffset(int32_t index)
{
    if (index < 0 || index >= g_CodeEntryCount) return 0;
    return FileWord(g_CodeOffsetTable + 4ull * uint32_t(index));
}
