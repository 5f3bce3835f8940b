// Entry point shared by every test executable: the runner's services and the host's window
// installed as the runner's start-up installs them, then the tests.
#include <gtest/gtest.h>

#include "Files/Run/Run_Hooks.h"
#include "Linux_Runner/Shell.h"

int main(int argc, char** argv)
{
    Run_InstallHooks();
    Shell_InstallWindowHost();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
