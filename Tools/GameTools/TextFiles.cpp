// Reading and writing whole files for the game's tools.
#include "Tools/GameTools/TextFiles.h"

#include <fstream>
#include <iterator>

bool TextFiles_Read(const std::string& path, std::string& bytes, std::string& error)
{
    // Binary mode keeps line ends as they are, which the comparison below relies on.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool TextFiles_WriteIfChanged(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string before, ignored;
    // A file that cannot be read counts as changed, and its read error is dropped.
    if (TextFiles_Read(path, before, ignored) && before == bytes) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing here brings out write errors that the destructor would swallow.
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
    {
        error = path + ": cannot write";
        return false;
    }
    return true;
}
