#include "Platform/CRC.h"

namespace
{
constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr uint32_t TableEntry(uint32_t index)
{
    uint32_t r = index;
    for (int bit = 0; bit < 8; ++bit)
        r = (r & 1u) ? (r >> 1) ^ kPolynomial : r >> 1;
    return r;
}

inline uint32_t Update(uint32_t r, uint8_t byte)
{
    return (r >> 8) ^ g_crcTable[(r ^ byte) & 0xFFu];
}

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = TableEntry(i);
    return table;
}
// Tables for eight bytes a step: entry i of table k is the register after byte i and k zero bytes.
// They give the same register as eight single-byte steps with no dependency between the lookups.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSlices()
{
    std::array<std::array<uint32_t, 256>, 8> slices{};
    for (uint32_t i = 0; i < 256; ++i)
        slices[0][i] = TableEntry(i);
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            slices[k][i] = (slices[k - 1][i] >> 8) ^ slices[0][slices[k - 1][i] & 0xFFu];
    return slices;
}
constexpr auto kSlices = MakeSlices();

// Eight bytes, least significant first, into the register.
uint32_t UpdateEight(uint32_t r, uint64_t bytes)
{
    const uint32_t low = uint32_t(bytes) ^ r;
    const uint32_t high = uint32_t(bytes >> 32);
    return kSlices[7][low & 0xFFu] ^ kSlices[6][(low >> 8) & 0xFFu] ^ kSlices[5][(low >> 16) & 0xFFu] ^
           kSlices[4][low >> 24] ^ kSlices[3][high & 0xFFu] ^ kSlices[2][(high >> 8) & 0xFFu] ^
           kSlices[1][(high >> 16) & 0xFFu] ^ kSlices[0][high >> 24];
}

uint32_t UpdateBytes(uint32_t r, const uint8_t* bytes, int length)
{
    int i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t eight = 0;
        for (int b = 0; b < 8; ++b)
            eight |= uint64_t(bytes[i + b]) << (8 * b);
        r = UpdateEight(r, eight);
    }
    for (; i < length; ++i)
        r = Update(r, bytes[i]);
    return r;
}
} // namespace

// Filled at compile time, so a hash taken before start-up's InitFastCRC is already right.
constinit std::array<uint32_t, 256> g_crcTable = MakeTable();
bool g_crcTableInitialised = false;

void InitFastCRC()
{
    // Built once: the second call (when a game starts) must not write under concurrent readers.
    if (g_crcTableInitialised) return;
    for (uint32_t i = 0; i < 256; ++i)
        g_crcTable[i] = TableEntry(i);
    g_crcTableInitialised = true;
}

bool CheckFastCRC()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        if (g_crcTable[i] != TableEntry(i)) return false;
    }
    return true;
}

uint32_t CalcCRC(const char* text)
{
    return CalcCRC(text, 0xFFFFFFFFu);
}

uint32_t CalcCRC(const char* text, uint32_t start)
{
    uint32_t r = start;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        r = Update(r, *p);
    return r;
}

uint32_t CalcCRC(const void* data, int length)
{
    return CalcCRC(data, length, 0xFFFFFFFFu);
}

uint32_t CalcCRC(const void* data, int length, uint32_t start)
{
    if (length <= 0) return start;
    return UpdateBytes(start, static_cast<const uint8_t*>(data), length);
}

uint32_t CalcCRC(int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    uint32_t r = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        r = Update(r, static_cast<uint8_t>(bits >> (8 * i)));
    return r;
}

uint32_t CalcCRC(uint64_t value)
{
    return UpdateEight(0xFFFFFFFFu, value);
}

uint32_t CalcCRC_string(const char* text)
{
    if (!text) return 0xFFFFFFFFu;
    return CalcCRC(text);
}
