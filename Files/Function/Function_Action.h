#pragma once
// The action built-ins: one script-callable row per action of the visual action editor, so an
// event made of actions compiles to ordinary built-in calls. Every action acts on the calling
// instance (self) and does nothing when self is not an instance; none sets a result unless it
// answers a question. Actions that take a position or an amount honour Argument_Relative
// (Files/Code/CodeBlock.h): when it is set they add the instance's current value to what they
// were given. The event runner clears the flag for each event body and restores it afterwards.
// Registered by InitActionFunctions; main thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// Registers the family's rows in their fixed order and resets the particle actions' slots (system
// -1, every slot 0). Once, at start-up, after the graphics family.
void InitActionFunctions();

namespace Function_Action
{
// The particle actions' shared system (-1 while there is none) and their numbered type and emitter
// slots. Registration sets every slot to 0, so until action_partsyst_create sets them to -1 a slot
// names type 0 or emitter 0, whatever those are; a slot below 0 is made on demand.
constexpr int32_t kParticleActionSlots = 16;
extern int32_t part_syst;
extern int32_t part_type[kParticleActionSlots];
extern int32_t part_emit[kParticleActionSlots];
// Every type and emitter slot set to `value`.
void ResetParticleSlots(int32_t value);
} // namespace Function_Action

// ---------------------------------------------------------------------------------------------
// Direct entries of compiled code, each as the action of its name.

void QXKSC_action_set_relative(bool relative);
// `directions`: nine characters, '1' marking the directions to choose from (bottom row of the
// pad first); anything else raises "Wrong argument to action_move()." and changes nothing.
void QXKSC_action_move(CInstance* self, const char* directions, float speed);
void QXKSC_action_set_gravity(CInstance* self, float direction, float amount);
void QXKSC_action_move_point(CInstance* self, float x, float y, float speed);
void QXKSC_action_reverse_xdir(CInstance* self);
void QXKSC_action_reverse_ydir(CInstance* self);
void QXKSC_action_path(CInstance* self, int32_t path, float speed, int32_t endAction, bool absolute);
// One linear step towards (x, y) (the instance's position added when relative), avoiding every
// instance (`stopAtAll`) or only solid ones; whether it arrived is not reported.
void QXKSC_action_linear_step(CInstance* self, float x, float y, float stepsize, bool stopAtAll);

// A missing object raises "Creating instance for non-existing object: %d" (even without a room);
// the new instance's Pre Create and Create events run before the call returns.
void QXKSC_action_create_object(CInstance* self, int32_t object, float x, float y);
void QXKSC_action_create_object_motion(CInstance* self, int32_t object, float x, float y, float speed,
                                       float direction);
void QXKSC_action_change_object(CInstance* self, int32_t object, bool performEvents);
void QXKSC_action_kill_object(CInstance* self);
void QXKSC_action_sound(int32_t sound, bool loop);
void QXKSC_action_end_sound(int32_t sound);
void QXKSC_action_next_room();
void QXKSC_action_set_alarm(CInstance* self, int32_t steps, int32_t alarm);
void QXKSC_action_end_game();
void QXKSC_action_restart_game();

// The truth values of action_if_number and action_if_variable (comparison codes: 1 less, 2
// greater, for variables 3 at most and 4 at least, any other code equal).
bool QXKSC_action_if_number(int32_t object, double number, int32_t comparison);
bool QXKSC_action_if_variable(const RValue& a, const RValue& b, int32_t comparison);

// 2 full screen, 1 windowed, any other kind the opposite of the current state.
void QXKSC_action_fullscreen(int32_t kind);
