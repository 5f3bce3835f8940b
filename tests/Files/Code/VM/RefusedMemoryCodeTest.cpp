// The bytecode fuzzing's seeds (the bytecode sample and every bytecode seed description) started,
// then their frames run with the heap refusing every block above 4 KiB, errors suppressed as the
// fuzzed world runs: each refusal is a result as safe as the error or ends the game, with no
// sanitizer report and no signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CodeFuzz.h"
#include "support/WadFuzz.h"

TEST(RefusedMemoryCode, TheBytecodeSeedsRunWithTheHeapRefusingBlocks)
{
    std::string error;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("sample", CodeFuzz_Sample(QX_SOURCE_DIR, error));
    ASSERT_FALSE(seeds.back().second.empty()) << error;
    std::vector<std::string> descriptions;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_SOURCE_DIR) + "/fuzz/seeds"))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("bytecode", 0) == 0 && entry.path().extension() == ".json")
            descriptions.push_back(entry.path().string());
    }
    std::sort(descriptions.begin(), descriptions.end());
    ASSERT_FALSE(descriptions.empty());
    for (const std::string& path : descriptions)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WadFuzz_PackDescription(path, QX_SOURCE_DIR, bytes, error)) << path << ": " << error;
        seeds.emplace_back(path, bytes);
    }
    for (const auto& [name, bytes] : seeds)
    {
        SCOPED_TRACE(name);
        WadFuzzLook look;
        look.frameBlockLimit = 4096;
        EXPECT_TRUE(WadFuzz_World(bytes.data(), bytes.size(), 4, &look)) << look.console;
    }
}
