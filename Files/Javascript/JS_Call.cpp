#include "Files/Javascript/JS_Call.h"

#include <algorithm>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptEntry.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/VM.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Script/Script_Class.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Javascript/JS_Properties.h"

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

uint32_t InstanceSlots()
{
    return g_nInstanceVariables > 0 ? uint32_t(g_nInstanceVariables) : 0;
}

void SetObject(RValue* value, QXObjectBase* object, uint32_t flags)
{
    value->pObj = object;
    value->flags = flags;
    value->kind = VALUE_OBJECT;
}

// The object an own entry holds, or null.
QXObjectBase* EntryObject(QXObjectBase* object, int32_t id)
{
    const RValue* entry = JS_OwnEntry(object, id, false);
    return entry && KIND_RValue(entry) == VALUE_OBJECT ? entry->pObj : nullptr;
}

// The function's "length" through its prototype chain, as a number; 0 when it has none.
double FunctionLength(QXObjectBase* function)
{
    RValue length;
    JS_GetProperty(function, &length, "length");
    const uint32_t kind = KIND_RValue(&length);
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) return 0;
    return kind == VALUE_REAL ? length.val : REAL_RValue_Ex(&length);
}

void MakeFunctionObject(CScriptRef* function)
{
    function->m_prototype = JS_Standard_Builtin_Function_Prototype;
    if (function->m_prototype && g_fGarbageCollection)
        DeterminePotentialRoot(function, function->m_prototype);
    function->m_class = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    function->m_getOwnProperty = JS_DefaultGetOwnProperty;
    function->m_deleteProperty = JS_DeleteProperty;
    function->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
}
} // namespace

namespace
{
// A script reference's bytecode script through the interpreter: a locals object enclosed by the
// reference's captured scope, the arguments padded to the reference's "length", an arguments
// object when the block asks for one; the locals freed after unless the block keeps them.
void RunBytecodeReference(QXObjectBase* self, QXObjectBase* other, RValue& out, CScriptRef* reference,
                          int argc, RValue* args)
{
    CCode* code = reference->m_script->m_pCode;
    if (!code || !code->m_pVM || code->m_pVM->size <= 0) return;
    QXObjectBase* locals = QXAllocLocalStackNew(g_nLocalVariables);
    if (KIND_RValue(&reference->m_capturedValue) == VALUE_OBJECT)
        locals->m_pPreviousObject = reference->m_capturedValue.pObj;
    // Looked up per call: the name tables are remade by every load.
    const int32_t lengthSlot = Code_Variable_FindAlloc_Slot_From_Name(reference, "length");
    RValue* lengthCell = reference->SlotFor(lengthSlot);
    if (!lengthCell) lengthCell = reference->InternalGetQXVar(lengthSlot);
    const uint32_t lengthKind = KIND_RValue(lengthCell);
    double length = 0;
    if (lengthKind == VALUE_REAL || lengthKind == VALUE_BOOL)
        length = lengthCell->val;
    else if (lengthKind == VALUE_INT32 || lengthKind == VALUE_INT64)
        length = REAL_RValue_Ex(lengthCell);
    // The block runs on counted copies of the caller's values, padded to "length" with
    // undefined, and released here: the caller's array may hold views it does not own (an
    // array's elements, a comparator's pair), so nothing the block assigns is given back to it.
    struct Lent
    {
        std::vector<RValue> values;
        ~Lent()
        {
            for (RValue& value : values)
                FREE_RValue(&value);
        }
    } lent;
    // Padding stays within what an argument word can declare.
    const size_t count = length > argc && length <= 0x1FFF ? size_t(length) : size_t(argc);
    lent.values.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        SetUndefined(&lent.values[i]);
        if (int(i) < argc) COPY_RValue(&lent.values[i], &args[i]);
    }
    args = lent.values.data();
    argc = int(count);
    QXObjectBase* argumentsObject = nullptr;
    if (code->m_flags & 1)
    {
        RValue made;
        SetUndefined(&made);
        CreateArgumentsObject(&made, reference, argc, args, false);
        if (KIND_RValue(&made) == VALUE_OBJECT) argumentsObject = made.pObj;
    }
    const bool keep = (code->m_flags & 1) || (code->m_flags & 2);
    struct FreeLocals
    {
        QXObjectBase* locals;
        bool keep;
        ~FreeLocals()
        {
            if (keep) return;
            RemoveGCRoot(locals);
            QXObjectBase::Free(locals, false);
        }
    } freeLocals{locals, keep};
    VM::Exec(code, AsInstance(self), AsInstance(other), &out, locals, argc, args, argumentsObject);
}
} // namespace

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
    if (KIND_RValue(value) != VALUE_OBJECT || !JS_IsCallable_Object(value->pObj)) return JS_CALL_NOT_CALLABLE;
    return Call_ScriptRef(self, self, result, static_cast<CScriptRef*>(value->pObj), argc, args);
}

namespace
{
// The name a nesting error gives a reference: its function name, else its script's.
const char* ReferenceName(const CScriptRef* reference)
{
    if (reference->m_name) return reference->m_name;
    return reference->m_script ? reference->m_script->m_pName : nullptr;
}
} // namespace

int Call_ScriptRef(QXObjectBase* self, QXObjectBase* other, RValue* result, CScriptRef* reference, int argc,
                   RValue* args)
{
    if (KIND_RValue(&reference->m_boundSelf) == VALUE_OBJECT) self = reference->m_boundSelf.pObj;
    // A caller without a result gets the callee's result dropped here, also when it throws.
    struct Scratch
    {
        RValue value;
        Scratch() { SetUndefined(&value); }
        ~Scratch() { FREE_RValue(&value); }
    } scratch;
    RValue& out = result ? *result : scratch.value;
    if (argc < 0 || !args) argc = 0;
    // The answer says whether this call left a thrown value unwinding. A throw already in flight
    // when the call starts (a catch block not yet finished, or one no handler took) is put back
    // afterwards unless the callee threw anew, so it does not make every later call look thrown.
    struct UnwindingScope
    {
        bool outer = g_fThrownExceptionUnwinding;
        UnwindingScope() { g_fThrownExceptionUnwinding = false; }
        ~UnwindingScope() { g_fThrownExceptionUnwinding = g_fThrownExceptionUnwinding || outer; }
        bool ThrewHere() const { return g_fThrownExceptionUnwinding; }
    } unwinding;
    if (reference->m_script)
    {
        Function_RunScript(ReferenceName(reference),
                           [&] { RunBytecodeReference(self, other, out, reference, argc, args); });
    }
    else if (reference->m_routine)
    {
        // A built-in method may call back into methods (a join converting its elements): each
        // call nests native frames too.
        if (NativeStack_TooDeep(ReferenceName(reference))) return JS_CALL_DONE;
        // It is script code to the built-in that runs it (a "toString" that is "ini_close"):
        // what that built-in holds is refused to it.
        HoldBoundary holding;
        ContextStackScope context(self);
        Function_CallRoutine(reference->m_routine, reference->m_routineArgc, out, AsInstance(self),
                             AsInstance(other), argc, args);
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
        Function_RunScript(
            ReferenceName(reference), [&]
            { reference->m_compiled(AsInstance(self), AsInstance(other), AsQXRValue(out), argc, pointers); });
    }
    return unwinding.ThrewHere() ? JS_CALL_UNWINDING : JS_CALL_DONE;
}

int32_t JS_BoundArgumentCount(CScriptRef* method)
{
    RValue* bound = method->FindValue("[[BoundArgs]]");
    if (!bound) return 0;
    if (KIND_RValue(bound) == VALUE_ARRAY) return bound->pArray ? Array_GetLength(bound->pArray) : 0;
    if (KIND_RValue(bound) != VALUE_OBJECT || !bound->pObj) return 0;
    const QXObjectBase* store = JS_ArrayElementStore(bound->pObj);
    return store ? int32_t(store->m_slotCount) : 0;
}

void JS_BoundArgument(CScriptRef* method, int32_t index, RValue* out)
{
    RValue* bound = method->FindValue("[[BoundArgs]]");
    out->v64 = 0;
    SetUndefined(out);
    if (!bound) return;
    if (KIND_RValue(bound) == VALUE_ARRAY)
    {
        COPY_RValue(out, Array_GetEntry(bound->pArray, index));
        return;
    }
    RValue key;
    SetReal(&key, index);
    JSArrayGet(bound, &key, out);
    if (KIND_RValue(out) == VALUE_UNSET) SetUndefined(out); // a hole
}

void CreateArgumentsObject(RValue* result, CScriptRef* function, int argc, const RValue* args, bool strict)
{
    if (argc < 0 || !args) argc = 0;
    QXObjectBase* arguments = JS_NewPlainObject();
    FREE_RValue(result);
    SetObject(result, arguments, 0);
    ContextStackScope context(arguments);
    arguments->m_class = "Arguments";
    arguments->m_getOwnProperty = JS_Argument_Get;
    arguments->Add("length", double(argc), kHidden);

    // A "length" beyond the 32-bit range names no store size: the arguments alone fill it.
    const double declared = FunctionLength(function);
    const uint32_t elements =
        declared > double(argc) && declared <= double(INT32_MAX) ? uint32_t(declared) : uint32_t(argc);
    QXObjectBase* store = QXObjectBase::Alloc(elements, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    JS_SetEntryObject(arguments, JS_ENTRY_ELEMENTS, store, 0);
    {
        ContextStackScope storeContext(store);
        for (int i = argc - 1; i >= 0; --i)
        {
            RValue* element = store->InternalGetQXVar(i);
            FREE_RValue(element);
            COPY_RValue(element, &args[i]);
            element->flags = kAll;
        }
    }
    if (strict) return;
    RValue callee;
    SetObject(&callee, function, kHidden);
    JS_DefineOwnProperty(arguments, "callee", &callee, false);
}

CScriptRef* JS_SetupFunction(BuiltinRoutine routine, int length, bool constructs)
{
    auto* function = new CScriptRef(InstanceSlots(), VALUE_UNSET);
    MakeFunctionObject(function);
    function->m_routine = routine;
    function->m_hasInstance = HasInstance;
    function->m_construct = constructs ? JS_StandardBuiltInObjectConstructor : nullptr;
    function->Add("length", double(length), 0);
    return function;
}

BUILTIN_ROUTINE(JS_StandardScriptRefConstructor)
{
    auto* function = new CScriptRef(InstanceSlots(), VALUE_UNSET);
    MakeFunctionObject(function);
    FREE_RValue(&result);
    SetObject(&result, function, 0);
}

int HasInstance(QXObjectBase* function, const RValue* value)
{
    if (KIND_RValue(value) != VALUE_OBJECT || !value->pObj) return 0;
    QXObjectBase* prototype = EntryObject(function, JS_ENTRY_PROTOTYPE_HOLDER);
    if (!prototype) return 2;
    // A chain that loops has visited every object by the time it passes the slot table's size.
    int32_t steps = g_slotObjects.m_count + 1;
    for (QXObjectBase* level = value->pObj->m_prototype; level && steps-- > 0; level = level->m_prototype)
        if (level == prototype) return 1;
    return 0;
}

BUILTIN_ROUTINE(F_JSObjectConstructor)
{
    QXObjectBase* object = JS_NewPlainObject();
    FREE_RValue(&result);
    SetObject(&result, object, 0);
    QXObjectBase* function = AsObject(self);
    if (!JS_IsCallable_Object(function)) return;
    object->m_prototype = EntryObject(function, JS_ENTRY_PROTOTYPE_HOLDER);
    if (object->m_prototype && g_fGarbageCollection) DeterminePotentialRoot(object, object->m_prototype);
    auto* reference = static_cast<CScriptRef*>(function);
    if (reference->m_script) Call_ScriptRef(object, AsObject(other), nullptr, reference, argc, args);
}

BUILTIN_ROUTINE(F_JSScriptRef)
{
    // A function object for a bytecode script; scripts here are compiled, so there is none to
    // make until the interpreter runs bytecode.
}
