// The render state manager's bookkeeping (no GL context: nothing reaches GL).
#include <gtest/gtest.h>

#include "Files/Base/Console.h"
#include "Files/Graphics/RenderState.h"
#include "support/CaptureConsole.h"

namespace
{
// Exercises a manager's defaults, dirty tracking and save stack, and the free setter functions
// that write to the global g_States. SetUp points dbg_csol at a capturing console, so the stack's
// messages can be compared as text. The fixture tests work on their own manager, which tells the
// requested value from the applied one: setters change the first, and Flush makes the two equal.
// The setters test stands outside the fixture and resets g_States itself, before and after.
struct RenderStateManagerTest : ::testing::Test
{
    RenderStateManager states; // a fresh manager: depth 0, defaults, all dirty
    CaptureConsole console;
    tagIConsole* saved = nullptr;
    void SetUp() override
    {
        saved = dbg_csol;
        dbg_csol = &console;
        // Applies the defaults; without this the manager would still be dirty and the first check
        // of the pending test would fail.
        states.Flush();
    }
    void TearDown() override
    {
        dbg_csol = saved;
        g_States.Reset();
    }
};

TEST_F(RenderStateManagerTest, ResetGivesTheDefaults)
{
    const uint32_t expected[36] = {0,  0, 3, 2, 1, 0, 5,          6,          0,          4, 0, 5,
                                   1,  0, 0, 0, 1, 0, 0x3F800000, 0,          0,          0, 0, 3,
                                   15, 0, 1, 1, 1, 8, 0,          0xFFFFFFFF, 0xFFFFFFFF, 0, 5, 6};
    for (uint32_t id = 1; id < 36; ++id)
        EXPECT_EQ(states.GetRenderState(eRenderState(id)), expected[id]) << id;
    const uint32_t sampler[10] = {1, 1, 1, 1, 1, 0, 0x41800000, 0, 16, 2};
    for (int stage = 0; stage < 8; ++stage)
        for (uint32_t id = 0; id < 10; ++id)
            EXPECT_EQ(states.GetSamplerState(stage, eSamplerState(id)), sampler[id]) << stage << " " << id;
    // Out of range reads give 0.
    EXPECT_EQ(states.GetRenderState(eRenderState(36)), 0u);
    EXPECT_EQ(states.GetSamplerState(8, eSS_MagFilter), 0u);
    EXPECT_EQ(states.GetSamplerState(-1, eSS_MagFilter), 0u);
    EXPECT_EQ(states.GetCurrentSamplerState(0, eSamplerState(10)), 0u);
    // State 0 keeps its applied value through a reset.
    states.SetRenderState(eRS_None, 7);
    states.Flush();
    states.Reset();
    EXPECT_EQ(states.GetRenderState(eRS_None), 7u);
    EXPECT_TRUE(states.IsDirty());
}

TEST_F(RenderStateManagerTest, AValueSetBackToTheAppliedOneIsNotPending)
{
    EXPECT_FALSE(states.IsDirty());
    states.SetRenderState(eRS_SrcBlend, 2);
    EXPECT_TRUE(states.IsDirty());
    // 5 is the default applied in SetUp, so setting it withdraws the pending 2 without a flush.
    states.SetRenderState(eRS_SrcBlend, 5);
    EXPECT_FALSE(states.IsDirty());
    states.SetSamplerState(7, eSS_MagFilter, 0);
    EXPECT_TRUE(states.IsDirty());
    // Reads the applied value, still the default 1, although 0 has been requested.
    EXPECT_EQ(states.GetCurrentSamplerState(7, eSS_MagFilter), 1u);
    states.Flush();
    EXPECT_FALSE(states.IsDirty());
    EXPECT_EQ(states.GetCurrentSamplerState(7, eSS_MagFilter), 0u);
}

TEST_F(RenderStateManagerTest, TheStackHoldsThirtyTwoAndReportsBothEnds)
{
    for (uint32_t i = 0; i < 32; ++i)
    {
        states.SetRenderState(eRS_AlphaRef, i);
        states.SaveStates();
    }
    EXPECT_EQ(states.Depth(), 32);
    EXPECT_TRUE(console.text.empty());
    // With all 32 slots taken this save is refused: 99 must not overwrite the top slot, and the
    // first restore below still gives 31.
    states.SetRenderState(eRS_AlphaRef, 99);
    states.SaveStates();
    EXPECT_EQ(console.text, "GPU state stack has run out of space\n");
    EXPECT_EQ(states.Depth(), 32);
    for (int i = 31; i >= 0; --i)
    {
        states.RestoreStates();
        EXPECT_EQ(states.GetRenderState(eRS_AlphaRef), uint32_t(i));
    }
    console.text.clear();
    // A value unlike slot 0's, so that reading 0 afterwards proves the slot was loaded again.
    states.SetRenderState(eRS_AlphaRef, 42);
    states.RestoreStates(); // below the bottom: slot 0 again
    EXPECT_EQ(console.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(states.Depth(), 0);
    EXPECT_EQ(states.GetRenderState(eRS_AlphaRef), 0u);
}

TEST_F(RenderStateManagerTest, ARestoreFollowsTheSetterRule)
{
    states.SaveStates();
    states.SetRenderState(eRS_CullMode, 2);
    // Makes 2 the applied value; otherwise the restored 0 would equal the applied one and nothing
    // would be pending.
    states.Flush();
    states.RestoreStates(); // back to 0: pending again until a flush
    EXPECT_EQ(states.GetRenderState(eRS_CullMode), 0u);
    EXPECT_TRUE(states.IsDirty());
}

TEST(RenderStateSetters, SetOnlyWhatTheySay)
{
    g_States.Reset();
    g_States.Flush();
    GR_D3D_Set_Fog(true, 0x112233, 5, 50);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF112233u);
    g_States.Flush();
    // Turning fog off leaves the colour state alone, but set_fog_color still takes the new colour,
    // with its top byte set to FF.
    GR_D3D_Set_Fog(false, 0x445566, 1, 2);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF112233u); // only state 13 changes
    EXPECT_EQ(set_fog_color, 0xFF445566u);

    GR_D3D_Set_Texture_Interpolation_Ext(3, false);
    EXPECT_EQ(g_States.GetSamplerState(3, eSS_MinFilter), 0u);
    EXPECT_EQ(g_States.GetSamplerState(2, eSS_MinFilter), 1u);
    GR_D3D_Set_Texture_Repeat_Ext(9, true); // ignored
    // Past the last stage, 7, the getters answer interpolated and not repeating. An out-of-range 0
    // from GetSamplerState would mean the opposite of both.
    EXPECT_TRUE(GR_D3D_Get_Texture_Interpolation_Ext(8));
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(8));
    EXPECT_FALSE(GR_D3D_Get_Texture_Interpolation_Ext(3));
    GR_D3D_Set_Texture_Repeat(true);
    EXPECT_EQ(g_States.GetSamplerState(7, eSS_AddressV), 0u);
    EXPECT_TRUE(GR_D3D_Get_Texture_Repeat());
    GR_D3D_Set_Colour_Write_Enable(true, true, false, true);
    // The third channel is off: 1 + 2 + 8 = 11, against 15 for all four.
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 11u);
    g_States.Reset();
}
} // namespace
