#pragma once
// The fuzzing's small generator of its own, so a seed gives the same mutants everywhere.
#include <cstdint>

struct WordRandom
{
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

// The generator for a mutation's seed, its bits mixed first: seeds a step apart (the mutant table's
// 1, 2, 3, ...) began at states a multiple of one number apart, and their first draws moved in step
// (the third draw of Below(2) was 0 for each of the seeds 1 to 150).
inline WordRandom SeededRandom(uint32_t seed)
{
    uint64_t state = seed + 0x9E3779B97F4A7C15ull;
    state = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9ull;
    state = (state ^ (state >> 27)) * 0x94D049BB133111EBull;
    return WordRandom{state ^ (state >> 31)};
}
