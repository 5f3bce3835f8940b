// Writes the network fuzz seeds into a folder: network_seeds <folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/NetworkFuzz.h"

// Numbers the seeds in list order as seed0, seed1 and so on, in a folder that must already exist.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const std::vector<uint8_t>& seed : NetworkFuzz_Seeds())
    {
        std::ofstream file(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        // A failed open also shows here, and seeds written before it stay.
        if (!file) return 1;
    }
    return 0;
}
