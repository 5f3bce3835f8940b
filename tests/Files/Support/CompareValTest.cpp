// The three-way value comparison: the kind-pair table, its epsilons and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Support/CompareVal.h"

namespace
{
// A value whose payload is never followed (no reference is taken or dropped).
RValue Raw(uint32_t kind, uint64_t payload = 0)
{
    // The fields are stored directly with flags cleared, so the kind goes in whole: mark bits such
    // as KIND_MARK_DS_MAP, and bare numbers such as 15, reach the comparison unchanged. A payload
    // of 0 doubles as the real 0.0, which the container marks row relies on.
    RValue value;
    value.v64 = static_cast<int64_t>(payload);
    value.flags = 0;
    value.kind = kind;
    return value;
}

// Strings the table rows borrow; released when the test ends.
struct Texts
{
    // A deque leaves its existing elements where they are when it grows, so adding a text never
    // moves or copies the values that earlier rows borrow from.
    std::deque<TestValue> held;
    RValue operator()(const char* text)
    {
        // The text may be null: S(nullptr) makes the row for a string record that has no text.
        held.push_back(Str(text));
        return held.back().v;
    }
};

// 1 and 1.000000001 differ by 1e-09 and so count as equal; 1 and 1.0001 differ by 1e-04 and do
// not.
constexpr double kContainerEpsilon = 1e-08;

TEST(CompareVal, KindPairs)
{
    // The strings must outlive the rows, because each row holds a bare RValue that owns nothing.
    // Numbers can be copied out of a temporary TestValue, as their payload lies in the value
    // itself.
    Texts S;
    // Two elements of one array give two distinct, non-null addresses whose order is certain, low
    // below high. The identity rows need that order; the integers themselves are never read.
    int cells[2] = {};
    const uint64_t low = reinterpret_cast<uintptr_t>(&cells[0]);
    const uint64_t high = reinterpret_cast<uintptr_t>(&cells[1]);
    // A result of 1 does not always mean that a is greater. It is also the answer for pairs with
    // no order and for failed conversions, so "array and real" and "real and array" both expect 1.
    struct Row
    {
        const char* label;
        RValue a, b;
        int expected;
    };
    // Several numbers sit on a precision edge. 16777217 is 2^24 + 1, which single precision rounds
    // to 16777216, so it equals that int32, while 16777218 is exact and greater. 4294967303 is
    // 2^32 + 7, so its low 32 bits are 7. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so finding it greater than 2^53 needs a true 64-bit comparison.
    const Row rows[] = {
        // Numbers within the epsilon.
        {"1 and 1.000000001", Real(1).v, Real(1.000000001).v, 0},
        {"1 and 1.0001", Real(1).v, Real(1.0001).v, -1},
        {"1.0001 and 1", Real(1.0001).v, Real(1).v, 1},
        {"bool and real", Bool(1).v, Real(1).v, 0},
        {"NaN and a real", Real(NaN()).v, Real(5).v, 0},
        {"a real and NaN", Real(5).v, Real(NaN()).v, 0},
        {"+inf and +inf", Real(INFINITY).v, Real(INFINITY).v, 0},
        {"+inf and -inf", Real(INFINITY).v, Real(-INFINITY).v, 1},
        {"-inf and +inf", Real(-INFINITY).v, Real(INFINITY).v, -1},
        {"container marks do not matter", Raw(VALUE_REAL | KIND_MARK_DS_MAP, 0), Real(0).v, 0},
        // Real against int32 in single precision.
        {"16777217 and int32 16777216", Real(16777217).v, Int32(16777216).v, 0},
        {"int32 16777216 and 16777217", Int32(16777216).v, Real(16777217).v, 0},
        {"16777218 and int32 16777216", Real(16777218).v, Int32(16777216).v, 1},
        {"beyond the float range", Real(1e300).v, Int32(1).v, 1},
        {"NaN and an int32", Real(NaN()).v, Int32(3).v, 0},
        {"int32 high half ignored", Int32(2, 0xFFFF).v, Real(2).v, 0},
        {"real and int64", Real(1.5).v, Int64(1).v, 1},
        {"int64 and real", Int64(1).v, Real(1.000000001).v, 0},
        // Real against string: exact.
        {"1 and the text 1.0000000001", Real(1).v, S("1.0000000001"), -1},
        {"1 and the text 1", Real(1).v, S("1"), 0},
        {"the text 2 and 1", S("2"), Real(1).v, 1},
        {"the text 12abc reads 12", S("12abc"), Real(12).v, 0},
        {"real and a text that is no number", Real(1).v, S("abc"), 1},
        {"a text that is no number and real", S("abc"), Real(1).v, 1},
        {"real and a string without record", Real(0).v, NoRecordString().v, 1},
        // Strings.
        {"abc and abd", S("abc"), S("abd"), -1},
        {"abd and abc", S("abd"), S("abc"), 1},
        {"bytes compare unsigned", S("\xC3\xA9"), S("z"), 1},
        {"no text and empty", NoRecordString().v, S(""), 0},
        {"no text and x", NoRecordString().v, S("x"), 1},
        {"x and no text", S("x"), NoRecordString().v, 1},
        {"record without text and x", S(nullptr), S("x"), 1},
        // Strings against integers and bools.
        {"text 7 and int32 7", S("7"), Int32(7).v, 0},
        {"low 32 bits of the text", S("4294967303"), Int32(7).v, 0},
        {"int32 7 and text 8", Int32(7).v, S("8"), -1},
        {"text that is no integer and int32", S("x"), Int32(0).v, 1},
        {"text and int64, 64-bit", S("9007199254740993"), Int64(9007199254740992).v, 1},
        {"int64 and text", Int64(-1).v, S("0"), -1},
        {"text true and true", S("true"), Bool(1).v, 0},
        {"text 0.5 is false", S("0.5"), Bool(1).v, -1},
        {"true and text false", Bool(1).v, S("false"), 1},
        {"text yes does not convert", S("yes"), Bool(1).v, 1},
        // Integers and bools.
        {"int32 extremes", Int32(INT32_MAX).v, Int32(INT32_MIN).v, 1},
        {"int32 and int64", Int32(-1).v, Int64(int64_t{1} << 40).v, -1},
        {"int64 extremes", Int64(INT64_MIN).v, Int64(INT64_MAX).v, -1},
        {"int32 and bool truncated", Int32(1).v, Bool(1.9).v, 0},
        {"bool truncated and int32", Bool(1.9).v, Int32(2).v, -1},
        {"int64 and bool", Int64(2).v, Bool(1).v, 1},
        {"bool and int64", Bool(0).v, Int64(0).v, 0},
        // Arrays.
        {"the same array", Raw(VALUE_ARRAY, low), Raw(VALUE_ARRAY, low), 0},
        {"two arrays", Raw(VALUE_ARRAY, low), Raw(VALUE_ARRAY, high), 1},
        {"two null arrays", Raw(VALUE_ARRAY), Raw(VALUE_ARRAY), 1},
        {"array and undefined", Raw(VALUE_ARRAY, low), Raw(VALUE_UNDEFINED), 1},
        {"null array and undefined", Raw(VALUE_ARRAY), Raw(VALUE_UNDEFINED), 0},
        {"undefined and array", Raw(VALUE_UNDEFINED), Raw(VALUE_ARRAY, low), 1},
        {"array and real", Raw(VALUE_ARRAY, low), Real(1).v, 1},
        {"real and array", Real(1).v, Raw(VALUE_ARRAY, low), 1},
        {"object and array", Raw(VALUE_OBJECT, low), Raw(VALUE_ARRAY, low), 1},
        {"string and array", S("a"), Raw(VALUE_ARRAY, low), 1},
        // Undefined.
        {"undefined and undefined", Raw(VALUE_UNDEFINED), Raw(VALUE_UNDEFINED), 0},
        {"undefined and 0", Raw(VALUE_UNDEFINED), Real(0).v, -1},
        {"0 and undefined", Real(0).v, Raw(VALUE_UNDEFINED), -1},
        {"int32 and undefined", Int32(0).v, Raw(VALUE_UNDEFINED), -1},
        {"undefined and object", Raw(VALUE_UNDEFINED), Raw(VALUE_OBJECT, low), -1},
        {"object and undefined", Raw(VALUE_OBJECT, low), Raw(VALUE_UNDEFINED), -1},
        {"string and undefined", S("a"), Raw(VALUE_UNDEFINED), 1},
        {"undefined and string", Raw(VALUE_UNDEFINED), S("a"), 1},
        // Identity: the lower address counts as the greater.
        {"the same ptr", Raw(VALUE_PTR, low), Raw(VALUE_PTR, low), 0},
        {"lower ptr first", Raw(VALUE_PTR, low), Raw(VALUE_PTR, high), 1},
        {"higher ptr first", Raw(VALUE_PTR, high), Raw(VALUE_PTR, low), -1},
        {"lower object first", Raw(VALUE_OBJECT, low), Raw(VALUE_OBJECT, high), 1},
        // Every other pair: -1 when a is a real.
        {"real and struct", Real(1).v, Raw(VALUE_OBJECT, low), -1},
        {"struct and real", Raw(VALUE_OBJECT, low), Real(1).v, 1},
        {"real and ptr", Real(1).v, Raw(VALUE_PTR, low), -1},
        {"real and null", Real(1).v, Raw(VALUE_NULL), -1},
        {"null and null", Raw(VALUE_NULL), Raw(VALUE_NULL), 1},
        {"vec3 and vec3", Raw(VALUE_VEC3), Raw(VALUE_VEC3), 1},
        {"kind 15 and real", Raw(15), Real(1).v, 1},
    };
    // Pairs are listed in both orders where the sides are treated differently, since swapping them
    // need not flip the sign: undefined against 0 gives -1 either way round.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // With false as the last argument, a pair that cannot be converted just returns its
        // result, so the error rows can share this table with the ordinary ones.
        EXPECT_EQ(QXCompareVal(&row.a, &row.b, kContainerEpsilon, false), row.expected);
    }
}

TEST(CompareVal, EpsilonIsTheCallersTolerance)
{
    // Taking TestValue by reference keeps the temporaries alive until the comparison has returned.
    auto compare = [](const TestValue& a, const TestValue& b, double epsilon)
    { return QXCompareVal(&a.v, &b.v, epsilon, false); };
    // The operators' wider epsilon, and a zero one.
    EXPECT_EQ(compare(Real(1), Real(1.000001), 1e-05), 0);
    // With a zero epsilon any difference counts, so a gap of 1e-09 already orders the two reals.
    EXPECT_EQ(compare(Real(1), Real(1.000000001), 0), -1);
    // Single precision meets the epsilon widened: 0.1f - 0 is a little above 0.1.
    EXPECT_EQ(compare(Real(0.1), Int32(0), 0.1), 1);
    // The single-precision difference is about 0.1000000015, which is inside 0.11 although it was
    // outside 0.1.
    EXPECT_EQ(compare(Real(0.1), Int32(0), 0.11), 0);
}

TEST(CompareVal, RaisesOnlyWhenAsked)
{
    Texts S;
    // Only the address of this integer is used, as a non-null payload for the array and object
    // rows.
    int cell = 0;
    const uint64_t address = reinterpret_cast<uintptr_t>(&cell);
    struct Row
    {
        RValue a, b;
        const char* message;
    };
    // The message names the type the string was to be converted to, which can be wider than the
    // other operand: an int32 on the other side still reports int64.
    const Row rows[] = {
        {Real(1).v, S("abc"), "unable to convert string \"abc\" to float"},
        {S("x"), Int32(1).v, "unable to convert string \"x\" to int64"},
        {Int64(1).v, S("x"), "unable to convert string \"x\" to int64"},
        {S("yes"), Bool(1).v, "unable to convert string \"yes\" to bool"},
        {Raw(VALUE_ARRAY, address), Real(1).v, "Illegal array use"},
        {Raw(VALUE_OBJECT, address), Raw(VALUE_ARRAY, address), "Illegal array use"},
    };
    // Every row is compared three times: raising, silent, and raising with the error suppressed.
    // Together they show that the flag decides whether an error appears, not what the pair gives.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(ErrorOf([&] { QXCompareVal(&row.a, &row.b, kContainerEpsilon, true); }), row.message);
        EXPECT_EQ(ErrorOf([&] { QXCompareVal(&row.a, &row.b, kContainerEpsilon, false); }), "");
        bool raised = false;
        // Suppressing the error lets the call come back, so its return value can be checked as
        // well. It is 1, the same answer the silent mode gives for such pairs in the table above,
        // and the raised flag proves that the error did occur.
        EXPECT_EQ(Suppressed([&] { return QXCompareVal(&row.a, &row.b, kContainerEpsilon, true); }, &raised),
                  1);
        EXPECT_TRUE(raised);
    }
}
} // namespace
