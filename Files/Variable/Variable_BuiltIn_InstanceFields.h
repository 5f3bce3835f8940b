#pragma once
// Accessor shapes the instance families share: a float field read back in single precision, a
// flag of the flags word read as 1 or 0, and a float handed to one of the instance's setters.
// Without an instance they do nothing and answer false.
#include "Files/Instance/Instance_Class.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"

template <float CInstance::*Field> bool BuiltIn_GetInstanceFloat(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, self->*Field);
    return true;
}

template <uint32_t Flag> bool BuiltIn_GetInstanceFlag(CInstance* self, int32_t, RValue* result)
{
    if (!self) return false;
    SetReal(result, (self->m_InstFlags & Flag) ? 1 : 0);
    return true;
}

template <void (CInstance::*Setter)(float)>
bool BuiltIn_SetInstanceThrough(CInstance* self, int32_t, RValue* value)
{
    if (!self) return false;
    (self->*Setter)(BuiltIn_Float(value));
    return true;
}
