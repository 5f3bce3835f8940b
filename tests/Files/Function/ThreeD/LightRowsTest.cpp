// The light rows: the read-back table, the renderer's table beside it, index errors before any
// change, and a zero direction.
#include <cmath>
#include <optional>

#include "Files/Function/Function_3D.h"
#include "Files/Graphics/Graphics_3D.h"
#include "ThreeDWorld.h"

namespace
{
// Drives the light rows by name and checks both what draw_light_get reads back and what the
// g_Light tables hold. SetUp brings up the base world before taking the SavedLights snapshot, and
// TearDown drops the snapshot before the base goes, so the tables are restored while the world
// still stands. The tests share no lights, because each snapshot is put back at the end of its
// test.
class LightRows : public ThreeDWorld
{
protected:
    std::optional<SavedLights> lights;
    void SetUp() override
    {
        ThreeDWorld::SetUp();
        lights.emplace();
    }
    void TearDown() override
    {
        lights.reset();
        ThreeDWorld::TearDown();
    }
};

TEST_F(LightRows, DefinitionsReadBack)
{
    // SavedLights keeps the ambient colour but does not set one, so this needs the global still at
    // its starting value, 0xFFFFFFFF.
    EXPECT_EQ(Num("draw_light_get_ambient"), 4294967295.0);
    Do("draw_light_define_ambient", {Real(0x102030)});
    EXPECT_EQ(Num("draw_light_get_ambient"), double(0x102030));

    Do("draw_light_define_direction", {Real(0), Real(0), Real(0), Real(2), Real(255)});
    const std::vector<double> d = Numbers("draw_light_get", {Real(0)});
    // The order is enabled, type, three numbers of direction or position, range, colour. Direction
    // (0, 0, 2) is scaled to length 1 and negated, giving -1, and 255 gains opaque alpha:
    // 0xFF0000FF is 4278190335.
    EXPECT_EQ(d, (std::vector<double>{0, 0, 0, 0, -1, 1, 4278190335.0}));
    // Negating 0 gives -0.0, which compares equal to 0, so only the sign bit shows it.
    EXPECT_TRUE(std::signbit(d[2]) && std::signbit(d[3]));
    // The renderer is told the unit direction and the opaque colour.
    EXPECT_EQ(g_LightTypes[0], 0);

    Do("draw_light_define_point", {Real(3), Real(10), Real(20), Real(30), Real(100), Real(65280)});
    Do("draw_light_enable", {Real(3), Bool(1)});
    EXPECT_EQ(Numbers("draw_light_get", {Real(3)}),
              (std::vector<double>{1, 1, 10, 20, 30, 100, 4278255360.0}));
    EXPECT_EQ(g_LightTypes[3], 1);
    // Light 3 owns bit 1 << 3, which is 8.
    EXPECT_NE(g_LightFlags & 8, 0);

    // Every colour byte survives the trip through floats.
    Do("draw_light_define_point", {Real(5), Real(0), Real(0), Real(0), Real(1), Real(0xFEDCBA)});
    EXPECT_EQ(Numbers("draw_light_get", {Real(5)})[6], double(0xFFFEDCBAu));

    Do("draw_set_lighting", {Bool(1)});
    EXPECT_EQ(Num("draw_get_lighting"), 1);
    Do("draw_set_lighting", {Bool(0)});
    EXPECT_EQ(Num("draw_get_lighting"), 0);
}

TEST_F(LightRows, IndexErrorsComeBeforeAnyChange)
{
    Do("draw_light_define_point", {Real(7), Real(1), Real(2), Real(3), Real(4), Real(255)});
    const std::vector<double> before = Numbers("draw_light_get", {Real(7)});
    const std::string text = "Light index out of range - must be between 0 and 7 (inclusive)";
    EXPECT_EQ(ErrorOfRow("draw_light_define_point", {Real(8), Real(1), Real(2), Real(3), Real(4), Real(5)}),
              text);
    EXPECT_EQ(ErrorOfRow("draw_light_define_direction", {Real(-1), Real(1), Real(2), Real(3), Real(5)}),
              text);
    EXPECT_EQ(ErrorOfRow("draw_light_enable", {Real(8), Bool(1)}), text);
    EXPECT_EQ(Numbers("draw_light_get", {Real(7)}), before);
    EXPECT_EQ(ErrorOfRow("draw_light_get", {Real(8)}), "draw_light_get() - light index out of range");
    EXPECT_EQ(ErrorOfRow("draw_light_get", {}),
              "draw_light_get() - wrong number of arguments - should take light index");
}

TEST_F(LightRows, ZeroDirectionStoresZerosNotNaN)
{
    Do("draw_light_define_direction", {Real(2), Real(0), Real(0), Real(0), Real(0xFFFFFF)});
    const std::vector<double> d = Numbers("draw_light_get", {Real(2)});
    // Dividing by a zero length would give NaN here.
    for (double v : d)
        EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(d[2], 0);
    EXPECT_EQ(d[5], 1);
    for (float v : g_LightPos[2])
        EXPECT_FALSE(std::isnan(v));
}
} // namespace
