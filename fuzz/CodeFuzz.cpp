// libFuzzer target over bytecode: inputs are bytecode data files, and the mutations change words
// of their CODE chunk's code (tests/support/CodeFuzz) before each file is loaded and its code run
// through both of the interpreter's loops for a bounded number of instructions, which must agree
// (CodeFuzz_CompareLoops); the same entries run the interpreter's mutant table of the normal suite.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Run/GameData.h"
#include "Files/Run/Run_Hooks.h"
#include "support/CodeFuzz.h"
#include "support/WadFuzz.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The runner's services, as the test entry point installs them for the seeded test; then one run
// of the bytecode sample, so what lives for the process (the fuzzing's code table, the object and
// layer pools, the collector's tables, the font library) is made before the first input and
// libFuzzer's count of each input's mallocs and frees sees only what the input made.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Run_InstallHooks();
    std::string error;
    const std::vector<uint8_t> sample = CodeFuzz_Sample(QX_SOURCE_DIR, error);
    if (sample.empty())
        std::fprintf(stderr, "fuzz_code: no warm-up run: %s\n", error.c_str());
    else
        LLVMFuzzerTestOneInput(sample.data(), sample.size());
    return 0;
}

// Words of the code; a file without code gets libFuzzer's own mutation.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (CodeFuzz_Mutate(data, size, seed, 1 + int(seed % 3))) return size;
    return LLVMFuzzerMutate(data, size, maxSize);
}

namespace
{
// QX_CODE_FUZZ_GO_ON set (to anything): a finding does not stop the run. Its input is written to
// "code-finding-<hash>" in the current folder, and the finding printed the first time that file is
// written, so a long run made to check something else is not ended by a disagreement already
// reported.
bool GoOn(const uint8_t* data, size_t size, const std::string& finding)
{
    if (!std::getenv("QX_CODE_FUZZ_GO_ON")) return false;
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "code-finding-%016llx", static_cast<unsigned long long>(hash));
    if (FILE* known = std::fopen(name, "rb"))
    {
        std::fclose(known);
        return true;
    }
    if (FILE* file = std::fopen(name, "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::fprintf(stderr, "fuzz_code: finding kept in %s, going on: %s", name, finding.c_str());
    return true;
}
} // namespace

// Both loops run every file, the release loop the runner runs and the debug loop a debugger's, and
// must do the same: a difference, or a stack check of either loop, is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // QX_CODE_FUZZ_PRINT set: each input's release-loop transcript on the error stream, to see what
    // a seed or a kept finding does when it is cut down by hand, or why the loader refused it (a
    // seed that calls a row the pre-scan does not know, such as the camera rows the runner adds at
    // start-up, is refused and runs nothing).
    const bool print = std::getenv("QX_CODE_FUZZ_PRINT") != nullptr;
    if (!WadFuzz_One(data, size))
    {
        if (print) std::fprintf(stderr, "fuzz_code: refused: %s\n", LoadGameData_Error());
        return 0;
    }
    if (print) std::fprintf(stderr, "%s", CodeFuzz_Run(data, size, false).transcript.c_str());
    CodeFuzzOutcome outcome;
    const std::string finding = CodeFuzz_CompareLoops(data, size, outcome);
    if (finding.empty() || GoOn(data, size, finding)) return 0;
    std::fprintf(stderr, "fuzz_code: %s", finding.c_str());
    __builtin_trap();
}
