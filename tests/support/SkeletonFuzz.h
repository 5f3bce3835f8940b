#pragma once
// One input of the skeleton fuzz target: an atlas text, a 0 byte and a skeleton text (without a 0
// byte, the whole input is tried as both, the skeleton against a small atlas of its own). What
// reads is posed through every skin and animation, played both ways, clipped and bounded. The
// libFuzzer target and the normal suite's seeded mutation test run it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void SkeletonFuzz_One(const uint8_t* data, size_t size);
// The seeds: the fixtures of tests/fixtures/skeleton under `sourceDir`, joined and alone.
std::vector<std::vector<uint8_t>> SkeletonFuzz_Seeds(const std::string& sourceDir);
