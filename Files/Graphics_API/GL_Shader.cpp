// The shader table's GL side: compiling, linking, reading attributes, samplers and uniforms,
// switching programs and low-level uniform uploads.
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Layer.h"

// Compiles pairs of GLSL texts into programs, records where their inputs are and controls which
// program is in use. Shader_Add returns an index into g_Shaders, the handle that other functions
// take. Shader_SetM only notes the wanted handle; Shader_Commit makes it active and binds it, so
// several requests before a commit cost one switch. GL objects can be released while the source
// text stays: program is then -1, and InitShaderManagerResources or Shader_Reload_All builds them
// again. Building and uniform uploads do nothing without a GL context.
std::vector<std::unique_ptr<GLSLShader>> g_Shaders;
// Handle last made active, with -1 for none; the next handle below holds the latest request until
// Shader_Commit carries it over.
int32_t g_ActiveUserShaderM = -1;
int32_t g_NextActiveUserShaderM = -1;
bool g_ShaderDirtyM = false;
// The program value last given to BindShader, not a handle into g_Shaders.
int32_t g_currentNativeShaderID = -1;

namespace
{
// A log of at least 1024 bytes when GL reports at most 1 (some drivers answer 0 for a log they
// hold).
std::string ReadLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) length = 1024;
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    // The length GL reports counts the closing zero but written does not, so this trims both
    // terminator and padding. If nothing was written the log is empty.
    log.resize(size_t(written > 0 && written <= length ? written : 0));
    return log;
}

// The tests for values above 0 skip both 0, not created, and -1, released. The fields are not
// reset here, so a caller that keeps the shader must do it, or the same names would be deleted
// twice.
void DeleteObjects(GLSLShader& shader)
{
    if (!GL_HasContext()) return;
    if (shader.program > 0)
    {
        GL::Note("glDeleteProgram");
        glDeleteProgram(GLuint(shader.program));
    }
    if (shader.vertexShader > 0)
    {
        GL::Note("glDeleteShader");
        glDeleteShader(GLuint(shader.vertexShader));
    }
    if (shader.fragmentShader > 0)
    {
        GL::Note("glDeleteShader");
        glDeleteShader(GLuint(shader.fragmentShader));
    }
}

// Together with RowsFromType this gives the number of components in one element: GL_FLOAT_MAT3 has
// 3 columns and 3 rows, so 9, while GL_FLOAT_VEC3 has 3 columns and 1 row, so 3. The default of 4
// covers the four-part vectors and GL_FLOAT_MAT4.
int32_t ColumnsFromType(GLenum type)
{
    switch (type)
    {
    case GL_INT:
    case GL_FLOAT:
    case GL_BOOL:
        return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_FLOAT_MAT2:
        return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT3:
        return 3;
    default:
        return 4;
    }
}

int32_t RowsFromType(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT_MAT2:
        return 2;
    case GL_FLOAT_MAT3:
        return 3;
    case GL_FLOAT_MAT4:
        return 4;
    default:
        return 1;
    }
}

void InitialiseUniforms(GLSLShader& shader)
{
    const GLuint program = GLuint(shader.program);
    // The glUniform1i calls further down write to the program in use, so it has to be bound first.
    BindShader(shader.program);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    struct Found
    {
        std::string name;
        GLint location;
    };
    std::vector<Found> samplers;
    bool hasBase = false;
    for (GLint i = 0; i < count; ++i)
    {
        char name[128];
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, &length, &arraySize, &type, name);
        if (type == GL_SAMPLER_CUBE) continue;
        // GL gives -1 for a uniform that lives in a uniform block. It is stored like that, and the
        // Shader_Set_Uniform functions ignore it.
        const GLint location = glGetUniformLocation(program, name);
        // Samplers are only collected in this loop, because their units depend on whether
        // vt_BaseTexture turns up, and it may come last.
        if (type == GL_SAMPLER_2D)
        {
            if (std::strcmp(name, "vt_BaseTexture") == 0) hasBase = true;
            samplers.push_back(Found{name, location});
            continue;
        }
        GLSLUniform uniform;
        uniform.name = name;
        uniform.location = location;
        uniform.type = type;
        uniform.columns = ColumnsFromType(type);
        uniform.rows = RowsFromType(type);
        uniform.size = uniform.columns * uniform.rows;
        // Number of array elements, 1 for a plain uniform; size above counts the components of a
        // single element.
        uniform.arraySize = arraySize;
        shader.uniforms.push_back(std::move(uniform));
    }
    // "vt_BaseTexture" takes unit 0; the others follow in enumeration order.
    shader.samplers.assign(samplers.size(), GLSLSampler{});
    int32_t next = hasBase ? 1 : 0;
    for (const Found& found : samplers)
    {
        // Samplers A, vt_BaseTexture, B get units 1, 0 and 2; A and B alone get 0 and 1. Units run
        // from 0 without gaps, so each one also serves as the index into shader.samplers.
        const int32_t unit = found.name == "vt_BaseTexture" ? 0 : next++;
        shader.samplers[size_t(unit)] = GLSLSampler{found.name, found.location, unit};
        GL::Note("glUniform1i");
        glUniform1i(found.location, unit);
    }
    // A build ends with program 0 in use, whatever was bound before, so the active program has to
    // be bound again before it is used.
    BindShader(0);
}

// Returns 1 for position, 2 for colour, 3 for normal and 4 for anything else, which includes
// in_TextureCoord.
int32_t UsageOfAttribute(const char* name)
{
    if (std::strcmp(name, "in_Position") == 0) return 1;
    if (std::strcmp(name, "in_Normal") == 0) return 3;
    for (const char* colour : {"in_Colour", "in_Color"})
    {
        const size_t length = std::strlen(colour);
        if (std::strncmp(name, colour, length) != 0) continue;
        const char* rest = name + length;
        if (*rest == '\0') return 2;
        // "in_Colour0" to "in_Colour16"
        char* end = nullptr;
        const long index = std::strtol(rest, &end, 10);
        // strtol would also take signs, leading spaces and zeros, so the first character must be a
        // digit and a form such as "01" is refused. in_Colour12 returns 2, while in_Colour17 and
        // in_Colour1a end up as 4.
        if (*end == '\0' && rest[0] >= '0' && rest[0] <= '9' && index >= 0 && index <= 16 &&
            !(rest[0] == '0' && rest[1] != '\0'))
            return 2;
    }
    return 4;
}

void InitialisePreParsedAttribs(GLSLShader& shader, int32_t count, const char* const* names)
{
    for (int32_t i = 0; i < count; ++i)
    {
        GLSLAttribute attribute;
        // A null name still gets an entry, with location -1, so attributes keep the order and
        // number of the names.
        attribute.location = names[i] ? glGetAttribLocation(GLuint(shader.program), names[i]) : -1;
        attribute.usage = names[i] ? UsageOfAttribute(names[i]) : 4;
        // Tells apart attributes of the same usage: for in_Position, in_TextureCoord and
        // in_TextureCoord1 the usages are 1, 4 and 4, and only the third is raised, by one.
        for (const GLSLAttribute& earlier : shader.attributes)
            if (earlier.usage == attribute.usage) ++attribute.usageIndex;
        shader.attributes.push_back(attribute);
    }
}

// Returns 0 on failure, with the reason passed to error. On success the caller owns the shader
// object.
GLuint LoadShader(GLenum type, const char* source, char** error)
{
    GL::Note("glCreateShader");
    const GLuint object = glCreateShader(type);
    if (object == 0)
    {
        SetupErrorString(error, "Could not create GL shader object\n");
        return 0;
    }
    GL::Note("glCompileShader");
    glShaderSource(object, 1, &source, nullptr);
    glCompileShader(object);
    GLint compiled = GL_FALSE;
    glGetShaderiv(object, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return object;
    // Read before the object is deleted, because the log goes with it.
    const std::string log = ReadLog(object, false);
    dbg_csol->Output("Error compiling shader:\n%s\n", log.c_str());
    dbg_csol->Output("\n%s\n", source);
    SetupErrorString(error, log.c_str());
    glDeleteShader(object);
    return 0;
}
} // namespace

// Also cleans up after a failed Shader_Setup, where it deletes whichever objects had been created
// by then.
GLSLShader::~GLSLShader()
{
    DeleteObjects(*this);
}

// The text is duplicated, so message may be short-lived, like the log strings used here. A null
// error pointer means the caller does not want the text.
void SetupErrorString(char** error, const char* message)
{
    if (!error || !message) return;
    dbg_csol->Output("Copying error %s\n", message);
    *error = QXStrDup(message);
}

// Works in stages and stops at the first failure, leaving the objects made so far in the shader
// for its owner to delete. fragmentFailed becomes true only when the fragment stage fails, and
// false for a vertex, program creation or link failure. It is not written on success or without a
// context, so the caller should set it beforehand.
bool Shader_Build(GLSLShader* shader, char** error, bool* fragmentFailed, int32_t count,
                  const char* const* names)
{
    if (!GL_HasContext()) return false;
    shader->vertexShader = int32_t(LoadShader(GL_VERTEX_SHADER, shader->vertexText.c_str(), error));
    if (shader->vertexShader == 0)
    {
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    shader->fragmentShader = int32_t(LoadShader(GL_FRAGMENT_SHADER, shader->fragmentText.c_str(), error));
    if (shader->fragmentShader == 0)
    {
        if (fragmentFailed) *fragmentFailed = true;
        return false;
    }
    GL::Note("glCreateProgram");
    const GLuint program = glCreateProgram();
    if (program == 0)
    {
        SetupErrorString(error, "Could not create GL program object\n");
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    // Stored before linking, so that the destructor can delete the program when the link fails.
    shader->program = int32_t(program);
    glAttachShader(program, GLuint(shader->vertexShader));
    glAttachShader(program, GLuint(shader->fragmentShader));
    GL::Note("glLinkProgram");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        const std::string log = ReadLog(program, true);
        dbg_csol->Output("Error linking program:\n%s\n", log.c_str());
        SetupErrorString(error, log.c_str());
        if (fragmentFailed) *fragmentFailed = false;
        return false;
    }
    // Locations can be read only from a linked program, so all the lookups wait until this point.
    shader->posAttribute = glGetAttribLocation(program, "in_Position");
    shader->normalAttribute = glGetAttribLocation(program, "in_Normal");
    shader->texAttribute = glGetAttribLocation(program, "in_TextureCoord");
    shader->colourAttribute = glGetAttribLocation(program, "in_Colour");
    // Pairs each field with its uniform name through a pointer to member, so one loop fills them
    // all. A name the program lacks, or one dropped by the linker as unused, gives -1, which GL
    // ignores in uniform calls.
    const struct
    {
        int32_t GLSLShader::*field;
        const char* name;
    } uniforms[] = {
        {&GLSLShader::uMatrices, "vt_Matrices"},
        {&GLSLShader::uBaseTexture, "vt_BaseTexture"},
        {&GLSLShader::uLightingEnabled, "vt_LightingEnabled"},
        {&GLSLShader::uVSFogEnabled, "vt_VS_FogEnabled"},
        {&GLSLShader::uFogStart, "vt_FogStart"},
        {&GLSLShader::uRcpFogRange, "vt_RcpFogRange"},
        {&GLSLShader::uPSFogEnabled, "vt_PS_FogEnabled"},
        {&GLSLShader::uFogColour, "vt_FogColour"},
        {&GLSLShader::uAlphaTestEnabled, "vt_AlphaTestEnabled"},
        {&GLSLShader::uAlphaRefValue, "vt_AlphaRefValue"},
        {&GLSLShader::uAmbientColour, "u_LightEnv.ambientcol"},
        {&GLSLShader::uDirLightsDir, "u_LightEnv.m_dirLights_dir"},
        {&GLSLShader::uDirLightsColour, "u_LightEnv.m_dirLights_diffusecol"},
        {&GLSLShader::uPointLightsPosRange, "u_LightEnv.m_pointLights_posrange"},
        {&GLSLShader::uPointLightsColour, "u_LightEnv.m_pointLights_diffusecol"},
    };
    for (const auto& uniform : uniforms)
        shader->*uniform.field = glGetUniformLocation(program, uniform.name);
    InitialiseUniforms(*shader);
    if (count > 0 && names) InitialisePreParsedAttribs(*shader, count, names);
    return true;
}

std::unique_ptr<GLSLShader> Shader_Setup(const char* vertex, const char* fragment, char** error,
                                         bool* fragmentFailed, int32_t count, const char* const* names)
{
    // A null result from here leaves error and fragmentFailed unwritten, unlike a failed compile
    // or link.
    if (!vertex || !fragment || vertex[0] == '\0' || fragment[0] == '\0' || !GL_HasContext()) return nullptr;
    auto shader = std::make_unique<GLSLShader>();
    // Shader_Reload compiles from these copies, so the caller's strings need not outlive the call.
    shader->vertexText = vertex;
    shader->fragmentText = fragment;
    if (!Shader_Build(shader.get(), error, fragmentFailed, count, names)) return nullptr;
    return shader;
}

int32_t Shader_Add(const char* vertex, const char* fragment, char** error, bool* fragmentFailed,
                   int32_t count, const char* const* names)
{
    std::unique_ptr<GLSLShader> shader = Shader_Setup(vertex, fragment, error, fragmentFailed, count, names);
    if (!shader) return -1;
    // Nothing here removes single entries, so a handle stays good until
    // DeleteShaderManagerResources. The unique_ptr keeps each shader at the same address when the
    // vector grows.
    g_Shaders.push_back(std::move(shader));
    return int32_t(g_Shaders.size()) - 1;
}

// Returns null for -1 and for handles past the end, so callers can pass the value for no shader
// without testing it first.
GLSLShader* Shader_Get(int32_t handle)
{
    if (handle < 0 || size_t(handle) >= g_Shaders.size()) return nullptr;
    return g_Shaders[size_t(handle)].get();
}

// Rebuilds in place, so that the handle and pointers to the shader stay good.
void Shader_Reload(int32_t handle)
{
    GLSLShader* shader = Shader_Get(handle);
    if (!shader || !GL_HasContext()) return;
    DeleteObjects(*shader);
    // Cleared at once, so that a build that stops early does not leave deleted names in the
    // fields.
    shader->vertexShader = shader->fragmentShader = shader->program = 0;
    shader->samplers.clear();
    shader->uniforms.clear();
    shader->attributes.clear();
    shader->matrixSetID = 0xFFFFFFFFu;
    // RebuildReleased looks for exactly -1, so a shader that fails here is tried again on its next
    // run.
    if (!Shader_Build(shader, nullptr, nullptr, 0, nullptr)) shader->program = -1;
}

void BindShader(int32_t program)
{
    // The GL layer skips the call when the program is already in use.
    g_currentNativeShaderID = program;
    // A released shader's -1 becomes program 0 for GL, although the global above keeps the value
    // as passed.
    GL::UseProgram(GLuint(program < 0 ? 0 : program));
}

namespace
{
void RebuildReleased()
{
    for (size_t handle = 0; handle < g_Shaders.size(); ++handle)
        if (g_Shaders[handle] && g_Shaders[handle]->program == -1) Shader_Reload(int32_t(handle));
}

// Needed after a rebuild, which leaves program 0 in use. If the active shader has no usable
// program, the active handle falls back to -1.
void RebindActive()
{
    if (g_ActiveUserShaderM < 0) return;
    GLSLShader* active = Shader_Get(g_ActiveUserShaderM);
    if (active && active->program > 0)
        BindShader(active->program);
    else
        g_ActiveUserShaderM = -1;
}
} // namespace

void InitShaderManagerResources()
{
    // Rebuilding has to come before rebinding, because RebindActive gives up on a shader whose
    // program is still -1.
    RebuildReleased();
    RebindActive();
    if (g_ActiveUserShaderM != g_NextActiveUserShaderM)
    {
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
        g_ShaderDirtyM = false;
    }
}

void Shader_Reload_All()
{
    RebuildReleased();
    RebindActive();
}

void FreeShaderManagerResources()
{
    // GL only flags a program for deletion while it is in use, so it is unbound first to let it
    // really go.
    if (g_currentNativeShaderID > 0) BindShader(0);
    for (auto& shader : g_Shaders)
    {
        if (!shader) continue;
        DeleteObjects(*shader);
        // Marks the shader for RebuildReleased and keeps later deletions away from the old names.
        // The entry and its texts stay, so handles survive.
        shader->program = shader->vertexShader = shader->fragmentShader = -1;
    }
}

void Shader_Flush_All()
{
    FreeShaderManagerResources();
}

void DeleteShaderManagerResources()
{
    // Each destructor deletes its GL objects, which works only while the context exists, so call
    // this before the context goes. Handles given out earlier no longer refer to a shader.
    g_Shaders.clear();
    g_currentNativeShaderID = -1;
}

void Shader_SetM(int32_t handle)
{
    if (handle == g_NextActiveUserShaderM) return;
    g_NextActiveUserShaderM = handle;
    // Comparing with the active handle cancels a change that was undone: with 2 active, a request
    // for 5 and then for 2 clears the flag, and the commit does nothing.
    g_ShaderDirtyM = handle != g_ActiveUserShaderM;
}

void Shader_Commit()
{
    if (!g_ShaderDirtyM) return;
    // A handle without a shader, -1 included, ends the use of a game shader instead of binding
    // one.
    GLSLShader* next = Shader_Get(g_NextActiveUserShaderM);
    if (next)
    {
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
        BindShader(next->program);
    }
    else
        g_ActiveUserShaderM = -1; // the program stays bound until the next draw binds its own
    g_ShaderDirtyM = false;
}

// Writes to the program in use, so location must come from that one. count is the number of
// vectors, not floats: columns 3 with count 2 reads six floats. Column numbers outside 1 to 3 are
// handled as 4.
void Shader_Set_Uniform_F(int32_t location, int32_t columns, int32_t count, const float* data)
{
    if (location == -1 || !data || !GL_HasContext()) return;
    GL::Note("glUniformfv");
    switch (columns)
    {
    case 1:
        glUniform1fv(location, count, data);
        break;
    case 2:
        glUniform2fv(location, count, data);
        break;
    case 3:
        glUniform3fv(location, count, data);
        break;
    default:
        glUniform4fv(location, count, data);
        break;
    }
}

void Shader_Set_Uniform_I(int32_t location, int32_t columns, int32_t count, const int32_t* data)
{
    if (location == -1 || !data) return;
    // A uniform applies to whole draws, so geometry already batched has to go out while the old
    // value is still set.
    Graphics::Flush();
    if (!GL_HasContext()) return;
    GL::Note("glUniformiv");
    switch (columns)
    {
    case 1:
        glUniform1iv(location, count, data);
        break;
    case 2:
        glUniform2iv(location, count, data);
        break;
    case 3:
        glUniform3iv(location, count, data);
        break;
    default:
        glUniform4iv(location, count, data);
        break;
    }
}

void Shader_Set_Uniform_Matrix(int32_t location, int32_t rows, int32_t count, const float* data)
{
    if (location == -1 || !data) return;
    Graphics::Flush();
    if (!GL_HasContext()) return;
    GL::Note("glUniformMatrixfv");
    switch (rows)
    {
    case 2:
        // GL_FALSE means that the data is already stored column by column. One 2 by 2 matrix reads
        // four floats, and count is the number of matrices.
        glUniformMatrix2fv(location, count, GL_FALSE, data);
        break;
    case 3:
        glUniformMatrix3fv(location, count, GL_FALSE, data);
        break;
    default:
        glUniformMatrix4fv(location, count, GL_FALSE, data);
        break;
    }
}

void Shader_Set_Texture(int32_t stage, Texture* texture)
{
    // Stages run from 0 to 7, the same range SetSamplerState accepts. A null texture is ignored
    // and does not clear the stage.
    if (stage < 0 || stage > 7 || !texture) return;
    // The texture layer skips a texture the stage already has.
    Graphics::Flush();
    Graphics::SetTexture(stage, texture);
}

void Shader_SetActiveMatrices()
{
    GLSLShader* active = Shader_Get(g_ActiveUserShaderM);
    // A program of 0 or -1 means that the shader is not built or was released, so there is nothing
    // to upload to.
    if (!active || active->program <= 0 || !GL_HasContext()) return;
    // The active game program is current whenever it is active.
    BindShader(active->program);
    SetTransformUniforms(active);
}
