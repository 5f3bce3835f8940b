// The question actions, which answer a real 1 or 0 that the compiled action list branches on;
// running a script or the parent's event; the game-wide score, lives and health with their
// tests, their drawing and their captions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Files/Base/Random.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Rows.h"
#include "Files/Function/Function_Interaction_HighScore.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/CompareVal.h"
#include "Files/Variable/Variable_Class.h"
#include "Files/Variable/Variable_GameState.h"

using namespace Function_Action;

namespace
{
// Answers questions and changes or draws the game-wide counters, one routine per action. A routine
// reads its arguments through ArgumentView, moves any point by the caller's position when the
// relative flag is set, and writes an answer into result. Questions that need a calling instance
// leave result untouched when there is none. The setters for lives and health compare the old and
// new values to decide whether to fire an event. Codes 3 and 4 here are understood only by
// QXKSC_action_if_variable.
constexpr int32_t kCompareLess = 1, kCompareGreater = 2, kCompareAtMost = 3, kCompareAtLeast = 4;
constexpr int32_t kScriptArguments = 5;

// The comparison codes of the number tests: 1 less, 2 greater, any other code equal.
template <typename T> bool Compare(T value, T against, int32_t comparison)
{
    // Codes 3 and 4 fall through to equality here: a value of 5 against 7 with code 3 answers
    // false.
    if (comparison == kCompareLess) return value < against;
    if (comparison == kCompareGreater) return value > against;
    return value == against;
}

// action_if_empty and action_if_collision: whether the caller placed at the (relative) point
// meets nothing (every instance when `all` is not 0, else solid ones). Null without a caller.
int32_t PlaceEmpty(CInstance* self, int argc, RValue* args, bool& empty)
{
    // The return value tells whether there was a caller and the reference carries the answer, so
    // both callers can skip writing result when there was none.
    ArgumentView a(argc, args);
    float x = a.Float(0), y = a.Float(1);
    const int32_t all = a.Int32(2);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return 0;
    RelativePoint(caller, x, y);
    empty = all != 0 ? Command_IsEmpty(caller, -3, x, y) : Command_IsFree(caller, x, y);
    return 1;
}

// Within 0.001 of the nearest multiple of `snap` (halves of the quotient to the even multiple);
// a snap of 0 or less imposes nothing.
bool Aligned(double value, double snap)
{
    // Written as a negated test so that a NaN snap also imposes nothing; it keeps the division
    // below away from 0 too.
    if (!(snap > 0)) return true;
    // With a snap of 16, a value of 47.9995 gives a quotient near 3, hence 48, and passes at a
    // distance of 0.0005. A value of 24 gives 1.5, which rounds to 2, hence 32, and fails at a
    // distance of 8.
    return std::fabs(value - std::nearbyint(value / snap) * snap) < 0.001;
}

// The caption (any value) followed by the number, drawn at the (relative) point.
void DrawCaptioned(CInstance* self, int argc, RValue* args, int32_t number)
{
    ArgumentView a(argc, args);
    float x = a.Float(0), y = a.Float(1);
    // Only the caption goes through ActionText; the number is appended afterwards. A null text
    // counts as an empty caption.
    const OwnedText caption = ActionText(a[2]);
    RelativePoint(InstanceOrNull(self), x, y);
    const std::string text = std::string(caption ? caption.get() : "") + std::to_string(number);
    GR_Text_Draw(x, y, text.c_str(), -1, -1);
}

// The five argument copies of action_execute_script, released on every exit.
struct ScriptArguments
{
    RValue values[kScriptArguments];
    explicit ScriptArguments(const ArgumentView& a)
    {
        for (int i = 0; i < kScriptArguments; ++i)
        {
            // Argument 0 is the script index, so the script's own arguments are 1 to 5.
            COPY_RValue(&values[i], &a[i + 1]);
        }
    }
    ~ScriptArguments()
    {
        for (RValue& value : values)
            FREE_RValue(&value);
    }
    // Copying is barred so that one object alone releases the five values.
    ScriptArguments(const ScriptArguments&) = delete;
    ScriptArguments& operator=(const ScriptArguments&) = delete;
};

// The health bar's colour list, codes 1 to 16 for the background, 2 to 17 for the bar.
constexpr uint32_t kBarColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                      0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                      0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
} // namespace

// ---------------------------------------------------------------------------------------------
// Questions

BUILTIN_ROUTINE(F_ActionIfEmpty)
{
    bool empty = false;
    if (PlaceEmpty(self, argc, args, empty)) ReplaceReal(&result, empty ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfCollision)
{
    bool empty = false;
    if (PlaceEmpty(self, argc, args, empty)) ReplaceReal(&result, empty ? 0 : 1);
}

BUILTIN_ROUTINE(F_ActionIf)
{
    ArgumentView a(argc, args);
    // The old result is released before the copy replaces it. The argument is handed on with its
    // own kind, not reduced to 1 or 0.
    FREE_RValue(&result);
    COPY_RValue(&result, &a[0]);
}

bool QXKSC_action_if_number(int32_t object, double number, int32_t comparison)
{
    // The count is widened to a real so that fractions in the argument still matter: 3 instances
    // are greater than 2.5.
    return Compare(double(Command_InstanceNumber(object)), number, comparison);
}

BUILTIN_ROUTINE(F_ActionIfNumber)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    const double number = a.Real(1);
    const int32_t comparison = a.Int32(2);
    ReplaceReal(&result, QXKSC_action_if_number(object, number, comparison) ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfObject)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    float x = a.Float(1), y = a.Float(2);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    RelativePoint(caller, x, y);
    ReplaceReal(&result, Command_IsMeeting(caller, object, x, y) ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfQuestion)
{
    const OwnedText text = ActionText(ArgumentView(argc, args)[0]);
    const bool yes = InputQuery::Question("", text.get());
    // Comes after the dialog has closed, so that input state from before or during it is not
    // carried on into the game.
    IO_Clear();
    ReplaceReal(&result, yes ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfDice)
{
    const double sides = ArgumentView(argc, args).Real(0);
    // A die that is not a number of sides, or has one side or fewer, always comes up.
    if (!(sides > 1)) return ReplaceReal(&result, 1);
    // Working in thousandths lets a die have a fractional number of sides. Six sides give n = 6000
    // and a chance of 1001 in 6000; 1.001 sides give n = 1001, which always answers 1.
    const double outcomes = std::nearbyint(sides * 1000);
    // Converting a double beyond the int32_t range is undefined, so huge or infinite values are
    // capped first.
    const int32_t n = outcomes >= double(INT32_MAX) ? INT32_MAX : int32_t(outcomes);
    // 1001 of the n outcomes (0 to 1000) answer 1.
    ReplaceReal(&result, QXRandom(n) <= 1000 ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfMouse)
{
    const int32_t button = ArgumentView(argc, args).Int32(0);
    bool answer;
    // A button from 1 to 3 counts while it is down and also when it has just been released. Any
    // other code, such as 0, asks instead whether there is no current button.
    if (button >= 1 && button <= 3)
        answer = IO_Button_Down(button, 0) || IO_Button_Released(button, 0);
    else
        answer = IO_Button_Current_Get(0) == 0;
    ReplaceReal(&result, answer ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionIfAligned)
{
    ArgumentView a(argc, args);
    const double hsnap = a.Real(0);
    const double vsnap = a.Real(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Both axes must pass, but a snap of 0 drops its axis: with snaps 32 and 0 only x is tested.
    ReplaceReal(&result, Aligned(caller->m_x, hsnap) && Aligned(caller->m_y, vsnap) ? 1 : 0);
}

bool QXKSC_action_if_variable(const RValue& a, const RValue& b, int32_t comparison)
{
    // One three-way ordering serves all the codes. The epsilon is handed to the comparison, so how
    // close two numbers must be to count as equal is decided there and holds for each code.
    const int32_t order = QXCompareVal(&a, &b, g_KSCMathEpsilon, false);
    switch (comparison)
    {
    case kCompareLess:
        return order < 0;
    case kCompareGreater:
        return order > 0;
    case kCompareAtMost:
        return order <= 0;
    case kCompareAtLeast:
        return order >= 0;
    default:
        return order == 0;
    }
}

BUILTIN_ROUTINE(F_ActionIfVariable)
{
    ArgumentView a(argc, args);
    const int32_t comparison = a.Int32(2);
    ReplaceReal(&result, QXKSC_action_if_variable(a[0], a[1], comparison) ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Scripts and inherited events

BUILTIN_ROUTINE(F_ActionExecuteScript)
{
    ArgumentView a(argc, args);
    const int32_t script = a.Int32(0);
    ScriptArguments copies(a);
    // The array refers to the storage inside copies, which therefore has to outlive the
    // Script_Perform call.
    DynamicArrayOfRValue arguments{kScriptArguments, copies.values};
    // An error the script ran into while errors were suppressed is raised again as the action's.
    const bool occurredBefore = Code_Error_Occured;
    // Cleared so that a set flag after the call can only come from this script. The earlier state
    // is put back when the script ran without an error; otherwise the flag stays set.
    Code_Error_Occured = false;
    Script_Perform(script, self, other, kScriptArguments, &result, &arguments);
    if (!Code_Error_Occured)
    {
        Code_Error_Occured = occurredBefore;
        return;
    }
    const char* text = Code_Error_String && Code_Error_String->m_thing ? Code_Error_String->m_thing : "";
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    QXError("%s", text);
}

BUILTIN_ROUTINE(F_ActionInherited)
{
    QXKSC_event_inherited(self, other);
}

// ---------------------------------------------------------------------------------------------
// Score, lives and health

BUILTIN_ROUTINE(F_ActionDrawVariable)
{
    ArgumentView a(argc, args);
    float x = a.Float(1), y = a.Float(2);
    RelativePoint(InstanceOrNull(self), x, y);
    // The value comes first here and the point follows, unlike in DrawCaptioned. The text bypasses
    // ActionText and its '#' handling, and it must be freed after drawing.
    char* text = QXKSC_string(a[0]);
    GR_Text_Draw(x, y, text, -1, -1);
    QXFree(text);
}

BUILTIN_ROUTINE(F_ActionSetScore)
{
    const int32_t score = ArgumentView(argc, args).Int32(0);
    // Adding 1 to the largest 32-bit score wraps to the smallest; a plain signed addition would be
    // undefined there.
    Score = Argument_Relative ? WrappingSum(score, Score) : score;
}

BUILTIN_ROUTINE(F_ActionIfScore)
{
    ArgumentView a(argc, args);
    const double value = a.Real(0);
    const int32_t comparison = a.Int32(1);
    ReplaceReal(&result, Compare(double(Score), value, comparison) ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionDrawScore)
{
    DrawCaptioned(self, argc, args, Score);
}

BUILTIN_ROUTINE(F_ActionHighscoreShow)
{
    // The eleven arguments (the editor's table settings) are not read.
    if (!Run_Room) return;
    // The table is a 200 by 200 box centred in the room. A 640 by 480 room gives halves of 320 and
    // 240, so the box runs from (220, 140) to (420, 340).
    const int32_t w = Run_Room->m_width / 2, h = Run_Room->m_height / 2;
    HighScore_DrawTable(w - 100, h - 100, w + 100, h + 100);
}

BUILTIN_ROUTINE(F_ActionHighscoreClear)
{
    HighScore_Clear();
}

BUILTIN_ROUTINE(F_ActionSetLife)
{
    const int32_t lives = ArgumentView(argc, args).Int32(0);
    const int32_t old = Lives;
    Lives = Argument_Relative ? WrappingSum(lives, old) : lives;
    // Fires only on the step from above zero to zero or below: 1 to 0 and 3 to -2 do, 0 to -1 does
    // not. Lives is already stored, so handlers see the new value.
    if (old > 0 && Lives <= 0) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES);
}

BUILTIN_ROUTINE(F_ActionIfLife)
{
    ArgumentView a(argc, args);
    // Lives are compared as integers, while the score and health tests compare reals.
    const int32_t value = a.Int32(0);
    const int32_t comparison = a.Int32(1);
    ReplaceReal(&result, Compare(Lives, value, comparison) ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionDrawLife)
{
    DrawCaptioned(self, argc, args, Lives);
}

BUILTIN_ROUTINE(F_ActionDrawLifeImages)
{
    ArgumentView a(argc, args);
    float x = a.Float(0), y = a.Float(1);
    const int32_t index = a.Int32(2);
    RelativePoint(InstanceOrNull(self), x, y);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    // Images stand side by side, one sprite width apart: from x = 10 with a width of 32, three
    // lives are drawn at 10, 42 and 74. With zero or negative lives nothing is drawn.
    for (int32_t i = 0; i < Lives; ++i)
        sprite->Draw(0, x + float(i) * float(sprite->m_width), y, 1, 1, 0, 0xFFFFFF, 1);
}

BUILTIN_ROUTINE(F_ActionSetHealth)
{
    const double health = ArgumentView(argc, args).Real(0);
    const double old = Health;
    // No range is imposed: 20 with a relative -30 becomes -10, which also fires the event below.
    Health = Argument_Relative ? health + old : health;
    if (old > 0 && Health <= 0) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH);
}

BUILTIN_ROUTINE(F_ActionIfHealth)
{
    ArgumentView a(argc, args);
    const double value = a.Real(0);
    const int32_t comparison = a.Int32(1);
    ReplaceReal(&result, Compare(Health, value, comparison) ? 1 : 0);
}

BUILTIN_ROUTINE(F_ActionDrawHealth)
{
    ArgumentView a(argc, args);
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    const int32_t back = a.Int32(4);
    // Argument 4 is read twice, as a colour code and as a switch, so code 0 hides the background.
    const bool showBack = a.Bool(4);
    const int32_t bar = a.Int32(5);
    RelativePoint(InstanceOrNull(self), x1, y1);
    RelativePoint(InstanceOrNull(self), x2, y2);
    // Codes are one above the list index: code 4 takes entry 3, white. Codes outside 1 to 16 give
    // black.
    const uint32_t backColour = back >= 1 && back <= 16 ? kBarColours[back - 1] : 0x000000;
    // A bar code outside 0 to 17 leaves all three colours black. Single-colour codes start at 2,
    // so code 5 takes entry 3, white.
    uint32_t low = 0, middle = 0, high = 0;
    if (bar == 0)
        low = 0x0000FF, middle = 0x00FFFF, high = 0x00FF00; // red, yellow, green
    else if (bar == 1)
        low = 0x000000, middle = 0x808080, high = 0xFFFFFF;
    else if (bar >= 2 && bar <= 17)
        low = middle = high = kBarColours[bar - 2];
    GR_Draw_Healthbar(x1, y1, x2, y2, float(Health), backColour, low, middle, high, 0, showBack, true);
}

BUILTIN_ROUTINE(F_ActionSetCaption)
{
    ArgumentView a(argc, args);
    bool shows[3];
    const char* captions[3];
    // The arguments come in pairs of flag and text: 0 and 1 for score, 2 and 3 for lives, 4 and 5
    // for health. All are read before any global changes.
    for (int i = 0; i < 3; ++i)
    {
        shows[i] = a.Bool(2 * i);
        captions[i] = a.String(2 * i + 1);
    }
    bool* flags[3] = {&Score_ShowCaption, &Lives_ShowCaption, &Health_ShowCaption};
    RefString** held[3] = {&Score_Caption, &Lives_Caption, &Health_Caption};
    // Set on every call, even when all three captions are switched off.
    Score_ShowCaptionSet = true;
    for (int i = 0; i < 3; ++i)
    {
        *flags[i] = shows[i];
        // The old caption is held until the new one has been built, in case the argument's text
        // belongs to it.
        RefString* replaced = *held[i];
        *held[i] = new RefString(captions[i]);
        // Null when no caption was held. The reference is dropped, not deleted, since others may
        // share the string.
        if (replaced) replaced->dec();
    }
}
