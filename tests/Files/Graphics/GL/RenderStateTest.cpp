// Render states as GL sees them after a flush, what a flush sends, and Force.
#include <epoxy/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "support/GLTest.h"

namespace
{
using RenderStateTest = GLTest;

// glGetIntegerv writes nothing when it refuses the name, so the zero start gives a defined answer.
// The GL error stays queued for a later glGetError check.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Names of the GL calls made while Record is installed as g_GLTrace.call, in call order. It
// outlives a test, so it is cleared before recording.
std::vector<std::string> g_calls;

void Record(const char* name)
{
    g_calls.push_back(name);
}

TEST_F(RenderStateTest, StatesReadBackFromGLAfterAFlush)
{
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<void()> check;
    };
    // Colour and alpha must carry the same pair of factors, so all four are read back.
    const auto blend = [](GLint src, GLint dst)
    {
        EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), src);
        EXPECT_EQ(Integer(GL_BLEND_DST_RGB), dst);
        EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), src);
        EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), dst);
    };
    // Two cases share a destination factor and differ only in the source, blend 2 and blend 3. An
    // unknown number, 99 here, must come out as GL_ZERO.
    const Case cases[] = {
        {"blend 0", [] { GR_D3D_Set_Blend(0); }, [&] { blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }},
        {"blend 1 (additive)", [] { GR_D3D_Set_Blend(1); }, [&] { blend(GL_SRC_ALPHA, GL_ONE); }},
        {"blend 2", [] { GR_D3D_Set_Blend(2); }, [&] { blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR); }},
        {"blend 3 (zero source)", [] { GR_D3D_Set_Blend(3); },
         [&] { blend(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); }},
        {"blend ext 11, unknown", [] { GR_D3D_Set_Blend_Ext(11, 99); },
         [&] { blend(GL_SRC_ALPHA_SATURATE, GL_ZERO); }},
        {"cull 1 to the window", [] { g_States.SetRenderState(eRS_CullMode, 1); },
         []
         {
             EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
             EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
         }},
        {"cull 2 to the window", [] { GR_D3D_Set_Culling(true); },
         []
         {
             // The cull mode shows in the front-face winding while the culled face is GL_BACK: on
             // the window mode 1 gives GL_CCW and mode 2 gives GL_CW.
             EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
             EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
             EXPECT_EQ(Integer(GL_CULL_FACE_MODE), GL_BACK);
         }},
        {"cull 2 to a target",
         []
         {
             // -1 is the value a bound target gives, set here without binding one. The same mode 2
             // must now give GL_CCW, the reverse of the window's winding. The value has to last
             // through the flush, so the check puts back 1.
             g_RenderTargetActive = -1;
             GR_D3D_Set_Culling(true);
         },
         []
         {
             EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
             g_RenderTargetActive = 1;
         }},
        {"stencil",
         []
         {
             // Each state gets a value of its own meaning, so mixed-up states show. Numbers are
             // read per kind: 3 is GL_REPLACE as an operation but GL_EQUAL as a comparison, and 7
             // and 8 are GL_INCR and GL_DECR.
             g_States.SetRenderState(eRS_StencilEnable, 1);
             g_States.SetRenderState(eRS_StencilFail, 7);
             g_States.SetRenderState(eRS_StencilZFail, 8);
             g_States.SetRenderState(eRS_StencilPass, 3);
             g_States.SetRenderState(eRS_StencilFunc, 3);
             g_States.SetRenderState(eRS_StencilRef, 5);
             g_States.SetRenderState(eRS_StencilMask, 0x0F);
             g_States.SetRenderState(eRS_StencilWriteMask, 0xF0);
         },
         []
         {
             EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
             EXPECT_EQ(Integer(GL_STENCIL_FAIL), GL_INCR);
             EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR);
             EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
             EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
             EXPECT_EQ(Integer(GL_STENCIL_REF), 5);
             EXPECT_EQ(Integer(GL_STENCIL_VALUE_MASK), 0x0F);
             EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0xF0);
         }},
        {"stencil comparison 8 is always", [] { g_States.SetRenderState(eRS_StencilFunc, 8); },
         [] { EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_ALWAYS); }},
        {"colour mask", [] { GR_D3D_Set_Colour_Write_Enable(true, false, true, false); },
         []
         {
             // The mask comes back as red, green, blue, alpha. On, off, on, off fails if the
             // channels arrive shifted by one.
             GLboolean mask[4] = {};
             glGetBooleanv(GL_COLOR_WRITEMASK, mask);
             EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
         }},
        {"depth",
         []
         {
             g_States.SetRenderState(eRS_ZEnable, 1);
             g_States.SetRenderState(eRS_ZFunc, 2);
             GR_D3D_Set_Z_Write_Enable(false);
         },
         []
         {
             EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
             EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LESS);
             EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_FALSE);
         }},
        {"fog", [] { GR_D3D_Set_Fog(true, 0x0000FF, 10, 300); },
         []
         {
             // Fog is checked in the globals, not in GL. The colour 0x0000FF has red in its low
             // byte, so element 0 is 1; alpha is 1 although the argument's top byte is 0.
             EXPECT_EQ(g_FogState, 1);
             EXPECT_EQ(g_States.GetRenderState(eRS_FogTableMode), 3u);
             EXPECT_FLOAT_EQ(g_FogCol[0], 1.0f);
             EXPECT_FLOAT_EQ(g_FogCol[1], 0.0f);
             EXPECT_FLOAT_EQ(g_FogCol[3], 1.0f);
             EXPECT_FLOAT_EQ(g_FogStart, 10.0f);
             EXPECT_FLOAT_EQ(g_FogEnd, 300.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        c.set();
        // Setting a state only records it; the flush sends it. Without this the check would read
        // the values from before the set.
        Graphics::Flush();
        c.check();
        // Catches a state that was translated to an enum GL refuses, which would otherwise leave
        // the old value in place.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(RenderStateTest, AStateSetBackBeforeTheFlushSendsNothing)
{
    g_calls.clear();
    // Installed after the context is open, so its set-up calls are not recorded. The checks below
    // are EXPECTs, not ASSERTs, so a failure still reaches the line that puts the default hooks
    // back.
    g_GLTrace.call = Record;
    GR_D3D_Set_Blend(1);
    GR_D3D_Set_Blend(0);
    GR_D3D_Set_Culling(true);
    GR_D3D_Set_Culling(false);
    // Blend 0 and no culling are the values already in effect, so each pair ends where it began
    // and nothing is left pending.
    EXPECT_FALSE(g_States.IsDirty());
    Graphics::Flush();
    EXPECT_TRUE(g_calls.empty());
    // A change that stays is sent by the flush, as blend calls only, and not again.
    GR_D3D_Set_Blend(1);
    Graphics::Flush();
    EXPECT_FALSE(g_calls.empty());
    for (const std::string& call : g_calls)
        EXPECT_EQ(call, "glBlendFuncSeparate");
    // The same value set again must not add a call, so the count after the second flush is
    // compared with this one.
    const size_t sent = g_calls.size();
    GR_D3D_Set_Blend(1);
    Graphics::Flush();
    EXPECT_EQ(g_calls.size(), sent);
    g_GLTrace = GL_DefaultTraceHooks();
}

TEST_F(RenderStateTest, ForceReappliesEveryRenderStateAndStageZerosSamplers)
{
    // Someone else changes GL behind the manager's back.
    glDisable(GL_BLEND);
    // These calls go straight to GL, so the manager still holds the old values and would see no
    // change to send at a flush.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthFunc(GL_NEVER);
    // A running counter: only its growth across Force is compared, so its starting value does not
    // matter.
    const uint32_t samplerUpdates = g_TexParamUpdateID;
    // Force sends at once; no flush comes before the reads below.
    g_States.Force();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    // Ten sampler states: stage 0's only.
    EXPECT_EQ(g_TexParamUpdateID - samplerUpdates, 10u);
}

// Pixels off: a clear writes nothing; the scissor the runtime sets meanwhile reaches GL once they
// are back on; a context made current while they are off starts with them off.
TEST_F(RenderStateTest, PixelsOffWriteNothingAndGiveBackTheRuntimesScissor)
{
    // glReadPixels ignores the scissor, so the pixel can be read while drawing is shut out.
    const auto red = []
    {
        uint8_t rgba[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return int(rgba[0]);
    };
    // Joined into one string so that a failed comparison prints the whole box.
    const auto box = []
    {
        GLint at[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, at);
        return std::to_string(at[0]) + " " + std::to_string(at[1]) + " " + std::to_string(at[2]) + " " +
               std::to_string(at[3]);
    };
    const auto clear = [](float r)
    {
        glClearColor(r, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    GL::Enable(GL_SCISSOR_TEST, false);
    clear(0);
    // Pixels are held off by an enabled scissor test with an empty box, which glClear obeys. The
    // clear to red therefore leaves the 0 written before.
    GL_SetPixelsOff(true);
    clear(1);
    EXPECT_EQ(red(), 0);
    // While pixels are off these two calls are only remembered: GL keeps the test enabled and the
    // box empty. Both values reach it at GL_SetPixelsOff(false).
    GL::Scissor(2, 3, 20, 30);
    GL::Enable(GL_SCISSOR_TEST, false);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box(), "0 0 0 0");

    GL_SetPixelsOff(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box(), "2 3 20 30");
    // Pixel (0, 0) lies outside the box 2 3 20 30, so 255 here also shows that the scissor test is
    // really off.
    clear(1);
    EXPECT_EQ(red(), 255);

    GL_SetPixelsOff(true);
    // Making the context current drops the scissor remembered before it: turning pixels on again
    // gives the test off and the wide box, not 2 3 20 30.
    GL_SetContextCurrent(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box(), "0 0 0 0");
    GL_SetPixelsOff(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "unknown to the layer: off";
    EXPECT_EQ(box(), "0 0 32768 32768");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GL_ForgetState();
}
} // namespace
