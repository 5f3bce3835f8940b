// The "-playback" writer against the runner's own "-record": the same keys, text, clicks and
// wheel, given to a running game as the window system reports them, record the very bytes the
// writer writes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_State.h"
#include "Linux_Runner/Host/Host.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/FakeCompiledCode.h"
#include "support/PlaybackInput.h"
#include "support/QueuedInput.h"
#include "support/RunnerHarness.h"
#include "support/RunnerProcess.h"

namespace
{
constexpr int kFrames = 30;
// Engine keys and their keys' positions on the window system's side.
constexpr int32_t kW = 87, kWPosition = 13, kEscape = 27, kEscapePosition = 53;
constexpr int32_t kControl = 17, kLeftControl = 59, kLeftShift = 56;
constexpr int32_t kHPosition = 4, kIPosition = 34, kSpacePosition = 49, kOnePosition = 18;

// One room, one object: a game for the input layer to run in.
std::vector<uint8_t> QuietGame()
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    header.width = 640;
    header.height = 360;
    Pack_Header(file, header);
    Pack_NoCode(file);
    PackObject object;
    object.name = "oStill";
    Pack_Objects(file, {object}, 17);
    PackRoom room;
    room.name = "rmQuiet";
    room.width = 640;
    room.height = 360;
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// The writer's side.
PlaybackInput WriterInput()
{
    PlaybackInput input;
    input.Hold(1, kW, 3);
    input.KeyDown(3, kEscape); // a second key while W is held
    input.KeyUp(4, kEscape);
    input.Type(6, "Hi !"); // shift around the capital and the sign
    input.Move(11, 100, 50);
    input.Click(12, 120, 60);
    input.Wheel(14, 1);
    input.Wheel(15, -1);
    input.Wheel(16, 1);
    input.Wheel(16, -1); // up and down in one step
    input.Hold(18, kControl, 4);
    input.Click(19, 30, 40); // with control held: the right button
    input.ClearText(24);
    input.Type(25, "1");
    return input;
}

// The same input as the window system gives it, before frame `frame` (from 0).
void QueueBefore(int frame)
{
    using namespace QueuedInput;
    switch (frame)
    {
    case 1:
        KeyDown(kWPosition);
        break;
    case 3:
        KeyDown(kEscapePosition);
        break;
    case 4:
        KeyUp(kWPosition);
        KeyUp(kEscapePosition);
        break;
    case 6:
        KeyDown(kLeftShift, kHostModShift);
        Type(kHPosition, "H", kHostModShift);
        KeyUp(kLeftShift);
        break;
    case 7:
        Type(kIPosition, "i");
        break;
    case 8:
        Type(kSpacePosition, " ");
        break;
    case 9:
        KeyDown(kLeftShift, kHostModShift);
        Type(kOnePosition, "!", kHostModShift);
        KeyUp(kLeftShift);
        break;
    case 11:
        Move(100, 50);
        break;
    case 12:
        Press(1, 120, 60);
        break;
    case 13:
        Release(1, 120, 60);
        break;
    case 14:
    case 16:
        Wheel(1);
        if (frame == 16) Wheel(-1);
        break;
    case 15:
        Wheel(-1);
        break;
    case 18:
        KeyDown(kLeftControl, kHostModControl);
        break;
    case 19:
        Press(1, 30, 40);
        break;
    case 20:
        Release(1, 30, 40);
        break;
    case 22:
        KeyUp(kLeftControl);
        break;
    case 24:
        // What a text editor does each step: keyboard_string = "".
        IO_String_Clear();
        break;
    case 25:
        Type(kOnePosition, "1");
        break;
    default:
        break;
    }
}
} // namespace

TEST(PlaybackInput, WritesTheRecordTheRunnerMakesOfTheSameInput)
{
    // The writer first: it leaves the input tables as a new process has them, so the runner
    // records from that state too.
    TempFolder folder;
    const std::string written = folder / "written.rec";
    ASSERT_TRUE(WriterInput().Write(written, kFrames));
    const std::string recorded = folder / "recorded.rec";
    {
        RunnerHarness runner(*FakeCompiledCode());
        runner.arguments = {"-record", recorded};
        ASSERT_TRUE(runner.Start(QuietGame())) << runner.debug.text;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            QueueBefore(frame);
            ASSERT_EQ(runner.Frames(1), 1);
        }
    }

    const std::string expected = ReadWholeFile(recorded), actual = ReadWholeFile(written);
    ASSERT_EQ(expected.size(), size_t(kFrames) * kInputRecordBytes);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t at = 0; at < expected.size(); ++at)
    {
        if (actual[at] == expected[at]) continue;
        ADD_FAILURE() << "record " << at / kInputRecordBytes << " differs first at byte "
                      << at % kInputRecordBytes << ": " << int(uint8_t(actual[at])) << " written, "
                      << int(uint8_t(expected[at])) << " recorded";
        break;
    }
}

TEST(PlaybackInput, RefusesCharactersAndKeysItCannotType)
{
    PlaybackInput input;
    EXPECT_NONFATAL_FAILURE(input.Type(0, "\t"), "no US key types");
    EXPECT_NONFATAL_FAILURE(input.KeyDown(0, 300), "no key has engine code 300");
    EXPECT_NONFATAL_FAILURE(input.Move(-1, 0, 0), "input at frame -1");
    EXPECT_EQ(input.LastFrame(), -1);
}
