#pragma once
// The drawers of layer elements, one per kind, each given the room rectangle the current view
// shows (room pixels) and the element's layer. Tile maps whose tileset can be sampled straight
// from its texture draw only the cells in view, as quads written into the renderer's batch; other
// tilesets draw tile by tile. A missing sprite, tileset, texture or instance draws nothing for
// that item. Main thread only, inside the room drawing.
#include <cstdint>

#include "Files/Base/Rect.h"

class CBackground;
class CLayer;
struct CLayerBackgroundElement;
struct CLayerInstanceElement;
struct CLayerOldTilemapElement;
struct CLayerSpriteElement;
struct CLayerTilemapElement;
struct CLayerParticleElement;
struct CLayerSequenceElement;
struct CLayerTileElement;
struct Texture;

// The elements of a layer in list order, each by its kind; the first instance element whose
// instance is deactivated ends the walk.
void DrawLayerElements(const tagQXRECT& rect, CLayer* layer);

void DrawLayerBackgroundElement(const tagQXRECT& rect, CLayer* layer, CLayerBackgroundElement* element);
void DrawLayerInstanceElement(const tagQXRECT& rect, CLayer* layer, CLayerInstanceElement* element);
void DrawLayerOldTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerOldTilemapElement* element);
void DrawLayerSpriteElement(const tagQXRECT& rect, CLayer* layer, CLayerSpriteElement* element);
void DrawLayerParticleElement(const tagQXRECT& rect, CLayer* layer, CLayerParticleElement* element);
void DrawLayerTileElement(const tagQXRECT& rect, CLayer* layer, CLayerTileElement* element);
// The sequence the element's sequence instance plays, at its evaluated state (Room_DrawSequence.cpp):
// the element's scale, rotation and place apply to the whole, the layer offset to each sprite in
// its track's space. Clip masks draw through the stencil and leave the render states as they
// found them; the world matrix is back as it was after the element.
void DrawLayerSequenceElement(const tagQXRECT& rect, CLayer* layer, CLayerSequenceElement* element);
// With a layer the map's corner is the element's position plus the layer's offset and the depth
// the renderer's current one; without, the given (x, y) and depth.
void DrawLayerTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerTilemapElement* element, float x,
                             float y, float depth);

// Where a tileset's tiles lie on its texture.
struct TilemapTextureParams
{
    Texture* texture = nullptr; // null: the tileset cannot be drawn
    float u0 = 0, v0 = 0;       // top-left of tile 0 inside its border
    float uw = 0, vh = 0;       // one tile
    float us = 0, vs = 0;       // one column (row) of the sheet: border, tile, border
    float rx = 1, ry = 1;       // size on the page over the image's own size
    bool drawable = false;      // the tiles can be sampled straight from the texture
};
// The parameters of `tileset` (null: no texture).
TilemapTextureParams CalcLayerTilemapParams(const CBackground* tileset);

// One tile of the tileset image (its column and row on the sheet) with the mirror (bit 28), flip
// (29) and rotate (30) bits of `word`, its top-left corner at (x, y): six vertices into the batch
// when the tileset is drawable, else through CBackground::DrawGeneral. Used by draw_tile.
void DrawTilesetTile(const CBackground* tileset, const TilemapTextureParams& params, int32_t column,
                     int32_t row, uint32_t word, float x, float y, float depth);
