/*
 * Keeps a ring of sixteen words in s_state and advances it one step per draw: QXRandom() rewrites
 * the word at g_RndIndex, then the one below it, moves the index there and returns that second
 * word. The ranged, masked and real variants each take exactly one word from it, so mixing them
 * still consumes a single sequence. InitRandom replaces state and index together and leaves the
 * mask chosen by ChangeToOldPoly as it is. The text converters share nothing with the generator.
 */
#include "Files/Base/Random.h"

#include <array>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace
{
constexpr uint32_t kMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

using RandomState = std::array<uint32_t, 16>;

constexpr RandomState SeedState(uint32_t seed)
{
    RandomState words{};
    uint32_t x = seed * 214013u + 2531011u;
    // The first word shifts with the sign, so it can exceed 0xFFFF when x is negative.
    words[0] = static_cast<uint32_t>(static_cast<int32_t>(x) >> 16) & 0x7FFFFFFFu;
    // Each word grows from the previous one after its shift, not from the full 32-bit x. Seed 0
    // gives 2531011 >> 16 = 38, then (38 * 214013 + 2531011) >> 16 = 162.
    for (int i = 1; i < 16; ++i)
        words[i] = (words[i - 1] * 214013u + 2531011u) >> 16;
    return words;
}

// Seeded as by InitRandom(0) before the program runs, so an unseeded game repeats its draws.
constinit RandomState s_state = SeedState(0);
bool s_nRandomPoly = false;
} // namespace

uint32_t g_nRandSeed = 0;
int g_RndIndex = 0;

uint32_t InitRandom(uint32_t seed)
{
    g_nRandSeed = seed;
    s_state = SeedState(seed);
    g_RndIndex = 0;
    return seed;
}

void ChangeToOldPoly(bool flag)
{
    s_nRandomPoly = flag;
}

uint32_t QXRandom()
{
    // The index is a writable global, so it is masked here to keep the array access in range
    // whatever it holds.
    uint32_t i = static_cast<uint32_t>(g_RndIndex) & 15u;
    uint32_t a = s_state[i];
    uint32_t b = s_state[(i + 13) & 15u];
    uint32_t c = s_state[(i + 9) & 15u];
    c ^= c >> 11;
    uint32_t z = a ^ b ^ (a << 16) ^ (b << 15) ^ c;
    s_state[i] = z;
    uint32_t t = (z << 5) & (s_nRandomPoly ? kOldMask : kMask);
    // Unsigned wrap-around carries index 0 to 15.
    i = (i - 1) & 15u;
    g_RndIndex = static_cast<int>(i);
    uint32_t d = s_state[i];
    uint32_t result = ((a ^ b) << 18) ^ c ^ (c << 28) ^ t ^ d ^ (d << 2);
    s_state[i] = result;
    return result;
}

int32_t QXRandom(int32_t n)
{
    uint32_t word = QXRandom();
    // |n| in unsigned arithmetic: INT_MIN gives 2^31 instead of overflowing.
    uint32_t modulus = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (modulus == 0) return 0;
    return static_cast<int32_t>(word % modulus);
}

int32_t iQXRandom()
{
    return static_cast<int32_t>(QXRandom() & 0x7FFFFFFFu);
}

double fQXRandom(double x)
{
    return static_cast<double>(QXRandom()) * (1.0 / 4294967296.0) * x;
}

uint16_t* ASCIIToUnicode(const char* text)
{
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    auto* wide =
        static_cast<uint16_t*>(MemoryManager::Alloc((length + 1) * sizeof(uint16_t), __FILE__, __LINE__));
    if (!wide) return nullptr;
    for (size_t i = 0; i < length; ++i)
        wide[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(text[i])));
    wide[length] = 0;
    return wide;
}

char* UnicodeToASCII(const uint16_t* text)
{
    if (!text) return nullptr;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto* narrow = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    if (!narrow) return nullptr;
    for (size_t i = 0; i < length; ++i)
        narrow[i] = static_cast<char>(text[i] & 0xFFu);
    narrow[length] = 0;
    return narrow;
}
