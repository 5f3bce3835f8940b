// Built-in variables of an instance's place and movement, identity, flags, alarms, depth and
// layer. Setters go through the instance's own setters wherever those keep derived state (speed
// and direction, the bounding box, the collision tracking) consistent. Getters overwrite the
// result without releasing it; float fields read back in single precision. Every accessor needs
// an instance: without one it does nothing and answers false.
#include <cmath>
#include <cstring>
#include <iterator>

#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_InstanceFields.h"

namespace
{
// Setter of a plain float field that a setter only stores.
template <float CInstance::*Field> bool SetField(CInstance* self, int32_t, RValue* value)
{
    // The answer false tells the caller that nothing was stored; the value is not even converted
    // in that case.
    if (!self) return false;
    self->*Field = BuiltIn_Float(value);
    return true;
}

// Setter of visible and persistent: the flag alone changes.
template <uint32_t Flag> bool SetFlag(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    // Both branches touch only the bits of Flag, so the other instance flags in the same word
    // survive.
    if (BuiltIn_InstanceFlag(value))
        self->m_InstFlags |= Flag;
    else
        self->m_InstFlags &= ~Flag;
    return true;
}

bool SV_X(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    // The current y is passed back in, so only x moves, while the change still goes through
    // SetPosition instead of a bare store to m_x.
    self->SetPosition(BuiltIn_Float(value), self->m_y);
    return true;
}

bool SV_Y(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->SetPosition(self->m_x, BuiltIn_Float(value));
    return true;
}

bool GV_ObjectIndex(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->m_ObjectIndex);
    return true;
}

bool GV_Id(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    // An instance whose class name is exactly "Object" has no id to show and reads -1. A null
    // class name skips the comparison and gives the ordinary m_ID.
    const bool plainObject = self->m_class && std::strcmp(self->m_class, "Object") == 0;
    SetReal(result, plainObject ? -1 : self->m_ID);
    return true;
}

bool GV_Alarm(CInstance* self, int32_t arrayIndex, RValue* result)
{
    if (!self) return false;
    // The script's index goes through BuiltIn_Slot with the alarm count before it reaches the
    // timer; SV_Alarm maps it the same way, so a read and a write with one index meet the same
    // alarm.
    SetReal(result, self->GetTimer(BuiltIn_Slot(arrayIndex, kInstanceAlarmCount)));
    return true;
}

// Flooring happens before the integer conversion, which alone would cut towards zero. Because the
// number is single precision first, 2.9 sets 2 but 2.99999999 has already become 3 and sets 3.
bool SV_Alarm(CInstance* self, int32_t arrayIndex, RValue* value)
{
    if (!self) return false;
    // The floor of the single-precision number: -0.5 sets -1.
    const int32_t steps = TruncToInt32(std::floor(BuiltIn_Float(value)));
    self->SetTimer(BuiltIn_Slot(arrayIndex, kInstanceAlarmCount), steps);
    return true;
}

// Turning solid on and off is not symmetrical: switching on always marks the instance for
// collision work, while switching off removes it from tracking only if nothing else needs it
// there.
bool SV_Solid(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    if (BuiltIn_InstanceFlag(value))
    {
        // The bounding box is flagged stale together with the solid bit, and both are in place
        // before CollisionMarkDirty sees the instance.
        self->m_InstFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(self);
        return true;
    }
    self->m_InstFlags &= ~INSTANCE_SOLID;
    // A type that takes part in collision events keeps its instances tracked.
    const uint32_t marks = OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED;
    // An instance without an object type counts as not tracked. Either mark alone is enough to
    // keep it.
    const bool tracked = self->m_pObject && (self->m_pObject->m_Flags & marks) != 0;
    // The global switch keeps every instance tracked whatever its type, so removal needs both
    // conditions to fail.
    if (!tracked && !g_fast_collision_add_all_objects) CollisionRemove(self);
    return true;
}

bool SV_Depth(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    // Depth is handed over in double precision, yet the getter reads the float field, so a value
    // such as 0.1 need not read back exactly equal.
    self->SetDepth(BuiltIn_Number(value));
    return true;
}

// Reads -1 in three cases: the instance is not flagged as on a layer, its layer id is not found in
// the running room, or the layer is a dynamic one.
bool GV_Layer(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    int32_t layerId = -1;
    if (self->m_InstFlags & INSTANCE_ON_LAYER)
    {
        const CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, self->m_LayerID);
        if (layer && !layer->m_dynamic) layerId = layer->m_id;
    }
    SetReal(result, layerId);
    return true;
}

bool SV_Layer(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    // Removal comes before the new id is stored, so the layer manager still sees the instance with
    // its old m_LayerID.
    CLayerManager::RemoveInstance(Run_Room, self);
    self->m_LayerID = TruncToInt32(BuiltIn_Number(value));
    // An id that names no layer is not an error: the instance is added nowhere, m_LayerID keeps
    // the requested number, and the getter then reads -1 because its lookup fails too. A fraction
    // is cut, so 7.9 asks for layer 7.
    if (CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, self->m_LayerID))
        CLayerManager::AddInstanceToLayer(Run_Room, layer, self);
    return true;
}

// The result gets the owning sequence's pointer itself, not a copy of the object, and undefined
// when the instance has no owner. Payload and kind must change together, as the kind decides how
// the payload is read.
bool GV_SequenceInstance(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    result->flags = 0;
    if (self->m_pOwningSequence)
    {
        result->pObj = self->m_pOwningSequence;
        result->kind = VALUE_OBJECT;
    }
    else
    {
        SetUndefined(result);
    }
    return true;
}

// The setter column shows which fields carry derived state: SetField rows are bare stores, while
// the four speed and direction rows go through instance methods. Switching one of those to
// SetField would leave its partners stale. As ids are row indices, the order here must stay as it
// is.
constexpr BuiltinVariableRow kRows[] = {
    {"x", BuiltIn_GetInstanceFloat<&CInstance::m_x>, SV_X},
    {"y", BuiltIn_GetInstanceFloat<&CInstance::m_y>, SV_Y},
    {"xprevious", BuiltIn_GetInstanceFloat<&CInstance::m_xprevious>, SetField<&CInstance::m_xprevious>},
    {"yprevious", BuiltIn_GetInstanceFloat<&CInstance::m_yprevious>, SetField<&CInstance::m_yprevious>},
    {"xstart", BuiltIn_GetInstanceFloat<&CInstance::m_xstart>, SetField<&CInstance::m_xstart>},
    {"ystart", BuiltIn_GetInstanceFloat<&CInstance::m_ystart>, SetField<&CInstance::m_ystart>},
    {"hspeed", BuiltIn_GetInstanceFloat<&CInstance::m_hspeed>,
     BuiltIn_SetInstanceThrough<&CInstance::SetHspeed>},
    {"vspeed", BuiltIn_GetInstanceFloat<&CInstance::m_vspeed>,
     BuiltIn_SetInstanceThrough<&CInstance::SetVspeed>},
    {"direction", BuiltIn_GetInstanceFloat<&CInstance::m_direction>,
     BuiltIn_SetInstanceThrough<&CInstance::SetDirection>},
    {"speed", BuiltIn_GetInstanceFloat<&CInstance::m_speed>,
     BuiltIn_SetInstanceThrough<&CInstance::SetSpeed>},
    {"friction", BuiltIn_GetInstanceFloat<&CInstance::m_friction>, SetField<&CInstance::m_friction>},
    {"gravity", BuiltIn_GetInstanceFloat<&CInstance::m_gravity>, SetField<&CInstance::m_gravity>},
    {"gravity_direction", BuiltIn_GetInstanceFloat<&CInstance::m_gravitydir>,
     SetField<&CInstance::m_gravitydir>},
    {"in_collision_tree", BuiltIn_GetInstanceFlag<INSTANCE_IN_COLLISION_TREE>, nullptr},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", BuiltIn_GetInstanceFlag<INSTANCE_SOLID>, SV_Solid},
    {"visible", BuiltIn_GetInstanceFlag<INSTANCE_VISIBLE>, SetFlag<INSTANCE_VISIBLE>},
    {"persistent", BuiltIn_GetInstanceFlag<INSTANCE_PERSISTENT>, SetFlag<INSTANCE_PERSISTENT>},
    {"depth", BuiltIn_GetInstanceFloat<&CInstance::m_depth>, SV_Depth},
    {"layer", GV_Layer, SV_Layer},
    {"in_sequence", BuiltIn_GetInstanceFlag<INSTANCE_IN_SEQUENCE>, nullptr},
    {"sequence_instance", GV_SequenceInstance, nullptr},
};
} // namespace

// The rows are private to this file; start-up reaches them only through this pointer and count.
constinit const BuiltinVariableFamily g_InstanceVariables = {kRows, int32_t(std::size(kRows))};
