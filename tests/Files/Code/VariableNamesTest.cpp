// Variable ids and their names: the data file's variable list, new member names, names of ids
// and the local names read from the FUNC chunk.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Support/WadReader.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace
{
bool Getter(CInstance*, int32_t, RValue*)
{
    return true;
}

class VariableIds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Variable_Init(2, 0, 0);
        g_VarNamesGlobal.items[0] = QXStrDup("score_total");
        g_VarNamesGlobal.count = 1;
        g_subFunctionsOption = true;
        Variable_BuiltIn_Add("x", Getter, Getter);
        Variable_BuiltIn_Add("room", Getter, Getter);
    }
    void TearDown() override
    {
        Code_Variable_Init(0, 0, 0);
        FINALIZE_Variable_Main();
        g_subFunctionsOption = false;
    }
};

// One data-file load followed by member names made at run time, step by step on one table.
TEST_F(VariableIds, RegistrationsGiveIdsInOrder)
{
    enum Op
    {
        Set,
        Alloc
    };
    struct Step
    {
        Op op;
        const char* name;
        int32_t scope;
        int32_t index;
        int32_t id;         // the result
        int32_t tableCount; // of the instance-name table afterwards
    };
    const Step steps[] = {
        {Set, "hp", -1, 3, 100003, 4},                  // slots 0 to 2 stay empty
        {Alloc, "member", 0, 0, 100000, 4},             // takes the first empty slot
        {Alloc, "member", 0, 0, 100000, 4},             // same name, same id
        {Alloc, "other", 0, 0, 100001, 4},              // the next empty slot
        {Set, "gold", -5, 10, 100010, 11},              // grows past the 8 allocated
        {Set, "counter", -16, 11, 100011, 12},          // static scope
        {Set, "arguments", -1, 10000000, 10100000, 12}, // past the table: lookup only
        {Set, "bad", -1, -6, -1, 12},                   // negative index outside scope -6
        {Set, "marked", -6, -6, 999994, 12},            // built-in marker, lookup only
        {Set, "score_total", -6, 4, 0, 12},             // a global name: its position
        {Set, "gold", -6, 30, 100010, 12},              // a known name: its id
        {Set, "room", -6, 31, 1, 12},                   // a built-in row
        {Set, "unmatched", -6, 12, 1000012, 13},        // registered under 1000000 + index
        {Set, "elsewhere", 7, 40, 100040, 13},          // any other scope: nothing registered
        {Set, "elsewhere", 7, -1, -1, 13},
        {Set, "huge", -6, INT32_MAX, -1, 13}, // no id fits
        {Alloc, "late", 0, 0, 100002, 13},    // the last empty slot
        {Alloc, "later", 0, 0, 100004, 13},   // the first empty slot again
        {Set, "renamed", -1, 0, 100000, 13},  // replaces "member" in slot 0
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        int32_t id = step.op == Set ? Code_Variable_Find_Set(step.name, step.scope, step.index)
                                    : Code_Variable_FindAlloc_Slot_From_Name(nullptr, step.name);
        EXPECT_EQ(id, step.id);
        EXPECT_EQ(g_VarNamesInstance.count, step.tableCount);
    }

    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "hp"), 100003);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "arguments"), 10100000);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "marked"), 999994);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "unmatched"), 1000012);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "elsewhere"), -1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "bad"), -1);
    // The replaced name keeps its mapping (its text is still alive for the lookup).
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "member"), 100000);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("renamed"), 100000);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("score_total"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("gold"), -1);
    EXPECT_STREQ(g_VarNamesInstance.items[12], "unmatched");
    EXPECT_EQ(g_VarNamesInstance.items[5], nullptr);

    EXPECT_EQ(New_Code_Variable_Find("x", eVariableType_StringTable), 0);
    EXPECT_EQ(New_Code_Variable_Find("gold", eVariableType_Instance), 100010);
    EXPECT_EQ(New_Code_Variable_Find("gold", eVariableType_StringTable), -1);
}

TEST_F(VariableIds, NamesOfIds)
{
    Code_Variable_Find_Set("hp", -1, 3);
    Code_Variable_Find_Set("marked", -6, -6);
    Code_Variable_Find_Set("unmatched", -6, 2);

    struct Case
    {
        int32_t scope;
        int32_t id;
        const char* name;
    };
    const Case cases[] = {
        {-1, 100003, "hp"},
        {100005, 100003, "hp"},             // an instance id as scope
        {-5, 100000, "<unknown variable>"}, // an empty slot with no other name
        {-1, 99999, "<unknown built-in variable>"},
        {-1, 1, "room"},
        {-6, 999994, "marked"}, // found by its id in the lookup
        {-6, 1000002, "unmatched"},
        {-6, 100002, "unmatched"},          // slot 2 holds the name too
        {3, 100003, "<unknown variable>"},  // an object index is no variable scope
        {-7, 100003, "<unknown variable>"}, // no locals of that function
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(Code_Variable_Find_Name("fn", c.scope, c.id), c.name);
    }
    EXPECT_STREQ(Variable_GetName_Scope("fn", -1, 99999), "<unknown variable>");

    // The older layout names ids by the flat list.
    g_subFunctionsOption = false;
    int32_t id = Variable_FindName("legacy_name");
    EXPECT_EQ(Variable_FindName("legacy_name"), id);
    EXPECT_EQ(Variable_FindNameNoAlloc("legacy_name"), id);
    EXPECT_EQ(Variable_FindNameNoAlloc("never_seen"), -1);
    EXPECT_STREQ(Code_Variable_Find_Name(nullptr, -1, id), "legacy_name");
    EXPECT_STREQ(Variable_GetName(id + 1000), "<unknown variable>");
    EXPECT_EQ(Code_Variable_Find("x"), 0);
    EXPECT_EQ(Code_Variable_Find("legacy_name"), id);
}

// A data file image: a FUNC chunk whose payload is `payload`, followed by NUL-terminated texts.
struct FuncFile
{
    std::vector<uint8_t> bytes;
    WadChunk chunk{};

    explicit FuncFile(const std::vector<int32_t>& payload, const std::vector<std::string>& texts,
                      std::vector<uint32_t>* textOffsets)
    {
        bytes = {'F', 'U', 'N', 'C', 0, 0, 0, 0};
        for (int32_t word : payload)
            for (int b = 0; b < 4; ++b)
                bytes.push_back(uint8_t(uint32_t(word) >> (8 * b)));
        uint32_t length = uint32_t(bytes.size() - 8);
        std::memcpy(&bytes[4], &length, 4);
        for (const std::string& text : texts)
        {
            textOffsets->push_back(uint32_t(bytes.size()));
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        }
        std::memcpy(chunk.tag, "FUNC", 5);
        chunk.offset = 0;
        chunk.payload = 8;
        chunk.length = length;
        chunk.data = bytes.data() + 8;
    }
};

// Payload words referring to texts laid after the payload: the offsets are only known once the
// payload length is, so they are computed from the final layout.
std::vector<int32_t> LocalBlock(uint32_t textBase, const std::vector<uint32_t>& lengths)
{
    // Two functions: "fnA" with locals "i" and no name, "fnB" with none.
    uint32_t fnA = textBase, i = fnA + lengths[0] + 1, fnB = i + lengths[1] + 1;
    return {2, 2, int32_t(fnA), 0, int32_t(i), 1, 0, 0, int32_t(fnB)};
}

TEST(LocalNames, ReadsTheBlockAndRefusesDamagedOnes)
{
    const std::vector<std::string> texts = {"fnA", "i", "fnB"};
    const uint32_t textBase = 8 + 9 * 4;
    std::vector<uint32_t> offsets;
    FuncFile good(LocalBlock(textBase, {3, 1, 3}), texts, &offsets);
    ASSERT_EQ(offsets[0], textBase);
    {
        WadReader wad(good.bytes.data(), good.bytes.size());
        wad.Enter(good.chunk);
        ASSERT_TRUE(Code_Variable_Read_Local_Names(wad, good.chunk, 0)) << wad.error;
    }
    ASSERT_EQ(g_numFunctionsForLocalVars, 2);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].functionName, "fnA");
    ASSERT_EQ(g_localVariableNamesForFunctions[0].count, 2);
    EXPECT_STREQ(g_localVariableNamesForFunctions[0].names[0], "i");
    EXPECT_EQ(g_localVariableNamesForFunctions[0].names[1], nullptr);
    EXPECT_EQ(g_localVariableNamesForFunctions[1].count, 0);

    g_subFunctionsOption = true;
    EXPECT_STREQ(Variable_GetName_Scope("fnA", -7, 100000), "i");
    EXPECT_STREQ(Variable_GetName_Scope("fnA", -7, 100001), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName_Scope("fnA", -7, 100002), "<unknown variable>");
    g_subFunctionsOption = false;

    struct Damaged
    {
        const char* what;
        std::vector<int32_t> payload;
    };
    const Damaged damaged[] = {
        {"count beyond the bytes", {2, 0, 0}},         {"negative function count", {-1}},
        {"locals beyond the bytes", {1, 3, 0, 0, 0}},  {"negative local count", {1, -2, 0}},
        {"name outside the file", {1, 0, 0x7FFFFFF0}}, {"cut before the count", {}},
    };
    for (const Damaged& d : damaged)
    {
        SCOPED_TRACE(d.what);
        std::vector<uint32_t> unused;
        FuncFile file(d.payload, {}, &unused);
        WadReader wad(file.bytes.data(), file.bytes.size());
        wad.Enter(file.chunk);
        EXPECT_FALSE(Code_Variable_Read_Local_Names(wad, file.chunk, 0));
        EXPECT_EQ(std::string(wad.error).rfind("chunk FUNC: ", 0), 0u) << wad.error;
        EXPECT_EQ(g_numFunctionsForLocalVars, 2) << "the old names stay";
    }

    std::vector<uint32_t> unused;
    FuncFile empty({0}, {}, &unused);
    WadReader wad(empty.bytes.data(), empty.bytes.size());
    EXPECT_TRUE(Code_Variable_Read_Local_Names(wad, empty.chunk, 0));
    EXPECT_EQ(g_numFunctionsForLocalVars, 0);
}
} // namespace
