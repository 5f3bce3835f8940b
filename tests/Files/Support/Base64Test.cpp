#include <gtest/gtest.h>

#include "Files/Support/Base64.h"

#include <string>
#include <vector>

namespace
{
std::string Encode(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '?');
    base64_encode(bytes.data(), uint32_t(bytes.size()), out.data());
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// Decodes into `capacity` bytes of a buffer filled with '#', and returns the whole buffer.
std::string Decode(const char* text, size_t capacity, bool terminate)
{
    std::string out(capacity, '#');
    base64_decode(text, capacity, out.data(), terminate);
    return out;
}
} // namespace

TEST(Base64, Encoding)
{
    const struct
    {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},        {"a", "YQ=="},        {"ab", "YWI="},
        {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {std::string("\xFF\x00\xFE", 3), "/wD+"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64, DecodingNeverPassesTheCapacity)
{
    const struct
    {
        const char* text;
        size_t capacity;
        bool terminate;
        std::string expected; // the whole output buffer afterwards ('#' untouched)
    } cases[] = {
        {"YWJj", 5, true, std::string("abc\0#", 5)},
        {"YWJj", 4, true, "abc#"}, // the NUL never takes the last byte
        {"YWJj", 3, true, "abc"},
        {"YWJj", 2, false, "ab"},
        {"YWJj", 0, true, ""},
        {"YQ", 4, false, "a###"},  // two characters without '=' give one byte
        {"YWI", 4, false, "ab##"}, // a final group of k characters gives k - 1 bytes
        {"Y", 4, false, "####"},
        {"YWI", 3, true, "ab#"},
        {"YWI", 2, true, "a#"}, // with terminate, a final group stops before the last byte
        {"YWJjZA==", 8, true, std::string("abcd\0###", 8)},
        {"YW Jj", 4, false, "a###"}, // decoding stops at the first invalid character
        {"YWJj*ZA", 6, false, "abc###"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.text, c.capacity, c.terminate), c.expected)
            << c.text << " capacity " << c.capacity << " terminate " << c.terminate;
    EXPECT_EQ(Decode(nullptr, 3, true), std::string("\0##", 3));
}

TEST(Base64, DecodedLength)
{
    const struct
    {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},         {"YWJj", 3}, {"YQ==", 1}, {"YWJjZA", 4},
        {"YWJjZA==", 4}, {"YWI=", 2}, {"Y", 0},    {"*WJjYQ", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64_decoded_length(c.text), c.length) << c.text;
    EXPECT_EQ(base64_decoded_length(nullptr), 0);
    EXPECT_EQ(base64_chars_find(0), 64);
    EXPECT_EQ(base64_chars_find('='), -1);
    EXPECT_EQ(base64_chars_find(200), -1);
}

TEST(Base64, RoundTripsEveryLength)
{
    std::string bytes;
    for (int n = 0; n < 50; ++n)
    {
        const std::string text = Encode(bytes);
        const int length = base64_decoded_length(text.c_str());
        ASSERT_EQ(length, n);
        std::string back(size_t(length) + 2, '#');
        base64_decode(text.c_str(), back.size(), back.data(), true);
        EXPECT_EQ(back.substr(0, size_t(n)), bytes);
        EXPECT_EQ(back[size_t(n)], '\0');
        bytes += char(n * 37 + 11);
    }
}
