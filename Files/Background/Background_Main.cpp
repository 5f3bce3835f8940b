// The background table and the BGND record.
#include "Files/Background/Background_Main.h"

#include <cstring>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr uint64_t kRecordHeadSize = 20;   // name to page entry
constexpr uint64_t kTilesetFieldsEnd = 64; // the tile ids follow

std::vector<CBackground*> g_backgrounds;
std::vector<char*> g_backgroundNames;

char* CopyName(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

bool CBackground::LoadFromChunk(WadReader& wad, const WadChunk& chunk, uint64_t record, const char*& name)
{
    uint32_t nameOffset = 0, transparent = 0, smooth = 0, preload = 0, page = 0;
    if (!wad.Range(record, kRecordHeadSize) || !wad.U32(record, nameOffset) ||
        !wad.U32(record + 4, transparent) || !wad.U32(record + 8, smooth) || !wad.U32(record + 12, preload) ||
        !wad.U32(record + 16, page) || !wad.Text(nameOffset, name) || !TPageEntry_At(wad, page, m_pageEntry))
        return false;
    m_transparent = transparent != 0;
    m_smooth = smooth != 0;
    m_preload = preload != 0;
    m_width = m_pageEntry ? m_pageEntry->untrimmedWidth : 0;
    m_height = m_pageEntry ? m_pageEntry->untrimmedHeight : 0;
    if (!g_isTarn) return true;
    if (!wad.I32(record + 20, m_version)) return false;
    if (m_version < 2) return true;
    uint64_t frameTime = 0;
    if (!wad.Range(record, kTilesetFieldsEnd) || !wad.I32(record + 24, m_tileWidth) ||
        !wad.I32(record + 28, m_tileHeight) || !wad.I32(record + 32, m_tileBorderX) ||
        !wad.I32(record + 36, m_tileBorderY) || !wad.I32(record + 40, m_tileColumns) ||
        !wad.I32(record + 44, m_tileFrames) || !wad.I32(record + 48, m_tileCount) ||
        !wad.U64(record + 56, frameTime))
        return false;
    m_tileFrameTime = int64_t(frameTime);
    if (m_tileCount < 0 || m_tileFrames < 0)
        return wad.Fail("tileset with a negative tile or frame count", record + 44);
    const uint64_t ids = uint64_t(m_tileCount) * uint64_t(m_tileFrames);
    const uint64_t at = record + kTilesetFieldsEnd;
    // The ids are read in place as 32-bit words and belong to this chunk.
    if (at % 4 != 0) return wad.Fail("tile ids not 4-aligned", at);
    if (at < chunk.payload) return wad.Fail("tile ids outside the chunk", at);
    if (!wad.CountFits(chunk, ids, 4, at - chunk.payload)) return false;
    m_tileIds = ids ? reinterpret_cast<const uint32_t*>(wad.At(at)) : nullptr;
    return true;
}

void Background_Init()
{
    for (CBackground*& background : g_backgrounds)
    {
        delete background;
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
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_backgrounds.assign(count, nullptr);
    g_backgroundNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        if (record == 0) continue;
        auto* background = new CBackground();
        const char* name = nullptr;
        if (!background->LoadFromChunk(wad, chunk, record, name))
        {
            delete background;
            break;
        }
        g_backgrounds[i] = background;
        g_backgroundNames[i] = CopyName(name);
    }
    if (wad.failed)
    {
        Background_Init();
        return false;
    }
    wad.record = -1;
    return true;
}

void FINALIZE_Background()
{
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
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (g_backgrounds[i] && g_backgroundNames[i] && std::strcmp(g_backgroundNames[i], name) == 0)
            return int32_t(i);
    return -1;
}

intptr_t CBackground::GetTexture() const
{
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
    // pages, so there is nothing to make until those operations exist.
    for (CBackground* background : g_backgrounds)
        if (background) background->FreeTexture();
}

void Background_FreeTextures()
{
    for (CBackground* background : g_backgrounds)
        if (background) background->FreeTexture();
}
