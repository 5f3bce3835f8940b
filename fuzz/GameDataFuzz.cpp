// libFuzzer target over the data-file walks; the same entry runs the seeded mutation test of the
// normal suite.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WadFuzz_One(data, size);
    return 0;
}
