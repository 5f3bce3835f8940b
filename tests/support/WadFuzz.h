#pragma once
// The one-input entry shared by the seeded mutation test and the libFuzzer target: both walks of
// the data file over arbitrary bytes, with the runtime's loaders and a small compiled-code table
// (FakeCompiledCode).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SLLVMVars;

// Packer-built files made by builder calls, for what a description cannot say: older file
// versions and option layouts, code tables with reference chains, unused chunks.
std::vector<std::vector<uint8_t>> WadFuzz_Seeds();
// The files the seed descriptions (fuzz/seeds/*.json) name, written into `folder`: "frame_a.png"
// and "frame_b.png", 4 × 4 pixels with some transparent, and a skeleton sprite's
// "skeleton.json" and "skeleton.atlas". False with `error` set when one cannot be written.
bool WadFuzz_WriteFrames(const std::string& folder, std::string& error);
// The data file the packer builds from the description at `path`, its frames read from
// `frames`. False with `error` set (the packer's fault line, or the file that cannot be read).
bool WadFuzz_PackDescription(const std::string& path, const std::string& frames, std::vector<uint8_t>& out,
                             std::string& error);
// Runs the pre-scan and the full load over a private, exactly sized copy of the bytes, with the
// consoles silenced. True when both walks succeeded; a failed walk always leaves its fault text.
bool WadFuzz_One(const uint8_t* data, size_t size);
// What a caller of WadFuzz_World looks at: `afterFrames` (may be empty) runs once the frames ran,
// while the game still runs; `console` receives what the run wrote on the debug and release
// consoles, the game's end included.
struct WadFuzzLook
{
    std::function<void()> afterFrames;
    std::string console;
    // The heap's block limit while the frames run (0: the world's own): the game starts with all
    // it asks for, then its code runs with the heap refusing blocks above the limit.
    uint64_t frameBlockLimit = 0;
    // Errors raise as in the runner instead of being suppressed: an error no script catches then
    // ends the process (status 1), so a caller sets it only in a child process.
    bool errorsRaise = false;
};
// Starts the runner in process on the bytes (RunnerHarness: both start-up passes with the null
// backends, the first room of the room order started) and runs `frames` frames, then ends the
// game and frees what it made. The compiled code is FuzzCompiledCode(); the random generator
// starts as a fresh process has it, so every run of a file draws the same numbers. True when the
// game was running after start-up.
bool WadFuzz_World(const uint8_t* data, size_t size, int frames = 4, WadFuzzLook* look = nullptr);
// A mutation of the code tables' reference chains, in place within `maxSize` bytes; returns the
// new size, or 0 when the file has no code table to aim at. Either a word of the CODE offset table
// is bent (to another entry, a few words off, or anywhere in the file), or a FUNC or VARI chunk of
// one to three chains, reusing the file's own names, is added after any chunk (the offsets of what
// moves are shifted with it); its chains start at offset-table words, entry header words or any
// word of the file. Chains read after a block was made from an entry are what it tries.
size_t WadFuzz_MutateChains(uint8_t* data, size_t size, size_t maxSize, uint32_t seed);
// The code table of the fuzzing: FakeCompiledCode's rows and empty ones after them up to
// kFuzzCodeRows, so a data file naming rows of a larger game (the game's own) loads and runs.
constexpr int kFuzzCodeRows = 1024;
SLLVMVars* FuzzCompiledCode();
