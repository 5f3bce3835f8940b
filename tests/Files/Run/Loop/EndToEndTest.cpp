// A packer-built two-room game run in process through start-up, the real frame loop with a fixed
// clock and the end of the run, its events, room creation code and frames traced: creation order,
// Game Start, the rooms' creation code, Room Start; the step's phases; room changes from step
// events (the frame not drawn or shown); a persistent instance carried with its layer; a
// persistent room revisited; the game ending itself; a room change from a creation event of the
// first room. Two runs give the same trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Files/Room/RoomWorld.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
// Compiled-code rows.
enum Row : int32_t
{
    kCreate,
    kGameStart,
    kRoomStart,
    kBeginStep,
    kAlarm0,
    kStep,
    kEndStep,
    kOutsideRoom,
    kBoundary,
    kRoomEnd,
    kGameEnd,
    kCleanUp,
    kFirstRoomCode,
    kSecondRoomCode,
    kPlacedCode,
    kPreCreate,
};
static_assert(kPreCreate < kTraceRows);

constexpr int32_t kWalker = 0, kKeeper = 1;
constexpr int32_t kFirst = 0, kSecond = 1;
constexpr int32_t kWalkerA = 100001, kKeeperK = 100002, kWalkerB = 100003;

std::vector<uint8_t> TwoRoomGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "TwoRooms";
    header.roomOrder = {kFirst, kSecond};
    header.gameSpeed = 30;
    Pack_Header(file, header);
    Pack_NoCode(file);

    PackObject walker =
        Obj("oWalker", -1,
            {Ev(14, 0, kPreCreate), Ev(0, 0, kCreate), Ev(7, 2, kGameStart), Ev(7, 4, kRoomStart),
             Ev(3, 1, kBeginStep), Ev(2, 0, kAlarm0), Ev(3, 0, kStep), Ev(3, 2, kEndStep),
             Ev(7, 0, kOutsideRoom), Ev(7, 1, kBoundary), Ev(7, 5, kRoomEnd), Ev(7, 3, kGameEnd)});
    PackObject keeper = Obj("oKeeper", -1,
                            {Ev(0, 0, kCreate), Ev(7, 4, kRoomStart), Ev(3, 0, kStep), Ev(7, 5, kRoomEnd),
                             Ev(7, 3, kGameEnd), Ev(12, 0, kCleanUp)});
    keeper.persistent = true;
    Pack_Objects(file, {walker, keeper}, 17);

    PackRoom first;
    first.name = "rmFirst";
    first.width = 320;
    first.height = 240;
    first.creationCode = kFirstRoomCode;
    // The walker starts left of the room: Outside Room once, Intersect Boundary every step.
    first.instances = {Placed(kWalker, kWalkerA, -10, 20), Placed(kKeeper, kKeeperK, 30, 30)};
    first.instances[0].creationCode = kPlacedCode;
    first.layers = std::vector<PackLayer>{InstanceLayer("Walkers", 1, 0, {kWalkerA}),
                                          InstanceLayer("Keepers", 2, 50, {kKeeperK})};

    PackRoom second;
    second.name = "rmSecond";
    second.persistent = true;
    second.creationCode = kSecondRoomCode;
    second.instances = {Placed(kWalker, kWalkerB, 100, 100)};
    second.layers = std::vector<PackLayer>{InstanceLayer("Things", 3, 10, {kWalkerB})};

    EXPECT_EQ(Pack_CheckRooms({first, second}), "");
    Pack_Rooms(file, {first, second}, 17);
    return file.Build();
}

// The trace of a run: events as "<row name>@<self id>", frames as "frame <n>", the null
// renderer's room drawing and frame finish ("draw", "shown"/"not shown").
std::vector<std::string> g_run;

const char* RowName(int32_t row)
{
    static const char* const names[] = {"create",     "game start",  "room start",  "begin step",
                                        "alarm 0",    "step",        "end step",    "outside room",
                                        "boundary",   "room end",    "game end",    "clean up",
                                        "first code", "second code", "placed code", "pre-create"};
    return names[row];
}

void TraceRun()
{
    for (int32_t row = 0; row < kTraceRows; ++row)
        g_traceBodies[row] = [row](CInstance* self, CInstance*)
        { g_run.push_back(std::string(RowName(row)) + "@" + std::to_string(self ? self->m_ID : -1)); };
    g_NullRenderer = NullRendererRecord{};
    g_NullRenderer.trace = [](const char* call, int32_t value)
    {
        const std::string name = call;
        if (name == "Draw_Room") g_run.push_back("draw");
        if (name == "GR_D3D_Finish_Frame") g_run.push_back(value ? "shown" : "not shown");
    };
}

// What the events do in the run: a's Create sets alarm 0 to 2; room changes from step events
// on given frames; the game ends itself from a step event.
struct Script
{
    bool changeRoomFromFirstCreate = false;
};

void Direct(const Script& script)
{
    auto previous = g_traceBodies[kCreate];
    g_traceBodies[kCreate] = [previous, script](CInstance* self, CInstance* other)
    {
        previous(self, other);
        if (self->m_ID == kWalkerA)
        {
            self->m_Timer[0] = 2;
            if (script.changeRoomFromFirstCreate) New_Room = kSecond;
        }
    };
    auto step = g_traceBodies[kStep];
    g_traceBodies[kStep] = [step](CInstance* self, CInstance* other)
    {
        step(self, other);
        if (self->m_ObjectIndex != kWalker) return;
        // Frames are counted from 0.
        const int64_t frame = g_GlobalGameFrame;
        if (frame == 2 || frame == 5 || frame == 7) New_Room = Current_Room == kFirst ? kSecond : kFirst;
        if (frame == 9) New_Room = ROOM_END_GAME;
    };
}

std::vector<std::string> RunGame(const Script& script, int frames)
{
    g_run.clear();
    TraceCodeTable table;
    TraceRun();
    Direct(script);
    g_GlobalGameFrame = 0;
    {
        RunnerHarness runner(table.Record());
        EXPECT_TRUE(runner.Start(TwoRoomGame())) << runner.debug.text;
        for (int frame = 0; frame < frames && runner.Running(); ++frame)
        {
            g_run.push_back("frame " + std::to_string(g_GlobalGameFrame));
            runner.Frames(1);
        }
        g_run.push_back("end");
        runner.End();
    }
    g_NullRenderer = NullRendererRecord{};
    return g_run;
}

using Trace = std::vector<std::string>;

// One line per entry, so a failure shows where two traces part.
std::string Lines(const Trace& trace)
{
    std::string text;
    for (const std::string& line : trace)
        text += line + "\n";
    return text;
}

TEST(EndToEnd, ATwoRoomGameRunsThroughTheFrameLoop)
{
    const Trace trace = RunGame(Script{}, 20);
    const std::string a = "@" + std::to_string(kWalkerA), k = "@" + std::to_string(kKeeperK),
                      b = "@" + std::to_string(kWalkerB);
    const Trace expected = {
        // Game start in the first room: placed instances in placement order, Game Start, the
        // room's creation code (self a dummy of id 0), Room Start.
        "pre-create" + a, "create" + a, "placed code" + a, "create" + k, "game start" + a, "first code@0",
        "room start" + a, "room start" + k,
        // Frame 0: the walker is outside the room: Outside Room once, Intersect Boundary every
        // step.
        "frame 0", "begin step" + a, "step" + a, "step" + k, "outside room" + a, "boundary" + a,
        "end step" + a, "draw", "shown",
        // Frame 1: alarm 0, set to 2 by the Create event, went to 1 in frame 0 and fires now.
        "frame 1", "begin step" + a, "alarm 0" + a, "step" + a, "step" + k, "boundary" + a, "end step" + a,
        "draw", "shown",
        // Frame 2: the step event asks for the second room: nothing more of the step runs, the
        // room is not drawn, the frame not shown; then Room End, and the second room starts with
        // the keeper carried: no Game Start there.
        "frame 2", "begin step" + a, "step" + a, "not shown", "room end" + a, "room end" + k,
        "pre-create" + b, "create" + b, "second code@0", "room start" + b, "room start" + k,
        // Frames 3 and 4 in the second room; frame 5 goes back to the first room, made afresh.
        "frame 3", "begin step" + b, "step" + b, "step" + k, "end step" + b, "draw", "shown", "frame 4",
        "begin step" + b, "step" + b, "step" + k, "end step" + b, "draw", "shown", "frame 5",
        "begin step" + b, "step" + b, "not shown", "room end" + b, "room end" + k, "pre-create" + a,
        "create" + a, "placed code" + a, "first code@0", "room start" + a, "room start" + k, "frame 6",
        "begin step" + a, "step" + a, "step" + k, "outside room" + a, "boundary" + a, "end step" + a, "draw",
        "shown",
        // Frame 7: back to the persistent second room: no Create, no creation code.
        "frame 7", "begin step" + a, "alarm 0" + a, "step" + a, "not shown", "room end" + a, "room end" + k,
        "room start" + b, "room start" + k, "frame 8", "begin step" + b, "step" + b, "step" + k,
        "end step" + b, "draw", "shown",
        // Frame 9: the game ends itself from the step event: the keeper's step is held back, the
        // step stops there (the frame is still shown); the end events run once, from Mac_End.
        "frame 9", "begin step" + b, "step" + b, "shown", "end", "room end" + b, "room end" + k,
        "clean up" + k, "game end" + b, "game end" + k};
    EXPECT_EQ(Lines(trace), Lines(expected));
    EXPECT_EQ(Lines(RunGame(Script{}, 20)), Lines(trace)) << "a second run gives the same trace";
}

TEST(EndToEnd, ACarriedInstanceKeepsItsLayerByNameInTheNextRoom)
{
    TraceCodeTable table;
    TraceRun();
    int32_t layerDepth = -1, keeperDepth = -1;
    bool sameName = false;
    g_traceBodies[kRoomStart] = [&](CInstance* self, CInstance*)
    {
        if (self->m_ID != kKeeperK || Current_Room != kSecond) return;
        CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, self->m_LayerID);
        ASSERT_NE(layer, nullptr);
        sameName = layer->m_pName && std::string(layer->m_pName) == "Keepers";
        layerDepth = layer->m_depth;
        keeperDepth = int32_t(self->m_depth);
    };
    g_traceBodies[kStep] = [](CInstance* self, CInstance*)
    {
        if (self->m_ID == kWalkerA) New_Room = kSecond;
    };
    RunnerHarness runner(table.Record());
    ASSERT_TRUE(runner.Start(TwoRoomGame())) << runner.debug.text;
    runner.Frames(2);
    EXPECT_EQ(Current_Room, kSecond);
    EXPECT_TRUE(sameName) << "the layer was made in the second room under the carried name";
    EXPECT_EQ(layerDepth, 50);
    EXPECT_EQ(keeperDepth, 50);
    runner.End();
    g_NullRenderer = NullRendererRecord{};
}

TEST(EndToEnd, ARoomChangeFromACreationEventOfTheFirstRoom)
{
    Script script;
    script.changeRoomFromFirstCreate = true;
    const Trace trace = RunGame(script, 1);
    const std::string a = "@" + std::to_string(kWalkerA), k = "@" + std::to_string(kKeeperK),
                      b = "@" + std::to_string(kWalkerB);
    // The first room's creation code still runs; its Game Start and Room Start do not; the
    // keeper (persistent) still gets its Create; the second room starts at once, without Game
    // Start.
    const Trace expected = {"pre-create" + a, "create" + a,     "placed code" + a, "create" + k,
                            "first code@0",   "room end" + a,   "room end" + k,    "pre-create" + b,
                            "create" + b,     "second code@0",  "room start" + b,  "room start" + k,
                            "frame 0",        "begin step" + b, "step" + b,        "step" + k,
                            "end step" + b,   "draw",           "shown",           "end",
                            "room end" + b,   "room end" + k,   "clean up" + k,    "game end" + b,
                            "game end" + k};
    EXPECT_EQ(Lines(trace), Lines(expected));
}
} // namespace
