// A packed game with a PATH chunk, run by the frame loop on the EGL context: a walker follows the
// closed smooth path "ptLoop" from the data file, at each step where the path puts it, until its
// End of Path event; a planner plans "ptRoute" around a wall of solid instances with the grid
// rows through the gate, as compiled code would, follows it to the goal, and draws the grid.
#include <cmath>

#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

namespace
{
const char* const kPathGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["walkerCreate", "walkerEnd", "plannerCreate", "plannerEnd"],
  "sprites": [{"name": "spr", "frames": ["dot.png"]}],
  "paths": [{"name": "ptLoop", "kind": "smooth", "precision": 4,
             "points": [[40, 40, 100], [120, 40, 50], [120, 120, 100], [40, 120, 150]]},
            {"name": "ptRoute", "closed": false}],
  "objects": [{"name": "oWalker", "sprite": "spr",
               "events": [{"type": "create", "code": "walkerCreate"},
                          {"type": "other", "subtype": 8, "code": "walkerEnd"}]},
              {"name": "oPlanner", "sprite": "spr",
               "events": [{"type": "create", "code": "plannerCreate"},
                          {"type": "other", "subtype": 8, "code": "plannerEnd"}]},
              {"name": "oWall", "sprite": "spr", "solid": true, "visible": false}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oWalker", "id": 100001}, {"object": "oPlanner", "x": 20, "y": 20, "id": 100002},
                           WALLS],
             "layers": [{"name": "L", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001, 100002, WALL_IDS]}]}]
})";

enum Row : int32_t
{
    kWalkerCreate,
    kWalkerEnd,
    kPlannerCreate,
    kPlannerEnd,
};
constexpr int32_t kWalker = 100001, kPlanner = 100002;
constexpr int32_t kOther = 7, kEndOfPath = 8;

// The description with a wall of 16-pixel solid instances down column x = 160 from y = 0 to 175.
std::string Description()
{
    std::string walls, ids;
    for (int32_t k = 0; k < 11; ++k)
    {
        const std::string id = std::to_string(100003 + k);
        walls += std::string(k ? ", " : "") + R"({"object": "oWall", "x": 160, "y": )" +
                 std::to_string(16 * k) + R"(, "id": )" + id + "}";
        ids += (k ? ", " : "") + id;
    }
    std::string json = kPathGame;
    json.replace(json.find("WALLS"), 5, walls);
    json.replace(json.find("WALL_IDS"), 8, ids);
    return json;
}

class PathGame : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        // A 16-pixel square: the walls fill their grid cells.
        Art("dot.png", Picture(16, 16, [](uint32_t, uint32_t) { return kWhite; }));
    }
    void TearDown() override
    {
        FINALIZE_Motion_Grid();
        DrawWorld::TearDown();
    }

    static double Call(CInstance* self, const char* name, const std::vector<TestValue>& args)
    {
        return Gate(self, name, args).val;
    }
};
} // namespace

TEST_F(PathGame, InstancesFollowALoadedPathAndAPlannedRoute)
{
    int frame = 0;
    double grid = -1, planned = 0;
    g_traceBodies[kWalkerCreate] = [](CInstance* self, CInstance*)
    {
        const double loop = Call(self, "asset_get_index", {Str("ptLoop")});
        Call(self, "path_start", {Real(loop), Real(6), Real(0), Bool(true)});
    };
    g_traceBodies[kPlannerCreate] = [&](CInstance* self, CInstance*)
    {
        grid = Call(self, "mp_grid_create", Reals({0, 0, 20, 15, 16, 16}));
        Call(self, "mp_grid_add_instances",
             {Real(grid), Real(Call(self, "asset_get_index", {Str("oWall")})), Bool(false)});
        const double route = Call(self, "asset_get_index", {Str("ptRoute")});
        planned = Call(self, "mp_grid_path",
                       {Real(grid), Real(route), Real(20), Real(20), Real(280), Real(20), Bool(true)});
        Call(self, "path_start", {Real(route), Real(8), Real(0), Bool(true)});
    };
    std::vector<std::pair<int32_t, int>> ends; // (instance, frame) of each End of Path
    g_traceBodies[kWalkerEnd] = [&](CInstance* self, CInstance*) { ends.push_back({self->m_ID, frame}); };
    g_traceBodies[kPlannerEnd] = g_traceBodies[kWalkerEnd];

    ASSERT_TRUE(Start(Description()));
    EXPECT_EQ(planned, 1);
    const CPath* loop = Path_Data(Path_Find("ptLoop"));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetKind(), 1);
    EXPECT_TRUE(loop->GetClosed());
    CInstance* walker = CInstance::Find(kWalker);
    CInstance* planner = CInstance::Find(kPlanner);
    ASSERT_TRUE(walker && planner);

    // The walker stands where the path puts it at each step, until the end stops it.
    for (frame = 1; frame <= 200 && ends.size() < 2; ++frame)
    {
        ASSERT_EQ(Frames(1), 1);
        const float position = walker->m_pPathAndTimeline->m_pathPosition;
        EXPECT_NEAR(walker->m_x, loop->XPosition(position), 1e-3) << frame;
        EXPECT_NEAR(walker->m_y, loop->YPosition(position), 1e-3) << frame;
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(walker->m_pPathAndTimeline->m_pathIndex, -1) << "stopped at the end";
    // Closed: back at the first internal point, just past the midpoint of the first two points.
    EXPECT_NEAR(walker->m_x, loop->XPosition(0), 1e-3);
    EXPECT_NEAR(walker->m_y, loop->YPosition(0), 1e-3);
    EXPECT_EQ(loop->XPosition(1), loop->XPosition(0));
    EXPECT_NEAR(planner->m_x, 280, 1e-3);
    EXPECT_NEAR(planner->m_y, 20, 1e-3);
    EXPECT_GT(Path_Data(Path_Find("ptRoute"))->GetCount(), 20) << "down around the wall and back up";

    // The trace: both creates, then each End of Path (other event 8) once.
    std::vector<TraceEntry> ended;
    for (const TraceEntry& entry : g_trace)
        if (entry.type == kOther) ended.push_back(entry);
    ASSERT_EQ(ended.size(), 2u);
    for (const TraceEntry& entry : ended)
        EXPECT_EQ(entry.number, kEndOfPath);
    EXPECT_EQ(g_trace[0].row, kWalkerCreate);
    EXPECT_EQ(g_trace[1].row, kPlannerCreate);

    // The grid drawn: free cells green, the wall's column red.
    ShowRoom();
    Do("mp_grid_draw", {Real(grid)});
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(8, 8), 0xFF008000u);
    EXPECT_EQ(RoomPixel(168, 8), kRed);
    EXPECT_EQ(RoomPixel(168, 184), 0xFF008000u);
}
