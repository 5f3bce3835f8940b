// CSV files into grids: row counting and splitting, columns from the first row, the quote rules,
// the save-then-bundle lookup and the path policy, and hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Support/CSV.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "support/FileAreaTest.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// A grid handle table for the loader: handles are indexes, every grid is deleted at the end.
struct FakeGridTable
{
    static inline std::vector<CDS_Grid*> grids;
    static inline bool refuse = false;
    ScopedOverride<CSV_GridTableHooks> m_hooks{g_CSVGridTableHooks};

    FakeGridTable()
    {
        grids.clear();
        refuse = false;
        g_CSVGridTableHooks = CSV_GridTableHooks{
            [](CDS_Grid* grid)
            {
                if (refuse) return -1;
                grids.push_back(grid);
                return int32_t(grids.size()) - 1;
            },
            [](int32_t h) { return h >= 0 && h < int32_t(grids.size()) ? grids[size_t(h)] : nullptr; },
        };
    }
    ~FakeGridTable()
    {
        for (CDS_Grid* grid : grids)
            delete grid;
        grids.clear();
    }
};

// Row by row: strings in brackets, other cells by their value (a new grid's cells are the real
// 0); cells joined with '|', rows with " / ".
std::string Cells(const CDS_Grid* grid)
{
    if (!grid) return "<no grid>";
    std::string out;
    for (int32_t y = 0; y < grid->GetHeight(); ++y)
    {
        if (y) out += " / ";
        for (int32_t x = 0; x < grid->GetWidth(); ++x)
        {
            const RValue* cell = grid->CellAt(x, y);
            if (x) out += "|";
            out += KIND_RValue(cell) == VALUE_STRING ? "[" + Shown(cell) + "]" : Shown(cell);
        }
    }
    return out;
}

class CSVFiles : public FileAreaTest
{
protected:
    // The grid LoadCSV makes from `name`, shown; "-1" when it gives -1.
    std::string Loaded(const std::string& name)
    {
        const int32_t handle = LoadCSV(name.c_str());
        if (handle < 0) return std::to_string(handle);
        return Cells(g_CSVGridTableHooks.findGrid(handle));
    }
    FakeGridTable m_table;
};
} // namespace

TEST_F(CSVFiles, FilesBecomeGrids)
{
    using namespace std::string_literals;
    const struct
    {
        std::string file;
        const char* grid;
    } cases[] = {
        // Rows: a final LF adds an empty row, CR LF does not.
        {"a,b\nc,d", "[a]|[b] / [c]|[d]"},
        {"a,b\nc,d\n", "[a]|[b] / [c]|[d] / []|0"},
        {"a,b\r\nc,d\r\n", "[a]|[b] / [c]|[d]"},
        {"a,b\r\nc,d\r", "[a]|[b] / [c]|[d]"},
        {"a\rb\r", "[a] / [b]"},
        // Blank lines: counted after LF, left as created; not counted after CR.
        {"a\n\nb", "[a] / [b] / 0"},
        {"\na", "[a] / 0"},
        {"a\r\n\r\nb", "[a] / [b]"},
        {"a\n\r\nb", "[a] / [b] / 0"},
        {"\n", "[] / 0"},
        {"\r\n", "[]"},
        // Columns from the first row: longer rows are cut, shorter ones leave cells as created.
        {"a,b,c\nd\ne,f,g,h", "[a]|[b]|[c] / [d]|0|0 / [e]|[f]|[g]"},
        {"a\nb,c", "[a] / [b]"},
        {"a,,c\n,,\n", "[a]|[]|[c] / []|[]|[] / []|0|0"},
        {"1,2", "[1]|[2]"},
        // Quoting.
        {"\"x,y\",z", "[x,y]|[z]"},
        {"\"x\"\"y\",z", "[x\"y]|[z]"},
        {"a\"b\"c", "[ab\"c]"},
        {"a\"b", "[ab]"},
        {"a\"b,c\"d", "[ab]|[c\"d]"}, // a held quote waits across fields of its row
        {"\"\",x", "[]|[x]"},
        {"x,\"\"", "[x]|[]"},
        {"\"open,x\nb,c", "[open,x] / [b]"}, // an unclosed quote runs to the end of its line
        {"a,\"b\nc,d", "[a]|[b] / [c]|[d]"},
        // The text ends at its first NUL byte.
        {"a,b\0c\nd"s, "[a]|[b]"},
        {""s, "-1"},
        {"\0a,b"s, "-1"},
    };
    for (const auto& c : cases)
    {
        m_save.WriteFile("case.csv", c.file);
        EXPECT_EQ(Loaded("case.csv"), c.grid) << testing::PrintToString(c.file);
    }
}

TEST_F(CSVFiles, SaveAreaFirstThenBundle)
{
    m_save.WriteFile("both.csv", "save");
    m_bundle.WriteFile("both.csv", "bundle");
    m_bundle.WriteFile("data/my_items.csv", "sword,1");
    EXPECT_EQ(Loaded("both.csv"), "[save]");
    // Bundle names are lower-cased with spaces as '_'.
    EXPECT_EQ(Loaded("Data/My Items.CSV"), "[sword]|[1]");
    EXPECT_EQ(Loaded("missing.csv"), "-1");
    EXPECT_EQ(LoadCSV(nullptr), -1);
    EXPECT_EQ(FakeGridTable::grids.size(), 2u); // failures make no grid
    EXPECT_EQ(g_LastFileSize, 7);
}

TEST_F(CSVFiles, NamesLeavingTheirAreaFail)
{
    TempFolder beside;
    beside.WriteFile("outside.csv", "secret");
    const std::string besideName = std::filesystem::path(beside.Path()).filename().string();
    m_save.WriteFile("in.csv", "in");
    m_save.WriteFile("sub/deep.csv", "deep");
    const struct
    {
        std::string name;
        const char* grid;
    } cases[] = {
        {"in.csv", "[in]"},
        {"sub/deep.csv", "[deep]"},
        {"sub\\deep.csv", "[deep]"},
        {"sub/../in.csv", "[in]"},
        {m_save / "sub/deep.csv", "[deep]"},
        {"..", "-1"},
        {"../" + besideName + "/outside.csv", "-1"},
        {"a/../../" + besideName + "/outside.csv", "-1"},
        {"sub/../../../" + besideName + "/outside.csv", "-1"},
        {beside / "outside.csv", "-1"},
        {"..\\" + besideName + "\\outside.csv", "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Loaded(c.name), c.grid) << c.name;
}

TEST_F(CSVFiles, HostileFilesStayBounded)
{
    // One huge field, and a huge first row: each a grid as large as the file says.
    m_save.WriteFile("long.csv", std::string(4 << 20, 'x'));
    const int32_t longField = LoadCSV("long.csv");
    ASSERT_GE(longField, 0);
    EXPECT_EQ(RValue_Text(g_CSVGridTableHooks.findGrid(longField)->CellAt(0, 0)), std::string(4 << 20, 'x'));
    m_save.WriteFile("wide.csv", std::string(1 << 18, ','));
    const int32_t wide = LoadCSV("wide.csv");
    ASSERT_GE(wide, 0);
    EXPECT_EQ(g_CSVGridTableHooks.findGrid(wide)->GetWidth(), (1 << 18) + 1);

    // A long first row over many line ends would claim far more cells than the file has bytes:
    // 10^8 cells (1.6 GB) from 20 KB, and 4 x 10^10 from 400 KB.
    m_save.WriteFile("claim.csv", std::string(10000, ',') + std::string(10000, '\n'));
    EXPECT_EQ(LoadCSV("claim.csv"), -1);
    m_save.WriteFile("claim.csv", std::string(200000, ',') + std::string(200000, '\n'));
    EXPECT_EQ(LoadCSV("claim.csv"), -1);
    // Quotes that never close, quotes alone, line ends alone.
    m_save.WriteFile("quotes.csv", std::string(100000, '"'));
    EXPECT_EQ(Loaded("quotes.csv").size(), 49999u + 2);
    m_save.WriteFile("ends.csv", std::string(100000, '\n'));
    const int32_t ends = LoadCSV("ends.csv");
    ASSERT_GE(ends, 0);
    EXPECT_EQ(g_CSVGridTableHooks.findGrid(ends)->GetHeight(), 100001);

    // A refused registration leaves nothing behind; so does a missing table.
    FakeGridTable::refuse = true;
    EXPECT_EQ(LoadCSV("quotes.csv"), -1);
    g_CSVGridTableHooks = CSV_GridTableHooks::Default();
    EXPECT_EQ(LoadCSV("quotes.csv"), -1);
}

TEST_F(CSVFiles, TheStepsWorkAlone)
{
    EXPECT_EQ(_CountLinesInText(nullptr), 0);
    EXPECT_EQ(_CountLinesInText(""), 0);
    EXPECT_EQ(_CountLinesInText("a\nb\n"), 3);
    EXPECT_EQ(_CountLinesInText("a\r\nb\r\n"), 2);
    EXPECT_EQ(_GetNumEntriesInLine(nullptr), 0);
    EXPECT_EQ(_GetNumEntriesInLine("\"a,b\",c,\"d"), 3);

    char empty[] = "";
    char text[] = "a,b\n\nc\n";
    EXPECT_EQ(_BuildLineList(nullptr, 3), nullptr);
    EXPECT_EQ(_BuildLineList(empty, 3), nullptr);
    EXPECT_EQ(_BuildLineList(text, 0), nullptr);
    char** lines = _BuildLineList(text, 4);
    ASSERT_NE(lines, nullptr);
    EXPECT_STREQ(lines[0], "a,b");
    EXPECT_STREQ(lines[1], "c");
    EXPECT_STREQ(lines[2], "");
    EXPECT_EQ(lines[3], nullptr);

    FakeGridTable::grids.push_back(new CDS_Grid(2, 4));
    EXPECT_FALSE(_PopulateDSGrid(lines, 4, 1, 0));
    EXPECT_TRUE(_PopulateDSGrid(lines, 4, 0, 0));
    EXPECT_EQ(Cells(FakeGridTable::grids[0]), "[a]|[b] / [c]|0 / []|0 / 0|0");
    MemoryManager::Free(lines);

    CDS_Grid* grid = FakeGridTable::grids[0];
    AddStringToGrid(grid, 2, 0, "x");
    AddStringToGrid(grid, 0, -1, "x");
    AddStringToGrid(grid, 1, 1, nullptr);
    AddStringToGrid(nullptr, 0, 0, "x");
    AddStringToGrid(grid, 1, 3, "y");
    EXPECT_EQ(Cells(grid), "[a]|[b] / [c]|0 / []|0 / 0|[y]");
}
