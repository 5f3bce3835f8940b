#pragma once
// The render state manager: one shadow of the 36 render states and, for each of 8 texture stages,
// the 10 sampler states that drawing code describes the GPU state with. Callers change pending
// values at any time; nothing reaches GL until the vertex batch flushes, and then only the states
// whose pending value differs from the value last applied. A 32-deep stack saves and restores the
// pending values. One instance, g_States. Main thread only.
//
// The conversion layer (Graphics::SetRenderState, Graphics::SetSamplerState, the Convert*
// tables) turns one numbered state into GL calls; it lives in Files/Graphics_API and keeps the
// globals below, which the shaders and the texture layer read.
#include <cstdint>

class IBuffer;

// Render state ids. Values are raw 32-bit words; float states hold the float's bits.
enum eRenderState : uint32_t
{
    eRS_None = 0,
    eRS_ZEnable = 1,           // depth test 0/1
    eRS_Stored2 = 2,           // stored only
    eRS_ShadeMode = 3,         // 1 flat, 2 smooth (stored only)
    eRS_ZWriteEnable = 4,      // depth writes 0/1
    eRS_AlphaTestEnable = 5,   // alpha-test shader variant
    eRS_SrcBlend = 6,          // eBlend
    eRS_DestBlend = 7,         // eBlend
    eRS_CullMode = 8,          // 0 none, 1, 2
    eRS_ZFunc = 9,             // eCmpFunc
    eRS_AlphaRef = 10,         // 0-255
    eRS_AlphaFunc = 11,        // eCmpFunc (stored only: the shaders discard at or below the ref)
    eRS_AlphaBlendEnable = 12, // blending 0/1
    eRS_FogEnable = 13,        // fog shader variant
    eRS_Stored14 = 14,
    eRS_FogColor = 15,     // 0xAABBGGRR
    eRS_FogTableMode = 16, // fog mode (stored only)
    eRS_FogStart = 17,     // float
    eRS_FogEnd = 18,       // float
    eRS_Stored19 = 19,
    eRS_Stored20 = 20,
    eRS_Lighting = 21, // lit shader variants
    eRS_Stored22 = 22,
    eRS_Stored23 = 23,
    eRS_ColorWriteEnable = 24, // bit 0 red, 1 green, 2 blue, 3 alpha
    eRS_StencilEnable = 25,
    eRS_StencilFail = 26, // eStencilOp
    eRS_StencilZFail = 27,
    eRS_StencilPass = 28,
    eRS_StencilFunc = 29, // eCmpFunc
    eRS_StencilRef = 30,
    eRS_StencilMask = 31, // read mask
    eRS_StencilWriteMask = 32,
    eRS_SeparateAlphaBlendEnable = 33, // stored only
    eRS_SrcBlendAlpha = 34,
    eRS_DestBlendAlpha = 35,
    eRS_Count = 36,
};

// Sampler state ids, the same 10 for each stage.
enum eSamplerState : uint32_t
{
    eSS_MagFilter = 0, // 0 point, 1 linear, 2 anisotropic
    eSS_MinFilter = 1,
    eSS_AddressU = 2, // 0 wrap, 1 clamp
    eSS_AddressV = 3,
    eSS_MipFilter = 4,
    eSS_MinMip = 5,  // float
    eSS_MaxMip = 6,  // float
    eSS_MipBias = 7, // float
    eSS_MaxAniso = 8,
    eSS_MipEnable = 9, // 0 off, 1 on, 2 only textures marked for mips
    eSS_Count = 10,
};

class RenderStateManager
{
public:
    static constexpr int kRenderStates = 36;
    static constexpr int kStages = 8;
    static constexpr int kSamplerStates = 10;
    static constexpr int kStates = kRenderStates + kStages * kSamplerStates; // 116
    static constexpr int kStackDepth = 32;

    // Depth 0, then Reset.
    RenderStateManager();

    // Writes the defaults into applied and pending values (render state 0 keeps its applied
    // value), sets the setter globals (set_zbuffer ...) to their defaults and marks every state
    // dirty. The save stack's depth is untouched.
    void Reset();
    // Pending = value; the state is dirty exactly when pending differs from applied. The id
    // must be 0-35, the stage 0-7 (asserted).
    void SetRenderState(eRenderState id, uint32_t value);
    void SetSamplerState(int stage, eSamplerState id, uint32_t value);
    // The pending value; 0 for an id above 35, a stage above 7 or an id above 9.
    uint32_t GetRenderState(eRenderState id) const;
    uint32_t GetSamplerState(int stage, eSamplerState id) const;
    // The applied value, with the same bounds.
    uint32_t GetCurrentSamplerState(int stage, eSamplerState id) const;
    // Whether any render or sampler state is pending.
    bool IsDirty() const { return m_renderDirty != 0 || m_samplerDirty[0] != 0 || m_samplerDirty[1] != 0; }
    // Applies every dirty render state in id order, then every dirty sampler state in index
    // order, through the conversion layer; clears the dirty sets.
    void Flush();
    // Marks all 36 render states and stage 0's 10 sampler states dirty and flushes, every GL
    // call made whatever the GL layer believes GL holds.
    void Force();
    // Pushes the pending values; at depth 32 prints "GPU state stack has run out of space\n".
    void SaveStates();
    // Pops and restores the pending values through the setter rule; at depth 0 prints
    // "Attempting to drop below bottom of GPU state stack\n" and restores slot 0.
    void RestoreStates();
    // Empties the save stack (the values stay): the device's end, so a game started after it in
    // the same process starts at depth 0 as the first did.
    void ClearStack() { m_depth = 0; }
    // Writes the pending values of render states 1-35 as 35 four-byte values; answers 35.
    int WriteStatesToBuffer(IBuffer* buffer);

    int Depth() const { return m_depth; }

private:
    void SetState(int index, uint32_t value);
    void MarkDirty(int index);
    void ClearDirty(int index);

    uint64_t m_renderDirty = 0;      // bit per render state
    uint64_t m_samplerDirty[2] = {}; // bit per sampler state, stage × 10 + id
    uint32_t m_applied[kStates] = {};
    uint32_t m_pending[kStates] = {};
    uint32_t m_stack[kStackDepth][kStates] = {};
    int32_t m_depth = 0;
};

extern RenderStateManager g_States;

// Globals the setters keep beside the manager (Reset sets their defaults).
extern bool set_zbuffer;         // depth buffer wanted (true)
extern bool set_perspective;     // 3-D views use a perspective projection (true)
extern bool set_fog;             // false
extern uint32_t set_fog_color;   // 0
extern float set_fog_near;       // 0.0
extern float set_fog_far;        // 1.0
extern uint8_t set_texlinear[8]; // one per stage, all 1
extern uint8_t set_texrepeat[8]; // all 0

// What the conversion layer keeps as it applies states (read by the shaders, the texture layer
// and the view code). Blend factors and the other enums are GL values.
extern int32_t g_SrcBlend, g_DestBlend, g_SrcBlendAlpha, g_DestBlendAlpha;
extern int32_t g_CullMode;
extern int32_t g_ZEnable;
extern int32_t g_AlphaTestEnable;
extern int32_t g_AlphaRef;
extern int32_t g_FogState;
extern float g_FogCol[4];
extern float g_FogStart, g_FogEnd;
extern int32_t g_LightingEnable;
extern int32_t g_ColourWriteEnable;
extern int32_t g_StencilFail, g_StencilZFail, g_StencilPass;
extern int32_t g_StencilFunc, g_StencilRef;
extern uint32_t g_StencilMask;
// Per-stage sampler values (sampler states 0-8) and the counter bumped by every sampler change.
extern int32_t g_TextureFilterMag[8], g_TextureFilterMin[8], g_TextureWrapModeU[8], g_TextureWrapModeV[8],
    g_TextureFilterMip[8];
extern float g_TextureMinMip[8], g_TextureMaxMip[8], g_TextureMipBias[8];
extern int32_t g_TextureMaxAniso[8];
extern uint32_t g_TexParamUpdateID;

namespace Graphics
{
// Applies one state to GL at once (no GL call without a context; the globals above are kept
// either way). Ids without an effect do nothing; a stage outside 0-7 is ignored.
void SetRenderState(eRenderState id, uint32_t value);
void SetSamplerState(int stage, eSamplerState id, uint32_t value);
void SetRenderStateEx(int id, uint32_t value);
// Nothing on this platform.
void SetSamplerStateEx(int stage, int id, uint32_t value);
void PushRenderStates();
void PopRenderStates();
void ResetBlends();
} // namespace Graphics

// The setters the rest of the runner uses; each writes pending values (no GL call).
void GR_D3D_Set_Blend(int mode);
void GR_D3D_Set_Blend_Ext(int src, int dst);
void GR_D3D_Set_Colour_Write_Enable(bool r, bool g, bool b, bool a);
void GR_D3D_Set_Culling(bool on);
void SetZBuffer(bool on);
void GR_D3D_Set_Z_Write_Enable(bool on);
void GR_D3D_Set_Lighting(bool on);
void GR_D3D_Set_Shading(bool smooth);
// Ignored until graphics is initialised.
void GR_D3D_Set_Alpha_Test_Enable(bool on);
void GR_D3D_Set_Alpha_Test_Ref(uint32_t ref);
uint32_t GR_D3D_Get_Alpha_Test_Ref();
void GR_D3D_Set_Alpha_Test_Func(uint32_t function);
uint32_t GR_D3D_Get_Alpha_Test_Func();
bool GR_D3D_Get_Alpha_Test_Enable();
// `colour` is a script colour 0xBBGGRR; start and end in view-space units.
void GR_D3D_Set_Fog(bool on, uint32_t colour, short start, short end);
void _SetFogDistances();
void GR_D3D_Set_Texture_Interpolation(bool on);
void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on);
void GR_D3D_Set_Texture_Repeat(bool on);
void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on);
bool GR_D3D_Get_Texture_Interpolation();
bool GR_D3D_Get_Texture_Repeat();
// True / false for a stage outside 0-7.
bool GR_D3D_Get_Texture_Interpolation_Ext(int stage);
bool GR_D3D_Get_Texture_Repeat_Ext(int stage);
// Flushes the batch and hands the flag to the texture layer.
void GR_D3D_Set_Texture_Blending(bool on);
void GR_D3D_Set_Perspective(bool on);
// Re-establishes the runner's default drawing state and applies every state (nothing until
// graphics is initialised).
void GR_D3D_Settings_Init();
