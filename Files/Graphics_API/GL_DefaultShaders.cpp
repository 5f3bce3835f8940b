// The default shaders' GL side: building the four families, choosing a program per batch,
// feeding it its uniforms and enabling its attribute arrays.
#include <string>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Draw.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Vertex/VertexFormat.h"

// Picks a shader program for each batch, loads its uniforms and switches on the vertex attributes
// it reads. The handle tables are filled once by InitVertexBuilderResources and indexed by fog,
// alpha test and lighting state. For a batch, StartShaderBlock chooses and binds a program, sends
// the uniforms and records the vertex layout in the g_active variables. The caller then sets the
// attribute pointers from that record, draws and calls EndShaderBlock, which switches the same
// attributes off again. A null from StartShaderBlock means the batch cannot be drawn.
int32_t SV_Shader[4] = {-1, -1, -1, -1};
int32_t SVN_Shader[4] = {-1, -1, -1, -1};
// Four light variants of four entries each: the index is the fog and alpha-test number 0-3 plus 4
// times the light variation. An entry of -1 means not built.
int32_t SVN_Lit_Shader[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t SVS_Shader[4] = {-1, -1, -1, -1};

// Layout of the batch in progress. Only the first g_numActiveAttribs entries count; the rest are
// left from earlier batches.
AttributeBinding g_activeAttribs[kMaxActiveAttribs];
int32_t g_numActiveAttribs = 0;
int32_t g_activeStride = 0;

namespace
{
constexpr uint32_t kUsePosition = 1, kUseColour = 2, kUseTexCoord = 4, kUseNormal = 8;

// Reduces a vertex format to a bit set, so that StartShaderBlock can compare it with what each
// shader family needs. Without a user format, any value other than the two named ones counts as
// the full layout with normals. Repeated elements of one usage set the same bit, and usages
// outside the four are ignored.
uint32_t UsageSet(int32_t format, const VertexFormat* user)
{
    if (!user)
    {
        if (format == kVertexFormatColour) return kUsePosition | kUseColour;
        if (format == kVertexFormatTextured) return kUsePosition | kUseColour | kUseTexCoord;
        return kUsePosition | kUseColour | kUseTexCoord | kUseNormal;
    }
    uint32_t set = 0;
    for (int32_t i = 0; i < user->count; ++i)
    {
        switch (user->elements[i].usage)
        {
        case eVU_Position:
            set |= kUsePosition;
            break;
        case eVU_Colour:
            set |= kUseColour;
            break;
        case eVU_TexCoord:
            set |= kUseTexCoord;
            break;
        case eVU_Normal:
            set |= kUseNormal;
            break;
        default:
            break;
        }
    }
    return set;
}

// Drops an attribute the program does not have (negative location) and any beyond the array's
// capacity, so callers can pass locations unchecked.
void AddAttribute(int32_t location, int32_t components, uint32_t type, bool normalised, int32_t offset)
{
    if (location < 0 || g_numActiveAttribs >= kMaxActiveAttribs) return;
    g_activeAttribs[g_numActiveAttribs++] = AttributeBinding{location, components, type, normalised, offset};
}

// The offsets follow the packed vertex: three position floats end at 12, the four colour bytes at
// 16, and two texture floats at 24. With a normal in between, colour moves to 24 and the texture
// coordinates to 28.
void BindBuiltInLayout(const GLSLShader& shader, int32_t format)
{
    AddAttribute(shader.posAttribute, 3, GL_FLOAT, false, 0);
    if (format == kVertexFormatColour || format == kVertexFormatTextured)
    {
        AddAttribute(shader.colourAttribute, 4, GL_UNSIGNED_BYTE, true, 12);
        if (format == kVertexFormatTextured) AddAttribute(shader.texAttribute, 2, GL_FLOAT, false, 16);
        // These two format values double as the vertex size in bytes, so changing either constant
        // changes the stride.
        g_activeStride = format;
        return;
    }
    AddAttribute(shader.normalAttribute, 3, GL_FLOAT, false, 12);
    AddAttribute(shader.colourAttribute, 4, GL_UNSIGNED_BYTE, true, 24);
    AddAttribute(shader.texAttribute, 2, GL_FLOAT, false, 28);
    g_activeStride = kVertexFormatNormal;
}

void AddElement(int32_t location, const VertexFormat& format, int32_t index)
{
    const NativeVertexElement& native = format.rendererData[index];
    AddAttribute(location, native.components, native.glType, native.normalised != 0,
                 int32_t(format.elements[index].offset));
}

// Matches a user format's elements to shader attributes, using the native description from
// CreateNativeVertexFormat. Without that description no attribute is recorded and only the stride
// is set.
void BindUserLayout(const GLSLShader& shader, const VertexFormat& format)
{
    g_activeStride = format.stride;
    if (!format.rendererData) return;
    if (!shader.attributes.empty())
    {
        // A declared attribute list: each attribute takes the element of its usage and index.
        for (const GLSLAttribute& attribute : shader.attributes)
        {
            if (attribute.location < 0) continue;
            // The first match wins. An attribute with no matching element is not recorded, so its
            // array stays off and the shader reads GL's constant value for it.
            for (int32_t i = 0; i < format.count; ++i)
                if (format.elements[i].usage == attribute.usage &&
                    format.rendererData[i].usageIndex == attribute.usageIndex)
                {
                    AddElement(attribute.location, format, i);
                    break;
                }
        }
        return;
    }
    // Otherwise by usage, the first element of each usage.
    for (int32_t i = 0; i < format.count; ++i)
    {
        // The plain locations hold one attribute per usage, so a second texture coordinate
        // (usageIndex 1) is passed over here; only a declared attribute list can reach it.
        if (format.rendererData[i].usageIndex != 0) continue;
        // Stays -1 for a usage not listed below, which AddAttribute then drops.
        int32_t location = -1;
        switch (format.elements[i].usage)
        {
        case eVU_Position:
            location = shader.posAttribute;
            break;
        case eVU_Colour:
            location = shader.colourAttribute;
            break;
        case eVU_Normal:
            location = shader.normalAttribute;
            break;
        case eVU_TexCoord:
            location = shader.texAttribute;
            break;
        default:
            break;
        }
        AddElement(location, format, i);
    }
}

// Writes to the program bound at the moment, so BindShader has to come first. Location -1 marks a
// uniform the program lacks; returning early also keeps the call out of the trace.
void UniformBool(int32_t location, bool value)
{
    if (location == -1) return;
    GL::Note("glUniform1i");
    glUniform1i(location, value ? 1 : 0);
}

// `columns` is 1 for single floats; any other value sends vectors of four, so `data` must hold 4 *
// count floats.
void UniformFloats(int32_t location, int32_t columns, int32_t count, const float* data)
{
    if (location == -1) return;
    GL::Note("glUniformfv");
    if (columns == 1)
        glUniform1fv(location, count, data);
    else
        glUniform4fv(location, count, data);
}
} // namespace

// The first handle tells whether the family is built, so a repeated call does nothing until
// DeleteVertexBuilderResources resets it. `handles` must have room for 16 entries when `lit` is
// set, else 4. The variant number given to GenerateShaderVariation is the same index
// StartShaderBlock computes, so the two must stay in step.
void InitShaderVariations(int32_t* handles, const char* vertexBody, const char* fragmentBody, bool lit)
{
    if (handles[0] != -1) return;
    const int32_t variants = lit ? 16 : 4;
    for (int32_t v = 0; v < variants; ++v)
    {
        const std::string vertex = GenerateShaderVariation(v, VS_Preamble_GL, VS_Common, vertexBody, lit);
        const std::string fragment = GenerateShaderVariation(v, PS_Preamble_GL, PS_Common, fragmentBody, lit);
        handles[v] = Shader_Add(vertex.c_str(), fragment.c_str(), nullptr, nullptr, 0, nullptr);
    }
}

void InitVertexBuilderResources()
{
    if (!GL_HasContext()) return;
    InitShaderVariations(SV_Shader, SV_VertexShader, SV_PixelShader, false);
    InitShaderVariations(SVN_Shader, SVN_VertexShader, SVN_PixelShader, false);
    InitShaderVariations(SVN_Lit_Shader, SVN_Lit_VertexShader, SVN_Lit_PixelShader, true);
    InitShaderVariations(SVS_Shader, SVS_VertexShader, SVS_PixelShader, false);
}

// Only resets the handles, so that the next InitVertexBuilderResources builds the families anew;
// no shader is released here.
void DeleteVertexBuilderResources()
{
    for (int32_t& handle : SV_Shader)
        handle = -1;
    for (int32_t& handle : SVN_Shader)
        handle = -1;
    for (int32_t& handle : SVN_Lit_Shader)
        handle = -1;
    for (int32_t& handle : SVS_Shader)
        handle = -1;
}

void FreeVertexBuilderResources() {}

// Sends the whole matrix array in one call, which relies on the matrices lying one after another
// from m_CurrentMatrix[0].
void SetTransformUniforms(GLSLShader* shader)
{
    if (shader->uMatrices == -1) return;
    GL::Note("glUniformMatrix4fv");
    // Row-major with row vectors, sent untransposed: the shaders multiply vt_Matrices[i] * v.
    glUniformMatrix4fv(shader->uMatrices, eMatrixCount, GL_FALSE, Graphics::m_CurrentMatrix[0].m);
    // Uniforms belong to a program, so each shader remembers which matrix set it last received.
    // StartShaderBlock compares this number to skip the upload when nothing has changed.
    shader->matrixSetID = g_MatrixSetID;
}

void SetFogUniforms(GLSLShader* shader)
{
    UniformBool(shader->uVSFogEnabled, g_FogState != 0);
    UniformBool(shader->uPSFogEnabled, g_FogState != 0);
    UniformFloats(shader->uFogStart, 1, 1, &g_FogStart);
    const float range = g_FogEnd - g_FogStart;
    // The shader multiplies by this instead of dividing: fog from 100 to 300 gives 1/200 = 0.005.
    // An empty or reversed range gives 1, which avoids a division by zero.
    const float reciprocal = range > 0.0f ? 1.0f / range : 1.0f;
    UniformFloats(shader->uRcpFogRange, 1, 1, &reciprocal);
    UniformFloats(shader->uFogColour, 4, 1, g_FogCol);
}

void SetAlphaTestUniforms(GLSLShader* shader)
{
    UniformBool(shader->uAlphaTestEnabled, g_AlphaTestEnable != 0);
    // The byte reference becomes a fraction of one: 255 gives 1.0 and 128 about 0.502.
    const float reference = float(double(g_AlphaRef) * (1.0 / 255.0));
    UniformFloats(shader->uAlphaRefValue, 1, 1, &reference);
}

// Packs the enabled lights into separate directional and point arrays of `slots` entries each. The
// local arrays hold eight, so `slots` must not exceed 8. Lights are taken in index order, and
// those beyond the slots of their kind are left out.
void SetLightingUniforms(GLSLShader* shader, int32_t slots)
{
    float dirPos[8][4], dirColour[8][4], pointPos[8][4], pointColour[8][4];
    int32_t directional = 0, point = 0;
    for (int32_t light = 0; light < 8; ++light)
    {
        if (!(g_LightFlags & (1 << light))) continue;
        float(*pos)[4] = nullptr;
        float(*colour)[4] = nullptr;
        if (g_LightTypes[light] == 0 && directional < slots)
        {
            pos = &dirPos[directional];
            colour = &dirColour[directional++];
        }
        else if (g_LightTypes[light] == 1 && point < slots)
        {
            pos = &pointPos[point];
            colour = &pointColour[point++];
        }
        else
            continue;
        (*pos)[0] = g_LightPos[light][0];
        (*pos)[1] = g_LightPos[light][1];
        (*pos)[2] = g_LightPos[light][2];
        (*pos)[3] = g_LightRange[light];
        for (int c = 0; c < 4; ++c)
            (*colour)[c] = g_LightColour[light][c];
    }
    // Unused slots are sent too, because the uniform would otherwise keep lights of an earlier
    // batch. They get black, a unit direction and range 1. With 4 slots, one directional and two
    // point lights, directional slots 1-3 and point slots 2-3 are filled this way.
    const auto fill = [slots](float(*pos)[4], float(*colour)[4], int32_t from)
    {
        for (int32_t i = from; i < slots; ++i)
        {
            pos[i][0] = 0;
            pos[i][1] = 1;
            pos[i][2] = 0;
            pos[i][3] = 1;
            colour[i][0] = colour[i][1] = colour[i][2] = colour[i][3] = 0;
        }
    };
    fill(dirPos, dirColour, directional);
    fill(pointPos, pointColour, point);
    UniformFloats(shader->uAmbientColour, 4, 1, g_LightAmbient);
    UniformFloats(shader->uDirLightsDir, 4, slots, dirPos[0]);
    UniformFloats(shader->uDirLightsColour, 4, slots, dirColour[0]);
    UniformFloats(shader->uPointLightsPosRange, 4, slots, pointPos[0]);
    UniformFloats(shader->uPointLightsColour, 4, slots, pointColour[0]);
}

// Works in a fixed order: format, program, uniforms, attributes. The uniform calls act on the
// bound program, and the layout needs its attribute locations. On a null return no attribute has
// been enabled, so EndShaderBlock is not needed.
GLSLShader* StartShaderBlock(int32_t format)
{
    g_numActiveAttribs = 0;
    const VertexFormat* user = nullptr;
    if (format & kUserVertexFormatBit)
    {
        user = GetVertexFormat(format);
        if (!user) return nullptr;
    }
    const uint32_t usage = UsageSet(format, user);
    GLSLShader* shader = Shader_Get(g_ActiveUserShaderM);
    bool lit = false;
    int32_t lights = 0;
    // An active game shader without a usable program is treated as none, and the batch falls back
    // to a default shader.
    if (shader && shader->program <= 0) shader = nullptr;
    if (shader)
        BindShader(shader->program); // a game program receives its matrices when they change
    else
    {
        // Fog adds 1 and alpha test 2, so both together pick variant 3.
        const int32_t v = (g_FogState ? 1 : 0) + (g_AlphaTestEnable ? 2 : 0);
        // Stays -1 when the format matches no family, for example position and texture coordinates
        // without colour; the batch is then not drawn.
        int32_t handle = -1;
        if (usage == (kUsePosition | kUseColour))
            handle = SVS_Shader[v];
        else if (usage == (kUsePosition | kUseColour | kUseTexCoord))
            handle = SV_Shader[v];
        else if (usage == (kUsePosition | kUseColour | kUseTexCoord | kUseNormal))
        {
            if (g_LightingEnable)
            {
                // Clamped to 0-8, so both light tables need nine entries.
                const int32_t n = g_MaxUsedLights < 0 ? 0 : (g_MaxUsedLights > 8 ? 8 : g_MaxUsedLights);
                // With only alpha test on (v = 2) and light variation 2 the index is 2 + 4 * 2 =
                // 10. The variation must lie in 0-3 to stay inside the table.
                handle = SVN_Lit_Shader[v + 4 * g_LightShaderVariation[n]];
                lit = true;
                lights = g_NumLightsToSet[n];
            }
            else
                handle = SVN_Shader[v];
        }
        shader = Shader_Get(handle);
        if (!shader || shader->program <= 0) return nullptr;
        BindShader(shader->program);
        if (shader->matrixSetID != g_MatrixSetID) SetTransformUniforms(shader);
    }
    if (g_FogState) SetFogUniforms(shader);
    if (g_AlphaTestEnable) SetAlphaTestUniforms(shader);
    if (lit) SetLightingUniforms(shader, lights);

    if (user)
        BindUserLayout(*shader, *user);
    else
        BindBuiltInLayout(*shader, format);
    for (int32_t i = 0; i < g_numActiveAttribs; ++i)
        GL::VertexAttribArray(GLuint(g_activeAttribs[i].location), true);
    return shader;
}

// Switches off exactly what StartShaderBlock enabled, so that a later batch with fewer attributes
// does not read through stale pointers. It must run before the next StartShaderBlock, which clears
// the count this loop depends on.
void EndShaderBlock()
{
    for (int32_t i = 0; i < g_numActiveAttribs; ++i)
        GL::VertexAttribArray(GLuint(g_activeAttribs[i].location), false);
    g_numActiveAttribs = 0;
}
