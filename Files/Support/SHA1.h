#pragma once
// SHA-1 message digest (FIPS 180-1, RFC 3174).
#include <cstdint>

struct SHA1Context
{
    uint32_t Message_Digest[5];      // H0 to H4; the digest once SHA1Result succeeded
    uint32_t Length_Low;             // message length in bits, low word
    uint32_t Length_High;            // message length in bits, high word
    unsigned char Message_Block[64]; // the block being filled
    int32_t Message_Block_Index;     // bytes in Message_Block
    int32_t Computed;                // set once the padding has been added
    int32_t Corrupted;               // set by input after the result or by a length overflow
};

// Starts a digest: zero length, flags clear, the initial H0 to H4.
void SHA1Reset(SHA1Context* context);
// Appends `length` bytes (borrowed for the call). Input to a computed context corrupts it.
void SHA1Input(SHA1Context* context, const void* bytes, uint32_t length);
// Finishes the digest on the first call (later calls change nothing); the digest is
// Message_Digest. Gives 1, or 0 for a corrupted context.
int SHA1Result(SHA1Context* context);
