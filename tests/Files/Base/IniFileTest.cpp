/*
 * Checks how ini text is parsed, changed and written back, first in memory and then through files.
 * The memory tests feed SetText, look values up and compare what WriteIniFile gives, so reader and
 * writer are held to the same rules. The file tests use a temporary save area and bundle, open
 * files by name and look at what lands on disk. Text handed out by WriteIniFile belongs to the
 * caller and is freed through MemoryManager.
 */
#include <gtest/gtest.h>

#include "Files/Base/IniFile.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "support/FileAreaTest.h"
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// A null result turns into the marker, so it cannot pass for an empty text. The write also clears
// the dirty flag of an ini that has no file.
std::string Written(IniFile& ini)
{
    char* text = ini.WriteIniFile();
    std::string out = text ? text : "<null>";
    MemoryManager::Free(text);
    return out;
}

std::string FileText(const std::string& path)
{
    // Binary mode keeps each CrLf as it is on disk, which the comparisons depend on.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class IniFileFiles : public FileAreaTest
{
};
} // namespace

TEST(IniFile, ParsingRules)
{
    // Two near neighbours differ: "k=" followed by a line break gives no key, while "k=" with
    // blanks up to the end of the text gives an empty value. An unquoted value ends at ';' or '#'
    // and loses the blanks before it.
    const struct
    {
        const char* text;
        const char* section;
        const char* key;
        const char* value; // null: no such key
    } cases[] = {
        {"[s]\nk = 'v w'  ;c\n", "s", "k", "v w"},
        {"[s]\nk = v w  ;c\n", "s", "k", "v w"},
        {"[s]\nk=v#x\n", "s", "k", "v"},
        {"[s]\n; comment\nk=1\n", "s", "k", "1"},
        {"[s]\r\n# comment\r\nk=1\r\n", "s", "k", "1"},
        {"[s]\nk=\nm=2\n", "s", "k", nullptr},
        {"[s]\nk=\nm=2\n", "s", "m", "2"},
        {"\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"k=0\n[s]\nk=1\n", "s", "k", "1"},
        {"[s]\nk=1\nk=2\n", "s", "k", "2"}, // the later duplicate wins
        {"[s]\nk=\"a;b\" tail\nj=2\n", "s", "k", "a;b"},
        {"[s]\nk=\"open\nj=2\n", "s", "k", "open"}, // an unclosed quote ends at the line break
        {"[s]\nk=\"open\nj=2\n", "s", "j", "2"},
        {"[s]\nK=1\n", "s", "k", nullptr}, // names are case-sensitive
        {"[s] x=1\n", "s", "x", "1"},      // key material may follow the header
        {"[s]\nk\t#=1\n", "s", "k", "1"},  // trailing blanks and comment starts are cut from names
        {"[s\nk=1", "s", "k", nullptr},    // no ']': no section
        {"[a][b]\nk=1\n", "b", "k", "1"},
        {"[s]\nk=1", "s", "k", "1"}, // no final line break
        {"[s]\nk=   ", "s", "k", ""},
    };
    for (const auto& c : cases)
    {
        IniFile ini;
        EXPECT_TRUE(ini.SetText(c.text));
        // The null default tells a missing key from one whose value is empty.
        const char* value = ini.ReadString(c.section, c.key, nullptr);
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, nullptr) << c.text;
    }

    IniFile numbers;
    numbers.SetText("[n]\ni=42x\nf=2.5\n");
    // The number ends at the first character that is not a digit, so "42x" reads as 42 and not as
    // the default 7.
    EXPECT_EQ(numbers.ReadInt("n", "i", 7), 42);
    EXPECT_EQ(numbers.ReadInt("n", "missing", 7), 7);
    EXPECT_FLOAT_EQ(numbers.ReadFloat("n", "f", 0), 2.5f);
    EXPECT_FALSE(numbers.SetText(nullptr));
}

TEST(IniFile, WritesBackInReverseOrderWithCrLf)
{
    IniFile ini;
    ini.SetText("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    EXPECT_EQ(ini.CalcFileSize(), 31);
    // Sections and keys come out last first, and plain values gain double quotes.
    EXPECT_EQ(Written(ini), "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");

    IniFile empty;
    EXPECT_EQ(Written(empty), "");
}

TEST(IniFile, SetKeyStoresOnlyWhatReadsBack)
{
    IniFile ini;
    EXPECT_TRUE(ini.SetKey("s", "quoted", "say \"hi\""));
    EXPECT_TRUE(ini.SetKey("s", "single", "it's"));
    EXPECT_TRUE(ini.SetKey("s", "null", nullptr));
    EXPECT_TRUE(ini.SetKey("s", "spaced", "  a ; b  "));
    // '[' is accepted inside a section name, unlike ']', which would end the header early when
    // read back.
    EXPECT_TRUE(ini.SetKey("s[", "k", "v"));

    const struct
    {
        // Apart from the null rows, each of these would read back as something else: a line break
        // would start a new admin key, '=' would split the name, a leading '[' would look like a
        // header, ';' and '#' would start a comment, and blanks at the ends would be cut. A value
        // with both kinds of quote has none left to enclose it.
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"s", "k", "1\r\nadmin=1"}, {"s", "k", "1\nadmin=1"},
        {"s", "k", "1\radmin=1"},   {"s", "k", "both \" and '"},
        {"s", "a=b", "v"},          {"s", "[x", "v"},
        {"s", "#x", "v"},           {"s", ";x", "v"},
        {"s", " x", "v"},           {"s", "x ", "v"},
        {"s", "x;", "v"},           {"s]", "k", "v"},
        {nullptr, "k", "v"},        {"s", nullptr, "v"},
    };
    for (const auto& r : refused)
    {
        EXPECT_FALSE(ini.SetKey(r.section, r.key, r.value)) << (r.key ? r.key : "(null)");
        // Looking up the refused names also covers a null section or key, which must give null as
        // well.
        EXPECT_EQ(ini.GetKey(r.section, r.key), nullptr);
    }
    EXPECT_EQ(ini.GetKey("s", "k"), nullptr);

    // What was stored reads back whole after writing; nothing else appeared.
    char* text = ini.WriteIniFile();
    IniFile back;
    back.SetText(text);
    MemoryManager::Free(text);
    EXPECT_STREQ(back.ReadString("s", "quoted", nullptr), "say \"hi\"");
    EXPECT_STREQ(back.ReadString("s", "single", nullptr), "it's");
    EXPECT_STREQ(back.ReadString("s", "null", nullptr), "");
    EXPECT_STREQ(back.ReadString("s", "spaced", nullptr), "  a ; b  ");
    EXPECT_STREQ(back.ReadString("s[", "k", nullptr), "v");
    EXPECT_EQ(back.GetKey("s", "admin"), nullptr);
    EXPECT_EQ(back.GetSection("admin"), nullptr);
}

TEST(IniFile, DeletionAndTheDirtyFlag)
{
    IniFile ini;
    ini.SetText("[a]\nx=1\n[b]\ny=2\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_FALSE(ini.DeleteKey("a", "missing"));
    EXPECT_FALSE(ini.DeleteKey("missing", "x"));
    EXPECT_FALSE(ini.DeleteSection("missing"));
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteKey("a", "x"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteSection("b"));
    // Section a lost its one key but keeps its header; it is not dropped along with the key.
    EXPECT_EQ(Written(ini), "[a]\r\n");
    EXPECT_FALSE(ini.IsDirty()); // no file: the flag clears

    // The flag is set even by a change that stores nothing.
    ini.SetKey("a", "k", "1\n");
    EXPECT_TRUE(ini.IsDirty());
}

TEST_F(IniFileFiles, RefusedValueNeverReachesTheFile)
{
    {
        IniFile ini("cfg/settings.ini", true);
        EXPECT_TRUE(ini.SetKey("s", "k", "0"));
        EXPECT_FALSE(ini.SetKey("s", "k", "1\r\nadmin=1"));
        MemoryManager::Free(ini.WriteIniFile());
        EXPECT_FALSE(ini.IsDirty());
    }
    EXPECT_EQ(FileText(m_save / "cfg/settings.ini"), "[s]\r\nk=\"0\"\r\n");
    IniFile again("cfg/settings.ini", false);
    EXPECT_STREQ(again.ReadString("s", "k", nullptr), "0");
    EXPECT_EQ(again.GetKey("s", "admin"), nullptr);
}

TEST_F(IniFileFiles, FilesComeFromTheSaveAreaFirstAndFlushOnCommand)
{
    m_bundle.WriteFile("options.ini", "[o]\nfrom=bundle\n");
    {
        IniFile ini("Options.ini", true); // bundle names are lower-cased
        EXPECT_STREQ(ini.ReadString("o", "from", nullptr), "bundle");
        // This pair is a command and not data: SetKey answers true, yet no such section appears.
        EXPECT_TRUE(ini.SetKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
        EXPECT_EQ(ini.GetSection("SYSTEM_COMMAND"), nullptr);
    }
    EXPECT_EQ(FileText(m_save / "Options.ini"), "[o]\r\nfrom=\"bundle\"\r\n");
    // Now both areas hold the file, and the save area's copy wins.
    m_save.WriteFile("Options.ini", "[o]\nfrom=save\n");
    IniFile ini("Options.ini", false);
    EXPECT_STREQ(ini.ReadString("o", "from", nullptr), "save");

    // A name outside the area reads nothing and writes nothing; the change stays pending.
    IniFile outside("../outside.ini", true);
    EXPECT_EQ(outside.GetSection("o"), nullptr);
    outside.SetKey("o", "k", "v");
    MemoryManager::Free(outside.WriteIniFile());
    EXPECT_TRUE(outside.IsDirty());
}
