// GIF decoding from memory (giflib) into 32-bit pixels: the first image over the logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Platform/MemoryManager.h"

namespace
{
struct Source
{
    const uint8_t* data;
    int32_t length;
    int32_t position;
};

// Copies what is asked for, never past the end; a short read is the library's read failure.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<Source*>(gif->UserData);
    if (count <= 0) return 0;
    const int available = source->length - source->position;
    const int n = count < available ? count : available;
    std::memcpy(out, source->data + source->position, size_t(n));
    source->position += n;
    return n;
}

struct Decode
{
    GifFileType* gif = nullptr;
    int error = 0;
    const char* refusal = nullptr; // set when a size was refused (its line is printed)
    std::vector<GifColorType> map; // the colour map the pixels use
    int transparent = -1;
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint8_t> raster; // the first image, rows in display order
    bool haveImage = false;

    ~Decode()
    {
        if (gif) DGifCloseFile(gif, &error);
    }
    bool Fail()
    {
        if (gif) error = gif->Error;
        return false;
    }
};

bool ReadImage(Decode& d)
{
    if (DGifGetImageDesc(d.gif) == GIF_ERROR) return d.Fail();
    const GifImageDesc& image = d.gif->Image;
    const int64_t w = image.Width, h = image.Height;
    if (w < 0 || h < 0) return d.Fail();
    if (w * h > 0 && !Image_SizeAllowed("ReadGIF", w, h))
    {
        d.refusal = "size";
        return false;
    }
    static const int kInterlacedOffset[] = {0, 4, 2, 1};
    static const int kInterlacedJump[] = {8, 8, 4, 2};
    if (!d.haveImage)
    {
        d.haveImage = true;
        d.imageWidth = int(w);
        d.imageHeight = int(h);
        if (!d.gif->SColorMap && image.ColorMap)
            d.map.assign(image.ColorMap->Colors, image.ColorMap->Colors + image.ColorMap->ColorCount);
        d.raster.assign(size_t(w * h), 0);
        if (w * h == 0) return true;
        if (image.Interlace)
        {
            for (int pass = 0; pass < 4; ++pass)
                for (int64_t row = kInterlacedOffset[pass]; row < h; row += kInterlacedJump[pass])
                    if (DGifGetLine(d.gif, d.raster.data() + row * w, int(w)) == GIF_ERROR) return d.Fail();
        }
        else
        {
            for (int64_t row = 0; row < h; ++row)
                if (DGifGetLine(d.gif, d.raster.data() + row * w, int(w)) == GIF_ERROR) return d.Fail();
        }
        return true;
    }
    // Later images are decoded (a damaged one fails the file) but not kept.
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int64_t y = 0; y < h && w > 0; ++y)
        if (DGifGetLine(d.gif, row.data(), int(w)) == GIF_ERROR) return d.Fail();
    return true;
}

bool ReadExtension(Decode& d)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(d.gif, &code, &block) == GIF_ERROR) return d.Fail();
    // A graphics-control block before the first image: bit 0 marks the transparent index.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 && !d.haveImage && (block[1] & 1))
        d.transparent = block[4];
    while (block)
        if (DGifGetExtensionNext(d.gif, &block) == GIF_ERROR) return d.Fail();
    return true;
}

bool Run(Decode& d)
{
    if (!Image_SizeAllowed("ReadGIF", d.gif->SWidth, d.gif->SHeight))
    {
        d.refusal = "size";
        return false;
    }
    if (d.gif->SColorMap)
        d.map.assign(d.gif->SColorMap->Colors, d.gif->SColorMap->Colors + d.gif->SColorMap->ColorCount);
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do
    {
        if (DGifGetRecordType(d.gif, &record) == GIF_ERROR) return d.Fail();
        if (record == IMAGE_DESC_RECORD_TYPE && !ReadImage(d)) return false;
        if (record == EXTENSION_RECORD_TYPE && !ReadExtension(d)) return false;
    } while (record != TERMINATE_RECORD_TYPE);
    if (!d.haveImage)
    {
        d.error = D_GIF_ERR_NO_IMAG_DSCR;
        return false;
    }
    return true;
}
} // namespace

uint8_t* ReadGIFFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool)
{
    if (width) *width = 0;
    if (height) *height = 0;
    Source source{static_cast<const uint8_t*>(data), data ? length : 0, 0};
    Decode d;
    if (source.length > 0) d.gif = DGifOpen(&source, ReadFromMemory, &d.error);
    if (!d.gif || !Run(d))
    {
        if (!d.refusal)
        {
            const char* why = d.error ? GifErrorString(d.error) : nullptr;
            dbg_csol->Output("ReadGIF: %s\n", why ? why : "not a GIF");
        }
        return nullptr;
    }
    const int screenWidth = d.gif->SWidth, screenHeight = d.gif->SHeight;
    const size_t count = size_t(screenWidth) * size_t(screenHeight);
    auto* pixels = static_cast<uint8_t*>(MemoryManager::_Alloc(count * 4, __FILE__, __LINE__, true));
    if (!pixels) return nullptr;
    // Pixel i takes byte i of the first image's raster; past the raster, or for an index past the
    // colour map, it stays 0.
    const size_t rasterCount = std::min(count, d.raster.size());
    for (size_t i = 0; i < rasterCount && !d.map.empty(); ++i)
    {
        const uint8_t index = d.raster[i];
        if (index >= d.map.size()) continue;
        uint8_t* pixel = pixels + i * 4;
        pixel[0] = d.map[index].Red;
        pixel[1] = d.map[index].Green;
        pixel[2] = d.map[index].Blue;
        pixel[3] = index == d.transparent ? 0 : 255;
    }
    if (width) *width = screenWidth;
    if (height) *height = screenHeight;
    return pixels;
}
