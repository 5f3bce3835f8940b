// Built-in variables of how an instance looks and animates (sprite, image, mask), its sprite
// measures scaled to it, its bounding box, the path it follows and the timeline it runs. Every
// accessor ignores the array index; getters overwrite the result without releasing it. Setters
// go through the instance's setters where those keep the box, the collision tracking or the
// plain-drawing flag in step. Without an instance an accessor does nothing and answers false.
#include <iterator>

#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_InstanceFields.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Bounding box: recomputed first when out of date.

template <int32_t tagQXRECT::*Edge> bool GetBoxEdge(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    if (self->m_InstFlags & INSTANCE_BBOX_DIRTY) self->Compute_BoundingBox(true);
    SetReal(result, self->m_bbox.*Edge);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sprite and image

bool GV_SpriteIndex(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->m_SpriteIndex);
    return true;
}

// The index is truncated (2.9 selects sprite 2).
bool SV_SpriteIndex(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->SetSpriteIndex(INT32_RValue(value));
    return true;
}

bool GV_ImageIndex(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->GetImageIndex());
    return true;
}

bool SV_ImageIndex(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->SetImageIndexExt(BuiltIn_Float(value));
    return true;
}

bool GV_ImageSingle(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->m_ImageSpeed != 0 ? -1.0 : double(self->GetImageIndex()));
    return true;
}

// A number of 0 or more shows that frame and stops the animation; anything else (negative, not
// a number) runs it at speed 1.
bool SV_ImageSingle(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    const double number = BuiltIn_Number(value);
    if (number >= 0)
    {
        self->SetImageIndexExt(ToFloat(number));
        self->m_ImageSpeed = 0;
    }
    else
    {
        self->m_ImageSpeed = 1;
    }
    return true;
}

bool GV_ImageNumber(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->GetImageNumber());
    return true;
}

// A sprite measure times the instance's scale, in single precision; 0 without a sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetScaledMeasure(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    const CSprite* sprite = Sprite_Exists(self->m_SpriteIndex) ? Sprite_Data(self->m_SpriteIndex) : nullptr;
    SetReal(result, sprite ? float(sprite->*Measure) * (self->*Scale) : 0.0f);
    return true;
}

// Alpha changes neither the box nor the collision tracking.
bool SV_ImageAlpha(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->m_ImageAlpha = BuiltIn_Float(value);
    self->UpdatePlainDraw();
    return true;
}

bool GV_ImageBlend(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->m_ImageBlend);
    return true;
}

bool SV_ImageBlend(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->m_ImageBlend = QXGetUint32(value, 0);
    self->UpdatePlainDraw();
    return true;
}

bool SV_ImageSpeed(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->m_ImageSpeed = BuiltIn_Float(value);
    return true;
}

bool GV_MaskIndex(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->m_MaskIndex);
    return true;
}

// The index is rounded, halves to even (2.5 selects mask 2, 3.5 mask 4).
bool SV_MaskIndex(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->Set_MaskIndex(BuiltIn_RoundedFloat(value));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Path and timeline: the instance's record, made by the first write. Without one the getters
// read the defaults given per row.

template <typename T, T CInstancePathAndTimeline::*Field, int32_t Missing>
bool GetRecord(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    const CInstancePathAndTimeline* record = self->m_pPathAndTimeline;
    SetReal(result, record ? double(record->*Field) : double(Missing));
    return true;
}

template <float CInstancePathAndTimeline::*Field> bool SetRecordFloat(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->PathAndTimeline()->*Field = BuiltIn_Float(value);
    return true;
}

template <int32_t CInstancePathAndTimeline::*Field> bool SetRecordInt(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    self->PathAndTimeline()->*Field = BuiltIn_RoundedFloat(value);
    return true;
}

template <uint32_t Flag> bool SetFlag(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    if (BuiltIn_Flag(value))
        self->m_InstFlags |= Flag;
    else
        self->m_InstFlags &= ~Flag;
    return true;
}

using Record = CInstancePathAndTimeline;

template <float Record::*Field, int32_t Missing> constexpr BuiltinVariableRow FloatRow(const char* name)
{
    return {name, GetRecord<float, Field, Missing>, SetRecordFloat<Field>};
}

constexpr BuiltinVariableRow kRows[] = {
    {"bbox_left", GetBoxEdge<&tagQXRECT::left>, nullptr},
    {"bbox_right", GetBoxEdge<&tagQXRECT::right>, nullptr},
    {"bbox_top", GetBoxEdge<&tagQXRECT::top>, nullptr},
    {"bbox_bottom", GetBoxEdge<&tagQXRECT::bottom>, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_ImageIndex},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GetScaledMeasure<&CSprite::m_width, &CInstance::m_ImageScaleX>, nullptr},
    {"sprite_height", GetScaledMeasure<&CSprite::m_height, &CInstance::m_ImageScaleY>, nullptr},
    {"sprite_xoffset", GetScaledMeasure<&CSprite::m_xOrigin, &CInstance::m_ImageScaleX>, nullptr},
    {"sprite_yoffset", GetScaledMeasure<&CSprite::m_yOrigin, &CInstance::m_ImageScaleY>, nullptr},
    {"image_xscale", BuiltIn_GetInstanceFloat<&CInstance::m_ImageScaleX>,
     BuiltIn_SetInstanceThrough<&CInstance::SetImageScaleX>},
    {"image_yscale", BuiltIn_GetInstanceFloat<&CInstance::m_ImageScaleY>,
     BuiltIn_SetInstanceThrough<&CInstance::SetImageScaleY>},
    {"image_angle", BuiltIn_GetInstanceFloat<&CInstance::m_ImageAngle>,
     BuiltIn_SetInstanceThrough<&CInstance::SetImageAngle>},
    {"image_alpha", BuiltIn_GetInstanceFloat<&CInstance::m_ImageAlpha>, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", BuiltIn_GetInstanceFloat<&CInstance::m_ImageSpeed>, SV_ImageSpeed},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GetRecord<int32_t, &Record::m_pathIndex, -1>, nullptr},
    {"path_position", GetRecord<float, &Record::m_pathPosition, 0>,
     BuiltIn_SetInstanceThrough<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetRecord<float, &Record::m_pathPositionPrevious, 0>,
     BuiltIn_SetInstanceThrough<&CInstance::SetPathPositionPrevious>},
    FloatRow<&Record::m_pathSpeed, 0>("path_speed"),
    FloatRow<&Record::m_pathScale, 0>("path_scale"),
    FloatRow<&Record::m_pathOrientation, 0>("path_orientation"),
    {"path_endaction", GetRecord<int32_t, &Record::m_pathEndAction, 0>,
     SetRecordInt<&Record::m_pathEndAction>},
    {"timeline_index", GetRecord<int32_t, &Record::m_timelineIndex, -1>,
     SetRecordInt<&Record::m_timelineIndex>},
    FloatRow<&Record::m_timelinePosition, -1>("timeline_position"),
    FloatRow<&Record::m_timelineSpeed, -1>("timeline_speed"),
    {"timeline_running", BuiltIn_GetInstanceFlag<INSTANCE_TIMELINE_RUNNING>,
     SetFlag<INSTANCE_TIMELINE_RUNNING>},
    {"timeline_loop", BuiltIn_GetInstanceFlag<INSTANCE_TIMELINE_LOOP>, SetFlag<INSTANCE_TIMELINE_LOOP>},
};
} // namespace

constinit const BuiltinVariableFamily g_SpriteVariables = {kRows, int32_t(std::size(kRows))};
