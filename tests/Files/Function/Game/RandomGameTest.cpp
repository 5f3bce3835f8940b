// Random placement in a running game: a seeder's compiled Create event seeds the generator, then
// each dot's Create event places itself as the game's spawners do, through the random, choice and
// geometry entries of compiled code. Two runs of the same game put every dot in the same place.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"

namespace
{
constexpr int32_t kSeeder = 100001, kFirstDot = 100002, kDots = 6;

VariableRef* g_noVariables[] = {nullptr};
BuiltinFunctionRef* g_noFunctions[] = {nullptr};

QXRValue& SeederCreate(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oSeeder_Create_0", self);
    Gate(self, "random_set_seed", {Real(2024)});
    return result;
}

// A spawn point in the room, then a step of a chosen length towards the room's centre.
QXRValue& DotCreate(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oDot_Create_0", self);
    const float x = float(QXKSC_random_range(0, 640));
    const float y = float(QXKSC_random_range(0, 480));
    QXRValue steps[] = {QXRValue(8.0), QXRValue(16.0), QXRValue(32.0)};
    QXRValue* choices[] = {&steps[0], &steps[1], &steps[2]};
    QXRValue length;
    QXKSC_choose(length, 3, choices);
    const float direction = QXKSC_point_direction(x, y, 320, 240);
    self->SetPosition(x + QXKSC_lengthdir_x(float(length.val), direction),
                      y + QXKSC_lengthdir_y(float(length.val), direction));
    return result;
}

CompiledCodeEntry g_seederRows[] = {{"ksc_Object_oSeeder_Create_0", SeederCreate, nullptr},
                                    {"ksc_Object_oDot_Create_0", DotCreate, nullptr}};

std::vector<uint8_t> BuildSeederGame()
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file, {Obj("oSeeder", -1, {Ev(0, 0, 0)}), Obj("oDot", -1, {Ev(0, 0, 1)})}, 17);
    PackRoom room;
    room.name = "rm_scatter";
    room.instances = {Placed(0, kSeeder)};
    std::vector<int32_t> ids = {kSeeder};
    for (int32_t i = 0; i < kDots; ++i)
    {
        room.instances.push_back(Placed(1, kFirstDot + i));
        ids.push_back(kFirstDot + i);
    }
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, ids)};
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

std::vector<std::pair<float, float>> RunAndPlace()
{
    const SLLVMVars code{
        nullptr, 0, 0, 0, 2, g_noVariables, g_noFunctions, g_seederRows, &SQXStackTrace::s_pStart};
    RunnerHarness runner(code);
    std::vector<std::pair<float, float>> places;
    EXPECT_TRUE(runner.Start(BuildSeederGame())) << runner.debug.text;
    EXPECT_EQ(runner.Frames(1), 1);
    for (int32_t i = 0; i < kDots; ++i)
    {
        const CInstance* dot = CInstance::Find(kFirstDot + i);
        EXPECT_NE(dot, nullptr) << i;
        if (dot) places.emplace_back(dot->m_x, dot->m_y);
    }
    return places;
}
} // namespace

TEST(RandomGame, TheSameSeedPlacesEveryDotInTheSamePlace)
{
    const std::vector<std::pair<float, float>> first = RunAndPlace();
    const std::vector<std::pair<float, float>> second = RunAndPlace();
    ASSERT_EQ(first.size(), size_t(kDots));
    EXPECT_EQ(first, second);
    // The dots are scattered, not stacked, and inside the room's reach.
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[0]) << i;
    for (const auto& [x, y] : first)
    {
        EXPECT_TRUE(x > -40 && x < 680) << x;
        EXPECT_TRUE(y > -40 && y < 520) << y;
    }
}
