/*
 * Checks the CRC-32 routines, which return the running register without the final inversion. That
 * register can be passed back in as the start of the next piece, so the tests compare text, raw
 * bytes and integers with each other as well as with known values. The last checks run at compile
 * time and guard which overload a char pointer may reach.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/CRC.h"

namespace
{
struct TextCase
{
    const char* text;
    uint32_t expected; // register without the final inversion
};

TEST(CRC, TextsGiveTheRegisterBeforeInversion)
{
    // The usual published CRC is the inverse of the register: 0xCBF43926 becomes 0x340BC6D9. The
    // empty text leaves the start value, all ones.
    const TextCase cases[] = {
        {"123456789", ~0xCBF43926u},
        {"", 0xFFFFFFFFu},
        {"a", ~0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
    };
    for (const TextCase& c : cases)
    {
        EXPECT_EQ(CalcCRC_string(c.text), c.expected) << c.text;
        EXPECT_EQ(CalcCRC(c.text), c.expected) << c.text;
        // The cast to a void pointer selects the form with a length; a char pointer with an int
        // does not compile, as asserted at the end.
        EXPECT_EQ(CalcCRC(static_cast<const void*>(c.text), static_cast<int>(std::strlen(c.text))),
                  c.expected)
            << c.text;
    }
    EXPECT_EQ(CalcCRC_string(nullptr), 0xFFFFFFFFu);
}

TEST(CRC, HighBytesInTextsAreUnsigned)
{
    const unsigned char bytes[] = {0x80, 0xFF, 0x41};
    // Where char is signed, 0x80 would widen to -128 and upset the table step. The unsigned array
    // gives the reference.
    EXPECT_EQ(CalcCRC("\x80\xff\x41"), CalcCRC(bytes, 3));
}

TEST(CRC, EmptyOrNegativeLengthGivesTheStartRegister)
{
    const char data[] = "abc";
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 0), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), -7), 0xFFFFFFFFu);
    // With no bytes to take in, the caller's start value must come back unchanged, not the
    // default.
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), 0, 0x12345678u), 0x12345678u);
    EXPECT_EQ(CalcCRC(static_cast<const void*>(data), -1, 0x12345678u), 0x12345678u);
}

TEST(CRC, ChainingOverPiecesEqualsOneCall)
{
    const char* text = "123456789";
    const void* data = text;
    uint32_t whole = CalcCRC(data, 9);
    // Both ends are included, so an empty first piece and an empty second piece are covered too.
    for (int split = 0; split <= 9; ++split)
    {
        uint32_t first = CalcCRC(data, split);
        EXPECT_EQ(CalcCRC(text + split, 9 - split, first), whole) << split;
    }
    EXPECT_EQ(CalcCRC("6789", CalcCRC("12345")), whole);
}

// Runs of eight bytes take a table step of their own: it must give what byte-by-byte steps give.
TEST(CRC, LongRunsEqualByteByByteSteps)
{
    // The lengths up to 41 cover zero to five runs of eight, with each possible tail of 0 to 7
    // bytes.
    uint8_t bytes[41];
    for (int i = 0; i < 41; ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    for (int length = 0; length <= 41; ++length)
    {
        uint32_t stepwise = 0xFFFFFFFFu;
        // One byte per call can never fill a run of eight, so this path stays on the single steps.
        for (int i = 0; i < length; ++i)
            stepwise = CalcCRC(&bytes[i], 1, stepwise);
        EXPECT_EQ(CalcCRC(static_cast<const void*>(bytes), length), stepwise) << length;
    }
    uint64_t value = 0x0123456789ABCDEFull;
    EXPECT_EQ(CalcCRC(value), CalcCRC(static_cast<const void*>(&value), 8));
}

TEST(CRC, IntegersHashTheirLittleEndianBytes)
{
    const unsigned char four[] = {0x01, 0x02, 0x03, 0x04};
    const unsigned char ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char eight[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The lowest byte comes first: 0x04030201 is hashed as 01 02 03 04.
    EXPECT_EQ(CalcCRC(int32_t{0x04030201}), CalcCRC(four, 4));
    EXPECT_EQ(CalcCRC(int32_t{-1}), CalcCRC(ones, 4));
    EXPECT_EQ(CalcCRC(uint64_t{0x0807060504030201ull}), CalcCRC(eight, 8));
}

TEST(CRC, TableIsRightBeforeAndAfterInit)
{
    // Checked before this test makes any call to InitFastCRC.
    EXPECT_TRUE(CheckFastCRC());
    EXPECT_EQ(g_crcTable[1], 0x77073096u);
    EXPECT_EQ(g_crcTable[255], 0x2D02EF8Du);
    InitFastCRC();
    // A second call must leave the table right as well.
    InitFastCRC();
    EXPECT_TRUE(g_crcTableInitialised);
    EXPECT_TRUE(CheckFastCRC());
}

// A char pointer with an int length must not quietly become the text-and-start form.
template <typename Length> constexpr bool kCharPointerTakes = requires(const char* p, Length n)
{
    // Never executed: the constant is true only if this call would compile.
    CalcCRC(p, n);
};
// Otherwise a length such as 9 would be taken as the start register and the text read up to its
// terminator.
static_assert(!kCharPointerTakes<int>);
static_assert(!kCharPointerTakes<size_t>);
static_assert(kCharPointerTakes<uint32_t>);
} // namespace
