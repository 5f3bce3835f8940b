// The "TPAG" and "TXTR" chunks.
#include "Files/Graphics/TexturePages.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Support/WadReader.h"

std::vector<int32_t> g_QXTextures;
int32_t g_NumQXTextures = 0;

namespace
{
// Replaces the page number of every entry of the file's first "TPAG" chunk by its table index.
// The chunk may come after this one, so it is found by its own walk over the container; its
// entries are checked again here (its loader fails the load on a bad one, if it has not yet).
void RemapPageEntries(const WadReader& file)
{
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
            if (page >= 0 && page < g_NumQXTextures)
                entry->texturePage = static_cast<int16_t>(g_QXTextures[page] & 0xFFFF);
            else
                dbg_csol->Output("what!!!!\n");
        }
        return;
    }
}
} // namespace

bool TPageEntry_At(WadReader& wad, uint64_t offset, QXTPageEntry*& out)
{
    out = nullptr;
    if (offset == 0) return !wad.failed;
    if (offset % 2 != 0) return wad.Fail("page entry at an odd offset", offset);
    if (!wad.Range(offset, sizeof(QXTPageEntry))) return false;
    out = reinterpret_cast<QXTPageEntry*>(wad.At(offset));
    return true;
}

bool TPageEntries_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t offset = 0;
        QXTPageEntry* entry = nullptr;
        if (!wad.U32(chunk, 4 + 4ull * i, offset)) return false;
        if (offset == 0) return wad.Fail("page entry offset 0", chunk.payload + 4 + 4ull * i);
        if (!TPageEntry_At(wad, offset, entry)) return false;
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
}

bool Texture_Load(WadReader& wad, const WadChunk& chunk)
{
    Texture_FreePages();
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;

    const uint64_t recordSize = g_isTarn ? 12 : 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0, flags = 0, levels = 0, blob = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) return false;
        if (record == 0) return wad.Fail("texture record offset 0", chunk.payload + 4 + 4ull * i);
        if (!wad.Range(record, recordSize)) return false;
        wad.U32(record, flags);
        if (g_isTarn) wad.U32(record + 4, levels);
        wad.U32(record + recordSize - 4, blob);
        if (blob == 0 || blob >= wad.length) return wad.Fail("texture blob outside the file", record);

        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(chunk.length, wad.length - blob));
        const int32_t index = GR_Texture_Create(wad.At(blob), length, false, (flags & 1) != 0);
        if (g_isTarn && levels != 0)
        {
            TextureSlot* slot = GR_Texture_Get(index);
            slot->flags |= 0x10;
            slot->levels = static_cast<int32_t>(levels);
        }
        g_QXTextures.push_back(index);
        g_NumQXTextures = static_cast<int32_t>(g_QXTextures.size());
    }
    wad.record = -1;
    RemapPageEntries(wad);
    return true;
}
