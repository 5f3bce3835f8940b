// The GLSL 1.20 pieces of the default shaders and the generation of their variants. Names of
// uniforms, attributes, varyings and macros are a contract with the game's own shaders.
#include <string>

#include "Files/Graphics/Shader.h"

// Holds the GLSL text of the default shaders and joins it into complete stage sources. A source is
// the preamble, the variant's defines, the common text and then a body, in that order, because
// bodies call functions from the common text and that text tests the defines. Paired vertex and
// pixel bodies are linked by varying names, so a varying has to change in both.
const char* const VS_Preamble_GL = "#version 120\n#define LOWPREC \n";
// HIGHPREC is defined for the pixel stage only; a vertex body that used it would not compile with
// the vertex preamble.
const char* const PS_Preamble_GL = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

// The fog factor is left unclamped here: start 100 and reciprocal range 0.005 give 0.5 at view
// depth 200. The light loops run over every slot, so a slot without a light needs a zero colour to
// add nothing. Point lights cut off at their range without falloff. Ambient is added after the
// vertex colour multiplies the sum, so it is not tinted, and alpha is restored last because the
// sums overwrite it.
const char* const VS_Common = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5

uniform mat4 vt_Matrices[MATRICES_MAX];
uniform bool vt_LightingEnabled;
uniform bool vt_VS_FogEnabled;
uniform float vt_FogStart;
uniform float vt_RcpFogRange;

#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif

struct LightEnv
{
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewpos = vt_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - vt_FogStart) * vt_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol)
{
    return max(0.0, dot(ws_normal, dir.xyz)) * diffusecol;
}

vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol)
{
    vec3 diffvec = ws_pos - posrange.xyz;
    float len = length(diffvec);
    diffvec /= len;
    float atten = len < posrange.w ? 1.0 : 0.0;
    return max(0.0, dot(ws_normal, diffvec)) * atten * diffusecol;
}

vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal)
{
    vec3 wsnormal = -normalize((vt_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz);
    vec3 wspos = (vt_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        accumcol += DoDirLight(wsnormal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        accumcol += DoPointLight(wspos, wsnormal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    accumcol.a = vertexcolour.a;
    return accumcol;
}
)";

// The comparison includes equality, so a reference of 0 still discards fully transparent pixels.
// Fog blends only rgb and keeps the alpha for blending.
const char* const PS_Common = R"(uniform sampler2D vt_BaseTexture;
uniform bool vt_PS_FogEnabled;
uniform LOWPREC vec4 vt_FogColour;
uniform bool vt_AlphaTestEnabled;
uniform LOWPREC float vt_AlphaRefValue;

void DoAlphaTest(vec4 SrcColour)
{
#ifdef USE_ALPHATEST
    if (SrcColour.a <= vt_AlphaRefValue) discard;
#endif
}

vec4 DoFog(vec4 SrcColour, float fogval)
{
#ifdef USE_FOG
    return vec4(mix(SrcColour.rgb, vt_FogColour.rgb, clamp(fogval, 0.0, 1.0)), SrcColour.a);
#else
    return SrcColour;
#endif
}
)";

// CalcFogFactor applies the world-view matrix itself, so it takes the object-space position, not
// gl_Position.
const char* const SV_VertexShader = R"(attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// The test sees the product of both alphas: 0.5 in the vertex and 0.5 in the texture test as 0.25.
const char* const SV_PixelShader = R"(varying HIGHPREC vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 colour = v_vColour * texture2D(vt_BaseTexture, v_vTexcoord);
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

// The 36-byte layout's normal is ignored without lighting.
const char* const SVN_VertexShader = SV_VertexShader;
// Shares the pointer, so an edit to SV_PixelShader changes this family too.
const char* const SVN_PixelShader = SV_PixelShader;

// Lighting is computed per vertex and travels in v_vColour, which lets the lit family use the
// unlit pixel body.
const char* const SVN_Lit_VertexShader = R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

const char* const SVN_Lit_PixelShader = SV_PixelShader;

// Has no texture coordinate, so it pairs only with a pixel body that reads none.
const char* const SVS_VertexShader = R"(attribute vec3 in_Position;
attribute LOWPREC vec4 in_Colour;

varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_fFog = CalcFogFactor(pos);
}
)";

// Without a texture, the alpha test depends on the vertex alpha alone.
const char* const SVS_PixelShader = R"(varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 colour = v_vColour;
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

// Rounds the light count up to a compiled array size: 3 lights upload 4 slots, and 0 still uses 1.
const int32_t g_NumLightsToSet[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
// Must agree with the table above, as 1 << variation is the slot count: 5 lights give 3, hence 8.
const int32_t g_LightShaderVariation[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};

// For v = 11 with lit set, bits 0 and 1 enable fog and alpha test, and bits 2-3 hold 2, giving 4
// lights.
std::string GenerateShaderVariation(int32_t v, const char* preamble, const char* common, const char* body,
                                    bool lit)
{
    std::string text = preamble;
    if (v & 1) text += "#define USE_FOG\n";
    if (v & 2) text += "#define USE_ALPHATEST\n";
    // Has to precede the common text, whose #ifndef would otherwise choose 8.
    if (lit) text += "#define MAX_VS_LIGHTS " + std::to_string(1 << ((v >> 2) & 3)) + "\n";
    text += common;
    text += body;
    return text;
}
