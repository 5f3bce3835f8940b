// The text form of values and the parsing of numbers from text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "ValueTestSupport.h"
#include "support/TextForm.h"

TEST(TextForm, ByKind)
{
    struct Row
    {
        const char* label;
        TestValue value;
        const char* text;
    };
    // A whole real that fits in 64 bits prints as an integer, and other finite reals get two
    // decimals. So -2^63, the smallest int64, prints without decimals, while 2^63 is one past the
    // largest and gets ".00". The double nearest to 1.005 lies slightly below it, which is why it
    // rounds to "1.00". An int32 reads just the low half of its payload, so the set upper bits in
    // that row must not show.
    const std::vector<Row> rows = {
        {"whole real", Real(2.0), "2"},
        {"real with fraction", Real(2.25), "2.25"},
        {"half", Real(0.5), "0.50"},
        {"negative fraction", Real(-1.5), "-1.50"},
        {"rounds as printf does", Real(1.005), "1.00"},
        {"negative zero", Real(-0.0), "0"},
        {"1e20 beyond 64 bits", Real(1e20), "100000000000000000000.00"},
        {"2^63 beyond 64 bits", Real(9223372036854775808.0), "9223372036854775808.00"},
        {"-2^63 within 64 bits", Real(-9223372036854775808.0), "-9223372036854775808"},
        {"NaN", Real(NaN()), "nan"},
        {"negative NaN", Real(NegativeNaN()), "nan"},
        {"infinity", Real(INFINITY), "inf"},
        {"negative infinity", Real(-INFINITY), "-inf"},
        {"real with map mark", Kind(VALUE_REAL | KIND_MARK_DS_MAP, Real(4.0).v.v64), "4"},
        {"string", Str("abc"), "abc"},
        {"string without record", NoRecordString(), ""},
        {"string without text", Str(nullptr), ""},
        {"ptr", Ptr(0x1234), "0x1234"},
        {"int32", Int32(-7, 0xFFFFFFFF), "-7"},
        {"int64", Int64(5), "5"},
        {"int64 smallest", Int64(INT64_MIN), "-9223372036854775808"},
        {"bool true", Bool(1.0), "1"},
        {"bool half is true", Bool(0.5), "1"},
        {"bool false", Bool(0.0), "0"},
        {"bool NaN", Bool(NaN()), "0"},
        {"undefined", Kind(VALUE_UNDEFINED), "undefined"},
        {"null object", Kind(VALUE_OBJECT), "null"},
        {"vec3", Kind(VALUE_VEC3), ""},
        {"vec4", Kind(VALUE_VEC4), ""},
        {"vec44", Kind(VALUE_VEC44), ""},
        {"accessor", Kind(VALUE_ACCESSOR, 0x10), ""},
        {"null", Kind(VALUE_NULL), ""},
        {"iterator", Kind(VALUE_ITERATOR, 7), ""},
    };
    for (const Row& row : rows)
    {
        std::string text;
        // Kinds without a text form must give an empty string without raising. As text starts out
        // empty, this check is what tells such a row from one that failed.
        EXPECT_EQ(ErrorOf([&] { text = TextOf(&row.value.v); }), "") << row.label;
        EXPECT_EQ(text, row.text) << row.label;
    }
}

// The error leaves no block behind: the caller's block, grown by what came before the unset
// element, is freed and the three are cleared.
TEST(TextForm, UnsetRaisesAndFreesTheBlock)
{
    TestValue unset = Kind(VALUE_UNSET);
    EXPECT_EQ(ErrorOf([&] { TextOf(&unset.v); }), "STRING argument is unset");

    // Four bytes are too few for the first element, so the block has already been reallocated when
    // the error strikes. Freeing the original pointer at that point would be wrong.
    int capacity = 4;
    char* start = static_cast<char*>(QXAlloc(capacity));
    std::strcpy(start, "ab");
    char* position = start + 2;
    TestValue partly = ArrayOf({Str("an element longer than the block"), Real(1)});
    // The second element is made unset after the array is built, so the first one is still written
    // before the error.
    ARRAY_RVAL_RValue(&partly.v, 1)->kind = VALUE_UNSET;
    EXPECT_EQ(ErrorOf([&] { STRING_RValue(&position, &start, &capacity, &partly.v); }),
              "STRING argument is unset");
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(position, nullptr);
    EXPECT_EQ(capacity, 0);
    // The nesting level raised for the array must be undone on the error path too, or later plain
    // strings would come out quoted.
    EXPECT_EQ(g_nTextFormNesting, 0);
    // Gives the element an ordinary kind again before the array is released.
    ARRAY_RVAL_RValue(&partly.v, 1)->kind = VALUE_REAL;
}

TEST(TextForm, StringsAreQuotedInsideContainers)
{
    TestValue text = Str("a");
    // Setting the level by hand makes the string look like an element of a container, without
    // having to build one.
    g_nTextFormNesting = 1;
    std::string quoted = TextOf(&text.v);
    // The level is global, so it is put back before the check and later conversions stay unquoted.
    g_nTextFormNesting = 0;
    EXPECT_EQ(quoted, "\"a\"");
}

// The block grows to the larger of twice its capacity and the bytes needed plus one, and the
// write position moves with it.
TEST(TextForm, AppendsAndGrowsTheBlock)
{
    int capacity = 4;
    char* start = static_cast<char*>(QXAlloc(capacity));
    std::strcpy(start, "ab");
    // Points at the terminating NUL, where the next text is to be appended.
    char* position = start + 2;

    TestValue longer = Str("cdefgh"); // needs 2 + 6 + 1 = 9 bytes
    STRING_RValue(&position, &start, &capacity, &longer.v);
    // Nine bytes are needed, and the larger of 2 * 4 = 8 and 9 + 1 = 10 is 10.
    EXPECT_EQ(capacity, 10);
    EXPECT_STREQ(start, "abcdefgh");
    EXPECT_EQ(position, start + 8);

    TestValue one = Int32(1); // needs 10: fits
    STRING_RValue(&position, &start, &capacity, &one.v);
    EXPECT_EQ(capacity, 10);

    STRING_RValue(&position, &start, &capacity, &one.v); // needs 11: twice the capacity
    // Eleven bytes are needed, and the larger of 2 * 10 = 20 and 11 + 1 = 12 is 20.
    EXPECT_EQ(capacity, 20);
    EXPECT_STREQ(start, "abcdefgh11");
    EXPECT_EQ(position, start + 10);
    QXFree(start);
}

// These parsers read the longest number at the start of the text and ignore what follows. They
// fail when there is no number at all, and even then they write a zero or false.
TEST(NumberParsing, TryParse)
{
    struct DoubleRow
    {
        const char* text;
        bool ok;
        double value;
    };
    const DoubleRow doubles[] = {
        {"1.5", true, 1.5},  {" -2e3x", true, -2000.0}, {"0x10", true, 16.0}, {"inf", true, INFINITY},
        {"abc", false, 0.0}, {"", false, 0.0},          {"+", false, 0.0},
    };
    for (const DoubleRow& row : doubles)
    {
        // A starting value that no row expects proves that the function wrote its output, on
        // failure as well.
        double value = 99.0;
        EXPECT_EQ(tryParseDouble(row.text, &value), row.ok) << row.text;
        EXPECT_EQ(value, row.value) << row.text; // written even on failure
    }

    struct IntRow
    {
        const char* text;
        bool ok;
        int64_t value;
    };
    // A number too large for 32 bits keeps its low half: 4294967297 is 2^32 + 1, which gives 1.
    // Parsing stops at the decimal point, so "1.9" gives 1 without rounding.
    const IntRow int32s[] = {
        {"12abc", true, 12}, {"  -5", true, -5}, {"4294967297", true, 1}, {"1.9", true, 1}, {"x", false, 0},
    };
    for (const IntRow& row : int32s)
    {
        int32_t value = 99;
        EXPECT_EQ(tryParseInt32(row.text, &value), row.ok) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
    // Numbers beyond 64 bits are clamped to the nearest limit, unlike the wrapping of the 32-bit
    // form. Hexadecimal is not understood here, so "0x10" yields the 0 before the x, while the
    // double parser reads 16.
    const IntRow int64s[] = {
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775809", true, INT64_MIN},
        {"0x10", true, 0},
        {"-", false, 0},
    };
    for (const IntRow& row : int64s)
    {
        int64_t value = 99;
        EXPECT_EQ(tryParseInt64(row.text, &value), row.ok) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }

    struct BoolRow
    {
        const char* text;
        bool ok;
        bool value;
    };
    // The words match in any letter case but take no leading space. A number is true when it is
    // above one half, so "0.7" is true and "0.5" false, although a bool value of 0.5 has the text
    // form "1".
    const BoolRow bools[] = {
        {"TRUE", true, true}, {"False", true, false}, {"0.7", true, true}, {"0.5", true, false},
        {"1", true, true},    {"yes", false, false},  {"", false, false},  {" true", false, false},
    };
    for (const BoolRow& row : bools)
    {
        // Starts from the opposite of the expected answer, so a row passes only if the function
        // wrote its result.
        bool value = !row.value;
        EXPECT_EQ(tryParseBool(row.text, &value), row.ok) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

// The second argument chooses how a failure is reported: true raises an error that quotes the
// text, false returns zero or false and sets the flag.
TEST(NumberParsing, ConvertReportsWhenAsked)
{
    bool failed = false;
    EXPECT_EQ(ConvertStringToDouble(" 2.5", true, &failed), 2.5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ErrorOf([&] { ConvertStringToDouble("abc", true, &failed); }),
              "unable to convert string \"abc\" to float");
    EXPECT_EQ(ErrorOf([&] { ConvertStringToInt64("x1", true, &failed); }),
              "unable to convert string \"x1\" to int64");
    EXPECT_EQ(ErrorOf([&] { ConvertStringToBool("maybe", true, &failed); }),
              "unable to convert string \"maybe\" to bool");

    failed = false;
    EXPECT_EQ(ConvertStringToDouble("abc", false, &failed), 0.0);
    EXPECT_TRUE(failed);
    // The flag is cleared between calls so that each failure has to set it again.
    failed = false;
    EXPECT_EQ(ConvertStringToInt64("", false, &failed), 0);
    EXPECT_TRUE(failed);
    failed = false;
    EXPECT_FALSE(ConvertStringToBool("maybe", false, &failed));
    EXPECT_TRUE(failed);
    // The flag is still true from the call above, so this also shows that a success clears it.
    EXPECT_TRUE(ConvertStringToBool("tRuE", false, &failed));
    EXPECT_FALSE(failed);
}

// Text from outside is never a format: a text full of conversions reaches the message as is.
TEST(NumberParsing, MessagesCarryTheTextVerbatim)
{
    // Used as a format, %s and %n would make printf read arguments that do not exist and write
    // through one of them.
    TestValue text = Str("%s%n%d");
    EXPECT_EQ(ErrorOf([&] { INT32_RValue(&text.v); }), "unable to convert string \"%s%n%d\" to integer");
}

// Unlike the tryParse functions, this parser wants the whole text to be a number apart from
// surrounding white space, so "12abc" gives NaN. An empty or blank text counts as 0.
TEST(NumberText, Grammar)
{
    // The kind decides which of the two payload columns is compared; the other is just a filler.
    struct Row
    {
        const char* text;
        bool hexAsInt64;
        uint32_t kind;
        double real;   // for kind real; NaN rows must carry the failure payload
        int64_t int64; // for kind int64
    };
    const double nan = NaN();
    // Hexadecimal gives a real as long as it is small, as with 0x7fffffff, and an int64 for
    // 0xFFFFFFFF and above, or whenever hexAsInt64 is set. The literals with escapes are split
    // before a digit because a \x escape would otherwise swallow that digit.
    const Row rows[] = {
        {" 12 ", false, VALUE_REAL, 12.0, 0},
        {"12abc", false, VALUE_REAL, nan, 0},
        {"", false, VALUE_REAL, 0.0, 0},
        {" \t\r\n", false, VALUE_REAL, 0.0, 0},
        {"\v12", false, VALUE_REAL, 12.0, 0},       // 11 is number-text white space
        {"12\xC2\xA0", false, VALUE_REAL, 12.0, 0}, // no-break space
        {"\xE2\x80\x83"
         "5",
         false, VALUE_REAL, 5.0, 0},                  // em space (Zs)
        {"5\xE2\x80\xA8", false, VALUE_REAL, 5.0, 0}, // line separator
        {"\xEF\xBB\xBF"
         "7",
         false, VALUE_REAL, 7.0, 0}, // byte-order mark (Cf)
        {"\xE0\xA4\x83"
         "7",
         false, VALUE_REAL, 7.0, 0}, // spacing mark (Mc)
        {"\xCC\x81"
         "7",
         false, VALUE_REAL, nan, 0}, // non-spacing mark (Mn) is not
        {"0x1F", false, VALUE_REAL, 31.0, 0},
        {"0X7fffffff", false, VALUE_REAL, 2147483647.0, 0},
        {"0x1F", true, VALUE_INT64, 0, 31},
        {"0xFFFFFFFF", false, VALUE_INT64, 0, 0xFFFFFFFF},
        {"0x100000000", false, VALUE_INT64, 0, int64_t{1} << 32},
        {"0x", false, VALUE_REAL, nan, 0},
        {"0xG", false, VALUE_REAL, nan, 0},
        {"0x1G", false, VALUE_REAL, nan, 0},
        {"+Infinity", false, VALUE_REAL, INFINITY, 0},
        {"-Infinity ", false, VALUE_REAL, -INFINITY, 0},
        {"Infinity", false, VALUE_REAL, INFINITY, 0},
        {"infinity", false, VALUE_REAL, nan, 0},
        {"-inf", false, VALUE_REAL, -INFINITY, 0}, // strtod's own forms pass
        {"+infinity", false, VALUE_REAL, INFINITY, 0},
        {".5", false, VALUE_REAL, 0.5, 0},
        {"1.5e3", false, VALUE_REAL, 1500.0, 0},
        {"+", false, VALUE_REAL, nan, 0},
        {"1 2", false, VALUE_REAL, nan, 0},
        {"\xF0", false, VALUE_REAL, nan, 0}, // cut sequence: no overread
        {"1\xE2", false, VALUE_REAL, nan, 0},
    };
    for (const Row& row : rows)
    {
        // The checks below carry no label of their own, so the trace names the row that failed.
        SCOPED_TRACE(row.text);
        RValue result;
        NumberText_Parse(&result, row.text, row.hexAsInt64);
        // The kind has to be right before a payload is read, so a mismatch ends the test here.
        ASSERT_EQ(KIND_RValue(&result), row.kind);
        // NaN does not compare equal to itself, so the failure rows are checked by their exact
        // bits.
        if (row.kind == VALUE_INT64)
            EXPECT_EQ(result.v64, row.int64);
        else if (std::isnan(row.real))
            EXPECT_EQ(static_cast<uint64_t>(result.v64), NUMBER_TEXT_NAN_BITS);
        else
            EXPECT_EQ(result.val, row.real);
    }
    RValue none;
    // A null text is treated like an empty one and gives 0.
    NumberText_Parse(&none, nullptr, false);
    EXPECT_EQ(none.val, 0.0);
}
