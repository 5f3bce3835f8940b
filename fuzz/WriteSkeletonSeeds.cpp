// Writes the skeleton fuzz seeds into a folder: skeleton_seeds <folder> <source folder>.
#include "support/SkeletonFuzz.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <corpus folder> <source folder>\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const std::vector<uint8_t>& seed : SkeletonFuzz_Seeds(argv[2]))
    {
        // An empty seed ends the run with 1; the seeds written before it stay in the folder.
        if (seed.empty()) return 1;
        std::ofstream file(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
        // A file that could not be opened leaves the stream failed through the write, so this
        // check catches that too.
        if (!file) return 1;
    }
    return 0;
}
