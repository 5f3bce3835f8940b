// The action family's registration, the relative rule, the movement actions, and the table of
// rows, whose order fixes the function ids compiled code calls.
#include "Files/Function/Function_Action.h"

#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Function/Function_Action_Rows.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Motion/Motion_Linear.h"
#include "Files/Motion/Motion_Potential.h"
#include "Files/Run/Run_Command.h"

// Registers the action functions and carries out the movement ones. InitActionFunctions walks the
// table at the end up to its null name and adds each row. A movement row reads its arguments,
// turns self into an instance or null, and then changes that instance or hands it to a Command_ or
// Motion_ routine; without an instance it mostly does nothing. The QXKSC_ functions hold the work
// of some rows behind plain typed parameters. Argument_Relative is shared state:
// action_set_relative stores it, and later actions read it to choose between replacing a value and
// adding to it.
extern const BuiltinFunctionRow g_ActionFunctionRows[];

namespace Function_Action
{
// Gives the value to store, without storing it: for value 5 and current 3 the answer is 8 with the
// relative flag on and 5 with it off.
float Relative(float value, float current)
{
    return Argument_Relative ? value + current : value;
}

// Changes the point in place, so callers pass their own copies. With the flag on and the caller at
// (100, 50), the point (10, -5) becomes (110, 45). With the flag off, or no caller, it stays as
// given.
void RelativePoint(const CInstance* caller, float& x, float& y)
{
    if (!Argument_Relative || !caller) return;
    x += caller->m_x;
    y += caller->m_y;
}

int32_t WrappingSum(int32_t a, int32_t b)
{
    // The 64-bit addition cannot overflow, and the unsigned cast keeps its low 32 bits, so
    // 2147483647 + 1 gives -2147483648. A plain int32_t addition would be undefined there.
    return int32_t(uint32_t(int64_t(a) + int64_t(b)));
}

void TextFree::operator()(char* text) const
{
    QXFree(text);
}

OwnedText ActionText(const RValue& value)
{
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    // Starts with no buffer and a capacity of 0, so the call has to supply the text through start.
    // Ownership of start then passes to the returned OwnedText; position is needed only for the
    // call.
    STRING_RValue(&position, &start, &capacity, &value);
    // Works on the converted copy, so the argument's own text keeps its hashes.
    String_Replace_Hash(start);
    return OwnedText(start);
}
} // namespace Function_Action

using namespace Function_Action;

namespace
{
// Directions of the nine pad positions of action_move, bottom row first; -1 is the stop position.
constexpr float kPadDirections[9] = {225, 270, 315, 180, -1, 0, 135, 90, 45};
constexpr int32_t kActionRandomTries = 99;
} // namespace

void InitActionFunctions()
{
    part_syst = -1;
    ResetParticleSlots(0);
    // Rows are added in table order and that order gives the ids, so a row inserted, removed or
    // moved in the middle shifts the id of each one behind it. New rows belong just before the
    // null row.
    for (const BuiltinFunctionRow* row = g_ActionFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// Keeps the names and ids of legacy actions in the table. A call does nothing, reads no argument
// and leaves the result as it was.
BUILTIN_ROUTINE(F_ActionUnknown) {}

// ---------------------------------------------------------------------------------------------
// Movement

void QXKSC_action_set_relative(bool relative)
{
    // The flag stays as set until the next call. The movement actions read it but do not reset it,
    // so one call affects each action that follows.
    Argument_Relative = relative ? 1 : 0;
}

BUILTIN_ROUTINE(F_ActionSetRelative)
{
    QXKSC_action_set_relative(ArgumentView(argc, args).Bool(0));
}

void QXKSC_action_move(CInstance* self, const char* directions, float speed)
{
    // The text has one character per pad position, and '1' marks a position that may be chosen.
    // The length test keeps the index drawn below inside the text.
    if (!directions || std::strlen(directions) != 9) return QXError("Wrong argument to action_move().");
    CInstance* caller = InstanceOrNull(self);
    // Without any '1' the drawing loop below would never end. This return also comes before the
    // speed is set, so such a call leaves the motion unchanged.
    if (!caller || !std::strchr(directions, '1')) return;
    caller->SetSpeed(Relative(speed, caller->m_speed));
    // Draws again until a marked position comes up. With "100000001" only positions 0 and 8 can be
    // chosen, giving direction 225 or 45.
    int32_t position = QXRandom(9);
    while (directions[position] != '1')
        position = QXRandom(9);
    // Position 4, the middle of the pad, holds -1 and falls through to the stop. There the speed
    // set above is replaced by 0, even when it was relative.
    if (kPadDirections[position] >= 0) return caller->SetDirection(kPadDirections[position]);
    caller->SetDirection(0);
    caller->SetSpeed(0);
}

BUILTIN_ROUTINE(F_ActionMove)
{
    ArgumentView a(argc, args);
    // Arguments are read into locals one after another because C++ does not fix the order in which
    // the arguments of a single call are evaluated. Reading them inside the call could change
    // which bad argument is met first.
    const char* directions = a.String(0);
    const float speed = a.Float(1);
    QXKSC_action_move(self, directions, speed);
}

BUILTIN_ROUTINE(F_ActionSetMotion)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0);
    const float speed = a.Float(1);
    // Looked up after the arguments, so these are read and converted even when there is no
    // instance to move.
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // With the flag on, direction and speed go together to AddTo_Speed as one motion. They are not
    // added separately to the current direction and speed, as Relative would do.
    if (Argument_Relative) return caller->AddTo_Speed(direction, speed);
    caller->SetDirection(direction);
    caller->SetSpeed(speed);
}

BUILTIN_ROUTINE(F_ActionSetHspeed)
{
    const float value = ArgumentView(argc, args).Float(0);
    // The current speed is read before the setter runs: with the flag on, 3 applied to an m_hspeed
    // of -1 passes 2.
    if (CInstance* caller = InstanceOrNull(self)) caller->SetHspeed(Relative(value, caller->m_hspeed));
}

BUILTIN_ROUTINE(F_ActionSetVspeed)
{
    const float value = ArgumentView(argc, args).Float(0);
    if (CInstance* caller = InstanceOrNull(self)) caller->SetVspeed(Relative(value, caller->m_vspeed));
}

// With the flag on, both values are added to the current ones: a direction of 180 on top of 270 is
// stored as 450.
void QXKSC_action_set_gravity(CInstance* self, float direction, float amount)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Written directly: the direction is not wrapped into 0..360.
    caller->m_gravitydir = Relative(direction, caller->m_gravitydir);
    caller->m_gravity = Relative(amount, caller->m_gravity);
}

BUILTIN_ROUTINE(F_ActionSetGravity)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0);
    const float amount = a.Float(1);
    QXKSC_action_set_gravity(self, direction, amount);
}

BUILTIN_ROUTINE(F_ActionSetFriction)
{
    const float amount = ArgumentView(argc, args).Float(0);
    // Friction is a plain field here, written without a setter. With the flag on, a negative
    // amount lowers it, and nothing stops the sum from going below 0.
    if (CInstance* caller = InstanceOrNull(self)) caller->m_friction = Relative(amount, caller->m_friction);
}

void QXKSC_action_move_point(CInstance* self, float x, float y, float speed)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Only the point follows the relative flag; the speed is passed on as given.
    RelativePoint(caller, x, y);
    Command_MoveTowards(caller, x, y, speed);
}

BUILTIN_ROUTINE(F_ActionMovePoint)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), speed = a.Float(2);
    QXKSC_action_move_point(self, x, y, speed);
}

BUILTIN_ROUTINE(F_ActionMoveTo)
{
    ArgumentView a(argc, args);
    // Not const, unlike the arguments of most rows, because RelativePoint rewrites them. With the
    // flag on they are an offset, so (10, 0) adds 10 to the instance's x and keeps its y.
    float x = a.Float(0), y = a.Float(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    RelativePoint(caller, x, y);
    caller->SetPosition(x, y);
}

BUILTIN_ROUTINE(F_ActionMoveStart)
{
    // Ignores the relative flag: the start position is used as it is.
    if (CInstance* caller = InstanceOrNull(self)) caller->SetPosition(caller->m_xstart, caller->m_ystart);
}

BUILTIN_ROUTINE(F_ActionMoveRandom)
{
    ArgumentView a(argc, args);
    const int32_t hsnap = a.Int32(0);
    const int32_t vsnap = a.Int32(1);
    MoveRandomFree(InstanceOrNull(self), hsnap, vsnap, kActionRandomTries);
}

BUILTIN_ROUTINE(F_ActionSnap)
{
    ArgumentView a(argc, args);
    const float hsnap = a.Float(0);
    const float vsnap = a.Float(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_Snap(caller, hsnap, vsnap);
}

BUILTIN_ROUTINE(F_ActionWrap)
{
    const int32_t kind = ArgumentView(argc, args).Int32(0);
    // Kind 0 sets the first flag, 1 the second and 2 both. Any other kind sets neither, though
    // Command_Wrap is still called.
    if (CInstance* caller = InstanceOrNull(self))
        Command_Wrap(caller, kind == 0 || kind == 2, kind == 1 || kind == 2);
}

void QXKSC_action_reverse_xdir(CInstance* self)
{
    // Depends only on the current speed, not on the relative flag: 4 becomes -4, and a second call
    // brings back 4.
    if (CInstance* caller = InstanceOrNull(self)) caller->SetHspeed(-caller->m_hspeed);
}

void QXKSC_action_reverse_ydir(CInstance* self)
{
    if (CInstance* caller = InstanceOrNull(self)) caller->SetVspeed(-caller->m_vspeed);
}

BUILTIN_ROUTINE(F_ActionReverseXDir)
{
    QXKSC_action_reverse_xdir(self);
}

BUILTIN_ROUTINE(F_ActionReverseYDir)
{
    QXKSC_action_reverse_ydir(self);
}

BUILTIN_ROUTINE(F_ActionMoveContact)
{
    ArgumentView a(argc, args);
    const float direction = a.Float(0);
    const float maximum = a.Float(1);
    const bool all = a.Bool(2);
    // The order changes here: the action takes direction, maximum, all, while Command_MoveContact
    // takes the all flag first. A bool and a float convert silently into each other, so a mix-up
    // would still compile.
    if (CInstance* caller = InstanceOrNull(self)) Command_MoveContact(caller, all, direction, maximum);
}

BUILTIN_ROUTINE(F_ActionBounce)
{
    ArgumentView a(argc, args);
    const bool precise = a.Bool(0);
    const bool all = a.Bool(1);
    if (CInstance* caller = InstanceOrNull(self)) Command_Bounce(caller, precise, all);
}

void QXKSC_action_path(CInstance* self, int32_t path, float speed, int32_t endAction, bool absolute)
{
    // The absolute flag is passed inverted: true here arrives as false in Assign_Path. The
    // relative flag of the other actions plays no part.
    if (CInstance* caller = InstanceOrNull(self))
        caller->Assign_Path(path, speed, 1, 0, !absolute, endAction);
}

BUILTIN_ROUTINE(F_ActionPath)
{
    ArgumentView a(argc, args);
    const int32_t path = a.Int32(0);
    const float speed = a.Float(1);
    const int32_t endAction = a.Int32(2);
    const bool absolute = a.Bool(3);
    QXKSC_action_path(self, path, speed, endAction, absolute);
}

BUILTIN_ROUTINE(F_ActionPathEnd)
{
    // Ending a path uses the same assignment as starting one, with -1 in place of a path index and
    // a speed of 0.
    QXKSC_action_path(self, -1, 0, 0, true);
}

BUILTIN_ROUTINE(F_ActionPathPosition)
{
    const float position = ArgumentView(argc, args).Float(0);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Relative to what path_position reads: 0 while the instance has no path record.
    const float current = caller->m_pPathAndTimeline ? caller->m_pPathAndTimeline->m_pathPosition : 0;
    // The result is not used; the call is there so that the record exists before the position is
    // set. The current position was read before it, so a missing record counts as 0. With the flag
    // on, 0.25 on top of 0.5 passes 0.75.
    caller->PathAndTimeline();
    caller->SetPathPosition(Relative(position, current));
}

BUILTIN_ROUTINE(F_ActionPathSpeed)
{
    const float speed = ArgumentView(argc, args).Float(0);
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // A missing record counts as speed 0, so for such an instance the relative and the absolute
    // form store the same speed.
    const float current = caller->m_pPathAndTimeline ? caller->m_pPathAndTimeline->m_pathSpeed : 0;
    caller->PathAndTimeline()->m_pathSpeed = Relative(speed, current);
}

void QXKSC_action_linear_step(CInstance* self, float x, float y, float stepsize, bool stopAtAll)
{
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // The target is worked out again from the current position on each call. With the flag on,
    // (10, 0) therefore always lies 10 to the right of the instance and moves along with it; a
    // fixed target needs the flag off.
    RelativePoint(caller, x, y);
    Motion_Linear_Step(caller, x, y, stepsize, kMotionAllInstances, stopAtAll);
}

BUILTIN_ROUTINE(F_ActionLinearStep)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), stepsize = a.Float(2);
    const bool stopAtAll = a.Bool(3);
    QXKSC_action_linear_step(self, x, y, stepsize, stopAtAll);
}

BUILTIN_ROUTINE(F_ActionPotentialStep)
{
    ArgumentView a(argc, args);
    float x = a.Float(0), y = a.Float(1);
    const float stepsize = a.Float(2);
    // Read as an integer and compared with 0, not read as a Bool as in the linear step, so a
    // negative value such as -1 counts as false.
    const bool avoidAll = a.Int32(3) > 0;
    CInstance* caller = InstanceOrNull(self);
    if (!caller) return;
    // Comes after the null test and before the step, which expects a room position rather than an
    // offset. The step size is not affected by the flag.
    RelativePoint(caller, x, y);
    Motion_Potential_Step(caller, x, y, stepsize, kMotionAllInstances, avoidAll);
}

// ---------------------------------------------------------------------------------------------
// The rows, in the action editor's order: legacy names, movement, instances, sprites, sounds,
// rooms, alarms and timelines, the game, resources, questions, scripts, score, lives and health,
// particles, the CD and the cursor, drawing, the effect. Pairs of names share one routine;
// action_show_video is show_video's. A null name ends them.
extern const BuiltinFunctionRow g_ActionFunctionRows[] = {
    {"action_path_old", F_ActionUnknown, 3},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_draw_font", F_ActionUnknown, 1},
    {"action_draw_font_old", F_ActionUnknown, 6},
    {"action_fill_color", F_ActionUnknown, 1},
    {"action_fill_colour", F_ActionUnknown, 1},
    {"action_line_color", F_ActionUnknown, 1},
    {"action_line_colour", F_ActionUnknown, 1},
    {"action_highscore", F_ActionUnknown, 0},

    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHspeed, 1},
    {"action_set_vspeed", F_ActionSetVspeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXDir, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},

    {"action_kill_object", F_ActionKillObject, 0},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColor, 2},
    {"action_sprite_colour", F_ActionSpriteColor, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_another_room", F_ActionAnotherRoom, 1},
    {"action_current_room", F_ActionCurrentRoom, 0},
    {"action_previous_room", F_ActionPreviousRoom, 0},
    {"action_next_room", F_ActionNextRoom, 0},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},

    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if", F_ActionIf, 1},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_ActionInherited, 0},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},

    {"action_partsyst_create", F_ActionPartSystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartSystClear, 0},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6},
    {"action_parttype_create", F_ActionPartTypeCreate, 6},
    {"action_parttype_color", F_ActionPartTypeColor, 6},
    {"action_parttype_colour", F_ActionPartTypeColor, 6},
    {"action_parttype_life", F_ActionPartTypeLife, 3},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5},
    {"action_partemit_create", F_ActionPartEmitCreate, 6},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3},
    {"action_partemit_stream", F_ActionPartEmitStream, 3},

    {"action_cd_play", F_ActionCDPlay, 2},
    {"action_cd_stop", F_ActionCDStop, 0},
    {"action_cd_pause", F_ActionCDPause, 0},
    {"action_cd_resume", F_ActionCDResume, 0},
    {"action_cd_present", F_ActionCDPresent, 0},
    {"action_cd_playing", F_ActionCDPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColor, 1},
    {"action_colour", F_ActionColor, 1},
    {"action_font", F_ActionFont, 2},
    {"action_fullscreen", F_ActionFullScreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_effect", F_ActionEffect, 6},
    {nullptr, nullptr, 0},
};
