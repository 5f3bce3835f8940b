#pragma once
// Conversions the built-in variable accessors share: the number of an assigned value and the
// integer, flag and float settings made from it, and the ways a getter fills its result.
// Integer conversions of NaN or of numbers out of range give 0x80000000, as the conversion
// instruction does.
#include <cstdint>

#include "Files/Code/RValue.h"

// The number of a value: a real's payload, else the value's conversion to a real.
inline double BuiltIn_Number(const RValue* value)
{
    return KIND_RValue(value) == VALUE_REAL ? value->val : REAL_RValue_Ex(value);
}

// An integer setting: the number rounded to the nearest integer, halves to even.
inline int32_t BuiltIn_Integer(const RValue* value)
{
    return RoundToInt32(BuiltIn_Number(value));
}

// A float setting: the number in single precision, not rounded.
inline float BuiltIn_Float(const RValue* value)
{
    return ToFloat(BuiltIn_Number(value));
}

// The flag setting of the room, background, view, timeline and display rows: the integer
// setting is above 0 (0.6 sets, -1 clears).
inline bool BuiltIn_Flag(const RValue* value)
{
    return BuiltIn_Integer(value) > 0;
}

// The flag setting of solid, visible and persistent: the number in single precision, rounded,
// is not 0 (-1 sets, 0.5 clears).
inline bool BuiltIn_InstanceFlag(const RValue* value)
{
    return RoundToInt32(BuiltIn_Float(value)) != 0;
}

// The number in single precision rounded to the nearest integer, halves to even (mask index,
// path end action, timeline index).
inline int32_t BuiltIn_RoundedFloat(const RValue* value)
{
    return RoundToInt32(BuiltIn_Float(value));
}

// An array index used as a slot of `count`: the index when it lies in 0 to count - 1, else slot
// 0 (an access without an index passes 0x80000000).
inline int32_t BuiltIn_Slot(int32_t arrayIndex, int32_t count)
{
    return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0;
}
