// Integer text, case changes, trimming, '#' line breaks, message hooks and the skeleton errors.
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace
{
TEST(TextUtils, ItoaInEveryRadix)
{
    struct Case
    {
        int value;
        int radix;
        const char* text;
    };
    // Negative numbers get a minus sign in each radix tried, not two's complement digits, and a
    // radix outside 2 to 36 leaves an empty text.
    const Case cases[] = {
        {255, 16, "ff"},
        {-255, 16, "-ff"},
        {0, 10, "0"},
        {123456789, 10, "123456789"},
        {-1, 10, "-1"},
        {35, 36, "z"},
        {5, 2, "101"},
        {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MIN, 2, "-10000000000000000000000000000000"},
        {INT_MIN, 16, "-80000000"},
        {7, 1, ""},
        {7, 37, ""},
        {7, 0, ""},
        {7, -10, ""},
    };
    for (const Case& c : cases)
    {
        // 34 fits the longest case: INT_MIN in radix 2 needs a sign, 32 digits and the terminator.
        char buffer[34];
        // The filler makes a result without a terminator show up as wrong.
        std::memset(buffer, '?', sizeof buffer);
        EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
    }
}

TEST(TextUtils, CaseChangesInPlace)
{
    // The last two bytes are an accented letter in UTF-8; the case changes touch ASCII letters and
    // leave these bytes as they are.
    char text[] = "Hello, World 42 \xC3\xA9";
    EXPECT_EQ(strlwr(text), text);
    EXPECT_STREQ(text, "hello, world 42 \xC3\xA9");
    EXPECT_EQ(strupr(text), text);
    EXPECT_STREQ(text, "HELLO, WORLD 42 \xC3\xA9");
    EXPECT_EQ(strlwr(nullptr), nullptr);
}

TEST(TextUtils, TrimDropsBlanksIncludingHighBytes)
{
    struct Case
    {
        const char* text;
        const char* trimmed;
    };
    // 0x01 and 0x1F are dropped from the front, but 0x7F at the end stays, and blanks between
    // words are kept.
    const Case cases[] = {
        {"\t  name \r\n", "name"},  {"name", "name"}, {"  inner  space  ", "inner  space"},
        {"\xC3\xA9t\xC3\xA9", "t"}, // the bytes of an accented letter count as blanks
        {"\x01\x1F!\x7F", "!\x7F"}, {"", ""},         {" \t\r\n", ""},
    };
    for (const Case& c : cases)
    {
        // Trim frees the text the pointer already holds, so it must start as null or as the result
        // of an earlier Trim.
        char* result = nullptr;
        Trim(&result, c.text);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, c.trimmed) << "from \"" << c.text << "\"";
        MemoryManager::Free(result);
    }
}

TEST(TextUtils, TrimReplacesAndFreesTheHeldText)
{
    char* result = nullptr;
    Trim(&result, " first ");
    EXPECT_STREQ(result, "first");
    Trim(&result, " second ");
    EXPECT_STREQ(result, "second");
    // Trimming the held text itself: the copy is made before the old text is freed.
    Trim(&result, result);
    EXPECT_STREQ(result, "second");
    Trim(&result, nullptr);
    EXPECT_EQ(result, nullptr);
}

// The destructor sets the flag to false and does not bring back an earlier value, so these objects
// must not be nested.
struct LayoutFlag
{
    explicit LayoutFlag(bool value) { g_isTarn = value; }
    ~LayoutFlag() { g_isTarn = false; }
};

TEST(TextUtils, ReplaceHashInOlderLayout)
{
    LayoutFlag older(false);
    struct Case
    {
        const char* text;
        const char* rewritten;
        int characters;
    };
    // The count is in characters of the rewritten text, not bytes: the row with an accented letter
    // and a euro sign has 9 bytes and counts 6. A backslash before '#' keeps the '#' and goes away
    // itself, so \## becomes '#' and a line break, 2 characters.
    const Case cases[] = {
        {"one#two", "one\ntwo", 7},
        {"a\\#b", "a#b", 3},
        {"\\##", "#\n", 2},
        {"#", "\n", 1},
        {"\\", "\\", 1},
        {"caf\xC3\xA9#\xE2\x82\xAC", "caf\xC3\xA9\n\xE2\x82\xAC", 6},
        {"", "", 0},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(String_Replace_Hash(text.data()), c.characters) << c.text;
        // The text may shrink in place while the std::string keeps its old length, so the
        // comparison stops at the terminator.
        EXPECT_STREQ(text.c_str(), c.rewritten) << c.text;
    }
    EXPECT_EQ(String_Replace_Hash(nullptr), 0);
}

TEST(TextUtils, ReplaceHashInNewerLayoutOnlyCounts)
{
    LayoutFlag newer(true);
    std::string text = "a#\\#\xC3\xA9";
    // Here the backslash is a character like the others: a, #, \, # and the two-byte letter make
    // 5.
    EXPECT_EQ(String_Replace_Hash(text.data()), 5);
    EXPECT_EQ(text, "a#\\#\xC3\xA9");
}

std::string g_shown;
void RecordMessage(const char* text)
{
    g_shown = text;
}
void RecordAsync(const char* title, const char* text, int id)
{
    g_shown = std::string(title) + "|" + text + "|" + std::to_string(id);
}
void RecordLogin(const char* user, const char* password, int id)
{
    g_shown = std::string(user) + "|" + password + "|" + std::to_string(id);
}

TEST(TextUtils, MessagesGoToTheHooksOrOneLineOnStandardError)
{
    ::testing::internal::CaptureStderr();
    ShowMessage("plain");
    showMessage("Title", "async", 3);
    loginDialogAsync("user", "secret", 4);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The password must not reach standard error, though the user name does.
    EXPECT_EQ(printed.find("secret"), std::string::npos);
    EXPECT_NE(printed.find("plain\n"), std::string::npos);
    EXPECT_NE(printed.find("async"), std::string::npos);
    EXPECT_NE(printed.find("user"), std::string::npos);

    ScopedOverride messages(g_MessageHooks, MessageHooks{&RecordMessage, &RecordAsync, &RecordLogin});
    ::testing::internal::CaptureStderr();
    // StringToFont reports through the same kind of hook as ShowMessage, and g_shown keeps the
    // latest call.
    StringToFont("x", 0);
    EXPECT_EQ(g_shown, "StringToFont() not implemented yet");
    showMessage("Title", "async", 3);
    EXPECT_EQ(g_shown, "Title|async|3");
    loginDialogAsync("user", "secret", 4);
    EXPECT_EQ(g_shown, "user|secret|4");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(TextUtils, SpineErrorsArePrintedKeptAndCounted)
{
    // The count runs on for the whole program, so the test measures the difference.
    const int before = g_totalSpineErrors;
    ::testing::internal::CaptureStdout();
    ReportSpineError("bad bone");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Spine Error:bad bone\n");
    EXPECT_STREQ(g_lastSpineError, "bad bone");

    const std::string longText(2000, 'e');
    g_fInhibitDefaultOutput = true;
    ReportSpineError(longText.c_str());
    g_fInhibitDefaultOutput = false;
    // 2000 characters are cut to 1023; inhibiting standard output does not stop the error from
    // being kept and counted.
    EXPECT_EQ(std::string(g_lastSpineError), longText.substr(0, 1023));
    EXPECT_EQ(g_totalSpineErrors, before + 2);
}
} // namespace
