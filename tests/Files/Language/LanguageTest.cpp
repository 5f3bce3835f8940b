// The language table read from packer-built LANG chunks: choosing the active language, empty
// tables, damaged chunks and a second game's load.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Language/LangMan.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Language.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/GameDataWalk.h"

namespace
{
class Language : public GameDataWalk
{
protected:
    void TearDown() override
    {
        GameDataWalk::TearDown();
        EXPECT_EQ(CLangMan::m_NumLanguages, 0) << "the load's reset empties the table";
    }

    static std::vector<uint8_t> File(const PackLanguages& table)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Language(file, table);
        return file.Build();
    }

    // "name/region" of the active language, "<none>" without one.
    static std::string Active()
    {
        const char* name = reinterpret_cast<const char*>(1);
        const char* region = reinterpret_cast<const char*>(1);
        CLangMan::GetActiveLanguage(&name, &region);
        if (!name && !region) return "<none>";
        std::string out = std::string(name ? name : "<null>") + "/" + (region ? region : "<null>");
        MemoryManager::Free(const_cast<char*>(name));
        MemoryManager::Free(const_cast<char*>(region));
        return out;
    }

    static std::string Text(int32_t language, int32_t id)
    {
        const char* text = CLangMan::m_pLanguages[language].strings[id];
        return text ? text : "<null>";
    }
};

const PackLanguages kEnglish = {
    {"greeting", "colour"},
    {{"en", "GB", {"Hello", "colour"}}, {"en", "", {"Hi", "colour"}}, {"en", "US", {"Howdy", "color"}}}};
} // namespace

TEST_F(Language, RegionsChooseAmongLanguagesOfOneName)
{
    std::vector<uint8_t> bytes = File(kEnglish);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_EQ(CLangMan::m_NumLanguages, 3);
    ASSERT_EQ(CLangMan::m_NumStrings, 2);
    EXPECT_STREQ(CLangMan::m_StringIDs[1], "colour");
    EXPECT_EQ(Text(2, 1), "color");
    EXPECT_EQ(Active(), "en/GB"); // language 0 after the load

    const struct
    {
        const char* name;
        const char* region;
        const char* active;
    } cases[] = {
        {"en", "AU", "en/"},   // a later language of the name with no region beats the first
        {"en", "US", "en/US"}, // the exact region
        {"en", "GB", "en/GB"}, {"fr", "FR", "en/GB"}, // no language of the name: language 0
        {"EN", "US", "en/GB"},                        // names compare case-sensitively
    };
    for (const auto& c : cases)
    {
        CLangMan::SetActiveLanguage("en", "US"); // away from the expected choice first
        CLangMan::SetActiveLanguage(c.name, c.region);
        EXPECT_EQ(Active(), c.active) << c.name << "/" << c.region;
    }
    CLangMan::SetActiveLanguage(nullptr, "US");
    CLangMan::SetActiveLanguage("en", nullptr);
    EXPECT_EQ(Active(), "en/GB");
    const char* name = nullptr;
    CLangMan::GetActiveLanguage(&name, nullptr);
    EXPECT_EQ(name, nullptr);

    // Without a language of no region the first of the name stays the choice.
    PackLanguages two = kEnglish;
    two.languages.erase(two.languages.begin() + 1);
    bytes = File(two);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    CLangMan::SetActiveLanguage("en", "AU");
    EXPECT_EQ(Active(), "en/GB");
}

TEST_F(Language, EmptyTablesAndMissingTexts)
{
    const PackLanguages cases[] = {
        {{"greeting"}, {}},       // no languages
        {{}, {{"en", "GB", {}}}}, // no strings
        {{}, {}},
    };
    for (const PackLanguages& table : cases)
    {
        std::vector<uint8_t> bytes = File(table);
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        EXPECT_EQ(CLangMan::m_NumLanguages, 0);
        EXPECT_EQ(CLangMan::m_NumStrings, 0);
        EXPECT_EQ(CLangMan::m_nActiveLanguage, -1);
        EXPECT_EQ(Active(), "<none>");
        CLangMan::SetActiveLanguage("en", "GB");
        EXPECT_EQ(Active(), "<none>");
    }

    // Offsets of 0 are null texts; a null region counts as empty.
    std::vector<uint8_t> bytes = File({{"a", "b"}, {{std::nullopt, "X", {"one"}}, {"de", std::nullopt, {}}}});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Active(), "<null>/X");
    EXPECT_EQ(Text(0, 1), "<null>");
    EXPECT_EQ(Text(1, 0), "<null>");
    CLangMan::SetActiveLanguage("de", "AT");
    EXPECT_EQ(Active(), "de/<null>");
}

TEST_F(Language, DamagedChunksFailNamingTheChunk)
{
    const std::vector<uint8_t> built = File(kEnglish);
    const uint64_t payload = uint64_t(Pack_FindChunk(built, "LANG"));
    const uint64_t ids = payload + 12;
    const uint64_t firstLanguage = ids + 8;
    const struct
    {
        const char* fault;
        uint64_t at;
        uint32_t value;
    } pokes[] = {
        {"count beyond the bytes", payload + 4, 0x10000000},                      // languages
        {"count beyond the bytes", payload + 8, 0x40000000},                      // strings
        {"count beyond the bytes", payload + 8, 5},                               // records of 5 texts
        {"offset past the end", ids, 0xFFFFFFF0},                                 // a string id
        {"offset past the end", firstLanguage, uint32_t(built.size())},           // a name
        {"offset past the end", firstLanguage + 4, uint32_t(built.size()) + 100}, // a region
        {"offset past the end", firstLanguage + 8 + 4, 0x7FFFFFFF},               // a text
    };
    std::vector<std::vector<uint8_t>> damaged;
    for (const auto& p : pokes)
    {
        damaged.push_back(built);
        Pack_PokeU32(damaged.back(), p.at, p.value);
    }

    // A text running off the end of the file: a last chunk (of a tag the loader passes over)
    // whose bytes hold no NUL, named by a text offset.
    std::vector<uint8_t> unterminated = built;
    const uint32_t tail = uint32_t(built.size()) + 8;
    for (uint8_t byte : std::vector<uint8_t>{'D', 'A', 'F', 'L', 3, 0, 0, 0, 'a', 'b', 'c'})
        unterminated.push_back(byte);
    Pack_SetBodySize(unterminated, uint32_t(unterminated.size() - 8));
    Pack_PokeU32(unterminated, firstLanguage + 8, tail);
    damaged.push_back(unterminated);

    // A payload too short to hold both counts.
    PackFile shortFile;
    Pack_Header(shortFile, PackHeader{});
    Pack_RawChunk(shortFile, "LANG", {1, 0, 0, 0, 2, 0, 0, 0});
    damaged.push_back(shortFile.Build());

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const std::string fault = i < std::size(pokes)    ? pokes[i].fault
                                  : i == std::size(pokes) ? "text without NUL"
                                                          : "field past the end of the chunk";
        EXPECT_FALSE(Walk(damaged[i])) << fault;
        const std::string error = LoadGameData_Error();
        // "chunk LANG: <fault> at offset <n>", a language's faults naming its record.
        EXPECT_EQ(error.rfind("chunk LANG: ", 0), 0u) << i << ": " << error;
        EXPECT_NE(error.find(fault + " at offset "), std::string::npos) << i << ": " << error;
        EXPECT_EQ(CLangMan::m_NumLanguages, 0) << error;
        EXPECT_EQ(Active(), "<none>") << error;
    }
}

TEST_F(Language, ASecondGameKeepsOnlyItsOwnTable)
{
    std::vector<uint8_t> first = File(kEnglish);
    ASSERT_TRUE(Walk(first)) << LoadGameData_Error();
    ASSERT_EQ(CLangMan::m_NumLanguages, 3);

    PackFile plain;
    Pack_Header(plain, PackHeader{});
    std::vector<uint8_t> second = plain.Build();
    ASSERT_TRUE(Walk(second)) << LoadGameData_Error();
    EXPECT_EQ(CLangMan::m_NumLanguages, 0);
    EXPECT_EQ(Active(), "<none>");

    std::vector<uint8_t> third = File({{"yes"}, {{"de", "DE", {"ja"}}}});
    ASSERT_TRUE(Walk(third)) << LoadGameData_Error();
    first.assign(first.size(), 0); // the first file's bytes are gone
    EXPECT_EQ(CLangMan::m_NumLanguages, 1);
    EXPECT_EQ(Active(), "de/DE");
    EXPECT_EQ(Text(0, 0), "ja");
}
