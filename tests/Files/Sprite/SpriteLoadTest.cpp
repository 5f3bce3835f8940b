// Sprites, page entries and texture pages loaded from packer-built files.
#include <algorithm>
#include <cstring>
#include <functional>

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Graphics/Texture.h"
#include "Tools/Packer/PackerTesting.h"
#include "SpriteTestSupport.h"
#include "Tools/Packer/Png.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"
#include "support/SkeletonFixtures.h"

namespace
{
using Words = std::vector<PackRawWord>;

// The fixed 60 bytes of a record: name "raw", a 4 × 2 frame, box 0,0,3,1, transparent, preload,
// box mode 0, precise, origin (1, 1), then word 56.
Words Head(int32_t word56)
{
    // Word i lies at byte 4 × i, and the cases below patch by this index: w[0] is the name, w[1]
    // and w[2] the size, w[3] the box left, w[12] and w[13] the origin. Word 56, the last, is the
    // frame count of the older layout; -1 there selects the newer layout.
    return {PackRawWord::Name("raw"), PackRawWord::Of(4), PackRawWord::Of(2),     PackRawWord::Of(0),
            PackRawWord::Of(3),       PackRawWord::Of(1), PackRawWord::Of(0),     PackRawWord::Of(1),
            PackRawWord::Of(0),       PackRawWord::Of(1), PackRawWord::Of(0),     PackRawWord::Of(1),
            PackRawWord::Of(1),       PackRawWord::Of(1), PackRawWord::Of(word56)};
}

// The left side is taken by value, so a head can be extended step by step without changing the
// words it came from.
Words operator+(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both frames are 4 × 2 and have their filled pixels in different columns, so boxes and pixels
// tell them apart.
const PackImage kFrameA = Picture({"#...", ".#.."});
const PackImage kFrameB = Picture({"..#.", "...#"});

PackSprite Sprite(const std::string& name, std::vector<PackImage> frames)
{
    PackSprite sprite;
    sprite.name = name;
    sprite.frames = std::move(frames);
    return sprite;
}

// Masks stay packed until a collision test needs them, so a point test is run first. The result
// has one byte per pixel, row by row.
std::vector<uint8_t> Unpacked(CSprite& sprite, size_t mask)
{
    // Far larger than the test frames, so the sprite's box cannot lie outside it.
    const tagQXRECT box{-100, -100, 100, 100};
    sprite.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 0, 0); // unpacks
    // A mask number that does not exist gives an empty vector, which fails the comparison and
    // reads nothing out of bounds.
    return mask < sprite.m_masks.size() ? sprite.m_masks[mask].bytes : std::vector<uint8_t>{};
}
} // namespace

// Every slot kind the builder writes: separate and shared masks, box and rotated-rectangle
// collision, automatic, full and manual boxes, and an empty slot; page entries point at their
// images with the page remapped to its texture-table index.
TEST_F(SpriteFileTest, PackedSpritesLoadWithTheirPagesAndMasks)
{
    // Two entries taken before the load, so that a page's table index differs from its number.
    GR_Texture_Create(nullptr, 0, false, false);
    GR_Texture_Create(nullptr, 0, false, false);

    // The box is automatic, so it spans the filled pixels of both frames: x 0 to 2, y 0 to 1. A
    // pixel written h counts as solid in the masks checked below.
    PackSprite player = Sprite("spr_player", {Picture({"#..", ".#."}), Picture({"..#", "h.."})});
    player.xOrigin = player.yOrigin = 1;
    // Three frames with one filled pixel each, in columns 0, 1 and 2. Sharing a mask joins them
    // into 1, 1, 1, 0.
    PackSprite tree = Sprite("spr_tree", {Picture({"#..."}), Picture({".#.."}), Picture({"..h."})});
    tree.sharedMask = true;
    // One filled pixel but box mode 1, so the box must cover the full 2 × 2 frame.
    PackSprite wall = Sprite("spr_wall", {Picture({"#.", ".."})});
    wall.bboxMode = 1;
    wall.collisionKind = 0;
    // The manual box leaves out row 0 although it is filled, so a box computed from the pixels
    // would be noticed.
    PackSprite turn = Sprite("spr_turn", {Picture({"##", "##"})});
    turn.bboxMode = 2;
    turn.manualBox = {0, 1, 1, 1};
    turn.collisionKind = 2;
    PackPages pages;
    // Must outlive the checks: the loaded texture's blob points into this buffer, as the
    // subtraction of bytes.data() further down relies on.
    std::vector<uint8_t> bytes = Build(
        [&](PackFile& file) {
            // The nullopt takes slot 1 without a sprite, so the later sprites keep the positions
            // they have in this list.
            pages = Pack_Sprites(file, {player, std::nullopt, tree, wall, turn});
        });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();

    // The empty slot counts in the table's length but not in CountSprites, and spr_tree is found
    // at 2, its position in the file.
    ASSERT_EQ(Sprite_Number(), 5);
    EXPECT_EQ(CountSprites(), 4);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Find("spr_tree"), 2);
    EXPECT_STREQ(Sprite_Name(4), "spr_turn");

    CSprite& p = *Sprite_Data(0);
    EXPECT_EQ(p.m_width, 3);
    EXPECT_EQ(p.m_height, 2);
    EXPECT_EQ(p.m_xOrigin, 1);
    EXPECT_EQ(p.m_numFrames, 2);
    EXPECT_TRUE(p.m_precise);
    EXPECT_EQ(p.m_bbox, (tagQXRECT{0, 0, 2, 1}));
    EXPECT_EQ(p.m_cullRadius, 3); // ceil(sqrt(2² + 1²))
    EXPECT_TRUE(p.m_separateMasks);
    EXPECT_EQ(p.m_numFileMasks, 2);
    EXPECT_EQ(p.m_index, 0);
    for (int k = 0; k < 2; ++k)
    {
        const QXTPageEntry* entry = p.m_pageEntries[k];
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, static_cast<int16_t>(pages.x[k]));
        EXPECT_EQ(entry->y, static_cast<int16_t>(pages.y[k]));
        EXPECT_EQ(entry->width, 3);
        EXPECT_EQ(entry->untrimmedHeight, 2);
        // The file stores a page number, the loaded entry a texture-table index. The two textures
        // created at the start push that index away from the number, so an entry left unmapped
        // would fail the next check.
        EXPECT_EQ(entry->texturePage, static_cast<int16_t>(g_QXTextures[pages.page[k]]));
        EXPECT_NE(entry->texturePage, static_cast<int16_t>(pages.page[k]));
    }
    // A negative frame wraps: -1 of two frames is frame 1. The value returned is the address of
    // the page entry.
    EXPECT_EQ(p.GetTexture(-1), reinterpret_cast<intptr_t>(p.m_pageEntries[1]));
    // Three columns by two rows: \"#..\" gives 1, 0, 0 and \".#.\" gives 0, 1, 0.
    EXPECT_EQ(Unpacked(p, 0), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Unpacked(p, 1), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0}));

    CSprite& t = *Sprite_Data(2);
    // One mask serves three frames, so the flag for separate masks is off and unpacking gives a
    // single mask.
    EXPECT_EQ(t.m_numFileMasks, 1);
    EXPECT_FALSE(t.m_separateMasks);
    EXPECT_EQ(t.m_bbox, (tagQXRECT{0, 0, 2, 0}));
    EXPECT_EQ(Unpacked(t, 0), (std::vector<uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(t.m_masks.size(), 1u);

    CSprite& w = *Sprite_Data(3);
    EXPECT_FALSE(w.m_precise);
    EXPECT_FALSE(w.m_rotatedRect);
    // A plain box collision needs no mask, and none is attached.
    EXPECT_EQ(w.m_maskData, nullptr);
    EXPECT_EQ(w.m_bbox, (tagQXRECT{0, 0, 1, 1}));

    CSprite& r = *Sprite_Data(4);
    EXPECT_TRUE(r.m_rotatedRect);
    EXPECT_FALSE(r.m_precise);
    EXPECT_EQ(r.m_bbox, (tagQXRECT{0, 1, 1, 1}));

    // The page: one PNG blob holding every frame, of min(chunk length, file end - offset) bytes.
    ASSERT_EQ(g_NumQXTextures, 1);
    const TextureSlot* slot = GR_Texture_Get(g_QXTextures[0]);
    ASSERT_NE(slot, nullptr);
    const int64_t txtr = Pack_FindChunk(bytes, "TXTR");
    uint32_t chunkLength;
    // A chunk's length is the word just before its payload, hence the 4 bytes back.
    std::memcpy(&chunkLength, bytes.data() + txtr - 4, 4);
    const Texture* texture = slot->texture;
    ASSERT_NE(texture, nullptr);
    const uint64_t blobOffset = static_cast<uint64_t>(texture->blob - bytes.data());
    // The blob starts inside the chunk, so chunkLength bytes counted from it can run past the end
    // of the file; the smaller of the two limits applies.
    EXPECT_EQ(texture->blobSize, std::min<uint64_t>(chunkLength, bytes.size() - blobOffset));
    PackImage page;
    std::string error;
    ASSERT_TRUE(Pack_DecodePng(texture->blob, texture->blobSize, page, error)) << error;
    EXPECT_EQ(texture->width, int32_t(page.width));
    EXPECT_EQ(texture->height, int32_t(page.height));
    EXPECT_FALSE(texture->OnGPU()); // no context: pages stay off the GPU
    // Compares size and pixels of the whole decoded page with what the packer laid out.
    EXPECT_EQ(page, pages.pages[0]);
}

// A playback speed or type makes the newer record (version 1, bitmap kind); without the newer
// runtime the builder writes the older texture records and sprite layout.
TEST_F(SpriteFileTest, NewerRecordAndOlderRuntimeLayouts)
{
    // The speed 12.5 differs from 30, the value a sprite has when its record brings none, so the
    // check shows that the record was read.
    PackSprite walk = Sprite("spr_walk", {kFrameA, kFrameB});
    walk.playbackSpeed = 12.5f;
    walk.playbackSpeedType = 1;
    std::vector<uint8_t> newer = Build([&](PackFile& file) { Pack_Sprites(file, {walk}); });
    ASSERT_TRUE(Load(newer)) << LoadGameData_Error();
    CSprite& s = *Sprite_Data(0);
    EXPECT_EQ(s.m_numFrames, 2);
    EXPECT_FLOAT_EQ(s.m_playbackSpeed, 12.5f);
    EXPECT_EQ(s.m_playbackSpeedType, 1);
    EXPECT_EQ(s.m_pageEntries[1]->x, 6); // past the first 4-pixel frame and the gap
    EXPECT_TRUE(s.m_separateMasks);

    // Set before the load and paired with the false passed to Pack_Sprites: file and loader have
    // to agree on the runtime, because the record layouts differ.
    g_isTarn = false;
    PackSprite still = Sprite("spr_still", {kFrameA});
    std::vector<uint8_t> older = Build([&](PackFile& file) { Pack_Sprites(file, {still, walk}, false); });
    ASSERT_TRUE(Load(older)) << LoadGameData_Error();
    // Two and not three: the second load replaces the sprites of the first.
    ASSERT_EQ(Sprite_Number(), 2);
    EXPECT_EQ(Sprite_Data(1)->m_numFrames, 2);
    // The same sprite had 12.5 in the newer file; in the older one no speed arrives, and the value
    // stays 30.
    EXPECT_FLOAT_EQ(Sprite_Data(1)->m_playbackSpeed, 30.0f);
    EXPECT_EQ(Sprite_Data(0)->m_pageEntries[0]->texturePage, static_cast<int16_t>(g_QXTextures[0]));
}

// Record variants the builder does not write, from raw records.
TEST_F(SpriteFileTest, RawRecordVariants)
{
    // A case gives the words of one record and a check of the loaded sprite. The flag isTarn goes
    // both to the packer and to the loader, so the two agree.
    struct Case
    {
        const char* what;
        bool isTarn;
        std::function<Words(const PackPages&)> record;
        std::function<void(const CSprite&)> check;
    };
    // Gives a word that refers to page entry k at its position in the file.
    auto entry = [](const PackPages& pages, int k) { return PackRawWord::Entry(pages.entryPositions[k]); };
    const Case cases[] = {
        {"newer layout, version 2: kind data at 80; the sequence after the masks gives the origin", true,
         [&](const PackPages& p)
         {
             // The sequence: an unread word at byte 100, then a record without name, tracks or
             // keyframes whose origin is (7, -2).
             return Head(-1) +
                    Words{PackRawWord::Of(2),
                          PackRawWord::Of(0),
                          PackRawWord::Float(12.5f),
                          PackRawWord::Of(1),
                          PackRawWord::Here(100),
                          PackRawWord::Of(2),
                          entry(p, 0),
                          entry(p, 1),
                          PackRawWord::Of(2),
                          PackRawWord::Of(0x40808010),
                          PackRawWord::Of(1),
                          PackRawWord::Of(0),
                          PackRawWord::Of(0),
                          PackRawWord::Float(30),
                          PackRawWord::Of(0),
                          PackRawWord::Float(0),
                          PackRawWord::Of(7),
                          PackRawWord::Of(-2),
                          PackRawWord::Float(1)} +
                    Words(4, PackRawWord::Of(0));
         },
         [](const CSprite& s)
         {
             // The 60 fixed bytes are followed by version, kind, speed, speed type and sequence
             // offset, so the kind data starts at 80: the count there, the entries at 84 and 88,
             // the mask count at 92. The mask word at 96 fills the space up to the sequence at
             // 100.
             EXPECT_EQ(s.m_numFrames, 2);
             EXPECT_EQ(s.m_pageEntries[1]->x, 6); // past the first 4-pixel frame and the gap
             EXPECT_FLOAT_EQ(s.m_playbackSpeed, 12.5f);
             ASSERT_NE(s.m_sequence, nullptr);
             // The origin (1, 1) of the record's head gives way to the one in the sequence.
             EXPECT_EQ(s.m_xOrigin, 7);
             EXPECT_EQ(s.m_yOrigin, -2);
             EXPECT_EQ(s.m_numFileMasks, 2);
             // Two masks for two frames, one per frame, make them separate.
             EXPECT_TRUE(s.m_separateMasks);
         }},
        {"newer layout, version 1: kind data at 76; the count comes from the kind data", true,
         [&](const PackPages& p)
         {
             return Head(-1) + Words{PackRawWord::Of(1), PackRawWord::Of(0), PackRawWord::Float(5.0f),
                                     PackRawWord::Of(0), PackRawWord::Of(1), entry(p, 1),
                                     PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             // Version 1 has no sequence offset, so the kind data begins one word earlier than in
             // version 2. Word 56 is -1 and cannot serve as the count.
             EXPECT_EQ(s.m_numFrames, 1);
             EXPECT_EQ(s.m_pageEntries[0]->x, 6); // past the first 4-pixel frame and the gap
             // A mask count of 0 leaves the pointer null.
             EXPECT_EQ(s.m_maskData, nullptr);
         }},
        {"older layout with frame count 0 in a newer-runtime file reads the next word", true,
         [&](const PackPages& p) {
             return Head(0) +
                    Words{PackRawWord::Of(1), entry(p, 0), PackRawWord::Of(1), PackRawWord::Of(0x4080)};
         },
         [](const CSprite& s)
         {
             // The 0 in word 56 is not taken as final here: the following word, 1, is the count,
             // and one entry and one mask follow it.
             EXPECT_EQ(s.m_numFrames, 1);
             EXPECT_EQ(s.m_numFileMasks, 1);
             EXPECT_TRUE(s.m_separateMasks);
         }},
        {"older layout with frame count 0 in an older-runtime file has no count word", false,
         [&](const PackPages&) { return Head(0) + Words{PackRawWord::Of(0)}; },
         [](const CSprite& s)
         {
             // The one word after the head is thus the mask count; taking it for a frame count
             // would shift the reading by a word.
             EXPECT_EQ(s.m_numFrames, 0);
             EXPECT_TRUE(s.m_pageEntries.empty());
         }},
        {"newer layout in an older-runtime file: kind data at 68 without a count", false,
         [&](const PackPages&) {
             return Head(-1) + Words{PackRawWord::Of(1), PackRawWord::Of(0), PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             // Just version and kind stand before the kind data, 60 + 8 = 68. Without a frame
             // count the sprite has no frames.
             EXPECT_EQ(s.m_numFrames, 0);
             // The layout has no room for a speed, so the value is 30.
             EXPECT_FLOAT_EQ(s.m_playbackSpeed, 30.0f);
         }},
        {"one mask for two frames is shared; the flag follows the count", true,
         [&](const PackPages& p) {
             return Head(2) + Words{entry(p, 0), entry(p, 1), PackRawWord::Of(1), PackRawWord::Of(0x4080)};
         },
         [](const CSprite& s)
         {
             // Unlike the count, the flag is not stored as such: one mask against two frames means
             // shared.
             EXPECT_FALSE(s.m_separateMasks);
             EXPECT_EQ(s.m_numFileMasks, 1);
         }},
        {"more masks than frames are all kept; not one per frame, so not separate", true,
         [&](const PackPages& p) {
             return Head(1) +
                    Words{entry(p, 0), PackRawWord::Of(3), PackRawWord::Of(0x4080), PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             // Three masks for one frame: the count is kept as stored and not cut down to the
             // number of frames.
             EXPECT_EQ(s.m_numFileMasks, 3);
             EXPECT_FALSE(s.m_separateMasks);
         }},
        {"a mask count below 1 keeps the separate flag and has no mask data", true,
         [&](const PackPages& p) {
             return Head(2) + Words{entry(p, 0), entry(p, 1), PackRawWord::Of(-1)};
         },
         [](const CSprite& s)
         {
             // With two frames and a count of -1 the flag does not follow from the count, and
             // m_numFileMasks becomes 0, not -1.
             EXPECT_TRUE(s.m_separateMasks);
             EXPECT_EQ(s.m_maskData, nullptr);
             EXPECT_EQ(s.m_numFileMasks, 0);
         }},
        {"vector kind: version 8 lists page entries; an empty block has no frames", true,
         [&](const PackPages& p)
         {
             // The block: version 4 without tables, no items, a timeline of no frames or masks.
             return Head(-1) + Words{PackRawWord::Of(1), PackRawWord::Of(1), PackRawWord::Float(30),
                                     PackRawWord::Of(0), PackRawWord::Of(8), PackRawWord::Of(1),
                                     entry(p, 0),        PackRawWord::Of(0), PackRawWord::Of(0)} +
                    Words(9, PackRawWord::Of(0));
         },
         [](const CSprite& s)
         {
             EXPECT_EQ(s.m_kind, 1);
             EXPECT_TRUE(s.m_vectorLoaded);
             // The frame count comes from the block's empty timeline, not from the list of page
             // entries, so 0 frames and one entry go together. Code for this kind must not use one
             // as the bound of the other.
             EXPECT_EQ(s.m_numFrames, 0);
             ASSERT_EQ(s.m_pageEntries.size(), 1u);
             EXPECT_EQ(s.m_pageEntries[0]->x, 0);
         }},
        {"skeleton kind: texts that are not JSON give no data", true,
         [&](const PackPages&)
         {
             return Head(-1) + Words{PackRawWord::Of(1), PackRawWord::Of(2), PackRawWord::Float(30),
                                     PackRawWord::Of(0), PackRawWord::Of(1), PackRawWord::Of(4),
                                     PackRawWord::Of(4), PackRawWord::Of(4), PackRawWord::Of(1),
                                     PackRawWord::Of(1), PackRawWord::Of(0), PackRawWord::Of(0),
                                     PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             EXPECT_EQ(s.m_kind, 2);
             // The largest int32_t: a skeleton has no row of frames, so this number must not be
             // used to size or walk an array.
             EXPECT_EQ(s.m_numFrames, 2147483647);
             // The object is there even when its texts gave no data, so a non-null pointer does
             // not prove that the skeleton can be used; HasData answers that.
             EXPECT_NE(s.m_skeleton, nullptr);
         }},
        {"skeleton kind format 2: two texture records that lie in the file", true,
         [&](const PackPages&)
         {
             return Head(-1) + Words{PackRawWord::Of(1), PackRawWord::Of(2), PackRawWord::Float(30),
                                     PackRawWord::Of(0), PackRawWord::Of(2), PackRawWord::Of(4),
                                     PackRawWord::Of(4), PackRawWord::Of(2), PackRawWord::Of(0),
                                     PackRawWord::Of(0), PackRawWord::Of(1), PackRawWord::Of(1),
                                     PackRawWord::Of(4), PackRawWord::Of(0), PackRawWord::Of(1),
                                     PackRawWord::Of(1), PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             EXPECT_EQ(s.m_kind, 2);
             EXPECT_NE(s.m_skeleton, nullptr);
         }},
        {"box and origin at the limit load", true,
         [&](const PackPages& p)
         {
             Words w = Head(1) + Words{entry(p, 0), PackRawWord::Of(0)};
             w[3] = PackRawWord::Of(-16777216);
             w[12] = PackRawWord::Of(16777216);
             return w;
         },
         [](const CSprite& s)
         {
             // The limit itself is accepted on both sides, -16777216 and 16777216; one pixel
             // further fails the load, as the test of bad records shows.
             EXPECT_EQ(s.m_bbox.left, -16777216);
             EXPECT_EQ(s.m_xOrigin, 16777216);
         }},
        {"an unknown kind leaves the sprite without frames", true,
         [&](const PackPages&)
         {
             return Head(-1) +
                    Words{PackRawWord::Of(1), PackRawWord::Of(7), PackRawWord::Float(30), PackRawWord::Of(0)};
         },
         [](const CSprite& s)
         {
             // An unknown kind does not fail the load: the sprite exists under its name, with
             // nothing to draw.
             EXPECT_EQ(s.m_numFrames, 0);
             EXPECT_TRUE(s.m_pageEntries.empty());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set for each case, since the cases switch between the runtimes and the value of the last
        // one would carry over.
        g_isTarn = c.isTarn;
        std::vector<uint8_t> bytes = Build(
            [&](PackFile& file)
            {
                // Pages go in first: the records refer to page entries by file position, and these
                // positions are known once the pages are packed. That is why a case holds a
                // function and not finished words.
                const PackPages pages = Pack_TexturePages(file, {&kFrameA, &kFrameB}, c.isTarn);
                Pack_RawSprites(file, {c.record(pages)});
            });
        ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
        ASSERT_TRUE(Sprite_Exists(0));
        EXPECT_STREQ(Sprite_Name(0), "raw");
        // Runs while bytes still exists, which the loaded data may point into.
        c.check(*Sprite_Data(0));
    }
    // The skeleton case printed its five-line message.
    const std::string bar(77, '!');
    // The console has gathered the text of the loads above, so one search after the loop is
    // enough. The name \"raw\" in the message ties it to the record.
    EXPECT_NE(release.text.find(bar + "\n" + bar + "\nSpine Error Detected: raw - "), std::string::npos)
        << release.text;
}

// Origin (1, 1) on a 3 × 4 frame: the farthest corner is (2, 3) away, so the radius is 4.
TEST_F(SpriteFileTest, CullRadiusRoundsTheFarthestCornerUp)
{
    // Just the corner pixel is filled. The automatic box is then that one pixel and would give a
    // smaller radius, so the result shows that the whole frame is measured.
    const PackImage frame = Picture({"#..", "...", "...", "..."});
    PackSprite sprite = Sprite("s", {frame});
    sprite.xOrigin = sprite.yOrigin = 1;
    std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Sprites(file, {sprite}); });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    // sqrt(2² + 3²) is about 3.61; cutting it to 3 would leave the far corner outside the circle.
    EXPECT_EQ(Sprite_Data(0)->m_cullRadius, 4);
}

// Damaged SPRT, TPAG and TXTR records fail the load with a line naming the chunk and the record,
// and leave no sprite behind.
TEST_F(SpriteFileTest, BadRecordsNameTheChunkAndTheRecord)
{
    // A skeleton record with two words left open, the number of textures and the byte length of
    // the first, so that a case can make either one too large.
    auto SkeletonFormat2 = [](int32_t textures, int32_t bytes)
    {
        return Head(-1) + Words{PackRawWord::Of(1),     PackRawWord::Of(2),        PackRawWord::Float(30),
                                PackRawWord::Of(0),     PackRawWord::Of(2),        PackRawWord::Of(4),
                                PackRawWord::Of(4),     PackRawWord::Of(textures), PackRawWord::Of(0),
                                PackRawWord::Of(0),     PackRawWord::Of(1),        PackRawWord::Of(1),
                                PackRawWord::Of(bytes), PackRawWord::Of(0)};
    };
    struct Case
    {
        // A record can be wrong as written, or a sound file is changed after it was built, which
        // reaches offsets and counts that the packer fills in itself. The error is looked for as a
        // part of the message.
        const char* what;
        std::function<Words(const PackPages&)> record; // the second sprite record
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;
    };
    auto entry = [](const PackPages& p, int k) { return PackRawWord::Entry(p.entryPositions[k]); };
    // One frame, no masks. It also serves as record 0 of every case, so an error naming record 1
    // shows that the number comes from the failing record.
    auto good = [&](const PackPages& p) { return Head(1) + Words{entry(p, 0), PackRawWord::Of(0)}; };
    auto none = [](std::vector<uint8_t>&) {};
    auto pokeSlot = [](const char* tag, uint64_t at, int64_t delta)
    {
        // Captures by value, because the returned function runs after the parameters of the outer
        // call are gone.
        return [=](std::vector<uint8_t>& bytes)
        {
            // A payload starts with a count and then one offset per record, so at = 4 is record 0
            // and at = 8 is record 1. With a single texture page its record follows at 8: flags,
            // mip count, then the blob offset at 16.
            const int64_t payload = Pack_FindChunk(bytes, tag);
            uint32_t value;
            std::memcpy(&value, bytes.data() + payload + at, 4);
            // Shifts the stored value by delta, so an offset goes wrong by a known distance
            // without the case knowing where the record lies.
            Pack_PokeU32(bytes, static_cast<uint64_t>(payload) + at, static_cast<uint32_t>(value + delta));
        };
    };
    // Stores a value outright, for cases that need an exact one, such as offset 0 or a count of
    // 1000.
    auto pokeAbsolute = [](const char* tag, uint64_t at, uint32_t value)
    {
        return [=](std::vector<uint8_t>& bytes)
        { Pack_PokeU32(bytes, static_cast<uint64_t>(Pack_FindChunk(bytes, tag)) + at, value); };
    };
    const Case cases[] = {
        {"record past the end", good, pokeSlot("SPRT", 8, 1 << 20),
         "chunk SPRT: record 1: offset past the end"},
        {"no name",
         [&](const PackPages& p)
         {
             // Offset 0 in the name word stands for no text, and a sprite must have a name.
             Words w = Head(1) + Words{entry(p, 0), PackRawWord::Of(0)};
             w[0] = PackRawWord::Of(0);
             return w;
         },
         none, "chunk SPRT: record 1: missing text"},
        {"negative width",
         [&](const PackPages& p)
         {
             // A negative size has to be refused before it enters the arithmetic for mask sizes.
             Words w = Head(1) + Words{entry(p, 0), PackRawWord::Of(0)};
             w[1] = PackRawWord::Of(-4);
             return w;
         },
         none, "chunk SPRT: record 1: negative frame size"},
        {"frame count beyond the file", [&](const PackPages&) { return Head(1 << 24); }, none,
         "chunk SPRT: record 1: count beyond the bytes"},
        {"frame count below -1", [&](const PackPages&) { return Head(-2); }, none,
         "chunk SPRT: record 1: frame count below -1"},
        {"page entry at an odd offset",
         [&](const PackPages&) {
             // Here(1) is one byte past the record's start, so the offset lies inside the file and
             // fails for being odd alone.
             return Head(1) + Words{PackRawWord::Here(1), PackRawWord::Of(0)};
         },
         none, "chunk SPRT: record 1: page entry at an odd offset"},
        {"page entry past the end",
         [&](const PackPages&) {
             // An even offset, so it gets past the check for odd ones and must be caught by the
             // file's end. It is close to the 32-bit limit, where adding the size of an entry must
             // not wrap round.
             return Head(1) + Words{PackRawWord::Of(0x7FFFFFF0), PackRawWord::Of(0)};
         },
         none, "chunk SPRT: record 1: offset past the end"},
        {"mask block past the end",
         [&](const PackPages& p)
         {
             Words w = Head(1) + Words{entry(p, 0), PackRawWord::Of(1)};
             // One mask of 4096 × 4096 takes 2 MiB even at one bit per pixel, while the count
             // itself is just 1. The check must use the size of the masks, not their number.
             w[1] = w[2] = PackRawWord::Of(4096);
             return w;
         },
         none, "chunk SPRT: record 1: count beyond the bytes"},
        {"box left at the 32-bit limit",
         [&](const PackPages& p)
         {
             Words w = good(p);
             // At this value, arithmetic such as left + 1 would overflow an int32_t, so the limit
             // has to be applied before the box is used.
             w[3] = PackRawWord::Of(0x7FFFFFFF);
             return w;
         },
         none, "chunk SPRT: record 1: box left beyond 16777216 pixels"},
        {"origin y one pixel past the limit",
         [&](const PackPages& p)
         {
             Words w = good(p);
             // One below the lowest value that loads; together with the case at the limit it pins
             // the bound to the pixel.
             w[13] = PackRawWord::Of(-16777217);
             return w;
         },
         none, "chunk SPRT: record 1: origin y beyond 16777216 pixels"},
        {"vector bounds past the limit",
         [&](const PackPages&)
         {
             Words block(9, PackRawWord::Of(0));   // the timeline: no frames or masks
             // The head's own box is fine, so the check has to look at the bounds inside the
             // block. They are floats, and one this large does not fit an int32_t either.
             block[3] = PackRawWord::Float(1e10f); // x max, 1e10 twips
             return Head(-1) +
                    Words{PackRawWord::Of(1), PackRawWord::Of(1), PackRawWord::Float(30), PackRawWord::Of(0),
                          PackRawWord::Of(4), PackRawWord::Of(0), PackRawWord::Of(0)} +
                    block;
         },
         none, "timeline bounds beyond 16777216 pixels"},
        // Skeleton kind, format 2: 4-byte skeleton and atlas texts, then one texture record (1 × 1,
        // `bytes` long) of one word.
        {"skeleton texture record longer than the file",
         [&](const PackPages&) { return SkeletonFormat2(1, 1 << 20); }, none,
         "chunk SPRT: record 1: offset past the end"},
        {"skeleton texture count beyond the file",
         [&](const PackPages&) { return SkeletonFormat2(1 << 24, 4); }, none,
         "chunk SPRT: record 1: count beyond the bytes"},
        {"page entry offset 0 in TPAG", good, pokeAbsolute("TPAG", 8, 0),
         "chunk TPAG: record 1: page entry offset 0"},
        {"page entry past the end in TPAG", good, pokeSlot("TPAG", 4, 1 << 20),
         "chunk TPAG: record 0: offset past the end"},
        {"TPAG count beyond its bytes", good, pokeAbsolute("TPAG", 0, 1000),
         "chunk TPAG: count beyond the bytes"},
        {"texture record past the end", good, pokeSlot("TXTR", 4, 1 << 20),
         "chunk TXTR: record 0: offset past the end"},
        {"texture blob outside the file", good, pokeSlot("TXTR", 16, 1 << 20),
         "chunk TXTR: record 0: texture blob outside the file"},
        {"texture record offset 0", good, pokeAbsolute("TXTR", 4, 0),
         "chunk TXTR: record 0: texture record offset 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = Build(
            [&](PackFile& file)
            {
                const PackPages pages = Pack_TexturePages(file, {&kFrameA, &kFrameB});
                // The sound record comes first, so the loader has already read one sprite when it
                // meets the bad one.
                Pack_RawSprites(file, {good(pages), c.record(pages)});
            });
        // Applied to the finished file and before the load; cases whose record is bad by itself
        // pass none, which does nothing.
        c.damage(bytes);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(std::string(LoadGameData_Error()).find(c.error), std::string::npos) << LoadGameData_Error();
        // Record 0 was sound, and still the table is empty: a failed load keeps no part of the
        // file.
        EXPECT_EQ(Sprite_Number(), 0);
        // Resets the table, so a case that wrongly left a sprite does not make the next one fail
        // too.
        Sprite_Init();
    }
}

// Page records: flags bit 0 and, in the newer runtime, a mip-level count reach the texture
// table; a page number outside the pages prints "what!!!!" and stays.
TEST_F(SpriteFileTest, TexturePagesRecordFlagsAndRemapEntries)
{
    // Two frames that cannot share a page make the packer write a second one, so there is a record
    // to change and one to compare it with.
    const PackImage big = Picture(std::vector<std::string>(1100, std::string(1100, '.')));
    PackPages pages;
    std::vector<uint8_t> bytes = Build(
        [&](PackFile& file) {
            pages = Pack_TexturePages(file, {&big, &big, &kFrameA});
        });
    ASSERT_EQ(pages.pages.size(), 2u); // 1100 + 1100 overflows a 2048 page both ways
    // The small third frame fits beside the second large one, so entries 1 and 2 both name page 1.
    EXPECT_EQ(pages.page, (std::vector<uint32_t>{0, 1, 1}));

    // Second record: flags 1, three mip levels. Third entry: page number 7.
    const int64_t txtr = Pack_FindChunk(bytes, "TXTR");
    uint32_t record;
    // After the count at 0 and the first offset at 4, the word at 8 is the second record's offset,
    // counted from the start of the file.
    std::memcpy(&record, bytes.data() + txtr + 8, 4);
    Pack_PokeU32(bytes, record, 1);
    // In the newer runtime's record the mip count is the word after the flags.
    Pack_PokeU32(bytes, record + 4, 3);
    const int64_t tpag = Pack_FindChunk(bytes, "TPAG");
    uint32_t thirdEntry;
    // Again count first: the offset of entry k is at 4 + 4 × k, so the third is at 12.
    std::memcpy(&thirdEntry, bytes.data() + tpag + 12, 4);
    // The page number follows ten 16-bit fields, hence byte 20. Its stored value is 1, so the high
    // byte is 0 already and writing the low byte gives 7.
    bytes[thirdEntry + 20] = 7;

    // Occupies a table entry, so that page numbers and table indices differ after the load.
    GR_Texture_Create(nullptr, 0, false, false);
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    ASSERT_EQ(g_NumQXTextures, 2);
    const Texture* first = GR_Texture_Get_Surface(g_QXTextures[0]);
    const Texture* second = GR_Texture_Get_Surface(g_QXTextures[1]);
    // Masked to the two flags under test, so other bits do not matter. The untouched page has
    // NoScale and no mips asked; the changed one has it the other way round.
    EXPECT_EQ(first->flags & (kTexFlag_NoScale | kTexFlag_MipsAsked), kTexFlag_NoScale);
    EXPECT_EQ(second->flags & (kTexFlag_NoScale | kTexFlag_MipsAsked), kTexFlag_MipsAsked);
    EXPECT_EQ(second->levels, 3);

    int16_t page;
    uint32_t secondEntry;
    std::memcpy(&secondEntry, bytes.data() + tpag + 8, 4);
    // Read from bytes and not from a sprite: the loader writes the table index into the loaded
    // buffer itself, over the packed page number.
    std::memcpy(&page, bytes.data() + secondEntry + 20, 2);
    EXPECT_EQ(page, static_cast<int16_t>(g_QXTextures[1]));
    std::memcpy(&page, bytes.data() + thirdEntry + 20, 2);
    // With two pages, 7 has no table index to map to. The entry keeps the number, a message is
    // printed and the load still succeeds.
    EXPECT_EQ(page, 7);
    EXPECT_NE(debug.text.find("what!!!!\n"), std::string::npos);
}

// Pages are read back from their blobs without a renderer: a data-file sprite's frames become
// CPU-side bitmaps of the page pixels, and its automatic box is computed from them.
TEST_F(SpriteFileTest, DataFileSpriteReadsItsFramesBackFromThePage)
{
    std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Sprites(file, {Sprite("s", {kFrameA})}); });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    CSprite& s = *Sprite_Data(0);
    EXPECT_EQ(s.m_bbox, (tagQXRECT{0, 0, 1, 1}));
    // Put off on purpose from the true box, so that the check after the call shows a computed
    // result and not the one from the file.
    s.m_bbox = {1, 1, 2, 1};
    // Needs the pixels, so it first brings the frames into m_bitmaps; the filled pixels (0, 0) and
    // (1, 1) give the box 0, 0, 1, 1.
    s.ComputeBoundingBox();
    EXPECT_EQ(s.m_bbox, (tagQXRECT{0, 0, 1, 1}));
    ASSERT_EQ(s.m_bitmaps.size(), 1u);
    const CBitmap32& frame = *s.m_bitmaps[0];
    ASSERT_EQ(frame.GetWidth(), 4);
    ASSERT_EQ(frame.GetHeight(), 2);
    // Eight pixels, 4 × 2, row by row: the frame is cut from the page exactly, without a shift or
    // a part of its neighbourhood.
    EXPECT_EQ(std::vector<uint32_t>(frame.GetData(), frame.GetData() + 8), kFrameA.pixels);
    EXPECT_FALSE(GR_Texture_Get_Surface(g_QXTextures[0])->OnGPU());
}

// Packer-built skeleton sprites in the three formats: format 2 gives each page its stored texture
// in order; formats 0 and 1 store one texture, which every page is made from.
TEST_F(SpriteFileTest, PackedSkeletonSpritesLoadInEachFormat)
{
    for (const uint32_t format : {0u, 1u, 2u})
    {
        SCOPED_TRACE(format);
        PackSkeleton skeleton;
        skeleton.json = SkeletonFixture("arm.json");
        skeleton.atlas = SkeletonFixture("arm.atlas");
        skeleton.format = format;
        // The pages differ in width, so the width of a loaded page tells which stored texture it
        // was made from.
        for (const auto& [width, height] : {std::pair{64u, 32u}, std::pair{32u, 32u}})
        {
            skeleton.pages.push_back(
                Pack_EncodePng(PackImage{width, height, std::vector<uint32_t>(width * height, ~0u)}));
            skeleton.sizes.emplace_back(width, height);
        }
        PackSprite sprite;
        sprite.name = "spr_arm";
        sprite.skeleton = skeleton;
        std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Sprites(file, {sprite}); });
        // Declared inside the loop, so each format starts with empty text, which is shown if the
        // data did not load. The override is declared after the console and so ends before it.
        CaptureConsole console;
        ScopedOverride quiet(rel_csol, static_cast<tagIConsole*>(&console));
        ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
        const CSprite& s = *Sprite_Data(0);
        EXPECT_EQ(s.m_kind, 2);
        EXPECT_EQ(s.m_numFrames, 2147483647);
        // The pointer alone proves little, because a skeleton without data has an object too.
        ASSERT_TRUE(s.m_skeleton && s.m_skeleton->HasData()) << console.text;
        const spAtlas* atlas = s.m_skeleton->Atlas();
        ASSERT_EQ(atlas->pages.size(), 2u);
        // The second page is 32 wide when it has its own texture, as in format 2; in formats 0 and
        // 1 it is made from the first one, which is 64 wide.
        EXPECT_EQ(atlas->pages[1]->width, format == 2 ? 32 : 64);
        EXPECT_TRUE(GR_Texture_Exists(s.m_skeleton->GetAtlasTextureID(1)));
        // Sprites go first, then the pages, then the texture table. This has to happen within the
        // turn, since bytes ends with it and loaded pages point into that buffer; the next format
        // then starts with empty tables.
        Sprite_Init();
        Texture_FreePages();
        GR_Texture_Init();
    }
}
