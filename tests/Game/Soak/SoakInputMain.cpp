// soak_input <seed> <frames> <file>: writes the soak's input of that seed (SoakInput.h) as a
// "-playback" file of that many frames, for scripts/soak.sh.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/Game/Soak/SoakInput.h"

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long long seed = argc == 4 ? std::strtoull(argv[1], &end, 10) : 0;
    const long frames = argc == 4 && end && !*end ? std::strtol(argv[2], &end, 10) : 0;
    if (argc != 4 || *end || frames < 1)
    {
        std::fprintf(stderr, "usage: soak_input <seed> <frames> <file>\n");
        return 2;
    }
    if (!Soak_Input(seed, int(frames)).Write(argv[3], int(frames)))
    {
        std::fprintf(stderr, "soak_input: %s not written\n", argv[3]);
        return 1;
    }
    return 0;
}
