/*
 * Builds from the object table the arrays of object indices per event type and subtype, and the
 * array of collision pairs. Create_Object_Lists drives a rebuild: CreateList for each event type
 * with a subtype range, then CreateColPairs. Both go by HasEventRecursive, so the types and their
 * events must be in place first. Counts live apart from the storage, so a rebuild zeroes counts
 * and refills the blocks it already has, while the pairs are freed and made anew.
 */
#include "Files/Object/Object_Lists.h"

#include "Files/Base/RunFlags.h"
#include "Files/Object/Object_Class.h"
#include "Platform/MemoryManager.h"

int32_t obj_numb_event[EVENT_TYPE_COUNT][OBJECT_LIST_SUBTYPES];
ObjectEventList obj_has_event[EVENT_TYPE_COUNT][OBJECT_LIST_SUBTYPES];
ObjectCollisionPair* obj_col_pairs = nullptr;
int32_t obj_col_capacity = 0;
int32_t obj_col_numb = 0;

namespace
{
constexpr int32_t kListGrowth = 5;
constexpr uint64_t kCollisionPairsClassification = 1ull << 57;

// The highest subtype listed per event type; -1 for none.
// Keyboard, key-press and key-release events are listed for every key code up to 255.
constexpr int32_t kHighestSubtype[EVENT_TYPE_COUNT] = {0,  0,   12,  16, -1, 255, 128, 128,
                                                       77, 255, 255, -1, -1, 128, 0};

// Its destructor releases the lists' storage and the pairs when the program's static objects are
// destroyed.
struct ListsOwner
{
    ~ListsOwner() { FINALIZE_Object_Lists(); }
} s_listsOwner;

// `count` must be the obj_numb_event entry of the same type and subtype as `list`, since the list
// itself stores just its capacity.
void Append(ObjectEventList& list, int32_t& count, int32_t index)
{
    // The first append takes the capacity from 0 to 5, the sixth from 5 to 10. The block may move,
    // so item pointers taken earlier go stale.
    if (count >= list.m_Capacity)
    {
        list.m_Capacity += kListGrowth;
        list.m_pItems = static_cast<int32_t*>(MemoryManager::ReAlloc(
            list.m_pItems, uint64_t(list.m_Capacity) * sizeof(int32_t), __FILE__, __LINE__, true));
    }
    list.m_pItems[count++] = index;
}

bool PairListed(int32_t a, int32_t b)
{
    // Both pairs are put in ascending order before comparing, so (7, 3) is found when (3, 7) is
    // stored.
    const int32_t low = a < b ? a : b, high = a < b ? b : a;
    for (int32_t k = 0; k < obj_col_numb; ++k)
    {
        const ObjectCollisionPair& pair = obj_col_pairs[k];
        const int32_t first = pair.m_First < pair.m_Second ? pair.m_First : pair.m_Second;
        const int32_t second = pair.m_First < pair.m_Second ? pair.m_Second : pair.m_First;
        if (first == low && second == high) return true;
    }
    return false;
}

void AppendPair(int32_t i, int32_t j, CObjectVT* first, CObjectVT* second)
{
    if (obj_col_numb >= obj_col_capacity)
    {
        obj_col_capacity += kListGrowth;
        obj_col_pairs = static_cast<ObjectCollisionPair*>(
            MemoryManager::ReAlloc(obj_col_pairs, uint64_t(obj_col_capacity) * sizeof(ObjectCollisionPair),
                                   __FILE__, __LINE__, true));
    }
    obj_col_pairs[obj_col_numb++] = {i, j, first, second, 1};
}

void FreePairs()
{
    // The capacity goes to 0 with the pointer, so that the next AppendPair allocates before it
    // writes.
    MemoryManager::Free(obj_col_pairs);
    obj_col_pairs = nullptr;
    obj_col_capacity = 0;
    obj_col_numb = 0;
}
} // namespace

int32_t Object_EventList(int32_t type, int32_t subtype, const int32_t** items)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0 || subtype >= OBJECT_LIST_SUBTYPES)
    {
        *items = nullptr;
        return 0;
    }
    *items = obj_has_event[type][subtype].m_pItems;
    // The storage outlives a rebuild, so the pointer may be non-null with a count of 0: callers
    // must go by the count.
    return obj_numb_event[type][subtype];
}

void CreateList(int32_t type, int32_t highest)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT) return;
    // Every subtype is emptied, also those above `highest`, so no entry of an earlier, wider build
    // remains.
    for (int32_t& count : obj_numb_event[type])
        count = 0;
    if (highest >= OBJECT_LIST_SUBTYPES) highest = OBJECT_LIST_SUBTYPES - 1;
    for (int32_t subtype = 0; subtype <= highest; ++subtype)
    {
        for (int32_t index = 0; index < g_ObjectNumber; ++index)
        {
            CObjectVT* object = Object_GetType(index);
            if (object && object->HasEventRecursive(type, subtype))
                Append(obj_has_event[type][subtype], obj_numb_event[type][subtype], index);
        }
    }
}

void Create_Object_Lists()
{
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type)
    {
        if (kHighestSubtype[type] >= 0)
        {
            CreateList(type, kHighestSubtype[type]);
            continue;
        }
        for (int32_t& count : obj_numb_event[type])
            count = 0;
    }
    CreateColPairs();
}

void CreateColPairs()
{
    FreePairs();
    bool physics = false;
    for (int32_t i = 0; i < g_ObjectNumber && !physics; ++i)
        if (CObjectVT* object = Object_GetType(i)) physics = object->m_UsesPhysics;

    const bool buildPairs = physics || (g_FunctionClassifications & kCollisionPairsClassification) != 0;
    for (int32_t i = 0; i < g_ObjectNumber; ++i)
    {
        CObjectVT* first = Object_GetType(i);
        if (!first) continue;
        for (int32_t j = 0; j < g_ObjectNumber; ++j)
        {
            // The subtype of a collision event is the other type's index. When i equals j, a type
            // that collides with its own kind gives the pair (i, i).
            if (!first->HasEventRecursive(EVENT_COLLISION, j)) continue;
            CObjectVT* second = Object_GetType(j);
            if (!buildPairs)
            {
                first->m_Flags |= OBJECT_TYPE_COLLISION_PAIR;
                if (second) second->m_Flags |= OBJECT_TYPE_COLLISION_PAIR;
                continue;
            }
            // A collision event with an index that names no type joins nothing.
            if (!second || PairListed(i, j)) continue;
            // If type 5 alone has an event with type 2, the pair is stored as (5, 2); if both have
            // one, i = 2 comes first and (2, 5) is stored.
            AppendPair(i, j, first, second);
            first->m_Flags |= OBJECT_TYPE_COLLISION_PAIR;
            second->m_Flags |= OBJECT_TYPE_COLLISION_PAIR;
        }
    }
}

void FINALIZE_Object_Lists()
{
    for (auto& lists : obj_has_event)
    {
        for (ObjectEventList& list : lists)
        {
            MemoryManager::Free(list.m_pItems);
            list = {0, nullptr};
        }
    }
    for (auto& counts : obj_numb_event)
        for (int32_t& count : counts)
            count = 0;
    FreePairs();
}
