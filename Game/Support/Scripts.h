#pragma once
// The definition function every game script has: at load it binds the global variable of the
// script's name to a method calling the script's body. Main thread, inside the definition
// function's frame.
#include "Game/Support/GameCode.h"

// Argument `i` of a script call, undefined past the count.
inline QXRValue Argument(int argc, QXRValue** args, int i)
{
    return i < argc ? *args[i] : QXRValue();
}

// `var` of `self` (the global object at load) = a method bound to `body` and to `self`; the store
// goes through the context stack, and the temporary method is released.
inline void DefineScript(CInstance* self, const VariableRef& var, QXMethodRoutine body)
{
    QXRValue method;
    QXSetScriptRef(&method, body, self);
    SetVar(self, var, method);
}

// The value `state` and `stateHit` hold for a script: its function id, a plain number that
// script_execute runs.
inline QXRValue ScriptId(const ScriptRef& script)
{
    return QXRValue(double(script.id));
}

// script_execute(reference): runs the script a `state`-like variable holds on self and other; its
// result is dropped.
inline void ExecuteScript(CInstance* self, CInstance* other, const QXRValue& reference)
{
    QXRValue ignored;
    Builtin(self, other, ignored, g_FUNC_script_execute, {const_cast<QXRValue*>(&reference)});
}
