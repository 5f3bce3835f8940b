// Writes the seed files of the bytecode fuzz target into a folder: the bytecode sample's data
// file and that of each description given, named after it ("bytecode_nested.json" gives
// "bytecode_nested.ios"), so a finding's seed is known by its name.
//   fuzz_code_seeds <corpus folder> <source tree> [<description.json> ...]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/CodeFuzz.h"
#include "support/WadFuzz.h"

namespace
{
bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) std::fprintf(stderr, "fuzz_code_seeds: cannot write %s\n", path.c_str());
    return bool(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: fuzz_code_seeds <corpus folder> <source tree> [<description.json> ...]\n");
        return 1;
    }
    const std::string corpus = argv[1];
    std::string error;
    std::vector<uint8_t> bytes = CodeFuzz_Sample(argv[2], error);
    if (bytes.empty() || !WriteSeed(corpus + "/sample.ios", bytes))
    {
        std::fprintf(stderr, "fuzz_code_seeds: %s\n", error.c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i)
    {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (!WadFuzz_PackDescription(path, argv[2], bytes, error) ||
            !WriteSeed(corpus + "/" + name.substr(0, name.rfind('.')) + ".ios", bytes))
        {
            std::fprintf(stderr, "fuzz_code_seeds: %s %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    return 0;
}
