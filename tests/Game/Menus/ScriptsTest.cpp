// The small scripts: the word wrap with a font whose every advance is 10 pixels, the interpolation,
// the screen shake on the camera, and the tutorial's objects (its start, the recipe hint).
#include <cmath>
#include <random>

#include "tests/Game/Menus/MenusWorld.h"

// Checks script results against tables of worked cases, a second implementation and the state left
// on instances. The wrap tests build a font of known advances first, because the expected line
// breaks follow from measured widths; random texts then go through both the script and
// ReferenceWrap in the same current font. The shake test calls the script, then steps the camera
// by hand and separates the jitter from the camera's own glide. The last two tests drive
// collisions, key presses and whole frames, and read globals and instance counts afterwards.
class Wrap : public MenusWorld
{
protected:
    void SetUp() override
    {
        MenusWorld::SetUp();
        // A sprite font of "abcdefgh" (its space as wide as its glyphs), every advance 10 pixels.
        for (int32_t sprite = 0; font < 0; ++sprite)
        {
            // Ids are tried upward from 0, and the first one that does not exist fails the
            // assertion and leaves SetUp, so the search cannot run forever.
            const QXRValue exists = GameProbe::CallBuiltin("sprite_exists", {Num(sprite)});
            ASSERT_EQ(exists.val, 1) << "no sprite of 8 frames";
            // Each of the eight mapped characters takes one frame of the sprite.
            if (GameProbe::CallBuiltin("sprite_get_number", {Num(sprite)}).val < 8) continue;
            const double width = GameProbe::CallBuiltin("sprite_get_width", {Num(sprite)}).val;
            // The separation is added to the sprite's width, so 10 - width makes the advance 10
            // whatever sprite was found: a width of 16 gets -6. A valid id here also ends the
            // loop.
            font = int32_t(GameProbe::CallBuiltin("font_add_sprite_ext",
                                                  {Num(sprite), Str("abcdefgh"), Num(0), Num(10 - width)})
                               .val);
        }
        GameProbe::CallBuiltin("draw_set_font", {Num(font)});
        ASSERT_EQ(GameProbe::CallBuiltin("string_width", {Str("a b")}).val, 30);
        // A text of several lines is as wide as its widest line: five glyphs, 50. ReferenceWrap
        // relies on this when its prefix contains newlines.
        ASSERT_EQ(GameProbe::CallBuiltin("string_width", {Str("abcde\nab")}).val, 50);
    }
    std::string WrapText(const char* text, double width, const QXRValue& lineBreak, double split)
    {
        // The temporary result lives until the end of this full expression, so the text has to be
        // taken from it here.
        return TextOfString(&static_cast<const RValue&>(
            world.CallScript("sTextWrap", {Str(text), Num(width), lineBreak, Num(split)})));
    }
    // Negative means not made yet, which is the condition of the loop in SetUp.
    int32_t font = -1;
};

TEST_F(Wrap, BreaksAfterTheLastSpaceBeforeTheLineOverflows)
{
    // "aaa bbb" at 50: "aaa bb" measures 60, so the break goes after the space at position 4,
    // which stays on the first line. With split 1, "aaaaa bbbbb" is cut before its space, as no
    // space was recorded when the sixth character overflowed; the space then starts a line of its
    // own.
    const struct
    {
        const char* text;
        double width;
        const char* lineBreak; // nullptr: a real number
        double split;
        const char* wrapped;
    } cases[] = {
        {"", 50, "\n", 0, ""},
        {"abc", 50, "\n", 0, "abc"},
        {"aaa bbb", 50, "\n", 0, "aaa \nbbb"},
        {"aaa bbb", 50, " \n", 0, "aaa  \nbbb"},
        {"aaaa b", 50, "\n", 0, "aaaa \nb"},
        {"aaaaa bbbbb", 50, "\n", 0, "aaaaa \nbbbbb"},
        {"aaaaa bbbbb", 50, "\n", 1, "aaaaa\n \nbbbbb"},
        {"abcdefgh", 50, "\n", 1, "abcde\nfgh"},
        {"abcdefgh", 50, "\n", 0, "abcdefgh"},
        {"ab", 5, "\n", 1, "\na\nb"},
        {"aa bb\ncccccccc", 50, "\n", 1, "aa \nbb\nccccc\nccc"},
        {"aa bb\ncccccccc", 50, "\n", 0, "aa \nbb\ncccccccc"},
        {"aaa bbb", 50, nullptr, 0, "aaa \nbbb"},
        {"abcde", 50, "\n", 1, "abcde"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width, c.lineBreak ? Str(c.lineBreak) : Num(7), c.split), c.wrapped)
            << c.text << " at " << c.width << " split " << c.split;
}

// The wrap as written out step by step, measuring every whole prefix (ASCII texts).
std::string ReferenceWrap(std::string rest, double width, const std::string& lineBreak, bool split)
{
    std::string result;
    // pos is the length of the measured prefix and space the 1-based position of the last space
    // since the last break, so a prefix of length space includes that space.
    size_t pos = 1;
    long space = -1;
    const auto measured = [](const std::string& text)
    { return GameProbe::CallBuiltin("string_width", {Str(text.c_str())}).val; };
    while (rest.size() >= pos)
    {
        if (measured(rest.substr(0, pos)) > width)
        {
            if (space != -1)
            {
                // A newline in the text does not clear space, so an overflow can break an earlier
                // line that fits: "aa bb\ncccccccc" at 50 breaks after "aa ".
                result += rest.substr(0, size_t(space)) + lineBreak;
                rest = rest.substr(size_t(space));
                pos = 1;
                space = -1;
            }
            else if (split)
            {
                result += rest.substr(0, pos - 1) + lineBreak;
                rest = rest.substr(pos - 1);
                pos = 1;
                space = -1;
            }
        }
        // Runs after the overflow test, so a space that itself overflows becomes a break point
        // only for the next prefix.
        if (pos <= rest.size() && rest[pos - 1] == ' ') space = long(pos);
        // Also runs right after a break, so the next prefix has two characters. Without this, a
        // glyph wider than the limit would be split off as an empty line forever; "ab" at 5 gives
        // "\na\nb" instead.
        ++pos;
    }
    return result + rest;
}

TEST_F(Wrap, MeasuringLineByLineGivesWhatMeasuringEveryPrefixGives)
{
    // The fixed seed repeats the same texts on every run.
    std::mt19937 random(73);
    const char alphabet[] = "abcdefgh  \n\r";
    // The range is evaluated before the loop variable comes into scope, so the inner font reads
    // the fixture's member.
    for (int font : {font, int(fntMain)})
    {
        GameProbe::CallBuiltin("draw_set_font", {Num(font)});
        for (int round = 0; round < 150; ++round)
        {
            std::string text;
            const size_t length = random() % 40;
            for (size_t i = 0; i < length; ++i)
                text += alphabet[random() % (sizeof alphabet - 1)];
            // Widths run from 5 to 64; below 10 not even one glyph of the fixture's font fits.
            const double width = double(5 + random() % 60);
            const bool split = random() % 2;
            const std::string lineBreak = random() % 2 ? "\n" : " \n";
            EXPECT_EQ(WrapText(text.c_str(), width, Str(lineBreak.c_str()), split),
                      ReferenceWrap(text, width, lineBreak, split))
                << "\"" << text << "\" at " << width << " split " << split << " font " << font;
        }
    }
}

using Utility = PlayWorld;

TEST_F(Utility, MergeNumInterpolatesAndExtrapolates)
{
    // t is not clamped: 2 gives 10 + 2 * (20 - 10) = 30.
    for (auto [t, expected] : {std::pair{0.25, 12.5}, {0.0, 10.0}, {1.0, 20.0}, {2.0, 30.0}})
        EXPECT_EQ(world.CallScript("mergeNum", {Num(10), Num(20), Num(t)}).val, expected) << t;
    EXPECT_EQ(TextOf(world.CallScript("MACROS")), "undefined");
}

TEST_F(Utility, AShakeJittersTheViewByWhatRemainsAndAWeakerOneChangesNothing)
{
    CInstance* camera = Only(world, "oCamera");
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(world.Global("iCamera").val, world.Var(camera, "id").val);
    // A still camera far from the room's edges: only the shake moves it.
    world.SetVar(camera, "follow", Num(-4));
    for (const char* axis : {"x", "y"})
        world.SetVar(camera, axis, Num(5000));
    world.SetVar(camera, "xTo", Num(5000));
    world.SetVar(camera, "yTo", Num(5000));
    GameProbe::CallBuiltin("random_set_seed", {Num(73)});
    world.CallScript("ScreenShake", {Num(4), Num(8)});
    EXPECT_EQ(world.Var(camera, "shakeMagnitude").val, 4);
    EXPECT_EQ(world.Var(camera, "shakeRemain").val, 4);
    EXPECT_EQ(world.Var(camera, "shakeLength").val, 8);
    // An equal or weaker shake, or none, changes nothing.
    world.CallScript("ScreenShake", {Num(4), Num(2)});
    // Both calls pass shorter lengths than 8, so an accepted one would show in shakeLength.
    world.CallScript("ScreenShake", {Num(3), Num(1)});
    world.CallScript("ScreenShake");
    EXPECT_EQ(world.Var(camera, "shakeLength").val, 8);
    double moved = 0;
    for (int step = 0; step < 10; ++step)
    {
        const double remain = world.Var(camera, "shakeRemain").val;
        // Each step takes off 4 / 8 = 0.5: step 3 starts at 2.5, step 8 at 0, and the last two
        // steps check that it stays there.
        EXPECT_EQ(remain, std::max(0.0, 4 - 0.5 * step)) << step;
        const double x = world.Var(camera, "x").val, y = world.Var(camera, "y").val;
        world.CallEvent(camera, EVENT_STEP, 0);
        // The step also moves the camera a fifteenth of the way to its target; from 5003 that
        // alone gives 5002.8. What is left after subtracting it is the jitter.
        const double dx = world.Var(camera, "x").val - (x + (5000 - x) / 15);
        const double dy = world.Var(camera, "y").val - (y + (5000 - y) / 15);
        EXPECT_LE(std::abs(dx), remain + 1e-3) << step;
        EXPECT_LE(std::abs(dy), remain + 1e-3) << step;
        moved += std::abs(dx) + std::abs(dy);
    }
    // The bounds above would also hold for a camera that never shook.
    EXPECT_GT(moved, 0);
    // No camera: nothing, no error.
    world.SetGlobal("iCamera", Num(-4));
    world.CallScript("ScreenShake", {Num(9), Num(1)});
    // The first shake has run down to 0, so a new one reaching this camera would show.
    EXPECT_EQ(world.Var(camera, "shakeRemain").val, 0);
}

TEST_F(Utility, TheRecipeHintPausesOnE)
{
    GameProbe::Create(100, 250, "InstancesActivate", oHandleRecipe);
    CInstance* hint = Only(world, "oHandleRecipe");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(world.Var(hint, "depth").val, -250);
    Run(hint, EVENT_COLLISION, oPlayer);
    EXPECT_EQ(world.Global("gamePaused").val, 0);
    // The second press finds the game already paused and must leave it so, not toggle it.
    for (int press = 0; press < 2; ++press)
    {
        Run(hint, EVENT_COLLISION, oPlayer, {69});
        EXPECT_EQ(world.Global("gamePaused").val, 1);
    }
    ControllerStep();
    EXPECT_EQ(Count("oResume"), 1u) << "the controller opens its menu";
    EXPECT_EQ(Count("oHandleRecipe"), 1u);
}

// The tutorial: started from the title's button, the game runs its first 600 steps without error.
using Tutorial = MenusWorld;

TEST_F(Tutorial, StartsFromTheTitleAndRuns600Steps)
{
    PresetPlayerAndPanels(world);
    PointAtMember("oTutorial");
    QueuedInput::Press(1, pointerX, pointerY);
    // The press is queued first, so that this frame handles it and changes the room.
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    ASSERT_EQ(TextOf(GameProbe::Global("room")), "2");
    EXPECT_EQ(world.Global("tutorialTF").val, 1);
    PresetPlayerAndPanels(world);
    EXPECT_EQ(world.Frames(600), 600) << world.runner.debug.text;
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "4");
    EXPECT_EQ(Count("TutorialSteps"), 1u);
    EXPECT_EQ(world.runner.debug.text.find("ERROR"), std::string::npos) << world.runner.debug.text;
}
