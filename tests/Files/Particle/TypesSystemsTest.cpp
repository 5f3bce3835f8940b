// Particle types, systems and emitters: a new type's settings and what clearing keeps, handles and
// slot reuse, particles made from the generator in a fixed order, emitter regions and chances,
// growth of the arrays, the console lines and the depth queue.
#include <cmath>
#include <functional>

#include "Files/Support/Colour.h"
#include "ParticleWorld.h"

TEST_F(ParticleWorld, NewTypesHaveTheirDefaultsAndClearingKeepsBlendAndTheLastColourWords)
{
    const int32_t type = ParticleType_Create();
    RParticleType& t = *ParticleType_Data(type);
    const struct
    {
        const char* field;
        double value, expected;
    } defaults[] = {
        {"sprite", double(t.sprite), -1},
        {"animate", double(t.animate), 1},
        {"shape", double(t.shape), 0},
        {"size min", t.sizeMin, 1},
        {"size max", t.sizeMax, 1},
        {"x scale", t.xscale, 1},
        {"life min", double(t.lifeMin), 100},
        {"life max", double(t.lifeMax), 100},
        {"gravity direction", t.gravityDirection, 270},
        {"colour 1", double(t.colour[0]), 0xFFFFFF},
        {"colour 2", double(t.colour[1]), 0xFFFFFF},
        {"colour 3", double(t.colour[2]), 0xFFFFFF},
        {"colour 4", double(t.colour[3]), 0},
        {"alpha 1", t.alpha1, 1},
        {"alpha 3", t.alpha3, 1},
        {"additive", double(t.additive), 0},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(d.value, d.expected) << d.field;

    ParticleType_Sprite(type, 4, false, true, true);
    ParticleType_Shape(type, 7);
    EXPECT_EQ(t.sprite, -1) << "a shape removes the sprite";
    ParticleType_Sprite(type, 4, false, true, true);
    EXPECT_EQ(t.shape, 7) << "a sprite keeps the shape";
    ParticleType_Alpha2(type, 1, 0);
    EXPECT_EQ(t.alpha2, 0.5f) << "the middle alpha is the mean";
    ParticleType_Color2(type, 0x112233, 0x445566);
    EXPECT_EQ(t.colour[2], 0xFFFFFFu) << "only the words a setter names change";

    // Six different numbers go into the six colour words so that the check after clearing can tell
    // them apart: words 0 to 2 return to white, and 4, 5 and 6 survive. A cleared type is
    // therefore not the same as a new one, whose fourth word is 0.
    ParticleType_Color_RGB(type, 1, 2, 3, 4, 5, 6);
    ParticleType_Blend(type, true);
    ParticleType_Life(type, 5, 9);
    ParticleType_Clear(type);
    EXPECT_TRUE(t.additive);
    EXPECT_EQ(std::vector<uint32_t>(t.colour, t.colour + 6),
              (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 4, 5, 6}));
    EXPECT_EQ(t.colourMode, 0);
    EXPECT_EQ(t.lifeMax, 100);
    EXPECT_EQ(t.sprite, -1);
}

// Live types and slots are counted separately. With types 0 and 1 made and 0 destroyed, one type
// is counted; the next creation fills slot 0 again, so the slot count is still 2. A handle kept
// after its type is destroyed can thus come to name a newer type.
TEST_F(ParticleWorld, HandlesTakeTheFirstEmptySlotAndBadOnesAreIgnored)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    ParticleType_Destroy(0);
    EXPECT_FALSE(ParticleType_Exists(0));
    EXPECT_EQ(CountParticleTypes(), 1);
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_SlotCount(), 2);

    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_EQ(CountParticleSystems(), 1);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);

    // One handle lies below the range, one is the first index past the slots in use, and one is
    // far beyond them. The value 2 is out of range because the steps above leave exactly two types
    // and two systems. Calls without a result are judged by the counts after the loop, which show
    // that nothing was made or removed.
    for (const int32_t bad : {-1, 2, 1000})
    {
        ParticleType_Life(bad, 1, 1);
        ParticleType_Destroy(bad);
        ParticleSystem_Position(bad, 1, 1);
        ParticleSystem_Update(bad);
        EXPECT_FALSE(ParticleType_Exists(bad));
        EXPECT_FALSE(ParticleSystem_Exists(bad));
        EXPECT_EQ(ParticleSystem_Particles_Count(bad), 0);
        EXPECT_EQ(ParticleSystem_Emitter_Create(bad), -1);
        EXPECT_EQ(ParticleSystem_GetLayer(bad), -1);
    }
    EXPECT_EQ(CountParticleTypes(), 2);
    EXPECT_EQ(CountParticleSystems(), 2);
}

// Speed, direction, orientation, life, colour, size, start image and seed, each drawn in that
// order; a range whose maximum is below its minimum draws nothing and gives the minimum.
TEST_F(ParticleWorld, ParticlesAreMadeFromTheGeneratorInAFixedOrder)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_Speed(type, 1, 3, 0, 0);
    ParticleType_Direction(type, 10, 20, 0, 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Life(type, 10, 20);
    // Red has a real range and takes one draw. Green, with equal bounds, and blue, with a maximum
    // of 40 below its minimum of 300, take none: blue gives 300, which is then held to 255.
    ParticleType_Color_RGB(type, 0, 255, 100, 100, 300, 40);
    // The reversed size range gives its minimum, 0.4, without a draw. A draw made here would shift
    // the start image and the seed, which come after it.
    ParticleType_Size(type, 0.4f, 0.3f, 0, 0);
    ParticleType_Sprite(type, -1, true, false, true);

    InitRandom(99);
    ParticleSystem_Particles_Create(system, 5, 6, type, 1);
    const RParticle p = Only(system);

    // The same seed restarts the sequence the particle was made from. Expected values that call
    // the generator move it on, so these checks must stay in the order of creation; taking one out
    // or moving it would shift the numbers compared by those after it.
    InitRandom(99);
    EXPECT_EQ(p.speed, ExpectedRange(1, 3));
    EXPECT_EQ(p.direction, ExpectedRange(10, 20));
    EXPECT_EQ(p.orientation, ExpectedRange(0, 360));
    EXPECT_EQ(p.life, int32_t(ExpectedRange(10, 20)));
    const uint32_t red = uint32_t(ExpectedRange(0, 255));
    EXPECT_EQ(p.colour, red | 100 << 8 | 255 << 16) << "each channel held to 0-255";
    EXPECT_EQ(p.size, 0.4f);
    EXPECT_EQ(p.startImage, QXRandom(10000));
    EXPECT_EQ(p.seed, QXRandom(100000));
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.yprevious, 6);
}

TEST_F(ParticleWorld, BirthColoursFollowTheColourMode)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const struct
    {
        const char* mode;
        std::function<void()> set;
        std::function<uint32_t()> expected; // drawn from a generator reseeded like the module's
    } cases[] = {
        {"one colour", [&] { ParticleType_Color1(type, 0x102030); }, [] { return 0x102030u; }},
        {"two over life", [&] { ParticleType_Color2(type, 0x0000FF, 0xFF0000); }, [] { return 0x0000FFu; }},
        {"three over life", [&] { ParticleType_Color3(type, 0x00FF00, 1, 2); }, [] { return 0x00FF00u; }},
        {"random RGB", [&] { ParticleType_Color_RGB(type, 10, 20, 30, 30, 200, 250); },
         []
         {
             const uint32_t r = uint32_t(ExpectedRange(10, 20));
             const uint32_t b = uint32_t(ExpectedRange(200, 250));
             return r | 30u << 8 | b << 16;
         }},
        {"random HSV", [&] { ParticleType_Color_HSV(type, 0, 255, 255, 255, 128, 255); },
         []
         {
             const float h = std::trunc(ExpectedRange(0, 255));
             const float v = std::trunc(ExpectedRange(128, 255));
             return Color_HSVToColor(Color_HSV(h, 255, v));
         }},
        {"random mix", [&] { ParticleType_Color_Mix(type, 0x0000FF, 0x00FF00); },
         [] { return Color_Merge(0x0000FF, 0x00FF00, float(fQXRandom(1.0))); }},
    };
    for (const auto& c : cases)
    {
        // Clearing removes the particle of the case before, so that the one read below is the new
        // one. The expected side draws the colour first after reseeding, so the ranges drawn
        // before it, from speed to life, must be ones that draw nothing. A life range of 10 to 20
        // here would use up the first number and shift the colour.
        c.set();
        ParticleSystem_Particles_Clear(system);
        InitRandom(5);
        ParticleSystem_Particles_Create(system, 0, 0, type, 1);
        InitRandom(5);
        EXPECT_EQ(Only(system).colour, c.expected()) << c.mode;
    }
}

// Points of 2,000-particle bursts over the box x 100-200, y 50-150, each tested against its
// region; the distributions move where the points gather.
TEST_F(ParticleWorld, EmittersPlaceBurstsInsideTheirRegion)
{
    const int32_t type = ParticleType_Create();
    const auto inside = [](float x, float y) { return x >= 100 && x <= 200 && y >= 50 && y <= 150; };
    // The box is 100 by 100 around (150, 100), so the ellipse is a circle with 50 × 50 = 2500 as
    // its squared radius, and the diamond's two distances add up to at most 50. The small excess
    // in the limits allows for float rounding.
    const struct
    {
        const char* what;
        int32_t shape, distribution;
        std::function<bool(float, float)> holds;
        std::function<bool(double middleShare)> spread; // share of points within 25 of the centre in x
    } cases[] = {
        {"rectangle", 0, 0, inside, [](double share) { return share > 0.45 && share < 0.55; }},
        {"ellipse", 1, 0,
         [](float x, float y) { return (x - 150) * (x - 150) + (y - 100) * (y - 100) <= 2500.01f; }, nullptr},
        {"diamond", 2, 0, [](float x, float y) { return std::fabs(x - 150) + std::fabs(y - 100) <= 50.001f; },
         nullptr},
        {"line", 3, 0, [](float x, float y) { return std::fabs((x - 100) - (y - 50)) < 1e-3f; }, nullptr},
        {"rectangle, gaussian", 0, 1, inside, [](double share) { return share > 0.8; }},
        {"rectangle, inverse gaussian", 0, 2, inside, [](double share) { return share < 0.45; }},
        {"ellipse, inverse gaussian", 1, 2,
         [](float x, float y) { return (x - 150) * (x - 150) + (y - 100) * (y - 100) <= 2500.01f; }, nullptr},
    };
    for (const auto& c : cases)
    {
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t emitter = ParticleSystem_Emitter_Create(system);
        ParticleSystem_Emitter_Region(system, emitter, 100, 200, 50, 150, c.shape, c.distribution);
        ParticleSystem_Emitter_Burst(system, emitter, type, 2000);
        const std::vector<RParticle> points = Particles(system);
        ASSERT_EQ(points.size(), 2000u) << c.what << ": rejected points do not count";
        int middle = 0;
        for (const RParticle& p : points)
        {
            ASSERT_TRUE(c.holds(p.x, p.y)) << c.what << " (" << p.x << ", " << p.y << ")";
            // The band within 25 of the centre is half the width of the box, so even spreading
            // puts a share near 0.5 there. Gathering at the middle raises the share above 0.8, and
            // gathering at the sides lowers it below 0.45.
            middle += std::fabs(p.x - 150) < 25;
        }
        if (c.spread)
        {
            EXPECT_TRUE(c.spread(middle / 2000.0)) << c.what << ": " << middle;
        }
    }
}

TEST_F(ParticleWorld, NegativeNumbersEmitOneParticleByChance)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleSystem_Emitter_Create(system);
    const int32_t type = ParticleType_Create();
    int32_t emitted = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const int32_t before = ParticleSystem_Particles_Count(system);
        ParticleSystem_Emitter_Burst(system, emitter, type, -4);
        const int32_t made = ParticleSystem_Particles_Count(system) - before;
        ASSERT_LE(made, 1);
        emitted += made;
    }
    // One in four of 4,000 bursts is 1,000 on average, with a standard deviation of about 27. A
    // band of 150 either way leaves chance little room to fail the test, while the averages for 1
    // in 3 (1,333) and 1 in 5 (800) fall outside it.
    EXPECT_GT(emitted, 850);
    EXPECT_LT(emitted, 1150);
}

TEST_F(ParticleWorld, ArraysGrowByTheirRulesAndEmittersReuseSlots)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const RParticleSystem& s = *ParticleSystem_Data(system);
    ParticleSystem_Particles_Create(system, 0, 0, type, 1);
    EXPECT_EQ(s.capacity, 100);
    ParticleSystem_Particles_Create(system, 0, 0, type, 100);
    EXPECT_EQ(s.capacity, 200) << "full: count + 100";
    const int32_t emitter = ParticleSystem_Emitter_Create(system);
    // The count is 101 here, and room for the burst is reserved as 101 + 500 = 601. Growing by the
    // rule for a full array would have passed through 300, 400 and so on and ended at 700.
    ParticleSystem_Emitter_Burst(system, emitter, type, 500);
    EXPECT_EQ(s.capacity, 601) << "a burst makes room for itself at once";
    ParticleSystem_Particles_Clear(system);
    EXPECT_EQ(s.capacity, 0);
    EXPECT_EQ(s.particles, nullptr);

    EXPECT_EQ(ParticleSystem_Emitter_Create(system), 1);
    EXPECT_EQ(ParticleSystem_Emitter_Create(system), 2);
    EXPECT_EQ(activeParticleEmitters, 3);
    ParticleSystem_Emitter_Destroy(system, 1);
    ParticleSystem_Emitter_Destroy(system, 1);
    EXPECT_FALSE(ParticleSystem_Emitter_Exists(system, 1));
    EXPECT_EQ(activeParticleEmitters, 2) << "a second destroy changes nothing";
    EXPECT_EQ(ParticleSystem_Emitter_Create(system), 1);
    ParticleSystem_Emitter_Region(system, 1, 1, 2, 3, 4, 1, 2);
    // Clearing an emitter resets its region, so xmax goes from 2 to 0, but keeps the slot in use.
    // Clearing the whole system below goes further: it empties the emitter list and takes the
    // three emitters still in use off the global count.
    ParticleSystem_Emitter_Clear(system, 1);
    EXPECT_EQ(s.emitters[1].xmax, 0);
    EXPECT_TRUE(s.emitters[1].inUse);
    ParticleSystem_Clear(system);
    EXPECT_EQ(activeParticleEmitters, 0);
    EXPECT_TRUE(s.emitters.empty());
}

TEST_F(ParticleWorld, BadHandlesOfCreationAndStreamsPrintTheirLines)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    const struct
    {
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[] { ParticleSystem_Particles_Create(7, 0, 0, 0, 1); },
         "part_particles_create :: particle system does not exist!\n"},
        {[&] { ParticleSystem_Particles_Create(system, 0, 0, 7, 1); },
         "part_particles_create :: particle type does not exist!\n"},
        {[&] { ParticleSystem_Particles_Create_Color(system, 0, 0, -1, 0, 1); },
         "part_particles_create :: particle type does not exist!\n"},
        {[] { ParticleSystem_Particles_Create_Color(-1, 0, 0, 0, 0, 1); },
         "part_particles_create :: particle system does not exist!\n"},
        {[&] { ParticleSystem_Emitter_Stream(9, 0, type, 1); },
         "part_emitter_stream :: particle system does not exist!\n"},
        {[&] { ParticleSystem_Emitter_Stream(system, 3, type, 1); },
         "part_emitter_stream :: specified emitter does not exist\n"},
        {[&] { ParticleSystem_Particles_Create(system, 0, 0, type, 0); }, ""},
        {[&] { ParticleSystem_Particles_Create(system, 0, 0, type, -5); }, ""},
    };
    for (const auto& c : cases)
    {
        // The text is emptied before each call, so an equal comparison shows that the call printed
        // that line and nothing else. The last two cases expect an empty text: a number of zero or
        // less is no error and makes no particle here, unlike a negative number given to an
        // emitter.
        state.console.text.clear();
        c.call();
        EXPECT_EQ(state.console.text, c.line);
    }
    EXPECT_EQ(ParticleSystem_Particles_Count(system), 0);

    // A burst of a type that does not exist refuses every particle, each with its line.
    state.console.text.clear();
    const int32_t emitter = ParticleSystem_Emitter_Create(system);
    // Refused particles count as attempts, so the burst ends after three. Points rejected by a
    // region, in contrast, do not use up the number asked for.
    ParticleSystem_Emitter_Burst(system, emitter, 5, 3);
    const std::string line = "part_particles_create :: particle type does not exist!\n";
    EXPECT_EQ(state.console.text, line + line + line);
}

TEST_F(ParticleWorld, DepthChangesAreQueuedOnce)
{
    const int32_t a = ParticleSystem_Create(-1, true), b = ParticleSystem_Create(-1, true);
    // Systems are queued by handle in the order of their first change: b, then a. The second
    // change of b finds it queued already and adds nothing, yet its record takes the depth 6 at
    // once. Creating the systems queued nothing either, or a would come first.
    ParticleSystem_Depth(b, 5);
    ParticleSystem_Depth(a, 7);
    ParticleSystem_Depth(b, 6);
    ASSERT_EQ(g_ParticleDepthChange.m_Count, 2);
    EXPECT_EQ(g_ParticleDepthChange.m_pItems[0], b);
    EXPECT_EQ(g_ParticleDepthChange.m_pItems[1], a);
    EXPECT_EQ(ParticleSystem_Data(b)->depth, 6);
    ParticleSystem_Depth(9, 1);
    EXPECT_EQ(g_ParticleDepthChange.m_Count, 2) << "a bad handle queues nothing";
}
