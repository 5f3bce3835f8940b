#pragma once
// PNG images for the packer (libpng): sprite frames are read from PNG files and texture pages
// are written as PNG blobs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An RGBA image: pixel words 0xAABBGGRR (bytes R, G, B, A in memory), row by row from the top.
struct PackImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const PackImage&) const = default;
};

// The largest side of an image the packer accepts (and of a texture page).
constexpr uint32_t kPackMaxPageSide = 2048;

// Reads a PNG file as RGBA. False with `error` set for a file that cannot be read or decoded,
// or that is larger than kPackMaxPageSide on a side.
bool Pack_ReadPng(const std::string& path, PackImage& image, std::string& error);
// Decodes PNG bytes as RGBA (same limits).
bool Pack_DecodePng(const uint8_t* bytes, size_t length, PackImage& image, std::string& error);
// The PNG encoding of an image (8-bit RGBA); the same image always gives the same bytes.
std::vector<uint8_t> Pack_EncodePng(const PackImage& image);
