// An instance's skeleton state: made on demand for a skeleton sprite, its frame count and image
// index, its box and its collisions with other instances.
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Instance/InstanceRounding.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>

namespace
{
constexpr int32_t kSkeletonKind = 2;

const CSprite* SkeletonSpriteOf(int32_t index)
{
    const CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_kind == kSkeletonKind ? sprite : nullptr;
}

} // namespace

CSkeletonInstance* CInstance::SkeletonAnimation()
{
    // An existing state is returned without looking at m_SpriteIndex, so it outlives a change of
    // sprite until DeleteSkeletonAnimation is called.
    if (m_pSkeletonAnimation) return m_pSkeletonAnimation;
    if (const CSprite* sprite = SkeletonSpriteOf(m_SpriteIndex))
        m_pSkeletonAnimation = new CSkeletonInstance(sprite->m_skeleton.get());
    return m_pSkeletonAnimation;
}

void CInstance::DeleteSkeletonAnimation()
{
    delete m_pSkeletonAnimation;
    // Cleared so that the next SkeletonAnimation() call can build a new state and a second delete
    // does nothing.
    m_pSkeletonAnimation = nullptr;
}

float CInstance::GetImageNumber()
{
    const CSprite* sprite = Sprite_Data(m_SpriteIndex);
    if (!sprite) return 0;
    // Ordinary sprites carry their frame count; for a skeleton it comes from the instance's state,
    // which this call may create.
    if (sprite->m_kind != kSkeletonKind) return float(sprite->m_numFrames);
    CSkeletonInstance* state = SkeletonAnimation();
    return state ? state->FrameCount(sprite, 0) : 0;
}

float CInstance::GetImageIndex()
{
    if (!m_pSkeletonAnimation) return m_ImageIndex;
    const float frames = GetImageNumber();
    if (frames <= 0) return m_ImageIndex;
    // The same length as last time means that there is nothing to rescale, so repeated calls do
    // not change the index.
    if (m_LastImageNumber > 0 && frames == m_LastImageNumber) return m_ImageIndex;
    if (m_LastImageNumber > 0)
    {
        // The animation changed length: the index keeps its place within it.
        const float ratio = frames / m_LastImageNumber;
        // Going from 20 to 30 frames gives a ratio of 1.5: image index 10 becomes 15, and a state
        // frame of 7 becomes 10.5, truncated to 10.
        m_ImageIndex *= ratio;
        m_pSkeletonAnimation->m_frame = std::trunc(m_pSkeletonAnimation->m_frame * ratio);
    }
    m_LastImageNumber = frames;
    return m_ImageIndex;
}

bool CInstance::ComputeSkeletonBox()
{
    CSkeletonInstance* state = SkeletonAnimation();
    if (!state) return false;
    // Fetched before the box is computed, since this call may rescale the image index and the
    // state's frame.
    const float image = GetImageIndex();
    bool computed;
    {
        SkeletonDrawScope scope(this);
        computed =
            state->ComputeBoundingBox(m_bbox, image, m_x, m_y, m_ImageScaleX, m_ImageScaleY, m_ImageAngle);
    }
    if (!computed) return false;
    // Reached only on success; after a failure the stale bit stays, so Compute_BoundingBox can
    // still supply a box.
    m_InstFlags = (m_InstFlags | INSTANCE_PRECISE_BBOX) & ~INSTANCE_BBOX_DIRTY;
    return true;
}

bool CInstance::Collision_Skeleton(CInstance* other, bool precise)
{
    CSkeletonInstance* state = SkeletonAnimation();
    CSkeletonInstance* theirs = other->SkeletonAnimation();
    // Skeleton boxes are recomputed for each test even when not marked stale, because
    // SetImageIndexExt changes the image index without marking them.
    ComputeSkeletonBox();
    if (theirs) other->ComputeSkeletonBox();
    if (m_InstFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(true);
    if (other->m_InstFlags & INSTANCE_BBOX_DIRTY) other->Compute_BoundingBox(true);
    const tagQXRECT &a = m_bbox, &b = other->m_bbox;
    // Edges are inclusive: a right edge of 10 meets a left edge of 10 but not one of 11.
    if (b.left > a.right || b.right < a.left || b.top > a.bottom || b.bottom < a.top) return false;
    CSprite* otherSprite = other->GetMaskSprite();
    if (!otherSprite || otherSprite->m_numFrames <= 0) return false;
    if (!precise || !state) return true;
    const CSprite* own = Sprite_Data(m_SpriteIndex);
    // When neither sprite is precise, overlapping boxes already count as a collision.
    if (!(own && own->m_precise) && !otherSprite->m_precise) return true;
    const float image = GetImageIndex(), otherImage = other->GetImageIndex();
    SkeletonDrawScope scope(this);
    if (theirs)
        return state->SkeletonCollision(image, m_x, m_y, m_ImageScaleX, m_ImageScaleY, m_ImageAngle, theirs,
                                        otherImage, other->m_x, other->m_y, other->m_ImageScaleX,
                                        other->m_ImageScaleY, other->m_ImageAngle);
    // The other instance has no skeleton, so its mask sprite is tested at a whole frame: image
    // index 2.7 uses frame 2.
    return state->SpriteCollision(image, m_x, m_y, m_ImageScaleX, m_ImageScaleY, m_ImageAngle, otherSprite,
                                  other->m_bbox, Instance_Truncate(otherImage), other->m_x, other->m_y,
                                  other->m_ImageScaleX, other->m_ImageScaleY, other->m_ImageAngle);
}
