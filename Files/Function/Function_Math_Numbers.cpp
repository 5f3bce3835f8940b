// The numeric rows of the maths family: rounding, powers and logarithms, trigonometry in radians
// and degrees, the aggregates (min, max, mean, median, clamp, lerp) and the maths epsilon, with
// their direct entries for compiled code.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Support/DS_Container.h"

// The one definition of the maths epsilon (declared in Variable_Class.h, whose comparisons use it).
double g_KSCMathEpsilon = 1e-05;

namespace
{
// Degree conversions: single-precision pi / 180 held as a double, and its reciprocal.
constexpr double kToRadians = 0.017453293005625408;
constexpr double kToDegrees = 57.29577791868204;

// Trigonometric results below the epsilon in magnitude are 0; NaN stays NaN.
double Snap(double value)
{
    return std::fabs(value) < g_KSCMathEpsilon ? 0.0 : value;
}

// The argument of an inverse sine or cosine, which must lie in [-1, 1] (NaN does not).
double CheckedUnit(double value, const char* message)
{
    if (!(value >= -1.0 && value <= 1.0)) QXError("%s", message);
    return value;
}

// "min" (when `lowest`) or "max" over `count` values: the result is a copy of the chosen value,
// whatever its kind; ties keep the earlier one and, for "min", a NaN replaces (m <= v fails).
void PickExtreme(RValue& result, int count, const RValue* values, bool lowest)
{
    if (count <= 0) return ReplaceReal(result, 0);
    int32_t chosen = 0;
    double best = QXGetReal(values, 0);
    for (int32_t i = 1; i < count; ++i)
    {
        const double value = QXGetReal(values, i);
        if (lowest ? !(best <= value) : best < value)
        {
            chosen = i;
            best = value;
        }
    }
    Function_Math::ResultCopy(result, values[chosen]);
}

// The direct entries' form: `count` borrowed pointers, read as the rows read their contiguous
// arguments (a bit-for-bit copy the rows do not own).
void PickExtreme(QXRValue& result, int32_t count, QXRValue** values, bool lowest)
{
    std::vector<RValue> contiguous;
    for (int32_t i = 0; i < count && values; ++i)
        contiguous.push_back(*values[i]);
    PickExtreme(result, int(contiguous.size()), contiguous.data(), lowest);
}
} // namespace

double QXKSC_abs(double x)
{
    return std::fabs(x);
}

double QXKSC_sign(double x)
{
    if (x < 0) return -1;
    return x == 0 ? 0 : 1;
}

double QXKSC_sins(double x)
{
    return Snap(std::sin(x));
}

double QXKSC_cos(double x)
{
    return Snap(std::cos(x));
}

double QXKSC_degtorad(double x)
{
    return x * kToRadians;
}

QXRValue& QXKSC_min(QXRValue& result, int32_t count, QXRValue** values)
{
    PickExtreme(result, count, values, true);
    return result;
}

QXRValue& QXKSC_max(QXRValue& result, int32_t count, QXRValue** values)
{
    PickExtreme(result, count, values, false);
    return result;
}

// Rows of one real argument and one real result.
#define MATH_UNARY(name, expression)                                                                         \
    BUILTIN_ROUTINE(name)                                                                                    \
    {                                                                                                        \
        const double x = ArgumentView(argc, args).Real(0);                                                   \
        ReplaceReal(result, (expression));                                                                   \
    }

MATH_UNARY(F_Abs, std::fabs(x))
MATH_UNARY(F_Floor, std::floor(x))
MATH_UNARY(F_Ceil, std::ceil(x))
MATH_UNARY(F_Sign, QXKSC_sign(x))
MATH_UNARY(F_Sqr, x* x)
MATH_UNARY(F_Exp, std::exp(x))
MATH_UNARY(F_Ln, std::log(x))
MATH_UNARY(F_Log2, std::log(x) * 1.4426950408889634)
MATH_UNARY(F_Log10, std::log10(x))
MATH_UNARY(F_Sin, Snap(std::sin(x)))
MATH_UNARY(F_Tan, Snap(std::tan(x)))
MATH_UNARY(F_ArcTan, Snap(std::atan(x)))
MATH_UNARY(F_DSin, Snap(std::sin(x* kToRadians)))
MATH_UNARY(F_DCos, Snap(std::cos(x* kToRadians)))
MATH_UNARY(F_DTan, Snap(std::tan(x* kToRadians)))
MATH_UNARY(F_DArcTan, Snap(std::atan(x) * kToDegrees))
MATH_UNARY(F_DegToRad, x* kToRadians)
MATH_UNARY(F_RadToDeg, x* kToDegrees)
#undef MATH_UNARY

BUILTIN_ROUTINE(F_Round)
{
    const double x = ArgumentView(argc, args).Real(0);
    // Ties to even through a 64-bit integer; NaN, the infinities and magnitudes of 2^63 or more
    // have no integer there and are already whole (or not numbers), so they come back unchanged.
    if (!(std::fabs(x) < 9223372036854775808.0)) return ReplaceReal(result, x);
    ReplaceReal(result, double(std::llrint(x)));
}

BUILTIN_ROUTINE(F_Frac)
{
    double whole = 0;
    ReplaceReal(result, std::modf(ArgumentView(argc, args).Real(0), &whole));
}

BUILTIN_ROUTINE(F_Sqrt)
{
    const double x = ArgumentView(argc, args).Real(0);
    if (!(x >= 0)) QXError("Cannot apply sqrt to negative number.");
    ReplaceReal(result, std::sqrt(x));
}

BUILTIN_ROUTINE(F_Cos)
{
    // Single precision: the argument narrowed, cosf, the result widened.
    ReplaceReal(result, Snap(std::cos(ArgumentView(argc, args).Float(0))));
}

BUILTIN_ROUTINE(F_ArcSin)
{
    const double x = CheckedUnit(ArgumentView(argc, args).Float(0), "Error in function arcsin().");
    ReplaceReal(result, Snap(std::asin(x)));
}

BUILTIN_ROUTINE(F_ArcCos)
{
    const double x = CheckedUnit(ArgumentView(argc, args).Real(0), "Error in function arccos().");
    ReplaceReal(result, Snap(std::acos(x)));
}

BUILTIN_ROUTINE(F_DArcSin)
{
    const double x = CheckedUnit(ArgumentView(argc, args).Real(0), "Error in function arcsin().");
    ReplaceReal(result, Snap(std::asin(x) * kToDegrees));
}

BUILTIN_ROUTINE(F_DArcCos)
{
    const double x = CheckedUnit(ArgumentView(argc, args).Real(0), "Error in function arccos().");
    ReplaceReal(result, Snap(std::acos(x) * kToDegrees));
}

BUILTIN_ROUTINE(F_ArcTan2)
{
    const ArgumentView view(argc, args);
    const double y = view.Real(0);
    const double x = view.Real(1);
    ReplaceReal(result, Snap(std::atan2(y, x)));
}

BUILTIN_ROUTINE(F_DArcTan2)
{
    const ArgumentView view(argc, args);
    const double y = view.Real(0);
    const double x = view.Real(1);
    ReplaceReal(result, Snap(std::atan2(y, x) * kToDegrees));
}

BUILTIN_ROUTINE(F_Power)
{
    const ArgumentView view(argc, args);
    const double x = view.Real(0);
    const double n = view.Real(1);
    ReplaceReal(result, std::pow(x, n));
}

BUILTIN_ROUTINE(F_LogN)
{
    const ArgumentView view(argc, args);
    const double x = view.Real(1); // read before the base
    const double n = view.Real(0);
    ReplaceReal(result, std::log(x) / std::log(n));
}

BUILTIN_ROUTINE(F_Min)
{
    PickExtreme(result, ArgumentView(argc, args).Count(), args, true);
}

BUILTIN_ROUTINE(F_Max)
{
    PickExtreme(result, ArgumentView(argc, args).Count(), args, false);
}

BUILTIN_ROUTINE(F_Mean)
{
    const ArgumentView view(argc, args);
    double sum = 0;
    for (int i = 0; i < view.Count(); ++i)
        sum += view.Real(i);
    ReplaceReal(result, view.Count() > 0 ? sum / view.Count() : 0);
}

BUILTIN_ROUTINE(F_Median)
{
    const ArgumentView view(argc, args);
    if (view.Count() == 0) return ReplaceReal(result, 0);
    std::vector<double> values(size_t(view.Count()));
    for (int i = 0; i < view.Count(); ++i)
        values[size_t(i)] = view.Real(i);
    // A NaN difference counts as equal: no strict weak order, so a merge sort that keeps every
    // item whatever the comparison says.
    std::vector<double> scratch(values.size());
    DS_MergeSort(values.data(), scratch.data(), int32_t(values.size()),
                 [](double a, double b)
                 {
                     const double difference = a - b;
                     if (difference < 0) return -1;
                     return difference > 0 ? 1 : 0;
                 });
    ReplaceReal(result, values[values.size() / 2]);
}

BUILTIN_ROUTINE(F_Clamp)
{
    const ArgumentView view(argc, args);
    const double value = view.Real(0);
    const double low = view.Real(1);
    const double high = view.Real(2);
    // Low first, then high: low above high gives high, and a NaN value gives high.
    const double raised = low > value ? low : value;
    ReplaceReal(result, raised < high ? raised : high);
}

BUILTIN_ROUTINE(F_Lerp)
{
    const ArgumentView view(argc, args);
    const double a = view.Real(0);
    const double b = view.Real(1);
    const double t = view.Real(2);
    ReplaceReal(result, a + (b - a) * t);
}

BUILTIN_ROUTINE(F_MathSetEpsilon)
{
    const double epsilon = ArgumentView(argc, args).Real(0);
    if (!(epsilon >= 0 && epsilon < 1)) return;
    g_KSCMathEpsilon = epsilon == 0 ? 1e-11 : epsilon;
}

BUILTIN_ROUTINE(F_MathGetEpsilon)
{
    ReplaceReal(result, g_KSCMathEpsilon);
}
