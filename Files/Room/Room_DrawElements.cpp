// The drawers of layer elements.
#include "Files/Room/Room_DrawElements.h"

#include <algorithm>
#include <utility>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Saturate.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/Shader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
// With white, untinted vertices the tile keeps its texture's own colours, at full alpha.
constexpr uint32_t kWhiteVertex = 0xFFFFFFFFu;

// The legacy tiles' box test: the box from (x, y) over the scaled size, ends swapped where a
// scale is negative, meets the rectangle.
bool TileBoxMeets(const tagQXRECT& rect, float x, float y, int32_t w, int32_t h, float xscale, float yscale)
{
    // Scales may be negative: x 100, width 32 and xscale -1 give the ends 100 and 68, so the swaps
    // below put the smaller first. Without them the comparison would reject mirrored tiles that
    // are in view.
    float left = x, right = x + float(w) * xscale;
    float top = y, bottom = y + float(h) * yscale;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Inclusive on every side, so a box that only touches the rectangle's edge still counts as
    // meeting it.
    return left <= float(rect.right) && top <= float(rect.bottom) && right >= float(rect.left) &&
           bottom >= float(rect.top);
}

// The six vertices of one tile quad (top-left, top-right, bottom-left, bottom-left, top-right,
// bottom-right) with the tile's texture corners turned by its bits.
void WriteTileQuad(SVertex* v, const TilemapTextureParams& p, int32_t column, int32_t row, uint32_t word,
                   float left, float top, float width, float height, float depth)
{
    // Neighbouring tiles lie us and vs apart in the sheet, borders included, while uw and vh span
    // the tile alone. With u0 0.025, us 0.25 and uw 0.2, column 3 runs from 0.775 to 0.975.
    float uL = float(column) * p.us + p.u0, uR = uL + p.uw;
    float vT = float(row) * p.vs + p.v0, vB = vT + p.vh;
    // Mirror and flip swap the texture edges before the corners are built, so the turn below acts
    // on the image already mirrored or flipped.
    if (word & kTileMirror) std::swap(uL, uR);
    if (word & kTileFlip) std::swap(vT, vB);
    struct Corner
    {
        float u, v;
    } tl{uL, vT}, tr{uR, vT}, bl{uL, vB}, br{uR, vB};
    // A quarter turn clockwise: the image's bottom-left corner lands at the quad's top-left and
    // its top-left at the top-right. Only texture corners move, so the quad keeps its place and
    // size on screen.
    if (word & kTileRotate)
    {
        tl = {uL, vB};
        tr = {uL, vT};
        bl = {uR, vB};
        br = {uR, vT};
    }
    const float right = left + width, bottom = top + height;
    const auto put = [depth](SVertex& out, float x, float y, Corner c)
    { out = SVertex{x, y, depth, kWhiteVertex, c.u, c.v}; };
    put(v[0], left, top, tl);
    put(v[1], right, top, tr);
    put(v[2], left, bottom, bl);
    put(v[3], left, bottom, bl);
    put(v[4], right, top, tr);
    put(v[5], right, bottom, br);
}

// A tileset with tiles to show: a tile size and a column count of at least 1 (the culling and
// the sheet position divide by them).
bool HasDrawableTiles(const CBackground* tileset)
{
    return tileset->m_tileWidth >= 1 && tileset->m_tileHeight >= 1 && tileset->m_tileColumns >= 1 &&
           tileset->m_tileIds;
}

// The sheet tile of a tile map cell's masked word at `frame`; 0 for none (index 0, an entry
// outside the id table, or an empty entry).
uint32_t SheetTile(const CBackground* tileset, uint32_t word, int32_t frame)
{
    // The mirror, flip and rotate bits share the word with the index, so they are stripped before
    // the table lookup.
    const uint32_t index = word & kTileIndexMask;
    if (index == 0) return 0;
    // The id table holds m_tileFrames consecutive entries per tile index: with 4 frames, index 3
    // at frame 2 reads entry 14. The 64-bit arithmetic keeps a large index from overflowing before
    // the range check.
    const int64_t entry = int64_t(frame) + int64_t(index) * int64_t(tileset->m_tileFrames);
    const int64_t entries = int64_t(tileset->m_tileCount) * int64_t(tileset->m_tileFrames);
    if (entry < 0 || entry >= entries) return 0;
    return tileset->m_tileIds[entry];
}
} // namespace

// Draws one layer's elements in list order, handing each to the drawer for its type. The position
// in the list therefore decides what overlaps what within the layer.
void DrawLayerElements(const tagQXRECT& rect, CLayer* layer)
{
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element;)
    {
        // Taken before drawing, because an instance's Draw event can run scripts that remove the
        // current element from the list.
        CLayerElementBase* next = element->m_pNext;
        switch (element->m_type)
        {
        case LAYER_ELEMENT_BACKGROUND:
            DrawLayerBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(element));
            break;
        case LAYER_ELEMENT_INSTANCE:
        {
            auto* instanceElement = static_cast<CLayerInstanceElement*>(element);
            if (instanceElement->m_pInstance && instanceElement->m_pInstance->Deactivated()) return;
            DrawLayerInstanceElement(rect, layer, instanceElement);
            break;
        }
        case LAYER_ELEMENT_OLD_TILEMAP:
            DrawLayerOldTilemapElement(rect, layer, static_cast<CLayerOldTilemapElement*>(element));
            break;
        case LAYER_ELEMENT_SPRITE:
            DrawLayerSpriteElement(rect, layer, static_cast<CLayerSpriteElement*>(element));
            break;
        case LAYER_ELEMENT_TILEMAP:
            // The zeros are placeholders: with a layer given, the drawer replaces x, y and depth
            // with the element's position plus the layer offset and the current GR_Depth.
            DrawLayerTilemapElement(rect, layer, static_cast<CLayerTilemapElement*>(element), 0, 0, 0);
            break;
        case LAYER_ELEMENT_PARTICLE:
            DrawLayerParticleElement(rect, layer, static_cast<CLayerParticleElement*>(element));
            break;
        case LAYER_ELEMENT_TILE:
            DrawLayerTileElement(rect, layer, static_cast<CLayerTileElement*>(element));
            break;
        case LAYER_ELEMENT_SEQUENCE:
            DrawLayerSequenceElement(rect, layer, static_cast<CLayerSequenceElement*>(element));
            break;
        default:
            break;
        }
        element = next;
    }
}

// Draws either a sprite, tiled as the background asks, or, when its index names no sprite, a plain
// colour over the target. The colour path replaces matrices and render states and must put both
// back before returning.
void DrawLayerBackgroundElement(const tagQXRECT& rect, CLayer* layer, CLayerBackgroundElement* element)
{
    const CBackVT2* back = element->m_pBackground;
    if (!back || !back->visible) return;
    if (CSprite* sprite = Sprite_Data(back->index))
    {
        float xscale = back->xscale, yscale = back->yscale;
        // Stretching replaces the background's own scale: a room 1280 wide and a sprite 320 wide
        // give xscale 4. Without a running room the background's scale stays in use.
        if (back->stretch && Run_Room)
        {
            xscale = GR_Ratio(float(Run_Room->m_width), float(sprite->m_width));
            yscale = GR_Ratio(float(Run_Room->m_height), float(sprite->m_height));
        }
        // The sprite is shared with everything else that draws it, so its origin is zeroed only
        // for this call and restored right after. With a zero origin the tiling starts at the
        // layer offset itself.
        const int32_t xo = sprite->m_xOrigin, yo = sprite->m_yOrigin;
        sprite->m_xOrigin = sprite->m_yOrigin = 0;
        // The visible area goes in as left, top, width and height, hence the subtractions.
        sprite->DrawTiled(SaturatingTrunc<int32_t>(back->imageIndex), layer->m_xoffset, layer->m_yoffset,
                          xscale, yscale, back->htiled, back->vtiled, float(rect.left), float(rect.top),
                          float(rect.right) - float(rect.left), float(rect.bottom) - float(rect.top),
                          uint32_t(back->blend), back->alpha);
        sprite->m_xOrigin = xo;
        sprite->m_yOrigin = yo;
        return;
    }
    // No sprite: the whole target filled with the blend colour (by a clear when that is the same).
    const int32_t alpha = std::clamp(SaturatingTrunc<int32_t>(double(back->alpha) * 255.0), 0, 255);
    // Alpha goes in the top byte; the mask drops whatever the blend value carries above its 24
    // colour bits.
    const uint32_t colour = (uint32_t(alpha) << 24) | (uint32_t(back->blend) & 0xFFFFFFu);
    if (Graphics::FillViewportByClear(colour)) return;
    // With a user shader active the quad carries a white texture and texture coordinates, so a
    // shader that samples its base texture gets white times the vertex colour.
    const bool textured = g_ActiveUserShader && g_SolidWhiteTexturePtr;
    // The current matrices are kept here so the room's own view can be put back after the fill.
    float world[16], view[16], projection[16];
    Graphics::GetMatrix(eMatrixWorld, world);
    Graphics::GetMatrix(eMatrixView, view);
    Graphics::GetMatrix(eMatrixProjection, projection);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With identity matrices the vertex positions are already clip coordinates, so corners from -1
    // to 1 cover the whole viewport whatever the camera shows.
    Graphics::SetMatrices(identity, identity, identity);
    DirtyRoomExtents();
    // Paired with RestoreStates at the end; a return added in between would leave the changed
    // states, and the identity matrices, in force.
    g_States.SaveStates();
    // Culling is off so the quad shows whichever way its corners wind.
    g_States.SetRenderState(eRS_CullMode, 0);
    // Each row is x, y, u, v, ordered for a triangle strip: the two left corners, then the two
    // right ones.
    const float corners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}};
    if (textured)
    {
        // A failed reservation only skips the writing; the flush and the restoring below still
        // run.
        if (auto* v = static_cast<SVertex*>(
                Graphics::AllocVerts(ePrim_TriangleStrip, g_SolidWhiteTexturePtr, kVertexFormatTextured, 4)))
            for (int i = 0; i < 4; ++i)
                v[i] = SVertex{corners[i][0], corners[i][1], 1, colour, corners[i][2], corners[i][3]};
    }
    else if (auto* v = static_cast<SVertexColour*>(
                 Graphics::AllocVerts(ePrim_TriangleStrip, nullptr, kVertexFormatColour, 4)))
    {
        for (int i = 0; i < 4; ++i)
            v[i] = SVertexColour{corners[i][0], corners[i][1], 1, colour};
    }
    // The quad must leave the batch while the identity matrices and the states set above are in
    // force; flushed later, it would be drawn through the room's camera.
    Graphics::Flush();
    Graphics::SetMatrices(world, view, projection);
    DirtyRoomExtents();
    g_States.RestoreStates();
}

void DrawLayerInstanceElement(const tagQXRECT&, CLayer*, CLayerInstanceElement* element)
{
    CInstance* instance = element->m_pInstance;
    if (!instance) return;
    // Testing the four flags together takes one comparison: visible must be set and the other
    // three clear. An instance both visible and marked gives two bits, differs from
    // INSTANCE_VISIBLE and is skipped.
    constexpr uint32_t kTested =
        INSTANCE_VISIBLE | INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_SEQUENCE_OWNED;
    if ((instance->m_InstFlags & kTested) != INSTANCE_VISIBLE) return;
    DrawInstance(instance);
}

// Legacy tiles are kept in a linked list of fixed-size slabs and drawn slab by slab in stored
// order. Hidden tiles, tiles without a sprite and tiles whose box misses the rectangle are passed
// over.
void DrawLayerOldTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerOldTilemapElement* element)
{
    for (CTileSlab* slab = element->m_slabs.m_pFirst; slab; slab = slab->m_pNext)
    {
        // Clamped so that a bad count cannot read outside the slab's array.
        const int32_t used = std::clamp(slab->m_used, 0, kTileSlabSize);
        for (int32_t i = 0; i < used; ++i)
        {
            const RTile& tile = slab->m_tiles[i];
            if (!tile.visible) continue;
            CSprite* sprite = Sprite_Data(tile.index);
            if (!sprite || !TileBoxMeets(rect, tile.x, tile.y, tile.w, tile.h, tile.xscale, tile.yscale))
                continue;
            // The tile is a rectangle cut from frame 0 of its sprite: xo and yo give the corner in
            // the sprite, w and h the size before scaling.
            sprite->DrawPart(0, float(tile.xo), float(tile.yo), float(tile.w), float(tile.h),
                             tile.x + layer->m_xoffset, tile.y + layer->m_yoffset, tile.xscale, tile.yscale,
                             uint32_t(tile.blend), tile.alpha);
        }
    }
}

// Draws without a test against the view rectangle; the layer offset is added to the element's
// position, and its scale, angle, blend and alpha pass straight through.
void DrawLayerSpriteElement(const tagQXRECT&, CLayer* layer, CLayerSpriteElement* element)
{
    CSprite* sprite = Sprite_Data(element->m_spriteIndex);
    if (!sprite) return;
    sprite->Draw(element->m_imageIndex, element->m_x + layer->m_xoffset, element->m_y + layer->m_yoffset,
                 element->m_imageScaleX, element->m_imageScaleY, element->m_imageAngle,
                 uint32_t(element->m_imageBlend), element->m_imageAlpha);
}

void DrawLayerParticleElement(const tagQXRECT&, CLayer*, CLayerParticleElement* element)
{
    ParticleSystem_AutoDraw(element->m_systemID);
}

// The single-tile counterpart of the slab drawer above, with the same tests and the same cut from
// frame 0.
void DrawLayerTileElement(const tagQXRECT& rect, CLayer* layer, CLayerTileElement* element)
{
    if (!element->m_visible) return;
    CSprite* sprite = Sprite_Data(element->m_index);
    if (!sprite || !TileBoxMeets(rect, element->m_x, element->m_y, element->m_w, element->m_h,
                                 element->m_imageScaleX, element->m_imageScaleY))
        return;
    sprite->DrawPart(0, float(element->m_xo), float(element->m_yo), float(element->m_w), float(element->m_h),
                     element->m_x + layer->m_xoffset, element->m_y + layer->m_yoffset, element->m_imageScaleX,
                     element->m_imageScaleY, uint32_t(element->m_imageBlend), element->m_imageAlpha);
}

// Works out once per map what each tile needs. There are three outcomes: no texture, so nothing
// can be drawn; drawable, with texture coordinates ready for direct quads; or a texture with only
// rx and ry set, which sends tiles through DrawGeneral.
TilemapTextureParams CalcLayerTilemapParams(const CBackground* tileset)
{
    // The early returns hand this back as it was initialised, and callers test texture and
    // drawable, so the defaults must mean nothing to draw.
    TilemapTextureParams p;
    if (!tileset) return p;
    const float tw = float(tileset->m_tileWidth), th = float(tileset->m_tileHeight);
    const float bx = float(tileset->m_tileBorderX), by = float(tileset->m_tileBorderY);
    if (!tileset->m_pageEntry)
    {
        // A whole texture of its own.
        if (!GR_Texture_Exists(tileset->m_texture)) return p;
        const float W = float(tileset->GetWidth()), H = float(tileset->GetHeight());
        p.texture = GR_Texture_Get_Surface(tileset->m_texture);
        p.uw = GR_Ratio(tw, W);
        p.vh = GR_Ratio(th, H);
        p.u0 = GR_Ratio(bx, W);
        p.v0 = GR_Ratio(by, H);
        // The pitch is the tile plus a border on both sides. For a sheet 80 wide, tiles of 16 and
        // borders of 2, uw is 0.2, u0 0.025 and us 0.25.
        p.us = 2 * GR_Ratio(bx, W) + p.uw;
        p.vs = 2 * GR_Ratio(by, H) + p.vh;
        p.drawable = p.texture != nullptr;
        return p;
    }
    const QXTPageEntry* entry = tileset->m_pageEntry;
    const TextureSlot* page = GR_Texture_Get(entry->texturePage);
    if (!page || !page->texture) return p;
    p.texture = page->texture;
    const float tu = page->invTexWidth, tv = page->invTexHeight;
    // Only when nothing was cropped from the image does a tile's place in the sheet map straight
    // to the page; cropping shifts the image and can cut into edge tiles.
    const bool untrimmed = entry->xOffset == 0 && entry->yOffset == 0 &&
                           entry->targetWidth == entry->untrimmedWidth &&
                           entry->targetHeight == entry->untrimmedHeight;
    if (untrimmed)
    {
        // The page may hold the image at another scale. An image 256 wide stored 128 wide gives rx
        // 0.5, so a 32-pixel tile covers 16 page pixels.
        p.rx = GR_Ratio(float(entry->width), float(entry->targetWidth));
        p.ry = GR_Ratio(float(entry->height), float(entry->targetHeight));
        p.uw = tw * tu * p.rx;
        p.vh = th * tv * p.ry;
        // The entry's position is already in page pixels and is not scaled by rx; the border is in
        // image pixels and is.
        p.u0 = float(entry->x) * tu + bx * tu * p.rx;
        p.v0 = float(entry->y) * tv + by * tv * p.ry;
        p.us = 2 * bx * tu * p.rx + p.uw;
        p.vs = 2 * by * tv * p.ry + p.vh;
        p.drawable = true;
        return p;
    }
    // The part drawing reads its source rectangle in page pixels of the untrimmed image, so the
    // ratio is the page's scale of the image: page size over target size, as above (over the
    // untrimmed size it would shrink the tiles of a trimmed sheet).
    p.rx = GR_Ratio(float(entry->width), float(entry->targetWidth));
    p.ry = GR_Ratio(float(entry->height), float(entry->targetHeight));
    // Returned with drawable still false although texture is set: a cropped sheet takes the slower
    // path, tile by tile.
    return p;
}

// Draws one sheet tile with its top-left at (x, y). Column and row are places in the sheet, not in
// the map, and the caller must already have ruled out a null tileset.
void DrawTilesetTile(const CBackground* tileset, const TilemapTextureParams& p, int32_t column, int32_t row,
                     uint32_t word, float x, float y, float depth)
{
    const float tw = float(tileset->m_tileWidth), th = float(tileset->m_tileHeight);
    if (p.drawable)
    {
        if (auto* v = static_cast<SVertex*>(
                Graphics::AllocVerts(ePrim_TriangleList, p.texture, kVertexFormatTextured, 6)))
            WriteTileQuad(v, p, column, row, word, x, y, tw, th, depth);
        return;
    }
    const float bx = float(tileset->m_tileBorderX), by = float(tileset->m_tileBorderY);
    const float m = (word & kTileMirror) ? 1.0f : 0.0f;
    const float f = (word & kTileFlip) ? 1.0f : 0.0f;
    const bool rotate = (word & kTileRotate) != 0;
    // The source corner in page-scaled pixels: with tiles of 32, borders of 2 and rx 0.5, column 3
    // starts at 18 * 3 + 1 = 55.
    const float left = (2 * bx * p.rx + tw * p.rx) * float(column) + bx * p.rx;
    const float top = (2 * by * p.ry + th * p.ry) * float(row) + by * p.ry;
    // Negative scales and the turn make the image extend left of or above its anchor, so the
    // anchor moves to keep the tile in its cell. A mirrored tile is anchored at x + tw; a turned,
    // unflipped one at x + th, since its height then runs leftwards.
    const float px = x + (rotate ? (1 - f) * th : m * tw);
    const float py = y + (rotate ? m * tw : f * th);
    const float saved = GR_Depth;
    // DrawGeneral takes no depth argument, so the depth goes through the global and is restored
    // afterwards for later drawing.
    GR_Depth = depth;
    // Dividing by rx and ry undoes the page scale: 16 source pixels at scale 2 fill a 32-pixel
    // cell. The sign of the scale does the mirroring and flipping.
    tileset->DrawGeneral(left, top, tw * p.rx, th * p.ry, px, py, GR_Ratio(1 - 2 * m, p.rx),
                         GR_Ratio(1 - 2 * f, p.ry), rotate ? -90.0f : 0.0f, kWhiteVertex, kWhiteVertex,
                         kWhiteVertex, kWhiteVertex, 1);
    GR_Depth = saved;
}

// Draws a tile map by one of two routes: cell by cell through DrawTilesetTile when the sheet has
// no direct coordinates, otherwise as batched quads for the cells in view. The x, y and depth
// arguments count only when layer is null.
void DrawLayerTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerTilemapElement* element, float x,
                             float y, float depth)
{
    const CBackground* tileset = Background_Data(element->m_backgroundIndex);
    if (!tileset || !HasDrawableTiles(tileset) || !element->m_pTiles) return;
    const TilemapTextureParams p = CalcLayerTilemapParams(tileset);
    if (!p.texture) return;
    if (layer)
    {
        x = element->m_x + layer->m_xoffset;
        y = element->m_y + layer->m_yoffset;
        depth = GR_Depth;
    }
    // A negative map size becomes 0, so neither route reads a cell.
    const int32_t width = std::max(element->m_mapWidth, 0), height = std::max(element->m_mapHeight, 0);
    // A bit must survive both the map's mask and the layer manager's shared one; clearing a
    // mirror, flip or rotate bit in either turns that effect off.
    const uint32_t mask = element->m_tiledataMask & CLayerManager::m_TiledataMask;
    const int32_t frame = SaturatingTrunc<int32_t>(element->m_frame);
    const int32_t tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    const int32_t columns = tileset->m_tileColumns;
    const uint32_t* cells = element->m_pTiles;

    if (!p.drawable)
    {
        for (int32_t cy = 0; cy < height; ++cy)
            for (int32_t cx = 0; cx < width; ++cx)
            {
                const uint32_t word = cells[int64_t(cy) * width + cx] & mask;
                const uint32_t t = SheetTile(tileset, word, frame);
                if (t == 0) continue;
                // Sheet tiles are numbered row by row: with 4 columns, tile 10 is column 2, row 2.
                DrawTilesetTile(tileset, p, int32_t(t % uint32_t(columns)), int32_t(t / uint32_t(columns)),
                                word, x + float(cx * int64_t(tw)), y + float(cy * int64_t(th)), depth);
            }
        return;
    }

    // Only the cells in view, reserved in runs of quads as large as the batch allows.
    const int64_t X = SaturatingTrunc<int32_t>(x), Y = SaturatingTrunc<int32_t>(y);
    // With tiles of 16, the map at 0 and a view from 100 to 200, columns 6 to 12 are drawn: 100 /
    // 16 gives 6, and (16 + 200) / 16 gives the exclusive end 13. The max and min hold the range
    // inside the map.
    const int64_t firstColumn = std::max<int64_t>(0, (int64_t(rect.left) - X) / tw);
    const int64_t endColumn = std::min<int64_t>(width, (tw + int64_t(rect.right) - X) / tw);
    const int64_t firstRow = std::max<int64_t>(0, (int64_t(rect.top) - Y) / th);
    const int64_t endRow = std::min<int64_t>(height, (th + int64_t(rect.bottom) - Y) / th);
    // The map lies wholly outside the view; leaving here also keeps the count below positive.
    if (firstRow >= endRow || firstColumn >= endColumn) return;
    // Counts the cells still to visit, the current one included, and so bounds the quads that may
    // yet be needed. It drops in the loop header, so empty cells skipped by continue are counted
    // off too.
    int64_t left = (endRow - firstRow) * (endColumn - firstColumn);
    // Six vertices make a quad; at least one is requested even if the reported limit is smaller.
    const int64_t maxQuads = std::max(1, Graphics::GetMaxDynamicVertexCount() / 6);
    SVertex* v = nullptr;
    int64_t reserved = 0;
    for (int64_t cy = firstRow; cy < endRow; ++cy)
        for (int64_t cx = firstColumn; cx < endColumn; ++cx, --left)
        {
            const uint32_t word = cells[cy * width + cx] & mask;
            const uint32_t t = SheetTile(tileset, word, frame);
            if (t == 0) continue;
            // A new run is reserved only when a tile needs it, so a view of empty cells reserves
            // nothing. With 500 full cells and room for 200 quads, the runs are 200, 200 and 100.
            if (reserved == 0)
            {
                const int64_t n = std::min(maxQuads, left);
                v = static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, p.texture,
                                                               kVertexFormatTextured, int32_t(6 * n)));
                // The previous run is used up at this point, so there are no vertices to give
                // back.
                if (!v) return;
                reserved = n;
            }
            WriteTileQuad(v, p, int32_t(t % uint32_t(columns)), int32_t(t / uint32_t(columns)), word,
                          x + float(cx * tw), y + float(cy * th), float(tw), float(th), depth);
            v += 6;
            --reserved;
        }
    // Empty cells leave the last run partly unwritten. Its tail is handed back, or the batch would
    // draw vertices that were never filled in.
    if (reserved > 0) Graphics::FreeVerts(int32_t(6 * reserved));
}
