#pragma once
// One input of the image fuzz target: its first byte picks a reader (PNG, JPEG, GIF, texture
// blobs with their CPU pixels and PVRTC decoding, 32-bit bitmap streams, BMP streams) and the
// rest is the file. The libFuzzer target and the normal suite's seeded mutation test run it.
#include <cstddef>
#include <cstdint>
#include <vector>

// Readers an input can pick (its first byte modulo the count).
constexpr int kImageFuzzReaders = 6;

// Runs one input with the consoles quiet and a 16 MiB image limit (so each input is quick);
// nothing it reads is kept.
void ImageFuzz_One(const uint8_t* data, size_t size);
// Small valid inputs for every reader, made by the libraries' encoders and our own writers.
std::vector<std::vector<uint8_t>> ImageFuzz_Seeds();
