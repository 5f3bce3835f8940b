// SHA-1 message digest (FIPS 180-1, RFC 3174).
#include "Files/Support/SHA1.h"

#include <bit>

namespace
{
void SHA1ProcessMessageBlock(SHA1Context* context)
{
    static constexpr uint32_t kRoundConstant[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
    {
        const unsigned char* b = context->Message_Block + 4 * t;
        // The words are big-endian, and shifts build them the same way on any host.
        w[t] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    }
    // Each new word needs words 3, 8, 14 and 16 places back, so the schedule has to be filled in
    // ascending order.
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = context->Message_Digest[0], b = context->Message_Digest[1], c = context->Message_Digest[2],
             d = context->Message_Digest[3], e = context->Message_Digest[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        const uint32_t temp = std::rotl(a, 5) + f + e + w[t] + kRoundConstant[t / 20];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    context->Message_Digest[0] += a;
    context->Message_Digest[1] += b;
    context->Message_Digest[2] += c;
    context->Message_Digest[3] += d;
    context->Message_Digest[4] += e;
    // An empty block is left for the next byte. SHA1PadMessage also relies on this reset when the
    // padding needs a second block.
    context->Message_Block_Index = 0;
}

// 0x80, zeros up to 56 bytes modulo 64, then the bit length big-endian, high word first.
void SHA1PadMessage(SHA1Context* context)
{
    // A reference, not a copy: SHA1ProcessMessageBlock sets the index to 0, and the second loop
    // below must see that to fill a new block from its start.
    int32_t& index = context->Message_Block_Index;
    // There is room for this byte, since SHA1Input processes a block as soon as it holds 64 and so
    // leaves at most 63.
    context->Message_Block[index++] = 0x80;
    // The length needs the last 8 bytes. With 55 waiting bytes the index is now 56 and one block
    // is enough; with 56 it is 57, so this block is zero-filled and the length goes into another.
    if (index > 56)
    {
        while (index < 64)
            context->Message_Block[index++] = 0;
        SHA1ProcessMessageBlock(context);
    }
    while (index < 56)
        context->Message_Block[index++] = 0;
    for (int i = 0; i < 4; ++i)
    {
        context->Message_Block[56 + i] = static_cast<unsigned char>(context->Length_High >> (24 - 8 * i));
        context->Message_Block[60 + i] = static_cast<unsigned char>(context->Length_Low >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(context);
}
} // namespace

void SHA1Reset(SHA1Context* context)
{
    if (!context) return;
    context->Length_Low = 0;
    context->Length_High = 0;
    context->Message_Block_Index = 0;
    context->Computed = 0;
    context->Corrupted = 0;
    context->Message_Digest[0] = 0x67452301;
    context->Message_Digest[1] = 0xEFCDAB89;
    context->Message_Digest[2] = 0x98BADCFE;
    context->Message_Digest[3] = 0x10325476;
    context->Message_Digest[4] = 0xC3D2E1F0;
}

void SHA1Input(SHA1Context* context, const void* bytes, uint32_t length)
{
    if (!context || !bytes || length == 0) return;
    if (context->Computed || context->Corrupted)
    {
        // The padding is already part of the digest, so later bytes cannot be appended; the
        // context stays corrupted until SHA1Reset.
        context->Corrupted = 1;
        return;
    }
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (; length > 0 && !context->Corrupted; --length)
    {
        context->Message_Block[context->Message_Block_Index++] = *in++;
        context->Length_Low += 8;
        // The low word grows in steps of 8 and so lands exactly on 0 when it wraps, after 2^29
        // bytes, which carries into the high word.
        if (context->Length_Low == 0 && ++context->Length_High == 0) context->Corrupted = 1;
        if (context->Message_Block_Index == 64) SHA1ProcessMessageBlock(context);
    }
}

int SHA1Result(SHA1Context* context)
{
    if (!context || context->Corrupted) return 0;
    if (!context->Computed)
    {
        // Padding runs once only: a second pass would fold another block into the digest.
        SHA1PadMessage(context);
        context->Computed = 1;
    }
    return 1;
}
