// The call gates of compiled code, the store into an object's variable and the "method" built-in.
#include <cassert>
#include <memory>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptEntry.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Object/Object_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/DLL.h"
#include "Platform/MemoryManager.h"

int32_t* callkind = nullptr;
int32_t* calllist = nullptr;
int32_t maxfunction = 0;

namespace
{
// Contiguous argument values: on the stack for the usual counts, on the heap beyond.
class ArgumentArray
{
public:
    explicit ArgumentArray(int count)
    {
        if (count > kInline)
            m_heap = MemoryManager::Alloc(uint64_t(count) * sizeof(RValue), __FILE__, __LINE__, false);
        // Raw slots: each user writes every slot it hands on before anything reads it (a borrowed
        // copy, or undefined).
        m_values = static_cast<RValue*>(m_heap ? m_heap : static_cast<void*>(m_inline));
    }
    ~ArgumentArray() { MemoryManager::Free(m_heap); }
    ArgumentArray(const ArgumentArray&) = delete;
    ArgumentArray& operator=(const ArgumentArray&) = delete;

    RValue* data() { return m_values; }

    // Bit-for-bit copies of the caller's values: the callee borrows their references. True when
    // one of them is `watched`.
    bool Borrow(QXRValue** args, int count, const RValue* watched = nullptr)
    {
        bool seen = false;
        for (int i = 0; i < count; ++i)
        {
            m_values[i] = static_cast<const RValue&>(*args[i]);
            seen |= args[i] == watched;
        }
        return seen;
    }

    // Slots `from` to `to` - 1 become undefined.
    void Pad(int from, int to)
    {
        for (int i = from; i < to; ++i)
            SetUndefined(&m_values[i]);
    }

private:
    static constexpr int kInline = 16;
    alignas(RValue) unsigned char m_inline[kInline * sizeof(RValue)];
    void* m_heap = nullptr;
    RValue* m_values;
};

// Counted copies of the caller's values, released (and made undefined) on every exit.
class CopiedArguments
{
public:
    CopiedArguments(QXRValue** args, int count) : m_array(count), m_count(count)
    {
        RValue* values = m_array.data();
        for (int i = 0; i < count; ++i)
        {
            SetUndefined(&values[i]);
        }
        for (int i = 0; i < count; ++i)
            COPY_RValue(&values[i], args[i]);
    }
    ~CopiedArguments()
    {
        RValue* values = m_array.data();
        for (int i = 0; i < m_count; ++i)
            FREE_RValue(&values[i]);
    }
    CopiedArguments(const CopiedArguments&) = delete;
    CopiedArguments& operator=(const CopiedArguments&) = delete;

    RValue* data() { return m_array.data(); }

private:
    ArgumentArray m_array;
    int m_count;
};

// The arguments of a method call: the method's bound arguments (counted copies, released on
// every exit) in front of the caller's values (borrowed). With nothing bound, compiled code gets
// the caller's own pointers.
class MethodArguments
{
public:
    MethodArguments(CScriptRef* method, QXRValue** args, int argc)
        : m_args(args), m_bound(JS_BoundArgumentCount(method)), m_count(m_bound + argc), m_values(m_count)
    {
        RValue* values = m_values.data();
        for (int i = 0; i < m_bound; ++i)
            JS_BoundArgument(method, i, &values[i]);
        for (int i = 0; i < argc; ++i)
            values[m_bound + i] = static_cast<const RValue&>(*args[i]);
        if (m_bound == 0) return;
        m_pointers.resize(size_t(m_count));
        for (int i = 0; i < m_count; ++i)
            m_pointers[size_t(i)] = AsQXRValue(&values[i]);
    }
    ~MethodArguments()
    {
        for (int i = 0; i < m_bound; ++i)
            FREE_RValue(&m_values.data()[i]);
    }
    MethodArguments(const MethodArguments&) = delete;
    MethodArguments& operator=(const MethodArguments&) = delete;

    int count() const { return m_count; }
    RValue* values() { return m_values.data(); }
    QXRValue** pointers() { return m_bound == 0 ? m_args : m_pointers.data(); }

private:
    QXRValue** m_args;
    int m_bound;
    int m_count;
    ArgumentArray m_values;
    std::vector<QXRValue*> m_pointers;
};

bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

bool IsScriptRef(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_OBJECT && value.pObj &&
           value.pObj->m_objectType == OBJECT_KIND_SCRIPTREF;
}

QXObjectBase* MethodPrototype()
{
    if (!g_pQXKSCMethodPrototype) g_pQXKSCMethodPrototype = Code_NewMethodPrototype(F_KSC_Method_toString);
    return g_pQXKSCMethodPrototype;
}

// A function object for built-in row `row`.
void NewBuiltinFunction(RValue& result, int32_t row)
{
    CScriptRef* function = JS_SetupFunction(the_functions[row].routine, the_functions[row].argc, false);
    function->m_row = row;
    result.pObj = function;
    result.kind = VALUE_OBJECT;
    result.flags = 1;
}

// The object a number names as the context of a method: the first the with iteration of that
// target meets (self, other, the global object, an instance by id, or an object's first instance).
QXObjectBase* ContextInstance(int32_t id, CInstance* self, CInstance* other)
{
    WithObjIterator first(id, self, other, false);
    return AsObject(*first);
}
} // namespace

void QXKSC_StoreVar(QXObjectBase* object, int32_t id, const RValue& value)
{
    RValue* cell = object->InternalGetQXVarRef(id);
    ContextStackScope container(object);
    ASSIGN_RValue(cell, &value);
}

QXRValue& QXKSC_CallLegacyFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args)
{
    assert(index >= 0 && index < the_numb && "a built-in row bound at start-up");
    if (argc < 0 || !args) argc = 0;
    BuiltinFunctionEntry& row = the_functions[index];
    // The row's missing arguments are made undefined here, in the one pass that copies the given
    // ones, so the gate has nothing to pad.
    const int count = argc < row.argc ? row.argc : argc;
    ArgumentArray copies(count);
    const bool resultIsArgument = copies.Borrow(args, argc, &result);
    copies.Pad(argc, count);
    // An argument that is the result itself keeps its content alive through the release below.
    QXRValue keep;
    if (resultIsArgument) keep.__localCopy(result);
    FREE_RValue(&result);
    BuiltinFunctionEntry* const previous = g_pFunction;
    g_pFunction = &row;
    Function_CallRoutine(row.routine, argc, result, self, other, argc, copies.data());
    g_pFunction = previous;
    return result;
}

QXRValue& QXKSC_CallScriptFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int id,
                                   QXRValue** args)
{
    const int32_t number = id >= FUNCTION_ID_SCRIPT ? id - FUNCTION_ID_SCRIPT : id;
    CScript* script = Script_ByCompileIndex(number);
    if (!script)
    {
        QXError("attempting to call invalid function with script index %d", number);
        return result;
    }
    // Compiled scripts calling each other nest native frames: past the headroom the call raises.
    if (NativeStack_TooDeep(script->m_pName)) return result;
    ReplaceReal(&result, 0.0);
    QXKSC_CodeEntry(script->CompileIndex())->function(self, other, result, argc, args);
    return result;
}

QXRValue& QXKSC_CallMethod(CInstance* self, CInstance* other, QXRValue& result, int argc,
                           const RValue& callable, QXRValue** args)
{
    if (argc < 0 || !args) argc = 0;
    QXRValue made;
    const RValue* target = &callable;
    if (IsNumberKind(KIND_RValue(&callable)))
    {
        const int32_t n = INT32_RValue(&callable);
        const bool builtin = n >= 0 && n < the_numb;
        const bool script = n >= FUNCTION_ID_SCRIPT && Script_Data(n - FUNCTION_ID_SCRIPT);
        if (!builtin && !script)
        {
            QXError("attempting to call invalid function with script index %d", n);
            return result;
        }
        RValue methodArgs[2];
        SetUndefined(&methodArgs[0]);
        SetReal(&methodArgs[1], double(n));
        F_Method(made, self, other, 2, methodArgs);
        target = &made;
    }
    if (!IsScriptRef(*target))
    {
        QXError("argument is not a method, unable to call");
        return result;
    }
    CScriptRef* method = static_cast<CScriptRef*>(target->pObj);
    FREE_RValue(&result);
    MethodArguments arguments(method, args, argc);
    if (method->m_compiled)
    {
        CInstance* callSelf = self;
        if (KIND_RValue(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.pObj)
            callSelf = AsInstance(method->m_boundSelf.pObj);
        Function_RunScript(
            method->m_name,
            [&] { method->m_compiled(callSelf, other, result, arguments.count(), arguments.pointers()); });
        return result;
    }
    Call_ScriptRef(AsObject(self), AsObject(other), &result, method, arguments.count(), arguments.values());
    return result;
}

QXRValue& QXKSC_CallExtensionFunction(CInstance*, CInstance*, QXRValue& result, int argc, int id,
                                      QXRValue** args)
{
    if (argc < 0 || !args) argc = 0;
    CopiedArguments copies(args, argc);
    Ext_Call(id, argc, copies.data(), &result);
    return result;
}

bool Extension_Call_DLL_Function(int n, int argc, RValue* args, RValue* result)
{
    // Compiled code may run against a data file listing fewer extension functions, or none.
    if (!callkind || n < 0 || n > maxfunction || callkind[n] != 0) return false;
    DLL_Call(calllist[n], argc, args, result);
    return true;
}

bool Ext_Call(int id, int argc, RValue* args, RValue* result)
{
    return Extension_Call_DLL_Function(id - FUNCTION_ID_EXTENSION, argc, args, result);
}

BUILTIN_ROUTINE(F_Method)
{
    FREE_RValue(&result);
    if (argc < 2 || !args) return;

    QXObjectBase* context = nullptr;
    const RValue& contextValue = args[0];
    switch (KIND_RValue(&contextValue))
    {
    case VALUE_UNDEFINED:
        break;
    case VALUE_OBJECT:
        context = contextValue.pObj;
        break;
    default:
    {
        const int32_t id = INT32_RValue(&contextValue);
        context = ContextInstance(id, self, other);
        if (!context && id != -16)
        {
            QXError("Unable to find instance for id %d", id);
            return;
        }
        break;
    }
    }

    const RValue& function = args[1];
    CScript* script = nullptr;
    if (KIND_RValue(&function) == VALUE_OBJECT)
    {
        if (!IsScriptRef(function)) return;
        CScriptRef* reference = static_cast<CScriptRef*>(function.pObj);
        script = reference->m_script ? reference->m_script : Script_FindCallQXC(reference->m_compiled);
    }
    else
    {
        const int32_t id = INT32_RValue(&function);
        if (id != -1 && (id & 0xFFFFFF) < the_numb)
        {
            NewBuiltinFunction(result, id & 0xFFFFFF);
            return;
        }
        if (id & 0x1000000) return;
        script =
            id >= FUNCTION_ID_SCRIPT ? Script_Data(id - FUNCTION_ID_SCRIPT) : Script_FindCompileIndex(id);
    }
    if (!script) return;
    if (script->m_pCode && !script->m_pFunc)
        QXSetScriptRef(&result, script, AsInstance(context)); // a bytecode script
    else if (script->m_pFunc && script->m_pFunc->function)
        QXSetScriptRef(&result, script->m_pFunc->function, AsInstance(context));
    else
        return;
    QXObjectBase* method = result.pObj;
    method->m_class = "method";
    method->m_prototype = MethodPrototype();
    if (g_fGarbageCollection) DeterminePotentialRoot(method, method->m_prototype);
}
