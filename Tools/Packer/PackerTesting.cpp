// Calls for tests only.
#include "Tools/Packer/PackerTesting.h"

#include <cassert>
#include <cstring>

void Pack_RawChunk(PackFile& file, const char* tag, const std::vector<uint8_t>& payload)
{
    file.Add(tag).bytes = payload;
}

int64_t Pack_FindChunk(const std::vector<uint8_t>& file, const char* tag)
{
    uint64_t position = 8;
    while (position + 8 <= file.size())
    {
        uint32_t length;
        std::memcpy(&length, file.data() + position + 4, 4);
        if (std::memcmp(file.data() + position, tag, 4) == 0) return static_cast<int64_t>(position + 8);
        position += 8 + static_cast<uint64_t>(length);
    }
    return -1;
}

void Pack_PokeU32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value)
{
    assert(offset + 4 <= file.size());
    std::memcpy(file.data() + offset, &value, 4);
}

void Pack_SetBodySize(std::vector<uint8_t>& file, uint32_t size)
{
    Pack_PokeU32(file, 4, size);
}

void Pack_SetChunkLength(std::vector<uint8_t>& file, const char* tag, uint32_t length)
{
    const int64_t payload = Pack_FindChunk(file, tag);
    assert(payload >= 8);
    Pack_PokeU32(file, static_cast<uint64_t>(payload - 4), length);
}

void Pack_Truncate(std::vector<uint8_t>& file, uint64_t length)
{
    if (length < file.size()) file.resize(length);
}
