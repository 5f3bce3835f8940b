#include "Files/Code/CodeBlock.h"

#include "Files/Code/RValue.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectBase.h"

void QXSetInstance(RValue* value)
{
    const uint32_t slots = g_nInstanceVariables > 0 ? uint32_t(g_nInstanceVariables) : 0;
    value->pObj = QXObjectBase::Alloc(slots, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    value->kind = VALUE_OBJECT;
}
