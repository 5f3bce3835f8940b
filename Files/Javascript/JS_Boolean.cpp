// The Boolean constructor and prototype.
#include <cstring>

#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Javascript/JS_Wrappers.h"

namespace
{
// Bits 2 and 4, so 6 in all: scripts can replace or delete such a property, but it does not show
// up in enumeration.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// Self when it is a Boolean object; otherwise TypeError `failure` and null.
QXObjectBase* BooleanSelf(CInstance* self, const char* failure)
{
    QXObjectBase* object = AsObject(self);
    // A null self fails this test too and gets the same TypeError. Callers must return at once on
    // null, leaving their result untouched.
    if (JS_HasClass(object, "Boolean")) return object;
    JSThrowTypeError(failure);
    return nullptr;
}
} // namespace

BUILTIN_ROUTINE(F_JSBooleanCall)
{
    // Called without new, this gives a plain truth value and makes no object. The argc test comes
    // first so that args[0] is not read when no argument was passed.
    ReplaceBool(result, argc > 0 && JS_ToBoolean(&args[0]));
}

BUILTIN_ROUTINE(F_JSBooleanConstruct)
{
    RValue primitive;
    SetBool(&primitive, argc > 0 && JS_ToBoolean(&args[0]));
    QXObjectBase* boolean = JS_NewWrapperObject("Boolean", JS_Standard_Builtin_Boolean_Prototype, primitive);
    FREE_RValue(&result);
    result.pObj = boolean;
    result.kind = VALUE_OBJECT;

    // The clamp matters because the slot count is unsigned: a count of -1 would convert to
    // 4294967295.
    QXObjectBase* holder = QXObjectBase::Alloc(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0),
                                               VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // Each Boolean object gets a holder of its own, and the holder's "constructor" leads back to
    // that object, so the two refer to each other.
    JS_SetEntryObject(boolean, JS_ENTRY_PROTOTYPE_HOLDER, holder, kHidden);
    JS_SetPrototype(holder, g_QXJSStandardBuiltInObjectPrototype);
    ContextStackScope context(holder);
    holder->Add("constructor", boolean, kHidden);
}

BUILTIN_ROUTINE(JS_Boolean_prototype_toString)
{
    QXObjectBase* object = BooleanSelf(self, "Boolean.toString : object is not a Boolean");
    if (!object) return;
    RValue primitive;
    // Stays the answer when an object of class "Boolean" has no own "[[PrimitiveValue]]".
    const char* text = "unknown-bool";
    if (JS_PrimitiveValue(object, &primitive)) text = primitive.val != 0 ? "true" : "false";
    QXCreateString(&result, text);
}

BUILTIN_ROUTINE(JS_Boolean_prototype_valueOf)
{
    QXObjectBase* object = BooleanSelf(self, "Boolean.valueOf : object is not a Boolean");
    if (!object) return;
    RValue primitive;
    // Without a primitive value the result keeps what it held on entry.
    if (JS_PrimitiveValue(object, &primitive)) ReplaceBool(result, primitive.v64 != 0);
}

void JS_BooleanObjectSetup()
{
    QXObjectBase* prototype = JS_NewBuiltinPrototype("Boolean", &JS_Standard_Builtin_Boolean_Prototype);
    {
        ContextStackScope context(prototype);
        // The prototype is itself of class "Boolean", so calling toString directly on it passes
        // the class test and gives "false".
        prototype->Add("[[PrimitiveValue]]", false, 0);
    }
    static const JS_BuiltinRow kPrototypeRows[] = {
        {"toString", JS_Boolean_prototype_toString, 0, 0},
        {"valueOf", JS_Boolean_prototype_valueOf, 0, 0},
    };
    JS_AddBuiltinRows(prototype, kPrototypeRows);
    CScriptRef* constructor =
        JS_NewBuiltinConstructor(F_JSBooleanCall, 0, F_JSBooleanConstruct, prototype, 0);
    JS_AddGlobal("Boolean", constructor, 0);
}
