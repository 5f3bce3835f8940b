// MD5 message digest (RFC 1321).
#include "Files/Support/MD5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// The sine table: floor(|sin(i + 1)| * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation of each step, by round (four per round, repeating).
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Building the word from shifts gives the same value on a host of either byte order and asks no
// alignment of `bytes`.
uint32_t ReadLittleEndian(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteLittleEndian(uint32_t word, unsigned char* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
}

void TransformBlock(uint32_t state[4], const unsigned char block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = ReadLittleEndian(block + 4 * i);
    Transform(state, words);
}
} // namespace

void Transform(uint32_t state[4], const uint32_t words[16])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step)
    {
        // Each round reads all sixteen block words once, in its own order. In round 1, steps 16,
        // 17 and 18 give (5 * step + 1) % 16 = 1, 6 and 11.
        const int round = step / 16;
        uint32_t mix;
        int word;
        switch (round)
        {
        case 0:
            mix = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mix = (d & b) | (~d & c);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mix = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            mix = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t sum = a + mix + kSine[step] + words[word];
        // The variables shift along by one before b changes, so c receives the old b and the
        // rotated sum is added to that same old b.
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, kShift[round][step % 4]);
    }
    // Adding to the previous state, instead of replacing it, chains the blocks: each result
    // depends on every block before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Init(MD5_CTX* context)
{
    if (!context) return;
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const void* bytes, uint32_t length)
{
    if (!context || !bytes || length == 0) return;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    // The fill level is derived from the bit count, not stored. After 70 bytes the count is 560,
    // and (560 >> 3) & 63 = 6 bytes wait in `input`.
    uint32_t filled = (context->count[0] >> 3) & 63;

    // `length << 3` loses the top three bits of `length`, which `length >> 29` adds to the high
    // word below. The sum wrapped if it came out smaller than before, hence the carry.
    const uint32_t lowBits = context->count[0] + (length << 3);
    if (lowBits < context->count[0]) ++context->count[1];
    context->count[0] = lowBits;
    context->count[1] += length >> 29;

    while (length > 0)
    {
        const uint32_t take = std::min<uint32_t>(64 - filled, length);
        std::memcpy(context->input + filled, in, take);
        filled += take;
        in += take;
        length -= take;
        if (filled == 64)
        {
            TransformBlock(context->state, context->input);
            filled = 0;
        }
    }
}

void MD5Final(MD5_CTX* context)
{
    if (!context) return;
    unsigned char bitCount[8];
    // The length is saved before padding, because the MD5Update calls below also raise `count`.
    WriteLittleEndian(context->count[0], bitCount);
    WriteLittleEndian(context->count[1], bitCount + 4);

    static constexpr unsigned char kPadding[64] = {0x80};
    const uint32_t filled = (context->count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, by 1 to 64 bytes: 10 waiting bytes take 46, and 56 take 64,
    // running into another block.
    MD5Update(context, kPadding, filled < 56 ? 56 - filled : 120 - filled);
    // These eight bytes complete the block, so MD5Update compresses it and `state` is final before
    // it is copied out.
    MD5Update(context, bitCount, 8);

    for (int i = 0; i < 4; ++i)
        WriteLittleEndian(context->state[i], context->digest + 4 * i);
}
