#pragma once
// The largest block the engine heap hands out: a larger request fails as one the system refuses
// does. The bytecode fuzzing lowers it, so that code asking for a huge array or buffer is answered
// at once instead of spending the run's time and memory on it.
#include <cstdint>

extern uint64_t g_MemoryBlockLimit;
