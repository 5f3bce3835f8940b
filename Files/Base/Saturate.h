#pragma once
// Conversions of a real to an integer type that saturate: a value beyond the type's range gives
// the nearest end of it and NaN gives 0. The plain conversion is undefined there, and rates and
// deadlines come from data files and scripts, so they may hold any double. Also the narrowing of
// a whole number worked out in 64 bits (a sum or difference of 32-bit values) to a smaller type.
#include <cstdint>
#include <limits>
#include <type_traits>

// `value` truncated toward zero, clamped to the range of `Int`; NaN gives 0.
template <typename Int> constexpr Int SaturatingTrunc(double value)
{
    static_assert(std::is_integral_v<Int>);
    constexpr Int kMin = std::numeric_limits<Int>::min();
    constexpr Int kMax = std::numeric_limits<Int>::max();
    // One past the largest value: a power of two, exact as a double (the largest value of a
    // 64-bit type is not).
    constexpr double kPastMax = 2.0 * double(kMax / 2 + 1);
    if (value != value) return 0;
    if (value >= kPastMax) return kMax;
    if (value <= double(kMin)) return kMin;
    return static_cast<Int>(value);
}

// `value` clamped to the range of `Int`.
template <typename Int> constexpr Int SaturatingNarrow(int64_t value)
{
    static_assert(std::is_integral_v<Int> && sizeof(Int) < sizeof(int64_t));
    constexpr int64_t kMin = std::numeric_limits<Int>::min();
    constexpr int64_t kMax = std::numeric_limits<Int>::max();
    return static_cast<Int>(value < kMin ? kMin : value > kMax ? kMax : value);
}
