// Background images made while the game runs: decoded files and bytes, pixels, platform bitmaps,
// colours and gradients, copies, and images read back from the data file's pages.
#include <algorithm>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Bitmap.h"
#include "Platform/MemoryManager.h"

namespace
{
enum class Format
{
    JPEG,
    GIF,
    PNG
};

// Decodes one format and hands image 0 of its pixels to CreateFromBitmap; false when the decoder
// refuses the bytes.
bool LoadEncoded(CBackground& background, Format format, const void* bytes, int32_t length, bool transparent,
                 bool smooth, bool preload, bool keepAlpha)
{
    int32_t width = 0, height = 0;
    uint8_t* pixels = format == Format::JPEG  ? ReadJPEGFile(bytes, length, &width, &height, false)
                      : format == Format::GIF ? ReadGIFFile(bytes, length, &width, &height, false)
                                              : ReadPNGFile(bytes, length, &width, &height, false);
    // A refused decode returns before this function has touched the background.
    if (!pixels) return false;
    // The pixels must stay allocated until this call returns, because the background's bitmap is
    // built from them inside it.
    background.LoadFromData(pixels, width, height, transparent, smooth, preload, keepAlpha);
    // The release must match the decoder: PNG pixels go back through FreePNGFile, which takes no
    // pointer, the other two through the memory manager.
    if (format == Format::PNG)
        FreePNGFile();
    else
        MemoryManager::Free(pixels);
    return true;
}
// CBitmap32's colour forms keep red in bits 16-23, while textures take each word's bytes as R, G,
// B, A (as decoded images hold them): the colour goes in with red and blue exchanged, so the
// image draws in the script colour.
uint32_t TextureOrder(uint32_t colour)
{
    // Alpha and green stay put while the lowest byte and bits 16-23 trade places: 0x80112233
    // becomes 0x80332211. Applying it twice gives the first value back.
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}
} // namespace

CBackground::~CBackground()
{
    Clear();
}

void CBackground::Clear()
{
    m_bitmap.reset();
    // m_localEntry is a member, so it is withdrawn from the registered entries rather than freed.
    // This has to happen before the object goes away, or a script number could still lead to it.
    if (m_ownsPageEntry) TPageEntry_Unregister(&m_localEntry);
    if (m_ownsPageEntry) m_pageEntry = nullptr;
    m_ownsPageEntry = false;
    FreeTexture();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_tileWidth = m_tileHeight = 0;
    m_tileBorderX = m_tileBorderY = 0;
    m_tileColumns = 0;
}

void CBackground::InitTexture()
{
    // Freeing first lets this be called again after the pixels change without leaking the earlier
    // texture. Without a bitmap the background is left with texture -1.
    FreeTexture();
    if (!m_bitmap) return;
    m_texture = GR_Texture_Create_Direct(m_bitmap.get());
    // A negative index means no texture was made, so there is nothing to preload.
    if (m_preload && m_texture >= 0) GR_Texture_Preload(m_texture);
}

void CBackground::InitLocalTPE()
{
    // An entry from the data file's pages is kept as it is, and without a bitmap there is no size
    // to describe.
    if ((m_pageEntry && !m_ownsPageEntry) || !m_bitmap) return;
    if (m_ownsPageEntry) TPageEntry_Unregister(&m_localEntry);
    const auto w = int16_t(m_bitmap->GetWidth()), h = int16_t(m_bitmap->GetHeight());
    // The entry covers the whole bitmap untrimmed: a 64 by 32 image gives source, target and
    // untrimmed sizes of 64 by 32, all at offset 0. It also stores the low 16 bits of the texture
    // index, so InitTexture must run first and this must be repeated whenever the texture is
    // remade.
    m_localEntry = {0, 0, w, h, 0, 0, w, h, w, h, int16_t(m_texture & 0xFFFF)};
    // Script numbers may name this entry while the background lives.
    TPageEntry_Register(&m_localEntry);
    m_pageEntry = &m_localEntry;
    m_ownsPageEntry = true;
}

void CBackground::CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload,
                                   bool keepAlpha)
{
    // Clear destroys the current bitmap, so the argument must not be this background's own. A null
    // argument leaves the background without an image.
    Clear();
    if (!bitmap) return;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    const int32_t largest = Graphics::GetMaxTextureSize();
    if (m_width > largest || m_height > largest)
    {
        dbg_csol->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", largest);
        // Each side is limited on its own: with a limit of 4096, a 5000 by 300 image becomes a
        // 4096 by 300 block of one colour, and none of its pixels are used.
        m_width = std::min(m_width, largest);
        m_height = std::min(m_height, largest);
        m_bitmap = std::make_unique<CBitmap32>(m_width, m_height, TextureOrder(0xFF0000FFu));
    }
    else if (keepAlpha)
        m_bitmap = std::make_unique<CBitmap32>(bitmap, transparent, smooth, true);
    else
        m_bitmap = std::make_unique<CBitmap32>(bitmap, transparent, smooth);
    InitTexture();
    InitLocalTPE();
}

// The result is true on every path, even for a null path, an unreadable file or a failed decode,
// so callers cannot learn from it whether an image was loaded.
bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    FreeTexture();
    if (!path) return true;
    int length = 0;
    // A file in the save area takes precedence over a bundled one of the same path.
    char* data = LoadSave::SaveFileExists(path) ? LoadSave::ReadSaveFile(path, &length)
                                                : LoadSave::ReadBundleFile(path, &length);
    if (!data) return true;
    LoadFromFileData(path, data, length, transparent, smooth, preload, keepAlpha);
    MemoryManager::Free(data);
    return true;
}

bool CBackground::LoadFromFileData(const char* path, const void* bytes, int32_t length, bool transparent,
                                   bool smooth, bool preload, bool keepAlpha)
{
    const auto* head = static_cast<const uint8_t*>(bytes);
    bool loaded = false;
    // The format is chosen from the leading bytes, so the file's extension plays no part.
    if (LooksLikeJPEG(head, length))
        loaded = LoadFromJPEGData(bytes, length, transparent, smooth, preload, keepAlpha);
    else if (LooksLikeGIF(head, length))
        loaded = LoadFromGIFData(bytes, length, transparent, smooth, preload, keepAlpha);
    else if (LooksLikePNG(head, length))
        loaded = LoadFromPNGData(bytes, length, transparent, smooth, preload, keepAlpha);
    // Unrecognised bytes and a decoder's refusal both end here with the same message.
    if (!loaded) dbg_csol->Output("Failed to decode background data in %s\n", path ? path : "");
    return loaded;
}

bool CBackground::LoadFromJPEGData(const void* bytes, int32_t length, bool transparent, bool smooth,
                                   bool preload, bool keepAlpha)
{
    return LoadEncoded(*this, Format::JPEG, bytes, length, transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadFromGIFData(const void* bytes, int32_t length, bool transparent, bool smooth,
                                  bool preload, bool keepAlpha)
{
    return LoadEncoded(*this, Format::GIF, bytes, length, transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadFromPNGData(const void* bytes, int32_t length, bool transparent, bool smooth,
                                  bool preload, bool keepAlpha)
{
    return LoadEncoded(*this, Format::PNG, bytes, length, transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadFromData(const void* pixels, int32_t width, int32_t height, bool transparent,
                               bool smooth, bool preload, bool keepAlpha)
{
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(pixels, width, height));
    // Declared after the loader, so it is destroyed before it. CreateFromBitmap builds its own
    // CBitmap32 and does not take this one over.
    std::unique_ptr<IBitmap> image(loader->Create(0));
    CreateFromBitmap(image.get(), transparent, smooth, preload, keepAlpha);
    return true;
}

void CBackground::CreateColor(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Clear();
    // Clear resets the flag and InitTexture reads it, so it has to be set between the two.
    m_preload = preload;
    m_bitmap = std::make_unique<CBitmap32>(width, height, TextureOrder(colour));
    // The size is read back from the bitmap that was made, so the fields agree with it whatever
    // was asked for.
    m_width = m_bitmap->GetWidth();
    m_height = m_bitmap->GetHeight();
    InitTexture();
    InitLocalTPE();
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                 int32_t kind, bool preload)
{
    Clear();
    m_preload = preload;
    // Both end colours are exchanged before blending, so the whole gradient comes out in texture
    // order.
    m_bitmap = std::make_unique<CBitmap32>(width, height, TextureOrder(colour1), TextureOrder(colour2), kind);
    m_width = m_bitmap->GetWidth();
    m_height = m_bitmap->GetHeight();
    InitTexture();
    InitLocalTPE();
}

void CBackground::SetAlphaFromBackground(const CBackground* other)
{
    // A background drawing from a data file page has no CPU-side bitmap until GenerateBitmapData
    // makes one.
    if (!other || !m_bitmap || !other->m_bitmap)
    {
        dbg_csol->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    // This changes the CPU-side pixels, so the texture is rebuilt from them, and the local entry
    // after it because the new texture may have another index.
    m_bitmap->SetAlphaFromBitmap(other->m_bitmap.get());
    InitTexture();
    InitLocalTPE();
}

bool CBackground::GenerateBitmapData()
{
    // False means nothing was done: either the bitmap is already there or there is no page to read
    // it from.
    if (m_bitmap || !m_pageEntry) return false;
    int32_t s = 1;
    std::unique_ptr<CBitmap32> bitmap = TPageEntry_ReadBitmap(*m_pageEntry, &s);
    if (!bitmap) return false;
    m_bitmap = std::move(bitmap);
    // The shared page entry must be dropped here, since InitLocalTPE returns early while one is
    // set. It is let go only after the read has succeeded, so a failure leaves the background
    // drawing as before.
    if (!m_ownsPageEntry) m_pageEntry = nullptr;
    InitTexture();
    InitLocalTPE();
    if (!m_ownsPageEntry) return true;
    // The image was read at the page's stored size; it draws at the old entry's size.
    m_localEntry.targetWidth = int16_t(m_localEntry.targetWidth * s);
    m_localEntry.targetHeight = int16_t(m_localEntry.targetHeight * s);
    // With a 100 by 50 read-back and s = 2, the source stays 100 by 50 while target and untrimmed
    // sizes become 200 by 100.
    m_localEntry.untrimmedWidth = m_localEntry.targetWidth;
    m_localEntry.untrimmedHeight = m_localEntry.targetHeight;
    return true;
}

void CBackground::Assign(const CBackground& source)
{
    // Without this test Clear would destroy the data about to be copied.
    if (&source == this) return;
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    // A data file entry can be shared by pointer. A local one lives inside the source and would
    // dangle once that is deleted, so the copy builds its own below.
    if (source.m_pageEntry && !source.m_ownsPageEntry) m_pageEntry = source.m_pageEntry;
    // The pixels are duplicated, so later changes to one background do not show in the other.
    if (source.m_bitmap) m_bitmap = std::make_unique<CBitmap32>(*source.m_bitmap);
    InitTexture();
    if (!source.m_pageEntry || source.m_ownsPageEntry) InitLocalTPE();
}

IBitmap* CBackground::GetBitmap24() const
{
    // Null when there is no CPU-side image, as for a background still drawing from a data file
    // page.
    return m_bitmap ? m_bitmap->CreateBitmap24() : nullptr;
}
