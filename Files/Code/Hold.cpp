/*
 * Answers whether a change to an object must be refused, from a per-thread stack of holds.
 * HoldBoundary marks the holds present when script code is entered, HeldBy searches those alone,
 * and Hold_RefusesHeld raises an error naming the holder. The scope objects put back the previous
 * values when destroyed, so they must end in reverse order.
 */
#include "Files/Code/Hold.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Platform/MemoryManager.h"

constinit thread_local HoldEntry* g_pHolds = nullptr;
constinit thread_local uint32_t g_nHolds = 0;
constinit thread_local uint32_t g_nHoldCapacity = 0;
constinit thread_local const char* g_pHoldScopeName = nullptr;
constinit thread_local uint32_t g_nHoldBoundary = 0;
constinit thread_local uint32_t g_nHoldScopes = 0;

namespace
{
// The name a hold's error gives its holder.
const char* HolderName(const HoldEntry& hold)
{
    if (hold.scope) return hold.scope;
    return hold.row ? hold.row->name : "a built-in";
}

// The innermost hold on `object` below the boundary, or null.
const HoldEntry* HeldBy(const void* object)
{
    // Searches downwards, so of several holds on one object the latest names the holder.
    for (uint32_t i = g_nHoldBoundary; i > 0; --i)
        if (g_pHolds[i - 1].object == object) return &g_pHolds[i - 1];
    return nullptr;
}
} // namespace

void Hold_Grow()
{
    // Never freed: the stack of holds lives as long as its thread's built-ins may run.
    const uint32_t grown = g_nHoldCapacity ? g_nHoldCapacity * 2 : 64;
    g_pHolds = static_cast<HoldEntry*>(
        MemoryManager::ReAlloc(g_pHolds, uint64_t(grown) * sizeof(HoldEntry), __FILE__, __LINE__));
    g_nHoldCapacity = grown;
}

bool Hold_IsHeld(const void* object)
{
    return HeldBy(object) != nullptr;
}

bool Hold_RefusesHeld(const void* object, const char* kind)
{
    const HoldEntry* hold = HeldBy(object);
    if (!hold) return false;
    QXError("%s: %s is in use by %s", g_pFunction ? g_pFunction->name : "script code", kind,
            HolderName(*hold));
    return true;
}

NamedHoldScope::NamedHoldScope(const char* holder) : m_outerHolder(g_pHoldScopeName)
{
    g_pHoldScopeName = holder;
}

NamedHoldScope::~NamedHoldScope()
{
    g_pHoldScopeName = m_outerHolder;
}

HoldBoundary::HoldBoundary() : m_outerBoundary(g_nHoldBoundary), m_outerHolder(g_pHoldScopeName)
{
    // With 3 holds the boundary becomes 3: entries 0 to 2 refuse changes, a later one at index 3
    // does not yet. Clearing the name keeps holds taken by the script's built-ins from being
    // reported under the outer native scope.
    g_nHoldBoundary = g_nHolds;
    g_pHoldScopeName = nullptr;
}

HoldBoundary::~HoldBoundary()
{
    g_nHoldBoundary = m_outerBoundary;
    g_pHoldScopeName = m_outerHolder;
}
