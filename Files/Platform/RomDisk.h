#pragma once
// The built-in image disk: a read-only directory of images linked into the program, from
// which the engine makes its default textures. Little-endian layout, read in place:
//   offset 0: entry count (i32);
//   offset 4: per entry the size in bytes (i32), then the offset from the disk's start (i32);
//   the entries' bytes follow the directory at their offsets.
// Entries: 0-14 64 x 64 "RAW " images (0 blank, 1-14 the particle shapes), 15 the 256 x 128
// "RAW " debug font, 16 the PNG mouse cursor. A "RAW " image is "RAW ", width (u32),
// height (u32), 0 (u32), then width x height RGBA pixels, top row first.
#include <cstdint>

struct Texture;

// The disk made at build time from Files/Platform/RomDisk/; static storage, never freed.
extern const uint8_t g_RomDisk[];
extern const uint32_t g_RomDiskSize; // bytes of g_RomDisk: directory and entries

class RomDisk
{
public:
    static const uint8_t* ms_pRomDiskBase;
    // Bytes the disk occupies from its start: the count word, the directory and every entry
    // (0 when the count is 0 or less).
    static int64_t ms_nRomDiskSize;

    // Records `disk` (borrowed; must outlive every use). Called first in engine start-up.
    static void Init(const void* disk);
    // Address of entry n's bytes inside the disk, or null when n is not a valid entry.
    static const void* Load(int n);
    // Size of entry n in bytes, or 0 when n is not a valid entry.
    static int Size(int n);
    // A texture over entry n's image (not uploaded until used, not scaled); past the entries, an
    // empty texture (size 0). The caller frees it with Graphics::FreeTexture.
    static Texture* LoadTexture(int n);
    // True when `address` lies inside the disk (directory included).
    static bool MemoryInRomDisk(const void* address);
};
