#pragma once
// Numbers made from addresses. The value rules let code read a ptr's payload or an object's
// pointer as a number (int64, real, ptr, conv.v.l of an object); every such conversion hands its
// number through AddressNumber, so a watcher can tell those numbers from the ones code computed.
#include <cstdint>

// Called with each number made from an address while installed (null: nothing is called).
// The bytecode fuzzing's comparison of the two loops installs one, as their heaps differ.
extern void (*g_AddressNumberWatch)(int64_t number);

inline int64_t AddressNumber(int64_t number)
{
    if (g_AddressNumberWatch) g_AddressNumberWatch(number);
    return number;
}
