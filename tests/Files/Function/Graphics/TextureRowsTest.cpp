// The texture rows on a packed game: the texture values of sprite frames, backgrounds and fonts,
// page coordinates of data-file, run-time, trimmed and frameless frames, the values a script may
// hand back, texture sizes, the sampling state and the global scale, and a sprite's texture value
// drawn by a textured primitive.
#include <filesystem>
#include <vector>

#include "DrawWorld.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/ScopedOverride.h"

namespace
{
constexpr double kThreeFrames = 0, kWhiteSprite = 1;

// Sprite 0: three 8 × 8 frames red, green, blue. 1: one white 8 × 8 frame. Tileset 0: 16 × 16
// yellow. Font 0: DejaVu Sans Mono, A to F.
const char* const kTextureGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [
    {"name": "spr_three", "frames": ["f0.png", "f1.png", "f2.png"]},
    {"name": "spr_white", "frames": ["white.png"]}
  ],
  "tilesets": [{"name": "bg_yellow", "tiles": false, "image": "yellow.png"}],
  "fonts": [{"name": "fnt_mono", "file": "mono.ttf", "size": 8, "first": 65, "last": 70}],
  "objects": [{"name": "o", "sprite": "spr_three"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "layers": [{"name": "L", "type": "none"}]}]
})";

const std::vector<double> kWhole = {0, 0, 1, 1, 0, 0, 1, 1};

// The reals of an array result; a non-array fails.
std::vector<double> UVs(const RowCalled& called)
{
    EXPECT_EQ(called.error, "");
    std::vector<double> values;
    if (called.value.v.kind != VALUE_ARRAY)
    {
        ADD_FAILURE() << "not an array";
        return values;
    }
    const RefDynamicArrayOfRValue* array = called.value.v.pArray;
    for (int32_t i = 0; i < array->length; ++i)
        values.push_back(array->m_Array[i].val);
    return values;
}

// The pointer payload of a texture value.
int64_t TextureValue(const RowCalled& called)
{
    EXPECT_EQ(called.error, "");
    EXPECT_EQ(called.value.v.kind, uint32_t(VALUE_PTR));
    return called.value.v.v64;
}

class TextureRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        const uint32_t frames[3] = {kRed, kGreen, kBlue};
        for (int i = 0; i < 3; ++i)
            Art("f" + std::to_string(i) + ".png",
                Picture(8, 8, [&](uint32_t, uint32_t) { return frames[i]; }));
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        Art("yellow.png", Picture(16, 16, [](uint32_t, uint32_t) { return kYellow; }));
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", m_art / "mono.ttf");
        StartShown(kTextureGame);
        m_self = CInstance::Alloc(0, 0, 0, 0, false);
        // A 1024 × 1024 page with two entries on it: an untrimmed 64 × 64 image at (512, 256)
        // and a trimmed one (10 × 20 of 40 × 80, offset 3, 5) at (100, 50).
        m_page = GR_Texture_Create_Empty(1024, 1024, false, false, 0);
        m_untrimmed = {512, 256, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(m_page)};
        m_trimmed = {100, 50, 10, 20, 3, 5, 10, 20, 40, 80, int16_t(m_page)};
        TPageEntry_Register(&m_untrimmed);
        TPageEntry_Register(&m_trimmed);
    }
    void TearDown() override
    {
        TPageEntry_Unregister(&m_untrimmed);
        TPageEntry_Unregister(&m_trimmed);
        GR_Texture_Free(m_page);
        delete m_self;
        DrawWorld::TearDown();
    }

    static TestValue Value(const void* entry) { return Ptr(reinterpret_cast<uint64_t>(entry)); }

    CInstance* m_self = nullptr;
    int32_t m_page = -1;
    QXTPageEntry m_untrimmed{}, m_trimmed{};
};
} // namespace

TEST_F(TextureRows, SpriteFrames)
{
    CSprite* three = Sprite_Data(int32_t(kThreeFrames));
    ASSERT_NE(three, nullptr);
    const auto texture = [&](double frame, CInstance* self = nullptr) {
        return TextureValue(CallRow("sprite_get_texture", Reals({kThreeFrames, frame}), self));
    };
    // Frames are page entries of the data file; 7 of 3 is frame 1.
    EXPECT_EQ(texture(0), int64_t(three->m_pageEntries[0]));
    EXPECT_EQ(texture(7), int64_t(three->m_pageEntries[1]));
    EXPECT_NE(texture(7), texture(0));
    // A negative frame takes the instance's image index rounded down, 0 without an instance.
    m_self->m_ImageIndex = 2.7f;
    EXPECT_EQ(texture(-1, m_self), texture(2));
    EXPECT_EQ(texture(-1), texture(0));

    // A data-file frame's coordinates are its place on its page.
    const QXTPageEntry* entry = three->m_pageEntries[1];
    const TextureSlot* page = GR_Texture_Get(entry->texturePage);
    ASSERT_NE(page, nullptr);
    const std::vector<double> uvs = UVs(CallRow("sprite_get_uvs", Reals({kThreeFrames, 4})));
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_EQ(uvs[0], double(page->invTexWidth * float(entry->x)));
    EXPECT_EQ(uvs[3], double(page->invTexHeight * float(entry->y + entry->targetHeight)));
    EXPECT_EQ(std::vector<double>(uvs.begin() + 4, uvs.end()), std::vector<double>({0, 0, 1, 1}));

    // An untrimmed 64 × 64 frame at (512, 256) of a 1024 × 1024 page.
    CSprite* white = Sprite_Data(int32_t(kWhiteSprite));
    ScopedOverride<QXTPageEntry*> frame{white->m_pageEntries[0], &m_untrimmed};
    EXPECT_EQ(UVs(CallRow("sprite_get_uvs", Reals({kWhiteSprite, 0}))),
              std::vector<double>({0.5, 0.25, 0.5625, 0.3125, 0, 0, 1, 1}));
}

// Run-time frames are texture indices covering their textures whole, and a sprite without frames
// gives the whole texture's coordinates and no texture.
TEST_F(TextureRows, RunTimeAndFramelessSprites)
{
    const std::vector<uint32_t> pixels(8 * 4, kGreen);
    const int32_t added = Sprite_Add_BIN(pixels.data(), 8, 4, 2, false, false, 0, 0);
    ASSERT_GE(added, 0);
    EXPECT_EQ(UVs(CallRow("sprite_get_uvs", Reals({double(added), 1}))), kWhole);
    const int64_t value = TextureValue(CallRow("sprite_get_texture", Reals({double(added), 3})));
    EXPECT_EQ(UVs(CallRow("texture_get_uvs", {Ptr(uint64_t(value))})), kWhole);

    const int32_t empty = Sprite_AddEmpty();
    EXPECT_EQ(UVs(CallRow("sprite_get_uvs", Reals({double(empty), 0}))), kWhole);
    EXPECT_EQ(TextureValue(CallRow("sprite_get_texture", Reals({double(empty), 0}))), -1);
}

TEST_F(TextureRows, SpriteMessages)
{
    const char* const noSprite = "Trying to get texture from non-existing sprite.";
    EXPECT_EQ(ErrorOfRow("sprite_get_texture", Reals({99, 0})), noSprite);
    EXPECT_EQ(ErrorOfRow("sprite_get_uvs", Reals({-1, 0})), noSprite);
    CSprite* sprite = Sprite_Data(int32_t(kThreeFrames));
    {
        ScopedOverride<int32_t> kind{sprite->m_kind, 1};
        EXPECT_EQ(ErrorOfRow("sprite_get_texture", Reals({kThreeFrames, 0})),
                  "sprite_get_texture: not supported for vector sprites");
        EXPECT_EQ(ErrorOfRow("sprite_get_uvs", Reals({kThreeFrames, 0})),
                  "sprite_get_uvs: not supported for vector sprites");
    }
    ScopedOverride<int32_t> kind{sprite->m_kind, 2};
    EXPECT_EQ(ErrorOfRow("sprite_get_texture", Reals({kThreeFrames, 0})),
              "sprite_get_texture: not supported for skeleton based sprites");
    EXPECT_EQ(ErrorOfRow("sprite_get_uvs", Reals({kThreeFrames, 0})),
              "sprite_get_uvs: not supported for vector sprites");
}

TEST_F(TextureRows, BackgroundsAndFonts)
{
    const int64_t background = TextureValue(CallRow("background_get_texture", Reals({0})));
    // The second argument of background_get_uvs is not read.
    const std::vector<double> uvs = UVs(CallRow("background_get_uvs", {Real(0), Str("not read")}));
    EXPECT_EQ(uvs, UVs(CallRow("texture_get_uvs", {Ptr(uint64_t(background))})));
    EXPECT_EQ(uvs.size(), 8u);
    EXPECT_EQ(ErrorOfRow("background_get_texture", Reals({9})),
              "Trying to get texture from non-existing background.");

    const int64_t font = TextureValue(CallRow("font_get_texture", Reals({0})));
    const std::vector<double> whole = UVs(CallRow("texture_get_uvs", {Ptr(uint64_t(font))}));
    ASSERT_EQ(whole.size(), 8u);
    EXPECT_NE(whole, kWhole);
    EXPECT_EQ(UVs(CallRow("font_get_uvs", {Real(0), Str("not read")})),
              std::vector<double>(whole.begin(), whole.begin() + 4));
    EXPECT_EQ(ErrorOfRow("font_get_texture", Reals({7})), "trying to get texture from non-existing font");
    EXPECT_EQ(ErrorOfRow("font_get_uvs", Reals({7})), "trying to get texture from non-existing font");
}

// Values handed back: -1 and live indices cover their textures whole, known page entries give
// their coordinates, anything else is refused before it is read as an address.
TEST_F(TextureRows, TextureValues)
{
    EXPECT_EQ(UVs(CallRow("texture_get_uvs", Reals({-1}))), kWhole);
    EXPECT_EQ(UVs(CallRow("texture_get_uvs", Reals({double(m_page)}))), kWhole);
    EXPECT_EQ(UVs(CallRow("texture_get_uvs", {Value(&m_trimmed)})),
              std::vector<double>({double(100.0f / 1024), double(50.0f / 1024), double(110.0f / 1024),
                                   double(70.0f / 1024), 3, 5, 0.25, 0.25}));
    QXTPageEntry unknown = m_trimmed;
    for (const TestValue& value : {Real(20000), Real(-2), Value(&unknown)})
        EXPECT_EQ(CallRow("texture_get_uvs", {value}).error, "Illegal texture supplied.");

    EXPECT_EQ(Num("texture_exists", Reals({double(m_page)})), 1);
    EXPECT_EQ(Num("texture_exists", Reals({-1})), 0);
    EXPECT_EQ(Num("texture_exists", {Value(&m_untrimmed)}), 0);
    EXPECT_EQ(Num("texture_get_width", Reals({-1})), 1);
    EXPECT_EQ(Num("texture_get_height", {Value(&m_untrimmed)}), 1);
    EXPECT_EQ(Num("texture_get_width", Reals({double(m_page)})), 1);
    Do("texture_preload", Reals({double(m_page)}));
    Do("texture_preload", {Value(&m_untrimmed)});
    Do("texture_set_priority", Reals({double(m_page), 3}));

    ScopedOverride<int32_t> scale{g_TextureScale};
    const char* const powerOfTwo =
        "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";
    for (const double refused : {3.0, 0.0, -4.0})
    {
        EXPECT_EQ(ErrorOfRow("texture_global_scale", Reals({refused})), powerOfTwo) << refused;
        EXPECT_EQ(g_TextureScale, 1);
    }
    Do("texture_global_scale", Reals({8}));
    EXPECT_EQ(g_TextureScale, 8);
}

// The sampling rows set pending sampler states, on every stage or on one.
TEST_F(TextureRows, SamplingStates)
{
    const auto stages = [](eSamplerState state)
    {
        std::vector<uint32_t> values;
        for (int stage = 0; stage < 8; ++stage)
            values.push_back(g_States.GetSamplerState(stage, state));
        return values;
    };
    Do("texture_set_interpolation", {Bool(1)});
    EXPECT_EQ(stages(eSS_MagFilter), std::vector<uint32_t>(8, 1));
    EXPECT_EQ(stages(eSS_MinFilter), std::vector<uint32_t>(8, 1));
    Do("texture_set_interpolation_ext", {Real(3), Bool(0)});
    EXPECT_EQ(stages(eSS_MagFilter), std::vector<uint32_t>({1, 1, 1, 0, 1, 1, 1, 1}));
    Do("texture_set_interpolation", {Bool(0)});
    EXPECT_EQ(stages(eSS_MinFilter), std::vector<uint32_t>(8, 0));

    Do("texture_set_repeat", {Bool(1)});
    EXPECT_EQ(stages(eSS_AddressU), std::vector<uint32_t>(8, 0));
    EXPECT_EQ(stages(eSS_AddressV), std::vector<uint32_t>(8, 0));
    Do("texture_set_repeat_ext", {Real(2), Bool(0)});
    EXPECT_EQ(stages(eSS_AddressV), std::vector<uint32_t>({0, 0, 1, 0, 0, 0, 0, 0}));
    Do("texture_set_repeat", {Bool(0)});
    EXPECT_EQ(stages(eSS_AddressU), std::vector<uint32_t>(8, 1));
    Do("texture_set_blending", {Bool(0)});
    Do("texture_set_blending", {Bool(1)});
}

// A sprite frame's texture value draws that frame through a textured primitive.
TEST_F(TextureRows, TextureValueInAPrimitive)
{
    const RowCalled blue = CallRow("sprite_get_texture", Reals({kThreeFrames, 2}));
    ShowRoom();
    Do("draw_primitive_begin_texture", {Real(5), blue.value});
    Do("draw_vertex_texture", Reals({20, 20, 0, 0}));
    Do("draw_vertex_texture", Reals({40, 20, 1, 0}));
    Do("draw_vertex_texture", Reals({20, 40, 0, 1}));
    Do("draw_vertex_texture", Reals({40, 40, 1, 1}));
    Do("draw_primitive_end");
    EXPECT_EQ(Pixel(21, 21), kBlue);
    EXPECT_EQ(Pixel(38, 38), kBlue);
    EXPECT_EQ(Pixel(42, 30), kBlack);
}
