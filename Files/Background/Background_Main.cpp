// The background table and the BGND record.
#include "Files/Background/Background_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

namespace
{
// Five 32-bit words: name, three flags and page entry.
constexpr uint64_t kRecordHeadSize = 20;   // name to page entry
constexpr uint64_t kTilesetFieldsEnd = 64; // the tile ids follow

// The two vectors run in parallel and must grow and shrink together. Indices are what scripts
// hold, so an emptied slot stays as null and later ones do not move.
std::vector<CBackground*> g_backgrounds;
std::vector<char*> g_backgroundNames;

char* CopyName(const char* text)
{
    const size_t length = std::strlen(text);
    // Taken from the memory manager because the table releases names with MemoryManager::Free. The
    // extra byte holds the terminator.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

bool CBackground::LoadFromChunk(WadReader& wad, const WadChunk& chunk, uint64_t record, const char*& name)
{
    uint32_t nameOffset = 0, transparent = 0, smooth = 0, preload = 0, page = 0;
    // The reads stop at the first failure. The name may already be set by then, so the caller uses
    // it only after success.
    if (!wad.Range(record, kRecordHeadSize) || !wad.U32(record, nameOffset) ||
        !wad.U32(record + 4, transparent) || !wad.U32(record + 8, smooth) || !wad.U32(record + 12, preload) ||
        !wad.U32(record + 16, page) || !wad.Text(nameOffset, name) || !TPageEntry_At(wad, page, m_pageEntry))
        return false;
    m_transparent = transparent != 0;
    m_smooth = smooth != 0;
    m_preload = preload != 0;
    // The full size before trimming is used. A record without a page entry is accepted and has
    // size 0.
    m_width = m_pageEntry ? m_pageEntry->untrimmedWidth : 0;
    m_height = m_pageEntry ? m_pageEntry->untrimmedHeight : 0;
    // Without this flag the record ends at the page entry, and reading further would take in
    // unrelated bytes.
    if (!g_isTarn) return true;
    if (!wad.I32(record + 20, m_version)) return false;
    if (m_version < 2) return true;
    uint64_t frameTime = 0;
    // One range check covers all 64 bytes. The word at offset 52 is not read, and the last field
    // is 8 bytes wide at 56.
    if (!wad.Range(record, kTilesetFieldsEnd) || !wad.I32(record + 24, m_tileWidth) ||
        !wad.I32(record + 28, m_tileHeight) || !wad.I32(record + 32, m_tileBorderX) ||
        !wad.I32(record + 36, m_tileBorderY) || !wad.I32(record + 40, m_tileColumns) ||
        !wad.I32(record + 44, m_tileFrames) || !wad.I32(record + 48, m_tileCount) ||
        !wad.U64(record + 56, frameTime))
        return false;
    m_tileFrameTime = int64_t(frameTime);
    // Negative counts must go before the widening below, where -1 would turn into an enormous
    // unsigned number.
    if (m_tileCount < 0 || m_tileFrames < 0)
        return wad.Fail("tileset with a negative tile or frame count", record + 44);
    // Multiplied in 64 bits: 65536 tiles of 65536 frames make 2^32 ids, which a 32-bit product
    // would wrap to 0.
    const uint64_t ids = uint64_t(m_tileCount) * uint64_t(m_tileFrames);
    const uint64_t at = record + kTilesetFieldsEnd;
    // The ids are read in place as 32-bit words and belong to this chunk.
    if (at % 4 != 0) return wad.Fail("tile ids not 4-aligned", at);
    // This keeps the unsigned subtraction in the next test from wrapping round to a huge offset.
    if (at < chunk.payload) return wad.Fail("tile ids outside the chunk", at);
    if (!wad.CountFits(chunk, ids, 4, at - chunk.payload)) return false;
    // The background does not own the ids, so the file's data must stay in memory for as long as
    // they are used.
    m_tileIds = ids ? reinterpret_cast<const uint32_t*>(wad.At(at)) : nullptr;
    return true;
}

void Background_Init()
{
    // The vectors hold raw pointers, so clearing them alone would leak the backgrounds and names.
    for (CBackground*& background : g_backgrounds)
    {
        CBackground::Free(background);
        background = nullptr;
    }
    for (char*& name : g_backgroundNames)
    {
        MemoryManager::Free(name);
        name = nullptr;
    }
    g_backgrounds.clear();
    g_backgroundNames.clear();
}

bool Background_Load(WadReader& wad, const WadChunk& chunk)
{
    Background_Init();
    uint32_t count = 0;
    // The chunk starts with a count, followed by that many 4-byte offsets, and all of them must
    // fit before the tables are sized from the count.
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_backgrounds.assign(count, nullptr);
    g_backgroundNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        // Entry 3 is at offset 16. Leaving the loop does not itself report failure; the test of
        // wad.failed after it does.
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // A zero offset marks an unused index, and the slot stays null so that later backgrounds
        // keep their numbers.
        if (record == 0) continue;
        auto* background = new CBackground();
        const char* name = nullptr;
        if (!background->LoadFromChunk(wad, chunk, record, name))
        {
            // It is not in the table yet, so Background_Init would not reach it and it has to be
            // freed here.
            CBackground::Free(background);
            break;
        }
        g_backgrounds[i] = background;
        g_backgroundNames[i] = CopyName(name);
    }
    if (wad.failed)
    {
        // Loading is all or nothing: one bad record empties the table, including the records
        // already read.
        Background_Init();
        return false;
    }
    wad.record = -1;
    return true;
}

void FINALIZE_Background()
{
    // FreeTexture leaves -1 behind, so the destructors run by the next call do not free a texture
    // twice.
    Background_FreeTextures();
    Background_Init();
}

int32_t Background_Number()
{
    return int32_t(g_backgrounds.size());
}

bool Background_Exists(int32_t index)
{
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int32_t index)
{
    if (index < 0 || index >= Background_Number()) return nullptr;
    return g_backgrounds[size_t(index)];
}

const char* Background_Name(int32_t index)
{
    if (!Background_Exists(index)) return "<undefined>";
    return g_backgroundNames[size_t(index)];
}

int32_t Background_Find(const char* name)
{
    if (!name) return -1;
    // The comparison is exact, case included, and the lowest index wins among equal names. A slot
    // refilled after deletion can have a background but no name, hence the test of both.
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (g_backgrounds[i] && g_backgroundNames[i] && std::strcmp(g_backgroundNames[i], name) == 0)
            return int32_t(i);
    return -1;
}

intptr_t CBackground::GetTexture() const
{
    // One value carries either an address or a small index, and -1 stands for no texture.
    return m_pageEntry ? reinterpret_cast<intptr_t>(m_pageEntry) : intptr_t(m_texture);
}

void CBackground::FreeTexture()
{
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

void Background_InitTextures()
{
    // Only backgrounds made at run time hold CPU-side images; the data file's draw from their
    // pages and make none.
    for (CBackground* background : g_backgrounds)
    {
        if (!background) continue;
        // The texture comes first because the local entry copies its index. For a data file
        // background both calls leave things as they are.
        background->InitTexture();
        background->InitLocalTPE();
    }
}

void Background_FreeTextures()
{
    for (CBackground* background : g_backgrounds)
        if (background) background->FreeTexture();
}

namespace
{
// The background of slot `index`, made when the slot is empty.
CBackground* SlotBackground(int32_t index)
{
    // The index must already be in range; the callers check it. Taken by reference so that the new
    // background lands in the table.
    CBackground*& slot = g_backgrounds[size_t(index)];
    if (!slot) slot = new CBackground();
    return slot;
}

// The flags of an asynchronous add: bit 0 transparent, 1 smooth, 2 preload.
struct BackgroundAddRecord
{
    int32_t index, flags;
};

void StartURLAdd(const char* url, int32_t index, bool transparent, bool smooth, bool preload)
{
    // Transparent and preload without smooth give 1 | 0 | 4 = 5. The record carries an index
    // instead of a pointer, so a background deleted during the download is noticed when it ends.
    // ASYNCFunc_BackgroundCleanup deletes the record.
    auto* record =
        new BackgroundAddRecord{index, int32_t(transparent) | int32_t(smooth) << 1 | int32_t(preload) << 2};
    LoadSave::HTTP_Get(url, 7, ASYNCFunc_BackgroundAdd, ASYNCFunc_BackgroundCleanup, record);
}
} // namespace

int32_t Background_CreateNew()
{
    // The size before the push is the new index: with three slots the result is 3, named
    // "__newbackground3". Emptied slots are not reused.
    const auto index = int32_t(g_backgrounds.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newbackground%d", index);
    g_backgrounds.push_back(new CBackground());
    g_backgroundNames.push_back(CopyName(name));
    return index;
}

int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    if (!name) return -1;
    if (IsHttpURL(name))
    {
        // The index is returned at once, and the background has no image until the download has
        // been decoded.
        const int32_t index = Background_CreateNew();
        StartURLAdd(name, index, transparent, smooth, preload);
        return index;
    }
    // Tested before a slot is made, so a missing file leaves the table unchanged.
    if (!FileExists(name)) return -1;
    const int32_t index = Background_CreateNew();
    g_backgrounds[size_t(index)]->LoadFromFile(name, transparent, smooth, preload, !transparent);
    return index;
}

bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload)
{
    if (index < 0 || index >= Background_Number() || !name) return false;
    if (IsHttpURL(name))
    {
        // The slot is filled now because the callback drops the image when it finds no background
        // there.
        SlotBackground(index);
        StartURLAdd(name, index, transparent, smooth, preload);
        // The old image is still in place at this point, so false here means not replaced yet.
        return false;
    }
    if (!FileExists(name)) return false;
    SlotBackground(index)->LoadFromFile(name, transparent, smooth, preload, !transparent);
    return true;
}

int32_t Background_Add_Alpha(const char* name, bool preload)
{
    if (!name || !FileExists(name)) return -1;
    const int32_t index = Background_CreateNew();
    // Transparent and keepAlpha are both on here, while Background_Add passes them as opposites.
    g_backgrounds[size_t(index)]->LoadFromFile(name, true, false, preload, true);
    return index;
}

bool Background_Replace_Alpha(int32_t index, const char* name, bool preload)
{
    if (index < 0 || index >= Background_Number() || !name || !FileExists(name)) return false;
    SlotBackground(index)->LoadFromFile(name, true, false, preload, true);
    return true;
}

bool Background_Delete(int32_t index)
{
    if (!Background_Exists(index)) return false;
    CBackground::Free(g_backgrounds[size_t(index)]);
    // Background_Exists and Background_Data judge by this null, and the slot itself stays so that
    // other indices hold.
    g_backgrounds[size_t(index)] = nullptr;
    MemoryManager::Free(g_backgroundNames[size_t(index)]);
    g_backgroundNames[size_t(index)] = nullptr;
    return true;
}

int32_t Background_Duplicate(int32_t index)
{
    if (!Background_Exists(index)) return -1;
    const int32_t copy = Background_CreateNew();
    // Looked up by index after Background_CreateNew, whose push_back may have moved the vector's
    // storage.
    g_backgrounds[size_t(copy)]->Assign(*g_backgrounds[size_t(index)]);
    // Assign shares a data file page entry, and this then reads the page into a bitmap of the
    // copy's own. When the source had a bitmap, Assign has already copied it and this does
    // nothing.
    g_backgrounds[size_t(copy)]->GenerateBitmapData();
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source)
{
    if (!Background_Exists(source) || destination < 0 || destination >= Background_Number()) return false;
    // The destination may be an empty slot, but the source must exist. Unlike in
    // Background_Duplicate, a data file page entry stays shared.
    SlotBackground(destination)->Assign(*g_backgrounds[size_t(source)]);
    return true;
}

int32_t Background_AddEmpty()
{
    return Background_CreateNew();
}

int32_t ASYNCFunc_BackgroundAdd(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut)
{
    const auto* record = static_cast<const BackgroundAddRecord*>(userData);
    const bool received = request->m_pBuffer && request->m_received > 0;
    *mapOut = ImageLoadedMap(request, record->index);

    CBackground* background = Background_Data(record->index);
    // The background may have been deleted while the request ran. The map above is filled in
    // either way, so failures are reported too.
    if (request->m_httpStatus == 200 && received && background)
    {
        const uint8_t* bytes = request->m_pBuffer;
        const int32_t length = request->m_received;
        // Each bit becomes a bool by being nonzero: flags of 5 give transparent and preload
        // without smooth.
        const bool transparent = record->flags & 1, smooth = record->flags & 2, preload = record->flags & 4;
        bool loaded = false;
        if (LooksLikeJPEG(bytes, length))
            loaded = background->LoadFromJPEGData(bytes, length, transparent, smooth, preload, !transparent);
        else if (LooksLikeGIF(bytes, length))
            loaded = background->LoadFromGIFData(bytes, length, transparent, smooth, preload, !transparent);
        else if (LooksLikePNG(bytes, length))
            loaded = background->LoadFromPNGData(bytes, length, transparent, smooth, preload, !transparent);
        if (!loaded)
            dbg_csol->Output("Failed to decode data in Sprite_Add %s\n",
                             request->m_pURL ? request->m_pURL : "");
    }
    return 60;
}

void ASYNCFunc_BackgroundCleanup(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<BackgroundAddRecord*>(request->m_pUserData);
    // Cleared so that the request does not keep a pointer to the deleted record.
    request->m_pUserData = nullptr;
}
