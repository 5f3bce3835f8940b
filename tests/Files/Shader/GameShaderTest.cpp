// Game shaders on a real context: the "SHDR" chunk loads and compiles, bad records fail the load,
// and the built-ins select shaders, set uniforms and bind textures with the pixels to show it.
#include <epoxy/gl.h>

#include <optional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Array.h"
#include "Files/Shader/Shader.h"
#include "Files/Support/WadReader.h"
#include "Tools/Packer/Shaders.h"
#include "support/CaptureConsole.h"
#include "support/ChunkOf.h"
#include "support/GLTest.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// Each fragment text below is linked to this one vertex stage, so they declare the same two
// varyings. Only element 4 of vt_Matrices is used, which is the slot
// TheSwitchFeedsMatricesAndLights compares with eMatrixWorldViewProjection.
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
    v_colour = in_Colour;
}
)";

// Draws the uniform colour.
const char* const kFlat = R"(#version 120
uniform vec4 u_colour;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { gl_FragColor = u_colour; }
)";

// Every uniform kind the setter table reads back.
const char* const kUniforms = R"(#version 120
uniform vec2 u_vec2;
uniform float u_float;
uniform vec4 u_vec4;
uniform vec4 u_vec4s[2];
uniform mat4 u_mat4;
uniform int u_int;
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    gl_FragColor = vec4(u_vec2, u_float, float(u_int)) + u_vec4 + u_vec4s[0] + u_vec4s[1] + u_mat4[0] + u_mat4[3];
}
)";

// Shows the texture of the second sampler.
const char* const kTwoSamplers = R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform sampler2D u_second;
varying vec2 v_uv;
varying vec4 v_colour;
void main() { gl_FragColor = texture2D(u_second, v_uv) * max(texture2D(vt_BaseTexture, v_uv), vec4(1.0)); }
)";

// Leaving the version out is not the same as passing 0: std::nullopt packs a record without a
// version, while 0, 1 and 2 are stated versions. The three attributes matter to the damage cases
// too, which count past them to reach a field behind the list.
PackShader Made(const char* name, const char* fragment, std::optional<uint32_t> version = std::nullopt)
{
    PackShader shader;
    shader.name = name;
    shader.version = version;
    shader.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    shader.vertex = kVertex;
    shader.fragment = fragment;
    return shader;
}

// A test calls Load to pack shaders and read them back through the real loader, then drives the
// built-ins by row name and checks uniforms or pixels. Quads are only queued by Quad; a Flush or a
// shader switch draws them.
class GameShaderTest : public GLTest
{
protected:
    std::vector<uint8_t> bytes; // the data file the shaders point into
    CaptureConsole console;
    // Declared after `console` because members are destroyed in reverse order: the global pointer
    // has to be put back before the console it points to goes away.
    ScopedOverride<tagIConsole*> quiet{dbg_csol, &console};

    void SetUp() override
    {
        GLTest::SetUp();
        // The base set-up has to come first, since the tests need its context before shaders are
        // loaded.
        Shader_Init();
    }
    void TearDown() override
    {
        // Runs while `bytes` still exists, because the fixture's members are destroyed only after
        // TearDown.
        Shader_Init();
        // Tests change these two globals: one installs a counting hook, and selecting a shader
        // without "vt_BaseTexture" leaves the stage at -1. Resetting them here also covers a test
        // that a failed ASSERT ended early.
        g_GLTrace = GL_DefaultTraceHooks();
        g_DefaultTextureStage = 0;
    }

    // Builds a file of the slots, then loads its SHDR chunk after `damage` changed the bytes; the
    // load's fault, or "".
    std::string Load(const std::vector<std::optional<PackShader>>& shaders,
                     void (*damage)(std::vector<uint8_t>&, int64_t payload) = nullptr)
    {
        PackFile file;
        Pack_Shaders(file, shaders);
        // Replaces the previous file, so the text pointers of shaders from an earlier Load in the
        // same test must not be used from here on.
        bytes = file.Build();
        // Damage comes before the chunk and the reader are made because it may grow the vector,
        // which can move the data and changes the size. The payload position is found beforehand,
        // in the intact file.
        if (damage) damage(bytes, Pack_FindChunk(bytes, "SHDR"));
        WadChunk chunk = ChunkOf(bytes, "SHDR");
        WadReader wad(bytes.data(), bytes.size());
        wad.Enter(chunk);
        return Shader_Load(wad, chunk) ? "" : wad.error;
    }

    // A quad over (0, 0)-(40, 40) in the colour format.
    static void Quad(uint32_t colour)
    {
        // Two triangles that share the diagonal from (0, 0) to (40, 40). The tests read pixel (10,
        // 10), which lies inside this square.
        const float corners[6][2] = {{0, 0}, {40, 0}, {40, 40}, {40, 40}, {0, 40}, {0, 0}};
        void* room = Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6);
        // A failed ASSERT returns from this helper only; the calling test carries on and fails
        // later on its pixel check.
        ASSERT_NE(room, nullptr);
        // Dividing the position by the side length gives texture coordinates from 0 to 1: corner
        // (40, 0) gets (1, 0). One quad therefore shows a whole texture.
        for (int i = 0; i < 6; ++i)
            static_cast<SVertex*>(room)[i] = {corners[i][0], corners[i][1],      0,
                                              colour,        corners[i][0] / 40, corners[i][1] / 40};
    }

    // Two lookups: the game shader holds a handle into the program table, and that entry holds the
    // GL name. The shader must have compiled, as the handle is -1 otherwise.
    static GLuint ProgramOf(int32_t index) { return GLuint(Shader_Get(GetShader(index)->program)->program); }
};

// An array value of the numbers.
TestValue array(const std::vector<double>& values)
{
    // Every element is a real, also for the integer setters, so those cases cover the conversion
    // as well. An empty list gives an array of length 0, which the error cases need.
    RefDynamicArrayOfRValue* block = ARRAY_RefAlloc();
    Array_SetLength(block, int64_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        block->m_Array[i].kind = VALUE_REAL;
        block->m_Array[i].val = values[i];
    }
    // The value carries the block's address as a 64-bit integer, the form Kind takes for its
    // payload.
    return Kind(VALUE_ARRAY, int64_t(reinterpret_cast<intptr_t>(block)));
}

// The payload starts with a 4-byte field, followed by one 4-byte offset per slot: slot 1 is at
// payload + 4 + 4 * 1 = payload + 8. The result counts from the start of the file, so callers add
// field offsets to it and poke the file directly.
uint32_t RecordOffset(const std::vector<uint8_t>& file, int64_t payload, int slot)
{
    uint32_t at = 0;
    std::memcpy(&at, file.data() + payload + 4 + 4 * slot, 4);
    return at;
}

// Five slots go in and four shaders come out. "one" sits in slot 2 but gets index 1, so a shader
// index must not be taken for a slot number.
TEST_F(GameShaderTest, RecordsOfEveryVersionLoadAndAnEmptySlotShiftsLaterIndices)
{
    ASSERT_EQ(Load({Made("plain", kFlat), std::nullopt, Made("one", kFlat, 1), Made("two", kFlat, 2),
                    Made("zero", kFlat, 0)}),
              "");
    ASSERT_EQ(g_ShaderTotal, 4);
    const char* names[] = {"plain", "one", "two", "zero"};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(Shader_Name(i), names[i]);
        EXPECT_EQ(Shader_Find(names[i]), i);
        EXPECT_EQ(GetShader(i)->type, 1);
        EXPECT_EQ(GetShader(i)->attributes.size(), 3u);
        EXPECT_STREQ(GetShader(i)->attributes[2], "in_TextureCoord");
        EXPECT_EQ(Num("shader_is_compiled", {Real(double(i))}), 1);
        EXPECT_NE(GetShader(i)->program, -1);
    }
    // Index 4 would be valid if the empty slot had kept its place; here it is one past the last
    // shader.
    EXPECT_STREQ(Shader_Name(4), "<undefined>");
    EXPECT_EQ(Shader_Find("missing"), -1);
}

// Two kinds of failure are told apart. A stage with empty or absent text gets the fixed "Invalid
// shader" error and a console line; a stage the GL compiler rejects keeps the compiler's own log
// and prints no such line. Neither fails the load.
TEST_F(GameShaderTest, ShadersThatDoNotCompileKeepTheirErrorAndTheGameGoesOn)
{
    PackShader empty = Made("empty", kFlat);
    empty.vertex = "";
    PackShader missing = Made("missing", kFlat);
    // No text at all, as opposed to the empty string given to the vertex stage above.
    missing.fragment.reset();
    ASSERT_EQ(Load({empty, missing, Made("broken", "#version 120\nvoid main() { gl_FragColor = nope; }\n")}),
              "");
    ASSERT_EQ(g_ShaderTotal, 3);
    for (const char* name : {"empty", "missing"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(console.text.find(std::string("Invalid shader (is it marked as incompatible type for this "
                                                "target?) \"") +
                                    name + "\":\n"),
                  std::string::npos);
        EXPECT_STREQ(GetShader(Shader_Find(name))->error, "Invalid shader");
    }
    const Shader* broken = GetShader(2);
    ASSERT_NE(broken->error, nullptr);
    // The exact log depends on the driver, so the test looks only for the undeclared identifier,
    // which the log is expected to quote.
    EXPECT_NE(std::string(broken->error).find("nope"), std::string::npos);
    EXPECT_TRUE(broken->fragmentFailed);
    EXPECT_EQ(console.text.find("\"broken\""), std::string::npos);
    for (double i : {0, 1, 2})
        EXPECT_EQ(Num("shader_is_compiled", {Real(i)}), 0);
    // Selecting a failed shader draws on with the default shaders.
    Do("shader_set", {Real(2.0)});
    // With the default shaders in use the vertex colour itself reaches the pixel.
    Quad(0xFF0000FF);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF0000FFu);
}

// Each case breaks one field of slot 1 and leaves slot 0 intact, so the message must name record 1
// and not merely the chunk.
TEST_F(GameShaderTest, DamagedRecordsFailTheLoadNamingTheChunkAndSlot)
{
    using Damage = void (*)(std::vector<uint8_t>&, int64_t);
    struct Case
    {
        const char* name;
        Damage damage;
        const char* fault;
    };
    // The pokes address fields by byte offset in the record: 0 for the name, 16 and 20 for texts,
    // 40 for the attribute count, and the attribute offsets from 44. With three attributes the
    // last case lands at 44 + 3 * 4 + 4 = 60, behind the list. A change to the record layout or to
    // the attributes in Made moves these numbers.
    const Case cases[] = {
        {"record offset past the end",
         [](std::vector<uint8_t>& f, int64_t p) { Pack_PokeU32(f, uint64_t(p) + 8, uint32_t(f.size())); },
         "offset past the end"},
        {"name past the end",
         [](std::vector<uint8_t>& f, int64_t p) { Pack_PokeU32(f, RecordOffset(f, p, 1), 0x7FFFFFF0u); },
         "offset past the end"},
        {"vertex text past the end",
         [](std::vector<uint8_t>& f, int64_t p) { Pack_PokeU32(f, RecordOffset(f, p, 1) + 16, 0xFFFFFFFFu); },
         "offset past the end"},
        {"negative attribute count",
         [](std::vector<uint8_t>& f, int64_t p) { Pack_PokeU32(f, RecordOffset(f, p, 1) + 40, 0xFFFFFFFFu); },
         "negative attribute count"},
        {"attribute count beyond the file",
         [](std::vector<uint8_t>& f, int64_t p) { Pack_PokeU32(f, RecordOffset(f, p, 1) + 40, 0x10000000u); },
         "count beyond the bytes"},
        {"unterminated text",
         [](std::vector<uint8_t>& f, int64_t p)
         {
             // The old size is taken before the insert, so it is the offset of the first appended
             // byte. The text then starts inside the file, passes the range check, and runs to the
             // last byte without a terminator.
             const uint32_t end = uint32_t(f.size());
             f.insert(f.end(), {'a', 'b', 'c', 'd'});
             Pack_PokeU32(f, RecordOffset(f, p, 1) + 20, end);
         },
         "NUL"},
        {"version blocks past the end",
         [](std::vector<uint8_t>& f, int64_t p)
         { Pack_PokeU32(f, RecordOffset(f, p, 1) + 44 + 3 * 4 + 4, 0x7FFFFFF0u); },
         "offset past the end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second shader has version 1 so that its record carries the version data the last
        // case damages.
        const std::string fault = Load({Made("a", kFlat), Made("b", kFlat, 1)}, c.damage);
        EXPECT_NE(fault.find("chunk SHDR: record 1: "), std::string::npos) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // Record 0 was good, yet no shader counts as loaded: a failed load leaves the total at 0
        // and not at the number read so far.
        EXPECT_EQ(g_ShaderTotal, 0);
    }
}

TEST_F(GameShaderTest, AUniformColourShowsAfterTheSwitchAndResetGivesDefaultPixelsBack)
{
    ASSERT_EQ(Load({Made("flat", kFlat)}), "");
    const double handle = Num("shader_get_uniform", {Real(0.0), Str("u_colour")});
    ASSERT_GE(handle, 0);
    // An unknown name gives -1 and no error, so a game can ask for a uniform the linker dropped.
    EXPECT_EQ(Num("shader_get_uniform", {Real(0.0), Str("u_absent")}), -1);

    // A quad queued before the switch keeps the default program.
    Quad(0xFF00FF00);
    Do("shader_set", {Real(0.0)});
    EXPECT_EQ(Num("shader_current"), 0);
    // There is no Flush before this read: the switch itself must have drawn the queued quad, and
    // with the old program. If it did not, the quad would wait and come out in the new shader.
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF00FF00u);
    Do("shader_set_uniform_f", {Real(handle), Real(1.0), Real(0.0), Real(0.0), Real(1.0)});
    Quad(0xFF00FF00);
    Graphics::Flush();
    // Red is the lowest byte of a pixel, so the uniform (1, 0, 0, 1) reads back as 0xFF0000FF. The
    // quad's own colour is green, which proves the uniform decided the result.
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF0000FFu);

    Do("shader_reset", {Real(0.0)});
    EXPECT_EQ(Num("shader_current"), -1);
    Quad(0xFF00FF00);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF00FF00u);
}

TEST_F(GameShaderTest, SelectingTheSameShaderTwiceUploadsOnce)
{
    ASSERT_EQ(Load({Made("flat", kFlat)}), "");
    // Static so that the hook can count without capturing anything. It is set to 0 separately
    // because a static keeps its value when the test is run again in the same process.
    static int uploads = 0;
    uploads = 0;
    g_GLTrace.call = [](const char* name)
    {
        if (std::string(name) == "glUniformMatrixfv") ++uploads;
    };
    Do("shader_set", {Real(0.0)});
    Do("shader_set", {Real(0.0)});
    // The matrix upload stands for the whole switch: a second selection of the current shader must
    // return before it feeds the uniforms again.
    EXPECT_EQ(uploads, 1);
    Do("shader_reset", {Real(0.0)});
    Do("shader_reset", {Real(0.0)});
    EXPECT_EQ(uploads, 1);
}

TEST_F(GameShaderTest, SettersSendWhatTheUniformHolds)
{
    ASSERT_EQ(Load({Made("uniforms", kUniforms)}), "");
    Do("shader_set", {Real(0.0)});
    const GLuint program = ProgramOf(0);
    const auto handle = [](const char* name) { return Num("shader_get_uniform", {Real(0.0), Str(name)}); };
    // Reads the value back from GL itself. The buffer has room for a mat4, the largest kind here,
    // and is filled with -7 so that a component GL did not write cannot pass for a zero.
    const auto floats = [&](const char* name, int n)
    {
        std::vector<float> out(16, -7.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        out.resize(size_t(n));
        return out;
    };

    struct Case
    {
        const char* name;
        const char* row;
        std::vector<TestValue> args;
        const char* uniform;
        std::vector<float> expected;
    };
    // The cases run in order on one program, and the last relies on it: u_float must still hold
    // the 1.5 of the second case. Six values on vec4[2] become {1, 2, 3, 4} and {5, 6, 0, 0}, so
    // checking element 1 shows both the split and the zero fill.
    const Case cases[] = {
        {"vec2 takes two values",
         "shader_set_uniform_f",
         {Real(handle("u_vec2")), Real(1.5), Real(2.5), Real(3.5), Real(4.5)},
         "u_vec2",
         {1.5f, 2.5f}},
        {"float takes one",
         "shader_set_uniform_f",
         {Real(handle("u_float")), Real(1.5), Real(2.5), Real(3.5), Real(4.5)},
         "u_float",
         {1.5f}},
        {"f_array of 3 on vec4: a zero completes it",
         "shader_set_uniform_f_array",
         {Real(handle("u_vec4")), array({1, 2, 3})},
         "u_vec4",
         {1, 2, 3, 0}},
        {"f_array of 6 on vec4[2]: two elements",
         "shader_set_uniform_f_array",
         {Real(handle("u_vec4s")), array({1, 2, 3, 4, 5, 6})},
         "u_vec4s[1]",
         {5, 6, 0, 0}},
        {"i_array of 16 on mat4: one matrix",
         "shader_set_uniform_i_array",
         {Real(handle("u_mat4")), array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
         "u_mat4",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"matrix_array of 20: the first 16",
         "shader_set_uniform_matrix_array",
         {Real(handle("u_mat4")),
          array({21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40})},
         "u_mat4",
         {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36}},
        {"matrix on a float: nothing",
         "shader_set_uniform_matrix",
         {Real(handle("u_float"))},
         "u_float",
         {1.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOfRow(c.row, c.args), "");
        EXPECT_EQ(floats(c.uniform, int(c.expected.size())), c.expected);
    }
    // 7.9 tells truncation from rounding, which would give 8.
    Do("shader_set_uniform_i", {Real(handle("u_int")), Real(7.9)});
    GLint value = 0;
    glGetUniformiv(program, glGetUniformLocation(program, "u_int"), &value);
    EXPECT_EQ(value, 7);
    // Without a handle the scalar setters do nothing.
    EXPECT_EQ(ErrorOfRow("shader_set_uniform_f"), "");
    EXPECT_EQ(ErrorOfRow("shader_set_uniform_i"), "");
    // The compiled-code entries read the handle and values as values: _f as reals, _i as
    // integers (truncated); without a handle they do nothing.
    QXRValue slots[3] = {};
    QXRValue* values[] = {&slots[0], &slots[1], &slots[2]};
    SetReal(&slots[0], handle("u_vec2"));
    SetReal(&slots[1], 0.25);
    SetReal(&slots[2], 0.75);
    // The count includes the handle: 3 means the handle and two values.
    QXKSC_shader_set_uniform_f(3, values);
    EXPECT_EQ(floats("u_vec2", 2), (std::vector<float>{0.25f, 0.75f}));
    QXKSC_shader_set_uniform_f(0, values);
    // With a count of 0 the argument list may be null, so the entry has to check the count before
    // it reads the handle.
    QXKSC_shader_set_uniform_f(0, nullptr);
    EXPECT_EQ(floats("u_vec2", 2), (std::vector<float>{0.25f, 0.75f}));
    SetReal(&slots[0], handle("u_int"));
    SetReal(&slots[1], 9.7);
    QXKSC_shader_set_uniform_i(2, values);
    glGetUniformiv(program, glGetUniformLocation(program, "u_int"), &value);
    EXPECT_EQ(value, 9);
    QXKSC_shader_set_uniform_i(0, nullptr);
    glGetUniformiv(program, glGetUniformLocation(program, "u_int"), &value);
    EXPECT_EQ(value, 9);
}

// One shader is loaded, so index 0 is the only valid one and 1 is the first beyond the end. It
// stays selected throughout, to show that the failed calls leave the selection alone.
TEST_F(GameShaderTest, BuiltinsRaiseTheirErrors)
{
    ASSERT_EQ(Load({Made("uniforms", kUniforms)}), "");
    Do("shader_set", {Real(0.0)});
    const double vec4s = Num("shader_get_uniform", {Real(0.0), Str("u_vec4s")});
    // The sizes sit just past the limits. Nine floats need three vec4 elements where u_vec4s has
    // two, and fifteen is one short of a 4x4 matrix.
    const TestValue nine = array(std::vector<double>(9, 1.0)), empty = array({}),
                    fifteen = array(std::vector<double>(15, 1.0));
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    };
    // The matrix_array cases use a vec4 handle on purpose: the argument's type and count are
    // checked even though the uniform is not a matrix.
    const Case cases[] = {
        {"shader_set", {Real(1.0)}, "Illegal shader handle"},
        {"shader_set", {Real(-2.0)}, "Illegal shader handle"},
        {"shader_is_compiled", {Real(5.0)}, "Illegal shader handle"},
        {"shader_get_uniform", {Real(5.0), Str("u")}, "Illegal shader handle"},
        {"shader_get_sampler_index", {Real(-1.0), Str("u")}, "Illegal shader handle"},
        {"shader_get_name", {Real(3.0)}, "Illegal shader index 3"},
        {"shader_set_uniform_f_array", {Real(vec4s), Real(1.0)}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {Real(vec4s), Real(1.0)}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {Real(vec4s), Real(1.0)}, "Illegal argument type"},
        {"shader_set_uniform_f_array", {Real(vec4s), empty}, "Illegal array count"},
        {"shader_set_uniform_i_array", {Real(vec4s), empty}, "Illegal array count"},
        {"shader_set_uniform_matrix_array", {Real(vec4s), fifteen}, "Illegal array count"},
        {"shader_set_uniform_f_array",
         {Real(vec4s), nine},
         "shader_set_uniform_f_array: Array too large for shader"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ErrorOfRow(c.row, c.args), c.error);
    }
    EXPECT_EQ(Num("shader_current"), 0); // the bad selections changed nothing
    EXPECT_EQ(RowText("shader_get_name", {Real(0.0)}), "uniforms");
    EXPECT_EQ(Num("shaders_are_supported"), 1);
}

TEST_F(GameShaderTest, SamplersTakeUnitsAndTextureStagesFeedThem)
{
    // The fragment text samples both textures so the linker keeps both samplers. Texels of the
    // base texture are at most 1, so max(..., 1.0) yields 1 and the pixel shows the second texture
    // alone.
    ASSERT_EQ(Load({Made("two", kTwoSamplers), Made("flat", kFlat)}), "");
    EXPECT_EQ(Num("shader_get_sampler_index", {Real(0.0), Str("vt_BaseTexture")}), 0);
    EXPECT_EQ(Num("shader_get_sampler_index", {Real(0.0), Str("u_second")}), 1);
    EXPECT_EQ(Num("shader_get_sampler_index", {Real(0.0), Str("u_absent")}), -1);
    EXPECT_EQ(GetShader(0)->baseTextureUnit, 0);
    EXPECT_EQ(GetShader(1)->baseTextureUnit, -1);

    std::vector<uint32_t> red(64 * 32, 0xFF0000FFu);
    // The last argument is the size in bytes: 64 * 32 pixels of 4 bytes make 8192.
    const int32_t page = GR_Texture_Create_And_Fill(64, 32, red.data(), uint32_t(red.size() * 4));
    ASSERT_GE(page, 0);
    EXPECT_DOUBLE_EQ(Num("texture_get_texel_width", {Real(double(page))}), 1.0 / 64);
    EXPECT_DOUBLE_EQ(Num("texture_get_texel_height", {Real(double(page))}), 1.0 / 32);
    // None of these values names a texture. The texel size falls back to 1 and setting a stage
    // with them raises no error.
    for (double none : {-1.0, 123456789.0, 4096.0 * 65536.0})
    {
        EXPECT_DOUBLE_EQ(Num("texture_get_texel_width", {Real(none)}), 1.0);
        EXPECT_EQ(ErrorOfRow("texture_set_stage", {Real(1.0), Real(none)}), "");
    }

    Do("shader_set", {Real(0.0)});
    // The stage number is the sampler index found above: stage 1 feeds u_second.
    Do("texture_set_stage", {Real(1.0), Real(double(page))});
    Quad(0xFFFFFFFF);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF0000FFu);

    // Without "vt_BaseTexture" the batch binds its texture on no stage.
    Do("shader_set", {Real(1.0)});
    EXPECT_EQ(g_DefaultTextureStage, -1);
    Do("shader_reset", {Real(0.0)});
    EXPECT_EQ(g_DefaultTextureStage, 0);
    GR_Texture_Free(page);
}
// Reads every uniform the switch feeds.
const char* const kFed = R"(#version 120
uniform vec4 vt_AmbientColour;
uniform vec4 vt_Lights_Direction[8];
uniform vec4 vt_Lights_Colour[8];
uniform vec4 vt_Lights_PosRange[8];
uniform bool vt_LightingEnabled;
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    vec4 sum = vt_AmbientColour;
    for (int i = 0; i < 8; ++i)
        sum += vt_Lights_Direction[i] + vt_Lights_Colour[i] + vt_Lights_PosRange[i];
    gl_FragColor = vt_LightingEnabled ? sum : -sum;
}
)";

// Lights are fed when the shader is selected, so the table must be filled before shader_set. The
// fragment text uses every one of these uniforms because the linker may drop an unused one, and
// its location would then be -1.
TEST_F(GameShaderTest, TheSwitchFeedsMatricesAndLights)
{
    ASSERT_EQ(Load({Made("fed", kFed)}), "");
    // The light table as the test found it, put back at the end.
    struct Saved
    {
        float ambient[4], colour[8][4], pos[8][4], range[8];
        int32_t types[8];
    } saved;
    // The arrays are copied by hand and restored at the end. Only EXPECT checks follow, which do
    // not return early, so the restoring lines are reached even when a check fails.
    std::memcpy(saved.ambient, g_LightAmbient, sizeof saved.ambient);
    std::memcpy(saved.colour, g_LightColour, sizeof saved.colour);
    std::memcpy(saved.pos, g_LightPos, sizeof saved.pos);
    std::memcpy(saved.range, g_LightRange, sizeof saved.range);
    std::memcpy(saved.types, g_LightTypes, sizeof saved.types);
    // Bits 0 and 2 are set: lights 0 and 2 are on and light 1 is off, although the loop below
    // fills in all three.
    ScopedOverride<int32_t> flags(g_LightFlags, 0b101);
    ScopedOverride<int32_t> lighting(g_LightingEnable, 1);
    const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::memcpy(g_LightAmbient, ambient, sizeof ambient);
    for (int light = 0; light < 3; ++light)
    {
        g_LightTypes[light] = light == 2 ? 1 : 0;
        for (int c = 0; c < 4; ++c)
        {
            g_LightColour[light][c] = 0.5f;
            // Differs per light, so a value sent to the wrong slot shows: light 0 holds ones,
            // light 2 holds threes.
            g_LightPos[light][c] = float(light + 1);
        }
        g_LightRange[light] = 100.0f;
    }
    Do("shader_set", {Real(0.0)});
    const GLuint program = ProgramOf(0);
    const auto read = [program](const char* name)
    {
        std::vector<float> out(16, -7.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), out.data());
        // A matrix has 16 floats and the other uniforms read here have 4. The std::string makes
        // this a comparison of text, not of pointers.
        out.resize(name == std::string("vt_Matrices[4]") ? 16 : 4);
        return out;
    };
    EXPECT_EQ(read("vt_AmbientColour"), std::vector<float>(ambient, ambient + 4));
    // The table holds 1 in the fourth component too, but a direction is sent with w = 0.
    EXPECT_EQ(read("vt_Lights_Direction[0]"), (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(read("vt_Lights_Colour[0]"), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(read("vt_Lights_Colour[1]"), (std::vector<float>{0, 0, 0, 0})) << "light 1 is off";
    // A point light's position and range share one vec4: (3, 3, 3) from the table, with the range
    // of 100 as w.
    EXPECT_EQ(read("vt_Lights_PosRange[2]"), (std::vector<float>{3, 3, 3, 100}));
    EXPECT_EQ(read("vt_Lights_Direction[2]"), (std::vector<float>{0, 0, 0, 0})) << "a point light";
    GLint enabled = 0;
    glGetUniformiv(program, glGetUniformLocation(program, "vt_LightingEnabled"), &enabled);
    EXPECT_EQ(enabled, 1);
    const float* wvp = Graphics::m_CurrentMatrix[eMatrixWorldViewProjection].m;
    EXPECT_EQ(read("vt_Matrices[4]"), std::vector<float>(wvp, wvp + 16));
    Do("shader_reset", {Real(0.0)});
    std::memcpy(g_LightAmbient, saved.ambient, sizeof saved.ambient);
    std::memcpy(g_LightColour, saved.colour, sizeof saved.colour);
    std::memcpy(g_LightPos, saved.pos, sizeof saved.pos);
    std::memcpy(g_LightRange, saved.range, sizeof saved.range);
    std::memcpy(g_LightTypes, saved.types, sizeof saved.types);
}

// Games keep shader and uniform handles in variables, so both must mean the same after the GL
// objects have been destroyed and built again.
TEST_F(GameShaderTest, AShaderSurvivesGLResourceRecreation)
{
    ASSERT_EQ(Load({Made("flat", kFlat)}), "");
    const double handle = Num("shader_get_uniform", {Real(0.0), Str("u_colour")});
    const int32_t program = GetShader(0)->program;
    InvalidateOGLResources();
    InitOGLResources();
    EXPECT_EQ(GetShader(0)->program, program);
    EXPECT_EQ(Num("shader_get_uniform", {Real(0.0), Str("u_colour")}), handle);
    Do("shader_set", {Real(0.0)});
    // Set after the recreation, through the handle obtained before it. Blue (0, 0, 1, 1) reads
    // back as 0xFFFF0000.
    Do("shader_set_uniform_f", {Real(handle), Real(0.0), Real(0.0), Real(1.0), Real(1.0)});
    Quad(0xFF00FF00);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFFFF0000u);
    Do("shader_reset", {Real(0.0)});
}

TEST_F(GameShaderTest, TheDrawnClearPutsTheGameShaderAsideAndBack)
{
    ASSERT_EQ(Load({Made("flat", kFlat)}), "");
    // Makes Clear draw its colour as geometry, which the selected game shader would otherwise
    // paint over.
    ScopedOverride<bool> manual(g_bManualClear, true);
    Do("shader_set", {Real(0.0)});
    Do("shader_set_uniform_f", {Real(Num("shader_get_uniform", {Real(0.0), Str("u_colour")})), Real(1.0),
                                Real(0.0), Real(0.0), Real(1.0)});
    Graphics::Clear(0xFF00FF00, 1.0f, 0, 1);
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF00FF00u) << "the clear colour, not the shader's";
    EXPECT_EQ(g_ActiveUserShader, GetShader(0));
    // The uniform is not set again: a red pixel shows that the shader is back in use with the
    // value it held before the clear.
    Quad(0xFFFFFFFF);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(10, 10), 0xFF0000FFu);
    Do("shader_reset", {Real(0.0)});
}

TEST(TwoFileShader, ReadsTheSaveAreaThenTheBundle)
{
    std::string error;
    // This test does not use the fixture, so it opens the context and redirects the console
    // itself.
    ASSERT_TRUE(GLContext_Open(&error)) << error;
    TempFolder save, bundle;
    CaptureConsole console;
    ScopedOverride<tagIConsole*> quiet(dbg_csol, &console);
    LoadSave::SetSaveFolder(save.Path().c_str());
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    // The files hold bodies only: the preamble and common code come first.
    bundle.WriteFile("a.vsh", "attribute vec3 in_Position;\nvoid main() { gl_Position = "
                              "vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0); }\n");
    bundle.WriteFile("a.fsh", "void main() { gl_FragColor = vec4(1.0); }\n");
    save.WriteFile("a.fsh", "void main() { gl_FragColor = broken; }\n");
    // The bundle's copy is valid at this point, so only reading the save area first can make the
    // load fail.
    EXPECT_EQ(Shader_Load("a.vsh", "a.fsh"), -1) << "the save area's broken copy wins";
    save.WriteFile("a.fsh", "void main() { gl_FragColor = vec4(0.5); }\n");
    // The same names load once the save file is corrected, so the earlier failure is not
    // remembered.
    const int32_t handle = Shader_Load("a.vsh", "a.fsh");
    ASSERT_GE(handle, 0);
    // The vertex file does not declare vt_Matrices, so a found location shows that the declaration
    // came from the common code.
    EXPECT_NE(Shader_Get(handle)->uMatrices, -1);
    // Either stage missing from both folders fails the load, whichever one it is.
    EXPECT_EQ(Shader_Load("a.vsh", "missing.fsh"), -1);
    EXPECT_EQ(Shader_Load("missing.vsh", "a.fsh"), -1);
    // The folder settings are global and the temporary folders go away with this scope, so later
    // tests must not be left pointing at them.
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}
} // namespace
