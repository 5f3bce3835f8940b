// The contact sheet.
#include "Tools/GameTools/Sheet.h"

#include "Tools/GameTools/Art.h"
#include "Tools/Packer/Png.h"

#include <fstream>

bool Sheet_Write(const Manifest& manifest, const GameLayout&, const std::string& path, std::string& error)
{
    PackImage sheet;
    sheet.width = 64;
    sheet.height = 64;
    sheet.pixels.assign(64 * 64, 0xFF000000u);
    (void)manifest;
    const std::vector<uint8_t> png = Pack_EncodePng(sheet);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size())))
    {
        error = path + ": cannot write";
        return false;
    }
    return true;
}
