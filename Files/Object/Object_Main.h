#pragma once
// The object table: object indices to object types, filled from the "OBJT" chunk (parents
// linked, events inherited, collision events widened), grown by scripts, with a name index for
// lookups by name. Main thread only.
//
// OBJT payload (little-endian 32-bit words; offsets absolute, 0 = none): a count n, then n record
// offsets (0 leaves the index without a type). A record: name (text offset), sprite, visible,
// solid, depth, persistent, parent (-1 none), mask (-1 none); from file version 6: uses physics,
// sensor, shape, density (f32), restitution (f32), collision group, linear and angular damping
// (f32), point count p; from version 9: friction (f32), awake, kinematic; from version 6 the p
// (x, y) f32 pairs; then the event table: a count t and t offsets, the list at offset i holding
// the events of event type i (a count m and m offsets of event records, each a u32 subtype and
// the event body of CEvent::LoadFromChunk).
#include <cstddef>
#include <cstdint>

#include "Platform/Hash.h"

class CObjectVT;
struct WadReader;
struct WadChunk;

// The table: 512 buckets keyed by object index, owning its types. Null before Object_Init.
// "Table order" is bucket by bucket, each in insertion order (ascending index up to 512 types).
extern Hash<CObjectVT>* g_ObjectHash;
// Object indices in use; the next added type takes this index.
extern int32_t g_ObjectNumber;
// The index of the dummy type made after loading (the type of dummy instances).
extern int32_t g_DummyObjectIndex;

// A new, empty table (the old one, its types and every event deleted); g_ObjectNumber 0.
void Object_Init();
// The OBJT loader: reads every record, links parents, inherits events, widens collision events
// and adds the dummy type. A damaged record, a code row outside the compiled-code table or
// parents that form a cycle fail the load (the reader holds the fault, naming OBJT, the object
// and, for code rows, the event).
bool Object_Load(WadReader& wad, const WadChunk& chunk);
// Links each type to its parent (a parent index in [0, 99999] that names a type) and its
// parent's children table, then inherits events and widens collision events on every type,
// writing the time spent to the release console. Refuses parents that form a cycle: nothing is
// linked and `fault` (`size` bytes) names the types on the cycle. True when linked.
bool PatchParents(char* fault, size_t size);
// Enters a type made with `new` under its own index (the table takes it over; the index must be
// free) and into the name index.
void Object_AddType(CObjectVT* type);
// A new type under index g_ObjectNumber, named "__QXInternalObject__<index>"; returns its index.
int32_t Object_Add();
// Object_Add, its index becoming g_DummyObjectIndex.
void CreateDummyObject();
// Writes "Preparing %d objects:\n" to the start-up console; true.
bool Object_Prepare();
bool Object_Exists(int32_t index);
// The index of the first type in table order whose name equals `name` exactly
// (case-sensitive); -1 when none or for null.
int32_t Object_Find(const char* name);
// Removes and deletes the type of `index`: it leaves its parent's children table, its children
// lose their parent (null, index -1), its instances leave the ancestors' lists and lose their
// type. Events it defined stay for the types that inherited them. g_ObjectNumber is unchanged.
void Object_Delete(int32_t index);
// Empties the instance lists of every type (before a saved game is loaded).
void Object_ClearAllInstanceInfo();
// Deletes every type, the table, the name index and every event; indices back to 0.
void FINALIZE_Object_Main();
// Makes the table's exit-time owner now, so that it empties the table only after the owners
// made later (a room table whose instances point at their types) have gone, whatever the order
// the linker gave the static objects.
void Object_HoldTableToExit();
// Nothing to free.
void FINALIZE_Object_Class();
