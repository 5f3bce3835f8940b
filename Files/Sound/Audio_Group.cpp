// The audio group list, the group files and their loader threads.
#include "Files/Sound/Audio_Group.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Control.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

// Loads and unloads the sounds of an audio group as one unit. CreateGroups and then InitSoundLists
// must run first, as LoadGroup refuses a group without sounds. LoadGroup reads the file, points
// the sounds into it and starts a thread that runs Audio_PrepareGroup; Update later sees that the
// thread has ended and reports the load. UnloadGroup only stops the voices, and Update frees the
// file once none is active. The loader and the main thread share the progress counters under
// m_termMutex.
CAudioGroupMan g_AudioGroups;

namespace
{
constexpr int32_t kGroupLoadedEvent = 72;

const char* StateName(eAudioGroupState state)
{
    // Indexed by the enum value without a range check, so a new state needs its name at the same
    // position.
    static const char* const kNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};
    return kNames[state];
}

void SetState(CAudioGroup& group, eAudioGroupState state)
{
    group.m_loadState = state;
    dbg_csol->Output("Audio group %d -> %s\n", group.m_id, StateName(state));
}

intptr_t LoaderMain(CThread* thread)
{
    Audio_PrepareGroup(static_cast<CAudioGroup*>(thread->m_pUserData)->m_id);
    return 0;
}

// Checks the group file's header and points the group's sounds at their entries; false (nothing
// assigned) when any of it lies outside the file.
bool AssignEntries(uint8_t* file, int32_t size, int32_t group)
{
    WadReader wad(file, uint64_t(size));
    uint32_t bodySize = 0;
    // The size test has to come first: it keeps memcmp and the length read from running past the
    // end of a short file.
    if (uint64_t(size) < kAudioGroupFileHeader || std::memcmp(file + 8, "AUDO", 4) != 0 ||
        !wad.U32(12, bodySize) || bodySize == 0 || kAudioGroupFileHeader + bodySize > uint64_t(size))
        return false;
    WadChunk chunk{};
    // Five bytes: the four letters and the terminating zero.
    std::memcpy(chunk.tag, "AUDO", 5);
    chunk.offset = 8;
    chunk.payload = kAudioGroupFileHeader;
    chunk.length = bodySize;
    chunk.data = file + kAudioGroupFileHeader;
    wad.Enter(chunk);
    return Audio_WAVs(wad, chunk, group);
}

// Every active voice whose sound belongs to group n.
template <typename Action> void ForGroupVoices(int32_t n, Action action)
{
    // A voice whose sound id resolves to nothing belongs to no group and is skipped.
    for (auto& voice : g_PlayingSounds)
    {
        if (!voice->m_active) continue;
        const cAudio_Sound* sound = Audio_GetSound(voice->m_soundId);
        if (sound && sound->m_group == n) action(voice.get());
    }
}
} // namespace

CAudioGroup::CAudioGroup()
{
    // The thread keeps a pointer into this object, so a group must stay at one address; the
    // manager holds groups by unique_ptr for that.
    m_thread.m_pTermMutex = &m_termMutex;
}

CAudioGroup::~CAudioGroup()
{
    // The loader works on sounds whose data lies in the file, so it has to end before the file is
    // freed.
    StopLoader();
    MemoryManager::Free(m_pFileData);
}

void CAudioGroup::IncLoadCount()
{
    MutexLock hold(&m_termMutex);
    ++m_loadedCount;
    const int64_t count = int64_t(m_sounds.size());
    // With 3 sounds, the second one gives 2 * 100 / 3 = 66. The 64-bit product can't overflow, and
    // an empty group stays at 0.
    m_progress = count > 0 ? int32_t(int64_t(m_loadedCount) * 100 / count) : 0;
}

int32_t CAudioGroup::Progress()
{
    MutexLock hold(&m_termMutex);
    return m_progress;
}

void CAudioGroup::StopLoader()
{
    {
        MutexLock hold(&m_termMutex);
        m_thread.m_bTerminate = true;
    }
    // Waiting happens outside the lock, because the loader takes the same mutex in IncLoadCount
    // and could otherwise never finish. Audio_PrepareGroup looks at the flag between sounds, so
    // the one in progress is still completed.
    m_thread.WaitForExit();
    // Cleared for the next load; left set, Audio_PrepareGroup would return at once.
    m_thread.m_bTerminate = false;
}

void CAudioGroupMan::CreateGroups(int32_t n)
{
    m_groups.clear();
    for (int32_t i = 0; i < n; ++i)
    {
        auto group = std::make_unique<CAudioGroup>();
        // The id must equal the index, since the loader finds its group again through
        // GetGroup(m_id).
        group->m_id = i;
        m_groups.push_back(std::move(group));
    }
}

// The lists hold plain pointers into g_AudioAssets, so they must be rebuilt when sounds are added
// or removed. A sound with a group number out of range lands in no list.
void CAudioGroupMan::InitSoundLists()
{
    for (auto& group : m_groups)
        group->m_sounds.clear();
    for (AudioAssetSlot& slot : g_AudioAssets)
    {
        cAudio_Sound* sound = slot.sound.get();
        if (sound && sound->m_group >= 0 && sound->m_group < Count())
            m_groups[size_t(sound->m_group)]->m_sounds.push_back(sound);
    }
}

bool CAudioGroupMan::LoadGroup(int32_t n)
{
    CAudioGroup* group = n > 0 ? GetGroup(n) : nullptr;
    if (!group || group->m_sounds.empty() || group->m_loadState != eAGLS_Unloaded) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", n);
    int length = 0;
    uint8_t* file = reinterpret_cast<uint8_t*>(LoadSave::ReadBundleFile(name, &length));
    if (!file)
    {
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    }
    if (!AssignEntries(file, length, n))
    {
        dbg_csol->Output("Format error loading %s\n", name);
        MemoryManager::Free(file);
        return false;
    }
    // From here the group owns the file; Update or the destructor frees it.
    group->m_pFileData = file;
    group->m_fileSize = length;
    SetState(*group, eAGLS_Loading);
    {
        // Reset before the thread starts, so that none of its counts are lost.
        MutexLock hold(&group->m_termMutex);
        group->m_loadedCount = 0;
        group->m_progress = 0;
    }
    if (!group->m_thread.Start(LoaderMain, group, "Audio group load thread", CThread::ePriority_Normal))
    {
        // Without a thread the group loads here; the next tick completes it as usual.
        dbg_csol->Output("Error %d creating audio group load thread\n", group->m_thread.m_Error);
        Audio_PrepareGroup(n);
    }
    return true;
}

bool CAudioGroupMan::UnloadGroup(int32_t n)
{
    CAudioGroup* group = n > 0 ? GetGroup(n) : nullptr;
    if (!group || group->m_loadState != eAGLS_Loaded) return false;
    // A group that is still loading can't get here, so the loader never runs during an unload.
    SetState(*group, eAGLS_Unloading);
    Audio_StopAllGroup(n);
    return true;
}

bool CAudioGroupMan::IsGroupLoaded(int32_t n) const
{
    if (n == 0) return true;
    if (n < 0 || n >= Count()) return false;
    return m_groups[size_t(n)]->m_loadState == eAGLS_Loaded;
}

double CAudioGroupMan::GetLoadProgress(int32_t n)
{
    if (n == 0) return 100.0;
    CAudioGroup* group = GetGroup(n);
    if (!group) return 0.0;
    if (group->m_loadState == eAGLS_Loaded) return 100.0;
    // This can already be 100 while IsGroupLoaded is still false, because the state changes only
    // in Update.
    if (group->m_loadState == eAGLS_Loading) return double(group->Progress());
    return 0.0;
}

CAudioGroup* CAudioGroupMan::GetGroup(int32_t n)
{
    return n >= 0 && n < Count() ? m_groups[size_t(n)].get() : nullptr;
}

const char* CAudioGroupMan::GetGroupName(int32_t n) const
{
    return n >= 0 && n < Count() ? m_groups[size_t(n)]->m_name.c_str() : "<undefined>";
}

void CAudioGroupMan::Update()
{
    if (Count() < 2) return;
    for (int32_t n = 1; n < Count(); ++n)
    {
        CAudioGroup& group = *m_groups[size_t(n)];
        if (group.m_loadState == eAGLS_Loading && !group.m_thread.m_bRunning)
        {
            SetState(group, eAGLS_Loaded);
            group.m_thread.WaitForExit();
            // Sent after the state change, so the group already counts as loaded when the event is
            // handled.
            CreateAsynEventWithDSMap(Audio_CreateMap({{"type", "audiogroup_load"}, {"group_id", double(n)}}),
                                     kGroupLoadedEvent);
        }
        else if (group.m_loadState == eAGLS_Unloading && Audio_AllGroupSoundsStopped(n))
        {
            // The sounds' data lies in the file: nothing may point into it once it is freed.
            for (cAudio_Sound* sound : group.m_sounds)
            {
                sound->FreeALBuffer();
                sound->m_pData = nullptr;
                sound->m_pOggData = nullptr;
                sound->m_oggSize = 0;
            }
            MemoryManager::Free(group.m_pFileData);
            group.m_pFileData = nullptr;
            group.m_fileSize = 0;
            // Set last: LoadGroup accepts the group again only when the old file is gone.
            SetState(group, eAGLS_Unloaded);
        }
    }
}

void CAudioGroupMan::Finalise()
{
    // Every loader is stopped before the list is cleared, because a running one looks up its group
    // in that list.
    for (auto& group : m_groups)
        group->StopLoader();
    m_groups.clear();
}

// Runs on the loader thread, or on the caller's when no thread could be started. It picks sounds
// by the same group number as InitSoundLists, so the count ends at the list's size and progress at
// 100.
void Audio_PrepareGroup(int32_t n)
{
    CAudioGroup* group = g_AudioGroups.GetGroup(n);
    for (AudioAssetSlot& slot : g_AudioAssets)
    {
        if (group && group->m_thread.m_bTerminate) return;
        if (!slot.sound || slot.sound->m_group != n) continue;
        slot.sound->Prepare(n);
        if (group) group->IncLoadCount();
    }
}

void Audio_StopAllGroup(int32_t n)
{
    if (!Audio_Enabled()) return;
    ForGroupVoices(n,
                   [](CNoise* voice)
                   {
                       if (voice->m_stopping == 0) Audio_StopSoundNoise(voice, false);
                   });
}

// A voice that is stopping but still active counts as not stopped, which keeps the group's file in
// memory until it has ended.
bool Audio_AllGroupSoundsStopped(int32_t n)
{
    bool stopped = true;
    ForGroupVoices(n, [&stopped](CNoise*) { stopped = false; });
    return stopped;
}

// The asset index serves as the sound id. The group needn't be loaded: the gain is set on its
// sounds in any state.
void Audio_SetGainGroup(int32_t n, float gain, int32_t ms)
{
    for (size_t i = 0; i < g_AudioAssets.size(); ++i)
        if (g_AudioAssets[i].sound && g_AudioAssets[i].sound->m_group == n)
            Audio_SoundGain(int32_t(i), gain, ms);
}
