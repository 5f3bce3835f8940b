#pragma once
// Texture pages of the data file: "TXTR" lists the page blobs, "TPAG" the page entries that
// locate images on the pages, "EMBI" names page entries of images the runtime itself needs, and
// "TGIN" groups pages with the sprites, skeleton sprites, fonts and tilesets that use them.
// Page entries are read and patched in place in the file. Everything is loaded once with the data
// file and lives until the next load (TexturePages_Init). Main thread only.
//
// "TPAG" payload: a count, then that many absolute offsets of 22-byte page entries.
// "TXTR" payload: a count, then that many absolute offsets of texture records: flags and blob
// offset, or (newer layout, g_isTarn) flags, mip-level count and blob offset. Flags bit 0: the
// page may be scaled down by the global texture scale.
// "EMBI" payload: version 1, a count, then count pairs (name offset, page-entry offset).
// "TGIN" payload: version 0 or 1, a count, then count offsets of group records: the name's
// offset, then the offsets of five lists (a count and that many 32-bit values each): the group's
// page numbers, sprites, skeleton sprites, fonts and tilesets.
#include <cstdint>
#include <memory>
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

// An image the runtime finds by name (particle shapes): both point into the data file.
struct EmbeddedImage
{
    const char* name;
    QXTPageEntry* entry; // null for offset 0
};
extern std::vector<EmbeddedImage> g_EmbeddedImages;
extern int32_t g_NumEmbeddedImages;

// A texture group: its pages (texture-table indices once remapped; the file's page numbers come
// first, then the atlas pages of its skeleton sprites), and the resources that use them.
struct TextureGroupInfo
{
    const char* name = nullptr; // in the data file
    int32_t filePageCount = 0;  // how many entries of `textures` came from the file
    std::vector<int32_t> textures;
    std::vector<int32_t> sprites;
    std::vector<int32_t> skeletonSprites;
    std::vector<int32_t> fonts;
    std::vector<int32_t> tilesets;
};
extern std::vector<TextureGroupInfo> g_TextureGroupInfo;
extern int32_t g_NumTextureGroupInfo;

// The sprite module's part of the texture groups, which the run installs: appends to `textures`
// the atlas textures of sprite `sprite` when it is a skeleton sprite loaded with skeleton data,
// and nothing for any other. The default knows no sprite.
struct TexturePageHooks
{
    void (*addSkeletonAtlasPages)(int32_t sprite, std::vector<int32_t>& textures);

    static TexturePageHooks Default();
};
extern TexturePageHooks g_TexturePageHooks;

// The page entry at file offset `offset`, in place in the file, or null for offset 0. A fault
// (recorded on the reader, false returned) when the 22 bytes do not lie inside the file or the
// offset is odd (the fields are 16-bit).
bool TPageEntry_At(WadReader& wad, uint64_t offset, QXTPageEntry*& out);
// Whether `entry` is one of the loaded "TPAG" or "EMBI" entries.
bool TPageEntry_IsFileEntry(const QXTPageEntry* entry);
class CBitmap32;
// The entry's image read back from its page into a new bitmap of the untrimmed size divided by
// the entry's scale s = target width / page width (at least 1): transparent around the trimmed
// region, which sits at the trim offsets / s. `scale` receives s. Null when the page's pixels
// cannot be read.
std::unique_ptr<CBitmap32> TPageEntry_ReadBitmap(const QXTPageEntry& entry, int32_t* scale);

// "TPAG": checks the count and every entry, and knows them as file entries; a bad entry fails
// naming its record.
bool TPageEntries_Load(WadReader& wad, const WadChunk& chunk);
// "TXTR": frees the pages of an earlier load, makes one texture-table entry per record
// (GR_Texture_Create with the blob and min(chunk length, file end - blob offset) bytes, flags
// bit 0); with g_isTarn a non-zero mip-level count sets the texture's flag 0x10 and its level
// count. Then replaces the page number of every entry of the file's "TPAG" chunk by the low 16
// bits of its table index ("what!!!!\n" on the debug console for a number outside the pages,
// which stays), and remaps the texture groups when "TGIN" has been read. A bad record fails the
// load naming it, as does a page whose image is larger than the device's largest texture.
bool Texture_Load(WadReader& wad, const WadChunk& chunk);
// Frees the data-file pages and empties g_QXTextures.
void Texture_FreePages();
// "EMBI": a version other than 1 prints one line and sets nothing (the load goes on); damage
// (counts, offsets, texts, entries outside the file) fails the load naming the chunk.
bool EmbeddedImages_Load(WadReader& wad, const WadChunk& chunk);
// "TGIN": a version above 1 prints one line and sets nothing; damage fails the load naming the
// chunk. Skeleton sprites already loaded add their atlas pages. The page numbers are remapped
// when "TXTR" has been read, else once it is.
bool TextureGroupInfo_Load(WadReader& wad, const WadChunk& chunk);
// Replaces each group's file page numbers 0..g_NumQXTextures-1 by their table indices (others
// stay); the atlas pages are table indices already. Done once per load.
void TextureGroupInfo_RemapIndices();
// Everything of an earlier data file goes: its pages, the known file entries, the embedded
// images and the texture groups.
void TexturePages_Init();

// The first embedded image whose name contains `name` (partial) or equals it; null for none or
// a null name.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial);
// The first group named exactly `name`, or null.
const TextureGroupInfo* TextureGroupInfo_Find(const char* name);
// The first group whose texture list holds table index `index`, or null.
const TextureGroupInfo* TextureGroupInfo_FindTex(int32_t index);
