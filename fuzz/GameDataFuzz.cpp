// libFuzzer target over the data-file walks and the world a loaded file makes; the same entries
// run the seeded mutation test of the normal suite.
#include <cstddef>
#include <cstdint>

#include "Files/Run/Run_Hooks.h"
#include "support/WadFuzz.h"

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
