#pragma once
// MurmurHash3, x86 32-bit variant: the text hash of the hash maps.
#include <cstdint>

// The 32-bit hash of `length` bytes at `key` with `seed`; blocks are read little-endian, so the
// result is the same on every host. `key` may be null when `length` is 0.
uint32_t murmurhash(const void* key, uint32_t length, uint32_t seed);
