// The game shader table: the "SHDR" loader and the switch between game and default shaders.
#include "Files/Shader/Shader.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Support/WadReader.h"

// Fills the shader table from the data file's records and switches drawing between one of its
// shaders and the default ones. Loading reads a record, appends it under the next index and
// compiles it. A switch has two stages: a request goes into g_NextActiveUserShader, then
// FlushShader makes it the active shader and uploads matrices and lights. Both shader pointers
// only borrow from the table, so they must be cleared whenever it is emptied.
std::vector<std::unique_ptr<Shader>> g_ShaderArray;
int32_t g_ShaderTotal = 0;
Shader* g_ActiveUserShader = nullptr;
Shader* g_NextActiveUserShader = nullptr;
// The functions here keep this equal to "requested differs from active".
bool g_ShaderDirty = false;

Shader::~Shader()
{
    // Only the error text is on the engine heap; the name, sources and blocks point into the file
    // data and are not freed.
    QXFree(error);
}

void Shader_Init()
{
    // Cleared before the table, so neither pointer is left on a destroyed shader.
    g_ActiveUserShader = g_NextActiveUserShader = nullptr;
    g_ShaderDirty = false;
    g_ShaderArray.clear();
    g_ShaderTotal = 0;
}

Shader* GetShader(int32_t index)
{
    return index >= 0 && index < g_ShaderTotal ? g_ShaderArray[size_t(index)].get() : nullptr;
}

bool ShaderExists(int32_t index)
{
    return GetShader(index) != nullptr;
}

int32_t Shader_Find(const char* name)
{
    if (!name) return -1;
    // Names are compared with case; of duplicates the lowest index wins.
    for (int32_t i = 0; i < g_ShaderTotal; ++i)
        if (g_ShaderArray[size_t(i)] && g_ShaderArray[size_t(i)]->name &&
            std::strcmp(g_ShaderArray[size_t(i)]->name, name) == 0)
            return i;
    return -1;
}

const char* Shader_Name(int32_t index)
{
    const Shader* shader = GetShader(index);
    return shader && shader->name ? shader->name : "<undefined>";
}

namespace
{
// Record words: name, type, eight source offsets, the attribute count.
constexpr uint64_t kRecordHead = 44;
// Set when a version word and data blocks follow the attributes: 0x80000001 is type 1 with blocks.
constexpr uint32_t kVersionBit = 0x80000000u;

// Reads the record at file offset `at` into `shader`; false (the fault recorded) when any field,
// text or block lies outside the file.
bool ReadRecord(WadReader& wad, uint64_t at, Shader& shader)
{
    // Eleven words of 4 bytes; this one check covers the fixed-word reads below.
    if (!wad.Range(at, kRecordHead)) return false;
    const uint8_t* record = wad.At(at);
    if (!wad.Text(Wad_Word(record, 0), shader.name)) return false;
    const uint32_t type = Wad_Word(record, 1);
    shader.type = int32_t(type & ~kVersionBit);
    for (int i = 0; i < 8; ++i)
        if (!wad.OptionalText(Wad_Word(record, 2 + i), shader.sources[i])) return false;
    // Word 10 is byte 40, the position a fault reports.
    const int32_t count = Wad_IntWord(record, 10);
    if (count < 0) return wad.Fail("negative attribute count", at + 40);
    if (!wad.CountFits(uint64_t(count), 4, at + kRecordHead, wad.length)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0;
        const char* attribute = nullptr;
        if (!wad.U32(at + kRecordHead + 4ull * uint64_t(i), offset) || !wad.OptionalText(offset, attribute))
            return false;
        // A null is added too, so an attribute's index stays its position in the record.
        shader.attributes.push_back(attribute);
    }
    if (!(type & kVersionBit)) return true;
    // With 3 attributes the version word is at `at` + 44 + 12.
    uint64_t next = at + kRecordHead + 4ull * uint64_t(count);
    uint32_t version = 0;
    if (!wad.U32(next, version)) return false;
    next += 4;
    // Versions add up: 1 has the four pairs below, 2 and above have two more after them.
    if (version > 0)
    {
        for (int i = 0; i < 4; ++i, next += 8)
        {
            uint32_t offset = 0, size = 0;
            if (!wad.U32(next, offset) || !wad.U32(next + 4, size)) return false;
            if (offset != 0 && !wad.Range(offset, size)) return false;
            shader.blobs[i] = offset ? wad.At(offset) : nullptr;
            // Kept even for offset 0, so test the blob pointer and not the size.
            shader.blobSizes[i] = size;
        }
    }
    if (version > 1)
    {
        // Two more pairs, of which only the offsets are kept.
        for (int i = 0; i < 2; ++i, next += 8)
        {
            uint32_t offset = 0;
            if (!wad.U32(next, offset) || !wad.Range(next + 4, 4)) return false;
            if (offset != 0 && !wad.Range(offset, 0)) return false;
            shader.extra[i] = offset ? wad.At(offset) : nullptr;
        }
    }
    return true;
}

void Compile(Shader& shader)
{
    // Calls the program layer's overload, which may leave its own error text; the generic one is
    // only for a failure without text.
    if (Shader_Load(&shader) || shader.error) return;
    dbg_csol->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                     shader.name);
    // A heap copy, because the destructor frees it.
    shader.error = QXStrDup("Invalid shader");
}
} // namespace

bool Shader_Load(WadReader& wad, const WadChunk& chunk)
{
    Shader_Init();
    uint32_t slots = 0;
    if (!wad.U32(chunk, 0, slots) || !wad.CountFits(chunk, slots, 4, 4)) return false;
    for (uint32_t i = 0; i < slots; ++i)
    {
        wad.record = int64_t(i);
        uint32_t at = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, at)) break;
        // File offsets {A, 0, B} give indices 0 and 1, so an index can be lower than its slot.
        if (at == 0) continue; // an empty slot takes no index
        auto shader = std::make_unique<Shader>();
        if (!ReadRecord(wad, at, *shader)) break;
        shader->id = g_ShaderTotal;
        // Taken before the move, which empties `shader` but leaves the object where it is.
        Shader& added = *shader;
        g_ShaderArray.push_back(std::move(shader));
        g_ShaderTotal = int32_t(g_ShaderArray.size());
        Compile(added);
    }
    wad.record = -1;
    // A fault in a late record drops the earlier ones too, so no partial table remains.
    if (wad.failed) Shader_Init();
    return !wad.failed;
}

void Shader_Set(Shader* shader)
{
    if (shader == g_NextActiveUserShader) return;
    g_NextActiveUserShader = shader;
    // Asking for the active shader again cancels a pending switch: with A active, B then A leaves
    // nothing to do.
    g_ShaderDirty = shader != g_ActiveUserShader;
}

namespace
{
// Float uniforms the switch feeds; never more values than the game's declaration holds, so a
// shorter light array takes its first lights.
void UploadFloats(int32_t handle, int32_t n, const float* values)
{
    const GLSLUniform* uniform = Shader_Active_Uniform(handle);
    if (!uniform) return;
    // A uniform with 4 columns and an array size of 4 cuts 32 values to 16; matrices pass
    // unchanged.
    if (uniform->rows < 2) n = int32_t(std::min<int64_t>(n, int64_t(uniform->columns) * uniform->arraySize));
    Shader_Set_Uniform_FA(handle, n, values);
}

void UploadLights(const Shader& shader)
{
    // Zeroed, so a light adds nothing to the array of the other kind.
    float direction[8][4] = {}, posRange[8][4] = {}, colour[8][4] = {};
    for (int light = 0; light < 8; ++light)
    {
        // A disabled light keeps its place and position but turns black.
        const float enabled = (g_LightFlags >> light) & 1 ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c)
            colour[light][c] = g_LightColour[light][c] * enabled;
        float(*target)[4] = g_LightTypes[light] == 1 ? posRange : direction;
        for (int c = 0; c < 3; ++c)
            target[light][c] = g_LightPos[light][c];
        target[light][3] = g_LightTypes[light] == 1 ? g_LightRange[light] : 0.0f;
    }
    UploadFloats(shader.uAmbientColour, 4, g_LightAmbient);
    UploadFloats(shader.uLightsDirection, 32, direction[0]);
    UploadFloats(shader.uLightsColour, 32, colour[0]);
    UploadFloats(shader.uLightsPosRange, 32, posRange[0]);
    Shader_Set_Uniform_B(shader.uLightingEnabled, 1, g_LightingEnable ? 1 : 0, 0, 0, 0);
}
} // namespace

void FlushShader()
{
    // Geometry batched so far belongs to the old shader and must be drawn before the switch.
    Graphics::Flush();
    g_ShaderDirty = false;
    g_ActiveUserShader = g_NextActiveUserShader;
    SetShader(g_ActiveUserShader);
    // Must come before the uploads, which look up uniforms of the active program.
    Shader_Commit();
    // A shader that did not compile draws with the default shaders, on their stage.
    if (!g_ActiveUserShader || g_ActiveUserShader->program < 0)
    {
        g_DefaultTextureStage = 0;
        return;
    }
    const Shader& shader = *g_ActiveUserShader;
    UploadFloats(shader.uMatrices, 16 * eMatrixCount, Graphics::m_CurrentMatrix[0].m);
    g_DefaultTextureStage = shader.baseTextureUnit;
    UploadLights(shader);
}

void Shader_Select(int32_t index)
{
    Shader* wanted = nullptr;
    if (index != -1)
    {
        wanted = GetShader(index);
        if (!wanted)
        {
            QXError("Illegal shader handle");
            // The current selection stays as it was.
            return;
        }
    }
    // Unlike Shader_Set this switches at once, and it also carries out a switch to the same shader
    // that was still pending.
    if (wanted != g_NextActiveUserShader)
    {
        g_NextActiveUserShader = wanted;
        g_ShaderDirty = wanted != g_ActiveUserShader;
        if (wanted == g_ActiveUserShader) return;
    }
    else if (!g_ShaderDirty)
        return;
    FlushShader();
}
