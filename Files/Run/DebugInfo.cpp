// The debug side file.
#include "Files/Run/DebugInfo.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

// Keeps one debug side file in memory and answers lookups straight from its bytes. LoadDebugInfo
// walks the chunks and notes where each table lies, and publishes the buffer and the tables
// together only if the whole walk succeeded. The getters then turn an index into a file offset and
// an offset into a pointer, giving null or 0 while no file is held. Those pointers last until
// FreeDebugInfo, which also runs at the start of each load.
uint8_t* g_pDEBUGBaseAddress = nullptr;
uint64_t g_DEBUGLength = 0;

namespace
{
// File offsets of the tables inside the side file, with their counts.
struct DebugTables
{
    uint64_t lookup = 0;
    uint32_t lookupCount = 0;
    uint64_t info = 0;
    uint32_t infoCount = 0;
    uint64_t instanceNames = 0;
    uint32_t instanceNameCount = 0;
    uint64_t scripts = 0; // 0 = none
};
DebugTables g_tables;

// A count at payload position `at` and the table of `entrySize`-byte entries after it.
bool ReadTable(WadReader& wad, const WadChunk& c, uint64_t at, uint32_t entrySize, uint32_t& count)
{
    return wad.U32(c, at, count) && wad.CountFits(c, count, entrySize, at + 4);
}

bool ReadChunk(WadReader& wad, const WadChunk& c, DebugTables& t)
{
    if (std::memcmp(c.tag, "DBGI", 4) == 0)
    {
        if (!ReadTable(wad, c, 0, 4, t.lookupCount)) return false;
        // The info count follows the lookup entries: with 3 of them it sits at 4 + 12 = 16 and its
        // table at 20. The 64-bit factor keeps a huge count from wrapping.
        const uint64_t infoAt = 4 + 4ull * t.lookupCount;
        if (!ReadTable(wad, c, infoAt, 4, t.infoCount)) return false;
        for (uint32_t i = 0; i < t.infoCount; ++i)
        {
            uint32_t offset = 0;
            if (!wad.U32(c, infoAt + 4 + 4ull * i, offset)) return false;
            if (offset != 0 && !wad.Range(offset, 1)) return false;
        }
        // Lookup values are not checked here; GetDebugInfo compares each with infoCount when it is
        // used.
        t.lookup = c.payload + 4;
        t.info = c.payload + infoAt + 4;
    }
    else if (std::memcmp(c.tag, "INST", 4) == 0)
    {
        if (!ReadTable(wad, c, 0, 4, t.instanceNameCount)) return false;
        for (uint32_t i = 0; i < t.instanceNameCount; ++i)
        {
            uint32_t offset = 0;
            const char* name = nullptr;
            // Checking each text now lets DebugInstanceName return pointers without looking at the
            // bytes again.
            if (!wad.U32(c, 4 + 4ull * i, offset) || !wad.OptionalText(offset, name)) return false;
        }
        t.instanceNames = c.payload + 4;
    }
    else if (std::memcmp(c.tag, "SCPT", 4) == 0)
    {
        uint32_t count = 0;
        if (!wad.U32(c, 0, count)) return false;
        // The count is read but not kept, so DebugScript_Entries can give only an address.
        t.scripts = c.payload + 4;
    }
    return true;
}

uint32_t WordAt(uint64_t offset)
{
    uint32_t value = 0;
    // Copied bytewise because a table need not be aligned. The caller must have checked the offset
    // and that a file is held.
    std::memcpy(&value, g_pDEBUGBaseAddress + offset, 4);
    return value;
}
} // namespace

bool LoadDebugInfo(uint8_t* buffer, uint64_t length)
{
    // Runs before the new file is examined, so a damaged one leaves no side file at all.
    FreeDebugInfo();
    WadReader wad(buffer, length);
    // Filled locally, so tables from a walk that fails halfway never reach g_tables.
    DebugTables tables;
    if (Wad_CheckContainer(wad, false))
    {
        uint64_t position = 8;
        WadChunk chunk;
        while (Wad_NextChunk(wad, position, chunk))
        {
            init_csol->Output("Process Chunk: %s   %d\n", wad.tag, static_cast<int>(chunk.length));
            // An empty chunk has no room for even a count word.
            if (chunk.length == 0) continue;
            if (!ReadChunk(wad, chunk, tables)) break;
        }
    }
    if (wad.failed)
    {
        dbg_csol->Output("Debug side file dropped: %s\n", wad.error);
        MemoryManager::Free(buffer);
        return false;
    }
    g_pDEBUGBaseAddress = buffer;
    g_DEBUGLength = length;
    g_tables = tables;
    return true;
}

const uint8_t* GetDebugInfo(int32_t index)
{
    if (!g_pDEBUGBaseAddress || index < 0 || static_cast<uint32_t>(index) >= g_tables.lookupCount)
        return nullptr;
    // Two steps: if lookup entry 2 holds 5, the record's offset is read from info entry 5.
    const uint32_t slot = WordAt(g_tables.lookup + 4ull * static_cast<uint32_t>(index));
    if (slot >= g_tables.infoCount) return nullptr;
    const uint32_t offset = WordAt(g_tables.info + 4ull * slot);
    return offset == 0 ? nullptr : g_pDEBUGBaseAddress + offset;
}

int32_t DebugInstanceName_Count()
{
    return g_pDEBUGBaseAddress ? static_cast<int32_t>(g_tables.instanceNameCount) : 0;
}

const char* DebugInstanceName(int32_t index)
{
    // Without a file the count is 0, so this also keeps WordAt from using a null base.
    if (index < 0 || index >= DebugInstanceName_Count()) return nullptr;
    const uint32_t offset = WordAt(g_tables.instanceNames + 4ull * static_cast<uint32_t>(index));
    return offset == 0 ? nullptr : reinterpret_cast<const char*>(g_pDEBUGBaseAddress + offset);
}

const uint8_t* DebugScript_Entries()
{
    return g_pDEBUGBaseAddress && g_tables.scripts != 0 ? g_pDEBUGBaseAddress + g_tables.scripts : nullptr;
}

void FreeDebugInfo()
{
    MemoryManager::Free(g_pDEBUGBaseAddress);
    g_pDEBUGBaseAddress = nullptr;
    g_DEBUGLength = 0;
    g_tables = DebugTables{};
}
