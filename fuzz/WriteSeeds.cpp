// Writes the packer-built seed files of the data-file fuzz target into a folder.
//   fuzz_gamedata_seeds <folder>
#include <cstdio>
#include <string>

#include "support/WadFuzz.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_gamedata_seeds <folder>\n");
        return 1;
    }
    int index = 0;
    for (const auto& seed : WadFuzz_Seeds())
    {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(index++) + ".ios";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size())
        {
            std::fprintf(stderr, "fuzz_gamedata_seeds: cannot write %s\n", path.c_str());
            if (file) std::fclose(file);
            return 1;
        }
        std::fclose(file);
    }
    return 0;
}
