/*
 * Turns an object index into a name, never null, even for unnamed types.
 */
#include "Files/Object/ObjectNames.h"

#include "Files/Object/Object_Class.h"

const char* Object_Name(int32_t index)
{
    CObjectVT* type = Object_GetType(index);
    return type && type->m_pName ? type->m_pName : "<undefined>";
}
