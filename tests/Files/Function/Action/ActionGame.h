#pragma once
// A packer-built game on the EGL context for the action rows that need a running game: a parent
// and child type with step events (for action_inherited) and the no-more-lives and no-more-health
// events, a solid wall, a script whose body is a trace row, a three-frame sprite (red, green,
// blue) and two rooms; the room (320 × 240 in a 640 × 480 window) shown flat and cleared to black.
#include <string>

#include "Files/Code/CodeBlock.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Run/Run_Command.h"

namespace ActionGameRows
{
// Trace rows of the game's code.
constexpr int32_t kParentStep = 0, kNoLives = 1, kNoHealth = 2, kChildStep = 3, kScript = 4;
// Object types, sprites, the script.
constexpr int32_t oParent = 0, oChild = 1, oWall = 2;
constexpr int32_t sWhite = 0, sFrames = 1;
constexpr int32_t scrArgs = 0;
} // namespace ActionGameRows

class ActionGame : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        Art("red.png", Picture(8, 8, [](uint32_t, uint32_t) { return kRed; }));
        Art("green.png", Picture(8, 8, [](uint32_t, uint32_t) { return kGreen; }));
        Art("blue.png", Picture(8, 8, [](uint32_t, uint32_t) { return kBlue; }));
        StartShown(R"({
  "header": {"roomOrder": ["rm", "rm2"], "width": 320, "height": 240},
  "code": ["parentStep", "noLives", "noHealth", "childStep", "script"],
  "scripts": [{"name": "scrArgs", "code": "script"}],
  "sprites": [{"name": "white", "frames": ["white.png"]},
              {"name": "frames", "frames": ["red.png", "green.png", "blue.png"]}],
  "objects": [{"name": "oParent", "events": [{"type": "step", "subtype": 0, "code": "parentStep"},
                                             {"type": "other", "subtype": 6, "code": "noLives"},
                                             {"type": "other", "subtype": 9, "code": "noHealth"}]},
              {"name": "oChild", "parent": "oParent", "sprite": "white",
               "events": [{"type": "step", "subtype": 0, "code": "childStep"}]},
              {"name": "oWall", "sprite": "white", "solid": true}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0, "layers": [{"name": "L", "type": "none"}]},
            {"name": "rm2", "width": 320, "height": 240, "colour": 0, "layers": [{"name": "L", "type": "none"}]}]
})");
        g_trace.clear();
    }
    void TearDown() override
    {
        Argument_Relative = 0;
        DrawWorld::TearDown();
    }

    static CInstance* Make(int32_t object, float x = 0, float y = 0) { return Command_Create(object, x, y); }

    // The rows run, in order.
    static std::vector<int32_t> Rows()
    {
        std::vector<int32_t> rows;
        for (const TraceEntry& entry : g_trace)
            rows.push_back(entry.row);
        return rows;
    }

    static double NumWith(const char* name, const std::vector<TestValue>& args, CInstance* self)
    {
        return NumberOf(CallRow(name, args, self, self));
    }
    static std::string ErrorWith(const char* name, const std::vector<TestValue>& args, CInstance* self)
    {
        return CallRow(name, args, self, self).error;
    }
};
