// libFuzzer target over the skeleton and atlas readers and what is made from what they read; the
// same entry runs the seeded mutation test of the normal suite.
#include <cstddef>
#include <cstdint>

#include "support/SkeletonFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SkeletonFuzz_One(data, size);
    return 0;
}
