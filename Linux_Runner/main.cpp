// Process entry of the runner: the game's compiled code is linked in, and its table is installed
// before the shell starts the run.
#include "Files/Run/Runner.h"
#include "Game/Generated/CodeTable.h"
#include "Linux_Runner/Shell.h"

int main(int argc, char** argv)
{
    g_CompiledCodeHooks.initLLVM = Game_InitLLVM;
    return Shell_Run(argc, argv);
}
