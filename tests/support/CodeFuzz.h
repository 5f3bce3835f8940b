#pragma once
// Word-level mutation of a data file's bytecode, shared by the interpreter's mutant table and the
// libFuzzer target: the words of the CODE chunk's code are changed as a compiler's slip or a
// hostile file would change them (a whole word, the operand types, the handler, the break mark, a
// call's argument count, the function a call names), and the file is started in process with its
// code run through the interpreter for a bounded number of instructions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of the code that follows the CODE chunk's entries: false when the file has none.
bool CodeFuzz_CodeSpan(const uint8_t* data, size_t size, size_t& start, size_t& length);
// Changes `words` words of the code of the file in place, or moves a call to another function of
// its function table, chosen by `seed`; false when it has no code.
bool CodeFuzz_Mutate(uint8_t* data, size_t size, uint32_t seed, int words);
// Moves one call of the file's code to another function of its function table (FUNC), chosen by
// `seed` (half the time one the mutations' dictionary names, when the table has one), keeping every
// reference chain whole; false, with nothing changed, when the file has no such table, fewer than
// two functions or a chain that leaves the file.
bool CodeFuzz_MoveCall(uint8_t* data, size_t size, uint32_t seed);
// The data file the packer makes of the bytecode sample (Tools/Packer/samples/bytecode under
// `source`, the source tree); empty with `error` set when it cannot be packed.
std::vector<uint8_t> CodeFuzz_Sample(const std::string& source, std::string& error);
// How a file's run went.
enum class CodeFuzzOutcome
{
    NotStarted, // the runner did not start it (a refused file is no fault)
    Ended,      // its frames ran without a runtime error
    Stopped,    // a runtime error stopped some code (the instruction limit's included)
};
// One run of a file and what it did, as text that a second run of the same file in either loop
// must give again: the outcome, the instructions run, each runtime error raised (suppressed or
// not) in order with its block, instruction position and message, what the code wrote on the
// consoles, and the instances and global variables after the frames.
struct CodeFuzzRun
{
    CodeFuzzOutcome outcome = CodeFuzzOutcome::NotStarted;
    std::string transcript;
};
// Starts the file in the runner in process and runs a few frames, every block through the
// release loop, or the debug loop when `debugLoop`, and at most `instructions` instructions
// (counted from the start) before one raises a runtime error that ends the code. Each run starts
// from the same instruction count and random generator state.
CodeFuzzRun CodeFuzz_Run(const uint8_t* data, size_t size, bool debugLoop, int64_t instructions = 20000);
// Runs the file through the release loop, then the debug loop, and compares the two transcripts.
// Empty when they agree and no stack check stopped the code; otherwise the finding: the loops
// whose stack check stopped it, what differs, then both transcripts. `outcome` receives the
// release loop's.
std::string CodeFuzz_CompareLoops(const uint8_t* data, size_t size, CodeFuzzOutcome& outcome);
