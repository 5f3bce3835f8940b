// The legacy 3-D rows of the older layout on the EGL context: mode and state rows, the
// world-transform stack, a block and a primitive drawn at computed pixels, and models built,
// saved, loaded and drawn through the rows.
#include <filesystem>

#include "Files/Base/Console.h"
#include "Files/Function/Function_3D.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"
#include "ThreeDWorld.h"

namespace
{
// Draw-colour vertices carry the draw colour with bit 0 cleared: white draws as red 254.
constexpr uint32_t kWhite = 0xFFFFFFFE, kClear = 0xFF000000;

// Fixture for the older layout with a real GL context. SetUp puts the shared drawing state, such
// as transform, draw colour and file folders, into a known condition and TearDown undoes it, so
// tests do not see each other's leftovers.
class LegacyRowsDraw : public ThreeDWorld
{
protected:
    WhiteTextureOnUnit0 white;
    TempFolder save, bundle;
    // Takes the draw colour when the fixture is constructed, before SetUp overwrites it, so that
    // TearDown can put it back.
    int32_t colour = Draw_Color;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        // Set ahead of the base SetUp, so that the base already runs with this value.
        m_newer = false;
        ThreeDWorld::SetUp();
        LoadSave::SetSaveFolder(save.Path().c_str());
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        white.Bind();
        Draw_Color = int32_t(0xFFFFFFFFu);
        GR_3D_Transform_Stack_Clear();
        GR_3D_Transform_Set_Identity();
        Graphics::Clear(kClear, 1.0f, 0, 3);
    }
    void TearDown() override
    {
        GR_3D_Set_Mode(false);
        GR_3D_Transform_Stack_Clear();
        GR_3D_Transform_Set_Identity();
        Draw_Color = colour;
        // The folders are reset here, while the TempFolder members still exist; those are
        // destroyed only after TearDown has returned.
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
        ThreeDWorld::TearDown();
    }
    // 3-D mode with the orthographic view of the whole context.
    void StartOrtho()
    {
        // The view starts at 0, 0 and is as large as the context, so one world unit is one pixel.
        // The pixel positions in the tests below rely on this.
        EXPECT_EQ(Num("d3d_start"), 1);
        Do("d3d_set_projection_ortho",
           {Real(0), Real(0), Real(kGLContextWidth), Real(kGLContextHeight), Real(0)});
    }
};

TEST_F(LegacyRowsDraw, ModeAndStateRows)
{
    EXPECT_EQ(Num("d3d_start"), 1);
    // Starting again while already in 3-D mode is no error and answers 1 as well.
    EXPECT_EQ(Num("d3d_start"), 1);
    EXPECT_TRUE(GR_3DMode);
    // Depth is limited to 16000. Outside 3-D mode, as tried after d3d_end, setting 300 leaves it
    // at 0.
    Do("d3d_set_depth", {Real(20000)});
    EXPECT_EQ(GR_Depth, 16000);
    EXPECT_EQ(Num("d3d_end"), 1);
    EXPECT_FALSE(GR_3DMode);
    Do("d3d_set_depth", {Real(300)});
    EXPECT_EQ(GR_Depth, 0);

    // The colour is rounded, 255.6 to 256 = 0x100, and gets FF as its top byte. The near value
    // wraps at 16 bits: 70000 - 65536 = 4464.
    Do("d3d_set_fog", {Bool(1), Real(255.6), Real(70000), Real(10)});
    EXPECT_EQ(set_fog_color, 0xFF000100u);
    EXPECT_EQ(set_fog_near, 4464.0f);
    EXPECT_EQ(set_fog_far, 10.0f);
    // A NaN colour rounds without an undefined conversion.
    Do("d3d_set_fog", {Bool(0), Real(std::nan("")), Real(0), Real(1)});

    Do("d3d_set_culling", {Bool(1)});
    EXPECT_NE(g_States.GetRenderState(eRS_CullMode), 0u);
    Do("d3d_set_zwriteenable", {Bool(0)});
    EXPECT_EQ(g_States.GetRenderState(eRS_ZWriteEnable), 0u);
    Do("d3d_set_hidden", {Bool(0)});
    EXPECT_FALSE(set_zbuffer);
    // Switched on again so that the flag is not left false after the test.
    Do("d3d_set_hidden", {Bool(1)});
}

TEST_F(LegacyRowsDraw, TransformStackAndVertex)
{
    // The stack takes 51 entries; the next push answers 0.
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(Num("d3d_transform_stack_push"), 1) << i;
    EXPECT_EQ(Num("d3d_transform_stack_push"), 0);
    Do("d3d_transform_stack_clear");
    EXPECT_EQ(Num("d3d_transform_stack_empty"), 1);
    Do("d3d_transform_set_translation", {Real(10), Real(0), Real(0)});
    // A pop on the empty stack answers 0 and leaves the current transform alone: the vertex 1, 2,
    // 3 still moves by 10 to 11, 2, 3.
    EXPECT_EQ(Num("d3d_transform_stack_pop"), 0);
    EXPECT_EQ(Numbers("d3d_transform_vertex", {Real(1), Real(2), Real(3)}), (std::vector<double>{11, 2, 3}));
    EXPECT_EQ(Num("d3d_transform_stack_push"), 1);
    // The scaling is applied after the translation that is already there: (1 + 10) x 2 = 22. The
    // other order would give 1 x 2 + 10 = 12.
    Do("d3d_transform_add_scaling", {Real(2), Real(2), Real(2)});
    EXPECT_EQ(Numbers("d3d_transform_vertex", {Real(1), Real(2), Real(3)}), (std::vector<double>{22, 4, 6}));
    // Top brings back the saved transform but keeps the entry on the stack, which is why the first
    // discard below answers 1 and only the second 0.
    EXPECT_EQ(Num("d3d_transform_stack_top"), 1);
    EXPECT_EQ(Numbers("d3d_transform_vertex", {Real(1), Real(2), Real(3)}), (std::vector<double>{11, 2, 3}));
    EXPECT_EQ(Num("d3d_transform_stack_discard"), 1);
    EXPECT_EQ(Num("d3d_transform_stack_discard"), 0);
}

TEST_F(LegacyRowsDraw, BlockAndPrimitiveLandAtComputedPixels)
{
    StartOrtho();
    Do("d3d_draw_block",
       {Real(100), Real(100), Real(-50), Real(200), Real(200), Real(50), Real(-1), Real(1), Real(1)});
    Graphics::Flush();
    // The probes lie one or two pixels inside the edges at 100 and 200, and the third two pixels
    // outside, so rounding at an edge does not decide the result.
    EXPECT_EQ(GLContext_Pixel(101, 101), kWhite);
    EXPECT_EQ(GLContext_Pixel(198, 198), kWhite);
    EXPECT_EQ(GLContext_Pixel(98, 150), kClear);

    // A red triangle list through the vertex rows, moved by the world transform.
    Do("d3d_transform_set_translation", {Real(300), Real(0), Real(0)});
    Do("d3d_primitive_begin", {Real(4)});
    Do("d3d_vertex_colour", {Real(0), Real(0), Real(0), Real(0xFF), Real(1)});
    Do("d3d_vertex_colour", {Real(100), Real(0), Real(0), Real(0xFF), Real(1)});
    Do("d3d_vertex_colour", {Real(0), Real(100), Real(0), Real(0xFF), Real(1)});
    Do("d3d_primitive_end");
    Graphics::Flush();
    // Less the shift of 300, this is the point 10, 10 inside the triangle. The next probe is 90,
    // 90, beyond the slanted edge where x + y = 100, and the last lies left of the shifted corner.
    EXPECT_EQ(GLContext_Pixel(310, 10), 0xFF0000FFu);
    EXPECT_EQ(GLContext_Pixel(390, 90), kClear);
    EXPECT_EQ(GLContext_Pixel(290, 10), kClear);
}

TEST_F(LegacyRowsDraw, ModelSavedAndLoadedDrawsTheSamePixels)
{
    StartOrtho();
    const int32_t model = int32_t(Num("d3d_model_create"));
    // No texture is given while building; it is the last argument of d3d_model_draw, where -1
    // means none.
    Do("d3d_model_block",
       {Real(model), Real(20), Real(20), Real(-10), Real(100), Real(100), Real(10), Real(1), Real(1)});
    Do("d3d_model_primitive_begin", {Real(model), Real(4)});
    Do("d3d_model_vertex_colour", {Real(model), Real(150), Real(20), Real(0), Real(0xFF00), Real(1)});
    Do("d3d_model_vertex_colour", {Real(model), Real(250), Real(20), Real(0), Real(0xFF00), Real(1)});
    Do("d3d_model_vertex_colour", {Real(model), Real(150), Real(120), Real(0), Real(0xFF00), Real(1)});
    Do("d3d_model_primitive_end", {Real(model)});
    Do("d3d_model_draw", {Real(model), Real(0), Real(0), Real(0), Real(-1)});
    Graphics::Flush();
    // The area covers the block, which ends at 100, and the triangle, which reaches 250 across and
    // 120 down.
    const std::vector<uint32_t> before = GLContext_Read(0, 0, 320, 240);
    EXPECT_EQ(GLContext_Pixel(60, 60), kWhite);
    // An explicit vertex colour carries bit 0 set: green reads back with red 1.
    EXPECT_EQ(GLContext_Pixel(160, 30), 0xFF00FF01u);

    Do("d3d_model_save", {Real(model), Str("models/m.d3d")});
    ASSERT_TRUE(std::filesystem::exists(save / "models/m.d3d"));
    const int32_t loaded = int32_t(Num("d3d_model_create"));
    EXPECT_EQ(Num("d3d_model_load", {Real(loaded), Str("models/m.d3d")}), 1);
    // Without this clear, the pixels of the first drawing would still be there and the comparison
    // would pass even if the loaded model drew nothing.
    Graphics::Clear(kClear, 1.0f, 0, 3);
    Do("d3d_model_draw", {Real(loaded), Real(0), Real(0), Real(0), Real(-1)});
    Graphics::Flush();
    EXPECT_EQ(GLContext_Read(0, 0, 320, 240), before);

    // Moved by the draw position.
    Graphics::Clear(kClear, 1.0f, 0, 3);
    // The block's pixel 60, 60 moves by 300 to 360, 60, and its old place must stay clear.
    Do("d3d_model_draw", {Real(loaded), Real(300), Real(0), Real(0), Real(-1)});
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(360, 60), kWhite);
    EXPECT_EQ(GLContext_Pixel(60, 60), kClear);
    Do("d3d_model_destroy", {Real(model)});
    Do("d3d_model_destroy", {Real(loaded)});
}

// Loading answers 1 or 0 and writes the reason to the console, so most steps check both. The model
// is reused throughout; a failed load does not stop a later one from working.
TEST_F(LegacyRowsDraw, ModelLoadAnswersAndSavePathPolicy)
{
    CaptureConsole console;
    ScopedOverride<tagIConsole*> debug(dbg_csol, &console);
    const int32_t model = int32_t(Num("d3d_model_create"));
    EXPECT_EQ(Num("d3d_model_load", {Real(model), Str("nowhere.d3d")}), 0);
    EXPECT_NE(console.text.find("d3d_model_load - unable to find file nowhere.d3d\n"), std::string::npos);

    // A found file that is not model text answers 0 and names the file.
    save.WriteFile("bad.d3d", "100\n2\n0 4 0 0 0 0 0 0 0 0 0\nnot a line\n");
    // Empties the captured text so that the search below cannot match an earlier message.
    console.text.clear();
    EXPECT_EQ(Num("d3d_model_load", {Real(model), Str("bad.d3d")}), 0);
    EXPECT_NE(console.text.find("bad.d3d"), std::string::npos);
    // The bundle is read when the save area lacks the name.
    bundle.WriteFile("good.d3d", "100\n1\n2 1 2 3 0 0 0 0 0 0 0\n");
    EXPECT_EQ(Num("d3d_model_load", {Real(model), Str("good.d3d")}), 1);

    // A name leaving the save area writes nothing, anywhere; folders are made inside it.
    const std::filesystem::path outside = std::filesystem::path(save.Path()).parent_path() / "x.mdl";
    // Removes a file left by an earlier run, which would make the check after the save fail for
    // the wrong reason.
    std::filesystem::remove(outside);
    Do("d3d_model_save", {Real(model), Str("../x.mdl")});
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(Num("d3d_model_load", {Real(model), Str("../x.mdl")}), 0);
    Do("d3d_model_save", {Real(model), Str("a/b/c.d3d")});
    EXPECT_TRUE(std::filesystem::exists(save / "a/b/c.d3d"));

    console.text.clear();
    Do("d3d_model_load_buffer", {Real(model), Real(-1)});
    // The first 29 characters are exactly the length of the expected text; what follows is not
    // compared.
    EXPECT_EQ(console.text.substr(0, 29), "Calling d3d_model_load_buffer");
    Do("d3d_model_destroy", {Real(model)});
}

TEST_F(LegacyRowsDraw, ZeroDirectionLightDrawsWithoutNaN)
{
    const SavedLights saved;
    StartOrtho();
    // Normalising a direction of length 0 divides 0 by 0, which gives NaN unless it is handled.
    // The light is enabled too, so that it takes part in the shading.
    Do("d3d_light_define_direction", {Real(0), Real(0), Real(0), Real(0), Real(0xFFFFFF)});
    Do("d3d_light_enable", {Real(0), Bool(1)});
    Do("d3d_light_define_ambient", {Real(0x404040)});
    Do("d3d_set_lighting", {Bool(1)});
    Do("d3d_draw_block",
       {Real(100), Real(100), Real(-50), Real(200), Real(200), Real(50), Real(-1), Real(1), Real(1)});
    Graphics::Flush();
    // The light adds nothing; the face shows the ambient colour (a NaN would spoil every channel).
    const uint32_t lit = GLContext_Pixel(150, 150);
    // Shifts 0, 8 and 16 visit the three colour channels and leave out alpha. Each should be 0x40
    // from the ambient colour, with a tolerance of 1 for rounding and for the draw colour's
    // cleared bit 0.
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((lit >> shift) & 0xFF), 0x40, 1) << std::hex << lit;
    Do("d3d_set_lighting", {Bool(0)});
}
} // namespace
