// The gpu_* rows: render and sampler states set and read back as pending values, every count and
// array error, push/pop, and the whole-state maps.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "ThreeDWorld.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"

namespace
{
using GPUStateRows = ThreeDWorld;

// States are held as 32-bit words, and float states such as fog end or mip bias keep the float's
// bit pattern there. memcpy reads the pattern back without breaking the aliasing rules: 0xBF000000
// gives -0.5.
float FloatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Each case calls a setter with a wrong count or a wrong array, then checks three things: the
// exact error text, an answer of -1, and a source blend factor equal to the one read just before
// the call.
TEST_F(GPUStateRows, CountAndArrayErrorsLeaveStateAndAnswerMinusOne)
{
    struct Case
    {
        // The name that is called, which can differ from the name in the error.
        // gpu_set_tex_filter_ext reports itself as gpu_set_texfilter_ext, and
        // gpu_set_colorwriteenable reports the "colour" spelling, so the two strings must be kept
        // separately.
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    };
    // Arrays that are too short for the rows they go to: a3 for rows that need four values, a1 for
    // the one that needs two. A lone argument is taken as the array form, which is why gpu_set_fog
    // with the single number 1 also gives the array error and not the count error.
    const TestValue a3 = Reals({1, 2, 3}), a1 = Reals({1});
    const std::vector<Case> cases = {
        {"gpu_set_blendenable",
         {},
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false parameter)"},
        {"gpu_set_ztestenable",
         {Real(1), Real(1)},
         "gpu_set_ztestenable() - wrong number of parameters (takes a single true\\false parameter)"},
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_zwriteenable",
         {},
         "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\\false parameter)"},
        {"gpu_set_fog",
         {Real(1), Real(2)},
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {a3}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_fog", {Real(1)}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_cullmode", {}, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_blendmode_ext",
         {Real(1), Real(2), Real(3)},
         "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext", {a1}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {a3},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {Real(1), Real(2)},
         "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_colorwriteenable", {a3}, "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_colourwriteenable",
         {Real(1), Real(0)},
         "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_alphatestenable",
         {},
         "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\\false parameter)"},
        {"gpu_set_alphatestref",
         {},
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
         "parameter)"},
        {"gpu_set_texfilter", {}, "gpu_set_texfilter() - should be passed a single parameter"},
        {"gpu_set_tex_filter_ext",
         {Real(0)},
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_texrepeat", {}, "gpu_set_texrepeat() - should be passed a single parameter"},
        {"gpu_set_texrepeat_ext",
         {Real(0)},
         "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
        {"gpu_set_tex_mip_filter", {}, "gpu_set_texmipfilter() - should be passed a single parameter"},
        {"gpu_set_tex_mip_filter_ext",
         {Real(0)},
         "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
        {"gpu_set_tex_mip_bias", {}, "gpu_set_texmipbias() - should be passed a single parameter"},
        {"gpu_set_tex_mip_bias_ext",
         {Real(0)},
         "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
        {"gpu_set_tex_min_mip", {}, "gpu_set_texminmip() - should be passed a single parameter"},
        {"gpu_set_tex_min_mip_ext",
         {Real(0)},
         "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
        {"gpu_set_tex_max_mip", {}, "gpu_set_texmaxmip() - should be passed a single parameter"},
        {"gpu_set_tex_max_mip_ext",
         {Real(0)},
         "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
        {"gpu_set_tex_max_aniso", {}, "gpu_set_texmaxaniso() - should be passed a single parameter"},
        {"gpu_set_tex_max_aniso_ext",
         {Real(0)},
         "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_set_tex_mip_enable", {}, "gpu_set_texmipenable() - should be passed a single parameter"},
        {"gpu_set_tex_mip_enable_ext",
         {Real(0)},
         "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    for (const Case& c : cases)
    {
        // Read anew for every case, so the comparison below concerns this one call and does not
        // depend on what earlier cases or the fixture left behind.
        const uint32_t before = g_States.GetRenderState(eRS_SrcBlend);
        const RowCalled called = CallRow(c.row, c.args);
        EXPECT_EQ(called.error, c.error) << c.row;
        // The value is wrapped again without its error text, because the error was already
        // compared above and only the number matters here.
        EXPECT_EQ(NumberOf({called.value, ""}), -1) << c.row;
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), before);
    }
}

// A getter called with a wrong count still carries a result next to its error: the value it
// started from, 0 for some rows and -1 for others. The table pins that value for each row together
// with the text.
TEST_F(GPUStateRows, GetterCountErrorsAndInitialResults)
{
    struct Case
    {
        const char* row;
        // How many arguments to pass, chosen to be wrong for the row. Getters without parameters
        // get 1, while the _ext getters, which want one stage index, get 0 or, for
        // gpu_get_texrepeat_ext, 2.
        int args;
        // The answer expected alongside the error. It is not the current state: the mip bias row
        // answers -1 here, although a bias that was not set reads as 0 in the push and pop test.
        double initial;
        const char* error;
    };
    const Case cases[] = {
        {"gpu_get_blendenable", 1, 0, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_ztestenable", 1, 0, "gpu_get_ztestenable() - shouldn't take any arguments"},
        {"gpu_get_zfunc", 1, 0, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_zwriteenable", 1, 0, "gpu_get_zwriteenable() - shouldn't take any arguments"},
        {"gpu_get_cullmode", 1, 0, "gpu_get_cullmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode", 1, -1, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext", 1, -1, "gpu_get_blendmode_ext() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext_sepalpha", 1, -1,
         "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"},
        {"gpu_get_blendmode_src", 1, 0, "gpu_get_blendmode_src() - shouldn't take any arguments"},
        {"gpu_get_blendmode_dest", 1, 0, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
        {"gpu_get_blendmode_srcalpha", 1, 0, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
        {"gpu_get_blendmode_destalpha", 1, 0, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", 1, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", 1, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_alphatestenable", 1, 0, "gpu_get_alphatestenable() - shouldn't take any arguments"},
        {"gpu_get_alphatestref", 1, 0, "gpu_get_alphatestref() - shouldn't take any arguments"},
        {"gpu_get_texfilter", 1, 0, "gpu_get_texfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_filter_ext", 0, 0,
         "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_texrepeat", 1, 0, "gpu_get_texrepeat() - shouldn't take any arguments"},
        {"gpu_get_texrepeat_ext", 2, 0,
         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_mip_filter", 1, -1, "gpu_get_texmipfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_filter_ext", 0, -1,
         "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_mip_bias", 1, -1, "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_tex_mip_bias_ext", 0, -1,
         "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_min_mip", 1, -1, "gpu_get_texminmip() - shouldn't take any parameters"},
        {"gpu_get_tex_min_mip_ext", 0, -1,
         "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_tex_max_mip", 1, -1, "gpu_get_texmaxmip() - shouldn't take any parameters"},
        {"gpu_get_tex_max_mip_ext", 0, -1, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_get_tex_max_aniso", 1, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters"},
        {"gpu_get_tex_max_aniso_ext", 0, -1, "gpu_get_texmaxaniso_ext() - should take stage index"},
        {"gpu_get_tex_mip_enable", 1, -1, "gpu_get_texmipenable() - shouldn't take any parameters"},
        {"gpu_get_tex_mip_enable_ext", 0, -1, "gpu_get_texmipenable_ext() - should take stage index"},
    };
    for (const Case& c : cases)
    {
        // The parentheses select the constructor that takes a count and a value, so args 2 makes
        // two zeros and args 0 an empty list.
        const RowCalled called = CallRow(c.row, std::vector<TestValue>(size_t(c.args), Real(0)));
        EXPECT_EQ(called.error, c.error) << c.row;
        EXPECT_EQ(NumberOf({called.value, ""}), c.initial) << c.row;
    }
    // _ext getters given a stage outside 0-7 answer their initial result.
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {Real(8)}), 0);
    // Both ends of the range are tried, -1 below stage 0 and 8 above stage 7. The answers differ
    // because the filter getter starts from 0 while the bias and anisotropy getters start from -1.
    EXPECT_EQ(Num("gpu_get_tex_mip_bias_ext", {Real(-1)}), -1);
    EXPECT_EQ(Num("gpu_get_tex_max_aniso_ext", {Real(8)}), -1);
    // gpu_get_fog checks no count.
    EXPECT_EQ(Numbers("gpu_get_fog", {Real(1)}).size(), 4u);
}

// The blend mode is read back from the four factors, so this test sets modes and checks factors,
// then sets factors and checks which mode they amount to. Order matters, since each step starts
// from the factors left by the one before.
TEST_F(GPUStateRows, BlendModesAndFactors)
{
    // Mode 7 is not one of the modes in the table below. It ends up with factors 5 and 6, the pair
    // of mode 0, and therefore reads back as 0 and not as 7.
    Do("gpu_set_blendmode", {Real(7)});
    EXPECT_EQ(Numbers("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 6, 5, 6}));
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);
    // Each entry is the mode, its source factor and its destination factor. Mode 0 comes last so
    // that the loop ends on the pair 5, 6.
    const double modes[][3] = {{1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {0, 5, 6}};
    for (const auto& m : modes)
    {
        Do("gpu_set_blendmode", {Real(m[0])});
        EXPECT_EQ(Num("gpu_get_blendmode_src"), m[1]);
        // Reading the alpha destination, and not the colour one, also shows that a plain mode
        // copies its factors to the alpha pair. The separate-alpha flag stays 0 because both pairs
        // are equal.
        EXPECT_EQ(Num("gpu_get_blendmode_destalpha"), m[2]);
        EXPECT_EQ(Num("gpu_get_blendmode"), m[0]);
        EXPECT_EQ(g_States.GetRenderState(eRS_SeparateAlphaBlendEnable), 0u);
    }
    // The four-factor row turns the separate-alpha flag on even when the alpha pair equals the
    // colour pair. The mode getter still answers 0 here, as 5, 6 matches mode 0 for both pairs.
    Do("gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(5), Real(6)});
    EXPECT_EQ(g_States.GetRenderState(eRS_SeparateAlphaBlendEnable), 1u);
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);
    // Now the alpha source is 2 while the colour source is 5. No single mode describes that, so
    // the getter answers -1.
    Do("gpu_set_blendmode_ext_sepalpha", {Reals({5, 6, 2, 6})});
    EXPECT_EQ(Num("gpu_get_blendmode"), -1);
    // The array needs at least two values and a surplus one is ignored: 9 shows up nowhere. The
    // pair 2, 2 is copied to alpha, the separate flag goes back to 0, and since the pair belongs
    // to no mode the answer is -1.
    Do("gpu_set_blendmode_ext", {Reals({2, 2, 9})});
    EXPECT_EQ(Numbers("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(g_States.GetRenderState(eRS_SeparateAlphaBlendEnable), 0u);
    EXPECT_EQ(Num("gpu_get_blendmode"), -1);
    // Factors 1 and 4 are the pair listed for mode 3 above, so the getter answers 3 although the
    // mode was not set by its number.
    Do("gpu_set_blendmode_ext", {Real(1), Real(4)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 3);
    EXPECT_EQ(Numbers("gpu_get_blendmode_ext"), (std::vector<double>{1, 4}));
}

// Setters differ in how they convert a value, and getters may convert again, so the raw word and
// the number read back are both checked where they can differ.
TEST_F(GPUStateRows, FogColourWriteAndSimpleStates)
{
    // The colour is stored with its top byte forced to FF: 255 becomes 0xFF0000FF, which reads
    // back as 4278190335. Callers therefore do not get the same number they passed in.
    Do("gpu_set_fog", {Bool(1), Real(255), Real(0), Real(1)});
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColor), 0xFF0000FFu);
    EXPECT_EQ(Numbers("gpu_get_fog"), (std::vector<double>{1, 4278190335.0, 0, 1}));
    // With the enable value 0 only the enable state changes. The colour 65280 and the range 10 to
    // 100 are dropped, and the getter still shows the colour and range from the call before.
    Do("gpu_set_fog", {Reals({0, 65280, 10, 100})});
    EXPECT_EQ(Numbers("gpu_get_fog"), (std::vector<double>{0, 4278190335.0, 0, 1}));
    // Any enable value other than 0 is meant to read as 1, tried with 2. The colour keeps its low
    // 24 bits, so 0x1ABCDEF becomes 0xFFABCDEF, and start and end keep their fractions.
    Do("gpu_set_fog", {Reals({2, 0x1ABCDEF, 2.5, 7.25})});
    EXPECT_EQ(Numbers("gpu_get_fog"), (std::vector<double>{1, double(0xFFABCDEFu), 2.5, 7.25}));
    EXPECT_EQ(FloatOf(g_States.GetRenderState(eRS_FogEnd)), 7.25f);

    // The four flags become one mask with the first flag in bit 0: 1, 0, 1, 0 gives 1 + 4 = 5.
    Do("gpu_set_colourwriteenable", {Reals({1, 0, 1, 0})});
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 5u);
    EXPECT_EQ(Numbers("gpu_get_colourwriteenable"), (std::vector<double>{1, 0, 1, 0}));
    // 7 and -1 both count as on and come back as 1, because the mask has just one bit for each
    // channel.
    Do("gpu_set_colorwriteenable", {Real(0), Real(7), Real(0), Real(-1)});
    EXPECT_EQ(Numbers("gpu_get_colorwriteenable"), (std::vector<double>{0, 1, 0, 1}));

    Do("gpu_set_zwriteenable", {Real(5)});
    EXPECT_EQ(g_States.GetRenderState(eRS_ZWriteEnable), 1u);
    // The state word is unsigned, so -2 wraps to 2^32 - 2 = 4294967294 and the getter returns that
    // large number, not -2.
    Do("gpu_set_zfunc", {Real(-2)});
    EXPECT_EQ(Num("gpu_get_zfunc"), 4294967294.0);
    // Unlike the z-write row, which reduces 5 to 1 before storing, this one stores 3 as given. It
    // is the getter that turns it into 1.
    Do("gpu_set_blendenable", {Real(3)});
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaBlendEnable), 3u);
    EXPECT_EQ(Num("gpu_get_blendenable"), 1);
    Do("gpu_set_alphatestref", {Real(200)});
    EXPECT_EQ(Num("gpu_get_alphatestref"), 200);
    Do("gpu_set_cullmode", {Real(2)});
    EXPECT_EQ(Num("gpu_get_cullmode"), 2);
}

// Rows without _ext write a sampler state to all eight stages, while the _ext rows write just the
// stage they name. The checks look at stages other than the one being set to tell the two apart.
TEST_F(GPUStateRows, SamplerRowsOnAllStagesAndOne)
{
    Do("gpu_set_texfilter", {Bool(1)});
    for (int stage = 0; stage < 8; ++stage)
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_MinFilter), 1u);
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {Real(7)}), 1);
    // The stored address value and the script value run opposite ways: repeat off is stored as 1
    // and the getter translates it back to 0.
    Do("gpu_set_texrepeat", {Bool(0)});
    EXPECT_EQ(g_States.GetSamplerState(5, eSS_AddressV), 1u);
    EXPECT_EQ(Num("gpu_get_texrepeat"), 0);
    // Stage 3 repeats again while its neighbour 2 keeps the 0 set on all stages above.
    Do("gpu_set_tex_repeat_ext", {Real(3), Bool(1)});
    EXPECT_EQ(Num("gpu_get_tex_repeat_ext", {Real(3)}), 1);
    EXPECT_EQ(Num("gpu_get_tex_repeat_ext", {Real(2)}), 0);

    // Stage 8 is one past the last. The row answers -1, and stage 7 keeps the filter value 1, so
    // the index is refused and not clamped to the last stage.
    const RowCalled outside = CallRow("gpu_set_texfilter_ext", {Real(8), Bool(0)});
    EXPECT_EQ(NumberOf(outside), -1);
    EXPECT_EQ(g_States.GetSamplerState(7, eSS_MagFilter), 1u);

    // -0.5 as a float has the sign bit set, exponent field 126 and no fraction bits, which is the
    // word 0xBF000000 checked below.
    Do("gpu_set_tex_mip_bias", {Real(-0.5)});
    EXPECT_EQ(g_States.GetSamplerState(4, eSS_MipBias), 0xBF000000u);
    EXPECT_EQ(Num("gpu_get_tex_mip_bias"), -0.5);
    Do("gpu_set_tex_max_mip_ext", {Real(2), Real(3.25)});
    EXPECT_EQ(Num("gpu_get_tex_max_mip_ext", {Real(2)}), 3.25);
    // This row keeps the number as given: 2 reads back as 2 and is not reduced to 1.
    Do("gpu_set_tex_mip_enable_ext", {Real(6), Real(2)});
    EXPECT_EQ(Num("gpu_get_tex_mip_enable_ext", {Real(6)}), 2);
    Do("gpu_set_tex_mip_filter", {Real(2)});
    EXPECT_EQ(Num("gpu_get_tex_mip_filter"), 2);

    // Declared before the override, so it is destroyed after it and outlives the time in which
    // dbg_csol points to it.
    CaptureConsole console;
    ScopedOverride<tagIConsole*> debug(dbg_csol, &console);
    // 4 is a good value to fall back on: 0 and 17 lie just outside the range 1 to 16, and after
    // the refused calls the getter must still answer 4.
    Do("gpu_set_tex_max_aniso", {Real(4)});
    for (const double bad : {0.0, 17.0})
        Do("gpu_set_tex_max_aniso", {Real(bad)});
    // The range test comes before the stage test.
    Do("gpu_set_tex_max_aniso_ext", {Real(9), Real(20)});
    EXPECT_EQ(Num("gpu_get_tex_max_aniso"), 4);
    // Three calls are refused, so the text appears three times, joined without line breaks. The
    // _ext call reports under the name of the plain row.
    const std::string line = "gpu_set_tex_max_aniso() - value must be between 1 and 16";
    EXPECT_EQ(console.text, line + line + line);
}

// Push saves the pending render and sampler states and pop brings them back. The test goes past
// both ends of the stack, which holds at most 32 levels.
TEST_F(GPUStateRows, PushAndPopRestorePendingStates)
{
    Do("gpu_set_blendmode", {Real(1)});
    // One push more than fits; the depth stays at 32. Every push saves the same state, mode 1 with
    // no bias, so the result after the pops does not depend on what the last push did.
    for (int i = 0; i < 33; ++i)
        Do("gpu_push_state");
    EXPECT_EQ(g_States.Depth(), 32);
    Do("gpu_set_blendmode", {Real(3)});
    // A sampler state is changed along with the blend mode, to show that pop restores both kinds.
    Do("gpu_set_tex_mip_bias_ext", {Real(1), Real(2)});
    for (int i = 0; i < 32; ++i)
        Do("gpu_pop_state");
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
    EXPECT_EQ(Num("gpu_get_tex_mip_bias_ext", {Real(1)}), 0);
    // Below the bottom: the bottom slot again.
    Do("gpu_set_blendmode", {Real(2)});
    // The depth is already 0 here. The pop applies the bottom slot once more, so mode 2 is
    // replaced by the saved mode 1.
    Do("gpu_pop_state");
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
}

// Saves the whole state as a ds_map, looks at its keys, applies it to the unchanged state and then
// to a changed one. Float and colour states are given uncommon values first, so that a conversion
// lost on the way would show.
TEST_F(GPUStateRows, StateMapRoundTripAndKeys)
{
    Do("gpu_set_tex_mip_bias_ext", {Real(5), Real(1.5)});
    Do("gpu_set_fog", {Bool(1), Real(0xFF), Real(3), Real(9)});
    const double handle = Num("gpu_get_state");
    {
        // The lock is held while the raw map pointer is in use. The block ends before
        // gpu_set_state is called, and the pointer is not used after it.
        DS_AutoMutex lock;
        CDS_Map* map = GetDsMap(int32_t(handle));
        ASSERT_NE(map, nullptr);
        // The map does not have one entry for each raw state: the 36 render states and 8 x 10
        // sampler states compared below would make 116. Adding or dropping a saved key changes
        // this number.
        EXPECT_EQ(map->Size(), 98);
        for (int stage = 0; stage < 8; ++stage)
        {
            const std::string key = "magfilter" + std::to_string(stage);
            // A named value, because the lookup below takes the address of its v member.
            const TestValue k = Str(key.c_str());
            EXPECT_TRUE(map->Exists(&k.v)) << key;
        }
        const TestValue bias = Str("mipbias5");
        // The map holds the bias as the number 1.5, not as the float's bit pattern.
        EXPECT_EQ(map->Find(&bias.v)->m_value.val, 1.5);
    }
    // A copy of every sampler word, indexed by stage and then by state number, taken before the
    // map is applied. The render states are copied the same way below.
    uint32_t before[8][10];
    for (int s = 0; s < 8; ++s)
        for (int id = 0; id < 10; ++id)
            before[s][id] = g_States.GetSamplerState(s, eSamplerState(id));
    uint32_t render[36];
    for (int id = 0; id < 36; ++id)
        render[id] = g_States.GetRenderState(eRenderState(id));
    // Nothing has changed since the save, so applying the map must leave every word as it was. A
    // state whose save and load conversions do not undo each other fails here.
    Do("gpu_set_state", {Real(handle)});
    for (int s = 0; s < 8; ++s)
        for (int id = 0; id < 10; ++id)
            EXPECT_EQ(g_States.GetSamplerState(s, eSamplerState(id)), before[s][id]);
    for (int id = 0; id < 36; ++id)
        EXPECT_EQ(g_States.GetRenderState(eRenderState(id)), render[id]) << id;

    // Change a state, then apply the saved map: the state comes back.
    Do("gpu_set_blendmode", {Real(3)});
    // The same handle is used a second time, so applying a map must not use it up.
    Do("gpu_set_state", {Real(handle)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);

    EXPECT_EQ(ErrorOfRow("gpu_set_state", {Real(9999)}), "gpu_set_state() - ds_map index is invalid");
}

// A sampler key is a name followed by an optional stage number. The table pins how that number is
// read: none means 0, a space or a sign before the digit is accepted, and 8, 12, -1 or a very long
// number sets no stage.
TEST_F(GPUStateRows, StateMapKeyTable)
{
    struct Case
    {
        const char* key;
        int stage; // -1: nothing set
    };
    const Case cases[] = {
        {"mipbias", 0},   {"mipbias12", -1}, {"mipbias1234567890123456789012345", -1},
        {"zzz", -1},      {"mipbias 3", 3},  {"mipbias+7", 7},
        {"mipbias-0", 0}, {"mipbias-1", -1}, {"mipbias8", -1},
    };
    for (const Case& c : cases)
    {
        // Puts the bias of all stages back to 0; otherwise the 2.0 written by one case would still
        // be there in the next.
        g_States.Reset();
        // An entry is a key, a number and a string. With a null string the number is the value, as
        // the 2.0 checked below shows; the "fogstart" entry further down gives a string and that
        // is used instead.
        const int32_t map = CreateDsMap(1, c.key, 2.0, static_cast<const char*>(nullptr));
        Do("gpu_set_state", {Real(map)});
        for (int stage = 0; stage < 8; ++stage)
            EXPECT_EQ(FloatOf(g_States.GetSamplerState(stage, eSS_MipBias)), stage == c.stage ? 2.0f : 0.0f)
                << c.key << " stage " << stage;
    }
    // A render key sets that render state; a non-numeric string value raises at its entry.
    g_States.Reset();
    const uint32_t zfunc = g_States.GetRenderState(eRS_ZFunc);
    const int32_t map = CreateDsMap(2, "zfunc", 7.0, static_cast<const char*>(nullptr), "fogstart", 0.0, "x");
    EXPECT_NE(ErrorOfRow("gpu_set_state", {Real(map)}), "");
    // Entries before the bad one, in the map's iteration order, stay applied.
    bool zfuncFirst = false, seenBad = false;
    {
        DS_AutoMutex lock;
        GetDsMap(map)->ForEach(
            [&](const MapStore& entry)
            {
                const std::string key = RValue_Text(&entry.m_key);
                if (key == "fogstart") seenBad = true;
                // Set only if "fogstart" has not been met yet, the case in which zfunc was applied
                // before the error.
                if (key == "zfunc" && !seenBad) zfuncFirst = true;
            });
    }
    // 7 if zfunc came first, otherwise the value read after the reset. Either way, what was
    // applied before the error is not rolled back.
    EXPECT_EQ(g_States.GetRenderState(eRS_ZFunc), zfuncFirst ? 7u : zfunc);
}
} // namespace
