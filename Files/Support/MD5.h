#pragma once
// MD5 message digest (RFC 1321).
#include <cstdint>

struct MD5_CTX
{
    uint32_t count[2];        // message length in bits: low word, high word
    uint32_t state[4];        // A, B, C, D
    unsigned char input[64];  // the block being filled
    unsigned char digest[16]; // filled by MD5Final: A, B, C, D, each little-endian
};

// Starts a digest: zero length and the initial state.
void MD5Init(MD5_CTX* context);
// Appends `length` bytes (borrowed for the call), compressing every full 64-byte block.
void MD5Update(MD5_CTX* context, const void* bytes, uint32_t length);
// Pads the message and stores the 16-byte digest in context->digest. Feed nothing more afterwards.
void MD5Final(MD5_CTX* context);
// The compression function: folds one block of sixteen little-endian words into the state.
void Transform(uint32_t state[4], const uint32_t words[16]);
