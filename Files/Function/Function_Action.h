#pragma once
// The action built-ins: one script-callable row per action of the visual action editor, so an
// event made of actions compiles to ordinary built-in calls. Every action acts on the calling
// instance (self) and does nothing when self is not an instance; none sets a result unless it
// answers a question. Actions that take a position or an amount honour Argument_Relative
// (Files/Code/CodeBlock.h): when it is set they add the instance's current value to what they
// were given. The event runner clears the flag for each event body and restores it afterwards.
// Registered by InitActionFunctions; main thread only.
#include <cstdint>

#include "Files/Code/QXKSC_Entries.h"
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

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.
