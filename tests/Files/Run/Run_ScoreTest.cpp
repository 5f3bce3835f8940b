#include <gtest/gtest.h>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Score.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Name = std::optional<std::string>; // nullopt: an entry without a name

struct Entry
{
    Name name;
    int score;
    bool operator==(const Entry&) const = default;
};
using Table = std::vector<Entry>;

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << "{" << (entry.name ? "\"" + *entry.name + "\"" : "null") << ", " << entry.score << "}";
}

Table Defaults()
{
    return Table(kHighScoreEntries, Entry{"<nobody>", 0});
}

Table Current()
{
    Table table;
    for (const HighScoreEntry& entry : g_hiScores)
        table.push_back({entry.name ? Name(entry.name) : std::nullopt, entry.score});
    return table;
}

void Word(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char(uint8_t(value >> shift));
}

// One entry of the file form, built here independently of the writer.
std::string EntryBytes(const Entry& entry)
{
    std::string out;
    if (!entry.name)
    {
        Word(out, 0);
        Word(out, 0);
        return out;
    }
    Word(out, uint32_t(entry.name->size()));
    out += *entry.name;
    out.append((4 - entry.name->size() % 4) % 4, '\xF0');
    Word(out, uint32_t(entry.score));
    return out;
}

// A whole file of `entries` whose length word holds the real size unless `stored` is given.
std::string FileBytes(const Table& entries, std::optional<uint32_t> stored = std::nullopt)
{
    std::string out = "HISC";
    Word(out, 0);
    for (const Entry& entry : entries)
        out += EntryBytes(entry);
    const uint32_t length = stored ? *stored : uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + size_t(i)] = char(uint8_t(length >> (8 * i)));
    return out;
}

class HighScoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        INITIALIZE_Score();
    }
    void TearDown() override
    {
        INITIALIZE_Score();
        LoadSave::SetSaveFolder(nullptr);
    }

    std::string FilePath() const { return m_save / "hiscore.dat"; }
    std::string FileText() const
    {
        std::ifstream file(FilePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void WriteFileText(const std::string& bytes) const
    {
        std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // Start-up as the runner does it: defaults first, then the file over them.
    Table LoadFrom(const std::string& bytes)
    {
        WriteFileText(bytes);
        INITIALIZE_Score();
        HighScore_InitLoad();
        EXPECT_FALSE(g_HighScore_Changed);
        return Current();
    }

    TempFolder m_save;
};

// The ten entries of a full file with names of every padding length.
const Table kFull = {
    {"alice", 900}, {"bo", 800},         {std::nullopt, 0}, {"", 600},        {"dave", 500},
    {"eve", 400},   {"fr\xC3\xA9", 300}, {"g", 200},        {"hhhhhhh", 100}, {"last", -5},
};

// kFull as read back: an empty name is stored with length 0, which reads as no name.
Table FullReadBack()
{
    Table table = kFull;
    table[3].name = std::nullopt;
    return table;
}

// The first `count` entries of kFull as read back, then defaults.
Table FirstOfFull(size_t count)
{
    Table table = Defaults();
    for (size_t i = 0; i < count; ++i)
        table[i] = FullReadBack()[i];
    return table;
}
} // namespace

TEST_F(HighScoreTest, Adding)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, int>> adds;
        std::vector<Entry> top; // the first entries afterwards; the rest stay defaults
        bool changed;
        int newIndex;
    } cases[] = {
        {"equal scores go after",
         {{"a", 50}, {"b", 70}, {"c", 50}},
         {{"b", 70}, {"a", 50}, {"c", 50}},
         true,
         2},
        {"equal to entry 1 becomes entry 2", {{"a", 9}, {"b", 9}}, {{"a", 9}, {"b", 9}}, true, 1},
        {"not above any entry", {{"a", 0}, {"b", -3}}, {}, false, -1},
        {"a null name stays null", {{nullptr, 5}}, {{std::nullopt, 5}}, true, 0},
        {"best first", {{"a", 1}, {"b", 3}, {"c", 2}}, {{"b", 3}, {"c", 2}, {"a", 1}}, true, 1},
    };
    for (const auto& c : cases)
    {
        INITIALIZE_Score();
        for (const auto& [name, score] : c.adds)
            HighScore_Add(name, score);
        Table expected = Defaults();
        std::copy(c.top.begin(), c.top.end(), expected.begin());
        EXPECT_EQ(Current(), expected) << c.what;
        EXPECT_EQ(g_HighScore_Changed, c.changed) << c.what;
        EXPECT_EQ(newind, c.newIndex) << c.what;
    }
}

TEST_F(HighScoreTest, AFullTableDropsItsLastEntry)
{
    for (int i = 1; i <= 10; ++i)
        HighScore_Add(std::to_string(i).c_str(), i * 10);
    g_HighScore_Changed = false;
    HighScore_Add("low", 10); // equal to the last entry: no place
    EXPECT_FALSE(g_HighScore_Changed);
    HighScore_Add("mid", 55);
    EXPECT_TRUE(g_HighScore_Changed);
    EXPECT_EQ(newind, 5);
    EXPECT_EQ(HighScore_Value(10), 20);
    const char* name = nullptr;
    HighScore_Name(name, 6);
    EXPECT_STREQ(name, "mid");
}

TEST_F(HighScoreTest, EntriesOutsideOneToTenGiveZeroAndNull)
{
    HighScore::SetAll(1, "first", 7);
    HighScore::SetAll(10, nullptr, 3); // a null name is stored as the empty text
    const struct
    {
        int n;
        const char* name;
        int score;
    } cases[] = {{1, "first", 7},  {10, "", 3},           {0, nullptr, 0},      {11, nullptr, 0},
                 {-1, nullptr, 0}, {INT_MIN, nullptr, 0}, {INT_MAX, nullptr, 0}};
    for (const auto& c : cases)
    {
        const char* name = "unset";
        HighScore_Name(name, c.n);
        EXPECT_EQ(name ? std::string(name) : "<null>", c.name ? c.name : "<null>") << c.n;
        EXPECT_EQ(HighScore_Value(c.n), c.score) << c.n;
        int score = -99;
        name = "unset";
        HighScore::GetAll(c.n, name, score);
        EXPECT_EQ(name ? std::string(name) : "<null>", c.name ? c.name : "<null>") << c.n;
        EXPECT_EQ(score, c.score) << c.n;
        EXPECT_EQ(HighScore::GetScore(c.n), c.score) << c.n;
    }
    HighScore::SetAll(0, "x", 1);
    HighScore::SetAll(11, "x", 1);
    EXPECT_EQ(Current()[0], (Entry{"first", 7}));
    EXPECT_FALSE(g_HighScore_Changed); // only adding marks the table
}

TEST_F(HighScoreTest, ClearUsesTheEmptyEntryNameAndKeepsTheChangedFlag)
{
    HighScore_Add("a", 5);
    RefString* nobody = HighScore_Nobody;
    HighScore_Nobody = new RefString("---");
    HighScore_Clear();
    EXPECT_EQ(Current(), Table(10, Entry{"---", 0}));
    EXPECT_TRUE(g_HighScore_Changed);
    HighScore_Nobody->dec();
    HighScore_Nobody = nullptr;
    HighScore_Clear();
    EXPECT_EQ(Current(), Table(10, Entry{"", 0}));
    HighScore_Nobody = nobody;
}

TEST_F(HighScoreTest, WritesTheFileFormAndReadsItBack)
{
    // Every padding length, an empty name, and a nameless entry whose score is not written.
    for (int i = 0; i < kHighScoreEntries; ++i)
    {
        QXFree(g_hiScores[i].name);
        g_hiScores[i] = {kFull[i].name ? QXStrDup(kFull[i].name->c_str()) : nullptr, kFull[i].score};
    }
    g_hiScores[2].score = 777;
    g_HighScore_Changed = true;
    FINALIZE_Score();
    EXPECT_FALSE(g_HighScore_Changed);
    EXPECT_EQ(FileText(), FileBytes(kFull));
    // The table went with the run (its names were kept until the next start filled it again).
    for (const HighScoreEntry& entry : g_hiScores)
        EXPECT_EQ(entry.name, nullptr);
    INITIALIZE_Score();
    HighScore_InitLoad();
    EXPECT_EQ(Current(), FullReadBack());
    EXPECT_FALSE(g_HighScore_Changed);

    // A name of 5 bytes takes 4 + 5 + 3 padding + 4 bytes; a nameless entry two zero words.
    EXPECT_EQ(FileText().substr(8, 16), std::string("\x05\0\0\0alice\xF0\xF0\xF0\x84\x03\0\0", 16));
    EXPECT_EQ(FileText().substr(8 + 16 + 12, 8), std::string(8, '\0'));
}

TEST_F(HighScoreTest, LongNamesAreWrittenCutTo256BytesOnACharacterBoundary)
{
    const std::string e = "\xC3\xA9"; // two bytes
    const struct
    {
        std::string name;
        std::string readBack;
    } cases[] = {
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(300, 'b'), std::string(256, 'b')},
        {std::string(255, 'c') + e + "d", std::string(255, 'c')}, // the cut would split the é
        {std::string(254, 'd') + e + "x", std::string(254, 'd') + e},
        {std::string(253, 'f') + "\xE2\x82\xAC" + "z", std::string(253, 'f') + "\xE2\x82\xAC"},
    };
    for (const auto& c : cases)
    {
        INITIALIZE_Score();
        HighScore_Add(c.name.c_str(), 10);
        HighScore_Add("next", 5);
        EXPECT_EQ(std::string(g_hiScores[0].name), c.name); // kept whole in memory
        FINALIZE_Score();
        INITIALIZE_Score();
        HighScore_InitLoad();
        Table expected = Defaults();
        expected[0] = {c.readBack, 10};
        expected[1] = {"next", 5}; // reading goes on past the long name
        EXPECT_EQ(Current(), expected) << c.name.size();
    }
}

TEST_F(HighScoreTest, AnUnchangedTableIsNotRewritten)
{
    // Trailing bytes a writer would never produce show whether the file was rewritten.
    const std::string original = FileBytes(kFull) + "trailing";
    EXPECT_EQ(LoadFrom(original), FullReadBack());
    FINALIZE_Score();
    HighScore_Clear(); // clearing alone does not mark the table
    FINALIZE_Score();
    EXPECT_EQ(FileText(), original);
    HighScore_Add("new", 1000);
    FINALIZE_Score();
    EXPECT_NE(FileText(), original);
}

TEST_F(HighScoreTest, TheFileIsReplacedWholeNeverWrittenInPlace)
{
    WriteFileText(FileBytes(kFull));
    // A second name for the old file: writing in place would change it too.
    fs::create_hard_link(FilePath(), m_save / "old.dat");
    HighScore_Add("new", 5000);
    FINALIZE_Score();
    std::ifstream old(m_save / "old.dat", std::ios::binary);
    std::stringstream oldText;
    oldText << old.rdbuf();
    EXPECT_EQ(oldText.str(), FileBytes(kFull));
    EXPECT_EQ(FileText().substr(0, 4), "HISC");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(m_save.Path()))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hiscore.dat", "old.dat"})); // no temporary left

    // When the rename cannot happen (a folder holds the name), the write fails quietly, nothing
    // is left behind and the table counts as saved.
    fs::remove(FilePath());
    fs::create_directory(FilePath());
    HighScore_Add("again", 6000);
    FINALIZE_Score();
    EXPECT_FALSE(g_HighScore_Changed);
    EXPECT_TRUE(fs::is_directory(FilePath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_save.Path()), fs::directory_iterator()), 2);
}

TEST_F(HighScoreTest, MissingOrForeignFilesLeaveTheDefaults)
{
    g_HighScore_Changed = true;
    HighScore_InitLoad(); // no file at all
    EXPECT_FALSE(g_HighScore_Changed);
    EXPECT_EQ(Current(), Defaults());
    const std::string full = FileBytes(kFull);
    const std::string cases[] = {
        "",
        "HISC",
        "HISC\x08\0\0",
        "hisc" + full.substr(4),
        FileBytes(kFull, uint32_t(full.size() + 1)), // stored length above the bytes read
        FileBytes(kFull, 0xFFFFFFFFu),
        FileBytes(kFull, 0x80000000u),
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(LoadFrom(bytes), Defaults()) << bytes.size();
}

TEST_F(HighScoreTest, ReadingStopsAtTheStoredLengthOrTheLastWholeEntry)
{
    const std::string full = FileBytes(kFull);
    std::vector<size_t> entryEnds; // file offset after each entry
    size_t at = 8;
    for (const Entry& entry : kFull)
        entryEnds.push_back(at += EntryBytes(entry).size());
    ASSERT_EQ(entryEnds.back(), full.size());

    for (size_t cut = 0; cut <= full.size(); ++cut)
    {
        const size_t whole =
            size_t(std::count_if(entryEnds.begin(), entryEnds.end(), [&](size_t end) { return end <= cut; }));
        // Truncated with its length word telling the truth: every whole entry is read.
        std::string truncated = full.substr(0, cut);
        if (cut >= 8)
            for (int i = 0; i < 4; ++i)
                truncated[4 + size_t(i)] = char(uint8_t(cut >> (8 * i)));
        EXPECT_EQ(LoadFrom(truncated), FirstOfFull(cut >= 8 ? whole : 0)) << "cut at " << cut;
        // Truncated with the full length word: the file is refused.
        if (cut < full.size())
        {
            EXPECT_EQ(LoadFrom(full.substr(0, cut)), Defaults()) << "cut at " << cut;
        }
        // Whole file, short length word: nothing past the stored length is read.
        if (cut >= 8)
        {
            EXPECT_EQ(LoadFrom(FileBytes(kFull, uint32_t(cut))), FirstOfFull(whole)) << cut;
        }
    }
}

TEST_F(HighScoreTest, DamagedNameLengthsStopReadingAtTheirEntry)
{
    const std::string head = FileBytes({kFull[0], kFull[1]}).substr(0, 8);
    const std::string firstTwo = EntryBytes(kFull[0]) + EntryBytes(kFull[1]);
    const struct
    {
        const char* what;
        std::string third; // the bytes from the third entry on
        size_t read;       // entries taken from the file
    } cases[] = {
        {"name length 257", std::string("\x01\x01\0\0", 4) + std::string(300, 'n'), 2},
        {"name length 2^31", std::string("\0\0\0\x80", 4) + std::string(64, 'n'), 2},
        {"name length 2^32 - 1", std::string("\xFF\xFF\xFF\xFF", 4) + std::string(64, 'n'), 2},
        {"name without end", std::string("\xC8\0\0\0", 4) + "short", 2},
        {"name without its score", std::string("\x04\0\0\0", 4) + "abcd", 2},
        {"length word cut", std::string("\x04\0", 2), 2},
        {"name of 256 bytes",
         std::string("\0\x01\0\0", 4) + std::string(256, 'k') + std::string("\x07\0\0\0", 4), 3},
    };
    for (const auto& c : cases)
    {
        std::string body = head + firstTwo + c.third;
        for (int i = 0; i < 4; ++i)
            body[4 + size_t(i)] = char(uint8_t(body.size() >> (8 * i)));
        Table expected = FirstOfFull(2);
        if (c.read == 3) expected[2] = {std::string(256, 'k'), 7};
        EXPECT_EQ(LoadFrom(body), expected) << c.what;
    }
}

TEST_F(HighScoreTest, AStoppedReadKeepsWhatTheLaterEntriesHeld)
{
    HighScore::SetAll(3, "earlier", 33);
    HighScore::SetAll(4, "later", 44);
    std::string body = FileBytes({kFull[0], kFull[1]}).substr(0, 8) + EntryBytes(kFull[0]) +
                       EntryBytes(kFull[1]) + std::string("\xFF\xFF\0\0", 4);
    body[4] = char(body.size());
    WriteFileText(body);
    HighScore_InitLoad();
    Table expected = FirstOfFull(2);
    expected[2] = {"earlier", 33};
    expected[3] = {"later", 44};
    EXPECT_EQ(Current(), expected);
}
