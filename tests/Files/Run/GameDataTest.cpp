/*
 * Packs game data files in memory, sends them through the pre-scan and the load, and compares the
 * globals these fill with what was packed. GetResolution is the pre-scan and LoadGameData the
 * load; tests call them directly when the two must be told apart, and otherwise use Walk from the
 * fixture. Damaged files are made by editing the bytes of a good one, and each must fail with a
 * text naming the chunk and the fault. The results live in globals, so a test that alters
 * something lasting, such as the function table, has to put it back. The last test checks the
 * chunk table itself, without any file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/VariableNames.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/CodeTables.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Timing.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/GameDataWalk.h"
#include "support/ScopedOverride.h"

namespace
{
using WalkFixture = GameDataWalk;

// The file most tests start from: every chunk the packer writes.
std::vector<uint8_t> FullFile()
{
    // The header goes in first because the loader refuses a file that starts with another chunk.
    // The string table is not packed by hand: Build adds it at the end from the texts the other
    // chunks used.
    PackFile file;
    PackHeader header;
    header.roomOrder = {3, 1};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    // The middle slot is empty on purpose, and the second script's code number has its top bit
    // set, so both odd forms are present in the common file.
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
    // Copied rather than cast, because the offset need not be aligned for a uint32_t.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}
} // namespace

TEST_F(WalkFixture, HeadersOfEveryVersionReadBackFieldByField)
{
    // The packed values are the same in every case, so the differences come from the version, the
    // runtime and the window switch. Classifications are read from version 12, the Steam id from
    // 13, and the debugger port from 14. The game speed needs version 14 and a runtime major above
    // 1 as well, which is why the row {14, 1} expects 0.
    const struct
    {
        int version;
        int32_t runtimeMajor;
        // Set as if "-inawindow" had been given, without going through the command line.
        bool inAWindow;
        bool hasDisplayName;
        uint64_t classifications; // expected
        int32_t steamAppId;       // expected: 0 when the version has no such field
        int32_t debuggerPort;     // likewise
        float speed;              // expected: 0 when the file has none
        uint32_t flags;           // expected screen flags
    } cases[] = {
        {8, 2, false, false, ~0ull, 0, 0, 0.0f, 0x1001},
        {10, 2, false, true, ~0ull, 0, 0, 0.0f, 0x1001},
        {11, 2, false, true, ~0ull, 0, 0, 0.0f, 0x1001},
        {12, 2, false, true, 0x0123456789ABCDEFull, 0, 0, 0.0f, 0x1001},
        {13, 2, false, true, 0x0123456789ABCDEFull, 480, 0, 0.0f, 0x1001},
        {14, 2, false, true, 0x0123456789ABCDEFull, 480, 6510, 30.0f, 0x1001},
        {14, 1, false, true, 0x0123456789ABCDEFull, 480, 6510, 0.0f, 0x1001},
        {17, 2, false, true, 0x0123456789ABCDEFull, 480, 6510, 30.0f, 0x1001},
        // "-inawindow" clears the full-screen bit and nothing else.
        {17, 2, true, true, 0x0123456789ABCDEFull, 480, 6510, 30.0f, 0x1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", runtime " + std::to_string(c.runtimeMajor) +
                     (c.inAWindow ? ", in a window" : ""));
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

        g_fInAWindow = c.inAWindow;
        // Cleared so that a 30 left by an earlier case cannot pass for this one's result.
        g_GameTimer.SetFrameRate(0.0);
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        EXPECT_EQ(g_wadVersion, c.version);
        EXPECT_EQ(g_isTarn, c.runtimeMajor > 1);
        EXPECT_EQ(g_subFunctionsOption, c.version > 14);
        // From version 8 on this stays 800, whatever the version in the header.
        EXPECT_EQ(g_fileVersion, 800);
        // No configuration name is packed here, and this is the text used in its place.
        EXPECT_STREQ(g_pGameConfigName, "Default");
        EXPECT_STREQ(g_pGameProjectName, "Survival");
        EXPECT_EQ(Game_Id, 77);
        EXPECT_EQ(g_InitialScreenSizeX, 1280);
        EXPECT_EQ(g_InitialScreenSizeY, 720);
        EXPECT_EQ(g_InitialScreenFlags, c.flags);
        // STREQ takes null against null as equal, so the version 8 case really checks for a
        // missing name, not an empty one.
        EXPECT_STREQ(g_pGameDisplayName, c.hasDisplayName ? "Survival Game" : nullptr);
        EXPECT_EQ(g_FunctionClassifications, c.classifications);
        EXPECT_EQ(g_SteamAppId, c.steamAppId);
        EXPECT_EQ(g_DebuggerPort, c.debuggerPort);
        // The count is asserted first because the next check reads three elements through the bare
        // pointer.
        ASSERT_EQ(g_HeaderRoomOrderCount, 3);
        EXPECT_EQ(std::vector<int32_t>(g_pHeaderRoomOrder, g_pHeaderRoomOrder + 3),
                  (std::vector<int32_t>{4, 0, 9}));
        EXPECT_EQ(g_WadGameSpeed, c.speed);
        // The speed must also have reached the timer, not just the global read from the file.
        EXPECT_EQ(g_GameTimer.m_FrameRate, c.speed);
    }
}

// The window is drawn through a viewport of its size and the application surface starts at it: on
// a device whose render buffers stop at 1000 pixels, a side past that fails the pre-scan naming
// the field, before any window is made; 0 (no size, as before version 8) and 1000 load.
TEST_F(WalkFixture, TheInitialWindowIsHeldToTheDevicesLargestRenderTarget)
{
    // A fixed limit makes the result independent of the machine running the test.
    const ScopedOverride<int32_t> renderBuffers{g_MaxRenderbufferSize, 1000};
    const struct
    {
        // Unsigned here but read as signed: 0x80000000 comes back as -2147483648 and fails the
        // lower bound. The offsets in the messages follow from the layout: the payload starts at
        // byte 16 and the width is at 60 within it, so 76, with the height 4 bytes later.
        uint32_t width, height;
        const char* fault; // null: loads
    } cases[] = {
        {1000, 1000, nullptr},
        {0, 0, nullptr},
        {1001, 720, "chunk GEN8: initial window width 1001 outside 0 to 1000 at offset 76"},
        {640, 0x80000000u, "chunk GEN8: initial window height -2147483648 outside 0 to 1000 at offset 80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PackFile file;
        PackHeader header;
        header.width = c.width;
        header.height = c.height;
        Pack_Header(file, header);
        std::vector<uint8_t> bytes = file.Build();
        // The pre-scan alone must already give the verdict, since it comes before any window is
        // made.
        EXPECT_EQ(GetResolution(bytes.data(), bytes.size()), c.fault == nullptr);
        // Success leaves an empty error text, so a message from the case before must not linger.
        EXPECT_STREQ(LoadGameData_Error(), c.fault ? c.fault : "");
        if (!c.fault)
        {
            EXPECT_TRUE(Walk(bytes)) << LoadGameData_Error();
        }
        GameData_FreeLoad();
    }
}

// Up to version 7 the room order sits at byte 44, where later versions keep the runtime major
// version: those files never use the newer layout.
TEST_F(WalkFixture, VersionSevenHeaderKeepsTheOlderLayout)
{
    // 44 bytes of fixed fields, a 4-byte count and two 4-byte rooms make 56. Numbers are
    // little-endian, so setting the lowest byte of each is enough.
    std::vector<uint8_t> payload(56, 0);
    payload[1] = 7;                   // file version
    payload[44] = 2;                  // room-order count (read as a major version it would be 2)
    payload[48] = 5, payload[52] = 6; // rooms 5 and 6
    PackFile file;
    Pack_RawChunk(file, "GEN7", payload);
    std::vector<uint8_t> bytes = file.Build();
    // Registered afresh by this walk; the newer layout's table is put back for the tests after.
    FINALIZE_Code_Function();
    // The table is emptied and the flag cleared together; with the flag still set, the walk would
    // not register the functions again.
    g_KSCFunctionsRegistered = false;
    // The work is in a destructor so that it also happens when an ASSERT below leaves the test
    // early.
    struct NewerTableAfter
    {
        ~NewerTableAfter()
        {
            FINALIZE_Code_Function();
            g_KSCFunctionsRegistered = false;
            // Set before registering, because the argument counts depend on the file version. With
            // 700 still in place the older counts would be registered again.
            g_fileVersion = 800;
            Function_RegisterAll();
        }
    } newerAfter;
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(g_wadVersion, 7);
    // False although the 4 bytes at 44 hold 2, which shows they were not taken for the runtime
    // major version.
    EXPECT_FALSE(g_isTarn);
    EXPECT_EQ(g_fileVersion, 700);
    // The built-ins registered during the pre-scan already took the older argument counts.
    const int row = Function_Find("background_add_alpha");
    // A row of -1 must stop the test here, before it is used as an index.
    ASSERT_GE(row, 0);
    // The count is fixed at registration, so 2 shows that the version was already known when the
    // pre-scan registered the function.
    EXPECT_EQ(Function_GetArguments(row), 2);
    EXPECT_STREQ(g_pGameConfigName, "Default");
    ASSERT_EQ(g_HeaderRoomOrderCount, 2);
    EXPECT_EQ(g_pHeaderRoomOrder[0], 5);
    EXPECT_EQ(g_pHeaderRoomOrder[1], 6);
}

TEST_F(WalkFixture, EveryPackedChunkReadsBack)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    PackOptions options;
    // Three constants with three purposes: a name the loader acts on itself, an ordinary one, and
    // one whose name and value are the same text.
    options.constants = {{"@@DrawColour", "0xFF00"}, {"VersionMajor", "3"}, {"Shared", "Shared"}};
    Pack_Options(file, options);
    Pack_Scripts(file,
                 {PackScript{"ksc_Script_a", 2}, std::nullopt, PackScript{"ksc_Script_b", 0x80000001u}});
    // Row 1 is listed twice to show that repeats are kept and run again, not merged.
    Pack_GlobalScripts(file, {1, 0, 1});
    Pack_GameEndScripts(file, {2});
    Pack_EmptyFunctions(file);
    std::vector<uint8_t> bytes = file.Build();

    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_EQ(Script_Number(), 3);
    EXPECT_STREQ(Script_Name(0), "ksc_Script_a");
    EXPECT_EQ(Script_Data(1), nullptr) << "an empty slot stays empty";
    EXPECT_STREQ(Script_Name(2), "ksc_Script_b");
    EXPECT_EQ(std::vector<int32_t>(g_pGameEndScripts, g_pGameEndScripts + g_numGameEndScripts),
              (std::vector<int32_t>{2}));
    // The global-initialisation rows run in the order the file lists them.
    ASSERT_TRUE(Script_Prepare());
    // Loading only stores the rows; they run in Script_Prepare.
    EXPECT_EQ(g_fakeCodeRuns, (std::vector<int>{1, 0, 1}));
    // Two, not three: "@@DrawColour" sets the drawing colour checked next and is not kept as a
    // constant.
    EXPECT_EQ(option_const_numb, 2);
    EXPECT_EQ(Draw_Color, 0xFF00);

    // Each text once: "Shared" as a name and a value is one string-table entry at one offset.
    // "Game" (project and display name), three other option texts, "Shared", two script names.
    EXPECT_EQ(g_QXStringCount, 8);
    const int64_t optn = Pack_FindChunk(bytes, "OPTN");
    // The constants start 64 bytes into the payload, each as a name offset and a value offset of 4
    // bytes. The third pair is therefore at 16 and 20, and both must point at the same text.
    EXPECT_EQ(U32At(bytes, optn + 64 + 16), U32At(bytes, optn + 64 + 20));
    EXPECT_NE(startup.text.find("ID_STRG\n"), std::string::npos);
}

TEST_F(WalkFixture, SameCallsGiveTheSameBytes)
{
    // Two separate builds are compared, so anything that varies between runs, such as a clock or
    // an unordered container, would show up here.
    EXPECT_EQ(FullFile(), FullFile());
}

TEST_F(WalkFixture, ZeroLengthAndIgnoredChunksArePassedOver)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    // A zero-length chunk is skipped before dispatch, even for a tag without a loader.
    Pack_RawChunk(file, "SPRT", {});
    // These tags get a real payload, so they do reach the table and are passed over by their own
    // rows.
    for (const char* tag : {"DAFL", "HELP", "RASP", "PSPS", "STAT", "NINE"})
        Pack_RawChunk(file, tag, {1, 2, 3, 4});
    // Placed after all the skipped chunks: it reads back only if each skip moved on by exactly the
    // right length.
    Pack_GlobalScripts(file, {5});
    std::vector<uint8_t> bytes = file.Build();

    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(std::vector<int32_t>(g_pGlobalScripts, g_pGlobalScripts + g_numGlobalScripts),
              (std::vector<int32_t>{5}));
    // The whole console text is compared, so NINE is the one tag here that says anything.
    EXPECT_EQ(debug.text, "Nine-slice resource type not handled yet\n");
    // Being absent from the log shows that the empty chunk was dropped before the line announcing
    // it was written.
    EXPECT_EQ(startup.text.find("SPRT"), std::string::npos);
    EXPECT_NE(startup.text.find("Process Chunk: GEN8   "), std::string::npos);
    EXPECT_NE(startup.text.find("Process Chunk: STAT   4\n"), std::string::npos);
    // 8 bytes are the count and its single row.
    EXPECT_NE(startup.text.find("Process Chunk: GLOB   8\n"), std::string::npos);
    EXPECT_STREQ(LoadGameData_Error(), "");
}

// The smallest useful file, written out by hand from the container and header tables.
TEST_F(WalkFixture, MinimalFileMatchesTheHandWrittenListing)
{
    PackFile file;
    PackHeader header;
    // Version 8 has no display name, classifications or later fields, which keeps the header down
    // to 108 bytes.
    header.version = 8;
    header.debug = true;
    header.lastInstanceId = 100005;
    header.lastTileId = 10000002;
    header.gameId = 0x2A;
    // Sixteen different values, so a swapped or shifted byte in the GUID would be noticed.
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

    // 36 words make 144 bytes, and the body size leaves out the first 8. The header payload is 27
    // words, so the STRG chunk starts at 124, its payload at 132, and the text at 132 + 4 + 4 =
    // 140. The project name holds that same 140: it points straight at the characters.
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
    // Compared before the walk, so nothing the loader does to the buffer can affect the result.
    EXPECT_EQ(bytes, expected);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(g_QXStringCount, 1);
    EXPECT_EQ(Game_Id, 0x2A);
    // The last of the 16 bytes, so the copy was not cut short.
    EXPECT_EQ(Game_GUID[15], 16);
    EXPECT_EQ(g_MD5CRC, 0xCAFEF00Du);
    // The two words are joined low first: 2, then 1 in the upper half.
    EXPECT_EQ(g_WadDateTime, 0x0000000100000002ll);
    EXPECT_EQ(g_RoomMaxId, 100005);
    EXPECT_EQ(g_RoomMaxTileId, 10000002);
    EXPECT_TRUE(g_DebugBuild);
}

// Every damaged file fails naming the chunk, the fault and the offset, never as a success.
TEST_F(WalkFixture, DamagedFilesFailNamingTheChunk)
{
    const std::vector<uint8_t> good = FullFile();
    // Pack_FindChunk gives the offset of the payload. The tag and length take the 8 bytes before
    // it, hence the "- 8" where an error names the chunk itself.
    const int64_t scpt = Pack_FindChunk(good, "SCPT");
    const int64_t glob = Pack_FindChunk(good, "GLOB");
    const int64_t strg = Pack_FindChunk(good, "STRG");
    const uint64_t size = good.size();
    // Each edit works on its own copy, so no damage carries over to the next case.
    auto damaged = [&](auto edit)
    {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        return bytes;
    };
    // The header is packed first so that the raw chunk is judged on its own, not refused for being
    // in first place.
    auto withChunk = [&](const char* tag, std::vector<uint8_t> payload)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_RawChunk(file, tag, payload);
        return file.Build();
    };
    auto sz = [](uint64_t n) { return std::to_string(n); };
    // Built ahead of the table because the expected messages need offsets found in these same
    // bytes.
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
                 // Cutting 4 bytes also needs a new body size, (size - 4) - 8 = size - 12.
                 // Otherwise the size check would refuse the file before the short chunk was
                 // reached.
                 Pack_Truncate(b, size - 4);
                 Pack_SetBodySize(b, size - 12);
             }),
         "chunk STRG: chunk past the end at offset " + sz(strg - 8)},
        {"cut chunk header",
         damaged(
             [&](auto& b)
             {
                 // Two bytes are too few for the 8 of a chunk header. The body size becomes (size
                 // + 2) - 8 = size - 6, and the fault is at the old end of the file.
                 b.insert(b.end(), {'D', 'A'});
                 Pack_SetBodySize(b, size - 6);
             }),
         "chunk FORM: chunk header cut short at offset " + sz(size)},
        {"unknown tag", unknown,
         "chunk ZZZZ: unknown chunk at offset " + sz(Pack_FindChunk(unknown, "ZZZZ") - 8)},
        {"header not first",
         []
         {
             PackFile file;
             // Apart from the missing header this is a sound file: a GLOB chunk with a count of 0.
             Pack_RawChunk(file, "GLOB", {0, 0, 0, 0});
             return file.Build();
         }(),
         "chunk GLOB: first chunk is not the general header at offset 8"},
        {"offset past the end",
         damaged([&](auto& b) { Pack_PokeU32(b, scpt + 4, static_cast<uint32_t>(size)); }),
         "chunk SCPT: record 0: offset past the end at offset " + sz(size)},
        {"text without NUL", damaged([&](auto& b) { b.back() = 'x', b[b.size() - 2] = 'x'; }),
         "chunk STRG: text without NUL at offset " + sz(size - 14)},
        {"count beyond the bytes", damaged([&](auto& b) { Pack_PokeU32(b, glob, 3); }),
         "chunk GLOB: count beyond the bytes at offset " + sz(glob + 4)},
        {"field past the chunk", shortFunc,
         "chunk FUNC: field past the end of the chunk at offset " +
             sz(Pack_FindChunk(shortFunc, "FUNC") + 4)},
    };
    // Some expected texts come from how little was changed. The script offset is set to the file
    // size, the first value out of range. The last text has 12 characters and 2 bytes after them,
    // so overwriting those leaves it without an end at size - 14. The GLOB count goes from 2 to 3,
    // one more than the payload holds.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases are const, and the walk is given a copy it may change.
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(Walk(bytes));
        EXPECT_EQ(LoadGameData_Error(), c.error);
    }

    // A row past the compiled-code table (its 8 rows) in a game-end list.
    PackFile file;
    Pack_Header(file, PackHeader{});
    // Row 1 is valid and row 8 is the first past the end, so the message must name record 1, not
    // record 0.
    Pack_GameEndScripts(file, {1, 8});
    std::vector<uint8_t> pastTable = file.Build();
    EXPECT_FALSE(Walk(pastTable));
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves its ending open.
    EXPECT_EQ(
        std::string(LoadGameData_Error()).rfind("chunk VTEN: record 1: code index 8 at or beyond the 8 ", 0),
        0u)
        << LoadGameData_Error();
}

TEST_F(WalkFixture, UnknownTagIsReportedOnTheDebugConsole)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_RawChunk(file, "ZZZZ", {9, 9, 9, 9});
    std::vector<uint8_t> bytes = file.Build();
    // Called separately from the load to show which of the two stages refuses the file: the
    // pre-scan lets it through and the load stops.
    EXPECT_TRUE(GetResolution(bytes.data(), bytes.size())) << "the pre-scan passes unknown tags over";
    EXPECT_FALSE(LoadGameData(bytes.data(), bytes.size()));
    // The number is the tag read as an integer: four times the byte 0x5A gives 0x5A5A5A5A, which
    // is 1515870810.
    EXPECT_EQ(debug.text, "unknown Chunk ZZZZ:1515870810\n");
    // The line is written before the tag is looked up, so the log shows where the load stopped.
    EXPECT_NE(startup.text.find("Process Chunk: ZZZZ   4\n"), std::string::npos);
}

TEST_F(WalkFixture, ContainerRulesAcceptBothTagOrdersAndRefuseASecondHeader)
{
    std::vector<uint8_t> reversed = FullFile();
    // The tag spelled backwards is accepted as well, with the rest of the file unchanged.
    std::memcpy(reversed.data(), "MROF", 4);
    EXPECT_TRUE(Walk(reversed)) << LoadGameData_Error();

    std::vector<uint8_t> twice = FullFile();
    // Stepping back 8 bytes takes in the tag and the length, so the whole chunk can be repeated.
    const int64_t header = Pack_FindChunk(twice, "GEN8") - 8;
    const uint32_t headerLength = U32At(twice, header + 4);
    twice.insert(twice.end(), twice.begin() + header, twice.begin() + header + 8 + headerLength);
    // The body size has to cover the added chunk, or the size check would fail first and hide the
    // fault meant here.
    Pack_SetBodySize(twice, static_cast<uint32_t>(twice.size() - 8));
    EXPECT_FALSE(Walk(twice));
    // The offset is that of the second copy, which is the last 8 + headerLength bytes of the file.
    EXPECT_EQ(LoadGameData_Error(), "chunk GEN8: second general header at offset " +
                                        std::to_string(twice.size() - 8 - headerLength));

    // The null pointer is refused even though the length given with it looks usable.
    EXPECT_FALSE(GetResolution(nullptr, 100));
    EXPECT_STREQ(LoadGameData_Error(), "chunk FORM: no data file in memory");
}

// With the rows as shipped every chunk has its loader: none fails the load as not supported yet.
TEST(ChunkTable, EveryRowHasItsReaders)
{
    for (int i = 0; i < g_ChunkTableCount; ++i)
        EXPECT_NE(g_ChunkTable[i].load, Chunk_NotSupportedYet) << g_ChunkTable[i].tag;
    for (const char* tag : {"GEN8", "GEN7", "GENL", "CODE", "STRG", "VARI"})
        EXPECT_NE(Chunk_Find(tag)->prescan, Chunk_Skip) << tag;
    for (const char* tag : {"GEN8", "OPTN", "CODE", "FUNC", "SCPT", "GLOB", "VTEN", "ROOM", "BGND", "PATH",
                            "SHDR", "FONT", "ACRV", "SEQN", "EXTN"})
        EXPECT_NE(Chunk_Find(tag)->load, Chunk_NotSupportedYet) << tag;
    for (const char* tag : {"STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        EXPECT_EQ(Chunk_Find(tag)->load, Chunk_Skip) << tag;
    // An unknown tag gives null, so code that looks up a tag from a file has to check before using
    // the row.
    EXPECT_EQ(Chunk_Find("ZZZZ"), nullptr);
    // Holds the table at its present size: adding or removing a row means changing this number
    // too, and a look at the lists above.
    EXPECT_EQ(g_ChunkTableCount, 37);
}
