/*
 * Reads, writes, defines and deletes the properties of script objects and builds property
 * descriptors. A read walks the prototype chain in ReadOnChain, asking each level's get-own
 * routine until one answers with something other than unset. A write first passes JS_CanPut, then
 * goes to an element routine, a setter or the define-own routine found on the chain. Values handed
 * back are mostly views, bitwise copies with no reference of their own, while StoreCopy makes the
 * counted copies that properties keep. StoreCopy takes its write barrier against the context-stack
 * top, so the owner is pushed with ContextStackScope before it is called.
 */
#include "Files/Javascript/JS_Properties.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"

namespace
{
// A prototype chain longer than this is a cycle.
constexpr int kMaxChainDepth = 65536;

// Leaves the value unset without releasing it: the caller owns nothing there yet.
void SetUnset(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

// Undefined is a present value by this test, which is why the chain walk stops on it and
// JS_HasProperty answers true for it.
bool IsAbsent(const RValue* value)
{
    return KIND_RValue(value) == VALUE_UNSET;
}

// Absent, or holding undefined: what define-own and can-put treat as no property.
bool IsAbsentOrUndefined(const RValue* value)
{
    uint32_t kind = KIND_RValue(value);
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
}

// Classes are compared by text, not by pointer; an object without a class matches no name.
bool HasClass(const QXObjectBase* object, const char* name)
{
    return object->m_class && std::strcmp(object->m_class, name) == 0;
}

// These two classes keep digit names in the element store, so JS_DeleteProperty handles such names
// apart from the other properties.
bool IsIndexed(const QXObjectBase* object)
{
    return HasClass(object, "Array") || HasClass(object, "Arguments");
}

// The nearest routine up the chain wins, so an object without its own uses its prototype's. The
// default stands in when none is found, so callers can use the answer without a null test.
DefineOwnPropertyFn FindDefineRoutine(QXObjectBase* object)
{
    int depth = 0;
    // The depth limit ends the walk on a cyclic chain: after 65536 levels the loop gives up
    // instead of running on.
    for (QXObjectBase* level = object; level && depth < kMaxChainDepth; level = level->m_prototype, ++depth)
        if (level->m_defineOwnProperty) return level->m_defineOwnProperty;
    return JS_DefineOwnProperty_Internal;
}

// The element store of an indexed object (entry 1), or null.
QXObjectBase* ElementStore(QXObjectBase* object)
{
    // Passing false keeps a mere lookup from making entry 1 on an object that has no elements.
    RValue* entry = JS_OwnEntry(object, JS_ENTRY_ELEMENTS, false);
    if (!entry || KIND_RValue(entry) != VALUE_OBJECT) return nullptr;
    return entry->pObj;
}

// Element `n` of a store: its slot, or its hash entry (made when `create`).
RValue* StoreElement(QXObjectBase* store, int32_t n, bool create)
{
    return JS_OwnEntry(store, n, create);
}

// The release of a property's old value, then a counted copy of `value` (write barrier against
// the context-stack top) with `flags`. `value` may be the entry itself.
void StoreCopy(RValue* entry, const RValue* value, uint32_t flags)
{
    // The copy is made before the old value is released. If `value` is the entry itself, releasing
    // first could drop the last reference to what is about to be stored.
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, value);
    FREE_RValue(entry);
    *entry = copy;
    // Set after the assignment above, which has overwritten the entry's flags with those of the
    // copy.
    entry->flags = flags;
}

// The accessor object an accessor value holds; the value must be one.
RValue* AccessorEntry(const RValue* accessor, int entry)
{
    // The pointer is used untested, so callers check JS_IsAccessorValue first. Only the hash is
    // searched, since an accessor object has no slot array; an entry that was not made gives null.
    QXObjectBase* object = accessor->pObj;
    if (!object->m_propertyHash) return nullptr;
    RValue** cell = object->m_propertyHash->Find(entry);
    return cell ? *cell : nullptr;
}

// True when the entry holds a function (undefined, unset and an empty accessor kind do not).
CScriptRef* EntryFunction(const RValue* entry)
{
    if (!entry) return nullptr;
    uint32_t kind = KIND_RValue(entry);
    // F_JS_ToPropertyDescriptor stores an undefined getter or setter with kind VALUE_ACCESSOR and
    // a null pointer, so the kind alone does not prove that there is a function.
    if ((kind != VALUE_ACCESSOR && kind != VALUE_OBJECT) || !entry->pObj) return nullptr;
    // This type check is what makes the static cast below valid.
    if (entry->pObj->m_objectType != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(entry->pObj);
}

// Calls an accessor function with `self` and the given arguments; `result` receives its value.
void CallAccessorFunction(CScriptRef* function, QXObjectBase* self, RValue* result, int argc, RValue* args)
{
    // A built-in passes its gate there, as on every other path.
    if (function->m_script || function->m_routine)
    {
        Call_ScriptRef(self, self, result, function, argc, args);
        return;
    }
    // One routine pointer serves both directions: a getter call has argc 0 and hands over `result`
    // to be filled, a setter call has argc 1 and hands over args[0] to be read. With argc 0 `args`
    // is null and must not be indexed.
    if (function->m_builtinVariable)
        function->m_builtinVariable(AsInstance(self), 0, argc > 0 ? &args[0] : result);
}

// Walks the chain from `object` as JS_GetProperty does.
void ReadOnChain(QXObjectBase* object, RValue* result, const char* name)
{
    SetUnset(result);
    int depth = 0;
    for (QXObjectBase* level = object; level && depth < kMaxChainDepth; level = level->m_prototype, ++depth)
    {
        // A level without a routine borrows the nearest one above it, but the routine still runs
        // on this level, so the levels are asked in order, each for its own properties.
        GetOwnPropertyFn routine = JS_FindGetOwnRoutine(level);
        if (!routine) return;
        routine(level, result, name);
        // An own property that holds undefined ends the walk here and so hides a property of the
        // same name further up.
        if (!IsAbsent(result)) return;
    }
    SetUnset(result);
}

bool SameText(const RValue* x, const RValue* y)
{
    // A string value may have no text buffer; it then compares as the empty text, since strcmp
    // must not be given null.
    const char* a = RValue_Text(x);
    const char* b = RValue_Text(y);
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}
} // namespace

// Leading zeros are accepted, so "007" names element 7. `*number` is written only on success, and
// callers must not read it after a false answer.
bool JS_IsElementName(const char* name, int64_t* number)
{
    if (!name) name = "";
    int64_t value = 0;
    for (const char* c = name; *c; ++c)
    {
        if (*c < '0' || *c > '9') return false;
        int digit = *c - '0';
        // The test runs before the multiplication so that the sum cannot overflow. With
        // 922337203685477580 read so far, a 7 gives exactly INT64_MAX, while an 8 makes the bound
        // 922337203685477579 and saturates. A saturated value stays saturated for the digits that
        // follow.
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    }
    *number = value;
    return true;
}

GetOwnPropertyFn JS_FindGetOwnRoutine(QXObjectBase* object)
{
    int depth = 0;
    for (QXObjectBase* level = object; level && depth < kMaxChainDepth; level = level->m_prototype, ++depth)
        if (level->m_getOwnProperty) return level->m_getOwnProperty;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Default and indexed routines

void JS_DefaultGetOwnProperty(QXObjectBase* object, RValue* result, const char* name)
{
    SetUnset(result);
    if (!object->m_propertyHash) return;
    int32_t id = Code_Variable_FindAlloc_Slot_From_Name(object, name);
    RValue** cell = object->m_propertyHash->Find(id);
    // A bitwise copy that takes no reference, so the caller must not release it nor use it after
    // the property has changed.
    if (cell) *result = **cell;
}

void JS_Argument_Get(QXObjectBase* object, RValue* result, const char* name)
{
    int64_t n;
    if (JS_IsElementName(name, &n))
    {
        QXObjectBase* store = ElementStore(object);
        // Compared in 64 bits, so a name such as "4294967296" fails the test instead of wrapping
        // round to element 0. Digit names past the count are looked up as ordinary properties
        // below.
        if (store && n < int64_t(store->m_slotCount))
        {
            // A view, as every get-own result.
            RValue* element = StoreElement(store, int32_t(n), false);
            // A hole below the count reads as undefined, not unset, so a chain walk ends here and
            // does not go on to the prototype.
            if (element)
                *result = *element;
            else
                SetUndefined(result);
            return;
        }
    }
    JS_DefaultGetOwnProperty(object, result, name);
}

void JS_Argument_Put(QXObjectBase* object, RValue* value, const char* name)
{
    int64_t n;
    QXObjectBase* store = ElementStore(object);
    ContextStackScope objectScope(object);
    // Unlike the read, a write is not bound by the store's count: a missing element is made. Only
    // a number too large for a 32-bit id falls through to the define routine.
    if (store && JS_IsElementName(name, &n) && n <= INT32_MAX)
    {
        // The element belongs to the store, so the store must be the context-stack top when
        // StoreCopy applies its write barrier.
        ContextStackScope storeScope(store);
        StoreCopy(StoreElement(store, int32_t(n), true), value, value->flags);
        return;
    }
    FindDefineRoutine(object)(object, name, value, false);
}

void JS_DeleteProperty(QXObjectBase* object, RValue* result, const char* name, bool strict)
{
    int64_t n;
    // JS_IsElementName accepts the empty name as 0, so without the test of `*name` deleting ""
    // would delete element 0.
    if (name && *name && IsIndexed(object) && JS_IsElementName(name, &n))
    {
        QXObjectBase* store = ElementStore(object);
        bool deleted = false;
        if (store && n < int64_t(store->m_slotCount))
        {
            // The element is released in its place and nothing is moved down, so the elements
            // after it keep their numbers.
            RValue* element = StoreElement(store, int32_t(n), true);
            FREE_RValue(element);
            deleted = true;
        }
        FREE_RValue(result);
        SetBool(result, deleted);
        return;
    }

    bool deleted = true;
    // A negative id means the name is not known as a variable, so there is nothing to delete and
    // the answer stays true.
    int32_t id = Code_Variable_Find_Slot_From_Name(object, name);
    RValue* entry = id >= 0 ? JS_OwnEntry(object, id, false) : nullptr;
    if (entry && !IsAbsent(entry))
    {
        if (entry->flags & VALUE_FLAG_CONFIGURABLE)
        {
            RELEASE_RValue(entry);
            // The entry itself stays where it is and is only marked unset, which the lookups here
            // take for absent.
            SetUnset(entry);
        }
        else
        {
            if (strict)
                JSThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
            deleted = false;
        }
    }
    FREE_RValue(result);
    SetBool(result, deleted);
}

int JS_DefineOwnProperty_Internal(QXObjectBase* object, const char* name, RValue* descriptor,
                                  bool throwOnReject)
{
    const int reject = throwOnReject ? JS_DEFINE_REJECTED_THROW : JS_DEFINE_REJECTED;
    // Makes the object the context-stack top, against which both StoreCopy calls below apply their
    // write barrier.
    ContextStackScope scope(object);

    RValue current;
    JS_GetOwnProperty(object, &current, name);
    if (IsAbsentOrUndefined(&current))
    {
        if (!object->IsExtensible()) return reject;
        int32_t id = Code_Variable_FindAlloc_Slot_From_Name(object, name);
        if (id < 0) return JS_DEFINE_DONE;
        StoreCopy(JS_OwnEntry(object, id, true), descriptor, descriptor->flags);
        return JS_DEFINE_DONE;
    }
    if (JS_IsGenericDescriptor(descriptor)) return JS_DEFINE_DONE;
    // Repeating a definition exactly is accepted even on a locked property, because this test
    // comes before the attribute checks.
    if (JS_SameValue(&current, descriptor) && current.flags == descriptor->flags) return JS_DEFINE_DONE;

    uint32_t currentFlags = current.flags;
    uint32_t wanted = descriptor->flags;
    bool configurable = currentFlags & VALUE_FLAG_CONFIGURABLE;
    if (!configurable)
    {
        // A property that is not configurable can gain neither the configurable nor the enumerable
        // attribute.
        if (wanted & VALUE_FLAG_CONFIGURABLE) return reject;
        if (!(currentFlags & VALUE_FLAG_ENUMERABLE) && (wanted & VALUE_FLAG_ENUMERABLE)) return reject;
    }

    uint32_t newFlags = wanted;
    bool currentAccessor = JS_IsAccessorDescriptor(&current);
    bool wantedAccessor = JS_IsAccessorDescriptor(descriptor);
    if (currentAccessor != wantedAccessor)
    {
        if (!configurable) return reject;
        constexpr uint32_t kKept = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE;
        // On a change between data and accessor, enumerable and configurable survive only when
        // both sides have them; writable comes from the descriptor alone. An enumerable,
        // configurable property redefined as enumerable and writable ends up enumerable and
        // writable.
        newFlags = (wanted & ~kKept) | (wanted & currentFlags & kKept);
    }
    else if (currentAccessor)
    {
        QXError("these are both accessors i guess??");
        return reject;
    }
    else if (!configurable && !(currentFlags & VALUE_FLAG_WRITABLE))
    {
        // A locked read-only value can neither become writable again nor take another value: one
        // holding 3 refuses a descriptor holding 4.
        if (wanted & VALUE_FLAG_WRITABLE) return reject;
        if (!JS_SameValue(&current, descriptor)) return reject;
    }

    // The get-own routine can answer for a name that has no variable id, such as an argument
    // number served from the element store. The property is then added by name.
    int32_t id = Code_Variable_Find_Slot_From_Name(object, name);
    if (id < 0)
    {
        object->Add(name, *descriptor, newFlags);
        return JS_DEFINE_DONE;
    }
    StoreCopy(JS_OwnEntry(object, id, true), descriptor, newFlags);
    return JS_DEFINE_DONE;
}

// ---------------------------------------------------------------------------------------------
// Generic operations

void JS_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name)
{
    GetOwnPropertyFn routine = JS_FindGetOwnRoutine(object);
    if (!routine)
    {
        SetUnset(result);
        return;
    }
    routine(object, result, name);
}

void JS_GetProperty(QXObjectBase* object, RValue* result, const char* name)
{
    // Getters are not run here: an accessor property comes back as the accessor value itself.
    ReadOnChain(object, result, name);
}

bool JS_HasProperty(QXObjectBase* object, const char* name)
{
    RValue found;
    ReadOnChain(object, &found, name);
    return !IsAbsent(&found);
}

void JS_Object_GetOwned(QXObjectBase* object, RValue* result, const char* name, bool* owned)
{
    *owned = false;
    ReadOnChain(object, result, name);
    if (!JS_IsAccessorValue(result)) return;
    // The accessor is copied out first because `result` is about to receive the getter's value in
    // its place.
    RValue accessor = *result;
    SetUndefined(result);
    RValue* getter = AccessorEntry(&accessor, JS_ACCESSOR_GETTER);
    if (!getter || IsAbsentOrUndefined(getter)) return;
    *owned = true;
    // The accessor may have been found on a prototype, but the getter still runs on the object the
    // read began with.
    Call_Accessor_Get(object, result, &accessor);
}

void F_JS_Object_Get(QXObjectBase* object, RValue* result, const char* name)
{
    bool owned;
    JS_Object_GetOwned(object, result, name, &owned);
}

JS_PropertyRead::JS_PropertyRead(QXObjectBase* object, const char* name)
{
    JS_Object_GetOwned(object, &v, name, &owned);
}

JS_PropertyRead::~JS_PropertyRead()
{
    // A view must not be released: its reference belongs to the property, which would be left
    // holding a dead value.
    if (owned) FREE_RValue(&v);
}

bool JS_CanPut(QXObjectBase* object, const char* name)
{
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (!IsAbsentOrUndefined(&own))
    {
        if (JS_IsAccessorValue(&own))
        {
            RValue* setter = AccessorEntry(&own, JS_ACCESSOR_SETTER);
            return setter && !IsAbsentOrUndefined(setter);
        }
        // For an own data property the writable bit alone decides; extensibility matters only when
        // a new property would have to be made.
        return (own.flags & VALUE_FLAG_WRITABLE) != 0;
    }
    if (!object->m_prototype) return object->IsExtensible();
    RValue found;
    ReadOnChain(object, &found, name);
    if (IsAbsentOrUndefined(&found) || JS_IsAccessorValue(&found)) return object->IsExtensible();
    // A read-only data property on a prototype blocks the write, although the write itself would
    // go to the object and leave the prototype alone.
    return (found.flags & VALUE_FLAG_WRITABLE) != 0;
}

void JS_Object_Put(QXObjectBase* object, RValue* value, const char* name, bool throwOnReject)
{
    if (!JS_CanPut(object, name))
    {
        if (throwOnReject) JSThrowTypeError("NoMessage");
        return;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (!IsAbsent(&own) && !JS_IsAccessorValue(&own))
    {
        RValue stored = *value; // a view carrying the property's attributes
        // Keeps the property's attributes through the write; the flags that `value` arrives with
        // would replace them otherwise.
        stored.flags = own.flags;
        // These two classes need their own put routines because their digit names live in the
        // element store.
        if (HasClass(object, "Array"))
            JS_Array_Put(object, &stored, name);
        else if (HasClass(object, "Arguments"))
            JS_Argument_Put(object, &stored, name);
        else
            FindDefineRoutine(object)(object, name, &stored, throwOnReject);
        return;
    }
    RValue found;
    // Reached when the own property is absent or an accessor. The walk starts at the object again,
    // so an own setter is found before an inherited one.
    ReadOnChain(object, &found, name);
    if (JS_IsAccessorValue(&found))
    {
        Call_Accessor_Set(object, value, &found);
        return;
    }
    RValue stored = *value;
    // A property created by plain assignment starts with all three attributes, unlike one from a
    // descriptor, where a missing attribute is off.
    stored.flags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    FindDefineRoutine(object)(object, name, &stored, throwOnReject);
}

bool JS_Object_Delete(QXObjectBase* object, const char* name, bool throwOnReject)
{
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (IsAbsentOrUndefined(&own) || (own.flags & VALUE_FLAG_CONFIGURABLE)) return true;
    if (throwOnReject) JSThrowTypeError("NoMessage");
    return false;
}

int JS_DefineOwnProperty(QXObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject)
{
    return FindDefineRoutine(object)(object, name, descriptor, throwOnReject);
}

int JS_DefineOwnPropertyRV(QXObjectBase* object, const RValue* name, RValue* descriptor, bool throwOnReject)
{
    const char* text = KIND_RValue(name) == VALUE_STRING ? RValue_Text(name) : nullptr;
    return JS_DefineOwnProperty(object, text ? text : "", descriptor, throwOnReject);
}

// ---------------------------------------------------------------------------------------------
// Accessors

void Call_Accessor_Get(QXObjectBase* self, RValue* result, const RValue* accessor)
{
    if (!JS_IsAccessorValue(accessor)) return;
    // `result` is released before the getter is looked up, so it must hold a valid value on entry.
    FREE_RValue(result);
    CScriptRef* getter = EntryFunction(AccessorEntry(accessor, JS_ACCESSOR_GETTER));
    if (getter) CallAccessorFunction(getter, self, result, 0, nullptr);
}

void Call_Accessor_Set(QXObjectBase* self, RValue* value, const RValue* accessor)
{
    if (!JS_IsAccessorValue(accessor)) return;
    RValue* entry = AccessorEntry(accessor, JS_ACCESSOR_SETTER);
    if (!entry || IsAbsent(entry)) return;
    CScriptRef* setter = EntryFunction(entry);
    if (!setter) return;
    RValue discarded;
    // Given a defined value up front because it is released below even if the setter writes
    // nothing to it.
    SetUndefined(&discarded);
    try
    {
        CallAccessorFunction(setter, self, &discarded, 1, value);
    }
    catch (...)
    {
        // The setter may have left a value before it threw; it is released here and the exception
        // goes on to the caller.
        FREE_RValue(&discarded);
        throw;
    }
    FREE_RValue(&discarded);
}

QXObjectBase* JS_NewAccessor()
{
    QXObjectBase* accessor = QXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    // The entries are reached by number through AccessorEntry, so the accessor needs no routines
    // for access by name.
    accessor->m_getOwnProperty = nullptr;
    accessor->m_deleteProperty = nullptr;
    accessor->m_defineOwnProperty = nullptr;
    return accessor;
}

bool JS_IsAccessorValue(const RValue* value)
{
    return KIND_RValue(value) == VALUE_OBJECT && value->pObj &&
           value->pObj->m_objectType == OBJECT_KIND_ACCESSOR;
}

QXObjectBase* JS_NewPlainObject()
{
    QXObjectBase* object =
        QXObjectBase::Alloc(uint32_t(g_nInstanceVariables), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->m_prototype = g_QXJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(object, object->m_prototype);
    object->m_class = "Object";
    // Without this flag JS_DefineOwnProperty_Internal would reject the first property defined on
    // the object.
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = JS_DeleteProperty;
    object->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    return object;
}

RValue* JS_OwnEntry(QXObjectBase* object, int32_t id, bool create)
{
    // The slot array is asked first, so an id it holds gets no second entry in the hash.
    if (RValue* slot = object->SlotFor(id)) return slot;
    if (create) return object->InternalGetQXVar(id);
    if (!object->m_propertyHash) return nullptr;
    RValue** cell = object->m_propertyHash->Find(id);
    return cell ? *cell : nullptr;
}

void JS_SetEntryObject(QXObjectBase* object, int32_t id, QXObjectBase* child, uint32_t flags)
{
    RValue* entry = JS_OwnEntry(object, id, true);
    // The old value must go before the fields below are overwritten, or its reference would be
    // lost.
    FREE_RValue(entry);
    entry->pObj = child;
    entry->flags = flags;
    entry->kind = VALUE_OBJECT;
    if (child && g_fGarbageCollection) DeterminePotentialRoot(object, child);
}

// ---------------------------------------------------------------------------------------------
// Descriptors

bool JS_IsDataDescriptor(const RValue* descriptor)
{
    if (IsAbsent(descriptor)) return false;
    return !JS_IsAccessorValue(descriptor);
}

bool JS_IsAccessorDescriptor(const RValue* descriptor)
{
    return JS_IsAccessorValue(descriptor);
}

bool JS_IsGenericDescriptor(const RValue* descriptor)
{
    return IsAbsent(descriptor);
}

bool JS_SameValue(const RValue* x, const RValue* y)
{
    uint32_t kind = KIND_RValue(x);
    // Kinds are not converted: a real 1 and an int32 1 are different values here.
    if (kind != KIND_RValue(y)) return false;
    switch (kind)
    {
    case VALUE_REAL:
        if (std::isnan(x->val) && std::isnan(y->val)) return true;
        return x->val == y->val;
    case VALUE_INT32:
        return x->v32 == y->v32;
    case VALUE_INT64:
        return x->v64 == y->v64;
    case VALUE_STRING:
        return SameText(x, y);
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return x->pObj == y->pObj;
    default:
        return false;
    }
}

int F_JS_ToPropertyDescriptor(RValue* descriptor, const RValue* object)
{
    FREE_RValue(descriptor);
    SetUnset(descriptor);
    if (KIND_RValue(object) != VALUE_OBJECT || !object->pObj) return 1;
    QXObjectBase* source = object->pObj;

    RValue built;
    SetUndefined(&built);
    bool isData = false;
    QXObjectBase* accessor = nullptr;
    RValue field;

    ReadOnChain(source, &field, "value");
    if (!IsAbsent(&field))
    {
        // `field` is only a view of the source's property; the descriptor outlives this read and
        // needs a reference of its own.
        COPY_RValue(&built, &field);
        built.flags = 0;
        isData = true;
    }
    struct Attribute
    {
        const char* name;
        uint32_t bit;
    };
    static const Attribute kAttributes[] = {
        {"enumerable", VALUE_FLAG_ENUMERABLE},
        {"configurable", VALUE_FLAG_CONFIGURABLE},
        {"writable", VALUE_FLAG_WRITABLE},
    };
    for (const Attribute& attribute : kAttributes)
    {
        ReadOnChain(source, &field, attribute.name);
        // A missing attribute leaves its bit clear, so it defaults to false.
        if (IsAbsent(&field)) continue;
        if (JS_ToBoolean(&field)) built.flags |= attribute.bit;
        // The mere presence of "writable", even as false, makes this a data descriptor and rules
        // out "get" and "set" below.
        if (attribute.bit == VALUE_FLAG_WRITABLE) isData = true;
    }
    // The order matters: the index is used as the accessor entry number, 0 for the getter and 1
    // for the setter.
    static const char* const kFunctions[] = {"get", "set"};
    for (int entry = 0; entry < 2; ++entry)
    {
        ReadOnChain(source, &field, kFunctions[entry]);
        if (IsAbsent(&field)) continue;
        bool undefined = KIND_RValue(&field) == VALUE_UNDEFINED;
        if ((!undefined && !JS_IsCallable(&field)) || isData)
        {
            FREE_RValue(&built);
            SetUnset(&built);
            return 1;
        }
        if (!accessor)
        {
            accessor = JS_NewAccessor();
            // The attribute bits gathered above must survive the change to an object value.
            // `built` still holds plain undefined here, since a "value" field would have been
            // refused, so nothing needs releasing.
            uint32_t flags = built.flags;
            built.pObj = accessor;
            built.flags = flags;
            built.kind = VALUE_OBJECT;
        }
        RValue* cell = accessor->InternalGetQXVar(entry);
        cell->ptr = undefined ? nullptr : field.pObj;
        cell->flags = 0;
        cell->kind = VALUE_ACCESSOR;
        if (!undefined) DeterminePotentialRoot(accessor, field.pObj);
    }
    *descriptor = built;
    return 0;
}

void F_JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor)
{
    // Released before the descriptor is read, so `result` and `descriptor` must not be the same
    // value.
    FREE_RValue(result);
    if (IsAbsentOrUndefined(descriptor))
    {
        SetUndefined(result);
        return;
    }
    QXObjectBase* object = JS_NewPlainObject();
    result->pObj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;

    constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    DefineOwnPropertyFn define = FindDefineRoutine(object);
    RValue field;
    if (JS_IsAccessorDescriptor(descriptor))
    {
        static const char* const kFunctions[] = {"get", "set"};
        for (int entry = 0; entry < 2; ++entry)
        {
            CScriptRef* function = EntryFunction(AccessorEntry(descriptor, entry));
            field.pObj = function;
            field.flags = kAll;
            field.kind = VALUE_OBJECT;
            define(object, kFunctions[entry], &field, false);
        }
    }
    else
    {
        // A view is enough, because the define routine stores a counted copy; `field` can then be
        // reused without a release.
        field = *descriptor;
        field.flags = kAll;
        define(object, "value", &field, false);
        SetBool(&field, descriptor->flags & VALUE_FLAG_WRITABLE);
        field.flags = kAll;
        define(object, "writable", &field, false);
    }
    SetBool(&field, descriptor->flags & VALUE_FLAG_ENUMERABLE);
    field.flags = kAll;
    define(object, "enumerable", &field, false);
    SetBool(&field, descriptor->flags & VALUE_FLAG_CONFIGURABLE);
    field.flags = kAll;
    define(object, "configurable", &field, false);
}
