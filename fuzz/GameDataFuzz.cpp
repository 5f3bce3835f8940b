// libFuzzer target over the data-file walks and the world a loaded file makes; the same entries
// and mutations run the seeded mutation tests of the normal suite.
#include <cstddef>
#include <cstdint>

#include "Files/Run/Run_Hooks.h"
#include "support/WadFuzz.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// The runner's services, as the test entry point installs them for the seeded test.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Run_InstallHooks();
    return 0;
}

// Both walks of the file; a file that loads then runs its first room for a few frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (WadFuzz_One(data, size)) WadFuzz_World(data, size);
    return 0;
}

// One mutation in four aims reference chains at the code tables (a FUNC or VARI chunk added after
// any chunk, an offset-table word bent); the others, and files without code, are libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (seed % 4 == 0)
        if (const size_t mutated = WadFuzz_MutateChains(data, size, maxSize, seed)) return mutated;
    return LLVMFuzzerMutate(data, size, maxSize);
}
