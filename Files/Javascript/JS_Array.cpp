#include "Files/Javascript/JS_Array.h"

#include <algorithm>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Properties.h"

QXObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr int kLiteralCapacity = 8;

void SetObject(RValue* value, QXObjectBase* object, uint32_t flags)
{
    value->pObj = object;
    value->flags = flags;
    value->kind = VALUE_OBJECT;
}

} // namespace

void F_JSNewArray_NoArguments(RValue* result, CInstance*, CInstance*, int capacity)
{
    QXObjectBase* array = JS_NewPlainObject();
    FREE_RValue(result);
    SetObject(result, array, 0);
    ContextStackScope context(array);
    array->m_prototype = JS_Standard_Builtin_Array_Prototype;
    if (array->m_prototype && g_fGarbageCollection) DeterminePotentialRoot(array, array->m_prototype);
    array->m_class = "Array";

    QXObjectBase* holder = JS_NewPlainObject();
    JS_SetEntryObject(array, JS_ENTRY_PROTOTYPE_HOLDER, holder, 0);
    holder->Add("constructor", array, kHidden);

    const uint32_t slots = capacity > 0 ? uint32_t(capacity) : 0;
    QXObjectBase* store = QXObjectBase::Alloc(slots, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    store->m_slotCount = 0;
    JS_SetEntryObject(array, JS_ENTRY_ELEMENTS, store, 0);
}

void F_JSNewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < 0 || !args) argc = 0;
    F_JSNewArray_NoArguments(&result, self, other, std::max(argc, kLiteralCapacity));
    RValue* storeEntry = JS_OwnEntry(result.pObj, JS_ENTRY_ELEMENTS, true);
    QXObjectBase* store = storeEntry->pObj;
    if (!store->m_slots || store->m_slotCapacity < uint32_t(argc)) return; // the heap could not make them
    ContextStackScope context(store);
    store->m_slotCount = uint32_t(argc);
    for (int i = 0; i < argc; ++i)
    {
        RValue* element = &store->m_slots[i];
        FREE_RValue(element);
        COPY_RValue(element, &args[i]);
        element->flags = kAll;
    }
}

void F_NewKSCArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (argc < 0 || !args) argc = 0;
    FREE_RValue(&result);
    result.pArray = ARRAY_RefAlloc();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    ContextStackScope context(AsObject(self));
    for (int i = 0; i < argc; ++i)
        SET_RValue_Array(&result, &args[i], i);
}
