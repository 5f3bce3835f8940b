// The profiler in a running game: with profiling on, the frame loop's sections, the step's
// phases and the object's compiled step event appear as nodes of the call tree.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Files/Code/QXKSC.h"
#include "Files/Debug/Profiler.h"
#include "support/ObjectFile.h"
#include "support/OneObjectGame.h"
#include "support/RunnerHarness.h"

namespace
{
VariableRef* g_noVariables[] = {nullptr};
BuiltinFunctionRef* g_noFunctions[] = {nullptr};

QXRValue& StepEvent(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oTimed_Step_0", self);
    return result;
}

CompiledCodeEntry g_rows[] = {{"ksc_Object_oTimed_Step_0", StepEvent, nullptr}};

uint32_t Section(int32_t id)
{
    return uint32_t(kProfileSection) << 28 | uint32_t(id);
}

// (parent key, child key) of every link in the tree.
std::set<std::pair<uint32_t, uint32_t>> Links()
{
    std::set<std::pair<uint32_t, uint32_t>> links;
    const std::vector<ProfileNode>& nodes = g_Profiler.m_nodes;
    for (const ProfileNode& parent : nodes)
        for (int32_t child = parent.firstChild; child >= 0; child = nodes[size_t(child)].nextSibling)
            links.emplace(parent.key, nodes[size_t(child)].key);
    return links;
}
} // namespace

TEST(ProfilerRun, TheFrameLoopShowsItsSections)
{
    const SLLVMVars code{nullptr, 0, 0, 0, 1, g_noVariables, g_noFunctions, g_rows, &SQXStackTrace::s_pStart};
    OneObjectGame game;
    game.object = Obj("oTimed", -1, {Ev(3, 0, 0)});
    game.room.name = "rm_timed";
    RunnerHarness runner(code);
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    g_Profiler.Enable(true); // as a debugger's ping does
    EXPECT_EQ(runner.Frames(3), 3);
    EXPECT_EQ(g_Profiler.m_frameCount, 3);

    const auto links = Links();
    for (int32_t id : {kSectionSoundTick, kSectionStartFrame, kSectionDoAStep, kSectionEndFrame})
        EXPECT_TRUE(links.count({0u, Section(id)})) << "frame section " << id;
    for (int32_t id : {kSectionHandleStep, kSectionUpdateActiveLists, kSectionHandleAlarm,
                       kSectionHandleMouse, kSectionHandleInstanceMovement, kSectionHandleOther,
                       kSectionHandleCollision, kSectionParticleUpdate, kSectionDrawRoom})
        EXPECT_TRUE(links.count({Section(kSectionDoAStep), Section(id)})) << "step section " << id;
    EXPECT_TRUE(links.count({Section(kSectionDrawRoom), Section(kSectionDrawTheRoom)}));
    // The step event's code block (code index 0) under a step phase.
    EXPECT_TRUE(links.count({Section(kSectionHandleStep), uint32_t(kProfileCode) << 28}));
    runner.End();
}
