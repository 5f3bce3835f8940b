// A packer-built game with sprites, collision events and one room, run headless through start-up
// and the frame loop, its collision events traced step by step: a still pair alternates its
// searcher, a mover pushing into a solid wall stays at its previous position, a partner destroyed
// by an earlier event of the phase raises nothing, and after 250 or 251 instances are removed at
// once the tree's searches agree with a scan of the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CollisionWorld.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"

namespace
{
enum Row : int32_t
{
    kMoverCreate,
    kAHitsB,
    kBHitsA,
    kMoverHitsWall,
    kKill,
    kBossStep,
};

enum Object : int32_t
{
    oA,
    oB,
    oWall,
    oMover,
    oKiller,
    oVictim,
    oCrowd,
    oBoss,
};

constexpr int32_t kA = 100001, kB = 100002, kWall = 100003, kMover = 100004, kKiller = 100005,
                  kVictim1 = 100006, kVictim2 = 100007, kBoss = 100008, kFirstCrowd = 100009;
constexpr int32_t kCrowd = 600;

std::vector<uint8_t> BuildCollisionGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Collisions";
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_NoCode(file);

    PackSprite block;
    block.name = "sBlock";
    block.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    Pack_Sprites(file, {block});

    PackObject wall = Typed("oWall", 0, {}, true);
    PackObject crowd = Typed("oCrowd", 0, {}, true);
    PackObject boss = Obj("oBoss", -1, {Ev(EVENT_STEP, EVENT_STEP_NORMAL, kBossStep)});
    Pack_Objects(
        file,
        {Typed("oA", 0, {CollisionWith(oB, kAHitsB)}), Typed("oB", 0, {CollisionWith(oA, kBHitsA)}), wall,
         Typed("oMover", 0, {Ev(EVENT_CREATE, 0, kMoverCreate), CollisionWith(oWall, kMoverHitsWall)}),
         Typed("oKiller", 0, {CollisionWith(oVictim, kKill)}), Typed("oVictim", 0), crowd, boss},
        17);

    PackRoom room;
    room.name = "rmField";
    room.width = room.height = 1024;
    auto place = [&](int32_t object, int32_t id, int32_t x, int32_t y)
    {
        PackPlacedInstance instance;
        instance.object = object;
        instance.id = id;
        instance.x = x;
        instance.y = y;
        room.instances.push_back(instance);
    };
    place(oA, kA, 100, 100);
    place(oB, kB, 108, 100);
    place(oWall, kWall, 300, 100);
    place(oMover, kMover, 282, 100);
    place(oKiller, kKiller, 500, 100);
    place(oVictim, kVictim1, 508, 100);
    place(oVictim, kVictim2, 500, 108);
    place(oBoss, kBoss, 0, 0);
    for (int32_t i = 0; i < kCrowd; ++i)
        place(oCrowd, kFirstCrowd + i, 20 + i % 30 * 30, 400 + i / 30 * 20);
    PackLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    for (const PackPlacedInstance& instance : room.instances)
        layer.instances.push_back(instance.id);
    room.layers = std::vector<PackLayer>{layer};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// One collision event as the game saw it.
struct Hit
{
    int64_t frame;
    int32_t row;
    int32_t self, other;
    float selfX, otherX;
};

std::vector<Hit> g_hits;
int32_t g_removeCrowd = 0;
int g_rebuilds = 0;

void Script()
{
    g_hits.clear();
    g_GlobalGameFrame = 0;
    for (int32_t row : {kAHitsB, kBHitsA, kMoverHitsWall, kKill})
        g_traceBodies[row] = [row](CInstance* self, CInstance* other) {
            g_hits.push_back({g_GlobalGameFrame, row, self->m_ID, other->m_ID, self->m_x, other->m_x});
        };
    g_traceBodies[kMoverCreate] = [](CInstance* self, CInstance*) { self->SetHspeed(4); };
    // The killer destroys the victim it did not hit.
    auto record = g_traceBodies[kKill];
    g_traceBodies[kKill] = [record](CInstance* self, CInstance* other)
    {
        record(self, other);
        for (int32_t id : {kVictim1, kVictim2})
            if (id != other->m_ID && CInstance::Find(id)) Command_Destroy(CInstance::Find(id));
    };
    g_traceBodies[kBossStep] = [](CInstance*, CInstance*)
    {
        if (g_GlobalGameFrame != 1) return;
        for (int32_t i = 0; i < g_removeCrowd; ++i)
            Command_Destroy(CInstance::Find(kFirstCrowd + i * 7 % kCrowd));
    };
}

// The hits of one frame whose rows are in `rows`, as (row, self) pairs.
std::vector<std::pair<int32_t, int32_t>> HitsOf(int64_t frame, std::initializer_list<int32_t> rows)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Hit& hit : g_hits)
        if (hit.frame == frame && std::find(rows.begin(), rows.end(), hit.row) != rows.end())
            out.push_back({hit.row, hit.self});
    return out;
}

// The tracked instances of the room (solid, or of a type in a collision pair) whose boxes share a
// pixel with `box`.
std::vector<CInstance*> ScanTracked(const tagQXRECT& box)
{
    std::vector<CInstance*> found;
    for (CInstance* instance : ScanRoom(box))
        if ((instance->m_InstFlags & INSTANCE_SOLID) ||
            (instance->m_pObject->m_Flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)))
            found.push_back(instance);
    return found;
}

class CollisionGame : public ::testing::Test
{
protected:
    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks, CollisionTree_Hooks()};
    ScopedOverride<NullRendererRecord> m_renderer{g_NullRenderer};

    void TearDown() override { g_removeCrowd = 0; }

    TraceCodeTable table;
};
} // namespace

TEST_F(CollisionGame, CollisionEventsStepByStep)
{
    Script();
    RunnerHarness runner(table.Record());
    ASSERT_TRUE(runner.Start(BuildCollisionGame())) << runner.debug.text;
    constexpr int kFrames = 4;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        ASSERT_EQ(runner.Frames(1), 1);
        SCOPED_TRACE("frame " + std::to_string(frame));

        // The still pair: b searches first (placed last), then the searcher alternates.
        const bool bFirst = frame % 2 == 0;
        const std::vector<std::pair<int32_t, int32_t>> pair = {
            bFirst ? std::pair{kBHitsA, kB} : std::pair{kAHitsB, kA},
            bFirst ? std::pair{kAHitsB, kA} : std::pair{kBHitsA, kB}};
        EXPECT_EQ(HitsOf(frame, {kAHitsB, kBHitsA}), pair);

        // The mover walks into the solid wall every step and is put back each time.
        const auto wallHits = HitsOf(frame, {kMoverHitsWall});
        ASSERT_EQ(wallHits.size(), 1u);
        EXPECT_EQ(CInstance::Find(kMover)->m_x, 282);
        EXPECT_EQ(CInstance::Find(kWall)->m_x, 300);

        // The killer hits one victim; the other, destroyed by that event, raises nothing.
        EXPECT_EQ(HitsOf(frame, {kKill}), (std::vector<std::pair<int32_t, int32_t>>{{kKill, kKiller}}));
        EXPECT_EQ(CInstance::Find(kVictim1), nullptr);
    }
    for (const Hit& hit : g_hits)
    {
        if (hit.row == kMoverHitsWall)
        {
            EXPECT_EQ(hit.selfX, 282) << "back at its previous position before the event";
            EXPECT_EQ(hit.otherX, 300);
        }
        if (hit.row == kKill)
        {
            EXPECT_EQ(hit.other, kVictim2);
        }
    }
    runner.End();
}

TEST_F(CollisionGame, SearchesAfterManyRemovalsAgreeWithAScan)
{
    for (int32_t removed : {250, 251})
    {
        SCOPED_TRACE(removed);
        Script();
        g_removeCrowd = removed;
        RunnerHarness runner(table.Record());
        ASSERT_TRUE(runner.Start(BuildCollisionGame())) << runner.debug.text;
        g_rebuilds = 0;
        g_CollisionHooks.rebuildTree = [](bool clearQueriedFlags)
        {
            ++g_rebuilds;
            CollisionTree_Hooks().rebuildTree(clearQueriedFlags);
        };
        ASSERT_EQ(runner.Frames(3), 3);
        EXPECT_EQ(g_rebuilds, removed == 251 ? 1 : 0);
        EXPECT_EQ(CInstance::Find(kFirstCrowd), nullptr);

        UpdateTree();
        EXPECT_EQ(TreeEntries().size(), size_t(6 + kCrowd - removed)); // the boss untracked, a victim gone
        for (const tagQXRECT& box : {tagQXRECT{0, 0, 1024, 1024}, tagQXRECT{90, 90, 120, 120},
                                     tagQXRECT{30, 390, 200, 480}, tagQXRECT{400, 600, 1000, 800}})
            EXPECT_EQ(TreeSearch(box), ScanTracked(box));
        // Collisions go on after the removals.
        EXPECT_EQ(HitsOf(2, {kAHitsB, kBHitsA}).size(), 2u);
        EXPECT_EQ(HitsOf(2, {kKill}).size(), 1u);
        runner.End();
    }
}
