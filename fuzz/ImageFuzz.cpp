// libFuzzer target over the image readers; the same entry runs the seeded mutation test of the
// normal suite.
#include <cstddef>
#include <cstdint>

#include "support/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageFuzz_One(data, size);
    return 0;
}
