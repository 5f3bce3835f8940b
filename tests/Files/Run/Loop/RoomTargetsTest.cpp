// Variable access and with blocks on the targets a running room gives them, in a packer-built
// two-room game run through the frame loop: "all instances" and object indices follow the room
// change (the parked instances of the room left are seen by no target, not even their ids), and
// instances activated or deactivated during a step are counted as the pending lists say until the
// step's list update moves them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Code/VariableNames.h"
#include "Files/Code/With.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/Raised.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
constexpr int32_t kStepRow = 0;
constexpr int32_t kA = 0, kB = 1;
constexpr int32_t kFirst = 0, kSecond = 1;
// The first room holds a1, a2, b1; the second a3, b2 (aN of oA, bN of oB).
constexpr int32_t kA1 = 100001, kA2 = 100002, kB1 = 100003, kA3 = 100004, kB2 = 100005;
const std::map<int32_t, const char*> kNames = {
    {kA1, "a1"}, {kA2, "a2"}, {kB1, "b1"}, {kA3, "a3"}, {kB2, "b2"}};

// Both rooms persistent, so the instances of the room left stay alive, parked.
std::vector<uint8_t> TwoRoomGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "RoomTargets";
    header.roomOrder = {kFirst, kSecond};
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file, {Obj("oA", -1, {Ev(3, 0, kStepRow)}), Obj("oB", -1, {Ev(3, 0, kStepRow)})}, 17);
    PackRoom first;
    first.name = "rmFirst";
    first.persistent = true;
    first.instances = {Placed(kA, kA1), Placed(kA, kA2), Placed(kB, kB1)};
    first.layers = std::vector<PackLayer>{InstanceLayer("Things", 1, 0, {kA1, kA2, kB1})};
    PackRoom second;
    second.name = "rmSecond";
    second.persistent = true;
    second.instances = {Placed(kA, kA3), Placed(kB, kB2)};
    second.layers = std::vector<PackLayer>{InstanceLayer("Things", 2, 0, {kA3, kB2})};
    EXPECT_EQ(Pack_CheckRooms({first, second}), "");
    Pack_Rooms(file, {first, second}, 17);
    return file.Build();
}

int32_t VarId(const std::string& name)
{
    return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name.c_str());
}

std::string Names(const std::vector<CInstance*>& instances)
{
    std::string out;
    for (CInstance* instance : instances)
        out += (out.empty() ? "" : " ") + std::string(instance ? kNames.at(instance->m_ID) : "null");
    return out;
}

class RoomTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runner.Start(TwoRoomGame())) << runner.debug.text;
        Frame();
    }
    void TearDown() override
    {
        if (runner.Running()) runner.End();
    }

    // One frame of the loop; then the instances of the running room are known by id.
    void Frame()
    {
        runner.Frames(1);
        for (const auto& [id, name] : kNames)
            if (CInstance* instance = CInstance::Find(id)) m_known[id] = instance;
    }
    // A frame whose step asks for `room`.
    void ChangeRoom(int32_t room)
    {
        g_traceBodies[kStepRow] = [room](CInstance*, CInstance*) { New_Room = room; };
        Frame();
        g_traceBodies[kStepRow] = nullptr;
        ASSERT_EQ(Current_Room, room);
    }
    CInstance* Known(int32_t id) { return m_known.at(id); }

    // "name=value" for each known instance whose own variable `variable` holds a number.
    std::string Holding(const std::string& variable)
    {
        std::string out;
        for (const auto& [id, instance] : m_known)
        {
            RValue* cell = instance->m_propertyHash ? instance->InternalReadQXVar(VarId(variable)) : nullptr;
            if (!cell || KIND_RValue(cell) != VALUE_REAL) continue;
            out +=
                (out.empty() ? "" : " ") + std::string(kNames.at(id)) + "=" + std::to_string(int(cell->val));
        }
        return out;
    }

    // The selves a with block over `target` visits (other is always the block's starting self),
    // and its count.
    static std::string Visits(CInstance* self, double target)
    {
        CInstance* const start = self;
        CInstance* other = nullptr;
        std::vector<CInstance*> seen;
        int32_t count = 0;
        {
            WithBlock with(self, other, Real(target).v);
            count = with.Count();
            while (with.Next())
            {
                EXPECT_EQ(other, start);
                seen.push_back(self);
            }
        }
        EXPECT_EQ(self, start);
        EXPECT_EQ(count, int32_t(seen.size())) << target;
        return Names(seen);
    }

    static double Read(bool compiled, int32_t target, const char* variable)
    {
        TestValue value;
        const bool found =
            compiled
                ? QXKSC_Variable_GetValue(target, VarId(variable), ARRAY_INDEX_NONE, &value.v, false, false)
                : Variable_GetValue(target, VarId(variable), ARRAY_INDEX_NONE, &value.v, false, false);
        return found && KIND_RValue(&value.v) == VALUE_REAL ? value.v.val : -1;
    }

    TraceCodeTable table;
    RunnerHarness runner{table.Record()};
    std::map<int32_t, CInstance*> m_known;
};

TEST_F(RoomTargets, VariablesOfAllInstancesAndObjectsFollowTheRoomChange)
{
    // Each stage writes its number to "mark" of all instances, in the room running then.
    struct Stage
    {
        int32_t room;
        const char* marks;
        std::vector<int32_t> elsewhere; // ids of the room not running
    } stages[] = {
        {kFirst, "a1=1 a2=1 b1=1", {kA3, kB2}},
        {kSecond, "a1=1 a2=1 b1=1 a3=2 b2=2", {kA1, kA2, kB1}},
        {kFirst, "a1=3 a2=3 b1=3 a3=2 b2=2", {kA3, kB2}},
    };
    for (int stage = 0; stage < 3; ++stage)
    {
        const Stage& s = stages[stage];
        SCOPED_TRACE(stage);
        if (Current_Room != s.room) ChangeRoom(s.room);
        const int32_t mark = VarId("mark");
        TestValue number = Real(stage + 1);
        EXPECT_TRUE(QXKSC_Variable_SetValue(-3, mark, ARRAY_INDEX_NONE, &number.v));
        // The ids of the other room reach nothing: written by neither form, read as not found.
        for (int32_t id : s.elsewhere)
        {
            TestValue stray = Real(99);
            EXPECT_TRUE(QXKSC_Variable_SetValue(id, mark, ARRAY_INDEX_NONE, &stray.v));
            EXPECT_EQ(Raised([&] { Variable_SetValue(id, mark, ARRAY_INDEX_NONE, &stray.v); }),
                      "Unable to find any instance for object index '" + std::to_string(id) + "'");
            EXPECT_EQ(Read(false, id, "mark"), -1);
            EXPECT_TRUE(g_fInstanceNotFound);
        }
        EXPECT_EQ(Holding("mark"), s.marks);
        EXPECT_EQ(Read(false, -3, "mark"), stage + 1) << "the first instance of the running room";
        EXPECT_EQ(Read(true, -3, "mark"), stage + 1) << "the last one of the running room";
        EXPECT_EQ(Read(false, kB, "mark"), stage + 1) << "the object's instance in the running room";
    }
}

TEST_F(RoomTargets, WithBlocksFollowTheRoomChange)
{
    // Self is the running room's first placed instance.
    struct Stage
    {
        int32_t room;
        int32_t self;
        const char* all;
        const char* objectA;
        const char* byIdA1;
    } stages[] = {
        {kFirst, kA1, "b1 a2 a1", "a2 a1", "a1"},
        {kSecond, kA3, "b2 a3", "a3", ""},
        {kFirst, kA1, "b1 a2 a1", "a2 a1", "a1"},
    };
    for (int stage = 0; stage < 3; ++stage)
    {
        const Stage& s = stages[stage];
        SCOPED_TRACE(stage);
        if (Current_Room != s.room) ChangeRoom(s.room);
        CInstance* self = Known(s.self);
        EXPECT_EQ(Visits(self, -3), s.all);
        EXPECT_EQ(Visits(self, kA), s.objectA);
        EXPECT_EQ(Visits(self, kA1), s.byIdA1);
    }

    // The target list of all instances: a null first entry, then the targets in the room's order
    // but the last, which is self at once; the cursor past the end.
    CInstance* self = Known(kA1);
    CInstance* other = nullptr;
    SWithIterator iterator{};
    ASSERT_EQ(QXKSC_NewWithIterator(&iterator, &self, &other, Real(-3).v), 3);
    EXPECT_EQ(Names({iterator.list[0], iterator.list[1], iterator.list[2]}), "null a1 a2");
    EXPECT_EQ(iterator.cursor, iterator.list + 3);
    EXPECT_EQ(self, Known(kB1));
    EXPECT_EQ(other, Known(kA1));
    QXKSC_DeleteWithIterator(&iterator, &self, &other);
    EXPECT_EQ(iterator.list, nullptr);
    EXPECT_EQ(self, Known(kA1));
    EXPECT_EQ(other, nullptr);
}

TEST_F(RoomTargets, InstancesActivatedOrDeactivatedDuringAStep)
{
    // b1 is deactivated in an earlier frame (the step's list update parks it); in the next step,
    // a1's step event deactivates a2 and activates b1, then runs the probes. Both stay pending
    // until the list update after the step phase: a2 is still in the lists but no longer counts
    // there, b1 is still outside them, reached only through the pending list, where searched.
    Known(kB1)->SetDeactivated(true);
    g_InstanceActivateDeactive.AddUnique(Known(kB1));
    Frame();
    ASSERT_EQ(Known(kB1)->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST, INSTANCE_IN_DEACTIVE_LIST);

    // A write of a fresh variable through one form, or a with block; the instances written or
    // visited.
    auto write = [this](bool compiled, int32_t target)
    {
        return [this, compiled, target](const std::string& tag)
        {
            const std::string name = "v" + tag;
            TestValue one = Real(1);
            const std::string raised = Raised(
                [&]
                {
                    if (compiled)
                        QXKSC_Variable_SetValue(target, VarId(name), ARRAY_INDEX_NONE, &one.v);
                    else
                        Variable_SetValue(target, VarId(name), ARRAY_INDEX_NONE, &one.v);
                });
            return raised.empty() ? Holding(name) : raised;
        };
    };
    auto with = [this](double target)
    { return [this, target](const std::string&) { return Visits(Known(kA1), target); }; };
    // The built-in "id" read by the engine form, or "not found".
    auto read = [](int32_t target)
    {
        return [target](const std::string&)
        {
            TestValue value;
            const bool found = Variable_GetValue(target, Variable_BuiltIn_Find("id"), ARRAY_INDEX_NONE,
                                                 &value.v, false, false);
            return found ? std::to_string(int32_t(REAL_RValue_Ex(&value.v))) : std::string("not found");
        };
    };
    struct Probe
    {
        const char* name;
        std::function<std::string(const std::string&)> run;
        const char* during;
        const char* after;
    } probes[] = {
        {"compiled write to all", write(true, -3), "a1=1", "a1=1 b1=1"},
        {"engine write to all", write(false, -3), "a1=1", "a1=1 b1=1"},
        {"compiled write to oA", write(true, kA), "a1=1", "a1=1"},
        // The compiled-code form searches the type-change list only, not the activation list.
        {"compiled write to oB", write(true, kB), "", "b1=1"},
        {"engine write to oB", write(false, kB), "b1=1", "b1=1"},
        {"compiled write to a2's id", write(true, kA2), "a2=1", "a2=1"},
        {"engine write to a2's id", write(false, kA2), "a2=1", "a2=1"},
        {"engine read of a2's id", read(kA2), "100002", "100002"},
        {"with all", with(-3), "a1", "b1 a1"},
        {"with oA", with(kA), "a1", "a1"},
        {"with oB", with(kB), "b1", "b1"},
        {"with a2's id", with(kA2), "", ""},
        {"with b1's id", with(kB1), "b1", "b1"},
    };
    std::vector<std::string> during;
    g_traceBodies[kStepRow] = [&](CInstance* self, CInstance*)
    {
        if (self->m_ID != kA1 || !during.empty()) return;
        Known(kA2)->SetDeactivated(true);
        g_InstanceActivateDeactive.AddUnique(Known(kA2));
        Known(kB1)->SetDeactivated(false);
        g_InstanceActivateDeactive.AddUnique(Known(kB1));
        for (size_t i = 0; i < std::size(probes); ++i)
            during.push_back(probes[i].run("d" + std::to_string(i)));
    };
    Frame();
    g_traceBodies[kStepRow] = nullptr;
    ASSERT_EQ(during.size(), std::size(probes));
    for (size_t i = 0; i < std::size(probes); ++i)
    {
        SCOPED_TRACE(probes[i].name);
        EXPECT_EQ(during[i], probes[i].during) << "during the step";
        EXPECT_EQ(probes[i].run("a" + std::to_string(i)), probes[i].after) << "after the step";
    }
}

TEST_F(RoomTargets, AfterTheRunAllInstancesIsNothing)
{
    runner.End();
    ASSERT_EQ(Run_Room, nullptr);
    TestValue one = Real(1);
    EXPECT_EQ(Raised(
                  [&]
                  {
                      EXPECT_TRUE(QXKSC_Variable_SetValue(-3, VarId("mark"), ARRAY_INDEX_NONE, &one.v));
                      EXPECT_FALSE(Variable_SetValue(-3, VarId("mark"), ARRAY_INDEX_NONE, &one.v));
                      EXPECT_EQ(Read(false, -3, "mark"), -1);
                      EXPECT_EQ(Read(true, -3, "mark"), -1);
                  }),
              "");
    EXPECT_EQ(Visits(nullptr, -3), "");
}
} // namespace
