// qxpack: writes a game data file from its JSON description, and the audio group files its sounds
// need beside it ("audiogroup<n>.dat").
//   qxpack <description.json> -o <file>
// Exit status 0 on success; 1 with one line on standard error otherwise.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"

namespace
{
int Fail(const std::string& message)
{
    std::fprintf(stderr, "qxpack: %s\n", message.c_str());
    return 1;
}

bool ReadWholeFile(const char* path, std::string& out)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        out.append(block, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Writes beside the target and renames it into place, so a failed write never leaves half a file.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (!input && argv[i][0] != '-')
            input = argv[i];
        else
            return Fail(std::string("unexpected argument \"") + argv[i] +
                        "\"\nusage: qxpack <description.json> -o <file>");
    }
    if (!input || !output) return Fail("usage: qxpack <description.json> -o <file>");

    std::string text;
    if (!ReadWholeFile(input, text)) return Fail(std::string("cannot read ") + input);

    PackFile file;
    std::string error;
    // Frame images are named relative to the description's folder.
    std::string folder = input;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    PackGroupFiles groupFiles;
    if (!Pack_ReadDescription(text.data(), text.size(), file, error, folder, &groupFiles))
        return Fail(std::string(input) + ": " + error);
    if (!WriteWholeFile(output, file.Build())) return Fail(std::string("cannot write ") + output);
    // Audio group files go beside the data file, in the bundle.
    std::string outputFolder = output;
    const size_t outputSlash = outputFolder.find_last_of('/');
    outputFolder = outputSlash == std::string::npos ? "" : outputFolder.substr(0, outputSlash + 1);
    for (const auto& [name, bytes] : groupFiles)
        if (!WriteWholeFile(outputFolder + name, bytes)) return Fail("cannot write " + outputFolder + name);
    return 0;
}
