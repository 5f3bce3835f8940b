// The TrueType glyph cache: slot layout, reuse order and rendering into the texture.
#include "Files/Font/Font_GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Raster.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"

void QXFTGlyphCache::Init(int32_t width, int32_t height, int32_t, FT_FaceRec_* fontFace, int32_t glyphCount)
{
    // Drops the slots of an earlier Init, so the function can run again on the same cache with
    // another face or size.
    Release();
    face = fontFace;
    textureWidth = width;
    textureHeight = height;
    // Both metrics are 26.6 fixed point, 64 units to a pixel, and round up: a maximum advance of
    // 1250 gives ceil(19.53) = 20 pixels.
    slotWidth = Font_Ceil26_6(face->size->metrics.max_advance);
    slotHeight = Font_Ceil26_6(face->size->metrics.height);
    slotCount = SlotCountFor(width, height, slotWidth, slotHeight, glyphCount);

    textureIndex = GR_Texture_Create_Empty(width, height, false, false, 4);
    texture = GR_Texture_Get_Surface(textureIndex);
    if (texture && texture->cpuPixels)
    {
        ClearRect(0, 0, texture->width, texture->height);
        Graphics::UpdateRegion(texture, 0, 0, texture->width, texture->height);
    }

    // The list links are raw pointers into this vector. It gets its size here and must not grow
    // afterwards, or head, tail, next and prev would dangle.
    m_slots.assign(static_cast<size_t>(slotCount), Slot{});
    int32_t x = 2, y = 2;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        Slot& slot = m_slots[i];
        slot.x = x;
        slot.y = y;
        // Index order is list order, so filling starts at the last slot. With slots 0, 1, 2 the
        // fills go to 2, 1, 0 and then 2 again.
        slot.prev = i > 0 ? &m_slots[i - 1] : nullptr;
        slot.next = i + 1 < slotCount ? &m_slots[i + 1] : nullptr;
        x += slotWidth + gapX;
        // Starts a new row when the next slot would cross the right edge. With width 256 and slots
        // of 20, x runs 2, 24, ... 222; 244 exceeds 236 and wraps after 11 columns, as
        // SlotCountFor counts.
        if (x > width - slotWidth)
        {
            x = 2;
            y += slotHeight + gapY;
        }
    }
    // front and back need a non-empty vector, which the minimum of 1 in SlotCountFor guarantees.
    head = &m_slots.front();
    tail = &m_slots.back();
}

int32_t QXFTGlyphCache::SlotCountFor(int32_t textureWidth, int32_t textureHeight, int32_t slotWidth,
                                     int32_t slotHeight, int32_t glyphCount)
{
    // A texture narrower than the gaps fits no column (a negative count would multiply into a
    // positive one).
    const int64_t columns = std::max<int64_t>(0, (int64_t(textureWidth) - 4) / (int64_t(slotWidth) + 2));
    const int64_t rows = std::max<int64_t>(0, (int64_t(textureHeight) - 4) / (int64_t(slotHeight) + 2));
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(glyphCount, columns * rows)));
}

void QXFTGlyphCache::Release()
{
    m_slots.clear();
    // With tail null, GetLRUSlot answers null until Init runs again.
    head = tail = nullptr;
    slotCount = 0;
}

void QXFTGlyphCache::ClearRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!texture || !texture->cpuPixels) return;
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    // The sum is taken in 64 bits so it cannot overflow before it is clipped.
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + w, texture->width));
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(y) + h, texture->height));
    for (int32_t row = top; row < bottom; ++row)
    {
        uint8_t* pixel = texture->cpuPixels + (size_t(row) * texture->width + left) * 4;
        for (int32_t column = left; column < right; ++column, pixel += 4)
        {
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = 0;
        }
    }
}

void QXFTGlyphCache::CopyBitmap(const Slot& slot)
{
    if (!texture || !texture->cpuPixels) return;
    // Pixels land inside the slot and inside the texture only.
    const FontClip clip{std::max<int64_t>(slot.x, 0), std::max<int64_t>(slot.y, 0),
                        std::min<int64_t>(int64_t(slot.x) + slotWidth, texture->width),
                        std::min<int64_t>(int64_t(slot.y) + slotHeight, texture->height)};
    Font_WriteRendered(face, texture->cpuPixels, texture->width, slot.x, slot.y, clip);
}

QXFTGlyphCache::Slot* QXFTGlyphCache::GetLRUSlot(QXGlyph2* glyph, int32_t frame, bool antialias)
{
    Slot* slot = tail;
    if (!slot) return nullptr;
    // A lone slot is both head and tail and has no prev, so relinking it would dereference null.
    if (slot != head)
    {
        tail = slot->prev;
        tail->next = nullptr;
        slot->prev = nullptr;
        slot->next = head;
        head->prev = slot;
        head = slot;
    }
    if (slot->glyph)
    {
        // Quads queued this frame still sample the old pixels.
        if (slot->lastUsed == frame) Graphics::Flush();
        // Comes before the new coordinates are stored, so a glyph given its own old slot again
        // still ends with valid ones.
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = static_cast<int16_t>(slot->x);
    glyph->y = static_cast<int16_t>(slot->y);

    // Clearing first removes what a larger old glyph would leave around a smaller one, and keeps
    // the slot transparent when loading or rendering fails.
    ClearRect(slot->x, slot->y, slotWidth, slotHeight);
    const FT_UInt index = FT_Get_Char_Index(face, glyph->ch);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0)
        CopyBitmap(*slot);
    if (texture) Graphics::UpdateRegion(texture, slot->x, slot->y, slotWidth, slotHeight);
    // lastUsed is not set here: the flush test above relies on the user of the returned slot
    // storing the frame in it.
    return slot;
}
