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
