// The keyboard, mouse and gamepad rows in a running game: a compiled step event traces the key,
// button and wheel tests each step while input is queued and recorded ("-record"); a second run
// plays the recording back ("-playback") with nothing queued and traces the same lines. A third
// run follows a virtual pad's press, mapped through a line of the bundle's mapping file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Main.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/QueuedInput.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"
#include "support/OneObjectGame.h"

namespace
{
constexpr int64_t kLastFrame = 14;
constexpr int32_t kKeyA = 65, kPositionA = 0, kPositionSpace = 49;
constexpr double kPadFace1 = 32769;

// One instance whose step event is compiled row 0.
std::vector<uint8_t> SteppingGame()
{
    OneObjectGame game;
    game.header.projectName = "Interaction";
    game.header.width = 640;
    game.header.height = 480;
    game.object = Obj("oWatcher", -1, {Ev(EVENT_STEP, 0, 0)});
    game.room.name = "rm_interaction";
    game.room.width = 640;
    game.room.height = 480;
    return game.Build();
}

double Call(CInstance* self, const char* name, std::vector<TestValue> args = {})
{
    return Gate(self, name, args).val;
}

// The step's view of the input: A held, pressed, released (and the compiled entry's held), any
// key held and pressed, no key held, left pressed, wheel up. The game ends itself after kLastFrame.
void TraceKeys(std::vector<std::string>& lines, CInstance* self)
{
    char line[96];
    std::snprintf(line, sizeof line, "%lld A%.0f%.0f%.0f%d any%.0f%.0f none%.0f left%.0f wheel%.0f",
                  static_cast<long long>(lines.size()), Call(self, "keyboard_check", {Real(kKeyA)}),
                  Call(self, "keyboard_check_pressed", {Real(kKeyA)}),
                  Call(self, "keyboard_check_released", {Real(kKeyA)}), QXKSC_keyboard_check(kKeyA) ? 1 : 0,
                  Call(self, "keyboard_check", {Real(1)}), Call(self, "keyboard_check_pressed", {Real(1)}),
                  Call(self, "keyboard_check", {Real(0)}),
                  Call(self, "mouse_check_button_pressed", {Real(1)}), Call(self, "mouse_wheel_up"));
    lines.push_back(line);
    if (int64_t(lines.size()) > kLastFrame) New_Room = ROOM_END_GAME;
}

// What reaches the window before frame n (counted from 1).
void InputBefore(int frame)
{
    using namespace QueuedInput;
    switch (frame)
    {
    case 3:
        KeyDown(kPositionA);
        break;
    case 5:
        KeyUp(kPositionA);
        break;
    case 7:
        Press(1, 10, 10);
        break;
    case 9:
        Release(1, 10, 10);
        Wheel(1);
        break;
    case 11:
        Type(kPositionSpace, " ");
        break;
    default:
        break;
    }
}

// Runs the game to its end; `before` runs ahead of each frame.
std::vector<std::string> RunGame(const std::vector<std::string>& arguments, void (*before)(int))
{
    std::vector<std::string> lines;
    TraceCodeTable code;
    g_traceBodies[0] = [&](CInstance* self, CInstance*) { TraceKeys(lines, self); };
    RunnerHarness runner(code.Record());
    runner.arguments = arguments;
    EXPECT_TRUE(runner.Start(SteppingGame())) << runner.debug.text;
    for (int frame = 1; runner.Running() && frame < 100; ++frame)
    {
        if (before) before(frame);
        runner.Frames(1);
    }
    return lines;
}
} // namespace

TEST(InteractionGame, AStepTracesKeysButtonsAndTheWheelAndAPlaybackTracesTheSame)
{
    QueuedInput::Reset();
    TempFolder folder;
    const std::string recording = folder / "input.rec";
    const std::vector<std::string> recorded = RunGame({"-record", recording}, InputBefore);
    // Input queued before frame n shows in the step of frame n - 1 (counted from 0): A held over
    // two steps, the left button, the wheel, and a space typed within one step (pressed, never held).
    const std::vector<std::string> expected = {
        "0 A0000 any00 none1 left0 wheel0",  "1 A0000 any00 none1 left0 wheel0",
        "2 A1101 any11 none0 left0 wheel0",  "3 A1001 any10 none0 left0 wheel0",
        "4 A0010 any00 none1 left0 wheel0",  "5 A0000 any00 none1 left0 wheel0",
        "6 A0000 any00 none1 left1 wheel0",  "7 A0000 any00 none1 left0 wheel0",
        "8 A0000 any00 none1 left0 wheel1",  "9 A0000 any00 none1 left0 wheel0",
        "10 A0000 any01 none1 left0 wheel0", "11 A0000 any00 none1 left0 wheel0",
        "12 A0000 any00 none1 left0 wheel0", "13 A0000 any00 none1 left0 wheel0",
        "14 A0000 any00 none1 left0 wheel0",
    };
    EXPECT_EQ(recorded, expected);

    QueuedInput::Reset();
    EXPECT_EQ(RunGame({"-playback", recording}, nullptr), recorded) << "the recording replays every step";
}

TEST(InteractionGame, AVirtualPadsPressIsSeenForOneStep)
{
    Shell_InstallGamepadHost();
    g_GamepadHostHooks.libraryFolder = [] { return std::string("/nonexistent"); };
    HostJoystick pad;
    pad.name = "Bundle Pad";
    const uint8_t guid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x11, 0x22, 0, 0, 1, 0, 0, 0};
    std::copy(guid, guid + 16, pad.guid);
    pad.buttons.assign(4, 0);
    const int32_t stick = Host_AttachVirtualJoystick(pad);

    std::vector<std::string> lines;
    {
        TraceCodeTable code;
        g_traceBodies[0] = [&](CInstance* self, CInstance*)
        {
            char line[64];
            std::snprintf(line, sizeof line, "%lld pressed%.0f held%.0f",
                          static_cast<long long>(lines.size()),
                          Call(self, "gamepad_button_check_pressed", {Real(0), Real(kPadFace1)}),
                          Call(self, "gamepad_button_check", {Real(0), Real(kPadFace1)}));
            lines.push_back(line);
            if (lines.size() > 5) New_Room = ROOM_END_GAME;
        };
        RunnerHarness runner(code.Record());
        // The pad's face button 1 is its raw button 2.
        runner.bundle.WriteFile("gamecontrollerdb.txt",
                                "03000000341200001122000001000000,Bundle Pad,a:b2,platform:Linux,\n");
        ASSERT_TRUE(runner.Start(SteppingGame())) << runner.debug.text;
        for (int frame = 1; runner.Running() && frame < 20; ++frame)
        {
            if (frame == 3 || frame == 5)
            {
                pad.buttons[2] = frame == 3;
                Host_SetVirtualJoystick(stick, pad);
            }
            runner.Frames(1);
        }
    }
    Host_DetachVirtualJoystick(stick);
    g_GamepadHostHooks = GamepadHostHooks::Default();
    GamepadMapping_FreeDatabase();
    EXPECT_EQ(lines, (std::vector<std::string>{"0 pressed0 held0", "1 pressed0 held0", "2 pressed1 held1",
                                               "3 pressed0 held1", "4 pressed0 held0", "5 pressed0 held0"}));
}
