#pragma once
// The offline achievement cache in a fresh save area, with the service back ends replaced by a
// recorder whose online switch a test sets; the cache is shut down and the back ends put back
// afterwards.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Function/Function_Achievement.h"
#include "Files/Function/Function_Services.h"
#include "support/FileAreaTest.h"
#include "support/ScopedOverride.h"

// What the recorder back end was asked to post, as "<kind> <name> <value>".
inline std::vector<std::string>& PostedRecords()
{
    static std::vector<std::string> posted;
    return posted;
}
inline bool& OnlineService()
{
    static bool online = false;
    return online;
}

class AchievementCache : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        PostedRecords().clear();
        OnlineService() = false;
        g_PlatformServiceHooks.onlineAchievementsAvailable = [] { return OnlineService(); };
        g_PlatformServiceHooks.postHiScore = [](int32_t kind, const char* name, int32_t value)
        {
            PostedRecords().push_back(std::to_string(kind) + " " + name + " " + std::to_string(value));
            return int32_t(0);
        };
        g_PlatformServiceHooks.postAchievement = [](int32_t kind, const char* name, float value)
        {
            PostedRecords().push_back(std::to_string(kind) + " " + name + " " + std::to_string(int(value)));
            return int32_t(0);
        };
    }
    void TearDown() override
    {
        Achievement_Quit();
        Set_AchievementSystem(false);
        FileAreaTest::TearDown();
    }

    std::string CachePath() const { return m_save.Path() + "/playerachievementcache.dat"; }
    std::string CacheBytes() const
    {
        std::ifstream file(CachePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    void WriteCache(const std::string& bytes) const { std::ofstream(CachePath(), std::ios::binary) << bytes; }
    // One record as the file holds it.
    static std::string Record(int32_t kind, const std::string& name, uint32_t value)
    {
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(uint32_t(kind) >> shift);
        bytes += name;
        bytes += '\0';
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(value >> shift);
        return bytes;
    }
    // The names of the list's records, first to last.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const SAchivementCache* record = g_pAchievementCache_First; record; record = record->next)
            names.push_back(record->name);
        return names;
    }
    // The engine's start with the online service as set.
    static void Start(bool online)
    {
        OnlineService() = online;
        Achievement_Start();
        InitQuixalFunctionsM();
    }

    ScopedOverride<PlatformServiceHooks> m_hooks{g_PlatformServiceHooks};
};
