#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Run/GameData.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/CaptureConsole.h"
#include "support/WadTestReaders.h"

namespace
{
// Routes the start-up and debug consoles into captures for the test's lifetime.
class WalkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedInit = init_csol;
        m_savedDebug = dbg_csol;
        init_csol = &startup;
        dbg_csol = &debug;
    }
    void TearDown() override
    {
        init_csol = m_savedInit;
        dbg_csol = m_savedDebug;
    }

    // Both walks over `bytes`; the load runs only after a successful pre-scan.
    bool Walk(std::vector<uint8_t>& bytes)
    {
        uint8_t* data = bytes.empty() ? nullptr : bytes.data();
        std::vector<uint8_t> empty(1);
        if (!data) data = empty.data();
        return GetResolution(data, bytes.size()) && LoadGameData(data, bytes.size());
    }

    CaptureConsole startup;
    CaptureConsole debug;
    TestChunkReaders readers;

private:
    tagIConsole* m_savedInit = nullptr;
    tagIConsole* m_savedDebug = nullptr;
};

// The file most tests start from: every chunk the packer writes.
std::vector<uint8_t> FullFile()
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {3, 1};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file,
                 {PackScript{"ksc_Script_a", 2}, std::nullopt, PackScript{"ksc_Script_b", 0x80000001u}});
    Pack_GlobalScripts(file, {1, 0});
    Pack_GameEndScripts(file, {2});
    Pack_EmptyFunctions(file);
    return file.Build();
}

uint32_t U32At(const std::vector<uint8_t>& bytes, uint64_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
} // namespace

TEST_F(WalkFixture, HeadersOfEveryVersionReadBackFieldByField)
{
    const struct
    {
        int version;
        int32_t runtimeMajor;
        uint32_t roomOrderAt;
        bool hasDisplayName;
        uint32_t steamAppId;   // expected: 0 when the version has no such field
        uint32_t debuggerPort; // likewise
        bool speedRead;
    } cases[] = {
        {8, 2, 100, false, 0, 0, false},      {10, 2, 104, true, 0, 0, false},
        {11, 2, 112, true, 0, 0, false},      {12, 2, 120, true, 0, 0, false},
        {13, 2, 124, true, 480, 0, false},    {14, 2, 128, true, 480, 6510, true},
        {14, 1, 128, true, 480, 6510, false}, {17, 2, 128, true, 480, 6510, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", runtime " + std::to_string(c.runtimeMajor));
        PackFile file;
        PackHeader header;
        header.version = c.version;
        header.runtimeMajor = c.runtimeMajor;
        header.gameId = 77;
        header.projectName = "Survival";
        header.displayName = "Survival Game";
        header.width = 1280;
        header.height = 720;
        header.flags = 0x1001;
        header.functionClassifications = 0x0123456789ABCDEFull;
        header.steamAppId = 480;
        header.debuggerPort = 6510;
        header.roomOrder = {4, 0, 9};
        header.gameSpeed = 30.0f;
        Pack_Header(file, header);
        std::vector<uint8_t> bytes = file.Build();

        g_decoded = DecodedWad{};
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        const DecodedHeader& h = g_decoded.header;
        EXPECT_EQ(g_decoded.headersRead, 2);
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.isTarn, c.runtimeMajor > 1);
        EXPECT_EQ(h.config, nullptr);
        EXPECT_EQ(h.gameId, 77u);
        EXPECT_STREQ(h.projectName, "Survival");
        EXPECT_EQ(h.width, 1280u);
        EXPECT_EQ(h.height, 720u);
        EXPECT_EQ(h.flags, 0x1001u);
        EXPECT_STREQ(h.displayName, c.hasDisplayName ? "Survival Game" : nullptr);
        EXPECT_EQ(h.functionClassifications, c.version >= 12 ? 0x0123456789ABCDEFull : ~0ull);
        EXPECT_EQ(h.steamAppId, c.steamAppId);
        EXPECT_EQ(h.debuggerPort, c.debuggerPort);
        EXPECT_EQ(h.roomOrderAt, c.roomOrderAt);
        EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{4, 0, 9}));
        EXPECT_EQ(h.speedRead, c.speedRead);
        EXPECT_EQ(h.gameSpeed, c.speedRead ? 30.0f : 0.0f);
    }
}

TEST_F(WalkFixture, EveryPackedChunkReadsBack)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    PackOptions newer;
    newer.showCursor = false;
    newer.disableSandbox = true;
    newer.useRearTouch = true;
    newer.creationEventOrder = true;
    newer.windowColour = 0x123456;
    newer.loadImage = 8;
    newer.constants = {{"@@DrawColour", "0xFF00"}, {"VersionMajor", "3"}, {"Shared", "Shared"}};
    Pack_Options(file, newer);
    Pack_Scripts(file,
                 {PackScript{"ksc_Script_a", 2}, std::nullopt, PackScript{"ksc_Script_b", 0x80000001u}});
    Pack_GlobalScripts(file, {1, 0, 1});
    Pack_GameEndScripts(file, {2});
    Pack_EmptyFunctions(file);
    std::vector<uint8_t> bytes = file.Build();

    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_TRUE(g_decoded.options.has_value());
    EXPECT_EQ(*g_decoded.options, newer);
    EXPECT_EQ(g_decoded.scripts,
              (std::vector<std::optional<PackScript>>{PackScript{"ksc_Script_a", 2}, std::nullopt,
                                                      PackScript{"ksc_Script_b", 0x80000001u}}));
    EXPECT_EQ(g_decoded.globalRows, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(g_decoded.gameEndRows, (std::vector<uint32_t>{2}));
    EXPECT_EQ(g_decoded.functionCount, 0u);
    EXPECT_EQ(g_decoded.localNameRecords, 0u);
    EXPECT_EQ(g_decoded.chunksLoaded,
              (std::vector<std::string>{"GEN8", "OPTN", "SCPT", "GLOB", "VTEN", "FUNC"}));

    // Each text once: "Shared" as a name and a value is one string-table entry at one offset.
    std::vector<std::string> strings(g_decoded.strings.begin(), g_decoded.strings.end());
    EXPECT_EQ(std::count(strings.begin(), strings.end(), "Shared"), 1);
    // "Game" (project and display name), four other option texts, "Shared", two script names.
    EXPECT_EQ(strings.size(), 8u);
    const int64_t options = Pack_FindChunk(bytes, "OPTN");
    EXPECT_EQ(U32At(bytes, options + 64 + 16), U32At(bytes, options + 64 + 20));

    // The legacy layout carries the same switches (it has no touch or sandbox fields).
    PackFile legacyFile;
    Pack_Header(legacyFile, PackHeader{});
    PackOptions legacy = newer;
    legacy.legacyLayout = true;
    legacy.useRearTouch = legacy.disableSandbox = false;
    Pack_Options(legacyFile, legacy);
    std::vector<uint8_t> legacyBytes = legacyFile.Build();
    ASSERT_TRUE(Walk(legacyBytes)) << LoadGameData_Error();
    EXPECT_EQ(*g_decoded.options, legacy);
    EXPECT_EQ(U32At(legacyBytes, Pack_FindChunk(legacyBytes, "OPTN") + 140), 3u);
}

TEST_F(WalkFixture, SameCallsGiveTheSameBytes)
{
    EXPECT_EQ(FullFile(), FullFile());
}

TEST_F(WalkFixture, ZeroLengthAndIgnoredChunksArePassedOver)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    // A zero-length chunk is skipped before dispatch, even for a tag without a loader.
    Pack_RawChunk(file, "SPRT", {});
    for (const char* tag : {"DAFL", "HELP", "RASP", "PSPS", "STAT", "NINE"})
        Pack_RawChunk(file, tag, {1, 2, 3, 4});
    Pack_GlobalScripts(file, {5});
    std::vector<uint8_t> bytes = file.Build();

    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(g_decoded.globalRows, (std::vector<uint32_t>{5}));
    EXPECT_EQ(debug.text, "Nine-slice resource type not handled yet\n");
    EXPECT_EQ(startup.text.find("SPRT"), std::string::npos);
    EXPECT_NE(startup.text.find("Process Chunk: GEN8   "), std::string::npos);
    EXPECT_NE(startup.text.find("Process Chunk: STAT   4\n"), std::string::npos);
    EXPECT_NE(startup.text.find("Process Chunk: GLOB   8\n"), std::string::npos);
    EXPECT_STREQ(LoadGameData_Error(), "");
}

// The smallest useful file, written out by hand from the container and header tables.
TEST_F(WalkFixture, MinimalFileMatchesTheHandWrittenListing)
{
    PackFile file;
    PackHeader header;
    header.version = 8;
    header.debug = true;
    header.lastInstanceId = 100005;
    header.lastTileId = 10000002;
    header.gameId = 0x2A;
    for (int i = 0; i < 16; ++i)
        header.guid[i] = static_cast<uint8_t>(i + 1);
    header.projectName = "G";
    header.width = 320;
    header.height = 240;
    header.flags = 1;
    header.crc = 0xCAFEF00D;
    header.timestamp = 0x0000000100000002ull;
    header.roomOrder = {0};
    Pack_Header(file, header);

    const uint32_t words[] = {
        0x4D524F46, 136,                                // "FORM", body size = 144 - 8
        0x384E4547, 108,                                // "GEN8", payload length
        0x00000801, 0,          0,                      // debug 1, version 8; unused; no configuration name
        100005,     10000002,   0x2A,                   // last instance id, last tile id, game id
        0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D, // GUID
        140,                                            // project name: the text in STRG
        2,          0,          0,          0,          // runtime major 2; words 12-14
        320,        240,        1,                      // window width, height, flags
        0xCAFEF00D, 0,          0,          0,          0, // CRC, MD5
        2,          1,                                     // time stamp, low word first
        1,          0,                                     // room order: one room, room 0
        0x47525453, 12,                                    // "STRG", payload length
        1,          140,                                   // one text, at file offset 140
        0x00000047,                                        // "G", NUL, padding
    };
    std::vector<uint8_t> expected(sizeof words);
    std::memcpy(expected.data(), words, sizeof words);
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_EQ(bytes, expected);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(g_decoded.strings.size(), 1u);
}

// Every damaged file fails naming the chunk, the fault and the offset, never as a success.
TEST_F(WalkFixture, DamagedFilesFailNamingTheChunk)
{
    const std::vector<uint8_t> good = FullFile();
    const int64_t scpt = Pack_FindChunk(good, "SCPT");
    const int64_t glob = Pack_FindChunk(good, "GLOB");
    const int64_t strg = Pack_FindChunk(good, "STRG");
    const uint64_t size = good.size();
    auto damaged = [&](auto edit)
    {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        return bytes;
    };
    auto withChunk = [&](const char* tag, std::vector<uint8_t> payload)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_RawChunk(file, tag, payload);
        return file.Build();
    };
    auto sz = [](uint64_t n) { return std::to_string(n); };
    const std::vector<uint8_t> unknown = withChunk("ZZZZ", {0, 0, 0, 0});
    const std::vector<uint8_t> shortFunc = withChunk("FUNC", {0, 0, 0, 0});

    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"size off by one", damaged([&](auto& b) { Pack_SetBodySize(b, size - 8 + 1); }),
         "chunk FORM: body size " + sz(size - 7) + " does not match file length " + sz(size) +
             " - 8 = " + sz(size - 8) + " at offset 4"},
        {"under 9 bytes",
         {'F', 'O', 'R', 'M', 0, 0, 0, 0},
         "chunk FORM: file of 8 bytes, under 9 (body size 0)"},
        {"only a tag", {'F', 'O', 'R', 'M'}, "chunk FORM: file of 4 bytes, under 9 (no body size)"},
        {"no FORM", damaged([](auto& b) { b[1] = 'R', b[2] = 'O'; }),
         "chunk FORM: no \"FORM\" tag at offset 0"},
        {"truncated last chunk",
         damaged(
             [&](auto& b)
             {
                 Pack_Truncate(b, size - 4);
                 Pack_SetBodySize(b, size - 12);
             }),
         "chunk STRG: chunk past the end at offset " + sz(strg - 8)},
        {"cut chunk header",
         damaged(
             [&](auto& b)
             {
                 b.insert(b.end(), {'D', 'A'});
                 Pack_SetBodySize(b, size - 6);
             }),
         "chunk FORM: chunk header cut short at offset " + sz(size)},
        {"unknown tag", unknown,
         "chunk ZZZZ: unknown chunk at offset " + sz(Pack_FindChunk(unknown, "ZZZZ") - 8)},
        {"tag not yet supported", withChunk("BGND", {0, 0, 0, 0}), "chunk BGND is not supported yet"},
        {"header not first",
         []
         {
             PackFile file;
             Pack_RawChunk(file, "GLOB", {0, 0, 0, 0});
             return file.Build();
         }(),
         "chunk GLOB: first chunk is not the general header at offset 8"},
        {"offset past the end",
         damaged([&](auto& b) { Pack_PokeU32(b, scpt + 4, static_cast<uint32_t>(size)); }),
         "chunk SCPT: offset past the end at offset " + sz(size)},
        {"text without NUL", damaged([&](auto& b) { b.back() = 'x', b[b.size() - 2] = 'x'; }),
         "chunk STRG: text without NUL at offset " + sz(size - 14)},
        {"count beyond the bytes", damaged([&](auto& b) { Pack_PokeU32(b, glob, 3); }),
         "chunk GLOB: count beyond the bytes at offset " + sz(glob + 4)},
        {"field past the chunk", shortFunc,
         "chunk FUNC: field past the end of the chunk at offset " +
             sz(Pack_FindChunk(shortFunc, "FUNC") + 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(Walk(bytes));
        EXPECT_EQ(LoadGameData_Error(), c.error);
    }
}

TEST_F(WalkFixture, UnknownTagIsReportedOnTheDebugConsole)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_RawChunk(file, "ZZZZ", {9, 9, 9, 9});
    std::vector<uint8_t> bytes = file.Build();
    EXPECT_TRUE(GetResolution(bytes.data(), bytes.size())) << "the pre-scan passes unknown tags over";
    EXPECT_FALSE(LoadGameData(bytes.data(), bytes.size()));
    EXPECT_EQ(debug.text, "unknown Chunk ZZZZ:1515870810\n");
    EXPECT_NE(startup.text.find("Process Chunk: ZZZZ   4\n"), std::string::npos);
}

TEST_F(WalkFixture, ContainerRulesAcceptBothTagOrdersAndRefuseASecondHeader)
{
    std::vector<uint8_t> reversed = FullFile();
    std::memcpy(reversed.data(), "MROF", 4);
    EXPECT_TRUE(Walk(reversed)) << LoadGameData_Error();

    std::vector<uint8_t> twice = FullFile();
    const int64_t header = Pack_FindChunk(twice, "GEN8") - 8;
    const uint32_t headerLength = U32At(twice, header + 4);
    twice.insert(twice.end(), twice.begin() + header, twice.begin() + header + 8 + headerLength);
    Pack_SetBodySize(twice, static_cast<uint32_t>(twice.size() - 8));
    EXPECT_FALSE(Walk(twice));
    EXPECT_EQ(LoadGameData_Error(), "chunk GEN8: second general header at offset " +
                                        std::to_string(twice.size() - 8 - headerLength));

    EXPECT_FALSE(GetResolution(nullptr, 100));
    EXPECT_STREQ(LoadGameData_Error(), "chunk FORM: no data file in memory");
}

// With the rows as shipped, every chunk whose loader has not landed fails the load by name.
TEST(ChunkTable, RowsWithoutALoaderFailTheLoad)
{
    for (const char* tag : {"OPTN", "FUNC", "ROOM", "BGND", "CODE"})
    {
        ChunkRow* row = Chunk_Find(tag);
        ASSERT_NE(row, nullptr) << tag;
        EXPECT_EQ(row->load, Chunk_NotSupportedYet) << tag;
    }
    for (const char* tag : {"STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        EXPECT_EQ(Chunk_Find(tag)->load, Chunk_Skip) << tag;
    EXPECT_EQ(Chunk_Find("ZZZZ"), nullptr);
    EXPECT_EQ(g_ChunkTableCount, 37);
}
