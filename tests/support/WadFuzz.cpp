// The one-input entry of the data-file fuzzing.
#include "support/WadFuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM.h"
#include "Files/Function/Function_Families.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/Run/GameData.h"
#include "Files/Support/DLL.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Sequences.h"
#include "Tools/Packer/Sprites.h"
#include "support/GameDataTeardown.h"
#include "support/FakeCompiledCode.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/WordRandom.h"

namespace
{
constexpr int64_t kWorldInstructionLimit = 100000;
constexpr uint64_t kWorldBlockLimit = uint64_t(64) << 20;
} // namespace

std::vector<std::vector<uint8_t>> WadFuzz_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int version : {8, 12, 17})
    {
        PackFile file;
        PackHeader header;
        header.version = version;
        header.config = "Default";
        header.roomOrder = {0, 2, 1};
        Pack_Header(file, header);
        PackOptions options;
        options.legacyLayout = version < 12;
        options.constants = {{"@@SleepMargin", "1"}, {"@@DrawColour", "0xFF00"}, {"VersionMajor", "3"}};
        Pack_Options(file, options);
        Pack_Scripts(file, {PackScript{"ksc_Script_a", 1}, std::nullopt, PackScript{"ksc_Script_b", 0}});
        Pack_GlobalScripts(file, {1, 0});
        Pack_GameEndScripts(file, {2});
        // Extensions: a package with a library file (never opened while fuzzing), an empty file
        // slot, a runner package and an empty package slot.
        PackExtensionFunction add{"ext_add", "f_add", 0, 12, kPackExtensionReal, {2, 2}};
        PackExtensionFunction text{"ext_text", "f_22", 3, 11, kPackExtensionText, {1}};
        PackExtensionFile library{"native.so", 1, "ext_add", "ext_text", {add, text}};
        PackExtensionPackage package{"pkg", "extensions", "Pkg", {library, std::nullopt}};
        PackExtensionPackage runner{"runner", "QuixalGames", std::nullopt, {library}};
        Pack_Extensions(file, {package, std::nullopt, runner});
        Pack_EmptyFunctions(file);
        Pack_RawChunk(file, "DAFL", {});
        Pack_RawChunk(file, "STAT", {1, 2, 3, 4});
        seeds.push_back(file.Build());
    }
    for (int version : {8, 17})
    {
        // The code tables, in the older and the newer layout: names and reference words live in
        // an ignored chunk; the tables point into it once the layout is known.
        PackFile file;
        PackHeader header;
        header.version = version;
        Pack_Header(file, header);
        const bool newer = version > 14;
        Pack_RawChunk(file, "CODE", std::vector<uint8_t>(8));
        Pack_RawChunk(file, "VARI", std::vector<uint8_t>(newer ? 32 : 36));
        Pack_RawChunk(file, "FUNC", std::vector<uint8_t>(newer ? 20 : 12));
        const char names[] = "speed\0\0\0buffer_create\0\0\0";
        std::vector<uint8_t> data(48 + sizeof names - 1);
        std::memcpy(data.data() + 48, names, sizeof names - 1);
        Pack_RawChunk(file, "DAFL", data);
        std::vector<uint8_t> bytes = file.Build();
        const uint32_t at = static_cast<uint32_t>(Pack_FindChunk(bytes, "DAFL"));
        const uint32_t code = static_cast<uint32_t>(Pack_FindChunk(bytes, "CODE"));
        const uint32_t vari = static_cast<uint32_t>(Pack_FindChunk(bytes, "VARI"));
        const uint32_t func = static_cast<uint32_t>(Pack_FindChunk(bytes, "FUNC"));
        // DAFL: a code entry {name 0, length 8, code: old compare, then a reference pair} at 0,
        // variable references at 16 and 24, a function reference at 32, the texts at 48 and 56.
        const uint32_t dataWords[] = {0, 8, 19u << 24, 0, 0, 0xA0000008u, 0, 0x12345678u, 0, 0, 0, 0};
        for (uint32_t i = 0; i < 12; ++i)
            Pack_PokeU32(bytes, at + 4 * i, dataWords[i]);
        if (newer)
        {
            Pack_PokeU32(bytes, at + 12, 8); // the code sits 8 bytes after the entry's offset field
            Pack_PokeU32(bytes, at + 16, 0);
        }
        Pack_PokeU32(bytes, code, 1);
        Pack_PokeU32(bytes, code + 4, at);
        const uint32_t variEntry = newer ? vari + 12 : vari;
        if (newer) Pack_PokeU32(bytes, vari + 4, 1);
        Pack_PokeU32(bytes, variEntry, at + 48);
        if (newer)
        {
            Pack_PokeU32(bytes, variEntry + 4, uint32_t(-1));
            Pack_PokeU32(bytes, variEntry + 8, 3);
            Pack_PokeU32(bytes, variEntry + 12, 2);
            Pack_PokeU32(bytes, variEntry + 16, at + 16);
        }
        else
        {
            Pack_PokeU32(bytes, variEntry + 4, 2);
            Pack_PokeU32(bytes, variEntry + 8, at + 16);
            for (uint32_t k = 1; k < 3; ++k)
                Pack_PokeU32(bytes, vari + 12 * k, at + 48);
        }
        const uint32_t funcEntry = newer ? func + 4 : func;
        if (newer) Pack_PokeU32(bytes, func, 1);
        Pack_PokeU32(bytes, funcEntry, at + 56);
        Pack_PokeU32(bytes, funcEntry + 4, 1);
        Pack_PokeU32(bytes, funcEntry + 8, newer ? at + 36 : at + 32);
        seeds.push_back(bytes);
    }
    {
        // Sprites with their page entries and pages.
        PackFile file;
        Pack_Header(file, PackHeader{});
        PackSprite a, b;
        a.name = "spr_a";
        a.frames = {PackImage{3, 2, {0xFF000000u, 0, 0, 0, 0xFF000000u, 0}},
                    PackImage{3, 2, std::vector<uint32_t>(6)}};
        b.name = "spr_b";
        b.frames = {PackImage{1, 1, {0xFF000000u}}};
        b.sharedMask = true;
        b.playbackSpeed = 10.0f;
        Pack_Sprites(file, {a, std::nullopt, b});
        seeds.push_back(file.Build());
    }
    {
        // Sequences before their curves, with what a description cannot say: a link cycle, an
        // unknown model with a curve resource and sub-tracks, tags and resources of other kinds.
        PackFile file;
        Pack_Header(file, PackHeader{});
        PackSequence sequence;
        sequence.name = "raw";
        PackTrack a, b, unknown, inside;
        a.model = b.model = inside.model = "RealTrack";
        a.tags = {{0, 1}, {7, 0}};
        b.tags = {{0, 0}};
        PackKey key;
        key.embedded = PackCurve{std::nullopt, {PackCurveChannel{std::nullopt, 1, -3, {{0, 0}, {1, 1}}}}};
        a.keyframes = {PackKeyframe{0, 2, true, false, {key}}};
        unknown.model = "MysteryTrack";
        PackTrackResource other;
        other.type = "Other";
        unknown.resources = {PackTrackResource{}, other};
        inside.keyframes = {PackKeyframe{3, 1, false, true, {key}}};
        unknown.tracks = {inside};
        sequence.tracks = {a, b, unknown};
        sequence.events = {{12, std::string("x")}, {-1, std::nullopt}};
        Pack_Sequences(file, {sequence, std::nullopt});
        Pack_AnimCurves(file, {PackCurve{std::string("c"), {PackCurveChannel{}}}});
        seeds.push_back(file.Build());
    }
    return seeds;
}

bool WadFuzz_WriteFrames(const std::string& folder, std::string& error)
{
    // Opaque, half-transparent and clear pixels, so bounding boxes and masks have edges.
    const uint32_t o = 0xFF2040C0u, h = 0x80FFFFFFu, c = 0;
    const struct
    {
        const char* name;
        PackImage image;
    } frames[] = {
        {"frame_a.png", PackImage{4, 4, {c, o, o, c, o, o, o, o, o, h, h, o, c, o, o, c}}},
        {"frame_b.png", PackImage{4, 4, {o, c, c, c, c, o, c, c, c, c, h, c, c, c, c, o}}},
    };
    // A skeleton sprite's texts: one region on frame_a.png and a bounding box, one animation.
    const char* const texts[][2] = {
        {"skeleton.atlas",
         R"({"pages": [{"file": "frame_a.png", "width": 4, "height": 4, "regions": [{"name": "r"}]}]})"},
        {"skeleton.json",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "r"},
             {"name": "b", "bone": "root", "attachment": "box"}],
             "skins": [{"name": "default", "attachments": {"s": {"r": {"type": "region"}},
               "b": {"box": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4]}}}}],
             "animations": [{"name": "a", "duration": 1,
               "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}]}]})"},
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& frame : frames)
    {
        const std::vector<uint8_t> png = Pack_EncodePng(frame.image);
        files.emplace_back(frame.name, std::string(png.begin(), png.end()));
    }
    for (const auto& text : texts)
        files.emplace_back(text[0], text[1]);
    for (const auto& [name, bytes] : files)
    {
        const std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

bool WadFuzz_PackDescription(const std::string& path, const std::string& frames, std::vector<uint8_t>& out,
                             std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    const std::string json = text.str();
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error, frames))
    {
        error = path + ": " + error;
        return false;
    }
    out = file.Build();
    return true;
}

namespace
{
struct ChunkAt
{
    char tag[4];
    uint64_t at; // the chunk's tag
    uint32_t length;
};

std::vector<ChunkAt> WalkChunks(const uint8_t* data, size_t size)
{
    std::vector<ChunkAt> chunks;
    for (uint64_t at = 8; at + 8 <= size;)
    {
        ChunkAt chunk;
        std::memcpy(chunk.tag, data + at, 4);
        chunk.at = at;
        std::memcpy(&chunk.length, data + at + 4, 4);
        if (chunk.length > size - at - 8) break;
        chunks.push_back(chunk);
        at += 8 + uint64_t(chunk.length);
    }
    return chunks;
}

const ChunkAt* FindChunk(const std::vector<ChunkAt>& chunks, const char* tag)
{
    for (const ChunkAt& chunk : chunks)
        if (std::memcmp(chunk.tag, tag, 4) == 0) return &chunk;
    return nullptr;
}

uint32_t WordAt(const uint8_t* data, size_t size, uint64_t at)
{
    uint32_t word = 0;
    if (at + 4 <= size) std::memcpy(&word, data + at, 4);
    return word;
}

void PutWord(uint8_t* data, size_t size, uint64_t at, uint32_t word)
{
    if (at + 4 <= size) std::memcpy(data + at, &word, 4);
}

// What the chains aim at: the CODE chunk's offset table and the entries it names.
struct CodeTargets
{
    uint64_t table = 0; // file offset of the first offset word
    uint32_t count = 0;
};

CodeTargets CodeTableOf(const uint8_t* data, size_t size, const std::vector<ChunkAt>& chunks)
{
    CodeTargets targets;
    const ChunkAt* code = FindChunk(chunks, "CODE");
    if (!code || code->length < 8) return targets;
    const uint32_t count = WordAt(data, size, code->at + 8);
    targets.table = code->at + 12;
    targets.count = std::min<uint32_t>(count, (code->length - 4) / 4);
    return targets;
}

// A word a chain starts at: an offset-table word, a word of an entry's header, or any word.
uint64_t ChainTarget(const uint8_t* data, size_t size, const CodeTargets& code, WordRandom& random)
{
    const uint32_t pick = random.Below(4);
    if (code.count > 0 && pick < 2) return code.table + 4ull * random.Below(code.count);
    if (code.count > 0 && pick == 2)
        return uint64_t(WordAt(data, size, code.table + 4ull * random.Below(code.count))) +
               4 * random.Below(5);
    return 4ull * random.Below(uint32_t(size / 4));
}

// Bends one offset-table word.
bool BendTableWord(uint8_t* data, size_t size, const CodeTargets& code, WordRandom& random)
{
    if (code.count == 0) return false;
    const uint64_t at = code.table + 4ull * random.Below(code.count);
    uint32_t word = WordAt(data, size, at);
    switch (random.Below(4))
    {
    case 0: // another entry
        word = WordAt(data, size, code.table + 4ull * random.Below(code.count));
        break;
    case 1: // a few words off
        word += 4 * (random.Below(11) - 5);
        break;
    case 2: // anywhere in the file
        word = random.Below(uint32_t(size));
        break;
    default: // past it
        word = uint32_t(size) - random.Below(24);
        break;
    }
    PutWord(data, size, at, word);
    return true;
}

// The name offsets, kinds and ids of the first chunk tagged `tag` (VARI or FUNC) in `layout`.
struct ChainName
{
    uint32_t name, kind, id;
};
std::vector<ChainName> NamesOf(const uint8_t* data, size_t size, const std::vector<ChunkAt>& chunks,
                               const char* tag, bool newer)
{
    std::vector<ChainName> names;
    const ChunkAt* chunk = FindChunk(chunks, tag);
    if (!chunk) return names;
    const bool vari = tag[0] == 'V';
    const uint64_t first = vari ? (newer ? 12 : 0) : (newer ? 4 : 0);
    const uint64_t step = vari && newer ? 20 : 12;
    for (uint64_t at = first; at + step <= chunk->length && names.size() < 64; at += step)
    {
        const uint64_t entry = chunk->at + 8 + at;
        const uint32_t name = WordAt(data, size, entry);
        if (name == 0) break;
        const bool withKind = vari && newer;
        names.push_back({name, withKind ? WordAt(data, size, entry + 4) : 0u,
                         withKind ? WordAt(data, size, entry + 8) : 0u});
    }
    return names;
}

// Adds a VARI or FUNC chunk of one to three chains after chunk `after` (or at the end), the
// offsets of what follows it shifted by its size.
size_t AddChainChunk(uint8_t* data, size_t size, size_t maxSize, const std::vector<ChunkAt>& chunks,
                     WordRandom& random)
{
    const ChunkAt* header = FindChunk(chunks, "GEN8");
    const bool newer = header && header->length > 1 && data[header->at + 9] > 14;
    const bool vari = random.Below(2) == 0;
    const char* tag = vari ? "VARI" : "FUNC";
    std::vector<ChainName> names = NamesOf(data, size, chunks, tag, newer);
    if (names.empty()) names = NamesOf(data, size, chunks, vari ? "FUNC" : "VARI", newer);
    if (names.empty()) return 0;
    const uint32_t entries = 1 + random.Below(3);
    const uint32_t entryBytes = vari && newer ? 20 : 12;
    const uint32_t head = vari ? (newer ? 12 : 0) : (newer ? 4 : 0);
    const uint32_t tail = !vari && newer ? 4 : 0; // no local names
    uint32_t length = head + entries * entryBytes + tail;
    if (vari && length < 32) length = 32;
    const uint64_t grown = size + 8 + length;
    if (grown > maxSize || grown > UINT32_MAX) return 0;

    // Where it goes: after a chunk other than the header (the header must stay first), or last.
    const uint64_t insertAt =
        chunks.size() > 1 ? chunks[1 + random.Below(uint32_t(chunks.size() - 1))].at : uint64_t(size);
    const uint64_t place = random.Below(3) == 0 ? size : insertAt;
    const uint32_t delta = 8 + length;
    // Shift every payload word that is an offset at or past the insertion (a guess: counts and
    // other words in that range move too, which is damage of its own).
    for (const ChunkAt& chunk : chunks)
        for (uint64_t at = chunk.at + 8; at + 4 <= chunk.at + 8 + chunk.length; at += 4)
        {
            const uint32_t word = WordAt(data, size, at);
            if (word >= place && word <= size) PutWord(data, size, at, word + delta);
        }
    std::memmove(data + place + delta, data + place, size - place);
    std::memset(data + place, 0, delta);
    std::memcpy(data + place, tag, 4);
    std::memcpy(data + place + 4, &length, 4);
    const size_t newSize = size_t(grown);
    PutWord(data, newSize, 4, uint32_t(newSize - 8));

    const std::vector<ChunkAt> moved = WalkChunks(data, newSize);
    const CodeTargets code = CodeTableOf(data, newSize, moved);
    const uint64_t payload = place + 8;
    // The newer VARI's counts as the file's own VARI gives them (the chunk sizes the tables again).
    if (const ChunkAt* own = FindChunk(moved, "VARI");
        vari && newer && own && own->at != place && own->length >= 12)
        for (uint32_t i = 0; i < 3; ++i)
            PutWord(data, newSize, payload + 4 * i, WordAt(data, newSize, own->at + 8 + 4 * i));
    if (!vari && newer) PutWord(data, newSize, payload, entries);
    for (uint32_t i = 0; i < entries; ++i)
    {
        const ChainName& name = names[random.Below(uint32_t(names.size()))];
        const uint64_t entry = payload + head + uint64_t(i) * entryBytes;
        const uint32_t wordAt = vari || !newer ? 4 : 0; // the reference word's distance from the reference
        const uint32_t count = 1 + random.Below(random.Below(4) == 0 ? 3 : 1);
        const uint32_t first = uint32_t(ChainTarget(data, newSize, code, random) - wordAt);
        uint32_t nameWord = name.name;
        if (name.name >= place && name.name <= size) nameWord += delta;
        PutWord(data, newSize, entry, nameWord);
        if (vari && newer)
        {
            PutWord(data, newSize, entry + 4, name.kind);
            PutWord(data, newSize, entry + 8, random.Below(2) ? name.id : random.Below(200));
            PutWord(data, newSize, entry + 12, count);
            PutWord(data, newSize, entry + 16, first);
        }
        else
        {
            PutWord(data, newSize, entry + 4, count);
            PutWord(data, newSize, entry + 8, first);
        }
    }
    return newSize;
}
} // namespace

size_t WadFuzz_MutateChains(uint8_t* data, size_t size, size_t maxSize, uint32_t seed)
{
    WordRandom random = SeededRandom(seed);
    if (size < 16) return 0;
    const std::vector<ChunkAt> chunks = WalkChunks(data, size);
    const CodeTargets code = CodeTableOf(data, size, chunks);
    if (code.count == 0) return 0;
    if (random.Below(3) == 0) return BendTableWord(data, size, code, random) ? size : 0;
    const size_t grown = AddChainChunk(data, size, maxSize, chunks, random);
    if (grown) return grown;
    return BendTableWord(data, size, code, random) ? size : 0;
}

SLLVMVars* FuzzCompiledCode()
{
    struct Table
    {
        std::vector<std::string> names;
        std::vector<CompiledCodeEntry> rows;
    };
    static const Table table = []
    {
        Table made;
        const SLLVMVars* fake = FakeCompiledCode();
        made.rows.assign(fake->pKSCFuncs, fake->pKSCFuncs + fake->nCodeEntries);
        for (int row = kFakeCodeRows; row < kFuzzCodeRows; ++row)
            made.names.push_back("ksc_Script_row" + std::to_string(row));
        for (const std::string& name : made.names)
            made.rows.push_back(CompiledCodeEntry{
                name.c_str(),
                [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; },
                nullptr});
        return made;
    }();
    static SLLVMVars record;
    record = *FakeCompiledCode();
    record.nCodeEntries = kFuzzCodeRows;
    record.pKSCFuncs = const_cast<CompiledCodeEntry*>(table.rows.data());
    return &record;
}

namespace
{
// The end of a game a refused block brings, thrown by the world's hook.
struct WadFuzzGameEnded
{
};
} // namespace

bool WadFuzz_World(const uint8_t* data, size_t size, int frames, WadFuzzLook* look)
{
    tagIConsole* const savedInit = init_csol;
    init_csol = &g_dummyConsole;
    // A runtime error that no script catches ends the process, as the runner does by design (a
    // damaged physics shape, say): the world runs with errors suppressed, each call going on with
    // its fallback, so the fuzzing goes on past them.
    const bool savedSuppress = g_fSuppressErrors;
    const bool suppress = !(look && look->errorsRaise);
    g_fSuppressErrors = suppress;
    bool running = false;
    {
        // A mutated file never opens a native library. Runtime errors (an extension's initialiser
        // the file names but does not list) only stop the game, as they would end the process.
        ScopedOverride<bool> noLibraries(g_DLLHooks.loadsDisabled, true);
        ScopedOverride<bool> noErrors(g_fSuppressErrors, suppress);
        // Damaged bytecode can run forever (a branch to itself, a catch that raises before it
        // unhooks its try and so catches its own error again): without a caller's own limit the
        // world stops its code at 100,000 instructions, which no seed comes near. And an index
        // made huge asks for an array of millions of elements, which every collection then
        // walks: a block past 64 MiB is refused at once, as the bytecode fuzzing does.
        ScopedOverride<int64_t> limit(
            g_VMInstructionLimit, g_VMInstructionLimit > 0 ? g_VMInstructionLimit : kWorldInstructionLimit);
        ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, std::min(g_MemoryBlockLimit, kWorldBlockLimit));
        // With errors suppressed a refused block ends the game: here that ends the run's start
        // or frames, and the world is ended as after any other run.
        ScopedOverride<void (*)(const char*, bool)> ended(g_MemoryHooks.outOfMemory, [](const char*, bool)
                                                          { throw WadFuzzGameEnded{}; });
        // The generator is process state that a game start does not reseed.
        InitRandom(0);
        RunnerHarness runner(*FuzzCompiledCode());
        try
        {
            running = runner.Start(std::vector<uint8_t>(data, data + size));
            std::optional<ScopedOverride<uint64_t>> refusing;
            if (look && look->frameBlockLimit) refusing.emplace(g_MemoryBlockLimit, look->frameBlockLimit);
            if (running) runner.Frames(frames);
        }
        catch (const WadFuzzGameEnded&)
        {
            runner.debug.text += "(the game ended: out of memory)\n";
        }
        if (look)
        {
            if (running && look->afterFrames) look->afterFrames();
            runner.End();
            look->console = runner.debug.text;
        }
    }
    g_fSuppressErrors = savedSuppress;
    init_csol = savedInit;
    return running;
}

bool WadFuzz_One(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read one byte past the end is caught by the address sanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(copy.get(), data, size);

    tagIConsole* const savedInit = init_csol;
    tagIConsole* const savedDebug = dbg_csol;
    tagIConsole* const savedRelease = rel_csol;
    init_csol = &g_dummyConsole;
    dbg_csol = &g_dummyConsole;
    rel_csol = &g_dummyConsole;
    g_pCompiledCodeRecord = FuzzCompiledCode();
    const bool registered = g_KSCFunctionsRegistered;
    bool ok = GetResolution(copy.get(), size);
    ok = ok && LoadGameData(copy.get(), size);
    if (!ok && LoadGameData_Error()[0] == '\0') std::abort();
    // Everything the load made points into the copy, which goes now.
    GameData_FreeLoad();
    // The built-in families the pre-scan registered go too, with the pads and the gamepad mappings
    // their registration makes, as a game's end empties the table and quits the pads: a refused
    // file otherwise left them to the next input.
    if (!registered && g_KSCFunctionsRegistered)
    {
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        GamepadQuitM();
        GamepadMapping_FreeDatabase();
    }
    g_pCompiledCodeRecord = nullptr;
    init_csol = savedInit;
    dbg_csol = savedDebug;
    rel_csol = savedRelease;
    return ok;
}
