// Gamepads read from the null host's virtual joysticks through their mappings: connection and
// loss as event 75, slots kept from connection to removal, restart, the layouts and the
// translation table; the pad reads with dead zone, thresholds and index flags; and the gamepad
// library, loaded when whole and refused when it lacks an entry point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/Run/Run_Events.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/Shell.h"
#include "support/CaptureConsole.h"
#include "support/PostedEvents.h"
#include "support/ScopedOverride.h"

namespace
{
// GUIDs of the test pads: a whole pad, one without sticks, and one with no mapping.
const uint8_t kWholeGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0, 1, 0, 0, 0};
// Differs from the whole pad in byte 8, 0x79 for 0x78. A mapping line starts with the 16 bytes as
// hex text in this order, so that byte is the "79" in the second line's key.
const uint8_t kSticklessGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x79, 0x56, 0, 0, 1, 0, 0, 0};
// Byte 8 is 0x7a, which no line of kMappings has, so this joystick gets no mapping.
const uint8_t kUnknownGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x7a, 0x56, 0, 0, 1, 0, 0, 0};
// Each entry ties a pad control to a raw input: b9 is button 9, h0.4 the bit 4 of hat 0, a1~ axis
// 1 inverted, -a1 and +a1 its two halves.
const char kMappings[] =
    "03000000341200007856000001000000,Whole Pad,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "back:b6,start:b7,leftstick:b9,rightstick:b10,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1~,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,guide:b8,platform:Linux,\n"
    "03000000341200007956000001000000,Stickless Pad,a:b0,b:b99,dpup:-a1,dpdown:+a1,leftx:a0,"
    "platform:Linux,\n";

// Serves both as the description for attaching and as the base of a later state, so a test must
// give the same counts both times. The defaults cover the whole pad's mapping: b0 to b10, a0 to a5
// and hat 0.
HostJoystick Shape(const char* name, const uint8_t* guid, size_t buttons = 11, size_t axes = 6,
                   size_t hats = 1)
{
    HostJoystick shape;
    shape.name = name;
    std::copy(guid, guid + 16, shape.guid);
    shape.buttons.assign(buttons, 0);
    shape.axes.assign(axes, 0);
    shape.hats.assign(hats, 0);
    return shape;
}

// Unchecked: GamepadInitM must have made the slots, and `slot` must be below msGamePadCount.
VTGamePad& Pad(int32_t slot)
{
    return *VTGamePad::ms_ppGamePads[slot];
}

// "discovered 0" / "lost 1" for each event 75 posted since the last call.
std::vector<std::string> ConnectEvents()
{
    // TakeEvents hands over what is queued, so a second call does not see the same events. An
    // unknown event type goes into the line unchanged and shows up in the failed comparison.
    std::vector<std::string> lines;
    for (const PostedEvent& event : TakeEvents())
    {
        EXPECT_EQ(event.subtype, 75);
        const std::string type = event.values.at("event_type");
        lines.push_back((type == "gamepad discovered" ? "discovered "
                         : type == "gamepad lost"     ? "lost "
                                                      : type) +
                        event.values.at("pad_index"));
    }
    return lines;
}

class GamepadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NullHost_Reset();
        Run_InstallAsyncHooks();
        Shell_InstallGamepadHost();
        // A folder without the library makes GamepadInitM fall back to the host's joysticks. The
        // library tests replace this hook before they start.
        g_GamepadHostHooks.libraryFolder = [] { return std::string("/nonexistent"); };
        // The length leaves out the terminating zero, which sizeof counts.
        SGamepadMapping::CreateFromFileAsString(kMappings, sizeof kMappings - 1);
    }
    void TearDown() override
    {
        // The pads quit first, while the test's hooks and the virtual joysticks are still in
        // place.
        GamepadQuitM();
        GamepadMapping_FreeDatabase();
        HttpRequests_FreeAll();
        g_GamepadHostHooks = GamepadHostHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        NullHost_Reset();
    }

    // Starts in controller mode with the events of the start taken.
    void Start()
    {
        // Four slots exist before a joystick is attached. Taking the events last lets a test's
        // first ConnectEvents show its own pads alone.
        GamepadInitM();
        ASSERT_FALSE(Gamepad_LibraryMode());
        ASSERT_EQ(VTGamePad::msGamePadCount, 4);
        ConnectEvents();
    }

    // Declared before the two overrides that point to it: members are destroyed in reverse order,
    // so the capture outlives them.
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
};

TEST_F(GamepadTest, APadConnectsAndIsLostWithItsIndexAndReadsNothingOnceGone)
{
    Start();
    // rfind with position 0 matches at the start of the text or not at all, which makes it a
    // prefix test. The error text after it comes from the system and is left open.
    EXPECT_EQ(m_console.text.rfind(
                  "Unable to find libQuixalGamepad.so at path /nonexistent/libQuixalGamepad.so. Error ", 0),
              0u)
        << m_console.text;
    EXPECT_NE(m_console.text.find("\nAttempting to set gamepadcount to 4\nGamepadInitM\n"),
              std::string::npos);
    const int32_t id = Host_AttachVirtualJoystick(Shape("Whole Pad", kWholeGuid));
    // Attaching changes the host alone; the slot is filled and the event posted by the next
    // update.
    GamepadUpdateM();
    EXPECT_EQ(ConnectEvents(), std::vector<std::string>{"discovered 0"});
    EXPECT_TRUE(Pad(0).m_connected);
    EXPECT_STREQ(Pad(0).m_deviceId, "Whole Pad");
    EXPECT_STREQ(Pad(0).GetGuid(), "03000000341200007856000001000000");
    EXPECT_EQ(Pad(0).ButtonCount(), 26);
    EXPECT_EQ(Pad(0).AxisCount(), 4);
    GamepadUpdateM();
    EXPECT_TRUE(ConnectEvents().empty()) << "announced once";

    // Gives the pad a pressed button and a pushed stick before it goes, so the zeros read below
    // are values that were cleared and not values never set.
    HostJoystick state = Shape("Whole Pad", kWholeGuid);
    state.buttons[0] = 1;
    state.axes[0] = 20000;
    ASSERT_TRUE(Host_SetVirtualJoystick(id, state));
    GamepadUpdateM();
    ASSERT_TRUE(Host_DetachVirtualJoystick(id));
    GamepadUpdateM();
    EXPECT_EQ(ConnectEvents(), std::vector<std::string>{"lost 0"});
    EXPECT_FALSE(Pad(0).m_connected);
    EXPECT_STREQ(Pad(0).m_deviceId, "");
    EXPECT_EQ(Pad(0).ButtonCount(), 0);
    EXPECT_EQ(Pad(0).AxisCount(), 0);
    EXPECT_EQ(Pad(0).ButtonValue(0), 0);
    EXPECT_EQ(Pad(0).AxisValue(0), 0);
    EXPECT_EQ(TranslateGamepadButtonM(0, 32769), -1);
}

TEST_F(GamepadTest, AJoystickKeepsItsSlotUntilRemovedAndTheRestartAnnouncesEveryPadAgain)
{
    Start();
    const int32_t first = Host_AttachVirtualJoystick(Shape("Whole Pad", kWholeGuid));
    Host_AttachVirtualJoystick(Shape("Stickless Pad", kSticklessGuid));
    GamepadUpdateM();
    EXPECT_EQ(ConnectEvents(), (std::vector<std::string>{"discovered 0", "discovered 1"}));
    Host_DetachVirtualJoystick(first);
    GamepadUpdateM();
    // The loss of slot 0 does not move the second pad: its index stays 1.
    EXPECT_EQ(ConnectEvents(), std::vector<std::string>{"lost 0"});
    EXPECT_STREQ(Pad(1).m_deviceId, "Stickless Pad");
    EXPECT_TRUE(Pad(1).m_connected);
    // A newcomer takes the lowest free slot.
    Host_AttachVirtualJoystick(Shape("Third", kUnknownGuid));
    GamepadUpdateM();
    EXPECT_EQ(ConnectEvents(), std::vector<std::string>{"discovered 0"});
    // Without a mapping the device id is this fixed text, not the joystick's own name.
    EXPECT_STREQ(Pad(0).m_deviceId, "Unrecognised Controller");

    // The restart posts "discovered" for both pads without a "lost" before it, and neither this
    // call nor the next waits for an update.
    GamePadRestart();
    EXPECT_EQ(ConnectEvents(), (std::vector<std::string>{"discovered 0", "discovered 1"}));
    ForgetAllGamePads();
    EXPECT_EQ(ConnectEvents(), (std::vector<std::string>{"lost 0", "lost 1"}));
}

TEST_F(GamepadTest, AMappedJoystickReadsButtonsHatsAndSticksIntoTheLayout)
{
    Start();
    const int32_t id = Host_AttachVirtualJoystick(Shape("Whole Pad", kWholeGuid));
    GamepadUpdateM();
    HostJoystick state = Shape("Whole Pad", kWholeGuid);
    state.buttons[0] = 1;  // a
    state.buttons[6] = 1;  // back
    state.buttons[7] = 1;  // start
    state.buttons[9] = 1;  // left stick
    state.hats[0] = 4 | 8; // down and left
    state.axes[0] = -32768;
    state.axes[1] = 16384; // inverted, then the layout negates it again
    state.axes[2] = 32767; // left trigger, resting at -32768
    // Written out because Shape's 0 is the middle of a trigger's range, not its rest.
    state.axes[5] = -32768;
    state.axes[3] = 3000;
    ASSERT_TRUE(Host_SetVirtualJoystick(id, state));
    GamepadUpdateM();
    VTGamePad& pad = Pad(0);
    // Some controls fill two places: a is at 0 and 11, down at 8 and 18, left at 9 and 19. The
    // ones at 6, 21, 24 and 25 belong to start, back, the left stick and the left trigger.
    const float expected[26] = {1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1};
    for (int32_t i = 0; i < 26; ++i)
        EXPECT_FLOAT_EQ(pad.ButtonValue(i), expected[i]) << "button " << i;
    EXPECT_FLOAT_EQ(pad.AxisValue(0), -1.0f);
    EXPECT_NEAR(pad.AxisValue(1), 16384.0f / 32767.0f, 1e-6);
    // 3000 of 32767 is about 0.09 and comes through unscaled, so no dead zone is in force on a new
    // pad.
    EXPECT_NEAR(pad.AxisValue(2), 3000.0f / 32767.0f, 1e-6);
    EXPECT_FLOAT_EQ(pad.AxisValue(3), 0.0f);
    EXPECT_TRUE(pad.ButtonPressed(TranslateGamepadButtonM(0, 32769)));
    // A second update with the same state turns the press into a hold: pressed and released
    // compare the last two updates, down looks at the latest.
    GamepadUpdateM();
    EXPECT_TRUE(pad.ButtonDown(11));
    EXPECT_FALSE(pad.ButtonPressed(11)) << "held, not pressed again";
    state.buttons[0] = 0;
    Host_SetVirtualJoystick(id, state);
    GamepadUpdateM();
    EXPECT_TRUE(pad.ButtonReleased(11));
}

TEST_F(GamepadTest, TheLayoutDecidesTheTranslation)
{
    Start();
    Host_AttachVirtualJoystick(Shape("Whole Pad", kWholeGuid));
    // Four buttons, two axes and no hat, so the mapping's b99 lies outside what the joystick has.
    const int32_t stickless = Host_AttachVirtualJoystick(Shape("Stickless Pad", kSticklessGuid, 4, 2, 0));
    Host_AttachVirtualJoystick(Shape("Nobody", kUnknownGuid));
    GamepadUpdateM();
    EXPECT_EQ(Pad(1).ButtonCount(), 21);
    EXPECT_EQ(Pad(1).AxisCount(), 0);
    EXPECT_EQ(Pad(2).ButtonCount(), 26) << "an unrecognised controller keeps the counts it was made with";

    // pad, number, translated; 3 holds no pad, 4 is outside the slots.
    const struct
    {
        // Small numbers are taken as indices and come back as they are, even on the unrecognised
        // pad (3 gives 3). From 32769 on the layout decides, and 32785, the first axis number, is
        // no button.
        int32_t pad, number, index;
    } buttons[] = {
        {0, 5, 5},      {0, 32769, 11}, {0, 32772, 14}, {0, 32773, 15}, {0, 32774, 16}, {0, 32775, 21},
        {0, 32776, 22}, {0, 32777, 25}, {0, 32778, 6},  {0, 32779, 24}, {0, 32780, 23}, {0, 32781, 17},
        {0, 32784, 20}, {0, 32785, -1}, {0, 32768, -1}, {1, 32769, 11}, {1, 32775, -1}, {1, 32776, -1},
        {1, 32777, 25}, {2, 32769, -1}, {2, 3, 3},      {3, 32769, -1}, {4, 32769, -1}, {-1, 32769, -1},
    };
    for (const auto& c : buttons)
        EXPECT_EQ(TranslateGamepadButtonM(c.pad, c.number), c.index) << c.pad << " " << c.number;
    const struct
    {
        // The axis numbers 32785 to 32788 stand for indices 0 to 3. The 7 passes through although
        // the pad has four axes: range is not checked here but by the read.
        int32_t pad, number, index;
    } axes[] = {
        {0, 32785, 0}, {0, 32788, 3},  {0, 32789, -1}, {0, 32769, -1},
        {0, 7, 7},     {1, 32785, -1}, {2, 32785, -1},
    };
    for (const auto& c : axes)
        EXPECT_EQ(TranslateGamepadAxisM(c.pad, c.number), c.index) << c.pad << " " << c.number;

    // The stickless pad's d-pad lies on axis halves; its "b" names a button it does not have.
    HostJoystick state = Shape("Stickless Pad", kSticklessGuid, 4, 2, 0);
    // Full travel on the negative half, which the mapping gives to dpup: up reads 1 at index 7 and
    // down stays 0 at 8.
    state.axes[1] = -32767;
    // A pressed raw button that this mapping does not name; it must not turn up as b.
    state.buttons[3] = 1;
    Host_SetVirtualJoystick(stickless, state);
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(Pad(1).ButtonValue(7), 1.0f);
    EXPECT_FLOAT_EQ(Pad(1).ButtonValue(8), 0.0f);
    EXPECT_FLOAT_EQ(Pad(1).ButtonValue(1), 0.0f);
    EXPECT_TRUE(Pad(1).ButtonDown(TranslateGamepadButtonM(1, 32781)));
}

TEST(GamePad, ReadsApplyTheDeadZoneThresholdAndIndexFlags)
{
    VTGamePad pad(4, 3);
    // Set by hand, since no host joystick stands behind this pad.
    pad.m_connected = true;
    pad.m_axisDeadzone = 0.25f;
    // A button counts as down from 0.5 on: 0.5 is down, 0.49 is not.
    const float buttons[4] = {0.5f, 0.49f, 1, 0};
    // With the dead zone at 0.25, 0.2 reads 0 and the rest is stretched over the full range:
    // (0.625 - 0.25) / 0.75 = 0.5, while -1 stays -1.
    const float axes[3] = {0.2f, 0.625f, -1};
    pad.Update(buttons, axes);
    const struct
    {
        // In an axis read 0x8000 flips the sign, so 0x8001 gives -0.5, and 0x1000 reads a button
        // instead, so 0x1000 gives button 0's 0.5. Indices past either array, and -1, give 0.
        int32_t index;
        float value;
    } axisReads[] = {
        {0, 0},      {1, 0.5f},   {2, -1}, {0x8001, -0.5f}, {0x8002, 1}, {0x1000, 0.5f},
        {0x1003, 0}, {0x1004, 0}, {3, 0},  {-1, 0},         {0x7fff, 0},
    };
    for (const auto& c : axisReads)
        EXPECT_FLOAT_EQ(pad.AxisValue(c.index), c.value) << std::hex << c.index;
    EXPECT_TRUE(pad.ButtonDown(0));
    EXPECT_FALSE(pad.ButtonDown(1));
    EXPECT_FALSE(pad.ButtonDown(4));
    EXPECT_FALSE(pad.ButtonDown(-1));

    // An axis half read as a button, with the negative half at -0.6 and -0.4.
    pad.m_axisDeadzone = 0;
    // In a button read 0x1000 picks the positive half of an axis and 0x3000 the negative one. Axis
    // 0 at -0.6 is down through 0x3000 but not 0x1000; -0.4 stays under 0.5.
    const float pushed[3] = {-0.6f, -0.4f, 0.7f};
    pad.Update(nullptr, pushed);
    EXPECT_TRUE(pad.ButtonDown(0x3000));
    EXPECT_FALSE(pad.ButtonDown(0x3001));
    EXPECT_FALSE(pad.ButtonDown(0x1000));
    EXPECT_TRUE(pad.ButtonDown(0x1002));
    EXPECT_TRUE(pad.ButtonDown(0x5002)) << "0x4000 is taken off";
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x3000), 0.6f);
    // The update before had this axis at 0.2, so its negative half crossed the threshold just now.
    EXPECT_TRUE(pad.ButtonPressed(0x3000));
    EXPECT_FALSE(pad.ButtonDown(0x1003)) << "past the axes";
    EXPECT_FALSE(pad.ButtonDown(0x1fff));
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x9000), 0) << "0x8000 is not taken off a button index";

    // A dead zone of 1 or more leaves the sign; motors stay in 0-1.
    pad.m_axisDeadzone = 1;
    EXPECT_FLOAT_EQ(pad.AxisValue(2), 0) << "below the dead zone";
    // Speeds are held in range and not refused: -1 becomes 0 and 3 becomes 1.
    pad.SetMotorSpeeds(-1, 3);
    EXPECT_EQ(pad.m_motorSpeeds[0], 0);
    EXPECT_EQ(pad.m_motorSpeeds[1], 1);
    pad.m_connected = false;
}

TEST(GamePad, OptionsAreNamedSetAndFreedByClear)
{
    // The third argument is the number of option records, so two names fit and a third is turned
    // down with null.
    VTGamePad pad(0, 0, 2);
    ASSERT_NE(pad.InitOptionString("Mode", "fast"), nullptr);
    ASSERT_NE(pad.InitOptionDouble("Gain", 0.5), nullptr);
    EXPECT_EQ(pad.InitOptionBool("Third", true), nullptr) << "no free record";
    // Names are matched without regard to case, here and in SetOption.
    ASSERT_NE(pad.GetOption("mode"), nullptr);
    RValue value;
    SetReal(&value, 2);
    EXPECT_TRUE(pad.SetOption("GAIN", &value));
    EXPECT_EQ(pad.GetOption("Gain")->m_value.val, 2);
    // Setting does not create: a name that was not set up first is refused.
    EXPECT_FALSE(pad.SetOption("Other", &value));
    pad.Clear();
    EXPECT_EQ(pad.GetOption("Mode"), nullptr);
}

// Adds nothing to the fixture; it puts the tests that load a library into a suite of their own.
class GamepadLibraryTest : public GamepadTest
{
};

TEST_F(GamepadLibraryTest, AWholeLibraryServesThePads)
{
    // Must be set before GamepadInitM, which looks for the library at that moment.
    g_GamepadHostHooks.libraryFolder = [] { return std::string(QX_GAMEPAD_FIXTURES "/full"); };
    GamepadInitM();
    ASSERT_TRUE(Gamepad_LibraryMode()) << m_console.text;
    EXPECT_NE(m_console.text.find("libQuixalGamepad.so found at path " QX_GAMEPAD_FIXTURES
                                  "/full/libQuixalGamepad.so\n"),
              std::string::npos)
        << m_console.text;
    // The library's pad is announced during the start itself, without an update, and the slot
    // count is the library's 1 instead of 4.
    EXPECT_EQ(ConnectEvents(), std::vector<std::string>{"discovered 0"});
    ASSERT_EQ(VTGamePad::msGamePadCount, 1);
    EXPECT_STREQ(Pad(0).m_deviceId, "Fixture Pad");
    GamepadUpdateM();
    EXPECT_TRUE(Pad(0).ButtonPressed(0));
    EXPECT_FLOAT_EQ(Pad(0).AxisValue(0), 0.25f);
    // The library translates here: 32769 comes back raised by 100 and 32785 by 200, where the
    // built-in layout would give 11 and 0.
    EXPECT_EQ(TranslateGamepadButtonM(0, 32769), 32869);
    EXPECT_EQ(TranslateGamepadAxisM(0, 32785), 32985);
    // TearDown quits again after this, so a second quit has to be harmless.
    GamepadQuitM();
    EXPECT_FALSE(Gamepad_LibraryMode());
    EXPECT_EQ(VTGamePad::msGamePadCount, 0);
}

TEST_F(GamepadLibraryTest, ALibraryLackingAnEntryPointIsRefused)
{
    g_GamepadHostHooks.libraryFolder = [] { return std::string(QX_GAMEPAD_FIXTURES "/lacking"); };
    GamepadInitM();
    EXPECT_FALSE(Gamepad_LibraryMode());
    // A refused library leaves the same state as a missing one: the four slots of controller mode.
    EXPECT_EQ(VTGamePad::msGamePadCount, 4);
    EXPECT_NE(m_console.text.find("lacks an entry point"), std::string::npos) << m_console.text;
    EXPECT_TRUE(ConnectEvents().empty()) << "the library's start was never called";
}
} // namespace
