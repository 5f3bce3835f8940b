// The gamepad rows over the null host's virtual joysticks in controller mode: counts, settings
// and their ranges, button, axis and hat reads through the translation, vibration, mappings of a
// pad and of the database, options of a test-made pad, and the registration's order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Run_Events.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/Shell.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// The same sixteen bytes as kPadGuidText, two hex digits for each byte in order. The text also
// opens kPadMapping, so the three have to be changed together or the virtual pad no longer finds
// its mapping.
const uint8_t kPadGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0, 1, 0, 0, 0};
constexpr const char* kPadGuidText = "03000000341200007856000001000000";
// Each entry binds a control to a joystick input: b is a button, a an axis, h a hat and its
// direction bit. So a:b0 is button 0, leftx:a0 is axis 0, and dpdown:h0.4 is hat 0 with bit 4.
// Shape has to offer each input named here.
const char kPadMapping[] =
    "03000000341200007856000001000000,Test Pad,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "back:b6,start:b7,leftstick:b9,rightstick:b10,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,lefttrigger:a2,rightx:a3,righty:a4,righttrigger:a5,guide:b8,platform:Linux,\n";
// Codes that scripts pass to the rows. Through kPadMapping the first answers for joystick button 0
// and the second for axis 0.
constexpr double kFace1 = 32769, kAxisLeftH = 32785;
// NaN compares false with everything, so a range check written as "below 0 or above 1" would let
// it through. The cases use it to pin that down.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The joystick at rest. The sizes follow from kPadMapping: the highest button is b10, so 11
// buttons; the highest axis is a5, so 6 axes; and h0 is the one hat.
HostJoystick Shape()
{
    HostJoystick shape;
    shape.name = "Test Pad";
    std::copy(kPadGuid, kPadGuid + 16, shape.guid);
    shape.buttons.assign(11, 0);
    shape.axes.assign(6, 0);
    shape.hats.assign(1, 0);
    return shape;
}

// The family registered (which fills the database and starts controller mode) with one test line
// in the database and one virtual joystick in slot 0.
class GamepadRows : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        NullHost_Reset();
        Run_InstallAsyncHooks();
        Shell_InstallGamepadHost();
        // Points the library folder at a path that should not exist, so results do not depend on
        // what is installed on the machine. It has to be set before InitGamepadFunctions, which
        // fills the database.
        g_GamepadHostHooks.libraryFolder = [] { return std::string("/nonexistent"); };
        // Empties the function table first, so the family's rows start at id 0. The golden
        // comparison and the loop over the whole table rely on that.
        FINALIZE_Code_Function();
        InitGamepadFunctions();
        // The size drops the terminating zero of the array. The line goes in before the joystick
        // is attached, so the pad can find its mapping when it connects.
        SGamepadMapping::CreateFromFileAsString(kPadMapping, sizeof kPadMapping - 1);
        m_joystick = Host_AttachVirtualJoystick(Shape());
        // The attached joystick shows up in slot 0 through an update, not through the attach call
        // alone.
        GamepadUpdateM();
        // Drops whatever the setup printed, because some cases compare the entire console text.
        m_console.text.clear();
    }
    // The pads are shut down and the database freed while the gamepad hooks are still installed.
    // The base class finishes last, as it started first.
    void TearDown() override
    {
        GamepadQuitM();
        GamepadMapping_FreeDatabase();
        HttpRequests_FreeAll();
        g_GamepadHostHooks = GamepadHostHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        NullHost_Reset();
        FINALIZE_Code_Function();
        FileAreaTest::TearDown();
    }

    // The joystick's buttons, axes and hats set, then one update.
    void Feed(int button, int16_t axis0, uint8_t hat)
    {
        // Each call starts from the joystick at rest, so whatever is not passed counts as released
        // or centred. A button of -1 presses nothing, which is how a case lets go.
        HostJoystick state = Shape();
        if (button >= 0) state.buttons[size_t(button)] = 1;
        state.axes[0] = axis0;
        state.hats[0] = hat;
        ASSERT_TRUE(Host_SetVirtualJoystick(m_joystick, state));
        // Exactly one update per call. The pressed and released rows report a change between two
        // updates, so a second update here would hide it.
        GamepadUpdateM();
    }

    int32_t m_joystick = -1;
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
};

// Checks that the row returned a real before reading the number, so a bool or an undefined result
// fails even where its number would match.
double PadReal(const RowCalled& called)
{
    EXPECT_EQ(KIND_RValue(&called.value.v), uint32_t(VALUE_REAL));
    return NumberOf(called);
}
} // namespace

TEST_F(GamepadRows, RegistrationMatchesTheGoldenTable)
{
    // Compares the registered rows with a stored table, so adding, renaming or reordering a row
    // means updating that golden file too.
    EXPECT_EQ(RegisteredRows(0, false), GoldenLines("tests/Files/Function/Interaction/GamepadRows.golden"));
    EXPECT_EQ(the_functions[Function_Find("gamepad_set_color")].routine,
              the_functions[Function_Find("gamepad_set_colour")].routine);
}

TEST_F(GamepadRows, CountsDescriptionsAndInvalidIndices)
{
    struct Case
    {
        const char* row;
        double device;
        double expected;
    };
    // There are four slots, so 4 and -1 are out of range while 1 is valid but has no pad; both
    // answer 0. Slot 0 reports 26 buttons and 4 axes, the counts of the controller layout, not the
    // joystick's 11 and 6.
    const Case cases[] = {
        {"gamepad_is_connected", 0, 1},      {"gamepad_is_connected", 1, 0},
        {"gamepad_is_connected", 4, 0},      {"gamepad_is_connected", -1, 0},
        {"gamepad_button_count", 0, 26},     {"gamepad_button_count", 1, 0},
        {"gamepad_axis_count", 0, 4},        {"gamepad_axis_count", 9, 0},
        {"gamepad_hat_count", -3, 0},        {"gamepad_get_button_threshold", 0, 0.5},
        {"gamepad_get_axis_deadzone", 0, 0}, {"gamepad_get_button_threshold", 99, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadReal(CallRow(c.row, {Real(c.device)})), c.expected) << c.row << "(" << c.device << ")";
    EXPECT_EQ(PadReal(CallRow("gamepad_is_supported")), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_get_device_count")), 4);

    EXPECT_EQ(RowText("gamepad_get_description", {Real(0)}), "Test Pad");
    // The result here is a string whose text pointer is null, which is neither undefined nor an
    // empty text, so kind and pointer are checked separately.
    const RowCalled missing = CallRow("gamepad_get_description", {Real(7)});
    EXPECT_EQ(KIND_RValue(&missing.value.v), uint32_t(VALUE_STRING));
    EXPECT_EQ(RValue_Text(&missing.value.v), nullptr) << "a string without text";
    EXPECT_EQ(RowText("gamepad_get_guid", {Real(0)}), kPadGuidText);
    // An empty slot and an index out of range give different texts here, unlike the count rows,
    // where both give 0.
    EXPECT_EQ(RowText("gamepad_get_guid", {Real(1)}), "none");
    EXPECT_EQ(RowText("gamepad_get_guid", {Real(4)}), "device index out of range");
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(-1)}), "device index out of range");

    // A slot that holds no pad answers as an invalid index.
    ScopedOverride<VTGamePad*> empty(VTGamePad::ms_ppGamePads[2], nullptr);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_count", {Real(2)})), 0);
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(2)}), "device index out of range");
    EXPECT_EQ(PadReal(CallRow("gamepad_set_vibration", {Real(2), Real(1), Real(1)})), 0);
}

TEST_F(GamepadRows, ThresholdAndDeadZoneTakeZeroToOne)
{
    const VTGamePad& pad = *VTGamePad::ms_ppGamePads[0];
    struct Case
    {
        const char* row;
        double value;
        bool accepted;
    };
    // Both limits belong to the range: 0 and 1 are accepted, while 1.01 and -0.01 raise an error.
    // NaN has to be refused as well.
    const Case cases[] = {
        {"gamepad_set_button_threshold", 1, true},     {"gamepad_set_button_threshold", 0, true},
        {"gamepad_set_button_threshold", 1.01, false}, {"gamepad_set_button_threshold", -0.01, false},
        {"gamepad_set_button_threshold", kNaN, false}, {"gamepad_set_axis_deadzone", 0.25, true},
        {"gamepad_set_axis_deadzone", 2, false},       {"gamepad_set_axis_deadzone", kNaN, false},
    };
    for (const Case& c : cases)
    {
        // The row's name decides which field is watched and which error text is expected, so a new
        // case has to name one of these two settings.
        const bool threshold = std::string(c.row).find("threshold") != std::string::npos;
        const float before = threshold ? pad.m_buttonThreshold : pad.m_axisDeadzone;
        const RowCalled called = CallRow(c.row, {Real(0), Real(c.value)});
        const float after = threshold ? pad.m_buttonThreshold : pad.m_axisDeadzone;
        if (c.accepted)
        {
            EXPECT_EQ(called.error, "") << c.row << " " << c.value;
            // The pad stores a float, so the expected value is narrowed in the same way before
            // comparing.
            EXPECT_EQ(after, float(c.value));
            continue;
        }
        const char* text = threshold ? "Button threshold is outside the accepted range"
                                     : "Axis dead zone is outside the accepted range";
        EXPECT_NE(called.error.find(text), std::string::npos)
            << c.row << " " << c.value << ": " << called.error;
        EXPECT_EQ(after, before) << "unchanged";
    }
    // The device index is checked first. With a bad index the value is never looked at, so neither
    // 5 nor the text "x" raises an error.
    EXPECT_EQ(ErrorOfRow("gamepad_set_button_threshold", {Real(99), Real(5)}), "")
        << "the threshold is not read";
    EXPECT_EQ(ErrorOfRow("gamepad_set_axis_deadzone", {Real(-1), Str("x")}), "");
}

TEST_F(GamepadRows, ButtonsAxesAndHatsReadThroughTheTranslation)
{
    // Presses button 0, pushes axis 0 to its maximum and sets the hat to 4. The axis value 32767
    // is scaled to exactly 1, and button 0 answers for kFace1 but not for the next code.
    Feed(0, 32767, 4);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check", {Real(0), Real(kFace1)})), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check_pressed", {Real(0), Real(kFace1)})), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_value", {Real(0), Real(kFace1)})), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check", {Real(0), Real(kFace1 + 1)})), 0);
    EXPECT_EQ(PadReal(CallRow("gamepad_axis_value", {Real(0), Real(kAxisLeftH)})), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_hat_value", {Real(0), Real(0)})), 0) << "the layout has no hats";
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check", {Real(1), Real(kFace1)})), 0) << "no pad connected";
    // The button stays down over a second update, so it is no longer newly pressed although it is
    // still held.
    Feed(0, 0, 0);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check_pressed", {Real(0), Real(kFace1)})), 0) << "held";
    // Lets go of the button. The released row answers 1 for this update, while the plain check is
    // back to 0.
    Feed(-1, 0, 0);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check_released", {Real(0), Real(kFace1)})), 1);
    EXPECT_EQ(PadReal(CallRow("gamepad_button_check", {Real(0), Real(kFace1)})), 0);
}

TEST_F(GamepadRows, VibrationIsKeptWithinZeroToOneAndNaNStopsTheMotor)
{
    const VTGamePad& pad = *VTGamePad::ms_ppGamePads[0];
    // Speeds are clipped, not refused: 2 becomes 1 and -1 becomes 0. The row returns 0 even though
    // it set the motors, so its result says nothing about success.
    EXPECT_EQ(PadReal(CallRow("gamepad_set_vibration", {Real(0), Real(2), Real(-1)})), 0);
    EXPECT_EQ(pad.m_motorSpeeds[0], 1);
    EXPECT_EQ(pad.m_motorSpeeds[1], 0);
    // NaN cannot be clipped by comparing, so it is stored as 0; the other motor still takes its
    // 0.5.
    Do("gamepad_set_vibration", {Real(0), Real(kNaN), Real(0.5)});
    EXPECT_EQ(pad.m_motorSpeeds[0], 0);
    EXPECT_EQ(pad.m_motorSpeeds[1], 0.5f);
    EXPECT_EQ(PadReal(CallRow("gamepad_set_colour", {Real(0), Real(0xFF00FF)})), 0);
}

TEST_F(GamepadRows, MappingsOfAPadAndOfTheDatabase)
{
    // rfind with position 0 can match just at the start, so a result of 0 means the text begins
    // with the given prefix.
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(0)}).rfind(std::string(kPadGuidText) + ",Test Pad,", 0),
              0u);
    Do("gamepad_remove_mapping", {Real(0)});
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(0)}), "no mapping");
    // The GUID in this line is not the pad's own, yet the mapping is applied: the device index
    // picks the pad and the GUID is simply carried along.
    Do("gamepad_test_mapping", {Real(0), Str("0300000000000000000000000000aaaa,Other,a:b3,platform:Linux,")});
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(0)}).rfind("0300000000000000000000000000aaaa,Other,", 0),
              0u);
    // A line that cannot be parsed removes the mapping in use; the pad does not fall back to the
    // previous one.
    Do("gamepad_test_mapping", {Real(0), Str("no commas")});
    EXPECT_EQ(RowText("gamepad_get_mapping", {Real(0)}), "no mapping");

    // New lines go to the front of the database, so the added one comes first. The text is
    // rebuilt, not echoed: a platform entry, absent from the input, appears right after the name.
    Do("gamepad_add_hardware_mapping_from_string", {Str("0300000000000000000000000000bbbb,Added,b:b1,")});
    const std::string all = RowText("gamepad_get_hardware_mappings");
    EXPECT_EQ(all.rfind("0300000000000000000000000000bbbb,Added,platform:linux,b:b1,\n", 0), 0u)
        << all.substr(0, 80);
    EXPECT_EQ(all.back(), '\n');
    Do("gamepad_add_hardware_mapping_from_string", {Str("junk")});
    // Equality with the whole console text also shows that the earlier steps of this case, the bad
    // test mapping included, printed nothing.
    EXPECT_EQ(m_console.text, "Unable to parse mapping string - junk\n");

    // Covers a comment line, a Windows line ending and a last line without a line break. The
    // comment is not counted, so the result is 3. The third mapping ends up first in the list,
    // since each goes in at the front.
    m_save.WriteFile("pads.txt", "# three pads\n"
                                 "0300000000000000000000000000cc01,One,a:b0,\n"
                                 "0300000000000000000000000000cc02,Two,a:b0,\r\n"
                                 "0300000000000000000000000000cc03,Three,a:b0,");
    EXPECT_EQ(PadReal(CallRow("gamepad_add_hardware_mapping_from_file", {Str("pads.txt")})), 3);
    EXPECT_EQ(RowText("gamepad_get_hardware_mappings").rfind("0300000000000000000000000000cc03,Three,", 0),
              0u);
    EXPECT_EQ(PadReal(CallRow("gamepad_add_hardware_mapping_from_file", {Str("missing.txt")})), 0);

    GamepadMapping_FreeDatabase();
    EXPECT_EQ(RowText("gamepad_get_hardware_mappings"), "");
}

TEST_F(GamepadRows, OptionsOfATestMadePad)
{
    // The pad lives on the stack and is declared before the override that puts it in slot 3. The
    // override is therefore undone first, and the slot never points at a destroyed pad.
    VTGamePad made(2, 2, 3);
    made.m_connected = true;
    ASSERT_NE(made.InitOptionBool("Rumble", true), nullptr);
    ASSERT_NE(made.InitOptionString("Mode", "fast"), nullptr);
    ScopedOverride<VTGamePad*> slot(VTGamePad::ms_ppGamePads[3], &made);

    // Option names ignore case: "RUMBLE" finds "Rumble". The row answers with a bool, unlike the
    // numeric rows that PadReal checks.
    const RowCalled set = CallRow("gamepad_set_option", {Real(3), Str("RUMBLE"), Real(5)});
    EXPECT_EQ(KIND_RValue(&set.value.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(set.value.v.val, 1);
    // The option was created as a bool, yet 5 reads back as 5 and is not reduced to 1.
    EXPECT_EQ(NumberOf(CallRow("gamepad_get_option", {Real(3), Str("rumble")})), 5);
    Do("gamepad_set_option", {Real(3), Str("Mode"), Str("slow")});
    EXPECT_EQ(RowText("gamepad_get_option", {Real(3), Str("mode")}), "slow") << "a new reference to the text";

    EXPECT_EQ(NumberOf(CallRow("gamepad_set_option", {Real(3), Str("Missing"), Real(1)})), 0);
    EXPECT_EQ(NumberOf(CallRow("gamepad_set_option", {Real(3), Real(7), Real(1)})), 0)
        << "a number names nothing";
    EXPECT_TRUE(IsUndefined(CallRow("gamepad_get_option", {Real(3), Str("Missing")})));
    EXPECT_TRUE(IsUndefined(CallRow("gamepad_get_option", {Real(8), Str("Mode")})));
    // Three failures are logged, not four: the call for device 8 returns undefined without a line.
    // A name that is not a string is printed as empty.
    EXPECT_EQ(m_console.text, "Failed to set option 'Missing' for gamepad 3.\n"
                              "Failed to set option '' for gamepad 3.\n"
                              "Could not get option 'Missing' for gamepad 3.\n");
}

TEST_F(GamepadRows, EveryRowTakesNoArguments)
{
    // SetUp emptied the table before registering, so this walks the gamepad rows. Results and
    // errors are ignored; the point is that each call returns when its arguments are missing.
    for (int id = 0; id < the_numb; ++id)
        CallRow(the_functions[id].name);
}
