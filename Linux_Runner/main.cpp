// Process entry of the runner.
#include <cstdio>

#include "Platform/Version.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("runner %s\n", Runner_VersionString());
    std::printf("usage: runner [-game <file.ios>] [-debugoutput <file>] [-output <file>] [options]\n");
    return 0;
}
