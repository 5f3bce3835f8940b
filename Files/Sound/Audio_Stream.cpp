// Streams made at run time, and the script side of sync groups.
#include "Files/Sound/Audio_Stream.h"

#include <algorithm>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"

int32_t Audio_CreateStream(const char* name)
{
    const std::string path = LoadSave::ReadablePath(name);
    if (path.empty())
    {
        dbg_csol->Output("audio_create_stream : could not file file '%s'\n", name ? name : "");
        return -1;
    }
    auto stream = std::make_unique<cAudio_Sound>();
    stream->m_fileName = path;
    stream->m_resolvedPath = path;
    stream->m_streamedFromFile = true;
    stream->m_compressed = true;
    stream->m_length = 0.0f;
    auto empty = std::find(g_AudioStreamSounds.begin(), g_AudioStreamSounds.end(), nullptr);
    if (empty == g_AudioStreamSounds.end())
        empty = g_AudioStreamSounds.insert(g_AudioStreamSounds.end(), nullptr);
    *empty = std::move(stream);
    const int32_t id = kStreamSoundBase + int32_t(empty - g_AudioStreamSounds.begin());
    dbg_csol->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t streamId)
{
    if (streamId < kStreamSoundBase || streamId >= BASE_SOUND_INDEX)
    {
        dbg_csol->Output("audio_destroy_stream : Invalid stream id: %d\n", streamId);
        return -1;
    }
    const size_t slot = size_t(streamId - kStreamSoundBase);
    if (slot >= g_AudioStreamSounds.size() || !g_AudioStreamSounds[slot]) return -1;
    for (auto& voice : g_PlayingSounds)
        if (voice->m_soundId == streamId && voice->m_active) Audio_StopSoundNoise(voice.get(), true);
    g_AudioStreamSounds[slot]->m_destroyPending = true;
    return 1;
}

int32_t Audio_CreateSyncGroup(bool loop)
{
    const int32_t group = g_OggAudio.Create_SyncThread(loop);
    checkAL("Audio_CreateSyncGroup");
    return group;
}

void Audio_DestroySyncGroup(int32_t group)
{
    g_OggAudio.Delete_SyncThread(group);
}

void Audio_StartSyncGroup(int32_t group)
{
    g_OggAudio.StartSyncGroup(group);
}

void Audio_StopSyncGroup(int32_t group)
{
    g_OggAudio.StopSyncGroup(group);
}

void Audio_PauseSyncGroup(int32_t group)
{
    g_OggAudio.PauseSyncGroup(group);
}

void Audio_ResumeSyncGroup(int32_t group)
{
    g_OggAudio.ResumeSyncGroup(group);
}

double Audio_SyncGroupGetTrackPos(int32_t group)
{
    return g_OggAudio.GetSyncGroupTrackPos(group);
}

void Audio_SyncGroupDebug(int32_t group)
{
    GraphicsPerf::ms_DisplayFlags = group == -1 ? 0 : kPerfShowAudioSync;
    g_OggAudio.DebugSyncGroup(group);
}

void Audio_Debug(bool on)
{
    GraphicsPerf::ms_DisplayFlags = on ? kPerfShowAudio : 0;
}

bool Audio_SyncGroupIsPlaying(int32_t group)
{
    return Audio_Enabled() && g_OggAudio.IsSyncGroupPlaying(group);
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    if (!Audio_Enabled()) return -1;
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (!sound)
    {
        dbg_csol->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->Streamed())
    {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!g_AudioGroups.IsGroupLoaded(sound->m_group))
    {
        dbg_csol->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->m_group);
        return -1;
    }
    if (sound->m_streamedFromFile) Ogg_ResolvePath(sound);
    return g_OggAudio.Play_Sound(-1, sound, false, 0.0f, 1, group);
}
