// Mapping lines parsed and printed back, mapping texts added to the database line by line, the
// lookup by GUID bytes, and the start-up fill's precedence: environment over file over the
// built-in text; a fill replaces the last and the game's end empties the database. Hostile text of
// every shape parses cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/IO_Input.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/ScopedOverride.h"

namespace
{
// The line printed back, or "null" when it gives no mapping.
std::string Reprinted(const std::string& line)
{
    // The length goes in beside the pointer, so the parser works from the count and not from a
    // terminator. A null result means the text gave no mapping, and there is then nothing to free.
    SGamepadMapping* mapping = SGamepadMapping::CreateFromText(line.data(), int64_t(line.size()));
    if (!mapping) return "null";
    // ToString hands over a block that must go back through MemoryManager::Free, so the text is
    // copied into a std::string first. The mapping was made outside the database, so it is deleted
    // here too.
    char* text = mapping->ToString();
    std::string printed = text;
    MemoryManager::Free(text);
    delete mapping;
    return printed;
}

// The mapping database and the environment variable belong to the whole process. Both are emptied
// before and after each test, so that no mapping or setting leaks from one test into the next.
class GamepadMappingTest : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        GamepadMapping_FreeDatabase();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
    void TearDown() override
    {
        GamepadMapping_FreeDatabase();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        FileAreaTest::TearDown();
    }

    CaptureConsole m_console;
    // Members are destroyed in reverse order, so the two overrides must stay declared after
    // m_console: they end while the console they point at still exists.
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
};

// The bytes stand in the order of the digit pairs in a mapping line: "030000005e04..." gives 0x03,
// 0, 0, 0, 0x5e, 0x04, with no swapping inside the 16-bit groups.
const uint8_t kXbox360Guid[16] = {0x03, 0, 0, 0, 0x5e, 0x04, 0, 0, 0x8e, 0x02, 0, 0, 0x14, 0x01, 0, 0};

// Printing walks the controls in their own order, not the order of the line, and drops signs and
// '~', so "dpup:-a1" comes back as "dpup:a1". A line without a platform field prints as linux.
TEST_F(GamepadMappingTest, LinesPrintBackInControlOrderWithoutModifiers)
{
    const struct
    {
        // Two commas are what a mapping needs, even with an empty GUID and name. In the
        // h99999999999.9 case the eleven nines saturate the index at 2147483647, while the mask
        // starts two nines later and reads the remaining nine, 999999999.
        const char* line;
        const char* printed;
    } cases[] = {
        {"G,Pad", "null"},
        {"G Pad a:b0", "null"},
        {"", "null"},
        {"G,Pad,a:b0,b:b1", "G,Pad,platform:linux,a:b0,b:b1,"},
        {"G,Pad,b:b1,a:b0,", "G,Pad,platform:linux,a:b0,b:b1,"},
        {"G,Pad,dpup:-a1,dpdown:+a1,lefty:a1~", "G,Pad,platform:linux,dpup:a1,dpdown:a1,lefty:a1,"},
        {"G,Pad,dpup:h0.1,dpleft:h0.8", "G,Pad,platform:linux,dpup:h0.1,dpleft:h0.8,"},
        {"G,Pad,platform:LINUX", "G,Pad,platform:linux,"},
        {"G,Pad,platform:Windows", "G,Pad,platform:Windows,"},
        {"G,Pad,platform:ios", "G,Pad,platform:Windows,"},
        {"G,Pad,Platform:mac os x,a:b2", "G,Pad,platform:Mac OS X,a:b2,"},
        {"G,Pad,platform:Android", "G,Pad,platform:android,"},
        // A field without ':' ends the parse; unknown controls and empty values are skipped.
        {"G,Pad,bogus", "G,Pad,platform:linux,"},
        {"G,Pad,a:b0,junk,b:b1", "G,Pad,platform:linux,a:b0,"},
        {"G,Pad,misc1:b5,touchpad:b6,a:,B:b3", "G,Pad,platform:linux,b:b3,"},
        {"G,Pad,a:b0,a:b7", "G,Pad,platform:linux,a:b7,"},
        // An unknown letter leaves the control unmapped.
        {"G,Pad,a:x3,b:B4,x:+", "G,Pad,platform:linux,"},
        // Values cut short read their missing parts as 0; long numbers saturate.
        {"G,Pad,a:h,b:h1,x:a,y:b", "G,Pad,platform:linux,a:h0.0,b:h1.0,x:a0,y:b0,"},
        // The mask is read from the third character after the 'h'.
        {"G,Pad,a:b99999999999,b:h99999999999.9",
         "G,Pad,platform:linux,a:b2147483647,b:h2147483647.999999999,"},
        {",,a:b1", ",,platform:linux,a:b1,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reprinted(c.line), c.printed) << c.line;
    // The console gathers the output of all the cases, so the messages are searched for rather
    // than compared whole. They quote the value as written, including a lone sign.
    EXPECT_NE(m_console.text.find("Unable to parse gamepad mapping value - x3\n"), std::string::npos)
        << m_console.text;
    EXPECT_NE(m_console.text.find("Unable to parse gamepad mapping value - +\n"), std::string::npos);
}

TEST_F(GamepadMappingTest, SignsAndTheTildeSetTheModifier)
{
    SGamepadMapping* mapping =
        SGamepadMapping::CreateFromString("G,Pad,lefty:a1~,righty:a12~,dpup:-a1,dpdown:+a3,a:h2.4,b:b1");
    // An ASSERT, since the lines below dereference the mapping.
    ASSERT_NE(mapping, nullptr);
    const SGamepadEntry& lefty = mapping->m_entries[eGP_lefty];
    EXPECT_EQ(lefty.kind, kGPEntryAxis);
    EXPECT_EQ(lefty.index, 1);
    EXPECT_EQ(lefty.modifier, kGPModInverted);
    // The '~' is seen only right after a one-digit index.
    EXPECT_EQ(mapping->m_entries[eGP_righty].index, 12);
    // In "a12~" the character after the first digit is '2', so no modifier is set, although the
    // index is still read whole as 12.
    EXPECT_EQ(mapping->m_entries[eGP_righty].modifier, 0);
    EXPECT_EQ(mapping->m_entries[eGP_dpup].modifier, kGPModNegative);
    EXPECT_EQ(mapping->m_entries[eGP_dpdown].modifier, kGPModPositive);
    EXPECT_EQ(mapping->m_entries[eGP_a].hatMask, 4);
    // A hat mask of -1 marks an entry that is not a hat; 0 would not do, because "h1" yields a
    // real mask of 0.
    EXPECT_EQ(mapping->m_entries[eGP_b].hatMask, -1);
    EXPECT_EQ(mapping->m_entries[eGP_x].kind, kGPEntryNone);
    EXPECT_EQ(mapping->m_entries[eGP_x].index, -1);
    EXPECT_EQ(mapping->m_platform, kGPPlatformLinux);
    // A mapping parsed on its own is not owned by the database, so GamepadMapping_FreeDatabase
    // would not release it and the test must.
    EXPECT_FALSE(mapping->m_databaseOwned);
    delete mapping;
}

TEST_F(GamepadMappingTest, TextsAddEveryMappingLineAndNameTheOnesThatDoNotParse)
{
    // The text mixes "\r\n", "\n" and a lone "\r" as line ends. The run of breaks after One gives
    // no empty lines, '#' lines are skipped silently even when shaped like a mapping, and the last
    // line needs no break. That leaves One, Two and Three.
    const std::string text =
        "\r\n# comment\r\nA,One,a:b0,\r\n\r\n\nB,Two,bogus\rno commas here\n#,x,a:b1\nC,Three,";
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(text.data(), int64_t(text.size())), 3);
    std::string names;
    for (const SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->m_pNext)
    {
        names += m->m_pName;
        names += m->m_databaseOwned ? "+ " : "- ";
    }
    // New mappings go in at the head of the list, so the walk meets the last line first. The '+'
    // shows that the database owns them.
    EXPECT_EQ(names, "Three+ Two+ One+ ");
    // The leading line break gives one empty line.
    EXPECT_EQ(m_console.text,
              "Unable to parse mapping string - \nUnable to parse mapping string - no commas here\n");
    // Null text adds nothing, whatever length comes with it.
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(nullptr, 10), 0);
}

TEST_F(GamepadMappingTest, TheBuiltInTextAddsItsMappingLines)
{
    // The count is tied to the built-in text: adding or removing a mapping line there means
    // changing the 9 here. The empty console below shows that no line failed to parse.
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(pGameControllDB, g_GameControllDBLength), 9);
    EXPECT_EQ(m_console.text, "");
    SGamepadMapping* nimbus = nullptr;
    // This is a Mac mapping, which FindFromGUID does not return on this platform, so the list is
    // walked by name instead.
    for (SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->m_pNext)
        if (std::string(m->m_pName) == "SteelSeries Nimbus") nimbus = m;
    ASSERT_NE(nimbus, nullptr);
    EXPECT_EQ(nimbus->m_platform, kGPPlatformMac);
    EXPECT_EQ(nimbus->m_entries[eGP_righty].modifier, kGPModInverted);
    ASSERT_NE(SGamepadMapping::FindFromGUID(kXbox360Guid), nullptr);
    EXPECT_STREQ(SGamepadMapping::FindFromGUID(kXbox360Guid)->m_pName, "Xbox 360 Controller");
}

TEST_F(GamepadMappingTest, TheNewestMappingOfThisPlatformIsFoundWhateverTheCase)
{
    const uint8_t guid[16] = {0xab, 0xcd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xff};
    // The same GUID as text, two hex digits to a byte: 0xab is "ab" and 1 is "01".
    const std::string digits = "abcd000102030405060708090a0b0cff";
    std::string upper = digits;
    for (char& c : upper)
        c = char(std::toupper(c));
    auto add = [](const std::string& line)
    { return SGamepadMapping::CreateFromFileAsString(line.data(), int64_t(line.size())); };
    // The upper-case digits are found through the raw bytes, so the letter case of the stored GUID
    // does not matter.
    ASSERT_EQ(add(upper + ",Older,platform:linux,\n"), 1);
    ASSERT_NE(SGamepadMapping::FindFromGUID(guid), nullptr);
    EXPECT_STREQ(SGamepadMapping::FindFromGUID(guid)->m_pName, "Older");
    // Later additions win; other platforms' mappings are never found here.
    ASSERT_EQ(add(digits + ",Newer,platform:linux,\n" + digits + ",Mac,platform:Mac OS X,\n" + digits +
                  ",Windows,platform:Windows,\n"),
              3);
    EXPECT_STREQ(SGamepadMapping::FindFromGUID(guid)->m_pName, "Newer");
    const uint8_t other[16] = {1};
    EXPECT_EQ(SGamepadMapping::FindFromGUID(other), nullptr);
}

TEST_F(GamepadMappingTest, AFillReplacesTheLastAndTheGamesEndEmptiesTheDatabase)
{
    auto count = []
    {
        int n = 0;
        for (const SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->m_pNext)
            ++n;
        return n;
    };
    GamepadMapping_LoadDatabase();
    const int filled = count();
    // Without this check an empty fill would pass the comparison below as 0 equal to 0.
    ASSERT_GT(filled, 0);
    // Every game start registers the families again, and with them fills the database: a second
    // start in one process doubled every mapping, and the next start again.
    GamepadMapping_LoadDatabase();
    EXPECT_EQ(count(), filled);
    IO_Quit();
    EXPECT_EQ(count(), 0);
}

TEST_F(GamepadMappingTest, TheVariableBeatsTheFileWhichBeatsTheBuiltInText)
{
    // These are the digits of kXbox360Guid, which the built-in text also maps, so all three
    // sources compete for one lookup.
    const std::string digits = "030000005e0400008e02000014010000";
    m_save.WriteFile("gamecontrollerdb.txt", digits + ",From File,a:b3,platform:linux,\n");
    setenv("SDL_GAMECONTROLLERCONFIG", (digits + ",From Environment,a:b4,platform:linux,").c_str(), 1);
    // The order of the cases matters: a source taken away is not put back, so each case leaves the
    // next source in line to win.
    const struct
    {
        bool variable, file;
        const char* name;
    } cases[] = {
        {true, true, "From Environment"},
        {false, true, "From File"},
        {false, false, "Xbox 360 Controller"},
    };
    for (const auto& c : cases)
    {
        if (!c.variable) unsetenv("SDL_GAMECONTROLLERCONFIG");
        if (!c.file) std::remove((m_save / "gamecontrollerdb.txt").c_str());
        // Emptied first, so that the mapping found can come from this fill alone.
        GamepadMapping_FreeDatabase();
        GamepadMapping_LoadDatabase();
        const SGamepadMapping* found = SGamepadMapping::FindFromGUID(kXbox360Guid);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->m_pName, c.name);
        EXPECT_TRUE(found->m_databaseOwned);
    }
    // The bundle's file serves when the save area has none.
    m_bundle.WriteFile("gamecontrollerdb.txt", digits + ",From Bundle,platform:linux,\n");
    GamepadMapping_FreeDatabase();
    GamepadMapping_LoadDatabase();
    EXPECT_STREQ(SGamepadMapping::FindFromGUID(kXbox360Guid)->m_pName, "From Bundle");
}

TEST_F(GamepadMappingTest, HostileTextParsesCleanly)
{
    // A megabyte of commas: the first two end an empty GUID and an empty name, and the rest adds
    // no control. With no line break it counts as a single mapping.
    const std::string commas(1 << 20, ',');
    EXPECT_EQ(Reprinted(commas), ",,platform:linux,");
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(commas.data(), int64_t(commas.size())), 1);
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(35);
    for (int round = 0; round < 64; ++round)
    {
        std::string bytes(size_t(random() % 4096), '\0');
        for (char& c : bytes)
            c = "ab,:h~+-.0123456789\r\n#\xff\x00"[random() % 22];
        // The same bytes go in twice, split into lines and then as one line that is also printed
        // back. The results are not checked: the point is that the calls return.
        SGamepadMapping::CreateFromFileAsString(bytes.data(), int64_t(bytes.size()));
        Reprinted(bytes);
    }
    const uint8_t guid[16] = {};
    // Searches whatever mappings the random rounds left in the database; here too the result does
    // not matter.
    SGamepadMapping::FindFromGUID(guid);
}
} // namespace
