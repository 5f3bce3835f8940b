// Conversions of every kind of value to machine types, with their exact error messages.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "ValueTestSupport.h"

namespace
{
// Feeds tables of rows through one conversion at a time, each row pairing an input value with the
// expected result and error text. CheckRows does the work: a row without a message must convert
// silently, while a row with one is converted twice, first to catch the error and then with errors
// suppressed to read the fallback. Same does the comparison so that NaN can be an expected result.
// Kind names and the truncation helpers are checked directly, without these rows.
template <typename T> struct Row
{
    const char* label;
    TestValue value;
    T expected;
    const char* message; // "" when the conversion raises nothing
};

// NaN compares unequal even to itself, so a plain == would fail a row that expects NaN. Two NaNs
// count as the same here, and a NaN never matches a number. The constexpr test keeps std::isnan
// away from the integer and bool instantiations.
template <typename T> bool Same(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

// Each row: the result and that nothing is raised, or the message and, with errors
// suppressed, the fallback result.
template <typename T, typename F> void CheckRows(const std::vector<Row<T>>& rows, F convert)
{
    for (const Row<T>& row : rows)
    {
        SCOPED_TRACE(row.label);
        const RValue* value = &row.value.v;
        // Looks at the first character, so a row without an error needs an empty string; a null
        // message would be dereferenced.
        if (*row.message)
        {
            EXPECT_EQ(ErrorOf([&] { convert(value); }), row.message);
            bool raised = false;
            // The second run exists because a raised error leaves no return value to check. The
            // raised flag shows that suppression still reports the error to the caller instead of
            // hiding it.
            T result = Suppressed([&] { return convert(value); }, &raised);
            EXPECT_TRUE(raised);
            EXPECT_TRUE(Same(result, row.expected)) << result;
        }
        else
        {
            // The result keeps this zero if the conversion raises, so for rows expecting 0 it is
            // the error check that tells success from failure.
            T result{};
            EXPECT_EQ(ErrorOf([&] { result = convert(value); }), "");
            EXPECT_TRUE(Same(result, row.expected)) << result;
        }
    }
}

// A string value whose record holds no text.
TestValue NoTextString()
{
    return Str(nullptr);
}

// 2 to the power 32, the lowest bit above the low half. kHigh + 5 therefore has 5 in its low 32
// bits, and a result of 5 proves that the upper half was dropped.
constexpr int64_t kHigh = int64_t{1} << 32;
} // namespace

TEST(Conversion, Int32ByKind)
{
    // Range is judged after truncation: 2147483647.9 becomes INT32_MAX and is valid, while 3e9
    // falls outside and gives INT32_MIN without an error. Strings are parsed wider and then cut:
    // 4294967297 is 2^32 + 1, which leaves 1. The mark on a real's kind must not change how it
    // converts. For kinds with no conversion the message carries the kind in decimal, so 0x123
    // appears as 291.
    CheckRows<int32_t>(
        {
            {"real truncates", Real(-7.9), -7, ""},
            {"real largest", Real(2147483647.9), INT32_MAX, ""},
            {"real smallest", Real(-2147483648.9), INT32_MIN, ""},
            {"real 3e9 out of range", Real(3e9), INT32_MIN, ""},
            {"real -3e9 out of range", Real(-3e9), INT32_MIN, ""},
            {"real NaN", Real(NaN()), INT32_MIN, ""},
            {"real with map mark", Kind(VALUE_REAL | KIND_MARK_DS_MAP, Real(5.0).v.v64), 5, ""},
            {"bool", Bool(1.0), 1, ""},
            {"string with trailing letters", Str("12abc"), 12, ""},
            {"string with blank and sign", Str("  -5"), -5, ""},
            {"string beyond 32 bits is cut", Str("4294967297"), 1, ""},
            {"string not a number", Str("abc"), 0, "unable to convert string \"abc\" to integer"},
            {"string without record", NoRecordString(), 0, ""},
            {"string without text", NoTextString(), 0, ""},
            {"array", Kind(VALUE_ARRAY), 0, "I32 argument is array"},
            {"ptr low half", Ptr(kHigh + 5), 5, ""},
            {"undefined", Kind(VALUE_UNDEFINED), 0, "I32 argument is undefined"},
            {"int32", Int32(-3, 0xDEADBEEF), -3, ""},
            {"int64 low half", Int64(kHigh + 7), 7, ""},
            {"unset", Kind(VALUE_UNSET), 0, "I32 argument is unset"},
            {"vec3", Kind(VALUE_VEC3), 0, "I32 argument incorrect type 4"},
            {"accessor", Kind(VALUE_ACCESSOR), 0, "I32 argument incorrect type 11"},
            {"null", Kind(VALUE_NULL), 0, "I32 argument incorrect type 12"},
            {"iterator", Kind(VALUE_ITERATOR), 0, "I32 argument incorrect type 14"},
            {"kind outside the table", Kind(0x123), 0, "I32 argument incorrect type 291"},
        },
        INT32_RValue);
}

TEST(Conversion, Int64ByKind)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this row fails if the string is
    // ever parsed through a double. The int32 row expects -1 whatever its second argument holds,
    // so the upper half has to come from the sign. The array message begins with INT64 and the
    // others with I64; the texts are compared exactly.
    CheckRows<int64_t>(
        {
            {"real", Real(3e9), 3000000000, ""},
            {"real negative truncates", Real(-2.5), -2, ""},
            {"real 1e19 out of range", Real(1e19), INT64_MIN, ""},
            {"real NaN", Real(NaN()), INT64_MIN, ""},
            {"bool", Bool(1.0), 1, ""},
            {"string", Str("9007199254740993"), 9007199254740993, ""},
            {"string not a number", Str("abc"), 0, "unable to convert string \"abc\" to int64"},
            {"string without text", NoTextString(), 0, ""},
            {"array", Kind(VALUE_ARRAY), 0, "INT64 argument is array"},
            {"ptr", Ptr(kHigh + 5), kHigh + 5, ""},
            {"undefined", Kind(VALUE_UNDEFINED), 0, "I64 argument is undefined"},
            {"int32 sign-extended", Int32(-1, 0x1234), -1, ""},
            {"int64", Int64(INT64_MIN), INT64_MIN, ""},
            {"unset", Kind(VALUE_UNSET), 0, "I64 argument is unset"},
            {"vec4", Kind(VALUE_VEC4), 0, "I64 argument incorrect type 8"},
            {"null", Kind(VALUE_NULL), 0, "I64 argument incorrect type 12"},
        },
        INT64_RValue);
}

TEST(Conversion, RealByKind)
{
    // A bool is read as its stored number and not normalised, so 0.5 stays 0.5. A string needs
    // only a leading number: "2.5x" gives 2.5, while "x" has none and raises. A string without a
    // record silently gives 0.
    CheckRows<double>(
        {
            {"real", Real(2.5), 2.5, ""},
            {"real NaN", Real(NaN()), NaN(), ""},
            {"bool", Bool(0.5), 0.5, ""},
            {"string with trailing letters", Str("2.5x"), 2.5, ""},
            {"string not a number", Str("x"), 0.0, "unable to convert string \"x\" to number"},
            {"string without record", NoRecordString(), 0.0, ""},
            {"array", Kind(VALUE_ARRAY), 0.0, "REAL argument is array"},
            {"ptr widened", Ptr(16), 16.0, ""},
            {"undefined", Kind(VALUE_UNDEFINED), 0.0, "REAL argument is undefined"},
            {"int32", Int32(-2, 0xFFFF), -2.0, ""},
            {"int64", Int64(kHigh), 4294967296.0, ""},
            {"unset", Kind(VALUE_UNSET), 0.0, "REAL argument is unset"},
            {"vec44", Kind(VALUE_VEC44), 0.0, "REAL argument incorrect type 9"},
            {"iterator", Kind(VALUE_ITERATOR), 0.0, "REAL argument incorrect type 14"},
        },
        REAL_RValue_Ex);
}

TEST(Conversion, BoolByKind)
{
    // A real is true above 0.5, with 0.5 itself false. NaN must be true although NaN > 0.5 is
    // false, so the rule behaves as "not less than or equal to 0.5" and cannot be turned round.
    // Integers are true only when positive, and kHigh, whose low half is zero, shows that all 64
    // bits are tested. Undefined is silently false here, whereas the number conversions raise an
    // error for it.
    CheckRows<bool>(
        {
            {"real 0.5 is false", Real(0.5), false, ""},
            {"real 0.51", Real(0.51), true, ""},
            {"real negative", Real(-1.0), false, ""},
            {"real NaN counts as true", Real(NaN()), true, ""},
            {"bool true", Bool(1.0), true, ""},
            {"string TRUE", Str("TRUE"), true, ""},
            {"string False", Str("False"), false, ""},
            {"string 0.7", Str("0.7"), true, ""},
            {"string yes", Str("yes"), false, "unable to convert string \"yes\" to bool"},
            {"string without text", NoTextString(), false, ""},
            {"array", Kind(VALUE_ARRAY), false, "bool argument is array"},
            {"ptr", Ptr(1), false, "bool argument is ptr"},
            {"undefined", Kind(VALUE_UNDEFINED), false, ""},
            {"int32 negative", Int32(-1), false, ""},
            {"int32 positive", Int32(1), true, ""},
            {"int64 zero", Int64(0), false, ""},
            {"int64 positive", Int64(kHigh), true, ""},
            {"unset", Kind(VALUE_UNSET), false, "bool argument is unset"},
            {"null", Kind(VALUE_NULL), false, "bool argument incorrect type 12"},
            {"vec3", Kind(VALUE_VEC3), false, "bool argument incorrect type 4"},
        },
        BOOL_RValue);
}

TEST(Conversion, PtrByKind)
{
    // Strings are read in base 16 with or without the prefix: "ff" gives 255 and "0x1F" gives 31.
    // The ptr row needs more than 32 bits, so a result narrowed on the way would show up.
    CheckRows<int64_t>(
        {
            {"real truncates", Real(3.9), 3, ""},
            {"bool", Bool(1.0), 1, ""},
            {"string is hexadecimal", Str("ff"), 255, ""},
            {"string with 0x", Str("0x1F"), 31, ""},
            {"string without text", NoTextString(), 0, ""},
            {"array", Kind(VALUE_ARRAY), 0, "PTR argument is array"},
            {"ptr", Ptr(0x7FFF12345678), 0x7FFF12345678, ""},
            {"undefined", Kind(VALUE_UNDEFINED), 0, "PTR argument is undefined"},
            {"object gives its pointer", Kind(VALUE_OBJECT, 0x1000), 0x1000, ""},
            {"int32 sign-extended", Int32(-1, 0x55), -1, ""},
            {"int64", Int64(-kHigh), -kHigh, ""},
            {"unset", Kind(VALUE_UNSET), 0, "PTR argument is unset"},
            {"accessor", Kind(VALUE_ACCESSOR), 0, "PTR argument incorrect type 11"},
        },
        PTR_RValue);
}

TEST(Conversion, HashByKind)
{
    // Numbers hash to their low 32 bits, so -1.5 truncates to -1 and gives 0xFFFFFFFF. A string
    // without text leaves the CRC register at its all-ones start value, while one without a record
    // gives 0. Bool is not converted first: 1.0 is stored as 0x3FF0000000000000, whose low half is
    // 0.
    CheckRows<uint32_t>(
        {
            {"undefined", Kind(VALUE_UNDEFINED), 1, ""},
            {"real truncates", Real(7.9), 7, ""},
            {"real negative", Real(-1.5), 0xFFFFFFFFu, ""},
            // CRC-32 register of the check text without the final inversion: ~0xCBF43926.
            {"string", Str("123456789"), 0x340BC6D9u, ""},
            {"string without record", NoRecordString(), 0, ""},
            {"string without text", NoTextString(), 0xFFFFFFFFu, ""},
            {"null array", Kind(VALUE_ARRAY), 0, ""},
            {"int32 low half", Int32(5, 0xABCD), 5, ""},
            {"int64 low half", Int64(kHigh + 9), 9, ""},
            {"ptr low half", Ptr(kHigh * 3 + 11), 11, ""},
            {"bool is its payload's low half", Bool(1.0), 0, ""},
            {"unset", Kind(VALUE_UNSET), 0, "HASH argument is unset"},
        },
        HASH_RValue);

    // Unset values copy no payload, so this one is checked in place: the low half of its payload.
    RValue unset{};
    unset.kind = VALUE_UNSET;
    unset.v64 = kHigh + 42;
    bool raised = false;
    // The fallback is not a fixed 0: from kHigh + 42 the low half, 42, is returned even though the
    // error is raised.
    EXPECT_EQ(Suppressed([&] { return HASH_RValue(&unset); }, &raised), 42u);
    EXPECT_TRUE(raised);
}

TEST(Conversion, KindNames)
{
    struct NameRow
    {
        uint32_t kind;
        const char* name;
    };
    // Kinds without a name of their own, such as 15, give "unknown" instead of failing. The last
    // row carries a mark bit beside the kind, which has to be masked off before the name is
    // chosen.
    const NameRow rows[] = {
        {VALUE_REAL, "number"},
        {VALUE_STRING, "string"},
        {VALUE_ARRAY, "array"},
        {VALUE_PTR, "ptr"},
        {VALUE_VEC3, "vec3"},
        {VALUE_UNDEFINED, "undefined"},
        {VALUE_INT32, "int32"},
        {VALUE_VEC4, "vec4"},
        {VALUE_VEC44, "vec44"},
        {VALUE_INT64, "int64"},
        {VALUE_ACCESSOR, "accessor"},
        {VALUE_NULL, "null"},
        {VALUE_BOOL, "bool"},
        {VALUE_ITERATOR, "iterator"},
        {VALUE_UNSET, "unknown"},
        {15, "unknown"},
        {VALUE_REAL | KIND_MARK_DS_LIST, "number"},
    };
    for (const NameRow& row : rows)
    {
        TestValue value = Kind(row.kind);
        EXPECT_STREQ(KindName(&value.v), row.name) << row.kind;
    }
}

TEST(Conversion, TruncationsGiveTheMostNegativeIntegerOutOfRange)
{
    // A plain C++ cast of an out-of-range double is undefined, so callers depend on these helpers
    // for a fixed result. 2147483648.0 is one above INT32_MAX, the first whole number that no
    // longer fits.
    EXPECT_EQ(TruncToInt32(2147483648.0), INT32_MIN);
    EXPECT_EQ(TruncToInt32(-2147483649.0), INT32_MIN);
    EXPECT_EQ(TruncToInt32(INFINITY), INT32_MIN);
    EXPECT_EQ(TruncToInt64(9223372036854775808.0), INT64_MIN);
    // -2^63 is in range and equals INT64_MIN, so the valid result and the out-of-range result
    // cannot be told apart by value.
    EXPECT_EQ(TruncToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(TruncToInt64(-INFINITY), INT64_MIN);
    // This is 2^63 - 1024, the largest double below 2^63, and must still convert exactly.
    EXPECT_EQ(TruncToInt64(9223372036854774784.0), 9223372036854774784);
}
