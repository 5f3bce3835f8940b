// The random rows of the maths family and their direct entries for compiled code. Every row only
// composes draws of the engine generator (Files/Base/Random): a given seed gives the same results.
//
// Integer rows work on unsigned 64-bit magnitudes, so the ends of the int64 range (and infinity,
// which the int64 reader reads as the most negative integer) neither overflow nor leave the range.
#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Support/Timing.h"

namespace
{
// One 63-bit draw: the first word gives the low 32 bits, the second, masked to 31 bits, the high.
uint64_t Draw63()
{
    const uint64_t low = QXRandom();
    const uint64_t high = QXRandom() & 0x7FFFFFFFu;
    return high << 32 | low;
}

// |n| without overflow (the most negative integer gives 2^63).
uint64_t Magnitude(int64_t n)
{
    return n < 0 ? 0 - uint64_t(n) : uint64_t(n);
}

// A draw of 0 to `range` - 1; a range of 0 stands for 2^64, which every 63-bit draw is below.
uint64_t DrawBelow(uint64_t range)
{
    const uint64_t draw = Draw63();
    return range == 0 ? draw : draw % range;
}

// A magnitude below 2^63 (every draw is), negated when `negative`; 0 stays 0, never -0.
int64_t Signed(uint64_t magnitude, bool negative)
{
    return negative ? -int64_t(magnitude) : int64_t(magnitude);
}

// The seed "randomize" takes from the absolute clock: (hi + lo) XOR (lo rotated left by 16).
uint32_t ClockSeed()
{
    const uint64_t now = uint64_t(Timing_Time() + g_TimingStart);
    const uint32_t low = uint32_t(now);
    const uint32_t high = uint32_t(now >> 32);
    return (high + low) ^ (low << 16 | low >> 16);
}

// The index "choose" takes among `count` (> 0) arguments: one draw modulo the count, floored
// through single precision and held below the count (which only matters above 2^24 arguments).
int32_t ChoiceIndex(int32_t count)
{
    const float drawn = std::floor(float(QXRandom(count)));
    return drawn >= float(count - 1) ? count - 1 : int32_t(drawn);
}
} // namespace

double QXKSC_random(double x)
{
    return fQXRandom(1) * x;
}

double QXKSC_random_range(double a, double b)
{
    return fQXRandom(1) * std::fabs(b - a) + std::fmin(a, b);
}

double QXKSC_irandom(int64_t n)
{
    // m = n + 1 above or at 0 and n - 1 below: one more than |n| either way.
    const uint64_t range = Magnitude(n) + 1;
    return double(Signed(DrawBelow(range), n < 0));
}

double QXKSC_irandom_range(int64_t a, int64_t b)
{
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    const uint64_t range = uint64_t(high) - uint64_t(low) + 1; // 0 for the whole int64 range
    return double(int64_t(uint64_t(low) + DrawBelow(range)));
}

int64_t iScript_Random(int64_t n)
{
    const uint64_t draw = Draw63();
    if (n == 0) return 0;
    return Signed(draw % Magnitude(n), n < 0);
}

QXRValue& QXKSC_choose(QXRValue& result, int32_t count, QXRValue** values)
{
    if (count <= 0 || !values)
        ReplaceReal(result, 0);
    else
        Function_Math::ResultCopy(result, *values[ChoiceIndex(count)]);
    return result;
}

BUILTIN_ROUTINE(F_Random)
{
    const double fraction = fQXRandom(1); // drawn before the argument is read
    ReplaceReal(result, fraction * ArgumentView(argc, args).Real(0));
}

BUILTIN_ROUTINE(F_RandomRange)
{
    const ArgumentView view(argc, args);
    const double a = view.Real(0);
    const double b = view.Real(1);
    ReplaceReal(result, QXKSC_random_range(a, b));
}

BUILTIN_ROUTINE(F_IRandom)
{
    ReplaceReal(result, QXKSC_irandom(ArgumentView(argc, args).Int64(0)));
}

BUILTIN_ROUTINE(F_IRandomRange)
{
    const ArgumentView view(argc, args);
    const int64_t a = view.Int64(0);
    const int64_t b = view.Int64(1);
    ReplaceReal(result, QXKSC_irandom_range(a, b));
}

BUILTIN_ROUTINE(F_Choose)
{
    const ArgumentView view(argc, args);
    if (view.Count() == 0) return ReplaceReal(result, 0);
    Function_Math::ResultCopy(result, view[ChoiceIndex(view.Count())]);
}

BUILTIN_ROUTINE(F_RandomUseOldVersion)
{
    ChangeToOldPoly(ArgumentView(argc, args).Int32(0) > 0);
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_RandomSetSeed)
{
    InitRandom(ArgumentView(argc, args).Uint32(0));
    ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_RandomGetSeed)
{
    ReplaceReal(result, g_nRandSeed);
}

BUILTIN_ROUTINE(F_Randomize)
{
    ReplaceReal(result, InitRandom(ClockSeed()));
}
