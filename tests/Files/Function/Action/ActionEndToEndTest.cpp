// A packer-built two-room game made of actions, run by the real frame loop on the EGL context:
// the controller's Create sets the relative flag, creates a child (whose Create sees the flag
// cleared) and then still moves relatively; its alarm runs the lives out once per instance, destroys
// it twice (one Destroy) and goes to the next room, whose Draw event's rectangle, gradient,
// health bar and text read back as pixels. The log of what ran is compared whole.
#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/RowCall.h"

namespace
{
// Rows: 0 controller Create, 1 child Create, 2 controller alarm 0, 3 controller Destroy, 4 the
// no-more-lives event (both types), 5 the drawer's Draw.
const char* const kGame = R"({
  "header": {"roomOrder": ["rm1", "rm2"], "width": 320, "height": 240},
  "code": ["ctlCreate", "childCreate", "ctlAlarm", "ctlDestroy", "noLives", "draw"],
  "objects": [{"name": "oController", "events": [{"type": "create", "subtype": 0, "code": "ctlCreate"},
                                                 {"type": "alarm", "subtype": 0, "code": "ctlAlarm"},
                                                 {"type": "destroy", "subtype": 0, "code": "ctlDestroy"},
                                                 {"type": "other", "subtype": 6, "code": "noLives"}]},
              {"name": "oChild", "events": [{"type": "create", "subtype": 0, "code": "childCreate"},
                                            {"type": "other", "subtype": 6, "code": "noLives"}]},
              {"name": "oDrawer", "events": [{"type": "draw", "subtype": 0, "code": "draw"}]}],
  "rooms": [{"name": "rm1", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oController", "x": 100, "y": 50, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]},
            {"name": "rm2", "width": 320, "height": 240, "colour": 0, "showColour": true,
             "instances": [{"object": "oDrawer", "x": 0, "y": 0, "id": 100002}],
             "layers": [{"name": "I", "type": "instances", "instances": [100002]}]}]
})";
// Position of oChild in kGame's objects list, counted from 0. The no-more-lives body logs the same
// numbers, so reordering that list changes the expected log too.
constexpr int32_t kChildType = 1;

class ActionEndToEnd : public RoomDrawWorld
{
protected:
    // Lives, Health and the relative flag are globals that outlast the fixture. The test changes
    // them (the draw body leaves Health at 50), so they go back to 3, 100 and 0.
    void TearDown() override
    {
        RoomDrawWorld::TearDown();
        Lives = 3;
        Health = 100;
        Argument_Relative = 0;
    }

    // Filled by the trace bodies in the order they run. The draw body reads the last entry, so a
    // line must be there before rm2 is drawn.
    std::vector<std::string> log;

    void Log(const std::string& line) { log.push_back(line); }
    static std::string At(CInstance* self)
    {
        return std::to_string(int(self->m_x)) + "," + std::to_string(int(self->m_y));
    }
};
} // namespace

TEST_F(ActionEndToEnd, TwoRoomsOfActions)
{
    // The bodies hold this by reference and the loop below counts with it, so a logged number is
    // the frame in progress.
    int32_t frame = 0;
    g_traceBodies[0] = [&](CInstance* self, CInstance* other)
    {
        Log("controller create, relative " + std::to_string(Argument_Relative));
        CallRow("action_set_relative", {Real(1)}, self, other);
        // The child's Create runs inside this call, so its line comes before the controller's
        // second one. Relative to (100, 50), the offset (10, 0) gives 110,50.
        CallRow("action_create_object", {Real(kChildType), Real(10), Real(0)}, self, other);
        // Depends on the creation giving the flag back: 100 + 5 gives 105,50, while a flag left at
        // 0 would send the controller to 5,0.
        CallRow("action_move_to", {Real(5), Real(0)}, self, other);
        Log("controller at " + At(self) + ", relative " + std::to_string(Argument_Relative));
        CallRow("action_set_alarm", {Real(2), Real(0)}, self, other);
    };
    g_traceBodies[1] = [&](CInstance* self, CInstance*)
    { Log("child create at " + At(self) + ", relative " + std::to_string(Argument_Relative)); };
    g_traceBodies[2] = [&](CInstance* self, CInstance* other)
    {
        Log("alarm in frame " + std::to_string(frame));
        // The first 0 runs the event for both instances; the second finds the lives already at 0
        // and must add no lines to the log.
        for (const double lives : {1, 0, 0})
            CallRow("action_set_life", {Real(lives)}, self, other);
        CallRow("action_kill_object", {}, self, other);
        CallRow("action_kill_object", {}, self, other);
        CallRow("action_next_room", {}, self, other);
    };
    g_traceBodies[3] = [&](CInstance*, CInstance*) { Log("controller destroy"); };
    g_traceBodies[4] = [&](CInstance* self, CInstance*)
    { Log("no more lives for object " + std::to_string(self->m_ObjectIndex)); };
    g_traceBodies[5] = [&](CInstance* self, CInstance* other)
    {
        // Draw runs again in later frames of rm2. Logging only the first keeps the expected log
        // independent of how many there are.
        if (log.back() != "drawing") Log("drawing");
        Health = 50;
        CallRow("action_color", {Real(0x0000FF)}, self, other);
        CallRow("action_draw_rectangle", {Real(10), Real(10), Real(40), Real(40), Real(0)}, self, other);
        CallRow("action_draw_gradient_hor",
                {Real(60), Real(10), Real(160), Real(40), Real(0xFF), Real(0xFF0000)}, self, other);
        // At health 50 the bar covers half of x 10 to 110 and ends near 60, so the probe at 30
        // hits the bar and the one at 90 its background.
        CallRow("action_draw_health", {Real(10), Real(60), Real(110), Real(80), Real(1), Real(3)}, self,
                other);
        CallRow("action_color", {Real(0xFFFFFF)}, self, other);
        CallRow("action_draw_text", {Str("W"), Real(200), Real(100)}, self, other);
    };

    ASSERT_TRUE(Start(kGame));
    // One frame per call keeps the counter in step with the game. The alarm goes off in frame 1,
    // which leaves the later frames to enter and draw rm2.
    for (frame = 0; frame < 6; ++frame)
        ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "controller create, relative 0",
                       "child create at 110,50, relative 0",
                       "controller at 105,50, relative 1",
                       "alarm in frame 1",
                       "no more lives for object 0",
                       "no more lives for object 1",
                       "controller destroy",
                       "drawing",
                   }));

    EXPECT_EQ(RoomPixel(25, 25), kRed) << "the rectangle";
    // One pixel inside each end of the 60 to 160 span the colours are already about 1% mixed,
    // hence limits and not exact values.
    const uint32_t left = RoomPixel(61, 25), right = RoomPixel(159, 25);
    EXPECT_GT(left & 0xFF, 240u) << "the gradient starts red";
    EXPECT_GT((right >> 16) & 0xFF, 240u) << "and ends blue";
    EXPECT_EQ(RoomPixel(30, 70), kGrey) << "the bar at half health";
    EXPECT_EQ(RoomPixel(90, 70), kBlack) << "on black";
    bool inked = false;
    for (int32_t y = 100; y < 120; ++y)
        for (int32_t x = 200; x < 216; ++x)
            inked = inked || RoomPixel(x, y) == kWhite;
    EXPECT_TRUE(inked) << "the text";
}
