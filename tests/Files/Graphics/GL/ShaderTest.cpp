// The default shaders on a real context: all programs build, and fog, alpha test, lighting and
// the light count choose the program and give the pixels the pieces promise.
#include <epoxy/gl.h>

#include <set>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics/Texture.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"

namespace
{
using ShaderTest = GLTest;

// A 1×1 texture of one colour (0xAABBGGRR), uploaded at once.
Texture* OneColourTexture(uint32_t colour)
{
    ImageInfo info;
    // The source is the address of a parameter, gone after the return, so the upload cannot be put
    // off. The caller frees the texture.
    return Graphics::CreateTextureFromData(&colour, 1, 1, info, eTextureFormat_A8R8G8B8);
}

// A quad over (0, 0)-(40, 40) in the given built-in format, facing the viewer.
void Quad(int32_t format, uint32_t colour, Texture* texture = nullptr)
{
    // Two triangles meeting on the diagonal through the probe pixel (20, 20). GL gives a fragment
    // on a shared edge to one triangle only, so it is blended once.
    const float corners[6][2] = {{0, 0}, {40, 0}, {40, 40}, {40, 40}, {0, 40}, {0, 0}};
    // The vertices are written straight into the batch's room, so they must be filled in before
    // the next flush. A failed ASSERT leaves only this function, not the test that called it.
    void* room = Graphics::AllocVerts(ePrim_TriangleList, texture, format, 6);
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 6; ++i)
    {
        const float x = corners[i][0], y = corners[i][1];
        // The struct must match the format given to AllocVerts, or the vertices land at wrong
        // offsets. Any format other than the first two is written as one with normals, so a
        // further format needs its own branch. Texture coordinates run from 0 to 1 across the
        // quad.
        if (format == kVertexFormatColour)
            static_cast<SVertexColour*>(room)[i] = {x, y, 0, colour};
        else if (format == kVertexFormatTextured)
            static_cast<SVertex*>(room)[i] = {x, y, 0, colour, x / 40, y / 40};
        else
            static_cast<SVertexNormal_Float*>(room)[i] = {x, y, 0, 0, 0, -1, colour, x / 40, y / 40};
    }
}

// Asks GL itself. The answer is the last draw's program as long as nothing binds another after the
// flush.
GLint CurrentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

TEST_F(ShaderTest, AllTwentyEightProgramsBuild)
{
    // A set, so two handles sharing a program would make the count fall short: 3 families of 4
    // plus 16 lit ones give 28.
    std::set<int32_t> programs;
    for (const int32_t* family : {SV_Shader, SVN_Shader, SVS_Shader})
        for (int v = 0; v < 4; ++v)
        {
            ASSERT_NE(Shader_Get(family[v]), nullptr);
            programs.insert(Shader_Get(family[v])->program);
        }
    for (int v = 0; v < 16; ++v)
    {
        ASSERT_NE(Shader_Get(SVN_Lit_Shader[v]), nullptr);
        programs.insert(Shader_Get(SVN_Lit_Shader[v])->program);
    }
    EXPECT_EQ(programs.size(), 28u);
    // Name 0 is GL's "no program".
    EXPECT_EQ(programs.count(0), 0u);
    // The samplers and uniforms the pieces declare are found.
    const GLSLShader* sv = Shader_Get(SV_Shader[3]);
    ASSERT_EQ(sv->samplers.size(), 1u);
    EXPECT_EQ(sv->samplers[0].name, "vt_BaseTexture");
    // A location of -1 means the linked program has no such active uniform. Variant 3 has both fog
    // and alpha test, so the uniforms of both are in use.
    EXPECT_NE(sv->uMatrices, -1);
    EXPECT_NE(sv->uFogColour, -1);
    EXPECT_NE(sv->uAlphaRefValue, -1);
    EXPECT_NE(Shader_Get(SVN_Lit_Shader[12])->uDirLightsDir, -1);
}

TEST_F(ShaderTest, VariantsAddTheirDefinesInOrder)
{
    // Bit 0 of the number is fog, bit 1 alpha test, and the bits above choose the light slots. 13
    // is 1 + 12: fog and group 3, 8 slots. 6 is 2 + 4: alpha test and group 1, 2 slots. The
    // defines go before the second text so that it and the third can test them.
    EXPECT_EQ(GenerateShaderVariation(0, "P\n", "C\n", "B\n", false), "P\nC\nB\n");
    EXPECT_EQ(GenerateShaderVariation(13, "P\n", "C\n", "B\n", true),
              "P\n#define USE_FOG\n#define MAX_VS_LIGHTS 8\nC\nB\n");
    EXPECT_EQ(GenerateShaderVariation(6, "P\n", "C\n", "B\n", true),
              "P\n#define USE_ALPHATEST\n#define MAX_VS_LIGHTS 2\nC\nB\n");
}

// One table drives fog, alpha test, lighting and the light count to the program and the pixels.
TEST_F(ShaderTest, StatesChooseTheProgramAndThePixels)
{
    struct Case
    {
        const char* name;
        int32_t format;
        uint32_t colour;
        bool fog;
        bool alphaTest;
        int lights; // directional lights facing the quad, each (0.25, 0, 0); -1 lighting off
        uint32_t texture;
        // A pointer, because the table is built before the loop opens the context again; the
        // handle is read only when it is compared.
        const int32_t* expectedHandle;
        uint32_t expectedPixel;
    };
    // Pixels are 0xAABBGGRR after blending onto an empty window. Alpha 129 scales red 255 to 129
    // (0x81) and alpha 129 to about 65, within 1 of 0x42. One light gives 0.25 × 255, about 64
    // (0x40); three give 0.75 × 255, about 191 (0xBF). The slot count is rounded up: three lights
    // take four, five take eight.
    const Case cases[] = {
        {"colour only, exact", kVertexFormatColour, 0xFF336699, false, false, -1, 0xFFFFFFFF, &SVS_Shader[0],
         0xFF336699},
        {"textured: colour times texture", kVertexFormatTextured, 0xFFFFFFFF, false, false, -1, 0xFF2040C0,
         &SV_Shader[0], 0xFF2040C0},
        {"textured, half colour", kVertexFormatTextured, 0xFF808080, false, false, -1, 0xFFFFFFFF,
         &SV_Shader[0], 0xFF808080},
        {"alpha 127 at reference 128 is discarded", kVertexFormatColour, 0x7F0000FF, false, true, -1,
         0xFFFFFFFF, &SVS_Shader[2], 0x00000000},
        {"alpha 129 at reference 128 is kept", kVertexFormatColour, 0x810000FF, false, true, -1, 0xFFFFFFFF,
         &SVS_Shader[2], 0x42000081},
        {"full fog", kVertexFormatTextured, 0xFFFFFFFF, true, false, -1, 0xFFFFFFFF, &SV_Shader[1],
         0xFF00FF00},
        {"fog and alpha test", kVertexFormatTextured, 0xFFFFFFFF, true, true, -1, 0xFFFFFFFF, &SV_Shader[3],
         0xFF00FF00},
        {"normals unlit", kVertexFormatNormal, 0xFF102030, false, false, -1, 0xFFFFFFFF, &SVN_Shader[0],
         0xFF102030},
        {"one directional light", kVertexFormatNormal, 0xFFFFFFFF, false, false, 1, 0xFFFFFFFF,
         &SVN_Lit_Shader[0], 0xFF000040},
        {"three lights: four slots", kVertexFormatNormal, 0xFFFFFFFF, false, false, 3, 0xFFFFFFFF,
         &SVN_Lit_Shader[8], 0xFF0000BF},
        {"five lights, fogged: eight slots", kVertexFormatNormal, 0xFFFFFFFF, true, false, 5, 0xFFFFFFFF,
         &SVN_Lit_Shader[13], 0xFF00FF00},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        // Made after the context is opened, since a GL texture belongs to its context.
        Texture* texture = OneColourTexture(c.texture);
        // Full fog: the 2-D eye is 16000 in front of z 0, far past a fog end of 1.
        GR_D3D_Set_Fog(c.fog, 0x00FF00, 0, 1);
        GR_D3D_Set_Alpha_Test_Enable(c.alphaTest);
        // The table tries 127 and 129, one on each side; alpha equal to the reference is not
        // pinned down.
        GR_D3D_Set_Alpha_Test_Ref(128);
        g_LightFlags = 0;
        if (c.lights >= 0)
        {
            GR_D3D_Set_Lighting(true);
            for (int light = 0; light < c.lights; ++light)
            {
                // Lights fill the slots from 0 without gaps, so the count can serve as
                // g_MaxUsedLights below.
                g_LightFlags |= 1 << light;
                g_LightTypes[light] = 0;
                g_LightPos[light][0] = g_LightPos[light][1] = 0;
                g_LightPos[light][2] = 1; // into the screen: lights a quad facing the viewer
                g_LightRange[light] = 1000000.0f;
                // Small enough for three lights to add up without clamping. Five would reach 1.25,
                // but full fog covers that case's colour.
                g_LightColour[light][0] = 0.25f;
                g_LightColour[light][1] = g_LightColour[light][2] = 0;
                g_LightColour[light][3] = 1;
            }
            g_MaxUsedLights = c.lights;
        }
        Quad(c.format, c.colour, texture);
        Graphics::Flush();
        const GLSLShader* expected = Shader_Get(*c.expectedHandle);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(CurrentProgram(), expected->program);
        const uint32_t pixel = GLContext_Pixel(20, 20);
        // Compared byte by byte, because rounding may move each channel by 1 and a difference of
        // whole words would mix them.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expectedPixel >> shift) & 0xFF), 1)
                << std::hex << pixel << " channel " << shift / 8;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        Graphics::FreeTexture(texture);
        // The light values are globals, so they are reset here; otherwise a later case or test
        // would start with this one's lights.
        g_LightFlags = 0;
        g_MaxUsedLights = 0;
        for (auto& colour : g_LightColour)
            colour[0] = colour[1] = colour[2] = colour[3] = 0;
        g_LightColour[0][0] = 1;
    }
}

TEST_F(ShaderTest, ABrokenFragmentTextIsRefusedWithItsLogAndSource)
{
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    char* error = nullptr;
    bool fragmentFailed = false;
    const size_t before = g_Shaders.size();
    // The vertex text is valid and the fragment text uses an undeclared name, so only the fragment
    // stage can fail. That name is what the log is searched for.
    const int32_t handle = Shader_Add("#version 120\nvoid main() { gl_Position = vec4(0.0); }\n",
                                      "#version 120\nvoid main() { gl_FragColor = broken; }\n", &error,
                                      &fragmentFailed, 0, nullptr);
    // Put back before the first ASSERT: an early return would leave dbg_csol pointing at a local
    // that is gone.
    dbg_csol = saved;
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(g_Shaders.size(), before);
    EXPECT_TRUE(fragmentFailed);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("broken"), std::string::npos);
    EXPECT_NE(console.text.find("Error compiling shader:\n"), std::string::npos);
    EXPECT_NE(console.text.find("gl_FragColor = broken;"), std::string::npos);
    EXPECT_NE(console.text.find("Copying error "), std::string::npos);
    // The error text is handed over to the caller, who frees it with QXFree.
    QXFree(error);

    // A broken vertex text clears the flag.
    fragmentFailed = true;
    // The flag is true beforehand, so false can only come from this call. No error text is asked
    // for: the pointer is null.
    EXPECT_EQ(Shader_Add("#version 120\nvoid main() { nope; }\n", "#version 120\nvoid main() {}\n", nullptr,
                         &fragmentFailed, 0, nullptr),
              -1);
    EXPECT_FALSE(fragmentFailed);
}
} // namespace
