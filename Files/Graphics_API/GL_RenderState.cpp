// The conversion layer: one numbered render or sampler state into GL calls. The only place that
// calls GL for render and sampler state.
#include <cstring>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics_API/GL_Convert.h"
#include "Files/Graphics_API/GL_Layer.h"

// Takes a state number with a raw 32-bit value and either records it in these globals, passes it
// to GL at once, or does both. Alpha test, fog and lighting are only recorded. Blend factors and
// stencil settings are recorded first because one GL call takes several of them together, so
// changing one resends its whole group. Sampler values go into per-stage arrays, and a counter
// marks texture parameters as out of date. The Convert functions map numbered values to GL enums,
// with a fallback for values they do not list.
int32_t g_SrcBlend = GL_SRC_ALPHA, g_DestBlend = GL_ONE_MINUS_SRC_ALPHA, g_SrcBlendAlpha = GL_SRC_ALPHA,
        g_DestBlendAlpha = GL_ONE_MINUS_SRC_ALPHA;
int32_t g_CullMode = 0;
int32_t g_ZEnable = 0;
int32_t g_AlphaTestEnable = 0;
int32_t g_AlphaRef = 0;
int32_t g_FogState = 0;
float g_FogCol[4] = {0, 0, 0, 1};
float g_FogStart = 0, g_FogEnd = 1;
int32_t g_LightingEnable = 0;
// Bits 0 to 3 enable red, green, blue and alpha in that order, so 15 writes all four channels.
int32_t g_ColourWriteEnable = 15;
// Stencil settings are kept as raw state numbers and converted when the GL call is made, unlike
// the blend factors, which are stored already converted. The starting values convert to GL_KEEP
// for the three operations and GL_ALWAYS for the function.
int32_t g_StencilFail = 1, g_StencilZFail = 1, g_StencilPass = 1;
int32_t g_StencilFunc = 8, g_StencilRef = 0;
uint32_t g_StencilMask = 0xFFFFFFFFu;
// One entry per texture stage, 0 to 7; SetSamplerState turns away other stages before it indexes
// these arrays.
int32_t g_TextureFilterMag[8], g_TextureFilterMin[8], g_TextureWrapModeU[8], g_TextureWrapModeV[8],
    g_TextureFilterMip[8];
float g_TextureMinMip[8], g_TextureMaxMip[8], g_TextureMipBias[8];
int32_t g_TextureMaxAniso[8];
// Goes up on each SetSamplerState call with a valid stage, even when the value is the same as
// before, so a new count signals a possible change and not a certain one.
uint32_t g_TexParamUpdateID = 0;

// Values 2 to 11 have their own case; 1 and all other numbers become GL_ZERO, so an unknown factor
// removes its term from the blend instead of failing. If out is given it receives -1 whatever the
// value.
GLenum ConvertBlend(uint32_t value, int32_t* out)
{
    if (out) *out = -1;
    switch (value)
    {
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ZERO;
    }
}

// The colour table serves for alpha too: GL accepts factors such as GL_SRC_COLOR there and uses
// their alpha component.
GLenum ConvertBlendAlpha(uint32_t value, int32_t* out)
{
    return ConvertBlend(value, out);
}

// Values 1 to 7 are matched; 8, 0 and anything else give GL_ALWAYS, so an unknown number lets the
// test pass instead of blocking all drawing.
GLenum ConvertComparison(uint32_t value)
{
    switch (value)
    {
    case 1:
        return GL_NEVER;
    case 2:
        return GL_LESS;
    case 3:
        return GL_EQUAL;
    case 4:
        return GL_LEQUAL;
    case 5:
        return GL_GREATER;
    case 6:
        return GL_NOTEQUAL;
    case 7:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Value 1 and unlisted numbers become GL_KEEP, which leaves the stencil buffer as it is.
GLenum ConvertStencilOp(uint32_t value)
{
    switch (value)
    {
    case 2:
        return GL_ZERO;
    case 3:
        return GL_REPLACE;
    case 4:
        return GL_INCR;
    case 5:
        return GL_DECR;
    case 6:
        return GL_INVERT;
    case 7:
        return GL_INCR; // the wrapping operations become the saturating ones
    case 8:
        return GL_DECR;
    default:
        return GL_KEEP;
    }
}

GLenum ConvertCull(uint32_t value)
{
    // The front face for culling value 1 or 2; 0 means culling off. Value 2 keeps GL_CW while
    // drawing to the window and GL_CCW into a render target, whose image is upside down.
    const bool window = g_RenderTargetActive == 1;
    if (value == 2) return window ? GL_CW : GL_CCW;
    if (value == 1) return window ? GL_CCW : GL_CW;
    return 0;
}

GLenum ConvertFogMode(uint32_t value)
{
    return value != 0 ? GL_LINEAR : 0;
}

namespace
{
// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0, not 1065353216.
// Copying with memcpy avoids the aliasing rules that a pointer cast would break.
float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ApplyBlend()
{
    GL::BlendFuncSeparate(GLenum(g_SrcBlend), GLenum(g_DestBlend), GLenum(g_SrcBlendAlpha),
                          GLenum(g_DestBlendAlpha));
}

void ApplyStencilOp()
{
    GL::StencilOp(ConvertStencilOp(uint32_t(g_StencilFail)), ConvertStencilOp(uint32_t(g_StencilZFail)),
                  ConvertStencilOp(uint32_t(g_StencilPass)));
}

void ApplyStencilFunc()
{
    GL::StencilFunc(ConvertComparison(uint32_t(g_StencilFunc)), g_StencilRef, g_StencilMask);
}
} // namespace

namespace Graphics
{
void SetRenderState(eRenderState id, uint32_t value)
{
    switch (id)
    {
    case eRS_ZEnable:
        g_ZEnable = int32_t(value);
        GL::Enable(GL_DEPTH_TEST, value != 0);
        break;
    case eRS_ZWriteEnable:
        GL::DepthMask(value != 0);
        break;
    case eRS_AlphaTestEnable:
        // No GL call follows, so a change has no effect until other code reads the global.
        g_AlphaTestEnable = int32_t(value);
        break;
    case eRS_SrcBlend:
        g_SrcBlend = int32_t(ConvertBlend(value, nullptr));
        ApplyBlend();
        break;
    case eRS_DestBlend:
        g_DestBlend = int32_t(ConvertBlend(value, nullptr));
        ApplyBlend();
        break;
    case eRS_SrcBlendAlpha:
        g_SrcBlendAlpha = int32_t(ConvertBlendAlpha(value, nullptr));
        ApplyBlend();
        break;
    case eRS_DestBlendAlpha:
        g_DestBlendAlpha = int32_t(ConvertBlendAlpha(value, nullptr));
        ApplyBlend();
        break;
    case eRS_CullMode:
    {
        g_CullMode = int32_t(value);
        const GLenum front = ConvertCull(value);
        if (front == 0)
        {
            // The front face is left as it was, since the winding does not decide what is drawn
            // while culling is off.
            GL::Enable(GL_CULL_FACE, false);
            break;
        }
        GL::Enable(GL_CULL_FACE, true);
        GL::FrontFace(front);
        break;
    }
    case eRS_ZFunc:
        GL::DepthFunc(ConvertComparison(value));
        break;
    case eRS_AlphaRef:
        g_AlphaRef = int32_t(value);
        break;
    case eRS_AlphaBlendEnable:
        GL::Enable(GL_BLEND, value != 0);
        break;
    case eRS_FogEnable:
        g_FogState = int32_t(value);
        break;
    case eRS_FogColor:
        // Red is in the lowest byte, then green, then blue. 0x000080FF gives red 255/255 = 1.0,
        // green 128/255 = about 0.502 and blue 0. The top byte is ignored and alpha is fixed at 1.
        g_FogCol[0] = float(value & 0xFF) / 255.0f;
        g_FogCol[1] = float((value >> 8) & 0xFF) / 255.0f;
        g_FogCol[2] = float((value >> 16) & 0xFF) / 255.0f;
        g_FogCol[3] = 1.0f;
        break;
    case eRS_FogStart:
        // Fog distances arrive as the bit pattern of a float, so a plain integer cast would give a
        // wrong distance.
        g_FogStart = BitsFloat(value);
        break;
    case eRS_FogEnd:
        g_FogEnd = BitsFloat(value);
        break;
    case eRS_Lighting:
        g_LightingEnable = int32_t(value);
        break;
    case eRS_ColorWriteEnable:
        g_ColourWriteEnable = int32_t(value);
        // Value 7 writes red, green and blue but leaves the stored alpha untouched; 8 writes alpha
        // alone.
        GL::ColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        break;
    case eRS_StencilEnable:
        GL::Enable(GL_STENCIL_TEST, value != 0);
        break;
    case eRS_StencilFail:
        g_StencilFail = int32_t(value);
        ApplyStencilOp();
        break;
    case eRS_StencilZFail:
        g_StencilZFail = int32_t(value);
        ApplyStencilOp();
        break;
    case eRS_StencilPass:
        g_StencilPass = int32_t(value);
        ApplyStencilOp();
        break;
    case eRS_StencilFunc:
        g_StencilFunc = int32_t(value);
        ApplyStencilFunc();
        break;
    case eRS_StencilRef:
        g_StencilRef = int32_t(value);
        ApplyStencilFunc();
        break;
    case eRS_StencilMask:
        // This mask limits the bits that are compared; the bits that may be written are set apart
        // by eRS_StencilWriteMask.
        g_StencilMask = value;
        ApplyStencilFunc();
        break;
    case eRS_StencilWriteMask:
        GL::StencilMask(value);
        break;
    default:
        break; // stored only
    }
}

void SetSamplerState(int stage, eSamplerState id, uint32_t value)
{
    // The cast turns a negative stage into a very large number, so one test rejects both -1 and 8.
    if (unsigned(stage) >= 8u) return;
    switch (id)
    {
    case eSS_MagFilter:
        g_TextureFilterMag[stage] = int32_t(value);
        break;
    case eSS_MinFilter:
        g_TextureFilterMin[stage] = int32_t(value);
        break;
    case eSS_AddressU:
        g_TextureWrapModeU[stage] = int32_t(value);
        break;
    case eSS_AddressV:
        g_TextureWrapModeV[stage] = int32_t(value);
        break;
    case eSS_MipFilter:
        g_TextureFilterMip[stage] = int32_t(value);
        break;
    case eSS_MinMip:
        g_TextureMinMip[stage] = BitsFloat(value);
        break;
    case eSS_MaxMip:
        g_TextureMaxMip[stage] = BitsFloat(value);
        break;
    case eSS_MipBias:
        g_TextureMipBias[stage] = BitsFloat(value);
        break;
    case eSS_MaxAniso:
        g_TextureMaxAniso[stage] = int32_t(value);
        break;
    default:
        break;
    }
    // Textures re-apply their parameters lazily when bound.
    ++g_TexParamUpdateID;
    // Comes after the array and the counter are updated, so that the call can see the new value.
    UpdateCurrentTextureSettings(stage);
}

void SetRenderStateEx(int id, uint32_t value)
{
    SetRenderState(eRenderState(id), value);
}

void SetSamplerStateEx(int, int, uint32_t) {}
void PushRenderStates() {}
void PopRenderStates() {}
void ResetBlends() {}
} // namespace Graphics
