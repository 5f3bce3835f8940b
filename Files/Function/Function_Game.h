#pragma once
// The game built-ins: creating, copying, changing, destroying and finding instances;
// deactivating and activating them by target and region; collision and proximity queries; the
// motion built-ins; room changes, game end, restart, save and load; and the geometry tests.
// Registered by InitGameFunctions; main thread only.
//
// Targets (the object arguments): -1 self, -2 other, -3 every instance of the running room, -4
// noone, 100000 or more an instance id, any other value an object index (its instances and
// those of its descendants). A self or other that is not an instance (the global object of a
// game-end script, a struct running a method) counts as absent, and -5 denotes nothing. Only
// live instances (neither marked for removal nor deactivated) are counted, found or returned.
#include <cstdint>

#include "Files/Code/QXKSC.h"

class CInstance;
class CObjectVT;

// Registers the family's rows in their fixed order ("instance_create" only for a data file of
// the older layout, g_isTarn clear). Once, at start-up, right after the high-score table.
void InitGameFunctions();

// ---------------------------------------------------------------------------------------------
// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

// move_random's search: up to `tries` random places that keep the caller's box inside the running
// room (whole numbers, snapped down to multiples of a snap above 0; an empty range gives its lower
// bound); the first where it meets no solid instance becomes its position. Nothing without a room
// or caller, or when every try is blocked.
void MoveRandomFree(CInstance* caller, int32_t hsnap, int32_t vsnap, int32_t tries);

// ---------------------------------------------------------------------------------------------
// The instance lists of the activation built-ins.

// A snapshot of instances: pointers on the engine heap, room for 32 at first, doubling when full,
// kept for the process's life.
struct InstanceSnapshot
{
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Called once per instance a list walk takes.
using InstanceVisitor = void (*)(CInstance* instance);

// The live instances: the running room's active list, then, while activations are pending, its
// deactivated list. With a visitor each is passed to it and the snapshot is left alone; without
// one the snapshot is rebuilt (the caller reads it before the next list change).
const InstanceSnapshot& GetActiveList(InstanceVisitor visitor);
// The instances deactivated and not marked: while activations are pending the active list
// first, then the deactivated list. The snapshot is rebuilt on every call; a visitor is called
// per instance before the instance is added. (Both snapshots are taken afresh: a kept one would
// miss instances created since, or hold one a destroy marked and the step freed.)
const InstanceSnapshot& GetDeactiveList(InstanceVisitor visitor);
