#pragma once
// The one-input entry shared by the seeded mutation test and the libFuzzer target: both walks of
// the data file over arbitrary bytes, with the runtime's loaders and a small compiled-code table
// (FakeCompiledCode).
#include <cstddef>
#include <cstdint>
#include <vector>

// Packer-built files covering every chunk the packer writes, to start mutations from.
std::vector<std::vector<uint8_t>> WadFuzz_Seeds();
// Runs the pre-scan and the full load over a private, exactly sized copy of the bytes, with the
// consoles silenced. True when both walks succeeded; a failed walk always leaves its fault text.
bool WadFuzz_One(const uint8_t* data, size_t size);
