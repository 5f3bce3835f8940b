#pragma once
// Calls for tests only: chunks written byte for byte as given, and damage to built files. The
// tool never uses them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

// A chunk whose payload is exactly `payload` (no alignment, no offsets filled in).
void Pack_RawChunk(PackFile& file, const char* tag, const std::vector<uint8_t>& payload);

// The chunks a game without scripts needs besides its header to start: default options, and empty
// script, global-script, game-end-script and function tables.
void Pack_NoCode(PackFile& file);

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

// One 32-bit word of a raw record.
struct PackRawWord
{
    enum Kind
    {
        Value,     // `value` as it is
        TextWord,  // the offset of `text` in STRG
        EntryWord, // the offset of "TPAG" payload position `value` (PackPages::entryPositions)
        HereWord,  // the offset of the record's own start plus `value` bytes
    };
    Kind kind = Value;
    uint32_t value = 0;
    std::string text;

    static PackRawWord Of(int64_t value) { return {Value, static_cast<uint32_t>(value), {}}; }
    static PackRawWord Float(float value);
    static PackRawWord Name(const std::string& text) { return {TextWord, 0, text}; }
    static PackRawWord Entry(uint32_t position) { return {EntryWord, position, {}}; }
    static PackRawWord Here(uint32_t bytes) { return {HereWord, bytes, {}}; }
};
// An "SPRT" chunk of raw records written word by word (nullopt = empty slot), for records of
// layouts and kinds the sprite builder does not write.
void Pack_RawSprites(PackFile& file, const std::vector<std::optional<std::vector<PackRawWord>>>& records);
// A chunk tagged `tag` whose payload is `words`, one raw record (HereWord counts from the start of
// the payload): damaged records of any chunk, such as "EXTN" counts and offsets the builders never
// write.
void Pack_RawWords(PackFile& file, const char* tag, const std::vector<PackRawWord>& words);
