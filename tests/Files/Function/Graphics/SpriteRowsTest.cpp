// The sprite and background rows and the compiled-code sprite entries on a packed game: every
// form at probe points, the frame rule by row and by entry, the missing-sprite and sprite-kind
// messages, tiling over the room, both kinds of background table, and the vector switches.
#include "DrawWorld.h"
#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Room/Room_Class.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "support/Raised.h"
#include "support/ScopedOverride.h"

namespace
{
// The ids are positions in the sprites array of kSpriteGame, so the two must keep the same order.
// They run from 0 to 3, which makes 4 the first id with no sprite behind it.
constexpr int32_t kThree = 0, kWhiteBox = 1, kQuad = 2, kColumn = 3;

// Sprite 0: three 8 × 8 frames red, green, blue. 1: one white 8 × 8 frame. 2: 16 × 16 in
// quarters red, green / blue, yellow. 3: 32 × 32 green with a red first column. Background 0:
// 16 × 16 yellow.
const char* const kSpriteGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_three", "frames": ["f0.png", "f1.png", "f2.png"]},
    {"name": "spr_white", "frames": ["white.png"]},
    {"name": "spr_quad", "frames": ["quad.png"]},
    {"name": "spr_column", "frames": ["column.png"]}
  ],
  "tilesets": [{"name": "bg_yellow", "tiles": false, "image": "yellow.png"}],
  "objects": [{"name": "o", "sprite": "spr_three"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "layers": [{"name": "L", "type": "none"}]}]
})";

// Each test starts with the packed game shown and one bare instance to pass as self. Tests draw
// through CallRow or Do for the rows and through the QXKSC functions for the entries, then read
// single pixels back, so a wrong frame, position or blend shows up as a wrong colour.
class SpriteRows : public DrawWorld
{
protected:
    // The names given to Art must match the file names in kSpriteGame, and the pictures are
    // supplied before StartShown gets the text that refers to them.
    void SetUp() override
    {
        DrawWorld::SetUp();
        const uint32_t frames[3] = {kRed, kGreen, kBlue};
        for (int i = 0; i < 3; ++i)
            Art("f" + std::to_string(i) + ".png",
                Picture(8, 8, [&](uint32_t, uint32_t) { return frames[i]; }));
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        Art("quad.png", Picture(16, 16,
                                [](uint32_t x, uint32_t y)
                                {
                                    const uint32_t quarters[4] = {kRed, kGreen, kBlue, kYellow};
                                    // The quarter index runs row by row: (8, 0) gives 0 * 2 + 1 =
                                    // 1, green, and (0, 8) gives 1 * 2 + 0 = 2, blue.
                                    return quarters[(y / 8) * 2 + x / 8];
                                }));
        // A single red column marks the left edge of every copy, so a tiling that is off by one
        // pixel is visible.
        Art("column.png", Picture(32, 32, [](uint32_t x, uint32_t) { return x == 0 ? kRed : kGreen; }));
        Art("yellow.png", Picture(16, 16, [](uint32_t, uint32_t) { return kYellow; }));
        StartShown(kSpriteGame);
        m_self = CInstance::Alloc(0, 0, 0, 0, false);
    }
    void TearDown() override
    {
        // The fixture owns the instance and frees it before the base class takes down the game, in
        // the reverse order of SetUp.
        delete m_self;
        DrawWorld::TearDown();
    }

    CInstance* m_self = nullptr;
    // Holds g_isTarn for the life of the fixture, so a test can assign the flag directly without
    // carrying its value into the next test.
    ScopedOverride<bool> m_layout{g_isTarn};
};

} // namespace

// Most probes sit on both sides of an edge. An 8 × 8 frame at (20, 20) covers 20 to 27, so 27 must
// be coloured and 28 must still be black.
TEST_F(SpriteRows, EveryFormDrawsAtItsProbes)
{
    struct Probe
    {
        int32_t x, y;
        uint32_t expected;
    };
    struct Case
    {
        const char* row;
        Args args;
        std::vector<Probe> probes;
    };
    // Colours have red in the low byte and blue in the high one, so 0xFF0000 is blue. Blending
    // them over the white sprite gives the pure colour.
    const uint32_t white = 0xFFFFFF, blue = 0xFF0000, red = 0x0000FF;
    // The extents follow from size times scale: the 20 × 10 stretch at 50 ends at (69, 59), and an
    // 8 × 8 part scaled by 2 at 100 ends at 115. The tiled column is 32 * 2 = 64 wide, so its
    // two-pixel red edge at 10 and 11 comes back at 74, and 73 is the last green pixel of the copy
    // before.
    const Case cases[] = {
        {"draw_sprite", Reals({kThree, 1, 20, 20}), {{20, 20, kGreen}, {27, 27, kGreen}, {28, 20, kBlack}}},
        {"draw_sprite_ext",
         Reals({kThree, 0, 20, 20, 2, 2, 0, white, 1}),
         {{35, 35, kRed}, {36, 20, kBlack}}},
        {"draw_sprite_ext", Reals({kWhiteBox, 0, 20, 20, 1, 1, 0, red, 1}), {{24, 24, kRed}}},
        // Rotated 90 degrees counter-clockwise about its origin: it lies above (20, 20).
        {"draw_sprite_ext",
         Reals({kThree, 0, 20, 20, 1, 1, 90, white, 1}),
         {{24, 16, kRed}, {24, 24, kBlack}}},
        {"draw_sprite_stretched", Reals({kThree, 2, 50, 50, 20, 10}), {{69, 59, kBlue}, {70, 55, kBlack}}},
        {"draw_sprite_stretched_ext", Reals({kWhiteBox, 0, 50, 50, 20, 10, blue, 1}), {{60, 55, kBlue}}},
        {"draw_sprite_part",
         Reals({kQuad, 0, 8, 0, 8, 8, 100, 100}),
         {{104, 104, kGreen}, {108, 104, kBlack}}},
        {"draw_sprite_part_ext",
         Reals({kQuad, 0, 0, 8, 8, 8, 100, 100, 2, 2, white, 1}),
         {{100, 100, kBlue}, {115, 115, kBlue}, {116, 100, kBlack}}},
        {"draw_sprite_general",
         Reals({kQuad, 0, 8, 8, 8, 8, 100, 100, 1, 1, 0, white, white, white, white, 1}),
         {{103, 103, kYellow}}},
        {"draw_sprite_general",
         Reals({kWhiteBox, 0, 0, 0, 8, 8, 100, 100, 1, 1, 0, blue, blue, blue, blue, 1}),
         {{103, 103, kBlue}}},
        {"draw_sprite_pos",
         Reals({kQuad, 0, 100, 100, 132, 100, 132, 132, 100, 132, 1}),
         {{102, 102, kRed}, {130, 130, kYellow}}},
        {"draw_sprite_tiled_ext",
         Reals({kColumn, 0, 10, 0, 2, 2, white, 1}),
         {{10, 5, kRed}, {11, 5, kRed}, {12, 5, kGreen}, {74, 200, kRed}, {73, 200, kGreen}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        // Starts every case from a black room, so that a probe can't be satisfied by what an
        // earlier case drew.
        ShowRoom();
        EXPECT_EQ(CallRow(c.row, c.args, m_self).error, "");
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel(p.x, p.y), p.expected) << p.x << ", " << p.y;
    }
}

// The short forms draw with the draw alpha: half over black.
TEST_F(SpriteRows, ShortFormsTakeTheDrawAlpha)
{
    for (const char* row : {"draw_sprite", "draw_sprite_stretched", "draw_sprite_part"})
    {
        ShowRoom();
        Do("draw_set_alpha", {Real(0.5)});
        // The rows take their position at different places: the part form has the source rectangle
        // before it, and the stretched form has the size after it. All three put the white box at
        // (10, 10).
        const Args args = std::string(row) == "draw_sprite" ? Reals({kWhiteBox, 0, 10, 10})
                          : std::string(row) == "draw_sprite_stretched"
                              ? Reals({kWhiteBox, 0, 10, 10, 8, 8})
                              : Reals({kWhiteBox, 0, 0, 0, 8, 8, 10, 10});
        EXPECT_EQ(CallRow(row, args, m_self).error, "");
        const uint32_t red = Pixel(12, 12) & 0xFF;
        // Half of 255 is 127.5, so the tolerance accepts rounding to either 127 or 128.
        EXPECT_NEAR(double(red), 127.5, 1.0) << row;
    }
}

// Frame -1 stands for the instance's image index, and the resulting number wraps by the frame
// count. With three frames, 2.7 becomes 2, blue, and an explicit 5 becomes 5 - 3 = 2, also blue.
// The colour alone tells which frame was chosen.
TEST_F(SpriteRows, TheFrameRule)
{
    struct Case
    {
        const char* what;
        float imageIndex;
        std::function<void(CInstance*)> draw;
        uint32_t expected;
    };
    const Case cases[] = {
        {"row, -1 at 2.7", 2.7f,
         [](CInstance* self) {
             CallRow("draw_sprite", Reals({kThree, -1, 10, 10}), self);
         },
         kBlue},
        {"entry, -1 at 2.7", 2.7f, [](CInstance* self) { QXKSC_draw_sprite(self, kThree, -1, 10, 10); },
         kBlue},
        {"row, 5 of 3", 0,
         [](CInstance* self) {
             CallRow("draw_sprite", Reals({kThree, 5, 10, 10}), self);
         },
         kBlue},
        // -0.5 floors to -1 (the last frame) by row and truncates to 0 by entry.
        {"row, -1 at -0.5", -0.5f,
         [](CInstance* self) {
             CallRow("draw_sprite_ext", Reals({kThree, -1, 10, 10, 1, 1, 0, 0xFFFFFF, 1}), self);
         },
         kBlue},
        {"entry, -1 at -0.5", -0.5f,
         [](CInstance* self) { QXKSC_draw_sprite_ext(self, kThree, -1, 10, 10, 1, 1, 0, 0xFFFFFF, 1); },
         kRed},
        {"entry part, -1 at 1.9", 1.9f,
         [](CInstance* self) { QXKSC_draw_sprite_part(self, kThree, -1, 0, 0, 8, 8, 10, 10); }, kGreen},
        // draw_sprite_pos passes -1 on: the sprite wraps it to the last frame.
        {"pos, -1 at 1", 1.0f,
         [](CInstance* self) {
             CallRow("draw_sprite_pos", Reals({kThree, -1, 10, 10, 18, 10, 18, 18, 10, 18, 1}), self);
         },
         kBlue},
        // Without an instance for self a negative frame counts as 0.
        {"row, null self", 2.0f,
         [](CInstance*) {
             CallRow("draw_sprite", Reals({kThree, -1, 10, 10}), nullptr);
         },
         kRed},
        {"entry, null self", 2.0f, [](CInstance*) { QXKSC_draw_sprite(nullptr, kThree, -1, 10, 10); }, kRed},
    };
    for (const Case& c : cases)
    {
        ShowRoom();
        // Set even for the null-self cases: the instance then holds 2, so a draw that wrongly
        // reached it would show blue in place of red.
        m_self->m_ImageIndex = c.imageIndex;
        c.draw(m_self);
        EXPECT_EQ(Pixel(13, 13), c.expected) << c.what;
    }
}

// With a horizontal scale of 2 the 16 × 16 sprite covers x 50 to 81 and y 50 to 65. The colours
// therefore change between 65 and 66, and (81, 65) is the last yellow pixel.
TEST_F(SpriteRows, DrawSelfUsesTheInstanceAndLeavesNoDrawInstance)
{
    m_self->m_SpriteIndex = kQuad;
    m_self->m_x = 50;
    m_self->m_y = 50;
    m_self->m_ImageScaleX = 2;
    EXPECT_EQ(CallRow("draw_self", {}, m_self).error, "");
    EXPECT_EQ(Pixel(65, 52), kRed);
    EXPECT_EQ(Pixel(66, 52), kGreen);
    EXPECT_EQ(Pixel(81, 65), kYellow);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, nullptr);

    // The entry, with the instance's blend and alpha.
    ShowRoom();
    m_self->m_SpriteIndex = kWhiteBox;
    m_self->m_ImageBlend = 0xFF0000;
    QXKSC_draw_self(m_self);
    EXPECT_EQ(Pixel(52, 52), kBlue);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, nullptr);
}

// ms_drawInstance is checked after the raises too, because a pointer left behind by a failed draw
// would outlast the call.
TEST_F(SpriteRows, MissingSpritesAndRefusedKindsRaiseBeforeDrawing)
{
    const std::string noSprite = "Trying to draw non-existing sprite.";
    m_self->m_SpriteIndex = -1;
    EXPECT_EQ(CallRow("draw_self", {}, m_self).error, noSprite);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, nullptr);
    EXPECT_EQ(Raised([&] { QXKSC_draw_self(m_self); }), noSprite);
    EXPECT_EQ(CSkeletonSprite::ms_drawInstance, nullptr);
    // Self that is no instance is never read as one.
    m_self->m_SpriteIndex = kThree;
    EXPECT_EQ(CallRow("draw_self", {}, nullptr).error, noSprite);
    // A struct (the slot table owns it; the game's end frees it).
    QXObjectBase* object = QXObjectBase::Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    // The cast only gives the struct the parameter's type. The object is no CInstance, so the row
    // has to check its kind before it reads any instance field.
    CInstance* structSelf = reinterpret_cast<CInstance*>(object);
    EXPECT_EQ(CallRow("draw_self", {}, structSelf).error, noSprite);
    ShowRoom();
    EXPECT_EQ(CallRow("draw_sprite", Reals({kThree, -1, 10, 10}), structSelf).error, "");
    EXPECT_EQ(Pixel(13, 13), kRed); // frame 0, not an image index read from the struct

    for (const char* row : {"draw_sprite", "draw_sprite_stretched", "draw_sprite_part", "draw_sprite_general",
                            "draw_sprite_tiled", "draw_sprite_pos", "draw_shape", "draw_shape_string"})
    {
        // One list serves every row: sprite 99 doesn't exist, and zeros pad it to 16 arguments,
        // the length of draw_sprite_general.
        Args args = Reals({99, 0});
        args.resize(16, Real(0));
        // This row takes its text as the third argument, so a number there could raise a type
        // error in place of the missing-sprite message.
        if (std::string(row) == "draw_shape_string") args[2] = Str("a");
        EXPECT_EQ(CallRow(row, args, m_self).error, noSprite) << row;
    }
    // The entries word the error differently from the rows: they name the id and end with a
    // newline. The ids tried are far past the end, negative, and one past the last.
    EXPECT_EQ(Raised([&] { QXKSC_draw_sprite(m_self, 99, 0, 0, 0); }), "Unable to render sprite 99\n");
    EXPECT_EQ(Raised([&] { QXKSC_draw_sprite_ext(m_self, -1, 0, 0, 0, 1, 1, 0, 0, 1); }),
              "Unable to render sprite -1\n");
    EXPECT_EQ(Raised([&] { QXKSC_draw_sprite_part(m_self, 4, 0, 0, 0, 1, 1, 0, 0); }),
              "Unable to render sprite 4\n");

    // Vector and skeleton sprites: the part, general and four-point forms refuse them by name
    // and nothing is drawn; the entry has no message.
    CSprite* sprite = Sprite_Data(kWhiteBox);
    // The loop below writes m_kind directly on the loaded sprite; this override puts the old kind
    // back when the test ends.
    ScopedOverride<int32_t> kind(sprite->m_kind);
    for (const auto& [value, name] : {std::pair{1, "vector sprites"}, std::pair{2, "skeleton based sprites"}})
    {
        sprite->m_kind = value;
        for (const char* row :
             {"draw_sprite_pos", "draw_sprite_part", "draw_sprite_part_ext", "draw_sprite_general"})
        {
            ShowRoom();
            Args args =
                Reals({kWhiteBox, 0, 0, 0, 8, 8, 10, 10, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1});
            EXPECT_EQ(CallRow(row, args, m_self).error, std::string(row) + ": not supported for " + name);
            EXPECT_EQ(Pixel(12, 12), kBlack) << row;
        }
        EXPECT_EQ(Raised([&] { QXKSC_draw_sprite_part(m_self, kWhiteBox, 0, 0, 0, 8, 8, 10, 10); }), "");
    }
    // Wrong kinds raise the readers' texts.
    EXPECT_EQ(CallRow("draw_sprite", {Real(kThree), Real(0), Str("x"), Real(0)}, m_self).error,
              "draw_sprite argument 3 incorrect type (string) expecting a Number (QXGF)");
}

// Tiled copies line up with (x, y) and cover the room; without a running room nothing is drawn.
TEST_F(SpriteRows, TilingCoversTheRoomOnlyWhileOneRuns)
{
    // The copies start at 10 + 32 * k, from 10 to 298 for k up to 9, and y = 239 is the last row
    // of the room. Copies must also extend to the left of x, as the probe at (0, 0) shows.
    Do("draw_sprite_tiled", Reals({kColumn, 0, 10, 0}));
    for (int32_t k = 0; k < 10; ++k)
    {
        const int32_t x = 10 + 32 * k;
        EXPECT_EQ(Pixel(x, 100), kRed) << x;
        EXPECT_EQ(Pixel(x + 1, 239), kGreen) << x;
    }
    EXPECT_EQ(Pixel(0, 0), kGreen); // the copy from x = -22
    ShowRoom();
    {
        // The inner block ends before the pixels are read, so the room is only absent during the
        // two draws.
        ScopedOverride<CRoom*> noRoom(Run_Room, nullptr);
        Do("draw_sprite_tiled", Reals({kColumn, 0, 10, 0}));
        Do("draw_background_tiled", Reals({0, 10, 0}));
    }
    EXPECT_EQ(Pixel(10, 100), kBlack);
    EXPECT_EQ(Pixel(100, 100), kBlack);
}

// Background rows draw the background table's image with the older layout and frame 0 of the
// sprite of that index with the newer.
TEST_F(SpriteRows, BackgroundsResolveByTheLayout)
{
    struct Case
    {
        const char* row;
        Args args;
        int32_t x, y;
    };
    // The probes fall inside both the 16 × 16 background and the 8 × 8 sprite 0, so the same cases
    // serve both layouts and only the colour differs: yellow from the background table, red from
    // the sprite's first frame.
    const Case cases[] = {
        {"draw_background", Reals({0, 30, 30}), 33, 33},
        {"draw_background_ext", Reals({0, 30, 30, 2, 2, 0, 0xFFFFFF, 1}), 37, 37},
        {"draw_background_stretched", Reals({0, 30, 30, 40, 40}), 65, 65},
        {"draw_background_stretched_ext", Reals({0, 30, 30, 40, 40, 0xFFFFFF, 1}), 65, 65},
        {"draw_background_part", Reals({0, 2, 2, 4, 4, 30, 30}), 32, 32},
        {"draw_background_part_ext", Reals({0, 2, 2, 4, 4, 30, 30, 2, 2, 0xFFFFFF, 1}), 36, 36},
        {"draw_background_general",
         Reals({0, 2, 2, 4, 4, 30, 30, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}), 32, 32},
        {"draw_background_tiled", Reals({0, 30, 30}), 300, 200},
        {"draw_background_tiled_ext", Reals({0, 30, 30, 1, 1, 0xFFFFFF, 1}), 1, 1},
    };
    for (const bool newer : {false, true})
        for (const Case& c : cases)
        {
            g_isTarn = newer;
            ShowRoom();
            EXPECT_EQ(CallRow(c.row, c.args).error, "") << c.row;
            EXPECT_EQ(Pixel(c.x, c.y), newer ? kRed : kYellow) << c.row << (newer ? " newer" : " older");
        }
    g_isTarn = true;
    EXPECT_EQ(ErrorOfRow("draw_background", Reals({9, 0, 0})), "Trying to draw non-existing background.");
    // Index 1 is a valid sprite but no background, so the error also proves that the older layout
    // doesn't look in the sprite table.
    g_isTarn = false;
    EXPECT_EQ(ErrorOfRow("draw_background_ext", Reals({1, 0, 0, 1, 1, 0, 0, 1})),
              "Trying to draw non-existing background.");
}

TEST_F(SpriteRows, VectorSwitches)
{
    ScopedOverride<bool> aa(g_SWF_AA);
    ScopedOverride<float> scale(g_AA_extrascale);
    // The level is clamped to the range 0 to 1: 2 is stored as 1, -1 as 0, and 0.25 is kept. These
    // values are exact in a float, so they can be compared for equality.
    for (const auto& [level, stored] : {std::pair{2.0, 1.0}, std::pair{-1.0, 0.0}, std::pair{0.25, 0.25}})
    {
        Do("draw_set_swf_aa_level", {Real(level)});
        EXPECT_EQ(Num("draw_get_swf_aa_level"), stored) << level;
    }
    Do("draw_enable_swf_aa", {Real(1)});
    EXPECT_TRUE(g_SWF_AA);
}
