// The hash and encoding rows: the standard digest vectors, the 16-bit unit form, Base64's cut
// and partial groups, and files looked for in the save area before the bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/FileAreaTest.h"
#include "support/RowCall.h"

TEST(HashRows, StandardDigestsOfTexts)
{
    const struct
    {
        const char* row;
        const char* text;
        const char* digest;
    } cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "a", "0cc175b9c0f1b6a831c399e269772661"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md5_string_utf8", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"md5_string_utf8",
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // The unicode flavour: 16-bit units, little-endian; above U+FFFF the low half, then the
        // high half (U+1F600 is 00 F6 01 00, not a surrogate pair).
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"md5_string_unicode", "\xF0\x9F\x98\x80", "3a027bf5e5541e10f98dc576cc42b991"},
        {"sha1_string_unicode", "\xF0\x9F\x98\x80", "c7caa935d2910f33488d8a17bd12be06d29cee1c"},
        {"md5_string_unicode", "\xC3\xA9", "ed71e8ffd3d8c47c1a2e22c53cd384aa"},
        {"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
        // A lead byte whose character the end cuts ends the text there.
        {"md5_string_unicode", "abc\xF0", "ce1473cf80c6b3fda8e3dfc006adc315"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowText(c.row, {Str(c.text)}), c.digest) << c.row << " " << c.text;
    // A number is hashed as its text.
    EXPECT_EQ(RowText("md5_string_utf8", {Real(12)}), "c20ad4d76fe97759aa27a0c99bff6710");
    EXPECT_EQ(ErrorOfRow("sha1_string_utf8", {ArrayOf({})}).find("expecting a String") != std::string::npos,
              true);
}

TEST(HashRows, Base64)
{
    const struct
    {
        const char* row;
        TestValue argument;
        const char* result;
    } cases[] = {
        {"base64_encode", Str(""), ""},
        {"base64_encode", Str("a"), "YQ=="},
        {"base64_encode", Str("ab"), "YWI="},
        {"base64_encode", Str("abc"), "YWJj"},
        {"base64_encode", Str("hello world"), "aGVsbG8gd29ybGQ="},
        {"base64_encode", Real(12), "MTI="},
        {"base64_decode", Str("aGVsbG8gd29ybGQ="), "hello world"},
        {"base64_decode", Str("YQBi"), "a"},  // 61 00 62: cut at the zero byte
        {"base64_decode", Str("YW-Jj"), "a"}, // stops at '-'; the partial group still yields
        {"base64_decode", Str("YWJj=YWJj"), "abc"},
        {"base64_decode", Str("!!!!"), ""},
        {"base64_decode", Str("YWI"), "ab"},
        {"base64_decode", Str(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowText(c.row, {c.argument}), c.result) << c.row << " " << c.result;
}

namespace
{
class HashFiles : public FileAreaTest
{
};
} // namespace

TEST_F(HashFiles, SaveAreaBeforeBundle)
{
    const char* bundleMD5 = "d78b2b60c20d165054418742322f0a56";
    m_bundle.WriteFile("data.txt", "bundle bytes");
    EXPECT_EQ(RowText("md5_file", {Str("data.txt")}), bundleMD5);
    EXPECT_EQ(RowText("sha1_file", {Str("data.txt")}), "d7cbf4fff2a90ee4b7670e7cf23529b60abee24b");

    m_save.WriteFile("data.txt", "save bytes");
    EXPECT_EQ(RowText("md5_file", {Str("data.txt")}), "26f70d411e81c0d89c276cfac85ecee8");

    // In neither area, a folder, a name that leaves the area: the empty text.
    std::filesystem::create_directory(m_save / "folder");
    std::filesystem::create_directory(m_bundle / "bfolder");
    for (const char* name : {"missing.txt", "folder", "bfolder", "../x", "../data.txt"})
    {
        EXPECT_EQ(RowText("md5_file", {Str(name)}), "") << name;
        EXPECT_EQ(RowText("sha1_file", {Str(name)}), "") << name;
    }
}

TEST_F(HashFiles, LargeFilesStreamFromTheSaveArea)
{
    std::string big(5 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + 3) % 256);
    m_save.WriteFile("big.bin", big);
    m_bundle.WriteFile("bundlebig.bin", big);
    EXPECT_EQ(RowText("md5_file", {Str("big.bin")}), "63bec261d86f757c37ac715930f80850");
    EXPECT_EQ(RowText("sha1_file", {Str("big.bin")}), "548e2a0659c9f5d8e24ba4696bbbed93c8750480");
    EXPECT_EQ(RowText("md5_file", {Str("bundlebig.bin")}), "63bec261d86f757c37ac715930f80850");
}
