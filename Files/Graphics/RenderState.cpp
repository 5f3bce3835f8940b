/*
 * Buffers render and sampler states so that only changes reach the graphics layer. Setters such as
 * GR_D3D_Set_Blend store a pending value in g_States and mark it dirty when it differs from the
 * applied one; Flush sends the dirty states and records them as applied. The set_ globals mirror
 * some settings for the getters and for GR_D3D_Settings_Init, which sets up the states again and
 * ends with Force. SaveStates and RestoreStates work on pending values only, not on those globals.
 */
#include "Files/Graphics/RenderState.h"

#include <cassert>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Context.h"

// The request as made, kept even while GR_3DMode is off; the state actually sent combines the two.
bool set_zbuffer = true;
bool set_perspective = true;
bool set_fog = false;
uint32_t set_fog_color = 0;
float set_fog_near = 0.0f;
float set_fog_far = 1.0f;
uint8_t set_texlinear[8] = {1, 1, 1, 1, 1, 1, 1, 1};
uint8_t set_texrepeat[8] = {};

RenderStateManager g_States;

namespace
{
// States are stored as uint32_t, so floats travel as their bit pattern: 1.0f becomes 0x3F800000.
// memcpy avoids breaking the aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Defaults of the render states (state 0 is not reset).
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
// Indexed by eRenderState, so the order must follow that enum; entries left off the end would
// silently become 0.
const uint32_t kRenderDefaults[RenderStateManager::kRenderStates] = {
    0, 0, 3, 2, 1, 0,  5, 6, 0, 4, 0, 5, 1,        0,        0, 0, 1, 0, 0x3F800000u /* 1.0f */,
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, kAllOnes, kAllOnes, 0, 5, 6,
};
// Defaults of one stage's sampler states: filters linear, clamp, mip filter linear, mip levels
// 0.0-16.0, bias 0.0, anisotropy 16, mips only for textures marked for them.
const uint32_t kSamplerDefaults[RenderStateManager::kSamplerStates] = {
    1, 1, 1, 1, 1, 0, 0x41800000u /* 16.0f */, 0, 16, 2,
};

// Flat index shared by the pending, applied and saved arrays: render states first, then each
// stage's sampler states in turn. ApplyState undoes this with a division and a remainder.
int SamplerIndex(int stage, eSamplerState id)
{
    return RenderStateManager::kRenderStates + stage * RenderStateManager::kSamplerStates + int(id);
}

void ApplyState(int index, uint32_t value)
{
    if (index < RenderStateManager::kRenderStates)
    {
        Graphics::SetRenderState(eRenderState(index), value);
        return;
    }
    const int sampler = index - RenderStateManager::kRenderStates;
    Graphics::SetSamplerState(sampler / RenderStateManager::kSamplerStates,
                              eSamplerState(sampler % RenderStateManager::kSamplerStates), value);
}
} // namespace

RenderStateManager::RenderStateManager()
{
    m_depth = 0;
    Reset();
}

// Sampler bits are spread over two 64-bit words: sampler offset 70 goes to word 1, bit 6.
void RenderStateManager::MarkDirty(int index)
{
    if (index < kRenderStates)
        m_renderDirty |= uint64_t(1) << index;
    else
    {
        const int sampler = index - kRenderStates;
        m_samplerDirty[sampler >> 6] |= uint64_t(1) << (sampler & 63);
    }
}

void RenderStateManager::ClearDirty(int index)
{
    if (index < kRenderStates)
        m_renderDirty &= ~(uint64_t(1) << index);
    else
    {
        const int sampler = index - kRenderStates;
        m_samplerDirty[sampler >> 6] &= ~(uint64_t(1) << (sampler & 63));
    }
}

// Pending and applied both become the defaults, so comparing them would show nothing to send; the
// dirty bits set at the end make the next Flush send everything. The saved-state stack is left
// alone.
void RenderStateManager::Reset()
{
    for (int id = 1; id < kRenderStates; ++id)
        m_applied[id] = m_pending[id] = kRenderDefaults[id];
    m_pending[0] = m_applied[0];
    for (int stage = 0; stage < kStages; ++stage)
        for (int id = 0; id < kSamplerStates; ++id)
            m_applied[SamplerIndex(stage, eSamplerState(id))] =
                m_pending[SamplerIndex(stage, eSamplerState(id))] = kSamplerDefaults[id];
    set_zbuffer = true;
    set_perspective = true;
    set_fog = false;
    set_fog_color = 0;
    set_fog_near = 0.0f;
    set_fog_far = 1.0f;
    for (int stage = 0; stage < kStages; ++stage)
    {
        set_texlinear[stage] = 1;
        set_texrepeat[stage] = 0;
    }
    m_renderDirty = (uint64_t(1) << kRenderStates) - 1;
    m_samplerDirty[0] = ~uint64_t(0);
    // Covers the sampler states beyond the first 64; a total of 80 would leave 16 bits, 0xFFFF.
    // The shift needs a total of at least 64 and below 128.
    m_samplerDirty[1] = (uint64_t(1) << (kStages * kSamplerStates - 64)) - 1;
}

void RenderStateManager::SetState(int index, uint32_t value)
{
    if (m_pending[index] == value) return;
    m_pending[index] = value;
    // Returning to the applied value cancels the change: with 1 applied, setting 0 and then 1
    // leaves nothing for Flush to send.
    if (value == m_applied[index])
        ClearDirty(index);
    else
        MarkDirty(index);
}

void RenderStateManager::SetRenderState(eRenderState id, uint32_t value)
{
    assert(id < eRS_Count);
    if (id >= eRS_Count) return;
    SetState(int(id), value);
}

void RenderStateManager::SetSamplerState(int stage, eSamplerState id, uint32_t value)
{
    assert(unsigned(stage) < unsigned(kStages) && id < eSS_Count);
    // The unsigned casts also reject negative stages, since -1 becomes a huge value. This test
    // still protects the arrays when assert is compiled out.
    if (unsigned(stage) >= unsigned(kStages) || id >= eSS_Count) return;
    SetState(SamplerIndex(stage, id), value);
}

// Gives the pending value, which may not have been flushed yet; an id out of range gives 0.
uint32_t RenderStateManager::GetRenderState(eRenderState id) const
{
    return id < eRS_Count ? m_pending[id] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int stage, eSamplerState id) const
{
    if (unsigned(stage) >= unsigned(kStages) || id >= eSS_Count) return 0;
    return m_pending[SamplerIndex(stage, id)];
}

// Unlike GetSamplerState, gives the value last recorded as applied, ignoring changes that wait for
// Flush.
uint32_t RenderStateManager::GetCurrentSamplerState(int stage, eSamplerState id) const
{
    if (unsigned(stage) >= unsigned(kStages) || id >= eSS_Count) return 0;
    return m_applied[SamplerIndex(stage, id)];
}

void RenderStateManager::Flush()
{
    // Render states in id order, then sampler states in index order; each applied value is
    // recorded before the next, so a conversion that reads the manager sees the new value.
    uint64_t render = m_renderDirty;
    // Cleared before the loop, so a state marked dirty while another is being applied is kept for
    // the next Flush.
    m_renderDirty = 0;
    while (render)
    {
        // Takes the lowest set bit, and the next line removes it: 0b1010 yields 1, then 3. The
        // loop condition keeps zero away from __builtin_ctzll, whose result for it is undefined.
        const int id = __builtin_ctzll(render);
        render &= render - 1;
        m_applied[id] = m_pending[id];
        ApplyState(id, m_pending[id]);
    }
    for (int word = 0; word < 2; ++word)
    {
        uint64_t samplers = m_samplerDirty[word];
        m_samplerDirty[word] = 0;
        while (samplers)
        {
            const int index = kRenderStates + word * 64 + __builtin_ctzll(samplers);
            samplers &= samplers - 1;
            m_applied[index] = m_pending[index];
            ApplyState(index, m_pending[index]);
        }
    }
}

void RenderStateManager::Force()
{
    // Force exists to bring GL back in line after others touched it: the GL layer's shadow
    // must not skip any of these calls.
    GL_ForgetState();
    m_renderDirty = (uint64_t(1) << kRenderStates) - 1;
    // Adds the first kSamplerStates bits, which belong to stage 0; other stages are sent only
    // where their bits are already set.
    m_samplerDirty[0] |= (uint64_t(1) << kSamplerStates) - 1;
    Flush();
}

void RenderStateManager::SaveStates()
{
    // A full stack leaves the depth and the stored entries unchanged.
    if (m_depth >= kStackDepth)
    {
        dbg_csol->Output("GPU state stack has run out of space\n");
        return;
    }
    std::memcpy(m_stack[m_depth], m_pending, sizeof m_pending);
    ++m_depth;
}

void RenderStateManager::RestoreStates()
{
    if (m_depth > 0)
        --m_depth;
    else
        dbg_csol->Output("Attempting to drop below bottom of GPU state stack\n");
    // Goes through SetState, so only states that differ become dirty, and nothing reaches the
    // device before Flush.
    for (int index = 0; index < kStates; ++index)
        SetState(index, m_stack[m_depth][index]);
}

// Writes the pending render states from id 1 up, without sampler states, and returns how many
// values were written. Passing through double loses nothing, as it holds any 32-bit integer
// exactly.
int RenderStateManager::WriteStatesToBuffer(IBuffer* buffer)
{
    for (int id = 1; id < kRenderStates; ++id)
    {
        RValue value;
        SetReal(&value, double(m_pending[id]));
        buffer->Write(eBuffer_U32, &value);
    }
    return kRenderStates - 1;
}

// ---------------------------------------------------------------------------------------------
// Setters.

namespace
{
// Colour and alpha always get the same factors here, so a change to one pair must be made to the
// other.
void SetBlendStates(uint32_t src, uint32_t dst)
{
    g_States.SetRenderState(eRS_SrcBlend, src);
    g_States.SetRenderState(eRS_DestBlend, dst);
    g_States.SetRenderState(eRS_SrcBlendAlpha, src);
    g_States.SetRenderState(eRS_DestBlendAlpha, dst);
}

// Updates the mirror and the sampler states together, so the getters agree with what was set. The
// mip filter is not touched.
void SetStageFilter(int stage, bool on)
{
    set_texlinear[stage] = on ? 1 : 0;
    g_States.SetSamplerState(stage, eSS_MagFilter, on ? 1 : 0);
    g_States.SetSamplerState(stage, eSS_MinFilter, on ? 1 : 0);
}

void SetStageRepeat(int stage, bool on)
{
    set_texrepeat[stage] = on ? 1 : 0;
    // The address value is the inverse of the flag: 0 repeats and 1 clamps.
    g_States.SetSamplerState(stage, eSS_AddressU, on ? 0 : 1);
    g_States.SetSamplerState(stage, eSS_AddressV, on ? 0 : 1);
}
} // namespace

void GR_D3D_Set_Blend(int mode)
{
    switch (mode)
    {
    case 1:
        SetBlendStates(5, 2);
        break;
    case 2:
        SetBlendStates(5, 4);
        break;
    case 3:
        SetBlendStates(1, 4);
        break;
    // Mode 0 and every mode without a case of its own end up here.
    default:
        SetBlendStates(5, 6);
        break;
    }
}

void GR_D3D_Set_Blend_Ext(int src, int dst)
{
    SetBlendStates(uint32_t(src), uint32_t(dst));
}

void GR_D3D_Set_Colour_Write_Enable(bool r, bool g, bool b, bool a)
{
    // One bit per channel: red, blue and alpha without green give 1 + 4 + 8 = 13.
    g_States.SetRenderState(eRS_ColorWriteEnable,
                            (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u));
}

void GR_D3D_Set_Culling(bool on)
{
    g_States.SetRenderState(eRS_CullMode, on ? 2 : 0);
}

void SetZBuffer(bool on)
{
    set_zbuffer = on;
    g_States.SetRenderState(eRS_ZEnable, on && GR_3DMode ? 1 : 0);
}

void GR_D3D_Set_Z_Write_Enable(bool on)
{
    g_States.SetRenderState(eRS_ZWriteEnable, on ? 1 : 0);
}

void GR_D3D_Set_Lighting(bool on)
{
    g_States.SetRenderState(eRS_Lighting, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool smooth)
{
    g_States.SetRenderState(eRS_ShadeMode, smooth ? 2 : 1);
}

void GR_D3D_Set_Alpha_Test_Enable(bool on)
{
    // Ignored until graphics is initialised, unlike the reference and function setters below.
    if (!g_GraphicsInitialised) return;
    g_States.SetRenderState(eRS_AlphaTestEnable, on ? 1 : 0);
}

void GR_D3D_Set_Alpha_Test_Ref(uint32_t ref)
{
    g_States.SetRenderState(eRS_AlphaRef, ref);
}

uint32_t GR_D3D_Get_Alpha_Test_Ref()
{
    return g_States.GetRenderState(eRS_AlphaRef);
}

void GR_D3D_Set_Alpha_Test_Func(uint32_t function)
{
    g_States.SetRenderState(eRS_AlphaFunc, function);
}

uint32_t GR_D3D_Get_Alpha_Test_Func()
{
    return g_States.GetRenderState(eRS_AlphaFunc);
}

bool GR_D3D_Get_Alpha_Test_Enable()
{
    return g_States.GetRenderState(eRS_AlphaTestEnable) != 0;
}

void GR_D3D_Set_Fog(bool on, uint32_t colour, short start, short end)
{
    set_fog = on;
    // Alpha is forced to 255 whatever the caller passes: 0x00336699 becomes 0xFF336699.
    set_fog_color = (255u << 24) | (colour & 0xFFFFFFu);
    set_fog_near = float(start);
    set_fog_far = float(end);
    // Turning fog off still stores the colour and distances in the globals, but leaves their
    // render states as they were.
    if (!on)
    {
        g_States.SetRenderState(eRS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(eRS_FogEnable, 1);
    g_States.SetRenderState(eRS_FogTableMode, 3);
    g_States.SetRenderState(eRS_FogColor, set_fog_color);
    _SetFogDistances();
}

void _SetFogDistances()
{
    g_States.SetRenderState(eRS_FogStart, FloatBits(set_fog_near));
    g_States.SetRenderState(eRS_FogEnd, FloatBits(set_fog_far));
}

void GR_D3D_Set_Texture_Interpolation(bool on)
{
    for (int stage = 0; stage < RenderStateManager::kStages; ++stage)
        SetStageFilter(stage, on);
}

void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool on)
{
    if (unsigned(stage) >= unsigned(RenderStateManager::kStages)) return;
    SetStageFilter(stage, on);
}

void GR_D3D_Set_Texture_Repeat(bool on)
{
    for (int stage = 0; stage < RenderStateManager::kStages; ++stage)
        SetStageRepeat(stage, on);
}

void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool on)
{
    if (unsigned(stage) >= unsigned(RenderStateManager::kStages)) return;
    SetStageRepeat(stage, on);
}

// Answers for stage 0 only, though stages can differ after an _Ext call.
bool GR_D3D_Get_Texture_Interpolation()
{
    return set_texlinear[0] != 0;
}

bool GR_D3D_Get_Texture_Repeat()
{
    return set_texrepeat[0] != 0;
}

bool GR_D3D_Get_Texture_Interpolation_Ext(int stage)
{
    // An invalid stage reports the default that Reset gives, linear on; the repeat getter likewise
    // reports off.
    if (unsigned(stage) >= unsigned(RenderStateManager::kStages)) return true;
    return set_texlinear[stage] != 0;
}

bool GR_D3D_Get_Texture_Repeat_Ext(int stage)
{
    if (unsigned(stage) >= unsigned(RenderStateManager::kStages)) return false;
    return set_texrepeat[stage] != 0;
}

void GR_D3D_Set_Texture_Blending(bool on)
{
    // This setting bypasses g_States and goes straight to Graphics, so the flush has to come
    // before the change.
    Graphics::Flush();
    Graphics::SetTextureBlending(on);
}

void GR_D3D_Set_Perspective(bool on)
{
    set_perspective = on;
}

// Does nothing before graphics is initialised. Fog, depth and repeat are rebuilt from the set_
// globals, while interpolation is taken from g_InterpolatePixels for all stages.
void GR_D3D_Settings_Init()
{
    if (!g_GraphicsInitialised) return;
    g_DefaultTextureStage = 0;
    Graphics::ResetBlends();
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    g_States.SetRenderState(eRS_ZEnable, set_zbuffer && GR_3DMode ? 1 : 0);
    // Distances stored by GR_D3D_Set_Fog came from shorts, so the casts return them unchanged.
    GR_D3D_Set_Fog(set_fog, set_fog_color, short(set_fog_near), short(set_fog_far));
    Graphics::SetTexture(0, nullptr);
    GR_D3D_Set_Texture_Interpolation(g_InterpolatePixels);
    Graphics::Flush();
    Graphics::SetTextureBlending(true);
    // Stage 0's setting is copied to all stages, replacing any set individually.
    GR_D3D_Set_Texture_Repeat(set_texrepeat[0] != 0);
    // Comes last so that the states set above go out with it.
    g_States.Force();
}
