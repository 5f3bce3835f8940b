// Instance motion, animation, path following and the bounding box. All arithmetic is single
// precision, as scripts observe it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Files/Debug/Profiler.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/InstanceRounding.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
// A computed speed component or direction within 0.0001 of a whole number becomes that number
// (never -0, so a value that snaps to zero prints as zero).
float Snap(float value)
{
    // The negated test sends not a number and infinities back unchanged, since their difference
    // from the rounded value is not a number. 359.99997 becomes 360, while 0.001 stays as it is.
    const float whole = std::round(value);
    if (!(std::fabs(value - whole) < 0.0001f)) return value;
    return whole == 0 ? 0.0f : whole;
}

// A path position in [0, 1]; not a number counts as the end.
float ClampPathPosition(float position)
{
    // Tested first because std::clamp compares with < only and would hand not a number straight
    // back.
    if (std::isnan(position)) return 1;
    return std::clamp(position, 0.0f, 1.0f);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Motion

void CInstance::Compute_Speed1()
{
    // Rebuilds direction and speed from hspeed and vspeed; Compute_Speed2 is the inverse.
    // Directions run counter-clockwise in degrees while y grows downwards, so a positive vspeed
    // points to 270.
    const float h = m_hspeed;
    const float v = m_vspeed;
    float direction;
    // A purely vertical motion gets an exact 270 or 90 without going through atan2. With both
    // components zero the direction becomes 0, so the earlier direction is lost.
    if (h == 0)
        direction = v > 0 ? 270.0f : (v == 0 ? 0.0f : 90.0f);
    else
    {
        const float a = std::atan2(v, h) * kRadToDeg;
        // atan2 gives -180 to 180 with y downwards, so the sign is flipped and the result brought
        // into 0 to 360: h = 1, v = 1 gives 45 and so 315, while h = 1, v = -1 gives -45 and so
        // 45.
        direction = a > 0 ? 360.0f - a : -a;
    }
    // The remainder is taken after the snap, because an angle just under 360 can snap to 360
    // itself and has to be stored as 0.
    m_direction = std::fmod(Snap(direction), 360.0f);
    const float squared = h * h + v * v;
    m_speed = squared == 0 ? 0.0f : Snap(std::sqrt(squared));
    MarkBoxDirty();
}

// Derives hspeed and vspeed from direction and speed without changing either, so a speed of 0
// keeps its direction and a negative speed moves backwards. At direction 90 and speed 4 the cosine
// leaves a tiny residue instead of 0; Snap turns it into hspeed 0 beside vspeed -4.
void CInstance::Compute_Speed2()
{
    const float r = m_direction * kDegToRad;
    m_hspeed = Snap(std::cos(r) * m_speed);
    m_vspeed = Snap(-(std::sin(r) * m_speed));
    MarkBoxDirty();
}

void CInstance::SetDirection(float direction)
{
    // No equality short-cut: setting the same direction still snaps hspeed and vspeed.
    direction = std::fmod(direction, 360.0f);
    // std::fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 here, while 450
    // has already become 90.
    if (direction < 0) direction += 360.0f;
    m_direction = direction;
    Compute_Speed2();
}

void CInstance::SetSpeed(float speed)
{
    if (speed == m_speed) return;
    m_speed = speed;
    Compute_Speed2();
}

void CInstance::SetHspeed(float hspeed)
{
    // The early return also protects the direction: a resting instance facing 90 that is given
    // hspeed 0 keeps 90, where Compute_Speed1 would reset it to 0.
    if (hspeed == m_hspeed) return;
    m_hspeed = hspeed;
    Compute_Speed1();
}

void CInstance::SetVspeed(float vspeed)
{
    if (vspeed == m_vspeed) return;
    m_vspeed = vspeed;
    Compute_Speed1();
}

void CInstance::AddTo_Speed(float direction, float length)
{
    // Adds a vector to the motion. With hspeed 3 and vspeed 0, adding length 4 at direction 90
    // gives vspeed -4, and Compute_Speed1 then finds speed 5 and direction about 53.13. The summed
    // components are not snapped themselves, only the direction and speed derived from them.
    const float r = direction * kDegToRad;
    m_hspeed += std::cos(r) * length;
    m_vspeed -= std::sin(r) * length;
    Compute_Speed1();
}

void CInstance::Adapt_Speed()
{
    // Friction is applied before gravity, so gravity adds to components that friction has already
    // reduced.
    const float friction = m_friction;
    if (friction != 0 && m_speed != 0)
    {
        const float speed = m_speed;
        // Friction works against the motion; a negative friction therefore speeds it up.
        const float next = speed > 0 ? speed - friction : speed + friction;
        // Friction that would carry the speed past zero stops the instance instead of reversing
        // it: speed 0.3 with friction 0.5 gives -0.2, which is stored as 0. The direction is left
        // alone.
        if ((speed > 0 && next < 0) || (speed < 0 && next > 0))
        {
            m_speed = m_hspeed = m_vspeed = 0;
            MarkBoxDirty();
        }
        else if (next != speed)
        {
            m_speed = next;
            Compute_Speed2();
        }
    }
    if (m_gravity != 0)
    {
        // Gravity is a vector added to the components on each call, so it can turn the motion as
        // well as speed it up; direction and speed have to be rebuilt afterwards.
        const float r = m_gravitydir * kDegToRad;
        m_hspeed += std::cos(r) * m_gravity;
        m_vspeed -= std::sin(r) * m_gravity;
        Compute_Speed1();
    }
}

void CInstance::SetPosition(float x, float y)
{
    // A skeleton is posed from the stored position: with one, the position is always stored.
    if (x == m_x && y == m_y && !SkeletonAnimation()) return;
    // When the position is unchanged, the test above calls SkeletonAnimation, which may create the
    // skeleton state. The box is only marked stale here and computed later.
    m_x = x;
    m_y = y;
    MarkBoxDirty();
}

// ---------------------------------------------------------------------------------------------
// Animation

void CInstance::SetImageIndexExt(float index)
{
    // Stored as given, with no wrapping to the frame count. Compute_BoundingBox does not read the
    // image index, so the box is not marked stale.
    m_ImageIndex = index;
}

void CInstance::UpdatePlainDraw()
{
    // The flag caches this test, so whatever changes a scale, the angle, the blend or the alpha
    // has to call this function or the flag goes stale.
    const bool plain = m_ImageScaleX == 1 && m_ImageScaleY == 1 && m_ImageAngle == 0 &&
                       m_ImageBlend == 0xFFFFFF && m_ImageAlpha == 1;
    if (plain)
        m_InstFlags |= INSTANCE_PLAIN_DRAW;
    else
        m_InstFlags &= ~INSTANCE_PLAIN_DRAW;
}

void CInstance::SetImageScaleX(float scale)
{
    if (scale == m_ImageScaleX) return;
    m_ImageScaleX = scale;
    UpdatePlainDraw();
    MarkBoxDirty();
}

void CInstance::SetImageScaleY(float scale)
{
    if (scale == m_ImageScaleY) return;
    m_ImageScaleY = scale;
    UpdatePlainDraw();
    MarkBoxDirty();
}

void CInstance::SetImageAngle(float angle)
{
    // The angle is not wrapped: 360 is stored as 360, which clears the plain-draw flag and sends
    // Compute_BoundingBox down its rotated branch.
    if (angle == m_ImageAngle) return;
    m_ImageAngle = angle;
    UpdatePlainDraw();
    MarkBoxDirty();
}

int32_t CInstance::GetTimer(int32_t alarm) const
{
    // An alarm number out of range reads as -1 and, in SetTimer, is ignored, so neither touches
    // memory outside the array.
    if (alarm < 0 || alarm >= kInstanceAlarmCount) return -1;
    return m_Timer[alarm];
}

void CInstance::SetTimer(int32_t alarm, int32_t value)
{
    if (alarm < 0 || alarm >= kInstanceAlarmCount) return;
    m_Timer[alarm] = value;
}

// ---------------------------------------------------------------------------------------------
// Paths

CInstancePathAndTimeline* CInstance::PathAndTimeline()
{
    // The record is made on first use. Code that only wants to look, such as Adapt_Path and
    // Instance_Serialise, reads the pointer directly so that it does not create one.
    if (!m_pPathAndTimeline) m_pPathAndTimeline = new CInstancePathAndTimeline();
    return m_pPathAndTimeline;
}

void CInstance::SetPathPosition(float position)
{
    // This does not move the instance; the new position takes effect when Adapt_Path next steps on
    // from it.
    PathAndTimeline()->m_pathPosition = ClampPathPosition(position);
}

void CInstance::SetPathPositionPrevious(float position)
{
    PathAndTimeline()->m_pathPositionPrevious = ClampPathPosition(position);
}

void CInstance::Assign_Path(int32_t path, float speed, float scale, float orientation, bool relative,
                            int32_t endAction)
{
    CInstancePathAndTimeline* record = PathAndTimeline();
    record->m_pathIndex = path;
    // A negative index ends the current path and leaves the other path settings as they were.
    if (path < 0) return;
    const CPath* data = Path_Data(path);
    // Adapt_Path divides by the length, so a path whose length is zero, negative or not a number
    // is refused.
    if (!data || !(data->GetPathLength() > 0))
    {
        record->m_pathIndex = -1;
        return;
    }
    record->m_pathSpeed = speed;
    // A negative speed travels backwards and therefore starts from the end of the path.
    record->m_pathPosition = record->m_pathPositionPrevious = speed >= 0 ? 0.0f : 1.0f;
    record->m_pathScale = scale;
    if (scale < 0)
    {
        record->m_pathIndex = -1;
        return;
    }
    record->m_pathOrientation = orientation;
    record->m_pathEndAction = endAction;
    if (relative)
    {
        // A relative path is anchored where the instance stands, and the instance does not jump.
        record->m_pathXStart = m_x;
        record->m_pathYStart = m_y;
        return;
    }
    // An absolute path puts the instance on its starting point, which is position 1 when
    // travelling backwards. The anchor is still the point at position 0, because Adapt_Path
    // measures its offsets from there.
    const float start = record->m_pathPosition;
    SetPosition(data->XPosition(start), data->YPosition(start));
    record->m_pathXStart = data->XPosition(0);
    record->m_pathYStart = data->YPosition(0);
}

bool CInstance::Adapt_Path()
{
    CInstancePathAndTimeline* record = m_pPathAndTimeline;
    if (!record) return false;
    const CPath* path = Path_Data(record->m_pathIndex);
    if (!path) return false;
    const float length = path->GetPathLength();
    if (!(length > 0)) return false;

    // Advances the path position, applies the end action if an end was reached, then converts the
    // position into room coordinates and moves the instance there. The result is true only when a
    // path with a non-zero speed finished the step at 0 or 1.
    const float o = record->m_pathOrientation * kDegToRad;
    const float cosO = std::cos(o);
    const float sinO = std::sin(o);
    const float scale = record->m_pathScale;
    float px = 0, py = 0, factor = 100;
    path->GetPosition(record->m_pathPosition, &px, &py, &factor);
    // The factor is a percentage of the path speed. Speed 5 at factor 100 on a path of length 200
    // advances by 0.025; at scale 2 the route is twice as long, so the step halves to 0.0125.
    float step = factor / (scale * 100.0f) * record->m_pathSpeed / length;
    if (std::isnan(step)) step = 0; // a zero scale with a standing path
    // A zero scale with a moving path makes the step infinite, and the clamp turns that into an
    // immediate arrival at 0 or 1.
    float position = ClampPathPosition(record->m_pathPosition + step);
    record->m_pathPosition = position;

    bool ended = false;
    if (!(position > 0 && position < 1))
    {
        ended = record->m_pathSpeed != 0;
        // An end counts only when the path is heading towards it. A path that has just been
        // reversed at 1 and is about to leave it is not at its end again.
        const bool atEnd = position == 1 && record->m_pathSpeed > 0;
        const bool atStart = position == 0 && record->m_pathSpeed < 0;
        const float x0 = path->XPosition(0), y0 = path->YPosition(0);
        const float dx = path->XPosition(1) - x0, dy = path->YPosition(1) - y0;
        // The vector from the first to the last point, turned counter-clockwise by the orientation
        // and scaled. For (10, 0) at orientation 90 and scale 1 it is (0, -10), which is upwards.
        const float shiftX = (dx * cosO + dy * sinO) * scale;
        const float shiftY = (dy * cosO - dx * sinO) * scale;
        switch (record->m_pathEndAction)
        {
        case PATH_END_STOP:
            // Only the stored index is cleared; the local path pointer still serves the rest of
            // this step, so the instance is placed exactly on the end point.
            if (atEnd || atStart) record->m_pathIndex = -1;
            if (atEnd) position = 1;
            if (atStart) position = 0;
            break;
        case PATH_END_RESTART:
            if (atEnd) position = 0;
            if (atStart) position = 1;
            break;
        case PATH_END_CONTINUE:
            if (atEnd)
            {
                // Moving the anchor by the whole span makes the next lap begin where this one
                // finished. On a path from (0, 0) to (100, 0) the x start goes from 0 to 100 and
                // the position returns to 0, which is the same place.
                record->m_pathXStart += shiftX;
                record->m_pathYStart += shiftY;
                position = 0;
            }
            if (atStart)
            {
                record->m_pathXStart -= shiftX;
                record->m_pathYStart -= shiftY;
                position = 1;
            }
            break;
        case PATH_END_REVERSE:
            if (atEnd)
            {
                position = 1;
                record->m_pathSpeed = -std::fabs(record->m_pathSpeed);
            }
            if (atStart)
            {
                position = 0;
                record->m_pathSpeed = std::fabs(record->m_pathSpeed);
            }
            break;
        default:
            // An unknown end action ends the path at position 1, whichever way it was travelling.
            record->m_pathIndex = -1;
            position = 1;
            break;
        }
        record->m_pathPosition = position;
    }

    // Evaluated again because the step, and perhaps the end action, changed the position since the
    // first call.
    path->GetPosition(position, &px, &py, &factor);
    const float rx = px - path->XPosition(0);
    const float ry = py - path->YPosition(0);
    const float targetX = record->m_pathXStart + (rx * cosO + ry * sinO) * scale;
    const float targetY = record->m_pathYStart + (ry * cosO - rx * sinO) * scale;
    // The step's movement becomes hspeed and vspeed, so the direction points along the path;
    // the speed is then dropped so the movement phase does not move the instance again.
    SetHspeed(targetX - m_x);
    SetVspeed(targetY - m_y);
    // Clearing these fields directly leaves m_direction as the two setters computed it; going
    // through the setters again would reset it to 0.
    if (m_speed != 0)
    {
        m_speed = m_hspeed = m_vspeed = 0;
        MarkBoxDirty();
    }
    // Stored last, since the movement above is measured from the old position.
    SetPosition(targetX, targetY);
    return ended;
}

// ---------------------------------------------------------------------------------------------
// Bounding box

void CInstance::Compute_BoundingBox(bool updateTree)
{
    ProfileBlock profile(kProfileSection, kSectionComputeBoundingBox);
    // Kept because CollisionUpdate is given the box as it was before this computation.
    tagQXRECT oldBox = m_bbox;
    const CSprite* sprite = GetMaskSprite();
    if (!sprite)
    {
        // Without a mask sprite the box shrinks to the single pixel at the truncated position, and
        // the function returns before the collision tree update.
        m_bbox.left = m_bbox.right = Instance_Truncate(m_x);
        m_bbox.top = m_bbox.bottom = Instance_Truncate(m_y);
        m_InstFlags &= ~(INSTANCE_PRECISE_BBOX | INSTANCE_BBOX_DIRTY);
        return;
    }
    // The sprite's box and origin in 64 bits: a sprite changed by a script may hold any 32-bit
    // values, and their sums and differences must not overflow. The conversions saturate.
    const int64_t l = sprite->m_bbox.left, t = sprite->m_bbox.top, r = sprite->m_bbox.right,
                  b = sprite->m_bbox.bottom, ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
    const float sx = m_ImageScaleX;
    const float sy = m_ImageScaleY;
    const float angle = m_ImageAngle;
    if (angle == 0 || std::isnan(angle))
    {
        // Box edges are inclusive, so 0 to 15 is 16 wide; the 1 is taken off again when the result
        // is stored.
        const float w = float(r + 1 - l);
        const float h = float(b + 1 - t);
        int32_t left = Instance_Nearest(float(l - ox) * sx + m_x);
        // The right edge is measured from the rounded left edge, not from x again. A box of 0 to
        // 15 with origin 8, scale 2 and x 100 gives left 84 and right 116, stored as 84 to 115.
        int32_t right = Instance_Nearest(w * sx + float(left));
        // A negative scale mirrors the box. For 0 to 15 with origin 0, scale -1 and x 100 the
        // edges come out as 100 and 84, stored as 84 to 99.
        if (left > right) std::swap(left, right);
        int32_t top = Instance_Nearest(float(t - oy) * sy + m_y);
        int32_t bottom = Instance_Nearest(h * sy + float(top));
        if (top > bottom) std::swap(top, bottom);
        m_bbox = tagQXRECT{left, top, right - 1, bottom - 1};
    }
    else
    {
        const float a = angle * kDegToRad;
        const float c = std::cos(a);
        const float s = std::sin(a);
        // Edges relative to the origin, scaled but not yet turned. A negative scale can leave a0
        // above a1, which is why the lines below take the minimum and maximum of the products.
        const float a0 = float(std::min(l, r) - ox) * sx;
        const float a1 = float(std::max(l, r) + 1 - ox) * sx;
        const float b0 = float(std::min(t, b) - oy) * sy;
        const float b1 = float(std::max(t, b) + 1 - oy) * sy;
        // A corner (a, b) turns to (a * c + b * s, b * c - a * s), and the box encloses all four
        // corners. A 16 by 8 sprite box with its origin at the top left, angle 90 and position
        // (100, 100) gives 100 to 107 across and 84 to 99 down.
        m_bbox.left = Instance_Nearest(std::min(a0 * c, a1 * c) + m_x + std::min(b0 * s, b1 * s));
        m_bbox.right = Instance_Nearest(std::max(a0 * c, a1 * c) + m_x + std::max(b0 * s, b1 * s)) - 1;
        m_bbox.top = Instance_Nearest(m_y - std::max(a0 * s, a1 * s) + std::min(b0 * c, b1 * c));
        m_bbox.bottom = Instance_Nearest(m_y - std::min(a0 * s, a1 * s) + std::max(b0 * c, b1 * c)) - 1;
    }
    if (sprite->m_precise)
        m_InstFlags |= INSTANCE_PRECISE_BBOX;
    else
        m_InstFlags &= ~INSTANCE_PRECISE_BBOX;
    // Cleared before the tree update, so the instance already counts as current while
    // CollisionUpdate runs.
    m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    if (updateTree) CollisionUpdate(this, oldBox);
}
