// MD5 and SHA-1 against the published test vectors, split input and the corrupted state.
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
struct Vector
{
    const char* text;
    const char* md5;
    const char* sha1;
};
// The order matters: later tests use entry 0 as the empty text, entry 1 as "abc" and entry 3 as
// the 80-byte text, which is longer than one 64-byte block.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    // 56 bytes: the padding needs a second block.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
};

// Reads the finished digest, so MD5Final must have run on the context first.
std::string Md5Hex(const MD5_CTX& context)
{
    std::string hex;
    char pair[3];
    for (unsigned char byte : context.digest)
    {
        // Two digits with a leading zero keep the hex at a fixed 32 characters; the third byte of
        // the buffer is for the terminator.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

std::string Sha1Hex(const SHA1Context& context)
{
    std::string hex;
    char word[9];
    for (uint32_t h : context.Message_Digest)
    {
        // Each word is printed as a number, highest digit first, so the result does not depend on
        // how the machine orders its bytes.
        std::snprintf(word, sizeof word, "%08x", h);
        hex += word;
    }
    return hex;
}

// Feeds the text in two pieces. With the default second piece, a zero-length update follows the
// whole text and must not alter the digest.
std::string Md5Of(const std::string& first, const std::string& second = "")
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, first.data(), static_cast<uint32_t>(first.size()));
    MD5Update(&context, second.data(), static_cast<uint32_t>(second.size()));
    MD5Final(&context);
    return Md5Hex(context);
}

std::string Sha1Of(const std::string& first, const std::string& second = "")
{
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, first.data(), static_cast<uint32_t>(first.size()));
    SHA1Input(&context, second.data(), static_cast<uint32_t>(second.size()));
    // 1 means that the digest is valid; a corrupted context gives 0.
    EXPECT_EQ(SHA1Result(&context), 1);
    return Sha1Hex(context);
}

TEST(Digest, PublishedVectors)
{
    for (const Vector& v : kVectors)
    {
        EXPECT_EQ(Md5Of(v.text), v.md5) << '"' << v.text << '"';
        EXPECT_EQ(Sha1Of(v.text), v.sha1) << '"' << v.text << '"';
    }
}

TEST(Digest, InputSplitAtAnyByteGivesTheSameDigest)
{
    const std::string text = kVectors[3].text;
    // Both ends are included, so the first and then the second piece is empty, and the split at 64
    // falls exactly on a block border.
    for (size_t split = 0; split <= text.size(); ++split)
    {
        EXPECT_EQ(Md5Of(text.substr(0, split), text.substr(split)), kVectors[3].md5) << "split at " << split;
        EXPECT_EQ(Sha1Of(text.substr(0, split), text.substr(split)), kVectors[3].sha1)
            << "split at " << split;
    }
}

TEST(Digest, MillionBytesAcrossManyBlocks)
{
    // 1000000 / 64 is exactly 15625, so the data ends on a block border and the padding needs a
    // block of its own.
    const std::string a(1000000, 'a');
    EXPECT_EQ(Md5Of(a), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(Sha1Of(a), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Digest, Sha1InputAfterResultCorrupts)
{
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, "abc", 3);
    ASSERT_EQ(SHA1Result(&context), 1);
    ASSERT_EQ(SHA1Result(&context), 1); // a second result changes nothing
    EXPECT_EQ(Sha1Hex(context), kVectors[1].sha1);

    SHA1Input(&context, "", 0); // nothing to add is not an error
    EXPECT_EQ(SHA1Result(&context), 1);
    // A real byte after the result, unlike the empty input above, spoils the context, and the next
    // result reports 0.
    SHA1Input(&context, "d", 1);
    EXPECT_EQ(SHA1Result(&context), 0);

    // A reset clears the corrupted state as well, so the context works again and gives the digest
    // of the empty text.
    SHA1Reset(&context);
    EXPECT_EQ(SHA1Result(&context), 1);
    EXPECT_EQ(Sha1Hex(context), kVectors[0].sha1);
}
} // namespace
