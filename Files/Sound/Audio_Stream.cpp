// Streams made at run time.
#include "Files/Sound/Audio_Stream.h"

#include <algorithm>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"

namespace
{
constexpr int kStreamPathBytes = 2048;

// The full path of `name` in the save area, else in the bundle; empty when it is in neither.
std::string FindStreamFile(const char* name)
{
    char path[kStreamPathBytes];
    if (LoadSave::SaveFileExists(name) && LoadSave::_GetSaveFileName(path, sizeof path, name) == 0 && path[0])
        return path;
    if (LoadSave::BundleFileExists(name) && LoadSave::_GetBundleFileName(path, sizeof path, name) == 0 &&
        path[0])
        return path;
    return {};
}
} // namespace

int32_t Audio_CreateStream(const char* name)
{
    const std::string path = name ? FindStreamFile(name) : std::string();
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
