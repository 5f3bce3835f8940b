// Process entry of the runner.
#include "Linux_Runner/Shell.h"

int main(int argc, char** argv)
{
    return Shell_Run(argc, argv);
}
