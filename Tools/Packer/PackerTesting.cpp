// Calls for tests only.
#include "Tools/Packer/PackerTesting.h"

#include <cassert>
#include <cstring>

// Builds chunks from ready bytes or raw words, and edits finished files, so that tests can produce
// layouts the ordinary builders do not write. The chunk writers add to a PackFile before Build,
// while the search and patch functions work on the bytes that Build returned. The search walks
// from chunk to chunk by their length words, so a length that was overwritten earlier changes
// where later searches land.
void Pack_RawChunk(PackFile& file, const char* tag, const std::vector<uint8_t>& payload)
{
    file.Add(tag).bytes = payload;
}

int64_t Pack_FindChunk(const std::vector<uint8_t>& file, const char* tag)
{
    // The first 8 bytes are "FORM" and the body size. From there a chunk at 8 with length 20 puts
    // the next one at 8 + 8 + 20 = 36.
    uint64_t position = 8;
    while (position + 8 <= file.size())
    {
        uint32_t length;
        std::memcpy(&length, file.data() + position + 4, 4);
        if (std::memcmp(file.data() + position, tag, 4) == 0) return static_cast<int64_t>(position + 8);
        // Adding in 64 bits keeps a huge length from wrapping, so the walk moves forward and ends.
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

void Pack_NoCode(PackFile& file)
{
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file, {});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);
}

void Pack_Truncate(std::vector<uint8_t>& file, uint64_t length)
{
    // Only shortens: a length at or past the end leaves the file as it is instead of padding it.
    if (length < file.size()) file.resize(length);
}

PackRawWord PackRawWord::Float(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {Value, bits, {}};
}

namespace
{
// One raw word of a record starting at payload position `start`.
void RawWord(PackChunk& chunk, const PackRawWord& word, uint32_t start)
{
    switch (word.kind)
    {
    case PackRawWord::Value:
        chunk.U32(word.value);
        break;
    case PackRawWord::TextWord:
        chunk.Text(word.text.c_str());
        break;
    case PackRawWord::EntryWord:
        chunk.Other("TPAG", word.value);
        break;
    case PackRawWord::HereWord:
        chunk.Local(start + word.value);
        break;
    }
}
} // namespace

void Pack_RawSprites(PackFile& file, const std::vector<std::optional<std::vector<PackRawWord>>>& records)
{
    PackChunk& chunk = file.Add("SPRT");
    chunk.U32(static_cast<uint32_t>(records.size()));
    // Records start after the count and one slot per entry, empty ones included: with 3 entries
    // the first lies at 4 + 12 = 16, and a two-word record there puts the next at 24.
    uint32_t at = 4 + 4 * static_cast<uint32_t>(records.size());
    for (const auto& record : records)
    {
        if (!record)
        {
            chunk.U32(0);
            continue;
        }
        chunk.Local(at);
        at += 4 * static_cast<uint32_t>(record->size());
    }
    for (const auto& record : records)
    {
        if (!record) continue;
        const uint32_t start = chunk.Size();
        for (const PackRawWord& word : *record)
            RawWord(chunk, word, start);
    }
}

void Pack_RawWords(PackFile& file, const char* tag, const std::vector<PackRawWord>& words)
{
    PackChunk& chunk = file.Add(tag);
    for (const PackRawWord& word : words)
        RawWord(chunk, word, 0);
}
