#include "Files/Javascript/JS_Call.h"

#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/ScriptRef.h"

bool JS_IsCallable_Object(QXObjectBase* object)
{
    return object && object->m_objectType == OBJECT_KIND_SCRIPTREF;
}

bool JS_IsCallable(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_UNSET:
        return false;
    case VALUE_OBJECT:
        return JS_IsCallable_Object(value->pObj);
    default:
        QXError("unhandled type for JS_IsCallable %d", int(KIND_RValue(value)));
        return false;
    }
}

int Call_RValue(QXObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args)
{
    if (KIND_RValue(value) != VALUE_OBJECT || !JS_IsCallable_Object(value->pObj)) return 1;
    return Call_ScriptRef(self, self, result, static_cast<CScriptRef*>(value->pObj), argc, args);
}

int Call_ScriptRef(QXObjectBase* self, QXObjectBase* other, RValue* result, CScriptRef* reference, int argc,
                   RValue* args)
{
    if (KIND_RValue(&reference->m_boundSelf) == VALUE_OBJECT) self = reference->m_boundSelf.pObj;
    // A caller without a result gets the callee's result dropped here, also when it throws.
    struct Scratch
    {
        RValue value{};
        Scratch() { value.kind = VALUE_UNDEFINED; }
        ~Scratch() { FREE_RValue(&value); }
    } scratch;
    RValue& out = result ? *result : scratch.value;
    if (argc < 0 || !args) argc = 0;
    if (reference->m_routine)
    {
        ContextStackScope context(self);
        reference->m_routine(out, AsInstance(self), AsInstance(other), argc, args);
    }
    else if (reference->m_compiled)
    {
        ContextStackScope context(self);
        QXRValue* inlinePointers[16];
        std::vector<QXRValue*> heapPointers;
        QXRValue** pointers = inlinePointers;
        if (argc > 16)
        {
            heapPointers.resize(size_t(argc));
            pointers = heapPointers.data();
        }
        for (int i = 0; i < argc; ++i)
            pointers[i] = AsQXRValue(&args[i]);
        reference->m_compiled(AsInstance(self), AsInstance(other), AsQXRValue(out), argc, pointers);
    }
    return 0;
}
