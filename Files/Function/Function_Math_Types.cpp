// The type tests, conversions and method rows of the maths family, and the method entry of
// compiled code.
#include <cmath>
#include <cstring>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

using Function_Math::ResultText;

namespace
{
// The whole kind word of the first argument, container marks included.
uint32_t KindWord(int argc, RValue* args)
{
    // The word is handed back unmasked, so a caller that wants the bare kind has to apply
    // MASK_KIND_RVALUE itself, as F_IsNumeric does.
    return ArgumentView(argc, args)[0].kind;
}

// The argument's script reference when it is a callable object value holding one, else null.
CScriptRef* CallableReference(const RValue& value)
{
    // The raw kind word is compared, so a value carrying extra mark bits gives null. The pointer
    // is tested before the callable test and before the dereference on the next line.
    if (value.kind != VALUE_OBJECT || !value.pObj || !JS_IsCallable(&value)) return nullptr;
    // A callable object may be of another object type; this tag is what makes the cast below
    // valid.
    if (value.pObj->m_objectType != OBJECT_KIND_SCRIPTREF) return nullptr;
    return static_cast<CScriptRef*>(value.pObj);
}

bool IsMatrixElement(const RValue& element)
{
    // Bools are refused here although F_IsNumeric accepts them, so an array holding one is no
    // matrix.
    const uint32_t kind = KIND_RValue(&element);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

} // namespace

BUILTIN_ROUTINE(F_IsNumeric)
{
    // Only the kind decides and no conversion is tried, so a string such as "12" answers 0.
    const uint32_t kind = KindWord(argc, args) & MASK_KIND_RVALUE;
    const bool numeric =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    ReplaceReal(result, numeric ? 1.0 : 0.0);
}

// Two shapes pass: a value of the matrix kind, or a flat array of exactly 16 numbers. Four rows of
// four give an outer length of 4 and answer 0.
BUILTIN_ROUTINE(F_IsMatrix)
{
    const RValue& value = ArgumentView(argc, args)[0];
    bool matrix = value.kind == VALUE_VEC44;
    // The exact length test also keeps the loop's fixed bound of 16 inside the array.
    if (value.kind == VALUE_ARRAY && value.pArray && value.pArray->length == 16)
    {
        matrix = true;
        // Once one element fails, the && skips the test for the rest and the answer stays false.
        for (int32_t i = 0; i < 16; ++i)
            matrix = matrix && IsMatrixElement(value.pArray->m_Array[i]);
    }
    ReplaceReal(result, matrix ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_IsStruct)
{
    const RValue& value = ArgumentView(argc, args)[0];
    // Instances, script references and accessors are object values too; their differing type tag
    // makes them answer 0.
    const bool plain =
        value.kind == VALUE_OBJECT && value.pObj && value.pObj->m_objectType == OBJECT_KIND_STRUCT;
    ReplaceReal(result, plain ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_IsMethod)
{
    const RValue& value = ArgumentView(argc, args)[0];
    // This is wider than CallableReference, which also wants a script reference. A value that
    // answers 1 here can therefore still get no answer from F_MethodGetIndex.
    ReplaceReal(result, value.kind == VALUE_OBJECT && JS_IsCallable(&value) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_IsNaN)
{
    const RValue& value = ArgumentView(argc, args)[0];
    ReplaceReal(result, std::isnan(QXGetRealNoErr(&value, 0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_IsInfinity)
{
    const RValue& value = ArgumentView(argc, args)[0];
    // Either sign of infinity answers 1, while NaN answers 0.
    ReplaceReal(result, std::isinf(QXGetRealNoErr(&value, 0)) ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_Typeof)
{
    ResultText(result, KindName(&ArgumentView(argc, args)[0]));
}

BUILTIN_ROUTINE(F_Instanceof)
{
    // The argument is read straight from args below, so the count has to be settled first.
    if (argc != 1)
    {
        QXError("too many arguments to instanceof");
        return;
    }
    const RValue& value = args[0];
    // A value that is no object leaves the result as the caller set it, as does an object type the
    // switch doesn't list.
    if (KIND_RValue(&value) != VALUE_OBJECT || !value.pObj) return;
    QXObjectBase* object = value.pObj;
    switch (object->m_objectType)
    {
    case OBJECT_KIND_STRUCT:
    {
        const char* name = object->m_class;
        if (!name) return ResultText(result, object == g_pGlobal ? "global" : "<unknown>");
        constexpr char kScriptPrefix[] = "ksc_Script_";
        // sizeof counts the closing zero, hence the minus 1: 11 characters are compared and
        // skipped, and "ksc_Script_Vec" becomes "Vec".
        if (std::strncmp(name, kScriptPrefix, sizeof kScriptPrefix - 1) == 0)
            name += sizeof kScriptPrefix - 1;
        // This runs after the prefix is cut, so "___struct___7" gives "struct" with or without
        // "ksc_Script_" in front.
        if (std::strncmp(name, "___struct___", 12) == 0) name = "struct";
        return ResultText(result, name);
    }
    case OBJECT_KIND_INSTANCE:
        if (IsInstanceObject(object)) ResultText(result, "instance");
        return;
    case OBJECT_KIND_ACCESSOR:
        return ResultText(result, "accessor");
    case OBJECT_KIND_SCRIPTREF:
        return ResultText(result, "function");
    default:
        return;
    }
}

BUILTIN_ROUTINE(F_QXAsm)
{
    // The text is read (so a wrong kind raises) and nothing is assembled.
    ArgumentView(argc, args).String(0);
}

BUILTIN_ROUTINE(F_MethodGetIndex)
{
    const CScriptRef* method = CallableReference(ArgumentView(argc, args)[0]);
    if (!method) return;
    if (method->m_script || method->m_compiled)
    {
        // Counting down means the highest index wins when several scripts match.
        for (int32_t i = Script_Number() - 1; i >= 0; --i)
        {
            const CScript* script = Script_Data(i);
            if (!script) continue;
            // Script identity has precedence; the compiled function is compared only when the
            // reference holds no script, and m_pFunc is tested before it is followed.
            const bool same = method->m_script
                                  ? script == method->m_script
                                  : script->m_pFunc && script->m_pFunc->function == method->m_compiled;
            if (same) return ReplaceReal(result, FUNCTION_ID_SCRIPT + i);
        }
        // A script method that matches nothing stops here instead of being looked up among the
        // built-in rows.
        return;
    }
    if (!method->m_routine) return;
    // From the last row: rows sharing one routine give the later name's id.
    for (int32_t row = the_numb - 1; row >= 0; --row)
        if (the_functions[row].routine == method->m_routine) return ReplaceReal(result, row);
}

BUILTIN_ROUTINE(F_MethodGetSelf)
{
    const CScriptRef* method = CallableReference(ArgumentView(argc, args)[0]);
    if (!method) return;
    const RValue& bound = method->m_boundSelf;
    if (KIND_RValue(&bound) != VALUE_OBJECT || !bound.pObj) return;
    // An instance is answered by its numeric id; any other bound object is answered as the object
    // itself.
    if (IsInstanceObject(bound.pObj)) return ReplaceReal(result, AsInstance(bound.pObj)->m_ID);
    FREE_RValue(&result);
    COPY_RValue(&result, &bound);
}

BUILTIN_ROUTINE(F_Real)
{
    const RValue& value = ArgumentView(argc, args)[0];
    ReplaceReal(result, KIND_RValue(&value) == VALUE_REAL ? value.val : REAL_RValue_Ex(&value));
}

BUILTIN_ROUTINE(F_Bool)
{
    // The argument is converted before the result is replaced, so the order holds even if both are
    // the same slot.
    const bool value = BOOL_RValue(&ArgumentView(argc, args)[0]);
    ReplaceBool(result, value);
}

BUILTIN_ROUTINE(F_Int64)
{
    const int64_t value = INT64_RValue(&ArgumentView(argc, args)[0]);
    ReplaceInt64(result, value);
}

BUILTIN_ROUTINE(F_Ptr)
{
    const int64_t value = PTR_RValue(&ArgumentView(argc, args)[0]);
    // The old content is released before the fields are overwritten by hand; flags must be cleared
    // too, or the old value's flags would stay on the pointer.
    FREE_RValue(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

QXRValue& QXKSC_method(CInstance*, QXRValue& result, const RValue&)
{
    return result;
}
