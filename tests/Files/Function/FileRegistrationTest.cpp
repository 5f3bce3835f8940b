// Registration of the file built-ins: 75 rows in a fixed order, between the action and the
// resource families.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_File.h"
#include "Files/Run/InitFunctions.h"

TEST(FileRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitFileFunctions();
    std::ifstream golden(std::filesystem::path(QX_SOURCE_DIR) / "tests/Files/Function/FileRows.golden");
    ASSERT_TRUE(golden.is_open());
    std::vector<std::string> expected, actual;
    for (std::string line; std::getline(golden, line);)
        if (!line.empty() && line[0] != '#') expected.push_back(line);
    for (int i = 0; i < the_numb; ++i)
        actual.push_back(std::to_string(i) + " " + the_functions[i].name + " " +
                         std::to_string(the_functions[i].argc));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(the_numb, 75);

    // In the whole table the family sits where the "File.." row of the families puts it.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    InitKSCFunctions();
    const int first = Function_Find("file_bin_open");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Function_Find("load_csv"), first + 74);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
