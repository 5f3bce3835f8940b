#pragma once
// The shader table: every GPU program of the runner (the 28 default shaders and, later, the
// game's own) compiled and linked, with its attributes, samplers and uniforms, kept across loss
// and re-creation of GL resources; the program used for drawing switches through a pending-and-
// commit scheme tied to the vertex batch. The default shaders are generated from GLSL 1.20
// pieces with preprocessor switches and chosen per batch by vertex layout, fog, alpha test and
// lighting. GL work lives in Files/Graphics_API; without a GL context no program is built.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One 2-D sampler uniform of a program and the texture unit it is bound to.
struct GLSLSampler
{
    std::string name;
    int32_t location = -1;
    int32_t unit = 0;
};

// One plain (non-sampler) uniform, in the order GL lists them.
struct GLSLUniform
{
    std::string name;
    int32_t location = -1;
    uint32_t type = 0;   // GL type
    int32_t columns = 1; // 1-4
    int32_t rows = 1;    // 1-4
    int32_t size = 1;    // columns × rows
    int32_t arraySize = 1;
};

// An attribute of a program built with a list of attribute names.
struct GLSLAttribute
{
    int32_t location = -1;
    int32_t usage = 0; // 1 position, 2 colour, 3 normal, 4 texture coordinate
    int32_t usageIndex = 0;
};

// One compiled program. GL names are -1 once released; the program is 0 before its first build.
class GLSLShader
{
public:
    int32_t vertexShader = 0;
    int32_t fragmentShader = 0;
    int32_t program = 0;
    std::string vertexText; // kept so the program can be rebuilt
    std::string fragmentText;
    std::vector<GLSLSampler> samplers; // entry i binds unit i
    int32_t posAttribute = -1, normalAttribute = -1, texAttribute = -1, colourAttribute = -1;
    std::vector<GLSLAttribute> attributes; // declared attribute list
    // Cached uniform locations (-1 when absent).
    int32_t uMatrices = -1, uBaseTexture = -1, uLightingEnabled = -1, uVSFogEnabled = -1, uFogStart = -1,
            uRcpFogRange = -1, uPSFogEnabled = -1, uFogColour = -1, uAlphaTestEnabled = -1,
            uAlphaRefValue = -1, uAmbientColour = -1, uDirLightsDir = -1, uDirLightsColour = -1,
            uPointLightsPosRange = -1, uPointLightsColour = -1;
    std::vector<GLSLUniform> uniforms;
    uint32_t matrixSetID = 0xFFFFFFFFu; // g_MatrixSetID last uploaded

    GLSLShader() = default;
    ~GLSLShader(); // deletes the GL objects it still holds
    GLSLShader(const GLSLShader&) = delete;
    GLSLShader& operator=(const GLSLShader&) = delete;
};

// The table: a program's index is its handle; it only grows until DeleteShaderManagerResources.
extern std::vector<std::unique_ptr<GLSLShader>> g_Shaders;
extern int32_t g_ActiveUserShaderM;     // game program drawing now, -1 none
extern int32_t g_NextActiveUserShaderM; // asked for from the next flush
extern bool g_ShaderDirtyM;             // a switch is pending
extern int32_t g_currentNativeShaderID; // GL program in use, -1 unknown, 0 none

// Prints "Copying error %s\n" and stores an engine-heap copy of `message` in *error (both
// given).
void SetupErrorString(char** error, const char* message);
// Compiles and links `shader`'s texts; on failure *fragmentFailed tells whether the fragment
// text failed (a vertex or link failure clears it) and the log reaches *error.
bool Shader_Build(GLSLShader* shader, char** error, bool* fragmentFailed, int32_t count,
                  const char* const* names);
// A new built program, or null (null or empty texts, a failed build, no GL context).
std::unique_ptr<GLSLShader> Shader_Setup(const char* vertex, const char* fragment, char** error,
                                         bool* fragmentFailed, int32_t count, const char* const* names);
// Builds and appends a program; its handle, or -1.
int32_t Shader_Add(const char* vertex, const char* fragment, char** error, bool* fragmentFailed,
                   int32_t count, const char* const* names);
// The program of a handle, or null.
GLSLShader* Shader_Get(int32_t handle);
// Rebuilds one program from its kept texts.
void Shader_Reload(int32_t handle);
// Makes `program` current unless it already is.
void BindShader(int32_t program);
// Resource life cycle: rebuild released programs; release GL objects (texts kept); destroy all.
void InitShaderManagerResources();
void Shader_Reload_All();
void FreeShaderManagerResources();
void Shader_Flush_All();
void DeleteShaderManagerResources();
// Asks for a game program (-1 none) from the next flush on; Shader_Commit (each flush) makes it
// active.
void Shader_SetM(int32_t handle);
void Shader_Commit();
// Low-level uploads to the current program (nothing for location -1 or null data). The integer
// and matrix forms flush the batch first.
void Shader_Set_Uniform_F(int32_t location, int32_t columns, int32_t count, const float* data);
void Shader_Set_Uniform_I(int32_t location, int32_t columns, int32_t count, const int32_t* data);
void Shader_Set_Uniform_Matrix(int32_t location, int32_t rows, int32_t count, const float* data);
struct Texture;
// Binds `texture` on `stage` (0-7) for the next draw, flushing the batch first; nothing for a
// null texture or another stage.
void Shader_Set_Texture(int32_t stage, Texture* texture);
// Uploads the five current matrices to the active game program, if one is active.
void Shader_SetActiveMatrices();

// ---------------------------------------------------------------------------------------------
// Game shaders (Files/Shader): each answers false or -1, and does nothing, while the given or
// active game shader has no program.

struct Shader;
// Compiles a game shader's GLSL pair as stored (no preamble); on failure program -1, the log in
// its error text. Caches its base-texture unit and the handles FlushShader feeds.
bool Shader_Load(Shader* shader);
// Builds a program from two files (save area, else bundle), each prefixed with the preamble and
// common code of its stage; its handle, or -1 (a missing file, a failed build).
int32_t Shader_Load(const char* vertexPath, const char* fragmentPath);
// Asks for the shader's program (-1 for null) from the next flush on.
void SetShader(Shader* shader);
// The index in the program's uniform table of the first entry whose location is `name`'s; -1.
int32_t Shader_Get_Uniform_Handle(Shader* shader, const char* name);
// The texture unit of the sampler named exactly `name`; -1.
int32_t Shader_Get_Sampler_Index(Shader* shader, const char* name);
// A uniform of the active game shader from up to `n` values (min(n, columns) sent as one
// element): floats, or integers truncated.
bool Shader_Set_Uniform_F(int32_t handle, int32_t n, double a, double b, double c, double d);
bool Shader_Set_Uniform_I(int32_t handle, int32_t n, double a, double b, double c, double d);
bool Shader_Set_Uniform_B(int32_t handle, int32_t n, double a, double b, double c, double d);
// Array forms. The float form sends n / columns elements plus a partial one (the caller pads the
// values with zeros so it is complete) and raises "shader_set_uniform_f_array: Array too large
// for shader" past the uniform's capacity; on a matrix both send n / size matrices.
bool Shader_Set_Uniform_IA(int32_t handle, int32_t n, const int32_t* values);
bool Shader_Set_Uniform_FA(int32_t handle, int32_t n, const float* values);
// `count` 4×4 matrices, only on a uniform of 4 columns.
bool Shader_Set_Uniform_Matrix_N(int32_t handle, int32_t count, const float* data);
// The active game program's uniform entry of `handle`, or null.
const GLSLUniform* Shader_Active_Uniform(int32_t handle);

// ---------------------------------------------------------------------------------------------
// Default shaders.

// GLSL pieces (GLSL 1.20).
extern const char* const VS_Preamble_GL;
extern const char* const PS_Preamble_GL;
extern const char* const VS_Common;
extern const char* const PS_Common;
extern const char* const SV_VertexShader;
extern const char* const SV_PixelShader;
extern const char* const SVN_VertexShader;
extern const char* const SVN_PixelShader;
extern const char* const SVN_Lit_VertexShader;
extern const char* const SVN_Lit_PixelShader;
extern const char* const SVS_VertexShader;
extern const char* const SVS_PixelShader;

// Handles of the four families (-1 until built): v = fog + 2 × alpha test (+ 4 × light bits).
extern int32_t SV_Shader[4];
extern int32_t SVN_Shader[4];
extern int32_t SVN_Lit_Shader[16];
extern int32_t SVS_Shader[4];
// Light slots uploaded, and lit variant bits, by the number of lights in use (0-8).
extern const int32_t g_NumLightsToSet[9];
extern const int32_t g_LightShaderVariation[9];

// preamble, the fog / alpha-test / light-count defines of variant v, common, body.
std::string GenerateShaderVariation(int32_t v, const char* preamble, const char* common, const char* body,
                                    bool lit);
// Builds one family when its first handle is -1.
void InitShaderVariations(int32_t* handles, const char* vertexBody, const char* fragmentBody, bool lit);
// Builds SV, SVN, SVN_Lit and SVS (each only when absent).
void InitVertexBuilderResources();
// All 28 handles back to -1 (the programs go with the table).
void DeleteVertexBuilderResources();
void FreeVertexBuilderResources();
// The program to draw a batch of `format` with, bound and fed its uniforms and attribute
// arrays; null when no program fits (the batch is not drawn).
GLSLShader* StartShaderBlock(int32_t format);
// Disables the attribute arrays the block enabled.
void EndShaderBlock();
void SetFogUniforms(GLSLShader* shader);
void SetAlphaTestUniforms(GLSLShader* shader);
void SetTransformUniforms(GLSLShader* shader);
void SetLightingUniforms(GLSLShader* shader, int32_t slots);
