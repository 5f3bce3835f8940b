// The geometry rows: edges, corners, reversed corners and degenerate shapes.
#include "support/RowCall.h"

namespace
{
struct Case
{
    // Script name that Num looks the row up by, so a new case needs no other wiring.
    const char* row;
    // Arguments in script order, from five to ten of them. The tested point or source rectangle
    // comes first, then the shape it is tested against.
    std::vector<double> args;
    // Point rows answer 0 or 1. Rectangle rows answer 0 for apart, 1 for wholly inside and 2 for a
    // partial overlap, which includes a source that surrounds the shape.
    double expected;
    const char* what;
};

// Wraps plain numbers as script reals, keeping their order. A case can therefore hold numbers
// only, and a wrongly typed argument needs a call of its own.
std::vector<TestValue> Reals(const std::vector<double>& numbers)
{
    std::vector<TestValue> values;
    for (double n : numbers)
        values.push_back(Real(n));
    return values;
}
} // namespace

TEST(GeometryRows, Cases)
{
    // Borders are not treated alike. For the triangle (0,0), (10,0), (0,10), points on the two
    // edges meeting at corner 1 count as inside, but corners 2 and 3 and the edge between them do
    // not, so a rectangle touching that edge at (5,5) gives 0. Circles include their rim: 3*3 +
    // 4*4 = 25 equals 5*5, while 4.01 gives 25.0801 and falls outside. Reversed corners fail in
    // point_in_rectangle but are accepted for a source rectangle.
    const std::vector<Case> cases = {
        {"point_in_rectangle", {0, 0, 0, 0, 10, 5}, 1, "corner"},
        {"point_in_rectangle", {10, 5, 0, 0, 10, 5}, 1, "far corner"},
        {"point_in_rectangle", {10.001, 5, 0, 0, 10, 5}, 0, "past the edge"},
        {"point_in_rectangle", {5, 2, 10, 0, 0, 5}, 0, "corners reversed"},

        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1, "corner 1"},
        {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0, "corner 2"},
        {"point_in_triangle", {0, 10, 0, 0, 10, 0, 0, 10}, 0, "corner 3"},
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1, "edge at corner 1"},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0, "edge from 2 to 3"},
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1, "inside"},
        {"point_in_triangle", {2, 2, 0, 0, 0, 10, 10, 0}, 1, "other winding"},
        {"point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10}, 0, "degenerate"},
        {"point_in_triangle", {0, 0, 0, 0, 0, 0, 0, 0}, 0, "a point"},

        {"point_in_circle", {3, 4, 0, 0, 5}, 1, "on the circle"},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0, "just outside"},
        {"point_in_circle", {7, 7, 7, 7, 0}, 1, "the centre of a circle of radius 0"},

        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1, "identical"},
        {"rectangle_in_rectangle", {10, 10, 0, 0, 0, 0, 10, 10}, 1, "reversed source"},
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2, "shared edge"},
        {"rectangle_in_rectangle", {-10, -10, 30, 30, 0, 0, 10, 10}, 2, "source around destination"},
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 0, 0, 10, 10}, 2, "a cross, no corner inside"},
        {"rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0, "apart"},
        {"rectangle_in_rectangle", {5, 5, 5, 5, 0, 0, 10, 10}, 1, "a point inside"},

        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1, "inside"},
        {"rectangle_in_triangle", {-1, -1, 1, 1, 0, 0, 10, 0, 0, 10}, 2, "one corner inside"},
        {"rectangle_in_triangle", {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0, "touching edge 2-3 from outside"},
        {"rectangle_in_triangle", {0, 3, -2, 4, 0, 0, 10, 0, 0, 10}, 2, "corner on an edge at corner 1"},
        {"rectangle_in_triangle", {-5, 2, 15, 3, 0, 0, 10, 0, 0, 10}, 2, "across, no corner inside"},
        {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0, "apart"},
        {"rectangle_in_triangle", {-10, -10, 20, 20, 0, 0, 10, 0, 0, 10}, 2, "around the triangle"},

        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1, "inside"},
        {"rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 5}, 2, "around the circle"},
        {"rectangle_in_circle", {5, -1, 8, 1, 0, 0, 5}, 2, "touching"},
        {"rectangle_in_circle", {6, 6, 8, 8, 0, 0, 5}, 0, "apart"},
        {"rectangle_in_circle", {1, 1, -1, -1, 0, 0, 5}, 1, "reversed corners inside"},
    };
    // EXPECT lets the remaining cases run after a mismatch. Exact comparison suits these small
    // whole-number results.
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.row, Reals(c.args)), c.expected) << c.row << ": " << c.what;
    // Errors number arguments from one, so the string at index 1 is reported as argument 2.
    EXPECT_NE(ErrorOfRow("point_in_circle", {Real(0), Str("y")}).find("argument 2"), std::string::npos);
}
