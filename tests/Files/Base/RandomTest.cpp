/*
 * Pins down the random number generator and the two text widening helpers by exact values. The
 * generator's state is global, so each of its tests seeds it first, and derived draws are checked
 * against the words that plain draws give for the same seed. The text helpers return fresh memory,
 * which the tests free through MemoryManager.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Files/Base/Random.h"
#include "Platform/MemoryManager.h"

namespace
{
std::vector<uint32_t> Words(uint32_t seed, int count)
{
    InitRandom(seed);
    std::vector<uint32_t> words;
    for (int i = 0; i < count; ++i)
        words.push_back(QXRandom());
    return words;
}

TEST(Random, SeedsGiveTheKnownSequences)
{
    // Seed 10100 works out at 2161531300 + 2531011 = 2164062311, just above 2^31 = 2147483648,
    // which is how it comes to have bit 31 set.
    const struct
    {
        uint32_t seed;
        std::vector<uint32_t> words;
    } cases[] = {
        {0, {0xCF0C5FEC, 0xE6E40FCE, 0x4D8D590E}},
        {1, {0xAE0B7C02, 0x97CDD7C5, 0x851854DD}},
        // seed x 214013 + 2531011 has bit 31 set: the first state word keeps the sign's ones.
        {10100, {0xF2D10544, 0xBB187BFC, 0x13FD7E4A}},
        {0xFFFFFFFF, {0x012963B2, 0xD56008E0, 0xA3ED13C4}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Words(c.seed, 3), c.words) << c.seed;
        EXPECT_EQ(g_nRandSeed, c.seed);
    }
}

TEST(Random, IndexRunsDownwardsAndReseedingRepeats)
{
    EXPECT_EQ(InitRandom(7), 7u);
    EXPECT_EQ(g_RndIndex, 0);
    QXRandom();
    // The first draw steps back from 0 to 15, so the state is a ring of sixteen words.
    EXPECT_EQ(g_RndIndex, 15);
    // Forty draws wrap the index more than twice; the same seed repeats them exactly.
    EXPECT_EQ(Words(7, 40), Words(7, 40));
}

TEST(Random, DerivedDrawsScaleTheNextWord)
{
    InitRandom(0);
    // The first word for seed 0, 0xCF0C5FEC, divided by 2^32.
    EXPECT_DOUBLE_EQ(fQXRandom(1), 0.8087825728580356);
    InitRandom(1);
    // Clears the top bit of the first word, 0xAE0B7C02, so the result is not negative; the next
    // two checks use the second and third words of seed 1.
    EXPECT_EQ(iQXRandom(), 0x2E0B7C02);
    EXPECT_DOUBLE_EQ(fQXRandom(10), 0x97CDD7C5 / 4294967296.0 * 10);
    // The magnitude of INT_MIN is 2^31, so the remainder keeps the low 31 bits: 0x851854DD gives
    // 0x051854DD.
    EXPECT_EQ(QXRandom(INT_MIN), static_cast<int32_t>(0x851854DDu & 0x7FFFFFFFu));
}

TEST(Random, ModulusUsesTheMagnitudeOfN)
{
    InitRandom(3);
    std::vector<int32_t> positive, negative;
    for (int i = 0; i < 200; ++i)
        positive.push_back(QXRandom(6));
    InitRandom(3);
    for (int i = 0; i < 200; ++i)
        negative.push_back(QXRandom(-6));
    EXPECT_EQ(positive, negative);
    for (int32_t v : positive)
    {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 5);
    }
}

TEST(Random, ZeroModulusDrawsAWordAndGivesZero)
{
    std::vector<uint32_t> words = Words(1, 2);
    InitRandom(1);
    EXPECT_EQ(QXRandom(0), 0);
    // The zero modulus used up the first word, so the plain draw gives the second.
    EXPECT_EQ(QXRandom(), words[1]);
}

// The two masks differ only in bit 2, which (z << 5) never has, so the older mask cannot
// change a draw.
TEST(Random, OlderMaskGivesTheSameWords)
{
    std::vector<uint32_t> current = Words(1, 20);
    ChangeToOldPoly(true);
    std::vector<uint32_t> older = Words(1, 20);
    // The switch is global and stays on until it is turned back.
    ChangeToOldPoly(false);
    EXPECT_EQ(current, older);
}

TEST(WideText, BytesWidenWithTheirSign)
{
    uint16_t* empty = ASCIIToUnicode("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    MemoryManager::Free(empty);

    uint16_t* wide = ASCIIToUnicode("A\x7f\x80\xff");
    ASSERT_NE(wide, nullptr);
    const uint16_t expected[] = {0x41, 0x7F, 0xFF80, 0xFFFF, 0};
    // sizeof takes in the closing zero, so the terminator is compared too.
    EXPECT_EQ(std::memcmp(wide, expected, sizeof expected), 0);

    char* back = UnicodeToASCII(wide);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "A\x7f\x80\xff");
    MemoryManager::Free(back);
    MemoryManager::Free(wide);

    EXPECT_EQ(ASCIIToUnicode(nullptr), nullptr);
    EXPECT_EQ(UnicodeToASCII(nullptr), nullptr);
}

TEST(WideText, NarrowingKeepsTheLowByte)
{
    const uint16_t text[] = {0x0141, 0x1234, 0x00E9, 0};
    char* narrow = UnicodeToASCII(text);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "A\x34\xe9");
    MemoryManager::Free(narrow);

    const uint16_t empty[] = {0};
    char* none = UnicodeToASCII(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], '\0');
    MemoryManager::Free(none);
}
} // namespace
