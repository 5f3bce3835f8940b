/*
 * Writes an instance to a save as a flat sequence of fields and rebuilds it from one. Reading goes
 * in two stages: the fields are first gathered into a plain structure and checked, and only then,
 * if the reader is applying, is an instance allocated and filled. The same path thus serves a
 * checking pass that creates nothing. Instance variables follow as a counted list, present only
 * when the game declares some. Writer and reader share no table of fields, so a change to the
 * order or type of one has to be repeated in the other.
 */
#include "Files/Instance/Instance_Serialise.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Cells.h"

namespace
{
// Flags the instance's placement decides, never the record: on a layer, in the collision tree,
// a type change pending, on the deactivated list.
constexpr uint32_t kPlacementFlags =
    INSTANCE_ON_LAYER | INSTANCE_IN_COLLISION_TREE | INSTANCE_TYPE_CHANGED | INSTANCE_IN_DEACTIVE_LIST;
// Flags the object type decides.
constexpr uint32_t kTypeFlags = INSTANCE_SOLID | INSTANCE_VISIBLE;

// Fields 1 to 58 as read.
struct InstanceFields
{
    // Holding the values here means that a record which fails part way never leaves a half-filled
    // instance behind. The defaults stand in for the fields that were not reached.
    int32_t id = 0;
    uint32_t flags = 0;
    int32_t object = 0, sprite = 0;
    float imageIndex = 0, imageSpeed = 0, xscale = 0, yscale = 0, angle = 0, alpha = 0;
    uint32_t blend = 0;
    int32_t mask = 0;
    float depth = 0, x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 0, gravity = 0, hspeed = 0, vspeed = 0;
    tagQXRECT bbox;
    bool persistent = false;
    int32_t alarms[kInstanceAlarmCount] = {};
    bool hasRecord = false;
    CInstancePathAndTimeline record;
    int32_t layer = -1;
};

bool ReadFields(SaveReader& in, InstanceFields& f)
{
    // The reads follow the exact order of Instance_Serialise. Their results are not tested one by
    // one; in.Failed() below covers them all before the object index and id are checked.
    in.S32(f.id);
    in.U32(f.flags);
    in.S32(f.object);
    in.S32(f.sprite);
    for (float* field : {&f.imageIndex, &f.imageSpeed, &f.xscale, &f.yscale, &f.angle, &f.alpha})
        in.F32(*field);
    in.U32(f.blend);
    in.S32(f.mask);
    for (float* field : {&f.depth, &f.x, &f.y, &f.xstart, &f.ystart, &f.xprevious, &f.yprevious, &f.direction,
                         &f.speed, &f.friction, &f.gravityDirection, &f.gravity, &f.hspeed, &f.vspeed})
        in.F32(*field);
    // The saved order is left, right, top, bottom, which differs from the left, top, right, bottom
    // order of tagQXRECT, so the box cannot be read as one block.
    for (int32_t* field : {&f.bbox.left, &f.bbox.right, &f.bbox.top, &f.bbox.bottom})
        in.S32(*field);
    in.Bool(f.persistent);
    for (int32_t& alarm : f.alarms)
        in.S32(alarm);
    in.Bool(f.hasRecord);
    // The path and timeline fields exist in the save only when this flag is set; reading them
    // regardless would shift everything that follows.
    if (f.hasRecord)
    {
        CInstancePathAndTimeline& r = f.record;
        in.S32(r.m_pathIndex);
        for (float* field : {&r.m_pathPosition, &r.m_pathPositionPrevious, &r.m_pathSpeed, &r.m_pathScale,
                             &r.m_pathOrientation})
            in.F32(*field);
        in.S32(r.m_pathEndAction);
        in.F32(r.m_pathXStart);
        in.F32(r.m_pathYStart);
        in.S32(r.m_timelineIndex);
        in.F32(r.m_timelinePositionPrevious);
        in.F32(r.m_timelinePosition);
        in.F32(r.m_timelineSpeed);
    }
    in.S32(f.layer);
    if (in.Failed()) return false;
    // Checked here because Make passes the object index straight to CInstance::Alloc.
    if (!Object_Exists(f.object)) return in.Fail();
    return in.InstanceId(f.id);
}

// A position along a path, as the path setters keep it.
float ClampedPathPosition(float position)
{
    return std::clamp(position, 0.0f, 1.0f);
}

CInstance* Make(const InstanceFields& f, bool currentRoom)
{
    // A deactivated instance, or one outside the current room, stays off the object type's lists.
    const bool addToLists = currentRoom && (f.flags & INSTANCE_DEACTIVATED) == 0;
    CInstance* instance = CInstance::Alloc(0, 0, f.id, f.object, addToLists);
    // Placement and type bits come from the newly allocated instance, the others from the record.
    // The plain-draw bit can be taken over as saved because the scales, angle, blend and alpha it
    // summarises are restored with it.
    instance->m_InstFlags = (f.flags & ~(kPlacementFlags | kTypeFlags)) |
                            (instance->m_InstFlags & (kPlacementFlags | kTypeFlags));
    g_ActivationUnlisted = true;
    // Tells GetImageIndex that no frame count is known yet, so its first call records the count
    // instead of rescaling the loaded image index.
    instance->m_LastImageNumber = -1;
    // The fields are written directly, not through the setters. Those derive direction and speed
    // from hspeed and vspeed, and the reverse, and mark the box stale, so the saved values would
    // not all survive.
    instance->m_SpriteIndex = f.sprite;
    instance->m_ImageIndex = f.imageIndex;
    instance->m_ImageSpeed = f.imageSpeed;
    instance->m_ImageScaleX = f.xscale;
    instance->m_ImageScaleY = f.yscale;
    instance->m_ImageAngle = f.angle;
    instance->m_ImageAlpha = f.alpha;
    instance->m_ImageBlend = f.blend;
    instance->m_MaskIndex = f.mask;
    instance->m_depth = f.depth;
    instance->m_x = f.x;
    instance->m_y = f.y;
    instance->m_xstart = f.xstart;
    instance->m_ystart = f.ystart;
    instance->m_xprevious = f.xprevious;
    instance->m_yprevious = f.yprevious;
    instance->m_direction = f.direction;
    instance->m_speed = f.speed;
    instance->m_friction = f.friction;
    instance->m_gravitydir = f.gravityDirection;
    instance->m_gravity = f.gravity;
    instance->m_hspeed = f.hspeed;
    instance->m_vspeed = f.vspeed;
    instance->m_bbox = f.bbox;
    // The separate persistent field decides, overriding the same bit in the saved flags.
    if (f.persistent)
        instance->m_InstFlags |= INSTANCE_PERSISTENT;
    else
        instance->m_InstFlags &= ~INSTANCE_PERSISTENT;
    std::copy(std::begin(f.alarms), std::end(f.alarms), instance->m_Timer);
    if (f.hasRecord)
    {
        // The call allocates the instance's own record, which the next line overwrites with the
        // values read.
        CInstancePathAndTimeline* record = instance->PathAndTimeline();
        *record = f.record;
        record->m_pathPosition = ClampedPathPosition(f.record.m_pathPosition);
        record->m_pathPositionPrevious = ClampedPathPosition(f.record.m_pathPositionPrevious);
    }
    instance->m_LayerID = f.layer;
    return instance;
}

bool ReadVariables(SaveReader& in, CInstance* instance)
{
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, 4)) return false;
    // In a checking pass there is no instance, yet the values are still read, so a bad one is
    // found and the reader ends up after the list.
    if (!instance)
    {
        for (int32_t i = 0; i < count; ++i)
            if (!in.Value(nullptr)) return false;
        return true;
    }
    // A mismatch is reported but loading goes on. With 5 variables in the game, a record of 3
    // fills slots 0 to 2 and leaves the others alone, while a record of 7 has its last two values
    // dropped.
    if (count != g_nInstanceVariables)
        dbg_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    ContextStackScope context(instance);
    for (int32_t i = 0; i < count; ++i)
    {
        if (i >= g_nInstanceVariables)
        {
            // A surplus value still has to be read to reach the next record, and then freed
            // because no cell takes it over.
            RValue surplus{};
            in.Value(&surplus);
            FREE_RValue(&surplus);
            continue;
        }
        RValue* cell = Variable_MakeCell(instance, kScriptVariableIdBase + i);
        // The cell may already hold a value, which has to be let go before the new one is read
        // over it.
        RELEASE_RValue(cell);
        in.Value(cell);
    }
    return true;
}
} // namespace

void Instance_Serialise(CInstance* instance, SaveWriter& out)
{
    // This has to come before the flags are written: it clears the stale bit and may change the
    // precise bit, so that the saved flags agree with the saved box.
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    out.S32(instance->m_ID);
    out.U32(instance->m_InstFlags);
    out.S32(instance->m_ObjectIndex);
    out.S32(instance->m_SpriteIndex);
    for (float field : {instance->m_ImageIndex, instance->m_ImageSpeed, instance->m_ImageScaleX,
                        instance->m_ImageScaleY, instance->m_ImageAngle, instance->m_ImageAlpha})
        out.F32(field);
    out.U32(instance->m_ImageBlend);
    out.S32(instance->m_MaskIndex);
    for (float field : {instance->m_depth, instance->m_x, instance->m_y, instance->m_xstart,
                        instance->m_ystart, instance->m_xprevious, instance->m_yprevious,
                        instance->m_direction, instance->m_speed, instance->m_friction,
                        instance->m_gravitydir, instance->m_gravity, instance->m_hspeed, instance->m_vspeed})
        out.F32(field);
    const tagQXRECT& box = instance->m_bbox;
    for (int32_t field : {box.left, box.right, box.top, box.bottom})
        out.S32(field);
    out.Bool((instance->m_InstFlags & INSTANCE_PERSISTENT) != 0);
    for (int32_t alarm : instance->m_Timer)
        out.S32(alarm);
    const CInstancePathAndTimeline* record = instance->m_pPathAndTimeline;
    // Reads the pointer itself, because PathAndTimeline() would create a record merely by saving.
    out.Bool(record != nullptr);
    if (record)
    {
        out.S32(record->m_pathIndex);
        for (float field : {record->m_pathPosition, record->m_pathPositionPrevious, record->m_pathSpeed,
                            record->m_pathScale, record->m_pathOrientation})
            out.F32(field);
        out.S32(record->m_pathEndAction);
        out.F32(record->m_pathXStart);
        out.F32(record->m_pathYStart);
        out.S32(record->m_timelineIndex);
        out.F32(record->m_timelinePositionPrevious);
        out.F32(record->m_timelinePosition);
        out.F32(record->m_timelineSpeed);
    }
    out.S32(instance->m_LayerID);
    // With no declared variables not even a count is written; Instance_DeSerialise stops at the
    // same point by the same test.
    if (g_nInstanceVariables <= 0) return;
    out.S32(g_nInstanceVariables);
    for (int32_t i = 0; i < g_nInstanceVariables; ++i)
        out.Value(Variable_MakeCell(instance, kScriptVariableIdBase + i));
}

bool Instance_DeSerialise(SaveReader& in, bool currentRoom, CInstance*& made)
{
    // Set first so that a record that fails its field checks gives the caller null. When applying,
    // a failure in the variable list comes after the instance was made, and `made` is then already
    // set.
    made = nullptr;
    in.Record("instance");
    InstanceFields fields;
    if (!ReadFields(in, fields)) return false;
    if (in.Applying()) made = Make(fields, currentRoom);
    if (g_nInstanceVariables <= 0) return true;
    in.Record("instance " + std::to_string(fields.id) + " variables");
    return ReadVariables(in, made);
}
