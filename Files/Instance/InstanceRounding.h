#pragma once
// Float-to-integer conversions of instance geometry, saturated so that box arithmetic after them
// (one more or one less) stays in range.
#include <climits>
#include <cmath>
#include <cstdint>

// The nearest integer, halves to the even neighbour; not a number gives the lowest value.
inline int32_t Instance_Nearest(float value)
{
    if (!(value > float(INT_MIN + 1))) return INT_MIN + 1;
    if (value >= 2147483648.0f) return INT_MAX;
    return int32_t(std::nearbyint(value));
}

// Truncated towards zero, saturated the same way.
inline int32_t Instance_Truncate(float value)
{
    if (!(value > float(INT_MIN + 1))) return INT_MIN + 1;
    if (value >= 2147483648.0f) return INT_MAX;
    return int32_t(value);
}
