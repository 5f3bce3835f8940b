// The argument rows inside a script called with three arguments (the third an array), writes that
// name slots beyond the call's vector, and the value rows scripts name as variables.
#include <gtest/gtest.h>

#include <cstring>

#include "BuiltInWorld.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/ScriptArguments.h"

namespace
{
class ArgumentRows : public BuiltInGame
{
protected:
    void SetUp() override
    {
        Start(StandardGame());
        for (RValue& slot : vector)
            slot = Kind(VALUE_UNDEFINED).v;
        vector[0] = Real(10).v;
        QXCreateString(&vector[1], "two");
        // [10, 20, 30]
        for (int32_t i = 0; i < 3; ++i)
        {
            TestValue element = Real(10.0 * (i + 1));
            SET_RValue(&vector[2], &element.v, i);
        }
    }
    void TearDown() override
    {
        for (RValue& slot : vector)
            FREE_RValue(&slot);
        BuiltInGame::TearDown();
    }

    RValue vector[3]; // the call's argument vector, owned by the test
};

TEST_F(ArgumentRows, ReadsInAScriptCalledWithThreeArguments)
{
    ArgumentScope call(vector, 3);
    EXPECT_EQ(GetReal(nullptr, "argument_count"), 3);
    EXPECT_EQ(GetReal(nullptr, "argument0"), 10);
    EXPECT_EQ(GetReal(nullptr, "argument", 0), 10);
    TestValue second = Get(nullptr, "argument1");
    EXPECT_STREQ(RValue_Text(&second.v), "two");
    TestValue third = Get(nullptr, "argument", 2);
    EXPECT_EQ(KIND_RValue(&third.v), VALUE_ARRAY);
    EXPECT_EQ(GetReal(nullptr, "argument2", 1), 20);
    EXPECT_EQ(KindOf(nullptr, "argument3"), VALUE_UNDEFINED);
    EXPECT_EQ(KindOf(nullptr, "argument15"), VALUE_UNDEFINED);

    const char* const kNotProvided = "illegal access of argument, argument is not provided to script";
    EXPECT_EQ(ErrorOf([] { Get(nullptr, "argument", 3); }), kNotProvided);
    EXPECT_EQ(ErrorOf([] { Get(nullptr, "argument", -1); }), kNotProvided);
    EXPECT_EQ(ErrorOf([] { Get(nullptr, "argument"); }), kNotProvided);
    EXPECT_EQ(ErrorOf([] { Get(nullptr, "argument0", 1); }),
              "trying to index a variable which is not an array");
}

TEST_F(ArgumentRows, WritesStayInsideTheCallsVector)
{
    {
        ArgumentScope call(vector, 3);
        // argument[i] writes slot i for 0 to 15, else slot 0.
        Set(nullptr, "argument", 7, 1);
        EXPECT_EQ(vector[1].val, 7);
        Set(nullptr, "argument", 8, 20);
        EXPECT_EQ(vector[0].val, 8);
        Set(nullptr, "argument", 9, -1);
        EXPECT_EQ(vector[0].val, 9);
        // argumentN[j] writes element j of the array argument N holds.
        Set(nullptr, "argument2", 99, 1);
        EXPECT_EQ(GetReal(nullptr, "argument2", 1), 99);
        Set(nullptr, "argument0", 4);
        EXPECT_EQ(GetReal(nullptr, "argument0"), 4);
        // Slots beyond the vector: nothing is written.
        Set(nullptr, "argument", 5, 3);
        Set(nullptr, "argument", 5, 15);
        Set(nullptr, "argument5", 5);
        EXPECT_EQ(GetReal(nullptr, "argument_count"), 3);
        EXPECT_EQ(KindOf(nullptr, "argument5"), VALUE_UNDEFINED);
    }
    // With no call running nothing is written either.
    ArgumentScope none(nullptr, 0);
    Set(nullptr, "argument", 1, 0);
    Set(nullptr, "argument0", 1);
    EXPECT_EQ(GetReal(nullptr, "argument_count"), 0);
    EXPECT_EQ(KindOf(nullptr, "argument0"), VALUE_UNDEFINED);
}

TEST_F(ArgumentRows, ValueRowsReadTheirFixedValues)
{
    const struct
    {
        const char* name;
        uint32_t kind;
        uint64_t bits;
    } cases[] = {
        {"NaN", VALUE_REAL, 0x7FF8000000000000ull}, {"infinity", VALUE_REAL, 0x7FF0000000000000ull},
        {"pointer_invalid", VALUE_PTR, ~0ull},      {"pointer_null", VALUE_PTR, 0},
        {"undefined", VALUE_UNDEFINED, 0},
    };
    for (const auto& c : cases)
    {
        TestValue value = Real(1); // a filled result is released and replaced
        Variable_GetValue_Direct(nullptr, BuiltInId(c.name), ARRAY_INDEX_NONE, &value.v, false, false);
        EXPECT_EQ(KIND_RValue(&value.v), c.kind) << c.name;
        EXPECT_EQ(uint64_t(value.v.v64), c.bits) << c.name;
        EXPECT_EQ(value.v.flags, 0u);
    }
    // The packed game's header has its debug bit clear.
    ASSERT_NE(g_pQXHeader, nullptr);
    EXPECT_EQ(g_pQXHeader[0] & 1, 0);
    EXPECT_EQ(GetReal(nullptr, "debug_mode"), 1);
    EXPECT_EQ(GetReal(nullptr, "argument_relative"), 0);
}
} // namespace
