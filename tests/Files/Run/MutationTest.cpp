// Seeded mutations of packer-built files through both walks: whatever the damage, the walks end
// with success or a named fault, and the sanitizers see no bad access; files that load run their
// first room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Files/Run/GameData.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"
#include "support/WadFuzz.h"

namespace
{
std::vector<uint64_t> ChunkStarts(const std::vector<uint8_t>& file)
{
    std::vector<uint64_t> starts;
    uint64_t position = 8;
    while (position + 8 <= file.size())
    {
        starts.push_back(position);
        uint32_t length;
        std::memcpy(&length, file.data() + position + 4, 4);
        position += 8 + static_cast<uint64_t>(length);
    }
    return starts;
}

void Poke(std::vector<uint8_t>& file, uint64_t offset, uint32_t value)
{
    if (offset + 4 <= file.size()) std::memcpy(file.data() + offset, &value, 4);
}

void Mutate(std::vector<uint8_t>& file, std::mt19937& random)
{
    auto below = [&random](uint64_t n)
    { return n == 0 ? 0 : std::uniform_int_distribution<uint64_t>(0, n - 1)(random); };
    const uint32_t size = static_cast<uint32_t>(file.size());
    switch (below(5))
    {
    case 0: // bit flip
        if (!file.empty()) file[below(file.size())] ^= static_cast<uint8_t>(1u << below(8));
        break;
    case 1: // truncation, with the body size kept consistent half of the time
        file.resize(below(file.size() + 1));
        if (below(2) == 0) Poke(file, 4, static_cast<uint32_t>(file.size() - 8));
        break;
    case 2: // a chunk length edited
    {
        const std::vector<uint64_t> starts = ChunkStarts(file);
        if (starts.empty()) break;
        const uint32_t values[] = {0, 1, 3, size, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF8};
        uint32_t length;
        std::memcpy(&length, file.data() + starts[below(starts.size())] + 4, 4);
        const uint32_t edited = below(2) ? values[below(7)] : length + static_cast<uint32_t>(below(9)) - 4;
        Poke(file, starts[below(starts.size())] + 4, edited);
        break;
    }
    case 3: // an aligned word (an offset, count or field) edited
    {
        const uint32_t values[] = {0, 1, size - 1, size, size + 4, 0x80000000u, 0xFFFFFFFF, size / 2};
        Poke(file, below(file.size() / 4) * 4, values[below(8)]);
        break;
    }
    default: // one of the last words (the texts) overwritten with letters: NULs go missing
    {
        const uint64_t words = file.size() / 4;
        if (words > 0) Poke(file, (words - 1 - below(std::min<uint64_t>(words, 8))) * 4, 0x41414141);
        break;
    }
    }
}

// The fuzz target's seeds: the builder-made ones, the descriptions of fuzz/seeds/ and the game's
// own data file (its lean variant).
std::vector<std::vector<uint8_t>> AllSeeds()
{
    std::vector<std::vector<uint8_t>> seeds = WadFuzz_Seeds();
    TempFolder frames;
    std::string error;
    EXPECT_TRUE(WadFuzz_WriteFrames(frames.Path(), error)) << error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QX_SOURCE_DIR) / "fuzz/seeds"))
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WadFuzz_PackDescription(entry.path(), frames.Path(), bytes, error)) << error;
        seeds.push_back(bytes);
    }
    std::ifstream game(std::string(QX_BIN_DIR) + "/../gamedata/lean/game.ios", std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(game), std::istreambuf_iterator<char>());
    return seeds;
}
} // namespace

TEST(DataFileMutation, DamagedFilesNeverCrashTheWalks)
{
    // The first walk registers every family, as in a fresh process.
    ForgetRegisteredFunctions();
    const std::vector<std::vector<uint8_t>> seeds = AllSeeds();
    for (const std::vector<uint8_t>& seed : seeds)
        ASSERT_TRUE(WadFuzz_One(seed.data(), seed.size())) << LoadGameData_Error();

    std::mt19937 random(20240611);
    int failed = 0;
    constexpr int kRounds = 4000;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<uint8_t> file = seeds[round % seeds.size()];
        const int edits = 1 + round % 3;
        for (int i = 0; i < edits; ++i)
            Mutate(file, random);
        if (!WadFuzz_One(file.data(), file.size()))
        {
            ++failed;
            EXPECT_EQ(std::strncmp(LoadGameData_Error(), "chunk ", 6), 0) << LoadGameData_Error();
        }
    }
    // Most damage is caught; some edits hit fields nothing checks (a flag, a room index).
    EXPECT_GT(failed, kRounds / 4);
}

// The seeds that describe a game (those of fuzz/seeds/ and the game's own) start their first
// room and run a few frames with the null backends, and so do damaged copies that still load:
// whatever the load let through, the world never trips a sanitizer.
TEST(DataFileMutation, LoadedFilesRunTheirFirstRoom)
{
    const std::vector<std::vector<uint8_t>> seeds = AllSeeds();
    const size_t builderMade = WadFuzz_Seeds().size();
    std::mt19937 random(20241104);
    int worlds = 0;
    for (size_t i = builderMade; i < seeds.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(WadFuzz_World(seeds[i].data(), seeds[i].size()));
        for (int round = 0; round < 24; ++round)
        {
            std::vector<uint8_t> file = seeds[i];
            Mutate(file, random);
            if (!WadFuzz_One(file.data(), file.size())) continue;
            WadFuzz_World(file.data(), file.size());
            ++worlds;
        }
    }
    EXPECT_GT(worlds, 0);
}

// Reference chains aimed at the code tables (WadFuzz_MutateChains: a FUNC or VARI chunk added after
// any chunk, an offset-table word bent) in every seed with code: the walks end with success or a
// named fault, and a file that loads runs its first room, whatever a chain rewrote and when.
TEST(DataFileMutation, ChainsAimedAtTheCodeTablesNeverCrash)
{
    const std::vector<std::vector<uint8_t>> seeds = AllSeeds();
    int mutants = 0;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        SCOPED_TRACE(i);
        for (uint32_t round = 0; round < 48; ++round)
        {
            std::vector<uint8_t> file = seeds[i];
            const size_t size = file.size();
            file.resize(size + 1024);
            const size_t mutated =
                WadFuzz_MutateChains(file.data(), size, file.size(), 1000 * uint32_t(i) + round);
            if (mutated == 0) break; // no code table
            file.resize(mutated);
            ++mutants;
            if (!WadFuzz_One(file.data(), file.size()))
            {
                EXPECT_EQ(std::strncmp(LoadGameData_Error(), "chunk ", 6), 0) << LoadGameData_Error();
                continue;
            }
            WadFuzz_World(file.data(), file.size());
        }
    }
    EXPECT_GT(mutants, 0);
}
