// PNG reading and writing through libpng's simplified interface (which reports errors through
// its result instead of a long jump).
#include "Tools/Packer/Png.h"

#include <png.h>

#include <cassert>
#include <cstring>

namespace
{
// Finishes a read begun on `png`: checks the size, decodes as RGBA.
bool FinishRead(png_image& png, PackImage& image, std::string& error)
{
    // The callers ignore the result of their begin call, because libpng also records a failure in
    // the image structure, which is tested here.
    if (PNG_IMAGE_FAILED(png))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    // The header already gives the size, so this check comes before the pixel buffer is allocated
    // and limits it to 2048 x 2048 x 4 bytes, or 16 MiB.
    if (png.width == 0 || png.height == 0 || png.width > kPackMaxPageSide || png.height > kPackMaxPageSide)
    {
        error = "image of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
                " pixels (at most 2048 on a side)";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.pixels.assign(size_t(png.width) * png.height, 0);
    // A row stride of 0 means tightly packed rows, which matches the buffer of width times height
    // words. No background colour is needed because the format keeps alpha.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
} // namespace

bool Pack_ReadPng(const std::string& path, PackImage& image, std::string& error)
{
    png_image png;
    // libpng expects a zeroed structure with its version set before a read begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&png, path.c_str());
    return FinishRead(png, image, error);
}

bool Pack_DecodePng(const uint8_t* bytes, size_t length, PackImage& image, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&png, bytes, length);
    return FinishRead(png, image, error);
}

std::vector<uint8_t> Pack_EncodePng(const PackImage& image)
{
    assert(image.pixels.size() == size_t(image.width) * image.height);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only computes the encoded size; the second call then writes into a
    // buffer of that size.
    const bool sized = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr);
    assert(sized && "PNG size");
    std::vector<uint8_t> bytes(size);
    const bool written =
        png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr);
    assert(written && "PNG encoding");
    (void)sized;
    (void)written;
    // The second call stores the number of bytes written in size, so the vector ends exactly
    // there.
    bytes.resize(size);
    return bytes;
}
