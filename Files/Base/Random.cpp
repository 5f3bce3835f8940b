// Placeholder generator; replaced by the engine generator.
#include "Files/Base/Random.h"

namespace
{
uint32_t s_state = 0x12345678u;
}

uint32_t QXRandom(int32_t n)
{
    s_state = s_state * 1664525u + 1013904223u;
    const uint32_t modulus = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    return modulus ? s_state % modulus : 0u;
}
