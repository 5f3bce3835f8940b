// Liquid particles through the world: units, colours and data read into buffers, groups and their
// slots, regions, flags, drawing with a sprite frame, and particles that fall and come to rest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Files/Buffer/Buffer.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Physics/LiquidParticles.h"
#include "PhysicsTestWorld.h"
#include "support/SpritePictures.h"

namespace
{
// The tests create particles and groups through the world's calls in pixels, then check the bytes
// of a read-out, values the world gives back, the liquid's own buffers in metres, or the vertices
// sent to the renderer. A group takes a begin, a shape and an end, and the definition these calls
// fill stays in the world for the next group. Deleting a particle leaves the indices of the others
// alone until the world updates, so indices can still be used after a deletion. Drawn vertices
// gather in a global list, which has to be emptied before each look.
constexpr uint32_t kWhite = 0xFFFFFF;

class PhysicsParticleTest : public PhysicsTestWorld
{
protected:
    // The base comes first because it creates the world and hands it to the running room; Objects
    // then loads the one type that the static box is made from.
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        Objects({Obj("oThing")});
    }

    LiquidParticles& Liquid() { return world->Particles(); }

    // The bytes a read-out wrote at the buffer's position (which it must leave as it was).
    std::vector<uint8_t> Read(const std::function<void(IBuffer*)>& readOut)
    {
        // Starting at offset 2 instead of 0 shows up a read-out that writes from the start of the
        // buffer or leaves the position moved.
        IBuffer buffer(4, eBuffer_Format_Grow, 1);
        buffer.Seek(eBuffer_Start, 2);
        readOut(&buffer);
        EXPECT_EQ(buffer.GetPosition(), 2) << "the position is restored";
        // A read-out that writes nothing may leave the used size below 2; the max then gives an
        // empty range instead of one that ends before it begins. A used size of 14 gives 12 bytes.
        return std::vector<uint8_t>(buffer.GetData() + 2,
                                    buffer.GetData() + std::max(buffer.GetUsedSize(), 2));
    }

    template <typename T> static T At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        // Copied byte by byte because the offset need not be aligned for T. There is no range
        // check, so callers assert the size of the read-out first.
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    // A group of the pending definition with a box of half extents in pixels at (x, y).
    int32_t BoxGroup(float x, float y, float halfWidth, float halfHeight, uint32_t flags = 0)
    {
        world->BeginParticleGroup(flags, 0, x, y, 0, 0, 0, 0, kWhite, 1, 1, 0);
        world->ParticleGroupBox(halfWidth, halfHeight);
        return world->EndParticleGroup();
    }
};

TEST_F(PhysicsParticleTest, RecordsCarryPixelsCategoriesAndColoursRedHigh)
{
    const int32_t first = world->CreateParticle(0, 100, 50, 0, 0, kWhite, 1, 3);
    world->CreateParticle(0, 0, 0, 0, 0, 255, 1, 0);    // c_red
    world->CreateParticle(0, 0, 0, 0, 0, 255, 1.5f, 0); // int(382.5) % 256
    EXPECT_EQ(first, 0);
    // Mask 2 gives the position as two floats and 16 the category as one integer, so the record is
    // 8 + 4 = 12 bytes.
    const std::vector<uint8_t> record =
        Read([&](IBuffer* b) { world->GetParticleDataParticle(0, b, 2 | 16); });
    ASSERT_EQ(record.size(), 12u);
    EXPECT_FLOAT_EQ(At<float>(record, 0), 100);
    EXPECT_FLOAT_EQ(At<float>(record, 4), 50);
    EXPECT_EQ(At<int32_t>(record, 8), 3);

    const std::vector<uint8_t> colours = Read([&](IBuffer* b) { world->GetParticleData(b, 8); });
    ASSERT_EQ(colours.size(), 12u);
    // The second particle's word: colour 255 holds red in its low byte, and the read-out moves it
    // to bits 16 to 23 under an alpha of 255. In the third word the alpha wraps instead of
    // clamping: 382 - 256 = 126.
    EXPECT_EQ(At<uint32_t>(colours, 4), 0xFFFF0000u);
    EXPECT_EQ(At<uint32_t>(colours, 8) >> 24, 126u);

    // Requests that must write no byte at all. With three particles the valid indices are 0 to 2,
    // and a range whose first equals its end is empty even when it starts inside the buffers.
    struct Case
    {
        const char* name;
        std::function<void(IBuffer*)> readOut;
    } nothing[] = {
        {"flags 0", [&](IBuffer* b) { world->GetParticleData(b, 0); }},
        {"first = end", [&](IBuffer* b) { world->GetParticleData(b, 2, 1, 1); }},
        {"first = count", [&](IBuffer* b) { world->GetParticleData(b, 2, 3, 3); }},
        {"index = count", [&](IBuffer* b) { world->GetParticleDataParticle(3, b, 2); }},
        {"a negative index", [&](IBuffer* b) { world->GetParticleDataParticle(-1, b, 2); }},
        {"no group", [&](IBuffer* b) { world->GetParticleDataGroup(0, b, 2); }},
    };
    for (const Case& c : nothing)
        EXPECT_EQ(Read(c.readOut).size(), 0u) << c.name;
}

TEST_F(PhysicsParticleTest, GroupSlotsAreReusedAndGrowByHalf)
{
    EXPECT_EQ(BoxGroup(0, 0, 10, 10), 0);
    EXPECT_EQ(Liquid().SlotCount(), 1);
    // The slot is free at once, without an update, so the next group gets index 0 again.
    world->DeleteParticleGroup(0);
    EXPECT_EQ(BoxGroup(0, 0, 10, 10), 0);
    EXPECT_EQ(BoxGroup(100, 0, 10, 10), 1);
    EXPECT_EQ(BoxGroup(200, 0, 10, 10), 2);
    EXPECT_EQ(BoxGroup(300, 0, 10, 10), 3);
    // Slots, not groups: four are in use and two are spare. The counts fit growth to one and a
    // half times the slots needed: 1 gives 1, 2 gives 3 and 4 gives 6.
    EXPECT_EQ(Liquid().SlotCount(), 6);
}

TEST_F(PhysicsParticleTest, TheGroupDefinitionStaysBetweenGroups)
{
    world->BeginParticleGroup(0, 5, 10, 20, 30, 0, 0, 0, kWhite, 1, 1, 7);
    world->ParticleGroupPoly();
    for (int32_t i = 0; i < 9; ++i)
        world->ParticleGroupAddPoint(float(i), float(i * i));
    EXPECT_EQ(Liquid().m_pending.shape.points.size(), 8u) << "a ninth point is ignored";
    // A half extent of 0 is raised to 1 pixel, and below a negative radius loses its sign. Each
    // shape call replaces the shape before it, so the groups are made from the circle.
    world->ParticleGroupBox(0, 0);
    EXPECT_FLOAT_EQ(Liquid().m_pending.shape.halfWidth, 1 * kScale);
    EXPECT_FLOAT_EQ(Liquid().m_pending.shape.halfHeight, 1 * kScale);
    world->ParticleGroupCircle(-200);
    EXPECT_FLOAT_EQ(Liquid().m_pending.shape.radius, 200 * kScale);
    // Ending twice without a new begin makes two groups from the same definition, hence the equal
    // flags and counts.
    const int32_t a = world->EndParticleGroup();
    const int32_t b = world->EndParticleGroup();
    ASSERT_NE(Liquid().Group(a), nullptr);
    ASSERT_NE(Liquid().Group(b), nullptr);
    EXPECT_NEAR(Liquid().Group(b)->angle * 57.295776f, -30, 1e-4) << "the angle reads back negated";
    EXPECT_EQ(Liquid().Group(b)->flags, 5u);
    EXPECT_EQ(Liquid().Group(a)->count, Liquid().Group(b)->count);
    EXPECT_GT(Liquid().Group(a)->count, 0);
    EXPECT_EQ(Liquid().m_userData.back(), 7);
    // A polygon of two points makes no group.
    world->ParticleGroupPoly();
    // The -1 relies on ParticleGroupPoly starting with no points; the eight added earlier would
    // otherwise still count.
    world->ParticleGroupAddPoint(0, 0);
    world->ParticleGroupAddPoint(10, 0);
    EXPECT_EQ(world->EndParticleGroup(), -1);
}

TEST_F(PhysicsParticleTest, JoinedGroupsStayContiguousAndEmptiedSlotsAreReused)
{
    Liquid().m_radius = 0.5f; // a lattice of 1 metre, 10 pixels
    const int32_t a = BoxGroup(0, 0, 10, 10);
    // The lone particle is created between the two groups so that they are not adjacent in the
    // buffers, and joining has to move it out of the way.
    world->CreateParticle(0, 500, 500, 0, 0, kWhite, 1, 0);
    const int32_t b = BoxGroup(100, 0, 10, 10);
    // Taken before the join, since group b can no longer be looked up after it.
    const int32_t aCount = Liquid().Group(a)->count, bCount = Liquid().Group(b)->count;
    world->JoinParticleGroups(a, b);
    EXPECT_EQ(Liquid().Group(b), nullptr);
    const LiquidGroup* joined = Liquid().Group(a);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->count, aCount + bCount);
    // The lone particle now follows both groups' particles.
    EXPECT_FLOAT_EQ(Liquid().m_positions.back().x, 500 * kScale);

    // Every particle of the joined group deleted: the next update empties its slot.
    for (int32_t i = joined->first; i < joined->first + joined->count; ++i)
        world->DeleteParticle(i);
    EXPECT_EQ(Liquid().Count(), aCount + bCount + 1) << "deleted particles count until the update";
    // The update moves particles and frees the slot, so the pointer in joined must not be used
    // from here on.
    world->Update(60, false);
    EXPECT_EQ(Liquid().Count(), 1);
    EXPECT_EQ(Liquid().Group(a), nullptr);
    EXPECT_EQ(BoxGroup(0, 0, 10, 10), a) << "the slot is taken again";
}

TEST_F(PhysicsParticleTest, RegionsFlagsAndCategories)
{
    // Particles lie at x 0 to 90 in steps of 10; even indices have category 3 and odd ones 4. No
    // update runs in this test, so index i stays at x = 10 * i even after deletions.
    for (int32_t i = 0; i < 10; ++i)
        world->CreateParticle(0, float(i * 10), 0, 0, 0, kWhite, 1, i % 2 == 0 ? 3 : 4);
    EXPECT_EQ(world->DeleteParticleCircleRegion(0, 0, 15), 2);     // x 0 and 10
    EXPECT_EQ(world->DeleteParticleBoxRegion(40, 0, 15.5f, 1), 3); // x 30, 40 and 50
    // At y = 0, halfway up, the triangle spans x 52.5 to 67.5, which holds 60 but not 70.
    const float triangle[] = {45, -10, 75, -10, 60, 10};
    EXPECT_EQ(world->DeleteParticlePolyRegion(triangle, 3), 1); // x 60 (70 falls outside)
    const float line[] = {0, 0, 100, 0};
    EXPECT_EQ(world->DeleteParticlePolyRegion(line, 2), 0);

    world->SetParticleFlags(9, 64);
    world->SetParticleFlags(10, 64); // outside the buffers: ignored
    world->SetParticleCategoryFlags(3, 8);
    // A copy, because the call for category 0 below overwrites the live flags. That call replaces
    // the value rather than adding bits: particle 9 loses its 64.
    std::vector<uint32_t> flags = Liquid().m_flags;
    EXPECT_EQ(flags[9], 64u);
    EXPECT_EQ(flags[2] & 8, 8u);
    EXPECT_EQ(flags[3] & 8, 0u);
    world->SetParticleCategoryFlags(0, 16);
    for (uint32_t f : Liquid().m_flags)
        EXPECT_EQ(f, 16u) << "category 0 sets every particle's flags";
}

TEST_F(PhysicsParticleTest, ParticlesFallAndRestOnAStaticBoxAndWallsHold)
{
    // Set before any group is made, because the radius decides how closely a group's shape is
    // filled.
    Liquid().m_radius = 0.25f;     // 2.5 pixels
    Box(0, 100, 200, 1000, 10, 0); // floor top at y = 190
    const int32_t water = BoxGroup(100, 100, 30, 30);
    // A wall of particles that never moves.
    world->BeginParticleGroup(kParticleWall, 0, 300, 150, 0, 0, 0, 0, kWhite, 1, 1, 0);
    world->ParticleGroupBox(5, 30);
    const int32_t wall = world->EndParticleGroup();
    // The positions are copied out because the updates work on the same buffers. The comparison
    // after 600 frames is exact: a wall particle may not drift even by rounding.
    const std::vector<LiquidPoint> wallBefore(Liquid().m_positions.begin() + Liquid().Group(wall)->first,
                                              Liquid().m_positions.begin() + Liquid().Group(wall)->first +
                                                  Liquid().Group(wall)->count);
    for (int frame = 0; frame < 600; ++frame)
        world->Update(60, false);
    const LiquidGroup* group = Liquid().Group(water);
    ASSERT_NE(group, nullptr);
    for (int32_t i = group->first; i < group->first + group->count; ++i)
    {
        EXPECT_LT(Liquid().m_positions[size_t(i)].y, 190 * kScale) << i << " stays above the floor";
        EXPECT_LT(std::hypot(Liquid().m_velocities[size_t(i)].x, Liquid().m_velocities[size_t(i)].y), 0.5f)
            << i;
    }
    for (size_t i = 0; i < wallBefore.size(); ++i)
    {
        EXPECT_EQ(Liquid().m_positions[size_t(Liquid().Group(wall)->first) + i].x, wallBefore[i].x);
        EXPECT_EQ(Liquid().m_positions[size_t(Liquid().Group(wall)->first) + i].y, wallBefore[i].y);
    }
    // The centre comes in metres. The water starts centred at y 100 and the floor is at 190, so
    // passing 150 shows that it fell and did not just hang there.
    float cx, cy;
    Liquid().GroupCentre(water, cx, cy);
    EXPECT_GT(cy, 150 * kScale) << "the water has come down";
}

// Drawing, checked on the batches the renderer is sent (no GL context).
std::vector<SVertex> g_drawn;
void Record(ePrimType, int32_t count, const void* vertices, int32_t format)
{
    // Checked before the cast, which is only right for this vertex format. On a mismatch the
    // function returns and nothing is added to the list.
    ASSERT_EQ(format, kVertexFormatTextured);
    const auto* v = static_cast<const SVertex*>(vertices);
    g_drawn.insert(g_drawn.end(), v, v + count);
}

TEST_F(PhysicsParticleTest, DrawnParticlesAreSelectedByFlagsAndCategoryAndEachDrawnOnce)
{
    ScopedOverride<BatchObserverHooks> observer{g_BatchObserver, BatchObserverHooks{Record}};
    Graphics::ResetVBuffers();
    const int32_t sprite = AddRunTimeSprite({{"##", "##"}}, 1, 1);
    for (int32_t i = 0; i < 3000; ++i)
        world->CreateParticle(0, float(i), 0, 0, 0, 0x0000FF, 1, i % 3 == 0 ? 3 : 0);
    world->CreateParticle(1, -50, 0, 0, 0, kWhite, 1, 0); // flags 1: drawn only under a mask with bit 1
    // Particles with flags 0 are drawn under either mask, the one with flags 1 only when the mask
    // has that bit: 3000 or 3001. Category 0 selects all categories; category 3 matches each third
    // particle, 1000 in all.
    struct Case
    {
        uint32_t mask;
        int32_t category;
        size_t particles;
    } cases[] = {{2, 0, 3000}, {1, 0, 3001}, {2, 3, 1000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " category " << c.category);
        g_drawn.clear();
        world->DrawParticles(c.mask, c.category, sprite, 0);
        // Vertices wait in the batch until the flush, so the list is complete only after it.
        Graphics::Flush();
        ASSERT_EQ(g_drawn.size(), c.particles * 6);
        std::set<float> lefts;
        for (size_t q = 0; q < c.particles; ++q)
        {
            const SVertex* quad = &g_drawn[q * 6];
            lefts.insert(quad[0].x);
            EXPECT_NEAR(quad[2].x - quad[0].x, 2, 1e-3) << "the frame's own size";
            // The frame's origin is 1 pixel in, so the white particle at x -50 has its left edge
            // at -51 and the others start at -1. The distinct left edges also let the set reveal a
            // particle drawn twice.
            EXPECT_EQ(quad[0].colour & 0xFFFFFF, quad[0].x < -50 ? kWhite : 0x0000FFu);
        }
        EXPECT_EQ(lefts.size(), c.particles) << "each particle once";
    }
    g_drawn.clear();
    world->DrawParticles(2, 0, sprite + 1, 0);
    world->DrawParticlesExt(2, 0, sprite, 0, 2, 2, 0, kWhite, 2);
    Graphics::Flush();
    EXPECT_EQ(g_drawn.size(), 3000u * 6) << "no sprite draws nothing; the other is one request";
    EXPECT_EQ(g_drawn[0].colour, 0xFFFFFFFFu) << "one colour, alpha clamped";
    EXPECT_NEAR(g_drawn[2].x - g_drawn[0].x, 4, 1e-3) << "scaled by 2";
}
} // namespace

TEST_F(PhysicsParticleTest, AGroupsCentreAndVelocityReadInPixels)
{
    world->BeginParticleGroup(0, 0, 100, 50, 0, 6, -4, 0, kWhite, 1, 1, 0);
    world->ParticleGroupBox(10, 10);
    const int32_t group = world->EndParticleGroup();
    ASSERT_GE(group, 0);
    // The tolerance of a pixel allows for the centre coming from separate particles, which need
    // not fill the box evenly around (100, 50).
    EXPECT_NEAR(world->GetParticleGroupCentreX(group), 100, 1);
    EXPECT_NEAR(world->GetParticleGroupCentreY(group), 50, 1);
    EXPECT_NEAR(world->GetParticleGroupVelocityX(group), 6, 0.01);
    EXPECT_NEAR(world->GetParticleGroupVelocityY(group), -4, 0.01);
    world->SetParticleGroupFlags(group, 5);
    EXPECT_EQ(world->GetParticleGroupFlags(group), 5u);
    EXPECT_EQ(world->GetParticleGroupCentreX(group + 1), 0) << "no such group";
}
