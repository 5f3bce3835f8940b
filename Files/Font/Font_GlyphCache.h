#pragma once
// The glyph cache of a TrueType font: glyphs are rendered by FreeType when first needed into
// fixed-size slots of one RGBA texture (white, coverage in alpha, so the vertex colour tints
// them), and slots are reused in the order they were filled once the texture is full.
//
// The cache lays out the slots and fills them; the font owns the texture's table entry and
// frees it. Every write into the texture's pixel copy and every upload is clipped to the slot
// and to the texture, so a glyph larger than its slot, a slot larger than the texture or an
// empty texture writes nothing outside. Main thread only.
#include <cstdint>
#include <vector>

struct FT_FaceRec_;
struct QXGlyph2;
struct Texture;

class QXFTGlyphCache
{
public:
    struct Slot
    {
        Slot* next = nullptr; // towards the tail (filled earlier)
        Slot* prev = nullptr; // towards the head (filled later)
        QXGlyph2* glyph = nullptr;
        int32_t x = 0, y = 0;  // top-left in the texture
        int32_t lastUsed = -1; // frame number of the last draw or fill
    };

    // Lays out the slots for `face` (borrowed; it must outlive the cache's use) and makes the
    // texture of textureWidth × textureHeight, cleared to white at alpha 0. Slot size is the
    // face's maximum advance × its line height (whole pixels); the slot count is
    // min(glyphCount, columns × rows) and at least 1. `unused` has no effect.
    void Init(int32_t textureWidth, int32_t textureHeight, int32_t unused, FT_FaceRec_* face,
              int32_t glyphCount);
    // Renders `glyph` into the slot reused next and returns it; the glyph's x and y become the
    // slot's. A slot last used in `frame` is flushed from the batch first (quads queued this
    // frame sample its old pixels); its old glyph reads x = y = -1 afterwards.
    Slot* GetLRUSlot(QXGlyph2* glyph, int32_t frame, bool antialias);
    // min(glyphCount, columns × rows) with columns = (textureWidth - 4) / (slotWidth + 2) and rows
    // likewise (each at least 0), and at least 1.
    static int32_t SlotCountFor(int32_t textureWidth, int32_t textureHeight, int32_t slotWidth,
                                int32_t slotHeight, int32_t glyphCount);
    // Drops the slots (the texture stays: it is the font's).
    void Release();

    Slot* head = nullptr; // most recently filled
    Slot* tail = nullptr; // reused next
    Texture* texture = nullptr;
    int32_t textureIndex = -1; // texture-table entry (owned by the font)
    int32_t slotCount = 0;
    FT_FaceRec_* face = nullptr;
    int32_t slotWidth = 0, slotHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t gapX = 2, gapY = 2;

private:
    std::vector<Slot> m_slots;
    // Sets a rectangle of the pixel copy to white at alpha 0, clipped to the texture.
    void ClearRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Copies the face's rendered glyph into `slot`, clipped to the slot and the texture.
    void CopyBitmap(const Slot& slot);
};
