// The data file's container walk and the two passes over its chunks.
#include "Files/Run/GameData.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/CodeTables.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Language/LangMan.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Views.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryLog.h"

SLLVMVars* g_pCompiledCodeRecord = nullptr;

namespace
{
char g_loadError[256] = "";

void ResetCameras()
{
    if (!g_isTarn) return;
    g_CM.Clean();
    CreateDefaultCamera();
}

// Pages, page entries, embedded images and texture groups of an earlier game go, and the particle
// shapes bound to its embedded images with them.
void ResetTexturePages()
{
    TexturePages_Init();
    Part_SetupEmbeddedImages();
}

// The resource tables the full load empties first, in this order; a module not built yet has
// no routine.
struct LoadResetRow
{
    const char* name;
    void (*reset)();
};

const LoadResetRow kLoadResetSteps[] = {
    {"Sound_Init", Sound_Init},
    // The newer audio's sounds point into an earlier game's data file.
    {"Audio_ResetAssets", Audio_ResetAssets},
    {"Sprite_Init", Sprite_Init},
    // Sequences and curves after the sprites, whose sequences hold tracks with curves of the table.
    {"Sequence_Init", Sequence_Init},
    {"Background_Init", Background_Init},
    {"Path_Init", Path_Init},
    {"Script_Init", Script_Init},
    {"Font_Init", Font_Init},
    {"TimeLine_Init", TimeLine_Init},
    {"Object_Init", Object_Init},
    {"Room_Init", Room_Init},
    {"Option_Init", Option_Init},
    // Game shaders point into an earlier game's data file.
    {"Shader_Init", Shader_Init},
    {"TexturePages_Init", ResetTexturePages},
    // The newer layout's cameras: every camera of an earlier game goes, the default one is made.
    {"CCameraManager::Clean", ResetCameras},
    // Tags and language texts of an earlier game point into its data file.
    {"CTagManager::Clean", CTagManager::Clean},
    {"CLangMan::Clean", CLangMan::Clean},
    // A game without extensions keeps none of an earlier game's bindings.
    {"Extension_Init", Extension_Init},
    // Compiled code's variables are numbered from the start of the flat name list for each game.
    {"Variable_ResetNames", Variable_ResetNames},
};

// A binding step failed: its fault becomes the load's.
bool BindFailed()
{
    std::snprintf(g_loadError, sizeof g_loadError, "compiled code: %s", QXKSC_BindError());
    return false;
}

bool IsHeaderTag(const char* tag)
{
    return std::memcmp(tag, "GEN8", 4) == 0 || std::memcmp(tag, "GEN7", 4) == 0 ||
           std::memcmp(tag, "GENL", 4) == 0;
}

// The chunk walk shared by both passes. The header must come first and only once: built-ins are
// registered when it is read, and every later loader depends on its file version.
bool WalkChunks(uint8_t* file, uint64_t length, bool prescan)
{
    g_loadError[0] = '\0';
    g_pWADBaseAddress = file;
    g_pWADEndAddress = file ? file + length : nullptr;

    WadReader wad(file, length);
    if (!file) wad.FailText("chunk FORM: no data file in memory");

    bool headerSeen = false;
    if (Wad_CheckContainer(wad, true))
    {
        uint64_t position = 8;
        WadChunk chunk;
        while (Wad_NextChunk(wad, position, chunk))
        {
            if (IsHeaderTag(chunk.tag))
            {
                if (headerSeen)
                {
                    wad.Fail("second general header", chunk.offset);
                    break;
                }
                if (chunk.length == 0)
                {
                    wad.Fail("empty general header", chunk.offset);
                    break;
                }
                headerSeen = true;
            }
            else if (!headerSeen)
            {
                wad.Fail("first chunk is not the general header", chunk.offset);
                break;
            }
            if (chunk.length == 0) continue;

            ChunkRow* row = Chunk_Find(chunk.tag);
            if (prescan)
            {
                if (!row) continue;
            }
            else
            {
                init_csol->Output("Process Chunk: %s   %d\n", wad.tag, static_cast<int>(chunk.length));
                if (!row)
                {
                    dbg_csol->Output("unknown Chunk %s:%d\n", wad.tag, static_cast<int32_t>(chunk.tagValue));
                    wad.Fail("unknown chunk", chunk.offset);
                    break;
                }
            }

            memLogPushContext(wad.tag);
            const bool ok = (prescan ? row->prescan : row->load)(wad, chunk);
            memLogPopContext();
            if (!ok)
            {
                if (!wad.failed)
                {
                    char text[64];
                    std::snprintf(text, sizeof text, "chunk %s failed to load", wad.tag);
                    wad.FailText(text);
                }
                break;
            }
        }
    }
    if (!wad.failed && !headerSeen) wad.FailText("chunk FORM: no general header");

    if (!wad.failed) return true;
    std::snprintf(g_loadError, sizeof g_loadError, "%s", wad.error);
    return false;
}
} // namespace

bool Chunk_Skip(WadReader&, const WadChunk&)
{
    return true;
}

bool Chunk_NotSupportedYet(WadReader& wad, const WadChunk&)
{
    char text[64];
    std::snprintf(text, sizeof text, "chunk %s is not supported yet", wad.tag);
    return wad.FailText(text);
}

ChunkRow* Chunk_Find(const char* tag)
{
    for (int i = 0; i < g_ChunkTableCount; ++i)
    {
        if (std::memcmp(g_ChunkTable[i].tag, tag, 4) == 0) return &g_ChunkTable[i];
    }
    return nullptr;
}

bool GetResolution(uint8_t* file, uint64_t length)
{
    CodeTables_Reset();
    return WalkChunks(file, length, true);
}

void LoadGameData_ResetTables()
{
    for (const LoadResetRow& row : kLoadResetSteps)
        if (row.reset) row.reset();
}

bool LoadGameData(uint8_t* file, uint64_t length)
{
    init_csol->Output("initialise everything!\n");
    LoadGameData_ResetTables();
    // The compiled code's variables name the instance slots before the global object is sized.
    // A bytecode game runs its own code: the executable's table is not bound for it.
    if (!QXKSC_BindBeforeChunks(g_fCompiledToVM ? nullptr : g_pCompiledCodeRecord)) return BindFailed();
    LoadGameData_SetupObjects();
    const CCode* const blocksBefore = g_pFirstCode;
    if (!WalkChunks(file, length, false)) return false;
    // The function chains patch the code during the walk: the code is checked once they are in,
    // and every block made during the walk must hold the entry that was checked.
    if (!Code_CheckBytecode(file, length, g_loadError, sizeof g_loadError)) return false;
    if (const CCode* changed = Code_BlockChangedSince(blocksBefore))
    {
        std::snprintf(
            g_loadError, sizeof g_loadError,
            "chunk CODE: record %d: entry changed after a block was made from it at offset %" PRIu64,
            changed->m_CodeIndex, Code_EntryOffset(changed->m_CodeIndex));
        return false;
    }
    if (g_fIsJSProject) JS_ResourceSetup();
    if (!QXKSC_BindAfterChunks()) return BindFailed();
    SetWorkingDirectory();
    return true;
}

const char* LoadGameData_Error()
{
    return g_loadError;
}
