// The UTF-8 character helpers: lengths from the lead byte, no reading past the terminator.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Files/Support/UTF8.h"
#include "Platform/MemoryManager.h"
#include "support/MalformedUtf8.h"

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

namespace
{
// A heap copy of exactly the text's bytes and its terminator, so the sanitizer sees a read past
// the terminator.
struct Exact
{
    std::unique_ptr<char[]> bytes;
    explicit Exact(std::string_view text) : bytes(new char[text.size() + 1])
    {
        std::memcpy(bytes.get(), text.data(), text.size());
        bytes[text.size()] = '\0';
    }
    char* get() const { return bytes.get(); }
};

std::string Encoded(unsigned codePoint)
{
    char out[4];
    char* end = out;
    utf8_add_char(&end, codePoint);
    return std::string(out, size_t(end - out));
}

std::string HeapText(char* text)
{
    std::string copy = text ? text : "<null>";
    MemoryManager::Free(text);
    return copy;
}

std::string Replaced(const char* text, const char* sought, const char* replacement, bool all,
                     uint64_t limit = 1 << 20)
{
    char* out = reinterpret_cast<char*>(1);
    const bool fits = StringReplace(out, text, sought, replacement, all, limit);
    EXPECT_EQ(fits, out != nullptr);
    return HeapText(out);
}
} // namespace

TEST(UTF8, AddCharWritesTheSizeCharSizeGivesAndRoundTrips)
{
    const struct
    {
        unsigned codePoint;
        const char* bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0x1FFFFF, "\xf7\xbf\xbf\xbf"},
        {0x3FFFFF, "\xf7\xbf\xbf\xbf"}, // bits above bit 20 are lost
    };
    for (const auto& c : cases)
    {
        const std::string bytes = Encoded(c.codePoint);
        EXPECT_EQ(bytes, c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(utf8_char_size(c.codePoint), int(bytes.size())) << std::hex << c.codePoint;
        if (c.codePoint <= 0x1FFFFF)
        {
            EXPECT_EQ(utf8_get_char(bytes.c_str()), c.codePoint);
        }
    }
}

TEST(UTF8, ComparisonsWorkOnCodePoints)
{
    EXPECT_EQ(utf8_strcmp("h\xc3\xa9llo", "h\xc3\xa9llo"), 0);
    EXPECT_EQ(utf8_strcmp("\xc3\xa9", "e"), 0xE9 - 'e');
    EXPECT_EQ(utf8_strcmp("ab", "abc"), -'c');
    EXPECT_EQ(utf8_strcmp("\xf0\x9f\x98\x80", "\xe2\x82\xac"), 0x1F600 - 0x20AC);
    // Only ASCII folds; the difference is of the unfolded code points.
    EXPECT_EQ(utf8_stricmp("HeLLo", "hello"), 0);
    EXPECT_EQ(utf8_stricmp("\xc3\x89", "\xc3\xa9"), 0xC9 - 0xE9);
    EXPECT_EQ(utf8_stricmp("B", "a"), 'B' - 'a');
    EXPECT_EQ(utf8_strncmp("\xe2\x82\xac"
                           "ab",
                           "\xe2\x82\xac"
                           "ax",
                           2),
              0);
    EXPECT_EQ(utf8_strncmp("\xe2\x82\xac"
                           "ab",
                           "\xe2\x82\xac"
                           "ax",
                           3),
              'b' - 'x');
    EXPECT_EQ(utf8_strncmp("a", "ab", 5), -'b');
    EXPECT_EQ(utf8_strncmp("a", "b", 0), 0);
}

TEST(UTF8, HelpersOverWellFormedTexts)
{
    const char* text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9";
    EXPECT_EQ(utf8_strlen(text), 5);
    EXPECT_EQ(utf8_strlen(nullptr), 0);
    EXPECT_EQ(utf8_strrchr(text, '\xe9', 'a'), text + 10); // code points compare: the last U+00E9
    const char* path = "a/b\\c";
    EXPECT_EQ(utf8_strrchr(path, '/', '\\'), path + 3);
    EXPECT_EQ(utf8_strrchr(path, '\0', 'x'), path + 5);
    EXPECT_EQ(utf8_strrchr(path, 'x', 'y'), nullptr);

    EXPECT_EQ(HeapText(UTF8ToASCII(text)), "a");
    EXPECT_EQ(UTF8ToASCII(""), nullptr);
    EXPECT_EQ(UTF8ToASCII(nullptr), nullptr);

    char* heap = nullptr;
    String_Add(heap, "ab");
    String_Add(heap, "\xc3\xa9");
    String_Add(heap, nullptr);
    EXPECT_STREQ(heap, "ab\xc3\xa9");
    String_Copy(heap, text, 1, 2);
    EXPECT_STREQ(heap, "\xc3\xa9\xe2\x82\xac");
    String_Copy(heap, text, 3, 10);
    EXPECT_STREQ(heap, "\xf0\x9f\x98\x80\xc3\xa9");
    String_Copy(heap, text, 5, 1);
    EXPECT_STREQ(heap, "");
    String_Copy(heap, text, 0, -3);
    EXPECT_STREQ(heap, "");
    MemoryManager::Free(heap);

    EXPECT_EQ(StringPos("\xe2\x82\xac", text), 2);
    EXPECT_EQ(StringPos("\xc3\xa9", text), 1);
    EXPECT_EQ(StringPos("", text), -1);
    EXPECT_EQ(StringPos("a", ""), -1);
    EXPECT_EQ(StringPos("\xc3\xa9x", text), -1);
}

TEST(UTF8, DeleteAndReplace)
{
    const struct
    {
        const char* text;
        int index, count;
        const char* after;
    } deletions[] = {
        {"h\xc3\xa9llo", 2, 1, "hllo"},
        {"h\xc3\xa9llo", 2, 10, "h"},
        {"h\xc3\xa9llo", 1, 5, ""},
        {"h\xc3\xa9llo", 0, 2, "h\xc3\xa9llo"},
        {"h\xc3\xa9llo", 6, 1, "h\xc3\xa9llo"},
        {"h\xc3\xa9llo", 2, 0, "h\xc3\xa9llo"},
        {"a\xe2\x82\xac\xf0\x9f\x98\x80z", 2, 1, "a\xf0\x9f\x98\x80z"},
        {"ab\xc1\x81z", 1, 1, "bAz"}, // the overlong 'A' after the cut is written back re-encoded
        {"ab\xc0\x80z", 1, 1, "b"},   // an overlong zero ends the text
    };
    for (const auto& d : deletions)
    {
        Exact text(d.text);
        Delete(text.get(), d.index, d.count);
        EXPECT_STREQ(text.get(), d.after) << d.text << " " << d.index << " " << d.count;
    }

    EXPECT_EQ(Replaced("aaa", "aa", "b", true), "ba");
    EXPECT_EQ(Replaced("aaa", "aa", "b", false), "ba");
    EXPECT_EQ(Replaced("abab", "b", "\xe2\x82\xac", true), "a\xe2\x82\xac"
                                                           "a\xe2\x82\xac");
    EXPECT_EQ(Replaced("abab", "b", "", false), "aab");
    EXPECT_EQ(Replaced("abc", "", "x", true), "abc");
    EXPECT_EQ(Replaced("abc", "zz", "x", true), "abc");
    // Occurrences start on characters: the second byte of the 'é' is no start.
    EXPECT_EQ(Replaced("\xc3\xa9\xa9", "\xa9", "x", true), "\xc3\xa9x");
    // The copied characters are re-encoded; the rest after a single replacement is not.
    EXPECT_EQ(Replaced("\xc1\x81-\xc1\x81", "-", "+", false), "A+\xc1\x81");
    // A sought text longer than the rest stops at the terminator.
    EXPECT_EQ(Replaced("ab", "bcdefgh", "x", true), "ab");
    // The result's length is counted first: one byte over the limit allocates nothing.
    EXPECT_EQ(Replaced("aaaa", "a", "bb", true, 8), "bbbbbbbb");
    EXPECT_EQ(Replaced("aaaa", "a", "bb", true, 7), "<null>");
}

// Texts whose bytes are not well formed, in exactly sized heap blocks: each helper reads them as
// the lead bytes say and never past the terminator.
TEST(UTF8, MalformedTextsReadAsTheLeadBytesSay)
{
    std::vector<MalformedText> cases = MalformedTexts();
    cases.push_back({"overlong zero ends the text",
                     std::string_view("a\xc0\x80"
                                      "b",
                                      4),
                     {'a'}});
    for (const auto& c : cases)
    {
        Exact text(c.bytes);
        const int count = int(c.characters.size());
        EXPECT_EQ(utf8_strlen(text.get()), count) << c.what;
        const char* cursor = text.get();
        for (unsigned expected : c.characters)
            EXPECT_EQ(utf8_extract_char(&cursor), expected) << c.what;
        EXPECT_EQ(utf8_extract_char(&cursor), 0u) << c.what;

        Exact copy(c.bytes);
        EXPECT_EQ(utf8_strcmp(text.get(), copy.get()), 0) << c.what;
        EXPECT_EQ(utf8_stricmp(text.get(), copy.get()), 0) << c.what;
        EXPECT_EQ(utf8_strncmp(text.get(), "zzzzzzzz", 100), int(c.characters[0]) - 'z') << c.what;
        EXPECT_EQ(utf8_strstr(text.get(), text.get()), text.get()) << c.what;
        EXPECT_EQ(StringPos(text.get(), text.get()), 0) << c.what;
        EXPECT_EQ(utf8_strstr(text.get(), "zzzzzzzzzz"), nullptr) << c.what;
        const char* end = utf8_strrchr(text.get(), '\0', '\0');
        ASSERT_NE(end, nullptr) << c.what;
        EXPECT_LE(end, text.get() + c.bytes.size()) << c.what;
        EXPECT_EQ(utf8_strrchr(text.get(), char(0x80), char(0xA9)), nullptr) << c.what;

        std::string ascii;
        for (unsigned character : c.characters)
            if (character < 0x80) ascii += char(character);
        char* asciiText = UTF8ToASCII(text.get());
        EXPECT_EQ(asciiText ? std::string(asciiText) : "", ascii) << c.what;
        MemoryManager::Free(asciiText);

        char* heap = nullptr;
        String_Copy(heap, text.get(), count - 1, 5);
        EXPECT_EQ(utf8_strlen(heap), 1) << c.what;
        String_Add(heap, text.get());
        MemoryManager::Free(heap);

        for (int index = 0; index <= count + 1; ++index)
        {
            Exact edited(c.bytes);
            Delete(edited.get(), index, 1);
            EXPECT_LE(std::strlen(edited.get()), c.bytes.size()) << c.what;
        }
        // Every copied character re-encoded: the result holds the same code points.
        std::string expected;
        for (unsigned character : c.characters)
            expected += Encoded(character);
        EXPECT_EQ(Replaced(text.get(), "\x01", "", true), expected) << c.what;
        EXPECT_EQ(Replaced(text.get(), text.get(), "=", false), "=") << c.what;
    }
}
