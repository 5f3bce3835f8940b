// The particle actions: one shared particle system with 16 numbered type slots and 16 numbered
// emitter slots, made on demand, and the effect action.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Rows.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Particle/Particle_Main.h"

namespace Function_Action
{
// Turns particle action calls into calls on one system made on first need, with its handles
// remembered here between calls. A routine that takes slot numbers checks them first, gets a
// handle through MakeSystem, SlotType or SlotEmitter, then passes its other arguments on. A
// negative handle means "not made". The two tables start as 0, which does not read as empty, so
// ResetParticleSlots(-1) has to run before a slot is first used.
int32_t part_syst = -1;
int32_t part_type[kParticleActionSlots] = {};
int32_t part_emit[kParticleActionSlots] = {};

// Fills both tables together, so the type and the emitter with the same slot number are forgotten
// at once. Pass -1 to mark the slots empty for the on-demand checks.
void ResetParticleSlots(int32_t value)
{
    for (int32_t i = 0; i < kParticleActionSlots; ++i)
        part_type[i] = part_emit[i] = value;
}
} // namespace Function_Action

using namespace Function_Action;

namespace ActionParticles
{
// Slot numbers outside the tables make the action do nothing.
bool Slots(std::initializer_list<int32_t> slots)
{
    // One bad number rejects the whole list, so callers can test every slot they will index before
    // they make or change anything. With 16 slots, 0 and 15 pass while -1 and 16 fail.
    for (const int32_t slot : slots)
        if (slot < 0 || slot >= kParticleActionSlots) return false;
    return true;
}

void MakeSystem()
{
    // Later calls keep the existing handle until F_ActionPartSystDestroy sets it back to -1.
    if (part_syst < 0) part_syst = ParticleSystem_Create(-1, true);
}

// The shared system, then the slot's type, each made when missing.
int32_t SlotType(int32_t slot)
{
    MakeSystem();
    // The new handle is stored in the slot, so later actions on the same slot change this type
    // instead of making another.
    if (part_type[slot] < 0) part_type[slot] = ParticleType_Create();
    return part_type[slot];
}

// The slot's emitter for a burst or a stream; raises when the slot has none.
int32_t SlotEmitter(int32_t slot)
{
    MakeSystem();
    // QXError returns while errors are suppressed, and the negative handle is then passed back.
    // That is why burst and stream test the result before they use it.
    if (part_emit[slot] < 0) QXError("The particle emitter must first be created.");
    return part_emit[slot];
}
} // namespace ActionParticles

using namespace ActionParticles;

BUILTIN_ROUTINE(F_ActionPartSystCreate)
{
    const float depth = ArgumentView(argc, args).Float(0);
    MakeSystem();
    // An existing system is emptied and reused, not replaced. Since the emitter slots are reset
    // below, an emitter has to be created again before its next burst or stream.
    ParticleSystem_Clear(part_syst);
    ParticleSystem_Depth(part_syst, depth);
    // The types made so far stay; the slots only forget them.
    ResetParticleSlots(-1);
}

BUILTIN_ROUTINE(F_ActionPartSystDestroy)
{
    if (part_syst < 0) return;
    ParticleSystem_Destroy(part_syst);
    // Without this, MakeSystem would take the destroyed handle for a live one and never create a
    // new system.
    part_syst = -1;
}

BUILTIN_ROUTINE(F_ActionPartSystClear)
{
    if (part_syst >= 0) ParticleSystem_Particles_Clear(part_syst);
}

BUILTIN_ROUTINE(F_ActionPartTypeCreateOld)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), shape = a.Int32(1);
    const float min = a.Float(2), max = a.Float(3);
    const uint32_t start = uint32_t(a.Int32(4)), end = uint32_t(a.Int32(5));
    if (!Slots({slot})) return;
    const int32_t type = SlotType(slot);
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, min, max, 0, 0);
    ParticleType_Color2(type, start, end);
}

BUILTIN_ROUTINE(F_ActionPartTypeCreate)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), shape = a.Int32(1), sprite = a.Int32(2);
    const float min = a.Float(3), max = a.Float(4), increment = a.Float(5);
    if (!Slots({slot})) return;
    const int32_t type = SlotType(slot);
    ParticleType_Shape(type, shape);
    ParticleType_Sprite(type, sprite, true, false, false);
    ParticleType_Size(type, min, max, increment, 0);
}

BUILTIN_ROUTINE(F_ActionPartTypeColor)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), kind = a.Int32(1);
    const uint32_t colour1 = uint32_t(a.Int32(2)), colour2 = uint32_t(a.Int32(3));
    const float alpha1 = a.Float(4), alpha2 = a.Float(5);
    if (!Slots({slot})) return;
    const int32_t type = SlotType(slot);
    // Kind 0 mixes the two colours; any other kind, 1 or 7 alike, hands them to
    // ParticleType_Color2.
    if (kind == 0)
        ParticleType_Color_Mix(type, colour1, colour2);
    else
        ParticleType_Color2(type, colour1, colour2);
    ParticleType_Alpha2(type, alpha1, alpha2);
}

BUILTIN_ROUTINE(F_ActionPartTypeLife)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), min = a.Int32(1), max = a.Int32(2);
    if (Slots({slot})) ParticleType_Life(SlotType(slot), min, max);
}

BUILTIN_ROUTINE(F_ActionPartTypeSpeed)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0);
    const float speedMin = a.Float(1), speedMax = a.Float(2), directionMin = a.Float(3),
                directionMax = a.Float(4), friction = a.Float(5);
    if (!Slots({slot})) return;
    const int32_t type = SlotType(slot);
    // Friction goes in negated as the change in speed, so a friction of 0.5 is passed as -0.5.
    ParticleType_Speed(type, speedMin, speedMax, -friction, 0);
    ParticleType_Direction(type, directionMin, directionMax, 0, 0);
}

BUILTIN_ROUTINE(F_ActionPartTypeGravity)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0);
    const float amount = a.Float(1), direction = a.Float(2);
    if (Slots({slot})) ParticleType_Gravity(SlotType(slot), amount, direction);
}

// The step and death slots' handles are passed as they stand, made or not.
BUILTIN_ROUTINE(F_ActionPartTypeSecondary)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), stepSlot = a.Int32(1), stepCount = a.Int32(2), deathSlot = a.Int32(3),
                  deathCount = a.Int32(4);
    // All three numbers are checked up front because the step and death slots index part_type
    // directly below.
    if (!Slots({slot, stepSlot, deathSlot})) return;
    // Made before the step and death handles are read, so a type that names its own slot there
    // passes its new handle, not -1.
    const int32_t type = SlotType(slot);
    ParticleType_Step(type, stepCount, part_type[stepSlot]);
    ParticleType_Death(type, deathCount, part_type[deathSlot]);
}

BUILTIN_ROUTINE(F_ActionPartEmitCreate)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), shape = a.Int32(1);
    const float xmin = a.Float(2), xmax = a.Float(3), ymin = a.Float(4), ymax = a.Float(5);
    if (!Slots({slot})) return;
    MakeSystem();
    // A second create on the same slot keeps the emitter and only gives it a new region.
    if (part_emit[slot] < 0) part_emit[slot] = ParticleSystem_Emitter_Create(part_syst);
    ParticleSystem_Emitter_Region(part_syst, part_emit[slot], xmin, xmax, ymin, ymax, shape, 0);
}

// Makes the system even when there is nothing to destroy.
BUILTIN_ROUTINE(F_ActionPartEmitDestroy)
{
    const int32_t slot = ArgumentView(argc, args).Int32(0);
    if (!Slots({slot})) return;
    MakeSystem();
    if (part_emit[slot] < 0) return;
    ParticleSystem_Emitter_Destroy(part_syst, part_emit[slot]);
    // Marks the slot empty, so a later create makes a new emitter and a burst raises the error.
    part_emit[slot] = -1;
}

BUILTIN_ROUTINE(F_ActionPartEmitBurst)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), typeSlot = a.Int32(1), count = a.Int32(2);
    if (!Slots({slot, typeSlot})) return;
    const int32_t emitter = SlotEmitter(slot);
    // The type slot is read as it stands, unlike in the type actions: an unmade type is not
    // created here.
    if (emitter >= 0) ParticleSystem_Emitter_Burst(part_syst, emitter, part_type[typeSlot], count);
}

BUILTIN_ROUTINE(F_ActionPartEmitStream)
{
    ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), typeSlot = a.Int32(1), count = a.Int32(2);
    if (!Slots({slot, typeSlot})) return;
    const int32_t emitter = SlotEmitter(slot);
    if (emitter >= 0) ParticleSystem_Emitter_Stream(part_syst, emitter, part_type[typeSlot], count);
}

// (kind, x, y, size, colour, below): the point is relative to the instance when the flag is set.
BUILTIN_ROUTINE(F_ActionEffect)
{
    ArgumentView a(argc, args);
    const int32_t kind = a.Int32(0);
    float x = a.Float(1), y = a.Float(2);
    const int32_t size = a.Int32(3);
    const uint32_t colour = uint32_t(a.Int32(4));
    const bool below = a.Bool(5);
    // Without a calling instance nothing is added, and the effect is still created at the given
    // point.
    RelativePoint(InstanceOrNull(self), x, y);
    Effect_Create(below, kind, x, y, size, colour);
}
