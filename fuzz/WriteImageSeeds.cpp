// Writes the image fuzz target's seeds into the folder named by the first argument.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/ImageFuzz.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    int n = 0;
    for (const std::vector<uint8_t>& seed : ImageFuzz_Seeds())
    {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        if (!out) return 1;
    }
    return 0;
}
