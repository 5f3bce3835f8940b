// libFuzzer target over what a network peer sends: packets, WebSocket frames and upgrade requests,
// reliable datagrams, and the remote debugger's packets and expression packages (read and checked,
// never run); the same entry runs the seeded mutation test of the normal suite.
#include <cstddef>
#include <cstdint>

#include "Files/Run/Run_Hooks.h"
#include "support/NetworkFuzz.h"

// The runner's services, as the test entry point installs them for the seeded test.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Run_InstallHooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetworkFuzz_One(data, size);
    return 0;
}
