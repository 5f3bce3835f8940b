#include "Files/Instance/ScriptRef.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"

namespace
{
void MakeUnset(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

// Replaces `target` (a value held by `owner`) by a copy of `value`, through the write barrier.
void StoreHeld(QXObjectBase* owner, RValue* target, const RValue& value)
{
    if (target == &value) return;
    RValue copy;
    copy.v64 = 0;
    {
        ContextStackScope context(owner);
        COPY_RValue(&copy, &value);
    }
    RELEASE_RValue(target);
    *target = copy;
}
} // namespace

CScriptRef::CScriptRef(uint32_t slotCount, int32_t defaultKind) : QXObjectBase(slotCount, defaultKind)
{
    m_objectType = OBJECT_KIND_SCRIPTREF;
    MakeUnset(&m_capturedValue);
    MakeUnset(&m_boundSelf);
    QXObjectBase_Register(this);
}

CScriptRef::~CScriptRef()
{
    // The references these values took are dropped with the reference itself.
    FREE_RValue(&m_capturedValue);
    FREE_RValue(&m_boundSelf);
}

void CScriptRef::SetBoundSelf(const RValue& value)
{
    StoreHeld(this, &m_boundSelf, value);
}

void CScriptRef::SetCapturedValue(const RValue& value)
{
    StoreHeld(this, &m_capturedValue, value);
}
