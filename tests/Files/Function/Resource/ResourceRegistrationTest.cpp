// Registration of the resource built-ins: the rows in a fixed order for each data layout and file
// version, each condition's rows at their places, right after the file family.
//
// The four golden files are generated from the table: run this test with QX_WRITE_GOLDEN=1 to
// write them afresh (after a merge of the table, say) and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/Header.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
struct Combination
{
    bool newerLayout;
    int32_t fileVersion;
    const char* file;
    const char* comment;
    size_t rows;
};

const Combination kCombinations[] = {
    {false, 700, "ResourceRowsOlder700.golden",
     "Older layout (g_isTarn clear), file version below 800: the object depth rows, room_set_view\n"
     "# and the older counts and alpha rows of the run-time sprite and background rows.",
     203},
    {false, 800, "ResourceRowsOlder800.golden",
     "Older layout (g_isTarn clear), file version 800 or above: the object depth rows,\n"
     "# room_set_view and the newer counts and unsupported rows of the run-time sprite and\n"
     "# background rows.",
     204},
    {true, 700, "ResourceRowsNewer700.golden",
     "Newer layout (g_isTarn set), file version below 800: the room viewport and camera rows, the\n"
     "# sprite speed rows, the texture rows, the sequence and animation-curve rows and the older\n"
     "# counts and alpha rows of the run-time sprite and background rows.",
     247},
    {true, 800, "ResourceRowsNewer800.golden",
     "Newer layout (g_isTarn set), file version 800 or above: the room viewport and camera rows,\n"
     "# the sprite speed rows, the texture rows, the sequence and animation-curve rows and the newer\n"
     "# counts and unsupported rows of the run-time sprite and background rows.",
     248},
};

std::vector<std::string> Registered(const Combination& c)
{
    ScopedOverride layout(g_isTarn, c.newerLayout);
    ScopedOverride version(g_fileVersion, c.fileVersion);
    FINALIZE_Code_Function();
    InitResourceFunctions();
    std::vector<std::string> rows = RegisteredRows();
    FINALIZE_Code_Function();
    return rows;
}

const std::string kFolder = "tests/Files/Function/Resource/";
} // namespace

TEST(ResourceRegistration, MatchesTheGoldenTableInEveryCombination)
{
    const char* write = std::getenv("QX_WRITE_GOLDEN");
    for (const Combination& c : kCombinations)
    {
        const std::vector<std::string> rows = Registered(c);
        if (write && std::string(write) == "1")
        {
            std::ofstream out(std::filesystem::path(QX_SOURCE_DIR) / (kFolder + c.file), std::ios::binary);
            out << "# The resource family's rows in registration order: id, name, registered count.\n# "
                << c.comment << "\n";
            for (const std::string& row : rows)
                out << row << "\n";
            continue;
        }
        EXPECT_EQ(rows, GoldenLines(kFolder + c.file)) << c.file;
        EXPECT_EQ(rows.size(), c.rows) << c.file;
    }
}

TEST(ResourceRegistration, FollowsTheFileFamily)
{
    // In the whole table the family follows the file family, and names sharing a routine stand
    // side by side.
    ScopedOverride layout(g_isTarn, false);
    ScopedOverride version(g_fileVersion, 700);
    // The whole table afresh: rows an earlier case registered would come first.
    ForgetRegisteredFunctions();
    Function_RegisterAll();
    const int first = Function_Find("asset_get_index");
    EXPECT_EQ(first, Function_Find("load_csv") + 1);
    EXPECT_EQ(Function_Find("asset_clear_tags"), first + int(kCombinations[0].rows) - 1);
    for (const char* pair : {"sound_delete", "object_name", "room_set_background_color", "sprite_name",
                             "background_name", "background_create_color", "font_name", "path_name"})
    {
        const int id = Function_Find(pair);
        EXPECT_EQ(the_functions[id].routine, the_functions[id + 1].routine) << pair;
    }
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
