#pragma once
// Calls for tests only: chunks written byte for byte as given, and damage to built files. The
// tool never uses them.
#include <cstdint>
#include <vector>

#include "Tools/Packer/Packer.h"

// A chunk whose payload is exactly `payload` (no alignment, no offsets filled in).
void Pack_RawChunk(PackFile& file, const char* tag, const std::vector<uint8_t>& payload);

// File offset of the payload of the first chunk tagged `tag` in a built file, or -1.
int64_t Pack_FindChunk(const std::vector<uint8_t>& file, const char* tag);
// Overwrites the 32-bit little-endian word at file offset `offset` (which must lie inside).
void Pack_PokeU32(std::vector<uint8_t>& file, uint64_t offset, uint32_t value);
// Overwrites the body size word of the container.
void Pack_SetBodySize(std::vector<uint8_t>& file, uint32_t size);
// Overwrites the length word of the first chunk tagged `tag` (which must exist).
void Pack_SetChunkLength(std::vector<uint8_t>& file, const char* tag, uint32_t length);
// Cuts the file to its first `length` bytes.
void Pack_Truncate(std::vector<uint8_t>& file, uint64_t length);
