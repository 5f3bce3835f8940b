// A packer-built game run through start-up and the frame loop whose controller uses the game
// built-ins as compiled code does: it spawns rocks and a mover on a layer by name, culls the rocks
// with instance_deactivate_object and brings back those near the view with
// instance_activate_region, the mover steers with place_meeting and move_contact_solid, the
// controller destroys one rock with and one without its Destroy event, changes room and ends
// the game with a return code. The trace shows the events in order: deactivated rocks get no
// Step, the room changes after the step, Game End runs and the return code is 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Game.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

namespace
{
enum Row : int32_t
{
    kControllerCreate,
    kControllerStep,
    kControllerRoomEnd,
    kControllerRoomStart,
    kControllerGameEnd,
    kRockStep,
    kRockDestroy,
    kRockCleanUp,
    kMoverStep,
};
const char* const kRowNames[] = {"create",    "step",    "room end", "room start", "game end",
                                 "rock step", "destroy", "clean up", "mover step"};

constexpr int32_t oController = 0, oRock = 1, oMover = 2;
constexpr int32_t kField = 0, kNext = 1;
constexpr int32_t kController = 100001;

std::vector<uint8_t> BuildGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Culling";
    header.roomOrder = {kField, kNext};
    header.lastInstanceId = kController;
    Pack_Header(file, header);
    Pack_NoCode(file);

    PackSprite rock, mover;
    rock.name = "sRock";
    rock.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    mover.name = "sMover";
    mover.frames = {Picture(std::vector<std::string>(8, std::string(8, '#')))};
    Pack_Sprites(file, {rock, mover});

    PackObject controller =
        Obj("oController", -1,
            {Ev(EVENT_CREATE, 0, kControllerCreate), Ev(EVENT_STEP, EVENT_STEP_NORMAL, kControllerStep),
             Ev(EVENT_OTHER, EVENT_OTHER_ROOM_END, kControllerRoomEnd),
             Ev(EVENT_OTHER, EVENT_OTHER_ROOM_START, kControllerRoomStart),
             Ev(EVENT_OTHER, EVENT_OTHER_GAME_END, kControllerGameEnd)});
    controller.persistent = true;
    PackObject rockType = Obj("oRock", -1,
                              {Ev(EVENT_STEP, EVENT_STEP_NORMAL, kRockStep),
                               Ev(EVENT_DESTROY, 0, kRockDestroy), Ev(EVENT_CLEAN_UP, 0, kRockCleanUp)});
    rockType.sprite = 0;
    rockType.solid = true;
    PackObject moverType = Obj("oMover", -1, {Ev(EVENT_STEP, EVENT_STEP_NORMAL, kMoverStep)});
    moverType.sprite = 1;
    Pack_Objects(file, {controller, rockType, moverType}, 17);

    PackRoom field, next;
    field.name = "rmField";
    field.width = 640;
    field.height = 480;
    PackPlacedInstance placed;
    placed.object = oController;
    placed.id = kController;
    field.instances = {placed};
    PackLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instances = {kController};
    field.layers = std::vector<PackLayer>{layer};
    next.name = "rmNext";
    PackLayer empty;
    empty.name = "Instances";
    empty.id = 2;
    next.layers = std::vector<PackLayer>{empty};
    EXPECT_EQ(Pack_CheckRooms({field, next}), "");
    Pack_Rooms(file, {field, next}, 17);
    return file.Build();
}

std::vector<std::string> g_run;
std::vector<int32_t> g_rocks; // near, far, destroyed without its event, destroyed with it
int32_t g_mover = -1;
float g_moverX = -1;
double g_moverMeets = -1;

// A built-in called as compiled code calls it: through the call gate with the row's id.
double Call(CInstance* self, const char* name, std::vector<TestValue> args)
{
    std::vector<QXRValue> values(args.size());
    std::vector<QXRValue*> pointers;
    for (size_t i = 0; i < args.size(); ++i)
    {
        COPY_RValue(&values[i], &args[i].v);
        pointers.push_back(&values[i]);
    }
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(args.size()), RowId(name), pointers.data());
    return KIND_RValue(&result) == VALUE_REAL || KIND_RValue(&result) == VALUE_BOOL ? result.val : -999;
}

void Script()
{
    g_run.clear();
    g_rocks.clear();
    for (int32_t row = 0; row <= kMoverStep; ++row)
        g_traceBodies[row] = [row](CInstance* self, CInstance*)
        { g_run.push_back(std::string(kRowNames[row]) + "@" + std::to_string(self ? self->m_ID : -1)); };

    auto traced = [](int32_t row, std::function<void(CInstance*)> body)
    {
        auto trace = g_traceBodies[row];
        g_traceBodies[row] = [trace, body](CInstance* self, CInstance* other)
        {
            trace(self, other);
            body(self);
        };
    };
    traced(kControllerCreate,
           [](CInstance* self)
           {
               for (const auto& [x, y] :
                    std::vector<std::pair<double, double>>{{100, 100}, {500, 400}, {150, 20}, {150, 60}})
                   g_rocks.push_back(int32_t(Call(self, "instance_create_layer",
                                                  {Real(x), Real(y), Str("Instances"), Real(oRock)})));
               g_mover = int32_t(Call(self, "instance_create_layer",
                                      {Real(20), Real(100), Str("Instances"), Real(oMover)}));
           });
    traced(kControllerStep,
           [](CInstance* self)
           {
               const int64_t frame = g_GlobalGameFrame;
               if (frame == 0)
               {
                   // Culling around a view of (0, 0, 200, 200): every rock goes, the near ones
                   // come back.
                   Call(self, "instance_deactivate_object", {Real(oRock)});
                   Call(self, "instance_activate_region", {Real(0), Real(0), Real(200), Real(200), Bool(1)});
               }
               if (frame == 1)
               {
                   Call(self, "instance_destroy", {Real(g_rocks[2]), Bool(0)});
                   Call(self, "instance_destroy", {Real(g_rocks[3])});
               }
               if (frame == 2)
               {
                   Call(self, "room_goto", {Real(kNext)});
                   g_run.push_back("after room_goto");
               }
               if (frame == 3) Call(self, "game_end", {Real(3)});
           });
    traced(
        kMoverStep,
        [](CInstance* self)
        {
            if (Call(self, "place_meeting", {Real(self->m_x + 8), Real(self->m_y), Real(oRock)}) == 0)
                Call(self, "move_contact_solid", {Real(0), Real(200)});
            g_moverX = self->m_x;
            g_moverMeets = Call(self, "place_meeting", {Real(self->m_x + 1), Real(self->m_y), Real(oRock)});
        });
}

class GameEndToEnd : public ::testing::Test
{
protected:
    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks, CollisionTree_Hooks()};
    ScopedOverride<NullRendererRecord> m_renderer{g_NullRenderer};
    void TearDown() override { g_ReturnCode = 0; }
    TraceCodeTable table;
};
} // namespace

TEST_F(GameEndToEnd, AControllerSpawnsCullsSteersDestroysAndEnds)
{
    Script();
    g_GlobalGameFrame = 0;
    RunnerHarness runner(table.Record());
    ASSERT_TRUE(runner.Start(BuildGame())) << runner.debug.text;
    for (int frame = 0; frame < 10 && runner.Running(); ++frame)
    {
        g_run.push_back("frame " + std::to_string(g_GlobalGameFrame));
        runner.Frames(1);
    }
    EXPECT_FALSE(runner.Running()) << "the game ended itself";
    g_run.push_back("end");
    runner.End();

    ASSERT_EQ(g_rocks.size(), 4u);
    const std::string c = "@" + std::to_string(kController), near = "@" + std::to_string(g_rocks[0]),
                      a = "@" + std::to_string(g_rocks[2]), b = "@" + std::to_string(g_rocks[3]),
                      m = "@" + std::to_string(g_mover);
    const std::vector<std::string> expected = {
        "create" + c, "room start" + c,
        // Frame 0: the controller culls before the rocks' turn: only the rocks in the region step.
        "frame 0", "step" + c, "rock step" + near, "rock step" + a, "rock step" + b, "mover step" + m,
        // Frame 1: one rock destroyed with Clean Up only, one with its Destroy event.
        "frame 1", "step" + c, "clean up" + a, "destroy" + b, "clean up" + b, "rock step" + near,
        "mover step" + m,
        // Frame 2: the room change waits for the end of the step's event; no other event of the
        // step runs; the room ends (the live rock's Clean Up with it) and the next one starts.
        "frame 2", "step" + c, "after room_goto", "room end" + c, "clean up" + near, "room start" + c,
        // Frame 3: game_end(3) stops the game; its end events run as the run ends.
        "frame 3", "step" + c, "end", "room end" + c, "game end" + c};
    std::string got, want;
    for (const std::string& line : g_run)
        got += line + "\n";
    for (const std::string& line : expected)
        want += line + "\n";
    EXPECT_EQ(got, want);
    EXPECT_EQ(g_moverX, 92) << "moved up to the near rock";
    EXPECT_EQ(g_moverMeets, 1);
    EXPECT_EQ(g_ReturnCode, 3);
}
