// The numeric, trigonometric, aggregate and geometry rows of the maths family and their direct
// entries: results to the bit where single precision and epsilon snapping fix them, the error
// texts, the epsilon, and the kinds "min" and "max" keep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Variable/Variable_Class.h"
#include "support/RowCall.h"

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

class MathNumbers : public ::testing::Test
{
protected:
    void SetUp() override { RowId("abs"); }
    void TearDown() override { g_KSCMathEpsilon = 1e-05; }
};

struct NumericCase
{
    const char* row;
    std::vector<double> args;
    double expected;
    enum Compare
    {
        Exact,  // the same double (NaN matches NaN; 0 and -0 differ)
        Single, // the same float: the row computes in single precision
        Near,   // within 1e-5 (the degree constants are single-precision pi's, so not exact)
    } compare = Exact;
};

std::vector<TestValue> Reals(const std::vector<double>& values)
{
    std::vector<TestValue> out;
    for (double v : values)
        out.push_back(Real(v));
    return out;
}

TEST_F(MathNumbers, EdgeCasesAsOneTable)
{
    const float pi = float(kPi);
    const std::vector<NumericCase> cases = {
        // Rounding: ties to even; values without a 64-bit integer come back unchanged.
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-2.5}, -2},
        {"round", {-0.5}, 0},
        {"round", {-1.7}, -2},
        {"round", {kNaN}, kNaN},
        {"round", {kInf}, kInf},
        {"round", {-kInf}, -kInf},
        {"round", {1e300}, 1e300},
        {"round", {-9223372036854775808.0}, -9223372036854775808.0},
        {"round", {4503599627370497.0}, 4503599627370497.0},
        {"floor", {-1.5}, -2},
        {"ceil", {-1.5}, -1},
        {"sign", {-3}, -1},
        {"sign", {0}, 0},
        {"sign", {-0.0}, 0},
        {"sign", {kNaN}, 1},
        {"sign", {1e-300}, 1},
        {"frac", {-1.25}, -0.25},
        {"frac", {3.75}, 0.75},
        {"abs", {-2.5}, 2.5},
        {"sqr", {-3}, 9},
        {"sqrt", {0}, 0},
        {"sqrt", {2.25}, 1.5},
        {"exp", {0}, 1},
        {"ln", {0}, -kInf},
        {"ln", {-1}, kNaN},
        {"log10", {1000}, 3},
        {"log2", {8}, std::log(8) * 1.4426950408889634},
        {"logn", {2, 1024}, 10}, // (n, x)
        {"power", {2, 10}, 1024},
        {"power", {-8, 1.0 / 3}, kNaN},
        // Trigonometry: snapped to 0 below the epsilon; "cos" in single precision.
        {"sin", {kPi}, 0},
        {"sin", {0.000001}, 0},
        {"sin", {kPi / 6}, std::sin(kPi / 6)},
        {"cos", {kPi / 2}, 0},
        {"cos", {1}, double(std::cos(1.0f))},
        {"tan", {kPi}, 0},
        {"dcos", {90}, 0},
        {"dsin", {180}, 0},
        {"dsin", {30}, 0.5, NumericCase::Near},
        {"dtan", {45}, 1, NumericCase::Near},
        {"arcsin", {1}, kPi / 2},
        {"arcsin", {1.00000001}, kPi / 2}, // read in single precision: 1
        {"arccos", {1}, 0},
        {"arctan", {1}, kPi / 4},
        {"arctan2", {1, 0}, kPi / 2}, // (y, x)
        {"arctan2", {0, -1}, kPi},
        {"darcsin", {0.5}, 30, NumericCase::Near},
        {"dcos", {60}, std::cos(60 * 0.017453293005625408)},
        {"darccos", {0}, kPi / 2 * 57.29577791868204}, // 89.9999975: the constant is pinned
        {"darctan", {1}, 45, NumericCase::Near},
        {"darctan2", {-1, 0}, -kPi / 2 * 57.29577791868204},
        {"degtorad", {180}, double(pi)}, // single-precision pi, held as a double
        {"radtodeg", {double(pi)}, 180, NumericCase::Near},
        // Aggregates.
        {"mean", {1, 2, 3, 4}, 2.5},
        {"mean", {}, 0},
        {"median", {3, 1, 2, 4}, 3},
        {"median", {7}, 7},
        {"median", {}, 0},
        {"median", {3, kNaN, 1}, 3},
        {"clamp", {5, 10, 0}, 0}, // low applied first: low above high gives high
        {"clamp", {kNaN, 0, 10}, 10},
        {"clamp", {-1, 0, 10}, 0},
        {"clamp", {11, 0, 10}, 10},
        {"clamp", {5, 0, 10}, 5},
        {"lerp", {2, 4, 1.5}, 5},
        {"lerp", {0, 10, -0.5}, -5},
        // Geometry in single precision: y points down, so 90 is up the screen.
        {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {5, 5, 5, 5}, 0},
        {"point_direction", {0, 0, 1, -1}, 45, NumericCase::Single},
        {"point_direction", {0, 0, 1, 1}, 315, NumericCase::Single},
        {"point_direction", {0, 0, kNaN, 3}, 270},
        {"lengthdir_x", {10, 90}, -0.0}, // the integer part of about -4e-7
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_y", {10, 30}, -5}, // snapped from -5.0000005
        {"lengthdir_x", {10, 60}, double(10 * std::cos(60 * 0.01745329424738884f))}, // not snapped up
        {"lengthdir_x", {10, 0}, 10},
        {"point_distance", {0, 0, 3, 4}, 5, NumericCase::Single},
        {"point_distance", {2, 7, 2, 7}, 0},
        {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3, NumericCase::Single},
        {"point_distance_3d", {1, 1, 1, 1, 1, 1}, 0},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {0, 0, 1, 0}, kNaN},
        {"dot_product_normalized", {3, 4, 6, 8}, 1, NumericCase::Single},
        {"dot_product_normalised", {1, 0, 0, 1}, 0},
        {"dot_product_3d_normalised", {1, 0, 0, -2, 0, 0}, -1, NumericCase::Single},
        {"dot_product_3d_normalized", {0, 0, 0, 1, 1, 1}, kNaN},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180},
        {"angle_difference", {0, 180}, -180},
        {"angle_difference", {725, 0}, 5},
    };
    for (const NumericCase& c : cases)
    {
        const RowCalled called = CallRow(c.row, Reals(c.args));
        ASSERT_EQ(called.error, "") << c.row;
        ASSERT_EQ(called.value.v.kind, VALUE_REAL) << c.row;
        const double got = called.value.v.val;
        std::string label = c.row;
        for (double a : c.args)
            label += " " + std::to_string(a);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << label << " gave " << got;
        else if (c.compare == NumericCase::Near)
            EXPECT_NEAR(got, c.expected, 1e-5) << label;
        else if (c.compare == NumericCase::Single)
            EXPECT_FLOAT_EQ(float(got), float(c.expected)) << label;
        else
        {
            EXPECT_EQ(got, c.expected) << label;
            EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << label << " sign";
        }
    }
    // Just below an integer stays: the snap only goes towards zero.
    EXPECT_LT(Num("lengthdir_x", {Real(10), Real(60)}), 5);
    EXPECT_GT(Num("lengthdir_x", {Real(10), Real(60)}), 4.9999);
}

TEST_F(MathNumbers, DomainErrorsRaiseAndWriteNoResult)
{
    const struct
    {
        const char* row;
        double arg;
        const char* message;
    } cases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"sqrt", kNaN, "Cannot apply sqrt to negative number."},
        {"arcsin", 1.5, "Error in function arcsin()."},
        {"arcsin", kNaN, "Error in function arcsin()."},
        {"arccos", -1.01, "Error in function arccos()."},
        {"arccos", kNaN, "Error in function arccos()."},
        {"darcsin", 1.00000001, "Error in function arcsin()."}, // double precision: above 1
        {"darccos", kNaN, "Error in function arccos()."},
    };
    for (const auto& c : cases)
    {
        const RowCalled called = CallRow(c.row, {Real(c.arg)});
        EXPECT_EQ(called.error, c.message) << c.row << " " << c.arg;
        EXPECT_EQ(called.value.v.kind, VALUE_UNDEFINED) << c.row;
    }
    // Readers raise their type errors; a missing argument reads as undefined.
    EXPECT_NE(ErrorOfRow("angle_difference", {Real(10)}), "");
    EXPECT_NE(ErrorOfRow("min", {Real(1), Str("a")}), "");
    EXPECT_NE(ErrorOfRow("median", {Real(1), Kind(VALUE_UNDEFINED)}), "");
    EXPECT_NE(ErrorOfRow("point_distance", {Real(1), Real(2), Real(3)}), "");
}

TEST_F(MathNumbers, EpsilonSnapsTrigonometryAndIgnoresValuesOutsideZeroToOne)
{
    EXPECT_EQ(Num("math_get_epsilon"), 1e-05);
    EXPECT_EQ(Num("sin", {Real(0.000001)}), 0);
    const RowCalled set = CallRow("math_set_epsilon", {Real(0)});
    EXPECT_TRUE(IsUndefined(set)); // the result is left alone
    EXPECT_EQ(Num("math_get_epsilon"), 1e-11);
    EXPECT_EQ(Num("sin", {Real(0.000001)}), std::sin(0.000001));
    for (double ignored : {1.0, -0.1, kNaN, kInf, 2.0})
    {
        Do("math_set_epsilon", {Real(ignored)});
        EXPECT_EQ(Num("math_get_epsilon"), 1e-11) << ignored;
    }
    Do("math_set_epsilon", {Real(0.5)});
    EXPECT_EQ(g_KSCMathEpsilon, 0.5);
    EXPECT_EQ(Num("dsin", {Real(29)}), 0); // sin 29° is below 0.5
    EXPECT_NE(Num("dsin", {Real(31)}), 0);
    // The same epsilon governs compiled code's comparisons.
    EXPECT_TRUE(QXRValue(1.0) == 1.4);
}

TEST_F(MathNumbers, MinAndMaxReturnTheChosenArgumentWithItsKind)
{
    const RowCalled text = CallRow("min", {Str("3"), Real(5)});
    EXPECT_EQ(TextOf(text), "3");
    const RowCalled tie = CallRow("max", {Int64(2), Real(2)});
    EXPECT_EQ(tie.value.v.kind, VALUE_INT64); // ties keep the earlier
    EXPECT_EQ(CallRow("max", {Real(2), Int64(2)}).value.v.kind, VALUE_REAL);
    const RowCalled none = CallRow("max");
    EXPECT_EQ(none.value.v.kind, VALUE_REAL);
    EXPECT_EQ(none.value.v.val, 0);
    EXPECT_EQ(Num("min3", {Real(4), Real(-1), Real(2)}), -1);
    EXPECT_EQ(Num("max3", {Real(4), Real(-1), Real(9)}), 9);
    EXPECT_EQ(CallRow("max", {Real(1), Bool(1), Int32(7)}).value.v.kind, VALUE_INT32);
    // A NaN replaces in "min" (m <= v fails) and never in "max".
    EXPECT_TRUE(std::isnan(Num("min", {Real(1), Real(kNaN)})));
    EXPECT_EQ(Num("min", {Real(kNaN), Real(1)}), 1);
    EXPECT_EQ(Num("max", {Real(1), Real(kNaN)}), 1);
    EXPECT_TRUE(std::isnan(Num("max", {Real(kNaN), Real(1)})));

    // The direct entries, with the result one of their own values.
    QXRValue a, b(5.0), c(-2.0);
    a = "7";
    QXRValue* values[] = {&a, &b, &c};
    QXRValue out;
    EXPECT_EQ(QXKSC_max(out, 3, values).kind, VALUE_STRING);
    EXPECT_STREQ(RValue_Text(&out), "7");
    QXKSC_min(a, 3, values);
    EXPECT_EQ(a.kind, VALUE_REAL);
    EXPECT_EQ(a.val, -2);
    EXPECT_EQ(QXKSC_min(out, 0, nullptr).val, 0);
}

TEST_F(MathNumbers, DirectEntriesMatchTheRows)
{
    EXPECT_EQ(QXKSC_abs(-0.5), 0.5);
    EXPECT_EQ(QXKSC_sign(kNaN), 1);
    EXPECT_EQ(QXKSC_sign(-0.0), 0);
    EXPECT_EQ(QXKSC_sins(kPi), 0);
    EXPECT_EQ(QXKSC_sins(1), std::sin(1.0));
    EXPECT_EQ(QXKSC_cos(kPi / 2), 0);
    EXPECT_EQ(QXKSC_cos(1), std::cos(1.0)); // double precision, unlike the row
    EXPECT_NE(QXKSC_cos(1), Num("cos", {Real(1)}));
    EXPECT_EQ(QXKSC_degtorad(180), Num("degtorad", {Real(180)}));
    const float points[][4] = {
        {0, 0, 10, 0}, {3, 4, -2, 9}, {1, 1, 1, 1}, {-5, 2, -5, -8}, {0.5f, 0, -7, -0.25f}};
    for (const auto& p : points)
    {
        const float direction = QXKSC_point_direction(p[0], p[1], p[2], p[3]);
        EXPECT_EQ(direction, Num("point_direction", {Real(p[0]), Real(p[1]), Real(p[2]), Real(p[3])}));
        EXPECT_FALSE(std::signbit(direction));
        EXPECT_EQ(QXKSC_lengthdir_x(p[2], direction), Num("lengthdir_x", {Real(p[2]), Real(direction)}));
        EXPECT_EQ(QXKSC_lengthdir_y(p[2], direction), Num("lengthdir_y", {Real(p[2]), Real(direction)}));
    }
}
} // namespace
