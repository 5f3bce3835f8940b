// Test readers for the chunks the packer writes.
#include "support/WadTestReaders.h"

#include <cstring>


DecodedWad g_decoded;

namespace
{
bool ReadScripts(WadReader& wad, const WadChunk& c)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    g_decoded.scripts.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = 0, name = 0;
        if (!wad.U32(c, 4 + 4ull * i, record)) return false;
        if (record == 0)
        {
            g_decoded.scripts.emplace_back();
            continue;
        }
        PackScript script;
        const char* nameText = nullptr;
        if (!wad.U32(record, name) || !wad.Text(name, nameText) || !wad.U32(record + 4, script.codeWord))
            return false;
        script.name = nameText;
        g_decoded.scripts.push_back(script);
    }
    return true;
}

bool ReadRows(WadReader& wad, const WadChunk& c, std::vector<uint32_t>& rows)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    rows.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t row = 0;
        wad.U32(c, 4 + 4ull * i, row);
        rows.push_back(row);
    }
    return !wad.failed;
}

bool ReadGlobalRows(WadReader& wad, const WadChunk& c)
{
    return ReadRows(wad, c, g_decoded.globalRows);
}

bool ReadGameEndRows(WadReader& wad, const WadChunk& c)
{
    return ReadRows(wad, c, g_decoded.gameEndRows);
}

struct Replacement
{
    const char* tag;
    ChunkReader prescan; // null keeps the row's own
    ChunkReader load;
};

template <ChunkReader Reader> bool Logged(WadReader& wad, const WadChunk& c)
{
    g_decoded.chunksLoaded.emplace_back(c.tag, 4);
    return Reader(wad, c);
}

const Replacement kReplacements[] = {
    {"SCPT", nullptr, Logged<ReadScripts>},
    {"GLOB", nullptr, Logged<ReadGlobalRows>},
    {"VTEN", nullptr, Logged<ReadGameEndRows>},
};
} // namespace

TestChunkReaders::TestChunkReaders()
{
    g_decoded = DecodedWad{};
    for (const Replacement& r : kReplacements)
    {
        ChunkRow* row = Chunk_Find(r.tag);
        m_saved.push_back(*row);
        if (r.prescan) row->prescan = r.prescan;
        if (r.load) row->load = r.load;
    }
}

TestChunkReaders::~TestChunkReaders()
{
    for (const ChunkRow& saved : m_saved)
        *Chunk_Find(saved.tag) = saved;
}
