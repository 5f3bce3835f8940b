// Holds: what a built-in resolved is refused to script code it runs, and only to that code.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Function.h"
#include "Files/Code/Hold.h"
#include "Files/Code/ScriptEntry.h"
#include "ValueTestSupport.h"

namespace
{
int g_thing = 0; // the resolved object: only its address matters
std::string g_refusal;
bool g_ownChangeRefused = true;

// Destroys the thing: refused while a frame that runs script code holds it.
BUILTIN_ROUTINE(DestroyRow)
{
    g_refusal = ErrorOf([] { Hold_Refuses(&g_thing, "the thing"); });
}

// Resolves the thing, runs script code that destroys it, then changes it itself.
BUILTIN_ROUTINE(HolderRow)
{
    Hold_Take(&g_thing);
    Function_RunScript("script",
                       []
                       {
                           RValue none;
                           g_pFunction = &the_functions[Function_Find("destroy")];
                           Function_CallRoutine(DestroyRow, 0, none, nullptr, nullptr, 0, nullptr);
                       });
    g_pFunction = &the_functions[Function_Find("holder")];
    g_ownChangeRefused = Hold_Refuses(&g_thing, "the thing");
}

class Holds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FINALIZE_Code_Function();
        Function_Add("holder", HolderRow, 0, false);
        Function_Add("destroy", DestroyRow, 0, false);
    }
    void TearDown() override
    {
        g_pFunction = nullptr;
        FINALIZE_Code_Function();
    }
};
} // namespace

TEST_F(Holds, ScriptCodeInsideTheHolderIsRefusedTheHolderItselfIsNot)
{
    RValue result;
    g_pFunction = &the_functions[Function_Find("holder")];
    Function_CallRoutine(HolderRow, 0, result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(g_refusal, "destroy: the thing is in use by holder");
    EXPECT_FALSE(g_ownChangeRefused);
    // The call's holds went with it: nothing is held or refused afterwards.
    EXPECT_EQ(g_nHolds, 0u);
    EXPECT_FALSE(Hold_IsHeld(&g_thing));
    RValue none;
    g_pFunction = &the_functions[Function_Find("destroy")];
    Function_CallRoutine(DestroyRow, 0, none, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(g_refusal, "");
}

TEST(HoldsOutsideBuiltins, NativeCodeOutsideEveryScopeHoldsNothing)
{
    Hold_Take(&g_thing);
    EXPECT_EQ(g_nHolds, 0u);
    {
        NamedHoldScope scope("the camera's begin script");
        Hold_Take(&g_thing);
        HoldBoundary running;
        EXPECT_TRUE(Hold_IsHeld(&g_thing));
        const std::string refusal = ErrorOf([] { Hold_Refuses(&g_thing, "the camera"); });
        EXPECT_NE(refusal.find("the camera is in use by the camera's begin script"), std::string::npos)
            << refusal;
    }
    EXPECT_EQ(g_nHolds, 0u);
    EXPECT_FALSE(Hold_Refuses(&g_thing, "the camera"));
}
