// The input tables scenario: input posted to SDL's queue in the game's first step reaches the
// window's handlers through the shell's pump; the second step prints the engine input state.
#include <sstream>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Linux_Runner/Host/Host.h"
#include "support/InputScenario.h"
#include "twin/TwinScenarios.h"

void Twin_TablesStep()
{
    static int step = 0;
    switch (++step)
    {
    case 1:
        InputScenario::PostTableInput(Host_PostInput);
        break;
    case 2:
    {
        std::istringstream lines(InputScenario::DescribeInput());
        for (std::string line; std::getline(lines, line);)
            Twin_Print("%s", line.c_str());
        break;
    }
    default:
        New_Room = ROOM_END_GAME;
        break;
    }
}
