/*
 * Supplies the shared steps from which the built-in objects are put together. A set-up routine
 * makes a prototype, fills it from a table of native functions, ties a constructor to it and
 * publishes that constructor on the global object; wrapper objects made later take their prototype
 * from the globals kept here. Properties are added while the receiving object is on the context
 * stack. Shutdown nulls the prototype pointers, so a new set-up has to run before they are used
 * again.
 */
#include "Files/Javascript/JS_Builtins.h"

#include <bit>
#include <cstring>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"

QXObjectBase* JS_Standard_Builtin_String_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Boolean_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Number_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Date_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_RegExp_Prototype = nullptr;
QXObjectBase* g_pVTObject = nullptr;
RValue s_JSObject = {{0}, 0, VALUE_UNDEFINED};
RValue s_JSundefined = {{0}, 0, VALUE_UNDEFINED};
RValue s_JSnan = {{0}, 0, VALUE_UNDEFINED};
RValue s_JSinfinity = {{0}, 0, VALUE_UNDEFINED};

double JS_NaN()
{
    // The sign bit is clear and all other bits are set, which makes a quiet NaN. Casting the bits
    // fixes the exact pattern, which arithmetic yielding NaN would not promise.
    return std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFFull));
}

void JS_SetObject(RValue& result, QXObjectBase* object)
{
    // The old content is released before the pointer is overwritten, since afterwards it could no
    // longer be reached.
    FREE_RValue(&result);
    result.pObj = object;
    result.kind = VALUE_OBJECT;
}

const RValue* JS_Argument(int argc, const RValue* args, int index)
{
    // Built once, on the first call, and shared by every missing argument, so callers must only
    // read it. With argc 1, index 0 gives args[0] and index 1 gives this value.
    static const RValue undefined = []
    {
        RValue value;
        SetUndefined(&value);
        return value;
    }();
    return args && index >= 0 && index < argc ? &args[index] : &undefined;
}

void JS_AddBuiltinRows(QXObjectBase* object, const JS_BuiltinRow* rows, size_t count)
{
    ContextStackScope context(object);
    for (size_t i = 0; i < count; ++i)
        object->Add(rows[i].name, JS_SetupFunction(rows[i].routine, rows[i].length, false), rows[i].flags);
}

QXObjectBase* JS_NewBuiltinPrototype(const char* className, QXObjectBase** global)
{
    QXObjectBase* prototype = JS_NewPlainObject();
    // Only the pointer is stored, so the name must outlive the object; a string literal does.
    prototype->m_class = className;
    // Scripts may replace a constructor's entry; the globals still name the prototype.
    AddGlobalObject(prototype);
    if (global) *global = prototype;
    return prototype;
}

CScriptRef* JS_NewBuiltinConstructor(BuiltinRoutine routine, int32_t length, BuiltinRoutine construct,
                                     QXObjectBase* prototype, uint32_t constructorFlags)
{
    CScriptRef* constructor = JS_SetupFunction(routine, length, false);
    constructor->m_construct = construct;
    // The link runs both ways: HasInstance and F_JSObjectConstructor find the prototype through
    // this entry of the constructor, and scripts get from the prototype back to the constructor
    // through "constructor".
    JS_SetEntryObject(constructor, JS_ENTRY_PROTOTYPE_HOLDER, prototype,
                      VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    ContextStackScope context(prototype);
    prototype->Add("constructor", constructor, constructorFlags);
    return constructor;
}

void JS_SetPrototype(QXObjectBase* object, QXObjectBase* prototype)
{
    object->m_prototype = prototype;
    // The collector is told of the new reference only while collection is switched on; a null
    // prototype adds no reference to report.
    if (prototype && g_fGarbageCollection) DeterminePotentialRoot(object, prototype);
}

bool JS_HasClass(const QXObjectBase* object, const char* className)
{
    // Compares the text, not the pointer, so equal names stored at different addresses match. An
    // object without a class name matches nothing.
    return object && object->m_class && std::strcmp(object->m_class, className) == 0;
}

bool JS_PrimitiveValue(QXObjectBase* object, RValue* view)
{
    // Marked unset first, so a null object or a missing property reads as "none". Old content is
    // not released here: pass a value that owns nothing.
    view->kind = VALUE_UNSET;
    if (object) JS_GetOwnProperty(object, view, "[[PrimitiveValue]]");
    return KIND_RValue(view) != VALUE_UNSET;
}

QXObjectBase* JS_NewWrapperObject(const char* className, QXObjectBase* prototype, const RValue& primitive)
{
    QXObjectBase* wrapper = JS_NewPlainObject();
    wrapper->m_class = className;
    JS_SetPrototype(wrapper, prototype);
    ContextStackScope context(wrapper);
    wrapper->Add("[[PrimitiveValue]]", primitive, 0);
    return wrapper;
}

void JS_NewArrayOf(RValue* result, int32_t count, uint32_t flags,
                   const std::function<void(int32_t index, RValue* element)>& element)
{
    if (count < 0) count = 0;
    F_JSNewArray_NoArguments(result, nullptr, nullptr, count);
    QXObjectBase* store = JS_ArrayElementStore(result->pObj);
    // Stops before any write if the store lacks room for all elements. A count of 0 needs no slots
    // and passes, leaving an empty array.
    if (!store || (count > 0 && (!store->m_slots || store->m_slotCapacity < uint32_t(count)))) return;
    ContextStackScope context(store);
    for (int32_t i = 0; i < count; ++i)
    {
        // This pointer is held across the call to `element`, so that callback must not make the
        // store reallocate its slots.
        RValue* slot = &store->m_slots[i];
        FREE_RValue(slot);
        element(i, slot);
        // Set after the callback, because writing the element may change the flags as well.
        slot->flags = flags;
        // Counted as it is written, so a collection while a later element is made sees it.
        store->m_slotCount = uint32_t(i + 1);
    }
}

void JS_AddGlobal(const char* name, QXObjectBase* object, uint32_t flags)
{
    if (!g_pGlobal) return;
    ContextStackScope context(g_pGlobal);
    g_pGlobal->Add(name, object, flags);
}

void JS_ClearBuiltinGlobals()
{
    for (QXObjectBase** global :
         {&JS_Standard_Builtin_Array_Prototype, &JS_Standard_Builtin_String_Prototype,
          &JS_Standard_Builtin_Boolean_Prototype, &JS_Standard_Builtin_Number_Prototype,
          &JS_Standard_Builtin_Date_Prototype, &JS_Standard_Builtin_RegExp_Prototype,
          &JS_Standard_Builtin_Error_Prototype, &JS_Standard_Builtin_EvalError_Prototype,
          &JS_Standard_Builtin_RangeError_Prototype, &JS_Standard_Builtin_ReferenceError_Prototype,
          &JS_Standard_Builtin_SyntaxError_Prototype, &JS_Standard_Builtin_TypeError_Prototype,
          &JS_Standard_Builtin_URIError_Prototype, &g_pVTObject})
        *global = nullptr;
    // Overwritten without a release, as the object it names is freed with the others.
    SetUndefined(&s_JSObject);
}
