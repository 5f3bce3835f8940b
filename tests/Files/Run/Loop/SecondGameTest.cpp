// A second game started in the same process numbers its layers, layer elements and variable names
// as the first did: element ids from 0, run-time layer ids just above the game's own largest layer
// id, names from the start of the flat list; lists only its own code blocks; and saves render
// states from the bottom of the stack, as the first did. The first game's names and collision tree
// end with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Code/VariableNames.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
// One room: layers 3 and 7, three instances on them.
std::vector<uint8_t> LayeredGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "SecondGame";
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file, {Obj("oThing")}, 17);
    PackRoom room;
    room.name = "rm";
    room.instances = {Placed(0, 100001), Placed(0, 100002), Placed(0, 100003)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Front", 3, 0, {100001, 100002}),
                                         InstanceLayer("Back", 7, 10, {100003})};
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// The running room's layer and element ids ("layer: element element ..."), then the id the next
// layer made at run time gets.
std::string Ids()
{
    std::string out;
    for (CLayer* layer = Run_Room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
    {
        out += std::to_string(layer->m_id) + ":";
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
            out += " " + std::to_string(element->m_id);
        out += "\n";
    }
    return out + "next layer " + std::to_string(CLayerManager::NextLayerID());
}

// Plays the game for a frame and ends it; the ids it used.
std::string Played()
{
    TraceCodeTable code;
    RunnerHarness runner(code.Record());
    if (!runner.Start(LayeredGame()))
    {
        ADD_FAILURE() << runner.debug.text;
        return "";
    }
    runner.Frames(1);
    const std::string ids = Ids();
    runner.End();
    return ids;
}

// The id the flat variable-name list gives `name`, asked while the game runs.
int32_t VariableIdIn(const char* name)
{
    TraceCodeTable code;
    RunnerHarness runner(code.Record());
    if (!runner.Start(LayeredGame()))
    {
        ADD_FAILURE() << runner.debug.text;
        return -1;
    }
    const int32_t id = Code_Variable_Find(name);
    runner.End();
    return id;
}
// The depth of the render-state save stack while the game runs.
int StateDepthIn()
{
    TraceCodeTable code;
    RunnerHarness runner(code.Record());
    if (!runner.Start(LayeredGame()))
    {
        ADD_FAILURE() << runner.debug.text;
        return -1;
    }
    runner.Frames(1);
    const int depth = g_States.Depth();
    runner.End();
    return depth;
}

// The names on the list of all code blocks while a bytecode game runs whose placed instance has
// creation code (entry "made"), and how many blocks are left on it once the game has ended.
std::vector<std::string> CodeBlockNames(int32_t& leftAtEnd)
{
    TraceCodeTable code;
    RunnerHarness runner(code.Record());
    BytecodeGameSpec spec;
    spec.entries = {{"made", 0, "push.i 1\npop.v.i self.made\n"}};
    spec.creationCode = 0;
    if (!runner.Start(BytecodeGame(spec)))
    {
        ADD_FAILURE() << runner.debug.text;
        return {};
    }
    runner.Frames(1);
    std::vector<std::string> names;
    for (const CCode* block = g_pFirstCode; block; block = block->m_pNext)
        names.emplace_back(block->m_name ? block->m_name : "(none)");
    runner.End();
    leftAtEnd = g_TotalCodeBlocks;
    return names;
}
} // namespace

TEST(SecondGame, ListsOnlyItsOwnCodeBlocks)
{
    // Blocks of the first game left on the list name its data file, freed at its end: the second
    // game's walk would read freed memory.
    int32_t left = -1;
    const std::vector<std::string> first = CodeBlockNames(left);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(std::count(first.begin(), first.end(), "made"), 2) << "the script's block and the instance's";
    EXPECT_EQ(CodeBlockNames(left), first);
    EXPECT_EQ(left, 0);
}

TEST(SecondGame, NumbersLayersAndElementsAsTheFirstDid)
{
    const std::string first = Played();
    EXPECT_EQ(Played(), first);
    EXPECT_EQ(first.substr(first.rfind('\n') + 1), "next layer 8");
}

TEST(SecondGame, NumbersVariableNamesAsTheFirstDid)
{
    const int32_t first = VariableIdIn("onlyTheFirstGamesVariable");
    EXPECT_EQ(VariableIdIn("onlyTheSecondGamesVariable"), first);
}

TEST(SecondGame, SavesRenderStatesFromTheBottomAsTheFirstDid)
{
    // The start-up saves one slot; left on the stack, every game after the first started a slot
    // higher, until saving found the stack full.
    const int first = StateDepthIn();
    EXPECT_EQ(StateDepthIn(), first);
}

TEST(SecondGame, FindsNothingOfTheFirstGameOnceItEnded)
{
    // Every load registers its own names and every room makes its collision tree: kept past the
    // game's end, names piled up game after game, and the tree was one the rooms' ends rebuilt.
    TraceCodeTable code;
    RunnerHarness runner(code.Record());
    BytecodeGameSpec spec;
    spec.entries = {{"made", 0, "push.i 1\npop.v.i self.made\n"}};
    ASSERT_TRUE(runner.Start(BytecodeGame(spec))) << runner.debug.text;
    EXPECT_GE(Code_Variable_Find_Slot_From_Name(nullptr, "made"), 0);
    EXPECT_TRUE(CollisionTreeExists());
    runner.End();
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "made"), -1);
    EXPECT_FALSE(CollisionTreeExists());
}
