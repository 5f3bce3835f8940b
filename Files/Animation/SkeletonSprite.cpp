// Skeleton sprites: making the atlas and skeleton data from a sprite record or from files, the
// atlas pages' textures, and the sprite-level queries.
#include "Files/Animation/SkeletonSprite.h"

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

char g_pLastSpineError[1024] = "";
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

// The textures waiting for the pages of the sprite being built, in page order: encoded bytes in
// the data file (not owned) with their size and the page size. The tables only grow.
std::vector<const uint8_t*> g_pSpineTextureData;
std::vector<uint32_t> g_SpineTextureSize;
std::vector<int32_t> g_SpineTextureWidth;
std::vector<int32_t> g_SpineTextureHeight;
int32_t g_MaxSpineTextures = 0;
int32_t g_NumSpineTextures = 0;
int32_t g_CurrSpineTexture = 0;
// Set only while a skeleton sprite's atlas is disposed, so only then are page textures freed.
bool g_bFreeingSpineSprite = false;

namespace
{
void SetError(const std::string& text)
{
    std::snprintf(g_pLastSpineError, sizeof g_pLastSpineError, "%s", text.c_str());
}

void EnsureTextureTables(int32_t count)
{
    if (count <= g_MaxSpineTextures) return;
    g_pSpineTextureData.resize(size_t(count));
    g_SpineTextureSize.resize(size_t(count));
    g_SpineTextureWidth.resize(size_t(count));
    g_SpineTextureHeight.resize(size_t(count));
    g_MaxSpineTextures = count;
}

void SetPendingTexture(int32_t n, const uint8_t* bytes, uint32_t size, uint32_t width, uint32_t height)
{
    g_pSpineTextureData[size_t(n)] = bytes;
    g_SpineTextureSize[size_t(n)] = size;
    g_SpineTextureWidth[size_t(n)] = int32_t(width);
    g_SpineTextureHeight[size_t(n)] = int32_t(height);
}

// The texts are stored as they are: the scrambler is the identity.
void Unscramble(uint8_t*, uint32_t) {}

struct FileText
{
    char* bytes = nullptr;
    int length = 0;
    ~FileText() { MemoryManager::Free(bytes); }
};
} // namespace

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path)
{
    if (g_NumSpineTextures > 0)
    {
        const int32_t n = g_CurrSpineTexture;
        page->width = g_SpineTextureWidth[size_t(n)];
        page->height = g_SpineTextureHeight[size_t(n)];
        page->rendererObject = GR_Texture_Create_And_Fill(
            page->width, page->height, g_pSpineTextureData[size_t(n)], g_SpineTextureSize[size_t(n)]);
        if (g_CurrSpineTexture < g_NumSpineTextures - 1) ++g_CurrSpineTexture;
        return;
    }
    // A page of a skeleton read from files reads its PNG through the file layer, which refuses a
    // name that leaves the save area or the bundle; such a page gets no texture.
    FileText file;
    file.bytes = LoadSave::ReadSaveOrBundleFile(path, &file.length);
    if (!file.bytes) return;
    int32_t width = 0, height = 0;
    const uint8_t* pixels = ReadPNGFile(file.bytes, file.length, &width, &height, false);
    if (!pixels) return;
    page->width = width;
    page->height = height;
    page->rendererObject =
        GR_Texture_Create_And_Fill(width, height, pixels, uint32_t(width) * uint32_t(height) * 4);
    FreePNGFile();
}

void _spAtlasPage_disposeTexture(spAtlasPage* page)
{
    if (!g_bFreeingSpineSprite || page->rendererObject < 0) return;
    GR_Texture_Free(page->rendererObject);
    page->rendererObject = -1;
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength,
                                 uint32_t textureBytes, uint32_t textureWidth, uint32_t textureHeight)
{
    EnsureTextureTables(1);
    SetPendingTexture(0, data + skeletonLength + atlasLength, textureBytes, textureWidth, textureHeight);
    g_NumSpineTextures = 1;
    g_CurrSpineTexture = 0;
    Build(data, skeletonLength, data + skeletonLength, atlasLength, "");
    g_NumSpineTextures = 0;
}

CSkeletonSprite::CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength,
                                 uint32_t textureCount)
{
    EnsureTextureTables(int32_t(textureCount));
    const uint8_t* record = data + skeletonLength + atlasLength;
    for (uint32_t i = 0; i < textureCount; ++i)
    {
        uint32_t words[3];
        std::memcpy(words, record, sizeof words);
        SetPendingTexture(int32_t(i), record + 12, words[2], words[0], words[1]);
        record += 12 + uint64_t(words[2]);
    }
    g_NumSpineTextures = int32_t(textureCount);
    g_CurrSpineTexture = 0;
    Build(data, skeletonLength, data + skeletonLength, atlasLength, "");
    g_NumSpineTextures = 0;
}

CSkeletonSprite::CSkeletonSprite(const char* path)
{
    g_NumSpineTextures = 0;
    const std::string whole = path ? path : "";
    const size_t separator = whole.find_last_of("/\\");
    // A path without a separator has an empty folder.
    const std::string folder = separator == std::string::npos ? "" : whole.substr(0, separator + 1);
    std::string name = separator == std::string::npos ? whole : whole.substr(separator + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.empty())
    {
        SetError("no skeleton name in \"" + whole + "\"");
        return;
    }
    LoadFromFile(name.c_str(), folder.c_str());
}

CSkeletonSprite::~CSkeletonSprite()
{
    spSkeletonData_dispose(m_data);
    spSkeletonJson_dispose(m_json);
    spSkeletonClipping_dispose(m_clipper);
    g_bFreeingSpineSprite = true;
    spAtlas_dispose(m_atlas);
    g_bFreeingSpineSprite = false;
    // The shaders go with the sprites at game end: a shader made later at the same address must
    // still count as a change, so its tint uniform is fetched again.
    g_SpineCurrUserShader = nullptr;
}

bool CSkeletonSprite::LoadFromFile(const char* name, const char* folder)
{
    const std::string base = std::string(folder ? folder : "") + (name ? name : "");
    FileText atlas, skeleton;
    atlas.bytes = LoadSave::ReadSaveOrBundleFile((base + ".atlas").c_str(), &atlas.length);
    skeleton.bytes = LoadSave::ReadSaveOrBundleFile((base + ".json").c_str(), &skeleton.length);
    if (!atlas.bytes || !skeleton.bytes)
    {
        SetError("missing " + base + (atlas.bytes ? ".json" : ".atlas"));
        return false;
    }
    Build(reinterpret_cast<const uint8_t*>(skeleton.bytes), uint32_t(skeleton.length),
          reinterpret_cast<const uint8_t*>(atlas.bytes), uint32_t(atlas.length), folder ? folder : "");
    if (m_atlas && !m_atlas->regions.empty())
    {
        const spAtlasRegion* region = m_atlas->regions[0];
        rel_csol->Output("First region name: %s, x: %d, y: %d\n", region->name.c_str(), region->x, region->y);
    }
    if (m_atlas && !m_atlas->pages.empty())
    {
        const spAtlasPage* page = m_atlas->pages[0];
        rel_csol->Output("First page name: %s, size: %d, %d\n", page->name.c_str(), page->width,
                         page->height);
    }
    if (!HasData())
    {
        rel_csol->Output("Error: %s\n", g_pLastSpineError);
        return false;
    }
    rel_csol->Output("Default skin name: %s\n", m_data->defaultSkin ? m_data->defaultSkin->name.c_str() : "");
    return true;
}

void CSkeletonSprite::Build(const uint8_t* skeletonText, uint32_t skeletonLength, const uint8_t* atlasText,
                            uint32_t atlasLength, const char* folder)
{
    std::vector<uint8_t> skeletonCopy(skeletonText, skeletonText + skeletonLength);
    std::vector<uint8_t> atlasCopy(atlasText, atlasText + atlasLength);
    Unscramble(skeletonCopy.data(), skeletonLength);
    Unscramble(atlasCopy.data(), atlasLength);
    std::string error;
    m_atlas =
        spAtlas_create(reinterpret_cast<const char*>(atlasCopy.data()), int(atlasLength), folder, &error);
    if (!m_atlas)
    {
        SetError("atlas " + error);
        return;
    }
    m_json = spSkeletonJson_create(m_atlas);
    m_data = spSkeletonJson_readSkeletonDataLength(m_json, reinterpret_cast<const char*>(skeletonCopy.data()),
                                                   skeletonLength);
    if (!m_data) SetError("skeleton " + m_json->error);
}

int32_t CSkeletonSprite::GetNumAtlasTextures() const
{
    return m_atlas ? int32_t(m_atlas->pages.size()) : 0;
}

int32_t CSkeletonSprite::GetAtlasTextureID(int32_t n) const
{
    if (!m_atlas || m_atlas->pages.empty()) return -1;
    if (n <= 0 || size_t(n) >= m_atlas->pages.size()) n = 0;
    return m_atlas->pages[size_t(n)]->rendererObject;
}
