// The operators of compiled code's value type over pairs of kinds, the integer faults, the
// remainder helper, the local argument values and the string builder.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>

#include "Files/Code/QXKSC.h"
#include "Files/Code/ValueTestSupport.h"

namespace
{
// The QXRValue takes its own reference to a string, so it stays valid after the temporary
// TestValue is gone.
QXRValue Q(const TestValue& value)
{
    return QXRValue(value.v);
}

// "kind payload": the outcome of an operator in one line.
std::string Describe(const RValue& value)
{
    char text[64];
    // Switches on KIND_RValue because the raw kind field can also carry marks such as
    // KIND_MARK_DS_MAP.
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
        std::snprintf(text, sizeof text, "real %g", value.val);
        return text;
    case VALUE_BOOL:
        // A bool's payload is a double and is printed as it stands, so a sum such as true + 2
        // shows as "bool 3" and is not folded to 1.
        std::snprintf(text, sizeof text, "bool %g", value.val);
        return text;
    case VALUE_INT32:
        return "int32 " + std::to_string(value.v32);
    case VALUE_INT64:
        return "int64 " + std::to_string(value.v64);
    case VALUE_STRING:
        // A string value may have no text. Appending a null pointer to a std::string is undefined,
        // so it is described as empty.
        return std::string("string ") + (RValue_Text(&value) ? RValue_Text(&value) : "");
    case VALUE_UNDEFINED:
        return "undefined";
    default:
        return "kind " + std::to_string(KIND_RValue(&value));
    }
}

// The outcome of `compute`, or "error: <message>" when it raised.
std::string Outcome(const std::function<QXRValue()>& compute)
{
    std::string described;
    // The operator runs inside ErrorOf, so a raised error comes back as its message and described
    // stays empty.
    const std::string error = ErrorOf([&] { described = Describe(compute()); });
    return error.empty() ? described : "error: " + error;
}

// The operator is held as a callable so that it runs, and possibly raises, inside Outcome and not
// while the table is being built. The expected text has the form that Outcome returns.
struct OperatorCase
{
    const char* what;
    std::function<QXRValue()> compute;
    const char* expected;
};

// Adds a mark to the kind word and leaves the payload as it was, to check that operators look past
// the mark.
TestValue MarkedReal(double number)
{
    TestValue value = Real(number);
    value.v.kind |= KIND_MARK_DS_MAP;
    return value;
}
} // namespace

// Runs each row through Outcome, so results and error messages are compared as text. A change of
// result kind fails a row even when the number is right.
TEST(QXRValueOperators, KindPairs)
{
    // Two integers divide as integers, so 7 / 2 is 3, while a real operand gives 3.5. Mixed
    // integer widths compute in 64 bits: -3 * 4000000000 is -12000000000, and the smallest int32
    // over an int64 -1 fits as 2147483648, where the same quotient in 32 bits raises an overflow.
    // Operand order matters too: bool + real stays bool but real + bool is real, and 3 * "ab"
    // repeats the text while "ab" * 3 raises.
    const OperatorCase cases[] = {
        // The constant forms: + int stays in 32 bits, - and * make reals.
        {"int32 5 + 1", [] { return Q(Int32(5)) + 1; }, "int32 6"},
        {"int32 max + 1 wraps", [] { return Q(Int32(INT32_MAX)) + 1; }, "int32 -2147483648"},
        {"int32 5 - 1", [] { return Q(Int32(5)) - 1; }, "real 4"},
        {"int32 5 * 2", [] { return Q(Int32(5)) * 2; }, "real 10"},
        {"int32 5 + 0.5", [] { return Q(Int32(5)) + 0.5; }, "real 5.5"},
        {"int64 5 + 1", [] { return Q(Int64(5)) + 1; }, "int64 6"},
        {"int32 + int32", [] { return Q(Int32(5)) + Q(Int32(2)); }, "int32 7"},
        {"int32 + real", [] { return Q(Int32(5)) + Q(Real(0.25)); }, "real 5.25"},
        {"int64 - real", [] { return Q(Int64(5)) - Q(Real(0.5)); }, "real 4.5"},
        {"int32 * int64", [] { return Q(Int32(-3)) * Q(Int64(4000000000)); }, "int64 -12000000000"},
        {"int64 * int32", [] { return Q(Int64(3)) * Q(Int32(-2)); }, "int64 -6"},
        {"int32 * real", [] { return Q(Int32(3)) * Q(Real(0.5)); }, "real 1.5"},
        {"int32 7 / int32 2", [] { return Q(Int32(7)) / Q(Int32(2)); }, "int32 3"},
        {"int32 7 / real 2", [] { return Q(Int32(7)) / 2.0; }, "real 3.5"},
        {"int64 7 / int32 2", [] { return Q(Int64(7)) / Q(Int32(2)); }, "int64 3"},
        {"int32 7 / int64 2", [] { return Q(Int32(7)) / Q(Int64(2)); }, "int64 3"},
        {"bool + real keeps bool", [] { return Q(Bool(1)) + Q(Real(2)); }, "bool 3"},
        {"real + bool", [] { return Q(Real(1)) + Q(Bool(1)); }, "real 2"},
        {"a marked real is a real", [] { return Q(MarkedReal(2)) * 3; }, "real 6"},
        {"1 + a number text", [] { return 1 + Q(Str("2.5")); }, "real 3.5"},
        {"real / 0 follows IEEE", [] { return Q(Real(1)) / 0.0; }, "real inf"},
        {"2 / int32", [] { return 2.0 / Q(Int32(4)); }, "real 0.5"},
        {"3 * int32", [] { return 3.0 * Q(Int32(4)); }, "real 12"},
        {"5 - int32", [] { return 5 - Q(Int32(2)); }, "real 3"},
        // Strings.
        {"ab + cd", [] { return Q(Str("ab")) + Q(Str("cd")); }, "string abcd"},
        {"1 + ab", [] { return 1 + Q(Str("ab")); }, "error: unable to convert string \"ab\" to number"},
        {"ab + 1", [] { return Q(Str("ab")) + 1; }, "error: unable to add a number to string"},
        {"ab + 1.5", [] { return Q(Str("ab")) + 1.5; }, "error: unable to add a number to string"},
        {"ab + real", [] { return Q(Str("ab")) + Q(Real(1)); }, "error: unable to add a number to string"},
        {"10 text - 4", [] { return Q(Str("10")) - 4; }, "real 6"},
        {"12 text / 4", [] { return Q(Str("12")) / 4.0; }, "real 3"},
        {"3 * ab", [] { return 3 * Q(Str("ab")); }, "string ababab"},
        {"int32 2 * ab", [] { return Q(Int32(2)) * Q(Str("ab")); }, "string abab"},
        {"int64 2 * ab", [] { return Q(Int64(2)) * Q(Str("ab")); }, "string abab"},
        {"0 * ab", [] { return 0 * Q(Str("ab")); }, "string "},
        {"-2 * ab", [] { return -2 * Q(Str("ab")); }, "string "},
        {"ab * 3", [] { return Q(Str("ab")) * 3; },
         "error: invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        // Kinds no operator takes.
        {"undefined + 1", [] { return QXRValue() + 1; },
         "error: invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"undefined - real", [] { return QXRValue() - 2; },
         "error: invalid type for -= lhs=undefined (type=5), rhs=2 (type=0)"},
        {"real / ptr", [] { return Q(Real(1)) / Q(Ptr(16)); },
         "error: invalid type for /= lhs=1 (type=0), rhs="},
        // Integer faults turned into errors.
        {"int32 / int32 0", [] { return Q(Int32(7)) / Q(Int32(0)); }, "error: DoDiv :: Divide by zero"},
        {"int32 / int64 0", [] { return Q(Int32(7)) / Q(Int64(0)); }, "error: DoDiv :: Divide by zero"},
        {"int64 / int32 0", [] { return Q(Int64(7)) / Q(Int32(0)); }, "error: DoDiv :: Divide by zero"},
        {"int32 min / -1", [] { return Q(Int32(INT32_MIN)) / Q(Int32(-1)); },
         "error: DoDiv :: Integer overflow"},
        {"int64 min / -1", [] { return Q(Int64(INT64_MIN)) / Q(Int32(-1)); },
         "error: DoDiv :: Integer overflow"},
        {"int32 min / int64 -1", [] { return Q(Int32(INT32_MIN)) / Q(Int64(-1)); }, "int64 2147483648"},
    };
    for (const OperatorCase& c : cases)
    {
        // Expected texts must not be empty, since the test below reads their last character. A
        // text ending in '=' is matched as a prefix: rfind with position 0 looks just at the start
        // and returns 0 on a match.
        const std::string outcome = Outcome(c.compute);
        // The ptr operand's text is the address's form; only the start of that message is pinned.
        if (std::string(c.expected).back() == '=')
            EXPECT_EQ(outcome.rfind(c.expected, 0), 0u) << c.what << ": " << outcome;
        else
            EXPECT_EQ(outcome, c.expected) << c.what;
    }
}

// The two operators are not mirror images. ++ turns a bool into a real and counts undefined as
// zero, while -- keeps the bool and refuses undefined. Both convert a number text to a real and
// keep the integer kinds.
TEST(QXRValueOperators, IncrementAndDecrement)
{
    // The lambdas return by value, so the outcome outlives the local it was computed on.
    const OperatorCase cases[] = {
        {"++undefined",
         []
         {
             QXRValue v;
             return ++v;
         },
         "real 1"},
        {"++bool",
         []
         {
             QXRValue v = Q(Bool(1));
             return ++v;
         },
         "real 2"},
        {"--bool stays bool",
         []
         {
             QXRValue v = Q(Bool(1));
             return --v;
         },
         "bool 0"},
        {"++text",
         []
         {
             QXRValue v = Q(Str("4"));
             return ++v;
         },
         "real 5"},
        {"--text",
         []
         {
             QXRValue v = Q(Str("4"));
             return --v;
         },
         "real 3"},
        {"++int32",
         []
         {
             QXRValue v = Q(Int32(4));
             return ++v;
         },
         "int32 5"},
        {"--int64",
         []
         {
             QXRValue v = Q(Int64(4));
             return --v;
         },
         "int64 3"},
        {"--undefined",
         []
         {
             // The operator has one operand, and its error message reports that same undefined
             // value on both sides.
             QXRValue v;
             return --v;
         },
         "error: invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)"},
    };
    for (const OperatorCase& c : cases)
        EXPECT_EQ(Outcome(c.compute), c.expected) << c.what;
}

// Values that differ by about 0.000001 count as equal, while a difference of 0.1 does not.
TEST(QXRValueOperators, ComparisonsUseTheEpsilon)
{
    EXPECT_TRUE(Q(Real(1.000001)) == 1);
    EXPECT_FALSE(Q(Real(1.1)) == 1);
    // The LL suffix selects the 64-bit integer overload, where a plain 7 would select the int one.
    EXPECT_TRUE(Q(Int64(7)) == 7LL);
    EXPECT_TRUE(Q(Real(0.5)) == 0.500001);
    EXPECT_TRUE(Q(Int32(3)) < 4);
    // 4.000001 is above 4 but within the epsilon, so it still passes as less than or equal. The
    // check with 3.999999 below is the mirror case.
    EXPECT_TRUE(Q(Real(4.000001)) <= 4);
    EXPECT_TRUE(Q(Real(4.5)) > 4);
    EXPECT_TRUE(Q(Real(3.999999)) >= 4);
    // Equality answers without raising; the orderings raise the comparison errors.
    EXPECT_EQ(ErrorOf([] { EXPECT_FALSE(Q(Str("abc")) == 1); }), "");
    // The text cannot be turned into a number, and an ordering has no answer to fall back on, so
    // it raises where == answered false.
    EXPECT_NE(ErrorOf([] { (void)(Q(Str("abc")) < 1); }), "");
}

TEST(QXRValueOperators, OperandsAndReferences)
{
    TestValue left = Str("ab");
    RefString* record = left.v.pRefString;
    record->inc(); // the test's own hold on the record
    {
        // The third reference, beside those of left and of the test itself.
        QXRValue value(left.v);
        EXPECT_EQ(record->m_refCount.load(), 3);
        QXRValue sum = value + Q(Str("cd"));
        EXPECT_EQ(Describe(value), "string ab") << "a two-operand operator leaves its operands";
        // The compound form replaces the value's content, so its reference to the old record is
        // dropped and the count falls from 3 to 2.
        value += Q(Str("cd"));
        EXPECT_EQ(Describe(value), "string abcd");
        EXPECT_NE(value.pRefString, record) << "the concatenation is a new shared string";
        EXPECT_EQ(record->m_refCount.load(), 2) << "the old record lost the value's reference";
    }
    // Gives back the test's own hold. The remaining reference belongs to left.
    record->dec();

    // A failed text conversion leaves the value as it was.
    QXRValue text = Q(Str("abc"));
    // The text has to convert before the subtraction can store anything, so the error must leave
    // the value unwritten.
    EXPECT_NE(ErrorOf([&] { text -= Q(Real(1)); }), "");
    EXPECT_EQ(Describe(text), "string abc");
    // A refused integer quotient (errors suppressed) leaves the left value.
    QXRValue seven = Q(Int32(7));
    bool raised = false;
    // With errors suppressed the division returns normally instead of throwing, so the raised flag
    // is what shows the fault and the left value must still hold 7.
    Suppressed([&] { return &(seven /= Q(Int32(0))); }, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(Describe(seven), "int32 7");

    // Assignments.
    QXRValue assigned = Q(Str("x"));
    // An int constant is stored as a real, while a long long keeps its integer kind, as the next
    // assignment shows.
    assigned = 5;
    EXPECT_EQ(Describe(assigned), "real 5");
    assigned = 5LL;
    EXPECT_EQ(Describe(assigned), "int64 5");
    assigned = "text";
    EXPECT_EQ(Describe(assigned), "string text");
    const QXRValue& same = assigned; // assignment to itself, through a second name
    // Releasing the old content before taking the new reference would destroy the very text being
    // assigned.
    assigned = same;
    EXPECT_EQ(Describe(assigned), "string text");
}

// The remainder takes the sign of the dividend: -7 is -2 * 3 - 1, which gives -1, and -9 is -2 * 4
// - 1, which gives -1 as well.
TEST(QXRValueOperators, IntegerRemainder)
{
    EXPECT_EQ(QXKSC_Mod(7, 3), 1);
    EXPECT_EQ(QXKSC_Mod(-7, 3), -1);
    // The quotient 2147483648 does not fit an int32, which makes the plain C++ expression
    // undefined. The helper has to answer 0 without performing that division.
    EXPECT_EQ(QXKSC_Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(QXKSC_Mod(int64_t(INT64_MIN), int64_t(-1)), 0);
    EXPECT_EQ(QXKSC_Mod(int64_t(-9), int64_t(4)), -1);
    EXPECT_EQ(ErrorOf([] { QXKSC_Mod(5, 0); }), "DoMod :: Divide by zero");
    EXPECT_EQ(ErrorOf([] { QXKSC_Mod(int64_t(5), int64_t(0)); }), "DoMod :: Divide by zero");
}

// The count is the larger of the two numbers given to the constructor. Slots with no passed
// argument read as undefined, and the copies are released when the object goes out of scope.
TEST(QXLocalArgs, TakesTheLargerCount)
{
    QXRValue first = Q(Str("one"));
    QXRValue second(2.0);
    QXRValue* passed[] = {&first, &second};
    {
        // Two arguments are passed and four slots are wanted, so slots 0 and 1 are copies and
        // slots 2 and 3 are filled with undefined.
        QXLocalArgs fewer(2, 4, passed);
        ASSERT_EQ(fewer.count, 4);
        EXPECT_EQ(Describe(fewer[0]), "string one");
        EXPECT_EQ(fewer[0].pRefString, first.pRefString) << "copied by the copy rule";
        // One reference belongs to first and one to the copy in slot 0.
        EXPECT_EQ(first.pRefString->m_refCount.load(), 2);
        EXPECT_EQ(Describe(fewer[1]), "real 2");
        EXPECT_EQ(Describe(fewer[3]), "undefined");
    }
    EXPECT_EQ(first.pRefString->m_refCount.load(), 1) << "the destructor released the copies";
    // With more arguments passed than the second number asks for, the surplus is still kept.
    QXLocalArgs more(2, 1, passed);
    EXPECT_EQ(more.count, 2);
    // A null argument array is accepted when both counts are zero.
    QXLocalArgs none(0, 0, nullptr);
    EXPECT_EQ(none.count, 0);
}

TEST(QXStrBuilder, AppendsTextForms)
{
    QXStrBuilder builder;
    // The pieces are joined with no separator: seven characters for "count: ", then "3" and "4",
    // nine in all.
    builder << Q(Str("count: ")) << Q(Real(3)) << Q(Int32(4));
    ASSERT_NE(builder.text, nullptr);
    EXPECT_STREQ(builder.text, "count: 34");
    EXPECT_EQ(builder.length, 9);
    // The capacity must exceed the length to leave room for the terminating NUL.
    EXPECT_GT(builder.capacity, builder.length);
    // Appending one character at a time takes the length from 9 to 109, so growth must preserve
    // both the text and the count.
    for (int i = 0; i < 100; ++i)
        builder << Q(Str("x"));
    EXPECT_EQ(builder.length, 109);
    // The refused value must add nothing, so the length stays at 109.
    EXPECT_EQ(ErrorOf([&] { builder << QXRValue(); }), "unable to add undefined to a string");
    EXPECT_EQ(builder.length, 109);
}
