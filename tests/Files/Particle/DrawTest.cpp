// Drawing systems, seen through the batches they send (no GL context): the built-in shapes'
// quads, the blend switches and where they split batches, the early end of a pass, the draw
// orders and offset, and the legacy depth walk's queries.
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ParticleWorld.h"

namespace
{
// One batch as sent, with the destination blend factor it was drawn with.
struct SentBatch
{
    std::vector<SVertex> v;
    int32_t destBlend;
};
std::vector<SentBatch> g_sent;

void Record(ePrimType, int32_t count, const void* vertices, int32_t format)
{
    SentBatch batch{{}, g_DestBlend};
    EXPECT_EQ(format, kVertexFormatTextured);
    batch.v.resize(size_t(count));
    std::memcpy(batch.v.data(), vertices, size_t(count) * sizeof(SVertex));
    g_sent.push_back(std::move(batch));
}

class ParticleDraw : public ParticleWorld
{
protected:
    void SetUp() override
    {
        Graphics::ResetVBuffers();
        g_BatchObserver.drawn = Record;
        GR_D3D_Set_Blend(0);
        Graphics::Flush();
        g_sent.clear();
        GR_Depth = 7;
        system = ParticleSystem_Create(-1, true);
    }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        g_BatchObserver = Batch_DefaultObserverHooks();
        g_sent.clear();
    }

    // A particle of `type` at (x, y), its record there for the test to set.
    RParticle& Add(int32_t type, float x = 0, float y = 0)
    {
        ParticleSystem_Particles_Create(system, x, y, type, 1);
        RParticleSystem& s = *ParticleSystem_Data(system);
        return s.particles[s.count - 1];
    }
    // Everything the system's drawing sends.
    std::vector<SentBatch> Drawn()
    {
        g_sent.clear();
        ParticleSystem_Draw(system);
        Graphics::Flush();
        return g_sent;
    }
    static size_t Quads(const std::vector<SentBatch>& batches)
    {
        size_t vertices = 0;
        for (const SentBatch& b : batches)
            vertices += b.v.size();
        return vertices / 6;
    }

    ScopedOverride<float> m_depth{GR_Depth};
    int32_t system = -1;
};
} // namespace

// The quad's corners lie ±32 × scale × size about the truncated centre, turned by the angle
// (counter-clockwise on screen) from 0.0001 degrees on; the alpha fills the colour's top byte.
TEST_F(ParticleDraw, BuiltInShapesAreQuadsAboutTheTruncatedCentre)
{
    const struct
    {
        const char* what;
        float x, y, size, xscale, yscale, orientation, alpha;
        float corners[4][2]; // left-top, right-top, right-bottom, left-bottom, from the centre
        uint32_t colour;
    } cases[] = {
        {"plain", 10.7f, 20.2f, 1, 1, 1, 0, 1, {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}, 0xFF332211u},
        {"scaled, half alpha",
         -5.5f,
         0,
         0.5f,
         2,
         1,
         0,
         0.5f,
         {{-32, -16}, {32, -16}, {32, 16}, {-32, 16}},
         0x7F332211u},
        {"a quarter turn",
         0,
         0,
         0.5f,
         2,
         1,
         90,
         1,
         {{-16, 32}, {-16, -32}, {16, -32}, {16, 32}},
         0xFF332211u},
        {"below the turning threshold",
         0,
         0,
         1,
         1,
         1,
         0.00005f,
         2,
         {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}},
         0xFF332211u},
        {"no alpha", 0, 0, 1, 1, 1, 0, -1, {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}, 0x00332211u},
    };
    const int32_t type = ParticleType_Create();
    ParticleType_Shape(type, 4);
    for (const auto& c : cases)
    {
        ParticleSystem_Particles_Clear(system);
        ParticleType_Scale(type, c.xscale, c.yscale);
        RParticle& p = Add(type, c.x, c.y);
        p.size = c.size;
        p.orientation = c.orientation;
        p.alpha = c.alpha;
        p.colour = 0xAB332211u;
        const std::vector<SentBatch> sent = Drawn();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        ASSERT_EQ(sent[0].v.size(), 6u) << c.what;
        const int corner[6] = {0, 1, 2, 2, 3, 0};
        const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
        for (int i = 0; i < 6; ++i)
        {
            const SVertex& v = sent[0].v[size_t(i)];
            EXPECT_NEAR(v.x, std::trunc(c.x) + c.corners[corner[i]][0], 1e-4) << c.what << " vertex " << i;
            EXPECT_NEAR(v.y, std::trunc(c.y) + c.corners[corner[i]][1], 1e-4) << c.what << " vertex " << i;
            EXPECT_EQ(v.z, 7);
            EXPECT_EQ(v.colour, c.colour) << c.what;
            EXPECT_EQ(v.u, uv[i][0]);
            EXPECT_EQ(v.v, uv[i][1]);
        }
    }
}

// The wiggles of size and angle run over 16 steps from each particle's seed; a relative
// orientation adds the direction.
TEST_F(ParticleDraw, SizeAndAngleWiggleAndRelativeOrientationAddsTheDirection)
{
    const int32_t type = ParticleType_Create();
    ParticleType_Size(type, 1, 1, 0, 0.5f);
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    RParticle& p = Add(type);
    p.seed = 0;
    p.age = 4; // both phases 1: tri(1) = 0, so size 1 and no added angle
    p.direction = 90;
    const std::vector<SentBatch> sent = Drawn();
    ASSERT_EQ(Quads(sent), 1u);
    EXPECT_NEAR(sent[0].v[0].x, -32, 1e-4) << "turned a quarter: left-top goes to (-32, 32)";
    EXPECT_NEAR(sent[0].v[0].y, 32, 1e-4);

    RParticle& q = ParticleSystem_Data(system)->particles[0];
    q.age = 0; // size phase 0: tri(0) = -1, so 1 - 0.5
    q.direction = 0;
    const std::vector<SentBatch> half = Drawn();
    EXPECT_NEAR(half[0].v[1].x - half[0].v[0].x, 32, 1e-4);
}

// A type's additive flag turns additive blending on before its particles and off before the
// next normal one; each switch sends what was queued, and the pass leaves blending normal.
TEST_F(ParticleDraw, BlendSwitchesSplitBatchesAndThePassEndsNormal)
{
    const int32_t normal = ParticleType_Create(), additive = ParticleType_Create();
    ParticleType_Blend(additive, true);
    for (const int32_t type : {normal, additive, additive, normal, additive})
        Add(type);
    const std::vector<SentBatch> sent = Drawn();
    ASSERT_EQ(sent.size(), 4u);
    const size_t quads[4] = {1, 2, 1, 1};
    const int32_t blends[4] = {GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sent[i].v.size(), 6 * quads[i]) << i;
        EXPECT_EQ(sent[i].destBlend, blends[i]) << i;
    }
    EXPECT_EQ(g_DestBlend, GL_ONE_MINUS_SRC_ALPHA);
}

// A particle with no life left, a shape outside 0-13 or a sprite without frames ends the pass
// (blending left normal); a particle whose type is gone is only skipped.
TEST_F(ParticleDraw, APassEndsAtAParticleItCannotDraw)
{
    const int32_t additive = ParticleType_Create(), broken = ParticleType_Create(),
                  gone = ParticleType_Create();
    ParticleType_Blend(additive, true);
    const int32_t empty = Sprite_AddEmpty();
    const struct
    {
        const char* what;
        std::function<void(RParticle&)> breakIt;
        size_t quads;
    } cases[] = {
        {"no life", [](RParticle& p) { p.life = 0; }, 1},
        {"a shape past 13",
         [&](RParticle& p)
         {
             p.type = broken;
             ParticleType_Shape(broken, 14);
         },
         1},
        {"a negative shape",
         [&](RParticle& p)
         {
             p.type = broken;
             ParticleType_Shape(broken, -1);
         },
         1},
        {"a sprite without frames",
         [&](RParticle& p)
         {
             p.type = broken;
             ParticleType_Sprite(broken, empty, true, false, false);
         },
         1},
        {"a type destroyed",
         [&](RParticle& p)
         {
             p.type = gone;
             ParticleType_Destroy(gone);
         },
         2},
    };
    for (const auto& c : cases)
    {
        ParticleSystem_Particles_Clear(system);
        Add(additive);
        c.breakIt(Add(additive));
        Add(additive);
        EXPECT_EQ(Quads(Drawn()), c.quads) << c.what;
        EXPECT_EQ(g_DestBlend, GL_ONE_MINUS_SRC_ALPHA) << c.what;
    }
    Sprite_Delete(empty);
}

TEST_F(ParticleDraw, OrderAndOffsetPlaceTheParticles)
{
    const int32_t type = ParticleType_Create();
    for (const float x : {100.0f, 200.0f, 300.0f})
        Add(type, x, 10);
    ParticleSystem_Position(system, 5, 1000);
    const auto lefts = [&]
    {
        std::vector<float> out;
        for (const SentBatch& b : Drawn())
            for (size_t i = 0; i < b.v.size(); i += 6)
                out.push_back(b.v[i].x + 32);
        return out;
    };
    EXPECT_EQ(lefts(), (std::vector<float>{105, 205, 305}));
    ParticleSystem_DrawOrder(system, false);
    EXPECT_EQ(lefts(), (std::vector<float>{305, 205, 105})) << "new to old: the newest first";
    ParticleSystem_AutomaticDraw(system, false);
    EXPECT_EQ(lefts().size(), 3u) << "drawing it asks no flag";
    g_sent.clear();
    ParticleSystem_AutoDraw(system);
    Graphics::Flush();
    EXPECT_TRUE(g_sent.empty()) << "a layer element's drawing does";
}

// The legacy room drawer walks depths from the largest down; systems within 0.01 of a depth
// draw at it, and systems without automatic draw take no part.
TEST_F(ParticleDraw, TheDepthWalkFindsAndDrawsSystemsByDepth)
{
    const int32_t type = ParticleType_Create();
    ParticleSystem_AutomaticDraw(system, false);
    EXPECT_EQ(ParticleSystem_LargestDepth(), kNoParticleSystemDepth);
    const float depths[] = {10.004f, 10.0f, 10.01f, -50.0f};
    for (const float depth : depths)
    {
        const int32_t s = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(s, depth);
        ParticleSystem_Particles_Create(s, 0, 0, type, 1);
    }
    ParticleSystem_Depth(system, 500);
    Add(type);
    EXPECT_EQ(ParticleSystem_LargestDepth(), 10.01f);
    EXPECT_EQ(ParticleSystem_NextDepth(10.01f), 10.004f);
    EXPECT_EQ(ParticleSystem_NextDepth(10.0f), -50.0f);
    EXPECT_EQ(ParticleSystem_NextDepth(-50.0f), kNoParticleSystemDepth);

    const auto drawnAt = [](float depth)
    {
        g_sent.clear();
        ParticleSystem_DrawDepth(depth);
        Graphics::Flush();
        return Quads(g_sent);
    };
    EXPECT_EQ(drawnAt(10), 2u) << "10.004 and 10.0 alike, 10.01 not";
    EXPECT_EQ(drawnAt(10.01f), 2u);
    EXPECT_EQ(drawnAt(500), 0u) << "no automatic draw";
}
