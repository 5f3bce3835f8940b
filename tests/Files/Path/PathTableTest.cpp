// The path table: adding, duplicating, assigning and deleting paths, names and lookups, and the
// PATH chunk: packer-built paths load with their settings, and damaged records fail the load
// naming the chunk and the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/GameData.h"
#include "Tools/Packer/Paths.h"
#include "support/ChunkOf.h"
#include "support/GameDataWalk.h"
#include "support/ScopedOverride.h"

namespace
{
class PathTable : public ::testing::Test
{
protected:
    // The table is global, so it is emptied before each test, which expects indexes from 0, and
    // again afterwards so that no path reaches later tests.
    void SetUp() override { Path_Init(); }
    void TearDown() override { Path_Init(); }
};
} // namespace

TEST_F(PathTable, GrowthNamesAndLookups)
{
    // The first add makes room for 11 slots; the twelfth path finds them full and the table grows
    // by half, rounded down: 11 × 3/2 = 16.
    const int32_t capacities[] = {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 16};
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(Path_Add(), i);
        EXPECT_EQ(Path_Main::capacity, capacities[i]) << i;
    }
    EXPECT_STREQ(Path_Name(11), "__newpath11");
    for (int32_t i = 12; i < 17; ++i)
        Path_Add();
    // Seventeen slots no longer fit in 16, so the table grows by half again, to 24.
    EXPECT_EQ(Path_Main::capacity, 24);

    Path_Data(3)->AddPoint(1, 2, 100);
    // The copy goes to the end of the table and takes a name from its own slot, not from its
    // source. The capacity drops from 24 to 18, exactly the slots in use.
    const int32_t copy = Path_Duplicate(3);
    EXPECT_EQ(copy, 17);
    EXPECT_EQ(Path_Main::capacity, 18) << "a duplicate adds exactly one slot";
    EXPECT_STREQ(Path_Name(copy), "__newpath17");
    EXPECT_EQ(Path_Data(copy)->GetCount(), 1);
    EXPECT_EQ(Path_Duplicate(40), -1);

    // Lookups are case-sensitive and skip deleted slots, even when the name matched.
    EXPECT_EQ(Path_Find("__newpath5"), 5);
    EXPECT_EQ(Path_Find("__NEWPATH5"), -1);
    EXPECT_TRUE(Path_Delete(5));
    // The slot is already empty, so a second deletion reports false.
    EXPECT_FALSE(Path_Delete(5));
    EXPECT_EQ(Path_Find("__newpath5"), -1);
    EXPECT_FALSE(Path_Exists(5));
    EXPECT_STREQ(Path_Name(5), "<undefined>");
    // Deleting leaves a hole, so the other indexes stay valid: Path_Number counts 18 slots,
    // CountPaths the 17 that hold a path.
    EXPECT_EQ(Path_Number(), 18);
    EXPECT_EQ(CountPaths(), 17);
    // Just below the table, just past its end, and the most negative index.
    for (int32_t index : {-1, 18, INT32_MIN})
    {
        EXPECT_EQ(Path_Data(index), nullptr);
        EXPECT_STREQ(Path_Name(index), "<undefined>");
    }
    EXPECT_EQ(Path_Find(nullptr), -1);
}

TEST_F(PathTable, Assign)
{
    const int32_t source = Path_Add();
    Path_Data(source)->SetKind(1);
    Path_Data(source)->AddPoint(4, 4, 50);
    const int32_t target = Path_Add();
    // Leaves slot 1 empty but still part of the table, so the assignment below may fill it; slot 2
    // was never added and is refused.
    Path_Delete(target);

    EXPECT_TRUE(Path_Assign(target, source)) << "an empty slot gets a new path";
    EXPECT_STREQ(Path_Name(target), "__newpath1");
    EXPECT_EQ(Path_Data(target)->GetKind(), 1);
    EXPECT_EQ(Path_Data(target)->GetPoint(0).speed, 50);
    EXPECT_FALSE(Path_Assign(2, source)) << "outside the table";
    EXPECT_FALSE(Path_Assign(target, 7)) << "no source";

    // Stays empty if nothing is thrown, so the comparison below also fails when the error is
    // missing.
    std::string error;
    try
    {
        Path_Assign(source, source);
    }
    catch (const QXKSCException& e)
    {
        // A std::string cannot be built from a null pointer.
        error = e.Message() ? e.Message() : "";
    }
    EXPECT_EQ(error, "ERROR: Can not assign a path to itself!");
    {
        ScopedOverride<bool> suppress(g_fSuppressErrors, true);
        EXPECT_FALSE(Path_Assign(source, source)) << "errors suppressed: false";
        // Puts the flag down for later tests, whatever the suppressed call left in it.
        Code_Error_Occured = false;
    }
}

namespace
{
class PathLoad : public GameDataWalk
{
protected:
    // Hides the base class's TearDown, so it has to call it; the paths go first.
    void TearDown() override
    {
        Path_Init();
        GameDataWalk::TearDown();
    }

    // Builds a data file in memory from a header and a path table. An entry without a value
    // becomes an empty slot, which still takes up an index.
    static std::vector<uint8_t> File(const std::vector<std::optional<PackPath>>& paths)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Paths(file, paths);
        return file.Build();
    }
};
} // namespace

TEST_F(PathLoad, PackerWrittenPathsLoadThroughTheChunkTable)
{
    // The values 100, 7 and -2 lie outside what the setters store, to show that loading keeps them
    // as written. The empty entry makes four slots out of three paths.
    std::vector<uint8_t> bytes =
        File({PackPath{"pt_loop", 1, true, 100, {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}}}, std::nullopt,
              PackPath{"pt_line", 7, false, -2, {{1, 2, 3}}}, PackPath{"pt_empty", 0, true, 4, {}}});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_EQ(Path_Number(), 4);
    EXPECT_FALSE(Path_Exists(1));
    const CPath* loop = Path_Data(0);
    EXPECT_STREQ(Path_Name(0), "pt_loop");
    EXPECT_EQ(loop->GetKind(), 1);
    EXPECT_TRUE(loop->GetClosed());
    EXPECT_EQ(loop->GetPrecision(), 100) << "stored as written";
    EXPECT_EQ(loop->GetPoint(1).speed, 50);
    const CPath* line = Path_Data(2);
    EXPECT_EQ(line->GetKind(), 7) << "followed straight, stored as written";
    EXPECT_FALSE(line->GetClosed());
    EXPECT_EQ(line->GetPrecision(), -2);
    // A straight open path puts out its control points alone; a smooth one would give this single
    // point twice.
    EXPECT_EQ(line->InternalPoints().size(), 1u);
    EXPECT_EQ(Path_Data(3)->GetCount(), 0);
    EXPECT_EQ(Path_Find("pt_empty"), 3);

    // A second load replaces the table.
    bytes = File({PackPath{"pt_other", 0, true, 4, {}}});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Path_Number(), 1);
    // Nothing of the first file may be found by name once the second is loaded.
    EXPECT_EQ(Path_Find("pt_loop"), -1);
}

// Each damaged record fails the load with "chunk PATH: record <n>: <fault> at offset <o>" and
// leaves the table empty.
TEST_F(PathLoad, DamagedRecordsAreRefusedNamingTheChunkAndRecord)
{
    // The empty slot comes first, so the damaged path is record 1 and the errors show that empty
    // slots are counted.
    const std::vector<uint8_t> built =
        File({std::nullopt, PackPath{"pt_a", 0, true, 4, {{1.5f, 2.5f, 3.5f}, {1.1f, 2.2f, 3.3f}}}});
    // The payload starts with the slot count, followed by one record offset per slot: slot 0 at
    // payload + 4, slot 1 at payload + 8. The chunk's length is the word just before the payload.
    const uint64_t payload = uint64_t(Pack_FindChunk(built, "PATH"));
    uint32_t record = 0, chunkLength = 0;
    std::memcpy(&record, built.data() + payload + 8, 4);
    std::memcpy(&chunkLength, built.data() + payload - 4, 4);
    // Past the 20-byte header and the first 12-byte point, so at the second and last point.
    const uint64_t lastPoint = record + 20 + 12;
    struct Case
    {
        const char* what;
        uint64_t at;
        // Several values are chosen so that 32-bit sums go wrong: 0x40000000 slots of 4 bytes make
        // 2^32, which wraps to 0, and 0xFFFFFFF0 + 20 wraps to 4. The checks have to hold without
        // wrapping.
        uint32_t value;
        uint64_t readable; // bytes the reader sees; 0: the whole file
        std::string error;
    } cases[] = {
        {"slot count past the payload", payload, 0x40000000u, 0,
         "chunk PATH: count beyond the bytes at offset " + std::to_string(payload + 4)},
        {"record outside the file", payload + 8, 0xFFFFFFF0u, 0,
         "chunk PATH: record 1: offset past the end at offset 4294967280"},
        {"record header cut by the end of the file", payload + 8, uint32_t(built.size() - 12), 0,
         "chunk PATH: record 1: offset past the end at offset " + std::to_string(built.size() - 12)},
        {"name offset 0", record, 0, 0, "chunk PATH: record 1: missing text at offset 0"},
        // The reader ends with the chunk; the name runs over the last point's floats (no zero
        // byte in 1.1, 2.2, 3.3) to the end.
        {"name without NUL", record, uint32_t(lastPoint), payload + chunkLength,
         "chunk PATH: record 1: text without NUL at offset " + std::to_string(lastPoint)},
        {"negative point count", record + 16, 0xFFFFFFFFu, 0,
         "chunk PATH: record 1: negative point count at offset " + std::to_string(record + 16)},
        {"points past the end", record + 16, 0x10000000u, 0,
         "chunk PATH: record 1: count beyond the bytes at offset " + std::to_string(record + 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row damages a fresh copy, so exactly one word is wrong at a time.
        std::vector<uint8_t> bytes = built;
        Pack_PokeU32(bytes, c.at, c.value);
        const WadChunk chunk = ChunkOf(bytes, "PATH");
        WadReader wad(bytes.data(), c.readable ? c.readable : bytes.size());
        wad.Enter(chunk);
        // Puts a path in the table first, so that the count of 0 below shows the failed load
        // cleared it.
        Path_Add();
        EXPECT_FALSE(Path_Load(wad, chunk));
        EXPECT_EQ(std::string(wad.error), c.error);
        EXPECT_EQ(Path_Number(), 0) << "nothing half-loaded stays";
        // Walk is given the whole file and cannot be told to stop early, so the row with a
        // shortened reader is checked only directly.
        if (c.readable == 0)
        {
            EXPECT_FALSE(Walk(bytes));
            EXPECT_EQ(std::string(LoadGameData_Error()), c.error);
        }
    }
}
