// The UTF-8 character helpers: lengths from the lead byte, no reading past the terminator.
#include <gtest/gtest.h>

#include "Files/Support/UTF8.h"

namespace
{
TEST(UTF8, ExtractCharJudgesTheLeadByteAndStopsAtTheTerminator)
{
    struct Case
    {
        const char* text;
        unsigned codePoint;
        long advance;
    } cases[] = {
        {"A", 'A', 1},
        {"\xc3\xa9", 0xE9, 2},
        {"\xe2\x82\xac", 0x20AC, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4},
        {"\xed\xa0\x80", 0xD800, 3}, // a lone surrogate is three bytes
        {"\xf8\x80\x80", 0x8000, 3}, // 0xF8 has bit 0x20: a three-byte lead, low four bits kept
        {"\xe2\x82", 0, 2},          // cut by the terminator: dropped, the cursor on the zero
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const char* cursor = c.text;
        EXPECT_EQ(utf8_extract_char(&cursor), c.codePoint) << c.text;
        EXPECT_EQ(cursor - c.text, c.advance) << c.text;
    }
}

TEST(UTF8, StrstrComparesCharacters)
{
    const char* text = "a\xc3\xa9z\xc3\xa9";
    EXPECT_EQ(utf8_strstr(text, "\xc3\xa9z"), text + 1);
    EXPECT_EQ(utf8_strstr(text, "z\xc3\xa9"), text + 3);
    EXPECT_EQ(utf8_strstr(text, "zz"), nullptr);
    EXPECT_EQ(utf8_strstr(text, ""), text);
    EXPECT_EQ(utf8_strstr("", ""), nullptr);
    EXPECT_EQ(utf8_strstr("ab", "abc"), nullptr);
}
} // namespace
