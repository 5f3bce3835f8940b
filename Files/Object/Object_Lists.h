#pragma once
// Per-event object lists: for each event type and subtype, the object indices whose types have
// that event (own or inherited), in ascending order, so that event phases visit only the types
// that react; and the collision pairs, the pairs of object types joined by a collision event.
// Rebuilt in full by Create_Object_Lists (game start, reparenting, cleared events) and read-only
// in between. Main thread only.
#include <cstdint>

#include "Files/Event/Event_Types.h"

class CObjectVT;

constexpr int32_t OBJECT_LIST_SUBTYPES = 256;

// The object indices listed for one (event type, subtype). The storage grows by 5 entries when
// full and survives rebuilds.
struct ObjectEventList
{
    int32_t m_Capacity;
    int32_t* m_pItems;
};

extern int32_t obj_numb_event[EVENT_TYPE_COUNT][OBJECT_LIST_SUBTYPES];
extern ObjectEventList obj_has_event[EVENT_TYPE_COUNT][OBJECT_LIST_SUBTYPES];

// Two object types joined by a collision event of the first with the second (or the reverse).
struct ObjectCollisionPair
{
    int32_t m_First;
    int32_t m_Second;
    CObjectVT* m_pFirst;
    CObjectVT* m_pSecond;
    int32_t m_Active; // always 1
};

extern ObjectCollisionPair* obj_col_pairs; // engine heap, obj_col_capacity entries
extern int32_t obj_col_capacity;
extern int32_t obj_col_numb;

// The object indices listed for (type, subtype) and their count; none (count 0) outside the
// built ranges. The array lives until the next rebuild.
int32_t Object_EventList(int32_t type, int32_t subtype, const int32_t** items);

// Rebuilds every list: subtypes 0 to n of create (0, 0), destroy (1, 0), alarm (2, 12), step
// (3, 16), keyboard (5, 128), mouse (6, 128), other (7, 128), draw (8, 77), key press (9, 128),
// key release (10, 128), gesture (13, 128) and pre-create (14, 0); none for collision, trigger
// and clean-up. Then the collision pairs.
void Create_Object_Lists();
// Lists subtypes 0 to `highest` of event type `type` over object indices 0 to g_ObjectNumber - 1;
// the other subtypes of the type are emptied.
void CreateList(int32_t type, int32_t highest);
// Rebuilds the pairs when some type uses physics or bit 57 of the function classifications is
// set, marking both types of each pair with flag 0x08; otherwise builds none and only marks
// every type that has a collision event, and its other type, with 0x08.
void CreateColPairs();
// Frees the lists' storage and the pairs.
void FINALIZE_Object_Lists();
