// Whole-game-state saves of a running packer-built game: a loaded save replays the steps after it
// exactly; layer ids and names come back and every element is found by its new id; damaged or
// foreign records are refused with one line and leave the world as it was; queueing and the file
// form.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Files/Buffer/BufferTable.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_LoadSave.h"
#include "SaveWorld.h"

using namespace save_world;

namespace
{
// A new grow buffer (alignment `alignment`) holding the game saved now, or -1.
int32_t SaveNow(int alignment = 1)
{
    const int32_t index = CreateBuffer(1024, eBuffer_Format_Grow, alignment);
    EXPECT_TRUE(Command_SaveGame(index));
    return index;
}

class SaveGame : public SaveGameWorld
{
};
} // namespace

// Saved between frames 10 and 11 and run to frame 20, the world is the world that loading the
// save and running 10 frames gives; with the buffer aligned to 8 as well.
TEST_F(SaveGame, ALoadedSaveReplaysTheStepsAfterIt)
{
    ASSERT_EQ(Frames(10), 10);
    ASSERT_EQ(Current_Room, kMainRoom);
    const int32_t packed = SaveNow(1);
    const int32_t aligned = SaveNow(8);
    ASSERT_EQ(Frames(10), 10);
    const std::string expected = WorldText();
    ASSERT_NE(expected.find("dynamic 1"), std::string::npos) << expected;
    ASSERT_NE(expected.find("deactivated 1"), std::string::npos) << expected;

    for (int32_t buffer : {packed, aligned})
    {
        ASSERT_TRUE(Command_LoadGame(buffer));
        ASSERT_EQ(Frames(10), 10);
        EXPECT_EQ(WorldText(), expected);
    }
    EXPECT_EQ(m_runner.debug.text.find("WARNING"), std::string::npos) << m_runner.debug.text;
}
