// Registration of the game built-ins: the rows in a fixed order for both data layouts (the newer
// without instance_create), right after the high-score family.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Game.h"

namespace
{
std::vector<std::string> Registered(bool newerLayout)
{
    FINALIZE_Code_Function();
    g_isTarn = newerLayout;
    InitGameFunctions();
    g_isTarn = false;
    std::vector<std::string> rows;
    for (int i = 0; i < the_numb; ++i)
        rows.push_back(std::string(the_functions[i].name) + " " + std::to_string(the_functions[i].argc));
    FINALIZE_Code_Function();
    return rows;
}
} // namespace

TEST(GameRegistration, MatchesTheGoldenTableInBothLayouts)
{
    std::ifstream golden(std::filesystem::path(QX_SOURCE_DIR) / "tests/Files/Function/Game/GameRows.golden");
    ASSERT_TRUE(golden.is_open());
    std::vector<std::string> older, newer;
    for (std::string line; std::getline(golden, line);)
    {
        if (line.empty() || line[0] == '#') continue;
        const std::string row = line.substr(line.find(' ') + 1);
        older.push_back(row);
        if (row != "instance_create 3") newer.push_back(row);
    }
    EXPECT_EQ(Registered(false), older);
    EXPECT_EQ(Registered(true), newer);
    EXPECT_EQ(older.size(), 100u);

    // In the whole table the family comes first after the high-score rows (which are none).
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    EXPECT_EQ(Function_Find("move_random"), 0);
    EXPECT_EQ(Function_Find("rectangle_in_circle"), 99);
    EXPECT_EQ(Function_Find("move_bounce"), Function_Find("move_bounce_solid") - 1);
    EXPECT_EQ(the_functions[Function_Find("move_bounce")].routine,
              the_functions[Function_Find("move_bounce_solid")].routine);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
