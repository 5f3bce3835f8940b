#pragma once
// The engine random generator (placeholder: only the bounded draw, over a simple sequence;
// replaced by the engine generator).
#include <cstdint>

// The next word modulo |n| (0 to |n| - 1); 0 for n = 0.
uint32_t QXRandom(int32_t n);
