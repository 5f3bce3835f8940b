#pragma once
// The vocabulary of the game's compiled code: the one header every script and object event of the
// game includes. It brings the compiled-code interface of the runtime (QXRValue with its operators,
// QXKSCFrame, the call gates, the with guard WithBlock, QXCompareVal) and the generated names of
// the game (object, sprite, sound, font and room numbers, item numbers, script ids, the variable
// and built-in function records, the compiled functions), and adds the few forms every body
// spells the same way:
//   - built-ins by row: Builtin(self, other, result, g_FUNC_clamp, {&v, &low, &high});
//   - variables by id: Var(self, g_VAR_amountInt) reads the cell in place, SetVar stores through
//     the context stack; Global / SetGlobal the same on the global object; BuiltinVar and
//     SetBuiltinVar the built-in variables (x, bbox_left ...); ObjectVar reads a variable through
//     an object index or instance id (oPlayer.x), raising the runtime's error when none exists;
//   - comparisons: Compare(a, b) is QXCompareVal with the math epsilon, errors raised for the
//     orderings as the compiled operators raise them; IsSet(v) is the truth test of `if (v)`;
//   - scripts by record: Script(self, other, result, g_Script_sTextWrap, {&text, ...});
//   - the direct entries the compiled code calls by name (QXKSC_instance_exists,
//     QXKSC_draw_sprite, QXKSC_draw_set_alpha, QXKSC_keyboard_check, QXKSC_ds_grid_get ...),
//     declared with the compiled-code interface.
// Everything here runs on the main thread, inside a compiled function's frame.
#include <cstdint>
#include <initializer_list>

#include "Files/Code/QXKSC.h"
#include "Game/Generated/GameFunctions.h"
#include "Game/Generated/GameIds.h"
#include "Game/Generated/GameRows.h"
#include "Game/Generated/GameVariables.h"

// Built-in `fn` (its row, bound at load) with the argument values, borrowed for the call: the
// result is released to undefined first and returned.
inline QXRValue& Builtin(CInstance* self, CInstance* other, QXRValue& result, const BuiltinFunctionRef& fn,
                         std::initializer_list<QXRValue*> args = {})
{
    return QXKSC_CallLegacyFunction(self, other, result, static_cast<int>(args.size()), fn.id,
                                    const_cast<QXRValue**>(args.begin()));
}

// The cell of script variable `var` on `object`, made (unset) when missing; read it in place,
// store into it only through SetVar.
inline QXRValue& Var(QXObjectBase* object, const VariableRef& var)
{
    return AsQXRValue(*object->InternalGetQXVarRef(var.id));
}
inline QXRValue& Var(CInstance* self, const VariableRef& var)
{
    return Var(AsObject(self), var);
}
// Stores a copy of `value` into script variable `var` of `self`, the object charged as container.
inline void SetVar(CInstance* self, const VariableRef& var, const RValue& value)
{
    QXKSC_StoreVar(self, var.id, value);
}

// Script `script` (its bound id) with the argument values, borrowed for the call; its result.
inline QXRValue& Script(CInstance* self, CInstance* other, QXRValue& result, const ScriptRef& script,
                        std::initializer_list<QXRValue*> args = {})
{
    return QXKSC_CallScriptFunction(self, other, result, static_cast<int>(args.size()), script.id,
                                    const_cast<QXRValue**>(args.begin()));
}

// The same on the global object (the game's globals: inventory, gamePaused ...).
inline QXRValue& Global(const VariableRef& var)
{
    return Var(g_pGlobal, var);
}
inline void SetGlobal(const VariableRef& var, const RValue& value)
{
    QXKSC_StoreVar(g_pGlobal, var.id, value);
}

// Built-in variable `var` of `self` (x, depth, bbox_left, mouse_x ...), without an array index.
inline QXRValue BuiltinVar(CInstance* self, const VariableRef& var)
{
    QXRValue value;
    Variable_GetValue_Direct(AsObject(self), var.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}
inline void SetBuiltinVar(CInstance* self, const VariableRef& var, const RValue& value)
{
    Variable_SetValue_Direct(AsObject(self), var.id, ARRAY_INDEX_NONE, const_cast<RValue*>(&value));
}
// Entry `index` of a built-in array variable (alarm[0], view_camera[0]).
inline QXRValue BuiltinVar(CInstance* self, const VariableRef& var, int32_t index)
{
    QXRValue value;
    Variable_GetValue_Direct(AsObject(self), var.id, index, &value, false, false);
    return value;
}
inline void SetBuiltinVar(CInstance* self, const VariableRef& var, int32_t index, const RValue& value)
{
    Variable_SetValue_Direct(AsObject(self), var.id, index, const_cast<RValue*>(&value));
}

// Variable `var` of the first instance `target` denotes (an object index or an instance id), as
// compiled code reads oPlayer.x: raises "Unable to find any instance for object index '%d' name
// '%s'" when there is none.
inline QXRValue ObjectVar(int32_t target, const VariableRef& var)
{
    QXRValue value;
    QXKSC_ErrCheck_Variable_GetValue(target, var.id, ARRAY_INDEX_NONE, &value);
    return value;
}

// -1, 0 or 1 as `a` is below, equal to (within the math epsilon) or above `b`; with `raise`, an
// array against a number and a text that does not convert raise (the orderings do, == does not).
inline int32_t Compare(const RValue& a, const RValue& b, bool raise = true)
{
    return QXCompareVal(&a, &b, g_KSCMathEpsilon, raise);
}

// The value as a real, as the argument readers convert it (a string or undefined raises).
inline double Real(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_REAL ? value.val : REAL_RValue_Ex(&value);
}

// The runtime's truth test, as `if (value)` makes it: a number above 0.5 (a NaN too).
inline bool IsSet(const RValue& value)
{
    return BOOL_RValue(&value);
}

// keyboard_check_pressed(key): 1 in the step the key went down.
inline bool KeyPressed(CInstance* self, CInstance* other, int32_t key)
{
    QXRValue code(key), down;
    Builtin(self, other, down, g_FUNC_keyboard_check_pressed, {&code});
    return IsSet(down);
}
