// The object model's conversions of primitive values: ToNumber, ToString, ToInt32, ToUint32
// and ToBoolean.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/NumberText.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Javascript/JS_Conversions.h"

namespace
{
// A value of a kind whose payload is never followed (no reference is taken or dropped).
RValue Raw(uint32_t kind, uint64_t payload = 0)
{
    RValue value;
    // The payload is stored as raw bits. A real cannot be made this way, since a double argument
    // would first be converted to an integer, 1.5 becoming 1.
    value.v64 = static_cast<int64_t>(payload);
    value.flags = 0;
    value.kind = kind;
    return value;
}

std::string TextOf(const RValue& value)
{
    const char* text = RValue_Text(&value);
    // Building a std::string from a null pointer is undefined behaviour, so a value without text
    // reads as the empty string.
    return text ? text : "";
}

TEST(JSConversions, ToNumber)
{
    struct Row
    {
        const char* label;
        TestValue value;
        // Asks for an int64 even where the number would fit an int32: "0x1F" gives the real 31
        // without it and the int64 31 with it.
        bool hexAsInt64;
        uint32_t kind; // of the result; VALUE_UNSET: left as the caller set it
        double number; // real results (NaN rows match any NaN)
        int64_t int64; // int64 results
    };
    const double nan = NaN();
    // Hex text turns into an int64 once it passes the int32 maximum: 0xFFFFFFFF is 4294967295,
    // above 2147483647. A sign in front takes the text past the checks for hex and for the exact
    // word Infinity, on to strtod. That is why "-0x10" gives -16 and "+infinity" is accepted,
    // while "infinity" without a sign is NaN.
    const Row rows[] = {
        {"real", Real(-2.5), false, VALUE_REAL, -2.5, 0},
        {"bool keeps its payload", Bool(1), false, VALUE_REAL, 1, 0},
        {"int32 reads the low half", Int32(-7, 0xDEAD), false, VALUE_REAL, -7, 0},
        {"int64", Int64(int64_t{1} << 53), false, VALUE_REAL, 9007199254740992.0, 0},
        {"null", Kind(VALUE_NULL), false, VALUE_REAL, 0, 0},
        {"undefined", Kind(VALUE_UNDEFINED), false, VALUE_REAL, nan, 0},
        {"blanks around", Str(" 12 "), false, VALUE_REAL, 12, 0},
        {"vertical tab is number white space", Str("\v12\v"), false, VALUE_REAL, 12, 0},
        {"letters after", Str("12abc"), false, VALUE_REAL, nan, 0},
        {"empty", Str(""), false, VALUE_REAL, 0, 0},
        {"no record", NoRecordString(), false, VALUE_REAL, 0, 0},
        {"hex", Str("0x1F"), false, VALUE_REAL, 31, 0},
        {"hex alone", Str("0x"), false, VALUE_REAL, nan, 0},
        {"hex above int32", Str("0xFFFFFFFF"), false, VALUE_INT64, 0, 0xFFFFFFFF},
        {"hex 2^32", Str("0x100000000"), false, VALUE_INT64, 0, int64_t{1} << 32},
        {"hex as int64", Str("0x1F"), true, VALUE_INT64, 0, 31},
        {"+Infinity", Str("+Infinity"), false, VALUE_REAL, INFINITY, 0},
        {"Infinity", Str(" Infinity "), false, VALUE_REAL, INFINITY, 0},
        {"infinity in lower case", Str("infinity"), false, VALUE_REAL, nan, 0},
        {"INFINITY without a sign", Str("INFINITY"), false, VALUE_REAL, nan, 0},
        {"signed forms reach strtod", Str("-inf"), false, VALUE_REAL, -INFINITY, 0},
        {"+infinity reaches strtod", Str("+infinity"), false, VALUE_REAL, INFINITY, 0},
        {"strtod's hexadecimal after a sign", Str("-0x10"), false, VALUE_REAL, -16, 0},
        {"exponent", Str("-1.5e3"), false, VALUE_REAL, -1500, 0},
        {"object without object stands for null", Kind(VALUE_OBJECT, 0), false, VALUE_REAL, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        RValue result = Raw(VALUE_UNSET);
        ASSERT_EQ(F_JS_ToNumber(&result, &row.value.v, row.hexAsInt64), JS_STATUS_DONE);
        ASSERT_EQ(result.kind, row.kind);
        // The result kind decides which member holds the number. NaN needs its own branch because
        // it compares unequal to itself.
        if (row.kind == VALUE_INT64)
            EXPECT_EQ(result.v64, row.int64);
        else if (std::isnan(row.number))
            EXPECT_TRUE(std::isnan(result.val));
        else
            EXPECT_EQ(result.val, row.number);
    }

    // Kinds without a number leave the result as the caller set it, and still answer done.
    for (uint32_t kind :
         {uint32_t{VALUE_ARRAY}, uint32_t{VALUE_PTR}, uint32_t{VALUE_VEC3}, uint32_t{VALUE_UNSET}})
    {
        SCOPED_TRACE(kind);
        RValue value = Raw(kind, 0x1000);
        // The 42 makes an untouched result recognisable. Since the status is done even when no
        // number was written, a caller has to give the result a sensible value beforehand.
        RValue result = Raw(VALUE_INT32, 42);
        EXPECT_EQ(F_JS_ToNumber(&result, &value, false), JS_STATUS_DONE);
        EXPECT_EQ(result.kind, VALUE_INT32);
        EXPECT_EQ(result.v32, 42);
    }
}

TEST(JSConversions, ToStringOfNumbers)
{
    struct Row
    {
        double value;
        const char* text;
    };
    // The switch to the exponent form depends on the digit count n and the place of the decimal
    // point. For 1e21 n is 1 and the point is at 22, past 21, so the exponent is used. For 1.5e21
    // n is 2 and the limit is 22, so the number is written out. At the small end 0.000001 is still
    // written out and 1e-7 is not. Minus zero loses its sign.
    const Row rows[] = {
        {NaN(), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},   // the exponent form only past n + 20 places
        {1.23e22, "12300000000000000000000"}, // three digits, point at 23
        {1.234e25, "1.234e+25"},
        {1e20, "100000000000000000000"},
        {1099511627776.0, "1099511627776"}, // 2^40
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {0.001, "0.001"},
        {123.456, "123.456"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"}, // shortest digits that read back
        {5e-324, "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
    };
    for (const Row& row : rows)
    {
        // The rows for 0.0 and -0.0 share the trace "0", so a failure there does not tell which of
        // them it was.
        SCOPED_TRACE(row.text);
        TestValue value = Real(row.value);
        TestValue result;
        ASSERT_EQ(F_JS_ToString(&result.v, &value.v), JS_STATUS_DONE);
        ASSERT_EQ(KIND_RValue(&result.v), VALUE_STRING);
        EXPECT_EQ(TextOf(result.v), row.text);
    }
}

TEST(JSConversions, ToStringOfOtherKinds)
{
    struct Row
    {
        const char* label;
        RValue value; // borrowed from `held` for strings
        const char* text;
    };
    // These two own the strings that the rows borrow, so they have to outlive the table. The
    // temporaries in the other rows hold numbers and leave nothing to release.
    TestValue shared = Str("abc");
    TestValue noRecord = NoRecordString();
    // An int64 must not pass through a double on its way to text: 9007199254740993 is 2^53 + 1 and
    // would come out ending in 2. The bool 0.25 must be compared with 0, because cutting it to an
    // integer would make it false.
    const Row rows[] = {
        {"int32", Int32(-42, 0xBEEF).v, "-42"},
        {"int64 keeps every digit", Int64(9007199254740993).v, "9007199254740993"},
        {"int64 minimum", Int64(INT64_MIN).v, "-9223372036854775808"},
        {"string", shared.v, "abc"},
        {"string without record", noRecord.v, ""},
        {"undefined", Raw(VALUE_UNDEFINED), "undefined"},
        {"null", Raw(VALUE_NULL), "null"},
        {"true", Bool(1).v, "true"},
        {"false", Bool(0).v, "false"},
        {"a bool with any payload but 0", Bool(0.25).v, "true"},
        {"object without object", Raw(VALUE_OBJECT), "null"},
        {"array", Raw(VALUE_ARRAY), "[[unknown]]"},
        {"ptr", Raw(VALUE_PTR, 0x1000), "[[unknown]]"},
        {"vec4", Raw(VALUE_VEC4), "[[unknown]]"},
        {"unset", Raw(VALUE_UNSET), "[[unknown]]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        TestValue result;
        // Kinds without a text form also answer done and give "[[unknown]]", so a caller cannot
        // learn from the status that nothing was converted.
        ASSERT_EQ(F_JS_ToString(&result.v, &row.value), JS_STATUS_DONE);
        ASSERT_EQ(KIND_RValue(&result.v), VALUE_STRING);
        EXPECT_EQ(TextOf(result.v), row.text);
    }

    // A string converts to itself: the same record, one more holder.
    TestValue copy;
    F_JS_ToString(&copy.v, &shared.v);
    EXPECT_EQ(copy.v.pRefString, shared.v.pRefString);
    // The two holders are shared and copy. The borrowed row does not count, and the result made
    // from it in the loop was released at the end of its round; a leaked reference would show here
    // as 3.
    EXPECT_EQ(shared.v.pRefString->m_refCount.load(), 2);
}

TEST(JSConversions, ToInt32AndToUint32)
{
    struct Row
    {
        const char* label;
        TestValue value;
        // Both expected values are doubles because both conversions write a real, and 4294967295
        // would not fit an int32.
        double int32;
        double uint32;
    };
    // The number is cut toward zero and then wrapped modulo 2^32. For 9e18 the remainder is
    // 3800301568; as an int32 that is 3800301568 - 4294967296 = -494665728. From 2^63 up the
    // answer is 0 without wrapping: 1e19 is no multiple of 2^32 and still gives 0. An int64 is
    // wrapped as an integer, so 2^40 + 3 leaves 3.
    const Row rows[] = {
        {"2^31", Real(2147483648.0), -2147483648.0, 2147483648.0},
        {"2^32 - 1", Real(4294967295.0), -1, 4294967295.0},
        {"-1.5 truncates toward zero", Real(-1.5), -1, 4294967295.0},
        {"-1", Real(-1), -1, 4294967295.0},
        {"wraps above 2^32", Real(3 * 4294967296.0 + 7), 7, 7},
        {"large below 2^63", Real(9e18), -494665728, 3800301568.0},
        {"2^63", Real(9223372036854775808.0), 0, 0},
        {"-2^63", Real(-9223372036854775808.0), 0, 0},
        {"1e19", Real(1e19), 0, 0},
        {"NaN", Real(NaN()), 0, 0},
        {"Infinity", Real(INFINITY), 0, 0},
        {"-Infinity", Real(-INFINITY), 0, 0},
        {"-0", Real(-0.0), 0, 0},
        {"int32", Int32(-5, 0x1234), -5, 4294967291.0},
        {"int64 wraps exactly", Int64((int64_t{1} << 40) + 3), 3, 3},
        {"bool", Bool(1), 1, 1},
        {"hex text above int32", Str("0xFFFFFFFF"), -1, 4294967295.0},
        {"blank text", Str(" 12 "), 12, 12},
        {"text that is no number", Str("abc"), 0, 0},
        {"undefined", Kind(VALUE_UNDEFINED), 0, 0},
        {"null", Kind(VALUE_NULL), 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        RValue result = Raw(VALUE_UNSET);
        ASSERT_EQ(F_JS_ToInt32(&result, &row.value.v), JS_STATUS_DONE);
        ASSERT_EQ(result.kind, VALUE_REAL);
        EXPECT_EQ(result.val, row.int32);
        // Without this reset, the real left by ToInt32 would satisfy the kind check for ToUint32.
        result = Raw(VALUE_UNSET);
        ASSERT_EQ(F_JS_ToUint32(&result, &row.value.v), JS_STATUS_DONE);
        ASSERT_EQ(result.kind, VALUE_REAL);
        EXPECT_EQ(result.val, row.uint32);
    }
    // This conversion returns its number directly and does not wrap, so an infinity survives. It
    // cuts toward zero, giving -2 for -2.7 where a floor would give -3, and turns a text that is
    // no number into 0.
    auto toInteger = [](const TestValue& value) { return F_JS_ToInteger(&value.v); };
    EXPECT_EQ(toInteger(Real(-2.7)), -2.0);
    EXPECT_EQ(toInteger(Str("x")), 0.0);
    EXPECT_EQ(toInteger(Real(-INFINITY)), -INFINITY);
}

TEST(JSConversions, ToBoolean)
{
    struct Row
    {
        const char* label;
        RValue value;
        bool expected;
        // An empty message means that the row raises no error; the raised flag is checked against
        // the same field.
        const char* message;
    };
    TestValue empty = Str("");
    TestValue zeroText = Str("0");
    TestValue noRecord = NoRecordString();
    // A text is judged by its length and not by its number, so "0" is true. The number in a
    // message is the kind itself, which for unset is 16777215. The object payload 0x1000 is no
    // real object, so it must not be followed.
    const Row rows[] = {
        {"0", Real(0).v, false, ""},
        {"-0", Real(-0.0).v, false, ""},
        {"NaN", Real(NaN()).v, false, ""},
        {"0.5", Real(0.5).v, true, ""},
        {"int32 0 whatever the high half", Int32(0, 0xFFFF).v, false, ""},
        {"int64 2^40", Int64(int64_t{1} << 40).v, true, ""},
        {"int64 0", Int64(0).v, false, ""},
        {"empty text", empty.v, false, ""},
        {"no record", noRecord.v, false, ""},
        {"the text 0", zeroText.v, true, ""},
        {"undefined", Raw(VALUE_UNDEFINED), false, ""},
        {"null", Raw(VALUE_NULL), false, ""},
        {"false", Bool(0).v, false, ""},
        {"true", Bool(1).v, true, ""},
        {"object", Raw(VALUE_OBJECT, 0x1000), true, ""},
        {"array", Raw(VALUE_ARRAY), false, "unhandled type (2) for JS_ToBoolean"},
        {"ptr", Raw(VALUE_PTR, 0x1000), false, "unhandled type (3) for JS_ToBoolean"},
        {"unset", Raw(VALUE_UNSET), false, "unhandled type (16777215) for JS_ToBoolean"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // The first run lets the error out to read its message. The second run suppresses it, so
        // that the conversion carries on and its fallback answer, false, can be seen.
        EXPECT_EQ(ErrorOf([&] { JS_ToBoolean(&row.value); }), row.message);
        bool raised = false;
        EXPECT_EQ(Suppressed([&] { return JS_ToBoolean(&row.value); }, &raised), row.expected);
        EXPECT_EQ(raised, *row.message != '\0');
    }
}

TEST(JSConversions, ToPrimitiveAndToObjectOfKindsWithoutObjects)
{
    TestValue text = Str("7");
    TestValue copy;
    ASSERT_EQ(F_JS_ToPrimitive(&copy.v, &text.v, JS_HINT_NUMBER), JS_STATUS_DONE);
    // A string is already primitive, so the result shares its record and no text is copied.
    EXPECT_EQ(copy.v.pRefString, text.v.pRefString);

    RValue vec3 = Raw(VALUE_VEC3);
    RValue result = Raw(VALUE_UNSET);
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&result, &vec3, JS_HINT_NUMBER); }),
              "unhandled type for F_JS_ToPrimitive (4)");

    RValue undefined = Raw(VALUE_UNDEFINED);
    // Undefined has no object form and is reported by the status, whereas a kind the function does
    // not know raises an error.
    EXPECT_EQ(F_JS_ToObject(&result, &undefined), JS_STATUS_NOT_CONVERTIBLE);
    // The mark stays in the kind that is reported: 1073741827 is 2^30 + 3, the mark bit plus the
    // ptr kind.
    RValue marked = Raw(VALUE_PTR | KIND_MARK_DS_LIST, 0x1000);
    EXPECT_EQ(ErrorOf([&] { F_JS_ToObject(&result, &marked); }),
              "unhandled type (1073741827) for F_JS_ToObject");
}

TEST(JSConversions, WhitespaceAndRadixDigits)
{
    // The two white space tests differ on 11, the vertical tab, so one cannot replace the other
    // without changing which number texts are accepted.
    EXPECT_TRUE(JS_isWhitespace(9));
    EXPECT_FALSE(JS_isWhitespace(11)); // unlike number texts
    EXPECT_TRUE(NumberText_IsWhitespace(11));
    EXPECT_TRUE(JS_isWhitespace(0x2029));
    EXPECT_FALSE(JS_isWhitespace(0x2003));

    // Letters count on from 10, so F is 15 and z is 35. A digit must be below the radix: 8 fails
    // in radix 8, and g would be 16 in radix 16.
    EXPECT_EQ(getRadixChar('F', 16), 15);
    EXPECT_EQ(getRadixChar('z', 36), 35);
    EXPECT_EQ(getRadixChar('8', 8), -1);
    EXPECT_FALSE(isValidRadixChar('g', 16));
}
} // namespace
