// The code tables read from raw chunks (the packer writes no CODE or VARI): opcode rewriting,
// reference chains in both layouts, name resolution and the damage cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/VariableNames.h"
#include "Files/Run/CodeTables.h"
#include "Files/Run/GameData.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/GameDataWalk.h"

namespace
{
// Layouts by file version: 8 the older, 17 the newer.
constexpr int kOlder = 8;
constexpr int kNewer = 17;

// A word of a raw payload: a value, or the file offset of a payload position of the data chunk (filled in
// once the chunks' places in the file are known).
struct Word
{
    enum Kind
    {
        Value,
        Data,
    };
    uint32_t value;
    Kind kind = Value;
};
Word D(uint32_t position)
{
    return {position, Word::Data};
}

// A file with a header of `version`, a raw `tag` chunk of `table` words and an ignored "DAFL"
// chunk holding the `data` words (bytecode, reference words) followed by the NUL-terminated
// `texts`, each padded to 4 bytes (text i at DataText(data.size(), texts, i)).
std::vector<uint8_t> FileWith(int version, const char* tag, const std::vector<Word>& table,
                              const std::vector<Word>& data = {}, const std::vector<std::string>& texts = {})
{
    std::vector<uint8_t> dataBytes(4 * data.size());
    for (const std::string& text : texts)
    {
        dataBytes.insert(dataBytes.end(), text.begin(), text.end());
        dataBytes.push_back(0);
        while (dataBytes.size() % 4 != 0)
            dataBytes.push_back(0);
    }
    PackFile file;
    PackHeader header;
    header.version = version;
    Pack_Header(file, header);
    Pack_RawChunk(file, tag, std::vector<uint8_t>(4 * table.size()));
    Pack_RawChunk(file, "DAFL", dataBytes);
    std::vector<uint8_t> bytes = file.Build();
    const int64_t tableAt = Pack_FindChunk(bytes, tag);
    const int64_t dataAt = Pack_FindChunk(bytes, "DAFL");
    auto resolve = [&](const Word& w)
    { return static_cast<uint32_t>((w.kind == Word::Data ? dataAt : 0) + w.value); };
    for (size_t i = 0; i < table.size(); ++i)
        Pack_PokeU32(bytes, tableAt + 4 * i, resolve(table[i]));
    for (size_t i = 0; i < data.size(); ++i)
        Pack_PokeU32(bytes, dataAt + 4 * i, resolve(data[i]));
    return bytes;
}

// Data-chunk position of text `index` for FileWith.
uint32_t DataText(size_t dataWords, const std::vector<std::string>& texts, size_t index)
{
    uint32_t at = static_cast<uint32_t>(4 * dataWords);
    for (size_t i = 0; i < index; ++i)
        at += static_cast<uint32_t>((texts[i].size() + 4) / 4 * 4);
    return at;
}

uint32_t WordOf(const std::vector<uint8_t>& bytes, const char* tag, uint32_t position)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + Pack_FindChunk(bytes, tag) + position, 4);
    return value;
}

using CodeTables = GameDataWalk;
} // namespace

TEST_F(CodeTables, OldInstructionsAreRewrittenAndNewerCodeIsLeftAlone)
{
    const uint32_t operandFollows = 0x40000000, int32Operand = 2 << 16;
    // Older layout: one entry {name, length 20, then the code}.
    std::vector<uint8_t> older = FileWith(kOlder, "CODE", {{1}, D(0)},
                                          {{0},
                                           {20},
                                           {19u << 24},                                  // comparison: kind 3
                                           {(1u << 24) | operandFollows | int32Operand}, // an operand follows
                                           {0x13000000}, // the operand: untouched
                                           {23u << 24},
                                           {(17u << 24) | 0xFF00}});
    ASSERT_TRUE(Walk(older)) << LoadGameData_Error();
    EXPECT_EQ(WordOf(older, "DAFL", 8), (21u << 24) | (3u << 8));
    EXPECT_EQ(WordOf(older, "DAFL", 12), (5u << 24) | operandFollows | int32Operand);
    EXPECT_EQ(WordOf(older, "DAFL", 16), 0x13000000u);
    EXPECT_EQ(WordOf(older, "DAFL", 20), 22u << 24);
    EXPECT_EQ(WordOf(older, "DAFL", 24), (21u << 24) | (1u << 8));
    EXPECT_TRUE(g_fCompiledToVM);
    EXPECT_EQ(g_CodeEntryCount, 1);

    // Newer layout: the code is found through the signed offset at byte 12 and not changed; a
    // second entry shares the first one's code.
    std::vector<uint8_t> newer = FileWith(kNewer, "CODE", {{2}, D(0), D(20)},
                                          {{0},
                                           {4},
                                           {0},
                                           {28},
                                           {0}, // code at 12 + 28
                                           {0},
                                           {4},
                                           {0},
                                           {8}, // the same code at 32 + 8
                                           {0},
                                           {19u << 24}});
    ASSERT_TRUE(Walk(newer)) << LoadGameData_Error();
    EXPECT_EQ(WordOf(newer, "DAFL", 40), 19u << 24);
}

TEST_F(CodeTables, VariableChainsArePatchedInBothLayouts)
{
    // Newer layout: counts (instance count 0), then two entries. The first chain runs forwards
    // (reference 0 -> 16), the second backwards (24 -> 4). Reference words lie 4 bytes after
    // their reference; their top 5 bits stay; bit 28 is not part of a 28-bit distance.
    const std::vector<std::string> names = {"speed", "health"};
    const std::vector<Word> references = {
        {0}, {0xB0000000u | 16}, {0xFFFFFFFFu}, {0}, {0}, {0x12345678}, {0}, {0xF8000000u | 0x0FFFFFECu}};
    std::vector<uint8_t> newer = FileWith(kNewer, "VARI",
                                          {{0},
                                           {0},
                                           {0},
                                           D(DataText(8, names, 0)),
                                           {uint32_t(-1)},
                                           {3},
                                           {2},
                                           D(0),
                                           D(DataText(8, names, 1)),
                                           {uint32_t(-1)},
                                           {4},
                                           {2},
                                           D(24)},
                                          references, names);
    // The pre-scan reads VARI (the full load then sizes the tables for the compiled code).
    ASSERT_TRUE(GetResolution(newer.data(), newer.size())) << LoadGameData_Error();
    EXPECT_EQ(WordOf(newer, "DAFL", 4), 0xB0000000u | 100003u);
    EXPECT_EQ(WordOf(newer, "DAFL", 20), 0x10000000u | 100003u);
    EXPECT_EQ(WordOf(newer, "DAFL", 28), 0xF8000000u | 100004u);
    EXPECT_EQ(WordOf(newer, "DAFL", 8), 0xF8000000u | 100004u);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "speed"), 100003);
    EXPECT_EQ(g_nInstanceVariables, 2) << "an instance count of 0 means 2";
    EXPECT_NE(startup.text.find("got 0 global variables\ngot 2 instance variables\ngot 0 local variables\n"),
              std::string::npos);

    // Older layout: 12-byte entries to the end of the payload (three: a payload of 31 bytes or
    // less is not read); distances are 29 bits.
    const std::vector<std::string> oldNames = {"lives_left", "unused"};
    const Word unused = D(DataText(4, oldNames, 1));
    std::vector<uint8_t> older =
        FileWith(kOlder, "VARI", {D(DataText(4, oldNames, 0)), {2}, D(8), unused, {0}, {0}, unused, {0}, {0}},
                 {{0}, {0x55}, {0}, {0xFFFFFFF8u}}, oldNames);
    ASSERT_TRUE(Walk(older)) << LoadGameData_Error();
    const uint32_t id = static_cast<uint32_t>(Code_Variable_Find("lives_left"));
    EXPECT_EQ(WordOf(older, "DAFL", 12), 0xF8000000u | id);
    EXPECT_EQ(WordOf(older, "DAFL", 4), id);
}

TEST_F(CodeTables, ShortVariableChunkEmptiesTheTables)
{
    Code_Variable_Init(4, 4, 0);
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_RawChunk(file, "VARI", std::vector<uint8_t>(31, 0x41));
    std::vector<uint8_t> bytes = file.Build();
    ASSERT_TRUE(GetResolution(bytes.data(), bytes.size())) << LoadGameData_Error();
    EXPECT_EQ(g_VarNamesGlobal.length, 0);
    EXPECT_EQ(g_VarNamesInstance.length, 0);
}

TEST_F(CodeTables, FunctionChainsTakeTheFunctionId)
{
    // Newer layout: the reference word is the reference itself and holds the whole distance.
    const std::vector<std::string> names = {"buffer_create"};
    std::vector<uint8_t> newer = FileWith(kNewer, "FUNC", {{1}, D(DataText(3, names, 0)), {2}, D(0), {0}},
                                          {{8}, {0x55}, {0x66}}, names);
    ASSERT_TRUE(Walk(newer)) << LoadGameData_Error();
    const int found = Function_Find("buffer_create");
    ASSERT_GE(found, 0);
    const uint32_t id = static_cast<uint32_t>(found);
    EXPECT_EQ(WordOf(newer, "DAFL", 0), id);
    EXPECT_EQ(WordOf(newer, "DAFL", 4), 0x55u);
    EXPECT_EQ(WordOf(newer, "DAFL", 8), id);

    // Older layout: entries to the end of the payload, the word 4 bytes after the reference.
    std::vector<uint8_t> older =
        FileWith(kOlder, "FUNC", {D(DataText(3, names, 0)), {2}, D(4)}, {{0}, {0}, {uint32_t(-4)}}, names);
    ASSERT_TRUE(Walk(older)) << LoadGameData_Error();
    EXPECT_EQ(WordOf(older, "DAFL", 8), id);
    EXPECT_EQ(WordOf(older, "DAFL", 4), id);
}

TEST_F(CodeTables, DamagedTablesFailNamingTheChunk)
{
    const std::vector<std::string> known = {"buffer_create"};
    const std::vector<std::string> unknown = {"no_such_function"};
    const std::vector<std::string> badName = {"x"};
    std::vector<uint8_t> chainOut =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(1, known, 0)), {2}, D(0), {0}}, {{0x7FFFFFF0}}, known);
    std::vector<uint8_t> chainBack =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(1, known, 0)), {2}, D(0), {0}}, {{0x80000000u}}, known);
    std::vector<uint8_t> chainStops =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(1, known, 0)), {1}, D(0), {0}}, {{0x7FFFFFF0}}, known);
    std::vector<uint8_t> circle =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(1, known, 0)), {0xFFFFFFFFu}, D(0), {0}}, {{0}}, known);
    std::vector<uint8_t> funcUnknown =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(0, unknown, 0)), {0}, {0}, {0}}, {}, unknown);
    std::vector<uint8_t> variableUnknown = FileWith(
        kNewer, "VARI", {{0}, {0}, {0}, D(DataText(0, badName, 0)), {uint32_t(-1)}, {uint32_t(-5)}, {0}, {0}},
        {}, badName);
    std::vector<uint8_t> codePastEnd = FileWith(kOlder, "CODE", {{1}, D(0)}, {{0}, {0x1000}});
    std::vector<uint8_t> codeCount = FileWith(kOlder, "CODE", {{5}, D(0)});
    // Bytecode the interpreter could not run safely: each entry at data 0, its code at data 20.
    auto badCode = [](uint32_t length, int32_t inFunction, std::vector<Word> code, uint32_t offset = 8)
    {
        std::vector<Word> data = {{0}, {length}, {0}, {offset}, {uint32_t(inFunction)}};
        data.insert(data.end(), code.begin(), code.end());
        return FileWith(kNewer, "CODE", {{1}, D(0)}, data);
    };
    std::vector<uint8_t> partWord = badCode(6, 0, {{0}, {0}});
    std::vector<uint8_t> operandOut = badCode(4, 0, {{0x40020000}}); // push.i without its operand
    std::vector<uint8_t> branchOut = badCode(4, 0, {{0x16000002}});  // a branch 8 bytes on
    std::vector<uint8_t> branchInside = badCode(12, 0, {{0x16000002}, {0x40020000}, {7}}); // onto an operand
    std::vector<uint8_t> entryInside = badCode(8, 2, {{0}, {0}});
    // The debugger's own words: a breakpoint, and a step carrying its type bits.
    std::vector<uint8_t> breakpoint = badCode(8, 0, {{0}, {0xFFFF0000}});
    std::vector<uint8_t> stepWord = badCode(4, 0, {{0xFF0F0000}});
    std::vector<uint8_t> offWord = badCode(4, 0, {{0}, {0}}, 9); // code at data 21
    // A block's name, read in place by its messages, past the file.
    std::vector<uint8_t> namePastEnd =
        FileWith(kNewer, "CODE", {{1}, D(0)}, {{0x7FFFFF00}, {4}, {0}, {8}, {0}, {0}});
    // References in the header's payload (file offset 16): only a CODE chunk's, or one no reader
    // keeps anything of, may be rewritten.
    std::vector<uint8_t> funcInHeader =
        FileWith(kNewer, "FUNC", {{1}, D(DataText(0, known, 0)), {1}, {16}, {0}}, {}, known);
    std::vector<uint8_t> variableInHeader =
        FileWith(kNewer, "VARI", {{0}, {0}, {0}, D(DataText(0, badName, 0)), {uint32_t(-1)}, {0}, {1}, {12}},
                 {}, badName);
    std::vector<uint8_t> tooManyGlobals = FileWith(kNewer, "VARI", {{3}, {0}, {0}, {0}, {0}, {0}, {0}, {0}});

    ASSERT_TRUE(Walk(chainStops)) << "a chain stops at its count: " << LoadGameData_Error();
    const int64_t data = Pack_FindChunk(chainOut, "DAFL");
    const struct
    {
        const char* name;
        std::vector<uint8_t>& bytes;
        std::string error;
    } cases[] = {
        {"chain leaves the file", chainOut,
         "chunk FUNC: record 0: offset past the end at offset " + std::to_string(data + 0x7FFFFFF0ll)},
        {"chain steps before the file", chainBack,
         "chunk FUNC: record 0: reference chain leaves the file at offset " + std::to_string(data)},
        {"a chain in a circle with a huge count", circle,
         "chunk FUNC: record 0: reference count beyond the bytes at offset " +
             std::to_string(Pack_FindChunk(circle, "DAFL"))},
        {"unknown function", funcUnknown, "chunk FUNC: record 0: Unable to find function no_such_function"},
        {"unknown variable", variableUnknown, "chunk VARI: record 0: Unable to find variable x"},
        {"code past the end", codePastEnd,
         "chunk CODE: record 0: offset past the end at offset " +
             std::to_string(Pack_FindChunk(codePastEnd, "DAFL") + 8)},
        {"entry count beyond the bytes", codeCount,
         "chunk CODE: count beyond the bytes at offset " +
             std::to_string(Pack_FindChunk(codeCount, "CODE") + 4)},
        {"code off a word boundary", offWord,
         "chunk CODE: record 0: code not on a word boundary at offset " +
             std::to_string(Pack_FindChunk(offWord, "DAFL") + 21)},
        {"code of part words", partWord,
         "chunk CODE: record 0: code length not a multiple of 4 at offset " +
             std::to_string(Pack_FindChunk(partWord, "DAFL") + 4)},
        {"an operand past the code", operandOut,
         "chunk CODE: record 0: instruction operand past the end of its code at offset " +
             std::to_string(Pack_FindChunk(operandOut, "DAFL") + 20)},
        {"a branch past the code", branchOut,
         "chunk CODE: record 0: branch target not an instruction start at offset " +
             std::to_string(Pack_FindChunk(branchOut, "DAFL") + 20)},
        {"a branch onto an operand", branchInside,
         "chunk CODE: record 0: branch target not an instruction start at offset " +
             std::to_string(Pack_FindChunk(branchInside, "DAFL") + 20)},
        {"an entry offset inside a word", entryInside,
         "chunk CODE: record 0: code offset not an instruction start at offset " +
             std::to_string(Pack_FindChunk(entryInside, "DAFL") + 16)},
        {"a breakpoint word", breakpoint,
         "chunk CODE: record 0: breakpoint word in the code at offset " +
             std::to_string(Pack_FindChunk(breakpoint, "DAFL") + 24)},
        {"a step word", stepWord,
         "chunk CODE: record 0: breakpoint word in the code at offset " +
             std::to_string(Pack_FindChunk(stepWord, "DAFL") + 20)},
        {"a block name past the end", namePastEnd,
         "chunk CODE: record 0: offset past the end at offset " + std::to_string(0x7FFFFF00)},
        {"a function reference in the header", funcInHeader,
         "chunk FUNC: record 0: reference outside the code at offset 16"},
        {"a variable reference in the header", variableInHeader,
         "chunk VARI: record 0: reference outside the code at offset 16"},
        {"variable count beyond the entries", tooManyGlobals,
         "chunk VARI: count beyond the bytes at offset " +
             std::to_string(Pack_FindChunk(tooManyGlobals, "VARI") + 12)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Walk(c.bytes));
        EXPECT_EQ(LoadGameData_Error(), c.error);
    }
    EXPECT_NE(debug.text.find("Error on load\nUnable to find function no_such_function\n"),
              std::string::npos);
}
