// The GIF writer's four built-ins over giflib. A GIF's frames are kept by giflib as saved images
// until the whole animation is written in one pass (EGifSpew, which also closes the record).
#include "Files/Function/Function_Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Support/NeuQuant.h"
#include "Platform/MemoryManager.h"

GifFileType** g_Gifs = nullptr;
int32_t g_GifCount = 0;

namespace
{
constexpr int kFirstBufferSize = 16384;
// A quantised frame needs more pixels than this for NeuQuant to learn from.
constexpr int64_t kSmallestQuantisedFrame = 502;

int BufferOf(const GifFileType* gif)
{
    return int(reinterpret_cast<intptr_t>(gif->UserData));
}

// giflib's output: appended to the GIF's buffer. A buffer that is gone or cannot grow makes the
// write fail, and giflib reports the failure.
int WriteGif(GifFileType* gif, const GifByteType* bytes, int count)
{
    IBuffer* buffer = GetIBuffer(BufferOf(gif));
    if (!buffer || count < 0) return 0;
    return buffer->WriteArray(eBuffer_U8, bytes, count) == 0 ? count : 0;
}

// The open GIF of a handle, or null.
GifFileType* OpenGif(int32_t handle)
{
    return handle >= 0 && handle < g_GifCount ? g_Gifs[handle] : nullptr;
}

// The first free handle, the table doubling when full; -1 when it cannot grow.
int32_t FreeHandle()
{
    for (int32_t i = 0; i < g_GifCount; ++i)
        if (!g_Gifs[i]) return i;
    const int32_t capacity = g_GifCount == 0 ? 1 : g_GifCount * 2;
    auto* grown = static_cast<GifFileType**>(std::realloc(g_Gifs, sizeof(GifFileType*) * size_t(capacity)));
    if (!grown) return -1;
    std::fill(grown + g_GifCount, grown + capacity, nullptr);
    const int32_t handle = g_GifCount;
    g_Gifs = grown;
    g_GifCount = capacity;
    return handle;
}

// The fixed palette: 8 reds, 8 greens and 4 blues, each level in the middle of its range.
ColorMapObject* FixedPalette()
{
    GifColorType colours[256];
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
            {
                GifColorType& c = colours[r * 32 + g * 4 + b];
                c.Red = GifByteType(std::floor(r * 31.875 + 15.9375));
                c.Green = GifByteType(15 + 32 * g);
                c.Blue = GifByteType(31 + 64 * b);
            }
    return GifMakeMapObject(256, colours);
}

// A colour's entry in the fixed palette (single-precision products, as the frames are indexed).
GifByteType FixedIndex(uint32_t red, uint32_t green, uint32_t blue)
{
    return GifByteType(int(std::floor(float(blue) * 0.015625f)) +
                       int(std::floor(float(red) * 0.03125f)) * 32 +
                       int(std::floor(float(green) * 0.03125f)) * 4);
}

// Gives the buffer's user count back and, when `deleteBuffer`, deletes it.
void ReleaseBuffer(int index, bool deleteBuffer)
{
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) return;
    if (buffer->m_OtherUsers > 0) --buffer->m_OtherUsers;
    if (deleteBuffer) FreeIBuffer(index);
}

// Closing a giflib writer frees the record but not the frames it was given; they go here.
void FreeFrames(SavedImage* frames, int count)
{
    GifFileType holder{};
    holder.SavedImages = frames;
    holder.ImageCount = count;
    GifFreeSavedImages(&holder);
}

// Writes every frame into the GIF's buffer and closes the giflib record (EGifSpew closes it when
// it gets to the end; a write that failed part-way leaves it to close here), then frees what the
// record does not: the frames, and the fixed palette, which the writer replaces by a copy of its
// own when it writes the screen (giflib 5.2). Frees the handle. True when the whole GIF was
// written.
bool EncodeAndClose(int32_t handle)
{
    GifFileType* gif = g_Gifs[handle];
    g_Gifs[handle] = nullptr;
    SavedImage* frames = gif->SavedImages;
    const int count = gif->ImageCount;
    ColorMapObject* palette = gif->SColorMap;
    const bool written = EGifSpew(gif) == GIF_OK;
    if (!written)
    {
        if (gif->SColorMap == palette) palette = nullptr; // not copied yet: closing frees it
        EGifCloseFile(gif, nullptr);
    }
    GifFreeMapObject(palette);
    FreeFrames(frames, count);
    return written;
}

// A frame's raster and, when quantised, its own palette until giflib copies them.
struct Frame
{
    SavedImage image{};
    ColorMapObject* ownPalette = nullptr;

    ~Frame()
    {
        std::free(image.RasterBits);
        GifFreeMapObject(ownPalette);
    }
};

// The blocks before a frame: loop forever, then the frame's delay without transparency. Added to
// giflib's own copy of the frame (its copy would not keep blocks given with the frame), so giflib
// owns and frees them.
bool AddFrameBlocks(SavedImage& frame, int32_t delay)
{
    static const unsigned char kLoop[3] = {1, 0, 0};
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    const size_t controlLength = EGifGCBToExtension(&control, controlBytes);
    return GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                                11, reinterpret_cast<unsigned char*>(const_cast<char*>("NETSCAPE2.0"))) ==
               GIF_OK &&
           GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                                const_cast<unsigned char*>(kLoop)) == GIF_OK &&
           GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE,
                                unsigned(controlLength), controlBytes) == GIF_OK;
}

// The frame's pixels as NeuQuant reads them: surface pixel (x + dx, y + dy), black with alpha 0
// outside the surface.
std::vector<uint32_t> FramePixels(const uint8_t* surface, int64_t surfaceWidth, int64_t surfaceHeight,
                                  int64_t width, int64_t height, int64_t dx, int64_t dy)
{
    std::vector<uint32_t> pixels(size_t(width * height), 0);
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
        {
            const int64_t sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight) continue;
            std::memcpy(&pixels[size_t(y * width + x)], surface + (sy * surfaceWidth + sx) * 4, 4);
        }
    return pixels;
}
} // namespace

BUILTIN_ROUTINE(F_Gif_Open)
{
    const ArgumentView view(argc, args);
    if (view.Count() < 2)
    {
        QXError("gif_open: must specify dimensions for gif");
        return;
    }
    const int32_t width = view.Int32(0);
    const int32_t height = view.Int32(1);
    uint32_t background = 0;
    if (view.Has(2))
    {
        const uint32_t colour = view.Uint32(2);
        background = FixedIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
    ReplaceReal(result, -1);
    // Every frame allocates width × height raster bytes and, quantised, four bytes a pixel.
    if (!Image_SizeAllowed("gif_open", width, height)) return;
    const int32_t handle = FreeHandle();
    if (handle < 0) return;
    const int buffer = CreateBuffer(kFirstBufferSize, eBuffer_Format_Grow, 1);
    if (buffer < 0) return;
    GifFileType* gif = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), WriteGif, nullptr);
    ColorMapObject* palette = gif ? FixedPalette() : nullptr;
    if (!gif || !palette)
    {
        if (gif) EGifCloseFile(gif, nullptr);
        FreeIBuffer(buffer);
        return;
    }
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = int(background);
    gif->SColorMap = palette;
    gif->ImageCount = 0;
    gif->SavedImages = nullptr;
    GetIBuffer(buffer)->m_OtherUsers++;
    g_Gifs[handle] = gif;
    ReplaceReal(result, handle);
}

BUILTIN_ROUTINE(F_Gif_Add_Surface)
{
    ReplaceReal(result, -1);
    const ArgumentView view(argc, args);
    const int32_t handle = view.Int32(0);
    const int32_t surface = view.Int32(1);
    const int32_t delay = std::clamp(view.Int32(2), 0, 65535);
    int64_t dx = 0, dy = 0;
    if (view.Count() >= 5)
    {
        dx = view.Int32(3);
        dy = view.Int32(4);
    }
    const bool quantise = view.Count() >= 6 ? view.Int32(5) != 0 : true;

    GifFileType* gif = OpenGif(handle);
    if (!gif || !GR_Surface_Exists(surface)) return;
    const int64_t width = gif->SWidth, height = gif->SHeight;
    if (quantise && width * height <= kSmallestQuantisedFrame)
    {
        QXError("Gif too small");
        return;
    }

    Frame frame;
    SavedImage& image = frame.image;
    image.ImageDesc.Left = 0;
    image.ImageDesc.Top = 0;
    image.ImageDesc.Width = int(width);
    image.ImageDesc.Height = int(height);
    image.ImageDesc.Interlace = false;
    if (quantise)
    {
        frame.ownPalette = GifMakeMapObject(256, nullptr);
        if (!frame.ownPalette) return;
        image.ImageDesc.ColorMap = frame.ownPalette;
    }
    else
        image.ImageDesc.ColorMap = gif->SColorMap;

    image.RasterBits = static_cast<GifByteType*>(std::malloc(size_t(width * height)));
    if (!image.RasterBits) return;
    std::memset(image.RasterBits, gif->SBackGroundColor, size_t(width * height));

    const int32_t surfaceWidth = GR_Surface_Get_Width(surface),
                  surfaceHeight = GR_Surface_Get_Height(surface);
    uint8_t* pixels = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface)), 0,
                                                 0, surfaceWidth, surfaceHeight);
    if (!pixels)
    {
        ReplaceReal(result, 0); // nothing to read: the frame is dropped
        return;
    }
    if (quantise)
    {
        const std::vector<uint32_t> framePixels =
            FramePixels(pixels, surfaceWidth, surfaceHeight, width, height, dx, dy);
        NeuQuant quantiser(framePixels.data(), int32_t(framePixels.size()));
        quantiser.learn();
        quantiser.inxbuild();
        uint8_t palette[NeuQuant::kNetSize * 3];
        quantiser.Palette(palette);
        for (int k = 0; k < NeuQuant::kNetSize; ++k)
            frame.ownPalette->Colors[k] = {palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2]};
        for (size_t i = 0; i < framePixels.size(); ++i)
        {
            const uint32_t p = framePixels[i];
            image.RasterBits[i] =
                GifByteType(quantiser.inxsearch((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }
    else
    {
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
            {
                const int64_t sx = x + dx, sy = y + dy;
                if (sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight) continue;
                const uint8_t* p = pixels + (sy * surfaceWidth + sx) * 4;
                image.RasterBits[y * width + x] = FixedIndex(p[0], p[1], p[2]);
            }
    }
    MemoryManager::Free(pixels);

    SavedImage* copy = GifMakeSavedImage(gif, &image);
    if (!copy || !AddFrameBlocks(*copy, delay)) return;
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_Gif_Save)
{
    ReplaceReal(result, -1);
    const ArgumentView view(argc, args);
    const int32_t handle = view.Int32(0);
    const char* name = view.String(1);
    GifFileType* gif = OpenGif(handle);
    if (!gif) return;
    const int buffer = BufferOf(gif);
    const bool encoded = EncodeAndClose(handle);
    IBuffer* output = GetIBuffer(buffer);
    const bool saved = encoded && output && output->Save(name, 0, -1);
    ReleaseBuffer(buffer, true);
    if (saved) ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_Gif_Save_Buffer)
{
    ReplaceReal(result, -1);
    const int32_t handle = ArgumentView(argc, args).Int32(0);
    GifFileType* gif = OpenGif(handle);
    if (!gif) return;
    const int buffer = BufferOf(gif);
    const bool encoded = EncodeAndClose(handle);
    ReleaseBuffer(buffer, !encoded);
    if (encoded) ReplaceReal(result, buffer);
}

void Gif_EndGame()
{
    for (int32_t i = 0; i < g_GifCount; ++i)
    {
        GifFileType* gif = g_Gifs[i];
        if (!gif) continue;
        g_Gifs[i] = nullptr;
        const int buffer = BufferOf(gif);
        SavedImage* frames = gif->SavedImages;
        const int count = gif->ImageCount;
        EGifCloseFile(gif, nullptr);
        FreeFrames(frames, count);
        ReleaseBuffer(buffer, false);
    }
}
