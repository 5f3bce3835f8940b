// Math, Boolean and Number, called as scripts call them.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Instance/Array.h"
#include "support/JSBuiltinsWorld.h"

namespace
{
// Runs Math, Boolean and Number through the global object and checks tables of arguments against
// exact results, including results that differ from standard JavaScript, such as Math.round taking
// halves to the even neighbour. Number methods go through NumberText, which builds a Number
// object, calls the method on it and gives back either the text or the error. Math results are
// compared with Same, because == can neither match NaN nor tell the two zeros apart. The last test
// changes the process's numeric locale and has to put it back.
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

class JSMathNumber : public JSBuiltinsWorld
{
protected:
    RValue Number(double value) { return Construct(Global("Number"), {Real(value)}).value; }

    // Number(value).method(args) as text, or the error raised.
    std::string NumberText(double value, const char* method, std::initializer_list<RValue> args)
    {
        JSOutcome outcome = CallOn(Number(value), method, args);
        return outcome.error.empty() ? TextOf(outcome.value) : outcome.error;
    }
};

// Equal as numbers: NaN equals NaN and the sign of zero counts.
bool Same(double a, double b)
{
    // NaN is unequal to itself under ==, so it is settled first; one NaN against a number is a
    // mismatch.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // 0.0 == -0.0 is true, so without the sign test a pow(-0.0, 3) that gave +0 would pass.
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(JSMathNumber, MathRoutines)
{
    // Rounding takes halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. NaN
    // and infinity round to -2^63, the lowest 64-bit integer. pow(1, infinity) is NaN here, where
    // the C library's pow gives 1.
    struct Case
    {
        const char* method;
        // An empty list calls the method with no arguments: abs then gives NaN, max -infinity and
        // min +infinity.
        std::initializer_list<double> args;
        // The sign of a zero matters: max(0.0, -0.0) is 0.0 and max(-0.0, 0.0) is -0.0, so of two
        // equal zeros the first one stays.
        double expected;
    } cases[] = {
        {"round", {2.5}, 2},
        {"round", {3.5}, 4},
        {"round", {-2.5}, -2},
        {"round", {0.5}, 0},
        {"round", {kNaN}, -9223372036854775808.0},
        {"round", {kInf}, -9223372036854775808.0},
        {"abs", {-0.0}, 0},
        {"abs", {}, kNaN},
        {"floor", {-1.5}, -2},
        {"max", {1, kNaN, 3}, kNaN},
        {"max", {}, -kInf},
        {"max", {0.0, -0.0}, 0.0},
        {"max", {-0.0, 0.0}, -0.0},
        {"min", {kNaN, 1}, kNaN},
        {"min", {}, kInf},
        {"min", {4, -1, 2}, -1},
        {"pow", {-8, 1.0 / 3}, kNaN},
        {"pow", {-2, 10000000000}, kInf},
        {"pow", {kNaN, 0}, 1},
        {"pow", {1, kInf}, kNaN},
        {"pow", {0.5, -kInf}, kInf},
        {"pow", {-kInf, 3}, -kInf},
        {"pow", {-kInf, -3}, -0.0},
        {"pow", {-0.0, 3}, -0.0},
        {"pow", {-0.0, -3}, -kInf},
        {"pow", {0.0, -2}, kInf},
        {"pow", {2, 10}, 1024},
        {"pow", {2}, kNaN},
        {"atan2", {1, 1}, std::atan2(1, 1)},
        {"atan2", {1}, kNaN},
    };
    for (const Case& c : cases)
    {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Real(a));
        JSOutcome outcome;
        // CallOn is given a braced list, whose length is fixed when compiling, so each argument
        // count has its own call. The default branch reads exactly three; a row with four would
        // lose its last argument.
        switch (args.size())
        {
        case 0:
            outcome = CallOn(Global("Math"), c.method);
            break;
        case 1:
            outcome = CallOn(Global("Math"), c.method, {args[0]});
            break;
        case 2:
            outcome = CallOn(Global("Math"), c.method, {args[0], args[1]});
            break;
        default:
            outcome = CallOn(Global("Math"), c.method, {args[0], args[1], args[2]});
            break;
        }
        EXPECT_EQ(outcome.error, "") << c.method;
        EXPECT_PRED2(Same, NumberOf(outcome.value), c.expected)
            << c.method << " of " << args.size() << " arguments";
    }
    // A NaN the built-ins make carries the runtime's bit pattern.
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberOf(CallOn(Global("Math"), "sqrt").value)), 0x7FFFFFFFFFFFFFFFull);
    // Arguments are converted (pow's y before x) and a conversion that fails raises.
    EXPECT_EQ(NumberOf(CallOn(Global("Math"), "abs", {Str("-3")}).value), 3);
    // An empty engine array serves as the argument that cannot become a number: floor has to
    // raise, not return NaN.
    RValue array = Keep(
        []
        {
            RValue v;
            v.pArray = ARRAY_RefAlloc();
            v.flags = 0;
            v.kind = VALUE_ARRAY;
            return v;
        }());
    EXPECT_NE(CallOn(Global("Math"), "floor", {array}).error, "");
    for (int i = 0; i < 100; ++i)
    {
        // The accepted range reaches up to 2^31 - 1, not just to 1 as in standard JavaScript.
        const double r = NumberOf(CallOn(Global("Math"), "random").value);
        EXPECT_TRUE(r >= 0 && r < 2147483647.0) << r;
    }
}

TEST_F(JSMathNumber, BooleanCallsAndObjects)
{
    // Only the empty string is false among texts, so "0" is true; an object is true even when it
    // has no members.
    struct Case
    {
        RValue argument;
        bool expected;
    } cases[] = {
        {Str(""), false}, {Str("0"), true}, {Real(kNaN), false}, {Object(JS_NewPlainObject()), true}};
    for (const Case& c : cases)
    {
        // Called as a plain function, Boolean returns a primitive of kind VALUE_BOOL; the
        // Construct call further down gives an object instead.
        JSOutcome outcome = Call(Global("Boolean"), Object(g_pGlobal), {c.argument});
        EXPECT_EQ(KIND_RValue(&outcome.value), VALUE_BOOL);
        EXPECT_EQ(outcome.value.val != 0, c.expected);
    }
    EXPECT_EQ(Call(Global("Boolean"), Object(g_pGlobal)).value.val, 0);

    // The 2 is reduced to true when the object is made, which is why valueOf gives 1 and not 2.
    const RValue truth = Construct(Global("Boolean"), {Real(2)}).value;
    EXPECT_EQ(TextOf(CallOn(truth, "toString").value), "true");
    const RValue valueOf = CallOn(truth, "valueOf").value;
    EXPECT_EQ(KIND_RValue(&valueOf), VALUE_BOOL);
    EXPECT_EQ(valueOf.val, 1);
    // On another object: the methods refuse it.
    const RValue toString = Get(Object(JS_Standard_Builtin_Boolean_Prototype), "toString");
    EXPECT_EQ(Call(toString, Object(JS_NewPlainObject())).error,
              Thrown("TypeError", "Boolean.toString : object is not a Boolean"));
    EXPECT_EQ(Call(Get(Object(JS_Standard_Builtin_Boolean_Prototype), "valueOf"), Object(JS_NewPlainObject()))
                  .error,
              Thrown("TypeError", "Boolean.valueOf : object is not a Boolean"));
    // The prototype is a Boolean holding false.
    EXPECT_EQ(TextOf(Call(toString, Object(JS_Standard_Builtin_Boolean_Prototype)).value), "false");
}

TEST_F(JSMathNumber, NumberCallAndConstants)
{
    EXPECT_PRED2(Same, NumberOf(Call(Global("Number"), Object(g_pGlobal)).value), 0.0);
    EXPECT_EQ(NumberOf(Call(Global("Number"), Object(g_pGlobal), {Str(" 12 ")}).value), 12);
    EXPECT_TRUE(std::isnan(NumberOf(Call(Global("Number"), Object(g_pGlobal), {Str("x")}).value)));
    // Comparing bits pins the exact doubles: the largest finite one, and the smallest positive
    // one, whose bit pattern is 1.
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberOf(Get(Global("Number"), "MAX_VALUE"))), 0x7FEFFFFFFFFFFFFFull);
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberOf(Get(Global("Number"), "MIN_VALUE"))), 1ull);
    EXPECT_EQ(NumberOf(Get(Global("Number"), "NEGATIVE_INFINITY")), -kInf);
    // A Number made without an argument holds +0.
    EXPECT_PRED2(Same, NumberOf(CallOn(Construct(Global("Number")).value, "valueOf").value), 0.0);
}

TEST_F(JSMathNumber, NumberFormatting)
{
    // toFixed switches to exponent form at 1e21 but writes -1e21 out in full. It gives "2" for 2.5
    // with no decimals, and 1.005 gives "1.00" because the nearest double lies slightly below
    // 1.005.
    struct Case
    {
        double value;
        const char* method;
        RValue argument; // unset: no argument
        // Exponents have at least two digits, as in "1.2e+02". Negative infinity is "-inf" from
        // toFixed but "-Infinity" from toString.
        const char* expected;
    } cases[] = {
        {5.5, "toString", Real(2), "101.1"},
        {-0.5, "toString", Real(2), "-0.1"},
        {255, "toString", Real(16), "ff"},
        {0.1, "toString", Real(10), "0.1"},
        {0.1, "toString", Undefined(), "0.1"},
        {kNaN, "toString", Real(2), "NaN"},
        {-kInf, "toString", Real(2), "-Infinity"},
        {0, "toString", Real(36), "0"},
        {35, "toString", Real(36), "z"},
        {2.5, "toFixed", Real(0), "2"},
        {1e21, "toFixed", Real(2), "1e+21"},
        {-1e21, "toFixed", Real(0), "-1000000000000000000000"},
        {1.005, "toFixed", Real(2), "1.00"},
        {-kInf, "toFixed", Real(1), "-inf"},
        {kNaN, "toFixed", Real(1), "NaN"},
        {123.456, "toExponential", Undefined(), "1.23456e+02"},
        {123.456, "toExponential", Real(1), "1.2e+02"},
        {1, "toPrecision", Real(3), "1.00"},
        {1.5, "toPrecision", Real(4), "1.5"},
        {-1, "toPrecision", Real(3), "-1.0"},
        {123456, "toPrecision", Real(2), "1.2e+05"},
        {0.25, "toPrecision", Undefined(), "0.25"},
        {2, "toLocaleString", Undefined(), "2"},
    };
    for (const Case& c : cases)
    {
        // An undefined argument in the table means a call with an empty list, so no row passes
        // undefined explicitly.
        const std::string got = KIND_RValue(&c.argument) == VALUE_UNDEFINED
                                    ? NumberText(c.value, c.method, {})
                                    : NumberText(c.value, c.method, {c.argument});
        EXPECT_EQ(got, c.expected) << c.method << " of " << c.value;
    }
    // The radix is taken modulo 2^32; two arguments mean radix 10.
    EXPECT_EQ(NumberText(5.5, "toString", {Real(4294967298.0)}), "101.1");
    EXPECT_EQ(NumberText(5.5, "toString", {Real(2), Real(2)}), "5.5");
    // A fraction that never ends stops when the 1280-byte text is full.
    EXPECT_EQ(NumberText(1.0 / 3, "toString", {Real(3)}), "0.1");
    // 1279 characters and the terminating zero make up the 1280 bytes.
    EXPECT_EQ(NumberText(0.1, "toString", {Real(3)}).size(), 1279u);
}

TEST_F(JSMathNumber, NumberFormattingErrors)
{
    // The arguments sit just outside the accepted ranges: 1 and 37 around radixes 2 to 36, -1 and
    // 21 around 0 to 20 digits for toFixed, and 0 and 21 for toPrecision.
    struct Case
    {
        const char* method;
        double argument;
        const char* error;
    } cases[] = {
        {"toString", 37, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 1, "Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toFixed", 21, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toFixed", -1, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toExponential", 21, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {"toPrecision", 0, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        {"toPrecision", 21, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(1, c.method, {Real(c.argument)}), Thrown("RangeError", c.error)) << c.method;
    // On an object that is no Number.
    const RValue plain = Object(JS_NewPlainObject());
    const RValue prototype = Object(JS_Standard_Builtin_Number_Prototype);
    EXPECT_EQ(Call(Get(prototype, "toString"), plain).error,
              Thrown("TypeError",
                     "Cannot use Number.prototype.toString on an object which is not of type Number."));
    // The argument 2 is within range for the formatting methods, so the TypeError must come from
    // the object they are called on, not from the digits.
    for (const char* method : {"toFixed", "toExponential", "toPrecision", "valueOf", "toLocaleString"})
        EXPECT_EQ(Call(Get(prototype, method), plain, {Real(2)}).error, Thrown("TypeError", "NoMessage"))
            << method;
}

// toFixed writes every digit of large negative values, in the "C" locale whatever the process's.
TEST_F(JSMathNumber, ToFixedHasNoFixedBuffer)
{
    // A negative value is needed, since positive ones this large come out in exponent form. The
    // text has a minus sign, 301 digits, a point and 20 decimals, 323 characters in all.
    const std::string text = NumberText(-1e300, "toFixed", {Real(20)});
    ASSERT_GT(text.size(), 300u);
    EXPECT_EQ(text.substr(0, 5), "-1000");
    EXPECT_EQ(text.substr(text.size() - 21), ".00000000000000000000");
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos);

    // A null locale only asks for the current name. The name is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string keep = saved ? saved : "C";
    // Both locales write a decimal comma, which would show up in the texts. On a machine with
    // neither installed the checks are skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    {
        EXPECT_EQ(NumberText(2.5, "toFixed", {Real(1)}), "2.5");
        EXPECT_EQ(NumberText(1.5, "toPrecision", {Real(4)}), "1.5");
    }
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later. The checks above use EXPECT, which does not return early, so this line is still
    // reached when they fail.
    std::setlocale(LC_NUMERIC, keep.c_str());
}
} // namespace
