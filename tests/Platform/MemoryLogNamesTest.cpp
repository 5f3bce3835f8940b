#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/MemoryLog.h"
#include "Platform/MemoryLogNames.h"

namespace
{
// The name table lives as long as the process; each case takes the names it adds out again, so
// that it finds the table as it was on a repeat, or after any other case.
class MemoryLogNames : public testing::Test
{
protected:
    void TearDown() override
    {
        for (const char* name : {"rm_forest", "rm_lake", "name_24149", "name_60718", "rm_cave"})
            g_memStringsMap.Delete(name);
    }
};
} // namespace

TEST_F(MemoryLogNames, IndicesCountUpInOrderOfFirstSight)
{
    const int base = g_memStringsMap.m_numUsed;
    EXPECT_EQ(iffLogGetName("rm_forest"), -1);
    EXPECT_EQ(iffLogAddName("rm_forest"), base);
    EXPECT_EQ(iffLogAddName("rm_lake"), base + 1);
    logName("rm_forest"); // seen before: keeps its index
    EXPECT_EQ(iffLogAddName("rm_forest"), base);
    std::string copy = "rm_lake";
    EXPECT_EQ(iffLogGetName(copy.c_str()), base + 1);
    EXPECT_EQ(iffLogGetName(nullptr), -1);
    EXPECT_EQ(iffLogAddName(nullptr), -1);
    EXPECT_EQ(g_memStringsMap.m_numUsed, base + 2);
}

// These two names share their 31-bit hash; each keeps its own index.
TEST_F(MemoryLogNames, NamesWithEqualHashesGetTheirOwnIndex)
{
    const int base = g_memStringsMap.m_numUsed;
    EXPECT_EQ(iffLogAddName("name_24149"), base);
    EXPECT_EQ(iffLogGetName("name_60718"), -1);
    EXPECT_EQ(iffLogAddName("name_60718"), base + 1);
    EXPECT_EQ(iffLogGetName("name_24149"), base);
}

TEST_F(MemoryLogNames, FirstSightWritesOneNameRecord)
{
    const std::string path = testing::TempDir() + "memory_log_names.bin";
    std::remove(path.c_str());
    CLogWriter writer(path.c_str(), 0);
    g_memWriter = &writer;
    logName("rm_cave");
    logName("rm_cave");
    g_memWriter = nullptr;

    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string("NAME\x07\0\0\0rm_cave", 15));
    std::remove(path.c_str());
}
