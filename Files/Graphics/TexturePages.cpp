// The "TPAG", "TXTR", "EMBI" and "TGIN" chunks, and the embedded-image and texture-group look-ups.
#include "Files/Graphics/TexturePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

// Chunk loaders turn the file's page, image and group records into tables, and references to file
// pages are rewritten into texture-table indices. TexturePages_Init clears the state before a
// load. Texture_Load and TextureGroupInfo_Load may then run in either order, because whichever
// finishes second remaps the groups. Page entries are used in place inside the file's memory,
// which must therefore stay alive and writable. The look-ups at the end scan the tables in file
// order and return the first match.
std::vector<int32_t> g_QXTextures;
int32_t g_NumQXTextures = 0;
std::vector<EmbeddedImage> g_EmbeddedImages;
int32_t g_NumEmbeddedImages = 0;
std::vector<TextureGroupInfo> g_TextureGroupInfo;
int32_t g_NumTextureGroupInfo = 0;

TexturePageHooks TexturePageHooks::Default()
{
    // An empty callable instead of a null one, so that TextureGroupInfo_Load can call the hook
    // without testing it.
    return {[](int32_t, std::vector<int32_t>&) {}};
}
TexturePageHooks g_TexturePageHooks = TexturePageHooks::Default();

namespace
{
// "TPAG" and "EMBI" entries of the loaded file, which script numbers may name.
std::unordered_set<const QXTPageEntry*> g_fileEntries;
// Whether this load has read "TXTR", read "TGIN", and remapped the groups.
bool g_pagesLoaded = false;
// These flags let either chunk come first: RemapGroupsWhenReady acts only once pages and groups
// are both in, and only if the groups still hold file page numbers.
bool g_groupsLoaded = false;
bool g_groupsRemapped = false;

// Replaces the page number of every entry of the file's first "TPAG" chunk by its table index.
// The chunk may come after this one, so it is found by its own walk over the container; its
// entries are checked again here (its loader fails the load on a bad one, if it has not yet).
void RemapPageEntries(const WadReader& file)
{
    // A separate reader keeps the walk's position and any failure away from the caller's reader,
    // so a bad entry found here does not by itself fail the load.
    WadReader walk(file.base, file.length);
    uint64_t position = 8;
    WadChunk chunk;
    while (Wad_NextChunk(walk, position, chunk))
    {
        if (std::memcmp(chunk.tag, "TPAG", 4) != 0 || chunk.length == 0) continue;
        uint32_t count = 0;
        if (!walk.U32(chunk, 0, count) || !walk.CountFits(chunk, count, 4, 4)) return;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t offset = 0;
            QXTPageEntry* entry = nullptr;
            if (!walk.U32(chunk, 4 + 4ull * i, offset) || !TPageEntry_At(walk, offset, entry)) return;
            if (!entry) continue;
            const int16_t page = entry->texturePage;
            // With g_QXTextures holding 5, 6 and 9, page 2 becomes 9. The entry is overwritten in
            // the file's memory, so a second pass would take that 9 for a page number.
            if (page >= 0 && page < g_NumQXTextures)
                entry->texturePage = static_cast<int16_t>(g_QXTextures[page] & 0xFFFF);
            else
                dbg_csol->Output("what!!!!\n");
        }
        // Stops after the first non-empty chunk with this tag, so later ones keep their numbers.
        return;
    }
}

// A list of the group record: a count at `offset`, then the values.
bool ReadList(WadReader& wad, uint64_t offset, std::vector<int32_t>& out)
{
    uint32_t count = 0;
    if (offset == 0) return wad.Fail("texture group list offset 0", offset);
    // The count is checked against the file's length before the resize, so a corrupt value can't
    // ask for a huge allocation. A count of 0 is valid and gives an empty list.
    if (!wad.U32(offset, count) || !wad.CountFits(count, 4, offset + 4, wad.length)) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!wad.I32(offset + 4 + 4ull * i, out[i])) return false;
    return true;
}

// Both loaders call this as their last step; the first call finds the other flag unset and does
// nothing.
void RemapGroupsWhenReady()
{
    if (g_pagesLoaded && g_groupsLoaded && !g_groupsRemapped) TextureGroupInfo_RemapIndices();
}

// A page whose blob names a size past the device's largest texture could never be uploaded: the
// file is refused. A blob not recognised stays for the texture layer to report.
bool PageFitsDevice(WadReader& wad, uint32_t blob, uint32_t length)
{
    const TextureBlobInfo page = TextureBlob_Read(wad.At(blob), length);
    if (page.kind == eTextureBlob_Unknown ||
        (page.width <= MAX_TEXTURE_SIZE && page.height <= MAX_TEXTURE_SIZE))
        return true;
    // The text is 48 characters and three 32-bit numbers take at most 11 each, so 81 plus the
    // terminator fits.
    char fault[96];
    std::snprintf(fault, sizeof fault, "page of %d x %d past the device's largest texture (%d)", page.width,
                  page.height, MAX_TEXTURE_SIZE);
    return wad.Fail(fault, blob);
}
} // namespace

bool TPageEntry_At(WadReader& wad, uint64_t offset, QXTPageEntry*& out)
{
    out = nullptr;
    // Offset 0 means "no entry": out stays null and the call succeeds unless the reader had
    // already failed, so callers must test the pointer as well as the result.
    if (offset == 0) return !wad.failed;
    // The entry is read in place through a struct with 16-bit fields, which needs an even offset.
    if (offset % 2 != 0) return wad.Fail("page entry at an odd offset", offset);
    if (!wad.Range(offset, sizeof(QXTPageEntry))) return false;
    // No copy is made: the pointer is valid only as long as the file's memory, and writes through
    // it change that memory.
    out = reinterpret_cast<QXTPageEntry*>(wad.At(offset));
    return true;
}

bool TPageEntry_IsFileEntry(const QXTPageEntry* entry)
{
    // Compares the address only and never reads the entry, so a pointer of unknown origin can be
    // tested before it is used.
    return entry && g_fileEntries.count(entry) != 0;
}

bool TPageEntries_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Holds the index of the record being read. It goes back to -1 after the loop, while a
        // failure leaves it at the record at fault.
        wad.record = i;
        uint32_t offset = 0;
        QXTPageEntry* entry = nullptr;
        if (!wad.U32(chunk, 4 + 4ull * i, offset)) return false;
        // TPageEntry_At accepts 0 as "no entry", but this table has no optional entries, so it is
        // refused beforehand.
        if (offset == 0) return wad.Fail("page entry offset 0", chunk.payload + 4 + 4ull * i);
        if (!TPageEntry_At(wad, offset, entry)) return false;
        g_fileEntries.insert(entry);
    }
    wad.record = -1;
    return true;
}

void Texture_FreePages()
{
    for (int32_t index : g_QXTextures)
        GR_Texture_Free(index);
    g_QXTextures.clear();
    g_NumQXTextures = 0;
    // Until a new set of pages is complete, groups loaded in the meantime must wait instead of
    // being remapped against an empty table.
    g_pagesLoaded = false;
}

bool Texture_Load(WadReader& wad, const WadChunk& chunk)
{
    // Pages of an earlier load go first, even if this chunk then turns out to be bad.
    Texture_FreePages();
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;

    // The longer record has a levels word between the flags and the blob offset. The blob offset
    // is the last word in both layouts, hence recordSize - 4 below.
    const uint64_t recordSize = g_isTarn ? 12 : 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0, flags = 0, levels = 0, blob = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) return false;
        if (record == 0) return wad.Fail("texture record offset 0", chunk.payload + 4 + 4ull * i);
        if (!wad.Range(record, recordSize)) return false;
        // The results of these reads can be ignored because the whole record was range-checked
        // just above.
        wad.U32(record, flags);
        if (g_isTarn) wad.U32(record + 4, levels);
        wad.U32(record + recordSize - 4, blob);
        if (blob == 0 || blob >= wad.length) return wad.Fail("texture blob outside the file", record);

        // The record stores no blob length, so this is an upper limit: the chunk's length, cut at
        // the end of the file. With a chunk of 1000 bytes and a blob 400 bytes before the end, it
        // is 400.
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(chunk.length, wad.length - blob));
        if (!PageFitsDevice(wad, blob, length)) return false;
        const int32_t index = GR_Texture_Create(wad.At(blob), length, false, (flags & 1) != 0);
        if (g_isTarn && levels != 0)
        {
            Texture* texture = GR_Texture_Get_Surface(index);
            texture->flags |= kTexFlag_MipsAsked;
            texture->levels = static_cast<int32_t>(levels);
        }
        // Recorded right after creation, so if a later record fails, Texture_FreePages can still
        // free the textures made so far.
        g_QXTextures.push_back(index);
        g_NumQXTextures = static_cast<int32_t>(g_QXTextures.size());
    }
    wad.record = -1;
    // Needs the finished page table, as an entry may name any page. The groups follow once
    // g_pagesLoaded is set.
    RemapPageEntries(wad);
    g_pagesLoaded = true;
    RemapGroupsWhenReady();
    return true;
}

bool EmbeddedImages_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t version = 0, count = 0;
    if (!wad.U32(chunk, 0, version)) return false;
    if (version != 1)
    {
        // An unknown version is not an error: the load goes on and the image table stays as it
        // was.
        dbg_csol->Output("EMBI version %u not supported: no embedded images\n", version);
        return true;
    }
    if (!wad.U32(chunk, 4, count) || !wad.CountFits(chunk, count, 8, 8)) return false;
    // Filled locally and moved into place only after the last record has been read, so a failure
    // leaves the global table and g_fileEntries unchanged.
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t name = 0, entry = 0;
        if (!wad.U32(chunk, 8 + 8ull * i, name) || !wad.U32(chunk, 12 + 8ull * i, entry)) return false;
        if (!wad.OptionalText(name, images[i].name) || !TPageEntry_At(wad, entry, images[i].entry))
            return false;
    }
    wad.record = -1;
    g_EmbeddedImages = std::move(images);
    g_NumEmbeddedImages = int32_t(g_EmbeddedImages.size());
    // Entries may be null here, since an image with entry offset 0 is accepted.
    for (const EmbeddedImage& image : g_EmbeddedImages)
        if (image.entry) g_fileEntries.insert(image.entry);
    return true;
}

bool TextureGroupInfo_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t version = 0, count = 0;
    if (!wad.U32(chunk, 0, version)) return false;
    if (version > 1)
    {
        dbg_csol->Output("TGIN version %u not supported: no texture groups\n", version);
        return true;
    }
    if (!wad.U32(chunk, 4, count) || !wad.CountFits(chunk, count, 4, 8)) return false;
    std::vector<TextureGroupInfo> groups(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        if (!wad.U32(chunk, 8 + 4ull * i, record)) return false;
        if (record == 0) return wad.Fail("texture group offset 0", chunk.payload + 8 + 4ull * i);
        // The record is six offsets: the name, then the lists of textures, sprites, skeleton
        // sprites, fonts and tilesets.
        uint32_t fields[6] = {};
        if (!wad.Range(record, sizeof fields)) return false;
        for (int f = 0; f < 6; ++f)
            wad.U32(record + 4ull * f, fields[f]);
        TextureGroupInfo& group = groups[i];
        if (!wad.Text(fields[0], group.name) || !ReadList(wad, fields[1], group.textures) ||
            !ReadList(wad, fields[2], group.sprites) || !ReadList(wad, fields[3], group.skeletonSprites) ||
            !ReadList(wad, fields[4], group.fonts) || !ReadList(wad, fields[5], group.tilesets))
            return false;
        // Taken before the hook can append pages, to mark where the file's own page numbers end.
        // With 3 pages from the file and 2 added by the hook, the list has 5 but only the first 3
        // are remapped.
        group.filePageCount = int32_t(group.textures.size());
        for (int32_t sprite : group.skeletonSprites)
            g_TexturePageHooks.addSkeletonAtlasPages(sprite, group.textures);
    }
    wad.record = -1;
    g_TextureGroupInfo = std::move(groups);
    g_NumTextureGroupInfo = int32_t(g_TextureGroupInfo.size());
    g_groupsLoaded = true;
    // The new lists hold file page numbers again, so an earlier remap no longer counts.
    g_groupsRemapped = false;
    RemapGroupsWhenReady();
    return true;
}

void TextureGroupInfo_RemapIndices()
{
    // A second pass would treat table indices as page numbers: with pages at 1, 2 and 3, page 0
    // becomes 1 and would then become 2.
    if (g_groupsRemapped) return;
    for (TextureGroupInfo& group : g_TextureGroupInfo)
        for (int32_t i = 0; i < group.filePageCount; ++i)
            if (group.textures[i] >= 0 && group.textures[i] < g_NumQXTextures)
                group.textures[i] = g_QXTextures[group.textures[i]];
    g_groupsRemapped = true;
}

void TexturePages_Init()
{
    // Also resets g_pagesLoaded, which is why that flag is missing from the resets below.
    Texture_FreePages();
    // The set holds addresses in the previous file's memory; kept, they could match unrelated data
    // at the same place.
    g_fileEntries.clear();
    g_EmbeddedImages.clear();
    g_NumEmbeddedImages = 0;
    g_TextureGroupInfo.clear();
    g_NumTextureGroupInfo = 0;
    g_groupsLoaded = false;
    g_groupsRemapped = false;
}

const EmbeddedImage* EmbeddedImage_Find(const char* name, bool partial)
{
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_EmbeddedImages)
    {
        if (!image.name) continue;
        // A partial search looks for `name` inside the image's name, not the other way round. Both
        // forms are case-sensitive.
        if (partial ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
            return &image;
    }
    return nullptr;
}

const TextureGroupInfo* TextureGroupInfo_Find(const char* name)
{
    if (!name) return nullptr;
    for (const TextureGroupInfo& group : g_TextureGroupInfo)
        if (group.name && std::strcmp(group.name, name) == 0) return &group;
    return nullptr;
}

// Expects a texture-table index, so results are meaningful only after the remap. A texture listed
// in several groups is reported for the first. The pointer leads into the global vector and is
// lost when the groups are reloaded or cleared.
const TextureGroupInfo* TextureGroupInfo_FindTex(int32_t index)
{
    for (const TextureGroupInfo& group : g_TextureGroupInfo)
        if (std::find(group.textures.begin(), group.textures.end(), index) != group.textures.end())
            return &group;
    return nullptr;
}

std::unique_ptr<CBitmap32> TPageEntry_ReadBitmap(const QXTPageEntry& entry, int32_t* scale)
{
    // The entry's page must already be remapped, as it is used directly as a texture-table index.
    const TextureSlot* slot = GR_Texture_Get(entry.texturePage);
    uint8_t* region = Graphics::Texture_GrabRect(slot ? slot->texture : nullptr, entry.x, entry.y,
                                                 entry.width, entry.height);
    if (!region) return nullptr;
    // A page entry stored at a reduced size draws s times larger.
    const int32_t s = entry.width > 0 ? std::max(1, entry.targetWidth / entry.width) : 1;
    if (scale) *scale = s;
    auto bitmap = std::make_unique<CBitmap32>(nullptr, entry.untrimmedWidth / s, entry.untrimmedHeight / s);
    const int32_t left = entry.xOffset / s, top = entry.yOffset / s;
    // An invalid bitmap skips the copy but is still returned, so the caller has to check IsValid
    // as well as null.
    for (int32_t row = 0; row < entry.height && bitmap->IsValid(); ++row)
    {
        const int32_t y = top + row;
        // The trimmed region may reach past the untrimmed frame, for instance after the divisions
        // round down; such rows and columns are dropped so that no write leaves the bitmap.
        if (y < 0 || y >= bitmap->GetHeight()) continue;
        for (int32_t column = 0; column < entry.width; ++column)
        {
            const int32_t x = left + column;
            if (x < 0 || x >= bitmap->GetWidth()) continue;
            std::memcpy(&bitmap->GetData()[size_t(y) * size_t(bitmap->GetWidth()) + size_t(x)],
                        region + (size_t(row) * size_t(entry.width) + size_t(column)) * 4, 4);
        }
    }
    // Texture_GrabRect hands over ownership of the block, which comes from the engine heap and
    // must go back there.
    MemoryManager::Free(region);
    return bitmap;
}
