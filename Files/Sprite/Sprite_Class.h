#pragma once
// CSprite: the resource behind a sprite index: a named sequence of equally sized frames with an
// origin, a bounding box, collision masks and the frames' images.
//
// A bitmap sprite keeps its frames in one of three forms:
// 1. data-file frames: m_pageEntries point at page entries inside the data file (not owned),
//    no CPU-side bitmaps, no textures of its own;
// 2. run-time frames: one CBitmap32 per frame, one texture per bitmap and one owned page entry
//    per bitmap (m_ownsPageEntries);
// 3. texture-only frames: textures without page entries (reached only transiently).
// Pointers into the data file (page entries, packed masks) live as long as the file buffer.
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Base/Rect.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Support/WadReader.h"
#include "Platform/Matrix.h"

class CInstance;
class CSequence;
class CSkeletonSprite;
class IBitmap;
class IBitmapLoader;
struct SWF_Data;
struct SWF_DictionaryItem;
struct SWF_FillStyle;
struct SWF_TimelineObject;
struct Texture;

// One collision mask: one byte per frame pixel, row by row (width × height), 1 solid, 0 empty.
struct CMask
{
    std::vector<uint8_t> bytes;
};

// Counts the sprites whose packed data-file masks were unpacked (a debug counter).
extern int32_t g_SpriteMasksUnpacked;

// The largest magnitude of a box edge or origin a data file may give a sprite: 2^24, the range in
// which single precision, the precision of positions and scales, still holds every whole pixel.
// Sums and differences of such values stay far inside 32 bits.
constexpr int32_t kSpriteCoordinateLimit = 1 << 24;

class CSprite
{
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Deletes a sprite; null is ignored.
    static void Free(CSprite* sprite);

    // Releases everything the sprite owns and restores the defaults: box 0,0,0,0, transparent,
    // not smooth, preload, box mode 0, precise, size 1 × 1, origin 0,0, no frames, no name,
    // index 0, bitmap kind. The playback speed, rotated-rectangle flag and separate-masks flag
    // keep their values.
    void Clear();

    // Fills the sprite from the SPRT record at file offset `record` (layout in Sprite_Class.cpp).
    // Every field, offset and count is checked through the reader; false (fault recorded on
    // the reader, the sprite left cleared) for a bad record. Page entries and packed masks stay
    // in the file.
    bool LoadFromChunk(WadReader& wad, uint64_t record);

    // True when the frames are page entries inside the data file.
    bool HasFileFrames() const { return !m_pageEntries.empty() && !m_ownsPageEntries; }

    // Frees every texture still held, then (unless the frames are data-file frames) makes one
    // texture per CPU-side bitmap.
    void InitTexture();
    // Every CPU-side frame has its texture: false when the device refused one (a frame past its
    // limits, or the driver's refusal). Data-file, vector and skeleton frames count as made.
    bool TexturesMade() const;
    // Unless the frames are data-file frames: one owned page entry per CPU-side bitmap, covering
    // the bitmap's texture whole.
    void InitLocalTPE();
    // Frees every held texture; the entries become -1.
    void FreeTexture();
    // The frame's page entry (as a pointer-sized value), or its texture index when there are no
    // page entries; -1 for a vector sprite or a sprite without frames. The image wraps into
    // the frame count (floored).
    intptr_t GetTexture(int32_t image) const;
    // Gives a data-file bitmap sprite CPU-side bitmaps read back from its pages; false for other
    // kinds or when a page region cannot be read (frames already done stay done).
    bool GenerateBitmapData();
    // Makes this sprite a copy of a bitmap sprite (nothing for vector and skeleton sources).
    // Data-file page entries are shared; bitmaps are copied; masks are rebuilt. The name, index,
    // playback speed and rotated-rectangle flag stay this sprite's own.
    void Assign(const CSprite& source);

    // Run-time frames (Sprite_Frames.cpp). Frame counts below 1 count as 1; origins are pixels.
    // With `keepAlpha` the image's own alpha is kept, else with `transparent` the colour of the
    // bottom-left pixel is removed (and with `smooth` the edges softened).
    //
    // A path ending in ".json" (any case) is first tried as a skeleton file; otherwise the file
    // (save area first, then the bundle) is decoded by its first bytes: JPEG, GIF, and PNG for
    // anything else or when the JPEG or GIF decode fails. False (frames unchanged) when the file
    // is in neither place or no decoder takes it. `preload` is not used.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth,
                      bool preload, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // One format's encoded bytes; false (frames unchanged) when the decoder refuses them.
    bool LoadFromJPEGData(const void* bytes, int32_t length, int32_t frames, bool precise, bool transparent,
                          bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadFromGIFData(const void* bytes, int32_t length, int32_t frames, bool precise, bool transparent,
                         bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadFromPNGData(const void* bytes, int32_t length, int32_t frames, bool precise, bool transparent,
                         bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // width × height 32-bit pixels cut into `frames` frames side by side (each width / frames
    // pixels wide, the remaining columns dropped), with textures, owned page entries, the
    // automatic box and the default masks. True.
    bool LoadFromData(const void* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                      bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // The two ways LoadFromData cuts frames: image 0 as a strip, or one frame per image of an
    // animation (sized by image 0). Both clear the sprite first.
    void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    void LoadFromAnimation(IBitmapLoader* loader, bool transparent, bool smooth);
    // The sprite becomes one frame made from `bitmap`; the name is kept.
    void CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // Appends one frame made from `bitmap`, stretched to the sprite's size (a sprite without
    // frames takes the bitmap's size). Nothing for a sprite whose frames are not CPU-side.
    void AddFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    // Appends copies of the source's frames stretched to this sprite's size. A script error
    // (nothing changed) when either sprite has frames that are not CPU-side bitmaps.
    void AddFromSprite(const CSprite* source);
    // Frame i takes its alpha from the brightness of source frame i mod the source's count; the
    // box and masks stay. A script error (nothing changed) when either sprite lacks CPU-side
    // bitmaps; nothing when the source has no frames.
    void SetAlphaFromSprite(const CSprite* source);
    // A new 32-bit platform bitmap (the caller deletes it) of a CPU-side frame; null for a frame
    // outside 0..frames-1, a sprite without CPU-side bitmaps, or a vector or skeleton sprite.
    IBitmap* GetBitmap32(int32_t image) const;

    // Vector sprites (Sprite_Vector.cpp; block layout in Sprite_Vector.h). The block at `at`
    // (running to the end of the reader's bytes) becomes the dictionary and timeline; the frame
    // count, size (the masks' size, or the timeline's x-max by y-max), masks, box, origin and
    // cull radius follow it. A structural fault leaves the sprite unchanged, with the fault on
    // the reader; false.
    bool BuildSWFData(WadReader& wad, uint64_t at, int32_t xOrigin, int32_t yOrigin);
    // The same over `length` bytes at `block` (false for null); `error` receives the fault.
    bool BuildSWFData(const uint8_t* block, uint64_t length, int32_t xOrigin, int32_t yOrigin,
                      const char** error = nullptr);
    // A ".qxs" file (save area first, then the bundle) as the sprite's only content, kind 1. False
    // (sprite unchanged; a refused block prints its fault) when it is in neither place or refused.
    bool LoadFromQXSFile(const char* path, int32_t xOrigin, int32_t yOrigin);
    // Releases the vector data and its textures.
    void ClearSWFData();
    // The gradient's colour (0xAABBGGRR) at a ratio clamped to 0..255; 0 without records.
    static uint32_t SampleGradient(const SWF_FillStyle* style, int32_t ratio);
    // The gradient's image as a texture: 256 × 1 (linear) or 64 × 64 about (31, 31) (radial).
    static void SetupGradientTexture(SWF_FillStyle& style);
    // Takes the decoded masks when the sprite is precise.
    void SetupSWFCollisionMasks(std::vector<CMask>&& masks);

    // Vector drawing (Sprite_VectorDraw.cpp). Frames wrap into the frame count; positions are
    // room pixels, the origin pixels, the angle degrees, colours 0xBBGGRR with alpha 0..1.
    void DrawSWF(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                 float angle, uint32_t colour, float alpha);
    void DrawSWFTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                      float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                      float alpha);
    // One placed object under `world`; colours are four ints 0..255.
    void DrawSWFObject(const SWF_TimelineObject& object, const qxMatrix& world, const qxMatrix& gradientBase,
                       const int32_t* drawColour, const int32_t* fringeColour, bool antialias);
    // One shape under `matrix` (twips to room pixels); answers the triangles drawn.
    int32_t DrawDictionaryItem(const SWF_DictionaryItem* item, const qxMatrix& matrix, float fringeScale,
                               bool antialias, bool userShader, const qxMatrix& gradientBase,
                               const int32_t* drawColour, const int32_t* fringeColour, const int32_t* mult,
                               const int32_t* add, const int32_t* fringeAdd, Texture* texture, float u,
                               float v);
    // The body of "draw_shape": id -1 begins a sequence, -2 ends it, other ids draw that shape
    // (a clip depth of 1 or more makes it a mask over the shapes drawn after it, up to that
    // depth). `addColour` 0xBBGGRR.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, uint32_t addColour, float alpha);
    // Whether (px, py) lies in a filled triangle of shape `id` placed at (x, y); false for an id
    // no item has.
    bool Collision(int32_t id, float x, float y, float angle, float xscale, float yscale, float px, float py);

    // Drawing (Sprite_Draw.cpp). Angles are degrees, colours script colours 0xBBGGRR with a
    // separate alpha 0..1; positions are room pixels at the renderer's current depth. The frame
    // wraps into the frame count (made non-negative); a sprite without frames draws nothing.
    // Vector sprites draw through DrawSWF (Draw, DrawSimple, DrawStretched) and DrawSWFTiled;
    // skeleton sprites through their skeleton (never culled; the instance forms pose the
    // instance's own skeleton state, the image wrapped into its animation). A bitmap frame whose
    // page or texture is gone prints "Error attempting to draw sprite <name>" and goes on.
    //
    // Draw and DrawSimple skip a sprite whose bounding circle (the cull radius around x, y)
    // lies wholly outside the visible room extents, unless ms_ignoreCull is set (or, for Draw,
    // the legacy 3-D mode is on, or a 3-D camera is active in a newer-layout game).
    // The forms given an explicit image draw nothing for an image that is not 0 or more when the
    // sprite was made from a sequence (its frames come from the sequence); the instance forms
    // draw whatever index the instance holds.
    // `image` floored.
    void Draw(float image, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha);
    // The instance's position, image scales, angle, blend, alpha and image index (truncated).
    void Draw(CInstance* instance);
    // Unscaled, unrotated, white, alpha 1 (the draw alpha of the page drawing applies).
    void DrawSimple(int32_t image, float x, float y);
    void DrawSimple(CInstance* instance);
    // A skeleton sprite: clears the ds_list and appends the names of the slots of the instance's
    // pose holding the point, the top slot first. False for other kinds or without an instance.
    bool GetSkeletonSlotsAtPoint(CInstance* instance, float x, float y, int32_t list);
    // The frame scaled to width × height from (x, y), origin ignored; nothing unless both are
    // positive. Never culled, as DrawPos, DrawPart and DrawTiled.
    void DrawStretched(int32_t image, float x, float y, float width, float height, uint32_t colour,
                       float alpha);
    // The frame mapped onto four corners (top-left, top-right, bottom-right, bottom-left);
    // page-entry frames only.
    void DrawPos(int32_t image, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, uint32_t colour, float alpha);
    // The rectangle (left, top, width, height) of the frame at (x, y), scaled.
    void DrawPart(int32_t image, float left, float top, float width, float height, float x, float y,
                  float xscale, float yscale, uint32_t colour, float alpha);
    // The same rotated, with a colour per corner (top-left, top-right, bottom-right, bottom-left);
    // culled by the circle around the scaled rectangle's centre.
    void DrawGeneral(int32_t image, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                     uint32_t colourBR, uint32_t colourBL, float alpha);
    // The frame repeated over the visible room on the axes asked; the area values go to the
    // page drawing.
    void DrawTiled(int32_t image, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                   float alpha);
    // Set while culling is suspended (the cursor; orthographic surface views). One flag with the
    // surface target stack's saved copy.
    static bool& ms_ignoreCull;

    // Bounding box and masks.
    // Copies the box only in box mode 2; masks are not rebuilt.
    void SetBoundingBox(const tagQXRECT& box);
    // Modes 0 automatic, 1 full image, 2 manual; a new valid mode recomputes the box.
    void SetBoundingBoxMode(int32_t mode);
    // Recomputes the cull radius and the box for the box mode.
    void ComputeBoundingBox();
    // Switches precise checking; a bitmap sprite rebuilds its masks.
    void SetCollisionChecking(bool precise);
    // The default precise masks of run-time frames: one per frame, solid where alpha is not 0.
    void CreateMask();
    void ComputeCollisionMask() { CreateMask(); }
    // Shaped masks (kind 0 precise, 1 rectangle, 2 ellipse, 3 diamond, other kinds empty) over
    // the box chosen by `bboxMode` (1 full, 2 `rect` clamped to the frame, 0 automatic by the
    // tolerance); `tolerance` is an alpha shifted into the top byte (alpha t passes as t << 24,
    // a pixel counts when alpha << 24 is above it). The box is stored in m_bbox. Data-file
    // frames keep their packed masks.
    void ComputeMask(bool separate, int32_t bboxMode, const tagQXRECT& rect, int32_t kind,
                     uint32_t tolerance);
    // Fills `target` (width × height) with one shape over m_bbox, from `frame` for kind 0,
    // and then sets every byte that is set in `combined` (when given).
    void TMaskCreate(const CMask* combined, CMask& target, const CBitmap32* frame, int32_t kind,
                     uint32_t tolerance) const;
    // Releases the masks when ready.
    void FreeMask();
    // Turns the packed data-file masks into byte masks, once (nothing when the masks are ready
    // or there are no packed masks).
    void UnpackWADMask();
    // Recomputes m_cullRadius: the largest ceil(distance) from the origin to a frame corner,
    // in single precision.
    void ComputeCullRadius();

    // Precise tests. (x, y) is the instance position in whole pixels, `bbox` the instance's
    // box in room pixels (the caller's pretest), scales are the image scales, angles in degrees
    // counter-clockwise. Each first unpacks the data-file masks; a sprite whose masks are not
    // ready counts as solid (inside the box, or inside its image against another sprite).
    bool PreciseCollisionPoint(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                               float yscale, float angle, int32_t px, int32_t py);
    bool PreciseCollisionRectangle(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                                   float yscale, float angle, const tagQXRECT& rect);
    bool PreciseCollisionEllipse(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                                 float yscale, float angle, const tagQXRECT& rect);
    bool PreciseCollisionLine(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                              float yscale, float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool PreciseCollision(int32_t image, const tagQXRECT& bbox, int32_t x, int32_t y, float xscale,
                          float yscale, float angle, CSprite* other, int32_t otherImage,
                          const tagQXRECT& otherBbox, int32_t otherX, int32_t otherY, float otherXscale,
                          float otherYscale, float otherAngle);

    std::vector<CMask> m_masks;                        // one per frame, or one shared
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps; // CPU-side frames (empty for data-file frames)
    std::vector<int32_t> m_textures;                   // texture index per CPU-side frame, -1 freed
    std::vector<QXTPageEntry*> m_pageEntries;          // one per frame (null: none), see above
    std::vector<QXTPageEntry> m_localEntries;          // storage of owned page entries
    std::unique_ptr<CSkeletonSprite> m_skeleton;       // skeleton sprites only
    std::unique_ptr<SWF_Data> m_swf;                   // vector sprites only
    CSequence* m_sequence = nullptr;                   // a newer-layout record's sequence, or null
    const uint8_t* m_maskData = nullptr;               // packed masks in the data file, or null
    const char* m_name = nullptr;                      // the table's copy of the name
    int32_t m_bboxMode = 0;                            // 0 automatic, 1 full image, 2 manual
    tagQXRECT m_bbox;                                  // inclusive frame pixels
    int32_t m_numFrames = 0;                           // 2147483647 for a skeleton sprite
    int32_t m_width = 1, m_height = 1;                 // frame size, pixels
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_cullRadius = 0;
    int32_t m_index = 0;        // index in the sprite table
    int32_t m_numFileMasks = 0; // packed masks in the data file
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_kind = 0;          // 0 bitmap, 1 vector, 2 skeleton
    bool m_vectorLoaded = false; // the record held vector data
    bool m_precise = true;
    bool m_rotatedRect = false;
    bool m_masksReady = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_separateMasks = true;
    bool m_ownsPageEntries = false;

private:
    // Whether an explicit `image` is one a sprite made from a sequence draws nothing for.
    bool NoSequenceFrame(float image) const { return m_sequence && !(image >= 0); }
    void DrawSimpleFrame(int32_t image, float x, float y);
    // Unregisters the owned page entries and drops them.
    void ForgetLocalEntries();
    bool LoadBitmapKind(WadReader& wad, uint64_t at, bool countInData);
    // The record's sequence at file offset `record`: kept rooted, its origin the sprite's.
    bool LoadOwnSequence(WadReader& wad, uint64_t record);
    bool LoadVectorKind(WadReader& wad, uint64_t at);
    bool LoadSkeletonKind(WadReader& wad, uint64_t at);
    // The shared start of the single-sprite tests: 1 or 0 is the answer, -1 goes on.
    int SingleTestStart(int32_t image, const CMask*& mask);
    // The mask of an image (wrapped into the mask count), or null when there is none.
    const CMask* MaskOf(int32_t image) const;
    // Whether the mask byte at (column, row) of `mask` is set; false outside the frame.
    bool Solid(const CMask* mask, int64_t column, int64_t row) const;
};

// An image index wrapped into 0..count-1 (floored); unchanged for a count of 0 or less.
inline int32_t Sprite_WrapImage(int32_t image, int32_t count)
{
    if (count <= 0) return image;
    const int32_t wrapped = image % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

// value - floor(value / n) × n when n > 0, else value unchanged.
float fwrap(float value, float n);
// Does nothing.
void FINALIZE_Sprite_Class();
