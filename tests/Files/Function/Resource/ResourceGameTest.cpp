// The packer-built game run through start-up and the frame loop, its controller calling the
// resource built-ins through the call gate as compiled code does. Its Room Start event looks a
// script up by name, runs another with three arguments, gives itself a new timeline whose moment
// runs a script, hides a type and places an instance of it in the second room; its steps read
// the tags and change room. The trace shows the timeline's script at its step, and the placed
// instance starts invisible in the second room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ScriptArguments.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "ResourceWorld.h"

using namespace ResourceFixtures;

namespace
{
double Number(const QXRValue& value)
{
    return KIND_RValue(&value) == VALUE_REAL || KIND_RValue(&value) == VALUE_BOOL ? value.val : -999;
}

std::string Joined(const QXRValue& value)
{
    if (KIND_RValue(&value) != VALUE_ARRAY) return "<not an array>";
    std::string out;
    for (int32_t i = 0; i < Array_GetLength(value.pArray); ++i)
        out += std::string(i ? "," : "") + RValue_Text(Array_GetEntry(value.pArray, i));
    return out;
}

void SetBuiltIn(CInstance* self, const char* name, double number)
{
    RValue value{};
    value.kind = VALUE_REAL;
    value.val = number;
    EXPECT_TRUE(Variable_SetValue_Direct(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value));
}

class ResourceGame : public ResourceWorld
{
protected:
    void Script() override
    {
        auto log = [this](const std::string& line) { run.push_back(line); };
        g_traceBodies[kRowRoomStart] = [this, log](CInstance* self, CInstance*)
        {
            log("room start " + std::to_string(Current_Room));
            if (Current_Room != rmFirst) return;
            const double third = Number(Gate(self, "asset_get_index", {Str("scrThree")}));
            const double first = Number(Gate(self, "asset_get_index", {Str("scrFirst")}));
            Gate(self, "script_execute", {Real(first), Real(1), Real(2)});
            const double timeline = Number(Gate(self, "timeline_add"));
            Gate(self, "timeline_moment_add_script", {Real(timeline), Real(2), Real(third)});
            SetBuiltIn(self, "timeline_index", timeline);
            SetBuiltIn(self, "timeline_running", 1);
            Gate(self, "object_set_visible", {Real(oLoner), Bool(0)});
            placed = int32_t(
                Number(Gate(self, "room_instance_add", {Real(rmSecond), Real(50), Real(60), Real(oLoner)})));
        };
        g_traceBodies[kRowScriptFirst] = [log](CInstance*, CInstance*)
        { log("scrFirst sees " + std::to_string(g_ArgumentCount)); };
        g_traceBodies[kRowScriptThree] = [log](CInstance*, CInstance*)
        { log("scrThree at frame " + std::to_string(g_GlobalGameFrame)); };
        g_traceBodies[kRowStep] = [this, log](CInstance* self, CInstance*)
        {
            log("step " + std::to_string(g_GlobalGameFrame));
            if (g_GlobalGameFrame == 0)
            {
                tagsByName = Joined(Gate(self, "asset_get_tags", {Str("sShared")}));
                tagsByIndex = Joined(Gate(self, "asset_get_tags", {Real(sShared), Real(eAssetType_Sprite)}));
            }
            if (g_GlobalGameFrame == 4) Gate(self, "room_goto", {Real(rmSecond)});
        };
    }

    std::vector<std::string> run;
    std::string tagsByName, tagsByIndex;
    int32_t placed = -1;
};
} // namespace

TEST_F(ResourceGame, TheControllerDrivesScriptsATimelineAndTheSecondRoom)
{
    // Start-up already ran the first room's Room Start.
    g_GlobalGameFrame = 0;
    for (int frame = 0; frame < 6 && runner->Running(); ++frame)
        runner->Frames(1);

    // The timeline's moment at 2 runs in frame 2, in the timeline phase before the Step events.
    const std::vector<std::string> expected = {"room start 0",        "scrFirst sees 2", "step 0", "step 1",
                                               "scrThree at frame 2", "step 2",          "step 3", "step 4",
                                               "room start 1",        "step 5"};
    std::string got, want;
    for (const std::string& line : run)
        got += line + "\n";
    for (const std::string& line : expected)
        want += line + "\n";
    EXPECT_EQ(got, want);
    EXPECT_EQ(tagsByName, "green,round");
    EXPECT_EQ(tagsByIndex, tagsByName);

    ASSERT_EQ(Current_Room, rmSecond);
    CInstance* instance = CInstance::Find(placed);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_pObject, Object_GetType(oLoner));
    EXPECT_EQ(instance->m_x, 50);
    EXPECT_FALSE(instance->m_InstFlags & INSTANCE_VISIBLE);
}
