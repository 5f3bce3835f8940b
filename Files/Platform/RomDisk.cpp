/*
 * Finds images by index in a directory held in memory, handing out pointers into it rather than
 * copies. Init stores the base and measures the extent that MemoryInRomDisk tests against; Load
 * and Size reread the directory on each call, so Init must come first.
 */
#include "Files/Platform/RomDisk.h"

#include <algorithm>
#include <cstring>

const uint8_t* RomDisk::ms_pRomDiskBase = nullptr;
int64_t RomDisk::ms_nRomDiskSize = 0;

namespace
{

int32_t ReadI32(const uint8_t* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value); // the directory carries no alignment promise
    return value;
}

int32_t EntryCount()
{
    // With no disk recorded the count is 0, so ValidEntry rejects every index and Load and Size
    // never read through null.
    return RomDisk::ms_pRomDiskBase ? ReadI32(RomDisk::ms_pRomDiskBase) : 0;
}

bool ValidEntry(int n)
{
    return n >= 0 && n < EntryCount();
}

} // namespace

void RomDisk::Init(const void* disk)
{
    ms_pRomDiskBase = static_cast<const uint8_t*>(disk);
    ms_nRomDiskSize = 0;
    int32_t count = EntryCount();
    if (count <= 0) return;

    // The disk ends after the directory or after its furthest entry, whichever is later, so
    // the directory itself counts as disk memory.
    int64_t end = 4 + 8 * static_cast<int64_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int64_t size = ReadI32(ms_pRomDiskBase + 4 + 8 * static_cast<int64_t>(i));
        int64_t offset = ReadI32(ms_pRomDiskBase + 8 + 8 * static_cast<int64_t>(i));
        // Two entries of 10 bytes at offsets 20 and 30 give 40; the 64-bit sum cannot overflow.
        if (size > 0 && offset >= 0) end = std::max(end, offset + size);
    }
    ms_nRomDiskSize = end;
}

const void* RomDisk::Load(int n)
{
    if (!ValidEntry(n)) return nullptr;
    return ms_pRomDiskBase + ReadI32(ms_pRomDiskBase + 8 + 8 * static_cast<int64_t>(n));
}

int RomDisk::Size(int n)
{
    if (!ValidEntry(n)) return 0;
    return ReadI32(ms_pRomDiskBase + 4 + 8 * static_cast<int64_t>(n));
}

bool RomDisk::MemoryInRomDisk(const void* address)
{
    if (!ms_pRomDiskBase) return false;
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    uintptr_t start = reinterpret_cast<uintptr_t>(ms_pRomDiskBase);
    // Testing the start first keeps the unsigned subtraction from wrapping.
    return at >= start && at - start < static_cast<uint64_t>(ms_nRomDiskSize);
}
