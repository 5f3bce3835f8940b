// The Function prototype and constructor: toString, apply, call and bind of function objects.
#include "Files/Javascript/JS_Function.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Script/Script_Class.h"

namespace
{
// Without the enumerable flag these methods stay out of for-in loops, which ask for enumerable
// names, while scripts may still replace or delete them.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// apply builds one argument list of the array-like's length; past the engine's element limit no
// array could hold that many, so the length is refused rather than allocated.
constexpr double kMaxApplyArguments = double(1 << 27);

// Gives null when self is not callable, and the methods below test for that before using the
// pointer. The cast holds only because JS_IsCallable_Object has accepted the object first.
CScriptRef* AsFunction(CInstance* self)
{
    QXObjectBase* object = AsObject(self);
    return JS_IsCallable_Object(object) ? static_cast<CScriptRef*>(object) : nullptr;
}

// The self of call, apply and bind: primitives give their wrapper object (kept alive by `holder`),
// an object value its object, anything else the head of the scope chain.
QXObjectBase* ThisArgument(int argc, RValue* args, RValue* holder)
{
    if (argc < 1) return g_pScopeHead;
    switch (KIND_RValue(&args[0]))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        // The wrapper lives in the caller's `holder`, so the returned pointer is good only while
        // that holder is; callers therefore keep it in scope until they are done with the target.
        if (F_JS_ToObject(holder, &args[0]) == JS_STATUS_DONE && KIND_RValue(holder) == VALUE_OBJECT &&
            holder->pObj)
            return holder->pObj;
        return g_pScopeHead;
    case VALUE_OBJECT:
        // An object value with a null pointer counts as no self at all.
        return args[0].pObj ? args[0].pObj : g_pScopeHead;
    default:
        return g_pScopeHead;
    }
}

// Releases the argument values of apply on every way out of its scope; the vector alone would give
// back its storage but not the references held in it.
struct OwnedValues
{
    std::vector<RValue> values;
    ~OwnedValues()
    {
        for (RValue& value : values)
            FREE_RValue(&value);
    }
};
} // namespace

BUILTIN_ROUTINE(JS_Function_prototype_Call)
{
    FREE_RValue(&result);
}

BUILTIN_ROUTINE(F_JS_Function_constructor) {}

BUILTIN_ROUTINE(JS_Function_prototype_toString)
{
    QXObjectBase* object = AsObject(self);
    // The test is on the class name, not on callability, so the Function prototype itself, whose
    // class is "[[Function]]", gets the TypeError too.
    if (!object || !object->m_class || std::strcmp(object->m_class, "Function") != 0)
    {
        JSThrowTypeError("NoMessage");
        return;
    }
    // snprintf keeps at most 1023 characters and the terminator, so a very long script name is cut
    // short.
    char text[1024];
    CScriptRef* function = AsFunction(self);
    if (function && function->m_script)
        std::snprintf(text, sizeof text, "function %s() {}",
                      function->m_script->m_pName ? function->m_script->m_pName : "");
    else
        std::snprintf(text, sizeof text, "function %p() {}",
                      function ? reinterpret_cast<void*>(function->m_routine) : nullptr);
    QXCreateString(&result, text);
}

BUILTIN_ROUTINE(JS_Function_prototype_call)
{
    CScriptRef* function = AsFunction(self);
    if (!function)
    {
        JSThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    OwnedValue holder;
    QXObjectBase* target = ThisArgument(argc, args, &holder.v);
    // The self is not passed on: call(obj, 1, 2) arrives with argc 3 and hands over 2 arguments
    // starting at args + 1. With argc 0 or 1 the count is 0 and the pointer null.
    Call_ScriptRef(target, target, &result, function, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
}

BUILTIN_ROUTINE(JS_Function_prototype_apply)
{
    CScriptRef* function = AsFunction(self);
    if (!function)
    {
        JSThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    OwnedValue holder;
    QXObjectBase* target = ThisArgument(argc, args, &holder.v);
    const uint32_t kind = argc > 1 ? KIND_RValue(&args[1]) : VALUE_UNDEFINED;
    // These three cases mean "no arguments" and must be sorted out before the kind test below,
    // which would raise a TypeError for undefined and null.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || (kind == VALUE_OBJECT && !args[1].pObj))
    {
        Call_ScriptRef(target, target, &result, function, 0, nullptr);
        return;
    }
    if (kind != VALUE_OBJECT)
    {
        JSThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    QXObjectBase* list = args[1].pObj;
    bool owned = false;
    OwnedValue lengthValue;
    // `owned` tells whether the value read has to be released here or is a view of what the list
    // holds.
    JS_Object_GetOwned(list, &lengthValue.v, "length", &owned);
    double length =
        KIND_RValue(&lengthValue.v) == VALUE_REAL ? lengthValue.v.val : REAL_RValue_Ex(&lengthValue.v);
    if (!owned) SetUndefined(&lengthValue.v); // a view: nothing to release
    // Written as a negated test so that NaN becomes 0 as well; `length <= 0` would let NaN through
    // to the size_t cast.
    if (!(length > 0)) length = 0;
    if (length > kMaxApplyArguments)
    {
        JSThrowRangeError("NoMessage");
        return;
    }
    OwnedValues values;
    // The cast drops a fraction: a length of 2.7 reads "0" and "1".
    values.values.resize(size_t(length));
    for (size_t i = 0; i < values.values.size(); ++i)
    {
        RValue& value = values.values[i];
        // Set before the read, so an index the list lacks is passed as undefined: length 3 without
        // "1" still gives three arguments.
        SetUndefined(&value);
        char name[24];
        std::snprintf(name, sizeof name, "%d", int(i));
        RValue read;
        read.kind = VALUE_UNSET;
        JS_Object_GetOwned(list, &read, name, &owned);
        if (KIND_RValue(&read) == VALUE_UNSET) continue;
        // An owned value is moved in as it is, and a view gets a counted copy, because the
        // destructor of `values` frees each entry either way.
        if (owned)
            value = read;
        else
            COPY_RValue(&value, &read);
    }
    Call_ScriptRef(target, target, &result, function, int(values.values.size()), values.values.data());
}

BUILTIN_ROUTINE(JS_Function_prototype_bind)
{
    CScriptRef* function = AsFunction(self);
    if (!function)
    {
        JSThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    OwnedValue holder;
    QXObjectBase* target = ThisArgument(argc, args, &holder.v);

    OwnedValue made;
    JS_StandardScriptRefConstructor(made.v, nullptr, nullptr, 0, nullptr);
    auto* bound = static_cast<CScriptRef*>(made.v.pObj);
    ContextStackScope context(bound);
    // The new function shares the code of the old one: script, routine and compiled data are taken
    // over field by field, so calling it runs the same body.
    bound->m_script = function->m_script;
    bound->m_routine = function->m_routine;
    bound->m_row = function->m_row;
    bound->m_compiled = function->m_compiled;
    bound->m_builtinVariable = function->m_builtinVariable;
    bound->AssignVars(function);
    bound->Add("caller", JS_SetupProperty(F_JSThrowTypeError, F_JSThrowTypeError), 0);
    bound->Add("arguments", JS_SetupProperty(F_JSThrowTypeError, F_JSThrowTypeError), 0);
    if (RValue* length = bound->m_propertyHash ? bound->FindValue("length") : nullptr;
        length && KIND_RValue(length) != VALUE_UNSET)
    {
        // "length" becomes the number of parameters still open. A function declaring 3, bound with
        // a self and 2 values, has argc 3 and so 3 - 2 = 1; binding more values than declared
        // gives 0.
        const int32_t declared = INT32_RValue(length);
        // The bound arguments are those after the self; with no argument at all there are none.
        const int64_t left = int64_t(declared) - int64_t(argc > 1 ? argc - 1 : 0);
        // The attributes are saved and put back around the replacement, so the property keeps the
        // flags it had.
        const uint32_t flags = length->flags;
        ReplaceReal(*length, double(left > 0 ? left : 0));
        length->flags = flags;
    }
    RValue boundSelf;
    boundSelf.pObj = target;
    boundSelf.flags = 0;
    boundSelf.kind = VALUE_OBJECT;
    bound->SetBoundSelf(boundSelf);

    OwnedValue boundArguments;
    F_JSNewArray(boundArguments.v, nullptr, nullptr, argc > 1 ? argc - 1 : 0, argc > 1 ? args + 1 : nullptr);
    bound->Add("[[BoundArgs]]", boundArguments.v, 0);
    // `made` drops its reference at the end of the scope, so the result needs a counted copy of
    // its own.
    FREE_RValue(&result);
    COPY_RValue(&result, &made.v);
}

void JS_FunctionSetup()
{
    // A plain RValue, not an OwnedValue: the reference to the prototype is not released when setup
    // returns.
    RValue made;
    SetUndefined(&made);
    QXSetScriptRef(&made);
    auto* prototype = static_cast<CScriptRef*>(made.pObj);
    prototype->m_class = "[[Function]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    prototype->m_deleteProperty = JS_DeleteProperty;
    prototype->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    prototype->m_routine = JS_Function_prototype_Call;
    // The chain ends here for now: the prototype starts with no prototype of its own.
    JS_SetPrototype(prototype, nullptr);
    JS_Standard_Builtin_Function_Prototype = prototype;
    AddGlobalObject(prototype);

    static const JS_BuiltinRow kPrototypeRows[] = {
        {"toString", JS_Function_prototype_toString, 0, kHidden},
        {"apply", JS_Function_prototype_apply, 1, kHidden},
        {"call", JS_Function_prototype_call, 1, kHidden},
        {"bind", JS_Function_prototype_bind, 1, kHidden},
    };
    JS_AddBuiltinRows(prototype, kPrototypeRows);
    {
        ContextStackScope context(prototype);
        // Flags 0 make this "length" read-only, fixed and hidden from for-in.
        prototype->Add("length", 0.0, 0);
    }
    CScriptRef* constructor =
        JS_NewBuiltinConstructor(F_JS_Function_constructor, 0, F_JS_Function_constructor, prototype, 0);
    JS_AddGlobal("Function", constructor, 0);
}
