#pragma once
// The skeleton service as the sprite loader sees it. Skeletal animation is not built yet: this
// stand-in makes skeleton objects that never hold data, so a skeleton sprite of the data file
// takes the loader's no-data path and reports it.
#include <cstdint>

class CInstance;

// The service's last error text; the sprite loader reads it and writes its own message back.
extern char g_pLastSpineError[1024];

class CSkeletonSprite
{
public:
    // From sprite data with one texture: the data (skeleton text, atlas text, texture image, in
    // place in the data file, not owned) and the listed sizes.
    CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength, uint32_t textureBytes,
                    uint32_t textureWidth, uint32_t textureHeight);
    // From sprite data with several textures.
    CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength,
                    uint32_t textureCount);
    // From a skeleton file (a path in the save area or the bundle).
    explicit CSkeletonSprite(const char* path);
    virtual ~CSkeletonSprite() = default;

    // The instance whose skeleton state a skeleton sprite uses while it is drawn: set by
    // draw_self for the length of its draw and null otherwise (not owned).
    static CInstance* ms_drawInstance;

    // True when the skeleton, its atlas and its skeleton data were all made; never here.
    bool HasData() const { return false; }
    // The atlas's pages: their count and the texture-table index of each (-1 when invalid).
    int32_t GetNumAtlasTextures() const { return 0; }
    int32_t GetAtlasTextureID(int32_t) const { return -1; }
};
