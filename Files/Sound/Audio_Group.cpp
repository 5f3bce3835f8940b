// The audio group list and each group's sounds.
#include "Files/Sound/Audio_Group.h"

#include "Files/Sound/Audio_Sound.h"

CAudioGroupMan g_AudioGroups;

void CAudioGroupMan::CreateGroups(int32_t n)
{
    m_groups.clear();
    for (int32_t i = 0; i < n; ++i)
    {
        auto group = std::make_unique<CAudioGroup>();
        group->m_id = i;
        m_groups.push_back(std::move(group));
    }
}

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

bool CAudioGroupMan::IsGroupLoaded(int32_t n) const
{
    if (n == 0) return true;
    if (n < 0 || n >= Count()) return false;
    return m_groups[size_t(n)]->m_loadState == eAGLS_Loaded;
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
    // Groups change state only through the group loader, which comes with the group calls.
}

void CAudioGroupMan::Finalise()
{
    m_groups.clear();
}
