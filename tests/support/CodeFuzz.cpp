#include "support/CodeFuzz.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/VM.h"
#include "Platform/MemoryLimit.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/ScopedOverride.h"
#include "support/WadFuzz.h"

namespace
{
uint32_t LoadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// A small generator of its own, so a seed gives the same mutants everywhere.
struct WordRandom
{
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};
} // namespace

bool CodeFuzz_CodeSpan(const uint8_t* data, size_t size, size_t& start, size_t& length)
{
    const int64_t payload = Pack_FindChunk(std::vector<uint8_t>(data, data + size), "CODE");
    if (payload < 8 || size_t(payload) + 4 > size) return false;
    const uint32_t chunkBytes = LoadWord(data + payload - 4);
    const uint32_t count = LoadWord(data + payload);
    // The count, the entry table, then 20 bytes per entry, then the code.
    const uint64_t code = uint64_t(payload) + 4 + 24ull * count;
    const uint64_t end = std::min<uint64_t>(uint64_t(payload) + chunkBytes, size);
    if (count == 0 || code + 4 > end) return false;
    start = size_t(code);
    length = size_t((end - code) & ~uint64_t(3));
    return true;
}

bool CodeFuzz_Mutate(uint8_t* data, size_t size, uint32_t seed, int words)
{
    size_t start = 0, length = 0;
    if (!CodeFuzz_CodeSpan(data, size, start, length)) return false;
    WordRandom random{seed * 2654435761ull + 1};
    const uint32_t count = uint32_t(length / 4);
    for (int i = 0; i < words; ++i)
    {
        uint8_t* at = data + start + 4 * random.Below(count);
        uint32_t word = LoadWord(at);
        switch (random.Below(6))
        {
        case 0: // any word
            word = random.Next();
            break;
        case 1: // the operand types
            word ^= (random.Below(255) + 1) << 16;
            break;
        case 2: // the handler
            word = (word & ~(0x1Fu << 24)) | (random.Below(32) << 24);
            break;
        case 3: // the low half: counts, scopes, displacements, modes
            word ^= random.Below(0x10000);
            break;
        case 4: // another word of the code
            word = LoadWord(data + start + 4 * random.Below(count));
            break;
        default: // the break mark, or one bit
            word = random.Below(2) ? (word | 0xFF000000u) : word ^ (1u << random.Below(32));
            break;
        }
        std::memcpy(at, &word, 4);
    }
    return true;
}

std::vector<uint8_t> CodeFuzz_Sample(const std::string& source, std::string& error)
{
    std::vector<uint8_t> bytes;
    const std::string folder = source + "/Tools/Packer/samples/bytecode";
    if (!WadFuzz_PackDescription(folder + "/game.json", folder, bytes, error)) bytes.clear();
    return bytes;
}

CodeFuzzOutcome CodeFuzz_Run(const uint8_t* data, size_t size, bool debugLoop, int64_t instructions)
{
    ScopedOverride<bool> loop(g_fVMDebugLoop, debugLoop);
    ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + instructions);
    // A huge array or buffer the code asks for is refused at once.
    ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, uint64_t(64) << 20);
    ScopedOverride<bool> errors(Code_Error_Occured, false);
    if (!WadFuzz_World(data, size)) return CodeFuzzOutcome::NotStarted;
    return Code_Error_Occured ? CodeFuzzOutcome::Stopped : CodeFuzzOutcome::Ended;
}
