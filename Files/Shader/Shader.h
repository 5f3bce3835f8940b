#pragma once
// The game's own shaders: the "SHDR" chunk's records, the table scripts index, and the switch
// between a game shader and the default shaders. Each record's GLSL vertex and fragment pair is
// compiled at load through the program layer (Files/Graphics/Shader.h); one that fails keeps its
// error text and drawing stays on the default shaders. Texts point into the data file, which
// lives for the whole run. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

struct WadChunk;
struct WadReader;

// One game shader, owned by the table.
struct Shader
{
    int32_t id = 0;
    const char* name = nullptr;
    int32_t type = 0;             // the record's type with bit 31 cleared
    const char* sources[8] = {};  // the record's texts in record order; null for offset 0
    const uint8_t* blobs[4] = {}; // further data blocks of other back ends, stored as loaded
    uint32_t blobSizes[4] = {};
    const uint8_t* extra[2] = {};
    char* error = nullptr; // engine heap; null after a successful compile
    bool fragmentFailed = false;
    std::vector<const char*> attributes; // attribute names (null for offset 0)
    int32_t program = -1;                // handle in the program table, -1 none
    int32_t baseTextureUnit = -1;        // unit of "vt_BaseTexture", -1 none
    // Uniform handles (indices into the program's uniform table), -1 when absent.
    int32_t uMatrices = -1, uLightsDirection = -1, uLightsPosRange = -1, uLightsColour = -1,
            uAmbientColour = -1, uLightingEnabled = -1;

    const char* VertexText() const { return sources[2]; }
    const char* FragmentText() const { return sources[3]; }
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
};

extern std::vector<std::unique_ptr<Shader>> g_ShaderArray;
extern int32_t g_ShaderTotal;
extern Shader* g_ActiveUserShader;     // drawing now; null for the default shaders
extern Shader* g_NextActiveUserShader; // asked for
extern bool g_ShaderDirty;             // a switch is pending

// Frees every shader; the table is empty and no game shader is asked for or active.
void Shader_Init();

// The shader at `index`, or null (outside the table).
Shader* GetShader(int32_t index);
bool ShaderExists(int32_t index);
// The first shader named exactly `name`, or -1.
int32_t Shader_Find(const char* name);
// Its name, or "<undefined>".
const char* Shader_Name(int32_t index);

// The "SHDR" loader: empties the table, then adds and compiles each record (an empty slot takes
// no index). A record outside the file fails the load naming SHDR and its slot; a shader that
// does not compile does not.
bool Shader_Load(WadReader& wad, const WadChunk& chunk);

// Asks for `shader` (null: the default shaders); pending when it differs from the active one.
void Shader_Set(Shader* shader);
// Flushes the batch, performs the pending switch and feeds the new game shader its matrices and
// lights.
void FlushShader();
// The script-level selection: -1 none; outside the table raises "Illegal shader handle".
void Shader_Select(int32_t index);
