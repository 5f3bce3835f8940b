// A packed game whose compiled Create event loads a two-frame sprite from a PNG in the bundle,
// shows it on the instance, moves its origin and saves its first frame, as the game's own code
// does. After a few frames of the real frame loop the window shows frame 0 about the new origin,
// and the save area holds a PNG of that frame.
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "SpriteWorld.h"

namespace
{
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["create"],
  "objects": [{"name": "oHero", "events": [{"type": "create", "subtype": 0, "code": "create"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oHero", "x": 100, "y": 100, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";

// Frame 0: red with a white 4 × 4 block at its top left; frame 1: green. Each 16 × 16.
PackImage HeroStrip()
{
    return Picture(
        32, 16, [](uint32_t x, uint32_t y) { return x >= 16 ? kGreen : (x < 4 && y < 4 ? kWhite : kRed); });
}

void SetSpriteVariable(CInstance* self, const char* name, double number)
{
    RValue value{};
    value.kind = VALUE_REAL;
    value.val = number;
    EXPECT_TRUE(Variable_SetValue_Direct(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value));
}

struct Seen
{
    double sprite = -2, frames = -2, speed = -2;
};
Seen g_seen;

void HeroCreate(CInstance* self, CInstance*)
{
    const QXRValue sprite =
        Gate(self, "sprite_add", {Str("hero.png"), Real(2), Real(0), Real(0), Real(0), Real(0)});
    g_seen.sprite = sprite.val;
    g_seen.frames = Gate(self, "sprite_get_number", {Real(sprite.val)}).val;
    g_seen.speed = Gate(self, "sprite_get_speed", {Real(sprite.val)}).val;
    SetSpriteVariable(self, "sprite_index", sprite.val);
    SetSpriteVariable(self, "image_speed", 0);
    Gate(self, "sprite_set_offset", {Real(sprite.val), Real(8), Real(8)});
    Gate(self, "sprite_save", {Real(sprite.val), Real(0), Str("hero0.png")});
}

class SpriteGame : public DrawWorld
{
};
} // namespace

TEST_F(SpriteGame, CreateLoadsShowsMovesAndSavesASprite)
{
    g_seen = Seen{};
    g_traceBodies[0] = HeroCreate;
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(kGame, std::strlen(kGame), file, error, m_art.Path())) << error;
    m_runner = new RunnerHarness(m_code.Record());
    const std::vector<uint8_t> png = Pack_EncodePng(HeroStrip());
    m_runner->bundle.WriteFile("hero.png", std::string(png.begin(), png.end()));
    ASSERT_TRUE(m_runner->Start(file.Build())) << m_runner->debug.text;
    Graphics_SetDeviceSize(640, 480);
    ASSERT_EQ(Frames(3), 3);

    EXPECT_EQ(g_seen.sprite, 0); // the file has no sprites: the first slot
    EXPECT_EQ(g_seen.frames, 2);
    EXPECT_EQ(g_seen.speed, 30); // the default playback speed of a run-time sprite

    // Frame 0 drawn with its origin (8, 8) at the instance's (100, 100): its corner at (92, 92).
    EXPECT_EQ(RoomPixel(91, 91), kBlack);
    EXPECT_EQ(RoomPixel(92, 92), kWhite);
    EXPECT_EQ(RoomPixel(95, 95), kWhite);
    EXPECT_EQ(RoomPixel(96, 92), kRed);
    EXPECT_EQ(RoomPixel(107, 107), kRed);
    EXPECT_EQ(RoomPixel(108, 108), kBlack);

    std::ifstream saved(m_runner->save / "hero0.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    PackImage frame;
    ASSERT_TRUE(Pack_DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), frame, error))
        << error;
    const PackImage expected =
        Picture(16, 16, [](uint32_t x, uint32_t y) { return x < 4 && y < 4 ? kWhite : kRed; });
    EXPECT_EQ(frame.width, 16u);
    EXPECT_EQ(frame.height, 16u);
    EXPECT_EQ(frame.pixels, expected.pixels);
}
