#pragma once
// Image files made in memory by the libraries' own encoders, for the decoder tests.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixture
{
struct PngOptions
{
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // tRNS entries (palette images)
};

inline void PngAppend(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + count);
}

inline void PngFlush(png_structp) {}

// A PNG of width × height from packed rows of the colour type and depth asked for (16-bit
// samples big-endian, as PNG stores them).
inline std::vector<uint8_t> Png(int width, int height, const std::vector<uint8_t>& rows,
                                const PngOptions& o = {})
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, width, height, o.bitDepth, o.colourType,
                 o.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!o.palette.empty()) png_set_PLTE(png, info, o.palette.data(), int(o.palette.size()));
    if (!o.transparency.empty())
        png_set_tRNS(png, info, o.transparency.data(), int(o.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / size_t(height);
    std::vector<png_bytep> pointers;
    for (int row = 0; row < height; ++row)
        pointers.push_back(const_cast<uint8_t*>(rows.data()) + size_t(row) * rowBytes);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGBA PNG from 0xAABBGGRR words.
inline std::vector<uint8_t> PngRGBA(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> rows(pixels.size() * 4);
    std::memcpy(rows.data(), pixels.data(), rows.size());
    return Png(width, height, rows);
}

// Rewrites the IHDR size of a PNG (and its CRC).
inline void PngSetSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height)
{
    const uint8_t bytes[8] = {uint8_t(width >> 24), uint8_t(width >> 16),  uint8_t(width >> 8),
                              uint8_t(width),       uint8_t(height >> 24), uint8_t(height >> 16),
                              uint8_t(height >> 8), uint8_t(height)};
    std::memcpy(png.data() + 16, bytes, 8);
    const uLong crc = crc32(0, png.data() + 12, 17);
    const uint8_t crcBytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    std::memcpy(png.data() + 29, crcBytes, 4);
}

// A JPEG of `components` (1 grey, 3 RGB, 4 CMYK) interleaved samples.
inline std::vector<uint8_t> Jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                 int quality = 100)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Rewrites the frame size of a baseline JPEG (the first SOF0 marker).
inline void JpegSetSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height)
{
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    {
        if (jpeg[i] != 0xFF || jpeg[i + 1] != 0xC0) continue;
        jpeg[i + 5] = uint8_t(height >> 8);
        jpeg[i + 6] = uint8_t(height);
        jpeg[i + 7] = uint8_t(width >> 8);
        jpeg[i + 8] = uint8_t(width);
        return;
    }
}

inline int GifAppend(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

struct GifOptions
{
    int screenWidth = 0, screenHeight = 0; // 0: the image's size
    int transparent = -1;                  // graphics-control transparent index
    bool interlace = false;
};

// A GIF89a of one image of width × height indices over a global map of `colours` (a power of
// two, 2 to 256) holding (i, 2i, 3i) for entry i.
inline std::vector<uint8_t> Gif(int width, int height, const std::vector<uint8_t>& indices, int colours,
                                const GifOptions& o = {})
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    std::vector<GifColorType> entries(static_cast<size_t>(colours));
    for (int i = 0; i < colours; ++i)
        entries[size_t(i)] = GifColorType{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)};
    ColorMapObject* map = GifMakeMapObject(colours, entries.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, o.screenWidth ? o.screenWidth : width, o.screenHeight ? o.screenHeight : height,
                      map->BitsPerPixel, 0, map);
    if (o.transparent >= 0)
    {
        const GifByteType control[4] = {1, 0, 0, GifByteType(o.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, o.interlace, nullptr);
    static const int kOffset[] = {0, 4, 2, 1}, kJump[] = {8, 8, 4, 2};
    if (o.interlace)
    {
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kOffset[pass]; row < height; row += kJump[pass])
                EGifPutLine(gif, const_cast<GifPixelType*>(indices.data()) + row * width, width);
    }
    else
    {
        for (int row = 0; row < height; ++row)
            EGifPutLine(gif, const_cast<GifPixelType*>(indices.data()) + row * width, width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Shrinks the global colour map of a GIF made by Gif() to its first two entries.
inline std::vector<uint8_t> GifWithTwoColourMap(const std::vector<uint8_t>& gif)
{
    const int entries = 2 << (gif[10] & 7);
    std::vector<uint8_t> out(gif.begin(), gif.begin() + 13);
    out[10] = uint8_t((out[10] & ~7) | 0);
    out.insert(out.end(), gif.begin() + 13, gif.begin() + 13 + 6);
    out.insert(out.end(), gif.begin() + 13 + 3 * entries, gif.end());
    return out;
}

// Rewrites the logical screen size of a GIF.
inline void GifSetScreen(std::vector<uint8_t>& gif, uint16_t width, uint16_t height)
{
    gif[6] = uint8_t(width);
    gif[7] = uint8_t(width >> 8);
    gif[8] = uint8_t(height);
    gif[9] = uint8_t(height >> 8);
}
} // namespace fixture
