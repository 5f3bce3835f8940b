#include "Files/Code/Hold.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Platform/MemoryManager.h"

constinit thread_local HoldEntry* g_pHolds = nullptr;
constinit thread_local uint32_t g_nHolds = 0;
constinit thread_local uint32_t g_nHoldBoundary = 0;
constinit thread_local uint32_t g_nHoldScopes = 0;

namespace
{
constinit thread_local uint32_t t_holdCapacity = 0;
// The name of the native scope whose holds are being taken; null inside a built-in.
constinit thread_local const char* t_holder = nullptr;

const char* CurrentHolder()
{
    if (t_holder) return t_holder;
    return g_pFunction ? g_pFunction->name : "a built-in";
}

// The innermost hold on `object` below the boundary, or null.
const HoldEntry* HeldBy(const void* object)
{
    for (uint32_t i = g_nHoldBoundary; i > 0; --i)
        if (g_pHolds[i - 1].object == object) return &g_pHolds[i - 1];
    return nullptr;
}
} // namespace

void Hold_Push(const void* object)
{
    if (g_nHolds == t_holdCapacity)
    {
        // Never freed: the stack of holds lives as long as its thread's built-ins may run.
        const uint32_t grown = t_holdCapacity ? t_holdCapacity * 2 : 64;
        g_pHolds = static_cast<HoldEntry*>(
            MemoryManager::ReAlloc(g_pHolds, uint64_t(grown) * sizeof(HoldEntry), __FILE__, __LINE__));
        t_holdCapacity = grown;
    }
    g_pHolds[g_nHolds++] = {object, CurrentHolder()};
}

bool Hold_IsHeld(const void* object)
{
    return HeldBy(object) != nullptr;
}

bool Hold_RefusesHeld(const void* object, const char* kind)
{
    const HoldEntry* hold = HeldBy(object);
    if (!hold) return false;
    QXError("%s: %s is in use by %s", g_pFunction ? g_pFunction->name : "script code", kind, hold->holder);
    return true;
}

NamedHoldScope::NamedHoldScope(const char* holder) : m_outerHolder(t_holder)
{
    t_holder = holder;
}

NamedHoldScope::~NamedHoldScope()
{
    t_holder = m_outerHolder;
}

HoldBoundary::HoldBoundary() : m_outerBoundary(g_nHoldBoundary), m_outerHolder(t_holder)
{
    g_nHoldBoundary = g_nHolds;
    t_holder = nullptr;
}

HoldBoundary::~HoldBoundary()
{
    g_nHoldBoundary = m_outerBoundary;
    t_holder = m_outerHolder;
}
