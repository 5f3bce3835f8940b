#pragma once
// A skeleton sprite: the skeleton data and texture atlas a sprite of the skeleton kind holds,
// read from the data file's sprite record or from a ".json" and ".atlas" pair in the save area or
// the bundle (docs/skeleton-format.md). Instances pose and draw it through their own skeleton
// state.
#include <cstdint>

class CInstance;
class CSkeletonInstance;
class CSprite;
struct Shader;
struct spAtlas;
struct spSkeleton;
struct spSkeletonBounds;
struct spSlot;
struct spSkeletonData;
struct spSkeletonJson;
struct spSkeletonClipping;

// Per-slot blend modes on or off (off at start; draw_enable_skeleton_blendmodes).
extern bool g_SpinePerSlotBlendmodes;
// The scratch array of world vertex coordinates (x, y pairs, aligned to 128 bytes), grown to the
// next power of two of the vertices asked for and never shrunk; its room in vertices.
extern float* g_spineTransVerts;
extern int32_t g_numSpineTransVerts;
// The user shader skeleton drawing last saw (its tint uniform's handle is fetched on a change).
extern Shader* g_SpineCurrUserShader;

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

    // Appends the names of the data's animations, skins, bones or slots, in data order, to a
    // ds_list (nothing without data or list).
    void GetAnimationList(int32_t list) const;
    void GetSkinList(int32_t list) const;
    void GetBoneList(int32_t list) const;
    void GetSlotList(int32_t list) const;
    // Appends a new map {"name", "bone", "attachment" (the setup attachment or "(none)")} per slot.
    void GetSlotData(int32_t list) const;

    // Drawing. Colours are 0xBBGGRR, alpha 0-1, angles degrees, frames image indices.
    // With ms_drawInstance holding a skeleton state: that state posed for it (its events run) and
    // drawn, with its bounds when its collision flag is set. Otherwise the named form below.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    // The instance's state (a temporary one without), switched to the named animation and skin
    // (null: the first animation, the default skin), posed at the frame and drawn.
    void Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale,
              float yscale, float angle, uint32_t colour, float alpha, CInstance* instance);
    // A temporary state posed at a time in seconds.
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha);
    // A temporary copy of `state` posed at the frame with the state's slot attachments.
    void DrawFrame(const CSkeletonInstance* state, const char* animation, const char* skin, float frame,
                   float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    // The outlines of a pose's bounding boxes in the draw colour; the sprite gives the frame rate.
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                       float angle, uint32_t colour, const CSprite* sprite);
    // A posed skeleton through the vertex batch: blend modes, colours, tint and clipping.
    void DrawSkeleton(spSkeleton* skeleton, uint32_t colour, float alpha);
    // The box of the bounds and each bounding polygon as outlines.
    static void DrawCollisionBounds(const spSkeletonBounds* bounds);

    // Clears the ds_list and appends the names of the slots whose attachments hold the point
    // (px, py), the slot drawn on top first, for the pose at the frame, position, scales and angle
    // (the instance's state switched to the named animation and skin, or a temporary one).
    void GetSlotsAtWorldPos(CInstance* instance, const char* animation, const char* skin, float frame,
                            float x, float y, float xscale, float yscale, float angle, float px, float py,
                            int32_t list);
    // The per-attachment tests; edges are strict, either winding holds.
    static bool PointInRegion(const spSlot* slot, float x, float y);
    static bool PointInMesh(const spSlot* slot, float x, float y);
    static bool PointInBoundingBox(const spSlot* slot, float x, float y);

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

// Sets CSkeletonSprite::ms_drawInstance for the length of a scope (a draw, a collision test, a
// draw event) and puts the previous value back on every exit, raised errors included.
class SkeletonDrawScope
{
public:
    explicit SkeletonDrawScope(CInstance* instance) : m_previous(CSkeletonSprite::ms_drawInstance)
    {
        CSkeletonSprite::ms_drawInstance = instance;
    }
    ~SkeletonDrawScope() { CSkeletonSprite::ms_drawInstance = m_previous; }
    SkeletonDrawScope(const SkeletonDrawScope&) = delete;
    SkeletonDrawScope& operator=(const SkeletonDrawScope&) = delete;

private:
    CInstance* m_previous;
};
