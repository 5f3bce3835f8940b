#pragma once
// Audio groups: the group list the data file's AGRP chunk names, each group's list of asset
// sounds, and whether a group's sounds may play. Group 0's data is in the data file and is always
// loaded. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cAudio_Sound;

enum eAudioGroupState : int32_t
{
    eAGLS_Unloaded = 0,
    eAGLS_Loading = 1,
    eAGLS_Loaded = 2,
    eAGLS_Unloading = 3,
};

class CAudioGroup
{
public:
    eAudioGroupState m_loadState = eAGLS_Unloaded;
    int32_t m_id = 0;
    std::string m_name;
    std::vector<cAudio_Sound*> m_sounds; // the group's assets in asset order; not owned
};

class CAudioGroupMan
{
public:
    // Replaces the list with `n` unloaded, empty groups numbered 0 .. n-1.
    void CreateGroups(int32_t n);
    // With at least one group: fills each group's sound list with the assets of that group, in
    // asset order (assets naming a group outside the list belong to none).
    void InitSoundLists();
    // Group 0 is always loaded (also without groups); a group outside the list is not; otherwise
    // its state is loaded.
    bool IsGroupLoaded(int32_t n) const;
    // The group, or null.
    CAudioGroup* GetGroup(int32_t n);
    // "<undefined>" for a group outside the list.
    const char* GetGroupName(int32_t n) const;
    // The per-tick step (loading and unloading land with the group loader).
    void Update();
    // Deletes every group.
    void Finalise();
    int32_t Count() const { return int32_t(m_groups.size()); }

private:
    std::vector<std::unique_ptr<CAudioGroup>> m_groups;
};

extern CAudioGroupMan g_AudioGroups;
