// The network fuzz input over mutated seeds: the sanitizers watch the receive path, the frame
// reader, the upgrade request reader, the reliable filter and the remote debugger's packet,
// request and expression-package readers with what a peer may send.
#include <gtest/gtest.h>

#include <random>

#include "support/NetworkFuzz.h"

namespace
{
TEST(NetworkFuzz, SeededMutations)
{
    std::mt19937 random(82);
    for (const std::vector<uint8_t>& seed : NetworkFuzz_Seeds())
    {
        ASSERT_GT(seed.size(), 2u);
        NetworkFuzz_One(seed.data(), seed.size());
        for (int round = 0; round < 200; ++round)
        {
            std::vector<uint8_t> input = seed;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e)
            {
                // The routine and piece bytes stay; the received bytes change.
                const size_t at = 2 + random() % (input.size() - 2);
                switch (random() % 4)
                {
                case 0:
                    if (input.size() > 3) input.erase(input.begin() + long(at));
                    break;
                case 1:
                    input.insert(input.begin() + long(at), uint8_t(random()));
                    break;
                default:
                    input[at] = uint8_t(random());
                }
            }
            if (random() % 8 == 0) input[1] = uint8_t(random() % 16);
            NetworkFuzz_One(input.data(), input.size());
        }
    }
}
} // namespace
