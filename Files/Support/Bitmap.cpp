// The platform bitmap and bitmap loader.
#include "Files/Support/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
// A block of `bytes` may be made: at most the decompression limit, so a header cannot ask for
// more memory than any image may take.
bool BlockAllowed(int64_t bytes)
{
    // The INT32_MAX bound keeps the casts of a byte count to the 32-bit m_length exact, whatever
    // the decompression limit is set to.
    return bytes >= 0 && bytes <= g_MaxDecompressedSize.load() && bytes <= int64_t(INT32_MAX);
}

// Blocks must come from MemoryManager because the owners release them with MemoryManager::Free.
// LockBits and the 8-bit conversion leave bytes unwritten and count on them being zero.
uint8_t* NewBlock(int64_t bytes)
{
    return static_cast<uint8_t*>(MemoryManager::_Alloc(uint64_t(bytes), __FILE__, __LINE__, true));
}

int32_t BitCount(TPixelFormat format)
{
    // Indexed by the format's value; entry 0 is unused because formats start at 1. A value outside
    // the enum counts as 32 bits, matching the default case of TPixelFormat_Stride.
    static const int32_t kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= ePF_1bit && format <= ePF_32bit ? kBits[format] : 32;
}

// The 52-byte header of a block this module builds: pixels at `pixelOffset`.
void WriteHeader(uint8_t* block, int64_t length, int32_t width, int32_t height, int32_t bits)
{
    SDIB header{};
    header.fileSize = uint32_t(length);
    // Here the offset counts from the start of the block, as SetDIB expects. In a BMP file it also
    // counts the two signature bytes, which Setup subtracts.
    header.pixelOffset = kBitmapHeaderSize;
    header.headerSize = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = uint16_t(bits);
    header.imageSize = uint32_t(length - kBitmapHeaderSize);
    std::memcpy(block, &header, sizeof header);
}

SDIB ReadHeader(const uint8_t* block)
{
    SDIB header;
    // Copying the header out avoids reading the block through an SDIB pointer. The caller must
    // have checked that the block holds at least 52 bytes.
    std::memcpy(&header, block, sizeof header);
    return header;
}
} // namespace

TPixelFormat GetTPixelFormat(int32_t bits)
{
    switch (bits)
    {
    case 1:
        return ePF_1bit;
    case 4:
        return ePF_4bit;
    case 8:
        return ePF_8bit;
    case 15:
        return ePF_15bit;
    case 16:
        return ePF_16bit;
    case 24:
        return ePF_24bit;
    default:
        return ePF_32bit;
    }
}

int32_t TPixelFormat_Stride(TPixelFormat format, int32_t width)
{
    if (width < 0) return 0;
    switch (format)
    {
    case ePF_1bit:
        return width / 8;
    case ePF_4bit:
        return width / 2;
    case ePF_8bit:
        return width;
    case ePF_15bit:
    case ePF_16bit:
        // The product is formed in 64 bits and then clamped, so a huge width cannot overflow to a
        // negative stride: 1,200,000,000 pixels at 2 bytes give 2,147,483,647.
        return int32_t(std::min<int64_t>(int64_t(width) * 2, INT32_MAX));
    case ePF_24bit:
        return int32_t(std::min<int64_t>(int64_t(width) * 3, INT32_MAX));
    default:
        return int32_t(std::min<int64_t>(int64_t(width) * 4, INT32_MAX));
    }
}

IBitmap* IBitmap::Create()
{
    return new TBitmap;
}

TBitmap::~TBitmap()
{
    MemoryManager::Free(m_block);
}

void TBitmap::Changed()
{
    // The count starts at -1, so the first change makes it 0. Writing pixels through LockBits does
    // not raise it.
    ++m_changes;
}

void TBitmap::SetWidth(int32_t width)
{
    // The setters change only the fields and the stride. The block is sized from them at the first
    // LockBits, so width, height and format are to be set before that call.
    m_width = width;
    Changed();
    Create();
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    Changed();
    Create();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    m_format = format;
    Changed();
    Create();
}

void TBitmap::Create()
{
    m_stride = TPixelFormat_Stride(m_format, m_width);
}

void TBitmap::Clear()
{
    // Width, height, format and stride are kept, so the next LockBits makes a new block of the
    // same shape. Callers that want an empty size reset those fields themselves.
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_length = 0;
    Changed();
}

void* TBitmap::LockBits(int32_t row, void** rowPointer, int32_t* stride)
{
    if (!m_block)
    {
        // For 100 x 50 pixels in 32-bit format the stride is 400 and the block takes 52 + 400 x 50
        // = 20052 bytes. A height below 0 counts as no rows.
        const int64_t bytes = kBitmapHeaderSize + int64_t(m_stride) * int64_t(m_height > 0 ? m_height : 0);
        if (!BlockAllowed(bytes)) return nullptr;
        m_block = NewBlock(bytes);
        if (!m_block) return nullptr;
        m_length = int32_t(bytes);
        WriteHeader(m_block, bytes, m_width, m_height, BitCount(m_format));
        m_pixels = m_block + kBitmapHeaderSize;
    }
    if (stride) *stride = m_stride;
    // `row` affects only this pointer and is not checked against the height; the return value is
    // the address of the first row in either case.
    if (rowPointer) *rowPointer = m_pixels + int64_t(m_stride) * row;
    return m_pixels;
}

void TBitmap::SetDIB(SDIB* block, int32_t length)
{
    // Passing the block the bitmap already holds must not free it, since it is adopted again on
    // the next line.
    if (reinterpret_cast<uint8_t*>(block) != m_block) MemoryManager::Free(m_block);
    m_block = reinterpret_cast<uint8_t*>(block);
    m_length = block ? length : 0;
    m_pixels = nullptr;
    if (block && length >= int32_t(kBitmapHeaderSize))
    {
        const SDIB header = ReadHeader(m_block);
        m_pixels = m_block + header.pixelOffset;
        m_width = header.width;
        m_height = header.height;
    }
    // The header's bit count is not consulted: an adopted block is treated as 32-bit, which is
    // what BitmapLoader::Create passes in.
    m_format = ePF_32bit;
    m_stride = TPixelFormat_Stride(m_format, m_width);
    Changed();
}

void TBitmap::FromBitmap(IBitmap* other)
{
    // Clear below would free the very block to be copied if a bitmap were given itself.
    if (other == this) return;
    Clear();
    if (!other) return;
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_format = other->GetPixelFormat();
    m_stride = TPixelFormat_Stride(m_format, m_width);
    // Only a TBitmap exposes its block. From another implementation just the size and format are
    // taken, and LockBits later makes the pixels.
    auto* source = dynamic_cast<TBitmap*>(other);
    if (source && source->m_block && source->m_length > 0)
    {
        m_block = NewBlock(source->m_length);
        if (m_block)
        {
            std::memcpy(m_block, source->m_block, size_t(source->m_length));
            m_length = source->m_length;
            // The copy's pixels sit where the source's do.
            m_pixels = source->m_pixels ? m_block + (source->m_pixels - source->m_block) : nullptr;
            m_stride = source->m_stride;
        }
    }
    Changed();
}

bool TBitmap::ReadDIB(CStream* stream)
{
    const int64_t size = stream->GetSize();
    if (size < 2 || !BlockAllowed(size)) return false;
    // The old block pointer is overwritten, so the caller must have called Clear first. On failure
    // the caller's Clear releases this block.
    m_block = NewBlock(size);
    if (!m_block) return false;
    // The "BM" signature is left out, so the block starts at the file-size word and is two bytes
    // shorter than the stream.
    m_length = int32_t(size - 2);
    stream->SetPosition(2);
    stream->Read(m_block, m_length);
    return true;
}

bool TBitmap::Setup()
{
    if (m_length < int32_t(kBitmapHeaderSize)) return false;
    const SDIB header = ReadHeader(m_block);
    // The offset counts the "BM" the block does not keep.
    const int64_t pixelOffset = int64_t(header.pixelOffset) - 2;
    // A file offset of 54 becomes 52, the smallest accepted, so pixels cannot overlap the header.
    // Negative heights are refused, which lets LoadFromStream flip the rows in every image it
    // accepts.
    if (header.width <= 0 || header.height <= 0 || pixelOffset < int64_t(kBitmapHeaderSize)) return false;
    m_width = header.width;
    m_height = header.height;
    m_format = GetTPixelFormat(header.bitCount);
    m_stride = TPixelFormat_Stride(m_format, m_width);
    // Every row must hold bytes (a 1-bit row narrower than 8 pixels holds none), and all rows must
    // lie in the block.
    if (m_stride <= 0 || pixelOffset + int64_t(m_stride) * m_height > m_length) return false;
    m_pixels = m_block + pixelOffset;
    return true;
}

void TBitmap::LoadFromStream(CStream* stream)
{
    Clear();
    if (!stream || stream->GetPosition() == stream->GetSize()) return;
    uint8_t signature[2] = {};
    if (stream->Read(signature, 2) != 2 || signature[0] != 'B' || signature[1] != 'M') return;
    if (!ReadDIB(stream) || !Setup())
    {
        Clear();
        // Clear keeps the dimensions, and Setup may have stored some before it failed, so they are
        // zeroed here to leave an empty bitmap.
        m_width = m_height = m_stride = 0;
        return;
    }
    // Rows are stored bottom-up.
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels + int64_t(top) * m_stride, m_pixels + int64_t(top + 1) * m_stride,
                         m_pixels + int64_t(bottom) * m_stride);
    if (m_format != ePF_8bit) return;

    // 8 bits a pixel: indices into the colour table between the header and the pixels (blue,
    // green, red, reserved); an index past the table gives 0.
    const int64_t tableEntries = (m_pixels - m_block - int64_t(kBitmapHeaderSize)) / 4;
    const int64_t bytes = kBitmapHeaderSize + int64_t(m_width) * m_height * 4;
    // The limit is tested again because the converted image needs four bytes for each one-byte
    // pixel.
    uint8_t* converted = BlockAllowed(bytes) ? NewBlock(bytes) : nullptr;
    if (!converted)
    {
        Clear();
        m_width = m_height = m_stride = 0;
        return;
    }
    std::memcpy(converted, m_block, kBitmapHeaderSize);
    SDIB header = ReadHeader(converted);
    header.bitCount = 32;
    header.pixelOffset = kBitmapHeaderSize;
    std::memcpy(converted, &header, sizeof header);
    const uint8_t* table = m_block + kBitmapHeaderSize;
    for (int64_t i = 0; i < int64_t(m_width) * m_height; ++i)
    {
        const int64_t index = m_pixels[(i / m_width) * m_stride + i % m_width];
        if (index >= tableEntries) continue;
        uint8_t* out = converted + kBitmapHeaderSize + i * 4;
        // Blue, green and red are copied as they are; the table's fourth byte is replaced by 255,
        // making the pixel opaque.
        std::memcpy(out, table + index * 4, 3);
        out[3] = 255;
    }
    // The old block can go only now, since the loop reads both the colour table and the indices
    // from it.
    MemoryManager::Free(m_block);
    m_block = converted;
    m_length = int32_t(bytes);
    m_pixels = converted + kBitmapHeaderSize;
    m_format = ePF_32bit;
    m_stride = TPixelFormat_Stride(m_format, m_width);
}

BitmapLoader::BitmapLoader(const void* pixels, int32_t width, int32_t height)
{
    // Each early return leaves m_frames at 0, so the loader stays usable but its Create returns
    // null.
    if (!pixels || width <= 0 || height <= 0) return;
    const int64_t bytes = kBitmapHeaderSize + int64_t(width) * height * 4;
    if (!BlockAllowed(bytes)) return;
    m_block = NewBlock(bytes);
    if (!m_block) return;
    m_length = int32_t(bytes);
    WriteHeader(m_block, bytes, width, height, 32);
    // The pixels are copied, so the caller's buffer need not outlive this constructor.
    std::memcpy(m_block + kBitmapHeaderSize, pixels, size_t(bytes - kBitmapHeaderSize));
    m_frames = 1;
    m_fromPixels = 1;
}

BitmapLoader::~BitmapLoader()
{
    MemoryManager::Free(m_block);
}

IBitmap* BitmapLoader::Create(int32_t frame)
{
    if (frame < 0 || frame >= m_frames || !m_block) return nullptr;
    // Each bitmap gets its own copy because SetDIB takes ownership; it can be changed or deleted
    // without touching the loader, and may outlive it.
    uint8_t* copy = NewBlock(m_length);
    if (!copy) return nullptr;
    std::memcpy(copy, m_block, size_t(m_length));
    auto* bitmap = new TBitmap;
    bitmap->SetDIB(reinterpret_cast<SDIB*>(copy), m_length);
    return bitmap;
}

IBitmapLoader* IBitmapLoader::Create(const void* pixels, int32_t width, int32_t height)
{
    return new BitmapLoader(pixels, width, height);
}

IBitmapLoader* IBitmapLoader::Create(const char*)
{
    // The name is not read. A default-constructed loader has no frames, so its Create returns null
    // for any index.
    return new BitmapLoader;
}

IBitmapLoader* IBitmapLoader::Create(const void*, int32_t)
{
    return new BitmapLoader;
}
