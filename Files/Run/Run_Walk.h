#pragma once
// The walk the event phases share: for one (type, subtype), the instances of every object type
// listed for it (Object_EventList, ascending object index, the count read again after each type),
// each type's own instances in list order with the successor read before the instance is handled.
// A walk takes a creation stamp first and skips instances made after it, marked for removal or
// deactivated. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Support/WalkTrail.h"

namespace RunWalk
{
// Takes the create counter for a walk and moves it on: instances made from now on are newer.
inline int64_t NextCreateCounter()
{
    return CInstance::ms_CurrentCreateCounter++;
}

inline bool SkippedByWalk(const CInstance* instance, int64_t created)
{
    return (instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED)) ||
           instance->m_CreateCounter > created;
}

// The nodes and instances each type's list held at its last walk, by object index.
struct WalkHint
{
    const SLinkedListNode* node;
    const CInstance* instance;
};
inline std::vector<WalkTrail<WalkHint>> g_walkTrails;

inline WalkTrail<WalkHint>& TrailOf(int32_t objectIndex)
{
    const size_t index = size_t(objectIndex);
    if (index >= g_walkTrails.size()) g_walkTrails.resize(index + 1);
    return g_walkTrails[index];
}

// Notes the node at `place` of the type's walk and asks for the node and the instance fields
// (SkippedByWalk's, the event lookup's) of the one the last walk met a few places further.
inline void FollowTrail(WalkTrail<WalkHint>& trail, size_t place, const SLinkedListNode* node)
{
    const WalkHint* ahead = trail.Follow(place, {node, node->m_pObj});
    if (!ahead) return;
    __builtin_prefetch(ahead->node);
    if (!ahead->instance || !node->m_pObj) return;
    PrefetchField(ahead->instance, &CInstance::m_CreateCounter, node->m_pObj);
    PrefetchField(ahead->instance, &CInstance::m_ObjectIndex, node->m_pObj);
}

// Calls `handle` for the instances of every type listed for (type, subtype), type by type, each
// type's own instances in list order; the successor is read before the instance is handled.
template <typename Handle> void ForEachListed(int32_t type, int32_t subtype, int64_t created, Handle&& handle)
{
    const int32_t* items = nullptr;
    for (int32_t i = 0; i < Object_EventList(type, subtype, &items); ++i)
    {
        CObjectVT* object = Object_GetType(items[i]);
        if (!object) continue;
        WalkTrail<WalkHint>& trail = TrailOf(items[i]);
        size_t place = 0;
        SLinkedListNode* next = nullptr;
        for (SLinkedListNode* node = object->m_Instances.m_pFirst; node; node = next, ++place)
        {
            next = node->m_pNext;
            FollowTrail(trail, place, node);
            CInstance* instance = node->m_pObj;
            if (instance && !SkippedByWalk(instance, created)) handle(instance);
        }
    }
}
} // namespace RunWalk
