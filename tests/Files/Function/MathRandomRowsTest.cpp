// The random rows and their direct entries against their formulas over the generator's words: a
// seed reproduces every result, integer rows stay inside their ends at the edges of the int64
// range, and the clock seed and the old mask take effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Support/Timing.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
// Draws twice from the same seed, first through reference formulas defined here and then through
// the rows or direct entries, and compares the two for equality. Both sides use the one global
// generator, so the number and order of draws matter as much as the values. Where a test takes one
// more word at the end, it shows that both sides consumed the same count.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwo63 = 9223372036854775808.0;

// The reference forms, written from the rules: 128-bit arithmetic, so nothing here can overflow.
using Wide = __int128;

// Two statements fix the order, low word first; in a single expression the two calls could run in
// either order. The high word keeps 31 bits, so the result lies in 0 to 2^63 - 1.
Wide Draw63Ref()
{
    const Wide low = QXRandom();
    const Wide high = QXRandom() & 0x7FFFFFFF;
    return high * 4294967296 + low;
}

double UnitRef()
{
    return QXRandom() / 4294967296.0;
}

// Takes the wide type because the magnitudes passed in can exceed int64: kMin64 - 1 has magnitude
// 2^63 + 1.
Wide Abs(Wide n)
{
    return n < 0 ? -n : n;
}

// Both 0 and n can be drawn, so the modulus is one step further from zero: 9 gives remainders 0 to
// 9, and -7 gives m = -8 and results 0 to -7. For kMax64 the largest result, 2^63 - 1, rounds to
// 2^63 as a double, which is why the bounds in the table use kTwo63.
double IRandomRef(int64_t n)
{
    const Wide m = n >= 0 ? Wide(n) + 1 : Wide(n) - 1;
    const Wide drawn = Draw63Ref() % Abs(m);
    return double(int64_t(m < 0 ? -drawn : drawn));
}

// The ends may come in either order and both are included: (10, 5) gives low 5 and range 6, so 5
// to 10. For the full int64 span the range is 2^64, larger than any 63-bit draw, so the remainder
// is the draw itself and results run from kMin64 to -1.
double IRandomRangeRef(int64_t a, int64_t b)
{
    const Wide low = std::min(a, b);
    const Wide range = Abs(Wide(b) - Wide(a)) + 1;
    return double(int64_t(low + Draw63Ref() % range));
}

// One call of `expected` must consume as many words as one call of the row, or every later
// comparison shifts.
struct RandomCase
{
    const char* row;
    std::vector<TestValue> args;
    std::function<double()> expected; // drawn from the generator as the row should draw
    double low, high;                 // every result lies in [low, high]
};

std::vector<RandomCase> Cases()
{
    // Fractions drop towards zero before the integer formula: 2.9 counts as 2 and -7.5 as -7. The
    // int64 limits are passed as Int64 because kMax64 has no exact double.
    return {
        {"random", {Real(10)}, [] { return UnitRef() * 10; }, 0, 10},
        {"random", {Real(-4)}, [] { return UnitRef() * -4; }, -4, 0},
        {"random", {Real(0)}, [] { return UnitRef() * 0; }, 0, 0},
        {"random_range", {Real(5), Real(2)}, [] { return UnitRef() * 3 + 2; }, 2, 5},
        {"random_range", {Real(-1.5), Real(7)}, [] { return UnitRef() * 8.5 - 1.5; }, -1.5, 7},
        {"random_range", {Real(3), Real(3)}, [] { return UnitRef() * 0 + 3; }, 3, 3},
        {"irandom", {Real(9)}, [] { return IRandomRef(9); }, 0, 9},
        {"irandom", {Real(0)}, [] { return IRandomRef(0); }, 0, 0},
        {"irandom", {Real(1)}, [] { return IRandomRef(1); }, 0, 1},
        {"irandom", {Real(-1)}, [] { return IRandomRef(-1); }, -1, 0},
        {"irandom", {Real(2.9)}, [] { return IRandomRef(2); }, 0, 2},
        {"irandom", {Real(-7.5)}, [] { return IRandomRef(-7); }, -7, 0},
        {"irandom", {Int64(kMax64)}, [] { return IRandomRef(kMax64); }, 0, kTwo63},
        {"irandom", {Int64(kMin64)}, [] { return IRandomRef(kMin64); }, -kTwo63, 0},
        {"irandom", {Real(kInfinity)}, [] { return IRandomRef(kMin64); }, -kTwo63, 0}, // reads -2^63
        {"irandom", {Real(-kInfinity)}, [] { return IRandomRef(kMin64); }, -kTwo63, 0},
        {"irandom_range", {Real(10), Real(5)}, [] { return IRandomRangeRef(10, 5); }, 5, 10},
        {"irandom_range", {Real(-3), Real(3)}, [] { return IRandomRangeRef(-3, 3); }, -3, 3},
        {"irandom_range", {Real(4), Real(4)}, [] { return IRandomRangeRef(4, 4); }, 4, 4},
        {"irandom_range", {Real(0), Real(0)}, [] { return IRandomRangeRef(0, 0); }, 0, 0},
        {"irandom_range",
         {Int64(kMin64), Int64(kMax64)},
         [] { return IRandomRangeRef(kMin64, kMax64); },
         -kTwo63,
         kTwo63},
        {"irandom_range",
         {Int64(kMax64), Int64(kMax64 - 2)},
         [] { return IRandomRangeRef(kMax64, kMax64 - 2); },
         double(kMax64 - 2),
         kTwo63},
    };
}

class MathRandom : public ::testing::Test
{
protected:
    void SetUp() override { RowId("random"); }
    // Mask and seed are global, so they are put back here to keep one test's choice from reaching
    // the next.
    void TearDown() override
    {
        ChangeToOldPoly(false);
        InitRandom(0);
    }
};

TEST_F(MathRandom, RowsFollowTheirFormulasOverTheSeededWords)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
        for (const RandomCase& c : Cases())
        {
            InitRandom(seed);
            // All 40 references are drawn before the row runs; interleaving them would make each
            // side take words meant for the other.
            std::vector<double> expected;
            for (int i = 0; i < 40; ++i)
                expected.push_back(c.expected());
            Do("random_set_seed", {Real(double(seed))});
            for (int i = 0; i < 40; ++i)
            {
                const double got = Num(c.row, c.args);
                // Equality is exact, so a row must also match the reference in rounding.
                ASSERT_EQ(got, expected[size_t(i)]) << c.row << " seed " << seed << " call " << i;
                ASSERT_TRUE(got >= c.low && got <= c.high) << c.row << " gave " << got;
            }
        }
}

TEST_F(MathRandom, DirectEntriesDrawAsTheRows)
{
    // The references below must stay in the same order as the calls that follow the second
    // seeding.
    InitRandom(77);
    const double unit = UnitRef() * 6.5;
    const double range = UnitRef() * 5 - 2;
    const double whole = IRandomRef(-12);
    const double ends = IRandomRangeRef(kMin64, kMax64);
    // Here the modulus is the magnitude of n, not one more, unlike irandom: 7 gives 0 to 6.
    const Wide towardsMin = -(Draw63Ref() % (Wide(1) << 63)); // from 0 towards n, never n itself
    const Wide belowSeven = Draw63Ref() % 7;
    Draw63Ref(); // iScript_Random(0) still draws
    const uint32_t after = QXRandom();
    InitRandom(77);
    EXPECT_EQ(QXKSC_random(6.5), unit);
    EXPECT_EQ(QXKSC_random_range(3, -2), range);
    EXPECT_EQ(QXKSC_irandom(-12), whole);
    EXPECT_EQ(QXKSC_irandom_range(kMax64, kMin64), ends);
    EXPECT_EQ(iScript_Random(kMin64), int64_t(towardsMin));
    EXPECT_EQ(iScript_Random(7), int64_t(belowSeven));
    EXPECT_EQ(iScript_Random(0), 0);
    // The seven calls take 1, 1, 2, 2, 2, 2 and 2 words, so this must be the thirteenth.
    EXPECT_EQ(QXRandom(), after);
}

TEST_F(MathRandom, ChooseTakesOneDrawAndCopiesTheArgumentItself)
{
    const std::vector<TestValue> args = {Str("a"), Real(2), Int64(3), Str("d"), Kind(VALUE_UNDEFINED)};
    InitRandom(9);
    std::vector<int32_t> picks;
    for (int i = 0; i < 30; ++i)
        picks.push_back(int32_t(std::floor(float(QXRandom(5)))));
    const uint32_t after = QXRandom();
    Do("random_set_seed", {Real(9)});
    for (int32_t pick : picks)
    {
        const RowCalled chosen = CallRow("choose", args);
        ASSERT_EQ(chosen.error, "");
        ASSERT_EQ(chosen.value.v.kind, args[size_t(pick)].v.kind);
        if (chosen.value.v.kind == VALUE_STRING)
        {
            // Equal pointers show that the result shares the argument's string object, which equal
            // text alone would not.
            EXPECT_EQ(chosen.value.v.pRefString, args[size_t(pick)].v.pRefString);
        }
    }
    EXPECT_EQ(QXRandom(), after);

    // One argument: always that argument, still one draw. None: the real 0.
    InitRandom(9);
    QXRandom();
    const uint32_t second = QXRandom();
    InitRandom(9);
    EXPECT_EQ(RowText("choose", {Str("only")}), "only");
    EXPECT_EQ(QXRandom(), second);
    const RowCalled none = CallRow("choose");
    EXPECT_EQ(none.value.v.kind, VALUE_REAL);
    EXPECT_EQ(none.value.v.val, 0);

    // The direct entry, with the result one of the values it chooses from.
    QXRValue a(1.0), b(2.0);
    a = "kept";
    QXRValue* values[] = {&a, &b};
    InitRandom(9);
    // The pick is learned in advance from the same seed. Since `a` is both a candidate and the
    // result, pick 0 must leave its text intact and pick 1 must replace it with 2.
    const int32_t pick = int32_t(std::floor(float(QXRandom(2))));
    InitRandom(9);
    QXKSC_choose(a, 2, values);
    if (pick == 0)
        EXPECT_STREQ(RValue_Text(&a), "kept");
    else
        EXPECT_EQ(a.val, 2);
    QXRValue empty;
    EXPECT_EQ(QXKSC_choose(empty, 0, nullptr).val, 0);
}

TEST_F(MathRandom, SeedsAreReadAsUnsignedAndReadBack)
{
    EXPECT_EQ(Num("random_set_seed", {Real(-1)}), 0);
    // -1 wraps to 2^32 - 1 and reads back as a positive number.
    EXPECT_EQ(Num("random_get_seed"), 4294967295.0);
    EXPECT_EQ(g_nRandSeed, 0xFFFFFFFFu);
    Do("random_set_seed", {Real(123)});
    EXPECT_EQ(Num("random_get_seed"), 123);
    // The same seed, the same irandom(9) sequence.
    std::vector<double> first, again;
    for (int i = 0; i < 16; ++i)
        first.push_back(Num("irandom", {Real(9)}));
    Do("random_set_seed", {Real(123)});
    for (int i = 0; i < 16; ++i)
        again.push_back(Num("irandom", {Real(9)}));
    EXPECT_EQ(first, again);
    EXPECT_EQ(ErrorOfRow("random_set_seed", {Str("x")}).empty(), false);
}

TEST_F(MathRandom, RandomizeSeedsFromTheClock)
{
    TimingTestClock clock;
    // The generator of seeds now reads a local object, so the reset at the end must be reached;
    // the checks are EXPECT, which carry on after a failure.
    Timing_SetTestClock(&clock);
    ScopedOverride start(g_TimingStart, int64_t(0x0001234587654321));
    clock.now = 0x10000;
    const uint64_t t = 0x0001234587654321 + 0x10000;
    const uint32_t lo = uint32_t(t), hi = uint32_t(t >> 32);
    // The sum of both halves is mixed with the low half rotated by 16 bits. Here lo is 0x87664321
    // and hi 0x00012345: 0x87676666 ^ 0x43218766 = 0xC446E100.
    const uint32_t seed = (hi + lo) ^ ((lo << 16) | (lo >> 16));
    EXPECT_EQ(Num("randomize"), seed);
    EXPECT_EQ(g_nRandSeed, seed);
    clock.now = 0x10000 + 5;
    // Adding 5 does not carry out of the low half, so `hi` still holds.
    const uint32_t later = uint32_t(t + 5);
    EXPECT_EQ(Num("randomise"), double((hi + later) ^ ((later << 16) | (later >> 16))));
    InitRandom((hi + later) ^ ((later << 16) | (later >> 16)));
    const double next = UnitRef();
    // The clock has not moved, so this seeds with the same value again and rewinds past the word
    // the reference took.
    Do("randomise");
    EXPECT_EQ(Num("random", {Real(1)}), next);
    Timing_SetTestClock(nullptr);
}

// The two tempering masks differ only in bit 2, which (z << 5) always clears, so the older mask
// gives the same words (the generator's own test says so); the row still switches it either way.
TEST_F(MathRandom, TheOldMaskSwitchIsReadAsInt32AboveZero)
{
    for (double flag : {1.0, 0.0, -3.0, 2.9})
    {
        InitRandom(5);
        // `flag > 0` agrees with the int32 reading for these four values; a fraction between 0 and
        // 1 need not, as it can become 0.
        ChangeToOldPoly(flag > 0);
        const double expected = UnitRef();
        // Switched off again so that the row has to set the mask itself.
        ChangeToOldPoly(false);
        Do("random_set_seed", {Real(5)});
        EXPECT_EQ(Num("random_use_old_version", {Real(flag)}), 0);
        EXPECT_EQ(Num("random", {Real(1)}), expected) << flag;
    }
    EXPECT_NE(ErrorOfRow("random_use_old_version", {Str("x")}), "");
}

} // namespace
