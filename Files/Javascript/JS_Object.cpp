// The Object constructor and its statics, the Object prototype, and the struct text form.
#include "Files/Javascript/JS_Object.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Properties.h"

namespace
{
// Leaves out the enumerable flag, so the built-ins added with it do not turn up in Object.keys,
// while scripts may still overwrite or delete them.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// A zero mask asks for no attribute, so a listing made with it takes properties whatever their
// flags. Seal, freeze and getOwnPropertyNames depend on that.
constexpr uint32_t kEveryProperty = 0;
constexpr uint32_t kEnumerableOnly = VALUE_FLAG_ENUMERABLE;

void NewPlainObjectResult(RValue& result)
{
    JS_SetObject(result, JS_NewPlainObject());
}

// The result becomes a counted copy of argument 1.
void ReturnArgument(RValue& result, RValue* args)
{
    // When result and argument share storage, the value is already in place, and freeing result
    // first would release the very value about to be copied. Callers must know that args[0]
    // exists; they do, because a missing argument reads as undefined and never gets here.
    if (&result == &args[0]) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &args[0]);
}

// The object of argument 1 when it is an object value holding one; otherwise TypeError
// "NoMessage" and null.
QXObjectBase* ObjectArgument(int argc, RValue* args)
{
    const RValue* first = JS_Argument(argc, args, 0);
    // An object kind with a null pointer is refused too, so callers may use a non-null answer
    // without further checks. On null the error has already been raised and they just return,
    // leaving result as it was.
    if (KIND_RValue(first) == VALUE_OBJECT && first->pObj) return first->pObj;
    JSThrowTypeError("NoMessage");
    return nullptr;
}

// The own property of `name` as a counted copy, unset when absent.
void OwnPropertyCopy(QXObjectBase* object, const char* name, RValue* copy)
{
    // The view is a borrowed look at the property and is not released here; only the copy takes a
    // reference.
    RValue view;
    JS_GetOwnProperty(object, &view, name);
    // Set before the early return so that an absent property leaves a definite unset value in the
    // caller's copy.
    copy->kind = VALUE_UNSET;
    if (KIND_RValue(&view) == VALUE_UNSET) return;
    COPY_RValue(copy, &view);
}

// The names of the own-name listing (internal names excluded unless asked), in listing order.
std::vector<std::string> OwnNames(QXObjectBase* object, uint32_t mask, bool includeInternal = false)
{
    // The names are copied out before the caller acts on them, so a loop over the returned vector
    // is not disturbed when its body redefines properties or runs script code on the same object.
    std::vector<std::string> names;
    QXObject_PropertyNameIterator listing(object, mask, false, includeInternal, nullptr, 0);
    OwnedValue name;
    while (listing.Next(&name.v))
        names.emplace_back(RValue_Text(&name.v) ? RValue_Text(&name.v) : "");
    return names;
}

// Argument `index` converted to a property name; false when it cannot be (an exception in flight
// returns at once; a failed conversion raises `failure` unless it is null).
bool PropertyName(int argc, RValue* args, int index, std::string* name, const char* failure)
{
    OwnedValue text;
    const int status = F_JS_ToString(&text.v, JS_Argument(argc, args, index));
    // An exception is already on its way, so raising `failure` here would put a second error on
    // top of it.
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        if (failure) JSThrowTypeError(failure);
        return false;
    }
    *name = RValue_Text(&text.v) ? RValue_Text(&text.v) : "";
    return true;
}

// Runs the define-own routine of `object` (the first on its chain, else the default) with throw
// set; a rejection raises TypeError "NoMessage" and gives false.
bool DefineOrThrow(QXObjectBase* object, const char* name, RValue* descriptor)
{
    // Only the throwing rejection counts as failure; each other answer of the define routine is
    // taken as success.
    if (JS_DefineOwnProperty(object, name, descriptor, true) != JS_DEFINE_REJECTED_THROW) return true;
    JSThrowTypeError("NoMessage");
    return false;
}

// An Array of the own names with mask `mask`, each a string with attributes 7.
void NamesArray(RValue& result, QXObjectBase* object, uint32_t mask)
{
    const std::vector<std::string> names = OwnNames(object, mask);
    // The array is built in a holder of its own, and result is released only once it is complete.
    // For the names "a" and "b" the callback runs for 0 and 1 and gives a two-element array in
    // listing order.
    OwnedValue array;
    JS_NewArrayOf(&array.v, int32_t(names.size()), kAll,
                  [&](int32_t i, RValue* element) { QXCreateString(element, names[size_t(i)].c_str()); });
    FREE_RValue(&result);
    COPY_RValue(&result, &array.v);
}

// The pairs defineProperties collects before it defines anything.
struct DescriptorPair
{
    // The name is kept as a string of its own because the listing it came from is gone by the time
    // the second pass defines the property.
    std::string name;
    OwnedValue descriptor;
};

// False when an error was raised.
bool DefineProperties(QXObjectBase* object, const RValue* properties)
{
    // Only a non-null object leaves this switch. An object kind with a null pointer falls through
    // to the same TypeError as undefined and null, so the dereference below it always has a
    // target.
    switch (KIND_RValue(properties))
    {
    case VALUE_OBJECT:
        if (properties->pObj) break;
        [[fallthrough]];
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        JSThrowTypeError("NoMessage");
        return false;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        dbg_csol->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
        JSThrowTypeError("NoMessage");
        return false;
    case VALUE_STRING:
        dbg_csol->Output("should be converting this to a String but they don't exist yet\n");
        JSThrowTypeError("NoMessage");
        return false;
    default:
        QXError("unhandled type for F_JS_ToObject");
        return false;
    }
    QXObjectBase* source = properties->pObj;
    // Held through pointers, so growth of the vector moves pointers and never an OwnedValue, whose
    // reference must be released exactly once.
    std::vector<std::unique_ptr<DescriptorPair>> pairs;
    // First pass: read and convert every descriptor without touching `object`. If the third of
    // three descriptors is malformed, the function returns here and none of the three has been
    // defined. Only enumerable properties of the source take part.
    for (const std::string& name : OwnNames(source, kEnumerableOnly))
    {
        OwnedValue value;
        bool owned = false;
        JS_Object_GetOwned(source, &value.v, name.c_str(), &owned);
        // When the getter reports that the value is not owned, it is only borrowed, yet OwnedValue
        // will release it at the end of the iteration. Copying it over itself takes the reference
        // which that release gives back. The plain struct copy is needed so that source and
        // destination are not the same RValue.
        if (!owned && KIND_RValue(&value.v) != VALUE_UNSET)
        {
            RValue view = value.v;
            COPY_RValue(&value.v, &view);
        }
        if (KIND_RValue(&value.v) == VALUE_UNSET) continue;
        auto pair = std::make_unique<DescriptorPair>();
        pair->name = name;
        if (F_JS_ToPropertyDescriptor(&pair->descriptor.v, &value.v) != 0)
        {
            JSThrowTypeError("NoMessage");
            return false;
        }
        pairs.push_back(std::move(pair));
    }
    // Second pass: define in listing order. It stops at the first rejection, and the properties
    // defined before that stay on the object.
    for (const auto& pair : pairs)
        if (!DefineOrThrow(object, pair->name.c_str(), &pair->descriptor.v)) return false;
    return true;
}

// seal (clearing configurable) and freeze (configurable and writable) of every own property,
// through the default define-own routine, then the object is made non-extensible.
bool Restrict(QXObjectBase* object, uint32_t cleared)
{
    // The zero mask matters: properties that are not enumerable must be restricted as well, or
    // IsRestricted would later find them still configurable.
    for (const std::string& name : OwnNames(object, kEveryProperty))
    {
        OwnedValue descriptor;
        OwnPropertyCopy(object, name.c_str(), &descriptor.v);
        // Only the flags of the copy change here; the define call below applies them. A property
        // with all three flags keeps enumerable and writable after seal, and just enumerable after
        // freeze.
        descriptor.v.flags &= ~cleared;
        // Calls the default routine directly, so a define-own routine set on the object itself is
        // bypassed, unlike in DefineOrThrow.
        if (JS_DefineOwnProperty_Internal(object, name.c_str(), &descriptor.v, true) ==
            JS_DEFINE_REJECTED_THROW)
        {
            JSThrowTypeError("NoMessage");
            return false;
        }
    }
    // Reached only when every property was accepted. After a rejection the object stays
    // extensible, and properties handled earlier keep their reduced flags.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    return true;
}

// isSealed and isFrozen: no own property may be configurable (nor, for isFrozen, a writable data
// property), and the object must not be extensible.
bool IsRestricted(QXObjectBase* object, bool frozen)
{
    for (const std::string& name : OwnNames(object, kEveryProperty))
    {
        RValue own;
        JS_GetOwnProperty(object, &own, name.c_str());
        if (KIND_RValue(&own) == VALUE_UNSET) continue;
        // Accessors are exempt from the writable test, since they hold no data value to write;
        // they must still pass the configurable test below.
        if (frozen && !JS_IsAccessorValue(&own) && (own.flags & VALUE_FLAG_WRITABLE)) return false;
        if (own.flags & VALUE_FLAG_CONFIGURABLE) return false;
    }
    // With no own properties the loop decides nothing and this alone gives the answer: an empty
    // object counts as both sealed and frozen once preventExtensions has run, and as neither
    // before.
    return !object->IsExtensible();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The constructor

int F_JSToObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const RValue* value = JS_Argument(argc, args, 0);
    switch (value->kind)
    {
    case VALUE_REAL:
    case VALUE_INT32:
        JS_Number_Constructor(result, self, other, argc, args);
        return 0;
    case VALUE_STRING:
        JS_String(result, self, other, argc, args);
        return 0;
    case VALUE_BOOL:
        F_JSBooleanConstruct(result, self, other, argc, args);
        return 0;
    case VALUE_OBJECT:
        // The same object is handed back, not a clone, so changes through the result show in the
        // argument.
        ReturnArgument(result, args);
        return 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return 1;
    default:
        QXError("Calling ToObject on an unhandled type %d", int(value->kind));
        return 1;
    }
}

BUILTIN_ROUTINE(F_JSObjectCall)
{
    const uint32_t kind = JS_Argument(argc, args, 0)->kind;
    // Undefined and null are caught here because F_JSToObject would make nothing for them and
    // answer 1. That is why its return value can be ignored below.
    if (argc < 1 || kind == VALUE_UNDEFINED || kind == VALUE_NULL)
    {
        NewPlainObjectResult(result);
        return;
    }
    F_JSToObject(result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_JSObjectConstructor_Internal)
{
    // Switches on KIND_RValue, whereas F_JSToObject switches on the raw kind field, and it accepts
    // int64. A missing argument reads as undefined and takes the default branch, so the cases that
    // use args[0] directly know that it is there.
    switch (KIND_RValue(JS_Argument(argc, args, 0)))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    {
        OwnedValue wrapper;
        // Converts into a separate holder, so a failed conversion leaves result untouched; it is
        // released only after success.
        if (F_JS_ToObject(&wrapper.v, &args[0]) != JS_STATUS_DONE)
        {
            JSThrowTypeError("Could not convert argument to new Object");
            return;
        }
        FREE_RValue(&result);
        COPY_RValue(&result, &wrapper.v);
        return;
    }
    case VALUE_OBJECT:
        ReturnArgument(result, args);
        return;
    default:
        NewPlainObjectResult(result);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Statics

BUILTIN_ROUTINE(F_JS_Object_getPrototypeOf)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    JS_SetObject(result, object->m_prototype);
}

BUILTIN_ROUTINE(F_JS_Object_getOwnPropertyDescriptor)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    std::string name;
    if (!PropertyName(argc, args, 1, &name, "Could not convert property name to a string")) return;
    // Stays unset when the object has no such property, and is passed on in that state:
    // F_JS_FromPropertyDescriptor settles what the caller receives.
    RValue own;
    JS_GetOwnProperty(object, &own, name.c_str());
    F_JS_FromPropertyDescriptor(&result, &own);
}

BUILTIN_ROUTINE(F_JS_Object_getOwnPropertyNames)
{
    if (QXObjectBase* object = ObjectArgument(argc, args)) NamesArray(result, object, kEveryProperty);
}

BUILTIN_ROUTINE(F_JS_Object_keys)
{
    // Differs from getOwnPropertyNames only in the mask, so the order of names comes from the same
    // listing.
    if (QXObjectBase* object = ObjectArgument(argc, args)) NamesArray(result, object, kEnumerableOnly);
}

BUILTIN_ROUTINE(F_JS_Object_create)
{
    const RValue* proto = JS_Argument(argc, args, 0);
    const uint32_t kind = KIND_RValue(proto);
    // ObjectArgument cannot be used here, because null is a valid prototype: it makes an object
    // whose chain is empty. A missing argument reads as undefined and is refused.
    if (argc < 1 || (kind != VALUE_OBJECT && kind != VALUE_NULL))
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    // The new object stays in this holder until its properties are defined. If DefineProperties
    // fails, the error is in flight, the unfinished object is dropped and result has not been
    // changed.
    OwnedValue made;
    made.v.pObj = JS_NewPlainObject();
    made.v.kind = VALUE_OBJECT;
    JS_SetPrototype(made.v.pObj, kind == VALUE_OBJECT ? proto->pObj : nullptr);
    if (argc >= 2 && !DefineProperties(made.v.pObj, &args[1])) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &made.v);
}

BUILTIN_ROUTINE(F_JS_Object_defineProperty)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    std::string name;
    // The name is converted before the descriptor, so when both are bad it is the name's error
    // that is raised.
    if (!PropertyName(argc, args, 1, &name, "NoMessage")) return;
    OwnedValue descriptor;
    if (F_JS_ToPropertyDescriptor(&descriptor.v, JS_Argument(argc, args, 2)) != 0)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    if (!DefineOrThrow(object, name.c_str(), &descriptor.v)) return;
    // Gives back the object that was passed in, which lets script chain calls on it.
    ReturnArgument(result, args);
}

BUILTIN_ROUTINE(F_JS_Object_defineProperties)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    if (DefineProperties(object, JS_Argument(argc, args, 1))) ReturnArgument(result, args);
}

BUILTIN_ROUTINE(F_JS_Object_seal)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    if (Restrict(object, VALUE_FLAG_CONFIGURABLE)) ReturnArgument(result, args);
}

BUILTIN_ROUTINE(F_JS_Object_freeze)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    // Also clears writable, the one difference from seal. Both leave result alone if a property
    // rejects the change, as the error is then in flight.
    if (Restrict(object, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE)) ReturnArgument(result, args);
}

BUILTIN_ROUTINE(F_JS_Object_preventExtensions)
{
    QXObjectBase* object = ObjectArgument(argc, args);
    if (!object) return;
    // Touches no property: existing ones can still be changed or deleted as their own flags allow.
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    ReturnArgument(result, args);
}

BUILTIN_ROUTINE(F_JS_Object_isSealed)
{
    if (QXObjectBase* object = ObjectArgument(argc, args)) ReplaceBool(result, IsRestricted(object, false));
}

BUILTIN_ROUTINE(F_JS_Object_isFrozen)
{
    if (QXObjectBase* object = ObjectArgument(argc, args)) ReplaceBool(result, IsRestricted(object, true));
}

BUILTIN_ROUTINE(F_JS_Object_isExtensible)
{
    if (QXObjectBase* object = ObjectArgument(argc, args)) ReplaceBool(result, object->IsExtensible());
}

// ---------------------------------------------------------------------------------------------
// The prototype

BUILTIN_ROUTINE(F_JS_Object_prototype_toString)
{
    QXObjectBase* object = AsObject(self);
    // A this value that is not an object, or an object without a class name, is shown as "[object
    // Object]".
    const char* className = object && object->m_class ? object->m_class : "Object";
    const std::string text = std::string("[object ") + className + "]";
    QXCreateString(&result, text.c_str());
}

BUILTIN_ROUTINE(F_JS_Object_prototype_toLocaleString)
{
    QXObjectBase* object = AsObject(self);
    RValue function;
    // Preset so that a this value that is not an object skips the lookup and ends in the TypeError
    // below.
    function.kind = VALUE_UNSET;
    if (object) JS_GetProperty(object, &function, "toString");
    // Primitives, plain objects and an absent "toString" are refused; kinds the callable test
    // does not know raise its error.
    if (KIND_RValue(&function) == VALUE_UNSET || !JS_IsCallable(&function))
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    // Held while it runs: the call may replace the property that held it.
    OwnedValue held;
    COPY_RValue(&held.v, &function);
    // The cast relies on the callable test above having passed. The object serves as both self and
    // other, and whatever the function returns lands directly in result.
    Call_ScriptRef(object, object, &result, static_cast<CScriptRef*>(held.v.pObj), 0, nullptr);
}

BUILTIN_ROUTINE(F_JS_Object_prototype_valueOf)
{
    JS_SetObject(result, AsObject(self));
}

BUILTIN_ROUTINE(F_JS_Object_prototype_hasOwnProperty)
{
    std::string name;
    // With no failure text, a name that cannot be converted raises no TypeError of its own; the
    // routine returns with result unchanged.
    if (!PropertyName(argc, args, 0, &name, nullptr)) return;
    RValue own;
    own.kind = VALUE_UNSET;
    // If self is not an object, `own` keeps its unset kind and the answer is false. Only the
    // object's own properties are asked, so inherited names give false too.
    if (QXObjectBase* object = AsObject(self)) JS_GetOwnProperty(object, &own, name.c_str());
    ReplaceBool(result, KIND_RValue(&own) != VALUE_UNSET);
}

BUILTIN_ROUTINE(F_JS_Object_prototype_isPrototypeOf)
{
    const RValue* value = JS_Argument(argc, args, 0);
    bool found = false;
    if (value->kind == VALUE_OBJECT && value->pObj)
    {
        // A chain that loops has visited every object by the time it passes the slot table's size.
        int32_t steps = g_slotObjects.m_count + 1;
        // Starts at the prototype of the argument, so an object is not reported as its own
        // prototype unless its chain loops back to it. The step limit ends a looping chain: with a
        // count of 2 at most 3 levels are looked at. A non-object self gives null, which no level
        // equals, so the answer is false.
        for (QXObjectBase* level = value->pObj->m_prototype; level && steps-- > 0 && !found;
             level = level->m_prototype)
            found = level == AsObject(self);
    }
    ReplaceBool(result, found);
}

BUILTIN_ROUTINE(F_JS_Object_prototype_propertyIsEnumerable)
{
    std::string name;
    if (!PropertyName(argc, args, 0, &name, nullptr)) return;
    RValue own;
    own.kind = VALUE_UNSET;
    if (QXObjectBase* object = AsObject(self)) JS_GetOwnProperty(object, &own, name.c_str());
    const uint32_t kind = KIND_RValue(&own);
    const bool enumerable =
        kind != VALUE_UNSET && kind != VALUE_UNDEFINED && (own.flags & VALUE_FLAG_ENUMERABLE) != 0;
    ReplaceReal(result, enumerable ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Struct text

BUILTIN_ROUTINE(F_KSC_Object_prototype_toString)
{
    QXObjectBase* object = AsObject(self);
    QXStrBuilder builder;
    builder << "{ ";
    PropertyHash* hash = object ? object->m_propertyHash : nullptr;
    bool first = true;
    // Walks the raw slots, so free ones have to be skipped. The condition tests hash and its size
    // anew each round, because a getter run in the body may have replaced or dropped the table.
    for (int32_t b = 0; hash && b < hash->m_curSize; ++b)
    {
        const auto& element = hash->m_elements[b];
        if (element.hash <= 0 || !element.v || KIND_RValue(element.v) == VALUE_UNSET) continue;
        // The separator goes before each printed entry except the first, so skipped slots leave no
        // stray commas. One entry "a" holding undefined gives "{ a : undefined }".
        if (!first) builder << ", ";
        first = false;
        builder << JS_PropertyName(element.k) << " : ";
        if (KIND_RValue(element.v) == VALUE_UNDEFINED)
        {
            builder << "undefined";
            continue;
        }
        OwnedValue value;
        // May run a getter and so script code. `element` refers into the table and must not be
        // used after this call.
        GET_RValue(&value.v, element.v, ARRAY_INDEX_NONE, false, false);
        builder << value.v;
        // The getter may have changed the hash; the walk goes on over what is there now.
        hash = object->m_propertyHash;
    }
    builder << " }";
    QXCreateString(&result, builder.text);
}

char* ObjectBaseToString(QXObjectBase* object)
{
    QXStrBuilder builder;
    builder << "";
    for (const std::string& name : OwnNames(object, kEveryProperty, true))
    {
        RValue own;
        JS_GetOwnProperty(object, &own, name.c_str());
        builder << name.c_str() << " = ";
        builder << own;
        builder << "\n";
    }
    // The caller gets a separate duplicate because the builder's text ends with this function; a
    // null text becomes "".
    return QXStrDup(builder.text ? builder.text : "");
}

// ---------------------------------------------------------------------------------------------
// Set-up

void JS_ObjectSetup()
{
    // The instance variable count is clamped before the unsigned cast: -1 becomes 0 instead of
    // 4294967295.
    QXObjectBase* prototype =
        QXObjectBase::Alloc(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET,
                            OBJECT_KIND_STRUCT, false);
    prototype->m_class = "[[Object]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    prototype->m_deleteProperty = JS_DeleteProperty;
    prototype->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    // Ends the chain: lookups that climb from other objects stop at this prototype.
    JS_SetPrototype(prototype, nullptr);
    AddGlobalObject(prototype);

    // F_JSObjectCall serves Object(value); `new Object(value)` goes through m_construct, which is
    // set further down.
    CScriptRef* constructor = JS_SetupFunction(F_JSObjectCall, 0, false);
    {
        // The braces limit the context to this one Add, so that it is restored before the rows are
        // added.
        ContextStackScope context(prototype);
        prototype->Add("constructor", constructor, kHidden);
    }
    static const JS_BuiltinRow kPrototypeRows[] = {
        {"toString", F_JS_Object_prototype_toString, 0, kHidden},
        {"toLocaleString", F_JS_Object_prototype_toLocaleString, 0, kHidden},
        {"valueOf", F_JS_Object_prototype_valueOf, 0, kHidden},
        {"hasOwnProperty", F_JS_Object_prototype_hasOwnProperty, 0, kHidden},
        {"isPrototypeOf", F_JS_Object_prototype_isPrototypeOf, 0, kHidden},
        {"propertyIsEnumerable", F_JS_Object_prototype_propertyIsEnumerable, 0, kHidden},
    };
    JS_AddBuiltinRows(prototype, kPrototypeRows);

    // Published only after its methods are in place, and ahead of the links below that hang
    // existing objects under it.
    g_QXJSStandardBuiltInObjectPrototype = prototype;
    if (JS_Standard_Builtin_Function_Prototype)
        JS_SetPrototype(JS_Standard_Builtin_Function_Prototype, prototype);
    // The global and vt objects were made before the Object prototype existed.
    if (g_pGlobal) JS_SetPrototype(g_pGlobal, prototype);
    if (g_pVTObject) JS_SetPrototype(g_pVTObject, prototype);

    {
        ContextStackScope context(constructor);
        // Flags 0 make it neither enumerable, configurable nor writable, stricter than the methods
        // added with kHidden.
        constructor->Add("length", 1.0, 0);
    }
    static const JS_BuiltinRow kStaticRows[] = {
        {"getPrototypeOf", F_JS_Object_getPrototypeOf, 1, kHidden},
        {"getOwnPropertyDescriptor", F_JS_Object_getOwnPropertyDescriptor, 2, kHidden},
        {"getOwnPropertyNames", F_JS_Object_getOwnPropertyNames, 1, kHidden},
        {"create", F_JS_Object_create, 2, kHidden},
        {"defineProperty", F_JS_Object_defineProperty, 3, kHidden},
        {"defineProperties", F_JS_Object_defineProperties, 2, kHidden},
        {"seal", F_JS_Object_seal, 1, kHidden},
        {"freeze", F_JS_Object_freeze, 1, kHidden},
        {"preventExtensions", F_JS_Object_preventExtensions, 1, kHidden},
        {"isSealed", F_JS_Object_isSealed, 1, kHidden},
        {"isFrozen", F_JS_Object_isFrozen, 1, kHidden},
        {"isExtensible", F_JS_Object_isExtensible, 1, kHidden},
        {"keys", F_JS_Object_keys, 1, kHidden},
    };
    JS_AddBuiltinRows(constructor, kStaticRows);
    constructor->m_construct = F_JSObjectConstructor_Internal;
    // The counterpart of the "constructor" property added above: the two objects now refer to each
    // other.
    JS_SetEntryObject(constructor, JS_ENTRY_PROTOTYPE_HOLDER, prototype, kHidden);
    // Releases what an earlier set-up may have left before the fields are overwritten.
    FREE_RValue(&s_JSObject);
    s_JSObject.pObj = constructor;
    s_JSObject.kind = VALUE_OBJECT;
    // Comes last, so the name "Object" becomes visible only when the constructor has its statics,
    // construct routine and prototype.
    JS_AddGlobal("Object", constructor, 0);
}
