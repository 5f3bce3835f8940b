// The input path through the real shell on SDL's offscreen video (the runner's twin), against
// the same in process on the null host: input posted to SDL's queue gives the same engine input
// state as the same input queued on the null host; a recording made in process from queued input
// ("-record") played back by the twin ("-playback") gives the same input events at the same
// frames, the same world hashes and the same end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Record.h"
#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "support/InputScenario.h"
#include "support/QueuedInput.h"
#include "support/RunnerHarness.h"
#include "support/RunnerProcess.h"
#include "support/SpritePictures.h"
#include "support/OneObjectGame.h"

namespace input_twin
{
using namespace InputScenario;

std::string InputGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Input";
    header.roomOrder = {0};
    header.width = 640;
    header.height = 480;
    Pack_Header(file, header);
    Pack_NoCode(file);
    PackSprite block;
    block.name = "sBlock";
    block.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    Pack_Sprites(file, {block});
    PackObject player =
        Obj("oPlayer", -1,
            {Ev(EVENT_KEYBOARD, 37, kLeft), Ev(EVENT_KEYBOARD, 39, kRight),
             Ev(EVENT_MOUSE, EVENT_MOUSE_LEFT_PRESS, kClicked), Ev(EVENT_KEYPRESS, 1, kReport),
             Ev(EVENT_KEYRELEASE, 65, kReport), Ev(EVENT_MOUSE, EVENT_MOUSE_ENTER, kReport),
             Ev(EVENT_MOUSE, EVENT_MOUSE_LEAVE, kReport), Ev(EVENT_MOUSE, 53, kReport),
             Ev(EVENT_MOUSE, EVENT_MOUSE_WHEEL_UP, kReport)});
    player.sprite = 0;
    Pack_Objects(file, {player, Obj("oController", -1, {Ev(EVENT_STEP, 0, kEachFrame)})}, 17);
    PackRoom room;
    room.name = "rmInput";
    room.width = 640;
    room.height = 480;
    room.instances = {Placed(0, kPlayerId, 100, 100), Placed(1, kControllerId)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {kPlayerId, kControllerId})};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    const std::vector<uint8_t> bytes = file.Build();
    return std::string(bytes.begin(), bytes.end());
}

// What reaches the window before frame n (counted from 1).
void InputBefore(int frame)
{
    using namespace QueuedInput;
    switch (frame)
    {
    case 2:
        Type(0, "a");
        break;
    case 3:
        KeyDown(124);
        break;
    case 8:
        KeyUp(124);
        Move(120, 108);
        break;
    case 12:
        Press(1, 120, 108);
        break;
    case 14:
        Release(1, 120, 108);
        KeyDown(123);
        break;
    case 20:
        KeyUp(123);
        Wheel(1);
        break;
    case 25:
        Type(49, " ");
        break;
    case 28:
        Move(300, 300);
        break;
    default:
        break;
    }
}

// A game whose one instance runs row 0 as its step event (the twin's scenario step).
std::string SteppingGame()
{
    OneObjectGame game;
    game.header.projectName = "Tables";
    game.header.width = 640;
    game.header.height = 480;
    game.object = Obj("oStepper", -1, {Ev(EVENT_STEP, 0, 0)});
    game.room.name = "rmTables";
    game.room.width = 640;
    game.room.height = 480;
    const std::vector<uint8_t> bytes = game.Build();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> TwinLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("twin: ", 0) == 0) lines.push_back(line.substr(6));
    return lines;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(InputTwin, SdlGivesTheSameInputStateAsTheNullHost)
{
    QueuedInput::Reset();
    IO_Init();
    PostTableInput(Host_PostInput);
    QueuedInput::Pump();
    IO_Start_Step();
    const std::string expected = DescribeInput();
    // The control-click is held as the right button: control was down when the button went down,
    // although it is up by the time the events are read.
    ASSERT_NE(expected.find("buttons held 1 2\n"), std::string::npos) << expected;
    IO_Quit();
    QueuedInput::Reset();
    IO_Clear();

    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame());
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=tables"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(TwinLines(ran.out), Lines(expected)) << ran.out;
}

TEST(InputTwin, ARecordingPlaysBackWithTheSameEventsAndWorld)
{
    TempFolder folder;
    folder.WriteFile("game.ios", InputGame());
    const std::string recording = folder / "run.rec";

    std::vector<std::string> recorded;
    int frames = 0;
    {
        TraceCodeTable table;
        Install([&](const std::string& line) { recorded.push_back(line); });
        RunnerHarness runner(table.Record());
        runner.arguments = {"-record", recording};
        const std::string game = InputGame();
        ASSERT_TRUE(runner.Start(std::vector<uint8_t>(game.begin(), game.end()))) << runner.debug.text;
        Graphics_SetDeviceSize(640, 480);
        while (runner.Running() && frames < 100)
        {
            InputBefore(++frames);
            runner.Frames(1);
        }
        Graphics_SetDeviceSize(0, 0);
    }
    // Frame numbers start at 0: the step of frame kFrames (the last) is the run's kFrames + 1st.
    ASSERT_EQ(frames, int(kFrames) + 1);
    EXPECT_EQ(ReadWholeFile(recording).size(), size_t(frames) * kInputRecordBytes);
    // Keys, the click and the wheel reached the game while recording.
    const std::string all = [&]
    {
        std::string text;
        for (const std::string& line : recorded)
            text += line + "\n";
        return text;
    }();
    for (const char* seen :
         {" 9 1\n", " 10 65\n", " 6 4\n", " 6 53\n", " 6 10\n", " 6 11\n", " 6 60\n", " 5 39\n", " 5 37\n"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen << " in\n" << all;

    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios", "-playback", recording};
    run.environment = {"QX_TWIN=input"};
    run.watchFile = folder / "never";
    const ProcessOutcome ran = RunProcess(QX_BIN_DIR "/runner_twin", run, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(TwinLines(ran.out), recorded) << ran.out;
}
} // namespace input_twin
