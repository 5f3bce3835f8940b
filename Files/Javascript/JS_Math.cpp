// The Math object.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "Files/Base/Random.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"

namespace
{
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Argument `index` as a number (read back as QXGetReal reads it); false after a failed
// conversion (TypeError "NoMessage") or while a thrown value unwinds.
bool NumberArgument(RValue* args, int index, double* number)
{
    OwnedValue converted;
    const int status = F_JS_ToNumber(&converted.v, &args[index], false);
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("NoMessage");
        return false;
    }
    *number = QXGetReal(&converted.v, 0);
    return true;
}

// A routine of one argument: NaN without one.
template <double (*F)(double)> BUILTIN_ROUTINE(Unary)
{
    if (argc < 1)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    double x = 0;
    if (NumberArgument(args, 0, &x)) ReplaceReal(result, F(x));
}

double Abs(double x)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~(uint64_t(1) << 63));
}
double Acos(double x)
{
    return std::acos(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Atan(double x)
{
    return std::atan(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Exp(double x)
{
    return std::exp(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Log(double x)
{
    return std::log(x);
}
double Sin(double x)
{
    return std::sin(x);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Tan(double x)
{
    return std::tan(x);
}
// Nearest integer, ties to even, through a 64-bit integer: NaN, the infinities and everything
// beyond the 64-bit range give its most negative value, as the conversion instruction does.
double Round(double x)
{
    const double nearest = std::nearbyint(x);
    if (!(nearest >= -9223372036854775808.0 && nearest < 9223372036854775808.0))
        return double(std::numeric_limits<int64_t>::min());
    return double(int64_t(nearest));
}

// All exponent bits set: an infinity (NaN is taken before the tests that use it).
bool IsInfinite(double v)
{
    return (std::bit_cast<uint64_t>(v) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
// Sign bit clear (+0 is positive, -0 is not).
bool IsPositive(double v)
{
    return !std::signbit(v);
}
bool IsInteger(double v)
{
    return std::isfinite(v) && std::trunc(v) == v;
}
bool IsOddInteger(double v)
{
    return IsInteger(v) && std::fabs(std::fmod(v, 2.0)) == 1.0;
}

double Power(double x, double y)
{
    if (std::isnan(y)) return JS_NaN();
    if (y == 0) return 1;
    if (std::isnan(x)) return JS_NaN();
    if (IsInfinite(y))
    {
        const double magnitude = std::fabs(x);
        if (magnitude == 1) return JS_NaN();
        if (magnitude > 1) return IsPositive(y) ? kInfinity : 0.0;
        return IsPositive(y) ? 0.0 : kInfinity;
    }
    if (IsInfinite(x))
    {
        if (IsPositive(x)) return y > 0 ? kInfinity : 0.0;
        if (y > 0) return IsOddInteger(y) ? -kInfinity : kInfinity;
        return IsOddInteger(y) ? -0.0 : 0.0;
    }
    if (x == 0)
    {
        if (IsPositive(x)) return y > 0 ? 0.0 : kInfinity;
        if (y > 0) return IsOddInteger(y) ? -0.0 : 0.0;
        return IsOddInteger(y) ? -kInfinity : kInfinity;
    }
    if (x < 0 && !IsInteger(y)) return JS_NaN();
    return std::pow(x, y);
}
} // namespace

BUILTIN_ROUTINE(JS_Math_atan2)
{
    if (argc < 2)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    double y = 0, x = 0;
    if (!NumberArgument(args, 0, &y) || !NumberArgument(args, 1, &x)) return;
    ReplaceReal(result, std::atan2(y, x));
}

// max and min: a NaN sticks; otherwise a greater (smaller) value replaces the one kept, so of +0
// and -0 the first met stays.
template <bool Max> BUILTIN_ROUTINE(Extreme)
{
    double kept = Max ? -kInfinity : kInfinity;
    for (int i = 0; i < argc; ++i)
    {
        double value = 0;
        if (!NumberArgument(args, i, &value)) return;
        if (std::isnan(kept)) continue;
        if (std::isnan(value) || (Max ? value > kept : value < kept)) kept = value;
    }
    ReplaceReal(result, kept);
}

BUILTIN_ROUTINE(JS_Math_pow)
{
    if (argc < 2)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    double x = 0, y = 0;
    if (!NumberArgument(args, 1, &y) || !NumberArgument(args, 0, &x)) return;
    ReplaceReal(result, Power(x, y));
}

BUILTIN_ROUTINE(JS_Math_random)
{
    ReplaceReal(result, fQXRandom(2147483647.0));
}

void JS_MathObjectSetup()
{
    QXObjectBase* math = JS_NewBuiltinPrototype("Math", nullptr);
    {
        ContextStackScope context(math);
        math->Add("E", std::numbers::e, 0);
        math->Add("LN10", std::numbers::ln10, 0);
        math->Add("LN2", std::numbers::ln2, 0);
        math->Add("LOG2E", std::numbers::log2e, 0);
        math->Add("LOG10E", std::numbers::log10e, 0);
        math->Add("PI", std::numbers::pi, 0);
        math->Add("SQRT1_2", std::sqrt(0.5), 0);
        math->Add("SQRT2", std::numbers::sqrt2, 0);
    }
    static const JS_BuiltinRow kRows[] = {
        {"abs", Unary<Abs>, 0, 0},   {"acos", Unary<Acos>, 0, 0},      {"asin", Unary<Asin>, 0, 0},
        {"atan", Unary<Atan>, 0, 0}, {"atan2", JS_Math_atan2, 0, 0},   {"ceil", Unary<Ceil>, 0, 0},
        {"cos", Unary<Cos>, 0, 0},   {"exp", Unary<Exp>, 0, 0},        {"floor", Unary<Floor>, 0, 0},
        {"log", Unary<Log>, 0, 0},   {"max", Extreme<true>, 0, 0},     {"min", Extreme<false>, 0, 0},
        {"pow", JS_Math_pow, 0, 0},  {"random", JS_Math_random, 0, 0}, {"round", Unary<Round>, 0, 0},
        {"sin", Unary<Sin>, 0, 0},   {"sqrt", Unary<Sqrt>, 0, 0},      {"tan", Unary<Tan>, 0, 0},
    };
    JS_AddBuiltinRows(math, kRows);
    JS_AddGlobal("Math", math, 0);
}
