// The global object's functions, called as scripts call them (fetched from the global object).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/JSBuiltinsWorld.h"

namespace
{
// Calls the global object's functions by name through CallOn and compares the outcome with tables
// of cases. The numeric tests go through Number, which expects an empty error and a real result
// before handing out the double. The isNaN and isFinite cases read a boolean outcome directly, and
// the last test looks at the error text alone. Since NaN equals nothing, itself included, an
// expected NaN is checked with std::isnan on a branch of its own.
class JSGlobalFunctions : public JSBuiltinsWorld
{
protected:
    // The expectations do not stop the test, so a failing case still returns a number and the
    // remaining cases run; the streamed name tells which function failed.
    double Number(const char* function, std::initializer_list<RValue> args)
    {
        JSOutcome outcome = CallOn(Object(g_pGlobal), function, args);
        EXPECT_EQ(outcome.error, "") << function;
        EXPECT_EQ(KIND_RValue(&outcome.value), VALUE_REAL) << function;
        return NumberOf(outcome.value);
    }
};

// The value is kept as a signed 32-bit integer: 4294967297 is 2^32 + 1 and gives 1, 2147483648 is
// 2^31 and gives -2147483648. With radix 10 the text "0x1A" ends at the x and gives 0, while radix
// 0 still accepts the prefix.
TEST_F(JSGlobalFunctions, ParseIntReadsSignPrefixAndWrapsAt32Bits)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* text;
        double radix; // NaN: no radix argument
        double expected;
    } cases[] = {
        {"  -12abc", nan, -12}, {"0x1A", nan, 26},      {"0x1A", 0, 26},
        {"0x1A", 16, 26},       {"0x1A", 10, 0},        {"1A", 16, 26},
        {"z", 36, 35},          {"12", 1, nan},         {"12", 37, nan},
        {"abc", nan, nan},      {"", nan, nan},         {"+", nan, nan},
        {"\v12", nan, nan}, // vertical tab is no blank here
        {"\t\n\f\r 7", nan, 7}, {"4294967297", nan, 1}, {"2147483648", nan, -2147483648.0},
        {"-0x10", nan, -16},
    };
    for (const Case& c : cases)
    {
        // A NaN radix chooses the call with one argument, which keeps an absent radix apart from
        // an explicit 0.
        const double got = std::isnan(c.radix) ? Number("parseInt", {Str(c.text)})
                                               : Number("parseInt", {Str(c.text), Real(c.radix)});
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.text << " radix " << c.radix;
        else
            EXPECT_EQ(got, c.expected) << c.text << " radix " << c.radix;
    }
    EXPECT_TRUE(std::isnan(Number("parseInt", {})));
    // The fraction is dropped, not rounded to 43.
    EXPECT_EQ(Number("parseInt", {Real(42.9)}), 42);
}

// 1e400 lies beyond the double range and gives NaN, though the word "Infinity" is accepted; 1e-400
// underflows to 0.
TEST_F(JSGlobalFunctions, ParseFloatUsesTheCGrammarAndRefusesOverflow)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"  3.5e2xyz", 350}, {"abc", nan},         {"1e400", nan}, {"-1e400", nan},
        {"1e-400", 0},       {"Infinity", inf},    {"0x10", 16},   {"\v1", 1}, // strtod skips it itself
        {".5", 0.5},         {"-0.25rest", -0.25},
    };
    for (const Case& c : cases)
    {
        const double got = Number("parseFloat", {Str(c.text)});
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.text;
        else
            EXPECT_EQ(got, c.expected) << c.text;
    }
    EXPECT_TRUE(std::isnan(Number("parseFloat", {})));
}

// The argument becomes a number first: null counts as a number, undefined does not, and the 64-bit
// integer 2^60 is finite.
TEST_F(JSGlobalFunctions, IsNaNAndIsFiniteConvertTheirArgument)
{
    struct Case
    {
        const char* function;
        RValue argument;
        bool expected;
    } cases[] = {
        {"isNaN", Str("no number"), true},
        {"isNaN", Str("12"), false},
        {"isNaN", Undefined(), true},
        {"isNaN", Null(), false},
        {"isFinite", Str("12"), true},
        {"isFinite", Real(std::numeric_limits<double>::infinity()), false},
        {"isFinite", Real(std::nan("")), false},
        {"isFinite", Int64(1ll << 60), true},
    };
    for (const Case& c : cases)
    {
        JSOutcome outcome = CallOn(Object(g_pGlobal), c.function, {c.argument});
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(KIND_RValue(&outcome.value), VALUE_BOOL) << c.function;
        EXPECT_EQ(outcome.value.val != 0, c.expected) << c.function;
    }
    // No argument reads as undefined.
    EXPECT_NE(CallOn(Object(g_pGlobal), "isNaN").value.val, 0);
}

// The names can be fetched from the global object, so the error comes from the call and not from a
// missing property.
TEST_F(JSGlobalFunctions, UnimplementedFunctionsRaiseReferenceError)
{
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
        EXPECT_EQ(CallOn(Object(g_pGlobal), name, {Str("a b")}).error,
                  Thrown("ReferenceError", "unimplemented function"))
            << name;
}
} // namespace
