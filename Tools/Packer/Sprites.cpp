// Sprites, page entries and texture pages.
#include "Tools/Packer/Sprites.h"

#include <algorithm>
#include <cassert>

namespace
{
// Packs images onto texture pages and writes the page entries, the encoded pages and the sprite
// records that use them. Sprite frames are gathered in slot order, placed, and given a payload
// position in "TPAG"; the sprite writer then walks those positions with one running counter.
// Images must therefore be packed before the sprite chunk is written, and in the order in which
// the sprites hold their frames. Boxes and masks are worked out from frame alpha where the sprite
// asks for it, while vector and skeleton sprites branch off to record layouts of their own.
constexpr uint32_t kEntryStride = 24; // 22-byte entries kept on 4-byte boundaries

bool Visible(uint32_t pixel)
{
    return (pixel >> 24) != 0;
}

void SpriteSize(const PackSprite& sprite, int32_t& width, int32_t& height)
{
    if (sprite.vector)
    {
        const PackVectorBlock& v = *sprite.vector;
        // Masks, when present, decide the size. Otherwise the bounds do, in twentieths of a pixel:
        // an x-max of 640 gives a width of 32, and the cast drops any fraction.
        const bool masks = !v.masks.empty();
        width = masks ? v.maskWidth : static_cast<int32_t>(v.bounds[1] * 0.05f);
        height = masks ? v.maskHeight : static_cast<int32_t>(v.bounds[3] * 0.05f);
        return;
    }
    width = sprite.frames.empty() ? 1 : static_cast<int32_t>(sprite.frames[0].width);
    height = sprite.frames.empty() ? 1 : static_cast<int32_t>(sprite.frames[0].height);
}
} // namespace

PackPages Pack_TexturePages(PackFile& file, const std::vector<const PackImage*>& images, bool newerRuntime)
{
    return Pack_GroupedTexturePages(file, images, std::vector<uint32_t>(images.size(), 0),
                                    {PackTextureGroup{kPackDefaultTextureGroup}}, newerRuntime);
}

PackPages Pack_GroupedTexturePages(PackFile& file, const std::vector<const PackImage*>& images,
                                   const std::vector<uint32_t>& groupOfImage,
                                   const std::vector<PackTextureGroup>& groups, bool newerRuntime)
{
    assert(groupOfImage.size() == images.size());
    PackPages out;
    out.page.assign(images.size(), 0);
    out.x.assign(images.size(), 0);
    out.y.assign(images.size(), 0);
    // Shelf packing, group by group onto pages of their own.
    std::vector<std::pair<uint32_t, uint32_t>> pageSize;
    // Groups form the outer loop, so a group's pages are numbered consecutively and no page mixes
    // two groups. A group without images opens no page.
    for (uint32_t group = 0; group < groups.size(); ++group)
    {
        uint32_t shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool opened = false;
        for (size_t i = 0; i < images.size(); ++i)
        {
            if (groupOfImage[i] != group) continue;
            const PackImage* image = images[i];
            assert(image->width >= 1 && image->height >= 1 && image->width <= kPackMaxPageSide &&
                   image->height <= kPackMaxPageSide);
            if (!opened)
            {
                pageSize.push_back({0, 0});
                out.pageGroup.push_back(group);
                opened = true;
            }
            // A shelfX of 0 means an empty row, as every image is at least 1 wide. With three
            // images 1000 wide, the second spans 1002 to 2002; the third would start at 2004 and
            // end past 2048, so it opens a new row.
            const uint32_t x = shelfX == 0 ? 0 : shelfX + kPackPageGap;
            if (x + image->width > kPackMaxPageSide)
            {
                shelfY += shelfHeight + kPackPageGap;
                shelfX = 0;
                shelfHeight = 0;
            }
            // Checked after the row step, which may have moved shelfY too far down. It also fires
            // in mid-row when a taller image overflows the page. On the fresh page the image fits
            // at 0, 0.
            if (shelfY + image->height > kPackMaxPageSide)
            {
                pageSize.push_back({0, 0});
                out.pageGroup.push_back(group);
                shelfX = shelfY = shelfHeight = 0;
            }
            out.page[i] = static_cast<uint32_t>(pageSize.size() - 1);
            // Computed again rather than taken from x, because either step above may have reset
            // shelfX.
            out.x[i] = shelfX == 0 ? 0 : shelfX + kPackPageGap;
            out.y[i] = shelfY;
            shelfX = out.x[i] + image->width;
            shelfHeight = std::max(shelfHeight, image->height);
            // The page grows only to the extent in use: a single 100 by 50 image gives a 100 by 50
            // page.
            pageSize.back().first = std::max(pageSize.back().first, shelfX);
            pageSize.back().second = std::max(pageSize.back().second, shelfY + image->height);
        }
    }
    for (const auto& [width, height] : pageSize)
        out.pages.push_back(PackImage{width, height, std::vector<uint32_t>(size_t(width) * height, 0)});
    for (size_t i = 0; i < images.size(); ++i)
    {
        PackImage& page = out.pages[out.page[i]];
        for (uint32_t row = 0; row < images[i]->height; ++row)
            std::copy_n(images[i]->pixels.begin() + size_t(row) * images[i]->width, images[i]->width,
                        page.pixels.begin() + size_t(out.y[i] + row) * page.width + out.x[i]);
    }

    PackChunk& entries = file.Add("TPAG");
    const uint32_t count = static_cast<uint32_t>(images.size());
    entries.U32(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        // Entries start after the count and the offset table: with 3 images they lie at 16, 40 and
        // 64.
        out.entryPositions.push_back(4 + 4 * count + kEntryStride * k);
        entries.Local(out.entryPositions.back());
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        const int16_t w = static_cast<int16_t>(images[k]->width), h = static_cast<int16_t>(images[k]->height);
        // Position and size on the page, a zero offset, then the size twice more: images are not
        // trimmed, so all three sizes agree. The page number comes last.
        const int16_t fields[11] = {
            static_cast<int16_t>(out.x[k]),   static_cast<int16_t>(out.y[k]), w, h, 0, 0, w, h, w, h,
            static_cast<int16_t>(out.page[k])};
        for (int16_t field : fields)
        {
            entries.U8(static_cast<uint8_t>(field & 0xFF));
            entries.U8(static_cast<uint8_t>((field >> 8) & 0xFF));
        }
        entries.Zeros(kEntryStride - 22);
    }

    PackChunk& textures = file.Add("TXTR");
    const uint32_t pages = static_cast<uint32_t>(out.pages.size());
    const uint32_t recordSize = newerRuntime ? 12 : 8;
    textures.U32(pages);
    for (uint32_t p = 0; p < pages; ++p)
        textures.Local(4 + 4 * pages + recordSize * p);
    std::vector<std::vector<uint8_t>> blobs;
    uint32_t blobAt = 4 + 4 * pages + recordSize * pages;
    for (uint32_t p = 0; p < pages; ++p)
    {
        const PackTextureGroup& group = groups[out.pageGroup[p]];
        // Encoded inside the record loop because the next blob's offset depends on this one's
        // size; the bytes wait in blobs until all records are written.
        blobs.push_back(Pack_EncodePng(out.pages[p]));
        textures.U32(group.scaled ? 1 : 0); // bit 0: may be scaled by the global texture scale
        if (newerRuntime) textures.I32(group.mipLevels);
        textures.Local(blobAt);
        // Rounds up to a multiple of 4, so 1001 bytes advance by 1004. This must match the Align4
        // after each blob below, or the later offsets would be wrong.
        blobAt += (static_cast<uint32_t>(blobs.back().size()) + 3) & ~3u;
    }
    for (const std::vector<uint8_t>& blob : blobs)
    {
        textures.bytes.insert(textures.bytes.end(), blob.begin(), blob.end());
        textures.Align4();
    }
    return out;
}

PackRect Pack_SpriteBox(const PackSprite& sprite)
{
    int32_t width, height;
    SpriteSize(sprite, width, height);
    if (sprite.bboxMode == 2) return sprite.manualBox;
    // Edges are inclusive, so a 32 by 32 sprite gives right and bottom 31.
    if (sprite.bboxMode == 1) return {0, 0, width - 1, height - 1};
    // Starts inside out, so the first visible pixel sets all four edges and later ones can only
    // widen the box.
    PackRect box{width, height, -1, -1};
    for (const PackImage& frame : sprite.frames)
    {
        for (int32_t y = 0; y < static_cast<int32_t>(frame.height); ++y)
        {
            for (int32_t x = 0; x < static_cast<int32_t>(frame.width); ++x)
            {
                if (!Visible(frame.pixels[size_t(y) * frame.width + x])) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            }
        }
    }
    // right is still -1 when no pixel was visible; an all-zero box then replaces the inverted one.
    return box.right < 0 ? PackRect{} : box;
}

std::vector<uint8_t> Pack_SpriteMasks(const PackSprite& sprite, int32_t& maskCount)
{
    maskCount = 0;
    if (sprite.collisionKind != 1 || sprite.frames.empty()) return {};
    int32_t width, height;
    SpriteSize(sprite, width, height);
    const size_t rowBytes = (size_t(width) + 7) / 8;
    const size_t maskBytes = rowBytes * size_t(height);
    maskCount = sprite.sharedMask ? 1 : static_cast<int32_t>(sprite.frames.size());
    std::vector<uint8_t> masks(maskBytes * size_t(maskCount), 0);
    for (size_t f = 0; f < sprite.frames.size(); ++f)
    {
        // With a shared mask every frame writes to the same bytes, and as bits are only ever set,
        // the result is the union. The buffer is sized from the first frame, so all frames must
        // have its size.
        uint8_t* mask = masks.data() + (sprite.sharedMask ? 0 : f * maskBytes);
        const PackImage& frame = sprite.frames[f];
        // Rows start on a fresh byte. Column 10 lands in byte 1 of its row as 0x80 >> 2, which is
        // 0x20.
        for (size_t y = 0; y < frame.height; ++y)
            for (size_t x = 0; x < frame.width; ++x)
                if (Visible(frame.pixels[y * frame.width + x])) mask[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
    }
    return masks;
}

namespace
{
// The newer record layout's kinds.
constexpr int32_t kBitmapKind = 0, kVectorKind = 1, kSkeletonKind = 2;

// The words every record starts with: name, size, box, flags, collision and origin.
void RecordHead(PackChunk& chunk, const PackSprite& sprite, int32_t width, int32_t height,
                const PackRect& box)
{
    chunk.Text(sprite.name.c_str());
    chunk.I32(width);
    chunk.I32(height);
    // The file order is left, right, bottom, top, unlike PackRect's left, top, right, bottom.
    chunk.I32(box.left);
    chunk.I32(box.right);
    chunk.I32(box.bottom);
    chunk.I32(box.top);
    chunk.U32(sprite.transparent ? 1 : 0);
    chunk.U32(sprite.smooth ? 1 : 0);
    chunk.U32(sprite.preload ? 1 : 0);
    chunk.I32(sprite.bboxMode);
    chunk.I32(sprite.collisionKind);
    chunk.I32(sprite.xOrigin);
    chunk.I32(sprite.yOrigin);
}

// The newer layout's words after the head: its marker, version and kind, then (read by the newer
// runtime only) the playback speed and its type.
void NewerLayoutHead(PackChunk& chunk, const PackSprite& sprite, int32_t version, int32_t kind,
                     bool newerRuntime)
{
    // -1 sits where the plain layout has its frame count, which is not negative, so the two
    // layouts can be told apart.
    chunk.I32(-1);
    chunk.I32(version);
    chunk.I32(kind);
    if (!newerRuntime) return;
    // An absent value falls back to its default, as the record may use this layout for another
    // reason, such as a sequence.
    chunk.F32(sprite.playbackSpeed.value_or(30.0f));
    chunk.I32(sprite.playbackSpeedType.value_or(0));
}

// A skeleton sprite's record: the head (1 × 1, an empty box), the newer layout's words and the
// skeleton kind data.
void SkeletonRecord(PackChunk& chunk, const PackSprite& sprite, bool newerRuntime)
{
    const PackSkeleton& skeleton = *sprite.skeleton;
    RecordHead(chunk, sprite, 1, 1, PackRect{});
    NewerLayoutHead(chunk, sprite, 1, kSkeletonKind, newerRuntime);
    chunk.U32(skeleton.format);
    chunk.U32(uint32_t(skeleton.json.size()));
    chunk.U32(uint32_t(skeleton.atlas.size()));
    const auto append = [&chunk](const auto& bytes)
    { chunk.bytes.insert(chunk.bytes.end(), bytes.begin(), bytes.end()); };
    if (skeleton.format <= 1)
    {
        // Without pages the three words are still written, as zeros, so the texts begin at the
        // same place either way.
        const bool page = !skeleton.pages.empty();
        chunk.U32(page ? uint32_t(skeleton.pages[0].size()) : 0);
        chunk.U32(page ? skeleton.sizes[0].first : 0);
        chunk.U32(page ? skeleton.sizes[0].second : 0);
        append(skeleton.json);
        append(skeleton.atlas);
        if (page) append(skeleton.pages[0]);
    }
    else
    {
        chunk.U32(uint32_t(skeleton.pages.size()));
        append(skeleton.json);
        append(skeleton.atlas);
        for (size_t i = 0; i < skeleton.pages.size(); ++i)
        {
            chunk.U32(skeleton.sizes[i].first);
            chunk.U32(skeleton.sizes[i].second);
            chunk.U32(uint32_t(skeleton.pages[i].size()));
            append(skeleton.pages[i]);
        }
    }
    chunk.Align4();
}
} // namespace

void Pack_SpriteChunk(PackFile& file, const std::vector<std::optional<PackSprite>>& sprites,
                      const PackPages& pages, bool newerRuntime)
{
    PackChunk& chunk = file.Add("SPRT");
    chunk.U32(static_cast<uint32_t>(sprites.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        // The table is filled with zeros first; a slot gets a fixup only when its sprite exists,
        // so an empty slot keeps 0.
        slots.push_back(chunk.Size());
        chunk.U32(0);
    }
    // Counts frames over the sprites so far. It must move on by a sprite's frame count even when
    // its record names no entries, or later sprites would show the wrong images.
    size_t entry = 0;
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        if (!sprites[i]) continue;
        const PackSprite& sprite = *sprites[i];
        chunk.fixups.push_back({slots[i], PackChunk::Fixup::LocalOffset, {}, chunk.Size(), {}});

        if (sprite.skeleton)
        {
            SkeletonRecord(chunk, sprite, newerRuntime);
            continue;
        }
        int32_t width, height, maskCount = 0;
        SpriteSize(sprite, width, height);
        PackRect box = sprite.vector ? PackRect{} : Pack_SpriteBox(sprite);
        const std::vector<uint8_t> masks =
            sprite.vector ? std::vector<uint8_t>{} : Pack_SpriteMasks(sprite, maskCount);
        if (sprite.vector)
        {
            const auto& b = sprite.vector->bounds;
            // Bounds are ordered x-min, x-max, y-min, y-max: {0, 640, 0, 480} becomes left 0, top
            // 0, right 32, bottom 24.
            box = {int32_t(b[0] * 0.05f), int32_t(b[2] * 0.05f), int32_t(b[1] * 0.05f),
                   int32_t(b[3] * 0.05f)};
        }
        const int32_t frames = static_cast<int32_t>(sprite.frames.size());
        RecordHead(chunk, sprite, width, height, box);
        if (sprite.vector)
        {
            NewerLayoutHead(chunk, sprite, 1, kVectorKind, newerRuntime);
            chunk.I32(sprite.vector->version);
            // Below version 8 the record names no page entries, but any frames were still packed,
            // so the counter skips over them.
            if (sprite.vector->version >= 8)
            {
                chunk.I32(frames);
                for (int32_t f = 0; f < frames; ++f, ++entry)
                {
                    assert(entry < pages.entryPositions.size() && "a page entry per image");
                    chunk.Other("TPAG", pages.entryPositions[entry]);
                }
            }
            else
                entry += size_t(frames);
            const std::vector<uint8_t> block = Pack_VectorBlock(*sprite.vector);
            chunk.bytes.insert(chunk.bytes.end(), block.begin(), block.end());
            chunk.Align4();
            continue;
        }
        // Bitmap sprites use the newer layout only when one of these fields needs it. For the
        // older runtime the fields are left out and the plain layout is written.
        const bool newerLayout =
            newerRuntime && (sprite.playbackSpeed || sprite.playbackSpeedType || sprite.sequence);
        uint32_t sequenceSlot = 0;
        if (newerLayout)
        {
            NewerLayoutHead(chunk, sprite, sprite.sequence ? 2 : 1, kBitmapKind, newerRuntime);
            // Reserved between the playback type and the frame count, at offset 76 of the record,
            // and filled in once the masks are written.
            if (sprite.sequence) sequenceSlot = chunk.Slot();
            chunk.I32(frames);
        }
        else
        {
            chunk.I32(frames);
            // The newer runtime reads the next word as the count when the count is 0.
            if (newerRuntime && frames == 0) chunk.I32(0);
        }
        for (int32_t f = 0; f < frames; ++f, ++entry)
        {
            assert(entry < pages.entryPositions.size() && "a page entry per frame");
            chunk.Other("TPAG", pages.entryPositions[entry]);
        }
        chunk.I32(maskCount);
        chunk.bytes.insert(chunk.bytes.end(), masks.begin(), masks.end());
        chunk.Align4();
        if (newerLayout && sprite.sequence)
        {
            chunk.PointHere(sequenceSlot);
            chunk.U32(1); // a version word, unread
            Pack_SequenceRecord(chunk, *sprite.sequence);
        }
    }
}

PackPages Pack_Sprites(PackFile& file, const std::vector<std::optional<PackSprite>>& sprites,
                       bool newerRuntime)
{
    std::vector<const PackImage*> images;
    for (const std::optional<PackSprite>& sprite : sprites)
    {
        if (!sprite) continue;
        for (const PackImage& frame : sprite->frames)
            images.push_back(&frame);
    }
    PackPages pages = Pack_TexturePages(file, images, newerRuntime);
    Pack_SpriteChunk(file, sprites, pages, newerRuntime);
    return pages;
}
