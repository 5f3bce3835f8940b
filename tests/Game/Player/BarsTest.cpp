// The stat bars, read from the drawing rows the GUI-begin event calls: sixteen black lines and
// four fills in their order, the fills' right ends at 59 + the stat unclamped, the colours, and
// nothing at all while the game loads.
#include <map>

#include "Files/Code/Function.h"
#include "support/ScopedOverride.h"
#include "tests/Game/Player/PlayerWorld.h"

namespace
{
// Every call of the two drawing rows, as "<row> <arguments>".
std::vector<std::string>& Drawn()
{
    // Record is installed as a bare routine and takes no context of its own, so the list it fills
    // has to be reachable from a function; being static, it outlives each draw and each test.
    static std::vector<std::string> drawn;
    return drawn;
}
// Stands in for both drawing rows, so nothing is painted; the running function's name tells the
// two apart in one list, which keeps their relative order.
void Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string call = g_pFunction->name;
    for (int i = 0; i < argc; ++i)
        call += " " + GameProbe::Text(args[i]);
    Drawn().push_back(call);
    SetUndefined(&result);
}

class Bars : public PlayerTest
{
protected:
    std::vector<std::string> Draw()
    {
        // The list still holds the calls of an earlier draw, and NothingWhileLoading draws twice.
        Drawn().clear();
        ScopedOverride<BuiltinRoutine> line(the_functions[Function_Find("draw_line_width_color")].routine,
                                            Record);
        ScopedOverride<BuiltinRoutine> fill(the_functions[Function_Find("draw_rectangle_color")].routine,
                                            Record);
        Event(EVENT_DRAW, 74);
        // Returned by value, so a later draw's clear leaves the caller's list as it was.
        return Drawn();
    }
    std::string Colour(int red, int green, int blue)
    {
        // Red sits in the lowest byte: (0, 46, 76) gives 46 * 256 + 76 * 65536 = 4992512.
        return std::to_string(red + green * 256 + blue * 65536);
    }
};
} // namespace

TEST_F(Bars, SixteenLinesAndFourFillsInOrder)
{
    // The values reach the edges of the rule: 210 ends at 269, past the frame's 261; 3 ends at 62,
    // the fill's own left edge; -4 ends at 55, left of it.
    SetG("thirstValue", 210);
    SetG("staminaValue", 3);
    SetG("hungerValue", 100);
    SetG("healthValue", -4);
    const std::string he = Colour(70, 19, 11), hh = Colour(15, 56, 52);
    const std::vector<std::string> drawn = Draw();
    // merge_color(blue, cyan, 0.6) = (0, 153, 255), darkened by 0.7: (0, 46, 76); the stamina's
    // (0, 94, 255) darkened: (0, 28, 76).
    const std::string ww = Colour(0, 46, 76), stamina = Colour(0, 28, 76);
    // From the bottom up: hunger, thirst, health, stamina, each with four frame lines before its
    // fill. Only the very first line is 3 wide.
    const std::vector<std::string> expected = {
        "draw_line_width_color 61 470 261 470 3 0 0",
        "draw_line_width_color 61 470 61 460 2 0 0",
        "draw_line_width_color 61 460 261 460 2 0 0",
        "draw_line_width_color 261 460 261 470 2 0 0",
        "draw_rectangle_color 62 461 159 468 " + hh + " " + hh + " " + hh + " " + hh + " false",
        "draw_line_width_color 61 460 261 460 2 0 0",
        "draw_line_width_color 61 460 61 450 2 0 0",
        "draw_line_width_color 61 450 261 450 2 0 0",
        "draw_line_width_color 261 450 261 460 2 0 0",
        "draw_rectangle_color 62 451 269 458 " + ww + " " + ww + " " + ww + " " + ww + " false",
        "draw_line_width_color 61 449 211 449 2 0 0",
        "draw_line_width_color 61 449 61 439 2 0 0",
        "draw_line_width_color 61 439 211 439 2 0 0",
        "draw_line_width_color 211 439 211 449 2 0 0",
        "draw_rectangle_color 62 440 55 447 " + he + " " + he + " " + he + " " + he + " false",
        "draw_line_width_color 61 438 161 438 2 0 0",
        "draw_line_width_color 61 438 61 428 2 0 0",
        "draw_line_width_color 61 428 161 428 2 0 0",
        "draw_line_width_color 161 428 161 438 2 0 0",
        "draw_rectangle_color 62 429 62 436 " + stamina + " " + stamina + " " + stamina + " " + stamina +
            " false",
    };
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(Text("ww"), ww);
    EXPECT_EQ(Text("hh"), hh);
    EXPECT_EQ(Text("he"), he);
    // The blend itself stays undarkened; ww keeps 0.3 of it, as 153 * 0.3 = 45.9 gives 46.
    EXPECT_EQ(Text("w"), Colour(0, 153, 255));
}

TEST_F(Bars, NothingWhileLoading)
{
    // A marker no blend would give: drawing puts 16750848 in w, so a surviving 5 shows that the
    // colours weren't computed either.
    Set("w", 5);
    SetG("loadingProcess", 1);
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(Text("w"), "5");
    // Paused or in the notebook they are drawn.
    SetG("loadingProcess", 0);
    SetG("gamePaused", 1);
    SetG("notesOpen", 1);
    // Sixteen lines and four fills; only the count matters here.
    EXPECT_EQ(Draw().size(), 20u);
}
