#pragma once
// The chunk record of a packer-built file, as the loader's chunk walk hands it over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Support/WadReader.h"
#include "Tools/Packer/PackerTesting.h"

// The payload of the first chunk tagged `tag` of a built file (which must hold one).
inline WadChunk ChunkOf(std::vector<uint8_t>& bytes, const char* tag)
{
    const int64_t payload = Pack_FindChunk(bytes, tag);
    EXPECT_GE(payload, 8) << tag;
    WadChunk chunk{};
    std::memcpy(chunk.tag, tag, 4);
    std::memcpy(&chunk.tagValue, tag, 4);
    chunk.offset = uint64_t(payload - 8);
    chunk.payload = uint64_t(payload);
    std::memcpy(&chunk.length, bytes.data() + payload - 4, 4);
    chunk.data = bytes.data() + payload;
    return chunk;
}
