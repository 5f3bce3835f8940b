// Entry point shared by every test executable: the runner's services and the host's window
// installed as the runner's start-up installs them, then the tests. Runners the tests start run
// without a display or a sound card: SDL's offscreen video and dummy audio drivers, unless the
// caller chose others.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Files/Run/Run_Hooks.h"
#include "Linux_Runner/Shell.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Run_InstallHooks();
    Shell_InstallWindowHost();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
