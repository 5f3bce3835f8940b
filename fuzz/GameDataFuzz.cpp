// libFuzzer target over the data-file walks; the same entry runs the seeded mutation test of the
// normal suite.
#include <cstddef>
#include <cstdint>

#include "support/WadFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WadFuzz_One(data, size);
    return 0;
}
