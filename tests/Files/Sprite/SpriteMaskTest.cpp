// Bounding boxes, collision masks and precise collision on run-time sprites.
#include <cmath>

#include "SpriteTestSupport.h"

namespace
{
std::vector<uint8_t> Row(const CSprite& sprite, size_t mask, int32_t row)
{
    const auto& bytes = sprite.m_masks[mask].bytes;
    return {bytes.begin() + row * sprite.m_width, bytes.begin() + (row + 1) * sprite.m_width};
}

const tagQXRECT kEverywhere{-1000, -1000, 1000, 1000};

class SpriteMaskTest : public ::testing::Test
{
protected:
    void TearDown() override { GR_Texture_Init(); }
};
} // namespace

// Default masks follow alpha; a sprite that is not transparent gets none and then counts as
// solid everywhere inside its box.
TEST_F(SpriteMaskTest, DefaultMasksFollowAlpha)
{
    auto sprite = RunTimeSprite({{"#.", "h."}});
    ASSERT_TRUE(sprite->m_masksReady);
    EXPECT_EQ(sprite->m_masks[0].bytes, (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_FALSE(sprite->PreciseCollisionPoint(0, kEverywhere, 0, 0, 1, 1, 0, 1, 0));

    sprite->m_transparent = false;
    sprite->CreateMask();
    EXPECT_FALSE(sprite->m_masksReady);
    EXPECT_TRUE(sprite->m_masks.empty());
    EXPECT_TRUE(sprite->PreciseCollisionPoint(0, kEverywhere, 0, 0, 1, 1, 0, 1, 0));
    EXPECT_TRUE(sprite->PreciseCollisionRectangle(0, kEverywhere, 0, 0, 1, 1, 0, {1, 0, 1, 0}));
}

// Shaped masks: the rectangle clamps to the frame, the ellipse's radii reach half a pixel past
// the centre's distance to the box edge, the tolerance is strict, and shared masks unite each
// frame with frame 0 only.
TEST_F(SpriteMaskTest, ComputeMaskShapesAndSharing)
{
    auto square = RunTimeSprite({std::vector<std::string>(32, std::string(32, '.'))});
    square->ComputeMask(true, 2, {-5, -5, 1000, 1000}, 1, 0);
    EXPECT_EQ(square->m_bbox, (tagQXRECT{0, 0, 31, 31}));
    EXPECT_EQ(square->m_masks[0].bytes, std::vector<uint8_t>(32 * 32, 1));

    auto round = RunTimeSprite({std::vector<std::string>(10, std::string(10, '.'))});
    round->ComputeMask(true, 2, {0, 0, 9, 9}, 2, 0);
    EXPECT_EQ(Row(*round, 0, 4), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    round->ComputeMask(true, 2, {0, 0, 9, 9}, 3, 0);
    EXPECT_EQ(Row(*round, 0, 4), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(Row(*round, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    round->ComputeMask(true, 1, {}, 9, 0);
    EXPECT_EQ(round->m_masks[0].bytes, std::vector<uint8_t>(100, 0)); // an unknown kind is empty

    auto three = RunTimeSprite({{"#..", "..."}, {".#.", "..."}, {"..h", "..."}});
    three->ComputeMask(false, 0, {}, 0, 0);
    EXPECT_EQ(Row(*three, 2, 0), (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(Row(*three, 1, 0), (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(three->m_bbox, (tagQXRECT{0, 0, 2, 0}));
    three->ComputeMask(true, 0, {}, 0, 0x80u << 24); // alpha must exceed 0x80
    EXPECT_EQ(Row(*three, 2, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(three->m_bbox, (tagQXRECT{0, 0, 1, 0}));
    three->ComputeMask(true, 0, {}, 0, 0x7Fu << 24);
    EXPECT_EQ(Row(*three, 2, 0), (std::vector<uint8_t>{0, 0, 1}));
    three->ComputeMask(true, 0, {}, 0, 0xFFu << 24); // nothing passes: box 0,0,0,0
    EXPECT_EQ(three->m_bbox, (tagQXRECT{}));
}

// In mode 0 a run-time sprite's page entries are trimmed to the visible pixels, once: a second
// call finds them as the first left them.
TEST_F(SpriteMaskTest, AutomaticMaskTrimsOwnedPageEntriesOnce)
{
    auto sprite = RunTimeSprite({{"....", ".##.", "...."}, {"....", "....", "...."}});
    sprite->ComputeMask(true, 0, {}, 0, 0);
    const QXTPageEntry trimmed = *sprite->m_pageEntries[0];
    EXPECT_EQ(trimmed.xOffset, 1);
    EXPECT_EQ(trimmed.yOffset, 1);
    EXPECT_EQ(trimmed.targetWidth, 2);
    EXPECT_EQ(trimmed.height, 1);
    EXPECT_EQ(trimmed.x, 1);
    EXPECT_EQ(sprite->m_pageEntries[1]->targetWidth, 1); // nothing visible
    EXPECT_EQ(sprite->m_pageEntries[1]->width, 4);       // keeps its page rectangle
    sprite->ComputeMask(true, 0, {}, 0, 0);
    EXPECT_EQ(std::memcmp(sprite->m_pageEntries[0], &trimmed, sizeof trimmed), 0);
}

// Single-sprite tests on a 3 × 2 frame whose only solid pixel is column 0, row 0, placed at
// (10, 10) with origin 0: pixel centres, scale, rotation, the unscaled rectangle's truncation
// and lines in either direction.
TEST_F(SpriteMaskTest, SingleSpriteTests)
{
    auto sprite = RunTimeSprite({{"#..", "..."}});
    CSprite& s = *sprite;
    const tagQXRECT box{10, 10, 12, 11};
    struct Case
    {
        const char* what;
        bool (*test)(CSprite&, const tagQXRECT&);
        bool hit;
    };
    const Case cases[] = {
        {"point on the pixel",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 1, 1, 0, 10, 10); },
         true},
        {"point beside it",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 1, 1, 0, 11, 10); },
         false},
        {"point left of the frame (-0.5 floors to -1)",
         [](CSprite& c, const tagQXRECT& b) { return c.PreciseCollisionPoint(0, b, 10, 10, 1, 1, 0, 9, 10); },
         false},
        {"point on the doubled pixel",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 2, 1, 0, 11, 10); },
         true},
        {"point past the doubled pixel",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 2, 1, 0, 12, 10); },
         false},
        {"point above after a quarter turn",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 1, 1, 90, 10, 9); },
         true},
        {"point on the spot after a quarter turn",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(0, b, 10, 10, 1, 1, 90, 10, 10); },
         false},
        {"image -1 wraps to the only mask",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionPoint(-1, b, 10, 10, 1, 1, 0, 10, 10); },
         true},
        {"rectangle over the pixel",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionRectangle(0, b, 10, 10, 1, 1, 0, {10, 10, 11, 11});
         },
         true},
        {"rectangle beside it",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionRectangle(0, b, 10, 10, 1, 1, 0, {11, 10, 12, 11});
         },
         false},
        {"rectangle outside the box",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionRectangle(0, b, 10, 10, 1, 1, 0, {0, 0, 5, 5});
         },
         false},
        {"scaled rectangle over the pixel",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionRectangle(0, b, 10, 10, 1.5f, 1, 0, {10, 10, 10, 10});
         },
         true},
        {"ellipse over the pixel",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionEllipse(0, b, 10, 10, 1, 1, 0, {9, 9, 11, 11});
         },
         true},
        {"ellipse whose corner alone covers it",
         [](CSprite& c, const tagQXRECT& b) {
             return c.PreciseCollisionEllipse(0, b, 10, 10, 1, 1, 0, {10, 10, 14, 14});
         },
         false},
        {"horizontal line left to right",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionLine(0, b, 10, 10, 1, 1, 0, 0, 10, 20, 10); },
         true},
        {"horizontal line right to left",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionLine(0, b, 10, 10, 1, 1, 0, 20, 10, 0, 10); },
         true},
        {"diagonal line through the pixel",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionLine(0, b, 10, 10, 1, 1, 0, 8, 8, 14, 14); },
         true},
        {"steep line past it",
         [](CSprite& c, const tagQXRECT& b)
         { return c.PreciseCollisionLine(0, b, 10, 10, 1, 1, 0, 12, 0, 13, 20); },
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(s, box), c.hit) << c.what;
}

// The unscaled rectangle test converts towards zero: a column of -0.5 is column 0 (where the
// point test floors to -1), and a column below 0 skips the whole column.
TEST_F(SpriteMaskTest, UnscaledRectangleTruncates)
{
    auto sprite = RunTimeSprite({{"#.", ".."}});
    const tagQXRECT box{5, 5, 20, 20};
    EXPECT_TRUE(sprite->PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, {9, 10, 9, 10}));
    EXPECT_FALSE(sprite->PreciseCollisionPoint(0, box, 10, 10, 1, 1, 0, 9, 10));
    EXPECT_FALSE(sprite->PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, {8, 10, 8, 12}));
    EXPECT_TRUE(sprite->PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, {10, 9, 10, 9}));
}

// Sprite against sprite: overlapping solid pixels, a mirrored sprite sampling its far edge, no
// answer for a scale of 0 or not a number, and a partner without masks counting as solid.
TEST_F(SpriteMaskTest, SpriteAgainstSprite)
{
    auto pair = RunTimeSprite({{"#.", ".."}});
    auto dot = RunTimeSprite({{"#"}});
    CSprite& a = *pair;
    CSprite& b = *dot;
    auto at = [](int32_t x, int32_t y, int32_t w) { return tagQXRECT{x, y, x + w - 1, y}; };

    EXPECT_TRUE(a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, &b, 0, at(10, 0, 1), 10, 0, 1, 1, 0));
    EXPECT_FALSE(a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, &b, 0, at(11, 0, 1), 11, 0, 1, 1, 0));
    // Mirrored about x = 10: column 0 lands on pixel 9, not 10.
    EXPECT_TRUE(a.PreciseCollision(0, at(8, 0, 3), 10, 0, -1, 1, 0, &b, 0, at(9, 0, 1), 9, 0, 1, 1, 0));
    EXPECT_FALSE(a.PreciseCollision(0, at(8, 0, 3), 10, 0, -1, 1, 0, &b, 0, at(10, 0, 1), 10, 0, 1, 1, 0));
    // A solid row turned half a turn about its origin covers pixels 9 and 10, no longer 11.
    auto bar = RunTimeSprite({{"##", ".."}});
    EXPECT_TRUE(bar->PreciseCollision(0, at(8, 0, 5), 10, 0, 1, 1, 0, &b, 0, at(11, 0, 1), 11, 0, 1, 1, 0));
    EXPECT_FALSE(
        bar->PreciseCollision(0, at(8, 0, 5), 10, 0, 1, 1, 180, &b, 0, at(11, 0, 1), 11, 0, 1, 1, 0));
    EXPECT_TRUE(bar->PreciseCollision(0, at(8, 0, 5), 10, 0, 1, 1, 180, &b, 0, at(9, 0, 1), 9, 0, 1, 1, 0));
    for (float bad : {0.0f, std::nanf("")})
    {
        EXPECT_FALSE(
            a.PreciseCollision(0, at(10, 0, 2), 10, 0, bad, 1, 0, &b, 0, at(10, 0, 1), 10, 0, 1, 1, 0));
        EXPECT_FALSE(
            a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, &b, 0, at(10, 0, 1), 10, 0, 1, bad, 0));
    }
    EXPECT_FALSE(
        a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, nullptr, 0, at(10, 0, 1), 10, 0, 1, 1, 0));

    b.m_transparent = false;
    b.CreateMask(); // no masks: solid inside its image
    auto wide = RunTimeSprite({{"##"}});
    wide->m_transparent = false;
    wide->CreateMask();
    EXPECT_TRUE(
        a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, wide.get(), 0, at(10, 0, 2), 10, 0, 1, 1, 0));
    EXPECT_FALSE(a.PreciseCollision(0, at(10, 0, 2), 10, 0, 1, 1, 0, &b, 0, at(11, 0, 1), 11, 0, 1, 1, 0));
}

// Packed data-file masks are unpacked by the first precise test only.
TEST_F(SpriteFileTest, PackedMasksUnpackOnFirstUse)
{
    PackSprite packed;
    packed.name = "s";
    packed.frames = {Picture({"#.........", ".........#"})};
    std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Sprites(file, {packed}); });
    ASSERT_TRUE(Load(bytes)) << LoadGameData_Error();
    CSprite& s = *Sprite_Data(0);
    EXPECT_FALSE(s.m_masksReady);
    const int32_t before = g_SpriteMasksUnpacked;
    const tagQXRECT box{0, 0, 9, 1};
    EXPECT_TRUE(s.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 9, 1)); // bit 6 of the row's second byte
    EXPECT_FALSE(s.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 8, 1));
    EXPECT_EQ(g_SpriteMasksUnpacked, before + 1);
    // Data-file frames keep their packed masks: the default and shaped masks leave them alone.
    s.CreateMask();
    s.ComputeMask(true, 1, {}, 1, 0);
    EXPECT_FALSE(s.m_masksReady);
    EXPECT_TRUE(s.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(s.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 1, 0));
}
