#pragma once
// Small readers for the chunks the packer writes, written from the file-format tables and built
// on the runtime's checked reader. Tests put them into the chunk table (TestChunkReaders) to
// read packer-built files back field by field; the fuzz entry uses them to drive the checked
// reader with damaged files. Everything decoded lands in g_decoded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files/Run/GameData.h"
#include "Tools/Packer/Packer.h"

struct DecodedHeader
{
    int version = 0;
    bool debug = false;
    const char* config = nullptr;
    uint32_t gameId = 0;
    const char* projectName = nullptr;
    bool isTarn = false;
    uint32_t width = 0, height = 0, flags = 0;
    const char* displayName = nullptr;    // from version 10
    uint64_t functionClassifications = 0; // all bits below version 12 and at 11
    uint32_t steamAppId = 0;              // from version 13
    uint32_t debuggerPort = 0;            // from version 14
    uint32_t roomOrderAt = 0;             // payload position of the room-order count
    std::vector<int32_t> roomOrder;
    bool speedRead = false; // version 14 and later in the newer runtime layout
    float gameSpeed = 0.0f;
};

struct DecodedWad
{
    int headersRead = 0; // pre-scan and load each count one
    DecodedHeader header;
    std::vector<const char*> strings;
    std::optional<PackOptions> options;
    std::vector<std::optional<PackScript>> scripts;
    std::vector<uint32_t> globalRows;
    std::vector<uint32_t> gameEndRows;
    std::optional<uint32_t> functionCount;
    std::optional<uint32_t> localNameRecords;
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
