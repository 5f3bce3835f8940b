// The typed argument readers: results by kind and the exact messages naming the built-in.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "ValueTestSupport.h"
#include "support/ScopedOverride.h"

namespace
{
// One case for a reader returning T. The message is borrowed, not copied: the texts built by Wrong
// are temporaries that last until the end of the whole CheckRows call. The rows therefore have to
// be written inside that call; a table kept in a variable would hold dangling pointers.
template <typename T> struct Row
{
    const char* label;
    TestValue value;
    // Also applies when a message is expected: it is then the fallback the reader returns once the
    // error is suppressed.
    T expected;
    const char* message; // "" when the reader raises nothing
};

// Equality in which two NaNs match, since NaN never equals itself and rows expecting NaN could not
// pass otherwise. The constexpr branch keeps std::isnan away from types such as void*, for which
// it would not compile.
template <typename T> bool Same(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

// The readers name the built-in in progress; the rows are read as its second argument.
class ArgumentReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The messages take the built-in's name from the entry g_pFunction points to, so the name
        // here has to agree with the one in Wrong.
        std::strcpy(m_row.name, "draw_thing");
        g_pFunction = &m_row;
    }

    // Runs a reader over the rows. A row with a message is read twice: once for the exact text of
    // the error, and once with errors suppressed to see the fallback value. A row without one is
    // read once and must raise nothing.
    template <typename T, typename F> void CheckRows(const std::vector<Row<T>>& rows, F read)
    {
        for (const Row<T>& row : rows)
        {
            SCOPED_TRACE(row.label);
            // The first argument is a valid 0, so a reader looking at the wrong slot would raise
            // no error and miss the expected message.
            const RValue args[2] = {Real(0).v, row.value.v}; // borrowed, as the call gate does
            if (*row.message)
            {
                EXPECT_EQ(ErrorOf([&] { read(args, 1); }), row.message);
                bool raised = false;
                T result = Suppressed([&] { return read(args, 1); }, &raised);
                EXPECT_TRUE(raised);
                EXPECT_TRUE(Same(result, row.expected)) << result;
            }
            else
            {
                // Starts from a default value, so that a reader which raises unexpectedly still
                // leaves something defined to compare and print.
                T result{};
                EXPECT_EQ(ErrorOf([&] { result = read(args, 1); }), "");
                EXPECT_TRUE(Same(result, row.expected)) << result;
            }
        }
    }

    BuiltinFunctionEntry m_row{};
    // Built together with the fixture, so it takes hold of g_pFunction before SetUp redirects it.
    // Members are destroyed in reverse order, so it has to stay below m_row: the override then
    // ends while the entry still exists.
    ScopedOverride<BuiltinFunctionEntry*> m_named{g_pFunction};
};

// Only bit 32 is set, so the low half is 0. Adding 2 gives a value that 32-bit readers must see as
// 2, while 64-bit readers keep the whole number.
constexpr int64_t kHigh = int64_t{1} << 32;

// Builds the common type error. The rows sit at index 1, which the message counts as argument 2.
std::string Wrong(const char* kind, const char* expecting)
{
    return std::string("draw_thing argument 2 incorrect type (") + kind + ") expecting a " + expecting;
}
} // namespace

// Values pass through 64 bits and keep their low half: 3e9 becomes 3000000000 - 4294967296 =
// -1294967296, and "0xFFFFFFFF" becomes -1. A string has to begin with a digit to be tried as a
// number at all. "12abc" does, so it gets the message about a failed conversion, while "-5" and "
// 12" are refused as a wrong type.
TEST_F(ArgumentReader, Int32)
{
    const std::string num = "Number (QXGI32)";
    CheckRows<int32_t>(
        {
            {"real 3e9 wraps through 64 bits", Real(3e9), -1294967296, ""},
            {"real truncates", Real(-1.5), -1, ""},
            {"real NaN", Real(NaN()), 0, ""},
            {"bool", Bool(1.0), 1, ""},
            {"int32", Int32(7, 0xFFFF), 7, ""},
            {"int64 low half", Int64(kHigh + 2), 2, ""},
            {"numeric string", Str("12"), 12, ""},
            {"numeric string, hexadecimal", Str("0x1F"), 31, ""},
            {"numeric string, hexadecimal above int32", Str("0xFFFFFFFF"), -1, ""},
            {"numeric string, exponent", Str("1e3"), 1000, ""},
            {"numeric string with trailing blank", Str("12 "), 12, ""},
            {"numeric string with letters", Str("12abc"), 0,
             "draw_thing argument 2 unable to convert to integer from provided string (12abc), result is "
             "nan"},
            {"string with a sign", Str("-5"), 0, Wrong("string", num.c_str()).c_str()},
            {"string with a leading blank", Str(" 12"), 0, Wrong("string", num.c_str()).c_str()},
            {"string without record", NoRecordString(), 0, Wrong("string", num.c_str()).c_str()},
            {"array", Kind(VALUE_ARRAY), 0, Wrong("array", num.c_str()).c_str()},
            {"ptr", Ptr(1), 0, Wrong("ptr", num.c_str()).c_str()},
            {"undefined", Kind(VALUE_UNDEFINED), 0, Wrong("undefined", num.c_str()).c_str()},
            {"null", Kind(VALUE_NULL), 0, Wrong("null", num.c_str()).c_str()},
            {"iterator", Kind(VALUE_ITERATOR), 0, Wrong("iterator", num.c_str()).c_str()},
            {"unset", Kind(VALUE_UNSET), 0, Wrong("unknown", num.c_str()).c_str()},
            {"kind outside the table", Kind(0x77), 0, Wrong("unknown", num.c_str()).c_str()},
        },
        QXGetInt32);
}

// Large values behave differently by sign: -3e9 stops at the lowest signed 32-bit value,
// 0x80000000, while 5e9 keeps its low half, 5000000000 - 4294967296 = 705032704.
TEST_F(ArgumentReader, Uint32)
{
    const std::string num = "Number (QXGU32)";
    CheckRows<uint32_t>(
        {
            {"real -1", Real(-1.0), 0xFFFFFFFFu, ""},
            {"real -1.5 truncates", Real(-1.5), 0xFFFFFFFFu, ""},
            {"real -3e9 saturates in 32 bits", Real(-3e9), 0x80000000u, ""},
            {"real 3e9", Real(3e9), 3000000000u, ""},
            {"real 5e9 keeps the low half", Real(5e9), 705032704u, ""},
            {"real NaN", Real(NaN()), 0u, ""},
            {"int32", Int32(-2), 0xFFFFFFFEu, ""},
            {"int64", Int64(kHigh + 3), 3u, ""},
            {"numeric string", Str("12"), 12u, ""},
            {"string", Str("abc"), 0u, Wrong("string", num.c_str()).c_str()},
            {"undefined", Kind(VALUE_UNDEFINED), 0u, Wrong("undefined", num.c_str()).c_str()},
        },
        QXGetUint32);
}

// Decimal strings go through a double, which can't hold 2^53 + 1, so 9007199254740993 comes back
// one lower. Hexadecimal strings keep that same number exactly. Values a double can't bring into
// range, and NaN, give INT64_MIN; "12abc" does so without the error that the 32-bit reader raises.
TEST_F(ArgumentReader, Int64)
{
    const std::string num = "Number";
    CheckRows<int64_t>(
        {
            {"real", Real(3e9), 3000000000, ""},
            {"real out of range", Real(1e19), INT64_MIN, ""},
            {"int32 sign-extended", Int32(-5, 0x1), -5, ""},
            {"int64", Int64(-kHigh), -kHigh, ""},
            {"numeric string", Str("9007199254740993"), 9007199254740992, ""}, // read as a double
            {"hexadecimal kept in 64 bits", Str("0xFFFFFFFF"), 0xFFFFFFFF, ""},
            {"hexadecimal beyond 53 bits", Str("0x20000000000001"), 0x20000000000001, ""},
            {"numeric string with letters is NaN", Str("12abc"), INT64_MIN, ""},
            {"string", Str("abc"), 0, Wrong("string", num.c_str()).c_str()},
            {"ptr", Ptr(8), 0, Wrong("ptr", num.c_str()).c_str()},
            {"unset", Kind(VALUE_UNSET), 0, Wrong("unknown", num.c_str()).c_str()},
        },
        QXGetInt64);
}

// "12abc" is accepted because of its first digit and gives NaN silently, whereas "-5" is refused
// as a wrong type and falls back to 0. Callers can therefore get NaN without any error having been
// raised.
TEST_F(ArgumentReader, Real)
{
    const std::string num = "Number (QXGR)";
    CheckRows<double>(
        {
            {"real", Real(2.25), 2.25, ""},
            {"bool", Bool(1.0), 1.0, ""},
            {"int32", Int32(-3, 0x9), -3.0, ""},
            {"int64", Int64(kHigh), 4294967296.0, ""},
            {"numeric string", Str("2.5"), 2.5, ""},
            {"numeric string with letters is NaN", Str("12abc"), NaN(), ""},
            {"string with a sign", Str("-5"), 0.0, Wrong("string", num.c_str()).c_str()},
            {"ptr", Ptr(8), 0.0, Wrong("ptr", num.c_str()).c_str()},
            {"vec3", Kind(VALUE_VEC3), 0.0, Wrong("vec3", num.c_str()).c_str()},
            {"accessor", Kind(VALUE_ACCESSOR), 0.0, Wrong("accessor", num.c_str()).c_str()},
        },
        QXGetReal);
}

// Looser with strings than the double reader: a sign is accepted when a digit follows it, so "-5"
// reads as -5, while "-" and "-x" still raise the type error. 2^32 is a power of two, so the float
// holds it exactly.
TEST_F(ArgumentReader, Float)
{
    const std::string num = "Number (QXGF)";
    CheckRows<float>(
        {
            {"real narrowed", Real(0.1), 0.1f, ""},
            {"int32", Int32(-7), -7.0f, ""},
            {"int64", Int64(kHigh), 4294967296.0f, ""},
            {"numeric string", Str("1.5"), 1.5f, ""},
            {"string with a sign and a digit", Str("-5"), -5.0f, ""},
            {"string with a sign alone", Str("-"), 0.0f, Wrong("string", num.c_str()).c_str()},
            {"string with a sign and a letter", Str("-x"), 0.0f, Wrong("string", num.c_str()).c_str()},
            {"undefined", Kind(VALUE_UNDEFINED), 0.0f, Wrong("undefined", num.c_str()).c_str()},
        },
        QXGetFloat);
}

// Numbers count as true above 0.5, with 0.5 itself false. NaN depends on the kind: true for a
// real, as with a test for "not at most 0.5", but false for a bool, as with "above 0.5". Rewriting
// one comparison as the other would change these rows. Undefined and a null object are false
// without an error, while strings are refused even when they hold "1".
TEST_F(ArgumentReader, Bool)
{
    const std::string boolean = "Boolean (QXGB)";
    CheckRows<bool>(
        {
            {"real 0.5", Real(0.5), false, ""},
            {"real 0.6", Real(0.6), true, ""},
            {"real NaN counts as true", Real(NaN()), true, ""},
            {"bool 2", Bool(2.0), true, ""},
            {"bool 0", Bool(0.0), false, ""},
            {"bool NaN counts as false", Bool(NaN()), false, ""},
            {"int32 negative", Int32(-1), false, ""},
            {"int64 positive", Int64(3), true, ""},
            {"null object", Kind(VALUE_OBJECT), false, ""},
            {"undefined", Kind(VALUE_UNDEFINED), false, ""},
            {"string 1", Str("1"), false, Wrong("string", boolean.c_str()).c_str()},
            {"ptr", Ptr(1), false, Wrong("ptr", boolean.c_str()).c_str()},
            {"null", Kind(VALUE_NULL), false, Wrong("null", boolean.c_str()).c_str()},
            {"unset", Kind(VALUE_UNSET), false, Wrong("unknown", boolean.c_str()).c_str()},
        },
        QXGetBool);
}

// Nothing is converted: numbers and hexadecimal text are refused and give nullptr. The addresses
// are only compared, never followed, so they need not point to anything.
TEST_F(ArgumentReader, Ptr)
{
    CheckRows<void*>(
        {
            {"ptr", Ptr(0x1234), reinterpret_cast<void*>(0x1234), ""},
            {"real is named number", Real(1.0), nullptr, Wrong("number", "Pointer").c_str()},
            {"int32", Int32(1), nullptr, Wrong("int32", "Pointer").c_str()},
            {"int64", Int64(1), nullptr, Wrong("int64", "Pointer").c_str()},
            {"bool", Bool(1.0), nullptr, Wrong("bool", "Pointer").c_str()},
            {"string", Str("0x10"), nullptr, Wrong("string", "Pointer").c_str()},
            {"undefined", Kind(VALUE_UNDEFINED), nullptr, Wrong("undefined", "Pointer").c_str()},
            {"unset", Kind(VALUE_UNSET), nullptr, Wrong("unknown", "Pointer").c_str()},
        },
        QXGetPtr);
}

// The fallback is -1 here, not 0. A valid int32 of -1 gives the same result, so the value alone
// can't tell a caller that the read failed. Bools and numeric strings are refused, although the
// plain number readers take them.
TEST_F(ArgumentReader, PtrOrInt)
{
    const std::string either = "Number or Pointer";
    CheckRows<int64_t>(
        {
            {"real truncates", Real(2.9), 2, ""},
            {"ptr", Ptr(0x7F0000001000), 0x7F0000001000, ""},
            {"int64", Int64(-kHigh), -kHigh, ""},
            {"int32 sign-extended", Int32(-1, 0x3), -1, ""},
            {"bool", Bool(1.0), -1, Wrong("bool", either.c_str()).c_str()},
            {"string", Str("5"), -1, Wrong("string", either.c_str()).c_str()},
            {"undefined", Kind(VALUE_UNDEFINED), -1, Wrong("undefined", either.c_str()).c_str()},
        },
        QXGetPtrOrInt);
}

TEST_F(ArgumentReader, String)
{
    const std::string text = "String (QXGS)";
    struct StringRow
    {
        const char* label;
        TestValue value;
        const char* expected;
        // Held as a std::string, not borrowed as in Row, because this table lives in a variable
        // and outlasts the temporaries that Wrong returns.
        std::string message;
    };
    // Whole reals are written without decimals and others with two, so 2.0 gives "2" and 0.5 gives
    // "0.50". A string lacking its record or its text reads as "" and raises nothing.
    const std::vector<StringRow> rows = {
        {"string", Str("abc"), "abc", ""},
        {"string without record", NoRecordString(), "", ""},
        {"string without text", Str(nullptr), "", ""},
        {"real whole", Real(2.0), "2", ""},
        {"real fraction", Real(0.5), "0.50", ""},
        {"int32", Int32(-3, 0x77), "-3", ""},
        {"int64", Int64(kHigh), "4294967296", ""},
        {"bool", Bool(1.0), "1", ""},
        {"null object", Kind(VALUE_OBJECT), "null", ""},
        {"undefined", Kind(VALUE_UNDEFINED), "", Wrong("undefined", text.c_str())},
        {"array", Kind(VALUE_ARRAY), "", Wrong("array", text.c_str())},
        {"ptr", Ptr(1), "", Wrong("ptr", text.c_str())},
        {"unset", Kind(VALUE_UNSET), "", Wrong("unknown", text.c_str())},
    };
    for (const StringRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        const RValue args[2] = {Real(0).v, row.value.v};
        std::string result;
        // The text is copied into a std::string at once, which also requires the reader to return
        // a valid pointer for strings that hold no text.
        EXPECT_EQ(ErrorOf([&] { result = QXGetString(args, 1); }), row.message);
        if (row.message.empty())
        {
            EXPECT_EQ(result, row.expected);
        }
        bool raised = false;
        // After an error the reader still has to return "" rather than null, so that callers can
        // go on using the result as text.
        EXPECT_STREQ(Suppressed([&] { return QXGetString(args, 1); }, &raised), row.expected);
        EXPECT_EQ(raised, !row.message.empty());
    }
}

// Converted texts live in the scratch area, which reserves the whole temporary block.
TEST_F(ArgumentReader, StringReservesTheTemporaryBlocksCapacity)
{
    // Starts the scratch area afresh, so that the distances measured below don't build on texts
    // left by earlier conversions.
    NurseryReset();
    const RValue args[2] = {Real(2.0).v, Real(1e20).v};
    const char* two = QXGetString(args, 0);
    EXPECT_STREQ(two, "2");
    // The distance from the returned text to the current end of the area is what was reserved: 16
    // bytes, though "2" and its terminator need only 2.
    EXPECT_EQ(g_pCurrStringNursery - two, 16); // the temporary block starts at 16 bytes
    // "100000000000000000000.00" needs 25 bytes: the block grows to max(2 × 16, 25 + 1) = 32.
    const char* big = QXGetString(args, 1);
    EXPECT_STREQ(big, "100000000000000000000.00");
    // Measured from the second text, so the 16 bytes held by the first don't count.
    EXPECT_EQ(g_pCurrStringNursery - big, 32);
    EXPECT_STREQ(two, "2"); // still readable
    NurseryReset();
}

TEST_F(ArgumentReader, NamesTheBuiltinInProgressAndCountsFromOne)
{
    BuiltinFunctionEntry other{};
    std::strcpy(other.name, "ds_map_add");
    g_pFunction = &other;
    // Index 2 has to be reported as argument 3. The two valid reals before it make sure that only
    // the undefined value can raise the error.
    const RValue args[3] = {Real(0).v, Real(0).v, Kind(VALUE_UNDEFINED).v};
    EXPECT_EQ(ErrorOf([&] { QXGetReal(args, 2); }),
              "ds_map_add argument 3 incorrect type (undefined) expecting a Number (QXGR)");
}
