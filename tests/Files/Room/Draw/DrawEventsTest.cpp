// The draw events of a frame in their order, per view; the pre-draw clear before the first
// Pre-Draw event or, without one, just before Post-Draw; the unbalanced surface stack; the GUI
// layer and the cursor on top.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/IO_View.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_GameState.h"
#include "RoomDrawWorld.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// What happened, in order: "<subtype>@<view>" for each draw event, "clear" for each colour clear.
std::vector<std::string> g_events;

void Record(CInstance*, CInstance*)
{
    g_events.push_back(std::to_string(Current_Event_Number) + "@" + std::to_string(Current_View));
}

// One object with the draw events of `subtypes` (row i runs event i), two views, the room clearing
// the display buffer and showing no colour.
std::string Game(const std::vector<int>& subtypes, const std::string& roomExtra = "")
{
    std::string code = "\"code\": [", events = "[";
    for (size_t i = 0; i < subtypes.size(); ++i)
    {
        code += (i ? ", " : "") + std::string("\"r") + std::to_string(i) + "\"";
        events += (i ? ", " : "") + std::string("{\"type\": \"draw\", \"subtype\": ") +
                  std::to_string(subtypes[i]) + ", \"code\": \"r" + std::to_string(i) + "\"}";
    }
    code += "]";
    events += "]";
    return R"({
      "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
      )" + code +
           R"(,
      "sprites": [{"name": "spr", "frames": ["dot.png"]}, {"name": "cursor", "frames": ["cursor.png"]}],
      "objects": [{"name": "o", "sprite": "spr", "events": )" +
           events + R"(}],
      "rooms": [{"name": "rm", "width": 320, "height": 240, "showColour": false, "clearDisplayBuffer": true,
                 "enableViews": true, )" +
           roomExtra + R"(
                 "views": [{"visible": true, "width": 160, "height": 240, "portWidth": 160, "portHeight": 240},
                           {"visible": true, "x": 160, "width": 160, "height": 240, "portX": 160,
                            "portWidth": 160, "portHeight": 240}],
                 "instances": [{"object": "o", "x": 10, "y": 10, "id": 100001}],
                 "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
    })";
}

class DrawEvents : public RoomDrawWorld
{
protected:
    void SetUp() override
    {
        RoomDrawWorld::SetUp();
        Art("dot.png", Picture(4, 4, [](uint32_t, uint32_t) { return kRed; }));
        Art("cursor.png", Picture(4, 4, [](uint32_t, uint32_t) { return kGreen; }));
        for (auto& body : g_traceBodies)
            body = Record;
        g_events.clear();
    }
    void TearDown() override
    {
        g_GLTrace = GL_DefaultTraceHooks();
        RoomDrawWorld::TearDown();
    }
    // Records the colour clears into g_events from now on.
    static void TraceClears()
    {
        g_GLTrace.call = [](const char* name)
        {
            if (std::string(name) == "glClear") g_events.push_back("clear");
        };
    }
};
} // namespace

TEST_F(DrawEvents, EventsRunInTheFramesOrderOncePerView)
{
    ASSERT_TRUE(Start(Game({76, 72, 0, 73, 77, 74, 64, 75})));
    g_events.clear();
    ASSERT_EQ(Frames(1), 1);
    const std::vector<std::string> expected = {"76@0", "72@0", "0@0",  "73@0", "72@1", "0@1",
                                               "73@1", "77@0", "74@0", "64@0", "75@0"};
    EXPECT_EQ(g_events, expected);
}

// The room clears the display buffer: each view clears only depth and stencil, and the pre-draw
// colour clear comes right before the first Pre-Draw event, or, without one, right before
// Post-Draw (after the views' Draw Begin events).
TEST_F(DrawEvents, ThePreDrawClearComesBeforeTheFirstPreDrawEventOrElseBeforePostDraw)
{
    for (bool preDraw : {true, false})
    {
        SCOPED_TRACE(preDraw ? "with Pre-Draw" : "without");
        ASSERT_TRUE(Start(preDraw ? Game({76, 72, 77}) : Game({72, 77})));
        TraceClears();
        g_events.clear();
        ASSERT_EQ(Frames(1), 1);
        g_GLTrace = GL_DefaultTraceHooks();
        const size_t n = g_events.size();
        ASSERT_GE(n, 4u);
        EXPECT_EQ(g_events[n - 1], "77@0");
        if (preDraw)
        {
            EXPECT_EQ(g_events[n - 2], "72@1");
            const auto pre = std::find(g_events.begin(), g_events.end(), "76@0");
            ASSERT_NE(pre, g_events.end());
            ASSERT_NE(pre, g_events.begin());
            EXPECT_EQ(*(pre - 1), "clear");
        }
        else
        {
            EXPECT_EQ(g_events[n - 2], "clear");
            EXPECT_EQ(g_events[n - 3], "72@1");
        }
        m_runner->End();
        delete m_runner;
        m_runner = nullptr;
    }
}

TEST_F(DrawEvents, ASurfaceLeftSetEndsTheFrameBeforeTheGUI)
{
    ASSERT_TRUE(Start(Game({77, 64})));
    int32_t surface = -1;
    g_traceBodies[0] = [&surface](CInstance* self, CInstance* other)
    {
        Record(self, other);
        if (surface < 0) surface = GR_Surface_Create(8, 8, -1);
        QXKSC_surface_set_target_ext(0, surface);
    };
    g_events.clear();
    const ScopedOverride<bool> suppress(g_fSuppressErrors, true);
    Code_Error_Occured = false;
    Frames(1);
    EXPECT_TRUE(Code_Error_Occured);
    // Post-Draw ran; the GUI did not.
    EXPECT_EQ(g_events, std::vector<std::string>{"77@0"});
    while (StackSP > 0)
        QXKSC_surface_reset_target();
}

// A GUI of 160 × 120 on the 640 × 480 window scales by 4: a sprite drawn by Draw GUI at (10, 10)
// covers window pixels (40, 40) to (55, 55); the cursor sprite is drawn after it, on top, at the
// mouse position in window pixels.
TEST_F(DrawEvents, TheGUIIsScaledToTheWindowAndTheCursorIsOnTop)
{
    ASSERT_TRUE(Start(Game({64})));
    g_traceBodies[0] = [](CInstance*, CInstance*)
    {
        Sprite_Data(0)->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        Sprite_Data(0)->Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    };
    const ScopedOverride<int32_t> width(g_GUI_Width, 160), height(g_GUI_Height, 120);
    const ScopedOverride<int32_t> cursor(Cursor_Sprite, 1);
    // The pointer as the window reports it; the step's input phase copies it to device 0.
    const ScopedOverride<int32_t> mouseX(g_MouseX, 402), mouseY(g_MouseY, 402);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(GLContext_Pixel(40, 40), kRed);
    EXPECT_EQ(GLContext_Pixel(55, 55), kRed);
    EXPECT_NE(GLContext_Pixel(38, 38), kRed);
    EXPECT_NE(GLContext_Pixel(57, 57), kRed);
    // GUI (100, 100) is window (400, 400): the cursor's 4 × 4 pixels at (402, 402) cover it.
    EXPECT_EQ(GLContext_Pixel(403, 403), kGreen);
    EXPECT_EQ(GLContext_Pixel(401, 401), kRed);
    // The GUI extents: the GUI area the window shows.
    EXPECT_EQ(g_roomExtents, (tagQXRECT{0, 0, 160, 120}));
}

// Without layer scripts, one object with two instances walks every layer, deepest first; with a
// begin script on a layer, the script runs for each draw event with the layer as the current
// object, and the layers' elements still draw in order.
TEST_F(DrawEvents, TwoInstancesWalkTheLayersAndLayerScriptsRunPerEvent)
{
    const std::string json = R"({
      "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
      "code": ["r0", "r1"],
      "scripts": [{"name": "scr_begin", "code": "r1"}],
      "sprites": [{"name": "spr", "frames": ["dot.png"]}],
      "objects": [{"name": "o", "sprite": "spr", "events": [{"type": "draw", "subtype": 0, "code": "r0"}]}],
      "rooms": [{"name": "rm", "width": 320, "height": 240,
                 "instances": [{"object": "o", "x": 10, "y": 10, "id": 100001},
                               {"object": "o", "x": 20, "y": 10, "id": 100002}],
                 "layers": [{"name": "Front", "id": 7, "type": "instances", "depth": -10, "instances": [100001]},
                            {"name": "Back", "id": 8, "type": "instances", "depth": 10, "instances": [100002]}]}]
    })";
    ASSERT_TRUE(Start(json));
    g_trace.clear();
    ASSERT_EQ(Frames(1), 1);
    std::vector<int32_t> drawn;
    for (const TraceEntry& entry : g_trace)
        if (entry.row == 0) drawn.push_back(entry.self);
    EXPECT_EQ(drawn, (std::vector<int32_t>{100002, 100001}));

    const RowCalled set = CallRow("layer_script_begin", {Real(7), Real(0)});
    ASSERT_EQ(set.error, "");
    // The first frame makes the layers' script instance when the script first runs (in the Draw
    // walk); from then on every draw event walks the layers.
    ASSERT_EQ(Frames(1), 1);
    g_trace.clear();
    ASSERT_EQ(Frames(1), 1);
    std::vector<std::string> order;
    for (const TraceEntry& entry : g_trace)
        order.push_back(entry.row == 1
                            ? "script " + std::to_string(entry.object) + " " + std::to_string(entry.number)
                            : "draw " + std::to_string(entry.self));
    // The script runs once per draw event the frame walks (Draw Begin, Draw, Draw End, and the
    // pre-draw, post-draw and GUI events), each time before the front layer's instance.
    const std::vector<std::string> expected = {"script 7 76", "script 7 72", "draw 100002", "script 7 0",
                                               "draw 100001", "script 7 73", "script 7 77", "script 7 74",
                                               "script 7 64", "script 7 75"};
    EXPECT_EQ(order, expected);
}
