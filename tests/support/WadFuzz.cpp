// The one-input entry of the data-file fuzzing.
#include "support/WadFuzz.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Sprites.h"
#include "support/WadTestReaders.h"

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
        Pack_EmptyFunctions(file);
        Pack_RawChunk(file, "DAFL", {});
        Pack_RawChunk(file, "STAT", {1, 2, 3, 4});
        seeds.push_back(file.Build());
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
    return seeds;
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
    bool ok;
    {
        TestChunkReaders readers;
        ok = GetResolution(copy.get(), size);
        ok = ok && LoadGameData(copy.get(), size);
        if (!ok && LoadGameData_Error()[0] == '\0') std::abort();
        // The tables point into the copy, which goes now.
        Sprite_Init();
        Texture_FreePages();
    }
    init_csol = savedInit;
    dbg_csol = savedDebug;
    rel_csol = savedRelease;
    return ok;
}
