// The GUI-layer and device-mouse rows over the room drawing's GUI transform, with the window and
// surface sizes set as the examples give them; the application-surface, release and player
// switches; the fixed answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Callbacks.h"
#include "Files/Function/Function_GUI.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Views.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Runner.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// A window of a given size showing no application surface, the GUI settings at their defaults;
// everything put back afterwards.
class GUIRows : public ::testing::Test
{
protected:
    // The GUI settings have no override below, so they are set to their defaults by hand both
    // before and after a test.
    void SetUp() override { ResetGUI(); }
    void TearDown() override
    {
        ResetGUI();
        g_MousePosX[0] = g_MousePosY[0] = 0;
    }

    static void ResetGUI()
    {
        // -1 means that no size was set and the GUI follows the application surface.
        g_GUI_Width = g_GUI_Height = -1;
        g_GUI_Maximise = false;
        // 2^31 is the mark for "no offset"; a float holds it exactly, so it can be compared for
        // equality.
        g_GUI_Xoffset = g_GUI_Yoffset = 2147483648.0f;
        g_GUI_X_Scale = g_GUI_Y_Scale = 1.0f;
    }

    // The pointer at window (x, y), then the GUI phase's transform, then the GUI position.
    std::pair<double, double> GUIOf(int32_t x, int32_t y)
    {
        g_MousePosX[0] = x;
        g_MousePosY[0] = y;
        // The rows use the transform stored by the last SetGuiView, so it has to run after a
        // setting is changed and before the position is asked for.
        SetGuiView();
        return {Num("device_mouse_x_to_gui", {Real(0)}), Num("device_mouse_y_to_gui", {Real(0)})};
    }

    // Window and surface start out the same size, so by default one window pixel is one GUI unit.
    // A test that needs another size overrides it again in its own scope.
    ScopedOverride<int32_t> m_width{g_DeviceWidth, 1280}, m_height{g_DeviceHeight, 720};
    ScopedOverride<int32_t> m_appWidth{g_ApplicationWidth, 1280}, m_appHeight{g_ApplicationHeight, 720};
    ScopedOverride<int32_t> m_surface{g_ApplicationSurface, kNoApplicationSurface};
    ScopedOverride<bool> m_keep{g_KeepAspectRatio, false}, m_using{g_bUsingAppSurface, true};
    ScopedOverride<bool> m_enabled{g_AppSurfaceEnabled, true};
    ScopedOverride<bool> m_inGUI{g_InGUI_Zone, false};
    // This one changes nothing at the start; it just saves the transform so that SetGuiView's
    // result does not outlast the test.
    ScopedOverride<qxMatrix> m_transform{g_ScreenToGUITransform};
};

using Position = std::pair<double, double>;
} // namespace

TEST_F(GUIRows, TheExamplesMapWindowToGUI)
{
    EXPECT_EQ(GUIOf(0, 0), Position(0, 0)) << "before any GUI phase the transform is zero";
    // With a zero transform every pointer position maps to 0, so 500 does too.
    g_ScreenToGUITransform = {};
    g_MousePosX[0] = 500;
    EXPECT_EQ(Num("device_mouse_x_to_gui", {Real(0)}), 0);

    EXPECT_EQ(GUIOf(300, 200), Position(300, 200));
    EXPECT_EQ(Num("display_set_gui_size", {Real(640), Real(360)}), 0);
    // The scale is 1280 / 640 = 2, so 300 gives 150, and 201 gives 100.5, which the row floors to
    // 100.
    EXPECT_EQ(GUIOf(300, 201), Position(150, 100));

    // A 1280 x 800 window letterboxing the 1280 x 720 surface.
    {
        // Keeping the aspect ratio leaves 800 - 720 = 80 spare rows, 40 above and 40 below. Window
        // y 240 is therefore GUI y 200, and the picture's edges are left 0, top 40, right 1280,
        // bottom 760. Both overrides end with the block.
        ScopedOverride<int32_t> tall(g_DeviceHeight, 800);
        ScopedOverride<bool> keep(g_KeepAspectRatio, true);
        Do("display_set_gui_size", {Real(1280), Real(720)});
        EXPECT_EQ(GUIOf(300, 240), Position(300, 200));
        const RowCalled position = CallRow("application_get_position");
        ASSERT_EQ(KIND_RValue(&position.value.v), VALUE_ARRAY);
        std::vector<double> edges;
        for (int i = 0; i < 4; ++i)
            edges.push_back(Num("array_get", {position.value, Real(i)}));
        EXPECT_EQ(edges, (std::vector<double>{0, 40, 1280, 760}));
    }

    Do("display_set_gui_maximise", {Real(2), Real(2), Real(100), Real(0)});
    // The offset comes off before the scale: (300 - 100) / 2 = 100 across, and 200 / 2 = 100 down.
    EXPECT_EQ(GUIOf(300, 200), Position(100, 100));
    // An offset of exactly 2^31 is no offset.
    Do("display_set_gui_maximize", {Real(1), Real(1), Real(2147483648.0), Real(2147483648.0)});
    EXPECT_EQ(GUIOf(300, 200), Position(300, 200));
}

TEST_F(GUIRows, HalfPixelShiftOfAnOddWindow)
{
    // One pixel wider than the 1280 surface; window x 100 then comes out at 99.5.
    ScopedOverride<int32_t> odd(g_DeviceWidth, 1281);
    Do("display_set_gui_maximise", {Real(1)});
    EXPECT_EQ(GUIOf(100, 0).first, 99) << "GUI x 99.5 floored";
    g_MousePosX[0] = 100;
    float gx = 0, gy = 0;
    // The native form takes the window position as arguments and not from the mouse table, and
    // returns floats through its last two parameters.
    ConvertRawToGUI(100, 0, gx, gy);
    EXPECT_EQ(gx, 99.5f) << "the native form does not floor";
}

TEST_F(GUIRows, SettingsAndTheSizesTheyReport)
{
    Do("display_set_gui_size", {Real(320), Real(240)});
    EXPECT_EQ(Num("display_get_gui_width"), 320);
    EXPECT_EQ(Num("display_get_gui_height"), 240);
    // Maximise without arguments: scale 1, no offsets, the sizes follow the surface.
    EXPECT_TRUE(IsUndefined(CallRow("display_set_gui_maximise")));
    EXPECT_TRUE(g_GUI_Maximise);
    EXPECT_EQ(g_GUI_X_Scale, 1.0f);
    EXPECT_EQ(g_GUI_Xoffset, 2147483648.0f);
    // Maximising replaces the 320 x 240 set above; the sizes reported are the surface's.
    EXPECT_EQ(Num("display_get_gui_width"), 1280);
    EXPECT_EQ(Num("display_get_gui_height"), 720);
    // Five arguments: the fifth is not read.
    Do("display_set_gui_maximise", {Real(2), Real(3), Real(4), Real(5), Str("ignored")});
    EXPECT_EQ(g_GUI_Y_Scale, 3.0f);
    EXPECT_EQ(g_GUI_Yoffset, 5.0f);
    // (-1, -1) is the default that follows the surface again.
    Do("display_set_gui_size", {Real(-1), Real(-1)});
    // Setting a size also ends the maximised mode, even when the size is the default one.
    EXPECT_FALSE(g_GUI_Maximise);
    EXPECT_EQ(Num("display_get_gui_width"), 1280);
    EXPECT_NE(ErrorOfRow("display_set_gui_size", {Real(10)}), "") << "a missing height is undefined";
}

TEST_F(GUIRows, ZeroSizesAndScalesKeepTheTransformFinite)
{
    for (const std::vector<TestValue>& args :
         {std::vector<TestValue>{Real(0), Real(0)}, std::vector<TestValue>{Real(0), Real(5)}})
    {
        // A size of 0 would be a divisor in the window-to-GUI scale. Both the case of two zeros
        // and that of one zero beside a valid height have to give finite numbers.
        Do("display_set_gui_size", args);
        SetGuiView();
        for (float value : g_ScreenToGUITransform.m)
            EXPECT_TRUE(std::isfinite(value));
    }
    Do("display_set_gui_maximise", {Real(0), Real(0)});
    SetGuiView();
    for (float value : g_ScreenToGUITransform.m)
        EXPECT_TRUE(std::isfinite(value));
    // With a scale of 0 the position falls back to 0 and does not become infinite.
    EXPECT_EQ(GUIOf(10, 10), Position(0, 0));
}

TEST_F(GUIRows, AChangeInsideTheGUIEventsAppliesAtOnce)
{
    EXPECT_EQ(GUIOf(300, 200), Position(300, 200));
    // The transform from the GUIOf call above stays in force, so 300 is still 300 in the next
    // line.
    Do("display_set_gui_size", {Real(640), Real(360)});
    EXPECT_EQ(Num("device_mouse_x_to_gui", {Real(0)}), 300) << "outside the GUI events: next frame";
    ScopedOverride<bool> inGUI(g_InGUI_Zone, true);
    // The same call with the same values, but with g_InGUI_Zone set it renews the transform
    // itself: 300 / 2 = 150 without a SetGuiView here.
    Do("display_set_gui_size", {Real(640), Real(360)});
    EXPECT_EQ(Num("device_mouse_x_to_gui", {Real(0)}), 150);
}

TEST_F(GUIRows, DevicesOutsideTheTable)
{
    g_MousePosX[3] = 77;
    g_MousePosY[3] = 66;
    EXPECT_EQ(Num("device_mouse_raw_x", {Real(3)}), 77);
    EXPECT_EQ(Num("Quixal_MouseYRaw", {Real(3)}), 66);
    // The largest of these lies past the table's end, the others below its start. The GUI rows
    // answer undefined for them, the raw and room rows 0, so a script can tell a bad device from
    // position 0 in the GUI rows alone.
    for (double device : {10.0, -1.0, -2147483648.0})
    {
        EXPECT_TRUE(IsUndefined(CallRow("device_mouse_x_to_gui", {Real(device)}))) << device;
        EXPECT_TRUE(IsUndefined(CallRow("device_mouse_y_to_gui", {Real(device)}))) << device;
        EXPECT_EQ(Num("device_mouse_raw_x", {Real(device)}), 0) << device;
        EXPECT_EQ(Num("device_mouse_x", {Real(device)}), 0) << device;
        EXPECT_EQ(Num("device_mouse_y", {Real(device)}), 0) << device;
    }
    EXPECT_EQ(GetRawMouseX(-1), 0);
    EXPECT_EQ(GetRawMouseY(3), 66);
    // TearDown resets device 0 and no other, so device 3 is put back here.
    g_MousePosX[3] = g_MousePosY[3] = 0;
}

TEST_F(GUIRows, ButtonsOfADevice)
{
    const int32_t device = 2;
    // The state arrays hold kMouseButtons entries per device, counted from 0, while the rows count
    // buttons from 1: index 1 is button 2.
    IO_ButtonDown[device * kMouseButtons + 1] = 1; // the right button held
    IO_ButtonPressed[device * kMouseButtons + 1] = 1;
    // Button -1 asks whether any button is down and 0 whether none is, so 0 gives 1 on the idle
    // device 1 and 0 on device 2. Button 4 and device 12 do not exist and give 0. For the released
    // row, 0 gives 1 because nothing was released. The table lists the button first, the rows take
    // the device first.
    const struct
    {
        const char* row;
        double button;
        double device;
        double expected;
    } cases[] = {
        {"device_mouse_check_button", 2, 2, 1},          {"device_mouse_check_button", 1, 2, 0},
        {"device_mouse_check_button", -1, 2, 1},         {"device_mouse_check_button", 0, 2, 0},
        {"device_mouse_check_button", 0, 1, 1},          {"device_mouse_check_button", 4, 2, 0},
        {"device_mouse_check_button", 2, 12, 0},         {"Quixal_MouseCheckButtonPressed", 2, 2, 1},
        {"device_mouse_check_button_released", 2, 2, 0}, {"device_mouse_check_button_released", 0, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num(c.row, {Real(c.device), Real(c.button)}), c.expected)
            << c.row << " button " << c.button << " device " << c.device;
    // These arrays are not covered by an override, so the held button is let go by hand.
    IO_ButtonDown[device * kMouseButtons + 1] = 0;
    IO_ButtonPressed[device * kMouseButtons + 1] = 0;
    // The button is read first: its error is the one raised.
    EXPECT_NE(ErrorOfRow("device_mouse_check_button", {Str("d"), Str("b")}).find("argument 2"),
              std::string::npos);
}

TEST_F(GUIRows, SurfaceAndReleaseSwitches)
{
    // -1 means that no size has been remembered yet; only then does switching off store the
    // current one.
    ScopedOverride<int32_t> oldWidth(g_OldApplicationWidth, -1), oldHeight(g_OldApplicationHeight, -1);
    ScopedOverride<bool> autodraw(g_Application_Surface_Autodraw, true);
    ScopedOverride<uint8_t> debug(g_DebugMode, 0);
    EXPECT_TRUE(IsUndefined(CallRow("application_surface_enable", {Real(0)})));
    EXPECT_EQ(Num("application_surface_is_enabled"), 0) << "the request, at once";
    EXPECT_EQ(g_OldApplicationWidth, 1280);
    // A value that would turn up in g_OldApplicationWidth if the second switch-off stored the size
    // again.
    g_ApplicationWidth = 999;
    Do("application_surface_enable", {Real(0)});
    EXPECT_EQ(g_OldApplicationWidth, 1280) << "remembered once";
    // The surface switches need more than 0.5 to be on: 0.6 is on, 0.5 is off.
    Do("application_surface_enable", {Real(0.6)});
    EXPECT_EQ(Num("application_surface_is_enabled"), 1);
    Do("application_surface_enable", {Real(0.5)});
    EXPECT_EQ(Num("application_surface_is_enabled"), 0) << "0.5 is off";
    g_ApplicationWidth = 1280;

    Do("application_surface_draw_enable", {Real(0.5)});
    EXPECT_FALSE(g_Application_Surface_Autodraw);
    Do("application_surface_draw_enable", {Real(1)});
    EXPECT_TRUE(g_Application_Surface_Autodraw);

    // Here 0.5 already counts as on, unlike the surface switches, so it clears the debug mode
    // while 0.49 sets it. NaN fails the comparison and so ends up in debug mode, like -3.
    const struct
    {
        double flag;
        uint8_t debugMode;
    } modes[] = {{0.5, 0}, {0.49, 1}, {std::numeric_limits<double>::quiet_NaN(), 1}, {1, 0}, {-3, 1}};
    for (const auto& m : modes)
    {
        Do("ksc_release_mode", {Real(m.flag)});
        EXPECT_EQ(g_DebugMode, m.debugMode) << m.flag;
    }
    // The switch rebinds the grid reads to their checking or fast routine.
    const int grid = RowId("ds_grid_get");
    Do("ksc_release_mode", {Real(0.5)});
    // Read while in release mode, so this is the fast routine; NaN then switches to debug mode and
    // the table entry must differ.
    const BuiltinRoutine fast = the_functions[grid].routine;
    Do("ksc_release_mode", {Real(std::numeric_limits<double>::quiet_NaN())});
    EXPECT_NE(the_functions[grid].routine, fast);
    // The override on g_DebugMode restores just the byte. The routines bound in the_functions go
    // back through this call, or later tests would run with the checking ones.
    SetDebugMode(false);
}

TEST_F(GUIRows, FixedAnswersAndThePlayerState)
{
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        double expected;
    } cases[] = {
        {"code_is_compiled", {}, 1},
        {"window_has_focus", {}, 1},
        {"os_request_permission", {Str("camera")}, 0},
        {"os_check_permission", {}, 0},
        {"extension_stubfunc_real", {}, 0},
        {"display_get_dpi_x", {}, 0},
        {"display_get_dpi_y", {}, 0},
        {"os_is_paused", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num(c.row, c.args), c.expected) << c.row;
    // The result is of string kind but carries no record, so its pointer is checked directly.
    const RowCalled stub = CallRow("extension_stubfunc_string");
    EXPECT_EQ(KIND_RValue(&stub.value.v), VALUE_STRING);
    EXPECT_EQ(stub.value.v.pRefString, nullptr);

    // The restarted row answers the opposite of g_FirstRun: 0 on the first run, 1 after it.
    ScopedOverride<bool> first(g_FirstRun, true);
    ScopedOverride<char*> launch(g_pPlayerLaunchArg, nullptr);
    EXPECT_EQ(Num("qxg_player_restarted"), 0);
    // A null launch argument reads as an empty text.
    EXPECT_EQ(RowText("qxg_player_launch_args"), "");
    g_FirstRun = false;
    char argument[] = "level2";
    g_pPlayerLaunchArg = argument;
    EXPECT_EQ(Num("qxg_player_restarted"), 1);
    EXPECT_EQ(RowText("qxg_player_launch_args"), "level2");
}
