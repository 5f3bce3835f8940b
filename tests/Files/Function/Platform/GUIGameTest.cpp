// A packer-built game on the EGL context through the real frame loop: its GUI-end event draws a
// rectangle of the GUI's size and, over it, a sprite at the mouse in GUI coordinates; a native
// thread's callback runs in a step; a file the game wrote hashes as its bytes; the application
// surface switched off and on between frames.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Callbacks.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Draw/RoomDrawWorld.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// Rows: 0 create (GUI 320 x 240), 1 GUI-end (the rectangle, then the sprite at the mouse), 2 the
// callback script "scr_callback".
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["r0", "r1", "r2"],
  "scripts": [{"name": "scr_callback", "code": "r2"}],
  "sprites": [{"name": "spr", "frames": ["dot.png"]}],
  "objects": [{"name": "o", "events": [{"type": "create", "subtype": 0, "code": "r0"},
                                       {"type": "draw", "subtype": 75, "code": "r1"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "showColour": false, "clearDisplayBuffer": true,
             "instances": [{"object": "o", "x": 0, "y": 0, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";

// The bodies in g_traceBodies are matched to the game's code rows by index: 0 is the create event,
// 1 the GUI-end event. Row 2 gets no body, and the callback test finds its run in the trace.
class GUIGame : public RoomDrawWorld
{
protected:
    void SetUp() override
    {
        // The base prepares the world first; the picture and the bodies must then be in place
        // before a test calls Start, which builds the game.
        RoomDrawWorld::SetUp();
        Art("dot.png", Picture(4, 4, [](uint32_t, uint32_t) { return kRed; }));
        // The window is 640 x 480, so a GUI of 320 x 240 is drawn at scale 2.
        g_traceBodies[0] = [](CInstance*, CInstance*) { Do("display_set_gui_size", {Real(320), Real(240)}); };
        g_traceBodies[1] = [](CInstance*, CInstance*)
        {
            const double width = Num("display_get_gui_width"), height = Num("display_get_gui_height");
            // The far corner is given as the last pixel, (319, 239), not as the size.
            GR_Draw_Rectangle_Ext(0, 0, float(width) - 1, float(height) - 1, kBlue, kBlue, kBlue, kBlue,
                                  false);
            const double x = Num("device_mouse_x_to_gui", {Real(0)});
            const double y = Num("device_mouse_y_to_gui", {Real(0)});
            // Drawn after the rectangle, so it lies on top of it. Sprite 0 is "spr", the one
            // sprite in the game.
            Sprite_Data(0)->Draw(0, float(x), float(y), 1, 1, 0, 0xFFFFFF, 1);
        };
    }
};
} // namespace

TEST_F(GUIGame, TheCursorSpriteLandsUnderTheMouseOverTheGUIRectangle)
{
    ASSERT_TRUE(Start(kGame));
    // These are window coordinates; the rows called in the GUI-end event turn them into GUI ones.
    const ScopedOverride<int32_t> mouseX(g_MouseX, 200), mouseY(g_MouseY, 100);
    ASSERT_EQ(Frames(2), 2);
    // GUI (100, 50) at scale 2: the 4 x 4 sprite covers window (200, 100) to (207, 107).
    EXPECT_EQ(GLContext_Pixel(200, 100), kRed);
    // The sprite's last pixel: 200 + 4 * 2 - 1 = 207 across and 100 + 4 * 2 - 1 = 107 down. The
    // two checks after it lie just outside opposite corners.
    EXPECT_EQ(GLContext_Pixel(207, 107), kRed);
    EXPECT_EQ(GLContext_Pixel(198, 98), kBlue);
    EXPECT_EQ(GLContext_Pixel(209, 109), kBlue);
    EXPECT_EQ(GLContext_Pixel(2, 2), kBlue);
    EXPECT_EQ(GLContext_Pixel(637, 477), kBlue) << "the rectangle covers the whole GUI";
}

TEST_F(GUIGame, ANativeThreadsCallbackRunsInTheNextStep)
{
    ASSERT_TRUE(Start(kGame));
    // One frame goes by first, so that the game's start is over before the callback is queued.
    ASSERT_EQ(Frames(1), 1);
    std::thread native([] { KSCCallback(0, 0, nullptr); });
    // Joining before the next frame guarantees that the request is already in the queue when that
    // frame drains it. The thread itself runs no script.
    native.join();
    // Cleared so that what is counted below comes from the next frame alone.
    g_trace.clear();
    ASSERT_EQ(Frames(1), 1);
    int callbacks = 0;
    for (const TraceEntry& entry : g_trace)
        if (entry.row == 2)
        {
            ++callbacks;
            EXPECT_EQ(entry.self, -1) << "no self";
        }
    // Exactly one: the request is run and then gone from the queue.
    EXPECT_EQ(callbacks, 1);
}

TEST_F(GUIGame, AFileTheGameWroteHashesAsItsBytes)
{
    ASSERT_TRUE(Start(kGame));
    g_traceBodies[0] = nullptr;
    // The length 3 leaves out the terminator. The expected texts are the well-known MD5 and SHA-1
    // digests of "abc", so a single byte added or changed on the way to the file would show.
    ASSERT_TRUE(LoadSave::WriteFile("notes.txt", "abc", 3));
    EXPECT_EQ(RowText("md5_file", {Str("notes.txt")}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(RowText("sha1_file", {Str("notes.txt")}), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(GUIGame, TheApplicationSurfaceSwitchesAtTheNextFrame)
{
    ASSERT_TRUE(Start(kGame));
    ASSERT_EQ(Frames(1), 1);
    // Kept in a local so that the old surface can still be asked about after the frame in which
    // the switch takes effect.
    const int32_t surface = g_ApplicationSurface;
    ASSERT_TRUE(GR_Surface_Exists(surface));
    Do("application_surface_enable", {Real(0)});
    // The row reports what was requested, while the surface itself stays until the frame begins.
    EXPECT_EQ(Num("application_surface_is_enabled"), 0);
    EXPECT_TRUE(GR_Surface_Exists(surface)) << "freed only at the next frame";
    Do("application_surface_enable", {Real(0)});
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(GR_Surface_Exists(surface));
    EXPECT_EQ(g_OldApplicationWidth, 320) << "remembered once, before the window size replaced it";
    EXPECT_EQ(g_OldApplicationHeight, 240);
    // Without the surface, the application size is the window's, 640.
    EXPECT_EQ(g_ApplicationWidth, 640);

    Do("application_surface_enable", {Real(1)});
    ASSERT_EQ(Frames(1), 1);
    // Switching back on takes the size remembered when it was switched off, 320 x 240, not the
    // window's present one.
    EXPECT_EQ(g_ApplicationWidth, 320);
    EXPECT_EQ(g_ApplicationHeight, 240);
    // The handle is read afresh from the global, as the new surface need not have the old one's.
    EXPECT_TRUE(GR_Surface_Exists(g_ApplicationSurface));
}
