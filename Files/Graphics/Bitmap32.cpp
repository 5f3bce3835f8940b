// CBitmap32: the CPU-side 32-bit image.
#include "Files/Graphics/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Bitmap.h"
#include "Files/Support/Stream.h"

namespace
{
// Full alpha in bits 24-31 with the colour bits zero, so it can be ORed onto any 24-bit colour
// without changing it.
constexpr uint32_t kOpaque = 0xFF000000u;

// Alpha fills the top byte, so one comparison tests it whatever the colour is: 0x00FF00FF is
// transparent, 0x01000000 is not.
bool Transparent(uint32_t word)
{
    return word <= 0x00FFFFFFu;
}

// A script colour 0xBBGGRR as a pixel word: red in bits 16-23, blue in bits 0-7.
uint32_t ScriptColourWord(uint32_t colour)
{
    // Red moves up 16 bits, green stays and blue moves down: 0x102030 becomes 0xFF302010.
    return kOpaque | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

int32_t AtLeastOne(int32_t side)
{
    return side < 1 ? 1 : side;
}

// The stream form's pixels: width × height × 4 bytes read from `pixels`, when they are there and
// the size is one the image limit allows (sides 1 and up).
bool ReadPixels(CStream* pixels, int32_t width, int32_t height, std::vector<uint32_t>& out)
{
    // The size is checked before the multiplication and the allocation, so both work only on sides
    // the limit has let through.
    if (!pixels || !Image_SizeAllowed("CBitmap32 stream", width, height)) return false;
    const int64_t bytes = int64_t(width) * height * 4;
    // Comparing with the bytes left in the stream before the resize means that a header claiming
    // more pixels than are there costs no allocation.
    if (bytes > int64_t(pixels->GetSize()) - pixels->GetPosition()) return false;
    out.resize(size_t(width) * size_t(height));
    return pixels->Read(out.data(), int(bytes)) == int(bytes);
}
} // namespace

CBitmap32::CBitmap32(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (width < 1 || height < 1) return;
    Resize(width, height);
    // Resize may have refused the size, and then there is nothing to copy into. The count comes
    // from m_pixels, so the source must hold that many words.
    if (m_valid && pixels) std::copy(pixels, pixels + m_pixels.size(), m_pixels.begin());
}

CBitmap32::CBitmap32(CStream* stream)
{
    if (!stream) return;
    const int version = stream->ReadInteger();
    if (version != 800 && version != 540) return;
    // The flag is read for version 540 alone; for 800 the width follows the version number
    // directly. A cleared flag ends the record, as SaveToStream writes it.
    if (version == 540 && !stream->ReadBoolean()) return;
    const int32_t width = stream->ReadInteger();
    const int32_t height = stream->ReadInteger();
    // The sub-stream is owned here and freed on each way out. ReadPixels accepts a null one and
    // reports failure.
    std::unique_ptr<CStream> pixels(version == 800 ? stream->ReadStream() : stream->ReadCompressedStream());
    if (!ReadPixels(pixels.get(), width, height, m_pixels)) return;
    // Size and valid flag are set only once the pixels are in, so a failed load stays 0 × 0 and
    // invalid.
    m_width = width;
    m_height = height;
    m_valid = true;
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    Assign(&other);
}

CBitmap32::CBitmap32(const CBitmap32* source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The sums are made in 64 bits: x = 2147483647 with w = 1 would overflow 32 bits, but here
    // gives 2147483648, which is past any width.
    if (!source || !source->m_valid || w < 1 || h < 1 || x < 0 || y < 0 || int64_t(x) + w > source->m_width ||
        int64_t(y) + h > source->m_height)
        return;
    Resize(w, h);
    // Rows are copied whole. With a source 10 wide and the corner at (2, 1), row 0 starts at
    // source word 1 × 10 + 2 = 12.
    for (int32_t row = 0; row < h && m_valid; ++row)
        std::copy_n(source->m_pixels.begin() + (size_t(y + row) * size_t(source->m_width) + size_t(x)),
                    size_t(w), m_pixels.begin() + size_t(row) * size_t(w));
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
{
    Resize(AtLeastOne(width), AtLeastOne(height));
    // After a refused size m_pixels is empty, so this fills nothing.
    std::fill(m_pixels.begin(), m_pixels.end(), ScriptColourWord(colour));
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind)
{
    Resize(AtLeastOne(width), AtLeastOne(height));
    if (!m_valid) return;
    const int32_t w = m_width, h = m_height;
    // Blends the two script colours channel by channel: t = 0 gives colour 1, t = 1 colour 2.
    // Channel bytes 0 and 0xFF at t = 0.5 round to 128. Script red is the lowest byte, so channel
    // 0 goes to bit 16.
    auto word = [colour1, colour2](double t)
    {
        uint32_t out = kOpaque;
        static const int kShift[3] = {16, 8, 0}; // red, green, blue of the word
        for (int c = 0; c < 3; ++c)
        {
            const double a = double((colour1 >> (8 * c)) & 0xFF), b = double((colour2 >> (8 * c)) & 0xFF);
            out |= (uint32_t(std::lrint(b * t + a * (1 - t))) & 0xFF) << kShift[c];
        }
        return out;
    };
    const double shorter = double(std::min(w, h));
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            double t = 0;
            switch (kind)
            {
            case kGradientHorizontal:
                // The last column stays short of colour 2: a width of 4 gives t = 0, 0.25, 0.5 and
                // 0.75.
                t = double(x) / w;
                break;
            case kGradientVertical:
                t = double(y) / h;
                break;
            case kGradientRectangle:
                // Twice the distance to the nearest edge over the shorter side. In an 8 × 8 image
                // the pixel (3, 3) is 3 from the edge, so t = 6 / 8 = 0.75.
                t = double(std::min({x, w - 1 - x, y, h - 1 - y})) * 2 / shorter;
                break;
            case kGradientDoubleHorizontal:
                // Rises to the middle and falls again: a width of 4 gives t = 0, 0.5, 0.5 and 0.
                t = double(std::min(x, w - 1 - x)) * 2 / w;
                break;
            case kGradientDoubleVertical:
                t = double(std::min(y, h - 1 - y)) * 2 / h;
                break;
            case kGradientEllipse:
                // This lays down colour 1 everywhere first; the corners outside the outermost
                // ellipse keep it.
                t = 0; // rings below
                break;
            default:
                m_pixels[size_t(y) * size_t(w) + size_t(x)] = kOpaque;
                // Goes on with the x loop, past the store below that would replace the black with
                // a blend.
                continue;
            }
            m_pixels[size_t(y) * size_t(w) + size_t(x)] = word(t);
        }
    }
    if (kind != kGradientEllipse) return;
    // Rings inward: each ring k recolours the pixels inside its ellipse.
    for (int32_t k = 0; double(k) < shorter / 2; ++k)
    {
        const double rx = (double(w) - 2 * k) / 2, ry = (double(h) - 2 * k) / 2;
        const uint32_t colour = word(double(k) * 2 / shorter);
        for (int32_t y = k; y < h - k; ++y)
        {
            for (int32_t x = k; x < w - k; ++x)
            {
                const double dx = double(x) - double(w) / 2, dy = double(y) - double(h) / 2;
                // In a 4 × 4 image ring 0 has radii of 2: pixel (0, 2) gives 1 and is coloured,
                // while (0, 0) gives 2 and is left alone.
                if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1)
                    m_pixels[size_t(y) * size_t(w) + size_t(x)] = colour;
            }
        }
    }
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool transparent, bool smooth)
{
    FromPlatformBitmap(bitmap, transparent, smooth, false);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    FromPlatformBitmap(bitmap, transparent, smooth, keepAlpha);
}

void CBitmap32::Resize(int32_t width, int32_t height)
{
    // Everything is reset before the size check, so a refused size leaves an empty, invalid bitmap
    // and not the old pixels.
    m_pixels.clear();
    m_valid = false;
    m_width = m_height = 0;
    if (!Image_SizeAllowed("CBitmap32", width, height)) return;
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(width) * size_t(height), 0);
    m_valid = true;
}

void CBitmap32::FromPlatformBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (!bitmap) return;
    const TPixelFormat format = bitmap->GetPixelFormat();
    if (keepAlpha ? format != ePF_32bit : (format != ePF_24bit && format != ePF_32bit)) return;
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    if (width < 1 || height < 1) return;
    int32_t stride = 0;
    auto* rows = static_cast<const uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
    if (!rows) return;
    Resize(width, height);
    if (!m_valid) return;
    const int32_t bytes = format == ePF_24bit ? 3 : 4;
    for (int32_t y = 0; y < height; ++y)
    {
        // Rows are found by the stride LockBits reported, not by width × bytes, because bitmap
        // rows can be padded. The 64-bit product also carries a negative stride.
        const uint8_t* row = rows + int64_t(stride) * y;
        uint32_t* out = m_pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = row + size_t(x) * size_t(bytes);
            // Shifts build the word, so the result does not depend on the machine's byte order:
            // bytes 0x10, 0x20, 0x30 give 0xFF302010 when alpha is not kept.
            out[x] =
                keepAlpha
                    ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24)
                    : (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | kOpaque);
        }
    }
    bitmap->UnlockBits(nullptr);
    if (!transparent) return;
    // The order matters: SmoothEdges works outwards from transparent pixels, and for an opaque
    // source it is RemoveBackground that makes them.
    RemoveBackground();
    if (smooth) SmoothEdges();
}

void CBitmap32::Assign(const CBitmap32* other)
{
    if (!other || other == this) return;
    m_valid = other->m_valid;
    m_width = other->m_width;
    m_height = other->m_height;
    if (m_valid)
        m_pixels = other->m_pixels;
    else
        m_pixels.clear();
}

void CBitmap32::__Free()
{
    m_pixels.clear();
    // clear() alone keeps the capacity; this asks for the memory back. Width and height are left
    // as they were, so a caller must test IsValid before reading pixels.
    m_pixels.shrink_to_fit();
    m_valid = false;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid || m_pixels.empty()) return;
    // Rows run from the top, so the last row is the bottom one. Without its alpha byte the key is
    // already the transparent form: 0xFF00FF00 gives 0x0000FF00.
    const uint32_t key = Pixel(0, m_height - 1) & 0xFFFFFF;
    // Matches are cleared wherever they lie, including areas enclosed by the picture and not
    // joined to the corner.
    for (uint32_t& pixel : m_pixels)
        if ((pixel & 0xFFFFFF) == key) pixel = key;
    ImproveBoundary();
}

// Gives the transparent rim the picture's colour, so that blending between neighbouring pixels at
// an edge does not bring in the background colour. The colour spreads by one pixel only.
void CBitmap32::ImproveBoundary()
{
    if (!m_valid) return;
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            uint32_t& pixel = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            if (!Transparent(pixel)) continue;
            // Changed pixels keep alpha 0, so they are never taken as a source.
            const int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours)
            {
                // Pixel does no bounds check, so neighbours outside the image must be skipped
                // first.
                if (n[0] < 0 || n[1] < 0 || n[0] >= m_width || n[1] >= m_height) continue;
                const uint32_t source = Pixel(n[0], n[1]);
                if (Transparent(source)) continue;
                pixel = source & 0xFFFFFF;
                break;
            }
        }
    }
}

// An opaque pixel beside a straight transparent edge has three transparent neighbours and drops
// from 0xFF to 0x9F.
void CBitmap32::SmoothEdges()
{
    if (!m_valid) return;
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            if (!Transparent(Pixel(x, y))) continue;
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(m_height - 1, y + 1); ++ny)
            {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(m_width - 1, x + 1); ++nx)
                {
                    uint32_t& pixel = m_pixels[size_t(ny) * size_t(m_width) + size_t(nx)];
                    // The test keeps the subtraction from wrapping round. An alpha of 0xFF can
                    // fall no lower than 0x1F, but one of 0x40 can reach 0 and then counts as
                    // transparent when the scan comes to it.
                    if (pixel > 0x1FFFFFFFu) pixel -= 0x20000000u;
                }
            }
        }
    }
}

void CBitmap32::SetAlpha(uint8_t alpha)
{
    if (!m_valid) return;
    for (uint32_t& pixel : m_pixels)
        pixel = (pixel & 0xFFFFFF) | (uint32_t(alpha) << 24);
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!other || !m_valid) return;
    const int32_t w = std::min(m_width, other->m_width), h = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t source = other->Pixel(x, y);
            // Pure red, green or blue counts as a third: (255 + 0 + 0) / 3 = 85.
            const uint32_t level = ((source & 0xFF) + ((source >> 8) & 0xFF) + ((source >> 16) & 0xFF)) / 3;
            uint32_t& pixel = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            pixel = (pixel & 0xFFFFFF) | (std::min(pixel >> 24, level) << 24);
        }
    }
}

void CBitmap32::Stretch(int32_t width, int32_t height)
{
    if (!m_valid || (width == m_width && height == m_height)) return;
    if (width < 1 || height < 1 || !Image_SizeAllowed("CBitmap32", width, height)) return;
    // Built aside, because Pixel goes on reading the old pixels with the old width until the loops
    // end.
    std::vector<uint32_t> stretched(size_t(width) * size_t(height), 0);
    // The scaled index rounds down and stays inside the source because i < width. Going from 4
    // columns to 2 reads 0 and 2; from 2 to 4 reads 0, 0, 1, 1.
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            stretched[size_t(j) * size_t(width) + size_t(i)] =
                Pixel(int32_t(int64_t(m_width) * i / width), int32_t(int64_t(m_height) * j / height));
    m_pixels = std::move(stretched);
    m_width = width;
    m_height = height;
}

tagQXRECT CBitmap32::BoundingBox() const
{
    if (!m_valid || m_pixels.empty()) return {};
    // All four sides are inclusive: one visible pixel at (3, 5) gives left = right = 3 and top =
    // bottom = 5. A 1 × 1 bitmap gives zeros whether its pixel is visible or not.
    tagQXRECT box{m_width - 1, m_height - 1, 0, 0};
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            if (Transparent(Pixel(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

namespace
{
IBitmap* ToPlatform(const CBitmap32& bitmap, TPixelFormat format)
{
    if (!bitmap.IsValid()) return nullptr;
    IBitmap* out = IBitmap::Create();
    out->SetWidth(bitmap.GetWidth());
    out->SetHeight(bitmap.GetHeight());
    out->SetPixelFormat(format);
    int32_t stride = 0;
    auto* rows = static_cast<uint8_t*>(out->LockBits(0, nullptr, &stride));
    const int bytes = format == ePF_24bit ? 3 : 4;
    // When the lock gives no rows the copy is skipped, and the bitmap is returned with only its
    // size and format set.
    for (int32_t y = 0; rows && y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
        {
            const uint32_t word = bitmap.Pixel(x, y);
            // Copies the word's first bytes in memory, which on a little-endian machine are the
            // lowest; with 3 bytes the alpha is left out.
            std::memcpy(rows + int64_t(stride) * y + int64_t(x) * bytes, &word, size_t(bytes));
        }
    out->UnlockBits(nullptr);
    return out;
}
} // namespace

IBitmap* CBitmap32::CreateBitmap24() const
{
    return ToPlatform(*this, ePF_24bit);
}

IBitmap* CBitmap32::CreateBitmap32() const
{
    return ToPlatform(*this, ePF_32bit);
}

bool CBitmap32::SaveToStream(CStream* stream) const
{
    if (!stream) return false;
    // The order of these writes must match what the stream constructor reads for version 540.
    stream->WriteInteger(540);
    stream->WriteBoolean(m_valid);
    // An invalid bitmap is a complete record of version and flag, so this counts as success.
    if (!m_valid) return true;
    stream->WriteInteger(m_width);
    stream->WriteInteger(m_height);
    CStream pixels;
    pixels.Write(m_pixels.data(), int(GetDataLength()));
    stream->WriteCompressedStream(&pixels);
    return true;
}

bool CBitmap32::SaveToFile(const char* path) const
{
    if (!m_valid) return false;
    std::vector<uint8_t> bytes;
    const char* stage = nullptr;
    if (!PNG_Encode(reinterpret_cast<const uint8_t*>(m_pixels.data()), m_width, m_height, bytes, &stage))
    {
        dbg_csol->Output("%s", stage);
        return false;
    }
    // The length is tested because the write takes an int. A null path is also caught here, after
    // encoding, and reported with an empty name.
    if (!path || bytes.size() > size_t(INT32_MAX) ||
        !LoadSave::_WriteFile(path, bytes.data(), int(bytes.size())))
    {
        dbg_csol->Output("[write_png_file] File %s could not be opened for writing\n", path ? path : "");
        return false;
    }
    return true;
}
