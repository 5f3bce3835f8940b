// Rows whose fallback after a suppressed error once went on into the work the error stood guard
// over: a null array read as a matrix, a missing map walked, a light index of -1 or 2000000000
// used, a repeat the result limit refused copied into the block the heap refused, argument
// counts past a variadic row's arguments read, and a full matrix stack pushed onto. With errors
// suppressed, as a conversion suppresses them, each returns its fallback, sets the error flag
// and changes nothing.
#include <cstring>
#include <optional>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Function/Function_3D.h"
#include "ThreeDWorld.h"

namespace
{
class SuppressedErrorRows : public ThreeDWorld
{
protected:
    std::optional<SavedLights> lights;
    float stack[kMatrixStackSize][16];
    int32_t top = g_matstacktop;
    void SetUp() override
    {
        ThreeDWorld::SetUp();
        lights.emplace();
        std::memcpy(stack, g_matstack, sizeof stack);
        top = g_matstacktop;
    }
    void TearDown() override
    {
        std::memcpy(g_matstack, stack, sizeof stack);
        g_matstacktop = top;
        lights.reset();
        ThreeDWorld::TearDown();
    }

    // Every light as draw_light_get reads it back, one after another.
    static std::vector<double> Lights()
    {
        std::vector<double> all;
        for (int i = 0; i < 8; ++i)
            for (double value : Numbers("draw_light_get", {Real(i)}))
                all.push_back(value);
        return all;
    }

    // The row called with errors suppressed and the error flag put back after, as a conversion
    // calls it; whether the row raised.
    static bool RaisedSuppressed(const char* row, const std::vector<TestValue>& args, RowCalled& called)
    {
        ScopedOverride suppressed(g_fSuppressErrors, true);
        ScopedOverride occurred(Code_Error_Occured, false);
        called = CallRow(row, args);
        return Code_Error_Occured;
    }
};

TEST_F(SuppressedErrorRows, EachReturnsItsFallbackAndChangesNothing)
{
    const std::string megabyte(1 << 20, 'x');
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        // The real the row sets before its checks; none: the result stays undefined.
        std::optional<double> fallback;
    } cases[] = {
        {"matrix_set", {Real(0), Real(1)}, {}},
        {"matrix_multiply", {Real(1), Real(2)}, {}},
        {"matrix_transform_vertex", {Real(0), Real(1), Real(2), Real(3)}, {}},
        {"matrix_stack_set", {Real(0)}, {}},
        {"matrix_stack_push", {Real(0)}, {}},
        {"gpu_set_state", {Real(-1)}, -1.0},
        {"gpu_set_fog", {Real(1), Real(2)}, -1.0},
        {"gpu_set_blendmode_ext_sepalpha", {Real(1), Real(2)}, -1.0},
        {"gpu_set_colourwriteenable", {Real(1), Real(2)}, -1.0},
        {"draw_light_get", {Real(-1)}, {}},
        {"draw_light_get", {Real(2000000000)}, {}},
        {"draw_light_enable", {Real(-1), Bool(1)}, {}},
        {"draw_light_define_point", {Real(-1), Real(1), Real(2), Real(3), Real(4), Real(255)}, {}},
        {"draw_light_define_direction", {Real(-1), Real(1), Real(2), Real(3), Real(255)}, {}},
        {"string_repeat", {Str(megabyte.c_str()), Real(2147483647)}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        const std::vector<double> lights = Lights();
        RowCalled called;
        EXPECT_TRUE(RaisedSuppressed(c.row, c.args, called));
        EXPECT_EQ(called.error, "");
        if (c.fallback)
            EXPECT_EQ(NumberOf(called), *c.fallback);
        else
            EXPECT_EQ(KIND_RValue(&called.value.v), uint32_t(VALUE_UNDEFINED));
        EXPECT_EQ(g_matstacktop, top);
        EXPECT_EQ(Lights(), lights);
    }
}

TEST_F(SuppressedErrorRows, FullMatrixStackTakesNoMorePushes)
{
    Do("matrix_stack_clear");
    const TestValue moved = Reals({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    for (int i = 0; i < kMatrixStackSize + 10; ++i)
    {
        RowCalled called;
        RaisedSuppressed("matrix_stack_push",
                         i % 2 ? std::vector<TestValue>{moved} : std::vector<TestValue>{}, called);
        EXPECT_LE(g_matstacktop, kMatrixStackSize - 1);
    }
    EXPECT_EQ(g_matstacktop, kMatrixStackSize - 1);
    RowCalled called;
    EXPECT_TRUE(RaisedSuppressed("matrix_stack_push", {}, called));
    Do("matrix_stack_clear");
}
} // namespace
