#pragma once
// Reference images: a picture read back from a rendering test compared with a committed PNG under
// the source tree. Colours are compared channel by channel (red, green, blue; the window's alpha
// is not shown) within a tolerance, and a few pixels may differ by more: the software
// rasteriser's edges and filtering move slightly between driver versions.
//
// QX_WRITE_REFERENCES=1 in the environment writes the picture as the reference (to make or renew
// one; review the PNG before committing it). On a mismatch the picture is written to the
// temporary folder as "<file name>.actual.png" and the failure names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tools/Packer/Png.h"

namespace reference_image_detail
{
inline void WritePng(const std::filesystem::path& path, const PackImage& image)
{
    const std::vector<uint8_t> png = Pack_EncodePng(image);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

inline int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}
} // namespace reference_image_detail

// The picture a PNG's bytes hold (a scenario's shot); a failure when they are no PNG.
inline PackImage DecodedPng(const std::string& png)
{
    PackImage image;
    std::string error;
    EXPECT_TRUE(Pack_DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, error))
        << error;
    return image;
}

// Compares `picture` (0xAABBGGRR, top row first) with the PNG at `relative` (from the source
// root). At most `outliers` pixels may differ by more than `tolerance` in a channel.
inline void ExpectMatchesReference(const std::string& relative, PackImage picture, int tolerance = 24,
                                   size_t outliers = 64)
{
    using namespace reference_image_detail;
    for (uint32_t& pixel : picture.pixels)
        pixel |= 0xFF000000u;
    const std::filesystem::path path = std::filesystem::path(QX_SOURCE_DIR) / relative;
    const char* write = std::getenv("QX_WRITE_REFERENCES");
    if (write && std::string(write) == "1")
    {
        WritePng(path, picture);
        return;
    }
    PackImage reference;
    std::string error;
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / (path.filename().string() + ".actual.png");
    if (!Pack_ReadPng(path.string(), reference, error))
    {
        WritePng(actual, picture);
        ADD_FAILURE() << "no reference " << relative << ": " << error << " (picture written to " << actual
                      << ")";
        return;
    }
    if (reference.width != picture.width || reference.height != picture.height)
    {
        WritePng(actual, picture);
        ADD_FAILURE() << relative << " is " << reference.width << " x " << reference.height
                      << ", the picture " << picture.width << " x " << picture.height << " (written to "
                      << actual << ")";
        return;
    }
    size_t differing = 0;
    std::string first;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        if (ChannelDifference(picture.pixels[i], reference.pixels[i]) <= tolerance) continue;
        if (differing++ == 0)
            first = "(" + std::to_string(i % picture.width) + ", " + std::to_string(i / picture.width) + ")";
    }
    if (differing <= outliers) return;
    WritePng(actual, picture);
    ADD_FAILURE() << differing << " pixels differ from " << relative << " by more than " << tolerance
                  << ", the first at " << first << " (picture written to " << actual << ")";
}
