// Copying one instance into another, the debug listing of an instance, and the instance's body
// in its room's physics world.
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Class.h"

// Takes over nearly the whole state of `other`, its id included, so afterwards both instances
// carry the same m_ID. `other` must be non-null and a different instance: this instance's type
// pointer is cleared before `other`'s is read, so assigning an instance to itself would lose its
// type.
void CInstance::Assign(CInstance* other, bool addToLists)
{
    // Must run while m_pObject still names the old type, since that type's instance list is the
    // one to leave.
    if (m_pObject) m_pObject->RemoveInstance(this);
    m_pObject = nullptr;
    m_LastImageNumber = -1;

    m_ID = other->m_ID;
    m_SpriteIndex = other->m_SpriteIndex;
    m_SequencePosition = other->m_SequencePosition;
    m_LastSequencePosition = other->m_LastSequencePosition;
    m_SequenceDirection = other->m_SequenceDirection;
    m_ImageIndex = other->m_ImageIndex;
    m_ImageSpeed = other->m_ImageSpeed;
    m_ImageScaleX = other->m_ImageScaleX;
    m_ImageScaleY = other->m_ImageScaleY;
    m_MaskIndex = other->m_MaskIndex;
    m_depth = other->m_depth;
    m_ImageAngle = other->m_ImageAngle;
    m_ImageAlpha = other->m_ImageAlpha;
    m_ImageBlend = other->m_ImageBlend;
    m_x = other->m_x;
    m_y = other->m_y;
    m_xstart = other->m_xstart;
    m_ystart = other->m_ystart;
    m_xprevious = other->m_xprevious;
    m_yprevious = other->m_yprevious;
    // Direction and speed are copied along with hspeed and vspeed as stored values, so no
    // conversion between the two forms can introduce rounding differences.
    m_direction = other->m_direction;
    m_speed = other->m_speed;
    m_friction = other->m_friction;
    m_gravitydir = other->m_gravitydir;
    m_gravity = other->m_gravity;
    m_hspeed = other->m_hspeed;
    m_vspeed = other->m_vspeed;

    if (other->m_InstFlags & INSTANCE_BBOX_DIRTY)
        MarkBoxDirty();
    else
        m_InstFlags &= ~INSTANCE_BBOX_DIRTY;

    // The box is copied as it stands, even if stale; a dirty flag on the source carries over, so
    // the next collision test that checks it recomputes the box.
    m_bbox = other->m_bbox;
    m_ObjectIndex = other->m_ObjectIndex;
    ++g_InstanceTypeWrites;
    m_pObject = other->m_pObject;
    // Needs the new m_pObject from the line above. Without `addToLists` the instance points at its
    // type but this call does not enter it in the type's list.
    if (addToLists && m_pObject) m_pObject->AddInstance(this);

    std::copy(std::begin(other->m_Timer), std::end(other->m_Timer), std::begin(m_Timer));
    // A source without a property hash leaves this instance's own variables as they were.
    if (other->m_propertyHash) AssignVars(other);
    // The whole flag word is replaced, so marked, deactivated and destroyed states come across
    // too. A copy of an instance with INSTANCE_DESTROYED set is ignored by Command_Destroy and
    // runs no Destroy event from there.
    m_InstFlags = other->m_InstFlags;
    g_ActivationUnlisted = true;

    // When the source has no such record, one that this instance already has keeps its values.
    if (const CInstancePathAndTimeline* source = other->m_pPathAndTimeline)
    {
        // The path origin stays this instance's own.
        CInstancePathAndTimeline* record = PathAndTimeline();
        record->m_pathIndex = source->m_pathIndex;
        SetPathPosition(source->m_pathPosition);
        record->m_pathSpeed = source->m_pathSpeed;
        record->m_pathScale = source->m_pathScale;
        record->m_pathOrientation = source->m_pathOrientation;
        record->m_pathEndAction = source->m_pathEndAction;
        record->m_pathPositionPrevious = source->m_pathPositionPrevious;
        record->m_timelineIndex = source->m_timelineIndex;
        record->m_timelinePositionPrevious = source->m_timelinePositionPrevious;
        record->m_timelinePosition = source->m_timelinePosition;
        record->m_timelineSpeed = source->m_timelineSpeed;
    }
    m_pCreationCode = other->m_pCreationCode;
    m_pPreCreateCode = other->m_pPreCreateCode;
    // The skeleton state follows the sprite: a copy of the other's, or made again on demand.
    DeleteSkeletonAnimation();
    // A new object built from the other's state, so that each instance can delete its own.
    if (other->m_pSkeletonAnimation)
        m_pSkeletonAnimation = new CSkeletonInstance(other->m_pSkeletonAnimation);
    // Just the id changes here; no call in this method registers the instance with a layer.
    m_LayerID = other->m_LayerID;
}

void CInstance::Dump(tagIConsole* console)
{
    console->Output("i_id                   = %d\n", m_ID);
    console->Output("i_spriteindex          = %d(%s)\n", m_SpriteIndex, Sprite_Name(m_SpriteIndex));
    console->Output("i_imageindex           = %f\n", double(m_ImageIndex));
    console->Output("i_imagespeed           = %f\n", double(m_ImageSpeed));
    console->Output("i_imagescalex          = %f\n", double(m_ImageScaleX));
    console->Output("i_imagescaley          = %f\n", double(m_ImageScaleY));
    console->Output("i_imageangle           = %f\n", double(m_ImageAngle));
    console->Output("i_imagealpha           = %f\n", double(m_ImageAlpha));
    // Printed as a signed number: a blend of 0xFFFFFFFF is listed as -1.
    console->Output("i_imageblend           = %d\n", int32_t(m_ImageBlend));
    console->Output("i_maskindex            = %d\n", m_MaskIndex);
    console->Output("i_depth                = %f\n", double(m_depth));
    console->Output("i_x                    = %f\n", double(m_x));
    console->Output("i_y                    = %f\n", double(m_y));
    console->Output("i_xstart               = %f\n", double(m_xstart));
    console->Output("i_ystart               = %f\n", double(m_ystart));
    console->Output("i_xprevious            = %f\n", double(m_xprevious));
    console->Output("i_yprevious            = %f\n", double(m_yprevious));
    console->Output("i_direction            = %f\n", double(m_direction));
    console->Output("i_speed                = %f\n", double(m_speed));
    console->Output("i_friction             = %f\n", double(m_friction));
    console->Output("i_gravitydir           = %f\n", double(m_gravitydir));
    console->Output("i_gravity              = %f\n", double(m_gravity));
    console->Output("i_hspeed               = %f\n", double(m_hspeed));
    console->Output("i_vspeed               = %f\n", double(m_vspeed));
    // These are the stored edges, not recomputed first, so they can be out of date while
    // INSTANCE_BBOX_DIRTY is set. Right and bottom are inclusive: left 10 and right 19 span 10
    // pixels.
    console->Output("i_bbox.left            = %d\n", m_bbox.left);
    console->Output("i_bbox.right           = %d\n", m_bbox.right);
    console->Output("i_bbox.top             = %d\n", m_bbox.top);
    console->Output("i_bbox.bottom          = %d\n", m_bbox.bottom);
    console->Output("i_objindex             = %d\n", m_ObjectIndex);
    for (int32_t alarm = 0; alarm < kInstanceAlarmCount; ++alarm)
        console->Output("i_timer[%d]           = %d\n", alarm, m_Timer[alarm]);
    if (!m_propertyHash) return;
    // The property hash is keyed by the variable id itself (script variables from 100000).
    m_propertyHash->ForEach(
        [console](int id, RValue* value)
        {
            // Skipped before the name is printed, so an unset variable leaves no half-finished
            // line.
            if (!value || KIND_RValue(value) == VALUE_UNSET) return;
            console->Output("%s = ", Code_Variable_Find_Name(nullptr, -1, id));
            OutputValue(console, value);
            console->Output("\n");
        });
}

// Describes the body in a temporary fixture, filled from the type's physics settings and scaled by
// the image scale, then hands it to the room's world. Does nothing, without an error, when the
// type has no physics, the sprite does not exist, or there is no room or physics world.
void CInstance::CreatePhysicsBody(CRoom* room)
{
    const CObjectVT* type = m_pObject;
    if (!type || !type->m_UsesPhysics || !Sprite_Exists(m_SpriteIndex) || !room || !room->m_pPhysicsWorld)
        return;
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    const char* name = type->m_pName ? type->m_pName : "";
    const std::vector<float>& points = type->m_PhysicsShapePoints;
    // The floats are read as x, y pairs; an odd one at the end is not counted.
    const size_t pointCount = points.size() / 2;
    const float s = world->m_scale;
    const float sx = m_ImageScaleX;
    const float sy = m_ImageScaleY;

    // The shape is checked before a fixture exists, so a raised error leaves nothing behind.
    float k = sx;
    if (type->m_PhysicsShape == 0)
    {
        // A circle reads points[0] to points[2]. Two pairs mean at least four floats, which keeps
        // index 2 in range; three floats count as one pair and are rejected.
        if (pointCount < 2)
        {
            // With errors suppressed there are no points to read: no body.
            QXError("Corrupt shape data for %s\n", name);
            return;
        }
        // A circle has one radius, so both axes must share a scale. Scales 1 and 1.00005 pass; 1
        // and -1 differ by 2 and raise the error.
        if (std::fabs(sx - sy) >= 0.0001f)
        {
            QXError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                    name);
            // Reached when the error call returns: the circle is then built at its unscaled size.
            k = 1;
        }
    }

    CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
    // The fixture goes back to the factory also when binding raises an error.
    struct Return
    {
        int32_t id;
        // Runs when the function ends, after CreateBody, so the fixture is on loan to the world
        // just for that call.
        ~Return() { CPhysicsFixtureFactory::DestroyFixture(id); }
    } giveBack{fixture->m_id};
    float offsetX = 0, offsetY = 0;
    switch (type->m_PhysicsShape)
    {
    case 0:
        // The offset stays in room pixels while the radius is converted by the world scale. With
        // points 16, 16, 16, image scale 2 and world scale 0.1, the offset is (-32, -32) and the
        // radius 3.2.
        offsetX = -(points[0] * k);
        offsetY = -(points[1] * k);
        fixture->SetCircleShape(s * k * points[2]);
        break;
    case 1:
    case 2:
        fixture->SetPolygonShape();
        // A mirrored outline is added backwards so that it keeps its winding.
        for (size_t i = 0; i < pointCount; ++i)
        {
            // One negative scale mirrors the outline, so four points are added as 3, 2, 1, 0. Two
            // negative scales amount to a half turn, which keeps the winding, so the order stays
            // forward.
            const size_t at = sx * sy >= 0 ? i : pointCount - 1 - i;
            fixture->AddShapePoint(points[2 * at] * s * sx, points[2 * at + 1] * s * sy);
        }
        break;
    default:
        break;
    }
    fixture->m_linearDamping = type->m_PhysicsLinearDamping;
    fixture->m_angularDamping = type->m_PhysicsAngularDamping;
    fixture->m_sensor = type->m_PhysicsSensor;
    // Narrowed to 16 bits: a group outside -32768 to 32767 would not keep its value.
    fixture->m_collisionGroup = int16_t(type->m_PhysicsGroup);
    fixture->m_density = type->m_PhysicsDensity;
    fixture->m_restitution = type->m_PhysicsRestitution;
    fixture->m_friction = type->m_PhysicsFriction;
    fixture->m_awake = type->m_PhysicsAwake;
    // Set only when true; otherwise the fixture keeps the value it came with from the factory.
    if (type->m_PhysicsKinematic) fixture->m_kinematic = true;

    world->CreateBody(fixture, this, offsetX, offsetY);
}

// The old body goes first, even if the type no longer uses physics, because CreatePhysicsBody does
// not look for an existing one. The instance can end up without a body, for example when `room` is
// null.
void CInstance::RebuildPhysicsBody(CRoom* room)
{
    DestroyPhysicsBody();
    if (m_pObject && m_pObject->m_UsesPhysics) CreatePhysicsBody(room);
}
