// Entry point shared by every test executable: the runner's services installed as start-up
// installs them, then the tests.
#include <gtest/gtest.h>

#include "Files/Run/Run_Hooks.h"

int main(int argc, char** argv)
{
    Run_InstallHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
