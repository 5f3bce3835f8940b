// Registration of the platform-service family: its rows in a fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Quixal.h"
#include "support/GoldenRows.h"

TEST(QuixalRegistration, MatchesTheGoldenTable)
{
    std::vector<std::string> expected;
    for (const std::string& line : GoldenLines("tests/Files/Function/Platform/QuixalRows.golden"))
        expected.push_back(line.substr(line.find(' ') + 1)); // the offset column
    FINALIZE_Code_Function();
    InitQuixalFunctions();
    EXPECT_EQ(RegisteredRows(0, false), expected);
    // Two names of one built-in share its routine.
    EXPECT_EQ(the_functions[Function_Find("display_set_gui_maximise")].routine,
              the_functions[Function_Find("display_set_gui_maximize")].routine);
    FINALIZE_Code_Function();
}
