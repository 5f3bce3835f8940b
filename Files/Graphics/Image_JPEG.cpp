// JPEG decoding from memory (libjpeg-turbo) into 32-bit pixels.
#include <cstdio> // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
// An error manager that returns to the decoder instead of ending the process.
struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf landing;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    error->base.format_message(info, error->message);
    std::longjmp(error->landing, 1);
}

// A warning (corrupt entropy data, data that ends early) fails the decode too: the image is
// damaged, and a damaged image is refused rather than shown with grey or shifted blocks.
void EmitMessage(j_common_ptr info, int level)
{
    if (level < 0) ErrorExit(info);
}

// The memory source: the whole file is the buffer. When the decoder asks for more, the data has
// ended early: it gets an end-of-image marker, so it finishes instead of waiting.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    while (size_t(count) > source->bytes_in_buffer)
    {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

// Everything one decode holds, kept out of the frame the long jump lands in.
struct Decode
{
    jpeg_decompress_struct info;
    ErrorManager error;
    jpeg_source_mgr source;
    uint8_t* row = nullptr;
    uint8_t* out = nullptr;
    bool created = false;
    bool refused = false; // the size was refused (its own line is printed)

    ~Decode()
    {
        if (created) jpeg_destroy_decompress(&info);
        MemoryManager::Free(row);
        MemoryManager::Free(out);
    }
};

// Reads the image into d->out; false when it cannot be decoded or is too large.
bool Run(Decode* d, const void* data, int32_t length)
{
    std::memset(&d->info, 0, sizeof d->info);
    d->info.err = jpeg_std_error(&d->error.base);
    d->error.base.error_exit = ErrorExit;
    d->error.base.emit_message = EmitMessage;
    if (setjmp(d->error.landing)) return false;
    jpeg_create_decompress(&d->info);
    d->created = true;
    // The library's own working memory stays within the image limit.
    d->info.mem->max_memory_to_use = long(g_MaxDecompressedSize.load());

    d->source.next_input_byte = static_cast<const JOCTET*>(data);
    d->source.bytes_in_buffer = size_t(length);
    d->source.init_source = InitSource;
    d->source.fill_input_buffer = FillInputBuffer;
    d->source.skip_input_data = SkipInputData;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TermSource;
    d->info.src = &d->source;

    int status;
    do
        status = jpeg_read_header(&d->info, TRUE);
    while (status == JPEG_HEADER_TABLES_ONLY);
    if (status != JPEG_HEADER_OK) ERREXIT(&d->info, JERR_NO_IMAGE);
    if (!Image_SizeAllowed("ReadJPEG", d->info.image_width, d->info.image_height))
    {
        d->refused = true;
        return false;
    }
    jpeg_start_decompress(&d->info);
    const uint32_t width = d->info.output_width, height = d->info.output_height;
    const int components = d->info.output_components;
    if (components < 1 || components > 4) ERREXIT(&d->info, JERR_BAD_COMPONENT_ID);
    d->row =
        static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(width) * size_t(components), __FILE__, __LINE__));
    d->out =
        static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(width) * height * 4, __FILE__, __LINE__, true));
    if (!d->row || !d->out) ERREXIT(&d->info, JERR_OUT_OF_MEMORY);
    while (d->info.output_scanline < height)
    {
        uint8_t* out = d->out + size_t(d->info.output_scanline) * width * 4;
        JSAMPROW rows[1] = {d->row};
        if (jpeg_read_scanlines(&d->info, rows, 1) != 1) ERREXIT(&d->info, JERR_INPUT_EOF);
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* in = d->row + size_t(x) * size_t(components);
            uint8_t* pixel = out + size_t(x) * 4;
            switch (components)
            {
            case 1:
                pixel[0] = pixel[1] = pixel[2] = in[0];
                pixel[3] = 255;
                break;
            case 3:
                pixel[0] = in[0];
                pixel[1] = in[1];
                pixel[2] = in[2];
                pixel[3] = 255;
                break;
            case 4:
                std::memcpy(pixel, in, 4);
                break;
            default:
                break; // stays 0
            }
        }
    }
    jpeg_finish_decompress(&d->info);
    return true;
}
} // namespace

uint8_t* ReadJPEGFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool)
{
    if (width) *width = 0;
    if (height) *height = 0;
    if (!data || length <= 0)
    {
        dbg_csol->Output("ReadJPEG: no data\n");
        return nullptr;
    }
    auto d = std::make_unique<Decode>();
    if (!Run(d.get(), data, length))
    {
        if (!d->refused) dbg_csol->Output("ReadJPEG: %s\n", d->error.message);
        return nullptr;
    }
    if (width) *width = int32_t(d->info.output_width);
    if (height) *height = int32_t(d->info.output_height);
    uint8_t* pixels = d->out;
    d->out = nullptr;
    return pixels;
}
