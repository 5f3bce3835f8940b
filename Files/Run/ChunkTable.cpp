// The chunk dispatch table: every tag a data file may hold, with its pre-scan and load readers.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Language/LangMan.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CodeTables.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
bool NineSlice_Load(WadReader&, const WadChunk&)
{
    dbg_csol->Output("Nine-slice resource type not handled yet\n");
    return true;
}

// Sounds go to the audio engine when the game uses it (the options come first in the file),
// else to the older sound list.
bool Sounds_Load(WadReader& wad, const WadChunk& chunk)
{
    return g_UseNewAudio ? Audio_Load(wad, chunk) : Sound_Load(wad, chunk);
}

bool AudioGroups_Load(WadReader& wad, const WadChunk& chunk)
{
    return g_UseNewAudio ? AudioGroup_Load(wad, chunk) : Chunk_Skip(wad, chunk);
}

bool AudioData_Load(WadReader& wad, const WadChunk& chunk)
{
    return g_UseNewAudio ? Audio_WAVs(wad, chunk, 0) : Sound_WAVs(wad, chunk);
}

// The particle shapes bind to the embedded images as soon as they are read.
bool EmbeddedImages_LoadAndBind(WadReader& wad, const WadChunk& chunk)
{
    const bool loaded = EmbeddedImages_Load(wad, chunk);
    Part_SetupEmbeddedImages();
    return loaded;
}

// The script table is emptied before a script chunk fills it.
bool Scripts_Load(WadReader& wad, const WadChunk& chunk)
{
    Script_Init();
    return Script_Load(wad, chunk);
}
} // namespace

// The pre-scan reads the header, CODE, STRG and VARI and passes over the rest; the full load
// hands every chunk to its loader, and STRG, VARI and the unused tags to nothing.
ChunkRow g_ChunkTable[] = {
    {"GEN8", Header_PreScan, Header_Load},
    {"GEN7", Header_PreScan, Header_Load},
    {"GENL", Header_PreScan, Header_Load},
    {"OPTN", Chunk_Skip, Option_Load},
    {"LANG", Chunk_Skip, Language_Load},
    {"EXTN", Chunk_Skip, Extension_Load},
    {"SOND", Chunk_Skip, Sounds_Load},
    {"AGRP", Chunk_Skip, AudioGroups_Load},
    {"SPRT", Chunk_Skip, Sprite_Load},
    {"BGND", Chunk_Skip, Background_Load},
    {"PATH", Chunk_Skip, Path_Load},
    {"SCPT", Chunk_Skip, Scripts_Load},
    {"GLOB", Chunk_Skip, GLOB_Load},
    {"VTEN", Chunk_Skip, VTEN_Load},
    {"SHDR", Chunk_Skip, Shader_Load},
    {"FONT", Chunk_Skip, Font_Load},
    {"TMLN", Chunk_Skip, TimeLine_Load},
    {"OBJT", Chunk_Skip, Object_Load},
    {"ACRV", Chunk_Skip, AnimCurve_Load},
    {"SEQN", Chunk_Skip, Sequence_Load},
    {"TAGS", Chunk_Skip, Tags_Load},
    {"ROOM", Chunk_Skip, Room_Load},
    {"TPAG", Chunk_Skip, TPageEntries_Load},
    {"TXTR", Chunk_Skip, Texture_Load},
    {"AUDO", Chunk_Skip, AudioData_Load},
    {"EMBI", Chunk_Skip, EmbeddedImages_LoadAndBind},
    {"TGIN", Chunk_Skip, TextureGroupInfo_Load},
    {"CODE", Code_Load, Code_Patch},
    {"FUNC", Chunk_Skip, FUNC_Load},
    {"NINE", Chunk_Skip, NineSlice_Load},
    {"STRG", STRG_Load, Chunk_Skip},
    {"VARI", VARI_Load, Chunk_Skip},
    {"DAFL", Chunk_Skip, Chunk_Skip},
    {"HELP", Chunk_Skip, Chunk_Skip},
    {"RASP", Chunk_Skip, Chunk_Skip},
    {"PSPS", Chunk_Skip, Chunk_Skip},
    {"STAT", Chunk_Skip, Chunk_Skip},
};

const int g_ChunkTableCount = sizeof g_ChunkTable / sizeof g_ChunkTable[0];
