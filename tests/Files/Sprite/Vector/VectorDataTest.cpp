// Vector blocks from ".qxs" files and SPRT records: versions, masks, gradients, page entries,
// and blocks that must be refused whole (or only lose an image).
#include <cstring>
#include <functional>
#include <random>

#include "../SpriteTestSupport.h"
#include "Files/Graphics/Texture.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Tools/Packer/PackerTesting.h"
#include "VectorShapes.h"

namespace
{
// Packs small vector blocks, damages or alters some of them, and checks what the sprite loader
// makes of the bytes. A block reaches the loader by three routes: as a save-area file added with
// Sprite_Add, as a sprite record inside a built data file, or as raw bytes handed straight to
// CSprite::BuildSWFData. Most tests start from RedSquareBlock, change a few fields before packing,
// then read the resulting sprite's fields or the refusal message. Loaded tables may point into the
// data files, so the fixture owns those bytes until the sprites are gone.
class VectorData : public SpriteFileTest
{
protected:
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so m_files is still alive
        // while the sprites that may point into it are dropped.
        Sprite_Init();
        SpriteFileTest::TearDown();
    }
    // Adds the block as a ".qxs" file of the save area.
    int32_t AddFile(const PackVectorBlock& block, const char* name = "shape.qxs", int32_t xo = 0,
                    int32_t yo = 0)
    {
        // The packed bytes travel in a std::string, which carries embedded zeros unharmed. Tests
        // that add several blocks reuse the default name, each write replacing the block before
        // it.
        save.WriteFile(name, BlockText(block));
        return Sprite_Add(name, 1, false, false, false, true, xo, yo);
    }
    // A data file whose SPRT holds the sprite; the bytes are kept for the loaded tables.
    bool LoadRecord(const PackSprite& sprite)
    {
        // When m_files grows, the inner vectors are moved and their heap buffers stay where they
        // are, so pointers taken into earlier files remain valid. Loading works on the stored
        // element, not on a temporary.
        m_files.push_back(Build([&](PackFile& file) { Pack_Sprites(file, {sprite}); }));
        return Load(m_files.back());
    }
    std::vector<std::vector<uint8_t>> m_files; // each kept while the tables may point into it
};

// Collision kind 1 makes the loaded record precise and 0 does not. The origin (2, 3) differs from
// zero so that a test can tell the record's origin was taken over.
PackSprite VectorSprite(const PackVectorBlock& block, int32_t collisionKind = 1)
{
    PackSprite sprite;
    sprite.name = "vec";
    sprite.vector = block;
    sprite.collisionKind = collisionKind;
    sprite.xOrigin = 2;
    sprite.yOrigin = 3;
    return sprite;
}

TEST_F(VectorData, VersionsDecideWhichFringeArraysTheSubshapesCarry)
{
    // The expected sizes are counts of points: four offsets for the square's corners, three for
    // the line's points, or zero where the version leaves the array out.
    struct Case
    {
        int32_t version;
        size_t fillOffsets, lineOffsets;
    } cases[] = {{4, 0, 0}, {5, 4, 0}, {6, 4, 3}, {7, 4, 3}};
    for (const Case& c : cases)
    {
        // The same arrays are filled in for each version, so a difference after loading comes from
        // the version number alone.
        PackVectorBlock block = RedSquareBlock(c.version);
        PackVectorSubShape& s = block.items[0].groups[0].subshapes[0];
        // The group needs one line style, because the subshape's line index 0 below refers to it.
        block.items[0].groups[0].lines = {0xFF00FF00u};
        s.line = 0;
        s.linePoints = {{0, 0}, {400, 0}, {0, 20}};
        s.lineTriangles = {0, 1, 2};
        s.lineFringeEdges = {0, 1};
        s.lineFringeOffsets = {{0, -1}, {0, -1}, {0, 1}};
        const int32_t index = AddFile(block, "shape.qxs", 4, 5);
        ASSERT_GE(index, 0) << c.version << debug.text;
        const CSprite* sprite = Sprite_Data(index);
        EXPECT_EQ(sprite->m_kind, 1);
        EXPECT_EQ(sprite->m_numFrames, 1);
        const SWF_SubShape& loaded = sprite->m_swf->items[0].groups[0].subshapes[0];
        EXPECT_EQ(loaded.fillFringeOffsets.size(), c.fillOffsets) << c.version;
        // Four edges of two point indices each make 8. The edges come and go together with the
        // fill offsets.
        EXPECT_EQ(loaded.fillFringeEdges.size(), c.fillOffsets ? 8u : 0u) << c.version;
        EXPECT_EQ(loaded.lineFringeOffsets.size(), c.lineOffsets) << c.version;
        EXPECT_EQ(loaded.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        // Without masks: the timeline's size, not precise, the bounds as the box.
        EXPECT_EQ(sprite->m_width, 20);
        // Twenty twips make a pixel, so bounds of 0 to 400 give 20.
        EXPECT_EQ(sprite->m_height, 20);
        EXPECT_FALSE(sprite->m_precise);
        EXPECT_EQ(sprite->m_bbox, (tagQXRECT{0, 0, 20, 20}));
        EXPECT_EQ(sprite->m_xOrigin, 4);
        // The far corner is 16 across and 15 down from the origin: the root of 256 + 225 = 481 is
        // about 21.9, cut down to 21.
        EXPECT_EQ(sprite->m_cullRadius, 21); // to (20, 20) from (4, 5)
    }
    // A first word of 0: version 4, no tables; a tables length with bit 31 clear skips them.
    PackVectorBlock tables = RedSquareBlock(4);
    tables.tables = {1, 2, 3, 4, 5, 6};
    EXPECT_GE(AddFile(tables), 0) << debug.text;
}

TEST_F(VectorData, MasksSizeTheSpriteAndMakeItPrecise)
{
    PackVectorBlock block = RedSquareBlock(6);
    // The mask size differs from the 20 × 20 of the bounds, which shows that the masks decide the
    // sprite's size.
    block.maskWidth = 7;
    block.maskHeight = 1;
    block.masks = {{1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 1}};
    // Six ones pack into 0x85, the top bit for solid plus 5, and the single zero into 0x00: the
    // low bits hold the run length less one.
    EXPECT_EQ(Pack_MaskRuns(block.masks[0]), (std::vector<uint8_t>{0x85, 0x00}));
    const CSprite* sprite = Sprite_Data(AddFile(block));
    ASSERT_NE(sprite, nullptr);
    // AddFile passes the same flags as in the version test, where the sprite was not precise, so
    // the masks make the difference.
    EXPECT_TRUE(sprite->m_precise);
    EXPECT_TRUE(sprite->m_masksReady);
    EXPECT_EQ(sprite->m_width, 7);
    EXPECT_EQ(sprite->m_height, 1);
    ASSERT_EQ(sprite->m_masks.size(), 2u);
    // Loading undoes the runs, back to one byte per pixel.
    EXPECT_EQ(sprite->m_masks[0].bytes, block.masks[0]);
    EXPECT_EQ(sprite->m_masks[1].bytes, block.masks[1]);
    // The precise tests read the vector masks: column 5 of frame 0 is solid, column 6 is not.
    CSprite* tested = Sprite_Data(Sprite_Find("__newsprite0"));
    ASSERT_EQ(tested, sprite);
    // The box edges are inclusive: a width of 7 ends at column 6 and a height of 1 at row 0.
    const tagQXRECT box{0, 0, 6, 0};
    EXPECT_TRUE(tested->PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 5, 0));
    EXPECT_FALSE(tested->PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 6, 0));
}

TEST_F(VectorData, GradientsSampleBetweenTheirRecords)
{
    SWF_FillStyle style;
    style.records = {{64, 0xFF000000u}, {192, 0xFFFFFFFFu}};
    // Ratios outside the records take the nearest one's colour. Ratio 128 is halfway from 64 to
    // 192: alpha is 127 + 127 = 254 (0xFE), since each half is cut down before the sum, and the
    // other channels are 0 + 127 = 0x7F.
    struct Case
    {
        int32_t ratio;
        uint32_t colour;
    } cases[] = {
        {-5, 0xFF000000u},  {0, 0xFF000000u},   {63, 0xFF000000u},
        {64, 0xFF000000u},  {128, 0xFE7F7F7Fu}, // t = 128: each channel (c0 × 128 >> 8) + (c1 × 128 >> 8)
        {192, 0xFFFFFFFFu}, {255, 0xFFFFFFFFu}, {300, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSprite::SampleGradient(&style, c.ratio), c.colour) << c.ratio;
    // A missing style and one without records both give 0 instead of reading a record.
    EXPECT_EQ(CSprite::SampleGradient(nullptr, 5), 0u);
    const SWF_FillStyle empty;
    EXPECT_EQ(CSprite::SampleGradient(&empty, 5), 0u);

    // A radial image: the centre takes the first record, corners (past distance 31) the last.
    style.kind = 1;
    style.records = {{0, 0xFF0000FFu}, {255, 0xFFFF0000u}};
    // The call stores the index of the new texture slot in the style.
    CSprite::SetupGradientTexture(style);
    ASSERT_GE(style.texture, 0);
    const TextureSlot* slot = GR_Texture_Get(style.texture);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->width, 64);
    const uint8_t* pixels = Graphics::Texture_GrabRect(slot->texture, 0, 0, 64, 64);
    ASSERT_NE(pixels, nullptr);
    // Rows of 64 pixels follow each other at 4 bytes a pixel, so (63, 63) starts at byte (63 × 64
    // + 63) × 4 = 16380. The memcpy reads the pixel without relying on the alignment of the
    // buffer.
    auto at = [&](int x, int y)
    {
        uint32_t p;
        std::memcpy(&p, pixels + (y * 64 + x) * 4, 4);
        return p;
    };
    EXPECT_EQ(at(31, 31), 0xFF0000FFu);
    // The corners lie about 44 pixels from the centre, well past the radius, so they stay at the
    // last record's colour.
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(63, 63), 0xFFFF0000u);
    // The grabbed pixels belong to the caller and go back to the memory manager.
    MemoryManager::Free(const_cast<uint8_t*>(pixels));
    GR_Texture_Free(style.texture);
}

TEST_F(VectorData, RecordsOfVersion8NamePageEntries)
{
    PackVectorBlock block = RedSquareBlock(8);
    PackVectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 9;
    bitmap.width = bitmap.height = 4;
    bitmap.pageEntry = 0;
    // Putting the bitmap first moves the shape from index 0 to 1, which is why the frame's object
    // is pointed at item 1 below.
    block.items.insert(block.items.begin(), bitmap);
    PackVectorFill fill;
    fill.type = 3;
    fill.kind = 1;
    // A fill names its bitmap by id. The loader turns id 9 into the item's position in the
    // dictionary, 0, checked below as bitmapIndex.
    fill.bitmapId = 9;
    PackVectorFill gradient;
    gradient.type = 2;
    gradient.pageEntry = 0;
    gradient.records = {{0, 0xFF0000FFu}, {255, 0xFF00FF00u}};
    block.items[1].groups[0].fills = {fill, gradient};
    block.frames[0].objects[0].item = 1;
    // Six different values, so that a swapped or transposed cell shows up in the checks below.
    block.frames[0].objects[0].matrix = {2, 3, 4, 5, 6, 7, 0, 0, 1};
    PackSprite sprite = VectorSprite(block);
    // One picture gives the record one page entry, index 0, which both the bitmap and the gradient
    // name.
    sprite.frames = {Picture({"####", "####", "####", "####"})};
    ASSERT_TRUE(LoadRecord(sprite)) << LoadGameData_Error();
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, 1);
    EXPECT_TRUE(s->m_vectorLoaded);
    ASSERT_EQ(s->m_pageEntries.size(), 1u);
    const SWF_DictionaryItem& b = s->m_swf->items[0];
    EXPECT_EQ(b.type, kSWFItemBitmap);
    EXPECT_EQ(b.pageEntry, 0);
    EXPECT_EQ(b.texture, -1); // no inline data: no texture at build time
    const SWF_FillStyle& f = s->m_swf->items[1].groups[0].fills[0];
    EXPECT_EQ(f.bitmapIndex, 0);
    EXPECT_EQ(s->m_swf->items[1].groups[0].fills[1].pageEntry, 0);
    // The object's matrix: [0][0] m00, [1][0] m01, [3][0] m02, [0][1] m10, [1][1] m11, [3][1] m12.
    const qxMatrix& m = s->m_swf->timeline.frames[0].objects[0].matrix;
    // The flat index is the first subscript times 4 plus the second, so [3][0] is m[12]. Copying
    // the rows unturned would put 3 in m[1], where 5 is expected.
    EXPECT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[4], 3);
    EXPECT_EQ(m.m[12], 4);
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[5], 6);
    EXPECT_EQ(m.m[13], 7);
    EXPECT_EQ(m.m[15], 1);
    // A precise record: the bounds become the box and the origin the record's.
    EXPECT_TRUE(s->m_precise);
    EXPECT_EQ(s->m_bbox, (tagQXRECT{0, 0, 20, 20}));
    EXPECT_EQ(s->m_xOrigin, 2);

    // A record that is not precise keeps its own box.
    PackVectorBlock small = RedSquareBlock(4);
    // Bounds run min x, max x, min y, max y. 100 twips are 5 pixels, while the frame keeps its own
    // bounds of 400.
    small.bounds = {0, 100, 0, 100};
    PackSprite plain = VectorSprite(small, 0);
    // This load puts its sprite at index 0 again, so the pointers taken from the first load are
    // not used past here.
    ASSERT_TRUE(LoadRecord(plain)) << LoadGameData_Error();
    EXPECT_FALSE(Sprite_Data(0)->m_precise);
    EXPECT_EQ(Sprite_Data(0)->m_bbox, (tagQXRECT{0, 0, 5, 5})); // written by the packer from the bounds
}

TEST_F(VectorData, ImagesThatDoNotDecodeOnlyLoseTheirTexture)
{
    PackVectorBlock block = RedSquareBlock(4);
    PackVectorItem raw;
    raw.type = 2;
    raw.id = 3;
    raw.kind = 6;
    raw.width = 2;
    raw.height = 2;
    // 2 × 2 pixels of 4 bytes are exactly 16. The short copy below lacks one byte.
    raw.data[0].assign(16, 0xFF);
    // The copies keep id 3. The square has a solid fill, so nothing here looks an image up by id.
    PackVectorItem shortRaw = raw;
    shortRaw.data[0].resize(15);
    PackVectorItem indexed = raw;
    indexed.kind = 5;
    indexed.data[0] = {1, 0, 0, 0, 0, 1, 0, 0}; // rows padded to 4
    indexed.data[2] = {0, 0, 0, 0, 0xFF, 0, 0, 0xFF};
    PackVectorItem shortIndexed = indexed;
    // The second row starts at byte 4 and needs two indices, so 5 bytes fall short even without
    // its padding.
    shortIndexed.data[0].resize(5);
    PackVectorItem badPng = raw;
    badPng.kind = 3;
    badPng.data[0] = {0x89, 'P', 'N', 'G'};
    PackVectorItem alpha = raw;
    alpha.kind = 2;
    alpha.data[0] = {0xFF, 0xD8, 0xFF};
    block.items.insert(block.items.begin(), {raw, shortRaw, indexed, shortIndexed, badPng, alpha});
    // Six images now stand before the shape, so its index is 6.
    block.frames[0].objects[0].item = 6;
    const CSprite* sprite = Sprite_Data(AddFile(block));
    ASSERT_NE(sprite, nullptr) << debug.text;
    const std::vector<SWF_DictionaryItem>& items = sprite->m_swf->items;
    EXPECT_GE(items[0].texture, 0);
    EXPECT_EQ(items[1].texture, -1);
    EXPECT_GE(items[2].texture, 0);
    EXPECT_EQ(items[3].texture, -1);
    EXPECT_EQ(items[4].texture, -1);
    EXPECT_EQ(items[5].texture, -1);
}

// Each damage refuses the whole block: the SPRT load fails naming the chunk and the record, and
// the same block as a file is not added.
TEST_F(VectorData, StructuralFaultsRefuseTheBlock)
{
    // The fault text serves as the trace label and as the message expected from both routes.
    struct Case
    {
        const char* fault;
        std::function<void(PackVectorBlock&)> damage;
    };
    // The square has points 0 to 3, so triangle index 4 is the first one past the end.
    const Case cases[] = {
        {"index outside its point array",
         [](PackVectorBlock& b) { b.items[0].groups[0].subshapes[0].triangles[4] = 4; }},
        {"index outside its point array",
         [](PackVectorBlock& b) { b.items[0].groups[0].subshapes[0].fillFringeEdges[7] = 70000; }},
        {"fringe offsets fewer than their points",
         [](PackVectorBlock& b) { b.items[0].groups[0].subshapes[0].fillFringeOffsets.resize(3); }},
        {"mask runs past width x height",
         [](PackVectorBlock& b)
         {
             // Five mask pixels are packed for a 2 × 2 mask, which has room for four.
             b.maskWidth = 2;
             b.maskHeight = 2;
             b.masks = {{1, 1, 1, 1, 1}};
         }},
        {"masks larger than the decompression limit",
         [](PackVectorBlock& b)
         {
             // The product is 10,000,000,000, more than 32 bits can hold.
             b.maskWidth = 100000;
             b.maskHeight = 100000;
             b.masks = {{1}};
         }},
        {"dictionary index out of range", [](PackVectorBlock& b) { b.frames[0].objects[0].item = 1; }},
        {"dictionary index out of range", [](PackVectorBlock& b) { b.frames[0].objects[0].item = -1; }},
        {"page-entry index out of range",
         [](PackVectorBlock& b)
         {
             b.items[0].groups[0].fills[0] = []
             {
                 PackVectorFill g;
                 g.type = 2;
                 // The record has one picture, so 0 is its single valid page entry and 1 is just
                 // past it.
                 g.pageEntry = 1;
                 return g;
             }();
         }},
        {"style index out of range", [](PackVectorBlock& b) { b.items[0].groups[0].subshapes[0].fill = 1; }},
        {"count beyond the bytes",
         [](PackVectorBlock& b) { b.items[0].groups[0].subshapes[0].points.resize(100000); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        // Version 8 is used because its items and fills can name page entries, which one of the
        // cases needs.
        PackVectorBlock block = RedSquareBlock(8);
        c.damage(block);
        PackSprite sprite = VectorSprite(block);
        sprite.frames = {Picture({"#"})};
        if (std::string(c.fault) == "count beyond the bytes")
        {
            // The packer writes the arrays the counts promise: cut the block after the counts.
            std::vector<uint8_t> bytes = Pack_VectorBlock(block);
            bytes.resize(200);
            save.WriteFile("cut.qxs", std::string(bytes.begin(), bytes.end()));
            // The cut bytes go in as a file only, because LoadRecord packs the block itself and
            // would write it whole.
            EXPECT_EQ(Sprite_Add("cut.qxs", 1, false, false, false, true, 0, 0), -1);
            continue;
        }
        EXPECT_FALSE(LoadRecord(sprite));
        const std::string error = LoadGameData_Error();
        EXPECT_NE(error.find("chunk SPRT: record 0: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        // Dropping the text left by the record load makes sure the message found below comes from
        // adding the file.
        debug.text.clear();
        EXPECT_EQ(AddFile(block), -1);
        EXPECT_NE(debug.text.find(c.fault), std::string::npos) << debug.text;
    }
    // A count larger than the bytes left, with nothing cut.
    PackVectorBlock block = RedSquareBlock(4);
    std::vector<uint8_t> bytes = Pack_VectorBlock(block);
    Pack_PokeU32(bytes, 4, 0x10000000u); // the dictionary count
    CSprite sprite;
    const char* error = nullptr;
    EXPECT_FALSE(sprite.BuildSWFData(bytes.data(), bytes.size(), 0, 0, &error));
    EXPECT_NE(std::string(error).find("count beyond the bytes"), std::string::npos) << error;
    // A refused build leaves the sprite without a dictionary and without frames.
    EXPECT_EQ(sprite.m_swf, nullptr);
    EXPECT_EQ(sprite.m_numFrames, 0);
    EXPECT_FALSE(sprite.BuildSWFData(nullptr, 0, 0, 0));
}

// Random damage to valid blocks only ever loads or refuses them.
TEST_F(VectorData, MutatedBlocksLoadOrAreRefused)
{
    // The three blocks cover different parts of the format: a plain one, one with masks, and one
    // with a gradient fill.
    std::vector<PackVectorBlock> blocks = {RedSquareBlock(4), RedSquareBlock(6), RedSquareBlock(7)};
    blocks[1].maskWidth = 4;
    blocks[1].maskHeight = 4;
    blocks[1].masks = {std::vector<uint8_t>(16, 1)};
    PackVectorFill gradient;
    gradient.type = 2;
    gradient.kind = 1;
    gradient.records = {{0, 0xFF0000FFu}, {255, 0xFF00FF00u}};
    blocks[2].items[0].groups[0].fills = {gradient};
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(33);
    int loaded = 0, refused = 0;
    for (const PackVectorBlock& block : blocks)
    {
        const std::vector<uint8_t> clean = Pack_VectorBlock(block);
        for (int round = 0; round < 400; ++round)
        {
            // Each round starts from the undamaged bytes, so changes do not pile up and a round
            // holds at most four.
            std::vector<uint8_t> bytes = clean;
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k)
            {
                const size_t at = random() % bytes.size();
                // About a third of the changes write 0xFF, which tends to produce huge counts and
                // negative or far-off indices.
                bytes[at] = random() % 3 == 0 ? uint8_t(0xFF) : uint8_t(random());
            }
            // One round in eight also loses its tail, possibly down to no bytes at all.
            if (random() % 8 == 0) bytes.resize(random() % bytes.size());
            CSprite sprite;
            (sprite.BuildSWFData(bytes.data(), bytes.size(), 0, 0) ? loaded : refused) += 1;
        }
    }
    // Both outcomes must occur, or the rounds would have exercised just one side of the loader.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
} // namespace
