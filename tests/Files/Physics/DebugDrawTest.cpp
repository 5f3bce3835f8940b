// Debug drawing on a real context, by pixels: each flag of the world's drawing and the outlines
// of one instance's body and joints.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Option/Option_Main.h"
#include "PhysicsTestWorld.h"
#include "support/GLContext.h"

namespace
{
// What a pixel reads after the clear in Draw. Its alpha is 0 too, so it can never equal a Drawn
// colour, whose top byte is 0xFF.
constexpr uint32_t kClear = 0;

// The pixel colour (0xAABBGGRR) of a library colour as the debug drawing translates it.
constexpr uint32_t Drawn(float r, float g, float b)
{
    // Each channel is scaled by 256 and truncated: 0.5 gives 0x80 and 0.9 gives 0xE6 (230.4 cut to
    // 230). A full 1.0 would become 256 and be masked to 0, so callers pass values below 1.
    return 0xFF000000u | uint32_t(int32_t(b * 256) & 0xFF) << 16 | uint32_t(int32_t(g * 256) & 0xFF) << 8 |
           uint32_t(int32_t(r * 256) & 0xFF);
}

class PhysicsDebugDrawTest : public PhysicsTestWorld
{
protected:
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        std::string error;
        // A failure leaves SetUp here with ground and crate still null; gtest then skips the test
        // body but still runs TearDown.
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        g_GraphicsInitialised = true;
        Draw_Alpha = 255;
        INITIALIZE_Graphics_Draw();
        // View port and view area have the same size and origin, so a position in the room is also
        // the pixel to probe.
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
        Objects({Colliding("oThing", {0}, 1)});
        world->SetGravity(0, 0);
        // A static box from (80, 80) to (120, 120), a dynamic one from (190, 90) to (210, 110)
        // and a revolute joint between their centres.
        ground = Box(0, 100, 100, 20, 20, 0);
        crate = Box(0, 200, 100, 10, 10, 1);
        // The anchor is in metres, ten pixels each: (15, 10) is pixel (150, 100), in the gap
        // between the two boxes.
        world->CreateRevoluteJoint(ground->m_pPhysicsObject, crate->m_pPhysicsObject, 15, 10, 0, 0, false, 0,
                                   0, false, false);
    }
    void TearDown() override
    {
        GR_Texture_Init();
        PhysicsTestWorld::TearDown();
    }

    uint32_t Pixel(int32_t x, int32_t y)
    {
        // Batched drawing has to reach the target before it can be read back.
        Graphics::Flush();
        return GLContext_Pixel(x, y);
    }

    void Draw(const std::function<void()>& draw)
    {
        Graphics::Clear(0, 1, 0, 1);
        draw();
        Graphics::Flush();
    }

    // Puts the draw colour back after the test that changes it.
    ScopedOverride<int32_t> m_colour{Draw_Color};
    CInstance* ground = nullptr;
    CInstance* crate = nullptr;
};

TEST_F(PhysicsDebugDrawTest, EachWorldFlagDrawsItsPart)
{
    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
    };
    // Each case sets a single flag, and its clear probes show that the other parts stay out: (150,
    // 100) lies on the joint's line but outside both boxes, (100, 90) inside the ground but off
    // that line. The bounding box's left edge is 80 less 1 pixel for the tenth of a metre and
    // slightly less again for the skin, hence column 78.
    struct Case
    {
        const char* name;
        uint32_t flags;
        std::vector<Probe> probes;
    } cases[] = {
        {"shapes: filled, by body kind",
         1,
         {{100, 100, Drawn(0.5f, 0.9f, 0.5f)}, {200, 100, Drawn(0.9f, 0.7f, 0.7f)}, {150, 100, kClear}}},
        {"joints: anchor to body centres", 2, {{150, 100, Drawn(0.5f, 0.8f, 0.8f)}, {100, 90, kClear}}},
        {"centres of mass: the axes in red and blue", 4, {{202, 100, 0xFF0000FFu}, {200, 102, 0xFFFF0000u}}},
        {"bounding boxes: outlines fattened by a tenth of a metre and the skin",
         8,
         {{78, 100, Drawn(0.9f, 0.3f, 0.9f)}, {80, 100, kClear}, {100, 100, kClear}}},
        {"oriented boxes draw nothing", 16, {{100, 100, kClear}, {78, 100, kClear}, {200, 100, kClear}}},
        {"core shapes draw nothing", 32, {{100, 100, kClear}, {78, 100, kClear}, {200, 100, kClear}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Draw([&] { world->DebugRender(c.flags); });
        for (const Probe& probe : c.probes)
            EXPECT_EQ(Pixel(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
    }
}

TEST_F(PhysicsDebugDrawTest, ContactPairsJoinTheirBoxesCentres)
{
    // A second crate overlapping the first: their contact is drawn between the boxes' centres.
    Box(0, 210, 115, 10, 10, 1);
    // Contacts exist only after a step has run. The boxes overlap from (200, 105) to (210, 110).
    world->Update(60, false);
    Draw([&] { world->DebugRender(64); });
    bool found = false;
    // The step may shift the boxes and the line is slanted, so one matching pixel anywhere around
    // the two centres is enough.
    for (int32_t y = 100; y <= 115 && !found; ++y)
        for (int32_t x = 198; x <= 212 && !found; ++x)
            found = Pixel(x, y) == Drawn(0.3f, 0.9f, 0.9f);
    EXPECT_TRUE(found);
}

TEST_F(PhysicsDebugDrawTest, AnInstancesOutlinesInTheDrawColour)
{
    Draw(
        [&]
        {
            QXKSC_draw_set_colour(0x00FF00);
            ground->m_pPhysicsObject->DebugRenderShapes(1 / kScale);
            ground->m_pPhysicsObject->DebugRenderJoints(1 / kScale);
        });
    EXPECT_EQ(Pixel(80, 100), 0xFF00FF00u) << "the box's left edge";
    EXPECT_EQ(Pixel(100, 100), kClear) << "an outline only";
    // One pixel right of and below the anchor at (150, 100), so on a diagonal arm of the cross.
    EXPECT_EQ(Pixel(151, 101), 0xFF00FF00u) << "the revolute joint's cross at its anchor";
}
} // namespace
