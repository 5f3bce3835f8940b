// Writes the seed files of the data-file fuzz target into a folder: the builder-made seeds and
// the data file of each description given, its sprite frames written into the frame folder first.
//   fuzz_gamedata_seeds <corpus folder> <frame folder> [<description.json> ...]
#include <cstdio>
#include <string>
#include <vector>

#include "support/WadFuzz.h"

namespace
{
bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) return false;
    if (!written) std::fprintf(stderr, "fuzz_gamedata_seeds: cannot write %s\n", path.c_str());
    return written;
}

// The description's file name without its folder and extension.
std::string Stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: fuzz_gamedata_seeds <corpus folder> <frame folder> [<description.json> ...]\n");
        return 1;
    }
    const std::string corpus = argv[1];
    int index = 0;
    for (const auto& seed : WadFuzz_Seeds())
        if (!WriteSeed(corpus + "/seed" + std::to_string(index++) + ".ios", seed)) return 1;

    std::string error;
    if (argc > 3 && !WadFuzz_WriteFrames(argv[2], error))
    {
        std::fprintf(stderr, "fuzz_gamedata_seeds: %s\n", error.c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i)
    {
        std::vector<uint8_t> bytes;
        if (!WadFuzz_PackDescription(argv[i], argv[2], bytes, error))
        {
            std::fprintf(stderr, "fuzz_gamedata_seeds: %s\n", error.c_str());
            return 1;
        }
        if (!WriteSeed(corpus + "/" + Stem(argv[i]) + ".ios", bytes)) return 1;
    }
    return 0;
}
