// Run-time frames of a bitmap sprite: from image files and encoded bytes (PNG, JPEG, GIF), from
// 32-bit pixels, from platform bitmaps, from another sprite's frames and alpha.
#include <cstring>
#include <strings.h>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/LoadSave.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Bitmap.h"
#include "Platform/MemoryManager.h"

namespace
{
bool EndsWithJson(const char* path)
{
    const size_t length = std::strlen(path);
    // The length test keeps path + length - 5 inside the string. The bare name ".json" has length
    // 5 and still matches, and letter case does not matter.
    return length > 4 && strcasecmp(path + length - 5, ".json") == 0;
}

// The CPU-side bitmap of one platform bitmap: its own alpha with `keepAlpha`, else the form that
// removes the background colour.
std::unique_ptr<CBitmap32> Convert(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    return keepAlpha ? std::make_unique<CBitmap32>(bitmap, transparent, smooth, true)
                     : std::make_unique<CBitmap32>(bitmap, transparent, smooth);
}
} // namespace

// Apart from the .json case, the format is told from the first bytes and not from the file's
// extension. The decoders all pass their pixels to LoadFromData, which is where the old frames are
// cleared, so a file that cannot be read or decoded leaves the sprite's earlier frames in place.
bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth,
                           bool /*preload*/, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    if (!path) return false;
    if (EndsWithJson(path))
    {
        auto skeleton = std::make_unique<CSkeletonSprite>(path);
        // The skeleton is built on the side and moved in only when it has data; otherwise the same
        // .json path goes on to the image decoders.
        if (skeleton->HasData())
        {
            m_skeleton = std::move(skeleton);
            // This is the largest int32_t, an open-ended count, so tests such as m_numFrames <= 0
            // pass for a skeleton.
            m_numFrames = 2147483647;
            m_kind = 2;
            return true;
        }
    }

    int length = 0;
    // The save area is asked first, so a file there takes precedence over one of the same name in
    // the bundle.
    char* data = LoadSave::SaveFileExists(path) ? LoadSave::ReadSaveFile(path, &length)
                                                : LoadSave::ReadBundleFile(path, &length);
    if (!data) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    bool loaded = false;
    if (LooksLikeJPEG(bytes, length))
        loaded = LoadFromJPEGData(bytes, length, frames, precise, transparent, smooth, xOrigin, yOrigin,
                                  keepAlpha);
    else if (LooksLikeGIF(bytes, length))
        loaded =
            LoadFromGIFData(bytes, length, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    // Anything else, and a JPEG or GIF signature the decoder refuses, is tried as PNG.
    if (!loaded)
        loaded =
            LoadFromPNGData(bytes, length, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    // The buffer has to last until here, since a refused JPEG or GIF is read a second time as PNG.
    MemoryManager::Free(data);
    return loaded;
}

bool CSprite::LoadFromJPEGData(const void* bytes, int32_t length, int32_t frames, bool precise,
                               bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin,
                               bool keepAlpha)
{
    int32_t width = 0, height = 0;
    uint8_t* pixels = ReadJPEGFile(bytes, length, &width, &height, false);
    if (!pixels) return false;
    LoadFromData(pixels, width, height, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    // The pixels can go now because LoadFromData has released its loader and built its frames
    // before returning.
    MemoryManager::Free(pixels);
    return true;
}

bool CSprite::LoadFromGIFData(const void* bytes, int32_t length, int32_t frames, bool precise,
                              bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    int32_t width = 0, height = 0;
    uint8_t* pixels = ReadGIFFile(bytes, length, &width, &height, false);
    if (!pixels) return false;
    LoadFromData(pixels, width, height, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    MemoryManager::Free(pixels);
    return true;
}

bool CSprite::LoadFromPNGData(const void* bytes, int32_t length, int32_t frames, bool precise,
                              bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    int32_t width = 0, height = 0;
    uint8_t* pixels = ReadPNGFile(bytes, length, &width, &height, false);
    if (!pixels) return false;
    LoadFromData(pixels, width, height, frames, precise, transparent, smooth, xOrigin, yOrigin, keepAlpha);
    // The PNG reader has its own release call, which takes no pointer; the JPEG and GIF loaders
    // free their pixels through MemoryManager instead.
    FreePNGFile();
    return true;
}

bool CSprite::LoadFromData(const void* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                           bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(pixels, width, height));
    // An animated source brings its own frame count and sizes, so `frames` and `keepAlpha` matter
    // only for a strip.
    if (loader->Animated())
        LoadFromAnimation(loader.get(), transparent, smooth);
    else
        LoadStrip(loader.get(), transparent, smooth, frames, keepAlpha);
    loader.reset();
    // These settings follow the frame loading because LoadStrip and LoadFromAnimation both call
    // Clear, which would come after anything set earlier.
    m_bboxMode = 0;
    m_preload = true;
    m_precise = precise;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    // The textures are made from the frames before the local page entries are, and the bounding
    // box and mask follow. Each method here that adds or replaces bitmap frames ends with these
    // four calls in this order.
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
    return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha)
{
    std::unique_ptr<IBitmap> image(loader->Create(0));
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    // A count below 1 is taken as 1, which also keeps the width division below from dividing by
    // zero.
    const int32_t count = frames < 1 ? 1 : frames;
    // The sprite has been cleared by now, so without an image it stays empty and the caller finds
    // no frames.
    if (!image)
    {
        dbg_csol->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    // A strip 130 wide cut into 4 frames gives m_width 32, and the last 2 columns belong to no
    // frame.
    m_numFrames = count;
    // Columns past count × frame width are dropped.
    m_width = image->GetWidth() / count;
    m_height = image->GetHeight();
    // The strip is converted once as a whole and then cut. With `keepAlpha` the background removal
    // and smoothing are switched off for the conversion, though the sprite still remembers both
    // flags as they were passed.
    const std::unique_ptr<CBitmap32> whole = keepAlpha ? Convert(image.get(), false, false, true)
                                                       : Convert(image.get(), transparent, smooth, false);
    for (int32_t i = 0; i < count; ++i)
        m_bitmaps.push_back(std::make_unique<CBitmap32>(whole.get(), i * m_width, 0, m_width, m_height));
}

void CSprite::LoadFromAnimation(IBitmapLoader* loader, bool transparent, bool smooth)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_numFrames = loader->GetFrameCount();
    for (int32_t i = 0; i < m_numFrames; ++i)
    {
        std::unique_ptr<IBitmap> image(loader->Create(i));
        if (i == 0 && image)
        {
            // Later images keep their own size.
            m_width = image->GetWidth();
            m_height = image->GetHeight();
        }
        // An image that could not be made is stored as null, so positions in m_bitmaps still match
        // frame numbers; readers of m_bitmaps have to allow for the gap.
        m_bitmaps.push_back(image ? Convert(image.get(), transparent, smooth, false) : nullptr);
    }
}

void CSprite::CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                               int32_t xOrigin, int32_t yOrigin, bool keepAlpha)
{
    if (!bitmap) return;
    // Clear drops the name, so the pointer is kept aside and put back. The text belongs to the
    // sprite table, not to the sprite.
    const char* name = m_name;
    Clear();
    m_name = name;
    m_numFrames = 1;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    m_bboxMode = 0;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_precise = precise;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    m_bitmaps.push_back(Convert(bitmap, transparent, smooth, keepAlpha));
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

void CSprite::AddFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    // Only sprites holding CPU-side frames (or none) can take another frame.
    if (!bitmap || m_kind != 0 || (m_numFrames > 0 && m_bitmaps.empty())) return;
    // The first frame decides the size of the sprite, and later ones are fitted to it.
    if (m_numFrames <= 0)
    {
        m_width = bitmap->GetWidth();
        m_height = bitmap->GetHeight();
    }
    // The count is taken from m_bitmaps, so the two cannot drift apart.
    m_numFrames = static_cast<int32_t>(m_bitmaps.size()) + 1;
    m_bitmaps.push_back(Convert(bitmap, transparent, smooth, keepAlpha));
    // Frames share one size: a 64 by 64 bitmap added to a 32 by 32 sprite is stretched to 32 by
    // 32.
    m_bitmaps.back()->Stretch(m_width, m_height);
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

void CSprite::AddFromSprite(const CSprite* source)
{
    if (!source) return;
    // Frames without CPU-side bitmaps (data-file or vector frames) cannot be merged.
    if (m_kind != 0 || (m_numFrames > 0 && m_bitmaps.empty()))
    {
        QXError("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->m_kind != 0 || (source->m_numFrames > 0 && source->m_bitmaps.empty()))
    {
        QXError("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    if (m_numFrames <= 0)
    {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    for (const std::unique_ptr<CBitmap32>& bitmap : source->m_bitmaps)
    {
        // A missing source frame becomes an empty bitmap rather than being skipped, so the frames
        // after it keep their distance from the first merged one. Copies are stored, which leaves
        // the source's own frames untouched.
        auto copy = bitmap ? std::make_unique<CBitmap32>(*bitmap) : std::make_unique<CBitmap32>();
        copy->Stretch(m_width, m_height);
        m_bitmaps.push_back(std::move(copy));
    }
    m_numFrames = static_cast<int32_t>(m_bitmaps.size());
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    // A source without frames is ignored quietly, before either error can be raised.
    if (!source || source->m_numFrames <= 0) return;
    if (m_kind != 0 || m_bitmaps.empty())
    {
        QXError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->m_kind != 0 || source->m_bitmaps.empty())
    {
        QXError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    const size_t count = source->m_bitmaps.size();
    // The source's frames repeat when it has fewer: 5 frames with 2 alpha frames use 0, 1, 0, 1,
    // 0. The check above ensures that count is not zero here.
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        if (m_bitmaps[i]) m_bitmaps[i]->SetAlphaFromBitmap(source->m_bitmaps[i % count].get());
    InitTexture();
    InitLocalTPE();
}

IBitmap* CSprite::GetBitmap32(int32_t image) const
{
    // Both limits are needed, because a sprite from the data file can have frames counted in
    // m_numFrames and none in m_bitmaps.
    if (m_kind != 0 || image < 0 || image >= m_numFrames || static_cast<size_t>(image) >= m_bitmaps.size())
        return nullptr;
    return m_bitmaps[size_t(image)] ? m_bitmaps[size_t(image)]->CreateBitmap32() : nullptr;
}
