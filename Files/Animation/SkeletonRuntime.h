#pragma once
// The skeleton runtime: reads an atlas and a skeleton (docs/skeleton-format.md), poses skeletons
// from tracks of animations with mixes, raises their user events, and gives the world vertices of
// region, mesh, bounding-box and clipping attachments, clipped triangles and bounding polygons.
// Both readers treat their text as outside input: every count, index, reference and number is
// checked, and a bad text is refused with one line naming the fault ("$.path: fault").
//
// The interface is a set of plain structures with create and dispose functions; what is created
// is owned by the caller until disposed, and data shared between skeletons (skeleton data, atlas)
// must outlive them. All positions are pixels, angles degrees, times seconds. The pose is y-down:
// x grows to the right, y downwards, and a positive rotation turns from +x towards +y.
#include <cstdint>
#include <string>
#include <vector>

struct spColor
{
    float r = 1, g = 1, b = 1, a = 1;
};
void spColor_setFromFloats(spColor* color, float r, float g, float b, float a);
void spColor_setFromColor(spColor* color, const spColor* other);
// Each channel cut into [0, 1].
void spColor_clamp(spColor* color);

// ---- Atlas ----------------------------------------------------------------------------------

struct spAtlasPage
{
    std::string name;          // the image file as the atlas names it
    int width = 0, height = 0; // pixels
    int rendererObject = -1;   // the renderer's texture id, set by the texture callback
};

struct spAtlasRegion
{
    std::string name;
    spAtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0; // on the page, pixels
    float u = 0, v = 0, u2 = 1, v2 = 1;      // texture coordinates of the left, top, right, bottom
};

struct spAtlas
{
    std::vector<spAtlasPage*> pages;     // owned
    std::vector<spAtlasRegion*> regions; // owned, in text order
};

// An atlas from its text; `folder` is put before each page's file name when the page's texture
// is made (may be empty). Null on a bad text, with the fault in `error` when given.
spAtlas* spAtlas_create(const char* text, int length, const char* folder, std::string* error = nullptr);
// An empty atlas that code fills (pages and regions appended with spAtlasPage_create and
// spAtlasRegion_create).
spAtlas* spAtlas_createEmpty();
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
spAtlasRegion* spAtlasRegion_create(spAtlas* atlas, spAtlasPage* page, const char* name);

// Supplied by the system: the texture of a page (its file is `path`, the atlas folder and the
// page's name) and its release.
void _spAtlasPage_createTexture(spAtlasPage* page, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* page);

// ---- Attachments ----------------------------------------------------------------------------

enum spAttachmentType
{
    SP_ATTACHMENT_REGION = 0,
    SP_ATTACHMENT_BOUNDING_BOX = 1,
    SP_ATTACHMENT_MESH = 2,
    SP_ATTACHMENT_CLIPPING = 6,
};

struct spSlotData;

struct spAttachment
{
    std::string name;
    spAttachmentType type = SP_ATTACHMENT_REGION;
    virtual ~spAttachment() = default;
};

struct spRegionAttachment : spAttachment
{
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    spColor color;
    spAtlasRegion* rendererObject = nullptr; // the region it shows (not owned)
    float offset[8] = {};                    // corners on the bone, set by updateOffset
    float uvs[8] = {};                       // texture coordinates of the four corners
};

// The attachments with vertices: bounding boxes, meshes, clipping polygons. Vertices are x, y
// pairs on the slot's bone.
struct spVertexAttachment : spAttachment
{
    std::vector<float> vertices;
    int worldVerticesLength = 0; // floats: twice the vertex count
};

struct spMeshAttachment : spVertexAttachment
{
    spColor color;
    std::vector<float> regionUVs; // per vertex, 0-1 across the region
    std::vector<float> uvs;       // per vertex, on the page
    std::vector<unsigned short> triangles;
    spAtlasRegion* rendererObject = nullptr;
};

struct spBoundingBoxAttachment : spVertexAttachment
{
};

struct spClippingAttachment : spVertexAttachment
{
    spSlotData* endSlot = nullptr; // clipping ends after this slot is drawn
};

void spAttachment_dispose(spAttachment* attachment);
// The corners of a region on its bone from its position, rotation, scale and size; also its
// texture coordinates from its region.
void spRegionAttachment_updateOffset(spRegionAttachment* region);

// Makes attachments for the reader and for code; region and mesh attachments take their region
// from the atlas by `path`. Null (with the fault in `error`) when the region is missing.
struct spAttachmentLoader
{
    spAtlas* atlas = nullptr; // not owned
    std::string error;
};
spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas);
void spAttachmentLoader_dispose(spAttachmentLoader* loader);
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* loader, spAttachmentType type,
                                                  const char* name, const char* path);

// ---- Skeleton data --------------------------------------------------------------------------

struct spBoneData
{
    int index = 0;
    std::string name;
    spBoneData* parent = nullptr;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct spSlotData
{
    int index = 0;
    std::string name;
    spBoneData* boneData = nullptr;
    std::string attachmentName; // the setup attachment, empty for none
    spColor color;
    bool hasDarkColor = false;
    spColor darkColor{0, 0, 0, 1};
    int blendMode = 0; // 0 normal, 1 additive, 2 multiply, 3 screen
};

struct spSkinEntry
{
    int slotIndex = 0;
    spAttachment* attachment = nullptr; // owned by the skin
};

struct spSkin
{
    std::string name;
    std::vector<spSkinEntry> entries;
};
spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);

struct spEventData
{
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct spEvent
{
    spEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false; // the key gave a string (else the data's applies)
};

// Keys of one animation. Bone keys are offsets from the setup pose: rotate adds degrees,
// translate adds pixels, scale multiplies. Values between keys are linear (rotations the short
// way); before the first key the first holds and after the last the last.
struct spBoneTimeline
{
    enum Kind
    {
        Rotate,
        Translate,
        Scale
    } kind = Rotate;
    int boneIndex = 0;
    std::vector<float> frames; // time, value (rotate) or time, x, y
};

struct spSlotTimeline
{
    enum Kind
    {
        Attachment,
        Colour
    } kind = Attachment;
    int slotIndex = 0;
    std::vector<float> times;
    std::vector<std::string> names; // attachment keys ("" for none)
    std::vector<spColor> colors;    // colour keys
};

struct spAnimation
{
    std::string name;
    float duration = 0;
    std::vector<spBoneTimeline> boneTimelines;
    std::vector<spSlotTimeline> slotTimelines;
    std::vector<spEvent> events; // sorted by time
};

struct spSkeletonData
{
    std::vector<spBoneData*> bones; // parents before children; bone 0 is the root
    std::vector<spSlotData*> slots; // in draw order
    std::vector<spSkin*> skins;
    spSkin* defaultSkin = nullptr; // the first skin
    std::vector<spEventData*> events;
    std::vector<spAnimation*> animations;
};

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name);
void spSkeletonData_dispose(spSkeletonData* data);

struct spSkeletonJson
{
    spAttachmentLoader* loader = nullptr; // owned
    std::string error;                    // the last reader fault
};
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* json);
// The skeleton data of a skeleton text; null on a bad text, with the fault in `json->error`.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text);
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* json, const char* text, size_t length);

// ---- Skeleton -------------------------------------------------------------------------------

struct spSkeleton;

struct spBone
{
    spBoneData* data = nullptr;
    spSkeleton* skeleton = nullptr;
    spBone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1; // local pose
    float appliedRotation = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0; // world transform
};

struct spSlot
{
    spSlotData* data = nullptr;
    spBone* bone = nullptr;
    spColor color;
    spColor darkColor{0, 0, 0, 1};
    spAttachment* attachment = nullptr; // not owned
};

struct spSkeleton
{
    spSkeletonData* data = nullptr; // not owned
    std::vector<spBone*> bones;
    std::vector<spSlot*> slots;
    std::vector<spSlot*> drawOrder;
    spSkin* skin = nullptr;
    spColor color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1; // position and mirroring (the scales' signs)
};

// Whether poses are y-down (the default) or y-up (mirrored vertically).
void spBone_setYDown(bool yDown);
bool spBone_isYDown();
float spBone_getWorldRotationX(const spBone* bone);
float spBone_getWorldRotationY(const spBone* bone);
float spBone_getWorldScaleX(const spBone* bone);
float spBone_getWorldScaleY(const spBone* bone);

// A skeleton in the setup pose, without a skin.
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* skeleton);
// Bones and slots back to the setup pose.
void spSkeleton_setToSetupPose(spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton);
// Slot colours and attachments back to the setup pose (attachments looked up as
// spSkeleton_getAttachment does).
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton);
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin);
// 1 when the skin exists (and is now the skin), 0 otherwise (nothing changes).
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* name);
spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name);
int spSkeleton_findSlotIndex(const spSkeleton* skeleton, const char* name);
// The attachment of that name for the slot: the skin's, else the default skin's; null for none.
spAttachment* spSkeleton_getAttachment(const spSkeleton* skeleton, int slotIndex, const char* name);
void spSkeleton_updateWorldTransform(spSkeleton* skeleton);
void spSlot_setAttachment(spSlot* slot, spAttachment* attachment);

// World positions of a region's four corners (left-top, right-top, right-bottom, left-bottom on
// the bone) into out[offset], out[offset + stride], ... as x, y pairs.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* region, const spBone* bone, float* out,
                                             int offset, int stride);
// World positions of `count` floats of a vertex attachment's vertices from float `start`.
void spVertexAttachment_computeWorldVertices(const spVertexAttachment* attachment, const spSlot* slot,
                                             int start, int count, float* out, int offset, int stride);

// ---- Animation state ------------------------------------------------------------------------

struct spAnimationStateData
{
    spSkeletonData* skeletonData = nullptr; // not owned
    float defaultMix = 0;
    struct Mix
    {
        const spAnimation* from;
        const spAnimation* to;
        float duration;
    };
    std::vector<Mix> mixes;
};
spAnimationStateData* spAnimationStateData_create(spSkeletonData* data);
void spAnimationStateData_dispose(spAnimationStateData* data);
// False when either name is not an animation of the data.
bool spAnimationStateData_setMixByName(spAnimationStateData* data, const char* from, const char* to,
                                       float duration);
void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration);
float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from,
                                  const spAnimation* to);

struct spTrackEntry
{
    int trackIndex = 0;
    spAnimation* animation = nullptr;
    bool loop = false;
    float trackTime = 0; // seconds played, signed; the animation time is this wrapped or held
    float mixTime = 0, mixDuration = 0;
    spTrackEntry* mixingFrom = nullptr; // owned: the entry this one fades in over
};

enum spEventType
{
    SP_ANIMATION_EVENT = 5, // a user event key was crossed
};

struct spAnimationState;
using spAnimationStateListener = void (*)(spAnimationState* state, spEventType type, spTrackEntry* entry,
                                          spEvent* event);

struct spAnimationState
{
    spAnimationStateData* data = nullptr; // not owned
    std::vector<spTrackEntry*> tracks;    // owned, null for an empty track
    spAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr; // the user object
};

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* state);
// The animation on the track from time 0; when the track was playing, the new entry fades in from
// it over the data's mix duration for the pair.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int track, spAnimation* animation,
                                            bool loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int track, const char* name,
                                                  bool loop);
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int track);
void spAnimationState_clearTrack(spAnimationState* state, int track);
void spAnimationState_clearTracks(spAnimationState* state);
// Advances every track by `delta` seconds (negative plays back) and raises the user events whose
// keys the move crosses, in the order crossed.
void spAnimationState_update(spAnimationState* state, float delta);
// Poses the skeleton's keyed bones and slots from the tracks, in track order.
void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton);
// The entry's time within its animation: wrapped when looping, else held within [0, duration].
float spTrackEntry_getAnimationTime(const spTrackEntry* entry);

// ---- Clipping -------------------------------------------------------------------------------

struct spSkeletonClipping
{
    spClippingAttachment* clipAttachment = nullptr; // active while not null
    std::vector<float> polygon;                     // world clip polygon, counter-clockwise in x-right y-down
    std::vector<float> clippedVertices, clippedUVs;
    std::vector<unsigned short> clippedTriangles;
    std::vector<float> scratch, scratch2;
};
spSkeletonClipping* spSkeletonClipping_create();
void spSkeletonClipping_dispose(spSkeletonClipping* clipping);
// Starts clipping by the slot's clipping attachment; a clipping already active is kept.
void spSkeletonClipping_clipStart(spSkeletonClipping* clipping, spSlot* slot, spClippingAttachment* clip);
// Ends clipping when the slot is the attachment's end slot.
void spSkeletonClipping_clipEnd(spSkeletonClipping* clipping, spSlot* slot);
void spSkeletonClipping_clipEnd2(spSkeletonClipping* clipping);
bool spSkeletonClipping_isClipping(const spSkeletonClipping* clipping);
// Clips triangles (x, y pairs in `vertices`, `uvs` alike, `triangles` indices) by the polygon; the
// result is in clippedVertices, clippedUVs and clippedTriangles.
void spSkeletonClipping_clipTriangles(spSkeletonClipping* clipping, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride);

// ---- Bounds ---------------------------------------------------------------------------------

struct spSkeletonBounds
{
    int count = 0;
    std::vector<spBoundingBoxAttachment*> boundingBoxes; // of the posed slots, in slot order
    std::vector<std::vector<float>> polygons;            // their world vertices, x, y pairs
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
spSkeletonBounds* spSkeletonBounds_create();
void spSkeletonBounds_dispose(spSkeletonBounds* bounds);
// The polygons of the skeleton's current bounding-box attachments and, when asked, their box.
void spSkeletonBounds_update(spSkeletonBounds* bounds, const spSkeleton* skeleton, bool updateAabb);
// The first bounding box containing the point (box tested first); null for none.
spBoundingBoxAttachment* spSkeletonBounds_containsPoint(const spSkeletonBounds* bounds, float x, float y);
// The first bounding box whose outline the segment crosses (box tested first); null for none.
spBoundingBoxAttachment* spSkeletonBounds_intersectsSegment(const spSkeletonBounds* bounds, float x1,
                                                            float y1, float x2, float y2);
