// The background table: BGND records with their tileset fields, read in place and checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Functions.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/RValue.h"
#include "Files/Run/Header.h"
#include "Files/Support/WadReader.h"
#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/ChunkOf.h"

namespace
{
const PackTileset kTiles{16, 8, 1, 2, 4, 2, 3, 0x100000002ull, {9, 8, 7, 6, 5, 4}};

std::vector<uint8_t> File(const std::vector<std::optional<PackBackground>>& backgrounds, bool newer = true)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Backgrounds(file, backgrounds, newer);
    return file.Build();
}

class BackgroundTable : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Background_Init();
        g_isTarn = false;
    }

    // Loads the BGND chunk of `bytes` as a file of the newer layout (or not); the fault in
    // `m_error`.
    bool Load(std::vector<uint8_t>& bytes, bool newer = true)
    {
        g_isTarn = newer;
        const WadChunk chunk = ChunkOf(bytes, "BGND");
        WadReader wad(bytes.data(), bytes.size());
        wad.Enter(chunk);
        const bool loaded = Background_Load(wad, chunk);
        m_error = wad.error;
        return loaded;
    }

    // File offset of record `i`.
    static uint32_t Record(const std::vector<uint8_t>& bytes, int i)
    {
        uint32_t offset = 0;
        std::memcpy(&offset, bytes.data() + Pack_FindChunk(bytes, "BGND") + 4 + 4 * i, 4);
        return offset;
    }

    std::string m_error;
};
} // namespace

TEST_F(BackgroundTable, ReadsTilesetsInPlace)
{
    std::vector<uint8_t> bytes = File({PackBackground{"ts", true, true, false, kTiles}, std::nullopt,
                                       PackBackground{"bg", false, false, true, {}}});
    ASSERT_TRUE(Load(bytes)) << m_error;
    EXPECT_EQ(Background_Number(), 3);
    EXPECT_TRUE(Background_Exists(0));
    EXPECT_FALSE(Background_Exists(1));
    EXPECT_FALSE(Background_Exists(-1));
    EXPECT_FALSE(Background_Exists(3));
    EXPECT_STREQ(Background_Name(0), "ts");
    EXPECT_STREQ(Background_Name(1), "<undefined>");
    EXPECT_STREQ(Background_Name(2), "bg");
    const CBackground* ts = Background_Data(0);
    ASSERT_NE(ts, nullptr);
    EXPECT_TRUE(ts->m_transparent && ts->m_smooth && !ts->m_preload);
    EXPECT_EQ(ts->m_pageEntry, nullptr);
    EXPECT_EQ(ts->m_version, 2);
    EXPECT_EQ(ts->m_tileWidth, 16);
    EXPECT_EQ(ts->m_tileHeight, 8);
    EXPECT_EQ(ts->m_tileBorderX, 1);
    EXPECT_EQ(ts->m_tileBorderY, 2);
    EXPECT_EQ(ts->m_tileColumns, 4);
    EXPECT_EQ(ts->m_tileFrames, 2);
    EXPECT_EQ(ts->m_tileCount, 3);
    EXPECT_EQ(ts->m_tileFrameTime, 0x100000002ll);
    ASSERT_NE(ts->m_tileIds, nullptr);
    // Tile t, frame f is entry t × frames + f, in the file itself.
    EXPECT_EQ(ts->m_tileIds[1 * 2 + 1], 6u);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(ts->m_tileIds), bytes.data());
    const CBackground* bg = Background_Data(2);
    EXPECT_EQ(bg->m_version, 1);
    EXPECT_EQ(bg->m_tileCount, 0);
    EXPECT_EQ(bg->m_tileIds, nullptr);

    // The three tileset rows of the layer table.
    RValue result{};
    RValue index{};
    index.kind = VALUE_REAL;
    index.val = 2;
    F_BackgroundGetName(result, nullptr, nullptr, 1, &index);
    EXPECT_STREQ(RValue_Text(&result), "bg");
    FREE_RValue(&result);
    // Without a page entry or a texture of its own: the texture value -1.
    F_BackgroundGetTexture(result, nullptr, nullptr, 1, &index);
    EXPECT_EQ(KIND_RValue(&result), uint32_t(VALUE_PTR));
    EXPECT_EQ(result.v64, -1);
}

TEST_F(BackgroundTable, TheOlderLayoutHasNoVersionAndNoTileset)
{
    std::vector<uint8_t> older = File({PackBackground{"ts", false, false, true, kTiles}}, false);
    ASSERT_TRUE(Load(older, false)) << m_error;
    EXPECT_EQ(Background_Data(0)->m_version, 0);
    EXPECT_EQ(Background_Data(0)->m_tileCount, 0);
    // A newer-layout file whose record says version 1 has none either.
    std::vector<uint8_t> bytes = File({PackBackground{"ts", false, false, true, kTiles}});
    Pack_PokeU32(bytes, Record(bytes, 0) + 20, 1);
    ASSERT_TRUE(Load(bytes)) << m_error;
    EXPECT_EQ(Background_Data(0)->m_tileCount, 0);
    EXPECT_EQ(Background_Data(0)->m_tileIds, nullptr);
}

TEST_F(BackgroundTable, DamagedRecordsFailTheLoadNamingThem)
{
    struct Damage
    {
        uint32_t at;    // bytes into the record
        uint32_t value; // written there
        const char* fault;
    } damages[] = {
        {0, 0, "missing text"},
        {16, 0x7FFFFFF0, "offset past the end"},
        {48, 0x7FFFFFFF, "count beyond the bytes"},
        {44, 0xFFFFFFFF, "tileset with a negative tile or frame count"},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.fault);
        std::vector<uint8_t> bytes = File({PackBackground{"ok", false, false, true, kTiles},
                                           PackBackground{"ts", false, false, true, kTiles}});
        Pack_PokeU32(bytes, Record(bytes, 1) + damage.at, damage.value);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(m_error.find("chunk BGND: record 1: "), std::string::npos) << m_error;
        EXPECT_NE(m_error.find(damage.fault), std::string::npos) << m_error;
        // Nothing is kept of a failed load.
        EXPECT_EQ(Background_Number(), 0);
    }
    // Tile ids past the chunk, though inside the file, are refused too.
    std::vector<uint8_t> bytes = File({PackBackground{"ts", false, false, true, kTiles}});
    const int64_t payload = Pack_FindChunk(bytes, "BGND");
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + payload - 4, 4);
    Pack_SetChunkLength(bytes, "BGND", length - 4);
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(m_error.find("count beyond the bytes"), std::string::npos) << m_error;
}
