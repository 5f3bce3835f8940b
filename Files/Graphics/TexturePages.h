#pragma once
// Texture pages of the data file: "TPAG" lists the page entries that locate images on the pages,
// "TXTR" lists the page blobs. Page entries are read and patched in place in the file.
//
// "TPAG" payload: a count, then that many absolute offsets of 22-byte page entries.
// "TXTR" payload: a count, then that many absolute offsets of texture records: flags and blob
// offset, or (newer layout, g_isTarn) flags, mip-level count and blob offset. Flags bit 0: the
// page may be scaled down by the global texture scale.
#include <cstdint>
#include <vector>

#include "Files/Support/WadReader.h"

// One image on a texture page: eleven signed 16-bit fields, read in place from the data file.
struct QXTPageEntry
{
    int16_t x, y;                            // top-left on the page, page pixels
    int16_t width, height;                   // size on the page
    int16_t xOffset, yOffset;                // where the trimmed image sits in the untrimmed one
    int16_t targetWidth, targetHeight;       // size the trimmed image is drawn at
    int16_t untrimmedWidth, untrimmedHeight; // size before trimming
    int16_t texturePage;                     // texture-table index (the file's page number until
                                             // the pages are loaded)
};
static_assert(sizeof(QXTPageEntry) == 22 && alignof(QXTPageEntry) == 2, "page entries are read in place");

// The texture-table index of each data-file page, in file order (g_NumQXTextures entries).
extern std::vector<int32_t> g_QXTextures;
extern int32_t g_NumQXTextures;

// The page entry at file offset `offset`, in place in the file, or null for offset 0. A fault
// (recorded on the reader, false returned) when the 22 bytes do not lie inside the file or the
// offset is odd (the fields are 16-bit).
bool TPageEntry_At(WadReader& wad, uint64_t offset, QXTPageEntry*& out);

// "TPAG": checks the count and every entry; a bad entry fails naming its record.
bool TPageEntries_Load(WadReader& wad, const WadChunk& chunk);
// "TXTR": frees the pages of an earlier load, makes one texture-table entry per record
// (GR_Texture_Create with the blob and min(chunk length, file end - blob offset) bytes, flags
// bit 0), with g_isTarn a non-zero mip-level count sets flag 0x10 and the level count; then
// replaces the page number of every entry of the file's "TPAG" chunk by the low 16 bits of its
// table index ("what!!!!\n" on the debug console for a number outside the pages, which stays).
// A bad record fails the load naming it.
bool Texture_Load(WadReader& wad, const WadChunk& chunk);
// Frees the data-file pages and empties g_QXTextures.
void Texture_FreePages();
