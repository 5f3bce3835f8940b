// The window settings of a running game reach the shell's window through its entry points.
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Window.h"
#include "ShellWorld.h"
#include "support/ScopedOverride.h"

TEST(ShellWindowSettings, SizePositionCursorPointerAndCaptionReachTheWindow)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    NullWindow& window = NullHost_Window();
    HostScreen screen;
    screen.x = 100;
    screen.y = 50;
    screen.width = 1920;
    screen.height = 1080;
    ScopedOverride<std::vector<HostScreen>> screens(window.screens, std::vector<HostScreen>{screen});

    GR_Window_Set_Size(300, 200);
    EXPECT_EQ(window.width, 300);
    EXPECT_EQ(window.height, 200);
    EXPECT_EQ(wind_regionwidth, 300);
    EXPECT_EQ(wind_regionheight, 200);
    // Positions are set on the first screen; x reads back as the frame's own, y from the top of
    // the window's screen.
    GR_Window_Set_Position(40, 30);
    EXPECT_EQ(window.x, 140);
    EXPECT_EQ(window.y, 80);
    EXPECT_EQ(GR_Window_Get_X(), 140);
    EXPECT_EQ(GR_Window_Get_Y(), 30);

    GR_Window_Set_Cursor(-1);
    EXPECT_FALSE(window.cursorShown);
    GR_Window_Set_Cursor(0);
    EXPECT_TRUE(window.cursorShown);

    GR_Window_Mouse_Set(12, 34);
    EXPECT_EQ(window.mouseX, 12);
    EXPECT_EQ(window.mouseY, 34);

    GR_Window_Set_Caption("Cameras", false);
    EXPECT_EQ(window.title, "Cameras");
}
