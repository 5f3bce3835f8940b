// Vector sprite data: the vector block read through the checked reader into the dictionary and
// timeline (layout in Sprite_Vector.h), the textures of gradients and bitmaps, and the masks.
#include "Files/Sprite/Sprite_Vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
// Parses one vector block into a dictionary, a timeline and expanded collision masks, and installs
// the result in a sprite. BuildSWFData runs BlockParser over a fresh SWF_Data and a local mask
// list, so a refused block leaves the sprite as it was. Parsing is a single forward pass over one
// shared Cursor: each step must consume exactly its own bytes, and the dictionary must be complete
// before the timeline, whose objects are checked against it. Textures are created during the pass
// and belong to the SWF_Data, whose destructor frees them. LoadFromQXSFile does the same in a
// temporary sprite and then moves the outcome across.
uint64_t Padded(uint64_t bytes)
{
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 5 becomes 8, while 0
    // and 8 stay. The sum is 64-bit, so a length near the 32-bit maximum does not wrap to a small
    // one.
    return (bytes + 3) & ~uint64_t(3);
}

// Reads fields one after another from `at`, every read checked by the reader.
struct Cursor
{
    WadReader& wad;
    uint64_t at;

    bool U32(uint32_t& out)
    {
        // The position moves only after a successful read, so after a failed one it still points
        // at the field that could not be read.
        if (!wad.U32(at, out)) return false;
        at += 4;
        return true;
    }
    bool I32(int32_t& out)
    {
        if (!wad.I32(at, out)) return false;
        at += 4;
        return true;
    }
    bool F32(float& out)
    {
        if (!wad.F32(at, out)) return false;
        at += 4;
        return true;
    }
    bool Floats(float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!F32(out[i])) return false;
        return true;
    }
    // `count` entries of `size` bytes fit in what is left.
    bool Fits(uint64_t count, uint64_t size) { return wad.CountFits(count, size, at, wad.length); }
    bool Fail(const char* fault) { return wad.Fail(fault, at); }
};

// The bytes of one inline image of a bitmap item.
struct BitmapData
{
    // Borrowed pointers, null for a zero length. Slot 0 holds the image itself, slot 1 the zlib
    // alpha plane of kind 2, slot 2 the palette of kinds 5 and 8.
    const uint8_t* data[3] = {};
    uint32_t length[3] = {};
    const uint8_t* tables = nullptr;
    uint32_t tablesLength = 0;
};

// Joins the shared tables and an image's data into one JPEG: the tables' end-of-image marker and
// the data's start-of-image marker between them are dropped.
std::vector<uint8_t> JoinJPEG(const uint8_t* tables, uint32_t tablesLength, const uint8_t* data,
                              uint32_t length)
{
    uint32_t keep = tablesLength;
    if (keep >= 2 && tables[keep - 2] == 0xFF && tables[keep - 1] == 0xD9) keep -= 2;
    // The start marker is dropped only if the tables lost their end marker; otherwise the data is
    // appended whole. Tables of 100 bytes ending in FF D9 and data of 50 bytes starting with FF D8
    // give 98 + 48 = 146 bytes.
    uint32_t skip = length >= 2 && data[0] == 0xFF && data[1] == 0xD8 && keep != tablesLength ? 2 : 0;
    std::vector<uint8_t> joined(tables, tables + keep);
    joined.insert(joined.end(), data + skip, data + length);
    return joined;
}

// Inflates exactly `count` bytes of a zlib stream; false when it fails or ends first.
bool InflateExactly(const uint8_t* source, uint32_t length, uint8_t* out, size_t count)
{
    z_stream stream{};
    stream.zalloc = MyZAlloc;
    stream.zfree = MyZFree;
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<uint8_t*>(source);
    stream.avail_in = length;
    stream.next_out = out;
    stream.avail_out = uInt(count);
    int status = Z_OK;
    // All the input is supplied at once, so a stream that is cut short makes inflate report that
    // it cannot progress, which ends the loop with the buffer unfilled.
    while (stream.avail_out > 0 && status == Z_OK)
        status = inflate(&stream, Z_NO_FLUSH);
    const bool filled = stream.avail_out == 0;
    inflateEnd(&stream);
    // The status counts even when the buffer is full, because the call that writes the last byte
    // can also report a data error. Output beyond `count` is not asked for and does not count as a
    // failure.
    return filled && (status == Z_OK || status == Z_STREAM_END);
}

// The decoded RGBA pixels of an inline bitmap (width and height set), or empty when its data does
// not decode into a whole image.
std::vector<uint8_t> DecodeBitmap(int32_t kind, int32_t& width, int32_t& height, const BitmapData& d)
{
    std::vector<uint8_t> pixels;
    // Copies a decoder's result and releases it by the route that decoder needs. The decode call
    // is an argument, so it has already set width and height when the copy size is computed
    // through the captured references.
    auto take = [&](uint8_t* decoded, bool png)
    {
        if (decoded) pixels.assign(decoded, decoded + size_t(width) * size_t(height) * 4);
        if (png)
            FreePNGFile();
        else
            MemoryManager::Free(decoded);
    };
    switch (kind)
    {
    case 0:
        // Without shared tables the data is treated as a complete JPEG, as for kind 1.
        if (d.tablesLength > 0)
        {
            const std::vector<uint8_t> joined = JoinJPEG(d.tables, d.tablesLength, d.data[0], d.length[0]);
            take(ReadJPEGFile(joined.data(), int32_t(joined.size()), &width, &height, false), false);
            break;
        }
        [[fallthrough]];
    case 1:
    case 2:
        take(ReadJPEGFile(d.data[0], int32_t(d.length[0]), &width, &height, false), false);
        if (kind == 2 && !pixels.empty())
        {
            // One alpha byte per pixel at the decoded size, not the size declared in the block. A
            // missing or short plane rejects the whole image rather than leaving it opaque.
            std::vector<uint8_t> alpha(size_t(width) * size_t(height));
            if (!d.data[1] || !InflateExactly(d.data[1], d.length[1], alpha.data(), alpha.size())) return {};
            for (size_t i = 0; i < alpha.size(); ++i)
                pixels[i * 4 + 3] = alpha[i];
        }
        break;
    case 3:
        take(ReadPNGFile(d.data[0], int32_t(d.length[0]), &width, &height, false), true);
        break;
    case 4:
        take(ReadGIFFile(d.data[0], int32_t(d.length[0]), &width, &height, false), false);
        break;
    case 5:
    case 8:
    {
        // No decoder reports a size for these kinds, so the declared one is checked before it is
        // used to compute lengths or allocate.
        if (!Image_SizeAllowed("vector bitmap", width, height)) return {};
        // Index rows are padded to 4 bytes, the output rows are not: a 5 x 3 image needs 8 * 3 =
        // 24 index bytes and produces 5 * 3 * 4 = 60 bytes of pixels.
        const uint64_t stride = Padded(uint64_t(width));
        if (!d.data[0] || stride * uint64_t(height) > d.length[0]) return {};
        // Four bytes per palette entry; a partial entry at the end is ignored. An index at or past
        // this count leaves its pixel at the zero fill, which is transparent black.
        const uint32_t colours = d.data[2] ? d.length[2] / 4 : 0;
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const uint8_t index = d.data[0][size_t(y) * stride + size_t(x)];
                if (index < colours)
                    std::memcpy(&pixels[(size_t(y) * size_t(width) + size_t(x)) * 4], d.data[2] + 4 * index,
                                4);
            }
        break;
    }
    case 6:
    case 7:
    case 9:
        if (!Image_SizeAllowed("vector bitmap", width, height)) return {};
        // Raw pixels of 4 bytes with no row padding; surplus bytes are ignored.
        if (!d.data[0] || uint64_t(width) * uint64_t(height) * 4 > d.length[0]) return {};
        pixels.assign(d.data[0], d.data[0] + size_t(width) * size_t(height) * 4);
        break;
    default:
        break;
    }
    return pixels;
}

// Reads a vector block into `data`, its masks into `masks`. `pageEntries` is the number of the
// sprite's page entries that indices may name. False (fault on the reader) for a structural
// fault.
class BlockParser
{
public:
    // Keeps references to the reader, the data and the masks, so these must outlive the parser.
    // The cursor is consumed by Parse, so one parser serves one block.
    BlockParser(WadReader& wad, uint64_t at, size_t pageEntries, SWF_Data& data, std::vector<CMask>& masks)
        : m_in{wad, at}, m_pageEntries(pageEntries), m_data(data), m_masks(masks)
    {
    }

    // Filled in by Timeline and read by BuildSWFData after Parse. A count of zero or less means no
    // masks in both places.
    int32_t maskWidth = 0, maskHeight = 0, maskCount = 0;

    bool Parse()
    {
        uint32_t first = 0;
        if (!m_in.U32(first)) return false;
        uint32_t tables = first, version = 4;
        // The high bit tells the two headers apart: 0x80000010 followed by 8 means 16 bytes of
        // tables and version 8, while a plain 0x00000010 means 16 bytes and version 4.
        if (first & 0x80000000u)
        {
            tables = first & 0x7FFFFFFFu;
            if (!m_in.U32(version)) return false;
        }
        // Clamped so that a huge version word does not turn negative and select the oldest layout.
        m_data.version = int32_t(std::min<uint32_t>(version, INT32_MAX));
        if (!m_in.wad.Range(m_in.at, tables)) return false;
        m_bitmap.tables = tables ? m_in.wad.At(m_in.at) : nullptr;
        m_bitmap.tablesLength = tables;
        m_in.at += Padded(tables);

        uint32_t count = 0;
        // An item takes at least 8 bytes, its type and id. Testing the count against the remaining
        // bytes before the resize keeps a false count from causing a huge allocation; the later
        // Fits calls serve the same purpose with their own minimum sizes.
        if (!m_in.U32(count) || !m_in.Fits(count, 8)) return false;
        m_data.items.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            if (!Item(i)) return false;
        return Timeline() && Masks();
    }

private:
    bool PageEntryIndex(int32_t index)
    {
        if (index == -1 || (index >= 0 && uint64_t(index) < m_pageEntries)) return true;
        return m_in.Fail("page-entry index out of range");
    }

    bool Matrix(qxMatrix& out)
    {
        float nine[9];
        // The last three floats are not used by SWF_Matrix but must still be consumed to keep the
        // cursor in step.
        if (!m_in.Floats(nine, 9)) return false;
        out = SWF_Matrix(nine);
        return true;
    }

    bool Item(uint32_t index)
    {
        SWF_DictionaryItem& item = m_data.items[index];
        int32_t type = 0, id = 0;
        if (!m_in.I32(type) || !m_in.I32(id)) return false;
        if (type == kSWFItemBitmap) return Bitmap(item, id);
        if (type == kSWFItemShape) return Shape(item, id, index);
        // The slot keeps its default type and id, whatever type was read, so dictionary indices of
        // later items do not shift.
        return true; // an empty item (type 0, id 0)
    }

    bool Bitmap(SWF_DictionaryItem& item, int32_t id)
    {
        item.type = kSWFItemBitmap;
        item.id = id;
        int32_t kind = 0, width = 0, height = 0;
        if (!m_in.I32(kind) || !m_in.I32(width) || !m_in.I32(height)) return false;
        item.width = width;
        item.height = height;
        // From version 8 the pixels come from a page entry and the block holds no lengths or image
        // bytes here.
        if (m_data.version >= 8) return m_in.I32(item.pageEntry) && PageEntryIndex(item.pageEntry);
        BitmapData data = m_bitmap;
        // 64-bit, so three 32-bit lengths cannot wrap and one Range call covers all three images.
        // Lengths 10, 0 and 3 place the first at offset 0, leave the second null and put the third
        // at 10; the cursor then moves by 16.
        uint64_t total = 0;
        for (int k = 0; k < 3; ++k)
        {
            if (!m_in.U32(data.length[k])) return false;
            total += data.length[k];
        }
        if (!m_in.wad.Range(m_in.at, total)) return false;
        uint64_t offset = m_in.at;
        for (int k = 0; k < 3; ++k)
        {
            data.data[k] = data.length[k] ? m_in.wad.At(offset) : nullptr;
            offset += data.length[k];
        }
        m_in.at += Padded(total);
        // Tested after the cursor has passed the image bytes, so the next item is still read from
        // the right place. A negative size would become enormous once converted to size_t.
        if (width < 0 || height < 0) return true; // nothing to decode into
        const std::vector<uint8_t> pixels = DecodeBitmap(kind, width, height, data);
        if (pixels.empty()) return true; // image-data faults leave the bitmap without a texture
        item.width = width;
        item.height = height;
        item.texture = GR_Texture_Create_And_Fill(width, height, pixels.data(), uint32_t(pixels.size()));
        return true;
    }

    bool Shape(SWF_DictionaryItem& item, int32_t id, uint32_t self)
    {
        item.type = kSWFItemShape;
        item.id = id;
        uint32_t groups = 0;
        // A style group takes at least 12 bytes, its three counts.
        if (!m_in.Floats(item.unused, 4) || !m_in.U32(groups) || !m_in.Fits(groups, 12)) return false;
        item.groups.resize(groups);
        for (SWF_StyleGroup& group : item.groups)
            if (!StyleGroup(group, self)) return false;
        return true;
    }

    bool StyleGroup(SWF_StyleGroup& group, uint32_t self)
    {
        uint32_t fills = 0, lines = 0, subshapes = 0;
        if (!m_in.U32(fills) || !m_in.U32(lines) || !m_in.U32(subshapes)) return false;
        // Each fill, line and subshape takes at least one word. The first operand is widened so
        // the sum of three 32-bit counts is done in 64 bits.
        if (!m_in.Fits(uint64_t(fills) + lines + subshapes, 4)) return false;
        group.fills.resize(fills);
        for (SWF_FillStyle& fill : group.fills)
            if (!Fill(fill, self)) return false;
        group.lines.resize(lines);
        for (uint32_t& line : group.lines)
            if (!m_in.U32(line)) return false;
        group.subshapes.resize(subshapes);
        for (SWF_SubShape& subshape : group.subshapes)
            if (!SubShape(subshape, fills, lines)) return false;
        return true;
    }

    bool Fill(SWF_FillStyle& fill, uint32_t self)
    {
        int32_t type = 0;
        if (!m_in.I32(type)) return false;
        switch (type)
        {
        case 1:
            fill.type = 1;
            return m_in.U32(fill.colour);
        case 2:
        {
            fill.type = 2;
            if (!m_in.I32(fill.kind)) return false;
            if (m_data.version >= 8 && (!m_in.I32(fill.pageEntry) || !PageEntryIndex(fill.pageEntry)))
                return false;
            uint32_t records = 0;
            if (!Matrix(fill.matrix) || !m_in.U32(records) || !m_in.Fits(records, 8)) return false;
            fill.records.resize(records);
            for (SWF_GradientRecord& record : fill.records)
                if (!m_in.I32(record.ratio) || !m_in.U32(record.colour)) return false;
            // Needs the kind and all the records, so it comes last. The texture index goes into
            // the fill, which is already in the dictionary, so it is freed even if a later part of
            // the block is refused.
            CSprite::SetupGradientTexture(fill);
            return true;
        }
        case 3:
        {
            fill.type = 3;
            // The index starts at -1 and stays there when no such bitmap precedes the shape; that
            // is not a fault.
            if (!m_in.I32(fill.kind) || !m_in.I32(fill.bitmapId) || !Matrix(fill.matrix)) return false;
            // The first bitmap of that id read before this shape.
            for (uint32_t i = 0; i < self && fill.bitmapIndex < 0; ++i)
                if (m_data.items[i].type == kSWFItemBitmap && m_data.items[i].id == fill.bitmapId)
                    fill.bitmapIndex = int32_t(i);
            return true;
        }
        default:
            // The slot remains in the list, so the style indices of the subshapes keep their
            // meaning.
            return true; // an empty style
        }
    }

    template <typename T> bool Points(std::vector<T>& out, uint32_t count)
    {
        out.resize(count);
        for (T& point : out)
            if (!m_in.F32(point.x) || !m_in.F32(point.y)) return false;
        return true;
    }

    // `count` is the number of single indices, not of edges or triangles. With an empty point
    // array any index is refused.
    bool Indices(std::vector<uint16_t>& out, uint64_t count, size_t points)
    {
        out.resize(count);
        for (uint16_t& index : out)
        {
            uint32_t word = 0;
            if (!m_in.U32(word)) return false;
            if (word >= points) return m_in.Fail("index outside its point array");
            index = uint16_t(word);
        }
        return true;
    }

    bool SubShape(SWF_SubShape& s, uint32_t fills, uint32_t lines)
    {
        // Zeroed because versions below 6 store fewer counts: the ones not read stay 0 and give
        // empty arrays.
        uint32_t n[9] = {}; // P, E, T, LP, LT, FE, FO, LE, LO
        const int counts = m_data.version >= 6 ? 9 : m_data.version >= 5 ? 7 : 5;
        if (!m_in.I32(s.unused) || !m_in.I32(s.fill) || !m_in.I32(s.line)) return false;
        for (int i = 0; i < counts; ++i)
            if (!m_in.U32(n[i])) return false;
        // Only the upper end is tested, since a negative index means no style. Widening to 64 bits
        // keeps that sign in the comparison with an unsigned count.
        if (s.fill >= int64_t(fills) || s.line >= int64_t(lines))
            return m_in.Fail("style index out of range");
        // Points and offsets take two words, edges two, triangles three: 4 points, 4 edges and 2
        // triangles need 8 + 8 + 6 = 22 words, 88 bytes. This one test covers the resizes in
        // Points and Indices, which do none of their own.
        const uint64_t words = 2ull * n[0] + 2ull * n[1] + 3ull * n[2] + 2ull * n[3] + 3ull * n[4] +
                               2ull * n[5] + 2ull * n[6] + 2ull * n[7] + 2ull * n[8];
        if (!m_in.Fits(words, 4)) return false;
        // Offsets are either absent or at least one per point: with 4 points, 0 or 4 pass and 3 is
        // refused.
        if ((n[6] > 0 && n[6] < n[0]) || (n[8] > 0 && n[8] < n[3]))
            return m_in.Fail("fringe offsets fewer than their points");
        // The chain runs left to right in the order of the block, so its terms cannot be
        // rearranged.
        return Points(s.points, n[0]) && Indices(s.edges, 2ull * n[1], n[0]) &&
               Indices(s.triangles, 3ull * n[2], n[0]) && Points(s.linePoints, n[3]) &&
               Indices(s.lineTriangles, 3ull * n[4], n[3]) && Indices(s.fillFringeEdges, 2ull * n[5], n[0]) &&
               Points(s.fillFringeOffsets, n[6]) && Indices(s.lineFringeEdges, 2ull * n[7], n[3]) &&
               Points(s.lineFringeOffsets, n[8]);
    }

    bool Timeline()
    {
        SWF_Timeline& t = m_data.timeline;
        uint32_t frames = 0;
        if (!m_in.I32(t.unused) || !m_in.U32(frames) || !m_in.F32(t.xmin) || !m_in.F32(t.xmax) ||
            !m_in.F32(t.ymin) || !m_in.F32(t.ymax) || !m_in.I32(maskCount) || !m_in.I32(maskWidth) ||
            !m_in.I32(maskHeight))
            return false;
        // Scaled before the limit test, which is in pixels: 2000 twips become 100. That test is a
        // negated comparison so that NaN, which compares false, is refused too.
        t.xmin *= g_SWF_twipscale;
        t.xmax *= g_SWF_twipscale;
        t.ymin *= g_SWF_twipscale;
        t.ymax *= g_SWF_twipscale;
        // The bounds become the sprite's box and frame size (Sprite_Class.h's limit).
        for (const float bound : {t.xmin, t.xmax, t.ymin, t.ymax})
            if (!(std::fabs(bound) <= float(kSpriteCoordinateLimit)))
                return m_in.Fail("timeline bounds beyond 16777216 pixels");
        // A frame takes at least 20 bytes, its object count and four bounds. The INT32_MAX limit
        // lets BuildSWFData store the count in a signed field.
        if (frames > INT32_MAX || !m_in.Fits(frames, 20)) return m_in.Fail("frame count beyond the bytes");
        t.frames.resize(frames);
        for (SWF_Frame& frame : t.frames)
        {
            uint32_t objects = 0;
            // An object is 25 words, 100 bytes.
            if (!m_in.U32(objects) || !m_in.Fits(objects, 100) || !m_in.Floats(frame.bounds, 4)) return false;
            for (float& bound : frame.bounds)
                bound *= g_SWF_twipscale;
            frame.objects.resize(objects);
            for (SWF_TimelineObject& o : frame.objects)
            {
                if (!m_in.I32(o.draw) || !m_in.I32(o.item) || !m_in.I32(o.depth) || !m_in.I32(o.clipDepth))
                    return false;
                for (int32_t& v : o.mult)
                    if (!m_in.I32(v)) return false;
                for (int32_t& v : o.add)
                    if (!m_in.I32(v)) return false;
                if (!m_in.Floats(o.bounds, 4) || !Matrix(o.matrix)) return false;
                for (float& bound : o.bounds)
                    bound *= g_SWF_twipscale;
                // The fringe is tinted as the interior is and keeps fading out.
                o.fringeAdd[0] = o.add[0];
                o.fringeAdd[1] = o.add[1];
                o.fringeAdd[2] = o.add[2];
                o.fringeAdd[3] = 0;
                // Tests only that the index names a slot; an empty item or a bitmap passes as
                // well.
                if (o.item < 0 || size_t(o.item) >= m_data.items.size())
                    return m_in.Fail("dictionary index out of range");
            }
        }
        return true;
    }

    bool Masks()
    {
        if (maskCount <= 0) return true;
        if (maskWidth < 0 || maskHeight < 0) return m_in.Fail("negative mask size");
        const uint64_t bytes = uint64_t(maskWidth) * uint64_t(maskHeight);
        if (!m_in.Fits(uint64_t(maskCount), 4)) return false;
        if (bytes * uint64_t(maskCount) > uint64_t(g_MaxDecompressedSize.load()))
            return m_in.Fail("masks larger than the decompression limit");
        m_masks.resize(size_t(maskCount));
        for (CMask& mask : m_masks)
        {
            uint32_t length = 0;
            if (!m_in.U32(length) || !m_in.wad.Range(m_in.at, length)) return false;
            // Starts as all zero, so runs that end early leave the rest of the mask clear.
            mask.bytes.assign(bytes, 0);
            const uint8_t* runs = m_in.wad.At(m_in.at);
            uint64_t filled = 0;
            for (uint32_t i = 0; i < length; ++i)
            {
                // The low seven bits hold the length less one and the top bit the value: 0x83
                // writes 4 bytes of 1, 0x05 writes 6 bytes of 0.
                const uint64_t run = (runs[i] & 0x7Fu) + 1u;
                // `filled` never exceeds `bytes`, so the subtraction cannot wrap, and the test
                // stops a run before it writes past the mask.
                if (run > bytes - filled) return m_in.Fail("mask runs past width x height");
                std::memset(mask.bytes.data() + filled, runs[i] >> 7, run);
                filled += run;
            }
            m_in.at += Padded(length);
        }
        return true;
    }

    Cursor m_in;
    size_t m_pageEntries;
    SWF_Data& m_data;
    std::vector<CMask>& m_masks;
    BitmapData m_bitmap; // the shared tables
};
} // namespace

SWF_Data::~SWF_Data()
{
    // Also runs for a block refused halfway, where it frees the textures made so far. An index of
    // -1 means none was made; page entries are not released here.
    for (SWF_DictionaryItem& item : items)
    {
        if (item.texture >= 0) GR_Texture_Free(item.texture);
        for (SWF_StyleGroup& group : item.groups)
            for (SWF_FillStyle& fill : group.fills)
                if (fill.texture >= 0) GR_Texture_Free(fill.texture);
    }
}

int32_t SWF_Data::FindItem(int32_t id) const
{
    // Empty items are skipped because their default id of 0 would otherwise match a search for 0.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].type != kSWFItemEmpty && items[i].id == id) return int32_t(i);
    return -1;
}

qxMatrix SWF_Matrix(const float* nine)
{
    // The translation goes to elements 12 and 13, and z and w pass through unchanged. With nine =
    // {1, 0, 40, 0, 1, 20, ...} the point (0, 0) maps to (40, 20).
    qxMatrix m{};
    m.m[0] = nine[0];  // m00
    m.m[4] = nine[1];  // m01
    m.m[12] = nine[2]; // m02
    m.m[1] = nine[3];  // m10
    m.m[5] = nine[4];  // m11
    m.m[13] = nine[5]; // m12
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    return m;
}

uint32_t CSprite::SampleGradient(const SWF_FillStyle* style, int32_t ratio)
{
    if (!style || style->records.empty()) return 0;
    const std::vector<SWF_GradientRecord>& r = style->records;
    ratio = std::clamp(ratio, 0, 255);
    // Ratios before the first record take its colour, and ratios after the last one take the last
    // colour at the end.
    if (ratio < r[0].ratio) return r[0].colour;
    for (size_t i = 1; i < r.size(); ++i)
    {
        if (r[i].ratio < ratio) continue;
        const int64_t r0 = r[i - 1].ratio, r1 = r[i].ratio;
        // A weight in 256ths. Between records at 0 and 255, ratio 128 gives 128 * 256 / 255 = 128.
        // Two records at the same ratio would divide by zero, so the earlier colour is taken
        // instead. 64-bit arithmetic is needed because record ratios are read without a range
        // test.
        const int64_t t = r1 == r0 ? 0 : (ratio - r0) * 256 / (r1 - r0);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int64_t c0 = (r[i - 1].colour >> shift) & 0xFF, c1 = (r[i].colour >> shift) & 0xFF;
            // Both products are rounded down separately, so a blend can fall one short: 255 and
            // 255 at weight 128 give 127 + 127 = 254.
            const int64_t channel = ((c0 * (256 - t)) >> 8) + ((c1 * t) >> 8);
            out |= uint32_t(channel & 0xFF) << shift;
        }
        return out;
    }
    return r.back().colour;
}

void CSprite::SetupGradientTexture(SWF_FillStyle& style)
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (style.kind == 0)
    {
        width = 256;
        height = 1;
        // Column i holds the colour for ratio i. A style without records yields a fully
        // transparent texture.
        for (int32_t i = 0; i < 256; ++i)
            pixels.push_back(SampleGradient(&style, i));
    }
    else if (style.kind == 1)
    {
        width = height = 64;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                // The centre is pixel (31, 31) and ratio 255 lies 31 pixels away, at (62, 31) for
                // instance. The corner (63, 63) computes to 372, which SampleGradient clamps to
                // 255.
                const double distance = std::sqrt(double((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                pixels.push_back(SampleGradient(&style, int32_t(distance * 255.0 / 31.0)));
            }
    }
    else
        return;
    // The previous value of `texture` is overwritten, not freed, so the style should not hold one
    // yet.
    style.texture = GR_Texture_Create_And_Fill(width, height, pixels.data(), uint32_t(pixels.size() * 4));
}

void CSprite::ClearSWFData()
{
    m_swf.reset();
}

bool CSprite::BuildSWFData(WadReader& wad, uint64_t at, int32_t xOrigin, int32_t yOrigin)
{
    auto data = std::make_unique<SWF_Data>();
    std::vector<CMask> masks;
    BlockParser parser(wad, at, m_pageEntries.size(), *data, masks);
    if (!parser.Parse() || wad.failed) return false;

    // From here on nothing can fail, so the old data and its textures are released only now.
    ClearSWFData();
    m_swf = std::move(data);
    const SWF_Timeline& t = m_swf->timeline;
    if (parser.maskCount > 0)
    {
        m_width = parser.maskWidth;
        m_height = parser.maskHeight;
        // Must come before SetupSWFCollisionMasks, which discards the masks of a sprite that is
        // not precise.
        if (!m_vectorLoaded) m_precise = true;
        SetupSWFCollisionMasks(std::move(masks));
    }
    else
    {
        // Without masks the size is the right and bottom bound, not the difference of the bounds:
        // x from 10 to 110 gives a width of 110.
        m_width = int32_t(t.xmax);
        m_height = int32_t(t.ymax);
        if (!m_vectorLoaded) m_precise = false;
    }
    if (!m_vectorLoaded)
    {
        m_bboxMode = 0;
        m_preload = true;
    }
    // A sprite with m_vectorLoaded set and m_precise clear keeps its current box and origin; the
    // others take them from the block and the arguments.
    if (!(m_vectorLoaded && !m_precise))
    {
        m_bbox = {int32_t(t.xmin), int32_t(t.ymin), int32_t(t.xmax), int32_t(t.ymax)};
        m_xOrigin = xOrigin;
        m_yOrigin = yOrigin;
    }
    m_numFrames = int32_t(t.frames.size());
    m_transparent = true;
    // The cull radius is the distance from the origin to the farthest corner of the box. A box of
    // 100 x 50 at (0, 0) with origin (50, 25) gives 55.9, stored as 55. It uses m_bbox, so it must
    // follow the choice above.
    double largest = 0;
    for (const int32_t cx : {m_bbox.left, m_bbox.right})
        for (const int32_t cy : {m_bbox.top, m_bbox.bottom})
            largest = std::max(largest, std::hypot(double(cx) - m_xOrigin, double(cy) - m_yOrigin));
    m_cullRadius = int32_t(std::min(largest, 2147483647.0));
    return true;
}

bool CSprite::BuildSWFData(const uint8_t* block, uint64_t length, int32_t xOrigin, int32_t yOrigin,
                           const char** error)
{
    // Static so that the message outlives the local reader; the next refused block overwrites it.
    static char fault[256];
    if (error) *error = nullptr;
    // A null block fails with `error` left null, so callers must allow for a failure without a
    // message.
    if (!block) return false;
    WadReader wad(const_cast<uint8_t*>(block), length);
    std::memcpy(wad.tag, "QXS ", 5);
    if (BuildSWFData(wad, 0, xOrigin, yOrigin)) return true;
    std::snprintf(fault, sizeof fault, "%s", wad.error);
    if (error) *error = fault;
    return false;
}

void CSprite::SetupSWFCollisionMasks(std::vector<CMask>&& masks)
{
    // The old masks go first, even when the new ones are then turned down.
    FreeMask();
    if (masks.empty() || !m_precise) return;
    m_masks = std::move(masks);
    m_masksReady = true;
}

bool CSprite::LoadFromQXSFile(const char* path, int32_t xOrigin, int32_t yOrigin)
{
    int length = 0;
    char* data = LoadSave::ReadSaveOrBundleFile(path, &length);
    if (!data) return false;
    // Kept across the Clear() below, which comes only after the block has been accepted.
    const char* name = m_name;
    const int32_t index = m_index;
    CSprite built;
    const char* error = nullptr;
    const bool ok = built.BuildSWFData(reinterpret_cast<const uint8_t*>(data), uint64_t(length), xOrigin,
                                       yOrigin, &error);
    // Can be freed before the outcome is looked at: the built sprite holds copies, and the message
    // is in the static buffer.
    MemoryManager::Free(data);
    if (!ok)
    {
        dbg_csol->Output("Vector sprite file %s refused: %s\n", path, error ? error : "");
        return false;
    }
    Clear();
    m_name = name;
    m_index = index;
    m_kind = 1;
    // Moving hands over ownership of the textures, so the temporary sprite does not free them when
    // it goes out of scope.
    m_swf = std::move(built.m_swf);
    m_masks = std::move(built.m_masks);
    m_masksReady = built.m_masksReady;
    // The fields from here on mirror what BuildSWFData sets; a field newly set there needs a line
    // here, or files loaded this way will lack it.
    m_width = built.m_width;
    m_height = built.m_height;
    m_precise = built.m_precise;
    m_bboxMode = built.m_bboxMode;
    m_preload = built.m_preload;
    m_bbox = built.m_bbox;
    m_xOrigin = built.m_xOrigin;
    m_yOrigin = built.m_yOrigin;
    m_numFrames = built.m_numFrames;
    m_transparent = built.m_transparent;
    m_cullRadius = built.m_cullRadius;
    return true;
}
