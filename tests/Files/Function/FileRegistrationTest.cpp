// Registration of the file built-ins: 75 rows in a fixed order, between the action and the
// resource families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_File.h"
#include "support/GoldenRows.h"

TEST(FileRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitFileFunctions();
    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Function/FileRows.golden"));
    EXPECT_EQ(the_numb, 75);

    // In the whole table the family sits where the "File.." row of the families puts it.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("file_bin_open");
    ASSERT_GE(first, 0);
    EXPECT_EQ(Function_Find("load_csv"), first + 74);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
