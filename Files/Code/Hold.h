#pragma once
// Holds: whatever a running built-in has resolved (a container, a file, a buffer, an INI
// document, a camera, an array's storage) stays valid memory until that built-in returns,
// whatever script code runs inside it (a conversion's "toString" or "valueOf", a callback, an
// event) and by whatever path the built-in was called.
//
// The resolver of each kind takes a hold on what it hands to the running call (Hold_Take). The
// built-in gate opens a hold scope for every call and lets the call's holds go when it returns,
// an error included; native code that is no built-in and holds something across script code it
// runs (a camera's scripts) opens a scope of its own. While a frame that holds something runs
// script code, that code may read what is held and change its values, but destroying, closing,
// clearing or resizing it (anything that frees or moves its memory) raises
// "<row>: <kind> is in use by <holder>" and changes nothing (Hold_Refuses). A built-in's own
// changes to what it holds are not refused: only holds taken before script code was entered
// count (the boundary Function_RunScript sets).
//
// Per thread: other threads never open a scope, so nothing they resolve is held and nothing
// they change is refused.
#include <cstdint>

#include "Files/Code/Function.h"

struct HoldEntry
{
    const void* object;
    const BuiltinFunctionEntry* row; // the built-in running when it was taken (may be null)
    const char* scope;               // the native scope that took it, null inside a built-in
};

// The holds of this thread, innermost last: the first g_nHolds of g_pHolds. Entries below
// g_nHoldBoundary belong to frames that now run script code.
extern constinit thread_local HoldEntry* g_pHolds;
extern constinit thread_local uint32_t g_nHolds;
extern constinit thread_local uint32_t g_nHoldCapacity;
// The name of the native scope whose holds are being taken (NamedHoldScope); null inside a
// built-in.
extern constinit thread_local const char* g_pHoldScopeName;
extern constinit thread_local uint32_t g_nHoldBoundary;
// Open scopes: Hold_Take does nothing while there is none.
extern constinit thread_local uint32_t g_nHoldScopes;

// Makes room for more holds (out of line: the stack of holds rarely grows).
void Hold_Grow();

// Takes a hold on `object` (not null) for the innermost open scope; nothing outside every scope.
// Inline: resolvers of sprites and containers take one on every call of their rows.
inline void Hold_Take(const void* object)
{
    if (g_nHoldScopes == 0) return;
    if (g_nHolds == g_nHoldCapacity) Hold_Grow();
    g_pHolds[g_nHolds++] = {object, g_pFunction, g_pHoldScopeName};
}

// True when a frame that runs script code holds `object`.
bool Hold_IsHeld(const void* object);

// Out of line: some frame runs script code while holding something.
bool Hold_RefusesHeld(const void* object, const char* kind);

// For a change that frees or moves `object`'s memory (destroy, close, clear, resize): when a
// frame that runs script code holds it, raises "<the running built-in>: <kind> is in use by
// <holder>" and answers true; the caller then leaves `object` as it is and returns (the error
// returns only while errors are suppressed). False, raising nothing, when it is not held.
inline bool Hold_Refuses(const void* object, const char* kind)
{
    return g_nHoldBoundary != 0 && Hold_RefusesHeld(object, kind);
}

// A scope whose holds go when it ends: the built-in gate's, one per call. Inline: every built-in
// call opens one.
struct HoldScope
{
    uint32_t mark = g_nHolds;
    HoldScope() { ++g_nHoldScopes; }
    ~HoldScope()
    {
        g_nHolds = mark;
        --g_nHoldScopes;
    }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;
};

// A hold scope of native code that is no built-in (a camera running its scripts): the holds
// taken directly in it are named `holder` (not owned) in the error of a refused change.
class NamedHoldScope
{
public:
    explicit NamedHoldScope(const char* holder);
    ~NamedHoldScope();
    NamedHoldScope(const NamedHoldScope&) = delete;
    NamedHoldScope& operator=(const NamedHoldScope&) = delete;

private:
    HoldScope m_scope;
    const char* m_outerHolder;
};

// Script code entered from native code (Function_RunScript): every hold taken so far belongs to
// a frame that now runs script code, and refuses changes until the script code returns.
class HoldBoundary
{
public:
    HoldBoundary();
    ~HoldBoundary();
    HoldBoundary(const HoldBoundary&) = delete;
    HoldBoundary& operator=(const HoldBoundary&) = delete;

private:
    uint32_t m_outerBoundary;
    const char* m_outerHolder;
};
