// The save and load rows over a running game: the file and buffer forms round-trip (a load and
// the steps after it give the world the steps after the save gave), and the load rows' warning
// lines.
#include <gtest/gtest.h>

#include "Files/Buffer/BufferTable.h"
#include "Files/Run/Run_LoadSave.h"
#include "SaveWorld.h"
#include "support/RowCall.h"

using namespace save_world;

namespace
{
class GameSaveRows : public SaveGameWorld
{
};
} // namespace

TEST_F(GameSaveRows, FileAndBufferFormsRoundTrip)
{
    ASSERT_EQ(Frames(10), 10);
    Do("game_save", {Str("rows.sav")});
    const int32_t buffer = CreateBuffer(1024, eBuffer_Format_Grow, 1);
    Do("game_save_buffer", {Real(buffer)});
    ASSERT_EQ(Frames(6), 6);
    const std::string expected = WorldText();

    Do("game_load", {Str("rows.sav")});
    ASSERT_EQ(Frames(6), 6);
    EXPECT_EQ(WorldText(), expected);
    Do("game_load_buffer", {Real(buffer)});
    ASSERT_EQ(Frames(6), 6);
    EXPECT_EQ(WorldText(), expected);
    EXPECT_EQ(m_runner.debug.text.find("WARNING"), std::string::npos) << m_runner.debug.text;
    FreeIBuffer(buffer);
}

TEST_F(GameSaveRows, WarningLines)
{
    ASSERT_EQ(Frames(4), 4);
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"game_load", {Str("nowhere.sav")}, "WARNING: Game load failed,  not found\n"},
        {"game_load_buffer", {Real(77)}, "WARNING: No buffer available for 77\n"},
        {"game_save_buffer", {Real(77)}, ""},
    };
    for (const Case& c : cases)
    {
        m_runner.debug.text.clear();
        Do(c.row, c.args);
        EXPECT_EQ(m_runner.debug.text, c.line) << c.row;
    }
    Do("game_save", {Str("twice.sav")});
    Do("game_load", {Str("twice.sav")});
    m_runner.debug.text.clear();
    Do("game_load", {Str("twice.sav")});
    EXPECT_EQ(m_runner.debug.text, "WARNING: Load game being ignored due to load game already queued\n");
    LoadSave_ClearQueue();
}
