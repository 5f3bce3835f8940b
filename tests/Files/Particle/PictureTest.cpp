// Particles on the EGL context in a packed game: the fourteen built-in shapes (the star replaced by
// the game's "pt_shape_star" embedded image), a turned shape, a sprite type on its second frame,
// additive particles over normal ones and the mouse cursor, against a reference picture, then a
// sprite stretched over the particles' life; and a
// legacy room whose depth walk draws a system between two instances.
#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "ParticleWorld.h"
#include "support/ReferenceImage.h"

namespace
{
const char* const kArtGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_frames", "frames": ["red.png", "blue.png"], "origin": [8, 8]}],
  "embeddedImages": [{"name": "pt_shape_star", "image": "star.png"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0}]
})";

const char* const kDepthGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_red", "frames": ["red.png"]}, {"name": "spr_blue", "frames": ["blue.png"]}],
  "objects": [{"name": "oFront", "sprite": "spr_red"}, {"name": "oBack", "sprite": "spr_blue", "depth": 10}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oFront", "x": 100, "y": 100}, {"object": "oBack", "x": 92, "y": 92}]}]
})";

class ParticlePicture : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("red.png", Picture(16, 16, [](uint32_t, uint32_t) { return kRed; }));
        Art("blue.png", Picture(16, 16, [](uint32_t, uint32_t) { return kBlue; }));
        // A magenta frame around a clear middle: nothing like the built-in star.
        Art("star.png", Picture(64, 64,
                                [](uint32_t x, uint32_t y)
                                { return x < 8 || y < 8 || x >= 56 || y >= 56 ? kMagenta : kClear; }));
    }

    // A particle of `type` at (x, y) in `system`, its record there to be set.
    static RParticle& Add(int32_t system, int32_t type, float x, float y)
    {
        ParticleSystem_Particles_Create(system, x, y, type, 1);
        RParticleSystem& s = *ParticleSystem_Data(system);
        return s.particles[s.count - 1];
    }
};
} // namespace

TEST_F(ParticlePicture, ShapesImagesSpritesBlendingAndTheCursor)
{
    ASSERT_TRUE(Start(kArtGame));
    ASSERT_NE(g_ParticleTextures[0], nullptr) << "start-up made the particle textures";
    ASSERT_NE(g_MouseCursor, nullptr);
    ASSERT_NE(g_ParticleImages[4], nullptr);
    ASSERT_EQ(Frames(1), 1);
    ShowRoom();
    ScopedOverride<bool> older(g_isTarn, false); // no layer elements: the test draws by hand

    const int32_t system = ParticleSystem_Create(-1, true);
    for (int32_t shape = 0; shape < kParticleShapeCount; ++shape)
    {
        const int32_t type = ParticleType_Create();
        ParticleType_Shape(type, shape);
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
        Add(system, type, 24 + 44 * float(shape % 7), 24 + 44 * float(shape / 7)).colour = 0xFFFFFF;
    }
    const int32_t turned = ParticleType_Create();
    ParticleType_Shape(turned, 2);
    ParticleType_Size(turned, 0.25f, 0.25f, 0, 0);
    ParticleType_Orientation(turned, 30, 30, 0, 0, false);
    Add(system, turned, 30, 130).colour = 0x00FFFF;

    const int32_t sprite = ParticleType_Create();
    ParticleType_Sprite(sprite, 0, true, false, false);
    ParticleType_Scale(sprite, 2, 2);
    Add(system, sprite, 90, 130).age = 1;

    const int32_t normal = ParticleType_Create(), additive = ParticleType_Create();
    for (const int32_t type : {normal, additive})
    {
        ParticleType_Shape(type, 2);
        ParticleType_Size(type, 0.5f, 0.5f, 0, 0);
    }
    ParticleType_Blend(additive, true);
    Add(system, normal, 160, 130).colour = 0x00007F;
    RParticle& glow = Add(system, additive, 176, 146);
    glow.colour = 0x7F0000;
    glow.alpha = 1;
    Add(system, additive, 192, 130).colour = 0x007F00;

    ParticleSystem_Draw(system);
    DrawHardwareCursor(260, 150, 1);
    Graphics::Flush();
    ExpectMatchesReference("tests/Files/Particle/particles.png", HalfWindow());

    // The additive square adds to what lies under it; the normal one covers.
    EXPECT_EQ(RoomPixel(170, 140), 0xFF7F007Fu);
    EXPECT_EQ(RoomPixel(186, 140), 0xFF7F7F00u);
    EXPECT_EQ(RoomPixel(150, 120), 0xFF00007Fu);
    EXPECT_EQ(RoomPixel(90, 130), kBlue) << "the sprite's second frame";
    EXPECT_EQ(RoomPixel(24 + 44 * 4 - 14, 26), kMagenta) << "the embedded star image";

    // Stretched over a life of 10, the two frames take five steps each: frame 2 × age / 10.
    ShowRoom();
    const int32_t stretched = ParticleSystem_Create(-1, true);
    const int32_t spread = ParticleType_Create();
    ParticleType_Sprite(spread, 0, true, true, false);
    ParticleType_Life(spread, 10, 10);
    const struct
    {
        int32_t age;
        uint32_t colour;
    } frames[] = {{0, kRed}, {4, kRed}, {5, kBlue}, {9, kBlue}};
    for (int i = 0; i < 4; ++i)
        Add(stretched, spread, 40 + 40 * float(i), 40).age = frames[i].age;
    ParticleSystem_Draw(stretched);
    Graphics::Flush();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RoomPixel(40 + 40 * i, 40), frames[i].colour) << "age " << frames[i].age;
}

// In a room without layers particle systems draw in the depth walk among the instances: a
// system at depth 5 lies over the instance at depth 10 and under the one at depth 0.
TEST_F(ParticlePicture, TheLegacyDepthWalkDrawsSystemsBetweenInstances)
{
    ASSERT_TRUE(Start(kDepthGame));
    CLayerManager::CleanRoomLayers(Run_Room);
    ScopedOverride<bool> older(g_isTarn, false);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(system, 5);
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, 2);
    ParticleType_Size(type, 0.25f, 0.25f, 0, 0);
    ParticleType_Life(type, 1000, 1000);
    ParticleType_Color1(type, 0x00FF00);
    ParticleSystem_Particles_Create(system, 104, 104, type, 1);
    ASSERT_EQ(Frames(2), 2);
    EXPECT_EQ(RoomPixel(94, 94), kBlue) << "the deep instance alone";
    EXPECT_EQ(RoomPixel(98, 98), kGreen) << "the system over the deep instance";
    EXPECT_EQ(RoomPixel(110, 110), kRed) << "the front instance over the system";
    EXPECT_EQ(RoomPixel(98, 110), kGreen);
    ParticleSystem_AutomaticDraw(system, false);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(98, 98), kBlue);
}
