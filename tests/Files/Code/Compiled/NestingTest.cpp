// Compiled scripts calling themselves through the script gate or the method gate, past any native
// stack: each ends in the nesting error naming the script, and the gates work again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Compiled/CompiledTable.h"
#include "Files/Code/ValueTestSupport.h"

using namespace compiled;

namespace
{
// Recurses one script body, g_bodies[0], through the gate under test until that gate raises its
// error. The fixture prepares the script table and supplies the calling instance; the test
// installs the body, catches the error text, checks the depth reached through g_calls, then
// repeats the call with the body removed. Bodies and call log are globals, so they are emptied
// between phases and again before the base fixture is torn down.
class CompiledNesting : public CompiledTable
{
protected:
    void SetUp() override
    {
        CompiledTable::SetUp();
        ASSERT_TRUE(Script_Prepare());
        self = NewStruct();
    }
    void TearDown() override
    {
        g_bodies[0] = nullptr;
        g_calls.clear();
        CompiledTable::TearDown();
    }

    QXObjectBase* self = nullptr;
};
} // namespace

TEST_F(CompiledNesting, ScriptsCallingThemselvesEndInTheNestingError)
{
    const struct
    {
        const char* gate;
        void (*call)(CInstance* self, QXRValue& result);
        std::string error;
    } cases[] = {
        {"script", [](CInstance* s, QXRValue& r) { QXKSC_CallScriptFunction(s, s, r, 0, 100000, nullptr); },
         "Helper: nesting too deep"},
        {"method", [](CInstance* s, QXRValue& r) { QXKSC_CallMethod(s, s, r, 0, Real(100000).v, nullptr); },
         ": nesting too deep"},
    };
    for (const auto& c : cases)
    {
        const auto call = c.call;
        g_bodies[0] = [call](CInstance* s, CInstance*, QXRValue& result, int, QXRValue**)
        { call(s, result); };
        g_calls.clear();
        QXRValue result;
        const std::string error = ErrorOf([&] { call(AsInstance(self), result); });
        // Only the ending is compared, as the method gate puts a name before it. The size test
        // must come first: sizes are unsigned, so a shorter error would wrap the subtraction and
        // make compare throw.
        EXPECT_TRUE(error.size() >= c.error.size() &&
                    error.compare(error.size() - c.error.size(), c.error.size(), c.error) == 0)
            << c.gate << ": " << error;
        EXPECT_GT(g_calls.size(), 100u) << c.gate;
        g_bodies[0] = nullptr;
        g_calls.clear();
        // With no body installed nothing recurses, so a working gate logs exactly one call.
        EXPECT_EQ(ErrorOf([&] { call(AsInstance(self), result); }), "") << c.gate << ": usable again";
        EXPECT_EQ(g_calls.size(), 1u) << c.gate;
    }
}
