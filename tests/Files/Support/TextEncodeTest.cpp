/*
 * Checks percent-encoding, blanking of double quotes in place, and decoding of bytes XORed with
 * 0xFF. Ownership differs between them: an encoded text must be released with QXFree, while
 * decoded text sits in one of four reused buffers and is not freed here.
 */
#include <gtest/gtest.h>

#include "Files/Code/QXAlloc.h"
#include "Files/Support/TextEncode.h"

#include <set>
#include <string>

namespace
{
// The encoding as a string; "<null>" for a null result.
std::string UrlEncoded(const char* text)
{
    char* encoded = urlEncode(text);
    if (!encoded) return "<null>";
    std::string result = encoded;
    QXFree(encoded);
    return result;
}

// XOR with 0xFF undoes itself, so this builds input for DecodeString: 'a' (0x61) becomes 0x9E. A
// 0xFF byte would turn into a terminator and cut the input short, so the cases stop at 0xFE.
std::string Scrambled(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = char(uint8_t(c) ^ 0xFF);
    return out;
}
} // namespace

TEST(TextEncode, UrlEncode)
{
    // Bytes from 0x80 up are negative where char is signed, yet must still give two digits, as
    // 0xE9 gives %E9.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {nullptr, "<null>"},
        {"", "<null>"}, // an empty text gives null, not an empty copy
        {"abcXYZ0189", "abcXYZ0189"},
        {"-._~", "-._~"},
        {" ", "%20"},
        {"/", "%2F"},
        {"\xE9", "%E9"},
        {"\xFF\x01", "%FF%01"},
        {"a b/c?d=e&f%", "a%20b%2Fc%3Fd%3De%26f%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncoded(c.text), c.expected) << (c.text ? c.text : "null");
}

TEST(TextEncode, RemoveQuotesBlanksEveryDoubleQuoteInPlace)
{
    // A writable array, since the quotes are overwritten; each becomes one space, so the length
    // stays the same.
    char text[] = "say \"hi\" 'there'\"";
    EXPECT_EQ(RemoveQuotes(text), text);
    EXPECT_STREQ(text, "say  hi  'there' ");
    EXPECT_EQ(RemoveQuotes(nullptr), nullptr);
}

TEST(TextEncode, DecodeString)
{
    const struct
    {
        std::string plain;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"hello", "hello"},
        {"\x01\x7F\x80\xFE", "\x01\x7F\x80\xFE"},
        {std::string(4095, 'a'), std::string(4095, 'a')},
        {std::string(4096, 'b'), std::string(4095, 'b')}, // cut to the buffer less its terminator
        {std::string(10000, 'c'), std::string(4095, 'c')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(DecodeString(Scrambled(c.plain).c_str())), c.expected) << c.plain.size();
    EXPECT_EQ(DecodeString(nullptr), nullptr);
}

TEST(TextEncode, DecodeStringRotatesFourBuffers)
{
    const std::string one = Scrambled("one");
    char* first = DecodeString(one.c_str());
    std::set<char*> buffers = {first};
    for (int i = 0; i < 3; ++i)
        buffers.insert(DecodeString(Scrambled("x").c_str()));
    EXPECT_EQ(buffers.size(), 4u);
    EXPECT_STREQ(first, "one"); // untouched by the three calls after it
    // The fifth call wraps round to the first buffer, overwriting its text.
    EXPECT_EQ(DecodeString(one.c_str()), first);
}
