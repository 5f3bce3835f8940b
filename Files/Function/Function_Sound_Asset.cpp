// Sound asset built-ins of the older sound interface: queries, run-time sounds, replacement and
// deletion. With the audio engine in use (g_UseNewAudio) names and existence come from its assets
// and the rows that would change the older sound list do nothing; the kind and preload queries
// always read the older list.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"

using namespace Function_Resource;

BUILTIN_ROUTINE(F_SoundExists)
{
    ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    ReplaceReal(&result, g_UseNewAudio ? Audio_Exists(sound) : Sound_Exists(sound));
}

BUILTIN_ROUTINE(F_SoundGetName)
{
    ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    ReplaceText(result, g_UseNewAudio ? Audio_GetName(sound) : Sound_Name(sound));
}

BUILTIN_ROUTINE(F_SoundGetKind)
{
    ArgumentView a(argc, args);
    const CSound* sound = Sound_Data(a.Int32(0));
    ReplaceReal(&result, sound ? sound->m_kind : -1);
}

BUILTIN_ROUTINE(F_SoundGetPreload)
{
    ArgumentView a(argc, args);
    const CSound* sound = Sound_Data(a.Int32(0));
    ReplaceReal(&result, sound && sound->m_preload);
}

BUILTIN_ROUTINE(F_SoundDiscard)
{
    if (g_UseNewAudio) return;
    ArgumentView a(argc, args);
    if (CSound* sound = Sound_Data(a.Int32(0))) sound->Discard();
}

BUILTIN_ROUTINE(F_SoundRestore)
{
    if (g_UseNewAudio) return;
    ArgumentView a(argc, args);
    if (CSound* sound = Sound_Data(a.Int32(0))) sound->Restore();
}

BUILTIN_ROUTINE(F_SoundAdd)
{
    if (g_UseNewAudio) return;
    ArgumentView a(argc, args);
    const char* file = a.String(0);
    const int32_t kind = a.Int32(1);
    const bool preload = a.Bool(2);
    ReplaceReal(&result, Sound_Add(file, kind, preload));
}

BUILTIN_ROUTINE(F_SoundReplace)
{
    if (g_UseNewAudio) return;
    ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    const char* file = a.String(1);
    const int32_t kind = a.Int32(2);
    const bool preload = a.Bool(3);
    ReplaceReal(&result, Sound_Exists(sound) && Sound_Replace(sound, file, kind, preload));
}

BUILTIN_ROUTINE(F_SoundDelete)
{
    if (g_UseNewAudio) return;
    ArgumentView a(argc, args);
    const int32_t sound = a.Int32(0);
    if (!Sound_Exists(sound)) return QXError("Trying to delete non-existing sound.");
    ReplaceReal(&result, Sound_Delete(sound));
}
