#pragma once
// Small readers for the packed chunks whose runtime loaders have not landed, written from the
// file-format tables and built on the runtime's checked reader. Tests put them into the chunk table (TestChunkReaders) to
// read packer-built files back field by field; the fuzz entry uses them to drive the checked
// reader with damaged files. Everything decoded lands in g_decoded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files/Run/GameData.h"
#include "Tools/Packer/Packer.h"

struct DecodedWad
{
    std::vector<std::optional<PackScript>> scripts;
    std::vector<uint32_t> globalRows;
    std::vector<uint32_t> gameEndRows;
    std::vector<std::string> chunksLoaded; // tags in load order
};
extern DecodedWad g_decoded;

// Puts the test readers into the chunk table for its lifetime and empties g_decoded; the rows
// it replaced come back on destruction.
class TestChunkReaders
{
public:
    TestChunkReaders();
    ~TestChunkReaders();
    TestChunkReaders(const TestChunkReaders&) = delete;
    TestChunkReaders& operator=(const TestChunkReaders&) = delete;

private:
    std::vector<ChunkRow> m_saved;
};
