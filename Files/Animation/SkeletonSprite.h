#pragma once
// A skeleton sprite: the skeleton data and texture atlas a sprite of the skeleton kind holds,
// read from the data file's sprite record or from a ".json" and ".atlas" pair in the save area or
// the bundle (docs/skeleton-format.md). Instances pose and draw it through their own skeleton
// state.
#include <cstdint>

class CInstance;
struct spAtlas;
struct spSkeletonData;
struct spSkeletonJson;
struct spSkeletonClipping;

// The last fault of a skeleton sprite's making; the sprite loader reads it and writes its own
// message back.
extern char g_pLastSpineError[1024];

class CSkeletonSprite
{
public:
    // From sprite data with one texture: `data` holds the skeleton text, the atlas text and the
    // texture's encoded bytes, in place in the data file (not owned; it outlives the sprite).
    CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength, uint32_t textureBytes,
                    uint32_t textureWidth, uint32_t textureHeight);
    // From sprite data with `textureCount` texture records (width, height, byte size, bytes) after
    // the texts, which the loader has checked against the file; page n gets record n.
    CSkeletonSprite(const uint8_t* data, uint32_t skeletonLength, uint32_t atlasLength,
                    uint32_t textureCount);
    // From "<path without extension>.atlas" and ".json" in the save area or the bundle; the
    // pages read their PNG files from the same folder.
    explicit CSkeletonSprite(const char* path);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Reads "<folder><name>.atlas" and "<folder><name>.json"; false (with a console line for a bad
    // text) when either is missing or bad.
    bool LoadFromFile(const char* name, const char* folder);

    // The instance being drawn or collision-tested (not owned); skeleton events go to it.
    static CInstance* ms_drawInstance;

    bool HasData() const { return m_json && m_data && m_atlas; }
    // The atlas's pages: their count and the texture id of page n (page 0 for n at or below 0 or
    // past the last page; -1 without pages).
    int32_t GetNumAtlasTextures() const;
    int32_t GetAtlasTextureID(int32_t n) const;
    void SetPremultiplied(bool premultiplied) { m_premultiplied = premultiplied; }
    bool GetPremultiplied() const { return m_premultiplied; }

    spSkeletonData* Data() const { return m_data; }
    spAtlas* Atlas() const { return m_atlas; }

private:
    // Builds the atlas and the skeleton data from the two texts (copied: they are unscrambled).
    void Build(const uint8_t* skeletonText, uint32_t skeletonLength, const uint8_t* atlasText,
               uint32_t atlasLength, const char* folder);

    spSkeletonJson* m_json = nullptr;
    spSkeletonData* m_data = nullptr;
    spAtlas* m_atlas = nullptr;
    spSkeletonClipping* m_clipper = nullptr;
    bool m_premultiplied = false;
};
