// libFuzzer target over bytecode: inputs are bytecode data files, and the mutations change words
// of their CODE chunk's code (tests/support/CodeFuzz) before each file is loaded and its code run
// through both of the interpreter's loops for a bounded number of instructions, which must agree
// (CodeFuzz_CompareLoops); the same entries run the interpreter's mutant table of the normal suite.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Files/Run/Run_Hooks.h"
#include "support/CodeFuzz.h"
#include "support/WadFuzz.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// The runner's services, as the test entry point installs them for the seeded test.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Run_InstallHooks();
    return 0;
}

// Words of the code; a file without code gets libFuzzer's own mutation.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (CodeFuzz_Mutate(data, size, seed, 1 + int(seed % 3))) return size;
    return LLVMFuzzerMutate(data, size, maxSize);
}

// Both loops run every file, the release loop the runner runs and the debug loop a debugger's, and
// must do the same: a difference, or a stack check of the debug loop, is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WadFuzz_One(data, size)) return 0;
    CodeFuzzOutcome outcome;
    const std::string finding = CodeFuzz_CompareLoops(data, size, outcome);
    if (finding.empty()) return 0;
    std::fprintf(stderr, "fuzz_code: %s", finding.c_str());
    __builtin_trap();
}
