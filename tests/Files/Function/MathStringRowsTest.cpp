// The string rows of the maths family called through the table: the positions, copies and edits
// on texts with 2-, 3- and 4-byte characters, the conversions, the size limit, the case rows and
// malformed texts through every row.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Support/Stream.h"
#include "Files/Support/UTF8.h"
#include "support/MalformedUtf8.h"
#include "support/RowCall.h"

namespace
{
// Characters of two, three and four bytes.
#define E_ACUTE "\xc3\xa9"
// These are macros rather than constants so that they join with neighbouring literals, as in "a"
// EURO "b". Escapes are read literal by literal before joining, so a hex digit in the next
// literal, such as the "b" here, is not swallowed into the last escape.
#define EURO "\xe2\x82\xac"
#define GRIN "\xf0\x9f\x98\x80"

// A string value whose text is a system block of exactly its bytes and terminator, so the
// sanitizer reports a row that reads past the terminator (engine-heap blocks have slack).
TestValue ExactStr(std::string_view bytes)
{
    // An empty view still gets one byte, so the terminator has a place and even a one-byte
    // overread lands outside the block.
    auto* text = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    // The record is filled by hand so that rows read this very block. Letting the engine copy the
    // text would bring back the slack that hides an overread.
    auto* record = new RefString(nullptr);
    record->m_thing = text; // freed through the heap, which hands unknown blocks to free()
    // The size counts the bytes without the terminator, although the block is one byte longer.
    record->m_size = int32_t(bytes.size());
    TestValue value;
    QXCreateString(&value.v, record);
    // The value holds its own reference by now, so the one that came with `new` is given up here.
    // Leaving this out would leak the record and its text once per call.
    record->dec();
    return value;
}

// Gives the bytes a code point has in its shortest form, for comparing with rows that write
// characters anew. For 0x20AC the result is the three bytes of EURO.
std::string Encoded(unsigned codePoint)
{
    char bytes[4];
    char* end = bytes;
    // The call moves `end` past what it wrote, so the distance from `bytes` is the length. Nothing
    // is terminated, hence the sized constructor below.
    utf8_add_char(&end, codePoint);
    return std::string(bytes, size_t(end - bytes));
}

// True when every character of `text` is well-formed UTF-8 of its shortest form.
bool IsValidUtf8(const std::string& text)
{
    // The step is taken in the body, by the size of the character just checked. A size of 0
    // returns before that, so the loop cannot stand still.
    for (size_t i = 0; i < text.size();)
    {
        // A plain char may be signed. Then 0xE2 would be negative, pass the test for below 0x80
        // and be taken for ASCII.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes, and 0xE2
        // >> 4 is 14, so three. A continuation byte such as 0xA9 fits no branch and gives 0.
        size_t size = lead < 0x80         ? 1
                      : (lead >> 5) == 6  ? 2
                      : (lead >> 4) == 14 ? 3
                      : (lead >> 3) == 30 ? 4
                                          : 0;
        // This has to come before the decoding, so that a character cut off by the end of the text
        // is refused and not decoded from bytes past it.
        if (size == 0 || i + size > text.size()) return false;
        const char* at = text.c_str() + i;
        // The decoder moves the pointer it is given, so it gets a local one, while `i` goes on by
        // `size` alone.
        const unsigned c = utf8_extract_char(&at);
        // Comparing sizes catches overlong forms: C1 81 takes two bytes but decodes to 0x41, which
        // needs one. Surrogates and values above 0x10FFFF have a matching size and need their own
        // tests.
        if (utf8_char_size(c) != int(size) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        i += size;
    }
    return true;
}

// One call by row name and the text it has to give. `args` may be shorter than what the row takes,
// as in the "string" case with no arguments at all.
struct TextCase
{
    const char* row;
    std::vector<TestValue> args;
    std::string text;
};

// The expected number is a double because positions, counts, bytes and code points up to 0x10FFFF
// all fit it exactly, which allows a plain equality check.
struct NumberCase
{
    const char* row;
    std::vector<TestValue> args;
    double number;
};
} // namespace

// Positions count characters from 1, but rows differ on a start of 0: string_copy of "hello" from
// 0 takes "he" as if from 1, while string_delete from 0 leaves the text whole.
TEST(MathStringRows, TextResults)
{
    // In string_format the width is the whole places plus, when decimals are asked for, the point
    // and the decimals: 5 and 2 give eight characters, "    3.14". For string_replace_all the
    // search goes on behind each match, so "aaa" with "aa" to "b" gives "ba". ansi_char keeps the
    // low byte, so 0x141 becomes 0x41, "A".
    const TextCase cases[] = {
        {"string_char_at", {Str("h" E_ACUTE "llo"), Real(2)}, E_ACUTE},
        {"string_char_at", {Str("abc"), Real(0)}, "a"},
        {"string_char_at", {Str("abc"), Real(4)}, ""},
        {"string_char_at", {Str("a" EURO GRIN), Real(3)}, GRIN},
        {"string_char_at", {Str(""), Real(1)}, ""},
        {"string_copy", {Str("hello"), Real(0), Real(2)}, "he"},
        {"string_copy", {Str("hello"), Real(4), Real(10)}, "lo"},
        {"string_copy", {Str("hello"), Real(9), Real(1)}, ""},
        {"string_copy", {Str("a" EURO GRIN E_ACUTE), Real(2), Real(2)}, EURO GRIN},
        {"string_copy", {Str("abc"), Real(2), Real(-1)}, ""},
        {"string_delete", {Str("hello"), Real(2), Real(10)}, "h"},
        {"string_delete", {Str("hello"), Real(0), Real(2)}, "hello"},
        {"string_delete", {Str("a" EURO GRIN E_ACUTE), Real(2), Real(2)}, "a" E_ACUTE},
        {"string_delete", {Str("abc"), Real(4), Real(1)}, "abc"},
        {"string_insert", {Str("X"), Str("abc"), Real(0)}, "Xabc"},
        {"string_insert", {Str("X"), Str("abc"), Real(9)}, "abcX"},
        {"string_insert", {Str(GRIN), Str("a" EURO "b"), Real(2)}, "a" GRIN EURO "b"},
        {"string_replace_all", {Str("aaa"), Str("aa"), Str("b")}, "ba"},
        {"string_replace", {Str("a" EURO "a" EURO), Str(EURO), Str(GRIN)}, "a" GRIN "a" EURO},
        {"string_replace_all", {Str("a" EURO "a" EURO), Str(EURO), Str(GRIN)}, "a" GRIN "a" GRIN},
        {"string_replace", {Str("abc"), Str(""), Str("x")}, "abc"},
        {"string_repeat", {Str(E_ACUTE), Real(3)}, E_ACUTE E_ACUTE E_ACUTE},
        {"string_repeat", {Str("ab"), Real(0)}, ""},
        {"string_repeat", {Str("ab"), Real(-1)}, ""},
        {"string_letters",
         {Str("a\xc3\x9c"
              "b1\xc3\xaf"
              "c")},
         "abc"},
        {"string_digits", {Str("a1" EURO "2")}, "12"},
        {"string_lettersdigits", {Str("a1" EURO "Z_")}, "a1Z"},
        {"string_hash_to_newline", {Str("a#b\\#c")}, "a\r\nb\\#c"},
        {"string_hash_to_newline", {Str("##\\\\#")}, "\r\n\r\n\\\\#"}, // any backslash escapes
        {"string_hash_to_newline", {Real(2.5)}, "2.50"},
        {"string_format", {Real(3.14159), Real(5), Real(2)}, "    3.14"},
        {"string_format", {Real(2), Real(3), Real(0)}, "  2"},
        {"string_format", {Str("abc"), Real(9), Real(9)}, "abc"},
        {"string_format", {Real(NaN()), Real(5), Real(0)}, "  nan"},
        {"string_format", {Real(NegativeNaN()), Real(0), Real(3)}, " nan"},
        {"string_format", {Real(-1.5), Real(-3), Real(-2)}, "-2"},
        {"string", {Real(3)}, "3"},
        {"string", {Real(2.5)}, "2.50"},
        {"string", {Real(-0.001)}, "-0.00"},
        {"string", {Int64(-7)}, "-7"},
        {"string", {Kind(VALUE_UNDEFINED)}, "undefined"},
        {"string", {}, "undefined"},
        {"chr", {Real(233)}, E_ACUTE},
        {"chr", {Real(0x1F600)}, GRIN},
        {"chr", {Real(65)}, "A"},
        {"chr", {Real(0)}, ""},
        {"chr", {Real(-1)}, "\x7f"},
        {"chr", {Real(-128)}, ""},
        {"ansi_char", {Real(233)}, "\xe9"},
        {"ansi_char", {Real(0x141)}, "A"},
        {"ansi_char", {Real(0)}, ""},
        {"string_set_byte_at", {Str("abc"), Real(2), Real(0x5A)}, "aZc"},
        {"string_set_byte_at", {Str("abc"), Real(2), Real(0)}, "a"},
        {"string_set_byte_at", {Str("abc"), Real(1), Real(0x141)}, "Abc"},
        {"string_lower", {Str("ABC d" E_ACUTE "F")}, "abc d" E_ACUTE "f"},
        {"string_upper", {Str("abc")}, "ABC"},
    };
    for (const TextCase& c : cases)
    {
        const RowCalled called = CallRow(c.row, c.args);
        // The error is checked apart from the text, since several cases expect an empty text and a
        // row that raised could otherwise pass for one of them.
        EXPECT_EQ(called.error, "") << c.row;
        EXPECT_EQ(TextOf(called), c.text) << c.row << " " << c.text;
    }
}

TEST(MathStringRows, NumberResults)
{
    // string_pos_ext looks only behind its start: EURO from 2 in "a", EURO, "b", EURO is found at
    // 4, not 2. string_last_pos_ext looks backwards from one past its start, so "a" in "banana"
    // from 3 gives 4. string_count counts overlapping matches, three of "aa" in "aaaa", and
    // string_byte_at clamps its position, so 9 on "abc" reads the "c", 99.
    const NumberCase cases[] = {
        {"string_length", {Str("h" E_ACUTE "llo")}, 5},
        {"string_byte_length", {Str("h" E_ACUTE "llo")}, 6},
        {"string_length", {Str(EURO GRIN E_ACUTE)}, 3},
        {"string_byte_length", {Str(EURO GRIN E_ACUTE)}, 9},
        {"string_length", {Real(-2.5)}, 5},
        {"ord", {Str(EURO)}, 0x20AC},
        {"ord", {Str(GRIN "x")}, 0x1F600},
        {"ord", {Str("")}, 0},
        {"string_ord_at", {Str("abc"), Real(0)}, 97},
        {"string_ord_at", {Str("abc"), Real(4)}, -1},
        {"string_ord_at", {Str("a" EURO GRIN), Real(3)}, 0x1F600},
        {"string_ord_at", {Str(""), Real(1)}, -1},
        {"string_pos", {Str(""), Str("abc")}, 0},
        {"string_pos", {Str(EURO), Str("a" EURO "b" EURO)}, 2},
        {"string_pos", {Str(GRIN "b"), Str("a" GRIN "b")}, 2},
        {"string_pos", {Str("x"), Str("")}, 0},
        {"string_pos_ext", {Str(""), Str("abc"), Real(1)}, 2},
        {"string_pos_ext", {Str("b"), Str("abc"), Real(-1)}, 0},
        {"string_pos_ext", {Str(EURO), Str("a" EURO "b" EURO), Real(2)}, 4},
        {"string_pos_ext", {Str(EURO), Str("a" EURO "b" EURO), Real(4)}, 0},
        {"string_pos_ext", {Str("a"), Str("abc"), Real(0)}, 1},
        {"string_last_pos", {Str("a"), Str("banana")}, 6},
        {"string_last_pos", {Str(EURO), Str("a" EURO "b" EURO)}, 4},
        {"string_last_pos", {Str(""), Str("ab" GRIN)}, 3},
        {"string_last_pos", {Str("a"), Str("")}, 0},
        {"string_last_pos", {Str("x"), Str("abc")}, 0},
        {"string_last_pos_ext", {Str("a"), Str("banana"), Real(3)}, 4},
        {"string_last_pos_ext", {Str("abcd"), Str("ab"), Real(5)}, 0},
        {"string_last_pos_ext", {Str(EURO), Str("a" EURO "b" EURO), Real(2)}, 2},
        {"string_last_pos_ext", {Str(""), Str("abc"), Real(1)}, 2},
        {"string_last_pos_ext", {Str("a"), Str("banana"), Real(-1)}, 0},
        {"string_byte_at", {Str(""), Real(1)}, 0},
        {"string_byte_at", {Str("abc"), Real(9)}, 99},
        {"string_byte_at", {Str("abc"), Real(-5)}, 97},
        {"string_byte_at", {Str(E_ACUTE), Real(2)}, 0xA9},
        {"string_count", {Str("aa"), Str("aaaa")}, 3},
        {"string_count", {Str(E_ACUTE), Str(E_ACUTE E_ACUTE)}, 2},
        {"string_count", {Str(""), Str("a" EURO "c")}, 3},
        {"string_count", {Str("a"), Str("")}, 0},
        {"string_count", {Str(GRIN GRIN), Str(GRIN GRIN GRIN)}, 2},
        {"real", {Str("12.5")}, 12.5},
        {"real", {Int32(7)}, 7},
    };
    // The comparison is exact, so a new case needs a value that a double holds without rounding,
    // as 12.5 does.
    for (const NumberCase& c : cases)
        EXPECT_EQ(Num(c.row, c.args), c.number) << c.row;

    // The functions are also called directly, which brings in a null text. It gives 0, while
    // position 0 on a real text is clamped to the first byte.
    EXPECT_EQ(QXKSC_StringByteAt("abc", 0), 97);
    EXPECT_EQ(QXKSC_StringByteAt(nullptr, 1), 0);
    EXPECT_EQ(QXKSC_ord(EURO), 0x20ACu);
    EXPECT_EQ(QXKSC_ord(nullptr), 0u);
    char* text = QXKSC_string(Real(0.5).v);
    EXPECT_STREQ(text, "0.50");
    // The text returned belongs to the caller and goes back through QXFree. EXPECT_STREQ does not
    // leave the test on a mismatch, so this line is reached either way.
    QXFree(text);
}

TEST(MathStringRows, Errors)
{
    // string_set_byte_at accepts positions from 1 to the byte length and raises outside them,
    // unlike string_byte_at, which clamps. On "abc" both 0 and 4 fail, and an empty text has no
    // valid position.
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {"string_set_byte_at",
         {Str("abc"), Real(0), Real(65)},
         "string_set_byte_at : index beyond end of string"},
        {"string_set_byte_at",
         {Str("abc"), Real(4), Real(65)},
         "string_set_byte_at : index beyond end of string"},
        {"string_set_byte_at",
         {Str(""), Real(1), Real(65)},
         "string_set_byte_at : index beyond end of string"},
        {"real", {Str("abc")}, "unable to convert string \"abc\" to number"},
        // A missing argument reads as undefined.
        {"string_length",
         {},
         "string_length argument 1 incorrect type (undefined) expecting a String (QXGS)"},
        {"string_copy",
         {Str("abc"), Real(1)},
         "string_copy argument 3 incorrect type (undefined) expecting a Number (QXGI32)"},
        {"string_pos",
         {Kind(VALUE_ARRAY), Str("a")},
         "string_pos argument 1 incorrect type (array) expecting a String (QXGS)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOfRow(c.row, c.args), c.error) << c.row;
}

// Rows whose result would pass the size limit raise before they allocate anything.
TEST(MathStringRows, ResultsPastTheLimitRaiseAtOnce)
{
    // Two bytes times 2^30 is 2^31, one more than a signed 32-bit length can hold. The row has to
    // work the size out in a wider type, or the product would wrap and slip under the limit.
    EXPECT_EQ(ErrorOfRow("string_repeat", {Str("ab"), Real(1 << 30)}), "string_repeat: result too long");
    // The width alone still fits 32 bits here; the point and five decimals on top of 2147483646
    // carry it past. The next check does the same from the side of the decimals.
    EXPECT_EQ(ErrorOfRow("string_format", {Real(1), Real(2147483646.0), Real(5)}),
              "string_format: result too long");
    EXPECT_EQ(ErrorOfRow("string_format", {Real(1), Real(0), Real(2147483647.0)}),
              "string_format: result too long");
    // The input is only 1 MiB, so the text itself is within the limit and it is the growth that
    // has to be foreseen: 314572800 bytes against 268435456.
    const std::string many(1 << 20, 'a');
    const std::string wide(300, 'w'); // 2^20 x 300 bytes is past 256 MiB
    EXPECT_EQ(ErrorOfRow("string_replace_all", {Str(many.c_str()), Str("a"), Str(wide.c_str())}),
              "string_replace_all: result too long");
    // The limit is the setting's: lowered, a small repeat passes it.
    const int64_t saved = g_MaxDecompressedSize.load();
    // The setting is global to the process, which is why the old value is kept and put back at the
    // end of the test; otherwise later tests would run with ten bytes.
    g_MaxDecompressedSize = 10;
    // Six and five bytes make 11, one past the limit.
    EXPECT_EQ(ErrorOfRow("string_insert", {Str("abcdef"), Str("ghijk"), Real(1)}),
              "string_insert: result too long");
    // Exactly ten bytes still pass, so the limit itself is an allowed size.
    EXPECT_EQ(RowText("string_repeat", {Str("ab"), Real(5)}), "ababababab");
    EXPECT_EQ(ErrorOfRow("string_upper", {Str("abcdefghijk")}), "string_upper: result too long");
    g_MaxDecompressedSize = saved;
}

TEST(MathStringRows, CaseRowsMapAsciiAndKeepTheProcessLocale)
{
    // With a null second argument setlocale only reports. The name is copied into a string because
    // the buffer it returns may be overwritten by a later call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Besides ASCII the text holds letters with case partners, two characters without case, and
    // the dotted and dotless i, whose partners can have a different byte length. A row that
    // assumed equal lengths would spoil the text around them.
    const std::string mixed =
        "Hello W" E_ACUTE "RLD \xc3\x80\xc3\xa0 " EURO GRIN " \xce\xa3\xcf\x83 \xc4\xb0\xc4\xb1";
    const std::string lower = RowText("string_lower", {Str(mixed.c_str())});
    const std::string upper = RowText("string_upper", {Str(mixed.c_str())});
    // Only the leading ASCII part is pinned letter by letter. For the rest the test asks that the
    // result is still valid UTF-8, so it does not depend on which accented letters get mapped.
    EXPECT_EQ(lower.substr(0, 7), "hello w");
    EXPECT_EQ(upper.substr(0, 7), "HELLO W");
    EXPECT_TRUE(IsValidUtf8(lower)) << lower;
    EXPECT_TRUE(IsValidUtf8(upper)) << upper;
    // Neither character has a case, so the pair has to come through side by side and unchanged.
    EXPECT_NE(lower.find(EURO GRIN), std::string::npos);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    // A malformed character is mapped by its code point and written re-encoded.
    EXPECT_EQ(RowText("string_lower", {ExactStr("\xc1\x81")}), "a");
    // C1 A1 decodes to 0x40 + 0x21 = 0x61, an "a" in two bytes, so the result is the one-byte "A".
    EXPECT_EQ(RowText("string_upper", {ExactStr("\xc1\xa1")}), "A");
}

// Texts whose bytes are not well formed go through every string row in every text position;
// the rows read them as the lead bytes say and never past the terminator.
TEST(MathStringRows, MalformedTextsThroughEveryRow)
{
    using Arguments = std::function<std::vector<TestValue>(const TestValue& text, int n)>;
    // Each entry builds the arguments for one row from the text under test and a number `n`.
    // Entries that leave `n` unnamed are simply called again with the same arguments.
    const struct
    {
        const char* row;
        Arguments args;
    } rows[] = {
        {"string_length", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_byte_length", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"ord", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_lower", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_upper", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_letters", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_digits", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_lettersdigits", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_hash_to_newline", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string", [](const TestValue& t, int) { return std::vector<TestValue>{t}; }},
        {"string_format",
         [](const TestValue& t, int n) {
             // `n` serves as width and as decimals, so negative values reach the row as well;
             // given a text, the row has to ignore both.
             return std::vector<TestValue>{t, Real(n), Real(n)};
         }},
        {"string_pos",
         [](const TestValue& t, int) {
             // Needle and text are the same value, so the comparison runs right up to the
             // terminator, where a broken last character is most likely to lead past the end.
             return std::vector<TestValue>{t, t};
         }},
        {"string_pos",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{Str("zq"), t};
         }},
        {"string_pos",
         [](const TestValue& t, int) {
             // Here only the needle is malformed, and it may be longer than the two-byte text it
             // is sought in.
             return std::vector<TestValue>{t, Str("za")};
         }},
        {"string_pos_ext",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, t, Real(n)};
         }},
        {"string_pos_ext",
         [](const TestValue& t, int n) {
             // An empty needle leaves only the walk over characters to the start position,
             // including starts beyond the last character.
             return std::vector<TestValue>{Str(""), t, Real(n)};
         }},
        {"string_last_pos",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{t, t};
         }},
        {"string_last_pos",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{Str("b"), t};
         }},
        {"string_last_pos_ext",
         [](const TestValue& t, int n) {
             // The backward search has to find where characters begin in a text whose continuation
             // bytes may be missing or stray.
             return std::vector<TestValue>{t, t, Real(n)};
         }},
        {"string_last_pos_ext",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{Str("q"), t, Real(n)};
         }},
        {"string_copy",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n), Real(2)};
         }},
        {"string_char_at",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n)};
         }},
        {"string_ord_at",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n)};
         }},
        {"string_byte_at",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n)};
         }},
        {"string_delete",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n), Real(1)};
         }},
        {"string_delete",
         [](const TestValue& t, int n) {
             // The start stays at the first character while the count grows, so the deletion runs
             // past the end of short texts.
             return std::vector<TestValue>{t, Real(1), Real(n)};
         }},
        {"string_insert",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, t, Real(n)};
         }},
        {"string_repeat",
         [](const TestValue& t, int n) {
             return std::vector<TestValue>{t, Real(n)};
         }},
        {"string_replace",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{t, t, t};
         }},
        {"string_replace_all",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{t, Str("b"), t};
         }},
        {"string_replace_all",
         [](const TestValue& t, int) {
             // The malformed text is the pattern and the searched text is well formed, the reverse
             // of the entry above.
             return std::vector<TestValue>{Str("abcabc"), t, Str("-")};
         }},
        {"string_count",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{t, t};
         }},
        {"string_count",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{Str("b"), t};
         }},
        {"string_count",
         [](const TestValue& t, int) {
             return std::vector<TestValue>{t, Str("qqq")};
         }},
    };
    for (const MalformedText& text : MalformedTexts())
    {
        // One value serves all the calls for this text, and its block is exactly as long as the
        // bytes, so an overread in whichever row is reported.
        const TestValue value = ExactStr(text.bytes);
        for (const auto& row : rows)
            for (int n = -1; n <= 6; ++n)
                EXPECT_EQ(ErrorOfRow(row.row, row.args(value, n)), "")
                    << text.what << " " << row.row << " " << n;
        // Positions 0 and size + 1 are out of range and raise, so neither result nor error is
        // compared; the calls are made for the memory they touch. The checks below still use
        // `value`, so the row must write to a copy.
        for (int n = 0; n <= int(text.bytes.size()) + 1; ++n)
            CallRow("string_set_byte_at", {value, Real(n), Real('x')});

        // The characters are those the lead bytes give.
        const int count = int(text.characters.size());
        EXPECT_EQ(Num("string_length", {value}), count) << text.what;
        // This and the last-character check need `characters` to hold at least one entry, so a
        // malformed text with an empty list must not be added.
        EXPECT_EQ(Num("string_ord_at", {value, Real(1)}), text.characters[0]) << text.what;
        // The row returns the character re-encoded, not its original bytes, so the expected text
        // is built from the code point. C1 81 would have to match the single byte "A".
        EXPECT_EQ(RowText("string_char_at", {value, Real(count)}), Encoded(text.characters.back()))
            << text.what;
        EXPECT_EQ(Num("string_count", {value, value}), 1) << text.what;
        // An empty needle is found last at the final character, so the answer is the character
        // count again, this time from the backward search.
        EXPECT_EQ(Num("string_last_pos", {Str(""), value}), count) << text.what;
    }
}

#undef E_ACUTE
#undef EURO
#undef GRIN
