// The object model's comparisons over primitive values: relational, loose and strict equality.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Javascript/JS_Conversions.h"

namespace
{
// Runs relational, loose and strict comparison over tables of labelled operand pairs, with the
// label as trace so that a failure names its row. Strings in the rows are borrowed from a holder
// that lives as long as the test, and other payloads are plain bits. The relational comparison
// writes a real or undefined into a result value, loose equality writes just the number of its
// result, and strict equality returns a bool. A separate test uses operands that cannot be
// converted, because the error then shows which side was converted first.
RValue Raw(uint32_t kind, uint64_t payload = 0)
{
    RValue value;
    value.v64 = static_cast<int64_t>(payload);
    value.flags = 0;
    value.kind = kind;
    return value;
}

// Strings the table rows borrow; released when the test ends.
struct Texts
{
    // A deque leaves its elements in place when it grows, so adding a string does not move the
    // values already held.
    std::deque<TestValue> held;
    // The returned value shares its string with the held one, so it must not be used after this
    // object is gone.
    RValue operator()(const char* text)
    {
        held.push_back(Str(text));
        return held.back().v;
    }
};

// Differs from 1 and 0, the two numbers a relational result can hold.
constexpr int kUndefined = -1; // a relational result of kind undefined

TEST(JSComparison, Relational)
{
    // Declared before the rows, and so destroyed after them, which keeps their borrowed strings
    // alive.
    Texts S;
    struct Row
    {
        const char* label;
        RValue x, y;
        int expected; // 1, 0 or kUndefined
    };
    // Two texts skip the number step: "10" is less than "9" because the byte 0x31 is below 0x39.
    // With a number on one side, "10" becomes 10, which is not less than 9. In the code point row
    // the bytes after x are EF and F0, so byte order gives the same answer as code point order.
    // The int32 row sets the high half to 0xFF, which must not be read as part of the number.
    const Row rows[] = {
        {"prefix is less", S("a"), S("ab"), 1},
        {"longer is not less", S("ab"), S("a"), 0},
        {"equal texts", S("a"), S("a"), 0},
        {"b < a", S("b"), S("a"), 0},
        {"a < b", S("a"), S("b"), 1},
        {"empty is a prefix", S(""), S("a"), 1},
        {"no record is the empty text", NoRecordString().v, S("a"), 1},
        // U+FF61 against U+1F600: by code point, not by UTF-16 unit (a surrogate D83D is lower).
        {"code points", S("x\xEF\xBD\xA1"), S("x\xF0\x9F\x98\x80"), 1},
        {"bytes above 0x7F", S("\xC3\xA9"), S("z"), 0},
        {"numeric texts compare as texts", S("10"), S("9"), 1},
        {"a text and a number compare as numbers", S("10"), Real(9).v, 0},
        {"NaN left", Real(NaN()).v, Real(1).v, kUndefined},
        {"NaN right", Real(1).v, Real(NaN()).v, kUndefined},
        {"undefined is NaN", Raw(VALUE_UNDEFINED), Real(1).v, kUndefined},
        {"text that is no number", S("abc"), Real(1).v, kUndefined},
        {"1 < 2", Real(1).v, Real(2).v, 1},
        {"2 < 1", Real(2).v, Real(1).v, 0},
        {"int32 against real", Int32(1, 0xFF).v, Real(1.5).v, 1},
        {"int64 against int32", Int64(-5).v, Int32(-4).v, 1},
        {"null is 0", Raw(VALUE_NULL), Real(0.5).v, 1},
        {"bool is its payload", Bool(1).v, Real(2).v, 1},
        {"hex text", S("0x10"), Real(17).v, 1},
        {"hex text beyond int32", S("0x100000000"), Real(5e9).v, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // The flag chooses which operand is converted first. Converting these primitives has no
        // side effects, so both orders must give the same answer.
        for (bool leftFirst : {true, false})
        {
            // Starting from unset makes the kind check below prove that the comparison wrote a
            // result.
            RValue result = Raw(VALUE_UNSET);
            ASSERT_EQ(JS_Global_abstractRelationalComparison(&result, &row.x, &row.y, leftFirst),
                      JS_STATUS_DONE);
            if (row.expected == kUndefined)
            {
                EXPECT_EQ(result.kind, VALUE_UNDEFINED);
                continue;
            }
            // The outcome is a real 1 or 0, not a bool, and val has a meaning here just because
            // the kind is real.
            ASSERT_EQ(result.kind, VALUE_REAL);
            EXPECT_EQ(result.val, row.expected);
        }
    }
}

TEST(JSComparison, RelationalConvertsInTheOrderAsked)
{
    // The two operands fail with different numbers in the message, 3 for the ptr and 4 for the
    // vec3. With the flag true the left one is reported, with false the right one.
    RValue ptr = Raw(VALUE_PTR, 0x1000);
    RValue vec3 = Raw(VALUE_VEC3);
    RValue result = Raw(VALUE_UNSET);
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractRelationalComparison(&result, &ptr, &vec3, true); }),
              "unhandled type for F_JS_ToPrimitive (3)");
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractRelationalComparison(&result, &ptr, &vec3, false); }),
              "unhandled type for F_JS_ToPrimitive (4)");

    // With errors suppressed the failed conversion answers "not convertible".
    bool raised = false;
    int status = Suppressed(
        [&] { return JS_Global_abstractRelationalComparison(&result, &ptr, &vec3, true); }, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(status, JS_STATUS_NOT_CONVERTIBLE);
}

TEST(JSComparison, LooseEquality)
{
    Texts S;
    struct Row
    {
        const char* label;
        RValue x, y;
        bool equal;
    };
    // The two integers lend distinct, non-null addresses as object payloads. The object rows
    // compare these addresses and must not follow them, since no object lives there.
    int objectA = 0, objectB = 0;
    const uint64_t a = reinterpret_cast<uintptr_t>(&objectA);
    const uint64_t b = reinterpret_cast<uintptr_t>(&objectB);
    // Where the kinds differ, a bool or a text is first turned into a number, and the kinds are
    // then compared again. The text "1" becomes the real 1, and a real never equals an int32 here,
    // so the row with int32 1 is false. "0x10" becomes the real 16 and matches, but "0xFFFFFFFF"
    // becomes an int64 and does not match the real 4294967295. A ptr is unequal even to itself.
    const Row rows[] = {
        {"reals", Real(1).v, Real(1).v, true},
        {"NaN is not NaN", Real(NaN()).v, Real(NaN()).v, false},
        {"+0 and -0", Real(0.0).v, Real(-0.0).v, true},
        {"int32 by the low half", Int32(5, 1).v, Int32(5, 2).v, true},
        {"int64", Int64(int64_t{1} << 40).v, Int64(int64_t{1} << 40).v, true},
        {"texts", S("a"), S("a"), true},
        {"different texts", S("a"), S("b"), false},
        {"no record and empty", NoRecordString().v, S(""), true},
        {"undefined", Raw(VALUE_UNDEFINED), Raw(VALUE_UNDEFINED), true},
        {"null", Raw(VALUE_NULL), Raw(VALUE_NULL), true},
        {"undefined and null", Raw(VALUE_UNDEFINED), Raw(VALUE_NULL), true},
        {"null and undefined", Raw(VALUE_NULL), Raw(VALUE_UNDEFINED), true},
        {"bools", Bool(1).v, Bool(1).v, true},
        {"real and text", Real(1).v, S("1"), true},
        {"text with blanks and real", S(" 1 "), Real(1).v, true},
        {"hex text and real", S("0x10"), Real(16).v, true},
        {"text that is no number", S("abc"), Real(0).v, false},
        {"empty text is 0", S(""), Real(0).v, true},
        {"bool left", Bool(1).v, Real(1).v, true},
        {"bool right", Real(0).v, Bool(0).v, true},
        {"bool and text", Bool(1).v, S("1"), true},
        {"real and int32 are not equal", Real(1).v, Int32(1).v, false},
        {"int32 and real", Int32(1).v, Real(1).v, false},
        {"bool and int32: the bool's number meets an int32", Bool(1).v, Int32(1).v, false},
        {"text and int32", S("1"), Int32(1).v, false},
        {"a hex text beyond int32 is an int64", Real(4294967295.0).v, S("0xFFFFFFFF"), false},
        {"null is not 0", Raw(VALUE_NULL), Real(0).v, false},
        {"undefined is not 0", Raw(VALUE_UNDEFINED), Real(0).v, false},
        {"same object", Raw(VALUE_OBJECT, a), Raw(VALUE_OBJECT, a), true},
        {"other object", Raw(VALUE_OBJECT, a), Raw(VALUE_OBJECT, b), false},
        {"object without object against 0", Real(0).v, Raw(VALUE_OBJECT), false},
        {"object without object against null text", Raw(VALUE_OBJECT), S("null"), false},
        {"same ptr", Raw(VALUE_PTR, a), Raw(VALUE_PTR, a), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // Read as a double, the bits 0x1234 are neither 1.0 nor 0.0, so the check of val fails if
        // the comparison leaves the result untouched.
        RValue result = Raw(VALUE_BOOL, 0x1234);
        ASSERT_EQ(JS_Global_abstractEqualityComparison(&result, &row.x, &row.y), JS_STATUS_DONE);
        EXPECT_EQ(result.kind, VALUE_BOOL); // the caller's kind stays
        EXPECT_EQ(result.val, row.equal ? 1.0 : 0.0);
    }
}

TEST(JSComparison, StrictEquality)
{
    Texts S;
    struct Row
    {
        const char* label;
        RValue x, y;
        bool equal;
    };
    int object = 0;
    const uint64_t a = reinterpret_cast<uintptr_t>(&object);
    // Number kinds are compared by value here, so real 1 equals int32 1, which loose equality
    // denies. Two int64 values must be compared as integers: 2^53 + 1 would round to 2^53 as a
    // double and look equal. No text is converted, and undefined and null are different.
    const Row rows[] = {
        {"real and int32", Real(1).v, Int32(1, 7).v, true},
        {"int32 and real", Int32(1).v, Real(1).v, true},
        {"real and int64", Real(1).v, Int64(1).v, true},
        {"int32 and int64", Int32(-1).v, Int64(-1).v, true},
        {"int64 beyond 2^53 exactly", Int64((int64_t{1} << 53) + 1).v, Int64(int64_t{1} << 53).v, false},
        {"bool and real", Bool(1).v, Real(1).v, true},
        {"real and bool", Real(0).v, Bool(0).v, true},
        {"NaN", Real(NaN()).v, Real(NaN()).v, false},
        {"+0 and -0", Real(0.0).v, Real(-0.0).v, true},
        {"texts", S("a"), S("a"), true},
        {"text and number", S("1"), Real(1).v, false},
        {"undefined and null", Raw(VALUE_UNDEFINED), Raw(VALUE_NULL), false},
        {"undefined", Raw(VALUE_UNDEFINED), Raw(VALUE_UNDEFINED), true},
        {"null", Raw(VALUE_NULL), Raw(VALUE_NULL), true},
        {"same object", Raw(VALUE_OBJECT, a), Raw(VALUE_OBJECT, a), true},
        {"object and null object", Raw(VALUE_OBJECT, a), Raw(VALUE_OBJECT), false},
        {"same ptr", Raw(VALUE_PTR, a), Raw(VALUE_PTR, a), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // The answer comes back directly, so there is no status or result kind to check first.
        EXPECT_EQ(JS_Global_abstractStrictEqualityComparison(&row.x, &row.y), row.equal);
    }
}
} // namespace
