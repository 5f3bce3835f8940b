// PNG decoding into the shared decoded image, header reads, and PNG encoding (libpng).
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

// Decode looks at this only when allowScale is set. ApplyTextureScale turns it into a number of
// halvings: 1 or less keeps the full size, 2 halves once, 4 halves twice, and 5 still gives two.
int32_t g_TextureScale = 1;

namespace
{
// Ancillary chunks (profiles, compressed text) may not make the library allocate more than this.
constexpr png_alloc_size_t kChunkMemoryLimit = 8u << 20;

// The decode record: the source, the library's structures and the image while it is held.
struct qxPNGFile
{
    bool error = false;
    // Borrowed from the caller: DeleteRecord does not free it, and it must stay readable while
    // libpng pulls bytes through ReadFromMemory.
    const uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t position = 0;
    int32_t width = 0, height = 0;
    // After a successful ReadPNG the three structures live on with the record until DeleteRecord;
    // after a failed one they are already null.
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* pixels = nullptr; // owned unless the caller supplied it
    bool ownsPixels = false;
    png_bytep* rows = nullptr; // owned
    bool refused = false;      // the size was refused (its own line is printed)
};

// The one decoded image held between calls. While it is set, Decode returns it without looking at
// new data, so FreePNGFile has to run before a different image can be read.
qxPNGFile* g_pPNGFile = nullptr;

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The length test comes before memcmp, so null or a buffer shorter than 8 bytes gives false
// without being read.
bool HasSignature(const void* data, int32_t length)
{
    return data && length >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// libpng requires its error handler not to return. This one drops the message and jumps to
// whichever setjmp last filled png_jmpbuf, so each caller must have armed one before making
// library calls that can fail.
[[noreturn]] void ErrorExit(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings do not stop the decode or the encode, and having a handler here keeps libpng from using
// its default one, which prints them.
void Warning(png_structp, png_const_charp) {}

// Reads from memory; running out is an error, never a read past the length.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* file = static_cast<qxPNGFile*>(png_get_io_ptr(png));
    // position starts at 8 in a buffer of at least 8 bytes and never passes length, so the
    // difference cannot be negative. With length 100 and position 90, a request for 12 bytes fails
    // because 10 are left.
    if (count > size_t(file->length - file->position)) png_error(png, "read past the end of the data");
    std::memcpy(out, file->data + file->position, count);
    file->position += int32_t(count);
}

// Copes with partly created structures: libpng accepts null info pointers, and a null png skips
// the call, so a second run does nothing. Pixels and rows are left for DeleteRecord.
void DestroyStructures(qxPNGFile* file)
{
    if (file->png) png_destroy_read_struct(&file->png, &file->info, &file->endInfo);
    file->png = nullptr;
    file->info = file->endInfo = nullptr;
}

void DeleteRecord(qxPNGFile* file)
{
    if (!file) return;
    DestroyStructures(file);
    if (file->ownsPixels) MemoryManager::Free(file->pixels);
    MemoryManager::Free(file->rows);
    delete file;
}

// Sets up the library's structures and reads the header with the expansions to 8-bit RGBA.
// Called inside the caller's setjmp.
void ReadHeaderAndTransforms(qxPNGFile* file)
{
    png_structp png = file->png;
    png_infop info = file->info;
    png_set_read_fn(png, file, ReadFromMemory);
    png_set_chunk_malloc_max(png, kChunkMemoryLimit);
    // Tells libpng that the signature is already consumed. It has to agree with position = 8
    // below, or the first chunk would be read from the wrong offset.
    png_set_sig_bytes(png, 8);
    file->position = 8;
    png_read_info(png, info);

    // These are the file's own values, taken before png_read_update_info rewrites the colour type
    // and depth to describe the expanded rows.
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A tRNS chunk becomes real alpha, so the filler further down must be added only when neither
    // the colour type nor this chunk supplies a fourth channel.
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparencyChunk) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Opaque images get alpha 255 after the colour bytes. An 8-bit grey pixel goes from 1 byte to
    // 3 through grey-to-RGB and to 4 here; a 16-bit RGBA pixel goes from 8 bytes to 4 by stripping
    // and needs no filler.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparencyChunk)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow all the transform requests: it makes png_get_rowbytes report the expanded row,
    // which ReadPNG checks against width * 4.
    png_read_update_info(png, info);
    file->width = int32_t(width);
    file->height = int32_t(height);
}

// Reads the whole file into file->pixels (or the caller's buffer). False on any failure, with
// the library structures destroyed.
bool ReadPNG(qxPNGFile* file, uint8_t* callerPixels)
{
    file->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Warning);
    if (file->png) file->info = png_create_info_struct(file->png);
    if (file->png) file->endInfo = png_create_info_struct(file->png);
    if (!file->png || !file->info || !file->endInfo)
    {
        DestroyStructures(file);
        file->error = true;
        return false;
    }
    // Errors raised by any later library call in this function land here. What the landing needs
    // lives in the record, not in locals, so it survives the jump; memory for pixels and rows is
    // freed afterwards by Decode through DeleteRecord.
    if (setjmp(png_jmpbuf(file->png)))
    {
        DestroyStructures(file);
        file->error = true;
        return false;
    }
    ReadHeaderAndTransforms(file);
    // Checked before any pixel memory is requested, because the dimensions come straight from the
    // file.
    if (!Image_SizeAllowed("ReadPNG", file->width, file->height))
    {
        DestroyStructures(file);
        file->error = file->refused = true;
        return false;
    }
    const size_t rowBytes = png_get_rowbytes(file->png, file->info);
    // Everything after this assumes 4 bytes per pixel, so a width of 100 must give exactly 400
    // bytes per row.
    if (rowBytes != size_t(file->width) * 4) png_error(file->png, "unexpected row size");
    // A supplied buffer must hold width * height * 4 bytes at the full size, even if the image is
    // scaled down afterwards.
    if (callerPixels)
        file->pixels = callerPixels;
    else
    {
        file->pixels =
            static_cast<uint8_t*>(MemoryManager::_Alloc(rowBytes * size_t(file->height), __FILE__, __LINE__));
        // Set as soon as the pointer is stored, so that a later error jump still leaves
        // DeleteRecord able to free the pixels.
        file->ownsPixels = true;
        if (!file->pixels) png_error(file->png, "no memory for the pixels");
    }
    file->rows = static_cast<png_bytep*>(
        MemoryManager::_Alloc(sizeof(png_bytep) * size_t(file->height), __FILE__, __LINE__));
    if (!file->rows) png_error(file->png, "no memory for the rows");
    // Row pointers into one contiguous block, top row first, as png_read_image needs the whole
    // table to fill in interlaced passes.
    for (int32_t row = 0; row < file->height; ++row)
        file->rows[row] = file->pixels + size_t(row) * rowBytes;
    png_read_image(file->png, file->rows);
    // Reads the remaining chunks up to the end marker, so data cut off after the last pixel row
    // still fails the decode.
    png_read_end(file->png, file->endInfo);
    return true;
}

// Halves in place: the result is packed at the start of the same buffer, which keeps its original
// allocation. With a scale of 4, a 100x60 image becomes 50x30 and then 25x15.
void ApplyTextureScale(qxPNGFile* file)
{
    int32_t halvings = 0;
    for (int32_t s = g_TextureScale; s > 1; s >>= 1)
        ++halvings;
    // Stops early once either side reaches 1, whatever the scale asks for: 256x2 is halved once,
    // to 128x1.
    for (; halvings > 0 && file->width > 1 && file->height >= 2; --halvings)
    {
        HalfTextureRGBA(file->width / 2, file->height / 2, file->pixels, file->width, file->height,
                        file->pixels);
        file->width /= 2;
        file->height /= 2;
    }
}

// Returns pixels that still belong to the record or to the caller who supplied the buffer, so the
// result is not to be freed directly. On failure nothing is held and both sizes are -1.
uint8_t* Decode(const void* data, int32_t length, int32_t* width, int32_t* height, uint8_t* callerPixels,
                bool allowScale)
{
    if (!g_pPNGFile)
    {
        if (!HasSignature(data, length))
        {
            dbg_csol->Output("Not a PNG");
            if (width) *width = -1;
            if (height) *height = -1;
            return nullptr;
        }
        auto* file = new qxPNGFile;
        file->data = static_cast<const uint8_t*>(data);
        file->length = length;
        if (!ReadPNG(file, callerPixels))
        {
            if (!file->refused) dbg_csol->Output("ReadPNG :: a PNG error occured");
            DeleteRecord(file);
            if (width) *width = -1;
            if (height) *height = -1;
            return nullptr;
        }
        // Runs before the record is published, so the reported width and height are the scaled
        // ones.
        if (allowScale && g_TextureScale > 1) ApplyTextureScale(file);
        g_pPNGFile = file;
    }
    if (width) *width = g_pPNGFile->width;
    if (height) *height = g_pPNGFile->height;
    return g_pPNGFile->pixels;
}

// Encoder state; the output grows in memory.
struct Encoder
{
    std::vector<uint8_t>* out;
};

// libpng calls this many times per image, and the pieces are appended in order.
void WriteToMemory(png_structp png, png_bytep bytes, png_size_t count)
{
    auto* encoder = static_cast<Encoder*>(png_get_io_ptr(png));
    encoder->out->insert(encoder->out->end(), bytes, bytes + count);
}

void FlushNothing(png_structp) {}
} // namespace

uint8_t* ReadPNGFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool allowScale)
{
    return Decode(data, length, width, height, nullptr, allowScale);
}

// If an image is already held, Decode returns that one and does not write to pixels, so call
// FreePNGFile first.
uint8_t* ReadPNGFilePreallocated(const void* data, int32_t length, int32_t* width, int32_t* height,
                                 uint8_t* pixels, bool allowScale)
{
    return Decode(data, length, width, height, pixels, allowScale);
}

// Ends the life of pixels returned by ReadPNGFile; a buffer supplied by the caller survives. With
// nothing held it does nothing.
void FreePNGFile()
{
    DeleteRecord(g_pPNGFile);
    g_pPNGFile = nullptr;
}

bool ReadPNGFileHeader(const void* data, int32_t length, int32_t* width, int32_t* height)
{
    // A held image answers from its own record, with its scaled size, and is released by the
    // query; data is not examined.
    if (g_pPNGFile)
    {
        if (width) *width = g_pPNGFile->width;
        if (height) *height = g_pPNGFile->height;
        FreePNGFile();
        return true;
    }
    const int32_t status = PNG_HeaderSize(data, length, width, height);
    if (status == 1) dbg_csol->Output("Not a PNG");
    if (status == 2) dbg_csol->Output("ReadPNG :: a PNG error occured");
    return status == 0;
}

// Returns 0 on success, 1 without a signature and 2 when libpng fails, printing nothing itself.
// The sizes stay -1 unless it succeeds, and they are the file's own, without g_TextureScale.
int32_t PNG_HeaderSize(const void* data, int32_t length, int32_t* width, int32_t* height)
{
    if (width) *width = -1;
    if (height) *height = -1;
    if (!HasSignature(data, length)) return 1;
    qxPNGFile file;
    file.data = static_cast<const uint8_t*>(data);
    file.length = length;
    file.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Warning);
    if (file.png) file.info = png_create_info_struct(file.png);
    if (!file.png || !file.info)
    {
        DestroyStructures(&file);
        return 2;
    }
    // The landing uses only pointers set before setjmp. The record is a local, so just its
    // structures are destroyed and DeleteRecord must not be used.
    if (setjmp(png_jmpbuf(file.png)))
    {
        DestroyStructures(&file);
        return 2;
    }
    ReadHeaderAndTransforms(&file);
    DestroyStructures(&file);
    if (width) *width = file.width;
    if (height) *height = file.height;
    return 0;
}

// Averages a 2x2 block per output pixel, stepping through the source in 16.16 fixed point. From
// width 8 to 4 the step is 131072, so i = 3 starts at x = 6 and averages columns 6 and 7.
void HalfTextureRGBA(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !dst || !src) return;
    const int64_t sx = int64_t(sw) * 65536 / dw;
    const int64_t sy = int64_t(sh) * 65536 / dh;
    for (int32_t j = 0; j < dh; ++j)
    {
        const int64_t y = std::min<int64_t>((j * sy) >> 16, sh - 1);
        // At the last row or column the neighbour is clamped to the same pixel, which then counts
        // twice instead of reading past the image.
        const int64_t y1 = std::min<int64_t>(y + 1, sh - 1);
        for (int32_t i = 0; i < dw; ++i)
        {
            const int64_t x = std::min<int64_t>((i * sx) >> 16, sw - 1);
            const int64_t x1 = std::min<int64_t>(x + 1, sw - 1);
            const uint8_t* p00 = src + (y * sw + x) * 4;
            const uint8_t* p10 = src + (y * sw + x1) * 4;
            const uint8_t* p01 = src + (y1 * sw + x) * 4;
            const uint8_t* p11 = src + (y1 * sw + x1) * 4;
            // All four source pixels are read before anything is written, which lets dst equal src
            // when shrinking. The sum is at most 1020 and rounds down: 10, 11, 11, 11 gives 43 >>
            // 2 = 10.
            uint8_t out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((p00[c] + p10[c] + p01[c] + p11[c]) >> 2);
            std::memcpy(dst + (int64_t(j) * dw + i) * 4, out, 4);
        }
    }
}

namespace
{
// What one encode holds; kept out of the stages' frames so a long jump clobbers nothing.
struct EncodeState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    Encoder encoder{};
    // Line of the first stage that failed, null while all is well; once set, RunStage skips the
    // rest.
    const char* failed = nullptr;
};

// Runs one stage under its own landing point, so a failure names where it happened.
template <typename Stage> void RunStage(EncodeState* state, const char* line, Stage stage)
{
    if (state->failed) return;
    // Armed anew for each stage, because jumping into the frame of a RunStage call that has
    // returned is undefined.
    if (setjmp(png_jmpbuf(state->png)))
    {
        state->failed = line;
        return;
    }
    stage();
}
} // namespace

bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out,
                const char** stage)
{
    out.clear();
    auto state = std::make_unique<EncodeState>();
    EncodeState* s = state.get();
    s->encoder.out = &out;
    // Null pixels or an empty size leave png null, so they are reported as a failure of the first
    // stage.
    if (pixels && width >= 1 && height >= 1)
        s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, Warning);
    if (!s->png) s->failed = "[write_png_file] png_create_write_struct failed\n";
    if (!s->failed) s->info = png_create_info_struct(s->png);
    if (!s->failed && !s->info) s->failed = "[write_png_file] png_create_info_struct failed\n";
    RunStage(s, "[write_png_file] Error during init_io\n",
             [s] { png_set_write_fn(s->png, &s->encoder, WriteToMemory, FlushNothing); });
    RunStage(s, "[write_png_file] Error during writing header\n",
             [s, width, height]
             {
                 png_set_IHDR(s->png, s->info, png_uint_32(width), png_uint_32(height), 8,
                              PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                              PNG_FILTER_TYPE_DEFAULT);
                 png_write_info(s->png, s->info);
             });
    RunStage(s, "[write_png_file] Error during writing bytes\n",
             [s, pixels, width, height]
             {
                 // Stored in the state rather than a local, so the table can still be freed below
                 // when png_write_image jumps out.
                 s->rows = static_cast<png_bytep*>(
                     MemoryManager::_Alloc(sizeof(png_bytep) * size_t(height), __FILE__, __LINE__));
                 if (!s->rows) png_error(s->png, "no memory for the rows");
                 for (int32_t row = 0; row < height; ++row)
                     s->rows[row] = const_cast<uint8_t*>(pixels) + size_t(row) * size_t(width) * 4;
                 png_write_image(s->png, s->rows);
             });
    RunStage(s, "[write_png_file] Error during end of write\n", [s] { png_write_end(s->png, nullptr); });
    MemoryManager::Free(s->rows);
    if (s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    // The lines are string literals, so the pointer stays valid after the state is gone; on
    // success it is null.
    if (stage) *stage = s->failed;
    if (s->failed) out.clear();
    return !s->failed;
}

bool WritePNG32(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    const char* stage = nullptr;
    if (!PNG_Encode(pixels, width, height, bytes, &stage))
    {
        // This writer's "writing bytes" line has no line end of its own.
        if (std::strcmp(stage, "[write_png_file] Error during writing bytes\n") == 0)
            dbg_csol->Output("[write_png_file] Error during writing bytes");
        else
            dbg_csol->Output("%s", stage);
        return false;
    }
    // The file writer takes an int size, so a larger result is refused before the cast.
    if (bytes.size() > size_t(INT32_MAX)) return false;
    return LoadSave::WriteFile(name, bytes.data(), int(bytes.size()));
}
