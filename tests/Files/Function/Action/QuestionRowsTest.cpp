// The question actions and their comparison codes, scripts run with five arguments, the parent's
// event run once, score, lives and health with their events, and the captions.
#include <climits>
#include <filesystem>

#include "ActionGame.h"
#include "Files/Base/Random.h"
#include "Files/Code/Error.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/IO/IO_State.h"
#include "Files/Variable/Variable_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/ScopedOverride.h"

using namespace ActionGameRows;

namespace
{
// Calls the question, script, score and caption actions by row name and compares their answers and
// effects with expected values. Scripts and events are observed through two shared hooks: a body
// placed in g_traceBodies under a row's number runs when that row does, and g_trace records which
// rows ran and on which instance. Score, Lives, Health, Argument_Relative and the IO arrays are
// globals, so a case sets them just before a call and puts many of them back afterwards.
class QuestionActions : public ActionGame
{
};
} // namespace

TEST_F(QuestionActions, ComparisonCodes)
{
    for (int i = 0; i < 3; ++i)
        Make(oWall, float(40 * i), 100);
    Score = 42;
    Lives = 3;
    Health = 50;
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        double expected;
    };
    // The game's value stands on the left: code 0 asks for equal, 1 for less and 2 for greater, so
    // three walls against 4 under code 1 is 3 < 4 and gives 1. Two reals 0.000001 apart count as
    // equal. A life count is compared as a whole number, so 3.4 equals 3, while score keeps the
    // fraction and 42 differs from 42.5.
    const std::vector<Case> cases = {
        {"action_if_number", {Real(oWall), Real(3), Real(0)}, 1},
        {"action_if_number", {Real(oWall), Real(3), Real(1)}, 0},
        {"action_if_number", {Real(oWall), Real(4), Real(1)}, 1},
        {"action_if_number", {Real(oWall), Real(2), Real(2)}, 1},
        {"action_if_number", {Real(oWall), Real(3), Real(7)}, 1},
        {"action_if_number", {Real(oWall), Real(2.5), Real(7)}, 0},
        {"action_if_variable", {Real(1), Real(1.000001), Real(0)}, 1},
        {"action_if_variable", {Str("a"), Str("b"), Real(1)}, 1},
        {"action_if_variable", {Str("a"), Str("b"), Real(2)}, 0},
        {"action_if_variable", {Real(2), Real(2), Real(3)}, 1},
        {"action_if_variable", {Real(2), Real(3), Real(4)}, 0},
        {"action_if_variable", {Real(2), Real(3), Real(9)}, 0},
        {"action_if_score", {Real(42), Real(0)}, 1},
        {"action_if_score", {Real(41.5), Real(2)}, 1},
        {"action_if_score", {Real(42.5), Real(0)}, 0},
        {"action_if_life", {Real(4), Real(1)}, 1},
        {"action_if_life", {Real(3.4), Real(0)}, 1},
        {"action_if_health", {Real(50.5), Real(1)}, 1},
        {"action_if_health", {Real(50), Real(-3)}, 1},
        {"action_if", {Real(0.25)}, 0.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.row, c.args), c.expected) << c.row << " " << (&c - cases.data());
    EXPECT_TRUE(QXKSC_action_if_number(oWall, 3, 0));
    EXPECT_FALSE(QXKSC_action_if_variable(Real(1).v, Real(2).v, 2));
    EXPECT_EQ(RowText("action_if", {Str("kept")}), "kept") << "a copy of any value";
}

TEST_F(QuestionActions, PlacesDiceMouseAndGrid)
{
    CInstance* self = Make(oChild, 0, 0);
    Make(oWall, 40, 0);
    Make(oChild, 0, 40);
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        bool relative;
        double expected;
    };
    const std::vector<Case> cases = {
        {"action_if_empty", {Real(40), Real(0), Real(0)}, false, 0},
        {"action_if_empty", {Real(0), Real(40), Real(0)}, false, 1}, // only solid ones
        {"action_if_empty", {Real(0), Real(40), Real(1)}, false, 0}, // every instance
        {"action_if_collision", {Real(0), Real(40), Real(1)}, false, 1},
        {"action_if_collision", {Real(20), Real(20), Real(1)}, false, 0},
        {"action_if_object", {Real(oWall), Real(36), Real(0)}, false, 1},
        {"action_if_object", {Real(oWall), Real(36), Real(0)}, true, 1},
        {"action_if_object", {Real(oWall), Real(20), Real(0)}, false, 0},
    };
    for (const Case& c : cases)
    {
        // In the relative case the caller stands at x 4, so an offset of 36 asks about 40, the
        // wall's own place. The other cases ask about the point as given.
        self->SetPosition(c.relative ? 4 : 0, 0);
        Argument_Relative = c.relative;
        EXPECT_EQ(NumWith(c.row, c.args, self), c.expected) << c.row << " " << (&c - cases.data());
        Argument_Relative = 0;
    }
    EXPECT_TRUE(IsUndefined(CallRow("action_if_empty", {Real(0), Real(0), Real(0)})))
        << "no caller, no answer";

    // Dice of one side or fewer always come up; two sides come up in 1001 of 2000 outcomes.
    InitRandom(5);
    int ones = 0;
    for (int i = 0; i < 4000; ++i)
    {
        EXPECT_EQ(Num("action_if_dice", {Real(i % 2 ? 1 : 0.5)}), 1);
        ones += int(Num("action_if_dice", {Real(2)}));
    }
    // The expected share is 0.5005. Over 4000 draws its standard deviation is about 0.5 /
    // sqrt(4000) = 0.008, so 0.03 leaves more than three deviations of room, and the fixed seed
    // repeats the same draws.
    EXPECT_NEAR(ones / 4000.0, 1001 / 2000.0, 0.03);
    EXPECT_EQ(Num("action_if_dice", {Real(NaN())}), 1);
    EXPECT_EQ(Num("action_if_dice", {Real(1e300)}), 0) << "about 1000 in 2^31 - 1";

    IO_CurrentButton[0] = 0;
    EXPECT_EQ(Num("action_if_mouse", {Real(0)}), 1);
    IO_CurrentButton[0] = 2;
    // Argument 0 asks for no button at all. Button n has its entry at index n - 1, so the right
    // button, 2, is IO_ButtonDown[1], and button 1 is IO_ButtonReleased[0] further down.
    IO_ButtonDown[1] = 1; // device 0, right
    EXPECT_EQ(Num("action_if_mouse", {Real(0)}), 0);
    EXPECT_EQ(Num("action_if_mouse", {Real(2)}), 1);
    EXPECT_EQ(Num("action_if_mouse", {Real(1)}), 0);
    IO_ButtonDown[1] = 0;
    IO_ButtonReleased[0] = 1;
    EXPECT_EQ(Num("action_if_mouse", {Real(1)}), 1) << "released this step";
    IO_ButtonReleased[0] = 0;
    IO_CurrentButton[0] = 0;

    // Without a window the question is answered No at once, and the input is cleared after it.
    IO_KeyDown[65] = 1;
    EXPECT_EQ(Num("action_if_question", {Real(12)}), 0);
    EXPECT_EQ(IO_KeyDown[65], 0);

    // A snap of 32 takes x = 64.0005 as on the grid and 64.002 as off it, so the tolerance lies
    // between 0.0005 and 0.002. The vertical snap of 0 turns that test off, which is why y = 7
    // does not matter.
    for (const auto& [x, expected] :
         std::vector<std::pair<float, double>>{{64.0005f, 1}, {64.002f, 0}, {-32, 1}})
    {
        self->SetPosition(x, 7);
        EXPECT_EQ(NumWith("action_if_aligned", {Real(32), Real(0)}, self), expected) << x;
    }
}

TEST_F(QuestionActions, ExecuteScriptAndInherited)
{
    CInstance* self = Make(oChild);
    std::vector<double> seen;
    int32_t count = -1;
    // The body captures count and seen by reference and so must not run after this case's locals
    // are gone; a body without captures replaces it before the case ends.
    g_traceBodies[kScript] = [&](CInstance*, CInstance*)
    {
        count = g_ArgumentCount;
        for (int i = 0; i < count; ++i)
            seen.push_back(Argument[i].kind == VALUE_REAL ? Argument[i].val : -1);
    };
    CallRow("action_execute_script", {Real(scrArgs), Real(10), Real(20), Real(30), Real(40), Real(50)}, self);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(seen, (std::vector<double>{10, 20, 30, 40, 50}));
    seen.clear();
    // The script is also reached by its number plus 100000. The count stays 5 although one
    // argument is given, so the list still has five entries.
    CallRow("action_execute_script", {Real(100000 + scrArgs), Real(1)}, self);
    EXPECT_EQ(seen, (std::vector<double>{1, -1, -1, -1, -1})) << "missing arguments are undefined";

    // An error of the script passes through with its text intact, '%' included, under both modes.
    g_traceBodies[kScript] = [](CInstance*, CInstance*) { QXError("%s", "100% broken %s"); };
    // The text goes in as an argument of "%s", not as the format, so its own %s must come out
    // unread.
    EXPECT_EQ(ErrorWith("action_execute_script",
                        {Real(scrArgs), Str("held"), Real(2), Real(3), Real(4), Real(5)}, self),
              "100% broken %s");
    {
        ScopedOverride<bool> suppress(g_fSuppressErrors, true);
        // With errors suppressed the call reports through Code_Error_Occured. It is cleared first
        // so that an earlier error cannot pass for this one, and again afterwards so that the next
        // calls start without it.
        Code_Error_Occured = false;
        CallRow("action_execute_script", {Real(scrArgs), Str("held")}, self);
        EXPECT_TRUE(Code_Error_Occured);
        Code_Error_Occured = false;
    }

    // The child's step runs action_inherited: the parent's step runs once, on the child.
    g_trace.clear();
    g_traceBodies[kChildStep] = [](CInstance* s, CInstance* o) { CallRow("action_inherited", {}, s, o); };
    Perform_Event(self, self, EVENT_STEP, EVENT_STEP_NORMAL);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kChildStep, kParentStep}));
    EXPECT_EQ(g_trace.back().self, self->m_ID);
    g_trace.clear();
    CInstance* parent = Make(oParent);
    // The parent's own step now asks for an inherited event as well. Its object has no parent, so
    // the trace ends after one row; running itself again would show as more.
    g_traceBodies[kParentStep] = [](CInstance* s, CInstance* o) { CallRow("action_inherited", {}, s, o); };
    Perform_Event(parent, parent, EVENT_STEP, EVENT_STEP_NORMAL);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kParentStep})) << "no parent: nothing more";
}

TEST_F(QuestionActions, ScoreLivesAndHealth)
{
    Make(oParent);
    Make(oChild);
    Make(oWall);
    g_trace.clear();
    struct Case
    {
        const char* row;
        double start, value;
        bool relative;
        double expected;
        size_t events; // the no-more event's runs
    };
    // An event runs when the value was above 0 and the action leaves it at 0 or below: health 3 -
    // 5 = -2 runs it, -1 to -5 does not.
    const std::vector<Case> cases = {
        {"action_set_life", 1, 0, false, 0, 2}, // once per instance that has it
        {"action_set_life", 0, 0, false, 0, 0}, // already out: not again
        {"action_set_life", 2, -1, true, 1, 0},
        {"action_set_life", 1, -1, true, 0, 2},
        {"action_set_life", INT32_MAX, 1, true, INT32_MIN, 2}, // wraps, and so runs out
        {"action_set_health", 3, -5, true, -2, 2},
        {"action_set_health", 3, 0.5, true, 3.5, 0},
        {"action_set_health", -1, -5, false, -5, 0},
        {"action_set_score", 10, 5, true, 15, 0},
        {"action_set_score", 10, 5, false, 5, 0},
        {"action_set_score", INT32_MIN, -1, true, INT32_MAX, 0},
    };
    for (const Case& c : cases)
    {
        Lives = int32_t(c.start);
        Health = c.start;
        Score = int32_t(c.start);
        g_trace.clear();
        Argument_Relative = c.relative;
        Do(c.row, {Real(c.value)});
        Argument_Relative = 0;
        const double now = c.row == std::string("action_set_life")     ? Lives
                           : c.row == std::string("action_set_health") ? Health
                                                                       : Score;
        EXPECT_EQ(now, c.expected) << c.row << " " << c.start << " " << c.value;
        EXPECT_EQ(g_trace.size(), c.events) << c.row << " " << c.start << " " << c.value;
        for (const TraceEntry& entry : g_trace)
            EXPECT_EQ(entry.row, c.row == std::string("action_set_life") ? kNoLives : kNoHealth);
    }
    Lives = 3;
    Health = 100;
    Score = 0;
}

TEST_F(QuestionActions, CaptionsAndTheHighScoreTable)
{
    // Flags and texts alternate, for score, lives and health. A flag is read as a truth value, so
    // 0.7 shows the caption.
    Do("action_set_caption", {Real(1), Str("S: "), Real(0), Str("L: "), Real(0.7), Str("H: ")});
    EXPECT_TRUE(Score_ShowCaption);
    EXPECT_TRUE(Score_ShowCaptionSet);
    EXPECT_FALSE(Lives_ShowCaption);
    EXPECT_TRUE(Health_ShowCaption);
    EXPECT_STREQ(Score_Caption->m_thing, "S: ");
    EXPECT_STREQ(Lives_Caption->m_thing, "L: ");
    EXPECT_STREQ(Health_Caption->m_thing, "H: ");
    // The replaced captions are released (the leak checker sees a kept one).
    Do("action_set_caption", {Real(0), Str("a"), Real(0), Str("b"), Real(0), Str("c")});
    EXPECT_STREQ(Health_Caption->m_thing, "c");
    EXPECT_NE(ErrorOfRow("action_set_caption", {Real(0), Real(3)}), "");

    // One entry is made nonzero, or a clear that did nothing would pass too.
    g_hiScores[3].score = 5;
    Do("action_highscore_clear");
    for (const HighScoreEntry& entry : g_hiScores)
        EXPECT_EQ(entry.score, 0);
}

// Every row called without arguments, by an instance and by no instance: a reader error on an
// undefined argument, or the action on undefined values; nothing read past the call (the sanitizers
// watch).
TEST_F(QuestionActions, EveryRowWithoutArguments)
{
    CInstance* self = Make(oChild, 50, 50);
    // An id is a place in the_functions, so this range covers the rows registered from
    // action_path_old to action_snapshot. A row registered in between is swept along without being
    // named here.
    const int first = Function_Find("action_path_old"), last = Function_Find("action_snapshot");
    ASSERT_GT(last, first);
    for (int id = first; id <= last; ++id)
    {
        const char* name = the_functions[id].name;
        for (CInstance* caller : {self, static_cast<CInstance*>(nullptr)})
        {
            const RowCalled called = CallRow(name, {}, caller, caller);
            // The running room is the first: going back from it is the one error of its own.
            if (called.error.empty() || called.error == "Moving to previous room before the first room.")
                continue;
            // A row that takes no arguments has nothing undefined to complain about, so this error
            // is accepted just from rows with argc above 0.
            EXPECT_GT(the_functions[id].argc, 0) << name;
            EXPECT_NE(called.error.find("incorrect type (undefined)"), std::string::npos)
                << name << ": " << called.error;
        }
        // A row of the sweep may ask for another room; the request is dropped so that it does not
        // reach the next row.
        New_Room = -1;
    }
    Argument_Relative = 0;
}

// A game saved by action_save_game into the save area comes back by action_load_game at the
// next step's start, score included.
TEST_F(QuestionActions, SaveThenLoadThroughActions)
{
    Score = 5;
    Do("action_save_game", {Str("slot.dat")});
    EXPECT_TRUE(std::filesystem::exists(m_runner->save / "slot.dat"));
    // The save is complete once its action returns, but the load is not: 9 stays in Score until
    // the frame runs, and then the saved 5 replaces it.
    Score = 9;
    Do("action_load_game", {Str("slot.dat")});
    EXPECT_EQ(Score, 9) << "queued for the next step";
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Score, 5);
    Score = 0;
}
