#pragma once
// The built-in objects of script-object projects: the row type of every prototype's and
// constructor's property table, the installer of such a table, the prototype globals, and the
// set-up routine of each built-in object, which INITIALIZE_JavaScript calls in a fixed order.
// Everything here runs on the main thread, during the data-file load, before any script runs.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Variable/Variable_BuiltIn.h"

class QXObjectBase;
class CScriptRef;
struct RValue;

// One property of a built-in object: a native function object calling `routine`, whose "length"
// is `length` (a real, attributes 0), stored under `name` with the attribute bits `flags`
// (1 enumerable, 2 configurable, 4 writable). `name` must live for the run.
struct JS_BuiltinRow
{
    const char* name;
    BuiltinRoutine routine;
    int32_t length;
    uint32_t flags;
};

// Adds one native function object per row to `object`, in row order. The object must be
// extensible; the collector owns the function objects.
void JS_AddBuiltinRows(QXObjectBase* object, const JS_BuiltinRow* rows, size_t count);
template <size_t N> void JS_AddBuiltinRows(QXObjectBase* object, const JS_BuiltinRow (&rows)[N])
{
    JS_AddBuiltinRows(object, rows, N);
}

// A new plain object (the Object prototype, class "Object", extensible, the default property
// routines) whose class name becomes `className` (kept, not copied). It is kept alive as a
// global object until shutdown and, when `global` is given, stored there.
QXObjectBase* JS_NewBuiltinPrototype(const char* className, QXObjectBase** global);
// A constructor: a native function object of `routine` with "length" `length` and construct
// routine `construct` (may be null). Its entry 0 holds `prototype` (flags 6) and the
// prototype's "constructor" is the constructor, with attributes `constructorFlags`.
CScriptRef* JS_NewBuiltinConstructor(BuiltinRoutine routine, int32_t length, BuiltinRoutine construct,
                                     QXObjectBase* prototype, uint32_t constructorFlags);
// The NaN the built-in objects make: the double whose bit pattern is 0x7FFFFFFFFFFFFFFF.
double JS_NaN();
// Release `result`'s old content, then make it an object value holding `object` (may be null:
// the empty object value).
void JS_SetObject(RValue& result, QXObjectBase* object);
// Argument `index` (from 0), or a static undefined when the call passed fewer arguments.
const RValue* JS_Argument(int argc, const RValue* args, int index);

// Wrapper objects (Boolean, Number, String, Date).
// True when `object` is not null and its class name is `className`.
bool JS_HasClass(const QXObjectBase* object, const char* className);
// `*view` becomes a view (no reference) of the object's own "[[PrimitiveValue]]"; false, with
// `*view` unset, when it has none (or there is no object).
bool JS_PrimitiveValue(QXObjectBase* object, RValue* view);
// A new plain object of class `className` (kept) with `prototype` and "[[PrimitiveValue]]" a
// counted copy of `primitive` (attributes 0). The collector owns it.
QXObjectBase* JS_NewWrapperObject(const char* className, QXObjectBase* prototype, const RValue& primitive);

// `*result` (released first) becomes a new Array object of `count` elements (room for exactly
// that many): `element` writes element i into a fresh value (released, undefined), which then
// takes the attributes `flags`. The element store is on the context stack while it runs.
void JS_NewArrayOf(RValue* result, int32_t count, uint32_t flags,
                   const std::function<void(int32_t index, RValue* element)>& element);

// Sets `object`'s prototype (may be null) through the write barrier.
void JS_SetPrototype(QXObjectBase* object, QXObjectBase* prototype);
// Adds `object` to the global object under `name` with attributes `flags` (nothing without a
// global object).
void JS_AddGlobal(const char* name, QXObjectBase* object, uint32_t flags);

// The prototype globals of the built-in kinds; null until set up, and again after shutdown.
// (The Object, Function, Array and error prototypes are declared with their modules.)
extern QXObjectBase* JS_Standard_Builtin_String_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Boolean_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Number_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Date_Prototype;
extern QXObjectBase* JS_Standard_Builtin_RegExp_Prototype;
// Values the set-up keeps: an object value holding the Object constructor, undefined, NaN and
// positive infinity.
extern RValue s_JSObject;
extern RValue s_JSundefined;
extern RValue s_JSnan;
extern RValue s_JSinfinity;
// The vt object: the engine's built-in functions, constants and global built-in variables.
extern QXObjectBase* g_pVTObject;
// Clears every global above and the Array and error prototypes (the shutdown's part; the
// objects themselves are freed with the rest).
void JS_ClearBuiltinGlobals();

// Set-up, in the order INITIALIZE_JavaScript runs them. Each builds one built-in object: its
// prototype, its constructor and their tables, and adds the constructor to the global object.
void JS_FunctionSetup();
void JS_GlobalObjectSetup();
void JS_ObjectSetup();
void JS_ArrayObjectSetup(); // Array objects' file
void JS_StringSetup();      // String objects' file
void JS_MathObjectSetup();
void JS_BooleanObjectSetup();
// JS_ErrorObjectSetup (JS_Exceptions.h) runs here.
void JS_NumberObjectSetup();
void JS_DateObjectSetup();
void JS_RegExpObjectSetup(); // RegExp objects' file
void JS_JSONObjectSetup();

// Script-object projects only: builds the environment above, once, while the general header is
// read (the global object exists, no script has run).
void INITIALIZE_JavaScript();
// Script-object projects only: the "resource" object mapping asset names to their indices, at
// the end of the data-file load.
void JS_ResourceSetup();

// Accessors and the global built-in variables.
// True when `name` is, byte for byte, one of the built-in variables that belong to the game as a
// whole (global_builtin_vars); instances carry accessors of the others.
bool isGlobalBuiltinVar(const char* name);
// A new accessor object of a built-in variable's getter and setter (either may be null): each
// given one becomes a function object carrying it (CScriptRef::m_builtinVariable; "length" 0 for
// the getter, 1 for the setter). The collector owns it.
QXObjectBase* JS_SetupBuiltinProperty(BuiltinVariableAccessor getter, BuiltinVariableAccessor setter);
// A new accessor object whose getter and setter are native function objects of the two routines.
QXObjectBase* JS_SetupProperty(BuiltinRoutine getter, BuiltinRoutine setter);
// A function object carrying a built-in variable getter (CScriptRef::m_builtinVariable), "length"
// `length`.
CScriptRef* JS_SetupBuiltinAccessorFunction(BuiltinVariableAccessor getter, int32_t length);

// Routines other built-in objects share (each a built-in: result, self, other, argc, args).
// ReferenceError "unimplemented function": every registered method without a routine of its own.
BUILTIN_ROUTINE(JS_Global_unimplemented);
// Construct routines of the wrapper objects; F_JS_ToObject makes its wrappers through them.
// new Boolean(value): a Boolean object of argument 1's truth value (false without arguments).
BUILTIN_ROUTINE(F_JSBooleanConstruct);
// new Number(value): a Number object of ToNumber of argument 1 (+0 without arguments).
BUILTIN_ROUTINE(JS_Number_Constructor);
// new String(value): a String object of the text of argument 1 (String objects' file).
BUILTIN_ROUTINE(JS_String);
// The Array constructor, called and constructed (Array objects' file).
BUILTIN_ROUTINE(F_JSArrayCall);
