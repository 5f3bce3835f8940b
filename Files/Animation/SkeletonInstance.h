#pragma once
// The skeleton state of one instance whose sprite is a skeleton sprite: its own skeleton, tracks
// of animations with their mix table, bounding polygons, and the attachments made at run time
// from ordinary sprites. A script-side frame number (the image index) drives the time-based
// tracks; each pose raises the instance's animation-update event (other 58) and the user events
// it crosses (other 59, with a map in event_data). Bounds and collisions are in
// SkeletonInstance_Collision.cpp. Positions are room pixels, angles degrees (counter-clockwise on
// screen), times seconds. Main thread only.
#include <cstdint>
#include <vector>

class CInstance;
class CSkeletonSprite;
class CSprite;
struct spAnimation;
struct spAnimationState;
struct spAnimationStateData;
struct spAtlas;
struct spAttachment;
struct spColor;
struct spEvent;
struct spRegionAttachment;
struct spSkeleton;
struct spSkeletonBounds;
struct spSkeletonData;
struct spTrackEntry;
struct tagQXRECT;

// The frame rate the frame conversions use: the game speed in the newer data-file layout, or the
// speed of `sprite` when it counts frames per second; in the legacy layout the room's speed, 30
// without a room.
float Skeleton_FrameRate(const CSprite* sprite);

class CSkeletonInstance
{
public:
    // A state for the sprite's skeleton data (an empty state without data).
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    // A copy of another state: animation, skin, slot attachments, created attachments, mixes,
    // the collision-draw flag and the pose.
    explicit CSkeletonInstance(const CSkeletonInstance* other);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // Takes the data (shared, not owned) and makes the skeleton, the tracks with the first
    // animation on track 0, the default skin in the setup pose and the bounds.
    void SetupSkeletonData(spSkeletonData* data);

    // ---- Animation ----
    // The animation (null: the first) on track 0, looping, as the current animation. True when
    // it fades in from the previous one; otherwise the frame goes back to 0 and the answer is
    // false (also without data or such an animation).
    bool SelectAnimation(const char* name);
    // The same on any track; other tracks answer false and leave the frame alone.
    bool SelectAnimationExt(const char* name, int32_t track);
    void ClearAnimation(int32_t track);
    void SetAnimationMix(const char* from, const char* to, float duration);
    // The skin (null: the default), slots back to the setup pose.
    void SelectSkin(const char* name);
    // "" for a bad or empty track / no skin.
    const char* GetAnimation(int32_t track) const;
    const char* GetSkin() const;
    // Seconds, and frames rounded at the game's frame rate; 0 with a console warning for an
    // unknown animation.
    float GetDuration(const char* name) const;
    int32_t GetFrames(const char* name) const;
    // Frames of the animation on the track (the sprite may give the frame rate); 0 for a bad or
    // empty track.
    float FrameCount(const CSprite* sprite, int32_t track) const;
    // The track's frame, wrapped into the animation's frames.
    float ImageIndex(int32_t track) const;
    // Sets the track's time from a frame (wrapped); the next pose is never skipped.
    void SetImageIndex(int32_t track, float frame);
    // Poses the skeleton at frame `frame` at (x, y) with the scales and angle, playing the
    // tracks forward or back from the last pose's frame; raises the instance's events (58 and,
    // for crossed user keys while it is being drawn, 59). A pose identical to the last is not
    // played again.
    void SetAnimationTransform(float frame, float x, float y, float xscale, float yscale, float angle,
                               CInstance* instance, const CSprite* sprite);
    // The same from a time in seconds of the current animation (no instance).
    void SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale, float angle);

    // ---- Slots and attachments (found by name) ----
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    // 0xFF000000 | blue << 16 | green << 8 | red; 0xFFFFFFFF for no such slot.
    uint32_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    // Appends a new map {"name", "bone", "attachment"} per slot to the ds_list (a valid handle).
    void GetSlotData(int32_t list) const;
    const char* GetAttachment(const char* slot) const;
    // Null name: the slot's attachment goes. Otherwise the current skin's attachment of that
    // name, then the other skins', then the created ones (only those with `createdOnly`).
    void SetAttachment(const char* slot, const char* name, bool createdOnly);
    // The name when some skin or created attachment of that name exists for the slot, else null.
    const char* FindAttachment(const char* slot, const char* name) const;
    // A region attachment from frame `image` of a bitmap sprite (console lines for a sprite
    // without frames and for a cropped frame). `colour` 0xBBGGRR.
    void CreateAttachment(const char* name, const CSprite* sprite, int32_t image, float xOrigin,
                          float yOrigin, float xscale, float yscale, float angle, uint32_t colour,
                          float alpha);
    // The lower-level form: a one-page atlas on texture `texture` with one region of the page's
    // size and the texture coordinates given.
    void CreateAttachment(const char* name, const char* pageName, int32_t texture, int32_t width,
                          int32_t height, float u, float v, float u2, float v2, float x, float y,
                          float xscale, float yscale, float rotation, const spColor& colour);
    int32_t CreatedCount() const { return int32_t(m_createdAttachments.size()); }

    // ---- Bones through ds_maps (false for no such bone or map) ----
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // ---- Bounds and collisions (SkeletonInstance_Collision.cpp) ----
    // Each pose comes first (for CSkeletonSprite::ms_drawInstance) at the frame, position,
    // scales and angle given.
    // The integer box (each side + 0.5, truncated) of the bounding polygons; false without any.
    bool ComputeBoundingBox(tagQXRECT& box, float frame, float x, float y, float xscale, float yscale,
                            float angle);
    bool GetBoundingBox(float& left, float& top, float& right, float& bottom);
    int32_t GetNumBoundingBoxAttachments();
    // Polygon n's name, vertex count and x, y pairs (each when asked); false outside the list.
    bool GetBoundingBoxAttachment(int32_t n, const char** name, int32_t* count, std::vector<float>* points);
    bool PointCollision(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py);
    bool LineCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                       float y1, float x2, float y2);
    // The diagonal first, then the four edges: a skeleton wholly inside is not a hit.
    bool RectangleCollision(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    // Edges only: one skeleton wholly inside the other is not a hit.
    bool SkeletonCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, float otherFrame, float otherX, float otherY,
                           float otherXscale, float otherYscale, float otherAngle);
    // Pixel scans over the common area of the box and the other shape's rectangle.
    bool SpriteCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                         CSprite* sprite, const tagQXRECT& spriteBox, int32_t image, float spriteX,
                         float spriteY, float spriteXscale, float spriteYscale, float spriteAngle);
    bool EllipseCollision(float frame, float x, float y, float xscale, float yscale, float angle,
                          const tagQXRECT& ellipseBox);

    // A user event crossed by a pose, for the instance being drawn: its map in event_data while
    // the instance's other 59 event runs.
    void EventCallback(int32_t track, const spEvent* event);

    spSkeleton* Skeleton() const { return m_skeleton; }
    spSkeletonBounds* Bounds() const { return m_bounds; }
    spAnimationState* State() const { return m_state; }
    spSkeletonData* Data() const { return m_data; }

    float m_frame = 0;       // the image index of the last pose
    int32_t m_direction = 0; // how the frame last moved: 1 forward, -1 back, 0 none or a jump
    bool m_drawCollision = false;
    bool m_frameSet = false; // the frame was set directly: the next pose is not skipped
    float m_rootScaleX = 1, m_rootScaleY = 1;

private:
    spTrackEntry* Track(int32_t track) const;
    // SetAnimationTransform with the skeleton's own values: the scales' signs, the root bone's
    // scales and rotation.
    void Pose(float frame, float x, float y, float signX, float signY, float rootX, float rootY,
              float rotation, CInstance* instance, const CSprite* sprite);
    void StoreAttachment(spAttachment* attachment, spAtlas* atlas);
    // Re-creates a created region attachment of another state on this one.
    void CloneAttachment(const spRegionAttachment* attachment);
    // Brings the world transform and the bounds up to date for the current pose.
    void RefreshBounds();

    std::vector<spAttachment*> m_createdAttachments; // owned, with their one-page atlases
    std::vector<spAtlas*> m_createdAtlases;
    spSkeleton* m_skeleton = nullptr;
    spSkeletonBounds* m_bounds = nullptr;
    spAnimation* m_currentAnimation = nullptr; // the animation last selected on track 0
    spAnimationState* m_state = nullptr;
    spAnimationStateData* m_stateData = nullptr;
    spSkeletonData* m_data = nullptr; // the sprite's, not owned
};
