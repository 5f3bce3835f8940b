// The program layer's game-shader group: compiling the data file's shaders and the two-file
// programs, uniform handles and sampler units, and uniform uploads by handle to the active game
// program.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Files/Shader/Shader.h"

namespace
{
// Null when there is no shader; otherwise whatever Shader_Get finds for the handle that
// Shader_Load stored in the shader.
GLSLShader* ProgramOf(const Shader* shader)
{
    return shader ? Shader_Get(shader->program) : nullptr;
}

// The active game program and its uniform entry of `handle`, or null.
GLSLShader* ActiveProgram()
{
    // GL program names start at 1, so an entry whose program is 0 or less counts as no active
    // program. The uploads by handle then return false without touching GL.
    GLSLShader* program = Shader_Get(g_ActiveUserShaderM);
    return program && program->program > 0 ? program : nullptr;
}

// Reads the whole file from the save area, else the bundle, as text after `prefix`.
bool ReadShaderFile(const char* path, const char* preamble, const char* common, std::string& out)
{
    int length = 0;
    char* bytes = LoadSave::ReadSaveOrBundleFile(path, &length);
    if (!bytes) return false;
    // The text is built from the byte count, so the file needs no terminating zero. A negative
    // length is raised to 0 first, as size_t would turn it into a huge size.
    out = std::string(preamble) + common + std::string(bytes, size_t(std::max(length, 0)));
    // The string holds its own copy by now, and the file's buffer is this function's to free.
    MemoryManager::Free(bytes);
    return true;
}
} // namespace

// A handle is an index into the active program's uniform list, not a GL location. It means
// something only while the program it was looked up in is active: handle 2 in another program is a
// different uniform, or null when that program has fewer than three.
const GLSLUniform* Shader_Active_Uniform(int32_t handle)
{
    GLSLShader* program = ActiveProgram();
    if (handle < 0 || !program || size_t(handle) >= program->uniforms.size()) return nullptr;
    return &program->uniforms[size_t(handle)];
}

bool Shader_Load(Shader* shader)
{
    // Shader_Add writes the error text and the failed stage straight into the shader, so both can
    // be read after a false return.
    const int32_t handle =
        Shader_Add(shader->VertexText(), shader->FragmentText(), &shader->error, &shader->fragmentFailed,
                   int32_t(shader->attributes.size()), shader->attributes.data());
    // Stored before the lookups below, since they reach the program through shader->program. On
    // failure the negative handle stays there and the built-in handles are not updated.
    shader->program = handle;
    if (handle < 0) return false;
    // A shader need not declare any of these names. A missing one gives -1, which
    // Shader_Active_Uniform turns into null, so uploads to it do nothing.
    shader->baseTextureUnit = Shader_Get_Sampler_Index(shader, "vt_BaseTexture");
    shader->uMatrices = Shader_Get_Uniform_Handle(shader, "vt_Matrices");
    shader->uLightsDirection = Shader_Get_Uniform_Handle(shader, "vt_Lights_Direction");
    shader->uLightsPosRange = Shader_Get_Uniform_Handle(shader, "vt_Lights_PosRange");
    shader->uLightsColour = Shader_Get_Uniform_Handle(shader, "vt_Lights_Colour");
    shader->uAmbientColour = Shader_Get_Uniform_Handle(shader, "vt_AmbientColour");
    shader->uLightingEnabled = Shader_Get_Uniform_Handle(shader, "vt_LightingEnabled");
    return true;
}

// Returns the handle from Shader_Add, or -1 if a path is null or a file cannot be read. Both files
// are read before anything is compiled. No attribute list or error outputs are passed on.
int32_t Shader_Load(const char* vertexPath, const char* fragmentPath)
{
    if (!vertexPath || !fragmentPath) return -1;
    std::string vertex, fragment;
    if (!ReadShaderFile(vertexPath, VS_Preamble_GL, VS_Common, vertex)) return -1;
    if (!ReadShaderFile(fragmentPath, PS_Preamble_GL, PS_Common, fragment)) return -1;
    return Shader_Add(vertex.c_str(), fragment.c_str(), nullptr, nullptr, 0, nullptr);
}

void SetShader(Shader* shader)
{
    // -1 stands for no game shader.
    Shader_SetM(shader ? shader->program : -1);
}

// Asks GL for the location, then finds the list entry that holds it: location 7 stored in
// uniforms[2] gives handle 2. Matching by location lets "name" and "name[0]" reach the same array,
// since GL gives both the same location.
int32_t Shader_Get_Uniform_Handle(Shader* shader, const char* name)
{
    GLSLShader* program = ProgramOf(shader);
    if (!program || program->program <= 0 || !name || !GL_HasContext()) return -1;
    const GLint location = glGetUniformLocation(GLuint(program->program), name);
    if (location == -1) return -1;
    for (size_t i = 0; i < program->uniforms.size(); ++i)
        if (program->uniforms[i].location == location) return int32_t(i);
    return -1;
}

// Returns the texture unit stored for the sampler, not its place in the list. Only the stored
// table is searched, by exact name, so no context is needed.
int32_t Shader_Get_Sampler_Index(Shader* shader, const char* name)
{
    GLSLShader* program = ProgramOf(shader);
    if (!program || !name) return -1;
    for (const GLSLSampler& sampler : program->samplers)
        if (sampler.name == name) return sampler.unit;
    return -1;
}

namespace
{
// The values a, b, c, d limited to k = min(n, columns); 0 when nothing is to be sent.
int32_t ValueCount(const GLSLUniform& uniform, int32_t n)
{
    // For a vec2, n = 3 gives 2; a negative n gives 0, which the callers report as false.
    return std::clamp(std::min(n, uniform.columns), 0, 4);
}

bool SetIntegers(int32_t handle, int32_t n, double a, double b, double c, double d)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform) return false;
    const int32_t k = ValueCount(*uniform, n);
    if (k == 0) return false;
    // Arguments past k are replaced by 0 without being converted, so callers may pass anything
    // there.
    const int32_t values[4] = {TruncToInt32(a), k >= 2 ? TruncToInt32(b) : 0, k >= 3 ? TruncToInt32(c) : 0,
                               k >= 4 ? TruncToInt32(d) : 0};
    Shader_Set_Uniform_I(uniform->location, k, 1, values);
    return true;
}
} // namespace

bool Shader_Set_Uniform_F(int32_t handle, int32_t n, double a, double b, double c, double d)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform) return false;
    const int32_t k = ValueCount(*uniform, n);
    if (k == 0) return false;
    const float values[4] = {ToFloat(a), k >= 2 ? ToFloat(b) : 0.0f, k >= 3 ? ToFloat(c) : 0.0f,
                             k >= 4 ? ToFloat(d) : 0.0f};
    Shader_Set_Uniform_F(uniform->location, k, 1, values);
    return true;
}

bool Shader_Set_Uniform_I(int32_t handle, int32_t n, double a, double b, double c, double d)
{
    return SetIntegers(handle, n, a, b, c, d);
}

// Takes the integer path because GL loads bool uniforms from integers, with 0 as false and any
// other value as true.
bool Shader_Set_Uniform_B(int32_t handle, int32_t n, double a, double b, double c, double d)
{
    return SetIntegers(handle, n, a, b, c, d);
}

// n counts single integers, not vectors or matrices.
bool Shader_Set_Uniform_IA(int32_t handle, int32_t n, const int32_t* values)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform || !values || n <= 0) return false;
    if (uniform->rows < 2)
    {
        Shader_Set_Uniform_I(uniform->location, uniform->columns, n / uniform->columns, values);
        return true;
    }
    const int32_t matrices = uniform->size > 0 ? n / uniform->size : 0;
    if (matrices == 0) return false;
    // GL has no integer matrix uniforms, so the values are converted to floats. Only whole
    // matrices are sent: with size 16 and n = 40, two matrices use the first 32 values.
    std::vector<float> floats(values, values + size_t(matrices) * size_t(uniform->size));
    Shader_Set_Uniform_Matrix(uniform->location, uniform->rows, matrices, floats.data());
    return true;
}

bool Shader_Set_Uniform_FA(int32_t handle, int32_t n, const float* values)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform || !values || n <= 0) return false;
    if (uniform->rows >= 2)
    {
        const int32_t matrices = uniform->size > 0 ? n / uniform->size : 0;
        if (matrices == 0) return false;
        Shader_Set_Uniform_Matrix(uniform->location, uniform->rows, matrices, values);
        return true;
    }
    // Counted in floats and in 64 bits: a vec4 array of 8 with one row holds 4 * 1 * 8 = 32, so n
    // = 33 is reported and nothing is sent. Matrices have returned above and do not reach this
    // check.
    const int64_t capacity = int64_t(uniform->columns) * uniform->rows * uniform->arraySize;
    if (n > capacity)
    {
        QXError("shader_set_uniform_f_array: Array too large for shader");
        return false;
    }
    const int32_t elements = n / uniform->columns + (n % uniform->columns != 0 ? 1 : 0);
    Shader_Set_Uniform_F(uniform->location, uniform->columns, elements, values);
    return true;
}

bool Shader_Set_Uniform_Matrix_N(int32_t handle, int32_t count, const float* data)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform || uniform->columns != 4 || count <= 0 || !data) return false;
    // GL reads uniforms when it draws, so vertices still waiting in the batch must be drawn before
    // the matrices change.
    Graphics::Flush();
    if (!GL_HasContext()) return false;
    GL::Note("glUniformMatrixfv");
    // GL_FALSE means no transposing: each matrix is 16 floats, column after column.
    glUniformMatrix4fv(uniform->location, count, GL_FALSE, data);
    return true;
}
