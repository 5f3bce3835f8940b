// Registration of the maths family: its rows in a fixed order, ahead of the other families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Math.h"
#include "support/GoldenRows.h"

TEST(MathRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitMathFunctions();
    const std::vector<std::string> expected = GoldenLines("tests/Files/Function/MathRows.golden");
    EXPECT_EQ(RegisteredRows(), expected);

    // In the whole table the family sits where the "Math.." row of the families puts it: before
    // the file family.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("is_bool");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Function_Find("angle_difference"), first + int(expected.size()) - 1);
    EXPECT_LT(Function_Find("angle_difference"), Function_Find("file_bin_open"));
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
