// The sprite resource: construction, the SPRT record and the frame forms.
//
// SPRT record (all words 32-bit little-endian, offsets absolute, 0 = none):
//   0 name, 4 width, 8 height, 12 box left, 16 box right, 20 box bottom, 24 box top,
//   28 transparent, 32 smooth, 36 preload, 40 box mode, 44 collision kind (1 precise masks,
//   2 rotated rectangle, else the box), 48 origin x, 52 origin y, 56 frame count or -1.
// Older layout (word 56 is not -1): a bitmap sprite whose kind data starts at 60.
// Newer layout: 60 layout version V, 64 kind (0 bitmap, 1 vector, 2 skeleton); with g_isTarn
// 68 playback speed (f32), 72 speed type, and for V >= 2 76 sequence offset (the sequence record
// begins 4 bytes after it; the sprite takes the sequence's origin). The kind data
// starts at 80 (g_isTarn, V >= 2), 76 (g_isTarn, V < 2) or 68 (no g_isTarn).
// Bitmap kind data: with g_isTarn and a frame count of 0 so far, a frame count; the frame
// count's page-entry offsets; a mask count M and, for M >= 1, M packed masks of height rows of
// ceil(width / 8) bytes (bit 7 of a row's first byte is column 0).
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/GC.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Platform/MemoryManager.h"

namespace
{
void PrintSpineError(const char* name)
{
    // Room for both texts whole; the stored copy is cut to the error buffer.
    char message[sizeof g_pLastSpineError + 1100];
    const int length = std::snprintf(message, sizeof message, "Spine Error Detected: %.1024s - %s\n",
                                     name ? name : "", g_pLastSpineError);
    const size_t kept = std::min<size_t>(length > 0 ? size_t(length) : 0, sizeof g_pLastSpineError - 1);
    std::memcpy(g_pLastSpineError, message, kept);
    g_pLastSpineError[kept] = '\0';
    char bar[78];
    std::memset(bar, '!', 77);
    bar[77] = '\0';
    rel_csol->Output("%s\n", bar);
    rel_csol->Output("%s\n", bar);
    rel_csol->Output("%s", message);
    rel_csol->Output("%s\n", bar);
    rel_csol->Output("%s\n", bar);
}
} // namespace

CSprite::CSprite()
{
    Clear();
}

CSprite::~CSprite()
{
    Clear();
}

void CSprite::Free(CSprite* sprite)
{
    delete sprite;
}

void CSprite::Clear()
{
    if (m_sequence)
    {
        if (g_fGarbageCollection)
            RemoveGlobalObject(m_sequence);
        else
            delete m_sequence;
        m_sequence = nullptr;
    }
    m_skeleton.reset();
    ClearSWFData();
    ForgetLocalEntries();
    m_ownsPageEntries = false;
    m_pageEntries.clear();
    m_bitmaps.clear();
    FreeTexture();
    m_textures.clear();
    m_masks.clear();
    m_masksReady = false;
    m_maskData = nullptr;
    m_numFileMasks = 0;
    m_vectorLoaded = false;

    m_bbox = {};
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = 0;
    m_precise = true;
    m_width = 1;
    m_height = 1;
    m_xOrigin = 0;
    m_yOrigin = 0;
    m_numFrames = 0;
    m_cullRadius = 0;
    m_name = nullptr;
    m_index = 0;
    m_kind = 0;
}

bool CSprite::LoadFromChunk(WadReader& wad, uint64_t record)
{
    Clear();
    if (!wad.Range(record, 60)) return false;
    int32_t left = 0, right = 0, bottom = 0, top = 0, transparent = 0, smooth = 0, preload = 0;
    int32_t collision = 0, frames = 0;
    uint32_t name = 0;
    // The name in place in the file until the table gives the sprite its own copy.
    if (!wad.U32(record, name) || !wad.Text(name, m_name))
    {
        Clear();
        return false;
    }
    wad.I32(record + 4, m_width);
    wad.I32(record + 8, m_height);
    wad.I32(record + 12, left);
    wad.I32(record + 16, right);
    wad.I32(record + 20, bottom);
    wad.I32(record + 24, top);
    wad.I32(record + 28, transparent);
    wad.I32(record + 32, smooth);
    wad.I32(record + 36, preload);
    wad.I32(record + 40, m_bboxMode);
    wad.I32(record + 44, collision);
    wad.I32(record + 48, m_xOrigin);
    wad.I32(record + 52, m_yOrigin);
    wad.I32(record + 56, frames);
    m_bbox = {left, top, right, bottom};
    m_transparent = transparent != 0;
    m_smooth = smooth != 0;
    m_preload = preload != 0;
    m_precise = collision == 1;
    m_rotatedRect = collision == 2;
    bool ok = true;
    if (m_width < 0 || m_height < 0) ok = wad.Fail("negative frame size", record + 4);
    const struct
    {
        int32_t value;
        uint64_t at;
        const char* fault;
    } coordinates[] = {
        {left, 12, "box left beyond 16777216 pixels"},
        {right, 16, "box right beyond 16777216 pixels"},
        {bottom, 20, "box bottom beyond 16777216 pixels"},
        {top, 24, "box top beyond 16777216 pixels"},
        {m_xOrigin, 48, "origin x beyond 16777216 pixels"},
        {m_yOrigin, 52, "origin y beyond 16777216 pixels"},
    };
    static_assert(kSpriteCoordinateLimit == 16777216, "the faults above name the limit");
    for (const auto& c : coordinates)
        if (c.value < -kSpriteCoordinateLimit || c.value > kSpriteCoordinateLimit)
            ok = wad.Fail(c.fault, record + c.at);
    if (frames < -1) ok = wad.Fail("frame count below -1", record + 56);
    if (!ok)
    {
        Clear();
        return false;
    }

    int32_t kind = 0;
    uint64_t at = record + 60;
    bool countInData = g_isTarn;
    uint32_t sequence = 0; // offset of the sequence, 0 for none
    if (frames == -1)
    {
        int32_t version = 0;
        wad.I32(record + 60, version);
        wad.I32(record + 64, kind);
        at = record + 68;
        if (g_isTarn)
        {
            wad.F32(record + 68, m_playbackSpeed);
            wad.I32(record + 72, m_playbackSpeedType);
            at = record + 76;
            if (version >= 2)
            {
                wad.U32(record + 76, sequence);
                at = record + 80;
            }
        }
        frames = 0;
        // Without g_isTarn a newer-layout bitmap record carries no frame count: no frames.
        countInData = g_isTarn;
    }
    m_numFrames = frames;

    switch (kind)
    {
    case 0:
        ok = LoadBitmapKind(wad, at, countInData);
        break;
    case 1:
        ok = LoadVectorKind(wad, at);
        break;
    case 2:
        ok = LoadSkeletonKind(wad, at);
        break;
    default:
        ok = !wad.failed;
        break; // an unknown kind has no frames
    }
    if (ok && !wad.failed && sequence != 0) ok = LoadOwnSequence(wad, sequence + 4ull);
    if (!ok || wad.failed)
    {
        Clear();
        return false;
    }
    return true;
}

bool CSprite::LoadOwnSequence(WadReader& wad, uint64_t record)
{
    auto* sequence = new CSequence();
    if (!LoadSequence(wad, sequence, record))
    {
        Sequence_Discard(sequence);
        return false;
    }
    m_sequence = sequence;
    if (g_fGarbageCollection) AddGlobalObject(sequence);
    m_xOrigin = SaturatingTrunc<int32_t>(sequence->m_xorigin);
    m_yOrigin = SaturatingTrunc<int32_t>(sequence->m_yorigin);
    return true;
}

bool CSprite::LoadBitmapKind(WadReader& wad, uint64_t at, bool countInData)
{
    if (countInData && m_numFrames == 0)
    {
        uint32_t count = 0;
        if (!wad.U32(at, count)) return false;
        if (count > INT32_MAX) return wad.Fail("frame count above 2147483647", at);
        m_numFrames = static_cast<int32_t>(count);
        at += 4;
    }
    if (!wad.CountFits(static_cast<uint64_t>(m_numFrames), 4, at, wad.length)) return false;
    m_pageEntries.assign(static_cast<size_t>(m_numFrames), nullptr);
    for (int32_t i = 0; i < m_numFrames; ++i)
    {
        uint32_t offset = 0;
        if (!wad.U32(at + 4ull * i, offset) || !TPageEntry_At(wad, offset, m_pageEntries[i])) return false;
    }
    at += 4ull * static_cast<uint64_t>(m_numFrames);

    int32_t masks = 0;
    if (!wad.I32(at, masks)) return false;
    at += 4;
    if (masks >= 1)
    {
        const uint64_t maskBytes = (static_cast<uint64_t>(m_width) + 7) / 8 * static_cast<uint64_t>(m_height);
        if (!wad.CountFits(static_cast<uint64_t>(masks), maskBytes, at, wad.length)) return false;
        m_maskData = wad.At(at);
        m_numFileMasks = masks;
        m_separateMasks = masks == m_numFrames;
    }
    ComputeCullRadius();
    return true;
}

// The vector kind's words: a format version; from version 8 a count of page-entry offsets;
// then the vector block (Sprite_Vector.h).
bool CSprite::LoadVectorKind(WadReader& wad, uint64_t at)
{
    m_kind = 1;
    m_vectorLoaded = true;
    uint32_t version = 0;
    if (!wad.U32(at, version)) return false;
    at += 4;
    if (version >= 8)
    {
        uint32_t count = 0;
        if (!wad.U32(at, count) || !wad.CountFits(count, 4, at + 4, wad.length)) return false;
        m_pageEntries.assign(count, nullptr);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t offset = 0;
            if (!wad.U32(at + 4 + 4ull * i, offset) || !TPageEntry_At(wad, offset, m_pageEntries[i]))
                return false;
        }
        at += 4 + 4ull * count;
    }
    // The vector block runs to the end of the file; its faults refuse the record.
    return BuildSWFData(wad, at, m_xOrigin, m_yOrigin);
}

// The skeleton kind's words: format F, skeleton-text and atlas-text lengths, then for F <= 1
// the texture's byte size, width and height, for F = 2 a texture count and that many texture
// records (width, height, byte size, bytes). The texts and textures must lie in the file; they go
// unread to the skeleton service.
bool CSprite::LoadSkeletonKind(WadReader& wad, uint64_t at)
{
    m_kind = 2;
    m_numFrames = 2147483647;
    uint32_t format = 0, skeletonLength = 0, atlasLength = 0;
    if (!wad.U32(at, format) || !wad.U32(at + 4, skeletonLength) || !wad.U32(at + 8, atlasLength))
        return false;
    if (format <= 1)
    {
        uint32_t bytes = 0, width = 0, height = 0;
        if (!wad.U32(at + 12, bytes) || !wad.U32(at + 16, width) || !wad.U32(at + 20, height)) return false;
        if (!wad.Range(at + 24, uint64_t(skeletonLength) + atlasLength + bytes)) return false;
        m_skeleton = std::make_unique<CSkeletonSprite>(wad.At(at + 24), skeletonLength, atlasLength, bytes,
                                                       width, height);
    }
    else if (format == 2)
    {
        uint32_t textures = 0;
        if (!wad.U32(at + 12, textures)) return false;
        if (!wad.Range(at + 16, uint64_t(skeletonLength) + atlasLength)) return false;
        // Each texture record (width, height, byte size, bytes) must lie whole in the file.
        uint64_t record = at + 16 + uint64_t(skeletonLength) + atlasLength;
        if (!wad.CountFits(textures, 12, record, wad.length)) return false;
        for (uint32_t i = 0; i < textures; ++i)
        {
            uint32_t bytes = 0;
            if (!wad.U32(record + 8, bytes)) return false;
            if (!wad.Range(record + 12, bytes)) return false;
            record += 12 + uint64_t(bytes);
        }
        m_skeleton =
            std::make_unique<CSkeletonSprite>(wad.At(at + 16), skeletonLength, atlasLength, textures);
    }
    if (!m_skeleton || !m_skeleton->HasData())
    {
        PrintSpineError(m_name);
    }
    return true;
}

void CSprite::ComputeCullRadius()
{
    const int64_t w = m_width, h = m_height, ox = m_xOrigin, oy = m_yOrigin;
    const int64_t corners[4][2] = {{ox, oy}, {w - ox, oy}, {ox, h - oy}, {w - ox, h - oy}};
    float largest = 0.0f;
    for (const auto& corner : corners)
    {
        const float dx = static_cast<float>(corner[0]);
        const float dy = static_cast<float>(corner[1]);
        largest = std::max(largest, std::ceil(std::sqrt(dx * dx + dy * dy)));
    }
    m_cullRadius = largest < 2147483647.0f ? static_cast<int32_t>(largest) : 2147483647;
}

void CSprite::FreeTexture()
{
    for (int32_t& texture : m_textures)
    {
        if (texture >= 0) GR_Texture_Free(texture);
        texture = -1;
    }
}

void CSprite::InitTexture()
{
    FreeTexture();
    m_textures.clear();
    if (HasFileFrames()) return;
    for (const std::unique_ptr<CBitmap32>& bitmap : m_bitmaps)
        m_textures.push_back(GR_Texture_Create_Direct(bitmap.get()));
}

bool CSprite::TexturesMade() const
{
    if (HasFileFrames()) return true;
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        if (m_bitmaps[i] && m_bitmaps[i]->IsValid() && (i >= m_textures.size() || m_textures[i] < 0))
            return false;
    return true;
}

void CSprite::InitLocalTPE()
{
    if (HasFileFrames()) return;
    m_pageEntries.clear();
    ForgetLocalEntries();
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
    {
        const int16_t w = static_cast<int16_t>(m_bitmaps[i] ? m_bitmaps[i]->GetWidth() : 0);
        const int16_t h = static_cast<int16_t>(m_bitmaps[i] ? m_bitmaps[i]->GetHeight() : 0);
        const int32_t texture = i < m_textures.size() ? m_textures[i] : -1;
        m_localEntries.push_back({0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture & 0xFFFF)});
    }
    // Script numbers may name these entries while the sprite lives.
    for (QXTPageEntry& entry : m_localEntries)
    {
        m_pageEntries.push_back(&entry);
        TPageEntry_Register(&entry);
    }
    m_ownsPageEntries = true;
}

void CSprite::ForgetLocalEntries()
{
    for (const QXTPageEntry& entry : m_localEntries)
        TPageEntry_Unregister(&entry);
    m_localEntries.clear();
}

intptr_t CSprite::GetTexture(int32_t image) const
{
    if (m_kind == 1 || m_numFrames <= 0) return -1;
    const size_t frame = static_cast<size_t>(Sprite_WrapImage(image, m_numFrames));
    if (!m_pageEntries.empty())
        return frame < m_pageEntries.size() ? reinterpret_cast<intptr_t>(m_pageEntries[frame]) : -1;
    if (frame < m_textures.size()) return m_textures[frame];
    return -1;
}

bool CSprite::GenerateBitmapData()
{
    if (m_kind != 0 || !m_bitmaps.empty()) return false;
    for (int32_t i = 0; i < m_numFrames; ++i)
    {
        const QXTPageEntry* entry =
            static_cast<size_t>(i) < m_pageEntries.size() ? m_pageEntries[i] : nullptr;
        if (!entry) return false;
        std::unique_ptr<CBitmap32> bitmap = TPageEntry_ReadBitmap(*entry, nullptr);
        if (!bitmap) return false;
        m_bitmaps.push_back(std::move(bitmap));
    }
    return !m_bitmaps.empty() || m_numFrames == 0;
}

void CSprite::Assign(const CSprite& source)
{
    if (&source == this || source.m_kind != 0) return;
    const char* name = m_name;
    const int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;

    m_width = source.m_width;
    m_height = source.m_height;
    m_bbox = source.m_bbox;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_bboxMode = source.m_bboxMode;
    m_precise = source.m_precise;
    m_xOrigin = source.m_xOrigin;
    m_yOrigin = source.m_yOrigin;
    m_numFrames = source.m_numFrames;
    m_cullRadius = source.m_cullRadius;
    if (source.HasFileFrames()) m_pageEntries = source.m_pageEntries;
    for (const std::unique_ptr<CBitmap32>& bitmap : source.m_bitmaps)
        m_bitmaps.push_back(bitmap ? std::make_unique<CBitmap32>(*bitmap) : nullptr);
    InitTexture();
    if (source.m_pageEntries.empty() || source.m_ownsPageEntries) InitLocalTPE();
    CreateMask();
}

float fwrap(float value, float n)
{
    if (!(n > 0.0f)) return value;
    return value - std::floor(value / n) * n;
}

void FINALIZE_Sprite_Class() {}
