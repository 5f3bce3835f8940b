#pragma once
// Script references: the callable objects behind method and function values. A reference
// names what a call runs (a script, a built-in routine or a compiled function) and carries
// what the call needs (bound self, captured value, static object).
#include "Files/Code/Function.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Variable/Variable_BuiltIn.h"

class CScript;

// Object-model routines of function objects: the has-instance test and the constructor.
using HasInstanceFn = int (*)(QXObjectBase* function, const RValue* value);
using ConstructFn = BuiltinRoutine;

class CScriptRef : public QXObjectBase
{
public:
    CScript* m_script = nullptr;          // bytecode script a call runs
    BuiltinRoutine m_routine = nullptr;   // native routine a call runs
    QXMethodRoutine m_compiled = nullptr; // compiled function a call runs
    // A built-in variable's getter or setter that an accessor call of the object model runs: a
    // field, not a property, so that no script can replace what the runtime calls.
    BuiltinVariableAccessor m_builtinVariable = nullptr;
    RValue m_capturedValue; // locals of the creating call; unset at first
    RValue m_boundSelf;     // an object value replaces self on every call
    QXObjectBase* m_staticObject = nullptr;
    HasInstanceFn m_hasInstance = nullptr;
    ConstructFn m_construct = nullptr;
    const char* m_name = nullptr; // function name, not owned
    // The built-in row a call runs (its routine, argument count and name), -1 for a routine of
    // the object model, which takes any number of arguments and names no row.
    int32_t m_row = -1;

    // Registered in generation 0, type 3. Fill in what to run; store the bound self and the
    // captured value through SetBoundSelf / SetCapturedValue so the write barrier sees them.
    CScriptRef(uint32_t slotCount, int32_t defaultKind);
    // Releases the captured value and the bound self (main thread).
    ~CScriptRef() override;

    // Replace the bound self / captured value by a copy of `value` (old one released).
    void SetBoundSelf(const RValue& value);
    void SetCapturedValue(const RValue& value);
};
